#pragma once

#include "game/world/GPlayerCommands.h"

#include <cstdint>
#include <functional>
#include <string>

class BaseNode;

// How quickly the player's hands follow its plans. At a person's pace (the
// default) it looks at the town at most once a second; what it decides at a
// look it then does with its hands, as a person does: it finds the place on
// the screen and clicks through the command's buttons, and the command is
// given at its last click. The newcomer is a slow person. Unpaced, the
// planner alone: it looks four times a second and gives every command it
// decides on straight to the town hall, at once (quick runs only: no person
// plays so).
enum class AutoPlayPace { Person, Newcomer, Unpaced };

// A pace's figures, in game time (ms): how often the player may look, how
// long it takes to find a place on the screen and how long a click takes.
struct AutoPlayTiming {
    uint32_t lookMs = 0;
    uint32_t findMs = 0;
    uint32_t clickMs = 0;
};

[[nodiscard]] AutoPlayTiming timingOf(AutoPlayPace pace);
// The pace a name given on the command line stands for ("person",
// "newcomer", "unpaced"); false for another name.
[[nodiscard]] bool paceNamed(const std::string& name, AutoPlayPace& pace);
// The clicks a command takes on the play screen: the click on its place,
// which opens its page, then the page's buttons and list entries.
[[nodiscard]] int clicksOf(GPlayerCommand::Kind kind);
// A letter is taken with one click on it.
constexpr int kLetterClicks = 1;

// What the hands do between a look and the last click: a command of the
// play screen, or a letter to take.
struct AutoPlayTask {
    GPlayerCommand command;
    // A letter: the building it stands by (the command is then none).
    BaseNode* letter = nullptr;
    // Called once the click that opens the command's page has been made:
    // the command as the page now shows it (a station's offers are drawn
    // as its page opens); false where the page shows nothing to choose.
    std::function<bool(GPlayerCommand&)> choose;
    // Called when the command (or the letter) is given at its last click.
    std::function<void()> given;
};

// One command or letter as the hands did it (for the command observer).
struct AutoPlayLanding {
    // The game time of the look that chose it and of its last click (ms).
    uint64_t lookedAt = 0;
    uint64_t at = 0;
    // Its clicks, the click on its place included.
    int clicks = 0;
    bool letter = false;
    GPlayerCommand command;
};

// The player's hands and eyes: when the player may look at the town, the one
// task it holds from the look that chose it to its last click, when each of
// its clicks falls, and what became of the tasks (given, lost because the
// screen no longer offered them at the last click, or hurried: taken while
// the hands were full, which a person never could).
class AutoPlayHands {
public:
    // `casual`: a player who looks in only every few seconds, at any pace.
    AutoPlayHands(AutoPlayPace pace, bool casual);

    [[nodiscard]] AutoPlayPace pace() const { return m_pace; }
    [[nodiscard]] const AutoPlayTiming& timing() const { return m_timing; }
    // False unpaced: no hands, every command given as it is decided.
    [[nodiscard]] bool paced() const { return m_pace != AutoPlayPace::Unpaced; }

    // Whether the player may look at `now`: the hands hold nothing and a
    // look's interval has passed since the last look.
    [[nodiscard]] bool mayLook(uint64_t now) const;
    // A look at `now`; what the player takes until the next is taken at it.
    void look(uint64_t now);

    // Takes `task` of `clicks` clicks at the look under way at `now`: its
    // clicks follow the time to find its place. False, counted as hurried,
    // where the hands already hold a task or no look is under way (paced).
    bool take(AutoPlayTask task, int clicks, uint64_t now);
    [[nodiscard]] bool holds() const { return m_holding; }
    [[nodiscard]] AutoPlayTask& held() { return m_task; }
    // The held task's clicks: the next one to make (from 1, the click on
    // its place), how many it takes and when the next falls due.
    [[nodiscard]] int nextClick() const { return m_clicksMade + 1; }
    [[nodiscard]] int clicks() const { return m_clicks; }
    [[nodiscard]] uint64_t nextClickAt() const;
    // Whether the held task's next click falls due by `now`.
    [[nodiscard]] bool clickDue(uint64_t now) const { return m_holding && nextClickAt() <= now; }
    // The next click is made; true when it was the last.
    bool clicked();
    // The held task takes one click more (a click that did not open the
    // page it meant to: a letter taken there instead).
    void oneMoreClick() { ++m_clicks; }
    // The held task as the hands do it, given at `now`.
    [[nodiscard]] AutoPlayLanding landing(uint64_t now) const;
    // How a held task ends: given at its last click; lost there, the screen
    // no longer offering it (as a click on a greyed button is); or let go
    // once its page showed nothing to choose.
    enum class End { Given, Lost, LetGo };
    // The held task ends at `now`. Returns what the hands did.
    AutoPlayLanding end(End how, uint64_t now);

    [[nodiscard]] int hurried() const { return m_hurried; }
    [[nodiscard]] int lost() const { return m_lost; }
    // The least game time between two tasks given, and between two looks
    // (ms); -1 with fewer than two.
    [[nodiscard]] int leastGapMs() const { return m_leastGapMs; }
    [[nodiscard]] int leastLookGapMs() const { return m_leastLookGapMs; }

private:
    AutoPlayPace m_pace;
    AutoPlayTiming m_timing;
    bool m_holding = false;
    AutoPlayTask m_task;
    int m_clicks = 0;
    int m_clicksMade = 0;
    // The look under way (-1 before the first) and the held task's.
    int64_t m_lookAt = -1;
    uint64_t m_takenAt = 0;
    // Whether the look under way has taken a task already.
    bool m_lookTook = false;
    int64_t m_lastGivenAt = -1;
    int m_leastGapMs = -1;
    int m_leastLookGapMs = -1;
    int m_hurried = 0;
    int m_lost = 0;
};
