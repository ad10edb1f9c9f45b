// The level start: the places and locations take their types, the
// town hall its walkers and store, the trains their pool; and what the
// level does while it runs to pause, hover, block hits under smoke and find
// the places a random event may pick.

#include "engine/core/CLog.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GLevelModifier.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelModifiers.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GPolygonNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GGameLevelSceneParts.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/ILevelParts.h"

#include <cstdint>

using namespace level_parts;

// ---------------------------------------------------------------------------
// Level start

void GGameLevelScene::setTabsConfiguration(TabsConfiguration* configuration) {
    m_tabsConfiguration = CRefHandle<TabsConfiguration>::share(configuration);
}

void GGameLevelScene::setBuildingsConfiguration(ObjectsConfiguration* configuration) {
    m_objectsConfiguration = CRefHandle<ObjectsConfiguration>::share(configuration);
}

// Typing the places and locations needs the buildings configuration set first: without it only the
// town hall, trains, objectives groups and station railways below are set up.
void GGameLevelScene::setLevelConfiguration(LevelConfiguration* configuration) {
    m_levelConfiguration = CRefHandle<LevelConfiguration>::share(configuration);
    ObjectsConfiguration* objects = m_objectsConfiguration.get();
    if (configuration && objects) {
        // Each place's number is its index, while the warning counts from 1: the place at index 0
        // is logged as place 1.
        for (uint32_t i = 0; i < m_places.size(); ++i) {
            GBuildingNode* place = m_places[i];
            place->setPlaceNumber(int(i));
            place->setLevelScene(this);
            CName templateName = place->getTemplateName();
            // A place with no template takes the building-place type and starts hidden and
            // disabled. Otherwise its visibility decides its enabled state: hidden places are
            // disabled, visible ones enabled.
            if (templateName == CName()) {
                templateName = buildingPlaceName();
                place->setVisible(false);
                place->setEnabled(false);
            } else if (!place->isVisible()) {
                place->setEnabled(false);
            } else if (!place->isEnabled()) {
                place->setEnabled(true);
            }
            GBuildingConfig* type = objects->findBuilding(templateName);
            if (!type) {
                // A place the level names a building for that does not exist
                // stays hidden: say so, the level may be unplayable.
                CLog::instance()->log((CString("Wrong building template detected on place ") + (int(i) + 1)) + ": " +
                                          templateName.str(),
                                      CLog::Warning);
                // An unknown template falls back to the building-place type, and the place is
                // hidden and disabled as if it had none.
                type = objects->findBuilding(buildingPlaceName());
                place->setEnabled(false);
                place->setVisible(false);
            }
            place->setType(type, false, false);
            // A unique building the level's scene places stands there as a
            // ruin, to be restored for its build cost; one built from the
            // list stands finished. Forced: the places' reachability is
            // found only once the walk grid is built, after this.
            if (type->Kind == GBuildingType::Uniq)
                place->setDamageState(GBuildingNode::DamageRestore, true);
        }
        // Every place has its type: the service buildings standing from the
        // start claim the places they serve, the first one keeping a place.
        for (GBuildingNode* place : m_places)
            place->claimServedBuildings();

        // Returns false both for an empty template name, which is never looked up, and for a name
        // the buildings configuration does not know. The type is set only when found.
        auto takeType = [objects](GBuildingNode* location) {
            GBuildingConfig* type =
                location->getTemplateName() == CName() ? nullptr : objects->findBuilding(location->getTemplateName());
            if (type)
                location->setType(type, false, false);
            return type != nullptr;
        };
        for (GBuildingNode* location : m_locations) {
            location->setLevelScene(this);
            if (!takeType(location)) {
                // Only named but unknown templates are logged. An unnamed location is hidden,
                // disabled and made unhittable without a warning.
                if (location->getTemplateName() != CName())
                    CLog::instance()->log(CString("Wrong template detected on the place by the road ") +
                                              location->getName().str() + ": " + location->getTemplateName().str(),
                                          CLog::Warning);
                location->setEnabled(false);
                location->setVisible(false);
                location->setCanBeHit(false);
            }
        }
        // Locations held in groups are typed now but all start hidden, disabled and unhittable.
        // onGroupStarted moves the members of "Group<n>" into m_locations and shows them when that
        // stage begins.
        for (auto& group : m_locationGroups) {
            for (GBuildingNode* location : group.value) {
                location->setLevelScene(this);
                static_cast<void>(takeType(location));
                location->setEnabled(false);
                location->setVisible(false);
                location->setCanBeHit(false);
            }
        }
        // Group decorations stay hidden until onGroupStarted shows the matching group with its
        // appear state; they are never made hittable.
        for (auto& group : m_groupDecorations) {
            for (BaseNode* node : group.value) {
                node->setVisible(false);
                node->setCanBeHit(false);
            }
        }
    }
    if (configuration) {
        // When the town hall node has no town-hall part, no workers, stagecoaches or guides are
        // spawned, but the starting resources below are still added.
        if (ILevelTownHall* townHall = levelTownHallOf(m_townHall)) {
            townHall->spawnWorkers(configuration->InitWorkersCount);
            townHall->spawnStagecoaches(StagecoachCount);
            townHall->spawnGuides(GuideCount);
        }
        if (m_townHall) {
            for (const auto& entry : configuration->InitResources)
                m_townHall->addResource(entry.key, entry.value);
            if (ILevelTownHall* townHall = levelTownHallOf(m_townHall))
                townHall->refreshWorkerPoint();
        }
        // A null train record makes spawnTrainPool look the record up by the train template name.
        spawnTrainPool(TrainPoolSize, nullptr);
        // Every objectives group is reset, so evaluation starts from a clean group whatever
        // earlier state it held.
        for (uint32_t g = 0; g < configuration->getGroupCount(); ++g)
            configuration->getGroup(g)->resetAll();
        // update adds elapsed seconds to the day clock and pays the day's income once it reaches
        // DayLength.
        m_dayTime = 0.0f;
        m_happiness = configuration->InitHappiness;
    }
    // Runs with or without a configuration: each place refreshes its active features, and each
    // station gets its railway shown and stored.
    for (GBuildingNode* place : m_places) {
        place->refreshActiveFeatures();
        if (isStation(place->getType()))
            place->setRailRoad(showStationRailway(place));
    }
}

