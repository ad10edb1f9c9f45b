/*
 * A panel node that shows one building: a preview picture, its name, a flow of figures in rows, a
 * description beside an optional sign picture, and arrow and underline highlights on the income
 * and guests figures. The setters only store texts, shown flags and highlight flags, then mark the
 * panel dirty. bind finds the line nodes among the panel's children or the template root and makes
 * fresh highlight copies. Drawing a dirty, visible panel runs updateLayout, which places every
 * part and remembers their states, so that a later identical layout is skipped. Removed
 * descendants are cleared from the stored pointers.
 */
#include "game/nodes/GBuildingInfoNode.h"

#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/video/CAtlasTexture.h"
#include "game/nodes/GNodeHelpers.h"

#include <utility>

namespace {

// Child names in Line order. The table is indexed by the Line value, so it holds exactly LineCount
// names in the enum's order.
const CName& lineName(uint32_t line) {
    static const CName names[GBuildingInfoNode::LineCount] = {
        CName("Preview"), CName("BuildingName"), CName("Income"),      CName("Guests"),
        CName("Gold"),    CName("ServedGuests"), CName("Description"), CName("DescriptionSign"),
    };
    return names[line];
}

// The two lines that are bound to SpriteNodes; every other line needs a TextNode.
bool isPictureLine(uint32_t line) {
    return line == GBuildingInfoNode::Preview || line == GBuildingInfoNode::DescriptionSign;
}

// The panel's own child of that name wins over the template root's; the result is null when
// neither has one.
BaseNode* findIn(const BaseNode* panel, const BaseNode* templateRoot, const char* name) {
    const CName id(name);
    BaseNode* found = panel->findChild(id, 1);
    if (!found && templateRoot)
        found = templateRoot->findChild(id, 1);
    return found;
}

void place(BaseNode* node, float x, float y) {
    node->setPosition(CVector3d(x, y, 0.0f));
    node->markTransformDirty();
}

} // namespace

GBuildingInfoNode::GBuildingInfoNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : ControlNode(contentName, parent, sceneManager) {}

BaseNode* GBuildingInfoNode::create(const CObjectName& name) { return new GBuildingInfoNode(name, nullptr, nullptr); }

const CStringW& GBuildingInfoNode::getTypeName() const {
    static const CStringW name(u"GBuildingInfoNode");
    return name;
}

const CStringW& GBuildingInfoNode::getClassName() const { return GBuildingInfoNode::getTypeName(); }

BaseNode* GBuildingInfoNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GBuildingInfoNode>(parent, sceneManager);
}

// Children are counted before the base copy so that copies of the source's unsaved children, such
// as the highlight copies marked not serialised, can be told apart and dropped. m_lines and
// m_highlights are not copied here, and clearing m_laidOut keeps any remembered layout from
// counting.
void GBuildingInfoNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    const uint32_t before = getChildren().size();
    ControlNode::copyFrom(source, sceneManager);
    m_laidOut = false;
    const GBuildingInfoNode* other = nodeCast<GBuildingInfoNode>(source);
    // A source of another class, or the panel itself, gets only the base copy.
    if (!other || other == this)
        return;
    dropCopiesOfUnsavedChildren(source, this, before);
    m_spacerWidth = other->m_spacerWidth;
    m_spacerHeight = other->m_spacerHeight;
    m_gridStep = other->m_gridStep;
    for (uint32_t i = 0; i < LineCount; ++i) {
        m_texts[i] = other->m_texts[i];
        m_shown[i] = other->m_shown[i];
    }
}

// Each setter only stores the value and marks the panel dirty; the parts change at the next draw,
// in updateLayout.
void GBuildingInfoNode::setLine(Line line, const CStringW& text) {
    m_texts[line] = text;
    m_dirty = true;
}

void GBuildingInfoNode::showLine(Line line, bool show) {
    m_shown[line] = show;
    m_dirty = true;
}

void GBuildingInfoNode::clearTexts() {
    for (CStringW& text : m_texts)
        text = CStringW();
    m_dirty = true;
}

void GBuildingInfoNode::showAllLines(bool show) {
    for (bool& shown : m_shown)
        shown = show;
    m_dirty = true;
}

void GBuildingInfoNode::highlightIncome(bool on) {
    m_highlightIncome = on;
    m_dirty = true;
}

void GBuildingInfoNode::highlightGuests(bool on) {
    m_highlightGuests = on;
    m_dirty = true;
}

// ---------------------------------------------------------------------------
// Binding

