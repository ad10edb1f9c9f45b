// A census of damaged players' files, as a new user's files are damaged:
// files of 2, 8, 16 and 32 players written by the store (and of 64 for a
// one-byte mend the check value alone vouches for), each damaged in the
// ways disks, copies and text tools damage files (the real unix2dos,
// dos2unix and mac2unix, Python's text-mode copy), each read once as a file
// saved once and once with the save before the last change beside it, or
// the save before damaged and read in place of the missing file. What must
// hold of every reading is checked, with no excuse; the figures of each
// kind are printed. The costliest shapes are sampled; BM_CENSUS_FULL=1 in
// the environment reads four times as many of them or more, and every kind
// in files of 64 players too; BM_CENSUS_EVERY_FAULT=1 prints every fault,
// not only each kind's first.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileSets.h"
#include "engine/content/ProfileStoredForm.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/core/Utf8.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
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

// What the last save changed: the active player won a level, a player was
// added, or one was removed.
enum class Change { LevelWon, PlayerAdded, PlayerRemoved };

const char* changeName(Change change) {
    switch (change) {
    case Change::LevelWon:
        return "a level won";
    case Change::PlayerAdded:
        return "a player added";
    case Change::PlayerRemoved:
        return "a player removed";
    }
    return "";
}

// What a file holds, as the store reads it or saved it: each player's values
// as one text per value ("name=kind:text"), and where each player's set
// stands in the stored file.
struct Snapshot {
    struct Player {
        std::vector<std::string> values;
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    std::map<std::u16string, Player> players;
    std::vector<std::string> common;
    std::u16string active;
};

std::vector<std::string> valueTexts(const CProfileParameters& set) {
    std::vector<std::string> out;
    for (uint32_t k = 0; k < set.getCount(); ++k)
        out.push_back(std::string(set.getNameAt(k).c_str()) + "=" + std::to_string(int(set.getKindAt(k))) + ":" +
                      CString(set.getStringW(set.getNameAt(k))).c_str());
    return out;
}

Snapshot snapshotOf(const CProfileManager& store) {
    Snapshot snapshot;
    for (uint32_t i = 0; i < store.getProfileCount(); ++i) {
        const CProfileParameters* player = store.getProfile(int(i));
        snapshot.players[std::u16string(player->getName().view())].values = valueTexts(*player);
    }
    snapshot.common = valueTexts(*store.getCommonProfile());
    if (store.getActiveProfile())
        snapshot.active = store.getActiveProfile()->getName().view();
    return snapshot;
}

// The places in the stored file (as in the plain body: the positions are
// the same) where `text` starts, in UTF-16.
std::vector<std::size_t> placesOf(const Bytes& stored, std::u16string_view text) {
    std::vector<std::size_t> places;
    const Bytes plain = plainBodyOf(stored, kCensusKey.c_str());
    for (std::size_t i = 2; i + 2 * text.size() <= plain.size(); i += 2) {
        bool found = true;
        for (std::size_t k = 0; found && k < text.size(); ++k)
            found = plain[i + 2 * k] == uint8_t(text[k] & 0xFF) && plain[i + 2 * k + 1] == uint8_t(text[k] >> 8);
        if (found)
            places.push_back(i);
    }
    return places;
}

// A file of `count` players as the store saved it, and the save before the
// last change beside it: the file then is one change on from it.
struct SavedFile {
    CRefHandle<MemoryFileSystem> files{new MemoryFileSystem};
    CStringW path;
    Bytes before;
    Bytes current;
    Snapshot beforeRead;
    Snapshot currentRead;
    // Where the shared set stands in the stored file.
    std::size_t sharedBegin = 0;
    std::size_t sharedEnd = 0;
    // Each value text of each file, and whose it is.
    std::unordered_map<std::string, std::set<std::u16string>> owners;
    // The store that saved the file, holding what it saved.
    CRefHandle<CProfileManager> saver;

    [[nodiscard]] CRefHandle<CProfileManager> newStore() const {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(kCensusKey);
        return store;
    }

    // A new store's reading of `bytes` put in the file's place, with the
    // save before beside it or none, and no damaged copy left from before.
    [[nodiscard]] CRefHandle<CProfileManager> readDamaged(const Bytes& bytes, bool withBefore) const {
        files->write(path, bytes);
        static_cast<void>(files->remove(path + u".damaged"));
        if (withBefore)
            files->write(CProfileManager::saveBeforePath(path), before);
        else
            static_cast<void>(files->remove(CProfileManager::saveBeforePath(path)));
        CRefHandle<CProfileManager> read = newStore();
        static_cast<void>(read->loadUserFile());
        return read;
    }

    // A new store's reading with the file missing and `savedBefore` as its
    // save before, no damaged copy of either left from before.
    [[nodiscard]] CRefHandle<CProfileManager> readInPlaceOfMissing(const Bytes& savedBefore) const {
        static_cast<void>(files->remove(path));
        static_cast<void>(files->remove(path + u".damaged"));
        const CStringW beforePath = CProfileManager::saveBeforePath(path);
        files->write(beforePath, savedBefore);
        static_cast<void>(files->remove(beforePath + u".damaged"));
        CRefHandle<CProfileManager> read = newStore();
        static_cast<void>(read->loadUserFile());
        return read;
    }

