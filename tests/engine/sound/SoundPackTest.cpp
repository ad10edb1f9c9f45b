/*
 * Tests that a sound pack loaded through the content manager reads its cues from XML, loads each
 * cue's sounds relative to the pack file, registers its cues, refuses to be saved, and warns
 * exactly once when it is empty, damaged or partly silent. PackFixture connects a virtual file
 * system, a null audio device, a processors manager and a content manager. The processors manager
 * holds a fake sound processor and the real pack processor. The fixture also writes a.wav and
 * b.wav into a temporary folder. FakeSoundProcessor records every sound load together with the
 * device's streaming threshold at that moment. This lets the tests see which threshold each cue's
 * StreamingType was in force while its sounds loaded.
 */
#include "engine/sound/SoundPack.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/IContentProcessor.h"
#include "engine/core/CStringW.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/FilePaths.h"
#include "engine/io/IReadableFile.h"
#include "engine/sound/CNullAudioDevice.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/CSoundPackProcessor.h"
#include "engine/sound/SoundCue.h"
#include "tests/engine/sound/FakeSound.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Loads every 'isnd' file as a fake sound, noting the file and the audio
// device's streaming threshold at that moment.
class FakeSoundProcessor : public IContentProcessor {
public:
    // Neither pointer is owned. The device is read again on every load, so a threshold change made
    // in the middle of a pack shows up in the loads that follow.
    FakeSoundProcessor(FakeSound::Board* board, IAudioDevice* device) : m_board(board), m_device(device) {}

    [[nodiscard]] uint32_t getContentType() const override { return ContentTypeSound; }
    // Each load is numbered by the count of loads so far, so the first FakeSound gets 1. The sound
    // also takes the name the content manager asked for.
    [[nodiscard]] IContent* load(IContentManager*, IReadableFile* file, const CObjectName& name) override {
        loads.push_back({CString(getFileName(file->fileName())).c_str(), m_device->getStreamingThreshold()});
        auto* sound = new FakeSound(m_board, int(loads.size()));
        sound->setContentName(name);
        return sound;
    }

    struct Load {
        std::string file;
        uint32_t threshold;
    };
    // One entry per call, in call order. With caching on, a file named by several cues appears
    // only once.
    std::vector<Load> loads;

private:
    // Keeps the text after the last '/'. For example, in "packs/sounds/a.wav" the last slash is at
    // 12 and the length is 18, so subString(13, 5) gives "a.wav".
    static CStringW getFileName(const CStringW& path) {
        const int slash = path.findLast(u'/');
        return path.subString(slash + 1, int(path.length()) - slash - 1);
    }

    FakeSound::Board* m_board;
    IAudioDevice* m_device;
};

struct PackFixture {
    // Each piece is built after the pieces it is handed: the processors manager needs the file
    // system and the device, and the content manager needs the processors manager.
    PackFixture() {
        fileSystem.reset(new CVirtualFileSystem());
        device.reset(new CNullAudioDevice(nullptr, nullptr));
        processors.reset(new CContentProcessorsManager(fileSystem.get(), nullptr, device.get()));
        sounds.reset(new FakeSoundProcessor(&board, device.get()));
        EXPECT_TRUE(processors->registerProcessor(sounds.get()));
        // The pack processor gets the same file system and device as the sound processor.
        CRefHandle<CSoundPackProcessor> packs(new CSoundPackProcessor(fileSystem.get(), device.get()));
        EXPECT_TRUE(processors->registerProcessor(packs.get()));
        content.reset(new CContentManager(nullptr, fileSystem.get(), processors.get()));
        // Only these two sounds exist, so missing.wav, x.wav, y.wav and z.wav all fail to load.
        dir.write("packs/sounds/a.wav", "a");
        dir.write("packs/sounds/b.wav", "b");
    }

    // Every call writes the same path. A test that loads twice must therefore clear the content
    // manager first, or the cached pack comes back. The dynamic_cast yields null for content that
    // is not a SoundPack, which the callers' ASSERT_TRUE catches.
    CRefHandle<SoundPack> loadPack(const std::string& xml) {
        packPath = dir.write("packs/SoundPack.xml", xml);
        IContent* loaded = content->load(ContentTypeSoundPack, fromNativePath(packPath.string()), false);
        return CRefHandle<SoundPack>(dynamic_cast<SoundPack*>(loaded));
    }

    TempDir dir;
    // The pack's file as loadPack names it (on Windows with both kinds of
    // separator: the content manager caches by the name as given).
    std::filesystem::path packPath;
    FakeSound::Board board;
    CRefHandle<CVirtualFileSystem> fileSystem;
    CRefHandle<CNullAudioDevice> device;
    CRefHandle<CContentProcessorsManager> processors;
    CRefHandle<FakeSoundProcessor> sounds;
    CRefHandle<CContentManager> content;
};

