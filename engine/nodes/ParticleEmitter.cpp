/*
 * Defines the particle emitters. A base type holds a name, a births-per-second range, a lifetime
 * range and colour keys. A shaped layer draws each new particle's motion, colour and scale, and
 * two shapes pick where a particle is born. An emitter writes into a particle array it is given.
 * Each update turns elapsed time into a count of births and fills that many new records at the
 * array's end, up to its capacity. Settings move through a static property table per type and
 * through property bags, which get only non-default values. registerStandardEmitters adds both
 * shapes to a factory by type name.
 */
#include "engine/nodes/ParticleEmitter.h"

#include "engine/content/ContentType.h"
#include "engine/content/IContentManager.h"
#include "engine/core/CEmitterFactory.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/core/MathUtils.h"
#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataColor.h"
#include "engine/scene/CPropertyDataFloat.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyDataVector2d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"

#include <cmath>

// Scales nextFastFloat by the width, so max may lie below min. A zero width returns min without
// drawing, so it uses no random number.
float randomInRange(CRandom& random, float min, float max) {
    const float d = max - min;
    if (d == 0.0f)
        return min;
    return min + d * random.nextFastFloat();
}

// Same draw from a {min, max} pair, using the engine-wide generator.
float randomInRange(const CVector2d& range) {
    return randomInRange(*CEngineManagers::instance().getRandom(), range.x, range.y);
}

// Turns an angle into whole degrees in (-360, 360): rounded to nearest when round is set, else
// truncated toward zero, then reduced by fmod, which keeps the sign. E.g. 725.6 rounds to 726 and
// gives 6; -370.4 truncates to -370 and gives -10. NaN and infinities give 0.
int wholeDegrees(float degrees, bool round) {
    if (!std::isfinite(degrees))
        return 0;
    const float whole = round ? std::floor(degrees + 0.5f) : std::trunc(degrees);
    return static_cast<int>(std::fmod(whole, 360.0f));
}

namespace {

// writeProperties compares the base ranges against these and leaves a range out of the bag while
// it matches.
const CVector2d kDefaultPPS{10.0f, 10.0f};
const CVector2d kDefaultLifeTime{2000.0f, 3000.0f};
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// The field is left as it was when the key is absent, so a bag overrides only what it names.
void readRange(const CPropertyBag& bag, const char* key, CVector2d& field) {
    if (bag.contains(key))
        field = getPropertyVector2d(bag.get(key));
}

// Writes the range only when it differs from the fallback, which is {} unless given. A value equal
// to the fallback is simply not stored.
void writeRange(CPropertyBag& bag, const char* key, const CVector2d& value, const CVector2d& fallback = {}) {
    if (value.x != fallback.x || value.y != fallback.y)
        bag.setVector2d(key, value);
}

// Hex digits up to the first other character; a piece not starting with
// one reads 0.
uint32_t parseColourKey(const CString& piece) {
    // An empty piece also reads 0, since its first character is the terminator.
    const char* text = piece.c_str();
    const char c = text[0];
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    return digit ? parseHex(text) : 0;
}

// Seconds of a lifetime in ms, and the lifetime a drawn value stands for:
// negative or undefined values live 0 ms, huge ones the longest time there is.
uint32_t toLifetime(float drawn) {
    // The negated test also catches NaN, which fails every comparison, so NaN, zero and negatives
    // all give 0.
    if (!(drawn > 0.0f))
        return 0;
    // 4294967040 is 2^32 - 256, the largest float below 2^32; from there up the cast to uint32_t
    // would overflow, so the value is clamped.
    if (drawn >= 4294967040.0f)
        return 0xFFFFFF00u;
    return static_cast<uint32_t>(drawn);
}

} // namespace

// ---------------------------------------------------------------------------
// BaseEmitter

BaseEmitter::BaseEmitter(const CObjectName& contentName) : IContent(contentName, 0) {
    // Once a scheduler is set, the emitter's update runs at this interval; ParticleSystemNode
    // attaches it.
    setUpdateInterval(UpdateInterval);
}

// Detaches from any scheduler before the emitter goes away.
BaseEmitter::~BaseEmitter() { setScheduler(nullptr); }

const CStringW& BaseEmitter::getTypeName() const {
    static const CStringW name(u"BaseEmitter");
    return name;
}

const CStringW& BaseEmitter::getClassName() const { return BaseEmitter::getTypeName(); }

uint32_t BaseEmitter::getContentType() const { return ContentTypeParticleEmitter; }

