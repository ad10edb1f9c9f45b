// The game tasks on a stand-in level: each runs from its start through its
// workers' arrival and timed work to its message, and puts the place back
// when cancelled.

#include "game/world/GGameTask.h"

#include "engine/nodes/ProgressBarNode.h"
#include "engine/scene/KeyFrame.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/world/GGameTaskActiveFeature.h"
#include "game/world/GGameTaskBuilding.h"
#include "game/world/GGameTaskDestroy.h"
#include "game/world/GGameTaskProduceItem.h"
#include "game/world/GGameTaskRestore.h"
#include "game/world/GGameTaskServe.h"
#include "game/world/GWorkerNode.h"
#include "tests/game/world/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

using tasktest::makeType;

namespace {

CName id(const char* text) { return CName(text); }

std::string text(const CStringW& value) { return CString(value).c_str(); }

// Builds on TaskLevelFixture, whose level, place, town hall, step and stepUntil every test below
// drives; this fixture adds helpers that start tasks on the place and read the level's modifiers
// and received messages.
class GGameTaskTest : public TaskLevelFixture {
protected:
    // Hands `task` to the place as a start operation does.
    template <class T> T* start(T* task, int kind) {
        // The place takes the task first, and then the test drops its creation reference. The
        // place's hold is then what keeps the task alive, so the returned raw pointer is only good
        // while the place or the scheduler keeps it. Tests that read a task after cancelling it
        // first take their own share of it.
        place->setTask(kind, task);
        task->release();
        return task;
    }

    // Passing an upgrade picks the TaskUniqueUpgrade kind instead of TaskBuild, so one helper
    // starts both a plain build and a unique upgrade.
    GGameTaskBuilding* startBuilding(GBuildingConfig* type, GUniqUpgradeConfig* upgrade = nullptr) {
        return start(new GGameTaskBuilding(&level, place, type, upgrade),
                     upgrade ? GBuildingNode::TaskUniqueUpgrade : GBuildingNode::TaskBuild);
    }

    // Builds `type` on the place at once (the task's whole run).
    void buildNow(GBuildingConfig* type) {
        GGameTaskBuilding* task = startBuilding(type);
        townHall->arriveAll(place);
        stepUntil([task] { return task->getStep() == GGameTaskBuilding::StepDone; });
        place->setTask(GBuildingNode::TaskNone, nullptr);
        step();
    }

    // Returned by reference, so a test can change BuildTimeM or a delivery factor between cases,
    // and the change stays for the rest of that test.
    [[nodiscard]] GLevelModifierValues& modifiers() { return level.configuration->ModifierValues; }
    // The ids come in the order they were received, which is why tests check back() or the tail of
    // the list.
    [[nodiscard]] std::vector<int> messages() const { return level.receiver->ids(); }
};

} // namespace

TEST_F(GGameTaskTest, ABuildRunsItsPhasesAndEndsWithItsMessageBeforeItsSound) {
    auto house = makeType("House1", GBuildingType::Apartment, 1);
    house->Build.Workers = 2;
    house->Build.Time = 600;
    house->Build.Resources[nameIdMaterials()] = 10;
    house->BuiltSoundCueName = id("Built1");
    townHall->addResource(nameIdMaterials(), 10);

    // Starting the build spends its cost at once: the 10 materials leave the town hall store and
    // are counted as carried by the two dispatched walkers.
    GGameTaskBuilding* task = startBuilding(house.get());
    EXPECT_EQ(place->getType(), house.get()) << "the place is counted as the new building at once";
    EXPECT_EQ(place->getTemplateName(), id("BuildingPlace")) << "while the old look stays";
    ASSERT_EQ(townHall->dispatches.size(), 1u);
    EXPECT_EQ(townHall->dispatches[0].count, 2u);
    EXPECT_EQ(townHall->getResource(nameIdMaterials()), 0);
    EXPECT_EQ(townHall->carried(nameIdMaterials()), 10);
    ASSERT_NE(task->getConstruction(), nullptr);
    EXPECT_FALSE(task->getConstruction()->isVisible());
    EXPECT_FLOAT_EQ(task->getConstruction()->getPosition().z, 0.2f);
    // 2100 is the 600 ms build time plus the same 1500 that the unique upgrade test adds to its
    // own time.
    EXPECT_FLOAT_EQ(task->getTotal(), 2100.0f);

    // Before arriveAll the task stays on step 0 however many updates pass, and its construction
    // stays hidden.
    step();
    EXPECT_EQ(task->getStep(), 0) << "waits for its workers";
    townHall->arriveAll(place);
    step();
    EXPECT_TRUE(task->getConstruction()->isVisible());
    ASSERT_NE(place->getWorkersText(), nullptr);
    EXPECT_TRUE(place->getWorkersText()->isVisible());

    // Once the workers have arrived, step 8 is reached within at most 10 updates.
    stepUntil([task] { return task->getStep() == 8; }, 10);
    ASSERT_EQ(task->getStep(), 8);
    // The timed wait: 600 ms in steps of 30.
    const int waited = stepUntil([task] { return task->getStep() != 8; });
    // 600 ms of build time at the plain 30 ms per update gives 600 / 30 = 20 updates spent on step
    // 8.
    EXPECT_EQ(waited, 20);
    // The template stays BuildingPlace to the end of the wait and only switches one update later.
    EXPECT_EQ(place->getTemplateName(), id("BuildingPlace"));
    step();
    EXPECT_EQ(place->getTemplateName(), id("House1")) << "the new look from PostBuild1 on";
    ASSERT_NE(task->getConstructionBar(), nullptr);
    // The bar shows the build time over the whole total, 600 / 2100, which is about 0.286.
    EXPECT_FLOAT_EQ(task->getConstructionBar()->getValue(), 600.0f / 2100.0f);

    stepUntil([task] { return task->getStep() == GGameTaskBuilding::StepDone; }, 10);
    EXPECT_EQ(task->getConstruction(), nullptr);
    EXPECT_EQ(messages().back(), GBuildingCompletedMessage::TypeId);
    const auto* completed = static_cast<GBuildingCompletedMessage*>(level.receiver->messages.back().get());
    EXPECT_EQ(completed->getNewType(), house.get());
    EXPECT_TRUE(witness->playingAt.back().empty()) << "4109 comes before the completion sound";
    EXPECT_TRUE(isPlaying("Built1"));
    EXPECT_FALSE(place->getWorkersText()->isVisible());
    EXPECT_EQ(townHall->carried(nameIdMaterials()), 0) << "the cost is spent";
    EXPECT_EQ(place->getWorkersCount(), 0);
    // By StepDone the construction node is gone, the workers and the carried cost are released,
    // and the scheduler has no entries left.
    EXPECT_EQ(level.scheduler->entryCount(), 0u) << "the scheduler let the task go";
}

