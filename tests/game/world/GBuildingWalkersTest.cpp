// What a building place keeps track of: walkers on their way and present,
// stagecoaches and the guide, sending them home, its reachability and the
// random resource piles it makes, attaches and lets go on their timers.

#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GWorldMessages.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/world/GBuildingNode.h"
#include "game/world/IBuildingWalker.h"
#include "game/world/IStationTrain.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

// A walker of the kind `typeId` (a worker, the guide or a stagecoach) that
// notes what the place asks of it.
class StandInWalker : public GObjectNode, public IBuildingWalker {
public:
    // A bare walker with no parent. Its only state is the kind it reports, plus the fields below
    // that record calls.
    explicit StandInWalker(int32_t typeId) : GObjectNode(CObjectName(), nullptr, nullptr), m_typeId(typeId) {}

    [[nodiscard]] int32_t getTypeId() const override { return m_typeId; }
    // Falls back to GObjectNode so that checks for base kinds still hold.
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == m_typeId || GObjectNode::isKindOf(id); }

    void setCarrier(BaseNode* stagecoach) override { carrier = stagecoach; }
    int getPassengerCount() const override { return int(passengers.size()); }
    // Casts the index to size_t without a check; callers keep it below getPassengerCount().
    BaseNode* getPassenger(int index) const override { return passengers[size_t(index)]; }
    void addPassenger(BaseNode* worker) override { passengers.push_back(worker); }
    void clearPassengers() override { passengers.clear(); }
    void setCarriesMaterials(bool carries) override { materials = carries; }
    // Records one flag per call, so a test can check both how many times a walker was sent home
    // and whether it left from where it stood.
    void returnHome(bool fromCurrentPosition) override { homeCalls.push_back(fromCurrentPosition); }
    int getVelocity() const override { return velocity; }
    void faceWorkplace(GBuildingNode* /*location*/) override {}
    void sendTo(GBuildingNode* target, bool /*fromCurrentPosition*/) override { sentTo = target; }
    void retarget(GBuildingNode* target, bool /*fromCurrentPosition*/) override { sentTo = target; }
    bool carriesMaterials() const override { return materials; }
    // Returns the walker itself, so resources the place adds to or clears from a walker's store
    // show up on the walker.
    GObjectNode* getStore() override { return this; }

    BaseNode* carrier = nullptr;
    std::vector<BaseNode*> passengers;
    // Starts true, so a test can see the place turn it off when the load counts as income.
    bool materials = true;
    GBuildingNode* sentTo = nullptr;
    std::vector<bool> homeCalls;
    // The speed the place is expected to read when this walker leaves.
    int velocity = 260;

protected:
    // The destructor is protected, so instances can only be made with new and let go through their
    // reference handles.
    ~StandInWalker() override = default;

private:
    int32_t m_typeId;
};

constexpr int32_t kWorker = GameTypeIds::WorkerNode;

// Defaults to a plain worker; pass StagecoachTypeId or GuideTypeId for the other kinds.
CRefHandle<StandInWalker> walker(int32_t typeId = kWorker) {
    return CRefHandle<StandInWalker>(new StandInWalker(typeId));
}

// level is declared before place, so it is destroyed after it and the place's pointer to the level
// stays valid for the place's whole life.
struct Place {
    StandInLevel level;
    CRefHandle<GBuildingNode> place{new GBuildingNode(CObjectName(), nullptr, nullptr)};
    Place() { place->setLevelScene(&level); }
};

} // namespace

