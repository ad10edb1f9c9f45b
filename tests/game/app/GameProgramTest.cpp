// The game program itself, started as a player starts it: from a folder
// holding its assets, on its own driver chain, ended by closing it.

#include "engine/core/CObjectName.h"
#include "engine/platform/CPlatformProcess.h"
#include "engine/sound/COpenALAudioDevice.h"
#include "engine/sound/ISoundInstance.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/game/app/SceneFlowFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    const std::vector<uint8_t> bytes = readAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Waits up to a minute for `text` in the file at `path`, while `running`.
template <class Running> bool waitForText(const fs::path& path, const std::string& text, Running running) {
    for (int i = 0; i < 600; ++i) {
        if (readText(path).find(text) != std::string::npos)
            return true;
        if (!running())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return readText(path).find(text) != std::string::npos;
}

// Its profiles and its instance lock stay in the test's folder on Linux;
// sound plays into nothing.
std::vector<std::string> environmentIn(const fs::path& folder) {
    return {"XDG_DATA_HOME=" + (folder / "data").string(), "XDG_CONFIG_HOME=" + (folder / "config").string(),
            "XDG_RUNTIME_DIR=" + folder.string(), "ALSOFT_DRIVERS=null"};
}

// Asks `game` to close until it takes the request, then waits for its end.
void closeAndExpectStatusZero(CPlatformProcess& game, const fs::path& output) {
    bool told = false;
    for (int i = 0; i < 100 && !(told = game.requestClose()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(told);
    PlatformExitStatus status;
    ASSERT_TRUE(game.waitForExit(60000, &status)) << "the game did not end when closed";
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0) << readText(output);
}

// The amplitude at `frequency` of the left side of `wav` looped at `gain`
// through a loopback device of the same OpenAL as the game's: how loud a
// sound at that gain comes out, panned as OpenAL pans it.
double amplitudeThroughOpenAL(const std::vector<uint8_t>& wav, float gain, double frequency) {
    CRefHandle<COpenALAudioDevice> device = makeLoopbackDevice();
    if (!device)
        return 0;
    // Decoded whole, so that it plays with no update step to feed it.
    device->setStreamingThreshold(0xFFFFFFFFu);
    CRefHandle<IReadableFile> file = memoryFile(wav, "tone.wav");
    CRefHandle<ISoundInstance> sound(device->createSound(file.get(), CObjectName()));
    if (!sound)
        return 0;
    sound->setVolume(gain);
    sound->setLooping(true);
    EXPECT_TRUE(sound->play());
    settle(device.get());
    const std::vector<int16_t> mixed = render(device.get(), 44100);
    std::vector<float> left;
    for (size_t i = 0; i < mixed.size(); i += 2)
        left.push_back(float(mixed[i]) / 32768);
    return toneLevel(left, 44100, frequency);
}

} // namespace

TEST(GameProgram, OpensOnItsLogosAndEndsWithStatusZeroWhenClosed) {
    TempDir dir;
    sceneflow::copyGameAssets(dir.path());
    const fs::path output = dir.path() / "output.txt";

    CPlatformProcess game;
    CPlatformProcess::Options options;
    options.workingFolder = dir.path().string();
    options.outputFile = output.string();
    // Its profiles stay in the test's folder on Linux; sound plays into nothing.
    options.environment = environmentIn(dir.path());
    ASSERT_TRUE(game.start(fs::absolute(BM_GAME_PROGRAM).string(), {}, options));

    // The screen is fitted once the first scene, the logos, is on it.
    const bool shown = waitForText(output, "Game screen aligned", [&] { return game.isRunning(); });
    const std::string log = readText(output);
    EXPECT_TRUE(shown) << log;
#ifdef _WIN32
    // The chain starts at Direct3D 9, which the system has.
    EXPECT_NE(log.find("Using renderer: Direct3D 9.0"), std::string::npos) << log;
#else
    // Without Direct3D the driver chain ends at OpenGL; the drivers and the
    // sound device missing on the way are expected here, no errors.
    EXPECT_NE(log.find("Using renderer: OpenGL"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERR:"), std::string::npos) << log;
#endif
    EXPECT_EQ(log.find("Failed to initialize game"), std::string::npos) << log;

    // The window shows on the first steps of the main loop.
    closeAndExpectStatusZero(game, output);
}

TEST(GameProgram, StartedFromAnotherFolderFindsTheAssetsBesideItself) {
    TempDir dir;
    const fs::path installed = dir.path() / "game";
    fs::create_directories(installed);
    sceneflow::copyGameAssets(installed);
    const fs::path program = installed / fs::path(BM_GAME_PROGRAM).filename();
    std::error_code linked;
    fs::create_hard_link(fs::absolute(BM_GAME_PROGRAM), program, linked);
    if (linked)
        fs::copy_file(fs::absolute(BM_GAME_PROGRAM), program);
    fs::create_directories(dir.path() / "elsewhere");
    const fs::path output = dir.path() / "output.txt";

    CPlatformProcess game;
    CPlatformProcess::Options options;
    options.workingFolder = (dir.path() / "elsewhere").string();
    options.outputFile = output.string();
    options.environment = environmentIn(dir.path());
    ASSERT_TRUE(game.start(program.string(), {}, options));
    const bool shown = waitForText(output, "Game screen aligned", [&] { return game.isRunning(); });
    const std::string log = readText(output);
    EXPECT_TRUE(shown) << log;
    EXPECT_NE(log.find("Using the assets beside the program in "), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to initialize game"), std::string::npos) << log;
    closeAndExpectStatusZero(game, output);
}

// A player hears the menu music. The menu music's files give way to a tone
// of known level, and the game, started as a player starts it, plays it
// through OpenAL into a file (OpenAL Soft's wave writer): the tone comes out
// at the level of the cue's volume times a new player's music volume,
// nothing reaches full scale, and the file is closed whole when the game
// ends.
TEST(GameProgram, PlaysTheMenuMusicAtItsLevelThroughOpenAL) {
    TempDir dir;
    sceneflow::copyGameAssets(dir.path());
    const fs::path pack = dir.path() / "assets/sounds/SoundPack.xml";
    std::string text = readText(pack);
    for (const std::string file : {"MenuMusic.ogg", "MenuMusic2.ogg"}) {
        const size_t at = text.find("\"" + file + "\"");
        ASSERT_NE(at, std::string::npos) << file;
        text.replace(at + 1, file.size(), "KnownTone.wav");
    }
    (void)dir.write("assets/sounds/SoundPack.xml", text);
    // Three seconds of 441 Hz at half of full scale: a whole number of
    // periods, so that it loops without a seam.
    constexpr double frequency = 441;
    std::vector<int16_t> samples(3 * 44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(std::lround(0.5 * 32767 * std::sin(2 * std::numbers::pi * frequency * double(i) / 44100)));
    const std::vector<uint8_t> tone = pcm16Wav(1, 44100, samples);
    (void)dir.write("assets/sounds/KnownTone.wav", tone);
    // The cue's volume, 0.7, times a new player's music volume, 40%.
    const double expected = amplitudeThroughOpenAL(tone, 0.7f * 0.4f, frequency);
    ASSERT_GT(expected, 0.05);

    const fs::path heard = dir.path() / "heard.wav";
    const fs::path settings = dir.write("alsoft.ini", "[wave]\nfile=" + heard.generic_string() + "\n");
    const fs::path output = dir.path() / "output.txt";
    CPlatformProcess game;
    CPlatformProcess::Options options;
    options.workingFolder = dir.path().string();
    options.outputFile = output.string();
    options.environment = environmentIn(dir.path());
    std::replace(options.environment.begin(), options.environment.end(), std::string("ALSOFT_DRIVERS=null"),
                 std::string("ALSOFT_DRIVERS=wave"));
    options.environment.push_back("ALSOFT_CONF=" + settings.string());
    ASSERT_TRUE(game.start(fs::absolute(BM_GAME_PROGRAM).string(), {}, options));

    // The menu comes after the logos and the loading screen; its music fades
    // in over two seconds. Measured over the last half second until it is
    // that loud, then over the next two seconds.
    std::optional<Recording> recording;
    bool loud = false;
    for (int i = 0; i < 600 && !loud && game.isRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        recording = readRecording(heard, 24000);
        loud = recording && recording->frames >= recording->rate / 2 &&
               toneLevel(recording->tail, recording->rate, frequency) > 0.9 * expected;
    }
    ASSERT_TRUE(loud) << "no tone of the menu music at " << expected << " in " << heard.string() << " ("
                      << (recording ? recording->frames : 0) << " frames, "
                      << (recording ? toneLevel(recording->tail, recording->rate, frequency) : 0.0) << " at the end)\n"
                      << readText(output);
    const uint64_t before = recording->frames;
    for (int i = 0; i < 100 && recording && recording->frames < before + 2 * recording->rate; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        recording = readRecording(heard, 2 * recording->rate);
    }
    ASSERT_TRUE(recording && recording->frames >= before + 2 * recording->rate);
    EXPECT_NEAR(toneLevel(recording->tail, recording->rate, frequency), expected, 0.05 * expected);
    // The tone, not some other sound of that loudness: half as high again,
    // the mix holds next to nothing.
    EXPECT_LT(toneLevel(recording->tail, recording->rate, 1.5 * frequency), 0.05 * expected);

    closeAndExpectStatusZero(game, output);
    recording = readRecording(heard, 0);
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->closed) << "the sound device was not closed";
    float peak = 0;
    for (const float sample : recording->tail)
        peak = std::max(peak, std::abs(sample));
    EXPECT_LT(peak, 1.0f) << "the mix reached full scale";
}
