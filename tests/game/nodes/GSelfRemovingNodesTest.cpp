/*
 * Tests game nodes that take themselves out of the scene once their work is done (particle
 * flights, waves, self-destruct and spline nodes), the render walk starting self-scheduling nodes
 * even while hidden, and scene files reading back and writing the same text. A Stage ties a scene
 * node to a CUpdateScheduler that the tests step by hand in fixed milliseconds. Tests then check
 * positions, current states, the scene's child count and the scheduler's entry count. Nodes made
 * through Stage::add are released at once, so the scene's child list holds their only reference
 * and leaving the tree is what frees them. registerClasses must run before readScene is given XML
 * that names the game node types.
 */
#include "engine/core/CRefHandle.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/nodes/SpawnerNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SceneNode.h"
#include "game/nodes/GConvexHullNode.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GEllipseMovableNode.h"
#include "game/nodes/GParticlesMovableNode.h"
#include "game/nodes/GSelfDestructNode.h"
#include "game/nodes/GSplineMovableNode.h"
#include "game/nodes/GWaveNode.h"
#include "tests/engine/scene/SceneFileTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A scene driving its nodes' updates and states with a stepped scheduler.
struct Stage {
    // Declared before the scene, so it is built first and destroyed last; the scene is destroyed
    // while the scheduler still exists.
    CRefHandle<CUpdateScheduler> scheduler{new CUpdateScheduler};
    CRefHandle<SceneNode> scene{new SceneNode(CObjectName(), nullptr, nullptr)};

    Stage() {
        // Nodes under the scene reach this scheduler through the scene, which is why a flight made
        // under stage.scene reports stage.scheduler as its scheduler.
        scene->setSceneScheduler(scheduler.get());
        scene->setSceneManager(nullptr, scene.get());
    }
    // Detaches the scheduler before the members are destroyed, with the scene going first.
    ~Stage() { scene->setSceneScheduler(nullptr); }

    // Steps the scheduler by step until at least ms have passed, rounding up: run(500, 10) makes
    // 50 updates, run(40, 10) makes 4, and run(4995, 15) makes 333 updates covering exactly 4995
    // ms. A step of 0 would never end the loop.
    void run(uint32_t ms, uint32_t step) {
        for (uint32_t t = 0; t < ms; t += step)
            scheduler->update(step);
    }

    // A new node of class T as the scene's child, the scene holding it.
    template <class T> T* add() {
        T* node = new T(CObjectName(), scene.get(), nullptr);
        // Drops the reference that new gave, so the scene owns the node; the returned raw pointer
        // stays usable only while the node remains a child.
        node->release();
        return node;
    }
};

// Fails the test without stopping it if addState refuses the state, and returns the node so a call
// can wrap stage.add or a new child directly.
BaseNode* withState(BaseNode* node, const char* state, int32_t duration) {
    EXPECT_TRUE(node->addState(makeTimedState(state, duration).get()));
    return node;
}

// Returns an empty CName when no state is current, so tests compare names without a null check.
CName currentState(const BaseNode* node) {
    return node->getCurrentState() ? node->getCurrentState()->getName() : CName();
}

// Needed before readScene in the scene-file test, whose XML names these four game classes in its
// Type attributes alongside the standard ones.
void registerClasses() {
    CNodeFactory* factory = CNodeFactory::getShared();
    registerStandardNodes(*factory);
    (void)factory->registerNodeClass(CStringW(u"GWaveNode"), &GWaveNode::create);
    (void)factory->registerNodeClass(CStringW(u"GSelfDestructNode"), &GSelfDestructNode::create);
    (void)factory->registerNodeClass(CStringW(u"GSplineMovableNode"), &GSplineMovableNode::create);
    (void)factory->registerNodeClass(CStringW(u"GConvexHullNode"), &GConvexHullNode::create);
}

} // namespace

