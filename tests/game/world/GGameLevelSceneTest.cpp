// The level scene read from scene files: the binding of its children, the
// level start, the objectives groups, the handlers of the world's messages
// and the walk-grid searches, with stand-ins for the town hall and the
// places by the road.

#include "game/world/GGameLevelScene.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CRandom.h"
#include "engine/core/CVector2di.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/FilePaths.h"
#include "engine/io/IReadableFile.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventManagerAttached.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CSceneNodeProcessor.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/CNullGraphicsDriver.h"
#include "engine/video/CQuadBatch.h"
#include "game/app/GGameApplication.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GRandomEventRequest.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/nodes/GPolygonNode.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GTrainNode.h"
#include "game/world/GWGridNode.h"
#include "game/world/ILevelParts.h"
#include "game/world/IPlayLevel.h"
#include "tests/game/world/WorldTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The town hall as the level drives it: counts what it is asked to spawn.
class TestTownHall : public GBuildingNode, public ILevelTownHall {
public:
    // The type id is the town-hall interface's own, so getTypeId and isKindOf answer as the
    // level's town hall would. isKindOf also accepts every id GBuildingNode accepts, so the node
    // still counts as a building.
    static constexpr int32_t TypeId = ILevelTownHall::TypeId;
    using GBuildingNode::GBuildingNode;
    // This is the factory hook that prepareLevelReading registers under "TestTownHall". The node
    // is made with no parent and no manager.
    static BaseNode* create(const CObjectName& name) { return new TestTownHall(name, nullptr, nullptr); }
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GBuildingNode::isKindOf(id); }
    using BaseNode::clone;
    // cloneAs keeps the copy in this class, so a cloned level, like the copy in
    // ItsOwnLayersAreNeitherWrittenNorCopied, still holds this town hall and not a plain
    // GBuildingNode.
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<TestTownHall>(parent, manager);
    }

    // Each spawn request only adds to its counter. BindsItsChildrenAndStartsTheLevel reads the
    // counters after start: InitWorkersCount 4 gives workers 4, while HQ2 stays at 0.
    void spawnWorkers(int count) override { workers += count; }
    void spawnStagecoaches(int count) override { stagecoaches += count; }
    void spawnGuides(int count) override { guides += count; }
    void refreshWorkerPoint() override { ++workerPointRefreshes; }
    // Returns whatever the test stored in workerPoint. In
    // BlockingLocationsAreListedOncePerPathCellTheyOverlap it is (10, 30), where the search
    // towards the target's arrival point begins.
    CVector2d getWorkerPoint() const override { return workerPoint; }

    // The counters start at zero on each node. load() reads fresh nodes, so counts never carry
    // over from one case to the next.
    int workers = 0;
    int stagecoaches = 0;
    int guides = 0;
    int workerPointRefreshes = 0;
    CVector2d workerPoint;
};

// A place by the road: blocks its own bounds unless the test gives it
// rectangles.
class TestLocation : public GBuildingNode, public ILevelLocation {
public:
    // Same scheme as the town hall: the id is the location interface's, and GBuildingNode's ids
    // still match. The node therefore counts both as a place by the road and as a building place.
    static constexpr int32_t TypeId = ILevelLocation::TypeId;
    using GBuildingNode::GBuildingNode;
    static BaseNode* create(const CObjectName& name) { return new TestLocation(name, nullptr, nullptr); }
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GBuildingNode::isKindOf(id); }
    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<TestLocation>(parent, manager);
    }
    // Once the base class has read position and bounds, the single blocking rectangle is rebuilt
    // from them. Stone at box(100, 100, 20, 20) gives the rectangle from (100, 100) to (120, 120).
    // Tests that want another shape overwrite rects afterwards.
    void onLoaded() override {
        GBuildingNode::onLoaded();
        const CVector3d& at = getPosition();
        const CVector3d& size = getBounds();
        // Clearing first means a second onLoaded call cannot leave two copies of the same
        // rectangle.
        rects.clear();
        rects.push_back(CRect(at.x, at.y, at.x + size.x, at.y + size.y));
    }

    // Tests set workState to ILevelLocation::Done to take a pile out of the walk grid and out of
    // the smoke check.
    int getWorkState() const override { return workState; }
    // The walk-grid rebuild reads these rectangles. The expectations here require a Done
    // location's rectangles to block nothing.
    const CArray<CRect>& getUnwalkableRects() const override { return rects; }
    void refreshReachability() override { ++reachabilityTests; }
    // Forwards to the building's own reachable flag, the one tests set with setReachable.
    bool isLocationReachable() const override { return isReachable(); }
    void setFirstOnRoad(bool on) override { firstOnRoad = on; }
    void setImpending(bool on) override { impending = on; }
    void setInTheWay(bool on) override { inTheWay = on; }
    // Each call counts one appearance. LocationsOfALaterGroupWaitHiddenUntilItStarts expects
    // exactly one once the later group starts.
    void startAppear() override { ++appearances; }
    // Every location reports the same built-state name, whatever its template.
    CName getBuiltStateName() const override { return CName("Built"); }
    const CStringW& getQuestCharacterText() const override { return questText; }
    // Uses the interface's default time, not a value a test could set.
    int getQuestCharacterTime() const override { return ILevelLocation::DefaultQuestCharacterTime; }

    // Starts as Available, so every location blocks its cells until a test marks it Done.
    int workState = ILevelLocation::Available;
    CStringW questText;
    CArray<CRect> rects;
    int reachabilityTests = 0;
    bool firstOnRoad = false;
    bool impending = false;
    bool inTheWay = false;
    int appearances = 0;
};

// A train of the pool: goes to the station it is sent to.
class TestTrain : public GObjectNode, public ILevelTrain {
public:
    // Same id scheme as the others, but on GObjectNode, since a train is not a building place.
    static constexpr int32_t TypeId = ILevelTrain::TypeId;
    using GObjectNode::GObjectNode;
    static BaseNode* create(const CObjectName& name) { return new TestTrain(name, nullptr, nullptr); }
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GObjectNode::isKindOf(id); }
    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<TestTrain>(parent, manager);
    }

    // The level tells idle trains from busy ones by this. It stays Idle until assignToStation
    // succeeds.
    int32_t getState() const override { return state; }
    void setTrainConfig(GTrainConfig* record) override { config = record; }
    // Turns a station down as the real train does: one without rails at its
    // place, or one with a train already coming.
    void assignToStation(GBuildingNode* target) override {
        // Three refusals: a station with no rail road, a station that already has an assigned
        // train, and a train that is not idle. A refused call changes nothing, so the level must
        // try elsewhere.
        if (!target->getRailRoad() || !target->getAssignedTrains().empty() || state != ILevelTrain::Idle)
            return;
        // On success the train records the station, leaves Idle and tells the station. The train
        // tests then expect the station's getAssignedTrains() to hold one train.
        station = target;
        state = 1;
        target->onTrainAssigned(this);
    }
    // It brings no offers.
    bool hasBuyOffers() const override { return false; }
    bool hasSellOffers() const override { return false; }
    const CArray<GTrainOffer>& getOffers() const override { return offers; }
    void markOfferUsed(int) override {}

    int state = ILevelTrain::Idle;
    CArray<GTrainOffer> offers;
    GTrainConfig* config = nullptr;
    // A plain pointer to the station this train was sent to. Null means it was never assigned,
    // which the train tests check slot by slot in the pool.
    GBuildingNode* station = nullptr;
};

// Keeps the game messages the scenes post for their parents.
class RecordingManager : public SceneManager {
public:
    using SceneManager::SceneManager;
    // Every event carrying the game mask bit is kept here instead of being queued, in posting
    // order, and ids() reads them back. All other events take the manager's normal path.
    void queueEvent(CEventReceiver* receiver, int phase, CEvent* event) override {
        // A null event fails this check and is handed to the base manager as it came.
        if (event && (event->getMask() & CEvent::MaskGame))
            posted.push_back(CRefHandle<CEvent>::share(event));
        else
            SceneManager::queueEvent(receiver, phase, event);
    }
    // The ids posted, optionally only those in [low, high].
    [[nodiscard]] std::vector<int> ids(int low = 0, int high = 1 << 30) const {
        // Example: with posted types 4097, 4102 and 4098, ids(4096, 4098) gives {4097, 4098}.
        // ids() with the default bounds of 0 to 2^30 gives all three.
        std::vector<int> out;
        for (const auto& event : posted)
            if (event->getType() >= low && event->getType() <= high)
                out.push_back(event->getType());
        return out;
    }
    // share() adds a reference, so kept events outlive the sender's own handle. Tests clear this
    // list between phases to look at one phase's posts alone.
    std::vector<CRefHandle<CEvent>> posted;
};

// Builds one SceneNode element: the type attribute, a Name property, any extra properties, then
// child content after the Properties block. Nothing is escaped, so names and values must already
// be valid XML text.
std::string gameLevelSceneXml(const char* type, const char* name, const std::string& properties = {},
                              const std::string& content = {}) {
    // For ("BaseNode", "Cargos") this yields <SceneNode Type="BaseNode"><Properties><string
    // Name="Name" Value="Cargos"/></Properties></SceneNode>.
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name + "\"/>" +
           properties + "</Properties>" + content + "</SceneNode>";
}

// Writes Position and Bounds as vector3d with z 0. std::to_string prints six decimals, so box(300,
// 200, 50, 50) writes 300.000000;200.000000;0, and 1e30f comes out as its full string of digits.
std::string box(float x, float y, float w, float h) {
    return "<vector3d Name=\"Position\" Value=\"" + std::to_string(x) + ";" + std::to_string(y) +
           ";0\"/><vector3d Name=\"Bounds\" Value=\"" + std::to_string(w) + ";" + std::to_string(h) + ";0\"/>";
}

// The template name also picks the place's building record here. Place1 with "Hut" ends up with
// type name Hut, and a pile made from "OnRoadMaterials" has that as both template and type.
std::string templated(const char* templateName) {
    return std::string("<string Name=\"TemplateName\" Value=\"") + templateName + "\"/>";
}

// Every level root is named "Level" with bounds 1024 x 768. Its children are written after the
// Properties block.
std::string level(const std::string& children) {
    return "<SceneNode Type=\"GGameLevelScene\"><Properties><string Name=\"Name\" Value=\"Level\"/>"
           "<vector3d Name=\"Bounds\" Value=\"1024;768;0\"/></Properties>" +
           children + "</SceneNode>";
}

// A walk grid of 10 x 3 cells of 20 x 20 at the origin.
const std::string kGrid = gameLevelSceneXml("GWGridNode", "WGrid", box(0, 0, 200, 60));

// A look of a place or a thing on the road whose hit area is its ground,
// 50 x 50.
std::string pressableTemplate(const char* name) {
    // The hit area is a 50 x 50 square polygon from (0, 0) to (50, 50) under the template root.
    // The press test's points must land inside it.
    return gameLevelSceneXml(
        "BaseNode", name, {},
        gameLevelSceneXml("GPolygonNode", "HitArea", "<string Name=\"Vertices\" Value=\"0;0,50;0,50;50,0;50\"/>"));
}

// The collection holds MoneyLetter, with its text, progress and the Appear, Disappear and
// DisappearHit states (the letter test expects Disappear when a letter goes), Train1 of TestTrain,
// and the Pad and Stone looks. SetUp writes it to disk and gives it to the manager.
const std::string kGameLevelSceneTemplates =
    "<SceneNode Type=\"TemplateCollectionNode\">" +
    gameLevelSceneXml(
        "BaseNode", "MoneyLetter", {},
        gameLevelSceneXml("TextNode", "Text") + gameLevelSceneXml("BaseNode", "Progress") +
            "<States><State Name=\"Appear\"/><State Name=\"Disappear\"/><State Name=\"DisappearHit\"/></States>") +
    gameLevelSceneXml("TestTrain", "Train1") + pressableTemplate("Pad") + pressableTemplate("Stone") + "</SceneNode>";

// A few building records of our own beside the shared ones.
const std::string kBuildings = R"(<ObjectsConfiguration>
  <Building><Type Value="BuildingPlace"/><Name Value="BuildingPlace"/><Level Value="0"/></Building>
  <Building><Type Value="MajorOffice"/><Name Value="Office"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment"/><Name Value="Hut"/><Level Value="1"/><Income Value="2500"/>
    <Build><Workers Value="1"/><Materials Value="30"/></Build></Building>
  <Building><Type Value="Commercial"/><Name Value="Shop"/><Level Value="1"/><Income Value="100"/>
    <Build><Workers Value="1"/><Materials Value="1"/></Build></Building>
  <Building><Type Value="Apartment"/><Name Value="HalfCoin"/><Level Value="1"/><Income Value="2.5"/></Building>
  <Building><Type Value="Apartment"/><Name Value="SmallCoin"/><Level Value="1"/><Income Value="2.4"/></Building>
  <Building><Type Value="OnRoad"/><Name Value="OnRoadMaterials"/><Level Value="0"/></Building>
  <Building><Type Value="OnRoad"/><Name Value="Rock"/><Level Value="0"/></Building>
  <Building><Type Value="Apartment"/><Name Value="Pad"/><Level Value="1"/></Building>
  <Building><Type Value="OnRoad"/><Name Value="Stone"/><Level Value="0"/></Building>
  <Building><Type Value="Service"/><Name Value="RailRoadStation1"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment"/><Name Value="Cottage"/><Level Value="1"/><GuestsCount Value="8"/></Building>
  <Building><Type Value="Commercial"/><Name Value="Inn"/><Level Value="1"/><ServeName Value="Inn"/>
    <ServeArea Name="Inn" Color="Green" ServeIncome="40"><Area Value="1,0"/></ServeArea></Building>
