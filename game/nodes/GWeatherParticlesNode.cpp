/*
 * Reads a weather setup from XML and simulates drops in it. The setup holds the emit area, the
 * value ranges, the rate per second and the scale and alpha timelines. Drops live in a fixed array
 * of Capacity slots, and drop i always owns vertices 4i..4i+3 and indices 6i..6i+5 of one triangle
 * mesh. The mesh is drawn in a single call with the atlas texture. registerForRendering starts the
 * node through restart once a scene scheduler exists. Each update then ages, moves and lays out
 * the live drops in one pass, spawns new ones at the set rate and lays those out. render draws the
 * mesh under the node's transform.
 */
#include "game/nodes/GWeatherParticlesNode.h"

#include "engine/core/CColor.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CLog.h"
#include "engine/core/CRandom.h"
#include "engine/core/CStringW.h"
#include "engine/core/MathUtils.h"
#include "engine/core/NumberText.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/NodeContent.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataAtlasTexture.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/video/BatchVertex.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/CGeometryBuffer.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/nodes/GNodeHelpers.h"

#include <cmath>
#include <utility>

namespace {

// A value drawn from [range.x, range.y); equal ends draw nothing.
float draw(CRandom& random, const CVector2d& range) {
    // Returning early also leaves the random sequence untouched. Example: range (2, 6) and a draw
    // of 0.25 give 2 + 0.25 * 4 = 3.
    if (range.x == range.y)
        return range.x;
    return range.x + random.nextFastFloat() * (range.y - range.x);
}

// The start of a timeline: its first value, or 1 when it is empty.
float firstValue(const CArray<GWeatherKey>& keys) { return keys.empty() ? 1.0f : keys[0].v; }

// A timeline followed by every drop of an update: its keys are copied next
// to each other and the slope between each pair is worked out once, the same
// quotient followWeatherTimeline works out for every drop. Long timelines
// are left to it.
class TimelineSlopes {
public:
    // The object holds a reference to the timeline, so it must not outlive it; advanceParticles
    // keeps each one local to a single update. A timeline of up to 16 keys is copied into three
    // fixed arrays on the stack.
    explicit TimelineSlopes(const CArray<GWeatherKey>& keys)
        : m_keys(keys), m_count(keys.size()), m_cached(keys.size() <= MaxKeys) {
        if (!m_cached)
            return;
        for (uint32_t i = 0; i < m_count; ++i) {
            m_times[i] = keys[i].t;
            m_values[i] = keys[i].v;
        }
        // Slot 0 of the slopes is never read. A pair with equal times gives a useless slope that
        // follow never reaches, because by then the age is past that time and the key value is
        // taken instead.
        for (uint32_t i = 1; i < m_count; ++i)
            m_slopes[i] = (m_values[i] - m_values[i - 1]) / (m_times[i] - m_times[i - 1]);
    }
    // next is the index of the first key not yet passed. Spawn sets it to 1, because key 0 is the
    // start value. An empty timeline has a count of 0, so the value keeps the 1 it started with.
    void follow(float age, float& value, int32_t& next) const {
        const uint32_t at = uint32_t(next);
        if (!m_cached || next <= 0) {
            followWeatherTimeline(m_keys, age, value, next);
            return;
        }
        // Past the last key the value stays.
        if (at >= m_count)
            return;
        // At most one key is passed per call. If a step crosses several keys, the value catches up
        // one key per update.
        if (m_times[at] <= age) {
            value = m_values[at];
            ++next;
            return;
        }
        // Example: keys (0, 1) and (0.5, 0) give a slope of -2, so at age 0.25 the value is 1 - 2
        // * 0.25 = 0.5.
        value = m_values[at - 1] + m_slopes[at] * (age - m_times[at - 1]);
    }

private:
    static constexpr uint32_t MaxKeys = 16;
    const CArray<GWeatherKey>& m_keys;
    uint32_t m_count;
    bool m_cached;
    std::array<float, MaxKeys> m_times{};
    std::array<float, MaxKeys> m_values{};
    std::array<float, MaxKeys> m_slopes{};
};

// What swayPhase divides by for a sway of `period`: Lemire's multiplier, with
// which the high half of a 64 by 32 bit product is the exact quotient of any
// 32-bit dividend; 0 where it does not serve (a period of 1, or out of range).
uint64_t swayDivider(int32_t period) { return period >= 2 ? UINT64_MAX / uint64_t(period) + 1 : 0; }

// The sine table's index of a sway at `time` of `period` (at least 1):
// 360 * time / period whole degrees, a quarter turn on, within 0..359. The
// update keeps the time within [0, period]; a period that small (nearly
// always) needs no 64-bit division, and with its divider none at all.
inline size_t swayPhase(int32_t time, int32_t period, uint64_t divider) {
    // When 0 <= time <= period <= narrow, 360 * time fits in an int32, and so in the unsigned
    // dividend.
    constexpr int32_t narrow = INT32_MAX / 360;
    if (time >= 0 && time <= period && period <= narrow) {
        const uint32_t dividend = uint32_t(360 * time);
#if defined(__SIZEOF_INT128__)
        // A period of 1 has no divider and falls back to plain division.
        const uint32_t quotient =
            divider != 0 ? uint32_t((unsigned __int128)divider * dividend >> 64) : dividend / uint32_t(period);
#else
        static_cast<void>(divider);
        const uint32_t quotient = dividend / uint32_t(period);
#endif
        // The quotient is at most 360 (time equal to period), so the sum is at most 450 and one
        // subtraction wraps it. Example: time 250 and period 1000 give 90000 / 1000 = 90, plus 90
        // = 180.
        const int32_t phase = int32_t(quotient) + 90;
        return size_t(phase >= 360 ? phase - 360 : phase);
    }
    // For times outside the period or very long periods, the work is done in 64 bits. A negative
    // time gives a negative remainder, and the next line shifts it up by a turn.
    const int64_t phase = (int64_t(360) * time / period + 90) % 360;
    return size_t(phase < 0 ? phase + 360 : phase);
}

// Whole degrees of `angle` within 0..359.
int32_t wholeDegrees(float angle) {
    // Example: -30.5 becomes -30, and -30 % 360 stays -30, which turns into 330.
    const int32_t whole = truncateToInt(angle) % 360;
    return whole < 0 ? whole + 360 : whole;
}

// An angle kept within [0, 360) so that it never grows past what an int
// or a float step can hold.
float wrappedDegrees(float angle) {
    // Angles already in range, which is the usual case for an update, skip the fmod.
    if (angle >= 0.0f && angle < 360.0f)
        return angle;
    // fmod keeps the sign of the angle: -370 gives -10, which becomes 350 on the next lines; 725
    // gives 5.
    const float wrapped = std::fmod(angle, 360.0f);
    // Only NaN differs from itself. An infinite or NaN angle ends up here and restarts at 0.
    if (!(wrapped == wrapped))
        return 0.0f;
    // A hair below zero comes back as 360 once the turn is added.
    const float turned = wrapped < 0.0f ? wrapped + 360.0f : wrapped;
    return turned < 360.0f ? turned : 0.0f;
}

// Both parts come from the element's "Value" attribute.
CVector2d readPair(const CXmlStreamReader& reader) {
    float x = 0.0f;
    float y = 0.0f;
    parseFloatPair(reader.attribute("Value").c_str(), x, y);
    return CVector2d(x, y);
}

// Reads the "k" children of the timeline element `reader` stands on, up to
// its end element. False when there are too many.
bool readTimeline(CXmlStreamReader& reader, CArray<GWeatherKey>& keys) {
    // The timeline is cleared first, so a re-read replaces it. A self-closing element leaves it
    // empty, which timelines treat as a constant 1.
    keys.clear();
    if (reader.isSelfClosing())
        return true;
    // The name is copied because the reader's current name changes as it reads on, and the loop
    // matches the end element against it.
    const CStringW name = reader.nodeName();
    while (reader.readNext()) {
        if (reader.nodeType() == CXmlStreamReader::ElementEnd && reader.nodeName() == name)
            return true;
        // Elements other than "k" are stepped over, along with anything else inside the timeline.
        if (reader.nodeType() != CXmlStreamReader::Element || !(reader.nodeName() == u"k"))
            continue;
        if (keys.size() >= GWeatherConfiguration::MaxTimelineKeys) {
            CLog::instance()->log(CStringW(u"Weather timeline has too many keys: ") + name, CLog::Error);
            return false;
        }
        keys.push_back(GWeatherKey{reader.attributeFloat("T", 0.0f), reader.attributeFloat("V", 0.0f)});
    }
    // Input that ends before the end element still counts as success, with the keys read so far.
    return true;
}

// Fills only the ScaleX, ScaleY and ColorA timelines found inside "ParticleTimeline". Other
// children are read past, and their "k" elements are ignored.
bool readTimelines(CXmlStreamReader& reader, GWeatherConfiguration& configuration) {
    if (reader.isSelfClosing())
        return true;
    while (reader.readNext()) {
        if (reader.nodeType() == CXmlStreamReader::ElementEnd && reader.nodeName() == u"ParticleTimeline")
            return true;
        if (reader.nodeType() != CXmlStreamReader::Element)
            continue;
        const CStringW& name = reader.nodeName();
        CArray<GWeatherKey>* keys = name == u"ScaleX"   ? &configuration.scaleX
                                    : name == u"ScaleY" ? &configuration.scaleY
                                    : name == u"ColorA" ? &configuration.colorA
                                                        : nullptr;
        if (keys && !readTimeline(reader, *keys))
            return false;
    }
    return true;
}

} // namespace

