/*
 * A scene node that shows a dictionary-translated text in a bitmap font and lets the raw text be
 * edited by line and column. The raw text is kept apart from its translation; expand makes the
 * translation and rebuild hands it to the TextLayout, whose lines and quads stay until a setting
 * changes. FontMetrics adapts the node's Font to the layout's ITextMetrics and must point at the
 * same font the layout is given. Settings that affect line breaking rebuild, alignment only lays
 * out again, and colour only recolours the quads. Drawing sends the layout's quads, in material
 * order, through the driver's quad batch under a pixel-snapped world matrix and optional clip
 * planes.
 */
#include "engine/nodes/TextNode.h"

#include "engine/content/CDictionary.h"
#include "engine/content/ContentType.h"
#include "engine/content/IContentManager.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CRect.h"
#include "engine/nodes/NodeContent.h"
#include "engine/nodes/SpriteGeometry.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataFloat.h"
#include "engine/scene/CPropertyDataFont.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataStringW.h"
#include "engine/scene/CPropertyDataVector2d.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/IGraphicsDriver.h"

#include <cmath>

namespace {

constexpr char16_t kTextCR = u'\r';
constexpr char16_t kTextLF = u'\n';

// The dictionary's word-breaking rules; none without a dictionary.
TextBreakRules breakRules() {
    // Made afresh on every rebuild, so a dictionary change reaches the next layout; char wrap is
    // on only for the exact value "true".
    TextBreakRules rules;
    const CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    if (!dictionary)
        return rules;
    rules.charWrap = dictionary->get("IsCharWrapOn") == u"true";
    rules.punctuation = dictionary->get("PunctuationMarks");
    // The dictionary answers a missing key with the key between percent signs.
    if (rules.punctuation == u"%PunctuationMarks%")
        rules.punctuation = u"-.,;:!?";
    return rules;
}

} // namespace

// ---------------------------------------------------------------------------
// Font metrics

float TextNode::FontMetrics::lineHeight() const { return font->getLineHeight(); }
CVector2d TextNode::FontMetrics::globalKerning() const { return font->getGlobalKerning(); }
const FontGlyph& TextNode::FontMetrics::glyph(char16_t c) const { return font->getGlyph(c); }
CVector2d TextNode::FontMetrics::charSize(char16_t c) const { return font->charSize(c, false); }
CVector2d TextNode::FontMetrics::textExtent(const CStringW& text, const CVector2d& kerning) const {
    return font->textExtent(text, kerning);
}
int32_t TextNode::FontMetrics::pairKerning(char16_t first, char16_t second) const {
    return font->getKerning(first, second);
}
// Null unless the atlas page exists and has a driver texture, which makes the layout skip that
// page's glyphs.
CImageTexture* TextNode::FontMetrics::page(int32_t index) const {
    const CAtlasTexture* texture = font->getTexture(index);
    return texture && texture->getDriverTexture() ? texture->getImageTexture() : nullptr;
}

// ---------------------------------------------------------------------------
// Construction

TextNode::TextNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager), m_material(makeSpriteMaterial(3)) {}

TextNode::~TextNode() {
    // The layout's quads point into materials it owns; the font goes last.
    m_layout.setMetrics(nullptr);
}

// A function-local static, so every call returns the same string object.
const CStringW& TextNode::getTypeName() const {
    static const CStringW name(u"TextNode");
    return name;
}

