#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The game program: only one copy runs, the crash handler asks before it
// writes a report, the game object starts, the main loop runs until the
// window closes, and everything is released in order, or, for the program a
// player starts, the process ends at once.

struct GameMainOptions {
    // Where the single-instance lock lives; empty: the user's runtime folder.
    std::filesystem::path instanceLockFolder;
    // Tests only: the window draws through the null driver.
    bool nullVideoDriver = false;
    // Tests only: the crash handler is left alone.
    bool installCrashHandler = true;
    // Once the window has closed, the sound stops, the single-instance lock
    // is let go, the log is written out and the process ends there with
    // status 0, leaving the game's objects and the drivers' resources to the
    // system: their own teardown (Direct3D's under wine most of all) would
    // hold the process for up to seconds after the player quit, and nothing
    // the game keeps waits for it (the players are saved as they change).
    // Off, everything is released in order and gameMain returns.
    bool endProcessAtQuit = false;
};

// The program's body. `arguments` are the command line without the program
// name. Exit status: 0 after a normal end or when another copy runs (which is
// brought to the front), 1 when the game cannot start ("Failed to initialize
// game" is logged, or "Can't open the game's window: " and the reason).
[[nodiscard]] int gameMain(const std::vector<std::string>& arguments, const GameMainOptions& options = {});
