/*
 * Tests the layout of GBuildingInfoNode, a panel of named child lines: a preview, the name, four
 * figures, a description and its sign. Layout happens when the node registers for rendering and
 * clears its dirty flag. The name sits on top, and the figures flow left to right in rows below
 * it, separated by the spacer's width. A figure's column start snaps down to a grid taken from the
 * spacer, and a figure that would pass the panel's width wraps to the next row. The description
 * fills the height left below the rows. Arrow and underline highlights come from template
 * children, and a refill with unchanged lines keeps the layout unless something has since moved a
 * part.
 */
#include "game/nodes/GBuildingInfoNode.h"

#include "engine/core/CVector2d.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "tests/engine/nodes/NodesTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Glyphs 29 wide and 12 high: a figure of three characters is 87 wide.
CRefHandle<TestFont> figureFont() {
    // Every glyph is 29 wide and 12 high, so a figure's width is 29 times its character count and
    // every line is 12 high.
    return CRefHandle<TestFont>(
        new TestFont(u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 29.0f, 12.0f, 29.0f));
}

// A 300 x 200 panel with every line, a 40 x 6 spacer and the two highlight
// templates (an arrow 20 wide, an underline 3 high).
struct Panel {
    CRefHandle<TestFont> font = figureFont();
    // No parent or owner is given, so the node stands alone, and the children are added to it in
    // the constructor.
    CRefHandle<GBuildingInfoNode> node{new GBuildingInfoNode(CObjectName(), nullptr, nullptr)};

    explicit Panel(float spacerWidth = 40.0f) {
        node->setBounds(CVector3d(300.0f, 200.0f, 0.0f));
        const char* lines[] = {"Preview", "BuildingName", "Income",      "Guests",
                               "Gold",    "ServedGuests", "Description", "DescriptionSign"};
        for (const char* name : lines) {
            // Preview and DescriptionSign are picture lines. All other lines are text nodes given
            // the shared test font.
            const bool picture = std::string(name) == "Preview" || std::string(name) == "DescriptionSign";
            BaseNode* child = picture ? static_cast<BaseNode*>(new SpriteNode(CObjectName(), node.get(), nullptr))
                                      : new TextNode(CObjectName(), node.get(), nullptr);
            child->setName(CName(name));
            if (auto* text = nodeCast<TextNode>(child))
                text->setFont(font.get());
            // The new child is registered with the panel, and this drops the constructor's own
            // reference to it.
            child->release();
        }
        add("Spacer", CVector3d(spacerWidth, 6.0f, 0.0f));
        add("HighlightArrow", CVector3d(20.0f, 10.0f, 0.0f));
        add("HighlightUnderline", CVector3d(5.0f, 3.0f, 0.0f));
        // Called after every named child exists, so that the node can find its lines, the spacer
        // and the highlight templates by name.
        node->onLoaded();
    }
    void add(const char* name, const CVector3d& bounds) const {
        BaseNode* child = new BaseNode(CObjectName(), node.get(), nullptr);
        child->setName(CName(name));
        child->setBounds(bounds);
        child->release();
    }
    [[nodiscard]] TextNode* line(GBuildingInfoNode::Line line) const {
        return nodeCast<TextNode>(node->getLineNode(line));
    }
    [[nodiscard]] CVector3d at(GBuildingInfoNode::Line line) const { return node->getLineNode(line)->getPosition(); }
    void layOut() const {
        CArray<CRenderItem> list;
        // Layout runs inside registerForRendering, and the render list is discarded.
        node->registerForRendering(list);
    }
};

} // namespace

TEST(GBuildingInfoNode, FiguresFlowIntoRowsThatWrapAtThePanelsWidthOnTheSpacersGrid) {
    Panel panel;
    // The 40-wide spacer gives a grid step of 8, which is the snap used in the positions below.
    EXPECT_EQ(panel.node->getGridStep(), 8);
    panel.node->setBuildingName(CStringW(u"Mill"));
    panel.node->setIncome(CStringW(u"111"));
    panel.node->setGuests(CStringW(u"22"));
    panel.node->setGold(CStringW(u"3333"));
    panel.node->setServedGuests(CStringW(u"44444444444"));
    panel.node->setDescription(CStringW(u"Grinds"));
    EXPECT_TRUE(panel.node->isDirty());
    panel.layOut();
    // Laying out clears the flag that the setters raised.
    EXPECT_FALSE(panel.node->isDirty());

    // Row one starts below the name (12 + 6); after the income the column
    // offset is 87 + 40 = 127, snapped to 120.
    const struct {
        GBuildingInfoNode::Line line;
        float x, y;
    } places[] = {
        {GBuildingInfoNode::BuildingName, 0, 0},  {GBuildingInfoNode::Income, 0, 18},
        {GBuildingInfoNode::Guests, 120, 18},     {GBuildingInfoNode::Gold, 0, 36},
        {GBuildingInfoNode::ServedGuests, 0, 54}, {GBuildingInfoNode::Description, 0, 72},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(int(p.line));
        EXPECT_FLOAT_EQ(panel.at(p.line).x, p.x);
        EXPECT_FLOAT_EQ(panel.at(p.line).y, p.y);
        EXPECT_TRUE(panel.node->getLineNode(p.line)->isVisible());
    }
    EXPECT_EQ(panel.line(GBuildingInfoNode::BuildingName)->getTextHAlign(), 2);
    EXPECT_FLOAT_EQ(panel.line(GBuildingInfoNode::BuildingName)->getBounds().x, 300.0f);
    const TextNode* description = panel.line(GBuildingInfoNode::Description);
    EXPECT_TRUE(description->getWordWrap());
    // The description's height is the 200 panel height minus its 72 top.
    EXPECT_FLOAT_EQ(description->getBounds().y, 128.0f);
    EXPECT_EQ(description->getTextVAlign(), 2) << "a short description is centred in the room left";
    EXPECT_FALSE(panel.node->getLineNode(GBuildingInfoNode::Preview)->isVisible()) << "no picture name";
}

