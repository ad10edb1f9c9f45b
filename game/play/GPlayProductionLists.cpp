// The play screen's production lists: the materials and gold pages' orders
// and their hint lines.

#include "game/play/GPlayProductionLists.h"

#include "engine/core/CString.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TextNode.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/config/GResources.h"
#include "game/config/LevelConfiguration.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayOffers.h"
#include "game/play/IPlayScreen.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <cmath>

using namespace playscene;

namespace {

// The offer of the list element under the pointer; null when the pointer is
// on no element of `list`.
const ProduceItemOffer* offerUnder(const ListNode* list, const BaseNode* hovered) {
    // The element of item i is looked up at its slot (itemToSlot), not at index i. The
    // dynamic_cast gives null for an item that holds some other object or none.
    if (!list || !hovered)
        return nullptr;
    for (int32_t i = 0; i < list->getItemsCount(); ++i)
        if (list->getElement(list->itemToSlot(i)) == hovered)
            return dynamic_cast<const ProduceItemOffer*>(list->getItemObject(i));
    return nullptr;
}

} // namespace

// Copies only the fields the lists and hints read; any other GProduceItemConfig fields keep the
// values the base's default construction gives them.
ProduceItemOffer::ProduceItemOffer(const GProduceItemConfig& item) {
    Name = item.Name;
    Workers = item.Workers;
    Time = item.Time;
    RequiredResources = item.RequiredResources;
    ProducedResources = item.ProducedResources;
}

void GPlayProductionLists::bind(BaseNode* resourcesPage, BaseNode* materialsPage, BaseNode* goldPage) {
    m_resourcesPage = resourcesPage;
    m_materialsPage = materialsPage;
    m_materialsHintText = childAs<TextNode>(materialsPage, "HintText");
    m_materialsList = childAs<ListNode>(materialsPage, "MaterialsList");
    m_goldPage = goldPage;
    m_goldHintText = childAs<TextNode>(goldPage, "HintText");
    m_goldList = childAs<ListNode>(goldPage, "GoldList");
}

void GPlayProductionLists::updateMaterialsList() {
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    const GBuildingConfig* type = typeOf(building);
    // Only a Produce building has a materials page to update. For any other focus, or where a node
    // or the level's configuration is missing, the list is left as it stands.
    if (!m_materialsPage || !m_materialsList || !m_materialsHintText || !m_screen.getLevelConfiguration() || !type ||
        type->Kind != GBuildingType::Produce)
        return;
    // The Destroy button is visible only where the town hall lists Destroy at the building, and it
    // is enabled only where the town hall would give it.
    if (auto* destroy = childAs<ButtonNode>(m_materialsPage, "DestroyButton")) {
        const Offer offer = offerOf(m_screen.getPlayTownHall(), GPlayerCommand::Destroy, building);
        destroy->setVisible(offer.shown);
        destroy->setEnabled(offer.enabled);
    }
    m_screen.fillBuildingInfo(child(m_resourcesPage, "BuildingInfoNode"), type, building, nullptr);
    // The items are enabled before updateElements redraws them and fitEntryTexts runs after that.
    // The hint comes last: with null, updateMaterialsHint finds the hovered order itself.
    enableOrders(m_materialsList, building);
    m_materialsList->updateElements();
    fitEntryTexts(m_materialsList);
    updateMaterialsHint(nullptr);
}

void GPlayProductionLists::enableOrders(ListNode* list, IPlayBuilding* building) {
    // The town hall lists the orders it offers, each enabled where the
    // building stands whole and idle, can be worked at and the order paid.
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    // Each filled item asks for Produce with its own index, which fillProductionList made equal to
    // the command's index into the type's ProduceItems. Empty items are skipped and keep whatever
    // enabled state they had.
    for (int32_t i = 0; i < list->getItemsCount(); ++i) {
        if (!list->getItemObject(i))
            continue;
        GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::Produce, building);
        wanted.index = i;
        list->setItemEnabled(i, offerOf(townHall, wanted).enabled);
    }
}

void GPlayProductionLists::updateProductionHint(TextNode* text, const ProduceItemOffer* item, const char* produceKey,
                                                const char* cantProduceKey, const char* tabKey) {
    if (!text || !dictionary())
        return;
    const ControlNode* hovered = m_screen.getHoveredControl();
    // With nothing under the pointer the line is the tab's own hint.
    if (!hovered) {
        text->setText(translated(tabKey));
        return;
    }
    const bool enabled = hovered->isEnabled();
    if (isNamed(hovered, "DestroyButton")) {
        setLineOf(text, destroyLine(m_screen.getPlayTownHall(), m_screen.getFocusedBuilding(), enabled));
    } else if (item) {
        // The time it takes at the level's delivery rate.
        const LevelConfiguration* configuration = m_screen.getLevelConfiguration();
        // productionTime gets the level's modifiers, or null when there is no configuration.
        const int time = item->productionTime(configuration ? &configuration->ModifierValues : nullptr);
        // A greyed order says why, as the town hall answers it.
        const CStringW why = enabled ? CStringW() : refusalHint(orderRefusal(item), "Btn_Order");
        // Example: an enabled order for 5 workers shows the produce line with 5 and its time. A
        // disabled one shows the refusal hint where refusalHint has text for it, else the
        // can't-produce line with 5.
        if (enabled)
            text->setText(formatted(produceKey, groupedNumber(item->Workers), secondsText(time)));
        else if (!why.empty())
            text->setText(why);
        else
            text->setText(formatted(cantProduceKey, groupedNumber(item->Workers)));
    } else {
        // A control without an offer: the page's own line, never a text
        // waiting for its numbers.
        text->setText(translated(tabKey));
    }
}

