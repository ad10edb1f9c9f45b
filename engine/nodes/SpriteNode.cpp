/*
 * A scene node that draws one atlas picture as a single four-vertex quad with a keyed material.
 * Setters for texture, stretch modes, pivot, wrap and blend either edit the material or call
 * rebuildQuad. rebuildQuad places the picture with placeSprite into the node-space rect m_placed,
 * may resize the node's bounds, and writes screen-space vertices into m_quad. Transform and colour
 * updates from BaseNode feed rebuildQuad and the vertex colours. registerForRendering refreshes
 * dirty state and records in m_drawn whether there is anything to draw, and render relies on that
 * flag. hitTest maps a point onto a texel of the placed picture and checks its alpha.
 */
#include "engine/nodes/SpriteNode.h"

#include "engine/content/CPixelImage.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/NodeContent.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataAtlasTexture.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataVector2d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/IGraphicsDriver.h"
#include "engine/video/MaterialTypes.h"

namespace {

// These shifts must match the literal 12 and 8 used by the stretch getters in the header.
constexpr int kStretchXShift = 12;
constexpr int kStretchYShift = 8;
// The wrap the material is built with; writeProperties omits the wrap when it equals this.
constexpr uint8_t kDefaultWrap = 1;
// Highest wrap value setWrapType accepts.
constexpr int32_t kMaxWrap = 4;

} // namespace

SpriteNode::SpriteNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager), m_material(makeSpriteMaterial(kDefaultWrap)) {
    // The quad refers to this node's own material.
    m_quad.material = &m_material.get();
    for (BatchVertex& vertex : m_quad.vertices) {
        vertex.z = 1.0f;
        // Takes the colour at construction; updateAbsoluteColor keeps it current afterwards.
        vertex.color = getAbsoluteColor();
    }
}

SpriteNode::~SpriteNode() = default;

const CStringW& SpriteNode::getTypeName() const {
    static const CStringW name(u"SpriteNode");
    return name;
}

