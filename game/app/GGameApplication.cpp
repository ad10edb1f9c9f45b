/*
 * Runs the game as an application object. init gets or makes the engine, then sets up the
 * profiles, window and driver, audio, content and scene managers, asset sources, sound groups and
 * configuration, and shows the logo screen, timing each step. After that it handles engine events:
 * updates count time and purge content, and rendering draws the main scene manager with two bars
 * on top. Keys toggle full screen, run developer shortcuts and swap the dictionary, and a close
 * request during play opens a confirmation. The active profile, or the new-profile defaults, drive
 * the window size, full screen, cursor and group volumes.
 */
#include "game/app/GGameApplication.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CDictionary.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/core/CClock.h"
#include "engine/core/CDisplayModeList.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventRender.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CLog.h"
#include "engine/core/CMat4.h"
#include "engine/core/CRandom.h"
#include "engine/core/CStringW.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/core/ICursorControl.h"
#include "engine/device/CEventSystemFlowCloseRequest.h"
#include "engine/device/CEventVideoDriverCreated.h"
#include "engine/device/CEventVideoDriverReleased.h"
#include "engine/device/CEventWindowActivate.h"
#include "engine/device/CEventWindowResized.h"
#include "engine/device/CWindowDevice.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/FilePaths.h"
#include "engine/nodes/ParticleCollection.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/scene/CEventDictionaryChanged.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/IAudioDevice.h"
#include "engine/sound/SoundGroup.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/app/FlatMaterial.h"
#include "game/app/GDictionaryFile.h"
#include "game/app/GLogosConfig.h"
#include "game/app/GNullVideoDevice.h"
#include "game/app/GScreenLayout.h"
#include "game/app/GScreenshot.h"
#include "game/app/GSoundCues.h"
#include "game/app/GameKeys.h"
#include "game/app/GameTypeIds.h"
#include "game/config/ComicsConfiguration.h"
#include "game/config/GNumberText.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelCount.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/UpgradesConfiguration.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

// Asks the real disk, not the virtual file system, whether the path is a folder. The error code
// keeps a failing query from throwing, and such a query reads as no folder.
bool isFolderOnDisk(const CStringW& path) {
    std::error_code error;
    return std::filesystem::is_directory(toNativePath(getFullPath(path)), error);
}

// Given to the audio device as its streaming threshold during init.
constexpr uint32_t kStreamingThreshold = 262144;
// The color onRender fills both bars with.
constexpr CColor kBarColor{0xFF000000u};

// Set by the constructor and cleared by the destructor. instance() and isPackedArchiveMode
// therefore see null outside the game object's lifetime.
GGameApplication* g_game = nullptr;
// Process-wide, so it outlives any game object. The developer code turns it on, and the key
// handlers read it.
bool g_developerMode = false;

CLog& log() { return *CLog::instance(); }

// The cue groups: most at once, fade-in and fade-out in ms; all stop the
// oldest instance when full.
struct GroupSetup {
    int32_t group;
    int32_t maxPlaying;
    int32_t fadeInMs;
    int32_t fadeOutMs;
};
// For example, the music group plays one cue at a time, so a second music cue stops the first.
// Music fades in over 2000 ms.
constexpr GroupSetup kGroups[] = {
    {GGameApplication::GroupMusic, 1, 2000, 1000},
    {GGameApplication::GroupSounds, 8, 0, 1000},
    {GGameApplication::GroupInterfaceSounds, 16, 0, 1000},
    {GGameApplication::GroupVoices, 4, 0, 1000},
};

} // namespace

// Allocates only the configuration objects and the bar material; the engine comes later, in init.
// g_game is set here, so instance() already answers before init.
GGameApplication::GGameApplication(const GGameOptions& options)
    : m_options(options), m_globalConfig(new GlobalConfig), m_objectsConfiguration(new ObjectsConfiguration),
      m_upgradesConfiguration(new UpgradesConfiguration), m_comicsConfiguration(new ComicsConfiguration),
      m_logosConfig(new GLogosConfig), m_barMaterial(flatColorMaterial()) {
    // Device, system flow, keyboard and mouse.
    setMask(CEvent::MaskDevice | CEvent::MaskSystemFlow | CEvent::MaskKeyboard | CEvent::MaskMouse);
    // The null driver type holds until createWindowAndDriver picks the profile's driver.
    m_params.driverType = CEngineCreationParams::DriverNull;
    g_game = this;
}

