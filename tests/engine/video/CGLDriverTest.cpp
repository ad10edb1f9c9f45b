/*
 * Checks the OpenGL driver end to end on the fixture's hidden context. Each test draws through the
 * driver between beginFrame and endFrame, reads the frame back with screenshot or pixel, and
 * compares exact or near colours, while the fixture's context counts presents. Textures come from
 * makeDriverTexture and, for sprite materials, are wrapped as content, so several tests release
 * these handles in different orders to check what the driver still reads. Two wrapper contexts sit
 * between the driver and the real context: one swaps chosen GL entry points for counting ones, the
 * other answers the swap-interval request itself. Those tests drop the fixture's driver and build
 * a new one with createOpenGLDriver on the wrapper, so the driver resolves its entry points
 * through it.
 */
#include "engine/video/CGLDriver.h"

#include "engine/core/CEngineCreationParams.h"
#include "engine/core/Utf8.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/IGLContext.h"
#include "engine/video/IMaterialTypeRenderer.h"
#include "engine/video/MaterialTypes.h"
#include "engine/video/MeshVertices.h"
#include "engine/video/OpenGLDriver.h"
#include "tests/engine/video/GLDriverTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace {

using CGLDriverTest = GLDriverTest;

// Entry points that count the state calls of the driver: enables,
// environments, blending, texture parameters, matrices, material colours.
int& stateCalls() {
    // Shared by every counting entry point; a function-local static is set up on first use, and
    // tests zero it just before the call they measure.
    static int count = 0;
    return count;
}

// For each name, real_name has the exact pointer type of the GL function and is filled in by
// procAddress. counted_name keeps the same signature and APIENTRY calling convention, so the
// driver can call it in place of the real entry point; it adds one to the counter, then forwards
// the arguments.
#define BM_COUNTED(name, params, args)                                                                                 \
    decltype(&::name) real_##name = nullptr;                                                                           \
    void APIENTRY counted_##name params {                                                                              \
        ++stateCalls();                                                                                                \
        real_##name args;                                                                                              \
    }
// Eleven entry points are counted. Texture binding, drawing and every other call the driver
// resolves go through uncounted, so the per-case limits below measure only these state changes.
BM_COUNTED(glEnable, (GLenum cap), (cap))
BM_COUNTED(glDisable, (GLenum cap), (cap))
BM_COUNTED(glTexEnvi, (GLenum target, GLenum name, GLint value), (target, name, value))
BM_COUNTED(glBlendFunc, (GLenum source, GLenum destination), (source, destination))
BM_COUNTED(glTexParameteri, (GLenum target, GLenum name, GLint value), (target, name, value))
BM_COUNTED(glMatrixMode, (GLenum mode), (mode))
BM_COUNTED(glLoadIdentity, (), ())
BM_COUNTED(glLoadMatrixf, (const GLfloat* matrix), (matrix))
BM_COUNTED(glMaterialfv, (GLenum face, GLenum name, const GLfloat* values), (face, name, values))
BM_COUNTED(glPolygonMode, (GLenum face, GLenum mode), (face, mode))
BM_COUNTED(glDepthMask, (GLboolean flag), (flag))
#undef BM_COUNTED

