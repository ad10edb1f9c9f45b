/*
 * Reads one producible item from XML and works out its level-adjusted cost, yield and duration.
 * The getters start from the stored values and, when modifier values are given, change only Money,
 * Gold or the time rate, so the item itself stays unchanged.
 */
#include "game/config/GProduceItemConfig.h"

#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"
#include "game/config/GLevelModifierValues.h"

#include <cmath>

GProduceItemConfig::~GProduceItemConfig() = default;

void GProduceItemConfig::readFromXml(CXmlStreamReader& reader) {
    // Children with unknown names are skipped, and a repeated element overwrites the value read
    // before it.
    readChildElements(reader, u"Item", [this](CXmlStreamReader& r) {
        const CStringW& name = r.nodeName();
        if (name == u"Workers")
            Workers = valueInt(r);
        else if (name == u"Time")
            Time = valueInt(r);
        else if (name == u"Name")
            Name = valueName(r);
        else if (name == u"RequiredResource")
            RequiredResources[attributeName(r, "Name")] = valueInt(r);
        else if (name == u"ProducedResource")
            ProducedResources[attributeName(r, "Name")] = valueInt(r);
    });
}

GProduceItemConfig* GProduceItemConfig::clone() const {
    GProduceItemConfig* copy = new GProduceItemConfig;
    copy->Name = Name;
    copy->Workers = Workers;
    copy->Time = Time;
    copy->RequiredResources = RequiredResources;
    copy->ProducedResources = ProducedResources;
    return copy;
}

void GProduceItemConfig::getCost(GResourceMap& cost, const GLevelModifierValues* values) const {
    // Replaces whatever the caller's map held; only Money is repriced afterwards.
    cost = RequiredResources;
    if (!values)
        return;
    if (auto money = cost.find(nameIdMoney()); money != cost.end())
        money->value = values->materialPrice(money->value);
}

void GProduceItemConfig::getYield(GResourceMap& yield, const GLevelModifierValues* values) const {
    yield = ProducedResources;
    if (!values)
        return;
    if (auto gold = yield.find(nameIdGold()); gold != yield.end())
        gold->value = values->goldYield(gold->value);
}

float GProduceItemConfig::deliveryFactor(const GLevelModifierValues* values) const {
    if (!values)
        return 1.0f;
    // Gold is tested first, so an item that yields both Gold and Materials runs at the gold rate.
    if (ProducedResources.contains(nameIdGold()))
        return values->GoldDeliveryTimeM;
    if (ProducedResources.contains(nameIdMaterials()))
        return values->MaterialDeliveryTimeM;
    return 1.0f;
}

int GProduceItemConfig::productionTime(const GLevelModifierValues* values) const {
    const float factor = deliveryFactor(values);
    // This also catches NaN, zero and negative rates, which fall back to the unscaled Time.
    if (!(factor > 0.0f))
        return Time;
    // For example, Time 5000 at factor 2 gives 2500 and at factor 0.5 gives 10000; dividing in
    // double lets the clamp below catch results beyond the int range.
    const double ms = std::floor(double(Time) / double(factor));
    return ms >= double(INT_MAX) ? INT_MAX : (ms <= double(INT_MIN) ? INT_MIN : int(ms));
}
