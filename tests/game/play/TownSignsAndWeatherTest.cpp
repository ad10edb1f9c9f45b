// What the town shows besides its buildings, through the real game on its
// own assets with the fixture level of the world's tests: the rain of the
// first season and the snow of the last when the level's weather comes, the
// outline round the places a building would serve while its build-list
// entry is pointed at, a feature's sign and time bar over the building that
// offers it, and the coin over a house as its income comes in. The pictures
// are compared with their references (BM_UPDATE_REFERENCES=1 writes them
// anew; look at them before committing them).

#include "engine/content/CDictionary.h"
#include "engine/content/CPixelImage.h"
#include "engine/core/CColor.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventUpdate.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/BaseListNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/video/CAtlasTexture.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GGameMessage.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/nodes/GConvexHullNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "game/world/GTownHallOperations.h"
#include "tests/game/play/FixtureLevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string townSignsAndWeatherStateOf(const BaseNode* node) {
    const CNodeState* state = node ? node->getCurrentState() : nullptr;
    return state ? std::string(state->getName().str().c_str()) : std::string();
}

class TownSignsAndWeather : public frontend::FixtureLevelRun {
protected:
    // `ms` of the game's clock in update steps of 100 ms, as a slow
    // machine's main loop takes them, then two frames drawn.
    void advance(int ms) {
        for (; ms > 0; ms -= 100) {
            CRefHandle<CEvent> update(new CEventUpdate(uint32_t(std::min(ms, 100))));
            (void)m_game->getEngine()->postEvent(update.get());
        }
        ASSERT_TRUE(runSteps(2));
    }

    [[nodiscard]] GGameLevelScene* town() const { return nodeCast<GGameLevelScene>(play()->getLevelScene()); }
    [[nodiscard]] GBuildingNode* place(const char* name) const {
        return nodeCast<GBuildingNode>(town()->findChild(CName(name), 2));
    }
};

} // namespace

// The weather the level's random events bring: over a town of the first
// season it rains (with the rain's sound), over one of the last it snows;
// when its time is up it stops, and so does the rain's sound.
struct WeatherCase {
    const char* picture;
    int level;
    int setting;
    bool rainSound;
    // The share of the town's pixels the weather changes clearly, at least.
    double leastChangedShare;
};

// The share of the town's pixels (between the top bar and the goals panel)
// whose colour differs between `before` and `after` by more than a player's
// eye passes over: a fifth of the channel's range in one channel.
double clearlyChangedShare(const CPixelImage& before, const CPixelImage& after) {
    uint64_t changed = 0;
    uint64_t all = 0;
    for (uint32_t y = 60; y < 570 && y < before.height() && y < after.height(); ++y) {
        for (uint32_t x = 0; x < before.width() && x < after.width(); ++x) {
            const CColor a = before.pixelAt(x, y);
            const CColor b = after.pixelAt(x, y);
            const int difference =
                std::max({std::abs(int(a.red()) - int(b.red())), std::abs(int(a.green()) - int(b.green())),
                          std::abs(int(a.blue()) - int(b.blue()))});
            changed += difference > 51 ? 1 : 0;
            ++all;
        }
    }
    return all ? double(changed) / double(all) : 0.0;
}

class TownWeather : public TownSignsAndWeather, public ::testing::WithParamInterface<WeatherCase> {};

