/*
 * Tests of the scene node's behaviour, each building a small tree in code and checking what the
 * node does through its public calls and the strings the recording nodes collect. The first group
 * checks geometry: relative and absolute transforms, a partial refresh against a full recompute,
 * tint products and hit tests. The next checks the child list: adding, inserting, finding, hit
 * lookup, routing of events while handlers change the list, and deferred posts through a manager's
 * queue. Then rendering is checked: collection of render items, and scissor rectangles for clipped
 * groups, nested and out of range. The last tests cover properties, cloning and node states:
 * fallbacks, recursive application, follow-up states, loops, and nodes that are dropped or leave
 * while a call still runs on them.
 */
#include "engine/scene/BaseNode.h"

#include "engine/core/CMat4.h"
#include "engine/core/CVector2d.h"
#include "engine/core/CVector3d.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventNodeStateFinished.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CNodeStateEvent.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataFloat.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/scene/SetProps.h"
#include "engine/scene/SetStates.h"
#include "engine/video/CQuadBatch.h"
#include "engine/video/Material.h"
#include "tests/engine/scene/NodeTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/CRecordingGraphicsDriver.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

// The handle adopts the creator's reference; a parent holds one of its own.
CRefHandle<RecordingNode> makeNode(const char* name = "", BaseNode* parent = nullptr) {
    // A node made with a parent therefore has a count of 2, as the add-child test checks: one for
    // this handle and one for the parent.
    return CRefHandle<RecordingNode>(new RecordingNode(name, parent));
}

// Copies the list into a vector so gmock matchers and == can compare it, and so later edits to the
// node's list do not change the copy.
std::vector<BaseNode*> children(const BaseNode* node) {
    return std::vector<BaseNode*>(node->getChildren().begin(), node->getChildren().end());
}

// Reads the stored absolute transform, so the caller must update the node's transform first or the
// point maps through a stale matrix.
CVector3d mapPoint(BaseNode* node, float x, float y) {
    CVector3d point(x, y, 0.0f);
    node->getAbsoluteTransformation().transformPoint(point);
    return point;
}

// A state without keys.
CRefHandle<CNodeState> makeState(const char* name, const char* next = "") {
    // The state is named by the id the nodes look it up with; with no keys added, the tests see it
    // finish as soon as it starts.
    CRefHandle<CNodeState> state(new CNodeState(CName(name)));
    // An empty next name leaves the finished state current, as the follow-up test shows for
    // "Second".
    state->setNextState(CName(next));
    return state;
}

// A fallback chain Press to Focus to Normal; the statics build each name once across calls.
CName pressFallback(CName state) {
    static const CName press("Press");
    static const CName focus("Focus");
    static const CName normal("Normal");
    if (state == press)
        return focus;
    if (state == focus)
        return normal;
    // The empty name ends the search, so a state missing from the chain, such as "Hover", is
    // reported as missing.
    return CName();
}

// A table whose names lead in a circle.
CName circularFallback(CName state) { return state == CName("A") ? CName("B") : CName("A"); }

// Sets a flag when the last reference goes: hung on a node as user data, it
// tells when the node was destroyed.
class DestructionFlag : public CRefCounted {
public:
    // The pointed-to flag must outlive this object, since the destructor writes through it.
    explicit DestructionFlag(bool* destroyed) : m_destroyed(destroyed) {}

protected:
    // Protected, so the object can go only through its reference count and not by delete on the
    // stack.
    ~DestructionFlag() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// The local handle lets go of its reference on return, so the flag lasts only as long as what the
// node keeps of it; the tests read the set flag as the node's own destruction.
void watchDestruction(BaseNode* node, bool* destroyed) {
    CRefHandle<DestructionFlag> flag(new DestructionFlag(destroyed));
    node->setUserData(flag.get());
}

// A scene root that drops the child reporting event 79.
class DroppingParent : public TestScene {
public:
    // The cast is to the state-event type, which carries the reporting node; the result of
    // removeChild is dropped because a node that is not a child is just not removed.
    bool handleEvent(CEvent* event) override {
        if (event->getType() == CEventNodeStateFinished::TypeId)
            static_cast<void>(removeChild(static_cast<CNodeStateEvent*>(event)->getNode()));
        // Passed on after the removal, so the base scene still records the report, as
        // "79:child:Busy" in the dropping test shows.
        return TestScene::handleEvent(event);
    }
};

// A node that leaves its parent (which holds its last reference) when it
// handles an event of type `leaveOn`.
class LeavingNode : public RecordingNode {
public:
    // `leaveOnType` is compared with event type ids, such as 75 for a state start or 79 for a
    // child's report in the leaving test.
    LeavingNode(const char* name, BaseNode* parent, int leaveOnType)
        : RecordingNode(name, parent), leaveOn(leaveOnType) {}
    bool handleEvent(CEvent* event) override {
        // Leaving drops the parent's reference while this handler still runs, so the node's
        // survival until the event is done is what the tests check.
        if (event->getType() == leaveOn)
            setParent(nullptr);
        return RecordingNode::handleEvent(event);
    }
    // Public so a test could change the trigger after construction.
    int leaveOn;
};

// A node that runs its actions when it is routed a click, then records it.
class ActingNode : public RecordingNode {
public:
    // The actions are empty by default, so a plain acting node only records clicks like a
    // recording node.
    ActingNode(const char* name, BaseNode* parent) : RecordingNode(name, parent) {}
    bool handleEvent(CEvent* event) override {
        if (event->getType() == CEventClicked::TypeId) {
            // `every` runs on each click; in the nested-routing test it logs the node's name each
            // time it is reached, even on re-entry.
            if (every)
                every();
            if (act) {
                // Moving the action out and clearing it before the call means a nested routing
                // that reaches this node again does not run it twice: in the nested test c's
                // action starts two routings that each reach c, and only "c" is logged again.
                const std::function<void()> once = std::move(act);
                act = nullptr;
                once();
            }
        }
        // Recorded after the actions, so anything an action does to the tree happens before this
        // node's own entry.
        return RecordingNode::handleEvent(event);
    }
    // Run on the first click.
    std::function<void()> act;
    // Run on every click, before `act`.
    std::function<void()> every;
};

// A state whose only main key never reports: it runs until stopped.
CRefHandle<CNodeState> makeEndlessState(const char* name) {
    // Starts from a keyless state and then adds one main key, so the state has one pending key
    // from then on.
    CRefHandle<CNodeState> state = makeState(name);
    CRefHandle<SetProps> never(new SetProps());
    // Added with addKey rather than addStartKey, so it counts as pending (getPending reads 1) and
    // keeps the state running until it is stopped.
    state->addKey(never.get());
    return state;
}

} // namespace

TEST(BaseNode, RelativeTransformMapsNodePointsToParentSpace) {
    // Each case maps one node-local point through position, rotation, scale and pivot; the point
    // minus the pivot is scaled, turned about z and added to the position. With pivot (50,50),
    // scale 2 and position (100,100), point (60,50) gives (10,0), then (20,0), then (120,100).
    const struct {
        const char* what;
        CVector3d position, rotation, scale;
        CVector2d pivot;
        CVector2d point;
        CVector2d expected;
    } cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0}, {3, 4}, {3, 4}},
        {"translation", {10, 20, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0}, {3, 4}, {13, 24}},
        {"rotation 90 about z turns clockwise on screen", {10, 20, 0}, {0, 0, 90}, {1, 1, 1}, {0, 0}, {1, 0}, {10, 21}},
        {"rotation 180", {10, 10, 0}, {0, 0, 180}, {1, 1, 1}, {0, 0}, {1, 0}, {9, 10}},
        {"pivot lands at the position", {100, 100, 0}, {0, 0, 0}, {1, 1, 1}, {50, 50}, {50, 50}, {100, 100}},
        {"scale acts around the pivot", {100, 100, 0}, {0, 0, 0}, {2, 2, 1}, {50, 50}, {60, 50}, {120, 100}},
        {"rotation acts around the pivot", {100, 100, 0}, {0, 0, 90}, {1, 1, 1}, {50, 50}, {60, 50}, {100, 110}},
        {"scale without pivot", {5, 5, 0}, {0, 0, 0}, {2, 3, 1}, {0, 0}, {1, 1}, {7, 8}},
        {"scale, rotation and pivot", {0, 0, 0}, {0, 0, 90}, {2, 2, 1}, {10, 0}, {11, 0}, {0, 2}},
    };
    // A new node per case, so no transform carries over from one case into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<RecordingNode> node = makeNode();
        node->setPosition(c.position);
        node->setRotation(c.rotation);
        node->setScale(c.scale);
        node->setPivotPoint(c.pivot);
        // The mapping reads the stored absolute matrix, so it must be rebuilt after the setters.
        node->updateAbsoluteTransformation();
        const CVector3d mapped = mapPoint(node.get(), c.point.x, c.point.y);
        // The tolerance of 1e-5 covers the sine and cosine of 90 and 180 degrees, which are not
        // exact in float.
        EXPECT_NEAR(mapped.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(mapped.y, c.expected.y, 1e-5f);
    }
}