// Each 30 ms update moves the mover 9 units, which is 300 × 30 / 1000. The target centre is 300
// units away, so after 33 updates the mover sits at 297 and the 34th update completes the flight.
TEST(GParticlesMovableNode, FliesNineUnitsAnUpdateAndArrivesOnTheThirtyFourth) {
    Stage stage;
    BaseNode* mover = withState(stage.add<BaseNode>(), "QuestAppearParticles", -1);
    (void)withState(mover, "Disappear1", -1);
    BaseNode* target = withState(stage.add<BaseNode>(), "OpenClosed", -1);
    // At (290, -5) with bounds 20 × 10 the target's centre is (300, 0), the point the flight aims
    // at.
    target->setPosition({290, -5, 0});
    target->setBounds({20, 10, 0});

    // The test's own reference shows what becomes of the flight.
    CRefHandle<GParticlesMovableNode> flight(new GParticlesMovableNode(CObjectName(), stage.scene.get(), nullptr));
    ASSERT_TRUE(
        flight->start(mover, target, 300, CName("QuestAppearParticles"), CName("Disappear1"), CName("OpenClosed")));
    EXPECT_EQ(flight->getTargetPoint().x, 300.0f) << "the target's centre";
    EXPECT_EQ(flight->getTargetPoint().y, 0.0f);
    // The flight found the stage's scheduler through its parent, the scene.
    EXPECT_EQ(flight->getScheduler(), stage.scheduler.get());

    // 33 updates reach 9 × 33 = 297, still short of the target at 300, so the mover keeps its
    // first state.
    for (int tick = 1; tick <= 33; ++tick) {
        stage.scheduler->update(30);
        ASSERT_FLOAT_EQ(mover->getPosition().x, 9.0f * tick) << tick;
    }
    EXPECT_EQ(currentState(mover), CName("QuestAppearParticles"));
    // The mover, the target and the flight.
    EXPECT_EQ(stage.scene->getChildren().size(), 3u);

    // The 34th update would pass 300. Instead it ends the flight: the mover stays at 297 and
    // switches to its arrival state, and the target takes its own state.
    stage.scheduler->update(30);
    EXPECT_FLOAT_EQ(mover->getPosition().x, 297.0f) << "arrival does not move the mover";
    EXPECT_EQ(currentState(mover), CName("Disappear1"));
    EXPECT_EQ(currentState(target), CName("OpenClosed"));
    EXPECT_EQ(stage.scene->getChildren().size(), 2u) << "the flight took itself out";
    EXPECT_EQ(flight->getScheduler(), nullptr) << "and the scheduler let it go";
    // Only the test's handle is left, so the scene and the scheduler no longer hold the flight.
    EXPECT_EQ(flight->referenceCount(), 1);
}

// start refuses a null mover or a null target and schedules nothing. With the mover's parent
// scaled to zero, the start and target points both come out at the origin, so the flight arrives
// on its first update without moving anything.
TEST(GParticlesMovableNode, RefusesMissingNodesAndFliesNowhereUnderASingularParent) {
    Stage stage;
    BaseNode* target = stage.add<BaseNode>();
    auto* flight = stage.add<GParticlesMovableNode>();
    EXPECT_FALSE(flight->start(nullptr, target, 300, CName(), CName(), CName()));
    EXPECT_FALSE(flight->start(target, nullptr, 300, CName(), CName(), CName()));
    EXPECT_EQ(stage.scheduler->entryCount(), 0u);

    BaseNode* flat = stage.add<BaseNode>();
    // A zero scale makes the parent's transformation singular; the mover's own position of (40,
    // 40) is left untouched.
    flat->setScale({0, 0, 1});
    BaseNode* mover = new BaseNode(CObjectName(), flat, nullptr);
    mover->release();
    mover->setPosition({40, 40, 0});
    target->setPosition({500, 500, 0});
    // Updated before start so that the absolute transformations already carry the zero scale.
    stage.scene->updateAbsoluteTransformation();
    ASSERT_TRUE(flight->start(mover, target, 300, CName(), CName(), CName()));
    EXPECT_EQ(flight->getStartPoint().x, 0.0f);
    EXPECT_EQ(flight->getTargetPoint().x, 0.0f);
    EXPECT_EQ(flight->getTargetPoint().y, 0.0f);
    stage.scheduler->update(30);
    EXPECT_EQ(mover->getPosition().x, 40.0f) << "arrived at once, not moved";
    // The target and the flat parent remain; the flight removed itself, and the mover stays under
    // the flat parent.
    EXPECT_EQ(stage.scene->getChildren().size(), 2u);
}

