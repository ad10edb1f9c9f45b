/*
 * Tests the hint popup that lists what an action costs and yields. The Hint fixture builds a
 * GHintNode with six 40 x 20 resource blocks and four 10 x 8 arrow blocks, each with a Text child
 * holding three states, then runs onLoaded; FakeLevel answers how much of each resource is
 * missing. setCosts turns cost and yield maps into rows under the rows holder, showAt adds an
 * arrow row and sets the pivot so the strip stands by the target within the screen or a given
 * field, and refresh replays the last request. rows() reads each row back as block, text and
 * state, so whole popups compare as lists of strings.
 */
#include "game/nodes/GHintNode.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Answers the popup's questions from plain fields: whether a town hall exists, and how much of
// each resource is missing.
class FakeLevel : public IHintLevel {
public:
    [[nodiscard]] bool hasTownHall() const override { return townHall; }
    // Workers and Guests come from their own fields, any other name from stock, with 0 for a name
    // not in it; the result never goes below 0, so Gold 10 against 5 gives 5 and Money 1500
    // against 2000 gives 0.
    [[nodiscard]] int getShortfall(CName resource, int amount) const override {
        const auto found = stock.find(std::string(resource.str().view()));
        const int have = resource == CName("Workers")  ? workers
                         : resource == CName("Guests") ? guests
                         : found == stock.end()        ? 0
                                                       : found->second;
        return std::max(amount - have, 0);
    }

    bool townHall = true;
    std::map<std::string, int> stock{{"Money", 2000}, {"Gold", 5}, {"Materials", 50}};
    int workers = 2;
    int guests = 10;
};

// Builds a resource map from name and amount pairs; zero amounts are kept here and left to the
// popup to drop.
GResourceMap resources(std::initializer_list<std::pair<const char*, int>> entries) {
    GResourceMap map;
    for (const auto& [name, amount] : entries)
        map.insert(CName(name), amount);
    return map;
}

// A popup whose blocks are 40 x 20 (arrows 10 x 8) and whose rows show
// their state on their "Text"; it belongs to a content manager unless
// `owned` is false.
struct Hint {
    // Members are built in declaration order, and node's name uses content, so node must stay
    // declared after content.
    CRefHandle<CVirtualFileSystem> fileSystem{new CVirtualFileSystem};
    CRefHandle<CContentProcessorsManager> processors{new CContentProcessorsManager(fileSystem.get())};
    CRefHandle<CContentManager> content{new CContentManager(nullptr, fileSystem.get(), processors.get())};
    CRefHandle<GHintNode> node;
    FakeLevel level;

