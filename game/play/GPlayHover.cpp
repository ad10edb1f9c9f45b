// What the play screen shows while the pointer rests on the HUD or the level:
// the cost popup (GPlayCostHint), the build-list preview on the focused empty
// place, serve areas and the hint texts.

#include "game/play/GPlayHover.h"

#include "engine/core/CMat4.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayBuildList.h"
#include "game/play/GPlayBuildingPage.h"
#include "game/play/GPlayCostHint.h"
#include "game/play/GPlayFigures.h"
#include "game/play/GPlayOffers.h"
#include "game/play/GPlayProductionLists.h"
#include "game/play/GPlayStationTab.h"
#include "game/play/GPlayWorkersPage.h"
#include "game/play/IPlayScreen.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <algorithm>
#include <iterator>

using namespace playscene;

namespace {

// The order in which the build page's group hints are written.
constexpr int kHintOrder[4] = {0, 1, 3, 2};

// Returns the index of the node's name in kBuildLists, or -1 for any other node; the index serves
// as the build page's hint group.
int buildListGroup(const BaseNode* node) {
    for (int g = 0; g < int(std::size(kBuildLists)); ++g)
        if (isNamed(node, kBuildLists[g]))
            return g;
    return -1;
}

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

// Turns a list item index into its slot's element node, which the cost popup is placed against.
BaseNode* elementOf(const ListNode* list, int32_t item) { return list->getElement(list->itemToSlot(item)); }

} // namespace

// With no level loaded, the level counts as not paused.
bool GPlayHover::levelPaused() const {
    const IPlayLevel* level = m_screen.getLevel();
    return level && level->isLevelPaused();
}

// Run after every change to a preview type, so the level's figures take the preview into account
// or drop it.
void GPlayHover::recalculateLevel() {
    if (IPlayLevel* level = m_screen.getLevel())
        level->recalculate();
}

// Passing clearTemplate false only forgets the fields and leaves whatever template the building
// shows.
void GPlayHover::forgetPreview(bool clearTemplate) {
    if (clearTemplate && m_previewBuilding)
        m_previewBuilding->previewTemplate(nullptr);
    m_previewBuilding = nullptr;
    m_previewConfig = nullptr;
}

// ---------------------------------------------------------------------------
// Controls

void GPlayHover::dropHiddenHovers() {
    // Walks backward so that erase(i) skips no entry. The local handle keeps the control alive
    // while its entry is erased. A control stays in the list only while the HUD still holds it, it
    // reports hovered, and it and every ancestor are visible.
    const BaseNode* hud = m_screen.getHeadUpDisplay();
    for (uint32_t i = m_pointedAt.size(); i-- > 0;) {
        const CRefHandle<ControlNode> control = m_pointedAt[i];
        // A control the display no longer holds (a template made anew) is
        // only forgotten.
        const bool held = hud && hud->isAncestorOf(control.get());
        bool shown = held && control->isHovered();
        for (const BaseNode* node = control.get(); shown && node; node = node->getParent())
            shown = node->isVisible();
        if (shown)
            continue;
        m_pointedAt.erase(i);
        if (m_hoveredControl.get() == control.get())
            m_hoveredControl.reset();
        if (held)
            control->setHovered(false);
    }
    // The control the pages' hints follow, once the screen no longer holds
    // it where it shows.
    const BaseNode* screen = hud ? hud->getParent() : nullptr;
    // The hovered control may sit anywhere under the HUD's parent, not only in the HUD. It is
    // dropped once it is no longer under that parent or any node up its chain is hidden.
    bool shown = m_hoveredControl && screen && screen->isAncestorOf(m_hoveredControl.get());
    for (const BaseNode* node = m_hoveredControl.get(); shown && node; node = node->getParent())
        shown = node->isVisible();
    if (m_hoveredControl && !shown)
        m_hoveredControl.reset();
}

