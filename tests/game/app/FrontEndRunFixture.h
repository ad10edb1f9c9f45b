#pragma once

// The real game run headless for scripted walks through its screens: a folder
// of its own holding copies of the repository's assets, OpenGL through SDL's
// offscreen driver, a clock the test moves one frame per step, the null
// sound device, and the screens compared with reference pictures.
//
// BM_UPDATE_REFERENCES=1 writes the reference pictures anew (look at them
// before committing them).

#include "engine/content/CContentManager.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CEventRender.h"
#include "engine/core/CLog.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/core/CVector2di.h"
#include "engine/core/ITimeSource.h"
#include "engine/device/CWindowDevice.h"
#include "engine/io/FilePaths.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/EditNode.h"
#include "engine/nodes/NineGridSpriteNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/app/GGameApplication.h"
#include "game/app/main/GGameClasses.h"
#include "tests/game/app/SceneFlowFixture.h"
#include "tests/support/PictureBudget.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace frontend {

namespace fs = std::filesystem;

// Our names and log lines are plain ASCII.
inline std::string narrow(const CStringW& text) { return std::string(CString(text).c_str()); }

// Whether `node` shows, with everything that holds it (a page hides a
// container of controls as a whole); false for null.
inline bool shownWithItsHolders(const BaseNode* node) {
    bool shown = node != nullptr;
    for (; shown && node; node = node->getParent())
        shown = node->isVisible();
    return shown;
}

// Calls `visit` (node, its path of names from `node` down) for every part of
// `node`'s tree a player sees drawn: a picture, a frame or words, shown and
// not wholly see-through, the parts of its controls' templates included.
inline void forEachDrawnPart(const BaseNode* node,
                             const std::function<void(const BaseNode*, const std::string&)>& visit,
                             const std::string& path = std::string()) {
    if (!node || !node->isVisible() || node->getTintColor().alpha() == 0)
        return;
    const std::string name = path + "/" + std::string(node->getName().str().view());
    const auto* words = nodeCast<TextNode>(const_cast<BaseNode*>(node));
    if (nodeCast<SpriteNode>(const_cast<BaseNode*>(node)) ||
        nodeCast<NineGridSpriteNode>(const_cast<BaseNode*>(node)) || (words && !words->getDisplayText().empty()))
        visit(node, name);
    for (const BaseNode* part : node->getChildren())
        forEachDrawnPart(part, visit, name);
    if (const auto* control = nodeCast<ControlNode>(const_cast<BaseNode*>(node)))
        if (const BaseNode* root = control->getTemplateRoot())
            for (const BaseNode* part : root->getChildren())
                forEachDrawnPart(part, visit, name);
}

// The window device drawing through OpenGL, as the references were drawn:
// where the system offers Direct3D, the game would take it first.
class OpenGLDevice : public CWindowDevice {
public:
    using CWindowDevice::CWindowDevice;

protected:
    ~OpenGLDevice() override = default;
    [[nodiscard]] IGraphicsDriver* makeDirect3D9Driver() override { return nullptr; }
    [[nodiscard]] IGraphicsDriver* makeDirect3D8Driver() override { return nullptr; }
};

// The clock the walk runs on: the test moves it by one frame before every
// step of the main loop, so the game sees a steady frame rate however slow
// the machine is, and a second of the game costs only its frames.
class SteppedTime : public ITimeSource {
public:
    [[nodiscard]] uint32_t nowMs() const override { return now; }
    uint32_t now = 1000;

protected:
    ~SteppedTime() override = default;
};

// Which steps of the main loop reach the pixels: every step renders (the
// nodes register as in play), but rasterising in software is most of a
// walk's time, so only one step in kEverySteps is drawn (half a second of
// the game's clock at a frame a step), and the first after the screen on
// top changed (the first frame of its coming in): a screen that shows only
// briefly is still drawn.
class DrawCadence {
public:
    static constexpr uint32_t kEverySteps = 32;

    // Runs one step of `game`'s main loop, drawn or not; what run() returns.
    bool step(GGameApplication* game) {
        IGraphicsDriver* driver = game->getEngine() ? game->getEngine()->getVideoDriver() : nullptr;
        const SceneNode* top = game->getSceneManager() ? game->getSceneManager()->getCurrentScene() : nullptr;
        m_lastDrawn = ++m_steps % kEverySteps == 0 || top != m_drawnScene;
        if (m_lastDrawn)
            m_drawnScene = top;
        if (driver)
            driver->setDrawing(m_lastDrawn);
        const bool running = game->run();
        // The step may have made a driver anew (a setting changed): the one
        // the game has now draws again.
        driver = game->getEngine() ? game->getEngine()->getVideoDriver() : nullptr;
        if (driver)
            driver->setDrawing(true);
        return running;
    }
    // Whether the present state is what was drawn last: the last step
    // reached the pixels, or it was drawn since (markDrawn()), and nothing
    // changed without a step (markChanged()).
    [[nodiscard]] bool lastDrawn() const { return m_lastDrawn; }
    void markDrawn() { m_lastDrawn = true; }
    void markChanged() { m_lastDrawn = false; }

private:
    uint32_t m_steps = 0;
    bool m_lastDrawn = true;
    // The screen on top when a step was last drawn (compared, never used; a
    // new screen made where a freed one stood costs only that one draw).
    const SceneNode* m_drawnScene = nullptr;
};

