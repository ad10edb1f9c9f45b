// Damaged players' files of the shapes that once read with a loss untold,
// each made here from a file the store saved and read back through the
// store as the game's next start reads it: what was read either is what
// was saved, or every difference is told (the player named, or counted as
// one that could not be read), and "nothing was lost" is said only of a
// file read exactly as saved.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/Crc32.h"
#include "engine/content/ProfileDamage.h"
#include "engine/content/ProfileStoredForm.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "tests/support/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

const CString kShapeKey("k3Y-Brindle#2024");

using Bytes = std::vector<uint8_t>;

std::string utf8(std::u16string_view text) { return CString(CStringW(text)).c_str(); }

// The values of every set a store holds, by player (the shared set under
// the empty name), and who is active.
struct Held {
    std::map<std::u16string, std::vector<std::string>> sets;
    std::u16string active;
};

std::vector<std::string> valuesOf(const CProfileParameters& set) {
    std::vector<std::string> out;
    for (uint32_t k = 0; k < set.getCount(); ++k)
        out.push_back(std::string(set.getNameAt(k).c_str()) + "=" + CString(set.getStringW(set.getNameAt(k))).c_str());
    return out;
}

Held heldBy(const CProfileManager& store) {
    Held held;
    held.sets[u""] = valuesOf(*store.getCommonProfile());
    for (uint32_t i = 0; i < store.getProfileCount(); ++i)
        held.sets[std::u16string(store.getProfile(int(i))->getName().view())] = valuesOf(*store.getProfile(int(i)));
    if (store.getActiveProfile())
        held.active = store.getActiveProfile()->getName().view();
    return held;
}

bool named(const CProfileManager::FileReport& report, std::u16string_view name) {
    for (const CArray<CStringW>* list :
         {&report.savedBeforePlayers, &report.damagedPlayers, &report.mendedPlayers, &report.uncheckedPlayers})
        for (const CStringW& each : *list)
            if (each.view() == name)
                return true;
    return false;
}

// What the reading `read` left untold against `saved` (the players and
// settings as last saved): each player read otherwise or not read and not
// named (players lost unnamed past those counted as could not be read),
// the shared settings read otherwise untold, a player's value read into
// the shared settings, "nothing was lost" said of a reading that differs.
// Empty when all is told.
std::string untold(const CProfileManager& read, const Held& saved) {
    const CProfileManager::FileReport& report = read.getFileReport(true);
    const Held got = heldBy(read);
    std::string faults;
    uint32_t unnamed = 0;
    bool exact = got.sets == saved.sets && got.active == saved.active;
    for (const auto& [name, values] : saved.sets) {
        if (name.empty())
            continue;
        const auto at = got.sets.find(name);
        if (at != got.sets.end() && at->second == values)
            continue;
        if (named(report, name))
            continue;
        if (at != got.sets.end())
            faults += "read otherwise than saved, untold: " + utf8(name) + "; ";
        else
            ++unnamed;
    }
    if (unnamed > report.unreadPlayers)
        faults += std::to_string(unnamed) + " players lost, " + std::to_string(report.unreadPlayers) + " counted; ";
    for (const auto& [name, values] : got.sets)
        if (!name.empty() && !saved.sets.count(name) && !named(report, name))
            faults += "a player never saved, untold: " + utf8(name) + "; ";
    // Each player's values hold its own index: none is the shared set's.
    const std::vector<std::string>& shared = got.sets.at(u"");
    const std::vector<std::string>& savedShared = saved.sets.at(u"");
    for (const auto& [name, values] : saved.sets)
        for (const std::string& value : values)
            if (!name.empty() && std::find(savedShared.begin(), savedShared.end(), value) == savedShared.end() &&
                std::find(shared.begin(), shared.end(), value) != shared.end())
                faults += "a value of " + utf8(name) + " read into the shared settings; ";
    if (shared != saved.sets.at(u"") && !report.sharedSavedBefore && !report.sharedLost && !report.unlocated)
        faults += "the shared settings read otherwise, untold; ";
    if (report.sure() && !exact)
        faults += "nothing was lost, said of a reading that differs; ";
    return faults;
}

