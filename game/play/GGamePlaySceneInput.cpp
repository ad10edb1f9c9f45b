// The play screen's answer to the player's commands: clicks on the HUD and on
// the level, choices in the HUD lists, and keys.

#include "engine/content/CContentManager.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GGameApplication.h"
#include "game/app/GLevelObjectivesScene.h"
#include "game/app/GSoundCues.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GTutorialController.h"
#include "game/world/GBuildingNode.h"

using namespace playscene;

namespace {

// The developer weather lasts this long (ms).
constexpr int kDeveloperWeatherMs = 30000;

// The pages of the resource tabs.
constexpr int32_t kMaterialsPage = 0;
// The page index of the gold list in the resource tabs; it matches case 2 of refreshCurrentTab's
// resources switch.
constexpr int32_t kGoldPage = 2;

// Returns the position of the node's name in a four-entry name table, or -1. A group button's
// position is used directly as the build-group tab, so the third button opens group 2.
int indexOfName(const BaseNode* node, const char* const (&names)[4]) {
    for (int i = 0; i < 4; ++i)
        if (isNamed(node, names[i]))
            return i;
    return -1;
}

// A missing tab node is ignored, so callers need not check it.
void setPage(TabSceneNode* tabs, int32_t page) {
    if (tabs)
        tabs->setActiveTab(page, false);
}

} // namespace

IPlayHeadquarters* GGamePlayScene::playHeadquarters() const { return playHeadquartersOf(m_headquarters); }

// ---------------------------------------------------------------------------
// The tab choice

void GGamePlayScene::showBuildingPage() {
    // The page is rebuilt after the switch and its hint is cleared, since no control is hovered on
    // a freshly shown page.
    setPage(m_actionsTabs, kBuildingPage);
    m_buildingPage.updateBuildingPage();
    m_buildingPage.updateBuildingTabHint(nullptr);
}

// Picks the action tab that fits the building's state. An idle Produce building opens the building
// page when broken, the gold page for GoldenMine1 and the materials page otherwise. A Produce
// building that is building, producing or repairing opens the building page. An idle
// RailRoadStation1 opens the building page when broken, or else the station page. In every other
// case the tab stays as it is.
void GGamePlayScene::showTabForBuilding(GBuildingNode* building) {
    const GBuildingConfig* type = building ? building->getType() : nullptr;
    if (!type || !m_actionsTabs)
        return;
    const int task = building->getTaskKind();
    const bool broken = building->getDamageState() == GBuildingNode::DamageBroken;
    if (type->Kind == GBuildingType::Produce) {
        if (task == GBuildingNode::TaskNone) {
            if (broken) {
                showBuildingPage();
                return;
            }
            setPage(m_actionsTabs, kResourcesPage);
            if (type->Name == CName("GoldenMine1")) {
                setPage(m_resourcesTabs, kGoldPage);
                m_productionLists.fillGoldList();
                m_productionLists.refreshGoldTab();
            } else {
                setPage(m_resourcesTabs, kMaterialsPage);
                m_productionLists.fillMaterialsList();
                m_productionLists.updateMaterialsList();
            }
        } else if (task == GBuildingNode::TaskBuild || task == GBuildingNode::TaskProduce ||
                   task == GBuildingNode::TaskRepair) {
            showBuildingPage();
        }
        return;
    }
    if (type->Name == CName("RailRoadStation1") && task == GBuildingNode::TaskNone) {
        if (broken)
            showBuildingPage();
        else
            setPage(m_actionsTabs, kStationPage);
    }
}

// ---------------------------------------------------------------------------
// Clicks

