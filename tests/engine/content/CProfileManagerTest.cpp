#include "engine/content/CProfileManager.h"

#include "engine/content/CProfileParameters.h"
#include "engine/content/Crc32.h"
#include "engine/core/CEngine.h"
#include "engine/core/CRefHandle.h"
#ifndef _WIN32
#include "engine/io/CLinuxFileSystem.h"
#include "tests/support/EnvironmentScope.h"
#endif
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/IReadableFile.h"
#include "engine/io/IWritableFile.h"
#include "tests/support/Deadline.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

const CString kKey("k3Y-Brindle#2024");

CStringW widePath(const fs::path& path) { return CStringW(std::u16string_view(path.u16string())); }

// Passes writes on to a real file until `limit` bytes have gone through.
// Past it a write fails, or, with `silent`, reports success and is lost (as
// a full disk that only fails when the file is closed).
class LimitedWriter : public IWritableFile {
public:
    LimitedWriter(IWritableFile* adopted, int64_t limit, bool silent)
        : m_inner(adopted), m_left(limit), m_silent(silent) {}

    int32_t write(const void* buffer, int32_t count) override {
        const int32_t passed = int32_t(std::max<int64_t>(0, std::min<int64_t>(count, m_left)));
        m_left -= passed;
        const int32_t written = passed > 0 ? m_inner->write(buffer, passed) : 0;
        return m_silent ? count : written;
    }
    bool seek(int32_t position, bool relative) override { return m_inner->seek(position, relative); }
    int32_t position() const override { return m_inner->position(); }
    const CStringW& fileName() const override { return m_inner->fileName(); }
    bool close(bool toDisk) override { return m_inner->close(toDisk); }

protected:
    ~LimitedWriter() override = default;

private:
    CRefHandle<IWritableFile> m_inner;
    int64_t m_left;
    bool m_silent;
};

// A file of some size whose every read fails.
class CFailingReader : public IReadableFile {
public:
    explicit CFailingReader(const CStringW& name) : m_name(name) {}
    int32_t read(void*, int32_t) override { return 0; }
    bool seek(int32_t position, bool) override { return position == 0; }
    int32_t size() const override { return 5000; }
    int32_t position() const override { return 0; }
    const CStringW& fileName() const override { return m_name; }

protected:
    ~CFailingReader() override = default;

private:
    CStringW m_name;
};

// The engine's file system over a temporary folder, with faults on demand.
class TestFileSystem : public CVirtualFileSystem {
public:
    explicit TestFileSystem(const fs::path& root) {
        setUserFolder(widePath(root / "user"));
        setCommonFolder(widePath(root / "common"));
        fs::create_directories(root / "user");
        fs::create_directories(root / "common");
    }

    IWritableFile* openForWrite(const CStringW& path, bool append) override {
        ++writesOpened;
        if (!refuseWritesTo.empty() && std::u16string_view(path.view()).find(refuseWritesTo) != std::u16string::npos)
            return nullptr;
        IWritableFile* file = CVirtualFileSystem::openForWrite(path, append);
        if (!file || writeLimit < 0)
            return file;
        return new LimitedWriter(file, writeLimit, silentLoss);
    }
    bool rename(const CStringW& oldPath, const CStringW& newPath) override {
        return !failRename && CVirtualFileSystem::rename(oldPath, newPath);
    }
    // A file that opens but cannot be read, as on a failing disk.
    IReadableFile* openForRead(const CStringW& path) override {
        IReadableFile* file = CVirtualFileSystem::openForRead(path);
        const bool theFile = std::u16string_view(path.view()).ends_with(u"/profile.dat");
        if (!file || !(failReads || (failFileReads && theFile)))
            return file;
        file->release();
        return new CFailingReader(path);
    }

    int64_t writeLimit = -1;
    // Files whose path holds this text cannot be made (empty: any can).
    std::u16string refuseWritesTo;
    bool silentLoss = false;
    bool failRename = false;
    bool failReads = false;
    // Only "profile.dat" itself fails its reads (its temporary file and
    // save before read).
    bool failFileReads = false;
    int writesOpened = 0;

protected:
    ~TestFileSystem() override = default;
};

struct PlayerData {
    std::u16string name;
    int level;
    float volume;
    std::u16string picture;
};

const std::vector<PlayerData>& samplePlayers() {
    static const std::vector<PlayerData> players = {
        {u"Ann", 3, 0.5f, u"pic1"},
        {u"Zo\u00eb \u0141ukasz", 47, 100.0f, u"B\u00e4r"},
        {u"\u65e5\u672c\u8a9e \U0001F600", 0, -3.25f, u"line1\r\nline2\ttab"},
        {u"Ann & <Bob> \"q\" 'a'", -1, 0.0f, u""},
    };
    return players;
}

std::vector<uint8_t> utf16File(std::u16string_view text) {
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (char16_t c : text) {
        bytes.push_back(uint8_t(c & 0xFF));
        bytes.push_back(uint8_t(c >> 8));
    }
    return bytes;
}

// The position of `text` (UTF-16 little-endian) in `bytes`, from `from` on.
std::optional<size_t> findUtf16(const std::vector<uint8_t>& bytes, std::u16string_view text, size_t from = 0) {
    const std::vector<uint8_t> encoded = utf16File(text);
    const std::vector<uint8_t> needle(encoded.begin() + 2, encoded.end());
    const auto at = std::search(bytes.begin() + std::ptrdiff_t(std::min(from, bytes.size())), bytes.end(),
                                needle.begin(), needle.end());
    if (at == bytes.end())
        return std::nullopt;
    return size_t(at - bytes.begin());
}

// The plain body of a file stored with `kKey`: its bytes before the check
// value, unscrambled.
std::vector<uint8_t> plainOf(const std::vector<uint8_t>& stored) {
    std::vector<uint8_t> plain(stored.begin(), stored.end() - 4);
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] ^= uint8_t(kKey[uint32_t(i % kKey.length())]);
    return plain;
}

class CProfileManagerTest : public ::testing::Test {
protected:
    CProfileManagerTest() : files(new TestFileSystem(dir.path())) {}

    fs::path userFile() const { return dir.path() / "user" / "profile.dat"; }
    fs::path commonFile() const { return dir.path() / "common" / "profile.dat"; }

    CRefHandle<CProfileManager> newManager(const CString& key = kKey) const {
        CRefHandle<CProfileManager> manager(new CProfileManager(files.get()));
        manager->setKey(key);
        manager->getCommonDefaults()->setBool("FullScreen", true);
        manager->getCommonDefaults()->setInt("VideoDriver", 2);
        manager->getNewProfileDefaults()->setBool("SoundOn", true);
        manager->getNewProfileDefaults()->setInt("MaxUnlockedLevelIndex", -1);
        return manager;
    }

    // A manager with the sample players (the second one active), saved.
    CRefHandle<CProfileManager> savedSample(const CString& key = kKey) const {
        CRefHandle<CProfileManager> manager = newManager(key);
        EXPECT_TRUE(manager->loadProfiles());
        manager->getCommonProfile()->setInt("VideoDriver", 3);
        manager->getGlobalProfile()->setStringW("Installed", u"yes");
        for (const PlayerData& data : samplePlayers()) {
            EXPECT_TRUE(manager->addProfile(CStringW(data.name)));
            CProfileParameters* player = manager->findProfile(CStringW(data.name));
            player->setInt("LevelIndex", data.level);
            player->setFloat("MusicVolume", data.volume);
            player->setStringW("PlayerPicture", CStringW(data.picture));
            player->setString("Ranks", "0120");
            for (int i = 0; i < 30; ++i)
                player->setBool(CString("ShowTutorial") + i, i % 3 == 0);
        }
        EXPECT_TRUE(manager->setActiveProfile(1));
        EXPECT_TRUE(manager->saveUserProfiles());
        EXPECT_TRUE(manager->saveCommonProfile());
        return manager;
    }

    CRefHandle<CProfileManager> loaded(const CString& key = kKey) const {
        CRefHandle<CProfileManager> manager = newManager(key);
        EXPECT_TRUE(manager->loadProfiles());
        return manager;
    }

    // Saves `saved` again with the first player's picture made so that the
    // stored file holds a 0x0D 0x0A of its own, which unix2dos keeps and
    // dos2unix takes apart.
    void holdAStoredReturnFeed(CProfileManager& saved) const {
        const std::optional<size_t> picture = findUtf16(plainOf(readAllBytes(userFile())), u"Value=\"pic1\"");
        ASSERT_TRUE(picture.has_value());
        const size_t at = *picture + 14;
        const char16_t stored0D0A = char16_t((0x0D ^ uint8_t(kKey[uint32_t(at % kKey.length())])) |
                                             (0x0A ^ uint8_t(kKey[uint32_t((at + 1) % kKey.length())])) << 8);
        saved.getProfile(0)->setStringW("PlayerPicture", CStringW(std::u16string(1, stored0D0A) + u"ic1"));
        ASSERT_TRUE(saved.saveUserProfiles());
        const std::vector<uint8_t> good = readAllBytes(userFile());
        ASSERT_EQ(good[at], 0x0D);
        ASSERT_EQ(good[at + 1], 0x0A);
        ASSERT_GE(std::count(good.begin(), good.end(), uint8_t(0x0A)), 4);
    }

    static void expectSamePlayers(const CProfileManager& expected, const CProfileManager& actual) {
        ASSERT_EQ(actual.getProfileCount(), expected.getProfileCount());
        for (int i = 0; i < int(expected.getProfileCount()); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(actual.getProfile(i)->equals(*expected.getProfile(i)));
        }
        EXPECT_TRUE(actual.getCommonProfile()->equals(*expected.getCommonProfile()));
    }

    TempDir dir;
    CRefHandle<TestFileSystem> files;
};

// `stored` with the check value `crc` in place of its own.
std::vector<uint8_t> withCheckValue(std::vector<uint8_t> stored, uint32_t crc) {
    for (size_t i = 0; i < 4; ++i)
        stored[stored.size() - 4 + i] = uint8_t(crc >> (8 * i));
    return stored;
}

// The body `plain` as text, and back.
std::u16string textOfBody(const std::vector<uint8_t>& plain) {
    std::u16string text;
    for (size_t i = 2; i + 1 < plain.size(); i += 2)
        text.push_back(char16_t(plain[i] | plain[i + 1] << 8));
    return text;
}

std::vector<std::u16string> namesOf(const CArray<CStringW>& names) {
    std::vector<std::u16string> out;
    for (const CStringW& name : names)
        out.emplace_back(name.view());
    return out;
}

// A two-player file saved by the store, and each damage of it read back
// by a new store as the game's next start would: whether it reads exactly
// as written (ASSERT_NO_FATAL_FAILURE(pair.save(more))).
struct SavedPair {
    CRefHandle<MemoryFileSystem> files{new MemoryFileSystem};
    CRefHandle<CProfileManager> saved;
    CStringW path;
    std::vector<uint8_t> good;

    [[nodiscard]] CRefHandle<CProfileManager> newStore() const {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(kKey);
        store->getNewProfileDefaults()->setInt("MaxUnlockedLevelIndex", -1);
        return store;
    }

    // With `more`, the settings and the players hold a value each besides.
    void save(bool more) {
        saved = newStore();
        saved->getCommonProfile()->setInt("VideoDriver", 2);
        if (more)
            saved->getCommonProfile()->setBool("VSync", true);
        for (const char16_t* name : {u"Ann", u"Zo\u00eb \u65e5\u672c"}) {
            ASSERT_TRUE(saved->addProfile(CStringW(name)));
            CProfileParameters* player = saved->findProfile(CStringW(name));
            player->setInt("MaxUnlockedLevelIndex", 47);
            if (more)
                player->setInt("LevelIndex", 12);
            player->setFloat("MusicVolume", 0.75f);
            player->setString("Ranks", "0120");
            player->setStringW("Upgrades1", u"Boiler;Clock");
            player->setBool("PlayFirstComics", false);
        }
        ASSERT_TRUE(saved->setActiveProfile(1));
        ASSERT_TRUE(saved->saveUserProfiles());
        path = saved->getUserFilePath();
        good = files->read(path);
        ASSERT_GT(good.size(), 1000u);
    }

    // `damaged` stored in place of the file is mended and read as written.
    [[nodiscard]] bool readsAsWritten(const std::vector<uint8_t>& damaged) const {
        files->write(path, damaged);
        static_cast<void>(files->remove(path + u".damaged"));
        const CRefHandle<CProfileManager> again = newStore();
        const bool read = again->loadUserFile();
        bool same = read && again->getFileReport(true).mended() &&
                    again->getProfileCount() == saved->getProfileCount() &&
                    again->getCommonProfile()->equals(*saved->getCommonProfile()) &&
                    again->getActiveProfile() == again->getProfile(1);
        for (int i = 0; same && i < int(saved->getProfileCount()); ++i)
            same = again->getProfile(i)->equals(*saved->getProfile(i));
        return same;
    }
};

} // namespace

TEST_F(CProfileManagerTest, SavedProfilesLoadEqual) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const CRefHandle<CProfileManager> again = loaded();

    expectSamePlayers(*saved, *again);
    EXPECT_FALSE(again->hasUntoldDamage());
    EXPECT_EQ(again->getActiveProfile(), again->getProfile(1));
    EXPECT_TRUE(again->getGlobalProfile()->equals(*saved->getGlobalProfile()));
    const CProfileParameters* third = again->findProfile(CStringW(samplePlayers()[2].name));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getStringW("PlayerPicture"), CStringW(u"line1\r\nline2\ttab"));
    EXPECT_EQ(third->getFloat("MusicVolume"), -3.25f);
    EXPECT_TRUE(third->getBool("SoundOn"));
    EXPECT_EQ(again->getCommonProfile()->getInt("VideoDriver"), 3);
    EXPECT_TRUE(again->getCommonProfile()->getBool("FullScreen"));
    // Saving what was loaded writes the same bytes.
    const std::vector<uint8_t> before = readAllBytes(userFile());
    ASSERT_TRUE(again->saveUserProfiles());
    EXPECT_EQ(readAllBytes(userFile()), before);
    EXPECT_FALSE(fs::exists(userFile().string() + ".tmp"));
}

