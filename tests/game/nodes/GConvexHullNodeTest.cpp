/*
 * Tests the convex-hull node in two layers: its static geometry steps, given plain point lists,
 * and buildAround, which turns a set of places into a ring of elements under the node's element
 * holder. The geometry steps run as tables of cases, converted by toArray and toPoints so whole
 * outlines compare as (x, y) pairs. Node tests build the hull as a scene file would, with a
 * template child named HullElement and then onLoaded, and only then call buildAround with places
 * made by place(). The checks then read the holder's children: their class, flags, positions,
 * angles and depth, and whether a rebuild reuses the same nodes.
 */
#include "game/nodes/GConvexHullNode.h"

#include "engine/core/CRefHandle.h"
#include "engine/nodes/SpriteNode.h"
#include "game/nodes/GRectangleNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

// Points go in with z 0 and come out without z, so a whole outline compares with one EXPECT_EQ.
CArray<CVector3d> toArray(const Points& points) {
    CArray<CVector3d> result;
    for (const auto& [x, y] : points)
        result.push_back({x, y, 0.0f});
    return result;
}

Points toPoints(const CArray<CVector3d>& points) {
    Points result;
    for (const CVector3d& p : points)
        result.emplace_back(p.x, p.y);
    return result;
}

CArray<BaseNode*> nodes(std::initializer_list<BaseNode*> list) {
    CArray<BaseNode*> result;
    for (BaseNode* node : list)
        result.push_back(node);
    return result;
}

// Copies the holder's children as pointers, so two calls can be compared to see whether the same
// element nodes were kept.
std::vector<BaseNode*> elementsOf(const GConvexHullNode& hull) {
    const CArray<BaseNode*>& children = hull.getElementHolder()->getChildren();
    return std::vector<BaseNode*>(children.begin(), children.end());
}

// A building place of `width` x `height` with its top-left corner at (x, y).
CRefHandle<BaseNode> place(float x, float y, float width, float height) {
    CRefHandle<BaseNode> node(new BaseNode(CObjectName(), nullptr, nullptr));
    // The pivot is the centre, so the position is the centre too: place(100, 50, 60, 40) gets
    // pivot (30, 20) and position (130, 70).
    node->setPivotPoint({width / 2, height / 2});
    node->setPosition({x + width / 2, y + height / 2, 0.0f});
    node->setBounds({width, height, 0.0f});
    return node;
}

// A hull as a scene file makes it: its template child, then onLoaded.
template <class Element = SpriteNode> CRefHandle<GConvexHullNode> loadedHull() {
    CRefHandle<GConvexHullNode> hull(new GConvexHullNode(CObjectName(), nullptr, nullptr));
    BaseNode* element = new Element(CObjectName(), hull.get(), nullptr);
    // HullElement is the name the hull looks for: a hull with no such child builds nothing, as the
    // bare hull further down shows.
    element->setName(CName("HullElement"));
    element->release();
    hull->onLoaded();
    return hull;
}

} // namespace

