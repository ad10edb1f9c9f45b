/*
 * Keeps a float value inside a range, lays out a knob part inside a sliding-area part to show that
 * value, and changes the value from pointer drags, arrow and Home/End keys, and clicks on
 * previous/next button parts. Each setter updates the range and then calls onValueChanged, which
 * repositions or resizes the knob according to the knob type. Input handlers record the value
 * first, change it, and then call postIfChanged, which posts a deferred value-changed event to the
 * parent only if the value differs. findParts must run after a template is applied or copied, so
 * that layout and hit testing use that template's parts. Properties and the property bag persist
 * the range, step size and knob type.
 */
#include "engine/nodes/SliderNode.h"

#include "engine/core/CEvent.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CMat4.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/CEventValueChanged.h"
#include "engine/scene/CEventClickStarted.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataFloat.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"

#include <algorithm>
#include <cmath>

namespace {

// writeProperties compares DeltaValue with this and omits it from the bag when they are equal.
constexpr float kDefaultDelta = 5.0f;

} // namespace

SliderNode::SliderNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : ControlNode(contentName, parent, sceneManager) {}

SliderNode::~SliderNode() = default;

const CStringW& SliderNode::getTypeName() const {
    static const CStringW name(u"SliderNode");
    return name;
}

const CStringW& SliderNode::getClassName() const { return SliderNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Value

void SliderNode::setValue(float value) {
    // The knob is laid out again even if m_range.set leaves the value unchanged.
    m_range.set(value);
    onValueChanged();
}

void SliderNode::setMinValue(float value) {
    // A relayout happens only when setMin reports a change; the same holds for setMax below.
    if (m_range.setMin(value))
        onValueChanged();
}

void SliderNode::setMaxValue(float value) {
    if (m_range.setMax(value))
        onValueChanged();
}

// The page size is stored as given; pageFraction divides it by the range span and caps the result
// at 1.
void SliderNode::setPageSize(float size) {
    m_pageSize = size;
    onValueChanged();
}

float SliderNode::valueFraction() const { return m_range.fraction(); }

float SliderNode::pageFraction() const {
    // Written as a negated comparison so that an empty or inverted range returns 0 and is never
    // divided by. Example: min 0, max 200, page 50 gives 0.25.
    if (!(m_range.max > m_range.min))
        return 0.0f;
    return std::min(m_pageSize / (m_range.max - m_range.min), 1.0f);
}

bool SliderNode::isHorizontal() const {
    if (!m_slidingArea)
        return true;
    const CVector3d& bounds = m_slidingArea->getBounds();
    // With no sliding area, or a square one, the slider counts as horizontal.
    return bounds.x >= bounds.y;
}

void SliderNode::postIfChanged(float before) {
    // This is an exact float comparison, so any change, however small, posts an event, and a
    // setter that lands on the old value posts none.
    if (m_range.value == before)
        return;
    const CRefHandle<CEventValueChanged> changed(new CEventValueChanged(this));
    postDeferredToParent(changed.get(), HandleThenParent);
}

// ---------------------------------------------------------------------------
// Knob layout and pointer mapping

float SliderNode::knobPosition(float areaStart, float areaLength, float knobLength, float valueFraction,
                               float pageFraction) const {
    // A page as large as the whole range would make the divisor below zero, so the knob stays at
    // the start of the area.
    if (pageFraction == 1.0f)
        return areaStart;
    // Example: start 10, length 200, knob 40, value fraction 0.3, page fraction 0.25 gives 10 +
    // 160 × 0.3 / 0.75 = 74.
    return areaStart + (areaLength - knobLength) * valueFraction / (1.0f - pageFraction);
}

// The first parameter is ignored. Positions are measured from the start of the area.
float SliderNode::valueAtPosition(float, float areaLength, float knobLength, float position, float pageFraction) const {
    // The knob's centre is placed under the pointer, so the knob start is the pointer minus half
    // the knob length.
    const float e = position - knobLength / 2.0f;
    const float room = areaLength - knobLength;
    float f = 0.0f;
    if (e <= 0.0f)
        f = 0.0f;
    else if (e >= room)
        f = 1.0f;
    else
        f = e * (1.0f - pageFraction) / room;
    return m_range.min + (m_range.max - m_range.min) * f;
}

void SliderNode::onValueChanged() {
    // The node keeps its value, but nothing is laid out until both template parts exist.
    if (!m_knob || !m_slidingArea)
        return;
    const bool horizontal = isHorizontal();
    const float vf = valueFraction();
    const float pf = pageFraction();
    const CVector3d& areaPosition = m_slidingArea->getPosition();
    const CVector3d& areaBounds = m_slidingArea->getBounds();
    const float areaStart = horizontal ? areaPosition.x : areaPosition.y;
    const float areaLength = horizontal ? areaBounds.x : areaBounds.y;
    CVector3d position = m_knob->getPosition();
    CVector3d bounds = m_knob->getBounds();
    // start and length refer to the axis component of the local copies, so each case below edits
    // only the slider's axis; the copies are written back afterwards.
    float& start = horizontal ? position.x : position.y;
    float& length = horizontal ? bounds.x : bounds.y;
    switch (m_knobType) {
    case KnobMoving:
        start = knobPosition(areaStart, areaLength, length, vf, pf);
        break;
    case KnobFill:
        // A fill knob always begins at the area start and grows with the value. A thumb keeps at
        // least MinThumbLength and starts at the value's fraction of the area.
        length = areaLength * vf;
        start = areaStart;
        break;
    case KnobThumb:
        length = std::max(pf * areaLength, MinThumbLength);
        start = areaStart + areaLength * vf;
        break;
    default:
        break;
    }
    // Both coordinates are rounded half-up to whole units, so the knob sits on pixel boundaries.
    position.x = std::floor(position.x + 0.5f);
    position.y = std::floor(position.y + 0.5f);
    m_knob->setPosition(position);
    m_knob->setBounds(bounds);
    // The new position takes effect through the transform pass, which this flag triggers.
    m_knob->markTransformDirty();
}

void SliderNode::setValueFromPoint(int32_t x, int32_t y) {
    if (!m_slidingArea || !m_knob)
        return;
    BaseNode* area = m_slidingArea.get();
    // The absolute transform is refreshed if dirty, so the inversion below uses the area's current
    // placement.
    if (area->isTransformDirty())
        area->updateAbsoluteTransformation();
    if (area->isColorDirty())
        area->updateAbsoluteColor();
    CMat4 inverse;
    if (!area->getAbsoluteTransformation().computeInverse(inverse))
        inverse = CMat4();
    CVector3d local(float(x), float(y), 0.0f);
    inverse.transformPoint(local);
    const CVector3d& areaBounds = area->getBounds();
    // Points outside the area's bounds, tested on both axes, leave the value unchanged.
    if (local.x < 0.0f || local.x > areaBounds.x || local.y < 0.0f || local.y > areaBounds.y)
        return;
    const bool horizontal = isHorizontal();
    const float pf = pageFraction();
    const float coordinate = horizontal ? local.x : local.y;
    const float areaLength = horizontal ? areaBounds.x : areaBounds.y;
    const float knobLength = horizontal ? m_knob->getBounds().x : m_knob->getBounds().y;
    switch (m_knobType) {
    case KnobMoving:
    case KnobThumb:
        setValue(valueAtPosition(0.0f, areaLength, knobLength, coordinate, pf));
        break;
    // Maps the pointer linearly onto the range, keeps the current value when the area has zero
    // length, then clamps to min and to max minus page. Example: 0–100, page 10, area 200, pointer
    // 195 gives 97.5, which is capped to 90.
    case KnobFill: {
        float v =
            areaLength > 0.0f ? m_range.min + (coordinate / areaLength) * (m_range.max - m_range.min) : m_range.value;
        v = std::max(v, m_range.min);
        if (m_range.max < v + m_pageSize)
            v = m_range.max - m_pageSize;
        setValue(v);
        break;
    }
    default:
        // An unknown knob type keeps the value but still re-runs layout through setValue.
        setValue(m_range.value);
        break;
    }
}

// ---------------------------------------------------------------------------
// Template parts

void SliderNode::findParts() {
    // All four handles are cleared first, so a part that is missing from the new template becomes
    // null instead of pointing into the old one.
    m_slidingArea.reset();
    m_knob.reset();
    m_nextButton.reset();
    m_prevButton.reset();
    ControlNode* root = getTemplateRoot();
    if (!root)
        return;
    static const CName areaName("SlidingArea");
    static const CName knobName("Knob");
    static const CName nextName("NextButton");
    static const CName prevName("PrevButton");
    m_slidingArea = CRefHandle<BaseNode>::share(root->findChild(areaName, 1));
    m_knob = CRefHandle<BaseNode>::share(root->findChild(knobName, 1));
    m_nextButton = CRefHandle<BaseNode>::share(root->findChild(nextName, 1));
    m_prevButton = CRefHandle<BaseNode>::share(root->findChild(prevName, 1));
}

void SliderNode::applyTemplate() {
    // Without a scene manager, neither the template nor the parts are set up.
    if (!getSceneManager<BaseNode>())
        return;
    ControlNode::applyTemplate();
    // Parts are looked up only after the base class has built the template root, and layout
    // follows once they are known.
    findParts();
    onValueChanged();
}

// ---------------------------------------------------------------------------
// Events

const CEventHandlerTable& SliderNode::getEventHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& SliderNode::handlerTable() {
    // Built once, on first use, as a copy of the base table plus two handlers for child click
    // events.
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(ControlNode::handlerTable());
        t.add<&SliderNode::onChildClickStarted>(CEventClickStarted::TypeId);
        t.add<&SliderNode::onChildClicked>(CEventClicked::TypeId);
        return t;
    }();
    return table;
}

