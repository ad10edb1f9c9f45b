// The play screen's answer to the level's game messages: the tabs follow the
// focused building, the building cues play and stop, the money burst shows,
// a new objective group brings its tutorial, and the figures are refreshed.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SceneManager.h"
#include "game/app/GGameApplication.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/config/GWorldMessages.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GTutorialController.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/IPlayBuilding.h"

#include <cmath>

using namespace playscene;

namespace {

// Index of the workers page inside the resources tabs. changeFocus opens it when the focused
// place's commands are on the Workers page.
constexpr int32_t kWorkersPage = 1;

// The sign board of the page the action tabs show; null without one.
BaseNode* activeSignBoard(TabSceneNode* tabs) {
    // An active tab of -1 means no page is shown. Returning null here keeps getPage from being
    // called with -1, and callers then skip the sign board.
    if (!tabs || tabs->getActiveTab() == -1)
        return nullptr;
    return childAs<SpriteNode>(tabs->getPage(tabs->getActiveTab()), "SignBoard");
}

// A served place's marker is shown again so that it fits its building.
void reshowServeMarker(IPlayBuilding* building) {
    // A null building, or one whose marker is hidden, is left alone. Only a marker that is already
    // shown gets its role set again and is shown once more.
    if (!building || !building->isServeAreaMarkerShown())
        return;
    building->setServeAreaMarkerRole(building->isServeAreaSource());
    building->showServeAreaMarker(true);
}

} // namespace

// Compares two names with the last character left out, when a name is longer than one character.
// "Farm1" and "Farm2" both give length 4 and the same first four characters, so the result is
// true. "Farm1" and "Farm12" give lengths 4 and 5, so the result is false. One-character names are
// compared whole, so "A" and "B" give false.
bool GGamePlayScene::sameBuildingFamily(CName a, CName b) {
    const CString& left = a.str();
    const CString& right = b.str();
    const size_t l = left.length() > 1 ? left.length() - 1 : left.length();
    const size_t r = right.length() > 1 ? right.length() - 1 : right.length();
    return l == r && std::char_traits<char>::compare(left.c_str(), right.c_str(), l) == 0;
}

// Binds each message type id to the member handler that takes it, ten pairs in all.
void GGamePlayScene::addGameMessageHandlers(CEventHandlerTable& table) {
    table.add<&GGamePlayScene::onGroupStarted>(GObjectivesGroupStartedMessage::TypeId);
    table.add<&GGamePlayScene::onIncomeCollected>(GIncomeCollectedMessage::TypeId);
    table.add<&GGamePlayScene::onBuildingChanged>(GBuildingChangedMessage::TypeId);
    table.add<&GGamePlayScene::onLevelStatsChanged>(GLevelStatsChangedMessage::TypeId);
    table.add<&GGamePlayScene::onWorkerArrived>(GWorkerArrivedMessage::TypeId);
    table.add<&GGamePlayScene::onTrainArrived>(GTrainArrivedMessage::TypeId);
    table.add<&GGamePlayScene::onTrainLeft>(GTrainLeavedMessage::TypeId);
    table.add<&GGamePlayScene::onBuildingCompleted>(GBuildingCompletedMessage::TypeId);
    table.add<&GGamePlayScene::onBuildingDestroyed>(GBuildingDestroyedMessage::TypeId);
    table.add<&GGamePlayScene::onLocationDone>(GOnRoadLocationDoneMessage::TypeId);
}

// ---------------------------------------------------------------------------
// Figures

bool GGamePlayScene::onLevelStatsChanged(GGameMessage*) {
    // Without a bound level there are no figures to read, so the message is simply reported as
    // handled.
    if (!m_level)
        return true;
    m_upperPanel.updateFigures();
    m_upperPanel.updateGuestsSign();
    // Passes false here. onGroupStarted passes true, and only when a later stage begins.
    m_upperPanel.updateGoalChecks(false);
    refreshCurrentTab();
    m_level->refreshHoverStates();
    // The open popup is rebuilt with the new stock.
    if (GHintNode* hint = m_costHint.getGameHint())
        hint->refresh();
    return true;
}

// A train's arrival and its departure both end in the same station page refresh.
bool GGamePlayScene::onTrainArrived(GGameMessage*) {
    m_stationTab.updateStationPage();
    return true;
}

