/*
 * Shows a progress bar as two sprites that meet at a split point: sprite 2 covers the filled part
 * and sprite 1 the rest. The sprites sit outside the children list, so the bar passes transform,
 * colour and render registration on to them itself. onLoaded reads margins from an optional
 * SlidingArea child and sets how each sprite stretches. onValueChanged turns the current value
 * into sprite positions and sizes. The bar adds only the two textures as properties, and those are
 * stored on the sprites.
 */
#include "game/nodes/GTwoSpritesProgressBarNode.h"

#include "engine/core/CName.h"
#include "engine/nodes/NodeContent.h"
#include "engine/nodes/SpriteGeometry.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataAtlasTexture.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/video/CAtlasTexture.h"

#include <algorithm>

namespace {

// A picture attached to `bar` outside its children list; the handle holds
// the one reference.
CRefHandle<SpriteNode> makeSprite(BaseNode* bar, BaseNode* sceneManager) {
    CRefHandle<SpriteNode> sprite(new SpriteNode(CObjectName(), nullptr, sceneManager));
    // Marked not serialised, so the sprite is not written with the scene; the bar saves only its
    // textures.
    sprite->setNotSerialised(true);
    sprite->setParent(bar);
    sprite->release();
    return sprite;
}

} // namespace

GTwoSpritesProgressBarNode::GTwoSpritesProgressBarNode(const CObjectName& contentName, BaseNode* parent,
                                                       BaseNode* sceneManager)
    : BaseProgressBarNode(contentName, parent, sceneManager) {
    // Both sprites are created in the constructor, before any property is read, so the texture
    // setters always have a sprite to write to.
    m_sprite1 = makeSprite(this, sceneManager);
    m_sprite2 = makeSprite(this, sceneManager);
}

// Clears each sprite's parent pointer, so a sprite that stays alive does not point at a destroyed
// bar.
GTwoSpritesProgressBarNode::~GTwoSpritesProgressBarNode() {
    for (const CRefHandle<SpriteNode>& sprite : {m_sprite1, m_sprite2})
        sprite->setParent(nullptr);
}

// The base update does not reach the sprites, so each one is updated after the bar, once the bar's
// new transformation is in place.
void GTwoSpritesProgressBarNode::updateAbsoluteTransformation() {
    BaseProgressBarNode::updateAbsoluteTransformation();
    m_sprite1->updateAbsoluteTransformation();
    m_sprite2->updateAbsoluteTransformation();
}

void GTwoSpritesProgressBarNode::refreshCleanTransforms() {
    BaseProgressBarNode::refreshCleanTransforms();
    m_sprite1->refreshDirtyTransforms();
    m_sprite2->refreshDirtyTransforms();
}

// Colour follows the same order: the bar's absolute colour first, then the sprites'.
void GTwoSpritesProgressBarNode::updateAbsoluteColor() {
    BaseProgressBarNode::updateAbsoluteColor();
    m_sprite1->updateAbsoluteColor();
    m_sprite2->updateAbsoluteColor();
}

// Nothing is registered while the bar is hidden. The sprites enter the list ahead of the bar's own
// entries and its children.
void GTwoSpritesProgressBarNode::registerForRendering(CArray<CRenderItem>& list) {
    if (!isVisible())
        return;
    refreshDirtyTransformAndColor();
    m_sprite1->registerForRendering(list);
    m_sprite2->registerForRendering(list);
    BaseProgressBarNode::registerForRendering(list);
}

BaseNode* GTwoSpritesProgressBarNode::create(const CObjectName& name) {
    return new GTwoSpritesProgressBarNode(name, nullptr, nullptr);
}

const CStringW& GTwoSpritesProgressBarNode::getTypeName() const {
    static const CStringW name(u"GTwoSpritesProgressBarNode");
    return name;
}

const CStringW& GTwoSpritesProgressBarNode::getClassName() const { return GTwoSpritesProgressBarNode::getTypeName(); }

