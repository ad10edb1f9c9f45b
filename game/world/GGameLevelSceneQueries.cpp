// What the play screen and its hints read of the running level: the
// stations' railways, the places by the road, and the place a press of the
// pointer reaches.

#include "engine/core/CEvent.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CVector3d.h"
#include "engine/scene/ControlNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GStationArrival.h"
#include "game/world/GTrainNode.h"

#include <cmath>

namespace {

// The control in `node`'s subtree that takes a press at `point`, `node`
// itself having been offered it: the order and the rules of the input's
// delivery (children from the last to the first, offered where their
// receiver takes pointer input or holds a scene manager; a control passes
// input on only while visible and enabled; a node handles it after its
// children) and of a control's press (enabled, something hittable of it
// under the point).
ControlNode* pressTakerIn(BaseNode* node, const CVector3d& point) {
    auto* control = nodeCast<ControlNode>(node);
    if (!control || control->isVisibleAndEnabled()) {
        const CArray<BaseNode*>& children = node->getChildren();
        for (uint32_t i = children.size(); i-- > 0;) {
            BaseNode* child = children[i];
            if (!(child->getMask() & CEvent::MaskMouse) && child->getNestedManagerCount() == 0)
                continue;
            if (ControlNode* taker = pressTakerIn(child, point))
                return taker;
        }
    }
    return control && control->isEnabled() && control->getNodeAt(point) ? control : nullptr;
}

} // namespace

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

GBuildingNode* GGameLevelScene::findPlaceAt(int32_t x, int32_t y) {
    updateAbsoluteTransformation();
    return findPlaceAtAsShown(x, y);
}

GBuildingNode* GGameLevelScene::findPlaceAtAsShown(int32_t x, int32_t y) {
    return nodeCast<GBuildingNode>(pressTakerAt(x, y));
}

ControlNode* GGameLevelScene::pressTakerAt(int32_t x, int32_t y) {
    return pressTakerIn(this, CVector3d(float(x), float(y), 0.0f));
}

bool GGameLevelScene::routeToChildren(int phase, CEvent* event) {
    // A press goes where the level's answer to it says; the control handles
    // it as any event it is offered (its hooks, the guide's among them,
    // first). The level itself handles a press after its children, as ever.
    if (event && event->getType() == CEventMouseLeftDown::TypeId && isVisibleAndEnabled()) {
        const auto* press = static_cast<const CEventMouseLeftDown*>(event);
        ControlNode* taker = pressTakerAt(press->getX(), press->getY());
        if (taker && taker != this) {
            const CRefHandle<ControlNode> keep = CRefHandle<ControlNode>::share(taker);
            if (taker->handleEvent(event))
                return true;
        }
    }
    return SceneNode::routeToChildren(phase, event);
}

CVector2di GGameLevelScene::clickPointOf(const GBuildingNode* place) {
    if (!place)
        return {};
    updateAbsoluteTransformation();
    return clickPointAsShown(place);
}

CVector2di GGameLevelScene::clickPointAsShown(const GBuildingNode* place) {
    if (!place)
        return {};
    CVector3d middle(place->getBounds().x * 0.5f, place->getBounds().y * 0.5f, 0.0f);
    place->getAbsoluteTransformation().transformPoint(middle);
    return {int(std::lround(middle.x)), int(std::lround(middle.y))};
}