TEST_F(CProfileManagerTest, ValuesOfEveryKindSurviveLoadAndSave) {
    // Nested sets, lists of texts and kinds this store does not model come
    // back exactly as they were written.
    const std::vector<uint8_t> original =
        utf16File(u"<?xml version=\"1.0\"?>\r\n"
                  u"<Profiles>\r\n"
                  u"\t<CommonProfile>\r\n"
                  u"\t\t<Parameters>\r\n"
                  u"\t\t\t<bool Name=\"FullScreen\" Value=\"false\" />\r\n"
                  u"\t\t\t<int Name=\"VideoDriver\" Value=\"2\" />\r\n"
                  u"\t\t</Parameters>\r\n"
                  u"\t</CommonProfile>\r\n"
                  u"\t<Profile Name=\"Ann\" Active=\"true\">\r\n"
                  u"\t\t<Parameters>\r\n"
                  u"\t\t\t<properties Name=\"Level3\">\r\n"
                  u"\t\t\t\t<int Name=\"Stars\" Value=\"2\" />\r\n"
                  u"\t\t\t\t<properties Name=\"Shop\">\r\n"
                  u"\t\t\t\t\t<bool Name=\"Open\" Value=\"true\" />\r\n"
                  u"\t\t\t\t\t<properties Name=\"Empty\">\r\n"
                  u"\t\t\t\t\t</properties>\r\n"
                  u"\t\t\t\t</properties>\r\n"
                  u"\t\t\t\t<stringw Name=\"Note\" Value=\"a &amp; &quot;b&quot;&#xD;&#xA;\" />\r\n"
                  u"\t\t\t</properties>\r\n"
                  u"\t\t\t<stringwArray Name=\"Trophies\">\r\n"
                  u"\t\t\t\t<stringw Value=\"Gold\" />\r\n"
                  u"\t\t\t\t<stringw Value=\"Zo\u00eb &lt;1&gt; \u65e5\" />\r\n"
                  u"\t\t\t</stringwArray>\r\n"
                  u"\t\t\t<color Name=\"Tint\" Value=\"ff00ff00\" />\r\n"
                  u"\t\t\t<gadget Name=\"Future\" Mode=\"x\">\r\n"
                  u"\t\t\t\t<part Value=\"1\">text &amp; more</part>\r\n"
                  u"\t\t\t</gadget>\r\n"
                  u"\t\t\t<bool Name=\"SoundOn\" Value=\"true\" />\r\n"
                  u"\t\t\t<int Name=\"MaxUnlockedLevelIndex\" Value=\"-1\" />\r\n"
                  u"\t\t</Parameters>\r\n"
                  u"\t</Profile>\r\n"
                  u"</Profiles>\r\n");
    for (const CString& key : {CString(), kKey}) {
        SCOPED_TRACE(key.c_str());
        dir.write("user/profile.dat", original);
        const CRefHandle<CProfileManager> manager = loaded(key);
        const CProfileParameters* ann = manager->findProfile(u"Ann");
        ASSERT_NE(ann, nullptr);
        EXPECT_EQ(ann->getKindAt(0), CProfileParameters::Kind::Properties);
        const CArray<CStringW> trophies = ann->getStringWArray("Trophies");
        ASSERT_EQ(trophies.size(), 2u);
        EXPECT_EQ(trophies[1], CStringW(u"Zo\u00eb <1> \u65e5"));
        EXPECT_EQ(ann->getString("Tint"), CString("ff00ff00"));

        ASSERT_TRUE(manager->saveUserProfiles());
        // A plain file written with a key is stored scrambled: the plain
        // body is the same.
        EXPECT_EQ(readAllBytes(userFile()), manager->encode(original));
        EXPECT_TRUE(loaded(key)->findProfile(u"Ann")->equals(*ann));
    }
}

TEST_F(CProfileManagerTest, PlainFileLayout) {
    CRefHandle<CProfileManager> manager = newManager(CString());
    manager->getNewProfileDefaults()->clear();
    manager->getCommonProfile()->setBool("FullScreen", true);
    ASSERT_TRUE(manager->addProfile(u"Ann"));
    ASSERT_TRUE(manager->addProfile(u"Bo"));
    manager->getProfile(0)->setInt("LevelIndex", 3);
    ASSERT_TRUE(manager->setActiveProfile(0));
    ASSERT_TRUE(manager->saveUserProfiles());
    EXPECT_EQ(readAllBytes(userFile()), utf16File(u"<?xml version=\"1.0\"?>\r\n"
                                                  u"<Profiles>\r\n"
                                                  u"\t<CommonProfile>\r\n"
                                                  u"\t\t<Parameters>\r\n"
                                                  u"\t\t\t<bool Name=\"FullScreen\" Value=\"true\" />\r\n"
                                                  u"\t\t</Parameters>\r\n"
                                                  u"\t</CommonProfile>\r\n"
                                                  u"\t<Profile Name=\"Ann\" Active=\"true\">\r\n"
                                                  u"\t\t<Parameters>\r\n"
                                                  u"\t\t\t<int Name=\"LevelIndex\" Value=\"3\" />\r\n"
                                                  u"\t\t</Parameters>\r\n"
                                                  u"\t</Profile>\r\n"
                                                  u"\t<Profile Name=\"Bo\">\r\n"
                                                  u"\t\t<Parameters>\r\n"
                                                  u"\t\t</Parameters>\r\n"
                                                  u"\t</Profile>\r\n"
                                                  u"</Profiles>\r\n"));
    ASSERT_TRUE(manager->saveCommonProfile());
    EXPECT_EQ(readAllBytes(commonFile()), utf16File(u"<?xml version=\"1.0\"?>\r\n"
                                                    u"<Profiles>\r\n"
                                                    u"\t<GlobalProfile>\r\n"
                                                    u"\t\t<Parameters>\r\n"
                                                    u"\t\t</Parameters>\r\n"
                                                    u"\t</GlobalProfile>\r\n"
                                                    u"</Profiles>\r\n"));
}

TEST_F(CProfileManagerTest, ScrambledFileIsPlainXorKeyAndCrcTrailer) {
    (void)savedSample(CString());
    const std::vector<uint8_t> plain = readAllBytes(userFile());
    fs::remove(userFile());
    fs::remove(commonFile());
    (void)savedSample(kKey);
    const std::vector<uint8_t> scrambled = readAllBytes(userFile());

    ASSERT_EQ(scrambled.size(), plain.size() + 4);
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(uint8_t(scrambled[i] ^ uint8_t(kKey[uint32_t(i % kKey.length())])), plain[i]) << i;
    const uint32_t crc = updateCrc32(0, plain.data(), plain.size());
    const uint32_t stored = uint32_t(scrambled[plain.size()]) | uint32_t(scrambled[plain.size() + 1]) << 8 |
                            uint32_t(scrambled[plain.size() + 2]) << 16 | uint32_t(scrambled[plain.size() + 3]) << 24;
    EXPECT_EQ(stored, crc);
    EXPECT_EQ(CRefHandle<CProfileManager>(newManager())->encode(plain), scrambled);
}

TEST_F(CProfileManagerTest, PlainFileIsReadWhenAKeyIsSet) {
    const CRefHandle<CProfileManager> saved = savedSample(CString());
    LogCapture log;
    const CRefHandle<CProfileManager> again = loaded(kKey);
    expectSamePlayers(*saved, *again);
    EXPECT_TRUE(again->hasUntoldDamage());
    EXPECT_FALSE(log.contains("damaged"));
}

// One flipped bit, the usual damage of a disk or of memory, is located by the
// check value and mended, whether or not the line it hit still reads; any
// other damage is read as it stands, the lines it broke passed over, and the
// report names the players who lost records and, with no save before to
// check the rest against, says that more may differ from what was saved.
TEST_F(CProfileManagerTest, DamagedFileStillYieldsItsPlayers) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> good = readAllBytes(userFile());
    const std::vector<uint8_t> plain = plainOf(good);
    const std::optional<size_t> value = findUtf16(plain, u"Value=\"47\"");
    ASSERT_TRUE(value.has_value());
    const std::u16string second = samplePlayers()[1].name;

    const struct {
        const char* what;
        std::vector<std::pair<size_t, uint8_t>> flips; // position in the stored file, bits
        bool mended;
        // Sure: the body showed the damage, or it lay in the check value.
        bool sure;
        int secondLevel;
        std::vector<std::u16string> damagedPlayers;
    } cases[] = {
        {"a bit of the trailer", {{good.size() - 2, 0x40}}, true, true, 47, {}},
        {"a byte of the trailer", {{good.size() - 4, 0xFF}}, true, true, 47, {}},
        {"a bit of the first body byte", {{0, 0x01}}, true, true, 47, {}},
        {"a bit of a value's quote", {{*value + 12, 0x02}}, true, true, 47, {}},
        // A digit still a digit: the line reads, yet the check value says
        // where the bit flipped; nothing in the body confirms it.
        {"a bit of a value's digit", {{*value + 16, 0x01}}, true, false, 47, {}},
        // A quote made an apostrophe by two bits of its byte: the check
        // value locates the byte, and the line reads whole once it is mended.
        {"two bits of a value's quote", {{*value + 12, 0x05}}, true, true, 47, {}},
        // The quote and a digit: no one byte explains the check value; the
        // line goes, the value with it.
        {"a value's quote and a digit", {{*value + 12, 0x05}, {*value + 16, 0x01}}, false, false, 0, {second}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = good;
        for (const auto& [position, bits] : c.flips)
            damaged[position] ^= bits;
        dir.write("user/profile.dat", damaged);
        fs::remove(userFile().string() + ".damaged");

        LogCapture log;
        const CRefHandle<CProfileManager> again = newManager();
        EXPECT_TRUE(again->loadUserFile());
        EXPECT_TRUE(again->hasUntoldDamage());
        ASSERT_EQ(again->getProfileCount(), samplePlayers().size());
        for (size_t i = 0; i < samplePlayers().size(); ++i)
            EXPECT_EQ(again->getProfile(int(i))->getName(), CStringW(samplePlayers()[i].name));
        EXPECT_EQ(again->getProfile(1)->getInt("LevelIndex"), c.secondLevel);
        EXPECT_EQ(again->getCommonProfile()->getInt("VideoDriver"), 3);
        const CProfileManager::FileReport& report = again->getFileReport(true);
        EXPECT_EQ(report.mended(), c.mended);
        EXPECT_EQ(report.sure(), c.sure);
        EXPECT_EQ(namesOf(report.mendedPlayers),
                  c.mended && !c.sure ? std::vector<std::u16string>{second} : std::vector<std::u16string>{});
        EXPECT_EQ(namesOf(report.damagedPlayers), c.damagedPlayers);
        EXPECT_EQ(report.unlocated, !c.mended);
        EXPECT_EQ(log.contains("WRN: Profile file is damaged, its one damaged bit mended: ") ||
                      log.contains("WRN: Profile file is damaged, its one damaged byte mended: "),
                  c.mended);
        EXPECT_EQ(log.contains("WRN: Profile file is damaged, reading what is left: "), !c.mended);
        if (c.mended) {
            // The file reads as it was written.
            expectSamePlayers(*saved, *again);
            EXPECT_EQ(again->getActiveProfile(), again->getProfile(1));
        }
        // The damaged file is kept for a repair; the next save keeps every player.
        EXPECT_EQ(readAllBytes(userFile().string() + ".damaged"), damaged);
        ASSERT_EQ(again->getDamagedCopies().size(), 1u);
        EXPECT_EQ(fs::path(std::u16string(again->getDamagedCopies()[0].c_str())), userFile().string() + ".damaged");
        ASSERT_TRUE(again->saveUserProfiles());
        EXPECT_EQ(loaded()->getProfileCount(), samplePlayers().size());
        if (c.mended) {
            EXPECT_EQ(readAllBytes(userFile()), good);
        }
    }
}

// Every bit of a saved file flipped in turn, each one damage: a digit, a
// letter of a name, a key or a tag, the high byte of a character, a quote, a
// line break or a bit of the check value. The check value locates each, and
// the file reads exactly as it was written.
TEST(CProfileStore, EveryFlippedBitOfASavedFileIsMended) {
    SavedPair pair;
    ASSERT_NO_FATAL_FAILURE(pair.save(true));
    // Each damaged read logs its warning: thousands of lines, not printed.
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::Error);
    std::vector<size_t> unmended;
    for (size_t bit = 0; bit < pair.good.size() * 8; ++bit) {
        std::vector<uint8_t> damaged = pair.good;
        damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
        if (!pair.readsAsWritten(damaged))
            unmended.push_back(bit);
    }
    CLog::instance()->setThreshold(threshold);
    EXPECT_TRUE(unmended.empty()) << unmended.size() << " flipped bits not read as written, the first at byte "
                                  << unmended.front() / 8 << ", bit " << unmended.front() % 8;
}

// Several damaged bytes may leave a check value that one flipped bit
// elsewhere would explain. That bit is mended only when the body then reads
// whole: damage that broke a line, or a "mend" that would break a line
// break, shows the bit is not what was damaged (the file was written
// whole), and no value is changed into one never written. The player is
// told what could not be read, and that where the damage lies could not be
// found: the check value pointed where it is not.
TEST_F(CProfileManagerTest, AMendIsTakenOnlyWhenTheBodyThenReadsWhole) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> good = readAllBytes(userFile());
    const std::vector<uint8_t> plain = plainOf(good);
    // The second player's ranks, after the first one's, the first player's
    // picture, the second player's level.
    const std::optional<size_t> firstRanks = findUtf16(plain, u"Value=\"0120\"");
    ASSERT_TRUE(firstRanks.has_value());
    const std::optional<size_t> secondRanks = findUtf16(plain, u"Value=\"0120\"", *firstRanks + 2);
    ASSERT_TRUE(secondRanks.has_value());
    const std::optional<size_t> picture = findUtf16(plain, u"Value=\"pic1\"");
    ASSERT_TRUE(picture.has_value());
    const std::optional<size_t> level = findUtf16(plain, u"Value=\"47\"");
    ASSERT_TRUE(level.has_value());
    // The '1' of the second "0120", made '3' by one bit; a line break's "\r".
    const size_t rankDigit = *secondRanks + 2 * 8;
    ASSERT_EQ(plain[rankDigit], uint8_t('1'));
    const std::optional<size_t> lineBreak = findUtf16(plain, u"\r\n", *secondRanks);
    ASSERT_TRUE(lineBreak.has_value());

    const struct {
        const char* what;
        std::vector<std::pair<size_t, uint8_t>> flips; // position in the body, bits
        std::pair<size_t, uint8_t> pointedAt;          // the flip the check value points at
        std::vector<std::u16string> damagedPlayers;
    } cases[] = {
        // The first player's picture loses its quote: the mend of the
        // second player's rank would leave that line broken.
        {"damage that broke a line", {{*picture + 12, 0x05}}, {rankDigit, 0x02}, {samplePlayers()[0].name}},
        // Two bits of a digit keep every line whole; the "mend" would turn a
        // "\r" into a character and leave its "\n" alone: all was read, and
        // a value may be wrong where nothing tells.
        {"a mend that would break a line break", {{*level + 14, 0x03}}, {*lineBreak, 0x01}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> body = plain;
        for (const auto& [position, bits] : c.flips)
            body[position] ^= bits;
        std::vector<uint8_t> pointed = body;
        pointed[c.pointedAt.first] ^= c.pointedAt.second;
        const std::vector<uint8_t> damaged =
            withCheckValue(newManager()->encode(body), updateCrc32(0, pointed.data(), pointed.size()));
        dir.write("user/profile.dat", damaged);
        fs::remove(userFile().string() + ".damaged");

        LogCapture log;
        const CRefHandle<CProfileManager> again = loaded();
        const CProfileManager::FileReport& report = again->getFileReport(true);
        EXPECT_TRUE(report.damaged());
        EXPECT_FALSE(report.mended());
        EXPECT_TRUE(log.contains("WRN: Profile file is damaged, reading what is left: "));
        EXPECT_EQ(namesOf(report.damagedPlayers), c.damagedPlayers);
        EXPECT_TRUE(report.unlocated);
        ASSERT_EQ(again->getProfileCount(), samplePlayers().size());
        EXPECT_EQ(again->getProfile(1)->getString("Ranks"), CString("0120")) << "no value made up";
        // Saved, the file's line breaks are whole again.
        ASSERT_TRUE(again->saveUserProfiles());
        const CRefHandle<CProfileManager> reread = loaded();
        EXPECT_FALSE(reread->hasUntoldDamage());
        expectSamePlayers(*again, *reread);
    }
}

