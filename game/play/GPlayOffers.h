#pragma once

#include "engine/core/CStringW.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"

class GWorkerOffer;
class IPlayBuilding;
class IPlayTownHall;

// The play screen's questions to the town hall's list of a player's
// commands: a button or entry shows where the list holds its command, and is
// enabled where the command's answer is None.
namespace playscene {

// What the screen offers of `wanted` now.
struct Offer {
    bool shown = false;   // the list holds it
    bool enabled = false; // ... and the town hall would give it
    GRefusal refusal = GRefusal::NotOffered;
    GPlayerCommand command; // as the list holds it, where shown
};
[[nodiscard]] Offer offerOf(const IPlayTownHall* townHall, const GPlayerCommand& wanted);
// The same for the command of `kind` at `place` that names nothing more.
[[nodiscard]] Offer offerOf(const IPlayTownHall* townHall, GPlayerCommand::Kind kind, IPlayBuilding* place);
// The first command of `kind` the list holds at `place`; shown false where
// there is none.
[[nodiscard]] Offer firstOffer(const IPlayTownHall* townHall, GPlayerCommand::Kind kind, IPlayBuilding* place);

// The hire of `offer` on the town hall's worker list (`townHallPlace`: the
// town hall as a place).
[[nodiscard]] Offer hireOffer(const IPlayTownHall* townHall, IPlayBuilding* townHallPlace, const GWorkerOffer* offer);

// The line for Pull down at `place` pointed at: what it does where it is
// `enabled`, else why the town hall would not give it.
[[nodiscard]] CStringW destroyLine(const IPlayTownHall* townHall, IPlayBuilding* place, bool enabled);

// Whether `place`'s first feature switches its service off while it runs:
// it serves through no area of its own nor of its building's kind.
[[nodiscard]] bool featureSwitchesServiceOff(const IPlayBuilding* place);
// The line about `place`'s first feature: that it runs and keeps the
// building's service off; else, where the town hall lists it, what a click
// on the building starts (and for how long the service goes off) or why it
// cannot start now. With `onlyServiceOff` only for a feature that switches
// the service off. Empty where there is nothing to say.
[[nodiscard]] CStringW featureLine(const IPlayTownHall* townHall, IPlayBuilding* place, bool onlyServiceOff);

} // namespace playscene