// The completion cue depends on the change. A first build on an empty place plays the type's own
// cue. An apartment going up a level, and any unique upgrade, play UpgradedHouse. A shop going up
// a level plays its own BuiltShop cue.
TEST_F(GGameTaskTest, TheCompletionSoundFollowsWhatWasBuilt) {
    auto house1 = makeType("House1", GBuildingType::Apartment, 1);
    auto house2 = makeType("House2", GBuildingType::Apartment, 2);
    auto shop = makeType("Shop1", GBuildingType::Commercial, 1);
    auto shop2 = makeType("Shop1", GBuildingType::Commercial, 2);
    house1->BuiltSoundCueName = house2->BuiltSoundCueName = id("Built1");
    shop->BuiltSoundCueName = shop2->BuiltSoundCueName = id("BuiltShop");
    CRefHandle<GUniqUpgradeConfig> upgrade(new GUniqUpgradeConfig);
    upgrade->Name = id("Garden");
    upgrade->Build.Time = 300;

    const struct {
        const char* what;
        GBuildingConfig* before;
        GBuildingConfig* after;
        GUniqUpgradeConfig* upgrade;
        const char* cue;
    } cases[] = {
        {"an apartment on an empty place", nullptr, house1.get(), nullptr, "Built1"},
        {"an apartment from Level 1 to 2", house1.get(), house2.get(), nullptr, "UpgradedHouse"},
        {"a shop levelled up", shop.get(), shop2.get(), nullptr, "BuiltShop"},
        {"a unique upgrade", house1.get(), house1.get(), upgrade.get(), "UpgradedHouse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The place is reset to empty first, then set to the case's earlier type, so each case
        // starts from a known place whatever the last case left.
        place->setType(emptyType.get(), false, false);
        if (c.before)
            place->setType(c.before, false, false);
        // Stopping every cue group and clearing the witness means that isPlaying and playingAt
        // only reflect the current case.
        cues.manager->stopGroup(-1);
        cues.update(10);
        witness->messages.clear();
        witness->playingAt.clear();

        GGameTaskBuilding* task = startBuilding(c.after, c.upgrade);
        townHall->arriveAll(place);
        stepUntil([task] { return task->getStep() == GGameTaskBuilding::StepDone; });
        // The completion, then for an upgrade the level's history entry;
        // the cue sounds after both.
        const std::vector<int> expected =
            c.upgrade ? std::vector<int>{GBuildingCompletedMessage::TypeId, GUniqueUpgradeDoneMessage::TypeId}
                      : std::vector<int>{GBuildingCompletedMessage::TypeId};
        const std::vector<int> got = messages();
        ASSERT_GE(got.size(), expected.size());
        // Only the tail of the message list is compared, because earlier entries come from the
        // start and from earlier cases.
        EXPECT_EQ(std::vector<int>(got.end() - std::ptrdiff_t(expected.size()), got.end()), expected);
        EXPECT_TRUE(witness->playingAt.back().empty());
        EXPECT_TRUE(isPlaying(c.cue));
        if (c.upgrade) {
            EXPECT_TRUE(place->hasUniqueUpgrade(id("Garden")));
        }
        // Clearing the task and stepping once lets the scheduler drop the finished task before the
        // next case starts a new one.
        place->setTask(GBuildingNode::TaskNone, nullptr);
        step();
    }
}

// With the 30 ms update, the step on phase 8 is 30 times BuildTimeM: 15 at 0.5 and 60 at 2. For
// the factors 0.01, 0 and -1 the step falls back to the plain 30, so a tiny, zero or negative
// factor never freezes the build.
TEST_F(GGameTaskTest, TheBuildTimeStepFollowsBuildTimeMAndNeverStalls) {
    const struct {
        float factor;
        float increment;
    } cases[] = {{1.0f, 30.0f}, {0.5f, 15.0f}, {2.0f, 60.0f}, {0.01f, 30.0f}, {0.0f, 30.0f}, {-1.0f, 30.0f}};
    auto house = makeType("House1", GBuildingType::Apartment, 1);
    // A build time of 100000 keeps the task on phase 8 for the single measured update.
    house->Build.Time = 100000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        modifiers().BuildTimeM = c.factor;
        place->setType(emptyType.get(), false, false);
        GGameTaskBuilding* task = startBuilding(house.get());
        townHall->arriveAll(place);
        stepUntil([task] { return task->getStep() == 8; }, 10);
        const float before = task->getElapsed();
        step();
        EXPECT_FLOAT_EQ(task->getElapsed() - before, c.increment);
        // Cancelling puts the place back to empty for the next factor. Its return value is not
        // needed here.
        static_cast<void>(place->cancelTask());
        step();
    }
}

