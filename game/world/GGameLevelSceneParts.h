#pragma once

// The names of the level's children, states and sounds, and the small
// helpers the level scene's source files share (GGameLevelScene.cpp and its
// Start, Tick and Messages parts). Nothing else includes it.

#include "engine/core/CArray.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CInternedName.h"
#include "engine/core/CName.h"
#include "engine/core/CRandom.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CVector2d.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/config/GBuildingConfig.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GBuildingNodeParts.h"

#include <cstdint>

namespace level_parts {

inline CName wgridName() { return internedName<"WGrid">(); }
inline CName buildingsName() { return internedName<"Buildings">(); }
inline CName locationsName() { return internedName<"OnRoadLocations">(); }
inline CName railwaysName() { return internedName<"Railways">(); }
inline CName cargosName() { return internedName<"Cargos">(); }
inline CName effectsName() { return internedName<"Effects">(); }
inline CName smokeName() { return internedName<"Smoke">(); }
inline CName progressName() { return internedName<"Progress">(); }
inline CName textName() { return internedName<"Text">(); }
inline CName buildingPlaceName() { return internedName<"BuildingPlace">(); }
inline CName trainTemplateName() { return internedName<"Train1">(); }
inline CName letterTemplateName() { return internedName<"MoneyLetter">(); }
inline CName pileTemplateName() { return internedName<"OnRoadMaterials">(); }
inline CName moneyName() { return internedName<"Money">(); }
inline CName goldName() { return internedName<"Gold">(); }
inline CName materialsName() { return internedName<"Materials">(); }
// The states a building's parts share with the level's: one definition, so
// that a file reading both sets of names finds one function for each.
using building_parts::appearState;
using building_parts::disappearHitState;
using building_parts::disappearState;
inline CName jumpState() { return internedName<"Jump">(); }
inline CName objectIncomeState() { return internedName<"ObjectIncome">(); }
inline CName incomeControlName() { return internedName<"ObjectsIncomeControl">(); }
inline CName incomeCue() { return internedName<"Income">(); }
inline CName objFoundCue() { return internedName<"ObjFound">(); }
inline CName moneyLetterCue() { return internedName<"MoneyLetter">(); }
inline CName brokenCue() { return internedName<"Broken">(); }
inline CName takeFeatureCue() { return internedName<"TakeFeature">(); }
inline CName readyFeatureCue() { return internedName<"ReadyFeature">(); }
inline CName rainCue() { return internedName<"Rain">(); }

// The sound groups the level's own sounds play in.
constexpr int32_t kLevelSoundGroup = 2;

inline void playCue(CName cue, bool unique) {
    if (CSoundCueManager* cues = findSoundCueManager())
        static_cast<void>(cues->play(cue, unique, 0));
}

// Stops the oldest playing instance of `cue` with its group's fade-out.
inline void stopCue(CName cue) {
    if (CSoundCueManager* cues = findSoundCueManager())
        cues->stop(cue, 0);
}

inline CRandom* engineRandom() { return CEngineManagers::instance().getRandom(); }

// min + (max - min) x a fast random fraction; min for an empty range.
inline float drawFloat(float min, float max) {
    if (max - min == 0.0f)
        return min;
    CRandom* generator = engineRandom();
    return min + (max - min) * (generator ? generator->nextFastFloat() : 0.0f);
}

inline int drawInt(int min, int max) {
    CRandom* generator = engineRandom();
    return generator ? generator->nextInRange(min, max) : min;
}

inline CName typeNameOf(const GBuildingNode* place) {
    const GBuildingConfig* type = place ? place->getType() : nullptr;
    return type ? type->Name : CName();
}

using building_parts::setNodeState;

// A child of the node, else of its template root, looked for two levels deep.
inline BaseNode* findInBuilding(const GBuildingNode* building, CName name) {
    if (BaseNode* found = building->findChild(name, 2))
        return found;
    const ControlNode* root = building->getTemplateRoot();
    return root ? root->findChild(name, 2) : nullptr;
}

// Half the Bounds of the node's template root (or its own without one).
inline CVector2d halfBounds(const ControlNode* node) {
    const BaseNode* sized = node->getTemplateRoot() ? static_cast<const BaseNode*>(node->getTemplateRoot()) : node;
    const CVector3d& bounds = sized->getBounds();
    return {bounds.x * 0.5f, bounds.y * 0.5f};
}

inline CVector2d position2d(const BaseNode* node) {
    const CVector3d& position = node->getPosition();
    return {position.x, position.y};
}

// Sets the "Progress" clock of a letter to `fraction`.
inline void setLetterProgress(BaseNode* letter, float fraction) {
    if (BaseNode* progress = letter ? letter->findChild(progressName(), 1) : nullptr)
        updateIncomeClock(progress, fraction);
}

// A place's random resources are listed as nodes or as counted references.
template <class T> BaseNode* nodeOf(T* node) { return node; }
template <class T> BaseNode* nodeOf(const CRefHandle<T>& node) { return node.get(); }

// The place takes the pile as its random resource; where piles can appear
// animated, this one does.
template <class Place> void attachPile(Place* place, GBuildingNode* pile) {
    if constexpr (requires { place->attachRandomResource(pile, true); })
        place->attachRandomResource(pile, true);
    else
        place->attachRandomResource(pile);
}

inline bool contains(const CArray<CName>& names, CName name) {
    for (CName entry : names)
        if (entry == name)
            return true;
    return false;
}

} // namespace level_parts
