/*
 * Tests the weather particle node and the reader for its XML configuration. readText parses a
 * configuration from a string; the Weather fixture builds a node with one white 4 × 16 picture, a
 * fixed random seed, particles living 1000 ms and a rate of 100 a second. Tests call
 * spawnParticles (milliseconds), updateParticles (seconds) and rebuildGeometry directly. They then
 * check particle fields, the mesh's vertices and indices, the calls a recording graphics driver
 * saw, and when the node joins or leaves a scheduler.
 */
#include "game/nodes/GWeatherParticlesNode.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/MathUtils.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/CGeometryBuffer.h"
#include "tests/engine/nodes/NodesTestSupport.h"
#include "tests/game/nodes/GameNodesTestSupport.h"
#include "tests/support/CRecordingGraphicsDriver.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

// Returns whatever readWeatherConfiguration returns; what the configuration holds after a failure
// is left to that function.
bool readText(const std::string& text, GWeatherConfiguration& configuration) {
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(text.data(), text.size()));
    return readWeatherConfiguration(*reader, configuration);
}

struct Weather {
    // An all-white 64 × 64 page, so vertex colours come from the particles alone.
    CRefHandle<CImageTexture> page = makePage(64, 64, [](uint32_t, uint32_t) { return CColor(0xFFFFFFFFu); });
    // A 4 x 16 drop at (8, 0) of the page.
    CRefHandle<CAtlasTexture> drop = makeAtlas(page.get(), CRect(8, 0, 12, 16));
    CRefHandle<GWeatherParticlesNode> node{new GWeatherParticlesNode(CObjectName(), nullptr, nullptr)};

    Weather() {
        // A fixed seed keeps the random parts of each birth the same from run to run.
        CEngineManagers::instance().getRandom()->seed(1234);
        node->setAtlasTexture(drop.get());
        node->updateAbsoluteTransformation();
        node->updateAbsoluteColor();
        GWeatherConfiguration& c = node->configuration();
        // A lifetime range of equal ends gives every particle exactly 1000 ms. At 100 a second,
        // spawnParticles(100) makes 10 particles and spawnParticles(10) makes 1.
        c.particleLifetimeRange = CVector2d(1000.0f, 1000.0f);
        c.pps = 100;
    }
};

} // namespace

// The reader takes the keys it knows wherever they stand, even nested in an unknown element. A
// missing number reads as 0, and a key with no T attribute gets t = 0. Keys the text does not name
// keep their prior values. Reading stops at the closing WeatherParticle, so the PPS after it is
// ignored.
TEST(GWeatherConfiguration, ReadsTheKeysItNamesKeepsTheOthersAndStopsAtTheEnd) {
    GWeatherConfiguration c;
    c.pps = 7;
    // Preset values show what the read leaves alone: pps is not overwritten, and the one scaleY
    // key survives.
    c.scaleY.push_back(GWeatherKey{0.0f, 9.0f});
    ASSERT_TRUE(readText(R"(<?xml version="1.0"?>
<WeatherParticle>
  <EmitRectangleXSize Value="10,20"/>
  <Other><CenterPoint Value="300,-400"/></Other>
  <ParticleVelRange Value="50"/>
  <ParticleLifetimeRange Value="1500,2500"/>
  <ParticleTimeline>
    <ScaleX><k T="0" V="1"/><k T="0.5" V="2.5"/><k V="3"/></ScaleX>
    <ColorA/>
  </ParticleTimeline>
</WeatherParticle>
<PPS Value="900"/>
)",
                         c));
    EXPECT_EQ(c.emitRectangleXSize.x, 10.0f);
    EXPECT_EQ(c.emitRectangleXSize.y, 20.0f);
    EXPECT_EQ(c.centerPoint.x, 300.0f) << "a key element may stand inside any other";
    EXPECT_EQ(c.centerPoint.y, -400.0f);
    // ParticleVelRange holds a single number, so its second part is 0.
    EXPECT_EQ(c.particleVelRange.y, 0.0f) << "a missing number counts 0";
    EXPECT_EQ(c.particleLifetimeRange.y, 2500.0f);
    EXPECT_EQ(c.emitRectangleYSize.y, 600.0f) << "absent keys keep their values";
    EXPECT_EQ(c.pps, 7) << "nothing after the end element is read";
    ASSERT_EQ(c.scaleX.size(), 3u);
    EXPECT_EQ(c.scaleX[1].t, 0.5f);
    EXPECT_EQ(c.scaleX[1].v, 2.5f);
    EXPECT_EQ(c.scaleX[2].t, 0.0f);
    EXPECT_TRUE(c.colorA.empty());
    // The file names ScaleX and ColorA only; ScaleY keeps its preset key.
    ASSERT_EQ(c.scaleY.size(), 1u) << "a timeline the file does not name stays";
}

