#pragma once

#include <cstdint>

// Run-time type ids of game classes that a group below the class's own looks
// for on the screen stack or in a scene file (it cannot include the class).
// Each class takes its TypeId from here, so every number is written once.
struct GameTypeIds {
    static constexpr int32_t GamePlayScene = 2016;         // game/play
    static constexpr int32_t LevelCompletedScene = 2019;   // game/screens
    static constexpr int32_t QuitConfirmationScene = 2021; // game/screens
    static constexpr int32_t RectangleNode = 2038;         // game/nodes
    static constexpr int32_t GameLevelScene = 2044;        // game/world
};
