/*
 * Tests GBuildingNode with gtest, covering its type identity and the chain of building records set
 * on it. It also covers the rules for operating, workers, costs, guests, happiness and sound cues,
 * and how the place binds template children, shows damage icons and star states, answers hover,
 * focus and mouse input, reports walkers and trains to its level, and keeps unique upgrades across
 * a cancelled task. StateLog nodes placed in templates and on the place record every applied state
 * as "Name:State" in one shared log. Tests empty that log with takeLog before the step they check
 * and read it afterwards. PlaceScene builds a scene manager whose template collection holds
 * "House1", and binds a place to it.
 */
#include "game/world/GBuildingNode.h"

#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventReceiver.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GGameMessage.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GEllipseSectorNode.h"
#include "game/nodes/GPolygonNode.h"
#include "game/world/IWorldLevel.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every state applied to a node of this class, as "Name:State" (shared by
// the nodes of one test; templates cloned from it keep the class).
std::vector<std::string>& stateLog() {
    // A function-local static, so one vector lives for the whole test binary. Entries from earlier
    // tests stay until takeLog empties it, which is why tests that compare exact logs call takeLog
    // first.
    static std::vector<std::string> log;
    return log;
}

// std::exchange hands back the log so far and leaves an empty vector in its place. Calling it
// before a step drops older entries, and calling it after the step yields only that step's
// entries.
std::vector<std::string> takeLog() { return std::exchange(stateLog(), {}); }

// Joins the node's name and the state id with a colon, for example "Look" and Done give
// "Look:Done". Both go through str().c_str() so they land in a std::string.
std::string entry(const BaseNode* node, CName state) {
    return std::string(node->getName().str().c_str()) + ":" + state.str().c_str();
}

// A plain BaseNode that pushes an entry for each state reaching it and then lets BaseNode handle
// the state as usual. Both state entry points are logged, so a test can see states whichever way
// the place applies them.
class StateLog : public BaseNode {
public:
    StateLog(const CObjectName& contentName, BaseNode* parent, BaseNode* manager)
        : BaseNode(contentName, parent, manager) {}

    using BaseNode::clone;
    // The using declaration above keeps BaseNode's other clone overloads visible, because an
    // override hides same-named base members. This override returns a StateLog through cloneAs.
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<StateLog>(parent, manager);
    }
    // The entry is pushed before BaseNode acts, so the log follows call order even if BaseNode
    // applies further states in turn.
    void setState(CName id, FallbackFunction fallback, CName reportedId) override {
        stateLog().push_back(entry(this, id));
        BaseNode::setState(id, fallback, reportedId);
    }
    void applyStateRecursive(CName id, FallbackFunction fallback) override {
        stateLog().push_back(entry(this, id));
        BaseNode::applyStateRecursive(id, fallback);
    }

protected:
    // A protected destructor forbids delete and stack instances from outside, so these nodes end
    // only through release.
    ~StateLog() override = default;
};

// Builds a StateLog under parent with no manager, then names and positions it. The creation
// reference is dropped with release, leaving the node to the parent it was constructed under, so
// the returned pointer is only as good as that parent.
StateLog* addLog(BaseNode* parent, const char* name, float x = 0.0f, float y = 0.0f) {
    auto* node = new StateLog(CObjectName(), parent, nullptr);
    node->setName(CName(name));
    node->setPosition(CVector3d(x, y, 0.0f));
    node->release();
    return node;
}

// A free-standing place with no parent and no manager. The CRefHandle ends it when the test's
// scope closes.
CRefHandle<GBuildingNode> makePlace() {
    return CRefHandle<GBuildingNode>(new GBuildingNode(CObjectName(), nullptr, nullptr));
}

// A job whose progress the test sets; counts its cancels.
class StandInTask : public IBuildingTask {
public:
    // Returns the running count, so the first cancel yields 1, the value cancelTask is expected to
    // pass back.
    int cancel() override { return ++cancels; }
    float getProgress() const override { return progress; }
    int cancels = 0;
    // Default progress that getTaskProgress should report while this task is set on a place.
    float progress = 0.25f;

protected:
    ~StandInTask() override = default;
};

} // namespace

// Checks that the factory yields a node of GBuildingNode's own type id that is also a kind of its
// base ids, including the raw ids 5 and 0, but not of MajorOfficeNode. It also checks the defaults
// of a fresh place: update interval 50, task progress 1 with no task, and a record of level 0.
TEST(GBuildingNode, AnswersItsKindsAndItsFactoryName) {
    CRefHandle<BaseNode> node(GBuildingNode::create(CObjectName()));
    EXPECT_EQ(node->getTypeId(), GBuildingNode::TypeId);
    EXPECT_TRUE(node->isKindOf(GBuildingNode::TypeId) && node->isKindOf(GObjectNode::TypeId) && node->isKindOf(5) &&
                node->isKindOf(0));
    EXPECT_FALSE(node->isKindOf(GameTypeIds::MajorOfficeNode));
    EXPECT_EQ(node->getClassName(), u"GBuildingNode");
    // The downcast is taken as valid because the type id was just checked against
    // GBuildingNode::TypeId.
    auto* place = nodeCast<GBuildingNode>(node.get());
    EXPECT_EQ(place->getUpdateInterval(), 50u);
    EXPECT_FLOAT_EQ(place->getTaskProgress(), 1.0f) << "no task";
    ASSERT_NE(place->getType(), nullptr) << "a default record of its own";
    EXPECT_EQ(place->getType()->Level, 0);
}

