/*
 * Checks how a nine-grid sprite stretches a picture over its bounds. The frame helper makes a 100
 * x 60 node at (20, 30), and a recording graphics driver captures what drawTree submits. The tests
 * read that back as one batched draw of nine cells with four vertices each. Other tests show that
 * a change to an already drawn node shows in its next frame exactly as on a fresh node given the
 * same change. They also show that hits depend on the bounds and the tint, and that the deltas are
 * written as properties only when they differ from their defaults.
 */
#include "engine/nodes/NineGridSpriteNode.h"

#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/video/MaterialTypes.h"
#include "tests/engine/nodes/NodesTestSupport.h"
#include "tests/support/CRecordingGraphicsDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Call = CRecordingGraphicsDriver::Call;

// The texture may be null, as in the property test.
CRefHandle<NineGridSpriteNode> frame(CAtlasTexture* texture) {
    CRefHandle<NineGridSpriteNode> node(new NineGridSpriteNode(CObjectName(), nullptr, nullptr));
    node->setAtlasTexture(texture);
    node->setBounds(CVector3d(100.0f, 60.0f, 0.0f));
    node->setPosition(CVector3d(20.0f, 30.0f, 0.0f));
    return node;
}

} // namespace

TEST(NineGridSpriteNode, FrameIsNineBatchedCells) {
    // A 40 x 40 picture at (8, 0) of a 64 x 64 page, the default 10-pixel corners.
    CRefHandle<CImageTexture> page = makePage(64, 64, [](uint32_t, uint32_t) { return CColor(0xFFFFFFFFu); });
    // The picture is the 40 x 40 region from x 8 to 48 of the page.
    CRefHandle<CAtlasTexture> picture = makeAtlas(page.get(), CRect(8, 0, 48, 40));
    CRefHandle<NineGridSpriteNode> node = frame(picture.get());
    node->setTintColor(CColor(0xC0FFFFFFu));
    CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
    drawTree(node.get(), driver.get());

    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    // Nine cells of four vertices each give 36, all in one draw call.
    ASSERT_EQ(draws[0]->vertexCount, 36u);
    const auto materials = driver->recordsOf(Call::ApplyMaterial);
    ASSERT_EQ(materials.size(), 1u);
    EXPECT_EQ(materials[0]->material.materialType, MaterialType::SpriteColorModulate);
    EXPECT_EQ(materials[0]->material.layers[0].wrap, 1);
    EXPECT_EQ(materials[0]->material.layers[0].texture, page.get());

    // Cell edges with the 10-pixel corners: x runs 20, 20 + 10, 20 + 100 - 10, 20 + 100 and y 30,
    // 40, 80, 90; u runs over page pixels 8, 18, 38, 48, stored as fractions of the 64-pixel page
    // width, hence the scaling below.
    const float xs[4] = {20, 30, 110, 120};
    const float ys[4] = {30, 40, 80, 90};
    const float us[4] = {8, 18, 38, 48};
    for (int cell = 0; cell < 9; ++cell) {
        SCOPED_TRACE(cell);
        // Cells come row by row, so cell 5 is row 1, column 2; v[0] and v[2] are opposite corners
        // of the cell's quad.
        const BatchVertex* v = &draws[0]->vertices[size_t(cell) * 4];
        const int row = cell / 3;
        const int column = cell % 3;
        EXPECT_FLOAT_EQ(v[0].x, xs[column]);
        EXPECT_FLOAT_EQ(v[0].y, ys[row]);
        EXPECT_FLOAT_EQ(v[2].x, xs[column + 1]);
        EXPECT_FLOAT_EQ(v[2].y, ys[row + 1]);
        EXPECT_FLOAT_EQ(v[0].u * 64.0f, us[column]);
        EXPECT_FLOAT_EQ(v[2].u * 64.0f, us[column + 1]);
        // The tint is carried as the vertex colour.
        EXPECT_EQ(v[1].color.value, 0xC0FFFFFFu);
    }

    // Changes show at the next frame without any other call.
    node->setBounds(CVector3d(50.0f, 60.0f, 0.0f));
    driver->clearRecords();
    drawTree(node.get(), driver.get());
    // Vertex 8 is the first of cell 2, in the right column, whose left edge is now 20 + 50 - 10 =
    // 60.
    EXPECT_FLOAT_EQ(driver->recordsOf(Call::DrawPrimitives)[0]->vertices[8].x, 60.0f);
}

