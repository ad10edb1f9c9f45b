#include "game/screens/GMainMenuScene.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/ICursorControl.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/FilePaths.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/Animator.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventHovered.h"
#include "engine/scene/CEventMessageBoxClosed.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GDebugStatsScene.h"
#include "game/app/GGameApplication.h"
#include "game/app/GSoundCues.h"
#include "game/screens/GScreenServices.h"

namespace {

const CName& navFromSlide() {
    static const CName name("NavFromSlide");
    return name;
}

// A text shown as it is: a '%' in it is no dictionary key.
CStringW shownAsItIs(const CStringW& text) {
    CStringW out;
    for (char16_t c : text) {
        out += c;
        if (c == u'%')
            out += c;
    }
    return out;
}

const CName& navBackToSlide() {
    static const CName name("NavBackToSlide");
    return name;
}

// True when `node` has a current state none of whose animation keys still runs.
bool currentStateFinished(const BaseNode* node) {
    const CNodeState* state = node->getCurrentState();
    if (!state)
        return false;
    for (const Animator* key : state->getKeys())
        if (key->getScheduler())
            return false;
    return true;
}

// The smallest the greeting's font gets to fit a long name, as a part of its
// own scale.
constexpr float kSmallestWelcomeScale = 0.6f;

// `name` with its blanks as no-break spaces: a greeting wraps around a
// player's name, never inside it.
CStringW unbreakable(const CStringW& name) {
    CStringW kept;
    for (char16_t c : name)
        kept += c == u' ' || c == u'\t' ? char16_t(0x00A0) : c;
    return kept;
}

} // namespace

