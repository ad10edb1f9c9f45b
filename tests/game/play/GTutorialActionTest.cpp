/*
 * Tests the tutorial step actions, each loaded from one `<Action>` XML element. The fixture owns
 * fake buildings at named places (one with no type) and four named buttons that serve as controls
 * and lists. `offer()` runs an action through one event in the usual order: it sets the buildings,
 * activates, handles the event, updates once, and reports whether the event was taken and whether
 * the step is done. The later tests drive `update`, `activate` and `deactivate` directly. They
 * check timing, the lines the recording level collects from requests, and the level's count of
 * standing buildings.
 */
#include "engine/core/CRefHandle.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/scene/CEventClicked.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/play/GTutorialActions.h"
#include "game/world/GBuildingNode.h"
#include "tests/game/play/TutorialTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds the element text by plain concatenation. For example, `action("Timed", "Time=\"100\"")`
// gives `<Action Type="Timed" Time="100"/>`, and with no attributes a space is left before the
// `/>`.
std::string action(const std::string& type, const std::string& attributes = "") {
    return "<Action Type=\"" + type + "\" " + attributes + "/>";
}

// One event offered to a fresh action: whether it was taken and whether the
// action is then done.
struct Outcome {
    // The value `handleEvent` returned: true keeps the event from going on, so `{taken, not done}`
    // is a refused input and `{not taken, done}` is one let through that also ends the step.
    bool taken;
    bool done;
    // Defaulted equality over both fields lets `EXPECT_EQ` compare whole outcomes, and
    // `operator<<` below prints them, e.g. "taken, waiting", when a row fails.
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << (o.taken ? "taken" : "passed") << ", " << (o.done ? "done" : "waiting");
}

class TutorialActions : public testing::Test {
protected:
    // Takes the raw event from `click`, `choose`, `hover` or a lambda, and holds it in `held` so
    // it is released on every return, including the early one when loading fails. The buildings
    // and the level are set before the event because building actions match only through the
    // buildings they were given. `update(0)` follows so that steps which finish in their update
    // are reported too.
    Outcome offer(const std::string& element, CEvent* event) {
        CRefHandle<CEvent> held(event);
        CRefHandle<GTutorialAction> a = loadAction(element);
        EXPECT_TRUE(a) << element;
        if (!a)
            return {};
        a->setBuildings(&buildings);
        a->activate(level.get());
        const bool taken = a->handleEvent(event);
        a->update(0);
        return {taken, a->isDone()};
    }

    // Each helper returns a new event with no holder yet, so the caller must wrap it, as `offer`
    // does. The list events carry only the node and the item index.
    CEvent* click(ControlNode* control) { return new CEventClicked(control); }
    CEvent* choose(ControlNode* list, int item) { return new CEventListItemClicked(list, item); }
    CEvent* hover(ControlNode* list, int item) { return new CEventListItemHovered(list, item); }

    // Control and list steps match controls by name, so every button gets the name that the
    // elements' `Controls` and `List` attributes use.
    CRefHandle<ButtonNode> makeButton(const char* name) {
        CRefHandle<ButtonNode> node(new ButtonNode(CObjectName(), nullptr, nullptr));
        node->setName(CName(name));
        return node;
    }

    // Members are initialised in declaration order, so `buildings` exists before the `add` calls
    // below it register the four fake buildings.
    FakeBuildings buildings;
    CRefHandle<RecordingLevel> level{new RecordingLevel};
    CRefHandle<FakeBuildingNode> cottage3 = buildings.add("Place3", "Cottage1");
    CRefHandle<FakeBuildingNode> cottage1 = buildings.add("Place1", "Cottage1");
    CRefHandle<FakeBuildingNode> mill2 = buildings.add("Place2", "Mill1");
    // A building with a null type: every building action in these tests refuses it or stays
    // waiting.
    CRefHandle<FakeBuildingNode> untyped = buildings.add("Place4", nullptr);
    CRefHandle<ButtonNode> buildButton = makeButton("BuildButton");
    CRefHandle<ButtonNode> otherButton = makeButton("OtherButton");
    // An ordinary button stands in for a list, since list events only need a control node.
    CRefHandle<ButtonNode> buildList = makeButton("BuildList");
    CRefHandle<ButtonNode> otherList = makeButton("OtherList");
};

} // namespace

