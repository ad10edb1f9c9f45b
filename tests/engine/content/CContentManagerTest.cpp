/*
 * Tests the content manager against a temporary folder mounted in a fresh virtual file system,
 * with test processors registered per test. They cover loading by type and exact name, the cache's
 * handling of shared, unshared and never-cached objects, and what purge, remove, clear and
 * addToCache keep. They also cover the folder stack behind relative and nested names, the
 * raw-image fallback, each failed load leaving the cache, the live objects and the folder stack as
 * they were, and saves that keep the old file until the new one is renamed into place.
 * TestProcessor records its work in `journal` and counts live objects in `alive`, so a test can
 * tell what was really freed.
 */
#include "engine/content/CContentManager.h"

#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/CImageContentProcessor.h"
#include "engine/content/CImageFormatRegistry.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/FilePaths.h"
#include "engine/io/IReadableFile.h"
#include "engine/io/IWritableFile.h"
#include "tests/engine/content/ContentTestSupport.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The content type most tests register; "othr", "none" and "read" below are types no processor
// registers unless a test adds one.
constexpr uint32_t kTest = makeContentType("test");

// Members are destroyed in reverse order, so the manager and its processors go before `journal`
// and `alive`, which the test objects still touch as they are released.
class CContentManagerTest : public ::testing::Test {
protected:
    // Mounting the temporary folder lets archive names such as "data/a.txt" reach its files; a
    // null mount would make every load below fail for no clear reason.
    void SetUp() override {
        ASSERT_NE(fileSystem->mountArchive(fromNativePath(dir.path().string()), nullptr), nullptr);
    }

    // A processor for `type` whose objects get `flags`, registered with the
    // manager (which keeps it alive).
    TestProcessor* addProcessor(uint32_t type, uint32_t flags) {
        // The handle's own reference ends at return, so the raw pointer handed back lives only by
        // the registry's reference, which lasts as long as the fixture's processors manager.
        CRefHandle<TestProcessor> processor(new TestProcessor(type, flags, &journal, &alive));
        EXPECT_TRUE(processors->registerProcessor(processor.get()));
        return processor.get();
    }

    // The text of what a load handed out; the handle releases it.
    static std::string textOf(const CRefHandle<IContent>& content) {
        // Every content these tests load comes from TestProcessor, so the cast holds; a null
        // answer turns into "<null>" and fails as a text mismatch instead of crashing.
        return content ? static_cast<TestContent*>(content.get())->text() : std::string("<null>");
    }

    // The manager's load hands the caller a reference of its own
    // (DestructionReleasesTheCacheAndTheServices releases one by hand), and the handle takes it
    // over.
    CRefHandle<IContent> load(uint32_t type, const char16_t* name, bool relative = false) {
        return CRefHandle<IContent>(manager->load(type, name, relative));
    }

    // Save takes a full native path, not an archive name, so the save tests build one inside the
    // temporary folder.
    CStringW diskPath(const std::string& relative) const { return fromNativePath((dir.path() / relative).string()); }

    TempDir dir;
    int alive = 0;
    ProcessorJournal journal;
    CRefHandle<CVirtualFileSystem> fileSystem{new CVirtualFileSystem};
    CRefHandle<CContentProcessorsManager> processors{new CContentProcessorsManager(fileSystem.get())};
    CRefHandle<CContentManager> manager{new CContentManager(nullptr, fileSystem.get(), processors.get())};
};

// The cache key is the name's owner and its exact text, found only under the type it was loaded
// as.
TEST_F(CContentManagerTest, LoadsThroughTheProcessorOfTheTypeUnderTheFullName) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    dir.write("data/a.txt", "alpha");

    CRefHandle<IContent> content = load(kTest, u"data/a.txt");
    ASSERT_TRUE(content);
    EXPECT_EQ(textOf(content), "alpha");
    EXPECT_EQ(content->getContentName().owner(), manager.get());
    EXPECT_EQ(narrow(content->getContentName().str()), "data/a.txt");
    EXPECT_EQ(manager->find(kTest, CObjectName(manager.get(), u"data/a.txt")), content.get());
    // Names are exact: another spelling is another entry, another type finds nothing.
    EXPECT_EQ(manager->find(kTest, CObjectName(manager.get(), u"data/A.txt")), nullptr);
    EXPECT_EQ(manager->find(makeContentType("othr"), content->getContentName()), nullptr);
    EXPECT_EQ(processor->loadCount(), 1);
}