// Walks setType through three records and then nullptr. After each step it checks the current
// record and the one before it. A nullptr leaves both untouched, and the initial default record
// counts as the previous record after the first step.
TEST(GBuildingNode, SetTypeKeepsThePreviousRecordAndReleasesTheOneBefore) {
    auto place = makePlace();
    auto first = makeBuildingType("Place", GBuildingType::BuildingPlace, 0);
    auto second = makeBuildingType("House1", GBuildingType::Apartment, 1);
    auto third = makeBuildingType("House2", GBuildingType::Apartment, 2);
    const struct {
        GBuildingConfig* type;
        GBuildingConfig* current;
        GBuildingConfig* previous;
    } steps[] = {
        {first.get(), first.get(), nullptr},
        {second.get(), second.get(), first.get()},
        {third.get(), third.get(), second.get()},
        {nullptr, third.get(), second.get()},
    };
    // Captured before any setType, because the first step expects this default record as the
    // previous one.
    GBuildingConfig* original = place->getType();
    for (const auto& s : steps) {
        place->setType(s.type, false, false);
        EXPECT_EQ(place->getType(), s.current);
        if (s.previous)
            EXPECT_EQ(place->getPreviousType(), s.previous);
        else
            EXPECT_EQ(place->getPreviousType(), original);
    }
    // The test's own handle gives 1 for first, so the place holds no reference once first is two
    // steps back. Second still has 2: the test's handle plus the place's hold on it as the
    // previous record.
    EXPECT_EQ(first->referenceCount(), 1) << "released once it fell off the chain";
    EXPECT_EQ(second->referenceCount(), 2);
    EXPECT_EQ(place->getPreviousTypeName(), CName("House1"));
}