const CStringW& SpriteNode::getClassName() const { return SpriteNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Settings

void SpriteNode::setAtlasTexture(CAtlasTexture* texture) {
    // Setting the same texture again still places the quad anew.
    m_atlasTexture = CRefHandle<CAtlasTexture>::share(texture);
    // A null texture clears m_page, so registration finds no driver texture and the sprite is not
    // drawn.
    m_page = texture ? texture->getImageTexture() : nullptr;
    if (!texture)
        return;
    // A new page only: an edit keys the material's state again.
    if (m_material.get().layerCount > 0 && m_material.get().layers[0].texture != m_page)
        m_material.edit([this](Material& m) { m.layers[0].texture = m_page; });
    // Runs even for the same texture, so it is placed again.
    rebuildQuad();
}

void SpriteNode::setBlendType(int32_t blendType) {
    // Any value other than 1 becomes 0, e.g. 2 or -1 both give colour modulation.
    m_blendType = blendType == 1 ? 1 : 0;
    const int32_t type = m_blendType == 1 ? MaterialType::SpriteColorAdd : MaterialType::SpriteColorModulate;
    m_material.edit([type](Material& m) { m.materialType = type; });
}

void SpriteNode::setImageStretchX(uint32_t mode) {
    // Clears the four X bits, then inserts the mode's low four bits; e.g. 0x2200 with mode 5
    // becomes 0x5200, and mode 0x13 is stored as 3.
    m_stretchModes = (m_stretchModes & ~(15u << kStretchXShift)) | ((mode & 15u) << kStretchXShift);
    rebuildQuad();
}

void SpriteNode::setImageStretchY(uint32_t mode) {
    m_stretchModes = (m_stretchModes & ~(15u << kStretchYShift)) | ((mode & 15u) << kStretchYShift);
    rebuildQuad();
}

void SpriteNode::setImagePivotPoint(const CVector2d& pivot) {
    m_imagePivotPoint = pivot;
    // The quad is placed again only when the dirty transform is next refreshed, through
    // updateAbsoluteTransformation.
    markTransformDirty();
}

// Out-of-range values such as 5 or -1 leave the current wrap.
void SpriteNode::setWrapType(int32_t wrap) {
    if (wrap >= 0 && wrap <= kMaxWrap)
        m_material.edit([wrap](Material& m) { m.layers[0].wrap = uint8_t(wrap); });
}

// ---------------------------------------------------------------------------
// Geometry

void SpriteNode::rebuildQuad() {
    // Fills m_image from the texture; on failure m_quad, m_placed and m_hasQuad keep their
    // previous state.
    if (!spriteImageOf(m_atlasTexture.get(), m_image))
        return;
    SpritePlacement placement;
    placement.stretchX = getImageStretchX();
    placement.stretchY = getImageStretchY();
    placement.pivot = m_imagePivotPoint;
    placement.flipX = m_flipX;
    placement.flipY = m_flipY;
    placement.wrap = m_material.get().layers[0].wrap;
    const CVector3d& bounds = getBounds();
    // Passed in and out: placeSprite may change it, e.g. when the bounds are sized to the picture.
    CVector2d size(bounds.x, bounds.y);
    m_placed = placeSprite(m_image, placement, size);
    // Only a real change marks the transform dirty, so a sprite that sizes
    // its bounds settles after one more refresh.
    if (size.x != bounds.x || size.y != bounds.y)
        setBounds(CVector3d(size.x, size.y, bounds.z));
    writeQuad(m_placed, getAbsoluteTransformation(), 1.0f, getAbsoluteColor(), m_quad);
    // Lets hitTest run once a quad has been placed at least once.
    m_hasQuad = true;
}

void SpriteNode::updateAbsoluteTransformation() {
    BaseNode::updateAbsoluteTransformation();
    // The base computation runs first so the quad is written with the new absolute transform.
    rebuildQuad();
}

void SpriteNode::updateAbsoluteColor() {
    BaseNode::updateAbsoluteColor();
    const CColor color = getAbsoluteColor();
    // A colour change only rewrites vertex colours; the placement is not redone.
    for (BatchVertex& vertex : m_quad.vertices)
        vertex.color = color;
}

// ---------------------------------------------------------------------------
// Drawing and picking

void SpriteNode::registerForRendering(CArray<CRenderItem>& list) {
    // Hidden sprites register neither themselves nor their children.
    if (!isVisible())
        return;
    // Runs for every sprite of every frame: the common clean case costs two tests.
    if (isTransformDirty() || isColorDirty())
        refreshDirtyTransformAndColor();
    // Clipped children draw as one group right after the sprite.
    const bool group = areChildrenClipped() && !getChildren().empty();
    // The driver texture pointer goes into the item as an integer, 0 for none.
    IDriverTexture* texture = m_page ? m_page->getTexture() : nullptr;
    // With ChildrenClipped a group is still registered when nothing of the sprite itself draws.
    m_drawn = texture && getAbsoluteColor().alpha() != 0;
    if (m_drawn || group)
        list.push_back(CRenderItem{this, reinterpret_cast<uintptr_t>(texture), getDepth()});
    // Grouped children are not registered on their own; render draws them through
    // BaseNode::render.
    if (!group)
        registerChildren(getChildren(), list);
}

void SpriteNode::render(IGraphicsDriver* driver, const CRect* clip) {
    if (!driver)
        return;
    // Uses the flag from the last registration instead of checking the texture again.
    if (m_drawn) {
        CQuadBatch* batch = driver->quadBatch();
        if (m_batched) {
            if (batch)
                batch->addQuadVertices(&m_quad);
        } else {
            // Quads already in the batch are flushed first, so they draw before this sprite's own
            // material is applied.
            if (batch)
                batch->flush();
            driver->applyMaterial(m_material.get());
            // Four vertices drawn as a triangle fan make the two triangles of the quad.
            driver->drawPrimitives(m_quad.vertices, 4, nullptr, 2, VertexType::Batch, IndexType::Bits16,
                                   PrimitiveType::TriangleFan);
        }
    }
    // Children are drawn here only in the clipped case.
    if (areChildrenClipped())
        BaseNode::render(driver, clip);
}

bool SpriteNode::hitTest(const CVector3d& point) const {
    // A tint alpha of at most HitAlphaThreshold rejects the whole sprite, as does a sprite never
    // placed.
    if (!canBeHit() || !isVisible() || getTintColor().alpha() <= HitAlphaThreshold || !m_hasQuad)
        return false;
    if (!m_atlasTexture || !m_atlasTexture->getDriverTexture())
        return false;
    CVector2d local;
    // Fails when the point cannot be taken into node space.
    if (!toNodeSpace(getAbsoluteTransformation(), CVector2d(point.x, point.y), local))
        return false;
    int32_t x = 0;
    int32_t y = 0;
    // False when the point lies outside the placed picture.
    if (!spriteTexelAt(m_placed, m_image, local, x, y))
        return false;
    // A page that dropped its picture after upload hits everywhere on the quad.
    CImageTexture* page = m_atlasTexture->getImageTexture();
    const CPixelImage* image = page ? page->getImage() : nullptr;
    if (!image)
        return true;
    if (x < 0 || y < 0)
        return false;
    // Strictly above the threshold: alpha 20 misses, 21 hits.
    return image->pixelAt(uint32_t(x), uint32_t(y)).alpha() > HitAlphaThreshold;
}

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& SpriteNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& SpriteNode::propertyTable() {
    // Built once on first use on top of BaseNode's table.
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&SpriteNode::setImageStretchXProperty, &SpriteNode::getImageStretchXProperty>("ImageStretchX");
        t.add<&SpriteNode::setImageStretchYProperty, &SpriteNode::getImageStretchYProperty>("ImageStretchY");
        t.add<&SpriteNode::setImagePivotPointProperty, &SpriteNode::getImagePivotPointProperty>("ImagePivotPoint");
        t.add<&SpriteNode::setWrapTypeProperty, &SpriteNode::getWrapTypeProperty>("WrapType");
        t.add<&SpriteNode::setFlipXProperty, &SpriteNode::getFlipXProperty>("FlipX");
        t.add<&SpriteNode::setFlipYProperty, &SpriteNode::getFlipYProperty>("FlipY");
        t.add<&SpriteNode::setBlendTypeProperty, &SpriteNode::getBlendTypeProperty>("BlendType");
        t.add<&SpriteNode::setAdditiveBlendingProperty, &SpriteNode::getAdditiveBlendingProperty>("AdditiveBlending");
        t.add<&SpriteNode::setAtlasTextureProperty, &SpriteNode::getAtlasTextureProperty>("AtlasTexture");
        return t;
    }();
    return table;
}

