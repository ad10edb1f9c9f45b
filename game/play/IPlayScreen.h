#pragma once

class BaseNode;
class ControlNode;
class GBuildingConfig;
class IPlayBuilding;
class GUniqUpgradeConfig;
class GlobalConfig;
class ObjectsConfiguration;
class IPlayLevel;
class IPlayTownHall;
class SceneNode;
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
    // The level as the screen reads and commands it; null without a level.
    [[nodiscard]] virtual IPlayLevel* getLevel() const = 0;
    // The 1-based number of the level played; 0 without a level.
    [[nodiscard]] virtual int levelNumber() const = 0;
    // The level's configuration; null without a level.
    [[nodiscard]] virtual LevelConfiguration* getLevelConfiguration() const = 0;
    // The object records: the level's, else the game's; null without either.
    [[nodiscard]] virtual ObjectsConfiguration* getObjectsConfiguration() const = 0;
    // The game's constants, else the level's, else the defaults; never null.
    [[nodiscard]] virtual const GlobalConfig* getGlobalConfig() const = 0;
    // The town hall; null without one.
    [[nodiscard]] virtual IPlayBuilding* getTownHall() const = 0;
    // The town hall's commands; null without a town hall in the world.
    [[nodiscard]] virtual IPlayTownHall* getPlayTownHall() const = 0;
    // Which building kinds each build group offers, in order; null before
    // the level starts.
    [[nodiscard]] virtual TabsConfiguration* getTabsConfiguration() const = 0;
    // The building the level has in focus; null without one.
    [[nodiscard]] virtual IPlayBuilding* getFocusedBuilding() const = 0;
    [[nodiscard]] virtual ControlNode* getHoveredControl() const = 0;
    // The build page and its group tabs; null when the HUD lacks them.
    [[nodiscard]] virtual BaseNode* getBuildPage() const = 0;
    [[nodiscard]] virtual TabSceneNode* getBuildGroupTabs() const = 0;
    // Refills the page the action tabs show.
    virtual void refreshCurrentTab() = 0;
    // The places `building` serves as `type` (its own without one) get the
    // serve-area marks, or with `useGiven` false lose them again; answers
    // `out`, the served places.
    virtual CArray<IPlayBuilding*>& showServeAreaFor(CArray<IPlayBuilding*>& out, bool useGiven,
                                                     IPlayBuilding* building, const GBuildingConfig* type) = 0;
    // The marks of the places blocking a walk stay while the pointer rests
    // on `hovered`, the place they are for, and fade a while after the
    // pointer leaves a control.
    virtual void holdBlockingMarks(const BaseNode* hovered) = 0;
    virtual void releaseBlockingMarks() = 0;
    // The building page's hint line follows `hovered` (null: the page's own
    // hint).
    virtual void updateBuildingTabHint(ControlNode* hovered) = 0;
    // Fills a building's info panel for `type` (and `upgrade` when one is
    // hovered).
    virtual void fillBuildingInfo(BaseNode* panel, const GBuildingConfig* type, IPlayBuilding* building,
                                  const GUniqUpgradeConfig* upgrade) = 0;
    // The stage's goals take `page`'s information box while `free` (the
    // page has nothing else to say there) and they fit it; answers whether
    // they show.
    virtual bool showGoalsCard(const BaseNode* page, bool free) = 0;

    // What the input part asks of the screen besides.
    // The level scene; null without a level.
    [[nodiscard]] virtual SceneNode* getLevelScene() const = 0;
    // The action tabs and the resource tabs; null when the HUD lacks them.
    [[nodiscard]] virtual TabSceneNode* getActionsTabs() const = 0;
    // The head-up display over the town: its bars, panels and popups.
    [[nodiscard]] virtual BaseNode* getHeadUpDisplay() const = 0;
    [[nodiscard]] virtual TabSceneNode* getResourcesTabs() const = 0;
    // The focus moved from `previous` to `focused` (the same building twice
    // when its state changed): cues, marks and tabs.
    virtual void changeFocus(IPlayBuilding* focused, IPlayBuilding* previous) = 0;
    // The quest character beside a place by the road: whether it is shown,
    // the place it stands by, and showing it for `location` or hiding it.
    [[nodiscard]] virtual bool isQuestCharacterShown() const = 0;
    [[nodiscard]] virtual const BaseNode* getQuestPlace() const = 0;
    virtual void showQuestCharacter(BaseNode* location) = 0;
    virtual void hideQuestCharacter() = 0;
    // Marks the places by the road that block the walk to `building` (null:
    // unmarks them all).
    virtual void highlightBlockingLocations(IPlayBuilding* building) = 0;
    // The in-game menu and the level's objectives window over the screen.
    virtual void openInGameMenu() = 0;
    virtual void showObjectivesWindow() = 0;
    // Skips the level's tutorial (or its tips) for good and lifts the level's
    // modifiers.
    virtual void skipTutorial() = 0;
    // The level's figures are shown anew after the stock changed.
    virtual void refreshLevelStats() = 0;
    // Ends the level at once (the developer's key); `devExpert` as if every
    // group had been passed in time.
    virtual void finishLevel(bool devExpert) = 0;

protected:
    ~IPlayScreen() = default;
};