// Runs the real game in a folder of its own holding copies of the
// repository's assets, with OpenGL through SDL's offscreen driver, the null sound
// device and its profiles in the folder too.
class FrontEndRun : public testing::Test {
protected:
    // One frame of the game's clock per step of the main loop.
    static constexpr uint32_t kFrameMs = 16;
    // No wait of the walk lasts longer than this much of the game's clock.
    static constexpr uint64_t kPatienceMs = 30000;

    void SetUp() override {
        m_previous = fs::current_path();
        sceneflow::copyGameAssets(m_dir.path());
        fs::current_path(m_dir.path());
        setEnvironmentVariable("XDG_DATA_HOME", (m_dir.path() / "data").string());
        setEnvironmentVariable("XDG_CONFIG_HOME", (m_dir.path() / "config").string());
        if (!std::getenv("SDL_VIDEODRIVER"))
            setEnvironmentVariable("SDL_VIDEODRIVER", "offscreen");
        if (!std::getenv("ALSOFT_DRIVERS"))
            setEnvironmentVariable("ALSOFT_DRIVERS", "null");
    }
    void TearDown() override {
        stopListening();
        if (m_game)
            m_game->release();
        m_device.reset();
        fs::current_path(m_previous);
    }

    // The game on a device whose clock the test moves (the game takes the
    // engine it finds registered): OpenGL, or with `ownDriverChain` the
    // driver the device picks first on this system.
    GGameApplication* start(bool ownDriverChain = false) {
        m_device.reset(ownDriverChain ? new CWindowDevice(CEngineCreationParams(), m_time.get())
                                      : new OpenGLDevice(CEngineCreationParams(), m_time.get()));
        // A step of a window the system shows minimised (a window manager
        // that never maps it) waits for a message: here it comes back at once
        // and the walk's patience ends the wait, rather than no end at all.
        m_device->setMessageWaitLimit(0);
        setEngineInstance(m_device.get());
        GGameOptions options;
        options.registerStartClasses = &registerStartClasses;
        options.registerAllClasses = &registerAllGameClasses;
        m_game = new GGameApplication(options);
        return m_game;
    }

    // From now on every warning and error is kept, but for what this
    // machine lacks (the offscreen video driver makes no pointer pictures).
    void listen() {
        m_previousSink = CLog::instance()->setSink([this](int level, const CStringW& line) {
            if (level >= CLog::Warning && !narrow(line).ends_with("Cursors are not currently supported")) {
                std::lock_guard<std::mutex> guard(m_mutex);
                m_warnings.push_back(narrow(line));
            }
        });
        m_listening = true;
    }
    void stopListening() {
        if (m_listening)
            CLog::instance()->setSink(std::move(m_previousSink));
        m_listening = false;
    }
    std::vector<std::string> warnings() {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_warnings;
    }

    // One step of the main loop, a frame (or `ms`) later than the last, drawn
    // as DrawCadence says; what the walk looks at is drawn when it looks
    // (screenshot()).
    bool step(uint32_t ms = kFrameMs) {
        m_time->now += ms;
        return m_cadence.step(m_game);
    }

    bool runSteps(int steps) {
        for (int i = 0; i < steps; ++i)
            if (!step())
                return false;
        return true;
    }

    // Runs the main loop until `ms` of game time have passed (transitions
    // run on game time).
    bool runFor(uint64_t ms) {
        const uint64_t until = m_game->getTotalTime() + ms;
        for (uint64_t steps = 0; m_game->getTotalTime() < until; ++steps)
            if (steps > ms + 100 || !step())
                return false;
        return true;
    }

    // Runs the main loop until `done()` holds, for kPatienceMs of game time
    // at most.
    template <class Done> bool runUntil(Done done) {
        const uint64_t until = m_game->getTotalTime() + kPatienceMs;
        for (uint64_t steps = 0; !done(); ++steps)
            if (m_game->getTotalTime() > until || steps > kPatienceMs || !step())
                return false;
        return true;
    }

