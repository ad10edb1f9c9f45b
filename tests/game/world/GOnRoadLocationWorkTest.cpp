#include "engine/core/CEngine.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CEventReceiver.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CVector2di.h"
#include "engine/core/ICursorControl.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/world/GDilizhansNode.h"
#include "game/world/GGertrudaNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GTownHallOperations.h"
#include "game/world/GWorkerNode.h"
#include "tests/engine/sound/CueTestSupport.h"
#include "tests/game/world/GateTestSupport.h"
#include "tests/game/world/StandInLevel.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every state a node of this class is given, as "State", in order.
std::vector<std::string>& onRoadLocationWorkStateLog() {
    // The list is a single function-static shared by every logger node in every test. Only
    // onRoadLocationWorkTakeLog empties it, so a test must drain it before reading to avoid
    // entries left by an earlier scene.
    static std::vector<std::string> log;
    return log;
}

// Reads and empties the list in one step by swapping in an empty vector. A call made only for this
// side effect throws away everything logged so far.
std::vector<std::string> onRoadLocationWorkTakeLog() { return std::exchange(onRoadLocationWorkStateLog(), {}); }

// A linear search that ignores order and how often a state appears: true if any entry matches.
bool logged(const std::vector<std::string>& log, const std::string& state) {
    for (const std::string& entry : log)
        if (entry == state)
            return true;
    return false;
}

// A plain node that logs each state id it receives and then defers to BaseNode::setState, so the
// base behaviour is unchanged.
class OnRoadLocationWorkStateLog : public BaseNode {
public:
    OnRoadLocationWorkStateLog(const CObjectName& contentName, BaseNode* parent, BaseNode* manager)
        : BaseNode(contentName, parent, manager) {}
    using BaseNode::clone;
    // Copies keep this class, so a node cloned from the "Rock" template still logs its states.
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<OnRoadLocationWorkStateLog>(parent, manager);
    }
    void setState(CName id, FallbackFunction fallback, CName reportedId) override {
        // The id is logged before the base call, so entries follow the order in which the states
        // were requested.
        onRoadLocationWorkStateLog().push_back(id.str().c_str());
        BaseNode::setState(id, fallback, reportedId);
    }

protected:
    // The destructor is protected, so these nodes cannot be deleted directly; they end through
    // reference counting like the other nodes here.
    ~OnRoadLocationWorkStateLog() override = default;
};

// Builds a T under parent with no manager, gives up the creating reference with release, and names
// it. The returned raw pointer is only borrowed.
template <class T> T* onRoadLocationWorkMake(BaseNode* parent, const char* name) {
    auto* node = new T(CObjectName(), parent, nullptr);
    node->release();
    node->setName(CName(name));
    return node;
}

// The "UnreachableMarker" signs under `node` that show, as a player sees
// them: each with its whole line of parents visible.
int signsShown(const BaseNode* node) {
    // A hidden node hides its whole subtree, so the search does not descend past it.
    if (!node->isVisible())
        return 0;
    // A marker counts itself, and its children are still searched for further markers.
    int shown = node->getName() == CName("UnreachableMarker") ? 1 : 0;
    for (const BaseNode* child : node->getChildren())
        shown += signsShown(child);
    return shown;
}

// Reads how much of one resource an object holds, as the tests compare it.
int held(const GObjectNode* object, CName resource) { return object->getResource(resource); }