CStringW GMainMenuScene::profilesWarning(const CProfileManager& profiles, const CVirtualFileSystem* files) {
    const CProfileManager::FileReport& user = profiles.getFileReport(true);
    const CProfileManager::FileReport& common = profiles.getFileReport(false);
    CStringW body;
    const auto say = [&body](const CStringW& text) {
        if (!body.empty())
            body += u"\n";
        body += text;
    };
    if (!user.problem.empty())
        say(CStringW(u"%ProfilesUnreadable%\n(") + shownAsItIs(user.problem) + u")");
    else if (user.held)
        say(CStringW(u"%ProfilesDamagedNotCopied%"));
    if (!common.problem.empty())
        say(CStringW(u"%SettingsUnreadable%\n(") + shownAsItIs(common.problem) + u")");
    else if (common.held)
        say(CStringW(u"%SettingsDamagedNotCopied%"));
    // A missing file read from its save before: said before what was read.
    if (user.fromSaveBefore && user.problem.empty())
        say(CStringW(u"%ProfilesMissing%"));
    if (common.fromSaveBefore && common.problem.empty())
        say(CStringW(u"%SettingsMissing%"));
    // A file read for all it holds was mended (surely, or as its check
    // value tells), or holds what could be read: its outcome says which. A
    // missing one read from its save before is told below, by what was read
    // as saved before; a held one above.
    using Outcome = CProfileManager::FileReport::Outcome;
    const auto toldOutcome = [](const CProfileManager::FileReport& report) {
        if (report.held || !report.failedCheck() || report.outcome == Outcome::SavedBefore)
            return Outcome::Missing;
        // A plain file failed its check as a damaged one does.
        return report.outcome == Outcome::Plain ? Outcome::Recovered : report.outcome;
    };
    const auto text = [](Outcome outcome, const char16_t* mended, const char16_t* unsure,
                         const char16_t* damaged) -> const char16_t* {
        switch (outcome) {
        case Outcome::Mended:
            return mended;
        case Outcome::MendedUnsure:
            return unsure;
        case Outcome::Recovered:
            return damaged;
        default:
            return nullptr;
        }
    };
    const Outcome userTold = toldOutcome(user);
    const Outcome commonTold = toldOutcome(common);
    if (userTold == commonTold) {
        if (const char16_t* both = text(userTold, u"%ProfilesAndSettingsMended%", u"%ProfilesAndSettingsMendedUnsure%",
                                        u"%ProfilesAndSettingsDamaged%"))
            say(CStringW(both));
    } else {
        if (const char16_t* players =
                text(userTold, u"%ProfilesMended%", u"%ProfilesMendedUnsure%", u"%ProfilesDamaged%"))
            say(CStringW(players));
        if (const char16_t* settings =
                text(commonTold, u"%SettingsMended%", u"%SettingsMendedUnsure%", u"%SettingsDamaged%"))
            say(CStringW(settings));
    }
    // A file of many players may name more than a box holds: the first few,
    // and how many more.
    constexpr uint32_t kPlayersNamed = 6;
    const auto named = [](const CArray<CStringW>& names) {
        CStringW list;
        for (uint32_t i = 0; i < names.size() && i < kPlayersNamed; ++i) {
            if (i > 0)
                list += u", ";
            list += shownAsItIs(names[i]);
        }
        if (names.size() > kPlayersNamed)
            list += CStringW(u", %ProfilesAndMore% ") + int(names.size() - kPlayersNamed);
        return list;
    };
    // What a mend the check value alone tells changed.
    if (userTold == Outcome::MendedUnsure && user.mendedPlayers.size() > 0)
        say(CStringW(u"%ProfilesMendedPlayers%\n") + named(user.mendedPlayers));
    // Who was read as saved before the last change, from the save before:
    // first those the damaged file did not show at all, among whom may be
    // a player the person removed in the last save.
    if (user.savedBeforePlayers.size() > 0)
        say(CStringW(u"%ProfilesSavedBefore%\n") + named(user.savedBeforePlayers));
    if (user.sharedSavedBefore || common.sharedSavedBefore)
        say(CStringW(u"%SettingsSavedBefore%"));
    // What could not be read: the players who lost records, by name, and
    // the sets whose names went, and what a file cut short lost.
    CStringW players = named(user.damagedPlayers);
    if (user.unreadPlayers == 1)
        players += CStringW(players.empty() ? u"" : u", ") + u"%ProfilesUnnamedPlayer%";
    else if (user.unreadPlayers > 1)
        players += CStringW(players.empty() ? u"" : u", ") + u"%ProfilesUnnamedPlayers% " + int(user.unreadPlayers);
    // What was read whole from a file nothing could check it against may
    // differ from what was saved: told with the players who lost values,
    // else on a line of its own.
    const bool unlocated = user.unlocated || common.unlocated;
    if (!players.empty())
        say(CStringW(unlocated ? u"%ProfilesDamagedPlayersOthersMayDiffer%\n" : u"%ProfilesDamagedPlayers%\n") +
            players);
    // The players read from the file that nothing could check.
    if (user.uncheckedPlayers.size() > 0)
        say(CStringW(u"%ProfilesUnchecked%\n") + named(user.uncheckedPlayers));
    // A file that showed no set at all, with nothing to read them from:
    // every player it held is lost, whoever was active among them.
    if (user.noSetShown)
        say(CStringW(u"%ProfilesNoneRead%"));
    if (user.sharedLost || common.sharedLost)
        say(CStringW(u"%SettingsNotAllRead%"));
    if (user.textCopyCut || common.textCopyCut)
        say(CStringW(u"%ProfilesTextCopyCut%"));
    else if (user.cutShort || common.cutShort)
        say(CStringW(u"%ProfilesCutShort%"));
    // Where the damage showed, what else was read may differ too; where it
    // showed nowhere, where it lies is not known.
    const bool damageShown = user.savedBeforePlayers.size() > 0 || user.sharedSavedBefore || common.sharedSavedBefore ||
                             user.cutShort || common.cutShort || user.uncheckedPlayers.size() > 0;
    if (unlocated && players.empty())
        say(CStringW(damageShown ? u"%ProfilesOthersMayDiffer%" : u"%DamageNotLocated%"));
    // The save before could not stand in for what the damage took.
    if (user.saveBeforeUnread || common.saveBeforeUnread)
        say(CStringW(u"%ProfilesSaveBeforeUnread%"));
    CArray<CStringW> copies;
    for (const CProfileManager::FileReport* report : {&user, &common})
        if (!report->copy.empty())
            copies.push_back(report->copy);
    if (copies.size() > 0)
        say(CStringW(copies.size() == 1 ? u"%ProfilesDamagedCopy%" : u"%ProfilesDamagedCopies%"));
    // The folder on a line of its own and the file's name on the next: a
    // path breaks nowhere else where a reader would look for it.
    for (const CStringW& copy : copies) {
        const CStringW path = files ? files->displayPath(copy) : copy;
        const CStringW folder = getDirectoryPart(path);
        body += u"\n" + shownAsItIs(folder);
        if (!folder.empty())
            body += u"\n";
        body += shownAsItIs(path.subString(int(folder.length()), int(path.length() - folder.length())));
    }
    return body;
}

