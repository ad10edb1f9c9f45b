// What a player hears of the menu: the real game, run headless on a clock the
// test moves, plays its menu music through OpenAL into a file (OpenAL Soft's
// wave writer), and the file is read as it grows.

#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CObjectName.h"
#include "engine/device/CWindowDevice.h"
#include "engine/sound/COpenALAudioDevice.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/ISoundInstance.h"
#include "game/app/GNullVideoDevice.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/game/app/FrontEndRunFixture.h"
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

// The loudest of the 2nd to 5th harmonics of `frequency` in `samples`: what
// clipping of the tone anywhere on its way (a decoder, a gain, the mix)
// puts beside it, the 3rd harmonic first.
double harmonicsLevel(const std::vector<float>& samples, uint32_t rate, double frequency) {
    double loudest = 0;
    for (int harmonic = 2; harmonic <= 5; ++harmonic)
        loudest = std::max(loudest, toneLevel(samples, rate, harmonic * frequency));
    return loudest;
}

// The loudest tenth of a second of `frequency` in `samples`, the tenths
// overlapping by half, so that a tone of a tenth or longer fills one whole.
double loudestTenth(const std::vector<float>& samples, uint32_t rate, double frequency) {
    const size_t window = rate / 10;
    double loudest = 0;
    for (size_t at = 0; window > 1 && at + window <= samples.size(); at += window / 2)
        loudest = std::max(loudest, toneAmplitude(samples.data() + at, window, rate, frequency));
    return loudest;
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

// The real game on a clock the test moves, playing into OpenAL Soft's wave
// writer. The logos are left out: they only put off the menu. OpenAL Soft
// reads which driver to use, and the wave file's name, once a process: each
// test runs in a process of its own.
class MenuMusic : public frontend::FrontEndRun {
protected:
    void SetUp() override {
        m_ranElsewhere = !runsInAProcessOfItsOwn();
        if (m_ranElsewhere)
            return;
        FrontEndRun::SetUp();
        m_dir.write("assets/logos/Logos.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Logos>\n</Logos>\n");
        // Read by OpenAL Soft when the process first uses it, which is later.
        const fs::path settings = m_dir.write("alsoft.ini", "[wave]\nfile=" + heard().generic_string() + "\n");
        setEnvironmentVariable("ALSOFT_DRIVERS", "wave");
        setEnvironmentVariable("ALSOFT_CONF", settings.string());
    }

    void TearDown() override {
        if (!m_ranElsewhere)
            FrontEndRun::TearDown();
    }

    GGameApplication* startHeadless() {
        m_device.reset(new GNullVideoDevice(CEngineCreationParams(), m_time.get()));
        setEngineInstance(m_device.get());
        GGameOptions options;
        options.registerStartClasses = &registerStartClasses;
        options.registerAllClasses = &registerAllGameClasses;
        m_game = new GGameApplication(options);
        return m_game;
    }

    // Steps the game, a few milliseconds of real time apart, while the wave
    // writer records in real time, until `done(recording)` holds, for a
    // minute at most; the last recording read.
    template <class Done> std::optional<Recording> stepUntilHeard(uint64_t tailFrames, Done done) {
        std::optional<Recording> recording;
        for (int i = 0; i < 3000; ++i) {
            for (int j = 0; j < 5; ++j) {
                if (!step())
                    return recording;
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
            recording = readRecording(heard(), tailFrames);
            if (recording && done(*recording))
                return recording;
        }
        return recording;
    }

    // Waits in real time, the game's clock held where it is, while the wave
    // writer records, until `done(recording)` holds, for a minute at most; the
    // last whole recording read.
    template <class Done> std::optional<Recording> waitUntilHeard(Done done) {
        std::optional<Recording> recording;
        for (int i = 0; i < 6000; ++i) {
            recording = readRecording(heard(), 0);
            if (recording && done(*recording))
                return recording;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return recording;
    }

    [[nodiscard]] fs::path heard() const { return m_dir.path() / "heard.wav"; }

    // Set where the test ran in a child process, whose verdict is this one's.
    bool m_ranElsewhere = false;
};

} // namespace

// A player hears the menu music. The menu music's files give way to a tone
// of known level: it comes out at the level of the cue's volume times a new
// player's music volume, as a clean tone (nothing at the frequencies
// clipping adds), nothing reaches full scale, and the file is closed whole
// when the game ends.
TEST_F(MenuMusic, PlaysAtItsLevelThroughOpenALUnclipped) {
    if (m_ranElsewhere)
        return;
    const fs::path pack = m_dir.path() / "assets/sounds/SoundPack.xml";
    const std::vector<uint8_t> bytes = readAllBytes(pack);
    std::string text(bytes.begin(), bytes.end());
    for (const std::string file : {"MenuMusic.ogg", "MenuMusic2.ogg"}) {
        const size_t at = text.find("\"" + file + "\"");
        ASSERT_NE(at, std::string::npos) << file;
        text.replace(at + 1, file.size(), "KnownTone.wav");
    }
    (void)m_dir.write("assets/sounds/SoundPack.xml", text);
    // Three seconds of 441 Hz at half of full scale: a whole number of
    // periods, so that it loops without a seam.
    constexpr double frequency = 441;
    std::vector<int16_t> samples(3 * 44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(std::lround(0.5 * 32767 * std::sin(2 * std::numbers::pi * frequency * double(i) / 44100)));
    const std::vector<uint8_t> tone = pcm16Wav(1, 44100, samples);
    (void)m_dir.write("assets/sounds/KnownTone.wav", tone);
    // The cue's volume, 0.7, times a new player's music volume, 40%.
    const double expected = amplitudeThroughOpenAL(tone, 0.7f * 0.4f, frequency);
    ASSERT_GT(expected, 0.05);

    GGameApplication* game = startHeadless();
    ASSERT_TRUE(game->init(CStringW()));
    // A first start: the menu, with the naming of a new player over it. Its
    // music fades in over two seconds of the game's clock.
    ASSERT_TRUE(settleOn("SelectPlayerInputNameScene", 2500));

    // What the wave writer records from then on: the last half second loud
    // once the fade has reached the file, then a second more of the tone.
    std::optional<Recording> recording = stepUntilHeard(24000, [&](const Recording& heard) {
        return heard.frames >= heard.rate / 2 && toneLevel(heard.tail, heard.rate, frequency) > 0.9 * expected;
    });
    ASSERT_TRUE(recording) << "nothing recorded in " << heard().string();
    ASSERT_GT(toneLevel(recording->tail, recording->rate, frequency), 0.9 * expected)
        << "no tone of the menu music at " << expected << " in " << heard().string() << " (" << recording->frames
        << " frames)";
    const uint64_t before = recording->frames;
    const uint32_t rate = recording->rate;
    recording = stepUntilHeard(rate, [&](const Recording& heard) { return heard.frames >= before + rate; });
    ASSERT_TRUE(recording && recording->frames >= before + rate);
    EXPECT_NEAR(toneLevel(recording->tail, rate, frequency), expected, 0.05 * expected);
    // The tone, not some other sound of that loudness: half as high again,
    // the mix holds next to nothing.
    EXPECT_LT(toneLevel(recording->tail, rate, 1.5 * frequency), 0.01 * expected);
    // Unclipped: a tone cut flat at any stage gains odd harmonics; at the
    // 3rd, a fifth of its level when cut to half its height, a hundredth
    // when cut by a twentieth, a thousandth when cut by a hundredth.
    EXPECT_LT(harmonicsLevel(recording->tail, rate, frequency), 0.001 * expected);

    game->release();
    m_game = nullptr;
    m_device.reset();
    recording = readRecording(heard(), 0);
    ASSERT_TRUE(recording);
    EXPECT_TRUE(recording->closed) << "the sound device was not closed";
    float peak = 0;
    for (const float sample : recording->tail)
        peak = std::max(peak, std::abs(sample));
    EXPECT_LT(peak, 1.0f) << "the mix reached full scale";
}

// The logos come with a short sting. Its file gives way to a tone of known
// pitch: the tone is heard while the first logo is on the screen, before
// the loading screen has read the other sounds.
TEST_F(MenuMusic, TheLogosSoundTheirStingWhileTheFirstLogoShows) {
    if (m_ranElsewhere)
        return;
    (void)m_dir.write("assets/logos/Logos.xml", readAllBytes(sceneflow::kSourceFolder / "assets/logos/Logos.xml"));
    const fs::path pack = m_dir.path() / "assets/sounds/SoundPackLogos.xml";
    const std::vector<uint8_t> bytes = readAllBytes(pack);
    std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("\"LogoSting.ogg\"");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 1, std::string("LogoSting.ogg").size(), "KnownTone.wav");
    (void)m_dir.write("assets/sounds/SoundPackLogos.xml", text);
    constexpr double frequency = 441;
    std::vector<int16_t> samples(3 * 44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(std::lround(0.5 * 32767 * std::sin(2 * std::numbers::pi * frequency * double(i) / 44100)));
    (void)m_dir.write("assets/sounds/KnownTone.wav", pcm16Wav(1, 44100, samples));

    GGameApplication* game = startHeadless();
    ASSERT_TRUE(game->init(CStringW()));
    ASSERT_EQ(currentSceneName(), "LogosScene");
    // The game's clock runs up to the sting's start and stays there while the
    // sound device plays it into the file in real time: however late a busy
    // machine runs the audio threads, the game cannot move on past the logos
    // meanwhile, and the whole recording since then is searched, not only
    // what a late look at its end finds.
    CSoundCueManager* cues = game->getEngine()->getSoundCueManager();
    ASSERT_NE(cues, nullptr);
    ASSERT_TRUE(runUntil([&] { return cues->isCuePlaying(CName("LogoSting")); })) << "no sting started";
    ASSERT_EQ(currentSceneName(), "LogosScene") << "the sting started only after the logos";
    const std::optional<Recording> before = readRecording(heard(), 1);
    const uint64_t start = before ? before->frames : 0;
    auto sinceStart = [&](const Recording& heard) {
        return std::vector<float>(heard.tail.begin() + std::ptrdiff_t(std::min<uint64_t>(start, heard.tail.size())),
                                  heard.tail.end());
    };
    const std::optional<Recording> recording = waitUntilHeard([&](const Recording& heard) {
        return heard.frames >= start + 8820 && loudestTenth(sinceStart(heard), heard.rate, frequency) > 0.02;
    });
    ASSERT_TRUE(recording) << "nothing recorded in " << heard().string();
    EXPECT_GT(loudestTenth(sinceStart(*recording), recording->rate, frequency), 0.02) << "no sting under the logos";
    EXPECT_EQ(currentSceneName(), "LogosScene");
}

// The music that loops, or that the next piece follows, sounds to its end:
// its last half second is not silence, so no gap opens where it starts over.
TEST(MusicFiles, EveryPieceOfMusicSoundsToItsLastHalfSecond) {
    // Decoded by sox from a copy: sox writes its output beside the file.
    const TempDir dir;
    for (const char* name :
         {"MenuMusic.ogg", "MenuMusic2.ogg", "MapMusic.ogg", "ComicsMusic.ogg", "GameMusicSetting1.ogg",
          "GameMusicSetting2.ogg", "GameMusicSetting3.ogg", "GameMusicSetting4.ogg"}) {
        SCOPED_TRACE(name);
        const fs::path copy = dir.write(name, readAllBytes(sceneflow::kSourceFolder / "assets/sounds" / name));
        const std::vector<int16_t> samples = toSamples16(soxRaw(copy, 16));
        ASSERT_GT(samples.size(), 44100u);
        // The files are stereo at 22050 Hz: the last half second.
        const size_t tail = 2 * 11025;
        double sum = 0;
        for (size_t i = samples.size() - tail; i < samples.size(); ++i)
            sum += double(samples[i]) * double(samples[i]);
        const double rms = std::sqrt(sum / double(tail)) / 32768.0;
        EXPECT_GT(rms, 0.01);
    }
}
