#pragma once

#include <cstdint>

// Why the town hall refuses a player's command. Each command checks its
// rules in its own order (GTownHallOperations.h) and names the first one
// broken; None when the command can be given.
enum class GRefusal : uint8_t {
    None,           // the command can be given
    Unavailable,    // nothing to give it to: no place, type, item, offer or record, or a place of another kind
    Busy,           // the place works at a task already (a place by the road: it is not waiting for the
                    // player); a worker order is on its way
    NotInLevel,     // the level does not allow it: forbidden here, or only from a later level on
    NotDestroyable, // the type may never be pulled down
    Damaged,        // the building is broken or dirty: mended first
    NotReady,       // the feature runs or recharges
    Uncancellable,  // the task runs to its end: a production or a feature
    Upgraded,       // the building has a unique upgrade already
    Leaving,        // the train has had its one trade, or is on its way out
    Unreachable,    // the workers cannot walk to the place
    NoServices,     // the place's own type lacks a service it requires
    NoRailway,      // a station where no railway passes: no train would stop
    NoLicence,      // no other place serves the new type with a service it requires
    WorkerRoom,     // the town has no room for more workers: more guests first
    WorkerCap,      // the town holds the most workers a level can
    Money,          // the store lacks the Money of the cost
    Materials,      // ... its Materials
    Gold,           // ... its Gold
    Workers,        // the rest of the cost: the free workers
    Goods,          // the store lacks goods to sell other than Materials and Gold
    NotOffered,     // the play screen offers no such command there now
};

// Whether only the stock stands in the way (Money, Materials, Gold, the
// free workers or the goods): the command can be given once enough comes
// in.
[[nodiscard]] constexpr bool waitsForStock(GRefusal refusal) {
    return refusal == GRefusal::Money || refusal == GRefusal::Materials || refusal == GRefusal::Gold ||
           refusal == GRefusal::Workers || refusal == GRefusal::Goods;
}