// Each row loads a fresh action and offers it one event. Example: the step `Indices="0;1"`
// receives a choice of item 1 from BuildList, so the choice passes and the step is done. Item 2 is
// taken and the step keeps waiting. Hover and completion steps neither take a click nor finish on
// it, while a MouseClick step takes any click or choice but not a hover.
TEST_F(TutorialActions, ClicksAndChoicesGetThroughOnlyWhereTheStepAllows) {
    // The four outcomes, named as the rows use them: `rejected` means the input was swallowed and
    // the step still waits.
    const Outcome passDone{false, true}, rejected{true, false}, waiting{false, false}, takenDone{true, true};
    const struct {
        const char* what;
        std::string element;
        std::function<CEvent*()> event;
        Outcome expected;
    } cases[] = {
        {"any building, a building", action("BuildingPress"), [&] { return click(mill2.get()); }, passDone},
        {"any building, a button", action("BuildingPress"), [&] { return click(buildButton.get()); }, rejected},
        {"any building, a list choice", action("BuildingPress"), [&] { return choose(buildList.get(), 0); }, rejected},
        {"building without a type", action("BuildingPress"), [&] { return click(untyped.get()); }, rejected},
        {"right place", action("BuildingPress", "Places=\"Place3\""), [&] { return click(cottage3.get()); }, passDone},
        {"same type, other place", action("BuildingPress", "Places=\"Place3\""), [&] { return click(cottage1.get()); },
         rejected},
        {"right type", action("BuildingPress", "Buildings=\"Cottage1\""), [&] { return click(cottage1.get()); },
         passDone},
        {"other type", action("BuildingPress", "Buildings=\"Cottage1\""), [&] { return click(mill2.get()); }, rejected},
        // Where a building would serve is the level's to tell; without a
        // level, a serving step takes what it takes without one.
        {"serving, no level", action("BuildingPress", "Serving=\"Shop1\""), [&] { return click(mill2.get()); },
         passDone},
        {"no controls named", action("ControlPress"), [&] { return click(buildButton.get()); }, rejected},
        {"named control", action("ControlPress", "Controls=\"HireButton; BuildButton\""),
         [&] { return click(buildButton.get()); }, passDone},
        {"other control", action("ControlPress", "Controls=\"BuildButton\""), [&] { return click(otherButton.get()); },
         rejected},
        {"control step, a list choice", action("ControlPress", "Controls=\"BuildList\""),
         [&] { return choose(buildList.get(), 1); }, rejected},
        {"list step, a button", action("ListItemPress", "List=\"BuildList\" Indices=\"1\""),
         [&] { return click(buildButton.get()); }, rejected},
        {"list step, the right item", action("ListItemPress", "List=\"BuildList\" Indices=\"0;1\""),
         [&] { return choose(buildList.get(), 1); }, passDone},
        {"list step, another item", action("ListItemPress", "List=\"BuildList\" Indices=\"1\""),
         [&] { return choose(buildList.get(), 2); }, rejected},
        {"list step, another list", action("ListItemPress", "List=\"BuildList\" Indices=\"1\""),
         [&] { return choose(otherList.get(), 1); }, rejected},
        {"hover of the right item", action("ListItemHovered", "List=\"BuildList\" Indices=\"3\""),
         [&] { return hover(buildList.get(), 3); }, passDone},
        {"hover of another item", action("ListItemHovered", "List=\"BuildList\" Indices=\"3\""),
         [&] { return hover(buildList.get(), 2); }, waiting},
        {"hover step, a choice", action("ListItemHovered", "List=\"BuildList\" Indices=\"3\""),
         [&] { return choose(buildList.get(), 3); }, waiting},
        {"any click, a button", action("MouseClick"), [&] { return click(buildButton.get()); }, takenDone},
        {"any click, a list choice", action("MouseClick"), [&] { return choose(buildList.get(), 0); }, takenDone},
        {"any click, a hover", action("MouseClick"), [&] { return hover(buildList.get(), 0); }, waiting},
        {"completion step, a click", action("BuildingCompleted"), [&] { return click(buildButton.get()); }, waiting},
        {"group step, a click", action("ObjectivesGroupCompleted"), [&] { return click(buildButton.get()); }, waiting},
        {"timed step, a click", action("Timed", "Time=\"100\""), [&] { return click(buildButton.get()); }, waiting},
        {"request, a click", action("GenerateLetterRequest"), [&] { return click(buildButton.get()); },
         Outcome{false, true}},
    };
    // The lambda runs inside the loop, so each row gets a new event, and `SCOPED_TRACE` names the
    // failing row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(offer(c.element, c.event()), c.expected);
    }
}

