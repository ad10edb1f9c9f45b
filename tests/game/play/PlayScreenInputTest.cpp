// The play screen's commands, hover feedback and game messages over a level
// whose town hall is the real one with walking workers: a command reaches
// the town hall and starts (or cancels) the place's task, a hover previews
// and takes the preview off, and each game message keeps the tabs in step.

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventHovered.h"
#include "engine/scene/CEventUnhovered.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GWorldMessages.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GHintNode.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GTutorialController.h"
#include "game/world/GDilizhansNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GGertrudaNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GWorkerNode.h"
#include "tests/game/play/PlayScreenTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace sceneflow;

namespace {

// Building and upgrade catalogue that SetUp reads into the level, and the source of the figures
// the tests check. House1 costs 300 Money, 5 Materials and 2 workers to build, so from 10000
// Money, 50 Materials and 6 workers a build order leaves 9700, 45 and 4. Its Repair takes 50 Money
// and the Porch upgrade takes 100. House2's Income of 0.99 sits just under 1, and BuildingPlace is
// the level-0 type that an aborted build returns to.
constexpr const char* kPlayScreenInputObjects = R"(<ObjectsConfiguration>
  <Building><Type Value="BuildingPlace"/><Name Value="BuildingPlace"/><Level Value="0"/></Building>
  <Building><Type Value="MajorOffice"/><Name Value="MajorOffice1"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment"/><Name Value="House1"/><Level Value="1"/><Income Value="1"/>
    <CanBeDestroyed Value="true"/>
    <Upgrades><NextLevelName Value="House2"/></Upgrades>
    <Build><Time Value="5000"/><Workers Value="2"/><Money Value="300"/><Materials Value="5"/></Build>
    <Repair><Time Value="2000"/><Workers Value="1"/><Money Value="50"/></Repair>
    <Destroy><Time Value="2000"/><Workers Value="1"/><Money Value="40"/></Destroy></Building>
  <Building><Type Value="Apartment"/><Name Value="House2"/><Level Value="2"/><Income Value="0.99"/>
    <Build><Time Value="5000"/><Workers Value="2"/><Money Value="500"/></Build></Building>
  <Building><Type Value="Commercial"/><Name Value="Shop1"/><Level Value="1"/>
    <Build><Time Value="5000"/><Workers Value="1"/><Money Value="100"/></Build></Building>
  <Building><Type Value="Produce"/><Name Value="Sawmill1"/><Level Value="1"/>
    <ProduceItems>
      <Item><Workers Value="1"/><Time Value="4000"/><RequiredResource Name="Money" Value="200"/><ProducedResource Name="Materials" Value="10"/></Item>
    </ProduceItems></Building>
  <Building><Type Value="Produce"/><Name Value="GoldenMine1"/><Level Value="1"/>
    <ProduceItems>
      <Item><Workers Value="1"/><RequiredResource Name="Money" Value="1500"/><ProducedResource Name="Gold" Value="2"/></Item>
    </ProduceItems></Building>
  <Building><Type Value="Service"/><Name Value="RailRoadStation1"/><Level Value="1"/></Building>
  <UniqUpgrade><Name Value="Porch"/><Type Value="Up1"/><AllowedFromLevel Value="1"/><UniqUpIncomeBonus Value="20"/>
    <BuildingTypes Value="House1"/><Build><Time Value="3000"/><Workers Value="1"/><Money Value="100"/></Build></UniqUpgrade>
</ObjectsConfiguration>)";

// Action tabs that start() reads to fill the build lists. The Apartment tab lists House1 and then
// House2, so item 0 of build list 0 is House1 and item 1 is its next level.
constexpr const char* kPlayScreenInputTabs = R"(<TabsConfiguration>
  <Tab Type="Apartment"><Button Template="House1"/><Button Template="House2"/></Tab>
  <Tab Type="Commercial"><Button Template="Shop1"/></Tab>
  <Tab Type="Service"/><Tab Type="Municipal"/>
</TabsConfiguration>)";

// Level settings that SetUp reads: the clock runs, and one objectives group of 100 asks for 5000
// Money.
constexpr const char* kLevel = R"(<Level><IsClockOn Value="true"/>
  <Objectives><ObjectivesGroup Time="100"><Objective Type="Money" Value="5000"/></ObjectivesGroup></Objectives>
</Level>)";

// The engine's shared dictionary. Tests write into it the format and hint strings whose rendered
// text they compare later.
CDictionary* playScreenInputDict() { return CEngineManagers::instance().getDictionary(); }

// Creates a T under parent and gives it a name. The reference from construction is released
// straight away. Every caller here passes a parent and keeps only the returned raw pointer.
template <class T> T* make(BaseNode* parent, const char* name) {
    auto* node = new T(CObjectName(), parent, nullptr);
    node->release();
    node->setName(CName(name));
    return node;
}

// The stand-in level with what walking characters need: a walkers layer, a
// scheduler and straight paths.
class WalkingLevel : public PlayLevel {
public:
    // The fixture's own scheduler, so only run() decides how far walkers and timed tasks move on.
    CUpdateScheduler* getUpdateScheduler() const override { return scheduler.get(); }
    // Null until SetUp points it at the "Walkers" node under the fixture root.
    BaseNode* getWalkerLayer() const override { return walkers; }
    // Every path is found and holds exactly two points, the target first and then the start. So
    // pathfinding never makes a place unreachable; these tests only get that from setReachable.
    bool findPath(const CVector2d& from, const CVector2d& to, CArray<CVector2d>& points, bool) override {
        points.clear();
        points.push_back(to);
        points.push_back(from);
        return true;
    }
    // City-block distance, truncated to int: from (0,0) to (3,4) it gives 3 + 4 = 7.
    int pathLength(float fromX, float fromY, float toX, float toY) const override {
        return int(std::abs(toX - fromX) + std::abs(toY - fromY));
    }
    // The preview test sets paused to check that hovering shows nothing while the level is paused.
    bool isLevelPaused() const override { return paused; }

    // Made with the level. TearDown resets it, but only after every place's task has been cleared.
    CRefHandle<CUpdateScheduler> scheduler{new CUpdateScheduler};
    BaseNode* walkers = nullptr;
    bool paused = false;

protected:
    // Protected destructor: the level can only go away through a reference handle, here m_level.
    ~WalkingLevel() override = default;
};

} // namespace

// Fixture with a walking level and a real town hall with six workers. Each test then starts the
// play screen with start() and drives it through the event helpers. Places made with place() are
// also kept in m_places so TearDown can clear their tasks.
class PlayInput : public PlayScreenTest {
protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        // m_walking keeps the typed pointer for the walker layer, the scheduler and the paused
        // flag, while m_level holds the reference that keeps the level alive.
        m_walking = new WalkingLevel;
        m_level = CRefHandle<PlayLevel>(m_walking);
        // The catalogue and settings are read first, because type() and the town hall's setType
        // below look names up in them.
        m_level->addObjects(kPlayScreenInputObjects);
        m_level->readConfiguration(kLevel);

