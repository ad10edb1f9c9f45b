#pragma once

#include "game/play/GPlayPanels.h"

#include <cstdint>

class ControlNode;
class IPlayBuilding;
struct GPlayerCommand;
class GPlayHover;
class IPlayLocation;
class IPlayScreen;
class ListNode;

// The play screen's answer to the player's commands: clicks on the HUD and on
// the level, choices in the HUD lists, and keys (the developer keys while the
// game runs in developer mode). The commands go to the town hall; the part
// turns the action tabs to the page a command leads to and drives the panels
// and the hover feedback it leaves behind. It keeps no state of its own.
class GPlayInput {
public:
    GPlayInput(IPlayScreen& screen, const GPlayPanels& panels, GPlayHover& hover)
        : m_screen(screen), m_panels(panels), m_hover(hover) {}

    // A click on `control`, a choice of item `item` of `list`, a key let go;
    // each answers whether the event is handled.
    bool controlClicked(ControlNode* control);
    bool listItemChosen(ListNode* list, int32_t item);
    bool keyUp(int32_t key, bool shift);

    // The action tab that shows `building`'s commands, by its task and
    // damage (the town hall's commandPageOf); the build groups, the town
    // hall's workers and the goals are left to the focus change.
    void showTabForBuilding(IPlayBuilding* building);
    // The selected-building page with its hint.
    void showBuildingPage();

private:
    void abortTask(IPlayBuilding* building);
    void clickLocation(IPlayLocation* location);
    bool handleDeveloperKey(int32_t key, bool shift);
    // Gives the player's `command` through the town hall: false where it is
    // not offered now or cannot be given.
    bool give(const GPlayerCommand& command);
    // The building page's button `control` was pressed and the town hall
    // refused its command: the page's line says why.
    void tellRefused(ControlNode* control);

    IPlayScreen& m_screen;
    GPlayPanels m_panels;
    GPlayHover& m_hover;
};
