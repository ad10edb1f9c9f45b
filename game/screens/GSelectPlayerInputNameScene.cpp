/*
 * Runs the new-player screen: a name edit, OK and Cancel, a note for a full name, and a tab scene
 * with a page of men's and a page of women's picture check boxes. onLoaded caches the controls and
 * gathers all pictures into one list, men's first. Each showing clears the name and disables OK,
 * and the end of the transition picks the default picture on each page. A picture click replaces
 * that page's choice, and updatePictureStates redraws every picture. OK creates the player, stores
 * the picture, saves, and navigates back.
 */
#include "game/screens/GSelectPlayerInputNameScene.h"

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/nodes/CEventTextFull.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/EditNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/ControlNode.h"
#include "game/app/GSoundCues.h"
#include "game/screens/GScreenServices.h"
#include "game/screens/GSelectPlayerScene.h"

namespace {

// The page of the men's pictures; the women's is the other.
constexpr int32_t kMenPage = 0;
constexpr int32_t kWomenPage = 1;
// The choices made for a new player before any click.
constexpr uint32_t kDefaultManPicture = 1;
// Both constants index the combined m_pictures list, men's pictures first, not a position within a
// page. They are used only when that list has more than four entries.
constexpr uint32_t kDefaultWomanPicture = 4;

bool hasProfiles() {
    const CProfileManager* profiles = profileManager();
    return profiles && profiles->getProfileCount() > 0;
}

// Scans every stored profile and compares whole names with CStringW equality.
bool nameTaken(const CProfileManager& profiles, const CStringW& name) {
    for (uint32_t i = 0; i < profiles.getProfileCount(); ++i)
        if (profiles.getProfile(int(i))->getName() == name)
            return true;
    return false;
}

// Used with Active when the defaults are first set and with SetActive on each redraw.
void choose(CheckBoxNode* picture, CName state) {
    picture->setChecked(true);
    // A chosen picture cannot be clicked again.
    picture->setEnabled(false);
    picture->applyStateRecursive(state, nullptr);
}

} // namespace

GSelectPlayerInputNameScene::GSelectPlayerInputNameScene(const CObjectName& contentName, BaseNode* parent,
                                                         BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

BaseNode* GSelectPlayerInputNameScene::create(const CObjectName& name) {
    return new GSelectPlayerInputNameScene(name, nullptr, nullptr);
}

const CStringW& GSelectPlayerInputNameScene::getTypeName() const {
    static const CStringW name(u"GSelectPlayerInputNameScene");
    return name;
}

const CStringW& GSelectPlayerInputNameScene::getClassName() const { return GSelectPlayerInputNameScene::getTypeName(); }

BaseNode* GSelectPlayerInputNameScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GSelectPlayerInputNameScene>(parent, sceneManager);
}

void GSelectPlayerInputNameScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

const CEventHandlerTable& GSelectPlayerInputNameScene::getEventHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GSelectPlayerInputNameScene::handlerTable() {
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(GBaseSceneNode::handlerTable());
        t.add<&GSelectPlayerInputNameScene::onNameFull>(CEventTextFull::TypeId);
        return t;
    }();
    return table;
}

void GSelectPlayerInputNameScene::onLoaded() {
    GBaseSceneNode::onLoaded();
    m_pictures.clear();
    // The list is emptied first so a reload does not add the pictures twice. If Scene or TabScene
    // is missing, the method stops early and the list stays empty, so redraws and picture clicks
    // do nothing.
    const BaseNode* scene = findChild(CName("Scene"), 1);
    if (!scene)
        return;
    m_nameEdit = nodeCast<EditNode>(scene->findChild(CName("NameEdit"), 1));
    m_okButton = nodeCast<ControlNode>(scene->findChild(CName("OkButton"), 1));
    m_cancelButton = nodeCast<ControlNode>(scene->findChild(CName("CancelButton"), 1));
    m_nameFullText = nodeCast<TextNode>(scene->findChild(CName("NameFullText"), 1));
    m_tabScene = nodeCast<TabSceneNode>(scene->findChild(CName("TabScene"), 1));
    if (!m_tabScene)
        return;
    // The women's page opens first.
    m_tabScene->setActiveTab(kWomenPage, true);
    // Tab1 is read first, so the men's pictures take the low indices. The default indices and
    // m_selectedPicture depend on this order.
    collectPictures(m_tabScene->findChild(CName("Tab1"), 1), "ManButtons");
    collectPictures(m_tabScene->findChild(CName("Tab2"), 1), "WomanButtons");
}

