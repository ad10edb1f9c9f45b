/*
 * Tests for the scene file reader. readScene parses XML text into a BaseNode tree, optionally with
 * a content manager and a file name, while LogCapture collects the warnings. The tests cover the
 * order in which properties, states and children are read, and how a class override is resolved.
 * They also check that an unknown class is skipped with its whole subtree, and that states and
 * used collections are capped per node. Other checks cover warnings for out-of-range numbers, the
 * depth limit, and damaged documents, which give null and one log line. The last test builds a
 * CSceneFileReader directly to show that state keys come from the factory handed to it.
 */
#include "engine/scene/CSceneFileReader.h"

#include "engine/content/ContentType.h"
#include "engine/core/CName.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SetProps.h"
#include "tests/engine/scene/PropertyTestSupport.h"
#include "tests/engine/scene/SceneFileTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nameOf(const BaseNode* node) { return node ? std::string(node->getName().str().c_str()) : "<none>"; }

// `levels` nested node elements, each named by its level.
std::string nestedScene(uint32_t levels) {
    // All levels are opened before any is closed, so each node is the only child of the one
    // before; for example, levels 2 gives n0 holding n1.
    std::string text;
    for (uint32_t i = 0; i < levels; ++i)
        text += "<SceneNode Type=\"BaseNode\"><Properties><string Name=\"Name\" Value=\"n" + std::to_string(i) +
                "\"/></Properties>";
    for (uint32_t i = 0; i < levels; ++i)
        text += "</SceneNode>";
    return text;
}

// One root with its own properties, a States block, a TestNode child and a BaseNode child that has
// a grandchild; every part must land on the right node.
TEST(CSceneFileReader, ReadsPropertiesStatesAndChildrenInOrder) {
    CRefHandle<BaseNode> root = readScene(R"(<?xml version="1.0"?>
<SceneNode Type="BaseNode">
  <Properties>
    <string Name="Name" Value="root"/>
    <vector3d Name="Position" Value="10;20;5"/>
    <bool Name="Visible" Value="false"/>
  </Properties>
  <States>
    <Properties><string Name="DefaultState" Value="Normal"/></Properties>
    <State Name="Normal" NextState="Idle">
      <StartAnimator Type="SetProps"><bool Name="Visible" Value="true"/></StartAnimator>
    </State>
    <State Name="Idle"/>
  </States>
  <SceneNode Type="TestNode"><Properties><string Name="Name" Value="first"/></Properties></SceneNode>
  <SceneNode Type="BaseNode">
    <Properties><string Name="Name" Value="second"/></Properties>
    <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="grandchild"/></Properties></SceneNode>
  </SceneNode>
</SceneNode>)");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(nameOf(root.get()), "root");
    // "10;20;5" is split on semicolons into x, y and z, so z is 5.
    EXPECT_EQ(root->getPosition().z, 5.0f);
    EXPECT_FALSE(root->isVisible());
    // DefaultState comes from the Properties block inside States, not from the node's own
    // Properties.
    EXPECT_EQ(root->getDefaultState(), CName("Normal"));
    ASSERT_EQ(root->getStates().size(), 2u);
    CNodeState* normal = root->findState(CName("Normal"));
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->getNextState(), CName("Idle"));
    // Each state points back at the node that owns it.
    EXPECT_EQ(normal->getNode(), root.get());
    // The single StartAnimator element becomes the single start key.
    EXPECT_EQ(normal->getStartKeys().size(), 1u);
    ASSERT_NE(root->findState(CName("Idle")), nullptr);
    // A State without a NextState attribute has an empty next state.
    EXPECT_TRUE(root->findState(CName("Idle"))->getNextState().empty());

    ASSERT_EQ(root->getChildren().size(), 2u);
    EXPECT_EQ(nameOf(childAt(root.get(), 0)), "first");
    // Type="TestNode" yields that class, not just a BaseNode.
    EXPECT_NE(nodeCast<TestNode>(childAt(root.get(), 0)), nullptr);
    EXPECT_EQ(childAt(root.get(), 0)->getParent(), root.get());
    EXPECT_EQ(nameOf(childAt(childAt(root.get(), 1), 0)), "grandchild");
}

