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
