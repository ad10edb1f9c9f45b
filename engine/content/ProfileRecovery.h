#pragma once

#include "engine/content/ProfileReadReport.h"
#include "engine/content/ProfileSets.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// What a damaged file is read as.
struct ProfileRecovery {
    // The sets the file is read as.
    ProfileSets sets;
    // What it was read as (its outcome and mend), and what is told.
    ProfileReadReport report;
    // Lines passed over as damaged, the realigning of moved bytes, for the
    // log.
    uint32_t damagedLines = 0;
    bool realigned = false;
    // A one-byte mend changed a single bit.
    bool oneBit = false;
};

// What else tells what a damaged file held: its save before (its sets, read
// whole), and the values the application gives a new player and the shared
// set, whose names tell a player's values from the shared set's.
struct RecoveryHints {
    // The save before's sets, asked for only where a reading needs them
    // (null: none stands, or none was given).
    std::function<const ProfileSets*()> before;
    const CProfileParameters* sharedDefaults = nullptr;
    const CProfileParameters* playerDefaults = nullptr;
};

// Reads the damaged stored file `stored` (its check value fails, and it is
// no plain XML) scrambled with `key`. In order:
//  - mends the check value makes sure: a line end a tool put after the
//    check value or took from its end, damage of the check value alone, one
//    to three bytes taken out of or put into the start every body starts
//    with, one byte it locates where the body showed the damage (or where
//    the mended set is the save before's), line ends a tool rewrote, a
//    text-mode copy's line ends it chooses back, line ends over a byte the
//    damage made one of them or beside one damaged byte;
//  - without a save before, one byte the check value locates where every
//    line read whole, mended where the mend keeps every set the file shows
//    and the file is small enough that the check value is seldom fooled;
//  - then the file is read line by line (bytes a tool or the damage moved
//    set back in place); with a save before, the sets the damage touched
//    are taken from it, and where the check value confirms that reading,
//    it is the file as saved;
//  - else what the damage cannot have touched is read from the file, and
//    the rest from the save before; a player the save before holds and the
//    file does not comes back, named, as nothing but the check value shows
//    that the person removed it.
// What the player is told follows from what was read, whatever way read
// it: compared with the save before and with the sets the damaged file
// shows (ProfileReadReport). Damage that reads whole is damage: a run of
// the key's own bytes (what zeros, or any one byte, stored over the file
// read as) is a damaged line.
[[nodiscard]] ProfileRecovery recoverProfileFile(const std::vector<uint8_t>& stored, std::string_view key,
                                                 bool userFile, const RecoveryHints& hints);