    SavedFile(int count, Change change) {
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
        beforeRead = snapshotOf(*store);
        switch (change) {
        case Change::LevelWon:
            playerValues(*store->getProfile(active), active, 1);
            break;
        case Change::PlayerAdded:
            EXPECT_TRUE(store->addProfile(playerName(count)));
            playerValues(*store->getProfile(count), count, 0);
            break;
        case Change::PlayerRemoved:
            store->deleteProfile(count / 3);
            EXPECT_TRUE(store->setActiveProfile(0));
            break;
        }
        EXPECT_TRUE(store->saveUserProfiles());
        current = files->read(path);
        currentRead = snapshotOf(*store);
        saver = store;
        EXPECT_EQ(files->read(CProfileManager::saveBeforePath(path)), before);
        // Each player's set, from its opening line to the next set's.
        const std::vector<std::size_t> openings = placesOf(current, u"\t<Profile Name=\"");
        const std::vector<std::size_t> ends = placesOf(current, u"</Profiles>\r\n");
        const std::vector<std::size_t> shared = placesOf(current, u"\t<CommonProfile>");
        sharedBegin = shared.empty() ? 0 : shared.front();
        sharedEnd = openings.empty() ? ends.back() : openings.front();
        for (std::size_t i = 0; i < store->getProfileCount(); ++i) {
            Snapshot::Player& player = currentRead.players[std::u16string(store->getProfile(int(i))->getName().view())];
            player.begin = openings[i];
            player.end = i + 1 < openings.size() ? openings[i + 1] : ends.back();
        }
        for (const Snapshot* snapshot : {&beforeRead, &currentRead})
            for (const auto& [name, player] : snapshot->players)
                for (const std::string& value : player.values)
                    owners[value].insert(name);
    }
};

// One damaged file, and what the census knows of where its damage lies.
struct Damaged {
    Bytes bytes;
    // A file cut short: the plain bytes kept, of the file as saved.
    std::optional<std::size_t> keptUpTo;
    // Where a tool rewrote the line ends of a damaged file: that file, as a
    // mend that gives back the line ends shows it.
    Bytes beforeTheTool = {};
    // Read only as a file saved once: its reading with the save before
    // beside it is another's of the same kind.
    bool savedOnceOnly = false;
    // The bytes are the save before's, damaged, and the file is missing:
    // read in its place, once, against the file as last saved.
    bool fileMissing = false;
};

// The players (and, as the empty name, the shared set) whose sets the
// damage of `damaged`, as long as the file as saved and in its places,
// shows: a line it changed that does not read whole, or holds a run of the
// key's bytes, or (with `joinsShow`) joins lines of the file as saved into
// one, however whole it reads: a line end taken shows as lines the writer
// never writes. Damage that left every line it touched whole and where it
// stood cannot be placed; that of a file whose bytes moved, always can.
std::set<std::u16string> placedIn(const SavedFile& file, const Bytes& damaged, bool joinsShow) {
    std::set<std::u16string> placed;
    const auto all = [&] {
        placed.insert(u"");
        for (const auto& [name, player] : file.currentRead.players)
            placed.insert(name);
        return placed;
    };
    if (damaged.size() != file.current.size())
        return all();
    const Bytes plain = plainBodyOf(damaged, kCensusKey.c_str());
    const std::u16string text = profileBodyText(plain);
    const std::u16string savedText = profileBodyText(plainBodyOf(file.current, kCensusKey.c_str()));
    const auto owner = [&](std::size_t position) -> std::optional<std::u16string> {
        if (position >= file.sharedBegin && position < file.sharedEnd)
            return std::u16string();
        for (const auto& [name, player] : file.currentRead.players)
            if (position >= player.begin && position < player.end)
                return name;
        return std::nullopt;
    };
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find(u'\n', begin);
        end = end == std::u16string::npos ? text.size() : end + 1;
        const std::size_t from = 2 + 2 * begin;
        const std::size_t to = 2 + 2 * end;
        bool changed = false;
        bool runOfKey = false;
        std::size_t run = 1;
        for (std::size_t i = from; i < to && i < plain.size(); ++i) {
            changed = changed || damaged[i] != file.current[i];
            run = i > from && damaged[i] == damaged[i - 1] ? run + 1 : 1;
            runOfKey = runOfKey || run >= 16;
        }
        std::u16string_view line = std::u16string_view(text).substr(begin, end - begin);
        const bool broken = !line.ends_with(u"\r\n");
        if (!broken)
            line.remove_suffix(2);
        const std::size_t savedFeed = joinsShow && changed ? savedText.find(u'\n', begin) : std::u16string::npos;
        const bool joins = savedFeed != std::u16string::npos && savedFeed + 1 < end;
        if (changed && (broken || runOfKey || joins || !isWholeProfileLine(line))) {
            for (std::size_t i = from; i < to; i += 2)
                if (const std::optional<std::u16string> name = owner(i))
                    placed.insert(*name);
            // A line break lost joins the line with the next: its damage
            // shows, and the set that line holds is touched.
            if (broken || (end < text.size() && !isWholeProfileLine(line)))
                if (const std::optional<std::u16string> name = owner(to))
                    placed.insert(*name);
        }
        begin = end;
    }
    return placed;
}

// What the readings of one kind came to.
struct Tally {
    int cases = 0;
    int exact = 0;
    int toldSavedBefore = 0;
    int toldLost = 0;
    int faults = 0;
    // Faults the reader is known to have still (and not counted in faults).
    int known = 0;
    std::string firstFault;
    // Of each file, by its players: cases, and those at fault.
    std::map<int, std::pair<int, int>> bySize;
};

bool told(const CProfileManager::FileReport& report, const CStringW& name) {
    for (const CArray<CStringW>* list :
         {&report.savedBeforePlayers, &report.damagedPlayers, &report.mendedPlayers, &report.uncheckedPlayers})
        for (const CStringW& named : *list)
            if (named == name)
                return true;
    return false;
}

std::string utf8(const std::u16string& text) { return utf16ToUtf8(text); }

// The README's rate for a mend the check value alone vouches for: damage
// of several bytes elsewhere leaves a check value that one of the 255 ×
// size changes of one byte explains in about 255 × size / 2^32 such
// damages (size: the bytes the check value covers), and the mend is taken
// only where that is rarer than once in 1,000.
bool unsureMendWithinStatedRate(std::size_t fileSize) {
    const double size = double(fileSize - kProfileCheckValueSize);
    return 255.0 * size / 4294967296.0 < 1.0 / 1000;
}