TEST(BaseNode, AbsoluteTransformComposesWithTheParentAndSumsDepth) {
    // The parent and child each get a position and a turn; the expected point is the child's local
    // point mapped through both, and depth is the sum of the two z values, as 1 + 2 = 3 in the
    // first case.
    const struct {
        const char* what;
        CVector3d parentPosition, parentRotation, childPosition, childRotation;
        CVector2d point;
        CVector2d expected;
        float depth;
    } cases[] = {
        {"translations add", {100, 50, 1}, {0, 0, 0}, {10, 10, 2}, {0, 0, 0}, {0, 0}, {110, 60}, 3},
        {"identity child takes the parent", {100, 50, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1}, {101, 51}, 1},
        {"identity parent gives the child", {0, 0, 0}, {0, 0, 0}, {7, 8, 4}, {0, 0, 0}, {1, 1}, {8, 9}, 4},
        {"a turned parent turns the child's offset",
         {100, 100, 0},
         {0, 0, 90},
         {10, 0, 0},
         {0, 0, 0},
         {0, 0},
         {100, 110},
         0},
        {"rotations add", {0, 0, 0}, {0, 0, 90}, {0, 0, 0}, {0, 0, 90}, {1, 0}, {-1, 0}, 0},
    };
    // In "a turned parent turns the child's offset" the child's (10,0) turns to (0,10) under the
    // parent's 90 degrees and lands at (100,110); in "rotations add" 90 + 90 sends (1,0) to
    // (-1,0).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<RecordingNode> parent = makeNode("parent");
        CRefHandle<RecordingNode> child = makeNode("child", parent.get());
        parent->setPosition(c.parentPosition);
        parent->setRotation(c.parentRotation);
        child->setPosition(c.childPosition);
        child->setRotation(c.childRotation);
        // Only the parent is updated; the child reads clean afterwards, so the update carries down
        // to the children.
        parent->updateAbsoluteTransformation();
        const CVector3d mapped = mapPoint(child.get(), c.point.x, c.point.y);
        EXPECT_NEAR(mapped.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(mapped.y, c.expected.y, 1e-5f);
        // Depth comes from the z of the positions and is exact here, so it is compared as a float,
        // not near.
        EXPECT_FLOAT_EQ(child->getDepth(), c.depth);
        EXPECT_FALSE(child->isTransformDirty());
    }
}

namespace {

// A node that sizes itself as it is updated, as a sprite does to its
// picture: the new size marks it again, and it settles at the next refresh.
class SizingNode : public RecordingNode {
public:
    using RecordingNode::RecordingNode;
    // The bounds are set only after the base update has run, so the new size marks the node again
    // and the next refresh settles it; the exact compare keeps a settled node from marking itself
    // forever.
    void updateAbsoluteTransformation() override {
        RecordingNode::updateAbsoluteTransformation();
        if (!getBounds().equals(wanted, 0.0f))
            setBounds(wanted);
    }
    // The first size the node takes; one case changes it to 12 by 6 to force a resize.
    CVector3d wanted{8.0f, 8.0f, 0.0f};
};

// root: a (a1 (a11 (sized)), a2), b (b1).
struct Tree {
    CRefHandle<RecordingNode> root = makeNode("root");
    CRefHandle<RecordingNode> a = makeNode("a", root.get());
    CRefHandle<RecordingNode> a1 = makeNode("a1", a.get());
    CRefHandle<RecordingNode> a11 = makeNode("a11", a1.get());
    // Built directly rather than through makeNode, because makeNode only makes plain recording
    // nodes.
    CRefHandle<SizingNode> sized{new SizingNode("sized", a11.get())};
    CRefHandle<RecordingNode> a2 = makeNode("a2", a.get());
    CRefHandle<RecordingNode> b = makeNode("b", root.get());
    CRefHandle<RecordingNode> b1 = makeNode("b1", b.get());
    // A fixed order shared by both trees, so index i names the same node in each when the test
    // compares them.
    [[nodiscard]] std::vector<BaseNode*> all() const {
        return {root.get(), a.get(), a1.get(), a11.get(), sized.get(), a2.get(), b.get(), b1.get()};
    }
};

} // namespace

// A refresh of what moved visits only the branches that lead to a node
// marked since the last one. Two trees take the same changes, one after
// another: the one refreshed only that way (its branches refreshed by
// themselves now and then, as the changes say) stands after each change as
// the other, recomputed whole, does.
TEST(BaseNode, ARefreshOfWhatMovedLeavesATreeAsAWholeRecomputeWouldThroughChangeAfterChange) {
    // `refreshed` only ever gets refreshDirtyTransforms; `whole` only ever gets full updates. The
    // element-by-element equality shows the partial path gives the same floats.
    Tree refreshed;
    Tree whole;
    // Raised before each case, so the cases write new values even where two of them move the same
    // node.
    float step = 1.0f;
    const struct {
        const char* what;
        std::function<void(Tree&)> change;
    } cases[] = {
        {"a leaf deep down", [&](Tree& t) { t.a11->setPosition(CVector3d(step, 1.0f, 0.0f)); }},
        {"a leaf, after its branch was refreshed by itself for another's move",
         [&](Tree& t) {
             t.a2->setPosition(CVector3d(step, 2.0f, 0.0f));
             t.a->refreshDirtyTransforms();
             t.a11->setPosition(CVector3d(step, 3.0f, 0.0f));
         }},
        {"leaves of two branches",
         [&](Tree& t) {
             t.a11->setPosition(CVector3d(1.0f, step, 0.0f));
             t.b1->setPosition(CVector3d(2.0f, step, 0.0f));
         }},
        {"a node and a leaf below it",
         [&](Tree& t) {
             t.a1->setPosition(CVector3d(step, step, 0.0f));
             t.a11->setPosition(CVector3d(-step, step, 0.0f));
         }},
        {"a leaf of a branch refreshed by itself, then one of another branch",
         [&](Tree& t) {
             t.a11->setPosition(CVector3d(step, 4.0f, 0.0f));
             t.a->refreshDirtyTransforms();
             t.b1->setPosition(CVector3d(step, 5.0f, 0.0f));
         }},
        {"a node that sizes itself given a new picture while its parent moves",
         [&](Tree& t) {
             t.sized->wanted = CVector3d(12.0f, 6.0f, 0.0f);
             t.sized->markTransformDirty();
             t.a11->setPosition(CVector3d(step, 6.0f, 0.0f));
         }},
        {"a branch taken off, its leaf moved, the branch put under another",
         [&](Tree& t) {
             ASSERT_TRUE(t.root->removeChild(t.b.get()));
             t.b1->setPosition(CVector3d(step, 7.0f, 0.0f));
             t.a11->addChild(t.b.get());
         }},
        {"the same branch's leaf, where it now stands",
         [&](Tree& t) { t.b1->setPosition(CVector3d(8.0f, step, 0.0f)); }},
        {"a leaf sized and scaled",
         [&](Tree& t) {
             t.a2->setScale(CVector3d(2.0f, 3.0f, 1.0f));
             t.b1->setBounds(CVector3d(5.0f, 5.0f, 0.0f));
             t.b1->setPivotPoint(CVector2d(1.0f, 1.0f));
         }},
        {"a leaf turned", [&](Tree& t) { t.a11->setRotation(CVector3d(0.0f, 0.0f, 30.0f)); }},
    };
    // A full update and a refresh first, so the refreshed tree starts with nothing marked and each
    // later refresh sees only that case's changes.
    refreshed.root->updateAbsoluteTransformation();
    refreshed.root->refreshDirtyTransforms();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        step += 1.0f;
        // ASSERT_NO_FATAL_FAILURE stops the test if an ASSERT inside a change fails, as the
        // removeChild in the branch-moving case can.
        ASSERT_NO_FATAL_FAILURE(c.change(refreshed));
        ASSERT_NO_FATAL_FAILURE(c.change(whole));
        // A node that sizes itself settles at the second refresh.
        refreshed.root->refreshDirtyTransforms();
        // Two refreshes because the sizing node marks itself during the first, after its parent
        // moves; the whole tree is updated twice in the same way so both see the same steps.
        refreshed.root->refreshDirtyTransforms();
        whole.root->updateAbsoluteTransformation();
        whole.root->updateAbsoluteTransformation();
        const std::vector<BaseNode*> mine = refreshed.all();
        const std::vector<BaseNode*> theirs = whole.all();
        // Every node must be clean, with bounds and all sixteen matrix elements exactly equal, not
        // just near, to the recomputed tree's.
        for (size_t i = 0; i < mine.size(); ++i) {
            const char* name = mine[i]->getName().str().c_str();
            EXPECT_FALSE(mine[i]->isTransformDirty()) << name;
            EXPECT_TRUE(mine[i]->getBounds().equals(theirs[i]->getBounds(), 0.0f)) << name;
            // Sixteen elements, the 4 by 4 absolute matrix, read through the matrix's index
            // operator.
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(mine[i]->getAbsoluteTransformation()[k], theirs[i]->getAbsoluteTransformation()[k])
                    << name << " element " << k;
        }
    }
}