// Five riders come in one stagecoach with a guide. The workers count should equal the riders, not
// the coach or the guide, and each arriving walker should send exactly one arrival message.
TEST(GBuildingWalkers, AStagecoachBringsItsRidersAsWorkersPresent) {
    Place p;
    auto coach = walker(GBuildingNode::StagecoachTypeId);
    auto guide = walker(GBuildingNode::GuideTypeId);
    std::vector<CRefHandle<StandInWalker>> riders;
    for (int i = 0; i < 5; ++i) {
        riders.push_back(walker());
        coach->addPassenger(riders.back().get());
    }
    // Walkers are announced as incoming before they arrive, as the place expects.
    p.place->addIncomingWorker(coach.get());
    p.place->addIncomingWorker(guide.get());
    p.place->onWorkerArrived(coach.get());
    p.place->onWorkerArrived(guide.get());
    EXPECT_EQ(p.place->getWorkersCount(), 5);
    EXPECT_EQ(p.place->getStagecoaches().size(), 1u);
    EXPECT_EQ(p.place->getGuides().size(), 1u);
    EXPECT_TRUE(coach->passengers.empty()) << "the riders got off";
    EXPECT_FALSE(coach->isVisible());
    EXPECT_EQ(p.level.receiver->ids(),
              (std::vector<int>{GWorkerArrivedMessage::TypeId, GWorkerArrivedMessage::TypeId}));

    // Changed only just before leaving, so the check below shows the speed is read when the walker
    // leaves.
    coach->velocity = 410;
    p.place->onWorkerLeft(coach.get());
    EXPECT_EQ(p.place->getLeaverVelocity(), 410);
    EXPECT_EQ(p.place->getTimeSinceWorkerLeft(), 0);
}

// There are two coaches, two workers present, and one worker still on its way riding in the second
// coach. Present workers board the first coach only, while the late worker walks home from where
// it is and loses its carrier and load.
TEST(GBuildingWalkers, ReleasedWorkersRideHomeInTheFirstStagecoach) {
    Place p;
    auto coach = walker(GBuildingNode::StagecoachTypeId);
    auto second = walker(GBuildingNode::StagecoachTypeId);
    auto a = walker();
    auto b = walker();
    auto late = walker();
    for (StandInWalker* w : {coach.get(), second.get(), a.get(), b.get(), late.get()})
        p.place->addIncomingWorker(w);
    for (StandInWalker* w : {coach.get(), second.get(), a.get(), b.get()})
        p.place->onWorkerArrived(w);
    // Loads added here let the test show that releasing drops them.
    a->addResource(nameIdMaterials(), 5);
    late->addResource(nameIdGold(), 2);
    late->setCarrier(second.get());

    p.place->releaseWorkers(true);
    EXPECT_EQ(coach->passengers, (std::vector<BaseNode*>{a.get(), b.get()}));
    EXPECT_EQ(a->carrier, coach.get());
    EXPECT_TRUE(a->homeCalls.empty()) << "riders do not walk";
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(a->getResource(nameIdMaterials()), 0) << "carried loads dropped";
    EXPECT_EQ(coach->homeCalls, std::vector<bool>{false}) << "sent home from this place";
    EXPECT_EQ(second->homeCalls, std::vector<bool>{false});
    EXPECT_EQ(late->homeCalls, std::vector<bool>{true}) << "on its way: home from where it is";
    EXPECT_EQ(late->carrier, nullptr);
    EXPECT_EQ(late->getResource(nameIdGold()), 0);
    EXPECT_EQ(p.place->getWorkersCount(), 0);
    EXPECT_EQ(p.place->getIncomingWorkersCount(), 0);
    EXPECT_TRUE(p.place->getStagecoaches().empty());
}