// The test context, handing out the counting entry points.
class CCountingGLContext : public IGLContext {
public:
    // Holds the wrapped context in a reference handle so it stays valid as long as this wrapper
    // does; every method except procAddress forwards unchanged.
    explicit CCountingGLContext(IGLContext* inner) : m_inner(CRefHandle<IGLContext>::share(inner)) {}
    [[nodiscard]] bool makeCurrent() override { return m_inner->makeCurrent(); }
    [[nodiscard]] bool swapBuffers() override { return m_inner->swapBuffers(); }
    [[nodiscard]] bool setSwapInterval(int32_t interval) override { return m_inner->setSwapInterval(interval); }
    [[nodiscard]] void* windowHandle() const override { return m_inner->windowHandle(); }
    [[nodiscard]] void* contextHandle() const override { return m_inner->contextHandle(); }
    // Resolves the real address first. When the name is one of the counted ones, it keeps that
    // address in real_fn and hands the driver counted_fn instead; any other name gets the real
    // address. A name looked up again only rewrites real_fn with the address the inner context
    // returns.
    [[nodiscard]] void* procAddress(const char* name) override {
        void* real = m_inner->procAddress(name);
// Matches by full string comparison, and returns at the first wrapped name equal to the request.
#define BM_WRAP(fn)                                                                                                    \
    if (std::strcmp(name, #fn) == 0) {                                                                                 \
        real_##fn = reinterpret_cast<decltype(real_##fn)>(real);                                                       \
        return reinterpret_cast<void*>(&counted_##fn);                                                                 \
    }
        BM_WRAP(glEnable)
        BM_WRAP(glDisable)
        BM_WRAP(glTexEnvi)
        BM_WRAP(glBlendFunc)
        BM_WRAP(glTexParameteri)
        BM_WRAP(glMatrixMode)
        BM_WRAP(glLoadIdentity)
        BM_WRAP(glLoadMatrixf)
        BM_WRAP(glMaterialfv)
        BM_WRAP(glPolygonMode)
        BM_WRAP(glDepthMask)
#undef BM_WRAP
        return real;
    }

protected:
    // Protected, so the wrapper is destroyed only through its reference handles, never deleted
    // directly or placed on the stack.
    ~CCountingGLContext() override = default;

private:
    CRefHandle<IGLContext> m_inner;
};

// A 4 x 4 image whose texels all differ.
CRefHandle<CPixelImage> cGLDriverCheckerImage() {
    // Alpha is 255 throughout, so blending leaves texels unchanged. Blue is (4x + y) * 15, which
    // alone takes 16 different values from 0 to 225, so any swapped or shifted texel shows. Texel
    // (3, 2), for example, is red 190, green 150, blue 210.
    return makeImage(ColorFormat::A8R8G8B8, 4, 4,
                     [](uint32_t x, uint32_t y) { return CColor(255, 40 + x * 50, 30 + y * 60, (x * 4 + y) * 15); });
}

TEST_F(CGLDriverTest, StartsOnAHiddenContextAndDescribesItself) {
    CGLDriver& gl = driver();
    EXPECT_EQ(gl.driverType(), VideoDriverType::OpenGL);
    const std::string name = utf16ToUtf8(gl.driverName().c_str());
    // driverName is wide text, converted to UTF-8 before the prefix and space checks.
    EXPECT_EQ(name.substr(0, 7), "OpenGL ");
    // The name ends with the version number.
    EXPECT_EQ(name.find(' ', 7), std::string::npos);
    EXPECT_FALSE(gl.vendorInfo().empty());
    EXPECT_GE(gl.extensions().version, 102);
    // The primitive limit is the largest 16-bit unsigned value; drawPrimitives refuses more, as a
    // later test shows.
    EXPECT_EQ(gl.maxPrimitives(), 65535u);
    EXPECT_EQ(gl.shaderServices(), static_cast<IShaderServices*>(&gl));
    EXPECT_NE(gl.platformData().renderingContext, nullptr);

    // The fixed-function renderers fill 0, 1, 9 to 16 and 23 to 28; the
    // other built-in types are reserved entries without one.
    ASSERT_EQ(gl.materialTypeCount(), 29u);
    for (int32_t type = 0; type < 29; ++type) {
        SCOPED_TRACE(type);
        // For example, type 5 is reserved: it must have no renderer and report the name "null".
        // Type 23 must have a renderer and its built-in name.
        const bool filled = type <= 1 || (type >= 9 && type <= 16) || type >= 23;
        EXPECT_EQ(gl.materialTypeRenderer(static_cast<uint32_t>(type)) != nullptr, filled);
        EXPECT_STREQ(gl.materialTypeName(static_cast<uint32_t>(type)), filled ? builtInMaterialTypeName(type) : "null");
    }
    // Sprite colour modulation reports itself transparent and Solid does not.
    EXPECT_TRUE(gl.materialTypeRenderer(MaterialType::SpriteColorModulate)->isTransparent());
    EXPECT_FALSE(gl.materialTypeRenderer(MaterialType::Solid)->isTransparent());
}

TEST_F(CGLDriverTest, FeaturesFollowTheImplementationAndTheSwitches) {
    CGLDriver& gl = driver();
    EXPECT_TRUE(gl.hasFeature(DriverFeature::RenderToTexture));
    EXPECT_FALSE(gl.hasFeature(DriverFeature::HighLevelShader));
    // Framebuffer objects and the stencil buffer are reported exactly as the context's extensions
    // say, so these checks hold whichever the implementation offers.
    EXPECT_EQ(gl.hasFeature(DriverFeature::FramebufferObject), gl.extensions().has(GLExtension::ExtFramebufferObject));
    EXPECT_EQ(gl.hasFeature(DriverFeature::StencilBuffer), gl.extensions().stencilBuffer);
    // Switching a feature off makes hasFeature answer false even though it answered true two lines
    // above.
    gl.enableFeature(DriverFeature::RenderToTexture, false);
    EXPECT_FALSE(gl.hasFeature(DriverFeature::RenderToTexture));
    // However many units the implementation reports, the driver's figure is at most 4.
    EXPECT_LE(gl.extensions().maxTextureUnits, 4);
}

TEST_F(CGLDriverTest, ClearsToAColourAndReadsItBack) {
    CGLDriver& gl = driver();
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(255, 10, 200, 30), nullptr, nullptr));
    CRefHandle<CPixelImage> shot = screenshot();
    ASSERT_TRUE(shot);
    // Screenshots come back as 24-bit RGB yet compare equal to the opaque clear colour, so pixelAt
    // reports full alpha for this format.
    EXPECT_EQ(shot->colorFormat(), ColorFormat::R8G8B8);
    ASSERT_EQ(shot->width(), uint32_t(ScreenWidth));
    ASSERT_EQ(shot->height(), uint32_t(ScreenHeight));
    // Samples every fifth column of every seventh row rather than every pixel.
    for (uint32_t y = 0; y < shot->height(); y += 7)
        for (uint32_t x = 0; x < shot->width(); x += 5)
            ASSERT_EQ(shot->pixelAt(x, y), CColor(255, 10, 200, 30)) << x << ", " << y;
    EXPECT_TRUE(gl.endFrame());
    // One endFrame presents once; the fixture's context counts the swaps.
    EXPECT_EQ(m_context->swapCount(), 1);
}

