/*
 * Tests a train's whole run along a rail strip to a station and away, and how it prices resource
 * offers against the town hall's stock. Each test builds a TrainLevel, which holds a level, a
 * strip, one station on it, a town hall and a shared GTrainConfig. It then steps trains with
 * update(30) and checks their states, positions, messages and offers. Runs compare raw state
 * numbers: 1, 2, 3 is the path from assignment to standing, and 0 is idle. The fixture reseeds the
 * random generator and loads station items before any train exists, so stand times and offer picks
 * repeat from run to run.
 */
#include "game/world/GTrainNode.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GResources.h"
#include "game/config/GWorldMessages.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GLevelRailway.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GTownHallOperations.h"
#include "tests/game/world/StandInLevel.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

// Purchase lists (materials 100, 200, 500; gold 10, 20) and sale lists
// (materials 100 to 1000 in hundreds; gold 10 to 50 in tens).
constexpr const char* kStationItems = R"(<ObjectsConfiguration><RRStationItems>
<Item Materials="100" MoneyRange="2000,3000" Template="Wood1"/>
<Item Materials="200" MoneyRange="4000,5000" Template="Wood2"/>
<Item Materials="500" MoneyRange="12000,13000" Template="Wood3"/>
<Item Gold="10" MoneyRange="1000,FIRSTGOLD" Template="Gold1"/>
<Item Gold="20" MoneyRange="6000,7000" Template="Gold2"/>
<Item Type="Sale" Materials="100" MoneyRange="1000,2000" Template="SellWood1"/>
<Item Type="Sale" Materials="200" MoneyRange="11000,12000" Template="SellWood2"/>
<Item Type="Sale" Materials="300" MoneyRange="21000,22000" Template="SellWood3"/>
SALEWOOD
<Item Type="Sale" Materials="1000" MoneyRange="90000,91000" Template="SellWood10"/>
<Item Type="Sale" Gold="10" MoneyRange="10000,11000" Template="SellGold1"/>
<Item Type="Sale" Gold="20" MoneyRange="20000,21000" Template="SellGold2"/>
<Item Type="Sale" Gold="50" MoneyRange="50000,51000" Template="SellGold5"/>
</RRStationItems></ObjectsConfiguration>)";

// Builds the station item XML from kStationItems. The first Gold purchase is priced from 1000 up
// to firstGoldMaximum. With fullSaleList, sale items for 400 to 900 Materials are added, each at a
// fixed price of amount times 100; for example, 400 gives MoneyRange "40000,40000" and Template
// "SellWood4". Without it, the sale list jumps from 300 straight to 1000.
std::string stationItems(int firstGoldMaximum = 1500, bool fullSaleList = true) {
    std::string text = kStationItems;
    const std::string gold = std::to_string(firstGoldMaximum);
    // 9 is the length of "FIRSTGOLD", so exactly that marker is overwritten by the number.
    text.replace(text.find("FIRSTGOLD"), 9, gold);
    std::string more;
    if (fullSaleList) {
        // Six extra sale items, 400 to 900 in steps of 100, filling the gap in the Materials sale
        // list.
        for (int amount = 400; amount <= 900; amount += 100)
            more += "<Item Type=\"Sale\" Materials=\"" + std::to_string(amount) + "\" MoneyRange=\"" +
                    std::to_string(amount * 100) + "," + std::to_string(amount * 100) + "\" Template=\"SellWood" +
                    std::to_string(amount / 100) + "\"/>\n";
    }
    // 8 is the length of "SALEWOOD". With fullSaleList false, `more` is empty and the marker is
    // simply removed.
    text.replace(text.find("SALEWOOD"), 8, more);
    return text;
}