#ifndef _WIN32
// `bytes` passed through `command` (run by the shell, with the file's path
// after it), as a tool rewrites a file in place.
std::vector<uint8_t> throughTool(const TempDir& dir, const std::vector<uint8_t>& bytes, const std::string& command) {
    const fs::path file = dir.write("tool/profile.dat", bytes);
    const std::string line = command + " '" + file.string() + "'";
    EXPECT_EQ(std::system(line.c_str()), 0) << line << ": the tools come with Debian's dos2unix and python3 packages";
    return readAllBytes(file);
}

// A text-mode copy: every 0x0A written as 0x0D 0x0A, as a program that
// opened the file for text writes it on Windows (Python's text mode here).
constexpr const char* kTextModeCopy = "python3 -c \"import sys; d = open(sys.argv[1], 'rb').read().decode('latin-1'); "
                                      "open(sys.argv[1], 'w', newline='\\r\\n', encoding='latin-1').write(d)\"";

// The stored file (scrambled), its 0x0A bytes rewritten by a tool that took
// it for text: unix2dos (as a version control system's line-end conversion
// does: a 0x0D before each lone 0x0A), a text-mode copy (before every 0x0A),
// dos2unix (the 0x0D of each 0x0D 0x0A taken out); and each over a byte the
// damage had made 0x0D or 0x0A, which the tool then changed. The check value
// shows which bytes the tool changed: the file reads as it was written, and
// saves to the same bytes. Where the file never read whole as the writer
// writes lines (a line with its values in single quotes), the check value
// alone confirms the line ends, and the mend is not told as sure.
TEST_F(CProfileManagerTest, LineEndsAToolRewroteInTheStoredFileAreGivenBack) {
    CRefHandle<CProfileManager> saved = savedSample();
    ASSERT_NO_FATAL_FAILURE(holdAStoredReturnFeed(*saved));
    const std::vector<uint8_t> good = readAllBytes(userFile());

    // A byte before a lone 0x0A made 0x0D, or a byte before a lone 0x0D made
    // 0x0A, by the damage.
    std::optional<size_t> beforeFeed;
    std::optional<size_t> beforeReturn;
    for (size_t k = 1; k + 5 < good.size(); ++k) {
        if (!beforeFeed && good[k] == 0x0A && good[k - 1] != 0x0D && good[k + 1] != 0x0A && good[k - 1] != 0x0A)
            beforeFeed = k - 1;
        if (!beforeReturn && good[k] == 0x0D && good[k + 1] != 0x0A && good[k - 1] != 0x0D && good[k - 1] != 0x0A)
            beforeReturn = k - 1;
    }
    ASSERT_TRUE(beforeFeed && beforeReturn);
    const auto madeInto = [&good](size_t position, uint8_t byte) {
        std::vector<uint8_t> bytes = good;
        bytes[position] = byte;
        return bytes;
    };
    // The first player's ranks in single quotes, which the reader reads and
    // the line reader does not take for whole, stored with its check value.
    const std::vector<uint8_t> plain = plainOf(good);
    const std::optional<size_t> ranks = findUtf16(plain, u"Value=\"0120\"");
    ASSERT_TRUE(ranks.has_value());
    std::vector<uint8_t> singleQuoted = plain;
    singleQuoted[*ranks + 12] = '\'';
    singleQuoted[*ranks + 22] = '\'';
    const std::vector<uint8_t> singleQuotedFile = newManager()->encode(singleQuoted);
    using Mend = CProfileManager::FileReport::Mend;
    // Read alone: where a save before stands beside it, the recovery is
    // taken over a mend the check value alone vouches for.
    fs::remove(userFile().string() + ".old");
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        Mend mend;
        bool sure;
    } cases[] = {
        {"unix2dos", throughTool(dir, good, "unix2dos -q -f"), Mend::LineEnds, true},
        {"a text-mode copy", throughTool(dir, good, kTextModeCopy), Mend::LineEnds, true},
        {"dos2unix", throughTool(dir, good, "dos2unix -q -f"), Mend::LineEnds, true},
        {"dos2unix over a byte made 0x0D", throughTool(dir, madeInto(*beforeFeed, 0x0D), "dos2unix -q -f"),
         Mend::LineEndsAndByte, true},
        {"unix2dos over a byte made 0x0A", throughTool(dir, madeInto(*beforeReturn + 1, 0x0A), "unix2dos -q -f"),
         Mend::LineEndsAndByte, true},
        {"unix2dos over a body that never read whole", throughTool(dir, singleQuotedFile, "unix2dos -q -f"),
         Mend::LineEnds, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.bytes, good) << "the tool changed nothing";
        dir.write("user/profile.dat", c.bytes);
        fs::remove(userFile().string() + ".damaged");

        LogCapture log;
        const CRefHandle<CProfileManager> again = loaded();
        const CProfileManager::FileReport& report = again->getFileReport(true);
        EXPECT_TRUE(report.damaged());
        EXPECT_TRUE(report.mended());
        EXPECT_EQ(report.mend, c.mend);
        EXPECT_EQ(report.sure(), c.sure);
        EXPECT_TRUE(report.mendedPlayers.empty());
        EXPECT_TRUE(report.damagedPlayers.empty());
        EXPECT_FALSE(report.unlocated);
        if (c.sure) {
            expectSamePlayers(*saved, *again);
            EXPECT_EQ(again->getActiveProfile(), again->getProfile(1));
        }
        EXPECT_EQ(readAllBytes(userFile().string() + ".damaged"), c.bytes);
        ASSERT_TRUE(again->saveUserProfiles());
        if (c.sure) {
            EXPECT_EQ(readAllBytes(userFile()), good);
        }
    }
}

// A tool that rewrote line ends over damage elsewhere (a value's quote
// turned, so that its line does not read; or a digit made another digit,
// so that it does). Where the tool put 0x0D bytes in (unix2dos), taking
// them all out again leaves one form of the line ends, and the byte the
// check value locates in it is mended as in a file no tool touched: sure
// where its line showed the damage, else as the check value tells. Where
// it took them out (dos2unix), a form of the line ends that one damaged
// byte besides would explain is no proof in a file of many lines, and none
// is taken: read alone, the file gives back its line ends, the line whose
// 0x0D was put back told as a guess with its player, and all but the
// damaged record, whose player is told (or, where every line read, that
// the damage could not be found); with the save before beside it, the
// players the damage touched, unchanged since, are taken from it as the
// check value confirms, and the file reads as it was saved.
TEST_F(CProfileManagerTest, LineEndsAToolRewroteOverDamageElsewhereAreReadWithTheSaveBefore) {
    CRefHandle<CProfileManager> saved = savedSample();
    ASSERT_NO_FATAL_FAILURE(holdAStoredReturnFeed(*saved));
    // The first player's progress changes in the last save; the second's,
    // which the damage hits, does not.
    saved->getProfile(0)->setInt("LevelIndex", 4);
    ASSERT_TRUE(saved->saveUserProfiles());
    const std::vector<uint8_t> good = readAllBytes(userFile());
    const std::vector<uint8_t> before = readAllBytes(userFile().string() + ".old");
    ASSERT_NE(before, good);
    const std::vector<uint8_t> plain = plainOf(good);
    const std::optional<size_t> level = findUtf16(plain, u"Value=\"47\"");
    ASSERT_TRUE(level.has_value());
    const auto damagedAt = [&good](size_t position, uint8_t bits) {
        std::vector<uint8_t> bytes = good;
        bytes[position] ^= bits;
        for (uint8_t byte : {good[position], bytes[position]})
            EXPECT_TRUE(byte != 0x0A && byte != 0x0D) << "a tool would rewrite the damaged byte";
        return bytes;
    };
    const std::vector<uint8_t> quote = damagedAt(*level + 12, 0x05);
    const std::vector<uint8_t> digit = damagedAt(*level + 14, 0x01);
    const std::u16string second = samplePlayers()[1].name;
    const std::u16string first = samplePlayers()[0].name;
    using Outcome = CProfileManager::FileReport::Outcome;
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // Read alone: how, and who is told.
        Outcome alone;
        std::vector<std::u16string> toldAlone;
    } cases[] = {
        {"unix2dos over a damaged quote", throughTool(dir, quote, "unix2dos -q -f"), Outcome::Mended, {}},
        {"dos2unix over a damaged quote",
         throughTool(dir, quote, "dos2unix -q -f"),
         Outcome::Recovered,
         {first, second}},
        {"unix2dos over a damaged digit", throughTool(dir, digit, "unix2dos -q -f"), Outcome::MendedUnsure, {second}},
        {"dos2unix over a damaged digit", throughTool(dir, digit, "dos2unix -q -f"), Outcome::Recovered, {first}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.bytes, quote);
        ASSERT_NE(c.bytes, digit);
        for (const bool withBefore : {false, true}) {
            SCOPED_TRACE(withBefore ? "with the save before" : "alone");
            dir.write("user/profile.dat", c.bytes);
            fs::remove(userFile().string() + ".damaged");
            if (withBefore)
                dir.write("user/profile.dat.old", before);
            else
                fs::remove(userFile().string() + ".old");
            const CRefHandle<CProfileManager> again = loaded();
            const CProfileManager::FileReport& report = again->getFileReport(true);
            EXPECT_TRUE(report.damaged());
            if (withBefore || c.alone == Outcome::Mended) {
                EXPECT_TRUE(report.sure());
                EXPECT_EQ(report.mend, withBefore && c.alone != Outcome::Mended
                                           ? CProfileManager::FileReport::Mend::SaveBefore
                                           : CProfileManager::FileReport::Mend::LineEndsAndByte);
                expectSamePlayers(*saved, *again);
                EXPECT_EQ(again->getActiveProfile(), again->getProfile(1));
                continue;
            }
            EXPECT_EQ(report.outcome, c.alone);
            if (c.alone == Outcome::MendedUnsure) {
                // The digit as the check value tells it: the player whose
                // value it changed is named.
                EXPECT_EQ(namesOf(report.mendedPlayers), c.toldAlone);
                expectSamePlayers(*saved, *again);
                continue;
            }
            EXPECT_EQ(namesOf(report.damagedPlayers), c.toldAlone);
            EXPECT_TRUE(report.unlocated);
            // The others are read as saved, line ends and all.
            for (int i : {2, 3})
                EXPECT_TRUE(again->getProfile(i)->equals(*saved->getProfile(i))) << i;
            EXPECT_EQ(again->getProfile(1)->getString("Ranks"), CString("0120"));
        }
    }
}
#endif

// Damage over the line that opens the second player's set: random bytes, as
// a failing sector leaves them, from the line's start, from just after the
// name, or from the first player's closing lines over it; or two flipped
// bits, one of them in its line break, that join it with the next line. Each
// player who lost any of their records is told by name where their name can
// still be read, and otherwise as a player that could not be read; a player
// whose records were all read is not told, and is read whole. With no save
// before to check them against, what was read is told as possibly not all
// as saved.
TEST_F(CProfileManagerTest, APlayerWhoseOpeningLineIsDamagedIsToldByNameOrAsOneThatCouldNotBeRead) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> good = readAllBytes(userFile());
    const std::vector<uint8_t> plain = plainOf(good);
    const std::u16string second = samplePlayers()[1].name;
    const std::u16string secondOpening = u"\t<Profile Name=\"" + second + u"\" ";
    const std::optional<size_t> opening = findUtf16(plain, secondOpening);
    ASSERT_TRUE(opening.has_value());
    // The first player's values end on the lines before.
    std::optional<size_t> firstEnd;
    for (std::optional<size_t> at = findUtf16(plain, u"\t\t</Parameters>"); at && *at < *opening;
         at = findUtf16(plain, u"\t\t</Parameters>", *at + 2))
        firstEnd = at;
    ASSERT_TRUE(firstEnd.has_value());
    const std::optional<size_t> lineBreak = findUtf16(plain, u"\r\n", *opening);
    const std::optional<size_t> level = findUtf16(plain, u"Value=\"47\"");
    ASSERT_TRUE(lineBreak && level);

    std::mt19937 random(990099);
    const auto noise = [&](size_t from, size_t count) {
        std::vector<uint8_t> bytes = good;
        for (size_t i = from; i < from + count && i < bytes.size() - 4; ++i)
            bytes[i] = uint8_t(random());
        return bytes;
    };
    std::vector<uint8_t> joined = good;
    joined[*lineBreak + 2] ^= 0x04; // the "\n" after the "\r"
    joined[*level + 16] ^= 0x02;    // 47 made 45
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool secondRead;
        std::vector<std::u16string> told;
        bool toldUnnamed;
    } cases[] = {
        {"200 random bytes from the line's start", noise(*opening, 200), false, {}, true},
        {"600 random bytes from the line's start", noise(*opening, 600), false, {}, true},
        {"200 random bytes after the name", noise(*opening + 2 * secondOpening.size(), 200), true, {second}, false},
        {"200 random bytes from the first player's end on", noise(*firstEnd + 2 * 5, 200), false, {}, true},
        {"two flipped bits joining the line with the next", joined, true, {second}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("user/profile.dat", c.bytes);
        fs::remove(userFile().string() + ".damaged");

        const CRefHandle<CProfileManager> again = loaded();
        const CProfileManager::FileReport& report = again->getFileReport(true);
        EXPECT_TRUE(report.damaged());
        EXPECT_FALSE(report.mended());
        EXPECT_EQ(namesOf(report.damagedPlayers), c.told);
        EXPECT_EQ((report.unreadPlayers > 0), c.toldUnnamed);
        EXPECT_TRUE(report.unlocated);
        // The others are read whole.
        for (size_t i : {0u, 2u, 3u}) {
            const CProfileParameters* player = again->findProfile(CStringW(samplePlayers()[i].name));
            EXPECT_TRUE(player && player->equals(*saved->getProfile(int(i)))) << i;
        }
        EXPECT_TRUE(again->getCommonProfile()->equals(*saved->getCommonProfile()));
        const CProfileParameters* player = again->findProfile(CStringW(second));
        EXPECT_EQ(player != nullptr, c.secondRead);
        EXPECT_EQ(again->getProfileCount(), c.secondRead ? 4u : 3u);
        if (player) {
            // What lay past the damage is read.
            EXPECT_EQ(player->getString("Ranks"), CString("0120"));
            EXPECT_EQ(player->getBool("ShowTutorial27"), true);
        }
        // What was read is what the next save keeps.
        ASSERT_TRUE(again->saveUserProfiles());
        const CRefHandle<CProfileManager> reread = loaded();
        expectSamePlayers(*again, *reread);
    }
}

