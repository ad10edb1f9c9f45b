/*
 * Checks the level-rank helpers of GPlayerProgress. parseRanks reads a ';'-separated record into
 * one rank per level, joinRanks writes it back, readRanks takes the record from a profile and pads
 * it, and rankFor and stagesForTopRank choose a level's rank from the stages finished in time.
 */
#include "game/config/GPlayerProgress.h"

#include "engine/content/CProfileParameters.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies into std::vector so that EXPECT_EQ can compare the ranks and print them.
std::vector<int> listOf(const CArray<int>& ranks) { return std::vector<int>(ranks.begin(), ranks.end()); }

} // namespace

// Every screen reads the record through one parser: a damaged entry reads as
// not passed and keeps its place, so the levels after it keep their ranks.
TEST(PlayerProgress, DamagedRanksRecordsKeepEveryLevelInItsPlace) {
    const struct {
        const char* text;
        std::vector<int> ranks;
    } cases[] = {
        {"", {}},
        {"2", {2}},
        {"1;2;0;1", {1, 2, 0, 1}},
        {" 1 ; 2 ", {1, 2}},
        {"x;2", {0, 2}},
        {"1;;2", {1, 0, 2}},
        {"2;1.5;2", {2, 0, 2}},
        {"2;-1;1", {2, 0, 1}},
        {"3;2;7", {0, 2, 0}},
        {"1;99999999999999999999;2", {1, 0, 2}},
        {"1e1;2", {0, 2}},
        {"+1;2", {0, 2}},
        {"1,2;1", {0, 1}},
        {"02;1;", {2, 1, 0}},
        {";", {0, 0}},
    };
    // The cases show the rules: blanks around an entry are trimmed; only 0..2 are valid, so 3, 7,
    // -1, 1.5 and overflow read as 0; a sign, an exponent or a comma makes the entry 0; leading
    // zeros are fine ("02" → 2). An empty text has no entries, while ";" has two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(listOf(parseRanks(CString(c.text))), c.ranks);
    }
}

TEST(PlayerProgress, RanksAreWrittenAsTheyAreRead) {
    const CArray<int> ranks = parseRanks(CString("2;0;1;2"));
    // A parsed record joins back to the same text; an empty array joins to "".
    EXPECT_EQ(std::string(joinRanks(ranks).c_str()), "2;0;1;2");
    EXPECT_EQ(std::string(joinRanks(CArray<int>()).c_str()), "");

    CRefHandle<CProfileParameters> player(new CProfileParameters(nullptr, CStringW()));
    player->setString(kProgressRanks, CString("1;x"));
    // "1;x" parses to {1, 0} and is padded with zeros up to the four levels asked for. With one
    // level asked for, both entries are kept.
    EXPECT_EQ(listOf(readRanks(*player, 4)), (std::vector<int>{1, 0, 0, 0})) << "padded with levels not passed";
    EXPECT_EQ(listOf(readRanks(*player, 1)), (std::vector<int>{1, 0})) << "never cut";
}

TEST(PlayerProgress, TheTopRankNeedsHalfTheStagesRoundedUp) {
    const struct {
        int groups;
        int inTime;
        bool clockOn;
        LevelRank rank;
    } cases[] = {
        {5, 2, true, RankPassed}, {5, 3, true, RankTop}, {4, 2, true, RankTop},  {4, 1, true, RankPassed},
        {1, 0, true, RankPassed}, {0, 0, true, RankTop}, {5, 0, false, RankTop}, {3, 1, true, RankPassed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inTime << " of " << c.groups << (c.clockOn ? " clock on" : " clock off"));
        // Top rank needs ceil(groups / 2) stages in time: 3 of 5 and 2 of 4 are top, 2 of 5 is
        // not. With the clock off, or with no groups, the rank is always top.
        EXPECT_EQ(rankFor(c.groups, c.inTime, c.clockOn), c.rank);
    }
    EXPECT_EQ(stagesForTopRank(5), 3);
    EXPECT_EQ(stagesForTopRank(4), 2);
    EXPECT_EQ(stagesForTopRank(0), 0);
}
