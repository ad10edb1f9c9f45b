#pragma once

#include "engine/core/CArray.h"
#include "engine/scene/CRenderItem.h"

class CMat4;
class CRect;
class IGraphicsDriver;

// Draws the items of `list` inside the screen box around the corners of
// `box` as `space` maps them, cut by `outerClip` (null: nothing around it):
// sorted first when `sort`, each item rendered with that rectangle, pending
// quads flushed before the scissor is set and again before the outer
// scissor is restored (or the scissor is switched off). Nothing for an
// empty list or a null driver.
void renderClippedItems(IGraphicsDriver* driver, CArray<CRenderItem>& list, const CRect* outerClip, const CMat4& space,
                        const CRect& box, bool sort);

// The render list of one clipped group while it draws, empty when taken.
// Groups draw every frame and nest (a clipped group inside another), so the
// lists are lent from a stack kept per thread and handed back emptied with
// their buffers: a steady frame allocates none.
class CClippedGroupList {
public:
    CClippedGroupList();
    ~CClippedGroupList();
    CClippedGroupList(const CClippedGroupList&) = delete;
    CClippedGroupList& operator=(const CClippedGroupList&) = delete;

    [[nodiscard]] CArray<CRenderItem>& items() { return *m_list; }

private:
    CArray<CRenderItem>* m_list;
};
