/*
 * Tests the scene-node content processor as a content manager drives it, with a virtual file
 * system mounted on a temporary folder. Each test writes scene XML into the folder, loads it by
 * path and checks several things: the returned tree, what the cache holds, how included files are
 * resolved and copied, and the per-load limits on nodes, states and nesting. It also checks
 * failure log lines, saving, registration and video-driver tracking. SetUp must mount the folder
 * and register the processor before any load. The fixture members are built in declaration order,
 * so the manager sees the file system and processors made before it.
 */
#include "engine/scene/CSceneNodeProcessor.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/ContentType.h"
#include "engine/content/IDeviceServiceEvent.h"
#include "engine/core/CEvent.h"
#include "engine/core/CName.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/FilePaths.h"
#include "engine/scene/CSceneFileReader.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/engine/scene/SceneFileTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string nodeNameOf(const BaseNode* node) { return node ? std::string(node->getName().str().c_str()) : "<none>"; }

// Builds a SceneNode of the given type whose Name property is name, with content placed after the
// properties; for example, named("BaseNode", "x") is a childless node named x.
std::string named(const char* type, const char* name, const std::string& content = std::string()) {
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name +
           "\"/></Properties>" + content + "</SceneNode>";
}

// Builds an element that refers to another scene file through File; the include tests show the
// path is taken relative to the including file's folder.
std::string include(const char* file) { return std::string("<SceneNode Type=\"BaseNode\" File=\"") + file + "\"/>"; }

// A device event (10 or 11) carrying a driver for the "created" one.
class DriverEvent : public CEvent, public IDeviceServiceEvent {
public:
    // Keeps the raw driver pointer without taking a reference, so the caller's handle must keep
    // the driver alive while the event is routed.
    DriverEvent(int32_t type, CRefCounted* driver) : CEvent(MaskDevice), m_type(type), m_driver(driver) {}
    [[nodiscard]] int32_t getType() const override { return m_type; }
    // Claims the device kind and leaves every other id to CEvent, so kind checks during routing
    // see a device event.
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == KindDevice || CEvent::isKindOf(id); }
    [[nodiscard]] CRefCounted* getService() const override { return m_driver; }

private:
    int32_t m_type;
    CRefCounted* m_driver;
};

// Stands for a video driver.
class FakeDriver : public CRefCounted {};

class CSceneNodeProcessorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Mounts the temporary folder as a root, so relative names such as scenes/Main.mscn
        // resolve inside it.
        ASSERT_NE(fileSystem->mountArchive(fromNativePath(dir.path().string()), nullptr), nullptr);
        // A second registration with the same manager fails, as the registration test checks, so
        // SetUp is the only place it is done.
        ASSERT_TRUE(CSceneNodeProcessor::registerWith(processors.get(), testNodeFactory()));
    }

    CRefHandle<BaseNode> load(const char16_t* name) {
        // The reference counts checked later are 1 for an uncached load and 3 for a shared tree
        // held twice plus the cache. They show the handle takes over the reference loadNode
        // returns rather than adding one; a failed load stays a null handle.
        return CRefHandle<BaseNode>(manager->loadNode(CStringW(name), false));
    }
    IContent* cached(const char16_t* name) const {
        // Looks only in the cache under the same name and loads nothing; null means nothing is
        // cached for that path.
        return manager->find(ContentTypeSceneNode, CObjectName(manager.get(), CStringW(name)));
    }

    TempDir dir;
    // The processors manager is built over this file system and the content manager over both, so
    // these three must stay in this order.
    CRefHandle<CVirtualFileSystem> fileSystem{new CVirtualFileSystem};
    CRefHandle<CContentProcessorsManager> processors{new CContentProcessorsManager(fileSystem.get())};
    CRefHandle<CContentManager> manager{new CContentManager(nullptr, fileSystem.get(), processors.get())};
};

