/*
 * Exercises the town hall node: spawning walkers from templates, sending workers, stagecoaches and
 * the guide to places with resources, ordering walkers already on their way home, refusing
 * dispatches, and queueing income popups, quest particles and worker orders. The fixture builds a
 * scene with a template collection, a walker layer and a town hall carrying its text and effect
 * children. Places are added per test. Time only advances through run(), which ticks the level's
 * scheduler, so walking, spacing and deliveries happen there. Finished animations are simulated by
 * passing CEventNodeStateCompleted events to handleEvent.
 */
#include "game/world/GMajorOfficeNode.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/nodes/GParticlesMovableNode.h"
#include "game/world/GDilizhansNode.h"
#include "game/world/GGameTaskProduceItem.h"
#include "game/world/GGertrudaNode.h"
#include "game/world/GWorkerNode.h"
#include "game/world/GWorkerSpacing.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CName materials() { return nameIdMaterials(); }
CName gold() { return nameIdGold(); }
CName money() { return nameIdMoney(); }

// Inserts the pairs in list order; no call in this file repeats a resource within one list.
GResourceMap resources(std::initializer_list<std::pair<CName, int>> list) {
    GResourceMap map;
    for (const auto& [resource, amount] : list)
        map.insert(resource, amount);
    return map;
}

// A node of class T named `name` under `parent` (the parent holds it).
template <class T> T* majorOfficeNodeMake(BaseNode* parent, const char* name) {
    // The creator's reference is released right away, so the parent's hold alone keeps the node
    // alive and the returned raw pointer is valid only while the parent keeps it.
    auto* node = new T(CObjectName(), parent, nullptr);
    node->release();
    // The tests later find these nodes by name, so the name must match what is expected, such as
    // "Worker1", "Popup" or "WorkersAmount".
    node->setName(CName(name));
    return node;
}

// A child that takes every state and never finishes it, as an animation
// still playing.
class Lingering : public BaseNode {
public:
    Lingering(const CObjectName& contentName, BaseNode* parent, BaseNode* manager)
        : BaseNode(contentName, parent, manager) {}
    // Swallows every state without calling the fallback, so whatever waits for that state to
    // finish never hears of it; this keeps a popup or the workers text from moving on.
    void setState(CName, FallbackFunction, CName) override {}
};

// A missing node yields "(none)", so a failed comparison prints a readable value instead of
// dereferencing null.
std::string majorOfficeNodeText(const TextNode* node) {
    return node ? std::string(CString(node->getText()).c_str()) : "(none)";
}

// A town hall with its popup and workers texts, places around it and the
// walker templates, on a stand-in level whose paths run straight (or bent
// where a test says). Everything runs on the level's scheduler.
class GMajorOfficeNodeTest : public ::testing::Test {
protected:
    // Templates are added before onLoaded, and onLoaded runs before the manager receives the
    // collection. The town hall gets its level scene and scene manager before applyTemplate and
    // its scheduler last, in the same order addPlace uses.
    void SetUp() override {
        // Each template is 20 high; the stagecoach is 30 wide and the others 10.
        addTemplate<GWorkerNode>("Worker1", 10.0f);
        addTemplate<GDilizhansNode>("Dilizhans1", 30.0f);
        addTemplate<GGertrudaNode>("Gertruda1", 10.0f);
        collection->onLoaded();
        manager->setTemplateCollection(collection.get());

        // Spawned walkers are parented here, as the spawn test checks.
        level.walkerLayer = majorOfficeNodeMake<BaseNode>(root.get(), "Walkers");
        hq = majorOfficeNodeMake<GMajorOfficeNode>(root.get(), "TownHall");
        // With position (100, 100) and bounds 60 x 40, the arrival point is (100 + 30, 100 + 40) =
        // (130, 140).
        hq->setPosition({100.0f, 100.0f, 0.0f});
        hq->setBounds({60.0f, 40.0f, 0.0f});
        majorOfficeNodeMake<TextNode>(majorOfficeNodeMake<BaseNode>(hq, "WorkersAmount"), "Text");
        majorOfficeNodeMake<TextNode>(majorOfficeNodeMake<BaseNode>(hq, "ObjectsIncomeControl"), "Text");
        majorOfficeNodeMake<BaseNode>(majorOfficeNodeMake<BaseNode>(hq, "Effects"), "QuestParticleController");
        level.townHall = hq;
        hq->setLevelScene(&level);
        root->setSceneManager(manager.get(), nullptr);
        hq->applyTemplate();
        hq->setScheduler(level.scheduler.get());
    }