GMainMenuScene::GMainMenuScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

GMainMenuScene::~GMainMenuScene() { watchClipNode(false); }

BaseNode* GMainMenuScene::create(const CObjectName& name) { return new GMainMenuScene(name, nullptr, nullptr); }

const CStringW& GMainMenuScene::getTypeName() const {
    static const CStringW name(u"GMainMenuScene");
    return name;
}

const CStringW& GMainMenuScene::getClassName() const { return GMainMenuScene::getTypeName(); }

BaseNode* GMainMenuScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GMainMenuScene>(parent, sceneManager);
}

void GMainMenuScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

void GMainMenuScene::onLoaded() {
    GBaseSceneNode::onLoaded();
    m_buttonsNode = findChild(CName("Buttons"), 1);
    if (m_buttonsNode)
        m_butterfly = m_buttonsNode->findChild(CName("Butterfly"), 1);
    m_sceneBubble = findChild(CName("Scene_bubl"), 1);
    if (m_sceneBubble) {
        BaseNode* text = m_sceneBubble->findChild(CName("WelcomeText"), 1);
        m_welcomeText = text && text->isKindOf(TextNode::TypeId) ? static_cast<TextNode*>(text) : nullptr;
        if (m_welcomeText)
            m_welcomeFontScale = m_welcomeText->getFontScale();
    }
    if (BaseNode* bgScene = findBgScene()) {
        m_gertruda = bgScene->findChild(CName("Gertruda"), 3);
        m_activeBg = bgScene->findChild(CName("ActiveBg"), 1);
    }
    if (m_activeBg) {
        BaseNode* back = m_activeBg->findChild(CName("BackButton"), 1);
        if (back && back->isKindOf(ControlNode::TypeId)) {
            m_backButton = static_cast<ControlNode*>(back);
            m_backButton->setVisible(false);
        }
        m_clipNode = m_activeBg->findChild(CName("ClipNode"), 1);
    }
}

BaseNode* GMainMenuScene::findBgScene() const { return findChild(CName("BgScene"), 1); }

bool GMainMenuScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    if (GBaseSceneNode::onNavigationStarted(event))
        return true;
    if (!isShownBy(event))
        return false;
    GGameApplication* game = GGameApplication::instance();
    if (CContentManager* content = game ? game->getContentManager() : nullptr)
        content->purge();
    CEngine* engine = findEngineInstance();
    if (ICursorControl* cursor = engine ? engine->getCursorControl() : nullptr)
        cursor->setVisible(true);
    if (CSoundCueManager* cues = engine ? engine->getSoundCueManager() : nullptr)
        (void)cues->play(soundCueName(GSoundCue::MenuMusic), true, 0);

    refreshWelcomeText();
    CProfileParameters* player = currentPlayer();
    // The final credits roll once: the flag is cleared and saved before they
    // start, so that a crash on the way does not show them again.
    static const CString finalCredits("ShowFinalCredits");
    if (player && m_clipNode && player->getBool(finalCredits)) {
        player->setBool(finalCredits, false);
        (void)player->save();
        watchClipNode(true);
        openCreditsPanel();
    }
    return true;
}

void GMainMenuScene::refreshWelcomeText() {
    if (!m_welcomeText)
        return;
    const CProfileParameters* player = currentPlayer();
    // Nobody to greet before the first player is chosen.
    if (!player) {
        m_welcomeText->setText(CStringW());
        return;
    }
    m_welcomeText->setText(CEngineManagers::instance().getDictionary()->format(
        CString("MainMenu_WelcomeTxt"), unbreakable(player->getName()), CStringW(), CStringW(), CStringW()));
    fitWelcomeText();
}

void GMainMenuScene::fitWelcomeText() {
    // A long name may leave the greeting wider or taller than its bubble:
    // it is drawn smaller, by steps, until it fits.
    m_welcomeText->fitFontScale(m_welcomeFontScale, kSmallestWelcomeScale * m_welcomeFontScale);
}

bool GMainMenuScene::onDictionaryChanged(CEventDictionaryChanged* event) {
    if (GBaseSceneNode::onDictionaryChanged(event))
        return true;
    refreshWelcomeText();
    return false;
}