// ClassOverride wins only when the factory knows it; otherwise Type is used. In the last case
// neither "testnode" nor "BASENODE" matches a registered name in case, so no node is made.
TEST(CSceneFileReader, ClassOverrideFallsBackToType) {
    const struct {
        const char* what;
        const char* attributes;
        const char* expectedType;
    } cases[] = {
        {"known override", R"(Type="BaseNode" ClassOverride="TestNode")", "TestNode"},
        {"unknown override", R"(Type="TestNode" ClassOverride="NoSuchNode")", "TestNode"},
        {"empty override", R"(Type="TestNode" ClassOverride="")", "TestNode"},
        {"class names are case-sensitive", R"(Type="testnode" ClassOverride="BASENODE")", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so one case's lines cannot satisfy another case's checks.
        LogCapture log;
        // As the root and as a child.
        CRefHandle<BaseNode> root = readScene(std::string("<SceneNode ") + c.attributes + "/>");
        CRefHandle<BaseNode> parent =
            readScene(std::string("<SceneNode Type=\"BaseNode\"><SceneNode ") + c.attributes + "/></SceneNode>");
        ASSERT_NE(parent, nullptr);
        if (c.expectedType) {
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->getTypeName(), CStringW(c.expectedType));
            ASSERT_EQ(parent->getChildren().size(), 1u);
            EXPECT_EQ(childAt(parent.get(), 0)->getTypeName(), CStringW(c.expectedType));
            // A class resolved by falling back from an unknown or empty override logs nothing.
            EXPECT_TRUE(log.lines().empty());
        } else {
            EXPECT_EQ(root, nullptr);
            EXPECT_TRUE(log.contains("unknown root node class \"testnode\""));
            // The parent is still read; only the child element is lost.
            EXPECT_TRUE(parent->getChildren().empty());
            EXPECT_TRUE(log.contains("unknown node class \"testnode\", element skipped"));
        }
    }
}

// A child of unknown class is dropped together with its properties and nested nodes (such as
// "orphan"), and reading resumes at its next sibling.
TEST(CSceneFileReader, AChildOfUnknownClassIsSkippedWithItsWholeContent) {
    LogCapture log;
    CRefHandle<BaseNode> root = readScene(R"(
<SceneNode Type="BaseNode">
  <Properties><string Name="Name" Value="root"/></Properties>
  <SceneNode Type="MissingNode">
    <Properties><string Name="Name" Value="inner"/><bool Name="Visible" Value="false"/></Properties>
    <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="orphan"/></Properties></SceneNode>
    <SceneNode Type="BaseNode"/>
  </SceneNode>
  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="after"/></Properties></SceneNode>
</SceneNode>)");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(nameOf(root.get()), "root");
    // The skipped child's Visible=false must not be applied to the root.
    EXPECT_TRUE(root->isVisible());
    ASSERT_EQ(root->getChildren().size(), 1u);
    EXPECT_EQ(nameOf(childAt(root.get(), 0)), "after");
    // One line for the skipped element, none for the nodes nested inside it.
    EXPECT_EQ(log.count("unknown node class \"MissingNode\""), 1u);
}