// The ClassOverride names no registered type, yet the root comes back as a TestNode, so the Type
// attribute is what gets built.
TEST_F(CSceneNodeProcessorTest, ScenesLoadByTypeCodeAndNameAsCopiesOfTheCachedTree) {
    dir.write("scenes/Main.mscn", "<SceneNode Type=\"TestNode\" ClassOverride=\"NotRegistered\">"
                                  "<Properties><string Name=\"Name\" Value=\"main\"/></Properties>" +
                                      named("BaseNode", "child") + "</SceneNode>");
    CRefHandle<BaseNode> first = load(u"scenes/Main.mscn");
    CRefHandle<BaseNode> second = load(u"scenes/Main.mscn");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two loads of one plain file give two distinct trees, each a copy of the cached original.
    EXPECT_NE(first, second);
    EXPECT_NE(nodeCast<TestNode>(first.get()), nullptr);
    EXPECT_EQ(nodeNameOf(childAt(second.get(), 0)), "child");
    EXPECT_EQ(first->getContentName().str(), CStringW(u"scenes/Main.mscn"));
    EXPECT_EQ(first->getContentName().owner(), manager.get());
    // Equal text shows the copy takes the whole tree, the child included.
    EXPECT_EQ(sceneText(first.get()), sceneText(second.get()));

    // The cache keeps the tree it read and never hands it out.
    IContent* original = cached(u"scenes/Main.mscn");
    ASSERT_NE(original, nullptr);
    EXPECT_NE(original, static_cast<IContent*>(first.get()));
    EXPECT_NE(original, static_cast<IContent*>(second.get()));
    // A count of 1 means only the cache refers to the original; neither copy holds it.
    EXPECT_EQ(original->referenceCount(), 1);
    // The folder stack is back at its base depth after the load, so the processor pops every
    // folder it pushes.
    EXPECT_EQ(manager->folderDepth(), 1u);
}

TEST_F(CSceneNodeProcessorTest, CachingFollowsTheSharingFlags) {
    dir.write("Shared.mscn", named("SharedTestNode", "shared"));
    dir.write("Plain.mscn", named("BaseNode", "plain"));
    CRefHandle<BaseNode> shared = load(u"Shared.mscn");
    CRefHandle<BaseNode> sharedAgain = load(u"Shared.mscn");
    ASSERT_NE(shared, nullptr);
    // A SharedTestNode tree is not copied: both loads get the cached object itself.
    EXPECT_EQ(shared, sharedAgain);
    EXPECT_EQ(cached(u"Shared.mscn"), static_cast<IContent*>(shared.get()));
    // Three references: the two handles and the cache.
    EXPECT_EQ(shared->referenceCount(), 3);

    // With caching off a fresh load is the reader's tree itself, not cached.
    manager->setCachingEnabled(false);
    CRefHandle<BaseNode> fresh = load(u"Plain.mscn");
    ASSERT_NE(fresh, nullptr);
    // Count 1: with caching off, only the caller holds the tree the reader built.
    EXPECT_EQ(fresh->referenceCount(), 1);
    EXPECT_EQ(cached(u"Plain.mscn"), nullptr);
    // Turning caching off does not evict what is already cached; the shared tree is still served
    // from the cache.
    EXPECT_EQ(load(u"Shared.mscn"), shared);
}

