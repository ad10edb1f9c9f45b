// A census of damaged players' files, as a new user's files are damaged:
// files of 2, 8, 16 and 32 players written by the store, each damaged in the
// ways disks, copies and text tools damage files (the real unix2dos,
// dos2unix and mac2unix, Python's text-mode copy), each read once as a file
// saved once and once with the save before the last change beside it. What
// must hold of every reading is checked; the figures of each kind are
// printed.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const CString kCensusKey("k3Y-Brindle#2024");

using Bytes = std::vector<uint8_t>;

// One player's values, each of them the player's own: a value read into
// another player's set shows.
void playerValues(CProfileParameters& player, int index, int progress) {
    player.setStringW("Tag", CStringW(u"player ") + index);
    player.setInt("MaxUnlockedLevelIndex", 100 + 3 * index + progress);
    player.setInt("LevelIndex", 300 + 3 * index + progress);
    CString ranks;
    for (int level = 0; level <= progress + index % 7; ++level)
        ranks += CString(level > 0 ? ";" : "") + ((index + level) % 3);
    player.setString("Ranks", ranks + ";" + index);
    player.setStringW("Upgrades1", CStringW(u"Boiler;Clock;") + index);
    player.setString("AlreadyAllowedBuildings", CString("House") + index + ";Shop" + (index + progress));
    player.setFloat("MusicVolume", 10.0f + float(index) + 0.25f * float(progress));
    for (int k = 0; k < 12; ++k)
        player.setBool(CString("ShowTutorialStep") + k, (k + index) % 3 == 0);
}

CStringW playerName(int index) {
    switch (index % 6) {
    case 1:
        return CStringW(u"Zo\u00eb \u0141ukasz ") + index;
    case 3:
        return CStringW(u"\u65e5\u672c\u8a9e ") + index;
    case 4:
        return CStringW(u"Ann & <Bob> ") + index;
    default:
        return CStringW(u"Player ") + index;
    }
}

// What a file holds, as the store reads it.
struct Snapshot {
    std::map<std::u16string, CRefHandle<CProfileParameters>> players;
    CRefHandle<CProfileParameters> common;
    std::u16string active;

    explicit Snapshot(const CProfileManager& store) {
        for (uint32_t i = 0; i < store.getProfileCount(); ++i) {
            const CProfileParameters* player = store.getProfile(int(i));
            CRefHandle<CProfileParameters> copy(new CProfileParameters(nullptr, player->getName()));
            for (uint32_t k = 0; k < player->getCount(); ++k)
                copy->copyEntry(*player, k);
            players[std::u16string(player->getName().view())] = copy;
        }
        common.reset(new CProfileParameters(nullptr, CStringW()));
        for (uint32_t k = 0; k < store.getCommonProfile()->getCount(); ++k)
            common->copyEntry(*store.getCommonProfile(), k);
        if (store.getActiveProfile())
            active = store.getActiveProfile()->getName().view();
    }

    [[nodiscard]] const CProfileParameters* find(const std::u16string& name) const {
        const auto at = players.find(name);
        return at == players.end() ? nullptr : at->second.get();
    }
};

// A file of `count` players saved twice: the save before (the active
// player's progress one level back) and the file.
struct SavedTwice {
    CRefHandle<MemoryFileSystem> files{new MemoryFileSystem};
    CStringW path;
    Bytes before;
    Bytes current;
    std::optional<Snapshot> beforeRead;
    std::optional<Snapshot> currentRead;

    [[nodiscard]] CRefHandle<CProfileManager> newStore() const {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(kCensusKey);
        return store;
    }