bool GPlayHover::controlHovered(BaseNode* hovered) {
    // The head-up display's controls; the town keeps its own looks.
    const BaseNode* hud = m_screen.getHeadUpDisplay();
    // Only HUD controls are recorded, each once, so dropHiddenHovers can clear their hovered look
    // later.
    if (auto* pointed = nodeCast<ControlNode>(hovered); pointed && hud && hud->isAncestorOf(pointed)) {
        bool known = false;
        for (const CRefHandle<ControlNode>& control : m_pointedAt)
            known = known || control.get() == pointed;
        if (!known)
            m_pointedAt.push_back(CRefHandle<ControlNode>::share(pointed));
    }
    // The popup is hidden before the branches below so each branch shows its own or none. Only
    // button nodes become the control the hints follow, and a paused level stops here with true.
    m_panels.costHint.hide();
    if (auto* button = nodeCast<ButtonNode>(hovered))
        setHoveredControl(button);
    if (levelPaused())
        return true;
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    const GBuildingConfig* type = building ? building->getType() : nullptr;
    auto* control = nodeCast<ControlNode>(hovered);
    // Held for any hovered node; controlUnhovered releases the marks on every path.
    m_screen.holdBlockingMarks(hovered);

    // The hovered upgrade becomes nextLevelOf, and the cost popup shows only when that is
    // non-null. The tab hint updates either way. The stars use mode 1 here and mode 2 when the
    // button is left.
    if (isNamed(hovered, "UpgradeButton")) {
        if (type && !type->Upgrades.empty()) {
            m_panels.buildingPage.setHoveredUpgrade(m_panels.buildingPage.nextLevelOf(building));
            if (m_panels.buildingPage.getHoveredUpgrade()) {
                GResourceMap cost;
                building->getBuildCost(cost, m_panels.buildingPage.getHoveredUpgrade());
                m_panels.costHint.showCosts(hovered, cost,
                                            building->getBuildWorkers(m_panels.buildingPage.getHoveredUpgrade()));
            }
        }
        m_panels.buildingPage.updateBuildingTabHint(control);
        // The stars preview the next level.
        if (type)
            building->showLevelState(type->Level, false, 1);
        return true;
    }
    if (isNamed(hovered, "UniqUpgradeButton")) {
        m_panels.buildingPage.updateBuildingTabHint(control);
        return true;
    }
    // A control built from the marker template counts as locked. Index 0 previews the income bonus
    // and every other index previews the guests bonus, only on an enabled and unlocked control. A
    // locked control hands the hint a null upgrade.
    if (const int unique = uniqueUpgradeIndexOf(hovered); unique >= 0) {
        if (!type || !control)
            return true;
        // One the town hall has not unlocked yet says so, with what it
        // would cost; it previews nothing.
        const bool locked = control->getTemplateName() == CName("Game_UpgradeButtonMarker");
        const bool first = unique == 0;
        const ObjectsConfiguration* objects = m_screen.getObjectsConfiguration();
        const GUniqUpgradeConfig* upgrade =
            objects ? objects->findUniqUpgrade(CName(kUniqueUpgradeTypes[unique]), type->Name) : nullptr;
        if (upgrade) {
            if (control->isEnabled() && !locked) {
                if (first)
                    building->setIncomeBonusPreview(upgrade->UniqUpIncomeBonus);
                else
                    building->setGuestsBonusPreview(upgrade->UniqUpGuestsBonus);
            }
            if (!locked)
                m_panels.buildingPage.setUpgradeHoverShown(true);
            if (!building->hasUniqueUpgrade(CName()))
                m_panels.costHint.showCosts(hovered, upgrade->Build.Resources, upgrade->Build.Workers);
        }
        m_panels.buildingPage.updateUniqueUpgradeHint(control, locked ? nullptr : upgrade);
        return true;
    }
    if (isNamed(hovered, "BackToBuildingButton")) {
        m_panels.buildingPage.updateUniqueUpgradeHint(control, nullptr);
        return true;
    }
    if (isNamed(hovered, "RepairButton")) {
        m_panels.buildingPage.updateBuildingTabHint(control);
        if (type) {
            GResourceMap cost;
            building->getRepairCost(cost);
            m_panels.costHint.showCosts(hovered, cost, building->getRepairWorkers());
        }
        return true;
    }
    // The tab is refreshed before the hint is written; the unhover refreshes it again and drops
    // the hovered control.
    if (isNamed(hovered, "DestroyButton")) {
        m_screen.refreshCurrentTab();
        m_panels.buildingPage.updateBuildingTabHint(control);
        if (type) {
            GResourceMap cost;
            building->getDestroyCost(cost);
            m_panels.costHint.showCosts(hovered, cost, building->getDestroyWorkers());
        }
        return true;
    }
    if (isNamed(hovered, "CustomServeButton")) {
        m_panels.buildingPage.updateBuildingTabHint(control);
        // A restore takes what the building's own build takes.
        if (type) {
            GResourceMap cost;
            building->getBuildCost(cost, type);
            m_panels.costHint.showCosts(hovered, cost, building->getBuildWorkers(type));
        }
        return true;
    }
    if (isNamed(hovered, "BackToBuildButton")) {
        // Writes all four group hints in kHintOrder, with no preview type, for the focused
        // building.
        for (int group : kHintOrder)
            m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), nullptr, building);
        return true;
    }
    if (isGroupButton(hovered)) {
        m_panels.buildList.updateBuildGroupHint(hovered);
        return true;
    }
    if (isNamed(hovered, "SkipTutorialButton"))
        return true;
    if (isNamed(hovered, "Sunduk")) {
        // Lists the town hall's other resources, with no Workers row.
        if (const IPlayBuilding* townHall = m_screen.getTownHall())
            m_panels.costHint.showCosts(hovered, townHall->getOtherResources(), 0);
        return false;
    }
    if (isNamed(hovered, "AbortButton")) {
        m_screen.refreshCurrentTab();
        return false;
    }
    // Only an Available location shows its clearing cost, and it shows every row, not just the
    // ones the town hall lacks.
    if (IPlayLocation* location = playLocationOf(hovered)) {
        if (location->getWorkState() == ILevelLocation::Available)
            m_panels.costHint.showLocation(location->getLocationPlace(), false);
        return false;
    }
    if (auto* place = playBuildingOf(hovered)) {
        // A build-list preview goes; the fields stay for the list's unhover.
        if (m_previewBuilding)
            m_previewBuilding->previewTemplate(nullptr);
        CArray<IPlayBuilding*> served;
        (void)m_screen.showServeAreaFor(served, true, place, nullptr);
        showFeature(place);
        return false;
    }
    return false;
}