BaseEmitter* BaseEmitter::createSame() const { return new BaseEmitter(getContentName()); }

// createSame is virtual, so the copy has the source's own type, and copyFrom then fills it through
// the most derived override.
IContent* BaseEmitter::clone() const {
    BaseEmitter* copy = createSame();
    copy->copyFrom(this);
    return copy;
}

// Copies settings only; the particle array, the origin and any generator set on the source are not
// taken.
void BaseEmitter::copyFrom(const BaseEmitter* source) {
    if (!source || source == this)
        return;
    m_name = source->m_name;
    m_ppsRange = source->m_ppsRange;
    m_lifeTimeRange = source->m_lifeTimeRange;
    m_colours = source->m_colours;
}

// The base emits nothing and reports true regardless.
bool BaseEmitter::update(uint32_t) { return true; }

// Falls back to the engine-wide generator when none was set on this emitter.
CRandom& BaseEmitter::random() const { return m_random ? *m_random : *CEngineManagers::instance().getRandom(); }

const CPropertyTable& BaseEmitter::getPropertyTable() const { return propertyTable(); }

// Built once on first use, starting from the base table so inherited properties stay reachable by
// name. Colour keys are not in the table; they move only through bags.
const CPropertyTable& BaseEmitter::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(CPropertyObject::propertyTable());
        t.add<&BaseEmitter::setNameProperty, &BaseEmitter::getNameProperty>("Name");
        t.add<&BaseEmitter::setPPSRangeProperty, &BaseEmitter::getPPSRangeProperty>("PPSRange");
        t.add<&BaseEmitter::setLifeTimeRangeProperty, &BaseEmitter::getLifeTimeRangeProperty>("LifeTimeRange");
        return t;
    }();
    return table;
}

