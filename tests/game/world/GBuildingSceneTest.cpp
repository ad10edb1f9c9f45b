// A level scene file with one building place, read with its template
// collection: the place binds its template's children, and changing its
// type, task and damage applies the states the templates define.

#include "engine/content/CContentManager.h"
#include "engine/content/CContentProcessorsManager.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/FilePaths.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CSceneNodeProcessor.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/nodes/GEllipseSectorNode.h"
#include "game/nodes/GPolygonNode.h"
#include "game/world/GBuildingNode.h"
#include "tests/game/world/StandInLevel.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a States block with one empty State element per name, in the given order; for example,
// states({"Show", "Hide"}) yields <States><State Name="Show"/><State Name="Hide"/></States>. Names
// are pasted in unescaped, so they must not contain quotes or angle brackets.
std::string states(std::initializer_list<const char*> names) {
    std::string text = "<States>";
    for (const char* name : names)
        text += std::string("<State Name=\"") + name + "\"/>";
    return text + "</States>";
}

// Builds one SceneNode element whose Properties always begin with its Name string. The extra
// properties text goes inside Properties, while content (child nodes or a States block) follows
// after it.
std::string node(const char* type, const char* name, const std::string& properties = {},
                 const std::string& content = {}) {
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name + "\"/>" +
           properties + "</Properties>" + content + "</SceneNode>";
}

// Makes a Position property with z fixed at 0. std::to_string prints six decimals, so at(10, 70)
// gives Value="10.000000;70.000000;0".
std::string at(float x, float y) {
    return "<vector3d Name=\"Position\" Value=\"" + std::to_string(x) + ";" + std::to_string(y) + ";0\"/>";
}

// The template collection. House1 has three WorkerArrivalPosition children, and (10,70) and
// (11,71) lie about 1.41 apart. The Progress children must stay in the order Face, Sector, Hand,
// because the test reads Sector at index 1 and Hand at index 2.
const std::string kTemplates =
    "<SceneNode Type=\"TemplateCollectionNode\">" +
    node("BaseNode", "RepairIcon", {}, states({"Appear", "Disappear"})) +
    node("BaseNode", "DirtyIcon", {}, states({"Appear", "Disappear"})) +
    node("BaseNode", "UnreachableMarker", {}, node("BaseNode", "Sign", {}, states({"Show", "Hide"}))) +
    node("BaseNode", "MoneyBurst") + node("BaseNode", "License", {}, states({"Disappear"})) +
    node("BaseNode", "House1", "<vector3d Name=\"Bounds\" Value=\"100;80;0\"/>",
         node("GPolygonNode", "Body", "<string Name=\"Vertices\" Value=\"0;0,100;0,100;80,0;80\"/>") +
             node("BaseNode", "StarIcons", {},
                  node("BaseNode", "Stars", {},
                       states({"Level0", "Level1", "Level2", "Level3", "LevelUp0", "LevelUp1", "Hide"}))) +
             node("BaseNode", "WorkerArrivalPosition", at(10, 70)) +
             node("BaseNode", "WorkerArrivalPosition", at(11, 71)) +
             node("BaseNode", "WorkerArrivalPosition", at(90, 70)) +
             node("BaseNode", "Progress", at(70, 0),
                  node("BaseNode", "Face") + node("GEllipseSectorNode", "Sector", {}, states({"Alert"})) +
                      node("BaseNode", "Hand"))) +
    "</SceneNode>";

// The level has one GBuildingNode, Place1, at (200,100) with the same bounds as House1. It names
// House1 as its template and reads LuckinessType -1 from the file.
const std::string kOnePlaceLevel =
    "<SceneNode Type=\"BaseNode\">" +
    node("GBuildingNode", "Place1",
         at(200, 100) + "<vector3d Name=\"Bounds\" Value=\"100;80;0\"/>" +
             "<string Name=\"TemplateName\" Value=\"House1\"/><int Name=\"LuckinessType\" Value=\"-1\"/>") +
    "</SceneNode>";

// The states a node applies to its subtree show on its children.
CName childState(const BaseNode* node) {
    // Looks only at the first child. A null node, a node without children or a child without a
    // current state all give an empty CName, so a missing node fails the comparison instead of
    // crashing.
    const BaseNode* child = node && !node->getChildren().empty() ? node->getChildren()[0] : nullptr;
    const CNodeState* state = child ? child->getCurrentState() : nullptr;
    return state ? state->getName() : CName();
}

// Returns an empty CName for a null node or one with no current state.
CName currentState(const BaseNode* node) {
    const CNodeState* state = node ? node->getCurrentState() : nullptr;
    return state ? state->getName() : CName();
}

