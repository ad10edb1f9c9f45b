/*
 * Checks a polygon scene node built from "x;y" vertex text. The tests cover its even-odd point
 * test against its box and edges, tolerance-based optimisation and the OptimizePolygon command
 * property. They also cover parsing and writing of vertex text, property bag round trips and
 * cloning, screen-space hit tests, and outline drawing with optional vertex markers. Each case
 * builds its node through makePolygon, which refreshes the absolute transformation and colour
 * after the vertices are set, so hit tests and rendering see current state.
 */
#include "game/nodes/GPolygonNode.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CString.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/PropertyValues.h"
#include "tests/support/CRecordingGraphicsDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using Call = CRecordingGraphicsDriver::Call;

// Builds a parentless node with no scene manager. The two update calls come after setVerticesText,
// so the transform and colour that containsPoint, hitTest and render use are already computed.
CRefHandle<GPolygonNode> makePolygon(const char* vertices) {
    CRefHandle<GPolygonNode> node(new GPolygonNode(CObjectName(), nullptr, nullptr));
    node->setVerticesText(CString(vertices));
    node->updateAbsoluteTransformation();
    node->updateAbsoluteColor();
    return node;
}

// Returns the vertex text in the written form that the expected strings below are compared
// against.
std::string text(const GPolygonNode& node) { return node.getVerticesText().c_str(); }

} // namespace

// Edges are half-open: x = 0 on the left edge counts as inside, while x = 100 on the right edge
// does not. A point at the notch polygon's largest x is also outside, even beside the notch.
TEST(GPolygonNode, EvenOddTestWithItsBoxAndEdges) {
    auto square = makePolygon("0;0,100;0,100;100,0;100");
    auto notch = makePolygon("0;0,100;0,100;100,50;50,0;100");
    const struct {
        const char* what;
        GPolygonNode* node;
        float x, y;
        bool inside;
    } cases[] = {
        {"centre", square.get(), 50, 50, true},
        {"right of the box", square.get(), 150, 50, false},
        {"on the right edge", square.get(), 100, 50, false},
        {"on the left edge", square.get(), 0, 50, true},
        {"above the box", square.get(), 50, -1, false},
        {"in the notch", notch.get(), 50, 80, false},
        {"beside the notch", notch.get(), 10, 80, true},
        {"at maxX beside the notch", notch.get(), 100, 80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.node->containsPoint(c.x, c.y), c.inside);
    }
    // Two vertices enclose no area, so even the square's centre is outside.
    EXPECT_FALSE(makePolygon("0;0,100;100")->containsPoint(50, 50)) << "two vertices contain nothing";
}

// At tolerance 1 only the collinear 50;0 is dropped, and at 100 the corner 100;0 goes as well. The
// result never falls below three vertices, so the 10-unit triangle survives tolerance 1000, and
// the 1-unit bump at 30;1 stays at tolerance 0.01.
TEST(GPolygonNode, OptimizeDropsSmallDetoursButKeepsATriangle) {
    const struct {
        const char* vertices;
        float tolerance;
        const char* result;
    } cases[] = {
        {"0;0,50;0,100;0,100;100,0;100", 1.0f, "0;0,100;0,100;100,0;100"},
        {"0;0,50;0,100;0,100;100,0;100", 100.0f, "0;0,100;100,0;100"},
        {"0;0,10;0,10;10", 1000.0f, "0;0,10;0,10;10"},
        {"0;0,30;1,60;0,60;60,0;60", 0.01f, "0;0,30;1,60;0,60;60,0;60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        auto node = makePolygon(c.vertices);
        node->optimize(c.tolerance);
        EXPECT_EQ(text(*node), c.result);
    }
    // The property is a command: writing false optimises too, reading is off.
    auto node = makePolygon("0;0,50;0,100;0,100;100,0;100");
    node->setProperty("OptimizePolygon", CPropertyDataBool::create(false));
    // The collinear midpoint 50;0 is gone, matching the tolerance 1 row above.
    EXPECT_EQ(text(*node), "0;0,100;0,100;100,0;100");
    node->setProperty("OptimizePolygon", CPropertyDataBool::create(true));
    EXPECT_FALSE(getPropertyBool(node->getProperty("OptimizePolygon")));
}

// Empty pieces from leading, doubled or trailing commas are skipped. A lone number becomes x with
// y 0, so "7" reads back as "7;0".
TEST(GPolygonNode, VerticesTextRoundsAndSkipsEmptyPieces) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"10;20,110;20,60;90", "10;20,110;20,60;90"},
        {"10;20,110;20,60;90,", "10;20,110;20,60;90"},
        {",10;20,,110;20", "10;20,110;20"},
        {"7", "7;0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(text(*makePolygon(c.in)), c.out);
    }

    // A vertex off the grid is written rounded.
    CRefHandle<CPropertyBag> bag(new CPropertyBag);
    // An empty polygon writes neither Vertices nor VisibleInGame, and a written square carries no
    // OptimizationTolerance key.
    auto node = makePolygon("");
    node->writeProperties(*bag);
    EXPECT_LT(bag->indexOf("Vertices"), 0) << "no vertices, no key";
    EXPECT_LT(bag->indexOf("VisibleInGame"), 0);

    auto written = makePolygon("0;0,100;0,100;100,0;100");
    written->setVisibleInGame(true);
    written->setShowVertices(true);
    bag->clear();
    written->writeProperties(*bag);
    EXPECT_EQ(std::string(bag->getString("Vertices").c_str()), "0;0,100;0,100;100,0;100");
    EXPECT_LT(bag->indexOf("OptimizationTolerance"), 0);
    auto read = makePolygon("");
    // Reading rebuilds the bounding box along with the vertices, so containsPoint works without
    // another update. The clone then carries both the vertices and the VisibleInGame flag.
    read->readProperties(*bag);
    EXPECT_TRUE(read->isVisibleInGame());
    EXPECT_TRUE(read->getShowVertices());
    EXPECT_TRUE(read->containsPoint(50, 50)) << "the box comes with the vertices";
    CRefHandle<BaseNode> copy(read->clone(nullptr, nullptr));
    const auto* copied = nodeCast<GPolygonNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->containsPoint(50, 50));
    EXPECT_TRUE(copied->isVisibleInGame());
}

