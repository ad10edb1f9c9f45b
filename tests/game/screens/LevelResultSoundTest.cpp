// What a player hears over a level's result: the real game on its own assets,
// a new player's first level played to its win by the automatic player, and
// the result screen left open as a player reading it leaves it, while OpenAL
// Soft's wave writer records what the game plays into a file.

#include "engine/core/CEngine.h"
#include "engine/core/CName.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/world/GGameLevelScene.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/game/screens/LevelRunFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// The level's fanfare lasts three and a half seconds. What follows it is
// streamed, and starts once the game's sound thread has had its turn, which
// a machine busy with other work may put off for some seconds: the screen is
// left open for up to this long, until this many seconds in a row after the
// fanfare are heard.
constexpr int kFanfareSeconds = 4;
constexpr int kPatienceSeconds = 40;
constexpr int kHeardInARow = 5;
// The loudest sample of a second that a player hears as sound; the mixer
// writes 0 where nothing plays.
constexpr float kHeard = 0.01f;

class LevelResultSound : public frontend::LevelRun {
protected:
    void SetUp() override {
        // OpenAL Soft reads its driver and the wave file's name once a process.
        m_ranElsewhere = !runsInAProcessOfItsOwn();
        if (m_ranElsewhere)
            return;
        LevelRun::SetUp();
        const std::filesystem::path settings =
            m_dir.write("alsoft.ini", "[wave]\nfile=" + heard().generic_string() + "\n");
        setEnvironmentVariable("ALSOFT_DRIVERS", "wave");
        setEnvironmentVariable("ALSOFT_CONF", settings.string());
    }
    void TearDown() override {
        if (!m_ranElsewhere)
            LevelRun::TearDown();
    }

    [[nodiscard]] std::filesystem::path heard() const { return m_dir.path() / "heard.wav"; }

    // The loudest sample of each whole second of the recording from frame
    // `from` on.
    [[nodiscard]] std::vector<float> loudestEachSecond(uint64_t from) const {
        std::vector<float> seconds;
        const std::optional<Recording> recording = readRecording(heard(), 0);
        for (uint64_t at = from; recording && at + recording->rate <= recording->frames; at += recording->rate) {
            float loudest = 0;
            for (uint64_t i = at; i < at + recording->rate; ++i)
                loudest = std::max(loudest, std::fabs(recording->tail[i]));
            seconds.push_back(loudest);
        }
        return seconds;
    }

    bool m_ranElsewhere = false;
};

} // namespace

// The level's fanfare sounds as the result comes; once it is over the screen
// goes on sounding while the player reads it, rather than falling silent
// until OK.
TEST_F(LevelResultSound, TheResultScreenGoesOnSoundingAfterTheFanfare) {
    if (m_ranElsewhere)
        return;
    ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada"));
    CProfileParameters* ada = player();
    ada->setBool("PlayFirstComics", false);
    ada->setBool("ShowTutorialMap1", false);
    ada->setBool("ShowTutorialOn", false);
    ada->setBool("ShowTipsOn", false);
    ASSERT_TRUE(ada->save());
    ASSERT_NO_FATAL_FAILURE(playTheChosenLevel());
    auto* level = nodeCast<GGameLevelScene>(playScreen()->getLevelScene());
    ASSERT_NE(level, nullptr);

    AutoPlayWorld world;
    ASSERT_TRUE(world.attach(level, [&](uint32_t ms) { advance(ms); }));
    AutoPlayer autoPlayer(world);
    // The sound is under test, not the pace.
    autoPlayer.setPace(AutoPlayPace::Unpaced);
    const AutoPlayResult result = autoPlayer.play(kLevelLimitMs);
    ASSERT_TRUE(result.finished) << result.stuck;

    // The win: its fanfare starts as the result screen comes over the town.
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    ASSERT_TRUE(runUntil([&] { return currentSceneName() == "LevelCompletedScene"; }));
    ASSERT_TRUE(cues->isCuePlaying(CName("LevelCompleted")));
    const std::optional<Recording> atWin = readRecording(heard(), 1);
    ASSERT_TRUE(atWin) << "nothing recorded in " << heard().string();

    // The screen is left open, the main loop running in step with the wall
    // clock (the wave writer mixes on it, as a player's machine plays), until
    // the seconds after the fanfare hold sound long enough.
    const auto wallStart = std::chrono::steady_clock::now();
    const uint64_t gameStart = m_game->getTotalTime();
    auto heardLongEnough = [&] {
        const std::vector<float> seconds = loudestEachSecond(atWin->frames);
        int inARow = 0;
        for (size_t second = kFanfareSeconds; second < seconds.size(); ++second)
            if ((inARow = seconds[second] >= kHeard ? inARow + 1 : 0) >= kHeardInARow)
                return true;
        return false;
    };
    // The recording is read again each half second.
    while (!heardLongEnough() && m_game->getTotalTime() - gameStart < uint64_t(kPatienceSeconds) * 1000) {
        const uint64_t until = m_game->getTotalTime() + 500;
        while (m_game->getTotalTime() < until) {
            ASSERT_TRUE(step());
            std::this_thread::sleep_until(wallStart + std::chrono::milliseconds(m_game->getTotalTime() - gameStart));
        }
    }
    std::string loudestEach;
    for (float loudest : loudestEachSecond(atWin->frames))
        loudestEach += " " + std::to_string(loudest).substr(0, 5);
    EXPECT_TRUE(heardLongEnough()) << "no " << kHeardInARow << " seconds in a row heard after the fanfare in "
                                   << kPatienceSeconds
                                   << " s; the loudest sample of each second from the win on:" << loudestEach;
    EXPECT_EQ(currentSceneName(), "LevelCompletedScene");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}