void BaseEmitter::setNameProperty(const CRefHandle<IPropertyData>& value) { m_name = getPropertyString(value); }
CRefHandle<IPropertyData> BaseEmitter::getNameProperty() const { return CPropertyDataString::create(m_name); }
void BaseEmitter::setPPSRangeProperty(const CRefHandle<IPropertyData>& value) {
    m_ppsRange = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> BaseEmitter::getPPSRangeProperty() const { return CPropertyDataVector2d::create(m_ppsRange); }
void BaseEmitter::setLifeTimeRangeProperty(const CRefHandle<IPropertyData>& value) {
    m_lifeTimeRange = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> BaseEmitter::getLifeTimeRangeProperty() const {
    return CPropertyDataVector2d::create(m_lifeTimeRange);
}

void BaseEmitter::writeProperties(CPropertyBag& bag) const {
    if (!m_name.empty())
        bag.setString("Name", m_name);
    writeRange(bag, "PPSRange", m_ppsRange, kDefaultPPS);
    writeRange(bag, "LifeTimeRange", m_lifeTimeRange, kDefaultLifeTime);
    // All keys go out as one string: 8-digit hex groups with ';' between them, so two keys make
    // two groups and one separator.
    if (!m_colours.empty()) {
        CString text;
        for (uint32_t i = 0; i < m_colours.size(); ++i) {
            if (i)
                text += ";";
            text += CString::formatHex8(int(m_colours[i].value));
        }
        bag.setString("ColorsRange", text);
    }
}

void BaseEmitter::readProperties(const CPropertyBag& bag) {
    if (bag.contains("Name"))
        m_name = getPropertyString(bag.get("Name"));
    readRange(bag, "PPSRange", m_ppsRange);
    readRange(bag, "LifeTimeRange", m_lifeTimeRange);
    // Each piece becomes one key through parseColourKey and is appended after any keys already
    // held. A non-hex piece adds a key of 0 rather than being skipped.
    if (bag.contains("ColorsRange")) {
        const CArray<CString> pieces = getPropertyString(bag.get("ColorsRange")).splitString(';');
        for (uint32_t i = 0; i < pieces.size(); ++i)
            m_colours.push_back(CColor(parseColourKey(pieces[i])));
    }
}

// Reads until the closing ParticleEmitter element or the end of the stream. Each Properties
// element inside is parsed into a fresh bag bound to this content's manager and applied only if
// readXml succeeds; other elements are passed over.
void BaseEmitter::readFromXml(CXmlStreamReader* reader) {
    if (!reader)
        return;
    IContentManager* manager = getContentName().owner();
    while (reader->readNext()) {
        const int type = reader->nodeType();
        if (type == CXmlStreamReader::ElementEnd && reader->nodeName() == u"ParticleEmitter")
            return;
        if (type != CXmlStreamReader::Element || reader->nodeName() != u"Properties")
            continue;
        CRefHandle<CPropertyBag> bag = CPropertyBag::create(manager);
        if (bag->readXml(reader, true))
            readProperties(*bag);
    }
}

// ---------------------------------------------------------------------------
// ShapedEmitter

void ShapedEmitter::copyFrom(const BaseEmitter* source) {
    // Base fields are copied from any emitter. Shaped fields are copied only when the source is a
    // ShapedEmitter of the same type id, so a point emitter never takes a rectangle's motion
    // settings.
    BaseEmitter::copyFrom(source);
    const auto* shaped = dynamic_cast<const ShapedEmitter*>(source);
    if (!shaped || shaped == this || shaped->getTypeId() != getTypeId())
        return;
    velocityXRange = shaped->velocityXRange;
    velocityYRange = shaped->velocityYRange;
    velocityRotationAngleRange = shaped->velocityRotationAngleRange;
    accelerationXRange = shaped->accelerationXRange;
    accelerationYRange = shaped->accelerationYRange;
    angleRange = shaped->angleRange;
    angVelocityRange = shaped->angVelocityRange;
    colorStart = shaped->colorStart;
    colorEnd = shaped->colorEnd;
    colorVariation = shaped->colorVariation;
    scaleRange = shaped->scaleRange;
    scaleVariation = shaped->scaleVariation;
    startScaleTimeRange = shaped->startScaleTimeRange;
}

// Zero ranges, white colours, zero variations and a scale range of {1, 1} are left out. readShaped
// leaves each field it finds no key for unchanged.
void ShapedEmitter::writeShaped(CPropertyBag& bag) const {
    writeRange(bag, "VelocityXRange", velocityXRange);
    writeRange(bag, "VelocityYRange", velocityYRange);
    writeRange(bag, "VelocityRotationAngleRange", velocityRotationAngleRange);
    writeRange(bag, "AccelerationXRange", accelerationXRange);
    writeRange(bag, "AccelerationYRange", accelerationYRange);
    writeRange(bag, "AngleRange", angleRange);
    writeRange(bag, "AngVelocityRange", angVelocityRange);
    if (colorStart.value != kWhite)
        bag.setColor("ColorStart", colorStart);
    if (colorEnd.value != kWhite)
        bag.setColor("ColorEnd", colorEnd);
    if (colorVariation != 0.0f)
        bag.setFloat("ColorVariation", colorVariation);
    writeRange(bag, "ScaleRange", scaleRange, {1.0f, 1.0f});
    if (scaleVariation != 0.0f)
        bag.setFloat("ScaleVariation", scaleVariation);
    writeRange(bag, "StartScaleTimeRange", startScaleTimeRange);
}

void ShapedEmitter::readShaped(const CPropertyBag& bag) {
    readRange(bag, "VelocityXRange", velocityXRange);
    readRange(bag, "VelocityYRange", velocityYRange);
    readRange(bag, "VelocityRotationAngleRange", velocityRotationAngleRange);
    readRange(bag, "AccelerationXRange", accelerationXRange);
    readRange(bag, "AccelerationYRange", accelerationYRange);
    readRange(bag, "AngleRange", angleRange);
    readRange(bag, "AngVelocityRange", angVelocityRange);
    if (bag.contains("ColorStart"))
        colorStart = getPropertyColor(bag.get("ColorStart"));
    if (bag.contains("ColorEnd"))
        colorEnd = getPropertyColor(bag.get("ColorEnd"));
    if (bag.contains("ColorVariation"))
        colorVariation = getPropertyFloat(bag.get("ColorVariation"));
    readRange(bag, "ScaleRange", scaleRange);
    if (bag.contains("ScaleVariation"))
        scaleVariation = getPropertyFloat(bag.get("ScaleVariation"));
    readRange(bag, "StartScaleTimeRange", startScaleTimeRange);
}

// Each instantiation binds one field through a pointer to member, giving addShapedProperties a
// setter and getter per field.
template <CVector2d ShapedEmitter::*Field> void ShapedEmitter::setRange(const CRefHandle<IPropertyData>& value) {
    this->*Field = getPropertyVector2d(value);
}
template <CVector2d ShapedEmitter::*Field> CRefHandle<IPropertyData> ShapedEmitter::getRange() const {
    return CPropertyDataVector2d::create(this->*Field);
}
template <CColor ShapedEmitter::*Field> void ShapedEmitter::setColour(const CRefHandle<IPropertyData>& value) {
    this->*Field = getPropertyColor(value);
}
template <CColor ShapedEmitter::*Field> CRefHandle<IPropertyData> ShapedEmitter::getColour() const {
    return CPropertyDataColor::create(this->*Field);
}
template <float ShapedEmitter::*Field> void ShapedEmitter::setFloat(const CRefHandle<IPropertyData>& value) {
    this->*Field = getPropertyFloat(value);
}
template <float ShapedEmitter::*Field> CRefHandle<IPropertyData> ShapedEmitter::getFloat() const {
    return CPropertyDataFloat::create(this->*Field);
}

// Each shape's propertyTable calls this after adding its own entries, on top of the base table.
void ShapedEmitter::addShapedProperties(CPropertyTable& t) {
    using E = ShapedEmitter;
    t.add<&E::setRange<&E::velocityXRange>, &E::getRange<&E::velocityXRange>>("VelocityXRange");
    t.add<&E::setRange<&E::velocityYRange>, &E::getRange<&E::velocityYRange>>("VelocityYRange");
    t.add<&E::setRange<&E::velocityRotationAngleRange>, &E::getRange<&E::velocityRotationAngleRange>>(
        "VelocityRotationAngleRange");
    t.add<&E::setRange<&E::accelerationXRange>, &E::getRange<&E::accelerationXRange>>("AccelXRange");
    t.add<&E::setRange<&E::accelerationYRange>, &E::getRange<&E::accelerationYRange>>("AccelYRange");
    t.add<&E::setRange<&E::angleRange>, &E::getRange<&E::angleRange>>("AngleRange");
    t.add<&E::setRange<&E::angVelocityRange>, &E::getRange<&E::angVelocityRange>>("AngVelocityRange");
    t.add<&E::setColour<&E::colorStart>, &E::getColour<&E::colorStart>>("ColorStart");
    t.add<&E::setColour<&E::colorEnd>, &E::getColour<&E::colorEnd>>("ColorEnd");
    t.add<&E::setFloat<&E::colorVariation>, &E::getFloat<&E::colorVariation>>("ColorVariation");
    t.add<&E::setRange<&E::scaleRange>, &E::getRange<&E::scaleRange>>("ScaleRange");
    t.add<&E::setFloat<&E::scaleVariation>, &E::getFloat<&E::scaleVariation>>("ScaleVariation");
    t.add<&E::setRange<&E::startScaleTimeRange>, &E::getRange<&E::startScaleTimeRange>>("StartScaleTimeRange");
}

// Returns false when no particle array is set. Otherwise elapsed ms add to an accumulator, a rate
// is drawn afresh from the PPS range on each call, and every whole period of 1000 / rate ms in the
// accumulator is one birth. E.g. a rate of 10 gives a 100 ms period; 250 ms accumulated makes 2
// births and leaves 50.
bool ShapedEmitter::update(uint32_t elapsed) {
    if (!m_particles)
        return false;
    CRandom& random = this->random();
    accumulator += float(elapsed);
    const float pps = randomInRange(random, m_ppsRange);
    // The accumulator has already grown, so time spent at a non-positive or NaN rate is kept and
    // turns into births once the rate is positive.
    if (!(pps > 0.0f))
        return true; // no rate (or a negative one): nothing is born
    const float period = float(1000.0 / double(pps));
    // Divided in single precision: 3 per second over 1000 ms makes 3, where
    // the exact quotient (2.9999999...) would make 2.
    const float due = accumulator / period;
    if (!(due >= 1.0f))
        return true;
    // Beyond the array's capacity the count no longer matters.
    const uint32_t n = due >= 4.0e9f ? 4000000000u : uint32_t(due);
    // Time is taken off for all n births even when fewer fit, so births beyond capacity are
    // dropped, not deferred.
    accumulator -= float(n) * period;
    const uint32_t used = m_particles->size();
    // Births fill only the free tail up to capacity; the array is never grown past it.
    const uint32_t room = m_particles->capacity() - used;
    const uint32_t born = n < room ? n : room;
    // The new records follow the live ones and are written in place by birth.
    m_particles->setSize(used + born);
    Particle* p = m_particles->data() + used;
    for (uint32_t i = 0; i < born; ++i)
        birth(p[i], random);
    return true;
}

// Fills one new record: its place is the origin plus the shape's drawOffset, and each motion value
// is drawn from its own range.
void ShapedEmitter::birth(Particle& p, CRandom& random) const {
    const CVector2d offset = drawOffset(random);
    p.age = 0;
    p.lifetime = toLifetime(randomInRange(random, m_lifeTimeRange));
    p.posX = m_origin.x + offset.x;
    p.posY = m_origin.y + offset.y;
    CVector2d velocity(randomInRange(random, velocityXRange), randomInRange(random, velocityYRange));
    // The velocity is turned only when the range is non-zero, and only by a rounded whole-degree
    // angle.
    if (velocityRotationAngleRange.x != 0.0f || velocityRotationAngleRange.y != 0.0f)
        velocity.rotateWholeDegrees(wholeDegrees(randomInRange(random, velocityRotationAngleRange), true));
    p.velX = velocity.x;
    p.velY = velocity.y;
    p.accX = randomInRange(random, accelerationXRange);
    p.accY = randomInRange(random, accelerationYRange);
    p.angle = randomInRange(random, angleRange);
    p.angVel = randomInRange(random, angVelocityRange);
    p.angAcc = 0.0f;
    p.colour = CColorf(colorStart);
    // colourStep is per second, so the linear fade reaches colorEnd as the life ends. E.g. 2000 ms
    // with alpha going from 1 to 0 gives -0.5 per second; a 0 ms life gets no step.
    const float seconds = float(p.lifetime) * 0.001f;
    if (seconds > 0.0f) {
        const CColorf end(colorEnd);
        p.colourStep = CColorf((end.r - p.colour.r) / seconds, (end.g - p.colour.g) / seconds,
                               (end.b - p.colour.b) / seconds, (end.a - p.colour.a) / seconds);
    } else {
        p.colourStep = CColorf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const float start = drawStartScale(random);
    p.scale = p.startScale = start;
    // Grow time in ms, during which the node ramps scale up to the start scale. A negative or NaN
    // draw, or one not shorter than the lifetime, turns growing off.
    float grow = randomInRange(random, startScaleTimeRange);
    if (grow < 0.0f || grow >= float(p.lifetime) || !(grow == grow))
        grow = 0.0f;
    p.growCountdown = p.growTime = grow;
    // The speed spreads the change over the rest of the life, so scale reaches scaleRange.y at its
    // end. E.g. a 3000 ms life, 1000 ms grow, start 0.5 and scaleRange.y 1.5 give 0.5 per second
    // over 2 s.
    const float rest = (float(p.lifetime) - grow) * 0.001f;
    p.scaleSpeed = rest > 0.0f ? (scaleRange.y - start) / rest : 0.0f;
}

// ---------------------------------------------------------------------------
// PointEmitter

const CStringW& PointEmitter::getTypeName() const {
    static const CStringW name(u"PointEmitter");
    return name;
}
const CStringW& PointEmitter::getClassName() const { return PointEmitter::getTypeName(); }
BaseEmitter* PointEmitter::createSame() const { return new PointEmitter(getContentName()); }

const CPropertyTable& PointEmitter::getPropertyTable() const { return propertyTable(); }

// The point shape adds its radius entry, then the shared shaped entries.
const CPropertyTable& PointEmitter::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseEmitter::propertyTable());
        t.add<&PointEmitter::setRadiusProperty, &PointEmitter::getRadiusProperty>("RadiusRange");
        addShapedProperties(t);
        return t;
    }();
    return table;
}

