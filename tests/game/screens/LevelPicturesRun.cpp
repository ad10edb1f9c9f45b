// Pictures of levels played through the real game, for looking at them as a
// player would: the objectives window, the level a few seconds in, two
// seconds into each later stage, at a quarter, half and three quarters of
// its groups' time (while it lasts), and the result screen. Not a check: it runs only when asked,
//
//   BM_LEVEL_PICTURES=DIR [BM_LEVELS="4 9 17"] build/test/tests/game/screens/test_game_screens
//       --gtest_also_run_disabled_tests --gtest_filter='LevelPictures.*'
//
// and writes DIR/levelN-<moment>.png (every level when BM_LEVELS is unset;
// DIR relative to the folder it is started in). The automatic player plays;
// several runs over different levels may go side by side.

#include "engine/content/CProfileParameters.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelCount.h"
#include "game/config/ObjectivesGroup.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GGameLevelScene.h"
#include "tests/game/screens/LevelRunFixture.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kLevelPicturesRunLevelLimitMs = 30 * 60 * 1000;

} // namespace

class LevelPictures : public frontend::LevelRun {
protected:
    void save(const std::string& name) {
        CRefHandle<CPixelImage> shot(screenshot());
        ASSERT_TRUE(shot);
        const std::filesystem::path path = m_out / (name + ".png");
        EXPECT_TRUE(
            m_game->getContentManager()->save(ContentTypeImage, shot.get(), fromNativePath(path.string()), nullptr));
    }

    void pictureLevel(int number) {
        SCOPED_TRACE("level " + std::to_string(number));
        const std::string name = "level" + std::to_string(number);
        player()->setInt("LevelIndex", number - 1);
        (void)player()->save();
        ASSERT_TRUE(settleOn("MapNewScene", 500));
        ASSERT_TRUE(click("PlayButton"));
        // A comic may come first.
        ASSERT_TRUE(settleOnPastComics("LevelObjectivesScene"));
        ASSERT_TRUE(runFor(500));
        save(name + "-objectives");
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(settleOn("GamePlayScene", 0));
        GGamePlayScene* screen = playScreen();
        ASSERT_NE(screen, nullptr);
        GGameLevelScene* level = nodeCast<GGameLevelScene>(screen->getLevelScene());
        ASSERT_NE(level, nullptr);

        AutoPlayWorld world;
        std::vector<std::pair<uint64_t, std::string>> moments;
        int stage = level->getGroupIndex();
        uint64_t stageStarted = 0;
        ASSERT_TRUE(world.attach(level, [&](uint32_t ms) {
            advance(ms);
            if (!moments.empty() && world.getElapsed() >= moments.front().first) {
                (void)runSteps(2);
                save(name + "-" + moments.front().second);
                moments.erase(moments.begin());
            }
            if (level->getGroupIndex() != stage && stageStarted == 0)
                stageStarted = world.getElapsed();
            if (stageStarted > 0 && world.getElapsed() >= stageStarted + 2000) {
                stage = level->getGroupIndex();
                stageStarted = 0;
                (void)runSteps(2);
                save(name + "-stage" + std::to_string(stage + 1));
            }
        }));
        uint64_t total = 0;
        for (uint32_t g = 0; g < world.getLevelConfiguration()->getGroupCount(); ++g)
            total += uint64_t(world.getLevelConfiguration()->getGroup(g)->Time) * 1000;
        moments = {{8000, "start"}, {total / 4, "quarter"}, {total / 2, "half"}, {3 * total / 4, "threequarters"}};
        AutoPlayer autoPlayer(world);
        // The pictures are under test, not the pace.
        autoPlayer.setPace(AutoPlayPace::Unpaced);
        const AutoPlayResult result = autoPlayer.play(kLevelPicturesRunLevelLimitMs);
        std::printf("level %d: %s, rank %d, %d s played%s\n", number, result.finished ? "finished" : "not finished",
                    result.rank, result.played, result.finished ? "" : (" - " + result.stuck).c_str());
        if (!result.finished) {
            save(name + "-unfinished");
            return;
        }
        ASSERT_TRUE(settleOn("LevelCompletedScene", 3000));
        save(name + "-completed");
        ASSERT_TRUE(runUntil([&] {
            BaseNode* ok = onScreen("OkButton");
            auto* button = nodeCast<ControlNode>(ok);
            return button && button->isEnabled();
        }));
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(runUntil([&] {
            if (currentSceneName() == "ComicsScene" && isSettled()) {
                BaseNode* next = onScreen("NextButton");
                if (next && next->isVisible())
                    (void)click("NextButton");
            }
            // A first top rank opens the town hall.
            if (currentSceneName() == "HeadquartersScene" && isSettled() && runFor(500))
                (void)click("BackButton");
            return currentSceneName() == "MapNewScene" && isSettled();
        })) << currentSceneName();
    }

    std::filesystem::path m_out;
};

TEST_F(LevelPictures, DISABLED_LevelsArePicturedAsTheyArePlayed) {
    const char* out = std::getenv("BM_LEVEL_PICTURES");
    if (!out)
        GTEST_SKIP() << "BM_LEVEL_PICTURES names the folder for the pictures";
    m_out = std::filesystem::absolute(std::filesystem::path(m_previous) / out);
    std::filesystem::create_directories(m_out);
    std::vector<int> levels;
    if (const char* list = std::getenv("BM_LEVELS")) {
        std::istringstream numbers(list);
        for (int n; numbers >> n;)
            levels.push_back(n);
    } else {
        for (int n = 1; n <= kLevelCount; ++n)
            levels.push_back(n);
    }

    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    player()->setBool("ShowTutorialOn", false);
    player()->setInt("MaxUnlockedLevelIndex", 47);
    (void)player()->save();
    ASSERT_TRUE(click("NewGameButton"));
    ASSERT_TRUE(settleOnPastComics("MapNewScene"));
    for (int number : levels) {
        pictureLevel(number);
        if (HasFatalFailure())
            return;
    }
}