TEST_F(GGameTaskTest, AUniqueUpgradeWaitsForItsOwnTimeButNoLongerThanItsBuildings) {
    // The progress runs over the upgrade's own time; the wait ends at the
    // shorter of the upgrade's and the building type's Build Time.
    const struct {
        int upgradeTime;
        float waited;
    } cases[] = {{8000, 5000.0f}, {3000, 3000.0f}};
    // Cases: an 8000 ms upgrade on a castle whose Build Time is 5000 stops waiting at 5000, while
    // a 3000 ms upgrade waits its own 3000. The total in both cases is the upgrade's time plus
    // 1500.
    auto castle = makeType("Castle1", GBuildingType::Commercial, 1);
    castle->Build.Time = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upgradeTime);
        place->setType(castle.get(), false, false);
        CRefHandle<GUniqUpgradeConfig> upgrade(new GUniqUpgradeConfig);
        upgrade->Name = id("Tower");
        upgrade->Build.Time = c.upgradeTime;
        upgrade->Build.Workers = 3;

        // Clearing the dispatch record makes the size check count only this case's dispatch of the
        // upgrade's 3 workers.
        townHall->dispatches.clear();
        GGameTaskBuilding* task = startBuilding(castle.get(), upgrade.get());
        EXPECT_FLOAT_EQ(task->getTotal(), float(c.upgradeTime) + 1500.0f);
        ASSERT_EQ(townHall->dispatches.size(), 1u);
        EXPECT_EQ(townHall->dispatches[0].count, 3u);
        townHall->arriveAll(place);
        stepUntil([task] { return task->getStep() == 8; }, 10);
        stepUntil([task] { return task->getStep() != 8; }, 1000, 100);
        EXPECT_FLOAT_EQ(task->getElapsed(), c.waited);
        static_cast<void>(place->cancelTask());
        step();
    }
}

namespace {

class GGameTaskWithoutConstructionTest : public GGameTaskTest {
protected:
    // The template collection holds only the place and House1, so the build finds no construction
    // node and getConstruction stays null throughout.
    [[nodiscard]] std::string templatesText() const override {
        return "<SceneNode Type=\"TemplateCollectionNode\">" + tasktest::building("BuildingPlace") +
               tasktest::building("House1") + "</SceneNode>";
    }
};

} // namespace

TEST_F(GGameTaskWithoutConstructionTest, TheBuildStillCompletes) {
    auto house = makeType("House1", GBuildingType::Apartment, 1);
    house->Build.Time = 300;
    house->BuiltSoundCueName = id("Built1");

    GGameTaskBuilding* task = startBuilding(house.get());
    EXPECT_EQ(task->getConstruction(), nullptr);
    step();
    // Even without a construction node, the task keeps its single scheduler entry while its
    // workers are on the way.
    EXPECT_EQ(level.scheduler->entryCount(), 1u) << "it waits for its workers";
    townHall->arriveAll(place);
    stepUntil([task] { return task->getStep() == GGameTaskBuilding::StepDone; });
    EXPECT_EQ(messages().back(), GBuildingCompletedMessage::TypeId);
    EXPECT_EQ(place->getWorkersCount(), 0) << "its workers are let go";
    EXPECT_TRUE(isPlaying("Built1"));
}

