/*
 * Lists the saved players, shows the picture of the selected one, and lets the user make one
 * current, add one or delete one. onLoaded finds the list, the picture sprite and three buttons
 * under the "Scene" child. onNavigationStarted refills the list each time the screen is shown.
 * fillList also fills m_pictureIndices row by row, and updatePlayerPicture reads that array, so
 * the list has to be filled before the picture is updated. Confirming with OK or Return goes
 * through makeCurrentPlayer and then navigates back. Deleting first asks through a two-button
 * message box, and only result 0 deletes.
 */
#include "game/screens/GSelectPlayerScene.h"

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventMessageBoxClosed.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/ControlNode.h"
#include "game/app/GGameApplication.h"
#include "game/screens/GScreenServices.h"

#include <algorithm>

namespace {

// Zero when there is no profile manager, so callers treat that case as having no players.
uint32_t profileCount() {
    const CProfileManager* profiles = profileManager();
    return profiles ? profiles->getProfileCount() : 0;
}

// `parent` is dereferenced, so it must not be null; the found child goes through nodeCast<T>.
template <class T> T* childOfKind(const BaseNode* parent, const char* name) {
    return nodeCast<T>(parent->findChild(CName(name), 1));
}

// Lets a button that onLoaded did not find be skipped instead of dereferenced.
void setEnabledIf(ControlNode* control, bool enabled) {
    if (control)
        control->setEnabled(enabled);
}

} // namespace

GSelectPlayerScene::GSelectPlayerScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

// Made without a parent or scene manager; clone and copyFrom give a copy its place.
BaseNode* GSelectPlayerScene::create(const CObjectName& name) { return new GSelectPlayerScene(name, nullptr, nullptr); }

const CStringW& GSelectPlayerScene::getTypeName() const {
    static const CStringW name(u"GSelectPlayerScene");
    return name;
}

// The qualified call takes this class's name even where getTypeName is overridden.
const CStringW& GSelectPlayerScene::getClassName() const { return GSelectPlayerScene::getTypeName(); }

BaseNode* GSelectPlayerScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GSelectPlayerScene>(parent, sceneManager);
}

void GSelectPlayerScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

const CEventHandlerTable& GSelectPlayerScene::getEventHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GSelectPlayerScene::handlerTable() {
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(GBaseSceneNode::handlerTable());
        t.add<&GSelectPlayerScene::onListSelectionChanged>(CEventListSelectionChanged::TypeId);
        return t;
    }();
    return table;
}

// Without a "Scene" child the members stay null, and the methods below check for that before use.
void GSelectPlayerScene::onLoaded() {
    GBaseSceneNode::onLoaded();
    const BaseNode* scene = findChild(CName("Scene"), 1);
    if (!scene)
        return;
    m_playersList = childOfKind<ListNode>(scene, "PlayersList");
    m_playerPicture = childOfKind<SpriteNode>(scene, "PlayerPicture");
    m_okButton = childOfKind<ControlNode>(scene, "OkButton");
    m_newPlayerButton = childOfKind<ControlNode>(scene, "NewPlayerButton");
    m_deletePlayerButton = childOfKind<ControlNode>(scene, "DeletePlayerButton");
}

// ---------------------------------------------------------------------------

void GSelectPlayerScene::fillList(bool selectCurrent) {
    if (!m_playersList)
        return;
    // Kept in step with the rows: row i's picture index is m_pictureIndices[i].
    m_pictureIndices.clear();
    const CProfileManager* profiles = profileManager();
    // A missing profile manager gives an empty list.
    const int32_t count = profiles ? int32_t(profiles->getProfileCount()) : 0;
    m_playersList->setItemsCount(count);
    for (int32_t i = 0; i < count; ++i) {
        const CProfileParameters* profile = profiles->getProfile(i);
        m_playersList->setItemText(i, 0, profile->getName());
        // Stored zero-based as read from the profile; updatePlayerPicture adds 1 to form the state
        // name.
        m_pictureIndices.push_back(profile->getInt("PlayerPicture"));
        // Only with selectCurrent is the active player's row selected here.
        if (selectCurrent && profile == profiles->getActiveProfile())
            m_playersList->setSelectedItem(i, true);
    }
    m_playersList->updateElements();
}

void GSelectPlayerScene::updatePlayerPicture() {
    if (!m_playersList || !m_playerPicture)
        return;
    // No selection is a negative index, which the unsigned cast turns into a huge value, so it
    // falls to "Hide". For example, a stored index of 2 gives the state "Pic3".
    const uint32_t selected = uint32_t(m_playersList->getSelectedItem());
    if (selected < m_pictureIndices.size())
        m_playerPicture->setState(CName(CString("Pic") + (m_pictureIndices[selected] + 1)), nullptr, CName());
    else
        m_playerPicture->setState(CName("Hide"), nullptr, CName());
}

// Gives -1 when there is no list, no selection, or a row past the last profile.
int32_t GSelectPlayerScene::selectedProfile() const {
    if (!m_playersList)
        return -1;
    const int32_t selected = m_playersList->getSelectedItem();
    return selected >= 0 && uint32_t(selected) < profileCount() ? selected : -1;
}

// New players are allowed up to MaxProfiles; OK and Delete need at least one player.
void GSelectPlayerScene::updateButtons() {
    const uint32_t count = profileCount();
    setEnabledIf(m_okButton, count > 0);
    setEnabledIf(m_newPlayerButton, count < MaxProfiles);
    setEnabledIf(m_deletePlayerButton, count > 0);
}

