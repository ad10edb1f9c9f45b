/*
 * Sets up and runs a headless game world for the automatic player: either one it builds itself
 * from the asset folders, or a level a running game already shows and advances. open() must
 * succeed before loadLevel(): it makes the engine, file system, a single player profile,
 * scheduler, scene manager, the shared configurations, the templates and the play screen's layout.
 * attach() instead shares an existing level and a callback that moves its time. step() moves game
 * time by one of these two routes and adds it to m_elapsed, the clock the screen's caches compare
 * against. pressReachesLevel() uses the play screen's panels to decide whether a press lands on
 * the level.
 */
#include "tools/autoplay/AutoPlayWorld.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CLog.h"
#include "engine/core/CRandom.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/core/CVector3d.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/FilePaths.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/scene/CEventManagerAttached.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CSceneNodeProcessor.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/app/GGameApplication.h"
#include "game/app/main/GGameClasses.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/config/TabsConfiguration.h"
#include "game/config/UpgradesConfiguration.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"

#include <algorithm>

namespace {

// The level clock's own period: one update of the main loop per tick.
constexpr uint32_t kTickMs = GGameLevelScene::TickInterval;

// Every failure in this file is reported through the engine's log at error level before the call
// returns false.
void logError(const CString& line) { CLog::instance()->log(line, CLog::Error); }

} // namespace

AutoPlayWorld::AutoPlayWorld() = default;

// Teardown runs in reverse order of open(): the level is closed while its manager and rules still
// exist, and the scheduler is taken off the engine's listeners before it is destroyed.
AutoPlayWorld::~AutoPlayWorld() {
    closeLevel();
    m_screen.reset();
    m_templates.reset();
    if (m_engine) {
        if (m_scheduler)
            m_engine->removeListener(m_scheduler.get());
    }
    m_manager.reset();
    m_scheduler.reset();
    m_content.reset();
    if (m_game)
        m_game->release();
    // The global engine is cleared only while it is still this world's engine, so an engine
    // registered later keeps its place.
    if (m_engine && getEngineInstance() == m_engine.get())
        setEngineInstance(nullptr);
}

bool AutoPlayWorld::open(const std::string& assetsFolder, const std::string& sourceFolder, uint32_t seed) {
    // The engine is made global at once, because the node, content and manager code below looks it
    // up there.
    m_engine.reset(new CEngine(CEngineCreationParams()));
    setEngineInstance(m_engine.get());
    if (CRandom* random = CEngineManagers::instance().getRandom())
        random->seed(seed);

    CRefHandle<CVirtualFileSystem> files(new CVirtualFileSystem);
    // Both folders are required. Either one failing to mount stops open() before anything else is
    // created.
    if (!files->mountArchive(fromNativePath(assetsFolder), nullptr)) {
        logError(CString("Can't read the game's assets: ") + CString(assetsFolder.c_str()));
        return false;
    }
    if (!files->mountArchive(fromNativePath(sourceFolder), nullptr)) {
        logError(CString("Can't read the source folder: ") + CString(sourceFolder.c_str()));
        return false;
    }
    files->addRef();
    m_engine->setFileSystem(files.get());

    CNodeFactory* factory = CNodeFactory::getShared();
    registerStandardNodes(*factory);
    registerAllGameClasses();
    CRefHandle<CContentProcessorsManager> processors(new CContentProcessorsManager(files.get()));
    if (!CSceneNodeProcessor::registerWith(processors.get(), factory)) {
        logError("Can't read scene files");
        return false;
    }
    processors->addRef();
    m_engine->setContentProcessorsManager(processors.get());
    m_engine->createServices();

    // The level reads the active player's level index: one player of our own.
    auto* profiles = new CProfileManager(files.get());
    m_engine->setProfileManager(profiles);
    // The fresh manager holds only the profile just added, so index 0 makes that profile active.
    // loadLevel() writes its level index there.
    if (!profiles->addProfile(CStringW(u"Autoplay")) || !profiles->setActiveProfile(0))
        return false;

    m_content.reset(m_engine->createContentManager());
    m_scheduler.reset(m_engine->createScheduler());
    (void)m_engine->addListener(m_scheduler.get(), GGameApplication::SchedulerPriority);
    // The scene manager is never added as an engine listener. Its queue is drained through the
    // scheduler it is given on the next line.
    m_manager.reset(m_engine->createSceneManager());
    // The manager drains its queue from the scheduler; it takes no input, so
    // it does not listen to the engine (the update would only walk the
    // level's tree for nothing).
    m_manager->setScheduler(m_scheduler.get());

    // The game object holds the shared configurations the world asks for.
    m_game = new GGameApplication(GGameOptions());
    // The global and upgrade configurations are optional and skipped when their file is missing.
    // The object configurations and the build lists are required.
    CRefHandle<CXmlStreamReader> global(files->openXmlReader(CStringW(u"levels/common/GlobalConfig.xml")));
    if (global)
        (void)m_game->getGlobalConfig()->readFromXml(*global);
    ObjectsConfiguration* objects = m_game->getObjectsConfiguration();
    for (const char16_t* path : ObjectsConfiguration::FileNames) {
        CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(path)));
        if (!reader) {
            logError(CString("Can't read the shared configuration: ") + CString(CStringW(path)));
            return false;
        }
        (void)objects->readFromXml(*reader);
    }
    CRefHandle<CXmlStreamReader> upgrades(files->openXmlReader(CStringW(u"levels/common/UpgradesConfiguration.xml")));
    if (upgrades)
        (void)m_game->getUpgradesConfiguration()->readFromXml(*upgrades);
    // The build lists a player builds from, as the play screen reads them.
    CRefHandle<CXmlStreamReader> tabs(files->openXmlReader(CStringW(TabsConfiguration::FileName)));
    m_tabs.reset(new TabsConfiguration);
    if (!tabs || !m_tabs->readFromXml(*tabs)) {
        logError(CString("Can't read the build lists: ") + CString(CStringW(TabsConfiguration::FileName)));
        return false;
    }

    // The level's templates: the level's own collection where the assets
    // have one, else the game's.
    for (const char16_t* path : {u"levels/common/TemplateCollection.mscn", u"scenes/TemplateCollection.mscn"}) {
        if (!files->exists(CStringW(path), true))
            continue;
        m_templates.reset(m_content->loadNode<TemplateCollectionNode>(CStringW(path), false));
        if (m_templates)
            break;
    }
    if (!m_templates) {
        logError("Can't read the level's templates");
        return false;
    }
    m_manager->setTemplateCollection(m_templates.get());
    readPlayScreen(*m_content);
    return true;
}