// One key more than MaxTimelineKeys makes the read fail and log "too many keys". The PPS read
// earlier in the same text is not kept either: pps stays 0 and scaleX stays empty.
TEST(GWeatherConfiguration, ATimelineTooLongFailsWithALineAndChangesNothing) {
    std::string text = "<WeatherParticle><PPS Value=\"5\"/><ParticleTimeline><ScaleX>";
    // The loop's <= writes MaxTimelineKeys + 1 keys.
    for (uint32_t i = 0; i <= GWeatherConfiguration::MaxTimelineKeys; ++i)
        text += "<k T=\"0\" V=\"1\"/>";
    text += "</ScaleX></ParticleTimeline></WeatherParticle>";
    GWeatherConfiguration c;
    LogCapture log;
    EXPECT_FALSE(readText(text, c));
    EXPECT_TRUE(log.contains("too many keys"));
    EXPECT_EQ(c.pps, 0);
    EXPECT_TRUE(c.scaleX.empty());
}

// Headings are in degrees: 0 points along +y, 90 along −x and 270 along +x. A centre on the spawn
// point itself gives 270, the same as a centre to the right. The velocity is the speed s along
// that heading.
TEST(GWeatherParticlesNode, ParticlesFlyFromTheTopBandTowardsTheCentrePoint) {
    // With the default band every particle is born at y = -20; born at x 100
    // its flight points at the centre point.
    const float s = 200.0f;
    const struct {
        const char* what;
        CVector2d center;
        float heading;
        CVector2d velocity;
    } cases[] = {
        {"straight below", {100.0f, 2000.0f}, 0.0f, {0.0f, s}},
        {"on the spawn point", {100.0f, -20.0f}, 270.0f, {s, 0.0f}},
        {"to the left", {-1000.0f, -20.0f}, 90.0f, {-s, 0.0f}},
        {"to the right", {3000.0f, -20.0f}, 270.0f, {s, 0.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Weather weather;
        GWeatherConfiguration& config = weather.node->configuration();
        config.emitRectangleXSize = CVector2d(100.0f, 100.0f);
        config.centerPoint = c.center;
        config.particleVelRange = CVector2d(s, s);
        // 100 ms at 100 a second make 10 particles; only the first is checked.
        weather.node->spawnParticles(100);
        ASSERT_EQ(weather.node->getParticleCount(), 10u);
        const auto& p = weather.node->getParticles()[0];
        EXPECT_EQ(p.position.y, -20.0f);
        EXPECT_NEAR(p.angle, c.heading, 1e-3f);
        EXPECT_NEAR(p.velocity.x, c.velocity.x, 1e-3f);
        EXPECT_NEAR(p.velocity.y, c.velocity.y, 1e-3f);
    }
}

// With more particles due than fit, the count stops at Capacity and the whole 1000 ms is still
// used up. A rate of 0 or less makes no particles and never builds up time, however long the node
// runs. At 3 a second a birth takes 1000 / 3 = 333 ms, so 500 ms make one particle and keep 500 −
// 333 = 167.
TEST(GWeatherParticlesNode, SpawnsNoMoreThanTheCapacityAndKeepsNoTimeWithoutARate) {
    Weather weather;
    weather.node->configuration().pps = 100000;
    weather.node->spawnParticles(1000);
    EXPECT_EQ(weather.node->getParticleCount(), GWeatherParticlesNode::Capacity);
    // Even when not every due particle fits, the accumulator does not keep the time for them.
    EXPECT_EQ(weather.node->getAccumulator(), 0) << "the spent time is taken off even when nothing fits";
    weather.node->spawnParticles(1000);
    EXPECT_EQ(weather.node->getParticleCount(), GWeatherParticlesNode::Capacity);

    for (int pps : {0, -5}) {
        SCOPED_TRACE(pps);
        Weather idle;
        idle.node->configuration().pps = pps;
        for (int i = 0; i < 100; ++i)
            idle.node->spawnParticles(1000000);
        EXPECT_EQ(idle.node->getParticleCount(), 0u);
        EXPECT_EQ(idle.node->getAccumulator(), 0);
    }

    // At 3 a second, time left over is kept for the next birth.
    Weather slow;
    slow.node->configuration().pps = 3;
    slow.node->spawnParticles(500);
    EXPECT_EQ(slow.node->getParticleCount(), 1u);
    EXPECT_EQ(slow.node->getAccumulator(), 167);
}

// ScaleX keys at t 0, 0.1, 0.2 and 0.3 hold 1, 2, 3 and 4. At half its life, t 0.5, the particle
// is past all four keys, yet each update moves it on by one key only: 2, then 3, then 4, and then
// it stays at 4.
TEST(GWeatherParticlesNode, TimelinesPassAtMostOneKeyPerUpdate) {
    Weather weather;
    GWeatherConfiguration& c = weather.node->configuration();
    for (float t : {0.0f, 0.1f, 0.2f, 0.3f})
        c.scaleX.push_back(GWeatherKey{t, 1.0f + t * 10.0f});
    c.scaleY.push_back(GWeatherKey{0.0f, 5.0f});
    weather.node->spawnParticles(10);
    ASSERT_EQ(weather.node->getParticleCount(), 1u);
    const auto& p = weather.node->getParticles()[0];
    EXPECT_EQ(p.scaleX, 1.0f);
    // ColorA has no keys, so alpha holds 1.
    EXPECT_EQ(p.alpha, 1.0f) << "an empty timeline holds 1";

    // Half the life passes three keys at once; each update takes one.
    const float expected[] = {2.0f, 3.0f, 4.0f, 4.0f};
    weather.node->updateParticles(0.5f);
    for (float value : expected) {
        EXPECT_FLOAT_EQ(p.scaleX, value);
        weather.node->updateParticles(0.01f);
    }
    EXPECT_EQ(p.scaleY, 5.0f) << "a single key holds its value for the whole life";
    EXPECT_EQ(p.alpha, 1.0f);
}

// Alpha keys fall from 1 at t 0 to 0 at t 1, so a quarter of the 1 s life gives 0.75. The
// remaining 0.75 s end the life and remove the particle. A zero lifetime still counts one birth,
// and the next update removes that particle, even an update of 0 s.
TEST(GWeatherParticlesNode, InterpolatesBetweenKeysAndDiesAtTheEndOfLife) {
    Weather weather;
    GWeatherConfiguration& c = weather.node->configuration();
    c.colorA.push_back(GWeatherKey{0.0f, 1.0f});
    c.colorA.push_back(GWeatherKey{1.0f, 0.0f});
    weather.node->spawnParticles(10);
    weather.node->updateParticles(0.25f);
    ASSERT_EQ(weather.node->getParticleCount(), 1u);
    EXPECT_FLOAT_EQ(weather.node->getParticles()[0].alpha, 0.75f);
    weather.node->updateParticles(0.75f);
    EXPECT_EQ(weather.node->getParticleCount(), 0u);

    c.particleLifetimeRange = CVector2d(0.0f, 0.0f);
    weather.node->spawnParticles(10);
    ASSERT_EQ(weather.node->getParticleCount(), 1u) << "a particle of no life is born dead";
    weather.node->updateParticles(0.0f);
    EXPECT_EQ(weather.node->getParticleCount(), 0u);
}

// Switched off, the node makes no new particles and keeps returning true from update while any
// live. With 1000 ms lives and 30 ms steps that takes at least 32 updates; the limit of 100 stops
// a loop that never ends. Without an atlas texture, update returns false at once.
TEST(GWeatherParticlesNode, SwitchedOffTheParticlesLiveOutTheirLivesBeforeTheNodeStops) {
    Weather weather;
    weather.node->spawnParticles(500);
    const uint32_t born = weather.node->getParticleCount();
    // 500 ms at 100 a second.
    ASSERT_EQ(born, 50u);
    weather.node->setEnabled(false);
    int updates = 0;
    while (weather.node->update(30)) {
        ++updates;
        ASSERT_LE(weather.node->getParticleCount(), born) << "nothing is born while off";
        ASSERT_LT(updates, 100);
    }
    EXPECT_EQ(weather.node->getParticleCount(), 0u);
    EXPECT_GE(updates, 1000 / 30 - 1);

    weather.node->setAtlasTexture(nullptr);
    EXPECT_FALSE(weather.node->update(30)) << "without a texture the node leaves its scheduler";
}

// Angular speeds of up to 3 × 10^7 and a sway of huge period, run for 20 steps of 0.7 s, must
// still leave every angle in [0, 360). The lives of 10^9 ms keep all 100 particles alive to be
// checked.
TEST(GWeatherParticlesNode, AnglesStayWithinAWholeTurnHoweverFastTheyTurn) {
    Weather weather;
    GWeatherConfiguration& c = weather.node->configuration();
    c.particleAngularVelocityRange = CVector2d(-3.0e7f, 3.0e7f);
    c.particleNormalDeltaRange = CVector2d(5.0f, 5.0f);
    c.particleNormalDeltaPeriodRange = CVector2d(3.0e9f, 3.0e9f);
    c.particleLifetimeRange = CVector2d(1.0e9f, 1.0e9f);
    weather.node->spawnParticles(1000);
    ASSERT_EQ(weather.node->getParticleCount(), 100u);
    for (int i = 0; i < 20; ++i) {
        weather.node->updateParticles(0.7f);
        weather.node->rebuildGeometry();
    }
    // Their lives are far longer than the 14 seconds: every one is still
    // there to be looked at.
    ASSERT_EQ(weather.node->getParticleCount(), 100u);
    for (uint32_t i = 0; i < weather.node->getParticleCount(); ++i) {
        const float angle = weather.node->getParticles()[i].angle;
        EXPECT_TRUE(angle >= 0.0f && angle < 360.0f) << angle;
    }
}

// 30 ms make 3 particles: 12 vertices, 18 indices and 6 triangles. Quad k uses vertices 4k to 4k +
// 3, split into triangles (0, 1, 2) and (0, 2, 3). The drop falls straight down, centred on (100,
// -20), so it spans x 98 to 102 and y −28 to −12. Its texture coordinates are the atlas rectangle
// over the 64-pixel page. The 0.5 alpha key gives 255 × 0.5 truncated to 127, which is 0x7F.
TEST(GWeatherParticlesNode, BuildsOneIndexedQuadPerParticleWithTheTexturesCorners) {
    Weather weather;
    GWeatherConfiguration& c = weather.node->configuration();
    c.emitRectangleXSize = CVector2d(100.0f, 100.0f);
    c.centerPoint = CVector2d(100.0f, 2000.0f);
    c.colorA.push_back(GWeatherKey{0.0f, 0.5f});
    weather.node->spawnParticles(30);
    weather.node->rebuildGeometry();
    CGeometryBuffer* mesh = weather.node->getGeometry();
    ASSERT_EQ(mesh->vertexCount(), 12u);
    ASSERT_EQ(mesh->indexCount(), 18u);
    EXPECT_EQ(mesh->primitiveCount(), 6u);
    const uint16_t second[6] = {4, 5, 6, 4, 6, 7};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(mesh->indices()[6 + i], second[i]);

    // Falling straight down, unturned: the 4 x 16 drop around (100, -20).
    const BatchVertex* v = mesh->vertices();
    const float expected[4][4] = {
        {98.0f, -28.0f, 8.0f / 64, 0.0f},
        {102.0f, -28.0f, 12.0f / 64, 0.0f},
        {102.0f, -12.0f, 12.0f / 64, 16.0f / 64},
        {98.0f, -12.0f, 8.0f / 64, 16.0f / 64},
    };
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-3f);
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-3f);
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]);
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]);
        EXPECT_EQ(v[i].color, CColor(0x7FFFFFFFu));
    }

    // Another picture rewrites the corners of every vertex; fewer particles
    // never shrink the mesh.
    CRefHandle<CAtlasTexture> flake = makeAtlas(weather.page.get(), CRect(0, 32, 32, 64));
    weather.node->setAtlasTexture(flake.get());
    EXPECT_FLOAT_EQ(mesh->vertices()[10].u, 32.0f / 64);
    EXPECT_FLOAT_EQ(mesh->vertices()[10].v, 1.0f);
    // 2 s outlive every particle: the mesh keeps its 12 vertices but draws nothing.
    weather.node->updateParticles(2.0f);
    weather.node->rebuildGeometry();
    EXPECT_EQ(mesh->vertexCount(), 12u);
    EXPECT_EQ(mesh->primitiveCount(), 0u);
}