bool GMainMenuScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    if (GBaseSceneNode::onNavigationFinished(event))
        return true;
    if (!isShownBy(event))
        return false;
    CProfileManager* profiles = profileManager();
    // Profiles read damaged are told first, whether a player was read or
    // not; coming back (from the player list, say) the warning has been seen.
    CStringW warning;
    if (event->isForward() && profiles && profiles->hasUntoldDamage()) {
        CEngine* engine = findEngineInstance();
        warning = profilesWarning(*profiles, engine ? engine->getFileSystem() : nullptr);
        // Read again since, and whole: nothing is left to tell.
        if (warning.empty())
            profiles->acknowledgeDamage();
    }
    if (!warning.empty()) {
        // The town dims and the buttons slide away as when the player
        // scenes open; they then open over it as it is.
        applyStateRecursive(navFromSlide(), nullptr);
        m_dimmedForWarning = true;
        CArray<CStringW> buttons;
        buttons.push_back(CStringW(u"%OkBtn%"));
        if (showMessageBox(CName("MessageBox1Button"), buttons, CStringW(u"%Warning%"), warning))
            m_box = Box::Warning;
    } else if (!currentPlayer()) {
        openPlayerScenes();
    }
    return true;
}

bool GMainMenuScene::onMessageBoxResult(CEvent* event) {
    if (GBaseSceneNode::onMessageBoxResult(event))
        return true;
    if (static_cast<CEventMessageBoxClosed*>(event)->getResult() != 0)
        return true;
    const Box closed = m_box;
    m_box = Box::None;
    if (closed == Box::Warning && !saveWhatWasRead()) {
        // Told before anything else opens; the warning comes again at the
        // next start, as the files still are.
        CArray<CStringW> buttons;
        buttons.push_back(CStringW(u"%OkBtn%"));
        if (showMessageBox(CName("MessageBox1Button"), buttons, CStringW(u"%Warning%"),
                           CStringW(u"%ProfilesNotSaved%"))) {
            m_box = Box::NotSaved;
            return true;
        }
    }
    leaveWarning();
    return true;
}

bool GMainMenuScene::saveWhatWasRead() {
    CProfileManager* profiles = profileManager();
    if (!profiles || !profiles->hasUntoldDamage())
        return true;
    // The damaged files stay beside as copies. A file left as it is (held)
    // is first read again by the save when it could not be read, or copied
    // when its copy could not be kept, and saved once that is done; while it
    // stays held its save fails, as the warning said it would.
    bool saved = true;
    bool told = true;
    for (const bool userFile : {true, false}) {
        const CProfileManager::FileReport& report = profiles->getFileReport(userFile);
        if (!report.failedCheck() && !report.held)
            continue;
        if (userFile ? profiles->saveUserProfiles() : profiles->saveCommonProfile())
            continue;
        saved = false;
        told = told && report.held;
    }
    if (saved)
        profiles->acknowledgeDamage();
    return told;
}

void GMainMenuScene::leaveWarning() {
    if (!currentPlayer()) {
        openPlayerScenes();
    } else if (m_dimmedForWarning) {
        // The player read goes on from the menu: it comes back as from any
        // screen opened over it.
        applyStateRecursive(navBackToSlide(), nullptr);
        m_dimmedForWarning = false;
    }
}

bool GMainMenuScene::onControlClicked(CEvent* event) {
    if (GBaseSceneNode::onControlClicked(event))
        return true;
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (!control)
        return false;
    const CName name = control->getName();
    if (name == CName("QuitButton")) {
        open(u"scenes/QuitConfirmationScene.mscn", CName("NoTransTo"));
    } else if (name == CName("ChangePlayerButton")) {
        open(u"scenes/SelectPlayerScene.mscn", navFromSlide());
    } else if (name == CName("CreditsButton")) {
        open(u"scenes/CreditsScene.mscn", navFromSlide());
    } else if (name == CName("OptionsButton")) {
        open(u"scenes/OptionsScene.mscn", navFromSlide(), CName("NavToSlide"));
    } else if (name == CName("AchievementsButton")) {
        open(u"scenes/AchievementsScene.mscn", navFromSlide());
    } else if (name == CName("NewGameButton")) {
        const CProfileParameters* player = currentPlayer();
        if (player && player->getBool("PlayFirstComics"))
            (void)goToIntro(IntroComics, CStringW(u"scenes/Comics/episode1/ComicsScene.mscn"), 0);
        else
            (void)goToIntro(IntroMap, CStringW(), 0);
    } else if (name == CName("BackButton")) {
        closeCreditsPanel();
    } else {
        return false;
    }
    return true;
}