        // The town hall and its walkers live on a scene manager of their
        // own, with the walkers' templates.
        make<GWorkerNode>(m_collection.get(), "Worker1")->setBounds({10.0f, 20.0f, 0.0f});
        make<GDilizhansNode>(m_collection.get(), "Dilizhans1")->setBounds({30.0f, 20.0f, 0.0f});
        make<GGertrudaNode>(m_collection.get(), "Gertruda1")->setBounds({10.0f, 20.0f, 0.0f});
        // The walker templates must be in the collection and loaded, and the collection handed to
        // the manager, before the town hall applies its template and spawns workers further down.
        m_collection->onLoaded();
        m_manager->setTemplateCollection(m_collection.get());
        m_walking->walkers = make<BaseNode>(m_root.get(), "Walkers");
        m_hq = make<GMajorOfficeNode>(m_root.get(), "TownHall");
        m_hq->setPosition({100.0f, 100.0f, 0.0f});
        m_hq->setBounds({60.0f, 40.0f, 0.0f});
        // The town hall is registered three times on the level: as the town-hall building, as the
        // target of commands, and in the view. These are separate members that different parts of
        // the screen read.
        m_level->townHall = CRefHandle<GBuildingNode>::share(m_hq);
        m_level->townHallCommands = m_hq;
        m_level->view.townHall = m_hq;
        m_hq->setLevelScene(m_level.get());
        // The root joins the manager before applyTemplate, so the town hall's template lookups
        // reach the collection set just above.
        m_root->setSceneManager(m_manager.get(), nullptr);
        m_hq->applyTemplate();
        // Scheduler, type and stock are set before spawnWorkers. Every test therefore begins with
        // 10000 Money, 50 Materials and 6 workers.
        m_hq->setScheduler(m_walking->scheduler.get());
        m_hq->setType(type("MajorOffice1"), false, false);
        m_hq->addResource(CName("Money"), 10000);
        m_hq->addResource(CName("Materials"), 50);
        m_hq->spawnWorkers(6);
        // 300 scheduler steps of 10 ms run before any test body starts.
        run(3000);
    }

    void TearDown() override {
        // Clears each place's task while the scheduler still exists, so no place is left holding a
        // running task when the scheduler is reset.
        for (GBuildingNode* place : m_places)
            place->setTask(GBuildingNode::TaskNone, nullptr);
        m_walking->scheduler.reset();
        PlayScreenTest::TearDown();
    }

    // Starts the game, reads the tab configuration, fills the build lists, and sets the Money
    // format that later texts such as "$1,502" use. nullVideo goes straight to startGame; only the
    // reference-image test passes false. The ASSERT inside leaves only start(), not the calling
    // test.
    void start(bool nullVideo = true) {
        startGame(nullVideo);
        CRefHandle<TabsConfiguration> tabs(new TabsConfiguration);
        CRefHandle<CXmlStreamReader> reader(
            new CXmlStreamReader(kPlayScreenInputTabs, std::strlen(kPlayScreenInputTabs)));
        ASSERT_TRUE(tabs->readFromXml(*reader));
        m_play->setTabsConfiguration(tabs.get());
        m_play->buildList().fillBuildLists();
        playScreenInputDict()->set("MoneyDollar", CStringW(u"$#p"));
    }

    // Looks a building config up by name in the catalogue the level read in SetUp.
    [[nodiscard]] GBuildingConfig* type(const char* name) const { return m_level->objects->findBuilding(CName(name)); }

    // A place of `typeName` beside the town hall, run by the level.
    GBuildingNode* place(const char* typeName, float x = 300.0f) {
        // The order of these steps matches the town hall's in SetUp: level, manager, template,
        // scheduler, then the type last.
        GBuildingNode* node = make<GBuildingNode>(m_root.get(), "Place");
        node->setPosition({x, 100.0f, 0.0f});
        node->setBounds({40.0f, 40.0f, 0.0f});
        node->setLevelScene(m_level.get());
        node->setSceneManager(m_manager.get(), nullptr);
        node->applyTemplate();
        node->setScheduler(m_walking->scheduler.get());
        // The place number is the count of earlier places, so the first place gets 0 and the
        // second gets 1.
        node->setPlaceNumber(int(m_level->places.size()));
        node->setReachable(true);
        node->setRequiredServices(true);
        node->setType(type(typeName), false, false);
        // The level keeps a shared reference to the place, and m_places keeps a raw pointer that
        // TearDown walks.
        m_level->places.push_back(CRefHandle<GBuildingNode>::share(node));
        m_places.push_back(node);
        return node;
    }

    // Steps the scheduler in 10 ms updates and rounds up: run(3000) makes 300 updates, and run(15)
    // would make 2.
    void run(int ms) {
        for (int t = 0; t < ms; t += 10)
            m_walking->scheduler->update(10);
    }

    // The handle takes ownership of the new event, so each helper can pass a fresh `new` event and
    // it is released once handleEvent returns. The bool returned is the screen's handled flag,
    // which the tests check.
    bool send(CEvent* event) {
        CRefHandle<CEvent> held(event);
        return m_play->handleEvent(held.get());
    }
    // Clicks a throwaway ControlNode that only carries a name. This tests that the play screen
    // dispatches by the control's name rather than through a real HUD button.
    bool click(const char* name) {
        CRefHandle<ControlNode> control(new ControlNode(CObjectName(), nullptr, nullptr));
        control->setName(CName(name));
        return send(new CEventClicked(control.get()));
    }
    bool clickOn(ControlNode* control) { return send(new CEventClicked(control)); }
    bool choose(ListNode* list, int item) { return send(new CEventListItemClicked(list, item)); }
    bool hoverItem(ListNode* list, int item) { return send(new CEventListItemHovered(list, item)); }
    bool unhoverItem(ListNode* list, int item) { return send(new CEventListItemUnhovered(list, item)); }
    // A hovered event carries the node as its second argument and an unhovered event carries it as
    // its first, with null in the other place.
    bool hover(BaseNode* node) { return send(new CEventHovered(nullptr, node)); }
    bool unhover(BaseNode* node) { return send(new CEventUnhovered(node, nullptr)); }
    // The index of the active action tab. TheFocusedBuildingChoosesTheActionTab lists which focus
    // gives which index.
    [[nodiscard]] int activePage() const { return m_play->getActionsTabs()->getActiveTab(); }
    // The cost popup of the fixture screen with the rows the HUD's art
    // gives it.
    GHintNode* givePopupRows();

    WalkingLevel* m_walking = nullptr;
    // Manager, collection and root belong to the fixture, not to the game's scene manager. The
    // town hall, the walkers and the places all hang under this root.
    CRefHandle<SceneManager> m_manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> m_collection{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> m_root{new BaseNode(CObjectName(), nullptr, nullptr)};
    GMajorOfficeNode* m_hq = nullptr;
    // Raw pointers only; the root and level->places keep these nodes alive.
    std::vector<GBuildingNode*> m_places;
};

// ---------------------------------------------------------------------------
// Rules

TEST(PlayScreenRules, LevelsOfOneBuildingDifferOnlyInTheLastCharacterOfTheirName) {
    // Each row holds two names and whether sameBuildingFamily counts them as levels of one
    // building. The rows require equal length ("Hotel1"/"Hotel12" and "House1"/"House" fail) and a
    // difference only in the last character ("Hotel9"/"Hotex9" fails). Single-character names
    // match only when they are equal ("A"/"B" fails, while "Ab"/"Ac" passes).
    const struct {
        const char* a;
        const char* b;
        bool same;
    } rows[] = {
        {"House1", "House2", true},
        {"House1", "House1", true},
        {"House1", "Shop1", false},
        {"Hotel1", "Hotel12", false},
        {"Hotel9", "Hotex9", false},
        {"A", "B", false},
        {"A", "A", true},
        {"Ab", "Ac", true},
        {"House1", "House", false},
    };
    // The two names go into the failure message, so a failing row can be identified.
    for (const auto& row : rows)
        EXPECT_EQ(GGamePlayScene::sameBuildingFamily(CName(row.a), CName(row.b)), row.same) << row.a << " " << row.b;
}

// ---------------------------------------------------------------------------
// Commands reaching the town hall