    template <class T> void addTemplate(const char* name, float width) {
        majorOfficeNodeMake<T>(collection.get(), name)->setBounds({width, 20.0f, 0.0f});
    }

    // A 40 x 40 place whose arrival point is its bottom centre (x + 20, y + 40).
    GBuildingNode* addPlace(float x, float y) {
        // Every place has the same name, and a test may add several, one per case in a loop.
        auto* place = majorOfficeNodeMake<GBuildingNode>(root.get(), "Place");
        place->setPosition({x, y, 0.0f});
        place->setBounds({40.0f, 40.0f, 0.0f});
        place->setLevelScene(&level);
        place->setSceneManager(manager.get(), nullptr);
        place->applyTemplate();
        place->setScheduler(level.scheduler.get());
        return place;
    }

    // A worker made elsewhere (as a place by the road yields them), joining
    // the town hall and walking home empty-handed from `at`.
    GWorkerNode* walkerHeadingHome(const CVector2d& at) {
        auto* walker = majorOfficeNodeMake<GWorkerNode>(level.walkerLayer, "Worker1");
        walker->setBounds({10.0f, 20.0f, 0.0f});
        walker->setLevelScene(&level);
        walker->placeAt(at);
        // The walker joins the town hall before returnHome, so it counts as returning;
        // empty-handed, it also counts toward getWorkersCount.
        hq->addWorker(walker);
        walker->returnHome(true);
        return walker;
    }

    // Steps in 10 ms ticks and rounds up to the next multiple of 10: run(450) makes 45 updates,
    // and run(5) would make one.
    void run(int ms) {
        for (int t = 0; t < ms; t += 10)
            level.scheduler->update(10);
    }

    // The walkers of `list` as workers.
    static std::vector<GWorkerNode*> workers(const CArray<BaseNode*>& list) {
        // Keeps list order, because the tests compare these vectors element by element.
        std::vector<GWorkerNode*> out;
        for (BaseNode* node : list)
            out.push_back(nodeCast<GWorkerNode>(node));
        return out;
    }

    // Members are destroyed in reverse order, so root and every node under it go before the
    // collection, the manager and the level.
    StandInLevel level;
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> collection{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> root{new BaseNode(CObjectName(), nullptr, nullptr)};
    // Owned by root; only a raw pointer is kept here.
    GMajorOfficeNode* hq = nullptr;
};

} // namespace

TEST_F(GMajorOfficeNodeTest, IsATownHallThatNeverBreaksAndIsAlwaysReachable) {
    EXPECT_EQ(hq->getTypeId(), GMajorOfficeNode::TypeId);
    for (int32_t id : {GMajorOfficeNode::TypeId, GBuildingNode::TypeId, GObjectNode::TypeId, 5, 0})
        EXPECT_TRUE(hq->isKindOf(id)) << id;
    EXPECT_FALSE(hq->isKindOf(GWorkerNode::TypeId));
    EXPECT_EQ(std::string(CString(hq->getClassName()).c_str()), "GMajorOfficeNode");
    EXPECT_FALSE(hq->getMayBreak());
    EXPECT_TRUE(hq->isReachable());
    EXPECT_TRUE(hq->hasRequiredServices());
    // Bottom centre of the 60 x 40 box at (100, 100).
    EXPECT_EQ(hq->getArrivalPoint(), CVector2d(130.0f, 140.0f));
    EXPECT_EQ(hq->getSpacing()->getPeriod(), 200);
}

TEST_F(GMajorOfficeNodeTest, SpawnedCharactersWalkIntoTheTownHallAndAreCounted) {
    hq->spawnWorkers(3);
    hq->spawnStagecoaches(2);
    hq->spawnGuides(1);
    EXPECT_EQ(hq->getAllWorkers().size(), 3u);
    EXPECT_EQ(hq->getAllStagecoaches().size(), 2u);
    EXPECT_EQ(hq->getAllGuides().size(), 1u);
    // All 3 + 2 + 1 walkers share one spacing, while each kind keeps its own list.
    EXPECT_EQ(hq->getSpacing()->getWorkers().size(), 6u);
    EXPECT_EQ(hq->getWorkers().size(), 3u) << "stagecoaches and guides have their own lists";
    EXPECT_EQ(hq->getWorkersCount(), 3);
    // The text reads present/total.
    EXPECT_EQ(majorOfficeNodeText(hq->getWorkersAmountText()), "3/3");
    for (const auto& worker : hq->getAllWorkers()) {
        EXPECT_EQ(worker->getParent(), level.walkerLayer);
        EXPECT_FALSE(worker->isVisible());
        EXPECT_FALSE(worker->canBeHit());
        EXPECT_EQ(worker->getHome(), hq);
        EXPECT_EQ(worker->getJobState(), GWorkerNode::JobIdle);
    }
}

