/*
 * Runs the quad batch against a recording driver that logs each state, material and draw call, so
 * the tests can check exactly where the batch splits its work into draws. Sprite quads collect
 * into a shared vertex array indexed by a fixed six-index pattern per quad. A change of material,
 * a full array, or a switch between quads and mesh buffers draws the pending vertices as one
 * indexed draw, after applying their material. Mesh buffers join a pending draw only when material
 * and a list-type primitive match, with their indices rebased onto the joined vertices, and
 * buffers that claim more than they hold are skipped. begin applies the 2D states and drops
 * pending work, flush and end draw it, and a batch that outlives its driver ignores every call.
 */
#include "engine/video/CQuadBatch.h"

#include "engine/core/CRefHandle.h"
#include "engine/video/CGeometryBuffer.h"
#include "engine/video/KeyedMaterial.h"
#include "engine/video/MaterialTypes.h"
#include "tests/support/CRecordingGraphicsDriver.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Call = CRecordingGraphicsDriver::Call;

// Lighting is off and only one layer is in use; every other field keeps Material's default, so
// materials built here compare equal unless a test changes them.
Material batchMaterial(int32_t type = MaterialType::SpriteColorModulate) {
    Material m;
    m.materialType = type;
    m.lighting = false;
    m.layerCount = 1;
    return m;
}

// A sprite's prepared quad: corners of a 10 x 10 square at `x`, tagged in
// the colour so that draws can be traced back to the quad.
CBatchQuad spriteQuad(const Material& material, float x, uint32_t tag) {
    CBatchQuad quad;
    quad.material = &material;
    const float corners[4][2] = {{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}};
    for (int i = 0; i < 4; ++i) {
        quad.vertices[i].x = corners[i][0];
        quad.vertices[i].y = corners[i][1];
        quad.vertices[i].color = CColor(tag);
        quad.vertices[i].u = i == 1 || i == 2 ? 1.0f : 0.0f;
        quad.vertices[i].v = i >= 2 ? 1.0f : 0.0f;
    }
    return quad;
}

// A particle buffer of `quads` quads as an indexed triangle list.
CRefHandle<CGeometryBuffer> particleBuffer(const Material& material, uint32_t quads, float z = 0.0f) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    buffer->material() = material;
    for (uint32_t q = 0; q < quads; ++q) {
        BatchVertex v[4];
        for (int i = 0; i < 4; ++i) {
            v[i].x = float(q * 10 + i);
            v[i].z = z;
        }
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        buffer->append(v, 4, indices, 6);
    }
    // Two triangles per quad.
    buffer->setPrimitiveCount(quads * 2);
    return buffer;
}

class CQuadBatchTest : public ::testing::Test {
protected:
    CRefHandle<CRecordingGraphicsDriver> driver{CRecordingGraphicsDriver::create()};
    // Declared after driver, so it is bound once the driver exists, and it stays valid for as long
    // as the fixture holds the driver.
    CQuadBatch& batch = *driver->quadBatch();
};

} // namespace

TEST_F(CQuadBatchTest, QuadIndicesFollowTheFixedPattern) {
    const uint16_t* indices = batch.quadIndices();
    // The pattern is checked up to quad 1023, that is for 1,024 quads or 4,096 vertices.
    for (uint32_t k : {0u, 1u, 511u, 1023u}) {
        SCOPED_TRACE(k);
        const uint16_t* quad = indices + 6 * k;
        EXPECT_EQ(quad[0], 4 * k);
        EXPECT_EQ(quad[1], 4 * k + 1);
        EXPECT_EQ(quad[2], 4 * k + 2);
        EXPECT_EQ(quad[3], 4 * k);
        EXPECT_EQ(quad[4], 4 * k + 2);
        EXPECT_EQ(quad[5], 4 * k + 3);
    }
}