// A first ordinary frame presents once. Then, with drawing off, a whole-screen green rectangle and
// a green batch quad must leave every sampled pixel as it was right after beginFrame, and endFrame
// must not swap. Switching drawing back on restores clearing, drawing and presenting.
TEST_F(CGLDriverTest, AFrameNotDrawnKeepsThePixelsAndIsNotPresented) {
    CGLDriver& gl = driver();
    if (!gl.extensions().versionAtLeast(300))
        GTEST_SKIP() << "The context cannot discard what it rasterises.";
    Material plain = spriteMaterial(MaterialType::Solid, nullptr);
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(255, 200, 0, 0), nullptr, nullptr));
    EXPECT_TRUE(gl.endFrame());
    ASSERT_EQ(m_context->swapCount(), 1);

    gl.setDrawing(false);
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(255, 0, 0, 200), nullptr, nullptr));
    // The reference is taken after beginFrame, so the test only demands that drawing adds nothing,
    // whatever beginFrame itself did with drawing off.
    CRefHandle<CPixelImage> before = screenshot();
    ASSERT_TRUE(before);
    gl.applyMaterial(plain);
    gl.fillRect(CColor(255, 0, 255, 0), CRectI(0, 0, ScreenWidth, ScreenHeight), nullptr);
    // A sprite batch too (drawn primitives, not the immediate mode's).
    gl.quadBatch()->begin();
    addQuad(gl, plain, 0, 0, ScreenWidth, ScreenHeight, CColor(255, 0, 255, 0));
    gl.quadBatch()->end();
    CRefHandle<CPixelImage> after = screenshot();
    ASSERT_TRUE(after);
    for (uint32_t y = 0; y < after->height(); y += 7)
        for (uint32_t x = 0; x < after->width(); x += 5) {
            ASSERT_EQ(after->pixelAt(x, y), before->pixelAt(x, y)) << x << ", " << y;
            // Guards against a frame that already held green, which would let the equality check
            // above pass without proving anything.
            ASSERT_NE(after->pixelAt(x, y), CColor(255, 0, 255, 0)) << x << ", " << y;
        }
    EXPECT_TRUE(gl.endFrame());
    EXPECT_EQ(m_context->swapCount(), 1);

    // Drawing again: the next frame clears, draws and presents as usual.
    gl.setDrawing(true);
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(255, 0, 0, 200), nullptr, nullptr));
    gl.applyMaterial(plain);
    gl.fillRect(CColor(255, 0, 255, 0), CRectI(0, 0, 4, 4), nullptr);
    CRefHandle<CPixelImage> drawn = screenshot();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pixelAt(1, 1), CColor(255, 0, 255, 0));
    // The rectangle covers pixels 0 to 3, so (10, 10) still shows the new clear colour.
    EXPECT_EQ(drawn->pixelAt(10, 10), CColor(255, 0, 0, 200));
    EXPECT_TRUE(gl.endFrame());
    // Only the frame drawn with drawing on adds a swap, bringing the count from 1 to 2.
    EXPECT_EQ(m_context->swapCount(), 2);
}

// Rectangles are given as left, top, right, bottom with the right and bottom edges excluded, so
// CRectI(0, 0, ScreenWidth, 1) fills only row 0. Finding red at y 0 and black at y 1 and on the
// bottom row shows the screenshot puts the top row first.
TEST_F(CGLDriverTest, ScreenshotsHoldTheTopRowFirst) {
    CGLDriver& gl = driver();
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    Material plain = spriteMaterial(MaterialType::Solid, nullptr);
    gl.applyMaterial(plain);
    gl.fillRect(CColor(255, 255, 0, 0), CRectI(0, 0, ScreenWidth, 1), nullptr);
    CRefHandle<CPixelImage> shot = screenshot();
    EXPECT_EQ(shot->pixelAt(3, 0), CColor(255, 255, 0, 0));
    EXPECT_EQ(shot->pixelAt(3, 1), CColor(255, 0, 0, 0));
    EXPECT_EQ(shot->pixelAt(3, ScreenHeight - 1), CColor(255, 0, 0, 0));
}

// Quad one maps the 4 x 4 texels onto 4 x 4 pixels at (10, 20). Quad two spreads them over 8 x 8
// pixels at (30, 8), so texel (1, 2) must fill both (32, 12) and (33, 13). Nearest filtering has
// to give back each texel's exact colour, and pixels 9 and 14 on row 20, just outside quad one,
// stay black.
TEST_F(CGLDriverTest, QuadBatchDrawsTexelsExactlyWithNearestFiltering) {
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    ASSERT_TRUE(texture);
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    const Material material = spriteMaterial(MaterialType::SpriteColorModulate, content.get());

    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    CQuadBatch* batch = gl.quadBatch();
    batch->begin();
    addQuad(gl, material, 10.0f, 20.0f, 4.0f, 4.0f, CColor(0xFFFFFFFF)); // 1:1
    addQuad(gl, material, 30.0f, 8.0f, 8.0f, 8.0f, CColor(0xFFFFFFFF));  // each texel 2 x 2
    batch->end();

    CRefHandle<CPixelImage> shot = screenshot();
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(testing::Message() << "texel " << x << ", " << y);
            const CColor texel = image->pixelAt(x, y);
            EXPECT_EQ(shot->pixelAt(10 + x, 20 + y), texel);
            EXPECT_EQ(shot->pixelAt(30 + 2 * x, 8 + 2 * y), texel);
            EXPECT_EQ(shot->pixelAt(31 + 2 * x, 9 + 2 * y), texel);
        }
    }
    EXPECT_EQ(shot->pixelAt(9, 20), CColor(0xFF000000));
    EXPECT_EQ(shot->pixelAt(14, 20), CColor(0xFF000000));
    ASSERT_TRUE(gl.endFrame());
    // Both quads of the one material went out in one draw of four triangles.
    EXPECT_EQ(gl.primitiveCount(0), 4u);
}

