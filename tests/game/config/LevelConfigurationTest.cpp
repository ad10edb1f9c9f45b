/*
 * Tests how LevelConfiguration reads a level from XML text into its settings, starting resources,
 * objective groups, random event requests and modifiers. Each test builds a fresh configuration
 * through readLevel or readBody and then checks the public fields and getters. Where input is bad,
 * LogCapture is created before the read, so the warning lines the reader writes can be counted and
 * matched. The objective helper looks an objective up by group and position and casts it to the
 * expected class, so a missing group and an objective of the wrong class both come back null.
 */
#include "game/config/LevelConfiguration.h"

#include "engine/core/CStringW.h"
#include "game/config/GAmountObjectives.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/IObjectiveLevel.h"
#include "tests/game/config/ConfigTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Parses a whole document: a new configuration is filled by readFromXml from a stream reader over
// the given text, and the reference-counted handle keeps it alive for the caller.
CRefHandle<LevelConfiguration> readLevel(const std::string& text) {
    CRefHandle<LevelConfiguration> level(new LevelConfiguration);
    CRefHandle<CXmlStreamReader> reader = xmlReader(text);
    level->readFromXml(*reader);
    return level;
}

// Wraps the body in a Level root so the test cases only need to write the children they care
// about.
CRefHandle<LevelConfiguration> readBody(const std::string& body) { return readLevel("<Level>" + body + "</Level>"); }

// Copies the names into std::string so gtest can compare them with a vector literal and print both
// sides readably on failure.
std::vector<std::string> levelConfigurationNames(const CArray<CName>& list) {
    std::vector<std::string> out;
    for (CName name : list)
        out.emplace_back(name.str().c_str());
    return out;
}

// Yields null either when getGroup has no group at that index or when the objective there is not a
// T, so callers can use a single ASSERT_TRUE for both cases.
template <class T> T* objective(const LevelConfiguration& level, uint32_t group, uint32_t index) {
    ObjectivesGroup* g = level.getGroup(group);
    return g ? dynamic_cast<T*>(g->get(index)) : nullptr;
}

// Expected icon paths and some action texts are this folder with a file name appended, so every
// path check is made relative to it.
const CStringW kIcons(GObjective::IconFolder);

} // namespace

// An empty root leaves every field at its constructor default; these are the values the other
// tests compare against when a setting is rejected or passed over.
TEST(LevelConfiguration, OnlyTheRootGivesEveryDefault) {
    CRefHandle<LevelConfiguration> level = readLevel("<Level/>");
    EXPECT_TRUE(level->Description.empty());
    EXPECT_EQ(level->DayLength, 60);
    EXPECT_EQ(level->InitHappiness, 0);
    EXPECT_EQ(level->InitWorkersCount, 0);
    EXPECT_EQ(level->InitWorkersLimit, 3);
    EXPECT_EQ(level->WorkersIncreaseGuestsStep, 10);
    EXPECT_TRUE(level->InitResources.empty());
    EXPECT_TRUE(level->ForbiddenBuildings.empty());
    EXPECT_TRUE(level->IsRatingOn);
    EXPECT_TRUE(level->IsClockOn);
    EXPECT_TRUE(level->IsBuildingLevelOn);
    EXPECT_TRUE(level->IsBuildingPlaceLuckinessOn);
    EXPECT_FALSE(level->NoBrokenBuildingsToCompleteLevel);
    EXPECT_FALSE(level->NoDirtyBuildingsToCompleteLevel);
    EXPECT_FALSE(level->ModifierValues.CanReceiveMoneyLetters);
    EXPECT_TRUE(level->ModifierValues.CanBuildingsBroke);
    EXPECT_FLOAT_EQ(level->ModifierValues.WorkerPriceM, 1.0f);
    // With no Objectives block there are no groups, and the total time, being a sum over the
    // groups, is 0.
    EXPECT_EQ(level->getGroupCount(), 0u);
    EXPECT_EQ(level->getTotalTime(), 0);
    // The random event list exists even when no RandomEvents block was read, so callers can take
    // its size without checking for null first.
    ASSERT_NE(level->getRandomEvents(), nullptr);
    EXPECT_EQ(level->getRandomEvents()->size(), 0u);

    // Each row holds one default worker offer as count, price and delivery time, in the order
    // getWorkerOffers returns them.
    const int offers[][3] = {{1, 50000, 5000}, {2, 90000, 7000}, {3, 125000, 10000}, {4, 150000, 12000}};
    ASSERT_EQ(level->getWorkerOffers().size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(level->getWorkerOffers()[i]->Count, offers[i][0]);
        EXPECT_EQ(level->getWorkerOffers()[i]->Price, offers[i][1]);
        EXPECT_EQ(level->getWorkerOffers()[i]->DeliveryTime, offers[i][2]);
    }
}