TEST_F(CQuadBatchTest, ThousandTwentyFourQuadsOfOneMaterialMakeTwoDraws) {
    const Material material = batchMaterial();
    batch.begin();
    for (uint32_t i = 0; i < 1024; ++i) {
        const CBatchQuad quad = spriteQuad(material, float(i), i);
        batch.addQuadVertices(&quad);
    }
    batch.end();

    // The material is applied again before the second draw although it has not changed, and
    // begin's 2D states come first.
    EXPECT_EQ(driver->calls(), (std::vector<Call>{Call::Apply2DStates, Call::ApplyMaterial, Call::DrawPrimitives,
                                                  Call::ApplyMaterial, Call::DrawPrimitives}));
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    // The batch is kept one quad short of its 4,096 vertices.
    EXPECT_EQ(draws[0]->vertexCount, 4092u);
    EXPECT_EQ(draws[0]->primitiveCount, 2046u);
    EXPECT_EQ(draws[1]->vertexCount, 4u);
    EXPECT_EQ(draws[1]->primitiveCount, 2u);
    for (const auto* draw : draws) {
        EXPECT_EQ(draw->primitiveType, PrimitiveType::Triangles);
        EXPECT_EQ(draw->vertexType, VertexType::Batch);
        EXPECT_EQ(draw->indexType, IndexType::Bits16);
        EXPECT_TRUE(draw->indexed);
        EXPECT_TRUE(draw->indicesInRange);
    }
    // The quads arrive in order, the last one alone in the second draw.
    EXPECT_EQ(draws[0]->vertices[0].color.value, 0u);
    // Vertex 4091 is the last corner of quad 1022, which carries tag 1022.
    EXPECT_EQ(draws[0]->vertices[4091].color.value, 1022u);
    EXPECT_EQ(draws[1]->vertices[0].color.value, 1023u);
    // Corner 2 lies at x + 10, with x = 1023 for the last quad.
    EXPECT_EQ(draws[1]->vertices[2].x, 1023.0f + 10.0f);
    for (const auto* record : driver->recordsOf(Call::ApplyMaterial))
        EXPECT_TRUE(record->material == material);
    EXPECT_EQ(driver->primitiveCount(2), 0u); // no frame registered yet
}

TEST_F(CQuadBatchTest, MaterialChangeFlushesAndAReturnFlushesAgain) {
    const Material modulate = batchMaterial(MaterialType::SpriteColorModulate);
    const Material add = batchMaterial(MaterialType::SpriteColorAdd);
    batch.begin();
    const CBatchQuad q1 = spriteQuad(modulate, 0, 1);
    const CBatchQuad q2 = spriteQuad(modulate, 10, 2);
    const CBatchQuad q3 = spriteQuad(add, 20, 3);
    const CBatchQuad q4 = spriteQuad(modulate, 30, 4);
    batch.addQuadVertices(&q1);
    batch.addQuadVertices(&q2);
    // Two quads of one material stay pending, with nothing drawn yet.
    EXPECT_EQ(driver->count(Call::DrawPrimitives), 0u);
    batch.addQuadVertices(&q3);
    batch.addQuadVertices(&q4);
    batch.end();

    const auto materials = driver->recordsOf(Call::ApplyMaterial);
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 3u);
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(materials[0]->material.materialType, MaterialType::SpriteColorModulate);
    EXPECT_EQ(materials[1]->material.materialType, MaterialType::SpriteColorAdd);
    EXPECT_EQ(materials[2]->material.materialType, MaterialType::SpriteColorModulate);
    // q1 and q2 share the first draw with 2 triangles each; q3 and q4 each get a draw of their
    // own.
    EXPECT_EQ(draws[0]->primitiveCount, 4u);
    EXPECT_EQ(draws[1]->primitiveCount, 2u);
    EXPECT_EQ(draws[1]->vertices[0].color.value, 3u);
    EXPECT_EQ(draws[2]->vertices[0].color.value, 4u);
}