// Cost 25 out of 40 leaves 15 in the store. A cancel before arrival restores the empty type and
// template, clears the task and triggers one recalculation. The 25 stays with the walkers until
// returnAll adds it back, giving 40.
TEST_F(GGameTaskTest, ACancelBeforeTheWorkersArriveGivesTheCostBackWhenTheyReturn) {
    auto house = makeType("House1", GBuildingType::Apartment, 1);
    house->Build.Resources[nameIdMaterials()] = 25;
    townHall->addResource(nameIdMaterials(), 40);

    // A shared handle keeps the task readable after the cancel drops the place's reference.
    CRefHandle<GGameTaskBuilding> task = CRefHandle<GGameTaskBuilding>::share(startBuilding(house.get()));
    EXPECT_EQ(townHall->getResource(nameIdMaterials()), 15);
    static_cast<void>(place->cancelTask());
    EXPECT_EQ(place->getType(), emptyType.get());
    EXPECT_EQ(place->getTemplateName(), id("BuildingPlace"));
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(place->getTask(), nullptr);
    EXPECT_EQ(place->getIncomingWorkersCount(), 0);
    EXPECT_EQ(townHall->carried(nameIdMaterials()), 25) << "the walkers keep the cost";
    EXPECT_EQ(task->getConstruction(), nullptr);
    EXPECT_EQ(level.recalculations, 1);
    townHall->returnAll();
    EXPECT_EQ(townHall->getResource(nameIdMaterials()), 40);

    // The scheduler still holds the task for one more update.
    EXPECT_EQ(level.scheduler->entryCount(), 1u);
    // Dropping the test's share and running one update lets the scheduler release its last entry.
    task.reset();
    step();
    EXPECT_EQ(level.scheduler->entryCount(), 0u);
}

TEST_F(GGameTaskTest, ACancelLateInTheBuildPutsTheOldBuildingBackAndAFinishedBuildStays) {
    auto house1 = makeType("House1", GBuildingType::Apartment, 1);
    auto house2 = makeType("House2", GBuildingType::Apartment, 2);
    // The place starts as house1 with the Garden upgrade giving an income bonus of 15, so there is
    // a building and its upgrade to restore.
    place->setType(house1.get(), false, false);
    place->setTemplateName(id("House1"));
    CRefHandle<GUniqUpgradeConfig> upgrade(new GUniqUpgradeConfig);
    upgrade->Name = id("Garden");
    upgrade->UniqUpIncomeBonus = 15;
    place->applyUniqueUpgrade(upgrade.get());

    GGameTaskBuilding* task = startBuilding(house2.get());
    townHall->arriveAll(place);
    stepUntil([task] { return task->getStep() == 13; }, 2000);
    ASSERT_EQ(task->getStep(), 13) << "during PostBuild2";
    EXPECT_EQ(place->getTemplateName(), id("House2"));
    // The upgrades are cleared just before the cancel. Garden and its bonus of 15 coming back
    // therefore has to come from what the task saved when it started, not from the place's current
    // state.
    place->clearUniqueUpgrades();
    static_cast<void>(place->cancelTask());
    EXPECT_EQ(place->getType(), house1.get());
    EXPECT_EQ(place->getTemplateName(), id("House1"));
    EXPECT_TRUE(place->hasUniqueUpgrade(id("Garden")));
    EXPECT_EQ(place->getUpgradeIncomeBonus(), 15);
    EXPECT_GE(level.recalculations, 1);
    step();

    // A build that has ended is not undone by a late cancel.
    GGameTaskBuilding* second = startBuilding(house2.get());
    townHall->arriveAll(place);
    stepUntil([second] { return second->getStep() == GGameTaskBuilding::StepDone; });
    static_cast<void>(place->cancelTask());
    EXPECT_EQ(place->getType(), house2.get());
}

// A unique building built from the list, or given a unique upgrade, stands
// whole when the work ends, and a cancel puts back the place as it stood: a
// ruin is what a level places, never what a build leaves.
TEST_F(GGameTaskTest, AUniqueBuildingsBuildAndItsCancelLeaveNoRuin) {
    auto castle = makeType("Castle1", GBuildingType::Uniq, 1);
    castle->Build.Time = 300;
    CRefHandle<GUniqUpgradeConfig> tower(new GUniqUpgradeConfig);
    tower->Name = id("Tower");
    tower->Build.Time = 300;
    tower->Build.Workers = 1;
    // Reachable and required services are set once and kept for all four cases.
    place->setReachable(true);
    place->setRequiredServices(true);
    const struct {
        const char* what;
        bool standing; // a whole castle stands there first
        GUniqUpgradeConfig* upgrade;
        bool cancel;
    } cases[] = {
        {"built on an empty place", false, nullptr, false},
        {"its build called back", false, nullptr, true},
        {"a unique upgrade", true, tower.get(), false},
        {"a unique upgrade called back", true, tower.get(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the type, the template and the damage state, so the cases don't depend
        // on each other.
        place->setType(c.standing ? castle.get() : emptyType.get(), false, false);
        place->setTemplateName(c.standing ? id("Castle1") : id("BuildingPlace"));
        place->setDamageState(GBuildingNode::DamageNone, true);
        GGameTaskBuilding* task = startBuilding(castle.get(), c.upgrade);
        EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageNone) << "a ruin as the work starts";
        townHall->arriveAll(place);
        if (c.cancel) {
            // The cancel comes one update after the workers arrive, during the work. The type goes
            // back to the castle or to the empty place, matching how the case began.
            step();
            static_cast<void>(place->cancelTask());
            EXPECT_EQ(place->getType(), c.standing ? castle.get() : emptyType.get());
        } else {
            stepUntil([task] { return task->getStep() == GGameTaskBuilding::StepDone; });
            EXPECT_EQ(place->getType(), castle.get());
        }
        EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageNone);
        place->setTask(GBuildingNode::TaskNone, nullptr);
        step();
    }
}