void GSelectPlayerInputNameScene::collectPictures(const BaseNode* page, const char* holder) {
    const BaseNode* buttons = page ? page->findChild(CName(holder), 1) : nullptr;
    if (!buttons)
        return;
    for (BaseNode* child : buttons->getChildren()) {
        // Anything else placed among the pictures is no picture.
        CheckBoxNode* picture = nodeCast<CheckBoxNode>(child);
        if (!picture)
            continue;
        m_pictures.push_back(picture);
        // Every picture starts unchosen; the choices are made only once the screen has fully
        // appeared.
        picture->applyStateRecursive(CName("Disabled"), nullptr);
    }
}

// ---------------------------------------------------------------------------

void GSelectPlayerInputNameScene::updatePictureStates() {
    // The two current choices are drawn checked and disabled. A picture that has just been
    // replaced gets SetDisabled once, and its previous pointer is cleared so later redraws give it
    // plain Disabled. All others are enabled, unchecked and Disabled.
    if (!m_tabScene || m_pictures.empty())
        return;
    const int32_t page = m_tabScene->getActiveTab();
    for (uint32_t i = 0; i < m_pictures.size(); ++i) {
        CheckBoxNode* picture = m_pictures[i];
        if (picture == m_manChoice || picture == m_womanChoice) {
            choose(picture, CName("SetActive"));
            // True only for the choice that belongs to the open page. Example: with the women's
            // page open and m_womanChoice at index 4, m_selectedPicture becomes 4.
            if ((picture == m_manChoice) == (page == kMenPage))
                m_selectedPicture = int32_t(i);
            continue;
        }
        picture->setChecked(false);
        picture->setEnabled(true);
        if (picture == m_previousManChoice || picture == m_previousWomanChoice) {
            (picture == m_previousManChoice ? m_previousManChoice : m_previousWomanChoice) = nullptr;
            picture->applyStateRecursive(CName("SetDisabled"), nullptr);
        } else {
            picture->applyStateRecursive(CName("Disabled"), nullptr);
        }
    }
}

void GSelectPlayerInputNameScene::showNameWarning() {
    CArray<CStringW> buttons;
    buttons.push_back(CStringW(u"%OkBtn%"));
    (void)showMessageBox(CName("MessageBox1Button"), buttons, CStringW(u"%Warning%"),
                         CStringW(u"%ProfileNameWarning%"));
    if (m_nameEdit)
        m_nameEdit->setFocused(true);
}

// The note shows once the text length reaches the edit's maximum, e.g. 12 characters typed with a
// maximum of 12. A negative maximum, or no edit, keeps it hidden.
void GSelectPlayerInputNameScene::updateNameFullNote() {
    if (!m_nameFullText)
        return;
    const int32_t most = m_nameEdit ? m_nameEdit->getMaxTextLength() : -1;
    const bool full = most >= 0 && int32_t(m_nameEdit->getText().length()) >= most;
    m_nameFullText->setVisible(full);
    if (!full)
        return;
    // The number becomes text by being appended to an empty string. It fills the format's first
    // slot, or shows bare when there is no dictionary.
    const CStringW count = CStringW() + most;
    const CDictionary* texts = dictionary();
    m_nameFullText->setText(texts ? texts->format("NewPlayer_NameFull", count, CStringW(), CStringW(), CStringW())
                                  : count);
}

// A missing manager, an empty name or a taken name only shows the warning and puts the focus back
// in the edit.
void GSelectPlayerInputNameScene::confirmName() {
    CProfileManager* profiles = profileManager();
    const CStringW name = m_nameEdit ? m_nameEdit->getText() : CStringW();
    if (!profiles || name.empty() || nameTaken(*profiles, name)) {
        showNameWarning();
        return;
    }
    // A player the store refuses is not looked up by name: that could find
    // and change someone else.
    CProfileParameters* player = profiles->addProfile(name) ? profiles->findProfile(name) : nullptr;
    if (!player) {
        showNameWarning();
        return;
    }
    // Stores the index set by the last redraw, so the page open when OK is pressed decides whether
    // a man's or a woman's picture is kept.
    player->setInt("PlayerPicture", m_selectedPicture);
    // The very first player needs no choosing from a one-name list: it is
    // the player, and the game goes straight back to the menu.
    bool saved = false;
    // When the only player was just made current, saved comes from makeCurrentPlayer's
    // out-parameter and leave goes back one extra step past the list. Otherwise the profiles are
    // saved directly.
    m_backPastList = 0;
    if (!profiles->getActiveProfile() && profiles->getProfileCount() == 1 &&
        GSelectPlayerScene::makeCurrentPlayer(0, saved))
        m_backPastList = 1;
    else
        saved = profiles->saveUserProfiles();
    if (!saved) {
        // The player plays on, but is told that nothing will be kept.
        CArray<CStringW> buttons;
        buttons.push_back(CStringW(u"%OkBtn%"));
        // When the box appears, leaving waits for onMessageBoxResult; when it cannot be shown, the
        // screen leaves at once.
        m_leaveAfterNotice = showMessageBox(CName("MessageBox1Button"), buttons, CStringW(u"%Warning%"),
                                            CStringW(u"%ProfileSaveFailed%")) != nullptr;
        if (m_leaveAfterNotice)
            return;
    }
    leave();
}

