/*
 * Checks CVirtualFilesReaderPacked against archives that buildPackedArchive writes into memory,
 * each opened through packedReader over a memory file named test.mca. The tests read members back
 * for several password lengths and both directory positions, and compare scrambled bytes with a
 * plain copy. They check that entries are sorted by byte value and found only by their exact
 * names. Damaged headers and directories must mount with fewer or no entries and log the matching
 * warning. The last test mounts archives through CVirtualFileSystem, once by extension and once by
 * content.
 */
#include "engine/io/CVirtualFilesReaderPacked.h"

#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/IReadableFile.h"
#include "tests/engine/io/IoFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the characters unchanged, one byte each, so the expected member contents can be compared
// with what the reader returns.
std::vector<uint8_t> virtualFilesReaderPackedBytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Members of uneven sizes, so that offsets fall on every key index.
std::vector<PackedMember> sampleMembers() {
    // The last name holds the byte 0xE9, which tests that names are widened byte by byte rather
    // than decoded as UTF-8.
    return {
        {"scenes/Main.mscn", virtualFilesReaderPackedBytesOf("<scene/>")},
        {"a", virtualFilesReaderPackedBytesOf("x")},
        {"images/big.png", randomBytes(1237, 5)},
        {"sounds/s.ogg", randomBytes(3, 6)},
        {"caf\xe9.txt", virtualFilesReaderPackedBytesOf("latin")},
    };
}

// The memory file is named test.mca because the damaged-archive warnings quote that name.
CRefHandle<IArchiveReader> packedReader(const std::vector<uint8_t>& bytes, const char* password) {
    CRefHandle<IReadableFile> file = memoryFile(bytes, u"test.mca");
    return CRefHandle<IArchiveReader>(new CVirtualFilesReaderPacked(file.get(), password));
}

// A member's name as the archive widens it: each byte one character 0-255.
CStringW memberName(const std::string& name) {
    std::u16string wide;
    // Iterating as unsigned char keeps bytes from 0x80 up positive, so 0xE9 becomes U+00E9 and not
    // a sign-extended value.
    for (unsigned char c : name)
        wide += char16_t(c);
    return CStringW(std::u16string_view(wide));
}

} // namespace

// Every member is opened by its widened name, and both its reported file name and its full content
// must match what was packed.
TEST(CVirtualFilesReaderPacked, ReadsBackForEveryPasswordLength) {
    const std::vector<PackedMember> members = sampleMembers();
    // The passwords have lengths 0, 1 and 4, so the key index wraps after every byte, after every
    // fourth byte, or never.
    for (const char* password : {"", "K", "k3y!"}) {
        for (bool directoryFirst : {false, true}) {
            SCOPED_TRACE(std::string("password \"") + password + "\", directory " +
                         (directoryFirst ? "first" : "last"));
            CRefHandle<IArchiveReader> reader =
                packedReader(buildPackedArchive(members, password, directoryFirst), password);
            EXPECT_STREQ(reader->typeName(), "mca");
            ASSERT_EQ(reader->entryCount(), int32_t(members.size()));
            for (const PackedMember& member : members) {
                SCOPED_TRACE(member.name);
                CRefHandle<IReadableFile> file(reader->open(memberName(member.name)));
                ASSERT_TRUE(file);
                EXPECT_EQ(file->fileName(), memberName(member.name));
                EXPECT_EQ(readToEnd(file.get()), member.data);
            }
        }
    }
}

// An archive written with the empty password must open when the reader is given nullptr.
TEST(CVirtualFilesReaderPacked, NullPasswordIsTheEmptyOne) {
    CRefHandle<IArchiveReader> reader = packedReader(buildPackedArchive(sampleMembers(), ""), nullptr);
    CRefHandle<IReadableFile> file(reader->open(u"a"));
    ASSERT_TRUE(file);
    EXPECT_EQ(readToEnd(file.get()), virtualFilesReaderPackedBytesOf("x"));
}

