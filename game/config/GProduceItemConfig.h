#pragma once

#include "engine/core/CName.h"
#include "engine/core/CRefCounted.h"
#include "game/config/GResources.h"

class CXmlStreamReader;
struct GLevelModifierValues;

// One thing a building can produce: the workers and time it takes, what it
// consumes and what it yields ("Item" under "ProduceItems").
class GProduceItemConfig : public CRefCounted {
public:
    GProduceItemConfig() = default;

    // The children of the current "Item" element up to its end element.
    void readFromXml(CXmlStreamReader& reader);
    // A new item with the same values.
    [[nodiscard]] GProduceItemConfig* clone() const;

    // What making it costs the town hall: the RequiredResource, its Money
    // at the level's MaterialPriceM (the price the lists show). Without
    // values, the RequiredResource as it is.
    void getCost(GResourceMap& cost, const GLevelModifierValues* values) const;
    // What making it yields: the ProducedResource, its Gold at the level's
    // GoldM. Without values, the ProducedResource as it is.
    void getYield(GResourceMap& yield, const GLevelModifierValues* values) const;
    // The rate its Time counts down at: GoldDeliveryTimeM when it yields
    // Gold, else MaterialDeliveryTimeM when it yields Materials, else 1.
    [[nodiscard]] float deliveryFactor(const GLevelModifierValues* values) const;
    // About how many ms making it takes at that rate: Time / rate (Time for
    // a rate not above 0).
    [[nodiscard]] int productionTime(const GLevelModifierValues* values) const;

    CName Name;
    // An item that does not give them takes one worker for five seconds.
    int Workers = 1;
    int Time = 5000;
    GResourceMap RequiredResources;
    GResourceMap ProducedResources;

protected:
    ~GProduceItemConfig() override;
};