void AutoPlayWorld::readPlayScreen(CContentManager& content) {
    // When the layout fails to load, m_screen stays empty and pressReachesLevel() lets every point
    // through.
    m_screen.reset(content.loadNode<GGamePlayScene>(CStringW(u"scenes/GamePlayScene.mscn"), false));
    if (!m_screen) {
        logError("Can't read the play screen's layout: every point of the screen reaches the level");
        return;
    }
    // The panels' positions are computed once here, because panelsCover() tests points against
    // them.
    m_screen->updateAbsoluteTransformation();
}

bool AutoPlayWorld::pressReachesLevel(int32_t x, int32_t y) const {
    if (!m_screen)
        return true;
    // A point counts only when it lies inside the screen's bounds and no panel covers it; negative
    // coordinates never count.
    const CVector3d screen = m_screen->getBounds();
    return x >= 0 && y >= 0 && float(x) < screen.x && float(y) < screen.y && !m_screen->panelsCover(float(x), float(y));
}

// Allows twice the level's total stage time, clamped between 10 minutes and 2 hours. For example,
// stages of 300 s and 600 s give 900,000 ms, doubled to 30 minutes. Negative stage times count as
// zero, and with no rules loaded the limit is 10 minutes.
uint64_t AutoPlayWorld::playLimitMs() const {
    constexpr uint64_t kShortest = 10 * 60 * 1000;
    constexpr uint64_t kLongest = 2 * 60 * 60 * 1000;
    uint64_t total = 0;
    if (m_configuration)
        for (uint32_t g = 0; g < m_configuration->getGroupCount(); ++g)
            total += uint64_t(std::max(m_configuration->getGroup(g)->Time, 0)) * 1000;
    return std::clamp(2 * total, kShortest, kLongest);
}

