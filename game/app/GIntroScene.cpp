/*
 * Runs the loading screen shown between screens. Each mode picks a fixed list of member-function
 * steps with weights, and update runs at most one step per call once more than 10 ms have built
 * up, adding that step's weight to the fraction the progress bar draws. onNavigationStarted may
 * first turn a map loading into an owed follow-up. It then stops the sound groups, picks a random
 * background, sets the driver's drop-source flag for the mode and chooses the list. Level steps
 * fill the level and play scene handles that startLevel hands on. Failing steps log and leave for
 * the map or the main menu.
 */
#include "game/app/GIntroScene.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CLog.h"
#include "engine/core/CRandom.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundPack.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/app/GGameApplication.h"
#include "game/app/GameTypeIds.h"
#include "game/app/IGameLevelScreens.h"
#include "game/config/ComicsConfiguration.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/UpgradesConfiguration.h"

namespace {

// The driver drops an image's pixels once its texture is made.
constexpr uint32_t kTextureFlagDropSource = 16;
// Level and comics loadings both clear this group's cues before loading their own pack.
constexpr int32_t kLevelSoundGroup = GGameApplication::GroupVoices;
// Steps run more than this many ms apart.
constexpr uint32_t kStepSpacingMs = 10;

using S = GIntroScene;
// Only the process's first main-menu loading comes here. It adds the common sound pack, the comics
// configuration and the game-retained common atlas to the three steps of kMainMenu. Its weights
// total 95.
constexpr GLoadingStep kFirstMainMenu[] = {
    {&S::loadCommonSoundPack, 20}, {&S::loadComicsConfiguration, 5}, {&S::loadCommonAtlas, 10},
    {&S::loadMainMenuAtlas, 20},   {&S::loadCollections, 30},        {&S::showMainMenu, 10},
};
// Weights total 60, so after the first step the bar is one third full.
constexpr GLoadingStep kMainMenu[] = {{&S::loadMainMenuAtlas, 20}, {&S::loadCollections, 30}, {&S::showMainMenu, 10}};
// Weights total 110; the map atlas alone fills 50/110 of the bar.
constexpr GLoadingStep kMap[] = {
    {&S::loadMapAtlas, 50}, {&S::loadHeadquartersAtlas, 20}, {&S::loadCollections, 30}, {&S::showMap, 10}};
// A forward level loading, with weights totalling 255. loadLevelScene and loadPlayScene must run
// before startLevel, which reads both handles.
constexpr GLoadingStep kLevel[] = {
    {&S::loadBuildingsAtlas, 30},       {&S::loadEnvironmentAtlases, 30}, {&S::loadGameMenuAtlas, 30},
    {&S::loadObjectivesMenuAtlas, 10},  {&S::loadLevelAtlas, 10},         {&S::loadLevelSoundPack, 15},
    {&S::loadObjectsConfiguration, 10}, {&S::loadLevelCollections, 30},   {&S::loadCollections, 30},
    {&S::loadLevelScene, 30},           {&S::loadPlayScene, 20},          {&S::startLevel, 10},
};
// Used for a backward navigation into a level. It reloads only the objects configuration and the
// two scenes before starting.
constexpr GLoadingStep kLevelAgain[] = {
    {&S::loadObjectsConfiguration, 10}, {&S::loadLevelScene, 30}, {&S::loadPlayScene, 20}, {&S::startLevel, 10}};
constexpr GLoadingStep kTownHall[] = {
    {&S::loadHeadquartersAtlas, 30}, {&S::loadCollections, 20}, {&S::showHeadquarters, 10}};
// Weights total 145; the comics atlases and sound pack are chosen by the episode in m_name.
constexpr GLoadingStep kComics[] = {
    {&S::loadCollections, 50}, {&S::loadComicsAtlases, 30}, {&S::loadComicsSoundPack, 15},
    {&S::loadComicsScene, 30}, {&S::showComics, 20},
};
// This mode is pushed over a screen: update and onNavigationFinished never purge content in it.
constexpr GLoadingStep kComicsOver[] = {{&S::loadComicsScene, 30}, {&S::showComics, 30}};

// N is deduced from the array, so a step count can never disagree with its table.
template <size_t N> const GLoadingStep* list(const GLoadingStep (&steps)[N], uint32_t& count) {
    count = N;
    return steps;
}

// May be null; every helper below checks it before use.
CEngine* engine() { return findEngineInstance(); }

IGraphicsDriver* driver() {
    CEngine* e = engine();
    return e ? e->getVideoDriver() : nullptr;
}

// Null when no game application exists, which makes load return an empty handle.
CContentManager* contentManager() {
    GGameApplication* game = GGameApplication::instance();
    return game ? game->getContentManager() : nullptr;
}

// An empty handle means no content manager or a failed load; callers test the handle.
CRefHandle<IContent> load(uint32_t type, const CStringW& path) {
    CContentManager* content = contentManager();
    return CRefHandle<IContent>(content ? content->load(type, path, false) : nullptr);
}

// Gets the SceneNode behind the loaded content through a cross-cast to BaseNode; a non-node
// content gives a null dynamic_cast.
CRefHandle<SceneNode> loadScene(const CStringW& path) {
    CRefHandle<IContent> loaded = load(ContentTypeSceneNode, path);
    return CRefHandle<SceneNode>::share(nodeCast<SceneNode>(dynamic_cast<BaseNode*>(loaded.get())));
}

// Runs before each step (outside comics-over mode) and after a navigation finishes.
void purgeContent() {
    if (CContentManager* content = contentManager())
        content->purge();
}

CLog& introLog() { return *CLog::instance(); }

} // namespace