// A demolition counts the place as empty from the start, with one recalculation, while the Shop1
// template stays until work begins. The 70 money put into the store is gone by the end.
TEST_F(GGameTaskTest, ADemolitionCountsTheEmptyPlaceAtOnceAndEndsWithAnEmptyStore) {
    auto shop = makeType("Shop1", GBuildingType::Commercial, 1);
    shop->Destroy.Time = 5000;
    shop->Destroy.Workers = 2;
    place->setType(shop.get(), false, false);
    place->setTemplateName(id("Shop1"));
    place->addResource(nameIdMoney(), 70);
    modifiers().BuildTimeM = 2.0f;

    auto* task = start(new GGameTaskDestroy(&level, place, emptyType.get()), GBuildingNode::TaskDestroy);
    EXPECT_EQ(place->getType(), emptyType.get()) << "counted as an empty place while the workers walk";
    EXPECT_EQ(place->getTemplateName(), id("Shop1"));
    EXPECT_EQ(level.recalculations, 1);
    ASSERT_NE(task->getProgressBar(), nullptr);
    EXPECT_FALSE(task->getProgressBar()->isVisible());
    EXPECT_EQ(text(task->getDisplayText()), "2;0");

    // The two updates after arrival bring the task to PhaseWorking. That is when the template
    // switches to BuildingPlace and the bar becomes visible.
    townHall->arriveAll(place);
    step();
    step();
    EXPECT_EQ(task->getPhase(), GGameTaskDestroy::PhaseWorking);
    EXPECT_EQ(place->getTemplateName(), id("BuildingPlace"));
    EXPECT_TRUE(task->getProgressBar()->isVisible());
    step();
    // Each working update adds 30 ms times BuildTimeM 2, which is 60.
    EXPECT_FLOAT_EQ(task->getElapsed(), 60.0f) << "dt 30 at BuildTimeM 2";
    step();
    EXPECT_FLOAT_EQ(task->getElapsed(), 120.0f);
    // 5000 / 60: the 84th working update reaches it.
    const int more = stepUntil([task] { return task->getPhase() == GGameTaskDestroy::PhaseDone; });
    EXPECT_EQ(more + 2, 84);
    EXPECT_EQ(messages().back(), GBuildingDestroyedMessage::TypeId);
    EXPECT_TRUE(place->isEmpty()) << "what the building had earned goes with it";
    EXPECT_EQ(task->getProgressBar(), nullptr);
    EXPECT_FLOAT_EQ(task->getProgress(), 1.0f);
}

// At BuildTimeM 0 the demolition uses the plain 30 ms step: 300 / 30 = 10 working updates plus two
// to start, 12 in all.
TEST_F(GGameTaskTest, ADemolitionAtNoBuildTimeFactorStillEnds) {
    auto shop = makeType("Shop1", GBuildingType::Commercial, 1);
    shop->Destroy.Time = 300;
    place->setType(shop.get(), false, false);
    modifiers().BuildTimeM = 0.0f;
    auto* task = start(new GGameTaskDestroy(&level, place, emptyType.get()), GBuildingNode::TaskDestroy);
    townHall->arriveAll(place);
    const int updates = stepUntil([task] { return task->getPhase() == GGameTaskDestroy::PhaseDone; });
    EXPECT_EQ(updates, 12) << "two to start, ten plain steps of 30";
}

TEST_F(GGameTaskTest, ACancelledDemolitionPutsTheBuildingBack) {
    auto shop = makeType("Shop1", GBuildingType::Commercial, 1);
    shop->Destroy.Resources[nameIdGold()] = 5;
    place->setType(shop.get(), false, false);
    place->setTemplateName(id("Shop1"));
    CRefHandle<GUniqUpgradeConfig> upgrade(new GUniqUpgradeConfig);
    upgrade->Name = id("Sign");
    upgrade->UniqUpGuestsBonus = 4;
    place->applyUniqueUpgrade(upgrade.get());
    townHall->addResource(nameIdGold(), 5);

    CRefHandle<GGameTaskDestroy> task = CRefHandle<GGameTaskDestroy>::share(
        start(new GGameTaskDestroy(&level, place, emptyType.get()), GBuildingNode::TaskDestroy));
    // Starting the demolition takes the Sign upgrade off the place.
    EXPECT_FALSE(place->hasUniqueUpgrade(CName()));
    townHall->arriveAll(place);
    step();
    step();
    step();
    ASSERT_EQ(task->getPhase(), GGameTaskDestroy::PhaseWorking);
    // A cancel during PhaseWorking brings back the shop type, its template and the Sign upgrade
    // with its guest bonus of 4, and clears the task kind.
    static_cast<void>(place->cancelTask());
    EXPECT_EQ(place->getType(), shop.get());
    EXPECT_EQ(place->getTemplateName(), id("Shop1"));
    EXPECT_TRUE(place->hasUniqueUpgrade(id("Sign")));
    EXPECT_EQ(place->getUpgradeGuestsBonus(), 4);
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
    // The bar is still under the place after the cancel, because it belongs to the task and the
    // test still holds the task.
    EXPECT_NE(task->getProgressBar(), nullptr) << "the bar goes with the task";
    BaseProgressBarNode* bar = task->getProgressBar();
    EXPECT_EQ(bar->getParent(), place);
    // The 5 gold spent on the demolition comes back to the store once the walkers return.
    townHall->returnAll();
    EXPECT_EQ(townHall->getResource(nameIdGold()), 5);
    // Once the test's share is dropped and one update runs, no ProgressBarOverBuilding child can
    // be found under the place.
    task.reset();
    step();
    EXPECT_EQ(place->findChild(id("ProgressBarOverBuilding"), 1), nullptr);
}