// Does nothing once next is out of range, so the value holds after the last key. When the key at
// next has not been reached, the code reads the key before it, so callers must keep next at 1 or
// more.
void followWeatherTimeline(const CArray<GWeatherKey>& keys, float age, float& value, int32_t& next) {
    if (next < 0 || uint32_t(next) >= keys.size())
        return;
    const GWeatherKey& key = keys[uint32_t(next)];
    if (key.t <= age) {
        value = key.v;
        ++next;
        return;
    }
    const GWeatherKey& before = keys[uint32_t(next - 1)];
    value = before.v + (key.v - before.v) / (key.t - before.t) * (age - before.t);
}

bool readWeatherConfiguration(CXmlStreamReader& reader, GWeatherConfiguration& configuration) {
    // The setup is read into a copy and stored only on success, so a timeline with too many keys
    // leaves the node's setup unchanged.
    GWeatherConfiguration read = configuration;

    // Each element name maps to the member that receives its value pair. Elements named in no
    // branch are skipped.
    const struct {
        const char16_t* name;
        CVector2d GWeatherConfiguration::*field;
    } pairs[] = {
        {u"EmitRectangleXSize", &GWeatherConfiguration::emitRectangleXSize},
        {u"EmitRectangleYSize", &GWeatherConfiguration::emitRectangleYSize},
        {u"CenterPoint", &GWeatherConfiguration::centerPoint},
        {u"ParticleVelRange", &GWeatherConfiguration::particleVelRange},
        {u"ParticleAccRange", &GWeatherConfiguration::particleAccRange},
        {u"ParticleAngularVelocityRange", &GWeatherConfiguration::particleAngularVelocityRange},
        {u"ParticleNormalDeltaRange", &GWeatherConfiguration::particleNormalDeltaRange},
        {u"ParticleNormalDeltaPeriodRange", &GWeatherConfiguration::particleNormalDeltaPeriodRange},
        {u"ParticleLifetimeRange", &GWeatherConfiguration::particleLifetimeRange},
    };
    // Reading stops at the first end of "WeatherParticle", or when the input runs out.
    while (reader.readNext()) {
        const int type = reader.nodeType();
        if (type == CXmlStreamReader::ElementEnd && reader.nodeName() == u"WeatherParticle")
            break;
        if (type != CXmlStreamReader::Element)
            continue;
        const CStringW& name = reader.nodeName();
        if (name == u"PPS") {
            // A missing or unreadable "Value" gives a rate of 0, which spawns nothing.
            read.pps = reader.attributeInt("Value", 0);
            continue;
        }
        if (name == u"ParticleTimeline") {
            if (!readTimelines(reader, read))
                return false;
            continue;
        }
        for (const auto& pair : pairs) {
            if (name == pair.name) {
                read.*pair.field = readPair(reader);
                break;
            }
        }
    }
    configuration = std::move(read);
    return true;
}

