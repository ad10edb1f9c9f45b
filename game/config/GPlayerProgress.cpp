/*
 * Implements the progress rules: the rank of a finished level, the town hall's points, the text
 * form of the Ranks record, and the two profile steps around a won level. recordLevelFinished runs
 * at level end and writes the follow-up keys. takeLevelFollowUp later reads those keys and removes
 * them, so each win's follow-up is handed out once. Both change only the given profile.
 */
#include "game/config/GPlayerProgress.h"

#include "engine/content/CProfileParameters.h"
#include "engine/core/CString.h"
#include "game/config/ComicsConfiguration.h"
#include "game/config/LevelCount.h"

#include <cstddef>

// Half the groups, rounded up: 5 groups need 2 + 1 = 3, and 4 groups need 2.
int stagesForTopRank(int groups) { return groups / 2 + groups % 2; }

LevelRank rankFor(int groups, int inTime, bool clockOn) {
    // With the clock on, fewer stages in time than that gives RankPassed. For example, with 5
    // groups, 2 in time gives RankPassed and 3 gives RankTop.
    return clockOn && inTime < stagesForTopRank(groups) ? RankPassed : RankTop;
}

int stagesInTime(const CArray<uint8_t>& results, int groups) {
    int inTime = 0;
    for (uint32_t i = 0; i < results.size() && int(i) < groups; ++i)
        inTime += results[i] == 1 ? 1 : 0;
    return inTime;
}

int64_t GTownHallJourney::pointsEarned(const CArray<int>& ranks) const {
    // Starts at 1 for the opening point, whatever rank the opening level holds in `ranks`.
    int64_t earned = 1;
    for (uint32_t i = 0; i < ranks.size(); ++i)
        if (earnsPoint(int(i), ranks[i]))
            ++earned;
    return earned;
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One entry of the record, blanks around it left out: its rank, or not
// passed for anything else.
int rankOfEntry(const char* s, size_t n) {
    while (n > 0 && isBlank(*s)) {
        ++s;
        --n;
    }
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    // An empty or all-blank entry, such as the middle one of "1;;2", reads as not passed.
    if (n == 0)
        return RankNotPassed;
    int value = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return RankNotPassed;
        value = value * 10 + (s[i] - '0');
        // Checked after every digit, so a long run of digits stops before the int can overflow;
        // "3" and "12" both end here.
        if (value > RankTop)
            return RankNotPassed;
    }
    return value;
}

} // namespace

CArray<int> parseRanks(const CString& text) {
    CArray<int> ranks;
    const char* s = text.c_str();
    const size_t n = text.length();
    if (n == 0)
        return ranks;
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < n && s[end] != ';')
            ++end;
        ranks.push_back(rankOfEntry(s + start, end - start));
        // An empty text gives no entries, but a trailing ';' gives a final empty entry: "2;1;"
        // parses to 2, 1, 0.
        if (end == n)
            return ranks;
        start = end + 1;
    }
}

CString joinRanks(const CArray<int>& ranks) {
    CString text;
    for (uint32_t i = 0; i < ranks.size(); ++i) {
        if (i > 0)
            text += ";";
        text += ranks[i];
    }
    return text;
}

CArray<int> readRanks(const CProfileParameters& player, uint32_t count) {
    CArray<int> ranks = parseRanks(player.getString(kProgressRanks));
    while (ranks.size() < count)
        ranks.push_back(RankNotPassed);
    return ranks;
}

void recordLevelFinished(CProfileParameters& player, LevelRank rank, int hqLevel) {
    const int maxUnlocked = player.getInt(kProgressMaxUnlocked);
    const int index = player.getInt(kProgressLevelIndex);
    // A win of this level whose follow-ups have not come yet (the level was
    // played again from its pause menu) keeps what it owed.
    const bool owedAgain = isLevelFollowUpOwed(player) && player.getInt(kProgressFollowUpLevel) == index;
    const bool celebratedBefore = owedAgain && player.getBool(kProgressFirstTimeExpert);
    if (!owedAgain)
        player.remove(kProgressFollowUpComic);
    // Only a level beyond the highest unlocked one counts as a first pass. For example, with
    // maxUnlocked 3, finishing index 4 unlocks 4, moves the choice to 5 and owes the comic of 5.
    if (maxUnlocked < index) {
        player.setInt(kProgressMaxUnlocked, index);
        player.setInt(kProgressLevelIndex, index + 1);
        player.setInt(kProgressFirstPassed, index);
        player.setInt(kProgressFollowUpComic, index + 1);
    }
    player.setInt(kProgressFollowUpLevel, index);
    // A broken profile's index below 0 has no entry to raise.
    CArray<int> ranks = readRanks(player, index >= 0 ? uint32_t(index) + 1 : 0);
    bool celebrated = celebratedBefore;
    // Ranks only rise: finishing a RankTop level with RankPassed changes nothing and adds no
    // celebration.
    if (index >= 0 && ranks[uint32_t(index)] < rank) {
        ranks[uint32_t(index)] = rank;
        celebrated = celebrated || rank == RankTop || GTownHallJourney{hqLevel}.opensWith(index);
    }
    player.setBool(kProgressFirstTimeExpert, celebrated);
    player.setString(kProgressRanks, joinRanks(ranks));
}

bool isLevelFollowUpOwed(const CProfileParameters& player) { return player.has(kProgressFollowUpLevel); }

GLevelFollowUp takeLevelFollowUp(CProfileParameters& player, const ComicsConfiguration* comics, int hqLevel) {
    GLevelFollowUp followUp;
    if (!isLevelFollowUpOwed(player))
        return followUp;
    const int finished = player.getInt(kProgressFollowUpLevel);
    const int comicLevel = player.has(kProgressFollowUpComic) ? player.getInt(kProgressFollowUpComic) : -1;
    const bool celebrated = player.getBool(kProgressFirstTimeExpert);
    player.remove(kProgressFollowUpLevel);
    player.remove(kProgressFollowUpComic);
    player.remove(kProgressFirstTimeExpert);
    const bool last = finished == kLevelCount - 1;
    if (last)
        player.setBool("ShowFinalCredits", true);
    // The comic comes before every other follow-up, even after the last level. A comic entry
    // without a scene path falls through to the next choice.
    const GComicsEntry* comic = comics && comicLevel >= 0 ? comics->find(comicLevel) : nullptr;
    if (comic && !comic->ScenePath.empty()) {
        followUp.next = GLevelFollowUp::Comic;
        followUp.comicPath = comic->ScenePath;
    } else if (last) {
        followUp.next = GLevelFollowUp::MainMenu;
    } else if (celebrated && !player.getBool("HQCompleted") && GTownHallJourney{hqLevel}.leadsThere(finished)) {
        followUp.next = GLevelFollowUp::TownHall;
    }
    return followUp;
}
