// The level's totals (income, guests, happiness and their possible values),
// its tick every 20 ms (the day, the letters, the trains, the weather) and
// the evaluation of the objectives groups.

#include "engine/core/CRandom.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/GLevelModifier.h"
#include "game/config/GObjective.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelModifiers.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GGameLevelSceneParts.h"
#include "game/world/GTownHallOperations.h"
#include "game/world/ILevelParts.h"
#include "game/world/IWorkerDispatch.h"

#include <cmath>
#include <cstdint>

using namespace level_parts;

// ---------------------------------------------------------------------------
// Totals

void GGameLevelScene::recalculate() {
    LevelConfiguration* configuration = m_levelConfiguration.get();
    if (!configuration || !m_objectsConfiguration)
        return;
    // 1. Totals from the start.
    m_income = 0.0f;
    m_goldIncome = 0;
    m_possibleIncome = 0.0f;
    m_guests = 0;
    m_possibleGuests = 0;
    m_happiness = configuration->InitHappiness;
    m_possibleHappiness = 0;

    // 2, 3. The modifiers in force: the level's own, the run-time ones, then
    // those of the operating buildings and their active features.
    GLevelModifierValues& values = configuration->ModifierValues;
    values.reset();
    configuration->Modifiers->applyAll(values);
    for (const auto& entry : m_levelModifiers)
        entry.value->apply(values);
    for (GBuildingNode* place : m_places) {
        const GBuildingConfig* type = place->getType();
        if (!type || !place->isOperating() || type->Level == 0)
            continue;
        if (type->Modifiers)
            type->Modifiers->applyAll(values);
        if (GActiveFeatureList* features = place->getFeatures()) {
            for (uint32_t i = 0; i < features->size(); ++i) {
                const GActiveFeature* feature = features->get(i);
                if (feature && feature->getState() == GActiveFeature::Active && feature->Modifiers)
                    feature->Modifiers->applyAll(values);
            }
        }
    }

    // 4. Breakdowns switched off: broken buildings mend at once.
    if (!values.CanBuildingsBroke)
        for (GBuildingNode* place : m_places)
            if (place->getDamageState() == GBuildingNode::DamageBroken)
                place->setDamageState(GBuildingNode::DamageNone, true);

    // 5. The bonuses the service buildings give the places they serve.
    for (GBuildingNode* place : m_places)
        place->updateServiceBonuses();

    // 6, 7. What the places bring, and what they would.
    for (GBuildingNode* place : m_places) {
        const GBuildingConfig* type = place->getType();
        if (!type || type->Level == 0 || !place->isVisible() || !place->isEnabled())
            continue;
        const float income = place->getIncome();
        const int guests = place->getGuests();
        const int happiness = place->getHappiness();
        if (place->isOperating() && place->isReachable() && place->hasRequiredServices()) {
            m_income += income;
            m_guests += guests;
            m_happiness += happiness;
        } else {
            m_possibleIncome += income;
            m_possibleGuests += guests;
            m_possibleHappiness += happiness;
        }
    }
    m_possibleGuests += m_guests;
    // InitHappiness counts once: it is part of the happiness added here.
    m_possibleHappiness += m_happiness;
    m_possibleIncome += m_income;

    // 8 to 11.
    postStatsChanged();
    checkObjectives();
    rebuildWalkGrid();
    markStationPlaces();
    markThingsInTheWay();
}

const GBuildingConfig* GGameLevelScene::stationStillToBuild() const {
    const GBuildingConfig* station =
        m_objectsConfiguration ? m_objectsConfiguration->findBuilding(stationTypeName()) : nullptr;
    for (const GBuildingNode* place : m_places)
        if (isStation(place->getType()))
            return nullptr;
    return station;
}

void GGameLevelScene::markStationPlaces() {
    // Once a station stands (or goes up), the trains have their stop: the
    // other places need not say they could be one.
    const GBuildingConfig* station = stationStillToBuild();
    const IWorkerDispatch* townHall = workerDispatchOf(m_townHall);
    const bool wanted = station && townHall;
    // The sign marks where the town hall takes the station now, once enough
    // money, materials and workers come in, or once the road to the place is
    // cleared: a place cut off wears the no-entry sign beside it.
    for (GBuildingNode* place : m_places) {
        const GRefusal refusal = wanted ? buildRefusalPastRoad(*townHall, place, station) : GRefusal::Unavailable;
        place->showStationMark(refusal == GRefusal::None || waitsForStock(refusal));
    }
}