// Each drop's quad centre must equal its position plus amplitude × sine(degree) × swayDirection.x,
// with the degree counted in whole degrees. The expectation is computed in 64 bits, so 360 ×
// swayTime cannot overflow.
TEST(GWeatherParticlesNode, SwaysByTheWholeDegreeOfItsTimeInItsPeriod) {
    // Drops falling straight down sway sideways by amplitude * sin(360 *
    // time / period + 90) whole degrees: the quad's centre tells the degree
    // taken, for short, long and very long periods.
    const float amplitude = 1000.0f;
    const std::array<float, 360>& sines = sineTable();
    // 360 × 5965232 fits in a signed 32-bit integer and 360 × 5965233 does not, so these two
    // periods sit on either side of that limit.
    for (int32_t period : {1, 2, 3, 7, 360, 1001, 65537, 5965232, 5965233, 2000000000}) {
        SCOPED_TRACE(period);
        Weather weather;
        GWeatherConfiguration& c = weather.node->configuration();
        c.emitRectangleXSize = CVector2d(100.0f, 100.0f);
        c.centerPoint = CVector2d(100.0f, 2000.0f);
        c.particleLifetimeRange = CVector2d(1.0e9f, 1.0e9f);
        c.particleNormalDeltaRange = CVector2d(amplitude, amplitude);
        c.particleNormalDeltaPeriodRange = CVector2d(float(period), float(period));
        c.pps = 1000;
        // 50 ms at 1000 a second make 50 drops.
        weather.node->spawnParticles(50);
        ASSERT_EQ(weather.node->getParticleCount(), 50u);
        for (float step : {0.0f, 0.013f, 0.5f}) {
            weather.node->updateParticles(step);
            weather.node->rebuildGeometry();
            const BatchVertex* v = weather.node->getGeometry()->vertices();
            for (uint32_t i = 0; i < 50; ++i) {
                const GWeatherParticlesNode::Particle& p = weather.node->getParticles()[i];
                ASSERT_EQ(p.swayPeriod, period);
                const int64_t degree = (int64_t(360) * p.swayTime / period + 90) % 360;
                const float sway = amplitude * sines[size_t(degree)] * p.swayDirection.x;
                // Corners 0 and 2 sit diagonally across the quad, so their mean x is its centre.
                const float centre = (v[i * 4].x + v[i * 4 + 2].x) * 0.5f;
                ASSERT_NEAR(centre, p.position.x + sway, 0.01f) << "drop " << i << " at " << p.swayTime;
            }
        }
    }
}

