#include "game/play/GTutorialController.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventManagerAttached.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CEventSoundCueFinished.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/app/GBaseSceneNode.h"
#include "game/app/GGameApplication.h"
#include "game/app/GScreenLayout.h"
#include "game/app/GSoundCues.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/play/GTutorialAction.h"
#include "game/play/GTutorialActions.h"
#include "game/play/GTutorialHint.h"
#include "game/play/GTutorialHintList.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether the screen `node` is on is its manager's current one; a screen
// made outside any manager (a test's) counts as shown.
bool isOnCurrentScreen(const BaseNode* node) {
    SceneNode* owner = node->getOwnerScene<SceneNode>();
    SceneManager* manager = owner ? owner->getSceneManager<SceneManager>() : nullptr;
    return !manager || manager->getCurrentScene() == owner;
}

// The arrows stand above their screen's own nodes, so they are drawn only
// while that screen is on top: a panel opened over it (Pause, say) covers
// them as it covers the rest of the screen.
class ArrowLayerNode final : public BaseNode {
public:
    using BaseNode::BaseNode;

    void registerForRendering(CArray<CRenderItem>& list) override {
        if (isOnCurrentScreen(this))
            BaseNode::registerForRendering(list);
    }
};

// The skip notice stays at least this long, however short its words.
constexpr int32_t kNoticeLeastMs = 1000;

// Space kept between a window and the edges of its area.
constexpr float kWindowMargin = 8.0f;
// A part at least this wide (the darkening over the whole screen) is no
// part of what a window shows of itself.
constexpr float kWideAsTheScreen = 2000.0f;

// `position` moved as little as keeps `window` whole in `area`, a margin
// inside its edges; a window larger than the area keeps its top left corner
// in it.
CVector3d keptInArea(const BaseNode* window, const CVector3d& position, const CRect& area) {
    const CVector3d& size = window->getBounds();
    const float left = area.left + kWindowMargin;
    const float top = area.top + kWindowMargin;
    const float x = std::clamp(position.x, left, std::max(left, area.right - kWindowMargin - size.x));
    const float y = std::clamp(position.y, top, std::max(top, area.bottom - kWindowMargin - size.y));
    return CVector3d(x, y, position.z);
}

void playCue(GSoundCue cue) {
    if (CSoundCueManager* cues = findSoundCueManager())
        (void)cues->play(soundCueName(cue), false, 0);
}

// The speech delays of the game's configuration; 0 without a game.
int speechStartDelay() {
    const GGameApplication* game = GGameApplication::instance();
    return game && game->getGlobalConfig() ? game->getGlobalConfig()->SpeechSoundStartDelay : 0;
}

int speechStopDelay() {
    const GGameApplication* game = GGameApplication::instance();
    return game && game->getGlobalConfig() ? game->getGlobalConfig()->SpeechSoundStopDelay : 0;
}

void applyState(BaseNode* node, CName state) {
    if (node)
        node->applyStateRecursive(state, nullptr);
}

// The state an arrow of angle `a` (0 to 360) shows; `rotated` tells whether
// the arrow turns by the angle instead.
CName arrowState(float a, bool& rotated) {
    static const CName left("ArrowLeft");
    static const CName up("ArrowUp");
    static const CName right("ArrowRight");
    static const CName down("ArrowDown");
    rotated = false;
    if (a >= -3.0f && a <= 3.0f)
        return left;
    if (std::fabs(a - 90.0f) <= 3.0f)
        return up;
    if (std::fabs(a - 180.0f) <= 3.0f)
        return right;
    if (std::fabs(a - 270.0f) <= 3.0f)
        return down;
    rotated = true;
    return left;
}

// What the player does with the keyboard and the mouse, raw or as the clicks
// and list choices the controls make of it.
bool isPlayerInput(const CEvent* event) {
    const int32_t type = event->getType();
    return (event->getMask() & (CEvent::MaskKeyboard | CEvent::MaskMouse)) != 0 || type == CEventClicked::TypeId ||
           type == CEventListItemClicked::TypeId || type == CEventListItemHovered::TypeId;
}