bool GGameLevelScene::stageAsksFor(CName name) const {
    const ObjectivesGroup* group =
        m_levelConfiguration && m_groupIndex >= 0 ? m_levelConfiguration->getGroup(uint32_t(m_groupIndex)) : nullptr;
    for (uint32_t i = 0; group && i < group->size(); ++i) {
        const GObjective* objective = group->get(i);
        if (const auto* typed = dynamic_cast<const GObjectiveHaveTypedBuildingsCount*>(objective)) {
            if (contains(typed->BuildingTypes, name))
                return true;
        } else if (const auto* each = dynamic_cast<const GObjectiveHaveEachTypeBuildingsCount*>(objective)) {
            if (contains(each->BuildingTypes, name))
                return true;
        }
    }
    return false;
}

void GGameLevelScene::markThingsInTheWay() {
    m_roadBlocks = RoadBlocks();
    const IWorkerDispatch* townHall = workerDispatchOf(m_townHall);
    if (!townHall || !m_objectsConfiguration)
        return;
    CArray<GBuildingNode*> inTheWay;
    auto blockingOf = [&](GBuildingNode* place, CArray<GBuildingNode*>& out) {
        out.clear();
        for (GBuildingNode* location : findBlockingLocations(place))
            if (out.indexOf(location) < 0)
                out.push_back(location);
    };
    CArray<GBuildingNode*> blocking;
    // The player's buildings cut off.
    for (GBuildingNode* place : m_places) {
        const GBuildingConfig* type = place->getType();
        if (place == m_townHall || !type || type->Level <= 0 || !place->isVisible() || place->isReachable())
            continue;
        if (m_roadBlocks.cutOffCount++ == 0)
            m_roadBlocks.cutOff = place;
        blockingOf(place, blocking);
        for (GBuildingNode* location : blocking)
            if (inTheWay.indexOf(location) < 0)
                inTheWay.push_back(location);
    }
    // The station the stage asks for, where it may stand only past them: the
    // way that needs the fewest of them cleared.
    const GBuildingConfig* station = stationStillToBuild();
    const bool wanted = station && stageAsksFor(station->Name);
    CArray<GBuildingNode*> fewest;
    bool reached = false;
    for (GBuildingNode* place : m_places) {
        if (!wanted)
            break;
        const GRefusal now = buildRefusal(*townHall, place, station);
        reached = reached || now == GRefusal::None || waitsForStock(now);
        const GRefusal past = buildRefusalPastRoad(*townHall, place, station);
        if (now != GRefusal::Unreachable || !(past == GRefusal::None || waitsForStock(past)))
            continue;
        blockingOf(place, blocking);
        if (!blocking.empty() && (fewest.empty() || blocking.size() < fewest.size()))
            fewest = blocking;
    }
    if (!reached && !fewest.empty()) {
        m_roadBlocks.stationCutOff = true;
        for (GBuildingNode* location : fewest)
            if (inTheWay.indexOf(location) < 0)
                inTheWay.push_back(location);
    }
    for (GBuildingNode* location : m_locations)
        if (ILevelLocation* part = levelLocationOf(location))
            part->setInTheWay(inTheWay.indexOf(location) >= 0);
}

void GGameLevelScene::postBuildingChanged(BaseNode* building, BaseNode* other) {
    CRefHandle<GBuildingChangedMessage> message(new GBuildingChangedMessage(building, other));
    postToLevelParent(this, message.get());
}

void GGameLevelScene::postStatsChanged() {
    CRefHandle<GLevelStatsChangedMessage> message(new GLevelStatsChangedMessage);
    postToLevelParent(this, message.get());
}

void GGameLevelScene::routeStatsChanged() {
    CRefHandle<GLevelStatsChangedMessage> message(new GLevelStatsChangedMessage);
    static_cast<void>(routeToParent(HandleThenParent, message.get()));
}