const CPropertyTable& GTwoSpritesProgressBarNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& GTwoSpritesProgressBarNode::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseProgressBarNode::propertyTable());
        t.add<&GTwoSpritesProgressBarNode::setAtlasTexture1Property,
              &GTwoSpritesProgressBarNode::getAtlasTexture1Property>("AtlasTexture1");
        t.add<&GTwoSpritesProgressBarNode::setAtlasTexture2Property,
              &GTwoSpritesProgressBarNode::getAtlasTexture2Property>("AtlasTexture2");
        return t;
    }();
    return table;
}

CAtlasTexture* GTwoSpritesProgressBarNode::getAtlasTexture1() const {
    return m_sprite1 ? m_sprite1->getAtlasTexture() : nullptr;
}
void GTwoSpritesProgressBarNode::setAtlasTexture1(CAtlasTexture* texture) {
    if (m_sprite1)
        m_sprite1->setAtlasTexture(texture);
}
CAtlasTexture* GTwoSpritesProgressBarNode::getAtlasTexture2() const {
    return m_sprite2 ? m_sprite2->getAtlasTexture() : nullptr;
}
void GTwoSpritesProgressBarNode::setAtlasTexture2(CAtlasTexture* texture) {
    if (m_sprite2)
        m_sprite2->setAtlasTexture(texture);
}

void GTwoSpritesProgressBarNode::setAtlasTexture1Property(const CRefHandle<IPropertyData>& value) {
    setAtlasTexture1(atlasTextureOf(value));
}
CRefHandle<IPropertyData> GTwoSpritesProgressBarNode::getAtlasTexture1Property() const {
    return CPropertyDataAtlasTexture::create(getAtlasTexture1());
}
void GTwoSpritesProgressBarNode::setAtlasTexture2Property(const CRefHandle<IPropertyData>& value) {
    setAtlasTexture2(atlasTextureOf(value));
}
CRefHandle<IPropertyData> GTwoSpritesProgressBarNode::getAtlasTexture2Property() const {
    return CPropertyDataAtlasTexture::create(getAtlasTexture2());
}

void GTwoSpritesProgressBarNode::writeProperties(CPropertyBag& bag) const {
    BaseProgressBarNode::writeProperties(bag);
    // A texture that is not set is left out of the bag.
    if (CAtlasTexture* texture = getAtlasTexture1())
        bag.setAtlasTexture("AtlasTexture1", texture);
    if (CAtlasTexture* texture = getAtlasTexture2())
        bag.setAtlasTexture("AtlasTexture2", texture);
}

void GTwoSpritesProgressBarNode::readProperties(const CPropertyBag& bag) {
    BaseProgressBarNode::readProperties(bag);
    // A missing key keeps the sprite's current texture.
    if (bag.indexOf("AtlasTexture1") >= 0)
        setAtlasTexture1(atlasTextureOf(bag.get("AtlasTexture1")));
    if (bag.indexOf("AtlasTexture2") >= 0)
        setAtlasTexture2(atlasTextureOf(bag.get("AtlasTexture2")));
}

BaseNode* GTwoSpritesProgressBarNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GTwoSpritesProgressBarNode>(parent, sceneManager);
}

void GTwoSpritesProgressBarNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseProgressBarNode::copyFrom(source, sceneManager);
    const GTwoSpritesProgressBarNode* bar = nodeCast<GTwoSpritesProgressBarNode>(source);
    if (!bar || bar == this)
        return;
    // Only the textures are copied; the margins and scales are not copied here.
    setAtlasTexture1(bar->getAtlasTexture1());
    setAtlasTexture2(bar->getAtlasTexture2());
}

