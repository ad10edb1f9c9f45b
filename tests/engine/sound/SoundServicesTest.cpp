/*
 * Tests createAudioDevice's choice of device and the null device's behaviour. Both the null type
 * and the unknown type 3 yield the null device, and only the unknown type logs an error line. The
 * null device makes no sounds and ignores being activated, but it stores its streaming threshold.
 * Both the null device and an OpenAL loopback device stay silent in the log about a missing sound
 * file. Each logs one line when a folder stands where a sound file should be.
 */
#include "engine/sound/SoundServices.h"

#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CEvent.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/FilePaths.h"
#include "engine/sound/CNullAudioDevice.h"
#include "engine/sound/COpenALAudioDevice.h"
#include "engine/sound/ISoundInstance.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

TEST(SoundServices, CreatesTheDeviceTheParametersAskFor) {
    const struct {
        const char* what;
        int32_t type;
        std::vector<std::string> lines;
    } rows[] = {
        {"null", CEngineCreationParams::AudioNull, {}},
        {"unknown", 3, {"ERR: Unable to create audio driver of unknown type."}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CEngineCreationParams params;
        params.audioType = row.type;
        // A capture per row, so the whole log is compared against that row's lines alone.
        LogCapture log;
        CRefHandle<IAudioDevice> device(createAudioDevice(params, nullptr, nullptr));
        ASSERT_TRUE(device);
        EXPECT_EQ(CString(device->describe()), "Null audio device");
        EXPECT_EQ(log.lines(), row.lines);
    }
}

TEST(CNullAudioDevice, MakesNoSounds) {
    CRefHandle<CNullAudioDevice> device(new CNullAudioDevice(nullptr, nullptr));
    CRefHandle<IReadableFile> file = memoryFile(pcm16Wav(1, 8000, {1, 2, 3}), "a.wav");
    EXPECT_EQ(device->createSound(file.get(), CObjectName()), nullptr);
    EXPECT_EQ(device->createSoundFromPath(u"a.wav", CObjectName()), nullptr);
    EXPECT_FALSE(device->isActive());
    // Activation is ignored: the device stays inactive.
    device->setActive(true);
    EXPECT_FALSE(device->isActive());
    device->setStreamingThreshold(5);
    EXPECT_EQ(device->getStreamingThreshold(), 5u);
    // The device listens to device and system-flow events.
    EXPECT_EQ(device->getMask(), CEvent::MaskDevice | CEvent::MaskSystemFlow);
}

TEST(CNullAudioDevice, SaysWhyAFolderInPlaceOfASoundDoesNotRead) {
    TempDir dir;
    // A folder carrying a sound file's name.
    std::filesystem::create_directories(dir.path() / "music.ogg");
    CRefHandle<CVirtualFileSystem> fileSystem(new CVirtualFileSystem);
    // The null device and the OpenAL one, which opens its files the same way.
    std::vector<std::pair<const char*, CRefHandle<IAudioDevice>>> devices;
    devices.emplace_back("null", CRefHandle<IAudioDevice>(new CNullAudioDevice(fileSystem.get(), nullptr)));
    devices.emplace_back("OpenAL loopback", CRefHandle<IAudioDevice>(COpenALAudioDevice::createLoopback(
                                                44100, false, fileSystem.get(), nullptr)));
    for (const auto& [what, device] : devices) {
        SCOPED_TRACE(what);
        // A loopback device that cannot be made fails only its own iteration.
        ASSERT_TRUE(device);
        LogCapture log;
        // A missing sound is the caller's to report; a folder in its place is said once.
        EXPECT_EQ(device->createSoundFromPath(fromNativePath((dir.path() / "none.ogg").string()), CObjectName()),
                  nullptr);
        EXPECT_EQ(log.count("Can't load sound"), 0u);
        EXPECT_EQ(device->createSoundFromPath(fromNativePath((dir.path() / "music.ogg").string()), CObjectName()),
                  nullptr);
        // Exactly one line is logged, and it names the folder and the reason.
        EXPECT_EQ(log.count("Can't load sound"), 1u);
        EXPECT_EQ(log.count("music.ogg: a folder is in its place"), 1u);
    }
}