// Random bytes from inside one player's records over the next player's
// opening line, as a failing sector leaves them: a run of noise that starts
// inside one quoted value and ends inside another may read as one whole
// record line, and the next player's records would then follow the first
// player's. Whose they are shows in their names, which repeat: the next
// player is never lost silently (told by name where it can still be read,
// else as a player that could not be read), and neither player's values are
// read into the other's set.
TEST_F(CProfileManagerTest, NoiseRunningFromOnePlayerIntoTheNextMixesNeithersRecords) {
    CRefHandle<CProfileManager> saved = newManager();
    ASSERT_TRUE(saved->loadProfiles());
    for (const char16_t* name : {u"Ann", u"Bob"}) {
        ASSERT_TRUE(saved->addProfile(CStringW(name)));
        CProfileParameters* player = saved->findProfile(CStringW(name));
        const int base = name[0] == u'A' ? 1000 : 2000;
        for (int k = 0; k < 24; ++k)
            player->setInt(CString("R") + k, base + k);
        player->setStringW("Note", name[0] == u'A' ? u"Ann's \"note\"" : u"Bob's \"note\"");
    }
    ASSERT_TRUE(saved->saveUserProfiles());
    const std::vector<uint8_t> good = readAllBytes(userFile());
    const std::vector<uint8_t> plain = plainOf(good);
    const std::optional<size_t> annRecord = findUtf16(plain, u"Name=\"R14\" Value=\"");
    ASSERT_TRUE(annRecord.has_value());
    const std::optional<size_t> bobOpening = findUtf16(plain, u"\t<Profile Name=\"Bob\">\r\n");
    ASSERT_TRUE(bobOpening.has_value());
    const size_t bobOpeningEnd = *bobOpening + 2 * std::u16string_view(u"\t<Profile Name=\"Bob\">\r\n").size();
    const std::optional<size_t> bobRecord = findUtf16(plain, u"Name=\"R0\" Value=\"", *bobOpening);
    ASSERT_TRUE(bobRecord.has_value());

    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::Error);
    std::mt19937 random(4242);
    int silent = 0;
    int mixed = 0;
    constexpr int kRuns = 40;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        // From inside the record's value (past its opening quote) to just
        // past the opening line's end, or into the value of one of the next
        // player's records (the noise and the two values' ends then read as
        // one whole line), in whole characters.
        const size_t from = *annRecord + 2 * (18 + random() % 5);
        const size_t to = run % 2 == 0 ? bobOpeningEnd + 2 * (random() % 8) : *bobRecord + 2 * (17 + random() % 4);
        std::vector<uint8_t> damaged = good;
        for (size_t i = from; i < to; ++i)
            damaged[i] = uint8_t(random());
        dir.write("user/profile.dat", damaged);
        fs::remove(userFile().string() + ".damaged");

        const CRefHandle<CProfileManager> again = loaded();
        const CProfileManager::FileReport& report = again->getFileReport(true);
        ASSERT_TRUE(report.damaged());
        const std::vector<std::u16string> told = namesOf(report.damagedPlayers);
        const CProfileParameters* ann = again->findProfile(u"Ann");
        const CProfileParameters* bob = again->findProfile(u"Bob");
        ASSERT_NE(ann, nullptr);
        EXPECT_NE(std::find(told.begin(), told.end(), u"Ann"), told.end());
        const bool bobTold =
            bob ? std::find(told.begin(), told.end(), u"Bob") != told.end() : (report.unreadPlayers > 0);
        if (!bobTold)
            ++silent;
        // Each player's values are the player's own, or lost: R<k> of Ann is
        // 1000 + k, never Bob's, nor the noise the line it began in holds.
        bool own = true;
        for (int k = 0; k < 24; ++k) {
            const CString name = CString("R") + k;
            if (ann->has(name) && ann->getInt(name) != 1000 + k)
                own = false;
            if (bob && bob->has(name) && bob->getInt(name) != 2000 + k)
                own = false;
        }
        if (ann->has("Note") && ann->getStringW("Note") != CStringW(u"Ann's \"note\""))
            own = false;
        if (!own)
            ++mixed;
        // What was read is what the next save keeps.
        ASSERT_TRUE(again->saveUserProfiles());
        expectSamePlayers(*again, *loaded());
    }
    CLog::instance()->setThreshold(threshold);
    EXPECT_EQ(silent, 0) << "of " << kRuns << " runs, the second player was lost untold";
    EXPECT_EQ(mixed, 0) << "of " << kRuns << " runs, a player's set held the other's values";
}

// A line break turned into quotes joins two value lines into one that does
// not read whole: the whole tags at its start and at its end are
// still the values they were, and are read; a tag the damage cut is not.
TEST_F(CProfileManagerTest, TheWholeTagsAroundTheDamageInALineAreRead) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> good = readAllBytes(userFile());
    const std::vector<uint8_t> plain = plainOf(good);
    // The second player's level, then the music volume on the next line.
    const std::optional<size_t> level = findUtf16(plain, u"Value=\"47\" />\r\n");
    ASSERT_TRUE(level.has_value());
    const size_t lineBreak = *level + 2 * std::u16string_view(u"Value=\"47\" />").size();
    const struct {
        const char* what;
        size_t from; // the first character turned, in the stored file
        size_t count;
        bool levelRead;
    } cases[] = {
        {"the line break", lineBreak, 2, true},
        {"the level's tag end and the line break", lineBreak - 4, 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = good;
        // Each a quote, which no text between tags holds.
        for (size_t i = c.from; i < c.from + 2 * c.count; i += 2)
            damaged[i] ^= uint8_t(plain[i] ^ '"');
        dir.write("user/profile.dat", damaged);
        fs::remove(userFile().string() + ".damaged");

        const CRefHandle<CProfileManager> again = loaded();
        const CProfileManager::FileReport& report = again->getFileReport(true);
        ASSERT_TRUE(report.damaged());
        ASSERT_FALSE(report.mended());
        EXPECT_EQ(namesOf(report.damagedPlayers), std::vector<std::u16string>{samplePlayers()[1].name});
        const CProfileParameters* player = again->findProfile(CStringW(samplePlayers()[1].name));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->has("LevelIndex"), c.levelRead);
        if (c.levelRead) {
            EXPECT_EQ(player->getInt("LevelIndex"), 47);
        }
        EXPECT_TRUE(player->has("MusicVolume"));
        EXPECT_EQ(player->getFloat("MusicVolume"), 100.0f);
        EXPECT_EQ(player->getString("Ranks"), CString("0120"));
    }
}

// Every byte of a saved two-player file XORed with FF in turn, as a failing
// disk or a bad memory cell may turn one: the check value locates each, and
// the file reads exactly as it was written.
TEST(CProfileStore, EveryByteOfASavedFileTurnedIsMended) {
    SavedPair pair;
    ASSERT_NO_FATAL_FAILURE(pair.save(false));
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::Error);
    std::vector<size_t> unmended;
    for (size_t at = 0; at < pair.good.size(); ++at) {
        std::vector<uint8_t> damaged = pair.good;
        damaged[at] ^= 0xFF;
        if (!pair.readsAsWritten(damaged))
            unmended.push_back(at);
    }
    CLog::instance()->setThreshold(threshold);
    EXPECT_TRUE(unmended.empty()) << unmended.size() << " of " << pair.good.size()
                                  << " turned bytes not read as written, the first at " << unmended.front();
}

// Values kept as written whose element or attribute name holds an
// apostrophe, a question mark or an ampersand, or is empty (a file of
// another version may hold them; the reader takes them, and the writer
// writes them back as they are): the file still reads whole as saved, so a
// flipped bit anywhere in it is mended.
TEST(CProfileStore, AFileOfValuesWithAnyNamesIsMendedAsAnyOther) {
    CRefHandle<MemoryFileSystem> files(new MemoryFileSystem);
    const auto newStore = [&files] {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(kKey);
        return store;
    };
    const CStringW path = files->getUserFolder() + u"/profile.dat";
    const std::string written = "<?xml version=\"1.0\"?><Profiles><CommonProfile><Parameters>"
                                "<int Name=\"VideoDriver\" Value=\"3\" /></Parameters></CommonProfile>"
                                "<Profile Name=\"Ann\" Active=\"true\"><Parameters>"
                                "<int Name=\"LevelIndex\" Value=\"12\" />"
                                "<co'lor Name=\"Tint\" Value=\"1;2;3\" />"
                                "<what?ever Name=\"Question\" />"
                                "<a&b Name=\"Ampersand\"><c'd e?f=\"1\" g&h=\"2\" /></a&b>"
                                "< Name=\"NoElementName\" />"
                                "<color Name=\"NoAttributeName\" =\"x\" />"
                                "<string Name=\"Ranks\" Value=\"0120\" />"
                                "</Parameters></Profile></Profiles>";
    files->write(path, std::vector<uint8_t>(written.begin(), written.end()));
    const CRefHandle<CProfileManager> first = newStore();
    ASSERT_TRUE(first->loadUserFile());
    const CProfileParameters* ann = first->findProfile(u"Ann");
    ASSERT_NE(ann, nullptr);
    for (const char* name : {"Tint", "Question", "Ampersand", "NoElementName", "NoAttributeName"})
        EXPECT_TRUE(ann->has(name)) << name;
    ASSERT_TRUE(first->saveUserProfiles());
    const CRefHandle<CProfileManager> saved = newStore();
    ASSERT_TRUE(saved->loadUserFile());
    ASSERT_FALSE(saved->hasUntoldDamage());
    ASSERT_EQ(saved->getProfileCount(), 1u);
    EXPECT_TRUE(saved->getProfile(0)->equals(*ann));
    const std::vector<uint8_t> good = files->read(path);

    // The lowest bit of every byte in turn.
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::Error);
    std::vector<size_t> unmended;
    for (size_t at = 0; at < good.size(); ++at) {
        std::vector<uint8_t> damaged = good;
        damaged[at] ^= 0x01;
        files->write(path, damaged);
        static_cast<void>(files->remove(path + u".damaged"));
        const CRefHandle<CProfileManager> again = newStore();
        const bool same = again->loadUserFile() && again->getFileReport(true).mended() &&
                          again->getProfileCount() == 1 && again->getActiveProfile() == again->getProfile(0) &&
                          again->getProfile(0)->equals(*ann) &&
                          again->getCommonProfile()->equals(*saved->getCommonProfile());
        if (!same)
            unmended.push_back(at);
    }
    CLog::instance()->setThreshold(threshold);
    EXPECT_TRUE(unmended.empty()) << unmended.size() << " of " << good.size()
                                  << " flipped bits not read as written, the first at byte " << unmended.front();
}

// Damage that the check value cannot mend (two bytes, one of them a quote or
// bracket that the reader would take past the end of its line) costs the
// records it hits and no more: the reader takes up the next line. Damage
// where no record lies costs nothing.
TEST_F(CProfileManagerTest, DamageCostsOnlyTheRecordsItHits) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> good = readAllBytes(userFile());
    std::vector<uint8_t> plain = plainOf(good);
    std::u16string text = textOfBody(plain);

    // The lines of the body, each with the set it belongs to (-1 the
    // CommonProfile, -2 none) and the record it holds.
    struct Line {
        size_t begin = 0;
        size_t end = 0;
        int owner = -2;
        std::u16string name; // the value's name, or the player's on its Profile line
        bool holder = false;
    };
    std::vector<Line> lines;
    int owner = -2;
    for (size_t begin = 0; begin < text.size();) {
        Line line;
        line.begin = begin;
        line.end = text.find(u"\r\n", begin);
        const std::u16string content = text.substr(begin, line.end - begin);
        const size_t nameAt = content.find(u"Name=\"");
        if (nameAt != std::u16string::npos)
            line.name = content.substr(nameAt + 6, content.find(u'"', nameAt + 6) - nameAt - 6);
        if (content.find(u"<CommonProfile>") != std::u16string::npos)
            owner = -1;
        if (content.find(u"<Profile ") != std::u16string::npos) {
            ++owner;
            line.holder = true;
        }
        // The root's end holds no value of any set.
        line.owner = content == u"</Profiles>" ? -2 : owner;
        lines.push_back(line);
        begin = line.end + 2;
    }
    ASSERT_GT(lines.size(), 4 * 36u);

    for (const Line& line : lines) {
        // Of the thirty tutorial flags of a player, that are all alike, two.
        if (line.name.starts_with(u"ShowTutorial") && line.name != u"ShowTutorial0" && line.name != u"ShowTutorial1")
            continue;
        const std::u16string content = text.substr(line.begin, line.end - line.begin);
        SCOPED_TRACE(CString(CStringW(content)).c_str());
        // The first quote (or the last bracket) and the first character of
        // the line, as the file lies on the disk.
        const size_t quote = content.find(u'"');
        const size_t hit = line.begin + (quote != std::u16string::npos ? quote : content.size() - 1);
        std::vector<uint8_t> damaged = good;
        damaged[2 + 2 * hit] ^= 0x05;
        damaged[2 + 2 * line.begin + 1] ^= 0x21;
        dir.write("user/profile.dat", damaged);

        LogCapture log;
        const CRefHandle<CProfileManager> again = newManager();
        EXPECT_TRUE(again->loadUserFile());
        EXPECT_TRUE(again->hasUntoldDamage());
        // A line outside every set (the declaration, the root's opening)
        // holds no value: what is read past it is the file as saved, as its
        // check value confirms.
        EXPECT_EQ(log.contains("WRN: Profile file is damaged, reading what is left: "), line.owner != -2);
        EXPECT_EQ(again->getFileReport(true).sure(), line.owner == -2);

        // Every player but one whose own line was hit, with every value but
        // the one hit (which takes its default, when it has one).
        const CRefHandle<CProfileManager> expected = newManager();
        for (int i = 0; i < int(saved->getProfileCount()); ++i) {
            if (line.holder && line.owner == i)
                continue;
            const CProfileParameters* player = saved->getProfile(i);
            ASSERT_TRUE(expected->addProfile(player->getName()));
            CProfileParameters* copy = expected->findProfile(player->getName());
            copy->clear();
            for (uint32_t k = 0; k < player->getCount(); ++k)
                if (!(line.owner == i && !line.holder && player->getNameAt(k) == CString(CStringW(line.name))))
                    copy->copyEntry(*player, k);
            copy->applyDefaults(*expected->getNewProfileDefaults());
        }
        const CProfileParameters* common = saved->getCommonProfile();
        for (uint32_t k = 0; k < common->getCount(); ++k)
            if (!(line.owner == -1 && common->getNameAt(k) == CString(CStringW(line.name))))
                expected->getCommonProfile()->copyEntry(*common, k);
        expectSamePlayers(*expected, *again);

        // Saving keeps all that was read.
        ASSERT_TRUE(again->saveUserProfiles());
        const CRefHandle<CProfileManager> reread = newManager();
        EXPECT_TRUE(reread->loadUserFile());
        EXPECT_FALSE(reread->hasUntoldDamage());
        expectSamePlayers(*expected, *reread);
        fs::remove(userFile().string() + ".damaged");
    }
}

