// The game messages the world's objects send the level: buildings built,
// repaired, destroyed and upgraded, tasks ended, features, trade, random
// events (breakdowns, letters, resources, weather) and the level's requests.

#include "engine/core/CUpdateScheduler.h"
#include "engine/core/MathUtils.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GLevelModifier.h"
#include "game/config/GNumberText.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelModifiers.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GGameLevelSceneParts.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/ILevelParts.h"

#include <cmath>

using namespace level_parts;

// ---------------------------------------------------------------------------
// Game messages

namespace {

// The place a building message (a feature message too) names; null for
// another message or a node that is no place.
GBuildingNode* messageBuilding(CEvent* event) {
    // Called for any message: only building messages name a place.
    auto* message = dynamic_cast<GBuildingMessage*>(event);
    // dynamic_cast yields null for any other message, and nodeCast yields null when the named node
    // is not a GBuildingNode, so every caller can test one pointer.
    return message ? nodeCast<GBuildingNode>(message->getBuildingNode()) : nullptr;
}

} // namespace

// Handles a finished build. The place's timers and train state start over and its task is cleared
// before the level is recalculated. A station gets its railway only after that. The active
// features and the walk grid are refreshed last, once the built place is in its final state.
bool GGameLevelScene::onBuildingCompleted(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (!building)
        return false;
    addHistory(ActionBuild, typeNameOf(building), building->getName(), 0);
    // A zero here also restarts the break guard that onBrokenBuildingEvent checks against
    // BreakGuardMs.
    building->setTimeSinceBuildOrRepair(0);
    building->setTrainCountdown(0);
    building->setNoTrainYet(true);
    building->setTask(GBuildingNode::TaskNone, nullptr);
    recalculate();
    recalculate();
    if (isStation(building->getType()))
        building->setRailRoad(showStationRailway(building));
    building->refreshActiveFeatures();
    rebuildWalkGrid();
    return false;
}

// Runs even when the message names no location. In that case, only the recalculation, the walk
// grid rebuild and the smoke blocking happen.
bool GGameLevelScene::onOnRoadLocationDone(CEvent* event) {
    // The handler table sends only this message here.
    auto* message = static_cast<GOnRoadLocationDoneMessage*>(event);
    GBuildingNode* location = messageBuilding(event);
    if (ILevelLocation* part = levelLocationOf(location)) {
        const GResourceMap& taken = message->getTaken();
        // A resource missing from the taken map counts as 0, so no history line is written for it.
        auto amount = [&taken](CName name) {
            auto found = taken.find(name);
            return found == taken.end() ? 0 : found->value;
        };
        const int materials = amount(materialsName());
        const int gold = amount(goldName());
        const CName type = typeNameOf(location);
        if (materials > 0)
            addHistory(ActionTakeOnRoadMaterials, type, location->getName(), materials);
        if (gold > 0)
            addHistory(ActionTakeOnRoadGold, type, location->getName(), gold);
        // The build line is always added, even when nothing was taken.
        addHistory(ActionBuild, type, location->getName(), 0);
        // A done location no longer takes hits, and its built state comes from its own part.
        location->setCanBeHit(false);
        setNodeState(location, part->getBuiltStateName());
    }
    recalculate();
    rebuildWalkGrid();
    blockHitsUnderSmoke();
    return false;
}

