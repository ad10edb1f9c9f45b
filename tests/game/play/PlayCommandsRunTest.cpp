// What the play screen tells the player of a command the town hall would
// not carry out, through the real game on its own assets with the fixture
// level of the world's tests: the railway station beside a train that
// brings nothing to buy or buys nothing (what the train asks of the town,
// and what the town lacks of it now), each offer saying which way its goods
// go; and a greyed Improve that says why and what the next level costs,
// however the pointer comes onto it. The pictures are compared with their
// references (BM_UPDATE_REFERENCES=1 writes them anew; look at them before
// committing them).

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CString.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/ControlNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GHintNode.h"
#include "game/play/GPlayBuildingPage.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/IPlayLevel.h"
#include "tests/game/play/FixtureLevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using frontend::narrow;
using frontend::shownWithItsHolders;

class PlayCommandsRun : public frontend::FixtureLevelRun {
protected:
    [[nodiscard]] GGameLevelScene* town() const { return nodeCast<GGameLevelScene>(play()->getLevelScene()); }
    [[nodiscard]] GBuildingNode* place(const char* name) const {
        return nodeCast<GBuildingNode>(town()->findChild(CName(name), 2));
    }
    [[nodiscard]] GBuildingNode* townHall() const { return town()->getTownHall(); }
    // A click on `spot`, then on its page's Municipal group: `list` is the
    // Municipal build list as it shows.
    void openMunicipalList(GBuildingNode* spot, ListNode*& list) {
        ASSERT_TRUE(clickAt(middleOf(spot)));
        ASSERT_TRUE(runFor(600));
        BaseNode* municipal = shownOnScreen("MunicipalButton");
        ASSERT_NE(municipal, nullptr);
        ASSERT_TRUE(clickAt(middleOf(municipal)));
        ASSERT_TRUE(runFor(600));
        list = dynamic_cast<ListNode*>(shownOnScreen("MunicipalBuildList"));
        ASSERT_NE(list, nullptr);
    }
    // The town hall holds `amount` of `resource`.
    void hold(const char* resource, int amount) const {
        townHall()->addResource(CName(resource), amount - townHall()->getResource(CName(resource)));
        play()->refreshLevelStats();
    }
    // The game's own texts in `language` ("assets_en", "assets_ru").
    bool speak(const std::string& language) const {
        const std::vector<uint8_t> bytes =
            readAllBytes(sceneflow::kSourceFolder / (language + "/strings/Dictionary.xml"));
        CRefHandle<CXmlStreamReader> words(new CXmlStreamReader(bytes.data(), bytes.size()));
        return !bytes.empty() && CEngineManagers::instance().getDictionary()->load(words.get());
    }
    [[nodiscard]] static std::string textOf(const BaseNode* node) {
        const auto* words = nodeCast<TextNode>(node);
        return words ? narrow(words->getDisplayText()) : std::string("(no text)");
    }
    // Whether every line of `node` stands inside its box.
    [[nodiscard]] static bool fitsItsBox(const TextNode* node) {
        return node && node->getTextHeight() <= node->getBounds().y + 0.5f &&
               node->getTextWidth() <= node->getBounds().x + 0.5f;
    }
};

// The texts the cost popup shows, row by row.
std::vector<std::string> popupRows(const GHintNode* popup) {
    std::vector<std::string> rows;
    if (const BaseNode* holder = popup ? popup->getRowsHolder() : nullptr)
        for (const BaseNode* row : holder->getChildren())
            if (const auto* words = nodeCast<TextNode>(row->findChild(CName("Text"), 1)))
                if (!words->getText().empty())
                    rows.push_back(narrow(words->getText()));
    return rows;
}

std::string currentStateOf(const BaseNode* node) {
    const CNodeState* state = node ? node->getCurrentState() : nullptr;
    return state ? std::string(state->getName().str().c_str()) : std::string();
}

} // namespace

