// The rules of the screens between levels as tables: the result screen's
// group shares and rank, the town hall points, the map markers and the
// town hall's flashing groups.

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/BaseNode.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/LevelConfiguration.h"
#include "game/screens/GHeadquartersScene.h"
#include "game/screens/GLevelCompletedScene.h"
#include "game/screens/GMapLocationButton.h"
#include "game/screens/GMapScene.h"
#include "game/screens/HQConfiguration.h"
#include "tests/game/screens/FinishedLevel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CArray<int> ints(std::initializer_list<int> values) {
    CArray<int> out;
    for (int v : values)
        out.push_back(v);
    return out;
}

} // namespace

// The expected fractions are each group's seconds over the level's total, so 60, 60 and 120
// seconds give 60/240, 60/240 and 120/240. A group of zero seconds counts as kShortest, so
// all-zero groups still split the bar evenly.
TEST(GLevelCompletedScene, EachGroupTakesItsShareOfTheBarAndEqualSharesWhenTheLevelHasNoTime) {
    constexpr float kShortest = float(LevelConfiguration::MinGroupSecondsFromFile);
    const struct {
        const char* what;
        std::initializer_list<int> seconds;
        std::vector<float> fractions;
    } rows[] = {
        {"60, 60 and 120 seconds", {60, 60, 120}, {0.25f, 0.25f, 0.5f}},
        {"one group", {300}, {1.0f}},
        // A stage of no time is read as the shortest a stage may be.
        {"no time at all", {0, 0, 0, 0}, {0.25f, 0.25f, 0.25f, 0.25f}},
        {"a group of no time among others",
         {0, 100},
         {kShortest / (kShortest + 100.0f), 100.0f / (kShortest + 100.0f)}},
        {"no groups", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row builds its own level and holds it in a CRefHandle, so no state carries from one
        // row to the next. The 1 and the empty third list are the same for every row.
        CRefHandle<FinishedLevel> level(new FinishedLevel(1, row.seconds, {}));
        const CArray<float> fractions = GLevelCompletedScene::groupFractions(*level->getLevelConfiguration());
        // ASSERT stops the row on a size mismatch, so the loop never indexes past the shorter
        // array. With no groups, both arrays are empty and the loop does not run.
        ASSERT_EQ(fractions.size(), row.fractions.size());
        for (uint32_t i = 0; i < fractions.size(); ++i)
            EXPECT_FLOAT_EQ(fractions[i], row.fractions[i]) << i;
    }
}

// The good rank needs at least half the groups, rounded up: 1 of 3 falls short of 2, and 2 of 3
// reaches it. Zero groups need zero. With the clock off, even 0 of 3 gets the good rank.
TEST(GLevelCompletedScene, TheGoodRankNeedsHalfTheGroupsRoundedUp) {
    const struct {
        int passed;
        int groups;
        bool clockOn;
        const char16_t* rank;
    } rows[] = {
        {2, 4, true, u"%Rang%"},  {1, 4, true, u"%Rang_Gamer%"}, {1, 3, true, u"%Rang_Gamer%"},
        {2, 3, true, u"%Rang%"},  {0, 1, true, u"%Rang_Gamer%"}, {1, 1, true, u"%Rang%"},
        {3, 5, true, u"%Rang%"},  {2, 5, true, u"%Rang_Gamer%"}, {0, 0, true, u"%Rang%"},
        {0, 3, false, u"%Rang%"},
    };
    // Comparing as std::u16string checks the text rather than the pointers.
    for (const auto& row : rows)
        EXPECT_EQ(std::u16string(GLevelCompletedScene::rankText(rankFor(row.groups, row.passed, row.clockOn))),
                  std::u16string(row.rank))
            << row.passed << " of " << row.groups;
}

// The line agrees with the points the town hall counts: the free point when
// the level before the town hall's own ends, one per top rank from there.
TEST(GLevelCompletedScene, TheTownHallLineFollowsThePointsItCounts) {
    // With the town hall at index 3, levels 0 and 1 give the later line. Level 2 gives the opening
    // line whether topped or not. From 3 on, a top rank earns a point and anything less earns
    // none. A town hall at 0 makes even level 0 count a point.
    const struct {
        int32_t levelIndex;
        bool top;
        int32_t hqLevel;
        const char* key;
    } rows[] = {
        {0, true, 3, "LevelEnd_HQLater"},  {1, true, 3, "LevelEnd_HQLater"},  {2, false, 3, "LevelEnd_HQOpens"},
        {2, true, 3, "LevelEnd_HQOpens"},  {3, true, 3, "LevelEnd_HQPoint"},  {3, false, 3, "LevelEnd_HQNoPoint"},
        {47, true, 3, "LevelEnd_HQPoint"}, {0, false, 1, "LevelEnd_HQOpens"}, {0, true, 0, "LevelEnd_HQPoint"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.levelIndex << " top " << row.top << " from " << row.hqLevel);
        EXPECT_STREQ(GLevelCompletedScene::townHallNoteKey(row.levelIndex, row.top, row.hqLevel), row.key);
        // A point is told exactly where the town hall counts one.
        const bool told = std::string(row.key) == "LevelEnd_HQPoint";
        // The profile has ranks for every level up to the row's own, all zero except the row's
        // level, which gets rank 2 when top. So the town hall can only count this one level.
        CArray<int> ranks;
        for (int32_t i = 0; i <= row.levelIndex; ++i)
            ranks.push_back(i == row.levelIndex && row.top ? 2 : 0);
        // Six parts and nothing bought keep the cap and the spending out of the way, leaving the
        // free point plus this level's point if it counts: level 3 topped from 3 gives 2.
        const uint32_t points = GHeadquartersScene::pointsFor(ranks, row.hqLevel, 6, 0, 0);
        EXPECT_EQ(points, told ? 2u : 1u);
    }
}

// The earned count is 1 plus each rank 2 at an index of at least 9, less both bought counts,
// floored at zero. The rows also stay within twice the parts less what was bought: 10 parts with
// 13 bought leave 20 − 13 = 7, though 22 top ranks earn 23.
TEST(GHeadquartersScene, PointsAreOnePlusTheTopRanksFromTheTownHallLevelLessWhatWasBought) {
    const struct {
        const char* what;
        CArray<int> ranks;
        uint32_t parts;
        uint32_t bought1;
        uint32_t bought2;
        uint32_t points;
    } rows[] = {
        {"a fresh profile", ints({}), 6, 0, 0, 1},
        {"ranks below the top", ints({1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1}), 6, 0, 0, 1},
        {"top ranks before the town hall level count nothing", ints({2, 2, 2, 2, 2, 2, 2, 2, 2}), 6, 0, 0, 1},
        {"top ranks from level index 9", ints({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2}), 6, 0, 0, 3},
        {"a point spent", ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2}), 6, 1, 0, 2},
        {"10 parts, 10 and 3 bought: never above 7",
         ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), 10, 10, 3,
         7},
        {"both chains complete", ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2}), 2, 2, 2, 0},
        {"more bought than earned", ints({}), 6, 3, 2, 0},
        // A profile listing more names than there are parts never wraps
        // round to a huge number.
        {"more bought than there are parts", ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}), 3, 4, 4,
         0},
        {"no parts", ints({0, 0, 0, 0, 0, 0, 0, 0, 0, 2}), 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row puts the town hall at level index 9.
        EXPECT_EQ(GHeadquartersScene::pointsFor(row.ranks, 9, row.parts, row.bought1, row.bought2), row.points);
    }
}

