/*
 * Checks CDiskWriteFile against real files: create either truncates or appends, seek moves the
 * write position back so later bytes overwrite, and create returns null for an empty path or a
 * path under missing folders. Some failures only show when buffered bytes reach the disk. For
 * those, the tests expect close to return false and set hasError, and expect later writes to
 * return 0. The helpers writeText and contents write through a fresh handle each time and read the
 * whole file back.
 */
#include "engine/io/CDiskWriteFile.h"

#include "engine/core/CRefHandle.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

CStringW diskWriteWide(const std::filesystem::path& path) { return CStringW(path.string().c_str()); }

void writeText(const CStringW& path, bool append, const std::string& text) {
    CRefHandle<CDiskWriteFile> file(CDiskWriteFile::create(path, append));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->write(text.data(), int32_t(text.size())), int32_t(text.size()));
    // A negative length writes nothing and returns 0, so the file holds only the text.
    EXPECT_EQ(file->write(text.data(), -1), 0);
}

std::string contents(const std::filesystem::path& path) {
    const auto bytes = readAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

TEST(CDiskWriteFile, TruncatesOrAppends) {
    TempDir dir;
    const auto path = dir.path() / "out.txt";
    writeText(diskWriteWide(path), false, "first");
    writeText(diskWriteWide(path), true, "+second");
    // Append mode kept the five bytes of the first handle and added the seven bytes after them.
    EXPECT_EQ(contents(path), "first+second");
    writeText(diskWriteWide(path), false, "new");
    EXPECT_EQ(contents(path), "new");
}

TEST(CDiskWriteFile, SeekOverwritesInPlace) {
    TempDir dir;
    const auto path = dir.path() / "out.txt";
    {
        CRefHandle<CDiskWriteFile> file(CDiskWriteFile::create(diskWriteWide(path), false));
        ASSERT_TRUE(file);
        ASSERT_EQ(file->write("abcdef", 6), 6);
        ASSERT_TRUE(file->seek(2, false));
        EXPECT_EQ(file->position(), 2);
        ASSERT_EQ(file->write("XY", 2), 2);
    }
    // The inner scope dropped the handle before this read, so the file is closed. "ab" stays, "XY"
    // replaces "cd" from position 2, and "ef" is untouched.
    EXPECT_EQ(contents(path), "abXYef");
}

TEST(CDiskWriteFile, UnwritablePlaceGivesNull) {
    TempDir dir;
    EXPECT_EQ(CDiskWriteFile::create(diskWriteWide(dir.path() / "no/such/folder/x.txt"), false), nullptr);
    EXPECT_EQ(CDiskWriteFile::create(CStringW(), false), nullptr);
}

// A full disk shows only when the gathered bytes go out: the close reports
// it, once, with the system's reason.
TEST(CDiskWriteFile, FailureFoundWhenClosingIsReported) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    LogCapture log;
    CRefHandle<CDiskWriteFile> file(CDiskWriteFile::create(u"/dev/full", false));
    ASSERT_TRUE(file);
    // The five bytes only go into the buffer, so the write reports success even though the device
    // is full.
    EXPECT_EQ(file->write("12345", 5), 5);
    EXPECT_FALSE(file->close(false));
    EXPECT_TRUE(file->hasError());
    // Once the error is recorded, the handle refuses further writes.
    EXPECT_EQ(file->write("6", 1), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("ERR: Can't write file: /dev/full: write: No space left on device"));
}

TEST(CDiskWriteFile, EveryFailingCallMakesCloseFail) {
    TempDir dir;
    const auto path = dir.path() / "out.bin";
    const std::string big(200000, 'x');
    FileFaults::eachCallFailing(
        nullptr,
        [&] {
            CRefHandle<CDiskWriteFile> file(CDiskWriteFile::create(diskWriteWide(path), false));
            if (!file)
                return false;
            bool written = true;
            // 200000 / 5000 gives 40 buffered writes. The call sits before "&& written", so each
            // write still runs after an earlier one has failed.
            for (std::size_t done = 0; done < big.size(); done += 5000)
                written = file->write(big.data() + done, 5000) == 5000 && written;
            // Large writes skip the buffer.
            written = file->write(big.data(), int32_t(big.size())) == int32_t(big.size()) && written;
            return file->close(true) && written;
        },
        [](PlatformFileCall, bool, bool saved) { EXPECT_FALSE(saved); });
}