// The qualified call skips virtual dispatch, so this gives the TextNode name even where a derived
// class overrides getTypeName.
const CStringW& TextNode::getClassName() const { return TextNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Settings

void TextNode::expand() {
    // Without a dictionary the display text is the raw text unchanged.
    const CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    m_displayText = dictionary ? dictionary->translate(m_text) : m_text;
}

void TextNode::rebuild() {
    // Lines first, from the display text and the current box size, then the quads from those
    // lines.
    m_layout.rebuildLines(m_displayText, breakRules(), boxSize());
    layOut();
}

// Remakes the quads from the existing lines with the node's absolute colour; the line breaks are
// left as they are.
void TextNode::layOut() { m_layout.layOut(m_material.get(), getAbsoluteColor(), boxSize()); }

void TextNode::setText(const CStringW& text) {
    // An unchanged text returns at once, without expanding or laying out again.
    if (text == m_text)
        return;
    m_text = text;
    expand();
    rebuild();
}

void TextNode::setFont(Font* font) {
    if (font == m_font.get())
        return;
    // The adapter takes the new font before the layout is handed it; setMetrics also drops page
    // materials made from the old font. A null font leaves the layout without metrics, so it makes
    // no quads.
    m_metrics.font = font;
    m_layout.setMetrics(font ? &m_metrics : nullptr);
    m_font = CRefHandle<Font>::share(font);
    rebuild();
}

// Lines are rebuilt because wrapping depends on scaled widths.
void TextNode::setFontScale(float scale) {
    m_layout.fontScale = scale;
    rebuild();
}

void TextNode::fitFontScale(float scale, float smallest) {
    expand();
    // Shrinks by 5% of the starting scale until width and height fit the bounds or the next step
    // would fall below smallest; the half-step slack absorbs float error. Example: scale 1,
    // smallest 0.8 tries 1, 0.95, 0.9, 0.85 and 0.8 and stops there. Each try is a full rebuild.
    const float step = 0.05f * scale;
    float fitted = scale;
    setFontScale(fitted);
    while ((getTextWidth() > getBounds().x || getTextHeight() > getBounds().y) &&
           fitted - step >= smallest - step / 2) {
        fitted -= step;
        setFontScale(fitted);
    }
}

void TextNode::setKerning(const CVector2d& kerning) {
    m_layout.kerning = kerning;
    rebuild();
}

void TextNode::setWordWrap(bool wrap) {
    m_layout.wordWrap = wrap;
    rebuild();
}

// Only the quads are remade; the lines stay as the last rebuild made them.
void TextNode::setTextHAlign(int32_t align) {
    m_layout.hAlign = align;
    layOut();
}

void TextNode::setTextVAlign(int32_t align) {
    m_layout.vAlign = align;
    layOut();
}

void TextNode::insertCharAt(char16_t c, int32_t line, int32_t column) {
    // The position is found in the raw text from the layout's lines; one equal to the length
    // appends.
    const int32_t position = m_layout.sourcePosition(m_text, line, column);
    const int32_t length = int32_t(m_text.length());
    // Out-of-range positions, including -1 from sourcePosition, leave the text alone.
    if (position < 0 || position > length)
        return;
    CStringW text = m_text.subString(0, position);
    text += c;
    text += m_text.subString(position, length - position);
    // Assigned directly rather than through setText, so the text is always expanded and rebuilt.
    m_text = text;
    expand();
    rebuild();
}

void TextNode::deleteCharAt(int32_t line, int32_t column) {
    const int32_t position = m_layout.sourcePosition(m_text, line, column);
    const int32_t length = int32_t(m_text.length());
    if (position < 0 || position >= length)
        return;
    // A CR LF pair counts as one line break and is deleted together.
    const bool pair =
        m_text[uint32_t(position)] == kTextCR && position + 1 < length && m_text[uint32_t(position + 1)] == kTextLF;
    m_text.erase(position, pair ? 2 : 1);
    expand();
    rebuild();
}

// ---------------------------------------------------------------------------
// Drawing

void TextNode::updateAbsoluteColor() {
    // Once the base has recomputed the absolute colour, the quads take it without a new layout.
    BaseNode::updateAbsoluteColor();
    m_layout.setColor(getAbsoluteColor());
}

void TextNode::registerForRendering(CArray<CRenderItem>& list) {
    if (!isVisible())
        return;
    // Transform and colour are refreshed before the node is queued so the draw uses current
    // values.
    if (isTransformDirty() || isColorDirty())
        refreshDirtyTransformAndColor();
    // Clipped children draw as one group right after the text.
    const bool group = areChildrenClipped() && !getChildren().empty();
    // With clipped children the node queues itself even when its own text is not drawn, and render
    // draws the children; otherwise the children register on their own.
    if (isDrawn() || group)
        list.push_back(CRenderItem{this, 0, getDepth()});
    if (!group)
        registerChildren(getChildren(), list);
}

// Tests the raw text, not its translation.
bool TextNode::isDrawn() const { return m_font && !m_text.empty() && getAbsoluteColor().alpha() != 0; }

void TextNode::render(IGraphicsDriver* driver, const CRect* clip) {
    if (!driver)
        return;
    if (isDrawn())
        drawGlyphs(driver, clip);
    if (areChildrenClipped())
        BaseNode::render(driver, clip);
}

void TextNode::drawGlyphs(IGraphicsDriver* driver, const CRect* clip) {
    CQuadBatch* batch = driver->quadBatch();
    // Flushing before the matrix changes keeps quads queued earlier under the matrix they were
    // queued with.
    if (batch)
        batch->flush();
    // Whole units, so that glyph edges fall on pixels.
    const CMat4& absolute = getAbsoluteTransformation();
    CMat4 world = absolute;
    // Example: a translation of 10.5 becomes 11 and 10.4 becomes 10; z is set to 0.
    world[12] = std::floor(absolute[12] + 0.5f);
    world[13] = std::floor(absolute[13] + 0.5f);
    world[14] = 0.0f;
    driver->setMatrix(MatrixKind::World, world);
    if (clip) {
        // The clip rectangle in the node's space; a node that cannot be
        // inverted collapses it to the origin.
        CVector2d topLeft;
        CVector2d bottomRight;
        if (!toNodeSpace(absolute, CVector2d(clip->left, clip->top), topLeft) ||
            !toNodeSpace(absolute, CVector2d(clip->right, clip->bottom), bottomRight)) {
            topLeft = CVector2d();
            bottomRight = CVector2d();
        }
        // Four planes in the node's space: the first two bound y by the clip's top and bottom
        // corners, the last two bound x by its left and right; the results of defining them are
        // ignored.
        const float planes[4][4] = {
            {0.0f, 1.0f, 0.0f, -topLeft.y},
            {0.0f, -1.0f, 0.0f, bottomRight.y},
            {1.0f, 0.0f, 0.0f, -topLeft.x},
            {-1.0f, 0.0f, 0.0f, bottomRight.x},
        };
        for (uint32_t i = 0; i < 4; ++i)
            (void)driver->defineClipPlane(i, planes[i], true);
    }
    if (batch) {
        for (const CBatchQuad* quad : m_layout.drawOrder())
            batch->addQuadVertices(quad);
        // Flushed before the world matrix is reset, so the glyphs draw with the snapped matrix;
        // the planes are switched off afterwards.
        batch->flush();
    }
    driver->setMatrix(MatrixKind::World, CMat4::identity());
    if (clip)
        for (uint32_t i = 0; i < 4; ++i)
            driver->toggleClipPlane(i, false);
}

// Only visibility and the node's own area count; the glyphs themselves are not tested.
bool TextNode::hitTest(const CVector3d& point) const { return isVisible() && isPointInside(point); }

bool TextNode::onDictionaryChanged(CEventDictionaryChanged*) {
    // Without a manager or a font nothing changes, not even the display text.
    IContentManager* manager = getContentName().owner();
    if (!manager || !m_font)
        return false;
    expand();
    // A language may bring its own font file under the same name.
    const CStringW fontName = m_font->getContentName().str();
    // The font is removed and loaded again by name; if the same object comes back only the text is
    // laid out again, otherwise setFont switches to whatever came back, null included. Every path
    // returns false.
    manager->remove(m_font.get());
    CRefHandle<IContent> reloaded(manager->load(ContentTypeFont, fontName, true));
    Font* font = dynamic_cast<Font*>(reloaded.get());
    if (font == m_font.get())
        rebuild();
    else
        setFont(font);
    return false;
}

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& TextNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& TextNode::propertyTable() {
    // Built once on first use from a copy of the base node's table plus the seven text entries.
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&TextNode::setKerningProperty, &TextNode::getKerningProperty>("Kerning");
        t.add<&TextNode::setFontScaleProperty, &TextNode::getFontScaleProperty>("FontScale");
        t.add<&TextNode::setTextHAlignProperty, &TextNode::getTextHAlignProperty>("TextHAlign");
        t.add<&TextNode::setTextVAlignProperty, &TextNode::getTextVAlignProperty>("TextVAlign");
        t.add<&TextNode::setWordWrapProperty, &TextNode::getWordWrapProperty>("WordWrap");
        t.add<&TextNode::setTextProperty, &TextNode::getTextProperty>("Text");
        t.add<&TextNode::setFontProperty, &TextNode::getFontProperty>("Font");
        return t;
    }();
    return table;
}