// Works in the reverse order of init. Retained objects are released and listeners leave the
// engine. The schedulers go, then the scene managers are detached and dropped, then the content
// manager, and last the engine reference.
GGameApplication::~GGameApplication() {
    // A quit ends the process before this; a teardown that ran after the
    // game's last words would show in the log after them.
    log().log("The game's objects are released", CLog::Info);
    g_game = nullptr;
    // Each retained object got one addRef in retain, so one release each balances it.
    for (CRefCounted* object : m_retained)
        object->release();
    m_retained.clear();
    if (m_engine) {
        // Listeners are removed while the engine is still alive. The null checks cover a game
        // whose init stopped before making them.
        m_engine->removeListener(this);
        if (m_overlayScheduler)
            m_engine->removeListener(m_overlayScheduler.get());
        if (m_scheduler)
            m_engine->removeListener(m_scheduler.get());
        if (m_sceneManager)
            m_engine->removeListener(m_sceneManager.get());
        if (m_contentManager)
            m_engine->removeListener(m_contentManager.get());
    }
    m_overlayScheduler.reset();
    m_scheduler.reset();
    // The managers leave their schedulers first, so no update reaches a
    // manager on its way out.
    if (m_overlaySceneManager) {
        m_overlaySceneManager->setScheduler(nullptr);
        (void)m_overlaySceneManager->setScene(nullptr);
    }
    if (m_sceneManager) {
        m_sceneManager->setScheduler(nullptr);
        (void)m_sceneManager->setScene(nullptr);
    }
    m_overlaySceneManager.reset();
    m_sceneManager.reset();
    m_contentManager.reset();
    // Gives back the one reference init took: either the addRef on a shared engine or the
    // factory's creation reference.
    if (m_engine) {
        CEngine* engine = m_engine;
        m_engine = nullptr;
        engine->release();
    }
    // The texts this run read (and the player's name) end with it: the
    // dictionary is the process's, and a game started later in the same
    // process reads its own instead of finding these.
    CEngineManagers::instance().setDictionary<CDictionary>(nullptr);
    // So do the node classes it registered: a later game registers its own
    // on a factory that holds only the engine's, and its "registered only
    // when asked" classes wait for its own first screen again.
    CEngineManagers::instance().setNodeFactory<CNodeFactory>(nullptr);
}

GGameApplication* GGameApplication::instance() { return g_game; }
// False without a game. Also false when the archive didn't mount, or when a "cheats" entry was
// found.
bool GGameApplication::isPackedArchiveMode() { return g_game && g_game->m_packedArchive; }
bool GGameApplication::isDeveloperMode() { return g_developerMode; }
void GGameApplication::setDeveloperMode(bool on) { g_developerMode = on; }

// True only on the first call for a game object; every later call gets false.
bool GGameApplication::takeFirstMainMenuVisit() {
    const bool first = !m_mainMenuVisited;
    m_mainMenuVisited = true;
    return first;
}

// ---------------------------------------------------------------------------
// Start-up

bool GGameApplication::init(const CStringW&) {
    using Clock = std::chrono::steady_clock;
    // Each stepDone records the time since the previous step. m_startupSteps thus holds per-step
    // durations in milliseconds, not times since start.
    Clock::time_point last = Clock::now();
    m_startupSteps.clear();
    auto stepDone = [&](const char* name) {
        const Clock::time_point now = Clock::now();
        m_startupSteps.push_back({name, std::chrono::duration<double, std::milli>(now - last).count()});
        last = now;
    };

    // The extra reference on a shared engine matches the single release in the destructor.
    if (CEngine* existing = findEngineInstance()) {
        // Someone else made the engine: share it.
        existing->addRef();
        m_engine = existing;
    } else {
        setEngineFactory(m_options.nullVideoDriver ? &createNullVideoDevice : &createWindowDevice);
        // The factory's creation reference becomes the game object's.
        m_engine = getEngineInstance();
    }
    // Without an engine no step can run, so init fails here.
    if (!m_engine)
        return false;
    // Seeds the shared random generator from the engine clock's current time.
    if (CRandom* random = CEngineManagers::instance().getRandom())
        random->seed(m_engine->getClock()->now());
    m_engine->setMinUpdateInterval(10);
    m_engine->setMaxUpdateStep(200);
    m_engine->setSetting("PublisherName", CStringW(u"Velmora"));
    m_engine->setSetting("TitleName", CStringW(u"Brindlemoor"));
    m_engine->setSetting("TitleCaption", CStringW(u"Brindlemoor"));
    stepDone("engine");

    // Profiles come before the window, because createWindowAndDriver reads the driver, full
    // screen, vertical sync and wide mode from them.
    setUpProfiles();
    stepDone("profiles");
    // The engine's standard nodes, then the game's first classes.
    registerStandardNodes(*CNodeFactory::getShared());
    (void)registerParticleContent(m_engine->getContentProcessorsManager());
    // The optional start callback registers the first game classes; registerGameClasses later adds
    // the rest.
    if (m_options.registerStartClasses)
        m_options.registerStartClasses();
    // Before the window exists, so that the device events of its creation
    // arrive here.
    (void)m_engine->addListener(this, GamePriority);
    stepDone("classes");

    // A failed window or audio set-up ends init. The later steps go on without whatever is
    // missing, up to the first scene.
    if (!createWindowAndDriver())
        return false;
    stepDone("window and video driver");
    if (!createAudio())
        return false;
    stepDone("audio");
    createManagers();
    stepDone("content and scene managers");
    mountAssetSources();
    stepDone("asset sources");
    if (IAudioDevice* audio = m_engine->getAudioDevice())
        audio->setStreamingThreshold(kStreamingThreshold);
    setUpSoundGroups();
    // False: no dialogue throttle at start, so the plain profile volumes apply.
    applySoundSettings(false);
    applyCursor();
    // The cursor is hidden right after applyCursor, whatever the player chose.
    if (ICursorControl* cursor = m_engine->getCursorControl())
        cursor->setVisible(false);
    stepDone("sound and cursor");
    readConfiguration();
    stepDone("configuration");
    // init's result is whether the logo screen could be shown.
    const bool shown = showFirstScene();
    stepDone("first scene");
    return shown;
}