TEST_F(CSceneNodeProcessorTest, TemplateCollectionsAreSharedAndIndexedOnceRead) {
    dir.write("scenes/TemplateCollection.mscn", "<SceneNode Type=\"TemplateCollectionNode\">" +
                                                    named("BaseNode", "Button", named("BaseNode", "label")) +
                                                    named("BaseNode", "Panel") + "</SceneNode>");
    CRefHandle<TemplateCollectionNode> collection(
        manager->loadNode<TemplateCollectionNode>(CStringW(u"scenes/TemplateCollection.mscn"), false));
    ASSERT_NE(nodeCast<TemplateCollectionNode>(collection.get()), nullptr);
    // A template collection is handed out as the cached object itself, like a shared node.
    EXPECT_EQ(cached(u"scenes/TemplateCollection.mscn"), static_cast<IContent*>(collection.get()));
    // Templates are found by their Name property directly after loading, with their own children
    // intact.
    BaseNode* button = collection->findTemplate(CName("Button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(nodeNameOf(childAt(button, 0)), "label");
    EXPECT_NE(collection->findTemplate(CName("Panel")), nullptr);
}

TEST_F(CSceneNodeProcessorTest, PurgeDropsWhatOnlyTheCacheHolds) {
    dir.write("Shared.mscn", named("SharedTestNode", "shared"));
    dir.write("Plain.mscn", named("BaseNode", "before"));
    CRefHandle<BaseNode> shared = load(u"Shared.mscn");
    CRefHandle<BaseNode> plain = load(u"Plain.mscn");
    ASSERT_NE(plain, nullptr);
    // Two entries: the shared tree and the original behind the plain copy.
    EXPECT_EQ(manager->cachedCount(), 2u);

    // The copy the caller holds does not keep the cached tree.
    manager->purge();
    // The plain original had only the cache's reference, so purge drops it; the shared tree
    // survives because the handle also holds it.
    EXPECT_EQ(cached(u"Plain.mscn"), nullptr);
    EXPECT_EQ(cached(u"Shared.mscn"), static_cast<IContent*>(shared.get()));
    EXPECT_EQ(nodeNameOf(plain.get()), "before");

    // Once purged, the next load reads the file again.
    dir.write("Plain.mscn", named("BaseNode", "after"));
    // The new name shows the file was read again rather than served from the cache.
    EXPECT_EQ(nodeNameOf(load(u"Plain.mscn").get()), "after");

    // Once the last outside handle is gone, purge can empty the cache completely.
    shared.reset();
    manager->purge();
    EXPECT_EQ(manager->cachedCount(), 0u);
}

TEST_F(CSceneNodeProcessorTest, IncludedFilesAreFoundBesideTheIncludingFileAsIndependentCopies) {
    dir.write("scenes/menu/Main.mscn",
              named("BaseNode", "main",
                    include("parts/Button.mscn") + include("parts/Button.mscn") +
                        // What an including element holds is not read, here or for the parent.
                        "<SceneNode Type=\"BaseNode\" File=\"parts/Button.mscn\">"
                        "<Properties><string Name=\"Name\" Value=\"wrong\"/></Properties></SceneNode>" +
                        include("parts/Missing.mscn") + named("BaseNode", "last")));
    dir.write("scenes/menu/parts/Button.mscn", named("TestNode", "button", named("BaseNode", "label")));
    // Whatever folder was current before, the file's own folder counts.
    manager->pushFolder(CStringW(u"elsewhere/Other.mscn"));
    LogCapture log;
    CRefHandle<BaseNode> main = load(u"scenes/menu/Main.mscn");
    ASSERT_NE(main, nullptr);
    // Popping returns the folder pushed above, which proves the load popped its own folder.
    EXPECT_EQ(manager->popFolder(), CStringW(u"elsewhere/Other.mscn"));
    EXPECT_EQ(nodeNameOf(main.get()), "main");
    // Four children: three copies of Button (the third ignores its inner Name "wrong") and last.
    // The missing include adds no child and only logs.
    ASSERT_EQ(main->getChildren().size(), 4u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(nodeCast<TestNode>(childAt(main.get(), i)), nullptr);
        EXPECT_EQ(nodeNameOf(childAt(main.get(), i)), "button");
        EXPECT_EQ(nodeNameOf(childAt(childAt(main.get(), i), 0)), "label");
        // Each copy is reparented under the including node.
        EXPECT_EQ(childAt(main.get(), i)->getParent(), main.get());
    }
    EXPECT_NE(childAt(main.get(), 0), childAt(main.get(), 1));
    // Renaming one copy leaves its sibling unchanged, so the copies share no nodes.
    childAt(main.get(), 0)->setName(CName("changed"));
    EXPECT_EQ(nodeNameOf(childAt(main.get(), 1)), "button");
    EXPECT_NE(cached(u"scenes/menu/parts/Button.mscn"), static_cast<IContent*>(childAt(main.get(), 1)));
    EXPECT_EQ(nodeNameOf(childAt(main.get(), 3)), "last");
    // The log line names the including file by its full path and the included one as written.
    EXPECT_TRUE(log.contains("scenes/menu/Main.mscn: can't load included file parts/Missing.mscn"));
}

TEST_F(CSceneNodeProcessorTest, AnIncludedSharedTreeIsCopiedIntoTheTree) {
    dir.write("Shared.mscn", named("SharedTestNode", "shared"));
    dir.write("Main.mscn", named("BaseNode", "main", include("Shared.mscn") + include("Shared.mscn")));
    CRefHandle<BaseNode> main = load(u"Main.mscn");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->getChildren().size(), 2u);
    IContent* original = cached(u"Shared.mscn");
    ASSERT_NE(original, nullptr);
    // The cached original stays parentless, so inserting an include into a tree never reparents
    // the cached object.
    EXPECT_EQ(static_cast<BaseNode*>(original)->getParent(), nullptr);
    EXPECT_NE(childAt(main.get(), 0), childAt(main.get(), 1));
    EXPECT_NE(static_cast<IContent*>(childAt(main.get(), 0)), original);
    EXPECT_EQ(nodeNameOf(childAt(main.get(), 1)), "shared");
}

TEST_F(CSceneNodeProcessorTest, AFileThatIncludesItselfIsRefusedInsteadOfRecursing) {
    dir.write("Self.mscn", named("BaseNode", "self", include("Self.mscn") + named("BaseNode", "kept")));
    dir.write("A.mscn", named("BaseNode", "a", include("B.mscn")));
    dir.write("B.mscn", named("BaseNode", "b", include("A.mscn")));
    {
        LogCapture log;
        CRefHandle<BaseNode> self = load(u"Self.mscn");
        ASSERT_NE(self, nullptr);
        // Only kept remains: the self-include is dropped with a log line instead of recursing.
        ASSERT_EQ(self->getChildren().size(), 1u);
        EXPECT_EQ(nodeNameOf(childAt(self.get(), 0)), "kept");
        EXPECT_TRUE(log.contains("refers to itself: Self.mscn"));
    }
    {
        LogCapture log;
        CRefHandle<BaseNode> a = load(u"A.mscn");
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->getChildren().size(), 1u);
        // A includes B, and B's include of A is refused, so b arrives with no children.
        EXPECT_EQ(nodeNameOf(childAt(a.get(), 0)), "b");
        EXPECT_TRUE(childAt(a.get(), 0)->getChildren().empty());
        EXPECT_TRUE(log.contains("refers to itself: A.mscn"));
    }
    // Refused includes still leave the folder stack at its base depth.
    EXPECT_EQ(manager->folderDepth(), 1u);
}