TEST_F(PlayInput, ABuildOrderFromTheListReachesTheTownHallAndAbortBringsThePlaceBack) {
    start();
    GBuildingNode* empty = place("BuildingPlace");
    // A build-list choice acts on the focused place, here an empty BuildingPlace.
    m_level->focused = empty;
    ASSERT_EQ(m_hq->getWorkersCount(), 6);
    ListNode* list = m_play->buildList().getBuildList(0);
    ASSERT_NE(list, nullptr);
    // Item 0 comes from the Apartment tab's first button, House1.
    ASSERT_EQ(list->getItemObject(0), type("House1"));

    EXPECT_TRUE(choose(list, 0));
    EXPECT_EQ(empty->getTaskKind(), GBuildingNode::TaskBuild);
    EXPECT_EQ(empty->getType(), type("House1"));
    // The cost left the store with the two workers.
    EXPECT_EQ(m_hq->getMoney(), 9700);
    EXPECT_EQ(m_hq->getResource(CName("Materials")), 45);
    EXPECT_EQ(m_hq->getWorkersCount(), 4);
    // Tab 2 is the tab a focused house gets in the focus test, so the place is now shown as a
    // building at work.
    EXPECT_EQ(activePage(), 2);

    // Aborting leaves an empty place again, shown as just focused.
    EXPECT_TRUE(click("AbortButton"));
    EXPECT_EQ(empty->getTaskKind(), GBuildingNode::TaskNone);
    ASSERT_NE(empty->getType(), nullptr);
    EXPECT_EQ(empty->getType()->Level, 0);
    // Tab 4 is the tab for an empty place, which the focus test also expects.
    EXPECT_EQ(activePage(), 4);
    // The workers bring the cost home.
    run(20000);
    // 20000 ms means 2000 scheduler steps. By then the returned Money is back at 10000 and both
    // workers are home again, making 6.
    EXPECT_EQ(m_hq->getMoney(), 10000);
    EXPECT_EQ(m_hq->getWorkersCount(), 6);
}

TEST_F(PlayInput, CommandsNeedTheirBuildingAndTheTownHallDecides) {
    start();
    GBuildingNode* house = place("House1");
    // The house is broken so that a repair has something to do.
    house->setDamageState(GBuildingNode::DamageBroken, true);
    ASSERT_EQ(house->getDamageState(), GBuildingNode::DamageBroken);

    // Without a focused building nothing is mended, destroyed or upgraded.
    m_level->focused = nullptr;
    // With nothing focused, each button must still report the click as handled, while the house
    // stays idle and the 10000 Money is untouched.
    for (const char* button : {"RepairButton", "DestroyButton", "UpgradeButton", "AbortButton", "CustomServeButton"}) {
        SCOPED_TRACE(button);
        EXPECT_TRUE(click(button));
        EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskNone);
        EXPECT_EQ(m_hq->getMoney(), 10000);
    }

    m_level->focused = house;
    EXPECT_TRUE(click("RepairButton"));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskRepair);
    // House1's Repair costs 50 Money: 10000 − 50 = 9950.
    EXPECT_EQ(m_hq->getMoney(), 9950);
    // A second command on the busy place is refused.
    EXPECT_TRUE(click("DestroyButton"));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskRepair);
    // Abort clears a repair outright, unlike production, which ListChoicesProduce... shows cannot
    // be aborted.
    EXPECT_TRUE(click("AbortButton"));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskNone);

    // Each later command uses a fresh house at its own x, so the earlier task doesn't get in the
    // way.
    GBuildingNode* other = place("House1", 500.0f);
    m_level->focused = other;
    EXPECT_TRUE(click("DestroyButton"));
    EXPECT_EQ(other->getTaskKind(), GBuildingNode::TaskDestroy);
    EXPECT_EQ(activePage(), 2);

    GBuildingNode* third = place("House1", 700.0f);
    m_level->focused = third;
    EXPECT_TRUE(click("UpgradeButton"));
    // Upgrade starts a build towards House1's NextLevelName, House2.
    EXPECT_EQ(third->getTaskKind(), GBuildingNode::TaskBuild);
    EXPECT_EQ(third->getType(), type("House2"));

    // Too little Money: the town hall refuses and nothing starts.
    GBuildingNode* poor = place("House1", 900.0f);
    m_level->focused = poor;
    // Subtracting the current Money leaves exactly 0, which is below House2's build cost of 500.
    m_hq->addResource(CName("Money"), -m_hq->getMoney());
    EXPECT_TRUE(click("UpgradeButton"));
    EXPECT_EQ(poor->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(poor->getType(), type("House1"));
}

TEST_F(PlayInput, ListChoicesProduceOrderWorkersAndTradeThroughTheTownHall) {
    start();
    GBuildingNode* sawmill = place("Sawmill1");
    m_level->focused = sawmill;
    m_play->productionLists().fillMaterialsList();
    // Item 0 is the sawmill's only produce item, which turns 200 Money into 10 Materials.
    EXPECT_TRUE(choose(m_play->productionLists().getMaterialsList(), 0));
    EXPECT_EQ(sawmill->getTaskKind(), GBuildingNode::TaskProduce);
    EXPECT_EQ(activePage(), 2);

    // Production cannot be aborted: the button only refreshes the tab.
    EXPECT_TRUE(click("AbortButton"));
    EXPECT_EQ(sawmill->getTaskKind(), GBuildingNode::TaskProduce);

    m_play->workersPage().fillWorkersList();
    // Money and the worker limit are both raised, so neither can stop the order being tested.
    m_hq->addResource(CName("Money"), 100000);
    m_level->configuration->InitWorkersLimit = 20;
    // The choice reports false, yet the order starts. A time left of 0 or more means an order is
    // running, while later tests read a negative value as no order.
    EXPECT_FALSE(choose(m_play->workersPage().getWorkersList(), 0));
    EXPECT_GE(m_hq->getOrderTimeLeft(), 0);
    // While the order runs, the offers list is hidden and a sign bar shows instead, with its
    // maximum set to the order's total time.
    EXPECT_FALSE(m_play->workersPage().getWorkersList()->isVisible());
    EXPECT_TRUE(m_play->workersPage().getWorkersSignBar()->isVisible());
    EXPECT_EQ(m_play->workersPage().getWorkersSignBar()->getMaxValue(), float(m_hq->getOrderTotalTime()));

    // A station offer that is traded is marked used; one that cannot be
    // paid is left as it is. Both answer the choice.
    CRefHandle<StandingTrain> train(new StandingTrain);
    GBuildingNode* station = place("RailRoadStation1", 600.0f);
    // The station is given the standing train, so its offers can be traded.
    station->onTrainArrived(train.get());
    m_level->focused = station;
    // Two offers of 10 Materials each: the first costs 600, and the second costs 1000000, far more
    // than the town hall holds.
    IPlayTrain::Offer offer;
    offer.resource = CName("Materials");
    offer.amount = 10;
    offer.price = 600;
    train->offers = {offer};
    offer.price = 1000000;
    train->offers.push_back(offer);
    // The screen recognises the list by the name "BuyList". Each item object ties its row to the
    // train and to an offer index.
    CRefHandle<ListNode> buy(new ListNode(CObjectName(), nullptr, nullptr));
    buy->setName(CName("BuyList"));
    buy->setItemsCount(2);
    buy->setItemObject(0, CRefHandle<StationItemData>(new StationItemData(train.get(), 0)).get());
    buy->setItemObject(1, CRefHandle<StationItemData>(new StationItemData(train.get(), 1)).get());
    // Money is captured after the earlier spending, so only the trade's own change is measured.
    const int money = m_hq->getMoney();
    EXPECT_TRUE(choose(buy.get(), 1));
    EXPECT_EQ(m_hq->getMoney(), money);
    EXPECT_TRUE(train->usedOffers.empty());
    EXPECT_TRUE(choose(buy.get(), 0));
    // Only the affordable offer takes Money, exactly 600, and only its index 0 is recorded as
    // used.
    EXPECT_EQ(m_hq->getMoney(), money - 600);
    EXPECT_EQ(train->usedOffers, std::vector<int>{0});
}

