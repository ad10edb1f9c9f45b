/*
 * Runs the first screen. When navigation to it starts, it registers the game classes and loads the
 * dictionary and window caption; when navigation ends, it shows the first logo. Each logo entry is
 * removed from the front of the game object's config list, so the list empties as the logos play.
 * update counts the current logo's time down and shows the next logo when it runs out. After the
 * list empties, it clears the picture, waits kEndPauseMs and opens the main menu's loading screen.
 * Two slots cross-fade: the first takes a copy of the second's picture before the second gets the
 * new one.
 */
#include "game/app/GLogosScene.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundPack.h"
#include "engine/video/CAtlasTexture.h"
#include "game/app/GDictionaryFile.h"
#include "game/app/GGameApplication.h"
#include "game/app/GLogosConfig.h"
#include "game/app/GameTypeIds.h"
#include "game/config/GNumberText.h"

#include <algorithm>

namespace {

// The screen a stretched logo is fitted into.
constexpr float kScreenWidth = 1024.0f;
constexpr float kScreenHeight = 768.0f;
// How long the empty screen stays after the last logo before the main menu opens.
constexpr int32_t kEndPauseMs = 1000;
// How long the previous logo's sting takes to fade under the next one's.
constexpr int32_t kStingFadeOutMs = 400;
// Written to GLogoLayout::stretchMode and passed to setImageStretchX and setImageStretchY. The
// natural value equals the struct's default, so a picture that did not load keeps it.
constexpr uint32_t kStretchScaled = 1;
constexpr uint32_t kStretchNatural = 2;

// A direct child named `name` of `parent`, or null.
BaseNode* directChild(const BaseNode* parent, const char* name) {
    return parent ? parent->findChild(CName(name), 1) : nullptr;
}

} // namespace

// Example: a stretched 800 x 400 picture gives s = min(1.28, 1.92) = 1.28, size 1024 x 512 and
// position (0, 128). An unstretched 400 x 300 picture in a 1024 x 768 slot gives position (312,
// 234); size is not set in that branch. A stretched picture with a zero side takes the unstretched
// branch.
GLogoLayout logoLayout(const CVector2d& pictureSize, bool stretched, const CVector2d& slotSize) {
    GLogoLayout layout;
    const float w = pictureSize.x;
    const float h = pictureSize.y;
    if (stretched && w > 0.0f && h > 0.0f) {
        // Fitted inside the screen on both axes, so no picture overflows.
        const float s = std::min(kScreenWidth / w, kScreenHeight / h);
        layout.size = CVector2d(w * s, h * s);
        layout.position = CVector2d((kScreenWidth - w * s) / 2.0f, (kScreenHeight - h * s) / 2.0f);
        layout.stretchMode = kStretchScaled;
    } else {
        layout.position = CVector2d((slotSize.x - w) / 2.0f, (slotSize.y - h) / 2.0f);
        layout.stretchMode = kStretchNatural;
    }
    return layout;
}

GLogosScene::GLogosScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

// Made with no parent and no scene manager; the node factory reaches it through this function
// under the name GLogosScene.
BaseNode* GLogosScene::create(const CObjectName& name) { return new GLogosScene(name, nullptr, nullptr); }

const CStringW& GLogosScene::getTypeName() const {
    static const CStringW name(u"GLogosScene");
    return name;
}

// The qualified call skips virtual dispatch, so a derived class still gets this name unless it
// also overrides getClassName.
const CStringW& GLogosScene::getClassName() const { return GLogosScene::getTypeName(); }

BaseNode* GLogosScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GLogosScene>(parent, sceneManager);
}

// Only the base state is copied; the slot pointers, timer, flags and sting are not.
void GLogosScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