bool SliderNode::routeToChildren(int phase, CEvent* event) {
    // The base routing runs first; the parts are tried only if it does not consume the event.
    if (ControlNode::routeToChildren(phase, event))
        return true;
    // The parts of a disabled slider still take input, those of a hidden one
    // do not: nothing of it can be seen to be clicked.
    if (!event || (event->isKindOf(CEvent::KindInput) && !isVisible()))
        return false;
    // Dispatching into parts can run handlers that release this node, so a reference keeps it
    // alive until routing ends.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    // Handlers may change the template and so the parts.
    const CRefHandle<BaseNode> parts[] = {m_prevButton, m_nextButton, m_knob};
    for (const CRefHandle<BaseNode>& part : parts) {
        // Parts are tried in the order previous, next, knob. A part is skipped when its mask does
        // not overlap the event's mask or when it does not handle the event.
        if (!part || !(part->getMask() & event->getMask()) || !part->dispatch(phase, event))
            continue;
        // When the knob handles a mouse move or left-down, routing reports unhandled, so the
        // slider's own handlers still drag or jump the value.
        if (part == parts[2] &&
            (event->isKindOf(CEventMouseMove::TypeId) || event->isKindOf(CEventMouseLeftDown::TypeId)))
            return false;
        return true;
    }
    return false;
}

