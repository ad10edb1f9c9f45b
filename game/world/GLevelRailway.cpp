// The level's railway strips and its pool of trains.

#include "game/world/GLevelRailway.h"

#include "engine/core/CName.h"
#include "engine/core/CRect.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/ServeArea.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/ILevelParts.h"

#include <algorithm>

namespace {

CName placeTypeName(const GBuildingNode* place) {
    const GBuildingConfig* type = place ? place->getType() : nullptr;
    return type ? type->Name : CName();
}

const GBuildingNode* placeAt(const CArray<GBuildingNode*>& places, int index) {
    return index >= 0 && uint32_t(index) < places.size() ? places[uint32_t(index)] : nullptr;
}

} // namespace

void GLevelRailway::bind(BaseNode* railwaysNode) {
    // Binding again starts from an empty strip list.
    m_strips.clear();
    if (!railwaysNode)
        return;
    for (BaseNode* child : railwaysNode->getChildren()) {
        if (auto* strip = nodeCast<GRailRoadNode>(child)) {
            // The rails lie there from the start: they show where a station
            // may stand. A strip no station may use stays hidden.
            const bool used = !strip->getStates().empty();
            strip->setVisible(used);
            if (used) {
                strip->randomizeElements();
                strip->placeCrossings();
            }
            // Hidden strips are kept in the list too, so stripFor, bottomOver and topUnder see
            // them.
            m_strips.push_back(strip);
        }
    }
}

void GLevelRailway::spawnTrainPool(int count, BaseNode* source, BaseNode* layer, BaseNode* manager,
                                   GTrainConfig* record, IWorldLevel* level) {
    if (!source)
        return;
    // A clone that is not both a train and an object node is skipped, so the pool can end up
    // smaller than count.
    for (int i = 0; i < count; ++i) {
        BaseNode* clone = source->clone(layer, manager);
        ILevelTrain* train = levelTrainOf(clone);
        auto* object = nodeCast<GObjectNode>(clone);
        if (!train || !object)
            continue;
        train->setTrainConfig(record);
        // Pool trains cannot be hit and stay hidden.
        object->setCanBeHit(false);
        object->setLevelScene(level);
        object->setVisible(false);
        m_trainPool.push_back(object);
    }
}

bool GLevelRailway::assignTrain(GBuildingNode* station) {
    if (!station || !isStation(station->getType()))
        return false;
    ILevelTrain* train = idleTrain();
    if (!train)
        return false;
    // The train turns down a station it cannot reach (no rails at its place)
    // or one with a train already there or on its way: it stays idle then.
    train->assignToStation(station);
    // Success is judged only by the train leaving the Idle state.
    return train->getState() != ILevelTrain::Idle;
}

ILevelTrain* GLevelRailway::idleTrain() const {
    // Returns the first idle train in pool order.
    for (GObjectNode* object : m_trainPool) {
        ILevelTrain* train = levelTrainOf(object);
        if (train && train->getState() == ILevelTrain::Idle)
            return train;
    }
    return nullptr;
}

void GLevelRailway::collectWaitingStations(const CArray<GBuildingNode*>& places, CArray<GBuildingNode*>& out) {
    for (GBuildingNode* place : places) {
        // Only a reachable, operating station with no standing or assigned trains can wait for a
        // train.
        if (!place->isReachable() || !isStation(place->getType()) || !place->isOperating() ||
            !place->getStandingTrains().empty() || !place->getAssignedTrains().empty())
            continue;
        // A countdown below zero makes a station wait; the first call lets one station through
        // regardless, and clearing the flag limits that to one station.
        if (place->getTrainCountdown() < 0 || m_firstTrain) {
            m_firstTrain = false;
            out.push_back(place);
        }
    }
}

CRect GLevelRailway::boxOf(const BaseNode* node) {
    // The places and the strips lie in holders at the level's origin.
    const float left = node->getPosition().x - node->getPivotPoint().x;
    const float top = node->getPosition().y - node->getPivotPoint().y;
    return CRect(left, top, left + node->getBounds().x, top + node->getBounds().y);
}

float GLevelRailway::bottomOver(const GBuildingNode* place, float none) const {
    float bottom = none;
    if (!place)
        return bottom;
    const CRect at = boxOf(place);
    for (const GRailRoadNode* strip : m_strips) {
        const CRect rails = boxOf(strip);
        // A strip counts when it overlaps the place horizontally and its bottom is no lower than
        // the place's top plus half a unit; the lowest such bottom wins, or none when there is
        // none.
        if (rails.left < at.right && at.left < rails.right && rails.bottom <= at.top + 0.5f)
            bottom = std::max(bottom, rails.bottom);
    }
    return bottom;
}

