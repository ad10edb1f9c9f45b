/*
 * Exercises the GL driver's textures end to end: images of several colour formats are uploaded,
 * locked and read back, padded when non-power-of-two sizes are switched off, and drawn to the
 * screen, where the screenshot is compared with the source. Feature switches and texture flags on
 * the fixture's driver pick the path under test, so the tests that need a path set them before the
 * texture is made. Render targets are checked both through framebuffer objects and through copies
 * from the frame buffer. Further tests check how leaving or releasing a target gives the screen
 * back its size and viewport. Two helpers reduce a colour to a format's precision and read a
 * 32-bit texel at a given pitch.
 */
#include "engine/video/CGLDriverTexture.h"

#include "engine/video/CQuadBatch.h"
#include "engine/video/MaterialTypes.h"
#include "tests/engine/video/GLDriverTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using CGLDriverTextureTest = GLDriverTest;

// A colour reduced to the precision `format` keeps of it.
CColor reduced(CColor color, ColorFormat format) {
    // Keeps only the top `bits` of an 8-bit channel, for example red 200 at 5 bits gives 200 >> 3
    // = 25, so the low bits a small format loses are dropped on both sides of a comparison.
    auto keep = [](uint32_t channel, uint32_t bits) { return channel >> (8 - bits); };
    switch (format) {
    case ColorFormat::A1R5G5B5:
        // One alpha bit, so both alphas the upload test uses, 0x80 and 255, reduce to 1 and
        // compare equal.
        return CColor(keep(color.alpha(), 1), keep(color.red(), 5), keep(color.green(), 5), keep(color.blue(), 5));
    case ColorFormat::A4R4G4B4:
        return CColor(keep(color.alpha(), 4), keep(color.red(), 4), keep(color.green(), 4), keep(color.blue(), 4));
    case ColorFormat::R5G6B5:
        // The format has no alpha, so alpha is forced to 0 on both sides, and whatever alpha the
        // read-back texel carries cannot fail the comparison.
        return CColor(0, keep(color.red(), 5), keep(color.green(), 6), keep(color.blue(), 5));
    case ColorFormat::R8G8B8:
        // Colour is kept whole and only alpha is dropped.
        return CColor(0, color.red(), color.green(), color.blue());
    default:
        // A8R8G8B8 is compared at full precision.
        return color;
    }
}

// Reads texel (x, y) from locked data as one 32-bit value; the caller passes the pitch the texture
// reports.
CColor texelAt(const void* data, uint32_t pitch, uint32_t x, uint32_t y) {
    uint32_t value;
    // Widening to 64 bits keeps y * pitch from overflowing, and memcpy reads the value without
    // relying on the row start being aligned.
    std::memcpy(&value, static_cast<const uint8_t*>(data) + uint64_t(y) * pitch + uint64_t(x) * 4, 4);
    return CColor(value);
}