// The writer escapes only what XML needs escaped: other control characters
// and DEL stand in the file as they are. In a file damaged elsewhere their
// lines are whole, and the players and values holding them are read.
TEST_F(CProfileManagerTest, CharactersWrittenAsTheyAreSurviveDamageElsewhere) {
    const std::u16string names[] = {u"Bo\u007Fb", u"Cy\u0001", u"Di\u001Fx\u000Bz"};
    {
        CRefHandle<CProfileManager> manager = newManager();
        manager->getCommonProfile()->setInt("VideoDriver", 3);
        for (const std::u16string& name : names) {
            ASSERT_TRUE(manager->addProfile(CStringW(name)));
            manager->findProfile(CStringW(name))->setStringW("PlayerPicture", CStringW(u"<" + name + u">"));
        }
        ASSERT_TRUE(manager->saveUserProfiles());
    }
    // The common set's value quote and its digit: no mend, that line goes.
    std::vector<uint8_t> damaged = readAllBytes(userFile());
    std::vector<uint8_t> plain = plainOf(damaged);
    const std::optional<size_t> value = findUtf16(plain, u"Value=\"3\"");
    ASSERT_TRUE(value.has_value());
    damaged[*value + 12] ^= 0x05;
    damaged[*value + 14] ^= 0x01;
    dir.write("user/profile.dat", damaged);

    const CRefHandle<CProfileManager> again = loaded();
    EXPECT_TRUE(again->hasUntoldDamage());
    EXPECT_EQ(again->getCommonProfile()->getInt("VideoDriver"), 2) << "the damaged line takes the default";
    ASSERT_EQ(again->getProfileCount(), std::size(names));
    for (const std::u16string& name : names) {
        const CProfileParameters* player = again->findProfile(CStringW(name));
        ASSERT_NE(player, nullptr) << CString(CStringW(name)).c_str();
        EXPECT_EQ(player->getStringW("PlayerPicture"), CStringW(u"<" + name + u">"));
    }
}

// A hostile file may hold megabytes of values as deep as the bound lets
// them be: it saves again, in a file within a small factor of its size, and
// reads back the same.
TEST_F(CProfileManagerTest, AFileOfValuesAtTheNestingBoundSavesInASizeLikeItsOwn) {
    std::string text("<?xml version=\"1.0\"?><Profiles><Profile Name=\"Ann\"><Parameters><properties Name=\"P\">");
    // The value's own element is the first level, the empty ones the last.
    for (uint32_t level = 2; level < CProfileParameters::MaxNesting; ++level)
        text += "<p>";
    while (text.size() < 1024 * 1024)
        text += "<b/>";
    for (uint32_t level = 2; level < CProfileParameters::MaxNesting; ++level)
        text += "</p>";
    text += "</properties><int Name=\"LevelIndex\" Value=\"5\" /></Parameters></Profile></Profiles>";
    dir.write("user/profile.dat", std::vector<uint8_t>(text.begin(), text.end()));

    LogCapture log;
    const CRefHandle<CProfileManager> manager = loaded();
    EXPECT_FALSE(log.contains("nested deeper")) << "nothing was cut";
    ASSERT_NE(manager->findProfile(u"Ann"), nullptr);
    EXPECT_EQ(manager->findProfile(u"Ann")->getInt("LevelIndex"), 5);
    ASSERT_TRUE(manager->saveUserProfiles());
    // Each 8-bit character of the file is two bytes in the saved one, and a
    // little layout around each element.
    EXPECT_LT(fs::file_size(userFile()), 8 * text.size());
    const CRefHandle<CProfileManager> again = loaded();
    expectSamePlayers(*manager, *again);
}

// The start tag that holds a set may be what the damage hits: the set is
// still read, for the player the damaged tag names or for the CommonProfile.
TEST_F(CProfileManagerTest, ASetWhoseHolderWasDamagedIsStillRead) {
    const auto file = [](std::u16string_view common, std::u16string_view player) {
        return std::u16string(u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n") + std::u16string(common) +
               u"\t\t<Parameters>\r\n\t\t\t<int Name=\"VideoDriver\" Value=\"3\" />\r\n\t\t</Parameters>\r\n"
               u"\t</CommonProfile>\r\n" +
               std::u16string(player) +
               u"\t\t<Parameters>\r\n\t\t\t<int Name=\"LevelIndex\" Value=\"9\" />\r\n\t\t</Parameters>\r\n"
               u"\t</Profile>\r\n</Profiles>\r\n";
    };
    const struct {
        const char* what;
        std::u16string text;
        const char16_t* player; // null: no player
    } cases[] = {
        {"the player's element name",
         file(u"\t<CommonProfile>\r\n", u"\t<Prof\u0131le Name=\"Ann\" Active=\"true\">\r\n"), u"Ann"},
        {"the player's line lost", file(u"\t<CommonProfile>\r\n", u"\t<Profile Name=\"Ann\u0122 Active=\"true\">\r\n"),
         nullptr},
        {"the CommonProfile's line lost", file(u"\t<Comm\"onProfile>\r\n", u"\t<Profile Name=\"Ann\">\r\n"), u"Ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Scrambled, with the check value of another text: damaged.
        std::vector<uint8_t> bytes = CRefHandle<CProfileManager>(newManager())->encode(utf16File(c.text));
        bytes[bytes.size() - 1] ^= 0xFF;
        bytes[bytes.size() - 2] ^= 0xFF;
        dir.write("user/profile.dat", bytes);
        const CRefHandle<CProfileManager> manager = loaded();
        EXPECT_TRUE(manager->hasUntoldDamage());
        EXPECT_EQ(manager->getCommonProfile()->getInt("VideoDriver"), 3);
        if (!c.player) {
            EXPECT_EQ(manager->getProfileCount(), 0u);
            continue;
        }
        ASSERT_EQ(manager->getProfileCount(), 1u);
        EXPECT_EQ(manager->getProfile(0)->getName(), CStringW(c.player));
        EXPECT_EQ(manager->getProfile(0)->getInt("LevelIndex"), 9);
    }
}

// A value nested ten thousand deep is cut at the bound as it is read, so the
// file saves again, whole and small, and reads back the same.
TEST_F(CProfileManagerTest, ADeeplyNestedValueIsCutAndTheFileSavesAgain) {
    std::u16string text(u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n\t<Profile Name=\"Ann\">\r\n\t\t<Parameters>\r\n");
    for (int i = 0; i < 10000; ++i)
        text += u"<properties Name=\"P\">\r\n";
    for (int i = 0; i < 10000; ++i)
        text += u"</properties>\r\n";
    text += u"\t\t\t<int Name=\"LevelIndex\" Value=\"5\" />\r\n\t\t</Parameters>\r\n\t</Profile>\r\n</Profiles>\r\n";
    dir.write("user/profile.dat", CRefHandle<CProfileManager>(newManager())->encode(utf16File(text)));

    LogCapture log;
    const CRefHandle<CProfileManager> manager = loaded();
    EXPECT_EQ(log.count("WRN: Profile values nested deeper than 64 levels, the deeper part left out: Ann"), 1u);
    const CProfileParameters* ann = manager->findProfile(u"Ann");
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(ann->getInt("LevelIndex"), 5);
    ASSERT_TRUE(manager->saveUserProfiles());
    EXPECT_LT(fs::file_size(userFile()), 64u * 1024);
    const CRefHandle<CProfileManager> again = loaded();
    expectSamePlayers(*manager, *again);
}

TEST_F(CProfileManagerTest, EitherFileFailingItsCheckOrUnreadableFailsTheLoad) {
    (void)savedSample();
    const std::vector<uint8_t> user = readAllBytes(userFile());
    const std::vector<uint8_t> common = readAllBytes(commonFile());
    auto damage = [](std::vector<uint8_t> bytes) {
        bytes[bytes.size() - 2] ^= 0x40;
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> user;   // empty: a folder in its place
        std::vector<uint8_t> common; // empty: a folder in its place
        bool valid;
    } rows[] = {
        {"both sound", user, common, true},
        {"the user file damaged, the common one sound", damage(user), common, false},
        {"the common file damaged", user, damage(common), false},
        {"a folder in place of the user file", {}, common, false},
        {"a folder in place of the common file", user, {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& [path, bytes] : {std::pair{userFile(), row.user}, std::pair{commonFile(), row.common}}) {
            fs::remove_all(path);
            if (bytes.empty())
                fs::create_directories(path);
            else
                dir.write(fs::relative(path, dir.path()).string(), bytes);
        }
        EXPECT_EQ(!loaded()->hasUntoldDamage(), row.valid);
    }
}

// A file read damaged again and again (no save went through between the
// starts) keeps one copy; another damage gets a copy of its own, and the
// earlier copies stay. A folder under a copy's name is passed by.
TEST_F(CProfileManagerTest, ALaterDamagedCopyKeepsTheEarlierOnesAndOneDamageHasOneCopy) {
    (void)savedSample();
    const std::vector<uint8_t> good = readAllBytes(userFile());
    fs::create_directories(userFile().string() + ".damaged1" + "/inside");
    std::vector<std::vector<uint8_t>> damaged;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        damaged.push_back(good);
        damaged.back()[good.size() - 1 - i] ^= 0x40;
        dir.write("user/profile.dat", damaged.back());
        for (int start = 0; start < 3; ++start) {
            const CRefHandle<CProfileManager> again = loaded();
            EXPECT_TRUE(again->hasUntoldDamage());
            ASSERT_EQ(again->getDamagedCopies().size(), 1u);
            EXPECT_EQ(readAllBytes(std::u16string(again->getDamagedCopies()[0].view())), damaged.back());
        }
    }
    EXPECT_EQ(readAllBytes(userFile().string() + ".damaged"), damaged[0]);
    EXPECT_TRUE(fs::is_directory(userFile().string() + ".damaged1/inside"));
    EXPECT_EQ(readAllBytes(userFile().string() + ".damaged2"), damaged[1]);
    EXPECT_EQ(readAllBytes(userFile().string() + ".damaged3"), damaged[2]);
    EXPECT_FALSE(fs::exists(userFile().string() + ".damaged4"));
}

TEST_F(CProfileManagerTest, ShortAndEmptyFilesGiveNoPlayers) {
    const std::vector<std::vector<uint8_t>> files = {
        {}, {0x01}, {0x01, 0x02, 0x03}, {0, 0, 0, 0}, {0xFF, 0xFE, 0x3C, 0x00, 0x41, 0x00}};
    for (const auto& bytes : files) {
        SCOPED_TRACE(bytes.size());
        dir.write("user/profile.dat", bytes);
        for (const CString& key : {kKey, CString()}) {
            CRefHandle<CProfileManager> manager = newManager(key);
            EXPECT_TRUE(manager->loadUserFile());
            EXPECT_EQ(manager->getProfileCount(), 0u);
        }
    }
    // Four zero bytes are an empty body whose CRC-32 (0) matches.
    dir.write("user/profile.dat", std::vector<uint8_t>{0, 0, 0, 0});
    CRefHandle<CProfileManager> manager = newManager();
    EXPECT_TRUE(manager->loadUserFile());
    EXPECT_FALSE(manager->hasUntoldDamage());
    dir.write("user/profile.dat", std::vector<uint8_t>{0, 0, 0});
    EXPECT_TRUE(manager->loadUserFile());
    EXPECT_TRUE(manager->hasUntoldDamage());
}

TEST_F(CProfileManagerTest, FailedSaveLeavesThePreviousFile) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> previous = readAllBytes(userFile());
    ASSERT_GT(previous.size(), 4096u * 2);
    // Root ignores folder permissions, so the faults are made by the file
    // system: writes that fail or vanish, a rename that fails, a folder that
    // cannot be made because a file stands in its place.
    const struct {
        const char* what;
        int64_t writeLimit;
        bool silentLoss;
        bool failRename;
        bool blockedFolder;
        const char* reason; // the line that says why; null where the test's writer fails silently
    } cases[] = {
        {"write fails midway", int64_t(previous.size() / 2), false, false, false, nullptr},
        {"write fails at once", 0, false, false, false, nullptr},
        {"disk full found only on close", 100, true, false, false, "it did not read back as written"},
        {"rename fails", -1, false, true, false, "ERR: Can't replace file: "},
        {"folder cannot be created", -1, false, false, true, "ERR: Can't create file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<CProfileManager> manager = loaded();
        ASSERT_TRUE(manager->addProfile(u"Newcomer"));
        files->writeLimit = c.writeLimit;
        files->silentLoss = c.silentLoss;
        files->failRename = c.failRename;
        if (c.blockedFolder)
            files->setUserFolder(widePath(dir.path() / "user" / "profile.dat" / "sub"));

        LogCapture log;
        EXPECT_FALSE(manager->saveUserProfiles());
        EXPECT_TRUE(log.contains("ERR: Can't save profile file: "));
        if (c.reason) {
            EXPECT_TRUE(log.contains(c.reason));
        }

        files->writeLimit = -1;
        files->silentLoss = false;
        files->failRename = false;
        files->setUserFolder(widePath(dir.path() / "user"));
        EXPECT_EQ(readAllBytes(userFile()), previous);
        EXPECT_FALSE(fs::exists(userFile().string() + ".tmp"));
        expectSamePlayers(*saved, *loaded());
    }
}

// Something that is no file under the temporary file's name, a folder of
// someone's, does not block saving: the save and the damaged file's copy go
// through names of their own, and the folder stays as it is. A temporary
// file that cannot be made at all is named, with the system's reason.
TEST_F(CProfileManagerTest, AFolderUnderTheTemporaryFilesNameDoesNotBlockSaving) {
    const CRefHandle<CProfileManager> saved = savedSample();
    std::vector<uint8_t> damaged = readAllBytes(userFile());
    damaged[damaged.size() - 2] ^= 0x40;
    dir.write("user/profile.dat", damaged);
    for (const char* folder : {"profile.dat.tmp", "profile.dat.damaged.tmp"})
        dir.write(std::string("user/") + folder + "/note.txt", std::string("kept"));

    CRefHandle<CProfileManager> manager = loaded();
    EXPECT_EQ(readAllBytes(userFile().string() + ".damaged"), damaged);
    ASSERT_TRUE(manager->addProfile(u"Newcomer"));
    EXPECT_TRUE(manager->saveUserProfiles());
    EXPECT_NE(loaded()->findProfile(u"Newcomer"), nullptr);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "user"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"profile.dat", "profile.dat.damaged", "profile.dat.damaged.tmp",
                                               "profile.dat.tmp"}));
    for (const char* folder : {"profile.dat.tmp", "profile.dat.damaged.tmp"})
        EXPECT_EQ(readAllBytes(dir.path() / "user" / folder / "note.txt"), std::vector<uint8_t>({'k', 'e', 'p', 't'}));

    // A file in the place of the folder: nothing can be made in it.
    const std::vector<uint8_t> previous = readAllBytes(userFile());
    files->setUserFolder(widePath(userFile() / "sub"));
    LogCapture log;
    EXPECT_FALSE(manager->saveUserProfiles());
    bool named = false;
    for (const std::string& line : log.lines())
        named = named || (line.find("ERR: Can't create file: ") != std::string::npos &&
                          line.find("profile.dat.tmp: ") != std::string::npos &&
                          line.size() > line.find("profile.dat.tmp: ") + 17);
    EXPECT_TRUE(named);
    EXPECT_TRUE(log.contains("ERR: Can't save profile file: "));
    files->setUserFolder(widePath(dir.path() / "user"));
    EXPECT_EQ(readAllBytes(userFile()), previous);
}

