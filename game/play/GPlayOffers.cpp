/*
 * Answers the play screen's questions about the player's commands by asking the town hall for
 * every command it lists at a place and picking the wanted one out of that list. offerOf matches a
 * whole command through findCommand, firstOffer takes the first command of a kind, and hireOffer
 * is offerOf for a Hire that names a worker offer. All three turn the entry they find into an
 * Offer through offerFrom. destroyLine and featureLine build hint text from those answers, and
 * featureLine also reads the building's first active feature.
 */
#include "game/play/GPlayOffers.h"

#include "engine/core/CArray.h"
#include "engine/core/CString.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

namespace playscene {

namespace {

// A null entry yields the default Offer: not shown, not enabled, refusal NotOffered. A listed
// entry is always shown and is enabled only where its refusal is None, so a command the town hall
// lists but would refuse stays visible and greyed.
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

namespace {

const GActiveFeature* firstFeatureOf(const IPlayBuilding* place) {
    const GActiveFeatureList* features = place ? place->getFeatures() : nullptr;
    return features ? features->get(0) : nullptr;
}

} // namespace

CStringW destroyLine(const IPlayTownHall* townHall, IPlayBuilding* place, bool enabled) {
    if (enabled)
        return translated("Hint_BuildingTabDestroy");
    // For a disabled button the line is the refusal of Destroy at the place; the general
    // can't-destroy line is used only where refusalHint gives nothing for it.
    const CStringW why = refusalHint(offerOf(townHall, GPlayerCommand::Destroy, place).refusal, "Btn_Destroy");
    return why.empty() ? translated("Hint_BuildingTabCantDestroy") : why;
}

bool featureSwitchesServiceOff(const IPlayBuilding* place) {
    const GActiveFeature* feature = firstFeatureOf(place);
    const GBuildingConfig* type = typeOf(place);
    return feature && type && !feature->UseServeAreaFromParentBuilding && feature->ServeAreas.empty() &&
           !type->ServeAreas.empty();
}

CStringW featureLine(const IPlayTownHall* townHall, IPlayBuilding* place, bool onlyServiceOff) {
    const GActiveFeature* feature = firstFeatureOf(place);
    if (!feature)
        return CStringW();
    const bool off = featureSwitchesServiceOff(place);
    if (onlyServiceOff && !off)
        return CStringW();
    const CStringW name = translated(CString("Feature_") + feature->FeatureName.str());
    // From the moment its workers are sent the building is at work: the
    // homes that need its service go without it, and once they are home
    // again the feature runs its time with the building's serve areas off.
    const bool sent = place->getTaskKind() == IPlayBuilding::TaskActiveFeature;
    // A feature that switches the service off reports it as off once its workers are sent or while
    // the feature is Active. A feature that keeps the service says nothing at all while its
    // workers are out.
    if (off && (sent || feature->getState() == GActiveFeature::Active))
        return formatted("Hint_FeatureServiceOffNow", name);
    if (sent)
        return CStringW();
    const Offer offer = firstOffer(townHall, GPlayerCommand::Feature, place);
    if (!offer.shown)
        return CStringW();
    if (!offer.enabled)
        return refusalHintFor(offer.refusal, name);
    return formatted(off ? "Hint_FeatureServiceOff" : "Hint_FeatureStart", name);
}

} // namespace playscene