// The faults of one reading of `damaged`, against the file as last saved
// and the save before (`withBefore`: it stood beside the file, or was read
// in place of the missing file). No excuse:
//  - a player read otherwise than saved, or not read, is named, counted as
//    one that could not be read, or lies past a told early end; only where
//    the damage could not be placed (every line it touched still whole, no
//    line end taken) may it be told in general, as damage that could not be
//    found;
//  - no player the save before holds is lost untold, wherever the damage
//    lay; no player never saved is read, and none removed in the last save
//    comes back untold;
//  - the save before read in place of a missing file is told so, and every
//    player it gives otherwise than the missing file held is named;
//  - "most likely as saved" (one byte mended on the check value's word
//    alone) only in a file small enough for the stated rate;
//  - no value of one player's set is read into another's, nor into the
//    shared settings; the shared settings read otherwise are told;
//  - a mend the check value alone vouches for names exactly the players
//    whose values it changed; "nothing was lost" is said only of a file read
//    exactly as saved.
std::string faultsOf(const CProfileManager& read, const SavedFile& file, bool withBefore, const Damaged& damaged,
                     Tally& tally) {
    const CProfileManager::FileReport& report = read.getFileReport(true);
    const bool unsure = report.outcome == CProfileManager::FileReport::Outcome::MendedUnsure;
    std::string faults;
    if (damaged.fileMissing && !report.fromSaveBefore)
        faults += "the save before read in place of a missing file, untold; ";
    if (unsure && report.mend == CProfileManager::FileReport::Mend::OneByte &&
        !unsureMendWithinStatedRate(damaged.bytes.size()))
        faults += "most likely as saved, said of a file of " + std::to_string(damaged.bytes.size()) +
                  " bytes, past the stated rate; ";
    // Read exactly as saved, past a mend the check value alone vouches for
    // (which must name those it changed): nothing to tell. Most readings
    // are, and are checked at the cost of a comparison.
    const CProfileManager& saver = *file.saver;
    bool same = read.getProfileCount() == saver.getProfileCount() &&
                read.getCommonProfile()->equals(*saver.getCommonProfile()) &&
                (read.getActiveProfile() ? read.getActiveProfile()->getName() : CStringW()) ==
                    (saver.getActiveProfile() ? saver.getActiveProfile()->getName() : CStringW());
    for (uint32_t i = 0; same && i < read.getProfileCount(); ++i) {
        const CProfileParameters* player = read.getProfile(int(i));
        const CProfileParameters* savedPlayer = saver.findProfile(player->getName());
        same = savedPlayer && player->equals(*savedPlayer);
    }
    if (same && !unsure && faults.empty()) {
        ++tally.exact;
        tally.toldSavedBefore += report.savedBeforePlayers.size() > 0 || report.sharedSavedBefore;
        tally.toldLost += report.damagedPlayers.size() > 0 || report.unreadPlayers > 0 || report.cutShort;
        return std::string();
    }
    const Snapshot& saved = file.currentRead;
    const Snapshot* before = withBefore ? &file.beforeRead : nullptr;
    const Snapshot got = snapshotOf(read);
    std::optional<std::set<std::u16string>> placed;
    // Told in general: as damage that could not be found, or as a mend the
    // check value alone vouches for ("most likely as saved", which the
    // stated rate covers however the damage lay). A save before read in
    // place of a missing file is no file the damage was made in: all it
    // gives otherwise is told by name.
    const auto unplaced = [&](const std::u16string& name) {
        if (damaged.fileMissing || (!report.unlocated && !unsure))
            return false;
        if (!placed)
            placed = placedIn(file, damaged.bytes, !unsure);
        return placed->count(name) == 0;
    };
    const bool toldCut = report.cutShort || report.textCopyCut;
    const auto pastCut = [&](const Snapshot::Player& player) {
        return toldCut && damaged.keptUpTo && player.end > *damaged.keptUpTo;
    };
    const auto fault = [&faults](const std::string& what, const std::u16string& name) {
        faults += what + " (" + utf8(name) + "); ";
    };
    bool exact = got.players.size() == saved.players.size() && got.common == saved.common && got.active == saved.active;
    uint32_t uncounted = 0;
    for (const auto& [name, player] : saved.players) {
        const CStringW wide{std::u16string_view(name)};
        const auto at = got.players.find(name);
        if (at != got.players.end() && at->second.values == player.values)
            continue;
        exact = false;
        if (told(report, wide) || pastCut(player))
            continue;
        // A player the save before holds stays removed only where the check
        // value confirms the reading: lines that read whole prove nothing.
        if (at == got.players.end() && before && before->players.count(name)) {
            fault("lost though the save before holds it", name);
            continue;
        }
        // Lost with the missing file, where no save before holds it: the
        // missing file is what is told.
        if (at == got.players.end() && damaged.fileMissing && report.fromSaveBefore)
            continue;
        if (unplaced(name))
            continue;
        if (at != got.players.end())
            fault(before && before->players.count(name) && before->players.at(name).values == at->second.values
                      ? "read as saved before, untold"
                      : "read otherwise than saved, untold",
                  name);
        else
            ++uncounted;
    }
    if (uncounted > report.unreadPlayers)
        faults += std::to_string(uncounted) + " players lost, named nowhere, " + std::to_string(report.unreadPlayers) +
                  " counted as players that could not be read; ";
    // A name damaged where nothing shows it (its line still whole) is damage
    // that could not be placed, as a value is: the player it names was
    // saved under another name, one that was not read.
    std::set<std::u16string> renamed;
    for (const auto& [name, player] : got.players) {
        if (saved.players.count(name))
            continue;
        if (before && before->players.count(name)) {
            if (!told(report, CStringW(std::u16string_view(name))))
                fault("a removed player brought back untold", name);
            continue;
        }
        bool nameUnplaced = false;
        for (const auto& [savedName, savedPlayer] : saved.players)
            nameUnplaced = nameUnplaced || (!got.players.count(savedName) && unplaced(savedName));
        if (nameUnplaced)
            renamed.insert(name);
        else
            fault("a player never saved", name);
    }
    // No value of another player's set: each set's values are its own.
    for (const auto& [gotName, player] : got.players) {
        const std::u16string& name = gotName;
        if (renamed.count(name))
            continue;
        const auto own = [&](const Snapshot* snapshot, const std::string& value) {
            if (!snapshot || !snapshot->players.count(name))
                return false;
            const std::vector<std::string>& values = snapshot->players.at(name).values;
            return std::find(values.begin(), values.end(), value) != values.end();
        };
        // Each other player whose values it holds, told once.
        std::set<std::u16string> others;
        for (const std::string& value : player.values) {
            if (value.find("=2:") != std::string::npos || own(&saved, value) || own(before, value))
                continue;
            const auto owners = file.owners.find(value);
            if (owners != file.owners.end())
                for (const std::u16string& other : owners->second)
                    if (other != name && others.insert(other).second)
                        fault("a value of " + utf8(other) + " read into the set of", name);
        }
    }
    const auto sharedValue = [&file](const std::string& value) { return file.owners.count(value) > 0; };
    if (const auto count = std::count_if(got.common.begin(), got.common.end(), sharedValue); count > 0)
        faults += std::to_string(count) + " of the players' values read into the shared settings; ";
    if (got.common != saved.common && !report.sharedSavedBefore && !report.sharedLost && !unplaced(u"") &&
        !(toldCut && damaged.keptUpTo && file.sharedEnd > *damaged.keptUpTo))
        faults += "the shared settings read otherwise than saved, untold; ";
    if (unsure) {
        // What the mend changed: the players read otherwise than the damaged
        // body reads as it lies.
        const Bytes plain =
            plainBodyOf(damaged.beforeTheTool.empty() ? damaged.bytes : damaged.beforeTheTool, kCensusKey.c_str());
        std::set<std::u16string> changed;
        std::set<std::u16string> shown;
        for (const ProfileSet& set : readProfileSets(plain.data(), plain.size(), true)) {
            if (set.shared || !shown.insert(std::u16string(set.name.view())).second)
                continue;
            const auto at = got.players.find(std::u16string(set.name.view()));
            if (at != got.players.end() &&
                (at->second.values != valueTexts(*set.values) || (got.active == at->first) != set.active))
                changed.insert(at->first);
        }
        for (const auto& [name, player] : got.players)
            if (!shown.count(name))
                changed.insert(name);
        std::set<std::u16string> named;
        for (const CStringW& name : report.mendedPlayers)
            named.insert(std::u16string(name.view()));
        if (named != changed)
            faults += "a mend the check value alone vouches for named otherwise than those it changed; ";
    }
    if (report.sure() && !exact)
        faults += "nothing was lost, said while what was read differs; ";
    if (!faults.empty()) {
        // What the report said, to see the fault by.
        faults += "told: outcome " + std::to_string(int(report.outcome)) + ", mend " +
                  std::to_string(int(report.mend)) + ", " + std::to_string(read.getProfileCount()) + " read";
        for (const auto& [what, list] :
             {std::pair{"saved before", &report.savedBeforePlayers}, std::pair{"damaged", &report.damagedPlayers},
              std::pair{"mended", &report.mendedPlayers}, std::pair{"unchecked", &report.uncheckedPlayers}}) {
            faults += std::string(", ") + what + ":";
            for (const CStringW& name : *list)
                faults += " " + utf8(std::u16string(name.view()));
        }
        faults += ", " + std::to_string(report.unreadPlayers) + " unread" + (report.cutShort ? ", cut short" : "") +
                  (report.unlocated ? ", unlocated" : "") + (report.sharedLost ? ", settings lost" : "");
    }
    tally.exact += exact;
    tally.toldSavedBefore += report.savedBeforePlayers.size() > 0 || report.sharedSavedBefore;
    tally.toldLost += report.damagedPlayers.size() > 0 || report.unreadPlayers > 0 || report.cutShort;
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
Damaged cRuntimeTextCopy(const Bytes& bytes) {
    Damaged copy;
    std::size_t i = 0;
    for (; i < bytes.size() && bytes[i] != 0x1A; ++i) {
        if (bytes[i] == 0x0A && (i == 0 || bytes[i - 1] != 0x0D))
            copy.bytes.push_back(0x0D);
        copy.bytes.push_back(bytes[i]);
    }
    // The last bytes it kept are taken for the check value.
    if (i < bytes.size())
        copy.keptUpTo = i >= 4 ? i - 4 : 0;
    return copy;
}

// The plain body of `file` as text: what the shapes below are drawn on.
std::u16string savedText(const SavedFile& file) {
    return profileBodyText(plainBodyOf(file.current, kCensusKey.c_str()));
}

// `text` stored as the file is, closed by the check value of the file as
// saved (`saved`): the body of a damaged file.
Bytes storedWithSavedCheckValue(std::u16string_view text, const Bytes& saved) {
    Bytes stored = profileBodyOf(text);
    scrambleProfileBytes(stored.data(), stored.size(), kCensusKey.c_str());
    stored.insert(stored.end(), saved.end() - std::ptrdiff_t(kProfileCheckValueSize), saved.end());
    return stored;
}

// A character as random bytes make one, drawn among those that keep a line
// reading whole: no control character or line break, none the XML marks
// up, no half of a surrogate pair, no noncharacter.
bool keepsALineWhole(char16_t c) {
    return c >= 0x20 && c != u'<' && c != u'>' && c != u'&' && c != u'"' && c != u'\'' && (c < 0xD800 || c > 0xDFFF) &&
           c < 0xFFFE;
}
char16_t wholeReadingCharacter(std::mt19937& random) {
    for (;;)
        if (const char16_t c = char16_t(random() & 0xFFFF); keepsALineWhole(c))
            return c;
}

// Whether the line of `text` that holds the characters from `from` to `to`
// (one line once the damage joined them) reads whole.
bool lineReadsWhole(std::u16string_view text, std::size_t from, std::size_t to) {
    const std::size_t feed = from == 0 ? std::u16string_view::npos : text.rfind(u'\n', from - 1);
    const std::size_t begin = feed == std::u16string_view::npos ? 0 : feed + 1;
    const std::size_t end = text.find(u"\r\n", to);
    return end != std::u16string_view::npos && isWholeProfileLine(text.substr(begin, end - begin));
}

// Random bytes from the end of a set (the one opened at character `set`)
// into the values of the next player, that happen to read as one whole
// line: the set's end, the next player's opening and the first of its
// values (one to four) gone into one line, the set's last value, or its
// "</Parameters>" or its closing, then a text, then the next player's
// value; or (`from` 3) a value of each whose texts the run joined into one.
// Nothing, where no player follows the set.
std::optional<std::u16string> wholeRunIntoNextValues(std::u16string text, std::size_t set, int from,
                                                     std::mt19937& random) {
    const std::size_t close = text.find(u"\t\t</Parameters>\r\n", set);
    const std::size_t opening = text.find(u"\t<Profile Name=\"", set + 1);
    if (close == std::u16string::npos || opening == std::u16string::npos || opening < close)
        return std::nullopt;
    std::size_t value = text.find(u"\r\n\t\t\t<", opening);
    for (std::size_t skip = random() % 4; skip > 0 && value != std::u16string::npos; --skip)
        value = text.find(u"\r\n\t\t\t<", value + 2);
    if (value == std::u16string::npos)
        return std::nullopt;
    // Where a value's text starts (past `at`), and how long it is.
    const auto valueText = [&text](std::size_t at, bool back) {
        const std::size_t quote = back ? text.rfind(u"Value=\"", at) + 7 : text.find(u"Value=\"", at) + 7;
        return std::pair{quote, text.find(u'"', quote) - quote};
    };
    std::size_t begin = 0;
    std::size_t end = value + 5;
    switch (from) {
    case 0:
        // Past the set's last value.
        begin = close - 2;
        break;
    case 1:
        // Past its "</Parameters>".
        begin = close + 15;
        break;
    case 2:
        // Past its closing line.
        begin = text.find(u"\r\n", close + 17);
        break;
    default: {
        const auto [last, lastLength] = valueText(close, true);
        const auto [next, nextLength] = valueText(value, false);
        begin = last + random() % (lastLength + 1);
        end = next + random() % (nextLength + 1);
    }
    }
    for (int attempt = 0; attempt < 16; ++attempt) {
        for (std::size_t k = begin; k < end; ++k)
            text[k] = wholeReadingCharacter(random);
        if (lineReadsWhole(text, begin, end))
            return text;
    }
    return std::nullopt;
}

// 256 random characters (512 bytes, a disk's sector) put over `text` at
// character `at`, that happen to read whole: the run starts and ends in a
// value's text, and the lines it covered went into that value. Nothing,
// where a run there does not read whole.
std::optional<std::u16string> wholeReadingSector(std::u16string text, std::size_t at, std::mt19937& random) {
    if (at == 0 || at + 256 > text.size())
        return std::nullopt;
    for (std::size_t k = at; k < at + 256; ++k)
        text[k] = wholeReadingCharacter(random);
    if (!lineReadsWhole(text, at, at + 256))
        return std::nullopt;
    return text;
}

// The CRC-32 (zlib's, which the store's check value is) of `text` as a
// plain body.
uint32_t checkValueOf(std::u16string_view text) {
    const Bytes body = profileBodyOf(text);
    return uint32_t(crc32(0, body.data(), uInt(body.size())));
}

// `text` with its characters `at` and `at + 1` (4 bytes) set so that its
// check value is `wanted`: the CRC is affine in those bits, so 33 check
// values give the map and elimination its inverse. False where the bytes
// that do it are no characters that keep the line whole.
bool forgeCheckValue(std::u16string& text, std::size_t at, uint32_t wanted) {
    const Bytes body = profileBodyOf(text);
    const std::size_t byte = 2 + 2 * at;
    const uInt suffixLength = uInt(body.size() - byte - 4);
    const uLong prefix = crc32(0, body.data(), uInt(byte));
    const uLong suffix = crc32(0, body.data() + byte + 4, suffixLength);
    const auto checkValue = [&](uint32_t x) {
        const uint8_t four[4] = {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)};
        return uint32_t(crc32_combine(crc32(prefix, four, 4), suffix, z_off_t(suffixLength)));
    };
    const uint32_t base = checkValue(0);
    // Rows of [column | bit]: each bit of x, the change it makes.
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    for (int bit = 0; bit < 32; ++bit)
        rows.emplace_back(checkValue(1u << bit) ^ base, 1u << bit);
    uint32_t target = wanted ^ base;
    uint32_t x = 0;
    for (int bit = 31; bit >= 0; --bit) {
        const uint32_t mask = 1u << bit;
        const auto pivot = std::find_if(rows.begin(), rows.end(), [mask](const auto& row) { return row.first & mask; });
        if (pivot == rows.end())
            return false;
        const std::pair<uint32_t, uint32_t> chosen = *pivot;
        rows.erase(pivot);
        for (auto& row : rows)
            if (row.first & mask)
                row = {row.first ^ chosen.first, row.second ^ chosen.second};
        if (target & mask) {
            target ^= chosen.first;
            x ^= chosen.second;
        }
    }
    const char16_t first = char16_t(x & 0xFFFF);
    const char16_t second = char16_t(x >> 16);
    if (!keepsALineWhole(first) || !keepsALineWhole(second))
        return false;
    text[at] = first;
    text[at + 1] = second;
    return checkValueOf(text) == wanted;
}