// A strip from (x, 200) `width` long, a station at (400, 200) as wide as a
// train on it, the
// town hall with the stock the test gives, and trains of Velocity 1000
// that stand 500 ms.
struct TrainLevel {
    // The level the trains and the station report to. Its townHall, objects, global settings and
    // receiver are read or replaced by the tests below.
    StandInLevel level;
    CRefHandle<GRailRoadNode> strip{new GRailRoadNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingNode> station{new GBuildingNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingNode> townHall{new GBuildingNode(CObjectName(), nullptr, nullptr)};
    // One config shared by every train this fixture makes, so a change to it before train() is
    // called reaches that train.
    CRefHandle<GTrainConfig> record{new GTrainConfig};

    // The default strip runs from 0 to 1000, matching levelWidth, so both of its ends sit on the
    // picture's edges. entrySide picks the end trains come in from and leave by.
    explicit TrainLevel(int entrySide = GRailRoadNode::EntryRight, float x = 0.0f, float width = 1000.0f) {
        // Fixed seed, so the stand time and the offers each train draws are the same on every run.
        // Tests that need other draws reseed after construction.
        CEngineManagers::instance().getRandom()->seed(4242);
        level.levelWidth = 1000.0f;
        level.townHall = townHall.get();
        strip->setPosition({x, 200.0f, 0.0f});
        strip->setBounds({width, 32.0f, 0.0f});
        strip->setEntrySide(entrySide);
        station->setPosition({400.0f, 200.0f, 0.0f});
        station->setBounds({100.0f, 100.0f, 0.0f});
        station->setRailRoad(strip.get());
        station->setLevelScene(&level);
        record->Velocity = 1000;
        // A range of 500 to 500 makes every stand last exactly 500 ms.
        record->ReleaseTimeoutRange = {500, 500};
        // Items are loaded here so that a train arriving at the station can build its offers at
        // once.
        setItems(stationItems());
        // A rich town: enough Money, Materials and Gold for both purchase and sale offers.
        stock(100000, 1000, 100);
    }

    void setItems(const std::string& text) {
        // Cleared first so a second call replaces the item list instead of adding to it.
        level.objects->clear();
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(text.data(), text.size()));
        // ASSERT inside a void helper only returns from setItems, so a parse failure is reported
        // but the calling test goes on.
        ASSERT_TRUE(level.objects->readFromXml(*reader));
    }

    void stock(int money, int materials, int gold) {
        // Cleared first so the three amounts become the whole stock, not additions to the previous
        // one.
        townHall->clearResources();
        townHall->addResource(nameIdMoney(), money);
        townHall->addResource(nameIdMaterials(), materials);
        townHall->addResource(nameIdGold(), gold);
    }

    // Makes an idle train 100 long and 30 high, tied to this level and to the shared config. It is
    // not yet on any strip.
    CRefHandle<GTrainNode> train() {
        CRefHandle<GTrainNode> node(new GTrainNode(CObjectName(), nullptr, nullptr));
        node->setBounds({100.0f, 30.0f, 0.0f});
        node->setLevelScene(&level);
        node->setTrainConfig(record.get());
        return node;
    }

    // Another station 100 wide on the same strip, at (x, 200).
    CRefHandle<GBuildingNode> otherStation(float x) {
        // Placed on the same strip as the main station, so two trains sent to the two stations
        // share one track.
        CRefHandle<GBuildingNode> other(new GBuildingNode(CObjectName(), nullptr, nullptr));
        other->setPosition({x, 200.0f, 0.0f});
        other->setBounds({100.0f, 100.0f, 0.0f});
        other->setRailRoad(strip.get());
        return other;
    }

    // Counts the messages of type `id` the level's receiver has taken, such as train arrivals and
    // departures.
    int messages(int id) const {
        int count = 0;
        for (const auto& message : level.receiver->messages)
            count += int(message->getType()) == id ? 1 : 0;
        return count;
    }
};

// Updates `train` by 30 ms until it reaches `state` (at most `limit`
// times); the states passed on the way, each once.
std::vector<int> runUntil(GTrainNode* train, int state, int limit = 200) {
    // The vector starts with the state before any update, so a train already in `state` yields a
    // single entry. A state is added only when it differs from the last recorded one.
    std::vector<int> states{train->getState()};
    // 200 steps of 30 ms cover 6 s of game time. If the state is not reached, the caller sees that
    // from the last entry.
    for (int i = 0; i < limit && train->getState() != state; ++i) {
        (void)train->update(30);
        if (train->getState() != states.back())
            states.push_back(train->getState());
    }
    return states;
}

// 1000 is allowed because prices cut below the floor are raised to 1000; for example, 4200 cut by
// 5000 gives 0, which rises to 1000 and is not a multiple of 5000.
bool onlyRounded(int price, int rounder) { return price == 1000 || price % rounder == 0; }

} // namespace

