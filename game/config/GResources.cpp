/*
 * Builds filtered resource maps and hands out the standard resource names, each interned once, on
 * its first call, through a function-local static.
 */
#include "game/config/GResources.h"

GResourceMap positiveAmounts(const GResourceMap& cost) {
    GResourceMap carried;
    for (const auto& entry : cost) {
        // Drops zeros and negatives, so {Materials: 3, Gold: 0} gives {Materials: 3}.
        if (entry.value > 0)
            carried.insert(entry.key, entry.value);
    }
    return carried;
}

CName nameIdMaterials() {
    static const CName name("Materials");
    return name;
}

CName nameIdGold() {
    static const CName name("Gold");
    return name;
}

CName nameIdMoney() {
    static const CName name("Money");
    return name;
}

CName nameIdWorkers() {
    static const CName name("Workers");
    return name;
}

CName nameIdGuests() {
    static const CName name("Guests");
    return name;
}

CName nameIdBurstMoney() {
    static const CName name("BurstMoney");
    return name;
}