</ObjectsConfiguration>)";

// Three groups of Money objectives: 100, 200 and 300.
std::string levelRules(const std::string& settings, int groups) {
    // Example: levelRules("", 2) gives <Level><Objectives> with groups asking for 100 and then 200
    // money, each with Time 100 and Score 1. With 0 groups the Objectives element is left empty.
    std::string text = "<Level>" + settings + "<Objectives>";
    // Group g asks for g x 100, so the thresholds are totals of money held, not steps. Holding 300
    // at once meets every group of levelRules(…, 3).
    for (int g = 1; g <= groups; ++g)
        text += "<ObjectivesGroup Time=\"100\" Score=\"1\"><Objective Type=\"Money\" Value=\"" +
                std::to_string(g * 100) + "\"/></ObjectivesGroup>";
    return text + "</Objectives></Level>";
}

// Makes `engine` the engine over `files` (the walk grid reads its cells
// through it) and registers the level's classes, with the stand-ins for the
// town hall and the places by the road.
bool prepareLevelReading(CEngine* engine, CVirtualFileSystem* files, CContentProcessorsManager* processors) {
    // The engine gets the file system before it becomes the current instance, so the instance
    // never becomes current without its files.
    files->addRef();
    engine->setFileSystem(files);
    setEngineInstance(engine);
    // The factory is shared by the whole program, and this function runs again for every test.
    // Later calls meet names already registered, so each registration result is discarded.
    CNodeFactory* factory = CNodeFactory::getShared();
    // The XML here also uses BaseNode, ControlNode, TextNode, SpriteNode and
    // TemplateCollectionNode, none of which is registered by name below.
    registerStandardNodes(*factory);
    (void)factory->registerNodeClass(CStringW(u"GGameLevelScene"), &GGameLevelScene::create);
    (void)factory->registerNodeClass(CStringW(u"GBuildingNode"), &GBuildingNode::create);
    (void)factory->registerNodeClass(CStringW(u"GWGridNode"), &GWGridNode::create);
    (void)factory->registerNodeClass(CStringW(u"GRailRoadNode"), &GRailRoadNode::create);
    (void)factory->registerNodeClass(CStringW(u"GPolygonNode"), &GPolygonNode::create);
    (void)factory->registerNodeClass(CStringW(u"TestTownHall"), &TestTownHall::create);
    (void)factory->registerNodeClass(CStringW(u"TestTrain"), &TestTrain::create);
    (void)factory->registerNodeClass(CStringW(u"TestLocation"), &TestLocation::create);
    // The real classes under their own names: the factory is shared by every
    // test of the program, and its first registration of a name wins.
    (void)factory->registerNodeClass(CStringW(u"GMajorOfficeNode"), &GMajorOfficeNode::create);
    (void)factory->registerNodeClass(CStringW(u"GOnRoadLocationNode"), &GOnRoadLocationNode::create);
    // This result decides whether scene files can be read at all. Every caller asserts it, because
    // no .mscn loads without the scene processor.
    return CSceneNodeProcessor::registerWith(processors, factory);
}

// Each test gets a new temporary folder, file system, engine, content manager and recording
// manager. SetUp loads the templates and building records once, and every level the test loads
// shares them.
class GGameLevelSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary folder is mounted as an archive root, so files written through dir are
        // found by relative names such as "Templates.mscn".
        ASSERT_NE(fileSystem->mountArchive(fromNativePath(dir.path().string()), nullptr), nullptr);
        ASSERT_TRUE(prepareLevelReading(engine.get(), fileSystem.get(), processors.get()));
        (void)dir.write("Templates.mscn", kGameLevelSceneTemplates);
        // The template file has to be written before this read. A failure stops the test, since
        // the templated children of every level resolve against this collection.
        collection.reset(content->loadNode<TemplateCollectionNode>(CStringW(u"Templates.mscn"), false));
        ASSERT_TRUE(collection);
        // The manager serves these templates, and load() later attaches each scene to this same
        // manager.
        manager->setTemplateCollection(collection.get());
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(kBuildings.data(), kBuildings.size()));
        // The building records come only from kBuildings. The fixture-level test further down
        // reads the shared configuration instead.
        ASSERT_TRUE(objects->readFromXml(*reader));
    }

    // Reads `text` as "Level.mscn" (with `road` cells (row, column) in its
    // "wgrid.bin") and puts it on the manager.
    GGameLevelScene* load(const std::string& text, const std::vector<std::pair<int, int>>& road = {}) {
        // Each level in its own folder: the content manager keeps what it read.
        const std::string folder = "level" + std::to_string(++loads) + "/";
        (void)dir.write(folder + "Level.mscn", text);
        (void)dir.write(folder + "wgrid.bin", wgridBytes(road));
        // Resetting the handle releases the previous scene from it even when this read fails. The
        // old scene then lives on only under the old holder, and the function returns null.
        scene.reset(content->loadNode<GGameLevelScene>(fromNativePath(folder) + u"Level.mscn", false));
        // A failed read returns here, before the holder is replaced.
        if (!scene)
            return nullptr;
        // The scene posts its messages to its parent, as to the play screen.
        holder.reset(new BaseNode(CObjectName(), nullptr, nullptr));
        // A new parent each time: replacing holder lets go of the previous level's parent.
        holder->addChild(scene.get());
        // The holder is put on the recording manager, whose queueEvent captures the game messages
        // the scene posts upward.
        holder->setSceneManager(manager.get(), nullptr);
        return scene.get();
    }

    // Starts the level with `rules` (a "Level" document).
    void start(const std::string& rules) {
        // A new LevelConfiguration on each call, so groups and modifiers from an earlier case
        // never mix in.
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(rules.data(), rules.size()));
        rulesRecord.reset(new LevelConfiguration);
        rulesRecord->readFromXml(*reader);
        // The building records go in before the level configuration. Setting the configuration
        // starts the level: workers spawn and template names become building types. Those steps
        // look building types up in these records.
        scene->setBuildingsConfiguration(objects.get());
        scene->setLevelConfiguration(rulesRecord.get());
    }

    // Returns null when no child has that name or the child is of another class. Where a name
    // could be missing, tests assert before dereferencing.
    template <class T = GBuildingNode> T* find(const char* name) const {
        return nodeCast<T>(scene->findChild(CName(name), 0));
    }

    // keep takes over the newly allocated message, so it is released once delivery returns,
    // whatever sendToLevel does with it.
    void send(CEvent* message) {
        CRefHandle<CEvent> keep(message);
        (void)sendToLevel(scene->getLevelReceiver(), message);
    }

    // Sends a click straight to the scene's handler with the given control as its source. Passing
    // scene.get() itself is how tests click the background.
    void click(ControlNode* control) {
        CRefHandle<CEventClicked> event(new CEventClicked(control));
        (void)scene->handleEvent(event.get());
    }

    // The engine instance is global, and this fixture's engine dies with the fixture, so the
    // global pointer is cleared here.
    void TearDown() override { setEngineInstance(nullptr); }

    // Members are built in declaration order: the file system exists before the processors and the
    // content manager that take it. scene and holder, declared last, are destroyed first, before
    // the managers they were read through.
    TempDir dir;
    CRefHandle<CVirtualFileSystem> fileSystem{new CVirtualFileSystem};
    CRefHandle<CEngine> engine{new CEngine(CEngineCreationParams())};
    CRefHandle<CContentProcessorsManager> processors{new CContentProcessorsManager(fileSystem.get())};
    CRefHandle<CContentManager> content{new CContentManager(nullptr, fileSystem.get(), processors.get())};
    // posted is not cleared by load(), so tests clear it themselves before the phase they count.
    CRefHandle<RecordingManager> manager{new RecordingManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> collection;
    CRefHandle<ObjectsConfiguration> objects{new ObjectsConfiguration};
    // start() replaces this record. Tests change fields such as DayLength on it after start.
    CRefHandle<LevelConfiguration> rulesRecord;
    CRefHandle<GGameLevelScene> scene;
    CRefHandle<BaseNode> holder;
    // Counts load() calls, giving the folders level1, level2 and so on. The save test writes its
    // file into level1.
    int loads = 0;
};

// Five places in this order: Place1 (Hut), HQ (town hall, Office), Place3 (Shop), HQ2 (a second
// town hall) and Place5 (no template). A place's position in this list is its place number, 0 to
// 4.
const std::string kPlaces =
    gameLevelSceneXml("ControlNode", "Buildings", {},
                      gameLevelSceneXml("GBuildingNode", "Place1", box(300, 200, 50, 50) + templated("Hut")) +
                          gameLevelSceneXml("TestTownHall", "HQ", box(0, 200, 50, 50) + templated("Office")) +
                          gameLevelSceneXml("GBuildingNode", "Place3", box(400, 200, 50, 50) + templated("Shop")) +
                          gameLevelSceneXml("TestTownHall", "HQ2", box(500, 200, 50, 50) + templated("Office")) +
                          gameLevelSceneXml("GBuildingNode", "Place5", box(600, 200, 50, 50)));

} // namespace

TEST_F(GGameLevelSceneTest, BindsItsChildrenAndStartsTheLevel) {
    ASSERT_TRUE(load(level(kGrid + kPlaces + gameLevelSceneXml("BaseNode", "Cargos"))));
    auto* hq = find<TestTownHall>("HQ");
    ASSERT_NE(hq, nullptr);

    // The first town hall is both the town hall and a place; the
    // second is only a place.
    EXPECT_TRUE(scene->hasTownHall());
    EXPECT_EQ(scene->getTownHall(), hq);
    // All five children of Buildings are places, in file order: HQ at index 1 and HQ2 at index 3.
    ASSERT_EQ(scene->getPlaces().size(), 5u);
    EXPECT_EQ(scene->getPlaces()[1], hq);
    EXPECT_EQ(scene->getPlaces()[3], find("HQ2"));
    // The scene also answers as the level-start interface.
    EXPECT_NE(dynamic_cast<ILevelSceneStart*>(scene.get()), nullptr);
    // Without "Effects" the effects go on "Cargos".
    ASSERT_NE(scene->getCargosNode(), nullptr);
    EXPECT_EQ(scene->getEffectsNode(), scene->getCargosNode());
    ASSERT_NE(scene->getWalkGrid(), nullptr);
    // The 200 x 60 grid with 20 x 20 cells gives 10 columns and 3 rows.
    EXPECT_EQ(scene->getPathFinder().getColumns(), 10);
    EXPECT_EQ(scene->getPathFinder().getRows(), 3);

    // One money group. InitResources go to the town hall, not to the scene.
    start(levelRules("<InitWorkersCount Value=\"4\"/><InitHappiness Value=\"7\"/>"
                     "<InitResources><Money Value=\"500\"/><Materials Value=\"9\"/></InitResources>",
                     1));
    EXPECT_EQ(hq->workers, 4);
    // 10 stagecoaches and 1 guide are expected even though the rules name neither.
    EXPECT_EQ(hq->stagecoaches, 10);
    EXPECT_EQ(hq->guides, 1);
    EXPECT_EQ(hq->workerPointRefreshes, 1);
    EXPECT_EQ(hq->getMoney(), 500);
    EXPECT_EQ(hq->getResource(CName("Materials")), 9);
    // Only the bound town hall receives workers.
    EXPECT_EQ(find<TestTownHall>("HQ2")->workers, 0);
    EXPECT_EQ(scene->getHappiness(), 7);
    // Recalculating leaves happiness at 7: the initial value is not added a second time.
    scene->recalculate();
    EXPECT_EQ(scene->getHappiness(), 7);
    EXPECT_EQ(scene->getPossibleHappiness(), 7) << "InitHappiness counts once";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(scene->getPlaces()[uint32_t(i)]->getPlaceNumber(), i);
    EXPECT_EQ(find("Place1")->getType()->Name, CName("Hut"));
    // A place without a template gets the empty place's record, hidden and
    // disabled.
    GBuildingNode* bare = find("Place5");
    EXPECT_EQ(bare->getType()->Name, CName("BuildingPlace"));
    EXPECT_FALSE(bare->isVisible());
    EXPECT_FALSE(bare->isEnabled());

    // A level with its own "Effects" uses it.
    ASSERT_TRUE(load(level(gameLevelSceneXml("BaseNode", "Cargos") + gameLevelSceneXml("BaseNode", "Effects"))));
    EXPECT_EQ(scene->getEffectsNode(), find<BaseNode>("Effects"));
    EXPECT_FALSE(scene->hasTownHall());
}