// The names exist here but hold the wrong classes, and "Gertruda1" is missing entirely. Nothing is
// spawned, and the walker layer stays empty.
TEST_F(GMajorOfficeNodeTest, NothingSpawnsWithoutATemplateOfTheRightClass) {
    CRefHandle<TemplateCollectionNode> other(new TemplateCollectionNode(CObjectName(), nullptr, nullptr));
    majorOfficeNodeMake<BaseNode>(other.get(), "Worker1"); // not a worker
    majorOfficeNodeMake<GWorkerNode>(other.get(), "Dilizhans1");
    other->onLoaded();
    manager->setTemplateCollection(other.get());
    hq->spawnWorkers(2);
    hq->spawnStagecoaches(2);
    hq->spawnGuides(1);
    EXPECT_TRUE(hq->getAllWorkers().empty());
    EXPECT_TRUE(hq->getAllStagecoaches().empty());
    EXPECT_TRUE(hq->getAllGuides().empty());
    EXPECT_TRUE(level.walkerLayer->getChildren().empty());
}

TEST_F(GMajorOfficeNodeTest, WorkersCarryTheirShareAlongTheFoundPathAndBringItBack) {
    // The path runs from the destination back to the start, with the corner (from.x, to.y) in the
    // middle. From (130, 140) to (320, 240), the corner is (130, 240).
    level.pathSearch = [](const CVector2d& from, const CVector2d& to, CArray<CVector2d>& points) {
        points.clear();
        points.push_back(to);
        points.push_back(CVector2d(from.x, to.y));
        points.push_back(from);
        return true;
    };
    GBuildingNode* place = addPlace(300.0f, 200.0f);
    ASSERT_TRUE(place->isReachable());
    hq->spawnWorkers(7);
    hq->addResource(materials(), 100);
    // Captured before dispatch, because dispatching empties the town hall's list.
    const std::vector<GWorkerNode*> present = workers(hq->getWorkers());

    // 100 / 7 gives 14 each with 2 left over, so the first loaded, the last in the list, carries
    // 14 + 2 = 16, and 6 x 14 + 16 = 100.
    ASSERT_TRUE(hq->dispatchWorkers(place, resources({{materials(), 100}}), 7));
    EXPECT_EQ(hq->getResource(materials()), 0);
    EXPECT_EQ(present.back()->getResource(materials()), 16) << "the first loaded takes the remainder";
    for (size_t i = 0; i + 1 < present.size(); ++i)
        EXPECT_EQ(present[i]->getResource(materials()), 14) << i;
    EXPECT_EQ(place->getIncomingWorkersCount(), 7);
    EXPECT_EQ(hq->getWorkersCount(), 0);
    EXPECT_EQ(majorOfficeNodeText(hq->getWorkersAmountText()), "0/7");

    // They leave one by one, each along the path the level found.
    run(40);
    std::vector<GWorkerNode*> walking;
    for (GWorkerNode* worker : present) {
        if (worker->isVisible())
            walking.push_back(worker);
    }
    // After 40 ms the spacing has let only the first walker out.
    ASSERT_EQ(walking.size(), 1u) << "the others wait their turn";
    EXPECT_EQ(walking[0]->getJobState(), GWorkerNode::JobToWork);
    ASSERT_EQ(walking[0]->getPath().size(), 3u);
    EXPECT_EQ(walking[0]->getPath()[1], CVector2d(130.0f, 240.0f)) << "the corner of the found path";
    run(5000);
    EXPECT_EQ(place->getWorkersCount(), 7);
    EXPECT_EQ(place->getIncomingWorkersCount(), 0);
    for (GWorkerNode* worker : present) {
        EXPECT_EQ(worker->getJobState(), GWorkerNode::JobWorking);
        // (320, 240) is the place's arrival point (300 + 20, 200 + 40).
        EXPECT_EQ(CVector2d(worker->getPosition().x, worker->getPosition().y), CVector2d(320.0f, 240.0f));
    }

    // Sent back, they return their loads to the store: a job's materials
    // come back without a popup, the one paid for the job shows its pay.
    majorOfficeNodeMake<Lingering>(hq, "Popup"); // the first popup stays on show
    // Only this worker's load counts as income: its 14 materials and its 50 money become the two
    // popups. The other six loads come back without a popup, and the store returns to 100.
    present[0]->setCarriesMaterials(false);
    present[0]->addResource(money(), 50);
    for (GWorkerNode* worker : present)
        worker->returnHome(false);
    run(5000);
    EXPECT_EQ(hq->getWorkersCount(), 7);
    EXPECT_EQ(hq->getResource(materials()), 100);
    EXPECT_EQ(hq->getMoney(), 50);
    ASSERT_EQ(hq->getIncomePopups().size(), 2u);
    EXPECT_EQ(hq->getIncomePopups()[0].resource, materials()) << "the paid worker's own share";
    EXPECT_EQ(hq->getIncomePopups()[1].resource, money());
    EXPECT_EQ(hq->getIncomePopups()[1].amount, 50);
    EXPECT_EQ(majorOfficeNodeText(hq->getWorkersAmountText()), "7/7");
}