namespace {

// A damaged or edited profile's level indices: out of range they hide every
// map location or overflow the next level's number. Each is held in range
// with one line.
void holdProgressInRange(CProfileParameters& player) {
    // Each row names a profile key and its allowed range; kLevelCount - 1 is the last level index.
    const struct {
        const char* key;
        int32_t min;
        int32_t max;
    } values[] = {
        {kProgressLevelIndex, -1, kLevelCount - 1},
        {kProgressMaxUnlocked, -1, kLevelCount - 1},
        {"ShowTutorialLevel", -1, kLevelCount - 1},
        // -1 new, -10 once the map has shown it, else a level index.
        {kProgressFirstPassed, -10, kLevelCount - 1},
    };
    // Keys the profile lacks are skipped and stay unset.
    for (const auto& value : values) {
        if (!player.has(value.key))
            continue;
        const int32_t stored = player.getInt(value.key);
        if (stored >= value.min && stored <= value.max)
            continue;
        // Clamps to the nearer bound. With 10 levels, a stored 12 becomes 9, and -20 on the
        // first-passed key becomes -10.
        player.setInt(value.key, stored < value.min ? value.min : value.max);
        CLog::instance()->log(CStringW(u"Player progress out of range, limited: ") + CStringW(value.key) + u" of " +
                                  player.getName(),
                              CLog::Warning);
    }
}

} // namespace

// Sets the common and new-profile defaults, then loads the profiles. Every loaded profile's
// progress is held in range, and the active player's name goes into the dictionary as "user_name".
void GGameApplication::setUpProfiles() {
    CProfileManager* profiles = m_engine->getProfileManager();
    if (!profiles)
        return;
    profiles->setKey(kProfileScrambleKey);
    CProfileParameters* common = profiles->getCommonDefaults();
    common->setBool("FullScreen", true);
    common->setBool("WindowsCursor", false);
    // The window is made with vertical sync unless the player turned it off,
    // and never with anti-aliasing.
    common->setBool("VSync", true);
    common->setInt("AntiAlias", 0);
    common->setInt("VideoDriver", 2);

    CProfileParameters* player = profiles->getNewProfileDefaults();
    player->setBool("FullScreen", true);
    player->setBool("WindowsCursor", false);
    player->setBool("SoundOn", true);
    player->setBool("MusicOn", true);
    player->setFloat("SoundVolume", 40.0f);
    player->setFloat("MusicVolume", 40.0f);
    // -1 is the lowest value holdProgressInRange keeps for these level keys.
    player->setInt(kProgressMaxUnlocked, -1);
    player->setInt(kProgressLevelIndex, -1);
    player->setInt(kProgressFirstPassed, -1);
    player->setString("AlreadyAllowedBuildings", CString(""));
    player->setBool("PlayFirstComics", true);
    player->setBool("ShowTutorialOn", true);
    player->setBool("ShowTipsOn", true);
    player->setBool("ShowTutorialMap1", true);
    player->setBool("ShowTutorialHQ1", true);
    player->setBool("ShowTutorialHQ2", true);
    player->setBool("ShowTutorialHQ3", true);
    player->setInt("ShowTutorialLevel", -1);
    player->setBool("ShowFinalCredits", false);
    player->setBool("AutoWideMode", false);
    player->setBool("HQCompleted", false);

    (void)profiles->loadProfiles();
    // Each loaded profile is checked, not only the active one.
    for (uint32_t i = 0; i < profiles->getProfileCount(); ++i)
        if (CProfileParameters* player = profiles->getProfile(int(i)))
            holdProgressInRange(*player);
    if (CProfileParameters* active = profiles->getActiveProfile())
        if (CDictionary* dictionary = CEngineManagers::instance().getDictionary())
            dictionary->set("user_name", active->getName());
}

