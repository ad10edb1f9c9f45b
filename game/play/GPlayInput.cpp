// The play screen's answer to the player's commands: clicks on the HUD and on
// the level, choices in the HUD lists, and keys.

#include "game/play/GPlayInput.h"

#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CRefHandle.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/SceneNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GGameApplication.h"
#include "game/app/GSoundCues.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayBuildList.h"
#include "game/play/GPlayBuildingPage.h"
#include "game/play/GPlayCostHint.h"
#include "game/play/GPlayHover.h"
#include "game/play/GPlayOffers.h"
#include "game/play/GPlayProductionLists.h"
#include "game/play/GPlayStationTab.h"
#include "game/play/GPlayWorkersPage.h"
#include "game/play/IPlayScreen.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <iterator>

using namespace playscene;

namespace {

// The developer weather lasts this long (ms).
constexpr int kDeveloperWeatherMs = 30000;

// The pages of the resource tabs.
constexpr int32_t kMaterialsPage = 0;
constexpr int32_t kGoldPage = 2;

// Answers the index of the first name in `names` that `node` carries, or -1 when it carries none.
// The array must have as many names as `kBuildListTabs`, so `kGroupButtons` and `kBuildLists` line
// up with the build group tabs. The index doubles as the group: a node carrying the third name
// gives 2, which turns the build group tabs to their third page.
int indexOfName(const BaseNode* node, const char* const (&names)[std::size(kBuildListTabs)]) {
    for (int i = 0; i < int(std::size(names)); ++i)
        if (isNamed(node, names[i]))
            return i;
    return -1;
}

// Tabs the screen lacks are skipped, so callers pass the screen's getters as they come.
void setPage(TabSceneNode* tabs, int32_t page) {
    if (tabs)
        tabs->setActiveTab(page, false);
}

} // namespace

// ---------------------------------------------------------------------------
// The tab choice

void GPlayInput::showBuildingPage() {
    // Turns the actions tabs to the building page before filling it. The hint is then set for no
    // control in particular.
    setPage(m_screen.getActionsTabs(), kBuildingPage);
    m_panels.buildingPage.updateBuildingPage();
    m_panels.buildingPage.updateBuildingTabHint(nullptr);
}