// Follows one train from assignment, through coming in and standing 500 ms at the station, to
// leaving and going idle; it then sends it again.
TEST(GTrainNode, ATrainRollsInStandsWithItsOffersAndRollsOut) {
    TrainLevel fixture;
    auto train = fixture.train();
    EXPECT_TRUE(train->isKindOf(GTrainNode::TypeId));
    EXPECT_TRUE(train->isKindOf(GObjectNode::TypeId));
    EXPECT_EQ(train->getScheduler(), fixture.level.scheduler.get());

    train->assignToStation(fixture.station.get());
    EXPECT_EQ(train->getState(), GTrainNode::StateWaitingToEnter);
    // Entry side right on a strip from 0 to 1000 puts the train at x 1000, moving left.
    EXPECT_FLOAT_EQ(train->getPosition().x, 1000.0f) << "entry at the right end";
    EXPECT_EQ(train->getDirection(), -1);
    EXPECT_EQ(train->getStandTime(), 500);
    EXPECT_EQ(fixture.strip->getTrains().size(), 1u);
    EXPECT_EQ(fixture.station->getAssignedTrains().size(), 1u);

    EXPECT_EQ(runUntil(train.get(), GTrainNode::StateStanding), (std::vector<int>{1, 2, 3}));
    EXPECT_FLOAT_EQ(train->getPosition().x, 400.0f);
    // Depth is the strip's y plus the train's height, plus a small amount growing with x: 200 + 30
    // + 400 × 0.0001.
    EXPECT_FLOAT_EQ(train->getPosition().z, 200.0f + 30.0f + 400.0f * 0.0001f);
    EXPECT_EQ(fixture.station->getStandingTrains().size(), 1u);
    EXPECT_EQ(fixture.messages(GTrainArrivedMessage::TypeId), 1);
    // The rich default stock gives three purchase and three sale offers.
    EXPECT_EQ(train->getOffers().size(), 6u);

    // 500 ms standing, then out to the right end (entry side 1), which is
    // the level's edge: the run ends inside and the strip lets it go.
    fixture.strip->setHideWhenEmpty(false);
    // With hiding off, the strip stays shown, so only the train's own visibility is checked.
    EXPECT_EQ(runUntil(train.get(), GTrainNode::StateIdle), (std::vector<int>{3, 4, 5, 0}));
    // Steps of 30 ms overshoot the 500 ms stand: the first step past it is 17 × 30 = 510.
    EXPECT_GT(train->getStandTimer(), 500);
    EXPECT_EQ(fixture.messages(GTrainLeavedMessage::TypeId), 1);
    EXPECT_TRUE(fixture.station->getStandingTrains().empty());
    EXPECT_FLOAT_EQ(train->getPosition().x, 1000.0f);
    EXPECT_FALSE(train->isOnStrip());
    EXPECT_TRUE(fixture.strip->getTrains().empty()) << "an idle train is off its strip";
    EXPECT_FALSE(train->isVisible()) << "gone beyond the picture, it waits unseen";

    // Reassigning an idle train puts it back on the strip and shows it again.
    train->assignToStation(fixture.station.get());
    EXPECT_EQ(fixture.strip->getTrains().size(), 1u) << "sent again, listed once";
    EXPECT_TRUE(train->isVisible());
}

// For a left entry, the start x is the smaller of the strip's start and the picture's left edge
// (0), less the train length of 100. So a strip at 0 or 50 gives −100, and one at −300 gives −400.
TEST(GTrainNode, ATrainComesInFromBeyondThePictureAndWaitsThereForAFreeTrack) {
    // A strip from the level's left edge, and one that starts inside it: the
    // train (100 long) starts wholly left of both the strip and the picture.
    const struct { float stripX, startX; } cases[] = {{0.0f, -100.0f}, {50.0f, -100.0f}, {-300.0f, -400.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stripX);
        // A 1000-wide strip entered from the left, with a second station at 700 so both trains
        // share the track.
        TrainLevel fixture(GRailRoadNode::EntryLeft, c.stripX, 1000.0f);
        CRefHandle<GBuildingNode> farStation = fixture.otherStation(700.0f);
        auto first = fixture.train();
        auto second = fixture.train();
        first->assignToStation(fixture.station.get());
        second->assignToStation(farStation.get());
        EXPECT_FLOAT_EQ(first->getPosition().x, c.startX);
        (void)first->update(30);
        (void)second->update(30);
        ASSERT_EQ(first->getState(), GTrainNode::StateComingIn);
        // The second train is still at the same entry the first has just left, so it must wait.
        ASSERT_EQ(second->getState(), GTrainNode::StateWaitingToEnter);
        EXPECT_FLOAT_EQ(second->getPosition().x, c.startX) << "the waiting train stays out of view";
    }
}

