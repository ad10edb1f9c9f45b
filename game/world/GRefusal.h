#pragma once

#include <cstdint>

// Why the town hall refuses a command at a place, in the order the player
// is told of it: the first that holds is the reason.
enum class GRefusal : uint8_t {
    None,        // the command can be given
    Unavailable, // no place, no type or item, or no town hall
    Unreachable, // the workers cannot walk to the place
    NoServices,  // the place's own type lacks a service it requires
    NoRailway,   // a station where no railway passes: no train would stop
    NoLicence,   // no other place serves the new type with a service it requires
    Money,       // the store lacks the Money of the cost
    Materials,   // ... its Materials
    Gold,        // ... its Gold
    Workers,     // the rest of the cost: the free workers (or another good it names)
};

// The build list's answer for one entry: why it cannot go up (None when it
// can), and whether the place lacks the licence for it. The licence is told
// apart from the reason: the entry shows a missing licence also where an
// earlier reason (an unreachable place) is the one the player is told.
struct GBuildListCheck {
    GRefusal refusal = GRefusal::None;
    bool noLicence = false;
};
