#include "game/play/GPlayOffers.h"

#include "engine/core/CArray.h"
#include "game/world/IPlayLevel.h"

namespace playscene {

namespace {

Offer offerFrom(const GPlayerCommand* listed) {
    Offer offer;
    if (!listed)
        return offer;
    offer.shown = true;
    offer.refusal = listed->refusal;
    offer.enabled = listed->refusal == GRefusal::None;
    offer.command = *listed;
    return offer;
}

} // namespace

Offer offerOf(const IPlayTownHall* townHall, const GPlayerCommand& wanted) {
    if (!townHall || !wanted.place)
        return Offer();
    CArray<GPlayerCommand> listed;
    townHall->listCommandsAt(wanted.place, listed);
    return offerFrom(findCommand(listed, wanted));
}

Offer offerOf(const IPlayTownHall* townHall, GPlayerCommand::Kind kind, IPlayBuilding* place) {
    return offerOf(townHall, GPlayerCommand::at(kind, place));
}

Offer firstOffer(const IPlayTownHall* townHall, GPlayerCommand::Kind kind, IPlayBuilding* place) {
    if (!townHall || !place)
        return Offer();
    CArray<GPlayerCommand> listed;
    townHall->listCommandsAt(place, listed);
    for (const GPlayerCommand& command : listed)
        if (command.kind == kind)
            return offerFrom(&command);
    return Offer();
}

Offer hireOffer(const IPlayTownHall* townHall, IPlayBuilding* townHallPlace, const GWorkerOffer* offer) {
    GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::Hire, townHallPlace);
    wanted.offer = offer;
    return offerOf(townHall, wanted);
}

} // namespace playscene