void GGameLevelScene::addHistory(int action, CName typeName, CName placeName, int amount) {
    GHistoryRecord record;
    record.kind = action;
    record.typeName = typeName;
    record.placeName = placeName;
    record.amount = amount;
    m_history.push_back(record);
}

void GGameLevelScene::payTownHall(CName name, int amount) {
    if (m_townHall && amount != 0)
        m_townHall->addResource(name, amount);
}

// ---------------------------------------------------------------------------
// The level tick

uint32_t GGameLevelScene::drawIndex(uint32_t count) {
    CRandom* generator = engineRandom();
    return count == 0 ? 0 : (generator ? generator->nextFast() % count : 0);
}

bool GGameLevelScene::update(uint32_t elapsed) {
    if (m_paused || m_randomEventsPaused)
        return true;
    const int dt = int(elapsed);
    m_groupElapsed += dt;
    m_levelTime += dt;
    m_dayTime += float(dt) * 0.001f;

    tickLetters(elapsed);

    // A day length of 0 or below has no day end (it would pay every tick).
    bool dayEnded = false;
    if (m_levelConfiguration && m_levelConfiguration->DayLength > 0 &&
        m_dayTime >= float(m_levelConfiguration->DayLength)) {
        dayEnded = true;
        if (m_income > 0.0f)
            playCue(incomeCue(), false);
        m_dayTime = 0.0f;
        payTownHall(moneyName(), int(std::floor(m_income + 0.5f)));
        payTownHall(goldName(), m_goldIncome);
        CRefHandle<GIncomeCollectedMessage> message(new GIncomeCollectedMessage);
        postToLevelParent(this, message.get());
    }

    callTrain();

    if (dayEnded) {
        recalculate();
        postStatsChanged();
    }

    if (m_weatherNode && m_weatherTimeLeft > 0) {
        m_weatherTimeLeft -= dt;
        if (m_weatherTimeLeft <= 0) {
            m_weatherNode->setEnabled(false);
            // The rain is heard only while it falls.
            stopCue(rainCue());
        }
    }
    return true;
}

void GGameLevelScene::tickLetters(uint32_t elapsed) {
    uint32_t i = 0;
    while (i < m_letters.size()) {
        BaseNode* letter = m_letters[i];
        // A letter carries its record as user data, which a scene file may set to anything.
        auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData());
        if (record) {
            record->elapsed += int(elapsed);
            if (record->elapsed < record->waitingTime && record->building && record->building->isOperating()) {
                setLetterProgress(letter, float(record->elapsed) / float(record->waitingTime));
                ++i;
                continue;
            }
            // A player pressing its house (the button down on it, or the
            // click under way) takes the letter when the click lands,
            // whatever befell the house meanwhile: it waits for the click.
            if (record->building && (record->building->isPressed() || record->building->isClickLatched())) {
                ++i;
                continue;
            }
        }
        endLetter(i, disappearState());
    }
}

void GGameLevelScene::endLetter(uint32_t index, CName state) {
    BaseNode* letter = m_letters[index];
    // A letter carries its record as user data, which a scene file may set to anything.
    if (auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData()); record && record->building) {
        record->building->setTimeSinceIncome(0);
        record->building->setWantFocus(true);
    }
    setNodeState(letter, state);
    m_letters[index] = m_letters.back();
    m_letters.pop_back();
    letter->release();
}

void GGameLevelScene::callTrain() {
    CArray<GBuildingNode*> candidates;
    m_railway.collectWaitingStations(m_places, candidates);
    // A station the train turns down (no rails at its place) passes its turn
    // to another waiting one; it keeps waiting itself.
    while (!candidates.empty()) {
        const uint32_t drawn = drawIndex(candidates.size());
        if (assignTrain(candidates[drawn]) || !m_railway.hasIdleTrain())
            return;
        candidates[drawn] = candidates.back();
        candidates.pop_back();
    }
}

// ---------------------------------------------------------------------------
// Objectives