TEST(GBuildingWalkers, AFinishedJobHandsItsOutputToTheFirstBearer) {
    GResourceMap output;
    output[nameIdGold()] = 7;
    // Each case lists who is present and the gold the coach and the first worker should end with.
    // The output of 7 gold goes to the first bearer: the coach if one has arrived, otherwise the
    // first worker present.
    const struct {
        const char* what;
        bool coach;
        int workers;
        bool guide;
        int coachGold;
        int firstWorkerGold;
    } cases[] = {
        {"workers walk home, the first carries it", false, 2, false, 0, 7},
        {"the stagecoach carries it", true, 2, false, 7, 0},
        {"only walkers on their way: nobody gets it", false, 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh place each case, so no walker or message carries over.
        Place p;
        auto coach = walker(GBuildingNode::StagecoachTypeId);
        auto coming = walker();
        std::vector<CRefHandle<StandInWalker>> workers;
        // The coach arrives before any worker, which makes it the first bearer.
        if (c.coach) {
            p.place->addIncomingWorker(coach.get());
            p.place->onWorkerArrived(coach.get());
        }
        for (int i = 0; i < c.workers; ++i) {
            workers.push_back(walker());
            // Three materials each; the first worker should drop them when it takes the output.
            workers.back()->addResource(nameIdMaterials(), 3);
            p.place->addIncomingWorker(workers.back().get());
            p.place->onWorkerArrived(workers.back().get());
        }
        // Announced but never arrived. It is expected to walk home from where it is (true) and to
        // get none of the output.
        p.place->addIncomingWorker(coming.get());
        p.place->releaseWorkersWithResources(output);
        EXPECT_EQ(coach->getResource(nameIdGold()), c.coachGold);
        if (!workers.empty()) {
            EXPECT_EQ(workers[0]->getResource(nameIdGold()), c.firstWorkerGold);
            EXPECT_EQ(workers[0]->getResource(nameIdMaterials()), 0);
            EXPECT_FALSE(workers[0]->materials) << "its load is income";
            EXPECT_EQ(workers[1]->getResource(nameIdGold()), 0);
            // With a coach the workers ride and nobody walks; without one, each walks home once.
            EXPECT_EQ(workers[1]->homeCalls.size(), c.coach ? 0u : 1u);
        }
        EXPECT_EQ(coming->homeCalls, std::vector<bool>{true});
        EXPECT_EQ(coming->getResource(nameIdGold()), 0);
    }
}

namespace {

// A place made from a template with two arrival points 100 apart.
struct ReachScene {
    StandInLevel level;
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> templates{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingNode> townHall{new GBuildingNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingNode> place;

    // Builds the templates in code: a marker, and House1 with bounds 100×80 and two arrival points
    // at x 0 and x 100, y 50. onLoaded runs before the collection reaches the manager.
    ReachScene() {
        auto* marker = new BaseNode(CObjectName(), templates.get(), nullptr);
        marker->setName(CName("UnreachableMarker"));
        marker->release();
        auto* house = new BaseNode(CObjectName(), templates.get(), nullptr);
        house->setName(CName("House1"));
        house->setBounds(CVector3d(100.0f, 80.0f, 0.0f));
        house->release();
        for (float x : {0.0f, 100.0f}) {
            auto* point = new BaseNode(CObjectName(), house, nullptr);
            point->setName(CName("WorkerArrivalPosition"));
            point->setPosition(CVector3d(x, 50.0f, 0.0f));
            point->release();
        }
        templates->onLoaded();
        manager->setTemplateCollection(templates.get());
        // Relative to the place at (200,100), the points lie at (200,150) and (300,150). From
        // (250,400) both are sqrt(50² + 250²) away, a tie.
        townHall->setChosenArrivalPoint(CVector2d(250.0f, 400.0f));
        level.townHall = townHall.get();
        // The manager is passed in at construction and the level is set before the template name,
        // so naming the template alone is expected to give arrival points and a reachability
        // result.
        place.reset(new GBuildingNode(CObjectName(), nullptr, manager.get()));
        place->setPosition(CVector3d(200.0f, 100.0f, 0.0f));
        place->setLevelScene(&level);
        place->setTemplateName(CName("House1"));
    }
};

} // namespace

TEST(GBuildingWalkers, ThePlaceIsReachedAtItsNearestArrivalPoint) {
    ReachScene scene;
    GBuildingNode& place = *scene.place;
    ASSERT_EQ(place.getArrivalPoints().size(), 2u);
    EXPECT_TRUE(place.isReachable());
    // On equal distances the first point, x 200, wins.
    EXPECT_FLOAT_EQ(place.getArrivalPoint().x, 200.0f) << "equal lengths: the first point";
    ASSERT_NE(place.getUnreachableMarker(), nullptr);
    EXPECT_FALSE(place.getUnreachableMarker()->isVisible());

    // From (320,400) the x distances are 120 and 20 while y is the same, so x 300 is nearer.
    scene.townHall->setChosenArrivalPoint(CVector2d(320.0f, 400.0f));
    place.updateReachability();
    EXPECT_FLOAT_EQ(place.getArrivalPoint().x, 300.0f) << "the nearer one";

    // Made unreachable, the place should show its marker but keep the arrival point chosen before.
    scene.level.unreachable = true;
    place.updateReachability();
    EXPECT_FALSE(place.isReachable());
    EXPECT_TRUE(place.getUnreachableMarker()->isVisible());
    EXPECT_FLOAT_EQ(place.getArrivalPoint().x, 300.0f) << "the chosen point stays";
}

namespace {

// A pile of resources: its work state is the test's.
class StandInPile : public GBuildingNode {
public:
    StandInPile() : GBuildingNode(CObjectName(), nullptr, nullptr) {}
    [[nodiscard]] int32_t getTypeId() const override { return OnRoadLocationTypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override {
        return id == OnRoadLocationTypeId || GBuildingNode::isKindOf(id);
    }
    int getWorkState() const override { return workState; }
    void startAppear() override { ++appears; }
    void showNormal() override { ++normals; }

    int workState = WorkAvailable;
    int appears = 0;
    int normals = 0;

protected:
    ~StandInPile() override = default;
};

// A producing building whose piles are stand-ins.
class PileMaker : public GBuildingNode {
public:
    PileMaker() : GBuildingNode(CObjectName(), nullptr, nullptr) {}
    std::vector<StandInPile*> made;

protected:
    ~PileMaker() override = default;
    GBuildingNode* createRandomResourceNode(BaseNode* parent) override {
        CRefHandle<StandInPile> pile(new StandInPile);
        parent->addChild(pile.get());
        made.push_back(pile.get());
        return pile.get();
    }
};

struct PileScene {
    StandInLevel level;
    CRefHandle<BaseNode> locations{new BaseNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<PileMaker> mill{new PileMaker};
    // Equal minimum and maximum in each range below take the randomness out of the draws: the
    // interval is 1000 ms, gold 3 and money 5.
    CRefHandle<GBuildingConfig> type = makeBuildingType("LumberMill1", GBuildingType::Produce, 1);

    PileScene() {
        // Defines GoldPile as a level-1 OnRoad building, the type the piles are expected to take.
        const std::string_view objects = R"(<ObjectsConfiguration>
            <Building><Name Value="GoldPile"/><Type Value="OnRoad"/><Level Value="1"/></Building>
            </ObjectsConfiguration>)";
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(objects.data(), objects.size()));
        EXPECT_TRUE(level.objects->readFromXml(*reader));
        // The node piles are expected to be attached to; the case "no node for the piles" clears
        // it.
        level.onRoadLocations = locations.get();
        type->RandomResource.TimeRange = {1000, 1000};
        type->RandomResource.Template = CName("GoldPile");
        type->RandomResource.GoldRange = {3, 3};
        type->RandomResource.MoneyRange = {5, 5};
        mill->setLevelScene(&level);
        mill->setType(type.get(), false, false);
        mill->setReachable(true);
        mill->setRequiredServices(true);
    }
    // Advances in 50 ms steps and expects each update to return true. An ms that is not a multiple
    // of 50 rounds up; run(30), for example, still runs one 50 ms step.
    void run(int ms) {
        for (int t = 0; t < ms; t += 50)
            EXPECT_TRUE(mill->update(50));
    }
};

} // namespace

TEST(GBuildingWalkers, RandomResourcesAppearAttachAndExpireOnTheirTimers) {
    PileScene scene;
    PileMaker& mill = *scene.mill;
    scene.run(50);
    // The first 50 ms step only draws the 1000 ms interval.
    EXPECT_EQ(mill.getRandomResourceInterval(), 1000) << "the first overrun only draws the interval";
    EXPECT_TRUE(mill.made.empty());
    scene.run(1000);
    EXPECT_TRUE(mill.made.empty()) << "1000 is not above the interval";
    // 1050 ms have now passed since the draw, which is above 1000, so a pile appears.
    scene.run(50);
    ASSERT_EQ(mill.made.size(), 1u);

    StandInPile* pile = mill.made[0];
    // An extra reference keeps the pile alive after the mill lets it go, so its parent and
    // reference count can still be read at the end.
    const CRefHandle<StandInPile> held = CRefHandle<StandInPile>::share(pile);
    EXPECT_EQ(pile->getParent(), scene.locations.get());
    EXPECT_EQ(pile->getName(), CName("RandomResource"));
    ASSERT_NE(pile->getType(), nullptr);
    EXPECT_EQ(pile->getType()->Name, CName("GoldPile"));
    EXPECT_EQ(pile->getGold(), 3);
    EXPECT_EQ(pile->getMoney(), 5);
    EXPECT_EQ(pile->getResource(nameIdMaterials()), 0) << "a range of 0 adds nothing";
    EXPECT_EQ(pile->appears, 1) << "it appears, animated";
    EXPECT_NE(pile->findChild(CName("WorkerArrivalPosition"), 1), nullptr);
    EXPECT_EQ(mill.getRandomResourceTimer(), 0);
    auto& messages = scene.level.receiver->messages;
    ASSERT_EQ(messages.size(), 1u);
    // The static_cast is checked by the type ASSERT on the next line.
    auto* appeared = static_cast<GRandomResourceAppearedMessage*>(messages[0].get());
    ASSERT_EQ(appeared->getType(), GRandomResourceAppearedMessage::TypeId);
    EXPECT_EQ(appeared->getBuilding<GBuildingNode>(), &mill);
    EXPECT_EQ(appeared->getPileType(), CName("GoldPile"));

    scene.run(3000);
    EXPECT_EQ(mill.made.size(), 1u) << "one pile at a time";

    // Collected: done once its work state says so, gone 30 s after its
    // last worker left.
    pile->workState = GBuildingNode::WorkDone;
    CRefHandle<StandInWalker> worker = walker();
    pile->onWorkerLeft(worker.get());
    scene.run(50);
    ASSERT_EQ(mill.getRandomResourcesDone().size(), 1u);
    EXPECT_TRUE(mill.getRandomResources().empty() || mill.getRandomResources()[0].get() != pile);
    // Advances the pile's own clock. The boundary is strict: 30000 ms keeps the pile and one more
    // millisecond removes it.
    EXPECT_TRUE(pile->update(30000));
    scene.run(50);
    EXPECT_EQ(mill.getRandomResourcesDone().size(), 1u) << "30000 ms: it stays";
    EXPECT_TRUE(pile->update(1));
    scene.run(50);
    EXPECT_TRUE(mill.getRandomResourcesDone().empty()) << "30001 ms: it goes";
    // A second pile appears only once the first has been removed.
    EXPECT_EQ(mill.made.size(), 2u) << "with the first one collected, the next may appear";
    EXPECT_EQ(held->getParent(), nullptr) << "taken out of the level";
    scene.level.receiver->messages.clear();
    EXPECT_EQ(held->referenceCount(), 1) << "only the test holds it now";
}

TEST(GBuildingWalkers, NoPilesWhileBusyPausedOrWithoutTheLevelsNode) {
    const struct {
        const char* what;
        int task;
        bool paused;
        bool node;
        float appearTimeM;
        int runMs;
        bool spawned;
    } cases[] = {
        {"idle", GBuildingNode::TaskNone, false, true, 1.0f, 1100, true},
        {"producing", GBuildingNode::TaskProduce, false, true, 1.0f, 3000, false},
        {"paused", GBuildingNode::TaskNone, true, true, 1.0f, 3000, false},
        {"no node for the piles", GBuildingNode::TaskNone, false, false, 1.0f, 3000, false},
        {"twice as fast", GBuildingNode::TaskNone, false, true, 2.0f, 600, true},
        {"half as fast", GBuildingNode::TaskNone, false, true, 0.5f, 1100, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PileScene scene;
        // The multiplier is set before the first step, so it applies to the interval drawn there.
        scene.level.configuration->ModifierValues.RandomResourceAppearTimeM = c.appearTimeM;
        scene.run(50);
        scene.mill->setTask(c.task, nullptr);
        scene.level.paused = c.paused;
        if (!c.node)
            scene.level.onRoadLocations = nullptr;
        scene.run(c.runMs);
        EXPECT_EQ(!scene.mill->made.empty(), c.spawned);
    }

    // Before the place changes its building its piles are let go.
    PileScene scene;
    // 1100 ms is enough for one pile at the 1000 ms interval.
    scene.run(1100);
    ASSERT_EQ(scene.mill->getRandomResources().size(), 1u);
    StandInPile* pile = scene.mill->made[0];
    // Removing the piles moves them to the done list and hides them; they are not dropped at once.
    scene.mill->removeRandomResources();
    EXPECT_TRUE(scene.mill->getRandomResources().empty());
    EXPECT_EQ(scene.mill->getRandomResourcesDone().size(), 1u);
    EXPECT_FALSE(pile->isVisible());
}

TEST(GBuildingWalkers, APileThatHasAppearedCanBeClicked) {
    const struct {
        const char* what;
        int workState;
        const char* state;
        bool reachable;
        bool hittable;
    } cases[] = {
        {"available, Appear ended", GBuildingNode::WorkAvailable, "Appear", true, true},
        {"unreachable: clickable all the same", GBuildingNode::WorkAvailable, "Appear", false, true},
        {"still appearing", 0, "Appear", true, false},
        {"another state ended", GBuildingNode::WorkAvailable, "Normal", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PileScene scene;
        CRefHandle<StandInPile> pile(new StandInPile);
        // Starts unclickable, so a true result can only come from the handler.
        pile->setCanBeHit(false);
        pile->workState = c.workState;
        pile->setReachable(c.reachable);
        CRefHandle<CEventNodeStateCompleted> ended(new CEventNodeStateCompleted(pile.get(), CName(c.state)));
        // The event goes straight to the mill; the pile never needs to be one of its children.
        const bool handled = scene.mill->onAllChildrenFinished(ended.get());
        EXPECT_EQ(handled, c.hittable);
        EXPECT_EQ(pile->canBeHit(), c.hittable);
    }
}

namespace {

// A train that leaves at once when told, as far as its station sees it.
class StandInTrain : public BaseNode, public IStationTrain {
public:
    explicit StandInTrain(GBuildingNode* station) : BaseNode(CObjectName(), nullptr, nullptr), m_station(station) {}
    // A standing train reports back at once and so leaves the station's standing list during
    // sendTrainsAway. Each train's leaves count shows whether it was told exactly once.
    void leave() override {
        ++leaves;
        if (standing)
            m_station->onTrainLeft(this);
    }
    int leaves = 0;
    bool standing = false;

protected:
    ~StandInTrain() override = default;

private:
    // Not owned; the station outlives the trains in the test, because Place is declared first.
    GBuildingNode* m_station;
};

} // namespace

TEST(GBuildingWalkers, AStationSendsItsStandingAndAssignedTrainsAway) {
    Place p;
    CRefHandle<StandInTrain> standing[2] = {CRefHandle<StandInTrain>(new StandInTrain(p.place.get())),
                                            CRefHandle<StandInTrain>(new StandInTrain(p.place.get()))};
    CRefHandle<StandInTrain> coming(new StandInTrain(p.place.get()));
    for (auto& train : standing) {
        train->standing = true;
        // Standing trains are first assigned and then arrived; coming is only assigned and never
        // reports leaving.
        p.place->onTrainAssigned(train.get());
        p.place->onTrainArrived(train.get());
    }
    p.place->onTrainAssigned(coming.get());
    p.place->sendTrainsAway();
    EXPECT_EQ(standing[0]->leaves, 1);
    // Both standing trains are told once, although each removes itself from the list during the
    // loop.
    EXPECT_EQ(standing[1]->leaves, 1) << "each told once while the list shrinks";
    EXPECT_EQ(coming->leaves, 1);
    EXPECT_TRUE(p.place->getStandingTrains().empty());
    // The assigned list should be empty too, including the train that never arrived.
    EXPECT_TRUE(p.place->getAssignedTrains().empty());
}
