#pragma once

#include <cstdint>

// Run-time type ids of game classes that code which cannot include the class
// looks for: a group below the class's own (on the screen stack or in a scene
// file), or a world class that tells its walkers and its derived places
// apart. Each class takes its TypeId from here, so every number is written
// once.
struct GameTypeIds {
    static constexpr int32_t GamePlayScene = 2016;         // game/play
    static constexpr int32_t LevelCompletedScene = 2019;   // game/screens
    static constexpr int32_t QuitConfirmationScene = 2021; // game/screens
    static constexpr int32_t RectangleNode = 2038;         // game/nodes
    static constexpr int32_t GameLevelScene = 2044;        // game/world
    static constexpr int32_t WorkerNode = 2062;            // game/world
    static constexpr int32_t GuideNode = 2063;             // game/world
    static constexpr int32_t StagecoachNode = 2064;        // game/world
    static constexpr int32_t BuildingNode = 2065;          // game/world
    static constexpr int32_t OnRoadLocationNode = 2066;    // game/world
    static constexpr int32_t MajorOfficeNode = 2067;       // game/world
    static constexpr int32_t TrainNode = 2068;             // game/world
};
