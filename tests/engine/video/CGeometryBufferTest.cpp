/*
 * Checks the geometry buffer that holds batch vertices with 16-bit indices. Each append rebases
 * the added indices by the number of vertices already held, and the bounding box grows from its
 * starting unit box until recomputeBounds rebuilds it from the vertices alone. countsAreConsistent
 * tests whether the primitives claimed fit in the indices and vertices present, and a stray index
 * is found wherever it lies in a large mesh. Further tests cover appending the buffer's own data,
 * 16-bit index wrap, and how seldom many small appends reallocate the arrays.
 */
#include "engine/video/CGeometryBuffer.h"

#include "engine/core/CRefHandle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Only the position is set; every other field keeps BatchVertex's default.
BatchVertex at(float x, float y, float z) {
    BatchVertex v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

void expectBox(const CBoundingBox& box, CVector3d minimum, CVector3d maximum) {
    // On failure the box's actual corners are printed, since equals gives only a yes or no.
    EXPECT_TRUE(box.minimum.equals(minimum)) << box.minimum.x << " " << box.minimum.y << " " << box.minimum.z;
    EXPECT_TRUE(box.maximum.equals(maximum)) << box.maximum.x << " " << box.maximum.y << " " << box.maximum.z;
}

} // namespace

TEST(CGeometryBufferTest, StartsEmptyWithAUnitBox) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    EXPECT_EQ(buffer->vertexCount(), 0u);
    EXPECT_EQ(buffer->indexCount(), 0u);
    EXPECT_EQ(buffer->primitiveType(), PrimitiveType::Triangles);
    EXPECT_EQ(buffer->primitiveCount(), 0u);
    EXPECT_EQ(buffer->vertexType(), VertexType::Batch);
    // A new buffer's box is the unit box, not an empty one.
    expectBox(buffer->boundingBox(), {-1, -1, -1}, {1, 1, 1});
}

TEST(CGeometryBufferTest, AppendOffsetsIndicesAndGrowsTheBox) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    const BatchVertex first[3] = {at(0, 0, 0), at(4, 0, 0), at(0, 3, 0)};
    const BatchVertex second[3] = {at(-5, 1, 2), at(1, 1, 2), at(1, 9, 2)};
    const uint16_t indices[3] = {0, 1, 2};
    buffer->append(first, 3, indices, 3);
    // The second triangle's indices 0, 1 and 2 are stored as 3, 4 and 5, since three vertices are
    // already held.
    buffer->append(second, 3, indices, 3);
    ASSERT_EQ(buffer->vertexCount(), 6u);
    ASSERT_EQ(buffer->indexCount(), 6u);
    const uint16_t expected[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buffer->indices()[i], expected[i]);
    // Vertex 4 is the second array's vertex 1, whose x is 1.
    EXPECT_EQ(buffer->vertices()[4].x, 1.0f);
    // The box grew from its starting unit box.
    expectBox(buffer->boundingBox(), {-5, -1, -1}, {4, 9, 2});
    // An append changes the counts of vertices and indices, but not the number of primitives.
    EXPECT_EQ(buffer->primitiveCount(), 0u);

    buffer->recomputeBounds();
    // Rebuilt from the vertices alone, the lowest y and z become 0.
    expectBox(buffer->boundingBox(), {-5, 0, 0}, {4, 9, 2});
}

TEST(CGeometryBufferTest, RecomputeWithoutVerticesGivesAZeroBox) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    buffer->recomputeBounds();
    // With no vertices, the rebuilt box is a zero box and not the starting unit box.
    expectBox(buffer->boundingBox(), {0, 0, 0}, {0, 0, 0});
}

TEST(CGeometryBufferTest, AppendingItsOwnDataChangesNothing) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    const BatchVertex vertices[4] = {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0), at(0, 1, 0)};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    buffer->append(vertices, 4, indices, 6);
    // When the source is the buffer's own data, the append is ignored and the counts stay 4 and 6.
    buffer->append(buffer->vertices(), buffer->vertexCount(), buffer->indices(), buffer->indexCount());
    // A part of its own vertices with no indices is ignored in the same way.
    buffer->append(buffer->vertices() + 2, 2, nullptr, 0);
    EXPECT_EQ(buffer->vertexCount(), 4u);
    EXPECT_EQ(buffer->indexCount(), 6u);

    // Its own indices with new vertices survive the reallocation.
    buffer->append(vertices, 4, buffer->indices(), 6);
    ASSERT_EQ(buffer->indexCount(), 12u);
    EXPECT_EQ(buffer->indices()[6], 4u);
    EXPECT_EQ(buffer->indices()[11], 7u);
}

TEST(CGeometryBufferTest, IndicesWrapAtSixteenBits) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    std::vector<BatchVertex> many(65535);
    buffer->append(many.data(), 65535, nullptr, 0);
    const BatchVertex one[2] = {};
    const uint16_t indices[2] = {0, 1};
    // The two indices are rebased by 65535: 0 gives 65535 and 1 gives 65536, which wraps to 0 in
    // 16 bits.
    buffer->append(one, 2, indices, 2);
    EXPECT_EQ(buffer->indices()[0], 65535u);
    EXPECT_EQ(buffer->indices()[1], 0u);
}