void GPlayHover::showFeature(IPlayBuilding* place) {
    // A click on the building starts its feature: pointing at it tells what
    // the click starts, what it costs and what it switches off, on the line
    // of the page that shows.
    const IPlayTownHall* office = m_screen.getPlayTownHall();
    // The feature is looked up by the command index of the town hall's first Feature offer.
    // Nothing shows when that offer is not shown, the building has no features, or it already runs
    // an active-feature task.
    const Offer offer = firstOffer(office, GPlayerCommand::Feature, place);
    const GActiveFeatureList* features = place->getFeatures();
    const GActiveFeature* feature = offer.shown && features ? features->get(uint32_t(offer.command.index)) : nullptr;
    if (!feature || place->getTaskKind() == IPlayBuilding::TaskActiveFeature)
        return;
    m_panels.costHint.showCosts(nodeOf(place), feature->RequiredResources, feature->Workers);
    TextNode* line = activePageLine();
    const CStringW words = featureLine(office, place, false);
    if (!line || words.empty())
        return;
    // Keeps the line, its earlier text and the text written here, so restoreFeatureLine can tell
    // whether the page has overwritten it since.
    m_featureLine = CRefHandle<TextNode>::share(line);
    m_lineBefore = line->getText();
    setLineOf(line, words);
    m_featureLineText = words;
}

void GPlayHover::restoreFeatureLine() {
    // The page's own line comes back unless the page wrote another meanwhile.
    if (m_featureLine && m_featureLine->getText() == m_featureLineText)
        setLineOf(m_featureLine.get(), m_lineBefore);
    // The handle goes either way, so a later restore does nothing until showFeature writes again.
    m_featureLine.reset();
}

TextNode* GPlayHover::activePageLine() const {
    const TabSceneNode* tabs = m_screen.getActionsTabs();
    // Null when no tab is active. On any page but the building page, the line is that page's
    // "HintText" child, which may be missing.
    if (!tabs || tabs->getActiveTab() < 0)
        return nullptr;
    BaseNode* page = tabs->getPage(tabs->getActiveTab());
    // The building page's line while it works is the one under the bar.
    if (tabs->getActiveTab() == kBuildingPage) {
        TextNode* own = m_panels.buildingPage.getBuildingHintText();
        if (own && own->isVisible())
            return own;
        return m_panels.buildingPage.getProgressHintText();
    }
    return childAs<TextNode>(page, "HintText");
}