bool AutoPlayWorld::loadLevel(const std::string& levelFolder, int levelNumber) {
    closeLevel();
    if (!m_engine || !m_game)
        return false;
    CVirtualFileSystem* files = m_engine->getFileSystem();
    // The profile stores a zero-based index, so level 3 is written as 2.
    if (CProfileParameters* player = m_engine->getProfileManager()->getActiveProfile())
        player->setInt(kProgressLevelIndex, levelNumber - 1);

    std::string folder = levelFolder;
    // A trailing slash is added so the file names can be appended: "levels/a" becomes "levels/a/".
    // An empty folder stays empty, so the names resolve from the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const CStringW path = fromNativePath(folder);
    CRefHandle<CXmlStreamReader> rules(files->openXmlReader(path + u"LevelConfiguration.xml"));
    if (!rules) {
        logError(CString("Can't read the level's rules: ") + CString(folder.c_str()) + "LevelConfiguration.xml");
        return false;
    }
    m_configuration.reset(new LevelConfiguration);
    m_configuration->readFromXml(*rules);

    m_level.reset(m_content->loadNode<GGameLevelScene>(path + u"Level.mscn", false));
    // The scene file can load as a different node type; anything that is not a level scene is
    // dropped.
    if (!m_level || !m_level->isKindOf(GGameLevelScene::TypeId)) {
        logError(CString("Can't read the level scene: ") + CString(folder.c_str()) + "Level.mscn");
        m_level.reset();
        return false;
    }
    if (!m_level->hasTownHall()) {
        logError(CString("No Major Office found on the level: ") + CString(folder.c_str()));
        return false;
    }
    // The level start, as the play screen makes it: the level alone on its
    // manager, its rules, the controls' templates, the walk grid, the clock
    // running and the objectives counted.
    if (!m_manager->setScene(m_level.get(), CName()))
        return false;
    m_level->setBuildingsConfiguration(m_game->getObjectsConfiguration());
    m_level->setTabsConfiguration(m_tabs.get());
    m_level->setLevelConfiguration(m_configuration.get());
    const CRefHandle<CEventManagerAttached> attached(new CEventManagerAttached(m_manager.get()));
    // When the level does not pass the attached event on to its children, it handles the event
    // itself.
    if (!m_level->routeToChildren(CEventReceiver::HandleThenChildren, attached.get()))
        (void)m_level->handleEvent(attached.get());
    m_level->rebuildWalkGrid();
    m_level->setPausedFlag(false);
    // As the objectives screen closes: the random events start (paused until
    // the player's first click) and the objectives count.
    m_configuration->getRandomEvents()->startAll(m_level->getLevelReceiver(), m_scheduler.get());
    m_level->setObjectivesActive(true);
    m_level->recalculate();
    // The clock restarts with each level, so elapsed time is always measured from the level's
    // start.
    m_elapsed = 0;
    return true;
}

bool AutoPlayWorld::attach(GGameLevelScene* level, std::function<void(uint32_t)> advance) {
    closeLevel();
    // A level without rules or a town hall, or with no callback to move it, is refused and nothing
    // is kept.
    if (!level || !advance || !level->getLevelConfiguration() || !level->hasTownHall()) {
        logError("The level to play has no rules or no town hall");
        return false;
    }
    // The level and its rules are shared rather than loaded, so their owner keeps them after
    // closeLevel().
    m_level = CRefHandle<GGameLevelScene>::share(level);
    m_configuration = CRefHandle<LevelConfiguration>::share(level->getLevelConfiguration());
    m_advance = std::move(advance);
    m_elapsed = 0;
    // The play screen the level is shown in, where there is one: its panels
    // stand where the player sees them.
    for (BaseNode* up = level->getParent(); up; up = up->getParent())
        if (auto* shown = dynamic_cast<GGamePlayScene*>(up)) {
            m_screen = CRefHandle<GGamePlayScene>::share(shown);
            break;
        }
    if (!m_screen)
        if (CEngine* engine = findEngineInstance()) {
            const CRefHandle<CContentManager> content(engine->createContentManager());
            if (content)
                readPlayScreen(*content);
        }
    return true;
}

void AutoPlayWorld::closeLevel() {
    // An attached level belongs to its owner: its random events and manager are left untouched,
    // and only this world's references are dropped.
    if (m_advance) {
        // What was handed over stays as its owner has it.
        m_advance = nullptr;
        m_level.reset();
        m_configuration.reset();
        return;
    }
    if (m_configuration)
        m_configuration->getRandomEvents()->stopAll();
    if (m_level && m_manager)
        (void)m_manager->setScene(nullptr, CName());
    m_level.reset();
    m_configuration.reset();
    // Purging after the scene is removed lets the content manager drop what the closed level
    // loaded.
    if (m_content)
        m_content->purge();
}

void AutoPlayWorld::step(uint32_t ms) {
    // An attached world moves only through its owner's callback, by the whole amount in one call.
    if (m_advance) {
        m_advance(ms);
        m_elapsed += ms;
        return;
    }
    // Time is posted in ticks no longer than the level clock's period, with a shorter final tick.
    // A step of two and a half periods posts two full ticks and then a half tick.
    while (ms > 0) {
        const uint32_t tick = std::min(ms, kTickMs);
        const CRefHandle<CEventUpdate> update(new CEventUpdate(tick));
        (void)m_engine->postEvent(update.get());
        m_elapsed += tick;
        ms -= tick;
    }
}

GMajorOfficeNode* AutoPlayWorld::getTownHall() const {
    // Returns null when no level is loaded or when its town hall node is not a major office node.
    return m_level ? nodeCast<GMajorOfficeNode>(m_level->getTownHall()) : nullptr;
}