// A town hall with its walker templates, and a place by the road of the
// template "Rock" (a hit area and a progress bar) 40 x 40 at (300, 200), on a
// stand-in level whose paths run straight. The walkers run on the level's
// scheduler; the location is updated by `step` every 50 ms. States given
// to the location show in the log through its child "Look".
struct RoadWorkScene {
    RoadWorkScene() {
        // Drains the static log so states from an earlier scene do not show up as this scene's.
        onRoadLocationWorkTakeLog();
        // Walker templates with their sizes: a worker, a stagecoach and a guide, looked up by name
        // when the town hall spawns them.
        onRoadLocationWorkMake<GWorkerNode>(templates.get(), "Worker1")->setBounds({10.0f, 20.0f, 0.0f});
        onRoadLocationWorkMake<GDilizhansNode>(templates.get(), "Dilizhans1")->setBounds({30.0f, 20.0f, 0.0f});
        onRoadLocationWorkMake<GGertrudaNode>(templates.get(), "Gertruda1")->setBounds({10.0f, 20.0f, 0.0f});
        // The "Rock" template root is itself a logger, with a hit area under "Body" and a progress
        // bar as children.
        BaseNode* rock = onRoadLocationWorkMake<OnRoadLocationWorkStateLog>(templates.get(), "Rock");
        onRoadLocationWorkMake<BaseNode>(onRoadLocationWorkMake<BaseNode>(rock, "Body"), "HitArea");
        onRoadLocationWorkMake<GProgressBarWithSignNode>(rock, "ProgressBar");
        onRoadLocationWorkMake<BaseNode>(templates.get(), "UnreachableMarker");
        // onLoaded runs only after every template child exists; the manager gets the collection
        // afterwards.
        templates->onLoaded();
        manager->setTemplateCollection(templates.get());

        level.walkerLayer = onRoadLocationWorkMake<BaseNode>(root.get(), "Walkers");
        // The town hall at (100, 100), 60 x 40, is registered as the level's town hall before it
        // is given the level.
        hq = onRoadLocationWorkMake<GMajorOfficeNode>(root.get(), "TownHall");
        hq->setPosition({100.0f, 100.0f, 0.0f});
        hq->setBounds({60.0f, 40.0f, 0.0f});
        level.townHall = hq;
        hq->setLevelScene(&level);

        // These numbers drive the checks below: a build time of 3000 ms gives the 3050 ms finish,
        // 3 workers match the 3 spawned, and a cost of 30 materials leaves the town hall at 0
        // after the start.
        type->Name = CName("Rock");
        type->Kind = GBuildingType::OnRoad;
        type->Level = 1;
        type->Build.Time = 3000;
        type->Build.Workers = 3;
        type->Build.Resources[nameIdMaterials()] = 30;
        location = onRoadLocationWorkMake<GOnRoadLocationNode>(root.get(), "Rock1");
        location->setPosition({300.0f, 200.0f, 0.0f});
        location->setBounds({40.0f, 40.0f, 0.0f});
        // The "Look" logger is added before applyTemplate, and it is the child through which the
        // location's states reach the log.
        onRoadLocationWorkMake<OnRoadLocationWorkStateLog>(location, "Look");
        location->setLevelScene(&level);
        location->setType(type.get(), false, false);
        location->setTemplateName(CName("Rock"));

        // Root gets the scene manager that holds the template collection before either
        // applyTemplate call.
        root->setSceneManager(manager.get(), nullptr);
        hq->applyTemplate();
        // The scheduler is set only after the town hall's template is applied.
        hq->setScheduler(level.scheduler.get());
        location->applyTemplate();
    }

    // Runs the level for `ms` in 10 ms steps and the location every 50 ms;
    // stops early once `until` holds.
    void step(int ms, const std::function<bool()>& until = nullptr) {
        // Ticks run at 10, 20 … ms, so step(50) makes five scheduler ticks and one location update
        // at t = 50. step(10000) makes 1000 ticks and 200 updates, and a remainder under 10 ms is
        // dropped. until is checked after every tick, so a wait can stop between location updates.
        for (int t = 10; t <= ms; t += 10) {
            level.scheduler->update(10);
            if (t % 50 == 0)
                static_cast<void>(location->update(50));
            if (until && until())
                return;
        }
    }

    // Returns the first done message the receiver holds, or null if none was sent; any later ones
    // are ignored.
    [[nodiscard]] const GOnRoadLocationDoneMessage* doneMessage() const {
        for (const auto& message : level.receiver->messages)
            if (message->getType() == GOnRoadLocationDoneMessage::TypeId)
                return static_cast<const GOnRoadLocationDoneMessage*>(message.get());
        return nullptr;
    }

