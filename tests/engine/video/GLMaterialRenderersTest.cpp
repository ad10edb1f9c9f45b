/*
 * Tests the OpenGL material renderers by drawing quads through the driver's quad batch and reading
 * the framebuffer back. Each test starts a frame over a known clear colour, begins the batch, adds
 * quads, ends the batch, and only then reads pixels, since nothing is on screen before the batch
 * ends. The blending tests work out each expected colour on the CPU from the same texel, vertex
 * and background colours and allow a small tolerance. The other tests check per pixel whether a
 * quad was drawn, which depth writes hide later quads, and that every built-in type draws without
 * a GL error.
 */
#include "engine/video/GLMaterialRenderers.h"

#include "engine/video/CQuadBatch.h"
#include "engine/video/MaterialTypes.h"
#include "tests/engine/video/GLDriverTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using GLMaterialRenderersTest = GLDriverTest;

// The four cases share one batch, side by side; each is later read back at one pixel inside its
// own quad.
TEST_F(GLMaterialRenderersTest, SpriteTypesBlendAsTheirNamesSay) {
    const CColor background(255, 200, 100, 0);
    const CColor texel(128, 100, 50, 250);
    const CColor vertex(200, 255, 128, 255);
    // The expected colours are worked in floats; the numbers below take channels as fractions of
    // 255.
    const Rgba t = toRgba(texel), v = toRgba(vertex), d = toRgba(background);
    // The source colour of each type, and how it meets the background.
    const Rgba modulated{t.r * v.r, t.g * v.g, t.b * v.b, t.a * v.a};
    // sprite_color_add sums texel and vertex colour per channel, clamped at 1, but still
    // multiplies the alphas. For example, green is 50/255 + 128/255 ≈ 0.698, while red is 100/255
    // + 1 and clamps to 1.
    const Rgba added{std::min(1.0f, t.r + v.r), std::min(1.0f, t.g + v.g), std::min(1.0f, t.b + v.b), t.a * v.a};
    // Alpha blending over the cleared background, with the expected alpha fixed at 1. For the
    // modulated red: 0.392 × 0.394 + 0.784 × 0.606 ≈ 0.63 of full red.
    auto over = [&d](const Rgba& s) {
        return Rgba{s.r * s.a + d.r * (1 - s.a), s.g * s.a + d.g * (1 - s.a), s.b * s.a + d.b * (1 - s.a), 1};
    };
    // The additive mode adds the alpha-weighted source onto the background without scaling the
    // background down.
    auto plus = [&d](const Rgba& s) { return Rgba{s.r * s.a + d.r, s.g * s.a + d.g, s.b * s.a + d.b, 1}; };
    const struct {
        const char* what;
        int32_t type;
        bool additive;
        CColor expected;
    } cases[] = {
        {"sprite_color_modulate", MaterialType::SpriteColorModulate, false, toColor(over(modulated))},
        {"sprite_color_modulate, additive", MaterialType::SpriteColorModulate, true, toColor(plus(modulated))},
        {"sprite_color_add", MaterialType::SpriteColorAdd, false, toColor(over(added))},
        {"sprite_color_add, additive", MaterialType::SpriteColorAdd, true, toColor(plus(added))},
    };

    // A 2x2 image of one colour returns the same texel wherever and however it is sampled, so the
    // result does not depend on texture coordinates or filtering.
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 2, 2, [&texel](uint32_t, uint32_t) { return texel; });
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    // The frame is cleared to the background, the d that the expected colours blend with.
    ASSERT_TRUE(driver().beginFrame(true, true, background, nullptr, nullptr));
    CQuadBatch* batch = driver().quadBatch();
    batch->begin();
    float x = 0.0f;
    // Each case builds a fresh material, so one case's additive flag cannot carry over into the
    // next.
    for (const auto& c : cases) {
        Material material = spriteMaterial(c.type, content.get());
        material.additive = c.additive;
        addQuad(driver(), material, x, 0.0f, 4.0f, 4.0f, vertex);
        // An 8-unit step leaves a 4-unit gap after each 4-unit quad, so no quad blends over a
        // neighbour.
        x += 8.0f;
    }
    batch->end();
    CRefHandle<CPixelImage> shot = screenshot();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Pixel (i*8+1, 1) lies one pixel inside the i-th quad; the third case, for example, is
        // read at x 17.
        const CColor got = shot->pixelAt(static_cast<uint32_t>(i * 8 + 1), 1);
        // A tolerance of 2 per channel absorbs rounding between the float maths and 8-bit output.
        EXPECT_TRUE(rgbNear(got, cases[i].expected, 2)) << got << " expected " << cases[i].expected;
    }
}