TEST(CGeometryBufferTest, CountsAreConsistentOnlyWhenDrawingStaysInside) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    const BatchVertex vertices[4] = {};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    buffer->append(vertices, 4, indices, 6);
    buffer->setPrimitiveCount(2);
    // Two triangles use the six indices.
    EXPECT_TRUE(buffer->countsAreConsistent());
    // Three triangles would need nine indices, but only six are held.
    buffer->setPrimitiveCount(3);
    EXPECT_FALSE(buffer->countsAreConsistent());
    buffer->setPrimitiveCount(2);
    // Index 4 names a fifth vertex of a buffer that holds four.
    buffer->indices()[5] = 4;
    EXPECT_FALSE(buffer->countsAreConsistent());
    // Without indices the check goes by vertices: a fan of two triangles needs 4 vertices, which
    // fit, but three triangles need 5, which do not.
    buffer->indexArray().clear();
    buffer->setPrimitiveType(PrimitiveType::TriangleFan);
    EXPECT_TRUE(buffer->countsAreConsistent());
    buffer->setPrimitiveCount(3);
    EXPECT_FALSE(buffer->countsAreConsistent());
}

// A particle mesh's size: the indices are checked in blocks, so a stray
// index must be found wherever it lies, in a block or in the rest after the
// last block, and one past the primitives' indices must not count.
TEST(CGeometryBufferTest, CountsAreConsistentFindsAStrayIndexAnywhereInALargeMesh) {
    // 701 quads give 2,804 vertices and 4,206 indices in use. With the blocks of sixteen the case
    // positions assume, 262 whole blocks cover indices 0 to 4191 and the rest is 4192 to 4205.
    constexpr uint32_t Quads = 701;
    std::vector<BatchVertex> vertices(Quads * 4);
    std::vector<uint16_t> indices;
    for (uint32_t q = 0; q < Quads; ++q)
        for (uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u})
            indices.push_back(uint16_t(q * 4 + corner));
    // The value 2,804 is one past the last vertex and would fail the check if it were read.
    indices.push_back(uint16_t(Quads * 4)); // past the primitives: never read
    const auto used = uint32_t(Quads * 6);
    struct Case {
        uint32_t at;
        uint16_t value;
        bool consistent;
    };
    const Case cases[] = {
        {0, uint16_t(Quads * 4), false},         // the first block
        {15, 65535, false},                      // the end of the first block
        {2000, uint16_t(Quads * 4), false},      // a middle block
        {used - 17, uint16_t(Quads * 4), false}, // the last whole block
        {used - 1, uint16_t(Quads * 4), false},  // the rest after the blocks
        {used - 1, uint16_t(Quads * 4 - 1), true},
        {used, 65535, true}, // beyond what the primitives use
    };
    for (const Case& c : cases) {
        CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
        std::vector<uint16_t> changed = indices;
        changed[c.at] = c.value;
        buffer->append(vertices.data(), uint32_t(vertices.size()), changed.data(), uint32_t(changed.size()));
        // Two triangles per quad, 1,402 in all, so 4,206 indices are in use.
        buffer->setPrimitiveCount(Quads * 2);
        EXPECT_EQ(buffer->countsAreConsistent(), c.consistent) << "index " << c.at << " set to " << c.value;
    }
}

TEST(CGeometryBufferTest, ManySmallAppendsReallocateOnlyNowAndThen) {
    CRefHandle<CGeometryBuffer> buffer(new CGeometryBuffer);
    const BatchVertex quad[4] = {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0), at(0, 1, 0)};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    uint32_t vertexGrowths = 0;
    uint32_t indexGrowths = 0;
    for (uint32_t q = 0; q < 4000; ++q) {
        // The allocated room is sampled before each append to spot the appends that grow it.
        const uint32_t vertexRoom = buffer->vertexArray().allocated();
        const uint32_t indexRoom = buffer->indexArray().allocated();
        buffer->append(quad, 4, indices, 6);
        // Each growth at least doubles the room, so 4,000 appends grow each
        // array a dozen times or so, not once per append.
        if (buffer->vertexArray().allocated() != vertexRoom) {
            ++vertexGrowths;
            ASSERT_GE(buffer->vertexArray().allocated(), 2 * vertexRoom);
        }
        if (buffer->indexArray().allocated() != indexRoom) {
            ++indexGrowths;
            ASSERT_GE(buffer->indexArray().allocated(), 2 * indexRoom);
        }
    }
    // The bounds allow for a small starting room: about 14 doublings reach 16,000 vertices and
    // about 15 reach 24,000 indices.
    EXPECT_LE(vertexGrowths, 14u);
    EXPECT_LE(indexGrowths, 15u);
    ASSERT_EQ(buffer->vertexCount(), 16000u);
    ASSERT_EQ(buffer->indexCount(), 24000u);
    // Quad 3999 starts at index 6 * 3999 = 23994 and at vertex 4 * 3999 = 15996, and its last
    // index is 15996 + 3 = 15999.
    EXPECT_EQ(buffer->indices()[23994], 15996u);
    EXPECT_EQ(buffer->indices()[23999], 15999u);
    // Every corner lies within [0, 1] in x and y with z = 0, all inside the unit box, so the box
    // never grew.
    expectBox(buffer->boundingBox(), {-1, -1, -1}, {1, 1, 1});
}