// The return says whether a player is now current; `saved` separately says whether writing the
// profiles succeeded.
bool GSelectPlayerScene::makeCurrentPlayer(int32_t index, bool& saved) {
    saved = false;
    CProfileManager* profiles = profileManager();
    if (!profiles)
        return false;
    // An index outside the list keeps the current player.
    (void)profiles->setActiveProfile(index);
    const CProfileParameters* player = profiles->getActiveProfile();
    if (!player)
        return false;
    // Sound and video settings are applied even if saving failed.
    saved = profiles->saveUserProfiles();
    if (GGameApplication* game = GGameApplication::instance()) {
        game->applySoundSettings(false);
        game->applyPlayerVideoSettings();
    }
    // Publishes the name under "user_name" in the dictionary.
    CEngineManagers::instance().getDictionary()->set(CString("user_name"), player->getName());
    return true;
}

void GSelectPlayerScene::confirmSelection() {
    bool saved = false;
    // Without a list, index 0 is tried; the screen is left only when a player became current.
    if (makeCurrentPlayer(m_playersList ? m_playersList->getSelectedItem() : 0, saved))
        (void)navigateBack(0, CName(), CName("NavBackToSlide"));
}

// ---------------------------------------------------------------------------
// Events

bool GSelectPlayerScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    // Leaving this screen: the count is remembered so the return can tell whether a player was
    // added.
    if (event->getFromScene() == this) {
        m_knownProfileCount = int32_t(profileCount());
        return true;
    }
    // Scene changes that do not show this screen are passed on.
    if (!isShownBy(event))
        return false;
    const int32_t count = int32_t(profileCount());
    if (event->isForward()) {
        fillList(true);
        m_knownProfileCount = count;
    } else {
        fillList(false);
        // Back from the naming screen: the player just added is the last.
        // The list takes the focus first: its elements' focus changes would
        // hide the selection's look.
        if (m_playersList) {
            m_playersList->setFocused(true);
            // For example, 2 players when leaving and 3 on return selects row 2, the new player;
            // an unchanged count keeps what fillList left.
            if (count != m_knownProfileCount && count > 0)
                m_playersList->setSelectedItem(count - 1, true);
            m_playersList->updateElements();
        }
    }
    updateButtons();
    updatePlayerPicture();
    return true;
}

bool GSelectPlayerScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    // The event is taken as a click event without a check.
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    const CName name = control->getName();
    if (name == CName("OkButton")) {
        confirmSelection();
    } else if (name == CName("NewPlayerButton")) {
        (void)navigateToFile(CStringW(u"scenes/SelectPlayerInputNameScene.mscn"), true);
    } else if (name == CName("DeletePlayerButton")) {
        // Nothing to ask about without a player selected.
        if (selectedProfile() < 0)
            return true;
        // Yes comes first, so onMessageBoxResult takes result 0 as Yes.
        CArray<CStringW> buttons;
        buttons.push_back(CStringW(u"%Yes%"));
        buttons.push_back(CStringW(u"%No%"));
        (void)showMessageBox(CName("MessageBox2Buttons"), buttons, CStringW(), CStringW(u"%SelectPlayer_WantDelete%"));
    } else {
        return false;
    }
    return true;
}

bool GSelectPlayerScene::onListItemChosen(CEvent*) {
    updatePlayerPicture();
    return true;
}

bool GSelectPlayerScene::onListSelectionChanged(CEvent*) {
    updatePlayerPicture();
    return true;
}

bool GSelectPlayerScene::onMessageBoxResult(CEvent* event) {
    if (GBaseSceneNode::onMessageBoxResult(event))
        return true;
    // Any answer other than the first button leaves the players as they are.
    if (static_cast<CEventMessageBoxClosed*>(event)->getResult() != 0)
        return true;
    CProfileManager* profiles = profileManager();
    // The selection is read again; with none selected there is nothing to delete.
    const int32_t selected = selectedProfile();
    if (!profiles || selected < 0)
        return true;
    profiles->deleteProfile(selected);
    (void)profiles->saveUserProfiles();
    fillList(false);
    const int32_t left = int32_t(profiles->getProfileCount());
    if (left > 0) {
        // Keeps the same row, or the last row when the last player went: with 3 players, deleting
        // row 2 leaves 2 and selects row 1. A valid selection implies m_playersList is set.
        m_playersList->setSelectedItem(std::min(selected, left - 1), true);
        m_playersList->updateElements();
    }
    updateButtons();
    updatePlayerPicture();
    return true;
}

bool GSelectPlayerScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    CProfileManager* profiles = profileManager();
    // The screen cannot be left before a player exists.
    if (!profiles || profiles->getProfileCount() == 0)
        return true;
    const int32_t key = event->getKeyCode();
    if (key == CEventKey::KeyEscape) {
        // With no current player, the selected one is made current and saved before leaving.
        if (!profiles->getActiveProfile()) {
            // Without a player to make current the screen stays.
            if (!profiles->setActiveProfile(selectedProfile()))
                return true;
            (void)profiles->saveUserProfiles();
        }
        (void)navigateBack(0, CName(), CName("NavBackToSlide"));
        return false;
    }
    // Return works like the OK button.
    if (key == CEventKey::KeyReturn) {
        confirmSelection();
        return true;
    }
    return false;
}
