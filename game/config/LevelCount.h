#pragma once

#include <cstdint>

// How many levels the journey has (numbered 1 to kLevelCount; a profile keeps
// their indices, 0 to kLevelCount - 1). tools/assets reads the number from
// here too: a level more is this edit and the level's source.
inline constexpr int32_t kLevelCount = 48;