// The engine's setters take over a reference: share adds one and detach hands it over, so the
// fixture's handles stay valid after the engine is gone.
TEST_F(CContentManagerTest, TheEngineCreatesOneOverItsServices) {
    CRefHandle<CEngine> engine(new CEngine(CEngineCreationParams{}));
    engine->setFileSystem(CRefHandle<CVirtualFileSystem>::share(fileSystem.get()).detach());
    engine->setContentProcessorsManager(CRefHandle<CContentProcessorsManager>::share(processors.get()).detach());
    CRefHandle<CContentManager> created(engine->createContentManager());
    ASSERT_TRUE(created);
    EXPECT_EQ(created->referenceCount(), 1) << "the caller holds the only reference";
    EXPECT_EQ(created->getFileSystem(), fileSystem.get());
    EXPECT_EQ(created->getProcessors(), processors.get());
    EXPECT_EQ(created->getVideoDriver(), nullptr) << "a headless engine has no driver";
    EXPECT_FALSE(engine->isListener(created.get())) << "the caller decides whether it listens";

    // It loads through the engine's processors from the engine's files.
    addProcessor(kTest, IContent::FlagShared);
    dir.write("a.txt", "alpha");
    CRefHandle<IContent> content(created->load(kTest, u"a.txt", false));
    EXPECT_EQ(textOf(content), "alpha");
}

// A shared object is handed out as it is: the cache's reference plus one per caller, so 2 after
// the first load and 3 after the second, with one read.
TEST_F(CContentManagerTest, SharedContentIsTheCachedObjectItself) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    dir.write("a.txt", "alpha");

    CRefHandle<IContent> first = load(kTest, u"a.txt");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->referenceCount(), 2); // the cache and the caller
    CRefHandle<IContent> second = load(kTest, u"a.txt");
    EXPECT_EQ(second.get(), first.get());
    EXPECT_EQ(first->referenceCount(), 3);
    EXPECT_EQ(processor->loadCount(), 1);
}

// An unshared object is read once and kept in the cache as the original; each load hands out a
// fresh copy, so the original's count stays 1 and each copy's is 1.
TEST_F(CContentManagerTest, UnsharedContentIsHandedOutAsCopies) {
    TestProcessor* processor = addProcessor(kTest, 0);
    dir.write("scene.txt", "tree");

    CRefHandle<IContent> first = load(kTest, u"scene.txt");
    CRefHandle<IContent> second = load(kTest, u"scene.txt");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_TRUE(static_cast<TestContent*>(first.get())->isCopy());
    EXPECT_TRUE(static_cast<TestContent*>(second.get())->isCopy());
    IContent* cached = manager->find(kTest, first->getContentName());
    ASSERT_NE(cached, nullptr);
    EXPECT_FALSE(static_cast<TestContent*>(cached)->isCopy());
    EXPECT_EQ(cached->referenceCount(), 1);
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(processor->loadCount(), 1);
}

// With FlagNeverCached the file is read on every load even though FlagShared is set, and
// addToCache refuses such an object.
TEST_F(CContentManagerTest, NeverCachedContentIsReadOnEveryLoad) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagNeverCached | IContent::FlagShared);
    dir.write("set.txt", "collection");

    CRefHandle<IContent> first = load(kTest, u"set.txt");
    CRefHandle<IContent> second = load(kTest, u"set.txt");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(processor->loadCount(), 2);
    EXPECT_EQ(manager->cachedCount(), 0u);
    EXPECT_FALSE(manager->addToCache(first.get()));
}

// Turning caching off stops new entries only: "new.txt" is not cached, while "old.txt" is still
// found, so the two loads read two files in all.
TEST_F(CContentManagerTest, CachingOffHandsOutFreshObjectsAndKeepsWhatWasCached) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    dir.write("old.txt", "old");
    dir.write("new.txt", "new");
    CRefHandle<IContent> old = load(kTest, u"old.txt");

    manager->setCachingEnabled(false);
    EXPECT_FALSE(manager->isCachingEnabled());
    CRefHandle<IContent> fresh = load(kTest, u"new.txt");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->referenceCount(), 1);
    EXPECT_EQ(manager->find(kTest, fresh->getContentName()), nullptr);
    // What was cached before is still found and shared.
    CRefHandle<IContent> again = load(kTest, u"old.txt");
    EXPECT_EQ(again.get(), old.get());
    EXPECT_EQ(processor->loadCount(), 2);
    EXPECT_EQ(manager->cachedCount(), 1u);
}