// A file of players saved by the store, then saved again after one
// change: the file, and its save before beside it.
struct TwoSaves {
    CRefHandle<MemoryFileSystem> files{new MemoryFileSystem};
    CStringW path;
    Bytes before;
    Bytes current;
    Held beforeHeld;
    Held currentHeld;

    [[nodiscard]] CRefHandle<CProfileManager> newStore() const {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(kShapeKey);
        store->getCommonDefaults()->setInt("VideoDriver", 2);
        store->getNewProfileDefaults()->setInt("MaxUnlockedLevelIndex", -1);
        return store;
    }

    static void values(CProfileParameters& player, int index, int progress) {
        player.setStringW("Tag", CStringW(u"player ") + index);
        player.setInt("MaxUnlockedLevelIndex", 100 + index + progress);
        player.setInt("LevelIndex", 300 + index + progress);
        player.setString("Ranks", CString("0;1;2;") + index);
        player.setStringW("Upgrades1", CStringW(u"Boiler;Clock;") + index);
        player.setFloat("MusicVolume", 10.0f + float(index));
        // Letters whose bits may turn and leave them letters.
        player.setStringW("Note", CStringW(u"abcdefghijklmnoabcdefghijklmnoabcdefghijklmnoabcdefghijklmno ") + index);
        for (int k = 0; k < 8; ++k)
            player.setBool(CString("ShowTutorialStep") + k, (k + index) % 3 == 0);
    }

    // `names` saved, the one at `active` active; then `change` applied to
    // the store, and saved again.
    TwoSaves(const std::vector<std::u16string>& names, int active,
             const std::function<void(CProfileManager&)>& change = {}) {
        CRefHandle<CProfileManager> store = newStore();
        store->getCommonProfile()->setInt("VideoDriver", 3);
        store->getCommonProfile()->setBool("VSync", true);
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_TRUE(store->addProfile(CStringW(names[i])));
            values(*store->getProfile(int(i)), int(i), 0);
        }
        EXPECT_TRUE(store->setActiveProfile(active));
        EXPECT_TRUE(store->saveUserProfiles());
        path = store->getUserFilePath();
        before = files->read(path);
        beforeHeld = heldBy(*store);
        if (change)
            change(*store);
        else
            values(*store->getActiveProfile(), active, 1);
        EXPECT_TRUE(store->saveUserProfiles());
        current = files->read(path);
        currentHeld = heldBy(*store);
    }

    // A new store's reading of `bytes` in the file's place (none: missing),
    // with the save before (`withBefore`) or without.
    [[nodiscard]] CRefHandle<CProfileManager> read(const std::optional<Bytes>& bytes, bool withBefore,
                                                   const std::optional<Bytes>& saveBefore = std::nullopt) const {
        if (bytes)
            files->write(path, *bytes);
        else
            static_cast<void>(files->remove(path));
        static_cast<void>(files->remove(path + u".damaged"));
        if (withBefore)
            files->write(CProfileManager::saveBeforePath(path), saveBefore ? *saveBefore : before);
        else
            static_cast<void>(files->remove(CProfileManager::saveBeforePath(path)));
        CRefHandle<CProfileManager> store = newStore();
        static_cast<void>(store->loadUserFile());
        return store;
    }
};

// The body text of the stored file `stored`.
std::u16string textOf(const Bytes& stored) { return profileBodyText(plainBodyOf(stored, kShapeKey.c_str())); }

// `text` stored as `stored` was: scrambled, with `stored`'s own check value
// after it (damage leaves the check value as it was written).
Bytes storedAs(const std::u16string& text, const Bytes& stored) {
    Bytes bytes = profileBodyOf(text);
    scrambleProfileBytes(bytes.data(), bytes.size(), kShapeKey.c_str());
    bytes.insert(bytes.end(), stored.end() - 4, stored.end());
    return bytes;
}

// `count` characters that read as text of a line: letters of a script of
// many, no bracket, quote or ampersand, no two alike in a row.
std::u16string readableNoise(std::size_t count, uint32_t seed) {
    std::u16string noise;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.push_back(char16_t(0x4E00 + (seed >> 16) % 0x4000));
    }
    return noise;
}