TEST(BaseNode, AbsoluteTintMultipliesChannelsWithTheParent) {
    // Each channel of the parent's colour multiplies the child's as a fraction of 255: 0x80 under
    // 0x80 gives 0x40, 127 under 127 gives 63 with the fraction dropped, and a white channel
    // leaves the other as it is.
    const struct {
        const char* what;
        uint32_t parent, own, expected;
    } cases[] = {
        {"white under white", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {"half alpha under half alpha", 0x80FFFFFF, 0x80FF0000, 0x40FF0000},
        {"127 by 127 truncates to 63", 0x7F7F7F7F, 0x7F7F7F7F, 0x3F3F3F3F},
        {"black parent", 0xFF000000, 0xFF123456, 0xFF000000},
        {"white parent keeps the tint", 0xFFFFFFFF, 0x12345678, 0x12345678},
        {"channels apart", 0xFF804020, 0xFF808080, 0xFF402010},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<RecordingNode> parent = makeNode("parent");
        CRefHandle<RecordingNode> child = makeNode("child", parent.get());
        parent->setTintColor(CColor(c.parent));
        child->setTintColor(CColor(c.own));
        // Only the parent's colour is updated; the child reads clean after, so the update reaches
        // the children too.
        parent->updateAbsoluteColor();
        EXPECT_EQ(parent->getAbsoluteColor().value, c.parent);
        EXPECT_EQ(child->getAbsoluteColor().value, c.expected);
        EXPECT_FALSE(child->isColorDirty());
    }
}

TEST(BaseNode, PointInsideIsStrictAndFollowsTheTransform) {
    // `child`: the point is tested on an identity-placed child of the node.
    const struct {
        // The expected results place the node's box at 0 to 100 on each axis before the transform,
        // with the edges themselves outside.
        const char* what;
        CVector3d position, rotation, scale;
        CVector3d point;
        bool child;
        bool inside;
    } cases[] = {
        {"centre", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {50, 50, 0}, false, true},
        {"left edge", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 50, 0}, false, false},
        {"right edge", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {100, 50, 0}, false, false},
        {"top edge", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {50, 0, 0}, false, false},
        {"bottom edge", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {50, 100, 0}, false, false},
        {"just inside the corner", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {99.5f, 99.5f, 0}, false, true},
        {"moved", {200, 100, 0}, {0, 0, 0}, {1, 1, 1}, {250, 150, 0}, false, true},
        {"moved away", {200, 100, 0}, {0, 0, 0}, {1, 1, 1}, {50, 50, 0}, false, false},
        {"scaled up", {0, 0, 0}, {0, 0, 0}, {2, 2, 1}, {150, 150, 0}, false, true},
        {"turned 90: the box lies left of x = 0", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {-50, 50, 0}, false, true},
        {"turned 90: right of x = 0 is outside", {0, 0, 0}, {0, 0, 90}, {1, 1, 1}, {50, 50, 0}, false, false},
        {"squashed to a line contains nothing", {0, 0, 0}, {0, 0, 0}, {0, 1, 1}, {50, 50, 0}, false, false},
        {"squashed flat in y contains nothing", {10, 10, 0}, {0, 0, 0}, {2, 0, 1}, {50, 10, 0}, false, false},
        {"scale text 2;2 (z reads 0) is hit inside", {0, 0, 0}, {0, 0, 0}, {2, 2, 0}, {150, 150, 0}, false, true},
        {"scale text 2;2: outside its bounds", {0, 0, 0}, {0, 0, 0}, {2, 2, 0}, {250, 150, 0}, false, false},
        {"scale text 2;2: its identity child is hit", {0, 0, 0}, {0, 0, 0}, {2, 2, 0}, {150, 150, 0}, true, true},
        {"moved and z-flat: its identity child", {50, 0, 3}, {0, 0, 0}, {1, 1, 0}, {120, 50, 0}, true, true},
    };
    // A fresh node and child per case; the child is never moved, so in the child cases the
    // parent's transform alone places it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<RecordingNode> node = makeNode();
        CRefHandle<RecordingNode> child = makeNode("child", node.get());
        node->setPosition(c.position);
        node->setRotation(c.rotation);
        node->setScale(c.scale);
        node->updateAbsoluteTransformation();
        // The child cases also show the update on the node reached the child, since the child is
        // hit through its parent's move and scale.
        EXPECT_EQ((c.child ? child.get() : node.get())->isPointInside(c.point), c.inside);
    }
}

TEST(BaseNode, AddChildMovesTheNodeAndHandsDownTheManager) {
    // Created with new so the handle adopts the one reference, as makeNode does for nodes.
    TestManager* manager = new TestManager();
    CRefHandle<TestManager> keepManager(manager);
    CRefHandle<RecordingNode> first(new RecordingNode("first", nullptr, manager));
    CRefHandle<RecordingNode> second = makeNode("second");
    CRefHandle<RecordingNode> child = makeNode("child", second.get());
    CRefHandle<RecordingNode> grandchild = makeNode("grandchild", child.get());
    // 2: this handle and the second node, its parent.
    EXPECT_EQ(child->referenceCount(), 2);

    second->updateAbsoluteTransformation();
    EXPECT_FALSE(child->isTransformDirty());
    // Moving to a new parent keeps the count at 2, so the new parent's reference takes the place
    // of the old one's, and the old list is emptied.
    first->addChild(child.get());
    EXPECT_TRUE(child->isTransformDirty()) << "a new parent means a new absolute transform";
    EXPECT_EQ(child->getParent(), first.get());
    EXPECT_THAT(children(second.get()), IsEmpty());
    EXPECT_THAT(children(first.get()), ElementsAre(child.get()));
    EXPECT_EQ(child->referenceCount(), 2);
    // The grandchild was never touched yet reports the first node's manager, so the manager is
    // handed to the whole moved subtree.
    EXPECT_EQ(grandchild->getSceneManager<TestManager>(), manager);

    EXPECT_TRUE(first->removeChild(child.get()));
    // A second removal of the same node fails and changes nothing.
    EXPECT_FALSE(first->removeChild(child.get()));
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(grandchild->getSceneManager<TestManager>(), nullptr);
    // After removal only this test's handle is left.
    EXPECT_EQ(child->referenceCount(), 1);

    first->addChild(child.get());
    // removeAllChildren does the same work as removeChild for each child, clearing the parent and
    // the manager down the subtree.
    first->removeAllChildren();
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(grandchild->getSceneManager<TestManager>(), nullptr) << "the whole subtree leaves the manager";
    EXPECT_EQ(child->referenceCount(), 1);
}

TEST(BaseNode, AddingAnAncestorAsChildIsRefused) {
    // root > middle > leaf. Each of the three calls below would make a node its own ancestor.
    CRefHandle<RecordingNode> root = makeNode("root");
    CRefHandle<RecordingNode> middle = makeNode("middle", root.get());
    CRefHandle<RecordingNode> leaf = makeNode("leaf", middle.get());
    LogCapture log;
    leaf->addChild(root.get());
    leaf->addChild(leaf.get());
    leaf->insertChild(middle.get(), nullptr);
    // Two warnings are counted with this prefix across the three calls.
    EXPECT_EQ(log.count("WRN: Can't add a node below its own descendant: "), 2u);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_THAT(children(leaf.get()), IsEmpty());
    EXPECT_EQ(middle->getParent(), root.get());
    // The root keeps a count of 1, so the refused call took no reference.
    EXPECT_EQ(root->referenceCount(), 1);
}

TEST(BaseNode, InsertChildPlacesBehindTheSibling) {
    CRefHandle<RecordingNode> parent = makeNode("parent");
    CRefHandle<RecordingNode> a = makeNode("a", parent.get());
    CRefHandle<RecordingNode> b = makeNode("b", parent.get());
    CRefHandle<RecordingNode> c = makeNode("c");
    CRefHandle<RecordingNode> d = makeNode("d");
    CRefHandle<RecordingNode> stranger = makeNode("stranger");
    // "Behind" means just after in the list: c goes after a, giving a, c, b before d is inserted.
    parent->insertChild(c.get(), a.get());
    // A null sibling puts the node first.
    parent->insertChild(d.get(), nullptr);
    EXPECT_THAT(children(parent.get()), ElementsAre(d.get(), a.get(), c.get(), b.get()));
    // A sibling that is not in this list sends the moved child to the end.
    parent->insertChild(a.get(), stranger.get());
    EXPECT_THAT(children(parent.get()), ElementsAre(d.get(), c.get(), b.get(), a.get()));
    // A child already in the list is moved, not added twice.
    parent->insertChild(b.get(), d.get());
    EXPECT_THAT(children(parent.get()), ElementsAre(d.get(), b.get(), c.get(), a.get()));
}

