#pragma once

#include "engine/core/CStringW.h"

class BaseNode;
class ControlNode;
class GBuildingConfig;
struct GPlayerCommand;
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
class GPlayBuildingPage {
public:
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

    [[nodiscard]] BaseNode* getBuildingPage() const { return m_buildingPage; }
    [[nodiscard]] ControlNode* getProgressNode() const { return m_progressNode; }
    [[nodiscard]] TextNode* getProgressHintText() const { return m_progressHintText; }
    [[nodiscard]] TextNode* getBuildingHintText() const { return m_buildingHintText; }

private:
    static void setShownAndEnabled(ControlNode* control, bool flag);
    // Shows `control` where the town hall lists `wanted`, enabled where it
    // would give it.
    void showCommand(ControlNode* control, const GPlayerCommand& wanted) const;

    IPlayScreen& m_screen;
    BaseNode* m_buildingPage = nullptr;
    ControlNode* m_progressNode = nullptr;
    TextNode* m_progressHintText = nullptr;
    TextNode* m_buildingHintText = nullptr;
    const GBuildingConfig* m_hoveredUpgrade = nullptr;
    bool m_upgradeHoverShown = false;
};