// True when a shown, enabled control in `node`'s subtree takes a press at
// (x, y): the press becomes that control's click.
bool landsOnControl(BaseNode* node, int32_t x, int32_t y) {
    if (!node->isVisible())
        return false;
    if (auto* control = nodeCast<ControlNode>(node);
        control && control->isEnabled() && control->getNodeAt(CVector3d(float(x), float(y), 0.0f)))
        return true;
    for (BaseNode* child : node->getChildren())
        if (landsOnControl(child, x, y))
            return true;
    return false;
}

// The screen `node` is on, or `node` itself outside any screen.
BaseNode* screenOf(BaseNode* node) {
    BaseNode* owner = node->getOwnerScene<BaseNode>();
    return owner ? owner : node;
}

bool differsFromZero(const CVector3d& v) {
    return std::fabs(v.x) > 1e-6f || std::fabs(v.y) > 1e-6f || std::fabs(v.z) > 1e-6f;
}

} // namespace

bool GTutorialController::Countdown::advance(uint32_t elapsedMs) {
    if (!running)
        return false;
    left = int64_t(left) - int64_t(elapsedMs) <= 0 ? 0 : left - int(elapsedMs);
    if (left > 0)
        return false;
    running = false;
    return true;
}

GTutorialController::GTutorialController(BaseNode* scene, TemplateCollectionNode* templates,
                                         CContentManager* contentManager)
    : m_contentManager(CRefHandle<CContentManager>::share(contentManager)), m_scene(scene),
      m_windowArea(0.0f, 0.0f, kDesignWidth, kDesignHeight) {
    setMask(ReceiverMask);
    if (!scene || !templates)
        return;
    BaseNode* manager = scene->getSceneManager<BaseNode>();
    m_arrowLayer.reset(new ArrowLayerNode(CObjectName(), scene, manager));
    m_arrowLayer->setPosition(CVector3d(0.0f, 0.0f, ArrowLayerDepth));
    m_arrowTemplate = CRefHandle<BaseNode>::share(templates->findTemplate(CName("TutorialArrowNew")));
    if (BaseNode* templ = templates->findTemplate(CName("TutorialWindow"))) {
        buildWindow(m_window, templ, scene);
        applyState(m_window.node.get(), CName("Default"));
    }
    if (BaseNode* templ = templates->findTemplate(CName("TutorialWindowQuest")))
        buildWindow(m_questWindow, templ, scene);
    if (m_window.node || m_questWindow.node)
        m_hints.reset(new GTutorialHintList);
}

GTutorialController::~GTutorialController() {
    // An owner that forgot to close must not leave a dangling listener.
    stopListening();
    releaseWindows();
    stopVoice();
}

void GTutorialController::buildWindow(Window& window, BaseNode* templ, BaseNode* scene) {
    BaseNode* manager = scene->getSceneManager<BaseNode>();
    window.node = CRefHandle<BaseNode>::share(templ->clone(scene, manager));
    if (!window.node)
        return;
    CRefHandle<CEventManagerAttached> attached(new CEventManagerAttached(scene->getSceneManager()));
    if (!window.node->handleEvent(attached.get()))
        (void)window.node->routeToChildren(HandleThenChildren, attached.get());
    window.node->setVisible(false);
    window.darkening = window.node->findChild(CName("Darkening"), 1);
    window.text = nodeCast<TextNode>(window.node->findChild(CName("Text"), 1));
    window.skipButton = nodeCast<ButtonNode>(window.node->findChild(CName("SkipTutorialButton"), 1));
    if (window.skipButton) {
        window.skipHighlight = window.skipButton->findChild(CName("bg"), 1);
        window.skipButton->setEnabled(m_enabled);
    }
}

bool GTutorialController::load(CXmlStreamReader& reader, CEventReceiver* receiver) {
    // Without windows there are no hints to keep, but whether the file reads
    // whole is still told.
    CRefHandle<GTutorialHintList> read = m_hints ? m_hints : CRefHandle<GTutorialHintList>(new GTutorialHintList);
    const bool whole = read->read(reader);
    setSkipButtonsText(CStringW(u"%GamePlay_SkipTutorialBtn%"));
    m_receiver = receiver;
    return whole;
}