GIntroScene::GIntroScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBaseSceneNode(contentName, parent, sceneManager) {}

BaseNode* GIntroScene::create(const CObjectName& name) { return new GIntroScene(name, nullptr, nullptr); }

const CStringW& GIntroScene::getTypeName() const {
    static const CStringW name(u"GIntroScene");
    return name;
}

const CStringW& GIntroScene::getClassName() const { return GIntroScene::getTypeName(); }

BaseNode* GIntroScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GIntroScene>(parent, sceneManager);
}

void GIntroScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBaseSceneNode::copyFrom(source, sceneManager);
}

// Caches the progress and background nodes one level under the "Scene" child. It then builds the
// 1-based level paths from the profile: index 0 gives "levels/level1/", "atlases/Level1.xml" and
// "sounds/SoundPackLevel1.xml". With no active profile, m_levelIndex stays -1 and the paths stay
// empty.
void GIntroScene::onLoaded() {
    BaseNode* scene = findChild(CName("Scene"), 1);
    if (scene) {
        m_progressBg = scene->findChild(CName("ProgressBg"), 1);
        m_progress = scene->findChild(CName("Progress"), 1);
        m_background = nodeCast<SpriteNode>(scene->findChild(CName("Bg"), 1));
    }
    CEngine* e = engine();
    CProfileManager* profiles = e ? e->getProfileManager() : nullptr;
    if (CProfileParameters* player = profiles ? profiles->getActiveProfile() : nullptr) {
        m_levelIndex = player->getInt(kProgressLevelIndex);
        const int32_t n = m_levelIndex + 1;
        m_levelFolder = CStringW(u"levels/level") + n + u"/";
        m_levelAtlasPath = CStringW(u"atlases/Level") + n + u".xml";
        m_levelSoundPackPath = CStringW(u"sounds/SoundPackLevel") + n + u".xml";
    }
    // Keeps the engine running while the window is inactive, so loading goes on. Steps that show
    // the next screen switch this off again.
    setKeepRunning(true);
}

// `flag` becomes the second argument of the final navigateToFile or navigateTo.
void GIntroScene::setMode(int32_t mode, const CStringW& name, int32_t flag) {
    m_mode = mode;
    m_name = name;
    m_navigationFlag = flag != 0;
}