// Storage for Capacity drops is reserved up front: four vertices and six indices each. Spawning
// never goes past Capacity, so the later growth fits in this storage.
GWeatherParticlesNode::GWeatherParticlesNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager), m_material(makeSpriteMaterial(TextureLayer::WrapClamp)),
      m_particles(new Particle[Capacity]), m_geometry(new CGeometryBuffer) {
    setUpdateInterval(UpdateInterval);
    m_material.layers[0].trilinear = true;
    m_material.gouraud = false;
    m_geometry->setPrimitiveType(PrimitiveType::Triangles);
    m_geometry->vertexArray().reserve(Capacity * 4);
    m_geometry->indexArray().reserve(Capacity * 6);
}

GWeatherParticlesNode::~GWeatherParticlesNode() { setScheduler(nullptr); }

BaseNode* GWeatherParticlesNode::create(const CObjectName& name) {
    return new GWeatherParticlesNode(name, nullptr, nullptr);
}

const CStringW& GWeatherParticlesNode::getTypeName() const {
    static const CStringW name(u"GWeatherParticlesNode");
    return name;
}

const CStringW& GWeatherParticlesNode::getClassName() const { return GWeatherParticlesNode::getTypeName(); }

const CPropertyTable& GWeatherParticlesNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& GWeatherParticlesNode::propertyTable() {
    static const CPropertyTable table = [] {
        using N = GWeatherParticlesNode;
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&N::setConfigurationFilenameProperty, &N::getConfigurationFilenameProperty>("ConfigurationFilename");
        t.add<&N::setEnabledProperty, &N::getEnabledProperty>("Enabled");
        t.add<&N::setAtlasTextureProperty, &N::getAtlasTextureProperty>("AtlasTexture");
        return t;
    }();
    return table;
}

