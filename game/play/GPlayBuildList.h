#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "engine/core/CRefCounted.h"
#include "game/play/GPlayOffers.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"

#include <cstdint>

class BaseNode;
class GBuildingConfig;
class IPlayBuilding;
class IPlayScreen;
class ListNode;
class TabSceneNode;

// Marks of a building-group button or build-list element (user data).
class GameHudButtonData : public CRefCounted {
public:
    bool firstShow = false;
    bool hiddenDone = false;
    CName buildingName;

protected:
    ~GameHudButtonData() override = default;
};

// The play screen's build lists and building-group page: one list of building
// kinds per group (homes, shops, services, town works) as the tabs
// configuration orders them, each entry locked until the level allows it and
// enabled while the focused place can take it; the group buttons and entries
// that show a kind new to the player, which the player's profile then
// remembers; and the hint lines of both pages. It reads the level, the
// focused place and the town hall through the screen. Its nodes are found
// once after the screen loads; each may be missing.
class GPlayBuildList {
public:
    explicit GPlayBuildList(IPlayScreen& screen) : m_screen(screen) {}

    // Finds the four group pages and their lists on `buildGroupTabs` and the
    // building-group page `buildGroupPage`.
    void bind(TabSceneNode* buildGroupTabs, BaseNode* buildGroupPage);

    void fillBuildLists();
    void updateBuildListStates(int group);
    void updateBuildGroupPage();
    void markNewBuildings(BaseNode* groupButton, ListNode* list);
    void markBuildingSeen(BaseNode* element, CName building);
    void updateBuildPageHint(int group, BaseNode* page, const GBuildingConfig* hovered, IPlayBuilding* place);
    void updateBuildGroupHint(BaseNode* button);
    // An entry the level does not allow holds no building: pointed at, its
    // line says which building it is and why it is locked. False where item
    // `item` of `group`'s list is no locked entry.
    bool sayWhyLocked(int group, BaseNode* page, int32_t item);

    // Whether the level allows `building` at all (the town hall's answer:
    // the level's list of forbidden kinds and the kind's first level), and
    // whether it is allowed here but not yet seen by the player.
    [[nodiscard]] bool isBuildingAllowedInLevel(CName building) const;
    [[nodiscard]] bool isBuildingNew(CName building) const;
    // The player's profile remembers `building` as seen.
    void markBuildingAllowed(CName building);

    [[nodiscard]] ListNode* getBuildList(int group) const;
    [[nodiscard]] BaseNode* getBuildGroupPageOf(int group) const;
    [[nodiscard]] BaseNode* getApartmentPage() const { return m_apartmentPage; }
    [[nodiscard]] BaseNode* getBuildGroupPage() const { return m_buildGroupPage; }
    // The group buttons and the page's line follow whether the workers can
    // reach the focused place now; `hovered` is the control under the
    // pointer on the page (null: none). Changes nothing else of the page.
    void refreshBuildGroupReach(BaseNode* hovered);

private:
    // The page whose sign, hint lines and information panel show for the
    // build page `page` of `group`.
    [[nodiscard]] BaseNode* linesPageOf(int group, BaseNode* page) const;
    // The town hall's listed command of the entry `type` on `place` (shown
    // false where it lists none).
    [[nodiscard]] playscene::Offer listCheck(IPlayBuilding* place, const GBuildingConfig* type) const;
    // Whether the place's own kind may stand there, as the town hall says
    // (Unreachable: the workers cannot walk to it).
    [[nodiscard]] GRefusal siteRefusal(const IPlayBuilding* place) const;

    IPlayScreen& m_screen;
    BaseNode* m_apartmentPage = nullptr;
    ListNode* m_apartmentList = nullptr;
    BaseNode* m_commercialPage = nullptr;
    ListNode* m_commercialList = nullptr;
    BaseNode* m_servicePage = nullptr;
    ListNode* m_serviceList = nullptr;
    BaseNode* m_municipalPage = nullptr;
    ListNode* m_municipalList = nullptr;
    BaseNode* m_buildGroupPage = nullptr;
    // The entries the level does not allow, where their lists show them.
    CArray<GBuildListEntry> m_lockedEntries;
};