// `text` with [from, to) made noise that, with what stays around it, reads
// as one whole line: the noise ends in "<a", which the rest of the line it
// ends in closes as a tag.
std::u16string wholeReadingRun(std::u16string text, std::size_t from, std::size_t to) {
    const std::u16string noise = readableNoise(to - from - 2, uint32_t(from)) + u"<a";
    text.replace(from, to - from, noise);
    return text;
}

// The place in `text` just past the `n`-th `what` (from 1).
std::size_t after(const std::u16string& text, std::u16string_view what, int n = 1) {
    std::size_t at = 0;
    for (int k = 0; k < n; ++k) {
        at = text.find(what, k == 0 ? 0 : at + 1);
        EXPECT_NE(at, std::u16string::npos) << utf8(what);
    }
    return at + what.size();
}

const std::vector<std::u16string> kFive = {u"Ada", u"Bo", u"Cy", u"Dee", u"Eve"};

} // namespace

// A missing file beside a save before damaged in one byte: the save before
// is mended, and every player is told as read as saved before the last
// change, never as a file mended with nothing lost.
TEST(ProfileDamageShapes, AMissingFileReadFromItsDamagedSaveBeforeIsToldAsSavedBefore) {
    const TwoSaves saves(kFive, 2);
    for (const bool lineBroken : {true, false}) {
        SCOPED_TRACE(lineBroken ? "a line broken" : "a value turned");
        std::u16string text = textOf(saves.before);
        // A quote turned breaks its line; a digit turned leaves it whole.
        const std::size_t at = lineBroken ? after(text, u"Value=") : after(text, u"\"LevelIndex\" Value=\"30");
        text[at] = lineBroken ? u'\'' : u'7';
        const CRefHandle<CProfileManager> read = saves.read(std::nullopt, true, storedAs(text, saves.before));
        const CProfileManager::FileReport& report = read->getFileReport(true);
        EXPECT_TRUE(report.fromSaveBefore);
        EXPECT_FALSE(report.sure());
        EXPECT_EQ(read->getProfileCount(), kFive.size());
        for (const std::u16string& name : kFive)
            EXPECT_TRUE(named(report, name)) << utf8(name);
        EXPECT_EQ(untold(*read, saves.currentHeld), "");
    }
}

// Noise running from the shared set's last line into the first player's
// values that reads as one whole line: the player between the shared set
// and a whole neighbour, both as the save before holds them, is not taken
// for one the person removed; it comes back, and is named. Without the
// save before, none of its values is read into the shared settings.
TEST(ProfileDamageShapes, APlayerDroppedBesideWholeNeighboursIsBroughtBackOrCounted) {
    const TwoSaves saves(kFive, 2);
    const std::u16string text = textOf(saves.current);
    // From the end of the shared values' closing line (with or without it)
    // into the first value line of the first player.
    const std::size_t valuesEnd = after(text, u"\t\t</Parameters>");
    const std::size_t into = after(text, u"<stringw Name=\"Tag\"");
    for (const std::size_t from : {valuesEnd, valuesEnd - 13, valuesEnd - 40}) {
        SCOPED_TRACE(from);
        const Bytes damaged = storedAs(wholeReadingRun(text, from, into), saves.current);
        for (const bool withBefore : {true, false}) {
            SCOPED_TRACE(withBefore ? "with the save before" : "without");
            const CRefHandle<CProfileManager> read = saves.read(damaged, withBefore);
            EXPECT_EQ(untold(*read, saves.currentHeld), "");
        }
    }
}

// Noise over the shared set's end that reads whole, without a save
// before: no value of the player whose opening it took is read into the
// shared settings.
TEST(ProfileDamageShapes, NoPlayersValuesAreReadIntoTheSharedSettings) {
    const TwoSaves saves(kFive, 2);
    const std::u16string text = textOf(saves.current);
    // From inside the shared set's last value line (past its whole tag) to
    // inside the first player's first value line.
    const std::size_t from = after(text, u"<bool Name=\"VSync\" Value=\"true\" />");
    const std::size_t into = after(text, u"<int Name=\"LevelIndex\"");
    const Bytes damaged = storedAs(wholeReadingRun(text, from, into), saves.current);
    const CRefHandle<CProfileManager> read = saves.read(damaged, false);
    EXPECT_EQ(untold(*read, saves.currentHeld), "");
}