// The expected results show several rules. The cue after </SoundPack> is not read, since four cues
// are expected. Loop="TRUE" in capitals does not make Coin loop. Music's missing.wav is the only
// sound that fails.
const char* const packText = R"(<?xml version="1.0"?>
<SoundPack>
  <SoundCue Name="Music" GroupID="2" Vol="0.5" Loop="true" TrackPlayStates="true" StreamingType="1">
    <Sound Filename="sounds/a.wav"/>
    <Sound Filename="sounds/missing.wav"/>
    <Sound Filename="sounds/b.wav"/>
  </SoundCue>
  <SoundCue Name="Click"/>
  <SoundCue Name="Coin" Loop="TRUE" StreamingType="2">
    <Sound Filename="sounds/a.wav"/>
  </SoundCue>
  <SoundCue Name="Plain"><Sound Filename="sounds/b.wav"/></SoundCue>
</SoundPack>
<SoundCue Name="Outside"/>
)";

} // namespace

// With caching on and the threshold set to 12345, only a.wav and b.wav load. Both load while
// Music's StreamingType 1 holds the threshold at 0, and the device's own 12345 returns afterwards.
TEST(SoundPack, ReadsItsCuesAndTheirSounds) {
    PackFixture f;
    f.device->setStreamingThreshold(12345);
    CRefHandle<SoundPack> pack = f.loadPack(packText);
    ASSERT_TRUE(pack);
    EXPECT_EQ(pack->getContentType(), ContentTypeSoundPack);
    EXPECT_EQ(pack->getContentFlags(), IContent::FlagShared);
    ASSERT_EQ(pack->getCueCount(), 4u);

    SoundCue* music = pack->getCue(0);
    EXPECT_EQ(music->getName(), CName("Music"));
    EXPECT_EQ(music->getGroup(), 2);
    EXPECT_FLOAT_EQ(music->getVolume(), 0.5f);
    EXPECT_TRUE(music->isLooping());
    EXPECT_TRUE(music->tracksPlayStates());
    // The missing file is skipped.
    EXPECT_EQ(music->getVariantCount(), 2u);

    // A self-closing cue has no sounds and does not swallow the cues after it.
    SoundCue* click = pack->getCue(1);
    EXPECT_EQ(click->getName(), CName("Click"));
    EXPECT_EQ(click->getVariantCount(), 0u);
    // These are the defaults a cue without attributes gets: group -1 and volume 1.
    EXPECT_EQ(click->getGroup(), -1);
    EXPECT_FLOAT_EQ(click->getVolume(), 1.0f);

    SoundCue* coin = pack->getCue(2);
    EXPECT_FALSE(coin->isLooping());
    EXPECT_EQ(coin->getVariantCount(), 1u);
    EXPECT_EQ(pack->getCue(3)->getName(), CName("Plain"));

    // Sounds load relative to the pack; the streaming types change the
    // threshold only while their cue's sounds load. Later cues find the
    // files in the cache.
    ASSERT_EQ(f.sounds->loads.size(), 2u);
    EXPECT_EQ(f.sounds->loads[0].file, "a.wav");
    EXPECT_EQ(f.sounds->loads[0].threshold, 0u);
    EXPECT_EQ(f.sounds->loads[1].file, "b.wav");
    EXPECT_EQ(f.sounds->loads[1].threshold, 0u);
    EXPECT_EQ(f.device->getStreamingThreshold(), 12345u);
}

// With caching off, every Sound element that exists loads again: Music's a and b, Coin's a, then
// Plain's b. Coin's StreamingType 2 shows as 0xFFFFFFFF. Plain sets no type, so it sees the
// device's 777.
TEST(SoundPack, StreamingTypesSeeTheirThresholdOnFreshLoads) {
    PackFixture f;
    f.content->setCachingEnabled(false);
    f.device->setStreamingThreshold(777);
    CRefHandle<SoundPack> pack = f.loadPack(packText);
    ASSERT_TRUE(pack);
    ASSERT_EQ(f.sounds->loads.size(), 4u);
    EXPECT_EQ(f.sounds->loads[2].file, "a.wav");
    EXPECT_EQ(f.sounds->loads[2].threshold, 0xFFFFFFFFu);
    EXPECT_EQ(f.sounds->loads[3].threshold, 777u);
    EXPECT_EQ(f.device->getStreamingThreshold(), 777u);
}