// Going through setConfigurationFilename means that setting the property also loads the file.
void GWeatherParticlesNode::setConfigurationFilenameProperty(const CRefHandle<IPropertyData>& value) {
    setConfigurationFilename(getPropertyString(value));
}
CRefHandle<IPropertyData> GWeatherParticlesNode::getConfigurationFilenameProperty() const {
    return CPropertyDataString::create(m_configurationFilename);
}
void GWeatherParticlesNode::setEnabledProperty(const CRefHandle<IPropertyData>& value) {
    m_enabled = getPropertyBool(value);
}
CRefHandle<IPropertyData> GWeatherParticlesNode::getEnabledProperty() const {
    return CPropertyDataBool::create(m_enabled);
}
void GWeatherParticlesNode::setAtlasTextureProperty(const CRefHandle<IPropertyData>& value) {
    setAtlasTexture(atlasTextureOf(value));
}
CRefHandle<IPropertyData> GWeatherParticlesNode::getAtlasTextureProperty() const {
    return CPropertyDataAtlasTexture::create(m_atlasTexture.get());
}

// Writes only what differs from an empty filename, enabled, and no texture.
void GWeatherParticlesNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    if (!m_configurationFilename.empty())
        bag.setString("ConfigurationFilename", m_configurationFilename);
    if (!m_enabled)
        bag.setBool("Enabled", false);
    if (m_atlasTexture)
        bag.setAtlasTexture("AtlasTexture", m_atlasTexture.get());
}

// Uses the same setters as the property table, so a read filename is loaded and a read texture
// reaches the material.
void GWeatherParticlesNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    if (bag.indexOf("ConfigurationFilename") >= 0)
        setConfigurationFilename(getPropertyString(bag.get("ConfigurationFilename")));
    if (bag.indexOf("Enabled") >= 0)
        setEnabledProperty(bag.get("Enabled"));
    if (bag.indexOf("AtlasTexture") >= 0)
        setAtlasTextureProperty(bag.get("AtlasTexture"));
}

