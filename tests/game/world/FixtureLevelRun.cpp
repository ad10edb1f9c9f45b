/*
 * Builds a full engine stack for tests: a virtual file system mounted on the source tree and its
 * assets, an engine, content processors and a content manager, with the game's node classes
 * registered on the shared factory. start loads a template collection and a level scene, puts the
 * scene on a LevelRunManager and starts it as the play screen does. LevelRunManager records every
 * game-mask event id in all and keeps those posted to itself in posted instead of queuing them.
 * clickField uses the scene directly, so it needs a successful start. The destructor stops random
 * events, detaches the scene and collection from the manager, and clears the engine instance.
 */
#include "tests/game/world/FixtureLevelRun.h"

#include "engine/core/CEngineCreationParams.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/FilePaths.h"
#include "engine/io/IReadableFile.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CSceneNodeProcessor.h"
#include "game/config/RandomEvents.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GPolygonNode.h"
#include "game/nodes/GSelfDestructNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GDilizhansNode.h"
#include "game/world/GGertrudaNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GTrainNode.h"
#include "game/world/GWGridNode.h"
#include "game/world/GWorkerNode.h"

LevelRunManager::LevelRunManager() : SceneManager(CObjectName(), nullptr, nullptr) {
    // The manager's mask now includes the game bit, the same bit that handleEvent and queueEvent
    // test for.
    setMask(getMask() | CEvent::MaskGame);
}

bool LevelRunManager::handleEvent(CEvent* event) {
    // A game event handed on directly is recorded and consumed by returning true. A null event or
    // any other event goes to the base manager.
    if (event && (event->getMask() & CEvent::MaskGame)) {
        all.push_back(event->getType());
        return true;
    }
    return SceneManager::handleEvent(event);
}

void LevelRunManager::queueEvent(CEventReceiver* receiver, int phase, CEvent* event) {
    // Every queued game event is recorded in all, whatever its receiver. Only those queued for the
    // manager itself are held back; game events for other receivers still reach the base queue.
    if (event && (event->getMask() & CEvent::MaskGame)) {
        all.push_back(event->getType());
        // What the level posts to its parent goes no further: the play
        // screen would take it.
        if (receiver == this) {
            // The handle in posted keeps the event for ids and the tests to read; returning here
            // means it is never queued.
            posted.push_back(CRefHandle<CEvent>::share(event));
            return;
        }
    }
    SceneManager::queueEvent(receiver, phase, event);
}

// Both bounds are inclusive: ids(100, 199) keeps posted ids 100 and 199 but not 200. Results come
// in posting order, duplicates included.
std::vector<int> LevelRunManager::ids(int low, int high) const {
    std::vector<int> out;
    for (const auto& event : posted)
        if (event->getType() >= low && event->getType() <= high)
            out.push_back(event->getType());
    return out;
}

// The initialisers run in header declaration order, so files exists before processors and content
// are given files.get(), and processors exists before content.
FixtureLevelRun::FixtureLevelRun(IGraphicsDriver* videoDriver)
    : root(BM_SOURCE_DIR), driver(CRefHandle<IGraphicsDriver>::share(videoDriver)), files(new CVirtualFileSystem),
      engine(new CEngine(CEngineCreationParams())), processors(new CContentProcessorsManager(files.get())),
      content(new CContentManager(videoDriver, files.get(), processors.get())), manager(new LevelRunManager),
      objects(new ObjectsConfiguration), tabs(new TabsConfiguration), rules(new LevelConfiguration) {
    // Two mounts let relative paths resolve below the repository root or below its assets folder.
    // Mount results are ignored; a missing folder shows up later as a failed load in start.
    static_cast<void>(files->mountArchive(fromNativePath(root), nullptr));
    static_cast<void>(files->mountArchive(fromNativePath(root + "/assets"), nullptr));
    files->addRef();
    engine->setFileSystem(files.get());
    // Makes this engine the process-wide instance; the destructor sets it back to null.
    setEngineInstance(engine.get());
    CNodeFactory* factory = CNodeFactory::getShared();
    registerStandardNodes(*factory);
    // Each name and factory function pair is registered on the shared factory, alongside the
    // standard nodes, so scene files can name these game classes.
    const struct {
        const char16_t* name;
        BaseNode* (*create)(const CObjectName&);
    } classes[] = {
        {u"GGameLevelScene", &GGameLevelScene::create},
        {u"GBuildingNode", &GBuildingNode::create},
        {u"GMajorOfficeNode", &GMajorOfficeNode::create},
        {u"GOnRoadLocationNode", &GOnRoadLocationNode::create},
        {u"GWGridNode", &GWGridNode::create},
        {u"GRailRoadNode", &GRailRoadNode::create},
        {u"GTrainNode", &GTrainNode::create},
        {u"GWorkerNode", &GWorkerNode::create},
        {u"GDilizhansNode", &GDilizhansNode::create},
        {u"GGertrudaNode", &GGertrudaNode::create},
        {u"GPolygonNode", &GPolygonNode::create},
        {u"GSelfDestructNode", &GSelfDestructNode::create},
    };
    for (const auto& entry : classes)
        static_cast<void>(factory->registerNodeClass(CStringW(entry.name), entry.create));
    // Connects the factory to the content processors that loadNode uses for the collection and the
    // level scene in start.
    static_cast<void>(CSceneNodeProcessor::registerWith(processors.get(), factory));
}