    // No scene change runs and no scene event waits.
    [[nodiscard]] bool isSettled() const {
        SceneManager* scenes = m_game->getSceneManager();
        return scenes->getPendingTransitionCount() == 0 && scenes->getQueuedEventCount() == 0;
    }

    // Runs until the screen named `name` is on top and every scene change
    // has finished, so the screen shows as the player sees it.
    // Runs until the screen `name` has settled, reading any comic on the way
    // panel by panel.
    bool settleOnPastComics(const std::string& name) {
        return runUntil([&] {
            if (currentSceneName() == "ComicsScene" && isSettled()) {
                BaseNode* next = onScreen("NextButton");
                if (next && next->isVisible())
                    (void)click("NextButton");
            }
            return currentSceneName() == name && isSettled();
        });
    }

    bool settleOn(const std::string& name, uint32_t afterMs = 200) {
        const bool arrived = runUntil([&] { return currentSceneName() == name && isSettled(); });
        EXPECT_TRUE(arrived) << "waiting for " << name << ", on " << currentSceneName();
        // What the arrival starts (a fade of its own, a first text) has a moment to show.
        return arrived && runFor(afterMs);
    }

    [[nodiscard]] std::string currentSceneName() const {
        SceneNode* scene = m_game->getSceneManager()->getCurrentScene();
        return scene ? std::string(scene->getName().str().c_str()) : std::string();
    }

    // The node `name` of the screen on top, `depth` levels down at most.
    [[nodiscard]] BaseNode* onScreen(const char* name, int depth = 8) const {
        SceneNode* scene = m_game->getSceneManager()->getCurrentScene();
        return scene ? scene->findChild(CName(name), depth) : nullptr;
    }

    // The shown node `name` of the screen on top: a screen may hold hidden
    // copies of the same part.
    [[nodiscard]] BaseNode* shownOnScreen(const char* name) const {
        SceneNode* scene = m_game->getSceneManager()->getCurrentScene();
        return scene ? findShown(scene, CName(name)) : nullptr;
    }

    static BaseNode* findShown(BaseNode* node, CName name) {
        for (BaseNode* child : node->getChildren()) {
            if (!child->isVisible())
                continue;
            if (child->getName() == name)
                return child;
            if (BaseNode* found = findShown(child, name))
                return found;
        }
        return nullptr;
    }

    // Where the middle of `node` is on the screen.
    static CVector2di middleOf(const BaseNode* node, float across = 0.5f) {
        CVector3d point(node->getBounds().x * across, node->getBounds().y * 0.5f, 0.0f);
        node->getAbsoluteTransformation().transformPoint(point);
        return {int32_t(std::lround(point.x)), int32_t(std::lround(point.y))};
    }

    // A player's click: the pointer moves onto the point, the button goes
    // down and comes up, a frame between each.
    bool clickAt(CVector2di at) {
        for (CEvent* event : {static_cast<CEvent*>(new CEventMouseMove(at.x, at.y)),
                              static_cast<CEvent*>(new CEventMouseLeftDown(at.x, at.y)),
                              static_cast<CEvent*>(new CEventMouseLeftUp(at.x, at.y))}) {
            CRefHandle<CEvent> held(event);
            (void)m_game->getEngine()->postEvent(event);
            if (!runSteps(2))
                return false;
        }
        return true;
    }

    // Clicks the control named `name` on the screen on top, at `across` of
    // its width.
    bool click(const char* name, float across = 0.5f) {
        BaseNode* control = onScreen(name);
        EXPECT_NE(control, nullptr) << name << " on " << currentSceneName();
        if (!control)
            return false;
        EXPECT_TRUE(control->isVisible()) << name;
        return clickAt(middleOf(control, across));
    }

    // A tutorial's skip link pressed as a player presses it: the first press
    // turns its window into the word that the tutorial is off, with a link
    // to go on; `asked` looks at the screen then; the second press closes
    // the window.
    void skipTutorialByItsLink(const std::function<void()>& asked = {}) {
        BaseNode* skip = nullptr;
        ASSERT_TRUE(runUntil([&] { return (skip = shownOnScreen("SkipTutorialButton")) != nullptr; }));
        ASSERT_TRUE(clickAt(middleOf(skip)));
        ASSERT_TRUE(runFor(500));
        auto* words = nodeCast<TextNode>(skip->getParent()->findChild(CName("Text"), 1));
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(narrow(words->getText()), "%GamePlay_SkipTutorialMsg%");
        EXPECT_EQ(narrow(nodeCast<ButtonNode>(skip)->getText()), "%GamePlay_TutorialContinue%");
        EXPECT_TRUE(skip->isVisible());
        if (asked)
            asked();
        ASSERT_TRUE(clickAt(middleOf(skip)));
        ASSERT_TRUE(runFor(500));
        EXPECT_EQ(shownOnScreen("SkipTutorialButton"), nullptr);
        EXPECT_EQ(shownOnScreen("TutorialWindow"), nullptr);
    }