TEST(CVirtualFilesReaderPacked, ScramblingFollowsTheFilePosition) {
    // With a one-byte password every byte from 16 on is XORed with it.
    const std::vector<PackedMember> members = {{"m", virtualFilesReaderPackedBytesOf("abc")}};
    const auto plain = buildPackedArchive(members, "");
    const auto scrambled = buildPackedArchive(members, "\x5A");
    // Scrambling changes bytes in place and never adds any, so both archives must be the same
    // size.
    ASSERT_EQ(plain.size(), scrambled.size());
    for (size_t p = 0; p < plain.size(); ++p)
        EXPECT_EQ(scrambled[p], p < 16 ? plain[p] : uint8_t(plain[p] ^ 0x5A)) << p;

    // The key index runs on from any starting point and wraps.
    const CString password("ABCD");
    // Zero bytes XOR the key give the key itself. Starting at index 2 of "ABCD", the six bytes
    // come out C, D, A, B, C, D, and the index ends at (2 + 6) mod 4 = 0.
    uint8_t bytes[6] = {};
    uint32_t key = 2;
    CVirtualFilesReaderPacked::unscramble(bytes, 6, password, key);
    EXPECT_EQ(std::string(bytes, bytes + 6), "CDABCD");
    EXPECT_EQ(key, 0u);
}

// Sorting by byte value puts 'S' (0x53) before 'b' (0x62) before 's' (0x73), so the entries are
// "Scenes/A.mscn", "b", "scenes/a.mscn".
TEST(CVirtualFilesReaderPacked, NamesAreSortedAndComparedExactly) {
    CRefHandle<IArchiveReader> reader =
        packedReader(buildPackedArchive({{"scenes/a.mscn", virtualFilesReaderPackedBytesOf("1")},
                                         {"Scenes/A.mscn", virtualFilesReaderPackedBytesOf("2")},
                                         {"b", virtualFilesReaderPackedBytesOf("3")}},
                                        "pw"),
                     "pw");
    ASSERT_EQ(reader->entryCount(), 3);
    EXPECT_EQ(reader->entryAt(0)->path, CStringW(u"Scenes/A.mscn"));
    EXPECT_EQ(reader->entryAt(2)->path, CStringW(u"scenes/a.mscn"));
    // entryAt, find and openEntry answer null or -1 for any index outside 0..count-1 and for any
    // name that differs only in case.
    EXPECT_EQ(reader->entryAt(3), nullptr);
    CRefHandle<IReadableFile> upper(reader->open(u"Scenes/A.mscn"));
    ASSERT_TRUE(upper);
    EXPECT_EQ(readToEnd(upper.get()), virtualFilesReaderPackedBytesOf("2"));
    EXPECT_EQ(reader->find(u"scenes/A.mscn"), -1);
    EXPECT_EQ(reader->openEntry(-1), nullptr);
    EXPECT_EQ(reader->openEntry(3), nullptr);
}

// The wrong password unscrambles the directory into other names, so even a short name like "a" is
// not found.
TEST(CVirtualFilesReaderPacked, WrongPasswordFindsNothing) {
    CRefHandle<IArchiveReader> reader = packedReader(buildPackedArchive(sampleMembers(), "right"), "wrong");
    EXPECT_EQ(reader->find(u"a"), -1);
}