void GTutorialController::start(int index) {
    m_hintIndex = 0;
    if (!m_hints || !m_scene)
        return;
    if (!m_listening)
        if (CEngine* engine = findEngineInstance())
            m_listening = engine->addListener(this, 0);
    m_hintIndex = index;
    showCurrentHint();
}

GTutorialHint* GTutorialController::getCurrentHint() const {
    if (!m_hints || m_hintIndex < 0 || uint32_t(m_hintIndex) >= m_hints->size())
        return nullptr;
    return m_hints->get(uint32_t(m_hintIndex));
}

bool GTutorialController::isExcluded(const GTutorialHint& hint) const {
    return (hint.Tip && m_skipTip) || (!hint.Tip && m_skipNonTip);
}

bool GTutorialController::hasNoPressAction(const GTutorialHint& hint) const {
    for (const CRefHandle<GTutorialAction>& action : hint.Actions)
        if (action->kind() != 0)
            return false;
    return true;
}

void GTutorialController::showCurrentHint() {
    if (!getCurrentHint())
        return;
    m_voiceText = CStringW();
    m_timedOut = false;
    m_voiceStartCountdown = Countdown();
    m_voiceStopCountdown = Countdown();
    m_readingCountdown = Countdown();
    stopVoice();
    // A confirmation belongs to the hint it was given for.
    m_messageBoxConfirmed = false;
    while (GTutorialHint* hint = getCurrentHint()) {
        if (!isExcluded(*hint))
            break;
        ++m_hintIndex;
    }
    GTutorialHint* hint = getCurrentHint();
    while (hint) {
        // A tip stands clear of the town: the click that sends it away is
        // the player's own, and goes on to what it was made on.
        for (const CRefHandle<GTutorialAction>& action : hint->Actions) {
            action->setBuildings(m_buildings);
            if (auto* click = dynamic_cast<GTutorialActionMouseClick*>(action.get()))
                click->setLetsClicksThrough(standsAsTip(*hint));
        }
        hint->activateActions(m_receiver);
        if (!isMetBeforeShown(*hint))
            break;
        hint->deactivateActions();
        ++m_hintIndex;
        while ((hint = getCurrentHint()) && isExcluded(*hint))
            ++m_hintIndex;
    }
    if (!hint)
        return;
    m_currentHintIsTip = hint->Tip;
    layOutWindows(*hint);
}

bool GTutorialController::standsAsTip(const GTutorialHint& hint) const {
    return (hint.Tip || m_everyHintATip) && m_tipArea.width() > 0.0f && m_tipArea.height() > 0.0f;
}

bool GTutorialController::showsTip() const {
    const GTutorialHint* hint = getCurrentHint();
    return hint && m_window.node && m_window.node->isVisible() && standsAsTip(*hint);
}

bool GTutorialController::isMetBeforeShown(const GTutorialHint& hint) {
    for (const CRefHandle<GTutorialAction>& action : hint.Actions)
        if (action->wasMetBeforeShown())
            return true;
    return false;
}

void GTutorialController::layOutWindows(const GTutorialHint& hint) {
    if (BaseNode* window = m_window.node.get()) {
        const bool wasVisible = window->isVisible();
        if (hint.Text.empty() && !hint.Gertruda) {
            window->setVisible(false);
        } else {
            if (!hint.GertrudaState.empty())
                applyState(window, CName(CString(hint.GertrudaState)));
            applyState(window, CName(hint.Text.empty() ? "Hide" : "Show"));
            applyState(window, hint.GertrudaAlign.empty() ? CName("Right") : CName(CString(hint.GertrudaAlign)));
            if (standsAsTip(hint)) {
                layOutTip(window, hint.Position.z);
            } else {
                window->setScale(CVector3d(1.0f, 1.0f, 1.0f));
                window->setPosition(keptInArea(window, hint.Position, m_windowArea));
            }
            window->setVisible(true);
            layOutWindowText(m_window, wasVisible, hint, hint.Text, hint.TextPosition);
        }
    }
    if (BaseNode* window = m_questWindow.node.get()) {
        const bool wasVisible = window->isVisible();
        if (hint.TextQuest.empty() && !hint.Quest) {
            window->setVisible(false);
        } else {
            applyState(window, m_questStateName);
            for (BaseNode* child : window->getChildren())
                if (child->isKindOf(ControlNode::TypeId))
                    applyState(child, m_questStateName);
            applyState(window, CName(hint.TextQuest.empty() ? "Hide" : "Show"));
            window->setPosition(keptInArea(window, hint.PositionQuest, m_windowArea));
            window->setVisible(true);
            layOutWindowText(m_questWindow, wasVisible, hint, hint.TextQuest, hint.TextPositionQuest);
        }
    }
    // The screen is darkened once. A darkening counts only while its window
    // shows: a hidden quest window keeps the plain window's darkening.
    auto darkens = [](const Window& w) { return w.darkening && w.node->isVisible() && w.darkening->isVisible(); };
    if (darkens(m_window) && darkens(m_questWindow))
        m_window.darkening->setVisible(false);
    layOutArrows(hint);
}