// World messages are never taken, so every row expects `taken` false and only `done` varies. A
// step finishes only on its own message type, with its filters met. For example, a WorkerLeaved
// step ignores an arrival, and a ResourcesProduced step for Mill1 ignores a production at the
// cottage.
TEST_F(TutorialActions, WorldMessagesFinishTheStepsThatWaitForThemAndGoOn) {
    // An empty name list, shared by the dirty and letter events that need one.
    CArray<CName> noNames;
    const struct {
        const char* what;
        std::string element;
        std::function<CEvent*()> event;
        bool done;
    } cases[] = {
        {"produced at a matching building", action("ResourcesProduced", "Buildings=\"Mill1\""),
         [&] { return new GResourcesProducedMessage(mill2.get(), GResourceMap()); }, true},
        {"produced elsewhere", action("ResourcesProduced", "Buildings=\"Mill1\""),
         [&] { return new GResourcesProducedMessage(cottage1.get(), GResourceMap()); }, false},
        {"workers trained", action("WorkersTrained"), [] { return new GWorkersTrainedMessage(2); }, true},
        {"worker at the place", action("WorkerArrived", "Places=\"Place2\""),
         [&] { return new GWorkerArrivedMessage(mill2.get(), nullptr); }, true},
        {"worker left another place", action("WorkerLeaved", "Places=\"Place2\""),
         [&] { return new GWorkerLeavedMessage(cottage3.get(), nullptr); }, false},
        {"worker left the place", action("WorkerLeaved", "Places=\"Place2\""),
         [&] { return new GWorkerLeavedMessage(mill2.get(), nullptr); }, true},
        {"arrival is no leaving", action("WorkerLeaved"),
         [&] { return new GWorkerArrivedMessage(mill2.get(), nullptr); }, false},
        {"train arrived", action("TrainArrived"), [&] { return new GTrainArrivedMessage(mill2.get(), nullptr); }, true},
        {"train left", action("TrainLeaved"), [&] { return new GTrainLeavedMessage(mill2.get(), nullptr, 1); }, true},
        {"building without a type", action("TrainLeaved"),
         [&] { return new GTrainLeavedMessage(untyped.get(), nullptr, 1); }, false},
        {"completed", action("BuildingCompleted", "Buildings=\"Cottage1\""),
         [&] { return new GBuildingCompletedMessage(cottage1.get(), nullptr); }, true},
        {"location done", action("BuildingCompleted", "Places=\"Place2\""),
         [&] { return new GOnRoadLocationDoneMessage(mill2.get(), nullptr, GResourceMap()); }, true},
        {"completed or exists, completed", action("BuildingCompletedOrExist", "Buildings=\"Cottage1\""),
         [&] { return new GBuildingCompletedMessage(cottage3.get(), nullptr); }, true},
        {"group 1 completed", action("ObjectivesGroupCompleted", "GroupIndex=\"1\""),
         [] { return new GObjectivesGroupCompletedMessage(1, 60, 0, 30, CString()); }, true},
        {"group 0 completed", action("ObjectivesGroupCompleted", "GroupIndex=\"1\""),
         [] { return new GObjectivesGroupCompletedMessage(0, 60, 0, 30, CString()); }, false},
        {"dirty request", action("WaitDirty"), [&] { return new GDirtyBuildingEvent(noNames, noNames, false); }, true},
        {"letter request", action("WaitLetter"), [&] { return new GLetterEvent(noNames, noNames, false, {}, {}); },
         true},
        {"dirty is no letter", action("WaitLetter"), [&] { return new GDirtyBuildingEvent(noNames, noNames, false); },
         false},
        {"any pile anywhere", action("RandomResourceAppear"),
         [&] { return new GRandomResourceAppearedMessage(cottage1.get(), CName("Gold")); }, true},
        {"pile of another resource", action("RandomResourceAppear", "Resources=\"Gold\""),
         [&] { return new GRandomResourceAppearedMessage(cottage1.get(), CName("Materials")); }, false},
        {"pile at another type", action("RandomResourceAppear", "Buildings=\"Mill1\" Resources=\"Gold\""),
         [&] { return new GRandomResourceAppearedMessage(cottage1.get(), CName("Gold")); }, false},
        {"pile at the type", action("RandomResourceAppear", "Buildings=\"Mill1\" Resources=\"Gold\""),
         [&] { return new GRandomResourceAppearedMessage(mill2.get(), CName("Gold")); }, true},
    };
    // `taken` is fixed at false for every row; only the expected `done` comes from the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(offer(c.element, c.event()), (Outcome{false, c.done}));
    }
}