// A random sector of `file` that happens to read whole, and one byte
// elsewhere (the low byte of a value's first character, in a line of its
// own) whose change fits the file's check value to what the sector left:
// one byte the check value alone explains, though the damage is the
// sector's. Nothing, where no sector of the file reads whole.
std::optional<Damaged> sectorAndAByteThatFits(const SavedFile& file, std::mt19937& random) {
    const std::u16string saved = savedText(file);
    const uint32_t checkValue = storedCheckValue(file.current);
    // Sectors start at bytes 512, 1024, ...: at characters 255, 511, ...
    std::vector<std::size_t> sectors;
    for (std::size_t at = 255; at + 256 + 2 < saved.size(); at += 256)
        sectors.push_back(at);
    std::shuffle(sectors.begin(), sectors.end(), random);
    std::vector<std::size_t> values;
    for (std::size_t at = saved.find(u"Value=\""); at != std::u16string::npos; at = saved.find(u"Value=\"", at + 1))
        values.push_back(at + 7);
    for (const std::size_t sector : sectors) {
        std::optional<std::u16string> text = wholeReadingSector(saved, sector, random);
        if (!text)
            continue;
        const std::size_t lineBegin = text->rfind(u'\n', sector) + 1;
        const std::size_t lineEnd = text->find(u'\n', sector + 256);
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::size_t value = values[random() % values.size()];
            if ((value >= lineBegin && value <= lineEnd) || !keepsALineWhole(saved[value]))
                continue;
            char16_t mended = saved[value];
            while (mended == saved[value] || !keepsALineWhole(mended))
                mended = char16_t((saved[value] & 0xFF00) | uint8_t(random()));
            // The file as the one-byte mend takes it: its check value is the
            // saved one.
            std::u16string asMended = *text;
            asMended[value] = mended;
            bool forged = false;
            for (int place = 0; place < 64 && !forged; ++place)
                forged = forgeCheckValue(asMended, sector + random() % 255, checkValue);
            if (!forged || !isWholeProfileBody(profileBodyOf(asMended)))
                continue;
            std::u16string damaged = asMended;
            damaged[value] = saved[value];
            if (!isWholeProfileBody(profileBodyOf(damaged)))
                continue;
            return Damaged{storedWithSavedCheckValue(damaged, file.current), {}};
        }
    }
    return std::nullopt;
}

} // namespace

