/*
 * Tests the game application object from start to shut down. The areas covered are the video
 * driver chain and a headless start, the audio fallback, node class registration, sound groups and
 * a player's sound settings, close requests, the content cache purge, the gameMain entry point,
 * the caption, full screen, the black side bars, vsync, the clamping of stored progress, packed
 * archives and the cursor. GameTest runs each test in a temporary working folder with OpenAL set
 * to play into nothing. Its start only builds a GGameApplication, so every test calls init itself,
 * and shutDown releases the game and clears the pointer so TearDown does not release it again.
 * RecordingDevice, RecordingCursor and the FakeScreen types take the place of the graphics driver,
 * the cursor and two scene types, so tests can read back what the game did.
 */
#include "game/app/GGameApplication.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/core/CDisplayModeList.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventRender.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CSingleInstanceGuard.h"
#include "engine/core/CStringW.h"
#include "engine/core/ICursorControl.h"
#include "engine/device/CEventSystemFlowCloseRequest.h"
#include "engine/device/CEventWindowActivate.h"
#include "engine/device/CWindowDevice.h"
#include "engine/io/FilePaths.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/IAudioDevice.h"
#include "engine/sound/SoundGroup.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/app/GameKeys.h"
#include "game/app/GameTypeIds.h"
#include "game/app/main/GGameClasses.h"
#include "game/app/main/GameMain.h"
#include "game/config/LevelCount.h"
#include "game/nodes/GRectangleNode.h"
#include "tests/engine/io/IoFixtures.h"
#include "tests/game/app/SceneFlowFixture.h"
#include "tests/support/CRecordingGraphicsDriver.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PictureBudget.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

// A framed blue panel in the middle of the design screen, drawn by the
// game's rectangle.
constexpr const char* kLogosScene = R"(<?xml version="1.0"?>
<SceneNode Type="SceneNode">
  <Properties><string Name="Name" Value="Logos"/></Properties>
  <SceneNode Type="GRectangleNode">
    <Properties>
      <string Name="Name" Value="Panel"/>
      <vector3d Name="Position" Value="112;84;0"/>
      <vector3d Name="Bounds" Value="800;600;0"/>
      <color Name="FillColor" Value="FF2040C0"/>
      <color Name="BorderColor" Value="FFFFE060"/>
    </Properties>
  </SceneNode>
</SceneNode>)";

// Only the close-request test loads this. It registers the type name GQuitConfirmationScene to
// build a FakeQuitConfirmation, so no real quit screen is involved.
constexpr const char* kQuitConfirmationScene = R"(<?xml version="1.0"?>
<SceneNode Type="GQuitConfirmationScene"><Properties><string Name="Name" Value="Quit"/></Properties></SceneNode>)";

// Screens the tests put on the stack by their type ids.
template <int32_t Id> class FakeScreen : public SceneNode {
public:
    using SceneNode::SceneNode;
    // A builder in the shape the node factory registers; it makes a node with no parent and no
    // manager.
    static BaseNode* create(const CObjectName& name) { return new FakeScreen(name, nullptr, nullptr); }
    // The type id is the template argument, so the game's kind checks on the scene stack see a
    // play or quit screen. Other ids fall through to SceneNode.
    [[nodiscard]] int32_t getTypeId() const override { return Id; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == Id || SceneNode::isKindOf(id); }
    using BaseNode::clone;
    // cloneAs keeps the copy a FakeScreen with the same id.
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<FakeScreen>(parent, manager);
    }

protected:
    ~FakeScreen() override = default;
};
using FakePlayScreen = FakeScreen<GameTypeIds::GamePlayScene>;
using FakeQuitConfirmation = FakeScreen<GameTypeIds::QuitConfirmationScene>;

// A cursor that remembers the image it was last given.
class RecordingCursor : public ICursorControl {
public:
    void setVisible(bool visible) override { m_visible = visible; }
    [[nodiscard]] bool isVisible() const override { return m_visible; }
    void setPosition(const CVector2di&) override {}
    [[nodiscard]] CVector2di getPosition() const override { return {}; }
    void refreshPosition() override {}
    [[nodiscard]] CArray<CVector2di> copyPositions() const override { return {}; }
    [[nodiscard]] const CArray<CVector2di>& positions() const override { return m_positions; }
    void setImage(const CPixelImage* image, int hotX, int hotY) override {
        ++images;
        // A null image is recorded as width 0.
        lastWidth = image ? image->width() : 0;
        hot = {hotX, hotY};
    }

    // Counts the setImage calls. The cursor test expects 0 until the game should apply a picture.
    int images = 0;
    uint32_t lastWidth = 0;
    CVector2di hot;

protected:
    ~RecordingCursor() override = default;

private:
    bool m_visible = true;
    CArray<CVector2di> m_positions;
};

