/*
 * Builds a popup hint as a strip of rows, each a visible clone of one of ten hidden template
 * blocks found among the node's children or its template: five resource blocks, a quest block and
 * four arrows. setCosts records the level, costs, produce and mode and refills the row holder;
 * showAt then places the popup next to a target inside an anchor, adding one arrow row that points
 * at the target. refresh repeats both from the recorded inputs, and onDescendantRemoved nulls any
 * block or holder pointer whose node leaves the tree.
 */
#include "game/nodes/GHintNode.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CMat4.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/video/CAtlasTexture.h"
#include "game/config/GNumberText.h"
#include "game/nodes/GNodeHelpers.h"

#include <algorithm>
#include <array>
#include <climits>

namespace {

// names[kind] names the template block of a block kind, so the list's order must follow the kind
// constants; every caller here passes a kind from 0 to BlockCount - 1.
const CName& blockName(int32_t kind) {
    static const CName names[GHintNode::BlockCount] = {
        CName("MoneyBlock"), CName("MaterialsBlock"), CName("GoldBlock"),  CName("WorkersBlock"), CName("GuestsBlock"),
        CName("QuestBlock"), CName("ArrowLeft"),      CName("ArrowRight"), CName("ArrowUp"),      CName("ArrowDown"),
    };
    return names[kind];
}

const CName& enabledState() {
    static const CName name("Enabled");
    return name;
}
const CName& disabledState() {
    static const CName name("Disabled");
    return name;
}
const CName& produceState() {
    static const CName name("Produce");
    return name;
}

// Takes `resource` out of `map`: its amount, 0 when absent.
int takeAmount(GResourceMap& map, CName resource) {
    auto found = map.find(resource);
    if (found == map.end())
        return 0;
    const int amount = found->value;
    map.erase(found);
    return amount;
}

// The money text of an amount, with "-" before a negative one.
CStringW moneyRowText(int amount) {
    if (amount >= 0)
        return moneyText(amount);
    // Negating INT_MIN would overflow, so that one amount is shown as INT_MAX. With -1500 the text
    // is "-" followed by moneyText(1500).
    return CStringW(u"-") + moneyText(amount == INT_MIN ? INT_MAX : -amount);
}

} // namespace

GHintNode::GHintNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : ControlNode(contentName, parent, sceneManager) {}

BaseNode* GHintNode::create(const CObjectName& name) { return new GHintNode(name, nullptr, nullptr); }

const CStringW& GHintNode::getTypeName() const {
    static const CStringW name(u"GHintNode");
    return name;
}

const CStringW& GHintNode::getClassName() const { return GHintNode::getTypeName(); }

BaseNode* GHintNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GHintNode>(parent, sceneManager);
}

void GHintNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    // Counted before the base copy runs and handed, with the source, to the helper that drops the
    // copies the base copy made of unsaved children such as the row holder.
    const uint32_t before = getChildren().size();
    ControlNode::copyFrom(source, sceneManager);
    if (source && source != this && nodeCast<GHintNode>(source))
        dropCopiesOfUnsavedChildren(source, this, before);
}

void GHintNode::onLoaded() {
    ControlNode::onLoaded();
    // A node that already has its row holder was loaded before, so blocks and holder are set up
    // only once.
    if (m_rows)
        return;
    for (int32_t kind = 0; kind < BlockCount; ++kind)
        if (BaseNode* block = findChild(blockName(kind), 1)) {
            // Blocks are only templates and stay hidden; addRow shows each clone it makes.
            block->setVisible(false);
            m_blocks[kind] = block;
        }
    BaseNode* rows = new BaseNode(CObjectName(), this, nullptr);
    rows->setNotSerialised(true);
    rows->setCanBeHit(false);
    m_rows = rows;
    // The holder is owned by this node as its child, so the reference from new is dropped; it is
    // not saved and takes no hits.
    rows->release();
}

void GHintNode::applyTemplate() {
    // Without a scene manager the template is not applied and the block pointers keep their
    // values.
    if (!getSceneManager<BaseNode>())
        return;
    ControlNode::applyTemplate();
    const ControlNode* root = getTemplateRoot();
    for (int32_t kind = 0; kind < BlockCount; ++kind) {
        BaseNode* block = findChild(blockName(kind), 1);
        // A block missing among the children is looked up in the template root; found in neither,
        // its pointer becomes null, so no stale block outlives a template change.
        if (!block && root)
            block = root->findChild(blockName(kind), 1);
        if (block)
            block->setVisible(false);
        m_blocks[kind] = block;
    }
}