// An unknown mode gives null and a count of 0. update then runs nothing, and the bar stays
// untouched because the total weight is 0.
const GLoadingStep* GIntroScene::stepList(int32_t mode, bool forward, bool firstRun, uint32_t& count) {
    switch (mode) {
    case IntroMainMenu:
        return firstRun ? list(kFirstMainMenu, count) : list(kMainMenu, count);
    case IntroMap:
        return list(kMap, count);
    case IntroLevel:
        return forward ? list(kLevel, count) : list(kLevelAgain, count);
    case IntroTownHall:
        return list(kTownHall, count);
    case IntroComics:
        return list(kComics, count);
    case IntroComicsOver:
        return list(kComicsOver, count);
    default:
        count = 0;
        return nullptr;
    }
}

// Map, and any value the switch does not list, leads to the map loading.
int32_t introModeOf(const GLevelFollowUp& followUp) {
    switch (followUp.next) {
    case GLevelFollowUp::Comic:
        return IntroComics;
    case GLevelFollowUp::TownHall:
        return IntroTownHall;
    case GLevelFollowUp::MainMenu:
        return IntroMainMenu;
    case GLevelFollowUp::Map:
        break;
    }
    return IntroMap;
}

// Leaves the mode as it is unless a profile and the application exist and the profile owes a
// follow-up.
void GIntroScene::leadToOwedFollowUp() {
    CEngine* e = engine();
    CProfileManager* profiles = e ? e->getProfileManager() : nullptr;
    CProfileParameters* player = profiles ? profiles->getActiveProfile() : nullptr;
    GGameApplication* game = GGameApplication::instance();
    if (!player || !game || !isLevelFollowUpOwed(*player))
        return;
    const GlobalConfig* config = game->getGlobalConfig();
    const GLevelFollowUp followUp =
        takeLevelFollowUp(*player, game->getComicsConfiguration(), config ? config->AllowHQUpgradeFromLevel : 0);
    (void)player->save();
    m_mode = introModeOf(followUp);
    // For a comic follow-up this path is what the comics steps load; for other follow-ups it is
    // whatever followUp.comicPath holds.
    m_name = CStringW(followUp.comicPath);
}

bool GIntroScene::onNavigationStarted(CEventSceneChangeStarted* event) {
    GBaseSceneNode::onNavigationStarted(event);
    // Events that do not show this screen change nothing here and report false.
    if (!isShownBy(event))
        return false;
    // A player who left a won level before its result led on (a restart,
    // the map or the menu from its pause menu, a quit) meets what the result
    // would have led to on the next way to the map: the comic of the level
    // it opened, the town hall, or the final credits.
    if (m_mode == IntroMap)
        leadToOwedFollowUp();
    // All four groups are stopped, so nothing from the previous screen keeps playing during
    // loading.
    CEngine* e = engine();
    if (CSoundCueManager* cues = e ? e->getSoundCueManager() : nullptr)
        for (int32_t group : {GGameApplication::GroupMusic, GGameApplication::GroupSounds,
                              GGameApplication::GroupInterfaceSounds, GGameApplication::GroupVoices})
            cues->stopGroup(group);

    GGameApplication* game = GGameApplication::instance();
    const GlobalConfig* config = game ? game->getGlobalConfig() : nullptr;
    if (m_background && config && !config->IntroSceneBackgrounds.empty()) {
        CRandom* random = CEngineManagers::instance().getRandom();
        const uint32_t count = config->IntroSceneBackgrounds.size();
        // With 3 backgrounds and nextFast returning 7, index 7 % 3 = 1 is used. Without a random
        // source the first one is used.
        const uint32_t i = random ? random->nextFast() % count : 0;
        CRefHandle<IContent> loaded =
            load(ContentTypeAtlasTexture, CStringW(u"scenes/Loading/") + config->IntroSceneBackgrounds[i]);
        // A background path that does not load an atlas texture leaves the sprite's current
        // texture.
        if (auto* texture = dynamic_cast<CAtlasTexture*>(loaded.get()))
            m_background->setAtlasTexture(texture);
    }
    // The images of the town hall screen and the comics stay in memory
    // with their textures; the other screens drop them.
    if (IGraphicsDriver* d = driver())
        d->setTextureFlag(kTextureFlagDropSource, m_mode == IntroTownHall || m_mode == IntroComics);

    // The mode is tested first, so only a main-menu loading consumes the first-visit mark.
    const bool firstRun = m_mode == IntroMainMenu && game && game->takeFirstMainMenuVisit();
    // The counters are reset before the total is summed, so a reused screen starts its bar empty.
    m_steps = stepList(m_mode, event->isForward(), firstRun, m_stepCount);
    m_doneWeight = 0.0f;
    m_nextStep = 0;
    m_totalWeight = 0.0f;
    for (uint32_t i = 0; i < m_stepCount; ++i)
        m_totalWeight += m_steps[i].weight;
    updateProgressBar();
    return true;
}