TEST_F(GGameLevelSceneTest, ABuildingOrPlaceByTheRoadOfAnUnknownTemplateIsReported) {
    // Such a place stays hidden: the level may be unplayable (without its
    // town hall it is), so each one gets a line.
    const std::string places =
        gameLevelSceneXml("ControlNode", "Buildings", {},
                          gameLevelSceneXml("GBuildingNode", "Place1", box(300, 200, 50, 50) + templated("Hut")) +
                              gameLevelSceneXml("TestTownHall", "HQ", box(0, 200, 50, 50) + templated("Offices")) +
                              gameLevelSceneXml("GBuildingNode", "Place3", box(400, 200, 50, 50) + templated("Shack")) +
                              gameLevelSceneXml("GBuildingNode", "Place4", box(500, 200, 50, 50)));
    const std::string locations =
        gameLevelSceneXml("BaseNode", "OnRoadLocations", {},
                          gameLevelSceneXml("TestLocation", "Stone", box(100, 100, 20, 20) + templated("Rocks")) +
                              gameLevelSceneXml("TestLocation", "Heap", box(140, 100, 20, 20) + templated("Rock")));
    ASSERT_TRUE(load(level(places + locations)));
    LogCapture log;
    // Reports are written when the level starts, not when it is read, so the capture begins just
    // before start.
    start(levelRules("", 1));
    // Three reports: HQ's "Offices", Place3's "Shack" and Stone's "Rocks". Place4 has no template
    // and Heap's "Rock" exists, so neither is reported.
    EXPECT_EQ(log.count("WRN: Wrong"), 3u);
    // HQ is place number 1 but is logged as place 2, and Place3 (number 2) as place 3. The logged
    // number is one more than the place number.
    EXPECT_TRUE(log.contains("place 2: Offices"));
    EXPECT_TRUE(log.contains("place 3: Shack"));
    EXPECT_TRUE(log.contains("road Stone: Rocks"));
    // An unknown template keeps even the town hall hidden.
    EXPECT_FALSE(find("HQ")->isVisible());
}

TEST_F(GGameLevelSceneTest, ItsOwnLayersAreNeitherWrittenNorCopied) {
    ASSERT_TRUE(load(level(kGrid + kPlaces + gameLevelSceneXml("BaseNode", "Cargos"))));
    // Counted before any clone or scene change adds anything.
    const uint32_t children = scene->getChildren().size();

    // A copy, as the loading screen makes of every level, has its own two
    // layers and nothing more.
    CRefHandle<GGameLevelScene> copy(nodeCast<GGameLevelScene>(scene->clone(nullptr, manager.get())));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getChildren().size(), children);
    // Both layers belong to the copy, not to the scene it was copied from.
    EXPECT_EQ(copy->getWalkerLayer()->getParent(), copy.get());
    EXPECT_EQ(copy->getTrainLayer()->getParent(), copy.get());

    // Written and read again, the level has the children it had (its
    // weather, made when it started, is not written either).
    CRefHandle<CEventSceneChangeStarted> started(new CEventSceneChangeStarted(nullptr, scene.get(), true));
    (void)scene->handleEvent(started.get());
    // The scene-change event that targets this scene is what creates the weather node.
    ASSERT_NE(scene->getWeatherNode(), nullptr);
    const CStringW written = fromNativePath((dir.path() / "level1" / "Written.mscn").string());
    // Saved beside the first load's Level.mscn. The reread count must match the one taken before
    // the weather existed.
    ASSERT_TRUE(content->save(ContentTypeSceneNode, scene.get(), written, nullptr));
    CRefHandle<GGameLevelScene> reread(content->loadNode<GGameLevelScene>(written, false));
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->getChildren().size(), children);
}

TEST_F(GGameLevelSceneTest, TheLastGroupPostsCompletionThenTheLevelEndAndNothingAfter) {
    ASSERT_TRUE(load(level(kPlaces)));
    start(levelRules("", 3));
    auto* hq = find<TestTownHall>("HQ");
    // With objectives inactive, a recalculation posts nothing from 4096 to 4098.
    scene->recalculate();
    EXPECT_EQ(manager->ids(4096, 4098), std::vector<int>{}) << "objectives wait until the play screen lets them";

    scene->setObjectivesActive(true);
    scene->recalculate();
    // Activation followed by a recalculation posts exactly one 4097, with the group index at 0.
    EXPECT_EQ(manager->ids(4096, 4098), std::vector<int>{4097});
    EXPECT_EQ(scene->getGroupIndex(), 0);
    // Random events stay paused after activation. In the letter test the first click unpauses
    // them.
    EXPECT_TRUE(scene->areRandomEventsPaused());

    // All three met at once: each group completes and the next starts; the
    // last posts 4098 and then 4096.
    manager->posted.clear();
    // 300 money meets the 100, 200 and 300 thresholds together.
    hq->addResource(CName("Money"), 300);
    scene->recalculate();
    // Trace: group 0 posts 4098, group 1 posts 4097 then 4098, group 2 posts 4097 then 4098, and
    // 4096 follows once.
    EXPECT_EQ(manager->ids(4096, 4098), (std::vector<int>{4098, 4097, 4098, 4097, 4098, 4096}));
    EXPECT_EQ(manager->ids(4096, 4096).size(), 1u);
    EXPECT_EQ(scene->getGroupIndex(), 2);
    // The index stays on the last group, which remains complete and changed.
    EXPECT_TRUE(scene->isGroupComplete());
    EXPECT_TRUE(scene->hasGroupChanged());
    EXPECT_EQ(scene->getGroupResults()->size(), 3u);

    const auto& last = manager->posted;
    auto* end = dynamic_cast<GGameMessage*>(last.back().get());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->getType(), 4096);
    // The closing message carries the value 1.
    EXPECT_EQ(end->getValue(), 1);

    // Later changes post counters only.
    manager->posted.clear();
    // Money far above every goal, after the level has ended.
    hq->addResource(CName("Money"), 1000);
    scene->recalculate();
    EXPECT_EQ(manager->ids(4096, 4098), std::vector<int>{});
    // After the end only 4102 is posted. Nothing from 4096 to 4098 repeats.
    EXPECT_EQ(manager->ids(), std::vector<int>{4102});
}

TEST_F(GGameLevelSceneTest, GroupsMetWhenTheyStartCompleteOnceEach) {
    // The goals are met before the play screen lets the objectives run: the
    // first evaluation starts each group and completes it at once. The last
    // group's completion and the level's end come once; a level of many such
    // groups is worked through without going deeper per group.
    struct Case {
        int groups;
        std::vector<int> expected; // the first ids of 4096 to 4098 posted
    };
    const Case cases[] = {
        {1, {4097, 4098, 4096}},
        {2, {4097, 4098, 4097, 4098, 4096}},
        {50000, {4097, 4098, 4097, 4098}},
    };
    // Each case reloads the level, so groups and posts start fresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        ASSERT_TRUE(load(level(kPlaces)));
        std::string rules = "<Level><Objectives>";
        for (int g = 0; g < c.groups; ++g)
            rules += "<ObjectivesGroup Time=\"100\"><Objective Type=\"Money\" Value=\"1\"/></ObjectivesGroup>";
        start(rules + "</Objectives></Level>");
        // One coin is added before activation, so each group's goal of 1 is met the moment that
        // group starts.
        find<TestTownHall>("HQ")->addResource(CName("Money"), 1);
        // Posts from start() are dropped; only the evaluation after activation is counted.
        manager->posted.clear();

        scene->setObjectivesActive(true);
        scene->recalculate();
        const std::vector<int> ids = manager->ids(4096, 4098);
        ASSERT_GE(ids.size(), c.expected.size());
        // Only the first few ids are compared against the case's list, since listing the
        // 50000-group sequence in full is not practical.
        EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + std::ptrdiff_t(c.expected.size())), c.expected);
        // Each group posts one 4097 and one 4098, plus a single 4096: 3 ids for one group, 5 for
        // two, 100001 for 50000.
        EXPECT_EQ(ids.size(), size_t(c.groups) * 2 + 1);
        EXPECT_EQ(manager->ids(4096, 4096).size(), 1u);
        EXPECT_EQ(ids.back(), 4096);
        ASSERT_NE(scene->getGroupResults(), nullptr);
        EXPECT_EQ(scene->getGroupResults()->size(), uint32_t(c.groups));
        EXPECT_EQ(scene->getGroupIndex(), c.groups - 1);
        EXPECT_TRUE(scene->isGroupComplete());
    }
}

TEST_F(GGameLevelSceneTest, ALevelOfHostileNumbersPlaysWithinRange) {
    // Places far outside the walk grid and the level's numbers at their
    // extremes: the totals, the clock and the walk-grid searches stay in
    // range (the sanitizer stops the test at the first overflow).
    const std::string lucky = "<int Name=\"LuckinessType\" Value=\"1\"/>";
    const std::string places = gameLevelSceneXml(
        "ControlNode", "Buildings", {},
        gameLevelSceneXml("GBuildingNode", "Place1", box(1e30f, 1e30f, 50, 50) + templated("Hut") + lucky) +
            gameLevelSceneXml("TestTownHall", "HQ", box(-1e30f, 200, 50, 50) + templated("Office")) +
            gameLevelSceneXml("GBuildingNode", "Place3", box(400, -1e30f, 1e30f, 1e30f) + templated("Shop")));
    const std::string locations =
        gameLevelSceneXml("BaseNode", "OnRoadLocations", {},
                          gameLevelSceneXml("TestLocation", "Far", box(1e30f, -1e30f, 1e30f, 20) + templated("Rock")));
    ASSERT_TRUE(load(level(kGrid + places + locations)));
    start("<Level><InitHappiness Value=\"2147483647\"/><IncomeBonus1 Value=\"2147483647\"/>"
          "<InitWorkersCount Value=\"10000\"/><DayLength Value=\"1\"/><Objectives>"
          "<ObjectivesGroup Time=\"2147483647\"><Objective Type=\"Money\" Value=\"2147483647\"/></ObjectivesGroup>"
          "</Objectives></Level>");
    // The 10000 workers from the file are cut down to the file maximum.
    EXPECT_EQ(find<TestTownHall>("HQ")->workers, LevelConfiguration::MaxWorkersFromFile);
    // Both places operate, so their incomes enter the totals.
    for (const char* name : {"Place1", "Place3"}) {
        find(name)->setReachable(true);
        find(name)->setRequiredServices(true);
    }
    scene->setObjectivesActive(true);
    scene->recalculate();
    scene->setRandomEventsPaused(false);
    // Sixty steps of 20 after unpausing, the same run that pays exactly one day in
    // ADayOfNoLengthPaysNothingAndADayEndPostsTheIncome.
    for (int i = 0; i < 60; ++i)
        (void)scene->update(20);
    // The expected 2147483000 is 2147483 x 1000, the largest multiple of 1000 that fits in an int.
    EXPECT_EQ(scene->getGroupTimeMs(), 2147483000);
    // The income stays a positive float despite the INT_MAX bonus.
    EXPECT_GT(scene->getPossibleIncome(), 0.0f);
    EXPECT_EQ(scene->getHappiness(), LevelConfiguration::MaxHappinessFromFile);
    scene->rebuildWalkGrid();
    // Both ends lie far outside a grid that exists, so the answer is 0. A level without a grid
    // answers -1 instead.
    EXPECT_EQ(scene->pathExists(CVector2d(1e30f, 1e30f), CVector2d(-1e30f, -1e30f)), 0);
    (void)scene->findBlockingLocations(find("Place1"));

    // A walk grid far off, drawn with the cost overlay.
    ASSERT_TRUE(load(level(gameLevelSceneXml("GWGridNode", "WGrid", box(1e30f, -1e30f, 200, 60)) + places)));
    // This level's grid lies near x 1e30, far from every place.
    start(levelRules("", 1));
    // With the overlay on, rendering draws the cost grid; the null driver's quad batch is opened
    // before the draw and closed after it.
    scene->setDebugOverlay(true);
    CRefHandle<IGraphicsDriver> driver(createNullDriver(CEngineCreationParams(), nullptr, nullptr));
    ASSERT_TRUE(driver);
    driver->quadBatch()->begin();
    scene->render(driver.get(), nullptr);
    driver->quadBatch()->end();
}