// Reads the shared fixture file and checks every kind of block it holds; the expected values below
// follow from that file's contents.
TEST(LevelConfiguration, ReadsSettingsResourcesGroupsObjectivesAndEvents) {
    CRefHandle<LevelConfiguration> level = readLevel(fixtureText("LevelConfiguration.xml"));
    EXPECT_EQ(level->Description, CStringW(u"Lay the first rails and win the mayor over."));
    EXPECT_EQ(level->DayLength, 45);
    EXPECT_EQ(level->InitHappiness, 12);
    EXPECT_EQ(level->InitWorkersCount, 2);
    EXPECT_EQ(level->InitWorkersLimit, 4);
    EXPECT_EQ(level->WorkersIncreaseGuestsStep, 25);
    EXPECT_EQ(level->IncomeBonus1, 10);
    EXPECT_EQ(level->IncomeBonus2, -5);
    EXPECT_EQ(level->AfterDestroyBonus, 40);
    EXPECT_EQ(levelConfigurationNames(level->ForbiddenBuildings), (std::vector<std::string>{"Casino1", "Bank2"}));
    EXPECT_FALSE(level->IsRatingOn);
    EXPECT_TRUE(level->IsClockOn);
    EXPECT_FALSE(level->IsBuildingLevelOn) << "only the exact text \"true\" is true";
    EXPECT_TRUE(level->IsBuildingPlaceLuckinessOn);
    EXPECT_TRUE(level->NoDirtyBuildingsToCompleteLevel);
    ASSERT_EQ(level->InitResources.size(), 2u);
    EXPECT_EQ(level->InitResources[CName("Money")], 200000) << "the later amount of a name wins";
    EXPECT_EQ(level->InitResources[CName("Materials")], 40);
    // The expected numbers fit one extra worker per WorkersIncreaseGuestsStep guests above
    // InitWorkersLimit: 74 guests gives 4 + 74/25 = 4 + 2 = 6, 6 workers need (6 - 4) * 25 = 50
    // guests, and the initial limit of 4 needs none.
    EXPECT_EQ(level->getWorkersLimit(74), 6);
    EXPECT_EQ(level->getGuestsForWorkers(6), 50);
    EXPECT_EQ(level->getGuestsForWorkers(4), 0);

    ASSERT_EQ(level->getGroupCount(), 2u);
    // The total is the sum of the group times, 300 + 120 = 420.
    EXPECT_EQ(level->getTotalTime(), 420);
    const ObjectivesGroup& first = *level->getGroup(0);
    EXPECT_EQ(first.Time, 300);
    EXPECT_EQ(first.Score, 2);
    EXPECT_EQ(first.Tutorial, CStringW(u"FirstSteps"));
    EXPECT_EQ(first.size(), 5u) << "unknown and missing Types make no objective";
    const ObjectivesGroup& second = *level->getGroup(1);
    EXPECT_EQ(second.Time, 120);
    EXPECT_EQ(second.Score, 1);
    EXPECT_TRUE(second.Tutorial.empty());
    EXPECT_EQ(second.size(), 5u);

    // Indices follow the file order of the objectives that were kept, so a skipped objective
    // shifts every later one down by one.
    auto* money = objective<GObjectiveMoney>(*level, 0, 0);
    ASSERT_TRUE(money);
    EXPECT_FLOAT_EQ(money->Value, 5000.0f);
    EXPECT_EQ(money->InfoStr, CStringW(u"%Obj_Money5000%"));
    EXPECT_EQ(money->getIconPath(), kIcons + u"Money.png");
    EXPECT_TRUE(money->getActionText().empty());
    auto* gold = objective<GObjectiveGold>(*level, 0, 1);
    ASSERT_TRUE(gold);
    EXPECT_FLOAT_EQ(gold->Value, 12.5f);
    EXPECT_EQ(gold->getIconPath(), kIcons + u"GoldBar.png");
    auto* income = objective<GObjectiveIncome>(*level, 0, 2);
    ASSERT_TRUE(income);
    EXPECT_FLOAT_EQ(income->Value, 99.9f);
    auto* workers = objective<GObjectiveWorkers>(*level, 0, 3);
    ASSERT_TRUE(workers);
    EXPECT_EQ(workers->Value, 6);
    auto* guests = objective<GObjectiveGuestsCount>(*level, 0, 4);
    ASSERT_TRUE(guests);
    EXPECT_EQ(guests->Value, 150);

    auto* happiness = objective<GObjectiveHappiness>(*level, 1, 0);
    ASSERT_TRUE(happiness);
    EXPECT_EQ(happiness->Value, 30);
    auto* typed = objective<GObjectiveHaveTypedBuildingsCount>(*level, 1, 1);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->Value, 3);
    EXPECT_EQ(levelConfigurationNames(typed->BuildingTypes), (std::vector<std::string>{"Cottage1", "Cottage2"}));
    EXPECT_EQ(levelConfigurationNames(typed->PlaceNames), (std::vector<std::string>{"Place3"}));
    EXPECT_FLOAT_EQ(typed->MinIncomeBonus, 15.0f);
    EXPECT_EQ(typed->MinServedGuests, 4);
    EXPECT_TRUE(typed->MustOwn);
    EXPECT_EQ(typed->InfoStr, CStringW(u"%Obj_Cottages%"));
    EXPECT_EQ(typed->getActionText(), CStringW(u"%Briffings_Restore%"));
    // Compare with the Bonus objective below, whose icon path uses a file name other than its
    // first building type, and with Each, which falls back to a name built from its objective
    // type.
    EXPECT_EQ(typed->getIconPath(), kIcons + u"Cottage1.png") << "no Icon: the first type's own";
    auto* each = objective<GObjectiveHaveEachTypeBuildingsCount>(*level, 1, 2);
    ASSERT_TRUE(each);
    EXPECT_EQ(each->Value, 2);
    EXPECT_FALSE(each->MustOwn);
    EXPECT_EQ(each->getActionText(), CStringW(u"%Briffings_Build%"));
    EXPECT_EQ(each->getIconPath(), kIcons + u"HaveEachTypeBuildingsCount.png");
    auto* history = objective<GObjectiveTypedHistoryActionsCount>(*level, 1, 3);
    ASSERT_TRUE(history);
    // For a history objective the amount to reach is in Amount, while Value stays 0 here.
    EXPECT_EQ(history->Action, GHistoryRecord::GoldSell);
    EXPECT_EQ(history->Value, 0);
    EXPECT_EQ(history->Amount, 500);
    EXPECT_EQ(history->getActionText(), kIcons + u"Action") << "kept for actions without a verb";
    EXPECT_EQ(history->getIconPath(), kIcons + u"TypedHistoryActionsCount.png");
    auto* bonus = objective<GObjectiveAllBuildingsHaveMinIncomeBonus>(*level, 1, 4);
    ASSERT_TRUE(bonus);
    EXPECT_FLOAT_EQ(bonus->MinIncomeBonus, 20.0f);
    EXPECT_EQ(levelConfigurationNames(bonus->BuildingTypes), (std::vector<std::string>{"Cottage1"}));
    EXPECT_EQ(levelConfigurationNames(bonus->PlaceNames), (std::vector<std::string>{"Place1", "Place2"}));
    EXPECT_EQ(bonus->getActionText(), CStringW(u"%Briffings_Own%"));
    EXPECT_EQ(bonus->getIconPath(), kIcons + u"Bonus.png");

    using E = GRandomEventRequest::Event;
    // The kinds table lists the expected order: for each event kind the one-shot request comes
    // first and the regular one second, and weather has only a regular entry.
    const RandomEvents& events = *level->getRandomEvents();
    ASSERT_EQ(events.size(), 9u) << "weather exists only as a regular request";
    const struct {
        E event;
        bool regular;
    } kinds[] = {{E::BrokenBuilding, false}, {E::BrokenBuilding, true}, {E::DirtyBuilding, false},
                 {E::DirtyBuilding, true},   {E::Letter, false},        {E::Letter, true},
                 {E::Resources, false},      {E::Resources, true},      {E::WeatherEffect, true}};
    // Reading must not start any request, so every one is neither running nor paused.
    for (uint32_t i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events.get(i)->getEvent(), kinds[i].event);
        EXPECT_EQ(events.get(i)->isRegular(), kinds[i].regular);
        EXPECT_FALSE(events.get(i)->isRunning());
        EXPECT_FALSE(events.get(i)->isPaused());
    }
    const GRandomEventRequest& broken = *events.get(0);
    // A one-shot request is timed by TimeRange, while a regular one uses First, Last and Period
    // ranges, as the next request shows.
    EXPECT_EQ(broken.TimeRange, (GIntRange{3000, 6000}));
    EXPECT_EQ(levelConfigurationNames(broken.BuildingTypes), (std::vector<std::string>{"Cottage1"}));
    EXPECT_EQ(levelConfigurationNames(broken.PlaceNames), (std::vector<std::string>{"Place1"}));
    const GRandomEventRequest& regularBroken = *events.get(1);
    EXPECT_EQ(regularBroken.FirstTimeRange, (GIntRange{60000, 90000}));
    // A range whose min equals its max gives a fixed time rather than a random one.
    EXPECT_EQ(regularBroken.LastTimeRange, (GIntRange{600000, 600000}));
    EXPECT_EQ(regularBroken.PeriodRange, (GIntRange{30000, 45000}));
    EXPECT_EQ(levelConfigurationNames(regularBroken.BuildingTypes), (std::vector<std::string>{"Bakery1", "Smithy1"}));
    EXPECT_EQ(events.get(3)->FirstTimeRange, (GIntRange{0, 0}));
    const GRandomEventRequest& letter = *events.get(4);
    EXPECT_EQ(letter.MoneyRange, (GFloatRange{0.5f, 1.5f}));
    EXPECT_EQ(letter.WaitTimeRange, (GFloatRange{10000.0f, 20000.0f}));
    EXPECT_FLOAT_EQ(events.get(5)->WaitTimeRange.min, 15000.5f);
    const GRandomEventRequest& pile = *events.get(6);
    EXPECT_EQ(pile.Template, CName("Pile"));
    EXPECT_EQ(pile.WaitTimeRange, (GFloatRange{30000.0f, 30000.0f}));
    // ResourceRanges always holds the three resource names, and a resource the pile does not give
    // gets the range {0, 0}, as Money shows.
    ASSERT_EQ(pile.ResourceRanges.size(), 3u) << "all three ranges, given or not";
    EXPECT_EQ(pile.ResourceRanges.find(CName("Materials"))->value, (GIntRange{5, 10}));
    EXPECT_EQ(pile.ResourceRanges.find(CName("Gold"))->value, (GIntRange{1, 2}));
    EXPECT_EQ(pile.ResourceRanges.find(CName("Money"))->value, (GIntRange{0, 0}));
    EXPECT_EQ(events.get(7)->ResourceRanges.find(CName("Money"))->value, (GIntRange{1000, 2000}));
    const GRandomEventRequest& weather = *events.get(8);
    // Weather carries a duration range and no building filter, so BuildingTypes stays empty.
    EXPECT_EQ(weather.DurationTimeRange, (GIntRange{20000, 40000}));
    EXPECT_EQ(weather.FirstTimeRange, (GIntRange{10000, 10000}));
    EXPECT_TRUE(weather.BuildingTypes.empty());
}

