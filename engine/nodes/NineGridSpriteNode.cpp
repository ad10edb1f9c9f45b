/*
 * Draws a sprite from an atlas texture as a nine-cell grid, with the cells built by buildNineGrid
 * from the image, the bounds, the two deltas, the transform and the color. render packs all of
 * these inputs into one word array and rebuilds the cells only when that array differs bit for bit
 * from the one kept at the last build; otherwise it queues the cached quads. When children are
 * clipped, registerForRendering queues the frame as one item that also carries them, and render
 * draws them right after the frame. The texture reaches the material's first layer only through
 * setAtlasTexture, which the property setter, readProperties and copyFrom all call.
 */
#include "engine/nodes/NineGridSpriteNode.h"

#include "engine/core/CStringW.h"
#include "engine/nodes/NodeContent.h"
#include "engine/nodes/SpriteGeometry.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataAtlasTexture.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataVector2d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/IGraphicsDriver.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// A tint alpha at or below this value never takes a hit.
constexpr uint32_t kHitAlphaThreshold = 20;

// Appends the bits of `values` to `out` from `at` on.
void packBits(uint32_t* out, size_t& at, std::initializer_list<float> values) {
    for (float value : values) {
        // The float's bits are copied into a word slot, so the change check compares bits: 0.0 and
        // -0.0 count as different, and an unchanged NaN counts as equal.
        std::memcpy(&out[at], &value, sizeof(float));
        ++at;
    }
}

[[nodiscard]] bool isDefaultDelta(const CVector2d& delta) {
    // Within 1e-6 of 10 on both axes counts as the default, and writeProperties leaves such a
    // delta out.
    return std::fabs(delta.x - 10.0f) <= 1e-6f && std::fabs(delta.y - 10.0f) <= 1e-6f;
}

} // namespace

NineGridSpriteNode::NineGridSpriteNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager), m_material(makeSpriteMaterial(1)) {
    // Every cell quad points at this node's own material.
    for (CBatchQuad& cell : m_cells)
        cell.material = &m_material.get();
}

NineGridSpriteNode::~NineGridSpriteNode() = default;

const CStringW& NineGridSpriteNode::getTypeName() const {
    static const CStringW name(u"NineGridSpriteNode");
    return name;
}

const CStringW& NineGridSpriteNode::getClassName() const { return NineGridSpriteNode::getTypeName(); }

void NineGridSpriteNode::setAtlasTexture(CAtlasTexture* texture) {
    m_atlasTexture = CRefHandle<CAtlasTexture>::share(texture);
    // The layer texture is set only when the material has a layer; a null texture leaves the layer
    // as it was while the handle is replaced.
    if (texture && m_material.get().layerCount > 0)
        m_material.edit([texture](Material& m) { m.layers[0].texture = texture->getImageTexture(); });
}

void NineGridSpriteNode::registerForRendering(CArray<CRenderItem>& list) {
    if (!isVisible())
        return;
    // Transform and color are refreshed here because render reads both as build inputs.
    if (isTransformDirty() || isColorDirty())
        refreshDirtyTransformAndColor();
    IDriverTexture* texture = m_atlasTexture ? m_atlasTexture->getDriverTexture() : nullptr;
    // Clipped children draw as one group right after the frame.
    const bool group = areChildrenClipped() && !getChildren().empty();
    // The frame is queued when it has something to draw, or when it must carry its clipped
    // children even though it draws nothing itself.
    if ((texture && getAbsoluteColor().alpha() != 0) || group)
        list.push_back(CRenderItem{this, reinterpret_cast<uintptr_t>(texture), getDepth()});
    // Grouped children are not registered on their own; render draws them through
    // BaseNode::render.
    if (!group)
        for (BaseNode* child : getChildren())
            child->registerForRendering(list);
}

void NineGridSpriteNode::render(IGraphicsDriver* driver, const CRect* clip) {
    if (!driver)
        return;
    SpriteImage image;
    CQuadBatch* batch = driver->quadBatch();
    // With no batch, with zero alpha, or with no sprite image from the texture, no cells are
    // drawn, but clipped children are still rendered below.
    if (batch && getAbsoluteColor().alpha() != 0 && spriteImageOf(m_atlasTexture.get(), image)) {
        const CVector3d& bounds = getBounds();
        // A frame that stands still draws the cells it built last time: they
        // are built again only when what they are built from changes a bit.
        BuildInputs inputs;
        size_t at = 0;
        // Sixteen floats fill slots 0 to 15: the image fields, the bounds and both deltas.
        packBits(inputs.data(), at,
                 {image.s0, image.s1, image.t0, image.t1, image.b.x, image.b.y, image.a.x, image.a.y, image.pageWidth,
                  image.pageHeight, bounds.x, bounds.y, m_topLeftDelta.x, m_topLeftDelta.y, m_bottomRightDelta.x,
                  m_bottomRightDelta.y});
        // The 4x4 transform fills slots 16 to 31 and the packed color goes in slot 32, so each
        // snapshot holds 33 words.
        std::memcpy(&inputs[at], getAbsoluteTransformation().data(), 16 * sizeof(float));
        inputs[at + 16] = getAbsoluteColor().value;
        // The first render always builds, because m_cellsBuilt is still false.
        if (!m_cellsBuilt || inputs != m_builtFrom) {
            buildNineGrid(image, CVector2d(bounds.x, bounds.y), m_topLeftDelta, m_bottomRightDelta,
                          getAbsoluteTransformation(), getAbsoluteColor(), &m_material.get(), m_cells);
            m_builtFrom = inputs;
            m_cellsBuilt = true;
        }
        for (const CBatchQuad& cell : m_cells)
            batch->addQuadVertices(&cell);
    }
    // Clipped children are drawn here, right after the frame, which matches the single item queued
    // for them in registerForRendering.
    if (areChildrenClipped())
        BaseNode::render(driver, clip);
}