// Purge frees only entries whose single reference is the cache's: "b.txt" goes at once (alive 2 to
// 1), and "a.txt" goes only after the test drops its handle.
TEST_F(CContentManagerTest, PurgeDropsOnlyWhatTheCacheAloneHolds) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    dir.write("a.txt", "alpha");
    dir.write("b.txt", "beta");
    CRefHandle<IContent> a = load(kTest, u"a.txt");
    load(kTest, u"b.txt"); // released at once: only the cache holds it
    EXPECT_EQ(alive, 2);

    manager->purge();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(manager->find(kTest, a->getContentName()), a.get());
    EXPECT_EQ(a->referenceCount(), 2);

    a.reset();
    manager->purge();
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(manager->cachedCount(), 0u);
    load(kTest, u"a.txt");
    // Three reads in all: "a.txt", "b.txt", then "a.txt" again.
    EXPECT_EQ(processor->loadCount(), 3); // read again after the purge
}

// Remove matches the very object, not its type and name, so an equal-looking stranger leaves the
// cached entry in place; a null argument must do nothing.
TEST_F(CContentManagerTest, RemoveDropsOnlyTheVeryObject) {
    addProcessor(kTest, IContent::FlagShared);
    dir.write("a.txt", "alpha");
    CRefHandle<IContent> cached = load(kTest, u"a.txt");
    ASSERT_TRUE(cached);
    // Another object of the same type and name that the cache does not hold.
    CRefHandle<IContent> stranger(new TestContent(kTest, cached->getContentName(), IContent::FlagShared, "x", &alive));

    manager->remove(stranger.get());
    EXPECT_EQ(manager->find(kTest, cached->getContentName()), cached.get());
    EXPECT_EQ(cached->referenceCount(), 2);
    EXPECT_EQ(stranger->referenceCount(), 1);

    manager->remove(cached.get());
    EXPECT_EQ(manager->find(kTest, cached->getContentName()), nullptr);
    EXPECT_EQ(cached->referenceCount(), 1);
    manager->remove(nullptr);
}

// The first object cached under a name wins; the refused second gains no reference, and a null
// object is refused too.
TEST_F(CContentManagerTest, AddToCacheKeepsTheFirstObjectOfAName) {
    const CObjectName name(manager.get(), u"made/in/code");
    CRefHandle<IContent> first(new TestContent(kTest, name, IContent::FlagShared, "1", &alive));
    CRefHandle<IContent> second(new TestContent(kTest, name, IContent::FlagShared, "2", &alive));

    EXPECT_TRUE(manager->addToCache(first.get()));
    EXPECT_FALSE(manager->addToCache(second.get()));
    EXPECT_FALSE(manager->addToCache(nullptr));
    EXPECT_EQ(manager->find(kTest, name), first.get());
    EXPECT_EQ(first->referenceCount(), 2);
    EXPECT_EQ(second->referenceCount(), 1);

    // Under a second name the same object is found by either.
    const CObjectName alias(manager.get(), u"alias");
    EXPECT_TRUE(manager->addToCache(first.get(), alias));
    EXPECT_EQ(manager->find(kTest, alias), first.get());
    EXPECT_EQ(first->referenceCount(), 3);

    manager->setCachingEnabled(false);
    EXPECT_FALSE(manager->addToCache(second.get(), CObjectName(manager.get(), u"other")));
}

// Clear drops the cache's reference to each entry once: "b.txt", held by nobody else, is freed,
// and the held "a.txt" keeps only the test's reference.
TEST_F(CContentManagerTest, ClearReleasesEveryObjectOnceAndHoldersKeepTheirs) {
    addProcessor(kTest, IContent::FlagShared);
    dir.write("a.txt", "alpha");
    dir.write("b.txt", "beta");
    CRefHandle<IContent> held = load(kTest, u"a.txt");
    load(kTest, u"b.txt");

    manager->clear();
    EXPECT_EQ(manager->cachedCount(), 0u);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(held->referenceCount(), 1);
}