void GTutorialController::layOutTip(BaseNode* window, float depth) {
    // What the window draws around its origin: its frame and the parts that
    // reach past it (the guide stands over its edge).
    const CVector3d& size = window->getBounds();
    CRect extent(0.0f, 0.0f, size.x, size.y);
    for (const BaseNode* part : window->getChildren()) {
        if (!part->isVisible() || part->getBounds().x >= kWideAsTheScreen)
            continue;
        const CVector3d& at = part->getPosition();
        extent = CRect(std::min(extent.left, at.x), std::min(extent.top, at.y),
                       std::max(extent.right, at.x + part->getBounds().x),
                       std::max(extent.bottom, at.y + part->getBounds().y));
    }
    const float scale = std::min(
        {1.0f, (m_tipArea.width() - 2.0f * kWindowMargin) / extent.width(), m_tipArea.height() / extent.height()});
    window->setScale(CVector3d(scale, scale, 1.0f));
    // Against the area's right edge, wherever the hint names.
    const float left = m_tipArea.left + kWindowMargin - extent.left * scale;
    const float x = std::max(left, m_tipArea.right - kWindowMargin - extent.right * scale);
    const float y = m_tipArea.bottom - extent.bottom * scale;
    window->setPosition(CVector3d(x, y, depth));
}

void GTutorialController::layOutWindowText(Window& window, bool wasVisible, const GTutorialHint& hint,
                                           const CStringW& text, const CVector3d& textPosition) {
    if (!wasVisible) {
        playCue(GSoundCue::TutorialWindow);
        window.node->setState(CName("NavTo"), nullptr, CName());
    }
    if (window.darkening)
        window.darkening->setVisible(hint.Darkening);
    if (!window.text)
        return;
    if (text.empty()) {
        window.text->setVisible(false);
        if (window.skipButton)
            window.skipButton->setVisible(false);
        return;
    }
    window.text->setVisible(true);
    if (differsFromZero(textPosition))
        window.text->setPosition(CVector3d(textPosition.x, textPosition.y, 1.0f));
    applyState(window.text, CName(hint.TextBgType == 0 ? "Type1" : "Type2"));
    window.text->setText(text);
    if (m_voiceOn) {
        m_voiceText = text;
        m_voiceStartCountdown.start(speechStartDelay());
    } else if (hint.Darkening) {
        startReadingTime(text);
    }
    if (window.skipButton) {
        window.skipButton->setVisible(m_skipButtonShown);
        fitSkipButton(window.skipButton, window.skipHighlight);
    }
}

void GTutorialController::layOutArrows(const GTutorialHint& hint) {
    m_placedArrows.clear();
    if (!m_arrowLayer)
        return;
    m_arrowLayer->removeAllChildren();
    if (!m_arrowTemplate)
        return;
    BaseNode* manager = m_arrowLayer->getSceneManager<BaseNode>();
    for (const GTutorialArrow& arrow : hint.Arrows) {
        BaseNode* clone = m_arrowTemplate->clone(m_arrowLayer.get(), manager);
        if (!clone)
            continue;
        clone->setVisible(true);
        clone->setPosition(arrow.Position);
        bool rotated = false;
        applyState(clone, arrowState(arrow.Rotation.z, rotated));
        if (rotated)
            clone->setRotation(CVector3d(0.0f, 0.0f, arrow.Rotation.z));
        // The place is looked up once, among the nodes of the screen.
        if (BaseNode* place =
                arrow.Place != CName() && m_scene ? screenOf(m_scene)->findChild(arrow.Place, 0) : nullptr)
            m_placedArrows.push_back(
                PlacedArrow{clone, CRefHandle<BaseNode>::share(place), arrow.Position - placeOnScreen(place)});
    }
    refreshPlacedArrows(hint);
}