// A plain material may change behind its address, between two flushes or
// even between two quads: its next quad draws with the new value. A quad
// without a material is refused even while nothing passed yet.
TEST_F(CQuadBatchTest, PlainMaterialChangedBehindItsAddressDrawsWithItsNewValue) {
    Material own = batchMaterial(MaterialType::SpriteColorModulate);
    const CBatchQuad q1 = spriteQuad(own, 0, 1);
    const CBatchQuad q2 = spriteQuad(own, 10, 2);
    CBatchQuad none = spriteQuad(own, 20, 3);
    // A quad with no material, which every addQuadVertices below must refuse.
    none.material = nullptr;
    // Once with the pending quads drawn by flush and once with them dropped by begin, so the drawn
    // list differs only by the first draw.
    for (const bool viaBegin : {false, true}) {
        SCOPED_TRACE(viaBegin ? "begin" : "flush");
        driver->clearRecords();
        own.materialType = MaterialType::SpriteColorModulate;
        batch.begin();
        // Refused although nothing is pending yet.
        batch.addQuadVertices(&none);
        batch.addQuadVertices(&q1);
        batch.addQuadVertices(&q2);
        // A begin drops the two pending quads without drawing them.
        if (viaBegin)
            batch.begin();
        else
            batch.flush();
        // Changed after q1 and q2 were drawn or dropped, so q1 must draw with the additive type.
        own.materialType = MaterialType::SpriteColorAdd;
        batch.addQuadVertices(&q1);
        batch.addQuadVertices(&none);
        // Changed again before q2, so q2 must go into a draw of its own even though its material's
        // address is the same as q1's.
        own.materialType = MaterialType::SpriteColorModulate;
        batch.addQuadVertices(&q2);
        batch.end();

        const auto materials = driver->recordsOf(Call::ApplyMaterial);
        const auto draws = driver->recordsOf(Call::DrawPrimitives);
        // flush adds one draw of q1 and q2 with 4 triangles; begin adds none.
        const size_t added = viaBegin ? 0 : 1;
        ASSERT_EQ(draws.size(), added + 2);
        ASSERT_EQ(materials.size(), added + 2);
        if (!viaBegin) {
            EXPECT_EQ(materials[0]->material.materialType, MaterialType::SpriteColorModulate);
            EXPECT_EQ(draws[0]->primitiveCount, 4u);
        }
        EXPECT_EQ(materials[added]->material.materialType, MaterialType::SpriteColorAdd);
        EXPECT_EQ(draws[added]->primitiveCount, 2u);
        EXPECT_EQ(draws[added]->vertices[0].color.value, 1u);
        EXPECT_EQ(materials[added + 1]->material.materialType, MaterialType::SpriteColorModulate);
        EXPECT_EQ(draws[added + 1]->primitiveCount, 2u);
        EXPECT_EQ(draws[added + 1]->vertices[0].color.value, 2u);
    }
}

// A keyed material's key stands for its state across flushes: an edit keys
// the new state, so the edited material's next quad draws apart, and another
// keyed material of that state joins it.
TEST_F(CQuadBatchTest, KeyedMaterialEditedBetweenFlushesDrawsWithItsNewState) {
    KeyedMaterial own(batchMaterial(MaterialType::SpriteColorModulate));
    const KeyedMaterial add(batchMaterial(MaterialType::SpriteColorAdd));
    const CBatchQuad q1 = spriteQuad(own.get(), 0, 1);
    const CBatchQuad q2 = spriteQuad(own.get(), 10, 2);
    const CBatchQuad q3 = spriteQuad(add.get(), 20, 3);
    batch.begin();
    batch.addQuadVertices(&q1);
    batch.addQuadVertices(&q2);
    batch.flush();
    // The edit gives `own` the additive state and its key, so q1 no longer joins what own drew
    // before and joins `add` instead.
    own.edit([](Material& m) { m.materialType = MaterialType::SpriteColorAdd; });
    batch.addQuadVertices(&q1);
    batch.addQuadVertices(&q3);
    batch.addQuadVertices(&q2);
    batch.end();

    const auto materials = driver->recordsOf(Call::ApplyMaterial);
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0]->material.materialType, MaterialType::SpriteColorModulate);
    EXPECT_EQ(draws[0]->primitiveCount, 4u);
    EXPECT_EQ(materials[1]->material.materialType, MaterialType::SpriteColorAdd);
    // q1, q3 and q2 share one draw: 3 quads, 6 triangles.
    EXPECT_EQ(draws[1]->primitiveCount, 6u);
    // Vertex 4 starts the draw's second quad, q3.
    EXPECT_EQ(draws[1]->vertices[4].color.value, 3u);
}

// A recording notes the quads in the order given, null ones left out, and
// the draws stay what they would be, during it and after it.
TEST_F(CQuadBatchTest, RecordingNotesTheQuadsGivenAndDrawsThemAsBefore) {
    const Material modulate = batchMaterial(MaterialType::SpriteColorModulate);
    const Material add = batchMaterial(MaterialType::SpriteColorAdd);
    const CBatchQuad q1 = spriteQuad(modulate, 0, 1);
    const CBatchQuad q2 = spriteQuad(add, 10, 2);
    const CBatchQuad q3 = spriteQuad(modulate, 20, 3);
    CBatchQuad noMaterial = spriteQuad(modulate, 30, 4);
    noMaterial.material = nullptr;
    std::vector<const CBatchQuad*> recorded;
    batch.begin();
    // From here, every quad that is accepted is also written to `recorded`.
    batch.recordQuads(&recorded);
    for (const CBatchQuad* quad : {&q1, &q1, static_cast<const CBatchQuad*>(&noMaterial), &q2, &q3})
        batch.addQuadVertices(quad);
    // A null quad is neither drawn nor recorded.
    batch.addQuadVertices(nullptr);
    // Recording stops, but the q3 after it still joins the earlier q3's draw.
    batch.recordQuads(nullptr);
    batch.addQuadVertices(&q3);
    batch.end();

    // q1 was given twice and appears twice, while the quad without a material is left out.
    EXPECT_EQ(recorded, (std::vector<const CBatchQuad*>{&q1, &q1, &q2, &q3}));
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0]->primitiveCount, 4u);
    EXPECT_EQ(draws[1]->primitiveCount, 2u);
    // The last draw holds the recorded q3 and the unrecorded q3, 4 triangles, and its vertex 4
    // carries tag 3.
    EXPECT_EQ(draws[2]->primitiveCount, 4u);
    EXPECT_EQ(draws[2]->vertices[4].color.value, 3u);
}

