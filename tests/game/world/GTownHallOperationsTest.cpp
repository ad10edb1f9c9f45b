// The town hall's checks and starts on a stand-in level with real walkers:
// a start creates the place's task only for an idle place it can afford,
// trades move Money, and worker orders cost their price at WorkerPriceM.

#include "game/world/GTownHallOperations.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/world/GDilizhansNode.h"
#include "game/world/GGameTaskBuilding.h"
#include "game/world/GGertrudaNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GWorkerNode.h"
#include "game/world/IPlayLevel.h"
#include "tests/game/world/GateTestSupport.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

// A refusal by its name in a failure's message.
void PrintTo(GRefusal refusal, std::ostream* out) {
    // Indexed by the refusal's numeric value, so the names must keep the enum's order: "None" at 0
    // through "NotOffered" last.
    static const char* const names[] = {"None",        "Unavailable", "Busy",          "NotInLevel", "NotDestroyable",
                                        "Damaged",     "NotReady",    "Uncancellable", "Upgraded",   "Leaving",
                                        "Unreachable", "NoServices",  "NoRailway",     "NoLicence",  "WorkerRoom",
                                        "WorkerCap",   "Money",       "Materials",     "Gold",       "Workers",
                                        "Goods",       "NotOffered"};
    // Checks only the count, one name per value up to NotOffered. A refusal added to the enum
    // without a name here stops the build, but a name put out of order does not.
    static_assert(std::size(names) == size_t(GRefusal::NotOffered) + 1, "a name for every refusal");
    // A value past the table, such as a cast from a stray integer, prints "?" instead of reading
    // out of bounds.
    const auto index = size_t(refusal);
    *out << (index < std::size(names) ? names[index] : "?");
}

namespace {

// The costs here set the edges the gate table tests. Villa1 takes 500 Money, 10 Materials, 2 Gold
// and 3 workers, so its rules hold 499, 9 and 1. Shop1 takes 100 to build, 20 to repair and 30 to
// pull down. Castle1 takes 200 and 3 workers, and Rock1 takes 40. Mill1's one order takes 100
// Money and 2 workers for 5 Materials. Each unique upgrade costs 5 Gold and 1 worker.
const char* const kObjects = R"(<ObjectsConfiguration>
  <Building><Type Value="BuildingPlace"/><Name Value="BuildingPlace"/><Level Value="0"/></Building>
  <Building><Type Value="Commercial"/><Name Value="Shop1"/><Level Value="1"/>
    <Upgrades><NextLevelName Value="Shop2"/></Upgrades>
    <Build><Time Value="300"/><Workers Value="2"/><Money Value="100"/></Build>
    <Repair><Time Value="300"/><Workers Value="1"/><Money Value="20"/></Repair>
    <Destroy><Time Value="300"/><Workers Value="1"/><Money Value="30"/></Destroy>
  </Building>
  <Building><Type Value="Commercial"/><Name Value="Shop2"/><Level Value="2"/>
    <Build><Time Value="300"/><Workers Value="2"/><Money Value="150"/></Build>
  </Building>
  <Building><Type Value="Commercial"/><Name Value="RailRoadStation1"/><Level Value="1"/>
    <Build><Time Value="300"/><Workers Value="2"/><Money Value="100"/></Build>
  </Building>
  <Building><Type Value="Apartment"/><Name Value="Villa1"/><Level Value="1"/>
    <Upgrades><NextLevelName Value="Villa2"/></Upgrades>
    <Build><Time Value="300"/><Workers Value="3"/><Money Value="500"/><Materials Value="10"/><Gold Value="2"/></Build>
    <Repair><Time Value="300"/><Workers Value="1"/><Money Value="20"/></Repair>
  </Building>
  <Building><Type Value="Apartment"/><Name Value="Villa2"/><Level Value="2"/>
    <Build><Time Value="300"/><Workers Value="2"/><Money Value="150"/></Build>
  </Building>
  <Building><Type Value="Produce"/><Name Value="Mill1"/><Level Value="1"/>
    <Build><Time Value="300"/><Workers Value="2"/><Money Value="100"/></Build>
    <ProduceItems><Item><Workers Value="2"/><Time Value="300"/>
      <RequiredResource Name="Money" Value="100"/><ProducedResource Name="Materials" Value="5"/></Item></ProduceItems>
  </Building>
  <Building><Type Value="Produce"/><Name Value="GoldenMine1"/><Level Value="1"/>
    <Build><Time Value="300"/><Workers Value="2"/><Money Value="100"/></Build>
  </Building>
  <Building><Type Value="Uniq"/><Name Value="Castle1"/><Level Value="1"/>
    <Build><Time Value="300"/><Workers Value="3"/><Money Value="200"/></Build>
  </Building>
  <Building><Type Value="OnRoad"/><Name Value="Rock1"/><Level Value="1"/>
    <Build><Time Value="300"/><Workers Value="2"/><Money Value="40"/></Build>
  </Building>
  <UniqUpgrade><Name Value="Awning"/><Type Value="Up1"/><BuildingTypes Value="Shop1"/>
    <Build><Time Value="300"/><Workers Value="1"/><Gold Value="5"/></Build>
  </UniqUpgrade>
  <UniqUpgrade><Name Value="Porch"/><Type Value="Up1"/><BuildingTypes Value="Villa1"/>
    <Build><Time Value="300"/><Workers Value="1"/><Gold Value="5"/></Build>
  </UniqUpgrade>
</ObjectsConfiguration>)";

// The build lists a player builds from: every type here but the level-ups.
const char* const kBuildLists = R"(<TabsConfiguration>
  <Tab Type="Apartment"><Button Template="Villa1"/></Tab>
  <Tab Type="Commercial"><Button Template="Shop1"/><Button Template="Shop2"/></Tab>
  <Tab Type="Service"><Button Template="RailRoadStation1"/></Tab>
  <Tab Type="Municipal"><Button Template="Castle1"/><Button Template="Mill1"/><Button Template="GoldenMine1"/></Tab>
</TabsConfiguration>)";

// Only wraps CName, so every record and upgrade lookup in this file builds its id the same way.
CName townHallOperationsId(const char* text) { return CName(text); }

// A train standing at its station with its offers: buying Materials for
// 800 Money, selling 5 Gold, selling 10 Materials.
class OfferTrain : public BaseNode, public IPlayTrain {
public:
    // The node has no parent and no scene. The constructor calls reset, so a new train starts
    // standing with its three offers.
    OfferTrain() : BaseNode(CObjectName(), nullptr, nullptr) { reset(); }
    void reset() {
        state = IPlayTrain::Standing;
        // In the fields' order of Offer. Index 0 is bought for 800 Money. Index 1 sells 5 Gold for
        // 60, which the trade near the end shows as Money going from 1000 to 1060. Index 2 sells
        // 10 Materials for 90.
        offers = {{false, false, nameIdMaterials(), 10, 800, CName()},
                  {true, false, nameIdGold(), 5, 60, CName()},
                  {true, false, nameIdMaterials(), 10, 90, CName()}};
    }
    // Returns the public `state`, so a rule can put the train one step before or after Standing.
    int getTrainState() const override { return state; }
    // Reports offers whatever its argument, so only the state and the offers' own fields decide a
    // trade.
    bool hasTrainOffers(bool) const override { return true; }
    // An index outside the three offers returns false. The test asking for offer 3 expects
    // Unavailable from this.
    bool getTrainOffer(int index, Offer& out) const override {
        if (index < 0 || size_t(index) >= offers.size())
            return false;
        out = offers[size_t(index)];
        return true;
    }
    // The trade marks its offer used here. Any used offer then makes the gate answer Leaving for
    // the whole train.
    void markOfferUsed(int index) override { offers[size_t(index)].used = true; }
    // Does nothing, so the offers stay exactly as reset set them.
    void createOffers() override {}
    // Neither value is used by the trades these tests run.
    int getPurchaseMoney() const override { return -1; }
    int getSaleMinimum(CName) const override { return -1; }

    // Public so the tables can set it straight to Standing - 1 (coming in) or Standing + 1
    // (leaving).
    int state = IPlayTrain::Standing;
    // Public so a rule can mark an offer used or set its amount to 0 before asking the gate.
    std::vector<Offer> offers;

protected:
    // A protected destructor keeps `delete` out of callers' hands. The train is held and let go
    // through CRefHandle.
    ~OfferTrain() override = default;
};

// Creates the node under `parent`, then releases the reference `new` gave. Callers keep only the
// raw pointer, with no reference of their own.
template <class T> T* make(BaseNode* parent, const char* name) {
    // Every node type made this way takes the same name, parent and null third argument as
    // BaseNode's constructor.
    auto* node = new T(CObjectName(), parent, nullptr);
    // The raw pointer returned below is not an owning handle.
    node->release();
    // The name set here is the one the template collection and the tests look nodes up by.
    node->setName(CName(name));
    // Returned for the caller to place and configure.
    return node;
}