    // With owned false the node gets an empty name with no content manager, the case in which
    // setCosts and addRow show nothing.
    explicit Hint(bool arrows = true, bool owned = true)
        : node(new GHintNode(owned ? CObjectName(content.get(), CStringW(u"scenes/Hint.mscn")) : CObjectName(), nullptr,
                             nullptr)) {
        // MoneyDollar is set so money rows format as $1,500; no delimiter is set, and numbers
        // group with commas.
        CEngineManagers::instance().getDictionary()->set("MoneyDollar", CStringW(u"$#p"));
        for (const char* name :
             {"MoneyBlock", "MaterialsBlock", "GoldBlock", "WorkersBlock", "GuestsBlock", "QuestBlock"})
            add(name, CVector3d(40.0f, 20.0f, 0.0f));
        if (arrows)
            for (const char* name : {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"})
                add(name, CVector3d(10.0f, 8.0f, 0.0f));
        // onLoaded runs after all blocks exist, as for a loaded scene.
        node->onLoaded();
    }
    ~Hint() { CEngineManagers::instance().getDictionary()->clear(); }
    Hint(const Hint&) = delete;
    Hint& operator=(const Hint&) = delete;

    void add(const char* name, const CVector3d& bounds) const {
        // Each block gets a Text child holding the states Enabled, Disabled and Produce, which
        // rows() reports by name.
        BaseNode* block = new BaseNode(CObjectName(), node.get(), nullptr);
        block->setName(CName(name));
        block->setBounds(bounds);
        TextNode* text = new TextNode(CObjectName(), block, nullptr);
        text->setName(CName("Text"));
        for (const char* state : {"Enabled", "Disabled", "Produce"}) {
            CRefHandle<CNodeState> added(new CNodeState(CName(state)));
            (void)text->addState(added.get());
        }
        text->release();
        block->release();
    }

    // Each row as "block:text:state".
    [[nodiscard]] std::vector<std::string> rows() const {
        std::vector<std::string> found;
        // Each row's Text child is looked up at depth 1; a row whose text has no current state
        // reports an empty last part.
        for (BaseNode* row : node->getRowsHolder()->getChildren()) {
            const auto* text = nodeCast<TextNode>(row->findChild(CName("Text"), 1));
            const CNodeState* state = text ? text->getCurrentState() : nullptr;
            found.push_back(std::string(row->getName().str().view()) + ":" +
                            std::string(CString(text->getText()).view()) + ":" +
                            (state ? std::string(state->getName().str().view()) : std::string()));
        }
        return found;
    }
};

} // namespace

TEST(GHintNode, CostAndYieldRowsComeInTheirOrderAndShowWhatCanBeAfforded) {
    Hint hint;
    // The level holds Money 2000, Gold 5, Materials 50, Workers 2, Guests 10 and no Flour: Money
    // 1500 and Guests 4 are covered (Enabled), Gold 10, Workers 3 and Flour 2 fall short
    // (Disabled), while Materials 0 and the Gold 0 yield get no row.
    ASSERT_TRUE(hint.node->setCosts(
        &hint.level,
        resources({{"Money", 1500}, {"Materials", 0}, {"Gold", 10}, {"Workers", 3}, {"Guests", 4}, {"Flour", 2}}),
        resources({{"Money", 1000}, {"Guests", 5}, {"Gold", 0}}), false));
    // Flour, with no block of its own, shows in QuestBlock, as does the Guests yield; yields
    // follow the costs with a plus sign and the Produce state.
    const std::vector<std::string> expected = {
        "MoneyBlock:$1,500:Enabled", "GoldBlock:10:Disabled",      "WorkersBlock:3:Disabled", "GuestsBlock:4:Enabled",
        "QuestBlock:2:Disabled",     "MoneyBlock:+$1,000:Produce", "QuestBlock:+5:Produce",
    };
    EXPECT_EQ(hint.rows(), expected);
    const CArray<BaseNode*>& rows = hint.node->getRowsHolder()->getChildren();
    for (uint32_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Rows sit side by side, each 40 to the right of the last, because every block is 40 wide.
        EXPECT_FLOAT_EQ(rows[i]->getPosition().x, 40.0f * float(i));
        EXPECT_TRUE(rows[i]->isVisible());
        // Depth rises by 0.01 per row, except that the last row is at 0.
        const float z = i + 1 == rows.size() ? 0.0f : 0.01f * float(i + 1);
        EXPECT_NEAR(rows[i]->getPosition().z, z, 1e-6f);
    }

    // Only zero amounts: nothing to show.
    EXPECT_TRUE(hint.node->setCosts(&hint.level, resources({{"Money", 0}, {"Gold", 0}}), GResourceMap(), false));
    EXPECT_TRUE(hint.rows().empty());
    // Without a town hall setCosts returns false even for a cost that would otherwise show.
    hint.level.townHall = false;
    EXPECT_FALSE(hint.node->setCosts(&hint.level, resources({{"Money", 5}}), GResourceMap(), false));
}

// A popup outside any content (no manager to load its quest icons from)
// shows no rows.
TEST(GHintNode, WithoutAContentManagerThePopupShowsNothing) {
    Hint hint(true, false);
    EXPECT_FALSE(hint.node->setCosts(&hint.level, resources({{"Money", 10}, {"Flour", 2}}), GResourceMap(), false));
    EXPECT_TRUE(hint.rows().empty());
    // addRow also returns null instead of a row.
    EXPECT_EQ(hint.node->addRow(GHintNode::MoneyBlock, CStringW(u"$10"), CName(), CStringW()), nullptr);
    EXPECT_TRUE(hint.rows().empty());
}

TEST(GHintNode, ShortfallModeShowsOnlyWhatIsMissingAsNegativeAmounts) {
    Hint hint;
    // Money 100 and Workers 2 are both covered, so nothing is missing and setCosts returns false.
    EXPECT_FALSE(hint.node->setCosts(&hint.level, resources({{"Money", 100}, {"Workers", 2}}), GResourceMap(), true))
        << "an affordable action shows nothing";
    EXPECT_TRUE(hint.rows().empty());

    // Money 3500 against 2000 is short 1500 and Gold 12 against 5 is short 7; Workers 1 is
    // covered, and the Money yield does not show in this mode.
    ASSERT_TRUE(hint.node->setCosts(&hint.level, resources({{"Money", 3500}, {"Gold", 12}, {"Workers", 1}}),
                                    resources({{"Money", 99}}), true));
    const std::vector<std::string> expected = {"MoneyBlock:-$1,500:Disabled", "GoldBlock:-7:Disabled"};
    EXPECT_EQ(hint.rows(), expected);
}

// A control of the HUD (no field given) gets its popup under it where the
// screen has room, else above it; near a side of the screen the strip slides
// along, its arrow still at the control, rather than standing beside the
// control over its neighbours.
TEST(GHintNode, ThePopupStandsWhereItFitsWithItsArrowTowardsTheObject) {
    CRefHandle<BaseNode> anchor(new BaseNode(CObjectName(), nullptr, nullptr));
    anchor->setBounds(CVector3d(1024.0f, 768.0f, 0.0f));
    anchor->updateAbsoluteTransformation();
    const CVector3d size(30.0f, 16.0f, 0.0f);
    // Two rows: a strip 80 wide and 20 high; arrows 10 x 8.
    const struct {
        const char* what;
        float x, y;
        int arrow;
        float arrowX, arrowY, pivotX, pivotY;
    } cases[] = {
        {"under an object in the middle", 500, 300, GHintNode::ArrowUp, 35, -8, 25, -24},
        {"under an object at the left edge, slid right", 0, 300, GHintNode::ArrowUp, 6, -8, -4, -24},
        {"under an object at the right edge, slid left", 1000, 300, GHintNode::ArrowUp, 70, -8, 60, -24},
        {"under an object near the top", 500, 25, GHintNode::ArrowUp, 35, -8, 25, -24},
        {"above an object at the bottom of the screen", 500, 740, GHintNode::ArrowDown, 35, 20, 25, 28},
        {"under an object, rising into its box to stay on the screen", 500, 722, GHintNode::ArrowUp, 35, -8, 25, -22},
    };
    // In the middle case the strip's left is 500 - 25 = 475 and its top 300 + 24 = 324, below the
    // 16-high object and the 8-high arrow, whose span 35 to 45 centres it on 515, the object's
    // middle; at x 0 and x 1000 the strip stops 4 short of the screen's sides while the arrow
    // still centres on 15 and 1015; at y 740 the strip goes above with its top at 712, and at y
    // 722 it stays below but rises 2, ending at 764.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hint hint;
        CRefHandle<BaseNode> target(new BaseNode(CObjectName(), nullptr, nullptr));
        target->setPosition(CVector3d(c.x, c.y, 0.0f));
        target->updateAbsoluteTransformation();
        // Depth 7 is set first so the check below can see that showAt keeps z.
        hint.node->setPosition(CVector3d(0.0f, 0.0f, 7.0f));
        ASSERT_TRUE(hint.node->setCosts(&hint.level, resources({{"Money", 10}, {"Gold", 1}}), GResourceMap(), false));
        hint.node->showAt(target.get(), size, anchor.get());
        EXPECT_EQ(hint.node->getArrowKind(), c.arrow);
        const CArray<BaseNode*>& rows = hint.node->getRowsHolder()->getChildren();
        // Three rows: Money, Gold and the arrow, the last being the block for getArrowKind.
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2]->getName(), hint.node->getBlock(c.arrow)->getName());
        EXPECT_FLOAT_EQ(rows[2]->getPosition().x, c.arrowX);
        EXPECT_FLOAT_EQ(rows[2]->getPosition().y, c.arrowY);
        EXPECT_FLOAT_EQ(hint.node->getPivotPoint().x, c.pivotX);
        EXPECT_FLOAT_EQ(hint.node->getPivotPoint().y, c.pivotY);
        // The popup's position is the target's own (x, y); where the strip shows is set through
        // the pivot.
        EXPECT_EQ(hint.node->getPosition().x, c.x);
        EXPECT_EQ(hint.node->getPosition().y, c.y);
        EXPECT_EQ(hint.node->getPosition().z, 7.0f) << "the popup keeps its depth";
    }

    // Without arrow blocks the popup goes below, reckoned with no arrow.
    Hint bare(false);
    CRefHandle<BaseNode> target(new BaseNode(CObjectName(), nullptr, nullptr));
    target->setPosition(CVector3d(500.0f, 300.0f, 0.0f));
    target->updateAbsoluteTransformation();
    ASSERT_TRUE(bare.node->setCosts(&bare.level, resources({{"Money", 10}}), GResourceMap(), false));
    bare.node->showAt(target.get(), size, anchor.get());
    EXPECT_EQ(bare.node->getRowsHolder()->getChildren().size(), 1u);
    // With no arrow the pivot y is just -16, the object's height, so the strip's top meets the
    // object's bottom.
    EXPECT_FLOAT_EQ(bare.node->getPivotPoint().y, -16.0f);
}