bool NineGridSpriteNode::hitTest(const CVector3d& point) const {
    // A node that cannot be hit, is hidden, or has a tint alpha of 20 or less never hits, whatever
    // the point.
    return canBeHit() && isVisible() && getTintColor().alpha() > kHitAlphaThreshold && isPointInside(point);
}

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& NineGridSpriteNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& NineGridSpriteNode::propertyTable() {
    static const CPropertyTable table = [] {
        // Copies the base table so the inherited properties stay, then adds this node's four; the
        // table is built once, on first use.
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&NineGridSpriteNode::setAtlasTextureProperty, &NineGridSpriteNode::getAtlasTextureProperty>(
            "AtlasTexture");
        t.add<&NineGridSpriteNode::setTopLeftDeltaProperty, &NineGridSpriteNode::getTopLeftDeltaProperty>(
            "TopLeftDelta");
        t.add<&NineGridSpriteNode::setBottomRightDeltaProperty, &NineGridSpriteNode::getBottomRightDeltaProperty>(
            "BottomRightDelta");
        t.add<&NineGridSpriteNode::setNotStretchedProperty, &NineGridSpriteNode::getNotStretchedProperty>(
            "NotStretched");
        return t;
    }();
    return table;
}

void NineGridSpriteNode::setAtlasTextureProperty(const CRefHandle<IPropertyData>& value) {
    setAtlasTexture(atlasTextureOf(value));
}
CRefHandle<IPropertyData> NineGridSpriteNode::getAtlasTextureProperty() const {
    return CPropertyDataAtlasTexture::create(m_atlasTexture.get());
}
void NineGridSpriteNode::setTopLeftDeltaProperty(const CRefHandle<IPropertyData>& value) {
    m_topLeftDelta = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> NineGridSpriteNode::getTopLeftDeltaProperty() const {
    return CPropertyDataVector2d::create(m_topLeftDelta);
}
void NineGridSpriteNode::setBottomRightDeltaProperty(const CRefHandle<IPropertyData>& value) {
    m_bottomRightDelta = getPropertyVector2d(value);
}
CRefHandle<IPropertyData> NineGridSpriteNode::getBottomRightDeltaProperty() const {
    return CPropertyDataVector2d::create(m_bottomRightDelta);
}
void NineGridSpriteNode::setNotStretchedProperty(const CRefHandle<IPropertyData>& value) {
    m_notStretched = getPropertyBool(value);
    // The absolute transform is recomputed after the flag is stored.
    updateAbsoluteTransformation();
}
CRefHandle<IPropertyData> NineGridSpriteNode::getNotStretchedProperty() const {
    return CPropertyDataBool::create(false);
}

void NineGridSpriteNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    // Only values other than the defaults are written: an empty texture and deltas of 10,10 are
    // left out, and NotStretched is never written.
    if (m_atlasTexture)
        bag.setAtlasTexture("AtlasTexture", m_atlasTexture.get());
    if (!isDefaultDelta(m_topLeftDelta))
        bag.setVector2d("TopLeftDelta", m_topLeftDelta);
    if (!isDefaultDelta(m_bottomRightDelta))
        bag.setVector2d("BottomRightDelta", m_bottomRightDelta);
}

void NineGridSpriteNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    auto present = [&bag](const char* key) { return bag.indexOf(key) >= 0; };
    // A key missing from the bag leaves the current value as it is.
    if (present("TopLeftDelta"))
        m_topLeftDelta = getPropertyVector2d(bag.get("TopLeftDelta"));
    if (present("BottomRightDelta"))
        m_bottomRightDelta = getPropertyVector2d(bag.get("BottomRightDelta"));
    if (present("AtlasTexture"))
        setAtlasTexture(atlasTextureOf(bag.get("AtlasTexture")));
}

// ---------------------------------------------------------------------------
// Cloning and copying

BaseNode* NineGridSpriteNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<NineGridSpriteNode>(parent, sceneManager);
}

void NineGridSpriteNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const NineGridSpriteNode* grid = nodeCast<NineGridSpriteNode>(source);
    // From a node of another type, or from itself, only the base part is copied.
    if (!grid || grid == this)
        return;
    m_topLeftDelta = grid->m_topLeftDelta;
    m_bottomRightDelta = grid->m_bottomRightDelta;
    // The source's texture is shared through setAtlasTexture so that this node's material gets its
    // layer texture.
    setAtlasTexture(grid->m_atlasTexture.get());
}