bool SliderNode::onMouseMove(CEventMouseMove* event) {
    if (!ControlNode::onMouseMove(event))
        return false;
    // The value follows the pointer only while the slider is pressed; other moves still return
    // true once the base class accepts them.
    if (isPressed()) {
        const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
        const float before = m_range.value;
        setValueFromPoint(event->getX(), event->getY());
        postIfChanged(before);
    }
    return true;
}

bool SliderNode::onMouseDown(CEventMouseLeftDown* event) {
    if (!ControlNode::onMouseDown(event))
        return false;
    // setValueFromPoint and postIfChanged can run code that releases this node, so a reference
    // keeps it alive.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    const float before = m_range.value;
    setValueFromPoint(event->getX(), event->getY());
    postIfChanged(before);
    return true;
}

bool SliderNode::onKeyDown(CEventKeyDown* event) {
    const float before = m_range.value;
    const bool horizontal = isHorizontal();
    const bool hasArea = m_slidingArea != nullptr;
    bool handled = false;
    switch (event->getKeyCode()) {
    // Home and End work without a sliding area and in either orientation.
    case CEventKey::KeyEnd:
        setValue(m_range.max);
        handled = true;
        break;
    case CEventKey::KeyHome:
        setValue(m_range.min);
        handled = true;
        break;
    case CEventKey::KeyLeft:
        // Arrow keys act only along the slider's own axis, only with a sliding area, and only when
        // not already at the limit in that direction. Up increases the value and Down decreases
        // it.
        handled = hasArea && horizontal && m_range.value > m_range.min;
        if (handled)
            setValue(m_range.value - m_deltaValue);
        break;
    case CEventKey::KeyRight:
        handled = hasArea && horizontal && m_range.value < m_range.max;
        if (handled)
            setValue(m_range.value + m_deltaValue);
        break;
    case CEventKey::KeyUp:
        handled = hasArea && !horizontal && m_range.value < m_range.max;
        if (handled)
            setValue(m_range.value + m_deltaValue);
        break;
    case CEventKey::KeyDown:
        handled = hasArea && !horizontal && m_range.value > m_range.min;
        if (handled)
            setValue(m_range.value - m_deltaValue);
        break;
    default:
        break;
    }
    postIfChanged(before);
    // Keys the slider does not take go to the base class.
    return handled || ControlNode::onKeyDown(event);
}