// Inside a field (under a bar 56 high, over a panel from 580) the popup
// never stands on the bar or the panel: it goes under an object near the
// top, and beside an object in a corner it slides along the edge while its
// arrow keeps to the object as far as the strip reaches.
TEST(GHintNode, InsideAFieldThePopupKeepsOffTheBarAndThePanel) {
    CRefHandle<BaseNode> anchor(new BaseNode(CObjectName(), nullptr, nullptr));
    anchor->setBounds(CVector3d(1024.0f, 768.0f, 0.0f));
    anchor->updateAbsoluteTransformation();
    // The field reads as left 0, top 56, right 1024, bottom 580.
    const CRect field(0.0f, 56.0f, 1024.0f, 580.0f);
    const CVector3d size(30.0f, 16.0f, 0.0f);
    // The strip is 80 x 20, the arrows 10 x 8; the strip's top edge is the
    // target's y minus the pivot's y.
    const struct {
        const char* what;
        float x, y;
        int arrow;
        float arrowY, pivotY;
    } cases[] = {
        {"above when it fits under the bar", 500, 90, GHintNode::ArrowDown, 20, 28},
        {"below an object just under the bar", 500, 70, GHintNode::ArrowUp, -8, -24},
        {"right of an object in the top left corner", 20, 40, GHintNode::ArrowLeft, 0, -16},
        {"left of an object in the top right corner", 1000, 40, GHintNode::ArrowRight, 0, -16},
        {"right of an object by the left edge, as without a field", 20, 300, GHintNode::ArrowLeft, 0, -4},
        {"right of an object in the bottom left corner", 20, 575, GHintNode::ArrowLeft, 12, 15},
        {"left of an object low by the right edge", 1000, 560, GHintNode::ArrowRight, 4, 0},
        // Its left edge leaves room for half the strip, its middle does not.
        {"left of an object near the right edge", 975, 300, GHintNode::ArrowRight, 0, -4},
    };
    // At y 90 the strip fits above with its top at 90 - 28 = 62; at y 70 it would start at 42, on
    // the bar, so it goes below to 94; in the top corners pivot -16 puts the top at 56 exactly; in
    // the bottom left the top is 575 - 15 = 560 and the arrow sits at 572, as low as the strip
    // allows; low by the right edge the arrow spans 564 to 572, centred on 568, the object's
    // middle.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Hint hint;
        CRefHandle<BaseNode> target(new BaseNode(CObjectName(), nullptr, nullptr));
        target->setPosition(CVector3d(c.x, c.y, 0.0f));
        target->updateAbsoluteTransformation();
        ASSERT_TRUE(hint.node->setCosts(&hint.level, resources({{"Money", 10}, {"Gold", 1}}), GResourceMap(), false));
        hint.node->showAt(target.get(), size, anchor.get(), field);
        EXPECT_EQ(hint.node->getArrowKind(), c.arrow);
        const CArray<BaseNode*>& rows = hint.node->getRowsHolder()->getChildren();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_FLOAT_EQ(rows[2]->getPosition().y, c.arrowY);
        EXPECT_FLOAT_EQ(hint.node->getPivotPoint().y, c.pivotY);
        // The strip's top edge in screen terms is the target's y minus the pivot's y.
        const float top = c.y - hint.node->getPivotPoint().y;
        EXPECT_GE(top, field.top);
        EXPECT_LE(top + 20.0f, field.bottom);
        // Nothing of the strip is cut off at a side.
        const float left = c.x - hint.node->getPivotPoint().x;
        EXPECT_GE(left, field.left);
        EXPECT_LE(left + 80.0f, field.right);

        // A refresh keeps to the same field.
        hint.node->setTintColor(CColor(0xFFFFFFFFu));
        hint.node->refresh();
        EXPECT_EQ(hint.node->getArrowKind(), c.arrow);
        EXPECT_FLOAT_EQ(hint.node->getPivotPoint().y, c.pivotY);
    }
}