TEST_F(CGLDriverTextureTest, UploadFromEveryImageFormatReadsBackTheSamePixels) {
    const ColorFormat formats[] = {ColorFormat::A1R5G5B5, ColorFormat::A4R4G4B4, ColorFormat::R5G6B5,
                                   ColorFormat::R8G8B8, ColorFormat::A8R8G8B8};
    // Each format gets its own image and texture, and the failures of each are tagged with the
    // format's number.
    for (const ColorFormat format : formats) {
        SCOPED_TRACE(testing::Message() << "format " << static_cast<unsigned>(format));
        // Three columns make rows whose length is no multiple of four bytes.
        CRefHandle<CPixelImage> image = makeImage(format, 3, 2, [](uint32_t x, uint32_t y) {
            const uint32_t i = y * 3 + x;
            // The index i runs from 0 to 5 and keeps every channel within 0 to 255, for example i
            // = 5 gives alpha 255, red 220, green 65 and blue 234, while alpha alternates between
            // 0x80 and 255.
            return CColor(i % 2 ? 255 : 0x80, 20 + i * 40, 250 - i * 37, 9 + i * 45);
        });
        CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->colorFormat(), format);
        EXPECT_EQ(texture->imageSize(), CSizeI(3, 2));
        EXPECT_EQ(texture->size(), CSizeI(3, 2));
        EXPECT_EQ(texture->image(), image.get());
        // No texture flag is changed in this test, so the texture is made with mipmaps.
        EXPECT_TRUE(texture->hasMipMaps());
        const void* data = texture->lock(true);
        ASSERT_NE(data, nullptr);
        // Three texels of 4 bytes each, whatever the source format was: the lock always presents
        // 32-bit texels.
        EXPECT_EQ(texture->pitch(), 12u);
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                EXPECT_EQ(reduced(texelAt(data, texture->pitch(), x, y), format), reduced(image->pixelAt(x, y), format))
                    << x << ", " << y;
        // Each lock is released before the loop makes the next texture.
        texture->unlock();
    }
    // GL errors build up over all five uploads and are checked once at the end.
    EXPECT_EQ(driver().gl().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The padding repeats the image's last column and row, so that a picture
// scaled and filtered keeps its colour up to its edge.
TEST_F(CGLDriverTextureTest, WithoutNonPowerOfTwoTexturesTheImageIsPaddedAndStillDrawnWhole) {
    // With the feature off, the 3 x 3 image must go into a texture whose sides are the next power
    // of two, 4 x 4.
    driver().enableFeature(DriverFeature::NonPowerOfTwoTexture, false);
    CRefHandle<CPixelImage> image = makeImage(
        ColorFormat::A8R8G8B8, 3, 3, [](uint32_t x, uint32_t y) { return CColor(255, 60 * x + 10, 60 * y + 10, 99); });
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    EXPECT_EQ(texture->imageSize(), CSizeI(3, 3));
    EXPECT_EQ(texture->size(), CSizeI(4, 4));
    const void* data = texture->lock(true);
    // The padded column x = 3 repeats column 2 of the same row, the padded row y = 3 repeats row
    // 2, and (3, 3) repeats the image's last pixel.
    EXPECT_EQ(texelAt(data, texture->pitch(), 3, 0), image->pixelAt(2, 0));
    EXPECT_EQ(texelAt(data, texture->pitch(), 0, 3), image->pixelAt(0, 2));
    EXPECT_EQ(texelAt(data, texture->pitch(), 3, 3), image->pixelAt(2, 2));
    // The last real texel stays the image's own pixel.
    EXPECT_EQ(texelAt(data, texture->pitch(), 2, 2), image->pixelAt(2, 2));
    texture->unlock();

    ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    // Only the 3 x 3 source rectangle is drawn, and the screenshot must show exactly the image's
    // nine pixels at (10, 10), with no padding colour mixed in.
    driver().drawImagePart(texture.get(), CVector2di(10, 10), CRectI(0, 0, 3, 3), nullptr, CColor(0xFFFFFFFF), false);
    CRefHandle<CPixelImage> shot = screenshot();
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_EQ(shot->pixelAt(10 + x, 10 + y), image->pixelAt(x, y)) << x << ", " << y;
}

TEST_F(CGLDriverTextureTest, CreationFlagsDecideMipMapsFormatAndKeptImage) {
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 8, 8, [](uint32_t, uint32_t) { return CColor(0xFF336699); });
    // Before the texture is made, three flags are changed: no mipmaps, no kept image, and a 16-bit
    // format preferred.
    driver().setTextureFlag(TextureFlag::CreateMipMaps, false);
    driver().setTextureFlag(TextureFlag::DropImage, true);
    driver().setTextureFlag(TextureFlag::Prefer16Bit, true);
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    EXPECT_FALSE(texture->hasMipMaps());
    EXPECT_EQ(texture->image(), nullptr);
    // With a 16-bit format preferred, the 32-bit A8R8G8B8 image is stored as A4R4G4B4.
    EXPECT_EQ(texture->colorFormat(), ColorFormat::A4R4G4B4);
    // Only the test's own handle still refers to the image, because the texture dropped its
    // reference.
    EXPECT_EQ(image->referenceCount(), 1);
}

TEST_F(CGLDriverTextureTest, EmptySizesMakeNoTexture) {
    // A zero width is enough for the driver to make no texture at all.
    CRefHandle<IDriverTexture> texture(driver().emptyTexture(CSizeI(0, 4), ColorFormat::A8R8G8B8));
    EXPECT_FALSE(texture);
    EXPECT_EQ(driver().textureFromImage(nullptr), nullptr);
}

