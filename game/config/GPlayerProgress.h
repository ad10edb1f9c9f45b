#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CString.h"

#include <cstdint>

class ComicsConfiguration;
class CProfileParameters;

// The player's way through the journey as the profile keeps it: the keys of
// the progress values, the rank a finished level earns, and the "Ranks"
// record (one rank per level index, decimal numbers joined by ';'). The
// play screen's level end writes it; the map, the town hall screen and the
// automatic player read it, all through here.

// The profile keys of the progress.
inline constexpr const char* kProgressLevelIndex = "LevelIndex";             // the level chosen (0-based)
inline constexpr const char* kProgressMaxUnlocked = "MaxUnlockedLevelIndex"; // -1 for a new player
// The level index passed for the first time by the last level played (-1
// new; the map marks it consumed once shown).
inline constexpr const char* kProgressFirstPassed = "FirstPassedLevelNum";
inline constexpr const char* kProgressRanks = "Ranks";
inline constexpr const char* kProgressFirstTimeExpert = "FirstTimeLevelExpert";
// A won level whose follow-ups are still owed (see takeLevelFollowUp): its
// index, and the level whose comic it owes (absent when none).
inline constexpr const char* kProgressFollowUpLevel = "FollowUpLevelIndex";
inline constexpr const char* kProgressFollowUpComic = "FollowUpComicLevel";

// A level's rank: not passed, passed, passed with the top rank ("expert").
enum LevelRank : int { RankNotPassed = 0, RankPassed = 1, RankTop = 2 };

// Whether a stage (objectives group) of `timeSeconds` met after
// `elapsedSeconds` was met in time: within its time, exactly at it too; in a
// level without the clock always.
[[nodiscard]] constexpr bool stageInTime(int timeSeconds, int elapsedSeconds, bool clockOn) {
    return !clockOn || elapsedSeconds <= timeSeconds;
}
// The stages (objectives groups) the top rank needs in time out of
// `groups`: half of them, rounded up.
[[nodiscard]] int stagesForTopRank(int groups);
// The rank of a finished level of `groups` stages, `inTime` of them in
// time: with the clock off every finish is the top rank.
[[nodiscard]] LevelRank rankFor(int groups, int inTime, bool clockOn);
// The stages met in time among the first `groups` of a level's stage
// results (1: in time), as the level records them.
[[nodiscard]] int stagesInTime(const CArray<uint8_t>& results, int groups);

// The town hall's part of the journey, counted from the level it opens
// with (`openLevel`, 1-based: the game's AllowHQUpgradeFromLevel). The first
// pass of that level opens it with one point and leads there after its
// comic; each later level won with the top rank earns one point more, and
// its celebrated result leads there. Every screen asks these rules.
struct GTownHallJourney {
    int openLevel = 0;

    // The index (0-based) of the level whose first pass opens it.
    [[nodiscard]] constexpr int openingIndex() const { return openLevel - 1; }
    // Whether it is open once the levels up to `maxUnlocked` (0-based; -1
    // none) are passed.
    [[nodiscard]] constexpr bool isOpen(int maxUnlocked) const { return maxUnlocked >= openingIndex(); }
    // Whether the level `levelIndex` is the one that opens it.
    [[nodiscard]] constexpr bool opensWith(int levelIndex) const { return levelIndex == openingIndex(); }
    // Whether a win of the level `levelIndex` earns a point: a later level,
    // and with the top rank.
    [[nodiscard]] constexpr bool earnsPoint(int levelIndex, int rank) const {
        return levelIndex > openingIndex() && rank == RankTop;
    }
    // Whether a celebrated win of the level `levelIndex` leads there: the
    // levels that earn points.
    [[nodiscard]] constexpr bool leadsThere(int levelIndex) const { return levelIndex > openingIndex(); }
    // The points `ranks` (one per level index) have earned: one for the
    // opening and one for each win that earns a point.
    [[nodiscard]] int64_t pointsEarned(const CArray<int>& ranks) const;
};

// The "Ranks" record, one entry per level index. An entry that is not a
// rank (damaged, out of range) reads as not passed and keeps its place, so
// the levels after it keep theirs.
[[nodiscard]] CArray<int> parseRanks(const CString& text);
[[nodiscard]] CString joinRanks(const CArray<int>& ranks);
// The player's ranks, padded with "not passed" to at least `count` entries.
[[nodiscard]] CArray<int> readRanks(const CProfileParameters& player, uint32_t count = 0);

// Records the level the player chose (kProgressLevelIndex) as finished with
// `rank`: a level passed for the first time opens the next one and is the
// map's newly passed level; the level's rank is raised to `rank`.
// kProgressFirstTimeExpert tells whether the raise opens a celebration: to
// the top rank, or at the town hall's level (`hqLevel`, 1-based). The win's
// follow-ups are owed from here on, and a win of the same level again
// before they came keeps what the first one owed. Changes the profile only;
// the caller saves it.
void recordLevelFinished(CProfileParameters& player, LevelRank rank, int hqLevel);

// Where the player goes after a won level: its result screen leads there, or,
// when the player left the level another way (restart, map, main menu, quit),
// the next way to the map does.
struct GLevelFollowUp {
    enum Next { Map, Comic, TownHall, MainMenu };
    Next next = Map;
    // The comic's scene (Comic).
    CString comicPath;
};

// Whether a won level's follow-ups are still owed.
[[nodiscard]] bool isLevelFollowUpOwed(const CProfileParameters& player);
// Takes what the last won level owes, once: the comic of the level it opened
// (from `comics`), then after the last level the main menu with the final
// credits (kept in "ShowFinalCredits" until the menu rolls them), else the
// town hall for a celebrated result from the town hall's level
// (`hqLevel`, 1-based) on while its parts are not all bought, else the map.
// Nothing owed: the map. Changes the profile only; the caller saves it.
[[nodiscard]] GLevelFollowUp takeLevelFollowUp(CProfileParameters& player, const ComicsConfiguration* comics,
                                               int hqLevel);