// Each row sets reachable and required services to true, so only level, damage, task and
// visibility decide. A place operates only when its record has level above 0, damage is 0, the
// task is none, produce or an active feature, and it is visible.
TEST(GBuildingNode, OperatesOnlyBuiltSoundAndFreeOrWorking) {
    const struct {
        const char* what;
        int level;
        int damage;
        int task;
        bool visible;
        bool operating;
    } cases[] = {
        {"built and idle", 1, 0, 0, true, true},
        {"producing", 1, 0, GBuildingNode::TaskProduce, true, true},
        {"running a feature", 1, 0, GBuildingNode::TaskActiveFeature, true, true},
        {"empty place", 0, 0, 0, true, false},
        {"broken without a task", 1, 1, 0, true, false},
        {"dirty", 1, 2, 0, true, false},
        {"levelling up", 1, 0, GBuildingNode::TaskBuild, true, false},
        {"being destroyed", 1, 0, GBuildingNode::TaskDestroy, true, false},
        {"hidden", 1, 0, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto place = makePlace();
        place->setReachable(true);
        place->setRequiredServices(true);
        auto type = makeBuildingType("House1", GBuildingType::Apartment, c.level);
        place->setType(type.get(), false, false);
        place->setDamageState(c.damage, true);
        place->setTask(c.task, nullptr);
        place->setVisible(c.visible);
        EXPECT_EQ(place->isOperating(), c.operating);
    }
}

// Each count is workers minus the rounded WorkersCostA, with a floor of 1, and with no level scene
// the cost is not applied. 3 - round(1.6) = 1. 3 - round(0.4) = 3. 3 - round(0.5) = 2, so a half
// rounds up. 2 - 5 is clamped to 1. Without a level, 4 stays 4.
TEST(GBuildingNode, WorkerCountsSubtractTheRoundedWorkersCostA) {
    const struct {
        int workers;
        float costA;
        bool withLevel;
        int expected;
    } cases[] = {
        {3, 1.6f, true, 1}, {3, 0.4f, true, 3}, {3, 0.5f, true, 2},
        {1, 0.0f, true, 1}, {2, 5.0f, true, 1}, {4, 2.0f, false, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " less " << c.costA);
        // A fresh level per row, so each row's WorkersCostA stands alone.
        StandInLevel level;
        level.configuration->ModifierValues.WorkersCostA = c.costA;
        auto place = makePlace();
        // Only rows with withLevel attach the level, which is the row that shows the cost is then
        // ignored.
        if (c.withLevel)
            place->setLevelScene(&level);
        auto type = makeBuildingType("Mill", GBuildingType::Produce, 1);
        type->Build.Workers = c.workers;
        type->Repair.Workers = c.workers;
        type->Destroy.Workers = c.workers;
        place->setType(type.get(), false, false);
        EXPECT_EQ(place->getBuildWorkers(), c.expected);
        // Repair takes the record explicitly, while build and destroy read the current record set
        // just above.
        EXPECT_EQ(place->getRepairWorkers(type.get()), c.expected);
        EXPECT_EQ(place->getDestroyWorkers(), c.expected);
    }
}

// Each cost call empties the output map before copying in. Asking for Gold after Materials leaves
// size 1, and the destroy cost, which has no entries, leaves the map empty rather than holding
// Money.
TEST(GBuildingNode, CostsAreCopiesOfTheGivenOrCurrentRecord) {
    auto place = makePlace();
    auto type = makeBuildingType("House1", GBuildingType::Apartment, 1);
    type->Build.Resources[CName("Materials")] = 40;
    type->Repair.Resources[CName("Money")] = 15;
    auto other = makeBuildingType("House2", GBuildingType::Apartment, 2);
    other->Build.Resources[CName("Gold")] = 3;
    place->setType(type.get(), false, false);
    GResourceMap cost;
    place->getBuildCost(cost);
    EXPECT_EQ(cost.size(), 1u);
    EXPECT_EQ(cost[CName("Materials")], 40);
    // The explicit record wins over the current one.
    place->getBuildCost(cost, other.get());
    EXPECT_EQ(cost.size(), 1u);
    EXPECT_EQ(cost[CName("Gold")], 3);
    place->getRepairCost(cost);
    EXPECT_EQ(cost[CName("Money")], 15);
    place->getDestroyCost(cost);
    EXPECT_TRUE(cost.empty());
}

// With GuestsCountM 1.5 an apartment with 5 guests gives floor(5 x 1.5 + 0.5) = floor(8.0) = 8,
// and a commercial record stays at 5. The guest bonus -20 would take 8 to -12, which is clamped to
// 0. The third bonus argument adds to happiness, so 4 + 2 = 6.
TEST(GBuildingNode, GuestsAndHappiness) {
    StandInLevel level;
    level.configuration->ModifierValues.GuestsCountM = 1.5f;
    auto apartment = makeBuildingType("House1", GBuildingType::Apartment, 1);
    apartment->GuestsCount = 5;
    apartment->Happiness = 4;
    auto shop = makeBuildingType("Shop1", GBuildingType::Commercial, 1);
    shop->GuestsCount = 5;
    shop->Happiness = 4;

    auto place = makePlace();
    place->setLevelScene(&level);
    place->setType(apartment.get(), false, false);
    EXPECT_EQ(place->getGuests(), 8) << "floor(5 x 1.5 + 0.5)";
    EXPECT_EQ(place->getGuests(shop.get()), 5) << "only apartments take GuestsCountM";
    place->setServiceBonuses(0, -20, 2);
    EXPECT_EQ(place->getGuests(), 0) << "never below 0";
    place->setServiceBonuses(0, 0, 2);
    EXPECT_EQ(place->getHappiness(), 6);
    // During a build the previous record counts: the default record from makePlace plus the bonus
    // of 2 gives 2.
    place->setTask(GBuildingNode::TaskBuild, nullptr);
    EXPECT_EQ(place->getHappiness(), 2) << "during a build the previous record (an empty place) counts";
    place->setTask(GBuildingNode::TaskNone, nullptr);
    // Disabling or hiding the place zeroes happiness. Each is undone before the next check so only
    // one condition applies at a time.
    place->setEnabled(false);
    EXPECT_EQ(place->getHappiness(), 0);
    place->setEnabled(true);
    place->setVisible(false);
    EXPECT_EQ(place->getHappiness(), 0);
    place->setVisible(true);
    place->setType(shop.get(), false, false);
    EXPECT_EQ(place->getHappiness(), 0) << "a shop gives none";
}

// Every row uses a Produce record, so only the name, damage and task pick the cue. Damage 1 gives
// "Broken" even while producing. Build, repair and unique upgrade share "Building", and destroy
// gives "ButtonClick". Both lumber mill levels share one work cue, only GoldenMine1 has its mine
// cue, and an active feature has no cue. An idle sound place falls back to the record's
// SelectedSoundCueName.
TEST(GBuildingNode, WorkSoundFollowsDamageTaskAndType) {
    const struct {
        const char* type;
        int damage;
        int task;
        const char* cue;
    } cases[] = {
        {"House1", 0, 0, "HouseSelected"},
        {"House1", 1, GBuildingNode::TaskProduce, "Broken"},
        {"House1", 0, GBuildingNode::TaskBuild, "Building"},
        {"House1", 0, GBuildingNode::TaskRepair, "Building"},
        {"House1", 0, GBuildingNode::TaskUniqueUpgrade, "Building"},
        {"LumberMill2", 0, GBuildingNode::TaskProduce, "WorkedLumberMill"},
        {"LumberMill1", 0, GBuildingNode::TaskProduce, "WorkedLumberMill"},
        {"GoldenMine1", 0, GBuildingNode::TaskProduce, "WorkedGoldenMine"},
        {"GoldenMine2", 0, GBuildingNode::TaskProduce, ""},
        {"House1", 0, GBuildingNode::TaskActiveFeature, ""},
        {"House1", 0, GBuildingNode::TaskDestroy, "ButtonClick"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " task " << c.task);
        auto place = makePlace();
        place->setReachable(true);
        place->setRequiredServices(true);
        auto type = makeBuildingType(c.type, GBuildingType::Produce, 1);
        // Set on every row so the idle row has a selected cue to return and the other rows show it
        // is not used.
        type->SelectedSoundCueName = CName("HouseSelected");
        place->setType(type.get(), false, false);
        place->setDamageState(c.damage, false);
        place->setTask(c.task, nullptr);
        EXPECT_EQ(std::string(place->getSoundCueName().str().c_str()), c.cue);
    }
}

namespace {

// A scene manager with a template collection: damage icons, markers and the
// template "House1" of the place with its own children.
struct PlaceScene {
    // Members end in reverse declaration order, so place is released before the templates and the
    // manager it was built with.
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> templates{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingNode> place;

    // The default gives the house a single arrival point at (10, 50), which several tests rely on.
    explicit PlaceScene(std::vector<std::pair<float, float>> arrivals = {{10.0f, 50.0f}}) {
        // Top-level templates that the place clones by name when a state calls for them, as the
        // template and damage tests check.
        for (const char* name : {"RepairIcon", "DirtyIcon", "UnreachableMarker", "MoneyBurst", "License"})
            (void)addLog(templates.get(), name);
        BaseNode* house = addLog(templates.get(), "House1");
        // The same 100 x 80 bounds as the place, so template child positions and place bounds
        // agree.
        house->setBounds(CVector3d(100.0f, 80.0f, 0.0f));
        // The hit area.
        auto* body = new GPolygonNode(CObjectName(), house, nullptr);
        body->setName(CName("Body"));
        // A rectangle over the whole 100 x 80 bounds, written as x;y pairs. With the place at
        // (200, 100), the press at (230, 130) in the mouse test falls inside it and (10, 10) falls
        // outside.
        body->setVerticesText(CString("0;0,100;0,100;80,0;80"));
        body->release();
        (void)addLog(house, "StarIcons");
        (void)addLog(house, "Selector");
        // Each pair becomes its own WorkerArrivalPosition child. The name repeats, and the place
        // must gather them all.
        for (const auto& [x, y] : arrivals)
            (void)addLog(house, "WorkerArrivalPosition", x, y);
        (void)addLog(house, "WorkerLookPosition", 40.0f, 30.0f);
        templates->onLoaded();
        manager->setTemplateCollection(templates.get());

        // The place is built under the manager so setTemplateName can find "House1" in the
        // collection. It sits at (200, 100) with 100 x 80 bounds.
        place.reset(new GBuildingNode(CObjectName(), nullptr, manager.get()));
        place->setName(CName("Place1"));
        place->setPosition(CVector3d(200.0f, 100.0f, 0.0f));
        place->setBounds(CVector3d(100.0f, 80.0f, 0.0f));
        (void)addLog(place.get(), "Look");
        place->setTemplateName(CName("House1"));
    }

    BaseNode* child(const char* name) const { return place->findChild(CName(name), 1); }
};

// A linear scan, so the order of entries and any repeats do not matter to the checks.
bool hasEntry(const std::vector<std::string>& log, const std::string& wanted) {
    for (const std::string& e : log)
        if (e == wanted)
            return true;
    return false;
}

} // namespace

// Arrival points are the template's child positions moved by the place's (200, 100): (10, 50)
// becomes (210, 150). Points 2 apart merge, while points 3 apart stay separate. A later point near
// an earlier one is dropped and the earlier one is kept. With no children the point is the bottom
// centre of the bounds: 200 + 100 / 2 = 250 and 100 + 80 = 180.
TEST(GBuildingNode, ArrivalPointsCloserThanThreeAreOne) {
    const struct {
        const char* what;
        std::vector<std::pair<float, float>> children;
        std::vector<std::pair<float, float>> points;
    } cases[] = {
        {"2 apart", {{10, 50}, {12, 50}}, {{210, 150}}},
        {"3 apart", {{10, 50}, {13, 50}}, {{210, 150}, {213, 150}}},
        {"a later one near an earlier one", {{10, 50}, {40, 50}, {11, 51}}, {{210, 150}, {240, 150}}},
        {"none: bottom centre of the bounds", {}, {{250, 180}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceScene scene(c.children);
        std::vector<std::pair<float, float>> points;
        for (const CVector2d& p : scene.place->getArrivalPoints())
            points.emplace_back(p.x, p.y);
        EXPECT_EQ(points, c.points);
    }
    PlaceScene scene;
    // The look point is (40, 30) moved by (200, 100), giving (240, 130).
    EXPECT_FLOAT_EQ(scene.place->getLookPoint().x, 240.0f);
    EXPECT_FLOAT_EQ(scene.place->getLookPoint().y, 130.0f);
}

// takeLog first, because PlaceScene's construction is the step whose log is checked here.
TEST(GBuildingNode, TemplateBindsItsChildrenAndMakesTheMissingOnes) {
    takeLog();
    PlaceScene scene;
    GBuildingNode& place = *scene.place;
    ASSERT_NE(place.getTemplateRoot(), nullptr);
    EXPECT_NE(place.getStarIcons(), nullptr);
    EXPECT_NE(place.getSelector(), nullptr);
    // Missing from House1, so it is cloned from the top-level template and hung under the template
    // root. It is visible because with no level there is no path to the place.
    ASSERT_NE(place.getUnreachableMarker(), nullptr) << "cloned from its template";
    EXPECT_EQ(place.getUnreachableMarker()->getParent(), place.getTemplateRoot());
    EXPECT_TRUE(place.getUnreachableMarker()->isVisible()) << "no level, no path: unreachable";
    ASSERT_NE(place.getMoneyBurst(), nullptr);
    // Unlike the marker, the burst is parented to the place itself and starts hidden.
    EXPECT_EQ(place.getMoneyBurst()->getParent(), &place);
    EXPECT_FALSE(place.getMoneyBurst()->isVisible());
    ASSERT_NE(place.getLicenseMarker(), nullptr);
    EXPECT_FALSE(place.getLicenseMarker()->canBeHit());
    EXPECT_EQ(place.getFeatureText(), nullptr) << "no template of that name";
    // The log covers everything since the first takeLog, including the states set while cloning
    // children.
    const auto log = takeLog();
    EXPECT_TRUE(hasEntry(log, "Look:Done"));
    EXPECT_TRUE(hasEntry(log, "License:Disappear"));

    // Applying again binds the same kept children, not new ones.
    BaseNode* burst = place.getMoneyBurst();
    place.setTemplateName(CName("House1"));
    EXPECT_EQ(place.getMoneyBurst(), burst);
    EXPECT_NE(place.getStarIcons(), nullptr);
}

// The setting follows the level number against the last-level list {5, 10, 20}: 3 gives Setting1,
// 12 gives Setting3, and 30, past the list, gives Setting4. Of these rows only 30 shows snow.
TEST(GBuildingNode, SceneryStatesComeFromTheLevelNumber) {
    const struct {
        int levelNumber;
        const char* snow;
        const char* setting;
    } cases[] = {{3, "HideSnow", "Setting1"}, {30, "ShowSnow", "Setting4"}, {12, "HideSnow", "Setting3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levelNumber);
        StandInLevel level;
        level.levelNumber = c.levelNumber;
        // Cleared before filling so only the three listed bounds take part.
        level.global->SettingsLastLevelsNumbers = CArray<int>();
        for (int last : {5, 10, 20})
            level.global->SettingsLastLevelsNumbers.push_back(last);
        PlaceScene scene;
        // The level is attached after PlaceScene already applied the template, so the template is
        // applied again below after takeLog to log states for this level number.
        scene.place->setLevelScene(&level);
        takeLog();
        scene.place->setTemplateName(CName("House1"));
        const auto log = takeLog();
        EXPECT_TRUE(hasEntry(log, std::string("Look:") + c.snow));
        EXPECT_TRUE(hasEntry(log, std::string("Look:") + c.setting));
    }
}

// Breaking is refused while the place is unreachable and lacks its services: the state stays 0
// with no icon. Once both are set, broken gives a RepairIcon under the place and hides the
// unreachable marker. A switch to dirty fades the old icon out and removes it, while the new
// DirtyIcon takes its place.
TEST(GBuildingNode, DamageStatesShowTheirIconsAndRefuseWhatCannotBe) {
    PlaceScene scene;
    GBuildingNode& place = *scene.place;
    place.setDamageState(GBuildingNode::DamageBroken, false);
    EXPECT_EQ(place.getDamageState(), 0) << "unreachable and without its services";
    EXPECT_EQ(place.getDamageIcon(), nullptr);

    place.setReachable(true);
    place.setRequiredServices(true);
    takeLog();
    place.setDamageState(GBuildingNode::DamageBroken, false);
    EXPECT_EQ(place.getDamageState(), 1);
    ASSERT_NE(place.getDamageIcon(), nullptr);
    EXPECT_EQ(place.getDamageIcon()->getName(), CName("RepairIcon"));
    EXPECT_EQ(place.getDamageIcon()->getParent(), &place);
    auto log = takeLog();
    EXPECT_TRUE(hasEntry(log, "RepairIcon:Appear"));
    EXPECT_TRUE(hasEntry(log, "UnreachableMarker:Hide")) << "broken: the marker hides";

    BaseNode* repair = place.getDamageIcon();
    place.setDamageState(GBuildingNode::DamageDirty, false);
    ASSERT_NE(place.getDamageIcon(), nullptr);
    EXPECT_EQ(place.getDamageIcon()->getName(), CName("DirtyIcon"));
    log = takeLog();
    EXPECT_TRUE(hasEntry(log, "RepairIcon:Disappear"));
    EXPECT_TRUE(hasEntry(log, "UnreachableMarker:Show"));
    // The old icon is counted as fading and stays a child until its Disappear ends.
    EXPECT_EQ(place.getFadingIconCount(), 1);
    EXPECT_EQ(repair->getParent(), &place) << "still there while it disappears";
    // One update of 50, the place's update interval, is enough here for the fading icon to be
    // removed from the children.
    EXPECT_TRUE(place.update(50));
    EXPECT_EQ(place.getFadingIconCount(), 0) << "its Disappear has ended: removed, not left hidden";
    EXPECT_EQ(place.findChild(CName("RepairIcon"), 1), nullptr);

    place.setDamageState(GBuildingNode::DamageNone, false);
    EXPECT_EQ(place.getDamageIcon(), nullptr);

    // A place that may not break, or cannot be clicked, stays sound.
    for (bool mayBreak : {false, true}) {
        place.setMayBreak(mayBreak);
        place.setCanBeHit(mayBreak ? false : true);
        place.setDamageState(GBuildingNode::DamageBroken, true);
        EXPECT_EQ(place.getDamageState(), 0);
    }
}

// The wrench of a broken place is the place's own child: a template applied
// again (a new look, a level up) keeps it, and the repair takes it away.
TEST(GBuildingNode, ABrokenPlacesWrenchOutlivesANewTemplateAndGoesWithTheRepair) {
    PlaceScene scene;
    GBuildingNode& place = *scene.place;
    place.setReachable(true);
    place.setRequiredServices(true);
    place.setDamageState(GBuildingNode::DamageBroken, false);
    ASSERT_NE(place.getDamageIcon(), nullptr);
    // Counts direct children named RepairIcon, so a duplicate wrench after the new template would
    // show as 2.
    auto wrenches = [&place] {
        int count = 0;
        for (const BaseNode* child : place.getChildren())
            count += child->getName() == CName("RepairIcon") ? 1 : 0;
        return count;
    };
    place.setTemplateName(CName("House1"));
    EXPECT_TRUE(place.update(50));
    EXPECT_EQ(wrenches(), 1);
    EXPECT_NE(place.getDamageIcon(), nullptr) << "the still broken place lost its wrench";
    place.setReachable(true);
    place.setDamageState(GBuildingNode::DamageNone, true);
    EXPECT_TRUE(place.update(50));
    EXPECT_EQ(wrenches(), 0) << "a wrench stays over the repaired place";
}

// A unique building is a ruin only where the level places one: its type
// set on a sound place (as a build from the list sets it) leaves it sound,
// and a ruin keeps its state until it is restored.
TEST(GBuildingNode, AUniqTypeKeepsThePlacesDamageState) {
    // The place is reachable and served so damage states are not refused for that reason. The uniq
    // record set on a sound place leaves it at DamageNone. After DamageRestore, setting the same
    // record again keeps DamageRestore.
    auto place = makePlace();
    auto uniq = makeBuildingType("Castle", GBuildingType::Uniq, 1);
    place->setReachable(true);
    place->setRequiredServices(true);
    place->setType(uniq.get(), false, false);
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageNone);
    place->setDamageState(GBuildingNode::DamageRestore, false);
    place->setType(uniq.get(), false, false);
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageRestore);
}

// Star states carry the record level minus one. During the build of House2 (level 2) the old
// House1 shows as Level0. After the build, House2 shows as Level1. Each transition also logs a
// LevelUp state.
TEST(GBuildingNode, StarsShowTheLevelAndTheOldOneDuringALevelUp) {
    PlaceScene scene;
    GBuildingNode& place = *scene.place;
    auto house1 = makeBuildingType("House1", GBuildingType::Apartment, 1);
    auto house2 = makeBuildingType("House2", GBuildingType::Apartment, 2);
    auto shop = makeBuildingType("Shop1", GBuildingType::Commercial, 1);
    place.setType(house1.get(), false, false);
    BaseNode* stars = place.getStarIcons();
    ASSERT_NE(stars, nullptr);
    EXPECT_TRUE(stars->isVisible());

    // House2 becomes current with House1 as previous before the build task starts, so the build
    // can show the old level.
    place.setType(house2.get(), false, false);
    takeLog();
    place.setTask(GBuildingNode::TaskBuild, nullptr);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"StarIcons:Level0", "StarIcons:LevelUp0"}));
    place.setTask(GBuildingNode::TaskNone, nullptr);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"StarIcons:Level1", "StarIcons:LevelUp0"}));
    // Direct calls to showLevelState with chosen arguments, each checked against the exact entries
    // it logs.
    place.showLevelState(2, true, 0);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"StarIcons:Level1", "StarIcons:LevelUp0", "StarIcons:LevelUp1"}));
    place.showLevelState(3, false, 1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"StarIcons:NextLevel2"}));
    place.showLevelState(4, false, 1);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"StarIcons:Hide"}));

    // A commercial record hides the stars that were visible for the apartment.
    place.setType(shop.get(), false, false);
    EXPECT_FALSE(stars->isVisible()) << "only apartments show stars";
}

