/*
 * Draws a progress bar as a filled pie and carries its two extra settings, FillColor and
 * MaxVerticesCount, through the property table, scene files and copies, on top of the base bar's
 * own. Each render turns Value's place between MinValue and MaxValue into an end angle, rebuilds
 * the fan from 0 to that angle, and hands it with the flat colour material to the shared fan
 * drawer.
 */
#include "game/nodes/GEllipseProgressBarNode.h"

#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataColor.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "game/app/FlatMaterial.h"
#include "game/nodes/GEllipseFan.h"

GEllipseProgressBarNode::GEllipseProgressBarNode(const CObjectName& contentName, BaseNode* parent,
                                                 BaseNode* sceneManager)
    : GSelfDrawnNode(contentName, parent, sceneManager), m_material(flatColorMaterial()) {}

BaseNode* GEllipseProgressBarNode::create(const CObjectName& name) {
    return new GEllipseProgressBarNode(name, nullptr, nullptr);
}

const CStringW& GEllipseProgressBarNode::getTypeName() const {
    static const CStringW name(u"GEllipseProgressBarNode");
    return name;
}

const CStringW& GEllipseProgressBarNode::getClassName() const { return GEllipseProgressBarNode::getTypeName(); }

const CPropertyTable& GEllipseProgressBarNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& GEllipseProgressBarNode::propertyTable() {
    static const CPropertyTable table = [] {
        // Built once, on first use, from a copy of the base bar's table, so the bar keeps every
        // inherited property and only adds FillColor.
        CPropertyTable t(BaseProgressBarNode::propertyTable());
        t.add<&GEllipseProgressBarNode::setFillColorProperty, &GEllipseProgressBarNode::getFillColorProperty>(
            "FillColor");
        return t;
    }();
    return table;
}

void GEllipseProgressBarNode::setFillColorProperty(const CRefHandle<IPropertyData>& value) {
    m_fillColor = getPropertyColor(value);
}
CRefHandle<IPropertyData> GEllipseProgressBarNode::getFillColorProperty() const {
    return CPropertyDataColor::create(m_fillColor);
}

void GEllipseProgressBarNode::writeProperties(CPropertyBag& bag) const {
    BaseProgressBarNode::writeProperties(bag);
    // Each setting is written only when it differs from its default (white fill, 32 vertices);
    // readProperties keeps a member as it is when its key is missing, so a default survives a
    // round trip without being written.
    if (m_fillColor.value != 0xFFFFFFFFu)
        bag.setColor("FillColor", m_fillColor);
    if (m_maxVerticesCount != 32)
        bag.setInt("MaxVerticesCount", m_maxVerticesCount);
}

void GEllipseProgressBarNode::readProperties(const CPropertyBag& bag) {
    BaseProgressBarNode::readProperties(bag);
    if (bag.indexOf("FillColor") >= 0)
        m_fillColor = getPropertyColor(bag.get("FillColor"));
    if (bag.indexOf("MaxVerticesCount") >= 0)
        m_maxVerticesCount = bag.getInt("MaxVerticesCount");
}

BaseNode* GEllipseProgressBarNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GEllipseProgressBarNode>(parent, sceneManager);
}

void GEllipseProgressBarNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseProgressBarNode::copyFrom(source, sceneManager);
    const GEllipseProgressBarNode* bar = nodeCast<GEllipseProgressBarNode>(source);
    // nodeCast gives null for a source of another type, which then passes on only the base bar's
    // fields; a copy from itself stops here too.
    if (!bar || bar == this)
        return;
    m_fillColor = bar->m_fillColor;
    m_maxVerticesCount = bar->m_maxVerticesCount;
}

void GEllipseProgressBarNode::render(IGraphicsDriver* driver, const CRect*) {
    // Cleared on every frame, so an empty range leaves getVertices empty instead of holding the
    // last fan.
    m_vertices.clear();
    if (!(getMaxValue() > getMinValue()))
        return;
    // With MinValue 0, MaxValue 50 and Value 20: 20 / 50 * 360 = 144 degrees. A Value at or below
    // MinValue builds no fan, and the drawer then gets the empty array.
    const float end = (getValue() - getMinValue()) / (getMaxValue() - getMinValue()) * 360.0f;
    if (end > 0.0f)
        buildEllipseFan(m_vertices, *this, m_fillColor, 0.0f, end, m_maxVerticesCount);
    drawEllipseFan(driver, m_vertices, m_material);
}