TEST_F(GGameLevelSceneTest, CollectingALetterPaysAndDoesNotSelect) {
    ASSERT_TRUE(load(level(kPlaces)));
    start(levelRules("", 1));
    GBuildingNode* hut = find("Place1");
    auto* hq = find<TestTownHall>("HQ");

    // Letters come only while a modifier allows them.
    CArray<CName> none;
    // Without the CanReceiveMoneyLetters modifier nothing arrives.
    send(new GLetterEvent(none, none, false, {1.0f, 1.0f}, {4000.0f, 4000.0f}));
    EXPECT_TRUE(scene->getLetters().empty());
    // A factor of 1.0 on that modifier lets letters arrive.
    send(new GLevelModifierRequestMessage(1.0f, CName("CanReceiveMoneyLetters")));
    // The hut has to be reachable and have its services before it can get a letter.
    hut->setReachable(true);
    hut->setRequiredServices(true);
    send(new GLetterEvent(none, none, false, {1.0f, 1.0f}, {4000.0f, 4000.0f}));
    ASSERT_EQ(scene->getLetters().size(), 1u);
    // The letter node hangs under the hut, and its GLetterRecord rides in the node's user data.
    BaseNode* letter = scene->getLetters()[0];
    EXPECT_EQ(letter->getParent(), hut);
    // The hut does not want focus while a letter hangs on it; after collection it does again,
    // checked below.
    EXPECT_FALSE(hut->getWantFocus());
    const auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->money, 100 * 26) << "100 x floor(2500 x 0.01 x 1 + 1)";
    // The waiting time comes from the event's range {4000, 4000}.
    EXPECT_EQ(record->waitingTime, 4000);
    // A building with a letter gets no second one.
    send(new GLetterEvent(none, none, false, {1.0f, 1.0f}, {4000.0f, 4000.0f}));
    EXPECT_EQ(scene->getLetters().size(), 1u);

    // The first click collects: money, no selection, no 4100; it also
    // starts the clock.
    const int money = hq->getMoney();
    manager->posted.clear();
    // Collection pays the record's money into the town hall and unpauses random events in the same
    // click.
    click(hut);
    EXPECT_FALSE(scene->areRandomEventsPaused());
    EXPECT_TRUE(scene->getLetters().empty());
    // The town hall gains exactly the record's 2600.
    EXPECT_EQ(hq->getMoney(), money + 2600);
    EXPECT_EQ(scene->getSelectedBuilding(), nullptr);
    EXPECT_EQ(manager->ids(4100, 4100), std::vector<int>{});
    EXPECT_TRUE(hut->getWantFocus());

    // The second click selects.
    click(hut);
    EXPECT_EQ(scene->getSelectedBuilding(), hut);
    ASSERT_EQ(manager->ids(4100, 4100), std::vector<int>{4100});

    // A click on the background clears the selection.
    click(scene.get());
    EXPECT_EQ(scene->getSelectedBuilding(), nullptr);
    EXPECT_EQ(scene->getPreviousSelection(), hut);

    // A letter on a building that stops operating goes at the next tick.
    EXPECT_EQ(hut->getTimeSinceIncome(), 0);
    hut->setTimeSinceIncome(5000);
    hut->setReachable(true);
    hut->setRequiredServices(true);
    send(new GLetterEvent(none, none, false, {1.0f, 1.0f}, {4000.0f, 4000.0f}));
    ASSERT_EQ(scene->getLetters().size(), 1u);
    CRefHandle<BaseNode> second = CRefHandle<BaseNode>::share(scene->getLetters()[0]);
    (void)scene->update(20);
    // One tick while the hut still operates leaves the letter in place.
    EXPECT_EQ(scene->getLetters().size(), 1u);
    // A broken hut stops operating. The next tick removes the letter, which plays Disappear, not
    // DisappearHit.
    hut->setDamageState(GBuildingNode::DamageBroken, true);
    (void)scene->update(20);
    EXPECT_TRUE(scene->getLetters().empty());
    ASSERT_NE(second->getCurrentState(), nullptr);
    EXPECT_EQ(second->getCurrentState()->getName(), CName("Disappear"));
}

TEST_F(GGameLevelSceneTest, ALetterBringsAShareOfTheBuildingsOwnIncome) {
    // 100 x floor(income x 0.01 x r + 1) with the hut's income as it earns
    // it: its type's 2500 with its place's luck and its upgrades.
    CRefHandle<GUniqUpgradeConfig> upgrade(new GUniqUpgradeConfig);
    upgrade->Name = CName("Porch");
    upgrade->UniqUpIncomeBonus = 20;
    // Worked values: 2500 gives floor(25 + 1) = 26, so 2600. +20 % makes 3000, giving 31 and 3100.
    // -10 % makes 2250, floor(22.5 + 1) = 23, so 2300.
    const struct {
        const char* what;
        int luck;
        bool upgraded;
        int money;
    } cases[] = {
        {"the type's income", 0, false, 2600},
        {"a lucky place, IncomeBonus1 20", 1, false, 3100},
        {"an unlucky place, IncomeBonus2 -10", -1, false, 2300},
        {"an upgrade of 20 %", 0, true, 3100},
    };
    CArray<CName> none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(level(kPlaces)));
        // Both bonuses are set in every case. The place's luckiness picks which one applies; 0
        // applies neither.
        start(levelRules("<IncomeBonus1 Value=\"20\"/><IncomeBonus2 Value=\"-10\"/>", 1));
        GBuildingNode* hut = find("Place1");
        hut->setLuckinessType(c.luck);
        if (c.upgraded)
            hut->applyUniqueUpgrade(upgrade.get());
        hut->setReachable(true);
        hut->setRequiredServices(true);
        // The modifier is sent after the hut is set up and before the letter is asked for.
        send(new GLevelModifierRequestMessage(1.0f, CName("CanReceiveMoneyLetters")));
        send(new GLetterEvent(none, none, false, {1.0f, 1.0f}, {4000.0f, 4000.0f}));
        ASSERT_EQ(scene->getLetters().size(), 1u);
        const auto* record = dynamic_cast<GLetterRecord*>(scene->getLetters()[0]->getUserData());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->money, c.money);
    }
}

namespace {

// Builds a States block with one empty State per name, in the order given.
std::string gameLevelSceneStates(std::initializer_list<const char*> names) {
    std::string text = "<States>";
    for (const char* name : names)
        text += std::string("<State Name=\"") + name + "\"/>";
    return text + "</States>";
}

} // namespace

TEST_F(GGameLevelSceneTest, AUniqueUpgradeDoneShowsItsBadgeOrItsIncomeLine) {
    // The hut carries its labels: the badge and the income label with its
    // upgrade line.
    const std::string labels =
        gameLevelSceneXml(
            "SpriteNode", "FeatureText", {},
            gameLevelSceneXml("BaseNode", "Face", {},
                              gameLevelSceneStates({"Rating", "Guests", "RatingUpgrade", "GuestsUpgrade"}))) +
        gameLevelSceneXml("TextNode", "SmileIcon", {},
                          gameLevelSceneXml("TextNode", "IncomeBonusText") +
                              gameLevelSceneStates({"IncomeUpgrade", "Normal"})) +
        gameLevelSceneXml("TextNode", "RatingText");
    // Place1 carries the labels as its own children. HQ is there so the level has a town hall.
    const std::string places = gameLevelSceneXml(
        "ControlNode", "Buildings", {},
        gameLevelSceneXml("GBuildingNode", "Place1", box(300, 200, 50, 50) + templated("Hut"), labels) +
            gameLevelSceneXml("TestTownHall", "HQ", box(0, 200, 50, 50) + templated("Office")));
    const struct {
        const char* what;
        int income;
        int guests;
        bool badge;
        const char* face;
        const char* line; // the upgrade line's text, "" when not shown
    } cases[] = {
        {"a guests upgrade shows on the badge", 0, 3, true, "GuestsUpgrade", ""},
        {"an income upgrade shows on the income line", 20, 0, false, nullptr, "+20%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(level(places)));
        start(levelRules("", 1));
        GBuildingNode* hut = find("Place1");
        // The template is applied explicitly so the label lookups below find their nodes.
        hut->applyTemplate();
        ASSERT_NE(hut->getFeatureText(), nullptr);
        ASSERT_NE(hut->getSmileIcon(), nullptr);
        CRefHandle<GUniqUpgradeConfig> upgrade(new GUniqUpgradeConfig);
        upgrade->Name = CName("Porch");
        upgrade->UniqUpIncomeBonus = c.income;
        upgrade->UniqUpGuestsBonus = c.guests;
        hut->applyUniqueUpgrade(upgrade.get());
        // The feature text starts opposite to what the case expects, so the check sees the message
        // change it: hidden before a guests upgrade, shown before an income one.
        hut->getFeatureText()->setVisible(!c.badge);

        // Besides updating the labels, the message adds a unique-upgrade row to the level's
        // history.
        send(new GUniqueUpgradeDoneMessage(hut));
        ASSERT_FALSE(scene->getHistory().empty());
        EXPECT_EQ(scene->getHistory().back().kind, GGameLevelScene::ActionUniqUpgrade);
        EXPECT_EQ(hut->getFeatureText()->isVisible(), c.badge);
        if (c.face) {
            // The face is the feature text's first child, "Face".
            const CNodeState* face = hut->getFeatureText()->getChildren()[0]->getCurrentState();
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->getName(), CName(c.face));
        }
        // Searched one level below the smile icon, where IncomeBonusText sits.
        const auto* line = nodeCast<TextNode>(hut->getSmileIcon()->findChild(CName("IncomeBonusText"), 1));
        ASSERT_NE(line, nullptr);
        // The text is empty for a guests-only upgrade and "+20%" for an income bonus of 20.
        EXPECT_EQ(std::string(CString(line->getText()).c_str()), c.line);
    }
}