BaseNode* GWeatherParticlesNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GWeatherParticlesNode>(parent, sceneManager);
}

void GWeatherParticlesNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const GWeatherParticlesNode* other = nodeCast<GWeatherParticlesNode>(source);
    if (!other || other == this)
        return;
    // The setup is copied as it is rather than read again from the file. The live drops are not
    // copied.
    m_configurationFilename = other->m_configurationFilename;
    m_enabled = other->m_enabled;
    m_configuration = other->m_configuration;
    m_material = other->m_material;
    // Called after the material copy, so the material's texture and the vertex UVs follow this
    // node's own reference.
    setAtlasTexture(other->m_atlasTexture.get());
}

void GWeatherParticlesNode::setConfigurationFilename(const CString& path) {
    // The name is kept even when nothing is loaded. A failed read keeps the previous setup, and an
    // empty path or a missing file system leaves it untouched.
    m_configurationFilename = path;
    CEngine* engine = findEngineInstance();
    CVirtualFileSystem* fileSystem = engine ? engine->getFileSystem() : nullptr;
    if (fileSystem && !path.empty()) {
        CRefHandle<CXmlStreamReader> reader(fileSystem->openXmlReader(CStringW(path)));
        if (reader)
            (void)readWeatherConfiguration(*reader, m_configuration);
    }
    // All live drops are dropped in any case.
    m_count = 0;
}

void GWeatherParticlesNode::setAtlasTexture(CAtlasTexture* texture) {
    // Holds a shared reference. A null texture clears the material's layer, but the corners below
    // keep their old UVs.
    m_atlasTexture = CRefHandle<CAtlasTexture>::share(texture);
    m_material.layers[0].texture = texture ? texture->getImageTexture() : nullptr;
    writeTextureCorners(0);
}

// Vertex i is corner i & 3 of its quad: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left.
// This is the same order layOutDrop writes positions in.
void GWeatherParticlesNode::writeTextureCorners(uint32_t firstVertex) {
    if (!m_atlasTexture)
        return;
    const CRect& uv = m_atlasTexture->getTextureCoords();
    const float u[4] = {uv.left, uv.right, uv.right, uv.left};
    const float v[4] = {uv.top, uv.top, uv.bottom, uv.bottom};
    CArray<BatchVertex>& vertices = m_geometry->vertexArray();
    for (uint32_t i = firstVertex; i < vertices.size(); ++i) {
        vertices[i].u = u[i & 3];
        vertices[i].v = v[i & 3];
    }
}

void GWeatherParticlesNode::restart() {
    m_count = 0;
    m_accumulator = 0;
    // Spawns as if 500 ms had passed, so the weather appears already under way. Example: 40 per
    // second, one every 25 ms, gives 20 drops at once.
    spawnParticles(500);
    rebuildGeometry();
    scheduleWithOwnerScene(*this, this);
}

void GWeatherParticlesNode::registerForRendering(CArray<CRenderItem>& list) {
    // A hidden node registers nothing, not even its children.
    if (!isVisible())
        return;
    BaseNode::registerForRendering(list);
    // Starts only an enabled, textured node that is not yet scheduled, once its owner scene has a
    // scheduler.
    if (m_enabled && !getScheduler() && m_atlasTexture && ownerSceneScheduler(this))
        restart();
    if (m_atlasTexture && m_atlasTexture->getImageTexture() && m_count > 0)
        list.push_back(CRenderItem{this, 0, getDepth()});
}

void GWeatherParticlesNode::render(IGraphicsDriver* driver, const CRect*) {
    if (!driver)
        return;
    // Pending batched quads are flushed first, so they draw before this mesh.
    if (CQuadBatch* batch = driver->quadBatch())
        batch->flush();
    CMat4 world = getAbsoluteTransformation();
    world[14] = 0.0f;
    driver->setMatrix(MatrixKind::World, world);
    driver->applyMaterial(m_material);
    driver->drawMesh(m_geometry.get());
    // Puts the identity back so later drawing is not moved by this node's transform.
    driver->setMatrix(MatrixKind::World, CMat4::identity());
}