    // Members are destroyed in reverse order, so the level, declared first, outlives the manager,
    // templates, root and type.
    StandInLevel level;
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> templates{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> root{new BaseNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingConfig> type{new GBuildingConfig};
    // Borrowed pointers into root's tree; the constructor sets both.
    GMajorOfficeNode* hq = nullptr;
    GOnRoadLocationNode* location = nullptr;
};

// Each TEST_F builds a fresh scene, because the fixture is the scene itself.
class RoadWork : public ::testing::Test, public RoadWorkScene {};

} // namespace

TEST_F(RoadWork, WorkersArriveClearThePlaceOverItsWorkTimeAndGoHome) {
    // Three workers and exactly the 30 materials the type costs, while the place holds 5 gold and
    // 7 materials.
    hq->spawnWorkers(3);
    hq->addResource(nameIdMaterials(), 30);
    location->addResource(nameIdGold(), 5);
    location->addResource(nameIdMaterials(), 7);
    ASSERT_TRUE(location->isReachable());

    // startWork takes the cost from the town hall at once (30 → 0) and sends all three workers,
    // and the location is given the "Selected" state.
    location->startWork();
    ASSERT_EQ(location->getWorkState(), GOnRoadLocationNode::WaitingWorkers);
    EXPECT_EQ(location->getWorkersNeeded(), 3);
    EXPECT_EQ(held(hq, nameIdMaterials()), 0) << "the cost went with the workers";
    EXPECT_EQ(location->getIncomingWorkersCount(), 3);
    EXPECT_TRUE(logged(onRoadLocationWorkTakeLog(), "Selected"));

    // They arrive one by one: the first takes everything the place held, and
    // only the last one to complete the team shows.
    std::vector<BaseNode*> arrived;
    // Each pass waits up to 10 s of level time for one more arrival, so a stall fails on its count
    // instead of hanging.
    for (int count = 1; count <= 3; ++count) {
        SCOPED_TRACE(count);
        step(10000, [&] { return location->getWorkersCount() == count; });
        ASSERT_EQ(location->getWorkersCount(), count);
        BaseNode* worker = location->getWorkers()[uint32_t(count - 1)];
        arrived.push_back(worker);
        EXPECT_EQ(worker->isVisible(), count == 3);
        EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::WaitingWorkers);
    }
    auto* first = nodeCast<GWorkerNode>(arrived[0]);
    // The first worker's 5 gold and 7 materials are the place's store, because its own share of
    // the cost is already spent.
    EXPECT_EQ(held(first, nameIdGold()), 5);
    EXPECT_EQ(held(first, nameIdMaterials()), 7) << "its share of the cost is spent";
    EXPECT_FALSE(first->carriesMaterials()) << "what it carries home is income";
    EXPECT_EQ(held(nodeCast<GWorkerNode>(arrived[1]), nameIdMaterials()), 0);
    EXPECT_TRUE(location->isEmpty());

    // The work: the "Building" state, then the bar fills over Build Time.
    step(50);
    ASSERT_EQ(location->getWorkState(), GOnRoadLocationNode::Working);
    EXPECT_TRUE(logged(onRoadLocationWorkTakeLog(), "Building"));
    int elapsed = 0;
    float lastValue = 0.0f;
    // Capped at 10 s of updates so a place that never finishes cannot loop forever; the bar must
    // stay within 1 and never fall.
    while (location->getWorkState() == GOnRoadLocationNode::Working && elapsed < 10000) {
        step(50);
        elapsed += 50;
        ASSERT_NE(location->getProgressBar(), nullptr);
        EXPECT_LE(location->getProgressBar()->getValue(), 1.0f);
        EXPECT_GE(location->getProgressBar()->getValue(), lastValue);
        lastValue = location->getProgressBar()->getValue();
    }
    // Sixty 50 ms steps reach exactly 3000 ms without leaving Working; the sixty-first, at 3050,
    // ends it.
    EXPECT_EQ(elapsed, 3050) << "done on the update past the Build Time";
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Finishing);
    EXPECT_FALSE(location->getProgressBar()->isVisible());
    EXPECT_EQ(doneMessage(), nullptr) << "the end steps run on the next update";

    // The Finishing steps run here: the place is switched off, can no longer be hit, loses its
    // task and reports what was taken.
    step(50);
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Done);
    EXPECT_FALSE(location->isEnabled());
    EXPECT_FALSE(location->canBeHit());
    EXPECT_EQ(location->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_TRUE(logged(onRoadLocationWorkTakeLog(), "Built"));
    const GOnRoadLocationDoneMessage* done = doneMessage();
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->getLocation(), location);
    EXPECT_EQ(done->getLocationType(), type.get());
    // Two entries were taken, gold and materials, the two resources the place held.
    EXPECT_EQ(done->getTaken().size(), 2u);
    EXPECT_EQ(done->getTaken().find(nameIdGold())->value, 5);
    EXPECT_EQ(location->getWorkersCount(), 0) << "everybody was sent home";

    // The town hall started this stage with 0 materials, so the 7 it ends with is what the first
    // worker carried home.
    step(10000, [&] { return hq->getWorkersCount() == 3; });
    EXPECT_EQ(hq->getWorkersCount(), 3);
    EXPECT_EQ(held(hq, nameIdGold()), 5);
    EXPECT_EQ(held(hq, nameIdMaterials()), 7);
}