// A leaving train runs to whichever lies farther out: the strip's end or the level's edge. It
// leaves the strip's list while still leaving only when the strip reaches past the edge; otherwise
// it leaves the list when it goes idle.
TEST(GTrainNode, ADepartureLeavesTheStripAtTheLevelsEdgeOrWhereItEnds) {
    const struct {
        const char* what;
        int entrySide;
        float stripX, stripWidth;
        int removedInState; // the state the train is in once it is off the strip
        float finalX;
    } cases[] = {
        {"off the right edge", GRailRoadNode::EntryRight, 0.0f, 1300.0f, GTrainNode::StateLeaving, 1300.0f},
        {"off the left edge", GRailRoadNode::EntryLeft, -300.0f, 1300.0f, GTrainNode::StateLeaving, -400.0f},
        {"ends at the level's edge on the right", GRailRoadNode::EntryRight, 0.0f, 1000.0f, GTrainNode::StateIdle,
         1000.0f},
        {"ends at the level's edge on the left", GRailRoadNode::EntryLeft, 0.0f, 1000.0f, GTrainNode::StateIdle,
         -100.0f},
        {"a strip short of the right edge", GRailRoadNode::EntryRight, 0.0f, 900.0f, GTrainNode::StateIdle, 1000.0f},
        {"a strip short of the left edge", GRailRoadNode::EntryLeft, 80.0f, 920.0f, GTrainNode::StateIdle, -100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrainLevel fixture(c.entrySide, c.stripX, c.stripWidth);
        auto train = fixture.train();
        train->assignToStation(fixture.station.get());
        (void)runUntil(train.get(), GTrainNode::StateLeaving);
        // Hiding is turned on only after the train is leaving; the strip must stay shown until its
        // list empties.
        fixture.strip->setHideWhenEmpty(true);
        EXPECT_TRUE(fixture.strip->isVisible());
        int offInState = -1;
        // Stops as soon as the train is idle and records the state it was in on the first step the
        // strip's list was empty.
        for (int i = 0; i < 200 && train->getState() != GTrainNode::StateIdle; ++i) {
            (void)train->update(30);
            if (offInState < 0 && fixture.strip->getTrains().empty())
                offInState = train->getState();
        }
        EXPECT_EQ(offInState, c.removedInState);
        EXPECT_FLOAT_EQ(train->getPosition().x, c.finalX);
        EXPECT_FALSE(fixture.strip->isVisible()) << "the emptied strip hides";
        // After a full run, reassigning must not list the train on the strip twice.
        train->assignToStation(fixture.station.get());
        EXPECT_EQ(fixture.strip->getTrains().size(), 1u) << "no second entry";
    }
}

// The stand x is the centre of the station less half the train length, clamped to the strip. 400 +
// 48 − 50 = 398; 0 + 48 − 50 = −2, held at 0; 940 + 48 − 50 = 938, held at 1000 − 100 = 900.
TEST(GTrainNode, ATrainStandsOnItsRailsCentredOnItsStationAndWhole) {
    // The station's place lies in the row under the rails; a train stands
    // at the rails' height, centred on the place, and never past an end of
    // the strip (0 to 1000; the train is 100 long).
    const struct {
        float stationX, standX;
        const char* what;
    } cases[] = {
        {400.0f, 398.0f, "centred on the 96 units of the place"},
        {0.0f, 0.0f, "kept on the strip at its left end"},
        {940.0f, 900.0f, "kept on the strip at its right end"},
    };
    for (const auto& c : cases) {
        TrainLevel fixture;
        // The rails at y 64 sit apart from the station's row at y 96, so the y check tells the two
        // heights apart.
        fixture.strip->setPosition({0.0f, 64.0f, 0.0f});
        fixture.station->setPosition({c.stationX, 96.0f, 0.0f});
        fixture.station->setBounds({96.0f, 96.0f, 0.0f});
        auto train = fixture.train();
        train->assignToStation(fixture.station.get());
        (void)runUntil(train.get(), GTrainNode::StateStanding);
        ASSERT_EQ(train->getState(), GTrainNode::StateStanding) << c.what;
        EXPECT_FLOAT_EQ(train->getPosition().x, c.standX) << c.what;
        EXPECT_FLOAT_EQ(train->getPosition().y, 64.0f) << c.what << ": on the rails, not on the place";
    }
}

// Every refused assignment must leave the train idle and off the strip. The last case checks that
// a train already on its way keeps its station.
TEST(GTrainNode, AssignmentsThatCannotBeAreRefused) {
    TrainLevel fixture;
    auto busy = fixture.train();
    busy->assignToStation(fixture.station.get());
    CRefHandle<GBuildingNode> bare(new GBuildingNode(CObjectName(), nullptr, nullptr));
    bare->setPosition({300.0f, 200.0f, 0.0f});

    auto train = fixture.train();
    // A null station is refused.
    train->assignToStation(nullptr);
    EXPECT_EQ(train->getState(), GTrainNode::StateIdle) << "no station";
    train->assignToStation(fixture.station.get());
    // Refused while `busy` is still waiting to enter for this station.
    EXPECT_EQ(train->getState(), GTrainNode::StateIdle) << "a train on its way there";
    (void)runUntil(busy.get(), GTrainNode::StateStanding);
    train->assignToStation(fixture.station.get());
    EXPECT_EQ(train->getState(), GTrainNode::StateIdle) << "a train standing there";
    train->assignToStation(bare.get());
    // A station with no railroad set gives the train no strip, so it is refused.
    EXPECT_EQ(train->getState(), GTrainNode::StateIdle) << "no strip";
    EXPECT_EQ(train->getStrip(), nullptr);

    CRefHandle<GBuildingNode> other(new GBuildingNode(CObjectName(), nullptr, nullptr));
    other->setRailRoad(fixture.strip.get());
    // `busy` is standing at the main station; sending it to another station on the same strip is
    // ignored.
    busy->assignToStation(other.get());
    EXPECT_EQ(busy->getStation(), fixture.station.get()) << "a train that is not idle";
    EXPECT_EQ(fixture.strip->getTrains().size(), 1u);
}

// GLevelRailway hands out its pooled trains: assignTrain fails for a station with no strip,
// succeeds once for the main station, and then fails because its only train is busy.
TEST(GTrainNode, TheRailwaySaysWhenItsTrainTurnsAStationDown) {
    TrainLevel fixture;
    CRefHandle<GBuildingConfig> stationType(new GBuildingConfig);
    stationType->Name = CName("RailRoadStation1");
    fixture.station->setType(stationType.get(), false, false);
    CRefHandle<GBuildingNode> stranded = fixture.otherStation(700.0f);
    stranded->setRailRoad(nullptr);
    stranded->setType(stationType.get(), false, false);

    CRefHandle<BaseNode> layer(new BaseNode(CObjectName(), nullptr, nullptr));
    auto source = fixture.train();
    GLevelRailway railway;
    // A pool of one train is built from `source` under `layer`, using the fixture's config and
    // level.
    railway.spawnTrainPool(1, source.get(), layer.get(), nullptr, fixture.record.get(), &fixture.level);
    ASSERT_EQ(railway.getTrainPool().size(), 1u);
    auto* train = nodeCast<GTrainNode>(railway.getTrainPool()[0]);
    ASSERT_NE(train, nullptr);

    // The stranded station's railroad was cleared above, so there is no strip to send a train
    // along.
    EXPECT_FALSE(railway.assignTrain(stranded.get())) << "no rails at its place";
    EXPECT_EQ(train->getState(), GTrainNode::StateIdle);
    EXPECT_TRUE(stranded->getAssignedTrains().empty());
    EXPECT_TRUE(railway.hasIdleTrain());

    EXPECT_TRUE(railway.assignTrain(fixture.station.get()));
    EXPECT_EQ(train->getStation(), fixture.station.get());
    EXPECT_FALSE(railway.hasIdleTrain());
    // The railway checks for an idle train before the station, so this refusal is about the pool,
    // not the station already being served.
    EXPECT_FALSE(railway.assignTrain(fixture.station.get())) << "no train left idle";
}

// Two trains enter from the right end of one strip, heading for stations at 400 and 200.
TEST(GTrainNode, TrainsOnOneStripWaitForAFreeTrackAndShowWhereTheyOverlap) {
    TrainLevel fixture;
    CRefHandle<GBuildingNode> farStation = fixture.otherStation(200.0f);
    auto first = fixture.train();
    auto second = fixture.train();
    first->assignToStation(fixture.station.get());
    second->assignToStation(farStation.get());
    (void)first->update(30);
    ASSERT_EQ(first->getState(), GTrainNode::StateComingIn);
    // After one step, the first train is still within a train length of the second, which waits at
    // the entry, so it takes the overlap tint.
    EXPECT_EQ(first->getTintColor().value, GTrainNode::OverlapTint) << "both at the entry";

    // The second waits while the first is within 100 + 3 units of it.
    float firstXWhenFree = -1.0f;
    // At Velocity 1000, a 30 ms step moves a train 30 units. The first goes 970, 940, 910, 880,
    // and the second starts only once the gap reaches 103 or more.
    for (int i = 0; i < 20 && firstXWhenFree < 0.0f; ++i) {
        (void)second->update(30);
        if (second->getState() == GTrainNode::StateComingIn)
            firstXWhenFree = first->getPosition().x;
        else
            (void)first->update(30);
    }
    EXPECT_FLOAT_EQ(firstXWhenFree, 880.0f) << "910 is within 103 of 1000, 880 is not";
    // Running 90 apart they overlap; once the first stands at 400 and the
    // second has passed it to 200 they do not.
    (void)second->update(30);
    (void)first->update(30);
    EXPECT_EQ(first->getTintColor().value, GTrainNode::OverlapTint);
    // The second passes the first, which stands at 400, and goes on to stand at 200.
    for (int i = 0; i < 100 && second->getState() != GTrainNode::StateStanding; ++i) {
        (void)second->update(30);
        (void)first->update(30);
    }
    ASSERT_EQ(second->getState(), GTrainNode::StateStanding) << "a standing train does not block the track";
    (void)second->update(30);
    (void)first->update(30);
    // Once both stand apart, both go back to the plain tint.
    EXPECT_EQ(second->getTintColor().value, GTrainNode::PlainTint);
    EXPECT_EQ(first->getTintColor().value, GTrainNode::PlainTint);
}

// leave() does nothing on an idle train. On a train coming in, it drops the station, skips arrival
// and offers, and sends no departure message. A second part shows that a stand time of 0 never
// ends by itself.
TEST(GTrainNode, ATrainSentAwayOnItsWayInLeavesWithoutTellingItsStation) {
    TrainLevel fixture;
    auto train = fixture.train();
    train->leave();
    EXPECT_EQ(train->getState(), GTrainNode::StateIdle) << "an idle train has nowhere to leave";
    train->assignToStation(fixture.station.get());
    (void)train->update(30);
    (void)train->update(30);
    ASSERT_EQ(train->getState(), GTrainNode::StateComingIn);
    train->leave();
    EXPECT_EQ(train->getState(), GTrainNode::StateWaitingToLeave);
    // The station is dropped at once, so the station cannot count this train as its own.
    EXPECT_EQ(train->getStation(), nullptr);
    (void)runUntil(train.get(), GTrainNode::StateIdle);
    EXPECT_EQ(fixture.messages(GTrainLeavedMessage::TypeId), 0);
    EXPECT_EQ(fixture.messages(GTrainArrivedMessage::TypeId), 0);
    EXPECT_TRUE(train->getOffers().empty());

    // A stand time of 0 stands until sent away.
    fixture.record->ReleaseTimeoutRange = {0, 0};
    auto patient = fixture.train();
    CRefHandle<GBuildingNode> other(new GBuildingNode(CObjectName(), nullptr, nullptr));
    other->setPosition({600.0f, 200.0f, 0.0f});
    other->setRailRoad(fixture.strip.get());
    patient->assignToStation(other.get());
    (void)runUntil(patient.get(), GTrainNode::StateStanding);
    // 100 updates of 1000 ms: 100 s of standing, with no timeout.
    for (int i = 0; i < 100; ++i)
        (void)patient->update(1000);
    EXPECT_EQ(patient->getState(), GTrainNode::StateStanding);
}

// roundPrice cuts a price down to a multiple of the rounder, then raises it to the floor. 12600 by
// 5000 gives 10000; 2500 by 1000 gives 2000, so it cuts rather than rounds to the nearest; 4200 by
// 5000 gives 0, which the floor lifts to 1000. A rounder of 0 or less leaves the price as it is,
// and a rounder of 1 changes nothing.
TEST(GTrainNode, PricesAreCutToTheRounderAndRaisedToTheFloor) {
    const struct {
        int price, rounder, floor, result;
    } cases[] = {
        {4200, 5000, 1000, 1000},    {12600, 5000, 1000, 10000}, {10000, 5000, 1000, 10000},  {12600, 0, 1000, 12600},
        {12600, -5000, 1000, 12600}, {4200, 5000, INT_MIN, 0},   {2500, 1000, INT_MIN, 2000}, {12600, 1, 1000, 12600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.price) + " by " + std::to_string(c.rounder));
        EXPECT_EQ(GTrainNode::roundPrice(c.price, c.rounder, c.floor), c.result);
    }
}

