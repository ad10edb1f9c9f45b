// The fixture level played through the real world: the level start, one
// house ordered through the town hall and built by workers walking the
// grid, the daily income, a train standing at the station with its offers,
// and the three objectives groups to the level's end.

#include "engine/core/CString.h"
#include "engine/scene/CEventClicked.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GAmountObjectives.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/GResources.h"
#include "game/config/GWorldMessages.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/ServeArea.h"
#include "game/world/GDilizhansNode.h"
#include "game/world/GGameTaskBuilding.h"
#include "game/world/GGertrudaNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GTownHallOperations.h"
#include "game/world/GTrainNode.h"
#include "game/world/GWorkerNode.h"
#include "tests/game/world/FixtureLevelRun.h"
#include "tests/game/world/GateTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

bool has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The build list's entry `type` on `place`.
GPlayerCommand buildOf(GBuildingNode* place, GBuildingConfig* type) {
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::Build, place);
    command.type = type;
    return command;
}

template <class T> int countOf(const BaseNode* layer) {
    int count = 0;
    for (BaseNode* child : layer->getChildren())
        count += nodeCast<T>(child) ? 1 : 0;
    return count;
}

TEST(GGameLevelFixtureRun, AHouseATrainAndThreeGroupsToTheLevelsEnd) {
    FixtureLevelRun run;
    // A scripted station on the first place, under the railway.
    ASSERT_TRUE(run.start({{"Place1", "RailRoadStation1"}}));
    GGameLevelScene* scene = run.scene.get();
    auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
    ASSERT_NE(hq, nullptr);

    // The start: workers, stagecoaches and the guide under the walker layer,
    // the train pool, the starting resources, group 1 started.
    const BaseNode* walkers = scene->getWalkerLayer();
    EXPECT_EQ(countOf<GWorkerNode>(walkers) - countOf<GDilizhansNode>(walkers) - countOf<GGertrudaNode>(walkers), 3);
    EXPECT_EQ(countOf<GDilizhansNode>(walkers), GGameLevelScene::StagecoachCount);
    EXPECT_EQ(countOf<GGertrudaNode>(walkers), GGameLevelScene::GuideCount);
    EXPECT_EQ(scene->getTrainPool().size(), uint32_t(GGameLevelScene::TrainPoolSize));
    EXPECT_EQ(hq->getMoney(), 50000);
    EXPECT_EQ(hq->getWorkersCount(), 3);
    EXPECT_EQ(run.manager->ids(4096, 4098), std::vector<int>{4097});
    EXPECT_EQ(scene->getGroupIndex(), 0);

    GBuildingNode* station = run.place("Place1");
    ASSERT_NE(station->getRailRoad(), nullptr) << "the station stands at its railway";
    EXPECT_TRUE(station->getRailRoad()->isVisible());
    EXPECT_EQ(station->getRailRoad()->getEntrySide(), GRailRoadNode::EntryLeft);
    EXPECT_EQ(station->getRailRoad()->getBounds().x, 544.0f);
    float arrival = -1.0f;
    ASSERT_TRUE(scene->getStationArrival(station, arrival)) << "its arrival bar has a railway to go by";
    EXPECT_GE(arrival, 0.0f);
    EXPECT_LE(arrival, 1.0f);

    // The second group's fallen tree waits hidden.
    GBuildingNode* later = run.place("Location2");
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->isVisible());
    EXPECT_EQ(scene->getOnRoadLocationCount(), 1);

    // One house, ordered through the town hall.
    GBuildingNode* house = run.place("Place2");
    GBuildingConfig* cottage = run.objects->findBuilding(CName("Apartment1"));
    ASSERT_NE(cottage, nullptr);
    EXPECT_TRUE(house->isReachable());
    EXPECT_TRUE(house->hasRequiredServices());
    EXPECT_TRUE(hq->isReachable());
    EXPECT_EQ(hq->getWorkersCount(), 3);
    EXPECT_EQ(scene->getPlayTownHall()->commandRefusalOf(buildOf(house, cottage)), GRefusal::None);
    ASSERT_TRUE(startBuild(*hq, house, cottage));
    EXPECT_EQ(hq->getMoney(), 35000);
    run.clickField();

    // Its workers walk the road to it; the first train comes at once.
    ASSERT_TRUE(run.stepUntil([&] { return !house->getWorkers().empty(); }, 20000)) << "no worker arrived";
    auto* train = nodeCast<GTrainNode>(scene->getTrainPool()[0]);
    IPlayTrain* offers = playTrainOf(train);
    ASSERT_NE(offers, nullptr);
    ASSERT_TRUE(run.stepUntil([&] { return offers->getTrainState() == GTrainNode::StateStanding; }, 10000));
    EXPECT_EQ(train->getStation(), station);
    IPlayTrain::Offer offer;
    EXPECT_TRUE(offers->getTrainOffer(0, offer)) << "a standing train has its offers";
    EXPECT_GT(offer.amount, 0);
    EXPECT_FALSE(offer.used);
    offers->markOfferUsed(0);
    ASSERT_TRUE(offers->getTrainOffer(0, offer));
    EXPECT_TRUE(offer.used) << "the player took it";
    offers->markOfferUsed(99);
    ASSERT_TRUE(run.stepUntil([&] { return has(run.manager->all, GBuildingCompletedMessage::TypeId); }, 30000));
    EXPECT_EQ(house->getType(), cottage);
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(run.manager->ids(4096, 4098), (std::vector<int>{4097, 4098, 4097}));
    EXPECT_EQ(scene->getGroupIndex(), 1);
    EXPECT_TRUE(later->isVisible()) << "the second group brings its tree";
    EXPECT_EQ(scene->getOnRoadLocationCount(), 2);
    EXPECT_EQ(scene->getLevelIncome(), 2500.0f);

    // The train stands its time and leaves; the station waits for the next.
    ASSERT_TRUE(run.stepUntil([&] { return train->getState() == GTrainNode::StateIdle; }, 30000));
    EXPECT_TRUE(station->getStandingTrains().empty());

    // The day ends: the income is paid and the second group is met.
    run.clickField();
    ASSERT_TRUE(run.stepUntil([&] { return has(run.manager->ids(), GIncomeCollectedMessage::TypeId); }, 70000));
    EXPECT_GE(hq->getMoney(), 37500);
    EXPECT_EQ(run.manager->ids(4096, 4098), (std::vector<int>{4097, 4098, 4097, 4098, 4097}));
    EXPECT_EQ(scene->getGroupIndex(), 2);

    // The next day meets the last group: 4098, then 4096, and nothing after.
    run.clickField();
    ASSERT_TRUE(run.stepUntil([&] { return has(run.manager->ids(), 4096); }, 70000));
    EXPECT_EQ(run.manager->ids(4096, 4098), (std::vector<int>{4097, 4098, 4097, 4098, 4097, 4098, 4096}));
    ASSERT_EQ(scene->getGroupResults()->size(), 3u);
    for (uint8_t result : *scene->getGroupResults())
        EXPECT_EQ(result, 1) << "every group was met in its time";
    run.step(70000);
    EXPECT_EQ(run.manager->ids(4096, 4098).size(), 7u) << "nothing is evaluated after the level's end";
    EXPECT_TRUE(scene->isGroupComplete());
}

} // namespace

