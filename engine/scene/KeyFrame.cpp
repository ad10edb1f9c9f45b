/*
 * Drives named properties of a target node through a timed list of keys. load reads the Properties
 * bag and the keys from XML, drops entries and jumps it cannot use, and lets each pair of
 * neighbouring key values prepare for interpolation; resetValues and bind then build one track per
 * property with a working value and the target's setter. Each update scales the elapsed time by
 * the speed, advance moves the current key forward through any jumps, and interpolateSegment or
 * setToKey writes the values through the setters. The held segment caches the two keys' values so
 * that ticks inside one segment touch neither the keys nor the table, and any change to the keys
 * releases it.
 */
#include "engine/scene/KeyFrame.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CStringW.h"
#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataColor.h"
#include "engine/scene/CPropertyDataContent.h"
#include "engine/scene/CPropertyDataFloat.h"
#include "engine/scene/CPropertyDataVector3d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/IPropertyData.h"
#include "engine/scene/PropertyValues.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

// The base gets DefaultPeriod, the same interval m_period starts with, so a fresh key and the base
// agree before any setPeriod.
KeyFrame::KeyFrame() : Animator(DefaultPeriod) {}

KeyFrame::~KeyFrame() = default;

const CStringW& KeyFrame::getTypeName() const {
    static const CStringW name(u"KeyFrame");
    return name;
}

const CStringW& KeyFrame::getClassName() const { return KeyFrame::getTypeName(); }

// m_period keeps the value as given, so save writes it back unchanged, while the update interval
// takes 0 for a negative period.
void KeyFrame::setPeriod(int32_t period) {
    m_period = period;
    setUpdateInterval(period < 0 ? 0u : uint32_t(period));
}

// The base runs first so that bind sees the new node through getTarget. Only a non-null node with
// loaded Properties rebinds the setters and rewinds to key 0 at time 0; otherwise the position is
// left as it was.
void KeyFrame::setTarget(BaseNode* node) {
    Animator::setTarget(node);
    if (!node || !m_properties)
        return;
    bind();
    m_current = 0;
    m_currentTime = 0.0f;
}

// Drops the held segment because the cleared tracks no longer point at any key values. The setters
// stay null until bind, so resetValues must be followed by bind before anything is applied.
void KeyFrame::resetValues() {
    m_tracks.clear();
    m_segment = NoSegment;
    if (!m_properties)
        return;
    m_tracks.reserve(uint32_t(m_properties->getCount()));
    for (int j = 0; j < m_properties->getCount(); ++j) {
        const CRefHandle<IPropertyData> value = m_properties->getValueAt(j);
        // A null bag entry gives a null working value; setToKey and interpolateSegment skip such
        // tracks or leave them null.
        m_tracks.push_back(Track{value ? value->clone() : CRefHandle<IPropertyData>(), nullptr, nullptr, nullptr});
    }
}

// Each track is matched by its Properties name through indexOf; -1 (no entry of that name) leaves
// a null setter. With no target or no Properties every setter becomes null.
void KeyFrame::bind() {
    BaseNode* target = getTarget();
    const CPropertyTable* table = target && m_properties ? &target->getPropertyTable() : nullptr;
    for (uint32_t j = 0; j < m_tracks.size(); ++j) {
        const int position = table ? table->indexOf(m_properties->getNameAt(int(j))) : -1;
        m_tracks[j].setter = position >= 0 ? table->getAt(position).setter : nullptr;
    }
}

// A track with no target or no setter is never written, so unmatched names are carried along
// silently.
void KeyFrame::applyTrack(BaseNode* target, uint32_t index) const {
    const Track& track = m_tracks[index];
    if (target && track.setter)
        track.setter(target, track.value);
}

// Every mark starts at -1, meaning that key has not been landed on during the current advance.
void KeyFrame::sizeCycleMarks() {
    m_landedAt.clear();
    m_landedAt.reserve(m_keys.size());
    for (uint32_t k = 0; k < m_keys.size(); ++k)
        m_landedAt.push_back(-1.0);
}

// For example 12.7 ms gives 12 and -3.0 ms gives 0, so a segment never sees a negative elapsed
// time.
uint32_t KeyFrame::elapsedInSegment() const {
    const int whole = truncateToInt(m_currentTime);
    return whole > 0 ? uint32_t(whole) : 0u;
}