// Unavailable overrides every other flag. Completed overrides gold when both are set. Selected
// gives Pressed even while hovered, and hovered alone gives Hover.
TEST(GMapLocationButton, TheMarkerStateFollowsTheFlagsAvailableFirstThenCompletedThenGold) {
    const struct {
        bool available, completed, gold, selected, hovered;
        const char* state;
    } rows[] = {
        {false, true, true, true, true, "Unavailable"},     {false, false, false, false, false, "Unavailable"},
        {true, false, false, false, false, "Default"},      {true, false, false, false, true, "DefaultHover"},
        {true, false, false, true, true, "DefaultPressed"}, {true, true, false, false, false, "Completed"},
        {true, true, false, false, true, "CompletedHover"}, {true, true, false, true, false, "CompletedPressed"},
        {true, true, true, false, false, "Completed"},      {true, false, true, false, false, "Gold"},
        {true, false, true, false, true, "GoldHover"},      {true, false, true, true, false, "GoldPressed"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(GMapLocationButton::markerStateFor(row.available, row.completed, row.gold, row.selected, row.hovered),
                  CName(row.state))
            << row.available << row.completed << row.gold << row.selected << row.hovered;
}

TEST(HQConfiguration, ItemsKeepTheDelayBeforeThemAndCountOnceTheyEnd) {
    // The top-level Name is not an item. The Flag item is never closed before the list ends, and
    // the Item after the closing tag lies outside the list, so neither is read.
    const std::string xml = R"(<?xml version="1.0"?><HQConfiguration>
        <Name Value="Outside"/>
        <Item><Name Value="Boiler"/><Name Value="Porch"/></Item>
        <Item><TimeDelay Value="1500"/><Name Value="Clock"/></Item>
        <Item><Other/><Name Value="Bell"/></Item>
        <Item/>
        <Item><TimeDelay Value="-2147483648"/><Name Value="Garden"/></Item>
        <Item><TimeDelay Value="250"/><Name Value="Flag"/>
      </HQConfiguration><Item><Name Value="After"/></Item>)";
    // The reader is given the string's bytes and size, and xml outlives the read.
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
    CRefHandle<HQConfiguration> config(new HQConfiguration());
    config->readFromXml(*reader);
    const CArray<HQConfigItem>& items = config->getItems();
    ASSERT_EQ(items.size(), 5u) << "an item cut off by the end of the list is left out";
    // A delay below 0 is none: the screen adds the delays up as it counts.
    const struct {
        int32_t delay;
        std::vector<const char*> names;
    } expected[] = {{0, {"Boiler", "Porch"}}, {1500, {"Clock"}}, {1500, {"Bell"}}, {1500, {}}, {0, {"Garden"}}};
    for (uint32_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].timeDelay, expected[i].delay);
        ASSERT_EQ(items[i].entries.size(), expected[i].names.size());
        for (uint32_t j = 0; j < items[i].entries.size(); ++j)
            EXPECT_EQ(items[i].entries[j].name, CName(expected[i].names[j]));
    }

    // setAllFlashing must run first. clearFlashing then clears only the matching entry, so Boiler
    // and Clock keep flashing. A name found nowhere changes nothing.
    config->setAllFlashing();
    config->clearFlashing(CName("Porch"));
    config->clearFlashing(CName("Nothing"));
    EXPECT_TRUE(config->getItems()[0].entries[0].flashing);
    EXPECT_FALSE(config->getItems()[0].entries[1].flashing);
    EXPECT_TRUE(config->getItems()[1].entries[0].flashing);
}