// The two-texture sprite types that have no renderer of their own draw as
// "sprite_2t_alpha_modulate_color_modulate", whatever was drawn before them.
TEST_F(GLMaterialRenderersTest, TwoTextureSpriteTypesDrawAsTheFirstOfThem) {
    const CColor background(255, 200, 100, 0);
    const CColor texel(128, 100, 50, 250);
    const Rgba t = toRgba(texel), d = toRgba(background);
    // Both layers hold the texel; unit 1 modulates (its first environment).
    const Rgba s{t.r * t.r, t.g * t.g, t.b * t.b, t.a * t.a};
    // Over-blended like the first test, with the squared alpha: (128/255)² ≈ 0.252.
    const CColor expected =
        toColor(Rgba{s.r * s.a + d.r * (1 - s.a), s.g * s.a + d.g * (1 - s.a), s.b * s.a + d.b * (1 - s.a), 1});
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 2, 2, [&texel](uint32_t, uint32_t) { return texel; });
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    CRefHandle<CPixelImage> otherImage =
        makeImage(ColorFormat::A8R8G8B8, 2, 2, [](uint32_t, uint32_t) { return CColor(0xFF00FF00); });
    CRefHandle<IDriverTexture> otherTexture(driver().makeDriverTexture(otherImage.get()));
    CRefHandle<CImageTexture> other = wrapTexture(otherTexture.get());

    // All three types are checked against the one expected colour.
    const int32_t types[] = {MaterialType::Sprite2TAlphaModulateColorModulate,
                             MaterialType::Sprite2TAlphaModulateColorAdd, MaterialType::Sprite2TAlphaModulateColor2};
    for (int32_t type : types) {
        SCOPED_TRACE(type);
        // Each type gets its own frame, ended at the foot of the loop, so pixels from one type
        // cannot reach the next check.
        ASSERT_TRUE(driver().beginFrame(true, true, background, nullptr, nullptr));
        driver().quadBatch()->begin();
        // Another texture, added to the background, just before.
        Material before = spriteMaterial(MaterialType::SpriteColorAdd, other.get());
        before.additive = true;
        // At x 8, clear of the tested 2x2 quad at the origin, this leaves additive blending and
        // another texture as the last state before the tested quad.
        addQuad(driver(), before, 8, 0, 2, 2, CColor(0xFFFFFFFF));
        Material material = spriteMaterial(type, content.get());
        // The same texture on layer 1 makes the second stage multiply the texel by itself.
        material.layers[1].texture = content.get();
        // White vertices leave the texture colour unchanged under modulation.
        addQuad(driver(), material, 0, 0, 2, 2, CColor(0xFFFFFFFF));
        driver().quadBatch()->end();
        const CColor got = pixel(1, 1);
        EXPECT_TRUE(rgbNear(got, expected, 2)) << got << " expected " << expected;
        ASSERT_TRUE(driver().endFrame());
    }
}

// Two columns: at x 0, a sprite and then a solid quad behind it; at x 8, a solid quad and then a
// solid quad behind it. Only the second column has a depth write that can stop the later quad.
TEST_F(GLMaterialRenderersTest, SpritesDoNotWriteDepthAndTheNextTypeDoes) {
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 1, 1, [](uint32_t, uint32_t) { return CColor(0xFFFFFFFF); });
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    driver().quadBatch()->begin();
    // A sprite near the viewer, then a solid quad behind it: the sprite
    // wrote no depth, so the solid one covers it.
    BatchVertex near[4], far[4];
    const float corners[4][2] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    for (int i = 0; i < 4; ++i) {
        near[i].x = far[i].x = corners[i][0];
        near[i].y = far[i].y = corners[i][1];
        // The far quads are added after the near ones, so only the depth test can keep a near
        // quad's colour.
        near[i].z = -5000.0f;
        far[i].z = 5000.0f;
        near[i].color = CColor(255, 255, 0, 0);
        far[i].color = CColor(255, 0, 255, 0);
    }
    CBatchQuad quad;
    quad.material = nullptr;
    // A white 1x1 texture under modulation lets the vertex colour show.
    Material sprite = spriteMaterial(MaterialType::SpriteColorModulate, content.get());
    std::copy(near, near + 4, quad.vertices);
    quad.material = &sprite;
    driver().quadBatch()->addQuadVertices(&quad);
    Material solid = spriteMaterial(MaterialType::Solid, nullptr);
    std::copy(far, far + 4, quad.vertices);
    // quad.material stays on the solid material from here on, so both quads of the second column
    // are solid.
    quad.material = &solid;
    driver().quadBatch()->addQuadVertices(&quad);
    // And a solid quad in front of that, which writes depth: a later far
    // solid quad stays hidden.
    for (int i = 0; i < 4; ++i) {
        near[i].x += 8;
        far[i].x += 8;
        near[i].color = CColor(255, 0, 0, 255);
    }
    std::copy(near, near + 4, quad.vertices);
    driver().quadBatch()->addQuadVertices(&quad);
    std::copy(far, far + 4, quad.vertices);
    driver().quadBatch()->addQuadVertices(&quad);
    driver().quadBatch()->end();
    // The far quad's colour wins at (1,1) because the sprite left depth unwritten.
    EXPECT_EQ(pixel(1, 1), CColor(255, 0, 255, 0));
    // The near solid quad's colour stays at (9,1) because its depth write rejects the far one.
    EXPECT_EQ(pixel(9, 1), CColor(255, 0, 0, 255));
}