float GLevelRailway::topUnder(const GBuildingNode* place, float none) const {
    float top = none;
    if (!place)
        return top;
    const CRect at = boxOf(place);
    for (const GRailRoadNode* strip : m_strips) {
        const CRect rails = boxOf(strip);
        // Mirror of bottomOver: of the overlapping strips whose top is no higher than the place's
        // bottom less half a unit, the highest top wins.
        if (rails.left < at.right && at.left < rails.right && rails.top >= at.bottom - 0.5f)
            top = std::min(top, rails.top);
    }
    return top;
}

GRailRoadNode* GLevelRailway::stripFor(const GBuildingNode* place) const {
    for (GRailRoadNode* strip : m_strips)
        if (strip->findState(place->getName()))
            return strip;
    return nullptr;
}

GRailRoadNode* GLevelRailway::showStationRailway(GBuildingNode* station, const CArray<GBuildingNode*>& places,
                                                 float levelWidth) {
    GRailRoadNode* strip = station ? stripFor(station) : nullptr;
    if (!strip)
        return nullptr;
    strip->setVisible(true);
    strip->setHideWhenEmpty(false);
    const float x = strip->getPosition().x;
    const float end = x + strip->getBounds().x;
    const int index = station->getPlaceNumber();
    // Column of the station within its row of PlacesPerRow places; a negative place number counts
    // as column 0.
    const int column = index >= 0 ? index % ServeArea::PlacesPerRow : 0;
    int from = 0;
    int to = 0;
    int step = 0;
    // If the strip's left end lies inside the level, the trains enter from the right and the scan
    // runs left to the start of the row. If only its right end lies inside, they enter from the
    // left and the scan runs right to the row's end. Otherwise nothing is scanned.
    if (x > 0.0f && x < levelWidth) {
        strip->setEntrySide(GRailRoadNode::EntryRight);
        // The places to its left in the row: index - 1, index - 2, ...
        from = index - 1;
        to = index - column;
        step = -1;
    } else if (end > 0.0f && end < levelWidth) {
        strip->setEntrySide(GRailRoadNode::EntryLeft);
        from = index + 1;
        to = index - column + ServeArea::PlacesPerRow - 1;
        step = 1;
    } else {
        strip->setEntrySide(GRailRoadNode::EntryEither);
    }
    const CName stationType = placeTypeName(station);
    if (step != 0) {
        // If a station of the same type in the scanned part of the row already has a state on this
        // strip, the strip keeps its current layout.
        for (int i = from; step < 0 ? i >= to : i <= to; i += step) {
            const GBuildingNode* other = placeAt(places, i);
            if (other && other != station && placeTypeName(other) == stationType && strip->findState(other->getName()))
                return strip;
        }
    }
    // Otherwise the rails are laid out for this station.
    strip->setState(station->getName(), nullptr, CName());
    strip->randomizeElements();
    strip->placeCrossings();
    return strip;
}

void GLevelRailway::hideStationRailway(GBuildingNode* place, const CArray<GBuildingNode*>& places) {
    GRailRoadNode* strip = place ? stripFor(place) : nullptr;
    if (!strip)
        return;
    // A negative place number counts as place 0, the first row.
    const int index = std::max(place->getPlaceNumber(), 0);
    const int first = (index / ServeArea::PlacesPerRow) * ServeArea::PlacesPerRow;
    // Rails entered from the left are scanned from the row's right end, and otherwise from its
    // left end.
    const bool fromRight = strip->getEntrySide() == GRailRoadNode::EntryLeft;
    // The type the place had before, which is the type the remaining stations must match.
    const CName destroyed = place->getPreviousTypeName();
    for (int n = 0; n < ServeArea::PlacesPerRow; ++n) {
        const int i = fromRight ? first + ServeArea::PlacesPerRow - 1 - n : first + n;
        const GBuildingNode* other = placeAt(places, i);
        if (!other)
            continue;
        // A neighbour that is being demolished still counts as the type it had.
        const CName otherType =
            other->getTaskKind() == GBuildingNode::TaskDestroy ? other->getPreviousTypeName() : placeTypeName(other);
        // The first station in scan order with the old type and a state on this strip takes the
        // rails over.
        if (otherType == destroyed && strip->findState(other->getName())) {
            strip->setState(other->getName(), nullptr, CName());
            strip->randomizeElements();
            strip->placeCrossings();
            return;
        }
    }
    // No station of the row is left: the rails stay where the next one may
    // stand.
}