// A key's t is the time since the previous key, so summing t for keys 0 through m_current gives
// the time at which the current key was reached. Keys with t 0, 100, 50, current key 1 and 20 ms
// into it give 0 + 100 + 20 = 120. After a jump this is the position along the key list, not the
// total time played.
float KeyFrame::getTime() const {
    int64_t passed = 0;
    for (uint32_t k = 0; k <= m_current && k < m_keys.size(); ++k)
        passed += m_keys[k].t;
    return m_currentTime + float(passed);
}

// Summed in 64 bits and clamped, so many long keys report INT32_MAX rather than wrapping negative.
int32_t KeyFrame::getDuration() const {
    int64_t total = 0;
    for (const Key& key : m_keys)
        total += key.t;
    return total > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(total);
}

void KeyFrame::setKeyTime(uint32_t index, int32_t t) {
    if (index >= m_keys.size())
        return;
    m_keys[index].t = t < 0 ? 0 : t;
    // The held segment may cache this key's old length, so it is released and rebuilt on the next
    // interpolation.
    m_segment = NoSegment;
}

void KeyFrame::clearCycleMarks() {
    for (double& mark : m_landedAt)
        mark = -1.0;
}

bool KeyFrame::advance() {
    // Most ticks stay within the held segment: no key is reached there.
    if (m_current == m_segment && m_currentTime < float(m_segmentLength))
        return false;
    const uint32_t count = m_keys.size();
    bool looped = false;
    // Backward jumps can cycle: landing on a key a second time closes a
    // cycle, which is dropped whole from the remaining time (and ends the
    // advance when it takes no time at all). The time consumed is summed in
    // double: at large times subtracting a short key from the float time
    // changes nothing.
    if (m_landedAt.size() != count)
        sizeCycleMarks();
    bool marksClear = false;
    double consumed = 0.0;
    // Stops at the last key: time beyond it stays in m_currentTime, which update treats as the
    // end.
    while (m_current + 1 < count && m_currentTime >= float(m_keys[m_current + 1].t)) {
        const uint32_t reached = m_current + 1;
        const int32_t t = m_keys[reached].t;
        m_currentTime -= float(t);
        consumed += t;
        m_current = reached;
        const int32_t g = m_keys[reached].g;
        if (g == -1)
            continue;
        m_current = uint32_t(g);
        // A jump to the reached key itself or to a later key cannot start a cycle, so it needs no
        // marks.
        if (uint32_t(g) >= reached)
            continue;
        looped = true;
        // Marks are cleared lazily, once per advance and only when a backward jump happens, so
        // plain forward ticks never touch them.
        if (!marksClear) {
            clearCycleMarks();
            marksClear = true;
        }
        // Keys t 0, 100, 100 with key 2 jumping to 0, at key 0 with 1000 ms: the first jump marks
        // key 0 at 200 consumed with 800 left; the second comes at 400 consumed with 600 left, so
        // the cycle is 200 and the remainder becomes fmod(600, 200) = 0, leaving key 0 at time 0,
        // the same as 1000 mod 200.
        if (m_landedAt[uint32_t(g)] >= 0.0) {
            const double cycle = consumed - m_landedAt[uint32_t(g)];
            // A cycle whose keys all have t 0 would repeat for ever without consuming time, so the
            // advance stops at the jump target with the time left over.
            if (cycle <= 0.0)
                break;
            m_currentTime = float(std::fmod(double(m_currentTime), cycle));
            // After the cycle is dropped, marks from before it would give wrong lengths, so
            // counting starts again from this landing.
            clearCycleMarks();
        }
        m_landedAt[uint32_t(g)] = consumed;
    }
    return looped;
}

namespace {

// Copies through getValue and setValue only when both values are of the Data type; otherwise
// nothing changes and false lets the next type be tried.
template <class Data> bool takeValue(IPropertyData* held, const IPropertyData* wanted) {
    auto* to = dynamic_cast<Data*>(held);
    const auto* from = dynamic_cast<const Data*>(wanted);
    if (!to || !from)
        return false;
    to->setValue(from->getValue());
    return true;
}

// An animation reaching a key: the value held since the last key takes the
// key's value, as a copy of it would hold it, when it is of the same kind,
// one of the kinds animations step through (pictures, colours, positions,
// numbers), and nothing else holds it. False when a copy is needed.
bool takeValueInPlace(IPropertyData* held, const IPropertyData* wanted) {
    // A reference count of 1 means the track alone holds the value, so changing it in place alters
    // no key value and nothing shared. Both the C++ type and the engine type id must match.
    if (!held || !wanted || held->referenceCount() != 1 || typeid(*held) != typeid(*wanted) ||
        held->getTypeId() != wanted->getTypeId())
        return false;
    // For content the manager is copied along with the content; the result of setContent is not
    // checked.
    if (auto* content = dynamic_cast<CPropertyDataContent*>(held)) {
        const auto* source = static_cast<const CPropertyDataContent*>(wanted);
        (void)content->setContent(source->getContent());
        content->setContentManager(source->getContentManager());
        return true;
    }
    return takeValue<CPropertyDataColor>(held, wanted) || takeValue<CPropertyDataVector3d>(held, wanted) ||
           takeValue<CPropertyDataFloat>(held, wanted);
}

} // namespace

