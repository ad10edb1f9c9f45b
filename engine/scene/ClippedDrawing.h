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