bool GGameApplication::createWindowAndDriver() {
    CProfileManager* profiles = m_engine->getProfileManager();
    CProfileParameters* common = profiles ? profiles->getCommonProfile() : nullptr;
    // Without a common profile the setting reads as 2, the same value setUpProfiles stores as the
    // default.
    const int32_t driver = videoDriverFromSetting(common ? common->getInt("VideoDriver") : 2);

    // The player's choices, or a new player's defaults.
    const CProfileParameters* player = activeProfile();
    const CProfileParameters* defaults = profiles ? profiles->getNewProfileDefaults() : nullptr;
    // The active player's choices win; before any player exists, the new-profile defaults decide,
    // and with neither the game goes full screen.
    const CProfileParameters* source = player ? player : defaults;
    bool fullScreen = source ? source->getBool("FullScreen") : true;
    const CSizeI desktop = desktopSize();
    // The player's wide mode and the desktop width pick the window size.
    m_windowSize = chooseWindowSize(source && source->getBool("AutoWideMode"), desktop.width);

    m_params.driverType = driver;
    m_params.audioType = CEngineCreationParams::AudioOpenAL;
    m_params.audioThread = true;
    m_params.width = m_windowSize.width;
    m_params.height = m_windowSize.height;
    m_params.colorBits = 32;
    m_params.depthBits = 0;
    m_params.stencil = false;
    // With vertical sync frames keep to the display: its presents wait, or,
    // where the system refuses the wait, the device paces them. Without it
    // only the update interval holds the frame rate down.
    m_params.vsync = common ? common->getBool("VSync") : true;
    m_params.antiAlias = false;
    m_params.keepFloatPrecision = false;
    m_params.desktopSize = true;
    // A player who asked for a window on a desktop whose height doesn't allow one gets full
    // screen. That choice is written to the common profile.
    if (!fullScreen && !desktopAllowsWindow(desktop.height)) {
        fullScreen = true;
        if (common)
            common->setBool("FullScreen", true);
    }
    m_params.fullScreen = fullScreen;

    // A window device returns the driver it actually made, or -1. Another engine gets only the
    // chosen type, counted as made when its parameters apply.
    auto* device = dynamic_cast<CWindowDevice*>(m_engine);
    int32_t made = -1;
    if (device) {
        made = device->createDriverFromSetting(m_params, driver, false);
    } else {
        // Another engine: the chosen type alone.
        made = m_engine->applyCreationParameters(m_params) ? driver : -1;
    }
    if (made < 0)
        return false;
    m_params.driverType = made;
    // The window device's parameters may differ from the request, so its actual full-screen state
    // is read back.
    if (device)
        m_params.fullScreen = device->getCreationParams().fullScreen;
    return true;
}

// Tries the chosen audio back end, then the null one, and fails only if both fail. The attempt
// works on a copy, so m_params changes only when the null fallback is used.
bool GGameApplication::createAudio() {
    CEngineCreationParams audio = m_params;
    if (m_engine->applyAudioSettings(audio))
        return true;
    audio.audioType = CEngineCreationParams::AudioNull;
    if (!m_engine->applyAudioSettings(audio))
        return false;
    m_params.audioType = CEngineCreationParams::AudioNull;
    return true;
}

// Sets up one content manager, two schedulers and two scene managers. The main scene manager is an
// engine listener driven by the first scheduler. The overlay manager is not a listener and gets
// only the events the play screen passes it.
void GGameApplication::createManagers() {
    m_contentManager.reset(m_engine->createContentManager());
    (void)m_engine->addListener(m_contentManager.get(), CContentManager::ListenerPriority);

    m_scheduler.reset(m_engine->createScheduler());
    (void)m_engine->addListener(m_scheduler.get(), SchedulerPriority);
    m_overlayScheduler.reset(m_engine->createScheduler());
    (void)m_engine->addListener(m_overlayScheduler.get(), SchedulerPriority);

    m_sceneManager.reset(m_engine->createSceneManager());
    m_sceneManager->setDepthSorting(true);
    m_sceneManager->setScheduler(m_scheduler.get());
    (void)m_engine->addListener(m_sceneManager.get(), SchedulerPriority);

    // Hosted by the play screen, which passes it the events it needs.
    m_overlaySceneManager.reset(m_engine->createSceneManager());
    m_overlaySceneManager->setDepthSorting(true);
    m_overlaySceneManager->setScheduler(m_overlayScheduler.get());
    // The overlay manager sits 4000 units back along the depth axis.
    m_overlaySceneManager->setPosition(CVector3d(0.0f, 0.0f, -4000.0f));
}

// The folder is mounted first, then the packed archive. m_packedArchive ends true only when the
// archive mounted and no "cheats" entry exists, either in the file system or on disk. onKeyDown
// accepts the developer code only while it is false.
void GGameApplication::mountAssetSources() {
    CVirtualFileSystem* files = m_engine->getFileSystem();
    m_packedArchive = false;
    if (!files)
        return;
    // A release may carry only the packed archive: no folder, nothing to say.
    const CStringW folder(u"assets");
    if (isFolderOnDisk(folder))
        (void)files->mountArchive(folder, nullptr);
    // Without the packed archive the game runs from the folder alone.
    const CStringW archive(u"assets.mca");
    if (files->exists(archive, false) && files->mountArchive(archive, kAssetArchivePassword))
        m_packedArchive = true;
    // A development set-up marks itself with an entry named "cheats".
    const CStringW cheats(u"cheats");
    if (files->exists(cheats, true) || isFolderOnDisk(cheats))
        m_packedArchive = false;
}

void GGameApplication::setUpSoundGroups() {
    CSoundCueManager* cues = m_engine->getSoundCueManager();
    if (!cues)
        return;
    for (const GroupSetup& setup : kGroups) {
        SoundGroup& group = cues->getGroup(setup.group);
        group.policy = SoundGroup::PolicyStopOldest;
        group.maxPlaying = setup.maxPlaying;
        group.fadeInMs = setup.fadeInMs;
        group.fadeOutMs = setup.fadeOutMs;
    }
}