void GHintNode::onDescendantRemoved(BaseNode* node) {
    ControlNode::onDescendantRemoved(node);
    // Cleared when the removed node is the block or holder or one of its ancestors, so later rows
    // never clone a node that has left the tree.
    for (BaseNode*& block : m_blocks)
        if (block && (block == node || node->isAncestorOf(block)))
            block = nullptr;
    if (m_rows && (m_rows == node || node->isAncestorOf(m_rows)))
        m_rows = nullptr;
}

BaseNode* GHintNode::getBlock(int32_t kind) const { return kind >= 0 && kind < BlockCount ? m_blocks[kind] : nullptr; }

void GHintNode::clearRows() {
    if (!m_rows)
        return;
    // Removes the last child each time until none are left, so the index taken is always valid.
    while (!m_rows->getChildren().empty())
        (void)m_rows->removeChild(m_rows->getChildren()[m_rows->getChildren().size() - 1]);
}

BaseNode* GHintNode::addRow(int32_t kind, const CStringW& text, CName stateName, const CStringW& iconName) {
    BaseNode* block = getBlock(kind);
    if (!m_rows || !block || !nodeContentManager(this))
        return nullptr;
    float offset = 0.0f;
    float z = 0.0f;
    // Each existing row gets a z rising by 0.01 in order (0.01, 0.02, ...) and adds its width to
    // the offset: with rows 40 and 60 wide the new row starts at x 100, with z 0.
    for (BaseNode* row : m_rows->getChildren()) {
        z += 0.01f;
        CVector3d position = row->getPosition();
        position.z = z;
        row->setPosition(position);
        row->markTransformDirty();
        offset += row->getBounds().x;
    }
    BaseNode* row = block->clone(m_rows, block->getSceneManager<BaseNode>());
    if (!row)
        return nullptr;
    if (auto* label = nodeCast<TextNode>(row->findChild(CName("Text"), 1)))
        label->setText(text);
    // A quest row shows the icon named after the resource, centred across the row: a row 80 wide
    // and a picture 32 wide put the icon at x 24.
    if (kind == QuestBlock)
        if (auto* icon = nodeCast<SpriteNode>(row->findChild(CName("Icon"), 1)))
            if (CRefHandle<CAtlasTexture> picture =
                    loadAtlasTexture(nodeContentManager(this), CStringW(u"scenes/QuestIcons/") + iconName + u".png")) {
                icon->setAtlasTexture(picture.get());
                const CVector3d& at = icon->getPosition();
                icon->setPosition(CVector3d((row->getBounds().x - picture->getPixelSize().x) / 2.0f, at.y, at.z));
            }
    row->setPosition(CVector3d(offset, row->getPosition().y, 0.0f));
    row->setVisible(true);
    // The arrows pass an empty state name and keep the block's own state.
    if (!stateName.empty())
        row->applyStateRecursive(stateName, nullptr);
    return row;
}

bool GHintNode::setCosts(const IHintLevel* level, const GResourceMap& costs, const GResourceMap& produce,
                         bool shortfall) {
    // The rows need the dictionary (the money texts) and the popup's content
    // manager (the quest icons).
    if (!level || !m_rows || !level->hasTownHall() || !CEngineManagers::instance().getDictionary() ||
        !nodeContentManager(this))
        return false;
    // The rows are cleared before the mode is checked, so a shortfall hint with nothing missing
    // keeps no rows, and a later place does nothing.
    m_level = level;
    clearRows();

    const CName money = nameIdMoney();
    const CName materials = nameIdMaterials();
    const CName gold = nameIdGold();
    const CName workers = nameIdWorkers();
    const CName guests = nameIdGuests();

    GResourceMap shown;
    GResourceMap yields;
    if (shortfall) {
        // Only missing amounts are shown, as negatives: a cost of 100 money with 30 missing
        // becomes -30, drawn as "-" with the money text of 30.
        for (const auto& entry : costs)
            if (const int missing = level->getShortfall(entry.key, entry.value); missing > 0)
                shown.insert(entry.key, -missing);
        if (shown.empty()) {
            m_costs = costs;
            m_produce = produce;
            m_shortfall = shortfall;
            return false;
        }
    } else {
        shown = costs;
        yields = produce;
    }
    // Kept so refresh can rebuild the same hint.
    m_costs = costs;
    m_produce = produce;
    m_shortfall = shortfall;

    auto stateFor = [&](int amount, CName resource) {
        // Negative amounts (shortfalls) are always disabled; a cost is disabled when the level
        // reports any shortfall for it.
        return amount < 0 || level->getShortfall(resource, amount) > 0 ? disabledState() : enabledState();
    };
    const struct {
        CName resource;
        int32_t kind;
    } standard[] = {
        {money, MoneyBlock},     {materials, MaterialsBlock}, {gold, GoldBlock},
        {workers, WorkersBlock}, {guests, GuestsBlock},
    };
    // The five standard resources come first in a fixed order, each taken out of the map, so the
    // loop after them finds only the other resources and shows them as quest rows whose icon is
    // named by the resource.
    for (const auto& row : standard) {
        const int amount = takeAmount(shown, row.resource);
        if (amount == 0)
            continue;
        const CStringW text = row.kind == MoneyBlock ? moneyRowText(amount) : groupedNumber(amount);
        (void)addRow(row.kind, text, stateFor(amount, row.resource), CStringW());
    }
    for (const auto& entry : shown)
        if (entry.value != 0)
            (void)addRow(QuestBlock, groupedNumber(entry.value), stateFor(entry.value, entry.key),
                         CStringW(entry.key.str()));

    // Yields follow the costs, left to right, with a "+" and the Produce state; guests are not
    // taken here, and amounts at or below 0 give no row.
    for (const auto& row : standard) {
        if (row.kind == GuestsBlock)
            continue;
        const int amount = takeAmount(yields, row.resource);
        if (amount <= 0)
            continue;
        const CStringW text = row.kind == MoneyBlock ? moneyText(amount) : groupedNumber(amount);
        (void)addRow(row.kind, CStringW(u"+") + text, produceState(), CStringW());
    }
    for (const auto& entry : yields)
        if (entry.value > 0)
            (void)addRow(QuestBlock, CStringW(u"+") + groupedNumber(entry.value), produceState(),
                         CStringW(entry.key.str()));
    return true;
}

