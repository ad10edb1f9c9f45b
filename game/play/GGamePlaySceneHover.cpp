// What the play screen shows while the pointer rests on the HUD or the level:
// the cost popup (GPlayCostHint), the build-list preview on the focused empty
// place, serve areas and the hint texts; and the refresh of the action tab on
// show.

#include "engine/core/CMat4.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventHovered.h"
#include "engine/scene/CEventUnhovered.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayFigures.h"
#include "game/world/GBuildingNode.h"

#include <algorithm>

using namespace playscene;

namespace {

// The order in which the build page's group hints are written.
constexpr int kHintOrder[4] = {0, 1, 3, 2};

// Returns the index into kBuildLists whose name the node carries, so 0 to 3 for the four build
// lists and -1 for anything else. Callers use the index both as the build group and as the
// argument to the build-page hint updates.
int buildListGroup(const BaseNode* node) {
    for (int g = 0; g < 4; ++g)
        if (isNamed(node, kBuildLists[g]))
            return g;
    return -1;
}

// True when the node carries the name of any entry in kGroupButtons.
bool isGroupButton(const BaseNode* node) {
    for (const char* name : kGroupButtons)
        if (isNamed(node, name))
            return true;
    return false;
}

bool isAnyOf(const BaseNode* node, std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (isNamed(node, name))
            return true;
    return false;
}

// getElement takes a slot, not an item index, so the item is first converted with itemToSlot. The
// node returned is what the cost popup anchors to and what markBuildingSeen receives.
BaseNode* elementOf(const ListNode* list, int32_t item) { return list->getElement(list->itemToSlot(item)); }

} // namespace

// ---------------------------------------------------------------------------
// The popup

// ---------------------------------------------------------------------------
// Controls