// Only the global and logo configuration are read at start-up. A file that doesn't open leaves
// that configuration's defaults.
void GGameApplication::readConfiguration() {
    CVirtualFileSystem* files = m_engine->getFileSystem();
    if (!files)
        return;
    // A missing file leaves the defaults.
    CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(u"levels/common/GlobalConfig.xml")));
    if (reader)
        (void)m_globalConfig->readFromXml(*reader);
    CRefHandle<CXmlStreamReader> logos(files->openXmlReader(CStringW(u"logos/Logos.xml")));
    if (logos)
        m_logosConfig->readFromXml(*logos);
}

// Loads the logo scene and sets it as the scene with the "NavTo" transition, then aligns the scene
// manager to the screen.
bool GGameApplication::showFirstScene() {
    CRefHandle<IContent> content(
        m_contentManager->load(ContentTypeSceneNode, CStringW(u"scenes/LogosScene.mscn"), false));
    // Content that isn't a scene node ends as null here, and init fails.
    SceneNode* scene = nodeCast<SceneNode>(dynamic_cast<BaseNode*>(content.get()));
    if (!scene) {
        log().log("Can't load the first scene: scenes/LogosScene.mscn", CLog::Error);
        return false;
    }
    if (!m_sceneManager->setScene(scene, CName("NavTo")))
        return false;
    alignGameScreen();
    return true;
}

// False when init never got an engine.
bool GGameApplication::run() { return m_engine && m_engine->run(); }

// Null is ignored. An object passed twice is held twice and released twice by the destructor.
void GGameApplication::retain(CRefCounted* object) {
    if (!object)
        return;
    object->addRef();
    m_retained.push_back(object);
}

// Runs the full class registration at most once per game, and not at all when no callback was
// given.
void GGameApplication::registerGameClasses() {
    if (m_gameClassesRegistered || !m_options.registerAllClasses)
        return;
    m_gameClassesRegistered = true;
    m_options.registerAllClasses();
}

// ---------------------------------------------------------------------------
// Engine events

const CEventHandlerTable& GGameApplication::handlerTable() {
    // Built once on the first call: the base receiver's table plus this class's handlers, each
    // event type mapped to one member.
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(CEventReceiver::handlerTable());
        t.add<&GGameApplication::onVideoDriverCreated>(CEventVideoDriverCreated::TypeId);
        t.add<&GGameApplication::onWindowResized>(CEventWindowResized::TypeId);
        t.add<&GGameApplication::onUpdate>(CEventUpdate::TypeId);
        t.add<&GGameApplication::onRender>(CEventRender::TypeId);
        t.add<&GGameApplication::onWindowFocus>(CEventWindowActivate::TypeId);
        t.add<&GGameApplication::onCloseRequest>(CEventSystemFlowCloseRequest::TypeId);
        t.add<&GGameApplication::onKeyDown>(CEventKeyDown::TypeId);
        t.add<&GGameApplication::onKeyUp>(CEventKeyUp::TypeId);
        return t;
    }();
    return table;
}

bool GGameApplication::handleEvent(CEvent* event) { return handleWithTable(handlerTable(), event); }

// Runs on every driver creation, so a recreated window also gets back its title and alignment.
// False leaves the event to other listeners.
bool GGameApplication::onVideoDriverCreated(CEvent*) {
    if (IGraphicsDriver* driver = m_engine ? m_engine->getVideoDriver() : nullptr)
        driver->setTextureFlag(4, false);
    if (m_engine)
        m_engine->setWindowTitle(m_engine->getSetting("TitleCaption"));
    alignGameScreen();
    return false;
}

// Realigns the screen and takes the resize.
bool GGameApplication::onWindowResized(CEvent*) {
    alignGameScreen();
    return true;
}

// The purge clock keeps no remainder. If PurgeIntervalMs were 1000, then with 30 ms steps the sum
// first passes it at 1020 on the 34th step. The content purges and the sum restarts at 0, dropping
// the extra 20.
bool GGameApplication::onUpdate(CEventUpdate* event) {
    const uint32_t elapsed = event->getElapsed();
    m_lastStep = elapsed;
    m_totalTime += elapsed;
    m_purgeAccumulator += elapsed;
    if (m_purgeAccumulator > PurgeIntervalMs) {
        if (m_contentManager)
            m_contentManager->purge();
        m_purgeAccumulator = 0;
    }
    return false;
}

// Draws the scenes first, then flushes the quad batch so its quads land before the bars. The two
// bars are drawn on top with the flat material and an identity world matrix. A frame that can't
// begin draws nothing and isn't counted.
bool GGameApplication::onRender(CEvent*) {
    IGraphicsDriver* driver = m_engine ? m_engine->getVideoDriver() : nullptr;
    if (!driver || !driver->beginFrame(true, true, CColor(m_clearColor), nullptr, nullptr))
        return false;
    if (m_sceneManager)
        m_sceneManager->renderScenes(driver);
    if (CQuadBatch* batch = driver->quadBatch())
        batch->flush();
    driver->applyMaterial(m_barMaterial);
    driver->setMatrix(MatrixKind::World, CMat4::identity());
    driver->fillRect(kBarColor, m_firstBar, nullptr);
    driver->fillRect(kBarColor, m_secondBar, nullptr);
    (void)driver->endFrame();
    ++m_framesDrawn;
    return false;
}