void SpriteNode::setImageStretchXProperty(const CRefHandle<IPropertyData>& value) {
    // A negative value wraps to a large unsigned one and is then masked, e.g. -1 becomes mode 15.
    setImageStretchX(uint32_t(getPropertyInt(value)));
}
CRefHandle<IPropertyData> SpriteNode::getImageStretchXProperty() const {
    return CPropertyDataInt::create(int(getImageStretchX()));
}
void SpriteNode::setImageStretchYProperty(const CRefHandle<IPropertyData>& value) {
    setImageStretchY(uint32_t(getPropertyInt(value)));
}
CRefHandle<IPropertyData> SpriteNode::getImageStretchYProperty() const {
    return CPropertyDataInt::create(int(getImageStretchY()));
}
void SpriteNode::setImagePivotPointProperty(const CRefHandle<IPropertyData>& value) {
    setImagePivotPoint(getPropertyVector2d(value));
}
CRefHandle<IPropertyData> SpriteNode::getImagePivotPointProperty() const {
    return CPropertyDataVector2d::create(m_imagePivotPoint);
}
void SpriteNode::setWrapTypeProperty(const CRefHandle<IPropertyData>& value) { setWrapType(getPropertyInt(value)); }
CRefHandle<IPropertyData> SpriteNode::getWrapTypeProperty() const { return CPropertyDataInt::create(getWrapType()); }
void SpriteNode::setFlipXProperty(const CRefHandle<IPropertyData>& value) { m_flipX = getPropertyBool(value); }
CRefHandle<IPropertyData> SpriteNode::getFlipXProperty() const { return CPropertyDataBool::create(m_flipX); }
void SpriteNode::setFlipYProperty(const CRefHandle<IPropertyData>& value) { m_flipY = getPropertyBool(value); }
CRefHandle<IPropertyData> SpriteNode::getFlipYProperty() const { return CPropertyDataBool::create(m_flipY); }
void SpriteNode::setBlendTypeProperty(const CRefHandle<IPropertyData>& value) { setBlendType(getPropertyInt(value)); }
CRefHandle<IPropertyData> SpriteNode::getBlendTypeProperty() const { return CPropertyDataInt::create(m_blendType); }
void SpriteNode::setAdditiveBlendingProperty(const CRefHandle<IPropertyData>& value) {
    setAdditiveBlending(getPropertyBool(value));
}
CRefHandle<IPropertyData> SpriteNode::getAdditiveBlendingProperty() const {
    return CPropertyDataBool::create(getAdditiveBlending());
}
void SpriteNode::setAtlasTextureProperty(const CRefHandle<IPropertyData>& value) {
    setAtlasTexture(atlasTextureOf(value));
}
CRefHandle<IPropertyData> SpriteNode::getAtlasTextureProperty() const {
    return CPropertyDataAtlasTexture::create(m_atlasTexture.get());
}

