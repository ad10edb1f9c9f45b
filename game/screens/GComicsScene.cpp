/*
 * Runs a comic page as a chain of node states. showNextPart opens a part and starts its OnAppear;
 * the relay reports when that completes, and nextItem then steps through the part's bubbles.
 * finishPart starts the part's OnDisappear, and its completion opens the next part. A bubble
 * advances on a click, when a speech cue stops, when a reading time runs out, or on its own for
 * the no-wait names. m_partAppearing and m_partEnding block advancing while a part transition
 * runs, and update drives the speech queue and both timers.
 */
#include "game/screens/GComicsScene.h"

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CString.h"
#include "engine/device/CEventWindowActivate.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/CEventNodeStateFinished.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/ControlNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/app/GGameApplication.h"
#include "game/app/GSoundCues.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/screens/GScreenServices.h"

namespace {

// Only children of the part's "Bg" with one of these four names become bubbles; any other child is
// left alone.
bool isBubbleName(CName name) {
    return name == CName("TextBg") || name == CName("TextBgShowAtStart") || name == CName("TextBgNoWait") ||
           name == CName("TextBgNoDisappear");
}

// A player who has not finished a level yet starts at the first one.
void fixFirstLevel(CProfileParameters* player) {
    // A maximum unlocked level of -1 counts as no level finished, so the level index is set to the
    // first level.
    if (player && player->getInt(kProgressMaxUnlocked) == -1)
        player->setInt(kProgressLevelIndex, 0);
}

} // namespace

// Sees the state events of "Parts" and of the current part's "Bg" before those
// nodes do, and hands them to the scene; the nodes still handle them.
class GComicsScene::StateRelay : public CEventReceiver {
public:
    explicit StateRelay(GComicsScene* scene) : m_scene(scene) {}

    // Always answers false, so the node the relay is attached to still handles the event after the
    // scene has seen it.
    bool handleEvent(CEvent* event) override {
        if (!m_scene)
            return false;
        if (event->getType() == CEventNodeStateCompleted::TypeId)
            m_scene->onPartStateCompleted(static_cast<const CEventNodeStateCompleted*>(event));
        else if (event->getType() == CEventNodeStateFinished::TypeId)
            m_scene->onBubbleStateFinished(static_cast<const CEventNodeStateFinished*>(event));
        return false;
    }

    // Cleared by the scene's destructor, so an event reaching a relay still held elsewhere is
    // dropped instead of touching a dead scene.
    void detach() { m_scene = nullptr; }

protected:
    ~StateRelay() override = default;

private:
    GComicsScene* m_scene;
};

GComicsScene::GComicsScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager), m_stateRelay(new StateRelay(this)) {}

// The relay is removed from both nodes it may be attached to, "Parts" and the current "Bg", before
// it is detached.
GComicsScene::~GComicsScene() {
    stopSpeech();
    if (m_partsNode)
        m_partsNode->removePreHandler(m_stateRelay.get());
    if (BaseNode* bg = currentBg())
        bg->removePreHandler(m_stateRelay.get());
    m_stateRelay->detach();
}

BaseNode* GComicsScene::create(const CObjectName& name) { return new GComicsScene(name, nullptr, nullptr); }

const CStringW& GComicsScene::getTypeName() const {
    static const CStringW name(u"GComicsScene");
    return name;
}

const CStringW& GComicsScene::getClassName() const { return GComicsScene::getTypeName(); }

BaseNode* GComicsScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GComicsScene>(parent, sceneManager);
}

void GComicsScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

