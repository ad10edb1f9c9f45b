// Sound nodes read from a scene file play real cues through the engine's
// sound-cue manager on an OpenAL loopback device, whose mix the test reads.

#include "engine/nodes/SoundNode.h"

#include "engine/core/CEngine.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CSceneFileReader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/sound/COpenALAudioDevice.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/ISoundInstance.h"
#include "engine/sound/SoundCue.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/engine/sound/SoundTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// One second of a mono 16-bit tone at 44100 Hz.
std::vector<uint8_t> toneWav(int frequency) {
    // 44100 samples of amplitude 16000, each a signed 16-bit value stored low byte first; at 441
    // Hz a cycle is exactly 100 samples and at 882 Hz 50, so the one-second loop joins without a
    // jump.
    std::vector<uint8_t> samples;
    for (int i = 0; i < 44100; ++i) {
        const auto value = int16_t(std::lround(16000.0 * std::sin(2.0 * std::numbers::pi * frequency * i / 44100.0)));
        samples.push_back(uint8_t(uint16_t(value)));
        samples.push_back(uint8_t(uint16_t(value) >> 8));
    }
    // The chunks declare one channel, 44100 Hz and 16 bits, matching the samples.
    return riffWave({{"fmt ", pcmFormat(1, 44100, 16), {}}, {"data", samples, {}}});
}

// One SoundNode element: the Name property, then the given properties.
std::string soundNode(const char* name, const std::string& properties) {
    return std::string(R"(<SceneNode Type="SoundNode"><Properties><string Name="Name" Value=")") + name + "\"/>" +
           properties + "</Properties></SceneNode>\n";
}

// A scene with a looping bell that should play with a 500 ms fade-out, and
// a hidden node that should play too.
const std::string kSceneFile =
    std::string("<?xml version=\"1.0\"?>\n") +
    R"(<SceneNode Type="SceneNode"><Properties><string Name="Name" Value="Hall"/></Properties>)" +
    soundNode(
        "Bells",
        R"(<bool Name="Play" Value="true"/><string Name="SoundCueName" Value="Bell"/><int Name="FadeOutTime" Value="500"/>)") +
    soundNode(
        "Hidden",
        R"(<bool Name="Visible" Value="false"/><bool Name="Play" Value="true"/><string Name="SoundCueName" Value="Bell"/>)") +
    soundNode("Quiet", R"(<int Name="FadeOutTime" Value="-100"/>)") + "</SceneNode>\n";

// When no loopback device can be made, the constructor stops after setting the engine instance and
// leaves cues and scene null, so each test asserts on device and scene first.
struct Hall {
    CRefHandle<CEngine> engine = makeFakeEngine();
    CRefHandle<COpenALAudioDevice> device = makeLoopbackDevice();
    CSoundCueManager* cues = nullptr;
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> sceneNode;
    SceneNode* scene = nullptr;

    Hall() {
        setEngineInstance(engine.get());
        if (!device)
            return;
        // The manager is made only once a device exists.
        cues = new CSoundCueManager(device.get());
        // The engine adopts the new manager's reference.
        engine->setSoundCueManager(cues);
        // Both cues loop, so a node keeps sounding until it is stopped.
        define("Bell", 441);
        define("Horn", 882);

        CNodeFactory* factory = CNodeFactory::getShared();
        registerStandardNodes(*factory);
        CRefHandle<CXmlStreamReader> xml(new CXmlStreamReader(kSceneFile.data(), kSceneFile.size()));
        uint32_t depth = 0;
        CSceneFileReader reader(xml.get(), factory, depth, CStringW(u"Hall.mscn"));
        sceneNode = reader.readDocument(CObjectName(nullptr, CStringW(u"Hall.mscn")), CStringW(u"Hall.mscn"));
        scene = nodeCast<SceneNode>(sceneNode.get());
        // The scene is read but not set; each test chooses when to set it.
        manager->setEngine(engine.get());
    }

    // ASSERT_TRUE in this void helper returns from define only, and the constructor goes on.
    void define(const char* name, int frequency) {
        CRefHandle<SoundCue> cue(new SoundCue(CName(name)));
        cue->setLooping(true);
        const CRefHandle<IReadableFile> file = memoryFile(toneWav(frequency), std::string(name) + ".wav");
        CRefHandle<ISoundInstance> sound(device->createSound(file.get(), CObjectName()));
        ASSERT_TRUE(sound);
        cue->addVariant(sound.get());
        ASSERT_TRUE(cues->addCue(cue.get()));
    }

