/*
 * Checks how CLinuxFileSystem picks its folders. The user folder is the XDG data root and the
 * common folder is the XDG config root, each followed by the publisher and title names, and both
 * are created on every call. An empty or relative XDG value falls back to HOME's .local/share and
 * .config. The names come from the registered engine's settings, else from setApplicationNames,
 * else from defaults. An empty name yields no folder and a warning. displayPath writes a path
 * under HOME with a leading tilde.
 */
#include "engine/io/CLinuxFileSystem.h"

#include "engine/core/CEngine.h"
#include "engine/io/FilePaths.h"
#include "tests/engine/io/IoFixtures.h"
#include "tests/support/EnvironmentScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(CLinuxFileSystem, UserAndCommonFoldersFollowXdgAndAreCreated) {
    TempDir dir;
    // EnvironmentScope sets the variable for the lifetime of this object, so each test sees only
    // the roots it chose.
    EnvironmentScope data("XDG_DATA_HOME", (dir.path() / "data").string());
    EnvironmentScope config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    CRefHandle<CLinuxFileSystem> fileSystem(new CLinuxFileSystem);
    fileSystem->setApplicationNames(u"Velmora", u"Brindlemoor");

    EXPECT_EQ(fileSystem->getUserFolder(), widePath(dir.path() / "data/Velmora/Brindlemoor"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "data/Velmora/Brindlemoor"));
    EXPECT_EQ(fileSystem->getCommonFolder(), widePath(dir.path() / "config/Velmora/Brindlemoor"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "config/Velmora/Brindlemoor"));

    // Recomputed, and the folders made again, on every call.
    fs::remove_all(dir.path() / "data");
    EXPECT_EQ(fileSystem->getUserFolder(), widePath(dir.path() / "data/Velmora/Brindlemoor"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "data/Velmora/Brindlemoor"));

    // setCommonRoot replaces only the root: the two names are still appended after it.
    fileSystem->setCommonRoot(widePath(dir.path() / "shared"));
    EXPECT_EQ(fileSystem->getCommonFolder(), widePath(dir.path() / "shared/Velmora/Brindlemoor"));
    // A user folder set outright comes back as given, with no names appended and no root.
    fileSystem->setUserFolder(u"chosen");
    EXPECT_EQ(fileSystem->getUserFolder(), CStringW(u"chosen"));
}

TEST(CLinuxFileSystem, FallsBackToTheHomeFolder) {
    TempDir dir;
    EnvironmentScope home("HOME", dir.path().string());
    // A relative data root and an empty config root are both passed over, and the HOME fallback is
    // used instead.
    EnvironmentScope data("XDG_DATA_HOME", "relative/is/ignored");
    EnvironmentScope config("XDG_CONFIG_HOME", "");
    CRefHandle<CLinuxFileSystem> fileSystem(new CLinuxFileSystem);
    fileSystem->setApplicationNames(u"P", u"T");
    EXPECT_EQ(fileSystem->getUserFolder(), widePath(dir.path() / ".local/share/P/T"));
    EXPECT_EQ(fileSystem->getCommonFolder(), widePath(dir.path() / ".config/P/T"));
}

TEST(CLinuxFileSystem, FolderNamesComeFromTheEngineElseTheGivenNamesElseTheDefaults) {
    TempDir dir;
    EnvironmentScope data("XDG_DATA_HOME", (dir.path() / "data").string());
    CRefHandle<CLinuxFileSystem> fileSystem(new CLinuxFileSystem);
    // No engine may be registered here, or its settings would decide the names before the defaults
    // are reached.
    ASSERT_EQ(findEngineInstance(), nullptr);

    EXPECT_EQ(fileSystem->getUserFolder(), widePath(dir.path() / "data/MRX/MRX Title"));
    fileSystem->setApplicationNames(u"Given", u"Names");
    EXPECT_EQ(fileSystem->getUserFolder(), widePath(dir.path() / "data/Given/Names"));

    CRefHandle<CEngine> engine(new CEngine(CEngineCreationParams()));
    setEngineInstance(engine.get());
    engine->setSetting("PublisherName", u"Velmora");
    engine->setSetting("TitleName", u"Brindlemoor");
    EXPECT_EQ(fileSystem->getUserFolder(), widePath(dir.path() / "data/Velmora/Brindlemoor"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "data/Velmora/Brindlemoor"));
    engine.reset(); // clears the registration
    // With the engine gone, the names given earlier apply again, not the defaults.
    EXPECT_EQ(fileSystem->getUserFolder(), widePath(dir.path() / "data/Given/Names"));
}