// Music and game sounds pause while the window lacks focus; interface sounds and voices are left
// playing.
bool GGameApplication::onWindowFocus(CEventWindowActivate* event) {
    const bool active = event->isActive();
    log().log(active ? "The window has the focus" : "The window lost the focus", CLog::Info);
    if (CSoundCueManager* cues = m_engine ? m_engine->getSoundCueManager() : nullptr) {
        cues->pauseGroup(!active, GroupMusic);
        cues->pauseGroup(!active, GroupSounds);
    }
    return false;
}

// True takes the request: either a confirmation is already open or one was just opened. False
// leaves the request to others, which happens when there is no screen, no play screen on the
// stack, or no confirmation scene.
bool GGameApplication::onCloseRequest(CEvent*) {
    log().log("CEventSystemFlowCloseRequest event received", CLog::Info);
    SceneNode* top = m_sceneManager ? m_sceneManager->getCurrentScene() : nullptr;
    if (!top)
        return false;
    // An open confirmation stays; another request is swallowed.
    if (top->isKindOf(GameTypeIds::QuitConfirmationScene))
        return true;
    // From the menus the game quits without asking.
    if (!isSceneOnStack(GameTypeIds::GamePlayScene))
        return false;
    CRefHandle<IContent> content(
        m_contentManager->load(ContentTypeSceneNode, CStringW(u"scenes/QuitConfirmationScene.mscn"), false));
    SceneNode* confirmation = nodeCast<SceneNode>(dynamic_cast<BaseNode*>(content.get()));
    if (!confirmation)
        return false;
    // Pushes the confirmation over the top screen with the "NoTransTo" and "NavTo" transitions.
    return m_sceneManager->navigateTo(top, confirmation, CName("NoTransTo"), CName("NavTo"), true);
}

// The developer code can be typed only when the packed archive isn't in use. Alt+Enter toggles
// full screen for anyone. The Ctrl+Shift shortcuts need developer mode.
bool GGameApplication::onKeyDown(CEventKeyDown* event) {
    if (!m_packedArchive)
        typeDeveloperKey(event->getCharacter());
    if (event->isAlt() && event->getKeyCode() == CEventKey::KeyReturn)
        setFullScreen(!m_params.fullScreen);
    if (!g_developerMode || !event->isControl() || !event->isShift())
        return false;
    switch (event->getKeyCode()) {
    case CEventKey::KeyS:
        takeTransparentScreenshot();
        break;
    case CEventKey::KeyK:
        // Swaps the clear color between 0 and all bits set, to check drawing against both
        // backgrounds.
        m_clearColor = m_clearColor != 0 ? 0u : 0xFFFFFFFFu;
        break;
    case CEventKey::KeyR:
        reloadConfiguration();
        break;
    default:
        break;
    }
    // The screens see the key too.
    return false;
}

// F3 in developer mode swaps the dictionary and takes the key; every other key passes on.
bool GGameApplication::onKeyUp(CEventKeyUp* event) {
    if (!g_developerMode || event->getKeyCode() != CEventKey::KeyF3)
        return false;
    switchDictionary();
    return true;
}

// Keeps the last 8 typed characters, folded to lower case and cut to their low byte, and compares
// them to DeveloperCode. For example, after typing "abcdefghi" the buffer holds "bcdefghi".
void GGameApplication::typeDeveloperKey(int32_t character) {
    // Shift, Ctrl and the like type nothing; they must not push letters of
    // the code out, or the code could not be typed in upper case.
    if (character <= 0)
        return;
    if (character >= 'A' && character <= 'Z')
        character += 'a' - 'A';
    m_typedKeys += char(character & 0xFF);
    const uint32_t length = m_typedKeys.length();
    if (length > 8)
        m_typedKeys = m_typedKeys.subString(int(length - 8), 8);
    // A match turns developer mode on for the rest of the process and empties the buffer.
    if (m_typedKeys == DeveloperCode) {
        g_developerMode = true;
        m_typedKeys = CString();
    }
}

// Renders one frame on demand, outside the engine's render event.
void GGameApplication::drawFrame() { (void)onRender(nullptr); }

// Draws the same frame over a black background and then a white one. mergeScreenshotAlpha combines
// the two shots into the black shot, which is saved under the next name that doesn't exist yet in
// the user folder. Without a driver nothing is drawn.
void GGameApplication::takeTransparentScreenshot() {
    IGraphicsDriver* driver = m_engine ? m_engine->getVideoDriver() : nullptr;
    if (!driver)
        return;
    m_clearColor = 0;
    drawFrame();
    CRefHandle<CPixelImage> onBlack(driver->takeScreenshot());
    m_clearColor = 0xFFFFFFFFu;
    drawFrame();
    CRefHandle<CPixelImage> onWhite(driver->takeScreenshot());
    CVirtualFileSystem* files = m_engine->getFileSystem();
    if (!onBlack || !onWhite || !files || !m_contentManager)
        return;
    mergeScreenshotAlpha(*onBlack, *onWhite);
    const CStringW path =
        nextScreenshotPath(files->getUserFolder(), [files](const CStringW& name) { return files->exists(name, true); });
    if (!m_contentManager->save(ContentTypeImage, onBlack.get(), path, nullptr))
        log().log(CString("Can't save the screenshot: ") + CString(path), CLog::Warning);
}

