// What the town shows besides its buildings, through the real game on its
// own assets with the fixture level of the world's tests: the rain of the
// first season and the snow of the last when the level's weather comes.
// Each is compared with its reference picture (BM_UPDATE_REFERENCES=1
// writes them anew; look at them before committing them).

#include "engine/sound/CSoundCueManager.h"
#include "game/config/GGameMessage.h"
#include "game/config/GRandomEventMessages.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GGameLevelScene.h"
#include "tests/game/play/FixtureLevelRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TownSignsAndWeather : public frontend::FixtureLevelRun {
protected:
    [[nodiscard]] GGameLevelScene* town() const { return play()->getWorld(); }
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
};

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
    // The weather comes as the level's random events send it.
    CRefHandle<CEvent> shower(new GWeatherEffectEvent(GIntRange{5000, 5000}));
    ASSERT_TRUE(sendToLevel(town()->getLevelReceiver(), shower.get()));
    ASSERT_TRUE(runFor(4000));
    EXPECT_TRUE(weather->isEnabled());
    EXPECT_GT(weather->getParticleCount(), 150u) << "a shower fills the town";
    EXPECT_EQ(m_game->getEngine()->getSoundCueManager()->isCuePlaying(CName("Rain")), c.rainSound);
    expectLooksLikeReference(c.picture);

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
                         ::testing::Values(WeatherCase{"LevelRain", 3, 1, true},
                                           WeatherCase{"LevelSnow", 40, 4, false}),
                         [](const ::testing::TestParamInfo<WeatherCase>& info) {
                             return std::string(info.param.picture);
                         });