TEST(NineGridSpriteNode, EachChangeShowsAtTheNextFrameAndAStillFrameDrawsTheSame) {
    CRefHandle<CImageTexture> page = makePage(64, 64, [](uint32_t, uint32_t) { return CColor(0xFFFFFFFFu); });
    CRefHandle<CAtlasTexture> picture = makeAtlas(page.get(), CRect(8, 0, 48, 40));
    CRefHandle<CAtlasTexture> other = makeAtlas(page.get(), CRect(0, 40, 30, 64));
    // The same region on a page twice as wide covers the same pixels with halved u values, so a
    // change of page size alone must show.
    CRefHandle<CImageTexture> bigPage = makePage(128, 64, [](uint32_t, uint32_t) { return CColor(0xFFFFFFFFu); });
    CRefHandle<CAtlasTexture> samePlaceBigPage = makeAtlas(bigPage.get(), CRect(8, 0, 48, 40));
    using Change = void (*)(NineGridSpriteNode&, CAtlasTexture*, CAtlasTexture*);
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"nothing", [](NineGridSpriteNode&, CAtlasTexture*, CAtlasTexture*) {}},
        {"bounds",
         [](NineGridSpriteNode& n, CAtlasTexture*, CAtlasTexture*) {
             n.setBounds({70.0f, 45.0f, 0.0f});
         }},
        {"position",
         [](NineGridSpriteNode& n, CAtlasTexture*, CAtlasTexture*) {
             n.setPosition({-3.0f, 8.0f, 0.0f});
         }},
        {"turn",
         [](NineGridSpriteNode& n, CAtlasTexture*, CAtlasTexture*) {
             n.setRotation({0.0f, 0.0f, 30.0f});
         }},
        {"tint", [](NineGridSpriteNode& n, CAtlasTexture*, CAtlasTexture*) { n.setTintColor(CColor(0x80FF0000u)); }},
        {"top left",
         [](NineGridSpriteNode& n, CAtlasTexture*, CAtlasTexture*) {
             n.setTopLeftDelta({4.0f, 6.0f});
         }},
        {"bottom right",
         [](NineGridSpriteNode& n, CAtlasTexture*, CAtlasTexture*) {
             n.setBottomRightDelta({12.0f, 3.0f});
         }},
        {"picture", [](NineGridSpriteNode& n, CAtlasTexture* o, CAtlasTexture*) { n.setAtlasTexture(o); }},
        {"page of another size", [](NineGridSpriteNode& n, CAtlasTexture*, CAtlasTexture* b) { n.setAtlasTexture(b); }},
    };
    // Each call draws with a new driver and returns the first draw's vertices, or none when
    // nothing was drawn.
    auto drawn = [](NineGridSpriteNode& node) {
        CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
        drawTree(&node, driver.get());
        const auto draws = driver->recordsOf(Call::DrawPrimitives);
        return draws.empty() ? std::vector<BatchVertex>() : draws[0]->vertices;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<NineGridSpriteNode> node = frame(picture.get());
        // Drawing once before the change means whatever the first frame kept has to follow the
        // change itself.
        static_cast<void>(drawn(*node));
        c.change(*node, other.get(), samePlaceBigPage.get());
        // A fresh node changed before its first draw gives the expected vertices.
        CRefHandle<NineGridSpriteNode> fresh = frame(picture.get());
        c.change(*fresh, other.get(), samePlaceBigPage.get());
        const std::vector<BatchVertex> expected = drawn(*fresh);
        // The second pass is a still frame and must equal the first.
        for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
            const std::vector<BatchVertex> vertices = drawn(*node);
            ASSERT_EQ(vertices.size(), 36u);
            ASSERT_EQ(vertices.size(), expected.size());
            for (size_t i = 0; i < vertices.size(); ++i) {
                // Exact comparisons: the redrawn geometry must match the fresh node's to the bit,
                // not just closely.
                EXPECT_EQ(vertices[i].x, expected[i].x) << i;
                EXPECT_EQ(vertices[i].y, expected[i].y) << i;
                EXPECT_EQ(vertices[i].u, expected[i].u) << i;
                EXPECT_EQ(vertices[i].v, expected[i].v) << i;
                EXPECT_EQ(vertices[i].color, expected[i].color) << i;
            }
        }
    }
}

