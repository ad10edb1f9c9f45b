#include "game/app/main/GameMain.h"

#include "engine/core/CLog.h"
#include "engine/core/CSingleInstanceGuard.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/core/CrashDumpHandler.h"
#include "engine/core/Utf8.h"
#include "engine/device/CWindowDevice.h"
#include "engine/device/CrashPrompt.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/PlatformWindow.h"
#include "game/app/GGameApplication.h"
#include "game/app/main/GGameClasses.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool holdsAssets(const fs::path& folder) {
    std::error_code error;
    return fs::is_directory(folder / "assets", error) || fs::is_regular_file(folder / "assets.mca", error);
}

std::string shown(const fs::path& folder) { return utf16ToUtf8(folder.u16string()); }

// Started from another folder (a desktop launcher, a shell elsewhere), the
// game takes the assets beside its program, working from that folder. Found
// in neither, it says where it looked and what helps.
void findAssets() {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    if (!error && holdsAssets(working))
        return;
    const std::string program = platformExecutablePath();
    const fs::path folder = program.empty() ? fs::path() : fs::path(utf8ToUtf16(program)).parent_path();
    if (folder.empty() || !holdsAssets(folder)) {
        std::string looked = "\"";
        looked += shown(working);
        looked += '"';
        if (!folder.empty() && folder != working) {
            looked += " and \"";
            looked += shown(folder);
            looked += '"';
        }
        CLog::instance()->log(CString("No game assets (an \"assets\" folder or \"assets.mca\") in ") + looked.c_str() +
                                  ": start the game from the folder that holds them, or build the release with its "
                                  "archive (cmake --build --preset release) to have assets.mca beside the program",
                              CLog::Error);
        return;
    }
    fs::current_path(folder, error);
    if (!error)
        CLog::instance()->log(CString("Using the assets beside the program in ") + shown(folder).c_str(), CLog::Info);
}

// The player quit: the window goes (when the loop ended on a quit message
// with it still open) and with it a full screen's display mode, what is heard
// ends now, a new start finds no copy running, the log is whole, and the
// process ends.
[[noreturn]] void endProcessAtQuit(CWindowDevice* device, CSingleInstanceGuard& guard) {
    if (device) {
        if (!device->isClosing())
            device->closeDevice();
        device->closeAudioDevice();
    }
    guard.close();
    CLog::instance()->log("The game ends", CLog::Info);
    CLog::disposeInstance();
    std::fflush(nullptr);
    platformEndProcessNow(0);
}

} // namespace

int gameMain(const std::vector<std::string>& arguments, const GameMainOptions& options) {
    if (!arguments.empty() && arguments[0] == kCrashPromptOption)
        return runCrashPrompt({arguments.begin() + 1, arguments.end()});
    if (options.installCrashHandler && installCrashDumpHandler(true, false))
        (void)installCrashPrompt(platformExecutablePath());

    // The first copy raises itself when another one starts.
    CSingleInstanceGuard guard(CString(kGameInstanceName), options.instanceLockFolder);
    if (guard.isOtherInstanceRunning()) {
        CLog::instance()->log("Another copy of the game is running; it was brought to the front and this one ends",
                              CLog::Info);
        return 0;
    }

    findAssets();
    // Without a screen to show it on the game cannot start: one line says
    // why, rather than each driver of the chain failing in turn.
    if (!options.nullVideoDriver) {
        std::string reason;
        if (!platformVideoInit(&reason)) {
            CLog::instance()->log(CString("Can't open the game's window: ") + reason.c_str(), CLog::Error);
            return 1;
        }
    }
    GGameOptions gameOptions;
    gameOptions.registerStartClasses = &registerStartClasses;
    gameOptions.registerAllClasses = &registerAllGameClasses;
    gameOptions.nullVideoDriver = options.nullVideoDriver;
    GGameApplication* game = new GGameApplication(gameOptions);
    // The program has no options; the argument is handed on unused.
    const CStringW argument(arguments.empty() ? std::u16string() : utf8ToUtf16(arguments[0]));
    if (!game->init(argument)) {
        CLog::instance()->log("Failed to initialize game", CLog::Error);
        game->release();
        return 1;
    }
    auto* device = dynamic_cast<CWindowDevice*>(game->getEngine());
    if (device)
        device->attachInstanceGuard(&guard);
    while (game->run()) {
    }
    if (device)
        device->attachInstanceGuard(nullptr);
    if (options.endProcessAtQuit)
        endProcessAtQuit(device, guard);
    game->release();
    return 0;
}