// Nothing happens before load or for an index past the last key. Tracks without a setter keep
// their old value.
void KeyFrame::setToKey(uint32_t index) {
    if (!m_properties || index >= m_keys.size())
        return;
    BaseNode* target = getTarget();
    const Key& key = m_keys[index];
    for (uint32_t j = 0; j < m_tracks.size(); ++j) {
        if (!m_tracks[j].setter)
            continue;
        const IPropertyData* wanted = j < key.values.size() ? key.values[j].get() : nullptr;
        CRefHandle<IPropertyData>& value = m_tracks[j].value;
        // The working value must never be a key's own value, since interpolation writes into it; a
        // fresh clone is taken whenever the in-place copy cannot be made, and a key without a
        // value at j leaves the track null.
        if (!takeValueInPlace(value.get(), wanted))
            value = wanted ? wanted->clone() : CRefHandle<IPropertyData>();
        applyTrack(target, j);
    }
}

// The end pointers are raw pointers into m_keys, valid only while the keys are unchanged;
// setKeyTime and load reset m_segment for that reason.
void KeyFrame::holdSegment(uint32_t index) {
    const Key& from = m_keys[index];
    const Key& to = m_keys[index + 1];
    for (uint32_t j = 0; j < m_tracks.size(); ++j) {
        m_tracks[j].start = j < from.values.size() ? from.values[j].get() : nullptr;
        m_tracks[j].end = j < to.values.size() ? to.values[j].get() : nullptr;
    }
    m_segment = index;
    m_segmentLength = to.t;
    m_segmentEasing = to.i;
}

void KeyFrame::interpolateSegment(uint32_t index, uint32_t elapsed) {
    if (!m_properties)
        return;
    // At the last key or with no time elapsed, the exact values of key `index` are shown.
    if (index + 1 >= m_keys.size() || elapsed == 0) {
        setToKey(index);
        return;
    }
    if (index != m_segment)
        holdSegment(index);
    const uint32_t length = uint32_t(m_segmentLength);
    // Clamped to the segment length: with a length of 100 and 130 ms elapsed, done is 100 and the
    // next key's values are set. A zero-length segment always takes this path, so the ratio below
    // never divides by zero.
    const uint32_t done = elapsed < length ? elapsed : length;
    if (done == length) {
        setToKey(index + 1);
        return;
    }
    const int32_t easing = m_segmentEasing;
    // A hold segment keeps whatever values are already shown until its end key is reached.
    if (easing == HoldThenJump)
        return;
    BaseNode* target = getTarget();
    // For example 25 ms into a 100 ms segment gives a ratio of 0.25.
    const float ratio = float(done) / float(length);
    for (uint32_t j = 0; j < m_tracks.size(); ++j) {
        const Track& track = m_tracks[j];
        IPropertyData* current = track.value.get();
        if (!track.setter || !track.start || !track.end || !current)
            continue;
        // Easing 0 is linear and 1 to MaxEasing pick a curve. The start value writes the blended
        // value into the track's own value, and the setter runs only when it reports a change.
        const bool changed = easing == 0 ? track.start->interpolate(track.end, current, ratio)
                                         : track.start->interpolateEased(track.end, current, ratio, unsigned(easing));
        if (changed)
            applyTrack(target, j);
    }
}