void TextNode::setKerningProperty(const CRefHandle<IPropertyData>& value) { setKerning(getPropertyVector2d(value)); }
CRefHandle<IPropertyData> TextNode::getKerningProperty() const {
    return CPropertyDataVector2d::create(m_layout.kerning);
}
void TextNode::setFontScaleProperty(const CRefHandle<IPropertyData>& value) { setFontScale(getPropertyFloat(value)); }
CRefHandle<IPropertyData> TextNode::getFontScaleProperty() const {
    return CPropertyDataFloat::create(m_layout.fontScale);
}
void TextNode::setTextHAlignProperty(const CRefHandle<IPropertyData>& value) { setTextHAlign(getPropertyInt(value)); }
CRefHandle<IPropertyData> TextNode::getTextHAlignProperty() const { return CPropertyDataInt::create(m_layout.hAlign); }
void TextNode::setTextVAlignProperty(const CRefHandle<IPropertyData>& value) { setTextVAlign(getPropertyInt(value)); }
CRefHandle<IPropertyData> TextNode::getTextVAlignProperty() const { return CPropertyDataInt::create(m_layout.vAlign); }
void TextNode::setWordWrapProperty(const CRefHandle<IPropertyData>& value) { setWordWrap(getPropertyBool(value)); }
CRefHandle<IPropertyData> TextNode::getWordWrapProperty() const { return CPropertyDataBool::create(m_layout.wordWrap); }
void TextNode::setTextProperty(const CRefHandle<IPropertyData>& value) { setText(getPropertyStringW(value)); }
CRefHandle<IPropertyData> TextNode::getTextProperty() const { return CPropertyDataStringW::create(m_text); }
void TextNode::setFontProperty(const CRefHandle<IPropertyData>& value) { setFont(fontOf(value)); }
CRefHandle<IPropertyData> TextNode::getFontProperty() const { return CPropertyDataFont::create(m_font.get()); }

void TextNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    // Only values differing from the defaults are written; readProperties leaves absent keys at
    // whatever the node already holds.
    if (m_layout.kerning.x != 0.0f || m_layout.kerning.y != 0.0f)
        bag.setVector2d("Kerning", m_layout.kerning);
    if (m_layout.fontScale != 1.0f)
        bag.setFloat("FontScale", m_layout.fontScale);
    if (m_layout.hAlign != TextLayout::AlignLeft)
        bag.setInt("TextHAlign", m_layout.hAlign);
    if (m_layout.vAlign != TextLayout::AlignTop)
        bag.setInt("TextVAlign", m_layout.vAlign);
    if (m_layout.wordWrap)
        bag.setBool("WordWrap", true);
    if (m_font)
        bag.set("Font", CPropertyDataFont::create(m_font.get()));
    if (!m_text.empty())
        bag.setStringW("Text", m_text);
}

void TextNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    auto present = [&bag](const char* key) { return bag.indexOf(key) >= 0; };
    // Settings first without laying out; the font and the text lay out.
    if (present("Kerning"))
        m_layout.kerning = getPropertyVector2d(bag.get("Kerning"));
    if (present("FontScale"))
        m_layout.fontScale = getPropertyFloat(bag.get("FontScale"));
    if (present("TextHAlign"))
        m_layout.hAlign = getPropertyInt(bag.get("TextHAlign"));
    if (present("TextVAlign"))
        m_layout.vAlign = getPropertyInt(bag.get("TextVAlign"));
    if (present("WordWrap"))
        m_layout.wordWrap = getPropertyBool(bag.get("WordWrap"));
    if (present("Font"))
        setFont(fontOf(bag.get("Font")));
    if (present("Text"))
        setText(getPropertyStringW(bag.get("Text")));
    // setText returns early for an unchanged text and either key may be absent, so this closing
    // rebuild makes sure the settings read above are laid out.
    rebuild();
}

// ---------------------------------------------------------------------------
// Cloning and copying

BaseNode* TextNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<TextNode>(parent, sceneManager);
}

void TextNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const TextNode* text = nodeCast<TextNode>(source);
    // Nothing beyond the base copy happens when the source is not a TextNode or is this node.
    if (!text || text == this)
        return;
    m_layout.kerning = text->m_layout.kerning;
    m_layout.fontScale = text->m_layout.fontScale;
    m_layout.hAlign = text->m_layout.hAlign;
    m_layout.vAlign = text->m_layout.vAlign;
    m_layout.wordWrap = text->m_layout.wordWrap;
    m_material = text->m_material;
    // The page materials were made from the old material, so they are dropped along with the
    // quads.
    m_layout.clearPageMaterials();
    m_text = text->m_text;
    m_displayText = text->m_displayText;
    // The same steps as setFont but without its early return, so the metrics are reset even when
    // the font is already the same.
    Font* font = text->m_font.get();
    m_metrics.font = font;
    m_layout.setMetrics(font ? &m_metrics : nullptr);
    m_font = CRefHandle<Font>::share(font);
    rebuild();
}