// Whether the purchase side and the sale side appear depends on the town's Money, Materials and
// Gold. Each side, when it appears, has three offers.
TEST(GTrainNode, OffersFollowTheStockOfTheTownHall) {
    const struct {
        const char* what;
        int money, materials, gold;
        int firstGoldMaximum;
        int rounder;
        bool buy, sell;
    } cases[] = {
        {"rich: three to buy and three to sell", 100000, 1000, 100, 1500, 5000, true, true},
        {"Money 3000 against a first gold price above 1500", 3000, 1000, 100, 1600, 5000, false, true},
        {"Materials 250, no gold: 200 and 100 to sell", 3000, 250, 0, 1600, 5000, false, true},
        {"nothing to sell", 100000, 50, 5, 1500, 5000, true, false},
        {"neither", 100, 0, 0, 1500, 5000, false, false},
        {"no rounding", 100000, 1000, 100, 1500, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrainLevel fixture;
        fixture.setItems(stationItems(c.firstGoldMaximum));
        fixture.stock(c.money, c.materials, c.gold);
        // The rounder comes from the level's global settings; 0 switches rounding off.
        fixture.level.global->RailRoadStationPricesRounder = c.rounder;
        auto train = fixture.train();
        train->createOffers();
        EXPECT_EQ(train->hasBuyOffers(), c.buy);
        EXPECT_EQ(train->hasSellOffers(), c.sell);
        const CArray<GTrainOffer>& offers = train->getOffers();
        // Purchases come first, then sales; each side present adds exactly three offers.
        ASSERT_EQ(offers.size(), uint32_t((c.buy ? 3 : 0) + (c.sell ? 3 : 0)));
        int goldBought = 0;
        int goldSold = 0;
        for (uint32_t i = 0; i < offers.size(); ++i) {
            const GTrainOffer& offer = offers[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(offer.sale, !c.buy || i >= 3) << "purchases first";
            EXPECT_FALSE(offer.used);
            if (offer.resource == nameIdGold())
                ++(offer.sale ? goldSold : goldBought);
            if (c.rounder > 0) {
                EXPECT_TRUE(onlyRounded(offer.price, c.rounder)) << offer.price;
            }
            if (!offer.sale) {
                EXPECT_GE(offer.price, 1000);
                // Every purchase offer carries the Gold2 or Wood3 template, by its resource.
                EXPECT_EQ(offer.templateName, offer.resource == nameIdGold() ? CName("Gold2") : CName("Wood3"));
            }
            // With 250 Materials, every sale offers 200 or 100 of them and uses the SellWood2
            // template.
            if (offer.sale && c.materials == 250) {
                EXPECT_EQ(offer.resource, nameIdMaterials());
                EXPECT_TRUE(offer.amount == 200 || offer.amount == 100) << offer.amount;
                EXPECT_EQ(offer.templateName, CName("SellWood2"));
            }
        }
        // Exactly one of the three purchases is for Gold.
        EXPECT_EQ(goldBought, c.buy ? 1 : 0);
        // A Gold sale appears only when the town holds at least 10 Gold and 100 Materials.
        EXPECT_EQ(goldSold, c.sell && c.gold >= 10 && c.materials >= 100 ? 1 : 0);
    }
}

// createOffers keeps the old offers when the town hall is missing or the item list is too short.
// When no sale item matches the amount held, it prices from the last sale item.
TEST(GTrainNode, OffersNeedTheTownHallAndFullListsAndFallBackToTheLastItem) {
    TrainLevel fixture;
    auto train = fixture.train();
    train->createOffers();
    ASSERT_EQ(train->getOffers().size(), 6u);

    // Too short a list: the old offers stay.
    fixture.setItems(R"(<ObjectsConfiguration><RRStationItems>
        <Item Materials="100" MoneyRange="2000,3000"/><Item Gold="10" MoneyRange="1000,1500"/>
        <Item Gold="20" MoneyRange="2000,2500"/><Item Type="Sale" Materials="100" MoneyRange="1000,2000"/>
        <Item Type="Sale" Materials="200" MoneyRange="3000,4000"/><Item Type="Sale" Gold="10" MoneyRange="1,2"/>
        <Item Type="Sale" Gold="20" MoneyRange="1,2"/></RRStationItems></ObjectsConfiguration>)");
    train->createOffers();
    // The seven-item list does not replace the six offers made from the full list.
    EXPECT_EQ(train->getOffers().size(), 6u);
    fixture.level.townHall = nullptr;
    // With no town hall, the earlier offers also stay.
    train->createOffers();
    EXPECT_EQ(train->getOffers().size(), 6u);
    fixture.level.townHall = fixture.townHall.get();

    // 700 Materials where the sale list stops at 300 and then jumps to 1000:
    // no item of 700, so the last one prices the offers.
    fixture.setItems(stationItems(1500, false));
    fixture.stock(0, 700, 0);
    train->createOffers();
    // With no Money and no Gold, only the three Materials sales remain.
    ASSERT_EQ(train->getOffers().size(), 3u);
    for (const GTrainOffer& offer : train->getOffers()) {
        EXPECT_EQ(offer.templateName, CName("SellWood10"));
        // The offers sell the whole 700 or half of it, 350, both priced from the 1000 item.
        EXPECT_TRUE(offer.amount == 700 || offer.amount == 350) << offer.amount;
        EXPECT_GE(offer.price, 20000) << "priced from the 1000 item, not for nothing";
    }
}

namespace {

// The game's own station items, every purchase lot cut to `lot` units (0:
// as shipped).
std::string shippedStationItems(int lot = 0) {
    // Reads the game's station item file from the source tree; an empty result is caught by the
    // test's ASSERT.
    const std::vector<uint8_t> bytes =
        readAllBytes(std::string(BM_SOURCE_DIR) + "/assets/levels/common/RRStationButtonsConfiguration.xml");
    std::string text(bytes.begin(), bytes.end());
    if (lot <= 0)
        return text;
    // Searching again from at + 1 moves to the next item tag.
    for (size_t at = text.find("<Item "); at != std::string::npos; at = text.find("<Item ", at + 1)) {
        // The end of this tag, so checks and edits below stay inside the current item.
        const size_t end = text.find("/>", at);
        // Sale items keep their amounts; only purchase lots are cut.
        if (text.substr(at, end - at).find("Type=\"Sale\"") != std::string::npos)
            continue;
        for (const char* amount : {"Materials=\"", "Gold=\""}) {
            const size_t name = text.find(amount, at);
            // A match beyond `end` belongs to a later item, so this item has no such amount.
            if (name == std::string::npos || name > end)
                continue;
            const size_t value = name + std::string(amount).size();
            // Replaces the quoted value up to its closing quote with `lot`.
            text.replace(value, text.find('"', value) - value, std::to_string(lot));
        }
    }
    return text;
}

} // namespace

// A train never offers a lot of nothing: every lot holds at least one unit,
// what it buys from the town is what the town holds, and taking it moves
// that many for its price. Over the game's own station items with a town
// holding 0 to 3 Gold and Materials (the sale side), and over purchase lists
// whose lots are one to three units (the purchase side), each trade through
// the town hall's gate.
TEST(GTrainNode, EveryLotHoldsAUnitTheTownHasOrCanTakeAndTakingItMovesThatMany) {
    // A lot of 0 keeps the shipped file unchanged; 1 to 3 cut every purchase lot to that many
    // units.
    const struct {
        const char* what;
        int lot;
    } lists[] = {{"the game's station items", 0},
                 {"purchase lots of one unit", 1},
                 {"purchase lots of two units", 2},
                 {"purchase lots of three units", 3}};
    // Enough Money for every purchase offer, and for a train to bring them.
    constexpr int kMoney = 200000;
    // Arrivals a case draws, each trading the next of its (up to six) offers.
    constexpr int kArrivals = 6;
    // 4 lists × 16 stocks × 6 arrivals. Each arrival builds a fresh fixture, so trades never carry
    // over between arrivals.
    for (const auto& list : lists) {
        const std::string items = shippedStationItems(list.lot);
        ASSERT_FALSE(items.empty()) << list.what;
        for (int gold = 0; gold <= 3; ++gold) {
            for (int materials = 0; materials <= 3; ++materials) {
                SCOPED_TRACE(std::string(list.what) + ", Gold " + std::to_string(gold) + ", Materials " +
                             std::to_string(materials));
                bool sold = false;
                bool forSale = false;
                // The stock is the same on each arrival of a case, so forSale holds one value per
                // case, while `sold` gathers sale offers over all six arrivals.
                for (int arrival = 0; arrival < kArrivals; ++arrival) {
                    TrainLevel fixture;
                    fixture.setItems(items);
                    CRefHandle<GMajorOfficeNode> hq(new GMajorOfficeNode(CObjectName(), nullptr, nullptr));
                    hq->setLevelScene(&fixture.level);
                    fixture.level.townHall = hq.get();
                    hq->addResource(nameIdMoney(), kMoney);
                    hq->addResource(nameIdMaterials(), materials);
                    hq->addResource(nameIdGold(), gold);
                    // Reseeded after the fixture's own seeding so each arrival draws different
                    // offers; reseeding before building the fixture would be overwritten.
                    CEngineManagers::instance().getRandom()->seed(uint32_t(1000 + arrival));
                    auto train = fixture.train();
                    train->assignToStation(fixture.station.get());
                    ASSERT_EQ(runUntil(train.get(), GTrainNode::StateStanding).back(), GTrainNode::StateStanding);
                    const CArray<GTrainOffer>& offers = train->getOffers();
                    // A side sells what the town holds of its least lot, and never none.
                    const auto holdsALot = [&](CName resource, int held) {
                        // getSaleMinimum gives the smallest sale lot for a resource; taking at
                        // least 1 keeps a zero minimum from counting an empty stock as something
                        // to sell.
                        return held >= std::max(train->getSaleMinimum(resource), 1);
                    };
                    forSale = holdsALot(nameIdGold(), gold) || holdsALot(nameIdMaterials(), materials);
                    EXPECT_EQ(train->hasSellOffers(), forSale);
                    for (const GTrainOffer& offer : offers) {
                        EXPECT_GE(offer.amount, 1) << (offer.sale ? "a sale" : "a purchase") << " of nothing";
                        if (offer.sale) {
                            // A sale never asks for more than the town holds of that resource.
                            EXPECT_GE(hq->getResource(offer.resource), offer.amount) << "more than the town holds";
                            sold = true;
                        }
                    }
                    if (offers.empty())
                        continue;
                    // Cycles through the offers over the arrivals, so up to six different offers
                    // are traded.
                    const int index = arrival % int(offers.size());
                    const GTrainOffer offer = offers[uint32_t(index)];
                    // tradeRefusal must let the offer through before the trade is made.
                    ASSERT_EQ(tradeRefusal(*hq, train.get(), index), GRefusal::None);
                    const int had = hq->getResource(offer.resource);
                    ASSERT_TRUE(offer.sale ? sellResource(*hq, offer.resource, offer.amount, offer.price)
                                           : buyResource(*hq, offer.resource, offer.amount, offer.price));
                    // A sale takes `amount` from the town, and a purchase adds it.
                    EXPECT_EQ(hq->getResource(offer.resource) - had, offer.sale ? -offer.amount : offer.amount);
                    // Money moves by exactly the price: up for a sale, down for a purchase.
                    EXPECT_EQ(hq->getMoney() - kMoney, offer.sale ? offer.price : -offer.price);
                    EXPECT_GE(hq->getResource(offer.resource), 0);
                }
                // Some arrival offered a sale exactly when the stock holds a least lot of either
                // resource.
                EXPECT_EQ(sold, forSale);
                EXPECT_EQ(forSale, gold > 0) << "the game's least lots: a Gold, ten Materials";
            }
        }
    }
}