TEST(GOnRoadLocationWork, AClearedOrTakenPlaceLeavesNoSignThatItIsOutOfReach) {
    // An obstacle is cleared away; a pile or a wagon is taken, its store or
    // its people carried to the town hall.
    const struct {
        const char* what;
        int materials;
        int gold;
        int workers;
        // A later group's place is put through applyTemplate while hidden and disabled, and then
        // shown and re-enabled.
        bool laterGroup;
    } cases[] = {
        {"an obstacle cleared", 0, 0, 0, false},
        {"a pile of materials taken", 7, 0, 0, false},
        {"a pile of gold taken", 0, 3, 0, false},
        {"a wagon's people taken in", 0, 0, 2, false},
        // A later group's place is hidden and disabled as the level starts,
        // and a template applied to it then must not lose its sign.
        {"a later group's wagon taken", 0, 0, 2, true},
        {"a later group's pile taken", 7, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh scene for each case, so nothing carries over between cases apart from what the
        // static log holds.
        RoadWorkScene s;
        s.hq->spawnWorkers(3);
        s.hq->addResource(nameIdMaterials(), 30);
        if (c.materials > 0)
            s.location->addResource(nameIdMaterials(), c.materials);
        if (c.gold > 0)
            s.location->addResource(nameIdGold(), c.gold);
        if (c.workers > 0) {
            // A place that gives people back both yields that many workers and holds the same
            // count as a workers resource.
            s.location->setYieldedWorkers(c.workers);
            s.location->addResource(nameIdWorkers(), c.workers);
        }
        if (c.laterGroup) {
            s.location->setVisible(false);
            s.location->setEnabled(false);
            s.location->applyTemplate();
            s.location->setEnabled(true);
            s.location->setVisible(true);
            // The later-group cases recompute reachability once the place is shown again, as a
            // level would.
            s.location->refreshReachability();
        }
        BaseNode* marker = s.location->getUnreachableMarker();
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(signsShown(s.location), 0) << "reachable";
        s.location->startWork();
        // Up to 30 s of level time is allowed for the whole cycle of walking there, working and
        // finishing.
        s.step(30000, [&] { return s.location->getWorkState() == GOnRoadLocationNode::Done; });
        ASSERT_EQ(s.location->getWorkState(), GOnRoadLocationNode::Done);
        // The level finds the ways again once the road is clear: the place,
        // out of the game now, is out of every way too, and its sign stays
        // hidden while the workers walk home and after.
        EXPECT_FALSE(marker->isVisible());
        s.location->updateReachability();
        EXPECT_FALSE(marker->isVisible());
        // The town hall must end with its own 3 workers plus any the place yielded.
        s.step(10000, [&] { return s.hq->getWorkersCount() == 3 + c.workers; });
        EXPECT_EQ(s.hq->getWorkersCount(), 3 + c.workers);
        s.location->updateReachability();
        EXPECT_FALSE(marker->isVisible()) << "after the walk home";
        // Checked across the whole tree, so a second marker anywhere below the place would also
        // fail the test.
        EXPECT_EQ(signsShown(s.location), 0) << "no sign in its tree shows";
    }
}

TEST_F(RoadWork, APlaceThatYieldsWorkersClonesTheFirstOneIntoTheTownHall) {
    hq->spawnWorkers(3);
    hq->addResource(nameIdMaterials(), 30);
    location->setYieldedWorkers(2);
    // Two yielded workers on top of the town hall's three give the five counted below.
    location->addResource(nameIdWorkers(), 2);
    location->startWork();
    step(20000, [&] { return location->getWorkState() == GOnRoadLocationNode::Done; });
    ASSERT_EQ(location->getWorkState(), GOnRoadLocationNode::Done);
    // Right at Done the town hall already lists all five workers, the yielded ones included, and
    // each of them is homed on it and heading to it.
    EXPECT_EQ(hq->getAllWorkers().size(), 5u);
    for (const auto& worker : hq->getAllWorkers()) {
        EXPECT_EQ(worker->getHome(), hq);
        EXPECT_EQ(worker->getTarget(), hq) << "five walk home";
    }
    step(10000, [&] { return hq->getWorkersCount() == 5; });
    EXPECT_EQ(hq->getWorkersCount(), 5);
}

TEST_F(RoadWork, TheLevelsWorkersStayWithinOneCapHoweverManyArriveAndFromWhere) {
    // The level's file, a place that yields as many workers as a place may
    // and the player's orders all add to the same town hall: together they
    // stay within its cap.
    LogCapture log;
    hq->spawnWorkers(3);
    hq->addResource(nameIdMaterials(), 30);
    // The most workers a place may yield from the level's file, added to the 3 the town hall
    // already has.
    location->setYieldedWorkers(LevelConfiguration::MaxWorkersFromFile);
    location->addResource(nameIdWorkers(), LevelConfiguration::MaxWorkersFromFile);
    location->startWork();
    step(20000, [&] { return location->getWorkState() == GOnRoadLocationNode::Done; });
    ASSERT_EQ(location->getWorkState(), GOnRoadLocationNode::Done);
    EXPECT_EQ(hq->getAllWorkers().size(), uint32_t(GMajorOfficeNode::MaxWorkers));
    // A further 50 spawned on top must leave the count at the same cap.
    hq->spawnWorkers(50);
    EXPECT_EQ(hq->getAllWorkers().size(), uint32_t(GMajorOfficeNode::MaxWorkers));
    // Only one such warning appears across both additions.
    EXPECT_EQ(log.count("WRN: Workers of the level too many, limited to 1000"), 1u);
}

TEST_F(RoadWork, OnlyTheFirstRiderOfAStagecoachShowsAndCarriesThePlacesResources) {
    // Five workers are needed and one stagecoach exists, so all five ride in that one coach.
    type->Build.Workers = 5;
    hq->spawnWorkers(5);
    hq->spawnStagecoaches(1);
    hq->addResource(nameIdMaterials(), 30);
    location->addResource(nameIdGold(), 4);
    location->startWork();
    GDilizhansNode* coach = hq->getAllStagecoaches()[0].get();
    // Only the coach is counted as incoming, and it carries the five workers as passengers.
    ASSERT_EQ(location->getIncomingWorkers().size(), 1u);
    ASSERT_EQ(location->getIncomingWorkers()[0], coach);
    const CArray<GWorkerNode*> riders = coach->getPassengers();
    ASSERT_EQ(riders.size(), 5u);

    step(10000, [&] { return location->getWorkersCount() == 5; });
    ASSERT_EQ(location->getWorkersCount(), 5);
    for (uint32_t i = 0; i < riders.size(); ++i) {
        SCOPED_TRACE(i);
        // Only rider 0 shows, standing at the coach's position and holding the place's 4 gold;
        // none of the riders carries materials.
        EXPECT_EQ(riders[i]->isVisible(), i == 0);
        EXPECT_EQ(held(riders[i], nameIdMaterials()), 0) << "the cost is spent";
        EXPECT_FALSE(riders[i]->carriesMaterials());
    }
    EXPECT_EQ(held(riders[0], nameIdGold()), 4);
    EXPECT_FLOAT_EQ(riders[0]->getPosition().x, coach->getPosition().x);
    EXPECT_FLOAT_EQ(riders[0]->getPosition().y, coach->getPosition().y);
    EXPECT_TRUE(location->isEmpty());
}

TEST(GOnRoadLocationWork, TheGuideWithTheCostStartsTheWorkAtOnceAndWithoutItOnlyVisits) {
    // hqMaterials against the cost of 30, the number of workers the place yields, and whether the
    // guide counts as having brought the cost.
    const struct {
        const char* what;
        int hqMaterials;
        int yielded;
        bool brought;
    } cases[] = {
        {"the cost held, no workers yielded", 30, 0, true},
        {"the cost not held", 29, 0, false},
        {"the place yields workers", 30, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RoadWorkScene s;
        // One worker is needed, so a lone guide can do the work.
        s.type->Build.Workers = 1;
        s.location->setYieldedWorkers(c.yielded);
        s.location->addResource(nameIdGold(), 3);
        s.hq->spawnGuides(1);
        s.hq->addResource(nameIdMaterials(), c.hqMaterials);
        GGertrudaNode* guide = s.hq->getAllGuides()[0].get();

        // startTakeMaterials sends the guide at once and marks her as sent before she arrives.
        s.location->startTakeMaterials();
        ASSERT_EQ(s.location->getWorkState(), GOnRoadLocationNode::WaitingGuide);
        EXPECT_TRUE(s.location->isGuideSent());
        s.step(10000, [&] { return !s.location->getGuides().empty(); });
        ASSERT_EQ(s.location->getGuides().size(), 1u);
        EXPECT_EQ(s.location->getMaterialsBrought(), c.brought);
        EXPECT_TRUE(guide->isVisible());
        // Drains the log so only the states of the next step are checked.
        onRoadLocationWorkTakeLog();
        s.step(50);
        // With the cost brought, the next update starts the work: the guide has spent the cost and
        // carries the place's 3 gold.
        if (c.brought) {
            EXPECT_EQ(s.location->getWorkState(), GOnRoadLocationNode::Working);
            EXPECT_TRUE(logged(onRoadLocationWorkTakeLog(), "Building"));
            EXPECT_EQ(held(guide, nameIdMaterials()), 0) << "the cost is spent";
            EXPECT_EQ(held(guide, nameIdGold()), 3) << "she takes what the place held";
            s.step(10000, [&] { return s.location->getWorkState() == GOnRoadLocationNode::Done; });
            EXPECT_EQ(s.location->getWorkState(), GOnRoadLocationNode::Done);
            EXPECT_NE(s.doneMessage(), nullptr);
        } else {
            // Without the cost she only visits, and the place keeps its gold until she leaves and
            // it becomes available again.
            EXPECT_EQ(s.location->getWorkState(), GOnRoadLocationNode::GuideVisit);
            EXPECT_EQ(held(s.location, nameIdGold()), 3) << "the place keeps what it holds";
            s.step(10000, [&] { return s.location->getWorkState() == GOnRoadLocationNode::Available; });
            EXPECT_EQ(s.location->getWorkState(), GOnRoadLocationNode::Available);
            EXPECT_EQ(guide->getTarget(), s.hq) << "she walks home";
            EXPECT_EQ(s.doneMessage(), nullptr);
            // A second call while she is still walking home leaves the place Available.
            s.location->startTakeMaterials();
            EXPECT_EQ(s.location->getWorkState(), GOnRoadLocationNode::Available) << "she is not home yet";
        }
    }
}

TEST_F(RoadWork, NothingStartsWhileAppearingUnreachableOrRefused) {
    hq->spawnWorkers(3);
    hq->addResource(nameIdMaterials(), 30);
    // While the place is appearing, startWork and startTakeMaterials change nothing, and hovering
    // gives the place no state.
    location->startAppear();
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Appearing);
    location->startWork();
    location->startTakeMaterials();
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Appearing);
    onRoadLocationWorkTakeLog();
    location->setHovered(true);
    EXPECT_TRUE(onRoadLocationWorkTakeLog().empty()) << "hovering shows nothing";

    // 600 ms is 12 location updates, enough here to end the appearing lock.
    step(600);
    ASSERT_EQ(location->getWorkState(), GOnRoadLocationNode::Available);
    // 29 materials falls one short of the cost, so the town hall refuses for materials and no
    // worker leaves.
    hq->addResource(nameIdMaterials(), -1);
    ASSERT_EQ(clearRefusal(*hq, location), GRefusal::Materials);
    EXPECT_FALSE(hq->wouldClear(location));
    EXPECT_FALSE(startClear(*hq, location));
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Available) << "the town hall refused";
    EXPECT_EQ(hq->getWorkersCount(), 3);
    // No guide was spawned in this scene, so taking materials cannot start either.
    location->startTakeMaterials();
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Available) << "no guide at home";
    // With the cost restored but the place out of reach, the click still does nothing.
    location->setReachable(false);
    hq->addResource(nameIdMaterials(), 1);
    EXPECT_FALSE(startClear(*hq, location));
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Available) << "not reachable";
    // The click starts the work once the town hall's gate lets it.
    location->setReachable(true);
    ASSERT_EQ(clearRefusal(*hq, location), GRefusal::None);
    EXPECT_TRUE(hq->wouldClear(location));
    EXPECT_TRUE(startClear(*hq, location));
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::WaitingWorkers);
}