// Nodes that start their own updates when the render walk reaches them do so
// also while hidden (a counter counts on behind a closed panel, a spawner
// spawns into a hidden layer), and the walk must not pass them over.
TEST(SelfSchedulingNodes, TheRenderWalkStartsThemWhileTheyAreHidden) {
    // Each case builds one self-scheduling node under the given parent; the loop then releases the
    // node so the parent owns it.
    const struct {
        const char* what;
        BaseNode* (*make)(BaseNode* parent);
    } cases[] = {
        {"a wave", [](BaseNode* parent) -> BaseNode* { return new GWaveNode(CObjectName(), parent, nullptr); }},
        {"an ellipse mover",
         [](BaseNode* parent) -> BaseNode* { return new GEllipseMovableNode(CObjectName(), parent, nullptr); }},
        {"a spawner", [](BaseNode* parent) -> BaseNode* { return new SpawnerNode(CObjectName(), parent, nullptr); }},
        {"a counting counter",
         [](BaseNode* parent) -> BaseNode* {
             auto* counter = new GCounterTextNode(CObjectName(), parent, nullptr);
             // Set so that the counter is actually counting when the walk reaches it.
             counter->setCountingTime(1000);
             counter->setCounting(true);
             return counter;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        BaseNode* layer = stage.add<BaseNode>();
        BaseNode* node = c.make(layer);
        node->release();
        // Hidden before the walk, so the test fails if the walk skips invisible nodes instead of
        // letting them schedule themselves.
        node->setVisible(false);
        CArray<CRenderItem> items;
        // The walk starts at the visible layer; only the hidden node can have added a scheduler
        // entry.
        layer->registerForRendering(items);
        EXPECT_GT(stage.scheduler->entryCount(), 0u);
    }
}

TEST(GWaveNode, FadesInDriftsFadesOutAndLeaves) {
    // The expected alphas come from a 1300 ms fade at both ends. At 1290 ms, 255 × 1290 / 1300 =
    // 253, and that value holds through the middle (1305 and 3000 ms). At 3705 ms of 5000, 1295 ms
    // are left, giving 255 × 1295 / 1300 = 254.
    const struct {
        int32_t lifeTime;
        uint32_t after;
        uint32_t alpha;
    } cases[] = {
        // 15 ms steps: alpha follows the time shown, truncated.
        {5000, 15, 255 * 15 / 1300},
        {5000, 1290, 253},
        {5000, 1305, 253},
        {5000, 3000, 253},
        {5000, 3705, 255 * 1295 / 1300},
        {5000, 4500, 255 * 500 / 1300},
        // Shorter than two fades: the fade-in rules while it lasts.
        {2000, 1005, 255 * 1005 / 1300},
        {2000, 1500, 255 * 500 / 1300},
    };
    // Every case uses a fresh stage, so each one starts from time zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lifeTime << " after " << c.after);
        Stage stage;
        auto* wave = stage.add<GWaveNode>();
        wave->setLifeTime(c.lifeTime);
        wave->setVelocity({100, -20, 0});
        CArray<CRenderItem> items;
        // Drawing starts the wave's updates; no update has run yet, so it is still fully
        // transparent.
        wave->registerForRendering(items);
        EXPECT_EQ(wave->getTintColor().alpha(), 0u) << "transparent until it fades in";
        stage.run(c.after, 15);
        EXPECT_EQ(wave->getTintColor().alpha(), c.alpha);
        // The position after t ms is velocity × t / 1000: after 1290 ms at (100, -20) the wave is
        // at (129, -25.8).
        EXPECT_NEAR(wave->getPosition().x, 0.1f * float(c.after), 0.01f);
        EXPECT_NEAR(wave->getPosition().y, -0.02f * float(c.after), 0.01f);
    }

    Stage stage;
    auto* wave = stage.add<GWaveNode>();
    wave->setLifeTime(5000);
    CArray<CRenderItem> items;
    wave->registerForRendering(items);
    // 333 updates of 15 ms reach 4995 ms, just short of the 5000 ms life.
    stage.run(4995, 15);
    EXPECT_EQ(stage.scene->getChildren().size(), 1u);
    // This update reaches 5010 ms, past the life; the wave leaves the scene, and its scheduler
    // entry goes with it.
    stage.scheduler->update(15);
    EXPECT_TRUE(stage.scene->getChildren().empty()) << "the step reaching the end removes it";
    EXPECT_EQ(stage.scheduler->entryCount(), 0u);
}

// A wave whose life is never set, -1 as the file test reads back, never fades in or leaves. It
// drifts at velocity × time: 10 × 60 = 600 after 60 s. Once loaded and drawn, its child named Wave
// is in state Normal.
TEST(GWaveNode, AnEndlessWaveDriftsForEverUnseenAndStartsItsWave) {
    Stage stage;
    auto* wave = stage.add<GWaveNode>();
    // The child has the Normal state available, named Wave so that the wave finds it after
    // onLoaded.
    BaseNode* child = withState(new BaseNode(CObjectName(), wave, nullptr), "Normal", -1);
    child->release();
    child->setName(CName("Wave"));
    wave->onLoaded();
    wave->setVelocity({0, 10, 0});
    CArray<CRenderItem> items;
    wave->registerForRendering(items);
    EXPECT_EQ(currentState(child), CName("Normal"));
    stage.run(60000, 15);
    EXPECT_EQ(stage.scene->getChildren().size(), 1u);
    EXPECT_EQ(wave->getTintColor().alpha(), 0u);
    // 4000 updates of 15 ms make 60 s; 0.5 allows for float rounding.
    EXPECT_NEAR(wave->getPosition().y, 600.0f, 0.5f);
}

// The destruct state name defaults to ForSelfDestruct, as the file test reads back, so the cases
// using Other never remove the node. Without listening to children, only the node's own state
// counts. When listening, only a state applied to the whole subtree counts, and it must finish
// there.
TEST(GSelfDestructNode, LeavesWhenItsStateEndsOnItselfOrOnItsWholeSubtree) {
    const struct {
        const char* what;
        bool listenToChildren;
        bool recursive;
        const char* state;
        bool leaves;
    } cases[] = {
        {"own state, not listening to children", false, false, "ForSelfDestruct", true},
        {"own state of another name", false, false, "Other", false},
        // Applied to the subtree, the state runs on the children alone.
        {"subtree completed, not listening", false, true, "ForSelfDestruct", false},
        {"own state only, listening to children", true, false, "ForSelfDestruct", false},
        {"subtree completed, listening", true, true, "ForSelfDestruct", true},
        {"subtree completed another state", true, true, "Other", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Stage stage;
        auto* node = stage.add<GSelfDestructNode>();
        node->setListenToChildren(c.listenToChildren);
        (void)withState(node, c.state, 100);
        for (int i = 0; i < 2; ++i) {
            // The two children's states last 50 and 150 ms, so the subtree finishes well within
            // the 500 ms run.
            BaseNode* child = withState(new BaseNode(CObjectName(), node, nullptr), c.state, 50 + 100 * i);
            child->release();
        }
        // applyStateRecursive runs the state on the children; setState runs it on the node alone.
        if (c.recursive)
            node->applyStateRecursive(CName(c.state), nullptr);
        else
            node->setState(CName(c.state), nullptr, CName());
        stage.run(500, 10);
        EXPECT_EQ(stage.scene->getChildren().empty(), c.leaves);
    }
}

// The node's own state ends at 30 ms and its child's at 80 ms. The check at 40 ms shows the node
// waits for the whole subtree, and by 140 ms it has left, but only when the state is SelfDestruct.
TEST(GSplineMovableNode, LeavesOnceItsSubtreeCompletedSelfDestruct) {
    for (const char* state : {"SelfDestruct", "Other"}) {
        SCOPED_TRACE(state);
        Stage stage;
        auto* node = stage.add<GSplineMovableNode>();
        (void)withState(node, state, 30);
        BaseNode* child = withState(new BaseNode(CObjectName(), node, nullptr), state, 80);
        child->release();
        node->applyStateRecursive(CName(state), nullptr);
        // Four 10 ms updates: the node's 30 ms state is over, and the child's 80 ms state is not.
        stage.run(40, 10);
        EXPECT_EQ(stage.scene->getChildren().size(), 1u) << "the child is still running";
        // 100 ms more makes 140 ms, past the child's 80 ms.
        stage.run(100, 10);
        EXPECT_EQ(stage.scene->getChildren().empty(), std::string(state) == "SelfDestruct");
    }
}

// Run under the leak checker: every node that removes itself is destroyed,
// and so is every node still alive when the scene is released.
TEST(SelfRemovingNodes, AScenefulOfThemRunsAndIsReleasedWithoutLeaks) {
    // Each round adds six nodes: a mover, a fast and a slow flight sharing that mover, a wave, a
    // self-destruct node and a spline node. The target is shared by every round.
    Stage stage;
    BaseNode* target = stage.add<BaseNode>();
    target->setPosition({100, 100, 0});
    for (int i = 0; i < 100; ++i) {
        BaseNode* mover = stage.add<BaseNode>();
        auto* flight = stage.add<GParticlesMovableNode>();
        ASSERT_TRUE(flight->start(mover, target, 200 + i, CName(), CName(), CName()));
        // Still on its way when the scene is torn down.
        auto* slow = stage.add<GParticlesMovableNode>();
        // A speed of 1 leaves this flight far from the target after 3000 ms.
        ASSERT_TRUE(slow->start(mover, target, 1, CName(), CName(), CName()));

        auto* wave = stage.add<GWaveNode>();
        // One wave in ten has no end; the others live at most 100 + 10 × 99 = 1090 ms.
        wave->setLifeTime(i % 10 == 0 ? -1 : 100 + 10 * i);
        CArray<CRenderItem> items;
        wave->registerForRendering(items);

        auto* destruct = stage.add<GSelfDestructNode>();
        (void)withState(destruct, "ForSelfDestruct", 10 * i);
        destruct->applyStateRecursive(CName("ForSelfDestruct"), nullptr);

        auto* spline = stage.add<GSplineMovableNode>();
        (void)withState(spline, "SelfDestruct", 10 * i);
        spline->applyStateRecursive(CName("SelfDestruct"), nullptr);
    }
    stage.run(3000, 15);
    // What stays: the target, the movers, the slow flights and the endless
    // waves.
    EXPECT_EQ(stage.scene->getChildren().size(), 1u + 100u + 100u + 10u);
    // Only the slow flights (100) and the endless waves (10) still hold scheduler entries; the
    // target and the movers never scheduled anything.
    EXPECT_EQ(stage.scheduler->entryCount(), 110u);
    // One more update lets the scheduler drop the entries of nodes no longer in the tree.
    stage.scene->removeAllChildren();
    stage.scheduler->update(15);
    EXPECT_EQ(stage.scheduler->entryCount(), 0u) << "what is out of the tree is let go";
}

// Reads six nodes, checks their values and the defaults of those given none, builds a hull
// outline, then writes the scene. Writing again after reading the written text back, and after
// cloning, must give the same text.
TEST(SelfRemovingNodes, SceneFilesReadBackAndWriteTheSame) {
    registerClasses();
    const std::string text = R"(<?xml version="1.0"?>
<SceneNode Type="BaseNode">
  <Properties><string Name="Name" Value="Root"/></Properties>
  <SceneNode Type="GWaveNode">
    <Properties>
      <string Name="Name" Value="Drift"/>
      <vector3d Name="Velocity" Value="12;-3;0"/>
      <int Name="LifeTime" Value="4000"/>
    </Properties>
    <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="Wave"/></Properties></SceneNode>
  </SceneNode>
  <SceneNode Type="GWaveNode"><Properties><string Name="Name" Value="Still"/></Properties></SceneNode>
  <SceneNode Type="GSelfDestructNode">
    <Properties>
      <string Name="Name" Value="Puff"/>
      <bool Name="ListenToChildrens" Value="false"/>
      <string Name="DestructStateName" Value="Gone"/>
    </Properties>
  </SceneNode>
  <SceneNode Type="GSelfDestructNode"><Properties><string Name="Name" Value="Plain"/></Properties></SceneNode>
  <SceneNode Type="GSplineMovableNode"><Properties><string Name="Name" Value="Cart"/></Properties></SceneNode>
  <SceneNode Type="GConvexHullNode">
    <Properties><string Name="Name" Value="ServeAreaConvexHull"/></Properties>
    <SceneNode Type="SpriteNode"><Properties><string Name="Name" Value="HullElement"/></Properties></SceneNode>
  </SceneNode>
</SceneNode>
)";
    CRefHandle<BaseNode> root = readScene(text);
    ASSERT_TRUE(root);
    ASSERT_EQ(root->getChildren().size(), 6u);

    const auto* drift = nodeCast<GWaveNode>(root->getChildren()[0]);
    ASSERT_NE(drift, nullptr);
    EXPECT_EQ(drift->getVelocity().x, 12.0f);
    EXPECT_EQ(drift->getVelocity().y, -3.0f);
    EXPECT_EQ(drift->getLifeTime(), 4000);
    const auto* still = nodeCast<GWaveNode>(root->getChildren()[1]);
    ASSERT_NE(still, nullptr);
    // Still sets no LifeTime, so it reads back the default, -1.
    EXPECT_EQ(still->getLifeTime(), -1);
    const auto* puff = nodeCast<GSelfDestructNode>(root->getChildren()[2]);
    ASSERT_NE(puff, nullptr);
    EXPECT_FALSE(puff->isListeningToChildren());
    EXPECT_EQ(puff->getDestructStateName(), CName("Gone"));
    const auto* plain = nodeCast<GSelfDestructNode>(root->getChildren()[3]);
    ASSERT_NE(plain, nullptr);
    // Plain sets no properties, so it shows the defaults: listening to children and the
    // ForSelfDestruct state name.
    EXPECT_TRUE(plain->isListeningToChildren());
    EXPECT_EQ(plain->getDestructStateName(), CName("ForSelfDestruct"));
    EXPECT_NE(nodeCast<GSplineMovableNode>(root->getChildren()[4]), nullptr);
    auto* hull = nodeCast<GConvexHullNode>(root->getChildren()[5]);
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(hull->getElementHolder(), nullptr);

    // An outline built before saving is not saved with the hull.
    CRefHandle<BaseNode> owner(new BaseNode(CObjectName(), nullptr, nullptr));
    CArray<BaseNode*> objects;
    objects.push_back(owner.get());
    // Fills the hull's element holder at run time; the written scene must not contain that holder.
    hull->buildAround(objects, owner.get());
    ASSERT_FALSE(hull->getElementHolder()->getChildren().empty());

    const std::string written = sceneText(root.get());
    ASSERT_NE(written, "<failed>");
    // Defaults of the wave are left out; the self-destruct keys are always
    // written.
    EXPECT_EQ(written.find("HullElementsHolder"), std::string::npos);
    // Only Drift differs from the wave defaults, so each key appears exactly once.
    EXPECT_EQ(written.find("Velocity"), written.rfind("Velocity"));
    EXPECT_EQ(written.find("LifeTime"), written.rfind("LifeTime"));
    // Plain's default state name appears in the written text, which shows the self-destruct keys
    // are written even when they hold defaults.
    EXPECT_NE(written.find("\"ForSelfDestruct\""), std::string::npos);

    CRefHandle<BaseNode> reread = readScene(written);
    ASSERT_TRUE(reread);
    EXPECT_EQ(sceneText(reread.get()), written);
    // Copies keep the values too.
    CRefHandle<BaseNode> copy(root->clone(nullptr, nullptr));
    // The clone, with no parent, writes the same text as the root.
    EXPECT_EQ(sceneText(copy.get()), written);
}
