/*
 * Tests the value rules of Material and of its keyed wrapper. Equality goes field by field over
 * the used layers only, with layerCount capped at four. Floats are compared by value, so -0 equals
 * +0 and NaN equals nothing. Texture matrices are compared by which matrix is owned rather than by
 * its values, and padding bytes play no part. Copying deep-copies the used layers. KeyedMaterial
 * gives its material a state key that follows equality: it returns to the same key when the value
 * returns, and is NoStateKey when the material equals nothing. Plain copies taken from a keyed
 * material carry no key.
 */
#include "engine/video/Material.h"

#include "engine/video/BatchVertex.h"
#include "engine/video/KeyedMaterial.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <type_traits>

namespace {

// Distinct texture addresses: the material only compares the pointers.
alignas(8) char textureA;
alignas(8) char textureB;
// Turns a char's address into a texture pointer; these tests only store and compare it.
CImageTexture* fakeTexture(char& storage) { return reinterpret_cast<CImageTexture*>(&storage); }

// Places x at element 12 of the matrix, which the copy test reads back.
CMat4 translation(float x) {
    CMat4 m;
    m.setTranslation({x, 0.0f, 0.0f});
    return m;
}

} // namespace

// The copy and key tests below rely on Material being copyable both ways.
static_assert(std::is_copy_constructible_v<Material> && std::is_copy_assignable_v<Material>);
// Pins BatchVertex at 24 bytes, so a change to its layout fails at compile time.
static_assert(sizeof(BatchVertex) == 24);

TEST(MaterialTest, DefaultsAreThoseOfTheDriverContract) {
    const Material m;
    EXPECT_EQ(m.materialType, 0);
    EXPECT_EQ(m.ambient.value, 0xFFFFFFFFu);
    EXPECT_EQ(m.diffuse.value, 0xFFFFFFFFu);
    EXPECT_EQ(m.emissive.value, 0u);
    EXPECT_EQ(m.specular.value, 0xFFFFFFFFu);
    EXPECT_EQ(m.thickness, 1.0f);
    EXPECT_EQ(m.layerCount, 4u);
    EXPECT_EQ(m.colorMask, 15);
    EXPECT_EQ(m.colorMaterial, 1);
    EXPECT_TRUE(m.gouraud && m.lighting && m.depthWrite && m.cullBack);
    EXPECT_FALSE(m.wireframe || m.pointCloud || m.cullFront || m.fog || m.normalizeNormals || m.additive);
    EXPECT_EQ(m.depthFunc, 1);
    EXPECT_EQ(m.antiAlias, 5);
    EXPECT_EQ(m.layers[0].texture, nullptr);
    EXPECT_EQ(m.layers[0].ownTextureMatrix(), nullptr);
    EXPECT_TRUE(m.layers[0].textureMatrix().isIdentity());
    EXPECT_TRUE(m.layers[0].bilinear);
    EXPECT_FALSE(m.layers[0].trilinear);
}