void GTwoSpritesProgressBarNode::onLoaded() {
    BaseProgressBarNode::onLoaded();
    static const CName slidingAreaName("SlidingArea");
    const float width = getBounds().x;
    const float height = getBounds().y;
    // Without a SlidingArea child, the margins and scales keep their previous values.
    if (const BaseNode* area = findChild(slidingAreaName, 1)) {
        const CVector3d& at = area->getPosition();
        const CVector3d& size = area->getBounds();
        // Margins are clamped at zero, so an area that sticks out of the bar counts as no margin.
        // For a bar 200 wide with an area at x 20 that is 160 wide: left 20, right room 20, inner
        // width 160, horizontal scale 1.25.
        m_leftMargin = std::max(at.x, 0.0f);
        const float rightRoom = std::max(width - at.x - size.x, 0.0f);
        const float topRoom = std::max(at.y, 0.0f);
        m_bottomMargin = std::max(height - at.y - size.y, 0.0f);
        // An area with no length leaves the split where the scale would
        // make it undefined: at the area's start.
        const float innerWidth = width - m_leftMargin - rightRoom;
        const float innerHeight = height - topRoom - m_bottomMargin;
        m_horizontalScale = innerWidth > 0.0f ? width / innerWidth : 1.0f;
        m_verticalScale = innerHeight > 0.0f ? height / innerHeight : 1.0f;
    }
    if (m_sprite1 && m_sprite2) {
        // A bar at least as wide as it is high runs along x: the sprites clip along the length and
        // fit across it. A taller bar swaps the two.
        const bool horizontal = height <= width;
        for (SpriteNode* sprite : {m_sprite1.get(), m_sprite2.get()}) {
            sprite->setImageStretchX(horizontal ? SpriteStretch::Clip : SpriteStretch::FitBounds);
            sprite->setImageStretchY(horizontal ? SpriteStretch::FitBounds : SpriteStretch::Clip);
        }
    }
    // Lays the sprites out at once for the value that is already set.
    onValueChanged();
}

void GTwoSpritesProgressBarNode::onValueChanged() {
    if (!m_sprite1 || !m_sprite2)
        return;
    // An empty or inverted range counts as no progress.
    const float fraction =
        getMaxValue() > getMinValue() ? (getValue() - getMinValue()) / (getMaxValue() - getMinValue()) : 0.0f;
    const float width = getBounds().x;
    const float height = getBounds().y;
    const float z2 = m_sprite2->getPosition().z;
    if (height <= width) {
        // The fraction is shrunk to the area's share of the bar and shifted by the left margin. In
        // the 200-wide example at half value, g is 0.4 and split is 100, so sprite 2 spans 0 to
        // 100 and sprite 1 spans 100 to 200. At 0 the split is 20; at full it is 180.
        const float g = fraction / m_horizontalScale;
        const float split = width * g + m_leftMargin;
        m_sprite2->setPosition(CVector3d(0.0f, 0.0f, z2));
        m_sprite2->setBounds(CVector3d(split, height, m_sprite2->getBounds().z));
        m_sprite2->setImagePivotPoint(CVector2d(0.0f, 0.0f));
        m_sprite1->setPosition(CVector3d(split, 0.0f, z2));
        m_sprite1->setBounds(CVector3d(width * (1.0f - g) - m_leftMargin, height, m_sprite1->getBounds().z));
        m_sprite1->setImagePivotPoint(CVector2d(split, 0.0f));
    } else {
        const float g = fraction / m_verticalScale;
        // Sprite 1 spans 0 to split and sprite 2 spans split to the height. As the value rises,
        // split falls and sprite 2 grows. With height 200, top and bottom margins of 20 and half
        // value, g is 0.4, split is 100 and sprite 2 is 100 high.
        const float split = height * (1.0f - g) - m_bottomMargin;
        m_sprite1->setPosition(CVector3d(0.0f, 0.0f, z2));
        m_sprite1->setBounds(CVector3d(width, split, m_sprite1->getBounds().z));
        m_sprite1->setImagePivotPoint(CVector2d(0.0f, 0.0f));
        m_sprite2->setPosition(CVector3d(0.0f, split, z2));
        m_sprite2->setBounds(CVector3d(width, height * g + m_bottomMargin, m_sprite2->getBounds().z));
        m_sprite2->setImagePivotPoint(CVector2d(0.0f, split));
    }
    // The sprites pick up these changes when the bar refreshes their dirty transforms.
    m_sprite1->markTransformDirty();
    m_sprite2->markTransformDirty();
}