// A node at (5, 6, 40) draws once with one material and sets two matrices. The first carries x 5
// in element 12 but 0 in element 14, the depth, despite the z of 40. The second is the identity.
TEST(GWeatherParticlesNode, DrawsItsMeshOnceWithItsMaterialAtDepthZero) {
    Weather weather;
    weather.node->setPosition(CVector3d(5.0f, 6.0f, 40.0f));
    weather.node->updateAbsoluteTransformation();
    // 100 ms make 10 particles, so the single draw holds 20 triangles.
    weather.node->spawnParticles(100);
    weather.node->rebuildGeometry();
    CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
    weather.node->render(driver.get(), nullptr);
    const auto draws = driver->recordsOf(CRecordingGraphicsDriver::Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitiveCount, 20u);
    EXPECT_TRUE(draws[0]->indicesInRange);
    const auto materials = driver->recordsOf(CRecordingGraphicsDriver::Call::ApplyMaterial);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->material.materialType, 24);
    EXPECT_TRUE(materials[0]->material.layers[0].trilinear);
    EXPECT_FALSE(materials[0]->material.depthWrite);
    const auto matrices = driver->recordsOf(CRecordingGraphicsDriver::Call::SetMatrix);
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices[0]->matrix[12], 5.0f);
    EXPECT_EQ(matrices[0]->matrix[14], 0.0f);
    EXPECT_TRUE(matrices[1]->matrix.identityHint());
}