bool GPlayHover::controlUnhovered(BaseNode* left) {
    // Drops every entry for the node that was left. The popup is hidden and the blocking marks are
    // released whichever branch follows.
    for (uint32_t i = m_pointedAt.size(); i-- > 0;)
        if (m_pointedAt[i].get() == left)
            m_pointedAt.erase(i);
    m_panels.costHint.hide();
    if (left && left == m_hoveredControl.get())
        m_hoveredControl.reset();
    m_screen.releaseBlockingMarks();
    IPlayBuilding* building = m_screen.getFocusedBuilding();

    if (const int group = buildListGroup(left); group >= 0) {
        // The preview is cleared and the level recalculated only when a building is focused; with
        // none, the preview fields are kept and true is still returned.
        if (building) {
            building->previewTemplate(nullptr);
            m_previewBuilding = nullptr;
            m_previewConfig = nullptr;
            recalculateLevel();
            m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), nullptr, nullptr);
        }
        return true;
    }
    if (isNamed(left, "MaterialsList")) {
        m_panels.productionLists.updateMaterialsHint(nullptr);
        return true;
    }
    if (isNamed(left, "WorkersList")) {
        m_panels.workersPage.updateWorkersHint(nullptr, false);
        return true;
    }
    if (isAnyOf(left, {"UpgradeButton", "RepairButton", "DestroyButton", "CustomServeButton", "UniqUpgradeButton",
                       "Upgrade2Button", "Upgrade3Button"})) {
        // Every one of these buttons clears the hovered upgrade and the tab hint. Destroy also
        // drops the hovered control and refreshes the tab, as its hover refreshed it.
        m_panels.buildingPage.setHoveredUpgrade(nullptr);
        m_panels.buildingPage.updateBuildingTabHint(nullptr);
        if (isNamed(left, "DestroyButton")) {
            m_hoveredControl.reset();
            m_screen.refreshCurrentTab();
        } else if (isNamed(left, "UpgradeButton") && building && building->getType()) {
            // The stars return to the current level.
            building->showLevelState(building->getType()->Level, false, 2);
        }
        return true;
    }
    if (uniqueUpgradeIndexOf(left) >= 0) {
        unhoverUniqueUpgrade(nodeCast<ControlNode>(left));
        return true;
    }
    if (isNamed(left, "BackToBuildingButton")) {
        m_panels.buildingPage.updateUniqueUpgradeHint(nullptr, nullptr);
        return true;
    }
    if (isNamed(left, "BackToBuildButton")) {
        // With group tabs, only the active group's hint is rewritten; without them, all four are
        // rewritten in kHintOrder.
        if (const TabSceneNode* groupTabs = m_screen.getBuildGroupTabs()) {
            m_panels.buildList.updateBuildPageHint(groupTabs->getActiveTab(), m_screen.getBuildPage(), nullptr,
                                                   nullptr);
        } else {
            for (int group : kHintOrder)
                m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), nullptr, nullptr);
        }
        return true;
    }
    if (isGroupButton(left)) {
        m_panels.buildList.updateBuildGroupHint(nullptr);
        return true;
    }
    if (isNamed(left, "AbortButton")) {
        m_hoveredControl.reset();
        m_screen.refreshCurrentTab();
        return false;
    }
    if (auto* place = playBuildingOf(left)) {
        // The feature line comes back and the preview fields go without touching the template,
        // because the hover on the building had already cleared it. The serve area is hidden.
        restoreFeatureLine();
        m_previewBuilding = nullptr;
        m_previewConfig = nullptr;
        CArray<IPlayBuilding*> served;
        (void)m_screen.showServeAreaFor(served, false, place, nullptr);
        return true;
    }
    return false;
}