TEST_F(CSceneNodeProcessorTest, FilesIncludingEachOtherCannotMultiplyWithoutLimit) {
    // L0 is a node with 20 children; each further level holds ten copies of
    // the one below: L4 would be 211 111 nodes, L6 over 21 million.
    std::string leaves;
    for (int i = 0; i < 20; ++i)
        leaves += named("BaseNode", "leaf");
    dir.write("L0.mscn", named("BaseNode", "l0", leaves));
    for (int level = 1; level <= 6; ++level) {
        const std::string below = "L" + std::to_string(level - 1) + ".mscn";
        std::string copies;
        for (int i = 0; i < 10; ++i)
            copies += include(below.c_str());
        dir.write("L" + std::to_string(level) + ".mscn", named("BaseNode", "level", copies));
    }
    {
        LogCapture log;
        // L6 would be 21,111,111 nodes, past the limit, so the whole load fails and gives null.
        EXPECT_EQ(load(u"L6.mscn"), nullptr);
        EXPECT_EQ(log.count("nodes in one load"), 1u);
        // Exactly one log line: the failure is reported once for the load, not once per include.
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("L6.mscn"));
    }
    // The count starts again with the next load: 21 111 nodes are fine.
    CRefHandle<BaseNode> three = load(u"L3.mscn");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getChildren().size(), 10u);
    // Three levels down L3 reaches a copy of L0, which holds its 20 leaves.
    EXPECT_EQ(childAt(childAt(childAt(three.get(), 9), 9), 9)->getChildren().size(), 20u);
}