TEST(GHintNode, RefreshReplaysTheLastRequestOnlyWhileThePopupShows) {
    Hint hint;
    CRefHandle<BaseNode> anchor(new BaseNode(CObjectName(), nullptr, nullptr));
    anchor->setBounds(CVector3d(1024.0f, 768.0f, 0.0f));
    CRefHandle<BaseNode> target(new BaseNode(CObjectName(), nullptr, nullptr));
    target->setPosition(CVector3d(500.0f, 300.0f, 0.0f));
    ASSERT_TRUE(hint.node->setCosts(&hint.level, resources({{"Gold", 6}}), GResourceMap(), false));
    hint.node->showAt(target.get(), CVector3d(10.0f, 10.0f, 0.0f), anchor.get());
    // Gold 6 against 5 in stock is short.
    EXPECT_EQ(hint.rows().front(), "GoldBlock:6:Disabled");

    // Stock raised to exactly 6 leaves no shortfall, so a replayed request shows Enabled.
    hint.level.stock["Gold"] = 6;
    // At tint 0x09FFFFFF refresh leaves the rows as they were; at 0x0AFFFFFF it replays the
    // request.
    hint.node->setTintColor(CColor(0x09FFFFFFu));
    hint.node->refresh();
    EXPECT_EQ(hint.rows().front(), "GoldBlock:6:Disabled") << "a popup faded out is left alone";
    hint.node->setTintColor(CColor(0x0AFFFFFFu));
    hint.node->refresh();
    // Refresh replays showAt as well, so the arrow comes back as the second row.
    ASSERT_EQ(hint.rows().size(), 2u) << "the row and the arrow again";
    EXPECT_EQ(hint.rows().front(), "GoldBlock:6:Enabled");
}