// A town hall with eight workers at home and one place beside it, on a
// stand-in level whose paths run straight.
class GTownHallOperationsTest : public ::testing::Test {
public:
    // A reader over the objects XML above, counted by strlen since the raw string has no stored
    // length.
    void SetUp() override {
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(kObjects, std::strlen(kObjects)));
        // A failed parse ends SetUp, and the test body does not run on an empty record set.
        ASSERT_TRUE(level.objects->readFromXml(*reader));
        // The build lists decide which types an empty place offers and the tab index each Build
        // entry carries.
        level.setBuildLists(kBuildLists);
        // Templates for the walkers the town hall sends: workers, the coach and the guide, each
        // with its bounds.
        make<GWorkerNode>(collection.get(), "Worker1")->setBounds({10.0f, 20.0f, 0.0f});
        make<GDilizhansNode>(collection.get(), "Dilizhans1")->setBounds({30.0f, 20.0f, 0.0f});
        make<GGertrudaNode>(collection.get(), "Gertruda1")->setBounds({10.0f, 20.0f, 0.0f});
        // The collection is finished loading before the manager is given it at 301.
        collection->onLoaded();
        manager->setTemplateCollection(collection.get());

        // Walkers spawned by the town hall are expected under this layer.
        level.walkerLayer = make<BaseNode>(root.get(), "Walkers");
        // Past the levels that keep pulling down and the unique upgrades
        // back.
        level.levelNumber = 10;
        // The town hall sits at (100, 100). The place goes 200 units to its right and new road
        // places 200 below, so every walk takes time under the scheduler.
        hq = make<GMajorOfficeNode>(root.get(), "TownHall");
        hq->setPosition({100.0f, 100.0f, 0.0f});
        hq->setBounds({60.0f, 40.0f, 0.0f});
        // The level knows its town hall before the hall joins the level at 311.
        level.townHall = hq;
        hq->setLevelScene(&level);
        // The scene manager is on the root before either node calls applyTemplate.
        root->setSceneManager(manager.get(), nullptr);
        hq->applyTemplate();
        // From here the hall's walkers move only when run() steps this scheduler.
        hq->setScheduler(level.scheduler.get());

        // The one place most tests act on, starting as an empty BuildingPlace with its services.
        place = make<GBuildingNode>(root.get(), "Place");
        place->setPosition({300.0f, 100.0f, 0.0f});
        place->setBounds({40.0f, 40.0f, 0.0f});
        place->setLevelScene(&level);
        place->setSceneManager(manager.get(), nullptr);
        place->applyTemplate();
        place->setScheduler(level.scheduler.get());
        place->setRequiredServices(true);
        // BuildingPlace is the empty plot, the type a cancelled build falls back to.
        place->setType(type("BuildingPlace"), false, false);
        // Listed with the level, so the place can be found through it.
        level.places.push_back(place);

        // Eight workers walk home, and 3 s lets them arrive. The tests begin by expecting
        // getWorkersCount() to be 8.
        hq->spawnWorkers(8);
        run(3000);
    }

    // Drops the place's task and then the scheduler, so no update runs on half-destroyed nodes.
    void TearDown() override {
        place->setTask(GBuildingNode::TaskNone, nullptr);
        level.scheduler.reset();
    }

    // Gives nullptr for a name the objects XML does not hold.
    [[nodiscard]] GBuildingConfig* type(const char* name) const {
        return level.objects->findBuilding(townHallOperationsId(name));
    }

    // A new place by the road of `name` below the town hall, waiting for the
    // player (the ones before it stay where they are).
    GOnRoadLocationNode* newLocation(const char* name) {
        // Each call adds another node, also named "Rock", at the same spot. Earlier ones are never
        // removed.
        auto* node = make<GOnRoadLocationNode>(root.get(), "Rock");
        node->setPosition({100.0f, 300.0f, 0.0f});
        node->setBounds({40.0f, 40.0f, 0.0f});
        node->setLevelScene(&level);
        node->setType(type(name), false, false);
        // Reachable, so a fresh location passes the reach rule until a test breaks it.
        node->setReachable(true);
        return node;
    }

    // A railway station beside the town hall, idle and whole.
    GBuildingNode* newStation() {
        // The station stands at (300, 300), on the railway, idle and whole. It is where the
        // fixture's train arrives.
        auto* node = make<GBuildingNode>(root.get(), "Station");
        node->setPosition({300.0f, 300.0f, 0.0f});
        node->setBounds({40.0f, 40.0f, 0.0f});
        node->setLevelScene(&level);
        node->setRequiredServices(true);
        // Unlike the fixture's place, so a station build passes the railway rule here.
        node->setOnRailway(true);
        node->setType(type("RailRoadStation1"), false, false);
        node->setReachable(true);
        return node;
    }

    // The place becomes a producer of the record `name` whose one order is
    // `item`, idle and whole.
    void producer(const char* name, GProduceItemConfig* item) {
        // Changes the shared record itself. Every later use of `name` in the same test sees only
        // `item` as its order.
        GBuildingConfig* producer = type(name);
        producer->ProduceItems.clear();
        // share gives the list its own reference, so the caller's handle to `item` stays valid.
        producer->ProduceItems.push_back(CRefHandle<GProduceItemConfig>::share(item));
        // The task is cleared before the type changes, so the new type lands on an idle place.
        place->setTask(GBuildingNode::TaskNone, nullptr);
        place->setType(producer, false, false);
        // Whole again, in case an earlier case left the place damaged.
        place->setDamageState(GBuildingNode::DamageNone, true);
    }

    // A place by the road that brings a quest: the guide goes there first.
    static void makeQuestPlace(GOnRoadLocationNode* location) {
        // Setting FirstTutorialFileName makes the place a quest place. The list then offers
        // "guide" there instead of "clear".
        CRefHandle<CPropertyBag> quest(new CPropertyBag);
        quest->setStringW("FirstTutorialFileName", CStringW(u"QuestTutorial.xml"));
        // The place reads the property through its normal load path.
        location->readProperties(*quest);
    }

    // Steps the scheduler 10 ms at a time. A length that is not a multiple of 10 rounds up, so
    // 3000 gives 300 updates and 5 gives one.
    void run(int ms) {
        for (int t = 0; t < ms; t += 10)
            level.scheduler->update(10);
    }

    // Members die in reverse order: root, then collection, then manager, then the level, whose
    // scheduler TearDown already dropped.
    StandInLevel level;
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> collection{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> root{new BaseNode(CObjectName(), nullptr, nullptr)};
    // Raw pointers from make(). The fixture holds no reference to them.
    GMajorOfficeNode* hq = nullptr;
    GBuildingNode* place = nullptr;
};

} // namespace

// Money of 100 is exactly Shop1's build cost. This checks a start that spends the whole stock.
TEST_F(GTownHallOperationsTest, ABuildStartedHereRunsToItsMessageWithTheWorkersSent) {
    ASSERT_EQ(hq->getWorkersCount(), 8);
    ASSERT_TRUE(place->isReachable());
    hq->addResource(nameIdMoney(), 100);
    EXPECT_EQ(workAndCostRefusal(*hq, place, type("Shop1")), GRefusal::None);
    // After the start the Money is already out of the store, carried by the 2 workers Shop1's
    // Build names (406).
    ASSERT_TRUE(startBuild(*hq, place, type("Shop1")));
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskBuild);
    EXPECT_EQ(hq->getMoney(), 0) << "the workers carry the cost";
    EXPECT_EQ(place->getIncomingWorkersCount(), 2);

    // 20 s covers the walk out, the 300 ms build and the walk home, as the completion message and
    // the eight workers at home confirm.
    run(20000);
    const std::vector<int> ids = level.receiver->ids();
    EXPECT_NE(std::find(ids.begin(), ids.end(), GBuildingCompletedMessage::TypeId), ids.end());
    EXPECT_EQ(place->getType(), type("Shop1"));
    EXPECT_EQ(hq->getMoney(), 0) << "the cost was spent";
    EXPECT_EQ(hq->getWorkersCount(), 8) << "the workers are home again";
}

// 130 Money against a cost of 100 leaves 30 once the workers set off.
TEST_F(GTownHallOperationsTest, ACancelBeforeTheWorkersArriveBringsTheCostBackWithThem) {
    hq->addResource(nameIdMoney(), 130);
    ASSERT_TRUE(startBuild(*hq, place, type("Shop1")));
    run(200);
    EXPECT_EQ(hq->getMoney(), 30);
    // The cancel reverts the place at once. The 100 only comes home with the walkers, which is why
    // Money stays 30 until the 20 s run gives 130.
    ASSERT_TRUE(startCancel(*hq, place));
    EXPECT_EQ(place->getType(), type("BuildingPlace"));
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(hq->getMoney(), 30) << "the walkers still carry it";
    run(20000);
    EXPECT_EQ(hq->getMoney(), 130);
    EXPECT_EQ(hq->getWorkersCount(), 8);
}

// One command as the table below gives it: how to make it possible on the
// fixture, what its gate says, and its start.
struct GateCommand {
    // Shown in every trace, so a failure names the command.
    const char* name;
    // Makes the command possible on a freshly reset fixture. For example, build picks the villa as
    // its target.
    std::function<void(GTownHallOperationsTest&)> ready;
    // Asks the command's gate, changing nothing.
    std::function<GRefusal(GTownHallOperationsTest&)> ask;
    // Null where the table asks only the gate (hiring changes the stock;
    // a place by the road starts its clearing itself).
    std::function<bool(GTownHallOperationsTest&)> start;
};