// Pushing a file's path makes its folder the base for relative names; the stack starts with one
// bottom entry, so one push gives depth 2, and "../common/c.txt" from "levels/one/" resolves to
// "levels/common/c.txt".
TEST_F(CContentManagerTest, FolderStackResolvesRelativeNames) {
    addProcessor(kTest, IContent::FlagShared);
    dir.write("levels/common/c.txt", "common");

    manager->pushFolder(u"levels/one/Level.xml");
    EXPECT_EQ(manager->folderDepth(), 2u);
    EXPECT_EQ(narrow(manager->makeAbsoluteName(u"../common/c.txt")), "levels/common/c.txt");
    EXPECT_EQ(narrow(manager->makeRelativeName(u"levels/common/c.txt")), "../common/c.txt");
    CRefHandle<IContent> relative = load(kTest, u"../common/c.txt", true);
    ASSERT_TRUE(relative);
    EXPECT_EQ(narrow(relative->getContentName().str()), "levels/common/c.txt");
    // Not relative: the name is taken as it is.
    {
        LogCapture log;
        // Without the relative flag, the name with its ".." is looked up as given and finds no
        // file.
        EXPECT_FALSE(load(kTest, u"../common/c.txt", false));
    }

    EXPECT_EQ(narrow(manager->popFolder()), "levels/one/Level.xml");
    // The bottom entry stays: popping it answers an empty path.
    EXPECT_EQ(narrow(manager->popFolder()), "");
    EXPECT_EQ(manager->folderDepth(), 1u);
    // With only the bottom entry left, a relative name resolves to itself and finds the object
    // cached by the relative load above.
    CRefHandle<IContent> plain = load(kTest, u"levels/common/c.txt", true);
    EXPECT_EQ(plain.get(), relative.get());
}

// TestProcessor treats "include:" as a load of the named file relative to the file it is reading
// and prefixes "with "; the nested file is cached on its own, and the folder stack is back at its
// bottom entry afterwards.
TEST_F(CContentManagerTest, NestedLoadsResolveAgainstTheFileBeingRead) {
    addProcessor(kTest, IContent::FlagShared);
    dir.write("scenes/menu/Main.txt", "include:../parts/Button.txt");
    dir.write("scenes/parts/Button.txt", "button");

    CRefHandle<IContent> main = load(kTest, u"scenes/menu/Main.txt");
    EXPECT_EQ(textOf(main), "with button");
    EXPECT_NE(manager->find(kTest, CObjectName(manager.get(), u"scenes/parts/Button.txt")), nullptr);
    EXPECT_EQ(manager->folderDepth(), 1u);
}

// For the three image types a missing file is retried under the same name with the raw image
// extension; the scene node and font types get no such retry, so their loads fail.
TEST_F(CContentManagerTest, MissingImageFilesFallBackToTheRawImageFormat) {
    dir.write("pics/tree.mimg", "raw tree");
    dir.write("v1.2/leaf.mimg", "raw leaf");
    const uint32_t types[] = {ContentTypeImage, ContentTypeImageTexture, ContentTypeAtlasTexture};
    for (uint32_t type : types)
        addProcessor(type, IContent::FlagShared);
    addProcessor(ContentTypeSceneNode, IContent::FlagShared);
    addProcessor(ContentTypeFont, IContent::FlagShared);

    for (uint32_t type : types) {
        SCOPED_TRACE(typeName(type));
        CRefHandle<IContent> content = load(type, u"pics/tree.png");
        EXPECT_EQ(textOf(content), "raw tree");
        // Cached under the name that was asked for.
        EXPECT_EQ(manager->find(type, CObjectName(manager.get(), u"pics/tree.png")), content.get());
        // A '.' in a folder name is not taken for the extension.
        EXPECT_EQ(textOf(load(type, u"v1.2/leaf")), "raw leaf");
    }
    for (uint32_t type : {ContentTypeSceneNode, ContentTypeFont}) {
        SCOPED_TRACE(typeName(type));
        LogCapture log;
        EXPECT_FALSE(load(type, u"pics/tree.png"));
        // A file that does not open is reported to nobody.
        EXPECT_TRUE(log.lines().empty());
    }
}