TEST(GBuildingInfoNode, HiddenFiguresLeaveTheDescriptionRightBelowTheName) {
    const struct {
        const char* what;
        bool name;
        float y;
    } cases[] = {{"below the name", true, 18.0f}, {"at the top without one", false, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Panel panel;
        panel.node->setBuildingName(CStringW(u"Mill"));
        panel.node->setIncome(CStringW(u"111"));
        panel.node->setDescription(CStringW(u"Grinds"));
        panel.node->setDescriptionSign(CStringW(u"sign.png"));
        panel.node->showBuildingName(c.name);
        panel.node->setIncome(CStringW());
        panel.layOut();
        EXPECT_FALSE(panel.node->getLineNode(GBuildingInfoNode::Income)->isVisible()) << "an empty text hides";
        // With the income hidden, no figure row is placed, so the description starts 18 below a
        // shown name, or at 0 when the name is hidden.
        EXPECT_FLOAT_EQ(panel.at(GBuildingInfoNode::Description).y, c.y);
        EXPECT_TRUE(panel.node->getLineNode(GBuildingInfoNode::DescriptionSign)->isVisible());
    }

    Panel panel;
    panel.node->setDescriptionSign(CStringW(u"sign.png"));
    panel.node->setDescription(CStringW(u"Grinds"));
    panel.node->showDescription(false);
    panel.layOut();
    EXPECT_FALSE(panel.node->getLineNode(GBuildingInfoNode::DescriptionSign)->isVisible())
        << "a hidden description hides its sign";
    // showAllLines does not override empty texts, because clearTexts empties every line and each
    // empty line hides.
    panel.node->showAllLines(true);
    panel.node->clearTexts();
    panel.layOut();
    for (uint32_t i = 0; i < GBuildingInfoNode::LineCount; ++i)
        EXPECT_FALSE(panel.node->getLineNode(GBuildingInfoNode::Line(i))->isVisible()) << i;
}

TEST(GBuildingInfoNode, HighlightsSitAfterAndUnderTheirFigure) {
    Panel panel;
    panel.node->setIncome(CStringW(u"111"));
    panel.node->setGuests(CStringW());
    panel.node->highlightIncome(true);
    panel.node->highlightGuests(true);
    panel.layOut();
    BaseNode* arrow = panel.node->getIncomeArrow();
    BaseNode* underline = panel.node->getIncomeUnderline();
    ASSERT_TRUE(arrow && underline);
    EXPECT_TRUE(arrow->isVisible());
    // The arrow starts where the 87-wide income figure ends, on the figure's top line.
    EXPECT_FLOAT_EQ(arrow->getPosition().x, 87.0f);
    EXPECT_FLOAT_EQ(arrow->getPosition().y, 0.0f);
    EXPECT_TRUE(underline->isVisible());
    EXPECT_FLOAT_EQ(underline->getPosition().y, 12.0f) << "right below the figure";
    EXPECT_FLOAT_EQ(underline->getBounds().x, 97.0f);
    EXPECT_FLOAT_EQ(underline->getBounds().y, 3.0f) << "with its own height";
    // An empty guests text hides its line, so its highlight stays hidden even though
    // highlightGuests was requested.
    EXPECT_FALSE(panel.node->getGuestsArrow()->isVisible()) << "no guests figure to point at";
    EXPECT_FALSE(panel.node->getGuestsUnderline()->isVisible());

    panel.node->highlightIncome(false);
    panel.layOut();
    EXPECT_FALSE(arrow->isVisible());
}

TEST(GBuildingInfoNode, ASpacerNarrowerThanFiveDoesNotSnap) {
    Panel panel(3.0f);
    // A spacer narrower than five turns snapping off, so the grid step is 0.
    EXPECT_EQ(panel.node->getGridStep(), 0);
    panel.node->setIncome(CStringW(u"111"));
    panel.node->setGuests(CStringW(u"2"));
    panel.layOut();
    // Without snapping, guests start at the income's 87 plus the 3-wide spacer.
    EXPECT_FLOAT_EQ(panel.at(GBuildingInfoNode::Guests).x, 90.0f);
}

TEST(GBuildingInfoNode, ACopyKeepsTextsAndFlagsAndMakesItsOwnHighlights) {
    Panel panel;
    panel.node->setIncome(CStringW(u"111"));
    panel.node->showPreview(false);
    const uint32_t children = panel.node->getChildren().size();
    CRefHandle<BaseNode> copy(panel.node->clone(nullptr, nullptr));
    auto* copied = nodeCast<GBuildingInfoNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    // The clone has as many children as the original, so a highlight made from the templates is
    // not added on top of one copied with the children.
    EXPECT_EQ(copy->getChildren().size(), children) << "the highlight clones are not copied twice";
    EXPECT_TRUE(copied->getLineText(GBuildingInfoNode::Income) == CStringW(u"111"));
    EXPECT_FALSE(copied->isLineShown(GBuildingInfoNode::Preview));
    EXPECT_EQ(copied->getGridStep(), 8);
    ASSERT_NE(copied->getIncomeArrow(), nullptr);
    EXPECT_NE(copied->getIncomeArrow(), panel.node->getIncomeArrow());
    // The copy builds its own highlights and parents them to itself, so moving them leaves the
    // original's alone.
    EXPECT_EQ(copied->getIncomeArrow()->getParent(), copy.get());
}

namespace {

// The building page's refill at every tick: everything cleared, then the
// same lines given again.
void fill(GBuildingInfoNode& panel, const char16_t* income, const char16_t* description = u"Grinds") {
    // Clearing first, then showing every line, means each line's visibility afterwards depends
    // only on the texts given next.
    panel.clearTexts();
    panel.showAllLines(true);
    panel.setBuildingName(CStringW(u"Mill"));
    panel.setIncome(CStringW(income));
    panel.setGuests(CStringW(u"22"));
    panel.setGold(CStringW(u"3333"));
    panel.setDescription(CStringW(description));
    panel.highlightIncome(true);
    panel.highlightGuests(false);
}

// Where each line and highlight of the panel stands and what it shows.
std::string partsOf(const GBuildingInfoNode& node) {
    std::string out;
    auto note = [&](const char* name, const BaseNode* part) {
        if (!part)
            return;
        out += std::string(name) + (part->isVisible() ? " shown" : " hidden") + " at " +
               std::to_string(part->getPosition().x) + "," + std::to_string(part->getPosition().y) + " size " +
               std::to_string(part->getBounds().x) + "x" + std::to_string(part->getBounds().y);
        if (const auto* text = nodeCast<TextNode>(part))
            out += " aligned " + std::to_string(text->getTextHAlign()) + "/" + std::to_string(text->getTextVAlign()) +
                   (text->getWordWrap() ? " wrapped" : "") + " high " + std::to_string(text->getTextHeight());
        out += "\n";
    };
    // The labels follow the Line indices from 0 to LineCount - 1, so the names must stay in the
    // Line order.
    const char* names[] = {"preview", "name", "income", "guests", "gold", "served", "description", "sign"};
    for (uint32_t line = 0; line < GBuildingInfoNode::LineCount; ++line)
        note(names[line], node.getLineNode(GBuildingInfoNode::Line(line)));
    // Highlights are included so that a moved or resized arrow also shows up as a difference.
    note("income arrow", node.getIncomeArrow());
    note("income underline", node.getIncomeUnderline());
    note("guests arrow", node.getGuestsArrow());
    return out;
}

} // namespace

// The page refills the panel at every tick while it shows. Given the same
// lines, the panel stands as laid out; whatever moved one of its parts
// since, or gave it other lines or another size, is laid out again: each
// case ends as a panel given the same lines and size as often, and not
// disturbed, stands.
TEST(GBuildingInfoNode, ARefillStandsAsLaidOutAndWhatMovedAPartSinceIsLaidOutAgain) {
    const struct {
        const char* what;
        std::function<void(Panel&)> disturb;
        const char16_t* income;
        float width;
    } cases[] = {
        {"nothing", [](Panel&) {}, u"111", 300.0f},
        {"a figure moved away",
         [](Panel& p) { p.node->getLineNode(GBuildingInfoNode::Guests)->setPosition(CVector3d(250.0f, 150.0f, 0.0f)); },
         u"111", 300.0f},
        {"a figure hidden", [](Panel& p) { p.node->getLineNode(GBuildingInfoNode::Gold)->setVisible(false); }, u"111",
         300.0f},
        {"the description's room changed",
         [](Panel& p) { p.line(GBuildingInfoNode::Description)->setBounds(CVector3d(40.0f, 20.0f, 0.0f)); }, u"111",
         300.0f},
        {"the description set another way",
         [](Panel& p) {
             p.line(GBuildingInfoNode::Description)->setWordWrap(false);
             p.line(GBuildingInfoNode::Description)->setTextVAlign(0);
         },
         u"111", 300.0f},
        {"the arrow moved", [](Panel& p) { p.node->getIncomeArrow()->setPosition(CVector3d(1.0f, 2.0f, 0.0f)); },
         u"111", 300.0f},
        {"a longer income", [](Panel&) {}, u"1111111", 300.0f},
        {"a narrower panel", [](Panel&) {}, u"111", 200.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Panel panel;
        Panel undisturbed;
        for (Panel* p : {&panel, &undisturbed}) {
            // Both panels get the same first layout before one of them is disturbed.
            fill(*p->node, u"111");
            p->layOut();
        }
        c.disturb(panel);
        for (Panel* p : {&panel, &undisturbed}) {
            // Width changes happen before the refills, so the "narrower panel" case relies on the
            // refill noticing the new size.
            p->node->setBounds(CVector3d(c.width, 200.0f, 0.0f));
            for (int tick = 0; tick < 3; ++tick) {
                fill(*p->node, c.income);
                p->layOut();
                // Every refill, including the ones after the first, must leave the node clean.
                EXPECT_FALSE(p->node->isDirty());
            }
        }
        // The text report of every part must match exactly, so any position, size, alignment, wrap
        // or visibility left over from the disturbance fails the test.
        EXPECT_EQ(partsOf(*panel.node), partsOf(*undisturbed.node));
    }
}

// A layout reads the description's wrap at the room it had before: laid
// out first at the template's narrow room, a long description is too tall
// to be centred; laid out again at its own room it is, and stays so. Had
// the second refill been left out as the same lines, it would stay at the
// top.
TEST(GBuildingInfoNode, ADescriptionFirstWrappedAtTheTemplatesRoomIsCentredByTheNextRefill) {
    // Thirteen words: one a line in the template's 100 (13 lines, 156 high,
    // more than the 146 left), three a line in the panel's 300 (60 high).
    const char16_t* words = u"ab ab ab ab ab ab ab ab ab ab ab ab ab";
    Panel panel;
    ASSERT_FLOAT_EQ(panel.line(GBuildingInfoNode::Description)->getBounds().x, 100.0f);
    fill(*panel.node, u"111", words);
    panel.layOut();
    // At the template's 100 width the text is too tall to centre, so the first layout gives an
    // alignment of 1.
    EXPECT_EQ(panel.line(GBuildingInfoNode::Description)->getTextVAlign(), 1);
    for (int tick = 0; tick < 3; ++tick) {
        fill(*panel.node, u"111", words);
        panel.layOut();
    }
    const TextNode* description = panel.line(GBuildingInfoNode::Description);
    // At 300 width, three words fit per line, giving five lines of 12 = 60, which fits the 146 and
    // can be centred.
    EXPECT_FLOAT_EQ(description->getTextHeight(), 60.0f);
    EXPECT_EQ(description->getTextVAlign(), 2);
}

// The font and the spacing of a line's letters are not the panel's to set,
// but they size its figures: a refill after either changed lays the rows out
// again.
TEST(GBuildingInfoNode, ARefillAfterAFiguresLettersChangedLaysTheRowsOutAgain) {
    const CRefHandle<TestFont> wide(new TestFont(u"0123456789", 45.0f, 12.0f, 45.0f));
    const struct {
        const char* what;
        std::function<void(Panel&)> change;
    } cases[] = {
        {"spaced", [](Panel& p) { p.line(GBuildingInfoNode::Income)->setKerning(CVector2d(20.0f, 0.0f)); }},
        {"another font", [&wide](Panel& p) { p.line(GBuildingInfoNode::Income)->setFont(wide.get()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Panel panel;
        fill(*panel.node, u"111");
        panel.layOut();
        fill(*panel.node, u"111");
        panel.layOut();
        // This is the snapped guests column from the first test: 87 + 40 = 127, snapped down to
        // 120.
        ASSERT_FLOAT_EQ(panel.at(GBuildingInfoNode::Guests).x, 120.0f);
        c.change(panel);
        fill(*panel.node, u"111");
        panel.layOut();
        // Kerning or the 45-wide font makes the income wider, so the refill has to measure again
        // rather than reuse the earlier layout.
        EXPECT_GT(panel.at(GBuildingInfoNode::Guests).x, 120.0f) << "the guests figure follows the wider income";
    }
}