    explicit SavedTwice(int count) {
        CRefHandle<CProfileManager> store = newStore();
        store->getCommonProfile()->setInt("VideoDriver", 2);
        store->getCommonProfile()->setBool("VSync", true);
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(store->addProfile(playerName(i)));
            playerValues(*store->getProfile(i), i, 0);
        }
        const int active = count / 2;
        EXPECT_TRUE(store->setActiveProfile(active));
        EXPECT_TRUE(store->saveUserProfiles());
        path = store->getUserFilePath();
        before = files->read(path);
        beforeRead.emplace(*store);
        // The active player wins a level: the save after it keeps the file
        // it replaces as the save before.
        playerValues(*store->getProfile(active), active, 1);
        EXPECT_TRUE(store->saveUserProfiles());
        current = files->read(path);
        currentRead.emplace(*store);
        EXPECT_EQ(files->read(CProfileManager::saveBeforePath(path)), before);
    }
};

// What one reading came to.
struct Tally {
    int cases = 0;
    int exact = 0;
    int toldSavedBefore = 0;
    int toldLost = 0;
    int faults = 0;
    std::string firstFault;
};

bool told(const CProfileManager::FileReport& report, const CStringW& name) {
    for (const CArray<CStringW>* list : {&report.savedBeforePlayers, &report.damagedPlayers, &report.mendedPlayers})
        for (const CStringW& named : *list)
            if (named == name)
                return true;
    return false;
}

// The faults of one reading of `damaged` (empty: none), against what was
// saved and what the save before holds when it was there.
std::string faultsOf(const CProfileManager& read, const Snapshot& saved, const Snapshot* before, Tally& tally) {
    const CProfileManager::FileReport& report = read.getFileReport(true);
    std::string faults;
    const auto fault = [&faults](const std::string& what, const CStringW& name) {
        faults += what + " (" + CString(name).c_str() + "); ";
    };
    bool exact =
        read.getProfileCount() == saved.players.size() && read.getCommonProfile()->equals(*saved.common) &&
        (read.getActiveProfile() ? std::u16string(read.getActiveProfile()->getName().view()) : u"") == saved.active;
    for (const auto& [name, values] : saved.players) {
        const CStringW wide{std::u16string_view(name)};
        const CProfileParameters* player = read.findProfile(wide);
        const CProfileParameters* old = before ? before->find(name) : nullptr;
        if (!player) {
            exact = false;
            if (old)
                fault("lost though the save before holds it", wide);
            else if (!told(report, wide) && !(report.unreadPlayers > 0) && !report.cutShort)
                fault("lost untold", wide);
            continue;
        }
        if (player->equals(*values))
            continue;
        exact = false;
        // A mend the check value alone tells says that what was read may
        // differ from what was saved.
        if (!told(report, wide) && !report.unlocated &&
            report.outcome != CProfileManager::FileReport::Outcome::MendedUnsure)
            fault(old && player->equals(*old) ? "read as saved before, untold" : "read otherwise than saved, untold",
                  wide);
    }
    for (uint32_t i = 0; i < read.getProfileCount(); ++i) {
        const CProfileParameters* player = read.getProfile(int(i));
        const std::u16string name(player->getName().view());
        if (saved.find(name))
            continue;
        if (!before || !before->find(name))
            fault("a player never saved", player->getName());
        else if (!told(report, player->getName()))
            fault("a removed player brought back untold", player->getName());
    }
    // No value of another player's set: each set's values are its own.
    for (uint32_t i = 0; i < read.getProfileCount(); ++i) {
        const CProfileParameters* player = read.getProfile(int(i));
        const std::u16string name(player->getName().view());
        const CProfileParameters* own = saved.find(name);
        const CProfileParameters* ownBefore = before ? before->find(name) : nullptr;
        for (uint32_t k = 0; k < player->getCount(); ++k) {
            const CString& key = player->getNameAt(k);
            if (player->getKindAt(k) == CProfileParameters::Kind::Bool)
                continue;
            const CStringW value = player->getStringW(key);
            const auto ownValue = [&key](const CProfileParameters* set) {
                return set && set->has(key) ? set->getStringW(key) : CStringW(u"\x01");
            };
            if (value == ownValue(own) || value == ownValue(ownBefore))
                continue;
            for (const Snapshot* snapshot : {&saved, before}) {
                if (!snapshot)
                    continue;
                for (const auto& [other, values] : snapshot->players)
                    if (other != name && values->has(key) && values->getStringW(key) == value)
                        fault("a value of " + std::string(CString(CStringW(std::u16string_view(other))).c_str()) +
                                  " read into the set of",
                              player->getName());
            }
        }
    }
    if (report.sure() && !exact)
        faults += "nothing was lost, said while what was read differs; ";
    if (!faults.empty()) {
        // What the report said, to see the fault by.
        faults += "told: outcome " + std::to_string(int(report.outcome)) + ", mend " +
                  std::to_string(int(report.mend)) + ", " + std::to_string(read.getProfileCount()) + " read";
        for (const auto& [what, list] :
             {std::pair{"saved before", &report.savedBeforePlayers}, std::pair{"damaged", &report.damagedPlayers},
              std::pair{"mended", &report.mendedPlayers}}) {
            faults += std::string(", ") + what + ":";
            for (const CStringW& name : *list)
                faults += std::string(" ") + CString(name).c_str();
        }
        faults += std::string((report.unreadPlayers > 0) ? ", unnamed lost" : "") + (report.cutShort ? ", cut short" : "") +
                  (report.unlocated ? ", unlocated" : "");
    }
    tally.exact += exact;
    tally.toldSavedBefore += report.savedBeforePlayers.size() > 0 || report.sharedSavedBefore;
    tally.toldLost += report.damagedPlayers.size() > 0 || (report.unreadPlayers > 0) || report.cutShort;
    return faults;
}