// getPreviousType is the type the place had before it was destroyed. That is the type the history
// records, the type whose station railway is removed, and the type whose build cost sets the pile.
bool GGameLevelScene::onBuildingDestroyed(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (!building)
        return false;
    const GBuildingConfig* previous = building->getPreviousType();
    if (previous)
        addHistory(ActionDestroy, previous->Name, building->getName(), 0);
    building->setTask(GBuildingNode::TaskNone, nullptr);
    recalculate();
    // Only a focused place posts a change, so that the open panel shows the destroyed state.
    if (building->isFocused())
        postBuildingChanged(building, building);
    building->setMayBreak(true);
    if (isStation(previous)) {
        hideStationRailway(building);
        building->setRailRoad(nullptr);
    }
    // AfterDestroyBonus is a percentage of the previous type's materials cost. No pile is made
    // when it is zero or less, when there is no configuration, or when there was no previous type.
    if (previous && m_levelConfiguration && m_levelConfiguration->AfterDestroyBonus > 0) {
        const double share = double(m_levelConfiguration->AfterDestroyBonus) / 100.0;
        auto found = previous->Build.Resources.find(materialsName());
        const int cost = found == previous->Build.Resources.end() ? 0 : found->value;
        // The rounding is half up. For example, a bonus of 30 on a cost of 25 gives 7.5, and
        // floor(8.0) makes a pile of 8. A cost of 1 at 30 gives 0.8, which rounds to 1. A result
        // of 0 makes no pile.
        const int pile = int(std::floor(double(cost) * share + 0.5));
        if (pile > 0) {
            GResourceMap resources;
            resources[materialsName()] = pile;
            static_cast<void>(createPile(building, pileTemplateName(), resources));
        }
    }
    return false;
}

// Makes an on-road location node under the locations node, or under the scene itself when there is
// none. The node must be both a GBuildingNode and an ILevelLocation; otherwise the function
// returns null and attaches nothing. When the objects configuration knows the template name, the
// pile takes that building type. The template name and the resources are set either way, and then
// the pile is attached to `building`.
GBuildingNode* GGameLevelScene::createPile(GBuildingNode* building, CName templateName, const GResourceMap& resources) {
    // Upcast: both arms of the choice as the node they are.
    BaseNode* parent = m_locationsNode ? m_locationsNode : static_cast<BaseNode*>(this);
    CRefHandle<BaseNode> node(CNodeFactory::getShared()->createNode(CStringW(u"GOnRoadLocationNode"),
                                                                    CObjectName(getContentName().owner(), CStringW())));
    auto* pile = nodeCast<GBuildingNode>(node.get());
    if (!pile || !pile->isKindOf(ILevelLocation::TypeId))
        return nullptr;
    // The pile joins the tree before it learns its scene and type, and it is attached to the
    // building only after its resources are filled.
    parent->addChild(pile);
    pile->setLevelScene(this);
    if (m_objectsConfiguration)
        if (GBuildingConfig* type = m_objectsConfiguration->findBuilding(templateName))
            pile->setType(type, false, false);
    pile->setTemplateName(templateName);
    pile->addResources(resources);
    attachPile(building, pile);
    return pile;
}

bool GGameLevelScene::onResourcesProduced(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (!building)
        return false;
    building->setTask(GBuildingNode::TaskNone, nullptr);
    recalculate();
    if (building->isFocused())
        postBuildingChanged(building, building);
    return false;
}

bool GGameLevelScene::onBuildingRepaired(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (!building)
        return false;
    // A repair restarts the same time-since-build clock as a build, so a repaired place is guarded
    // from breaking again at once.
    addHistory(ActionRepair, typeNameOf(building), building->getName(), 0);
    building->setTimeSinceBuildOrRepair(0);
    building->setTask(GBuildingNode::TaskNone, nullptr);
    recalculate();
    if (building->isFocused())
        postBuildingChanged(building, building);
    postStatsChanged();
    return false;
}

// The history line and the badge need a named building. The recalculation and the stats post run
// in every case.
bool GGameLevelScene::onUniqueUpgradeDone(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (building)
        addHistory(ActionUniqUpgrade, typeNameOf(building), building->getName(), 0);
    recalculate();
    postStatsChanged();
    if (building) {
        // A guests upgrade shows on the badge; an income upgrade hides the
        // badge (kind 3 is none) and shows on the income label's upgrade line.
        if (building->getUpgradeGuestsBonus() != 0)
            building->showBonusText(2, true);
        else if (building->getUpgradeIncomeBonus() != 0)
            building->showBonusText(3, true);
        // The income label's upgrade line is shown for every upgrade, whichever badge kind was
        // chosen above.
        building->showIncomeUpgrade();
    }
    return false;
}