TEST_F(CGLDriverTextureTest, WritableLocksUploadAgainAfterAReadOnlyOne) {
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 2, 2, [](uint32_t, uint32_t) { return CColor(0xFF102030); });
    driver().setTextureFlag(TextureFlag::CreateMipMaps, false);
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    // A 2 x 2 texture has a pitch of 8, so the 32-bit word at index 0 is texel (0, 0) and the word
    // at index 3 is texel (1, 1).
    auto* data = static_cast<uint32_t*>(texture->lock(true));
    data[0] = 0xFFFF0000; // not uploaded: the lock was read-only
    texture->unlock();
    // The writable lock hands back the same lock image, which still holds the first write, and its
    // unlock uploads all of it.
    data = static_cast<uint32_t*>(texture->lock(false));
    data[3] = 0xFF00FF00;
    texture->unlock();

    ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    driver().drawImagePart(texture.get(), CVector2di(0, 0), CRectI(0, 0, 2, 2), nullptr, CColor(0xFFFFFFFF), false);
    CRefHandle<CPixelImage> shot = screenshot();
    // The lock image keeps the first write, and the second lock uploads it too.
    EXPECT_EQ(shot->pixelAt(0, 0), CColor(0xFFFF0000));
    EXPECT_EQ(shot->pixelAt(1, 1), CColor(0xFF00FF00));
    // Texel (1, 0) was never written and keeps the image's colour.
    EXPECT_EQ(shot->pixelAt(1, 0), CColor(0xFF102030));
}

TEST_F(CGLDriverTextureTest, ColourKeysReachEveryMipLevel) {
    // Levels made by the driver itself, not by the hardware.
    driver().enableFeature(DriverFeature::MipMapAutoUpdate, false);
    CRefHandle<CPixelImage> image =
        makeImage(ColorFormat::A8R8G8B8, 4, 4, [](uint32_t, uint32_t) { return CColor(0xFFFF00FF); });
    CRefHandle<IDriverTexture> texture(driver().makeDriverTexture(image.get()));
    ASSERT_TRUE(texture->hasMipMaps());
    // Every pixel of the image has the key colour, so the whole texture, every level included,
    // should become transparent.
    driver().colorKeyFromColor(texture.get(), CColor(0xFFFF00FF));
    CRefHandle<CImageTexture> content = wrapTexture(texture.get());

    ASSERT_TRUE(driver().beginFrame(true, true, CColor(255, 0, 90, 0), nullptr, nullptr));
    driver().quadBatch()->begin();
    // Half size: drawn from level 1.
    addQuad(driver(), spriteMaterial(MaterialType::SpriteColorModulate, content.get()), 0, 0, 2, 2, CColor(0xFFFFFFFF));
    driver().quadBatch()->end();
    // The clear colour shows through at both pixels, so level 1 also lost its alpha to the key.
    EXPECT_EQ(pixel(0, 0), CColor(255, 0, 90, 0));
    EXPECT_EQ(pixel(1, 1), CColor(255, 0, 90, 0));
}

// Renders a red block into the top-left quarter of a target cleared blue.
void paintTarget(CGLDriver& gl, IDriverTexture* target) {
    // The target is cleared to opaque blue.
    ASSERT_TRUE(gl.setRenderTarget(target, true, true, CColor(255, 0, 0, 255)));
    gl.applyMaterial(spriteMaterial(MaterialType::Solid, nullptr));
    const CSizeI size = target->size();
    // The block covers half of each side, for 16 x 8 that is x 0 to 7 and y 0 to 3.
    gl.fillRect(CColor(255, 255, 0, 0), CRectI(0, 0, size.width / 2, size.height / 2), nullptr);
    // A null texture sends drawing back to the screen.
    ASSERT_TRUE(gl.setRenderTarget(static_cast<IDriverTexture*>(nullptr), false, false, CColor(0)));
}