// A load keeps a bounded number of states over all its files, whatever each
// node's own allowance: the rest are read past with one line, and the rest of
// the tree is read.
TEST_F(CSceneNodeProcessorTest, StatesAreBoundedOverTheWholeLoad) {
    // 105 nodes of 200 states: 21,000, within the bound; twice: beyond it.
    std::string states = "<States>";
    for (int i = 0; i < 200; ++i)
        states += "<State Name=\"S" + std::to_string(i) + "\"/>";
    states += "</States>";
    std::string nodes;
    for (int i = 0; i < 105; ++i)
        nodes += named("BaseNode", "busy", states);
    dir.write("Part.mscn", named("BaseNode", "part", nodes));
    dir.write("Whole.mscn", named("BaseNode", "whole", include("Part.mscn") + include("Part.mscn")));
    // Counts states two levels below the root: the Part copies, then their busy nodes.
    const auto statesIn = [](const BaseNode* root) {
        uint64_t count = 0;
        for (const BaseNode* part : root->getChildren())
            for (const BaseNode* node : part->getChildren())
                count += node->getStates().size();
        return count;
    };
    {
        LogCapture log;
        CRefHandle<BaseNode> whole = load(u"Whole.mscn");
        ASSERT_NE(whole, nullptr);
        ASSERT_EQ(whole->getChildren().size(), 2u);
        EXPECT_EQ(childAt(whole.get(), 1)->getChildren().size(), 105u) << "the rest of the tree is read";
        // The first Part keeps all 21,000 states and the second only 19,000, which totals exactly
        // the bound the log reports as 40000.
        EXPECT_EQ(statesIn(whole.get()), CSceneFileReader::MaxStatesPerLoad);
        // One warning covers the whole load; skipped states are not logged one by one.
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains("WRN: Scene file Whole.mscn: the load holds more than 40000 states; "
                                 "the rest are left out"));
    }
    // The count starts again with the next load.
    LogCapture log;
    CRefHandle<BaseNode> part = load(u"Part.mscn");
    ASSERT_NE(part, nullptr);
    uint64_t kept = 0;
    for (const BaseNode* node : part->getChildren())
        kept += node->getStates().size();
    // On its own, Part holds 105 × 200 = 21,000 states, under the bound, with no warning.
    EXPECT_EQ(kept, 21000u);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CSceneNodeProcessorTest, NestingIsCountedAcrossIncludedFiles) {
    // 100 levels, the deepest including a file of 40 more: too deep together.
    std::string outer = named("BaseNode", "deepest", include("Inner.mscn"));
    for (int i = 1; i < 100; ++i)
        outer = "<SceneNode Type=\"BaseNode\">" + outer + "</SceneNode>";
    std::string inner = named("BaseNode", "inner");
    for (int i = 1; i < 40; ++i)
        inner = "<SceneNode Type=\"BaseNode\">" + inner + "</SceneNode>";
    dir.write("Outer.mscn", outer);
    dir.write("Inner.mscn", inner);
    LogCapture log;
    CRefHandle<BaseNode> root = load(u"Outer.mscn");
    ASSERT_NE(root, nullptr);
    const BaseNode* deepest = root.get();
    // Walks down the first children; the refused Inner tree adds nothing, so the chain ends at
    // deepest.
    while (!deepest->getChildren().empty())
        deepest = childAt(deepest, 0);
    EXPECT_EQ(nodeNameOf(deepest), "deepest");
    // 100 outer levels plus 40 inner ones make 140, over 128. The failure is logged against the
    // included file, and only that include is dropped.
    EXPECT_TRUE(log.contains("Can't read scene file: nodes nested deeper than 128 levels: Inner.mscn"));
    // On its own the inner file is fine.
    EXPECT_NE(load(u"Inner.mscn"), nullptr);
}

TEST_F(CSceneNodeProcessorTest, ADamagedFileGivesNullALogLineAndNothingInTheCache) {
    // The text ends inside open elements.
    dir.write("Broken.mscn", "<SceneNode Type=\"BaseNode\"><SceneNode Type=\"BaseNode\"><Properties>");
    dir.write("Main.mscn", named("BaseNode", "main", include("Broken.mscn") + named("BaseNode", "kept")));
    {
        LogCapture log;
        EXPECT_EQ(load(u"Broken.mscn"), nullptr);
        EXPECT_TRUE(log.contains("Can't read scene file: the document ends inside a node element: Broken.mscn"));
        // A failed load caches nothing and still pops its folder.
        EXPECT_EQ(manager->cachedCount(), 0u);
        EXPECT_EQ(manager->folderDepth(), 1u);
    }
    // Included, it gives no child; the including file still loads.
    CRefHandle<BaseNode> main = load(u"Main.mscn");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->getChildren().size(), 1u);
    EXPECT_EQ(nodeNameOf(childAt(main.get(), 0)), "kept");
    EXPECT_EQ(cached(u"Broken.mscn"), nullptr);
    // Only Main's original is cached; Broken never entered the cache.
    EXPECT_EQ(manager->cachedCount(), 1u);
}