bool GGamePlayScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    // While a quest is active, a click anywhere but the quest place hides the quest character.
    if (m_questState > 0 && control != m_questPlace)
        hideQuestCharacter();
    // Every click clears the hovered control kept by m_hover.
    m_hover.setHoveredControl(nullptr);
    // The first click of a level starts its random events.
    if (IPlayLevel* world = m_world; world && world->areRandomEventsPaused())
        world->setRandomEventsPaused(false);
    GBuildingNode* building = focusedBuilding();
    IPlayHeadquarters* office = playHeadquarters();
    ObjectsConfiguration* objects = objectsConfiguration();

    if (isNamed(control, "MenuButton")) {
        (void)navigateToFile(CStringW(u"scenes/InGameMenuScene.mscn"), true, CName("NavFrom"), CName("NavTo"));
        return true;
    }
    if (const int group = indexOfName(control, kGroupButtons); group >= 0) {
        setPage(m_actionsTabs, kBuildPage);
        setPage(m_buildGroupTabs, group);
        m_buildList.updateBuildListStates(group);
        m_buildList.updateBuildPageHint(group, m_buildPage, nullptr, nullptr);
        // The building-tab hint is refreshed with the hover just cleared, so it is passed no
        // control.
        m_buildingPage.updateBuildingTabHint(m_hover.getHoveredControl());
        return true;
    }
    if (isNamed(control, "BackToBuildButton")) {
        setPage(m_actionsTabs, kBuildGroupsPage);
        m_buildList.updateBuildGroupPage();
        m_buildList.updateBuildGroupHint(nullptr);
        return true;
    }
    if (isNamed(control, "DestroyButton")) {
        if (m_level && building) {
            // The bonus text is hidden before the order is placed, whether or not the order is
            // then accepted.
            building->showBonusText(0, false);
            // The tab changes only when the headquarters accepts the destroy order; the current
            // tab is refreshed in every case.
            if (office && office->orderDestroy(building)) {
                m_costHint.hide();
                setPage(m_actionsTabs, kBuildingPage);
            }
        }
        refreshCurrentTab();
        return true;
    }
    if (isNamed(control, "UpgradeButton")) {
        const GBuildingConfig* type = building ? building->getType() : nullptr;
        if (type && !type->Upgrades.empty() && objects && office) {
            // The target is the first entry of Upgrades, the same config the hover popup priced.
            GBuildingConfig* next = objects->findBuilding(type->Upgrades[0]);
            if (next && office->orderLevelUp(building, next)) {
                m_buildingPage.setHoveredUpgrade(nullptr);
                m_costHint.hide();
                m_buildingPage.updateBuildingPage();
            }
        }
        return true;
    }
    if (isNamed(control, "UniqUp1Button") || isNamed(control, "UniqUp2Button")) {
        const bool first = isNamed(control, "UniqUp1Button");
        if (m_level && building && office && office->orderUniqueUpgrade(building, CName(first ? "Up1" : "Up2"))) {
            m_costHint.hide();
            m_buildingPage.setUpgradeHoverShown(false);
            showBuildingPage();
            // The first button also resets the income text state; the second clears only its
            // guests preview.
            if (first) {
                building->clearIncomeBonusPreview();
                building->setIncomeTextState(0);
            } else {
                building->clearGuestsBonusPreview();
            }
        }
        return true;
    }
    if (isNamed(control, "BackToBuildingButton")) {
        showBuildingPage();
        return true;
    }
    if (isNamed(control, "AbortButton")) {
        abortTask(building);
        return true;
    }
    if (isNamed(control, "RepairButton")) {
        // Nothing to mend without a focused building.
        if (m_level && building && office && office->orderRepair(building))
            m_costHint.hide();
        return true;
    }
    if (isNamed(control, "SkipTutorialButton")) {
        skipTutorial();
        // Returns false after skipping, so the event is reported as not consumed.
        return false;
    }
    if (isNamed(control, "GoalsButton")) {
        GGameApplication* game = GGameApplication::instance();
        CContentManager* content = game ? game->getContentManager() : nullptr;
        // The objectives scene is loaded through the content manager; navigation happens only when
        // the loaded content is a GLevelObjectivesScene.
        CRefHandle<IContent> loaded(
            content ? content->load(ContentTypeSceneNode, CStringW(u"scenes/LevelObjectivesScene.mscn"), true)
                    : nullptr);
        auto* objectives = nodeCast<GLevelObjectivesScene>(dynamic_cast<BaseNode*>(loaded.get()));
        if (objectives) {
            objectives->setLevelScene(dynamic_cast<ILevelObjectives*>(m_objectivesLevel.get()));
            (void)navigateTo(objectives, true, CName("NavFrom"), CName("NavTo"));
        }
        return false;
    }
    if (isNamed(control, "CustomServeButton")) {
        const GBuildingConfig* type = building ? building->getType() : nullptr;
        // Restoring applies only to a Uniq building in the DamageRestore state. The result of the
        // order is ignored and the popup is hidden anyway.
        if (type && type->Kind == GBuildingType::Uniq && building->getDamageState() == GBuildingNode::DamageRestore &&
            office) {
            (void)office->orderRestore(building);
            m_costHint.hide();
        }
        return true;
    }
    if (IPlayLocation* location = playLocationOf(control)) {
        clickLocation(location);
        return false;
    }
    // A click on anything unhandled also hides the quest character.
    hideQuestCharacter();
    return false;
}