// Reloads the object, upgrade and comics configuration. A missing upgrades or comics file leaves
// its current values.
void GGameApplication::reloadConfiguration() {
    CVirtualFileSystem* files = m_engine ? m_engine->getFileSystem() : nullptr;
    if (!files)
        return;
    // All four object files: the workers, trains and station items come
    // from the other three.
    m_objectsConfiguration->reload(files);
    // Opens one XML file and hands it to the reader only when it opened.
    auto read = [files](const char16_t* path, auto&& reader) {
        CRefHandle<CXmlStreamReader> xml(files->openXmlReader(CStringW(path)));
        if (xml)
            reader(*xml);
    };
    read(u"levels/common/UpgradesConfiguration.xml",
         [this](CXmlStreamReader& xml) { (void)m_upgradesConfiguration->readFromXml(xml); });
    read(u"scenes/ComicsConfiguration.xml",
         [this](CXmlStreamReader& xml) { (void)m_comicsConfiguration->readFromXml(xml); });
}

void GGameApplication::switchDictionary() {
    static const CStringW paths[] = {CStringW(u"../assets_en/strings/Dictionary.xml"),
                                     CStringW(u"../assets_ru/strings/Dictionary.xml")};
    // The choice flips between index 0 and 1, so repeated calls alternate between the two files.
    m_dictionaryChoice = 1 - m_dictionaryChoice;
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    CVirtualFileSystem* files = m_engine ? m_engine->getFileSystem() : nullptr;
    if (dictionary && files)
        (void)loadDictionaryFile(*files, *dictionary, paths[m_dictionaryChoice]);
    // Every text lays itself out again in the new language.
    for (SceneManager* manager : {m_sceneManager.get(), m_overlaySceneManager.get()}) {
        if (!manager)
            continue;
        CRefHandle<CEventDictionaryChanged> changed(new CEventDictionaryChanged());
        if (!manager->handleEvent(changed.get()))
            (void)manager->routeToChildren(1, changed.get());
    }
}

// ---------------------------------------------------------------------------
// Screen alignment and settings

void GGameApplication::alignGameScreen() {
    // Works out the scene manager's position and scale for the screen size, and the two bars that
    // fill the space the design ratio leaves. Without a scene manager or driver, or for an
    // unusable size, nothing changes.
    IGraphicsDriver* driver = m_engine ? m_engine->getVideoDriver() : nullptr;
    if (!m_sceneManager || !driver)
        return;
    const CSizeI screen = driver->screenSize();
    const GScreenAlignment a = alignScreen(screen.width, screen.height);
    if (!a.usable)
        return;
    if (a.stretched)
        log().log("Stretched", CLog::Info);
    m_firstBar = a.firstBar;
    m_secondBar = a.secondBar;
    m_sceneManager->setPosition(CVector3d(a.position.x, a.position.y, 0.0f));
    m_sceneManager->setScale(CVector3d(a.scale.x, a.scale.y, 1.0f));
    m_sceneManager->markTransformDirty();
    log().log(CString("Screen ratio: ") + a.screenRatio + ", UI ratio: " + a.designRatio + ", diff: " + a.difference,
              CLog::Info);
    log().log(CString("Game screen aligned. Scene pos: ") + a.position.x + "," + a.position.y +
                  "; Scale: " + a.scale.x + "," + a.scale.y,
              CLog::Info);
}

void GGameApplication::applyDictionaryCaption() {
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    // A missing key would read as "%TitleName%": never a caption.
    if (!m_engine || !dictionary || !dictionary->contains("TitleName"))
        return;
    const CStringW caption = dictionary->get("TitleName");
    // An empty caption is skipped too, so the window keeps its previous title.
    if (caption.empty())
        return;
    m_engine->setSetting("TitleCaption", caption);
    m_engine->setWindowTitle(caption);
}

CProfileParameters* GGameApplication::activeProfile() const {
    CProfileManager* profiles = m_engine ? m_engine->getProfileManager() : nullptr;
    return profiles ? profiles->getActiveProfile() : nullptr;
}

// A default size when there is no engine or no display mode list.
CSizeI GGameApplication::desktopSize() const {
    if (!m_engine || !m_engine->getDisplayModes())
        return {};
    const CDisplayMode& desktop = m_engine->getDisplayModes()->desktopMode();
    return {desktop.width, desktop.height};
}

CSizeI GGameApplication::playerWindowSize() const {
    const CProfileParameters* player = activeProfile();
    return chooseWindowSize(player && player->getBool("AutoWideMode"), desktopSize().width);
}

// Walks the scene stack from the top down, testing each scene's type, including derived types.
bool GGameApplication::isSceneOnStack(int32_t typeId) const {
    if (!m_sceneManager)
        return false;
    const CArray<BaseNode*>& scenes = m_sceneManager->getChildren();
    for (uint32_t i = scenes.size(); i-- > 0;)
        if (scenes[i]->isKindOf(typeId))
            return true;
    return false;
}

// Applies m_params to the engine. Callers set m_params first; a failure is only logged.
bool GGameApplication::recreateWindow() {
    if (!m_engine->applyCreationParameters(m_params)) {
        log().log("Can't recreate the window with the new settings", CLog::Error);
        return false;
    }
    return true;
}

