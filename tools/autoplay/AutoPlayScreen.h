#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CVector2di.h"
#include "game/world/GPlayerCommands.h"
#include "tools/autoplay/AutoPlayHands.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class AutoPlayWorld;
class BaseNode;
class GBuildingNode;
class GGameLevelScene;
class IPlayBuilding;
class IPlayTownHall;

// A command in the trace's words.
[[nodiscard]] std::string describeCommand(const GPlayerCommand& command);

// The automatic player's screen: what the play screen offers at each place,
// whether a click where the screen shows a place reaches it, and the clicks
// of the task the hands hold, made on the level as a person's clicks are
// (the click on the place, which opens its page, with whatever that click
// starts there; then the page's own, the command given through the town
// hall's gate at the last, where the screen still offers it). The planner
// (AutoPlayer) decides what to do; the screen and the hands do it.
class AutoPlayScreen {
public:
    // `note` is told each thing the screen does, for the player's trace.
    AutoPlayScreen(AutoPlayWorld& world, std::function<void(const std::string&)> note);

    // The level played and its town hall's gate, as the play screen asks and
    // commands it.
    void bind(GGameLevelScene* level, IPlayTownHall* gate);
    // The hands' pace and style: new hands, empty.
    void setPace(AutoPlayPace pace, bool casual);
    [[nodiscard]] AutoPlayHands& hands();
    // Whether the hands hold a task: the look ends with its first.
    [[nodiscard]] bool busy() { return hands().holds(); }
    // Told every command (and letter) just before it is given, as the screen
    // lists it, with the look that chose it.
    void setObserver(std::function<void(const AutoPlayLanding&)> observer) { m_observer = std::move(observer); }

    // Whether a click on the screen where it shows `place` reaches it.
    [[nodiscard]] bool reachedByClick(GBuildingNode* place) const { return pointReaching(place).has_value(); }
    // Whether a click on the screen where it shows `letter` takes it.
    [[nodiscard]] bool reachesLetter(BaseNode* letter) const { return pointOnLetter(letter).has_value(); }
    // The commands the screen offers at `place` now, each with its answer
    // (none where no click reaches it).
    [[nodiscard]] const CArray<GPlayerCommand>& offers(GBuildingNode* place) const;
    // `wanted` with the town hall's answer to it now (NotOffered where the
    // screen does not offer it).
    [[nodiscard]] GPlayerCommand offered(const GPlayerCommand& wanted) const;
    // What the screen offers and where a press reaches are asked anew: the
    // world has moved, or a command or click changed it.
    void forgetOffers();

    // Takes `command` in hand as the screen offers it now (or unpaced gives
    // it at once); `given` is called once it is given. False where it is not
    // offered (counted in unoffered(): a player never could), where the
    // hands are busy (counted as hurried) or where it would do nothing.
    bool give(const GPlayerCommand& command, std::function<void()> given);
    // Takes `task` in hand (`clicks` clicks), or unpaced gives it at once;
    // false, counted as hurried, where the hands are busy.
    bool take(AutoPlayTask task, int clicks);
    // Whether the player sees `place`'s page now: unpaced every page, at a
    // person's pace the one open.
    [[nodiscard]] bool seesPageOf(const GBuildingNode* place) const;
    // Takes in hand the opening of the page of `command`'s place, to choose
    // there what the command names as the page shows it once open (a
    // station's offers are drawn as its page opens): `choose` fills it in,
    // false where the page shows nothing to choose. As take().
    bool openToChoose(const GPlayerCommand& command, std::function<bool(GPlayerCommand&)> choose);
    // Makes the held task's clicks that fall due now, giving it at its last.
    void makeDueClicks();
    // A click on the town where no place is: the player's first of the
    // level lets the stages' clock run.
    void clickTheTown();

    // Commands tried that the screen did not offer; letters taken by the
    // player's clicks and the money they paid.
    [[nodiscard]] int unoffered() const { return m_unoffered; }
    [[nodiscard]] int letters() const { return m_letters; }
    [[nodiscard]] int letterMoney() const { return m_letterMoney; }

private:
    // The held task's click on its place, which opens its page; true where
    // it took a letter there instead.
    bool clickPlace(GBuildingNode* place);
    // A click on `place` where the screen shows it; true where it took a
    // letter there, which is counted. None where no press reaches it.
    bool clickOn(GBuildingNode* place);
    // A click at the screen's point `at`, on what the level's answer to a
    // press there names (as the level delivers a press); true where it took
    // a letter there, which is counted.
    bool clickAt(CVector2di at);
    // The held task given at its last click; false where it was lost.
    bool giveHeld();
    void endHeld(AutoPlayHands::End how);
    // Whether `place` is still one of the level's places, places by the
    // road or the piles a building left there.
    [[nodiscard]] bool isInLevel(const IPlayBuilding* place) const;
    // The point of the screen where a press reaches `place`, as the level
    // answers it: the middle of its ground first, else, where something in
    // front hides that, another point of its ground a person would try.
    // None where no press reaches it.
    [[nodiscard]] std::optional<CVector2di> pointReaching(GBuildingNode* place) const;
    // The point where a press takes `letter`: a point of its envelope where
    // the press reaches its house, else one of the house's own ground. None
    // where no press does.
    [[nodiscard]] std::optional<CVector2di> pointOnLetter(BaseNode* letter) const;
    // The first point of `node`'s ground, its middle first, where a press
    // reaches `place` with `node` under it, the positions as shown.
    [[nodiscard]] std::optional<CVector2di> pointOf(BaseNode* node, GBuildingNode* place) const;
    // The screen's positions brought up to date once after it moved.
    void lookAtScreen() const;
    // The screen has moved: where a press reaches is asked anew.
    void screenMoved() const;
    void listOffers(GBuildingNode* place, CArray<GPlayerCommand>& out) const;

    AutoPlayWorld& m_world;
    std::function<void(const std::string&)> m_note;
    GGameLevelScene* m_level = nullptr;
    IPlayTownHall* m_gate = nullptr;
    AutoPlayPace m_pace = AutoPlayPace::Person;
    bool m_casual = false;
    std::unique_ptr<AutoPlayHands> m_hands;
    // Whether the held command's page is open (its place clicked).
    bool m_pageOpen = false;
    std::function<void(const AutoPlayLanding&)> m_observer;
    // What the screen offers at each place asked since the world last moved.
    mutable std::map<GBuildingNode*, CArray<GPlayerCommand>> m_offers;
    // Where a press reaches each place asked at the game time m_reachAt,
    // and whether the positions were brought up to date since.
    mutable std::map<GBuildingNode*, std::optional<CVector2di>> m_reach;
    mutable uint64_t m_reachAt = 0;
    mutable bool m_shown = false;
    int m_unoffered = 0;
    int m_letters = 0;
    int m_letterMoney = 0;
};