    [[nodiscard]] SoundNode* node(const char* name) const {
        // Null when the scene was not read or the child is not a SoundNode.
        return nodeCast<SoundNode>(scene ? scene->findChild(CName(name), 1) : nullptr);
    }
    // One frame: what the scene manager's drawing asks of the scene.
    void draw() {
        CArray<CRenderItem> items;
        // Registering the scene for rendering is what a frame does here; the items are dropped.
        scene->registerForRendering(items);
    }
    // Advances the cues by `ms` and mixes as long: the level of the mix.
    double advance(uint32_t ms) {
        cues->update(ms);
        // 441 * ms / 10 is 44.1 frames per millisecond, 4410 for 100 ms, so the mix spans the time
        // the cues advanced; the full tone's RMS is about 16000 / sqrt(2), near 11300.
        return leftRms(render(device.get(), 441 * ms / 10));
    }
    [[nodiscard]] int playing(const char* cue) const {
        int count = 0;
        // Counts cues of that name whose state is nonzero; each bool adds 0 or 1.
        for (uint32_t i = 0; i < cues->getPlayingCount(); ++i)
            count += cues->getPlayingAt(i)->getName() == CName(cue) && cues->getPlayingAt(i)->getState() != 0;
        return count;
    }
};

} // namespace

TEST(SoundNode, StartsOnItsFirstDrawnFrameAndStopsWithItsFade) {
    Hall hall;
    ASSERT_TRUE(hall.device && hall.scene);
    SoundNode* bells = hall.node("Bells");
    ASSERT_TRUE(bells);
    EXPECT_TRUE(bells->getPlay());
    EXPECT_EQ(bells->getFadeOutTime(), 500);

    // Loaded and shown, but not drawn yet.
    ASSERT_TRUE(hall.manager->setScene(hall.scene));
    // Setting the scene alone starts nothing: no instance and a silent mix.
    EXPECT_EQ(bells->getInstance(), nullptr);
    EXPECT_LT(hall.advance(100), 1.0);

    // The first drawn frame starts the bell; the hidden node gets no frame of its own, so it stays
    // without an instance.
    hall.draw();
    ASSERT_TRUE(bells->getInstance());
    EXPECT_EQ(hall.playing("Bell"), 1) << "the hidden node is not polled";
    EXPECT_EQ(hall.node("Hidden")->getInstance(), nullptr);
    const double loud = hall.advance(100);
    EXPECT_GT(loud, 3000.0);
    hall.draw();
    EXPECT_EQ(hall.playing("Bell"), 1) << "later frames keep the one instance";

    // Off: a 500 ms fade, halfway quieter, then silence and the end.
    bells->setPlay(false);
    SoundCue* fading = bells->getInstance();
    ASSERT_TRUE(fading);
    EXPECT_EQ(fading->getFadeState(), SoundCue::FadeOut);
    EXPECT_EQ(fading->getFadeLength(), 500);
    // After 250 of the 500 ms the level must lie below the full level and well above silence.
    const double half = hall.advance(250);
    EXPECT_LT(half, loud * 0.8);
    EXPECT_GT(half, 100.0);
    // 250 + 300 = 550 ms passes the 500 ms fade, so the cue has ended.
    hall.advance(300);
    EXPECT_EQ(hall.playing("Bell"), 0);
    EXPECT_LT(hall.advance(100), 1.0);

    // Frames while Play stays off start nothing; on again starts at once,
    // without a fade-in.
    hall.draw();
    EXPECT_EQ(hall.playing("Bell"), 0);
    // Play on starts a new instance at once, without waiting for a draw.
    bells->setPlay(true);
    ASSERT_TRUE(bells->getInstance());
    EXPECT_NE(bells->getInstance(), fading);
    EXPECT_EQ(bells->getInstance()->getFadeState(), SoundCue::FadeNone);
    EXPECT_GT(hall.advance(100), 3000.0);
}

TEST(SoundNode, ChangingTheCueFadesTheOldOneAndStartsTheNew) {
    Hall hall;
    ASSERT_TRUE(hall.device && hall.scene);
    ASSERT_TRUE(hall.manager->setScene(hall.scene));
    SoundNode* bells = hall.node("Bells");
    hall.draw();
    hall.advance(100);
    // The shared reference keeps the bell readable after the node drops it.
    const CRefHandle<SoundCue> bell = CRefHandle<SoundCue>::share(bells->getInstance());
    ASSERT_TRUE(bell);

    // Changing the cue fades the old one and starts the new one in the same call.
    bells->setSoundCueName(CName("Horn"));
    EXPECT_EQ(bell->getFadeState(), SoundCue::FadeOut);
    ASSERT_TRUE(bells->getInstance());
    EXPECT_EQ(bells->getInstance()->getName(), CName("Horn"));
    EXPECT_EQ(hall.playing("Horn"), 1);

    // An unknown cue leaves the node without an instance.
    bells->setSoundCueName(CName("Gong"));
    EXPECT_EQ(bells->getInstance(), nullptr);
    // A later frame starts nothing for the unknown name either.
    hall.draw();
    EXPECT_EQ(bells->getInstance(), nullptr);
}