bool GGamePlayScene::onTrainLeft(GGameMessage*) {
    m_stationTab.updateStationPage();
    return true;
}

// ---------------------------------------------------------------------------
// Objective groups

bool GGamePlayScene::onGroupStarted(GObjectivesGroupStartedMessage* message) {
    // A stage's goals show as it begins, its number on the stage plate: its
    // clock runs only while they show, and no other stage's number or goals
    // stand in their place meanwhile.
    const int group = message->getGroupIndex();
    // The level's group-changed mark is cleared before the panel lays out the new stage's goals.
    if (m_level)
        m_level->clearGroupChanged();
    m_upperPanel.layoutGoals();
    if (m_checkpointTaskText)
        m_checkpointTaskText->setText(CStringW(CString() + (group + 1)));
    if (m_goalsNode)
        m_goalsNode->applyStateRecursive(CName("Appear"), nullptr);
    // The first stage, index 0, skips this goal-check update.
    if (group > 0)
        m_upperPanel.updateGoalChecks(true);
    // Reset as each stage begins, so the flag starts clear for the new stage.
    m_timeOverPlayed = false;
    // Any quest character and any earlier group tutorial go before a new group tutorial is read.
    // hideGroupTutorial detaches and closes the old one.
    hideQuestCharacter();
    hideGroupTutorial();

    // The level's own tutorial, while tutorials are on, keeps the group's
    // tutorial away.
    const CProfileParameters* player = activePlayer();
    // With a level tutorial bound and no player profile, the group tutorial is also kept away.
    if (m_levelTutorial && (!player || player->getBool("ShowTutorialOn")))
        return true;
    const CString& file = message->getTutorial();
    BaseNode* scene = child(this, "Scene");
    GGameApplication* game = GGameApplication::instance();
    CEngine* engine = findEngineInstance();
    CVirtualFileSystem* files = engine ? engine->getFileSystem() : nullptr;
    // An empty tutorial name, a missing Scene node, a missing file system or a missing application
    // ends the handler quietly, with no group tutorial left.
    if (file.empty() || !scene || !files || !game)
        return true;
    // The path is the tutorial folder that startLevel set to the level's folder, followed by the
    // group's file name.
    CRefHandle<CXmlStreamReader> reader(files->openXmlReader(m_tutorialFolder + CStringW(file)));
    if (!reader)
        return true;
    // The handle takes the controller that createTutorial returns. A null result leaves
    // m_groupTutorial empty, because hideGroupTutorial already cleared it above.
    m_groupTutorial = CRefHandle<GTutorialController>(createTutorial(*reader, m_tutorialFolder + CStringW(file)));
    if (!m_groupTutorial)
        return true;
    m_groupTutorial->setSkipButtonShown(true);
    m_groupTutorial->setEnabled(false);
    m_groupTutorial->setVoiceOn(true);
    m_groupTutorial->setAutoAdvance(true);
    // The text is a key wrapped in '%', the same form the sign board text takes at the end of
    // changeFocus.
    m_groupTutorial->setSkipButtonsText(CStringW(u"%GamePlay_TutorialClickToContinue%"));
    // The word of a stage that begins comes as the tips do, clear of the
    // town the player is building.
    m_groupTutorial->setTipArea(m_groupTutorial->getTipArea(), true);
    // Every place and place by the road, shown or not.
    attachTutorial(m_groupTutorial.get(), true);
    // Before the objectives screen was seen, the arrival starts it.
    if (m_objectivesShown)
        m_groupTutorial->start(0);
    // Reported as handled whether or not a tutorial was made.
    return true;
}

// ---------------------------------------------------------------------------
// Income