// The window device with a recording driver in place of OpenGL.
class RecordingDevice : public CWindowDevice {
public:
    using CWindowDevice::CWindowDevice;
    // Registers the device as the engine instance, so a game started afterwards shares this engine
    // instead of making its own. The test that does this releases the engine itself once the game
    // is gone.
    static CEngine* create(const CEngineCreationParams& params) {
        auto* device = new RecordingDevice(params);
        setEngineInstance(device);
        return device;
    }

protected:
    ~RecordingDevice() override = default;
    // The recording driver stands where OpenGL would be and is given the device's creation
    // parameters and clock.
    [[nodiscard]] IGraphicsDriver* makeOpenGLDriver() override {
        return CRecordingGraphicsDriver::create(getCreationParams(), getClock());
    }
    // Where the system offers Direct3D, the chain would take it first.
    [[nodiscard]] IGraphicsDriver* makeDirect3D9Driver() override { return nullptr; }
    // Null as with Direct3D 9, so the chain always ends at the recording driver.
    [[nodiscard]] IGraphicsDriver* makeDirect3D8Driver() override { return nullptr; }
};

// Runs the game in a folder of its own, with its profiles in it too.
class GameTest : public testing::Test {
protected:
    void SetUp() override {
        // The previous working folder is kept for TearDown. From here on, relative paths such as
        // assets/scenes resolve inside the temporary folder.
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_dir.path());
        setEnvironmentVariable("XDG_DATA_HOME", (m_dir.path() / "data").string());
        setEnvironmentVariable("XDG_CONFIG_HOME", (m_dir.path() / "config").string());
        // OpenAL plays into nothing (a test may choose otherwise first).
        if (!std::getenv("ALSOFT_DRIVERS"))
            setEnvironmentVariable("ALSOFT_DRIVERS", "null");
    }
    void TearDown() override {
        // A game still running is released while the temporary folder is still the working folder;
        // the previous folder is restored only after that.
        if (m_game)
            m_game->release();
        std::filesystem::current_path(m_previous);
    }

    // Writes only the first scene file. Tests add any other files to m_dir before start.
    void writeAssets() const { m_dir.write("assets/scenes/LogosScene.mscn", std::string(kLogosScene)); }

    GGameApplication* start(bool nullVideo) {
        // The start-up classes are registered during init and the rest only when
        // registerGameClasses is called, as the registration test checks.
        GGameOptions options;
        options.registerStartClasses = &registerStartClasses;
        options.registerAllClasses = &registerAllGameClasses;
        options.nullVideoDriver = nullVideo;
        // Only builds the object; init must still be called. A game already held in m_game is not
        // released here, so shutDown has to come first.
        m_game = new GGameApplication(options);
        return m_game;
    }

    // Steps the main loop `steps` times; false when it ended.
    bool runSteps(int steps) {
        // The first run() that returns false ends the loop, and the remaining steps are not taken.
        for (int i = 0; i < steps; ++i)
            if (!m_game->run())
                return false;
        return true;
    }

    void shutDown() {
        // Clearing the pointer keeps TearDown from releasing the game a second time.
        m_game->release();
        m_game = nullptr;
    }

    TempDir m_dir;
    std::filesystem::path m_previous;
    GGameApplication* m_game = nullptr;
};

} // namespace