void GPlayHover::unhoverUniqueUpgrade(ControlNode* control) {
    // Hides the info panel's income, guests and rating texts and puts each back to its Normal
    // state.
    m_panels.buildingPage.setHoveredUpgrade(nullptr);
    m_panels.buildingPage.updateUniqueUpgradeHint(nullptr, nullptr);
    m_panels.buildingPage.setUpgradeHoverShown(false);
    BaseNode* info = child(m_panels.buildingPage.getBuildingPage(), "BuildingInfoNode");
    for (const char* name : {"IncomeText", "GuestsText", "RatingText"}) {
        if (BaseNode* text = child(info, name)) {
            text->setVisible(false);
            text->applyStateRecursive(CName("Normal"), nullptr);
        }
    }
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    if (!building)
        return;
    // The feature badge hides only while hasUniqueUpgrade answers false, the same test that gates
    // the cost popup on hover.
    if (!building->hasUniqueUpgrade(CName()))
        if (BaseNode* badge = building->getFeatureText())
            badge->setVisible(false);
    // The same index rule as on hover clears the preview: index 0 clears income, any other clears
    // guests, and only for an enabled control. A failed cast passes null and clears nothing.
    if (control && control->isEnabled()) {
        if (uniqueUpgradeIndexOf(control) == 0)
            building->clearIncomeBonusPreview();
        else
            building->clearGuestsBonusPreview();
    }
}

// ---------------------------------------------------------------------------
// List items

bool GPlayHover::listItemHovered(ListNode* list, int32_t item) {
    // A paused level answers true without showing anything; a null list answers false.
    if (levelPaused())
        return true;
    if (!list)
        return false;
    if (const int group = buildListGroup(list); group >= 0) {
        hoverBuildListItem(group, list, item);
        return true;
    }
    if (isNamed(list, "WorkersList")) {
        hoverWorkersItem(list, item);
        return true;
    }
    if (isAnyOf(list, {"MaterialsList", "GoldList"})) {
        IPlayBuilding* building = m_screen.getFocusedBuilding();
        const GBuildingConfig* type = building ? building->getType() : nullptr;
        // hoverProductionItem indexes ProduceItems unchecked, so the focused building, its type
        // and the item range are all checked here first.
        if (!type || item < 0 || item >= int32_t(type->ProduceItems.size()))
            return false;
        hoverProductionItem(list, item);
        return true;
    }
    if (isAnyOf(list, {"BuyList", "SellList"})) {
        if (!m_screen.getFocusedBuilding())
            return false;
        hoverStationItem(list, item);
        return true;
    }
    return false;
}

void GPlayHover::hoverBuildListItem(int group, ListNode* list, int32_t item) {
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    if (!building)
        return;
    auto* type = dynamic_cast<GBuildingConfig*>(list->getItemObject(item));
    // An item that is not a building kind clears the popup, the preview and the group hint, then
    // lets the build list say why the item is locked.
    if (!type) {
        m_panels.costHint.hide();
        if (m_previewBuilding)
            m_previewBuilding->previewTemplate(nullptr);
        m_previewBuilding = nullptr;
        m_previewConfig = nullptr;
        m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), nullptr, nullptr);
        (void)m_panels.buildList.sayWhyLocked(group, m_screen.getBuildPage(), item);
        return;
    }
    // Only an empty place shows what would stand there.
    if (!building->getType() || building->getType()->Level != 0)
        return;
    // Order matters: the preview type is set and the level recalculated before the template shows.
    // The serve area shown is the one showServeAreaFor reports for the previewed type.
    m_previewBuilding = building;
    m_previewConfig = type;
    GResourceMap cost;
    building->getBuildCost(cost, type);
    m_panels.costHint.showCosts(elementOf(list, item), cost, building->getBuildWorkers(type));
    building->setPreviewType(type);
    recalculateLevel();
    building->previewTemplate(type);
    CArray<IPlayBuilding*> served;
    building->showServeAreaOf(m_screen.showServeAreaFor(served, true, building, type));
    m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), type, building);
}

void GPlayHover::refreshBuildListHint(int group) {
    IPlayBuilding* building = m_screen.getFocusedBuilding();
    // Rewrites the hint only while the preview still belongs to the focused building.
    if (!m_previewConfig || !building || building != m_previewBuilding)
        return;
    m_panels.buildList.updateBuildPageHint(group, m_screen.getBuildPage(), m_previewConfig, building);
}