// Each case reads one body and checks three settings; the columns a case does not aim at must keep
// their defaults, 60, 10 and true.
TEST(LevelConfiguration, SettingValuesAtTheirEdges) {
    const struct {
        const char* what;
        const char* body;
        int dayLength;
        int guestsStep;
        bool clockOn;
    } cases[] = {
        {"step 0", "<WorkersIncreaseGuestsStep Value=\"0\"/>", 60, 1, true},
        {"step -5", "<WorkersIncreaseGuestsStep Value=\"-5\"/>", 60, 1, true},
        {"step missing Value", "<WorkersIncreaseGuestsStep/>", 60, 1, true},
        {"day length 0 keeps the default", "<DayLength Value=\"0\"/>", 60, 10, true},
        {"negative day length keeps the last good one", "<DayLength Value=\"30\"/><DayLength Value=\"-4\"/>", 30, 10,
         true},
        {"day length given twice", "<DayLength Value=\"30\"/><DayLength Value=\"90\"/>", 90, 10, true},
        {"clock True", "<IsClockOn Value=\"True\"/>", 60, 10, false},
        {"clock 1", "<IsClockOn Value=\"1\"/>", 60, 10, false},
        {"clock without Value", "<IsClockOn/>", 60, 10, false},
        {"keys compare exactly", "<islockon Value=\"false\"/><daylength Value=\"5\"/>", 60, 10, true},
    };
    // SCOPED_TRACE labels any failure with the case's description, because the same three
    // expectations run for every row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<LevelConfiguration> level = readBody(c.body);
        EXPECT_EQ(level->DayLength, c.dayLength);
        EXPECT_EQ(level->WorkersIncreaseGuestsStep, c.guestsStep);
        EXPECT_EQ(level->IsClockOn, c.clockOn);
    }
}