TEST_F(GGameTaskTest, ARepairEndsWhenItsTimeIsReachedAndACancelBreaksThePlaceAgain) {
    auto shop = makeType("Shop1", GBuildingType::Commercial, 1);
    shop->Repair.Time = 3000;
    place->setType(shop.get(), false, false);

    auto* task = start(new GGameTaskRepair(&level, place, shop.get()), GBuildingNode::TaskRepair);
    // The repair is checked through GGameTaskServe's phases, and its class name reports
    // GGameTaskRepair.
    EXPECT_EQ(text(task->getClassName()), "GGameTaskRepair");
    townHall->arriveAll(place);
    step();
    step();
    ASSERT_EQ(task->getPhase(), GGameTaskServe::PhaseWorking);
    float highest = 0.0f;
    int updates = 0;
    // Repair time 3000 at 30 ms per update ends on the 100th working update. The bar's highest
    // value is tracked, since the task removes the bar as it ends.
    while (task->getPhase() == GGameTaskServe::PhaseWorking && updates < 1000) {
        step();
        ++updates;
        if (task->getProgressBar())
            highest = std::max(highest, task->getProgressBar()->getValue());
    }
    EXPECT_EQ(updates, 100) << "elapsed reaches 3000 on the 100th";
    EXPECT_LT(highest, 1.0f) << "the bar never shows it full";
    EXPECT_FLOAT_EQ(task->getProgress(), 0.0f) << "elapsed is reset at the end";
    EXPECT_EQ(messages().back(), GBuildingRepairedMessage::TypeId);
    place->setTask(GBuildingNode::TaskNone, nullptr);
    step();

    // The start cleared the damage; a cancel on a place that cannot be
    // reached still breaks it again.
    place->setCanBeHit(true);
    // The place can be hit and cannot be reached, so a cancel right after the start leaves it
    // DamageBroken.
    place->setReachable(false);
    start(new GGameTaskRepair(&level, place, shop.get()), GBuildingNode::TaskRepair);
    static_cast<void>(place->cancelTask());
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageBroken);
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
}

TEST_F(GGameTaskTest, ARestorePlaysItsAnimationAtTheBuildRateAndEndsBelowZero) {
    auto castle = makeType("Castle1", GBuildingType::Uniq, 1);
    castle->Build.Time = 4000;
    place->setType(castle.get(), false, false);
    modifiers().BuildTimeM = 2.0f;
    // The Ruin child's Restoring state holds the key frame whose timing and speed the restore
    // sets.
    BaseNode* ruin = place->findChild(id("Ruin"), 1);
    ASSERT_NE(ruin, nullptr);
    auto* key = static_cast<KeyFrame*>(ruin->findState(id("Restoring"))->getKey(0));
    ASSERT_NE(key, nullptr);

    auto* task = start(new GGameTaskRestore(&level, place, castle.get()), GBuildingNode::TaskRepair);
    // The second key's time is the Build Time divided by BuildTimeM: 4000 / 2 = 2000.
    EXPECT_EQ(key->getKeys()[1].t, 2000) << "4000 ms at rate 2";
    ASSERT_NE(task->getProgressBar(), nullptr);
    EXPECT_TRUE(task->getProgressBar()->isVisible());
    townHall->arriveAll(place);
    step(40);
    step(40);
    ASSERT_EQ(task->getPhase(), GGameTaskRestore::PhaseWorking);
    // The key's speed stays 1, because the factor was already applied to the key times at the
    // start.
    EXPECT_FLOAT_EQ(key->getSpeed(), 1.0f) << "the rate set at the start is the factor already";

    // 80 ms off per update of 40: exactly 0 after the 50th, the end on the
    // 51st.
    int updates = 0;
    // Each 40 ms update takes 40 × 2 = 80 ms off the 4000 remaining, reaching exactly 0 on the
    // 50th. The task only ends on the 51st, once the remaining time is below zero.
    while (task->getPhase() == GGameTaskRestore::PhaseWorking && updates < 1000) {
        step(40);
        ++updates;
        if (updates == 50) {
            EXPECT_FLOAT_EQ(task->getRemaining(), 0.0f);
        }
    }
    EXPECT_EQ(updates, 51);
    EXPECT_EQ(messages().back(), GBuildingRepairedMessage::TypeId);
    EXPECT_FLOAT_EQ(key->getSpeed(), 1.0f);
    EXPECT_EQ(task->getProgressBar(), nullptr);
}