// Only the last path part's extension is replaced, and both '/' and '\\' end a folder; a trailing
// '.' or a name starting with '.' counts as the extension, and an empty file part just gets the
// extension appended.
TEST(CContentManager, ImageFallbackNameReplacesTheExtensionOfTheFilePart) {
    const struct {
        const char16_t* name;
        const char* fallback;
    } cases[] = {
        {u"pics/tree.png", "pics/tree.mimg"},
        {u"x.", "x.mimg"},
        {u"x", "x.mimg"},
        {u"v1.2/leaf", "v1.2/leaf.mimg"},
        {u"v1.2\\leaf", "v1.2\\leaf.mimg"},
        {u"a/b.c.jpg", "a/b.c.mimg"},
        {u"dir/.png", "dir/.mimg"},
        {u"dir./", "dir./.mimg"},
        {u"", ".mimg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fallback);
        EXPECT_EQ(narrow(CContentManager::imageFallbackName(c.name)), c.fallback);
    }
}

// Each case checks the log, then that the cache is empty, no test object is still alive and the
// folder stack is back at depth 1, so a failure leaks neither objects nor pushed folders.
TEST_F(CContentManagerTest, FailedLoadsGiveNullALogLineAndAnUnchangedCache) {
    addProcessor(kTest, IContent::FlagShared);
    dir.write("bad.txt", "bad data");
    dir.write("loop.txt", "include:loop.txt");
    dir.write("ring/a.txt", "include:b.txt");
    dir.write("ring/b.txt", "include:a.txt");
    dir.write("half/a.txt", "include:b.txt");
    dir.write("half/b.txt", "bad inner file");
    // A folder named like a file, which the manager reports on its own.
    std::filesystem::create_directories(dir.path() / "folder.txt");
    // The manager reports only what no processor can see; a missing file or
    // processor is reported to nobody, a processor logs its own reasons
    // (this one has none).
    const struct {
        const char* what;
        uint32_t type;
        const char16_t* name;
        const char* logged;
    } cases[] = {
        {"missing file", kTest, u"none.txt", nullptr},
        {"a folder in its place", kTest, u"folder.txt",
         "WRN: Can't load content: folder.txt: a folder is in its place"},
        {"no processor for the type", makeContentType("none"), u"bad.txt", nullptr},
        {"processor refuses the file", kTest, u"bad.txt", nullptr},
        {"inner file fails", kTest, u"half/a.txt", nullptr},
        {"file loads itself", kTest, u"loop.txt", "WRN: Can't load content: it refers to itself: loop.txt"},
        {"files load each other", kTest, u"ring/a.txt", "WRN: Can't load content: it refers to itself: ring/a.txt"},
    };
    // A fresh LogCapture per case keeps one case's lines out of the next case's count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EXPECT_FALSE(load(c.type, c.name));
        if (c.logged) {
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains(c.logged)) << c.logged;
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        EXPECT_EQ(manager->cachedCount(), 0u);
        EXPECT_EQ(alive, 0);
        EXPECT_EQ(manager->folderDepth(), 1u);
    }
    // An empty name asks for nothing.
    LogCapture log;
    // An empty name fails at once and logs nothing.
    EXPECT_FALSE(load(kTest, u""));
    EXPECT_TRUE(log.lines().empty());
}

// An unshared object is cached as the original and a copy is handed out; when the copy cannot be
// made, the original must leave the cache too, so nothing stays alive.
TEST_F(CContentManagerTest, UnsharedContentThatCannotBeCopiedIsNotLeftInTheCache) {
    addProcessor(kTest, 0)->setCloneable(false);
    dir.write("unique.txt", "unique");

    LogCapture log;
    EXPECT_FALSE(load(kTest, u"unique.txt"));
    EXPECT_TRUE(log.contains("WRN: Can't copy content: unique.txt"));
    EXPECT_EQ(manager->cachedCount(), 0u);
    EXPECT_EQ(alive, 0);
}

// A chain of MaxLoadDepth + 5 files, each including the next, goes past the limit before it
// reaches the file holding "end".
TEST_F(CContentManagerTest, LongChainsOfNestedLoadsStopAtTheDepthLimit) {
    addProcessor(kTest, IContent::FlagShared);
    const int files = int(CContentManager::MaxLoadDepth) + 5;
    for (int i = 0; i < files; ++i)
        dir.write("chain/" + std::to_string(i) + ".txt", "include:" + std::to_string(i + 1) + ".txt");
    dir.write("chain/" + std::to_string(files) + ".txt", "end");

    LogCapture log;
    EXPECT_FALSE(load(kTest, u"chain/0.txt"));
    EXPECT_TRUE(log.contains("nested too deeply"));
    EXPECT_EQ(manager->folderDepth(), 1u);
    // Every file of the chain failed with it, and none stays cached.
    EXPECT_EQ(manager->cachedCount(), 0u);
    EXPECT_EQ(alive, 0);
}