namespace {

// Two shops either side of a house on the fixture level: the first to claim
// the house serves it; the bonus counts once and goes into the level's
// income.
TEST(GGameLevelFixtureRun, ServiceBuildingsClaimTheirPlacesAndBonusesReachTheLevelsIncome) {
    FixtureLevelRun run;
    ASSERT_TRUE(run.start({{"Place1", "Shop1"}, {"Place2", "Apartment1"}, {"Place3", "Shop1"}}));
    GGameLevelScene* scene = run.scene.get();
    GBuildingNode* first = run.place("Place1");
    GBuildingNode* house = run.place("Place2");
    GBuildingNode* second = run.place("Place3");
    ASSERT_TRUE(first->isReachable() && house->isReachable() && second->isReachable());

    const CName shop("Shop");
    EXPECT_EQ(house->getProvider(GBuildingNode::ProvidesServeIncome, shop), first);
    EXPECT_EQ(house->getProvider(GBuildingNode::ProvidesIncomeBonus, shop), first);
    EXPECT_EQ(house->getIncomeBonusPercent(), 20) << "one area Name counts once";
    EXPECT_FLOAT_EQ(house->getIncome(), 3000.0f);
    // Only the provider earns from the house's guests.
    EXPECT_GT(first->getIncome(), second->getIncome());
    EXPECT_FLOAT_EQ(second->getIncome(), 1500.0f);
    EXPECT_FLOAT_EQ(scene->getLevelIncome(), house->getIncome() + first->getIncome() + second->getIncome());

    // The provider goes: the other shop may claim the house and serves it.
    first->releaseServedBuildings();
    second->claimServedBuildings();
    scene->recalculate();
    EXPECT_EQ(house->getProvider(GBuildingNode::ProvidesServeIncome, shop), second);
    EXPECT_FLOAT_EQ(first->getIncome(), 1500.0f);
    EXPECT_GT(second->getIncome(), 1500.0f);
    EXPECT_EQ(house->getIncomeBonusPercent(), 20);
}

// What the play screen asks of the level, answered from the real
// town hall, places by the road and clock.
TEST(GGameLevelFixtureRun, ThePlayScreensQueriesReadTheRealLevel) {
    FixtureLevelRun run;
    ASSERT_TRUE(run.start());
    GGameLevelScene* scene = run.scene.get();
    auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
    ASSERT_NE(hq, nullptr);
    IPlayLevel& level = *scene;

    EXPECT_EQ(level.getObjectivesView(), &scene->getObjectiveLevel());
    EXPECT_EQ(level.getGroupIndex(), 0);
    EXPECT_FALSE(level.isGroupComplete());
    EXPECT_EQ(level.getHappinessTotal(), 0);
    EXPECT_EQ(level.getFocusedBuilding(), nullptr);

    // The place by the road from the start; the second group's waits.
    ASSERT_EQ(level.getOnRoadLocationCount(), 1);
    IPlayBuilding* tree = level.getOnRoadLocation(0);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getPlaceNode()->getName(), CName("Location1"));
    EXPECT_EQ(level.getOnRoadLocation(1), nullptr);
    EXPECT_EQ(level.getOnRoadLocation(-1), nullptr);
    run.clickField();
    ASSERT_TRUE(run.stepUntil([&] { return level.getOnRoadLocationState(tree) == 1; }, 10000));
    ASSERT_NE(level.getQuestCharacterText(tree), nullptr);
    EXPECT_EQ(level.getQuestCharacterTime(tree), 3000);
    EXPECT_EQ(level.getQuestCharacterText(hq), nullptr) << "not a place by the road";