bool GGamePlayScene::onControlHovered(CEvent* event) {
    // The base scene gets the event first; when it consumes it, none of the branches below run.
    if (GBaseSceneNode::onControlHovered(event))
        return true;
    BaseNode* hovered = static_cast<CEventHovered*>(event)->getOnNode();
    // The popup is hidden on every hover, so each branch below starts from a hidden popup and
    // shows only its own figures. A branch that shows nothing leaves it hidden.
    m_costHint.hide();
    // Only buttons are remembered here; refreshCurrentTab later passes this control to the
    // building-tab and unique-upgrade hints.
    if (auto* button = nodeCast<ButtonNode>(hovered))
        m_hoveredControl = button;
    // While the level is paused, the hovered button is still recorded, but no hint, preview or
    // popup follows.
    if (m_level && m_level->isLevelPaused())
        return true;
    GBuildingNode* building = focusedBuilding();
    const GBuildingConfig* type = building ? building->getType() : nullptr;
    auto* control = nodeCast<ControlNode>(hovered);
    // Resting on the node the impending highlight belongs to zeroes its timer; the unhover handler
    // sets it back to HiglightImpendingTime.
    if (m_impendingShown && hovered && hovered == m_impendingFor)
        m_impendingTimer = 0;

    // The first entry of the type's Upgrades list is taken as the next level. The popup shows its
    // build cost and workers only when that config is found, but the tab hint and the stars are
    // updated either way.
    if (isNamed(hovered, "UpgradeButton")) {
        const ObjectsConfiguration* objects = objectsConfiguration();
        if (type && !type->Upgrades.empty()) {
            m_buildingPage.setHoveredUpgrade(objects ? objects->findBuilding(type->Upgrades[0]) : nullptr);
            if (m_buildingPage.getHoveredUpgrade()) {
                GResourceMap cost;
                building->getBuildCost(cost, m_buildingPage.getHoveredUpgrade());
                m_costHint.showCosts(hovered, cost, building->getBuildWorkers(m_buildingPage.getHoveredUpgrade()));
            }
        }
        m_buildingPage.updateBuildingTabHint(control);
        // The stars preview the next level.
        if (type)
            building->showLevelState(type->Level, false, 1);
        return true;
    }
    if (isNamed(hovered, "UniqUpgradeButton")) {
        m_buildingPage.updateBuildingTabHint(control);
        return true;
    }
    if (isAnyOf(hovered, {"UniqUp1Button", "UniqUp2Button"})) {
        // A button built from the Game_UpgradeButtonMarker template is consumed without any hint
        // or preview.
        if (!type || !control || control->getTemplateName() == CName("Game_UpgradeButtonMarker"))
            return true;
        const bool first = isNamed(hovered, "UniqUp1Button");
        const ObjectsConfiguration* objects = objectsConfiguration();
        const GUniqUpgradeConfig* upgrade =
            objects ? objects->findUniqUpgrade(CName(first ? "Up1" : "Up2"), type->Name) : nullptr;
        if (upgrade) {
            // The income or guests bonus preview is set only for an enabled button;
            // unhoverUniqueUpgrade clears it under the same condition, so the two stay paired.
            if (control->isEnabled()) {
                if (first)
                    building->setIncomeBonusPreview(upgrade->UniqUpIncomeBonus);
                else
                    building->setGuestsBonusPreview(upgrade->UniqUpGuestsBonus);
            }
            m_buildingPage.setUpgradeHoverShown(true);
            // The cost popup appears only while the building reports no unique upgrade for an
            // empty name.
            if (!building->hasUniqueUpgrade(CName()))
                m_costHint.showCosts(hovered, upgrade->Build.Resources, upgrade->Build.Workers);
        }
        m_buildingPage.updateUniqueUpgradeHint(control, upgrade);
        return true;
    }
    if (isNamed(hovered, "BackToBuildingButton")) {
        m_buildingPage.updateUniqueUpgradeHint(control, nullptr);
        return true;
    }
    if (isNamed(hovered, "RepairButton")) {
        m_buildingPage.updateBuildingTabHint(control);
        if (type) {
            GResourceMap cost;
            building->getRepairCost(cost);
            m_costHint.showCosts(hovered, cost, building->getRepairWorkers());
        }
        return true;
    }
    if (isNamed(hovered, "DestroyButton")) {
        // The current tab is rebuilt before the hint is written, so the hint describes the
        // refreshed page.
        refreshCurrentTab();
        m_buildingPage.updateBuildingTabHint(control);
        if (type) {
            GResourceMap cost;
            building->getDestroyCost(cost);
            m_costHint.showCosts(hovered, cost, building->getDestroyWorkers());
        }
        return true;
    }
    if (isNamed(hovered, "CustomServeButton")) {
        m_buildingPage.updateBuildingTabHint(control);
        return true;
    }
    if (isNamed(hovered, "BackToBuildButton")) {
        // The group hints are written in kHintOrder, so groups 0, 1, 3 and 2 in turn, with no
        // preview type and the focused building.
        for (int group : kHintOrder)
            m_buildList.updateBuildPageHint(group, m_buildPage, nullptr, building);
        return true;
    }
    if (isGroupButton(hovered)) {
        m_buildList.updateBuildGroupHint(hovered);
        return true;
    }
    if (isNamed(hovered, "SkipTutorialButton"))
        return true;
    // Returns false after showing the headquarters' other resources, so the event is reported as
    // not consumed.
    if (isNamed(hovered, "Sunduk")) {
        if (m_headquarters)
            m_costHint.showCosts(hovered, m_headquarters->getOtherResources(), 0);
        return false;
    }
    if (isNamed(hovered, "AbortButton")) {
        refreshCurrentTab();
        return false;
    }
    // A location shows its popup only when its work state is Available; otherwise the event falls
    // through as not consumed.
    if (IPlayLocation* location = playLocationOf(hovered)) {
        if (location->getWorkState() == ILevelLocation::Available)
            m_costHint.showLocation(location->getLocationPlace(), false);
        return false;
    }
    // Any building node under the pointer drops the template preview and shows its serve area.
    // m_previewBuilding and m_previewConfig are left set here.
    if (auto* place = nodeCast<GBuildingNode>(hovered)) {
        // A build-list preview goes; the fields stay for the list's unhover.
        if (m_previewBuilding)
            m_previewBuilding->previewTemplate(nullptr);
        CArray<GBuildingNode*> served;
        (void)showServeAreaFor(served, true, place, nullptr);
        return false;
    }
    return false;
}