// The file's own name is the cache key: the second buffer shares the name, so the cached object is
// answered and that buffer is never read.
TEST_F(CContentManagerTest, LoadFromFileKeysByTheFileName) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    char first[] = "first";
    char second[] = "second";
    // The lengths 5 and 6 are the texts without their terminating zero.
    CRefHandle<IReadableFile> file(fileSystem->wrapBufferForRead(first, 5, u"mem/one.bin", false));
    CRefHandle<IReadableFile> sameName(fileSystem->wrapBufferForRead(second, 6, u"mem/one.bin", false));

    CRefHandle<IContent> a(manager->loadFromFile(kTest, file.get()));
    CRefHandle<IContent> b(manager->loadFromFile(kTest, sameName.get()));
    EXPECT_EQ(textOf(a), "first");
    EXPECT_EQ(b.get(), a.get()); // found in the cache: the second file is not read
    EXPECT_EQ(processor->loadCount(), 1);
    EXPECT_EQ(file->referenceCount(), 1); // the caller keeps the file
    // A null file or a type with no processor gives null, and the latter logs nothing.
    EXPECT_EQ(manager->loadFromFile(kTest, nullptr), nullptr);
    LogCapture log;
    EXPECT_EQ(manager->loadFromFile(makeContentType("none"), file.get()), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

// A real image processor over an empty format registry; its failure must be logged once by the
// image side, and the manager must add no line of its own.
TEST_F(CContentManagerTest, ABrokenImageLogsOnlyTheImageProcessorsLine) {
    CRefHandle<CImageFormatRegistry> registry(new CImageFormatRegistry);
    CRefHandle<CImageContentProcessor> images(new CImageContentProcessor(registry.get()));
    ASSERT_TRUE(processors->registerProcessor(images.get()));
    dir.write("pics/broken.png", "not a picture");

    LogCapture log;
    EXPECT_FALSE(load(ContentTypeImage, u"pics/broken.png"));
    // The image registry's line (after the PNG decoder's own), and nothing
    // from the manager.
    EXPECT_EQ(log.count("WRN: Can't load image: pics/broken.png"), 1u);
    EXPECT_EQ(log.count("content"), 0u);
}

// The last argument reaches the processor, which here appends the character, giving "saved!"; the
// "out" folder is made first because a save into a missing folder fails.
TEST_F(CContentManagerTest, SaveWritesThroughTheProcessorUnderTheTargetName) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    CRefHandle<IContent> content(new TestContent(kTest, CObjectName(), IContent::FlagShared, "saved", &alive));
    const char suffix = '!';

    std::filesystem::create_directories(dir.path() / "out");

    ASSERT_TRUE(manager->save(kTest, content.get(), diskPath("out/file.txt"), &suffix));
    const std::vector<uint8_t> bytes = readAllBytes(dir.path() / "out/file.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "saved!");
    // The processor sees the target's name (writers choose by its extension).
    EXPECT_EQ(processor->openedNames().back(), narrow(diskPath("out/file.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out/file.txt.tmp"));
}

// Each case must leave the old text in "keep.txt" and no ".tmp" file behind, whether it fails
// before writing or partway through.
TEST_F(CContentManagerTest, FailedSavesLeaveTheOldFileIntact) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    addProcessor(makeContentType("read"), IContent::FlagShared)->setCanSave(false);
    CRefHandle<IContent> content(new TestContent(kTest, CObjectName(), IContent::FlagShared, "new text", &alive));
    const std::filesystem::path target = dir.write("keep.txt", "old text");
    // Every failure says why: the manager when nothing is to be saved or
    // nothing saves the type, the file system when the file does not open;
    // processors log their own reasons (this one has none).
    const struct {
        const char* what;
        uint32_t type;
        IContent* content;
        CStringW fileName;
        int32_t failAfter;
        const char* logged;
    } cases[] = {
        {"writer fails midway", kTest, content.get(), diskPath("keep.txt"), 3, nullptr},
        {"type cannot be saved", makeContentType("read"), content.get(), diskPath("keep.txt"), -1,
         "WRN: Can't save content: nothing saves its type: "},
        {"type has no processor", makeContentType("none"), content.get(), diskPath("keep.txt"), -1,
         "WRN: Can't save content: nothing saves its type: "},
        {"no object", kTest, nullptr, diskPath("keep.txt"), -1, "WRN: Can't save content: nothing to save to: "},
        {"folder cannot be written", kTest, content.get(), diskPath("missing/keep.txt"), -1,
         "ERR: Can't create file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set in every case so one case's failure point does not carry into the next.
        processor->failSaveAfter(c.failAfter);
        LogCapture log;
        EXPECT_FALSE(manager->save(c.type, c.content, c.fileName, nullptr));
        if (c.logged) {
            EXPECT_EQ(log.lines().size(), 1u);
            EXPECT_TRUE(log.contains(c.logged));
        } else {
            EXPECT_TRUE(log.lines().empty());
        }
        const std::vector<uint8_t> bytes = readAllBytes(target);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old text");
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "keep.txt.tmp"));
    }
}