// Every damage kind, on files of 2, 8, 16 and 32 players, read with and
// without the save before (one change older: a level won, and for the runs
// of zeros across each set's boundary also a player added and a player
// removed); what each reading must hold is in faultsOf.
TEST(CProfileStore, ACensusOfDamagedFilesLosesNothingAndTellsEveryLossByName) {
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::User + 1);
    TempDir dir;
    using Make = std::function<std::vector<Damaged>(const SavedFile&, std::mt19937&)>;
    struct Kind {
        const char* name;
        Make make;
        // The changes of the last save whose files it damages.
        std::vector<Change> changes = {Change::LevelWon};
        // Read only with the save before beside the file.
        bool onlyWithBefore = false;
        // A copy that stopped at a byte 0x1A: told as such wherever the
        // save before shows what stood there.
        bool textCopyCut = false;
        // Each file of it reads exactly as saved.
        bool readsAsSaved = false;
        // The files it damages, by their players.
        std::vector<int> counts = {2, 8, 16, 32};
    };
    // Cases of each random kind, for each file and each way of reading it.
    constexpr int kSamples = 10;
    // The shapes that cost the most to make or read are sampled: a few
    // files of each in every run, and with BM_CENSUS_FULL set in the
    // environment four times as many or more.
    const bool full = std::getenv("BM_CENSUS_FULL") != nullptr;
    // Which of several ways a shape is drawn, for the `i`th file of a file
    // of `players`: each way in turn, from a different one for each file.
    const auto rotated = [](int i, std::size_t players, int ways) {
        return (i + std::countr_zero(unsigned(players))) % ways;
    };
    const auto sampled = [](const std::function<Bytes(const Bytes&, std::mt19937&)>& one) {
        return [one](const SavedFile& file, std::mt19937& random) {
            std::vector<Damaged> out;
            for (int i = 0; i < kSamples; ++i)
                out.push_back({one(file.current, random), {}});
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
        // Every position of the start for the file of two players. The
        // larger files start with the same bytes, and cost more to read:
        // for them the mark, the declaration's line end and the root's. A
        // mend of the start needs no save before: beside one, the same
        // positions as of the larger files.
        {"1-3 bytes taken out or put in at the first 80",
         [](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             const bool every = file.currentRead.players.size() <= 2;
             for (std::size_t at = 0; at < 80; ++at) {
                 const bool sampled = at == 0 || at == 46 || at == 71;
                 if (!every && !sampled)
                     continue;
                 const std::size_t first = out.size();
                 for (std::size_t count = 1; count <= 3; ++count) {
                     Bytes out1 = file.current;
                     out1.erase(out1.begin() + std::ptrdiff_t(at), out1.begin() + std::ptrdiff_t(at + count));
                     out.push_back({std::move(out1), {}});
                     Bytes in = file.current;
                     for (std::size_t k = 0; k < count; ++k)
                         in.insert(in.begin() + std::ptrdiff_t(at), uint8_t(random()));
                     out.push_back({std::move(in), {}});
                 }
                 for (std::size_t k = first; k < out.size(); ++k)
                     out[k].savedOnceOnly = !sampled;
             }
             return out;
         }},
        {"noise across a set's end",
         [](const SavedFile& file, std::mt19937& random) {
             // From inside a set's last lines into the next set's opening
             // line: zeros, as a failed write leaves them, or random bytes.
             std::vector<Damaged> out;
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
                 out.push_back({bytes, {}});
             }
             return out;
         }},
        // 300 to 600 zeros across the boundary of every two sets, as a
        // failed write of a part of a sector leaves them: the shared set's
        // end and the first player's opening, and each player's. Of the
        // files of 16 and 32 players, which cost the most to read, every
        // fourth boundary, the last, and those around where the last save
        // changed the file (the active player's, where a player was added
        // or removed).
        {"300-600 zeros across each set's boundary",
         [](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             const std::vector<std::size_t> boundaries = placesOf(file.current, u"\t<Profile Name=\"");
             const std::size_t count = boundaries.size();
             const std::size_t changed[] = {count / 2, count / 2 + 1, count / 3, count - 1};
             for (std::size_t i = 0; i < count; ++i) {
                 if (count > 8 && i % 4 != 0 &&
                     std::find(std::begin(changed), std::end(changed), i) == std::end(changed))
                     continue;
                 const std::size_t boundary = boundaries[i];
                 const std::size_t length = 300 + random() % 301;
                 const std::size_t from = boundary - std::min(boundary - 2, std::size_t(random() % length));
                 Bytes bytes = file.current;
                 for (std::size_t k = from; k < from + length && k < bytes.size() - 4; ++k)
                     bytes[k] = 0;
                 out.push_back({bytes, {}});
             }
             return out;
         },
         {Change::LevelWon, Change::PlayerAdded, Change::PlayerRemoved}},
        {"a 512-byte sector zeroed or random", sampled([](const Bytes& good, std::mt19937& random) {
             Bytes bytes = good;
             const std::size_t sector = 512 * (random() % ((bytes.size() + 511) / 512));
             const bool zeros = random() % 2 == 0;
             for (std::size_t k = sector; k < sector + 512 && k < bytes.size(); ++k)
                 bytes[k] = zeros ? 0 : uint8_t(random());
             return bytes;
         })},
        {"cut at a 512-byte sector",
         [](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             const std::size_t sectors = (file.current.size() - 1) / 512;
             for (int i = 0; i < kSamples; ++i) {
                 const std::size_t kept = 512 * (random() % sectors);
                 out.push_back({Bytes(file.current.begin(), file.current.begin() + std::ptrdiff_t(kept)),
                                kept >= 4 ? kept - 4 : 0});
             }
             return out;
         }},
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
        // Two letters of a player's name made others, the line still whole:
        // the first player's, and one in the middle (a player after it shows
        // where it stood).
        {"two letters of a name",
         [](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             const std::vector<std::size_t> openings = placesOf(file.current, u"\t<Profile Name=\"");
             for (const std::size_t player : {std::size_t(0), openings.size() / 2}) {
                 if (player + 1 >= openings.size())
                     continue;
                 const std::size_t name = openings[player] + 2 * 16;
                 Bytes bytes = file.current;
                 for (const std::size_t letter : {std::size_t(0), std::size_t(2)})
                     bytes[name + 2 * letter] ^= uint8_t(1 + random() % 15);
                 out.push_back({bytes, {}});
             }
             return out;
         }},
        // The file missing (deleted, or lost), its save before one byte
        // damaged: read in its place, as saved before the last change.
        {"profile.dat missing, its save before one byte damaged",
         [full](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             for (int i = 0; i < (full ? 8 : 2); ++i) {
                 Damaged damaged{file.before, {}};
                 damaged.bytes[random() % damaged.bytes.size()] ^= uint8_t(1 + random() % 255);
                 damaged.fileMissing = true;
                 out.push_back(std::move(damaged));
             }
             return out;
         },
         {Change::LevelWon, Change::PlayerAdded, Change::PlayerRemoved}},
        // Random bytes from the end of a player's "</Parameters>" line into
        // the next player's values that happen to read as one whole line:
        // the player between reads nowhere, its neighbours whole.
        {"a whole-reading run from a player's set end into the next's values",
         [full, rotated](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             const std::u16string text = savedText(file);
             const std::size_t runs = full ? 16 : 2;
             std::vector<std::size_t> openings;
             for (std::size_t at = text.find(u"\t<Profile Name=\""); at != std::u16string::npos;
                  at = text.find(u"\t<Profile Name=\"", at + 1))
                 openings.push_back(at);
             for (std::size_t i = 0; i < runs && openings.size() > 1; ++i)
                 if (const std::optional<std::u16string> damaged = wholeRunIntoNextValues(
                         text, openings[random() % (openings.size() - 1)], rotated(int(i), openings.size(), 4), random))
                     out.push_back({storedWithSavedCheckValue(*damaged, file.current), {}});
             EXPECT_EQ(out.size(), runs) << "runs that read whole, of a file of " << openings.size() << " players";
             return out;
         }},
        // A random sector that reads whole, and one byte elsewhere whose
        // change happens to fit the check value: the one-byte mend the
        // check value alone vouches for is wrong, the sector's damage is
        // what happened. Told "most likely as saved" only in a file small
        // enough for the stated rate.
        {"a sector reading whole, one byte elsewhere fitting the check value",
         [full](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             const std::size_t files = full ? 4 : 1;
             for (std::size_t i = 0; i < files; ++i)
                 if (std::optional<Damaged> damaged = sectorAndAByteThatFits(file, random))
                     out.push_back(std::move(*damaged));
             EXPECT_EQ(out.size(), files)
                 << "sectors that read whole, of a file of " << file.currentRead.players.size() << " players";
             return out;
         },
         {Change::LevelWon},
         false,
         false,
         false,
         {2, 8, 16, 32, 64}},
        // A whole-reading run from the shared set's end into the first
        // player's values, and a sector's 512 random bytes over the shared
        // set's end that read whole: the player's values that follow are
        // no shared settings.
        {"a whole-reading run or sector over the shared set's end",
         [full, rotated](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             const std::u16string text = savedText(file);
             const std::size_t shared = text.find(u"\t<CommonProfile>");
             const std::size_t first = text.find(u"\t<Profile Name=\"");
             const std::size_t runs = full ? 8 : 2;
             const std::size_t files = runs + (full ? 4 : 1);
             for (std::size_t i = 0; i < runs; ++i)
                 if (const std::optional<std::u16string> damaged = wholeRunIntoNextValues(
                         text, shared, rotated(int(i), file.currentRead.players.size(), 4), random))
                     out.push_back({storedWithSavedCheckValue(*damaged, file.current), {}});
             std::vector<std::size_t> starts;
             for (std::size_t at = first > 250 ? first - 250 : 1; at < first; ++at)
                 starts.push_back(at);
             std::shuffle(starts.begin(), starts.end(), random);
             for (const std::size_t at : starts) {
                 if (out.size() == files)
                     break;
                 if (const std::optional<std::u16string> damaged = wholeReadingSector(text, at, random))
                     out.push_back({storedWithSavedCheckValue(*damaged, file.current), {}});
             }
             EXPECT_EQ(out.size(), files) << "runs and sectors that read whole over the shared set's end";
             return out;
         }},
        // A line end a tool appended after the check value: the file as
        // saved, read so.
        {"a newline or CR LF appended after the check value",
         [](const SavedFile& file, std::mt19937&) {
             std::vector<Damaged> out;
             for (const Bytes& end : {Bytes{0x0A}, Bytes{0x0D, 0x0A}}) {
                 Bytes bytes = file.current;
                 bytes.insert(bytes.end(), end.begin(), end.end());
                 out.push_back({std::move(bytes), {}});
             }
             return out;
         },
         {Change::LevelWon},
         false,
         false,
         true},
        // Two letters of the last player's name made others, its line still
        // whole: no player after it shows where it stood.
        {"two letters of the last player's name",
         [](const SavedFile& file, std::mt19937& random) {
             std::u16string text = savedText(file);
             const std::size_t name = text.rfind(u"\t<Profile Name=\"") + 16;
             for (const std::size_t letter : {std::size_t(0), std::size_t(2)})
                 text[name + letter] ^= char16_t(1 + random() % 15);
             EXPECT_TRUE(lineReadsWhole(text, name, name + 3));
             return std::vector<Damaged>{{storedWithSavedCheckValue(text, file.current), {}}};
         }},
        {"a text-mode copy that read the file as text",
         [&dir](const SavedFile& file, std::mt19937&) {
             return std::vector<Damaged>{{rewrittenBy(dir, file.current, kTextCopy), {}}};
         }},
        {"a C runtime's text-mode copy",
         [](const SavedFile& file, std::mt19937&) { return std::vector<Damaged>{cRuntimeTextCopy(file.current)}; },
         {Change::LevelWon},
         false,
         true},
        {"mac2unix -f, unix2dos -f, dos2unix -f",
         [&dir](const SavedFile& file, std::mt19937&) {
             std::vector<Damaged> out;
             for (const char* tool : {"mac2unix -q -f", "unix2dos -q -f", "dos2unix -q -f"})
                 out.push_back({rewrittenBy(dir, file.current, tool), {}});
             return out;
         }},
        {"unix2dos -f and dos2unix -f over a damaged byte",
         [&dir](const SavedFile& file, std::mt19937& random) {
             std::vector<Damaged> out;
             for (int i = 0; i < 4; ++i) {
                 Bytes bytes = file.current;
                 bytes[random() % (bytes.size() - 4)] ^= uint8_t(1 + random() % 255);
                 out.push_back({rewrittenBy(dir, bytes, i % 2 == 0 ? "unix2dos -q -f" : "dos2unix -q -f"), {}, bytes});
             }
             // A byte before a 0x0A made 0x0D, which dos2unix then takes out.
             std::vector<std::size_t> feeds;
             for (std::size_t k = 1; k + 4 < file.current.size(); ++k)
                 if (file.current[k] == 0x0A && file.current[k - 1] != 0x0D)
                     feeds.push_back(k);
             if (!feeds.empty()) {
                 Bytes bytes = file.current;
                 bytes[feeds[random() % feeds.size()] - 1] = 0x0D;
                 out.push_back({rewrittenBy(dir, bytes, "dos2unix -q -f"), {}});
             }
             return out;
         }},
    };

    std::map<std::pair<int, Change>, std::unique_ptr<SavedFile>> files;
    const auto fileOf = [&files](int count, Change change) -> const SavedFile& {
        std::unique_ptr<SavedFile>& file = files[{count, change}];
        if (!file)
            file = std::make_unique<SavedFile>(count, change);
        return *file;
    };
    // Saved once, with the save before beside it, or the save before in
    // place of the missing file.
    const char* const ways[] = {"saved once", "with a save before", "read in place of the missing file"};
    // Readings the reader is known to get wrong still, by kind, way of
    // reading and players: their faults are printed and counted apart, not
    // failed, and a file of them that no longer faults fails, to be taken
    // off the list. None at present: the census is strict.
    using KnownFile = std::tuple<std::string_view, int, int>;
    const std::set<KnownFile> known;
    std::map<KnownFile, int> knownSeen;
    bool failed = false;
    for (const Kind& kind : kinds) {
        for (const Change change : kind.changes) {
            std::map<int, Tally> tallies;
            // The full census reads every kind in files of 64 players too.
            std::vector<int> counts = kind.counts;
            if (full && counts.back() < 64)
                counts.push_back(64);
            for (const int count : counts) {
                const SavedFile& file = fileOf(count, change);
                std::mt19937 random(uint32_t(20250000 + count));
                for (const Damaged& damaged : kind.make(file, random)) {
                    for (const bool withBefore : {false, true}) {
                        if ((kind.onlyWithBefore && !withBefore) || (damaged.savedOnceOnly && withBefore) ||
                            (damaged.fileMissing && !withBefore))
                            continue;
                        const int way = damaged.fileMissing ? 2 : withBefore ? 1 : 0;
                        Tally& tally = tallies[way];
                        const CRefHandle<CProfileManager> read = damaged.fileMissing
                                                                     ? file.readInPlaceOfMissing(damaged.bytes)
                                                                     : file.readDamaged(damaged.bytes, withBefore);
                        ++tally.cases;
                        ++tally.bySize[count].first;
                        const int exact = tally.exact;
                        std::string faults = faultsOf(*read, file, withBefore, damaged, tally);
                        if (kind.textCopyCut && withBefore && !read->getFileReport(true).textCopyCut)
                            faults += "a copy stopped at a byte 0x1A not told as a text copy; ";
                        if (kind.readsAsSaved && tally.exact == exact)
                            faults += "not read as saved; ";
                        const KnownFile key{kind.name, way, count};
                        if (known.count(key) > 0)
                            knownSeen[key] += faults.empty() ? 0 : 1;
                        if (faults.empty())
                            continue;
                        // Every fault, not only each kind's first, to see a
                        // failing census by.
                        if (std::getenv("BM_CENSUS_EVERY_FAULT"))
                            std::printf("%s, %s, %d players: %s%s\n", kind.name, ways[way], count,
                                        known.count(key) > 0 ? "(known) " : "", faults.c_str());
                        ++tally.bySize[count].second;
                        if (known.count(key) > 0) {
                            ++tally.known;
                            continue;
                        }
                        ++tally.faults;
                        if (tally.firstFault.empty())
                            tally.firstFault = std::to_string(count) + " players: " + faults;
                    }
                }
            }
            for (const auto& [way, tally] : tallies) {
                const std::string name =
                    std::string(kind.name) + (kind.changes.size() > 1 ? std::string(", ") + changeName(change) : "");
                std::string bySize;
                for (const auto& [count, cases] : tally.bySize)
                    bySize += " " + std::to_string(count) + ":" + std::to_string(cases.second) + "/" +
                              std::to_string(cases.first);
                std::printf("%-66s %-18s %4d cases: %4d read as saved, %4d told as saved before, %4d told lost, "
                            "%d faults%s (by players, faults/cases:%s)\n",
                            name.c_str(), ways[way], tally.cases, tally.exact, tally.toldSavedBefore, tally.toldLost,
                            tally.faults + tally.known,
                            tally.known > 0 ? (", " + std::to_string(tally.known) + " of them known").c_str() : "",
                            bySize.c_str());
                if (tally.faults > 0) {
                    failed = true;
                    ADD_FAILURE() << name << ", " << ways[way] << ": " << tally.faults << " of " << tally.cases
                                  << " readings at fault, the first: " << tally.firstFault;
                }
            }
        }
    }
    for (const auto& [key, seen] : knownSeen)
        EXPECT_GT(seen, 0) << std::get<0>(key) << ", " << ways[std::get<1>(key)] << ", " << std::get<2>(key)
                           << " players: known to fault, and no longer does; take it off the list";
    std::fflush(stdout);
    CLog::instance()->setThreshold(threshold);
    EXPECT_FALSE(failed);
}