CVector3d GTutorialController::placeOnScreen(const BaseNode* place) {
    CVector3d corner(0.0f, 0.0f, 0.0f);
    place->getAbsoluteTransformation().transformPoint(corner);
    return CVector3d(corner.x, corner.y, 0.0f);
}

void GTutorialController::refreshPlacedArrows(const GTutorialHint& hint) {
    if (m_placedArrows.empty())
        return;
    CArray<const GTutorialActionBuildingPress*> presses;
    for (const CRefHandle<GTutorialAction>& action : hint.Actions)
        if (const auto* press = dynamic_cast<const GTutorialActionBuildingPress*>(action.get()))
            presses.push_back(press);
    const auto takes = [&](const BaseNode* place) {
        for (const GTutorialActionBuildingPress* press : presses)
            if (press->takes(place))
                return true;
        return false;
    };
    for (const PlacedArrow& placed : m_placedArrows) {
        // Without a press the arrow stays where the hint puts it.
        const BaseNode* target = placed.place.get();
        if (!presses.empty() && !takes(target)) {
            // The place named is taken (built on, say): the nearest of its
            // neighbours that the step accepts.
            const CVector3d from = placeOnScreen(target);
            const BaseNode* nearest = nullptr;
            float best = 0.0f;
            if (const BaseNode* parent = target->getParent())
                for (const BaseNode* other : parent->getChildren()) {
                    if (other == target || !other->isVisible() || !takes(other))
                        continue;
                    const CVector3d at = placeOnScreen(other);
                    const float distance = (at.x - from.x) * (at.x - from.x) + (at.y - from.y) * (at.y - from.y);
                    if (!nearest || distance < best) {
                        nearest = other;
                        best = distance;
                    }
                }
            target = nearest;
        }
        placed.arrow->setVisible(target != nullptr);
        if (target) {
            const CVector3d at = placeOnScreen(target) + placed.offset;
            placed.arrow->setPosition(CVector3d(at.x, at.y, placed.arrow->getPosition().z));
        }
    }
}

void GTutorialController::fitSkipButton(ButtonNode* button, BaseNode* highlight) {
    if (!button || !button->getTemplateRoot())
        return;
    const TextNode* text = nodeCast<TextNode>(button->getTemplateRoot()->findChild(CName("Text"), 1));
    if (!text)
        return;
    const float x = text->getLineOffsetX(0);
    const float width = text->getTextWidth();
    auto fit = [&](BaseNode* node) {
        const CVector3d position = node->getPosition();
        node->setPosition(CVector3d(x, position.y, position.z));
        const CVector3d bounds = node->getBounds();
        node->setBounds(CVector3d(width, bounds.y, bounds.z));
    };
    if (highlight)
        fit(highlight);
    if (BaseNode* hitArea = button->findChild(CName("HitArea"), 1))
        fit(hitArea);
}

void GTutorialController::setEnabled(bool enabled) {
    m_enabled = enabled;
    for (Window* window : {&m_window, &m_questWindow}) {
        if (window->skipButton)
            window->skipButton->setEnabled(enabled);
        if (window->skipHighlight)
            window->skipHighlight->setVisible(enabled);
    }
}

void GTutorialController::setSkipButtonsText(const CStringW& text) {
    for (Window* window : {&m_window, &m_questWindow})
        if (window->skipButton)
            window->skipButton->setText(text);
}