bool GWeatherParticlesNode::update(uint32_t elapsed) {
    // Without a texture, nothing is laid out and the update answers false.
    if (!m_atlasTexture)
        return false;
    // The drops that live on are moved and laid out in one pass over them;
    // those born after it are laid out on their own.
    reserveGeometry();
    const GeometryFrame frame = geometryFrame();
    advanceParticles(float(elapsed) * 0.001f, &frame);
    // Drops below this count were laid out during the advance; any that spawnParticles adds next
    // land at this index and above.
    const uint32_t survivors = m_count;
    if (m_enabled)
        spawnParticles(elapsed);
    else if (m_count == 0) {
        m_geometry->setPrimitiveCount(0);
        return false;
    }
    // Sizes the arrays again, this time for the newborn drops.
    reserveGeometry();
    writeQuads(frame, survivors);
    return true;
}

void GWeatherParticlesNode::spawnParticles(uint32_t dt) {
    const GWeatherConfiguration& c = m_configuration;
    // Nothing is born at no rate; the time is not kept for later either.
    if (c.pps <= 0)
        return;
    // Counts milliseconds towards the next birth. Example: 40 per second gives an interval of 25
    // ms, and 10 kept plus 15 elapsed makes 25, so one is due and 0 ms is kept.
    const int64_t accumulated = int64_t(m_accumulator) + int64_t(dt);
    const double interval = 1000.0 / double(c.pps);
    const int64_t due = int64_t(double(accumulated) / interval);
    if (due == 0) {
        m_accumulator = int32_t(accumulated);
        return;
    }
    // The leftover time is kept. Drops that are due but do not fit in Capacity are lost, not
    // postponed.
    m_accumulator = int32_t(accumulated - int64_t(interval * double(due)));
    const int64_t room = int64_t(Capacity) - int64_t(m_count);
    const uint32_t n = uint32_t(due < room ? due : room);
    if (n == 0)
        return;

    CRandom& random = m_random ? *m_random : *CEngineManagers::instance().getRandom();
    const float startScaleX = firstValue(c.scaleX);
    const float startScaleY = firstValue(c.scaleY);
    const float startAlpha = firstValue(c.colorA);
    // Drops start at y in [-20, emitRectangleYSize.x); only the x part of that pair is used.
    // Example: an x part of 100 gives y in [-20, 100).
    const float band = c.emitRectangleYSize.x + 20.0f;
    for (uint32_t i = 0; i < n; ++i) {
        Particle& p = m_particles[m_count++];
        p = Particle{};
        p.scaleX = startScaleX;
        p.scaleY = startScaleY;
        p.alpha = startAlpha;
        // Key 0 is already the start value, so every timeline follows on from key 1.
        p.nextScaleX = 1;
        p.nextScaleY = 1;
        p.nextAlpha = 1;
        const float lifetime = draw(random, c.particleLifetimeRange);
        // A lifetime that is not positive, including NaN, gets an age of 1, so the next advance
        // removes the drop.
        if (!(lifetime > 0.0f)) {
            p.age = 1.0f;
            continue;
        }
        p.age = 0.0f;
        // Age runs from 0 to 1 over the drawn lifetime in milliseconds. Example: 2000 ms gives a
        // rate of 0.5 per second.
        p.ageRate = 1000.0f / lifetime;
        p.position.x = draw(random, c.emitRectangleXSize);
        p.position.y = band == 0.0f ? -20.0f : -20.0f + random.nextFastFloat() * band;
        // The heading comes from the direction between the drop and the centre point, and is
        // wrapped into [0, 360). It sets both the velocity and the first drawn angle.
        const float heading = wrappedDegrees(270.0f - (c.centerPoint - p.position).angleInDegrees());
        p.angle = heading;
        const float speed = draw(random, c.particleVelRange);
        p.velocity = CVector2d(0.0f, speed);
        p.velocity.rotateDegrees(heading);
        p.angularVelocity = draw(random, c.particleAngularVelocityRange);
        // The sway runs across the velocity, with a length of 1.
        p.swayDirection = CVector2d(-p.velocity.y, p.velocity.x);
        p.swayDirection.normalize();
        p.swayAmplitude = draw(random, c.particleNormalDeltaRange);
        p.swayPeriod = truncateToInt(draw(random, c.particleNormalDeltaPeriodRange));
        // A random start in the period keeps drops from swaying in step.
        p.swayTime = random.nextInRange(0, p.swayPeriod);
        p.swayDivider = swayDivider(p.swayPeriod);
    }
}