// The pointer rests on a house's Improve when the house turns dirty: the
// page hides its buttons, and with them the Improve's words and costs. Once
// the house is clean and its buttons are back, the same Improve pointed at
// again tells what it does.
TEST_F(PlayCommandsRun, AButtonThePageHidUnderThePointerIsPointedAtAnewWhenItShows) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {{"Place8", "Apartment3"}, {"Place9", "Shop1"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* house = place("Place8");
    ASSERT_NE(house, nullptr);
    const TextNode* hint = play()->buildingPage().getBuildingHintText();
    const GHintNode* popup = play()->costHint().getGameHint();
    ASSERT_TRUE(hint && popup);
    hold("Money", 100000);
    hold("Materials", 100);
    hold("Gold", 10);
    ASSERT_TRUE(clickAt(middleOf(house)));
    ASSERT_TRUE(runFor(300));
    auto* improve = nodeCast<ControlNode>(shownOnScreen("UpgradeButton"));
    ASSERT_NE(improve, nullptr);
    const CVector2di at = middleOf(improve);
    ASSERT_TRUE(moveTo(at));
    ASSERT_TRUE(runFor(300));
    const std::string says = narrow(hint->getDisplayText());
    EXPECT_EQ(says, "Improve the building to its next level.");
    EXPECT_EQ(currentStateOf(popup), "Appear");

    house->setDamageState(GBuildingNode::DamageDirty, true);
    town()->recalculate();
    play()->refreshCurrentTab();
    EXPECT_EQ(narrow(hint->getDisplayText()), "Choose what to do with this building.") << "as the page turns";
    ASSERT_TRUE(runFor(400));
    EXPECT_FALSE(shownWithItsHolders(improve));
    EXPECT_EQ(narrow(hint->getDisplayText()), "Choose what to do with this building.");
    EXPECT_EQ(currentStateOf(popup), "Disappear");

    // The player clicks the house meanwhile; it is cleaned, and the pointer
    // comes back onto Improve.
    ASSERT_TRUE(clickAt(middleOf(house)));
    ASSERT_TRUE(runFor(400));
    house->setDamageState(GBuildingNode::DamageNone, true);
    town()->recalculate();
    play()->refreshCurrentTab();
    ASSERT_TRUE(runFor(400));
    ASSERT_TRUE(shownWithItsHolders(improve));
    ASSERT_TRUE(moveTo(at));
    ASSERT_TRUE(runFor(300));
    EXPECT_EQ(narrow(hint->getDisplayText()), says);
    EXPECT_EQ(currentStateOf(popup), "Appear");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A house's page changes under the pointer, and the player presses where a
// button stood: the house breaks as Porch is pressed (its page then shows
// Repair and Pull down, Pull down where Porch stood), or a house at its top
// level comes back mended and the player presses where Garden stood before.
// The press never reaches another button: a button that has just taken
// another's place refuses it (and takes a press a moment later), and a house
// shows its page with the same buttons in the same places each time it is
// sound.
TEST_F(PlayCommandsRun, APressWhereAButtonOfAHousesPageStoodNeverReachesAnother) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(
        3, 1, {{"Place8", "Apartment3"}, {"Place3", "Apartment4"}, {"Place9", "Shop1"}, {"Place4", "Shop1"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    hold("Money", 1000000);
    hold("Materials", 1000);
    hold("Gold", 100);
    auto breakDown = [&](GBuildingNode* house) {
        CArray<CName> none;
        CArray<CName> onlyThere;
        onlyThere.push_back(house->getName());
        CRefHandle<GBrokenBuildingEvent> broken(new GBrokenBuildingEvent(none, onlyThere, true));
        (void)town()->handleEvent(broken.get());
        return house->getDamageState() == GBuildingNode::DamageBroken;
    };
    const struct {
        const char* what;
        const char* place;
        const char* aimedAt;
        bool mendedFirst; // else it breaks as the button is pressed
        int taskAfter;    // what the press starts
    } cases[] = {
        {"a top-level house mended, pressed where Garden stood", "Place3", "UniqUp2Button", true,
         GBuildingNode::TaskUniqueUpgrade},
        {"the house breaks as Porch is pressed", "Place8", "UniqUp1Button", false, GBuildingNode::TaskNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GBuildingNode* house = place(c.place);
        ASSERT_NE(house, nullptr);
        const CName type = house->getType()->Name;
        ASSERT_TRUE(clickAt(middleOf(house)));
        ASSERT_TRUE(runFor(600));
        // The page as the player saw it.
        std::map<std::string, CVector2di> stood;
        for (const char* name : {"UpgradeButton", "UniqUp1Button", "UniqUp2Button", "DestroyButton"})
            if (const BaseNode* button = shownOnScreen(name))
                stood[name] = middleOf(button);
        ASSERT_EQ(stood.count(c.aimedAt), 1u);
        ASSERT_EQ(stood.size(), 4u) << "Improve, Porch, Garden and Pull down";
        if (c.mendedFirst) {
            ASSERT_TRUE(breakDown(house));
            ASSERT_TRUE(runFor(GPlayBuildingPage::SettleMs + 200));
            BaseNode* repair = shownOnScreen("RepairButton");
            ASSERT_NE(repair, nullptr);
            ASSERT_TRUE(clickAt(middleOf(repair)));
            ASSERT_TRUE(runFor(200));
            ASSERT_EQ(house->getTaskKind(), GBuildingNode::TaskRepair);
            ASSERT_TRUE(runUntil([&] { return house->getTaskKind() == GBuildingNode::TaskNone; }));
            ASSERT_TRUE(runFor(600));
        }
        ASSERT_TRUE(moveTo(stood[c.aimedAt]));
        ASSERT_TRUE(runFor(300));
        if (!c.mendedFirst) {
            ASSERT_TRUE(breakDown(house));
            ASSERT_TRUE(runFor(100));
        }
        ASSERT_TRUE(clickAt(stood[c.aimedAt]));
        ASSERT_TRUE(runFor(300));
        EXPECT_EQ(house->getTaskKind(), c.taskAfter) << "the press reached another button";
        EXPECT_EQ(house->getType()->Name, type);
        if (!c.mendedFirst) {
            // The refused press says so.
            EXPECT_EQ(narrow(play()->buildingPage().getBuildingHintText()->getDisplayText()),
                      "The buttons moved: look, then press again.");
            // A moment later the button there takes the press it shows.
            ASSERT_TRUE(runFor(GPlayBuildingPage::SettleMs));
            BaseNode* repair = shownOnScreen("RepairButton");
            ASSERT_NE(repair, nullptr);
            ASSERT_TRUE(clickAt(middleOf(repair)));
            ASSERT_TRUE(runFor(200));
            EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskRepair);
        }
    }
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A service building's page changes under the pointer too: a shop's page
// shows Pull down alone, and as the shop breaks Repair comes to stand where
// Pull down stood. The press the player meant for Pull down is refused for a
// second after the change, as a person sees it: pressed 0.9 s after the shop
// broke it starts nothing; pressed again at 1.1 s it starts the repair the
// page then shows there. So it is however long the page stood still before
// the shop broke: a moment, or the seconds a player rests on a page.
TEST_F(PlayCommandsRun, AServiceBuildingsPageRefusesAPressForASecondAfterAButtonTookAnothersPlace) {
    ASSERT_NO_FATAL_FAILURE(
        placeFixtureLevel(3, 1, {{"Place8", "Apartment3"}, {"Place9", "Shop1"}, {"Place10", "Shop1"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    hold("Money", 1000000);
    hold("Materials", 1000);
    const struct {
        const char* shopAt;
        int stillForMs; // the page as the player sees it, before the shop breaks
        const char* language;
    } cases[] = {{"Place9", 300, "assets_en"}, {"Place10", 3000, "assets_ru"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("the page still for ") + std::to_string(c.stillForMs) + " ms, " + c.language);
        ASSERT_TRUE(speak(c.language));
        GBuildingNode* shop = place(c.shopAt);
        ASSERT_NE(shop, nullptr);
        ASSERT_TRUE(clickAt(middleOf(shop)));
        ASSERT_TRUE(runFor(600));
        const BaseNode* pullDown = shownOnScreen("DestroyButton");
        ASSERT_NE(pullDown, nullptr);
        ASSERT_EQ(shownOnScreen("RepairButton"), nullptr) << "a sound shop's page";
        const CVector2di aimedAt = middleOf(pullDown);
        ASSERT_TRUE(moveTo(aimedAt));
        ASSERT_TRUE(runFor(c.stillForMs));

        CArray<CName> none;
        CArray<CName> onlyThere;
        onlyThere.push_back(shop->getName());
        CRefHandle<GBrokenBuildingEvent> broken(new GBrokenBuildingEvent(none, onlyThere, true));
        (void)town()->handleEvent(broken.get());
        ASSERT_EQ(shop->getDamageState(), GBuildingNode::DamageBroken);
        ASSERT_TRUE(runFor(900));
        const BaseNode* repair = shownOnScreen("RepairButton");
        ASSERT_NE(repair, nullptr);
        const CVector2di repairAt = middleOf(repair);
        ASSERT_TRUE(std::abs(repairAt.x - aimedAt.x) * 2 < int(repair->getBounds().x) &&
                    std::abs(repairAt.y - aimedAt.y) * 2 < int(repair->getBounds().y))
            << "Repair stands elsewhere than Pull down stood";
        ASSERT_TRUE(clickAt(aimedAt));
        EXPECT_EQ(shop->getTaskKind(), GBuildingNode::TaskNone) << "the press 0.9 s after the change reached Repair";
        // The line that says so stands whole, clear of the information panel.
        const TextNode* line = play()->buildingPage().getBuildingHintText();
        EXPECT_TRUE(fitsItsBox(line)) << line->getTextWidth() << " of " << line->getBounds().x << " across";
        ASSERT_TRUE(runFor(200));
        ASSERT_TRUE(clickAt(aimedAt));
        ASSERT_TRUE(runFor(200));
        EXPECT_EQ(shop->getTaskKind(), GBuildingNode::TaskRepair) << "the press 1.1 s after the change was refused";
    }
    ASSERT_TRUE(speak("assets_en"));
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A press on the top bar where a place of the town lies under it is the
// bar's: the town does not get it, and the chosen building stays chosen.
TEST_F(PlayCommandsRun, APressOnTheTopBarOverAPlaceIsTheBarsAlone) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {{"Place8", "Apartment3"}, {"Place1", "Shop1"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* chosen = place("Place8");
    GBuildingNode* under = place("Place1");
    const BaseNode* bar = onScreen("UpperPanel");
    ASSERT_TRUE(chosen && under && bar);
    ASSERT_TRUE(clickAt(middleOf(chosen)));
    ASSERT_TRUE(runFor(600));
    ASSERT_EQ(town()->getFocusedBuilding(), chosen);
    // The place moved up until its middle lies under the bar's lower edge.
    CVector3d edge(0.0f, bar->getBounds().y, 0.0f);
    bar->getAbsoluteTransformation().transformPoint(edge);
    const int barBottom = int(edge.y);
    const CVector2di middle = middleOf(under);
    const CVector3d at = under->getPosition();
    under->setPosition(CVector3d(at.x, at.y - float(middle.y - (barBottom - 12)), at.z));
    ASSERT_TRUE(runFor(100));
    const CVector2di press{middleOf(under).x, barBottom - 12};
    ASSERT_LT(press.y, barBottom);
    ASSERT_EQ(middleOf(under).y, press.y) << "the place lies under the bar where it is pressed";
    ASSERT_TRUE(clickAt(press));
    ASSERT_TRUE(runFor(600));
    EXPECT_EQ(town()->getFocusedBuilding(), chosen) << "the press on the bar reached the town";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// The player gives a command on a building's page, a repair of a broken
// house or an order at a mill, and clicks another building while the
// pressed button still plays its press and while the workers set out: the
// other building is chosen, its page shows, and the town keeps it chosen as
// the first building's work goes on.
TEST_F(PlayCommandsRun, AClickOnAnotherBuildingSoonAfterACommandChoosesIt) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1,
                                              {{"Place8", "Apartment3"},
                                               {"Place3", "Apartment2"},
                                               {"Place9", "Shop1"},
                                               {"Place2", "LumberMill1"},
                                               {"Place10", "LumberMill1"}}));
    ASSERT_NO_FATAL_FAILURE(askForATownHouse(3));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* other = place("Place9");
    ASSERT_NE(other, nullptr);
    hold("Money", 100000);
    hold("Materials", 100);
    ASSERT_TRUE(clickAt(middleOf(other)));
    ASSERT_TRUE(runFor(600));
    ASSERT_EQ(town()->getFocusedBuilding(), other);
    const int32_t otherPage = play()->getActionsTabs()->getActiveTab();

    struct Case {
        const char* place;
        bool repair; // else an order at the mill
        int afterMs; // from the press on the page to the click on the other building
    };
    for (const Case& c : {Case{"Place8", true, 150}, Case{"Place3", true, 1000}, Case{"Place2", false, 150},
                          Case{"Place10", false, 1000}}) {
        SCOPED_TRACE(testing::Message() << c.place << " after " << c.afterMs << " ms");
        GBuildingNode* first = place(c.place);
        ASSERT_NE(first, nullptr);
        if (c.repair) {
            first->setDamageState(GBuildingNode::DamageBroken, true);
            town()->recalculate();
        }
        ASSERT_TRUE(clickAt(middleOf(first)));
        ASSERT_TRUE(runFor(600));
        ASSERT_EQ(town()->getFocusedBuilding(), first);
        if (c.repair) {
            BaseNode* repair = shownOnScreen("RepairButton");
            ASSERT_NE(repair, nullptr);
            ASSERT_TRUE(clickAt(middleOf(repair)));
        } else {
            auto* orders = dynamic_cast<ListNode*>(shownOnScreen("MaterialsList"));
            ASSERT_NE(orders, nullptr);
            ASSERT_GT(orders->getItemsCount(), 0);
            ASSERT_TRUE(orders->isItemEnabled(0));
            BaseNode* order = orders->getElement(orders->itemToSlot(0));
            ASSERT_NE(order, nullptr);
            ASSERT_TRUE(clickAt(middleOf(order)));
        }
        ASSERT_TRUE(runFor(uint64_t(c.afterMs)));
        ASSERT_TRUE(clickAt(middleOf(other)));
        ASSERT_TRUE(runFor(600));
        EXPECT_EQ(first->getTaskKind(), c.repair ? IPlayBuilding::TaskRepair : IPlayBuilding::TaskProduce)
            << "the command was given to the building it was pressed on";
        EXPECT_EQ(town()->getFocusedBuilding(), other) << "the click was lost";
        EXPECT_EQ(play()->getActionsTabs()->getActiveTab(), otherPage) << "the page stayed on the first building";
        // The first building's work goes on; the other stays chosen.
        ASSERT_TRUE(runFor(4000));
        EXPECT_EQ(town()->getFocusedBuilding(), other);
        EXPECT_EQ(play()->getActionsTabs()->getActiveTab(), otherPage);
        EXPECT_FALSE(other->isClickLatched());
    }
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A train stands at the station. With the Money a train asks as it comes,
// it offers goods to buy and to sell, each card saying "Buy" or "Sell". A
// train that came while the town held less brings nothing to buy: the page
// says what a train asks and how much is missing now, and once the town
// holds it, that this train came while it held less and the next one trades
// only if the town still holds it then. The same for what a
// train buys, by the least lots of materials and gold it takes. In Russian
// every such line stays inside its box.
TEST_F(PlayCommandsRun, TheStationSaysWhatATrainAsksAndEachOfferWhichWayItGoes) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {{"Place1", "RailRoadStation1"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* station = place("Place1");
    ASSERT_NE(station, nullptr);
    // The level's clock starts with the player's first click on the town;
    // the station calls its first train.
    ASSERT_TRUE(clickAt({900, 300}));
    IPlayTrain* train = nullptr;
    ASSERT_TRUE(runUntil([&] {
        const CArray<BaseNode*>& standing = station->getStandingTrains();
        train = standing.empty() ? nullptr : playTrainOf(standing[0]);
        return train && train->getTrainState() == IPlayTrain::Standing;
    })) << "no train came";
    ASSERT_TRUE(clickAt(middleOf(station)));
    ASSERT_TRUE(runFor(300));
    auto* buy = nodeCast<ListNode>(onScreen("BuyList"));
    auto* sell = nodeCast<ListNode>(onScreen("SellList"));
    BaseNode* cantBuy = onScreen("CantBuyText");
    BaseNode* cantSell = onScreen("CantSellText");
    ASSERT_TRUE(buy && sell && cantBuy && cantSell);

    // Twice the dearest price of the first gold a train brings.
    const int asked = train->getPurchaseMoney();
    EXPECT_EQ(asked, 36000);
    // The town held 50,000 and 25 materials as the train came.
    EXPECT_TRUE(buy->isVisible());
    EXPECT_TRUE(sell->isVisible());
    EXPECT_FALSE(cantBuy->isVisible());
    for (const auto& [list, verb] : {std::pair<ListNode*, const char*>{buy, "Buy"}, {sell, "Sell"}}) {
        int cards = 0;
        for (int32_t i = 0; i < list->getItemsCount(); ++i)
            if (list->getItemObject(i)) {
                ++cards;
                EXPECT_EQ(narrow(list->getItemText(i, 2)), verb) << "card " << i;
            }
        EXPECT_GT(cards, 0) << verb;
    }
    expectLooksLikeReference("StationOffers");

    // The next draw of offers finds the town short: 22,500 of 36,000.
    hold("Money", 22500);
    hold("Materials", 5);
    train->createOffers();
    play()->refreshCurrentTab();
    // The money counter counts down to what the town holds.
    ASSERT_TRUE(runFor(1000));
    EXPECT_FALSE(buy->isVisible());
    EXPECT_FALSE(sell->isVisible());
    EXPECT_TRUE(cantBuy->isVisible());
    EXPECT_EQ(textOf(cantBuy), "Nothing to buy: a train brings goods only to a town that holds $36,000 as it comes. "
                               "You need $13,500 more.");
    EXPECT_TRUE(cantSell->isVisible());
    EXPECT_EQ(textOf(cantSell),
              "Nothing to sell: a train buys only from a town whose stores hold 10 materials or 1 gold as it comes.");
    expectLooksLikeReference("StationNothingToTrade");

    // The town now holds what it lacked; this train still has nothing, and
    // the next one trades only if the town still holds it when it comes.
    hold("Money", 40000);
    hold("Materials", 30);
    play()->refreshCurrentTab();
    EXPECT_EQ(textOf(cantBuy), "Nothing to buy from this train: it came while you held less than $36,000. The next "
                               "one brings goods if you still hold it then.");
    EXPECT_EQ(textOf(cantSell), "Nothing to sell to this train: it came before your stores held 10 materials or 1 "
                                "gold. The next one buys if your stores still hold it then.");
    ASSERT_TRUE(runFor(100));
    for (const BaseNode* words : {cantBuy, cantSell})
        EXPECT_TRUE(fitsItsBox(nodeCast<TextNode>(words))) << textOf(words);

    // In Russian each of the four lines keeps to its box as well.
    ASSERT_TRUE(speak("assets_ru"));
    std::vector<std::string> russian;
    for (int money : {40000, 22500}) {
        SCOPED_TRACE(money);
        hold("Money", money);
        hold("Materials", money > asked ? 30 : 5);
        play()->refreshCurrentTab();
        ASSERT_TRUE(runFor(100));
        for (const BaseNode* words : {cantBuy, cantSell}) {
            SCOPED_TRACE(textOf(words));
            const auto* lines = nodeCast<TextNode>(words);
            EXPECT_TRUE(fitsItsBox(lines)) << lines->getTextHeight() << " of " << lines->getBounds().y << " high";
            EXPECT_EQ(textOf(words).find('%'), std::string::npos) << "a key without its words";
            russian.push_back(textOf(words));
        }
    }
    EXPECT_NE(russian[0], russian[2]) << "what is missing is not what was";
    EXPECT_NE(russian[1], russian[3]);
    ASSERT_TRUE(speak("assets_en"));
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A house the town hall would not improve: its Improve is greyed, and
// pointing at it says why, in the words the build list uses (the next
// level's name and what stands in the way, a missing service by its name),
// and shows what the next level costs, whether the pointer comes from the
// open field, from the house itself or from the button beside it.
TEST_F(PlayCommandsRun, AGreyedImproveSaysWhyAndWhatItCostsHoweverThePointerComes) {
    // Two brick houses: one with the shop it needs beside it, one behind
    // the fallen tree; and a family house no shop reaches, whose next level
    // needs one. The level's first goal asks for a town house, so it runs
    // on.
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(
        3, 1, {{"Place8", "Apartment3"}, {"Place9", "Shop1"}, {"Place4", "Apartment3"}, {"Place2", "Apartment2"}}));
    ASSERT_NO_FATAL_FAILURE(askForATownHouse(3));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* house = place("Place8");
    GBuildingNode* cutOff = place("Place4");
    GBuildingNode* unserved = place("Place2");
    ASSERT_TRUE(house && cutOff && unserved);
    ASSERT_TRUE(house->isReachable());
    ASSERT_FALSE(cutOff->isReachable());
    ASSERT_TRUE(unserved->isReachable());
    const TextNode* hint = play()->buildingPage().getBuildingHintText();
    const GHintNode* popup = play()->costHint().getGameHint();
    ASSERT_TRUE(hint && popup);
    CArray<CName>& forbidden = town()->getLevelConfiguration()->ForbiddenBuildings;

    const struct {
        const char* what;
        GBuildingNode* house;
        int money;
        int materials;
        bool forbid;
        const char* says;
        const char* costs;
    } cases[] = {
        {"Money short", house, 1000, 100, false, "Town house: not enough money yet.", "$90,000"},
        {"materials short", house, 100000, 10, false, "Town house: not enough materials yet.", "$90,000"},
        {"not in this level", house, 100000, 100, true, "Town house: not allowed in this town.", "$90,000"},
        {"out of the workers' reach", cutOff, 100000, 100, false, "Town house: the workers cannot get here yet.",
         "$90,000"},
        // The brick house would stand without its shop and lose its
        // workers at once.
        {"the shop the next level needs", unserved, 100000, 100, false, "Brick house: needs a shop nearby.", "$55,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hold("Money", c.money);
        hold("Materials", c.materials);
        hold("Gold", 10);
        forbidden.clear();
        if (c.forbid)
            forbidden.push_back(CName("Apartment4"));
        GBuildingNode* focused = c.house;
        ASSERT_TRUE(clickAt(middleOf(focused)));
        ASSERT_TRUE(runFor(300));
        auto* improve = nodeCast<ControlNode>(shownOnScreen("UpgradeButton"));
        auto* pullDown = nodeCast<ControlNode>(shownOnScreen("DestroyButton"));
        ASSERT_TRUE(improve && pullDown);
        EXPECT_FALSE(improve->isEnabled());
        std::vector<std::pair<const char*, CVector2di>> ways = {{"from the open field", {900, 300}}};
        if (!c.forbid && c.house == house && c.money < 90000) {
            ways.emplace_back("from the house", middleOf(focused));
            ways.emplace_back("from the button beside it", middleOf(pullDown));
        }
        for (const auto& [from, at] : ways) {
            SCOPED_TRACE(from);
            ASSERT_TRUE(moveTo(at));
            ASSERT_TRUE(runFor(200));
            ASSERT_TRUE(moveTo(middleOf(improve)));
            ASSERT_TRUE(runFor(300));
            EXPECT_EQ(narrow(hint->getDisplayText()), c.says);
            EXPECT_EQ(currentStateOf(popup), "Appear");
            const std::vector<std::string> rows = popupRows(popup);
            EXPECT_NE(std::find(rows.begin(), rows.end(), c.costs), rows.end()) << "the cost shows";
        }
        // A press on it, as players press a greyed button to learn why,
        // reaches nothing under the panel: the house stays chosen, and the
        // reason stays told.
        ASSERT_TRUE(clickAt(middleOf(improve)));
        ASSERT_TRUE(runFor(500));
        EXPECT_EQ(town()->getFocusedBuilding(), focused) << "the press let the house go";
        EXPECT_EQ(narrow(hint->getDisplayText()), c.says);
        if (c.materials < 50) {
            ASSERT_TRUE(runFor(700));
            expectLooksLikeReference("ImproveGreyed");
        }
        ASSERT_TRUE(moveTo({900, 300}));
    }
    forbidden.clear();
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A bandstand chosen from the Municipal list stands finished when its build
// ends: its page offers no Restore (no greyed button asking the build cost
// again) once the town has paid the build cost.
TEST_F(PlayCommandsRun, ABandstandBuiltFromTheListStandsFinishedWithNoRestoreOnItsPage) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {}));
    // The fixture level, as level 3, allows the bandstand.
    std::string rules = readText(sceneflow::kSourceFolder / "tests/game/world/data/level1/LevelConfiguration.xml");
    const std::string forbidden = "GoldenMine1;Bandstand1;";
    ASSERT_NE(rules.find(forbidden), std::string::npos);
    replaceAll(rules, forbidden, "GoldenMine1;");
    (void)m_dir.write("assets/levels/level3/LevelConfiguration.xml", std::vector<uint8_t>(rules.begin(), rules.end()));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    hold("Money", 100000);
    hold("Materials", 60);
    hold("Gold", 6);
    GBuildingNode* spot = place("Place2");
    ASSERT_NE(spot, nullptr);
    ListNode* list = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMunicipalList(spot, list));
    BaseNode* entry = nullptr;
    for (int32_t i = 0; i < list->getItemsCount(); ++i) {
        const auto* type = dynamic_cast<const GBuildingConfig*>(list->getItemObject(i));
        if (type && type->Name == CName("Bandstand1") && list->isItemEnabled(i))
            entry = list->getElement(list->itemToSlot(i));
    }
    ASSERT_NE(entry, nullptr) << "no bandstand to choose";
    ASSERT_TRUE(clickAt(middleOf(entry)));
    ASSERT_TRUE(runFor(600));
    ASSERT_EQ(spot->getTaskKind(), IPlayBuilding::TaskBuild);
    EXPECT_EQ(townHall()->getResource(CName("Money")), 40000);
    EXPECT_EQ(townHall()->getResource(CName("Materials")), 20);
    EXPECT_EQ(townHall()->getResource(CName("Gold")), 2);
    ASSERT_TRUE(runUntil([&] { return spot->getTaskKind() == IPlayBuilding::TaskNone; }));

    ASSERT_TRUE(clickAt(middleOf(spot)));
    ASSERT_TRUE(runFor(600));
    ASSERT_EQ(town()->getFocusedBuilding(), spot);
    EXPECT_EQ(spot->getDamageState(), IPlayBuilding::DamageNone) << "it stands as a ruin";
    EXPECT_EQ(shownOnScreen("CustomServeButton"), nullptr) << "its page asks for a restore";
    expectLooksLikeReference("BandstandBuilt");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}
// An entry of a build list the level does not allow stands locked and
// holds no building; pointed at, the list's line names the building and says
// why it is locked, as a greyed entry says why it cannot be built.
TEST_F(PlayCommandsRun, ALockedBuildListEntrySaysWhichBuildingItIsAndWhy) {
    // The fixture level forbids the gold mine and the bandstand.
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* spot = place("Place2");
    ASSERT_NE(spot, nullptr);
    ListNode* list = nullptr;
    ASSERT_NO_FATAL_FAILURE(openMunicipalList(spot, list));
    std::vector<std::string> said;
    for (int32_t i = 0; i < list->getItemsCount(); ++i) {
        if (list->getItemObject(i) || list->isItemEnabled(i))
            continue;
        const BaseNode* entry = list->getElement(list->itemToSlot(i));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(moveTo({900, 300}));
        ASSERT_TRUE(runFor(200));
        ASSERT_TRUE(moveTo(middleOf(entry)));
        ASSERT_TRUE(runFor(300));
        std::string says;
        for (const char* page : {"Tab1", "Tab2", "Tab3", "Tab4", "Tab5", "Tab6"}) {
            const BaseNode* shown = shownOnScreen(page);
            const auto* words = shown ? nodeCast<TextNode>(shown->findChild(CName("HintText"), 1)) : nullptr;
            if (words && shownWithItsHolders(words) && !words->getText().empty())
                says = narrow(words->getDisplayText());
        }
        EXPECT_TRUE(says.ends_with(": not allowed in this town.")) << "entry " << i << " says \"" << says << "\"";
        said.push_back(says);
    }
    EXPECT_NE(std::find(said.begin(), said.end(), "Bandstand: not allowed in this town."), said.end());
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// Every greyed button of each kind, pointed at as a player points (the
// pointer from the open field onto it, its building's page open): the
// page's line names why the town hall would not give it and the popup shows
// what it would cost. The town holds next to nothing, a train stands at
// the station with its offers, and the department store's gold trade
// recharges.
TEST_F(PlayCommandsRun, EveryGreyedButtonSaysWhyAndWhatItWouldCost) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1,
                                              {{"Place1", "RailRoadStation1"},
                                               {"Place2", "LumberMill1"},
                                               {"Place3", "Apartment3"},
                                               {"Place4", "Apartment3"},
                                               {"Place5", "Apartment1"},
                                               {"Place8", "Apartment3"},
                                               {"Place9", "Shop2"},
                                               {"Place10", "Bandstand1"}}));
    ASSERT_NO_FATAL_FAILURE(askForATownHouse(3));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* station = place("Place1");
    ASSERT_NE(station, nullptr);
    // The first click starts the clock; a train comes while the town holds
    // what a train asks, so it brings goods to buy.
    ASSERT_TRUE(clickAt({900, 300}));
    IPlayTrain* train = nullptr;
    ASSERT_TRUE(runUntil([&] {
        const CArray<BaseNode*>& standing = station->getStandingTrains();
        train = standing.empty() ? nullptr : playTrainOf(standing[0]);
        return train && train->getTrainState() == IPlayTrain::Standing;
    })) << "no train came";
    GBuildingNode* broken = place("Place8");
    GBuildingNode* ruin = place("Place10");
    ASSERT_TRUE(broken && ruin);
    broken->setDamageState(GBuildingNode::DamageBroken, true);
    ruin->setDamageState(GBuildingNode::DamageRestore, true);
    town()->recalculate();
    hold("Money", 100);
    hold("Materials", 0);
    hold("Gold", 0);
    ASSERT_FALSE(place("Place4")->isReachable()) << "the fallen tree cuts it off";

    const TextNode* buildingLine = play()->buildingPage().getBuildingHintText();
    const GHintNode* popup = play()->costHint().getGameHint();
    ASSERT_TRUE(buildingLine && popup);
    const struct {
        const char* what;
        const char* place;
        // The button, or the list whose first entry is pointed at; null:
        // the building itself (its feature).
        const char* control;
        const char* line;
        const char* cost;
    } cases[] = {
        {"repair", "Place8", "RepairButton", "Repair: not enough money yet.", "$7,000"},
        {"pull down", "Place4", "DestroyButton", "Pull down: the workers cannot get here yet.", "2 | "},
        {"restore", "Place10", "CustomServeButton", "Restore: not enough money yet.", "$60,000"},
        {"porch", "Place3", "UniqUp1Button", "Porch: not enough money yet.", "$8,000"},
        // The page shows the porch on a cottage too, which takes none: no cost.
        {"porch on a cottage", "Place5", "UniqUp1Button", "Porch: not for this building.", nullptr},
        {"order", "Place2", "MaterialsList", "Order: not enough money yet.", "$4,000"},
        // The station draws its train's offers as its page opens, for the
        // town as it stands then: the money goes after.
        {"trade", "Place1", "BuyList", "Not enough money for ", "$"},
        {"feature", "Place9", nullptr, "Gold trade: not ready yet.", "$4,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GBuildingNode* building = place(c.place);
        ASSERT_NE(building, nullptr);
        const bool trade = building == station;
        if (trade)
            hold("Money", 50000);
        ASSERT_TRUE(moveTo({900, 300}));
        ASSERT_TRUE(clickAt(middleOf(building)));
        ASSERT_TRUE(runFor(600));
        ASSERT_EQ(town()->getFocusedBuilding(), building);
        if (trade) {
            hold("Money", 100);
            ASSERT_TRUE(runFor(1000));
        }
        BaseNode* target = c.control ? shownOnScreen(c.control) : building;
        ASSERT_NE(target, nullptr) << c.control;
        if (auto* list = nodeCast<ListNode>(target)) {
            ASSERT_GT(list->getItemsCount(), 0);
            EXPECT_FALSE(list->isItemEnabled(0));
            target = list->getElement(list->itemToSlot(0));
            ASSERT_NE(target, nullptr);
        } else if (c.control) {
            EXPECT_FALSE(nodeCast<ControlNode>(target)->isEnabled());
        }
        ASSERT_TRUE(moveTo({900, 300}));
        ASSERT_TRUE(runFor(200));
        ASSERT_TRUE(moveTo(middleOf(target)));
        ASSERT_TRUE(runFor(300));
        // The line of the page that shows.
        std::string says;
        for (const char* page : {"Tab1", "Tab2", "Tab3", "Tab4", "Tab5", "Tab6"}) {
            const BaseNode* shown = shownOnScreen(page);
            const auto* words = shown ? nodeCast<TextNode>(shown->findChild(CName("HintText"), 1)) : nullptr;
            if (words && shownWithItsHolders(words) && !words->getText().empty())
                says = narrow(words->getDisplayText());
        }
        if (building->getTaskKind() == 0 && c.control && std::string(c.control).ends_with("Button"))
            says = narrow(buildingLine->getDisplayText());
        const std::vector<std::string> rows = popupRows(popup);
        std::string all;
        for (const std::string& row : rows)
            all += row + " | ";
        if (trade)
            EXPECT_TRUE(says.starts_with(c.line)) << says;
        else
            EXPECT_EQ(says, c.line);
        if (c.cost) {
            EXPECT_EQ(currentStateOf(popup), "Appear");
            EXPECT_NE(all.find(c.cost), std::string::npos) << "the cost shows: " << all;
        }
    }
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// The player opens an empty place while the fallen tree on its road is still
// being cleared: no list opens there, and the page says the workers cannot
// get there. The tree goes; the same page, still open, opens its lists, and
// a cottage chosen at once goes up.
TEST_F(PlayCommandsRun, APlaceOpenedBeforeItsRoadIsClearedOpensItsListsOnceItIs) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {}));
    ASSERT_NO_FATAL_FAILURE(askForATownHouse(3));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    hold("Money", 100000);
    GBuildingNode* tree = place("Location1");
    GBuildingNode* cutOff = place("Place4");
    ASSERT_TRUE(tree && cutOff);
    IPlayLocation* clearing = playLocationOf(tree);
    ASSERT_NE(clearing, nullptr);
    ASSERT_TRUE(clickAt(middleOf(tree)));
    ASSERT_TRUE(runFor(1000));
    ASSERT_NE(clearing->getWorkState(), ILevelLocation::Available) << "the clearing began";
    ASSERT_TRUE(clickAt(middleOf(cutOff)));
    ASSERT_TRUE(runFor(300));
    auto* homes = nodeCast<ControlNode>(shownOnScreen("ApartmentButton"));
    ASSERT_NE(homes, nullptr);
    EXPECT_FALSE(homes->isEnabled());
    ASSERT_TRUE(runUntil([&] { return clearing->getWorkState() == ILevelLocation::Done; }));
    ASSERT_TRUE(runFor(200));
    ASSERT_TRUE(cutOff->isReachable());
    EXPECT_TRUE(homes->isEnabled()) << "the page kept its lists shut";
    const BaseNode* page = shownOnScreen("Tab5");
    const auto* line = page ? nodeCast<TextNode>(page->findChild(CName("HintText"), 1)) : nullptr;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(narrow(line->getDisplayText()), "An empty place. Choose what to build here.");
    ASSERT_TRUE(clickAt(middleOf(homes)));
    ASSERT_TRUE(runFor(300));
    auto* list = nodeCast<ListNode>(shownOnScreen("ApartmentBuildList"));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(clickAt(middleOf(list->getElement(list->itemToSlot(0)))));
    ASSERT_TRUE(runFor(300));
    EXPECT_EQ(cutOff->getTaskKind(), GBuildingNode::TaskBuild) << "the cottage did not go up";
    for (const std::string& words : warnings())
        ADD_FAILURE() << words;
}

// A department store's gold trade switches its service off while it runs:
// the house beside it that needs a shop loses it. Pointing at the store
// tells so before the click starts the trade, with what the trade costs;
// its page says so while it runs (its workers on their way, then its 15 s);
// and the broken house's greyed Repair, and
// a press on it, say why the repair waits. Once the trade is over the
// repair is given.
TEST_F(PlayCommandsRun, TheStoresGoldTradeSaysItSwitchesItsServiceOffAndARepairWaitingOnItSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {{"Place8", "Apartment3"}, {"Place9", "Shop2"}}));
    ASSERT_NO_FATAL_FAILURE(askForATownHouse(3));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    hold("Money", 100000);
    hold("Materials", 100);
    hold("Gold", 10);
    GBuildingNode* house = place("Place8");
    GBuildingNode* store = place("Place9");
    ASSERT_TRUE(house && store);
    GActiveFeature* trade = store->getFeatures() ? store->getFeatures()->get(0) : nullptr;
    ASSERT_NE(trade, nullptr);
    // The trade has recharged.
    trade->update(uint32_t(trade->RechargeTime) + 1000u, true);
    ASSERT_EQ(trade->getState(), GActiveFeature::Ready);
    ASSERT_TRUE(house->hasRequiredServices());
    house->setDamageState(GBuildingNode::DamageBroken, true);
    town()->recalculate();
    ASSERT_TRUE(clickAt(middleOf(house)));
    ASSERT_TRUE(runFor(600));
    const TextNode* line = play()->buildingPage().getBuildingHintText();
    const GHintNode* popup = play()->costHint().getGameHint();
    ASSERT_TRUE(line && popup);

    // The pointer on the store, the house's page open.
    ASSERT_TRUE(moveTo(middleOf(store)));
    ASSERT_TRUE(runFor(300));
    EXPECT_EQ(narrow(line->getDisplayText()), "Gold trade: a click starts it; no homes served till it ends.");
    // Wider than its box at full size, the line is drawn smaller, clear of
    // the building's card.
    EXPECT_LT(line->getFontScale(), 1.0f);
    EXPECT_LE(line->getTextWidth(), line->getBounds().x);
    expectLooksLikeReference("GoldTradeLineFitted");
    EXPECT_EQ(currentStateOf(popup), "Appear");
    const std::vector<std::string> rows = popupRows(popup);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "$4,000"), rows.end());
    ASSERT_TRUE(clickAt(middleOf(store)));
    ASSERT_TRUE(runFor(600));
    ASSERT_EQ(store->getTaskKind(), GBuildingNode::TaskActiveFeature);
    ASSERT_FALSE(house->hasRequiredServices()) << "the store serves no homes while it trades";
    EXPECT_EQ(narrow(line->getDisplayText()), "Gold trade under way: no homes served till it ends.");

    ASSERT_TRUE(clickAt(middleOf(house)));
    ASSERT_TRUE(runFor(1700));
    auto* repair = nodeCast<ControlNode>(shownOnScreen("RepairButton"));
    ASSERT_NE(repair, nullptr);
    const std::string why = "Repair: a service it needs is off or gone.";
    ASSERT_TRUE(moveTo(middleOf(repair)));
    ASSERT_TRUE(runFor(300));
    EXPECT_FALSE(repair->isEnabled());
    EXPECT_EQ(narrow(line->getDisplayText()), why);
    ASSERT_TRUE(clickAt(middleOf(repair)));
    ASSERT_TRUE(runFor(300));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskNone);
    EXPECT_EQ(narrow(line->getDisplayText()), why) << "the refused press said nothing";

    ASSERT_TRUE(runUntil([&] { return store->getTaskKind() == GBuildingNode::TaskNone; }));
    // The workers are home, and the trade runs its 15 s: the store earns
    // nothing from the homes around it, and its page says so until the
    // trade ends.
    ASSERT_EQ(trade->getState(), GActiveFeature::Active);
    ASSERT_TRUE(clickAt(middleOf(store)));
    ASSERT_TRUE(runFor(600));
    ASSERT_EQ(trade->getState(), GActiveFeature::Active);
    GResourceMap served;
    store->getServeIncome(served, store->getType());
    EXPECT_EQ(served[CName("Money")], 0) << "the store serves homes while it trades";
    EXPECT_EQ(narrow(line->getDisplayText()), "Gold trade under way: no homes served till it ends.");
    // Its time over (run on at once: the test need not wait it out).
    trade->update(uint32_t(trade->DurationTime), true);
    ASSERT_NE(trade->getState(), GActiveFeature::Active);
    ASSERT_TRUE(runFor(600));
    EXPECT_EQ(narrow(line->getDisplayText()), "Gold trade: not ready yet.") << "the trade is over";
    ASSERT_TRUE(clickAt(middleOf(house)));
    ASSERT_TRUE(runFor(1700));
    // The homes have the store's service back at the town's next count.
    ASSERT_TRUE(runUntil([&] { return house->hasRequiredServices(); }));
    ASSERT_TRUE(clickAt(middleOf(repair)));
    ASSERT_TRUE(runFor(300));
    EXPECT_EQ(house->getTaskKind(), GBuildingNode::TaskRepair);
    for (const std::string& words : warnings())
        ADD_FAILURE() << words;
}

// The town hall's offers of workers, greyed in a town without guests to
// house them: pointed at, each says why on the page's line, and the line
// stands whole in its box, clear of the information panel beside it, in
// English and in Russian.
TEST_F(PlayCommandsRun, AGreyedOfferOfWorkersSaysWhyOnALineThatKeepsToItsBox) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    ASSERT_TRUE(clickAt(middleOf(townHall())));
    ASSERT_TRUE(runFor(600));
    auto* offers = dynamic_cast<ListNode*>(shownOnScreen("WorkersList"));
    ASSERT_NE(offers, nullptr);
    const auto* line = nodeCast<TextNode>(offers->getParent()->findChild(CName("HintText"), 1));
    ASSERT_NE(line, nullptr);
    for (const char* language : {"assets_en", "assets_ru"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(speak(language));
        for (int32_t i = 0; i < offers->getItemsCount(); ++i) {
            const BaseNode* offer = offers->getElement(offers->itemToSlot(i));
            ASSERT_NE(offer, nullptr);
            ASSERT_TRUE(moveTo(middleOf(offer)));
            ASSERT_TRUE(runFor(300));
            const std::string says = textOf(line);
            SCOPED_TRACE(says);
            if (std::string(language) == "assets_en") {
                EXPECT_EQ(says.rfind("No room for ", 0), 0u);
            }
            EXPECT_EQ(says.find('%'), std::string::npos) << "a key without its words";
            EXPECT_TRUE(fitsItsBox(line)) << line->getTextWidth() << " of " << line->getBounds().x << " across";
            ASSERT_TRUE(moveTo(middleOf(townHall())));
            ASSERT_TRUE(runFor(200));
        }
    }
    ASSERT_TRUE(speak("assets_en"));
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}