void PointEmitter::setRadiusProperty(const CRefHandle<IPropertyData>& value) {
    radiusRange = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> PointEmitter::getRadiusProperty() const { return CPropertyDataVector2d::create(radiusRange); }

// The radius is copied only from another PointEmitter.
void PointEmitter::copyFrom(const BaseEmitter* source) {
    ShapedEmitter::copyFrom(source);
    const auto* point = dynamic_cast<const PointEmitter*>(source);
    if (point && point != this)
        radiusRange = point->radiusRange;
}

void PointEmitter::writeProperties(CPropertyBag& bag) const {
    BaseEmitter::writeProperties(bag);
    writeRange(bag, "RadiusRange", radiusRange);
    writeShaped(bag);
}

void PointEmitter::readProperties(const CPropertyBag& bag) {
    BaseEmitter::readProperties(bag);
    readRange(bag, "RadiusRange", radiusRange);
    readShaped(bag);
}

// Places the birth at distance r in one of 360 whole-degree directions, so births fall on a ring
// between the radius range's bounds. The table entry 90 degrees ahead serves as the cosine. A
// non-positive or NaN radius gives the origin itself.
CVector2d PointEmitter::drawOffset(CRandom& random) const {
    const float r = randomInRange(random, radiusRange);
    if (!(r > 0.0f))
        return {};
    const uint32_t d = random.nextFast() % 360u;
    const auto& sine = sineTable();
    return {r * sine[(d + 90u) % 360u], r * sine[d]};
}

// ---------------------------------------------------------------------------
// RectangleEmitter

const CStringW& RectangleEmitter::getTypeName() const {
    static const CStringW name(u"RectangleEmitter");
    return name;
}
const CStringW& RectangleEmitter::getClassName() const { return RectangleEmitter::getTypeName(); }
BaseEmitter* RectangleEmitter::createSame() const { return new RectangleEmitter(getContentName()); }

const CPropertyTable& RectangleEmitter::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& RectangleEmitter::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseEmitter::propertyTable());
        t.add<&RectangleEmitter::setXRangeProperty, &RectangleEmitter::getXRangeProperty>("XRange");
        t.add<&RectangleEmitter::setYRangeProperty, &RectangleEmitter::getYRangeProperty>("YRange");
        addShapedProperties(t);
        return t;
    }();
    return table;
}