    // The tree stands between the town hall and the places behind it.
    CArray<IPlayBuilding*> blocking;
    level.findBlockingLocations(run.place("Place4"), blocking);
    ASSERT_EQ(blocking.size(), 1u) << "listed once";
    EXPECT_EQ(blocking[0], tree);
    level.findBlockingLocations(run.place("Place2"), blocking);
    EXPECT_TRUE(blocking.empty());
    level.setOnRoadLocationImpending(tree, true);
    EXPECT_TRUE(nodeCast<GOnRoadLocationNode>(tree->getPlaceNode())->isImpending());
    level.setOnRoadLocationImpending(tree, false);
    EXPECT_FALSE(nodeCast<GOnRoadLocationNode>(tree->getPlaceNode())->isImpending());

    // The town hall's gate, as the play screen asks it.
    GBuildingConfig* cottage = run.objects->findBuilding(CName("Apartment1"));
    const IPlayTownHall* gate = level.getPlayTownHall();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->commandRefusalOf(buildOf(run.place("Place2"), cottage)), GRefusal::None);
    EXPECT_EQ(gate->commandRefusalOf(buildOf(run.place("Place4"), cottage)), GRefusal::Unreachable);
    EXPECT_EQ(gate->commandRefusalOf(buildOf(nullptr, cottage)), GRefusal::Unavailable);
    hq->addResource(CName("Money"), -hq->getMoney());
    EXPECT_EQ(gate->commandRefusalOf(buildOf(run.place("Place2"), cottage)), GRefusal::Money);
    EXPECT_EQ(gate->getShortfall(CName("Workers"), 5), 2) << "three free workers";
    EXPECT_EQ(gate->getOrderTimeLeft(), -1);
    hq->setWorkerOrder(2, 5000);
    EXPECT_GE(gate->getOrderTimeLeft(), 0);

    // The level clock runs with the level and takes the play screen's jump.
    run.step(1000);
    const int clock = level.getLevelTime();
    EXPECT_GE(clock, 1000);
    level.setLevelTime(clock + 60000);
    EXPECT_EQ(level.getLevelTime(), clock + 60000);

    // No train, no railway: nothing to read.
    float arrival = 0.0f;
    EXPECT_EQ(playTrainOf(hq), nullptr) << "the town hall is no train";
    EXPECT_FALSE(level.getStationArrival(run.place("Place1"), arrival));
}

} // namespace

namespace {

// A goal of workers counts every worker the town hall owns: those sent out
// to build count as well as those at home, and hired ones once they arrive.
TEST(GGameLevelFixtureRun, AWorkersGoalCountsTheHiredWorkersAtHomeAndAtWork) {
    FixtureLevelRun run;
    ASSERT_TRUE(run.start());
    GGameLevelScene* scene = run.scene.get();
    auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
    ASSERT_NE(hq, nullptr);
    const IObjectiveLevel& view = scene->getObjectiveLevel();
    GObjectiveWorkers four;
    four.Value = 4;
    EXPECT_EQ(view.getTownHallWorkers(), 3);
    EXPECT_FALSE(four.isComplete(view));

    GBuildingNode* house = run.place("Place2");
    ASSERT_TRUE(startBuild(*hq, house, run.objects->findBuilding(CName("Apartment1"))));
    run.clickField();
    ASSERT_TRUE(run.stepUntil([&] { return !house->getWorkers().empty(); }, 20000));
    EXPECT_LT(hq->getWorkersCount(), 3) << "workers are out";
    EXPECT_EQ(view.getTownHallWorkers(), 3) << "and still the town's";

    hq->addResource(CName("Money"), 100000);
    ASSERT_TRUE(orderWorkers(*hq, run.rules->getWorkerOffers()[0].get()));
    EXPECT_FALSE(four.isComplete(view)) << "an order counts once it arrives";
    ASSERT_TRUE(run.stepUntil([&] { return four.isComplete(view); }, 30000));
    EXPECT_EQ(view.getTownHallWorkers(), 4);
}

} // namespace

namespace {

// A unique upgrade built by the town's workers goes into the level's history
// once it stands, so that a stage counting upgrades can be met.
TEST(GGameLevelFixtureRun, AUniqueUpgradeBuiltByWorkersIsCountedByAStage) {
    FixtureLevelRun run;
    ASSERT_TRUE(run.start({{"Place2", "Apartment2"}}));
    GGameLevelScene* scene = run.scene.get();
    auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
    ASSERT_NE(hq, nullptr);
    GBuildingNode* house = run.place("Place2");
    GObjectiveTypedHistoryActionsCount upgrades;
    upgrades.Action = GGameLevelScene::ActionUniqUpgrade;
    upgrades.Value = 1;
    upgrades.BuildingTypes.push_back(CName("Apartment2"));
    EXPECT_FALSE(upgrades.isComplete(scene->getObjectiveLevel()));

    ASSERT_TRUE(startUniqueUpgrade(*hq, house, CName("Up1")));
    run.clickField();
    ASSERT_TRUE(run.stepUntil([&] { return house->hasUniqueUpgrade(CName()); }, 60000)) << "the upgrade was not built";
    run.step(100);
    ASSERT_FALSE(scene->getHistory().empty());
    EXPECT_EQ(scene->getHistory().back().kind, GGameLevelScene::ActionUniqUpgrade);
    EXPECT_EQ(scene->getHistory().back().placeName, CName("Place2"));
    EXPECT_TRUE(upgrades.isComplete(scene->getObjectiveLevel()));
}

} // namespace