void GGameLevelScene::setUpdating(bool updating) {
    // A tutorial pause blocks only resuming: a request to stop always stops the scheduler, and a
    // request to run while paused changes nothing.
    if (updating && m_tutorialPause)
        return;
    stopSceneScheduler(!updating);
}

void GGameLevelScene::stopSceneScheduler(bool stop) {
    CUpdateScheduler* scheduler = getSceneScheduler();
    if (!scheduler)
        return;
    scheduler->setEnabled(!stop);
    // A stopped scheduler is kept so resumeStoppedScheduler can enable it again, and running
    // clears the handle. With no scheduler nothing changes, including the kept handle.
    m_stoppedScheduler = stop ? CRefHandle<CUpdateScheduler>::share(scheduler) : CRefHandle<CUpdateScheduler>();
}

void GGameLevelScene::resumeStoppedScheduler() {
    // The scheduler outlives the level (the overlay's): a level left while
    // paused must not leave it stopped for the next one.
    if (m_stoppedScheduler)
        m_stoppedScheduler->setEnabled(true);
    m_stoppedScheduler.reset();
}

void GGameLevelScene::setRandomEventsPaused(bool paused) {
    if (m_levelConfiguration)
        m_levelConfiguration->getRandomEvents()->setAllPaused(paused);
    // The flag is set even without a level configuration, and update returns at once while it is
    // set, so it freezes the whole tick and not only the events.
    m_randomEventsPaused = paused;
}

GBuildingNode* GGameLevelScene::getFocusedBuilding() const {
    if (!m_buildingsNode)
        return nullptr;
    GBuildingNode* child = placeOfNode(m_buildingsNode->getFocusedChild());
    // The focused child counts only when it resolves to a place that still reports itself focused.
    return child && child->isFocused() ? child : nullptr;
}

int GGameLevelScene::getGroupTimeMs() const {
    if (!m_levelConfiguration || m_groupIndex < 0)
        return 0;
    const ObjectivesGroup* group = m_levelConfiguration->getGroup(uint32_t(m_groupIndex));
    // Group time is held in seconds: a Time of 90 gives 90000 ms. Before the first group starts,
    // the index is below 0 and the result is 0.
    return group ? group->Time * 1000 : 0;
}

int GGameLevelScene::getObjectivesGroupCount() const {
    return m_levelConfiguration ? int(m_levelConfiguration->getGroupCount()) : 0;
}

void GGameLevelScene::removeOnRoadLocation(const BaseNode* location) {
    for (uint32_t i = 0; i < m_locations.size(); ++i) {
        if (m_locations[i] == location) {
            // Swap-remove: the last location fills the gap, so the order of m_locations is not
            // kept. Only the first match goes, and an absent location leaves the list unchanged.
            m_locations[i] = m_locations.back();
            m_locations.pop_back();
            return;
        }
    }
}

