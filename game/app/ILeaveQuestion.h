#pragma once

#include <cstdint>

// The question whether to leave: the game (the default), or a level for the
// map or the main menu. Its class lives in a library above the pause menu,
// which reaches it through this.
class ILeaveQuestion {
public:
    // Yes closes the game.
    static constexpr int32_t LeaveTheGame = -1;

    // What Yes does: the loading screen's mode to go to (IntroMap or
    // IntroMainMenu), or LeaveTheGame (as any other value). Each showing
    // starts as the question whether to close the game.
    virtual void setLeaveFor(int32_t introMode) = 0;

protected:
    ~ILeaveQuestion() = default;
};

// What the question asks of the play screen under it.
class ILevelLeaving {
public:
    // True once the level is won and the win saved: leaving it loses nothing.
    [[nodiscard]] virtual bool isWinKept() const = 0;

protected:
    ~ILevelLeaving() = default;
};
