/*
 * Keeps a closed polygon as an array of batch vertices with a cached bounding box, reads and
 * writes it as "x;y,..." text, and tests local points against it by even-odd crossing.
 * setVerticesText fills the vertices and the box that containsPoint and hitTest rely on, and
 * optimize thins the vertices. updateAbsoluteColor bakes the tinted line colour into each vertex,
 * and render draws the vertices as one line loop, with optional markers placed on the CPU. The
 * property table exposes the two switches, the tolerance and a write-only OptimizePolygon command.
 */
#include "game/nodes/GPolygonNode.h"

#include "engine/core/CLog.h"
#include "engine/core/CMat4.h"
#include "engine/core/CString.h"
#include "engine/core/NumberText.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataFloat.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/app/FlatMaterial.h"

#include <algorithm>
#include <cmath>

namespace {

// Each vertex marker is a regular polygon of 10 sides and radius 4.
constexpr float kMarkerRadius = 4.0f;
constexpr int32_t kMarkerSides = 10;

// This is a plain 3D distance, so z takes part, though setVerticesText always sets it to 0.
float polygonDistance(const BatchVertex& a, const BatchVertex& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

GPolygonNode::GPolygonNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GSelfDrawnNode(contentName, parent, sceneManager), m_material(flatColorMaterial()) {}

BaseNode* GPolygonNode::create(const CObjectName& name) { return new GPolygonNode(name, nullptr, nullptr); }

const CStringW& GPolygonNode::getTypeName() const {
    static const CStringW name(u"GPolygonNode");
    return name;
}

const CStringW& GPolygonNode::getClassName() const { return GPolygonNode::getTypeName(); }

const CPropertyTable& GPolygonNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& GPolygonNode::propertyTable() {
    static const CPropertyTable table = [] {
        // The table starts from BaseNode's table, so every base property stays and four are added.
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&GPolygonNode::setVisibleInGameProperty, &GPolygonNode::getVisibleInGameProperty>("VisibleInGame");
        t.add<&GPolygonNode::setShowVerticesProperty, &GPolygonNode::getShowVerticesProperty>("ShowVertices");
        t.add<&GPolygonNode::setOptimizationToleranceProperty, &GPolygonNode::getOptimizationToleranceProperty>(
            "OptimizationTolerance");
        t.add<&GPolygonNode::setOptimizePolygonProperty, &GPolygonNode::getOptimizePolygonProperty>("OptimizePolygon");
        return t;
    }();
    return table;
}

void GPolygonNode::setVisibleInGameProperty(const CRefHandle<IPropertyData>& value) {
    m_visibleInGame = getPropertyBool(value);
}
CRefHandle<IPropertyData> GPolygonNode::getVisibleInGameProperty() const {
    return CPropertyDataBool::create(m_visibleInGame);
}
void GPolygonNode::setShowVerticesProperty(const CRefHandle<IPropertyData>& value) {
    m_showVertices = getPropertyBool(value);
}
CRefHandle<IPropertyData> GPolygonNode::getShowVerticesProperty() const {
    return CPropertyDataBool::create(m_showVertices);
}
void GPolygonNode::setOptimizationToleranceProperty(const CRefHandle<IPropertyData>& value) {
    m_optimizationTolerance = getPropertyFloat(value);
}
CRefHandle<IPropertyData> GPolygonNode::getOptimizationToleranceProperty() const {
    return CPropertyDataFloat::create(m_optimizationTolerance);
}
// A command rather than a value: any write optimises, a read is always off.
void GPolygonNode::setOptimizePolygonProperty(const CRefHandle<IPropertyData>&) { optimize(m_optimizationTolerance); }
CRefHandle<IPropertyData> GPolygonNode::getOptimizePolygonProperty() const { return CPropertyDataBool::create(false); }

void GPolygonNode::setVerticesText(const CString& text) {
    // A vertex lies within a scene: one past a million units either way (or
    // not a number at all) comes from a damaged file, and would not even
    // round to a whole number when the node is written back.
    constexpr float kFarthest = 1.0e6f;
    // The old vertices go first, and an out-of-range piece leaves the polygon empty rather than
    // part-filled.
    m_vertices.clear();
    // Vertices start in the untinted line colour until updateAbsoluteColor gives them the tinted
    // one.
    const CColor color = m_lineColor;
    for (const CString& piece : text.splitString(',')) {
        if (piece.empty())
            continue;
        float x = 0.0f;
        float y = 0.0f;
        parseFloatPair(piece.c_str(), x, y);
        // The check is written as a negated <= so that a NaN, for which every comparison is false,
        // is rejected too.
        if (!(std::fabs(x) <= kFarthest && std::fabs(y) <= kFarthest)) {
            CLog::instance()->log(CString("Polygon vertex out of range, the polygon is left empty: ") + piece,
                                  CLog::Error);
            m_vertices.clear();
            return;
        }
        m_vertices.push_back(BatchVertex{x, y, 0.0f, color, 0.0f, 0.0f});
    }
    // Below three vertices the box keeps its previous values; containsPoint returns false for such
    // a polygon anyway.
    if (m_vertices.size() < 3)
        return;
    // The box is seeded from the first vertex rather than from zero, so a polygon lying wholly at
    // negative coordinates still gets its true minimum.
    m_polygonBounds[0] = m_polygonBounds[2] = m_vertices[0].x;
    m_polygonBounds[1] = m_polygonBounds[3] = m_vertices[0].y;
    for (const BatchVertex& v : m_vertices) {
        m_polygonBounds[0] = std::min(m_polygonBounds[0], v.x);
        m_polygonBounds[1] = std::min(m_polygonBounds[1], v.y);
        m_polygonBounds[2] = std::max(m_polygonBounds[2], v.x);
        m_polygonBounds[3] = std::max(m_polygonBounds[3], v.y);
    }
}

CString GPolygonNode::getVerticesText() const {
    CString text;
    for (uint32_t i = 0; i < m_vertices.size(); ++i) {
        if (i > 0)
            text += ',';
        // floor(v + 0.5) rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
        text += int(std::floor(m_vertices[i].x + 0.5f));
        text += ';';
        text += int(std::floor(m_vertices[i].y + 0.5f));
    }
    return text;
}

void GPolygonNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    // Only switches that are on and a non-empty vertex list are written.
    if (m_visibleInGame)
        bag.setBool("VisibleInGame", true);
    if (m_showVertices)
        bag.setBool("ShowVertices", true);
    if (m_vertices.size() > 0)
        bag.setString("Vertices", getVerticesText());
}

void GPolygonNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    // Each key is read only if present, so a missing key keeps the current value.
    if (bag.indexOf("VisibleInGame") >= 0)
        m_visibleInGame = bag.getBool("VisibleInGame");
    if (bag.indexOf("ShowVertices") >= 0)
        m_showVertices = bag.getBool("ShowVertices");
    if (bag.indexOf("Vertices") >= 0)
        setVerticesText(bag.getString("Vertices"));
}