// Without `setBuildings` or `activate`, a press on a typed building is still swallowed but matches
// nothing, so the step stays undone.
TEST_F(TutorialActions, WithoutTheScreensBuildingsNoBuildingMatches) {
    CRefHandle<GTutorialAction> a = loadAction(action("BuildingPress"));
    CRefHandle<CEvent> event(click(cottage1.get()));
    EXPECT_TRUE(a->handleEvent(event.get())) << "refused";
    EXPECT_FALSE(a->isDone());
}

// As in the game, where no screen answers for buildings: a building place
// of the world is asked for its own type by every building action. An empty
// place is pressed for what the next steps build on it: only one the
// workers can reach will do.
TEST_F(TutorialActions, AWorldBuildingPlaceAnswersWithItsOwnType) {
    // Builds real building nodes instead of fakes. Place7 gets the Cottage1 config, and two
    // unnamed nodes get the BuildingPlace config, of which only `reached` is made reachable.
    CRefHandle<GBuildingConfig> cottage(new GBuildingConfig);
    cottage->Name = CName("Cottage1");
    cottage->Level = 1;
    CRefHandle<GBuildingNode> place(new GBuildingNode(CObjectName(), nullptr, nullptr));
    place->setName(CName("Place7"));
    place->setType(cottage.get(), false, false);
    CRefHandle<GBuildingConfig> empty(new GBuildingConfig);
    empty->Name = CName("BuildingPlace");
    CRefHandle<GBuildingNode> reached(new GBuildingNode(CObjectName(), nullptr, nullptr));
    CRefHandle<GBuildingNode> cutOff(new GBuildingNode(CObjectName(), nullptr, nullptr));
    // Both empty places share one config, so `setReachable` is the only difference between them.
    for (GBuildingNode* free : {reached.get(), cutOff.get()})
        free->setType(empty.get(), false, false);
    reached->setReachable(true);
    // The two event makers are shared by several rows; each call makes a new event at Place7.
    auto clicked = [&] { return click(place.get()); };
    auto pile = [&] { return new GRandomResourceAppearedMessage(place.get(), CName("Gold")); };
    const struct {
        const char* what;
        std::string element;
        std::function<CEvent*()> event;
        bool done;
    } cases[] = {
        {"its type", action("BuildingPress", "Buildings=\"Cottage1\""), clicked, true},
        {"its place", action("BuildingPress", "Places=\"Place7\""), clicked, true},
        {"another type", action("BuildingPress", "Buildings=\"Mill1\""), clicked, false},
        {"a built place the workers cannot reach", action("BuildingPress"), clicked, true},
        {"an empty place they reach", action("BuildingPress", "Buildings=\"BuildingPlace\""),
         [&] { return click(reached.get()); }, true},
        {"an empty place they cannot reach", action("BuildingPress", "Buildings=\"BuildingPlace\""),
         [&] { return click(cutOff.get()); }, false},
        {"a pile at it", action("RandomResourceAppear"), pile, true},
        {"a pile at its type", action("RandomResourceAppear", "Buildings=\"Cottage1\" Resources=\"Gold\""), pile, true},
        {"a pile at another type", action("RandomResourceAppear", "Buildings=\"Mill1\""), pile, false},
    };
    // `setBuildings` is never called here, so every match rests on what the node itself answers.
    // The `handleEvent` result is ignored and only `isDone` after one update is checked. For
    // example, the unreachable empty place stays undone while the reachable one is done.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<GTutorialAction> a = loadAction(c.element);
        a->activate(level.get());
        CRefHandle<CEvent> event(c.event());
        (void)a->handleEvent(event.get());
        a->update(0);
        EXPECT_EQ(a->isDone(), c.done);
    }
}