// One rule of a command: what breaks it, the reason the gate gives, and
// whether it breaks only alone (it changes what another rule looks at).
struct GateRule {
    // Shown after the command's name in every trace.
    const char* what;
    // Applied after ready, so it acts on the command's state, not on the bare reset place.
    std::function<void(GTownHallOperationsTest&)> breakIt;
    // None marks something that is not a rule of this command. The loop then expects the start to
    // succeed anyway.
    GRefusal reason;
    // An alone rule is never broken together with the ones before it, and is skipped as a "first"
    // in the together pass.
    bool alone = false;
};

// Every command the player gives through the town hall asks one gate: each
// of its rules broken alone is refused with that rule's reason, and, broken
// together with every rule after it, still with that reason (the first rule
// broken is the one told). The command's start refuses whatever the gate
// refuses and changes nothing: pulling down a type that may never be pulled
// down, building what the level forbids; it starts once nothing is broken.
TEST_F(GTownHallOperationsTest, EachCommandNamesTheFirstRuleItBreaks) {
    using T = GTownHallOperationsTest;
    // A worker limit of 5000 keeps the room rule quiet except where the hire table lowers it on
    // purpose.
    level.levelNumber = 10;
    level.configuration->InitWorkersLimit = 5000;
    // More workers at home, so freeWorkers can send most away and still leave the number a rule
    // asks for.
    hq->spawnWorkers(8);
    run(3000);
    // What breaks a rule is put right before the next case.
    GBuildingConfig* villa = type("Villa1");
    GBuildingConfig* villa2 = type("Villa2");
    GBuildingConfig* shop = type("Shop1");
    GBuildingConfig* mill = type("Mill1");
    // Looked up by the upgrade type "Up1" together with the villa's name.
    GUniqUpgradeConfig* porch = level.objects->findUniqUpgrade(townHallOperationsId("Up1"), villa->Name);
    ASSERT_NE(porch, nullptr);
    // The production command uses this one order, and its costs set the Money and workers rules.
    ASSERT_EQ(mill->ProduceItems.size(), 1u);
    GProduceItemConfig* item = mill->ProduceItems[0].get();
    // The worker list's first offer, three workers for 100.
    GWorkerOffer* offer = level.configuration->getWorkerOffers()[0].get();
    // A station where the train stands.
    GBuildingNode* station = newStation();
    // A task of no real work that only makes the place look busy. It is shared by busy and the
    // cancel command.
    CRefHandle<GGameTaskBuilding> running(new GGameTaskBuilding(&level, nullptr, nullptr, nullptr));
    // Chosen by the build command's ready, and changed by the railway rule to the station.
    GBuildingConfig* target = nullptr;
    CRefHandle<OfferTrain> train(new OfferTrain);
    // The train stands at the station for the buy and sell commands, and starts offer 0 in the
    // clean runs.
    station->onTrainArrived(train.get());
    // A guide for the send-the-guide command.
    hq->spawnGuides(1);
    // Replaced on every reset, so each case gets a fresh place by the road.
    GOnRoadLocationNode* location = nullptr;
    // Undoes whatever any rule or start may have left. Tasks, held workers and the worker order
    // are cleared first, and 3 s brings the walkers home before the place, level, records, offer,
    // train and stock are set back.
    const auto reset = [&](T& t) {
        t.place->setTask(GBuildingNode::TaskNone, nullptr);
        t.place->releaseWorkers(false);
        hq->setWorkerOrder(-1, -1);
        t.run(3000);
        t.place->setReachable(true);
        t.place->setRequiredServices(true);
        t.place->setOnRailway(false);
        t.place->setType(t.type("BuildingPlace"), false, false);
        t.place->setDamageState(GBuildingNode::DamageNone, true);
        t.place->getFeatures()->clear();
        t.place->clearUniqueUpgrades();
        t.level.levelNumber = 10;
        t.level.configuration->ForbiddenBuildings.clear();
        t.level.configuration->InitWorkersLimit = 5000;
        for (GBuildingConfig* record : {villa, villa2, shop})
            record->AllowedFromLevel = 1;
        villa->RequiredServeAreas.clear();
        villa2->RequiredServeAreas.clear();
        shop->CanBeDestroyed = true;
        porch->AllowedFromLevel = 1;
        offer->Count = 3;
        offer->Price = 100;
        offer->DeliveryTime = 4000;
        train->reset();
        // Sets the store to exactly `amount` by adding the difference, which may be negative. For
        // example, 1060 Money with a target of 1000 adds -60.
        const auto hold = [&](CName resource, int amount) {
            hq->addResource(resource, amount - hq->getResource(resource));
        };
        // Money, Materials and Gold just meet the dearest costs: Villa1's 500, 10 and 2, the
        // upgrade's 5 Gold, the train's 800. Each "short" rule holds one less.
        hold(nameIdMoney(), 1000);
        hold(nameIdMaterials(), 10);
        hold(nameIdGold(), 5);
        target = nullptr;
        // A new road place each time. Earlier cases may have made theirs invisible or unreachable.
        location = t.newLocation("Rock1");
    };
    // A rule-breaker that sets one resource to `amount`. For example, hold(Money, 499) leaves
    // Villa1's build one short.
    const auto hold = [](CName resource, int amount) {
        return [resource, amount](T& t) { t.hq->addResource(resource, amount - t.hq->getResource(resource)); };
    };
    // The free workers left: the others walk off to a job far away.
    const auto freeWorkers = [](int left) {
        return [left](T& t) {
            GResourceMap none;
            // If the dispatch fails, ASSERT ends this lambda only and the test records a fatal
            // failure.
            ASSERT_TRUE(t.hq->dispatchWorkers(t.place, none, uint32_t(t.hq->getWorkersCount() - left)));
        };
    };
    // A running produce task, which the build and every other command must refuse as Busy.
    const auto busy = [&](T& t) { t.place->setTask(GBuildingNode::TaskProduce, running.get()); };
    const auto unreachable = [](T& t) { t.place->setReachable(false); };
    const auto noServices = [](T& t) { t.place->setRequiredServices(false); };
    const auto built = [shop](T& t) { t.place->setType(shop, false, false); };
    const auto builtVilla = [villa](T& t) { t.place->setType(villa, false, false); };
    // The place is made hittable before it is marked broken, as every broken setup in these tests
    // does.
    const auto broken = [](T& t) {
        t.place->setCanBeHit(true);
        t.place->setDamageState(GBuildingNode::DamageBroken, true);
    };
    // Turns the place into a Shop1 with a GoldPercent feature costing 2 workers and 50 Money. With
    // `ready`, one update brings it ready. Without it, the feature is still recharging and the
    // gate answers NotReady.
    const auto withFeature = [](bool ready) {
        return [ready](T& t) {
            t.place->setType(t.type("Shop1"), false, false);
            CRefHandle<GActiveFeature> feature(GActiveFeature::create(CStringW(u"GoldPercent")));
            feature->Workers = 2;
            feature->RequiredResources[nameIdMoney()] = 50;
            // The result of add is dropped. The feature is found by its index 0.
            static_cast<void>(t.place->getFeatures()->add(feature.get()));
            if (ready)
                t.place->getFeatures()->updateAll(10, true);
        };
    };

    // The table gives each player command with its rules in the order the gate checks them. The
    // short amounts are one below the record's cost. For example, level up to Villa2 costs 150 and
    // 2 workers, so it holds 149 Money or frees 1 worker. Alone rules change what later rules look
    // at: the station target, a services rule the pull down ignores, or a demolition the cancel
    // accepts.
    const struct {
        // How to make the command possible, ask it and start it.
        GateCommand command;
        // In gate order. The first rule broken is the reason expected.
        std::vector<GateRule> rules;
    } table[] = {
        {{"build", [&](T&) { target = villa; }, [&](T& t) { return buildRefusal(*t.hq, t.place, target); },
          [&](T& t) { return startBuild(*t.hq, t.place, target); }},
         {{"busy", busy, GRefusal::Busy},
          {"forbidden in the level", [&](T& t) { t.level.configuration->ForbiddenBuildings.push_back(villa->Name); },
           GRefusal::NotInLevel},
          {"from a later level", [&](T&) { villa->AllowedFromLevel = 11; }, GRefusal::NotInLevel},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"the place without its services", noServices, GRefusal::NoServices},
          {"a station off the railway", [&](T& t) { target = t.type("RailRoadStation1"); }, GRefusal::NoRailway, true},
          {"no licence", [&](T&) { villa->RequiredServeAreas.push_back(townHallOperationsId("Water")); },
           GRefusal::NoLicence},
          {"Money short", hold(nameIdMoney(), 499), GRefusal::Money},
          {"Materials short", hold(nameIdMaterials(), 9), GRefusal::Materials},
          {"Gold short", hold(nameIdGold(), 1), GRefusal::Gold},
          {"workers short", freeWorkers(2), GRefusal::Workers}}},
        {{"level up", builtVilla, [&](T& t) { return levelUpRefusal(*t.hq, t.place, villa2); },
          [&](T& t) { return startLevelUp(*t.hq, t.place, villa2); }},
         {{"busy", busy, GRefusal::Busy},
          {"the next level forbidden", [&](T& t) { t.level.configuration->ForbiddenBuildings.push_back(villa2->Name); },
           GRefusal::NotInLevel},
          {"the next level from a later level", [&](T&) { villa2->AllowedFromLevel = 11; }, GRefusal::NotInLevel},
          {"broken", broken, GRefusal::Damaged},
          {"dirty", [](T& t) { t.place->setDamageState(GBuildingNode::DamageDirty, true); }, GRefusal::Damaged},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"the place without its services", noServices, GRefusal::NoServices},
          // The level-up puts the next level on the place at once: without
          // its services it would lose its task.
          {"the next level without a service it requires",
           [&](T&) { villa2->RequiredServeAreas.push_back(townHallOperationsId("Water")); }, GRefusal::NoLicence},
          {"Money short", hold(nameIdMoney(), 149), GRefusal::Money},
          {"workers short", freeWorkers(1), GRefusal::Workers}}},
        {{"unique upgrade", builtVilla,
          [](T& t) { return uniqueUpgradeRefusal(*t.hq, t.place, townHallOperationsId("Up1")); },
          [](T& t) { return startUniqueUpgrade(*t.hq, t.place, townHallOperationsId("Up1")); }},
         {{"busy", busy, GRefusal::Busy},
          {"the upgrade from a later level", [&](T&) { porch->AllowedFromLevel = 11; }, GRefusal::NotInLevel},
          {"before its button shows",
           [](T& t) { t.level.levelNumber = t.level.global->AllowUniqUpGuestsFromLevel - 1; }, GRefusal::NotInLevel},
          {"broken", broken, GRefusal::Damaged},
          {"upgraded already", [&](T& t) { t.place->applyUniqueUpgrade(porch); }, GRefusal::Upgraded},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"the place without its services", noServices, GRefusal::NoServices},
          {"Gold short", hold(nameIdGold(), 4), GRefusal::Gold},
          {"workers short", freeWorkers(0), GRefusal::Workers}}},
        {{"production", [mill](T& t) { t.place->setType(mill, false, false); },
          [&](T& t) { return productionRefusal(*t.hq, t.place, item); },
          [&](T& t) { return startProduction(*t.hq, t.place, item); }},
         {{"busy", busy, GRefusal::Busy},
          {"broken", broken, GRefusal::Damaged},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"the place without its services", noServices, GRefusal::NoServices},
          {"Money short", hold(nameIdMoney(), 99), GRefusal::Money},
          {"workers short", freeWorkers(1), GRefusal::Workers}}},
        {{"feature", withFeature(true), [](T& t) { return featureRefusal(*t.hq, t.place, 0); },
          [](T& t) { return startFeature(*t.hq, t.place, 0); }},
         {{"busy", busy, GRefusal::Busy},
          {"broken", broken, GRefusal::Damaged},
          {"dirty", [](T& t) { t.place->setDamageState(GBuildingNode::DamageDirty, true); }, GRefusal::Damaged},
          {"recharging",
           [&](T& t) {
               // The ready feature from ready is removed first, so index 0 is the new feature that
               // has not recharged.
               t.place->getFeatures()->clear();
               // No updateAll here, which is what leaves the feature not ready.
               withFeature(false)(t);
           },
           GRefusal::NotReady},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"the place without its services", noServices, GRefusal::NoServices},
          {"Money short", hold(nameIdMoney(), 49), GRefusal::Money},
          {"workers short", freeWorkers(1), GRefusal::Workers}}},
        {{"pull down", built, [](T& t) { return destroyRefusal(*t.hq, t.place); },
          [](T& t) { return startDestroy(*t.hq, t.place); }},
         {{"a type never pulled down", [&](T&) { shop->CanBeDestroyed = false; }, GRefusal::NotDestroyable},
          {"before the level allows it", [](T& t) { t.level.levelNumber = t.level.global->AllowDestroyFromLevel - 1; },
           GRefusal::NotInLevel},
          {"busy", busy, GRefusal::Busy},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"Money short", hold(nameIdMoney(), 29), GRefusal::Money},
          {"workers short", freeWorkers(0), GRefusal::Workers},
          // Pulling down asks nothing of the place's services.
          {"the place without its services", noServices, GRefusal::None, true}}},
        {{"repair",
          [&](T& t) {
              // A villa with a Repair record of 20 Money and 1 worker, so the workers rule frees
              // down to 0.
              builtVilla(t);
              // Broken, which is the state repair needs.
              broken(t);
          },
          [](T& t) { return repairRefusal(*t.hq, t.place); }, [](T& t) { return startRepair(*t.hq, t.place); }},
         {{"busy", busy, GRefusal::Busy},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"the place without its services", noServices, GRefusal::NoServices},
          {"Money short", hold(nameIdMoney(), 19), GRefusal::Money},
          {"workers short", freeWorkers(0), GRefusal::Workers}}},
        {{"restore",
          [](T& t) {
              // Castle1's build cost (200 Money, 3 workers) is what the restore's Money and
              // workers rules hold one below.
              t.place->setType(t.type("Castle1"), false, false);
              // The restore state is the only one the restore command is given here.
              t.place->setDamageState(GBuildingNode::DamageRestore, true);
          },
          [](T& t) { return restoreRefusal(*t.hq, t.place); }, [](T& t) { return startRestore(*t.hq, t.place); }},
         {{"busy", busy, GRefusal::Busy},
          {"unreachable", unreachable, GRefusal::Unreachable},
          {"the place without its services", noServices, GRefusal::NoServices},
          {"Money short", hold(nameIdMoney(), 199), GRefusal::Money},
          {"workers short", freeWorkers(2), GRefusal::Workers}}},
        {{"cancel",
          [&](T& t) {
              // A shop under a running build task, the kind the cancel accepts.
              built(t);
              // The dummy task stands in for a build, so the cancel has something to call back.
              t.place->setTask(GBuildingNode::TaskBuild, running.get());
          },
          [](T& t) { return cancelRefusal(t.place); }, [](T& t) { return startCancel(*t.hq, t.place); }},
         {{"nothing to call back", [](T& t) { t.place->setTask(GBuildingNode::TaskNone, nullptr); },
           GRefusal::Unavailable},
          {"a production runs to its end", busy, GRefusal::Uncancellable},
          {"a feature runs to its end",
           [&](T& t) { t.place->setTask(GBuildingNode::TaskActiveFeature, running.get()); }, GRefusal::Uncancellable},
          // A demolition, a repair or a restore is called back like a
          // construction.
          {"a demolition", [&](T& t) { t.place->setTask(GBuildingNode::TaskDestroy, running.get()); }, GRefusal::None,
           true}}},
        {{"clear", [](T&) {}, [&](T& t) { return clearRefusal(*t.hq, location); },
          [&](T& t) { return startClear(*t.hq, location); }},
         {{"taken away: a pile its building's work cleared off", [&](T&) { location->setVisible(false); },
           GRefusal::Unavailable},
          {"unreachable", [&](T&) { location->setReachable(false); }, GRefusal::Unreachable},
          {"not waiting for the player", [&](T&) { location->startAppear(); }, GRefusal::Busy},
          {"Money short", hold(nameIdMoney(), 39), GRefusal::Money},
          {"workers short", freeWorkers(1), GRefusal::Workers},
          {"a quest item short",
           [&](T&) {
               // The quest asks for a Lantern the town hall does not hold, so the gate answers
               // Goods. The shortfall test shows a Lantern count of 0 in the store.
               CRefHandle<CPropertyBag> quest(new CPropertyBag);
               quest->setStringW("BuildQuest", CStringW(u"Lantern"));
               // Read like any loaded property, after the place was made.
               location->readProperties(*quest);
           },
           GRefusal::Goods}}},
        {{"send the guide", [&](T&) { makeQuestPlace(location); }, [&](T&) { return guideRefusal(location); },
          [&](T& t) { return startGuide(*t.hq, location); }},
         {{"taken away", [&](T&) { location->setVisible(false); }, GRefusal::Unavailable},
          {"unreachable", [&](T&) { location->setReachable(false); }, GRefusal::Unreachable},
          {"not waiting for the player", [&](T&) { location->startAppear(); }, GRefusal::Busy}}},
        {{"hire", [](T&) {}, [&](T& t) { return hireRefusal(*t.hq, offer); }, nullptr},
         {{"an order on its way", [](T& t) { t.hq->setWorkerOrder(1, 4000); }, GRefusal::Busy},
          {"past the most workers a level holds",
           [&](T& t) { offer->Count = IPlayTownHall::MaxWorkers - int(t.hq->getAllWorkers().size()) + 1; },
           GRefusal::WorkerCap},
          // Room for two more free workers, where the offer brings three.
          {"no room for them", [](T& t) { t.level.configuration->InitWorkersLimit = t.hq->getWorkersCount() + 2; },
           GRefusal::WorkerRoom},
          {"Money short", hold(nameIdMoney(), 99), GRefusal::Money}}},
        {{"buy", [](T&) {}, [&](T& t) { return tradeRefusal(*t.hq, train.get(), 0); },
          [&](T& t) { return startTrade(*t.hq, station, train.get(), 0); }},
         {{"the train coming in", [&](T&) { train->state = IPlayTrain::Standing - 1; }, GRefusal::Unavailable},
          {"the train leaving", [&](T&) { train->state = IPlayTrain::Standing + 1; }, GRefusal::Leaving},
          {"the train traded with already", [&](T&) { train->offers[2].used = true; }, GRefusal::Leaving},
          {"Money short", hold(nameIdMoney(), 799), GRefusal::Money}}},
        {{"sell gold", [](T&) {}, [&](T& t) { return tradeRefusal(*t.hq, train.get(), 1); },
          [&](T& t) { return startTrade(*t.hq, station, train.get(), 1); }},
         {// A lot of nothing would pay its price for no goods.
          {"a lot of no Gold", [&](T&) { train->offers[1].amount = 0; }, GRefusal::Unavailable},
          {"the train traded with already", [&](T&) { train->offers[0].used = true; }, GRefusal::Leaving},
          {"Gold short", hold(nameIdGold(), 4), GRefusal::Gold}}},
        {{"sell materials", [](T&) {}, [&](T& t) { return tradeRefusal(*t.hq, train.get(), 2); },
          [&](T& t) { return startTrade(*t.hq, station, train.get(), 2); }},
         {{"Materials short", hold(nameIdMaterials(), 9), GRefusal::Materials}}},
    };
    // Each command is checked against its own rules, then once with nothing broken.
    for (const auto& [command, rules] : table) {
        SCOPED_TRACE(command.name);
        // Every rule alone, then each with every later one broken too.
        for (size_t first = 0; first < rules.size(); ++first) {
            // false breaks only the first rule; true also breaks every later rule that is not
            // alone.
            for (bool together : {false, true}) {
                // An alone rule as the first one is tried only by itself.
                if (together && rules[first].alone)
                    continue;
                // Names the broken rule, and whether the later ones were broken too.
                SCOPED_TRACE(testing::Message() << rules[first].what << (together ? ", and every later rule" : ""));
                // Each pass starts from the same state, so no rule's damage reaches the next pass.
                reset(*this);
                command.ready(*this);
                // Walks from the last rule down to `first`, so the first rule is broken last. For
                // example, with four rules and first = 1, together, it breaks 3, 2, then 1.
                for (size_t rule = rules.size(); rule-- > first;)
                    if (rule == first || (together && !rules[rule].alone))
                        rules[rule].breakIt(*this);
                // The gate must name the first broken rule, however many later ones are broken
                // with it.
                EXPECT_EQ(command.ask(*this), rules[first].reason);
                // Hire has no start here, so only its gate is checked.
                if (!command.start)
                    continue;
                // A None reason marks a state that is not a rule of the command. The command must
                // still start.
                if (rules[first].reason == GRefusal::None) {
                    // Not a rule of this command: it starts all the same.
                    EXPECT_TRUE(command.start(*this));
                    // Undoes the started task. Its result is not checked.
                    static_cast<void>(place->cancelTask());
                    continue;
                }
                // The task and Money before a start the gate refuses. A refused start must change
                // neither.
                const int taskKind = place->getTaskKind();
                const int money = hq->getMoney();
                EXPECT_FALSE(command.start(*this)) << "the start refuses what its gate refuses";
                EXPECT_EQ(place->getTaskKind(), taskKind);
                EXPECT_EQ(hq->getMoney(), money);
            }
        }
        // With nothing broken, the gate must say None and the start must succeed.
        reset(*this);
        command.ready(*this);
        EXPECT_EQ(command.ask(*this), GRefusal::None) << "nothing broken";
        if (command.start) {
            EXPECT_TRUE(command.start(*this));
        }
        // Calls back whatever the clean start began before the next command's reset.
        static_cast<void>(place->cancelTask());
    }
    // Set back so each null check below meets an empty, reachable place.
    reset(*this);
    // Nothing to give a command to.
    EXPECT_EQ(buildRefusal(*hq, place, nullptr), GRefusal::Unavailable);
    EXPECT_EQ(buildRefusal(*hq, nullptr, villa), GRefusal::Unavailable);
    // An empty place has nothing to level up or pull down.
    EXPECT_EQ(levelUpRefusal(*hq, place, villa2), GRefusal::Unavailable) << "an empty place";
    EXPECT_EQ(destroyRefusal(*hq, place), GRefusal::Unavailable) << "an empty place";
    EXPECT_EQ(repairRefusal(*hq, place), GRefusal::Unavailable);
    EXPECT_EQ(productionRefusal(*hq, place, nullptr), GRefusal::Unavailable);
    EXPECT_EQ(hireRefusal(*hq, nullptr), GRefusal::Unavailable);
    // Villa2 has no Up1 upgrade (the one for the villa is Villa1's), so its unique upgrade is
    // Unavailable.
    place->setType(villa2, false, false);
    EXPECT_EQ(uniqueUpgradeRefusal(*hq, place, townHallOperationsId("Up1")), GRefusal::Unavailable)
        << "no such upgrade for the villa";
    EXPECT_EQ(featureRefusal(*hq, place, 0), GRefusal::Unavailable) << "no feature";
    // A building on the place turns a build request into Unavailable.
    place->setType(shop, false, false);
    EXPECT_EQ(buildRefusal(*hq, place, villa), GRefusal::Unavailable) << "a building stands there";
    reset(*this);
    // A trade marks its offer used: the train takes no other.
    ASSERT_TRUE(startTrade(*hq, station, train.get(), 1));
    EXPECT_TRUE(train->offers[1].used);
    EXPECT_EQ(hq->getMoney(), 1060);
    // After one trade every other offer of the train answers Leaving, and the start of offer 0
    // fails too.
    EXPECT_EQ(tradeRefusal(*hq, train.get(), 2), GRefusal::Leaving) << "one trade a train";
    EXPECT_FALSE(startTrade(*hq, station, train.get(), 0));
    EXPECT_EQ(tradeRefusal(*hq, nullptr, 0), GRefusal::Unavailable);
    // Index 3 is past the three offers, so the train's getTrainOffer returns false.
    EXPECT_EQ(tradeRefusal(*hq, train.get(), 3), GRefusal::Unavailable) << "past the last offer";
    reset(*this);
}