// A file of 16 players saved twice, 300 zeros written over one player's
// opening line (as a failed write of part of a sector leaves them): the
// player whose opening went, the one before it whose end the zeros took, the
// first and the last, starting at the opening and before it. Every player
// not read as saved is named, read as saved or not, the save before beside
// the file or not.
TEST(CProfileStore, ThreeHundredZerosOverAPlayersOpeningNameEveryPlayerNotReadAsSaved) {
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::User + 1);
    const SavedFile file(16, Change::LevelWon);
    const std::vector<std::size_t> openings = placesOf(file.current, u"\t<Profile Name=\"");
    ASSERT_EQ(openings.size(), 16u);
    struct Case {
        std::size_t player;
        // How far before the opening the zeros start, in bytes.
        std::size_t before;
    };
    const Case cases[] = {{0, 0}, {0, 150}, {6, 0}, {6, 150}, {7, 298}, {8, 0}, {8, 150}, {15, 0}, {15, 150}};
    for (const Case& c : cases) {
        Damaged damaged{file.current, {}};
        const std::size_t from = openings[c.player] - c.before;
        std::fill(damaged.bytes.begin() + std::ptrdiff_t(from), damaged.bytes.begin() + std::ptrdiff_t(from + 300),
                  uint8_t(0));
        for (const bool withBefore : {false, true}) {
            const CRefHandle<CProfileManager> read = file.readDamaged(damaged.bytes, withBefore);
            EXPECT_TRUE(read->getFileReport(true).damaged());
            Tally tally;
            EXPECT_EQ(faultsOf(*read, file, withBefore, damaged, tally), "")
                << "zeros " << c.before << " bytes before player " << c.player << "'s opening"
                << (withBefore ? ", with the save before" : ", saved once");
        }
    }
    CLog::instance()->setThreshold(threshold);
}