TEST_F(GMajorOfficeNodeTest, FiveWorkersRideInTheLastStagecoachPresent) {
    GBuildingNode* place = addPlace(300.0f, 200.0f);
    hq->spawnWorkers(6);
    hq->spawnStagecoaches(2);
    // The later of the two stagecoaches is the one expected to ride.
    GDilizhansNode* coach = hq->getAllStagecoaches()[1].get();
    const std::vector<GWorkerNode*> present = workers(hq->getWorkers());

    ASSERT_TRUE(hq->dispatchWorkers(place, {}, 5));
    // Of the six, only the first stays; the last five board, last first.
    EXPECT_EQ(workers(hq->getWorkers()), std::vector<GWorkerNode*>{present[0]});
    EXPECT_EQ(workers(place->getIncomingWorkers()), std::vector<GWorkerNode*>{coach})
        << "the stagecoach is the only walker that leaves";
    ASSERT_EQ(coach->getPassengers().size(), 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(coach->getPassengers()[i], present[5 - i]) << "the last five present, last first";
    EXPECT_EQ(coach->getJobState(), GWorkerNode::JobQueued);
    EXPECT_TRUE(coach->carriesMaterials());
    // The other stagecoach stays empty.
    EXPECT_TRUE(hq->getAllStagecoaches()[0]->getPassengers().empty());
}

TEST_F(GMajorOfficeNodeTest, TheStagecoachBringsItsPassengersAndTheirPayHome) {
    GBuildingNode* place = addPlace(300.0f, 200.0f);
    hq->spawnWorkers(6);
    hq->spawnStagecoaches(1);
    GDilizhansNode* coach = hq->getAllStagecoaches()[0].get();
    ASSERT_TRUE(hq->dispatchWorkers(place, {}, 5));
    run(5000);
    // The stagecoach itself appears in the place's stagecoach list, not among its workers.
    ASSERT_EQ(place->getWorkersCount(), 5) << "the passengers step out at the place";
    EXPECT_EQ(place->getStagecoaches().size(), 1u);
    EXPECT_EQ(hq->getWorkersCount(), 1);

    // The job pays its workers: the pay rides home in the stagecoach.
    place->releaseWorkersWithResources(resources({{money(), 40}, {gold(), 3}}));
    run(5000);
    EXPECT_EQ(hq->getWorkersCount(), 6);
    EXPECT_EQ(hq->getMoney(), 40);
    EXPECT_EQ(hq->getGold(), 3);
    EXPECT_TRUE(coach->getPassengers().empty());
    EXPECT_EQ(majorOfficeNodeText(hq->getWorkersAmountText()), "6/6");
}

TEST_F(GMajorOfficeNodeTest, WhatAProductionMakesComesHomeAsIncomeWithItsPopup) {
    // The workers set off with the job's materials and bring back what the
    // production made: that is income, shown over the town hall, while
    // the materials a called-back job brings home are not.
    auto mill = makeBuildingType("Mill1", GBuildingType::Produce, 1);
    majorOfficeNodeMake<Lingering>(hq, "Popup"); // a popup stays on show: the queue keeps what came
    // "ObjectIncome" is the state whose completion ends the popup on show, as the popup tests also
    // use.
    const CRefHandle<CEventNodeStateCompleted> popupDone(new CEventNodeStateCompleted(hq, CName("ObjectIncome")));
    const struct {
        const char* what;
        int workers;
        int stagecoaches;
        CName made;
        int amount;
    } cases[] = {
        {"two workers walk", 2, 0, gold(), 3},
        {"five workers ride", 5, 1, materials(), 40},
    };
    // Workers and stagecoaches spawned in one case stay on for the next, and each case adds its
    // own place.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GBuildingNode* place = addPlace(300.0f, 200.0f);
        // Setting the task is enough to send the workers; no dispatchWorkers call is made for it.
        place->setType(mill.get(), false, false);
        hq->spawnWorkers(c.workers);
        hq->spawnStagecoaches(c.stagecoaches);
        hq->addResource(money(), 10);
        const int money0 = hq->getMoney();
        CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
        item->Workers = c.workers;
        item->Time = 300;
        item->RequiredResources.insert(money(), 10);
        item->ProducedResources.insert(c.made, c.amount);
        auto* task = new GGameTaskProduceItem(&level, place, mill.get(), item.get());
        place->setTask(GBuildingNode::TaskProduce, task);
        task->release();
        // With a stagecoach, only the coach is incoming; otherwise every worker is.
        ASSERT_EQ(place->getIncomingWorkersCount(), c.stagecoaches > 0 ? 1 : c.workers);

        run(10000);
        EXPECT_EQ(place->getWorkersCount() + place->getIncomingWorkersCount(), 0) << "all home again";
        EXPECT_EQ(hq->getResource(c.made), c.amount);
        // money0 is read after the 10 is added, so the expected balance is the amount held before
        // this case.
        EXPECT_EQ(hq->getMoney(), money0 - 10) << "the job's cost is spent";
        const auto& popups = hq->getIncomePopups();
        ASSERT_EQ(popups.size(), 1u);
        EXPECT_EQ(popups[0].resource, c.made);
        EXPECT_EQ(popups[0].amount, c.amount);
        // Ends the shown popup; `popups` is a reference to the live queue, so it empties.
        static_cast<void>(hq->handleEvent(popupDone.get()));
        ASSERT_TRUE(popups.empty());

        // Sent out with materials and called back, they bring those home
        // without a popup.
        place->setTask(GBuildingNode::TaskNone, nullptr);
        hq->addResource(money(), 10);
        // Trace: money0 - 10 + 10 = money0, the dispatch takes 10 and the call-back returns it,
        // ending at money0 again.
        ASSERT_TRUE(hq->dispatchWorkers(place, resources({{money(), 10}}), uint32_t(c.workers)));
        run(5000);
        place->releaseWorkers(false);
        run(5000);
        EXPECT_EQ(hq->getMoney(), money0);
        EXPECT_TRUE(popups.empty());
    }
}

