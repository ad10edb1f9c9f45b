/*
 * Helpers the driver tests share: they fill images pixel by pixel from a callback, wrap a driver
 * texture as image content, make unlit single-layer sprite materials, queue quads in the driver's
 * batch, and compare colours channel by channel within a tolerance. Rgba and its conversions turn
 * byte colours into fractions of one so a test can work out blending results, then round them back
 * to bytes.
 */
#include "tests/engine/video/DriverTestSupport.h"

#include "engine/core/CObjectName.h"
#include "engine/core/CStringW.h"
#include "engine/core/CVector2d.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/IGraphicsDriver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

CRefHandle<CPixelImage> makeImage(ColorFormat format, uint32_t width, uint32_t height,
                                  const std::function<CColor(uint32_t, uint32_t)>& color) {
    // The image gets an empty name; each pixel is set through putPixel in the image's own format.
    CRefHandle<CPixelImage> image(CPixelImage::create(CObjectName(), format, width, height));
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image->putPixel(x, y, color(x, y));
    return image;
}

CRefHandle<CImageTexture> wrapTexture(IDriverTexture* texture) {
    // The wrapper gets an empty name and an empty path.
    return CRefHandle<CImageTexture>(new CImageTexture(CObjectName(), CStringW(), texture));
}

Material spriteMaterial(int32_t type, CImageTexture* texture, bool bilinear) {
    Material material;
    material.materialType = type;
    material.lighting = false;
    // Only layer 0 is set; callers needing a second layer fill it in themselves.
    material.layers[0].texture = texture;
    material.layers[0].bilinear = bilinear;
    return material;
}

void addQuad(IGraphicsDriver& driver, const Material& material, float x, float y, float width, float height,
             CColor color) {
    // Corners go top left, top right, bottom right, bottom left, with texture coordinates in the
    // same order, so texel (0, 0) lands at the top-left corner.
    const std::array<CVector2d, 4> corners = {CVector2d(x, y), CVector2d(x + width, y),
                                              CVector2d(x + width, y + height), CVector2d(x, y + height)};
    const std::array<CVector2d, 4> coordinates = {CVector2d(0.0f, 0.0f), CVector2d(1.0f, 0.0f), CVector2d(1.0f, 1.0f),
                                                  CVector2d(0.0f, 1.0f)};
    driver.quadBatch()->addQuad(&material, corners, coordinates, 0.0f, color);
}

bool rgbNear(CColor a, CColor b, int tolerance) {
    auto close = [tolerance](uint32_t x, uint32_t y) { return std::abs(int(x) - int(y)) <= tolerance; };
    return close(a.red(), b.red()) && close(a.green(), b.green()) && close(a.blue(), b.blue());
}

uint32_t differingPixels(const CPixelImage& a, const CPixelImage& b, int tolerance) {
    // A size mismatch returns one more than the pixel count of `a`, more than any same-size
    // comparison can give; 4 x 4 against 2 x 2 returns 17.
    if (a.width() != b.width() || a.height() != b.height())
        return a.width() * a.height() + 1;
    uint32_t count = 0;
    for (uint32_t y = 0; y < a.height(); ++y) {
        for (uint32_t x = 0; x < a.width(); ++x) {
            if (!rgbNear(a.pixelAt(x, y), b.pixelAt(x, y), tolerance))
                ++count;
        }
    }
    return count;
}

Rgba toRgba(CColor c) {
    return {static_cast<float>(c.red()) / 255.0f, static_cast<float>(c.green()) / 255.0f,
            static_cast<float>(c.blue()) / 255.0f, static_cast<float>(c.alpha()) / 255.0f};
}

CColor toColor(const Rgba& c) {
    // Values are clamped to 0..1 and rounded to the nearest byte, so 0.5 becomes lround(127.5),
    // which is 128.
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return CColor(255, byte(c.r), byte(c.g), byte(c.b));
}