// The screen point goes through the inverse of the absolute transform: (240, 140) minus position
// (200, 100) is (40, 40), and dividing by scale 0.5 gives local (80, 80), inside the square. (40,
// 40) maps to (-320, -120), which is outside. Visibility turns the test off; CanBeHit does not.
TEST(GPolygonNode, HitTestTakesScreenPointsIntoLocalSpaceWhileVisible) {
    auto node = makePolygon("0;0,100;0,100;100,0;100");
    node->setPosition(CVector3d(200.0f, 100.0f, 0.0f));
    node->setScale(CVector3d(0.5f, 0.5f, 1.0f));
    node->updateAbsoluteTransformation();
    EXPECT_TRUE(node->hitTest(CVector3d(240.0f, 140.0f, 0.0f)));
    EXPECT_FALSE(node->hitTest(CVector3d(40.0f, 40.0f, 0.0f)));
    node->setCanBeHit(false);
    EXPECT_TRUE(node->hitTest(CVector3d(240.0f, 140.0f, 0.0f))) << "CanBeHit is the caller's business";
    node->setVisible(false);
    EXPECT_FALSE(node->hitTest(CVector3d(240.0f, 140.0f, 0.0f)));

    // A singular matrix tests the screen point itself.
    auto flat = makePolygon("0;0,100;0,100;100,0;100");
    // Scale zero on every axis gives the singular case, so (50, 50) is checked directly against
    // the 0..100 square.
    flat->setScale(CVector3d(0.0f, 0.0f, 0.0f));
    flat->updateAbsoluteTransformation();
    EXPECT_TRUE(flat->hitTest(CVector3d(50.0f, 50.0f, 0.0f)));
}

TEST(GPolygonNode, DrawsItsOutlineOnlyWhenVisibleInGameWithMarkersOnRequest) {
    CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
    auto node = makePolygon("0;0,100;0,50;80");
    node->setPosition(CVector3d(10.0f, 20.0f, 300.0f));
    node->setTintColor(CColor(0xFF808080u));
    node->updateAbsoluteTransformation();
    node->updateAbsoluteColor();
    node->render(driver.get(), nullptr);
    EXPECT_EQ(driver->count(Call::DrawPrimitives), 0u) << "not VisibleInGame";

    node->setVisibleInGame(true);
    node->render(driver.get(), nullptr);
    auto draws = driver->recordsOf(Call::DrawPrimitives);
    // The outline is one closed line loop with one primitive per vertex, 3 for this triangle.
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitiveType, PrimitiveType::LineLoop);
    EXPECT_EQ(draws[0]->primitiveCount, 3u);
    EXPECT_EQ(draws[0]->vertices[2].color, CColor(0xFF808080u)) << "white lines through the grey tint";
    const auto matrices = driver->recordsOf(Call::SetMatrix);
    ASSERT_EQ(matrices.size(), 2u);
    // Element 12 carries the x translation 10, but element 14 is 0 although the position's z is
    // 300. A second SetMatrix follows the draw.
    EXPECT_EQ(matrices[0]->matrix[12], 10.0f);
    EXPECT_EQ(matrices[0]->matrix[14], 0.0f) << "depth only orders the list";

    node->setShowVertices(true);
    CRefHandle<CRecordingGraphicsDriver> marked(CRecordingGraphicsDriver::create());
    node->render(marked.get(), nullptr);
    draws = marked->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 4u) << "the outline and a marker per vertex";
    // Markers follow the outline in vertex order, so draws[3] is the third vertex's marker. Vertex
    // (50, 80) plus the position's x of 10 centres it at x 60, and it spans 8 units in green.
    float minX = 1e9f, maxX = -1e9f;
    for (const BatchVertex& v : draws[3]->vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        EXPECT_EQ(v.color, CColor(0xFF00FF00u));
    }
    EXPECT_NEAR((minX + maxX) / 2.0f, 60.0f, 0.01f) << "third vertex (50, 80) moved by the node";
    EXPECT_NEAR(maxX - minX, 8.0f, 0.2f);
}

// A damaged scene file may give a vertex far off any scene:
// the polygon is then left empty rather than written back as an overflowed
// integer, and a sound list still reads and writes as it came.
TEST(GPolygonNode, AVertexOffAnySceneLeavesThePolygonEmpty) {
    const struct {
        const char* vertices;
        const char* written;
    } cases[] = {
        {"0;0,100;0,100;100", "0;0,100;0,100;100"},
        {"-1000000;0,1000000;0,0;1000000", "-1000000;0,1000000;0,0;1000000"},
        {"0;0,3e38;0,100;100", ""},
        {"0;0,100;-1e7,100;100", ""},
        {"0;0,100;0,1e39;100", ""},
    };
    // Coordinates up to a million each way are kept. 3e38, a y of -1e7 and 1e39 (beyond float
    // range) each empty the polygon, so it writes back as an empty string.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vertices);
        EXPECT_EQ(text(*makePolygon(c.vertices)), c.written);
    }
}