// Hover and focus each log their look state on "Look", and dropping hover while focused logs
// FocusKillHover. Once the level is paused neither call logs anything.
TEST(GBuildingNode, HoverAndFocusLooksWaitWhileTheLevelIsPaused) {
    StandInLevel level;
    PlaceScene scene;
    GBuildingNode& place = *scene.place;
    place.setLevelScene(&level);
    takeLog();
    place.setHovered(true);
    EXPECT_TRUE(hasEntry(takeLog(), "Look:NormalHover"));
    place.setFocused(true);
    EXPECT_TRUE(hasEntry(takeLog(), "Look:Focus"));
    place.setHovered(false);
    EXPECT_TRUE(hasEntry(takeLog(), "Look:FocusKillHover"));
    level.paused = true;
    place.setHovered(true);
    place.setFocused(false);
    EXPECT_TRUE(takeLog().empty());
}

TEST(GBuildingNode, PressStartsOnlyOnAnEnabledHitAndAReleaseOverItClicks) {
    PlaceScene scene;
    GBuildingNode& place = *scene.place;
    // Absolute transforms are brought up to date so hit tests use the place's position of (200,
    // 100).
    place.updateAbsoluteTransformation();
    CRefHandle<CEventMouseLeftDown> down(new CEventMouseLeftDown(230, 130));
    CRefHandle<CEventMouseLeftUp> up(new CEventMouseLeftUp(230, 130));
    CRefHandle<CEventMouseLeftDown> away(new CEventMouseLeftDown(10, 10));

    // A press outside the body is refused, and so is a press on a disabled place. Only an enabled
    // hit sets the pressed flag.
    EXPECT_FALSE(place.onMouseDown(away.get()));
    EXPECT_FALSE(place.isPressed());
    place.setEnabled(false);
    EXPECT_FALSE(place.onMouseDown(down.get()));
    EXPECT_FALSE(place.isPressed());
    place.setEnabled(true);
    EXPECT_TRUE(place.onMouseDown(down.get()));
    EXPECT_TRUE(place.isPressed());
    takeLog();
    // The release over the place is not consumed. It still logs the press look and clears the
    // pressed flag.
    EXPECT_FALSE(place.onMouseUp(up.get())) << "a release is never consumed";
    EXPECT_TRUE(hasEntry(takeLog(), "Look:Press")) << "clicked: the click shows the press look";
    EXPECT_FALSE(place.isPressed());
}