class GBuildingSceneTest : public ::testing::Test {
protected:
    // The order matters: node classes and the scene processor are registered before any file is
    // read, and the template collection goes to the manager before the level joins the manager and
    // before applyTemplate runs, so House1 can be found. A failed ASSERT here stops SetUp, and
    // gtest then skips the test body.
    void SetUp() override {
        ASSERT_NE(fileSystem->mountArchive(fromNativePath(dir.path().string()), nullptr), nullptr);
        CNodeFactory* factory = CNodeFactory::getShared();
        registerStandardNodes(*factory);
        (void)factory->registerNodeClass(CStringW(u"GBuildingNode"), &GBuildingNode::create);
        (void)factory->registerNodeClass(CStringW(u"GPolygonNode"), &GPolygonNode::create);
        (void)factory->registerNodeClass(CStringW(u"GEllipseSectorNode"), &GEllipseSectorNode::create);
        ASSERT_TRUE(CSceneNodeProcessor::registerWith(processors.get(), factory));
        (void)dir.write("Templates.mscn", kTemplates);
        (void)dir.write("Level.mscn", kOnePlaceLevel);
        collection.reset(content->loadNode<TemplateCollectionNode>(CStringW(u"Templates.mscn"), false));
        ASSERT_TRUE(collection);
        manager->setTemplateCollection(collection.get());
        level.reset(content->loadNode(CStringW(u"Level.mscn"), false));
        ASSERT_TRUE(level);
        // Searches one level deep. nodeCast gives null if Place1 is not a GBuildingNode, which the
        // ASSERT below catches.
        place = nodeCast<GBuildingNode>(level->findChild(CName("Place1"), 1));
        ASSERT_NE(place, nullptr);
        level->setSceneManager(manager.get(), nullptr);
        place->applyTemplate();
    }

    // Members are built in declaration order and each takes the one above it by pointer: file
    // system, then processors, then content manager. Reordering them would hand out pointers to
    // objects not yet built.
    TempDir dir;
    CRefHandle<CVirtualFileSystem> fileSystem{new CVirtualFileSystem};
    CRefHandle<CContentProcessorsManager> processors{new CContentProcessorsManager(fileSystem.get())};
    CRefHandle<CContentManager> content{new CContentManager(nullptr, fileSystem.get(), processors.get())};
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> collection;
    CRefHandle<BaseNode> level;
    // A raw pointer into the level tree; it stays valid only while level holds the tree.
    GBuildingNode* place = nullptr;
};

} // namespace

TEST_F(GBuildingSceneTest, APlaceReadFromItsSceneBindsItsTemplateAndShowsItsStates) {
    EXPECT_EQ(place->getLuckinessType(), -1);
    ASSERT_NE(place->getStarIcons(), nullptr);
    ASSERT_NE(place->getUnreachableMarker(), nullptr);
    EXPECT_TRUE(place->getUnreachableMarker()->isVisible());
    EXPECT_EQ(childState(place->getUnreachableMarker()), CName("Show"));
    EXPECT_EQ(currentState(place->getLicenseMarker()), CName("Disappear"));
    // Of the three points, (10,70) and (11,71) are about 1.41 apart, so the test expects them to
    // count as one point.
    EXPECT_EQ(place->getArrivalPoints().size(), 2u) << "two of the three points lie within 3 of each other";

    // Built as a two-star apartment, then levelled up: the stars of the old
    // level show while the task runs.
    auto house1 = makeBuildingType("House1", GBuildingType::Apartment, 1);
    auto house2 = makeBuildingType("House2", GBuildingType::Apartment, 2);
    // Setting level 1 and then level 2 is expected to leave the stars at LevelUp0, the level-up
    // state that starts from the old level.
    place->setType(house1.get(), false, false);
    place->setType(house2.get(), false, false);
    EXPECT_TRUE(place->getStarIcons()->isVisible());
    EXPECT_EQ(childState(place->getStarIcons()), CName("LevelUp0")) << "after Level1";
    // Starting a build task is expected to leave the unreachable marker's Show state alone.
    place->setTask(GBuildingNode::TaskBuild, nullptr);
    EXPECT_EQ(childState(place->getUnreachableMarker()), CName("Show")) << "unchanged until the damage changes";

    // Damage: the repair icon appears from its template, then gives way.
    place->setTask(GBuildingNode::TaskNone, nullptr);
    // Reachable and serviced first, so the damage change alone decides what follows: the marker's
    // child should switch to Hide.
    place->setReachable(true);
    place->setRequiredServices(true);
    place->setDamageState(GBuildingNode::DamageBroken, false);
    ASSERT_NE(place->getDamageIcon(), nullptr);
    EXPECT_EQ(place->getDamageIcon()->getName(), CName("RepairIcon"));
    EXPECT_EQ(currentState(place->getDamageIcon()), CName("Appear"));
    EXPECT_EQ(childState(place->getUnreachableMarker()), CName("Hide"));
    BaseNode* repair = place->getDamageIcon();
    // Changing to dirty plays Disappear on the old repair icon, kept through the raw pointer, and
    // swaps in DirtyIcon.
    place->setDamageState(GBuildingNode::DamageDirty, false);
    EXPECT_EQ(currentState(repair), CName("Disappear"));
    EXPECT_EQ(place->getDamageIcon()->getName(), CName("DirtyIcon"));

    // The income clock of the template.
    BaseNode* clock = place->getTemplateRoot()->findChild(CName("Progress"), 1);
    ASSERT_NE(clock, nullptr);
    // A progress of 0.8 is expected to map to 0.8 × 360 = 288 degrees, both for the sector's
    // second angle and for the hand's z rotation, and to put the sector into its Alert state.
    updateIncomeClock(clock, 0.8f);
    const auto* sector = nodeCast<GEllipseSectorNode>(clock->getChildren()[1]);
    ASSERT_NE(sector, nullptr);
    EXPECT_EQ(sector->getAngle2(), 288);
    EXPECT_EQ(currentState(sector), CName("Alert"));
    EXPECT_FLOAT_EQ(clock->getChildren()[2]->getRotation().z, 288.0f);
}