bool GGamePlayScene::onIncomeCollected(GGameMessage*) {
    if (!m_level)
        return true;
    bool burst = false;
    // Each place is checked on its own. Only places that pass every test below get the burst
    // state.
    for (int i = 0; i < m_level->getPlaceCount(); ++i) {
        auto* place = m_level->getPlayPlace(i);
        const GBuildingConfig* type = place ? place->getType() : nullptr;
        // A place is skipped if it has no type, a type of Level 0, a node that cannot be hit, or
        // is not operating. It is also skipped if its income is under 1.0, it is unreachable, or
        // it lacks required services.
        if (!type || type->Level == 0 || !place->getPlaceNode()->canBeHit() || !place->isOperating() ||
            place->getIncome() < 1.0f || !place->isReachable() || !place->hasRequiredServices())
            continue;
        place->getPlaceNode()->applyStateRecursive(CName("MoneyBurst"), nullptr);
        burst = true;
    }
    // When no place qualified, the panel's money node, its text and the town hall popup are all
    // left unchanged.
    if (!burst)
        return true;
    if (m_moneyNode)
        m_moneyNode->applyStateRecursive(CName("MoneyBurst"), nullptr);
    if (m_burstIncomeText)
        m_burstIncomeText->setText(CStringW(u"+ ") + moneyText(int(std::floor(m_level->getLevelIncome() + 0.5f))));
    if (IPlayTownHall* office = playTownHall()) {
        GResourceMap popup;
        // The popup carries the headquarters' own income, rounded the same way, under the
        // burst-money id. The panel text above shows the whole level's income instead.
        popup[nameIdBurstMoney()] = int(std::floor(m_headquarters->getIncome() + 0.5f));
        office->queueIncomePopup(popup);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Focus

bool GGamePlayScene::onBuildingChanged(GBuildingChangedMessage* message) {
    // Either node may convert to null. A null focused building means the focus was lost, and a
    // null previous building means nothing was focused before.
    changeFocus(playBuildingOf(message->getBuildingNode()), playBuildingOf(message->getOtherBuilding<BaseNode>()));
    return true;
}

void GGamePlayScene::changeFocus(IPlayBuilding* focused, IPlayBuilding* previous) {
    const GBuildingConfig* type = focused ? focused->getType() : nullptr;
    // Two levels of one building keep its cue.
    if (type && previous && previous->getType() && !sameBuildingFamily(type->Name, previous->getType()->Name))
        stopBuildingCue();
    // A new focus plays its own cue. The previous building's sound is stopped only when it had a
    // task running.
    if (focused && focused != previous) {
        playBuildingCue(focused);
        if (previous && previous->getTaskKind() != IPlayBuilding::TaskNone)
            previous->stopSound();
    } else if (!focused && previous) {
        // Losing focus entirely stops both the cue and the previous building's sound.
        stopBuildingCue();
        previous->stopSound();
    }
    // m_questState holds the character's time while the character is shown and -1 once it is
    // hidden. A focus change therefore hides a shown character.
    if (m_questState > 0)
        hideQuestCharacter();
    // The cost popup was about something of the page that goes.
    if (focused != previous)
        m_costHint.hide();

    // The old sign board's state is read before the active tab changes below. After the switch,
    // activeSignBoard would return the new page's board.
    const BaseNode* oldBoard = activeSignBoard(m_actionsTabs);
    const CNodeState* oldState = oldBoard ? oldBoard->getCurrentState() : nullptr;
    const bool wasWaiting = oldState && oldState->getName() == CName("Waiting");

    CArray<IPlayBuilding*> served;
    if (focused) {
        // Served places are marked only on a real change of focus. Refocusing the same building
        // leaves the marks as they are.
        if (focused != previous)
            (void)markServedPlaces(served, focused, nullptr);
        // An unreachable building gets the on-road locations that block it highlighted. A
        // reachable one has the highlights cleared through the null argument.
        highlightBlockingLocations(focused->isReachable() ? nullptr : focused);
    } else {
        // With no focus, blocking highlights and served marks are both cleared.
        highlightBlockingLocations(nullptr);
        (void)markServedPlaces(served, nullptr, nullptr);
    }
    // Without action tabs, only the cue, marker and highlight work above is done. Page selection,
    // the station page and the sign board are skipped.
    if (!m_actionsTabs)
        return;

    // The page the town hall lists the focused place's commands on.
    switch (type ? commandPageOf(focused, m_headquarters) : GCommandPage::Goals) {
    case GCommandPage::Goals:
        m_actionsTabs->setActiveTab(kGoalsPage, false);
        break;
    case GCommandPage::BuildGroups:
        m_actionsTabs->setActiveTab(kBuildGroupsPage, false);
        // The build group page is refreshed, and its hint cleared with null, as the page is shown.
        m_buildList.updateBuildGroupPage();
        m_buildList.updateBuildGroupHint(nullptr);
        break;
    case GCommandPage::Workers:
        m_actionsTabs->setActiveTab(kResourcesPage, false);
        if (m_resourcesTabs)
            m_resourcesTabs->setActiveTab(kWorkersPage, false);
        m_workersPage.fillWorkersList();
        m_workersPage.updateWorkersList();
        m_workersPage.updateWorkersHint(nullptr, false);
        break;
    default:
        m_input.showTabForBuilding(focused);
        break;
    }
    // The buy and sell lists are emptied before the refresh, so only the current train's offers
    // fill them.
    if (openStationPage(focused, previous)) {
        // A station page opened afresh shows no offers of an earlier train.
        for (const char* name : {"BuyList", "SellList"})
            if (auto* list = childAs<ListNode>(m_stationTab.getStationPage(), name))
                list->setItemsCount(0);
        m_stationTab.updateStationPage();
    }

    // The new page's board copies the old board's Waiting state. Otherwise it enters NavTo.
    if (BaseNode* board = activeSignBoard(m_actionsTabs))
        board->setState(CName(wasWaiting ? "Waiting" : "NavTo"), nullptr, CName());
    // The display name is wrapped in '%', so a DisplayName of "Farm" gives "%Farm%".
    if (type)
        setSignBoardText(CStringW(u"%") + type->DisplayName + u"%");
}

// ---------------------------------------------------------------------------
// Walkers and buildings

bool GGamePlayScene::onWorkerArrived(GWorkerArrivedMessage* message) {
    BaseNode* building = message->getBuildingNode();
    BaseNode* worker = message->getWorker<BaseNode>();
    // A delivery to the headquarters only refreshes the chest's cost popup, and only while the
    // chest button is hovered. The handler stops there.
    if (building && building == nodeOf(m_headquarters) && m_chestButton) {
        // The chest's popup follows the delivered quest items.
        if (m_chestButton->isHovered())
            m_costHint.showCosts(m_chestButton, m_headquarters->getOtherResources(), 0);
        return true;
    }
    IPlayLocation* location = playLocationOf(building);
    // Only a guide reaching an on-road location starts that location's first quest tutorial.
    if (location && worker && worker->isKindOf(GameTypeIds::GuideNode)) {
        m_costHint.hide();
        hideQuestCharacter();
        const GBuildingConfig* type = location->getLocationPlace()->getType();
        // The state name is the place type's name. An untyped place passes an empty name, and
        // showQuestTutorial returns at once on an empty name.
        showQuestTutorial(location->getFirstTutorialFileName(), type ? type->Name : CName());
    }
    return true;
}

bool GGamePlayScene::onBuildingCompleted(GBuildingCompletedMessage* message) {
    auto* building = playBuildingOf(message->getBuildingNode());
    IPlayBuilding* focused = focusedBuilding();
    // When the completed building is the focused one, its sound and the building cue are stopped.
    if (building && building == focused) {
        focused->stopSound();
        stopBuildingCue();
    }
    reshowServeMarker(building);
    // The tab choice below follows the focused building, which may differ from the completed one.
    const GBuildingConfig* type = focused ? focused->getType() : nullptr;
    if (type && m_actionsTabs) {
        // A station switches to the station page only when the completed building itself is
        // focused.
        if (isStation(type) && focused == building) {
            m_actionsTabs->setActiveTab(kStationPage, false);
            m_stationTab.updateStationPage();
        } else if (type->Kind == GBuildingType::Produce && focused->getTaskKind() == IPlayBuilding::TaskNone) {
            m_input.showTabForBuilding(focused);
        }
    }
    // Figures, goal checks and hover states are refreshed through the same handler that level
    // stats changes use.
    if (m_level)
        (void)onLevelStatsChanged(message);
    refreshCurrentTab();
    return true;
}

bool GGamePlayScene::onBuildingDestroyed(GBuildingDestroyedMessage* message) {
    auto* building = playBuildingOf(message->getBuildingNode());
    // Destroying the focused building clears every served-place mark. Any other destroyed building
    // only has a shown marker set again.
    if (building && building == focusedBuilding()) {
        CArray<IPlayBuilding*> served;
        (void)markServedPlaces(served, nullptr, nullptr);
    } else {
        reshowServeMarker(building);
    }
    // The post-handlers see it too.
    return false;
}