// Volumes are percentages: a SoundVolume of 40 gives 0.4. With throttle on, that is further
// multiplied by the configured throttle value. Voices are never throttled; sounds, interface
// sounds and music are.
void GGameApplication::applySoundSettings(bool throttle) {
    CProfileParameters* active = activeProfile();
    CSoundCueManager* cues = m_engine ? m_engine->getSoundCueManager() : nullptr;
    // Before the first player the volumes are a new player's, so the music
    // keeps its level when that player comes.
    CProfileManager* profiles = m_engine ? m_engine->getProfileManager() : nullptr;
    const CProfileParameters* player = active ? active : profiles ? profiles->getNewProfileDefaults() : nullptr;
    if (!player || !cues)
        return;
    const bool soundOn = player->getBool("SoundOn");
    const bool musicOn = player->getBool("MusicOn");
    float soundsFactor = 1.0f;
    float musicFactor = 1.0f;
    if (throttle) {
        soundsFactor = m_globalConfig->QuestDialogueSoundsThrottleValue;
        musicFactor = m_globalConfig->QuestDialogueMusicThrottleValue;
    }
    const float soundVolume = soundOn ? player->getFloat("SoundVolume") * 0.01f : 0.0f;
    cues->setGroupVolume(soundVolume * soundsFactor, GroupSounds);
    cues->setGroupVolume(soundVolume * soundsFactor, GroupInterfaceSounds);
    cues->setGroupVolume(soundVolume, GroupVoices);
    const float musicVolume = musicOn ? player->getFloat("MusicVolume") * 0.01f : 0.0f;
    cues->setGroupVolume(musicVolume * musicFactor, GroupMusic);
    // Only a player's choice starts or stops the music.
    if (!active)
        return;
    // With music on, the menu music starts unless the play screen is on the stack. The music group
    // plays one cue at a time, so this replaces any running music.
    if (musicOn) {
        if (!isSceneOnStack(GameTypeIds::GamePlayScene))
            (void)cues->play(soundCueName(GSoundCue::MenuMusic), true, 0);
    } else {
        cues->stopGroup(GroupMusic);
    }
    if (!soundOn) {
        cues->stopGroup(GroupSounds);
        cues->stopGroup(GroupInterfaceSounds);
        cues->stopGroup(GroupVoices);
    }
}

// Recomputes the window size from the active player's wide mode. Only a windowed game is
// recreated; in full screen, m_params just carries the new size for later.
void GGameApplication::applyAutoWideMode() {
    if (!activeProfile() || !m_engine)
        return;
    m_windowSize = playerWindowSize();
    m_params.width = m_windowSize.width;
    m_params.height = m_windowSize.height;
    if (!m_params.fullScreen)
        (void)recreateWindow();
}

// Recreates the window only when full screen changed, or when the size changed while windowed. A
// window the desktop can't hold is refused, and m_params stays as it was. The cursor is reapplied
// either way.
void GGameApplication::applyPlayerVideoSettings() {
    CProfileParameters* player = activeProfile();
    if (!player || !m_engine)
        return;
    m_windowSize = playerWindowSize();
    const bool wantsFullScreen = player->getBool("FullScreen");
    const bool sizeDiffers = m_params.width != m_windowSize.width || m_params.height != m_windowSize.height;
    if (wantsFullScreen != m_params.fullScreen || (!wantsFullScreen && sizeDiffers)) {
        // A window only where the desktop allows one.
        if (wantsFullScreen || desktopAllowsWindow(desktopSize().height)) {
            m_params.width = m_windowSize.width;
            m_params.height = m_windowSize.height;
            m_params.fullScreen = wantsFullScreen;
            (void)recreateWindow();
        }
    }
    applyCursor();
}

// Going windowed on a desktop too small for a window is refused outright. Otherwise the window is
// recreated, and the choice is saved in the active player's profile.
void GGameApplication::setFullScreen(bool on) {
    if (!m_engine || (!on && !desktopAllowsWindow(desktopSize().height)))
        return;
    m_params.width = m_windowSize.width;
    m_params.height = m_windowSize.height;
    m_params.fullScreen = on;
    (void)recreateWindow();
    if (CProfileParameters* player = activeProfile()) {
        player->setBool("FullScreen", on);
        if (!player->save())
            log().log("Can't save the player's profile", CLog::Warning);
        applyCursor();
    }
}

// Acts only for an active player who didn't choose the system cursor. The full-screen and windowed
// modes each load their own image.
void GGameApplication::applyCursor() {
    CProfileParameters* player = activeProfile();
    ICursorControl* cursor = m_engine ? m_engine->getCursorControl() : nullptr;
    if (!player || player->getBool("WindowsCursor") || !cursor || !m_contentManager)
        return;
    const CStringW name(m_params.fullScreen ? u"scenes/CursorFullScreen.png" : u"scenes/CursorWindow.png");
    CRefHandle<IContent> content(m_contentManager->load(ContentTypeImage, name, false));
    if (const auto* image = dynamic_cast<const CPixelImage*>(content.get()))
        cursor->setImage(image, 2, 2);
}