// Does nothing for a building without a type, or when the screen has no actions tabs. Commands
// listed on any other page leave the tabs as they are.
void GPlayInput::showTabForBuilding(IPlayBuilding* building) {
    if (!typeOf(building) || !m_screen.getActionsTabs())
        return;
    // The page the town hall lists the building's commands on.
    switch (commandPageOf(building, m_screen.getTownHall())) {
    case GCommandPage::Building:
        showBuildingPage();
        break;
    // The resource pages sit one level down: the actions tabs go to the resources page, then the
    // resource tabs to the materials page. The list is filled before it is updated.
    case GCommandPage::Materials:
        setPage(m_screen.getActionsTabs(), kResourcesPage);
        setPage(m_screen.getResourcesTabs(), kMaterialsPage);
        m_panels.productionLists.fillMaterialsList();
        m_panels.productionLists.updateMaterialsList();
        break;
    // As for materials, with the gold page and list.
    case GCommandPage::Gold:
        setPage(m_screen.getActionsTabs(), kResourcesPage);
        setPage(m_screen.getResourcesTabs(), kGoldPage);
        m_panels.productionLists.fillGoldList();
        m_panels.productionLists.refreshGoldTab();
        break;
    // The station page has no sub-tabs, so only the actions tabs turn.
    case GCommandPage::Station:
        setPage(m_screen.getActionsTabs(), kStationPage);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Clicks

bool GPlayInput::controlClicked(ControlNode* control) {
    // A button of the building page that has just taken another's place:
    // the press was meant for the other. Nothing happens, and it says so.
    if (m_panels.buildingPage.refusesPress(control)) {
        // Without a sound cue manager the refusal shows on the hint line alone.
        if (CSoundCueManager* cues = findSoundCueManager())
            (void)cues->play(CName("ButtonMissed"), false, 0);
        m_panels.buildingPage.sayOnHintLine(translated("Hint_PressSettling"));
        return true;
    }
    // A click anywhere but the quest place hides the quest character.
    if (m_screen.isQuestCharacterShown() && control != m_screen.getQuestPlace())
        m_screen.hideQuestCharacter();
    // Every click past the refused press drops the hovered control.
    m_hover.setHoveredControl(nullptr);
    // The first click of a level starts its random events.
    if (IPlayLevel* level = m_screen.getLevel(); level && level->areRandomEventsPaused())
        level->setRandomEventsPaused(false);
    // Either may be null; each branch below checks what it uses.
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    IPlayTownHall* office = m_screen.getPlayTownHall();

    // Returns true for the buttons handled here in full. It returns false for the tutorial and
    // goals buttons, for level locations and for any other control.
    if (isNamed(control, "MenuButton")) {
        m_screen.openInGameMenu();
        return true;
    }
    // A group button opens the build page on its group. The group's entry states and hint are
    // refreshed for it, and the building tab's hint follows the hovered control.
    if (const int group = indexOfName(control, kGroupButtons); group >= 0) {
        setPage(m_screen.getActionsTabs(), kBuildPage);
        setPage(m_screen.getBuildGroupTabs(), group);
        m_panels.buildList.updateBuildListStates(group);
        m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), nullptr, nullptr);
        m_panels.buildingPage.updateBuildingTabHint(m_hover.getHoveredControl());
        return true;
    }
    if (isNamed(control, "BackToBuildButton")) {
        setPage(m_screen.getActionsTabs(), kBuildGroupsPage);
        m_panels.buildList.updateBuildGroupPage();
        m_panels.buildList.updateBuildGroupHint(nullptr);
        return true;
    }
    // The bonus text is cleared before the destroy is given. The current tab is refreshed whether
    // or not it was given. A refusal is told only when a building was focused.
    if (isNamed(control, "DestroyButton")) {
        bool given = false;
        if (building) {
            building->showBonusText(0, false);
            given = give(GPlayerCommand::at(GPlayerCommand::Destroy, building));
            if (given) {
                m_panels.costHint.hide();
                setPage(m_screen.getActionsTabs(), kBuildingPage);
            }
        }
        m_screen.refreshCurrentTab();
        if (building && !given)
            tellRefused(control);
        return true;
    }
    if (isNamed(control, "UpgradeButton")) {
        // Only the first level-up offer is tried, and only if it is shown. On success the hovered
        // upgrade is cleared and the cost popup hidden before the page is refreshed.
        const Offer improve = firstOffer(office, GPlayerCommand::LevelUp, building);
        if (improve.shown && give(improve.command)) {
            m_panels.buildingPage.setHoveredUpgrade(nullptr);
            m_panels.costHint.hide();
            m_panels.buildingPage.updateBuildingPage();
        } else if (building) {
            tellRefused(control);
        }
        return true;
    }
    // The index picks the upgrade type from `kUniqueUpgradeTypes`. Upgrade 0 clears the income
    // bonus preview and resets the income text state; any other index clears the guests bonus
    // preview. A refused upgrade refreshes the page and that upgrade's hint.
    if (const int unique = uniqueUpgradeIndexOf(control); unique >= 0) {
        const bool first = unique == 0;
        GPlayerCommand upgrade = GPlayerCommand::at(GPlayerCommand::UniqueUpgrade, building);
        upgrade.upgradeType = CName(kUniqueUpgradeTypes[unique]);
        if (building && give(upgrade)) {
            m_panels.costHint.hide();
            m_panels.buildingPage.setUpgradeHoverShown(false);
            showBuildingPage();
            if (first) {
                building->clearIncomeBonusPreview();
                building->setIncomeTextState(0);
            } else {
                building->clearGuestsBonusPreview();
            }
        } else if (building) {
            m_panels.buildingPage.updateBuildingPage();
            m_panels.buildingPage.updateUniqueUpgradeHint(control, nullptr);
        }
        return true;
    }
    if (isNamed(control, "BackToBuildingButton")) {
        showBuildingPage();
        return true;
    }
    // `abortTask` refreshes the current tab even without a focused building.
    if (isNamed(control, "AbortButton")) {
        abortTask(building);
        return true;
    }
    if (isNamed(control, "RepairButton")) {
        // Nothing to mend without a focused building.
        if (building && give(GPlayerCommand::at(GPlayerCommand::Repair, building)))
            m_panels.costHint.hide();
        else if (building)
            tellRefused(control);
        return true;
    }
    if (isNamed(control, "SkipTutorialButton")) {
        m_screen.skipTutorial();
        return false;
    }
    if (isNamed(control, "GoalsButton")) {
        m_screen.showObjectivesWindow();
        return false;
    }
    // Without a town hall nothing is given and nothing is told.
    if (isNamed(control, "CustomServeButton")) {
        // The town hall restores what it may (a building to be restored).
        if (building && office) {
            if (give(GPlayerCommand::at(GPlayerCommand::Restore, building)))
                m_panels.costHint.hide();
            else
                tellRefused(control);
        }
        return true;
    }
    // A click on a level location goes to `clickLocation`.
    if (IPlayLocation* location = playLocationOf(control)) {
        clickLocation(location);
        return false;
    }
    // A control none of the branches above handles hides the quest character, even the quest
    // place.
    m_screen.hideQuestCharacter();
    return false;
}