TEST_F(CGLDriverTextureTest, RenderTargetRoundTrip) {
    const struct {
        const char* what;
        bool framebufferObjects;
    } cases[] = {{"framebuffer object", true}, {"copy from the frame buffer", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The framebuffer-object case is skipped where the hardware lacks them, and the copy case
        // always runs.
        if (c.framebufferObjects && !driver().hasFeature(DriverFeature::FramebufferObject))
            continue;
        driver().enableFeature(DriverFeature::FramebufferObject, c.framebufferObjects);
        ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
        CRefHandle<IDriverTexture> target(driver().renderTargetTexture(CSizeI(16, 8), ColorFormat::A8R8G8B8));
        ASSERT_TRUE(target);
        EXPECT_TRUE(target->isRenderTarget());
        // A render target has no mipmaps even though the CreateMipMaps flag, checked just below,
        // is still on.
        EXPECT_FALSE(target->hasMipMaps());
        EXPECT_EQ(target->size(), CSizeI(16, 8));
        EXPECT_TRUE(driver().textureFlag(TextureFlag::CreateMipMaps));
        paintTarget(driver(), target.get());
        // After paintTarget, the render target size is the screen's again.
        EXPECT_EQ(driver().renderTargetSize(), CSizeI(ScreenWidth, ScreenHeight));

        // Top row first, as every lock.
        const void* data = target->lock(true);
        ASSERT_NE(data, nullptr);
        // (7, 3) is the red block's last texel, while (8, 3) just right of it and (0, 7) below it
        // are blue.
        EXPECT_EQ(texelAt(data, target->pitch(), 0, 0), CColor(255, 255, 0, 0));
        EXPECT_EQ(texelAt(data, target->pitch(), 7, 3), CColor(255, 255, 0, 0));
        EXPECT_EQ(texelAt(data, target->pitch(), 8, 3), CColor(255, 0, 0, 255));
        EXPECT_EQ(texelAt(data, target->pitch(), 0, 7), CColor(255, 0, 0, 255));
        target->unlock();

        // Drawn on the screen the right way up.
        ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
        CRefHandle<CImageTexture> content = wrapTexture(target.get());
        driver().quadBatch()->begin();
        addQuad(driver(), spriteMaterial(MaterialType::SpriteColorModulate, content.get()), 32, 32, 16, 8,
                CColor(0xFFFFFFFF));
        driver().quadBatch()->end();
        CRefHandle<CPixelImage> shot = screenshot();
        // The quad is placed at (32, 32) with size 16 x 8, so its last pixel is (32 + 15, 32 + 7)
        // = (47, 39), and red at the top with blue at that corner shows the target is not upside
        // down.
        EXPECT_EQ(shot->pixelAt(32, 32), CColor(255, 255, 0, 0));
        EXPECT_EQ(shot->pixelAt(47, 39), CColor(255, 0, 0, 255));
        // drawImagePart must give the same orientation as the quad batch, red at (0, 0) and blue
        // at (15, 7).
        driver().drawImagePart(target.get(), CVector2di(0, 0), CRectI(0, 0, 16, 8), nullptr, CColor(0xFFFFFFFF), false);
        shot = screenshot();
        EXPECT_EQ(shot->pixelAt(0, 0), CColor(255, 255, 0, 0));
        EXPECT_EQ(shot->pixelAt(15, 7), CColor(255, 0, 0, 255));
    }
}

TEST_F(CGLDriverTextureTest, RenderTargetsWithoutFramebufferObjectsFitTheScreen) {
    driver().enableFeature(DriverFeature::FramebufferObject, false);
    const struct {
        CSizeI asked;
        CSizeI given;
    } cases[] = {
        {{30, 20}, {30, 20}},
        {{100, 30}, {ScreenWidth, 30}},
        // Powers of two stay powers of two after the cut to the screen.
        {{128, 128}, {64, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.asked.width << " x " << c.asked.height);
        CRefHandle<IDriverTexture> target(driver().renderTargetTexture(c.asked, ColorFormat::R16F));
        ASSERT_TRUE(target);
        EXPECT_EQ(target->size(), c.given);
        // The R16F format asked for is given as A8R8G8B8 on this path.
        EXPECT_EQ(target->colorFormat(), ColorFormat::A8R8G8B8);
    }
}

TEST_F(CGLDriverTextureTest, RenderTargetSwitchesResizeThe2DProjection) {
    if (!driver().hasFeature(DriverFeature::FramebufferObject))
        GTEST_SKIP() << "No framebuffer objects.";
    CRefHandle<IDriverTexture> target(driver().renderTargetTexture(CSizeI(8, 8), ColorFormat::A8R8G8B8));
    ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    (void)driver().apply2DStates(); // the screen's projection is current
    ASSERT_TRUE(driver().setRenderTarget(target.get(), true, true, CColor(255, 0, 0, 255)));
    EXPECT_EQ(driver().renderTargetSize(), CSizeI(8, 8));
    driver().applyMaterial(spriteMaterial(MaterialType::Solid, nullptr));
    driver().fillRect(CColor(255, 0, 255, 0), CRectI(0, 0, 8, 8), nullptr);
    ASSERT_TRUE(driver().setRenderTarget(static_cast<IDriverTexture*>(nullptr), false, false, CColor(0)));
    const void* data = target->lock(true);
    // Texel (7, 7) is green only if the 8 x 8 fill reached the target's far corner, that is if the
    // projection followed the switch to the target's size.
    EXPECT_EQ(texelAt(data, target->pitch(), 7, 7), CColor(255, 0, 255, 0));
    target->unlock();
}

TEST_F(CGLDriverTextureTest, LeavingARenderTargetGivesTheScreenItsWholeViewportBack) {
    CRefHandle<IDriverTexture> target(driver().renderTargetTexture(CSizeI(8, 8), ColorFormat::A8R8G8B8));
    ASSERT_TRUE(target);
    ASSERT_TRUE(driver().beginFrame(true, true, CColor(0xFF000000), nullptr, nullptr));
    ASSERT_TRUE(driver().setRenderTarget(target.get(), true, true, CColor(0xFF000000)));
    // The viewport is narrowed to 4 x 4 while the target is current.
    driver().setViewportRect(CRectI(0, 0, 4, 4));
    ASSERT_TRUE(driver().setRenderTarget(static_cast<IDriverTexture*>(nullptr), false, false, CColor(0)));
    // Leaving the target restores the viewport to the whole screen, not to the 4 x 4 rectangle
    // last set.
    EXPECT_EQ(driver().viewportRect(), CRectI(0, 0, ScreenWidth, ScreenHeight));
    driver().applyMaterial(spriteMaterial(MaterialType::Solid, nullptr));
    driver().fillRect(CColor(255, 0, 255, 0), CRectI(0, 0, ScreenWidth, ScreenHeight), nullptr);
    // Both corners of the screen are filled, so the viewport covers all of it.
    EXPECT_EQ(pixel(ScreenWidth - 1, ScreenHeight - 1), CColor(255, 0, 255, 0));
    EXPECT_EQ(pixel(0, 0), CColor(255, 0, 255, 0));
}

TEST_F(CGLDriverTextureTest, ReleasingTheCurrentTargetSendsDrawingBackToTheScreen) {
    CRefHandle<IDriverTexture> target(driver().renderTargetTexture(CSizeI(8, 8), ColorFormat::A8R8G8B8));
    ASSERT_TRUE(driver().setRenderTarget(target.get(), true, true, CColor(0xFF000000)));
    // The handle is released while the target is still current, so the driver has to drop it as
    // its target.
    target.reset();
    EXPECT_EQ(driver().currentRenderTarget(), nullptr);
    EXPECT_EQ(driver().renderTargetSize(), CSizeI(ScreenWidth, ScreenHeight));
    ASSERT_TRUE(driver().beginFrame(true, true, CColor(255, 1, 2, 3), nullptr, nullptr));
    // The clear reaches the screen's far corner, so drawing went back to the full screen.
    EXPECT_EQ(pixel(ScreenWidth - 1, ScreenHeight - 1), CColor(255, 1, 2, 3));
}

TEST_F(CGLDriverTextureTest, RenderTargetKinds) {
    // The log capture collects the driver's messages while it lives, so the check below can search
    // them.
    LogCapture log;
    // The integer form refuses 1 and logs that a texture must be passed instead; 0 is accepted and
    // 2 is refused.
    EXPECT_FALSE(driver().setRenderTarget(1, true, true, CColor(0)));
    EXPECT_TRUE(log.contains("For render textures call setRenderTarget with the actual texture"));
    EXPECT_TRUE(driver().setRenderTarget(0, true, true, CColor(0xFF000000)));
    EXPECT_FALSE(driver().setRenderTarget(2, true, true, CColor(0xFF000000)));
}

} // namespace
