#pragma once

// The names of a building place's children and states, and the small node
// helpers its source files share (GBuildingNode.cpp, GBuildingEconomy.cpp,
// GBuildingWalkers.cpp, GBuildingDisplay.cpp) and the building and
// pulling-down tasks; the level's helpers, the town hall's and the road
// places' take the ones they have in common from here. Only the world's own
// sources include it.

#include "engine/core/CEngineManagers.h"
#include "engine/core/CInternedName.h"
#include "engine/core/CName.h"
#include "engine/core/CRandom.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CNodeState.h"
#include "game/config/ConfigXml.h"

#include <cstdint>

namespace building_parts {

inline CName featureTextName() { return internedName<"FeatureText">(); }
inline CName smileIconName() { return internedName<"SmileIcon">(); }
inline CName selectorName() { return internedName<"Selector">(); }
inline CName starIconsName() { return internedName<"StarIcons">(); }
inline CName workersTextName() { return internedName<"WorkersText">(); }
inline CName ratingTextName() { return internedName<"RatingText">(); }
inline CName featureIconName() { return internedName<"FeatureIcon">(); }
inline CName featureProgressName() { return internedName<"FeatureProgress">(); }
inline CName resourceAmountTextName() { return internedName<"ResourceAmountText">(); }
inline CName moneyBurstName() { return internedName<"MoneyBurst">(); }
inline CName unreachableMarkerName() { return internedName<"UnreachableMarker">(); }
inline CName licenseName() { return internedName<"License">(); }
inline CName stationMarkName() { return internedName<"StationMark">(); }
inline CName serveAreaMarkerName() { return internedName<"ServeAreaMarker">(); }
inline CName serveAreaHullName() { return internedName<"ServeAreaConvexHull">(); }
inline CName arrivalPositionName() { return internedName<"WorkerArrivalPosition">(); }
inline CName lookPositionName() { return internedName<"WorkerLookPosition">(); }
inline CName resourceAppearName() { return internedName<"ResourceAppearPosition">(); }
inline CName resourceArrivalName() { return internedName<"ResourceWorkerArrivalPosition">(); }
inline CName doneState() { return internedName<"Done">(); }
inline CName hideState() { return internedName<"Hide">(); }
inline CName showStateName() { return internedName<"Show">(); }
inline CName focusState() { return internedName<"Focus">(); }
inline CName killFocusState() { return internedName<"KillFocus">(); }
inline CName pressState() { return internedName<"Press">(); }
inline CName appearState() { return internedName<"Appear">(); }
inline CName disappearState() { return internedName<"Disappear">(); }
inline CName disappearHitState() { return internedName<"DisappearHit">(); }
inline CName alertState() { return internedName<"Alert">(); }
inline CName moneyLetterName() { return internedName<"MoneyLetter">(); }
inline CName normalState() { return internedName<"Normal">(); }
inline CName incomeUpgradeState() { return internedName<"IncomeUpgrade">(); }
inline CName incomeBonusTextName() { return internedName<"IncomeBonusText">(); }
inline CName ratingState() { return internedName<"Rating">(); }
inline CName guestsState() { return internedName<"Guests">(); }
inline CName redState() { return internedName<"Red">(); }
inline CName blueState() { return internedName<"Blue">(); }
inline CName greenState() { return internedName<"Green">(); }
inline CName randomResourceName() { return internedName<"RandomResource">(); }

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

} // namespace building_parts