TEST_F(CQuadBatchTest, MaterialsDifferingBeyondTheLayerCountShareADraw) {
    Material a = batchMaterial();
    Material b = batchMaterial();
    alignas(8) static char unusedTexture;
    // Layer 2 gets a non-null texture pointer, but with one layer in use only layer 0 is compared.
    b.layers[2].texture = reinterpret_cast<CImageTexture*>(&unusedTexture);
    const CBatchQuad qa = spriteQuad(a, 0, 1);
    const CBatchQuad qb = spriteQuad(b, 10, 2);
    batch.begin();
    batch.addQuadVertices(&qa);
    batch.addQuadVertices(&qb);
    batch.end();
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0]->primitiveCount, 4u);
}

// Quads are joined by the value of their materials, whatever their bits.
TEST_F(CQuadBatchTest, DrawsFollowMaterialValuesNotBits) {
    const struct {
        const char* what;
        float first, second;
        size_t draws;
    } cases[] = {
        {"equal", 1.0f, 1.0f, 1},
        {"+0 and -0", 0.0f, -0.0f, 1},
        {"different", 1.0f, 2.0f, 2},
        // A NaN makes a material equal to nothing, itself included.
        {"NaN", std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver->clearRecords();
        Material first = batchMaterial();
        Material second = batchMaterial();
        first.param2 = c.first;
        second.param2 = c.second;
        const CBatchQuad quads[4] = {spriteQuad(first, 0, 1), spriteQuad(first, 10, 2), spriteQuad(second, 20, 3),
                                     spriteQuad(second, 30, 4)};
        batch.begin();
        for (const CBatchQuad& quad : quads)
            batch.addQuadVertices(&quad);
        batch.end();
        const auto draws = driver->recordsOf(Call::DrawPrimitives);
        ASSERT_EQ(draws.size(), c.draws);
        uint32_t primitives = 0;
        for (const auto* draw : draws)
            primitives += draw->primitiveCount;
        // However the quads are split, all 8 triangles are drawn.
        EXPECT_EQ(primitives, 8u);
        // The last quad, tag 4, ends the last draw.
        EXPECT_EQ(draws.back()->vertices[draws.back()->vertexCount - 1].color.value, 4u);
    }
}

// Quads of materials a, a, b, b, a: one draw when a equals b, three when
// they differ, for every field the comparison looks at and for sprite
// materials with no, one or two layers; plain materials go by value, keyed
// ones (as nodes hold them) by their state keys.
TEST_F(CQuadBatchTest, SplitsExactlyWhereMaterialsDiffer) {
    using Change = void (*)(Material&);
    alignas(8) static char textureA;
    alignas(8) static char textureB;
    // Two distinct texture pointers, used only so that textures can compare equal or unequal.
    static CImageTexture* const texA = reinterpret_cast<CImageTexture*>(&textureA);
    static CImageTexture* const texB = reinterpret_cast<CImageTexture*>(&textureB);
    const struct {
        const char* what;
        uint32_t layers;
        Change change;
        bool split;
    } cases[] = {
        {"nothing", 1, [](Material&) {}, false},
        {"material type", 1, [](Material& m) { m.materialType = MaterialType::SpriteColorAdd; }, true},
        {"diffuse", 1, [](Material& m) { m.diffuse = CColor(0x80FFFFFF); }, true},
        {"specular", 1, [](Material& m) { m.specular = CColor(0u); }, true},
        {"param1", 1, [](Material& m) { m.param1 = 0.5f; }, true},
        {"thickness", 1, [](Material& m) { m.thickness = 2.0f; }, true},
        {"shininess -0", 1, [](Material& m) { m.shininess = -0.0f; }, false},
        {"colour mask", 1, [](Material& m) { m.colorMask = Material::WriteRed; }, true},
        {"additive", 1, [](Material& m) { m.additive = true; }, true},
        {"fog", 1, [](Material& m) { m.fog = true; }, true},
        {"anti-alias", 1, [](Material& m) { m.antiAlias = 0; }, true},
        {"depth func", 1, [](Material& m) { m.depthFunc = Material::DepthAlways; }, true},
        {"layer count", 1, [](Material& m) { m.layerCount = 2; }, true},
        {"texture", 1, [](Material& m) { m.layers[0].texture = texB; }, true},
        {"wrap", 1, [](Material& m) { m.layers[0].wrap = TextureLayer::WrapClampToEdge; }, true},
        {"bilinear", 1, [](Material& m) { m.layers[0].bilinear = false; }, true},
        {"lod bias", 1, [](Material& m) { m.layers[0].lodBias = -2; }, true},
        {"texture of an unused layer", 1, [](Material& m) { m.layers[1].texture = texB; }, false},
        {"padding", 1, [](Material& m) { m.unused[0] = 1; }, false},
        {"texture without layers", 0, [](Material& m) { m.layers[0].texture = texB; }, false},
        {"colour without layers", 0, [](Material& m) { m.emissive = CColor(1u); }, true},
        {"second texture", 2, [](Material& m) { m.layers[1].texture = texB; }, true},
        {"second lod bias", 2, [](Material& m) { m.layers[1].lodBias = 1; }, true},
        {"first texture of two", 2, [](Material& m) { m.layers[0].texture = texB; }, true},
        {"nothing of two", 2, [](Material&) {}, false},
    };
    // Each case runs with plain materials and with keyed ones.
    for (const bool keyed : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(keyed ? "keyed" : "plain");
            driver->clearRecords();
            Material plainA = batchMaterial();
            plainA.layerCount = c.layers;
            // Layers 0 and 1 both get texA whatever the layer count, so a layer's texture differs
            // only when a case changes it.
            plainA.layers[0].texture = plainA.layers[1].texture = texA;
            Material plainB = plainA;
            c.change(plainB);
            // The keyed versions wrap the same values as the plain ones, so both kinds must split
            // in the same places.
            const KeyedMaterial keyedA(plainA);
            const KeyedMaterial keyedB(plainB);
            const Material& a = keyed ? keyedA.get() : plainA;
            const Material& b = keyed ? keyedB.get() : plainB;
            const CBatchQuad quads[5] = {spriteQuad(a, 0, 1), spriteQuad(a, 10, 2), spriteQuad(b, 20, 3),
                                         spriteQuad(b, 30, 4), spriteQuad(a, 40, 5)};
            // Twice: first with the batch material different, then equal to a.
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round);
                driver->clearRecords();
                batch.begin();
                for (const CBatchQuad& quad : quads)
                    batch.addQuadVertices(&quad);
                batch.end();
                const auto draws = driver->recordsOf(Call::DrawPrimitives);
                const auto materials = driver->recordsOf(Call::ApplyMaterial);
                ASSERT_EQ(draws.size(), c.split ? 3u : 1u);
                ASSERT_EQ(materials.size(), draws.size());
                const std::vector<uint32_t> firstTags =
                    c.split ? std::vector<uint32_t>{1, 3, 5} : std::vector<uint32_t>{1};
                const std::vector<uint32_t> quadsPerDraw =
                    c.split ? std::vector<uint32_t>{2, 2, 1} : std::vector<uint32_t>{5};
                for (size_t i = 0; i < draws.size(); ++i) {
                    EXPECT_EQ(draws[i]->vertices[0].color.value, firstTags[i]);
                    EXPECT_EQ(draws[i]->primitiveCount, 2 * quadsPerDraw[i]);
                    // Each draw's applied material equals the one its quads came from: b for the
                    // middle draw and a otherwise.
                    EXPECT_TRUE(materials[i]->material == (i == 1 ? b : a));
                }
            }
        }
}