TEST_F(CSceneNodeProcessorTest, ASavedTreeLoadsBackEqual) {
    dir.write("scenes/Main.mscn",
              named("BaseNode", "main",
                    include("Part.mscn") +
                        "<States><Properties><string Name=\"DefaultState\" Value=\"Normal\"/></Properties>"
                        "<State Name=\"Normal\"><StartAnimator Type=\"SetProps\">"
                        "<bool Name=\"Visible\" Value=\"true\"/></StartAnimator></State></States>"));
    dir.write("scenes/Part.mscn", named("TestNode", "part", named("BaseNode", "inner")));
    CRefHandle<BaseNode> main = load(u"scenes/Main.mscn");
    ASSERT_NE(main, nullptr);

    // The native path is converted into file-system form, since the manager saves through the
    // virtual file system.
    const CStringW savedPath = fromNativePath((dir.path() / "Saved.mscn").string());
    ASSERT_TRUE(manager->save(ContentTypeSceneNode, main.get(), savedPath, nullptr));
    const std::vector<uint8_t> bytes = readAllBytes(dir.path() / "Saved.mscn");
    EXPECT_GT(bytes.size(), 2u);
    CRefHandle<BaseNode> again = load(u"Saved.mscn");
    ASSERT_NE(again, nullptr);
    // Saved.mscn sits at the root, where no Part.mscn exists. A TestNode child on reload therefore
    // shows the included tree was written inline.
    EXPECT_EQ(sceneText(again.get()), sceneText(main.get()));
    EXPECT_NE(nodeCast<TestNode>(childAt(again.get(), 0)), nullptr);
    EXPECT_EQ(nodeNameOf(childAt(childAt(again.get(), 0), 0)), "inner");
    EXPECT_EQ(again->getDefaultState(), CName("Normal"));

    // Only node trees are saved as scene files.
    CRefHandle<BaseNode> none;
    LogCapture log;
    // A null tree is refused; the log capture keeps the complaint out of the test output.
    EXPECT_FALSE(manager->save(ContentTypeSceneNode, none.get(), savedPath, nullptr));
}

TEST_F(CSceneNodeProcessorTest, RegistersOnceAndFollowsTheVideoDriver) {
    // Registration is refused when repeated and when given no processors manager.
    EXPECT_FALSE(CSceneNodeProcessor::registerWith(processors.get(), testNodeFactory()));
    EXPECT_FALSE(CSceneNodeProcessor::registerWith(nullptr));
    auto* processor = dynamic_cast<CSceneNodeProcessor*>(processors->findProcessor(ContentTypeSceneNode));
    ASSERT_NE(processor, nullptr);
    EXPECT_EQ(processor->getContentType(), 0x646F6E73u);
    EXPECT_TRUE(processor->canSave());
    EXPECT_EQ(processor->getNodeFactory(), testNodeFactory());
    EXPECT_EQ(processor->getPriority(), 0);

    CRefHandle<CRefCounted> driver(new FakeDriver);
    CRefHandle<DriverEvent> created(new DriverEvent(IDeviceServiceEvent::VideoDriverCreated, driver.get()));
    // Routing the created event through the processors manager gives the processor the driver; the
    // released event below clears it.
    EXPECT_FALSE(processors->routeToChildren(0, created.get()));
    EXPECT_EQ(processor->getVideoDriver(), driver.get());
    CRefHandle<DriverEvent> released(new DriverEvent(IDeviceServiceEvent::VideoDriverReleased, nullptr));
    EXPECT_FALSE(processors->routeToChildren(0, released.get()));
    EXPECT_EQ(processor->getVideoDriver(), nullptr);
}

} // namespace
