// The game program itself, started as a player starts it: from a folder
// holding its assets, on its own driver chain, ended by closing it.

#include "engine/platform/CPlatformProcess.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/game/app/SceneFlowFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path) {
    const std::vector<uint8_t> bytes = readAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Waits up to a minute for `text` in the file at `path`, while `running`.
template <class Running> bool waitForText(const fs::path& path, const std::string& text, Running running) {
    for (int i = 0; i < 600; ++i) {
        if (readText(path).find(text) != std::string::npos)
            return true;
        if (!running())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return readText(path).find(text) != std::string::npos;
}

// Its profiles and its instance lock stay in the test's folder on Linux;
// sound plays into nothing.
std::vector<std::string> environmentIn(const fs::path& folder) {
    return {"XDG_DATA_HOME=" + (folder / "data").string(), "XDG_CONFIG_HOME=" + (folder / "config").string(),
            "XDG_RUNTIME_DIR=" + folder.string(), "ALSOFT_DRIVERS=null"};
}

// Asks `game` to close until it takes the request, then waits for its end.
void closeAndExpectStatusZero(CPlatformProcess& game, const fs::path& output) {
    bool told = false;
    for (int i = 0; i < 100 && !(told = game.requestClose()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(told);
    PlatformExitStatus status;
    ASSERT_TRUE(game.waitForExit(60000, &status)) << "the game did not end when closed";
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0) << readText(output);
}

// The program installed in "game" under `folder` (with the game's assets when
// `withAssets`), started from the folder "elsewhere" beside it; its output
// goes to "output.txt" in `folder`.
bool startInstalledElsewhere(CPlatformProcess& game, const fs::path& folder, bool withAssets) {
    const fs::path installed = folder / "game";
    fs::create_directories(installed);
    if (withAssets)
        sceneflow::copyGameAssets(installed);
    const fs::path program = installed / fs::path(BM_GAME_PROGRAM).filename();
    std::error_code linked;
    fs::create_hard_link(fs::absolute(BM_GAME_PROGRAM), program, linked);
    if (linked)
        fs::copy_file(fs::absolute(BM_GAME_PROGRAM), program);
    fs::create_directories(folder / "elsewhere");
    CPlatformProcess::Options options;
    options.workingFolder = (folder / "elsewhere").string();
    options.outputFile = (folder / "output.txt").string();
    options.environment = environmentIn(folder);
    return game.start(program.string(), {}, options);
}

// The program started in `folder`, which holds the game's assets, with
// `extraEnvironment` added (replacing the test's own settings of the same
// names); its output goes to "output.txt" there.
bool startInAssetsFolder(CPlatformProcess& game, const fs::path& folder,
                         const std::vector<std::string>& extraEnvironment = {}) {
    sceneflow::copyGameAssets(folder);
    CPlatformProcess::Options options;
    options.workingFolder = folder.string();
    options.outputFile = (folder / "output.txt").string();
    // Its profiles stay in the test's folder on Linux; sound plays into nothing.
    auto name = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    for (const std::string& entry : environmentIn(folder))
        if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                         [&](const std::string& extra) { return name(extra) == name(entry); }))
            options.environment.push_back(entry);
    options.environment.insert(options.environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    return game.start(fs::absolute(BM_GAME_PROGRAM).string(), {}, options);
}

} // namespace