// A line end a tool appended after the check value, or a final 0x0A it
// took away: read as saved, with the save before beside it or without.
TEST(ProfileDamageShapes, ALineEndAtTheFilesEndIsReadAsSaved) {
    const TwoSaves saves(kFive, 2);
    for (const std::string_view end : {std::string_view("\n"), std::string_view("\r\n"), std::string_view("\r")}) {
        Bytes damaged = saves.current;
        damaged.insert(damaged.end(), end.begin(), end.end());
        for (const bool withBefore : {true, false}) {
            SCOPED_TRACE(std::to_string(end.size()) + (withBefore ? " with the save before" : " without"));
            const CRefHandle<CProfileManager> read = saves.read(damaged, withBefore);
            EXPECT_TRUE(read->getFileReport(true).sure());
            EXPECT_EQ(untold(*read, saves.currentHeld), "");
            EXPECT_TRUE(heldBy(*read).sets == saves.currentHeld.sets);
        }
    }
    // A file whose check value ends in 0x0A, which a tool took away as the
    // text's last line end: a player's note made so.
    std::optional<TwoSaves> ending;
    for (int n = 0; n < 4096 && !ending; ++n) {
        TwoSaves tried(
            kFive, 2, [n](CProfileManager& store) { store.getProfile(0)->setStringW("Note", CStringW(u"note ") + n); });
        if (tried.current.back() == 0x0A)
            ending.emplace(std::move(tried));
    }
    ASSERT_TRUE(ending.has_value());
    Bytes stripped = ending->current;
    stripped.pop_back();
    for (const bool withBefore : {true, false}) {
        SCOPED_TRACE(withBefore ? "0x0A taken, with the save before" : "0x0A taken, without");
        const CRefHandle<CProfileManager> read = ending->read(stripped, withBefore);
        const CProfileManager::FileReport& report = read->getFileReport(true);
        EXPECT_TRUE(report.sure());
        EXPECT_FALSE(report.cutShort);
        EXPECT_EQ(untold(*read, ending->currentHeld), "");
    }
}

// The last player of the save before, its name damaged in two letters
// with its line still whole: the check value confirms the name as the save
// before's, with the values as the file holds them, and the file reads as
// saved, whether the last save changed the player (the active one) or not.
TEST(ProfileDamageShapes, TheLastPlayersDamagedNameBringsThePlayerBack) {
    for (const int active : {1, 4}) {
        SCOPED_TRACE(active);
        const TwoSaves saves(kFive, active);
        std::u16string text = textOf(saves.current);
        const std::size_t name = after(text, u"<Profile Name=\"Eve") - 2;
        text[name] = u'y';
        text[name + 1] = u'm';
        const CRefHandle<CProfileManager> read = saves.read(storedAs(text, saves.current), true);
        EXPECT_NE(read->findProfile(CStringW(u"Eve")), nullptr);
        EXPECT_EQ(untold(*read, saves.currentHeld), "");
        EXPECT_TRUE(read->getFileReport(true).sure());
    }
}