// The build list's entry tells the licence apart from the refusal, also
// where an earlier reason (the place out of reach) is the one refused with.
TEST_F(GTownHallOperationsTest, TheBuildListTellsTheLicenceWhateverTheRefusal) {
    // Stock for exactly Villa1's cost, so only the licence and reach change the entry.
    GBuildingConfig* villa = type("Villa1");
    hq->addResource(nameIdMoney(), 500);
    hq->addResource(nameIdMaterials(), 10);
    hq->addResource(nameIdGold(), 2);
    // Finds the Build entry for Villa1 on the place's list. A missing entry returns a default-made
    // command, whose flags would fail the checks below.
    const auto entry = [&] {
        CArray<GPlayerCommand> offered;
        listCommands(*hq, place, offered);
        GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::Build, place);
        wanted.type = villa;
        const GPlayerCommand* found = findCommand(offered, wanted);
        return found ? *found : GPlayerCommand();
    };
    // With no required serve areas the villa needs no licence and is offered freely.
    EXPECT_FALSE(entry().noLicence);
    EXPECT_EQ(entry().refusal, GRefusal::None);
    EXPECT_EQ(entry().type, villa);
    // A serve area the place lacks makes the villa need a licence.
    villa->RequiredServeAreas.push_back(CName("Water"));
    EXPECT_EQ(entry().refusal, GRefusal::NoLicence);
    EXPECT_TRUE(entry().noLicence);
    // siteRefusal agrees with the list entry here and after the place loses its reach.
    EXPECT_EQ(siteRefusal(place, villa), GRefusal::NoLicence);
    // Unreachable is checked before the licence, so the refusal changes but noLicence stays set.
    place->setReachable(false);
    EXPECT_EQ(entry().refusal, GRefusal::Unreachable);
    EXPECT_TRUE(entry().noLicence);
    EXPECT_EQ(siteRefusal(place, villa), GRefusal::Unreachable);
    place->setReachable(true);
    // The cost check gives None while Water is still required. Only the site check looks at the
    // licence.
    EXPECT_EQ(workAndCostRefusal(*hq, place, villa), GRefusal::None)
        << "the cost check of a place by the road asks for no licence";
    // Puts the record back for the rest of the test's fixture.
    villa->RequiredServeAreas.clear();
}