BaseNode* GPolygonNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GPolygonNode>(parent, sceneManager);
}

void GPolygonNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const GPolygonNode* polygon = nodeCast<GPolygonNode>(source);
    // The cast fails for other node types, which then get only BaseNode's copy; copying from the
    // node itself is skipped.
    if (!polygon || polygon == this)
        return;
    m_vertices = polygon->m_vertices;
    std::copy(std::begin(polygon->m_polygonBounds), std::end(polygon->m_polygonBounds), m_polygonBounds);
    m_visibleInGame = polygon->m_visibleInGame;
    m_showVertices = polygon->m_showVertices;
}

bool GPolygonNode::containsPoint(float x, float y) const {
    const uint32_t n = m_vertices.size();
    if (n < 3)
        return false;
    // The box rejects far points cheaply before the loop over every edge.
    if (x < m_polygonBounds[0] || y < m_polygonBounds[1] || x > m_polygonBounds[2] || y > m_polygonBounds[3])
        return false;
    bool inside = false;
    // j trails i by one, so each edge (v[j], v[i]) is visited once, starting with the edge from
    // the last vertex back to the first.
    for (uint32_t i = 0, j = n - 1; i < n; j = i++) {
        const BatchVertex& a = m_vertices[i];
        const BatchVertex& b = m_vertices[j];
        // An edge counts only when it straddles the horizontal line through y, half-open at its
        // ends, so a shared vertex is counted once and horizontal edges never reach the division.
        // Example: take the square (0,0), (10,0), (10,10), (0,10) and the point (5,5). The right
        // edge crosses at x 10, which is greater than 5, so it toggles. The left edge crosses at 0
        // and does not toggle. The point is inside.
        if ((y < a.y) != (y < b.y)) {
            const float crossing = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < crossing)
                inside = !inside;
        }
    }
    return inside;
}