// With four wanted, the stagecoach stays idle and the workers walk; with five, the earlier tests
// show it carrying them.
TEST_F(GMajorOfficeNodeTest, FourWorkersWalkAndTheStagecoachStaysHome) {
    GBuildingNode* place = addPlace(300.0f, 200.0f);
    hq->spawnWorkers(6);
    hq->spawnStagecoaches(1);
    GDilizhansNode* coach = hq->getAllStagecoaches()[0].get();

    ASSERT_TRUE(hq->dispatchWorkers(place, {}, 4));
    EXPECT_EQ(hq->getWorkers().size(), 2u);
    EXPECT_EQ(place->getIncomingWorkers().size(), 4u);
    EXPECT_EQ(place->getIncomingWorkers().indexOf(coach), -1);
    EXPECT_TRUE(coach->getPassengers().empty());
    EXPECT_EQ(coach->getJobState(), GWorkerNode::JobIdle);
    run(5000);
    EXPECT_EQ(place->getWorkersCount(), 4);
}

TEST_F(GMajorOfficeNodeTest, ANearerReturningWalkerIsSentBeforeTheWorkersPresent) {
    // The place's arrival point is 20 from the town hall's.
    GBuildingNode* place = addPlace(110.0f, 80.0f);
    // 20 from the town hall's (130, 140).
    ASSERT_EQ(place->getArrivalPoint(), CVector2d(130.0f, 120.0f));
    hq->spawnWorkers(2);
    const std::vector<GWorkerNode*> present = workers(hq->getWorkers());
    // Two workers made elsewhere walk home empty-handed, 10 and 30 from the job.
    GWorkerNode* near = walkerHeadingHome(CVector2d(130.0f, 110.0f));
    GWorkerNode* far = walkerHeadingHome(CVector2d(130.0f, 90.0f));
    ASSERT_EQ(hq->getReturningWorkersCount(), 2);
    // Two present plus two returning empty-handed.
    ASSERT_EQ(hq->getWorkersCount(), 4);

    ASSERT_TRUE(hq->dispatchWorkers(place, {}, 4));
    const std::vector<GWorkerNode*> sent = workers(place->getIncomingWorkers());
    // The nearer walker (10) beats the town hall (20) and goes first. The present workers follow,
    // last first. The farther walker (30) comes only after them.
    const std::vector<GWorkerNode*> expected = {near, present[1], present[0], far};
    EXPECT_EQ(sent, expected) << "nearer than the town hall first, farther only after the workers present";
    // A redirected walker has no source; one sent from home has the town hall as its source.
    EXPECT_EQ(near->getSource(), nullptr) << "redirected from where it walks";
    EXPECT_EQ(present[1]->getSource(), hq);
    EXPECT_EQ(hq->getReturningWorkersCount(), 0);
}