TEST_F(GGameTaskTest, ARestoreTakesARateChangeOnce) {
    auto castle = makeType("Castle1", GBuildingType::Uniq, 1);
    castle->Build.Time = 4000;
    place->setType(castle.get(), false, false);
    modifiers().BuildTimeM = 2.0f;
    BaseNode* ruin = place->findChild(id("Ruin"), 1);
    auto* key = static_cast<KeyFrame*>(ruin->findState(id("Restoring"))->getKey(0));
    auto* task = start(new GGameTaskRestore(&level, place, castle.get()), GBuildingNode::TaskRepair);
    townHall->arriveAll(place);
    step();
    step();
    step();
    // After three updates the factor changes to 0.5. The next update picks it up as the task's
    // rate and as the key's speed.
    modifiers().BuildTimeM = 0.5f;
    step();
    EXPECT_FLOAT_EQ(task->getRate(), 0.5f);
    EXPECT_FLOAT_EQ(key->getSpeed(), 0.5f);
    // The speed is set directly to 3. Because the factor has not changed, the next update leaves
    // it at 3.
    key->setSpeed(3.0f);
    step();
    EXPECT_FLOAT_EQ(key->getSpeed(), 3.0f) << "an unchanged factor is not applied again";
}

TEST_F(GGameTaskTest, ACancelledRestoreNeedsRestoringAgainWithItsUpgradesBack) {
    auto castle = makeType("Castle1", GBuildingType::Uniq, 1);
    place->setType(castle.get(), false, false);
    CRefHandle<GUniqUpgradeConfig> upgrade(new GUniqUpgradeConfig);
    upgrade->Name = id("Tower");
    upgrade->UniqUpIncomeBonus = 20;
    place->applyUniqueUpgrade(upgrade.get());
    // The castle is marked DamageRestore and has the Tower upgrade, so the cancel has a damage
    // state and an upgrade to put back.
    place->setDamageState(GBuildingNode::DamageRestore, true);

    start(new GGameTaskRestore(&level, place, castle.get()), GBuildingNode::TaskRepair);
    EXPECT_FALSE(place->hasUniqueUpgrade(CName()));
    townHall->arriveAll(place);
    step();
    step();
    // The road to it is cut before the cancel: it is a ruin again still.
    place->setReachable(false);
    static_cast<void>(place->cancelTask());
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageRestore);
    // The Tower upgrade removed at the start comes back on cancel, with its income bonus of 20.
    EXPECT_TRUE(place->hasUniqueUpgrade(id("Tower")));
    EXPECT_EQ(place->getUpgradeIncomeBonus(), 20);
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
}