// `bytes` passed through `command` (run by the shell, with the file's path
// after it), as a tool rewrites a file in place.
Bytes rewrittenBy(const TempDir& dir, const Bytes& bytes, const std::string& command) {
    const std::filesystem::path file = dir.write("tool/profile.dat", bytes);
    const std::string line = command + " '" + file.string() + "'";
    EXPECT_EQ(std::system(line.c_str()), 0) << line << ": the tools come with Debian's dos2unix and python3 packages";
    return readAllBytes(file);
}

// A copy made in text mode by a program that also reads the file as text:
// every line end it reads (0x0D 0x0A, 0x0D or 0x0A) written as 0x0D 0x0A.
constexpr const char* kTextCopy = "python3 -c \"import sys; d = open(sys.argv[1], encoding='latin-1').read(); "
                                  "open(sys.argv[1], 'w', newline='\\r\\n', encoding='latin-1').write(d)\"";

// A copy made in text mode by a C runtime that stops reading at the first
// 0x1A, as one on Windows does: each 0x0A without a 0x0D before it written
// as 0x0D 0x0A, and nothing from the 0x1A on.
Bytes cRuntimeTextCopy(const Bytes& bytes) {
    Bytes copy;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != 0x1A; ++i) {
        if (bytes[i] == 0x0A && (i == 0 || bytes[i - 1] != 0x0D))
            copy.push_back(0x0D);
        copy.push_back(bytes[i]);
    }
    return copy;
}

// The places in the stored file (as in the plain body: the positions are
// the same) where `text` starts, in UTF-16.
std::vector<std::size_t> placesOf(const Bytes& stored, std::u16string_view text) {
    std::vector<std::size_t> places;
    Bytes plain(stored.begin(), stored.end() - 4);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] ^= uint8_t(kCensusKey[uint32_t(i % kCensusKey.length())]);
    for (std::size_t i = 2; i + 2 * text.size() <= plain.size(); i += 2) {
        bool found = true;
        for (std::size_t k = 0; found && k < text.size(); ++k)
            found = plain[i + 2 * k] == uint8_t(text[k] & 0xFF) && plain[i + 2 * k + 1] == uint8_t(text[k] >> 8);
        if (found)
            places.push_back(i);
    }
    return places;
}

} // namespace

