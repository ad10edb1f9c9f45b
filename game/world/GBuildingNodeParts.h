#pragma once

// The names of a building place's children and states, and the small node
// helpers its source files share (GBuildingNode.cpp, GBuildingEconomy.cpp,
// GBuildingWalkers.cpp, GBuildingDisplay.cpp). Nothing else includes it.

#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CName.h"
#include "engine/core/CRandom.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/config/ConfigXml.h"

#include <cstdint>

namespace building_parts {

#define BUILDING_NAME(function, text)                                                                                  \
    inline CName function() {                                                                                          \
        static const CName id(text);                                                                                   \
        return id;                                                                                                     \
    }
BUILDING_NAME(featureTextName, "FeatureText")
BUILDING_NAME(smileIconName, "SmileIcon")
BUILDING_NAME(selectorName, "Selector")
BUILDING_NAME(starIconsName, "StarIcons")
BUILDING_NAME(workersTextName, "WorkersText")
BUILDING_NAME(ratingTextName, "RatingText")
BUILDING_NAME(featureIconName, "FeatureIcon")
BUILDING_NAME(featureProgressName, "FeatureProgress")
BUILDING_NAME(resourceAmountTextName, "ResourceAmountText")
BUILDING_NAME(moneyBurstName, "MoneyBurst")
BUILDING_NAME(unreachableMarkerName, "UnreachableMarker")
BUILDING_NAME(licenseName, "License")
BUILDING_NAME(serveAreaMarkerName, "ServeAreaMarker")
BUILDING_NAME(serveAreaHullName, "ServeAreaConvexHull")
BUILDING_NAME(arrivalPositionName, "WorkerArrivalPosition")
BUILDING_NAME(lookPositionName, "WorkerLookPosition")
BUILDING_NAME(resourceAppearName, "ResourceAppearPosition")
BUILDING_NAME(resourceArrivalName, "ResourceWorkerArrivalPosition")
BUILDING_NAME(doneState, "Done")
BUILDING_NAME(hideState, "Hide")
BUILDING_NAME(showStateName, "Show")
BUILDING_NAME(focusState, "Focus")
BUILDING_NAME(killFocusState, "KillFocus")
BUILDING_NAME(pressState, "Press")
BUILDING_NAME(appearState, "Appear")
BUILDING_NAME(disappearState, "Disappear")
BUILDING_NAME(disappearHitState, "DisappearHit")
BUILDING_NAME(alertState, "Alert")
BUILDING_NAME(moneyLetterName, "MoneyLetter")
BUILDING_NAME(normalState, "Normal")
BUILDING_NAME(incomeUpgradeState, "IncomeUpgrade")
BUILDING_NAME(incomeBonusTextName, "IncomeBonusText")
BUILDING_NAME(ratingState, "Rating")
BUILDING_NAME(guestsState, "Guests")
BUILDING_NAME(redState, "Red")
BUILDING_NAME(blueState, "Blue")
BUILDING_NAME(greenState, "Green")
BUILDING_NAME(randomResourceName, "RandomResource")
#undef BUILDING_NAME

inline void applyState(BaseNode* node, CName state, BaseNode::FallbackFunction fallback = nullptr) {
    if (node)
        node->applyStateRecursive(state, fallback);
}

inline void setNodeState(BaseNode* node, CName state) {
    if (node)
        node->setState(state, nullptr, CName());
}

inline void hide(BaseNode* node) {
    if (node)
        node->setVisible(false);
}

// True when `node`'s current state is `state`.
inline bool isInState(const BaseNode* node, CName state) {
    const CNodeState* current = node ? node->getCurrentState() : nullptr;
    return current && current->getName() == state;
}

// The first direct child named `id` of `node`, then of `root`.
inline BaseNode* findIn(const BaseNode* node, const BaseNode* root, CName id) {
    BaseNode* found = node ? node->findChild(id, 1) : nullptr;
    return !found && root ? root->findChild(id, 1) : found;
}

// `node` when it is of the kind `typeId` (0 takes any), else null.
inline BaseNode* ofKind(BaseNode* node, int32_t typeId) { return node && node->isKindOf(typeId) ? node : nullptr; }

inline CRandom* randomGenerator() { return CEngineManagers::instance().getRandom(); }

inline int drawInRange(const GIntRange& range) {
    CRandom* random = randomGenerator();
    return random ? random->nextInRange(range.min, range.max) : range.min;
}

inline CSoundCueManager* soundCues() {
    CEngine* engine = findEngineInstance();
    return engine ? engine->getSoundCueManager() : nullptr;
}

} // namespace building_parts