TEST_F(GameTest, StartsWithOpenGLShowsTheFirstSceneAndShutsDownCompletely) {
    writeAssets();
    LogCapture log;
    GGameApplication* game = start(false);
    ASSERT_TRUE(game->init(CStringW()));
    EXPECT_EQ(GGameApplication::instance(), game);

    // Direct3D is not there: the chain tries 9, then 8, then takes OpenGL.
    EXPECT_TRUE(log.contains("Could not create DIRECT3D9 Driver."));
    EXPECT_TRUE(log.contains("Could not create DIRECT3D8 Driver."));
    CEngine* engine = game->getEngine();
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->getVideoDriver(), nullptr);
    // The driver the chain settled on and the stored creation parameters report the same type.
    EXPECT_EQ(engine->getVideoDriver()->driverType(), 3);
    EXPECT_EQ(game->getCreationParams().driverType, 3);
    // The TitleName setting; the caption test falls back to this same text.
    EXPECT_EQ(engine->getSetting("TitleName"), CStringW(u"Brindlemoor"));
    EXPECT_FALSE(GGameApplication::isPackedArchiveMode());

    SceneNode* scene = game->getSceneManager()->getCurrentScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getName(), CName("Logos"));
    ASSERT_EQ(scene->getChildren().size(), 1u);
    EXPECT_NE(nodeCast<GRectangleNode>(scene->getChildren()[0]), nullptr);

    // 300 main-loop steps that must not end the loop. Afterwards both the clock and the frame
    // count must have moved.
    ASSERT_TRUE(runSteps(300));
    EXPECT_GT(game->getTotalTime(), 0u);
    EXPECT_GT(game->getFramesDrawn(), 0u);

    // The player sees the first scene as drawn by the real driver.
    // BM_UPDATE_REFERENCES=1 writes the reference anew (look at it first).
    CRefHandle<CPixelImage> shot(engine->getVideoDriver()->takeScreenshot());
    ASSERT_NE(shot, nullptr);
    // The panel spans x 112 to 912 and y 84 to 684 in design units, with its centre at (512, 384).
    // The middle of the picture therefore falls on its fill. Only the colour bits are compared;
    // the alpha is masked off.
    const CColor middle(shot->pixelAt(shot->width() / 2, shot->height() / 2));
    EXPECT_EQ(middle.value & 0x00FFFFFFu, 0x2040C0u);
    const std::filesystem::path reference =
        std::filesystem::path(BM_SOURCE_DIR) / "tests/game/app/data/FirstFrameReference.png";
    CContentManager* content = game->getContentManager();
    if (std::getenv("BM_UPDATE_REFERENCES")) {
        ASSERT_TRUE(content->save(ContentTypeImage, shot.get(), fromNativePath(reference.string()), nullptr));
    } else {
        const std::vector<uint8_t> bytes = readAllBytes(reference);
        ASSERT_FALSE(bytes.empty()) << "Missing reference picture " << reference;
        (void)m_dir.write("reference.png", bytes);
        CRefHandle<IContent> loaded(content->load(ContentTypeImage, CStringW(u"reference.png"), false));
        const auto* expected = dynamic_cast<const CPixelImage*>(loaded.get());
        ASSERT_NE(expected, nullptr);
        // The whole frame is compared with the stored picture through picturesAlike.
        EXPECT_TRUE(picturesAlike(*shot, *expected));
    }

    shutDown();
    // Releasing the game also clears the application's instance pointer.
    EXPECT_EQ(GGameApplication::instance(), nullptr);
    EXPECT_EQ(findEngineInstance(), nullptr) << "the engine goes with the game object";
}

TEST_F(GameTest, RunsHeadlessWithTheNullDriver) {
    writeAssets();
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    ASSERT_NE(game->getEngine()->getVideoDriver(), nullptr);
    // Type 0 is the driver that start(true) asks for, with no window drawing.
    EXPECT_EQ(game->getEngine()->getVideoDriver()->driverType(), 0);
    EXPECT_EQ(game->getCreationParams().audioType, 1) << "OpenAL, where it can play";
    ASSERT_TRUE(runSteps(300));
    EXPECT_GT(game->getFramesDrawn(), 0u);
    EXPECT_GT(game->getTotalTime(), 0u);
    // Closing the window ends the main loop.
    game->getEngine()->closeDevice();
    EXPECT_FALSE(game->run());
    shutDown();
    EXPECT_EQ(findEngineInstance(), nullptr);
}

TEST_F(GameTest, AudioFallsBackToTheNullDevice) {
    // OpenAL reads its driver list once a process.
    if (!runsInAProcessOfItsOwn())
        return;
    writeAssets();
    // No OpenAL backend can open.
    setEnvironmentVariable("ALSOFT_DRIVERS", "no-such-backend");
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    ASSERT_NE(game->getEngine()->getAudioDevice(), nullptr);
    // Audio type 0 is recorded when no OpenAL backend could open, yet an audio device is still
    // present.
    EXPECT_EQ(game->getCreationParams().audioType, 0);
    // 262144 bytes, 256 × 1024, is the streaming threshold this fallback device reports.
    EXPECT_EQ(game->getEngine()->getAudioDevice()->getStreamingThreshold(), 262144u);
}