// Caches the slot nodes from the loaded scene tree, and any node that is missing stays null. A Bg
// that is not a RectangleNode is dropped as well. showNextLogo then draws nothing in that slot
// pair but still times the logos and plays their stings.
void GLogosScene::onLoaded() {
    BaseNode* scene = directChild(this, "Scene");
    m_firstSlot = directChild(scene, "Logo1");
    m_secondSlot = directChild(scene, "Logo2");
    auto background = [](BaseNode* slot) {
        BaseNode* bg = directChild(slot, "Bg");
        return bg && bg->isKindOf(GameTypeIds::RectangleNode) ? bg : nullptr;
    };
    m_firstBg = background(m_firstSlot);
    m_secondBg = background(m_secondSlot);
    m_firstLogo = nodeCast<SpriteNode>(directChild(m_firstSlot, "Logo"));
    m_secondLogo = nodeCast<SpriteNode>(directChild(m_secondSlot, "Logo"));
    // A windowed game goes on with its logos behind other windows.
    if (CEngine* engine = findEngineInstance())
        engine->setRunWhenInactive(true);
}

bool GLogosScene::routeToChildren(int phase, CEvent* event) {
    if (event->getType() == CEventMouseLeftDown::TypeId)
        return onMousePress(static_cast<CEventMouseLeftDown*>(event));
    return GBaseSceneNode::routeToChildren(phase, event);
}

// Only Escape is handled; any other key returns false and stays unhandled.
bool GLogosScene::onKeyUp(CEventKeyUp* event) {
    if (event->getKeyCode() != CEventKey::KeyEscape)
        return false;
    skip();
    return true;
}

bool GLogosScene::onMousePress(CEventMouseLeftDown*) {
    skip();
    return true;
}

// A time of zero makes the next update with a non-zero elapsed time go negative and move on.
// Clearing the flag makes further presses do nothing until showNextLogo sets it from the next
// entry.
void GLogosScene::skip() {
    if (!m_skippable)
        return;
    m_remaining = 0;
    m_skippable = false;
}

bool GLogosScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    GBaseSceneNode::onNavigationStarted(event);
    // Events about other scenes are passed by with false.
    if (!isShownBy(event))
        return false;
    if (GGameApplication* game = GGameApplication::instance())
        game->registerGameClasses();
    loadDictionaryAndTitle();
    return true;
}

bool GLogosScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    GBaseSceneNode::onNavigationFinished(event);
    if (!isShownBy(event))
        return false;
    showNextLogo();
    return true;
}

void GLogosScene::playSting(const CString& cue) {
    if (cue.empty())
        return;
    GGameApplication* game = GGameApplication::instance();
    CEngine* engine = findEngineInstance();
    CSoundCueManager* cues = engine ? engine->getSoundCueManager() : nullptr;
    CContentManager* content = game ? game->getContentManager() : nullptr;
    if (!cues || !content)
        return;
    const CName sting{cue};
    // A game without the pack shows its logos in silence.
    const CStringW packPath(u"sounds/SoundPackLogos.xml");
    CVirtualFileSystem* files = engine->getFileSystem();
    // The pack is loaded only while the cue is still unknown, so later logos reuse the cues the
    // first load registered. The content handle drops its reference at the end of the block.
    if (!cues->findCue(sting) && files && files->exists(packPath, true)) {
        CRefHandle<IContent> loaded(content->load(ContentTypeSoundPack, packPath, false));
        if (auto* pack = dynamic_cast<SoundPack*>(loaded.get()))
            pack->registerCues(cues);
    }
    // An empty m_sting means no sting is playing. Playing the same cue again does not stop it
    // first.
    if (m_sting != CName() && m_sting != sting)
        cues->stop(m_sting, kStingFadeOutMs);
    m_sting = sting;
    (void)cues->play(sting, true, 0);
}

// Returns before setting the caption when the engine or the dictionary is missing. A failed
// dictionary load is ignored, and the caption is still applied.
void GLogosScene::loadDictionaryAndTitle() {
    CEngine* engine = findEngineInstance();
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    if (!engine || !dictionary)
        return;
    if (CVirtualFileSystem* files = engine->getFileSystem())
        (void)loadDictionaryFile(*files, *dictionary, CStringW(u"strings/Dictionary.xml"));
    if (GGameApplication* game = GGameApplication::instance())
        game->applyDictionaryCaption();
}