TEST(NineGridSpriteNode, HitsInsideTheBoundsOfAnOpaqueFrame) {
    // Every page pixel is CColor(0), so the outcome rests on the tint and the bounds alone.
    CRefHandle<CImageTexture> page = makePage(16, 16, [](uint32_t, uint32_t) { return CColor(0u); });
    CRefHandle<CAtlasTexture> picture = makeAtlas(page.get(), CRect(0, 0, 16, 16));
    const struct {
        uint32_t tint;
        float x;
        bool hit;
    } cases[] = {{0xFFFFFFFF, 60, true}, {0x15FFFFFF, 60, true}, {0x14FFFFFF, 60, false}, {0xFFFFFFFF, 125, false}};
    // Tints differing only in their highest byte split between 0x15, a hit, and 0x14, a miss; x
    // 125 lies past the frame's right edge at 20 + 100.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tint);
        CRefHandle<NineGridSpriteNode> node = frame(picture.get());
        node->setTintColor(CColor(c.tint));
        CArray<CRenderItem> list;
        // The node is registered for rendering, as a frame would do, before the hit test.
        node->registerForRendering(list);
        EXPECT_EQ(node->hitTest(CVector3d(c.x, 50.0f, 0.0f)), c.hit);
    }
}

TEST(NineGridSpriteNode, OnlyChangedDeltasAreWritten) {
    CRefHandle<NineGridSpriteNode> node = frame(nullptr);
    CRefHandle<CPropertyBag> bag = CPropertyBag::create();
    // y differs from the default 10 by only 0.0000005 and still counts as unchanged, so
    // TopLeftDelta is left out.
    node->setTopLeftDelta(CVector2d(10.0f, 10.0000005f));
    node->setBottomRightDelta(CVector2d(4.0f, 6.0f));
    const CPropertyTable& table = node->getPropertyTable();
    // NotStretched is set through the property table rather than a setter.
    table.setAt(node.get(), table.indexOf("NotStretched"), CPropertyDataBool::create(true));
    node->writeProperties(*bag);
    EXPECT_LT(bag->indexOf("TopLeftDelta"), 0);
    EXPECT_LT(bag->indexOf("NotStretched"), 0);
    // No texture was set, so none is written.
    EXPECT_LT(bag->indexOf("AtlasTexture"), 0);
    ASSERT_GE(bag->indexOf("BottomRightDelta"), 0);

    CRefHandle<NineGridSpriteNode> read(new NineGridSpriteNode(CObjectName(), nullptr, nullptr));
    // Reading the bag back restores the changed bottom-right delta, while the unwritten top-left
    // one keeps its default 10.
    read->readProperties(*bag);
    EXPECT_EQ(read->getBottomRightDelta().y, 6.0f);
    EXPECT_EQ(read->getTopLeftDelta().x, 10.0f);
    // The table still reads false for NotStretched on the first node after the true set above.
    EXPECT_FALSE(getPropertyBool(table.getAt(node.get(), table.indexOf("NotStretched"))));
}