// Two bits flipped in a file of 2, 8 or 16 players, with the save before
// beside it, at places where what the damage left, the save before and the
// check value together show the file as saved (a census sample each): every
// player is read as saved, whichever sets the reading takes as the file
// holds them.
TEST(CProfileStore, TwoFlippedBitsTheSaveBeforeAndTheCheckValueSetRightReadAsSaved) {
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::User + 1);
    struct Flip {
        std::size_t at;
        int bit;
    };
    struct Case {
        int players;
        Flip flips[2];
    };
    const Case cases[] = {
        {2, {{2005, 5}, {3639, 4}}},  {8, {{10265, 3}, {16528, 0}}},  {8, {{13375, 0}, {3611, 0}}},
        {16, {{26620, 2}, {149, 5}}}, {16, {{12256, 3}, {27748, 7}}},
    };
    std::map<int, std::unique_ptr<SavedFile>> files;
    for (const Case& c : cases) {
        std::unique_ptr<SavedFile>& file = files[c.players];
        if (!file)
            file = std::make_unique<SavedFile>(c.players, Change::LevelWon);
        Damaged damaged{file->current, {}};
        for (const Flip& flip : c.flips) {
            ASSERT_LT(flip.at, damaged.bytes.size());
            damaged.bytes[flip.at] ^= uint8_t(1u << flip.bit);
        }
        const CRefHandle<CProfileManager> read = file->readDamaged(damaged.bytes, true);
        Tally tally;
        EXPECT_EQ(faultsOf(*read, *file, true, damaged, tally), "");
        const bool readAsSaved = tally.exact > 0;
        EXPECT_TRUE(readAsSaved) << c.players << " players, bits flipped at " << c.flips[0].at << " and "
                                 << c.flips[1].at << ": not read as saved";
    }
    CLog::instance()->setThreshold(threshold);
}

