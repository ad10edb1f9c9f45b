// The play screen's finished goals, the quest character and the places by the
// road that block a building (the resource tabs are GPlayProductionLists and
// GPlayWorkersPage, the station tab GPlayStationTab).

#include "engine/core/CEngine.h"
#include "engine/core/CString.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/config/GObjective.h"
#include "game/config/GResources.h"
#include "game/config/GlobalConfig.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RRStationItems.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GHintNode.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayFigures.h"
#include "game/world/IPlayBuilding.h"

#include <cmath>

using namespace playscene;

// Does nothing without a level configuration, a level, or a group index of zero or more.
void GGamePlayScene::showFinishedGoals() {
    const LevelConfiguration* configuration = levelConfiguration();
    if (!configuration || !m_level || m_level->getGroupIndex() < 0)
        return;
    const int index = m_level->getGroupIndex();
    // A group index beyond the configuration's groups yields null and ends the call.
    const ObjectivesGroup* group = configuration->getGroup(uint32_t(index));
    if (!group)
        return;
    // The level is won: the panel shows the last group with every goal
    // ticked.
    m_level->clearGroupChanged();
    if (m_checkpointTaskText)
        m_checkpointTaskText->setText(CStringW(u"") + (index + 1));
    m_upperPanel.showAllTicked(group);
}

// ---------------------------------------------------------------------------
// Quest character and blocking places

void GGamePlayScene::showQuestCharacter(BaseNode* location) {
    const IPlayBuilding* place = playBuildingOf(location);
    // Text comes from the level for that building. A missing level, place or text, or empty text,
    // shows nothing.
    const CStringW* text = place && m_level ? m_level->getQuestCharacterText(place) : nullptr;
    if (!text || !m_gameMenu || text->empty())
        return;
    const int time = m_level->getQuestCharacterTime(place);
    BaseNode* character = child(m_gameMenu, "QuestCharacter");
    // Only times of 100 or more show the character. That time is then kept in m_questState, which
    // changeFocus tests for being above zero.
    if (time <= 99 || !character)
        return;
    setTextOf(childAs<TextNode>(character, "Text"), *text);
    if (const GBuildingConfig* type = typeOf(playBuildingOf(location))) {
        // The character and each of its control children take the state named after the building
        // type.
        character->applyStateRecursive(type->Name, nullptr);
        for (BaseNode* part : character->getChildren())
            if (part->isKindOf(ControlNode::TypeId))
                part->applyStateRecursive(type->Name, nullptr);
    }
    const CNodeState* state = character->getCurrentState();
    // The voice starts only when the character enters Appear. Repeated calls while it is shown
    // change its text and type state but do not restart the voice.
    if (!state || state->getName() != CName("Appear")) {
        character->setState(CName("Appear"), nullptr, CName());
        playQuestVoice(*text);
    }
    // The shown time and its location are kept so later focus changes and hides can act on them.
    m_questState = time;
    m_questPlace = location;
}

void GGamePlayScene::hideQuestCharacter() {
    if (!m_gameMenu)
        return;
    if (BaseNode* character = child(m_gameMenu, "QuestCharacter")) {
        const CNodeState* state = character->getCurrentState();
        // A character already in Disappear or Hide is not sent into Disappear again, and its voice
        // is left alone.
        if (!state || (state->getName() != CName("Disappear") && state->getName() != CName("Hide"))) {
            character->setState(CName("Disappear"), nullptr, CName());
            stopQuestVoice();
        }
    }
    // Set to -1 whenever the game menu exists, even if the character node is missing.
    m_questState = -1;
}

void GGamePlayScene::playQuestVoice(const CStringW& textKey) {
    CStringW key = textKey;
    // Only a key of three or more characters that starts with '%' is cut down. Any other key names
    // the cue as it stands.
    if (key.length() >= 3 && key[0] == u'%')
        key = key.subString(1, int(key.length()) - 2);
    const CName cue{CString(key)};
    // The same cue, still reporting a non-zero state, is left running, so asking again does not
    // restart it.
    if (m_questVoice && m_questVoice->getName() == cue && m_questVoice->getState() != 0)
        return;
    stopQuestVoice();
    if (CSoundCueManager* cues = findSoundCueManager())
        m_questVoice = CRefHandle<SoundCue>::share(cues->play(cue, false, 0));
}

void GGamePlayScene::highlightBlockingLocations(IPlayBuilding* building) {
    if (!m_level)
        return;
    const int count = m_level->getOnRoadLocationCount();
    // A null building clears the impending mark from every on-road location in state 1.
    if (!building) {
        for (int i = 0; i < count; ++i) {
            IPlayBuilding* location = m_level->getOnRoadLocation(i);
            if (location && m_level->getOnRoadLocationState(location) == 1)
                m_level->setOnRoadLocationImpending(location, false);
        }
        return;
    }
    CArray<IPlayBuilding*> blocking;
    m_level->findBlockingLocations(building, blocking);
    // Tracking is reset before marking, so it stays off when no location turns out to block.
    m_impendingShown = false;
    m_impendingFor = nullptr;
    bool marked = false;
    for (int i = 0; i < count; ++i) {
        IPlayBuilding* location = m_level->getOnRoadLocation(i);
        // Locations in any state other than 1 are neither marked nor cleared.
        if (!location || m_level->getOnRoadLocationState(location) != 1)
            continue;
        const bool blocks = blocking.indexOf(location) >= 0;
        m_level->setOnRoadLocationImpending(location, blocks);
        marked = marked || blocks;
    }
    // Tracking starts, with the timer at zero, for the building whose blockers were marked.
    if (marked) {
        m_impendingShown = true;
        m_impendingTimer = 0;
        m_impendingFor = building;
    }
}

void GGamePlayScene::holdBlockingMarks(const BaseNode* hovered) {
    // Hovering the tracked building's node holds the timer at zero while the marks are shown.
    if (m_impendingShown && hovered && hovered == nodeOf(m_impendingFor))
        m_impendingTimer = 0;
}

void GGamePlayScene::releaseBlockingMarks() {
    if (m_impendingShown)
        m_impendingTimer = globalConfig()->HiglightImpendingTime;
}
