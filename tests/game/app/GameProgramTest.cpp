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

// What OpenAL Soft's wave writer put in its file, whose frames are
// interleaved 32-bit floats. While the device is open the header's sizes are
// placeholders; they are filled in when it closes.
struct Recording {
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint64_t frames = 0;
    // The first channel of the last frames asked for.
    std::vector<float> tail;
    bool closed = false;
};

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// The recording at `path` so far, with its last `tailFrames` frames (all of
// them when 0); nothing while it is not (yet) a float WAV file.
std::optional<Recording> readRecording(const fs::path& path, uint64_t tailFrames) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> header(256);
    if (!in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size())))
        return std::nullopt;
    in.seekg(0, std::ios::end);
    const uint64_t fileSize = uint64_t(in.tellg());
    if (std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(&header[8], "WAVE", 4) != 0)
        return std::nullopt;
    Recording recording;
    uint32_t tag = 0;
    uint32_t bits = 0;
    for (size_t at = 12; at + 8 <= header.size();) {
        const uint32_t size = le32(&header[at + 4]);
        const size_t body = at + 8;
        if (std::memcmp(&header[at], "data", 4) == 0) {
            if (tag != 3 || bits != 32 || recording.channels == 0)
                return std::nullopt;
            const uint64_t frameBytes = 4 * recording.channels;
            recording.frames = std::min<uint64_t>(size, fileSize - body) / frameBytes;
            recording.closed = size != 0xFFFFFFFFu && le32(&header[4]) == fileSize - 8;
            const uint64_t count = tailFrames ? std::min(tailFrames, recording.frames) : recording.frames;
            std::vector<float> frames(count * recording.channels);
            in.seekg(std::streamoff(body + (recording.frames - count) * frameBytes));
            if (!in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size() * 4)))
                return std::nullopt;
            for (uint64_t i = 0; i < count; ++i)
                recording.tail.push_back(frames[i * recording.channels]);
            return recording;
        }
        if (size > header.size() - body)
            break;
        if (std::memcmp(&header[at], "fmt ", 4) == 0 && size >= 16) {
            tag = le16(&header[body]);
            recording.channels = le16(&header[body + 2]);
            recording.rate = le32(&header[body + 4]);
            bits = le16(&header[body + 14]);
            if (tag == 0xFFFE && size >= 26)
                tag = le16(&header[body + 24]); // the sub-format's tag
        }
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

// The amplitude of the `frequency` part of `samples`: twice the magnitude of
// its Fourier coefficient.
double toneAmplitude(const float* samples, size_t count, uint32_t rate, double frequency) {
    double re = 0;
    double im = 0;
    for (size_t i = 0; i < count; ++i) {
        const double phase = 2 * std::numbers::pi * frequency * double(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return count == 0 ? 0 : 2 * std::hypot(re, im) / double(count);
}

// The median of that amplitude over the tenths of a second of `samples`: the
// level a tone holds, whatever a moment's gap or seam in it.
double toneLevel(const std::vector<float>& samples, uint32_t rate, double frequency) {
    const size_t window = rate / 10;
    std::vector<double> levels;
    for (size_t at = 0; window > 0 && at + window <= samples.size(); at += window)
        levels.push_back(toneAmplitude(&samples[at], window, rate, frequency));
    if (levels.empty())
        return 0;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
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