// The first draw starts the node on the clock's scheduler and makes half a second of particles at
// once: 50. Each 30 ms update adds 3. Switched off, 40 updates cover 1200 ms, beyond the 1000 ms
// lives, after which the node leaves its scheduler. Drawing restarts it only once it is switched
// on again, and again with 50 particles.
TEST(GWeatherParticlesNode, StartsWhenDrawnStopsWhenSpentAndStartsAgainWhenSwitchedOn) {
    SceneClock clock;
    Weather weather;
    clock.adopt(weather.node.get());
    clock.draw();
    ASSERT_EQ(weather.node->getScheduler(), clock.scheduler.get());
    EXPECT_EQ(weather.node->getParticleCount(), 50u) << "half a second of particles at once";
    clock.scheduler->update(30);
    EXPECT_EQ(weather.node->getParticleCount(), 53u);

    weather.node->setEnabled(false);
    for (int i = 0; i < 40; ++i)
        clock.scheduler->update(30);
    EXPECT_EQ(weather.node->getParticleCount(), 0u);
    EXPECT_EQ(weather.node->getScheduler(), nullptr);
    clock.draw();
    EXPECT_EQ(weather.node->getScheduler(), nullptr) << "switched off, drawing does not start it";

    weather.node->setEnabled(true);
    clock.draw();
    EXPECT_EQ(weather.node->getScheduler(), clock.scheduler.get());
    EXPECT_EQ(weather.node->getParticleCount(), 50u);
    weather.node->setScheduler(nullptr);
}

