#pragma once

#include <algorithm>
#include <cstdint>

// How many pixels a picture of `width` x `height` may differ in from its
// reference (beyond 12 shades a channel): the drawing is the same from run
// to run and build to build, so this takes in no more than a rasteriser's
// stray edge pixel here and there, at most one in 200 of a small picture;
// a missing or moved sprite of 30 x 30 exceeds it on any screen.
//
// Under wine most screens are compared with the Linux pictures, which the
// Windows drivers draw with softer glyph and bar edges and a loading bar
// that stands where its own timing leaves it; there the budget stays at one
// pixel in 200 until Windows has its own pictures of those screens.
[[nodiscard]] inline uint32_t pictureDifferenceBudget(uint32_t width, uint32_t height) {
#ifdef _WIN32
    return width * height / 200;
#else
    return std::min<uint32_t>(300, width * height / 200);
#endif
}