// Defaults are left out: FitBounds stretch, zero pivot, the default wrap, no flips, blend 0, no
// additive blending, no texture.
void SpriteNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    if (getImageStretchX() != SpriteStretch::FitBounds)
        bag.setInt("ImageStretchX", int(getImageStretchX()));
    if (getImageStretchY() != SpriteStretch::FitBounds)
        bag.setInt("ImageStretchY", int(getImageStretchY()));
    if (m_imagePivotPoint.x != 0.0f || m_imagePivotPoint.y != 0.0f)
        bag.setVector2d("ImagePivotPoint", m_imagePivotPoint);
    if (getWrapType() != kDefaultWrap)
        bag.setInt("WrapType", getWrapType());
    if (m_flipX)
        bag.setBool("FlipX", true);
    if (m_flipY)
        bag.setBool("FlipY", true);
    if (m_blendType != 0)
        bag.setInt("BlendType", m_blendType);
    if (getAdditiveBlending())
        bag.setBool("AdditiveBlending", true);
    if (m_atlasTexture)
        bag.setAtlasTexture("AtlasTexture", m_atlasTexture.get());
}

void SpriteNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    // A key counts as present when the bag finds an index for it.
    auto present = [&bag](const char* key) { return bag.indexOf(key) >= 0; };
    if (present("ImageStretchX"))
        setImageStretchX(uint32_t(getPropertyInt(bag.get("ImageStretchX"))));
    if (present("ImageStretchY"))
        setImageStretchY(uint32_t(getPropertyInt(bag.get("ImageStretchY"))));
    if (present("ImagePivotPoint"))
        m_imagePivotPoint = getPropertyVector2d(bag.get("ImagePivotPoint"));
    if (present("WrapType"))
        setWrapType(getPropertyInt(bag.get("WrapType")));
    if (present("FlipX"))
        m_flipX = getPropertyBool(bag.get("FlipX"));
    if (present("FlipY"))
        m_flipY = getPropertyBool(bag.get("FlipY"));
    if (present("BlendType"))
        setBlendType(getPropertyInt(bag.get("BlendType")));
    if (present("AdditiveBlending"))
        setAdditiveBlending(getPropertyBool(bag.get("AdditiveBlending")));
    // The texture comes last, so its rebuild sees every setting read before it; earlier stretch
    // rebuilds need a texture and may do nothing.
    if (present("AtlasTexture"))
        setAtlasTexture(atlasTextureOf(bag.get("AtlasTexture")));
    // The picture settings read after the texture show at once.
    markTransformDirty();
}

// ---------------------------------------------------------------------------
// Cloning and copying

BaseNode* SpriteNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<SpriteNode>(parent, sceneManager);
}

void SpriteNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const SpriteNode* sprite = nodeCast<SpriteNode>(source);
    // Copying from itself or from a non-sprite stops after the base copy.
    if (!sprite || sprite == this)
        return;
    m_stretchModes = sprite->m_stretchModes;
    // Wrap, blend and additive go through setters so the material is edited rather than assigned.
    setWrapType(sprite->getWrapType());
    m_flipX = sprite->m_flipX;
    m_flipY = sprite->m_flipY;
    m_imagePivotPoint = sprite->m_imagePivotPoint;
    setBlendType(sprite->m_blendType);
    setAdditiveBlending(sprite->getAdditiveBlending());
    setAtlasTexture(sprite->m_atlasTexture.get());
    // Runs once more after all settings are in place.
    rebuildQuad();
}