void GTutorialController::updateHighlights(const CEventMouseMove* event) {
    const CVector3d point(float(event->getX()), float(event->getY()), 0.0f);
    for (Window* window : {&m_window, &m_questWindow})
        if (window->skipButton && window->skipHighlight)
            window->skipHighlight->setVisible(m_enabled && window->skipButton->getNodeAt(point) != nullptr);
}

bool GTutorialController::update(uint32_t elapsedMs) {
    GTutorialHint* hint = getCurrentHint();
    if (!hint) {
        // The notice that the tutorial is off stays until it is read (or
        // its link pressed).
        if (m_keepAfterEnd && !m_noticeCountdown.advance(elapsedMs))
            return true;
        if (m_keepAfterEnd) {
            m_keepAfterEnd = false;
            stopListening();
        }
        releaseWindows();
        return false;
    }
    if (m_voiceStartCountdown.advance(elapsedMs) && !m_voiceText.empty()) {
        const CStringW text = m_voiceText;
        m_voiceText = CStringW();
        playVoice(text);
    }
    if (m_voiceStopCountdown.advance(elapsedMs))
        m_timedOut = true;
    if (m_readingCountdown.advance(elapsedMs))
        m_timedOut = true;

    // The town changes under the arrows that point at its places.
    refreshPlacedArrows(*hint);
    bool finished = false;
    // Every action is updated, also after one reported done.
    for (const CRefHandle<GTutorialAction>& action : hint->Actions) {
        action->update(elapsedMs);
        if (action->isDone())
            finished = true;
    }
    if (!finished)
        finished = (hint->MessageBox && m_messageBoxConfirmed) || isExcluded(*hint);
    if (finished || (passesOnceRead() && m_timedOut && hasNoPressAction(*hint))) {
        hint->deactivateActions();
        ++m_hintIndex;
        showCurrentHint();
    }
    return true;
}

bool GTutorialController::isOnActiveScene() const { return !m_scene || isOnCurrentScreen(m_scene); }

bool GTutorialController::handleEvent(CEvent* event) {
    static const CName skipButton("SkipTutorialButton");
    static const CName menuButton("MenuButton");
    static const CName helpButton("HelpButton");
    static const CName confirmButton("Button");
    // Input belongs to the screen on top: a tutorial whose screen is left or
    // covered neither takes nor counts it.
    if (isPlayerInput(event) && !isOnActiveScene())
        return false;
    const int32_t type = event->getType();
    const ControlNode* clicked = nullptr;
    if (type == CEventClicked::TypeId) {
        clicked = static_cast<CEventClicked*>(event)->getControl();
        const CName name = clicked ? clicked->getName() : CName();
        if (name == skipButton)
            return m_window.node && !m_window.node->isVisible() && m_enabled;
        if (name == menuButton || name == helpButton)
            return false;
    } else if (type == CEventMouseMove::TypeId) {
        updateHighlights(static_cast<CEventMouseMove*>(event));
        return false;
    } else if (type == CEventSoundCueFinished::TypeId) {
        return onSoundCueFinished(static_cast<CEventSoundCueFinished*>(event));
    } else if (type == CEventMouseLeftDown::TypeId) {
        // A press on a control is judged as the click it becomes; a press
        // anywhere else (the map, the clouds, the guide's window) is offered
        // to the actions as it is.
        const auto* press = static_cast<CEventMouseLeftDown*>(event);
        if (m_scene && landsOnControl(screenOf(m_scene), press->getX(), press->getY()))
            return false;
    } else if (type == CEventMouseLeftUp::TypeId && m_pressTaken) {
        // The release of a press a hint took goes nowhere either.
        m_pressTaken = false;
        return true;
    }
    GTutorialHint* hint = getCurrentHint();
    if (!hint)
        return false;
    if (hint->MessageBox && clicked && clicked->getName() == confirmButton) {
        m_messageBoxConfirmed = true;
        if (m_receiver) {
            CRefHandle<GPauseRequestMessage> resume(new GPauseRequestMessage(false));
            (void)sendToLevel(m_receiver, resume.get());
        }
        return false;
    }
    // Every action is offered the event, also after one took it.
    bool taken = false;
    for (const CRefHandle<GTutorialAction>& action : hint->Actions)
        if (action->handleEvent(event))
            taken = true;
    if (taken && type == CEventMouseLeftDown::TypeId)
        m_pressTaken = true;
    return taken;
}