bool GIntroScene::onNavigationFinished(CEventSceneChangeFinished* event) {
    GBaseSceneNode::onNavigationFinished(event);
    // Comics-over mode keeps its step clock, purges nothing and reports false.
    if (!isShownBy(event) || m_mode == IntroComicsOver)
        return false;
    // The first step then waits a full spacing after the transition ends.
    m_stepClock = 0;
    GGameApplication* game = GGameApplication::instance();
    // Only a forward navigation drops the overlay scene and the main manager's templates;
    // loadCollections sets templates again.
    if (event->isForward() && game) {
        if (SceneManager* overlay = game->getOverlaySceneManager())
            (void)overlay->setScene(nullptr);
        if (SceneManager* main = game->getSceneManager())
            main->setTemplateCollection(nullptr);
    }
    purgeContent();
    return true;
}

bool GIntroScene::update(uint32_t elapsed) {
    (void)GBaseSceneNode::update(elapsed);
    // A step may replace the whole stack, this screen included.
    CRefHandle<GIntroScene> self(CRefHandle<GIntroScene>::share(this));
    // Time builds up across calls.
    m_stepClock += elapsed;
    // Strictly greater: at 16 ms per call each call runs one step. At 5 ms per call the clock
    // reaches 15 on the third call, so steps run every third update.
    if (m_stepClock > kStepSpacingMs) {
        m_stepClock = 0;
        if (m_mode != IntroComicsOver)
            purgeContent();
        if (m_steps && m_nextStep < m_stepCount) {
            // The index advances before the step runs, so a step that jumps it to m_stepCount
            // (leaveToMap) is not undone. The weight is added even when the step failed.
            const GLoadingStep& step = m_steps[m_nextStep++];
            (this->*step.run)();
            m_doneWeight += step.weight;
        }
    }
    updateProgressBar();
    return true;
}

// Does nothing until a list with weight is chosen, or when the bar nodes are missing.
void GIntroScene::updateProgressBar() {
    if (m_totalWeight == 0.0f || !m_progress || !m_progressBg)
        return;
    const CVector3d& full = m_progressBg->getBounds();
    // Width is done/total times the background width: 20/60 after kMainMenu's first step gives one
    // third. Height and depth are copied from the background.
    m_progress->setBounds(CVector3d(m_doneWeight / m_totalWeight * full.x, full.y, full.z));
    // The fill is a frame with rounded ends: narrower than its two ends it
    // would draw them crossed over the bar's left end, so an empty bar shows
    // no fill (the first step of every list fills more than the ends take).
    m_progress->setVisible(m_doneWeight > 0.0f);
    // Marked dirty and recomputed at once, so the new width is used from this update on.
    m_progress->markTransformDirty();
    m_progress->updateAbsoluteTransformation();
}

// Does nothing when no engine exists.
void GIntroScene::setKeepRunning(bool on) {
    if (CEngine* e = engine())
        e->setRunWhenInactive(on);
}

// ---------------------------------------------------------------------------
// Steps

void GIntroScene::loadAtlases(std::initializer_list<CStringW> paths, bool forGame) {
    // Forces drop-source on for the loads, then restores the value set by onNavigationStarted for
    // the mode.
    IGraphicsDriver* d = driver();
    const bool previous = d && d->textureFlag(kTextureFlagDropSource);
    if (d)
        d->setTextureFlag(kTextureFlagDropSource, true);
    for (const CStringW& path : paths) {
        CRefHandle<IContent> collection = load(ContentTypeAtlasCollection, path);
        // A collection that fails to load is skipped without a message.
        if (!collection)
            continue;
        GGameApplication* game = GGameApplication::instance();
        // The common atlas is held by the game application; the others are held by this screen for
        // as long as it lives.
        if (forGame && game)
            game->retain(collection.get());
        else
            retain(collection.get());
    }
    if (d)
        d->setTextureFlag(kTextureFlagDropSource, previous);
}