void GSelectPlayerInputNameScene::leave() {
    if (m_backPastList > 0)
        (void)navigateBack(m_backPastList, CName(), CName("NavBackToSlide"));
    else
        (void)navigateBack(0);
}

// ---------------------------------------------------------------------------
// Events

bool GSelectPlayerInputNameScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    if (!isShownBy(event))
        return false;
    // An empty name cannot be confirmed, so OK starts disabled until onControlValueChanged sees
    // text.
    if (m_nameEdit)
        m_nameEdit->setText(CStringW());
    if (m_okButton)
        m_okButton->setEnabled(false);
    updateNameFullNote();
    // The first player is named before anything else: without one (a first
    // start, or a damaged file of which nothing could be read) there is no
    // list to go back to, only an empty one that cannot be left.
    if (m_cancelButton)
        m_cancelButton->setVisible(hasProfiles());
    return true;
}

bool GSelectPlayerInputNameScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    if (GBaseSceneNode::onNavigationFinished(event))
        return true;
    if (event->getToScene() != this)
        return false;
    // Needs at least five pictures so both default indices are valid; with fewer, no picture
    // starts chosen.
    if (m_pictures.size() > kDefaultWomanPicture) {
        m_manChoice = m_pictures[kDefaultManPicture];
        m_womanChoice = m_pictures[kDefaultWomanPicture];
        choose(m_manChoice, CName("Active"));
        choose(m_womanChoice, CName("Active"));
    }
    updatePictureStates();
    // The player types the name straight away.
    if (m_nameEdit)
        m_nameEdit->setFocused(true);
    return true;
}

bool GSelectPlayerInputNameScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    const CName name = control->getName();
    if (name == CName("OkButton")) {
        confirmName();
        return true;
    }
    if (name == CName("CancelButton")) {
        // With no players the click is still consumed but does nothing, matching the hidden
        // button.
        if (hasProfiles())
            (void)navigateBack(0);
        return true;
    }
    if (name == CName("Tab1Button") || name == CName("Tab2Button")) {
        // The tab scene has switched pages.
        updatePictureStates();
        return true;
    }
    CheckBoxNode* picture = nodeCast<CheckBoxNode>(control);
    // Check boxes that were not gathered from the two pages fall through as unhandled.
    if (!picture || !m_tabScene || m_pictures.indexOf(picture) < 0)
        return false;
    const bool menPage = m_tabScene->getActiveTab() == kMenPage;
    CheckBoxNode*& choice = menPage ? m_manChoice : m_womanChoice;
    // Clicking the current choice changes nothing. The replaced choice is kept so the next redraw
    // shows it leaving with SetDisabled.
    if (picture != choice) {
        (menPage ? m_previousManChoice : m_previousWomanChoice) = choice;
        choice = picture;
        picture->setEnabled(false);
        updatePictureStates();
    }
    return true;
}

bool GSelectPlayerInputNameScene::onControlValueChanged(CEvent* event) {
    (void)GBaseSceneNode::onControlValueChanged(event);
    if (m_okButton)
        m_okButton->setEnabled(m_nameEdit && !m_nameEdit->getText().empty());
    updateNameFullNote();
    return false;
}

// Reached through the handler table for CEventTextFull when the edit refuses more input.
bool GSelectPlayerInputNameScene::onNameFull(CEvent*) {
    playCue(soundCueName(GSoundCue::ButtonMissed));
    updateNameFullNote();
    if (m_nameFullText)
        m_nameFullText->applyStateRecursive(CName("Refused"), nullptr);
    return true;
}

// Only the save-failure box from confirmName sets the flag. It is cleared before leaving so that a
// later box does not trigger another navigation.
bool GSelectPlayerInputNameScene::onMessageBoxResult(CEvent* event) {
    if (GBaseSceneNode::onMessageBoxResult(event))
        return true;
    if (!m_leaveAfterNotice)
        return false;
    m_leaveAfterNotice = false;
    leave();
    return true;
}

bool GSelectPlayerInputNameScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    const int32_t key = event->getKeyCode();
    if (key == CEventKey::KeyEscape) {
        if (hasProfiles())
            (void)navigateBack(0);
        return true;
    }
    if (key == CEventKey::KeyReturn) {
        // Enter is consumed even while OK is disabled, so an empty name never reaches confirmName
        // this way.
        if (m_okButton && m_okButton->isEnabled())
            confirmName();
        return true;
    }
    return false;
}