TEST(MaterialTest, ComparisonLooksAtEveryFieldAndTheUsedLayers) {
    using Change = std::function<void(Material&)>;
    const struct {
        const char* what;
        Change change;
        bool equal;
    } cases[] = {
        {"nothing", [](Material&) {}, true},
        {"material type", [](Material& m) { m.materialType = 24; }, false},
        {"ambient", [](Material& m) { m.ambient = CColor(1u); }, false},
        {"diffuse", [](Material& m) { m.diffuse = CColor(1u); }, false},
        {"emissive", [](Material& m) { m.emissive = CColor(1u); }, false},
        {"specular", [](Material& m) { m.specular = CColor(1u); }, false},
        {"shininess", [](Material& m) { m.shininess = 2.0f; }, false},
        {"param1", [](Material& m) { m.param1 = 0.5f; }, false},
        {"param2", [](Material& m) { m.param2 = 0.5f; }, false},
        {"thickness", [](Material& m) { m.thickness = 2.0f; }, false},
        {"shininess -0 against +0", [](Material& m) { m.shininess = -0.0f; }, true},
        {"NaN shininess", [](Material& m) { m.shininess = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"NaN param2", [](Material& m) { m.param2 = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"NaN thickness", [](Material& m) { m.thickness = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"wireframe", [](Material& m) { m.wireframe = true; }, false},
        {"point cloud", [](Material& m) { m.pointCloud = true; }, false},
        {"gouraud", [](Material& m) { m.gouraud = false; }, false},
        {"lighting", [](Material& m) { m.lighting = false; }, false},
        {"depth func", [](Material& m) { m.depthFunc = 7; }, false},
        {"depth write", [](Material& m) { m.depthWrite = false; }, false},
        {"cull back", [](Material& m) { m.cullBack = false; }, false},
        {"cull front", [](Material& m) { m.cullFront = true; }, false},
        {"fog", [](Material& m) { m.fog = true; }, false},
        {"normalize", [](Material& m) { m.normalizeNormals = true; }, false},
        {"additive", [](Material& m) { m.additive = true; }, false},
        {"anti-alias", [](Material& m) { m.antiAlias = 0; }, false},
        {"colour mask", [](Material& m) { m.colorMask = 1; }, false},
        {"layer count", [](Material& m) { m.layerCount = 3; }, false},
        {"colour material", [](Material& m) { m.colorMaterial = 0; }, false},
        {"texture of layer 0", [](Material& m) { m.layers[0].texture = fakeTexture(textureA); }, false},
        {"wrap of layer 1", [](Material& m) { m.layers[1].wrap = TextureLayer::WrapClamp; }, false},
        {"bilinear of layer 2", [](Material& m) { m.layers[2].bilinear = false; }, false},
        {"trilinear of layer 3", [](Material& m) { m.layers[3].trilinear = true; }, false},
        {"anisotropy", [](Material& m) { m.layers[0].anisotropy = 8; }, false},
        {"lod bias", [](Material& m) { m.layers[0].lodBias = -1; }, false},
        {"texture matrix set", [](Material& m) { m.layers[0].setTextureMatrix(CMat4()); }, false},
    };
    // Each case starts from two default materials and changes b. Equality is checked in both
    // orders because == must be symmetric.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Material a;
        Material b;
        c.change(b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(b == a, c.equal);
        // State keys follow ==: the same key exactly when equal, and none
        // for a material that equals nothing. With one layer, changes to
        // layers 1 to 3 are beyond the count.
        for (const uint32_t layers : {4u, 1u}) {
            SCOPED_TRACE(layers);
            Material plainA;
            Material plainB;
            // Both materials share the count, so only the case's change tells them apart. For
            // example, "bilinear of layer 2" differs at four layers but is equal at one.
            plainA.layerCount = plainB.layerCount = layers;
            c.change(plainB);
            const KeyedMaterial keyedA(plainA);
            const KeyedMaterial keyedB(plainB);
            // Taken from == itself rather than from c.equal, because at one layer the layer 1 to 3
            // cases become equal.
            const bool equal = plainA == plainB;
            // The NaN cases are found by name; they are the ones that must get NoStateKey.
            const bool nan = std::string(c.what).find("NaN") != std::string::npos;
            EXPECT_NE(keyedA.get().stateKey(), Material::NoStateKey);
            EXPECT_EQ(keyedB.get().stateKey() == Material::NoStateKey, nan);
            // A NaN material has no key to compare, so the key match is checked only otherwise.
            if (!nan) {
                EXPECT_EQ(keyedA.get().stateKey() == keyedB.get().stateKey(), equal);
            }
            // A keyed copy owns a copy of a texture matrix.
            EXPECT_EQ(keyedB.get() == plainB, !nan && !plainB.layers[0].ownTextureMatrix());
        }
    }
}

// Only a keyed material carries a key: a copy of its material may be changed
// behind it. Every edit and assignment keys the new state, and copies of a
// keyed material with a texture matrix own another matrix, so another key.
TEST(MaterialTest, StateKeysFollowEditsAndStayOffPlainCopies) {
    Material plain;
    plain.layerCount = 1;
    plain.layers[0].texture = fakeTexture(textureA);
    KeyedMaterial keyed(plain);
    // The key of this state: editing back to it later must give this key again.
    const uint32_t first = keyed.get().stateKey();
    ASSERT_NE(first, Material::NoStateKey);
    EXPECT_EQ(plain.stateKey(), Material::NoStateKey);
    // Neither a copy nor an assignment from the keyed material's value takes its key.
    const Material copy = keyed.get();
    EXPECT_EQ(copy.stateKey(), Material::NoStateKey);
    Material assigned;
    assigned = keyed.get();
    EXPECT_EQ(assigned.stateKey(), Material::NoStateKey);

    // Changing the texture pointer changes the value, so the key changes.
    keyed.edit([](Material& m) { m.layers[0].texture = fakeTexture(textureB); });
    const uint32_t second = keyed.get().stateKey();
    EXPECT_NE(second, first);
    EXPECT_NE(second, Material::NoStateKey);
    // Going back to texture A gives the first key again: the key depends on the value, not on how
    // many edits were made.
    keyed.edit([](Material& m) { m.layers[0].texture = fakeTexture(textureA); });
    EXPECT_EQ(keyed.get().stateKey(), first);
    // Assigning a plain material keys it afresh, and its value matches the first state.
    keyed = copy;
    EXPECT_EQ(keyed.get().stateKey(), first);
    KeyedMaterial other;
    // Both copy-assignment and copy-construction of KeyedMaterial keep the key of an equal value.
    other = keyed;
    EXPECT_EQ(other.get().stateKey(), first);
    EXPECT_EQ(KeyedMaterial(keyed).get().stateKey(), first);

    // After a matrix is set, a copy owns a different matrix, so it is unequal and gets another
    // key.
    keyed.edit([](Material& m) { m.layers[0].setTextureMatrix(translation(1.0f)); });
    const KeyedMaterial matrixCopy(keyed);
    EXPECT_NE(keyed.get().stateKey(), first);
    EXPECT_NE(matrixCopy.get().stateKey(), keyed.get().stateKey());
    EXPECT_FALSE(matrixCopy.get() == keyed.get());
}

TEST(MaterialTest, LayersBeyondTheCountAreIgnored) {
    Material a;
    Material b;
    // Only layer 0 is used. The differing layer 1 textures and layer 3's matrix lie beyond the
    // count, so they are ignored.
    a.layerCount = b.layerCount = 1;
    a.layers[0].texture = b.layers[0].texture = fakeTexture(textureA);
    a.layers[1].texture = fakeTexture(textureA);
    b.layers[1].texture = fakeTexture(textureB);
    b.layers[3].setTextureMatrix(translation(4.0f));
    EXPECT_TRUE(a == b);
    // A change within the count is seen.
    b.layers[0].texture = fakeTexture(textureB);
    EXPECT_FALSE(a == b);
}

TEST(MaterialTest, SeparatelyOwnedTextureMatricesDifferEvenWithEqualValues) {
    Material a;
    Material b;
    // Same translation, but each material owns its own matrix, and ownership is what the
    // comparison sees.
    a.layers[0].setTextureMatrix(translation(2.0f));
    b.layers[0].setTextureMatrix(translation(2.0f));
    EXPECT_FALSE(a == b);
    // A material is equal to itself: the pointer is the same.
    EXPECT_TRUE(a == a);
}

TEST(MaterialTest, PaddingBytesTakeNoPartInTheComparison) {
    // Two materials built over memory filled differently: whatever lies in
    // the gaps between fields, equal values compare equal.
    alignas(Material) unsigned char zeros[sizeof(Material)];
    alignas(Material) unsigned char noise[sizeof(Material)];
    std::memset(zeros, 0x00, sizeof zeros);
    std::memset(noise, 0xA5, sizeof noise);
    // Placement new over zero-filled and 0xA5-filled buffers gives two equal materials whose
    // padding bytes differ.
    Material* a = new (zeros) Material;
    Material* b = new (noise) Material;
    // All four layers are used, so layer 3's texture is part of the comparison.
    a->layerCount = b->layerCount = 4;
    a->layers[3].texture = b->layers[3].texture = fakeTexture(textureA);
    EXPECT_TRUE(*a == *b);
    // b is destroyed before its buffer is refilled and reused for c.
    b->~Material();
    std::memset(noise, 0x5A, sizeof noise);
    // Copy-constructed over 0x5A bytes, c must still equal a.
    Material* c = new (noise) Material(*a);
    EXPECT_TRUE(*a == *c);
    // A field of the last used layer still counts.
    c->layers[3].lodBias = 1;
    EXPECT_FALSE(*a == *c);
    // Objects built with placement new need explicit destructor calls; their buffers are not
    // freed.
    a->~Material();
    c->~Material();
}

TEST(MaterialTest, NaNParameterMakesAMaterialDifferFromItself) {
    Material a;
    // A NaN field makes == false even when a material is compared with itself.
    a.param1 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(a == a);
}

TEST(MaterialTest, CopyDeepCopiesTheUsedLayersOnly) {
    Material source;
    source.materialType = 25;
    source.additive = true;
    // Two used layers: layers 0 and 1 are copied, and layer 2 is not.
    source.layerCount = 2;
    source.layers[0].texture = fakeTexture(textureA);
    source.layers[0].setTextureMatrix(translation(3.0f));
    source.layers[1].wrap = TextureLayer::WrapMirror;
    source.layers[2].texture = fakeTexture(textureB);

    Material copy(source);
    EXPECT_EQ(copy.materialType, 25);
    EXPECT_TRUE(copy.additive);
    EXPECT_EQ(copy.layerCount, 2u);
    EXPECT_EQ(copy.layers[0].texture, fakeTexture(textureA));
    ASSERT_NE(copy.layers[0].ownTextureMatrix(), nullptr);
    // The copy owns a new matrix holding the same values; element 12 carries the 3 from
    // translation(3).
    EXPECT_NE(copy.layers[0].ownTextureMatrix(), source.layers[0].ownTextureMatrix());
    EXPECT_FLOAT_EQ(copy.layers[0].textureMatrix()[12], 3.0f);
    EXPECT_EQ(copy.layers[1].wrap, TextureLayer::WrapMirror);
    // Layer 2 is beyond the source's count: the copy keeps its own default.
    EXPECT_EQ(copy.layers[2].texture, nullptr);

    // Assignment over a layer without a matrix in the source drops the
    // destination's matrix; over one with a matrix it copies the values.
    Material target;
    // Both layers of the target start with matrices, so assignment must keep one and drop the
    // other.
    target.layers[0].setTextureMatrix(translation(9.0f));
    target.layers[1].setTextureMatrix(translation(9.0f));
    const CMat4* kept = target.layers[0].ownTextureMatrix();
    target = source;
    // The destination's existing matrix storage is reused, and only its values are overwritten.
    EXPECT_EQ(target.layers[0].ownTextureMatrix(), kept);
    EXPECT_FLOAT_EQ(target.layers[0].textureMatrix()[12], 3.0f);
    // The source's layer 1 has no matrix, so the target's matrix on that layer is dropped.
    EXPECT_EQ(target.layers[1].ownTextureMatrix(), nullptr);
}

TEST(MaterialTest, LayerCountAboveFourCopiesAndComparesFourLayers) {
    Material source;
    // A count above four is treated as four: layer 3 is copied and compared.
    source.layerCount = 1000;
    source.layers[3].texture = fakeTexture(textureA);
    Material copy(source);
    EXPECT_EQ(copy.layers[3].texture, fakeTexture(textureA));
    EXPECT_TRUE(copy == source);
}