TEST_F(GameTest, RegistersTheLaterClassesOnlyWhenAsked) {
    writeAssets();
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CNodeFactory* factory = CNodeFactory::getShared();
    EXPECT_TRUE(factory->isNodeClassRegistered(CStringW(u"GRectangleNode")));
    // GSelectGridNode belongs to the later classes, GRectangleNode to the start-up ones.
    EXPECT_FALSE(factory->isNodeClassRegistered(CStringW(u"GSelectGridNode")));
    game->registerGameClasses();
    EXPECT_TRUE(factory->isNodeClassRegistered(CStringW(u"GSelectGridNode")));
    // The factory builds the registered class for the name, which the cast to GRectangleNode
    // confirms.
    EXPECT_NE(nodeCast<GRectangleNode>(factory->createNode(CStringW(u"GRectangleNode"), CObjectName()).get()), nullptr);

    // The classes end with the game: a game started later in the process
    // finds the engine's own classes only, and registers its own again.
    shutDown();
    factory = CNodeFactory::getShared();
    EXPECT_TRUE(factory->isNodeClassRegistered(CStringW(u"SceneNode")));
    for (const char* name : {"SpriteNode", "GRectangleNode", "GSelectGridNode"})
        EXPECT_FALSE(factory->isNodeClassRegistered(CStringW(name))) << name;
    game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    EXPECT_TRUE(CNodeFactory::getShared()->isNodeClassRegistered(CStringW(u"GRectangleNode")));
    // The second game again has only the start-up classes until registerGameClasses is called.
    EXPECT_FALSE(CNodeFactory::getShared()->isNodeClassRegistered(CStringW(u"GSelectGridNode")));
}

TEST_F(GameTest, ConfiguresTheSoundGroupsAndPausesTheBackgroundOnesOnFocusLoss) {
    writeAssets();
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CEngine* engine = game->getEngine();
    CSoundCueManager* cues = engine->getSoundCueManager();
    ASSERT_NE(cues, nullptr);
    // For each group: the most sounds playing at once, then the fade-in and fade-out in
    // milliseconds. Every group stops its oldest sound when it is full.
    const struct {
        int32_t group, most, fadeIn, fadeOut;
    } groups[] = {{0, 8, 0, 1000}, {1, 1, 2000, 1000}, {2, 16, 0, 1000}, {3, 4, 0, 1000}};
    for (const auto& g : groups) {
        SCOPED_TRACE(g.group);
        const SoundGroup& group = cues->getGroup(g.group);
        EXPECT_EQ(group.policy, SoundGroup::PolicyStopOldest);
        EXPECT_EQ(group.maxPlaying, g.most);
        EXPECT_EQ(group.fadeInMs, g.fadeIn);
        EXPECT_EQ(group.fadeOutMs, g.fadeOut);
    }

    CRefHandle<CEventWindowActivate> lost(new CEventWindowActivate(false));
    // Losing focus pauses groups 0 and 1 and leaves 2 and 3 running. The event is not reported as
    // handled.
    EXPECT_FALSE(engine->postEvent(lost.get()));
    EXPECT_TRUE(cues->getGroup(0).paused);
    EXPECT_TRUE(cues->getGroup(1).paused);
    EXPECT_FALSE(cues->getGroup(2).paused);
    EXPECT_FALSE(cues->getGroup(3).paused);
    CRefHandle<CEventWindowActivate> back(new CEventWindowActivate(true));
    // Getting focus back resumes both paused groups.
    EXPECT_FALSE(engine->postEvent(back.get()));
    EXPECT_FALSE(cues->getGroup(0).paused);
    EXPECT_FALSE(cues->getGroup(1).paused);
}

TEST_F(GameTest, AppliesAPlayersSoundSettings) {
    writeAssets();
    // Throttles of 0.5 for sounds and 0.25 for music, used by the dialogue check at the end.
    m_dir.write("assets/levels/common/GlobalConfig.xml",
                std::string("<GlobalConfig><QuestDialogueSoundsThrottleValue Value=\"0.5\"/>"
                            "<QuestDialogueMusicThrottleValue Value=\"0.25\"/></GlobalConfig>"));
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CEngine* engine = game->getEngine();
    CSoundCueManager* cues = engine->getSoundCueManager();
    // Before the first player, a new player's volumes: the first player
    // chosen changes no level.
    for (const int32_t group : {0, 1, 2, 3})
        EXPECT_FLOAT_EQ(cues->getGroupVolume(group), 0.4f) << "group " << group;
    CProfileManager* profiles = engine->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Ann")));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    CProfileParameters* player = profiles->getActiveProfile();
    ASSERT_NE(player, nullptr);
    // Volumes are stored on a 0 to 100 scale and applied as fractions, so 40 becomes 0.4.
    EXPECT_FLOAT_EQ(player->getFloat("SoundVolume"), 40.0f) << "a new player starts from the defaults";
    game->applySoundSettings(false);
    for (const int32_t group : {0, 1, 2, 3})
        EXPECT_FLOAT_EQ(cues->getGroupVolume(group), 0.4f) << "group " << group;

    // With SoundOn off, groups 0, 2 and 3 fall to 0. Group 1 follows MusicVolume alone, so 50
    // gives 0.5.
    player->setBool("SoundOn", false);
    player->setFloat("MusicVolume", 50.0f);
    game->applySoundSettings(false);
    EXPECT_EQ(cues->getGroupVolume(0), 0.0f);
    EXPECT_EQ(cues->getGroupVolume(2), 0.0f);
    EXPECT_EQ(cues->getGroupVolume(3), 0.0f);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(1), 0.5f);

    player->setBool("SoundOn", true);
    player->setBool("MusicOn", false);
    game->applySoundSettings(false);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(0), 0.4f);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(3), 0.4f);
    EXPECT_EQ(cues->getGroupVolume(1), 0.0f);
    // MusicOn off also stops group 1 playing, not just its level.
    EXPECT_FALSE(cues->isGroupPlaying(1));

    // During a quest dialogue the global throttles lower sounds and music,
    // but not the voices.
    player->setBool("MusicOn", true);
    // The dialogue flag multiplies groups 0 and 2 by 0.5, giving 0.4 × 0.5 = 0.2. Group 1, with
    // MusicVolume still at 50, gets 0.5 × 0.25 = 0.125. Group 3 keeps 0.4.
    game->applySoundSettings(true);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(0), 0.2f);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(2), 0.2f);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(3), 0.4f);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(1), 0.125f);
}