// Every damage kind, on files of 2, 8, 16 and 32 players, read with and
// without the save before: "nothing was lost" is said only of a file read
// exactly as saved; no player the save before holds is lost; a player read
// otherwise than saved, or lost, is told by name (or as a player that could
// not be read, or as what followed a cut, or under "where the damage lies
// could not be found"); no value of one player's set is read into another's;
// no player is read that was never saved, nor one removed brought back
// untold.
TEST(CProfileStore, ACensusOfDamagedFilesLosesNothingTheSaveBeforeHoldsAndTellsWhatIsLost) {
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::User + 1);
    TempDir dir;
    struct Kind {
        const char* name;
        // The damaged files made of the stored file.
        std::function<std::vector<Bytes>(const SavedTwice&, std::mt19937&)> make;
        // A copy that stopped at a byte 0x1A: told as such wherever the
        // save before shows what stood there.
        bool textCopyCut = false;
    };
    // Cases of each random kind, for each file and each way of reading it.
    constexpr int kSamples = 10;
    const auto sampled = [](const std::function<Bytes(const Bytes&, std::mt19937&)>& one) {
        return [one](const SavedTwice& file, std::mt19937& random) {
            std::vector<Bytes> out;
            for (int i = 0; i < kSamples; ++i)
                out.push_back(one(file.current, random));
            return out;
        };
    };
    const std::vector<Kind> kinds = {
        {"1-3 bytes taken out", sampled([](const Bytes& good, std::mt19937& random) {
             Bytes bytes = good;
             const std::size_t count = 1 + random() % 3;
             const std::size_t at = random() % (bytes.size() - 4 - count);
             bytes.erase(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + count));
             return bytes;
         })},
        {"noise across a set's end",
         [](const SavedTwice& file, std::mt19937& random) {
             // From inside a set's last lines into the next set's opening
             // line: zeros, as a failed write leaves them, or random bytes.
             std::vector<Bytes> out;
             const std::vector<std::size_t> ends = placesOf(file.current, u"\t\t</Parameters>\r\n");
             const std::vector<std::size_t> openings = placesOf(file.current, u"\t<Profile Name=\"");
             for (int i = 0; i < kSamples && ends.size() > 1; ++i) {
                 const std::size_t end = ends[random() % (ends.size() - 1)];
                 std::size_t opening = 0;
                 for (std::size_t place : openings)
                     if (place > end) {
                         opening = place;
                         break;
                     }
                 const std::size_t from = end - 2 * (random() % 24);
                 const std::size_t to = opening + 2 * (1 + random() % 24);
                 Bytes bytes = file.current;
                 for (std::size_t k = from; k < to && k < bytes.size() - 4; ++k)
                     bytes[k] = i % 2 == 0 ? 0 : uint8_t(random());
                 out.push_back(bytes);
             }
             return out;
         }},
        {"a 512-byte sector zeroed or random", sampled([](const Bytes& good, std::mt19937& random) {
             Bytes bytes = good;
             const std::size_t sector = 512 * (random() % ((bytes.size() + 511) / 512));
             const bool zeros = random() % 2 == 0;
             for (std::size_t k = sector; k < sector + 512 && k < bytes.size(); ++k)
                 bytes[k] = zeros ? 0 : uint8_t(random());
             return bytes;
         })},
        {"cut at a 512-byte sector", sampled([](const Bytes& good, std::mt19937& random) {
             const std::size_t sectors = (good.size() - 1) / 512;
             return Bytes(good.begin(), good.begin() + std::ptrdiff_t(512 * (random() % sectors)));
         })},
        {"two flipped bits", sampled([](const Bytes& good, std::mt19937& random) {
             Bytes bytes = good;
             for (int k = 0; k < 2; ++k)
                 bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
             return bytes;
         })},
        {"three flipped bits", sampled([](const Bytes& good, std::mt19937& random) {
             Bytes bytes = good;
             for (int k = 0; k < 3; ++k)
                 bytes[random() % bytes.size()] ^= uint8_t(1u << (random() % 8));
             return bytes;
         })},
        {"a text-mode copy that read the file as text",
         [&dir](const SavedTwice& file, std::mt19937&) {
             return std::vector<Bytes>{rewrittenBy(dir, file.current, kTextCopy)};
         }},
        {"a C runtime's text-mode copy",
         [](const SavedTwice& file, std::mt19937&) { return std::vector<Bytes>{cRuntimeTextCopy(file.current)}; },
         true},
        {"mac2unix -f, unix2dos -f, dos2unix -f",
         [&dir](const SavedTwice& file, std::mt19937&) {
             std::vector<Bytes> out;
             for (const char* tool : {"mac2unix -q -f", "unix2dos -q -f", "dos2unix -q -f"})
                 out.push_back(rewrittenBy(dir, file.current, tool));
             return out;
         }},
        {"unix2dos -f and dos2unix -f over a damaged byte",
         [&dir](const SavedTwice& file, std::mt19937& random) {
             std::vector<Bytes> out;
             for (int i = 0; i < 4; ++i) {
                 Bytes bytes = file.current;
                 bytes[random() % (bytes.size() - 4)] ^= uint8_t(1 + random() % 255);
                 out.push_back(rewrittenBy(dir, bytes, i % 2 == 0 ? "unix2dos -q -f" : "dos2unix -q -f"));
             }
             // A byte before a 0x0A made 0x0D, which dos2unix then takes out.
             std::vector<std::size_t> feeds;
             for (std::size_t k = 1; k + 4 < file.current.size(); ++k)
                 if (file.current[k] == 0x0A && file.current[k - 1] != 0x0D)
                     feeds.push_back(k);
             if (!feeds.empty()) {
                 Bytes bytes = file.current;
                 bytes[feeds[random() % feeds.size()] - 1] = 0x0D;
                 out.push_back(rewrittenBy(dir, bytes, "dos2unix -q -f"));
             }
             return out;
         }},
    };

    bool failed = false;
    for (const Kind& kind : kinds) {
        std::map<bool, Tally> tallies;
        for (const int count : {2, 8, 16, 32}) {
            const SavedTwice file(count);
            std::mt19937 random(uint32_t(20250000 + count));
            for (const Bytes& damaged : kind.make(file, random)) {
                for (const bool withBefore : {false, true}) {
                    Tally& tally = tallies[withBefore];
                    file.files->write(file.path, damaged);
                    static_cast<void>(file.files->remove(file.path + u".damaged"));
                    if (withBefore)
                        file.files->write(CProfileManager::saveBeforePath(file.path), file.before);
                    else
                        static_cast<void>(file.files->remove(CProfileManager::saveBeforePath(file.path)));
                    const CRefHandle<CProfileManager> read = file.newStore();
                    static_cast<void>(read->loadUserFile());
                    ++tally.cases;
                    std::string faults =
                        faultsOf(*read, *file.currentRead, withBefore ? &*file.beforeRead : nullptr, tally);
                    if (kind.textCopyCut && withBefore && !read->getFileReport(true).textCopyCut)
                        faults += "a copy stopped at a byte 0x1A not told as a text copy; ";
                    if (faults.empty())
                        continue;
                    ++tally.faults;
                    if (tally.firstFault.empty())
                        tally.firstFault = std::to_string(count) + " players: " + faults;
                }
            }
        }
        for (const auto& [withBefore, tally] : tallies) {
            std::printf(
                "%-52s %-18s %4d cases: %4d read as saved, %4d told as saved before, %4d told lost, %d faults\n",
                kind.name, withBefore ? "with a save before" : "saved once", tally.cases, tally.exact,
                tally.toldSavedBefore, tally.toldLost, tally.faults);
            if (tally.faults > 0) {
                failed = true;
                ADD_FAILURE() << kind.name << (withBefore ? " with a save before" : " saved once") << ": "
                              << tally.faults << " of " << tally.cases
                              << " readings at fault, the first: " << tally.firstFault;
            }
        }
    }
    std::fflush(stdout);
    CLog::instance()->setThreshold(threshold);
    EXPECT_FALSE(failed);
}