namespace {

// A repair, a demolition and gold sold to a train each go into the level's
// history as the town hall's operations carry them out, so that a stage
// counting them can be met.
TEST(GGameLevelFixtureRun, RepairsDemolitionsAndGoldSalesAreCountedByAStage) {
    const struct {
        const char* what;
        int action;
        int value;
        int amount;
    } rows[] = {
        {"a broken house repaired", GGameLevelScene::ActionRepair, 1, 0},
        {"a house pulled down", GGameLevelScene::ActionDestroy, 1, 0},
        {"three gold sold", GGameLevelScene::ActionGoldSell, 0, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureLevelRun run;
        ASSERT_TRUE(run.start({{"Place2", "Apartment2"}}));
        GGameLevelScene* scene = run.scene.get();
        auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
        ASSERT_NE(hq, nullptr);
        GBuildingNode* house = run.place("Place2");
        GObjectiveTypedHistoryActionsCount goal;
        goal.Action = row.action;
        goal.Value = row.value;
        goal.Amount = row.amount;
        if (row.action != GGameLevelScene::ActionGoldSell)
            goal.BuildingTypes.push_back(CName("Apartment2"));
        EXPECT_FALSE(goal.isComplete(scene->getObjectiveLevel()));

        hq->addResource(CName("Money"), 100000);
        run.clickField();
        if (row.action == GGameLevelScene::ActionRepair) {
            house->setDamageState(GBuildingNode::DamageBroken, true);
            ASSERT_TRUE(startRepair(*hq, house));
        } else if (row.action == GGameLevelScene::ActionDestroy) {
            ASSERT_TRUE(startDestroy(*hq, house));
        } else {
            hq->addResource(CName("Gold"), 3);
            ASSERT_TRUE(sellResource(*hq, CName("Gold"), 2, 20000));
            run.step(100);
            EXPECT_FALSE(goal.isComplete(scene->getObjectiveLevel())) << "two of the three";
            ASSERT_TRUE(sellResource(*hq, CName("Gold"), 1, 10000));
        }
        ASSERT_TRUE(run.stepUntil([&] { return goal.isComplete(scene->getObjectiveLevel()); }, 60000));
        ASSERT_FALSE(scene->getHistory().empty());
        EXPECT_EQ(scene->getHistory().back().kind, row.action);
    }
}

} // namespace

namespace {

// A feature, once ready, holds the reward it pays: a saloon's dance a share
// of the town's income, a mine's gold rush a share of its gold yield and a
// big store's gold trade a share of the town hall's gold. The workers who
// start it carry the reward home.
TEST(GGameLevelFixtureRun, AFeaturesRewardIsReadyInTheBuildingAndCarriedHomeWhenItStarts) {
    const struct {
        const char* what;
        const char* type;
        const char* resource;
        int low;
        int high;
    } rows[] = {
        // The income with a house beside the saloon: the share is 0.2 to 0.4.
        {"a dance", "Saloon1", "Money", 1, 0},
        // A yield of 2 gold, the share 1.0 to 1.5.
        {"a gold rush", "GoldenMine1", "Gold", 2, 3},
        // 10 gold at the town hall, the share 0.3 to 0.5.
        {"a gold trade", "Shop2", "Gold", 3, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureLevelRun run;
        ASSERT_TRUE(run.start({{"Place2", row.type}, {"Place3", "Apartment2"}}));
        GGameLevelScene* scene = run.scene.get();
        auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
        ASSERT_NE(hq, nullptr);
        const CName resource(row.resource);
        hq->addResource(CName("Gold"), 10);
        GBuildingNode* building = run.place("Place2");
        ASSERT_NE(building->getFeatures(), nullptr);
        const GActiveFeature* feature = building->getFeatures()->get(0);
        ASSERT_NE(feature, nullptr);
        run.clickField();
        ASSERT_TRUE(run.stepUntil([&] { return feature->getState() == GActiveFeature::Ready; }, 120000));
        run.step(100);
        const int reward = building->getResource(resource);
        const int high = row.high > 0 ? row.high : int(scene->getLevelIncome() * 0.4f + 0.5f);
        EXPECT_GE(reward, row.low) << "the reward waits in the building";
        EXPECT_LE(reward, high);

        hq->addResource(CName("Money"), 50000);
        const int before = hq->getResource(resource);
        const size_t days = run.manager->ids(4099, 4099).size();
        ASSERT_TRUE(startFeature(*hq, building, 0));
        ASSERT_TRUE(run.stepUntil([&] { return feature->getState() == GActiveFeature::Active; }, 30000));
        EXPECT_EQ(building->getResource(resource), 0) << "the workers took it";
        ASSERT_TRUE(run.stepUntil([&] { return hq->getWorkersCount() == 3; }, 30000));
        int gained = hq->getResource(resource) - before;
        if (resource == CName("Money")) {
            // The day's income and the feature's own price come apart.
            gained -= int(run.manager->ids(4099, 4099).size() - days) * int(std::floor(scene->getLevelIncome() + 0.5f));
            const auto price = feature->RequiredResources.find(resource);
            gained += price != feature->RequiredResources.end() ? price->value : 0;
        }
        EXPECT_EQ(gained, reward);
    }
}

// A click on a building starts the feature its list offers there while it
// stands ready: on a whole building at rest, the bandstand's concert and
// the saloon's dance start with the click that opens its page. A building
// that does not stand whole and at rest holds no feature: the click on a
// ruin still to restore, one being restored, one being pulled down, a
// broken or dirty one, one going up, or one whose Improve is under way
// opens its page and starts nothing, though its feature is ready and the
// town hall holds all the feature takes.
TEST(GGameLevelFixtureRun, TheClickThatOpensAPageStartsTheReadyFeatureOnlyOfAWholeBuildingAtRest) {
    using Setup = std::function<bool(GMajorOfficeNode&, GBuildingNode*, ObjectsConfiguration&)>;
    const auto none = [](GMajorOfficeNode&, GBuildingNode*, ObjectsConfiguration&) { return true; };
    const auto damaged = [](int state) {
        return [state](GMajorOfficeNode&, GBuildingNode* place, ObjectsConfiguration&) {
            place->setDamageState(state, true);
            return place->getDamageState() == state;
        };
    };
    const struct {
        const char* what;
        const char* type;
        Setup setup;
        bool starts;
    } rows[] = {
        {"a bandstand restored", "Bandstand1",
         [](GMajorOfficeNode&, GBuildingNode* place, ObjectsConfiguration&) {
             place->setDamageState(GBuildingNode::DamageNone, true);
             return place->getDamageState() == GBuildingNode::DamageNone;
         },
         true},
        {"a saloon", "Saloon1", none, true},
        {"a bandstand ruin still to restore", "Bandstand1", damaged(GBuildingNode::DamageRestore), false},
        {"a bandstand being restored", "Bandstand1",
         [&](GMajorOfficeNode& hq, GBuildingNode* place, ObjectsConfiguration& objects) {
             return damaged(GBuildingNode::DamageRestore)(hq, place, objects) && startRestore(hq, place);
         },
         false},
        {"a saloon being pulled down", "Saloon1",
         [](GMajorOfficeNode& hq, GBuildingNode* place, ObjectsConfiguration&) { return startDestroy(hq, place); },
         false},
        {"a broken saloon", "Saloon1", damaged(GBuildingNode::DamageBroken), false},
        {"a dirty saloon", "Saloon1", damaged(GBuildingNode::DamageDirty), false},
        {"a saloon going up", "BuildingPlace",
         [](GMajorOfficeNode& hq, GBuildingNode* place, ObjectsConfiguration& objects) {
             return startBuild(hq, place, objects.findBuilding(CName("Saloon1")));
         },
         false},
        // No page offers a building with a feature its Improve: the town
        // hall's level-up task, as its Improve starts it (the next level
        // stands on the place at once), stands for one.
        {"a shop whose Improve to the gold-trading shop is under way", "Shop1",
         [](GMajorOfficeNode&, GBuildingNode* place, ObjectsConfiguration& objects) {
             CRefHandle<GGameTaskBuilding> levelUp(
                 new GGameTaskBuilding(place->getLevelScene(), place, objects.findBuilding(CName("Shop2")), nullptr));
             place->setTask(GBuildingNode::TaskBuild, levelUp.get());
             return place->getType() == objects.findBuilding(CName("Shop2"));
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FixtureLevelRun run;
        ASSERT_TRUE(run.start({{"Place2", row.type}, {"Place3", "Apartment2"}}));
        GGameLevelScene* scene = run.scene.get();
        auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
        ASSERT_NE(hq, nullptr);
        run.rules->ForbiddenBuildings.clear();
        for (const char* resource : {"Money", "Materials", "Gold"})
            hq->addResource(CName(resource), 100000);
        hq->spawnWorkers(10);
        run.clickField();
        run.step(100);
        GBuildingNode* building = run.place("Place2");
        ASSERT_TRUE(row.setup(*hq, building, *run.objects));
        const int task = building->getTaskKind();
        // Its feature stands ready (a building being pulled down is an
        // empty place at once: it holds none).
        GActiveFeatureList* features = building->getFeatures();
        features->updateAll(1000000, true);
        const GActiveFeature* feature = features->get(0);
        ASSERT_TRUE(feature || !row.starts) << "no feature";
        EXPECT_TRUE(!feature || feature->getState() == GActiveFeature::Ready);

        const CRefHandle<CEventClicked> click(new CEventClicked(building));
        (void)scene->handleEvent(click.get());
        EXPECT_EQ(scene->getFocusedBuilding(), building) << "the click opens no page";
        if (row.starts) {
            EXPECT_EQ(building->getTaskKind(), GBuildingNode::TaskActiveFeature);
            EXPECT_TRUE(run.stepUntil([&] { return feature->getState() == GActiveFeature::Active; }, 30000))
                << "the feature never runs";
        } else {
            EXPECT_EQ(building->getTaskKind(), task) << "the click set it to other work";
            run.step(1000);
            EXPECT_TRUE(!feature || feature->getState() != GActiveFeature::Active) << "the feature runs";
        }
    }
}

} // namespace

namespace {

// The building page's Improve of `place`, as the town hall lists it with its
// answer; a command of no kind where the page offers none.
GPlayerCommand improveOf(GMajorOfficeNode& hq, GBuildingNode* place) {
    CArray<GPlayerCommand> offered;
    listCommands(hq, place, offered);
    for (const GPlayerCommand& command : offered)
        if (command.kind == GPlayerCommand::LevelUp)
            return command;
    return GPlayerCommand();
}

// A family house's next level, the brick house, needs a shop within reach:
// the level-up puts the brick house on the place at once, and a building
// without its services loses its task. So with no shop near, the list
// refuses Improve for that service and the gate gives nothing; with a shop
// beside the house the Improve it lists goes through the recalculation it
// starts and the workers build the brick house.
TEST(GGameLevelFixtureRun, AnImproveTheWorldWouldUndoIsRefusedWithTheServiceItNeeds) {
    FixtureLevelRun run;
    ASSERT_TRUE(run.start({{"Place8", "Apartment2"}}));
    auto* hq = nodeCast<GMajorOfficeNode>(run.scene->getTownHall());
    GBuildingNode* house = run.place("Place8");
    GBuildingNode* beside = run.place("Place9");
    ASSERT_TRUE(hq && house && beside && house->isReachable() && beside->isReachable());
    hq->addResource(nameIdMoney(), 200000);
    hq->addResource(nameIdMaterials(), 100);
    hq->spawnWorkers(5);
    run.clickField();
    ASSERT_TRUE(run.stepUntil([&] { return hq->getWorkersCount() >= 8; }, 10000));

    GPlayerCommand improve = improveOf(*hq, house);
    ASSERT_EQ(improve.kind, GPlayerCommand::LevelUp);
    ASSERT_NE(improve.type, nullptr);
    EXPECT_EQ(improve.type->Name, CName("Apartment3"));
    EXPECT_EQ(improve.refusal, GRefusal::NoLicence);
    EXPECT_TRUE(improve.noLicence);
    ASSERT_NE(improve.unservedType, nullptr);
    EXPECT_EQ(improve.unservedType->Name, CName("Apartment3"));
    const int money = hq->getMoney();
    EXPECT_FALSE(hq->give(improve));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(hq->getMoney(), money);

    GPlayerCommand shop = GPlayerCommand::at(GPlayerCommand::Build, beside);
    shop.type = run.objects->findBuilding(CName("Shop1"));
    ASSERT_TRUE(hq->give(shop));
    ASSERT_TRUE(run.stepUntil([&] { return beside->getTaskKind() == GBuildingNode::TaskNone; }, 60000));
    ASSERT_EQ(beside->getType()->Name, CName("Shop1"));

    improve = improveOf(*hq, house);
    EXPECT_EQ(improve.refusal, GRefusal::None);
    EXPECT_FALSE(improve.noLicence);
    EXPECT_EQ(improve.unservedType, nullptr);
    ASSERT_TRUE(hq->give(improve));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskBuild) << "the level-up outlived its own recalculation";
    run.step(1000);
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskBuild);
    ASSERT_TRUE(run.stepUntil([&] { return house->getTaskKind() == GBuildingNode::TaskNone; }, 60000));
    EXPECT_EQ(house->getType()->Name, CName("Apartment3"));
}

// The text of a dictionary entry `key` in `dictionary` (a Dictionary.xml
// as written); empty when it has none.
std::string entryText(const std::string& dictionary, const std::string& key) {
    const std::string open = "n=\"" + key + "\">";
    const size_t at = dictionary.find(open);
    if (at == std::string::npos)
        return std::string();
    const size_t from = at + open.size();
    return dictionary.substr(from, dictionary.find("</s>", from) - from);
}

// A building that requires services has them where any one of them reaches
// it, and its description, the hint that names what it lacks and the guide's
// tip of it (where it has one) say so ("a shop or a doctor"), in every
// dictionary: over the game's own building types that require services, each
// with no provider near and then with a provider of each of its services
// alone.
TEST(GGameLevelFixtureRun, TheServicesABuildingNeedsAreTheWorldsRuleInEveryLanguage) {
    // Each language's words for a service, and for "any one of them".
    const struct {
        const char* file;
        const char* either;
    } languages[] = {{"assets/strings/Dictionary.xml", " or "},
                     {"assets_en/strings/Dictionary.xml", " or "},
                     {"assets_ru/strings/Dictionary.xml", " или "}};
    const std::map<std::string, std::vector<std::string>> serviceWords = {{"Shop", {"a shop", "a shop", "магазин"}},
                                                                          {"Care", {"a doctor", "a doctor", "доктор"}}};
    std::vector<std::string> dictionaries;
    for (const auto& language : languages) {
        const std::vector<uint8_t> bytes = readAllBytes(std::string(BM_SOURCE_DIR) + "/" + language.file);
        dictionaries.emplace_back(bytes.begin(), bytes.end());
        ASSERT_FALSE(dictionaries.back().empty()) << language.file;
    }

    FixtureLevelRun run;
    ASSERT_TRUE(run.start());
    auto* hq = nodeCast<GMajorOfficeNode>(run.scene->getTownHall());
    ASSERT_NE(hq, nullptr);
    GBuildingNode* house = run.place("Place8");
    ASSERT_TRUE(house && house->isReachable());
    GBuildingConfig* empty = run.objects->findBuilding(CName("BuildingPlace"));
    ASSERT_NE(empty, nullptr);
    // The places the fixture's buildings stand on are empty again.
    const auto clearTown = [&] {
        for (GBuildingNode* place : run.scene->getPlaces())
            if (place != hq && place->getType() && place->getType()->Level > 0)
                place->setType(empty, false, false);
    };

    int checked = 0;
    int tips = 0;
    for (const auto& entry : run.objects->getBuildings()) {
        GBuildingConfig* type = entry.value.get();
        if (type->RequiredServeAreas.empty())
            continue;
        const std::string name(type->Name.str().c_str());
        SCOPED_TRACE(name);
        ++checked;

        // The world: none of its services near, then each alone.
        clearTown();
        house->setType(type, false, false);
        run.scene->rebuildWalkGrid();
        EXPECT_FALSE(house->hasRequiredServices()) << "no service near";
        EXPECT_EQ(hq->siteRefusalAt(house, type), GRefusal::NoLicence);
        for (CName service : type->RequiredServeAreas) {
            const std::string serviceName(service.str().c_str());
            SCOPED_TRACE(serviceName + " alone");
            // A provider of the service on a place its area reaches the house from.
            GBuildingConfig* provider = nullptr;
            for (const auto& other : run.objects->getBuildings())
                if (!provider && other.value->ServeName == service && !other.value->ServeAreas.empty())
                    provider = other.value.get();
            ASSERT_NE(provider, nullptr);
            GBuildingNode* spot = nullptr;
            for (GBuildingNode* place : run.scene->getPlaces())
                if (!spot && place != house && place != hq && place->getType() == empty && place->isReachable() &&
                    serveAreasCover(provider->ServeAreas, place->getPlaceNumber(), house->getPlaceNumber(),
                                    provider->OccupiedPlaces))
                    spot = place;
            ASSERT_NE(spot, nullptr) << "no place for " << provider->Name.str().c_str();
            clearTown();
            house->setType(type, false, false);
            spot->setType(provider, false, false);
            run.scene->rebuildWalkGrid();
            EXPECT_TRUE(house->hasRequiredServices());
            EXPECT_EQ(hq->siteRefusalAt(house, type), GRefusal::None);
        }

        // The words: its services by name, joined by the language's "or".
        std::string hintKey = "Hint_BuildNeeds";
        for (uint32_t i = 0; i < type->RequiredServeAreas.size(); ++i)
            hintKey += (i > 0 ? "Or" : "") + std::string(type->RequiredServeAreas[i].str().c_str());
        std::string description(CString(type->Description).c_str());
        ASSERT_GT(description.size(), 2u);
        description = description.substr(1, description.size() - 2);
        for (size_t l = 0; l < std::size(languages); ++l) {
            SCOPED_TRACE(languages[l].file);
            std::string said;
            for (uint32_t i = 0; i < type->RequiredServeAreas.size(); ++i) {
                const auto words = serviceWords.find(type->RequiredServeAreas[i].str().c_str());
                ASSERT_NE(words, serviceWords.end()) << "no words for " << type->RequiredServeAreas[i].str().c_str();
                said += (i > 0 ? languages[l].either : "") + words->second[l];
            }
            for (const std::string& key : {description, hintKey}) {
                const std::string text = entryText(dictionaries[l], key);
                EXPECT_NE(text.find(said), std::string::npos)
                    << key << " says \"" << text << "\", not \"" << said << "\"";
            }
            // The guide's tip of the building, in the dictionary that has one.
            const std::string tipKey = "Tip_" + name;
            if (const std::string tip = entryText(dictionaries[l], tipKey); !tip.empty()) {
                ++tips;
                EXPECT_NE(tip.find(said), std::string::npos)
                    << tipKey << " says \"" << tip << "\", not \"" << said << "\"";
            }
        }
    }
    EXPECT_GT(checked, 0) << "no building type requires services";
    EXPECT_GT(tips, 0) << "no tip of a building that requires services";
}

} // namespace

namespace {

// Level 3 as the game plays it: its scene, its rules and the game's own
// buildings and templates.
bool startLevel3(FixtureLevelRun& run, const std::vector<std::pair<const char*, const char*>>& templates = {}) {
    run.levelFolder = u"assets/levels/level3/";
    return run.start(templates, u"assets/levels/common/TemplateCollection.mscn");
}

// Level 3's own goal of a bandstand (its last stage's first).
const GObjectiveHaveTypedBuildingsCount* bandstandGoal(const FixtureLevelRun& run) {
    const ObjectivesGroup* group = run.rules->getGroup(2);
    return group ? dynamic_cast<const GObjectiveHaveTypedBuildingsCount*>(group->get(0)) : nullptr;
}

struct Purse {
    int money;
    int materials;
    int gold;
};

Purse purseOf(const GMajorOfficeNode& hq) {
    return {hq.getResource(CName("Money")), hq.getResource(CName("Materials")), hq.getResource(CName("Gold"))};
}

// The town's purse and its paydays when a command is given; `paidOnce`
// plays 20 s on and checks that the town has paid the build cost of `type`
// and nothing else, the days' income taken off.
struct Spending {
    FixtureLevelRun& run;
    const GMajorOfficeNode& hq;
    Purse before = purseOf(hq);
    size_t days = run.manager->ids(4099, 4099).size();