TEST_F(GMajorOfficeNodeTest, AFartherReturningWalkerKeepsWalkingHomeWhenTheWorkersPresentSuffice) {
    GBuildingNode* place = addPlace(110.0f, 80.0f);
    hq->spawnWorkers(1);
    const std::vector<GWorkerNode*> present = workers(hq->getWorkers());
    std::vector<GWorkerNode*> walkers;
    // Distances to (130, 120) are 30, 40 and 10.
    for (float y : {90.0f, 80.0f, 110.0f})
        walkers.push_back(walkerHeadingHome(CVector2d(130.0f, y)));
    // 30, 40 and 10 from the job; the town hall is 20 away.
    ASSERT_TRUE(hq->dispatchWorkers(place, {}, 2));
    // The nearest walker and the one present cover the two wanted. The other two are not sent, and
    // they go back on the town hall's incoming list ordered by distance.
    const std::vector<GWorkerNode*> expected = {walkers[2], present[0]};
    EXPECT_EQ(workers(place->getIncomingWorkers()), expected);
    const std::vector<GWorkerNode*> home = {walkers[0], walkers[1]};
    EXPECT_EQ(workers(hq->getIncomingWorkers()), home) << "back on the list, nearest first";
    EXPECT_TRUE(hq->getWorkers().empty());
}

TEST_F(GMajorOfficeNodeTest, ReturningWalkersAtEqualDistancesComeInTheOrderOfTheHeapSort) {
    GBuildingNode* place = addPlace(110.0f, 80.0f); // arrives at (130, 120)
    // Two walkers mirror each other either side of the job, a third is
    // nearer; all of them are nearer than the town hall.
    GWorkerNode* left = walkerHeadingHome(CVector2d(120.0f, 120.0f));
    GWorkerNode* right = walkerHeadingHome(CVector2d(140.0f, 120.0f));
    GWorkerNode* nearest = walkerHeadingHome(CVector2d(130.0f, 115.0f));
    ASSERT_TRUE(hq->dispatchWorkers(place, {}, 3));
    // For the tie at 10, the later-added walker comes first.
    const std::vector<GWorkerNode*> expected = {nearest, right, left};
    EXPECT_EQ(workers(place->getIncomingWorkers()), expected) << "the later of two equals comes first";
}