// The update deltas add up: 1000 + 1999 = 2999 ms is still short of 3000, and one more millisecond
// reaches it. A later 4,000,000,000 ms step keeps the step done rather than wrapping it back.
TEST_F(TutorialActions, TimedIsDoneOnceItsTimeHasPassedInUpdates) {
    CRefHandle<GTutorialAction> timed = loadAction(action("Timed", "Time=\"3000\""));
    timed->update(1000);
    timed->update(1999);
    EXPECT_FALSE(timed->isDone());
    timed->update(1);
    EXPECT_TRUE(timed->isDone());
    timed->update(4000000000u);
    EXPECT_TRUE(timed->isDone());
    // A missing, zero or negative Time finishes at the first `update(0)`.
    for (const char* element :
         {"<Action Type=\"Timed\"/>", "<Action Type=\"Timed\" Time=\"0\"/>", "<Action Type=\"Timed\" Time=\"-5\"/>"}) {
        SCOPED_TRACE(element);
        CRefHandle<GTutorialAction> instant = loadAction(element);
        instant->update(0);
        EXPECT_TRUE(instant->isDone());
    }
    // The largest signed 32-bit time, 2147483647, is passed by a single unsigned step of
    // 4,000,000,000.
    CRefHandle<GTutorialAction> longest = loadAction(action("Timed", "Time=\"2147483647\""));
    longest->update(4000000000u);
    EXPECT_TRUE(longest->isDone());
}