// A cue named Coin is already in the manager, so the pack's Coin is left out and its manager stays
// null. Music and Click are registered and point back to the manager.
TEST(SoundPack, RegistersItsCuesInFileOrder) {
    PackFixture f;
    CRefHandle<SoundPack> pack = f.loadPack(packText);
    ASSERT_TRUE(pack);
    CRefHandle<CSoundCueManager> manager(new CSoundCueManager(f.device.get()));
    CRefHandle<SoundCue> earlier(new SoundCue(CName("Coin")));
    ASSERT_TRUE(manager->addCue(earlier.get()));
    pack->registerCues(manager.get());
    EXPECT_EQ(manager->findCue(CName("Music")), pack->getCue(0));
    EXPECT_EQ(manager->findCue(CName("Click")), pack->getCue(1));
    EXPECT_EQ(manager->findCue(CName("Coin")), earlier.get());
    EXPECT_EQ(pack->getCue(0)->getManager(), manager.get());
    EXPECT_EQ(pack->getCue(2)->getManager(), nullptr);
    ASSERT_TRUE(manager->play(CName("Music"), false, 0));
}

// A second load of the same path returns the very same object, because the pack is shared and
// cached by name.
TEST(SoundPack, IsSharedAndNeverWrittenBack) {
    PackFixture f;
    CRefHandle<SoundPack> pack = f.loadPack(packText);
    ASSERT_TRUE(pack);
    const std::filesystem::path path = f.packPath;
    CRefHandle<IContent> again(f.content->load(ContentTypeSoundPack, fromNativePath(path.string()), false));
    EXPECT_EQ(again.get(), pack.get());
    // Saving would leave an empty file in place of the pack: it is refused
    // and the file stays as it was.
    EXPECT_FALSE(f.content->save(ContentTypeSoundPack, pack.get(), fromNativePath(path.string()), nullptr));
    // The file's bytes must still equal packText after the refused save.
    const std::vector<uint8_t> bytes = readAllBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), packText);
}

// The empty text and plain text give no cues. The text with an <Other> root still yields its one
// SoundCue, so the expected count is 1 exactly when the text contains "SoundCue".
TEST(SoundPack, ReadsNothingFromFilesWithoutCues) {
    PackFixture f;
    for (const char* text : {"", "<Other><SoundCue Name=\"X\"/>", "not xml at all"}) {
        SCOPED_TRACE(text);
        // Clearing keeps the previous text's cached pack from being returned for the same path.
        f.content->clear();
        CRefHandle<SoundPack> pack = f.loadPack(text);
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->getCueCount(), std::string(text).find("SoundCue") != std::string::npos ? 1u : 0u);
    }
}

// Each case loads one text and expects a given cue count and at most one "Sound pack" line. The
// cut text holds one whole cue and a broken second one, so it keeps 1 cue. The silent pack misses
// x, y and z, which is 3 sounds, so both of its cues are silent.
TEST(SoundPack, AnEmptyDamagedOrSilentPackIsUsedAsReadWithOneWarning) {
    PackFixture f;
    const std::string cut = "<SoundPack><SoundCue Name=\"A\"><Sound Filename=\"sounds/a.wav\"/></SoundCue><SoundCue Na";
    const std::string missing = "<Sound Filename=\"sounds/missing.wav\"/>";
    std::string whole = packText;
    // Removes the one missing.wav element, so every sound named in the pack exists and no warning
    // is expected.
    whole.erase(whole.find(missing), missing.size());
    const struct {
        const char* what;
        std::string text;
        uint32_t cues;
        const char* warning; // null: none
    } cases[] = {
        {"an empty file", "", 0, "WRN: Sound pack empty or damaged, its sounds stay silent: "},
        {"a pack without cues", "<SoundPack/>", 0, "WRN: Sound pack empty or damaged, its sounds stay silent: "},
        {"not xml", "not xml at all", 0, "WRN: Sound pack empty or damaged, its sounds stay silent: "},
        {"a pack cut short", cut, 1, "WRN: Sound pack cut short, kept the cues read: "},
        {"a pack whose sounds are all missing",
         "<SoundPack><SoundCue Name=\"A\"><Sound Filename=\"sounds/x.wav\"/></SoundCue><SoundCue Name=\"B\">"
         "<Sound Filename=\"sounds/y.wav\"/><Sound Filename=\"sounds/z.wav\"/></SoundCue></SoundPack>",
         2, "WRN: Sound pack names sounds that do not load (3; 2 of its 2 cues silent; the first: sounds/x.wav): "},
        {"a pack with one sound missing", packText, 4,
         "WRN: Sound pack names sounds that do not load (1; 0 of its 4 cues silent; the first: sounds/missing.wav): "},
        {"a whole pack", whole, 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.content->clear();
        // A fresh capture per case, so the counts cover only this load.
        LogCapture log;
        CRefHandle<SoundPack> pack = f.loadPack(c.text);
        ASSERT_TRUE(pack);
        EXPECT_EQ(pack->getCueCount(), c.cues);
        EXPECT_EQ(log.count("Sound pack"), c.warning ? 1u : 0u);
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning));
            // The warning ends with the pack's path, and this checks for it.
            EXPECT_TRUE(log.contains("packs/SoundPack.xml")) << "the line names the file";
        }
    }
}