namespace {

// `plain` with bits turned in the letters of the note of the player at
// `noted` (each of the four low bits of a letter 'a' to 'o' leaves a
// character of text), chosen so that the body then has the check value
// that turning `flip` at `pointed` alone would give it: damage the check
// value places, wrongly, on that one byte.
Bytes damageTheCheckValuePlacesAt(const Bytes& plain, std::size_t noted, std::size_t pointed, uint8_t flip) {
    const Bytes zeros(plain.size(), 0);
    const uint32_t zero = updateCrc32(0, zeros.data(), zeros.size());
    const auto change = [&](std::size_t at, uint8_t bits) {
        Bytes one(plain.size(), 0);
        one[at] = bits;
        return updateCrc32(0, one.data(), one.size()) ^ zero;
    };
    const uint32_t wanted = change(pointed, flip);
    // The candidate bits: the low four of 24 letters of the note.
    std::vector<std::pair<std::size_t, uint8_t>> bits;
    for (std::size_t at = noted; bits.size() < 96 && at + 1 < plain.size(); at += 2)
        if (plain[at] >= 'a' && plain[at] <= 'o' && plain[at + 1] == 0)
            for (int b = 0; b < 4; ++b)
                bits.emplace_back(at, uint8_t(1u << b));
    // Gaussian elimination over the 32 bits of the check value: each row a
    // change and the candidate bits that make it, one row per highest bit.
    struct Row {
        uint32_t value = 0;
        std::vector<bool> used;
    };
    std::array<std::optional<Row>, 32> pivots;
    const auto reduce = [&](Row& row) {
        for (int top = 31; top >= 0; --top) {
            if (!(row.value >> top & 1) || !pivots[std::size_t(top)])
                continue;
            row.value ^= pivots[std::size_t(top)]->value;
            for (std::size_t k = 0; k < bits.size(); ++k)
                row.used[k] = row.used[k] != pivots[std::size_t(top)]->used[k];
        }
    };
    for (std::size_t i = 0; i < bits.size(); ++i) {
        Row row{change(bits[i].first, bits[i].second), std::vector<bool>(bits.size(), false)};
        row.used[i] = true;
        reduce(row);
        if (row.value != 0)
            pivots[std::size_t(std::bit_width(row.value) - 1)] = std::move(row);
    }
    Row want{wanted, std::vector<bool>(bits.size(), false)};
    reduce(want);
    EXPECT_EQ(want.value, 0u) << "the note's bits do not reach every check value";
    Bytes damaged = plain;
    for (std::size_t k = 0; k < bits.size(); ++k)
        if (want.used[k])
            damaged[bits[k].first] ^= bits[k].second;
    return damaged;
}

} // namespace

// Damage that leaves every line whole, and a check value one byte
// elsewhere would explain: in a file small enough that such luck is rarer
// than the rate the store states, the byte is mended, "most likely as
// saved", naming the player it changed; in a file of 64 players, where it is
// not, the file is read as it lies and told as damage that could not be
// found. With the save before beside it, the one-byte mend is never told
// as unsure.
TEST(ProfileDamageShapes, AByteTheCheckValueAlonePlacesIsMendedOnlyWhereLuckIsRarerThanTheStatedRate) {
    for (const int count : {2, 64}) {
        SCOPED_TRACE(std::to_string(count) + " players");
        std::vector<std::u16string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(std::u16string(u"Player ") + std::u16string(1, char16_t(u'A' + i % 26)) +
                            std::u16string(1, char16_t(u'a' + i / 26)));
        const TwoSaves saves(names, 0);
        const Bytes plain = plainBodyOf(saves.current, kShapeKey.c_str());
        const std::u16string text = profileBodyText(plain);
        // The level of the last player, the note of the one before.
        const std::size_t pointed = 2 + 2 * (after(text, u"\"LevelIndex\" Value=\"3", count));
        const std::size_t noted = 2 + 2 * (after(text, u"\"Note\" Value=\"", count - 1));
        Bytes damaged = damageTheCheckValuePlacesAt(plain, noted, pointed, 0x01);
        scrambleProfileBytes(damaged.data(), damaged.size(), kShapeKey.c_str());
        damaged.insert(damaged.end(), saves.current.end() - 4, saves.current.end());
        const CRefHandle<CProfileManager> read = saves.read(damaged, false);
        const CProfileManager::FileReport& report = read->getFileReport(true);
        if (count == 2) {
            ASSERT_EQ(report.outcome, CProfileManager::FileReport::Outcome::MendedUnsure);
            ASSERT_EQ(report.mendedPlayers.size(), 1u);
            EXPECT_EQ(report.mendedPlayers[0], CStringW(names.back()));
        } else {
            EXPECT_EQ(report.outcome, CProfileManager::FileReport::Outcome::Recovered);
            EXPECT_TRUE(report.unlocated);
            // Read as it lies: the level the check value points at as it was.
            EXPECT_EQ(read->findProfile(CStringW(names.back()))->getInt("LevelIndex"), 300 + count - 1);
        }
        // With the save before: never unsure.
        const CRefHandle<CProfileManager> beside = saves.read(damaged, true);
        EXPECT_NE(beside->getFileReport(true).outcome, CProfileManager::FileReport::Outcome::MendedUnsure);
        EXPECT_EQ(untold(*beside, saves.currentHeld), "");
    }
}