// Each row names the field to check either through a member pointer, through a resource name, or,
// when both are null, through the first group's Time. The row also gives the expected clamped
// value and the setting name that the single warning line must contain.
TEST(LevelConfiguration, NumbersTheGameCannotWorkWithAreLimitedWhereRead) {
    // Each would overflow a sum or a conversion later (time in milliseconds,
    // the happiness and income totals), spawn workers without end, or leave
    // the level unwinnable (no worker to hire, a stage over before it
    // begins, a town in debt).
    const struct {
        const char* body;
        int LevelConfiguration::*field; // null: `resource`, or else the first group's Time
        const char* resource;
        int expected;
        const char* line;
    } cases[] = {
        {"<InitWorkersCount Value=\"10000\"/>", &LevelConfiguration::InitWorkersCount, nullptr, 1000,
         "InitWorkersCount"},
        {"<InitWorkersCount Value=\"-3\"/>", &LevelConfiguration::InitWorkersCount, nullptr, 0, "InitWorkersCount"},
        {"<InitWorkersLimit Value=\"0\"/>", &LevelConfiguration::InitWorkersLimit, nullptr, 1, "InitWorkersLimit"},
        {"<InitWorkersLimit Value=\"2147483647\"/>", &LevelConfiguration::InitWorkersLimit, nullptr, 1000,
         "InitWorkersLimit"},
        {"<InitHappiness Value=\"2147483647\"/>", &LevelConfiguration::InitHappiness, nullptr, 1000000,
         "InitHappiness"},
        {"<InitHappiness Value=\"-2147483648\"/>", &LevelConfiguration::InitHappiness, nullptr, -1000000,
         "InitHappiness"},
        {"<IncomeBonus1 Value=\"2147483647\"/>", &LevelConfiguration::IncomeBonus1, nullptr, 1000, "IncomeBonus1"},
        {"<IncomeBonus2 Value=\"-2147483648\"/>", &LevelConfiguration::IncomeBonus2, nullptr, -100, "IncomeBonus2"},
        {"<AfterDestroyBonus Value=\"2147483647\"/>", &LevelConfiguration::AfterDestroyBonus, nullptr, 1000,
         "AfterDestroyBonus"},
        {"<WorkersIncreaseGuestsStep Value=\"-5\"/>", &LevelConfiguration::WorkersIncreaseGuestsStep, nullptr, 1,
         "WorkersIncreaseGuestsStep"},
        {"<Objectives><ObjectivesGroup Time=\"2147483647\"/></Objectives>", nullptr, nullptr, 2147483, "Time"},
        {"<Objectives><ObjectivesGroup Time=\"0\"/></Objectives>", nullptr, nullptr, 10, "Time"},
        {"<Objectives><ObjectivesGroup Time=\"-5\"/></Objectives>", nullptr, nullptr, 10, "Time"},
        {"<InitResources><Money Value=\"-2147483648\"/></InitResources>", nullptr, "Money", 0, "InitResources Money"},
        {"<InitResources><Materials Value=\"-1\"/></InitResources>", nullptr, "Materials", 0,
         "InitResources Materials"},
        {"<InitResources><Gold Value=\"2147483647\"/></InitResources>", nullptr, "Gold", 100000000,
         "InitResources Gold"},
    };
    // A LogCapture is created for each case, so the warning count never includes lines from
    // earlier cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        LogCapture log;
        CRefHandle<LevelConfiguration> level = readBody(c.body);
        if (c.field) {
            // The limits these rows expect are InitWorkersCount 0 to 1000, InitWorkersLimit 1 to
            // 1000, InitHappiness within plus or minus 1000000, IncomeBonus1 up to 1000,
            // IncomeBonus2 down to -100, AfterDestroyBonus up to 1000, a guests step of at least
            // 1, resources of at least 0 with Gold up to 100000000, and a group Time from 10 to
            // 2147483.
            EXPECT_EQ((*level).*c.field, c.expected);
        } else if (c.resource) {
            EXPECT_EQ(level->InitResources[CName(c.resource)], c.expected);
        } else {
            ASSERT_NE(level->getGroup(0), nullptr);
            // The upper Time bound keeps the time in milliseconds inside int: 2147483 * 1000 =
            // 2147483000, which is no more than 2147483647.
            EXPECT_EQ(level->getGroup(0)->Time, c.expected);
        }
        // Each clamp must be reported exactly once, not once per read pass or per later use of the
        // value.
        EXPECT_EQ(log.count("out of range"), 1u);
        EXPECT_TRUE(log.contains(c.line));
    }
    // Whole numbers within the ranges, a sign included, pass unchanged and
    // unreported; so does the least int.
    LogCapture log;
    // This body places values exactly on the bounds from the table above; a leading plus sign is
    // accepted, and the second group carries an objective so it is read as a full group rather
    // than an empty one.
    CRefHandle<LevelConfiguration> level =
        readBody("<InitWorkersCount Value=\"1000\"/><InitWorkersLimit Value=\"+1\"/><IncomeBonus2 Value=\"-100\"/>"
                 "<InitResources><Money Value=\"0\"/><Gold Value=\"100000000\"/></InitResources>"
                 "<Objectives><ObjectivesGroup Time=\"2147483\" Score=\"-2147483648\"/><ObjectivesGroup Time=\"10\">"
                 "<Objective Type=\"Workers\" Value=\"7\"/></ObjectivesGroup></Objectives>");
    EXPECT_EQ(level->getGroup(0)->Score, INT32_MIN);
    EXPECT_EQ(level->InitWorkersCount, 1000);
    EXPECT_EQ(level->InitWorkersLimit, 1);
    EXPECT_EQ(level->IncomeBonus2, -100);
    EXPECT_EQ(level->InitResources[CName("Money")], 0);
    EXPECT_EQ(level->InitResources[CName("Gold")], 100000000);
    EXPECT_EQ(level->getGroup(0)->Time, 2147483);
    EXPECT_EQ(level->getGroup(1)->Time, 10);
    // Not a single warning may be written for values that are already within range.
    EXPECT_TRUE(log.lines().empty());
}