// Example: a 3000 ms logo at 16 ms per frame moves on once the summed elapsed time passes 3000. At
// exactly zero remaining, it waits one more frame.
bool GLogosScene::update(uint32_t elapsed) {
    (void)GBaseSceneNode::update(elapsed);
    m_remaining -= int32_t(elapsed);
    if (m_remaining >= 0)
        return true;
    GGameApplication* game = GGameApplication::instance();
    // Either entries remain, or the list has just run out and showNextLogo must start the end
    // pause and set m_finished. The scene leaves only after that pause.
    const bool logosLeft = game && game->getLogosConfig() && !game->getLogosConfig()->getLogos().empty();
    if (logosLeft || !m_finished) {
        showNextLogo();
        return true;
    }
    // Holds a reference to this scene while goToIntro runs, so the scene stays alive until update
    // returns.
    CRefHandle<GLogosScene> self(CRefHandle<GLogosScene>::share(this));
    (void)goToIntro(IntroMainMenu, CStringW(), 0);
    return false;
}

// Precondition: every first and second node is non-null, which callers check through haveFirst and
// haveSecond. The first slot takes the second's picture, tint, position (keeping its own depth),
// stretch and bounds, after its Swap state is set.
void GLogosScene::swapCopy() {
    m_firstSlot->setState(CName("Swap"), nullptr, CName());
    m_firstLogo->setAtlasTexture(m_secondLogo->getAtlasTexture());
    m_firstBg->setTintColor(m_secondBg->getTintColor());
    const CVector3d& from = m_secondLogo->getPosition();
    m_firstLogo->setPosition(CVector3d(from.x, from.y, m_firstLogo->getPosition().z));
    m_firstLogo->setImageStretchX(m_secondLogo->getImageStretchX());
    m_firstLogo->setImageStretchY(m_secondLogo->getImageStretchY());
    m_firstLogo->setBounds(m_secondLogo->getBounds());
}

void GLogosScene::showNextLogo() {
    GGameApplication* game = GGameApplication::instance();
    GLogosConfig* config = game ? game->getLogosConfig() : nullptr;
    const bool haveSecond = m_secondLogo && m_secondBg;
    const bool haveFirst = m_firstLogo && m_firstBg && m_firstSlot;
    // No entry is left: the last picture moves to the first slot, the second slot is cleared, and
    // the end pause begins.
    if (!config || config->getLogos().empty()) {
        if (haveSecond) {
            if (haveFirst)
                swapCopy();
            m_secondLogo->setAtlasTexture(nullptr);
            m_secondBg->setTintColor(CColor(0x00FFFFFFu));
        }
        m_finished = true;
        m_remaining = kEndPauseMs;
        return;
    }
    // Copied before erase, because a reference would point at the removed element.
    const GLogoEntry entry = config->getLogos()[0];
    config->getLogos().erase(0);

    CContentManager* content = game->getContentManager();
    CRefHandle<IContent> loaded(content ? content->load(ContentTypeAtlasTexture, CStringW(entry.Image), false)
                                        : nullptr);
    auto* texture = dynamic_cast<CAtlasTexture*>(loaded.get());

    GLogoLayout layout;
    // Without a texture or a first slot, the layout keeps its defaults. The first slot's bounds
    // serve as the slot size for the second logo.
    if (texture && m_firstSlot) {
        const CVector3d& slot = m_firstSlot->getBounds();
        layout = logoLayout(texture->getPixelSize(), entry.Stretched, CVector2d(slot.x, slot.y));
    }
    // A picture that does not load is passed at the next update.
    m_remaining = texture ? entry.Time : 0;
    m_skippable = entry.Skippable;
    playSting(entry.Sound);
    // Without the second logo and background, only the timing and the sting go on.
    if (!haveSecond)
        return;
    if (haveFirst)
        swapCopy();
    if (m_secondSlot)
        m_secondSlot->setState(CName(m_secondLogo->getAtlasTexture() ? "Swap" : "Swap0"), nullptr, CName());
    m_secondLogo->setAtlasTexture(texture);
    m_secondBg->setTintColor(entry.BgColor);
    m_secondLogo->setPosition(CVector3d(layout.position.x, layout.position.y, m_secondLogo->getPosition().z));
    m_secondLogo->setImageStretchX(layout.stretchMode);
    m_secondLogo->setImageStretchY(layout.stretchMode);
    m_secondLogo->setBounds(CVector3d(layout.size.x, layout.size.y, 0.0f));
}
