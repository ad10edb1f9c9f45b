/*
 * Supplies the shared base of the tutorial actions and the factory that turns a "Type" name into
 * an action. kKinds pairs each name with a make function. createTutorialAction scans that table in
 * order and creates the first kind whose name is equal. tutorialActionTypes builds its list once,
 * by creating each kind in turn and asking for its typeName. The base's building helpers find a
 * node's type first from the world place and then from the ITutorialBuildings set with
 * setBuildings.
 */
#include "game/play/GTutorialAction.h"

#include "engine/core/CEngine.h"
#include "engine/core/CEventHandlerTable.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/scene/BaseNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GSoundCues.h"
#include "game/config/GBuildingConfig.h"
#include "game/play/GTutorialActions.h"
#include "game/play/ITutorialBuildings.h"
#include "game/world/IPlayBuilding.h"

namespace {

// Linear search; an empty list never contains a name.
bool contains(const CArray<CName>& names, CName name) { return names.indexOf(name) >= 0; }

template <class Action> GTutorialAction* make() { return new Action; }

struct ActionKind {
    const char16_t* type;
    GTutorialAction* (*create)();
};

// This order is both the search order of createTutorialAction and the order of
// tutorialActionTypes.
constexpr ActionKind kKinds[] = {
    {u"Timed", &make<GTutorialActionTimed>},
    {u"MouseClick", &make<GTutorialActionMouseClick>},
    {u"BuildingPress", &make<GTutorialActionBuildingPress>},
    {u"ControlPress", &make<GTutorialActionControlPress>},
    {u"ListItemPress", &make<GTutorialActionListItemPress>},
    {u"ListItemHovered", &make<GTutorialActionListItemHovered>},
    {u"ResourcesProduced", &make<GTutorialActionResourcesProduced>},
    {u"WorkersTrained", &make<GTutorialActionWorkersTrained>},
    {u"WorkerArrived", &make<GTutorialActionWorkerArrived>},
    {u"WorkerLeaved", &make<GTutorialActionWorkerLeaved>},
    {u"TrainArrived", &make<GTutorialActionTrainArrived>},
    {u"TrainLeaved", &make<GTutorialActionTrainLeaved>},
    {u"BuildingCompleted", &make<GTutorialActionBuildingCompleted>},
    {u"BuildingCompletedOrExist", &make<GTutorialActionBuildingCompletedOrExist>},
    {u"WaitDirty", &make<GTutorialActionWaitDirty>},
    {u"WaitLetter", &make<GTutorialActionWaitLetter>},
    {u"GenerateBrokenBuildingRequest", &make<GTutorialActionGenerateBrokenBuildingRequest>},
    {u"GenerateDirtyBuildingRequest", &make<GTutorialActionGenerateDirtyBuildingRequest>},
    {u"GenerateLetterRequest", &make<GTutorialActionGenerateLetterRequest>},
    {u"GeneratePauseRequest", &make<GTutorialActionGeneratePauseRequest>},
    {u"LevelModifierRequest", &make<GTutorialActionLevelModifierRequest>},
    {u"ObjectivesGroupCompleted", &make<GTutorialActionObjectivesGroupCompleted>},
    {u"RandomResourceAppear", &make<GTutorialActionRandomResourceAppear>},
};

} // namespace

GTutorialAction::~GTutorialAction() = default;

bool GTutorialAction::handleEvent(CEvent* event) { return handleWithTable(getHandlerTable(), event); }

void GTutorialAction::activate(CEventReceiver*) {}

void GTutorialAction::update(uint32_t) {}

void GTutorialAction::deactivate() {}

void GTutorialAction::load(const CXmlStreamReader&) {}

const CEventHandlerTable& GTutorialAction::getHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GTutorialAction::handlerTable() {
    // Built once on the first call, as a copy of the receiver's table; each kind's table is in
    // turn a copy of this one.
    static const CEventHandlerTable table(CEventReceiver::handlerTable());
    return table;
}

const GBuildingConfig* GTutorialAction::buildingTypeOf(const BaseNode* building) const {
    // A null node, or one not of the building node type, gives null before any lookup.
    if (!building || !building->isKindOf(ITutorialBuildings::BuildingNodeTypeId))
        return nullptr;
    // A building place of the world knows its own type; the screen answers
    // for anything else it shows as a building.
    if (const auto* place = playBuildingOf(building))
        return place->getType();
    // Without setBuildings, a building that is not a world place has no type.
    return m_buildings ? m_buildings->getBuildingType(building) : nullptr;
}

bool GTutorialAction::matchesBuilding(const BaseNode* building, const CArray<CName>& types,
                                      const CArray<CName>& places) const {
    const GBuildingConfig* type = buildingTypeOf(building);
    if (!type)
        return false;
    // An empty list accepts any value; with types empty and places {A}, any typed building whose
    // node is named A matches.
    return (types.empty() || contains(types, type->Name)) && (places.empty() || contains(places, building->getName()));
}

bool GTutorialAction::canBeBuiltOnIfEmpty(const BaseNode* building) {
    const IPlayBuilding* place = playBuildingOf(building);
    // Only a place whose type has Level 0 and that is not reachable gives false; a non-place, or a
    // place without a type, gives true.
    return !place || !place->getType() || place->getType()->Level != 0 || place->isReachable();
}

bool GTutorialAction::rejectClick() {
    if (CSoundCueManager* cues = findSoundCueManager())
        (void)cues->play(soundCueName(GSoundCue::ButtonMissed), false, 0);
    return true;
}

GTutorialAction* createTutorialAction(const CStringW& type) {
    for (const ActionKind& kind : kKinds)
        if (type == kind.type)
            return kind.create();
    return nullptr;
}

const CArray<const char*>& tutorialActionTypes() {
    static const CArray<const char*> types = [] {
        CArray<const char*> all;
        for (const ActionKind& kind : kKinds) {
            // The handle releases each probe action when the iteration ends; only the pointer that
            // typeName returns is kept.
            CRefHandle<GTutorialAction> action(kind.create());
            all.push_back(action->typeName());
        }
        return all;
    }();
    return types;
}