// Undoes what onControlHovered and onListItemHovered set up, keyed on the node the pointer left.
bool GGamePlayScene::onControlUnhovered(CEvent* event) {
    if (GBaseSceneNode::onControlUnhovered(event))
        return true;
    BaseNode* left = static_cast<CEventUnhovered*>(event)->getOffNode();
    m_costHint.hide();
    // The remembered control is cleared only when it is the node being left, so an unhover of some
    // other node keeps it.
    if (left && left == m_hoveredControl)
        m_hoveredControl = nullptr;
    // Any unhover while the impending highlight is shown restarts its timer at the configured
    // time.
    if (m_impendingShown)
        m_impendingTimer = globalConfig()->HiglightImpendingTime;
    GBuildingNode* building = focusedBuilding();

    // Leaving a whole build list removes the template preview, clears both preview fields,
    // recalculates the level and writes that group's hint without a type. The event is consumed
    // even when no building is focused.
    if (const int group = buildListGroup(left); group >= 0) {
        if (building) {
            building->previewTemplate(nullptr);
            m_previewBuilding = nullptr;
            m_previewConfig = nullptr;
            if (m_level)
                m_level->recalculate();
            m_buildList.updateBuildPageHint(group, m_buildPage, nullptr, nullptr);
        }
        return true;
    }
    if (isNamed(left, "MaterialsList")) {
        m_productionLists.updateMaterialsHint(nullptr);
        return true;
    }
    if (isNamed(left, "WorkersList")) {
        m_workersPage.updateWorkersHint(nullptr, false);
        return true;
    }
    // Upgrade2Button and Upgrade3Button have no hover branch in this file, but leaving them clears
    // the hovered upgrade and the building-tab hint like the others.
    if (isAnyOf(left, {"UpgradeButton", "RepairButton", "DestroyButton", "CustomServeButton", "UniqUpgradeButton",
                       "Upgrade2Button", "Upgrade3Button"})) {
        m_buildingPage.setHoveredUpgrade(nullptr);
        m_buildingPage.updateBuildingTabHint(nullptr);
        if (isNamed(left, "DestroyButton")) {
            // The control is forgotten before refreshCurrentTab, so the building tab's hints are
            // not written for the destroy button.
            m_hoveredControl = nullptr;
            refreshCurrentTab();
        } else if (isNamed(left, "UpgradeButton") && building && building->getType()) {
            // The stars return to the current level.
            building->showLevelState(building->getType()->Level, false, 2);
        }
        return true;
    }
    if (isAnyOf(left, {"UniqUp1Button", "UniqUp2Button"})) {
        unhoverUniqueUpgrade(nodeCast<ControlNode>(left));
        return true;
    }
    if (isNamed(left, "BackToBuildingButton")) {
        m_buildingPage.updateUniqueUpgradeHint(nullptr, nullptr);
        return true;
    }
    if (isNamed(left, "BackToBuildButton")) {
        if (m_buildGroupTabs) {
            m_buildList.updateBuildPageHint(m_buildGroupTabs->getActiveTab(), m_buildPage, nullptr, nullptr);
        } else {
            for (int group : kHintOrder)
                m_buildList.updateBuildPageHint(group, m_buildPage, nullptr, nullptr);
        }
        return true;
    }
    if (isGroupButton(left)) {
        m_buildList.updateBuildGroupHint(nullptr);
        return true;
    }
    if (isNamed(left, "AbortButton")) {
        m_hoveredControl = nullptr;
        refreshCurrentTab();
        return false;
    }
    // Only the preview fields are cleared here; the template preview itself was dropped on hover.
    // The serve area is turned off.
    if (auto* place = nodeCast<GBuildingNode>(left)) {
        m_previewBuilding = nullptr;
        m_previewConfig = nullptr;
        CArray<GBuildingNode*> served;
        (void)showServeAreaFor(served, false, place, nullptr);
        return true;
    }
    return false;
}