void GBuildingInfoNode::bind(BaseNode* templateRoot) {
    // The bound nodes may change, so the remembered layout no longer counts.
    m_laidOut = false;
    for (uint32_t i = 0; i < LineCount; ++i) {
        BaseNode* child = findChild(lineName(i), 1);
        if (!child && templateRoot)
            child = templateRoot->findChild(lineName(i), 1);
        // A node of the wrong kind leaves the line unbound, and the layout then passes over that
        // line.
        const bool fits =
            child && (isPictureLine(i) ? child->isKindOf(SpriteNode::TypeId) : child->isKindOf(TextNode::TypeId));
        m_lines[i] = fits ? child : nullptr;
    }
    // The Spacer's size gives the gaps between figures, and a fifth of its width gives the grid
    // that x snaps to: a Spacer 40 wide gives a step of 8.
    if (const BaseNode* spacer = findIn(this, templateRoot, "Spacer")) {
        m_spacerWidth = spacer->getBounds().x;
        m_spacerHeight = spacer->getBounds().y;
        m_gridStep = int32_t(m_spacerWidth / 5.0f);
    }
    replaceHighlights(findIn(this, templateRoot, "HighlightArrow"), findIn(this, templateRoot, "HighlightUnderline"));
}

// Old copies are removed from their parents first, so a rebind never leaves two sets. Each
// template is then hidden and cloned twice, at index pair * 2 + kind: 0 and 1 are the income arrow
// and underline, and 2 and 3 are the guests ones.
void GBuildingInfoNode::replaceHighlights(BaseNode* arrowTemplate, BaseNode* underlineTemplate) {
    for (BaseNode*& highlight : m_highlights) {
        BaseNode* old = highlight;
        highlight = nullptr;
        if (old && old->getParent())
            (void)old->getParent()->removeChild(old);
    }
    BaseNode* const templates[2] = {arrowTemplate, underlineTemplate};
    for (uint32_t kind = 0; kind < 2; ++kind) {
        BaseNode* source = templates[kind];
        if (!source)
            continue;
        source->setVisible(false);
        for (uint32_t pair = 0; pair < 2; ++pair) {
            BaseNode* copy = source->clone(this, source->getSceneManager<BaseNode>());
            if (!copy)
                continue;
            copy->setVisible(false);
            // Marked not serialised, so saving the panel does not write these copies.
            copy->setNotSerialised(true);
            m_highlights[pair * 2 + kind] = copy;
        }
    }
}

void GBuildingInfoNode::onLoaded() {
    ControlNode::onLoaded();
    // Right after loading there is no template root, so only the panel's own children are
    // searched.
    bind(nullptr);
}

void GBuildingInfoNode::applyTemplate() {
    // Without a scene manager, neither the template nor the binding is applied.
    if (!getSceneManager<BaseNode>())
        return;
    ControlNode::applyTemplate();
    bind(getTemplateRoot());
    m_dirty = true;
}

void GBuildingInfoNode::onDescendantRemoved(BaseNode* node) {
    ControlNode::onDescendantRemoved(node);
    // A removed node, or any node under it, must not stay bound, or the layout would go on moving
    // it.
    for (BaseNode*& line : m_lines)
        if (line && (line == node || node->isAncestorOf(line)))
            line = nullptr;
    for (BaseNode*& highlight : m_highlights)
        if (highlight && (highlight == node || node->isAncestorOf(highlight)))
            highlight = nullptr;
}

// ---------------------------------------------------------------------------
// Layout

void GBuildingInfoNode::registerForRendering(CArray<CRenderItem>& list) {
    // Laid out first, so that the frame shows the new layout.
    if (m_dirty && isVisible())
        updateLayout();
    ControlNode::registerForRendering(list);
}

void GBuildingInfoNode::updateLayout() {
    if (!m_dirty)
        return;
    // Cleared first, so a layout that returns early still counts as done until a setter marks the
    // panel again.
    m_dirty = false;
    // The building page fills the panel anew at every tick while it shows.
    // A layout reads its parts as it finds them (the description's wrap
    // before its new size, say), so it may move them again the next time;
    // once a layout leaves every part as it found it, another of the same
    // lines over the same parts would do the same, and is left out.
    if (isLaidOutAsGiven())
        return;
    // States are captured before the layout so that the result can be compared with what the
    // layout found.
    const Parts parts = partNodes();
    PartState before[PartCount];
    for (uint32_t i = 0; i < PartCount; ++i)
        before[i] = stateOf(parts[i]);
    layOutLines();
    // The layout stays forgotten until the comparison below shows it left every part as it was.
    m_laidOut = false;
    // Any moved or changed part leaves the layout unremembered, so the next dirty draw runs it
    // again.
    for (uint32_t i = 0; i < PartCount; ++i)
        if (!standsAs(parts[i], before[i]))
            return;
    rememberLayout(before);
}

// The LineCount line nodes followed by the four highlight copies; any of them may be null.
GBuildingInfoNode::Parts GBuildingInfoNode::partNodes() const {
    Parts parts{};
    for (uint32_t i = 0; i < LineCount; ++i)
        parts[i] = m_lines[i];
    for (uint32_t i = 0; i < 4; ++i)
        parts[LineCount + i] = m_highlights[i];
    return parts;
}