void GHintNode::showAt(BaseNode* target, const CVector3d& size, BaseNode* anchor) {
    m_hasArea = false;
    place(target, size, anchor);
}

void GHintNode::showAt(BaseNode* target, const CVector3d& size, BaseNode* anchor, const CRect& area) {
    m_hasArea = true;
    m_area = area;
    place(target, size, anchor);
}

void GHintNode::place(BaseNode* target, const CVector3d& size, BaseNode* anchor) {
    // Nothing is placed without rows, so setCosts has to succeed first; the target is held by a
    // counted reference, the anchor by a plain pointer.
    if (!target || !anchor || !m_rows || m_rows->getChildren().empty())
        return;
    m_target = CRefHandle<BaseNode>::share(target);
    m_targetSize = size;
    m_anchor = anchor;
    const float z = getPosition().z;

    const CArray<BaseNode*>& rows = m_rows->getChildren();
    const BaseNode* first = rows[0];
    const BaseNode* last = rows[rows.size() - 1];
    // Measured before an arrow is added: from the first row's left edge to the last row's right
    // edge, with the first row's height.
    const float stripWidth = last->getPosition().x + last->getBounds().x - first->getPosition().x;
    const float stripHeight = first->getBounds().y;

    if (target->isTransformDirty())
        target->updateAbsoluteTransformation();
    if (anchor->isTransformDirty())
        anchor->updateAbsoluteTransformation();
    CMat4 inverse;
    // An anchor matrix with no inverse gives way to an all-zero matrix.
    if (!anchor->getAbsoluteTransformation().computeInverse(inverse))
        inverse = CMat4(std::array<float, 16>{});
    const CMat4& targetMatrix = target->getAbsoluteTransformation();
    // The target's translation, taken into the anchor's frame, is where the popup is positioned.
    CVector3d p(targetMatrix[12], targetMatrix[13], targetMatrix[14]);
    inverse.transformPoint(p);
    // Without an area of its own the popup keeps to the anchor's width and
    // below its top edge.
    const CRect area = m_hasArea ? m_area : CRect(0.0f, 0.0f, anchor->getBounds().x, 0.0f);
    const float tw = size.x;
    const float th = size.y;
    const float half = stripWidth / 2.0f;

    auto addArrow = [&](int32_t kind, float& aw, float& ah) -> BaseNode* {
        BaseNode* arrow = addRow(kind, CStringW(), CName(), CStringW());
        aw = arrow ? arrow->getBounds().x : 0.0f;
        ah = arrow ? arrow->getBounds().y : 0.0f;
        return arrow;
    };
    auto moveArrow = [](BaseNode* arrow, float x, float y) {
        if (arrow) {
            arrow->setPosition(CVector3d(x, y, 0.0f));
            arrow->markTransformDirty();
        }
    };
    float aw = 0.0f;
    float ah = 0.0f;
    CVector2d pivot;
    BaseNode* arrow = nullptr;
    const BaseNode* down = m_blocks[ArrowDown];
    const BaseNode* up = m_blocks[ArrowUp];
    // A control of the HUD (no area of its own) gets its popup under it when
    // the screen has room there, else above it, even near the screen's side:
    // the strip slides along to stay on the screen, its arrow still at the
    // control. Beside the control it would lie over its neighbours in a list,
    // above an entry of the bottom panel over the list's title.
    constexpr float kScreenMargin = 4.0f;
    // Sliding needs the strip plus both margins to fit across the area: a strip 200 wide needs an
    // area wider than 208.
    const bool slides = !m_hasArea && stripWidth + 2.0f * kScreenMargin < area.right - area.left;
    // Under a control the strip may rise into the lowest part of its box
    // (a list entry's box ends below its tile) to stay on the screen.
    const float belowTop =
        std::min(p.y + th + (up ? up->getBounds().y : 0.0f), anchor->getBounds().y - kScreenMargin - stripHeight);
    // Below is chosen only if the strip's top still lies at least 85% of the way down the target:
    // in the example 126 - 10 = 116 is less than 134, so it is not.
    const bool roomBelow = slides && up && belowTop - up->getBounds().y >= p.y + th * 0.85f;
    const bool roomAbove = down && p.y - stripHeight - down->getBounds().y > area.top;
    // The strip stands centred on the target's middle above or below it,
    // where it fits across; else beside it.
    const float middle = p.x + tw / 2.0f;
    const float centred = middle - half;
    // Example: middle 20, half-width 100 and area left 0 give centred -80, clamped to 4, so shift
    // 84; arrowAt then puts a 16-wide arrow at 100 - 8 - 84 = 8, still over the target.
    const float shift =
        slides ? std::clamp(centred, area.left + kScreenMargin, area.right - kScreenMargin - stripWidth) - centred
               : 0.0f;
    auto arrowAt = [&] { return std::clamp(half - aw / 2.0f - shift, 0.0f, std::max(0.0f, stripWidth - aw)); };
    if (roomBelow) {
        m_arrowKind = ArrowUp;
        arrow = addArrow(ArrowUp, aw, ah);
        moveArrow(arrow, arrowAt(), -ah);
        // The popup's origin is the strip's top-left and lands at p minus the pivot, so here the
        // strip's top is belowTop.
        pivot = CVector2d(half - tw / 2.0f - shift, p.y - belowTop);
    } else if (roomAbove && ((middle - half > area.left && middle + half < area.right) || slides)) {
        m_arrowKind = ArrowDown;
        arrow = addArrow(ArrowDown, aw, ah);
        moveArrow(arrow, arrowAt(), stripHeight);
        pivot = CVector2d(half - tw / 2.0f - shift, stripHeight + ah);
    } else if (middle - half < area.left) {
        m_arrowKind = ArrowLeft;
        arrow = addArrow(ArrowLeft, aw, ah);
        moveArrow(arrow, -aw, 0.0f);
        pivot = CVector2d(-aw - tw, ah / 2.0f - th / 2.0f);
    } else if (area.right < middle + half) {
        m_arrowKind = ArrowRight;
        arrow = addArrow(ArrowRight, aw, ah);
        moveArrow(arrow, stripWidth, 0.0f);
        pivot = CVector2d(aw + stripWidth, ah / 2.0f - th / 2.0f);
    } else {
        m_arrowKind = ArrowUp;
        arrow = addArrow(ArrowUp, aw, ah);
        moveArrow(arrow, half - aw / 2.0f, -ah);
        pivot = CVector2d(half - tw / 2.0f, -ah - th);
    }
    if (m_hasArea && area.bottom > area.top) {
        // The strip's top edge in the anchor's frame, kept inside the area:
        // the popup moves, a side arrow stays at the target's middle as far
        // as the strip reaches.
        const float top = p.y - pivot.y;
        float shift = 0.0f;
        // Example: top 300, a strip 30 tall and area bottom 320 give shift -10, so pivot.y grows
        // by 10 and a side arrow moves down 10 within the strip.
        if (top + stripHeight > area.bottom)
            shift = area.bottom - stripHeight - top;
        if (top + shift < area.top)
            shift = area.top - top;
        if (shift != 0.0f) {
            pivot.y -= shift;
            if (arrow && (m_arrowKind == ArrowLeft || m_arrowKind == ArrowRight)) {
                const float y = std::clamp(-shift, 0.0f, std::max(0.0f, stripHeight - ah));
                moveArrow(arrow, arrow->getPosition().x, y);
            }
        }
    }
    setPivotPoint(pivot);
    setPosition(CVector3d(p.x, p.y, z));
    markTransformDirty();
}

void GHintNode::refresh() {
    // A hint whose alpha is below 10 is not rebuilt.
    if (getTintColor().alpha() < 10)
        return;
    // Copies, because setCosts assigns m_costs and m_produce from its arguments, and passing the
    // members themselves would alias them.
    const GResourceMap costs = m_costs;
    const GResourceMap produce = m_produce;
    // The popup is placed again only when setCosts made rows, using the target, size and anchor of
    // the last placement.
    if (setCosts(m_level, costs, produce, m_shortfall))
        place(m_target.get(), m_targetSize, m_anchor);
}
