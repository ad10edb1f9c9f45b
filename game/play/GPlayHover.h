#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/ControlNode.h"
#include "game/play/GPlayPanels.h"

#include <cstdint>

class BaseNode;
class ControlNode;
class GBuildingConfig;
class IPlayBuilding;
class IPlayScreen;
class ListNode;

// The play screen's hover feedback: what it shows while the pointer rests on
// the HUD or the level. The cost popup, the build-list preview on the focused
// empty place, the serve areas, the stars and bonus previews of the building
// page and the hint lines follow the pointer; the part keeps the control under
// the pointer and the preview. It reads the level through the screen and
// changes nothing of it but the previews.
class GPlayHover {
public:
    GPlayHover(IPlayScreen& screen, const GPlayPanels& panels) : m_screen(screen), m_panels(panels) {}

    // The pointer came onto, or left, `node` (a control or a place); answers
    // whether the event is handled.
    bool controlHovered(BaseNode* node);
    bool controlUnhovered(BaseNode* node);
    // The pointer came onto, or left, item `item` of `list`.
    bool listItemHovered(ListNode* list, int32_t item);
    void listItemUnhovered(ListNode* list, int32_t item);

    // The control under the pointer that the pages' hints follow; null when
    // none.
    [[nodiscard]] ControlNode* getHoveredControl() const { return m_hoveredControl.get(); }
    void setHoveredControl(ControlNode* control) { m_hoveredControl = CRefHandle<ControlNode>::share(control); }
    // The empty place that previews a hovered build-list entry, and the
    // entry; null when none.
    // The build page's line about the entry under the pointer follows the
    // town's stock: a reason that no longer holds goes (`group` is the open
    // list's).
    void refreshBuildListHint(int group);
    [[nodiscard]] IPlayBuilding* getPreviewBuilding() const { return m_previewBuilding; }
    [[nodiscard]] const GBuildingConfig* getPreviewConfig() const { return m_previewConfig; }
    // Forgets the preview; with `clearTemplate` the place stops showing it.
    void forgetPreview(bool clearTemplate);
    // A control that no longer shows (its page turned or hid it under the
    // pointer, or the screen let go of it) is no longer pointed at: it
    // leaves the pointer, and its hint and cost popup go with it, so that
    // pointing at it again, once it shows, tells what it does anew.
    void dropHiddenHovers();

private:
    void hoverBuildListItem(int group, ListNode* list, int32_t item);
    void hoverProductionItem(ListNode* list, int32_t item);
    void hoverStationItem(ListNode* list, int32_t item);
    void hoverWorkersItem(ListNode* list, int32_t item);
    void unhoverUniqueUpgrade(ControlNode* control);
    // The pointer on a building whose feature a click would start: its
    // costs by it and its line on the page that shows; the line the page
    // had comes back as the pointer leaves.
    void showFeature(IPlayBuilding* place);
    void restoreFeatureLine();
    // The hint line of the action panel's page on show; null without one.
    [[nodiscard]] TextNode* activePageLine() const;
    // The level is paused: no hover looks change.
    [[nodiscard]] bool levelPaused() const;
    void recalculateLevel();

    IPlayScreen& m_screen;
    GPlayPanels m_panels;
    // Held: a control the screen lets go of (a tutorial's window closed
    // under the pointer) stays readable until the next look lets it go.
    CRefHandle<ControlNode> m_hoveredControl;
    // Every control the pointer rests on, as their hover events told.
    CArray<CRefHandle<ControlNode>> m_pointedAt;
    // The line a feature's words stand on, what they are and what it said
    // before.
    CRefHandle<TextNode> m_featureLine;
    CStringW m_featureLineText;
    CStringW m_lineBefore;
    IPlayBuilding* m_previewBuilding = nullptr;
    const GBuildingConfig* m_previewConfig = nullptr;
};