// A null node keeps only its pointer; a node that is neither text nor sprite keeps only its
// visibility, position and bounds.
GBuildingInfoNode::PartState GBuildingInfoNode::stateOf(const BaseNode* node) {
    PartState state;
    state.node = node;
    if (!node)
        return state;
    state.visible = node->isVisible();
    state.position = node->getPosition();
    state.bounds = node->getBounds();
    if (const auto* text = nodeCast<TextNode>(node)) {
        state.text = text->getText();
        state.font = text->getFont();
        state.kerning = text->getKerning();
        state.fontScale = text->getFontScale();
        state.hAlign = text->getTextHAlign();
        state.vAlign = text->getTextVAlign();
        state.wordWrap = text->getWordWrap();
    } else if (const auto* sprite = nodeCast<SpriteNode>(node)) {
        state.picture = sprite->getAtlasTexture();
    }
    return state;
}

// A different node, or a null where a node was, counts as changed. Text and sprite parts also
// compare their text settings or their picture.
bool GBuildingInfoNode::standsAs(const BaseNode* node, const PartState& laid) {
    // Exactly equal.
    if (node != laid.node)
        return false;
    if (!node)
        return true;
    if (node->isVisible() != laid.visible || !node->getPosition().equals(laid.position, 0.0f) ||
        !node->getBounds().equals(laid.bounds, 0.0f))
        return false;
    if (const auto* text = nodeCast<TextNode>(node))
        return text->getText() == laid.text && text->getFont() == laid.font && text->getKerning().x == laid.kerning.x &&
               text->getKerning().y == laid.kerning.y && text->getFontScale() == laid.fontScale &&
               text->getTextHAlign() == laid.hAlign && text->getTextVAlign() == laid.vAlign &&
               text->getWordWrap() == laid.wordWrap;
    if (const auto* sprite = nodeCast<SpriteNode>(node))
        return sprite->getAtlasTexture() == laid.picture;
    return true;
}

// Besides each part's state, the layout's inputs must match the remembered ones: the highlight
// flags, panel bounds, content manager, shown flags and texts.
bool GBuildingInfoNode::isLaidOutAsGiven() const {
    if (!m_laidOut || m_laidHighlightIncome != m_highlightIncome || m_laidHighlightGuests != m_highlightGuests ||
        !m_laidBounds.equals(getBounds(), 0.0f) || m_laidContent != nodeContentManager(this))
        return false;
    for (uint32_t i = 0; i < LineCount; ++i)
        if (m_laidShown[i] != m_shown[i] || m_laidTexts[i] != m_texts[i])
            return false;
    const Parts parts = partNodes();
    for (uint32_t i = 0; i < PartCount; ++i)
        if (!standsAs(parts[i], m_laidParts[i]))
            return false;
    return true;
}

// The states are moved out of the caller's array, which is not read afterwards.
void GBuildingInfoNode::rememberLayout(PartState (&parts)[PartCount]) {
    m_laidOut = true;
    m_laidHighlightIncome = m_highlightIncome;
    m_laidHighlightGuests = m_highlightGuests;
    m_laidBounds = getBounds();
    m_laidContent = nodeContentManager(this);
    for (uint32_t i = 0; i < LineCount; ++i) {
        m_laidShown[i] = m_shown[i];
        m_laidTexts[i] = m_texts[i];
    }
    for (uint32_t i = 0; i < PartCount; ++i)
        m_laidParts[i] = std::move(parts[i]);
}