// ---------------------------------------------------------------------------
// Hover feedback

TEST_F(PlayInput, ABuildPreviewShowsOnlyOnAnEmptyPlaceAndGoesOnUnhoverOrAbort) {
    start();
    ListNode* list = m_play->buildList().getBuildList(0);
    GBuildingNode* built = place("House1");
    // A built House1 is focused first: hovering a build entry over a standing building gives no
    // preview.
    m_level->focused = built;
    EXPECT_TRUE(hoverItem(list, 0));
    EXPECT_EQ(m_play->getPreviewBuilding(), nullptr);
    EXPECT_EQ(built->getPreviewType(), nullptr);

    GBuildingNode* empty = place("BuildingPlace", 500.0f);
    m_level->focused = empty;
    EXPECT_TRUE(hoverItem(list, 0));
    // On the empty place, the hover records both the place and House1's config as the preview.
    EXPECT_EQ(m_play->getPreviewBuilding(), empty);
    EXPECT_EQ(m_play->getPreviewConfig(), type("House1"));
    EXPECT_EQ(empty->getPreviewType(), type("House1"));

    // Leaving the item takes the figures off; leaving the list the rest.
    EXPECT_FALSE(unhoverItem(list, 0));
    EXPECT_EQ(empty->getPreviewType(), nullptr);
    // Leaving the item reports false and clears the place's preview type, but the screen still
    // remembers the place until the whole list is left.
    EXPECT_EQ(m_play->getPreviewBuilding(), empty);
    EXPECT_TRUE(unhover(list));
    EXPECT_EQ(m_play->getPreviewBuilding(), nullptr);
    EXPECT_EQ(m_play->getPreviewConfig(), nullptr);

    // A build started from the preview and aborted leaves no preview.
    EXPECT_TRUE(hoverItem(list, 0));
    // Choosing the hovered entry starts the build and drops the preview. While the place is busy,
    // hovering item 1 previews nothing.
    EXPECT_TRUE(choose(list, 0));
    EXPECT_EQ(m_play->getPreviewBuilding(), nullptr);
    EXPECT_TRUE(hoverItem(list, 1));
    EXPECT_EQ(m_play->getPreviewBuilding(), nullptr);
    EXPECT_TRUE(click("AbortButton"));
    EXPECT_EQ(m_play->getPreviewBuilding(), nullptr);
    EXPECT_EQ(empty->getPreviewType(), nullptr);

    // While the level is paused, hovering shows nothing.
    m_walking->paused = true;
    EXPECT_TRUE(hoverItem(list, 0));
    EXPECT_EQ(m_play->getPreviewBuilding(), nullptr);
}

TEST_F(PlayInput, HoveringAButtonRemembersItAndClickOrUnhoverForgetsIt) {
    start();
    m_level->focused = place("House1");
    // This is a real ButtonNode, not the name-only control that click() makes. The screen
    // remembers the node itself, and getHoveredControl returns that same pointer.
    CRefHandle<ControlNode> destroy(new ButtonNode(CObjectName(), nullptr, nullptr));
    destroy->setName(CName("DestroyButton"));
    EXPECT_TRUE(hover(destroy.get()));
    EXPECT_EQ(m_play->getHoveredControl(), destroy.get());
    EXPECT_TRUE(unhover(destroy.get()));
    EXPECT_EQ(m_play->getHoveredControl(), nullptr);
    EXPECT_TRUE(hover(destroy.get()));
    // Clicking the hovered button also makes the screen forget it.
    EXPECT_TRUE(clickOn(destroy.get()));
    EXPECT_EQ(m_play->getHoveredControl(), nullptr);
}

// ---------------------------------------------------------------------------
// The skip button

TEST_F(PlayInput, TheSkipButtonSwitchesTutorialsOrTipsOffInTheProfile) {
    start();
    // The tutorial's windows, which tell a tip from a hint.
    const std::vector<uint8_t> bytes = readAllBytes(kSourceFolder / "tests/game/play/data/TutorialTemplates.mscn");
    write("scenes/TutorialTemplates.mscn", std::string(bytes.begin(), bytes.end()));
    CRefHandle<IContent> loaded(
        m_game->getContentManager()->load(ContentTypeSceneNode, CStringW(u"scenes/TutorialTemplates.mscn"), false));
    auto* templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(loaded.get()));
    ASSERT_NE(templates, nullptr);
    // Each row says whether a tutorial runs, whether its current hint is a tip, and which profile
    // switch should still be on after the skip button: a hint turns tutorials off, a tip turns
    // tips off, and no tutorial leaves both on.
    const struct {
        const char* what;
        bool withTutorial;
        bool tip;
        bool tutorialOn;
        bool tipsOn;
    } rows[] = {
        {"no tutorial", false, false, true, true},
        {"a hint", true, false, false, true},
        {"a tip", true, true, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Both switches are reset at the start of each row, so rows don't depend on each other.
        player()->setBool("ShowTutorialOn", true);
        player()->setBool("ShowTipsOn", true);
        CRefHandle<GTutorialController> tutorial;
        if (row.withTutorial) {
            // The controller is placed under the play screen's "Scene" child and uses the loaded
            // templates, so it can tell a tip from a hint.
            tutorial = CRefHandle<GTutorialController>(
                new GTutorialController(m_play->findChild(CName("Scene"), 1), templates, m_game->getContentManager()));
            // A one-hint tutorial whose Tip attribute takes the row's flag.
            const std::string file = std::string("<Tutorial><Hint Tip=\"") + (row.tip ? "true" : "false") +
                                     "\"><Text Value=\"Look\"/></Hint></Tutorial>";
            CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(file.data(), file.size()));
            ASSERT_TRUE(tutorial->load(*reader, nullptr));
            tutorial->start(0);
            ASSERT_EQ(tutorial->isCurrentHintTip(), row.tip);
        }
        m_play->setLevelTutorial(tutorial.get());
        // In every row the skip click reports false.
        EXPECT_FALSE(click("SkipTutorialButton"));
        EXPECT_EQ(player()->getBool("ShowTutorialOn"), row.tutorialOn);
        EXPECT_EQ(player()->getBool("ShowTipsOn"), row.tipsOn);
        // The tutorial is detached from the screen before it is closed.
        m_play->setLevelTutorial(nullptr);
        if (tutorial)
            tutorial->close();
    }
}

// ---------------------------------------------------------------------------
// Keys

TEST_F(PlayInput, DeveloperKeysWorkOnlyInDeveloperMode) {
    start();
    // The same key code is tried first with developer mode off: it is not handled, and Money stays
    // at 10000.
    CRefHandle<CEventKeyUp> add(new CEventKeyUp(0, 107));
    GGameApplication::setDeveloperMode(false);
    EXPECT_FALSE(m_play->handleEvent(add.get()));
    EXPECT_EQ(m_hq->getMoney(), 10000);
    GGameApplication::setDeveloperMode(true);
    const struct {
        int key;
        const char* resource;
        int amount;
    } rows[] = {{107, "Money", 110000}, {106, "Materials", 1050}, {109, "Gold", 10}};
    for (const auto& row : rows) {
        CRefHandle<CEventKeyUp> key(new CEventKeyUp(0, row.key));
        EXPECT_TRUE(m_play->handleEvent(key.get())) << row.key;
        EXPECT_EQ(m_hq->getResource(CName(row.resource)), row.amount) << row.key;
    }
    CRefHandle<CEventKeyUp> spawn(new CEventKeyUp(0, 111));
    // Key 111 adds one worker: 6 + 1 = 7 counted across all workers.
    EXPECT_TRUE(m_play->handleEvent(spawn.get()));
    EXPECT_EQ(m_hq->getAllWorkers().size(), 7u);
    // Keys 113 and 114 only need to be reported as handled.
    for (int key : {113, 114}) {
        CRefHandle<CEventKeyUp> nothing(new CEventKeyUp(0, key));
        EXPECT_TRUE(m_play->handleEvent(nothing.get())) << key;
    }
    CRefHandle<CEventKeyUp> other(new CEventKeyUp(0, 'Q'));
    EXPECT_FALSE(m_play->handleEvent(other.get()));
    // The list is given a value first, so the key event created with true as its third argument
    // can be seen emptying it.
    player()->setString("AlreadyAllowedBuildings", CString("House1"));
    CRefHandle<CEventKeyUp> reset(new CEventKeyUp(0, 82, true));
    EXPECT_TRUE(m_play->handleEvent(reset.get()));
    EXPECT_TRUE(player()->getString("AlreadyAllowedBuildings").empty());
    // Developer mode is a static switch on the application, so it is turned off again for the
    // tests that follow.
    GGameApplication::setDeveloperMode(false);
}