// A self-closed child placed before the parent's Properties must not take them: the root keeps
// "root" and the TestNode child stays unnamed.
TEST(CSceneFileReader, AnEmptyChildElementTakesNothingOfItsParent) {
    CRefHandle<BaseNode> root = readScene(R"(
<SceneNode Type="BaseNode">
  <SceneNode Type="TestNode"/>
  <Properties><string Name="Name" Value="root"/></Properties>
  <SceneNode Type="BaseNode"/>
</SceneNode>)");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(nameOf(root.get()), "root");
    ASSERT_EQ(root->getChildren().size(), 2u);
    auto* empty = nodeCast<TestNode>(childAt(root.get(), 0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(nameOf(empty), "");
    EXPECT_TRUE(empty->getChildren().empty());
    // Even an empty element gets exactly one loaded notification.
    EXPECT_EQ(empty->loadedCalls, 1);
}

// Three nested TestNodes each count exactly one loaded call, so finishing a parent does not notify
// its children again.
TEST(CSceneFileReader, EveryNodeIsToldOnceThatItWasLoaded) {
    CRefHandle<BaseNode> root =
        readScene("<SceneNode Type=\"TestNode\"><SceneNode Type=\"TestNode\"><SceneNode Type=\"TestNode\">"
                  "</SceneNode></SceneNode></SceneNode>");
    ASSERT_NE(root, nullptr);
    auto* child = nodeCast<TestNode>(childAt(root.get(), 0));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(static_cast<TestNode*>(root.get())->loadedCalls, 1);
    EXPECT_EQ(child->loadedCalls, 1);
    EXPECT_EQ(nodeCast<TestNode>(childAt(child, 0))->loadedCalls, 1);
}

// Within one States element a repeated name keeps the first (NextState "First"), and a later
// States element replaces all earlier states, so "Old" is gone.
TEST(CSceneFileReader, StatesKeepTheFirstOfANameAndAreReplacedByALaterStatesElement) {
    CRefHandle<BaseNode> root = readScene(R"(
<SceneNode Type="BaseNode">
  <States><State Name="Old"/></States>
  <States>
    <State Name="Normal" NextState="First"/>
    <State Name="Normal" NextState="Second"/>
    <State Name="Press"></State>
  </States>
</SceneNode>)");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->findState(CName("Old")), nullptr);
    ASSERT_EQ(root->getStates().size(), 2u);
    ASSERT_NE(root->findState(CName("Normal")), nullptr);
    EXPECT_EQ(root->findState(CName("Normal"))->getNextState(), CName("First"));
    EXPECT_NE(root->findState(CName("Press")), nullptr);
}

// A SetProps main key named "Reveal" and a SetStates main key each draw a warning with the file
// and state names, while the same classes as start and end keys in "Show" draw none.
TEST(CSceneFileReader, WarnsOfStatesThatCanNeverFinish) {
    LogCapture log;
    CRefHandle<BaseNode> root = readScene(R"(
<SceneNode Type="BaseNode">
  <States>
    <State Name="Show">
      <StartAnimator Type="SetProps"><bool Name="Visible" Value="true"/></StartAnimator>
      <EndAnimator Type="SetStates"/>
    </State>
    <State Name="Stuck">
      <Animator Type="SetProps" Name="Reveal"><bool Name="Visible" Value="true"/></Animator>
    </State>
    <State Name="Waiting"><Animator Type="SetStates"/></State>
  </States>
</SceneNode>)",
                                          nullptr, CStringW(u"scenes/Menu.mscn"));
    ASSERT_NE(root, nullptr);
    // The warnings do not drop any state.
    EXPECT_EQ(root->getStates().size(), 3u) << "the states are still read";
    EXPECT_TRUE(log.contains("WRN: Scene file scenes/Menu.mscn: state \"Stuck\" has a SetProps main key \"Reveal\""));
    EXPECT_TRUE(log.contains("WRN: Scene file scenes/Menu.mscn: state \"Waiting\" has a SetStates main key,"));
    EXPECT_FALSE(log.contains("\"Show\"")) << "start and end keys are where these belong";
}

// Each AtlasTextureCollection value is resolved against the folder of the given file name,
// "scenes/menu/". Other element names under Uses are ignored, and a missing collection is still
// tried.
TEST(CSceneFileReader, UsesLoadsAtlasCollectionsRelativeToTheFileAndKeepsNone) {
    CRefHandle<FakeContentManager> manager(new FakeContentManager);
    manager->addAvailable(ContentTypeAtlasCollection, u"scenes/menu/Ui.atxc");
    CRefHandle<BaseNode> root = readScene(R"(
<SceneNode Type="BaseNode">
  <Uses>
    <AtlasTextureCollection Value="Ui.atxc"/>
    <Other Value="Ignored.atxc"/>
    <AtlasTextureCollection Value="../Missing.atxc"/>
  </Uses>
  <SceneNode Type="BaseNode"><Uses><AtlasTextureCollection Value="Ui.atxc"/></Uses></SceneNode>
</SceneNode>)",
                                          manager.get(), CStringW(u"scenes/menu/Main.mscn"));
    ASSERT_NE(root, nullptr);
    // Three loads in document order, the child's included; "../" is kept in the path as written.
    EXPECT_EQ(manager->loads, (std::vector<std::u16string>{u"scenes/menu/Ui.atxc", u"scenes/menu/../Missing.atxc",
                                                           u"scenes/menu/Ui.atxc"}));
    // Only the fake's own reference is left; the folder stack is back at its bottom.
    IContent* collection = manager->object(ContentTypeAtlasCollection, u"scenes/menu/Ui.atxc");
    // The count is 2 because the object() lookup just above added one reference; release() gives
    // it back, leaving nothing held by the reader.
    EXPECT_EQ(collection->referenceCount(), 2);
    collection->release();
    // An empty pop shows the reader popped every folder it pushed.
    EXPECT_TRUE(manager->popFolder().empty());
    // Children carry the manager and an empty name; the root carries the file's name.
    EXPECT_EQ(root->getContentName().str(), CStringW(u"scenes/menu/Main.mscn"));
    EXPECT_EQ(childAt(root.get(), 0)->getContentName().owner(), manager.get());
    EXPECT_TRUE(childAt(root.get(), 0)->getContentName().empty());
}