// A number written with a fraction or an exponent reads as its value ("2.5"
// as 2, "1e3" as 1000), held in its range (a damaged "1e30" is the largest
// allowed: a stage's time the longest, not the shortest); one with a blank
// before it or after it as the number, as every reader of numbers reads it;
// one with more after its digits as those digits, an empty one as a missing
// one, a setting with no value as 0; one past its range is limited. Each is
// said in one line, naming the value as written and what it was read as.
TEST(LevelConfiguration, NumbersNotWrittenAsTheyReadAreSaidOnce) {
    // Each row pairs a body with the text that must follow the "WRN: Configuration value " prefix
    // in the one warning line it causes.
    const struct {
        const char* body;
        const char* line;
    } cases[] = {
        {"<InitWorkersCount Value=\"1e30\"/>", "out of range, limited to 1000: InitWorkersCount = \"1e30\""},
        {"<InitWorkersCount Value=\" 7\"/>", "with a blank around it, read as 7: InitWorkersCount = \" 7\""},
        {"<InitWorkersCount Value=\"7 \"/>", "with a blank around it, read as 7: InitWorkersCount = \"7 \""},
        {"<InitResources><Money Value=\" 70000\"/></InitResources>",
         "with a blank around it, read as 70000: InitResources Money = \" 70000\""},
        {"<InitResources><Money /></InitResources>", "missing, read as 0: InitResources Money"},
        {"<InitHappiness/>", "missing, read as 0: InitHappiness"},
        {"<Objectives><ObjectivesGroup Time=\" 90\t\"/></Objectives>",
         "with a blank around it, read as 90: ObjectivesGroup Time = \" 90\t\""},
        {"<DayLength Value=\"2.5\"/>", "not a whole number, read as 2: DayLength = \"2.5\""},
        {"<InitResources><Money Value=\"5e5\"/></InitResources>",
         "not a whole number, read as 500000: InitResources Money = \"5e5\""},
        {"<InitResources><Money Value=\"\"/></InitResources>", "empty, read as 0: InitResources Money = \"\""},
        {"<InitResources><Money Value=\"-2147483648\"/></InitResources>",
         "out of range, limited to 0: InitResources Money = \"-2147483648\""},
        {"<Objectives><ObjectivesGroup Time=\"1e3\"/></Objectives>",
         "not a whole number, read as 1000: ObjectivesGroup Time = \"1e3\""},
        {"<Objectives><ObjectivesGroup Time=\"1e30\"/></Objectives>",
         "out of range, limited to 2147483: ObjectivesGroup Time = \"1e30\""},
        {"<Objectives><ObjectivesGroup Time=\"\"/></Objectives>", "empty, read as 120: ObjectivesGroup Time = \"\""},
        {"<Objectives><ObjectivesGroup Time=\"99999999999\"/></Objectives>",
         "out of range, limited to 2147483: ObjectivesGroup Time = \"99999999999\""},
        {"<Objectives><ObjectivesGroup Score=\"-2147483649\"/></Objectives>",
         "out of range, limited to -2147483648: ObjectivesGroup Score = \"-2147483649\""},
        {"<Objectives><ObjectivesGroup><Objective Type=\"Workers\" Value=\"1e30\"/></ObjectivesGroup></Objectives>",
         "out of range, limited to 2147483647: Objective Workers Value = \"1e30\""},
        {"<Objectives><ObjectivesGroup><Objective Type=\"HaveTypedBuildingsCount\" Value=\"2x\" "
         "BuildingTypes=\"Shop1\"/></ObjectivesGroup></Objectives>",
         "not a whole number, read as 2: Objective HaveTypedBuildingsCount Value = \"2x\""},
        // The goals and modifiers held as fractions read the same way.
        {"<Objectives><ObjectivesGroup><Objective Type=\"Money\" Value=\" 70000\"/></ObjectivesGroup></Objectives>",
         "with a blank around it, read as 70000: Objective Money Value = \" 70000\""},
        {"<Objectives><ObjectivesGroup><Objective Type=\"Money\" Value=\"70000 \"/></ObjectivesGroup></Objectives>",
         "with a blank around it, read as 70000: Objective Money Value = \"70000 \""},
        {"<Objectives><ObjectivesGroup><Objective Type=\"Gold\" Value=\" 250\"/></ObjectivesGroup></Objectives>",
         "with a blank around it, read as 250: Objective Gold Value = \" 250\""},
        {"<Objectives><ObjectivesGroup><Objective Type=\"Income\" Value=\"1500\t\"/></ObjectivesGroup></Objectives>",
         "with a blank around it, read as 1500: Objective Income Value = \"1500\t\""},
        {"<Objectives><ObjectivesGroup><Objective Type=\"Money\" Value=\"lots\"/></ObjectivesGroup></Objectives>",
         "not a number, read as 0: Objective Money Value = \"lots\""},
        {"<Objectives><ObjectivesGroup><Objective Type=\"Gold\" Value=\"\"/></ObjectivesGroup></Objectives>",
         "empty, read as 0: Objective Gold Value = \"\""},
        {"<LevelModifiers><Modifier Type=\"GoldM\" Value=\" 1.5\"/></LevelModifiers>",
         "with a blank around it, read as 1.5: Modifier GoldM = \" 1.5\""},
        {"<LevelModifiers><Modifier Type=\"GoldM\"/></LevelModifiers>", "missing, read as 0: Modifier GoldM"},
    };
    // Exactly one log line per body: a value needing two remarks, for example blank and out of
    // range at once, would fail here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        LogCapture log;
        CRefHandle<LevelConfiguration> level = readBody(c.body);
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains(std::string("WRN: Configuration value ") + c.line));
    }
    // A goal written with a blank is that goal, not 0 (a stage met at once);
    // a goal without a Value is said once, as such.
    LogCapture log;
    // The first three objectives each carry a blank and the last three have no Value, so 3 + 3 = 6
    // warning lines are expected. All six objectives are still created.
    CRefHandle<LevelConfiguration> level =
        readBody("<Objectives><ObjectivesGroup><Objective Type=\"Money\" Value=\" 70000\"/>"
                 "<Objective Type=\"Gold\" Value=\"250 \"/><Objective Type=\"Income\" Value=\" 1500\"/>"
                 "<Objective Type=\"Money\"/><Objective Type=\"Gold\"/><Objective Type=\"Income\"/>"
                 "</ObjectivesGroup></Objectives>");
    ASSERT_EQ(level->getGroupCount(), 1u);
    const ObjectivesGroup& group = *level->getGroup(0);
    ASSERT_EQ(group.size(), 6u);
    const auto* money = dynamic_cast<const GObjectiveMoney*>(group.get(0));
    const auto* gold = dynamic_cast<const GObjectiveGold*>(group.get(1));
    const auto* income = dynamic_cast<const GObjectiveIncome*>(group.get(2));
    ASSERT_TRUE(money && gold && income);
    // Exact float equality holds here because these whole numbers are represented exactly in a
    // float.
    EXPECT_EQ(money->Value, 70000.0f);
    EXPECT_EQ(gold->Value, 250.0f);
    EXPECT_EQ(income->Value, 1500.0f);
    EXPECT_EQ(log.lines().size(), 6u);
    // Each objective type without a Value must be named in exactly one line, so a type reported
    // twice or not at all fails here.
    for (const char* type : {"Money", "Gold", "Income"})
        EXPECT_EQ(log.count(std::string("Objective without a Value, its goal is 0: ") + type), 1u) << type;
}