// Loading again first detaches the relay from the old "Parts" and empties the part list, so no
// stale node stays registered.
void GComicsScene::onLoaded() {
    if (m_partsNode)
        m_partsNode->removePreHandler(m_stateRelay.get());
    m_partsNode = nullptr;
    m_parts.clear();
    m_hasStartPart = false;
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (!scene)
        return;
    m_darkBg = scene->findChild(CName("DarkBg"), 1);
    m_nextButton = scene->findChild(CName("NextButton"), 1);
    BaseNode* replay = scene->findChild(CName("ReplayButton"), 1);
    m_replayButton = replay && replay->isKindOf(ButtonNode::TypeId) ? static_cast<ButtonNode*>(replay) : nullptr;
    m_goOnButton = scene->findChild(CName("GoOnButton"), 1);
    // Replay starts hidden and disabled, and Go on starts shown.
    offerReplay(false);
    m_partsNode = scene->findChild(CName("Parts"), 1);
    if (!m_partsNode)
        return;
    m_partsNode->addPreHandler(m_stateRelay.get());
    for (BaseNode* part : m_partsNode->getChildren()) {
        m_parts.push_back(part);
        part->setVisible(false);
        if (part->getName() == CName("PartShowAtStart"))
            m_hasStartPart = true;
    }
}

// ---------------------------------------------------------------------------
// Events

bool GComicsScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    // Returns false when the change does not show this scene, after the base class has handled it.
    GBaseSceneNode::onNavigationStarted(event);
    if (!isShownBy(event))
        return false;
    if (CSoundCueManager* cues = findSoundCueManager()) {
        cues->pauseGroup(false, ComicsSoundGroup);
        (void)cues->play(soundCueName(GSoundCue::ComicsMusic), false, 0);
    }
    // Only the first part is shown early, and only when some part carries the start name.
    if (m_hasStartPart && !m_parts.empty())
        m_parts[0]->setVisible(true);
    // Next says where it leads: it leaves the comic at any time.
    if (m_nextButton && m_nextButton->isKindOf(ButtonNode::TypeId)) {
        // The label is set before any part plays, so Next names its target from the first moment.
        const int32_t destination = nextDestination();
        static_cast<ButtonNode*>(m_nextButton)
            ->setText(CStringW(destination == IntroMainMenu   ? u"%Comics_ToMainMenu%"
                               : destination == IntroTownHall ? u"%Comics_ToTownHall%"
                                                              : u"%Comics_ToMap%"));
    }
    return true;
}

// Checked in order: no player leads to the map, then a final-credits flag leads to the main menu,
// then a town hall opened at the highest unlocked level leads there, and anything else leads to
// the map.
int32_t GComicsScene::nextDestination() const {
    const CProfileParameters* player = currentPlayer();
    if (!player)
        return IntroMap;
    if (player->getBool("ShowFinalCredits"))
        return IntroMainMenu;
    GGameApplication* game = GGameApplication::instance();
    const GlobalConfig* config = game ? game->getGlobalConfig() : nullptr;
    if (config && GTownHallJourney{config->AllowHQUpgradeFromLevel}.opensWith(player->getInt(kProgressMaxUnlocked)))
        return IntroTownHall;
    return IntroMap;
}

bool GComicsScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    GBaseSceneNode::onNavigationFinished(event);
    if (!isShownBy(event))
        return false;
    // Forward navigation restarts at -1, so showNextPart opens part 0; returning backward moves on
    // from the part after the current one.
    if (event->isForward())
        m_currentPart = -1;
    showNextPart();
    return true;
}

bool GComicsScene::onControlClicked(CEvent* event) {
    GBaseSceneNode::onControlClicked(event);
    CProfileParameters* player = currentPlayer();
    if (!player)
        return false;
    // Next leaves, Replay restarts the page, and any other click counts as reading on.
    const ControlNode* control = static_cast<CEventClicked*>(event)->getControl();
    if (control && control == m_nextButton) {
        fixFirstLevel(player);
        (void)goToIntro(nextDestination(), CStringW(), 0);
    } else if (control && control == m_replayButton) {
        // Replay hides every part and resets to -1, so the page plays again from part 0 with
        // Replay away.
        offerReplay(false);
        for (BaseNode* part : m_parts)
            part->setVisible(false);
        m_currentPart = -1;
        showNextPart();
    } else {
        advanceUnlessBusy();
    }
    return true;
}