bool GGameLevelScene::onTaskEnded(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (!building)
        return false;
    building->setTask(GBuildingNode::TaskNone, nullptr);
    recalculate();
    postStatsChanged();
    return false;
}

bool GGameLevelScene::onWorkersTrained(CEvent*) {
    recalculate();
    return false;
}

bool GGameLevelScene::onFeatureRecharging(CEvent*) {
    recalculate();
    return false;
}

bool GGameLevelScene::onFeatureActivated(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (building)
        addHistory(ActionFeatureActivate, typeNameOf(building), building->getName(), 0);
    recalculate();
    // The sound plays even when the message names no building.
    playCue(takeFeatureCue(), false);
    return false;
}

bool GGameLevelScene::onFeatureReady(CEvent* event) {
    GBuildingNode* building = messageBuilding(event);
    if (building)
        building->refreshActiveFeatures();
    recalculate();
    playCue(readyFeatureCue(), false);
    return false;
}

// When the focused place is a station, its income label shows the sale price and takes the money
// state. Any sale of gold is written to history, with empty names when nothing is focused.
bool GGameLevelScene::onResourceSold(CEvent* event) {
    // The handler table sends only this message here.
    auto* message = static_cast<GResourceTradeMessage*>(event);
    GBuildingNode* focused = getFocusedBuilding();
    if (focused && isStation(focused->getType())) {
        BaseNode* control = findInBuilding(focused, incomeControlName());
        if (auto* text = control ? nodeCast<TextNode>(control->findChild(textName(), 1)) : nullptr)
            text->setText(groupedNumber(message->getPrice()));
        setNodeState(focused, moneyName());
        setNodeState(focused, objectIncomeState());
    }
    if (message->getResource() == goldName())
        addHistory(ActionGoldSell, focused ? typeNameOf(focused) : CName(), focused ? focused->getName() : CName(),
                   message->getAmount());
    return false;
}

// Unlike a sale, a purchase shows the amount bought. The state it sets is named by the resource
// itself, and no history line is written.
bool GGameLevelScene::onResourceBought(CEvent* event) {
    // The handler table sends only this message here.
    auto* message = static_cast<GResourceTradeMessage*>(event);
    GBuildingNode* focused = getFocusedBuilding();
    if (focused && isStation(focused->getType())) {
        BaseNode* control = findInBuilding(focused, incomeControlName());
        if (auto* text = control ? nodeCast<TextNode>(control->findChild(textName(), 1)) : nullptr)
            text->setText(groupedNumber(message->getAmount()));
        setNodeState(focused, message->getResource());
        setNodeState(focused, objectIncomeState());
    }
    return false;
}

// Picks one operating place at random and breaks it. Every candidate must pass the level's
// filters, and the event is skipped when the level's modifiers forbid breaking.
bool GGameLevelScene::onBrokenBuildingEvent(CEvent* event) {
    // The handler table sends only this message here.
    auto* request = static_cast<GRandomEvent*>(event);
    const GLevelModifierValues* values = getModifierValues();
    if (!values || !values->CanBuildingsBroke)
        return true;
    CArray<GBuildingNode*> candidates;
    for (GBuildingNode* place : m_places) {
        const GBuildingConfig* type = place->getType();
        if (!type || !place->isOperating())
            continue;
        // A repeating event breaks only apartments; a one-time event can break any type.
        if (!request->isOneTime() && type->Kind != GBuildingType::Apartment)
            continue;
        // Places built or repaired less than BreakGuardMs ago are never chosen.
        if (place->getTimeSinceBuildOrRepair() < BreakGuardMs)
            continue;
        if (matchesEventFilters(place, request->getBuildingTypes(), request->getPlaceNames()))
            candidates.push_back(place);
    }
    if (candidates.empty())
        return true;
    playCue(brokenCue(), false);
    // The one-time flag is passed on with the broken state.
    candidates[drawIndex(candidates.size())]->setDamageState(GBuildingNode::DamageBroken, request->isOneTime());
    recalculate();
    routeStatsChanged();
    return true;
}