bool GTutorialController::onSoundCueFinished(const CEventSoundCueFinished* event) {
    // Only the end of this tutorial's own voice is taken; other cues' ends
    // go on to whoever waits for them.
    if (!m_voiceCue || event->getCue() != m_voiceCue.get())
        return false;
    if (passesOnceRead())
        m_voiceStopCountdown.start(speechStopDelay());
    return true;
}

void GTutorialController::playVoice(const CStringW& text) {
    CStringW key = text;
    if (key.length() > 2 && key[0] == u'%')
        key = key.subString(1, int(key.length()) - 2);
    const CName cue(CString(key.c_str()));
    if (m_voiceCue && m_voiceCue->getState() == 2 && m_voiceCue->getName() == cue) {
        m_timedOut = false;
        return;
    }
    stopVoice();
    if (CSoundCueManager* cues = findSoundCueManager())
        m_voiceCue = CRefHandle<SoundCue>::share(cues->play(cue, false, 0));
    if (!m_voiceCue)
        startReadingTime(text);
    m_timedOut = false;
}

int32_t GTutorialController::readingTimeOf(const CStringW& text) {
    CStringW key = text;
    if (key.length() > 2 && key[0] == u'%')
        key = key.subString(1, int(key.length()) - 2);
    const CStringW shown = CEngineManagers::instance().getDictionary()->get(CString(key.c_str()));
    return textReadingTime(int32_t(shown.length()));
}

void GTutorialController::startReadingTime(const CStringW& text) {
    // A text too short to earn a reading time (under 14 characters) is never
    // timed out: it stays until the player acts.
    if (const int32_t readingTime = readingTimeOf(text); readingTime > 0)
        m_readingCountdown.start(readingTime);
}

void GTutorialController::stopVoice() {
    if (m_voiceCue) {
        (void)m_voiceCue->stop(VoiceFadeOutMs);
        m_voiceCue.reset();
    }
}

void GTutorialController::requestSkip() {
    if (m_keepAfterEnd) {
        m_keepAfterEnd = false;
        stopListening();
        m_hintIndex = m_hints ? int(m_hints->size()) : 0;
        return;
    }
    // The notice asks nothing of the player: the screen is not dimmed for
    // it, the guide stops talking, and it goes once read.
    static const CStringW notice(u"%GamePlay_SkipTutorialMsg%");
    for (Window* window : {&m_window, &m_questWindow}) {
        if (window->text)
            window->text->setText(notice);
        if (window->darkening)
            window->darkening->setVisible(false);
    }
    stopVoice();
    m_noticeCountdown.start(std::max(readingTimeOf(notice), kNoticeLeastMs));
    setSkipButtonsText(CStringW(u"%GamePlay_TutorialContinue%"));
    if (m_arrowLayer)
        m_arrowLayer->setVisible(false);
    fitSkipButton(m_window.skipButton, m_window.skipHighlight);
    fitSkipButton(m_questWindow.skipButton, m_questWindow.skipHighlight);
    m_keepAfterEnd = true;
    m_hintIndex = m_hints ? int(m_hints->size()) : 0;
    (void)update(0);
}

bool GTutorialController::passesOnceRead() const {
    const GTutorialHint* hint = getCurrentHint();
    return m_autoAdvance || (hint && hint->Darkening);
}

void GTutorialController::close() {
    m_keepAfterEnd = false;
    stopListening();
    m_hintIndex = m_hints ? int(m_hints->size()) : 0;
}

void GTutorialController::stopListening() {
    if (!m_listening)
        return;
    m_listening = false;
    if (CEngine* engine = findEngineInstance())
        engine->removeListener(this);
}

void GTutorialController::releaseWindows() {
    auto drop = [](CRefHandle<BaseNode>& node) {
        if (node && node->getParent())
            (void)node->getParent()->removeChild(node.get());
        node.reset();
    };
    m_placedArrows.clear();
    drop(m_arrowLayer);
    drop(m_window.node);
    drop(m_questWindow.node);
    m_window = Window();
    m_questWindow = Window();
}