// Both lists are searched by identity, so a hover on either page is covered. An item found in
// neither list gives NotOffered, and so does a missing town hall, through offerOf's default Offer.
GRefusal GPlayProductionLists::orderRefusal(const ProduceItemOffer* item) const {
    // The order's place in the lists is its place in the building's list.
    for (const ListNode* list : {m_materialsList, m_goldList})
        for (int32_t i = 0; list && i < list->getItemsCount(); ++i)
            if (list->getItemObject(i) == item) {
                GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::Produce, m_screen.getFocusedBuilding());
                wanted.index = i;
                return offerOf(m_screen.getPlayTownHall(), wanted).refusal;
            }
    return GRefusal::NotOffered;
}

void GPlayProductionLists::updateMaterialsHint(const ProduceItemOffer* item) {
    // With no item given, the order under the pointer is used.
    if (!item)
        item = offerUnder(m_materialsList, m_screen.getHoveredControl());
    updateProductionHint(m_materialsHintText, item, "Hint_MaterialsProduce", "Hint_MaterialsCantProduce",
                         "Hint_MaterialsTab");
}

void GPlayProductionLists::updateGoldHint(const ProduceItemOffer* item) {
    if (!item)
        item = offerUnder(m_goldList, m_screen.getHoveredControl());
    updateProductionHint(m_goldHintText, item, "Hint_GoldProduce", "Hint_GoldCantProduce", "Hint_GoldTab");
}

void GPlayProductionLists::fillProductionList(ListNode* list, CName resource, const char* dataPrefix) {
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    const GBuildingConfig* type = typeOf(building);
    const LevelConfiguration* configuration = m_screen.getLevelConfiguration();
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    CDictionary* dict = dictionary();
    if (!type || !configuration || !townHall || !dict)
        return;
    // The list gets one item per produce item of the building's type, so item i lines up with
    // ProduceItems[i] and with the command index the town hall uses.
    const int count = int(type->ProduceItems.size());
    list->setItemsCount(count);
    // The orders the town hall lists, each in its place of the building's
    // own list (an order that yields nothing is not offered: its item stays
    // empty).
    CArray<GPlayerCommand> offered;
    townHall->listCommandsAt(building, offered);
    for (const GPlayerCommand& command : offered) {
        const int i = command.index;
        // Skips commands of other kinds, commands without an item, indexes outside the list and
        // items that produce nothing of `resource`. For example, with 3 produce items an index of
        // 3 is dropped.
        if (command.kind != GPlayerCommand::Produce || !command.item || i < 0 || i >= count ||
            command.item->ProducedResources.find(resource) == command.item->ProducedResources.end())
            continue;
        CRefHandle<ProduceItemOffer> offer(new ProduceItemOffer(*command.item));
        // What the town hall pays and gets for it, as the world counts them.
        GResourceMap cost;
        GResourceMap yield;
        // The shown figures come from the town hall, not from the config. A resource missing from
        // yield, or Money missing from cost, shows as 0.
        townHall->getProductionFigures(offer.get(), cost, yield);
        auto found = yield.find(resource);
        const int amount = found == yield.end() ? 0 : found->value;
        auto money = cost.find(nameIdMoney());
        const int price = money == cost.end() ? 0 : money->value;
        list->setItemText(i, 0, groupedNumber(amount));
        list->setItemText(i, 1, moneyText(price));
        list->setItemObject(i, offer.get());
        // numberedName gets i + 1, so the first item is numbered 1.
        list->setItemData(i, numberedName(dataPrefix, i + 1));
    }
}

void GPlayProductionLists::fillGoldList() {
    const GBuildingConfig* type = typeOf(m_screen.getFocusedBuilding());
    // Only a gold mine's list is filled.
    if (!m_goldPage || !m_goldList || !m_goldHintText || !isGoldMine(type))
        return;
    fillProductionList(m_goldList, nameIdGold(), "Game_GoldButton");
}

void GPlayProductionLists::fillMaterialsList() {
    const GBuildingConfig* type = typeOf(m_screen.getFocusedBuilding());
    if (!m_materialsPage || !m_materialsList || !m_materialsHintText || !type || type->Kind != GBuildingType::Produce)
        return;
    fillProductionList(m_materialsList, nameIdMaterials(), "Game_MaterialsButton");
}

void GPlayProductionLists::refreshGoldTab() {
    const LevelConfiguration* configuration = m_screen.getLevelConfiguration();
    if (!m_goldPage || !m_goldList || !m_goldHintText || !configuration)
        return;
    const float goldM = configuration->ModifierValues.GoldM;
    // The list is refilled only when GoldM differs by more than 0.001 from the cached value; the
    // cache starts at 1.0. Example: cached 1.0 and GoldM 1.5 differ by 0.5, so the list is
    // refilled and 1.5 is cached. A GoldM of 1.0 on the first refresh refills nothing.
    if (std::fabs(getCachedGoldMultiplier() - goldM) > 0.001f) {
        setCachedGoldMultiplier(goldM);
        fillGoldList();
    }
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    if (!building)
        return;
    if (BaseNode* info = child(m_resourcesPage, "BuildingInfoNode"))
        m_screen.fillBuildingInfo(info, building->getType(), building, nullptr);
    // The item count is set again from the focused building's type on every refresh, whether or
    // not the list was refilled.
    if (building->getType())
        m_goldList->setItemsCount(int32_t(building->getType()->ProduceItems.size()));
    // Same order as in updateMaterialsList: enable, redraw, fit the texts, then take the hint from
    // the pointer.
    enableOrders(m_goldList, building);
    m_goldList->updateElements();
    fitEntryTexts(m_goldList);
    updateGoldHint(nullptr);
}