#ifndef _WIN32
// Saves killed in the middle of their write, as a crash or a kill -9 ends
// them, while a folder holds the temporary file's own name: each leaves the
// file it was writing under a name of its own. The next save that goes
// through clears them, and only them. (The saves killed change nothing, so
// that no save before is kept first: the first write is the file's own.)
TEST_F(CProfileManagerTest, SavesKilledMidWriteLeaveNothingOnceASaveGoesThrough) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> previous = readAllBytes(userFile());
    dir.write("user/profile.dat.tmp/note.txt", std::string("kept"));
    dir.write("user/profile.dat.tmp123", std::string("not ours"));
    const auto leftovers = [this] {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "user")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("profile.dat.tmp") && name.size() == std::string("profile.dat.tmp").size() + 6)
                names.push_back(name);
        }
        return names;
    };
    uint32_t draw = 4711;
    files->setRandomSource([&draw] { return draw++; });
    for (int kill = 0; kill < 3; ++kill) {
        SCOPED_TRACE(kill);
        draw += 1001;
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The first write of the new file's bytes is where the kill lands.
            platformSetFileFault(
                [](PlatformFileCall call, void*) {
                    if (call == PlatformFileCall::Write)
                        raise(SIGKILL);
                    return false;
                },
                nullptr);
            CRefHandle<CProfileManager> manager = loaded();
            static_cast<void>(manager->saveUserProfiles());
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save was not killed";
        EXPECT_EQ(readAllBytes(userFile()), previous);
    }
    ASSERT_EQ(leftovers().size(), 3u) << "each kill left the file it was writing";
    // Cleared once old enough that no save could still be writing them.
    for (const std::string& name : leftovers())
        fs::last_write_time(dir.path() / "user" / name, fs::file_time_type::clock::now() - std::chrono::hours(1));

    CRefHandle<CProfileManager> manager = loaded();
    ASSERT_TRUE(manager->addProfile(u"Newcomer"));
    ASSERT_TRUE(manager->saveUserProfiles());
    EXPECT_TRUE(leftovers().empty());
    EXPECT_NE(loaded()->findProfile(u"Newcomer"), nullptr);
    EXPECT_EQ(readAllBytes(dir.path() / "user" / "profile.dat.tmp" / "note.txt"),
              std::vector<uint8_t>({'k', 'e', 'p', 't'}));
    const std::vector<uint8_t> notOurs = readAllBytes(dir.path() / "user" / "profile.dat.tmp123");
    EXPECT_EQ(std::string(notOurs.begin(), notOurs.end()), "not ours");
}

// A FIFO where the file, its copy or its save before would be: opening it
// to read would wait for a writer that never comes, and the game would
// never start. None is waited on (a wait fails the test with a line that
// says so, within seconds); the file's is told and left as it is, the
// copy's name is passed by, the save before's is no save before.
TEST_F(CProfileManagerTest, AFifoInPlaceOfTheFileOrOfItsCopyIsToldAndNotWaitedOn) {
    (void)savedSample();
    std::vector<uint8_t> damaged = readAllBytes(userFile());
    damaged[damaged.size() - 2] ^= 0x40;
    const std::vector<uint8_t> common = readAllBytes(commonFile());
    constexpr std::chrono::seconds kDeadline(20);

    // The FIFO in place of the file.
    fs::remove(userFile());
    ASSERT_EQ(mkfifo(userFile().c_str(), 0600), 0);
    LogCapture log;
    CRefHandle<CProfileManager> manager;
    finishWithin(kDeadline, "reading with a FIFO in place of the file", [&] { manager = loaded(); });
    EXPECT_TRUE(manager->hasUntoldDamage());
    const CProfileManager::FileReport& report = manager->getFileReport(true);
    EXPECT_TRUE(report.held);
    EXPECT_EQ(report.problem, CStringW(u"a FIFO is in its place"));
    EXPECT_TRUE(log.contains("ERR: Can't read profile file: " + userFile().string() + ": a FIFO is in its place"));
    ASSERT_TRUE(manager->addProfile(u"Newcomer"));
    finishWithin(kDeadline, "saving with a FIFO in place of the file",
                 [&] { EXPECT_FALSE(manager->saveUserProfiles()); });
    EXPECT_EQ(fs::status(userFile()).type(), fs::file_type::fifo);

    // The FIFO in place of the save before: the damaged file is read alone.
    fs::remove(userFile());
    dir.write("user/profile.dat", damaged);
    ASSERT_EQ(mkfifo((userFile().string() + ".old").c_str(), 0600), 0);
    finishWithin(kDeadline, "reading with a FIFO in place of the save before", [&] { manager = loaded(); });
    EXPECT_EQ(manager->getProfileCount(), samplePlayers().size());
    fs::remove(userFile().string() + ".old");
    fs::remove(userFile().string() + ".damaged");

    // The FIFO in place of the copy: the copy takes the next name.
    fs::remove(userFile());
    dir.write("user/profile.dat", damaged);
    ASSERT_EQ(mkfifo((userFile().string() + ".damaged").c_str(), 0600), 0);
    finishWithin(kDeadline, "reading with a FIFO in place of the damaged file's copy", [&] { manager = loaded(); });
    EXPECT_FALSE(manager->getFileReport(true).held);
    EXPECT_EQ(fs::path(std::u16string(manager->getFileReport(true).copy.view())), userFile().string() + ".damaged1");
    EXPECT_EQ(readAllBytes(userFile().string() + ".damaged1"), damaged);
    EXPECT_EQ(fs::status(userFile().string() + ".damaged").type(), fs::file_type::fifo);
    EXPECT_TRUE(manager->saveUserProfiles());
    EXPECT_EQ(readAllBytes(commonFile()), common);
}

// Where no name for the copy can be used (every one answers an error: here
// the folder's path is so long that the copy's name passes the system's
// limit), the search ends, says so once, and the damaged file is left as it
// is.
TEST_F(CProfileManagerTest, TheSearchForTheCopysNameEndsAndIsTold) {
    (void)savedSample();
    std::vector<uint8_t> damaged = readAllBytes(userFile());
    damaged[damaged.size() - 2] ^= 0x40;
    // Folders down to where "/profile.dat" still fits in a path, and
    // "/profile.dat.damaged" no longer does.
    fs::path deep = dir.path();
    const size_t limit = 4095 - std::string("/profile.dat").size();
    while (deep.string().size() + 1 < limit)
        deep /= std::string(std::min<size_t>(200, limit - deep.string().size() - 1), 'd');
    ASSERT_EQ(deep.string().size(), limit);
    fs::create_directories(deep);
    {
        std::ofstream(deep / "profile.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
    }
    files->setUserFolder(widePath(deep));

    LogCapture log;
    CRefHandle<CProfileManager> manager;
    // A search that never ended would fail the test here, with a line that
    // says so.
    finishWithin(std::chrono::seconds(60), "the search for the copy's name", [&] { manager = loaded(); });
    EXPECT_TRUE(manager->getFileReport(true).held);
    EXPECT_TRUE(manager->getFileReport(true).copy.empty());
    EXPECT_EQ(log.count("no copy of it could be kept"), 1u);
    EXPECT_TRUE(log.contains("File name too long"));
    finishWithin(std::chrono::seconds(60), "the save's search for the copy's name",
                 [&] { EXPECT_FALSE(manager->saveUserProfiles()); });
    EXPECT_EQ(readAllBytes(deep / "profile.dat"), damaged);
}
#endif

// A damaged file whose copy cannot be written is the only record of its
// players: no save replaces it. Each save tries the copy again, and only the
// copy: what the player changed meanwhile (a setting, a player deleted or
// added) stays as the player left it, and is what the save writes once the
// copy is kept.
TEST_F(CProfileManagerTest, ADamagedFileWithoutItsCopyIsNotReplaced) {
    const CRefHandle<CProfileManager> saved = savedSample();
    std::vector<uint8_t> damaged = readAllBytes(userFile());
    damaged[damaged.size() - 2] ^= 0x40;
    dir.write("user/profile.dat", damaged);
    files->refuseWritesTo = u".damaged";

    LogCapture log;
    const CRefHandle<CProfileManager> again = newManager();
    EXPECT_TRUE(again->loadUserFile());
    EXPECT_EQ(again->getProfileCount(), samplePlayers().size());
    EXPECT_TRUE(again->getFileReport(true).held);
    EXPECT_TRUE(log.contains("no copy of it could be kept"));
    again->getCommonProfile()->setInt("VideoDriver", 1);
    again->deleteProfile(0);
    ASSERT_TRUE(again->addProfile(u"Newcomer"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        log.clear();
        EXPECT_FALSE(again->saveUserProfiles());
        EXPECT_TRUE(log.contains("ERR: Can't save profile file: "));
        EXPECT_EQ(readAllBytes(userFile()), damaged);
        EXPECT_FALSE(fs::exists(userFile().string() + ".damaged"));
        EXPECT_EQ(again->getCommonProfile()->getInt("VideoDriver"), 1);
        EXPECT_EQ(again->findProfile(CStringW(samplePlayers()[0].name)), nullptr) << "the deleted player is back";
        EXPECT_EQ(again->getProfileCount(), samplePlayers().size());
    }

    // Once the copy can be written, the save goes ahead and keeps it.
    files->refuseWritesTo.clear();
    EXPECT_TRUE(again->saveUserProfiles());
    EXPECT_FALSE(again->getFileReport(true).held);
    EXPECT_EQ(readAllBytes(userFile().string() + ".damaged"), damaged);
    const CRefHandle<CProfileManager> reread = loaded();
    expectSamePlayers(*again, *reread);
    EXPECT_EQ(reread->getCommonProfile()->getInt("VideoDriver"), 1);
    EXPECT_EQ(reread->findProfile(CStringW(samplePlayers()[0].name)), nullptr);
    EXPECT_NE(reread->findProfile(u"Newcomer"), nullptr);
}

// A save failing at any call of the system's (as a full or failing disk
// fails it) leaves the file whole, as it was or as saved, and the save
// before whole, as it was or the file the save replaced; the save answers
// whether the file is the new one. A failure while the save before is kept
// does not stop the save, and is logged; the older save before there goes
// once the file is replaced, so that no save before two changes old is ever
// read as the one before the last change, and none goes before then.
TEST_F(CProfileManagerTest, SaveFailingAtAnyCallLeavesTheFileAndTheSaveBeforeWhole) {
    const CRefHandle<CProfileManager> saved = savedSample();
    CRefHandle<CProfileManager> manager = loaded();
    ASSERT_TRUE(manager->addProfile(u"Newcomer"));
    ASSERT_TRUE(manager->saveUserProfiles());
    const std::vector<uint8_t> before = readAllBytes(userFile().string() + ".old");
    const std::vector<uint8_t> previous = readAllBytes(userFile());
    ASSERT_NE(before, previous);
    ASSERT_TRUE(manager->addProfile(u"Second"));
    ASSERT_TRUE(manager->saveUserProfiles());
    const std::vector<uint8_t> next = readAllBytes(userFile());
    int keptBeforeFailed = 0;
    LogCapture log;
    FileFaults::eachCallFailing(
        [&] {
            fs::remove(userFile());
            dir.write("user/profile.dat", previous);
            dir.write("user/profile.dat.old", before);
            log.clear();
        },
        [&] { return manager->saveUserProfiles(); },
        [&](PlatformFileCall, bool, bool done) {
            const std::vector<uint8_t> file = readAllBytes(userFile());
            const std::vector<uint8_t> kept = readAllBytes(userFile().string() + ".old");
            EXPECT_EQ(file, done ? next : previous);
            EXPECT_TRUE(kept == previous || (!done && kept == before) || (done && kept.empty()))
                << "the save before is neither as it was, nor the file the save replaced, nor gone";
            if (!done) {
                EXPECT_TRUE(log.contains("ERR: Can't save profile file: "));
            }
            if (done && kept != previous) {
                ++keptBeforeFailed;
                EXPECT_TRUE(log.contains("WRN: Can't keep the save before, the save goes on without it: "));
                EXPECT_TRUE(log.contains("WRN: The save before, two changes old now, is removed: "));
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "user"))
                EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos)
                    << entry.path().filename().string();
            const CRefHandle<CProfileManager> reread = loaded();
            EXPECT_FALSE(reread->hasUntoldDamage());
            EXPECT_EQ(reread->findProfile(u"Second") != nullptr, done);
        });
    EXPECT_GT(keptBeforeFailed, 0) << "no failure fell while the save before was kept";

    // A full disk from the save before's first write on: neither that copy
    // nor the file can be written, and the save before there stays beside
    // the file it was kept for, both as they were.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "writes lost silently" : "writes refused");
        fs::remove(userFile());
        dir.write("user/profile.dat", previous);
        dir.write("user/profile.dat.old", before);
        files->writeLimit = 0;
        files->silentLoss = silent;
        EXPECT_FALSE(manager->saveUserProfiles());
        files->writeLimit = -1;
        files->silentLoss = false;
        EXPECT_EQ(readAllBytes(userFile()), previous);
        EXPECT_EQ(readAllBytes(userFile().string() + ".old"), before);
    }
}

#ifndef _WIN32
// A save killed at each of its calls of the system's in turn, as a crash or
// a kill -9 ends it: at every moment a whole file and a whole save before
// stand on the disk, the file as it was or as saved, the save before as it
// was or the file the save replaced; the next start reads the file whole,
// with every player as it was or as saved.
TEST_F(CProfileManagerTest, ASaveKilledAtAnyStepLeavesAWholeFileAndAWholeSaveBefore) {
    const CRefHandle<CProfileManager> saved = savedSample();
    {
        CRefHandle<CProfileManager> manager = loaded();
        ASSERT_TRUE(manager->addProfile(u"Newcomer"));
        ASSERT_TRUE(manager->saveUserProfiles());
    }
    const std::vector<uint8_t> before = readAllBytes(userFile().string() + ".old");
    const std::vector<uint8_t> previous = readAllBytes(userFile());
    ASSERT_NE(before, previous);
    // The save in a child killed at its call `killAt` (none when negative):
    // whether it was killed.
    const auto saveKilledAt = [this, &before, &previous](int killAt) {
        fs::remove_all(dir.path() / "user");
        dir.write("user/profile.dat", previous);
        dir.write("user/profile.dat.old", before);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            static int calls = 0;
            static int kill = 0;
            kill = killAt;
            platformSetFileFault(
                [](PlatformFileCall, void*) {
                    if (calls++ == kill)
                        raise(SIGKILL);
                    return false;
                },
                nullptr);
            CRefHandle<CProfileManager> manager = loaded();
            static_cast<void>(manager->addProfile(u"Second"));
            _exit(manager->saveUserProfiles() ? 0 : 1);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) ? WTERMSIG(status) == SIGKILL : WEXITSTATUS(status) == 0);
        return WIFSIGNALED(status);
    };
    ASSERT_FALSE(saveKilledAt(-1));
    const std::vector<uint8_t> next = readAllBytes(userFile());
    ASSERT_EQ(readAllBytes(userFile().string() + ".old"), previous);
    int step = 0;
    for (; step < 100 && saveKilledAt(step); ++step) {
        SCOPED_TRACE(step);
        const std::vector<uint8_t> file = readAllBytes(userFile());
        const std::vector<uint8_t> kept = readAllBytes(userFile().string() + ".old");
        EXPECT_TRUE(file == previous || file == next) << "the file is neither as it was nor as saved";
        EXPECT_TRUE(kept == before || kept == previous) << "the save before is neither";
        const CRefHandle<CProfileManager> reread = loaded();
        EXPECT_FALSE(reread->hasUntoldDamage());
        EXPECT_NE(reread->findProfile(u"Newcomer"), nullptr);
        EXPECT_EQ(reread->findProfile(u"Second") != nullptr, file == next);
    }
    // Each of the save's calls, the save before's among them, was a kill.
    EXPECT_GT(step, 12);
    EXPECT_LT(step, 100);
}
#endif