// Calls onHoverChanged again on whatever is hovered now, both visible enabled locations and the
// random resource piles of visible enabled places, so their hover look follows any change in their
// state.
void GGameLevelScene::refreshHoverStates() {
    for (GBuildingNode* location : m_locations)
        if (location->isVisible() && location->isEnabled() && location->isHovered())
            location->onHoverChanged();
    for (GBuildingNode* place : m_places) {
        if (!place->isVisible() || !place->isEnabled())
            continue;
        for (const auto& entry : place->getRandomResources())
            if (auto* pile = nodeCast<ControlNode>(nodeOf(entry)); pile && pile->isHovered())
                pile->onHoverChanged();
    }
}

void GGameLevelScene::blockHitsUnderSmoke() {
    // Smoke is taken only from visible, enabled locations whose work is not Done, and only from
    // children with the smoke name that are polygon nodes.
    CArray<GPolygonNode*> smokes;
    for (GBuildingNode* location : m_locations) {
        const ILevelLocation* part = levelLocationOf(location);
        if (!location->isVisible() || !location->isEnabled() || (part && part->getWorkState() == ILevelLocation::Done))
            continue;
        for (BaseNode* child : location->getChildren())
            if (child->getName() == smokeName())
                if (auto* polygon = nodeCast<GPolygonNode>(child))
                    smokes.push_back(polygon);
    }
    auto covered = [&smokes](const BaseNode* object, const CVector2d& centre) {
        for (GPolygonNode* smoke : smokes) {
            const BaseNode* owner = smoke->getParent();
            // A location's own smoke never blocks it, and a smoke with no parent is ignored.
            if (!owner || owner == object)
                continue;
            // The centre is turned into the polygon's local space by subtracting the smoke's
            // offset and its owner's position. Example: centre (300,200), owner (250,150) and
            // smoke (10,20) give the test point (40,30).
            const CVector2d point = centre - position2d(smoke) - position2d(owner);
            if (smoke->containsPoint(point.x, point.y))
                return true;
        }
        return false;
    };
    for (GBuildingNode* location : m_locations) {
        if (!location->isVisible() || !location->isEnabled())
            continue;
        // Unlike a place, a location's centre subtracts its pivot. Example: position (100,50),
        // half bounds (40,30) and pivot (40,60) give (100,20).
        const CVector2d centre = position2d(location) + halfBounds(location) - location->getPivotPoint();
        location->setCanBeHit(!covered(location, centre));
    }
    for (GBuildingNode* place : m_places) {
        if (!place->isVisible() || !place->isEnabled())
            continue;
        const CVector2d centre = position2d(place) + halfBounds(place);
        place->setCanBeHit(!covered(place, centre));
    }
}

bool GGameLevelScene::matchesEventFilters(const GBuildingNode* place, const CArray<CName>& typeNames,
                                          const CArray<CName>& placeNames) {
    if (!place)
        return false;
    // An empty filter list matches everything, and both filters must pass: with no type names and
    // the place names ["A"], only the place named A matches.
    return (typeNames.empty() || contains(typeNames, typeNameOf(place))) &&
           (placeNames.empty() || contains(placeNames, place->getName()));
}

BaseNode* GGameLevelScene::cloneTemplate(CName name, BaseNode* parent) const {
    auto* manager = nodeCast<SceneManager>(getSceneManager<BaseNode>());
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* source = collection ? collection->findTemplate(name) : nullptr;
    // Gives null when the scene manager, its template collection, the named template or the parent
    // is missing.
    if (!source || !parent)
        return nullptr;
    return source->clone(parent, manager);
}

void GGameLevelScene::spawnTrainPool(int count, GTrainConfig* config) {
    auto* manager = nodeCast<SceneManager>(getSceneManager<BaseNode>());
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* source = collection ? collection->findTemplate(trainTemplateName()) : nullptr;
    // Without the train template no trains are spawned, and nothing is logged.
    if (!source)
        return;
    GTrainConfig* record = config;
    if (!record && m_objectsConfiguration)
        record = m_objectsConfiguration->findTrain(trainTemplateName());
    m_railway.spawnTrainPool(count, source, m_trainLayer.get(), manager, record, this);
}

bool GGameLevelScene::assignTrain(GBuildingNode* station) { return m_railway.assignTrain(station); }

GRailRoadNode* GGameLevelScene::showStationRailway(GBuildingNode* station) {
    // The railway is laid out against the scene's width, taken from the x of its bounds.
    return m_railway.showStationRailway(station, m_places, getBounds().x);
}

void GGameLevelScene::hideStationRailway(GBuildingNode* place) { m_railway.hideStationRailway(place, m_places); }

void GGameLevelScene::clearLevelModifiers() { m_levelModifiers.clear(); }
