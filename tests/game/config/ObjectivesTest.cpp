/*
 * Tests level objectives against FakeObjectiveLevel, a level whose resources, places, served
 * guests and history each test fills in by hand. The objectives cover amount goals (money, gold,
 * income, workers, guests, happiness), building goals counted place by place, history-action
 * goals, the minimum-income-bonus goal and ObjectivesGroup. readObjective reads each objective
 * from one self-closed Objective element. The test then asks it for isComplete, count, and its
 * progress, info, hint, action and icon texts. The fixture fills the engine's shared dictionary
 * with the templates those texts use and clears it afterwards. Number grouping also reads that
 * dictionary, so tests that need the default comma clear it first.
 */
#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CString.h"
#include "game/config/GAmountObjectives.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/GNumberText.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/ObjectivesGroup.h"
#include "tests/game/config/ConfigTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A level whose numbers, places and history the test sets.
class FakeObjectiveLevel : public IObjectiveLevel {
public:
    // Looks a resource up by the name's text; a name the test never set reads as 0.
    int getTownHallResource(CName name) const override {
        const auto it = resources.find(name.str().c_str());
        return it == resources.end() ? 0 : it->second;
    }
    int getTownHallWorkers() const override { return workers; }
    float getLevelIncome() const override { return income; }
    int getLevelGuests() const override { return guests; }
    int getLevelExtraGuests() const override { return extraGuests; }
    int getLevelHappiness() const override { return happiness; }
    uint32_t getPlaceCount() const override { return uint32_t(places.size()); }
    GObjectivePlace getPlace(uint32_t index) const override { return places[index]; }
    // A place beyond the end of servedGuests reads as serving no guests.
    int getServedGuests(uint32_t index) const override { return index < servedGuests.size() ? servedGuests[index] : 0; }
    const CArray<GHistoryRecord>& getHistory() const override { return history; }

    // Keyed by the plain string of the resource name, for example "Money" or "Gold".
    std::map<std::string, int> resources;
    int workers = 0;
    float income = 0.0f;
    int guests = 0;
    int extraGuests = 0;
    int happiness = 0;
    // Indexed by getPlace; the index must stay below getPlaceCount, because the vector is read
    // without a check.
    std::vector<GObjectivePlace> places;
    // By place, where given.
    std::vector<int> servedGuests;
    CArray<GHistoryRecord> history;
};

// Type records shared by the tests of this file.
const GBuildingConfig* record(const char* name, GBuildingType kind, int level = 1) {
    // The static vector holds every record for the whole test run, so the raw pointers returned
    // stay valid. Each call adds a new record, even for a name used before.
    static std::vector<CRefHandle<GBuildingConfig>> records;
    CRefHandle<GBuildingConfig> made(new GBuildingConfig);
    made->Name = CName(name);
    made->Kind = kind;
    made->Level = level;
    records.push_back(made);
    return made.get();
}

// Built during static initialisation, before any test runs. Cottage1 and Cottage2 are two
// apartment types, so a level can hold apartments that do not match a Cottage1-only goal.
const GBuildingConfig* const kCottage1 = record("Cottage1", GBuildingType::Apartment);
const GBuildingConfig* const kCottage2 = record("Cottage2", GBuildingType::Apartment);
const GBuildingConfig* const kBakery = record("Bakery1", GBuildingType::Commercial);
const GBuildingConfig* const kSmithy = record("Smithy1", GBuildingType::Produce);
// A building-place record with level 0, used for a place that has nothing built on it.
const GBuildingConfig* const kEmptyPlace = record("Place", GBuildingType::BuildingPlace, 0);

// Only the name and current building are set; every other field keeps its GObjectivePlace default.
// The tests rely on those defaults counting: setting visible, enabled, reachable or
// hasRequiredServices to false stops a cottage being counted.
GObjectivePlace place(const GBuildingConfig* current, const char* name = "Place1") {
    GObjectivePlace p;
    p.name = CName(name);
    p.current = current;
    return p;
}

// Wraps the attributes in a self-closed Objective element and reads it into a new T; an empty
// string gives an objective with no attributes.
template <class T> std::unique_ptr<T> readObjective(const std::string& attributes) {
    auto objective = std::make_unique<T>();
    CRefHandle<CXmlStreamReader> reader = xmlReaderAt("<Objective " + attributes + "/>", u"Objective");
    objective->readFromXml(*reader);
    return objective;
}