TEST_F(CQuadBatchTest, AddQuadBuildsTheCornersFromPositionsAndCoordinates) {
    const Material material = batchMaterial();
    batch.begin();
    // Corner i takes position i, texture coordinate i, the shared z and the shared colour.
    batch.addQuad(&material, {CVector2d(1, 2), CVector2d(3, 2), CVector2d(3, 4), CVector2d(1, 4)},
                  {CVector2d(0, 0), CVector2d(0.5f, 0), CVector2d(0.5f, 0.25f), CVector2d(0, 0.25f)}, 0.75f,
                  CColor(0x80FF0000));
    // A quad with no material is refused.
    batch.addQuad(nullptr, {}, {}, 0.0f, CColor());
    batch.flush();
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    ASSERT_EQ(draws[0]->vertices.size(), 4u);
    // Corner 2 takes the third position (3, 4) and the third coordinate (0.5, 0.25).
    const BatchVertex& corner = draws[0]->vertices[2];
    EXPECT_EQ(corner.x, 3.0f);
    EXPECT_EQ(corner.y, 4.0f);
    EXPECT_EQ(corner.z, 0.75f);
    EXPECT_EQ(corner.u, 0.5f);
    EXPECT_EQ(corner.v, 0.25f);
    EXPECT_EQ(corner.color.value, 0x80FF0000u);
    // One quad is drawn with the fixed pattern's first six indices.
    EXPECT_EQ(draws[0]->indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(CQuadBatchTest, FlushWithNothingPendingCallsNothing) {
    batch.flush();
    batch.end();
    // A zero-initialised quad has no material and is refused like a null one.
    const CBatchQuad nullMaterial{};
    batch.addQuadVertices(&nullMaterial);
    batch.addQuadVertices(nullptr);
    batch.flush();
    // Without begin not even the 2D states are applied.
    EXPECT_TRUE(driver->records().empty());
}

TEST_F(CQuadBatchTest, BeginDropsPendingQuads) {
    const Material material = batchMaterial();
    const CBatchQuad quad = spriteQuad(material, 0, 7);
    // Added before any begin, so it is pending when begin runs.
    batch.addQuadVertices(&quad);
    batch.begin();
    batch.end();
    // Only begin's 2D states reach the driver, and the dropped quad is never drawn.
    EXPECT_EQ(driver->calls(), std::vector<Call>{Call::Apply2DStates});
    EXPECT_EQ(batch.pendingVertices(), 0u);
}

TEST_F(CQuadBatchTest, MeshAfterQuadsOfTheSameMaterialFlushesThem) {
    const Material material = batchMaterial();
    const CBatchQuad quad = spriteQuad(material, 0, 1);
    // 3 quads: 12 vertices and 6 triangles.
    const auto buffer = particleBuffer(material, 3);
    batch.begin();
    batch.addQuadVertices(&quad);
    // The same material, but going from quads to a mesh draws the pending quad first.
    batch.addMeshBuffer(buffer.get());
    batch.end();

    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->primitiveCount, 2u);
    EXPECT_EQ(draws[1]->primitiveCount, 6u);
    EXPECT_EQ(draws[1]->vertexCount, 12u);
    // The material is applied once per draw.
    EXPECT_EQ(driver->count(Call::ApplyMaterial), 2u);

    // A quad after the mesh is a mode change again.
    driver->clearRecords();
    batch.addMeshBuffer(buffer.get());
    batch.addQuadVertices(&quad);
    // Going back from the mesh to a quad draws the mesh first, then the quad at flush.
    batch.flush();
    EXPECT_EQ(driver->count(Call::DrawPrimitives), 2u);
}

TEST_F(CQuadBatchTest, EqualMeshesShareOneDrawWithTheirOwnVertices) {
    const Material material = batchMaterial(MaterialType::TransparentVertexAlpha);
    const auto first = particleBuffer(material, 1, 1.0f);
    const auto second = particleBuffer(material, 2, 2.0f);
    batch.begin();
    batch.addMeshBuffer(first.get());
    batch.addMeshBuffer(second.get());
    batch.end();

    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    const auto& draw = *draws[0];
    // The buffers give 4 + 8 vertices and 2 + 4 triangles.
    EXPECT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(draw.primitiveCount, 6u);
    ASSERT_EQ(draw.indices.size(), 18u);
    EXPECT_TRUE(draw.indicesInRange);
    // The second buffer's triangles point at its own vertices (z = 2).
    for (size_t i = 0; i < draw.indices.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(draw.vertices[draw.indices[i]].z, i < 6 ? 1.0f : 2.0f);
    }
    // The second buffer's first index 0 is rebased by the first buffer's 4 vertices.
    EXPECT_EQ(draw.indices[6], 4u);
}

TEST_F(CQuadBatchTest, MeshesWithDifferentPrimitiveTypesDrawApart) {
    const Material material = batchMaterial();
    const auto triangles = particleBuffer(material, 1);
    const auto strip = particleBuffer(material, 1);
    strip->setPrimitiveType(PrimitiveType::TriangleStrip);
    // The strip's two triangles use four of its vertices.
    strip->setPrimitiveCount(2);
    batch.addMeshBuffer(triangles.get());
    batch.addMeshBuffer(strip.get());
    batch.flush();
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->primitiveType, PrimitiveType::Triangles);
    EXPECT_EQ(draws[1]->primitiveType, PrimitiveType::TriangleStrip);
}