// What the cost popup marks red: the town hall's shortfall of each row.
TEST_F(GTownHallOperationsTest, TheShortfallIsWhatTheStoreTheWorkersAndTheGuestsLack) {
    // 300 Money, 12 guests and 8 workers at home are what each row's shortfall is counted from.
    hq->addResource(nameIdMoney(), 300);
    level.guests = 12;
    const struct {
        CName resource;
        int amount;
        int shortfall;
    } rows[] = {
        {nameIdMoney(), 300, 0}, {nameIdMoney(), 450, 150}, {nameIdGold(), 2, 2},
        {nameIdWorkers(), 8, 0}, {nameIdWorkers(), 11, 3},  {nameIdGuests(), 20, 8},
        {nameIdGuests(), 12, 0}, {CName("Lantern"), 1, 1},  {nameIdMoney(), INT_MIN, 0},
    };
    // For example, Money 450 against 300 held lacks 150; Workers 11 against 8 lack 3; Guests 20
    // against 12 lack 8. INT_MIN Money lacks 0, so a shortfall never goes negative.
    for (const auto& row : rows)
        EXPECT_EQ(shortOf(*hq, row.resource, row.amount), row.shortfall)
            << row.resource.str().c_str() << " " << row.amount;
}

// 1000 Money is well above both costs, so only the railway decides.
TEST_F(GTownHallOperationsTest, AStationGoesOnlyWhereTheRailwayPasses) {
    hq->addResource(nameIdMoney(), 1000);
    GBuildingConfig* station = type("RailRoadStation1");
    ASSERT_NE(station, nullptr);
    // The fixture's place starts off the railway.
    ASSERT_FALSE(place->isOnRailway());
    EXPECT_EQ(workAndCostRefusal(*hq, place, type("Shop1")), GRefusal::None) << "anything else goes up off the railway";
    EXPECT_EQ(workAndCostRefusal(*hq, place, station), GRefusal::NoRailway) << "no train would stop there";
    // A refused station build leaves the place idle and the 1000 Money untouched.
    EXPECT_FALSE(startBuild(*hq, place, station));
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(hq->getMoney(), 1000);

    // The same place on the railway now takes the station.
    place->setOnRailway(true);
    EXPECT_EQ(workAndCostRefusal(*hq, place, station), GRefusal::None);
    EXPECT_TRUE(startBuild(*hq, place, station));
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskBuild);
}

