#pragma once

#include <cstdint>

// How many pixels a picture of a screen may differ in from its reference
// (beyond 12 shades a channel): the drawing is the same from run to run and
// build to build, so this takes in no more than a rasteriser's stray edge
// pixel here and there; a missing or moved sprite of 30 x 30 exceeds it.
inline constexpr uint32_t kPictureDifferenceBudget = 300;