// Loads a sound pack and registers its cues with the engine's cue manager when both exist.
void GIntroScene::loadSoundPack(const CStringW& path) {
    CRefHandle<IContent> loaded = load(ContentTypeSoundPack, path);
    CEngine* e = engine();
    // A file that is there but does not read has been told of already.
    const CVirtualFileSystem* files = e ? e->getFileSystem() : nullptr;
    // Warns only when the file is absent.
    if (!loaded && files && !files->exists(path, true))
        introLog().log(u"Sound pack missing, its sounds stay silent: " + path, CLog::Warning);
    if (auto* pack = dynamic_cast<SoundPack*>(loaded.get()); pack && e && e->getSoundCueManager())
        pack->registerCues(e->getSoundCueManager());
}

// Each call first loads the particle collection and has this screen retain it. A missing manager,
// or content that is not a template collection, leaves the manager's current collection in place.
void GIntroScene::loadTemplates(const CStringW& path, SceneManager* manager) {
    retain(load(ContentTypeParticleCollection, CStringW(u"scenes/ParticleCollection.xml")).get());
    CRefHandle<IContent> loaded = load(ContentTypeSceneNode, path);
    auto* templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(loaded.get()));
    if (templates && manager)
        manager->setTemplateCollection(templates);
}

void GIntroScene::loadCommonSoundPack() { loadSoundPack(CStringW(u"sounds/SoundPack.xml")); }

// A missing file or missing application leaves the comics configuration unchanged; the read result
// is ignored.
void GIntroScene::loadComicsConfiguration() {
    CEngine* e = engine();
    GGameApplication* game = GGameApplication::instance();
    CVirtualFileSystem* files = e ? e->getFileSystem() : nullptr;
    if (!files || !game)
        return;
    CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(u"scenes/ComicsConfiguration.xml")));
    if (reader)
        (void)game->getComicsConfiguration()->readFromXml(*reader);
}

void GIntroScene::loadCommonAtlas() { loadAtlases({CStringW(u"atlases/Common.xml")}, true); }
void GIntroScene::loadMainMenuAtlas() { loadAtlases({CStringW(u"atlases/MainMenu.xml")}, false); }
void GIntroScene::loadMapAtlas() { loadAtlases({CStringW(u"atlases/MapMenu.xml")}, false); }
void GIntroScene::loadHeadquartersAtlas() { loadAtlases({CStringW(u"atlases/HQ.xml")}, false); }
void GIntroScene::loadBuildingsAtlas() { loadAtlases({CStringW(u"atlases/Buildings.xml")}, false); }
// Both environment atlases load in one step, weighted 30.
void GIntroScene::loadEnvironmentAtlases() {
    loadAtlases({CStringW(u"atlases/Env1.xml"), CStringW(u"atlases/Env2.xml")}, false);
}
void GIntroScene::loadGameMenuAtlas() { loadAtlases({CStringW(u"atlases/GameMenu.xml")}, false); }
void GIntroScene::loadObjectivesMenuAtlas() { loadAtlases({CStringW(u"atlases/ObjMenu.xml")}, false); }
// Uses the path built in onLoaded, which is empty without a profile.
void GIntroScene::loadLevelAtlas() { loadAtlases({m_levelAtlasPath}, false); }

void GIntroScene::loadCollections() {
    GGameApplication* game = GGameApplication::instance();
    // Templates go to the main scene manager; loadLevelCollections sends the level's templates to
    // the overlay manager.
    loadTemplates(CStringW(u"scenes/TemplateCollection.mscn"), game ? game->getSceneManager() : nullptr);
}

void GIntroScene::loadLevelCollections() {
    GGameApplication* game = GGameApplication::instance();
    loadTemplates(CStringW(u"levels/common/TemplateCollection.mscn"), game ? game->getOverlaySceneManager() : nullptr);
}