// Resets the hovered upgrade, the unique-upgrade hint and the hover-shown flag, then hides the
// three figure texts of BuildingInfoNode and returns them to the Normal state. Texts that are not
// found are skipped.
void GGamePlayScene::unhoverUniqueUpgrade(ControlNode* control) {
    m_buildingPage.setHoveredUpgrade(nullptr);
    m_buildingPage.updateUniqueUpgradeHint(nullptr, nullptr);
    m_buildingPage.setUpgradeHoverShown(false);
    BaseNode* info = child(m_buildingPage.getBuildingPage(), "BuildingInfoNode");
    for (const char* name : {"IncomeText", "GuestsText", "RatingText"}) {
        if (BaseNode* text = child(info, name)) {
            text->setVisible(false);
            text->applyStateRecursive(CName("Normal"), nullptr);
        }
    }
    GBuildingNode* building = focusedBuilding();
    if (!building)
        return;
    // The feature badge is hidden only while the building reports no unique upgrade for an empty
    // name.
    if (!building->hasUniqueUpgrade(CName()))
        if (BaseNode* badge = building->getFeatureText())
            badge->setVisible(false);
    // Mirrors the hover branch: the first button clears the income preview; any other control
    // clears the guests preview.
    if (control && control->isEnabled()) {
        if (isNamed(control, "UniqUp1Button"))
            building->clearIncomeBonusPreview();
        else
            building->clearGuestsBonusPreview();
    }
}

// ---------------------------------------------------------------------------
// List items

bool GGamePlayScene::onListItemHovered(CEvent* event) {
    // As with controls, the base scene may consume the event, and a paused level swallows it
    // without any preview.
    if (GBaseSceneNode::onListItemHovered(event))
        return true;
    if (m_level && m_level->isLevelPaused())
        return true;
    auto* hovered = static_cast<CEventListItemHovered*>(event);
    auto* list = nodeCast<ListNode>(hovered->getList());
    if (!list)
        return false;
    const int32_t item = hovered->getItem();
    if (const int group = buildListGroup(list); group >= 0) {
        hoverBuildListItem(group, list, item);
        return true;
    }
    if (isNamed(list, "WorkersList")) {
        hoverWorkersItem(list, item);
        return true;
    }
    if (isAnyOf(list, {"MaterialsList", "GoldList"})) {
        GBuildingNode* building = focusedBuilding();
        const GBuildingConfig* type = building ? building->getType() : nullptr;
        // This bounds check is what makes hoverProductionItem's unchecked focusedBuilding()
        // dereference and ProduceItems indexing valid. An item equal to ProduceItems.size() or
        // greater, or below zero, is rejected here.
        if (!type || item < 0 || item >= int32_t(type->ProduceItems.size()))
            return false;
        hoverProductionItem(list, item);
        return true;
    }
    if (isAnyOf(list, {"BuyList", "SellList"})) {
        if (!focusedBuilding())
            return false;
        hoverStationItem(list, item);
        return true;
    }
    return false;
}

