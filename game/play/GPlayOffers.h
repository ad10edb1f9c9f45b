#pragma once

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

} // namespace playscene