// Only build, destroy, repair and unique-upgrade tasks can be cancelled, and only with a level.
// After cancelling, the bonus text, preview type, serve area and hover preview are reset, and the
// tab is chosen again. The current tab is refreshed in every case.
void GGamePlayScene::abortTask(GBuildingNode* building) {
    const int task = building ? building->getTaskKind() : GBuildingNode::TaskNone;
    if (m_level && (task == GBuildingNode::TaskBuild || task == GBuildingNode::TaskDestroy ||
                    task == GBuildingNode::TaskRepair || task == GBuildingNode::TaskUniqueUpgrade)) {
        (void)building->cancelTask();
        building->updateBonusText();
        building->setPreviewType(nullptr);
        CArray<GBuildingNode*> served;
        (void)showServeAreaFor(served, false, building, nullptr);
        m_hover.forgetPreview(true);
        if (m_actionsTabs) {
            const GBuildingConfig* type = building->getType();
            // The task kind is read again after cancelTask, so only a station left idle by the
            // cancel is marked as having no train.
            if (type && type->Name == CName("RailRoadStation1") && building->getTaskKind() == GBuildingNode::TaskNone)
                building->setNoTrainYet(false);
            showTabForBuilding(building);
        }
        // A cancelled construction leaves an empty place: shown as if it had
        // just been focused.
        if (building->getType() && building->getType()->Level == 0)
            changeFocus(building, building);
    }
    refreshCurrentTab();
}

void GGamePlayScene::setLevelTutorial(GTutorialController* tutorial) {
    // The controller is held through a shared handle, so it outlives the caller's own reference.
    m_levelTutorial = CRefHandle<GTutorialController>::share(tutorial);
}

// A tip hint skips the tips and turns ShowTipsOn off; otherwise a skip is requested and
// ShowTutorialOn is turned off. The profile is then saved once. A paused level is resumed by
// dispatching a GPauseRequestMessage(false) to the level scene. Level modifiers are cleared even
// without a tutorial.
void GGamePlayScene::skipTutorial() {
    if (m_levelTutorial) {
        CProfileParameters* player = activePlayer();
        if (m_levelTutorial->isCurrentHintTip()) {
            m_levelTutorial->skipTipHints();
            if (player)
                player->setBool("ShowTipsOn", false);
        } else {
            m_levelTutorial->requestSkip();
            if (player)
                player->setBool("ShowTutorialOn", false);
        }
        if (player)
            (void)player->save();
        if (m_level && m_level->isLevelPaused() && m_levelScene) {
            CRefHandle<GPauseRequestMessage> resume(new GPauseRequestMessage(false));
            (void)m_levelScene->dispatch(CEventReceiver::HandleThenParent, resume.get());
        }
    }
    if (IPlayLevel* world = m_world)
        world->clearLevelModifiers();
}