// Places a money letter on one apartment. The apartment must be built above level 0, operating,
// reachable and fully served, must have had no income for EventGuardMs, and must not already carry
// a letter.
bool GGameLevelScene::onLetterEvent(CEvent* event) {
    // The handler table sends only this message here.
    auto* request = static_cast<GLetterEvent*>(event);
    const GLevelModifierValues* values = getModifierValues();
    if (!values || !values->CanReceiveMoneyLetters)
        return true;
    CArray<GBuildingNode*> candidates;
    for (GBuildingNode* place : m_places) {
        const GBuildingConfig* type = place->getType();
        if (!type || !place->isOperating() || type->Level <= 0 || type->Kind != GBuildingType::Apartment ||
            !place->isReachable() || !place->hasRequiredServices() || place->getTimeSinceIncome() < EventGuardMs)
            continue;
        // A place is skipped when any letter already names it, so each building carries at most
        // one letter.
        bool carries = false;
        for (BaseNode* letter : m_letters)
            // A letter carries its record as user data, which a scene file may set to anything.
            if (auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData()); record && record->building == place)
                carries = true;
        if (!carries && matchesEventFilters(place, request->getBuildingTypes(), request->getPlaceNames()))
            candidates.push_back(place);
    }
    if (candidates.empty())
        return true;
    auto* manager = nodeCast<SceneManager>(getSceneManager<BaseNode>());
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    // Without the letter template, the event ends before any sound plays or any random number is
    // drawn.
    if (!collection || !collection->findTemplate(letterTemplateName()))
        return true;
    playCue(moneyLetterCue(), false);
    GBuildingNode* building = candidates[drawIndex(candidates.size())];
    const GFloatRange moneyRange = request->getMoneyRange();
    const GFloatRange waitRange = request->getWaitTimeRange();
    const float factor = drawFloat(moneyRange.min, moneyRange.max);
    // The building's own income: its type's with its place's luck, the
    // service bonuses and its unique upgrades.
    const int money = 100 * int(std::floor(double(building->getIncome()) * 0.01 * double(factor) + 1.0));
    // The wait time is drawn in its range and rounded to the nearest whole number.
    const int waiting = int(std::floor(drawFloat(waitRange.min, waitRange.max) + 0.5f));

    BaseNode* letter = cloneTemplate(letterTemplateName(), building);
    if (!letter)
        return true;
    // The record holds the sum, the wait and the building, and the letter keeps it as its user
    // data. This is what the carrying check above reads back.
    CRefHandle<GLetterRecord> record(new GLetterRecord(money, waiting, building));
    letter->setVisible(true);
    letter->setUserData(record.get());
    placeLetter(letter, building);
    setNodeState(letter, level_parts::appearState());
    // m_letters holds raw pointers, so the list takes its own reference here.
    letter->addRef();
    m_letters.push_back(letter);
    building->setWantFocus(false);
    if (auto* text = nodeCast<TextNode>(letter->findChild(textName(), 1)))
        text->setText(moneyText(money));
    setLetterProgress(letter, 0.0f);
    return true;
}