TEST_F(GLMaterialRenderersTest, AlphaChannelTypesTestAgainstTheirReference) {
    // Texels of alpha 0x40, 0x90 and 0xF0; type 13 passes above param1 (0
    // standing for 0.5), type 14 above one half and draws the texture as it is.
    CRefHandle<CPixelImage> image = makeImage(ColorFormat::A8R8G8B8, 3, 1, [](uint32_t x, uint32_t) {
        // Indexed by x, which runs from 0 to 2 across the 3-pixel-wide image. As fractions, the
        // alphas are about 0.25, 0.565 and 0.94.
        static const uint32_t alphas[3] = {0x40, 0x90, 0xF0};
        return CColor(alphas[x], 255, 255, 255);
    });
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    const struct {
        const char* what;
        int32_t type;
        float param1;
        bool drawn[3];
    } cases[] = {
        {"trans_alphach, reference 0 (one half)", MaterialType::TransparentAlphaChannel, 0.0f, {false, true, true}},
        {"trans_alphach, reference 0.2", MaterialType::TransparentAlphaChannel, 0.2f, {true, true, true}},
        {"trans_alphach, reference 0.9", MaterialType::TransparentAlphaChannel, 0.9f, {false, false, true}},
        {"trans_alphach_ref", MaterialType::TransparentAlphaChannelRef, 0.0f, {false, true, true}},
    };
    // A reference of 0.2 passes all three texels, 0.9 only the 0xF0 one, and one half the upper
    // two.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
        driver().quadBatch()->begin();
        Material material = spriteMaterial(c.type, content.get());
        material.param1 = c.param1;
        // A 3x1 quad over the 3x1 image maps one texel to each pixel, so pixel x shows texel x.
        addQuad(driver(), material, 0, 0, 3, 1, CColor(0xFFFFFFFF));
        driver().quadBatch()->end();
        CRefHandle<CPixelImage> shot = screenshot();
        // The frame is cleared to 0xFF000000, so any drawn white texel differs from an untouched
        // pixel.
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(shot->pixelAt(x, 0) != CColor(0xFF000000), c.drawn[x]) << "texel " << x;
    }
}

TEST_F(GLMaterialRenderersTest, EveryRegisteredTypeDraws) {
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 2, 2, [](uint32_t, uint32_t) { return CColor(0xFFC08040); });
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    driver().quadBatch()->begin();
    float x = 0.0f;
    // Every type index from 0 to BuiltInCount-1 gets one 2x2 quad, placed 2 units apart.
    for (int32_t type = 0; type < MaterialType::BuiltInCount; ++type) {
        Material material = spriteMaterial(type, content.get());
        // Layer 1 gets a texture too, so the two-texture types have something to sample.
        material.layers[1].texture = content.get();
        if (type == MaterialType::OneTextureBlend)
            material.param1 = static_cast<float>((1 << 16) | (6 << 8) | 7); // alpha blending, scale 1
        addQuad(driver(), material, x, 0.0f, 2.0f, 2.0f, CColor(0xFFFFFFFF));
        x += 2.0f;
    }
    driver().quadBatch()->end();
    EXPECT_EQ(driver().gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(driver().endFrame());
    // Two primitives are counted per quad, so the total is 2 × BuiltInCount.
    EXPECT_EQ(driver().primitiveCount(0), 2u * MaterialType::BuiltInCount);
}

} // namespace
