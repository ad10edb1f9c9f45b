// The play screen's build lists and building-group page: which kinds each
// group offers, which are locked, new or cannot go up here, and why.

#include "game/play/GPlayBuildList.h"

#include "engine/content/CProfileParameters.h"
#include "engine/core/CString.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GLockButton.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayOffers.h"
#include "game/play/IPlayScreen.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <iterator>

using namespace playscene;

namespace {

// Each build list's group, in the lists' order (kBuildListTabs).
struct BuildGroup {
    // Name of the group's button on the building-group page, looked up with childAs and isNamed.
    const char* button;
    // Words for the build page's sign board, and for the hint line when the sign is hidden.
    const char* hint;
    // Text for the build page's label while no entry is hovered.
    const char* tip;
    // Hint shown on the building-group page while this group's button is hovered.
    const char* groupHint;
};

// Index g here is the same index as in getBuildList, getBuildGroupPageOf and the tab children
// bound in bind.
constexpr BuildGroup kGroups[] = {
    {"ApartmentButton", "%Hint_BuildTab_Apartment%", "%Hint_BuildTab_ApartmentTip%", "%Hint_BuildingPlaceApartments%"},
    {"CommercialButton", "%Hint_BuildTab_Commercial%", "%Hint_BuildTab_CommercialTip%",
     "%Hint_BuildingPlaceCommercial%"},
    {"ServiceButton", "%Hint_BuildTab_Service%", "%Hint_BuildTab_ServiceTip%", "%Hint_BuildingPlaceService%"},
    {"MunicipalButton", "%Hint_BuildTab_Municipal%", "%Hint_BuildTab_MunicipalTip%", "%Hint_BuildingPlaceMunicipal%"},
};
// fillBuildLists indexes kGroups with the position of a tab in kBuildListTabs, so both arrays must
// have the same length.
static_assert(std::size(kGroups) == std::size(kBuildListTabs), "a group for every build list");

const GBuildingConfig* configOf(const ListNode* list, int32_t item) {
    // This yields null for empty or locked slots, whose item object fillBuildLists cleared; the
    // loops that use it skip those slots.
    return dynamic_cast<const GBuildingConfig*>(list->getItemObject(item));
}

GameHudButtonData* hudData(const BaseNode* node) { return dynamic_cast<GameHudButtonData*>(node->getUserData()); }

GameHudButtonData* ensureHudData(BaseNode* node) {
    // Existing data is reused, so flags such as firstShow and hiddenDone stay on the node between
    // calls.
    if (GameHudButtonData* data = hudData(node))
        return data;
    CRefHandle<GameHudButtonData> data(new GameHudButtonData);
    node->setUserData(data.get());
    return data.get();
}

// The names of "AlreadyAllowedBuildings": split at ';', trimmed, empty parts
// left out.
bool listHoldsName(const CString& text, CName name) {
    const char* s = text.c_str();
    const size_t n = text.length();
    size_t start = 0;
    // Using <= also checks the part after the last ';'. For example, "A; B;" gives "A", "B" and an
    // empty part, and the empty part is skipped.
    while (start <= n) {
        size_t end = start;
        while (end < n && s[end] != ';')
            ++end;
        size_t a = start;
        size_t b = end;
        auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
        while (a < b && blank(s[a]))
            ++a;
        while (b > a && blank(s[b - 1]))
            --b;
        // Only a whole trimmed name can match, so "Bank" does not match "Banks".
        if (b > a && CName(CString(s + a, int(b - a))) == name)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void GPlayBuildList::bind(TabSceneNode* buildGroupTabs, BaseNode* buildGroupPage) {
    m_buildGroupPage = buildGroupPage;
    // Without tabs only the group page is set; the pages and lists keep whatever they held before.
    if (!buildGroupTabs)
        return;
    m_apartmentPage = childAt(buildGroupTabs, 0);
    // Tab children 0 to 3 are taken in kGroups order, and each list is found by name inside its
    // page.
    m_apartmentList = childAs<ListNode>(m_apartmentPage, "ApartmentBuildList");
    m_commercialPage = childAt(buildGroupTabs, 1);
    m_commercialList = childAs<ListNode>(m_commercialPage, "CommercialBuildList");
    m_servicePage = childAt(buildGroupTabs, 2);
    m_serviceList = childAs<ListNode>(m_servicePage, "ServiceBuildList");
    m_municipalPage = childAt(buildGroupTabs, 3);
    m_municipalList = childAs<ListNode>(m_municipalPage, "MunicipalBuildList");
}

void GPlayBuildList::fillBuildLists() {
    ObjectsConfiguration* objects = m_screen.getObjectsConfiguration();
    const TabsConfiguration* tabs = m_screen.getTabsConfiguration();
    // If any of these is missing, nothing is filled and m_lockedEntries keeps its previous
    // contents.
    if (!m_screen.getLevel() || !m_apartmentPage || !m_apartmentList || !m_commercialList || !m_serviceList ||
        !m_municipalList || !m_buildGroupPage || !tabs || !m_screen.getLevelConfiguration() || !objects)
        return;
    // The entries are the world's, from the same configuration: the lists
    // show the slots it names.
    CArray<GBuildListEntry> entries;
    buildListEntries(objects, tabs, entries);
    // The list is rebuilt on each fill, so sayWhyLocked only knows about the slots that were
    // locked in the latest fill.
    m_lockedEntries.clear();
    for (CName tabType : tabs->getTabOrder()) {
        int group = -1;
        // A tab whose name is not in kBuildListTabs keeps group -1 and is skipped below.
        for (int g = 0; g < int(std::size(kBuildListTabs)); ++g)
            if (tabType == CName(kBuildListTabs[g]))
                group = g;
        const CArray<CName>* names = tabs->find(tabType);
        ListNode* list = getBuildList(group);
        if (group < 0 || !names || !list)
            continue;
        ButtonNode* button = childAs<ButtonNode>(m_buildGroupPage, kGroups[group].button);
        // The slot count comes from the tab's names, and each entry fills its own slot number;
        // slots that no entry names are left as they are.
        list->setItemsCount(int(names->size()));
        bool allLocked = true;
        for (const GBuildListEntry& entry : entries) {
            if (entry.list != group)
                continue;
            const int i = entry.slot;
            GBuildingConfig* type = entry.type;
            list->setItemData(i, type->ButtonTemplate.id());
            auto* element = as<GLockButton>(list->getElement(i));
            // An allowed type is stored as the item object, which later lets configOf find it. A
            // refused one is cleared, disabled, shown locked and remembered so that sayWhyLocked
            // can explain it.
            if (isBuildingAllowedInLevel(type->Name)) {
                list->setItemObject(i, type);
                list->setItemEnabled(i, true);
                allLocked = false;
                if (element)
                    element->setLocked(false);
            } else {
                list->setItemObject(i, nullptr);
                list->setItemEnabled(i, false);
                if (element)
                    element->setLocked(true);
                m_lockedEntries.push_back(entry);
            }
        }
        // The group's button is disabled and locked when none of its entries is allowed, and also
        // when the group has no entries at all.
        if (button) {
            button->setEnabled(!allLocked);
            if (auto* lock = as<GLockButton>(button))
                lock->setLocked(allLocked);
        }
        list->updateElements();
    }
    m_screen.updateBuildingTabHint(nullptr);
}

void GPlayBuildList::updateBuildListStates(int group) {
    IPlayBuilding* place = m_screen.getFocusedBuilding();
    ListNode* list = getBuildList(group);
    if (!m_screen.getLevelConfiguration() || !place || !list)
        return;
    // Only allowed entries are updated: each gets enabled from the offer for the focused place,
    // its no-license mark and its new-building mark.
    for (int32_t i = 0; i < list->getItemsCount(); ++i) {
        const GBuildingConfig* type = configOf(list, i);
        if (!type)
            continue;
        const Offer offer = listCheck(place, type);
        list->setItemEnabled(i, offer.enabled);
        if (auto* element = as<GLockButton>(list->getElement(i))) {
            element->setNoLicense(offer.command.noLicence);
            // A valid name always takes the marking branch of markBuildingSeen, never the one that
            // records the building in the profile.
            markBuildingSeen(element, type->Name);
        }
    }
    list->updateElements();
}

void GPlayBuildList::updateBuildGroupPage() {
    IPlayBuilding* place = m_screen.getFocusedBuilding();
    if (!m_screen.getLevel() || !m_buildGroupPage || !m_screen.getLevelConfiguration() || !place || !place->getType())
        return;
    // The workers cannot reach the place: no list opens there, only the
    // reason shows.
    const bool outOfReach = siteRefusal(place) == GRefusal::Unreachable;
    for (int g = 0; g < int(std::size(kGroups)); ++g) {
        auto* button = childAs<ButtonNode>(m_buildGroupPage, kGroups[g].button);
        markNewBuildings(button, getBuildList(g));
        if (auto* lock = as<GLockButton>(button))
            lock->setEnabled(!lock->isLocked() && !outOfReach);
    }
    m_screen.fillBuildingInfo(child(m_buildGroupPage, "BuildingInfoNode"), place->getType(), place, nullptr);
    // An empty place's words say little the page's line does not: the
    // stage's goals stand over them.
    (void)m_screen.showGoalsCard(m_buildGroupPage, true);
}

void GPlayBuildList::refreshBuildGroupReach(BaseNode* hovered) {
    const IPlayBuilding* place = m_screen.getFocusedBuilding();
    if (!m_buildGroupPage || !place || !place->getType())
        return;
    const bool outOfReach = siteRefusal(place) == GRefusal::Unreachable;
    bool changed = false;
    for (const BuildGroup& group : kGroups)
        if (auto* lock = as<GLockButton>(child(m_buildGroupPage, group.button))) {
            const bool enabled = !lock->isLocked() && !outOfReach;
            // The hint is rewritten only when some button's enabled state actually changed, so a
            // hint shown for the hovered button is not reset on every call.
            changed = changed || lock->isEnabled() != enabled;
            lock->setEnabled(enabled);
        }
    if (changed)
        updateBuildGroupHint(hovered);
}

void GPlayBuildList::markNewBuildings(BaseNode* groupButton, ListNode* list) {
    if (!groupButton || !list)
        return;
    // The first allowed new entry settles it: FirstShow is applied once, guarded by firstShow on
    // the group button. Hidden is applied on each call only when the list has no new entry.
    for (int32_t i = 0; i < list->getItemsCount(); ++i) {
        const GBuildingConfig* type = configOf(list, i);
        if (!type || !isBuildingNew(type->Name))
            continue;
        GameHudButtonData* data = ensureHudData(groupButton);
        if (data->firstShow)
            return;
        data->firstShow = true;
        groupButton->applyStateRecursive(CName("FirstShow"), nullptr);
        return;
    }
    groupButton->applyStateRecursive(CName("Hidden"), nullptr);
}

void GPlayBuildList::markBuildingSeen(BaseNode* element, CName building) {
    if (!element)
        return;
    // A valid name marks the element as new and remembers the name, or hides its marker. An
    // invalid name (-1) means the element was seen: the remembered name is stored in the profile
    // and Hide plays once.
    if (building.id() != -1) {
        if (isBuildingNew(building)) {
            GameHudButtonData* data = ensureHudData(element);
            if (data->firstShow)
                return;
            data->buildingName = building;
            data->firstShow = true;
            element->applyStateRecursive(CName("FirstShow"), nullptr);
        } else {
            const GameHudButtonData* data = hudData(element);
            if (!data || !data->hiddenDone)
                element->applyStateRecursive(CName("Hidden"), nullptr);
        }
        return;
    }
    GameHudButtonData* data = hudData(element);
    if (!data || data->buildingName.id() == -1 || !isBuildingNew(data->buildingName))
        return;
    markBuildingAllowed(data->buildingName);
    element->applyStateRecursive(CName("Hide"), nullptr);
    // hiddenDone keeps later calls with a valid name from reapplying Hidden over the Hide state.
    data->hiddenDone = true;
}

void GPlayBuildList::updateBuildPageHint(int group, BaseNode* page, const GBuildingConfig* hovered,
                                         IPlayBuilding* place) {
    page = linesPageOf(group, page);
    TextNode* sign = childAs<TextNode>(child(page, "SignBoard"), "SignBoardText");
    TextNode* hint = childAs<TextNode>(page, "HintText");
    TextNode* label = childAs<TextNode>(page, "LabelText");
    BaseNode* info = child(page, "BuildingInfoNode");
    if (label)
        label->setVisible(true);
    if (info)
        info->setVisible(false);
    // Until an entry is pointed at, the box under the information shows the
    // stage's goals.
    (void)m_screen.showGoalsCard(page, !(place && hovered));
    CDictionary* dict = dictionary();
    if (!dict || !sign || !hint || !label || !info)
        return;
    // There are three cases: a hovered entry over a place shows its information and why it can or
    // cannot be built, a place alone shows the back hint, and no place shows the group's own
    // words.
    if (place && hovered) {
        label->setVisible(false);
        info->setVisible(true);
        m_screen.fillBuildingInfo(info, hovered, place, nullptr);
        // An entry that cannot be built says what is missing.
        const Offer offer = listCheck(place, hovered);
        GPlayerCommand entry = offer.command;
        entry.type = const_cast<GBuildingConfig*>(hovered);
        entry.refusal = offer.refusal;
        hint->setText(buildHint(entry));
    } else if (place) {
        hint->setText(CStringW(u"%Hint_BuildTabBack%"));
    } else if (group >= 0 && group < int(std::size(kGroups))) {
        // The hint line does not repeat the sign board beside it: while the
        // sign shows the group's words, the line waits for an entry.
        const CStringW words(kGroups[group].hint);
        sign->setText(words);
        hint->setText(sign->isVisible() ? CStringW() : words);
        label->setText(CStringW(kGroups[group].tip));
    }
}

// A page that has a HintText child uses its own lines; otherwise the group's page is used if it
// exists, else the given page.
BaseNode* GPlayBuildList::linesPageOf(int group, BaseNode* page) const {
    // Where each group's page holds its own sign, hint lines and information
    // panel, the build page's are those of the group's page.
    if (!child(page, "HintText"))
        if (BaseNode* own = getBuildGroupPageOf(group))
            return own;
    return page;
}

bool GPlayBuildList::sayWhyLocked(int group, BaseNode* page, int32_t item) {
    const GBuildListEntry* locked = nullptr;
    for (const GBuildListEntry& entry : m_lockedEntries)
        if (entry.list == group && entry.slot == item)
            locked = &entry;
    // Returning false tells the caller the slot is not locked, or that there is no hint line, so
    // nothing was written.
    if (!locked)
        return false;
    TextNode* hint = childAs<TextNode>(linesPageOf(group, page), "HintText");
    if (!hint)
        return false;
    GPlayerCommand entry = GPlayerCommand::at(GPlayerCommand::Build, m_screen.getFocusedBuilding());
    entry.type = locked->type;
    // The refusal is set to NotInLevel because locked entries are exactly those the town hall
    // refused for this level.
    entry.refusal = GRefusal::NotInLevel;
    hint->setText(buildHint(entry));
    return true;
}

void GPlayBuildList::updateBuildGroupHint(BaseNode* button) {
    TextNode* hint = childAs<TextNode>(m_buildGroupPage, "HintText");
    if (!dictionary() || !hint)
        return;
    if (!button) {
        const IPlayBuilding* place = m_screen.getFocusedBuilding();
        // With no hovered button the hint depends on the focused place: NoRoadHint when it is
        // unreachable, otherwise the general place hint.
        hint->setText(CStringW(place && siteRefusal(place) == GRefusal::Unreachable ? u"%GamePlay_NoRoadHint%"
                                                                                    : u"%Hint_BuildingPlace%"));
        return;
    }
    // A button that matches no group leaves the hint unchanged.
    for (const BuildGroup& group : kGroups)
        if (isNamed(button, group.button))
            hint->setText(CStringW(group.groupHint));
}

bool GPlayBuildList::isBuildingAllowedInLevel(CName building) const {
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    // Without a town hall or a level configuration no building is allowed, so fillBuildLists locks
    // every entry.
    return m_screen.getLevelConfiguration() && townHall && townHall->levelRefusalOf(building) == GRefusal::None;
}

GRefusal GPlayBuildList::siteRefusal(const IPlayBuilding* place) const {
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    // place must not be null. Without a town hall the result is Unavailable, which is not
    // Unreachable, so the buttons stay enabled for reach.
    return townHall ? townHall->siteRefusalAt(place, place->getType()) : GRefusal::Unavailable;
}

Offer GPlayBuildList::listCheck(IPlayBuilding* place, const GBuildingConfig* type) const {
    GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::Build, place);
    wanted.type = const_cast<GBuildingConfig*>(type);
    return offerOf(m_screen.getPlayTownHall(), wanted);
}

bool GPlayBuildList::isBuildingNew(CName building) const {
    // The town hall's leave covers the level's own list and the building's
    // first level.
    if (!isBuildingAllowedInLevel(building))
        return false;
    const CProfileParameters* player = activePlayer();
    // With no active player, every building allowed in the level counts as new.
    return !player || !listHoldsName(player->getString("AlreadyAllowedBuildings"), building);
}

void GPlayBuildList::markBuildingAllowed(CName building) {
    CProfileParameters* player = activePlayer();
    if (!player || building.id() == -1)
        return;
    CString text = player->getString("AlreadyAllowedBuildings");
    // Names are appended with ';' between them; for example, "A" becomes "A;B". Duplicates are not
    // checked here, and the profile is saved on each call.
    if (!text.empty())
        text += ";";
    text += building.str();
    player->setString("AlreadyAllowedBuildings", text);
    (void)player->save();
}

ListNode* GPlayBuildList::getBuildList(int group) const {
    // The cases follow the kGroups order. Any other index, including -1, gives nullptr, which
    // callers treat as no list.
    switch (group) {
    case 0:
        return m_apartmentList;
    case 1:
        return m_commercialList;
    case 2:
        return m_serviceList;
    case 3:
        return m_municipalList;
    default:
        return nullptr;
    }
}

BaseNode* GPlayBuildList::getBuildGroupPageOf(int group) const {
    // The order is the same as in getBuildList, and out-of-range indexes give nullptr, so
    // linesPageOf keeps the page it was given.
    switch (group) {
    case 0:
        return m_apartmentPage;
    case 1:
        return m_commercialPage;
    case 2:
        return m_servicePage;
    case 3:
        return m_municipalPage;
    default:
        return nullptr;
    }
}