// Fails each platform file call of the save in turn, rewriting the old file before each run; a
// save counts as done exactly when the failing call came after the rename.
TEST_F(CContentManagerTest, SaveFailingAtAnyCallLeavesTheOldFile) {
    addProcessor(kTest, IContent::FlagShared);
    CRefHandle<IContent> content(new TestContent(kTest, CObjectName(), IContent::FlagShared, "new text", &alive));
    const std::filesystem::path target = dir.path() / "keep.txt";
    FileFaults::eachCallFailing([&] { dir.write("keep.txt", "old text"); },
                                [&] { return manager->save(kTest, content.get(), diskPath("keep.txt"), nullptr); },
                                [&](PlatformFileCall, bool afterRename, bool saved) {
                                    // Past the rename the new file is in place.
                                    EXPECT_EQ(saved, afterRename);
                                    const std::vector<uint8_t> bytes = readAllBytes(target);
                                    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                                              afterRename ? "new text" : "old text");
                                    EXPECT_FALSE(std::filesystem::exists(dir.path() / "keep.txt.tmp"));
                                });
}

// The test processor keeps its written file beyond the save; the save closed it, so a later write
// writes nothing and the saved bytes stay "saved".
TEST_F(CContentManagerTest, AFileKeptPastTheSaveStaysUsable) {
    TestProcessor* processor = addProcessor(kTest, IContent::FlagShared);
    processor->keepSavedFiles(true);
    CRefHandle<IContent> content(new TestContent(kTest, CObjectName(), IContent::FlagShared, "saved", &alive));

    ASSERT_TRUE(manager->save(kTest, content.get(), diskPath("kept.txt"), nullptr));
    ASSERT_EQ(processor->keptFiles().size(), 1u);
    // The save is over and its own references are gone; the kept file still
    // reaches the file it wrapped (under the sanitizer a released one would
    // be a use after free), which the save closed: the saved file cannot
    // change behind the manager's back.
    IWritableFile* kept = processor->keptFiles().back().get();
    EXPECT_EQ(narrow(kept->fileName()), narrow(diskPath("kept.txt")));
    EXPECT_EQ(kept->write("!", 1), 0);
    EXPECT_EQ(readAllBytes(dir.path() / "kept.txt"), std::vector<uint8_t>({'s', 'a', 'v', 'e', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "kept.txt.tmp"));
}

// A second manager holds its own references to the driver (test plus manager: 2) and the
// processors manager (fixture handle, fixture manager, this one: 3); destroying it must give them
// back and free the cached entry, leaving only the held object alive.
TEST_F(CContentManagerTest, DestructionReleasesTheCacheAndTheServices) {
    addProcessor(kTest, IContent::FlagShared);
    dir.write("a.txt", "alpha");
    CRefHandle<TestService> driver(new TestService);
    CRefHandle<CContentManager> own(new CContentManager(driver.get(), fileSystem.get(), processors.get()));
    EXPECT_EQ(driver->referenceCount(), 2);
    EXPECT_EQ(processors->referenceCount(), 3);
    CRefHandle<IContent> held(own->load(kTest, u"a.txt", false));
    // Loads the same cached object again and gives that reference back at once, so only the cache
    // and `held` keep it.
    own->load(kTest, u"a.txt", false)->release();

    own.reset();
    EXPECT_EQ(driver->referenceCount(), 1);
    EXPECT_EQ(processors->referenceCount(), 2);
    EXPECT_EQ(held->referenceCount(), 1);
    EXPECT_EQ(alive, 1);
}

} // namespace