TEST_F(GameTest, ACloseRequestAsksOnlyDuringALevelAndOnlyOnce) {
    writeAssets();
    // The quit scene's type name is registered before start, so loading QuitConfirmationScene.mscn
    // builds a FakeQuitConfirmation.
    m_dir.write("assets/scenes/QuitConfirmationScene.mscn", std::string(kQuitConfirmationScene));
    (void)CNodeFactory::getShared()->registerNodeClass(CStringW(u"GQuitConfirmationScene"),
                                                       &FakeQuitConfirmation::create);
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CEngine* engine = game->getEngine();
    SceneManager* scenes = game->getSceneManager();

    // From the menus the window closes at once.
    CRefHandle<CEventSystemFlowCloseRequest> request(new CEventSystemFlowCloseRequest);
    EXPECT_FALSE(engine->postEvent(request.get()));

    CRefHandle<FakePlayScreen> play(new FakePlayScreen(CObjectName(), nullptr, nullptr));
    // A FakePlayScreen carries the play scene's type id, which marks a level in progress.
    ASSERT_TRUE(scenes->setScene(play.get()));
    // During a level the request is handled: the quit question is stacked and becomes the current
    // scene.
    EXPECT_TRUE(engine->postEvent(request.get()));
    ASSERT_NE(scenes->getCurrentScene(), nullptr);
    EXPECT_TRUE(scenes->getCurrentScene()->isKindOf(GameTypeIds::QuitConfirmationScene));
    // The number of stacked screens, compared again after the second request.
    const uint32_t stacked = scenes->getChildren().size();

    // A second request while the question is open is swallowed.
    EXPECT_TRUE(engine->postEvent(request.get()));
    EXPECT_EQ(scenes->getChildren().size(), stacked);
}

TEST_F(GameTest, PurgesTheCacheOnceTheStepsExceedFiveSeconds) {
    writeAssets();
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CContentManager* content = game->getContentManager();
    ASSERT_GT(content->cachedCount(), 0u) << "the first scene file stays cached";
    const uint32_t cached = content->cachedCount();
    // Only the cache holds the scene file's tree: a purge drops it.
    const uint32_t steps[] = {2500, 2500};
    for (uint32_t ms : steps) {
        CRefHandle<CEventUpdate> update(new CEventUpdate(ms));
        (void)game->handleEvent(update.get());
    }
    EXPECT_EQ(content->cachedCount(), cached) << "5000 ms do not exceed the interval";
    CRefHandle<CEventUpdate> last(new CEventUpdate(1));
    (void)game->handleEvent(last.get());
    // The 1 ms step brings the total to 5001 ms and triggers the purge. getLastStep reports that
    // step's length alone.
    EXPECT_LT(content->cachedCount(), cached);
    EXPECT_EQ(game->getLastStep(), 1u);
    EXPECT_EQ(game->getTotalTime(), 5001u);
}

TEST_F(GameTest, FailsCleanlyWithoutItsFirstScene) {
    LogCapture log;
    GameMainOptions options;
    // The instance lock lives in the temporary folder. No assets were written, so the first scene
    // cannot load.
    options.instanceLockFolder = m_dir.path();
    options.nullVideoDriver = true;
    options.installCrashHandler = false;
    // A failed start returns status 1 with the engine already released.
    EXPECT_EQ(gameMain({}, options), 1);
    EXPECT_TRUE(log.contains("ERR: Failed to initialize game"));
    EXPECT_EQ(findEngineInstance(), nullptr);
}