// A clamped picture drawn larger than its texels, filtered, keeps the colour
// of its edge texels up to its last pixel: the border never darkens it.
TEST_F(CGLDriverTest, ClampedTexturesScaledUpKeepTheirEdgeColour) {
    // Both clamp modes are tried on a single-colour 2 x 2 texture drawn over 7 x 7 pixels. Pixel
    // 6's centre sits at 6.5 / 7, about 0.93 of the texture, beyond the last texel centre at 0.75,
    // so filtering there reaches past the edge. Corners and centre must stay within 2 of the texel
    // colour.
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 2, 2, [](uint32_t, uint32_t) { return CColor(255, 200, 160, 120); });
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    for (const uint8_t wrap : {TextureLayer::WrapClamp, TextureLayer::WrapClampToEdge}) {
        SCOPED_TRACE(testing::Message() << "wrap " << int(wrap));
        Material material = spriteMaterial(MaterialType::SpriteColorModulate, content.get(), true);
        material.layers[0].wrap = wrap;
        ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
        gl.quadBatch()->begin();
        // The last pixels' centres fall past the last texels' centres.
        addQuad(gl, material, 0.0f, 0.0f, 7.0f, 7.0f, CColor(0xFFFFFFFF));
        gl.quadBatch()->end();
        CRefHandle<CPixelImage> shot = screenshot();
        for (const auto& [x, y] : {std::pair{0u, 0u}, {6u, 0u}, {0u, 6u}, {6u, 6u}, {3u, 3u}})
            EXPECT_TRUE(rgbNear(shot->pixelAt(x, y), image->pixelAt(0, 0), 2))
                << x << ", " << y << ": " << shot->pixelAt(x, y);
        ASSERT_TRUE(gl.endFrame());
    }
}

// Modulation multiplies each channel. Texel (200, 100, 50) times vertex colour (255, 128, 0) over
// 255 gives about (200, 50, 0), since 100 * 128 / 255 is 50.2; the tolerance of 1 absorbs the
// rounding.
TEST_F(CGLDriverTest, VertexColoursModulateTheTexture) {
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 1, 1, [](uint32_t, uint32_t) { return CColor(255, 200, 100, 50); });
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    gl.quadBatch()->begin();
    addQuad(gl, spriteMaterial(MaterialType::SpriteColorModulate, content.get()), 0, 0, 4, 4, CColor(255, 255, 128, 0));
    gl.quadBatch()->end();
    EXPECT_TRUE(rgbNear(pixel(1, 1), CColor(255, 200, 50, 0), 1)) << pixel(1, 1);
}