// Click starts from the parts are neither acted on nor reported as handled.
bool SliderNode::onChildClickStarted(CEventClickStarted*) { return false; }

bool SliderNode::onChildClicked(CEventClicked* event) {
    const BaseNode* sender = event->getControl();
    const float before = m_range.value;
    // Only clicks from the previous or next part step the value by m_deltaValue; clicks from other
    // children change nothing and post no event.
    if (sender && sender == m_prevButton.get())
        setValue(m_range.value - m_deltaValue);
    else if (sender && sender == m_nextButton.get())
        setValue(m_range.value + m_deltaValue);
    postIfChanged(before);
    return false;
}

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& SliderNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& SliderNode::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(ControlNode::propertyTable());
        // Registered on a static table built once from the base table; each entry pairs a setter
        // with a getter under the property's name.
        t.add<&SliderNode::setMinValueProperty, &SliderNode::getMinValueProperty>("MinValue");
        t.add<&SliderNode::setMaxValueProperty, &SliderNode::getMaxValueProperty>("MaxValue");
        t.add<&SliderNode::setValueProperty, &SliderNode::getValueProperty>("Value");
        t.add<&SliderNode::setDeltaValueProperty, &SliderNode::getDeltaValueProperty>("DeltaValue");
        t.add<&SliderNode::setKnobTypeProperty, &SliderNode::getKnobTypeProperty>("KnobType");
        return t;
    }();
    return table;
}

void SliderNode::setMinValueProperty(const CRefHandle<IPropertyData>& value) { setMinValue(getPropertyFloat(value)); }
CRefHandle<IPropertyData> SliderNode::getMinValueProperty() const { return CPropertyDataFloat::create(m_range.min); }
void SliderNode::setMaxValueProperty(const CRefHandle<IPropertyData>& value) { setMaxValue(getPropertyFloat(value)); }
CRefHandle<IPropertyData> SliderNode::getMaxValueProperty() const { return CPropertyDataFloat::create(m_range.max); }
void SliderNode::setValueProperty(const CRefHandle<IPropertyData>& value) { setValue(getPropertyFloat(value)); }
CRefHandle<IPropertyData> SliderNode::getValueProperty() const { return CPropertyDataFloat::create(m_range.value); }
void SliderNode::setDeltaValueProperty(const CRefHandle<IPropertyData>& value) {
    // Neither DeltaValue nor KnobType triggers a relayout; a new knob type shows on the next value
    // change or template application.
    m_deltaValue = getPropertyFloat(value);
}
CRefHandle<IPropertyData> SliderNode::getDeltaValueProperty() const { return CPropertyDataFloat::create(m_deltaValue); }
void SliderNode::setKnobTypeProperty(const CRefHandle<IPropertyData>& value) { m_knobType = getPropertyInt(value); }
CRefHandle<IPropertyData> SliderNode::getKnobTypeProperty() const { return CPropertyDataInt::create(m_knobType); }

void SliderNode::writeProperties(CPropertyBag& bag) const {
    ControlNode::writeProperties(bag);
    m_range.write(bag);
    // DeltaValue and KnobType are written only when they differ from kDefaultDelta and KnobMoving.
    if (m_deltaValue != kDefaultDelta)
        bag.setFloat("DeltaValue", m_deltaValue);
    if (m_knobType != KnobMoving)
        bag.setInt("KnobType", m_knobType);
}

void SliderNode::readProperties(const CPropertyBag& bag) {
    ControlNode::readProperties(bag);
    m_range.read(bag);
    // Keys absent from the bag leave the current fields as they are, and nothing is laid out here.
    if (bag.indexOf("DeltaValue") >= 0)
        m_deltaValue = getPropertyFloat(bag.get("DeltaValue"));
    if (bag.indexOf("KnobType") >= 0)
        m_knobType = getPropertyInt(bag.get("KnobType"));
}

// ---------------------------------------------------------------------------
// Cloning and copying

BaseNode* SliderNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<SliderNode>(parent, sceneManager);
}

void SliderNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    ControlNode::copyFrom(source, sceneManager);
    const SliderNode* slider = nodeCast<SliderNode>(source);
    // Copying from a node that is not a slider, or from itself, stops after the base class copy.
    if (!slider || slider == this)
        return;
    m_range = slider->m_range;
    m_deltaValue = slider->m_deltaValue;
    m_knobType = slider->m_knobType;
    // The copy's template root is its own: so are its parts.
    findParts();
}