TEST_F(CQuadBatchTest, MeshesFlushWhenTheArraysWouldFill) {
    const Material material = batchMaterial();
    // 600 quads: 2,400 vertices and 3,600 indices; two do not fit together.
    const auto buffer = particleBuffer(material, 600);
    batch.addMeshBuffer(buffer.get());
    batch.addMeshBuffer(buffer.get());
    batch.flush();
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->vertexCount, 2400u);
    EXPECT_EQ(draws[1]->vertexCount, 2400u);
    // The second draw's indices start again from 0, so they still fall within its 2,400 vertices.
    EXPECT_TRUE(draws[1]->indicesInRange);
}

TEST_F(CQuadBatchTest, MeshesTheBatchMustSkipOrDrawAlone) {
    const Material material = batchMaterial();
    const CBatchQuad quad = spriteQuad(material, 0, 1);

    // Too many primitives for the driver: skipped, pending quads stay.
    driver->setMaxPrimitives(6);
    const auto big = particleBuffer(material, 3);
    batch.addQuadVertices(&quad);
    batch.addMeshBuffer(big.get());
    EXPECT_EQ(driver->count(Call::DrawPrimitives), 0u);
    EXPECT_EQ(batch.pendingPrimitives(), 2u);
    driver->setMaxPrimitives(0xFFFFFFFFu);

    // Primitives beyond its indices, or an index past its vertices: skipped.
    const auto overclaimed = particleBuffer(material, 1);
    // 50 triangles would need 150 indices, but the buffer holds 6.
    overclaimed->setPrimitiveCount(50);
    batch.addMeshBuffer(overclaimed.get());
    const auto badIndex = particleBuffer(material, 1);
    // Index 4 names a fifth vertex of a buffer that holds four.
    badIndex->indices()[2] = 4;
    batch.addMeshBuffer(badIndex.get());
    // A null buffer is ignored too, and the quad is still pending.
    batch.addMeshBuffer(nullptr);
    EXPECT_EQ(driver->count(Call::DrawPrimitives), 0u);

    // Larger than the arrays: the pending quads are drawn, then the buffer
    // on its own.
    const auto huge = particleBuffer(material, 1100);
    batch.addMeshBuffer(huge.get());
    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0]->primitiveCount, 2u);
    EXPECT_EQ(draws[1]->vertexCount, 4400u);
    EXPECT_EQ(draws[1]->primitiveCount, 2200u);
    EXPECT_TRUE(draws[1]->indicesInRange);
    EXPECT_EQ(batch.pendingPrimitives(), 0u);
}