void KeyFrame::apply(int32_t time, bool applyValues) {
    int64_t start = time;
    // Time 0 means the configured TimeShift; any other time ignores it.
    if (start == 0) {
        start = m_timeShift;
        if (m_timeShift < 0) {
            const int32_t total = getDuration();
            CRandom* random = CEngineManagers::instance().getRandom();
            // A random start lies in 1..total: with a total of 500, nextFast() % 500 gives 0..499,
            // plus 1. With no random source or a zero duration it starts at 0.
            start = total > 0 && random ? int64_t(random->nextFast() % uint32_t(total)) + 1 : 0;
        }
    }
    if (start < 0)
        start = 0;
    m_currentTime = float(start);
    // Always replays from key 0, so jumps and cycles are resolved the same way as in normal play.
    m_current = 0;
    advance();
    if (!applyValues || !m_properties)
        return;
    // Landing inside a hold segment needs the current key's values set directly:
    // interpolateSegment would leave a hold segment's values untouched.
    if (m_currentTime > 0.0f && m_current + 1 < m_keys.size() && m_keys[m_current + 1].i == HoldThenJump)
        setToKey(m_current);
    else
        interpolateSegment(m_current, elapsedInSegment());
}

bool KeyFrame::update(uint32_t elapsed) {
    CUpdateScheduler* scheduler = getScheduler();
    // Without a target, a scheduler or any elapsed time nothing moves, and true is returned.
    if (!getTarget() || !scheduler || elapsed == 0)
        return true;
    const uint32_t before = m_current;
    // At speed 2, a 20 ms tick moves the animation 40 ms.
    m_currentTime += m_speed * float(elapsed);
    const bool looped = advance();
    bool ended = false;
    if (m_current + 1 < m_keys.size()) {
        // Staying in the same segment, or entering one that interpolates, interpolates; entering a
        // hold segment sets the current key's values once, which the hold then keeps.
        if (m_current == before || m_keys[m_current + 1].i != HoldThenJump)
            interpolateSegment(m_current, elapsedInSegment());
        else
            setToKey(m_current);
    } else {
        // At the last key the final values are set, the key leaves its scheduler and the run
        // counts as ended.
        setToKey(m_current);
        setScheduler(nullptr);
        ended = true;
    }
    // Reported only on a loop or at the end, with the time past the reached key truncated to whole
    // milliseconds.
    if (isReportPending() && (looped || ended))
        report(truncateToInt(m_currentTime), looped);
    // The report may have restarted or stopped this key: keep the entry only
    // while the key is still registered here.
    return getScheduler() == scheduler;
}

void KeyFrame::stop(bool complete, bool notify) {
    // Only when not already on the last key: there its values are already shown.
    if (complete && m_current + 1 < m_keys.size())
        setToKey(m_keys.size() - 1);
    Animator::stop(complete, notify);
}

void KeyFrame::load(CXmlStreamReader* reader, IContentManager* contentManager, const CStringW& elementName) {
    // Everything read before is dropped first; with a null reader the key ends with no keys and no
    // Properties, and its period and shift keep their earlier values.
    m_keys.clear();
    m_properties.reset();
    m_tracks.clear();
    m_segment = NoSegment;
    if (!reader)
        return;
    // Missing attributes give DefaultPeriod and 0.
    setPeriod(reader->attributeInt("Period", DefaultPeriod));
    m_timeShift = reader->attributeInt("TimeShift", 0);
    // A self-closing key element has nothing inside; reading on would take
    // the elements that follow it.
    if (reader->isSelfClosing())
        return;
    static const CStringW propertiesName(u"Properties");
    static const CStringW keyName(u"KeyFrame");
    // Per Properties entry, the number its key values carry in the file
    // ("Value" followed by it).
    CArray<int> columns;
    while (reader->readNext()) {
        const int type = reader->nodeType();
        // Reading ends at the end element named `elementName`, so the elements that follow are
        // left for the caller.
        if (type == CXmlStreamReader::ElementEnd && reader->nodeName() == elementName)
            break;
        if (type != CXmlStreamReader::Element)
            continue;
        if (reader->nodeName() == propertiesName) {
            m_properties.reset(new CPropertyBag(contentManager));
            static_cast<void>(m_properties->readXml(reader, true, propertiesName));
            // Entries of a type that is not registered hold no value: the bag
            // would not write them back, so the key drops them, and its values
            // keep their numbers when saved and read again.
            columns.clear();
            // j indexes the bag, which shrinks on each removal, while column counts every entry
            // read. Entries A, B (unregistered), C give columns 0 and 2, so C's values are read
            // from Value2.
            for (int j = 0, column = 0; j < m_properties->getCount(); ++column) {
                if (m_properties->getValueAt(j)) {
                    columns.push_back(column);
                    ++j;
                } else {
                    m_properties->removeAt(j);
                }
            }
        } else if (reader->nodeName() == keyName) {
            Key key;
            // Negative lengths would let an advance run backwards for ever.
            key.t = reader->attributeInt("t", 0);
            if (key.t < 0)
                key.t = 0;
            // Jumps are checked only after all keys are read, since a forward jump needs the final
            // count.
            key.g = reader->attributeInt("g", -1);
            key.i = reader->attributeInt("i", HoldThenJump);
            // Missing or out-of-range interpolation values become HoldThenJump.
            if (key.i < HoldThenJump || key.i > MaxEasing)
                key.i = HoldThenJump;
            // A key read before any Properties element gets no values.
            if (m_properties) {
                for (int j = 0; j < m_properties->getCount(); ++j) {
                    CRefHandle<IPropertyData> value;
                    if (const CRefHandle<IPropertyData> entry = m_properties->getValueAt(j)) {
                        value = entry->clone();
                        CStringW attributeName(u"Value");
                        attributeName += columns[uint32_t(j)];
                        // The clone of the bag entry gives the value its kind before the attribute
                        // text is parsed into it.
                        value->fromStringW(reader->attribute(attributeName));
                    }
                    key.values.push_back(value);
                }
            }
            m_keys.push_back(key);
        }
    }
    // A jump to a key that does not exist is dropped.
    for (Key& key : m_keys)
        if (key.g < -1 || key.g >= int64_t(m_keys.size()))
            key.g = -1;
    // Pairs values by position only where both neighbouring keys have one.
    for (uint32_t k = 1; k < m_keys.size(); ++k) {
        const Key& previous = m_keys[k - 1];
        const Key& next = m_keys[k];
        for (uint32_t j = 0; j < previous.values.size() && j < next.values.size(); ++j)
            if (previous.values[j] && next.values[j])
                previous.values[j]->prepareInterpolation(next.values[j].get());
    }
    // Marks, tracks and setters are rebuilt for the new keys and bound to the target already set,
    // and the animation rewinds.
    sizeCycleMarks();
    resetValues();
    bind();
    m_current = 0;
    m_currentTime = 0.0f;
}