// Properties left at their defaults are omitted: no file name, and Enabled only when off. The
// atlas texture is always written. Setting a file name that does not open leaves the configuration
// as it was. A clone copies the switch, the texture, the configuration and its timelines, and the
// material, but no live particles.
TEST(GWeatherParticlesNode, WritesItsFileSwitchAndTextureAndCopiesItsConfiguration) {
    Weather weather;
    CRefHandle<CPropertyBag> bag(new CPropertyBag);
    weather.node->writeProperties(*bag);
    EXPECT_LT(bag->indexOf("ConfigurationFilename"), 0);
    EXPECT_LT(bag->indexOf("Enabled"), 0) << "on is the default";
    EXPECT_GE(bag->indexOf("AtlasTexture"), 0);

    weather.node->setEnabled(false);
    weather.node->setConfigurationFilename(CString("levels/common/Effects/Rain.xml"));
    bag->clear();
    weather.node->writeProperties(*bag);
    EXPECT_EQ(std::string(bag->getString("ConfigurationFilename").view()), "levels/common/Effects/Rain.xml");
    EXPECT_FALSE(bag->getBool("Enabled"));
    EXPECT_EQ(weather.node->getConfiguration().pps, 100) << "a file that does not open changes nothing";

    weather.node->configuration().scaleX.push_back(GWeatherKey{0.5f, 3.0f});
    weather.node->spawnParticles(100);
    // The clone gets no parent.
    CRefHandle<BaseNode> copy(weather.node->clone(nullptr, nullptr));
    const auto* copied = nodeCast<GWeatherParticlesNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getParticleCount(), 0u) << "live particles are not copied";
    EXPECT_FALSE(copied->isEnabled());
    EXPECT_EQ(copied->getAtlasTexture(), weather.drop.get());
    EXPECT_EQ(copied->getConfiguration().pps, 100);
    ASSERT_EQ(copied->getConfiguration().scaleX.size(), 1u);
    EXPECT_EQ(copied->getConfiguration().scaleX[0].v, 3.0f);
    EXPECT_TRUE(copied->getMaterial().layers[0].trilinear);
}