// The smallest file of a sector's random bytes that read whole inside a
// player's values, saved once: nothing proves the sets read (the check value
// failed, and there is no save before), so the player whose values went is
// named among those read with nothing to check them against.
TEST(CProfileStore, ASectorReadingWholeInAPlayersValuesNamesThePlayer) {
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::User + 1);
    const SavedFile file(2, Change::LevelWon);
    const std::u16string text = savedText(file);
    // From inside "AlreadyAllowedBuildings" of the first player, over the
    // tutorial steps, to inside one of them.
    std::mt19937 random(7);
    const std::size_t value = text.find(u"Name=\"AlreadyAllowedBuildings\" Value=\"House0");
    std::optional<std::u16string> damaged;
    for (std::size_t at = value + 34; !damaged && at < value + 60; ++at)
        damaged = wholeReadingSector(text, at, random);
    ASSERT_TRUE(damaged);
    const Damaged sector{storedWithSavedCheckValue(*damaged, file.current), {}};
    const CRefHandle<CProfileManager> read = file.readDamaged(sector.bytes, false);
    Tally tally;
    EXPECT_EQ(faultsOf(*read, file, false, sector, tally), "");
    CLog::instance()->setThreshold(threshold);
}

// The last player's name two letters off, its line whole, beside the save
// before, in files of 2 and 8 players: in the file of two the last player is
// the active one, whose level won since the save before shows in its
// values. The name is taken for the save before's player it stands in
// place of, the values as the file holds them: the check value confirms
// the file as saved.
TEST(CProfileStore, TheLastPlayersNameTwoLettersOffBesideTheSaveBeforeReadsAsSaved) {
    const int threshold = CLog::instance()->threshold();
    CLog::instance()->setThreshold(CLog::User + 1);
    for (const int players : {2, 8}) {
        const SavedFile file(players, Change::LevelWon);
        std::u16string text = savedText(file);
        const std::size_t last = text.rfind(u"\t<Profile Name=\"") + 16;
        text[last] ^= 0x0B;
        text[last + 2] ^= 0x05;
        ASSERT_TRUE(lineReadsWhole(text, last, last + 3));
        const Damaged damaged{storedWithSavedCheckValue(text, file.current), {}};
        const CRefHandle<CProfileManager> read = file.readDamaged(damaged.bytes, true);
        Tally tally;
        EXPECT_EQ(faultsOf(*read, file, true, damaged, tally), "") << players << " players";
        EXPECT_EQ(tally.exact, 1) << players << " players: not read as saved";
    }
    CLog::instance()->setThreshold(threshold);
}