TEST_F(GGameLevelSceneTest, BrokenBuildingEventsPickByFilterKindAndRepairTime) {
    struct Case {
        const char* what;
        bool oneTime;
        std::vector<const char*> types;
        std::vector<const char*> places;
        int hutSinceRepair;
        const char* broken; // null: none
    };
    // Hut is an Apartment record and Shop a Commercial one. A regular event here means oneTime
    // false.
    const Case cases[] = {
        {"a regular event breaks only apartments", false, {}, {}, 10000, "Place1"},
        {"a one-time event may break a shop", true, {"Shop"}, {}, 10000, "Place3"},
        {"the place filter leaves only the shop, which a regular event spares", false, {}, {"Place3"}, 10000, nullptr},
        {"repaired less than 10 s ago", false, {}, {}, 9999, nullptr},
        {"repaired exactly 10 s ago", false, {}, {"Place1"}, 10000, "Place1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(load(level(kPlaces)));
        start(levelRules("", 1));
        // Both candidates operate in every case. HQ, HQ2 and Place5 are left as they were loaded.
        for (const char* name : {"Place1", "Place3"}) {
            GBuildingNode* place = find(name);
            place->setReachable(true);
            place->setRequiredServices(true);
        }
        // Only the hut's time since build or repair varies: 10000 qualifies, 9999 does not.
        find("Place1")->setTimeSinceBuildOrRepair(c.hutSinceRepair);
        CArray<CName> types;
        CArray<CName> places;
        for (const char* t : c.types)
            types.push_back(CName(t));
        for (const char* p : c.places)
            places.push_back(CName(p));
        send(new GBrokenBuildingEvent(types, places, c.oneTime));
        for (const char* name : {"Place1", "Place3"}) {
            // Exactly one place breaks in a case, or none does.
            const bool expected = c.broken && std::string(c.broken) == name;
            EXPECT_EQ(find(name)->getDamageState() == GBuildingNode::DamageBroken, expected) << c.what << ": " << name;
        }
    }
}

// A level that switches breakdowns off with its own modifier: no event
// breaks a building, and one broken before is mended at the recalculation.
TEST_F(GGameLevelSceneTest, TheLevelsOwnCanBuildingsBrokeDecidesWhetherItsBuildingsBreak) {
    const struct {
        const char* what;
        const char* modifiers;
        bool breaks;
    } cases[] = {
        {"no modifier: buildings break", "", true},
        {"switched off", "<Modifier Type=\"CanBuildingsBroke\" Value=\"0\"/>", false},
        {"switched on", "<Modifier Type=\"CanBuildingsBroke\" Value=\"1\"/>", true},
        {"the last one decides",
         "<Modifier Type=\"CanBuildingsBroke\" Value=\"1\"/><Modifier Type=\"CanBuildingsBroke\" Value=\"0\"/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(level(kPlaces)));
        // The modifiers sit inside LevelModifiers. The first case leaves that element empty.
        start(levelRules(std::string("<LevelModifiers>") + c.modifiers + "</LevelModifiers>", 1));
        GBuildingNode* hut = find("Place1");
        hut->setReachable(true);
        hut->setRequiredServices(true);
        // The level's modifiers take hold at this recalculation, before the first event arrives.
        scene->recalculate();
        CArray<CName> none;
        CArray<CName> onlyHut;
        onlyHut.push_back(CName("Place1"));
        // Both kinds of event are tried on the hut alone, each starting from an intact building.
        for (const bool oneTime : {false, true}) {
            // Reset to 10000 before each event, a value
            // BrokenBuildingEventsPickByFilterKindAndRepairTime shows to be old enough.
            hut->setTimeSinceBuildOrRepair(10000);
            send(new GBrokenBuildingEvent(none, onlyHut, oneTime));
            EXPECT_EQ(hut->getDamageState() == GBuildingNode::DamageBroken, c.breaks) << "one-time " << oneTime;
            // Mended by hand, so the next event starts from an intact hut.
            hut->setDamageState(GBuildingNode::DamageNone, true);
        }
        // Broken directly, without an event, to see whether the recalculation mends it when
        // breakdowns are off.
        hut->setDamageState(GBuildingNode::DamageBroken, true);
        scene->recalculate();
        EXPECT_EQ(hut->getDamageState() == GBuildingNode::DamageBroken, c.breaks) << "broken before";
    }
}

TEST_F(GGameLevelSceneTest, ADestroyedBuildingLeavesAShareOfItsMaterials) {
    struct Case {
        int bonus;
        const char* type;
        int pile; // 0: none
    };
    // Trace: Hut needs 30 materials, and 50 % of that leaves a pile of 15. Shop needs 1, and 40 %
    // of that is 0.4, so no pile. A bonus of 0 leaves nothing.
    const Case cases[] = {{50, "Hut", 15}, {40, "Shop", 0}, {0, "Hut", 0}};
    for (const Case& c : cases) {
        // OnRoadLocations has to exist, since the pile is placed inside it.
        ASSERT_TRUE(load(level(kPlaces + gameLevelSceneXml("BaseNode", "OnRoadLocations"))));
        start(levelRules("<AfterDestroyBonus Value=\"" + std::to_string(c.bonus) + "\"/>", 1));
        GBuildingNode* place = find("Place1");
        // The place first becomes the destroyed type, then reverts to BuildingPlace. The history
        // row still names the earlier type.
        place->setType(objects->findBuilding(CName(c.type)), false, false);
        place->setType(objects->findBuilding(CName("BuildingPlace")), false, false);
        send(new GBuildingDestroyedMessage(place));
        ASSERT_FALSE(scene->getHistory().empty());
        EXPECT_EQ(scene->getHistory().back().kind, GGameLevelScene::ActionDestroy);
        EXPECT_EQ(scene->getHistory().back().typeName, CName(c.type));
        BaseNode* locations = scene->getLocationsNode();
        if (c.pile == 0) {
            EXPECT_TRUE(locations->getChildren().empty()) << c.bonus << " " << c.type;
            continue;
        }
        ASSERT_EQ(locations->getChildren().size(), 1u);
        // The pile is a real GOnRoadLocationNode, made under that class's own registered name.
        auto* pile = nodeCast<GOnRoadLocationNode>(locations->getChildren()[0]);
        ASSERT_NE(pile, nullptr);
        EXPECT_EQ(pile->getResource(CName("Materials")), c.pile);
        EXPECT_EQ(pile->getTemplateName(), CName("OnRoadMaterials"));
        EXPECT_EQ(pile->getType()->Name, CName("OnRoadMaterials"));
        ASSERT_EQ(place->getRandomResources().size(), 1u);
        const auto& taken = place->getRandomResources()[0];
        // The place keeps a reference to its pile among its random resources.
        EXPECT_EQ(&*taken, pile);
    }
}

TEST_F(GGameLevelSceneTest, WeatherDurationsAddUpAndTheClockSwitchesItOff) {
    ASSERT_TRUE(load(level(kPlaces)));
    start(levelRules("", 1));
    // Without a weather node the event changes nothing.
    send(new GWeatherEffectEvent({1000, 1000}));
    EXPECT_EQ(scene->getWeatherTimeLeft(), 0);

    // Entering the scene creates the weather node, disabled, at WeatherDepth.
    CRefHandle<CEventSceneChangeStarted> started(new CEventSceneChangeStarted(nullptr, scene.get(), true));
    (void)scene->handleEvent(started.get());
    GWeatherParticlesNode* weather = scene->getWeatherNode();
    ASSERT_NE(weather, nullptr);
    EXPECT_FALSE(weather->isEnabled());
    EXPECT_FLOAT_EQ(weather->getPosition().z, GGameLevelScene::WeatherDepth);

    // Durations add up: 1000 + 500 = 1500, and the node is switched on.
    send(new GWeatherEffectEvent({1000, 1000}));
    send(new GWeatherEffectEvent({500, 500}));
    EXPECT_TRUE(weather->isEnabled());
    EXPECT_EQ(scene->getWeatherTimeLeft(), 1500);

    // The clock waits for the first click.
    (void)scene->update(1000);
    EXPECT_EQ(scene->getWeatherTimeLeft(), 1500);
    // Unpausing starts the clock. 1000 then leaves 500, and the last 500 switches the weather off.
    scene->setRandomEventsPaused(false);
    (void)scene->update(1000);
    EXPECT_EQ(scene->getWeatherTimeLeft(), 500);
    EXPECT_TRUE(weather->isEnabled());
    (void)scene->update(500);
    EXPECT_FALSE(weather->isEnabled());

    // The longest shower twice in a row: the sum stops at the longest time.
    send(new GWeatherEffectEvent({INT_MAX, INT_MAX}));
    // INT_MAX added to INT_MAX stops at INT_MAX instead of wrapping.
    send(new GWeatherEffectEvent({INT_MAX, INT_MAX}));
    EXPECT_EQ(scene->getWeatherTimeLeft(), INT_MAX);
    EXPECT_TRUE(weather->isEnabled());
}

TEST_F(GGameLevelSceneTest, ADayOfNoLengthPaysNothingAndADayEndPostsTheIncome) {
    // A length of zero or below never pays. A length of 1 pays exactly once over the 1200 below.
    for (int dayLength : {0, -5, 1}) {
        ASSERT_TRUE(load(level(kPlaces)));
        start(levelRules("", 1));
        // Changed after start, on the live record the scene reads.
        rulesRecord->DayLength = dayLength;
        scene->setRandomEventsPaused(false);
        manager->posted.clear();
        for (int i = 0; i < 60; ++i)
            (void)scene->update(20);
        const size_t paid = manager->ids(4099, 4099).size();
        EXPECT_EQ(paid, dayLength > 0 ? 1u : 0u) << dayLength;
        // Level time advances by the full 60 x 20 = 1200 whatever the day length.
        EXPECT_EQ(scene->getLevelTime(), 1200);
    }
}

TEST_F(GGameLevelSceneTest, ADayEndPaysTheIncomeRoundedToTheNearestCoin) {
    struct Case {
        const char* type;
        int paid;
    };
    // 2.5 pays 3 and 2.4 pays 2: the income is rounded to the nearest coin, halves going up.
    const Case cases[] = {{"HalfCoin", 3}, {"SmallCoin", 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(load(level(kPlaces)));
        start(levelRules("", 1));
        rulesRecord->DayLength = 1;
        GBuildingNode* place = find("Place1");
        place->setType(objects->findBuilding(CName(c.type)), false, false);
        place->setReachable(true);
        place->setRequiredServices(true);
        // Recalculating makes this place's income the level's income.
        scene->recalculate();
        ASSERT_FLOAT_EQ(scene->getLevelIncome(), c.paid == 3 ? 2.5f : 2.4f) << c.type;
        auto* hq = find<TestTownHall>("HQ");
        const int before = hq->getResource(CName("Money"));
        scene->setRandomEventsPaused(false);
        // A little over one day: twenty-millisecond steps add up to just under a second.
        for (int i = 0; i < 55; ++i)
            (void)scene->update(20);
        // 55 steps of 20 add up to 1100 of level time, and exactly one day's income is paid.
        EXPECT_EQ(hq->getResource(CName("Money")) - before, c.paid) << c.type;
    }
}

TEST_F(GGameLevelSceneTest, LocationsOfALaterGroupWaitHiddenUntilItStarts) {
    // Group2 is marked hidden in the file. It holds a later location and a sign.
    const std::string locations = gameLevelSceneXml(
        "BaseNode", "OnRoadLocations", {},
        gameLevelSceneXml("TestLocation", "Location1", box(100, 100, 20, 20) + templated("Rock")) +
            gameLevelSceneXml(
                "BaseNode", "Group2", "<bool Name=\"Visible\" Value=\"false\"/>",
                gameLevelSceneXml("TestLocation", "Later", box(140, 100, 20, 20) + templated("Rock")) +
                    gameLevelSceneXml("BaseNode", "Sign", {}, "<States><State Name=\"Appear\"/></States>")));
    ASSERT_TRUE(load(level(kPlaces + locations)));
    start(levelRules("", 2));
    auto* later = find<TestLocation>("Later");
    ASSERT_NE(later, nullptr);
    BaseNode* sign = find<BaseNode>("Sign");
    // Starting shows the Group2 holder itself, but keeps its location hidden, disabled and
    // unhittable and its sign hidden.
    EXPECT_TRUE(find<BaseNode>("Group2")->isVisible());
    EXPECT_FALSE(later->isVisible());
    EXPECT_FALSE(later->isEnabled());
    EXPECT_FALSE(later->canBeHit());
    EXPECT_FALSE(sign->isVisible());
    // Only locations of the running group are listed.
    ASSERT_EQ(scene->getLocations().size(), 1u);
    EXPECT_EQ(scene->getLocations()[0], find("Location1"));

    scene->setObjectivesActive(true);
    // 100 money meets group 0's goal of 100.
    find<TestTownHall>("HQ")->addResource(CName("Money"), 100);
    scene->recalculate();
    EXPECT_EQ(scene->getGroupIndex(), 1);
    EXPECT_TRUE(later->isVisible());
    EXPECT_TRUE(later->isEnabled());
    EXPECT_TRUE(later->canBeHit());
    // startAppear is called once when the group begins.
    EXPECT_EQ(later->appearances, 1);
    EXPECT_EQ(scene->getLocations().size(), 2u);
    EXPECT_TRUE(sign->isVisible());
    // The sign is shown but takes no hits.
    EXPECT_FALSE(sign->canBeHit());
}

// A press on the town reaches the place under it: the level's own query
// (what a program without a screen asks) names the control that a real
// press there presses, delivered as the screen hands the level its input.
// A building place, a thing on the road, one drawn over a place, and those
// the later stages bring (each stage's own holder hands the pointer on to
// them) once their stage begins answer; where the point misses
// every place, or the place under it is hidden or disabled (the holder of
// the places takes that press itself), the press reaches no place.
TEST_F(GGameLevelSceneTest, APressReachesThePlaceUnderItAsTheInputDeliversIt) {
    // Every place uses the Pad look, so each has the 50 x 50 hit area. HQ exists so the level has
    // a town hall.
    const std::string places =
        gameLevelSceneXml("ControlNode", "Buildings", {},
                          gameLevelSceneXml("TestTownHall", "HQ", box(0, 200, 50, 50) + templated("Office")) +
                              gameLevelSceneXml("GBuildingNode", "Place1", box(300, 200, 50, 50) + templated("Pad")) +
                              gameLevelSceneXml("GBuildingNode", "Under", box(400, 200, 50, 50) + templated("Pad")) +
                              gameLevelSceneXml("GBuildingNode", "Off", box(500, 200, 50, 50) + templated("Pad")) +
                              gameLevelSceneXml("GBuildingNode", "Hidden", box(600, 200, 50, 50) + templated("Pad")));
    // Over (x 420 to 470) overlaps Under (400 to 450) on the same row. Later and Latest belong to
    // the second and third objective groups.
    const std::string locations = gameLevelSceneXml(
        "ControlNode", "OnRoadLocations", {},
        gameLevelSceneXml("TestLocation", "Location1", box(100, 100, 50, 50) + templated("Stone")) +
            gameLevelSceneXml("TestLocation", "Over", box(420, 200, 50, 50) + templated("Stone")) +
            gameLevelSceneXml("BaseNode", "Group2", {},
                              gameLevelSceneXml("TestLocation", "Later", box(200, 100, 50, 50) + templated("Stone"))) +
            gameLevelSceneXml("BaseNode", "Group3", {},
                              gameLevelSceneXml("TestLocation", "Latest", box(200, 300, 50, 50) + templated("Stone"))));
    ASSERT_TRUE(load(level(places + locations)));
    // Routed to every child before any press, as happens when the screen joins its manager.
    const CRefHandle<CEventManagerAttached> attached(new CEventManagerAttached(manager.get()));
    (void)scene->routeToChildren(CEventReceiver::HandleThenChildren, attached.get());
    // Three groups, so Group2 and Group3 begin as stages not yet started.
    start(levelRules("", 3));
    find("Off")->setEnabled(false);
    find("Hidden")->setVisible(false);
    ASSERT_NE(find("Place1")->getTemplateRoot(), nullptr);

    // The building place or thing a real press at `at` presses; null when
    // it presses none.
    const auto pressed = [&](CVector2di at) -> GBuildingNode* {
        const CRefHandle<CEventMouseLeftDown> down(new CEventMouseLeftDown(at.x, at.y));
        // Children try the press first; if none takes it, the scene handles it, as the screen
        // would.
        if (!scene->routeToChildren(CEventReceiver::ChildrenThenHandle, down.get()))
            (void)scene->handleEvent(down.get());
        GBuildingNode* found = nullptr;
        // If several were pressed, the last one in this list would be returned. Each case expects
        // at most one.
        for (const char* name : {"HQ", "Place1", "Under", "Off", "Hidden", "Location1", "Over", "Later", "Latest"})
            if (find(name)->isPressed())
                found = find(name);
        // Let go away from everything: nothing stays pressed.
        const CRefHandle<CEventMouseLeftUp> up(new CEventMouseLeftUp(-100, -100));
        if (!scene->routeToChildren(CEventReceiver::ChildrenThenHandle, up.get()))
            (void)scene->handleEvent(up.get());
        return found;
    };
    // Worked points: (430, 210) lies in both Under and Over, and Over, drawn above, takes it.
    // (405, 205) lies left of Over's edge at 420, so it is in Under only. (800, 600) is on
    // nothing.
    const struct {
        const char* what;
        CVector2di at;
        const char* place;
    } cases[] = {
        {"a building place", scene->clickPointOf(find("Place1")), "Place1"},
        {"a thing on the road", scene->clickPointOf(find("Location1")), "Location1"},
        {"a thing drawn over a place", {430, 210}, "Over"},
        {"the place beside what lies over it", {405, 205}, "Under"},
        {"a point on no place", {800, 600}, nullptr},
        {"a disabled place", scene->clickPointOf(find("Off")), nullptr},
        {"a hidden place", scene->clickPointOf(find("Hidden")), nullptr},
        {"a thing of a stage not begun", scene->clickPointOf(find("Later")), nullptr},
        {"a thing of the stage after it", scene->clickPointOf(find("Latest")), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GBuildingNode* expected = c.place ? find(c.place) : nullptr;
        // The level's own query and a real press must agree.
        EXPECT_EQ(scene->findPlaceAt(c.at.x, c.at.y), expected);
        EXPECT_EQ(pressed(c.at), expected) << "a real press";
    }

    // Each later stage begins in turn: its thing answers as the others do,
    // the next stage's not yet.
    scene->setObjectivesActive(true);
    // Goals are 100, 200 and 300 money. Each pass adds 100, so totals of 100 and then 200 move the
    // group index to 1 and then 2.
    for (const auto& [stage, thing, next] : {std::tuple{1, "Later", "Latest"}, std::tuple{2, "Latest", ""}}) {
        SCOPED_TRACE(std::string("stage ") + std::to_string(stage + 1) + ", " + thing);
        find<TestTownHall>("HQ")->addResource(CName("Money"), 100);
        scene->recalculate();
        ASSERT_EQ(scene->getGroupIndex(), stage);
        const CVector2di at = scene->clickPointOf(find(thing));
        EXPECT_EQ(scene->findPlaceAt(at.x, at.y), find(thing));
        EXPECT_EQ(pressed(at), find(thing)) << "a real press";
        // An empty name marks the last stage, which has no later stage to check.
        if (*next) {
            const CVector2di notYet = scene->clickPointOf(find(next));
            EXPECT_EQ(scene->findPlaceAt(notYet.x, notYet.y), nullptr) << next;
            EXPECT_EQ(pressed(notYet), nullptr) << "a real press on " << next;
        }
    }
}

TEST_F(GGameLevelSceneTest, PathsRunFromTheDestinationBackToTheStart) {
    // Row 1 (y 20 to 40) is road in all ten columns; rows 0 and 2 are not.
    std::vector<std::pair<int, int>> road;
    for (int c = 0; c < 10; ++c)
        road.emplace_back(1, c);
    ASSERT_TRUE(load(level(kGrid + kPlaces), road));
    start(levelRules("", 1));
    // Rebuilt after start, so the grid reflects the level's locations.
    scene->rebuildWalkGrid();

    // from lies in column 0 and to in column 9, both in row 1.
    const CVector2d from(12.0f, 31.0f);
    const CVector2d to(188.0f, 29.0f);
    CArray<CVector2d> points;
    ASSERT_TRUE(scene->findPath(from, to, points, false));
    // Ten points: the destination, the centres of columns 8 down to 1 (170 to 30), then the start.
    ASSERT_EQ(points.size(), 10u);
    EXPECT_EQ(points[0].x, to.x);
    EXPECT_EQ(points[0].y, to.y);
    EXPECT_FLOAT_EQ(points[1].x, 170.0f) << "the centre of the cell before the destination's";
    EXPECT_FLOAT_EQ(points[8].x, 30.0f);
    EXPECT_EQ(points[9].x, from.x);
    EXPECT_EQ(points[9].y, from.y);
    EXPECT_EQ(scene->pathExists(from, to), 1);
    EXPECT_EQ(scene->pathExists(from, CVector2d(100.0f, 5.0f)), 0) << "off the road";
    // The length counts the returned points, here the same ten.
    EXPECT_EQ(scene->pathLength(from.x, from.y, to.x, to.y), 10);

    // Two points of one open cell: the straight step between them (a place
    // whose road cell is the town hall's door is reached).
    const CVector2d near(16.0f, 25.0f);
    CArray<CVector2d> step;
    ASSERT_TRUE(scene->findPath(from, near, step, false));
    ASSERT_EQ(step.size(), 2u);
    EXPECT_EQ(step[0].x, near.x);
    EXPECT_EQ(step[0].y, near.y);
    EXPECT_EQ(step[1].x, from.x);
    EXPECT_EQ(step[1].y, from.y);
    EXPECT_EQ(scene->pathExists(from, near), 1);
    EXPECT_EQ(scene->pathLength(from.x, from.y, near.x, near.y), 2);
    // Both points lie in column 5 of row 0, which is not road.
    EXPECT_EQ(scene->pathExists(CVector2d(100.0f, 5.0f), CVector2d(101.0f, 6.0f)), 0) << "one cell off the road";

    // A failed search leaves the list as it was.
    CArray<CVector2d> kept;
    kept.push_back(CVector2d(1.0f, 2.0f));
    EXPECT_FALSE(scene->findPath(from, CVector2d(100.0f, 5.0f), kept, false));
    EXPECT_EQ(kept.size(), 1u);

    // Cells smaller than a unit give the straight pair and false.
    scene->getWalkGrid()->setCellSize(CVector2d(0.5f, 0.5f));
    CArray<CVector2d> pair;
    // Even though this search fails, the list gets both endpoints, destination first, unlike the
    // kept list above.
    EXPECT_FALSE(scene->findPath(from, to, pair, false));
    ASSERT_EQ(pair.size(), 2u);
    EXPECT_EQ(pair[0].x, to.x);
    EXPECT_EQ(pair[1].x, from.x);

    // No walk grid: nothing.
    ASSERT_TRUE(load(level(kPlaces)));
    CArray<CVector2d> none;
    // With no grid the list stays empty and pathExists answers -1, which is distinct from 0 for no
    // path.
    EXPECT_FALSE(scene->findPath(from, to, none, false));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(scene->pathExists(from, to), -1);
}

TEST_F(GGameLevelSceneTest, BlockingLocationsAreListedOncePerPathCellTheyOverlap) {
    std::vector<std::pair<int, int>> road;
    for (int c = 0; c < 10; ++c)
        road.emplace_back(1, c);
    // Pile A covers cell 3 of the road row; pile B cells 6 and 7; the done
    // pile C cell 8 and blocks nothing.
    const std::string locations =
        gameLevelSceneXml("BaseNode", "OnRoadLocations", {},
                          gameLevelSceneXml("TestLocation", "PileA", box(60, 20, 19, 20) + templated("Rock")) +
                              gameLevelSceneXml("TestLocation", "PileB", box(120, 20, 39, 20) + templated("Rock")) +
                              gameLevelSceneXml("TestLocation", "PileC", box(160, 20, 20, 20) + templated("Rock")));
    ASSERT_TRUE(load(level(kGrid + kPlaces + locations), road));
    start(levelRules("", 1));
    // PileC is marked Done before the rebuild, so its cell 8 stays open.
    find<TestLocation>("PileC")->workState = ILevelLocation::Done;
    scene->rebuildWalkGrid();
    GPathFinder& finder = scene->getPathFinder();
    // getCost takes the column first, then the row.
    EXPECT_EQ(finder.getCost(3, 1), GPathFinder::Blocked);
    EXPECT_EQ(finder.getCost(6, 1), GPathFinder::Blocked);
    EXPECT_EQ(finder.getCost(8, 1), 0) << "a done location blocks nothing";
    // The blocked cells cut the road row, so there is no path from end to end.
    EXPECT_EQ(scene->pathExists(CVector2d(10, 30), CVector2d(190, 30)), 0);

    // The search runs from the town hall's worker point to the target's chosen arrival point.
    find<TestTownHall>("HQ")->workerPoint = CVector2d(10.0f, 30.0f);
    GBuildingNode* target = find("Place1");
    target->setChosenArrivalPoint(CVector2d(190.0f, 30.0f));
    // PileA covers one path cell and appears once. PileB covers two and appears twice. PileC
    // blocks nothing.
    const CArray<GBuildingNode*> blocking = scene->findBlockingLocations(target);
    ASSERT_EQ(blocking.size(), 3u);
    EXPECT_EQ(blocking[0], find("PileA"));
    EXPECT_EQ(blocking[1], find("PileB"));
    EXPECT_EQ(blocking[2], find("PileB"));
    EXPECT_EQ(finder.getCost(3, 1), GPathFinder::Blocked) << "the search gives the obstacles back their cost";
    EXPECT_EQ(finder.getCost(7, 1), GPathFinder::Blocked);

    // A null target gives an empty list.
    EXPECT_TRUE(scene->findBlockingLocations(nullptr).empty());
}

TEST_F(GGameLevelSceneTest, APlaceFarOffTheGridBlocksNoneOfItAndOneAcrossItBlocksAll) {
    std::vector<std::pair<int, int>> road;
    for (int c = 0; c < 10; ++c)
        road.emplace_back(1, c);
    // Pile's own one-pixel rectangle is replaced in every case below.
    const std::string locations =
        gameLevelSceneXml("BaseNode", "OnRoadLocations", {},
                          gameLevelSceneXml("TestLocation", "Pile", box(0, 0, 1, 1) + templated("Rock")));
    ASSERT_TRUE(load(level(kGrid + kPlaces + locations), road));
    start(levelRules("", 1));
    const float huge = 1e30f;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // CRect takes left, top, right, bottom, as TestLocation's rectangle shows. Rectangles off the
    // grid or made of NaN block nothing; only ones spanning the whole grid, finite or infinite,
    // cut the road.
    const struct {
        const char* what;
        CRect rect;
        bool blocks;
    } cases[] = {
        {"the road's column, far below", CRect(60, huge, 79, huge), false},
        {"the road's row, far to the right", CRect(huge, 20, huge, 40), false},
        {"far above and to the left", CRect(-huge, -huge, -huge, -huge), false},
        {"the road's column, endless downwards", CRect(60, huge, 79, inf), false},
        {"not a number", CRect(nan, nan, nan, nan), false},
        {"the road's column, down to no number", CRect(60, 0, 79, nan), false},
        {"across the whole grid", CRect(-huge, -huge, huge, huge), true},
        {"across it endlessly", CRect(-inf, -inf, inf, inf), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        find<TestLocation>("Pile")->rects.clear();
        find<TestLocation>("Pile")->rects.push_back(c.rect);
        // Rebuilt per case, so only the current rectangle counts.
        scene->rebuildWalkGrid();
        EXPECT_EQ(scene->pathExists(CVector2d(10, 30), CVector2d(190, 30)), c.blocks ? 0 : 1);
    }
}

TEST_F(GGameLevelSceneTest, TheQueryMessageCountsTheBuildingsOfTheTypesStanding) {
    ASSERT_TRUE(load(level(kPlaces)));
    start(levelRules("", 1));
    // Against kPlaces: Hut at Place1, Office at HQ and HQ2, Shop at Place3, BuildingPlace at
    // Place5. Office counts 2, Mill counts nothing beside Shop, an empty type list counts 0, and
    // place lists without Place1 leave Hut at 0.
    struct Case {
        std::vector<const char*> types;
        std::vector<const char*> places;
        int count;
    };
    // Names of places, when given, say where the building must stand.
    const Case cases[] = {{{"Hut"}, {}, 1},
                          {{"Mill", "Shop"}, {}, 1},
                          {{"Hut", "Shop"}, {}, 2},
                          {{"Office"}, {}, 2},
                          {{"Mill"}, {}, 0},
                          {{}, {}, 0},
                          {{"BuildingPlace"}, {}, 1},
                          {{"Hut"}, {"Place1"}, 1},
                          {{"Hut"}, {"Place3", "Place5"}, 0},
                          {{"Hut", "Shop"}, {"Place3"}, 1}};
    for (const Case& c : cases) {
        CArray<CName> types;
        for (const char* t : c.types)
            types.push_back(CName(t));
        CArray<CName> places;
        for (const char* p : c.places)
            places.push_back(CName(p));
        CRefHandle<GBuildingExistsQueryMessage> query(new GBuildingExistsQueryMessage(types, places));
        // The scene consumes the query. The answer is true exactly when the count is above zero.
        EXPECT_TRUE(scene->handleEvent(query.get()));
        EXPECT_EQ(query->getFoundCount(), c.count) << c.types.size() << " types, " << c.places.size() << " places";
        EXPECT_EQ(query->getAnswer(), c.count > 0);
    }
}

TEST_F(GGameLevelSceneTest, PauseRequestsStopTheSchedulerUntilTheLevelIsLeftAndRequestsStopWithTheScene) {
    ASSERT_TRUE(load(level(kPlaces)));
    start(
        levelRules("<RandomEvents><Event Type=\"RegularLetterRequest\" PeriodRange=\"1000,1000\"/></RandomEvents>", 1));
    // The scene's own scheduler, the one pause requests switch off.
    CRefHandle<CUpdateScheduler> scheduler(new CUpdateScheduler);
    scene->setSceneScheduler(scheduler.get());
    GRandomEventRequest* request = rulesRecord->getRandomEvents()->get(0);
    ASSERT_NE(request, nullptr);
    // The requests run against the level receiver on this scheduler.
    rulesRecord->getRandomEvents()->startAll(scene->getLevelReceiver(), scheduler.get());
    ASSERT_TRUE(request->isRunning());

    send(new GPauseRequestMessage(true));
    EXPECT_TRUE(scene->isPaused());
    EXPECT_TRUE(request->isPaused());
    EXPECT_FALSE(scheduler->isEnabled());
    // setUpdating(true) alone does not lift a pause request.
    scene->setUpdating(true);
    EXPECT_FALSE(scheduler->isEnabled()) << "the tutorial's pause holds";

    // Leaving the level gives the scheduler back running.
    CRefHandle<CEventSceneChangeStarted> left(new CEventSceneChangeStarted(scene.get(), nullptr, true));
    (void)scene->handleEvent(left.get());
    // Leaving the level switches the scheduler back on.
    EXPECT_TRUE(scheduler->isEnabled());

    // The requests keep a plain pointer to the scene: it stops them as it goes.
    (void)holder->removeChild(scene.get());
    // The scene is taken off its holder first, then released here. After that the request is no
    // longer running.
    scene.reset();
    EXPECT_FALSE(request->isRunning());
}

TEST_F(GGameLevelSceneTest, AStationShowsTheStripNamedAfterItWithinItsRowOnly) {
    // Two rows of places, the second incomplete: the stations stand at
    // numbers 6 and 7, the last two.
    auto places = [](bool twoStations) {
        // Eight places 60 apart on one line, x 60 to 480. The station is Place8, and also Place7
        // when twoStations is set.
        std::string children;
        for (int i = 1; i <= 8; ++i) {
            const std::string name = "Place" + std::to_string(i);
            const char* type = i == 8 || (twoStations && i == 7) ? "RailRoadStation1" : "Hut";
            children +=
                gameLevelSceneXml("GBuildingNode", name.c_str(), box(float(i) * 60, 300, 50, 50) + templated(type));
        }
        return gameLevelSceneXml("ControlNode", "Buildings", {}, children);
    };
    // The strip is 600 wide at the given x, with states for Place7 and Place8.
    auto rail = [](float x) {
        return gameLevelSceneXml(
            "BaseNode", "Railways", {},
            gameLevelSceneXml("GRailRoadNode", "Rail", box(x, 600, 600, 32),
                              "<States><State Name=\"Place7\"/><State Name=\"Place8\"/></States>"));
    };
    auto stateOf = [](const BaseNode* strip) {
        return strip->getCurrentState() ? strip->getCurrentState()->getName() : CName();
    };

    // The strip's right end lies in the scene: the search runs right from the
    // station, past the end of the places, and finds nobody.
    ASSERT_TRUE(load(level(places(false) + rail(-100))));
    // rail(-100) spans x -100 to 500. Only Place8 is a station here.
    auto* strip = find<GRailRoadNode>("Rail");
    ASSERT_NE(strip, nullptr);
    // The rails show before a station stands: they tell where one may.
    EXPECT_TRUE(strip->isVisible());
    start(levelRules("", 1));
    EXPECT_TRUE(strip->isVisible());
    // This strip does not hide when it is empty.
    EXPECT_FALSE(strip->getHideWhenEmpty());
    EXPECT_EQ(strip->getEntrySide(), GRailRoadNode::EntryLeft);
    EXPECT_EQ(stateOf(strip), CName("Place8"));

    // Its left end lies in the scene: a station of the same type to the left
    // in the row keeps the strip.
    ASSERT_TRUE(load(level(places(true) + rail(100))));
    // rail(100) spans 100 to 700. Place7 and Place8 are both stations.
    strip = find<GRailRoadNode>("Rail");
    start(levelRules("", 1));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->getEntrySide(), GRailRoadNode::EntryRight);
    EXPECT_EQ(stateOf(strip), CName("Place7"));
    // Asking for Place8's railway returns the same strip and leaves it on Place7.
    EXPECT_EQ(scene->showStationRailway(find("Place8")), strip);
    EXPECT_EQ(stateOf(strip), CName("Place7"));
}

// A railway shows from the start, where no station stands yet, and stays
// when the last station on it is pulled down; one no station may use stays
// hidden.
TEST_F(GGameLevelSceneTest, TheRailsShowWhereAStationMayStandWithOrWithoutOne) {
    std::string children;
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "Place" + std::to_string(i);
        children += gameLevelSceneXml("GBuildingNode", name.c_str(),
                                      box(float(i) * 60, 300, 50, 50) + templated(i == 3 ? "RailRoadStation1" : "Hut"));
    }
    // Rail has states for Place2 and Place3. Siding has none, so no station can use it.
    const std::string rails =
        gameLevelSceneXml("BaseNode", "Railways", {},
                          gameLevelSceneXml("GRailRoadNode", "Rail", box(-100, 200, 600, 32),
                                            "<States><State Name=\"Place2\"/><State Name=\"Place3\"/></States>") +
                              gameLevelSceneXml("GRailRoadNode", "Siding", box(-100, 600, 600, 32)));
    ASSERT_TRUE(load(level(gameLevelSceneXml("ControlNode", "Buildings", {}, children) + rails)));
    auto* strip = find<GRailRoadNode>("Rail");
    auto* siding = find<GRailRoadNode>("Siding");
    ASSERT_NE(strip, nullptr);
    ASSERT_NE(siding, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(siding->isVisible());
    // Its pieces are laid from the start: no element is left without one.
    ASSERT_NE(strip->getElementHolder(), nullptr);
    // More than two pieces are laid before the level starts.
    EXPECT_GT(strip->getElementHolder()->getChildren().size(), 2u);
    start(levelRules("", 1));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(siding->isVisible());

    // Place3 is the only station on the strip. Pulling its rails down still leaves the strip
    // shown.
    scene->hideStationRailway(find("Place3"));
    EXPECT_TRUE(strip->isVisible());
    EXPECT_FALSE(strip->getHideWhenEmpty());
}

// A strip beyond the left edge of the scene with the states of Place2 and
// Place3: the stations there have rails.
const std::string kStationRails =
    gameLevelSceneXml("BaseNode", "Railways", {},
                      gameLevelSceneXml("GRailRoadNode", "Rail", box(-700, 600, 600, 32),
                                        "<States><State Name=\"Place2\"/><State Name=\"Place3\"/></States>"));

TEST_F(GGameLevelSceneTest, AStationWithoutRailsPassesItsTrainToOneWithRails) {
    // Place3 to Place5 lie off the railway; only Place6, the last, has rails.
    std::string stations;
    // Place3 to Place6 are all stations, 100 apart.
    for (int i = 3; i <= 6; ++i) {
        const std::string name = "Place" + std::to_string(i);
        stations += gameLevelSceneXml("GBuildingNode", name.c_str(),
                                      box(float(100 * i), 200, 50, 50) + templated("RailRoadStation1"));
    }
    const std::string places =
        gameLevelSceneXml("ControlNode", "Buildings", {},
                          gameLevelSceneXml("TestTownHall", "HQ", box(0, 200, 50, 50) + templated("Office")) +
                              gameLevelSceneXml("GBuildingNode", "Place2", box(100, 200, 50, 50)) + stations);
    // Only Place6 has a state on the strip.
    const std::string rails = gameLevelSceneXml("BaseNode", "Railways", {},
                                                gameLevelSceneXml("GRailRoadNode", "Rail", box(-700, 600, 600, 32),
                                                                  "<States><State Name=\"Place6\"/></States>"));
    // Whatever station the draw picks first, the train goes to Place6 in the
    // same tick, and the others keep waiting without one.
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        ASSERT_TRUE(load(level(places + rails)));
        start(levelRules("", 1));
        // Reseeding the shared random source changes which station the draw picks first.
        CEngineManagers::instance().getRandom()->seed(seed);
        for (int i = 3; i <= 6; ++i) {
            GBuildingNode* station = find(("Place" + std::to_string(i)).c_str());
            station->setReachable(true);
            // A countdown of -1 means no station waits for a countdown on the first tick.
            station->setTrainCountdown(-1);
        }
        GBuildingNode* served = find("Place6");
        ASSERT_NE(served->getRailRoad(), nullptr);
        EXPECT_TRUE(served->isOnRailway());
        EXPECT_FALSE(find("Place4")->isOnRailway()) << "the strip has no state for it";
        // assignTrain refuses a station without rails.
        EXPECT_FALSE(scene->assignTrain(find("Place4"))) << "no rails there";
        scene->setRandomEventsPaused(false);
        (void)scene->update(20);
        EXPECT_EQ(served->getAssignedTrains().size(), 1u) << "seed " << seed;
        for (int i = 3; i <= 5; ++i)
            EXPECT_TRUE(find(("Place" + std::to_string(i)).c_str())->getAssignedTrains().empty());
        // The second pool train stays idle: only one train goes, and it goes to Place6.
        EXPECT_EQ(static_cast<TestTrain*>(scene->getTrainPool()[1])->station, nullptr);
    }
}

TEST_F(GGameLevelSceneTest, TheFirstTrainComesToTheFirstReadyStationAtOnce) {
    const std::string places = gameLevelSceneXml(
        "ControlNode", "Buildings", {},
        gameLevelSceneXml("TestTownHall", "HQ", box(0, 200, 50, 50) + templated("Office")) +
            gameLevelSceneXml("GBuildingNode", "Place2", box(100, 200, 50, 50) + templated("RailRoadStation1")) +
            gameLevelSceneXml("GBuildingNode", "Place3", box(200, 200, 50, 50) + templated("RailRoadStation1")));
    ASSERT_TRUE(load(level(places + kStationRails)));
    // This record's arrival range is set before start, so stations draw their countdowns from it.
    objects->findBuilding(CName("RailRoadStation1"))->TrainArrivalTimeRange = {40000, 70000};
    start(levelRules("", 1));
    const CArray<GObjectNode*>& pool = scene->getTrainPool();
    // The pool holds 24 trains, each hidden, unhittable, under the train layer and linked to the
    // scene.
    ASSERT_EQ(pool.size(), 24u);
    for (GObjectNode* train : pool) {
        EXPECT_FALSE(train->isVisible());
        EXPECT_FALSE(train->canBeHit());
        EXPECT_EQ(train->getParent(), scene->getTrainLayer());
        EXPECT_EQ(train->getLevelScene(), scene.get());
    }

    // Only a reachable station is called; the first comes without waiting,
    // and a station with a train on its way gets no other.
    GBuildingNode* station = find("Place3");
    station->setReachable(true);
    // Two ticks after unpausing bring the first train to the one reachable station.
    scene->setRandomEventsPaused(false);
    (void)scene->update(20);
    (void)scene->update(20);
    auto* first = static_cast<TestTrain*>(pool[0]);
    EXPECT_EQ(first->station, station);
    EXPECT_EQ(station->getAssignedTrains().size(), 1u);
    EXPECT_EQ(static_cast<TestTrain*>(pool[1])->station, nullptr);
    // The other station waits for its own countdown.
    GBuildingNode* second = find("Place2");
    second->setReachable(true);
    // Place2 drew its countdown from the range, so it is at least 40000.
    EXPECT_GE(second->getTrainCountdown(), 40000);
    (void)scene->update(20);
    EXPECT_EQ(static_cast<TestTrain*>(pool[1])->station, nullptr);
    // Completed (built again, or levelled up), it calls its first train at
    // once instead of waiting out the countdown it drew when it was started.
    send(new GBuildingCompletedMessage(second, second->getType()));
    // Completion resets the countdown to 0 and marks the station as having no train yet.
    EXPECT_EQ(second->getTrainCountdown(), 0);
    EXPECT_TRUE(second->getNoTrainYet());
    (void)second->update(50);
    (void)scene->update(20);
    // After the station's own update and one scene tick, the second pool train goes to Place2.
    EXPECT_EQ(static_cast<TestTrain*>(pool[1])->station, second);
    EXPECT_FALSE(scene->assignTrain(find<GBuildingNode>("HQ"))) << "not a station";
}

TEST_F(GGameLevelSceneTest, SmokeOfALocationMakesWhatItCoversUnhittable) {
    // The smoke polygon sits at (100, 100) and spans 280 x 400, so it covers x 100 to 380 and y
    // 100 to 500.
    const std::string locations = gameLevelSceneXml(
        "BaseNode", "OnRoadLocations", {},
        gameLevelSceneXml("TestLocation", "Smoky", box(0, 0, 10, 10) + templated("Rock"),
                          gameLevelSceneXml("GPolygonNode", "Smoke",
                                            "<vector3d Name=\"Position\" Value=\"100;100;0\"/>"
                                            "<string Name=\"Vertices\" Value=\"0;0,280;0,280;400,0;400\"/>")));
    ASSERT_TRUE(load(level(kPlaces + locations)));
    start(levelRules("", 1));
    scene->blockHitsUnderSmoke();
    EXPECT_FALSE(find("Place1")->canBeHit()) << "its centre (325, 225) lies under the smoke";
    // Place3's centre (425, 225) lies right of 380, outside the smoke.
    EXPECT_TRUE(find("Place3")->canBeHit());
    EXPECT_TRUE(find("Smoky")->canBeHit()) << "its own smoke does not cover it";

    // Once its location is Done, the smoke no longer blocks hits.
    find<TestLocation>("Smoky")->workState = ILevelLocation::Done;
    scene->blockHitsUnderSmoke();
    EXPECT_TRUE(find("Place1")->canBeHit());
}

TEST_F(GGameLevelSceneTest, F1ShowsTheCostOverlayOnlyToDevelopers) {
    std::vector<std::pair<int, int>> road;
    for (int c = 0; c < 10; ++c)
        road.emplace_back(1, c);
    ASSERT_TRUE(load(level(kGrid + kPlaces), road));
    start(levelRules("", 1));
    scene->rebuildWalkGrid();
    // onKeyUp reports whether the key was handled.
    auto pressF1 = [this] {
        CRefHandle<CEventKeyUp> key(new CEventKeyUp(0, CEventKey::KeyF1));
        return scene->onKeyUp(key.get());
    };
    // Outside developer mode, F1 is not handled.
    EXPECT_FALSE(pressF1());
    EXPECT_FALSE(scene->isDebugOverlayOn());
    GGameApplication::setDeveloperMode(true);
    EXPECT_TRUE(pressF1());
    // The mode is process-wide, so it is reset at once. The overlay stays on regardless.
    GGameApplication::setDeveloperMode(false);
    ASSERT_TRUE(scene->isDebugOverlayOn());

    CArray<CRenderItem> list;
    scene->registerForRendering(list);
    // Exactly one item is expected from the scene at OverlayDepth.
    int overlays = 0;
    for (const CRenderItem& item : list)
        overlays += item.node == scene.get() && item.z == GGameLevelScene::OverlayDepth ? 1 : 0;
    EXPECT_EQ(overlays, 1);
    CRefHandle<IGraphicsDriver> driver(createNullDriver(CEngineCreationParams(), nullptr, nullptr));
    ASSERT_TRUE(driver);
    driver->quadBatch()->begin();
    // Each item renders with its own clip on the null driver.
    for (const CRenderItem& item : list)
        item.node->render(driver.get(), item.clip);
    driver->quadBatch()->end();
}

TEST_F(GGameLevelSceneTest, WorkDoneIsWrittenInTheHistoryOfTheGroup) {
    const std::string locations =
        gameLevelSceneXml("BaseNode", "OnRoadLocations", {},
                          gameLevelSceneXml("TestLocation", "Location1", box(100, 100, 20, 20) + templated("Rock")));
    ASSERT_TRUE(load(level(kPlaces + locations)));
    start(levelRules("", 1));
    GBuildingNode* hut = find("Place1");
    auto* location = find<TestLocation>("Location1");
    // A long time since build is set, so the completion can be seen to reset it to 0.
    hut->setTimeSinceBuildOrRepair(50000);
    // A build task is pending, and completion clears it.
    hut->setTask(GBuildingNode::TaskBuild, nullptr);

    manager->posted.clear();
    send(new GBuildingCompletedMessage(hut, hut->getType()));
    EXPECT_EQ(hut->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(hut->getTimeSinceBuildOrRepair(), 0);
    GResourceMap taken;
    // Each resource taken becomes its own history row, and a build row for the location follows
    // them.
    taken[CName("Materials")] = 4;
    taken[CName("Gold")] = 2;
    send(new GOnRoadLocationDoneMessage(location, location->getType(), taken));
    send(new GBuildingRepairedMessage(hut));
    // For gold sold, the amount recorded is the quantity 3, not the 90.
    send(new GResourceSoldMessage(CName("Gold"), 3, 90));
    // A destroyed message with no building adds no row.
    CRefHandle<CEvent> unknown(new GBuildingDestroyedMessage(nullptr));
    (void)sendToLevel(scene->getLevelReceiver(), unknown.get());

    struct Row {
        int kind;
        const char* type;
        const char* place;
        int amount;
    };
    const Row expected[] = {
        {GGameLevelScene::ActionBuild, "Hut", "Place1", 0},
        {GGameLevelScene::ActionTakeOnRoadMaterials, "Rock", "Location1", 4},
        {GGameLevelScene::ActionTakeOnRoadGold, "Rock", "Location1", 2},
        {GGameLevelScene::ActionBuild, "Rock", "Location1", 0},
        {GGameLevelScene::ActionRepair, "Hut", "Place1", 0},
        {GGameLevelScene::ActionGoldSell, nullptr, nullptr, 3},
    };
    const CArray<GHistoryRecord>& history = scene->getHistory();
    ASSERT_EQ(history.size(), std::size(expected));
    for (uint32_t i = 0; i < history.size(); ++i) {
        EXPECT_EQ(history[i].kind, expected[i].kind) << i;
        EXPECT_EQ(history[i].typeName, expected[i].type ? CName(expected[i].type) : CName()) << i;
        EXPECT_EQ(history[i].placeName, expected[i].place ? CName(expected[i].place) : CName()) << i;
        EXPECT_EQ(history[i].amount, expected[i].amount) << i;
    }
    // The messages go on to the play screen: none is consumed.
    EXPECT_FALSE(scene->handleEvent(unknown.get()));
}

TEST_F(GGameLevelSceneTest, ServedGuestsAreTheGuestsOfTheBuildingsServed) {
    // An inn beside a cottage of 8 guests: a goal for an inn serving so
    // many guests counts the cottage's guests, not the inn's own (none).
    const std::string places =
        gameLevelSceneXml("ControlNode", "Buildings", {},
                          gameLevelSceneXml("GBuildingNode", "Inn", box(300, 200, 50, 50) + templated("Inn")) +
                              gameLevelSceneXml("GBuildingNode", "Home", box(400, 200, 50, 50) + templated("Cottage")) +
                              gameLevelSceneXml("TestTownHall", "HQ", box(0, 200, 50, 50) + templated("Office")));
    // Home's 8 guests are checked against minimums of 5, 8 and 9. Equal counts pass, and an
    // unreachable cottage gives 0 served guests.
    const struct {
        const char* what;
        int minimum;
        bool homeReachable;
        bool complete;
    } cases[] = {
        {"the cottage's guests reach the minimum", 5, true, true},
        {"exactly the minimum", 8, true, true},
        {"fewer guests than asked for", 9, true, false},
        {"a cottage cut off is not served", 5, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(load(level(places)));
        start("<Level><Objectives><ObjectivesGroup Time=\"100\"><Objective Type=\"HaveTypedBuildingsCount\" "
              "Value=\"1\" BuildingTypes=\"Inn\" MinServedGuests=\"" +
              std::to_string(c.minimum) + "\"/></ObjectivesGroup></Objectives></Level>");
        for (const char* name : {"Inn", "Home", "HQ"}) {
            find(name)->setReachable(true);
            find(name)->setRequiredServices(true);
        }
        // Overrides the reachability set in the loop just above.
        find("Home")->setReachable(c.homeReachable);
        scene->recalculate();
        // The inn counts Home's 8 guests only when Home is reachable.
        ASSERT_EQ(find("Inn")->getServedGuestsCount(find("Inn")->getType()), c.homeReachable ? 8 : 0);
        const GObjective* objective = rulesRecord->getGroup(0)->get(0);
        ASSERT_NE(objective, nullptr);
        // The objective is judged against the scene's objective level.
        EXPECT_EQ(objective->isComplete(scene->getObjectiveLevel()), c.complete);
    }
}

// The fixture level made by the level tools, read through the content
// manager with the shared configuration.
TEST(GGameLevelSceneFixtureTest, TheFixtureLevelLoadsAndBinds) {
    // BM_SOURCE_DIR is the build's source root. Both the root and its assets folder are mounted.
    const std::string root = BM_SOURCE_DIR;
    CRefHandle<CVirtualFileSystem> files{new CVirtualFileSystem};
    ASSERT_NE(files->mountArchive(fromNativePath(root), nullptr), nullptr);
    ASSERT_NE(files->mountArchive(fromNativePath(root + "/assets"), nullptr), nullptr);
    CRefHandle<CContentProcessorsManager> processors{new CContentProcessorsManager(files.get())};
    CRefHandle<CContentManager> content{new CContentManager(nullptr, files.get(), processors.get())};
    CRefHandle<CEngine> engine{new CEngine(CEngineCreationParams())};
    // This test has no fixture, so it prepares the shared factory itself.
    ASSERT_TRUE(prepareLevelReading(engine.get(), files.get(), processors.get()));

    CRefHandle<GGameLevelScene> scene(
        content->loadNode<GGameLevelScene>(CStringW(u"tests/game/world/data/level1/Level.mscn"), false));
    ASSERT_TRUE(scene);
    EXPECT_TRUE(scene->hasTownHall());
    EXPECT_EQ(scene->getPlaces().size(), 12u);
    EXPECT_EQ(scene->getTownHall(), scene->getPlaces()[6]);
    EXPECT_EQ(scene->getLocations().size(), 1u);
    ASSERT_NE(scene->getWalkGrid(), nullptr);
    EXPECT_TRUE(scene->getPathFinder().hasGrid());
    ASSERT_NE(scene->getEffectsNode(), nullptr);
    EXPECT_EQ(scene->getEffectsNode()->getName(), CName("Effects"));
    EXPECT_NE(scene->getCargosNode(), nullptr);

    CRefHandle<ObjectsConfiguration> objects{new ObjectsConfiguration};
    // A separate file system holding only the assets, for the shared building records.
    CRefHandle<CVirtualFileSystem> shared{new CVirtualFileSystem};
    ASSERT_NE(shared->mountArchive(fromNativePath(root + "/assets"), nullptr), nullptr);
    objects->reload(shared.get());
    CRefHandle<LevelConfiguration> rules{new LevelConfiguration};
    {
        CRefHandle<IReadableFile> file(
            files->openForRead(CStringW(u"tests/game/world/data/level1/LevelConfiguration.xml")));
        ASSERT_TRUE(file);
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(file.get()));
        rules->readFromXml(*reader);
    }
    ASSERT_EQ(rules->getGroupCount(), 3u);
    scene->setBuildingsConfiguration(objects.get());
    scene->setLevelConfiguration(rules.get());
    // The file's town hall is the real one (its walkers have no templates
    // here, so none are spawned).
    auto* hq = nodeCast<GMajorOfficeNode>(scene->getTownHall());
    ASSERT_NE(hq, nullptr);
    EXPECT_EQ(rules->InitWorkersCount, 3);
    EXPECT_EQ(hq->getMoney(), 50000);
    EXPECT_EQ(hq->getResource(CName("Materials")), 25);
    EXPECT_EQ(hq->getType()->Name, CName("MajorOffice1"));
    scene->rebuildWalkGrid();
    // The town hall stands at the road's west end; its first row is road.
    int road = 0;
    // Counts the grid cells of cost 0 across all columns and rows.
    for (int32_t c = 0; c < scene->getPathFinder().getColumns(); ++c)
        for (int32_t r = 0; r < scene->getPathFinder().getRows(); ++r)
            road += scene->getPathFinder().getCost(c, r) == 0 ? 1 : 0;
    EXPECT_GT(road, 20);
    // The scene is released before the engine instance is cleared.
    scene.reset();
    setEngineInstance(nullptr);
}

// The level's own modifiers hold from the start and through every
// recalculation, combine with the run-time ones, and a level that lets
// letters arrive receives them without any building that would.
TEST_F(GGameLevelSceneTest, TheLevelsOwnModifiersHoldForTheWholeLevel) {
    ASSERT_TRUE(load(level(kPlaces)));
    start(levelRules("<LevelModifiers><Modifier Type=\"MaterialPriceM\" Value=\"1.5\"/>"
                     "<Modifier Type=\"CanReceiveMoneyLetters\" Value=\"1\"/></LevelModifiers>",
                     1));
    scene->recalculate();
    const GLevelModifierValues* values = scene->getModifierValues();
    ASSERT_NE(values, nullptr);
    EXPECT_FLOAT_EQ(values->MaterialPriceM, 1.5f);
    // The run-time factor of 2 multiplies the level's 1.5 to 3.0 at the next recalculation.
    send(new GLevelModifierRequestMessage(2.0f, CName("MaterialPriceM")));
    scene->recalculate();
    EXPECT_FLOAT_EQ(values->MaterialPriceM, 3.0f) << "the run-time modifier multiplies the level's";
    // After clearing, two recalculations both keep 1.5.
    scene->clearLevelModifiers();
    scene->recalculate();
    scene->recalculate();
    EXPECT_FLOAT_EQ(values->MaterialPriceM, 1.5f) << "clearing the run-time ones keeps the level's";

    GBuildingNode* hut = find("Place1");
    hut->setReachable(true);
    hut->setRequiredServices(true);
    CArray<CName> none;
    // No modifier request is sent here: the level's own modifier lets the letter arrive.
    send(new GLetterEvent(none, none, false, {1.0f, 1.0f}, {4000.0f, 4000.0f}));
    EXPECT_EQ(scene->getLetters().size(), 1u);
}

// The play screen's views are asked of a node's class: stand-ins that carry
// the town hall's, a place by the road's or a train's type id offer none
// (a stand-in place is still a building place), the world's classes offer
// theirs.
TEST(PlayViews, ComeFromTheNodesClassNotFromItsTypeId) {
    CRefHandle<TestTownHall> standInTownHall{new TestTownHall(CObjectName(), nullptr, nullptr)};
    CRefHandle<TestLocation> standInLocation{new TestLocation(CObjectName(), nullptr, nullptr)};
    CRefHandle<TestTrain> standInTrain{new TestTrain(CObjectName(), nullptr, nullptr)};
    // Each play-view lookup returns null for these classes, despite their type ids.
    EXPECT_EQ(playTownHallOf(standInTownHall.get()), nullptr);
    EXPECT_EQ(playLocationOf(standInLocation.get()), nullptr);
    EXPECT_EQ(playTrainOf(standInTrain.get()), nullptr);
    // The location is still a building place to the play screen.
    EXPECT_EQ(playBuildingOf(standInLocation.get()), static_cast<IPlayBuilding*>(standInLocation.get()));
    EXPECT_EQ(playBuildingOf(standInTrain.get()), nullptr);

    CRefHandle<GMajorOfficeNode> townHall{new GMajorOfficeNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GOnRoadLocationNode> location{new GOnRoadLocationNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GTrainNode> train{new GTrainNode(CObjectName(), nullptr, nullptr)};
    EXPECT_EQ(playTownHallOf(townHall.get()), static_cast<IPlayTownHall*>(townHall.get()));
    EXPECT_EQ(playLocationOf(location.get()), static_cast<IPlayLocation*>(location.get()));
    EXPECT_EQ(playTrainOf(train.get()), static_cast<IPlayTrain*>(train.get()));
    EXPECT_EQ(playBuildingOf(townHall.get()), static_cast<IPlayBuilding*>(townHall.get()));
    // A null node yields null from each lookup.
    const BaseNode* none = nullptr;
    EXPECT_EQ(playBuildingOf(none), nullptr);
    EXPECT_EQ(playTownHallOf(nullptr), nullptr);
}