TEST_F(GameTest, ASecondCopyEndsAtOnceWithStatusZero) {
    writeAssets();
    // The test itself holds the single-instance lock under the game's name in the same folder, so
    // gameMain finds another copy running.
    CSingleInstanceGuard first(CString(kGameInstanceName), m_dir.path());
    ASSERT_FALSE(first.isOtherInstanceRunning());
    LogCapture log;
    GameMainOptions options;
    options.instanceLockFolder = m_dir.path();
    options.nullVideoDriver = true;
    options.installCrashHandler = false;
    // Status 0, and the engine's start-up line is absent from the log because nothing was created.
    EXPECT_EQ(gameMain({}, options), 0);
    EXPECT_TRUE(log.contains("Another copy of the game is running; it was brought to the front and this one ends"));
    EXPECT_FALSE(log.contains("MRX Game Engine")) << "nothing was started";
    EXPECT_EQ(findEngineInstance(), nullptr);
}

TEST_F(GameTest, TakesTheCaptionFromTheDictionaryOnlyWhenItHasOne) {
    writeAssets();
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CEngine* engine = game->getEngine();
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    // The dictionary belongs to the process-wide managers. It is cleared first, and again at the
    // end, so no other test sees these entries.
    dictionary->clear();
    game->applyDictionaryCaption();
    // With no TitleName entry the caption keeps the title setting.
    EXPECT_EQ(engine->getSetting("TitleCaption"), CStringW(u"Brindlemoor")) << "never the raw key";
    dictionary->set("TitleName", CStringW(u"Brindlemoor Deluxe"));
    game->applyDictionaryCaption();
    EXPECT_EQ(engine->getSetting("TitleCaption"), CStringW(u"Brindlemoor Deluxe"));
    dictionary->clear();
}

TEST_F(GameTest, ASmallDesktopPlaysFullScreenAndAltEnterCannotLeaveIt) {
    writeAssets();
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CEngine* engine = game->getEngine();
    const CDisplayMode& desktop = engine->getDisplayModes()->desktopMode();
    // Desktops taller than 788 pixels skip the test; on the others the game must run full screen.
    if (desktop.height > 788)
        GTEST_SKIP() << "the desktop here allows a window";
    // The switch to a window is refused, by Alt+Enter and by the options.
    EXPECT_TRUE(game->isFullScreen());
    EXPECT_TRUE(engine->getProfileManager()->getCommonProfile()->getBool("FullScreen"));
    CEngineCreationParams before = game->getCreationParams();
    // Enter, as character and key 13, with the Alt flag set.
    CRefHandle<CEventKeyDown> altEnter(new CEventKeyDown(13, 13, false, false, true));
    EXPECT_FALSE(engine->postEvent(altEnter.get()));
    EXPECT_TRUE(game->isFullScreen());
    EXPECT_TRUE(engine->inFullscreen());
    // The creation width is unchanged after Alt+Enter.
    EXPECT_EQ(game->getCreationParams().width, before.width);
    // The options path is refused as well and leaves the game full screen.
    game->setFullScreen(false);
    EXPECT_TRUE(game->isFullScreen());
}