// An item with no GBuildingConfig behind it clears the popup, the template preview, both preview
// fields and the group hint. A config is previewed only on an empty place.
void GGamePlayScene::hoverBuildListItem(int group, ListNode* list, int32_t item) {
    GBuildingNode* building = focusedBuilding();
    if (!building)
        return;
    auto* type = dynamic_cast<GBuildingConfig*>(list->getItemObject(item));
    if (!type) {
        m_costHint.hide();
        if (m_previewBuilding)
            m_previewBuilding->previewTemplate(nullptr);
        m_previewBuilding = nullptr;
        m_previewConfig = nullptr;
        m_buildList.updateBuildPageHint(group, m_buildPage, nullptr, nullptr);
        return;
    }
    // Only an empty place shows what would stand there.
    if (!building->getType() || building->getType()->Level != 0)
        return;
    m_previewBuilding = building;
    m_previewConfig = type;
    GResourceMap cost;
    building->getBuildCost(cost, type);
    m_costHint.showCosts(elementOf(list, item), cost, building->getBuildWorkers(type));
    // The preview type is set before recalculate, so the level's figures include the previewed
    // building. onListItemUnhovered clears it and recalculates again.
    building->setPreviewType(type);
    if (m_level)
        m_level->recalculate();
    building->previewTemplate(type);
    CArray<GBuildingNode*> served;
    building->showServeArea(showServeAreaFor(served, true, building, type));
    m_buildList.updateBuildPageHint(group, m_buildPage, type, building);
}

void GGamePlayScene::hoverWorkersItem(ListNode* list, int32_t item) {
    const IPlayHeadquarters* office = playHeadquarters();
    // The headquarters interface is asked first, then the level; with neither, -1 is used. Any
    // value of zero or more suppresses the popup, and so does an item that is not a GWorkerOffer.
    const int orderLeft = office ? office->getOrderTimeLeft() : (m_level ? m_level->getWorkerOrderTimeLeft() : -1);
    const auto* offer = dynamic_cast<const GWorkerOffer*>(list->getItemObject(item));
    if (orderLeft >= 0 || !offer)
        return;
    GResourceMap costs;
    // The Money the order takes, as the list shows it.
    costs[nameIdMoney()] = workerPrice(offer->Price, levelConfiguration());
    if (m_headquarters) {
        const int workers = office ? office->getOwnedWorkerCount() : m_headquarters->getWorkersCount();
        // Guests are priced for the workforce after the order: with 10 workers owned and an offer
        // of 5, getGuestsForWorkers(15) is shown.
        costs[nameIdGuests()] = m_headquarters->getGuestsForWorkers(workers + offer->Count);
    }
    m_costHint.showCosts(elementOf(list, item), costs, 0);
    m_workersPage.updateWorkersHint(offer, list->isItemEnabled(item));
}

// Relies on onListItemHovered having checked the focused building, its type and the item range.
void GGamePlayScene::hoverProductionItem(ListNode* list, int32_t item) {
    const GBuildingConfig* type = focusedBuilding()->getType();
    const GProduceItemConfig* produce = type->ProduceItems[uint32_t(item)].get();
    BaseNode* element = elementOf(list, item);
    if (const auto* offer = dynamic_cast<const ProduceItemOffer*>(list->getItemObject(item))) {
        // The element becomes the hovered control only when the item carries a ProduceItemOffer;
        // the popup is shown in either case.
        m_hoveredControl = nodeCast<ControlNode>(element);
        if (isNamed(list, "MaterialsList"))
            m_productionLists.updateMaterialsHint(offer);
        else
            m_productionLists.updateGoldHint(offer);
    }
    // The record's own figures: the gold list shows them unscaled here.
    m_costHint.showProduction(element, produce->RequiredResources, produce->ProducedResources, produce->Workers);
}

void GGamePlayScene::hoverStationItem(ListNode* list, int32_t item) {
    m_hoveredControl = nodeCast<ControlNode>(elementOf(list, item));
    const auto* data = dynamic_cast<const StationItemData*>(list->getItemObject(item));
    IGameLevel::TrainOffer offer;
    if (data && m_level && m_level->getTrainOffer(data->train.get(), data->index, offer)) {
        const bool materials = offer.resource == nameIdMaterials();
        // Hover codes are 1 for a materials sale, 2 for another sale, 3 for a materials purchase
        // and 4 for another purchase. 0 is used when there is no data, no level or no offer.
        m_stationTab.setHoveredItem(offer.sale ? (materials ? 1 : 2) : (materials ? 3 : 4));
    } else {
        m_stationTab.setHoveredItem(0);
    }
    // The station hint is refreshed whenever there is item data, even when the offer lookup failed
    // and the code is 0.
    if (data)
        m_stationTab.updateStationHint();
}