void GGamePlayScene::clickLocation(IPlayLocation* location) {
    GBuildingNode* place = location->getLocationPlace();
    (void)place->playSound();
    // An unreachable place plays its sound and highlights the locations that block it, and nothing
    // else happens.
    if (!place->isReachable()) {
        highlightBlockingLocations(place);
        return;
    }
    const bool available = location->getWorkState() == ILevelLocation::Available;
    // A location with a first tutorial file and no guide sent yet only starts taking materials,
    // and only when Available; the normal work start is skipped.
    if (!location->isGuideSent() && !location->getFirstTutorialFileName().empty()) {
        if (available) {
            m_costHint.hide();
            location->startTakeMaterials();
        }
        return;
    }
    if (!available)
        return;
    IPlayHeadquarters* office = playHeadquarters();
    // The place is checked against its own type. On refusal, the popup shows the location with
    // true, unlike the hover popup's false, and the quest character is shown at the place.
    if (office && office->canBuildAt(place, place->getType())) {
        m_costHint.hide();
        highlightBlockingLocations(nullptr);
        location->startWork();
    } else {
        m_costHint.showLocation(place, true);
        showQuestCharacter(place);
    }
}

// ---------------------------------------------------------------------------
// List choices

bool GGamePlayScene::onListItemChosen(CEvent* event) {
    if (GBaseSceneNode::onListItemChosen(event))
        return true;
    auto* chosen = static_cast<CEventListItemClicked*>(event);
    auto* list = nodeCast<ListNode>(chosen->getList());
    if (!list)
        return false;
    const int32_t item = chosen->getItem();
    m_hover.setHoveredControl(nullptr);
    m_costHint.hide();
    GBuildingNode* building = focusedBuilding();
    IPlayHeadquarters* office = playHeadquarters();

    // A build order needs a config item and a reachable focused place. Only an accepted order
    // drops the hover preview, opens the building page and marks the item's element as seen.
    if (indexOfName(list, kBuildLists) >= 0) {
        auto* type = dynamic_cast<GBuildingConfig*>(list->getItemObject(item));
        if (type && building && building->isReachable() && office && office->orderBuild(building, type)) {
            m_hover.forgetPreview(false);
            setPage(m_actionsTabs, kBuildingPage);
            m_buildingPage.updateBuildingPage();
            m_buildList.markBuildingSeen(list->getElement(list->itemToSlot(item)), CName());
        }
        return true;
    }
    if (isNamed(list, "WorkersList")) {
        const auto* offer = dynamic_cast<const GWorkerOffer*>(list->getItemObject(item));
        // The event is reported as not consumed in both outcomes; the training display starts only
        // after an accepted order, using the order's total time.
        if (!offer || !office || !office->orderWorkers(offer))
            return false;
        m_workersPage.showTraining(office->getOrderTotalTime());
        return false;
    }
    if (isNamed(list, "MaterialsList") || isNamed(list, "GoldList")) {
        auto* offer = dynamic_cast<ProduceItemOffer*>(list->getItemObject(item));
        // The order's result is ignored once canProduceAt allows it, and the building page is
        // shown.
        if (building && offer && office && office->canProduceAt(building, offer)) {
            (void)office->orderProduction(building, offer);
            showBuildingPage();
        }
        return true;
    }
    if (isNamed(list, "BuyList") || isNamed(list, "SellList")) {
        const auto* data = dynamic_cast<const StationItemData*>(list->getItemObject(item));
        IGameLevel::TrainOffer offer;
        // A sale offer calls sell and any other calls buy, with the offer's resource, amount and
        // price. Only a completed trade marks the offer used and recalculates the level. The page
        // refresh and the Bought cue happen even when nothing was traded.
        if (data && m_level && office && m_level->getTrainOffer(data->train.get(), data->index, offer)) {
            const bool traded = offer.sale ? office->sell(offer.resource, offer.amount, offer.price)
                                           : office->buy(offer.resource, offer.amount, offer.price);
            if (traded) {
                m_level->setTrainOfferUsed(data->train.get(), data->index);
                m_level->recalculate();
            }
        }
        m_stationTab.updateStationPage();
        if (CSoundCueManager* cues = cueManager())
            (void)cues->play(CName("Bought"), false, 0);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Keys

bool GGamePlayScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    const int32_t key = event->getKeyCode();
    // Escape opens the same in-game menu as MenuButton; the other keys are handled only in
    // developer mode.
    if (key == CEventKey::KeyEscape) {
        (void)navigateToFile(CStringW(u"scenes/InGameMenuScene.mscn"), true, CName("NavFrom"), CName("NavTo"));
        return true;
    }
    if (!GGameApplication::isDeveloperMode())
        return false;
    return handleDeveloperKey(key, event->isShift());
}

bool GGamePlayScene::handleDeveloperKey(int32_t key, bool shift) {
    IPlayLevel* world = m_world;
    // Level stats are refreshed even when there is no headquarters to add to.
    auto addToHeadquarters = [this](const char* resource, int amount) {
        if (m_headquarters)
            m_headquarters->addResource(CName(resource), amount);
        onLevelStatsChanged(nullptr);
    };
    switch (key) {
    case CEventKey::KeyD:
        if (world)
            world->debugTouchObjects();
        return true;
    case CEventKey::KeyE:
        finishLevel(shift);
        return true;
    case CEventKey::KeyR:
        // With Shift, the profile's AlreadyAllowedBuildings entry is overwritten and saved.
        // Without it, a weather event lasting kDeveloperWeatherMs at both ends of its range goes
        // to the level scene.
        if (shift) {
            if (CProfileParameters* player = activePlayer()) {
                player->setString("AlreadyAllowedBuildings", CString());
                (void)player->save();
            }
        } else if (m_levelScene) {
            CRefHandle<GWeatherEffectEvent> weather(
                new GWeatherEffectEvent(GIntRange{kDeveloperWeatherMs, kDeveloperWeatherMs}));
            (void)m_levelScene->handleEvent(weather.get());
        }
        return true;
    case CEventKey::KeyK:
        if (m_levelScene) {
            // The broken and dirty events are sent with empty name lists and false.
            const CArray<CName> none;
            CRefHandle<GBrokenBuildingEvent> broken(new GBrokenBuildingEvent(none, none, false));
            (void)m_levelScene->handleEvent(broken.get());
            CRefHandle<GDirtyBuildingEvent> dirty(new GDirtyBuildingEvent(none, none, false));
            (void)m_levelScene->handleEvent(dirty.get());
        }
        return true;
    case CEventKey::KeyL:
        if (m_levelScene)
            m_levelScene->setVisible(!m_levelScene->isVisible());
        return true;
    case CEventKey::KeyMultiply:
        addToHeadquarters("Materials", 1000);
        return true;
    case CEventKey::KeyAdd:
        addToHeadquarters("Money", 100000);
        return true;
    case CEventKey::KeySubtract:
        addToHeadquarters("Gold", 10);
        return true;
    case CEventKey::KeyDivide:
        if (IPlayHeadquarters* headquarters = playHeadquarters())
            headquarters->spawnWorkers(1);
        onLevelStatsChanged(nullptr);
        return true;
    case CEventKey::KeyDecimal:
        if (world)
            world->setExtraGuests(world->getExtraGuests() + 5);
        onLevelStatsChanged(nullptr);
        return true;
    // F2 and F3 are consumed without any action.
    case CEventKey::KeyF2:
    case CEventKey::KeyF3:
        return true;
    default:
        return false;
    }
}