TEST_P(TownWeather, TheLevelsWeatherFallsOverTheTown) {
    const WeatherCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(c.level, c.setting,
                                              {{"Place1", "RailRoadStation1"},
                                               {"Place3", "Apartment3"},
                                               {"Place4", "Shop2"},
                                               {"Place8", "LumberMill1"},
                                               {"Place10", "WaterTower1"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(c.level));
    GWeatherParticlesNode* weather = town()->getWeatherNode();
    ASSERT_NE(weather, nullptr);
    ASSERT_NE(weather->getAtlasTexture(), nullptr) << "the weather's picture loads";
    EXPECT_EQ(weather->getParticleCount(), 0u);

    // The level's clock starts with the player's first click on the town.
    ASSERT_TRUE(clickAt({900, 470}));
    EXPECT_FALSE(town()->areRandomEventsPaused());
    ASSERT_TRUE(runFor(500));
    CRefHandle<CPixelImage> dry(screenshot());
    ASSERT_TRUE(dry);
    // The weather comes as the level's random events send it.
    CRefHandle<CEvent> shower(new GWeatherEffectEvent(GIntRange{5000, 5000}));
    ASSERT_TRUE(sendToLevel(town()->getLevelReceiver(), shower.get()));
    ASSERT_TRUE(runFor(4000));
    EXPECT_TRUE(weather->isEnabled());
    EXPECT_GT(weather->getParticleCount(), 150u) << "a shower fills the town";
    EXPECT_EQ(m_game->getEngine()->getSoundCueManager()->isCuePlaying(CName("Rain")), c.rainSound);
    expectLooksLikeReference(c.picture);
    // A player sees it at a glance: it changes a good share of the town's
    // pixels clearly, not a few faint specks.
    CRefHandle<CPixelImage> wet(screenshot());
    ASSERT_TRUE(wet);
    EXPECT_GT(clearlyChangedShare(*dry, *wet), c.leastChangedShare) << "the weather is hardly seen";

    // Its time is up 5 s in; its last particles live on a while (the
    // level's own weather comes 20 s in).
    ASSERT_TRUE(runFor(13000));
    EXPECT_FALSE(weather->isEnabled());
    EXPECT_EQ(weather->getParticleCount(), 0u);
    EXPECT_FALSE(m_game->getEngine()->getSoundCueManager()->isCuePlaying(CName("Rain")));
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

INSTANTIATE_TEST_SUITE_P(Seasons, TownWeather,
                         ::testing::Values(WeatherCase{"LevelRain", 3, 1, true, 0.03},
                                           WeatherCase{"LevelSnow", 40, 4, false, 0.018}),
                         [](const ::testing::TestParamInfo<WeatherCase>& info) {
                             return std::string(info.param.picture);
                         });

// A shop's entry of the build list pointed at over an empty place: after a
// moment a dashed outline rises round the places the shop would serve, and
// goes with the shop's preview when the pointer leaves the list.
TEST_F(TownSignsAndWeather, ABuildListEntryPointedAtOutlinesThePlacesItWouldServe) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(
        1, 1,
        {{"Place3", "Apartment3"}, {"Place4", "Apartment4"}, {"Place8", "Apartment3"}, {"Place10", "Apartment3"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(1));
    GBuildingNode* empty = place("Place9");
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(clickAt(middleOf(empty)));
    ASSERT_TRUE(click("CommercialButton"));
    ASSERT_TRUE(runFor(300));
    auto* list = dynamic_cast<BaseListNode*>(onScreen("CommercialBuildList"));
    ASSERT_NE(list, nullptr);
    BaseNode* entry = list->getElement(0);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(moveTo(middleOf(entry)));
    ASSERT_TRUE(runFor(900));

    auto* hull = nodeCast<GConvexHullNode>(empty->getServeAreaHull());
    ASSERT_NE(hull, nullptr) << "the previewed building's template carries the outline";
    EXPECT_TRUE(hull->isVisible());
    EXPECT_EQ(townSignsAndWeatherStateOf(hull), "Appear");
    ASSERT_NE(hull->getElementHolder(), nullptr);
    EXPECT_GT(hull->getElementHolder()->getChildren().size(), 10u);
    expectLooksLikeReference("LevelServeAreaOutline");

    // The place shows its own look again, without an outline.
    ASSERT_TRUE(moveTo({512, 40}));
    ASSERT_TRUE(runFor(600));
    const BaseNode* after = empty->getServeAreaHull();
    EXPECT_TRUE(!after || !after->isVisible() || after->getTintColor().alpha() <= 10);
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A saloon's dance: while it recharges its bar fills; once it is ready
// its sign shows and the bar stands full; a click starts it, a worker
// comes, and while it lasts the bar empties.
// The share of the pixels of the box `x0..x1` by `y0..y1` that are clearly
// darker in `after` than in `before`.
double darkenedShare(const CPixelImage& before, const CPixelImage& after, int x0, int y0, int x1, int y1) {
    uint64_t darker = 0;
    uint64_t all = 0;
    for (int y = std::max(y0, 0); y < y1 && y < int(before.height()) && y < int(after.height()); ++y) {
        for (int x = std::max(x0, 0); x < x1 && x < int(before.width()) && x < int(after.width()); ++x) {
            const CColor a = before.pixelAt(uint32_t(x), uint32_t(y));
            const CColor b = after.pixelAt(uint32_t(x), uint32_t(y));
            const int drop =
                int(a.red()) + int(a.green()) + int(a.blue()) - int(b.red()) - int(b.green()) - int(b.blue());
            darker += drop > 60 ? 1 : 0;
            ++all;
        }
    }
    return all ? double(darker) / double(all) : 0.0;
}

// A house that breaks looks broken, not only by the sign over it: its picture
// stands darkened (with dust over its roof) until it is repaired, and then
// looks whole again.
TEST_F(TownSignsAndWeather, ABrokenHouseLooksBrokenUntilItIsRepaired) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(1, 1, {{"Place3", "Apartment3"}, {"Place4", "Shop2"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(1));
    GBuildingNode* house = place("Place3");
    ASSERT_NE(house, nullptr);
    ASSERT_TRUE(clickAt({900, 470}));
    ASSERT_TRUE(runFor(500));
    CRefHandle<CPixelImage> whole(screenshot());
    ASSERT_TRUE(whole);
    // The house's picture stands over its place, its roof above it.
    const CVector2di middle = middleOf(house);
    const int x0 = middle.x - 40;
    const int x1 = middle.x + 40;
    const int y0 = middle.y - 80;
    const int y1 = middle.y + 10;

    house->setDamageState(GBuildingNode::DamageBroken, true);
    ASSERT_EQ(house->getDamageState(), GBuildingNode::DamageBroken);
    ASSERT_TRUE(runFor(1000));
    CRefHandle<CPixelImage> broken(screenshot());
    ASSERT_TRUE(broken);
    EXPECT_GT(darkenedShare(*whole, *broken, x0, y0, x1, y1), 0.25) << "the broken house looks whole";
    expectLooksLikeReference("LevelBrokenHouse");

    house->setDamageState(GBuildingNode::DamageNone, true);
    ASSERT_TRUE(runFor(1000));
    CRefHandle<CPixelImage> repaired(screenshot());
    ASSERT_TRUE(repaired);
    EXPECT_LT(darkenedShare(*whole, *repaired, x0, y0, x1, y1), 0.02) << "the repaired house still looks broken";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// The income a house brings shows as it comes in: at the day's end the coin
// over it appears, rises a little to where the place's signs stand (over
// the first row they stand just under the railway) and fades again.
TEST_F(TownSignsAndWeather, TheCoinOverAnEarningHouseShowsAsItsIncomeComesIn) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(1, 1, {{"Place3", "Apartment3"}, {"Place4", "Shop2"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(1));
    GBuildingNode* house = place("Place3");
    ASSERT_NE(house, nullptr);
    BaseNode* coin = house->getMoneyBurst();
    ASSERT_NE(coin, nullptr);
    const int day = town()->getLevelConfiguration()->DayLength * 1000;
    ASSERT_GT(day, 2000);
    auto shown = [&] { return coin->isVisible() ? coin->getTintColor().alpha() : 0u; };
    // The town's clock starts with the player's first click.
    ASSERT_TRUE(clickAt({900, 470}));
    ASSERT_NO_FATAL_FAILURE(advance(day - 1000));
    EXPECT_EQ(shown(), 0u) << "the coin shows before the day's income";
    // Where the place's signs stand: over the first row no higher.
    const float rest = coin->getPosition().y;
    ASSERT_GE(house->getIncome(), 1.0f);
    uint32_t brightest = 0;
    float lowest = 0.0f;
    float highest = 1.0e9f;
    for (int ms = 0; ms < 2500; ms += 100) {
        ASSERT_NO_FATAL_FAILURE(advance(100));
        if (shown() == 0)
            continue;
        brightest = std::max(brightest, shown());
        lowest = std::max(lowest, coin->getPosition().y);
        highest = std::min(highest, coin->getPosition().y);
    }
    EXPECT_GE(brightest, 200u) << "the coin never showed as the income came in";
    EXPECT_GE(lowest - highest, 8.0f) << "the coin did not rise";
    EXPECT_GE(highest, rest) << "the coin rose above where the place's signs stand";
    ASSERT_NO_FATAL_FAILURE(advance(1000));
    EXPECT_EQ(shown(), 0u) << "the coin stays after the income came in";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// The float that rises in the money's slot as the day's income comes in
// says the income as the line under the money says it, grouping its
// thousands as the language does (in English and in Russian), and stays
// within the top bar, off the town and the rails under the bar.
TEST_F(TownSignsAndWeather, TheMoneyFloatSaysTheIncomeAsTheBarDoesWithinTheBar) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(
        1, 1, {{"Place3", "Apartment3"}, {"Place4", "Shop2"}, {"Place8", "Apartment3"}, {"Place9", "Apartment3"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(1));
    TextNode* floating = play()->getBurstIncomeText();
    TextNode* bar = play()->upperPanel().getIncomeText();
    ASSERT_NE(floating, nullptr);
    ASSERT_NE(bar, nullptr);
    ASSERT_GE(town()->getLevelIncome(), 1000.0f) << "the town earns too little for its thousands to be grouped";
    const int day = town()->getLevelConfiguration()->DayLength * 1000;
    ASSERT_TRUE(clickAt({900, 470}));
    for (const char* language : {"assets_en", "assets_ru"}) {
        SCOPED_TRACE(language);
        CRefHandle<CXmlStreamReader> words(m_game->getEngine()->getFileSystem()->openXmlReader(
            CStringW((std::string("../") + language + "/strings/Dictionary.xml").c_str())));
        ASSERT_TRUE(words);
        ASSERT_TRUE(CEngineManagers::instance().getDictionary()->load(words.get()));
        floating->setText(CStringW());
        ASSERT_NO_FATAL_FAILURE(advance(day - 1000));
        for (int ms = 0; ms < 2000 && floating->getDisplayText().empty(); ms += 100)
            ASSERT_NO_FATAL_FAILURE(advance(100));
        ASSERT_FALSE(floating->getDisplayText().empty()) << "no income came in";
        EXPECT_EQ(frontend::narrow(floating->getDisplayText()), "+ " + frontend::narrow(bar->getDisplayText()));
        // Wherever it rises to while it shows.
        for (int ms = 0; ms < 2000; ms += 100) {
            ASSERT_NO_FATAL_FAILURE(advance(100));
            if (floating->getAbsoluteColor().alpha() == 0)
                continue;
            CVector3d top(0.0f, floating->getLineTop(0), 0.0f);
            CVector3d bottom(0.0f, floating->getLineTop(0) + floating->getTextHeight(), 0.0f);
            floating->getAbsoluteTransformation().transformPoint(top);
            floating->getAbsoluteTransformation().transformPoint(bottom);
            EXPECT_GE(top.y, 0.0f) << ms << " ms";
            EXPECT_LE(bottom.y, 56.0f) << "the float reaches under the top bar at " << ms << " ms";
            if (ms == 500 && std::string(language) == "assets_en")
                expectLooksLikeReference("LevelMoneyFloat");
        }
    }
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A house given a porch beside a shop: its income plate says the whole
// bonus it earns once (not the shop's share and the whole written over each
// other), and the badge of its improvement says what the porch brings (a
// coin), not an empty plate.
TEST_F(TownSignsAndWeather, AHouseWithAPorchShowsItsWholeBonusOnceAndABadgeThatSaysSo) {
    // The porch's button shows from the third level on.
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {{"Place3", "Apartment3"}, {"Place4", "Shop2"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* house = place("Place3");
    ASSERT_NE(house, nullptr);
    auto* hall = nodeCast<GMajorOfficeNode>(town()->getTownHall());
    ASSERT_NE(hall, nullptr);
    for (const char* resource : {"Money", "Materials"})
        hall->addResource(CName(resource), 100000);
    ASSERT_TRUE(clickAt({900, 470}));
    GPlayerCommand porch = GPlayerCommand::at(GPlayerCommand::UniqueUpgrade, house);
    porch.upgradeType = CName("Up1");
    ASSERT_TRUE(hall->give(porch));
    for (int ms = 0; ms < 60000 && house->getTaskKind() != GBuildingNode::TaskNone; ms += 500)
        ASSERT_NO_FATAL_FAILURE(advance(500));
    ASSERT_EQ(house->getTaskKind(), GBuildingNode::TaskNone) << "the porch was never done";
    ASSERT_NO_FATAL_FAILURE(advance(1000));
    ASSERT_NE(house->getUpgradeIncomeBonus(), 0);

    auto* plate = nodeCast<TextNode>(house->getSmileIcon());
    ASSERT_NE(plate, nullptr);
    const auto* line = nodeCast<TextNode>(plate->findChild(CName("IncomeBonusText"), 1));
    ASSERT_NE(line, nullptr);
    std::vector<std::string> figures;
    for (const TextNode* text : {static_cast<const TextNode*>(plate), line})
        if (!text->getDisplayText().empty())
            figures.push_back(frontend::narrow(text->getDisplayText()));
    ASSERT_EQ(figures.size(), 1u) << "the plate says " << ::testing::PrintToString(figures);
    EXPECT_EQ(figures[0], "+" + std::to_string(house->getIncomeBonusPercent()) + "%");

    const auto* badge = nodeCast<SpriteNode>(house->getFeatureText());
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->isVisible());
    ASSERT_NE(badge->getAtlasTexture(), nullptr);
    EXPECT_NE(frontend::narrow(badge->getAtlasTexture()->getBaseName()).find("UpgradeIncome"), std::string::npos)
        << frontend::narrow(badge->getAtlasTexture()->getBaseName());
    expectLooksLikeReference("LevelHouseWithAPorch");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A money letter over a house of the second row stands under the stars and
// the "+N %" of the house above it, never over them: its sum, its envelope
// and its clock, over its own house's roof.
TEST_F(TownSignsAndWeather, ALetterStandsClearOfTheSignsOfTheHouseAboveIt) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(
        3, 1, {{"Place2", "Apartment2"}, {"Place3", "Shop1"}, {"Place8", "Apartment1"}, {"Place9", "Shop1"}}));
    ASSERT_NO_FATAL_FAILURE(askForATownHouse(3));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    GBuildingNode* above = place("Place2");
    GBuildingNode* house = place("Place8");
    ASSERT_TRUE(above && house);
    ASSERT_TRUE(runFor(6000)) << "the houses earn for a while first";
    CArray<CName> none;
    CArray<CName> onlyThere;
    onlyThere.push_back(house->getName());
    CRefHandle<GLetterEvent> letterEvent(new GLetterEvent(none, onlyThere, true, {1.0f, 1.0f}, {20000.0f, 20000.0f}));
    (void)town()->handleEvent(letterEvent.get());
    ASSERT_EQ(town()->getLetters().size(), 1u);
    ASSERT_TRUE(runFor(1000));
    const BaseNode* letter = town()->getLetters()[0];
    const CRect stack = above->stackArea();
    ASSERT_GT(stack.bottom, stack.top) << "the house above shows its stars and its +N %";
    CVector3d from(0.0f, 0.0f, 0.0f);
    CVector3d to = letter->getBounds();
    letter->getAbsoluteTransformation().transformPoint(from);
    letter->getAbsoluteTransformation().transformPoint(to);
    const bool apart = to.y <= stack.top || from.y >= stack.bottom || to.x <= stack.left || from.x >= stack.right;
    EXPECT_TRUE(apart) << "the letter " << from.y << ".." << to.y << " over the signs " << stack.top << ".."
                       << stack.bottom;
    expectLooksLikeReference("LevelLetterUnderTheHouseAbove");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

TEST_F(TownSignsAndWeather, AFeaturesSignAndTimeBarStandOverItsBuilding) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(
        1, 1, {{"Place8", "Apartment3"}, {"Place9", "Shop1"}, {"Place10", "Saloon1"}, {"Place4", "Apartment3"}}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(1));
    GBuildingNode* saloon = place("Place10");
    ASSERT_NE(saloon, nullptr);
    GTwoSpritesProgressBarNode* bar = saloon->getFeatureProgress();
    ASSERT_NE(bar, nullptr) << "the saloon's template carries the feature's bar";
    ASSERT_NE(saloon->getFeatureIcon(), nullptr);
    const GActiveFeature* dance = saloon->getFeatures()->get(0);
    ASSERT_NE(dance, nullptr);
    // The level's clock starts with the player's first click on the town.
    ASSERT_TRUE(clickAt({900, 470}));
    EXPECT_EQ(dance->getState(), GActiveFeature::Recharging);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_LT(bar->getValue(), 0.1f);

    advance(dance->RechargeTime / 2);
    EXPECT_EQ(dance->getState(), GActiveFeature::Recharging);
    EXPECT_NEAR(bar->getValue(), 0.5f, 0.1f) << "the bar fills as the dance recharges";
    EXPECT_NE(townSignsAndWeatherStateOf(saloon->getFeatureIcon()), "Appear");
    expectLooksLikeReference("LevelFeatureRecharging");

    advance(dance->RechargeTime / 2 + 1000);
    ASSERT_EQ(dance->getState(), GActiveFeature::Ready);
    EXPECT_FLOAT_EQ(bar->getValue(), 1.0f);
    EXPECT_EQ(townSignsAndWeatherStateOf(saloon->getFeatureIcon()), "Appear");
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("LevelFeatureReady");

    ASSERT_TRUE(clickAt(middleOf(saloon)));
    ASSERT_TRUE(runUntil([&] { return dance->getState() == GActiveFeature::Active; }));
    advance(dance->DurationTime / 2);
    EXPECT_NEAR(bar->getValue(), 0.5f, 0.1f) << "the bar empties while the dance lasts";
    EXPECT_EQ(townSignsAndWeatherStateOf(saloon->getFeatureIcon()), "Disappear");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A lumber mill now and then leaves a pile of planks beside it, on the road
// its workers walk: in level 24 the second place of the third row puts it
// on the road below, in sight and within the workers' reach; a click on the
// pile sends a worker, who brings its planks to the town hall.
TEST_F(TownSignsAndWeather, AMillsPileLiesOnTheRoadBesideItAndAWorkerFetchesIt) {
    ASSERT_NO_FATAL_FAILURE(enterLevel(24));
    GBuildingNode* mill = place("Place14");
    ASSERT_NE(mill, nullptr);
    GBuildingConfig* type = m_game->getObjectsConfiguration()->findBuilding(CName("LumberMill1"));
    ASSERT_NE(type, nullptr);
    mill->setType(type, false, false);
    mill->setTemplateName(type->Name);
    mill->applyTemplate();
    town()->recalculate();
    ASSERT_TRUE(runFor(500));
    ASSERT_TRUE(mill->canSpawnRandomResource());
    mill->spawnRandomResource(type->RandomResource, true);
    ASSERT_EQ(mill->getRandomResources().size(), 1u);
    GBuildingNode* pile = mill->getRandomResources()[0].get();
    ASSERT_TRUE(runFor(1500));
    expectLooksLikeReference("LevelMillPile");

    // The pile's middle: on the road right under the mill's place.
    CVector3d middle(32.0f, 32.0f, 0.0f);
    pile->getAbsoluteTransformation().transformPoint(middle);
    CVector3d corner(0.0f, 0.0f, 0.0f);
    CVector3d far = mill->getBounds();
    mill->getAbsoluteTransformation().transformPoint(corner);
    mill->getAbsoluteTransformation().transformPoint(far);
    EXPECT_GT(middle.x, corner.x);
    EXPECT_LT(middle.x, far.x);
    EXPECT_GT(middle.y, far.y);
    EXPECT_LT(middle.y, far.y + 32.0f);
    EXPECT_TRUE(pile->isReachable());

    const int planks = pile->getResource(CName("Materials"));
    EXPECT_GE(planks, type->RandomResource.MaterialsRange.min);
    const int held = town()->getTownHall()->getResource(CName("Materials"));
    ASSERT_TRUE(clickAt({int32_t(middle.x), int32_t(middle.y)}));
    ASSERT_TRUE(runUntil([&] { return pile->getWorkState() == GBuildingNode::WorkDone; }))
        << "no worker fetched the pile";
    ASSERT_TRUE(runUntil([&] { return town()->getTownHall()->getResource(CName("Materials")) >= held + planks; }))
        << "the planks never reached the town hall";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

namespace {

// The words of the dictionary's `key` with `argument` put in.
CStringW dictionaryText(const char* key, const CStringW& argument = CStringW()) {
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    return dictionary ? dictionary->format(CString(key), argument, CStringW(), CStringW(), CStringW()) : CStringW();
}

// The picture of a thing on the road; null for none.
const BaseNode* pictureOf(const GBuildingNode* thing) {
    const ControlNode* root = thing ? thing->getTemplateRoot() : nullptr;
    return root ? root->findChild(CName("Image"), 1) : nullptr;
}

// Whether the picture of a thing on the road flashes red, as what is in the
// way does.
bool flashesRed(const GBuildingNode* thing) {
    const BaseNode* picture = pictureOf(thing);
    return picture && townSignsAndWeatherStateOf(picture) == "Impending";
}

// Whether a thing that flashes is at its reddest now.
bool reddest(const GBuildingNode* thing) {
    const BaseNode* picture = pictureOf(thing);
    return picture && picture->getTintColor().green() < 170;
}

} // namespace

// A stage that closes a road to what the player put up says so. In level 7
// a general store stands on the place left of the boulder, four houses
// stand by the town hall's road, and the fallen tree still lies on the
// road's far end. Until the second stage comes, nothing is cut off and the
// first stage asks for no station: nothing flashes and the goals say
// nothing of the roads. The second stage's wood pile closes the road west
// of the store: the store wears its no-entry sign, the pile (the nearer of
// the two ways' blocks) flashes red, and beside the goals the player reads
// what was cut off and what to clear.
TEST_F(TownSignsAndWeather, AStageThatCutsOffTheStoreSaysSoAndShowsWhatToClear) {
    ASSERT_NO_FATAL_FAILURE(enterLevel(7));
    ASSERT_TRUE(runFor(1500));
    std::vector<const GBuildingNode*> flashing;
    auto lookForFlashing = [&] {
        flashing.clear();
        for (const GBuildingNode* thing : town()->getLocations())
            if (thing->isVisible() && flashesRed(thing))
                flashing.push_back(thing);
    };
    lookForFlashing();
    EXPECT_TRUE(flashing.empty()) << flashing.size() << " things flash with nothing cut off";
    auto* notice = nodeCast<TextNode>(onScreen("RoadNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->getDisplayText().empty()) << frontend::narrow(notice->getDisplayText());

    ObjectsConfiguration* objects = m_game->getObjectsConfiguration();
    const PlaceTypes built = {{"Place1", "Shop1"},
                              {"Place7", "Apartment2"},
                              {"Place8", "Apartment2"},
                              {"Place14", "Apartment1"},
                              {"Place15", "Apartment1"}};
    for (const auto& [name, typeName] : built) {
        GBuildingNode* where = place(name.c_str());
        GBuildingConfig* type = objects->findBuilding(CName(typeName.c_str()));
        ASSERT_TRUE(where && type) << name;
        ASSERT_TRUE(where->isReachable()) << name;
        where->setType(type, false, false);
        where->setTemplateName(type->Name);
        where->applyTemplate();
    }
    town()->recalculate();
    // The houses meet the first stage.
    ASSERT_TRUE(runUntil([&] { return town()->getGroupIndex() == 1; }));
    ASSERT_TRUE(runFor(3000));
    GBuildingNode* store = place("Place1");
    EXPECT_FALSE(store->isReachable());
    BaseNode* sign = store->getUnreachableMarker();
    ASSERT_NE(sign, nullptr);
    EXPECT_TRUE(sign->isVisible());
    lookForFlashing();
    ASSERT_EQ(flashing.size(), 1u) << "what cut the store off does not flash red alone";
    EXPECT_EQ(flashing[0]->getType()->Name, CName("WoodPile1"));
    notice = nodeCast<TextNode>(shownOnScreen("RoadNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->getDisplayText() == dictionaryText("GamePlay_RoadCutOff", dictionaryText("Building_Shop1")))
        << frontend::narrow(notice->getDisplayText());
    ASSERT_TRUE(runUntil([&] { return reddest(flashing[0]); }));
    expectLooksLikeReference("LevelRoadCutOff");
}

// A stage asking for the railway station where it may stand only past a
// road block says so from its start: in level 44 the places by the rails
// right of the town hall wear the station's sign beside their no-entry
// sign, the boulder that closes their road flashes red, and beside the
// goals the player reads that the station may stand only past it. A
// building cut off besides does not silence that: the notice names the
// building and the station at once, whole within its two lines.
TEST_F(TownSignsAndWeather, AStageAskingForTheStationOnlyPastABlockSaysWhatToClear) {
    ASSERT_NO_FATAL_FAILURE(enterLevel(44));
    ASSERT_TRUE(runFor(1500));
    int signs = 0;
    for (const GBuildingNode* where : town()->getPlaces()) {
        const BaseNode* mark = where->getStationMark();
        if (mark && mark->isVisible() && townSignsAndWeatherStateOf(mark) != "Disappear") {
            ++signs;
            EXPECT_FALSE(where->isReachable()) << where->getName().str().c_str();
        }
    }
    EXPECT_GT(signs, 0) << "no place says the station may stand there";
    std::vector<const GBuildingNode*> flashing;
    for (const GBuildingNode* thing : town()->getLocations())
        if (flashesRed(thing))
            flashing.push_back(thing);
    ASSERT_FALSE(flashing.empty()) << "nothing shows what to clear";
    auto* notice = nodeCast<TextNode>(shownOnScreen("RoadNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->getDisplayText() == dictionaryText("GamePlay_StationCutOff"))
        << frontend::narrow(notice->getDisplayText());
    ASSERT_TRUE(runUntil([&] { return reddest(flashing[0]); }));
    expectLooksLikeReference("LevelStationPastABlock");

    // A house past the boulder as well.
    GBuildingNode* cutOff = nullptr;
    for (GBuildingNode* where : town()->getPlaces())
        if (!cutOff && where->isVisible() && !where->isReachable() && where->getType()->Level == 0)
            cutOff = where;
    ASSERT_NE(cutOff, nullptr);
    GBuildingConfig* house = m_game->getObjectsConfiguration()->findBuilding(CName("Apartment1"));
    ASSERT_NE(house, nullptr);
    cutOff->setType(house, false, false);
    cutOff->setTemplateName(house->Name);
    cutOff->applyTemplate();
    town()->recalculate();
    ASSERT_TRUE(runFor(500));
    EXPECT_TRUE(notice->getDisplayText() ==
                dictionaryText("GamePlay_RoadCutOffAndStation", dictionaryText("Building_Apartment1")))
        << frontend::narrow(notice->getDisplayText());
    EXPECT_LE(notice->getLines().size(), 2u) << frontend::narrow(notice->getDisplayText());
    expectLooksLikeReference("LevelStationAndHousePastABlock");

    // A second house there, off the rails (the station keeps a place): the
    // notice counts them, beside the station.
    GBuildingNode* second = nullptr;
    for (GBuildingNode* where : town()->getPlaces())
        if (!second && where->isVisible() && !where->isReachable() && where->getType()->Level == 0 &&
            !where->isOnRailway())
            second = where;
    ASSERT_NE(second, nullptr);
    second->setType(house, false, false);
    second->setTemplateName(house->Name);
    second->applyTemplate();
    town()->recalculate();
    ASSERT_TRUE(runFor(500));
    EXPECT_TRUE(notice->getDisplayText() == dictionaryText("GamePlay_RoadsCutOffAndStation", u"2"))
        << frontend::narrow(notice->getDisplayText());
    EXPECT_LE(notice->getLines().size(), 2u) << frontend::narrow(notice->getDisplayText());
}