TEST_F(GameTest, DrawsTheScenesThenTheBlackBarsOfAWideScreenAndKeepsThemWhenMinimised) {
    writeAssets();
    // The game shares an engine that exists already.
    CEngine* engine = RecordingDevice::create(CEngineCreationParams());
    ASSERT_NE(engine, nullptr);
    GGameApplication* game = start(false);
    ASSERT_TRUE(game->init(CStringW()));
    auto* driver = dynamic_cast<CRecordingGraphicsDriver*>(engine->getVideoDriver());
    ASSERT_NE(driver, nullptr);
    driver->onWindowResized(CSizeI(1920, 1080));
    // For 1920×1080 the scale is 1080 / 768 = 1.40625. The 1024-wide design screen then takes 1440
    // pixels, centred at x = (1920 - 1440) / 2 = 240. The bars cover the outer 96 pixels on each
    // side.
    game->alignGameScreen();
    EXPECT_EQ(game->getFirstBar(), CRectI(0, 0, 96, 1080));
    EXPECT_EQ(game->getSecondBar(), CRectI(1824, 0, 1920, 1080));
    EXPECT_FLOAT_EQ(game->getSceneManager()->getPosition().x, 240.0f);
    EXPECT_FLOAT_EQ(game->getSceneManager()->getScale().x, 1.40625f);

    // Records from set-up are dropped, so only this frame is counted.
    driver->clearRecords();
    CRefHandle<CEventRender> render(new CEventRender);
    EXPECT_FALSE(game->handleEvent(render.get()));
    using Call = CRecordingGraphicsDriver::Call;
    const auto calls = driver->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), Call::BeginFrame);
    EXPECT_EQ(calls.back(), Call::EndFrame);
    // The panel of the first scene (fill and frame), then the two bars over
    // it in black.
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    // Two DrawPrimitives calls: the panel's fill and its frame.
    ASSERT_EQ(draws.size(), 2u);
    const auto bars = driver->recordsOf(Call::FillRectGradient);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->rect, CRectI(0, 0, 96, 1080));
    EXPECT_EQ(bars[1]->rect, CRectI(1824, 0, 1920, 1080));
    EXPECT_EQ(bars[0]->colors[0], CColor(0xFF000000u));
    // The second panel draw precedes the first bar in the records, so the bars are drawn over the
    // scene.
    EXPECT_LT(draws[1] - &driver->records()[0], bars[0] - &driver->records()[0]);
    EXPECT_EQ(game->getFramesDrawn(), 1u);

    // Minimised, the window reports no area: the layout stays as it was.
    for (const CSizeI size : {CSizeI(0, 0), CSizeI(1920, 0), CSizeI(0, 1080)}) {
        driver->onWindowResized(size);
        game->alignGameScreen();
        EXPECT_EQ(game->getFirstBar(), CRectI(0, 0, 96, 1080));
        EXPECT_EQ(game->getSecondBar(), CRectI(1824, 0, 1920, 1080));
        EXPECT_FLOAT_EQ(game->getSceneManager()->getPosition().x, 240.0f);
        EXPECT_FLOAT_EQ(game->getSceneManager()->getScale().x, 1.40625f);
    }

    shutDown();
    EXPECT_EQ(findEngineInstance(), engine) << "a shared engine stays with its maker";
    // The test made the engine, so the test releases it.
    engine->release();
    EXPECT_EQ(findEngineInstance(), nullptr);
}

TEST_F(GameTest, TheWindowTakesTheStoredVerticalSyncSetting) {
    writeAssets();
    // The first start finds the default, on. Each pass stores off and saves, so the second start
    // reads off.
    for (const bool vsync : {true, false}) {
        SCOPED_TRACE(vsync);
        GGameApplication* game = start(true);
        ASSERT_TRUE(game->init(CStringW()));
        EXPECT_EQ(game->getCreationParams().vsync, vsync);
        // The window device's own parameters agree with the game's.
        auto* device = dynamic_cast<CWindowDevice*>(game->getEngine());
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->getCreationParams().vsync, vsync);
        // The next start finds the setting off.
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        profiles->getCommonProfile()->setBool("VSync", false);
        ASSERT_TRUE(profiles->saveUserProfiles());
        // The game is shut down before the next pass starts another.
        shutDown();
    }
}

TEST_F(GameTest, APlayersProgressIsHeldInRangeWhenTheProfilesAreRead) {
    // Damaged or edited values: the map would show no location at all, or
    // the next level's number would overflow.
    writeAssets();
    // Each key with an out-of-range stored value and the value read back. The values read show a
    // range from -1 to kLevelCount - 1.
    const struct {
        const char* key;
        int32_t stored;
        int32_t read;
    } values[] = {
        {"MaxUnlockedLevelIndex", 2147483647, kLevelCount - 1},
        {"LevelIndex", INT32_MIN, -1},
        {"ShowTutorialLevel", -1000, -1},
        {"FirstPassedLevelNum", kLevelCount, kLevelCount - 1},
    };
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    CProfileManager* profiles = game->getEngine()->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Ada")));
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Bo")));
    for (const auto& value : values)
        profiles->findProfile(CStringW(u"Ada"))->setInt(value.key, value.stored);
    // Bo holds an in-range value, to show that valid entries are left alone.
    profiles->findProfile(CStringW(u"Bo"))->setInt("MaxUnlockedLevelIndex", 12);
    // Saved, and the game shut down, so the next start reads the profiles from disk.
    ASSERT_TRUE(profiles->saveUserProfiles());
    shutDown();

    LogCapture log;
    game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    profiles = game->getEngine()->getProfileManager();
    const CProfileParameters* ada = profiles->findProfile(CStringW(u"Ada"));
    ASSERT_NE(ada, nullptr);
    for (const auto& value : values)
        EXPECT_EQ(ada->getInt(value.key), value.read) << value.key;
    // One warning line per clamped value, four here. Each line names the key and the player.
    EXPECT_EQ(log.count("Player progress out of range"), std::size(values));
    EXPECT_TRUE(log.contains("MaxUnlockedLevelIndex of Ada"));
    EXPECT_EQ(profiles->findProfile(CStringW(u"Bo"))->getInt("MaxUnlockedLevelIndex"), 12) << "in range: kept";
    shutDown();
}

