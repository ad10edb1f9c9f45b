/*
 * Reads the "Item" children of an RRStationItems element into lists chosen by whether the item is
 * a sale and whether it trades materials or Gold, then sorts each list by amount.
 */
#include "game/config/RRStationItems.h"

#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"
#include "game/config/GResources.h"

RRStationItems::~RRStationItems() = default;

void RRStationItems::readFromXml(CXmlStreamReader& reader) {
    // Every list is emptied first, so a second read replaces the items instead of adding to them.
    for (CArray<GRRStationItem>& list : m_lists)
        list.clear();
    readChildElements(reader, u"RRStationItems", [this](CXmlStreamReader& r) {
        if (!(r.nodeName() == u"Item"))
            return;
        GRRStationItem item;
        const GIntRange money = attributeIntRange(r, "MoneyRange");
        item.moneyMinimum = money.min;
        item.moneyMaximum = money.max;
        item.Template = attributeName(r, "Template");
        item.sale = r.attribute("Type") == u"Sale";
        const int materials = checkedAttributeInt(r, "Materials", 0, CStringW(u"RRStationItems Item Materials"));
        // A Materials count that is 0, missing or negative makes a Gold item, and only then is the
        // Gold attribute read for its amount.
        const bool tradesMaterials = materials >= 1;
        item.resource = tradesMaterials ? nameIdMaterials() : nameIdGold();
        item.amount =
            tradesMaterials ? materials : checkedAttributeInt(r, "Gold", 0, CStringW(u"RRStationItems Item Gold"));
        // Gold items sit one list past their materials list. For example, a Type "Sale" item with
        // Materials 0 and Gold 200 goes to SaleMaterials + 1.
        m_lists[(item.sale ? SaleMaterials : Materials) + (tradesMaterials ? 0 : 1)].push_back(item);
    });
    // Within each list, amounts run in ascending order.
    for (CArray<GRRStationItem>& list : m_lists)
        heapSort(list.data(), list.size(),
                 [](const GRRStationItem& a, const GRRStationItem& b) { return a.amount < b.amount; });
}