void RectangleEmitter::setXRangeProperty(const CRefHandle<IPropertyData>& value) {
    xRange = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> RectangleEmitter::getXRangeProperty() const { return CPropertyDataVector2d::create(xRange); }
void RectangleEmitter::setYRangeProperty(const CRefHandle<IPropertyData>& value) {
    yRange = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> RectangleEmitter::getYRangeProperty() const { return CPropertyDataVector2d::create(yRange); }

void RectangleEmitter::copyFrom(const BaseEmitter* source) {
    ShapedEmitter::copyFrom(source);
    const auto* rectangle = dynamic_cast<const RectangleEmitter*>(source);
    if (rectangle && rectangle != this) {
        xRange = rectangle->xRange;
        yRange = rectangle->yRange;
    }
}

void RectangleEmitter::writeProperties(CPropertyBag& bag) const {
    BaseEmitter::writeProperties(bag);
    writeRange(bag, "XRange", xRange);
    writeRange(bag, "YRange", yRange);
    writeShaped(bag);
}

void RectangleEmitter::readProperties(const CPropertyBag& bag) {
    BaseEmitter::readProperties(bag);
    readRange(bag, "XRange", xRange);
    readRange(bag, "YRange", yRange);
    readShaped(bag);
}

// Births fall in a rectangular ring: with .x below .y, xRange.x and yRange.x are inner half sizes
// and the .y values outer ones. One of four sides is picked; its band spans inner to outer on one
// axis and the full outer span on the other. E.g. xRange {10, 20}, yRange {5, 15}, side 1: x in
// 10..20 and y in -15..15; side 3 mirrors x to -10..-20.
CVector2d RectangleEmitter::drawOffset(CRandom& random) const {
    const uint32_t side = random.nextFast() % 4u;
    CVector2d offset;
    switch (side) {
    case 0:
        offset.x = randomInRange(random, -xRange.y, xRange.y);
        offset.y = randomInRange(random, yRange.x, yRange.y);
        break;
    case 1:
        offset.x = randomInRange(random, xRange.x, xRange.y);
        offset.y = randomInRange(random, -yRange.y, yRange.y);
        break;
    case 2:
        offset.x = randomInRange(random, -xRange.y, xRange.y);
        offset.y = randomInRange(random, -yRange.x, -yRange.y);
        break;
    default:
        offset.x = randomInRange(random, -xRange.x, -xRange.y);
        offset.y = randomInRange(random, -yRange.y, yRange.y);
        break;
    }
    return offset;
}

// ---------------------------------------------------------------------------

namespace {

template <class T> BaseEmitter* createEmitterOf(const CObjectName& name) { return new T(name); }

} // namespace

// A type is added only if missing, so calling this again keeps any creator already registered
// under that name.
void registerStandardEmitters(CEmitterFactory& factory) {
    if (!factory.hasEmitterType(u"PointEmitter"))
        factory.registerEmitterType(u"PointEmitter", &createEmitterOf<PointEmitter>);
    if (!factory.hasEmitterType(u"RectangleEmitter"))
        factory.registerEmitterType(u"RectangleEmitter", &createEmitterOf<RectangleEmitter>);
}