TEST(LevelConfiguration, SelfClosingBlocksReadNoChildren) {
    // Each empty block is followed by a setting that must still be read as a
    // setting of the level, not as a child of the block.
    CRefHandle<LevelConfiguration> level =
        readBody("<InitResources/><DayLength Value=\"30\"/>"
                 "<Objectives/><InitHappiness Value=\"7\"/>"
                 "<RandomEvents/><InitWorkersCount Value=\"3\"/>"
                 "<Objectives><ObjectivesGroup Time=\"50\"/>"
                 "<ObjectivesGroup Time=\"70\"><Objective Type=\"Workers\" Value=\"2\"/></ObjectivesGroup>"
                 "</Objectives>");
    // The empty InitResources block adds nothing. The empty Objectives block is replaced by the
    // later full one, which leaves two groups.
    EXPECT_TRUE(level->InitResources.empty());
    EXPECT_EQ(level->DayLength, 30);
    EXPECT_EQ(level->InitHappiness, 7);
    EXPECT_EQ(level->InitWorkersCount, 3);
    ASSERT_EQ(level->getGroupCount(), 2u);
    EXPECT_EQ(level->getGroup(0)->size(), 0u);
    EXPECT_EQ(level->getGroup(1)->size(), 1u);
    // The total time is 50 + 70 = 120, and the empty first group still counts toward it.
    EXPECT_EQ(level->getTotalTime(), 120);
}