// Narrows wide text so it can be compared with the plain string literals in the cases.
std::string objectivesUtf8(const CStringW& text) { return CString(text).c_str(); }

class Objectives : public ::testing::Test {
protected:
    // "#p" in each template marks where the number goes. MoneyDollar wraps money amounts, so 5000
    // shows as "$5,000".
    void SetUp() override {
        CDictionary* dictionary = CEngineManagers::instance().getDictionary();
        dictionary->clear();
        dictionary->set(CString("MoneyDollar"), CStringW(u"$#p"));
        dictionary->set(CString("Obj_Income"), CStringW(u"Earn #p"));
        dictionary->set(CString("Obj_IncomeFull"), CStringW(u"Earn #p a day"));
        dictionary->set(CString("Obj_Workers"), CStringW(u"Hire #p"));
        dictionary->set(CString("Obj_HaveGuests"), CStringW(u"Host #p"));
        dictionary->set(CString("Obj_Happiness"), CStringW(u"Cheer #p"));
    }
    // Clearing stops these entries from reaching tests that expect an empty dictionary.
    void TearDown() override { CEngineManagers::instance().getDictionary()->clear(); }

    FakeObjectiveLevel level;
};

} // namespace

// Worked cases: a gold goal of 1200.5 is shown as "1,200" but is met only at 1201, so completion
// compares against the fractional goal. An income of 99.9 against a goal of 99.9 shows "$100/$99":
// the current amount is rounded and the goal truncated. 99.4 shows "$99/$99" yet is unmet.
// Happiness may go below zero. A missing Value makes the goal 0, which is met at once.
TEST_F(Objectives, AmountKindsAgainstTheLevel) {
    const struct {
        const char* what;
        std::unique_ptr<GObjective> objective;
        void (*setUp)(FakeObjectiveLevel&);
        bool complete;
        const char* progress;
    } cases[] = {
        {"money at the goal", readObjective<GObjectiveMoney>("Value=\"5000\""),
         [](FakeObjectiveLevel& l) { l.resources["Money"] = 5000; }, true, "$5,000/$5,000"},
        {"money one short", readObjective<GObjectiveMoney>("Value=\"5000\""),
         [](FakeObjectiveLevel& l) { l.resources["Money"] = 4999; }, false, "$4,999/$5,000"},
        {"money in millions", readObjective<GObjectiveMoney>("Value=\"2000000\""),
         [](FakeObjectiveLevel& l) { l.resources["Money"] = 1234567; }, false, "$1,234,567/$2,000,000"},
        {"gold with a fraction", readObjective<GObjectiveGold>("Value=\"1200.5\""),
         [](FakeObjectiveLevel& l) { l.resources["Gold"] = 1200; }, false, "1,200/1,200"},
        {"gold above", readObjective<GObjectiveGold>("Value=\"1200.5\""),
         [](FakeObjectiveLevel& l) { l.resources["Gold"] = 1201; }, true, "1,201/1,200"},
        {"income exactly", readObjective<GObjectiveIncome>("Value=\"99.9\""),
         [](FakeObjectiveLevel& l) { l.income = 99.9f; }, true, "$100/$99"},
        {"income just under", readObjective<GObjectiveIncome>("Value=\"99.9\""),
         [](FakeObjectiveLevel& l) { l.income = 99.4f; }, false, "$99/$99"},
        {"workers", readObjective<GObjectiveWorkers>("Value=\"6\""), [](FakeObjectiveLevel& l) { l.workers = 6; }, true,
         "6/6"},
        {"workers short", readObjective<GObjectiveWorkers>("Value=\"6\""), [](FakeObjectiveLevel& l) { l.workers = 5; },
         false, "5/6"},
        {"guests with extra guests", readObjective<GObjectiveGuestsCount>("Value=\"1500\""),
         [](FakeObjectiveLevel& l) {
             // Guests count together with extra guests: 1000 + 500 = 1500 meets the goal, and 1000
             // + 499 falls one short.
             l.guests = 1000;
             l.extraGuests = 500;
         },
         true, "1500/1500"},
        {"guests short", readObjective<GObjectiveGuestsCount>("Value=\"1500\""),
         [](FakeObjectiveLevel& l) {
             l.guests = 1000;
             l.extraGuests = 499;
         },
         false, "1499/1500"},
        {"happiness below zero", readObjective<GObjectiveHappiness>("Value=\"30\""),
         [](FakeObjectiveLevel& l) { l.happiness = -5; }, false, "-5/30"},
        {"happiness", readObjective<GObjectiveHappiness>("Value=\"30\""),
         [](FakeObjectiveLevel& l) { l.happiness = 31; }, true, "31/30"},
        {"missing Value asks for nothing", readObjective<GObjectiveMoney>(""), [](FakeObjectiveLevel&) {}, true,
         "$0/$0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new level so one case's setup cannot reach the next.
        FakeObjectiveLevel fresh;
        c.setUp(fresh);
        EXPECT_EQ(c.objective->isComplete(fresh), c.complete);
        EXPECT_EQ(objectivesUtf8(c.objective->getProgressText(fresh)), c.progress);
    }
}

TEST_F(Objectives, AmountKindsInfoAndHintTexts) {
    const struct {
        std::unique_ptr<GObjective> objective;
        const char* info;
        const char* fullInfo;
        const char* hint;
    } cases[] = {
        {readObjective<GObjectiveMoney>("Value=\"5\" InfoStr=\"%Obj_Cash%\""), "%Obj_Cash%", "%Obj_Cash%",
         "%GamePlay_CompleteHintMoney%"},
        {readObjective<GObjectiveGold>("Value=\"5\" InfoStr=\"Gold!\""), "Gold!", "Gold!",
         "%GamePlay_CompleteHintGold%"},
        {readObjective<GObjectiveIncome>("Value=\"12345.9\" InfoStr=\"ignored\""), "Earn 12,345", "Earn 12,345 a day",
         "%GamePlay_CompleteHintIncome%"},
        {readObjective<GObjectiveWorkers>("Value=\"1200\""), "Hire 1200", "Hire 1200",
         "%GamePlay_CompleteHintWorkers%"},
        {readObjective<GObjectiveGuestsCount>("Value=\"40\""), "Host 40", "Host 40", "%GamePlay_CompleteHintGuests%"},
        {readObjective<GObjectiveHappiness>("Value=\"-3\""), "Cheer -3", "Cheer -3",
         "%GamePlay_CompleteHintHappiness%"},
        {readObjective<GObjectiveHaveTypedBuildingsCount>("Value=\"1\" InfoStr=\"Own\""), "Own", "Own", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        // false asks for the short info text and true for the full one; only Income gives
        // different texts for the two.
        EXPECT_EQ(objectivesUtf8(c.objective->getInfoText(false)), c.info);
        EXPECT_EQ(objectivesUtf8(c.objective->getInfoText(true)), c.fullInfo);
        EXPECT_EQ(objectivesUtf8(c.objective->getHintText()), c.hint);
    }
}

// The delimiter is the first character of the ThousandsDelimiter entry. With no entry it is a
// comma. A line feed or carriage return in first place reads as a blank. An empty entry gives 0,
// and then numbers are not grouped at all.
TEST_F(Objectives, ThousandsDelimiterComesFromTheDictionary) {
    const struct {
        const char* what;
        const char16_t* text; // null: no entry
        char16_t delimiter;
        const char* grouped;
    } cases[] = {
        {"no entry", nullptr, u',', "1,234,567"},
        {"a blank", u" ", u' ', "1 234 567"},
        {"first character only", u".x", u'.', "1.234.567"},
        {"a line feed reads as a blank", u"\n.", u' ', "1 234 567"},
        {"a carriage return reads as a blank", u"\r", u' ', "1 234 567"},
        {"empty: no delimiter", u"", 0, "1234567"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<CDictionary> dictionary(new CDictionary);
        if (c.text)
            dictionary->set(CString("ThousandsDelimiter"), CStringW(c.text));
        // thousandsDelimiterFrom reads whichever dictionary it is given; thousandsDelimiter and
        // groupedNumber are checked separately against the engine's dictionary.
        EXPECT_EQ(thousandsDelimiterFrom(*dictionary), c.delimiter);
        // The numbers follow the engine's dictionary.
        CDictionary* shown = CEngineManagers::instance().getDictionary();
        shown->clear();
        if (c.text)
            shown->set(CString("ThousandsDelimiter"), CStringW(c.text));
        EXPECT_EQ(thousandsDelimiter(), c.delimiter);
        EXPECT_EQ(objectivesUtf8(groupedNumber(1234567)), c.grouped);
        // plainNumber keeps the sign and never groups, whatever the delimiter is.
        EXPECT_EQ(objectivesUtf8(plainNumber(-1234567)), "-1234567");
    }
    // The last case leaves a carriage return in the engine's dictionary, so it is cleared here.
    CEngineManagers::instance().getDictionary()->clear();
}

// Milliseconds round to the nearest second with halves going up: 1499 gives 1 and 1500 gives 2.
// Any positive time under a half still shows 1 (200 gives 1). Zero and negative times show 0.
// Results are grouped, so 3600000 gives "3,600". The largest int, 2147483647, rounds up to
// 2,147,484 without overflowing.
TEST_F(Objectives, TimesReadInWholeSeconds) {
    // Clearing the dictionary makes grouping use the default comma.
    CEngineManagers::instance().getDictionary()->clear();
    const struct {
        int milliseconds;
        const char* shown;
    } cases[] = {
        {12000, "12"}, {18000, "18"},      {1499, "1"},
        {1500, "2"},   {200, "1"},         {0, "0"},
        {-300, "0"},   {3600000, "3,600"}, {2147483647, "2,147,484"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(objectivesUtf8(secondsText(c.milliseconds)), c.shown);
    }
}

TEST_F(Objectives, TypedBuildingsCountPlaceByPlace) {
    const auto damaged = [] {
        GObjectivePlace p = place(kCottage1);
        p.damageState = 2;
        return p;
    };
    const auto withTask = [](const GBuildingConfig* current, const GBuildingConfig* previous, int task) {
        GObjectivePlace p = place(current);
        p.previous = previous;
        p.taskKind = task;
        return p;
    };
    // Copies the place, applies one change to the copy and returns it, so each case can switch off
    // a single field.
    const auto with = [](GObjectivePlace p, void (*change)(GObjectivePlace&)) {
        change(p);
        return p;
    };
    // For a building task the place counts as its previous type, not its new one. Building from
    // nothing, repairing and demolishing all count 0. Empty places and places without a record
    // never count. PlaceNames is a semicolon list. MinServedGuests and MinIncomeBonus are met at
    // equality, and the bonus minimum applies only to apartments, so a bakery with no bonus still
    // counts.
    const struct {
        const char* what;
        const char* attributes;
        GObjectivePlace place;
        int count;
        int servedGuests = 0;
    } cases[] = {
        {"a built cottage", "", place(kCottage1), 1},
        {"another type", "", place(kCottage2), 0},
        {"hidden", "", with(place(kCottage1), [](GObjectivePlace& p) { p.visible = false; }), 0},
        {"disabled", "", with(place(kCottage1), [](GObjectivePlace& p) { p.enabled = false; }), 0},
        {"unreachable", "", with(place(kCottage1), [](GObjectivePlace& p) { p.reachable = false; }), 0},
        {"without its services", "", with(place(kCottage1), [](GObjectivePlace& p) { p.hasRequiredServices = false; }),
         0},
        {"damaged", "", damaged(), 0},
        {"under repair", "", withTask(kCottage1, nullptr, GObjectivePlace::RepairTask), 0},
        {"levelled up counts as its previous type", "", withTask(kCottage2, kCottage1, GObjectivePlace::BuildTask), 1},
        {"not yet as its new type", "BuildingTypes=\"Cottage2\"",
         withTask(kCottage2, kCottage1, GObjectivePlace::BuildTask), 0},
        {"being built from nothing", "", withTask(kCottage1, nullptr, GObjectivePlace::BuildTask), 0},
        {"being demolished", "", withTask(kCottage1, kCottage1, GObjectivePlace::DestroyTask), 0},
        {"an empty place", "BuildingTypes=\"\"", place(kEmptyPlace), 0},
        {"a place without a record", "BuildingTypes=\"\"", place(nullptr), 0},
        {"a place without a record, minimum bonus given", "BuildingTypes=\"\" MinIncomeBonus=\"0\"", place(nullptr), 0},
        {"other place", "PlaceNames=\"Place2;Place3\"", place(kCottage1), 0},
        {"named place", "PlaceNames=\"Place2;Place1\"", place(kCottage1), 1},
        {"too few served guests", "MinServedGuests=\"4\"", place(kCottage1), 0, 3},
        {"enough served guests", "MinServedGuests=\"4\"", place(kCottage1), 1, 4},
        {"income bonus under the minimum", "MinIncomeBonus=\"15\"",
         with(place(kCottage1), [](GObjectivePlace& p) { p.incomeBonus = 14.5f; }), 0},
        {"income bonus at the minimum", "MinIncomeBonus=\"15\"",
         with(place(kCottage1), [](GObjectivePlace& p) { p.incomeBonus = 15.0f; }), 1},
        {"the minimum bonus binds apartments only", "BuildingTypes=\"Bakery1\" MinIncomeBonus=\"15\"", place(kBakery),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases that name no BuildingTypes get Cottage1. Value is always 1, so a count of 1 is
        // exactly what completes the goal.
        const std::string attributes = std::string(c.attributes).find("BuildingTypes") == std::string::npos
                                           ? std::string("Value=\"1\" BuildingTypes=\"Cottage1\" ") + c.attributes
                                           : std::string("Value=\"1\" ") + c.attributes;
        auto objective = readObjective<GObjectiveHaveTypedBuildingsCount>(attributes);
        FakeObjectiveLevel one;
        one.places.push_back(c.place);
        // One served-guests entry per place, lined up with the single place pushed just above.
        one.servedGuests.push_back(c.servedGuests);
        EXPECT_EQ(objective->count(one, true), c.count);
        EXPECT_EQ(objective->isComplete(one), c.count == 1);
    }
}

// Each place's own served guests decide for it: of two cottages, those that
// serve enough count, whichever comes first.
TEST_F(Objectives, TypedBuildingsCountEachPlacesOwnServedGuests) {
    auto objective = readObjective<GObjectiveHaveTypedBuildingsCount>(
        "Value=\"2\" BuildingTypes=\"Cottage1\" MinServedGuests=\"4\"");
    // Two Cottage1 places with Value 2: {3, 4} and {4, 3} both count 1, because each place is
    // judged by its own served guests. {4, 5} counts 2 and completes the goal.
    const struct {
        std::vector<int> served;
        int count;
    } cases[] = {{{3, 4}, 1}, {{4, 3}, 1}, {{4, 5}, 2}, {{0, 3}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.served));
        FakeObjectiveLevel two;
        two.places = {place(kCottage1), place(kCottage1)};
        two.servedGuests = c.served;
        EXPECT_EQ(objective->count(two, true), c.count);
        EXPECT_EQ(objective->isComplete(two), c.count == 2);
    }
}

TEST_F(Objectives, TypedBuildingsCountAgainstEveryApartment) {
    // Two apartments (Cottage1 and Cottage2) and one commercial bakery.
    level.places = {place(kCottage1, "Place1"), place(kCottage2, "Place2"), place(kBakery, "Place3")};

    // Value -1 makes the goal the number of apartments on the level, here 2. Only one of them is
    // Cottage1, so the progress is 1/2.
    auto cottages = readObjective<GObjectiveHaveTypedBuildingsCount>("Value=\"-1\" BuildingTypes=\"Cottage1\"");
    EXPECT_FALSE(cottages->isComplete(level));
    EXPECT_EQ(objectivesUtf8(cottages->getProgressText(level)), "1/2");

    // Without BuildingTypes every building counts, so the bakery also counts: 3 of 2 apartments.
    auto any = readObjective<GObjectiveHaveTypedBuildingsCount>("Value=\"-1\"");
    EXPECT_TRUE(any->isComplete(level)) << "every apartment is also a building of any type";
    EXPECT_EQ(objectivesUtf8(any->getProgressText(level)), "3/2");

    auto two = readObjective<GObjectiveHaveTypedBuildingsCount>("Value=\"2\" BuildingTypes=\"Cottage1;Cottage2\"");
    EXPECT_TRUE(two->isComplete(level));
    EXPECT_EQ(objectivesUtf8(two->getProgressText(level)), "2/2");
}

// Each listed type counts at most Value. Three bakeries give min(3, 2) = 2 and no smithies give 0,
// so the progress is 2 of 2 × 2 = 4.
TEST_F(Objectives, EachTypeCountsUpToValuePerType) {
    auto objective =
        readObjective<GObjectiveHaveEachTypeBuildingsCount>("Value=\"2\" BuildingTypes=\"Bakery1;Smithy1\"");
    level.places = {place(kBakery), place(kBakery), place(kBakery)};
    EXPECT_EQ(objective->count(level), 2);
    EXPECT_FALSE(objective->isComplete(level));
    EXPECT_EQ(objectivesUtf8(objective->getProgressText(level)), "2/4");

    GObjectivePlace brokenSmithy = place(kSmithy);
    brokenSmithy.damageState = 1;
    level.places.push_back(place(kSmithy));
    level.places.push_back(brokenSmithy);
    // 2 bakeries + 2 smithies = 4, so the goal is met.
    EXPECT_TRUE(objective->isComplete(level)) << "a damaged building is still built";
    auto owned = readObjective<GObjectiveHaveEachTypeBuildingsCount>(
        "Value=\"2\" BuildingTypes=\"Bakery1;Smithy1\" MustOwn=\"true\"");
    // With MustOwn the damaged smithy drops out: 2 + 1 = 3.
    EXPECT_EQ(owned->count(level), 3);
    EXPECT_FALSE(owned->isComplete(level)) << "but not owned";

    GObjectivePlace demolished = place(kSmithy);
    demolished.taskKind = GObjectivePlace::DestroyTask;
    // Replaces the damaged smithy with one being demolished. That one does not count, so even
    // without MustOwn the total falls to 3.
    level.places.back() = demolished;
    EXPECT_FALSE(objective->isComplete(level));
}

// A goal of 0 is met at once, so a level whose objective lost its "Value" can
// still be finished; the reader says so once.
TEST_F(Objectives, WithoutValueTheGoalIsZeroAndMetAtOnce) {
    using Make = std::function<std::unique_ptr<GObjective>()>;
    // The null T pointer serves only to pick the type to read. Reading waits until the case runs
    // inside its own LogCapture, so each warning is counted for its own case. Type="Test" is the
    // name the warning quotes.
    const auto kind = []<class T>(T*, const char* attributes) -> Make {
        return [attributes] { return readObjective<T>(std::string("Type=\"Test\" ") + attributes); };
    };
    const struct {
        const char* what;
        Make make;
        bool warns;
    } cases[] = {
        {"money", kind((GObjectiveMoney*)nullptr, ""), true},
        {"gold", kind((GObjectiveGold*)nullptr, ""), true},
        {"income", kind((GObjectiveIncome*)nullptr, ""), true},
        {"workers", kind((GObjectiveWorkers*)nullptr, ""), true},
        {"guests", kind((GObjectiveGuestsCount*)nullptr, ""), true},
        {"happiness", kind((GObjectiveHappiness*)nullptr, ""), true},
        {"typed buildings", kind((GObjectiveHaveTypedBuildingsCount*)nullptr, "BuildingTypes=\"Cottage1\""), true},
        {"each type", kind((GObjectiveHaveEachTypeBuildingsCount*)nullptr, "BuildingTypes=\"Bakery1\""), true},
        {"history actions", kind((GObjectiveTypedHistoryActionsCount*)nullptr, "Action=\"Build\""), true},
        {"history amount alone: a count of 0 is meant",
         kind((GObjectiveTypedHistoryActionsCount*)nullptr, "Action=\"GoldSell\" Amount=\"0\""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        std::unique_ptr<GObjective> objective = c.make();
        // Every kind without a Value, including the history kinds, is expected to be met on an
        // empty level.
        EXPECT_TRUE(objective->isComplete(FakeObjectiveLevel()));
        EXPECT_EQ(log.count("Objective without a Value, its goal is 0: Test"), c.warns ? 1u : 0u);
    }
    LogCapture log;
    EXPECT_TRUE(readObjective<GObjectiveMoney>("Type=\"Money\" Value=\"0\"")->isComplete(FakeObjectiveLevel()));
    EXPECT_TRUE(log.lines().empty()) << "a stated 0 is no fault";
}

TEST_F(Objectives, HistoryActionsCountAndAmount) {
    // Each record holds an action kind, a building type, a place name and an amount.
    const auto add = [this](int kind, const char* type, const char* placeName, int amount) {
        level.history.push_back(GHistoryRecord{kind, CName(type), CName(placeName), amount});
    };
    // With an Amount, GoldSell records add up their amounts: 200 + 250 = 450 of 500. The Build
    // record in between does not count, and a further 50 reaches 500.
    auto sales = readObjective<GObjectiveTypedHistoryActionsCount>("Action=\"GoldSell\" Value=\"0\" Amount=\"500\"");
    add(GHistoryRecord::GoldSell, "", "", 200);
    add(GHistoryRecord::Build, "Cottage1", "Place1", 1000);
    add(GHistoryRecord::GoldSell, "", "", 250);
    EXPECT_FALSE(sales->isComplete(level));
    EXPECT_EQ(objectivesUtf8(sales->getProgressText(level)), "450/500");
    add(GHistoryRecord::GoldSell, "", "", 50);
    EXPECT_TRUE(sales->isComplete(level));

    // Counts Build records whose type is in BuildingTypes and whose place is in PlaceNames. The
    // earlier Cottage1 build at Place1 gives 1 of 2.
    auto builds = readObjective<GObjectiveTypedHistoryActionsCount>(
        "Action=\"Build\" Value=\"2\" BuildingTypes=\"Cottage1;Cottage2\" PlaceNames=\"Place1\"");
    EXPECT_FALSE(builds->isComplete(level));
    EXPECT_EQ(objectivesUtf8(builds->getProgressText(level)), "1/2");
    add(GHistoryRecord::Build, "Cottage2", "Place2", 0);
    add(GHistoryRecord::Build, "Bakery1", "Place1", 0);
    EXPECT_FALSE(builds->isComplete(level)) << "other place, other type";
    add(GHistoryRecord::Build, "Cottage2", "Place1", 0);
    EXPECT_TRUE(builds->isComplete(level));

    // An unknown action is never met; without a Value the goal is 0, met at once.
    const struct {
        const char* attributes;
        bool met;
    } goals[] = {{"Action=\"build\" Value=\"1\"", false}, {"Action=\"Destroy\"", true}, {"", true}};
    // Action names match exactly: "build" is unknown (Action -1) and stays unmet even with Value
    // 1. "Destroy" with no Value, and no attributes at all, are both met at once.
    for (const auto& goal : goals) {
        SCOPED_TRACE(goal.attributes);
        auto objective = readObjective<GObjectiveTypedHistoryActionsCount>(goal.attributes);
        EXPECT_EQ(objective->isComplete(level), goal.met);
    }
    EXPECT_EQ(readObjective<GObjectiveTypedHistoryActionsCount>("Action=\"build\"")->Action, -1);
}

// Only visible apartments that have a record count toward the total. The bakery, the hidden
// cottage and the place without a record are left out, so the total is 2.
TEST_F(Objectives, EveryApartmentAtTheMinimumBonus) {
    auto objective = readObjective<GObjectiveAllBuildingsHaveMinIncomeBonus>("MinIncomeBonus=\"20\"");
    GObjectivePlace rich = place(kCottage1, "Place1");
    rich.incomeBonus = 25.0f;
    GObjectivePlace poor = place(kCottage2, "Place2");
    poor.incomeBonus = 15.0f;
    GObjectivePlace hidden = place(kCottage2, "Place4");
    hidden.visible = false;
    level.places = {rich, poor, place(kBakery, "Place3"), hidden, place(nullptr, "Place5")};
    EXPECT_FALSE(objective->isComplete(level));
    // rich has a bonus of 25, at least 20; poor has 15 and does not reach 20. So 1 of 2.
    EXPECT_EQ(objectivesUtf8(objective->getProgressText(level)), "1/2");

    // Exactly at the minimum counts as met.
    level.places[1].incomeBonus = 20.0f;
    EXPECT_TRUE(objective->isComplete(level));
    level.places[1].taskKind = GObjectivePlace::BuildTask;
    level.places[1].previous = kCottage1;
    EXPECT_FALSE(objective->isComplete(level)) << "busy apartments are not done yet";

    // Narrowing to Place1 and Cottage1 leaves only rich, so the progress is 1/1.
    auto onlyPlace1 = readObjective<GObjectiveAllBuildingsHaveMinIncomeBonus>(
        "MinIncomeBonus=\"20\" PlaceNames=\"Place1\" BuildingTypes=\"Cottage1\"");
    EXPECT_TRUE(onlyPlace1->isComplete(level));
    EXPECT_EQ(objectivesUtf8(onlyPlace1->getProgressText(level)), "1/1");
}

// An explicit Icon wins. Otherwise the icon is the first building type plus ".png", and failing
// that a default for the kind. Only MustOwn="true" in lower case gives the Own text.
// Exception="true" gives the Build text, or ExceptionName when one is given. An empty Icon falls
// back to the default.
TEST_F(Objectives, ActionTextsAndIcons) {
    const struct {
        const char* what;
        std::unique_ptr<GObjective> objective;
        const char16_t* action;
        const char16_t* icon;
    } cases[] = {
        {"own", readObjective<GObjectiveHaveTypedBuildingsCount>("MustOwn=\"true\" BuildingTypes=\"Mill1;Mill2\""),
         u"%Briffings_Own%", u"Mill1.png"},
        {"build", readObjective<GObjectiveHaveTypedBuildingsCount>("MustOwn=\"True\" Icon=\"Own.png\""),
         u"%Briffings_Build%", u"Own.png"},
        {"exception", readObjective<GObjectiveHaveTypedBuildingsCount>("MustOwn=\"true\" Exception=\"true\""),
         u"%Briffings_Build%", u"HaveTypedBuildingsCount.png"},
        {"named exception",
         readObjective<GObjectiveAllBuildingsHaveMinIncomeBonus>("Exception=\"true\" ExceptionName=\"%Fix%\""),
         u"%Fix%", u"HaveTypedBuildingsCount.png"},
        {"exception not exactly true",
         readObjective<GObjectiveAllBuildingsHaveMinIncomeBonus>("Exception=\"yes\" ExceptionName=\"%Fix%\""),
         u"%Briffings_Own%", u"HaveTypedBuildingsCount.png"},
        {"each, owned", readObjective<GObjectiveHaveEachTypeBuildingsCount>("MustOwn=\"true\" BuildingTypes=\"A\""),
         u"%Briffings_Own%", u"HaveEachTypeBuildingsCount.png"},
        {"destroy", readObjective<GObjectiveTypedHistoryActionsCount>("Action=\"Destroy\" BuildingTypes=\"Inn1\""),
         u"%Briffings_Destroy%", u"Inn1.png"},
        {"unique upgrade", readObjective<GObjectiveTypedHistoryActionsCount>("Action=\"UniqUpgrade\""),
         u"%Briffings_UniqUpgrade%", u"TypedHistoryActionsCount.png"},
        {"repair keeps the default",
         readObjective<GObjectiveTypedHistoryActionsCount>("Action=\"Repair\" Icon=\"Wrench.png\""),
         u"scenes/images/GameMenu/GoalIcons/Action", u"Wrench.png"},
        {"amount kinds have none", readObjective<GObjectiveIncome>("Icon=\"\""), u"", u"Income.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.objective->getActionText(), CStringW(c.action));
        // Every icon is looked up under GObjective::IconFolder.
        EXPECT_EQ(c.objective->getIconPath(), CStringW(GObjective::IconFolder) + c.icon);
    }
}

TEST_F(Objectives, GroupStopsAtTheFirstUnmetObjective) {
    CRefHandle<ObjectivesGroup> group(new ObjectivesGroup);
    // "money" is not an exact type name, so that child is skipped and two objectives are kept. The
    // Gold element after the closing tag is outside the group and is not read.
    CRefHandle<CXmlStreamReader> reader =
        xmlReaderAt("<ObjectivesGroup><Objective Type=\"Workers\" Value=\"2\"/><Objective Type=\"money\" Value=\"1\"/>"
                    "<Objective Type=\"Happiness\" Value=\"3\"/></ObjectivesGroup>"
                    "<Objective Type=\"Gold\" Value=\"1\"/>",
                    u"ObjectivesGroup");
    group->readFromXml(*reader);
    ASSERT_EQ(group->size(), 2u);
    // The group is complete only when both Workers and Happiness are met; meeting Workers alone is
    // not enough.
    EXPECT_FALSE(group->isComplete(level));
    level.workers = 2;
    EXPECT_FALSE(group->isComplete(level));
    level.happiness = 3;
    EXPECT_TRUE(group->isComplete(level));
    // A group with no objectives counts as complete.
    EXPECT_TRUE(CRefHandle<ObjectivesGroup>(new ObjectivesGroup)->isComplete(level));
    for (const char16_t* type :
         {u"Money", u"Gold", u"Income", u"Workers", u"GuestsCount", u"Happiness", u"HaveTypedBuildingsCount",
          u"HaveEachTypeBuildingsCount", u"TypedHistoryActionsCount", u"AllBuildingsHaveMinIncomeBonus"})
        EXPECT_TRUE(GObjective::create(CStringW(type))) << objectivesUtf8(CStringW(type));
    // create matches type names exactly, so a lower-case name or an empty name gives null.
    EXPECT_FALSE(GObjective::create(CStringW(u"money")));
    EXPECT_FALSE(GObjective::create(CStringW()));
}