TEST_F(CGLDriverTest, ImagesAndRectanglesBetweenSpritesLeaveTheSpriteTextureBound) {
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    const Material material = spriteMaterial(MaterialType::SpriteColorModulate, content.get());
    BatchVertex quad[4];
    // Fills the corners of a 4 x 4 quad at (x, y) from top left through top right, bottom right
    // and bottom left, with texture coordinates 0 to 1 and white colour, so the quad shows the
    // image at 1:1.
    auto place = [&quad](float x, float y) {
        const float corners[4][4] = {{0, 0, 0, 0}, {4, 0, 1, 0}, {4, 4, 1, 1}, {0, 4, 0, 1}};
        for (int i = 0; i < 4; ++i) {
            quad[i].x = x + corners[i][0];
            quad[i].y = y + corners[i][1];
            quad[i].u = corners[i][2];
            quad[i].v = corners[i][3];
            quad[i].color = CColor(0xFFFFFFFF);
        }
    };

    // Each case is a 2D operation drawn outside the material path. It draws on pixels 20 to 23 of
    // the top rows, away from both sprites.
    const struct {
        const char* what;
        std::function<void()> interrupt;
    } cases[] = {
        {"fillRect", [&gl] { gl.fillRect(CColor(255, 0, 0, 255), CRectI(20, 0, 24, 4), nullptr); }},
        {"drawLine2D", [&gl] { gl.drawLine2D(CVector2d(20, 1), CVector2d(24, 1), CColor(255, 0, 0, 255)); }},
        {"drawImagePart",
         [&gl, &texture] {
             gl.drawImagePart(texture.get(), CVector2di(20, 0), CRectI(0, 0, 2, 2), nullptr, CColor(0xFFFFFFFF), false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
        (void)gl.apply2DStates();
        gl.applyMaterial(material);
        place(0, 0);
        // A fan of two triangles over four unindexed vertices draws the quad.
        gl.drawPrimitives(quad, 4, nullptr, 2, VertexType::Batch, IndexType::Bits16, PrimitiveType::TriangleFan);
        // Each switches texturing off behind the material's back.
        c.interrupt();
        // The same material is applied again. The driver must restore the texture state the
        // interruption changed, or the second sprite comes out untextured.
        gl.applyMaterial(material);
        place(10, 0);
        gl.drawPrimitives(quad, 4, nullptr, 2, VertexType::Batch, IndexType::Bits16, PrimitiveType::TriangleFan);
        CRefHandle<CPixelImage> shot = screenshot();
        // Proves the interruption really drew something, so no case passes by doing nothing.
        EXPECT_NE(shot->pixelAt(21, 1), CColor(0xFF000000));
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x)
                EXPECT_EQ(shot->pixelAt(10 + x, y), image->pixelAt(x, y)) << x << ", " << y;
    }
}

// The driver-texture handle is dropped at once, leaving the content wrapper as the test's only
// holder. After the frame the content goes too, and the next frame must begin, draw a rectangle
// inside a batch and end without touching what was released.
TEST_F(CGLDriverTest, TexturesReleasedBetweenFramesAreNotTouchedByTheNextFrame) {
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    texture.reset();
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    gl.quadBatch()->begin();
    addQuad(gl, spriteMaterial(MaterialType::SpriteColorModulate, content.get()), 0, 0, 4, 4, CColor(0xFFFFFFFF));
    gl.quadBatch()->end();
    ASSERT_TRUE(gl.endFrame());
    // A cache purge between frames drops the content and its texture.
    content.reset();
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    gl.quadBatch()->begin();
    gl.fillRect(CColor(255, 0, 0, 255), CRectI(0, 0, 2, 2), nullptr);
    gl.quadBatch()->end();
    EXPECT_TRUE(gl.endFrame());
}

// A node may let its texture go in the middle of a frame, after its quad
// was drawn: the driver's kept materials must not read it afterwards.
TEST_F(CGLDriverTest, TexturesReleasedInTheMiddleOfAFrameAreNotReadAgain) {
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());
    texture.reset();
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    gl.quadBatch()->begin();
    addQuad(gl, spriteMaterial(MaterialType::SpriteColorModulate, content.get()), 0, 0, 4, 4, CColor(0xFFFFFFFF));
    // flush sends the quad now, before the content is released, so the material last used is still
    // the textured one.
    gl.quadBatch()->flush();
    content.reset();
    gl.fillRect(CColor(255, 255, 0, 0), CRectI(8, 0, 10, 2), nullptr);
    gl.drawLine2D(CVector2d(0, 10), CVector2d(8, 10), CColor(255, 0, 255, 0));
    // The rectangle covers x 8 and 9 of rows 0 and 1, and the line runs along row 10, so both must
    // show their own colours rather than anything from the released texture.
    EXPECT_EQ(pixel(9, 1), CColor(255, 255, 0, 0));
    EXPECT_EQ(pixel(4, 10), CColor(255, 0, 255, 0));
    EXPECT_TRUE(gl.endFrame());
}

// Image operations set the 2D states when they start after other drawing;
// further images send only what they change.
TEST_F(CGLDriverTest, ImageDrawsSendTheirStatesOnceThenOnlyChanges) {
    // The fixture's driver is released before the new one is created. The new driver resolves its
    // GL entry points through the counting wrapper, so later state calls reach the counters.
    CRefHandle<CCountingGLContext> counting(new CCountingGLContext(m_context.get()));
    m_driver.reset();
    CEngineCreationParams params;
    params.driverType = CEngineCreationParams::DriverOpenGL;
    params.width = ScreenWidth;
    params.height = ScreenHeight;
    params.colorBits = 32;
    m_driver.reset(static_cast<CGLDriver*>(createOpenGLDriver(params, nullptr, counting.get())));
    ASSERT_TRUE(m_driver);
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    CRefHandle<IDriverTexture> other(gl.makeDriverTexture(image.get()));
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    const CColor white(0xFFFFFFFF);
    const CColor halfWhite(0x80FFFFFF);

    // Zeroed after beginFrame, so only the first image's calls count. Starting after a frame
    // begins, the image must send its full 2D setup, more than ten counted calls.
    stateCalls() = 0;
    gl.drawImagePart(texture.get(), CVector2di(0, 0), CRectI(0, 0, 4, 4), nullptr, white, false);
    EXPECT_GT(stateCalls(), 10);
    // Each case draws beside the previous image and must stay within its limit. Identical images
    // and a scaled one with default colours send nothing, and a new texture sends at most five
    // calls. The first halfWhite image sends at most thirteen, and a repeat of it sends nothing.
    const struct {
        const char* what;
        std::function<void()> draw;
        int most; // state calls at most
    } cases[] = {
        {"the same again",
         [&] { gl.drawImagePart(texture.get(), CVector2di(4, 0), CRectI(0, 0, 4, 4), nullptr, white, false); }, 0},
        {"scaled, same blending",
         [&] { gl.drawImageScaled(texture.get(), CRectI(8, 0, 12, 4), CRectI(0, 0, 4, 4), nullptr, nullptr, false); },
         0},
        {"another texture",
         [&] { gl.drawImagePart(other.get(), CVector2di(12, 0), CRectI(0, 0, 4, 4), nullptr, white, false); }, 5},
        {"blended",
         [&] { gl.drawImagePart(other.get(), CVector2di(16, 0), CRectI(0, 0, 4, 4), nullptr, halfWhite, false); }, 13},
        {"blended again",
         [&] { gl.drawImagePart(other.get(), CVector2di(20, 0), CRectI(0, 0, 4, 4), nullptr, halfWhite, false); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stateCalls() = 0;
        c.draw();
        EXPECT_LE(stateCalls(), c.most);
    }
    // A rectangle between images sends the material's states; the next image
    // sets its own again and still draws right.
    gl.applyMaterial(spriteMaterial(MaterialType::Solid, nullptr));
    gl.fillRect(CColor(255, 255, 0, 0), CRectI(0, 8, 4, 12), nullptr);
    // Zeroed after the rectangle, so the count shows the image setting its full 2D states again.
    stateCalls() = 0;
    gl.drawImagePart(texture.get(), CVector2di(24, 0), CRectI(0, 0, 4, 4), nullptr, white, false);
    EXPECT_GT(stateCalls(), 10);
    CRefHandle<CPixelImage> shot = screenshot();
    // The halfWhite images at 16 and 20 are left out, since blending over black changes their
    // colours. The others are checked along the diagonal of their 4 x 4 block.
    for (int32_t x : {0, 4, 8, 12, 24})
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(shot->pixelAt(uint32_t(x) + i, i), image->pixelAt(i, i)) << "image at " << x;
    EXPECT_EQ(shot->pixelAt(1, 9), CColor(255, 255, 0, 0));
}

// Source rectangle (1, 1, 3, 3) takes texels 1 and 2 in each direction and puts them at pixels 5
// and 6. The clip starts at x 6, so column 5 stays black, column 6 shows texel column 2, and
// column 7 lies beyond the drawn part.
TEST_F(CGLDriverTest, DrawImagePartCutsByClipAndTarget) {
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(image.get()));
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    // Texels (1, 1) to (3, 3) at (5, 5), the clip leaving only the right column.
    const CRectI clip(6, 0, 100, 100);
    gl.drawImagePart(texture.get(), CVector2di(5, 5), CRectI(1, 1, 3, 3), &clip, CColor(0xFFFFFFFF), false);
    // Half outside the screen on the left.
    gl.drawImagePart(texture.get(), CVector2di(-2, 20), CRectI(0, 0, 4, 4), nullptr, CColor(0xFFFFFFFF), false);
    CRefHandle<CPixelImage> shot = screenshot();
    EXPECT_EQ(shot->pixelAt(5, 5), CColor(0xFF000000));
    EXPECT_EQ(shot->pixelAt(6, 5), image->pixelAt(2, 1));
    EXPECT_EQ(shot->pixelAt(6, 6), image->pixelAt(2, 2));
    EXPECT_EQ(shot->pixelAt(7, 5), CColor(0xFF000000));
    // Drawn from x -2, the visible part starts with texel column 2 on pixel 0, and texel (3, 3)
    // lands on (1, 23).
    EXPECT_EQ(shot->pixelAt(0, 20), image->pixelAt(2, 0));
    EXPECT_EQ(shot->pixelAt(1, 23), image->pixelAt(3, 3));
}

// A white texture makes the corner colours show as they are. With the clip ending at 16, a 32 x 32
// draw must leave (16, 1) and (1, 16) black, and the second, unclipped draw is checked at its
// other three corners. The tolerance of 16 allows for the colours being interpolated to pixel
// centres.
TEST_F(CGLDriverTest, DrawImageScaledTakesCornerColoursAndClip) {
    CGLDriver& gl = driver();
    CRefHandle<CPixelImage> white =
        makeImage(ColorFormat::A8R8G8B8, 2, 2, [](uint32_t, uint32_t) { return CColor(0xFFFFFFFF); });
    CRefHandle<IDriverTexture> texture(gl.makeDriverTexture(white.get()));
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    // Top left, bottom left, bottom right, top right.
    const CColor colors[4] = {CColor(255, 255, 0, 0), CColor(255, 0, 255, 0), CColor(255, 0, 0, 255),
                              CColor(255, 255, 255, 0)};
    const CRectI clip(0, 0, 16, 16);
    gl.drawImageScaled(texture.get(), CRectI(0, 0, 32, 32), CRectI(0, 0, 2, 2), &clip, colors, false);
    CRefHandle<CPixelImage> shot = screenshot();
    EXPECT_TRUE(rgbNear(shot->pixelAt(0, 0), colors[0], 16)) << shot->pixelAt(0, 0);
    EXPECT_EQ(shot->pixelAt(16, 1), CColor(0xFF000000));
    EXPECT_EQ(shot->pixelAt(1, 16), CColor(0xFF000000));
    gl.drawImageScaled(texture.get(), CRectI(32, 0, 64, 32), CRectI(0, 0, 2, 2), nullptr, colors, false);
    shot = screenshot();
    EXPECT_TRUE(rgbNear(shot->pixelAt(32, 31), colors[1], 16)) << shot->pixelAt(32, 31);
    EXPECT_TRUE(rgbNear(shot->pixelAt(63, 31), colors[2], 16)) << shot->pixelAt(63, 31);
    EXPECT_TRUE(rgbNear(shot->pixelAt(63, 0), colors[3], 16)) << shot->pixelAt(63, 0);
    // The caller's scissor stays off.
    gl.applyMaterial(spriteMaterial(MaterialType::Solid, nullptr));
    gl.fillRect(CColor(255, 1, 2, 3), CRectI(40, 40, 44, 44), nullptr);
    // The rectangle at (40, 40) lies outside the earlier clip, so it shows only if drawImageScaled
    // switched its scissor off again.
    EXPECT_EQ(pixel(41, 41), CColor(255, 1, 2, 3));
}

TEST_F(CGLDriverTest, RectanglesLinesAndPoints) {
    CGLDriver& gl = driver();
    gl.applyMaterial(spriteMaterial(MaterialType::Solid, nullptr));
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    const CRectI far(50, 40, 60, 45);
    gl.fillRect(CColor(255, 9, 9, 9), CRectI(0, 0, 10, 10), &far);     // no overlap: nothing
    gl.fillRect(CColor(255, 9, 9, 9), CRectI(10, 10, 5, 20), nullptr); // turned: nothing
    // The first two colours are red and the last two blue; the checks below find red at the top
    // and blue at the bottom of column 0.
    gl.fillRectGradient(CRectI(0, 0, 4, 4), CColor(255, 255, 0, 0), CColor(255, 255, 0, 0), CColor(255, 0, 0, 255),
                        CColor(255, 0, 0, 255), nullptr);
    gl.drawLine2D(CVector2d(10.0f, 30.0f), CVector2d(20.0f, 30.0f), CColor(255, 0, 255, 0));
    gl.plotPixel(40, 40, CColor(255, 0, 0, 255));
    gl.plotPixel(ScreenWidth + 1, 2, CColor(255, 0, 0, 255)); // beyond the target: ignored
    CRefHandle<CPixelImage> shot = screenshot();
    EXPECT_EQ(shot->pixelAt(0, 0).red() > 200, true);
    EXPECT_EQ(shot->pixelAt(0, 3).blue() > 100, true);
    // (5, 5) lies outside both the 4 x 4 gradient and the fully clipped first rectangle, so it
    // stays black.
    EXPECT_EQ(shot->pixelAt(5, 5), CColor(0xFF000000));
    EXPECT_EQ(shot->pixelAt(15, 30), CColor(255, 0, 255, 0));
    // The line along y 30 is one pixel thick: the row above stays black.
    EXPECT_EQ(shot->pixelAt(15, 29), CColor(0xFF000000));
    EXPECT_EQ(shot->pixelAt(40, 40), CColor(255, 0, 0, 255));
    // A plotted pixel covers only itself.
    EXPECT_EQ(shot->pixelAt(41, 40), CColor(0xFF000000));
}

// Each case must be refused with its own log line before anything is drawn, so the frame ends with
// no primitives counted. Three triangles without indices need nine vertices where four are given.
// The index list's last entry, 9, points past them, and 70000 exceeds the limit of 65535.
TEST_F(CGLDriverTest, DrawPrimitivesRefusesCountsBeyondTheArrays) {
    CGLDriver& gl = driver();
    BatchVertex vertices[4];
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 9};
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    const struct {
        const char* what;
        const void* indices;
        uint32_t primitives;
        const char* line;
    } cases[] = {
        {"more vertices than given", nullptr, 3, "Could not draw primitives, 3 primitives need more"},
        {"an index past the vertices", indices, 2, "an index points past the vertices given"},
        {"above the driver's maximum", nullptr, 70000, "too many primitives(70000), maxium is 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture per case, so each line is looked for only in its own call's output.
        LogCapture log;
        gl.drawPrimitives(vertices, 4, c.indices, c.primitives, VertexType::Batch, IndexType::Bits16,
                          PrimitiveType::Triangles);
        EXPECT_TRUE(log.contains(c.line));
    }
    ASSERT_TRUE(gl.endFrame());
    EXPECT_EQ(gl.primitiveCount(0), 0u);
}

// The first driver stays alive through its own handle while restartDriver puts a new one in
// m_driver, so the texture's driver exists but is not the one asked. Both the texture call and the
// render-target call refuse it, each logging the fatal line, and unit 0 stays unbound.
TEST_F(CGLDriverTest, TexturesOfAnotherDriverAreRefused) {
    CRefHandle<CGLDriver> first = m_driver;
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> foreign(first->makeDriverTexture(image.get()));
    restartDriver(nullptr);
    ASSERT_TRUE(m_driver);
    LogCapture log;
    EXPECT_FALSE(driver().setActiveTexture(0, foreign.get()));
    EXPECT_FALSE(driver().setRenderTarget(foreign.get(), true, true, CColor(0xFF000000)));
    EXPECT_EQ(log.count("Fatal Error: Tried to set a texture not owned by this driver."), 2u);
    EXPECT_EQ(driver().boundTexture(0), nullptr);
}

// The driver is dropped while its render target is set and a texture bound. The texture must still
// answer its size and take a mipmap request, and both handles must then release after their
// driver.
TEST_F(CGLDriverTest, TexturesMayOutliveTheirDriver) {
    CRefHandle<CPixelImage> image = cGLDriverCheckerImage();
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    CRefHandle<IDriverTexture> target(driver().renderTargetTexture(CSizeI(8, 8), ColorFormat::A8R8G8B8));
    ASSERT_TRUE(target);
    ASSERT_TRUE(driver().setRenderTarget(target.get(), true, true, CColor(0xFF000000)));
    ASSERT_TRUE(driver().setActiveTexture(0, texture.get()));
    m_driver.reset();
    // Nothing reaches the driver that has gone.
    EXPECT_EQ(texture->imageSize(), CSizeI(4, 4));
    texture->regenerateMipMaps();
    texture.reset();
    target.reset();
}

// The triangle's vertices are given in clip space. Its right edge runs from (-1, 3) to (0, -1), so
// at the middle row it covers x from -1 to -0.25, which includes pixel 2 but not ScreenWidth - 2.
// The overlay must darken only stencil-marked pixels, leaving the right side at the clear colour.
TEST_F(CGLDriverTest, ShadowVolumeMarksTheStencilAndTheOverlayDarkensIt) {
    CGLDriver& gl = driver();
    if (!gl.extensions().stencilBuffer)
        GTEST_SKIP() << "The context has no stencil buffer.";
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(255, 200, 200, 200), nullptr, nullptr));
    // One triangle covering the left half of the view in clip space.
    const CVector3d triangle[3] = {CVector3d(-1.0f, -1.0f, 0.5f), CVector3d(-1.0f, 3.0f, 0.5f),
                                   CVector3d(0.0f, -1.0f, 0.5f)};
    (void)gl.apply3DStates();
    gl.drawShadowVolume(triangle, 3, false);
    const CColor shade(255, 0, 0, 0);
    gl.drawShadowOverlay(true, shade, shade, shade, shade);
    CRefHandle<CPixelImage> shot = screenshot();
    EXPECT_NE(shot->pixelAt(2, ScreenHeight / 2), shot->pixelAt(ScreenWidth - 2, ScreenHeight / 2));
    EXPECT_EQ(shot->pixelAt(ScreenWidth - 2, ScreenHeight / 2), CColor(255, 200, 200, 200));
}