// Nothing is written without a writer.
void KeyFrame::save(CXmlStreamWriter* writer, const CStringW& elementName) const {
    if (!writer)
        return;
    CStringW names[2];
    CStringW values[2];
    int extra = 0;
    // Only attributes that differ from their defaults are passed to saveStart, so at most two are
    // written.
    if (m_period != DefaultPeriod) {
        names[extra] = u"Period";
        values[extra] = CStringW(m_period);
        ++extra;
    }
    if (m_timeShift != 0) {
        names[extra] = u"TimeShift";
        values[extra] = CStringW(m_timeShift);
        ++extra;
    }
    saveStart(writer, elementName, names, values, extra);
    // An empty bag is left out; load then gives the keys no values.
    if (m_properties && m_properties->getCount() > 0)
        static_cast<void>(m_properties->writeXml(writer, false, CStringW(u"Properties"), true));
    // Every key is written, values or not: a key that only times the
    // animation keeps its length.
    for (const Key& key : m_keys) {
        CArray<CStringW> keyNames;
        CArray<CStringW> keyValues;
        keyNames.push_back(CStringW(u"t"));
        keyValues.push_back(CStringW(key.t));
        // The jump and the interpolation are written only when not at their defaults, which load
        // restores when they are missing.
        if (key.g != -1) {
            keyNames.push_back(CStringW(u"g"));
            keyValues.push_back(CStringW(key.g));
        }
        if (key.i != HoldThenJump) {
            keyNames.push_back(CStringW(u"i"));
            keyValues.push_back(CStringW(key.i));
        }
        for (uint32_t j = 0; j < key.values.size(); ++j) {
            // Values are numbered by their position, which after load's dropping matches the
            // Properties entries written above.
            CStringW valueName(u"Value");
            valueName += int(j);
            keyNames.push_back(valueName);
            keyValues.push_back(getPropertyStringW(key.values[j]));
        }
        writer->openElement(u"KeyFrame", true, keyNames, keyValues);
        writer->newLine();
    }
    saveEnd(writer, elementName);
}

// Copies the name, period and shift; the copy has no target, so its setters stay unbound until
// setTarget.
CRefHandle<Animator> KeyFrame::clone() const {
    KeyFrame* copy = new KeyFrame();
    copy->setName(getName());
    copy->setPeriod(m_period);
    copy->m_timeShift = m_timeShift;
    if (m_properties)
        copy->m_properties = m_properties->clone();
    copy->resetValues();
    // Copying the key list copies the handles, so both animators hold the same key value objects.
    copy->m_keys = m_keys;
    copy->sizeCycleMarks();
    return CRefHandle<Animator>(copy);
}