// Each row calls prepare and then reveal on the same overlay with setting index 11. It checks
// visibility after each step.
TEST(GMapScene, ASettingsCloudsStayUntilItsFirstLevelOpensClearOnceAndThenStayAway) {
    // The setting after level index 11: its first level is index 12.
    const struct {
        const char* what;
        int32_t maxUnlocked;
        int32_t firstPassed;
        bool shownBefore;
        bool shownAfterShowing;
        bool shownAfterArrival;
    } rows[] = {
        {"still shut", 10, -10, false, true, true},
        {"opened by the level just passed: left as loaded, then shown to clear away", 11, 11, false, false, true},
        {"opened by the level just passed, shown as loaded", 11, 11, true, true, true},
        {"opened before", 12, -10, true, false, false},
        {"a level passed elsewhere", 20, 19, true, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A bare node with an empty name is enough, since only its visibility is read and set.
        CRefHandle<BaseNode> overlay(new BaseNode(CObjectName(), nullptr, nullptr));
        overlay->setVisible(row.shownBefore);
        GMapScene::prepareSettingOverlay(overlay.get(), 11, row.maxUnlocked, row.firstPassed);
        EXPECT_EQ(overlay->isVisible(), row.shownAfterShowing);
        GMapScene::revealSettingOverlay(overlay.get(), 11, row.maxUnlocked, row.firstPassed);
        EXPECT_EQ(overlay->isVisible(), row.shownAfterArrival);
    }
}