// updateIncomeClock expects Face, the sector and Hand as children in that order. The sector's
// second angle and the hand's z rotation are fraction x 360, so 0.25 gives 90. The fill colour for
// each row is checked against the table.
TEST(GBuildingNode, IncomeClockSweepsFromGreenThroughYellowToRed) {
    class CountingSector : public GEllipseSectorNode {
    public:
        CountingSector(BaseNode* parent) : GEllipseSectorNode(CObjectName(), parent, nullptr) {
            // The Alert state is added so the sector has a state of that name to set. Each
            // setState call counts as one alert.
            CRefHandle<CNodeState> alert(new CNodeState(CName("Alert")));
            (void)addState(alert.get());
        }
        void setState(CName id, FallbackFunction fallback, CName reportedId) override {
            ++alerts;
            GEllipseSectorNode::setState(id, fallback, reportedId);
        }
        int alerts = 0;
    };
    CRefHandle<BaseNode> clock(new BaseNode(CObjectName(), nullptr, nullptr));
    (void)addLog(clock.get(), "Face");
    auto* sector = new CountingSector(clock.get());
    // Releasing leaves the sector to the clock it was constructed under. The raw pointer is used
    // only while the clock handle lives.
    sector->release();
    BaseNode* hand = addLog(clock.get(), "Hand");

    const struct {
        float fraction;
        int angle;
        uint32_t color;
    } cases[] = {{0.0f, 0, 0xFF00FF00u},
                 {0.25f, 90, 0xFF7FFF00u},
                 {0.5f, 180, 0xFFFFFF00u},
                 {0.75f, 270, 0xFFFF7F00u},
                 {1.0f, 360, 0xFFFF0000u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        updateIncomeClock(clock.get(), c.fraction);
        EXPECT_EQ(sector->getAngle2(), c.angle);
        EXPECT_EQ(sector->getFillColor(), CColor(c.color));
        EXPECT_FLOAT_EQ(hand->getRotation().z, float(c.angle));
    }
    // Only the fraction 1.0 row is past three quarters, and it produces exactly one state call.
    EXPECT_EQ(sector->alerts, 1) << "Alert once past three quarters";

    CRefHandle<BaseNode> small(new BaseNode(CObjectName(), nullptr, nullptr));
    (void)addLog(small.get(), "Face");
    updateIncomeClock(small.get(), 0.5f); // fewer than three children: nothing
}

// Checks how the place counts walkers and trains and the order of the messages it sends to the
// level's receiver. The train arrival range is fixed at {4000, 4000} so the countdown after a
// train leaves is exactly 4000.
TEST(GBuildingNode, LevelSceneHearsAboutWalkersAndTrains) {
    StandInLevel level;
    auto place = makePlace();
    place->setLevelScene(&level);
    auto type = makeBuildingType("Station", GBuildingType::Service, 1);
    type->TrainArrivalTimeRange = {4000, 4000};
    place->setType(type.get(), false, false);
    CRefHandle<BaseNode> worker(new BaseNode(CObjectName(), nullptr, nullptr));
    CRefHandle<BaseNode> stranger(new BaseNode(CObjectName(), nullptr, nullptr));
    CRefHandle<BaseNode> train(new BaseNode(CObjectName(), nullptr, nullptr));

    // Both adds return 0, and adding the same worker twice lists it once, which the incoming count
    // of 0 after one arrival confirms.
    EXPECT_EQ(place->addIncomingWorker(worker.get()), 0);
    EXPECT_EQ(place->addIncomingWorker(worker.get()), 0) << "listed once";
    place->onWorkerArrived(stranger.get());
    EXPECT_TRUE(level.receiver->messages.empty()) << "a walker not expected changes nothing";
    place->onWorkerArrived(worker.get());
    EXPECT_EQ(place->getWorkersCount(), 1);
    EXPECT_EQ(place->getIncomingWorkersCount(), 0);
    EXPECT_FALSE(worker->isVisible());
    // Time passes between arrival and leaving, so the reset of the time since a worker left to 0
    // is observable.
    static_cast<void>(place->update(500));
    place->onWorkerLeft(worker.get());
    EXPECT_EQ(place->getTimeSinceWorkerLeft(), 0);

    // The train moves from assigned to standing on arrival, and its arrival clears the
    // no-train-yet flag.
    place->onTrainAssigned(train.get());
    place->onTrainArrived(train.get());
    EXPECT_FALSE(place->getNoTrainYet());
    EXPECT_EQ(place->getStandingTrains().size(), 1u);
    EXPECT_TRUE(place->getAssignedTrains().empty());
    static_cast<void>(place->update(1000));
    place->onTrainLeft(train.get());
    EXPECT_EQ(place->getTrainCountdown(), 4000);
    EXPECT_TRUE(place->getStandingTrains().empty());

    auto& messages = level.receiver->messages;
    // Four messages in order: worker arrived, worker left, train arrived, train left. The
    // stranger's arrival added none.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0]->getType(), GWorkerArrivedMessage::TypeId);
    EXPECT_EQ(static_cast<GWorkerArrivedMessage*>(messages[0].get())->getWorker<BaseNode>(), worker.get());
    EXPECT_EQ(messages[1]->getType(), GWorkerLeavedMessage::TypeId);
    EXPECT_EQ(messages[2]->getType(), GTrainArrivedMessage::TypeId);
    auto* left = static_cast<GTrainLeavedMessage*>(messages[3].get());
    ASSERT_EQ(left->getType(), GTrainLeavedMessage::TypeId);
    EXPECT_EQ(left->getBuilding<GBuildingNode>(), place.get());
    EXPECT_EQ(left->getTrain<BaseNode>(), train.get());
    EXPECT_EQ(left->getTrainKey(), 0);
}

// Removing an upgrade that was never applied changes no bonus. With two applied, removing the
// second leaves the first with its income bonus of 10 and drops the guest bonus to 0.
TEST(GBuildingNode, UniqueUpgradesComeAndGoByTheirOwnEntry) {
    CRefHandle<GUniqUpgradeConfig> up1(new GUniqUpgradeConfig);
    up1->Name = CName("IncomeUp");
    up1->UniqUpIncomeBonus = 10;
    CRefHandle<GUniqUpgradeConfig> up2(new GUniqUpgradeConfig);
    up2->Name = CName("GuestsUp");
    up2->UniqUpGuestsBonus = 4;
    auto place = makePlace();
    EXPECT_FALSE(place->hasUniqueUpgrade(CName()));
    place->removeUniqueUpgrade(up1.get());
    EXPECT_EQ(place->getUpgradeIncomeBonus(), 0) << "not applied: nothing taken back";

    place->applyUniqueUpgrade(up1.get());
    place->applyUniqueUpgrade(up2.get());
    EXPECT_TRUE(place->hasUniqueUpgrade(CName()));
    place->removeUniqueUpgrade(up2.get());
    EXPECT_TRUE(place->hasUniqueUpgrade(CName("IncomeUp"))) << "the given upgrade goes, not the first one";
    EXPECT_FALSE(place->hasUniqueUpgrade(CName("GuestsUp")));
    EXPECT_EQ(place->getUpgradeIncomeBonus(), 10);
    EXPECT_EQ(place->getUpgradeGuestsBonus(), 0);
}

// saveCancelState records the two upgrades and the dirty damage. Everything is then undone and the
// record is swapped out and back. The setType call with its second argument true is where the
// saved upgrades, both bonuses and the damage are expected back.
TEST(GBuildingNode, ACancelledTaskBringsBackBothUpgradeBonusesAndTheDamage) {
    CRefHandle<GUniqUpgradeConfig> up1(new GUniqUpgradeConfig);
    up1->Name = CName("IncomeUp");
    up1->UniqUpIncomeBonus = 10;
    CRefHandle<GUniqUpgradeConfig> up2(new GUniqUpgradeConfig);
    up2->Name = CName("GuestsUp");
    up2->UniqUpGuestsBonus = 4;
    auto place = makePlace();
    place->setReachable(true);
    place->setRequiredServices(true);
    auto house = makeBuildingType("House1", GBuildingType::Apartment, 1);
    auto empty = makeBuildingType("Place", GBuildingType::BuildingPlace, 0);
    place->setType(house.get(), false, false);
    place->applyUniqueUpgrade(up1.get());
    place->applyUniqueUpgrade(up2.get());
    place->setDamageState(GBuildingNode::DamageDirty, false);

    place->saveCancelState();
    place->removeUniqueUpgrade(up1.get());
    place->removeUniqueUpgrade(up2.get());
    place->setDamageState(GBuildingNode::DamageNone, false);
    place->setType(empty.get(), false, false);
    place->setType(house.get(), true, false);
    EXPECT_EQ(place->getUpgradeIncomeBonus(), 10);
    EXPECT_EQ(place->getUpgradeGuestsBonus(), 4);
    EXPECT_EQ(place->getUniqueUpgrades().size(), 2u);
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageDirty);
}