// For a build list, the serve area is turned off, the preview type is cleared, the level is
// recalculated and the item's element is marked as seen. Every list then clears the hovered
// control and the station hover, and refreshes the tab.
bool GGamePlayScene::onListItemUnhovered(CEvent* event) {
    if (GBaseSceneNode::onListItemUnhovered(event))
        return true;
    m_costHint.hide();
    auto* left = static_cast<CEventListItemUnhovered*>(event);
    auto* list = nodeCast<ListNode>(left->getList());
    if (list && buildListGroup(list) >= 0) {
        if (GBuildingNode* building = focusedBuilding()) {
            CArray<GBuildingNode*> served;
            (void)showServeAreaFor(served, false, building, nullptr);
            building->setPreviewType(nullptr);
            building->hideServeArea();
            if (m_level)
                m_level->recalculate();
        }
        m_buildList.markBuildingSeen(elementOf(list, left->getItem()), CName());
    }
    m_hoveredControl = nullptr;
    m_stationTab.setHoveredItem(0);
    refreshCurrentTab();
    return false;
}

// ---------------------------------------------------------------------------
// Tabs

bool GGamePlayScene::onTabSwitchStarted(CEvent* event) {
    if (GBaseSceneNode::onTabSwitchStarted(event))
        return true;
    refreshCurrentTab();
    return false;
}

// Rebuilds the page of whichever action tab is active. Tab 1 depends on the resources sub-tab; tab
// 4 and any other index do nothing.
void GGamePlayScene::refreshCurrentTab() {
    if (!m_actionsTabs)
        return;
    switch (m_actionsTabs->getActiveTab()) {
    case 0:
        if (m_buildGroupTabs)
            m_buildList.updateBuildListStates(m_buildGroupTabs->getActiveTab());
        break;
    case 1:
        if (!m_resourcesTabs)
            break;
        switch (m_resourcesTabs->getActiveTab()) {
        case 0:
            m_productionLists.updateMaterialsList();
            break;
        case 1:
            m_workersPage.updateWorkersList();
            break;
        case 2:
            m_productionLists.refreshGoldTab();
            break;
        default:
            break;
        }
        break;
    case 2: {
        m_buildingPage.updateBuildingPage();
        m_buildingPage.updateBuildingTabHint(m_hoveredControl);
        const GUniqUpgradeConfig* upgrade = nullptr;
        GBuildingNode* building = focusedBuilding();
        const ObjectsConfiguration* objects = objectsConfiguration();
        // Any hovered control other than UniqUp1Button looks up the Up2 upgrade. The result stays
        // null when the level, the control, the building, its type or the configuration is
        // missing.
        if (m_level && m_hoveredControl && building && building->getType() && objects)
            upgrade = objects->findUniqUpgrade(CName(isNamed(m_hoveredControl, "UniqUp1Button") ? "Up1" : "Up2"),
                                               building->getType()->Name);
        // The upgrade button keeps the hint that updateBuildingTabHint wrote; every other
        // remembered control also gets the unique-upgrade hint.
        if (m_hoveredControl && !isNamed(m_hoveredControl, "UpgradeButton"))
            m_buildingPage.updateUniqueUpgradeHint(m_hoveredControl, upgrade);
        break;
    }
    case 3:
        m_upperPanel.updateGoalsPageTexts();
        break;
    case 5:
        m_stationTab.updateStationPage();
        break;
    default:
        break;
    }
}