TEST_F(CQuadBatchTest, SpareIndicesStayOutOfTheDraw) {
    const Material material = batchMaterial();
    // One triangle, but three indices more than it uses (left from a larger
    // frame); the next buffer's triangle must still name its own vertices.
    const auto first = particleBuffer(material, 1, 1.0f);
    // The buffer now holds nine indices, and the triangle count set below uses only the first
    // three.
    const uint16_t spare[3] = {3, 2, 1};
    (void)first->indexArray().append(spare, 3);
    first->setPrimitiveCount(1);
    const auto second = particleBuffer(material, 1, 2.0f);
    batch.addMeshBuffer(first.get());
    batch.addMeshBuffer(second.get());
    batch.flush();

    const auto draws = driver->recordsOf(Call::DrawPrimitives);
    ASSERT_EQ(draws.size(), 1u);
    const auto& draw = *draws[0];
    EXPECT_EQ(draw.primitiveCount, 3u);
    EXPECT_EQ(draw.vertexCount, 8u);
    // The first buffer adds 0, 1, 2, and the second's 0, 1, 2, 0, 2, 3 are rebased by the first's
    // 4 vertices; the spare 3, 2, 1 are left out.
    EXPECT_EQ(draw.indices, (std::vector<uint32_t>{0, 1, 2, 4, 5, 6, 4, 6, 7}));
    EXPECT_EQ(batch.pendingIndices(), 0u);
}

