#pragma once

#include "engine/core/CArray.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CRenderItem.h"

// A node that draws itself (its render call) under its children: while
// visible it registers itself, when its colour shows at all, and then every
// child. The game's shape nodes derive from it over their engine base.
template <class Base> class GSelfDrawnNode : public Base {
public:
    using Base::Base;

    void registerForRendering(CArray<CRenderItem>& list) override {
        if (!this->isVisible())
            return;
        this->refreshDirtyTransformAndColor();
        if (this->getAbsoluteColor().alpha() != 0)
            list.push_back(CRenderItem{this, 0, this->getDepth(), nullptr});
        for (BaseNode* child : this->getChildren())
            child->registerForRendering(list);
    }

protected:
    ~GSelfDrawnNode() override = default;
};