// Makes a random resource pile by one producing place whose random resource template matches the
// event's template. That place must be built above level 0, reachable, served and operating, and
// its random resource timer must have reached EventGuardMs.
bool GGameLevelScene::onResourcesEvent(CEvent* event) {
    // The handler table sends only this message here.
    auto* request = static_cast<GResourcesEvent*>(event);
    if (!m_locationsNode)
        return false;
    CArray<GBuildingNode*> candidates;
    for (GBuildingNode* place : m_places) {
        const GBuildingConfig* type = place->getType();
        if (!type || type->Level <= 0 || type->Kind != GBuildingType::Produce || !place->isReachable() ||
            !place->hasRequiredServices() || !place->isOperating() || place->getRandomResourceTimer() < EventGuardMs)
            continue;
        // The pile comes by a building that makes that kind itself: planks by
        // a lumber mill, nuggets by a gold mine, so that the player sees
        // which building made it.
        if (type->RandomResource.Template != request->getTemplate())
            continue;
        if (matchesEventFilters(place, request->getBuildingTypes(), request->getPlaceNames()))
            candidates.push_back(place);
    }
    if (candidates.empty())
        return true;
    GBuildingNode* building = candidates[drawIndex(candidates.size())];
    // Only the drawn place is checked here. If it cannot spawn, the event yields nothing, even
    // when another candidate could have spawned.
    if (!building->canSpawnRandomResource())
        return true;
    GResourceMap resources;
    for (const auto& entry : request->getResourceRanges())
        resources[entry.key] = drawInt(entry.value.min, entry.value.max);
    static_cast<void>(createPile(building, request->getTemplate(), resources));
    return true;
}

// One flag drives four things: the scene pause, the tutorial pause, every random event, and the
// scene scheduler.
bool GGameLevelScene::onPauseRequest(CEvent* event) {
    // The handler table sends only this message here.
    const bool pause = static_cast<GPauseRequestMessage*>(event)->getPause();
    m_paused = pause;
    m_tutorialPause = pause;
    if (m_levelConfiguration)
        m_levelConfiguration->getRandomEvents()->setAllPaused(pause);
    stopSceneScheduler(pause);
    return true;
}

// A modifier that already exists takes the new value. An unknown, non-empty name creates a
// modifier and stores it, provided creation succeeds. An empty name changes nothing, but the level
// is recalculated in every case.
bool GGameLevelScene::onLevelModifierRequest(CEvent* event) {
    // The handler table sends only this message here.
    auto* request = static_cast<GLevelModifierRequestMessage*>(event);
    const CName name = request->getModifier();
    if (auto found = m_levelModifiers.find(name); found != m_levelModifiers.end()) {
        found->value->setValue(request->getModifierValue());
    } else if (name != CName()) {
        CRefHandle<GLevelModifier> modifier(createLevelModifier(CStringW(name.str())));
        if (modifier) {
            modifier->setValue(request->getModifierValue());
            m_levelModifiers[name] = modifier;
        }
    }
    recalculate();
    return true;
}

// Calls countFound once for each matching place, so the query learns how many there are, not only
// whether one exists.
bool GGameLevelScene::onBuildingExistsQuery(CEvent* event) {
    // The handler table sends only this message here.
    auto* query = static_cast<GBuildingExistsQueryMessage*>(event);
    // A building the workers still build does not stand yet; names of
    // places, when given, say where it must stand.
    const CArray<CName>& places = query->getPlaceNames();
    for (GBuildingNode* place : m_places) {
        const GBuildingConfig* type = place->getType();
        if (type && contains(query->getBuildingTypes(), type->Name) &&
            place->getTaskKind() != GBuildingNode::TaskBuild && (places.empty() || contains(places, place->getName())))
            query->countFound();
    }
    return true;
}

bool GGameLevelScene::onWeatherEffect(CEvent* event) {
    // Without a weather node, the event changes nothing and plays no sound.
    if (!m_weatherNode)
        return true;
    // The handler table sends only this message here.
    const GIntRange range = static_cast<GWeatherEffectEvent*>(event)->getDurationTimeRange();
    m_weatherNode->setEnabled(true);
    // Showers in a row add up, to the longest time there is.
    m_weatherTimeLeft = addSaturated(m_weatherTimeLeft, drawInt(range.min, range.max));
    const GlobalConfig* global = getGlobalConfig();
    // The rain sound plays only when the level's setting index is 0; the weather node is enabled
    // regardless.
    if (global && global->levelSettingIndex(m_levelNumber) == 0)
        playCue(rainCue(), true);
    return true;
}