TEST_F(GTownHallOperationsTest, EveryStartOnABusyPlaceIsRefused) {
    // Enough workers for every start, whether or not the cancelled ones are
    // back.
    hq->spawnWorkers(10);
    // The extra workers get home before the first start.
    run(3000);
    // The mill's one order from the objects XML.
    GProduceItemConfig* item = type("Mill1")->ProduceItems[0].get();
    hq->addResource(nameIdMoney(), 1000);
    hq->addResource(nameIdGold(), 50);
    GBuildingConfig* shop = type("Shop1");
    // Makes the place the named type, whole, for a case's setup.
    const auto built = [](const char* name) {
        return [name](GTownHallOperationsTest& t) {
            t.place->setType(t.type(name), false, false);
            t.place->setDamageState(GBuildingNode::DamageNone, true);
        };
    };
    const auto builtShop = built("Shop1");
    // Each start and the setup that makes it possible on an idle place.
    const struct {
        const char* what;
        std::function<void(GTownHallOperationsTest&)> setUp;
        std::function<bool(GTownHallOperationsTest&)> start;
    } cases[] = {
        {"build", [](GTownHallOperationsTest& t) { t.place->setType(t.type("BuildingPlace"), false, false); },
         [shop](GTownHallOperationsTest& t) { return startBuild(*t.hq, t.place, shop); }},
        {"level up", built("Villa1"),
         [](GTownHallOperationsTest& t) { return startLevelUp(*t.hq, t.place, t.type("Villa2")); }},
        {"unique upgrade", built("Villa1"),
         [](GTownHallOperationsTest& t) { return startUniqueUpgrade(*t.hq, t.place, townHallOperationsId("Up1")); }},
        {"production", built("Mill1"),
         [item](GTownHallOperationsTest& t) { return startProduction(*t.hq, t.place, item); }},
        {"feature",
         [builtShop](GTownHallOperationsTest& t) {
             builtShop(t);
             CRefHandle<GActiveFeature> feature(GActiveFeature::create(CStringW(u"GoldPercent")));
             static_cast<void>(t.place->getFeatures()->add(feature.get()));
             t.place->getFeatures()->updateAll(10, true);
         },
         [](GTownHallOperationsTest& t) { return startFeature(*t.hq, t.place, 0); }},
        {"destroy", builtShop, [](GTownHallOperationsTest& t) { return startDestroy(*t.hq, t.place); }},
        {"repair",
         [built](GTownHallOperationsTest& t) {
             built("Villa1")(t);
             t.place->setCanBeHit(true);
             t.place->setDamageState(GBuildingNode::DamageBroken, true);
         },
         [](GTownHallOperationsTest& t) { return startRepair(*t.hq, t.place); }},
        {"restore",
         [](GTownHallOperationsTest& t) {
             t.place->setType(t.type("Castle1"), false, false);
             t.place->setDamageState(GBuildingNode::DamageRestore, true);
         },
         [](GTownHallOperationsTest& t) { return startRestore(*t.hq, t.place); }},
    };
    // Each case is refused while busy, then started idle, then cancelled, with the stock topped
    // back up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp(*this);
        CRefHandle<GGameTaskBuilding> running(new GGameTaskBuilding(&level, nullptr, nullptr, nullptr));
        // The produce task stands in for any running work. Every start must leave it in place.
        place->setTask(GBuildingNode::TaskProduce, running.get());
        // A refused start must not touch Money.
        const int money = hq->getMoney();
        EXPECT_FALSE(c.start(*this));
        EXPECT_EQ(place->getTask(), running.get()) << "the running task stays";
        EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskProduce);
        EXPECT_EQ(hq->getMoney(), money);

        // Idle again, so the same start must now succeed.
        place->setTask(GBuildingNode::TaskNone, nullptr);
        EXPECT_TRUE(c.start(*this)) << "an idle place takes it";
        // The start is undone, its task cleared and the walkers brought home before the next case.
        static_cast<void>(place->cancelTask());
        place->setTask(GBuildingNode::TaskNone, nullptr);
        run(3000);
        // Back to 1000 Money and 50 Gold, whatever the start and cancel left.
        hq->addResource(nameIdMoney(), 1000 - hq->getMoney());
        hq->addResource(nameIdGold(), 50 - hq->getGold());
    }
}

// Castle1 to be restored, with no Money yet for its 200.
TEST_F(GTownHallOperationsTest, ARestoreNeedsItsCostAndWorkersLikeTheOtherStarts) {
    place->setType(type("Castle1"), false, false);
    place->setDamageState(GBuildingNode::DamageRestore, true);
    ASSERT_EQ(place->getDamageState(), GBuildingNode::DamageRestore);
    // Money is checked first: a restore with none fails and leaves no task.
    EXPECT_FALSE(startRestore(*hq, place)) << "no Money for its 200";
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
    hq->addResource(nameIdMoney(), 200);
    // With the Money in place, reach alone still refuses.
    place->setReachable(false);
    EXPECT_FALSE(startRestore(*hq, place)) << "unreachable";
    place->setReachable(true);
    // The restore clears the restore state at once, and sends Castle1's 3 workers.
    ASSERT_TRUE(startRestore(*hq, place));
    EXPECT_EQ(place->getDamageState(), GBuildingNode::DamageNone);
    EXPECT_EQ(place->getIncomingWorkersCount(), 3);
}

// Each start on the wrong kind of place fails without starting a task.
TEST_F(GTownHallOperationsTest, StartsNeedTheRightPlace) {
    hq->addResource(nameIdMoney(), 1000);
    place->setType(type("Shop1"), false, false);
    EXPECT_FALSE(startBuild(*hq, place, type("Shop2"))) << "a building stands there";
    place->setCanBeHit(true);
    place->setDamageState(GBuildingNode::DamageBroken, true);
    EXPECT_FALSE(startLevelUp(*hq, place, type("Shop2"))) << "a broken building does not operate";
    place->setDamageState(GBuildingNode::DamageDirty, true);
    // Repair wants broken. Dirty is a different damage state.
    EXPECT_FALSE(startRepair(*hq, place)) << "a dirty building is not broken";
    // Up9 names no upgrade in the objects XML.
    EXPECT_FALSE(startUniqueUpgrade(*hq, place, townHallOperationsId("Up9")));
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
}

TEST_F(GTownHallOperationsTest, TradesMoveMoneyAndTellTheLevel) {
    // 100 Money and 4 Gold to trade from.
    hq->addResource(nameIdMoney(), 100);
    hq->addResource(nameIdGold(), 4);
    // Selling 5 Gold with 4 held fails and moves nothing.
    EXPECT_FALSE(sellResource(*hq, nameIdGold(), 5, 60));
    EXPECT_EQ(hq->getGold(), 4);
    EXPECT_EQ(hq->getMoney(), 100);
    // A price of 101 against 100 Money fails.
    EXPECT_FALSE(buyResource(*hq, nameIdGold(), 5, 101));
    // The price is for the whole lot: 4 Gold sold at 60 gives 160 Money, and 10 Materials bought
    // at 150 leaves 10.
    ASSERT_TRUE(sellResource(*hq, nameIdGold(), 4, 60));
    ASSERT_TRUE(buyResource(*hq, nameIdMaterials(), 10, 150));
    EXPECT_EQ(hq->getGold(), 0);
    EXPECT_EQ(hq->getResource(nameIdMaterials()), 10);
    EXPECT_EQ(hq->getMoney(), 10);
    // Sold and bought messages arrive in the order of the trades.
    const std::vector<int> ids = level.receiver->ids();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[ids.size() - 2], GResourceSoldMessage::TypeId);
    EXPECT_EQ(ids.back(), GResourceBoughtMessage::TypeId);
}