// cancelTask returns 0 without a task and the task's own cancel count with one. Setting the task
// kind again with nullptr gives progress 0, not the 1 of a place with no task kind, and drops the
// place's reference so only the test's handle remains.
TEST(GBuildingNode, TasksPreviewsAndTheLevelsQuestions) {
    StandInLevel level;
    auto place = makePlace();
    place->setLevelScene(&level);
    CRefHandle<StandInTask> task(new StandInTask);
    EXPECT_EQ(place->cancelTask(), 0) << "no task";
    place->setTask(GBuildingNode::TaskProduce, task.get());
    EXPECT_FLOAT_EQ(place->getTaskProgress(), 0.25f);
    EXPECT_EQ(place->cancelTask(), 1);
    place->setTask(GBuildingNode::TaskProduce, nullptr);
    EXPECT_FLOAT_EQ(place->getTaskProgress(), 0.0f);
    EXPECT_EQ(task->referenceCount(), 1) << "the place let it go";

    // Each of the three preview calls asks the level to recalculate once, so the count rises by
    // exactly 3.
    const int before = level.recalculations;
    place->setIncomeBonusPreview(12);
    place->clearGuestsBonusPreview();
    auto type = makeBuildingType("House1", GBuildingType::Apartment, 1);
    place->setPreviewType(type.get());
    EXPECT_EQ(level.recalculations, before + 3);
    EXPECT_EQ(place->getIncomeBonusPreview(), 12);
    EXPECT_EQ(place->getPreviewType(), type.get());

    // Arrival point: the chosen one, else the first.
    EXPECT_FLOAT_EQ(place->getArrivalPoint().x, 0.0f);
    place->setChosenArrivalPoint(CVector2d(5.0f, 6.0f));
    EXPECT_FLOAT_EQ(place->getArrivalPoint().y, 6.0f);

    // Random resources need a reachable, served, operating place without one.
    place->setTask(GBuildingNode::TaskNone, nullptr);
    place->setType(type.get(), false, false);
    EXPECT_FALSE(place->canSpawnRandomResource());
    place->setReachable(true);
    place->setRequiredServices(true);
    EXPECT_TRUE(place->canSpawnRandomResource());
    CRefHandle<GBuildingNode> pile(new GBuildingNode(CObjectName(), nullptr, nullptr));
    auto pileType = makeBuildingType("GoldPile", GBuildingType::OnRoad, 1);
    pile->setType(pileType.get(), false, false);
    // The update lets the random resource timer run, so its reset to 0 on attach is observable.
    static_cast<void>(place->update(200));
    place->attachRandomResource(pile.get(), false);
    EXPECT_FALSE(place->canSpawnRandomResource());
    EXPECT_EQ(place->getRandomResourceTimer(), 0);
    // Attaching renames the pile, gives it a WorkerArrivalPosition child, blocks further spawns
    // and sends the level a message naming the place and the pile's record name.
    EXPECT_EQ(pile->getName(), CName("RandomResource"));
    ASSERT_NE(pile->findChild(CName("WorkerArrivalPosition"), 1), nullptr) << "where its workers stand";
    ASSERT_FALSE(level.receiver->messages.empty());
    auto* appeared = static_cast<GRandomResourceAppearedMessage*>(level.receiver->messages.back().get());
    ASSERT_EQ(appeared->getType(), GRandomResourceAppearedMessage::TypeId);
    EXPECT_EQ(appeared->getBuilding<GBuildingNode>(), place.get());
    EXPECT_EQ(appeared->getPileType(), CName("GoldPile"));
}

