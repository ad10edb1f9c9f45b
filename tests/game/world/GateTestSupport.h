#pragma once

// The world's tests give a player's commands by kind and place, each through
// the town hall's gate as the list of its place holds it (giveCommand): a
// start answers whether the command was given.

#include "game/config/GBuildingConfig.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GTownHallOperations.h"

#include <cstdint>

inline bool startBuild(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* type) {
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::Build, place);
    command.type = type;
    return giveCommand(townHall, command);
}

inline bool startLevelUp(GMajorOfficeNode& townHall, GBuildingNode* place, GBuildingConfig* next) {
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::LevelUp, place);
    command.type = next;
    return giveCommand(townHall, command);
}

inline bool startUniqueUpgrade(GMajorOfficeNode& townHall, GBuildingNode* place, CName upgradeType) {
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::UniqueUpgrade, place);
    command.upgradeType = upgradeType;
    return giveCommand(townHall, command);
}

// Produces the building's own order `item`, named by its place in the
// building's list.
inline bool startProduction(GMajorOfficeNode& townHall, GBuildingNode* place, GProduceItemConfig* item) {
    const GBuildingConfig* type = place ? place->getType() : nullptr;
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::Produce, place);
    command.item = item;
    for (uint32_t i = 0; type && i < type->ProduceItems.size(); ++i)
        if (type->ProduceItems[i].get() == item)
            command.index = int(i);
    return command.index >= 0 && giveCommand(townHall, command);
}

inline bool startFeature(GMajorOfficeNode& townHall, GBuildingNode* place, int index) {
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::Feature, place);
    command.index = index;
    return giveCommand(townHall, command);
}

// Pulling down, repairing, restoring, calling a task back, clearing a place
// by the road and sending the guide name nothing but the place.
inline bool startDestroy(GMajorOfficeNode& townHall, GBuildingNode* place) {
    return giveCommand(townHall, GPlayerCommand::at(GPlayerCommand::Destroy, place));
}
inline bool startRepair(GMajorOfficeNode& townHall, GBuildingNode* place) {
    return giveCommand(townHall, GPlayerCommand::at(GPlayerCommand::Repair, place));
}
inline bool startRestore(GMajorOfficeNode& townHall, GBuildingNode* place) {
    return giveCommand(townHall, GPlayerCommand::at(GPlayerCommand::Restore, place));
}
inline bool startCancel(GMajorOfficeNode& townHall, GBuildingNode* place) {
    return giveCommand(townHall, GPlayerCommand::at(GPlayerCommand::Cancel, place));
}
inline bool startClear(GMajorOfficeNode& townHall, GBuildingNode* location) {
    return giveCommand(townHall, GPlayerCommand::at(GPlayerCommand::Clear, location));
}
inline bool startGuide(GMajorOfficeNode& townHall, GBuildingNode* location) {
    return giveCommand(townHall, GPlayerCommand::at(GPlayerCommand::Guide, location));
}

// Orders the offer's workers at the town hall's worker list.
inline bool orderWorkers(GMajorOfficeNode& townHall, const GWorkerOffer* offer) {
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::Hire, &townHall);
    command.offer = offer;
    return giveCommand(townHall, command);
}

// Takes the offer `index` of `train`, standing at `station`.
inline bool startTrade(GMajorOfficeNode& townHall, GBuildingNode* station, BaseNode* train, int index) {
    GPlayerCommand command = GPlayerCommand::at(GPlayerCommand::Trade, station);
    command.train = train;
    command.index = index;
    return giveCommand(townHall, command);
}