TEST_F(GTownHallOperationsTest, OrderedWorkersCostTheirPriceAtWorkerPriceM) {
    // Worker prices scale by 1.25. A limit of 20 leaves room for three more.
    level.configuration->ModifierValues.WorkerPriceM = 1.25f;
    level.configuration->InitWorkersLimit = 20;
    const struct {
        int price;
        int cost;
    } cases[] = {{100, 125}, {10, 13}};
    // The worker list's first offer, at each price.
    GWorkerOffer* offer = level.configuration->getWorkerOffers()[0].get();
    // Three workers after 4000 ms, checked after each order.
    offer->Count = 3;
    offer->DeliveryTime = 4000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        offer->Price = c.price;
        // Money set to one under the scaled cost: the order must fail and leave no order (time
        // -1).
        hq->addResource(nameIdMoney(), c.cost - 1 - hq->getMoney());
        EXPECT_FALSE(orderWorkers(*hq, offer));
        EXPECT_EQ(hq->getOrderTimeLeft(), -1);
        // Exactly the cost. The order takes all of it.
        hq->addResource(nameIdMoney(), 1);
        // A successful order must trigger a level recalculation.
        const int recalculations = level.recalculations;
        ASSERT_TRUE(orderWorkers(*hq, offer));
        EXPECT_EQ(hq->getMoney(), 0);
        EXPECT_EQ(hq->getOrderTimeLeft(), 4000);
        EXPECT_EQ(hq->getOrderedWorkers(), 3);
        EXPECT_GT(level.recalculations, recalculations);
        // Clears the order, so the next price can be ordered.
        hq->setWorkerOrder(-1, -1);
    }
    // No offer, and an offer made here but missing from the worker list, are both refused.
    EXPECT_FALSE(orderWorkers(*hq, nullptr));
    CRefHandle<GWorkerOffer> elsewhere(new GWorkerOffer(3, 10, 4000));
    EXPECT_FALSE(orderWorkers(*hq, elsewhere.get())) << "an offer the worker list does not hold";
}