// The cancel is given only with a focused building. On success the bonus text is refreshed and the
// type preview cleared. The serve area is hidden by showing it for an empty list. The preview is
// forgotten with the place's template. The tab follows the building's commands.
void GPlayInput::abortTask(IPlayBuilding* building) {
    if (building && give(GPlayerCommand::at(GPlayerCommand::Cancel, building))) {
        building->updateBonusText();
        building->setPreviewType(nullptr);
        CArray<IPlayBuilding*> served;
        (void)m_screen.showServeAreaFor(served, false, building, nullptr);
        m_hover.forgetPreview(true);
        if (m_screen.getActionsTabs())
            showTabForBuilding(building);
        // A cancelled construction leaves an empty place: shown as if it had
        // just been focused.
        if (building->getType() && building->getType()->Level == 0)
            m_screen.changeFocus(building, building);
    }
    // Runs whether or not anything was cancelled.
    m_screen.refreshCurrentTab();
}

// The place plays its sound before the town hall is asked, so every click is heard, even one that
// gives nothing.
void GPlayInput::clickLocation(IPlayLocation* location) {
    IPlayBuilding* place = location->getLocationPlace();
    (void)place->playSound();
    IPlayTownHall* office = m_screen.getPlayTownHall();
    // The town hall lists the click's command: the guide first at a quest
    // place, else the workers' clearing.
    CArray<GPlayerCommand> offered;
    if (office)
        office->listCommandsAt(place, offered);
    // Only the first command the town hall lists is tried; with none, the refusal counts as
    // Unavailable.
    const GPlayerCommand* command = offered.empty() ? nullptr : &offered[0];
    const GRefusal refusal = command ? command->refusal : GRefusal::Unavailable;
    // An unreachable place highlights the locations blocking it, and nothing is given.
    if (refusal == GRefusal::Unreachable) {
        m_screen.highlightBlockingLocations(place);
        return;
    }
    // With no command, or with the place busy, the click does nothing more.
    if (!command || refusal == GRefusal::Busy)
        return;
    // A guide command is given only when nothing refuses it. A refused guide shows neither the
    // cost popup nor the quest character.
    if (command->kind == GPlayerCommand::Guide) {
        if (refusal == GRefusal::None) {
            m_panels.costHint.hide();
            (void)give(*command);
        }
        return;
    }
    // A command nothing refuses clears the blocking highlights and is given. Any other refusal
    // shows the place's costs in the cost popup and puts the quest character at the place.
    if (refusal == GRefusal::None) {
        m_panels.costHint.hide();
        m_screen.highlightBlockingLocations(nullptr);
        (void)give(*command);
    } else {
        m_panels.costHint.showLocation(place, true);
        m_screen.showQuestCharacter(place->getPlaceNode());
    }
}

// Refreshes the page first, then the tab's hint for the pressed control, so the hint reads the
// town hall's current answers.
void GPlayInput::tellRefused(ControlNode* control) {
    // The page follows the town hall's answers first: a button that looked
    // enabled as it was pressed may have been refused since.
    m_panels.buildingPage.updateBuildingPage();
    m_panels.buildingPage.updateBuildingTabHint(control);
}