// ---------------------------------------------------------------------------
// Game messages

TEST_F(PlayInput, TheFocusedBuildingChoosesTheActionTab) {
    start();
    GBuildingNode* brokenMill = place("Sawmill1", 700.0f);
    // The broken sawmill is made before the table, so it is already damaged when its row runs.
    brokenMill->setDamageState(GBuildingNode::DamageBroken, true);
    // Each place() call inside the initializer creates its place as the array is built, in order.
    // A resourcesPage of -1 means the resource tab isn't checked for that row.
    const struct {
        const char* what;
        GBuildingNode* focused;
        int page;
        int resourcesPage;
    } rows[] = {
        {"an empty place", place("BuildingPlace"), 4, -1},
        {"a house", place("House1", 400.0f), 2, -1},
        {"the town hall", m_hq, 1, 1},
        {"an idle sawmill", place("Sawmill1", 500.0f), 1, 0},
        {"an idle gold mine", place("GoldenMine1", 600.0f), 1, 2},
        {"a broken sawmill", brokenMill, 2, -1},
        {"the station", place("RailRoadStation1", 800.0f), 5, -1},
        {"nothing", nullptr, 3, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_level->focused = row.focused;
        // Focus is set on the level first; the message then makes the screen pick the tabs. For
        // example, the town hall gives resource tab 1, an idle sawmill 0 and a gold mine 2.
        EXPECT_TRUE(send(new GBuildingChangedMessage(row.focused, nullptr)));
        EXPECT_EQ(activePage(), row.page);
        if (row.resourcesPage >= 0) {
            EXPECT_EQ(m_play->getResourcesTabs()->getActiveTab(), row.resourcesPage);
        }
    }
}

TEST_F(PlayInput, TheIncomeBurstNeedsABuildingThatYieldsAtLeastOne) {
    start();
    const struct {
        const char* type;
        bool burst;
    } rows[] = {{"House2", false}, {"House1", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // The places are cleared so the row's house is the only building in the level.
        m_level->places.clear();
        GBuildingNode* house = place(row.type);
        house->setCanBeHit(true);
        m_level->income = 1234.4f;
        m_play->getBurstIncomeText()->setText(CStringW());
        EXPECT_TRUE(send(new GIncomeCollectedMessage()));
        // 1234.4 is shown as "+ $1,234" through the "$#p" format from start(). House2's income of
        // 0.99 gives no burst, while House1's income of 1 does.
        EXPECT_EQ(text(m_play->getBurstIncomeText()->getText()), row.burst ? "+ $1,234" : "");
    }
}

TEST_F(PlayInput, MessagesOfTheTableAndThoseLeftToThePostHandlers) {
    start();
    GBuildingNode* house = place("House1");
    m_level->focused = house;
    // Every group shows its panel at once, with its number.
    EXPECT_TRUE(send(new GObjectivesGroupStartedMessage(0, 100, 1, CString())));
    // The number shown is the group index plus one: group 0 shows "1" and group 1 shows "2".
    EXPECT_EQ(text(m_play->getCheckpointTaskText()->getText()), "1");
    EXPECT_TRUE(send(new GObjectivesGroupStartedMessage(1, 100, 1, CString())));
    EXPECT_EQ(text(m_play->getCheckpointTaskText()->getText()), "2");
    // The screen takes each of these messages and reports it handled.
    EXPECT_TRUE(send(new GLevelStatsChangedMessage()));
    EXPECT_TRUE(send(new GTrainArrivedMessage(house, nullptr)));
    EXPECT_TRUE(send(new GTrainLeavedMessage(house, nullptr, 0)));
    EXPECT_TRUE(send(new GBuildingCompletedMessage(house, house->getType())));
    EXPECT_TRUE(send(new GWorkerArrivedMessage(house, nullptr)));
    // A destroyed building goes on to the post-handlers, focused or not.
    EXPECT_FALSE(send(new GBuildingDestroyedMessage(house)));
    EXPECT_FALSE(send(new GBuildingDestroyedMessage(place("House1", 500.0f))));
    // Messages the play screen does not take.
    EXPECT_FALSE(send(new GBuildingRepairedMessage(house)));
    EXPECT_FALSE(send(new GResourceSoldMessage(CName("Gold"), 1, 10)));
}

TEST_F(PlayInput, TheFirstClickOfALevelStartsItsRandomEvents) {
    start();
    // A fresh level scene is bound, and its random events start out paused.
    CRefHandle<GGameLevelScene> world(new GGameLevelScene(CObjectName(), nullptr, nullptr));
    ASSERT_TRUE(m_play->bindLevel(world.get()));
    ASSERT_TRUE(world->areRandomEventsPaused());
    // A click on a name that matches nothing is not handled, yet it still starts the random
    // events.
    EXPECT_FALSE(click("Nothing"));
    EXPECT_FALSE(world->areRandomEventsPaused());
    // The fixture's level is bound back, so TearDown sees the level it set up.
    ASSERT_TRUE(m_play->bindLevel(m_level.get()));
}

// ---------------------------------------------------------------------------
// The popup on screen

namespace {

// Builds a SceneNode element of the given type with a Name property and any extra property XML,
// and places the child elements after the Properties block.
std::string sceneNode(const char* type, const char* name, const std::string& properties,
                      const std::string& children = {}) {
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name + "\"/>" +
           properties + "</Properties>" + children + "</SceneNode>";
}

// Position and Bounds properties. std::to_string writes six decimals, for example
// "64.000000;20.000000;0".
std::string box(float x, float y, float w, float h) {
    return "<vector3d Name=\"Position\" Value=\"" + std::to_string(x) + ";" + std::to_string(y) +
           ";0\"/><vector3d Name=\"Bounds\" Value=\"" + std::to_string(w) + ";" + std::to_string(h) + ";0\"/>";
}

// A row of the popup: a coloured face and its amount.
std::string hintBlock(const char* name, const char* color) {
    // Each row is a BaseNode holding a tinted, stretched "Face" sprite and a "Text" node. The
    // tests find a row by its block name and its amount by the child named "Text".
    return sceneNode(
        "BaseNode", name, box(0, 0, 64, 20),
        sceneNode("SpriteNode", "Face",
                  box(0, 0, 64, 20) +
                      R"(<int Name="ImageStretchX" Value="1"/><int Name="ImageStretchY" Value="1"/>)"
                      R"(<atlasTexture Name="AtlasTexture" Value="white.png"/><color Name="TintColor" Value=")" +
                      color + "\"/>") +
            sceneNode("TextNode", "Text",
                      R"(<vector3d Name="Position" Value="6;2;1"/><vector3d Name="Bounds" Value="56;16;0"/>)"
                      R"(<font Name="Font" Value="../fonts/Text.mfnt"/>)"));
}

// The popup's arrow towards the hovered entry.
std::string hintArrow(const char* name, float w, float h) {
    // A plain stretched sprite of the given size for one arrow direction.
    return sceneNode("SpriteNode", name,
                     box(0, 0, w, h) + R"(<int Name="ImageStretchX" Value="1"/><int Name="ImageStretchY" Value="1"/>)"
                                       R"(<atlasTexture Name="AtlasTexture" Value="white.png"/>)");
}

} // namespace

// Writes a white picture and a rows scene, loads the scene, clones each of its top-level children
// into the cost hint, and then applies the hint's template. EXPECT_NE records a failure but
// carries on, and the function then returns null so each caller's ASSERT stops the test.
GHintNode* PlayInput::givePopupRows() {
    writePicture("scenes/white.png", 4, 4);
    write("scenes/HintRows.mscn",
          "<?xml version=\"1.0\"?>\n" +
              sceneNode("BaseNode", "Rows", "",
                        hintBlock("MoneyBlock", "ffffc060") + hintBlock("MaterialsBlock", "ffa0ff80") +
                            hintBlock("WorkersBlock", "ffffffff") + hintBlock("GuestsBlock", "ff80c0ff") +
                            hintArrow("ArrowDown", 12, 8) + hintArrow("ArrowLeft", 8, 12) +
                            hintArrow("ArrowRight", 8, 12) + hintArrow("ArrowUp", 12, 8)));
    CRefHandle<IContent> loaded(
        m_game->getContentManager()->load(ContentTypeSceneNode, CStringW(u"scenes/HintRows.mscn"), false));
    auto* rows = dynamic_cast<BaseNode*>(loaded.get());
    EXPECT_NE(rows, nullptr);
    GHintNode* hint = m_play->costHint().getGameHint();
    EXPECT_NE(hint, nullptr);
    if (!rows || !hint)
        return nullptr;
    for (BaseNode* row : rows->getChildren())
        (void)row->clone(hint, m_game->getSceneManager());
    hint->applyTemplate();
    // The hint node's area is set to 1024×768, the screen area the popup placement checks work
    // within.
    m_play->costHint().getHintNode()->setBounds({1024.0f, 768.0f, 0.0f});
    return hint;
}

TEST_F(PlayInput, TheCostPopupOfAHoveredBuildEntryOverTheHudMatchesItsReference) {
    // start(false) is used here, so there is a real frame to draw and compare.
    start(false);
    GHintNode* hint = givePopupRows();
    ASSERT_NE(hint, nullptr);

    m_level->focused = place("BuildingPlace");
    // Action tab 0 and build group tab 0 are made active, so build list 0 is on screen under the
    // popup.
    m_play->getActionsTabs()->setActiveTab(0, true);
    m_play->getBuildGroupTabs()->setActiveTab(0, true);
    ASSERT_TRUE(runSteps(10));
    ListNode* list = m_play->buildList().getBuildList(0);
    EXPECT_TRUE(hoverItem(list, 0));
    ASSERT_NE(hint->getRowsHolder(), nullptr);
    // Money, Materials, Workers and the arrow.
    EXPECT_EQ(hint->getRowsHolder()->getChildren().size(), 4u);
    // Ten more steps let the popup settle before the frame is drawn and compared with the
    // reference picture.
    ASSERT_TRUE(runSteps(10));
    m_game->drawFrame();
    expectScreenLooksLike(kSourceFolder / "tests/game/play/data/PlayHoverPopupReference.png");

    // Leaving the entry takes the popup away.
    EXPECT_FALSE(unhoverItem(list, 0));
    const CNodeState* state = hint->getCurrentState();
    // After the unhover, the popup has either no state or its "Disappear" state.
    EXPECT_TRUE(state == nullptr || state->getName() == CName("Disappear"));
}

// A worker offer's popup asks for the Money the order takes, as its list
// entry and its hint do: 1001 x 1.5 rounds to 1502.
TEST_F(PlayInput, TheWorkerOffersPopupShowsThePriceTheOrderTakes) {
    // The multiplier and the first offer's price are set before start(), so every list and hint
    // built afterwards uses them.
    m_level->configuration->ModifierValues.WorkerPriceM = 1.5f;
    m_level->configuration->getWorkerOffers()[0]->Price = 1001;
    start();
    GHintNode* hint = givePopupRows();
    ASSERT_NE(hint, nullptr);
    playScreenInputDict()->set("Hint_WorkersBuy", CStringW(u"Buy #p for #p"));
    m_play->workersPage().fillWorkersList();
    // No order may be running here; otherwise the offers would show nothing (see
    // TheWorkerOffersShowNothingWhileAnOrderRuns).
    ASSERT_LT(m_hq->getOrderTimeLeft(), 0);
    EXPECT_TRUE(hoverItem(m_play->workersPage().getWorkersList(), 0));
    ASSERT_NE(hint->getRowsHolder(), nullptr);
    ASSERT_FALSE(hint->getRowsHolder()->getChildren().empty());
    // The first row shown is Money, and its Text child holds the amount.
    const BaseNode* money = hint->getRowsHolder()->getChildren()[0];
    auto* amount = nodeCast<TextNode>(money->findChild(CName("Text"), 1));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(text(amount->getText()), "$1,502");
    // The list entry's second column shows the same price as the popup.
    EXPECT_EQ(text(m_play->workersPage().getWorkersList()->getItemText(0, 1)), "$1,502");
}

// While workers are out at work, an offer's popup asks for the guests the
// hire rule asks for: its Guests row is red exactly where the offer is
// refused for want of room, and tells the guests its workers need beside the
// free ones.
TEST_F(PlayInput, TheWorkerOffersPopupAsksTheGuestsTheHireRuleAsksWhileWorkersAreOut) {
    start();
    GHintNode* hint = givePopupRows();
    ASSERT_NE(hint, nullptr);
    // Worker limit 3, a guests step of 10 and 15 guests in town.
    m_level->configuration->InitWorkersLimit = 3;
    m_level->configuration->WorkersIncreaseGuestsStep = 10;
    m_level->guests = 15;
    m_hq->addResource(CName("Money"), 1000000);
    // Four of the six workers walk off to a job: two are free.
    GResourceMap none;
    // Four workers go to a Shop1 place without carrying any resources, leaving 2 free out of 6.
    ASSERT_TRUE(m_hq->dispatchWorkers(place("Shop1"), none, 4));
    ASSERT_EQ(m_hq->getWorkersCount(), 2);
    ASSERT_EQ(m_hq->getAllWorkers().size(), 6u);
    ListNode* offers = m_play->workersPage().getWorkersList();
    m_play->workersPage().fillWorkersList();
    // The list is updated after the dispatch, so each item's enabled state reflects the workers
    // who are now away.
    m_play->workersPage().updateWorkersList();
    // The offers bring 1, 2, 3 and 4 workers: room for two more free ones.
    const struct {
        int item;
        bool room;
        const char* guests; // null: no Guests row
    } rows[] = {{0, true, nullptr}, {1, true, "10"}, {2, false, "20"}, {3, false, "30"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        const auto* offer = dynamic_cast<const GWorkerOffer*>(offers->getItemObject(row.item));
        ASSERT_NE(offer, nullptr);
        GPlayerCommand hire = GPlayerCommand::at(GPlayerCommand::Hire, m_hq);
        hire.offer = offer;
        // The town hall's refusal for want of worker room must match the item's enabled state in
        // every row.
        EXPECT_EQ(m_hq->commandRefusalOf(hire) != GRefusal::WorkerRoom, row.room);
        EXPECT_EQ(offers->isItemEnabled(row.item), row.room);
        EXPECT_TRUE(hoverItem(offers, row.item));
        ASSERT_NE(hint->getRowsHolder(), nullptr);
        const BaseNode* guests = nullptr;
        // The Guests row is found by its block name among the rows shown.
        for (const BaseNode* shown : hint->getRowsHolder()->getChildren())
            if (shown->getName() == CName("GuestsBlock"))
                guests = shown;
        // No guests asked for, no row.
        ASSERT_EQ(guests != nullptr, row.guests != nullptr);
        if (!guests)
            continue;
        const auto* amount = nodeCast<TextNode>(guests->findChild(CName("Text"), 1));
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(text(amount->getText()), row.guests);
        // The row is marked short (red) where the town lacks the guests it
        // shows.
        EXPECT_EQ(m_hq->getShortfall(CName("Guests"), std::stoi(row.guests)) > 0, !row.room)
            << "short of guests exactly where there is no room";
    }
}

// A place by the road just under the top bar or the stage plate gets its
// popup under it, not over the bar's figures or the goals; one low in a
// corner gets it beside it, clear of the action panel. (A control of the HUD
// keeps the whole screen: the build entry's popup above stands on the
// panel.)
TEST_F(PlayInput, ThePopupOfAPlaceInTheLevelStaysBetweenTheBarAndThePanel) {
    start();
    GHintNode* hint = givePopupRows();
    ASSERT_NE(hint, nullptr);
    // The fixture's bar is 90 high, its action panel starts at 560; the
    // stage plate hangs to 150 from x 300 to 500. The popup's strip is 20
    // high.
    BaseNode* plate = m_play->getGameMenu()->findChild(CName("UpperPanelBg"), 1);
    ASSERT_NE(plate, nullptr);
    plate->setPosition({300.0f, 0.0f, 0.0f});
    plate->setBounds({200.0f, 150.0f, 0.0f});
    const struct {
        const char* what;
        float x, y;
        int arrow;
        float top;
    } cases[] = {
        {"under the bar", 700.0f, 60.0f, GHintNode::ArrowUp, 90.0f},
        {"under the stage plate", 400.0f, 160.0f, GHintNode::ArrowUp, 150.0f},
        {"in the middle", 400.0f, 300.0f, GHintNode::ArrowDown, 90.0f},
        {"in the bottom left corner", 10.0f, 555.0f, GHintNode::ArrowLeft, 90.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The place has no parent, so its absolute transformation is updated by hand before it is
        // hovered.
        CRefHandle<GOnRoadLocationNode> rock(new GOnRoadLocationNode(CObjectName(), nullptr, nullptr));
        rock->setLevelScene(m_level.get());
        rock->setType(type("Shop1"), false, false);
        rock->setPosition({c.x, c.y, 0.0f});
        rock->setBounds({40.0f, 40.0f, 0.0f});
        rock->updateAbsoluteTransformation();
        ASSERT_EQ(rock->getWorkState(), GOnRoadLocationNode::Available);
        // Hovering a place in the level reports false but still places the popup.
        EXPECT_FALSE(hover(rock.get()));
        EXPECT_EQ(hint->getArrowKind(), c.arrow);
        // The popup's top is its position minus its pivot. It must not rise above the case's
        // limit, and its 20-high strip must end by 560.
        const float top = hint->getPosition().y - hint->getPivotPoint().y;
        EXPECT_GE(top, c.top);
        EXPECT_LE(top + 20.0f, 560.0f);
    }
}

// ---------------------------------------------------------------------------
// More commands and messages

TEST_F(PlayInput, AClickOnAnUnreachablePlaceByTheRoadMarksWhatBlocksTheWayAndStartsNothing) {
    start();
    CRefHandle<GOnRoadLocationNode> rock(new GOnRoadLocationNode(CObjectName(), nullptr, nullptr));
    rock->setLevelScene(m_level.get());
    rock->setType(type("Shop1"), false, false);
    // The place is unreachable, and the level holds one location that blocks the way.
    rock->setReachable(false);
    CRefHandle<GBuildingNode> stone(new GBuildingNode(CObjectName(), nullptr, nullptr));
    PlayLevel::Location blocking;
    blocking.node = stone;
    blocking.blocks = true;
    m_level->locations.push_back(blocking);
    // The click reports false and marks the blocking location as impending. Nothing is started,
    // paid or sent out.
    EXPECT_FALSE(clickOn(rock.get()));
    EXPECT_TRUE(m_level->locations[0].impending);
    EXPECT_EQ(rock->getWorkState(), GOnRoadLocationNode::Available);
    EXPECT_EQ(m_hq->getMoney(), 10000);
    EXPECT_EQ(m_hq->getWorkersCount(), 6);
}

TEST_F(PlayInput, EscOpensTheInGameMenuAlsoOutsideDeveloperMode) {
    start();
    // The menu scene is written first, so the push that Esc triggers has a file to load.
    write("scenes/InGameMenuScene.mscn", screen("SceneNode", "Menu"));
    GGameApplication::setDeveloperMode(false);
    CRefHandle<CEventKeyUp> esc(new CEventKeyUp(0, 27));
    EXPECT_TRUE(m_play->handleEvent(esc.get()));
    EXPECT_TRUE(runUntilTop("Menu"));
}

// The in-game menu and the objectives window come in over the play screen
// like every pushed screen: they enter with "NavTo" (their fade-in), the
// play screen leaves with "NavFrom". Swapped, the new screen would fade out
// as it arrives.
TEST_F(PlayInput, TheMenuAndTheObjectivesWindowEnterWithTheirFadeIn) {
    start();
    // Each state leaves the screen's panel at its own x.
    auto placing = [](const char* state, int x) {
        const std::string to = std::to_string(x) + ";0;0";
        return std::string(R"(<State Name=")") + state +
               R"("><Animator Type="KeyFrame"><Properties><vector3d Name="Position" Value="0;0;0"/></Properties>)"
               R"(<KeyFrame t="0" Value0=")" +
               to + R"("/><KeyFrame t="10" i="0" Value0=")" + to + R"("/></Animator></State>)";
    };
    // A scene of the given type and name whose "Panel" child has NavTo at x 1 and NavFrom at x 2.
    auto withStates = [&](const char* type, const char* name) {
        return std::string(R"(<?xml version="1.0"?><SceneNode Type=")") + type +
               R"("><Properties><string Name="Name" Value=")" + name + R"("/></Properties>)" +
               R"(<SceneNode Type="BaseNode"><Properties><string Name="Name" Value="Panel"/></Properties><States>)" +
               placing("NavTo", 1) + placing("NavFrom", 2) + "</States></SceneNode></SceneNode>";
    };
    write("scenes/InGameMenuScene.mscn", withStates("SceneNode", "Menu"));
    write("scenes/LevelObjectivesScene.mscn", withStates("GLevelObjectivesScene", "Objectives"));
    // The play screen's name is kept, so each row can wait until the screen is back on top.
    const std::string playName = topName();
    const struct {
        const char* what;
        std::function<void()> command;
        const char* pushed;
    } rows[] = {
        {"Esc", [&] { (void)send(new CEventKeyUp(0, 27)); }, "Menu"},
        {"MenuButton", [&] { (void)click("MenuButton"); }, "Menu"},
        {"GoalsButton", [&] { (void)click("GoalsButton"); }, "Objectives"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.command();
        ASSERT_TRUE(runUntilTop(row.pushed));
        // 100 more ms lets the state's keyframes, running from t 0 to 10, finish.
        ASSERT_TRUE(runFor(100));
        SceneNode* pushed = m_game->getSceneManager()->getCurrentScene();
        BaseNode* panel = pushed->findChild(CName("Panel"), 1);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getPosition().x, 1.0f) << "entered with NavTo";
        // Going back restores the play screen, so the next row starts from the same place.
        ASSERT_TRUE(pushed->navigateBack(0));
        ASSERT_TRUE(runUntilTop(playName.c_str()));
    }
}