// The `shown` lines are those recorded at `activate` and the `left` lines those at `deactivate`.
// With no Value the step pauses while shown and resumes when left. Exactly "true" pauses with
// nothing at the end, while "false", and also "True" with a capital, resume at once. `takeLines`
// is expected to empty the record, so each check sees only the lines since the previous one.
TEST_F(TutorialActions, ThePauseRequestPausesWhileShownOrFromTheHintOn) {
    const struct {
        const char* attributes;
        std::vector<std::string> shown, left;
    } cases[] = {
        {"", {"4128 pause"}, {"4128 resume"}},
        {"Value=\"true\"", {"4128 pause"}, {}},
        {"Value=\"false\"", {"4128 resume"}, {}},
        {"Value=\"True\"", {"4128 resume"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        CRefHandle<GTutorialAction> pause = loadAction(action("GeneratePauseRequest", c.attributes));
        pause->activate(level.get());
        EXPECT_EQ(level->takeLines(), c.shown);
        pause->update(10);
        // A pause request never finishes by update; only leaving the hint ends its effect.
        EXPECT_FALSE(pause->isDone());
        EXPECT_TRUE(level->takeLines().empty());
        pause->deactivate();
        EXPECT_EQ(level->takeLines(), c.left);
    }
}

// Nothing is sent at `activate` or `update`, however long; the request goes at `deactivate`, with
// the value printed to two decimals (0.5 becomes 0.50).
TEST_F(TutorialActions, TheModifierChangesWhenTheHintIsLeft) {
    CRefHandle<GTutorialAction> modifier =
        loadAction(action("LevelModifierRequest", "Modifier=\"BuildTimeM\" Value=\"0.5\""));
    modifier->activate(level.get());
    modifier->update(100000);
    EXPECT_FALSE(modifier->isDone());
    EXPECT_TRUE(level->takeLines().empty());
    modifier->deactivate();
    EXPECT_EQ(level->takeLines(), (std::vector<std::string>{"4129 BuildTimeM=0.50"}));

    // With no attributes, the modifier name is empty and the value is 1.00.
    CRefHandle<GTutorialAction> unset = loadAction(action("LevelModifierRequest"));
    unset->activate(level.get());
    unset->deactivate();
    EXPECT_EQ(level->takeLines(), (std::vector<std::string>{"4129 =1.00"}));
}

// Request steps are done from the moment they load. They send nothing at `activate` and exactly
// one line at the first `update`, which carries their type and place filters, and nothing at
// `deactivate`. A missing filter prints as empty, as in the dirty request's "places " and the
// letter request's "types  places".
TEST_F(TutorialActions, BuildingRequestsAreSentAtTheUpdateWithTheirFilters) {
    const struct {
        std::string element;
        std::string line;
    } cases[] = {
        {action("GenerateBrokenBuildingRequest", "BuildingTypes=\"Mill1; Inn1\" PlaceNames=\"Place2\""),
         "4124 types Mill1,Inn1 places Place2"},
        {action("GenerateDirtyBuildingRequest", "BuildingTypes=\"Mill1\""), "4125 types Mill1 places "},
        {action("GenerateLetterRequest", "PlaceNames=\"Place2\""),
         "4126 types  places Place2 money 1.5-2.0 wait 200000000-200000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        CRefHandle<GTutorialAction> request = loadAction(c.element);
        EXPECT_TRUE(request->isDone());
        request->activate(level.get());
        EXPECT_TRUE(level->takeLines().empty());
        request->update(20);
        EXPECT_EQ(level->takeLines(), (std::vector<std::string>{c.line}));
        request->deactivate();
        EXPECT_TRUE(level->takeLines().empty());
    }
}

// `activate(nullptr)` leaves the step with no level to send to. The three generate requests still
// finish, while pause, modifier and completed-or-exist steps stay undone. The fixture's `level`
// was never activated, so its ids must stay empty.
TEST_F(TutorialActions, WithoutAReceiverNothingIsSentAndRequestsStillFinish) {
    const struct {
        const char* type;
        bool finishes;
    } cases[] = {{"GenerateBrokenBuildingRequest", true}, {"GenerateDirtyBuildingRequest", true},
                 {"GenerateLetterRequest", true},         {"GeneratePauseRequest", false},
                 {"LevelModifierRequest", false},         {"BuildingCompletedOrExist", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CRefHandle<GTutorialAction> a = loadAction(action(c.type, "Buildings=\"Cottage1\""));
        a->activate(nullptr);
        a->update(10);
        a->deactivate();
        EXPECT_EQ(a->isDone(), c.finishes);
    }
    EXPECT_TRUE(level->ids.empty());
}

// "A second house": with Count the step waits until the level counts that
// many standing, wherever they stand; one finished says nothing of how many
// there are.
TEST_F(TutorialActions, CompletedOrExistWithACountWaitsForThatManyStanding) {
    // The step counts standing buildings of either listed type through the level, which is set
    // before `activate`. Cottage1 twice reaches the count of 2, and Cottage1 with Mill1 does not.
    // A count of -3 is treated as 1, so one Mill1 finishes it.
    const std::string second = action("BuildingCompletedOrExist", "Buildings=\"Cottage1;Cottage2\" Count=\"2\"");
    const struct {
        const char* what;
        std::string element;
        std::vector<std::string> standing;
        bool done;
    } cases[] = {
        {"one standing", second, {"Cottage1"}, false},
        {"two standing", second, {"Cottage1", "Cottage2"}, true},
        {"two of one type", second, {"Cottage1", "Cottage1", "Mill1"}, true},
        {"another type makes no second", second, {"Cottage1", "Mill1"}, false},
        {"a count below one is one",
         action("BuildingCompletedOrExist", "Buildings=\"Mill1\" Count=\"-3\""),
         {"Mill1"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        level->standing = c.standing;
        CRefHandle<GTutorialAction> a = loadAction(c.element);
        a->activate(level.get());
        a->update(10);
        EXPECT_EQ(a->isDone(), c.done);
    }
    // With a count, a completion message is neither taken nor enough: a single standing Cottage1
    // still leaves the step waiting after it.
    level->standing = {"Cottage1"};
    CRefHandle<GTutorialAction> a = loadAction(second);
    a->setBuildings(&buildings);
    a->activate(level.get());
    CRefHandle<CEvent> completed(new GBuildingCompletedMessage(cottage1.get(), nullptr));
    EXPECT_FALSE(a->handleEvent(completed.get()));
    a->update(10);
    EXPECT_FALSE(a->isDone()) << "the house finished is the one the level counts";
}

// Each update asks the level for the standing buildings, recording one line per question with the
// types and places. Mill1 is standing, so the first update finishes the first step.
TEST_F(TutorialActions, CompletedOrExistAsksTheLevelAtEveryUpdate) {
    level->standing = {"Mill1"};
    CRefHandle<GTutorialAction> standing =
        loadAction(action("BuildingCompletedOrExist", "Buildings=\"Mill1\" Places=\"Place9\""));
    standing->activate(level.get());
    EXPECT_FALSE(standing->isDone());
    standing->update(10);
    EXPECT_TRUE(standing->isDone());
    EXPECT_EQ(level->takeLines(), (std::vector<std::string>{"4130 types Mill1 places Place9"}));

    // With no Buildings list the level's answer never finishes the step, even though it is asked
    // at each update, so two updates give two ids. A completion message of any building still
    // finishes it without being taken.
    CRefHandle<GTutorialAction> any = loadAction(action("BuildingCompletedOrExist"));
    any->setBuildings(&buildings);
    any->activate(level.get());
    any->update(10);
    any->update(10);
    EXPECT_FALSE(any->isDone()) << "an empty list is never answered";
    EXPECT_EQ(level->ids, (std::vector<int32_t>{4130, 4130}));
    CRefHandle<CEvent> completed(new GBuildingCompletedMessage(cottage1.get(), nullptr));
    EXPECT_FALSE(any->handleEvent(completed.get()));
    EXPECT_TRUE(any->isDone());
}