// False without a town hall or without a place on the command, so a command built for no focused
// building is never given.
bool GPlayInput::give(const GPlayerCommand& command) {
    IPlayTownHall* office = m_screen.getPlayTownHall();
    return office && command.place && office->give(command);
}

// ---------------------------------------------------------------------------
// List choices

bool GPlayInput::listItemChosen(ListNode* list, int32_t item) {
    // A null list is not handled.
    if (!list)
        return false;
    // Every choice drops the hovered control and the cost popup first.
    m_hover.setHoveredControl(nullptr);
    m_panels.costHint.hide();
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    IPlayTownHall* office = m_screen.getPlayTownHall();

    // The list's index among `kBuildLists` is its group. The item's object must be a building
    // config. On success the preview is forgotten but the place keeps its template, the page turns
    // to the building, and the entry's slot is marked seen.
    if (indexOfName(list, kBuildLists) >= 0) {
        auto* type = dynamic_cast<GBuildingConfig*>(list->getItemObject(item));
        GPlayerCommand build = GPlayerCommand::at(GPlayerCommand::Build, building);
        build.type = type;
        if (type && building && give(build)) {
            m_hover.forgetPreview(false);
            setPage(m_screen.getActionsTabs(), kBuildingPage);
            m_panels.buildingPage.updateBuildingPage();
            m_panels.buildList.markBuildingSeen(list->getElement(list->itemToSlot(item)), CName());
        } else if (type && building) {
            // The entry refused says why on the page's line.
            const int group = indexOfName(list, kBuildLists);
            m_panels.buildList.updateBuildListStates(group);
            m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), type, building);
        }
        return true;
    }
    // Hiring shows the training for the town hall's total order time. Refused or given, the choice
    // is not reported as handled.
    if (isNamed(list, "WorkersList")) {
        const auto* offer = dynamic_cast<const GWorkerOffer*>(list->getItemObject(item));
        GPlayerCommand hire = GPlayerCommand::at(GPlayerCommand::Hire, m_screen.getTownHall());
        hire.offer = offer;
        if (!offer || !office || !give(hire))
            return false;
        m_panels.workersPage.showTraining(office->getOrderTotalTime());
        return false;
    }
    // Without a focused building or a production offer nothing happens. A refusal is written on
    // the list's own hint line, only when it has words; otherwise the line keeps what it said.
    if (isNamed(list, "MaterialsList") || isNamed(list, "GoldList")) {
        // The list's item is the order's place in the building's own list.
        GPlayerCommand produce = GPlayerCommand::at(GPlayerCommand::Produce, building);
        produce.index = item;
        auto* order = dynamic_cast<ProduceItemOffer*>(list->getItemObject(item));
        if (building && order && give(produce)) {
            showBuildingPage();
        } else if (building && order) {
            // The order refused says why on the page's line.
            TextNode* line = isNamed(list, "MaterialsList") ? m_panels.productionLists.getMaterialsHintText()
                                                            : m_panels.productionLists.getGoldHintText();
            const CStringW why = refusalHint(m_panels.productionLists.orderRefusal(order), "Btn_Order");
            if (!why.empty())
                setTextOf(line, why);
        }
        return true;
    }
    if (isNamed(list, "BuyList") || isNamed(list, "SellList")) {
        // The item goes with the lists' refresh: its train and offer are kept.
        const auto* data = dynamic_cast<const StationItemData*>(list->getItemObject(item));
        // Without item data the train is null and the index -1, which makes the refusal
        // Unavailable.
        const CRefHandle<BaseNode> train = data ? data->train : CRefHandle<BaseNode>();
        const int index = data ? data->index : -1;
        // The town hall's trade marks the offer used, recalculates and sends
        // the train on its way. The choice comes a moment after the click:
        // the train may have left meanwhile, and the player hears and reads
        // that nothing was traded.
        GPlayerCommand trade = GPlayerCommand::at(GPlayerCommand::Trade, building);
        trade.train = train.get();
        trade.index = index;
        const GRefusal refusal = train && office ? office->commandRefusalOf(trade) : GRefusal::Unavailable;
        // The trade is given only when the town hall refuses nothing. The station page is
        // refreshed either way, and a refusal is told after the refresh with the kept train and
        // index.
        const bool traded = refusal == GRefusal::None && give(trade);
        m_panels.stationTab.updateStationPage();
        if (!traded)
            m_panels.stationTab.tellTradeRefused(refusal, playTrainOf(train.get()), index);
        // Either cue plays whenever the sound cue manager exists: "Bought" on a trade,
        // "ButtonMissed" otherwise.
        if (CSoundCueManager* cues = findSoundCueManager())
            (void)cues->play(CName(traded ? "Bought" : "ButtonMissed"), false, 0);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Keys

bool GPlayInput::keyUp(int32_t key, bool shift) {
    // Escape opens the in-game menu in any mode; every other key is handled only in developer
    // mode.
    if (key == CEventKey::KeyEscape) {
        m_screen.openInGameMenu();
        return true;
    }
    if (!GGameApplication::isDeveloperMode())
        return false;
    return handleDeveloperKey(key, shift);
}

// Each listed key answers true even when the level, its scene or the town hall is missing. The
// store helper refreshes the level stats even without a town hall.
bool GPlayInput::handleDeveloperKey(int32_t key, bool shift) {
    IPlayLevel* level = m_screen.getLevel();
    SceneNode* levelScene = m_screen.getLevelScene();
    auto addToTownHall = [this](const char* resource, int amount) {
        if (IPlayTownHall* townHall = m_screen.getPlayTownHall())
            townHall->addToStore(CName(resource), amount);
        m_screen.refreshLevelStats();
    };
    switch (key) {
    case CEventKey::KeyD:
        if (level)
            level->debugTouchObjects();
        return true;
    case CEventKey::KeyE:
        // Shift is passed on to `finishLevel` as it is.
        m_screen.finishLevel(shift);
        return true;
    case CEventKey::KeyR:
        // With shift, the player's "AlreadyAllowedBuildings" is emptied and the profile saved.
        // Without shift, the level scene gets a weather event whose range is 30000 ms at both
        // ends.
        if (shift) {
            if (CProfileParameters* player = activePlayer()) {
                player->setString("AlreadyAllowedBuildings", CString());
                (void)player->save();
            }
        } else if (levelScene) {
            CRefHandle<GWeatherEffectEvent> weather(
                new GWeatherEffectEvent(GIntRange{kDeveloperWeatherMs, kDeveloperWeatherMs}));
            (void)levelScene->handleEvent(weather.get());
        }
        return true;
    case CEventKey::KeyK:
        if (levelScene) {
            // Both events are sent with empty name lists and false.
            const CArray<CName> none;
            CRefHandle<GBrokenBuildingEvent> broken(new GBrokenBuildingEvent(none, none, false));
            (void)levelScene->handleEvent(broken.get());
            CRefHandle<GDirtyBuildingEvent> dirty(new GDirtyBuildingEvent(none, none, false));
            (void)levelScene->handleEvent(dirty.get());
        }
        return true;
    case CEventKey::KeyL:
        // Toggles the level scene's visibility, so a second press shows it again.
        if (levelScene)
            levelScene->setVisible(!levelScene->isVisible());
        return true;
    case CEventKey::KeyMultiply:
        // The numpad keys add to the store: 1000 materials, 100000 money, 10 gold.
        addToTownHall("Materials", 1000);
        return true;
    case CEventKey::KeyAdd:
        addToTownHall("Money", 100000);
        return true;
    case CEventKey::KeySubtract:
        addToTownHall("Gold", 10);
        return true;
    case CEventKey::KeyDivide:
        // One worker per press; the stats are refreshed even without a town hall.
        if (IPlayTownHall* townHall = m_screen.getPlayTownHall())
            townHall->spawnWorkers(1);
        m_screen.refreshLevelStats();
        return true;
    case CEventKey::KeyDecimal:
        // Each press adds 5 extra guests to what the level has.
        if (level)
            level->setExtraGuests(level->getExtraGuests() + 5);
        m_screen.refreshLevelStats();
        return true;
    // F2 and F3 are taken as handled and do nothing.
    case CEventKey::KeyF2:
    case CEventKey::KeyF3:
        return true;
    default:
        // Any other key is left unhandled.
        return false;
    }
}