// A later Objectives block replaces all earlier groups, a later InitResources block merges with
// the earlier one by name, and a later ForbiddenBuildings replaces the earlier list, splitting its
// value at each semicolon.
TEST(LevelConfiguration, RepeatedBlocksReplaceGroupsAndAddResources) {
    CRefHandle<LevelConfiguration> level =
        readBody("<Objectives><ObjectivesGroup Time=\"100\"/><ObjectivesGroup Time=\"200\"/></Objectives>"
                 "<InitResources><Money Value=\"5\"/><Gold Value=\"1\"/></InitResources>"
                 "<Objectives><ObjectivesGroup Time=\"300\"/></Objectives>"
                 "<InitResources><Money Value=\"9\"/><Workers/></InitResources>"
                 "<ForbiddenBuildings Value=\"A\"/><ForbiddenBuildings Value=\"B;C\"/>");
    ASSERT_EQ(level->getGroupCount(), 1u);
    EXPECT_EQ(level->getTotalTime(), 300);
    // The three entries are Money, overwritten from 5 to 9; Gold, kept from the first block; and
    // Workers, added with no Value and so read as 0.
    EXPECT_EQ(level->InitResources.size(), 3u);
    EXPECT_EQ(level->InitResources[CName("Money")], 9);
    EXPECT_EQ(level->InitResources[CName("Gold")], 1);
    EXPECT_EQ(level->InitResources[CName("Workers")], 0);
    EXPECT_EQ(levelConfigurationNames(level->ForbiddenBuildings), (std::vector<std::string>{"B", "C"}));
}