TEST_F(CQuadBatchTest, OnlyListsOfOneTypeShareADraw) {
    const Material material = batchMaterial();
    const struct {
        PrimitiveType type;
        size_t draws;
    } cases[] = {
        {PrimitiveType::Points, 1},    {PrimitiveType::Lines, 1},         {PrimitiveType::Triangles, 1},
        {PrimitiveType::Quads, 1},     {PrimitiveType::PointSprites, 1},  {PrimitiveType::LineStrip, 2},
        {PrimitiveType::LineLoop, 2},  {PrimitiveType::TriangleStrip, 2}, {PrimitiveType::TriangleFan, 2},
        {PrimitiveType::QuadStrip, 2}, {PrimitiveType::Polygon, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        driver->clearRecords();
        // Two buffers of one primitive each, with exactly the vertices and
        // indices it uses.
        const auto used = static_cast<uint32_t>(primitiveVertexCount(c.type, 1));
        std::vector<CRefHandle<CGeometryBuffer>> buffers;
        for (int b = 0; b < 2; ++b) {
            CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
            buffer->material() = material;
            std::vector<BatchVertex> vertices(used);
            std::vector<uint16_t> indices(used);
            for (uint32_t i = 0; i < used; ++i) {
                // z is 0 for the first buffer and 1 for the second, to tell whose vertices a draw
                // reads.
                vertices[i].z = float(b);
                indices[i] = static_cast<uint16_t>(i);
            }
            buffer->append(vertices.data(), used, indices.data(), used);
            buffer->setPrimitiveType(c.type);
            buffer->setPrimitiveCount(1);
            batch.addMeshBuffer(buffer.get());
            buffers.push_back(buffer);
        }
        batch.flush();
        const auto draws = driver->recordsOf(Call::DrawPrimitives);
        ASSERT_EQ(draws.size(), c.draws);
        uint32_t primitives = 0;
        for (const auto* draw : draws) {
            EXPECT_EQ(draw->primitiveType, c.type);
            // Each draw holds exactly the indices its primitives use.
            EXPECT_EQ(draw->indices.size(), primitiveVertexCount(c.type, draw->primitiveCount));
            EXPECT_TRUE(draw->indicesInRange);
            primitives += draw->primitiveCount;
        }
        EXPECT_EQ(primitives, 2u);
        // Whether joined or not, the last primitive is drawn from the second buffer's vertices.
        const auto& last = *draws.back();
        // The last index of the last draw must name a vertex from the second buffer.
        EXPECT_EQ(last.vertices[last.indices.back()].z, 1.0f);
    }
}

TEST_F(CQuadBatchTest, MeshWithoutPrimitivesAddsNothing) {
    const Material material = batchMaterial();
    const auto emptied = particleBuffer(material, 2);
    // The buffer keeps its 8 vertices and 12 indices, but with no primitives claimed it adds
    // nothing.
    emptied->setPrimitiveCount(0);
    const auto emptyStrip = CRefHandle<CGeometryBuffer>(new CGeometryBuffer);
    emptyStrip->setPrimitiveType(PrimitiveType::TriangleStrip);
    batch.addMeshBuffer(emptied.get());
    batch.addMeshBuffer(emptyStrip.get());
    batch.flush();
    // Neither buffer reaches the driver, not even to apply a material.
    EXPECT_TRUE(driver->records().empty());
    EXPECT_EQ(batch.pendingVertices(), 0u);
}

TEST(CQuadBatchLifetimeTest, BatchHeldPastItsDriverIgnoresCalls) {
    const Material material = batchMaterial();
    CRefHandle<CQuadBatch> batch;
    {
        CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
        // The batch is shared, so it outlives the driver that made it.
        batch = CRefHandle<CQuadBatch>::share(driver->quadBatch());
        const CBatchQuad quad = spriteQuad(material, 0, 1);
        batch->addQuadVertices(&quad); // pending when the driver goes
    }
    // Every call would reach the destroyed driver if the batch still knew it.
    const CBatchQuad quad = spriteQuad(material, 0, 2);
    const auto buffer = particleBuffer(material, 1);
    batch->begin();
    // 2,000 quads is more than the 1,023 one draw takes, so the loop passes the point where a full
    // array would force a draw.
    for (int i = 0; i < 2000; ++i)
        batch->addQuadVertices(&quad);
    batch->addQuad(&material, {}, {}, 0.0f, CColor());
    batch->addMeshBuffer(buffer.get());
    batch->flush();
    batch->end();
    // Nothing is pending afterwards: the quads, the mesh and the quad left from before the driver
    // went are all dropped.
    EXPECT_EQ(batch->pendingPrimitives(), 0u);
    EXPECT_EQ(batch->pendingVertices(), 0u);
}