namespace {

// Lays out one drop's quad: its corners around its swaying centre, turned by
// its angle, and its colour. Inlined into the update's loop over the drops.
#if defined(__GNUC__) || defined(__clang__)
[[gnu::always_inline]]
#endif
inline void
layOutDrop(const float* sines, const CColor* tinted, float width, float height,
           const GWeatherParticlesNode::Particle& p, BatchVertex* out) {
    float cx = p.position.x;
    float cy = p.position.y;
    // A period below 1 means no sway, since swayPhase needs a period of at least 1.
    if (p.swayPeriod >= 1) {
        const float s = p.scaleX * p.swayAmplitude * sines[swayPhase(p.swayTime, p.swayPeriod, p.swayDivider)];
        cx += s * p.swayDirection.x;
        cy += s * p.swayDirection.y;
    }
    // Half the atlas region's size, scaled by the drop's timelines.
    const float hx = p.scaleX * 0.5f * width;
    const float hy = 0.5f * p.scaleY * height;
    // The update keeps angles within [0, 360): whole degrees are the cut.
    const int32_t a = p.angle >= 0.0f && p.angle < 360.0f ? int32_t(p.angle) : wholeDegrees(p.angle);
    const float sn = sines[size_t(a)];
    // The cosine is read from the sine table a quarter turn on. Example: 300 degrees reads index
    // 30.
    const float cs = sines[size_t(a < 270 ? a + 90 : a - 270)];
    // A = (-hx, -hy) and B = (hx, -hy) turned by the angle.
    const float ax = -hx * cs + hy * sn;
    const float ay = -hx * sn - hy * cs;
    const float bx = hx * cs + hy * sn;
    const float by = hx * sn - hy * cs;
    const float alpha = p.alpha * 255.0f;
    // Clamps to 0..255 for the tint table. NaN fails the first test and gives 0.
    const uint32_t alphaByte = alpha > 0.0f ? (alpha < 255.0f ? uint32_t(alpha) : 255u) : 0u;
    const CColor color = tinted[alphaByte];
    out[0].x = cx + ax;
    out[0].y = cy + ay;
    out[1].x = cx + bx;
    out[1].y = cy + by;
    // Corners 2 and 3 mirror 0 and 1 through the centre, so the quad stays a rectangle at any
    // angle.
    out[2].x = cx - ax;
    out[2].y = cy - ay;
    out[3].x = cx - bx;
    out[3].y = cy - by;
    out[0].color = color;
    out[1].color = color;
    out[2].color = color;
    out[3].color = color;
}

} // namespace

// Moves and ages the drops without touching the geometry.
void GWeatherParticlesNode::updateParticles(float seconds) { advanceParticles(seconds, nullptr); }