TEST(CSceneFileReader, ANodeKeepsAtMostItsCapOfStatesAndCollectionsWithOneLineEach) {
    // A damaged file that gives one node more states and collections than
    // any scene needs: the first ones are kept, the rest are read past.
    const uint32_t states = CSceneFileReader::MaxStatesPerNode + 100;
    // The caps are exceeded by fixed margins, 100 states and 20 collections, so the kept count
    // must equal the cap exactly.
    const uint32_t collections = CSceneFileReader::MaxUsesPerNode + 20;
    // Uses comes before States, so both caps are hit on one node, and a trailing TestNode child
    // shows that reading goes on afterwards.
    std::string text = "<SceneNode Type=\"BaseNode\"><Uses>";
    for (uint32_t i = 0; i < collections; ++i)
        text += "<AtlasTextureCollection Value=\"C" + std::to_string(i) + ".atxc\"/>";
    text += "</Uses><States>";
    for (uint32_t i = 0; i < states; ++i)
        text += "<State Name=\"S" + std::to_string(i) +
                "\"><Properties><int Name=\"Ignored\" Value=\"1\"/></Properties></State>";
    text += "</States><SceneNode Type=\"TestNode\"/></SceneNode>";
    CRefHandle<FakeContentManager> manager(new FakeContentManager);
    LogCapture log;
    CRefHandle<BaseNode> root = readScene(text, manager.get(), CStringW(u"levels/Huge.mscn"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getStates().size(), CSceneFileReader::MaxStatesPerNode);
    EXPECT_NE(root->findState(CName("S0")), nullptr);
    EXPECT_NE(root->findState(CName(("S" + std::to_string(CSceneFileReader::MaxStatesPerNode - 1)).c_str())), nullptr);
    // "S0" up to "S" plus cap minus one are kept; the next name, "S" plus the cap, is the first
    // one dropped.
    EXPECT_EQ(root->findState(CName(("S" + std::to_string(CSceneFileReader::MaxStatesPerNode)).c_str())), nullptr);
    ASSERT_EQ(root->getUsedCollections().size(), CSceneFileReader::MaxUsesPerNode);
    EXPECT_EQ(manager->loads.size(), CSceneFileReader::MaxUsesPerNode) << "what is left out is not loaded either";
    EXPECT_EQ(root->getChildren().size(), 1u) << "the rest of the file is read";
    // Two lines in all for this node, one per cap, not one per extra element.
    EXPECT_EQ(log.count("WRN: Scene file levels/Huge.mscn: node"), 2u);
    EXPECT_TRUE(log.contains("has more than " + std::to_string(CSceneFileReader::MaxStatesPerNode) + " states"));
    EXPECT_TRUE(
        log.contains("uses more than " + std::to_string(CSceneFileReader::MaxUsesPerNode) + " atlas collections"));
}

// A number past the range of its value (an int past int64, a float of 1e39),
// an int written as no whole number (or with blanks around it, as no tool
// writes one) and a colour not written as one would leave a level's goal,
// place or building out of reach unseen: one line for each, naming the
// value, the file and what was read.
TEST(CSceneFileReader, NumbersPastTheRangeOfTheirValuesAreToldWithTheFile) {
    // logged is a piece of the single expected warning. The cases give the clamped results, for
    // example "99999999999999999999999" read as "2147483647" and "-2147483649" as "-2147483647".
    // The last case sets values just inside their ranges and expects no line at all.
    const struct {
        const char* what;
        const char* element;
        const char* logged; // null: nothing
    } cases[] = {
        {"an int past int64", R"(<int Name="Goal" Value="99999999999999999999999"/>)",
         R"(WRN: Property value out of range: Goal = "99999999999999999999999" in levels/Level.mscn, read as "2147483647")"},
        {"an int just past its range", R"(<int Name="Goal" Value="-2147483649"/>)",
         R"(Goal = "-2147483649" in levels/Level.mscn, read as "-2147483647")"},
        {"a float of 1e39", R"(<float Name="Speed" Value="1e39"/>)",
         R"(WRN: Property value out of range: Speed = "1e39" in levels/Level.mscn, read as ")"},
        {"a position with one", R"(<vector3d Name="Position" Value="10;-1e39;0"/>)",
         R"(WRN: Property value out of range: Position = "10;-1e39;0" in levels/Level.mscn)"},
        {"an int written 1e30", R"(<int Name="Goal" Value="1e30"/>)",
         R"(WRN: Property value out of range: Goal = "1e30" in levels/Level.mscn, read as "1")"},
        {"an int with a fraction", R"(<int Name="Goal" Value="2.5"/>)",
         R"(Goal = "2.5" in levels/Level.mscn, read as "2")"},
        {"a tint of 1e39", R"(<color Name="TintColor" Value="1e39"/>)",
         R"(WRN: Property value not a colour of eight hex digits: TintColor = "1e39" in levels/Level.mscn, read as "00001e39")"},
        {"a tint of nine digits", R"(<color Name="TintColor" Value="fffffffff"/>)", R"(TintColor = "fffffffff")"},
        // Read for its digits, but written so by no tool.
        {"an int with a blank before it", R"(<int Name="Materials" Value=" 7"/>)",
         R"(WRN: Property value not written as a whole number: Materials = " 7" in levels/Level.mscn, read as "7")"},
        {"an int with blanks around it", R"(<int Name="D" Value=" +12 "/>)", R"(D = " +12 " in levels/Level.mscn)"},
        {"values at the edges of their ranges",
         R"(<int Name="A" Value="-2147483647"/><float Name="B" Value="3.4e38"/><rect Name="C" Value="0;1e-39;2;3"/>)"
         R"(<int Name="D" Value="+12"/><color Name="E" Value="FF00aa7f"/>)",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CRefHandle<FakeContentManager> manager(new FakeContentManager);
        LogCapture log;
        // The bad value sits in the root's Properties with a TestNode child after it, so a warning
        // must not stop the rest of the file from being read.
        CRefHandle<BaseNode> root = readScene(std::string(R"(<SceneNode Type="BaseNode"><Properties>)") + c.element +
                                                  R"(</Properties><SceneNode Type="TestNode"/></SceneNode>)",
                                              manager.get(), CStringW(u"levels/Level.mscn"));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildren().size(), 1u);
        if (c.logged) {
            // Exactly one "Property value" line, even for a vector with one bad component.
            EXPECT_EQ(log.count("Property value"), 1u);
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

// A child with a File attribute is dropped when there is no content manager, and the log names the
// file.
TEST(CSceneFileReader, AnIncludedFileNeedsAContentManager) {
    LogCapture log;
    CRefHandle<BaseNode> root =
        readScene("<SceneNode Type=\"BaseNode\"><SceneNode Type=\"BaseNode\" File=\"Part.mscn\"/></SceneNode>");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_TRUE(log.contains("without a content manager: Part.mscn"));
}

// Each damaged input must give null, one "Can't read scene file" line, one line with its reason,
// and the file name. Early ends are placed inside every kind of element, including skipped and
// included children, so that no path hides a truncated document.
TEST(CSceneFileReader, DamagedDocumentsGiveNullAndOneLine) {
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "holds no SceneNode element"},
        {"no node element", "<?xml version=\"1.0\"?><Scene><Properties/></Scene>", "holds no SceneNode element"},
        {"unknown root class", "<SceneNode Type=\"Nothing\"><SceneNode Type=\"BaseNode\"/></SceneNode>",
         "unknown root node class \"Nothing\""},
        {"ends inside the root", "<SceneNode Type=\"BaseNode\"><Properties></Properties>", "ends inside"},
        {"ends inside a child", "<SceneNode Type=\"BaseNode\"><SceneNode Type=\"BaseNode\"></SceneNode>",
         "ends inside"},
        {"ends inside properties", "<SceneNode Type=\"BaseNode\"><Properties><int Name=\"a\" Value=\"1\"/>",
         "ends inside"},
        {"ends inside states", "<SceneNode Type=\"BaseNode\"><States><State Name=\"A\">", "ends inside"},
        {"ends inside uses", "<SceneNode Type=\"BaseNode\"><Uses>", "ends inside"},
        {"ends inside a skipped child", "<SceneNode Type=\"BaseNode\"><SceneNode Type=\"Nope\"><SceneNode>",
         "ends inside"},
        {"ends inside an included child", "<SceneNode Type=\"BaseNode\"><SceneNode File=\"x.mscn\">", "ends inside"},
        {"nested too deeply", nestedScene(CSceneFileReader::MaxDepth + 1), "nested deeper than 128 levels"},
        {"cut in a tag", "<SceneNode Type=\"BaseNode\"></Scene", "ends inside"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // No manager is passed, so an included child is not loaded and cannot hide the early end.
        EXPECT_EQ(readScene(c.text, nullptr, CStringW(u"bad.mscn")), nullptr);
        EXPECT_EQ(log.count("Can't read scene file"), 1u);
        EXPECT_EQ(log.count(c.reason), 1u);
        EXPECT_TRUE(log.contains("bad.mscn"));
    }
}

// A file of exactly MaxDepth levels, root included, is read in full: the deepest node is "n127" at
// level 128, while one level more fails in the test above.
TEST(CSceneFileReader, TheDepthLimitCountsFromTheRoot) {
    CRefHandle<BaseNode> deepest = readScene(nestedScene(CSceneFileReader::MaxDepth));
    ASSERT_NE(deepest, nullptr);
    const BaseNode* node = deepest.get();
    uint32_t levels = 1;
    while (!node->getChildren().empty()) {
        node = childAt(node, 0);
        ++levels;
    }
    EXPECT_EQ(levels, CSceneFileReader::MaxDepth);
    EXPECT_EQ(nameOf(node), "n127");
}

// Anything after the first root element is ignored, so the second element's name never reaches the
// root.
TEST(CSceneFileReader, OnlyTheFirstRootElementIsRead) {
    CRefHandle<BaseNode> root = readScene("<SceneNode Type=\"TestNode\"/><SceneNode Type=\"BaseNode\">"
                                          "<Properties><string Name=\"Name\" Value=\"second\"/></Properties>"
                                          "</SceneNode>");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTypeName(), CStringW(u"TestNode"));
    EXPECT_EQ(nameOf(root.get()), "");
}

// HookTestNode reads its element once through its own hook, and writing the tree back puts the
// hook's "<!--hook-->" marker just before that node's tag.
TEST(CSceneFileReader, NodesReadAndWriteTheirElementsThroughTheirOwnHooks) {
    CRefHandle<BaseNode> root = readScene("<SceneNode Type=\"BaseNode\"><SceneNode Type=\"HookTestNode\">"
                                          "<Properties><string Name=\"Name\" Value=\"hooked\"/></Properties>"
                                          "</SceneNode></SceneNode>");
    ASSERT_NE(root, nullptr);
    auto* hooked = nodeCast<HookTestNode>(childAt(root.get(), 0));
    ASSERT_NE(hooked, nullptr);
    EXPECT_EQ(hooked->readCalls, 1);
    EXPECT_EQ(nameOf(hooked), "hooked");
    EXPECT_NE(sceneText(root.get()).find("<!--hook-->\t<SceneNode Type=\"HookTestNode\">"), std::string::npos)
        << sceneText(root.get());
}

// The override is returned if the factory knows it, otherwise the type if known, otherwise empty;
// a null factory always gives empty.
TEST(CSceneFileReader, ResolveClassPrefersAKnownOverride) {
    CNodeFactory* factory = testNodeFactory();
    EXPECT_EQ(CSceneFileReader::resolveClass(factory, CStringW(u"TestNode"), CStringW(u"BaseNode")),
              CStringW(u"TestNode"));
    EXPECT_EQ(CSceneFileReader::resolveClass(factory, CStringW(u"Nope"), CStringW(u"BaseNode")), CStringW(u"BaseNode"));
    EXPECT_TRUE(CSceneFileReader::resolveClass(factory, CStringW(u"Nope"), CStringW(u"Nada")).empty());
    EXPECT_TRUE(CSceneFileReader::resolveClass(nullptr, CStringW(u"TestNode"), CStringW(u"BaseNode")).empty());
}

} // namespace

// "LocalKey" is registered only in a local factory, never in the shared one, so the key can be
// built only by a reader that uses the factory it was given.
TEST(CSceneFileReader, StateKeysComeFromTheReadersOwnFactory) {
    CRefHandle<CNodeFactory> local(new CNodeFactory);
    ASSERT_TRUE(local->registerKeyClass(CStringW(u"LocalKey"), []() -> Animator* { return new SetProps(); }));
    ASSERT_FALSE(CNodeFactory::getShared()->isKeyClassRegistered(CStringW(u"LocalKey")));
    const std::string text = R"(<SceneNode Type="BaseNode"><States>
  <State Name="Shown"><StartAnimator Type="LocalKey"><bool Name="Visible" Value="true"/></StartAnimator></State>
</States></SceneNode>)";
    CRefHandle<CXmlStreamReader> xml(new CXmlStreamReader(text.data(), text.size()));
    // The depth counter starts at zero, because the document is read from its root.
    uint32_t depth = 0;
    CSceneFileReader reader(xml.get(), local.get(), depth, CStringW(u"local.mscn"));
    // The capture starts before readDocument, so any unknown-key line from reading the states
    // would be caught.
    LogCapture log;
    CRefHandle<BaseNode> root = reader.readDocument(CObjectName(), CStringW(u"local.mscn"));
    ASSERT_NE(root, nullptr);
    CNodeState* shown = root->findState(CName("Shown"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getStartKeys().size(), 1u);
    EXPECT_FALSE(log.contains("Unknown animation key class"));
}
