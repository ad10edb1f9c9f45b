#pragma once

class BaseNode;
class ControlNode;
class GBuildingConfig;
class GBuildingNode;
class GUniqUpgradeConfig;
class GlobalConfig;
class ObjectsConfiguration;
class IGameLevel;
class IPlayHeadquarters;
class TabSceneNode;
template <class T> class CArray;
class LevelConfiguration;
class TabsConfiguration;

// What the play screen's parts read of the screen that owns them: the level,
// the building in focus, the control under the pointer, and the building
// page's shared panels. The screen implements it; a part holds it for as long
// as the screen lives.
class IPlayScreen {
public:
    // The level scene's side the screen reads; null without a level.
    [[nodiscard]] virtual IGameLevel* getLevel() const = 0;
    // The 1-based number of the level played; 0 without a level.
    [[nodiscard]] virtual int levelNumber() const = 0;
    // The level's configuration; null without a level.
    [[nodiscard]] virtual LevelConfiguration* getLevelConfiguration() const = 0;
    // The object records: the level's, else the game's; null without either.
    [[nodiscard]] virtual ObjectsConfiguration* getObjectsConfiguration() const = 0;
    // The game's constants, else the level's, else the defaults; never null.
    [[nodiscard]] virtual const GlobalConfig* getGlobalConfig() const = 0;
    // The headquarters (null without one) and the Money it holds (0 without).
    [[nodiscard]] virtual GBuildingNode* getHeadquarters() const = 0;
    // The headquarters' commands; null without a headquarters in the world.
    [[nodiscard]] virtual IPlayHeadquarters* getPlayHeadquarters() const = 0;
    [[nodiscard]] virtual int getHeadquartersMoney() const = 0;
    // Which building kinds each build group offers, in order; null before
    // the level starts.
    [[nodiscard]] virtual TabsConfiguration* getTabsConfiguration() const = 0;
    // The building the level has in focus; null without one.
    [[nodiscard]] virtual GBuildingNode* getFocusedBuilding() const = 0;
    [[nodiscard]] virtual ControlNode* getHoveredControl() const = 0;
    // The build page and its group tabs; null when the HUD lacks them.
    [[nodiscard]] virtual BaseNode* getBuildPage() const = 0;
    [[nodiscard]] virtual TabSceneNode* getBuildGroupTabs() const = 0;
    // Refills the page the action tabs show.
    virtual void refreshCurrentTab() = 0;
    // The places `building` serves as `type` (its own without one) get the
    // serve-area marks, or with `useGiven` false lose them again; answers
    // `out`, the served places.
    virtual CArray<GBuildingNode*>& showServeAreaFor(CArray<GBuildingNode*>& out, bool useGiven,
                                                     GBuildingNode* building, const GBuildingConfig* type) = 0;
    // The marks of the places blocking a walk stay while the pointer rests
    // on `hovered`, the place they are for, and fade a while after the
    // pointer leaves a control.
    virtual void holdBlockingMarks(const BaseNode* hovered) = 0;
    virtual void releaseBlockingMarks() = 0;
    // The destroy button's condition for `building`.
    [[nodiscard]] virtual bool canDestroy(GBuildingNode* building) const = 0;
    // The building page's hint line follows `hovered` (null: the page's own
    // hint).
    virtual void updateBuildingTabHint(ControlNode* hovered) = 0;
    // Fills a building's info panel for `type` (and `upgrade` when one is
    // hovered).
    virtual void fillBuildingInfo(BaseNode* panel, const GBuildingConfig* type, GBuildingNode* building,
                                  const GUniqUpgradeConfig* upgrade) = 0;

protected:
    ~IPlayScreen() = default;
};