TEST(CLinuxFileSystem, AnEmptyNameGivesNoFolderRatherThanTheSharedDataFolder) {
    TempDir dir;
    EnvironmentScope data("XDG_DATA_HOME", (dir.path() / "data").string());
    EnvironmentScope config("XDG_CONFIG_HOME", (dir.path() / "config").string());
    CRefHandle<CLinuxFileSystem> fileSystem(new CLinuxFileSystem);
    const struct {
        const char* what;
        const char16_t* publisher;
        const char16_t* title;
        bool engine;
    } cases[] = {
        {"given publisher only", u"P", u"", false},
        {"given title only", u"", u"T", false},
        {"engine without a title", u"P", u"", true},
        {"engine without a publisher", u"", u"T", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The handle is made afresh on each pass, so an engine from an engine case is released at
        // the end of that pass.
        CRefHandle<CEngine> engine;
        if (c.engine) {
            engine.reset(new CEngine(CEngineCreationParams()));
            engine->setSetting("PublisherName", c.publisher);
            engine->setSetting("TitleName", c.title);
            setEngineInstance(engine.get());
        } else {
            // Names given here stay set into the engine cases, where the engine's settings take
            // precedence over them.
            fileSystem->setApplicationNames(c.publisher, c.title);
        }
        LogCapture log;
        EXPECT_TRUE(fileSystem->getUserFolder().empty());
        EXPECT_TRUE(fileSystem->getCommonFolder().empty());
        EXPECT_TRUE(log.contains("WRN: No user folder: the publisher or title name is empty"));
        EXPECT_TRUE(log.contains("WRN: No common folder: the publisher or title name is empty"));
        // Nothing may be created under the data root, not even the root folder itself.
        EXPECT_FALSE(fs::exists(dir.path() / "data"));
    }
}

TEST(CLinuxFileSystem, CacheFolderIsMadeInTheCurrentFolder) {
    TempDir dir;
    WorkingDirectoryScope inside(dir.path());
    CRefHandle<CLinuxFileSystem> fileSystem(new CLinuxFileSystem);
    // The cache folder is the relative name "cache", made under the working directory.
    EXPECT_EQ(fileSystem->getCacheFolder(), CStringW(u"cache"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "cache"));
}

TEST(CLinuxFileSystem, FoldersCountAsExisting) {
    TempDir dir;
    dir.write("sub/file.txt", std::string("x"));
    CRefHandle<CLinuxFileSystem> fileSystem(new CLinuxFileSystem);
    EXPECT_TRUE(fileSystem->exists(widePath(dir.path() / "sub"), false));
    EXPECT_TRUE(fileSystem->exists(widePath(dir.path() / "sub/file.txt"), true));
    EXPECT_FALSE(fileSystem->exists(widePath(dir.path() / "none"), true));
    // An empty path never counts as existing.
    EXPECT_FALSE(fileSystem->exists(CStringW(), false));
}

// HOME matches only at a separator boundary, so "/home/anna" is not under "/home/ann". A trailing
// slash on HOME still matches. The home folder itself, a root HOME and a relative HOME are all
// left as written.
TEST(CLinuxFileSystem, PathsAreShownWithTheHomeFolderWrittenAsATilde) {
    const struct {
        const char* home;
        const char16_t* path;
        const char16_t* shown;
    } cases[] = {
        {"/home/ann", u"/home/ann/.local/share/Velmora/Brindlemoor/profile.dat.damaged",
         u"~/.local/share/Velmora/Brindlemoor/profile.dat.damaged"},
        {"/home/ann/", u"/home/ann/profile.dat", u"~/profile.dat"},
        {"/home/ann", u"/home/anna/profile.dat", u"/home/anna/profile.dat"},
        {"/home/ann", u"/home/ann", u"/home/ann"},
        {"/home/ann", u"/srv/saves/profile.dat", u"/srv/saves/profile.dat"},
        {"/", u"/profile.dat", u"/profile.dat"},
        {"relative", u"relative/profile.dat", u"relative/profile.dat"},
    };
    CRefHandle<CLinuxFileSystem> fileSystem(new CLinuxFileSystem);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home);
        // HOME is set inside the loop, which shows that displayPath reads it on each call rather
        // than once.
        EnvironmentScope home("HOME", c.home);
        EXPECT_EQ(fileSystem->displayPath(CStringW(c.path)), CStringW(c.shown));
    }
}