TEST(SoundNode, APausedInstanceIsStoppedBeforeANewOneStarts) {
    Hall hall;
    ASSERT_TRUE(hall.device && hall.scene);
    ASSERT_TRUE(hall.manager->setScene(hall.scene));
    SoundNode* bells = hall.node("Bells");
    hall.draw();
    hall.advance(100);
    const CRefHandle<SoundCue> paused = CRefHandle<SoundCue>::share(bells->getInstance());
    ASSERT_TRUE(paused);
    // The cue is paused directly, so the node still has Play on.
    static_cast<void>(paused->pause(true));
    hall.advance(100);
    // Only the second 100 ms is measured, and the paused bell gives silence.
    EXPECT_LT(hall.advance(100), 1.0);

    // Play is already on, and setting it again still starts a fresh instance.
    bells->setPlay(true);
    ASSERT_TRUE(bells->getInstance());
    EXPECT_NE(bells->getInstance(), paused.get());
    // Resuming the old one finds it stopped: one bell sounds, not two.
    static_cast<void>(paused->pause(false));
    // The old instance reads state 0 and so is not counted as playing.
    EXPECT_EQ(paused->getState(), 0);
    EXPECT_EQ(hall.playing("Bell"), 1);
}

TEST(SoundNode, PropertiesAndCopies) {
    Hall hall;
    ASSERT_TRUE(hall.device && hall.scene);
    SoundNode* quiet = hall.node("Quiet");
    ASSERT_TRUE(quiet);
    // The file gave -100.
    EXPECT_EQ(quiet->getFadeOutTime(), 0) << "a negative fade counts as none";
    EXPECT_FALSE(quiet->getPlay());
    EXPECT_TRUE(quiet->getSoundCueName().empty());

    const CRefHandle<CPropertyBag> bag = CPropertyBag::create();
    quiet->writeProperties(*bag);
    // Play is written even at false, while the empty cue name and the zero fade are left out.
    EXPECT_GE(bag->indexOf("Play"), 0) << "Play is always written";
    EXPECT_LT(bag->indexOf("SoundCueName"), 0);
    EXPECT_LT(bag->indexOf("FadeOutTime"), 0);
    // Cleared so the second write is read alone.
    bag->clear();
    hall.node("Bells")->writeProperties(*bag);
    EXPECT_EQ(bag->getString("SoundCueName"), CString("Bell"));
    EXPECT_EQ(bag->getInt("FadeOutTime"), 500);
    EXPECT_TRUE(bag->getBool("Play"));

    // A copy in the drawn scene plays an instance of its own.
    ASSERT_TRUE(hall.manager->setScene(hall.scene));
    hall.draw();
    // The copy has no parent and is not added to the scene.
    CRefHandle<BaseNode> copy(hall.node("Bells")->clone(nullptr, nullptr));
    SoundNode* copied = nodeCast<SoundNode>(copy.get());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->getSoundCueName(), CName("Bell"));
    EXPECT_TRUE(copied->getPlay());
    EXPECT_EQ(copied->getFadeOutTime(), 500);
    // The copy has an instance as soon as it is made, without a frame of its own, and it is a
    // second one: two bells now count.
    ASSERT_TRUE(copied->getInstance());
    EXPECT_NE(copied->getInstance(), hall.node("Bells")->getInstance());
    EXPECT_EQ(hall.playing("Bell"), 2);

    // Destroying a node stops what it plays, with its fade.
    hall.advance(100);
    const CRefHandle<SoundCue> fromCopy = CRefHandle<SoundCue>::share(copied->getInstance());
    // Dropping the test's handle ends the copy, and its bell starts the 500 ms fade.
    copy.reset();
    EXPECT_EQ(fromCopy->getFadeState(), SoundCue::FadeOut);
    // Shared before removal, so the cue stays readable once the node is gone.
    const CRefHandle<SoundCue> fromBells = CRefHandle<SoundCue>::share(hall.node("Bells")->getInstance());
    EXPECT_TRUE(hall.scene->removeChild(hall.node("Bells")));
    EXPECT_EQ(fromBells->getFadeState(), SoundCue::FadeOut);
    // 600 ms is past both 500 ms fades.
    hall.advance(600);
    EXPECT_EQ(hall.playing("Bell"), 0);
}
