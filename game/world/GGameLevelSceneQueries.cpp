// What the play screen and its hints read of the running level: the
// stations' railways and the places by the road.

#include "game/world/GGameLevelScene.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GStationArrival.h"
#include "game/world/GTrainNode.h"

bool GGameLevelScene::getStationArrival(const IPlayBuilding* station, float& fraction) const {
    const GBuildingNode* place = ownPlace(station);
    const GRailRoadNode* strip = place ? place->getRailRoad() : nullptr;
    if (!strip)
        return false;
    GStationRailway railway;
    railway.kind = strip->getEntrySide();
    railway.x = strip->getPosition().x;
    railway.width = strip->getBounds().x;
    const CArray<GTrainNode*>& trains = strip->getTrains();
    railway.velocity = trains.empty() ? 0.0f : float(trains[0]->getVelocity());
    fraction = stationArrivalFraction(stationArrivalOf(*place, railway));
    return true;
}

GBuildingNode* GGameLevelScene::getOnRoadLocation(int index) const {
    return index >= 0 && uint32_t(index) < m_locations.size() ? m_locations[uint32_t(index)] : nullptr;
}

GBuildingNode* GGameLevelScene::ownPlace(const IPlayBuilding* place) const {
    if (!place)
        return nullptr;
    if (m_townHall && place == m_townHall)
        return m_townHall;
    for (GBuildingNode* own : m_places)
        if (place == own)
            return own;
    for (GBuildingNode* own : m_locations)
        if (place == own)
            return own;
    return nullptr;
}

int GGameLevelScene::getOnRoadLocationState(const IPlayBuilding* location) const {
    const ILevelLocation* node = levelLocationOf(ownPlace(location));
    return node ? node->getWorkState() : 0;
}

void GGameLevelScene::setOnRoadLocationImpending(IPlayBuilding* location, bool on) {
    if (ILevelLocation* part = levelLocationOf(ownPlace(location)))
        part->setImpending(on);
}

void GGameLevelScene::findBlockingLocations(const IPlayBuilding* building, CArray<IPlayBuilding*>& out) const {
    out.clear();
    GBuildingNode* place = ownPlace(building);
    if (!place)
        return;
    // The search keeps its working arrays in the scene; the level's state
    // does not change.
    auto* self = const_cast<GGameLevelScene*>(this);
    for (GBuildingNode* location : self->findBlockingLocations(place))
        if (out.indexOf(location) < 0)
            out.push_back(location);
}

const CStringW* GGameLevelScene::getQuestCharacterText(const IPlayBuilding* location) const {
    const ILevelLocation* node = levelLocationOf(ownPlace(location));
    return node ? &node->getQuestCharacterText() : nullptr;
}

int GGameLevelScene::getQuestCharacterTime(const IPlayBuilding* location) const {
    const ILevelLocation* node = levelLocationOf(ownPlace(location));
    return node ? node->getQuestCharacterTime() : ILevelLocation::DefaultQuestCharacterTime;
}