// The group's previous cues are removed even when the new pack fails to load.
void GIntroScene::loadLevelSoundPack() {
    CEngine* e = engine();
    if (CSoundCueManager* cues = e ? e->getSoundCueManager() : nullptr)
        cues->removeGroupCues(kLevelSoundGroup);
    loadSoundPack(m_levelSoundPackPath);
}

// The objects configuration is cleared, then each listed file is read in order, with missing files
// skipped. Upgrades are read over the current upgrades configuration without clearing it.
void GIntroScene::loadObjectsConfiguration() {
    CEngine* e = engine();
    GGameApplication* game = GGameApplication::instance();
    CVirtualFileSystem* files = e ? e->getFileSystem() : nullptr;
    if (!files || !game)
        return;
    ObjectsConfiguration* objects = game->getObjectsConfiguration();
    objects->clear();
    for (const char16_t* path : ObjectsConfiguration::FileNames) {
        CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(path)));
        if (reader)
            (void)objects->readFromXml(*reader);
    }
    CRefHandle<CXmlStreamReader> upgrades(files->openXmlReader(CStringW(u"levels/common/UpgradesConfiguration.xml")));
    if (upgrades)
        (void)game->getUpgradesConfiguration()->readFromXml(*upgrades);
}

// Jumping the step index to the end stops the rest of this list before the map loading takes over.
void GIntroScene::leaveToMap() {
    m_nextStep = m_stepCount;
    (void)goToIntro(IntroMap, CStringW(), 0);
}

void GIntroScene::loadLevelScene() {
    // Cleared first, so a failed load leaves no earlier scene for startLevel.
    m_levelScene.reset();
    // A level won and then played again from its pause menu has already
    // moved the player on to the next one; the level played is this one.
    if (CEngine* e = engine(); e && m_levelIndex >= 0 && e->getProfileManager()) {
        CProfileParameters* player = e->getProfileManager()->getActiveProfile();
        if (player && player->getInt(kProgressLevelIndex) != m_levelIndex) {
            player->setInt(kProgressLevelIndex, m_levelIndex);
            (void)player->save();
        }
    }
    const CStringW path = m_levelFolder + u"Level.mscn";
    CRefHandle<SceneNode> scene = loadScene(path);
    // The scene must load, be a level scene, expose the start interface and have a town hall. Each
    // failure logs and leaves for the map.
    if (!scene || !scene->isKindOf(GameTypeIds::GameLevelScene)) {
        introLog().log(CString("Unable to load level scene: ") + CString(path), CLog::Error);
        leaveToMap();
        return;
    }
    const auto* level = dynamic_cast<const ILevelSceneStart*>(scene.get());
    if (!level) {
        introLog().log(CString("The level scene cannot be started (its class has no start interface): ") +
                           CString(path),
                       CLog::Error);
        leaveToMap();
        return;
    }
    if (!level->hasTownHall()) {
        introLog().log(CString("No Major Office found on the level: ") + CString(path), CLog::Error);
        leaveToMap();
        return;
    }
    m_levelScene = scene;
}

// The play scene must load, be of the play-scene type and expose IPlaySceneStart. Otherwise the
// screen logs and leaves for the map.
void GIntroScene::loadPlayScene() {
    m_playScene.reset();
    CRefHandle<IContent> loaded = load(ContentTypeSceneNode, CStringW(u"scenes/GamePlayScene.mscn"));
    auto* node = dynamic_cast<BaseNode*>(loaded.get());
    if (!node) {
        introLog().log("Unable to load GamePlayScene.mscn", CLog::Error);
        leaveToMap();
        return;
    }
    if (!node->isKindOf(GameTypeIds::GamePlayScene)) {
        introLog().log("Unable to identify GamePlayScene.mscn", CLog::Error);
        leaveToMap();
        return;
    }
    if (!dynamic_cast<IPlaySceneStart*>(node)) {
        introLog().log("GamePlayScene.mscn cannot start a level (its class has no start interface)", CLog::Error);
        leaveToMap();
        return;
    }
    m_playScene = CRefHandle<SceneNode>::share(nodeCast<SceneNode>(node));
}