TEST_F(GMajorOfficeNodeTest, ARefusedDispatchLeavesEveryListAndStoreAsItWas) {
    GBuildingNode* place = addPlace(300.0f, 200.0f);
    GBuildingNode* unreachable = addPlace(500.0f, 200.0f);
    unreachable->setReachable(false);
    hq->spawnWorkers(3);
    hq->addResource(materials(), 10);
    const CName stone("Stone");
    const struct {
        const char* what;
        GBuildingNode* target;
        GResourceMap cost;
        uint32_t count;
    } cases[] = {
        {"no target", nullptr, {}, 1},
        {"no workers wanted", place, {}, 0},
        {"too few workers", place, {}, 4},
        {"unreachable", unreachable, {}, 1},
        {"a resource never held, even at 0", place, resources({{stone, 0}}), 1},
        {"too little of a resource", place, resources({{materials(), 11}}), 1},
        {"one of two resources short", place, resources({{materials(), 5}, {gold(), 1}}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(hq->dispatchWorkers(c.target, c.cost, c.count));
        // Each refusal leaves the workers, the store and both places' incoming lists untouched.
        EXPECT_EQ(hq->getWorkers().size(), 3u);
        EXPECT_EQ(hq->getResource(materials()), 10);
        EXPECT_EQ(place->getIncomingWorkersCount(), 0);
        EXPECT_EQ(unreachable->getIncomingWorkersCount(), 0);
    }
}

TEST_F(GMajorOfficeNodeTest, OnlyWorkersWalkingHomeEmptyHandedCountAsFree) {
    GBuildingNode* place = addPlace(300.0f, 200.0f);
    hq->spawnWorkers(3);
    ASSERT_TRUE(hq->dispatchWorkers(place, {}, 2));
    run(3000);
    ASSERT_EQ(place->getWorkersCount(), 2);
    EXPECT_EQ(hq->getWorkersCount(), 1);
    const std::vector<GWorkerNode*> away = workers(place->getWorkers());
    // The worker carrying money is not counted as free until it is home; the empty-handed one
    // counts at once.
    away[0]->addResource(money(), 50);
    away[0]->returnHome(true);
    away[1]->returnHome(true);
    run(10);
    EXPECT_EQ(hq->getReturningWorkersCount(), 1);
    // One at home plus the one walking back empty-handed.
    EXPECT_EQ(hq->getWorkersCount(), 2) << "the one carrying money is not free yet";
}

TEST_F(GMajorOfficeNodeTest, IncomePopupsMergeGainsOfAResourceWhileOneIsOnShow) {
    TextNode* popupText = hq->getIncomeText();
    ASSERT_NE(popupText, nullptr);
    hq->queueIncomePopup(resources({{money(), 1200}}));
    ASSERT_EQ(hq->getIncomePopups().size(), 1u);
    EXPECT_TRUE(hq->getIncomePopups()[0].shown);
    // The first popup shows at once, with a thousands separator.
    EXPECT_EQ(majorOfficeNodeText(popupText), "1,200");

    hq->queueIncomePopup(resources({{money(), 50}}));
    hq->queueIncomePopup(resources({{gold(), 5}, {materials(), 0}}));
    hq->queueIncomePopup(resources({{money(), 30}}));
    const auto& queue = hq->getIncomePopups();
    // Gains of a resource merge into the queued entry, never into the one on show. Gold gets its
    // own entry, and a 0 amount adds nothing.
    ASSERT_EQ(queue.size(), 3u) << "Money 50 and 30 merge behind the one on show; Gold keeps its own; 0 is skipped";
    EXPECT_EQ(queue[1].resource, money());
    EXPECT_EQ(queue[1].amount, 80);
    EXPECT_FALSE(queue[1].shown);
    EXPECT_EQ(queue[2].resource, gold());
    EXPECT_EQ(queue[2].amount, 5);

    // The shown popup ends: the next one shows its merged amount.
    const CRefHandle<CEventNodeStateCompleted> done(new CEventNodeStateCompleted(hq, CName("ObjectIncome")));
    // Each completion drops the shown entry and shows the next, so 80 and then 5 appear.
    EXPECT_TRUE(hq->handleEvent(done.get()));
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_TRUE(queue[0].shown);
    EXPECT_EQ(majorOfficeNodeText(popupText), "80");
    EXPECT_TRUE(hq->handleEvent(done.get()));
    EXPECT_EQ(majorOfficeNodeText(popupText), "5");
}

TEST_F(GMajorOfficeNodeTest, AQuestItemShowsWithoutANumberAndThenItsParticlesFly) {
    auto* target = majorOfficeNodeMake<BaseNode>(root.get(), "QuestBox");
    hq->setQuestParticlesTarget(target);
    hq->queueIncomePopup(resources({{money(), 7}}));
    hq->queueIncomePopup(resources({{CName("Key"), 1}}));
    ASSERT_EQ(hq->getIncomePopups().size(), 2u);
    // A resource that is neither money, gold nor materials is flagged as a quest item.
    EXPECT_TRUE(hq->getIncomePopups()[1].questItem);

    const CRefHandle<CEventNodeStateCompleted> objectDone(new CEventNodeStateCompleted(hq, CName("ObjectIncome")));
    EXPECT_TRUE(hq->handleEvent(objectDone.get()));
    // The quest entry shows without touching the number, so "7" stays.
    EXPECT_EQ(majorOfficeNodeText(hq->getIncomeText()), "7") << "the quest item leaves the number as it was";
    const auto movers = [this] {
        int count = 0;
        for (const BaseNode* child : hq->getChildren())
            count += child->isKindOf(GParticlesMovableNode::TypeId) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(movers(), 0);
    const CRefHandle<CEventNodeStateCompleted> questDone(new CEventNodeStateCompleted(hq, CName("QuestIncome")));
    // "QuestIncome" completing ends the quest entry, and only then does one particle mover appear
    // under the town hall.
    EXPECT_TRUE(hq->handleEvent(questDone.get()));
    EXPECT_TRUE(hq->getIncomePopups().empty());
    EXPECT_EQ(movers(), 1) << "the controller's copy flies to the target";
    EXPECT_EQ(hq->getQuestParticleController()->getParent()->getChildren().size(), 2u);
}

TEST_F(GMajorOfficeNodeTest, OrderedWorkersArriveOnTheDeliveryClockAndHoldTheText) {
    // A multiplier of 2 halves the 1000 ms order, so delivery comes between 450 and 600 ms.
    level.configuration->ModifierValues.WorkerDeliveryTimeM = 2.0f;
    // Never completes "WorkersProgressDisappear", so the workers text stays on the old count.
    majorOfficeNodeMake<Lingering>(hq, "ClockTower"); // plays "WorkersProgressDisappear"
    hq->spawnWorkers(2);
    hq->setWorkerOrder(3, 1000);
    run(450);
    EXPECT_EQ(hq->getAllWorkers().size(), 2u);
    EXPECT_GT(hq->getOrderTimeLeft(), 0);
    run(150);
    // -1 marks that no order is pending.
    EXPECT_EQ(hq->getOrderTimeLeft(), -1) << "twice as fast: delivered after about 500 ms";
    EXPECT_EQ(hq->getAllWorkers().size(), 5u);
    EXPECT_EQ(hq->getWorkersCount(), 5);
    const std::vector<int> ids = level.receiver->ids();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), GWorkersTrainedMessage::TypeId);
    // The last message received is the trained message, carrying the ordered count.
    const auto* trained = static_cast<const GWorkersTrainedMessage*>(level.receiver->messages.back().get());
    EXPECT_EQ(trained->getCount(), 3);
    EXPECT_EQ(majorOfficeNodeText(hq->getWorkersAmountText()), "2/2") << "held after the delivery";
    run(4000);
    EXPECT_EQ(majorOfficeNodeText(hq->getWorkersAmountText()), "2/2");
    const CRefHandle<CEventNodeStateCompleted> done(
        new CEventNodeStateCompleted(hq, CName("WorkersProgressDisappear")));
    // Once the clock animation reports completion, the held text catches up to 5/5.
    EXPECT_TRUE(hq->handleEvent(done.get()));
    EXPECT_EQ(majorOfficeNodeText(hq->getWorkersAmountText()), "5/5");
}

TEST_F(GMajorOfficeNodeTest, TheGuideFetchesMaterialsForAPlaceThatNeedsOneWorker) {
    GBuildingNode* location = addPlace(300.0f, 200.0f);
    CRefHandle<GBuildingConfig> type(new GBuildingConfig);
    // The place's build needs one worker, the case the guide serves.
    type->Build.Workers = 1;
    location->setType(type.get(), false, false);
    hq->spawnGuides(1);
    hq->addResource(materials(), 30);
    // A null target is refused.
    EXPECT_FALSE(hq->sendGuide(nullptr, {}));
    ASSERT_TRUE(hq->sendGuide(location, resources({{materials(), 20}})));
    GGertrudaNode* guide = hq->getAllGuides()[0].get();
    // The guide takes the 20 from the store, leaving 30 - 20 = 10.
    EXPECT_EQ(guide->getResource(materials()), 20);
    EXPECT_EQ(hq->getResource(materials()), 10);
    EXPECT_TRUE(guide->carriesMaterials());
    EXPECT_EQ(workers(location->getIncomingWorkers()), std::vector<GWorkerNode*>{guide});
    // The only guide is out, so the second send is refused.
    EXPECT_FALSE(hq->sendGuide(location, {})) << "no guide at home any more";
}
