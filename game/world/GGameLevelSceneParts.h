#pragma once

// The names of the level's children, states and sounds, and the small
// helpers the level scene's source files share (GGameLevelScene.cpp and its
// Start, Tick and Messages parts). Nothing else includes it.

#include "engine/core/CArray.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CName.h"
#include "engine/core/CRandom.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CVector2d.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/config/GBuildingConfig.h"
#include "game/world/GBuildingNode.h"

#include <cstdint>

namespace level_parts {

#define LEVEL_NAME(function, text)                                                                                     \
    inline CName function() {                                                                                          \
        static const CName id(text);                                                                                   \
        return id;                                                                                                     \
    }

LEVEL_NAME(wgridName, "WGrid")
LEVEL_NAME(buildingsName, "Buildings")
LEVEL_NAME(locationsName, "OnRoadLocations")
LEVEL_NAME(railwaysName, "Railways")
LEVEL_NAME(cargosName, "Cargos")
LEVEL_NAME(effectsName, "Effects")
LEVEL_NAME(smokeName, "Smoke")
LEVEL_NAME(progressName, "Progress")
LEVEL_NAME(textName, "Text")
LEVEL_NAME(buildingPlaceName, "BuildingPlace")
LEVEL_NAME(trainTemplateName, "Train1")
LEVEL_NAME(letterTemplateName, "MoneyLetter")
LEVEL_NAME(pileTemplateName, "OnRoadMaterials")
LEVEL_NAME(moneyName, "Money")
LEVEL_NAME(goldName, "Gold")
LEVEL_NAME(materialsName, "Materials")
LEVEL_NAME(appearState, "Appear")
LEVEL_NAME(disappearState, "Disappear")
LEVEL_NAME(disappearHitState, "DisappearHit")
LEVEL_NAME(jumpState, "Jump")
LEVEL_NAME(objectIncomeState, "ObjectIncome")
LEVEL_NAME(incomeControlName, "ObjectsIncomeControl")
LEVEL_NAME(incomeCue, "Income")
LEVEL_NAME(objFoundCue, "ObjFound")
LEVEL_NAME(moneyLetterCue, "MoneyLetter")
LEVEL_NAME(brokenCue, "Broken")
LEVEL_NAME(takeFeatureCue, "TakeFeature")
LEVEL_NAME(readyFeatureCue, "ReadyFeature")
LEVEL_NAME(rainCue, "Rain")

#undef LEVEL_NAME

// The sound groups the level's own sounds play in.
constexpr int32_t kLevelSoundGroup = 2;

inline void playCue(CName cue, bool unique) {
    CEngine* engine = findEngineInstance();
    CSoundCueManager* cues = engine ? engine->getSoundCueManager() : nullptr;
    if (cues)
        static_cast<void>(cues->play(cue, unique, 0));
}

// Stops the oldest playing instance of `cue` with its group's fade-out.
inline void stopCue(CName cue) {
    CEngine* engine = findEngineInstance();
    if (CSoundCueManager* cues = engine ? engine->getSoundCueManager() : nullptr)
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

inline void setNodeState(BaseNode* node, CName state) {
    if (node)
        node->setState(state, nullptr, CName());
}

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
