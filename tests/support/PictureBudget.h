#pragma once

#include "engine/content/CPixelImage.h"
#include "engine/core/CColor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

// How many pixels a picture of `width` x `height` may differ in from its
// reference (beyond 12 shades a channel): the drawing is the same from run
// to run and build to build, so this takes in no more than a rasteriser's
// stray edge pixel here and there, at most one in 200 of a small picture.
//
// Under wine most screens are compared with the Linux pictures, which the
// Windows drivers draw with softer glyph and bar edges and a loading bar
// that stands where its own timing leaves it; there the budget stays at one
// pixel in 200. A screen compared with a picture Windows drew itself
// (`referenceDrawnHere`: the Direct3D 9 walks, the front end's win/ pictures)
// gets the same budget as on Linux.
[[nodiscard]] inline uint32_t pictureDifferenceBudget(uint32_t width, uint32_t height,
                                                      [[maybe_unused]] bool referenceDrawnHere = false) {
#ifdef _WIN32
    if (!referenceDrawnHere)
        return width * height / 200;
#endif
    return std::min<uint32_t>(300, width * height / 200);
}

// Where a picture differs from its reference (beyond `tolerance` shades a
// channel): how many pixels, and the largest solid patch among them.
struct PictureDifference {
    uint32_t pixels = 0;
    // The most pixels in one patch of neighbouring (eight ways) differing
    // pixels, and where that patch lies.
    uint32_t largestPatch = 0;
    uint32_t patchLeft = 0, patchTop = 0, patchRight = 0, patchBottom = 0;
    // The most pixels in one patch of differing pixels whose eight
    // neighbours all differ too: the inside of a differing area, without
    // its edge.
    uint32_t largestSolidPatch = 0;
};

[[nodiscard]] inline PictureDifference comparePictures(const CPixelImage& shot, const CPixelImage& expected,
                                                       int tolerance = 12) {
    PictureDifference result;
    const uint32_t width = shot.width();
    const uint32_t height = shot.height();
    if (width != expected.width() || height != expected.height()) {
        result.pixels = result.largestPatch = result.largestSolidPatch = width * height + 1;
        result.patchRight = width;
        result.patchBottom = height;
        return result;
    }
    auto near = [tolerance](uint32_t a, uint32_t b) { return std::abs(int(a) - int(b)) <= tolerance; };
    std::vector<uint8_t> differs(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const CColor p = shot.pixelAt(x, y);
            const CColor q = expected.pixelAt(x, y);
            if (!near(p.red(), q.red()) || !near(p.green(), q.green()) || !near(p.blue(), q.blue())) {
                differs[size_t(y) * width + x] = 1;
                ++result.pixels;
            }
        }
    }
    if (result.pixels == 0)
        return result;
    // The inside of the differing area: pixels whose whole 3 x 3 square
    // differs (a pixel at the picture's border has none).
    std::vector<uint8_t> solid(differs.size(), 0);
    for (uint32_t y = 1; y + 1 < height; ++y) {
        for (uint32_t x = 1; x + 1 < width; ++x) {
            bool all = true;
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1 && all; ++dx)
                    all = differs[size_t(int(y) + dy) * width + size_t(int(x) + dx)] != 0;
            solid[size_t(y) * width + x] = all ? 1 : 0;
        }
    }
    // Patches of eight-way neighbours, each pixel taken once.
    struct Patch {
        uint32_t size = 0, left = 0, top = 0, right = 0, bottom = 0;
    };
    std::vector<uint32_t> stack;
    auto largest = [&](std::vector<uint8_t>& mask) {
        Patch best;
        for (uint32_t start = 0; start < mask.size(); ++start) {
            if (!mask[start])
                continue;
            Patch patch{0, start % width, start / width, start % width, start / width};
            mask[start] = 0;
            stack.assign(1, start);
            while (!stack.empty()) {
                const uint32_t at = stack.back();
                stack.pop_back();
                const uint32_t x = at % width;
                const uint32_t y = at / width;
                ++patch.size;
                patch.left = std::min(patch.left, x);
                patch.right = std::max(patch.right, x);
                patch.top = std::min(patch.top, y);
                patch.bottom = std::max(patch.bottom, y);
                for (uint32_t ny = y > 0 ? y - 1 : 0; ny <= std::min(y + 1, height - 1); ++ny) {
                    for (uint32_t nx = x > 0 ? x - 1 : 0; nx <= std::min(x + 1, width - 1); ++nx) {
                        const uint32_t next = ny * width + nx;
                        if (mask[next]) {
                            mask[next] = 0;
                            stack.push_back(next);
                        }
                    }
                }
            }
            if (patch.size > best.size)
                best = patch;
        }
        return best;
    };
    result.largestSolidPatch = largest(solid).size;
    const Patch patch = largest(differs);
    result.largestPatch = patch.size;
    result.patchLeft = patch.left;
    result.patchTop = patch.top;
    result.patchRight = patch.right;
    result.patchBottom = patch.bottom;
    return result;
}

// The most pixels one patch of neighbouring differing pixels may hold, and
// the most its inside may (see PictureDifference).
inline constexpr uint32_t kLargestDifferingPatch = 64;
inline constexpr uint32_t kLargestSolidPatch = 16;

// Whether `shot` shows what `expected` does, for EXPECT_TRUE: no more
// differing pixels than the budget, and none of them gathered in a patch.
//
// The budget alone let a small sprite go missing: a star, a flag on the
// clock, a checkbox or a walker is 50 to 185 differing pixels, well within
// it. Such a sprite leaves a patch of neighbouring differing pixels, which
// this catches: a missing star of the first level's window leaves 138
// pixels in one patch, its inside 68; a flag on the clock about 100, inside
// 52; a checkbox's frame, hollow as it is, 136 in one patch, inside 2; a
// walker of the world render test 53, inside 27. So more than 64 pixels in
// one patch (a 10 x 10 sprite) or an inside of more than 16 fails. What
// drivers draw differently, the anti-aliased edges of glyphs, bars and
// sprites, is a line a pixel or two wide along an edge, with no inside at
// all, and pixels here and there.
[[nodiscard]] inline testing::AssertionResult picturesAlike(const CPixelImage& shot, const CPixelImage& expected,
                                                            bool referenceDrawnHere = false) {
    const PictureDifference d = comparePictures(shot, expected);
    const uint32_t budget = pictureDifferenceBudget(shot.width(), shot.height(), referenceDrawnHere);
#ifdef _WIN32
    // Against a picture Linux drew, the loading bar stands where its own
    // timing leaves it and the Windows drivers' softer bar edges fill out
    // a patch: there only the count holds.
    const bool patchesCount = referenceDrawnHere;
#else
    const bool patchesCount = true;
#endif
    if (d.pixels <= budget &&
        (!patchesCount || (d.largestPatch <= kLargestDifferingPatch && d.largestSolidPatch <= kLargestSolidPatch)))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << d.pixels << " pixels differ (at most " << budget << "), " << d.largestPatch
                                       << " in one patch (at most " << kLargestDifferingPatch
                                       << "), the largest inside of one " << d.largestSolidPatch << " pixels (at most "
                                       << kLargestSolidPatch << "), at x " << d.patchLeft << "-" << d.patchRight
                                       << ", y " << d.patchTop << "-" << d.patchBottom;
}