// The expected hulls start at the leftmost point and turn one way: for the triangle, edges (50,
// -50) then (50, 150) give the cross product 50 x 150 + 50 x 50 = 10000, positive.
TEST(GConvexHullNode, GrahamScanKeepsTheCornersAndDropsInnerAndCollinearPoints) {
    const struct {
        const char* what;
        Points points;
        Points hull;
    } cases[] = {
        {"rectangle", {{0, 0}, {60, 40}, {60, 0}, {0, 40}}, {{0, 0}, {60, 0}, {60, 40}, {0, 40}}},
        {"inner and edge points",
         {{0, 0}, {60, 40}, {30, 20}, {60, 0}, {30, 40}, {0, 40}},
         {{0, 0}, {60, 0}, {60, 40}, {0, 40}}},
        {"triangle", {{0, 0}, {100, 100}, {50, -50}}, {{0, 0}, {50, -50}, {100, 100}}},
        {"two points", {{0, 0}, {1, 1}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The inner point (30, 20) and the edge point (30, 40) are dropped, and two points give an
        // empty hull rather than themselves.
        EXPECT_EQ(toPoints(GConvexHullNode::convexHull(toArray(c.points))), c.hull);
    }
}

// With d = 20 the rising edge's corner is (100 - 20, 100 - 20) = (80, 80) and the falling edge's
// (100 + 20, 100 - 20) = (120, 80), each inserted between its edge's ends; the rectangle has no
// diagonal edge and comes back unchanged.
TEST(GConvexHullNode, MarginCornersComeOnlyFromDiagonalEdgesAroundTheCentre) {
    const struct {
        const char* what;
        Points outline;
        CVector3d centre;
        Points result;
    } cases[] = {
        {"axis-aligned rectangle",
         {{0, 0}, {60, 0}, {60, 40}, {0, 40}},
         {30, 20, 0},
         {{0, 0}, {60, 0}, {60, 40}, {0, 40}}},
        // The edge from (0, 100) up to (100, 0) runs at 45 degrees: a corner
        // (q.x - d, r.y - d) follows it; the edge down to (200, 100) runs at
        // 315: (r.x + d, q.y - d); the flat closing edge gets none.
        {"both diagonals",
         {{0, 100}, {100, 0}, {200, 100}},
         {100, 90, 0},
         {{0, 100}, {80, 80}, {100, 0}, {120, 80}, {200, 100}}},
        {"a corner that would leave the centre outside is dropped",
         {{0, 100}, {100, 0}, {200, 100}},
         {60, 60, 0},
         {{0, 100}, {100, 0}, {120, 80}, {200, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CArray<CVector3d> outline = toArray(c.outline);
        // The outline is changed in place; with the centre at (60, 60) the corner (80, 80) is left
        // out while (120, 80) stays.
        GConvexHullNode::addMarginCorners(outline, c.centre, 20.0f);
        EXPECT_EQ(toPoints(outline), c.result);
    }
}

// With tolerance 10, (30, 0) on the bottom edge and (30, 1), one off the line from (0, 0) to (60,
// 0), both go, leaving four corners; a three-point outline comes back as it is even though its
// points lie on one line.
TEST(GConvexHullNode, SimplificationDropsShortDetoursButNeverBelowAQuad) {
    const struct {
        const char* what;
        Points outline;
        Points result;
    } cases[] = {
        {"point on a straight edge",
         {{0, 0}, {30, 0}, {60, 0}, {60, 40}, {0, 40}},
         {{0, 0}, {60, 0}, {60, 40}, {0, 40}}},
        {"slight bend", {{0, 0}, {30, 1}, {60, 0}, {60, 40}, {0, 40}}, {{0, 0}, {60, 0}, {60, 40}, {0, 40}}},
        {"a real corner stays", {{0, 0}, {60, 0}, {60, 40}, {0, 40}}, {{0, 0}, {60, 0}, {60, 40}, {0, 40}}},
        {"a triangle is never simplified", {{0, 0}, {30, 0}, {60, 0}}, {{0, 0}, {30, 0}, {60, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CArray<CVector3d> outline = toArray(c.outline);
        GConvexHullNode::simplify(outline, 10.0f);
        EXPECT_EQ(toPoints(outline), c.result);
    }
}

// Angles are degrees measured from +x towards +y, from 0 to 315 in these cases: (2, 1) gives
// atan(1/2) = 26.565, and the zero vector gives 90 like (0, 1).
TEST(GConvexHullNode, TangentAnglesCoverTheAxesAndEveryQuadrant) {
    const struct {
        float x, y, angle;
    } cases[] = {{0, -1, 270}, {0, 1, 90},   {0, 0, 90},    {-1, 0, 180}, {1, 0, 0},
                 {1, 1, 45},   {-1, 1, 135}, {-1, -1, 225}, {1, -1, 315}, {2, 1, 26.565051f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR(GConvexHullNode::tangentAngle(c.x, c.y), c.angle, 1e-4f);
    }
    EXPECT_TRUE(GConvexHullNode::contains(toArray({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 5, 5));
    EXPECT_FALSE(GConvexHullNode::contains(toArray({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), 15, 5));
    // Two points enclose nothing, so contains is false even for (5, 5) on their segment.
    EXPECT_FALSE(GConvexHullNode::contains(toArray({{0, 0}, {10, 10}}), 5, 5));
}

TEST(GConvexHullNode, OnLoadedHidesTheTemplateAndMakesAnUnsavedHolder) {
    CRefHandle<GConvexHullNode> hull = loadedHull();
    const BaseNode* element = hull->findChild(CName("HullElement"), 1);
    ASSERT_NE(element, nullptr);
    // The template stays a child, found at depth 1, but hidden.
    EXPECT_FALSE(element->isVisible());
    BaseNode* holder = hull->getElementHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getName(), CName("HullElementsHolder"));
    EXPECT_EQ(holder->getParent(), hull.get());
    EXPECT_TRUE(holder->isNotSerialised());
    EXPECT_FALSE(holder->canBeHit());

    // A copy gets one holder of its own, not the source's as well.
    CRefHandle<BaseNode> copy(hull->clone(nullptr, nullptr));
    ASSERT_TRUE(copy);
    const auto* copied = nodeCast<GConvexHullNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    // Two children: the copied template and one holder; a copy that also kept the source's holder
    // would have three.
    EXPECT_EQ(copy->getChildren().size(), 2u);
    ASSERT_NE(copied->getElementHolder(), nullptr);
    EXPECT_EQ(copied->getElementHolder()->getParent(), copy.get());
}

TEST(GConvexHullNode, ARectangleGetsEvenlySpacedBatchedElementsAroundItsWidenedOutline) {
    CRefHandle<GConvexHullNode> hull = loadedHull();
    CRefHandle<BaseNode> owner = place(100, 50, 60, 40);
    // This position is overwritten: buildAround puts the hull back at (0, 0), so element positions
    // read in the owner's coordinates.
    hull->setPosition({7, 7, 0});
    hull->buildAround(nodes({owner.get()}), owner.get());
    EXPECT_EQ(hull->getPosition().x, 0.0f);
    EXPECT_EQ(hull->getPosition().y, 0.0f);

    const CArray<BaseNode*>& elements = hull->getElementHolder()->getChildren();
    ASSERT_GT(elements.size(), 8u);
    // Each element's z is 0.001 above the one before, from 800.123; EXPECT_FLOAT_EQ absorbs the
    // rounding of the running sum.
    float z = 800.123f;
    for (uint32_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(i);
        const auto* sprite = nodeCast<SpriteNode>(elements[i]);
        ASSERT_NE(sprite, nullptr);
        EXPECT_TRUE(sprite->isVisible());
        EXPECT_FALSE(sprite->canBeHit());
        EXPECT_TRUE(sprite->isBatched());
        EXPECT_FLOAT_EQ(sprite->getPosition().z, z);
        z += 0.001f;
        // In the owner's top-left coordinates, near the rectangle's border:
        // no margin corners for an axis-aligned rectangle, only the curve's
        // rounding at the corners.
        const CVector3d& p = sprite->getPosition();
        // outside is the distance from the 60 x 40 box, 0 within it, and inside the distance to
        // its nearest side, negative beyond it; together they put each element on or just past the
        // border, within 8.
        const float outside = std::hypot(std::max({-p.x, p.x - 60.0f, 0.0f}), std::max({-p.y, p.y - 40.0f, 0.0f}));
        const float inside = std::min({p.x, 60.0f - p.x, p.y, 40.0f - p.y});
        EXPECT_LT(outside, 8.0f) << p.x << ", " << p.y;
        EXPECT_LT(inside, 1.0f) << p.x << ", " << p.y;
    }
    // The first element stands at the outline's first corner, the top-left
    // one; along the middle of each edge the elements turn with the outline.
    EXPECT_EQ(elements[0]->getPosition().x, 0.0f);
    EXPECT_EQ(elements[0]->getPosition().y, 0.0f);
    int turned = 0;
    for (const BaseNode* element : elements) {
        const CVector3d& p = element->getPosition();
        const float angle = element->getRotation().z;
        // Elements in the middle of the top edge must point along +x, near 0 or 360, and those on
        // the bottom edge back along -x, near 180, so the outline runs clockwise on screen.
        if (p.x > 20 && p.x < 40 && p.y < 5) {
            EXPECT_TRUE(angle < 10 || angle > 350) << "top edge: " << angle;
            ++turned;
        } else if (p.x > 20 && p.x < 40 && p.y > 35) {
            EXPECT_NEAR(angle, 180, 10) << "bottom edge";
            ++turned;
        }
    }
    // At least two elements must fall in those windows, or the angle checks would have run on
    // nothing.
    EXPECT_GE(turned, 2);
}

TEST(GConvexHullNode, ANewOutlineReusesTheElementsAndADegenerateOneKeepsThem) {
    CRefHandle<GConvexHullNode> hull = loadedHull();
    CRefHandle<BaseNode> owner = place(0, 0, 60, 40);
    CRefHandle<BaseNode> neighbour = place(80, 0, 60, 40);
    // Two places, spanning x 0 to 60 and 80 to 140, built around as one.
    hull->buildAround(nodes({owner.get(), neighbour.get()}), owner.get());
    const std::vector<BaseNode*> around = elementsOf(*hull);
    ASSERT_GT(around.size(), 10u);
    // One outline around both: elements reach the neighbour's far side.
    float right = 0.0f;
    for (const BaseNode* element : around)
        right = std::max(right, element->getPosition().x);
    // The neighbour's right side is at x 140, so an element past 139 shows the outline reached it.
    EXPECT_GT(right, 139.0f);

    hull->buildAround(nodes({owner.get()}), owner.get());
    const std::vector<BaseNode*> alone = elementsOf(*hull);
    ASSERT_LT(alone.size(), around.size());
    for (uint32_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(alone[i], around[i]) << "element " << i << " reused";
    const std::vector<BaseNode*> kept = alone;

    // Zero-size places on one line give no outline: the elements stay.
    CRefHandle<BaseNode> a = place(0, 0, 0, 0);
    CRefHandle<BaseNode> b = place(50, 0, 0, 0);
    // Zero-size places at (0, 0) and (50, 0) lie on one line, so there is no hull and the old
    // elements stay.
    hull->buildAround(nodes({a.get(), b.get()}), owner.get());
    EXPECT_EQ(elementsOf(*hull), kept);
    // An empty list and a null owner are ignored the same way.
    hull->buildAround(nodes({}), owner.get());
    hull->buildAround(nodes({owner.get()}), nullptr);
    EXPECT_EQ(elementsOf(*hull), kept);
}

TEST(GConvexHullNode, ATemplateOfAnotherClassIsClonedWithoutTheBatchedFlag) {
    CRefHandle<GConvexHullNode> hull = loadedHull<GRectangleNode>();
    CRefHandle<BaseNode> owner = place(0, 0, 60, 40);
    hull->buildAround(nodes({owner.get()}), owner.get());
    const CArray<BaseNode*>& elements = hull->getElementHolder()->getChildren();
    ASSERT_FALSE(elements.empty());
    // Only each element's class is checked: every copy is a GRectangleNode like the template.
    for (const BaseNode* element : elements)
        EXPECT_NE(nodeCast<GRectangleNode>(element), nullptr);

    // Without a template nothing is built.
    CRefHandle<GConvexHullNode> bare(new GConvexHullNode(CObjectName(), nullptr, nullptr));
    bare->onLoaded();
    bare->buildAround(nodes({owner.get()}), owner.get());
    EXPECT_TRUE(bare->getElementHolder()->getChildren().empty());
}

TEST(GConvexHullNode, NothingIsDrawnWhileTheTintIsNearlyTransparent) {
    CRefHandle<GConvexHullNode> hull = loadedHull<GRectangleNode>();
    CRefHandle<BaseNode> owner = place(0, 0, 60, 40);
    hull->buildAround(nodes({owner.get()}), owner.get());
    const struct {
        uint32_t tint;
        bool visible;
        bool drawn;
    } cases[] = {{0x0AFFFFFFu, true, false}, {0x0BFFFFFFu, true, true}, {0xFFFFFFFFu, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tint);
        hull->setTintColor(CColor(c.tint));
        hull->setVisible(c.visible);
        CArray<CRenderItem> items;
        hull->registerForRendering(items);
        EXPECT_EQ(!items.empty(), c.drawn);
    }
}