TEST_F(PlayInput, TheWorkerOffersShowNothingWhileAnOrderRuns) {
    start();
    playScreenInputDict()->set("Hint_WorkersTab", CStringW(u"Workers tab"));
    playScreenInputDict()->set("Hint_WorkersBuy", CStringW(u"Buy #p for #p"));
    playScreenInputDict()->set("Hint_WorkersCantBuy", CStringW(u"No #p"));
    m_play->workersPage().fillWorkersList();
    // The hint is reset before the order starts, so the hover below writes it afresh.
    m_play->workersPage().updateWorkersHint(nullptr, false);
    m_hq->setWorkerOrder(1, 5000);
    EXPECT_TRUE(hoverItem(m_play->workersPage().getWorkersList(), 0));
    // While the order runs, hovering an offer shows only the general tab hint.
    EXPECT_EQ(text(m_play->workersPage().getWorkersHintText()->getText()), "Workers tab");
    // Once it is delivered the offer is described again.
    run(6000);
    ASSERT_LT(m_hq->getOrderTimeLeft(), 0);
    EXPECT_TRUE(hoverItem(m_play->workersPage().getWorkersList(), 0));
    EXPECT_NE(text(m_play->workersPage().getWorkersHintText()->getText()), "Workers tab");
}

// The level holds at most a thousand workers: an offer that would bring more
// is refused before it is paid for, and its hint says why; one that brings
// exactly the rest is taken.
TEST_F(PlayInput, AnOrderPastTheLevelsMostWorkersIsRefusedBeforeItIsPaidAndSaysWhy) {
    start();
    playScreenInputDict()->set("Hint_WorkersCap", CStringW(u"At most #p"));
    // The worker limit is set to twice MaxWorkers, so the cap is what decides, not the limit.
    m_level->configuration->InitWorkersLimit = 2 * IPlayTownHall::MaxWorkers;
    // Spawns enough workers to reach MaxWorkers − 3, which is 997 for the thousand the hint shows.
    // An offer of 3 then reaches exactly 1000, while an offer of 4 would make 1001.
    m_hq->spawnWorkers(IPlayTownHall::MaxWorkers - 3 - int(m_hq->getAllWorkers().size()));
    ASSERT_EQ(m_hq->getAllWorkers().size(), uint32_t(IPlayTownHall::MaxWorkers - 3));
    m_hq->addResource(CName("Money"), 1000000);
    const int money = m_hq->getMoney();
    ListNode* offers = m_play->workersPage().getWorkersList();
    m_play->workersPage().fillWorkersList();
    m_play->workersPage().updateWorkersList();
    // The offers bring 1, 2, 3 and 4 workers.
    EXPECT_TRUE(offers->isItemEnabled(2));
    EXPECT_FALSE(offers->isItemEnabled(3));
    EXPECT_TRUE(hoverItem(offers, 3));
    EXPECT_EQ(text(m_play->workersPage().getWorkersHintText()->getText()), "At most 1,000");

    // The refused choice reports false, takes no Money and starts no order.
    EXPECT_FALSE(choose(offers, 3));
    EXPECT_EQ(m_hq->getMoney(), money) << "nothing paid for workers who would never come";
    EXPECT_LT(m_hq->getOrderTimeLeft(), 0);
    // Item 2 also reports false, but it is paid for and its order starts.
    EXPECT_FALSE(choose(offers, 2));
    EXPECT_LT(m_hq->getMoney(), money);
    EXPECT_GE(m_hq->getOrderTimeLeft(), 0);
}