// The production countdown per 30 ms update is scaled by the produced resource's delivery factor:
// gold at 0.5 gives 15, materials at 2 give 60, and wood, with no factor set, keeps 30.
TEST_F(GGameTaskTest, ProductionCountsDownAtItsDeliveryFactorAndEndsOnlyBelowZero) {
    auto mill = makeType("Shop1", GBuildingType::Produce, 1);
    place->setType(mill.get(), false, false);
    modifiers().GoldDeliveryTimeM = 0.5f;
    modifiers().MaterialDeliveryTimeM = 2.0f;

    const struct {
        const char* what;
        const char* produced;
        int step;
    } cases[] = {
        {"gold at 0.5", "Gold", 15},
        {"materials at 2", "Materials", 60},
        {"wood at the plain rate", "Wood", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
        item->Time = 100000;
        item->ProducedResources[id(c.produced)] = 3;
        auto* task = start(new GGameTaskProduceItem(&level, place, mill.get(), item.get()), GBuildingNode::TaskProduce);
        townHall->arriveAll(place);
        step();
        step();
        step();
        // After three updates, exactly one working step has come off the 100000.
        EXPECT_EQ(task->getRemaining(), 100000 - c.step);
        static_cast<void>(place->cancelTask());
        step();
    }

    CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
    item->Time = 1000;
    item->Workers = 2;
    item->ProducedResources[nameIdMaterials()] = 8;
    // The materials factor goes back to 1 so the finishing run below counts down by the plain 40
    // per update.
    modifiers().MaterialDeliveryTimeM = 1.0f;
    auto* task = start(new GGameTaskProduceItem(&level, place, mill.get(), item.get()), GBuildingNode::TaskProduce);
    townHall->arriveAll(place);
    step(40);
    step(40);
    int updates = 0;
    // 1000 / 40 = 25 updates bring the remaining time to exactly 0. Only the 26th update, which
    // takes it below zero, ends the production.
    while (task->getPhase() == GGameTaskProduceItem::PhaseWorking && updates < 100) {
        step(40);
        ++updates;
        if (updates == 25) {
            EXPECT_EQ(task->getRemaining(), 0);
        }
    }
    EXPECT_EQ(updates, 26) << "exactly 0 is not the end";
    EXPECT_EQ(messages().back(), GResourcesProducedMessage::TypeId);
    const auto* produced = static_cast<GResourcesProducedMessage*>(level.receiver->messages.back().get());
    EXPECT_EQ(produced->getProduced().find(nameIdMaterials())->value, 8);
    EXPECT_EQ(townHall->carried(nameIdMaterials()), 8) << "the first worker carries the goods home";
}

TEST_F(GGameTaskTest, AProductionOfNoTimeFinishesAtOnce) {
    auto mill = makeType("Shop1", GBuildingType::Produce, 1);
    place->setType(mill.get(), false, false);
    CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
    // With a time of 0, progress already reads 1 at the start, and the task is done three updates
    // after the workers arrive.
    item->Time = 0;
    item->ProducedResources[nameIdGold()] = 1;
    auto* task = start(new GGameTaskProduceItem(&level, place, mill.get(), item.get()), GBuildingNode::TaskProduce);
    EXPECT_FLOAT_EQ(task->getProgress(), 1.0f);
    townHall->arriveAll(place);
    step();
    step();
    step();
    EXPECT_EQ(task->getPhase(), GGameTaskProduceItem::PhaseDone);
    EXPECT_EQ(messages().back(), GResourcesProducedMessage::TypeId);
}

TEST_F(GGameTaskTest, AFeatureTaskStartsItsOwnFeatureAndTakesTheStoreHome) {
    auto inn = makeType("Shop1", GBuildingType::Commercial, 1);
    for (int i = 0; i < 2; ++i) {
        // Two GoldPercent features are added: index 0 is Fair with 1 worker, and index 1 is Market
        // with 2 workers.
        CRefHandle<GActiveFeature> feature(GActiveFeature::create(CStringW(u"GoldPercent")));
        ASSERT_TRUE(feature);
        feature->Workers = 1 + i;
        feature->FeatureName = CName(i == 0 ? "Fair" : "Market");
        static_cast<void>(inn->ActiveFeatures->add(feature.get()));
    }
    place->setType(inn.get(), false, false);
    place->setTemplateName(id("Shop1"));
    // This update makes the features Ready before the task starts one of them.
    place->getFeatures()->updateAll(10, true);
    ASSERT_EQ(place->getFeatures()->get(1)->getState(), GActiveFeature::Ready);
    place->addResource(nameIdGold(), 40);

    // Feature index 1 is started, so 2 workers are needed, and the button sound plays during
    // construction, before any worker leaves.
    auto* task = start(new GGameTaskActiveFeature(&level, place, inn.get(), 1), GBuildingNode::TaskActiveFeature);
    EXPECT_TRUE(isPlaying("ButtonClick")) << "before any worker set off";
    EXPECT_EQ(task->getWorkersNeeded(), 2);
    ASSERT_NE(task->getMarker(), nullptr);
    townHall->arriveAll(place);
    step();
    step();
    step();
    // Only the chosen feature becomes Active, and index 0 stays Ready. The 40 gold leaves the
    // place's store and is counted as carried home.
    EXPECT_EQ(place->getFeatures()->get(1)->getState(), GActiveFeature::Active);
    EXPECT_EQ(place->getFeatures()->get(0)->getState(), GActiveFeature::Ready);
    EXPECT_EQ(place->getGold(), 0);
    EXPECT_EQ(townHall->carried(nameIdGold()), 40);
    // One more update after the work, and the task has cleared the place's task kind itself.
    step();
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone) << "the task clears the place itself";
}

TEST_F(GGameTaskTest, ACancelledFeatureTaskLeavesALaterTaskAlone) {
    auto inn = makeType("Shop1", GBuildingType::Commercial, 1);
    place->setType(inn.get(), false, false);
    CRefHandle<GGameTaskActiveFeature> task = CRefHandle<GGameTaskActiveFeature>::share(
        start(new GGameTaskActiveFeature(&level, place, inn.get(), 5), GBuildingNode::TaskActiveFeature));
    // The inn has no features, so index 5 is out of range, and one worker is still asked for.
    EXPECT_EQ(task->getWorkersNeeded(), 1) << "an index out of range still sends one worker";
    static_cast<void>(place->cancelTask());
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);

    CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
    auto* later = start(new GGameTaskProduceItem(&level, place, inn.get(), item.get()), GBuildingNode::TaskProduce);
    // Over four updates the cancelled feature task does nothing to the production started after
    // it, which stays the place's task.
    for (int i = 0; i < 4; ++i)
        step();
    EXPECT_EQ(place->getTask(), later);
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskProduce);
}

// The carried goods pick the walk table. Any materials pick MoveLeftWood even when gold is also
// carried, gold alone picks MoveLeftGold, and nothing picks MoveLeft.
TEST(GGameTaskWalkTables, AWalkerGoingHomePicksItsTableByWhatItCarries) {
    const struct {
        const char* what;
        int materials;
        int gold;
        const char* left;
    } cases[] = {
        {"materials and gold", 5, 3, "MoveLeftWood"},
        {"gold only", 0, 3, "MoveLeftGold"},
        {"nothing", 0, 0, "MoveLeft"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The worker is built with no parents and is given resources directly, so only the table
        // choice is exercised.
        CRefHandle<GWorkerNode> worker(new GWorkerNode(CObjectName(), nullptr, nullptr));
        worker->addResource(nameIdMaterials(), c.materials);
        worker->addResource(nameIdGold(), c.gold);
        worker->selectWalkAnimations();
        const CName* table = worker->getWalkAnimations();
        ASSERT_NE(table, nullptr);
        // Entry 4 is where the left-walk name sits in the table that is checked.
        EXPECT_EQ(table[4], CName(c.left));
        EXPECT_EQ(table[8], table[0]) << "a full turn maps to the first entry";
    }
}