void GPlayHover::hoverWorkersItem(ListNode* list, int32_t item) {
    const IPlayTownHall* office = m_screen.getPlayTownHall();
    // Needs the town hall and a worker offer under the item; a Busy refusal from hireOffer shows
    // nothing.
    const auto* offer = dynamic_cast<const GWorkerOffer*>(list->getItemObject(item));
    // While ordered workers are on their way the list shows nothing.
    if (!office || !offer || hireOffer(office, m_screen.getTownHall(), offer).refusal == GRefusal::Busy)
        return;
    GResourceMap costs;
    // The Money the order takes, as the list shows it, and the guests its
    // workers need room from, as the hire rule counts them.
    costs[nameIdMoney()] = workerPrice(offer->Price, m_screen.getLevelConfiguration());
    costs[nameIdGuests()] = office->getHireGuests(offer);
    // Rows for Money and Guests only, with no Workers row.
    m_panels.costHint.showCosts(elementOf(list, item), costs, 0);
    m_panels.workersPage.updateWorkersHint(offer, list->isItemEnabled(item));
}

void GPlayHover::hoverProductionItem(ListNode* list, int32_t item) {
    // Relies on listItemHovered having checked the focused building, its type and the item range.
    const GBuildingConfig* type = m_screen.getFocusedBuilding()->getType();
    const GProduceItemConfig* produce = type->ProduceItems[uint32_t(item)].get();
    BaseNode* element = elementOf(list, item);
    // The hovered control and the list's hint follow only an item backed by a ProduceItemOffer;
    // the popup shows for any item.
    if (const auto* offer = dynamic_cast<const ProduceItemOffer*>(list->getItemObject(item))) {
        setHoveredControl(nodeCast<ControlNode>(element));
        if (isNamed(list, "MaterialsList"))
            m_panels.productionLists.updateMaterialsHint(offer);
        else
            m_panels.productionLists.updateGoldHint(offer);
    }
    // The record's own yield (the gold list shows it at GoldM), at the
    // price it costs.
    GResourceMap cost;
    GResourceMap yield;
    // Without a town hall, the cost is the record's required resources as they stand.
    if (const IPlayTownHall* office = m_screen.getPlayTownHall())
        office->getProductionFigures(produce, cost, yield);
    else
        cost = produce->RequiredResources;
    m_panels.costHint.showProduction(element, cost, produce->ProducedResources, produce->Workers);
}

void GPlayHover::hoverStationItem(ListNode* list, int32_t item) {
    setHoveredControl(nodeCast<ControlNode>(elementOf(list, item)));
    const auto* data = dynamic_cast<const StationItemData*>(list->getItemObject(item));
    IPlayTrain::Offer offer;
    const IPlayTrain* train = data && m_screen.getLevel() ? playTrainOf(data->train.get()) : nullptr;
    if (train && train->getTrainOffer(data->index, offer)) {
        const bool materials = offer.resource == nameIdMaterials();
        // Item codes: 1 for a materials sale, 2 for any other sale, 3 for a materials purchase, 4
        // for any other purchase, and 0 when no offer is found.
        m_panels.stationTab.setHoveredItem(offer.sale ? (materials ? 1 : 2) : (materials ? 3 : 4));
        m_panels.stationTab.setHoveredTrade(data->train.get(), data->index);
        // What the trade takes from the town and what it brings.
        GResourceMap goods;
        goods[offer.resource] = offer.amount;
        GResourceMap money;
        money[nameIdMoney()] = offer.price;
        // A sale takes the goods and brings the Money; a purchase takes the Money and brings the
        // goods.
        m_panels.costHint.showProduction(elementOf(list, item), offer.sale ? goods : money, offer.sale ? money : goods,
                                         0);
    } else {
        m_panels.stationTab.setHoveredItem(0);
    }
    // The station hint updates whenever the item has data, even if the train gave no offer.
    if (data)
        m_panels.stationTab.updateStationHint();
}

void GPlayHover::listItemUnhovered(ListNode* list, int32_t item) {
    m_panels.costHint.hide();
    // For a build list, the focused building's serve areas go, its preview type is cleared and the
    // level is recalculated. The element is marked seen even with no focused building.
    if (list && buildListGroup(list) >= 0) {
        if (IPlayBuilding* building = m_screen.getFocusedBuilding()) {
            CArray<IPlayBuilding*> served;
            (void)m_screen.showServeAreaFor(served, false, building, nullptr);
            building->setPreviewType(nullptr);
            building->hideServeArea();
            recalculateLevel();
        }
        m_panels.buildList.markBuildingSeen(elementOf(list, item), CName());
    }
    // Every list clears the hovered control and the station item, then refreshes the current tab.
    m_hoveredControl.reset();
    m_panels.stationTab.setHoveredItem(0);
    m_screen.refreshCurrentTab();
}