// After a resize to 32 x 24, the viewport, target size and screenshot all follow. Rectangles at
// opposite corners land on (0, 0) and (31, 23), which shows the 2D projection matches the new
// size.
TEST_F(CGLDriverTest, ResizedWindowsGetTheirProjectionViewportAndScreenshot) {
    CGLDriver& gl = driver();
    gl.onWindowResized(CSizeI(32, 24));
    EXPECT_EQ(gl.viewportRect(), CRectI(0, 0, 32, 24));
    EXPECT_EQ(gl.renderTargetSize(), CSizeI(32, 24));
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    gl.applyMaterial(spriteMaterial(MaterialType::Solid, nullptr));
    gl.fillRect(CColor(255, 255, 0, 0), CRectI(0, 0, 1, 1), nullptr);
    gl.fillRect(CColor(255, 0, 255, 0), CRectI(31, 23, 32, 24), nullptr);
    CRefHandle<CPixelImage> shot = screenshot();
    ASSERT_EQ(shot->width(), 32u);
    ASSERT_EQ(shot->height(), 24u);
    EXPECT_EQ(shot->pixelAt(0, 0), CColor(255, 255, 0, 0));
    EXPECT_EQ(shot->pixelAt(31, 23), CColor(255, 0, 255, 0));
    EXPECT_EQ(shot->pixelAt(1, 1), CColor(0xFF000000));
}