    void paidOnce(const GBuildingConfig* type) {
        run.step(20000);
        const Purse after = purseOf(hq);
        const int income =
            int(run.manager->ids(4099, 4099).size() - days) * int(std::floor(run.scene->getLevelIncome() + 0.5f));
        EXPECT_EQ(before.money - after.money + income, type->Build.Resources.find(CName("Money"))->value);
        EXPECT_EQ(before.materials - after.materials, type->Build.Resources.find(CName("Materials"))->value);
        EXPECT_EQ(before.gold - after.gold, type->Build.Resources.find(CName("Gold"))->value);
    }
};

bool offers(const GMajorOfficeNode& hq, GBuildingNode* place, GPlayerCommand::Kind kind) {
    CArray<GPlayerCommand> listed;
    listCommands(hq, place, listed);
    return std::any_of(listed.begin(), listed.end(), [kind](const GPlayerCommand& c) { return c.kind == kind; });
}

// A bandstand built from the town hall's Municipal list stands finished when
// its build ends: it works, counts for the level's goal, and the town paid
// its build cost once (no Restore is asked of it, now or later).
TEST(GGameLevelFixtureRun, ABandstandBuiltFromTheListStandsCountedAndPaidForOnce) {
    FixtureLevelRun run;
    ASSERT_TRUE(startLevel3(run));
    GGameLevelScene* scene = run.scene.get();
    auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
    ASSERT_NE(hq, nullptr);
    const GObjectiveHaveTypedBuildingsCount* goal = bandstandGoal(run);
    ASSERT_NE(goal, nullptr);
    ASSERT_EQ(goal->BuildingTypes.size(), 1u);
    const GBuildingConfig* bandstand = run.objects->findBuilding(CName("Bandstand1"));
    ASSERT_NE(bandstand, nullptr);
    ASSERT_EQ(goal->BuildingTypes[0], bandstand->Name);
    // The level starts with 2 gold of the 4 the bandstand takes.
    hq->addResource(CName("Gold"), 2);
    run.clickField();
    run.step(100);

    GBuildingNode* place = nullptr;
    GPlayerCommand build;
    for (GBuildingNode* candidate : scene->getPlaces()) {
        CArray<GPlayerCommand> listed;
        listCommands(*hq, candidate, listed);
        for (const GPlayerCommand& command : listed)
            if (!place && command.kind == GPlayerCommand::Build && command.type == bandstand &&
                command.refusal == GRefusal::None) {
                place = candidate;
                build = command;
            }
    }
    ASSERT_NE(place, nullptr) << "no place offers the bandstand";
    Spending spending{run, *hq};
    ASSERT_TRUE(giveCommand(*hq, build));
    ASSERT_TRUE(run.stepUntil([&] { return place->getTaskKind() == GBuildingNode::TaskNone; }, 90000));
    EXPECT_EQ(place->getType(), bandstand);
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageNone) << "it stands as a ruin";
    EXPECT_TRUE(place->isOperating());
    EXPECT_TRUE(goal->isComplete(scene->getObjectiveLevel())) << "the goal does not count it";
    EXPECT_FALSE(offers(*hq, place, GPlayerCommand::Restore)) << "its page asks for a restore";
    EXPECT_FALSE(startRestore(*hq, place));

