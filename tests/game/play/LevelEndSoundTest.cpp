// What a player hears when a level is won, through the real game on its own
// assets with the fixture level of the world's tests, its output written by
// OpenAL Soft's wave writer into a file: the level's end sounds its cue
// over the result screen.

#include "engine/nodes/BaseListNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/world/GGameLevelScene.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/game/play/FixtureLevelRun.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

class LevelEndSound : public frontend::FixtureLevelRun {
protected:
    // One step of the main loop, held back until the wall clock has caught
    // up with the game's, as the main loop of a real game runs: the wave
    // writer mixes on the wall clock.
    bool stepInTime() {
        if (!step())
            return false;
        const auto due = m_wallStart + std::chrono::milliseconds(m_game->getTotalTime() - m_gameStart);
        std::this_thread::sleep_until(due);
        return true;
    }
    void keepTime() {
        m_wallStart = std::chrono::steady_clock::now();
        m_gameStart = m_game->getTotalTime();
    }
    // Sends the sound device's output to a wave file in the test's folder
    // (OpenAL Soft's wave writer) and answers the file's path.
    std::filesystem::path recordToAWaveFile() {
        const std::filesystem::path heard = m_dir.path() / "heard.wav";
        (void)m_dir.write("alsoft.ini", "[wave]\nfile=" + heard.generic_string() + "\n");
        setEnvironmentVariable("ALSOFT_DRIVERS", "wave");
        setEnvironmentVariable("ALSOFT_CONF", (m_dir.path() / "alsoft.ini").string());
        return heard;
    }
    // The recording once it holds `seconds` past the frame `from` (the mixer
    // writes on the wall clock); empty when it does not within ten seconds.
    static std::optional<Recording> recordedPast(const std::filesystem::path& heard, uint64_t from, uint64_t seconds) {
        for (int i = 0; i < 100; ++i) {
            std::optional<Recording> after = readRecording(heard, 0);
            if (after && after->frames >= from + seconds * uint64_t(after->rate))
                return after;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::nullopt;
    }
    // The first frame from `from` on that begins a hundredth of a second far
    // from silence, once the mixer has written it; empty when nothing sounds
    // within ten seconds.
    static std::optional<uint64_t> soundingFrom(const std::filesystem::path& heard, uint64_t from) {
        for (int i = 0; i < 100; ++i) {
            if (std::optional<Recording> now = readRecording(heard, 0); now && now->rate >= 100) {
                const uint32_t hundredth = now->rate / 100;
                for (uint64_t at = from; at + hundredth <= now->frames; at += hundredth)
                    if (rootMeanSquare(&now->tail[at], hundredth) > kSilence)
                        return at;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return std::nullopt;
    }
    static double rootMeanSquare(const float* samples, uint32_t count) {
        double sum = 0;
        for (uint32_t k = 0; k < count; ++k)
            sum += double(samples[k]) * double(samples[k]);
        return std::sqrt(sum / count);
    }
    // Below this a stretch of the recording counts as silence.
    static constexpr double kSilence = 0.005;

    std::chrono::steady_clock::time_point m_wallStart;
    uint64_t m_gameStart = 0;
};

} // namespace

// The level's one goal is a house. The player builds it; when it stands the
// level is won, and the level's end cue (a known tone in the place of its
// sound, as long and in the same format) comes out whole over the result
// screen, at the level its volume and a new player's sound volume give.
TEST_F(LevelEndSound, TheWinSoundsTheLevelsEndCueOverTheResultScreen) {
    // OpenAL reads its driver list and the wave file's name once a process.
    if (!runsInAProcessOfItsOwn())
        return;
    const std::filesystem::path heard = recordToAWaveFile();

    std::string pack = readText(m_dir.path() / "assets/sounds/SoundPack.xml");
    ASSERT_NE(pack.find("\"LevelCompleted.ogg\""), std::string::npos);
    replaceAll(pack, "\"LevelCompleted.ogg\"", "\"KnownTone.wav\"");
    (void)m_dir.write("assets/sounds/SoundPack.xml", pack);
    // 3.5 s of stereo at 22050 Hz, as the cue's own sound: too long to be
    // decoded whole, so it streams as that one does. A tone none of the
    // game's sounds holds at that level.
    constexpr double frequency = 661.5;
    constexpr int rate = 22050;
    constexpr double amplitude = 0.5;
    std::vector<int16_t> samples(size_t(3.5 * rate) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            int16_t(std::lround(amplitude * 32767 * std::sin(2 * std::numbers::pi * frequency * double(i / 2) / rate)));
    (void)m_dir.write("assets/sounds/KnownTone.wav", pcm16Wav(2, rate, samples));

    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(1, 1, {}));
    std::string config = readText(m_dir.path() / "assets/levels/level1/LevelConfiguration.xml");
    const size_t from = config.find("<ObjectivesGroup Time=\"300\"");
    const size_t to = config.find("</Objectives>");
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
    config.erase(from, to - from);
    (void)m_dir.write("assets/levels/level1/LevelConfiguration.xml", config);

    ASSERT_NO_FATAL_FAILURE(enterLevel(1));
    const float soundVolume = m_game->getEngine()->getProfileManager()->getActiveProfile()->getFloat("SoundVolume");
    ASSERT_GT(soundVolume, 0.0f);
    BaseNode* empty = nodeCast<GGameLevelScene>(play()->getLevelScene())->findChild(CName("Place9"), 2);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(clickAt(middleOf(empty)));
    ASSERT_TRUE(click("ApartmentButton"));
    ASSERT_TRUE(runFor(300));
    auto* list = dynamic_cast<BaseListNode*>(onScreen("ApartmentBuildList"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->getElement(0), nullptr);
    ASSERT_TRUE(clickAt(middleOf(list->getElement(0))));

    // The house goes up on the game's clock; the win comes in time with the
    // wall clock.
    ASSERT_TRUE(runUntil([&] { return nodeCast<GGameLevelScene>(play()->getLevelScene())->isGroupComplete(); }) ||
                currentSceneName() == "LevelCompletedScene");
    keepTime();
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    for (int i = 0; i < 200 && !cues->isCuePlaying(CName("LevelCompleted")); ++i)
        ASSERT_TRUE(stepInTime());
    ASSERT_TRUE(cues->isCuePlaying(CName("LevelCompleted")));
    std::optional<Recording> atWin = readRecording(heard, 1);
    ASSERT_TRUE(atWin) << "nothing recorded in " << heard.string();
    // The result screen over the next four and a half seconds.
    for (int i = 0; i < 4500 / int(kFrameMs); ++i)
        ASSERT_TRUE(stepInTime());
    EXPECT_EQ(currentSceneName(), "LevelCompletedScene");
    const std::optional<Recording> after = recordedPast(heard, atWin->frames, 4);
    ASSERT_TRUE(after);

    // Tenths of a second from the win on that hold the tone at its level.
    const float expected = float(amplitude) * 0.9f * soundVolume * 0.01f;
    const uint32_t window = after->rate / 10;
    int loud = 0;
    for (uint64_t at = atWin->frames; at + window <= after->frames; at += window)
        if (toneAmplitude(&after->tail[at], window, after->rate, frequency) > 0.8 * expected)
            ++loud;
    // The game ends a cue by its own clock, which this test holds to the wall
    // clock only as closely as a busy machine schedules it, while the mixer
    // writes in real time: a cue started and left alone is heard for most of
    // its three and a half seconds, one stopped by the screen change for none.
    EXPECT_GE(loud, 20) << "the level's end cue sounded for " << loud << " tenths of a second";
    EXPECT_LE(loud, 36) << "the level's end cue sounded longer than its sound lasts";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A real level played from the main menu with the game's own sounds: the
// level-end sound as shipped (an Ogg Vorbis file long enough to stream) comes
// out of the device over the result screen. Every other cue is silenced, so
// that what is heard after the win is that sound alone.
TEST_F(LevelEndSound, TheShippedWinSoundIsHeardOverTheResultScreenOfARealLevel) {
    // OpenAL reads its driver list and the wave file's name once a process.
    if (!runsInAProcessOfItsOwn())
        return;
    const std::filesystem::path heard = recordToAWaveFile();
    std::string pack = readText(m_dir.path() / "assets/sounds/SoundPack.xml");
    const std::string levelEnd = "<SoundCue Name=\"LevelCompleted\" GroupID=\"0\" Vol=\"0.9\">";
    ASSERT_NE(pack.find(levelEnd), std::string::npos);
    ASSERT_NE(pack.find("\"LevelCompleted.ogg\""), std::string::npos);
    replaceAll(pack, "Vol=\"", "Vol=\"0.0000");
    replaceAll(pack, "<SoundCue Name=\"LevelCompleted\" GroupID=\"0\" Vol=\"0.00000.9\">", levelEnd);
    (void)m_dir.write("assets/sounds/SoundPack.xml", pack);

    ASSERT_NO_FATAL_FAILURE(enterLevel(2));
    ASSERT_TRUE(runFor(1000));
    std::optional<Recording> atWin = readRecording(heard, 1);
    ASSERT_TRUE(atWin) << "nothing recorded in " << heard.string();
    play()->finishLevel(false);
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    EXPECT_TRUE(cues->isCuePlaying(CName("LevelCompleted")));
    // The sound thread decodes the sound into its queue before it starts it,
    // as late as a busy machine lets it run; the game's clock, by which the
    // cue ends, waits until the sound is heard. From then on the queue holds
    // all of it, mixed in real time.
    const std::optional<uint64_t> onset = soundingFrom(heard, atWin->frames);
    ASSERT_TRUE(onset) << "the level's end was not heard";
    keepTime();
    for (int i = 0; i < 2500 / int(kFrameMs); ++i)
        ASSERT_TRUE(stepInTime());
    EXPECT_EQ(currentSceneName(), "LevelCompletedScene");
    const std::optional<Recording> after = recordedPast(heard, *onset, 2);
    ASSERT_TRUE(after);

    // The sound's notes ring for its first second and a half: most of those
    // tenths of a second are far from silence.
    const uint32_t window = after->rate / 10;
    int sounding = 0;
    for (int tenth = 0; tenth < 15; ++tenth)
        if (rootMeanSquare(&after->tail[*onset + uint64_t(tenth) * window], window) > kSilence)
            ++sounding;
    EXPECT_GE(sounding, 10) << "the level's end sounded for " << sounding << " tenths of a second";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}