TEST_F(GTownHallOperationsTest, ProductionCostsItsMoneyAtMaterialPriceM) {
    const struct {
        const char* what;
        float factor;
        int money;
        const char* produced;
        int cost;
    } cases[] = {
        {"at the default factor", 1.0f, 100, "Materials", 100},  {"dearer", 1.25f, 100, "Materials", 125},
        {"dearer, rounded half up", 1.25f, 10, "Materials", 13}, {"cheaper", 0.8f, 100, "Materials", 80},
        {"gold is priced the same way", 1.5f, 40, "Gold", 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the Money cost scales. The 1 Gold the order also needs is taken as it is.
        level.configuration->ModifierValues.MaterialPriceM = c.factor;
        CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
        item->Workers = 2;
        item->RequiredResources[nameIdMoney()] = c.money;
        item->RequiredResources[nameIdGold()] = 1;
        // For example, 10 × 1.25 = 12.5 rounds to 13, and the gold mine's 40 × 1.5 = 60.
        item->ProducedResources[CName(c.produced)] = 5;
        // The order of a mill, or of the gold mine for gold.
        producer(CName(c.produced) == nameIdGold() ? "GoldenMine1" : "Mill1", item.get());
        // Exactly the 1 Gold needed, and Money one under the scaled cost.
        hq->addResource(nameIdGold(), 1 - hq->getGold());
        hq->addResource(nameIdMoney(), c.cost - 1 - hq->getMoney());
        // One short of the scaled cost is refused by both the gate and the start.
        EXPECT_EQ(productionRefusal(*hq, place, item.get()), GRefusal::Money) << "one short of the price at the factor";
        EXPECT_FALSE(startProduction(*hq, place, item.get()));
        hq->addResource(nameIdMoney(), 1);
        EXPECT_EQ(productionRefusal(*hq, place, item.get()), GRefusal::None);
        // With the last unit added both agree, and the start takes all the Money and the Gold.
        ASSERT_TRUE(startProduction(*hq, place, item.get()));
        EXPECT_EQ(hq->getMoney(), 0) << "the workers carry the price at the factor";
        EXPECT_EQ(hq->getGold(), 0) << "other resources are not priced";

        // The cancel's result is ignored. The walkers bring the scaled price back home within the
        // 20 s run.
        static_cast<void>(place->cancelTask());
        place->setTask(GBuildingNode::TaskNone, nullptr);
        run(20000);
        EXPECT_EQ(hq->getMoney(), c.cost) << "a cancel brings back what was paid";
        EXPECT_EQ(hq->getWorkersCount(), 8);
    }
}

// What a production brings home is the yield the gate tells: its Gold at
// the level's GoldM as the production starts (rounded half up), anything
// else as the record has it.
TEST_F(GTownHallOperationsTest, AProductionBringsHomeTheYieldItsGateTells) {
    const struct {
        const char* what;
        float goldM;
        int gold;
        int materials;
        int goldHome;
    } cases[] = {
        {"at the default factor", 1.0f, 3, 0, 3},
        {"more", 1.5f, 3, 0, 5},
        {"less, rounded half up", 0.5f, 1, 0, 1},
        {"materials as they are", 1.5f, 0, 10, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The Gold factor in force when the production starts.
        level.configuration->ModifierValues.GoldM = c.goldM;
        CRefHandle<GProduceItemConfig> item(new GProduceItemConfig);
        item->Workers = 2;
        item->Time = 300;
        // Gold orders go on the gold mine, Materials orders on the mill.
        if (c.gold > 0)
            item->ProducedResources[nameIdGold()] = c.gold;
        if (c.materials > 0)
            item->ProducedResources[nameIdMaterials()] = c.materials;
        producer(c.gold > 0 ? "GoldenMine1" : "Mill1", item.get());
        GResourceMap yield;
        // The yield the gate tells, before anything runs. For example, 3 Gold at 1.5 is 4.5, which
        // rounds to 5; 1 at 0.5 is 0.5, which rounds to 1; Materials stay 10.
        productionYield(&level, item.get(), yield);
        // A resource missing from the yield counts as 0.
        const auto told = [&yield](CName resource) {
            const auto found = yield.find(resource);
            return found == yield.end() ? 0 : found->value;
        };
        EXPECT_EQ(told(nameIdGold()), c.goldHome);
        EXPECT_EQ(told(nameIdMaterials()), c.materials);

        const int gold = hq->getGold();
        const int materials = hq->getResource(nameIdMaterials());
        // The start fixes the yield. GoldM set to 4 afterwards must not change what comes home.
        ASSERT_TRUE(startProduction(*hq, place, item.get()));
        // A factor that moves while it runs leaves the yield told at the start.
        level.configuration->ModifierValues.GoldM = 4.0f;
        // Long enough for the 300 ms order and both walks, ending with the produced message.
        run(20000);
        const std::vector<int> ids = level.receiver->ids();
        EXPECT_NE(std::find(ids.begin(), ids.end(), GResourcesProducedMessage::TypeId), ids.end()) << "done";
        // The level clears the task on that message.
        place->setTask(GBuildingNode::TaskNone, nullptr);
        // What came home equals the yield told at the start.
        EXPECT_EQ(hq->getGold() - gold, c.goldHome);
        EXPECT_EQ(hq->getResource(nameIdMaterials()) - materials, c.materials);
    }
}

namespace {

// A listed command in a test's words: its kind and what it names.
std::string described(const GPlayerCommand& command) {
    // The kind's name first, then what the command names, so "level up Villa2" or "hire of 3".
    std::string line = GPlayerCommand::kindName(command.kind);
    if (command.type)
        line += std::string(" ") + command.type->Name.str().c_str();
    // An upgrade type whose id is -1 is treated as none named.
    if (command.upgradeType.id() != -1)
        line += std::string(" ") + command.upgradeType.str().c_str();
    // Only these kinds carry a list index. For a build it is the tab, so Shop2 in the Commercial
    // tab reads "build Shop2 #1".
    if (command.kind == GPlayerCommand::Build || command.kind == GPlayerCommand::Produce ||
        command.kind == GPlayerCommand::Feature || command.kind == GPlayerCommand::Trade)
        line += " #" + std::to_string(command.index);
    // A hire names its offer by the number of workers it brings.
    if (command.offer)
        line += " of " + std::to_string(command.offer->Count);
    return line;
}

// The place's list in listing order, as plain strings that compare in one EXPECT_EQ.
std::vector<std::string> describedList(const GMajorOfficeNode& hq, GBuildingNode* place) {
    CArray<GPlayerCommand> offered;
    listCommands(hq, place, offered);
    std::vector<std::string> out;
    for (const GPlayerCommand& command : offered)
        out.push_back(described(command));
    return out;
}

} // namespace

// The list of a place is what its page shows as it stands: the build lists
// on an empty place; a home's Improve, unique upgrades, repair and pull
// down; a shop's pull down alone (its record names a next level the page
// never offers); a mill's orders and pull down; the repair of any broken
// building, a shop's and a station's as well as a home's; a unique
// building's restore; the abort of a task that can be called back;
// the town hall's worker offers; the standing train's offers; a click on a
// ready feature or on a place by the road (the guide first at a quest).
TEST_F(GTownHallOperationsTest, TheListHoldsWhatThePageOfThePlaceShows) {
    // Level 10 puts the later-level entries in reach.
    level.levelNumber = 10;
    GBuildingNode* station = newStation();
    CRefHandle<OfferTrain> train(new OfferTrain);
    station->onTrainArrived(train.get());
    CRefHandle<GGameTaskBuilding> running(new GGameTaskBuilding(&level, nullptr, nullptr, nullptr));
    // Two road places: one plain, one made a quest place.
    GOnRoadLocationNode* location = newLocation("Rock1");
    GOnRoadLocationNode* quest = newLocation("Rock1");
    makeQuestPlace(quest);
    // Each case begins idle and hittable, with the given damage state, so an earlier case's task
    // or damage does not carry over.
    const auto as = [this](const char* name, int damage = GBuildingNode::DamageNone) {
        place->setTask(GBuildingNode::TaskNone, nullptr);
        place->setType(type(name), false, false);
        place->setCanBeHit(true);
        place->setDamageState(damage, true);
    };
    // Adds a GoldPercent feature, here without any update.
    const auto withFeature = [this] {
        CRefHandle<GActiveFeature> feature(GActiveFeature::create(CStringW(u"GoldPercent")));
        static_cast<void>(place->getFeatures()->add(feature.get()));
    };
    const struct {
        const char* what;
        std::function<void()> make;
        GBuildingNode* at;
        std::vector<std::string> listed;
    } cases[] = {
        {"an empty place",
         [&] { as("BuildingPlace"); },
         place,
         {"build Villa1 #0", "build Shop1 #1", "build Shop2 #1", "build RailRoadStation1 #2", "build Castle1 #3",
          "build Mill1 #3", "build GoldenMine1 #3"}},
        {"a home",
         [&] { as("Villa1"); },
         place,
         {"pull down", "level up Villa2", "unique upgrade Up1", "unique upgrade Up2"}},
        {"a home at its last level",
         [&] { as("Villa2"); },
         place,
         {"pull down", "unique upgrade Up1", "unique upgrade Up2"}},
        {"a broken home", [&] { as("Villa1", GBuildingNode::DamageBroken); }, place, {"pull down", "repair"}},
        {"a dirty home", [&] { as("Villa1", GBuildingNode::DamageDirty); }, place, {}},
        {"a general store", [&] { as("Shop1"); }, place, {"pull down"}},
        // A broken building of any kind is mended from its page.
        {"a broken general store", [&] { as("Shop1", GBuildingNode::DamageBroken); }, place, {"pull down", "repair"}},
        {"a store with a feature",
         [&] {
             // Shop2 carries the feature.
             as("Shop2");
             withFeature();
         },
         place,
         {"pull down", "feature #0"}},
        {"a mill", [&] { as("Mill1"); }, place, {"produce #0", "pull down"}},
        {"a broken mill", [&] { as("Mill1", GBuildingNode::DamageBroken); }, place, {"pull down", "repair"}},
        {"a gold mine whose orders yield no gold", [&] { as("GoldenMine1"); }, place, {}},
        {"a unique building to be restored", [&] { as("Castle1", GBuildingNode::DamageRestore); }, place, {"restore"}},
        {"a unique building standing whole", [&] { as("Castle1"); }, place, {}},
        {"a building going up",
         [&] {
             // A build under way lists only its cancel.
             as("Villa1");
             place->setTask(GBuildingNode::TaskBuild, running.get());
         },
         place,
         {"cancel"}},
        {"a production under way",
         [&] {
             // A production under way lists nothing, since it runs to its end.
             as("Mill1");
             place->setTask(GBuildingNode::TaskProduce, running.get());
         },
         place,
         {}},
        {"the town hall", [] {}, hq, {"hire of 1", "hire of 2", "hire of 3", "hire of 4"}},
        {"the station with a train", [] {}, station, {"trade #0", "trade #1", "trade #2", "pull down"}},
        {"a broken station",
         [&] {
             // The station is broken from here on: its trades give way to pull down and repair.
             station->setCanBeHit(true);
             station->setDamageState(GBuildingNode::DamageBroken, true);
         },
         station,
         {"pull down", "repair"}},
        {"a place by the road", [] {}, location, {"clear"}},
        {"a quest place", [] {}, quest, {"guide"}},
    };
    // Each case's list must match in full and in order.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        EXPECT_EQ(describedList(*hq, c.at), c.listed);
        // Features are dropped, so a later case does not inherit one.
        place->getFeatures()->clear();
    }
    // The place is left idle for TearDown.
    place->setTask(GBuildingNode::TaskNone, nullptr);
}

// The gate gives only what the play screen offers, whatever the rules of
// the command would say: a general store's level-up to the record its type
// names, a unique upgrade made for it, an order that is not the building's
// own, an entry the build lists do not hold, a second feature.
TEST_F(GTownHallOperationsTest, TheGateRefusesWhatThePageDoesNotOffer) {
    // Enough stock that only whether the page offers the command can refuse.
    hq->addResource(nameIdMoney(), 1000);
    hq->addResource(nameIdGold(), 10);
    GBuildingConfig* shop = type("Shop1");
    GBuildingConfig* shop2 = type("Shop2");
    // The record names Shop2 as the next level, yet the store's page offers no Improve.
    ASSERT_FALSE(shop->Upgrades.empty()) << "the store's record names the next level";
    place->setType(shop, false, false);
    // The level-up rules alone pass, but the command as a whole is NotOffered and its start fails.
    EXPECT_EQ(levelUpRefusal(*hq, place, shop2), GRefusal::None) << "the rules alone would let it go up";
    GPlayerCommand levelUp = GPlayerCommand::at(GPlayerCommand::LevelUp, place);
    levelUp.type = shop2;
    EXPECT_EQ(commandRefusal(*hq, levelUp), GRefusal::NotOffered);
    EXPECT_FALSE(startLevelUp(*hq, place, shop2));
    // With no Improve on the store's page, improvedType gives nullptr.
    EXPECT_EQ(improvedType(level.objects.get(), shop), nullptr) << "its page has no Improve";
    // Up1 passes its rules on the shop, but the start is refused since the page has no button for
    // it.
    EXPECT_EQ(uniqueUpgradeRefusal(*hq, place, townHallOperationsId("Up1")), GRefusal::None);
    EXPECT_FALSE(startUniqueUpgrade(*hq, place, townHallOperationsId("Up1"))) << "the awning has no button";
    // The refused starts left the type, task and 1000 Money as they were.
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(place->getType(), shop);
    EXPECT_EQ(hq->getMoney(), 1000);

    // A home's page offers Improve, and only to its own next level.
    place->setType(type("Villa1"), false, false);
    // The home's page names only Villa2, so a level-up to Shop2 is refused.
    EXPECT_EQ(improvedType(level.objects.get(), type("Villa1")), type("Villa2"));
    EXPECT_FALSE(startLevelUp(*hq, place, shop2)) << "not the level its page names";

    // An order that is not one of the mill's own is refused, while the mill's listed order starts.
    CRefHandle<GProduceItemConfig> foreign(new GProduceItemConfig);
    foreign->ProducedResources[nameIdMaterials()] = 5;
    place->setType(type("Mill1"), false, false);
    EXPECT_FALSE(startProduction(*hq, place, foreign.get())) << "not one of the mill's orders";
    EXPECT_TRUE(startProduction(*hq, place, type("Mill1")->ProduceItems[0].get()));
    // Undoes that start and brings the walkers home before the command by index.
    static_cast<void>(place->cancelTask());
    place->setTask(GBuildingNode::TaskNone, nullptr);
    run(20000);
    // A list entry names its order by its place in the list: the town hall
    // gives the order the list holds there, which brings its yield home.
    GPlayerCommand order = GPlayerCommand::at(GPlayerCommand::Produce, place);
    // Index 0 names the mill's first order. Given through giveCommand, it brings its 5 Materials
    // home within 20 s.
    order.index = 0;
    const int materials = hq->getResource(nameIdMaterials());
    ASSERT_TRUE(giveCommand(*hq, order));
    run(20000);
    EXPECT_EQ(hq->getResource(nameIdMaterials()) - materials, 5);
    place->setTask(GBuildingNode::TaskNone, nullptr);

    // Villa2 passes the build rules but is not in any build list, so its start fails.
    place->setType(type("BuildingPlace"), false, false);
    EXPECT_EQ(buildRefusal(*hq, place, type("Villa2")), GRefusal::None);
    EXPECT_FALSE(startBuild(*hq, place, type("Villa2"))) << "the build lists hold no such entry";
    // Index 1 names no feature on the place, so the start is refused and the place stays idle.
    EXPECT_FALSE(startFeature(*hq, place, 1));
    EXPECT_EQ(place->getTaskKind(), GBuildingNode::TaskNone);
}