void GBuildingInfoNode::layOutLines() {
    const float panelWidth = getBounds().x;
    const float panelHeight = getBounds().y;
    TextNode* texts[LineCount] = {};
    for (uint32_t i = 0; i < LineCount; ++i)
        texts[i] = isPictureLine(i) ? nullptr : nodeCast<TextNode>(m_lines[i]);

    // Texts and visibility.
    if (m_lines[Preview])
        m_lines[Preview]->setVisible(isLineShown(Preview));
    for (uint32_t i = BuildingName; i <= Description; ++i) {
        TextNode* text = texts[i];
        if (!text)
            continue;
        text->setText(m_texts[i]);
        text->setTextHAlign(i == BuildingName ? 2 : 1);
        text->setTextVAlign(1);
        text->setWordWrap(i == Description);
        text->setVisible(isLineShown(Line(i)));
    }
    // The sign hides along with a hidden description, but it still shows when no description node
    // is bound.
    if (BaseNode* sign = m_lines[DescriptionSign])
        sign->setVisible(isLineShown(DescriptionSign) && !(texts[Description] && !texts[Description]->isVisible()));

    IContentManager* content = nodeContentManager(this);
    // p is the left indent taken by pictures, x the width used in the current figure row, row that
    // row's top, and y the top of the next row.
    float p = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float row = 0.0f;

    if (auto* preview = nodeCast<SpriteNode>(m_lines[Preview]); preview && preview->isVisible() && content) {
        place(preview, 0.0f, 0.0f);
        // The picture is named by the line's text, and its width indents every other line. A
        // picture that fails to load hides the preview and leaves p at 0.
        if (CRefHandle<CAtlasTexture> picture = loadAtlasTexture(content, m_texts[Preview])) {
            p = picture->getPixelSize().x;
            preview->setAtlasTexture(picture.get());
        } else {
            preview->setVisible(false);
        }
    }

    if (TextNode* name = texts[BuildingName]; name && name->isVisible()) {
        place(name, p, 0.0f);
        name->setBounds(CVector3d(panelWidth - p, name->getTextHeight(), 0.0f));
        name->setFontScale(name->getFontScale());
        // The figures start one spacer below the name; without a name, they start at the top.
        y = row = name->getTextHeight() + m_spacerHeight;
    }

    for (uint32_t i = Income; i <= ServedGuests; ++i) {
        TextNode* figure = texts[i];
        if (!figure || !figure->isVisible())
            continue;
        const float w = figure->getTextWidth();
        const float h = figure->getTextHeight();
        // Figures flow left to right and wrap at the panel width, with x not counting p. With a
        // panel 200 wide, spacer 10, step 8 and figures 80, 90 and 50 wide: the first ends at x
        // 90, snapped to 88; the second fits (178 < 200) at p + 88, and x becomes 188, snapped to
        // 184; the third (234) wraps to p at y, with x 60, snapped to 56.
        if (x + w < panelWidth) {
            place(figure, p + x, row);
            y = row + h + m_spacerHeight;
            x = x + w + m_spacerWidth;
        } else {
            place(figure, p, y);
            row = y;
            y = y + h + m_spacerHeight;
            x = w + m_spacerWidth;
        }
        // A grid finer than a unit does not snap.
        if (m_gridStep >= 1 && x > -2.0e9f && x < 2.0e9f)
            x -= float(int32_t(x) % m_gridStep);
    }

    // The height below the last figure row, which the sign and the description share.
    const float remaining = panelHeight - y;
    if (auto* sign = nodeCast<SpriteNode>(m_lines[DescriptionSign]); sign && sign->isVisible() && content) {
        if (CRefHandle<CAtlasTexture> picture = loadAtlasTexture(content, m_texts[DescriptionSign])) {
            const CVector2d size = picture->getPixelSize();
            // The sign is centred vertically in that height, and its width pushes the description
            // to the right.
            place(sign, p, y + remaining / 2.0f - size.y / 2.0f);
            p += size.x;
            sign->setAtlasTexture(picture.get());
        }
    }

    if (TextNode* description = texts[Description]; description && description->isVisible()) {
        place(description, p, y);
        description->setBounds(CVector3d(panelWidth - p, remaining, 0.0f));
        // A text shorter than its box switches to another vertical alignment.
        if (remaining > description->getTextHeight())
            description->setTextVAlign(2);
        description->setFontScale(description->getFontScale());
    }

    // The indices are those made by replaceHighlights: 0 and 1 for income, 2 and 3 for guests.
    placeHighlight(m_highlights[0], m_highlights[1], texts[Income], m_highlightIncome);
    placeHighlight(m_highlights[2], m_highlights[3], texts[Guests], m_highlightGuests);
}

void GBuildingInfoNode::placeHighlight(BaseNode* arrow, BaseNode* underline, TextNode* line, bool on) {
    // Both shapes hide unless the flag is on and the figure line is bound and visible.
    const bool visible = on && line && line->isVisible();
    if (arrow) {
        arrow->setVisible(visible);
        if (visible) {
            const CVector3d& at = line->getPosition();
            // The arrow sits right after the end of the figure's text, at the figure's height.
            arrow->setPosition(CVector3d(at.x + line->getTextWidth(), at.y, at.z));
            arrow->markTransformDirty();
        }
    }
    if (underline) {
        underline->setVisible(visible);
        if (visible) {
            // Right below the figure, keeping its own height.
            const CVector3d& at = line->getPosition();
            underline->setPosition(CVector3d(at.x, at.y + line->getTextHeight(), at.z));
            const CVector3d& bounds = underline->getBounds();
            const float extra = arrow ? arrow->getBounds().x / 2.0f : 0.0f;
            // The width is the text's plus half the arrow's, so the underline reaches the middle
            // of the arrow.
            underline->setBounds(CVector3d(line->getTextWidth() + extra, bounds.y, bounds.z));
            underline->markTransformDirty();
        }
    }
}