TEST(GameProgram, OpensOnItsLogosAndEndsWithStatusZeroWhenClosed) {
    TempDir dir;
    const fs::path output = dir.path() / "output.txt";
    CPlatformProcess game;
    ASSERT_TRUE(startInAssetsFolder(game, dir.path()));

    // The screen is fitted once the first scene, the logos, is on it.
    const bool shown = waitForText(output, "Game screen aligned", [&] { return game.isRunning(); });
    const std::string log = readText(output);
    EXPECT_TRUE(shown) << log;
#ifdef _WIN32
    // The chain starts at Direct3D 9, which the system has.
    EXPECT_NE(log.find("Using renderer: Direct3D 9.0"), std::string::npos) << log;
#else
    // Without Direct3D the driver chain ends at OpenGL; the drivers and the
    // sound device missing on the way are expected here, no errors.
    EXPECT_NE(log.find("Using renderer: OpenGL"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERR:"), std::string::npos) << log;
#endif
    EXPECT_EQ(log.find("Failed to initialize game"), std::string::npos) << log;

    // The window shows on the first steps of the main loop.
    closeAndExpectStatusZero(game, output);
}

// The player quits: the window closes, what the game plays stops, and the
// program ends there with status 0, leaving its objects and its drivers to
// the system instead of tearing them down first (Direct3D's teardown under
// wine held the process for up to seconds with its sound still open). Its
// log ends on its last words and never tells of the game's teardown (whose
// first act writes a line of its own, before or after them), and the
// recording of its sound was closed whole before the end. That the call it
// ends with (platformEndProcessNow) skips the program's exit handlers is the
// platform tests' ("end-now").
TEST(GameProgram, AQuitEndsTheProgramThereWithItsSoundClosed) {
    TempDir dir;
    const fs::path output = dir.path() / "output.txt";
    const fs::path heard = dir.path() / "heard.wav";
    const fs::path settings = dir.write("alsoft.ini", "[wave]\nfile=" + heard.generic_string() + "\n");
    CPlatformProcess game;
    ASSERT_TRUE(startInAssetsFolder(game, dir.path(), {"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + settings.string()}));
    ASSERT_TRUE(waitForText(output, "Game screen aligned", [&] { return game.isRunning(); })) << readText(output);
    closeAndExpectStatusZero(game, output);

    const std::string log = readText(output);
    const std::string last = "INF: The game ends";
    const size_t end = log.rfind(last);
    ASSERT_NE(end, std::string::npos) << log;
    EXPECT_EQ(log.find_first_not_of("\r\n", end + last.size()), std::string::npos) << "after the end:\n" << log;
    EXPECT_EQ(log.find("The game's objects are released"), std::string::npos) << log;
    const std::optional<Recording> recording = readRecording(heard, 0);
    ASSERT_TRUE(recording) << "no recording in " << heard.string();
    EXPECT_TRUE(recording->closed) << "the sound was not closed before the program ended";
    EXPECT_GT(recording->frames, 0u);
}

TEST(GameProgram, StartedFromAnotherFolderFindsTheAssetsBesideItself) {
    TempDir dir;
    const fs::path output = dir.path() / "output.txt";
    CPlatformProcess game;
    ASSERT_TRUE(startInstalledElsewhere(game, dir.path(), true));
    const bool shown = waitForText(output, "Game screen aligned", [&] { return game.isRunning(); });
    const std::string log = readText(output);
    EXPECT_TRUE(shown) << log;
    EXPECT_NE(log.find("Using the assets beside the program in "), std::string::npos) << log;
    EXPECT_EQ(log.find("Failed to initialize game"), std::string::npos) << log;
    closeAndExpectStatusZero(game, output);
}

// Started where neither its folder nor the one it runs in holds the assets,
// it says where it looked and what to do, and ends with an error status.
TEST(GameProgram, WithoutItsAssetsSaysWhereItLookedAndEndsWithAnError) {
    TempDir dir;
    const fs::path installed = dir.path() / "game";
    const fs::path output = dir.path() / "output.txt";
    CPlatformProcess game;
    ASSERT_TRUE(startInstalledElsewhere(game, dir.path(), false));
    PlatformExitStatus status;
    ASSERT_TRUE(game.waitForExit(60000, &status)) << "the game did not end";
    const std::string log = readText(output);
    EXPECT_TRUE(status.exited);
    EXPECT_NE(status.code, 0) << log;
    EXPECT_NE(log.find("No game assets"), std::string::npos) << log;
    EXPECT_NE(log.find((dir.path() / "elsewhere").string()), std::string::npos) << log;
    EXPECT_NE(log.find(installed.string()), std::string::npos) << log;
    EXPECT_NE(log.find("cmake --build --preset release"), std::string::npos) << log;
}

#ifndef _WIN32
// Started by hand where there is no display (no DISPLAY, no WAYLAND_DISPLAY,
// no driver chosen), it says so and ends with an error status instead of
// running unseen.
TEST(GameProgram, WithoutADisplaySaysSoAndEndsWithAnError) {
    TempDir dir;
    const fs::path output = dir.path() / "output.txt";
    CPlatformProcess game;
    ASSERT_TRUE(startInAssetsFolder(game, dir.path(), {"SDL_VIDEODRIVER=", "DISPLAY=", "WAYLAND_DISPLAY="}));
    PlatformExitStatus status;
    ASSERT_TRUE(game.waitForExit(60000, &status)) << "the game ran on without a display";
    const std::string log = readText(output);
    EXPECT_TRUE(status.exited);
    EXPECT_NE(status.code, 0) << log;
    EXPECT_NE(log.find("Can't open the game's window: there is no display to open the window on"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Game screen aligned"), std::string::npos) << log;
}
#endif