bool GMainMenuScene::onControlHovered(CEvent* event) {
    if (GBaseSceneNode::onControlHovered(event))
        return true;
    const BaseNode* node = static_cast<CEventHovered*>(event)->getOnNode();
    // A reaction still running plays on; it is not started again.
    if (node && node == m_gertruda && currentStateFinished(m_gertruda))
        m_gertruda->setState(CName("GertrudaHover"), nullptr, CName());
    else if (node && node == m_butterfly && currentStateFinished(m_butterfly))
        m_butterfly->setState(CName("Flying"), nullptr, CName());
    return false;
}

bool GMainMenuScene::onAllChildrenFinished(CEventNodeStateCompleted* event) {
    if (m_clipNode && event->getNode() == m_clipNode && event->getStateId() == CName("Scrolling")) {
        closeCreditsPanel();
        return true;
    }
    return GBaseSceneNode::onAllChildrenFinished(event);
}

bool GMainMenuScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    const int32_t key = event->getKeyCode();
    if (key == CEventKey::KeyEscape) {
        open(u"scenes/QuitConfirmationScene.mscn", CName("NoTransTo"));
        return true;
    }
    if (!GGameApplication::isDeveloperMode())
        return false;
    if (key == CEventKey::KeyF1) {
        if (SceneManager* manager = getSceneManager()) {
            BaseNode* child = manager->findChild(CName("GDebugStatsScene"), 1);
            if (auto* stats = nodeCast<GDebugStatsScene>(child))
                stats->setBuildLineShown(!stats->isBuildLineShown());
        }
        return true;
    }
    if (key == CEventKey::KeyA)
        openCreditsPanel();
    return false;
}

void GMainMenuScene::openCreditsPanel() {
    if (m_buttonsNode)
        m_buttonsNode->setVisible(false);
    if (m_gertruda)
        m_gertruda->setVisible(false);
    if (m_sceneBubble)
        m_sceneBubble->setVisible(false);
    if (BaseNode* bgScene = findBgScene())
        bgScene->setState(navFromSlide(), nullptr, CName());
    if (m_activeBg)
        m_activeBg->setState(CName("Appear"), nullptr, CName());
    if (m_backButton)
        m_backButton->setVisible(true);
}

void GMainMenuScene::closeCreditsPanel() {
    if (m_buttonsNode) {
        m_buttonsNode->setVisible(true);
        m_buttonsNode->setState(navBackToSlide(), nullptr, CName());
    }
    if (m_gertruda)
        m_gertruda->setVisible(true);
    if (m_sceneBubble) {
        m_sceneBubble->setVisible(true);
        m_sceneBubble->setState(navBackToSlide(), nullptr, CName());
    }
    if (m_activeBg)
        m_activeBg->setState(CName("Disappear"), nullptr, CName());
    if (BaseNode* bgScene = findBgScene())
        bgScene->setState(navBackToSlide(), nullptr, CName());
    // No longer listening, the rolled credits can be stopped where they are.
    watchClipNode(false);
    if (m_clipNode) {
        // A stopped state reports to its parent, whose handlers may change
        // the children.
        CArray<CRefHandle<BaseNode>> children;
        for (BaseNode* child : m_clipNode->getChildren())
            children.push_back(CRefHandle<BaseNode>::share(child));
        for (const CRefHandle<BaseNode>& child : children)
            child->stopStates(false);
    }
    if (m_backButton)
        m_backButton->setVisible(false);
}

void GMainMenuScene::watchClipNode(bool on) {
    if (!m_clipNode || on == m_watchingClipNode)
        return;
    if (on)
        m_clipNode->addPreHandler(this);
    else
        m_clipNode->removePreHandler(this);
    m_watchingClipNode = on;
}

void GMainMenuScene::openPlayerScenes() {
    // The town stays behind them, dimmed, as when the player list is opened
    // from the menu. Dimmed already behind the warning, it stays as it is:
    // no part of the menu has the state it leaves by then, so nothing moves.
    static const CName keepAsItIs("NavFromDimmed");
    open(u"scenes/SelectPlayerScene.mscn", m_dimmedForWarning ? keepAsItIs : navFromSlide());
    m_dimmedForWarning = false;
    open(u"scenes/SelectPlayerInputNameScene.mscn", CName());
}

void GMainMenuScene::open(const char16_t* path, CName leaveState, CName enterState) {
    (void)navigateToFile(CStringW(path), true, leaveState, enterState);
}