TEST_F(PlayInput, ANewGroupBringsItsTutorialUnlessTheLevelsOwnRunsWithTutorialsOn) {
    start();
    write("GroupTutorial.xml", R"(<Tutorial><Hint><Text Value="Build a shop"/></Hint></Tutorial>)");
    const struct {
        const char* what;
        bool levelTutorial;
        bool tutorialsOn;
        const char* file;
        bool shown;
    } rows[] = {
        {"no tutorial named", false, true, "", false},
        {"a missing file", false, true, "Missing.xml", false},
        {"the group's own", false, true, "GroupTutorial.xml", true},
        {"the level's runs", true, true, "GroupTutorial.xml", false},
        {"tutorials switched off", true, false, "GroupTutorial.xml", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        player()->setBool("ShowTutorialOn", row.tutorialsOn);
        // A level tutorial with no parent or templates is enough to count as the level's own
        // tutorial running.
        CRefHandle<GTutorialController> level;
        if (row.levelTutorial)
            level =
                CRefHandle<GTutorialController>(new GTutorialController(nullptr, nullptr, m_game->getContentManager()));
        m_play->setLevelTutorial(level.get());
        // Each row starts group 1 naming the row's file. An empty name or a file that isn't there
        // brings no tutorial.
        EXPECT_TRUE(send(new GObjectivesGroupStartedMessage(1, 100, 1, CString(row.file))));
        EXPECT_EQ(m_play->getGroupTutorial() != nullptr, row.shown);
        m_play->setLevelTutorial(nullptr);
    }
    // The next group takes the last one's tutorial down.
    EXPECT_TRUE(send(new GObjectivesGroupStartedMessage(2, 100, 1, CString())));
    EXPECT_EQ(m_play->getGroupTutorial(), nullptr);
}

TEST_F(PlayInput, ATutorialFileCutShortRunsWhatItHoldsAndIsReported) {
    start();
    // The file ends partway through its second hint, while the first hint is complete.
    write("CutTutorial.xml", R"(<Tutorial><Hint><Text Value="Build a shop"/></Hint><Hint><Text Val)");
    player()->setBool("ShowTutorialOn", true);
    LogCapture log;
    EXPECT_TRUE(send(new GObjectivesGroupStartedMessage(1, 100, 1, CString("CutTutorial.xml"))));
    ASSERT_NE(m_play->getGroupTutorial(), nullptr);
    // The cut is reported exactly once, and the log names the file.
    EXPECT_EQ(log.count("Tutorial file cut short"), 1u);
    EXPECT_TRUE(log.contains("CutTutorial.xml"));
}

TEST_F(PlayInput, AUniqueUpgradeIsPreviewedWhileHoveredAndStartedByItsClick) {
    start();
    GBuildingNode* house = place("House1");
    m_level->focused = house;
    CRefHandle<ControlNode> button(new ButtonNode(CObjectName(), nullptr, nullptr));
    // The Porch entry (Type Up1, allowed from level 1 for House1) supplies the figures: a bonus of
    // 20 and a cost of 100.
    button->setName(CName("UniqUp1Button"));
    EXPECT_TRUE(hover(button.get()));
    EXPECT_EQ(house->getIncomeBonusPreview(), 20);
    EXPECT_TRUE(m_play->buildingPage().isUpgradeHoverShown());
    EXPECT_TRUE(unhover(button.get()));
    // -1 means the house has no income bonus preview.
    EXPECT_EQ(house->getIncomeBonusPreview(), -1);
    EXPECT_FALSE(m_play->buildingPage().isUpgradeHoverShown());

    // A disabled button shows its costs but previews nothing.
    button->setEnabled(false);
    EXPECT_TRUE(hover(button.get()));
    EXPECT_EQ(house->getIncomeBonusPreview(), -1);
    EXPECT_TRUE(unhover(button.get()));
    button->setEnabled(true);

    EXPECT_TRUE(hover(button.get()));
    EXPECT_TRUE(clickOn(button.get()));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskUniqueUpgrade);
    // The Porch's build cost of 100 Money is taken: 10000 − 100 = 9900.
    EXPECT_EQ(m_hq->getMoney(), 9900);
    EXPECT_FALSE(m_play->buildingPage().isUpgradeHoverShown());
    EXPECT_EQ(house->getIncomeBonusPreview(), -1);
    EXPECT_EQ(activePage(), 2);
}