// A player removed in the last save is in the save before and not in the
// file. Where the check value confirms it (the sets the damage touched,
// unchanged since, taken from the save before), the player stays removed,
// and the file reads as saved. Where it cannot (the sets the damage touched
// changed in the last save too), damage elsewhere, the sets around where
// the player stood whole, as the save before holds them, and next to each
// other, leaves the player removed; damage over where the player stood may
// have taken a set, and a set around it changed since is no proof (damage
// may read whole): the player is brought back from the save before, and
// told.
TEST_F(CProfileManagerTest, APlayerRemovedInTheLastSaveStaysRemovedOnlyWhereTheCheckValueConfirmsIt) {
    const std::u16string removed = samplePlayers()[1].name;
    const struct {
        const char* what;
        bool overThePlace;     // else over the last player's level
        bool changed;          // the player the damage touches changed in the last save
        bool neighbourChanged; // the player before where it stood did too
        bool back;
        bool sure;
    } cases[] = {
        {"damage elsewhere, confirmed", false, false, false, false, true},
        {"damage over where the player stood, confirmed", true, false, false, false, true},
        // Unconfirmed, nothing tells a player the person removed from one
        // the damage took (sets around where it stood that read whole, as
        // the save before holds them, prove nothing of the lines between):
        // it comes back, and is named.
        {"damage elsewhere, not confirmed", false, true, false, true, false},
        {"damage over where the player stood, not confirmed", true, true, true, true, false},
        {"damage elsewhere, not confirmed, a set around it changed", false, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "user");
        fs::create_directories(dir.path() / "user");
        {
            CRefHandle<CProfileManager> manager = savedSample();
            manager->deleteProfile(1);
            manager->getProfile(0)->setInt("LevelIndex", c.neighbourChanged ? 4 : 3);
            manager->getProfile(2)->setInt("LevelIndex", c.changed && !c.overThePlace ? 5 : -1);
            ASSERT_TRUE(manager->saveUserProfiles());
        }
        const std::vector<uint8_t> good = readAllBytes(userFile());
        const std::vector<uint8_t> plain = plainOf(good);
        ASSERT_FALSE(findUtf16(plain, u"Name=\"" + removed + u"\"").has_value());
        // Two bytes of the last player's level line; or noise from the first
        // player's end into the opening of the one after her, where the
        // removed player stood.
        std::vector<uint8_t> damaged = good;
        if (c.overThePlace) {
            const std::optional<size_t> firstEnd =
                findUtf16(plain, u"\t\t</Parameters>", *findUtf16(plain, u"<Profile Name="));
            const std::optional<size_t> nextOpening = findUtf16(plain, u"\t<Profile Name=\"", *firstEnd);
            ASSERT_TRUE(firstEnd && nextOpening);
            // From the first player's last value on: the line that ends her
            // set goes, and she is touched.
            const size_t from = plain.size() > 0 ? *firstEnd - 2 * 10 : 0;
            for (size_t i = from; i < *nextOpening + 30; ++i)
                damaged[i] = 0;
        } else {
            std::optional<size_t> lastOpening;
            for (std::optional<size_t> at = findUtf16(plain, u"<Profile Name="); at;
                 at = findUtf16(plain, u"<Profile Name=", *at + 2))
                lastOpening = at;
            const std::optional<size_t> lastLevel = findUtf16(plain, u"\"LevelIndex\" Value=\"", *lastOpening);
            ASSERT_TRUE(lastOpening && lastLevel);
            damaged[*lastLevel + 2 * 19] ^= 0x05;
            damaged[*lastLevel + 2 * 21] ^= 0x21;
        }
        dir.write("user/profile.dat", damaged);
        const CRefHandle<CProfileManager> again = loaded();
        const CProfileManager::FileReport& report = again->getFileReport(true);
        EXPECT_EQ(report.sure(), c.sure);
        EXPECT_EQ(again->findProfile(CStringW(removed)) != nullptr, c.back);
        const std::vector<std::u16string> told = namesOf(report.savedBeforePlayers);
        EXPECT_EQ(std::find(told.begin(), told.end(), removed) != told.end(), c.back);
        if (c.back) {
            // Where it stood, as it was.
            EXPECT_EQ(again->getProfile(1)->getName(), CStringW(removed));
            EXPECT_TRUE(again->getProfile(1)->has("Ranks"));
        }
        EXPECT_EQ(again->getProfileCount(), samplePlayers().size() - (c.back ? 0 : 1));
    }
}

// A save before of more players than a check of every choice can weigh,
// and a file whose players in between the damage took, or whose end was
// cut: the players come back, each once, from the save before where the
// file lost them.
TEST_F(CProfileManagerTest, ASaveBeforeOfManyPlayersComesBackOverAFileThatLostMostOfThem) {
    constexpr int kPlayers = 70;
    const auto nameOf = [](int i) {
        return CStringW(u"Player " + std::u16string(1, char16_t(u'A' + i / 26)) +
                        std::u16string(1, char16_t(u'a' + i % 26)));
    };
    for (const bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut" : "damaged between");
        fs::remove_all(dir.path() / "user");
        fs::create_directories(dir.path() / "user");
        {
            CRefHandle<CProfileManager> manager = newManager();
            ASSERT_TRUE(manager->loadProfiles());
            for (int i = 0; i < kPlayers; ++i) {
                ASSERT_TRUE(manager->addProfile(nameOf(i)));
                manager->findProfile(nameOf(i))->setInt("LevelIndex", i);
            }
            ASSERT_TRUE(manager->saveUserProfiles());
            // Every player changed since the save before.
            for (int i = 0; i < kPlayers; ++i)
                manager->findProfile(nameOf(i))->setInt("LevelIndex", i + 1);
            ASSERT_TRUE(manager->saveUserProfiles());
        }
        ASSERT_TRUE(fs::exists(userFile().string() + ".old"));
        const std::vector<uint8_t> good = readAllBytes(userFile());
        const std::vector<uint8_t> plain = plainOf(good);
        const std::optional<size_t> second = findUtf16(plain, u"<Profile Name=\"" + std::u16string(nameOf(1).view()));
        ASSERT_TRUE(second.has_value());
        std::vector<uint8_t> damaged = good;
        if (cut) {
            damaged.resize(*second + 40);
        } else {
            const std::optional<size_t> last =
                findUtf16(plain, u"<Profile Name=\"" + std::u16string(nameOf(kPlayers - 1).view()));
            ASSERT_TRUE(last.has_value());
            for (size_t i = *second; i < *last + 30; ++i)
                damaged[i] = 0;
        }
        dir.write("user/profile.dat", damaged);
        const CRefHandle<CProfileManager> again = loaded();
        ASSERT_EQ(again->getProfileCount(), uint32_t(kPlayers));
        for (int i = 0; i < kPlayers; ++i)
            EXPECT_EQ(again->getProfile(i)->getName(), nameOf(i));
        EXPECT_FALSE(again->getFileReport(true).savedBeforePlayers.empty());
    }
}

// A save keeps the file it replaces beside it as the save before, when that
// file read whole and the save changes it: a save that changes nothing
// leaves the save before as it was, and so does one that replaces a damaged
// file (its copy is kept as the damaged one). The save before, put back by
// hand in the file's place, reads as that save.
TEST_F(CProfileManagerTest, ASaveKeepsTheFileItReplacesAsTheSaveBefore) {
    const fs::path old = userFile().string() + ".old";
    CRefHandle<CProfileManager> manager = newManager();
    ASSERT_TRUE(manager->addProfile(u"Ann"));
    ASSERT_TRUE(manager->saveUserProfiles());
    EXPECT_FALSE(fs::exists(old)) << "the first save has nothing to keep";
    const std::vector<uint8_t> first = readAllBytes(userFile());

    manager->getProfile(0)->setInt("LevelIndex", 1);
    ASSERT_TRUE(manager->saveUserProfiles());
    EXPECT_EQ(readAllBytes(old), first);
    const std::vector<uint8_t> second = readAllBytes(userFile());

    ASSERT_TRUE(manager->saveUserProfiles());
    EXPECT_EQ(readAllBytes(old), first) << "a save that changed nothing replaced the save before";

    std::vector<uint8_t> damaged = second;
    damaged[damaged.size() / 2] ^= 0x21;
    damaged[damaged.size() / 3] ^= 0x21;
    dir.write("user/profile.dat", damaged);
    manager = loaded();
    manager->getProfile(0)->setInt("LevelIndex", 2);
    ASSERT_TRUE(manager->saveUserProfiles());
    EXPECT_EQ(readAllBytes(old), first) << "a damaged file was kept as the save before";
    EXPECT_EQ(readAllBytes(userFile().string() + ".damaged"), damaged);

    // The common file keeps its own.
    manager->getGlobalProfile()->setInt("Installed", 1);
    ASSERT_TRUE(manager->saveCommonProfile());
    const std::vector<uint8_t> common = readAllBytes(commonFile());
    manager->getGlobalProfile()->setInt("Installed", 2);
    ASSERT_TRUE(manager->saveCommonProfile());
    EXPECT_EQ(readAllBytes(commonFile().string() + ".old"), common);

    // Put back by hand, the save before reads whole, as it was saved.
    fs::copy_file(old, userFile(), fs::copy_options::overwrite_existing);
    const CRefHandle<CProfileManager> restored = loaded();
    EXPECT_FALSE(restored->hasUntoldDamage());
    ASSERT_EQ(restored->getProfileCount(), 1u);
    EXPECT_FALSE(restored->getProfile(0)->has("LevelIndex"));
}

// A file that is there but cannot be read is not taken for a missing one: the
// players it holds would be lost by the next save.
TEST_F(CProfileManagerTest, UnreadableFileIsKeptUntilItReads) {
    const CRefHandle<CProfileManager> saved = savedSample();
    const std::vector<uint8_t> previous = readAllBytes(userFile());

    files->failReads = true;
    LogCapture log;
    CRefHandle<CProfileManager> manager = loaded();
    EXPECT_TRUE(log.contains("ERR: Can't read profile file: "));
    EXPECT_EQ(manager->getProfileCount(), 0u);
    ASSERT_TRUE(manager->addProfile(u"Newcomer"));
    log.clear();
    EXPECT_FALSE(manager->saveUserProfiles());
    EXPECT_TRUE(log.contains("ERR: Can't save profile file: "));
    EXPECT_EQ(readAllBytes(userFile()), previous);
    EXPECT_FALSE(manager->saveCommonProfile());

    // Once it reads, its players join the ones made meanwhile.
    files->failReads = false;
    EXPECT_TRUE(manager->saveUserProfiles());
    const CRefHandle<CProfileManager> again = loaded();
    EXPECT_EQ(again->getProfileCount(), saved->getProfileCount() + 1);
    EXPECT_NE(again->findProfile(u"Newcomer"), nullptr);
    EXPECT_NE(again->findProfile(CStringW(samplePlayers()[3].name)), nullptr);

    // A folder in its place is kept as well.
    fs::remove(commonFile());
    fs::create_directories(commonFile() / "inside");
    log.clear();
    CRefHandle<CProfileManager> third = loaded();
    EXPECT_TRUE(log.contains("ERR: Can't read profile file: "));
    EXPECT_TRUE(log.contains(": a folder is in its place"));
    EXPECT_FALSE(third->saveCommonProfile());
    EXPECT_TRUE(fs::is_directory(commonFile() / "inside"));
}