// The well at place number 0 serves Water over the single offset (1, 0). The needy record requires
// Water, and the check passes for 1 and fails for 2 in this layout. A record with no required
// areas always passes. A provider with a build task, or a place with no level, fails.
TEST(GBuildingNode, RequiredServicesComeFromAnIdleNeighbourThatCoversThePlace) {
    StandInLevel level;
    auto needy = makeBuildingType("House1", GBuildingType::Apartment, 1);
    needy->RequiredServeAreas.push_back(CName("Water"));
    auto well = makeBuildingType("Well", GBuildingType::Service, 1);
    ServeArea area;
    area.Name = CName("Water");
    area.Area.push_back(CVector2di(1, 0));
    well->ServeAreas.push_back(area);

    auto home = makePlace();
    auto provider = makePlace();
    home->setPlaceNumber(1);
    provider->setPlaceNumber(0);
    provider->setType(well.get(), false, false);
    // The level lists both places, and the home looks up its provider through this list.
    level.places = {provider.get(), home.get()};
    home->setLevelScene(&level);
    EXPECT_TRUE(home->isRequiredServiceProvided(1, needy.get()));
    EXPECT_FALSE(home->isRequiredServiceProvided(2, needy.get())) << "not covered";
    auto free = makeBuildingType("Shed", GBuildingType::Service, 1);
    EXPECT_TRUE(home->isRequiredServiceProvided(2, free.get())) << "nothing required";
    provider->setTask(GBuildingNode::TaskBuild, nullptr);
    EXPECT_FALSE(home->isRequiredServiceProvided(1, needy.get())) << "a busy provider serves nobody";
    auto lonely = makePlace();
    EXPECT_FALSE(lonely->isRequiredServiceProvided(1, needy.get())) << "no level";
}