bool GPolygonNode::hitTest(const CVector3d& point) const {
    if (!isVisible())
        return false;
    CMat4 inverse;
    CVector3d local = point;
    if (getAbsoluteTransformation().computeInverse(inverse))
        inverse.transformPoint(local);
    return containsPoint(local.x, local.y);
}

void GPolygonNode::optimize(float tolerance) {
    uint32_t i = 0;
    // A vertex is dropped only while at least four remain. Example: p (0,0), m (1,0.1) and q (2,0)
    // give a detour of about 0.01, which is below the default tolerance of 1, so m goes.
    while (i < m_vertices.size() && m_vertices.size() >= 4) {
        const uint32_t n = m_vertices.size();
        const BatchVertex& p = m_vertices[i];
        const BatchVertex& m = m_vertices[(i + 1) % n];
        const BatchVertex& q = m_vertices[(i + 2) % n];
        const float detour = polygonDistance(p, m) + polygonDistance(m, q) - polygonDistance(p, q);
        if (detour < tolerance) {
            // After a removal i steps back, so the previous vertex is measured again against its
            // new neighbour.
            m_vertices.erase((i + 1) % n);
            if (i > 0)
                --i;
        } else {
            ++i;
        }
    }
}

void GPolygonNode::updateAbsoluteColor() {
    BaseNode::updateAbsoluteColor();
    // The tint is folded into the vertex colours here, because render draws the vertices as they
    // are.
    const CColor color = m_lineColor.modulate(getAbsoluteColor());
    for (BatchVertex& v : m_vertices)
        v.color = color;
}

void GPolygonNode::render(IGraphicsDriver* driver, const CRect*) {
    // Nothing is drawn while VisibleInGame is off, even when the node itself is visible.
    if (!driver || !isVisible() || !m_visibleInGame || m_vertices.size() == 0)
        return;
    // Quads already batched are flushed so that they are drawn before this outline.
    if (CQuadBatch* batch = driver->quadBatch())
        batch->flush();
    CMat4 world = getAbsoluteTransformation();
    // Element 14 of the world matrix is cleared; the markers below are placed with this same
    // matrix.
    world[14] = 0.0f;
    driver->setMatrix(MatrixKind::World, world);
    driver->applyMaterial(m_material);
    (void)driver->apply2DStates();
    // There is no index buffer: n vertices are drawn as a loop of n lines, the last one closing
    // back to the first.
    driver->drawPrimitives(m_vertices.data(), m_vertices.size(), nullptr, m_vertices.size(), VertexType::Batch,
                           IndexType::Bits16, PrimitiveType::LineLoop);
    // The world matrix goes back to identity for whatever is drawn after.
    driver->setMatrix(MatrixKind::World, CMat4::identity());
    if (!m_showVertices)
        return;
    // Marker centres are taken into world space on the CPU, after the world matrix has been reset.
    for (const BatchVertex& v : m_vertices) {
        CVector3d centre(v.x, v.y, 0.0f);
        world.transformPoint(centre);
        driver->drawRegularPolygon(CVector2d(centre.x, centre.y), kMarkerRadius, m_markerColor, kMarkerSides);
    }
}