bool GComicsScene::onKeyUp(CEventKeyUp* event) {
    if (GBaseSceneNode::onKeyUp(event))
        return true;
    // Reached only when the base class left the key unhandled; only Esc is taken.
    if (event->getKeyCode() != CEventKey::KeyEscape)
        return false;
    leaveToMap();
    return true;
}

bool GComicsScene::onWindowFocus(CEvent* event) {
    // The comics group is paused while the window is inactive and resumed when it becomes active
    // again.
    if (CSoundCueManager* cues = findSoundCueManager())
        cues->pauseGroup(!static_cast<CEventWindowActivate*>(event)->isActive(), ComicsSoundGroup);
    return GBaseSceneNode::onWindowFocus(event);
}

bool GComicsScene::update(uint32_t elapsed) {
    (void)GBaseSceneNode::update(elapsed);
    // The instance reports 2 while it sounds.
    const bool cuePlaying = !m_speechCues.empty() && m_speechCues[0]->getState() == 2;
    // Nothing moves while the first cue sounds. When it stops, it is released and, with no keys
    // left, the next bubble comes; otherwise the next key is spoken.
    if (!cuePlaying) {
        if (!m_speechCues.empty()) {
            // Drops the reference added in speak.
            m_speechCues[0]->release();
            m_speechCues.erase(0);
            if (m_pendingSpeech.empty())
                advanceUnlessBusy();
        } else if (!m_pendingSpeech.empty()) {
            // One key per update.
            const CStringW key = m_pendingSpeech[0];
            m_pendingSpeech.erase(0);
            speak(key);
        }
    }
    // Counts down in milliseconds and fires once: e.g. 20 left with elapsed 33 gives -13 and one
    // advance, and later updates skip it until speak sets it again.
    if (m_readingTime > 0) {
        m_readingTime -= int32_t(elapsed);
        if (m_readingTime < 1)
            advanceUnlessBusy();
    }
    // Also fires once: after falling below 1 the delay is no longer positive.
    if (m_blicDelay > 0) {
        m_blicDelay -= int32_t(elapsed);
        if (m_blicDelay < 1)
            playCue(CName("ComicsText"));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Parts and bubbles

void GComicsScene::offerReplay(bool offered) {
    // Reading again is offered once the page is read: while it is being read
    // the button is away rather than greyed, so it never looks broken. Going
    // on is offered until then.
    if (m_goOnButton)
        m_goOnButton->setVisible(!offered);
    if (!m_replayButton)
        return;
    // Enabled and visible both follow the same flag, so a hidden Replay can never be clicked.
    m_replayButton->setEnabled(offered);
    m_replayButton->setVisible(offered);
}

BaseNode* GComicsScene::currentBg() const {
    // Answers null before the first part (-1) and after the last part (index equal to the count).
    if (m_currentPart < 0 || uint32_t(m_currentPart) >= m_parts.size())
        return nullptr;
    return m_parts[uint32_t(m_currentPart)]->findChild(CName("Bg"), 1);
}

void GComicsScene::showNextPart() {
    // The old "Bg" is released before the index moves, so its bubble events stop reaching the
    // scene.
    if (BaseNode* bg = currentBg())
        bg->removePreHandler(m_stateRelay.get());
    ++m_currentPart;
    m_readingTime = -1;
    // Past the last part, the index stays at the count and the page offers Replay.
    if (uint32_t(m_currentPart) >= m_parts.size()) {
        offerReplay(true);
        return;
    }
    // Bubbles are collected in child order from the new part's "Bg" only.
    m_items.clear();
    BaseNode* part = m_parts[uint32_t(m_currentPart)];
    if (BaseNode* bg = currentBg()) {
        bg->addPreHandler(m_stateRelay.get());
        for (BaseNode* child : bg->getChildren())
            if (isBubbleName(child->getName()))
                m_items.push_back(child);
    }
    const CName atStart("TextBgShowAtStart");
    for (BaseNode* item : m_items)
        if (item->getName() != atStart)
            item->setVisible(false);
    // With a start bubble first, the index starts on it; otherwise it is -1. In both cases the
    // first nextItem shows the bubble after it or the first one, e.g. [ShowAtStart, TextBg] shows
    // TextBg, and [TextBg] shows TextBg.
    m_itemIndex = !m_items.empty() && m_items[0]->getName() == atStart ? 0 : -1;
    // Holds off clicks and speech or timer advances until the part's own OnAppear completes.
    m_partAppearing = true;
    part->setVisible(true);
    const bool startPart = part->getName() == CName("PartShowAtStart");
    // A start part cannot be left or replayed by clicking Next or Replay.
    if (m_nextButton)
        m_nextButton->setCanBeHit(!startPart);
    if (m_replayButton)
        m_replayButton->setCanBeHit(!startPart);
    if (!startPart)
        playCue(CName("ComicsText"));
    // Its text is parsed into keys that update speaks one at a time.
    BaseNode* speech = part->findChild(CName("ComicsSpeechText"), 0);
    if (speech && speech->isKindOf(TextNode::TypeId))
        parseSpeech(static_cast<TextNode*>(speech)->getText());
    if (part->findChild(CName("Blic"), 0))
        m_blicDelay = BlicDelayMs;
    // Last: a part whose children have no such state has appeared at once,
    // and the comic goes on from there.
    part->applyStateRecursive(CName("OnAppear"), nullptr);
}

void GComicsScene::nextItem() {
    if (m_currentPart > int32_t(m_parts.size()))
        return;
    const CName noDisappear("TextBgNoDisappear");
    // The bubble leaving is played out unless it is meant to stay.
    if (m_itemIndex >= 0 && uint32_t(m_itemIndex) < m_items.size()) {
        BaseNode* item = m_items[uint32_t(m_itemIndex)];
        if (item->getName() != noDisappear)
            item->setState(CName("OnDisappear"), nullptr, CName());
    }
    ++m_itemIndex;
    if (m_itemIndex >= 0 && uint32_t(m_itemIndex) < m_items.size()) {
        BaseNode* item = m_items[uint32_t(m_itemIndex)];
        item->setVisible(true);
        item->setState(CName("OnAppear"), nullptr, CName());
        return;
    }
    // After the last bubble, the speech is cut and the part starts ending.
    stopSpeech();
    finishPart();
}

void GComicsScene::finishPart() {
    // Ignored outside the part range and while an ending already runs, so the last bubble's
    // disappearance and a click cannot end the part twice.
    if (m_currentPart < 0 || uint32_t(m_currentPart) >= m_parts.size() || m_partEnding)
        return;
    const CName noDisappear("TextBgNoDisappear");
    for (BaseNode* item : m_items)
        if (item->getName() != noDisappear)
            item->setVisible(false);
    m_partEnding = true;
    // The part may end at once and the next one start meanwhile.
    const uint32_t index = uint32_t(m_currentPart);
    // Index and count are taken before OnDisappear, since the next part may already have moved
    // m_currentPart when the darkening below runs.
    const uint32_t count = m_parts.size();
    m_parts[index]->applyStateRecursive(CName("OnDisappear"), nullptr);
    if (!m_darkBg)
        return;
    // With 4 parts: after part 0 the dark backing appears, after part 3 it lifts and parts 0 to 2
    // are unhidden, and parts 1 and 2 leave it as it is.
    if (index == 0) {
        m_darkBg->setState(CName("OnAppear"), nullptr, CName());
    } else if (count > 1 && index == count - 1) {
        // The end of the page: the whole page shows again.
        m_darkBg->setState(CName("OnDisappear"), nullptr, CName());
        for (uint32_t i = 0; i + 1 < count; ++i) {
            m_parts[i]->stopChildStates(true);
            m_parts[i]->applyStateRecursive(CName("Unhide"), nullptr);
        }
    }
}

void GComicsScene::onPartStateCompleted(const CEventNodeStateCompleted* event) {
    // Only state events of the current part itself count; those of other parts or of its children
    // are ignored.
    if (m_currentPart < 0 || uint32_t(m_currentPart) >= m_parts.size() ||
        event->getNode() != m_parts[uint32_t(m_currentPart)])
        return;
    // The part's appearance done starts its bubbles; its disappearance done opens the next part.
    if (event->getStateId() == CName("OnAppear")) {
        m_partAppearing = false;
        nextItem();
    } else if (event->getStateId() == CName("OnDisappear")) {
        m_partEnding = false;
        showNextPart();
    }
}

void GComicsScene::onBubbleStateFinished(const CEventNodeStateFinished* event) {
    const BaseNode* from = event->getNode();
    // For the current bubble, only a finished OnAppear on the no-wait names moves on by itself; a
    // plain TextBg waits for a click, its speech or its reading time.
    if (m_itemIndex >= 0 && uint32_t(m_itemIndex) < m_items.size() && from == m_items[uint32_t(m_itemIndex)]) {
        const CName name = from->getName();
        if (event->getStateId() == CName("OnAppear") &&
            (name == CName("TextBgNoWait") || name == CName("TextBgNoDisappear")))
            nextItem();
        return;
    }
    // Once past the last bubble, the last bubble's finished OnDisappear ends the part.
    if (m_itemIndex >= 0 && uint32_t(m_itemIndex) >= m_items.size() && !m_items.empty() &&
        from == m_items[m_items.size() - 1] && event->getStateId() == CName("OnDisappear"))
        finishPart();
}

void GComicsScene::advanceUnlessBusy() {
    // Clicks, speech and timers are all dropped while a part is appearing or ending.
    if (!m_partEnding && !m_partAppearing)
        nextItem();
}

void GComicsScene::leaveToMap() {
    fixFirstLevel(currentPlayer());
    (void)goToIntro(IntroMap, CStringW(), 0);
}

// ---------------------------------------------------------------------------
// Speech

CArray<CStringW> GComicsScene::parseSpeechKeys(const CStringW& text) {
    // E.g. "a %K1% b %%x %K2" gives ["K1"]: "%%" is skipped as a pair and the unclosed "%K2" stops
    // the scan, so an empty key never comes out.
    CArray<CStringW> keys;
    const uint32_t length = text.length();
    uint32_t i = 0;
    while (i + 1 < length) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        // A doubled sign is stepped over whole, so its second sign never opens a key.
        if (text[i + 1] == u'%') {
            i += 2;
            continue;
        }
        uint32_t close = i + 1;
        while (close < length && text[close] != u'%')
            ++close;
        // An opening sign with no closing one ends the scan; keys found before it stay.
        if (close >= length)
            break;
        keys.push_back(text.subString(int(i + 1), int(close - i - 1)));
        i = close + 1;
    }
    return keys;
}

void GComicsScene::parseSpeech(const CStringW& text) {
    stopSpeech();
    m_pendingSpeech = parseSpeechKeys(text);
}

void GComicsScene::speak(const CStringW& key) {
    // A key that names a cue is voiced; otherwise it is timed by the length of its dictionary
    // text.
    CSoundCueManager* cues = findSoundCueManager();
    const CName cue{CString(key)};
    // The playing instance gets an extra reference so update can poll it until it stops; if play
    // returns null, nothing waits on this key.
    if (cues && cues->findCue(cue)) {
        if (SoundCue* instance = cues->play(cue, false, 0)) {
            instance->addRef();
            m_speechCues.push_back(instance);
        }
        return;
    }
    // Without a dictionary the character count is 0, and the reading time comes from
    // textReadingTime(0).
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    const int32_t characters = dictionary ? int32_t(dictionary->get(CString(key)).length()) : 0;
    const int32_t time = textReadingTime(characters);
    // Times add up while one still runs, e.g. 500 left plus 1200 gives 1700; a time already at or
    // below 0 restarts at the new value.
    m_readingTime = m_readingTime < 1 ? time : m_readingTime + time;
}

void GComicsScene::stopSpeech() {
    // Each instance fades out and loses the reference taken in speak, and the queued keys go too.
    for (SoundCue* instance : m_speechCues) {
        (void)instance->stop(SpeechFadeOutMs);
        instance->release();
    }
    m_speechCues.clear();
    m_pendingSpeech.clear();
}