    // A key pressed and let go, as the device reports it.
    bool press(int32_t keyCode, int32_t character = 0) {
        CRefHandle<CEvent> down(new CEventKeyDown(character, keyCode));
        (void)m_game->getEngine()->postEvent(down.get());
        if (!runSteps(1))
            return false;
        CRefHandle<CEvent> up(new CEventKeyUp(character, keyCode));
        (void)m_game->getEngine()->postEvent(up.get());
        return runSteps(1);
    }

    // Types `text` key by key (letters by their upper-case key code).
    bool type(const std::string& text) {
        for (char c : text) {
            const int32_t key = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
            if (!press(key, c))
                return false;
        }
        return true;
    }

    // Types the player's name once the name field has the focus, as a player
    // starts typing when the caret shows. Under wine the field can take the
    // focus a moment after the screen has come in.
    bool typeName(const std::string& name) {
        const bool focused = runUntil([&] {
            const auto* edit = nodeCast<EditNode>(onScreen("NameEdit"));
            return edit && edit->isFocused();
        });
        EXPECT_TRUE(focused) << "the name field never took the focus";
        return focused && type(name);
    }

    // What the window shows now: when the last step was not drawn, the
    // present state is drawn once more (a render without an update).
    CPixelImage* screenshot() {
        IGraphicsDriver* driver = m_game->getEngine()->getVideoDriver();
        if (!driver)
            return nullptr;
        if (!m_cadence.lastDrawn()) {
            CRefHandle<CEvent> render(new CEventRender);
            (void)m_game->getEngine()->postEvent(render.get());
            m_cadence.markDrawn();
        }
        return driver->takeScreenshot();
    }

    // The pointer moves onto `at`; a frame passes.
    bool moveTo(CVector2di at) {
        CRefHandle<CEvent> move(new CEventMouseMove(at.x, at.y));
        (void)m_game->getEngine()->postEvent(move.get());
        return runSteps(2);
    }

    // Compares what the window shows with the screen's reference picture.
    void expectLooksLikeReference(const std::string& screen) {
        CRefHandle<CPixelImage> shot(screenshot());
        ASSERT_TRUE(shot);
        CContentManager* content = m_game->getContentManager();
        fs::path reference = m_references / (screen + ".png");
        bool drawnHere = m_referencesDrawnHere;
#ifdef _WIN32
        // Where Windows draws a screen differently beyond an edge pixel here
        // and there (soft edges a pixel apart), its own picture sits in win/.
        if (const fs::path own = m_references / "win" / (screen + ".png"); fs::exists(own)) {
            reference = own;
            drawnHere = true;
        }
#endif
        if (std::getenv("BM_UPDATE_REFERENCES")) {
            fs::create_directories(m_references);
            ASSERT_TRUE(content->save(ContentTypeImage, shot.get(), fromNativePath(reference.string()), nullptr));
            return;
        }
        const std::vector<uint8_t> bytes = readAllBytes(reference);
        ASSERT_FALSE(bytes.empty()) << "Missing reference picture " << reference
                                    << " (BM_UPDATE_REFERENCES=1 writes it)";
        // One file per screen: the content cache keeps pictures by name.
        const fs::path copy = m_dir.write("reference-" + screen + ".png", bytes);
        CRefHandle<CPixelImage> expected(
            dynamic_cast<CPixelImage*>(content->load(ContentTypeImage, fromNativePath(copy.string()), false)));
        ASSERT_TRUE(expected);
        ASSERT_EQ(shot->width(), expected->width());
        ASSERT_EQ(shot->height(), expected->height());
        EXPECT_TRUE(picturesAlike(*shot, *expected, drawnHere)) << screen;
    }

    // Where the reference pictures of the screens are kept.
    fs::path m_references = sceneflow::kSourceFolder / "tests/game/app/data/frontend";
    // Set where the pictures in m_references were drawn by this system's own
    // drivers (on Windows, the Direct3D 9 walks).
    bool m_referencesDrawnHere = false;
    TempDir m_dir;
    fs::path m_previous;
    CRefHandle<SteppedTime> m_time{new SteppedTime()};
    CRefHandle<CWindowDevice> m_device;
    GGameApplication* m_game = nullptr;
    DrawCadence m_cadence;
    std::mutex m_mutex;
    std::vector<std::string> m_warnings;
    CLog::Sink m_previousSink;
    bool m_listening = false;
};

} // namespace frontend