// Damaged archives mount with no entries (and a warning), or without the
// entries that would lie in the header or past the end.
TEST(CVirtualFilesReaderPacked, DamagedArchives) {
    const std::vector<PackedMember> members = {{"one", virtualFilesReaderPackedBytesOf("first")},
                                               {"two", virtualFilesReaderPackedBytesOf("second")}};
    const std::vector<uint8_t> good = buildPackedArchive(members, "");
    // Directory after the data: 16 + 5 + 6 = 27; records of 2 + 3 + 8 bytes.
    const size_t directory = 27;
    // Works on a copy and writes a 32-bit little-endian value at the given offset. The header
    // keeps the magic at 0, the directory offset at 4 and the count at 8. Directory + 5 skips the
    // first record's 2 + 3 bytes to its data offset, a further 13 reaches the second record's
    // offset, and 4 more reaches its size.
    auto changed = [](std::vector<uint8_t> bytes, size_t at, uint32_t value) {
        putLe32(bytes, at, value);
        return bytes;
    };
    // Keeps only the first `size` bytes, for archives cut short.
    auto cut = [](const std::vector<uint8_t>& bytes, size_t size) {
        return std::vector<uint8_t>(bytes.begin(), bytes.begin() + ptrdiff_t(size));
    };
    // `entries` is the count that must survive. `warning` tells whether the "ignored entries"
    // message is expected, which happens only when some records were dropped while others were
    // kept.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        int entries;
        bool warning;
    } cases[] = {
        {"no bytes", {}, 0, false},
        {"shorter than the header", cut(good, 15), 0, false},
        {"other magic", changed(good, 0, 0x00414358), 0, false},
        {"directory cut short", cut(good, good.size() - 1), 0, false},
        {"count beyond the records", changed(good, 8, 3), 0, false},
        {"huge count", changed(good, 8, 0xFFFFFFFF), 0, false},
        {"directory past the end", changed(good, 4, uint32_t(good.size() + 1)), 0, false},
        {"directory inside the header", changed(good, 4, 4), 0, false},
        {"member inside the header", changed(good, directory + 5, 3), 1, true},
        {"member past the end", changed(good, directory + 5 + 13 + 4, 0x7FFFFFFF), 1, true},
        {"member offset past the end", changed(good, directory + 5, 0xFFFFFFF0), 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        CRefHandle<IArchiveReader> reader = packedReader(c.bytes, "");
        EXPECT_EQ(reader->entryCount(), c.entries);
        EXPECT_EQ(log.contains("WRN: Ignored entries outside the archive in: test.mca"), c.warning);
        // An archive whose directory does not read is said to be damaged, once.
        EXPECT_EQ(log.count("WRN: Damaged archive, no entries read: test.mca"), c.entries == 0 ? 1u : 0u);
        for (int32_t i = 0; i < reader->entryCount(); ++i) {
            CRefHandle<IReadableFile> file(reader->openEntry(i));
            ASSERT_TRUE(file);
            // Every entry that survives must lie inside the archive bytes. The sum is taken in 64
            // bits so that an offset near 0xFFFFFFFF cannot wrap around and pass.
            EXPECT_LE(uint64_t(reader->entryAt(i)->dataOffset) + uint64_t(file->size()), c.bytes.size());
        }
    }
}

// An empty member still has a directory entry at index 0, but opening it gives null rather than a
// file of size 0.
TEST(CVirtualFilesReaderPacked, EmptyMembersOpenAsNull) {
    CRefHandle<IArchiveReader> reader = packedReader(buildPackedArchive({{"empty", {}}}, "pw"), "pw");
    ASSERT_EQ(reader->find(u"empty"), 0);
    EXPECT_EQ(reader->open(u"empty"), nullptr);
}

TEST(CVirtualFilesReaderPacked, MountsByNameAndByContent) {
    TempDir dir;
    const auto bytes = buildPackedArchive(sampleMembers(), "pw");
    dir.write("assets.mca", bytes);
    dir.write("assets.bin", bytes);
    // Three bytes are too short for a header, so this archive can only be recognised by its
    // extension, which is given here in upper case.
    dir.write("damaged.MCA", std::string("MCA"));
    CRefHandle<CVirtualFileSystem> fileSystem(new CVirtualFileSystem);
    for (const char* name : {"assets.mca", "assets.bin"}) {
        SCOPED_TRACE(name);
        // The .bin copy has no known extension and must be recognised from its content.
        IArchiveReader* archive = fileSystem->mountArchive(widePath(dir.path() / name), "pw");
        ASSERT_NE(archive, nullptr);
        EXPECT_STREQ(archive->typeName(), "mca");
        EXPECT_EQ(archive->entryCount(), 5);
    }
    // By its name a damaged archive still mounts, empty.
    IArchiveReader* damaged = fileSystem->mountArchive(widePath(dir.path() / "damaged.MCA"), "pw");
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->entryCount(), 0);
    // The path is resolved through the mounted archives, so a member opens without naming its
    // archive.
    CRefHandle<IReadableFile> file(fileSystem->openForRead(u"scenes/Main.mscn"));
    ASSERT_TRUE(file);
    EXPECT_EQ(readToEnd(file.get()), virtualFilesReaderPackedBytesOf("<scene/>"));
}