void GWeatherParticlesNode::advanceParticles(float seconds, const GeometryFrame* frame) {
    const GWeatherConfiguration& c = m_configuration;
    // Sway time advances in whole milliseconds, truncated.
    const int32_t swayStep = truncateToInt(1000.0f * seconds);
    // The slopes are worked out once per update for all the drops.
    const TimelineSlopes scaleX(c.scaleX);
    const TimelineSlopes scaleY(c.scaleY);
    const TimelineSlopes alpha(c.colorA);
    // Without a frame, no quads are written.
    BatchVertex* const out = frame ? m_geometry->vertexArray().data() : nullptr;
    const float* const sines = frame ? frame->sines : nullptr;
    const CColor* const tinted = frame ? frame->tinted : nullptr;
    const float width = frame ? frame->width : 0.0f;
    const float height = frame ? frame->height : 0.0f;
    uint32_t i = 0;
    while (i < m_count) {
        Particle& p = m_particles[i];
        p.age += seconds * p.ageRate;
        if (p.age >= 1.0f) {
            // The last drop moves into this slot and is handled here in the same pass, without i
            // advancing. Drop order, and the slot of each quad, change with it.
            p = m_particles[--m_count];
            continue;
        }
        p.position.x += p.velocity.x * seconds;
        p.position.y += p.velocity.y * seconds;
        p.angle = wrappedDegrees(p.angle + p.angularVelocity * seconds);
        p.swayTime += swayStep;
        // Wraps to 0 rather than by the remainder. Example: a period of 1000 and a time of 990 +
        // 15 = 1005 give 0.
        if (p.swayTime > p.swayPeriod || p.swayTime < 0)
            p.swayTime = 0;
        scaleX.follow(p.age, p.scaleX, p.nextScaleX);
        scaleY.follow(p.age, p.scaleY, p.nextScaleY);
        alpha.follow(p.age, p.alpha, p.nextAlpha);
        if (out)
            layOutDrop(sines, tinted, width, height, p, out + size_t(i) * 4);
        ++i;
    }
}

// Lays out every drop from slot 0.
void GWeatherParticlesNode::rebuildGeometry() {
    reserveGeometry();
    writeQuads(geometryFrame(), 0);
}

void GWeatherParticlesNode::reserveGeometry() {
    // Two triangles per drop.
    m_geometry->setPrimitiveCount(m_count * 2);
    CArray<BatchVertex>& vertices = m_geometry->vertexArray();
    CArray<uint16_t>& indices = m_geometry->indexArray();
    // The arrays only grow, so UVs written once stay valid until the texture changes.
    if (vertices.size() < m_count * 4 || indices.size() < m_count * 6) {
        const uint32_t firstNew = vertices.size();
        while (vertices.size() < m_count * 4)
            vertices.push_back(BatchVertex{});
        while (indices.size() < m_count * 6) {
            // Each quad uses triangles (0, 1, 2) and (0, 2, 3) from its base vertex. Example: the
            // third quad has base 8, giving 8, 9, 10, 8, 10, 11.
            const uint16_t base = uint16_t((indices.size() / 6) * 4);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                      base, uint16_t(base + 2), uint16_t(base + 3)};
            (void)indices.append(quad, 6);
        }
        // Only the new vertices need UVs.
        writeTextureCorners(firstNew);
    }
}

GWeatherParticlesNode::GeometryFrame GWeatherParticlesNode::geometryFrame() {
    GeometryFrame frame;
    if (m_atlasTexture && m_atlasTexture->getImageTexture()) {
        const CRect& uv = m_atlasTexture->getTextureCoords();
        const auto& size = m_atlasTexture->getImageTexture()->getTextureSize();
        // The region's size in texels. Example: a UV width of 0.25 on a texture 512 wide gives
        // 128.
        frame.width = (uv.right - uv.left) * float(size.width);
        frame.height = (uv.bottom - uv.top) * float(size.height);
    }
    const CColor tint = getAbsoluteColor();
    // White of every alpha under the tint, worked out again only when the
    // tint changes.
    if (!m_tintedReady || m_tint != tint) {
        for (uint32_t alpha = 0; alpha < 256; ++alpha)
            m_tinted[alpha] = CColor((alpha << 24) | 0x00FFFFFFu).modulate(tint);
        m_tint = tint;
        m_tintedReady = true;
    }
    frame.tinted = m_tinted.data();
    frame.sines = sineTable().data();
    return frame;
}

// Writes the quads of drops first to m_count - 1; the arrays must already be sized by
// reserveGeometry.
void GWeatherParticlesNode::writeQuads(const GeometryFrame& frame, uint32_t first) {
    BatchVertex* const out = m_geometry->vertexArray().data();
    for (uint32_t k = first; k < m_count; ++k)
        layOutDrop(frame.sines, frame.tinted, frame.width, frame.height, m_particles[k], out + size_t(k) * 4);
}