    // A while later the town has paid the build cost and nothing else.
    spending.paidOnce(bandstand);
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageNone);
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
}

// A bandstand the level's scene places stands there as a ruin: it does not
// count until it is restored, its page asks for the restore, which costs
// what the buildings' list says once; then it stands whole and counts.
TEST(GGameLevelFixtureRun, ABandstandRuinTheLevelPlacesIsRestoredOnceAndThenCounts) {
    FixtureLevelRun run;
    ASSERT_TRUE(startLevel3(run, {{"Place8", "Bandstand1"}}));
    GGameLevelScene* scene = run.scene.get();
    auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
    ASSERT_NE(hq, nullptr);
    const GObjectiveHaveTypedBuildingsCount* goal = bandstandGoal(run);
    ASSERT_NE(goal, nullptr);
    const GBuildingConfig* bandstand = run.objects->findBuilding(CName("Bandstand1"));
    GBuildingNode* ruin = run.place("Place8");
    ASSERT_NE(ruin, nullptr);
    ASSERT_EQ(ruin->getType(), bandstand);
    EXPECT_EQ(ruin->getDamageState(), GBuildingNode::DamageRestore) << "the level's ruin loads whole";
    EXPECT_FALSE(goal->isComplete(scene->getObjectiveLevel()));
    hq->addResource(CName("Gold"), 2);
    run.clickField();
    run.step(100);
    ASSERT_TRUE(ruin->isReachable());
    ASSERT_TRUE(offers(*hq, ruin, GPlayerCommand::Restore));

    Spending spending{run, *hq};
    ASSERT_TRUE(giveCommand(*hq, GPlayerCommand::at(GPlayerCommand::Restore, ruin)));
    ASSERT_TRUE(run.stepUntil([&] { return ruin->getTaskKind() == GBuildingNode::TaskNone; }, 90000));
    EXPECT_EQ(ruin->getDamageState(), GBuildingNode::DamageNone);
    EXPECT_TRUE(ruin->isOperating());
    EXPECT_TRUE(goal->isComplete(scene->getObjectiveLevel()));
    EXPECT_FALSE(offers(*hq, ruin, GPlayerCommand::Restore));
    spending.paidOnce(bandstand);
}

} // namespace