TEST_F(CGLDriverTest, ThreeDimensionalOperationsSendValidState) {
    CGLDriver& gl = driver();
    ASSERT_TRUE(gl.beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    CLight light;
    // addLight returns the new light's index, counting from 0.
    EXPECT_EQ(gl.addLight(light), 0);
    light.type = CLight::Spot;
    EXPECT_EQ(gl.addLight(light), 1);
    light.type = CLight::Directional;
    EXPECT_EQ(gl.addLight(light), 2);
    gl.switchLight(0, false);
    gl.switchLight(0, true);
    EXPECT_EQ(gl.lightCount(), 3);
    EXPECT_GE(gl.maxLights(), 8);
    gl.setFogParameters(CColor(0xFF808080), false, 1.0f, 10.0f, 0.5f, true, false);
    gl.setAmbientColor(CColorf(0.2f, 0.2f, 0.2f, 1.0f));
    const float plane[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_TRUE(gl.defineClipPlane(0, plane, true));
    // Valid plane indices run from 0 to maxClipPlanes - 1, so an index equal to the count is
    // refused.
    EXPECT_FALSE(gl.defineClipPlane(gl.extensions().maxClipPlanes, plane, true));
    gl.toggleClipPlane(0, false);

    Material material;
    material.materialType = MaterialType::Solid;
    material.shininess = 20.0f;
    material.wireframe = true;
    material.fog = true;
    material.layers[0].wrap = TextureLayer::WrapMirror;
    // Every anti-alias bit is set at once.
    material.antiAlias = 0xFF;
    gl.applyMaterial(material);
    (void)gl.apply3DStates();
    NormalVertex triangle[3];
    triangle[1].x = 1.0f;
    triangle[2].y = 1.0f;
    const uint16_t indices[3] = {0, 1, 2};
    gl.drawTriangles(triangle, 3, indices, 1);
    gl.drawFan(triangle, 3, indices, 1);
    BatchVertex points[2];
    material.materialType = MaterialType::SpriteColorModulate;
    material.thickness = 4.0f;
    gl.applyMaterial(material);
    // Two point primitives over two vertices, first as point sprites with a thickness of 4, then
    // as plain points.
    gl.drawPrimitives(points, 2, nullptr, 2, VertexType::Batch, IndexType::Bits16, PrimitiveType::PointSprites);
    gl.drawPrimitives(points, 2, nullptr, 2, VertexType::Batch, IndexType::Bits16, PrimitiveType::Points);
    gl.clearLights();
    gl.clearZBuffer();
    EXPECT_EQ(gl.lightCount(), 0);
    // An error flag set by any GL call since the last glGetError would still be set here, so
    // GL_NO_ERROR means none of those calls left one.
    EXPECT_EQ(gl.gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Whether presents wait for the display: only when vertical sync is asked
// for and the context takes the swap interval (software GL, virtual machines
// and remote desktops refuse it).
TEST_F(CGLDriverTest, WaitsForTheVerticalBlankOnlyWhereTheSwapIntervalIsTaken) {
    // Forwards everything but setSwapInterval. That call records the interval in asked, which is
    // -1 until called, and answers with the chosen result instead of asking the real context.
    class CSwapIntervalContext : public IGLContext {
    public:
        CSwapIntervalContext(IGLContext* inner, bool takes)
            : m_inner(CRefHandle<IGLContext>::share(inner)), m_takes(takes) {}
        bool makeCurrent() override { return m_inner->makeCurrent(); }
        bool swapBuffers() override { return m_inner->swapBuffers(); }
        bool setSwapInterval(int32_t interval) override {
            asked = interval;
            return m_takes;
        }
        void* procAddress(const char* name) override { return m_inner->procAddress(name); }
        void* windowHandle() const override { return m_inner->windowHandle(); }
        void* contextHandle() const override { return m_inner->contextHandle(); }
        int32_t asked = -1;

    private:
        CRefHandle<IGLContext> m_inner;
        bool m_takes;
    };
    const struct {
        bool vsync;
        bool takes;
        bool waits;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.vsync ? "vsync" : "no vsync") + (c.takes ? ", taken" : ", refused"));
        CRefHandle<CSwapIntervalContext> context(new CSwapIntervalContext(m_context.get(), c.takes));
        // The old driver goes first, then a new one is created on this case's context with the
        // case's vsync setting.
        m_driver.reset();
        CEngineCreationParams params;
        params.driverType = CEngineCreationParams::DriverOpenGL;
        params.width = ScreenWidth;
        params.height = ScreenHeight;
        params.vsync = c.vsync;
        m_driver.reset(static_cast<CGLDriver*>(createOpenGLDriver(params, nullptr, context.get())));
        ASSERT_TRUE(m_driver);
        // Creation asks for interval 1 with vsync and 0 without, so the request is made in every
        // case.
        EXPECT_EQ(context->asked, c.vsync ? 1 : 0);
        EXPECT_EQ(driver().waitsForVerticalBlank(), c.waits);
    }
}

// A context that fails every call: creation must give up at makeCurrent, return null and log the
// line.
TEST(CGLDriverCreation, FailsWithALineWhenTheContextCannotBeMadeCurrent) {
    class CDeadContext : public IGLContext {
    public:
        bool makeCurrent() override { return false; }
        bool swapBuffers() override { return false; }
        bool setSwapInterval(int32_t) override { return false; }
        void* procAddress(const char*) override { return nullptr; }
        void* windowHandle() const override { return nullptr; }
        void* contextHandle() const override { return nullptr; }
    };
    CRefHandle<CDeadContext> context(new CDeadContext);
    LogCapture log;
    EXPECT_EQ(createOpenGLDriver(CEngineCreationParams(), nullptr, context.get()), nullptr);
    EXPECT_TRUE(log.contains("Cannot activate GL rendering context"));
    // Only the test's own handle remains, so the failed creation gave back any reference it took
    // on the context.
    EXPECT_EQ(context->referenceCount(), 1);
}

} // namespace