TEST(BaseNode, InsertChildByIndexPlacesAtThatPosition) {
    CRefHandle<RecordingNode> parent = makeNode("parent");
    CRefHandle<RecordingNode> a = makeNode("a", parent.get());
    CRefHandle<RecordingNode> b = makeNode("b", parent.get());
    CRefHandle<RecordingNode> c = makeNode("c");
    CRefHandle<RecordingNode> other = makeNode("other");
    CRefHandle<RecordingNode> moved = makeNode("moved", other.get());
    // The steps run on one list in turn, so each expected order starts from the one before: c at 0
    // gives c,a,b, then c at 2 gives a,b,c.
    const struct {
        const char* what;
        RecordingNode* child;
        int index;
        std::vector<RecordingNode*> expected;
    } steps[] = {
        {"0 puts it first", c.get(), 0, {c.get(), a.get(), b.get()}},
        {"a child of this list moves", c.get(), 2, {a.get(), b.get(), c.get()}},
        {"in the middle, taken from another parent", moved.get(), 1, {a.get(), moved.get(), b.get(), c.get()}},
        {"past the end appends", a.get(), 99, {moved.get(), b.get(), c.get(), a.get()}},
        {"negative puts it first", c.get(), -3, {c.get(), moved.get(), b.get(), a.get()}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        parent->insertChild(step.child, step.index);
        std::vector<BaseNode*> expected(step.expected.begin(), step.expected.end());
        EXPECT_EQ(children(parent.get()), expected);
        EXPECT_EQ(step.child->getParent(), parent.get());
    }
    EXPECT_THAT(children(other.get()), IsEmpty());
    // The node taken from `other` ends with 2 references: this handle and its new parent.
    EXPECT_EQ(moved->referenceCount(), 2) << "the new parent's reference replaces the old one's";
}

TEST(BaseNode, NodeNotSerialisedHasAParentButStaysOutOfTheList) {
    CRefHandle<RecordingNode> parent = makeNode("parent");
    CRefHandle<RecordingNode> hidden = makeNode("hidden");
    // Set before the parent, so the node gets a parent but no place in the list.
    hidden->setNotSerialised(true);
    hidden->setParent(parent.get());
    EXPECT_EQ(hidden->getParent(), parent.get());
    EXPECT_THAT(children(parent.get()), IsEmpty());
    // removeChild looks in the list, so it does not find the hidden node.
    EXPECT_FALSE(parent->removeChild(hidden.get()));
    CRefHandle<BaseNode> copy(parent->clone(nullptr, nullptr));
    EXPECT_THAT(children(copy.get()), IsEmpty());
    CRefHandle<CPropertyBag> bag(new CPropertyBag());
    parent->writeProperties(*bag);
    // One entry, since the hidden node is not written with the parent.
    EXPECT_EQ(bag->getCount(), 1); // the name only
    // The reference the parent took is the owner's to drop.
    hidden->setParent(nullptr);
    EXPECT_EQ(hidden->referenceCount(), 2);
    hidden->release();
}

TEST(BaseNode, FindChildFollowsItsDepthRules) {
    CRefHandle<RecordingNode> root = makeNode("root");
    CRefHandle<RecordingNode> a = makeNode("a", root.get());
    CRefHandle<RecordingNode> deepTwin = makeNode("twin", a.get());
    CRefHandle<RecordingNode> b = makeNode("b", root.get());
    CRefHandle<RecordingNode> twin = makeNode("twin", root.get());
    CRefHandle<RecordingNode> grand = makeNode("grand", b.get());
    CRefHandle<RecordingNode> great = makeNode("great", grand.get());
    // Depth 1 searches direct children, n searches n levels down, 0 and -1 search without limit,
    // and other negative values act like 1.
    const struct {
        const char* what;
        const char* name;
        int depth;
        BaseNode* expected;
    } cases[] = {
        {"direct child", "b", 1, b.get()},
        {"grandchild beyond depth 1", "grand", 1, nullptr},
        {"grandchild with unlimited -1", "grand", -1, grand.get()},
        {"grandchild with unlimited 0", "grand", 0, grand.get()},
        {"other negative depths mean direct only", "grand", -5, nullptr},
        {"depth 2 reaches grandchildren", "grand", 2, grand.get()},
        {"depth 2 stops before great-grandchildren", "great", 2, nullptr},
        {"depth 3", "great", 3, great.get()},
        {"a direct child wins over a deeper one", "twin", 0, twin.get()},
        {"missing", "none", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(root->findChild(CName(c.name), c.depth), c.expected);
    }
}

TEST(BaseNode, GetNodeAtTakesParentsFirstAndSkipsHiddenSubtrees) {
    CRefHandle<RecordingNode> root = makeNode("root");
    CRefHandle<RecordingNode> a = makeNode("a", root.get());
    CRefHandle<RecordingNode> aChild = makeNode("aChild", a.get());
    CRefHandle<RecordingNode> b = makeNode("b", root.get());
    // Only the `hit` flags decide a hit here, so the point's value does not matter.
    const CVector3d point(1, 1, 0);
    EXPECT_EQ(root->getNodeAt(point), nullptr);
    b->hit = true;
    aChild->hit = true;
    // a has no hit and its child does, so the search goes down into a before b, which comes later
    // in the list.
    EXPECT_EQ(root->getNodeAt(point), aChild.get()) << "children are tried first to last";
    a->hit = true;
    // A hit on the parent is taken before its children are tried.
    EXPECT_EQ(root->getNodeAt(point), a.get()) << "the parent before its child";
    a->setVisible(false);
    EXPECT_EQ(root->getNodeAt(point), b.get());
    a->setVisible(true);
    // A node that cannot be hit is skipped with its whole subtree, aChild included, just as an
    // invisible one is.
    a->setCanBeHit(false);
    EXPECT_EQ(root->getNodeAt(point), b.get());
    root->hit = true;
    EXPECT_EQ(root->getNodeAt(point), root.get());
    // The root's own flag also shuts out every child that would be hit.
    root->setCanBeHit(false);
    EXPECT_EQ(root->getNodeAt(point), nullptr);
}

TEST(BaseNode, RoutesToChildrenLastFirstByMask) {
    CRefHandle<RecordingNode> root = makeNode("root");
    CRefHandle<RecordingNode> a = makeNode("a", root.get());
    CRefHandle<RecordingNode> b = makeNode("b", root.get());
    CRefHandle<RecordingNode> c = makeNode("c", root.get());
    // A keyboard mask does not take a click, so b is passed over.
    b->setMask(CEvent::MaskKeyboard);
    CRefHandle<CEventClicked> clicked(new CEventClicked(nullptr));
    a->consume.insert(CEventClicked::TypeId);
    // Children are tried last to first: c, then b is skipped, then a consumes and the call returns
    // true. The string "66" is what a recording node logs for this click.
    EXPECT_TRUE(root->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
    EXPECT_THAT(c->events, ElementsAre("66"));
    EXPECT_THAT(b->events, IsEmpty());
    EXPECT_THAT(a->events, ElementsAre("66"));

    c->consume.insert(CEventClicked::TypeId);
    EXPECT_TRUE(root->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
    // Once c consumes, a is not reached and logs nothing more.
    EXPECT_EQ(a->events.size(), 1u) << "routing stops at the first child that consumes";

    // a has no children, so nothing handles and the result is false.
    EXPECT_FALSE(a->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
    root->setMask(CEvent::MaskSound);
    // The parent's sound mask keeps it from getting the click: the root's log gains nothing.
    EXPECT_FALSE(a->routeToParent(CEventReceiver::HandleOnly, clicked.get()));
    root->setMask(BaseNode::NodeMask);
    // With its mask back the root logs the click, but the result is still false since the root
    // does not consume it.
    EXPECT_FALSE(a->routeToParent(CEventReceiver::HandleOnly, clicked.get()));
    EXPECT_THAT(root->events, ElementsAre("66"));
}

// The first child a click is routed to (the last one) changes its parent's
// list, or drops the parent: every child the routing began with is still
// routed to, in its order, and those only the routing then held go when it
// ends; a child added meanwhile waits for the next event.
TEST(BaseNode, ChildrenRoutedToStayWhateverTheFirstHandlerDoesToTheList) {
    const struct {
        // Each flag picks what the acting child's action does to the list while the routing runs;
        // the case with all flags false moves the acting child to the front instead.
        const char* what;
        bool removesOthers;
        bool dropsParent;
        bool addsOne;
        bool movesFirst;
        // The child added goes to the front of the list, not its end.
        bool addsAtFront = false;
    } cases[] = {
        {"removes the others", true, false, false, false},
        {"drops the parent's last reference", false, true, false, false},
        {"removes the others and drops the parent", true, true, false, false},
        {"adds a child", false, false, true, false},
        {"adds a child at the front", false, false, true, false, true},
        {"moves the first child away", false, false, false, true},
        {"moves itself to the front of the list", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool aGone = false;
        bool bGone = false;
        bool rootGone = false;
        std::vector<std::string> routed;
        // A raw pointer whose one reference the test owns, so a case can drop it from inside the
        // handler.
        auto* root = new RecordingNode("root");
        // Held by the test, so a child moved there stays alive.
        CRefHandle<RecordingNode> elsewhere = makeNode("elsewhere");
        // Only the root holds its children.
        const auto child = [&](const char* name) {
            auto* node = new ActingNode(name, root);
            // After the release the root holds each child's only reference.
            node->release();
            // The name is a string literal, so capturing the pointer by value stays valid.
            node->act = [&routed, name] { routed.push_back(name); };
            return node;
        };
        ActingNode* a = child("a");
        ActingNode* b = child("b");
        // Added last, so routing, which goes last to first, reaches it before b and a.
        ActingNode* acting = child("acting");
        watchDestruction(a, &aGone);
        watchDestruction(b, &bGone);
        watchDestruction(root, &rootGone);
        acting->act = [&] {
            routed.push_back("acting");
            if (c.removesOthers) {
                EXPECT_TRUE(root->removeChild(b));
                EXPECT_TRUE(root->removeChild(a));
            }
            if (c.addsOne && c.addsAtFront) {
                CRefHandle<ActingNode> added(new ActingNode("added", nullptr));
                added->act = [&routed] { routed.push_back("added"); };
                // Inserted at index 0 through a handle, so the root takes its own reference; its
                // action would log "added" if this routing reached it.
                root->insertChild(added.get(), 0);
            } else if (c.addsOne) {
                // The new child is added at the end with the root's only reference, and the
                // routing still does not reach it.
                static_cast<void>(child("added"));
            }
            if (c.movesFirst)
                a->setParent(elsewhere.get());
            if (c.dropsParent)
                root->release();
            // With no other flag, the acting child moves itself to index 0 while it is being
            // handled.
            if (!c.removesOthers && !c.dropsParent && !c.addsOne && !c.movesFirst)
                root->insertChild(acting, 0);
        };
        CRefHandle<CEventClicked> clicked(new CEventClicked(nullptr));
        // No child consumes the click, so the routing reports false.
        EXPECT_FALSE(root->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
        // In every case the routing reaches the three children it began with, in that order, and
        // nothing else.
        EXPECT_THAT(routed, ElementsAre("acting", "b", "a"));
        // a and b go only when the routing held their last reference: after they were removed or
        // the root was dropped.
        const bool onlyRouted = c.removesOthers || c.dropsParent;
        EXPECT_EQ(aGone, onlyRouted);
        EXPECT_EQ(bGone, onlyRouted);
        EXPECT_EQ(rootGone, c.dropsParent);
        if (c.movesFirst) {
            EXPECT_EQ(a->getParent(), elsewhere.get());
        }
        // The root is released here only if the action did not already drop it.
        if (!rootGone)
            root->release();
    }
}

// A handler routes the click to its parent's children again, and inside
// that routing another handler removes two of them while both routings run:
// each still routes to every child it began with, and a routing begun after
// that sees the list as it is now.
TEST(BaseNode, NestedRoutingsToOneNodesChildrenEachKeepTheirOwn) {
    bool aGone = false;
    bool cGone = false;
    std::vector<std::string> routed;
    // root with a, b, c, each held only by the root.
    CRefHandle<RecordingNode> root = makeNode("root");
    std::vector<ActingNode*> nodes;
    for (const char* name : {"a", "b", "c"}) {
        auto* node = new ActingNode(name, root.get());
        // The root then holds each child's only reference.
        node->release();
        node->every = [&routed, name] { routed.push_back(name); };
        nodes.push_back(node);
    }
    ActingNode* a = nodes[0];
    ActingNode* b = nodes[1];
    ActingNode* c = nodes[2];
    watchDestruction(a, &aGone);
    watchDestruction(c, &cGone);
    CRefHandle<CEventClicked> clicked(new CEventClicked(nullptr));
    // b's action removes a and c while both routings are running.
    b->act = [&] {
        EXPECT_TRUE(root->removeChild(a));
        EXPECT_TRUE(root->removeChild(c));
    };
    // c's action runs two routings of the same event to the root's children from inside its own
    // handler.
    c->act = [&] {
        routed.push_back("(");
        EXPECT_FALSE(root->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
        routed.push_back(") (");
        EXPECT_FALSE(root->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
        routed.push_back(")");
    };
    EXPECT_FALSE(root->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
    // c is reached first; the first inner routing reaches c (its action already used), b (which
    // removes a and c) and a; the second inner routing sees only b; the outer one then goes on to
    // b and a.
    EXPECT_THAT(routed, ElementsAre("c", "(", "c", "b", "a", ") (", "b", ")", "b", "a"));
    EXPECT_TRUE(aGone);
    EXPECT_TRUE(cGone);
    // After all routings end only b is left, and a and c were destroyed.
    EXPECT_EQ(children(root.get()), std::vector<BaseNode*>{b});
    routed.clear();
    // A new routing sees the list as it now stands.
    EXPECT_FALSE(root->routeToChildren(CEventReceiver::HandleOnly, clicked.get()));
    EXPECT_THAT(routed, ElementsAre("b"));
}

TEST(BaseNode, DeferredPostsGoToTheManagersQueue) {
    TestManager* manager = new TestManager();
    CRefHandle<TestManager> keepManager(manager);
    CRefHandle<RecordingNode> parent(new RecordingNode("parent", nullptr, manager));
    CRefHandle<RecordingNode> child = makeNode("child", parent.get());
    CRefHandle<RecordingNode> loose = makeNode("loose");
    CRefHandle<CEventClicked> clicked(new CEventClicked(nullptr));

    // Queued for the child with the phase given.
    child->postDeferred(clicked.get(), CEventReceiver::HandleThenParent);
    // Queued for the parent, the receiver, through the child's manager.
    child->postDeferredToParent(clicked.get(), CEventReceiver::HandleOnly);
    loose->postDeferred(clicked.get(), CEventReceiver::HandleOnly);          // no manager
    parent->postDeferredToParent(clicked.get(), CEventReceiver::HandleOnly); // no parent
    child->setMask(CEvent::MaskGame);
    // The child's game mask does not take the click, so nothing is queued.
    child->postDeferred(clicked.get(), CEventReceiver::HandleOnly); // mask does not match
    ASSERT_EQ(manager->queued.size(), 2u);
    EXPECT_EQ(manager->queued[0].receiver, static_cast<CEventReceiver*>(child.get()));
    EXPECT_EQ(manager->queued[0].phase, CEventReceiver::HandleThenParent);
    EXPECT_EQ(manager->queued[1].receiver, static_cast<CEventReceiver*>(parent.get()));
    // 3: this handle and the two entries in the queue.
    EXPECT_EQ(clicked->referenceCount(), 3);

    // To any receiver, through the posting node's manager, checked against
    // the receiver's mask.
    manager->queued.clear();
    CRefHandle<RecordingNode> elsewhere = makeNode("elsewhere");
    // `elsewhere` has no manager of its own, yet the post goes through the child's manager.
    child->postDeferred(elsewhere.get(), CEventReceiver::HandleThenChildren, clicked.get());
    loose->postDeferred(elsewhere.get(), CEventReceiver::HandleOnly, clicked.get()); // no manager
    // A null receiver is not queued.
    parent->postDeferred(nullptr, CEventReceiver::HandleOnly, clicked.get());
    elsewhere->setMask(CEvent::MaskGame);
    parent->postDeferred(elsewhere.get(), CEventReceiver::HandleOnly, clicked.get()); // mask does not match
    ASSERT_EQ(manager->queued.size(), 1u);
    EXPECT_EQ(manager->queued[0].receiver, static_cast<CEventReceiver*>(elsewhere.get()));
    EXPECT_EQ(manager->queued[0].phase, CEventReceiver::HandleThenChildren);
}

TEST(BaseNode, CollectsRenderItemsAndDrawsAClippedGroupInsideItsScissor) {
    CRefHandle<RecordingNode> root = makeNode("root");
    CRefHandle<RecordingNode> group = makeNode("group", root.get());
    // A clipped group goes into the render list as one item and draws its own children.
    group->setChildrenClipped(true);
    group->setPosition(CVector3d(10.5f, 20.9f, 0));
    group->setBounds(CVector3d(200, 100, 0));
    const struct {
        const char* name;
        float z;
        uintptr_t texture;
    } sprites[] = {{"s1", 2, 5}, {"s2", 1, 9}, {"s3", 2, 3}};
    std::vector<std::string> order;
    std::vector<CRefHandle<RecordingNode>> nodes;
    for (const auto& sprite : sprites) {
        nodes.push_back(makeNode(sprite.name, group.get()));
        nodes.back()->drawable = true;
        nodes.back()->textureKey = sprite.texture;
        nodes.back()->setPosition(CVector3d(0, 0, sprite.z));
        nodes.back()->drawLog = &order;
    }
    // A plain child of s1 that is not drawable; it is still in the subtree that collection must
    // refresh.
    CRefHandle<RecordingNode> plain = makeNode("plain", nodes[0].get());

    CArray<CRenderItem> list;
    root->registerForRendering(list);
    ASSERT_EQ(list.size(), 1u) << "a clipped group is one item";
    EXPECT_EQ(list[0].node, group.get());
    // Texture key 0 for the group item, not a key of any of its sprites.
    EXPECT_EQ(list[0].textureKey, 0u);
    EXPECT_FALSE(plain->isTransformDirty()) << "collection refreshes the whole dirty subtree";

    TestManager* manager = new TestManager();
    CRefHandle<TestManager> keepManager(manager);
    manager->depthSorting = true;
    // The group gets the manager through the root, and reads the manager's depthSorting when it
    // draws.
    root->setSceneManager(manager, nullptr);
    CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
    using Call = CRecordingGraphicsDriver::Call;
    // A quad queued before the group is drawn before its scissor is set.
    const Material material;
    const std::array<CVector2d, 4> corners = {CVector2d(0, 0), CVector2d(1, 0), CVector2d(1, 1), CVector2d(0, 1)};
    // The quad already in the batch must be drawn before the scissor is set, so it is not clipped
    // by the group.
    driver->quadBatch()->addQuad(&material, corners, corners, 0.0f, CColor(0xFFFFFFFF));
    group->render(driver.get(), 0);
    // s2 comes first for its smaller z; s1 and s3 have equal z and keep their tree order.
    EXPECT_THAT(order, ElementsAre("render s2", "render s1", "render s3")) << "by depth, then tree order";
    EXPECT_THAT(driver->calls(),
                ElementsAre(Call::ApplyMaterial, Call::DrawPrimitives, Call::SetScissorRect, Call::EnableScissor,
                            Call::ApplyMaterial, Call::DrawPrimitives, Call::EnableScissor));
    const std::vector<const CRecordingGraphicsDriver::Record*> scissors = driver->recordsOf(Call::SetScissorRect);
    ASSERT_EQ(scissors.size(), 1u);
    // 10.5 and 20.9 drop their fractions to 10 and 20; adding the 200 by 100 bounds gives 210.5
    // and 120.9, which become 210 and 120.
    EXPECT_EQ(scissors[0]->rect, CRectI(10, 20, 210, 120));
    const auto switches = driver->recordsOf(Call::EnableScissor);
    EXPECT_TRUE(switches[0]->flag);
    EXPECT_FALSE(switches[1]->flag);
    // Six primitives: two triangles for each of the three quads.
    EXPECT_EQ(driver->recordsOf(Call::DrawPrimitives)[1]->primitiveCount, 6u)
        << "the group's three quads are drawn inside the scissor";

    order.clear();
    manager->depthSorting = false;
    group->render(driver.get(), 0);
    EXPECT_THAT(order, ElementsAre("render s1", "render s2", "render s3")) << "without sorting the order stays";

    driver->clearRecords();
    list.clear();
    group->setVisible(false);
    root->registerForRendering(list);
    // A hidden group adds nothing to the list.
    EXPECT_EQ(list.size(), 0u);
    group->setVisible(true);
    group->removeAllChildren();
    root->registerForRendering(list);
    // A group left with no children adds nothing and makes no driver call when rendered.
    EXPECT_EQ(list.size(), 0u) << "a clipped group without children adds nothing";
    group->render(driver.get(), 0);
    EXPECT_THAT(driver->calls(), IsEmpty());
}

TEST(BaseNode, NestedClippedGroupsCutTheirRectanglesAndRestoreTheOuterScissor) {
    CRefHandle<RecordingNode> outer = makeNode("outer");
    outer->setChildrenClipped(true);
    outer->setPosition(CVector3d(10, 20, 0));
    CRefHandle<RecordingNode> before = makeNode("before", outer.get());
    CRefHandle<RecordingNode> inner = makeNode("inner", outer.get());
    inner->setChildrenClipped(true);
    // The inner group sits at (60,70) in absolute terms, under the outer one at (10,20).
    inner->setPosition(CVector3d(50, 50, 0));
    CRefHandle<RecordingNode> deep = makeNode("deep", inner.get());
    CRefHandle<RecordingNode> after = makeNode("after", outer.get());
    for (RecordingNode* node : {before.get(), deep.get(), after.get()})
        node->drawable = true;
    outer->updateAbsoluteTransformation();

    CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
    // A null clip rectangle means nothing clips the outer group.
    outer->render(driver.get(), nullptr);
    using Call = CRecordingGraphicsDriver::Call;
    std::vector<CRectI> scissors;
    for (const auto* record : driver->recordsOf(Call::SetScissorRect))
        scissors.push_back(record->rect);
    // The boxes are 100 by 100, so the outer is 10,20 to 110,120; the inner's 60,70 to 160,170 is
    // cut to 60,70 to 110,120, and the outer rectangle is set again for `after`.
    EXPECT_THAT(scissors, ElementsAre(CRectI(10, 20, 110, 120), CRectI(60, 70, 110, 120), CRectI(10, 20, 110, 120)))
        << "the inner group is cut by the outer one, and the outer scissor comes back for the nodes after it";
    std::vector<bool> switches;
    for (const auto* record : driver->recordsOf(Call::EnableScissor))
        switches.push_back(record->flag);
    // The inner group sets its rectangle and switches the scissor on without switching it off, so
    // the only off comes from the outer group.
    EXPECT_THAT(switches, ElementsAre(true, true, false)) << "only the outermost group switches the scissor off";

    ASSERT_TRUE(before->lastClip && deep->lastClip && after->lastClip);
    EXPECT_EQ(*before->lastClip, CRect(10, 20, 110, 120));
    EXPECT_EQ(*deep->lastClip, CRect(60, 70, 110, 120)) << "each node is handed the rectangle it is drawn in";
    EXPECT_EQ(*after->lastClip, CRect(10, 20, 110, 120));
    EXPECT_FALSE(outer->lastClip) << "nothing clips the outermost group";

    // A group wholly outside the one around it clips to nothing.
    inner->setPosition(CVector3d(500, 500, 0));
    outer->updateAbsoluteTransformation();
    driver->clearRecords();
    outer->render(driver.get(), nullptr);
    ASSERT_TRUE(deep->lastClip);
    EXPECT_EQ(deep->lastClip->width(), 0.0f);
    EXPECT_EQ(deep->lastClip->height(), 0.0f);
    // The cut leaves no area: left equals right and top equals bottom at the inner group's corner.
    EXPECT_EQ(driver->recordsOf(Call::SetScissorRect)[1]->rect, CRectI(510, 520, 510, 520));
}

TEST(BaseNode, ClippedGroupScissorSaturatesCornersOutOfRange) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        // Each case renders one clipped group with one drawable sprite and checks the one scissor
        // rectangle set for it.
        const char* what;
        CVector3d position;
        CRectI expected;
        CVector3d scale = {1, 1, 1};
        float turn = 0.0f;
    } cases[] = {
        {"in range truncates", {10.9f, -20.9f, 0}, CRectI(10, -20, 110, 79)},
        {"far out saturates", {3e9f, -3e9f, 0}, CRectI(kMax, kMin, kMax, kMin)},
        {"not a number gives 0", {nan, 5, 0}, CRectI(0, 5, 0, 105)},
        {"mirrored keeps left of right", {200, 0, 0}, CRectI(100, 0, 200, 50), {-1, 0.5f, 1}},
        {"turned covers all four corners", {200.5f, 0.5f, 0}, CRectI(100, 0, 200, 100), {1, 1, 1}, 90.0f},
    };
    using Call = CRecordingGraphicsDriver::Call;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<RecordingNode> group = makeNode("group");
        group->setChildrenClipped(true);
        group->setPosition(c.position);
        group->setScale(c.scale);
        group->setRotation(CVector3d(0, 0, c.turn));
        CRefHandle<RecordingNode> sprite = makeNode("sprite", group.get());
        sprite->drawable = true;
        group->updateAbsoluteTransformation();
        CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
        group->render(driver.get(), 0);
        const auto scissors = driver->recordsOf(Call::SetScissorRect);
        ASSERT_EQ(scissors.size(), 1u);
        EXPECT_EQ(scissors[0]->rect, c.expected);
    }
}

TEST(BaseNode, WritesOnlyNonDefaultPropertiesAndReadsThemBack) {
    CRefHandle<RecordingNode> plain = makeNode();
    CRefHandle<CPropertyBag> empty(new CPropertyBag());
    // A node with every field at its default writes nothing, not even its empty name.
    plain->writeProperties(*empty);
    EXPECT_EQ(empty->getCount(), 0);

    CRefHandle<RecordingNode> node = makeNode("Panel");
    node->setVisible(false);
    node->setPosition(CVector3d(1, 2, 3));
    node->setRotation(CVector3d(0, 0, 45));
    node->setScale(CVector3d(2, 2, 1));
    node->setBounds(CVector3d(50, 60, 0));
    node->setPivotPoint(CVector2d(5, 6));
    node->setTintColor(CColor(0x80FF0000));
    node->setNodeLayout(0x12345600);
    node->setDefaultState(CName("Idle"));
    node->setChildrenClipped(true);
    node->setCanBeHit(false);
    node->setDebugDataVisible(true);
    CRefHandle<CPropertyBag> bag(new CPropertyBag());
    node->writeProperties(*bag);
    std::vector<std::string> names;
    for (int i = 0; i < bag->getCount(); ++i)
        names.push_back(bag->getNameAt(i).c_str());
    // Written in this fixed order, one entry for each field set away from its default.
    EXPECT_THAT(names,
                ElementsAre("Name", "Visible", "Position", "Rotation", "Scale", "Bounds", "PivotPoint", "TintColor",
                            "NodeLayout", "DefaultState", "ChildrenClipped", "CanBeHit", "DebugDataVisible"));
    EXPECT_EQ(bag->getString("Position"), CString("1;2;3"));
    // The colour is written as eight lowercase hex digits.
    EXPECT_EQ(bag->getString("TintColor"), CString("80ff0000"));
    EXPECT_EQ(bag->getInt("NodeLayout"), 0x12345600);

    CRefHandle<RecordingNode> copy = makeNode();
    copy->readProperties(*bag);
    EXPECT_FALSE(copy->isVisible());
    CRefHandle<CPropertyBag> again(new CPropertyBag());
    copy->writeProperties(*again);
    // Dropped from the names to compare, since reading it back does not change the copy.
    names.pop_back(); // DebugDataVisible is written but not read
    ASSERT_EQ(again->getCount(), int(names.size()));
    for (int i = 0; i < again->getCount(); ++i) {
        SCOPED_TRACE(names[size_t(i)]);
        // Compared through the string form, so each value survives the trip through the bag.
        EXPECT_EQ(again->getString(names[size_t(i)].c_str()), bag->getString(names[size_t(i)].c_str()));
    }
    // Reading a position and other transform fields marks the transform for the next update.
    EXPECT_TRUE(copy->isTransformDirty());

    // A value of the wrong kind stores the zero; an absent key keeps its field.
    CRefHandle<CPropertyBag> wrong(new CPropertyBag());
    // A float under a boolean key reads as false, not as 1.
    wrong->setFloat("Visible", 1.0f);
    wrong->setInt("Position", 7);
    copy->setCanBeHit(true);
    copy->setVisible(true);
    copy->readProperties(*wrong);
    EXPECT_FALSE(copy->isVisible());
    EXPECT_TRUE(copy->getPosition().equals(CVector3d(0, 0, 0)));
    // CanBeHit is not in this bag, so the field keeps the true set just before.
    EXPECT_TRUE(copy->canBeHit());
}

TEST(BaseNode, PropertyTableDrivesTheFields) {
    const CPropertyTable& table = BaseNode::propertyTable();
    std::vector<std::string> names;
    for (int i = 0; i < table.getCount(); ++i)
        names.push_back(table.getAt(i).name.c_str());
    // The table lists layout fields one by one (alignment, anchor, size policy on each axis) where
    // the bag holds one NodeLayout int.
    EXPECT_THAT(names, ElementsAre("Name", "Visible", "Position", "Rotation", "Scale", "Bounds", "PivotPoint",
                                   "TintColor", "AlignmentX", "AlignmentY", "AnchorX", "AnchorY", "SizePolicyX",
                                   "SizePolicyY", "DefaultState", "ChildrenClipped", "CanBeHit", "DebugDataVisible"));

    CRefHandle<RecordingNode> node = makeNode();
    node->updateAbsoluteTransformation();
    node->setProperty("AlignmentY", CRefHandle<IPropertyData>(CPropertyDataInt::create(2)));
    node->setProperty("AlignmentX", CRefHandle<IPropertyData>(CPropertyDataInt::create(-3)));
    node->setProperty("SizePolicyY", CRefHandle<IPropertyData>(CPropertyDataInt::create(0x1F)));
    // The three fields are packed into the one layout word; SizePolicyY reads back 15 from 0x1F,
    // so that field keeps fewer bits, and AlignmentX keeps its sign as -3.
    EXPECT_EQ(node->getNodeLayout(), 0xD2000F00u);
    EXPECT_EQ(getPropertyInt(node->getProperty("AlignmentX")), -3);
    EXPECT_EQ(getPropertyInt(node->getProperty("AlignmentY")), 2);
    EXPECT_EQ(getPropertyInt(node->getProperty("SizePolicyY")), 15);

    // A null value sets the boolean to false.
    node->setProperty("Visible", nullptr);
    EXPECT_FALSE(node->isVisible());
    node->setProperty("Name", CRefHandle<IPropertyData>(CPropertyDataFloat::create(1.5f)));
    // A float given as the name is turned into its text, "1.5".
    EXPECT_EQ(node->getName(), CName("1.5"));
    node->setProperty("Position", CRefHandle<IPropertyData>(CPropertyDataBool::create(true)));
    // A value of the wrong kind for Position still marks the transform.
    EXPECT_TRUE(node->isTransformDirty());
    node->setProperty("visible", CRefHandle<IPropertyData>(CPropertyDataBool::create(true)));
    // "visible" matches no entry, so the node stays hidden.
    EXPECT_FALSE(node->isVisible()) << "names are case-sensitive";
}

TEST(BaseNode, CloneCopiesFieldsChildrenAndStates) {
    TestManager* manager = new TestManager();
    CRefHandle<TestManager> keepManager(manager);
    CRefHandle<RecordingNode> source(new RecordingNode("source", nullptr, manager));
    source->setPosition(CVector3d(5, 6, 7));
    source->setTintColor(CColor(0x11223344));
    source->setNodeLayout(0x00F00000);
    // The manager serves as user data here only to check that the clone does not copy it.
    source->setUserData(manager);
    CRefHandle<RecordingNode> child = makeNode("child", source.get());
    CRefHandle<RecordingNode> grandchild = makeNode("grandchild", child.get());
    CRefHandle<CNodeState> idle = makeState("Idle");
    CRefHandle<SetProps> hide(new SetProps());
    hide->getProperties()->setBool("Visible", false);
    // A start key that hides the node when Idle starts; it runs only where Idle is applied.
    idle->addStartKey(hide.get());
    ASSERT_TRUE(source->addState(idle.get()));
    source->setDefaultState(CName("Idle"));

    // Cloned through the content interface, whose clone takes no parent; the result is cast back
    // to a node.
    CRefHandle<BaseNode> copy(static_cast<BaseNode*>(static_cast<IContent*>(source.get())->clone()));
    ASSERT_TRUE(copy);
    // The caller holds the clone's only reference.
    EXPECT_EQ(copy->referenceCount(), 1);
    EXPECT_NE(dynamic_cast<RecordingNode*>(copy.get()), nullptr) << "the clone has the source's class";
    EXPECT_EQ(copy->getName(), CName("source"));
    EXPECT_TRUE(copy->getPosition().equals(CVector3d(5, 6, 7)));
    EXPECT_EQ(copy->getTintColor().value, 0x11223344u);
    EXPECT_EQ(copy->getNodeLayout(), 0x00F00000u);
    // User data is not copied.
    EXPECT_EQ(copy->getUserData(), nullptr);
    EXPECT_EQ(copy->getSceneManager<TestManager>(), manager);
    ASSERT_EQ(copy->getChildren().size(), 1u);
    BaseNode* childCopy = copy->getChildren()[0];
    EXPECT_NE(childCopy, child.get());
    EXPECT_EQ(childCopy->getName(), CName("child"));
    ASSERT_EQ(childCopy->getChildren().size(), 1u);
    EXPECT_EQ(childCopy->getChildren()[0]->getName(), CName("grandchild"));
    // The state is copied and bound to the copy, not shared with the source.
    CNodeState* idleCopy = copy->findState(CName("Idle"));
    ASSERT_NE(idleCopy, nullptr);
    EXPECT_NE(idleCopy, idle.get());
    EXPECT_EQ(idleCopy->getNode(), copy.get());
    EXPECT_EQ(copy->getCurrentState(), idleCopy) << "the default state is set on the copy";
    // The copy is hidden because its default state was applied, running the start key; the source
    // was only given a default state, so it is still visible.
    EXPECT_FALSE(copy->isVisible());
    EXPECT_TRUE(source->isVisible());

    // With a parent the parent holds the clone and the caller gets no reference.
    CRefHandle<RecordingNode> holder = makeNode("holder");
    // With a parent the count is 1 and that reference is the parent's, so the test does not
    // release it.
    BaseNode* second = source->clone(holder.get(), nullptr);
    EXPECT_EQ(second->getParent(), holder.get());
    EXPECT_EQ(second->referenceCount(), 1);
}

TEST(BaseNode, SetStateFallsBackAndReportsMissingStates) {
    CRefHandle<RecordingNode> parent = makeNode("parent");
    CRefHandle<RecordingNode> node = makeNode("node", parent.get());
    CRefHandle<CNodeState> normal = makeState("Normal");
    ASSERT_TRUE(node->addState(normal.get()));
    // The second state of the same name is refused, and the one already added stays.
    EXPECT_FALSE(node->addState(makeState("Normal").get())) << "the first state of a name stays";

    // Press is missing, so the fallback gives Focus, also missing, then Normal, which exists.
    node->setState(CName("Press"), &pressFallback, CName());
    EXPECT_EQ(node->getCurrentState(), normal.get());
    // The state found runs under the name that was asked for.
    EXPECT_EQ(normal->getReportedId(), CName("Press")) << "the run reports under the asked name";
    EXPECT_THAT(node->events, ElementsAre("75:Press"));

    node->setState(CName("Hover"), &pressFallback, CName("Asked"));
    // Hover is missing and its fallback is empty, so the parent gets 77 and 79 under the name
    // passed as third argument.
    EXPECT_THAT(parent->events, ElementsAre("77:node:Asked", "79:node:Asked"));
    EXPECT_EQ(node->getCurrentState(), normal.get()) << "a missing state leaves the current one";

    parent->events.clear();
    // A leads to B and B back to A; neither exists, and the search still ends, reporting the asked
    // name once.
    node->setState(CName("A"), &circularFallback, CName());
    EXPECT_THAT(parent->events, ElementsAre("77:node:A", "79:node:A")) << "a circular fallback ends";

    parent->events.clear();
    // An empty name with no fallback does nothing and reports nothing.
    node->setState(CName(), nullptr, CName());
    EXPECT_THAT(parent->events, IsEmpty());
}

TEST(BaseNode, ApplyStateRecursiveCompletesWhenEveryChildReported) {
    CRefHandle<RecordingNode> grandparent = makeNode("grandparent");
    CRefHandle<RecordingNode> node = makeNode("node", grandparent.get());
    CRefHandle<RecordingNode> a = makeNode("a", node.get());
    CRefHandle<RecordingNode> b = makeNode("b", node.get());
    CRefHandle<RecordingNode> c = makeNode("c", node.get());
    // The node logs 81 on start, each child reports 77 and 79 since none has the state, and the
    // node logs 83 once all three have reported.
    node->applyStateRecursive(CName("Show"), nullptr);
    EXPECT_THAT(node->events, ElementsAre("81:node:Show", "77:a:Show", "79:a:Show", "77:b:Show", "79:b:Show",
                                          "77:c:Show", "79:c:Show", "83:node:Show"));
    // The node does not consume its 83, so the grandparent gets it too.
    EXPECT_THAT(grandparent->events, ElementsAre("83:node:Show")) << "an unhandled 83 goes up";
    EXPECT_EQ(node->getPendingCount(CName("Show")), 0);

    // A leaf reports to itself at once.
    a->applyStateRecursive(CName("Show"), nullptr);
    // With no children there is nothing to wait for, so 81 is followed by 83 at once.
    EXPECT_THAT(a->events, ElementsAre("81:a:Show", "83:a:Show"));

    // A 79 from a node that is not a direct child is not counted.
    node->events.clear();
    CRefHandle<CNodeState> slow = makeState("Slow");
    CRefHandle<SetProps> never(new SetProps());
    slow->addKey(never.get());
    TestScene* scene = new TestScene();
    CRefHandle<TestScene> keepScene(scene);
    // With a scene set, a's state can run on the scene's scheduler and stay pending.
    scene->setSceneManager(nullptr, scene);
    scene->addChild(node.get());
    ASSERT_TRUE(a->addState(slow.get()));
    node->applyStateRecursive(CName("Slow"), nullptr);
    EXPECT_EQ(node->getPendingCount(CName("Slow")), 1) << "a is still running";
    CRefHandle<RecordingNode> stranger = makeNode("stranger");
    // A 79 from a node that is not a child of `node`.
    CRefHandle<CEventNodeStateFinished> foreign(new CEventNodeStateFinished(stranger.get(), CName("Slow")));
    node->handleEvent(foreign.get());
    EXPECT_EQ(node->getPendingCount(CName("Slow")), 1) << "only direct children count";
    // Stopping a's state counts it as finished, so the pending count drops to 0 and the node logs
    // 83.
    node->stopChildStates(false);
    EXPECT_EQ(a->getCurrentState(), nullptr);
    EXPECT_EQ(node->getPendingCount(CName("Slow")), 0) << "a stopped state counts as finished";
    EXPECT_EQ(node->events.back(), "83:node:Slow");
}

TEST(BaseNode, ReapplyingARunningStateCompletesOnlyWhenTheNewRunEnds) {
    TestScene* scene = new TestScene();
    CRefHandle<TestScene> keepScene(scene);
    scene->setSceneManager(nullptr, scene);
    CRefHandle<RecordingNode> node = makeNode("node", scene);
    CRefHandle<RecordingNode> a = makeNode("a", node.get());
    CRefHandle<RecordingNode> b = makeNode("b", node.get());
    for (RecordingNode* child : {a.get(), b.get()})
        ASSERT_TRUE(child->addState(makeTimedState("Appear", 100).get()));
    const CName appear("Appear");
    node->applyStateRecursive(appear, nullptr);
    // The first runs are halfway through when the state is applied again.
    runScheduler(scene->scheduler.get(), 10, 5); // halfway
    node->events.clear();

    node->applyStateRecursive(appear, nullptr);
    // The runs the reapplication stopped do not count; only the two new runs are waited for.
    EXPECT_EQ(node->getPendingCount(appear), 2) << "the stopped runs of the first application are not counted";
    EXPECT_THAT(node->events, Not(Contains("83:node:Appear")));
    // The new runs are timed from the reapplication, so time that would have ended the first runs
    // does not end them.
    runScheduler(scene->scheduler.get(), 10, 9);
    EXPECT_THAT(node->events, Not(Contains("83:node:Appear"))) << "the new runs are still going";
    runScheduler(scene->scheduler.get(), 10, 1);
    // Exactly one 83, when the new runs end; the stopped first runs add none.
    EXPECT_EQ(std::count(node->events.begin(), node->events.end(), "83:node:Appear"), 1)
        << "once, when the new runs end";
    EXPECT_EQ(node->getPendingCount(appear), 0);
}

TEST(BaseNode, FinishedStateFollowsNextStateUnlessTheParentTakesTheReport) {
    TestScene* scene = new TestScene();
    CRefHandle<TestScene> keepScene(scene);
    scene->setSceneManager(nullptr, scene);
    CRefHandle<RecordingNode> node = makeNode("node", scene);
    ASSERT_TRUE(node->addState(makeState("First", "Second").get()));
    ASSERT_TRUE(node->addState(makeState("Second").get()));
    // First has no keys, so it finishes at once, reports 79 and moves on to Second.
    node->setState(CName("First"), nullptr, CName());
    EXPECT_EQ(node->getCurrentState(), node->findState(CName("Second")));
    EXPECT_THAT(scene->events, ElementsAre("79:node:First", "79:node:Second"));

    scene->events.clear();
    // With the scene consuming 79, the finished state does not move on and First stays current.
    scene->consume.insert(79);
    node->setState(CName("First"), nullptr, CName());
    EXPECT_EQ(node->getCurrentState(), node->findState(CName("First")));
    EXPECT_THAT(scene->events, ElementsAre("79:node:First"));
}

TEST(BaseNode, StatesThatFollowEachOtherInALoopWithoutTimeStop) {
    TestScene* parent = new TestScene();
    CRefHandle<TestScene> keepParent(parent);
    parent->setSceneManager(nullptr, parent);
    CRefHandle<RecordingNode> node = makeNode("node", parent);
    ASSERT_TRUE(node->addState(makeState("Ping", "Pong").get()));
    ASSERT_TRUE(node->addState(makeState("Pong", "Ping").get()));
    // A state that names itself as its next state.
    ASSERT_TRUE(node->addState(makeState("Self", "Self").get()));
    LogCapture log;
    node->setState(CName("Ping"), nullptr, CName());
    // Ping and Pong follow each other without time passing; one warning is logged and the scene
    // gets a bounded number of events.
    EXPECT_EQ(log.count("WRN: Node states follow each other in a loop without time passing: "), 1u);
    EXPECT_LE(parent->events.size(), 8u);
    node->setState(CName("Self"), nullptr, CName());
    // The looping state named in the warning is Self, and it stays current.
    EXPECT_EQ(log.count("WRN: Node states follow each other in a loop without time passing: Self"), 1u);
    EXPECT_EQ(node->getCurrentState(), node->findState(CName("Self")));
}

TEST(BaseNode, EnteringASceneAppliesTheDefaultStateOnItsScheduler) {
    TestScene* scene = new TestScene();
    CRefHandle<TestScene> keepScene(scene);
    CRefHandle<RecordingNode> node = makeNode("node");
    CRefHandle<CNodeState> idle = makeState("Idle");
    CRefHandle<SetProps> never(new SetProps());
    idle->addKey(never.get());
    ASSERT_TRUE(node->addState(idle.get()));
    node->setDefaultState(CName("Idle"));
    // The node joins a scene that has no scene set yet, so the default state is not applied.
    scene->addChild(node.get());
    EXPECT_EQ(node->getCurrentState(), nullptr) << "no owner scene yet";
    // Setting the scene down the tree gives the node an owner scene and applies its default state.
    scene->setSceneManager(nullptr, scene);
    EXPECT_EQ(node->getOwnerScene<TestScene>(), scene);
    EXPECT_EQ(node->getCurrentState(), idle.get());
    EXPECT_EQ(idle->getPending(), 1) << "the main key runs on the scene's scheduler";
    EXPECT_EQ(never->getScheduler(), scene->scheduler.get());
    // releaseStates clears the current state and unbinds the state from the node and the key from
    // its target.
    node->releaseStates();
    EXPECT_EQ(node->getCurrentState(), nullptr);
    EXPECT_EQ(idle->getNode(), nullptr);
    EXPECT_EQ(never->getTarget(), nullptr);
}

TEST(BaseNode, ParentDroppingAChildOnItsReportLeavesTheChildAliveUntilTheCallEnds) {
    // Four ways to stop the child's running state while the parent drops the child on its report.
    enum Operation { SetState, ApplyDefaultState, CopyChildrenAndStates, SetStatesKey };
    const struct {
        const char* what;
        Operation operation;
    } cases[] = {
        {"setState", SetState},
        {"applyDefaultState", ApplyDefaultState},
        {"copyChildrenAndStates", CopyChildrenAndStates},
        {"a SetStates key naming the child", SetStatesKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DroppingParent* parent = new DroppingParent();
        CRefHandle<DroppingParent> keepParent(parent);
        parent->setSceneManager(nullptr, parent);
        // The parent holds the child's only reference.
        RecordingNode* child = new RecordingNode("child", parent);
        // After the release the parent holds the child's only reference.
        child->release();
        bool destroyed = false;
        watchDestruction(child, &destroyed);
        ASSERT_TRUE(child->addState(makeEndlessState("Busy").get()));
        ASSERT_TRUE(child->addState(makeState("Other").get()));
        child->setState(CName("Busy"), nullptr, CName());
        // Busy's endless key is pending, so each operation below must stop it, and that sends 79.
        ASSERT_EQ(child->getCurrentState()->getPending(), 1);

        // Stopping Busy reports 79; the parent drops the child while the
        // operation still runs on it.
        switch (c.operation) {
        case SetState:
            child->setState(CName("Other"), nullptr, CName());
            break;
        case ApplyDefaultState:
            child->setDefaultState(CName("Other"));
            // Applying the default stops Busy before Other starts.
            child->applyDefaultState();
            break;
        case CopyChildrenAndStates: {
            CRefHandle<RecordingNode> source = makeNode("source");
            child->setDefaultState(CName("Other"));
            // The copy runs on the child as target.
            BaseNode::copyChildrenAndStates(source.get(), child);
            break;
        }
        case SetStatesKey: {
            CRefHandle<SetStates> key(new SetStates());
            SetStates::Record record;
            record.state = CName("Other");
            record.children.push_back(CName("child"));
            key->addRecord(record);
            // The key targets the parent and names the child by name with the state to set.
            key->setTarget(parent);
            key->apply(0, true);
            break;
        }
        }
        EXPECT_THAT(parent->events, ElementsAre("79:child:Busy"));
        EXPECT_TRUE(parent->getChildren().empty());
        // The parent's removal dropped the last reference during the call, but the child lasted
        // until the call returned.
        EXPECT_TRUE(destroyed) << "released once the call is over";
    }
}

TEST(BaseNode, NodesLeavingTheirParentInsideTheirOwnHandlersLiveUntilTheEventIsDone) {
    // A node that leaves when its own state starts (75, sent by the state).
    TestScene* scene = new TestScene();
    CRefHandle<TestScene> keepScene(scene);
    scene->setSceneManager(nullptr, scene);
    // Leaves on 75, which its own state sends on start.
    LeavingNode* starter = new LeavingNode("starter", scene, 75);
    starter->release();
    bool starterDestroyed = false;
    watchDestruction(starter, &starterDestroyed);
    ASSERT_TRUE(starter->addState(makeState("Idle").get()));
    // The scene holds starter's only reference; leaving inside its handler must not end it while
    // setState still runs.
    starter->setState(CName("Idle"), nullptr, CName());
    EXPECT_TRUE(starterDestroyed);
    EXPECT_TRUE(scene->getChildren().empty());

    // A parent that leaves its own parent when a child reports (79, routed
    // up from the child).
    LeavingNode* middle = new LeavingNode("middle", scene, 79);
    middle->release();
    bool middleDestroyed = false;
    watchDestruction(middle, &middleDestroyed);
    CRefHandle<RecordingNode> child = makeNode("child", middle);
    // "Missing" does not exist, so the child reports 77 and 79 to its parent, and the 79 makes the
    // parent leave the scene.
    child->setState(CName("Missing"), nullptr, CName());
    EXPECT_TRUE(middleDestroyed);
    // The child is kept alive by this test's handle and is left with no parent.
    EXPECT_EQ(child->getParent(), nullptr) << "the destroyed parent let its children go";
}

TEST(BaseNode, StopCurrentStateStopsAndClearsWithoutApplyingTheDefault) {
    TestScene* scene = new TestScene();
    CRefHandle<TestScene> keepScene(scene);
    CRefHandle<RecordingNode> node = makeNode("node", scene);
    ASSERT_TRUE(node->addState(makeEndlessState("Idle").get()));
    node->setDefaultState(CName("Idle"));
    // Setting the scene applies Idle, the default state, and its endless key stays pending.
    scene->setSceneManager(nullptr, scene);
    CNodeState* idle = node->findState(CName("Idle"));
    ASSERT_EQ(node->getCurrentState(), idle);
    ASSERT_EQ(idle->getPending(), 1);

    node->events.clear();
    // With true the node logs its own stop as 76 and the scene gets 79.
    node->stopCurrentState(true);
    // The current state is cleared, and the default state is not applied again.
    EXPECT_EQ(node->getCurrentState(), nullptr) << "DefaultState is not applied again";
    EXPECT_EQ(idle->getPending(), 0);
    EXPECT_THAT(node->events, ElementsAre("76:Idle:stopped"));
    EXPECT_THAT(scene->events, ElementsAre("79:node:Idle"));

    node->events.clear();
    // With no current state there is nothing to stop, and nothing is logged.
    node->stopCurrentState(false);
    EXPECT_THAT(node->events, IsEmpty()) << "nothing current, nothing to stop";
}