// A file lost since its save before was kept: the save before is read in
// its place, and told, rather than left to the second save to replace.
TEST_F(CProfileManagerTest, AMissingFileIsReadFromItsSaveBefore) {
    using Outcome = CProfileManager::FileReport::Outcome;
    const CRefHandle<CProfileManager> saved = savedSample();
    // Saved again, so that both files have a save before.
    saved->getProfile(0)->setInt("LevelIndex", 40);
    saved->getCommonProfile()->setInt("VideoDriver", 4);
    saved->getGlobalProfile()->setStringW("Installed", u"again");
    ASSERT_TRUE(saved->saveUserProfiles());
    ASSERT_TRUE(saved->saveCommonProfile());
    const fs::path old = userFile().string() + ".old";
    const std::vector<uint8_t> before = readAllBytes(old);
    // One damaged byte: the damaged-file path mends it.
    std::vector<uint8_t> damagedBefore = before;
    damagedBefore[damagedBefore.size() / 2] ^= 0x21;
    std::vector<std::u16string> names;
    for (const PlayerData& data : samplePlayers())
        names.push_back(data.name);

    struct Case {
        const char* what;
        std::function<void()> make;
        Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"a whole save before", [&] { dir.write("user/profile.dat.old", before); }, Outcome::SavedBefore},
        // Mended for sure, and still the players as saved before their last
        // change: told so, never as a file read with nothing lost.
        {"a damaged save before", [&] { dir.write("user/profile.dat.old", damagedBefore); }, Outcome::SavedBefore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(userFile());
        c.make();
        LogCapture log;
        CRefHandle<CProfileManager> manager = loaded();
        EXPECT_TRUE(log.contains("WRN: Profile file is missing, "));
        const CProfileManager::FileReport& report = manager->getFileReport(true);
        EXPECT_EQ(report.outcome, c.outcome);
        EXPECT_TRUE(report.fromSaveBefore);
        EXPECT_TRUE(manager->hasUntoldDamage());
        ASSERT_EQ(manager->getProfileCount(), saved->getProfileCount());
        EXPECT_EQ(manager->getProfile(0)->getInt("LevelIndex"), samplePlayers()[0].level);
        EXPECT_EQ(manager->getCommonProfile()->getInt("VideoDriver"), 3);
        EXPECT_FALSE(report.sure());
        EXPECT_EQ(namesOf(report.savedBeforePlayers), names);
        EXPECT_TRUE(report.sharedSavedBefore);
        EXPECT_EQ(fs::exists(old.string() + ".damaged"), &c == &cases[1]);
        if (fs::exists(old.string() + ".damaged")) {
            EXPECT_EQ(readAllBytes(old.string() + ".damaged"), damagedBefore);
        }

        // Two saves later, what the save before held is still on the disk.
        ASSERT_TRUE(manager->addProfile(u"Newcomer"));
        ASSERT_TRUE(manager->saveUserProfiles());
        manager->getProfile(1)->setInt("LevelIndex", 41);
        ASSERT_TRUE(manager->saveUserProfiles());
        const CRefHandle<CProfileManager> again = loaded();
        EXPECT_FALSE(again->hasUntoldDamage());
        EXPECT_EQ(again->getProfileCount(), saved->getProfileCount() + 1);
        for (const PlayerData& data : samplePlayers())
            EXPECT_NE(again->findProfile(CStringW(data.name)), nullptr);
        fs::remove(old.string() + ".damaged");
    }

    // The shared settings' file the same way.
    fs::remove(commonFile());
    CRefHandle<CProfileManager> common = loaded();
    EXPECT_EQ(common->getFileReport(false).outcome, Outcome::SavedBefore);
    EXPECT_TRUE(common->getFileReport(false).sharedSavedBefore);
    EXPECT_EQ(common->getGlobalProfile()->getStringW("Installed"), CStringW(u"yes"));

    // A save before that is there and cannot be read is kept as an
    // unreadable file is, and named.
    fs::remove(userFile());
    fs::remove(old);
    dir.write("user/profile.dat.old", before);
    files->failReads = true;
    LogCapture log;
    CRefHandle<CProfileManager> held = loaded();
    files->failReads = false;
    EXPECT_TRUE(log.contains("ERR: Can't read profile file, missing beside its save before: "));
    EXPECT_TRUE(held->getFileReport(true).held);
    EXPECT_EQ(held->getFileReport(true).problem, CStringW(u"profile.dat.old: reading failed"));
    EXPECT_TRUE(held->hasUntoldDamage());
    ASSERT_TRUE(held->addProfile(u"Newcomer"));
    files->failReads = true;
    EXPECT_FALSE(held->saveUserProfiles());
    EXPECT_FALSE(held->saveUserProfiles());
    files->failReads = false;
    EXPECT_EQ(readAllBytes(old), before);
    EXPECT_FALSE(fs::exists(userFile()));

    // Something that is no file in its place (a folder, links that lead
    // round) holds no players: there is no save before, and saves go on.
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a loop of links");
        fs::remove_all(dir.path() / "user");
        fs::create_directories(dir.path() / "user");
        if (folder) {
            fs::create_directories(old / "inside");
        } else {
            fs::create_symlink(old.string() + ".loop", old);
            fs::create_symlink(old, old.string() + ".loop");
        }
        log.clear();
        CRefHandle<CProfileManager> passed = loaded();
        EXPECT_TRUE(log.contains("WRN: Profile file is missing, and its save before is no file, passed over: "));
        EXPECT_FALSE(passed->getFileReport(true).held);
        EXPECT_EQ(passed->getFileReport(true).outcome, Outcome::Missing);
        ASSERT_TRUE(passed->addProfile(u"Newcomer"));
        EXPECT_TRUE(passed->saveUserProfiles());
        EXPECT_EQ(loaded()->getProfileCount(), 1u);
        std::error_code error;
        EXPECT_EQ(folder, fs::is_directory(old / "inside", error));
    }
}

// A file that no longer reads when a save comes holds what this run never
// read: the save is refused, as for a file unreadable at start-up.
TEST_F(CProfileManagerTest, AFileThatNoLongerReadsIsNotSavedOver) {
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::function<void()> lift;
    };
    const std::vector<Case> cases = {
        {"its reads fail", [&] { files->failFileReads = true; }, [&] { files->failFileReads = false; }},
        // It no longer opens at all.
        {"a folder put in its place",
         [&] {
             fs::remove(userFile());
             fs::create_directories(userFile() / "inside");
         },
         [&] {
             fs::remove_all(userFile());
             fs::copy_file(userFile().string() + ".kept", userFile());
         }},
        {"it grew past what a read takes",
         [&] { fs::resize_file(userFile(), uintmax_t(CProfileManager::kMaxFileSize) + 1); },
         [&] { fs::resize_file(userFile(), readAllBytes(userFile().string() + ".kept").size()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(userFile());
        fs::remove(userFile().string() + ".old");
        const CRefHandle<CProfileManager> saved = savedSample();
        fs::copy_file(userFile(), userFile().string() + ".kept", fs::copy_options::overwrite_existing);
        CRefHandle<CProfileManager> manager = loaded();
        ASSERT_FALSE(manager->hasUntoldDamage());
        ASSERT_TRUE(manager->addProfile(u"Newcomer"));
        c.plant();
        // What stands in its place: a folder, or a file of a size.
        const auto standing = [this] {
            return fs::is_directory(userFile()) ? std::string("a folder") : std::to_string(fs::file_size(userFile()));
        };
        const std::string planted = standing();
        LogCapture log;
        EXPECT_FALSE(manager->saveUserProfiles());
        EXPECT_TRUE(log.contains("ERR: Can't save profile file, the file there no longer reads: "));
        EXPECT_TRUE(manager->getFileReport(true).held);
        EXPECT_FALSE(manager->saveUserProfiles()) << "saved over once told";
        EXPECT_EQ(standing(), planted);
        c.lift();
        EXPECT_EQ(readAllBytes(userFile()), readAllBytes(userFile().string() + ".kept"));

        // Once it reads again, the save goes through with its players.
        EXPECT_TRUE(manager->saveUserProfiles());
        const CRefHandle<CProfileManager> again = loaded();
        EXPECT_EQ(again->getProfileCount(), saved->getProfileCount() + 1);
    }

    // A file gone since is no loss: the save writes it.
    const CRefHandle<CProfileManager> manager = loaded();
    fs::remove(userFile());
    fs::remove(userFile().string() + ".old");
    EXPECT_TRUE(manager->saveUserProfiles());
    EXPECT_EQ(loaded()->getProfileCount(), manager->getProfileCount());

#ifndef _WIN32
    // A file whose permission no longer lets it be opened: the save is
    // refused, and the file stays as it is. A process of its own, as a user
    // without the administrator's right to open any file.
    const std::vector<uint8_t> kept = readAllBytes(userFile());
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            for (const fs::path& path : {dir.path(), dir.path() / "user", dir.path() / "common", userFile()})
                if (::chown(path.c_str(), kNobody, kNobody) != 0)
                    _exit(3);
            for (const fs::directory_entry& entry : fs::directory_iterator(dir.path() / "user"))
                if (::chown(entry.path().c_str(), kNobody, kNobody) != 0)
                    _exit(3);
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(3);
        }
        CLog::instance()->setThreshold(CLog::User + 1);
        CRefHandle<CProfileManager> player = loaded();
        if (player->getProfileCount() == 0 || !player->addProfile(u"Latecomer"))
            _exit(4);
        if (::chmod(userFile().c_str(), 0) != 0)
            _exit(3);
        const bool refused = !player->saveUserProfiles() && player->getFileReport(true).held;
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved over a file that could not be opened; 3, 4: the set-up failed";
    fs::permissions(userFile(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readAllBytes(userFile()), kept);
#endif
}

TEST_F(CProfileManagerTest, LoadingRulesForPlayers) {
    dir.write(
        "user/profile.dat",
        utf16File(u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n"
                  u"<Profile Name=\"A\" Active=\"True\"><Parameters><int Name=\"LevelIndex\" Value=\"1\" />"
                  u"</Parameters></Profile>\r\n"
                  u"<Profile Name=\"A\" Active=\"true\"><Parameters><int Name=\"LevelIndex\" Value=\"2\" />"
                  u"</Parameters></Profile>\r\n"
                  u"<Profile Name=\"\"><Parameters /></Profile>\r\n"
                  u"<Profile Name=\"b\" />\r\n"
                  u"<Profile Name=\"C\" Active=\"true\"><Parameters></Paxameters></Profile>\r\n"
                  u"<Profile Name=\"D\"><Parameters><int Name=\"LevelIndex\" Value=\"4\" /></Parameters></Profile>\r\n"
                  u"</Profiles>\r\n<Profile Name=\"After\" />"));
    const CRefHandle<CProfileManager> manager = loaded(CString());
    ASSERT_EQ(manager->getProfileCount(), 4u);
    EXPECT_EQ(manager->getProfile(0)->getName(), CStringW(u"A"));
    EXPECT_EQ(manager->getProfile(0)->getInt("LevelIndex"), 1);
    EXPECT_EQ(manager->getProfile(1)->getName(), CStringW(u"b"));
    EXPECT_EQ(manager->getProfile(2)->getName(), CStringW(u"C"));
    EXPECT_EQ(manager->getProfile(3)->getInt("LevelIndex"), 4);
    EXPECT_EQ(manager->getActiveProfile(), manager->getProfile(2));
    // Defaults fill what the file lacks.
    EXPECT_TRUE(manager->getProfile(1)->getBool("SoundOn"));
    EXPECT_EQ(manager->getProfile(0)->getInt("MaxUnlockedLevelIndex"), -1);
    EXPECT_EQ(manager->findProfile(u"B"), nullptr);
}

TEST_F(CProfileManagerTest, MissingFilesLeaveDefaults) {
    CRefHandle<CProfileManager> manager = newManager();
    EXPECT_FALSE(manager->loadUserFile());
    EXPECT_FALSE(manager->loadCommonFile());
    EXPECT_TRUE(manager->loadProfiles());
    EXPECT_EQ(manager->getProfileCount(), 0u);
    EXPECT_TRUE(manager->getCommonProfile()->getBool("FullScreen"));
    EXPECT_EQ(manager->getCommonProfile()->getInt("VideoDriver"), 2);
    EXPECT_EQ(manager->getGlobalProfile()->getCount(), 0u);
    EXPECT_FALSE(manager->hasUntoldDamage());
}

TEST_F(CProfileManagerTest, PlayerList) {
    CRefHandle<CProfileManager> manager = newManager();
    EXPECT_TRUE(manager->addProfile(u"Ann"));
    EXPECT_TRUE(manager->addProfile(u"Bo"));
    EXPECT_TRUE(manager->addProfile(u"ann"));
    EXPECT_FALSE(manager->addProfile(u"Ann"));
    EXPECT_EQ(manager->getProfileCount(), 3u);
    EXPECT_EQ(manager->getActiveProfile(), nullptr);
    EXPECT_EQ(manager->getProfile(1)->getInt("MaxUnlockedLevelIndex"), -1);
    EXPECT_EQ(manager->getProfile(-1), nullptr);
    EXPECT_EQ(manager->getProfile(3), nullptr);

    EXPECT_FALSE(manager->setActiveProfile(3));
    EXPECT_EQ(manager->getActiveProfile(), nullptr);
    EXPECT_TRUE(manager->setActiveProfile(2));
    EXPECT_FALSE(manager->setActiveProfile(-1));
    EXPECT_EQ(manager->getActiveProfile(), manager->getProfile(2));

    manager->deleteProfile(7);
    EXPECT_EQ(manager->getActiveProfile(), manager->getProfile(2));
    // Deleting any player, active or not, clears the active one.
    manager->deleteProfile(0);
    EXPECT_EQ(manager->getActiveProfile(), nullptr);
    EXPECT_EQ(manager->getProfileCount(), 2u);
    EXPECT_EQ(manager->getProfile(0)->getName(), CStringW(u"Bo"));
    EXPECT_EQ(manager->findProfile(u"Ann"), nullptr);
}

TEST_F(CProfileManagerTest, EachSetSavesItsOwnFile) {
    CRefHandle<CProfileManager> manager = newManager();
    ASSERT_TRUE(manager->addProfile(u"Ann"));

    EXPECT_TRUE(manager->getGlobalProfile()->save());
    EXPECT_TRUE(fs::exists(commonFile()));
    EXPECT_FALSE(fs::exists(userFile()));
    fs::remove(commonFile());

    EXPECT_TRUE(manager->getProfile(0)->save());
    EXPECT_TRUE(fs::exists(userFile()));
    EXPECT_FALSE(fs::exists(commonFile()));
    fs::remove(userFile());
    EXPECT_TRUE(manager->getCommonProfile()->save());
    EXPECT_TRUE(fs::exists(userFile()));

    CRefHandle<CProfileParameters> stranger(new CProfileParameters(manager.get(), CStringW(u"X")));
    EXPECT_FALSE(stranger->save());
    EXPECT_FALSE(manager->saveParameters(manager->getNewProfileDefaults()));
    EXPECT_FALSE(manager->saveParameters(nullptr));
}

TEST_F(CProfileManagerTest, NoFolderNoFile) {
    CRefHandle<CVirtualFileSystem> bare(new CVirtualFileSystem);
    CRefHandle<CProfileManager> manager(new CProfileManager(bare.get()));
    ASSERT_TRUE(manager->addProfile(u"Ann"));
    LogCapture log;
    EXPECT_FALSE(manager->saveUserProfiles());
    EXPECT_TRUE(log.contains("ERR: Can't save profiles: no user folder"));
    EXPECT_FALSE(manager->loadUserFile());
    EXPECT_TRUE(manager->getUserFilePath().empty());
}

#ifndef _WIN32
TEST_F(CProfileManagerTest, LinuxFoldersHoldTheFiles) {
    const EnvironmentScope data("XDG_DATA_HOME", (dir.path() / "data").string());
    CRefHandle<CLinuxFileSystem> linuxFiles(new CLinuxFileSystem);
    linuxFiles->setApplicationNames(u"Velmora", u"Brindlemoor");
    linuxFiles->setCommonRoot(widePath(dir.path() / "shared"));
    {
        CRefHandle<CProfileManager> manager(new CProfileManager(linuxFiles.get()));
        manager->setKey(kKey);
        ASSERT_TRUE(manager->addProfile(u"Ann"));
        ASSERT_TRUE(manager->saveUserProfiles());
        ASSERT_TRUE(manager->saveCommonProfile());
    }
    EXPECT_TRUE(fs::exists(dir.path() / "data" / "Velmora" / "Brindlemoor" / "profile.dat"));
    EXPECT_TRUE(fs::exists(dir.path() / "shared" / "Velmora" / "Brindlemoor" / "profile.dat"));

    CRefHandle<CEngine> engine(new CEngine(CEngineCreationParams()));
    engine->setProfileManager(new CProfileManager(linuxFiles.get()));
    engine->getProfileManager()->setKey(kKey);
    EXPECT_TRUE(engine->getProfileManager()->loadProfiles());
    EXPECT_NE(engine->getProfileManager()->findProfile(u"Ann"), nullptr);
}
#endif

TEST_F(CProfileManagerTest, SetsOutlivingTheManagerCannotSave) {
    CRefHandle<CProfileParameters> kept;
    {
        CRefHandle<CProfileManager> manager = newManager();
        ASSERT_TRUE(manager->addProfile(u"Ann"));
        kept = CRefHandle<CProfileParameters>::share(manager->getProfile(0));
        CRefHandle<CProfileParameters> deleted = CRefHandle<CProfileParameters>::share(manager->getProfile(0));
        manager->deleteProfile(0);
        EXPECT_FALSE(deleted->save());
    }
    EXPECT_FALSE(kept->save());
    EXPECT_FALSE(fs::exists(userFile()));
}