FixtureLevelRun::~FixtureLevelRun() {
    // The rules are only attached once start gets past setScene, so a failed start skips this.
    // Random events are stopped first, while the scene and its configuration still exist.
    if (scene && scene->getLevelConfiguration())
        scene->getLevelConfiguration()->getRandomEvents()->stopAll();
    // The scene is detached from the manager before its handle is reset, and the template
    // collection likewise. The engine instance is cleared last.
    static_cast<void>(manager->setScene(nullptr));
    scene.reset();
    manager->setTemplateCollection(nullptr);
    collection.reset();
    setEngineInstance(nullptr);
}

bool FixtureLevelRun::start(const std::vector<std::pair<const char*, const char*>>& templates,
                            const char16_t* collectionFile) {
    // The collection is loaded and set on the manager before the level scene is read.
    collection.reset(content->loadNode<TemplateCollectionNode>(CStringW(collectionFile), false));
    if (!collection)
        return false;
    // The handles filled so far stay set when start later fails; the destructor releases them.
    manager->setTemplateCollection(collection.get());
    scene.reset(content->loadNode<GGameLevelScene>(levelFolder + u"Level.mscn", false));
    if (!scene)
        return false;
    // A second file system, over assets only, feeds the objects and tabs configurations. The
    // level's rules are read through files instead, relative to levelFolder.
    CRefHandle<CVirtualFileSystem> shared{new CVirtualFileSystem};
    static_cast<void>(shared->mountArchive(fromNativePath(root + "/assets"), nullptr));
    objects->reload(shared.get());
    // The game's build lists, as the play screen reads them.
    if (CRefHandle<CXmlStreamReader> lists(shared->openXmlReader(CStringW(TabsConfiguration::FileName))); lists)
        (void)tabs->readFromXml(*lists);
    // Unlike the tabs, a missing LevelConfiguration.xml makes start return false.
    CRefHandle<IReadableFile> file(files->openForRead(levelFolder + u"LevelConfiguration.xml"));
    if (!file)
        return false;
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(file.get()));
    rules->readFromXml(*reader);
    // Each pair names a child of the scene. A name with no matching building node is skipped
    // without error.
    for (const auto& [name, record] : templates)
        if (GBuildingNode* node = place(name))
            node->setTemplateName(CName(record));

    // As the play screen starts a level: on the manager, then the rules.
    if (!manager->setScene(scene.get()))
        return false;
    // Exactly one 20 ms tick. It runs after the scene is on the manager and before the
    // configurations, walk grid and random events are set.
    step(20);
    scene->setBuildingsConfiguration(objects.get());
    scene->setTabsConfiguration(tabs.get());
    scene->setLevelConfiguration(rules.get());
    scene->rebuildWalkGrid();
    scene->setPausedFlag(false);
    // Random events start only after the scene is unpaused. They run on the scheduler the manager
    // keeps for this scene.
    rules->getRandomEvents()->startAll(scene->getLevelReceiver(), scheduler());
    scene->setObjectivesActive(true);
    scene->recalculate();
    return true;
}

CUpdateScheduler* FixtureLevelRun::scheduler() const { return manager->getSceneSchedulerOf(scene.get()); }

// ms is rounded up to whole 20 ms ticks: step(50) runs at t = 0, 20 and 40, three ticks or 60 ms.
// step(0) or a negative value runs none. In each tick the level's scheduler updates before the
// manager.
void FixtureLevelRun::step(int ms) {
    for (int t = 0; t < ms; t += 20) {
        // The scheduler is looked up each tick; a tick without one still updates the manager.
        if (CUpdateScheduler* levelScheduler = scheduler())
            levelScheduler->update(20);
        static_cast<void>(manager->update(20));
    }
}

void FixtureLevelRun::clickField() {
    // The click goes straight to the scene's handleEvent, not through the manager's queue, so it
    // acts before the next step.
    CRefHandle<CEventClicked> event(new CEventClicked(scene.get()));
    static_cast<void>(scene->handleEvent(event.get()));
}

GBuildingNode* FixtureLevelRun::place(const char* name) const {
    // Returns null when no scene is loaded, or when the named child is missing or is not a
    // GBuildingNode.
    return scene ? nodeCast<GBuildingNode>(scene->findChild(CName(name), 0)) : nullptr;
}