TEST_F(RoadWork, ACostOfNoneOfAResourceNeverHeldLetsTheClickStartTheWork) {
    // The check counts gold the town hall never held as 0, which covers
    // a cost of 0: the click must then send the workers.
    type->Build.Resources[nameIdGold()] = 0;
    hq->spawnWorkers(3);
    hq->addResource(nameIdMaterials(), 30);
    ASSERT_FALSE(hq->getResources().contains(nameIdGold()));
    EXPECT_EQ(clearRefusal(*hq, location), GRefusal::None) << "the check the play screen makes";
    EXPECT_TRUE(startClear(*hq, location));
    EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::WaitingWorkers);
    EXPECT_EQ(location->getIncomingWorkersCount(), 3);
    // Only the materials cost is taken, leaving 0 of 30.
    EXPECT_EQ(held(hq, nameIdMaterials()), 0);
}

TEST(GOnRoadLocationNode, TheAppearingLockEndsOnTheUpdatePastIt) {
    const struct {
        int lock;
        int updates; // of 50 ms until available
        bool reachable;
    } cases[] = {{500, 11, true}, {0, 1, false}, {120, 3, true}, {100, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        StandInLevel level;
        level.unreachable = !c.reachable;
        CRefHandle<GBuildingNode> hq(new GBuildingNode(CObjectName(), nullptr, nullptr));
        level.townHall = hq.get();
        CRefHandle<SceneManager> manager(new SceneManager(CObjectName(), nullptr, nullptr));
        // A bare town hall and a location with no template collection: only timing and state
        // changes are under test here.
        CRefHandle<GOnRoadLocationNode> location(new GOnRoadLocationNode(CObjectName(), nullptr, manager.get()));
        OnRoadLocationWorkStateLog* look = onRoadLocationWorkMake<OnRoadLocationWorkStateLog>(location.get(), "Look");
        static_cast<void>(look);
        location->setLevelScene(&level);
        location->applyTemplate();
        location->setLockTimeOnAppear(c.lock);
        // The place cannot be hit while it appears, and it must become hittable once the lock
        // ends.
        location->setCanBeHit(false);
        onRoadLocationWorkTakeLog();
        location->startAppear();
        const std::vector<std::string> appeared = onRoadLocationWorkTakeLog();
        ASSERT_FALSE(appeared.empty());
        EXPECT_EQ(appeared[0], "Appear");
        EXPECT_EQ(location->getWorkState(), GOnRoadLocationNode::Appearing);
        int updates = 0;
        while (location->getWorkState() == GOnRoadLocationNode::Appearing && updates < 100) {
            static_cast<void>(location->update(50));
            ++updates;
        }
        EXPECT_EQ(updates, c.updates);
        EXPECT_TRUE(location->canBeHit());
        EXPECT_EQ(location->isFirstOnRoad(), c.reachable);
        EXPECT_EQ(logged(onRoadLocationWorkTakeLog(), "FirstOnRoad"), c.reachable);

        // Setting the same value twice logs one "Impending", because the state is given only when
        // the value changes.
        location->setImpending(true);
        location->setImpending(true);
        EXPECT_EQ(onRoadLocationWorkTakeLog(), std::vector<std::string>{"Impending"}) << "only on a change";
    }
}

namespace {

// A cursor standing where the test puts it.
class StillCursor : public ICursorControl {
public:
    void setVisible(bool) override {}
    [[nodiscard]] bool isVisible() const override { return true; }
    // The cursor stands wherever the last setPosition put it; the other calls do nothing.
    void setPosition(const CVector2di& position) override { m_position = position; }
    [[nodiscard]] CVector2di getPosition() const override { return m_position; }
    void refreshPosition() override {}
    [[nodiscard]] CArray<CVector2di> copyPositions() const override { return positions(); }
    [[nodiscard]] const CArray<CVector2di>& positions() const override {
        // Always the same empty array, so the returned reference stays valid.
        static const CArray<CVector2di> none;
        return none;
    }
    void setImage(const CPixelImage*, int, int) override {}

private:
    CVector2di m_position;
};

// Keeps the pointer moves the engine passes on, leaving them unhandled.
class MoveLog : public CEventReceiver {
public:
    // Accepts every event kind, so no pointer move is filtered out before handleEvent.
    MoveLog() { setMask(CEvent::MaskAll); }
    bool handleEvent(CEvent* event) override {
        if (event->getType() == CEventMouseMove::TypeId) {
            const auto* move = static_cast<const CEventMouseMove*>(event);
            moves.emplace_back(move->getX(), move->getY());
        }
        // Returning false leaves each event unhandled, so other listeners still receive it.
        return false;
    }
    std::vector<std::pair<int, int>> moves;

protected:
    ~MoveLog() override = default;
};

} // namespace

TEST(GOnRoadLocationWork, OnceAvailableItMakesThePointerTakeItsHoverAfresh) {
    CRefHandle<CEngine> engine(new CEngine(CEngineCreationParams()));
    auto* cursor = new StillCursor;
    // The cursor stands at (400, 300), the position the second recorded move must match.
    cursor->setPosition(CVector2di(400, 300));
    engine->setCursorControl(cursor);
    CRefHandle<MoveLog> log(new MoveLog);
    ASSERT_TRUE(engine->addListener(log.get(), 0));
    // Made the current engine so that the location's updates can reach its cursor and listeners;
    // it is cleared at the end so later tests do not use it.
    setEngineInstance(engine.get());

    CRefHandle<GOnRoadLocationNode> location(new GOnRoadLocationNode(CObjectName(), nullptr, nullptr));
    location->startAppear();
    // Ten updates, 500 ms, keep the place appearing, so no move is sent yet.
    for (int i = 0; i < 10; ++i)
        static_cast<void>(location->update(50));
    EXPECT_TRUE(log->moves.empty()) << "still appearing";
    // On the eleventh update the place becomes available and sends two moves: one to (300, 200),
    // then one back to where the cursor stands.
    static_cast<void>(location->update(50));
    const std::vector<std::pair<int, int>> moves = {{300, 200}, {400, 300}};
    EXPECT_EQ(log->moves, moves);
    // A further update sends nothing, so the refresh happens only once per appearance.
    static_cast<void>(location->update(50));
    EXPECT_EQ(log->moves.size(), 2u) << "once";
    engine->removeListener(log.get());
    setEngineInstance(nullptr);
}

TEST(GOnRoadLocationWork, TheWorkDurationStretchesOnlyTwoKeyAnimations) {
    // Builds a key animator with count frames at t = 0, 100, 200 …, where frame i moves x to i.
    const auto keyFrames = [](int count) {
        std::string xml = "<Animator Type=\"KeyFrame\"><Properties><vector3d Name=\"Position\" Value=\"0;0;0\" />"
                          "</Properties>";
        for (int i = 0; i < count; ++i)
            xml +=
                "<KeyFrame t=\"" + std::to_string(i * 100) + "\" i=\"0\" Value0=\"" + std::to_string(i) + ";0;0\" />";
        xml += "</Animator>";
        CRefHandle<CXmlStreamReader> reader(
            new CXmlStreamReader(reinterpret_cast<const uint8_t*>(xml.data()), uint32_t(xml.size())));
        // Skips the reader forward to the first element, the Animator, before loading it.
        while (reader->readNext() && reader->nodeType() != CXmlStreamReader::Element) {
        }
        CRefHandle<KeyFrame> key(new KeyFrame());
        key->load(reader.get(), nullptr, CStringW(u"Animator"));
        return key;
    };
    CRefHandle<SceneManager> manager(new SceneManager(CObjectName(), nullptr, nullptr));
    CRefHandle<TemplateCollectionNode> templates(new TemplateCollectionNode(CObjectName(), nullptr, nullptr));
    BaseNode* rock = onRoadLocationWorkMake<BaseNode>(templates.get(), "Rock");
    BaseNode* dust = onRoadLocationWorkMake<BaseNode>(rock, "Dust");
    // Each state gets three keys of one, two and three frames, so every shape of key can be
    // checked.
    for (const char* name : {"Smash", "Idle"}) {
        CRefHandle<CNodeState> state(new CNodeState(CName(name)));
        for (int count : {1, 2, 3})
            state->addKey(keyFrames(count).get());
        ASSERT_TRUE(dust->addState(state.get()));
    }
    templates->onLoaded();
    manager->setTemplateCollection(templates.get());
    CRefHandle<GOnRoadLocationNode> location(new GOnRoadLocationNode(CObjectName(), nullptr, manager.get()));
    // "Smash" is the building state, so it is the only state whose keys the work duration may
    // change.
    location->setBuildingStateName(CName("Smash"));
    location->setTemplateName(CName("Rock"));
    ASSERT_NE(location->getTemplateRoot(), nullptr);

    // A duration of 2400 ms moves the last frame only of the two-frame key in "Smash". Keys with
    // one or three frames keep their times, and "Idle" is left as loaded.
    location->setWorkDuration(2400);
    // The copy of "Dust" is looked up directly under the applied template root.
    const BaseNode* copy = location->getTemplateRoot()->findChild(CName("Dust"), 1);
    ASSERT_NE(copy, nullptr);
    const struct {
        const char* state;
        std::vector<std::vector<int>> times;
    } cases[] = {
        {"Smash", {{0}, {0, 2400}, {0, 100, 200}}},
        {"Idle", {{0}, {0, 100}, {0, 100, 200}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const CNodeState* state = copy->findState(CName(c.state));
        ASSERT_NE(state, nullptr);
        std::vector<std::vector<int>> times;
        for (const Animator* key : state->getKeys()) {
            std::vector<int> frames;
            for (const KeyFrame::Key& frame : static_cast<const KeyFrame*>(key)->getKeys())
                frames.push_back(frame.t);
            times.push_back(frames);
        }
        EXPECT_EQ(times, c.times);
    }
}

TEST(GOnRoadLocationWork, TheWorkSoundOutlastsTheWorkOnlyWithTheTypesSelectedCue) {
    // Runs once with the type's selected cue set and once with it empty.
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected);
        CueFixture cues;
        cues.define("RockSelected", 1, 1, true);
        cues.define("RockBuilt", 1, 1, true);
        // Takes an extra reference on the cue manager before it is handed to the engine.
        cues.manager->addRef();
        CRefHandle<CEngine> engine(new CEngine(CEngineCreationParams()));
        engine->setSoundCueManager(cues.manager.get());
        setEngineInstance(engine.get());
        {
            RoadWorkScene s;
            s.type->SelectedSoundCueName = selected ? CName("RockSelected") : CName();
            s.type->BuiltSoundCueName = CName("RockBuilt");
            s.hq->spawnWorkers(3);
            s.hq->addResource(nameIdMaterials(), 30);
            s.location->startWork();
            s.step(10000, [&] { return s.location->getWorkState() == GOnRoadLocationNode::Working; });
            ASSERT_NE(s.location->getSound(), nullptr);
            SoundCue* work = s.location->getSound();
            // The selected cue is used as the work sound when it is set; otherwise the built cue
            // is.
            EXPECT_EQ(work->getName(), CName(selected ? "RockSelected" : "RockBuilt"));
            s.step(10000, [&] { return s.location->getWorkState() == GOnRoadLocationNode::Done; });
            ASSERT_EQ(s.location->getWorkState(), GOnRoadLocationNode::Done);
            // With the selected cue the place keeps the same sound after Done; otherwise it lets
            // go of it. In both cases the sound is still playing.
            EXPECT_EQ(s.location->getSound(), selected ? work : nullptr);
            EXPECT_TRUE(cues.isPlaying(work)) << "stopped with a fade-out, or not at all";
        }
        setEngineInstance(nullptr);
    }
}