TEST(GHintNode, RefreshOutlivesThePlaceThePopupPointsAt) {
    // A building put up on a place takes the place out of the level while
    // the popup still points at it; the next refresh must not reach a
    // place that is gone.
    Hint hint;
    CRefHandle<BaseNode> anchor(new BaseNode(CObjectName(), nullptr, nullptr));
    anchor->setBounds(CVector3d(1024.0f, 768.0f, 0.0f));
    CRefHandle<BaseNode> level(new BaseNode(CObjectName(), nullptr, nullptr));
    BaseNode* place = new BaseNode(CObjectName(), level.get(), nullptr);
    place->setPosition(CVector3d(500.0f, 300.0f, 0.0f));
    place->release();
    ASSERT_TRUE(hint.node->setCosts(&hint.level, resources({{"Gold", 6}}), GResourceMap(), false));
    hint.node->showAt(place, CVector3d(10.0f, 10.0f, 0.0f), anchor.get());
    ASSERT_TRUE(level->removeChild(place));
    // The stock change makes the refresh visible: Enabled shows it ran on the remembered request
    // though the place is gone.
    hint.level.stock["Gold"] = 6;
    hint.node->refresh();
    EXPECT_EQ(hint.rows().front(), "GoldBlock:6:Enabled");
}

TEST(GHintNode, ACopyHasItsOwnEmptyRows) {
    Hint hint;
    // The source holds a Gold row, which the copy must neither share nor carry over.
    ASSERT_TRUE(hint.node->setCosts(&hint.level, resources({{"Gold", 1}}), GResourceMap(), false));
    CRefHandle<BaseNode> copy(hint.node->clone(nullptr, nullptr));
    const auto* copied = nodeCast<GHintNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied->getRowsHolder(), nullptr);
    EXPECT_NE(copied->getRowsHolder(), hint.node->getRowsHolder());
    EXPECT_TRUE(copied->getRowsHolder()->getChildren().empty());
    // The copy has as many children as the source, its own holder in place of the source's.
    EXPECT_EQ(copy->getChildren().size(), hint.node->getChildren().size());
    EXPECT_FALSE(copied->getBlock(GHintNode::GoldBlock)->isVisible()) << "blocks are templates, hidden";
}
