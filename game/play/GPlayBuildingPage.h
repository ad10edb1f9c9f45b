#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CRect.h"
#include "engine/core/CStringW.h"
#include "game/world/GPlayerCommands.h"

#include <cstdint>

class BaseNode;
class ControlNode;
class GBuildingConfig;
class IPlayBuilding;
class GUniqUpgradeConfig;
class IPlayScreen;
class TabSceneNode;
class TextNode;

// The play screen's building page: for the building in focus, the progress
// of its task with an abort button, or its buttons (upgrade, the two unique
// upgrades, repair, destroy, serve) as the level allows them; the page's hint
// line for the hovered button; and the building info panel every page of the
// action tabs shows. While an upgrade button is hovered the panel shows the
// building as the upgrade would make it. It reads the level, the focused
// building and the hovered control through the screen. Its nodes are found
// once after the screen loads; each may be missing.
//
// The page lays its buttons out by the ones it shows, so a change of the
// building under an open page (a house that breaks) can put one button where
// another stood. A press on a button in the first SettleMs after it came to
// stand where another of the page's buttons stood is refused: it was meant
// for the button the player saw there.
class GPlayBuildingPage {
public:
    // How long a button that took another's place refuses presses (ms).
    static constexpr uint32_t SettleMs = 1000;

    explicit GPlayBuildingPage(IPlayScreen& screen) : m_screen(screen) {}

    // Finds the building page ("Tab3") of the action tabs and its nodes.
    void bind(TabSceneNode* actionsTabs);

    void updateBuildingPage();
    void updateHotelButtons(IPlayBuilding* building, ControlNode* container);
    void updateJoyButtons(IPlayBuilding* building, ControlNode* container);
    void updateCustomServiceButtons(IPlayBuilding* building, ControlNode* container);
    void getTaskTexts(IPlayBuilding* building, CStringW& title, CStringW& hint) const;
    // The hint line of a building at work: the abort button's hint while
    // `hovered` is that button, else the task's hint.
    [[nodiscard]] CStringW getBusyHint(IPlayBuilding* building, const ControlNode* hovered) const;
    void updateBuildingTabHint(ControlNode* hovered);
    void updateUniqueUpgradeHint(ControlNode* hovered, const GUniqUpgradeConfig* upgrade);
    static void resetInfoLabels(BaseNode* panel);
    // Fills a building's info panel for `type` (and `upgrade` when one is
    // hovered).
    void fillBuildingInfo(BaseNode* panel, const GBuildingConfig* type, IPlayBuilding* building,
                          const GUniqUpgradeConfig* upgrade);
    // Whether the town hall would start `upgrade` on `building`.
    [[nodiscard]] bool canStartUniqueUpgrade(IPlayBuilding* building, const GUniqUpgradeConfig* upgrade) const;
    // The kind the building page's Improve levels `building` up to (null:
    // the page offers no Improve).
    [[nodiscard]] GBuildingConfig* nextLevelOf(IPlayBuilding* building) const;

    // The next level's kind while the upgrade button is hovered; null else.
    [[nodiscard]] const GBuildingConfig* getHoveredUpgrade() const { return m_hoveredUpgrade; }
    void setHoveredUpgrade(const GBuildingConfig* type) { m_hoveredUpgrade = type; }
    // True while a unique upgrade's preview shows on the info panel.
    [[nodiscard]] bool isUpgradeHoverShown() const { return m_upgradeHoverShown; }
    void setUpgradeHoverShown(bool shown) { m_upgradeHoverShown = shown; }

    // Whether `control` is one of the page's buttons that took another's
    // place less than SettleMs ago: a press on it is refused.
    [[nodiscard]] bool refusesPress(const BaseNode* control) const;
    // The play screen's clock: `elapsed` ms passed.
    void advance(uint32_t elapsed);

    [[nodiscard]] BaseNode* getBuildingPage() const { return m_buildingPage; }
    [[nodiscard]] ControlNode* getProgressNode() const { return m_progressNode; }
    [[nodiscard]] TextNode* getProgressHintText() const { return m_progressHintText; }
    [[nodiscard]] TextNode* getBuildingHintText() const { return m_buildingHintText; }

private:
    static void setShownAndEnabled(ControlNode* control, bool flag);
    // The page's line while none of its buttons is pointed at.
    [[nodiscard]] CStringW ownLine(IPlayBuilding* building) const;
    // Why the town hall would not give the command of `kind` at `building`
    // now, its name the dictionary's `nameKey`.
    [[nodiscard]] CStringW refusalLine(GPlayerCommand::Kind kind, IPlayBuilding* building, const char* nameKey) const;
    // Shows `control` where the town hall lists `wanted`, enabled where it
    // would give it.
    void showCommand(ControlNode* control, const GPlayerCommand& wanted) const;
    // Notes where the page's buttons stand now for `building`, and which of
    // them came to stand where another stood a moment ago.
    void notePlaces(const IPlayBuilding* building);

    // A button of the page where it stood (on the page), and how long ago it
    // left there (0 while it stands there on the page in view).
    struct SeenPlace {
        const BaseNode* button = nullptr;
        CRect box;
        uint32_t ageMs = 0;
    };
    // A button that took another's place, and how long it still refuses.
    struct Settling {
        const BaseNode* button = nullptr;
        uint32_t leftMs = 0;
    };

    IPlayScreen& m_screen;
    BaseNode* m_buildingPage = nullptr;
    ControlNode* m_progressNode = nullptr;
    TextNode* m_progressHintText = nullptr;
    TextNode* m_buildingHintText = nullptr;
    const GBuildingConfig* m_hoveredUpgrade = nullptr;
    bool m_upgradeHoverShown = false;
    TabSceneNode* m_actionsTabs = nullptr;
    // The building whose page the places below were seen on.
    const IPlayBuilding* m_placesOf = nullptr;
    CArray<SeenPlace> m_seenPlaces;
    CArray<Settling> m_settling;
};
