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
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/ControlNode.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GHintNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/IPlayLevel.h"
#include "tests/game/play/FixtureLevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using frontend::narrow;

class PlayCommandsRun : public frontend::FixtureLevelRun {
protected:
    [[nodiscard]] GGameLevelScene* town() const { return nodeCast<GGameLevelScene>(play()->getLevelScene()); }
    [[nodiscard]] GBuildingNode* place(const char* name) const {
        return nodeCast<GBuildingNode>(town()->findChild(CName(name), 2));
    }
    [[nodiscard]] GBuildingNode* townHall() const { return town()->getTownHall(); }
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
    // The fixture level's first goal asks for a town house instead of a
    // cottage or a family house: a house placed below it leaves the level
    // running. (ASSERT_NO_FATAL_FAILURE)
    void askForATownHouse(int number) {
        std::string rules = readText(sceneflow::kSourceFolder / "tests/game/world/data/level1/LevelConfiguration.xml");
        const std::string houses = "BuildingTypes=\"Apartment1;Apartment2\"";
        ASSERT_NE(rules.find(houses), std::string::npos);
        replaceAll(rules, houses, "BuildingTypes=\"Apartment4\"");
        (void)m_dir.write("assets/levels/level" + std::to_string(number) + "/LevelConfiguration.xml",
                          std::vector<uint8_t>(rules.begin(), rules.end()));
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

std::string stateOf(const BaseNode* node) {
    const CNodeState* state = node ? node->getCurrentState() : nullptr;
    return state ? std::string(state->getName().str().c_str()) : std::string();
}

} // namespace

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
            EXPECT_EQ(stateOf(popup), "Appear");
            const std::vector<std::string> rows = popupRows(popup);
            EXPECT_NE(std::find(rows.begin(), rows.end(), c.costs), rows.end()) << "the cost shows";
        }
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