// A group start and a group completion recalculate the level, and every
// recalculation evaluates the objectives again. Evaluating from within would
// complete a group twice (the inner call completes it, then the outer one
// finishes its own evaluation of the same group) and go one level deeper per
// group that is complete when it starts; so a call made during an evaluation
// only asks for another pass of the loop here.
void GGameLevelScene::checkObjectives() {
    if (m_checkingObjectives) {
        m_objectivesRecheck = true;
        return;
    }
    m_checkingObjectives = true;
    do {
        m_objectivesRecheck = false;
        evaluateObjectivesGroup();
    } while (m_objectivesRecheck);
    m_checkingObjectives = false;
}

void GGameLevelScene::evaluateObjectivesGroup() {
    LevelConfiguration* configuration = m_levelConfiguration.get();
    if (!m_objectivesActive || !configuration || m_groupComplete)
        return;
    if (m_groupIndex < 0) {
        m_groupIndex = 0;
        if (configuration->getGroupCount() > 0)
            startGroup(0);
    }
    const uint32_t count = configuration->getGroupCount();
    if (uint32_t(m_groupIndex) >= count)
        return;
    const ObjectivesGroup* group = configuration->getGroup(uint32_t(m_groupIndex));
    m_groupComplete = true;
    if (!group->isComplete(m_objectiveView)) {
        m_groupComplete = false;
        return;
    }
    CRefHandle<GObjectivesGroupCompletedMessage> completed(new GObjectivesGroupCompletedMessage(
        m_groupIndex, group->Time, group->Score, m_groupElapsed / 1000, CString(group->Tutorial)));
    if (uint32_t(m_groupIndex) + 1 >= count) {
        // The last group: the level is complete and stays so.
        postToLevelParent(this, completed.get());
        onGroupCompleted(completed.get());
        CRefHandle<GGameMessage> done(new GGameMessage(1));
        postToLevelParent(this, done.get());
        return;
    }
    routeStatsChanged();
    postToLevelParent(this, completed.get());
    onGroupCompleted(completed.get());
    ++m_groupIndex;
    m_groupChanged = true;
    m_groupComplete = false;
    m_history.clear();
    startGroup(uint32_t(m_groupIndex));
}

void GGameLevelScene::startGroup(uint32_t index) {
    const ObjectivesGroup* group = m_levelConfiguration->getGroup(index);
    if (!group)
        return;
    CRefHandle<GObjectivesGroupStartedMessage> started(
        new GObjectivesGroupStartedMessage(int(index), group->Time, group->Score, CString(group->Tutorial)));
    postToLevelParent(this, started.get());
    onGroupStarted(started.get());
    m_groupElapsed = 0;
}

bool GGameLevelScene::onGroupStarted(GObjectivesGroupStartedMessage* message) {
    // The group it starts is the one under way.
    m_groupIndex = message->getGroupIndex();
    const CName group(CString("Group") + (message->getGroupIndex() + 1));
    if (auto found = m_locationGroups.find(group); found != m_locationGroups.end()) {
        CArray<GBuildingNode*> members = found->value;
        found->value.clear();
        for (GBuildingNode* location : members) {
            m_locations.push_back(location);
            location->setEnabled(true);
            location->setVisible(true);
            location->setCanBeHit(true);
            if (ILevelLocation* part = levelLocationOf(location)) {
                part->refreshReachability();
                part->startAppear();
            }
        }
    }
    if (auto found = m_groupDecorations.find(group); found != m_groupDecorations.end()) {
        for (BaseNode* node : found->value) {
            node->setVisible(true);
            node->setCanBeHit(false);
            setNodeState(node, level_parts::appearState());
        }
    }
    // The clock and the random events wait for the player's first click of
    // the level, as its first stage begins; a later stage begins while the
    // town runs, and nothing on the screen would ask for that click.
    if (message->getGroupIndex() == 0)
        setRandomEventsPaused(true);
    recalculate();
    return true;
}

bool GGameLevelScene::onGroupCompleted(GObjectivesGroupCompletedMessage* message) {
    if (m_levelConfiguration) {
        m_groupResults.push_back(message->isInTime(m_levelConfiguration->IsClockOn) ? 1 : 0);
    }
    recalculate();
    return true;
}