TEST_F(GameTest, RunsFromThePackedArchiveUnlessACheatsEntryMarksADevelopmentSetUp) {
    // The archive, built with kAssetArchivePassword, holds only the first scene; no assets folder
    // is written.
    const std::string logos(kLogosScene);
    m_dir.write("assets.mca",
                buildPackedArchive({{"scenes/LogosScene.mscn", {logos.begin(), logos.end()}}}, kAssetArchivePassword));
    const struct {
        const char* what;
        const char* cheats;
        bool packed;
    } cases[] = {{"archive alone", nullptr, true},
                 {"with a cheats file", "file", false},
                 {"with a cheats folder", "folder", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no cheats entry left over from the case before.
        std::filesystem::remove_all(m_dir.path() / "cheats");
        if (c.cheats && std::string_view(c.cheats) == "file")
            m_dir.write("cheats", std::string());
        else if (c.cheats)
            std::filesystem::create_directory(m_dir.path() / "cheats");
        LogCapture log;
        GGameApplication* game = start(true);
        ASSERT_TRUE(game->init(CStringW())) << "the first scene comes from the archive";
        EXPECT_FALSE(log.contains("Could not create archive")) << "no assets folder is no fault";
        // A cheats entry of either kind turns packed mode off, yet the first scene still loads
        // from the archive.
        EXPECT_EQ(GGameApplication::isPackedArchiveMode(), c.packed);
        shutDown();
    }
}

TEST_F(GameTest, ADamagedArchiveBesideTheAssetsFolderIsToldAndTheFolderServes) {
    writeAssets();
    const std::string logos(kLogosScene);
    std::vector<uint8_t> archive =
        buildPackedArchive({{"scenes/LogosScene.mscn", {logos.begin(), logos.end()}}}, kAssetArchivePassword);
    // Cut inside its directory, as an interrupted copy leaves it.
    archive.resize(archive.size() - 3);
    m_dir.write("assets.mca", std::string(archive.begin(), archive.end()));
    LogCapture log;
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW())) << "the first scene comes from the folder";
    // Exactly one warning, and the archive's name appears in the log once, on that line.
    EXPECT_EQ(log.count("WRN: Damaged archive, no entries read: "), 1u);
    EXPECT_EQ(log.count("assets.mca"), 1u) << "the line names the archive";
    shutDown();
}

TEST_F(GameTest, ThePlayersCursorImageReplacesTheArrowUnlessTheyChoseTheSystemOne) {
    writeAssets();
    GGameApplication* game = start(true);
    ASSERT_TRUE(game->init(CStringW()));
    EXPECT_FALSE(game->getEngine()->getCursorControl()->isVisible()) << "hidden until the menus show it";
    // The device's own cursor is put back before the device goes.
    CRefHandle<ICursorControl> deviceCursor = CRefHandle<ICursorControl>::share(game->getEngine()->getCursorControl());
    RecordingCursor* cursor = new RecordingCursor;
    // The recording cursor takes the device cursor's place and receives the game's calls from here
    // on.
    game->getEngine()->setCursorControl(cursor);

    // The picture for the window kind in use.
    const char* name = game->isFullScreen() ? "CursorFullScreen.png" : "CursorWindow.png";
    CRefHandle<CPixelImage> picture(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, 16, 16));
    ASSERT_NE(picture, nullptr);
    picture->fillColor(CColor(0xFFFFFFFFu));
    const std::filesystem::path path = m_dir.path() / "assets/scenes" / name;
    // The picture is saved where the game looks for it, under assets/scenes with the name for the
    // current window kind.
    ASSERT_TRUE(
        game->getContentManager()->save(ContentTypeImage, picture.get(), fromNativePath(path.string()), nullptr));

    // With no active profile no picture is applied.
    game->applyCursor();
    EXPECT_EQ(cursor->images, 0) << "no player yet";
    CProfileManager* profiles = game->getEngine()->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Ann")));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    // A player who chose the system cursor keeps the arrow, so still no picture is given.
    profiles->getActiveProfile()->setBool("WindowsCursor", true);
    game->applyCursor();
    EXPECT_EQ(cursor->images, 0);
    profiles->getActiveProfile()->setBool("WindowsCursor", false);
    // With that choice off, the picture is given once, 16 pixels wide, with the hot point at (2,
    // 2).
    game->applyCursor();
    EXPECT_EQ(cursor->images, 1);
    EXPECT_EQ(cursor->lastWidth, 16u);
    EXPECT_EQ(cursor->hot.x, 2);
    EXPECT_EQ(cursor->hot.y, 2);
    deviceCursor->addRef(); // the engine adopts the reference it is given
    game->getEngine()->setCursorControl(deviceCursor.get());
}