// With a missing scene it does nothing, since the step that failed has already left for the map.
void GIntroScene::startLevel() {
    auto* play = dynamic_cast<IPlaySceneStart*>(m_playScene.get());
    if (!play || !m_levelScene || !m_levelScene->isKindOf(GameTypeIds::GameLevelScene))
        return;
    // Turned off before the level starts, so it is no longer forced on once play begins.
    setKeepRunning(false);
    // A play screen refusing the level has said why.
    if (!play->startLevel(m_levelFolder, m_levelScene.get())) {
        leaveToMap();
        return;
    }
    (void)navigateTo(m_playScene.get(), false, CName("NavFrom"), CName("NavTo"));
}

// On success the steps end there. On failure the screen logs and falls back through
// leaveForMissingScreen.
void GIntroScene::showFile(const char16_t* path) {
    setKeepRunning(false);
    if (navigateToFile(CStringW(path), m_navigationFlag, CName("NavFrom"), CName("NavTo")))
        return;
    introLog().log(CString("Unable to show the next screen: ") + CString(CStringW(path)), CLog::Error);
    leaveForMissingScreen();
}

// In main-menu mode the steps just stop and no navigation follows.
void GIntroScene::leaveForMissingScreen() {
    m_nextStep = m_stepCount;
    // Pushed over a screen: back to it. Otherwise the screen before is gone,
    // and the main menu is the way back; without a main menu there is no
    // screen to go to.
    if (m_mode == IntroComicsOver)
        (void)navigateBack(1, CName("NavFrom"), CName("NavTo"));
    else if (m_mode != IntroMainMenu)
        (void)goToIntro(IntroMainMenu, CStringW(), 0);
}

void GIntroScene::showMainMenu() { showFile(u"scenes/MainMenuScene.mscn"); }
void GIntroScene::showMap() { showFile(u"scenes/MapNewScene.mscn"); }
void GIntroScene::showHeadquarters() { showFile(u"scenes/HeadquartersScene.mscn"); }

// With no '/' past index 5 the result is empty. For "comics/ab/Scene.mscn" the slash is at 9 and
// 'b' is not a digit, so start becomes 8 and the result is "b".
CStringW GIntroScene::comicsEpisode(const CStringW& name) {
    const int slash = name.findLast(u'/');
    if (slash <= 5)
        return CStringW();
    int start = slash;
    while (start > 0 && name[uint32_t(start - 1)] >= u'0' && name[uint32_t(start - 1)] <= u'9')
        --start;
    if (start == slash)
        start = slash - 1;
    return name.subString(start, slash - start);
}

// Comics.xml always loads; an episode adds its own ComicsN.xml.
void GIntroScene::loadComicsAtlases() {
    const CStringW episode = comicsEpisode(m_name);
    if (episode.empty())
        loadAtlases({CStringW(u"atlases/Comics.xml")}, false);
    else
        loadAtlases({CStringW(u"atlases/Comics.xml"), CStringW(u"atlases/Comics") + episode + u".xml"}, false);
}

// The voices cues are cleared even when no episode pack follows.
void GIntroScene::loadComicsSoundPack() {
    CEngine* e = engine();
    if (CSoundCueManager* cues = e ? e->getSoundCueManager() : nullptr)
        cues->removeGroupCues(kLevelSoundGroup);
    const CStringW episode = comicsEpisode(m_name);
    if (!episode.empty())
        loadSoundPack(CStringW(u"sounds/SoundPackComics") + episode + u".xml");
}

// m_name holds the comic path set by setMode or by leadToOwedFollowUp.
void GIntroScene::loadComicsScene() { m_comicsScene = loadScene(m_name); }

// Without a loaded comic the screen logs and falls back. The handle is released after navigating.
void GIntroScene::showComics() {
    if (!m_comicsScene) {
        setKeepRunning(false);
        introLog().log(CString("Unable to show the next screen: ") + CString(m_name), CLog::Error);
        leaveForMissingScreen();
        return;
    }
    (void)navigateTo(m_comicsScene.get(), m_navigationFlag, CName("NavFrom"), CName("NavTo"));
    m_comicsScene.reset();
    setKeepRunning(false);
}