// Luckiness 0 is left out of the property bag, while 1 and -1 are written and read back unchanged.
// A string value under the same key reads as 0 and overwrites an earlier 1. A clone points at the
// same record, not a copy of it.
TEST(GBuildingNode, LuckinessIsWrittenOnlyWhenSetAndCopiesShareTheType) {
    const struct {
        int luckiness;
        bool written;
    } cases[] = {{0, false}, {1, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.luckiness);
        auto place = makePlace();
        place->setLuckinessType(c.luckiness);
        CRefHandle<CPropertyBag> bag(new CPropertyBag);
        place->writeProperties(*bag);
        EXPECT_EQ(bag->indexOf("LuckinessType") >= 0, c.written);
        auto read = makePlace();
        // A fresh place reads the bag, so the value comes only from what was written.
        read->readProperties(*bag);
        EXPECT_EQ(read->getLuckinessType(), c.luckiness);
    }
    CRefHandle<CPropertyBag> odd(new CPropertyBag);
    odd->setString("LuckinessType", CString("lucky"));
    auto place = makePlace();
    place->setLuckinessType(1);
    place->readProperties(*odd);
    EXPECT_EQ(place->getLuckinessType(), 0) << "another kind reads as 0";

    auto type = makeBuildingType("House1", GBuildingType::Apartment, 1);
    place->setType(type.get(), false, false);
    CRefHandle<BaseNode> copy(place->clone(nullptr, nullptr));
    EXPECT_EQ(nodeCast<GBuildingNode>(copy.get())->getType(), type.get());
}

TEST(GBuildingNode, AFocusedPlaceTellsItsParentItChanged) {
    class ParentLog : public BaseNode {
    public:
        // Accepts every event mask and records each type, returning true so nothing passes beyond
        // it.
        ParentLog() : BaseNode(CObjectName(), nullptr, nullptr) { setMask(CEvent::MaskAll); }
        bool handleEvent(CEvent* event) override {
            seen.push_back(event->getType());
            return true;
        }
        std::vector<int32_t> seen;
    };
    CRefHandle<ParentLog> parent(new ParentLog);
    auto* place = new GBuildingNode(CObjectName(), parent.get(), nullptr);
    place->release();
    // Without focus, notifyChanged sends nothing to the parent.
    place->notifyChanged();
    EXPECT_TRUE(parent->seen.empty());
    place->setFocused(true);
    // Whatever setFocused itself sent is cleared, so only the events from notifyChanged are
    // compared.
    parent->seen.clear();
    place->notifyChanged();
    EXPECT_EQ(parent->seen, std::vector<int32_t>{GBuildingChangedMessage::TypeId});
}