// The text ends inside an open objective group with no closing tags, so the reader must stop at
// the end of the input and keep everything it has built so far.
TEST(LevelConfiguration, DocumentCutShortKeepsWhatWasRead) {
    LogCapture log;
    CRefHandle<LevelConfiguration> level =
        readLevel("<Level><DayLength Value=\"20\"/><Objectives><ObjectivesGroup Time=\"80\">"
                  "<Objective Type=\"Money\" Value=\"10\"/>");
    EXPECT_EQ(level->DayLength, 20);
    ASSERT_EQ(level->getGroupCount(), 1u);
    EXPECT_EQ(level->getGroup(0)->size(), 1u);
    EXPECT_EQ(level->getTotalTime(), 80);
    // The truncation is reported once, as "cut short", and not as a separate warning for each
    // unclosed element.
    EXPECT_EQ(log.count("cut short"), 1u);
}

// The level's own modifiers: read in file order, unknown kinds passed over,
// a second block replacing the first; they change the values only when
// applied, and applying them again from the defaults gives the same values.
TEST(LevelConfiguration, LevelModifiersAreReadAndApplyFromTheDefaults) {
    // With no LevelModifiers block the modifier list still exists and is empty, so it can be
    // applied without a null check.
    CRefHandle<LevelConfiguration> none = readLevel("<Level/>");
    ASSERT_NE(none->Modifiers.get(), nullptr);
    EXPECT_EQ(none->Modifiers->size(), 0u);

    CRefHandle<LevelConfiguration> level =
        readBody("<LevelModifiers><Modifier Type=\"GoldM\" Value=\"9\"/></LevelModifiers>"
                 "<LevelModifiers><Modifier Type=\"MaterialPriceM\" Value=\"1.5\"/>"
                 "<Modifier Type=\"materialPriceM\" Value=\"7\"/><Modifier Type=\"WorkersCostA\" Value=\"1\"/>"
                 "<Modifier Type=\"CanBuildingsBroke\" Value=\"0\"/></LevelModifiers>");
    // Three modifiers remain: MaterialPriceM, WorkersCostA and CanBuildingsBroke. GoldM went with
    // the replaced first block, and "materialPriceM" does not match any kind because kinds are
    // compared exactly.
    ASSERT_EQ(level->Modifiers->size(), 3u);
    EXPECT_FLOAT_EQ(level->ModifierValues.MaterialPriceM, 1.0f) << "read, not yet applied";
    // Each pass resets to the defaults and then applies every modifier. Getting the same values on
    // both passes shows the result depends only on the modifier list, not on earlier applications.
    for (int pass = 0; pass < 2; ++pass) {
        level->ModifierValues.reset();
        level->Modifiers->applyAll(level->ModifierValues);
        EXPECT_FLOAT_EQ(level->ModifierValues.MaterialPriceM, 1.5f);
        EXPECT_FLOAT_EQ(level->ModifierValues.GoldM, 1.0f) << "the first block was replaced";
        EXPECT_FLOAT_EQ(level->ModifierValues.WorkersCostA, 1.0f);
        // A Value of "0" turns this flag off, although its default is on.
        EXPECT_FALSE(level->ModifierValues.CanBuildingsBroke);
    }
}
