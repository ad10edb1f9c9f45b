#include "tools/autoplay/AutoPlayer.h"

#include "engine/core/CLog.h"
#include "engine/core/MathUtils.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GAmountObjectives.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GProduceItemConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/ServeArea.h"
#include "game/play/GPlayFigures.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GTrainNode.h"
#include "game/world/ILevelParts.h"
#include "game/world/IPlayLevel.h"
#include "tools/autoplay/AutoPlayWorld.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

// Game time without a new action after which a level is given up: without
// income, and in any case.
constexpr uint64_t kPatienceMs = 5 * 60 * 1000;
constexpr uint64_t kLongPatienceMs = 20 * 60 * 1000;
// A sum to save that the day's income brings within this many days is
// waited for rather than spent on raising the income.
constexpr float kSavingDays = 3.0f;

CName name(const char* text) { return CName(text); }

bool contains(const CArray<CName>& names, CName name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string text(CName name) { return name.str().c_str(); }

// The money and materials an action costs, as one figure to compare by.
double price(const GResourceMap& cost) {
    double total = 0.0;
    for (const auto& entry : cost)
        total += entry.key == name("Materials") ? entry.value * 1200.0
                 : entry.key == name("Gold")    ? entry.value * 16000.0
                                                : double(entry.value);
    return total;
}

} // namespace

int autoPlayVerdict(const AutoPlayResult& result, const AutoPlayResult* beside) {
    const int hurried = result.hurried + (beside ? beside->hurried : 0);
    const int unoffered = result.unoffered + (beside ? beside->unoffered : 0);
    if (hurried > 0)
        return 4;
    if (unoffered > 0)
        return 3;
    return result.finished && result.rank == 2 && result.groupsDone == result.groups ? 0 : 1;
}

AutoPlayer::AutoPlayer(AutoPlayWorld& world)
    : m_world(world), m_screen(world, [this](const std::string& line) { note(line); }) {}

bool AutoPlayer::bindWorld() {
    m_level = m_world.getLevel();
    m_townHall = m_world.getTownHall();
    m_gate = m_townHall;
    m_rules = m_world.getLevelConfiguration();
    m_objects = m_level ? m_level->getObjectsConfiguration() : nullptr;
    m_screen.bind(m_level, m_gate);
    m_buildList.clear();
    if (m_level)
        buildListEntries(m_objects, m_level->getTabsConfiguration(), m_buildList);
    return m_level && m_townHall && m_rules && m_objects;
}

AutoPlayResult AutoPlayer::play(uint64_t limitMs) {
    AutoPlayResult result;
    if (!bindWorld()) {
        result.stuck = "the level did not start";
        return result;
    }
    result.groups = int(m_rules->getGroupCount());
    if (m_trace)
        for (GBuildingNode* location : m_level->getLocations())
            note(text(location->getName()) + ": " + (location->getType() ? text(location->getType()->Name) : "-") +
                 (location->isVisible() ? " visible" : "") + (location->isEnabled() ? " enabled" : "") +
                 (location->isReachable() ? " reachable" : ""));
    if (m_trace)
        for (GBuildingNode* place : m_level->getPlaces())
            note(text(place->getName()) + ": " + (place->getType() ? text(place->getType()->Name) : "-") +
                 (place->isVisible() ? " visible" : "") + (place->isEnabled() ? " enabled" : "") +
                 (place->isReachable() ? " reachable" : "") + (place->isOperating() ? " operating" : "") +
                 (reachedByClick(place) ? " clickable" : ""));

    m_groupElapsed.clear();
    m_groupPaydays.clear();
    m_paydays = 0;
    m_lastDayTime = m_level->getDayTime();
    m_lastIndex = -1;
    m_lastElapsed = 0;
    m_lastLook = m_world.getElapsed();
    trackGroups(false);
    auto levelComplete = [this] {
        return m_level->isGroupComplete() && m_level->getGroupIndex() + 1 >= int(m_rules->getGroupCount());
    };
    // A level where nothing can be done any more is given up early: with no
    // income after a few days, or after a long while in any case.
    auto stalled = [this] {
        const uint64_t idle = m_world.getElapsed() - m_lastAction;
        return idle > kLongPatienceMs || (idle > kPatienceMs && m_level->getLevelIncome() <= 0.0f);
    };
    // The top rank needs at least half the groups in time (with the clock
    // on): it is lost once more groups than the other half have run late,
    // counting the one under way when its time is up.
    const int half = stagesForTopRank(result.groups);
    auto topLost = [&] {
        if (!m_stopBelowTop || !m_rules->IsClockOn)
            return false;
        int late = 0;
        for (size_t g = 0; g < m_groupElapsed.size() && g < m_rules->getGroupCount(); ++g)
            late += stageInTime(m_rules->getGroup(uint32_t(g))->Time, m_groupElapsed[g] / 1000, true) ? 0 : 1;
        const int index = m_level->getGroupIndex();
        if (index >= 0 && uint32_t(index) < m_rules->getGroupCount() && size_t(index) >= m_groupElapsed.size() &&
            !stageInTime(m_rules->getGroup(uint32_t(index))->Time, m_level->getGroupElapsed() / 1000, true))
            ++late;
        return late > result.groups - half;
    };
    auto stopHere = [this] { return m_stopAtGroup >= 0 && m_level->getGroupIndex() >= m_stopAtGroup; };
    while (!levelComplete() && m_world.getElapsed() < limitMs && !stalled() && !result.topLost && !stopHere()) {
        result.topLost = topLost();
        if (result.topLost)
            break;
        // The clicks of the task in hand that fall due, then a look once
        // the hands are free.
        makeDueClicks();
        if (hands().mayLook(m_world.getElapsed())) {
            hands().look(m_world.getElapsed());
            think();
            m_lastLook = m_world.getElapsed();
        }
        // What the player did may have met the group's goals at once.
        trackGroups(false);
        m_world.step(GGameLevelScene::TickInterval);
        // The day's end pays the day's income and starts the next day.
        const float dayTime = m_level->getDayTime();
        if (dayTime < m_lastDayTime)
            ++m_paydays;
        m_lastDayTime = dayTime;
        trackGroups(true);
    }
    if (levelComplete()) {
        m_groupElapsed.push_back(m_level->getGroupElapsed());
        m_groupPaydays.push_back(m_paydays);
    }
    noteTotals("the level ends");

    result.played = int(m_world.getElapsed() / 1000);
    result.letters = m_screen.letters();
    result.letterMoney = m_screen.letterMoney();
    result.trades = m_trades;
    result.hires = m_hires;
    result.upgrades = m_upgrades;
    result.features = m_features;
    result.unoffered = m_screen.unoffered();
    result.hurried = hands().hurried();
    result.lost = hands().lost();
    result.leastGapMs = hands().leastGapMs();
    result.leastLookGapMs = hands().leastLookGapMs();
    result.groupPaydays = m_groupPaydays;
    // A row a group ended, each with its own time; the level's results
    // hold whether each group ended in time.
    for (size_t g = 0; g < m_groupElapsed.size() && g < m_rules->getGroupCount(); ++g) {
        result.groupTimeUsed.push_back(m_groupElapsed[g] / 1000);
        result.groupTimeLeft.push_back(std::max(0, m_rules->getGroup(uint32_t(g))->Time - m_groupElapsed[g] / 1000));
        result.timeLeft += result.groupTimeLeft.back();
        ++result.groupsDone;
    }
    result.groupsInTime = stagesInTime(*m_level->getGroupResults(), result.groupsDone);
    result.finished = levelComplete();
    if (result.finished) {
        result.rank = rankFor(result.groups, result.groupsInTime, m_rules->IsClockOn);
    } else if (result.topLost) {
        result.stuck = "the top rank was out of reach";
    } else {
        result.stuck = (m_wait.empty() ? std::string("nothing left to try") : m_wait) +
                       (stalled() ? " (given up)" : " (out of time)");
    }
    return result;
}

void AutoPlayer::trackGroups(bool stepped) {
    const int index = m_level->getGroupIndex();
    if (index != m_lastIndex) {
        m_lastAction = m_world.getElapsed();
        // The group left ended within the step just run, or (after a
        // decision) at the time last seen; the groups between were met as
        // they began.
        if (m_lastIndex >= 0) {
            m_groupElapsed.push_back(m_lastElapsed + (stepped ? int(GGameLevelScene::TickInterval) : 0));
            m_groupPaydays.push_back(m_paydays);
        }
        for (int g = std::max(m_lastIndex + 1, 0); g < index; ++g) {
            m_groupElapsed.push_back(0);
            m_groupPaydays.push_back(0);
        }
        m_paydays = 0;
        m_lastIndex = index;
        m_reserved.clear();
        noteTotals("group " + std::to_string(index + 1) + " begins");
    }
    m_lastElapsed = m_level->getGroupElapsed();
}

void AutoPlayer::noteTotals(const std::string& when) {
    note(when + ": money " + std::to_string(resource("Money")) + ", gold " + std::to_string(resource("Gold")) +
         ", income " + std::to_string(int(m_level->getLevelIncome())) + ", guests " +
         std::to_string(m_level->getGuests()) + ", happiness " + std::to_string(m_level->getHappiness()));
}

void AutoPlayer::note(const std::string& line) {
    m_lastAction = m_world.getElapsed();
    if (m_trace)
        std::printf("  %6.1f s  %s\n", double(m_world.getElapsed()) / 1000.0, line.c_str());
}

int AutoPlayer::resource(const char* resourceName) const { return m_townHall->getResource(name(resourceName)); }

// ---------------------------------------------------------------------------
// The player's commands, given through its screen

bool AutoPlayer::give(const GPlayerCommand& command) {
    // A caller outside the player's looks may have changed the screen.
    forgetOffers();
    return give(command, nullptr);
}

bool AutoPlayer::give(const GPlayerCommand& command, std::function<void()> given) {
    if (!m_gate && !bindWorld())
        return false;
    return m_screen.give(command, std::move(given));
}

GPlayerCommand AutoPlayer::featureCommand(GBuildingNode* place, int index) {
    GPlayerCommand feature = GPlayerCommand::at(GPlayerCommand::Feature, place);
    feature.index = index;
    return feature;
}

GPlayerCommand AutoPlayer::upgradeCommand(GBuildingNode* place, CName upgradeType) {
    GPlayerCommand upgrade = GPlayerCommand::at(GPlayerCommand::UniqueUpgrade, place);
    upgrade.upgradeType = upgradeType;
    return upgrade;
}

GPlayerCommand AutoPlayer::tradeCommand(GBuildingNode* station, BaseNode* train, int index) {
    GPlayerCommand trade = GPlayerCommand::at(GPlayerCommand::Trade, station);
    trade.train = train;
    trade.index = index;
    return trade;
}

std::string AutoPlayer::describe(const GPlayerCommand& command) { return describeCommand(command); }

// ---------------------------------------------------------------------------
// One look at the level

void AutoPlayer::think() {
    // The world has moved since the last look.
    forgetOffers();
    for (auto it = m_pending.begin(); it != m_pending.end();)
        it = it->first->getTaskKind() == GBuildingNode::TaskNone ? m_pending.erase(it) : std::next(it);
    // A place kept for a provider is free again once something stands
    // there, or once the group that wanted it has ended.
    for (auto it = m_reserved.begin(); it != m_reserved.end();) {
        const int task = it->first->getTaskKind();
        const bool kept =
            isEmptyPlace(it->first) && (task == GBuildingNode::TaskNone || task == GBuildingNode::TaskDestroy);
        it = kept ? std::next(it) : m_reserved.erase(it);
    }
    // The free workers: at home and on their way home empty-handed.
    m_workforce = std::max(m_workforce, m_townHall->getWorkersCount());
    startGroupClock();
    // A paced player's hands do one thing at a time: the look ends with its
    // first command.
    collectLetters();
    if (busy())
        return;
    repairBuildings();
    if (busy())
        return;
    collectPiles();
    if (busy())
        return;
    m_wait.clear();
    if (clearBlockers())
        return;
    // A place pulled down for a building gets it first: what the town lost
    // with the old one comes back soonest.
    for (const auto& [spot, kept] : m_reserved) {
        GBuildingConfig* type = m_objects->findBuilding(kept);
        if (type && isBuildable(type) && isFreeFor(spot, type)) {
            if (tryBuild(spot, type, false) || m_saving)
                return;
            break;
        }
    }
    const int index = m_level->getGroupIndex();
    if (index < 0 || uint32_t(index) >= m_rules->getGroupCount())
        return;
    const ObjectivesGroup* group = m_rules->getGroup(uint32_t(index));
    // A stage that asks for happiness wants every service at the houses:
    // each provider around a house pleases its people.
    m_everyService = false;
    for (uint32_t i = 0; i < group->size(); ++i)
        if (const auto* happiness = dynamic_cast<const GObjectiveHappiness*>(group->get(i)))
            m_everyService = m_everyService || !happiness->isComplete(m_level->getObjectiveLevel());
    bool acted = false;
    m_saving = false;
    // Savings come last: what the other objectives ask for is bought first.
    for (int pass = 0; pass < 2 && !acted && !m_saving && !busy(); ++pass) {
        for (uint32_t i = 0; i < group->size() && !acted && !busy(); ++i) {
            const GObjective* objective = group->get(i);
            if (!objective || objective->isComplete(m_level->getObjectiveLevel()) ||
                (dynamic_cast<const GObjectiveMoney*>(objective) != nullptr) != (pass == 1))
                continue;
            m_saving = false;
            acted = pursue(objective);
            // What this objective waits for is not spent on the next one;
            // the casual player spends as money comes.
            if (casual())
                m_saving = false;
            if (m_saving)
                break;
        }
    }
    // With nothing else to do, the piles by the road are cleared for what
    // they hold and for the places they block.
    if (!acted && !busy())
        clearLocations();
    if (!acted && m_saving && !casual() && !busy())
        sellSurplus();
    if (m_wait.rfind("workers", 0) == 0)
        m_workersWaitMs += m_world.getElapsed() - m_lastLook;
    if (!casual() && !busy())
        useFeatures();
    // The trace tells what the player waits for each time that changes.
    if (m_trace && m_wait != m_tracedWait) {
        m_tracedWait = m_wait;
        if (!m_wait.empty())
            std::printf("  %6.1f s  (waits: %s)\n", double(m_world.getElapsed()) / 1000.0, m_wait.c_str());
    }
}

void AutoPlayer::startGroupClock() {
    // The player's first click of the level lets the clock run.
    if (m_level->areRandomEventsPaused())
        m_screen.clickTheTown();
}

void AutoPlayer::collectLetters() {
    for (BaseNode* letter : m_level->getLetters()) {
        auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData());
        if (!record || !record->building || !m_screen.reachesLetter(letter))
            continue;
        // A click on the letter.
        AutoPlayTask task;
        task.letter = record->building;
        (void)take(std::move(task), kLetterClicks);
        return;
    }
}

void AutoPlayer::clearLocations() {
    for (GBuildingNode* location : m_level->getLocations()) {
        auto* onRoad = nodeCast<GOnRoadLocationNode>(location);
        if (!onRoad || onRoad->getWorkState() != ILevelLocation::Available || !onRoad->isReachable() ||
            !onRoad->isVisible() || !onRoad->isEnabled())
            continue;
        // A click on it: the guide first at a quest place, else the
        // workers, as the town hall lists it.
        const CArray<GPlayerCommand> offered = offers(onRoad);
        if (offered.empty() || offered[0].refusal != GRefusal::None)
            continue;
        const bool guide = offered[0].kind == GPlayerCommand::Guide;
        if (give(offered[0])) {
            note((guide ? "sends the guide to " : "clears ") + text(onRoad->getName()));
            return;
        }
    }
}

bool AutoPlayer::clearBlockers() {
    bool cutOff = false;
    for (GBuildingNode* place : m_level->getPlaces())
        if (place != m_townHall && place->isVisible() && place->isEnabled() && !place->isReachable())
            cutOff = true;
    if (!cutOff)
        return false;
    for (GBuildingNode* location : m_level->getLocations()) {
        auto* onRoad = nodeCast<GOnRoadLocationNode>(location);
        if (!onRoad || onRoad->getWorkState() != ILevelLocation::Available || !onRoad->isReachable() ||
            !onRoad->isVisible() || !onRoad->isEnabled() || !onRoad->getFirstTutorialFileName().empty())
            continue;
        // What takes goods (a quest) is left for later.
        GResourceMap cost;
        onRoad->getBuildCost(cost, onRoad->getType());
        if (cost.find(name("Gold")) != cost.end() || cost.find(name("Materials")) != cost.end())
            continue;
        if (offered(GPlayerCommand::at(GPlayerCommand::Clear, onRoad)).refusal == GRefusal::None &&
            give(GPlayerCommand::at(GPlayerCommand::Clear, onRoad))) {
            note("clears " + text(onRoad->getName()) + " off the road");
            return true;
        }
    }
    return false;
}

void AutoPlayer::repairBuildings() {
    for (GBuildingNode* place : m_level->getPlaces()) {
        // Only a damaged building's page offers a repair or a restore.
        if (place->getTaskKind() != GBuildingNode::TaskNone || place->getDamageState() == GBuildingNode::DamageNone)
            continue;
        // What the building's page offers for its damage.
        const CArray<GPlayerCommand> listed = offers(place);
        for (const GPlayerCommand& offer : listed) {
            if ((offer.kind != GPlayerCommand::Repair && offer.kind != GPlayerCommand::Restore) ||
                offer.refusal != GRefusal::None)
                continue;
            const bool repair = offer.kind == GPlayerCommand::Repair;
            if (give(offer))
                note((repair ? "repairs " : "restores ") + text(place->getName()));
            break;
        }
        if (busy())
            return;
    }
}

// ---------------------------------------------------------------------------
// Objectives

bool AutoPlayer::pursue(const GObjective* objective) {
    if (const auto* typed = dynamic_cast<const GObjectiveHaveTypedBuildingsCount*>(objective)) {
        if (isPending(typed->BuildingTypes))
            return false;
        if (typed->MinServedGuests > 0)
            return serveGuests(typed->BuildingTypes, typed->PlaceNames, typed->MinServedGuests);
        return acquire(typed->BuildingTypes, typed->PlaceNames);
    }
    if (const auto* all = dynamic_cast<const GObjectiveAllBuildingsHaveMinIncomeBonus*>(objective))
        return raiseIncomeBonus(all->BuildingTypes, all->PlaceNames, all->MinIncomeBonus);
    if (const auto* each = dynamic_cast<const GObjectiveHaveEachTypeBuildingsCount*>(objective)) {
        for (CName type : each->BuildingTypes) {
            int have = 0;
            for (GBuildingNode* place : m_level->getPlaces())
                if (place->getType() && place->getType()->Name == type && place->isOperating())
                    ++have;
            CArray<CName> one;
            one.push_back(type);
            if (have < each->Value && !isPending(one))
                return acquire(one, CArray<CName>());
        }
        return false;
    }
    if (const auto* money = dynamic_cast<const GObjectiveMoney*>(objective)) {
        const float income = m_level->getLevelIncome();
        if (income > 0.0f && money->Value - float(resource("Money")) <= income * kSavingDays) {
            m_saving = true;
            m_wait = "Money saved for the group";
            return false;
        }
        return improve(Metric::Income);
    }
    if (dynamic_cast<const GObjectiveIncome*>(objective))
        return improve(Metric::Income);
    if (dynamic_cast<const GObjectiveGuestsCount*>(objective))
        return improve(Metric::Guests);
    if (dynamic_cast<const GObjectiveHappiness*>(objective))
        return improve(Metric::Happiness);
    if (dynamic_cast<const GObjectiveGold*>(objective))
        return getGold();
    if (dynamic_cast<const GObjectiveWorkers*>(objective)) {
        // More workers need more room: the limit grows with the guests.
        if (m_townHall->getWorkersLimit() <= m_townHall->getWorkersCount() && m_townHall->getOrderTimeLeft() < 0)
            return improve(Metric::Guests);
        return orderWorkers();
    }
    if (const auto* history = dynamic_cast<const GObjectiveTypedHistoryActionsCount*>(objective)) {
        switch (history->Action) {
        case GGameLevelScene::ActionBuild:
            return !isPending(history->BuildingTypes) && acquire(history->BuildingTypes, history->PlaceNames);
        case GGameLevelScene::ActionTakeOnRoadMaterials:
            clearLocations();
            return true;
        case GGameLevelScene::ActionUniqUpgrade:
            return uniqueUpgrade(history->BuildingTypes, history->PlaceNames);
        case GGameLevelScene::ActionFeatureActivate:
            return activateFeature(history->BuildingTypes, history->PlaceNames);
        case GGameLevelScene::ActionDestroy:
            return pullDown(history->BuildingTypes, history->PlaceNames);
        case GGameLevelScene::ActionGoldSell:
            return sellGold();
        case GGameLevelScene::ActionRepair:
            // Broken buildings are mended as they break.
            m_wait = "a building to break";
            return false;
        default:
            break;
        }
    }
    m_wait = "an objective the player does not pursue";
    return false;
}

bool AutoPlayer::acquire(const CArray<CName>& types, const CArray<CName>& placeNames) {
    auto placeAllowed = [&placeNames](const GBuildingNode* place) {
        return placeNames.empty() || contains(placeNames, place->getName());
    };
    // A level-up of a building on the way, nearest first, and of those one
    // that has the services its next level needs before one that waits for
    // a provider.
    struct Candidate {
        int steps;
        bool served;
        GBuildingNode* place;
    };
    std::vector<Candidate> levelUps;
    for (GBuildingNode* place : m_level->getPlaces()) {
        if (!placeAllowed(place) || !isIdle(place) || !place->isOperating() || !place->getType() ||
            place->getType()->Level == 0 || contains(types, place->getType()->Name))
            continue;
        const int steps = stepsTo(place->getType(), types);
        if (steps <= 0 || !canBeServed(place, place->getType(), steps))
            continue;
        levelUps.push_back({steps, isServed(place, nextType(place->getType())), place});
    }
    std::stable_sort(levelUps.begin(), levelUps.end(), [](const Candidate& a, const Candidate& b) {
        return a.steps != b.steps ? a.steps < b.steps : a.served && !b.served;
    });
    const int bestSteps = levelUps.empty() ? std::numeric_limits<int>::max() : levelUps.front().steps;
    // A new building: of one of the types, or the start of a line to them.
    GBuildingConfig* newType = nullptr;
    int newSteps = std::numeric_limits<int>::max();
    for (const auto& entry : m_objects->getBuildings()) {
        GBuildingConfig* type = entry.value.get();
        if (!isBuildable(type))
            continue;
        const int steps = contains(types, type->Name) ? 0 : stepsTo(type, types);
        if (steps >= 0 && (steps < newSteps ||
                           (steps == newSteps && price(type->Build.Resources) < price(newType->Build.Resources)))) {
            newType = type;
            newSteps = steps;
        }
    }
    if (!levelUps.empty() && (!newType || bestSteps <= newSteps + 1)) {
        // A building whose provider finds no place gives way to the next.
        for (const Candidate& candidate : levelUps) {
            if (tryBuild(candidate.place, nextType(candidate.place->getType()), true))
                return true;
            if (m_wait.rfind("no place for a provider", 0) != 0)
                return false;
        }
        return false;
    }
    if (newType) {
        GBuildingNode* place = bestPlaceFor(newType, placeNames);
        if (place)
            return tryBuild(place, newType, false);
        m_wait = "no free place for " + text(newType->Name);
        // A place pulled down for it already is waited for.
        for (const auto& [spot, kept] : m_reserved)
            if (kept == newType->Name && (placeNames.empty() || contains(placeNames, spot->getName())))
                return true;
        return !casual() && makeRoom(types, newType->Name);
    }
    m_wait = "no way to a building of " + (types.empty() ? std::string("?") : text(types[0]));
    return false;
}

bool AutoPlayer::makeRoom(const CArray<CName>& keep, CName wanted) {
    // Pulls down the building that earns least, of a type the objective
    // does not ask for, where the level allows it and the wanted type may
    // stand (a station only where the railway passes).
    if (m_gate->destroyLevelRefusal() != GRefusal::None)
        return false;
    const GBuildingConfig* wantedType = m_objects->findBuilding(wanted);
    GBuildingNode* victim = nullptr;
    for (GBuildingNode* place : m_level->getPlaces()) {
        const GBuildingConfig* type = place->getType();
        if (place == m_townHall || !mayPullDown(place) || (wantedType && !place->railwayAllows(wantedType)) ||
            contains(keep, type->Name) || stepsTo(type, keep) >= 0 || produces(type, name("Materials")) ||
            produces(type, name("Gold")) || !type->ServeAreas.empty() || isNeeded(place))
            continue;
        if (!victim || place->getIncome() < victim->getIncome())
            victim = place;
    }
    const std::string victimType = victim ? text(victim->getType()->Name) : std::string();
    if (victim && give(GPlayerCommand::at(GPlayerCommand::Destroy, victim))) {
        note("pulls down " + victimType + " on " + text(victim->getName()));
        m_pending[victim] = name("BuildingPlace");
        m_reserved[victim] = wanted;
        return true;
    }
    return false;
}

bool AutoPlayer::improve(Metric metric) {
    auto gain = [metric](const GBuildingConfig* type) -> double {
        if (!type)
            return 0.0;
        switch (metric) {
        case Metric::Income:
            return type->Income;
        case Metric::Guests:
            return type->GuestsCount;
        case Metric::Happiness:
            return type->Happiness;
        }
        return 0.0;
    };
    // Every building or level-up that would raise the total, with its
    // worth for the price.
    struct Candidate {
        double score;
        GBuildingNode* place;
        GBuildingConfig* type;
        bool levelUp;
    };
    std::vector<Candidate> candidates;
    double bestScore = 0.0;
    auto consider = [&](GBuildingNode* place, GBuildingConfig* type, double more, bool levelUp) {
        if (more <= 0.0)
            return;
        GResourceMap cost;
        place->getBuildCost(cost, type);
        const double score = more / (price(cost) + 1000.0);
        candidates.push_back({score, place, type, levelUp});
        bestScore = std::max(bestScore, score);
    };
    for (GBuildingNode* place : m_level->getPlaces()) {
        if (!isIdle(place) || !place->isReachable() || isEmptyPlace(place))
            continue;
        GBuildingConfig* next = place->isOperating() ? nextType(place->getType()) : nullptr;
        // A level-up whose services no place can bring waits forever.
        if (next && isAllowed(next) && canBeServed(place, place->getType(), 1))
            consider(place, next,
                     metric == Metric::Happiness ? happinessGain(place, place->getType(), next)
                                                 : gain(next) - gain(place->getType()),
                     true);
    }
    for (const auto& entry : m_objects->getBuildings())
        if (isBuildable(entry.value.get()) && !hasUnique(entry.value.get()))
            if (GBuildingNode* place = bestPlaceFor(entry.value.get(), CArray<CName>()))
                consider(place, entry.value.get(),
                         metric == Metric::Happiness ? happinessGain(place, place->getType(), entry.value.get())
                                                     : gain(entry.value.get()),
                         false);
    // A unique upgrade adds a share to what a building earns, or guests to
    // a house, for far less than a new building costs.
    GBuildingNode* upgradePlace = nullptr;
    const GUniqUpgradeConfig* bestUpgrade = nullptr;
    for (GBuildingNode* place : m_level->getPlaces()) {
        if (metric == Metric::Happiness || !isIdle(place) || !place->isOperating() || !place->isReachable())
            continue;
        for (const auto& entry : m_objects->getUniqUpgrades()) {
            const GUniqUpgradeConfig* upgrade = entry.value.get();
            if (!upgradeFits(place, upgrade))
                continue;
            const double more = metric == Metric::Income ? place->getType()->Income * upgrade->UniqUpIncomeBonus / 100.0
                                                         : double(upgrade->UniqUpGuestsBonus);
            const double score = more / (price(upgrade->Build.Resources) + 1000.0);
            if (more > 0.0 && score > bestScore) {
                bestScore = score;
                upgradePlace = place;
                bestUpgrade = upgrade;
            }
        }
    }
    if (bestUpgrade)
        return addUpgrade(upgradePlace, bestUpgrade,
                          " for its " + std::string(metric == Metric::Income ? "income" : "guests"));
    if (candidates.empty()) {
        m_wait = "nothing left to raise the level's totals";
        return false;
    }
    // The best first (the first found of equals). Happiness comes of the
    // services around the houses: where no place is left for a provider the
    // best wants, the next best is tried rather than waiting for a place
    // that will not come.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    for (const Candidate& candidate : candidates) {
        bool noPlace = false;
        if (tryBuild(candidate.place, candidate.type, candidate.levelUp, &noPlace))
            return true;
        if (!noPlace || metric != Metric::Happiness)
            return false;
    }
    return false;
}

double AutoPlayer::happinessGain(const GBuildingNode* place, const GBuildingConfig* from,
                                 const GBuildingConfig* to) const {
    // Only houses (and the town's pride) please their people; a provider
    // pleases the houses it reaches that no other of its kind serves yet.
    auto own = [](const GBuildingConfig* type) {
        return type && type->Level > 0 && (type->Kind == GBuildingType::Apartment || type->Kind == GBuildingType::Uniq)
                   ? type->Happiness
                   : 0;
    };
    auto bonus = [](const GBuildingConfig* type, const GBuildingNode* at, const GBuildingNode* house) {
        int best = 0;
        if (type)
            for (const ServeArea& area : type->ServeAreas)
                if (area.HappinessBonus > best &&
                    area.covers(at->getPlaceNumber(), house->getPlaceNumber(), house->getType()->OccupiedPlaces))
                    best = area.HappinessBonus;
        return best;
    };
    double more = own(to) - own(from);
    if (to->Kind == GBuildingType::Apartment && (!from || from->Level == 0)) {
        // A new house takes the bonuses of the providers around it, one of
        // each kind.
        std::vector<std::pair<CName, int>> around;
        for (GBuildingNode* provider : m_level->getPlaces()) {
            const GBuildingConfig* type = provider->getType();
            if (provider == place || !type || type->Level == 0 || !provider->isOperating())
                continue;
            for (const ServeArea& area : type->ServeAreas)
                if (area.HappinessBonus > 0 && covers(provider, type, place, area.Name)) {
                    auto kind = std::find_if(around.begin(), around.end(),
                                             [type](const auto& seen) { return seen.first == type->ServeName; });
                    if (kind == around.end())
                        around.emplace_back(type->ServeName, area.HappinessBonus);
                    else
                        kind->second = std::max(kind->second, area.HappinessBonus);
                }
        }
        for (const auto& [serveName, amount] : around)
            more += amount;
    }
    for (GBuildingNode* house : m_level->getPlaces()) {
        const GBuildingConfig* houseType = house->getType();
        if (house == place || !houseType || houseType->Level == 0 || houseType->Kind != GBuildingType::Apartment)
            continue;
        const int added = bonus(to, place, house);
        if (added <= 0)
            continue;
        const GBuildingNode* provider = house->getProvider(GBuildingNode::ProvidesHappiness, to->ServeName);
        if (!provider)
            more += added;
        else if (provider == place)
            more += added - bonus(from, place, house);
    }
    return more;
}

bool AutoPlayer::getGold() {
    m_saving = true;
    return getResource(name("Gold"), 1);
}

bool AutoPlayer::orderWorkers() {
    // The cheapest worker offer the town hall would take now.
    if (m_townHall->getOrderTimeLeft() >= 0)
        return false;
    // The town hall's worker list.
    const GPlayerCommand* cheapest = nullptr;
    const CArray<GPlayerCommand> offered = offers(m_townHall);
    for (const GPlayerCommand& offer : offered)
        if (offer.kind == GPlayerCommand::Hire && offer.refusal == GRefusal::None &&
            (!cheapest || offer.offer->Price < cheapest->offer->Price))
            cheapest = &offer;
    const int count = cheapest ? cheapest->offer->Count : 0;
    if (cheapest && give(*cheapest, [this, count] {
            note("orders " + std::to_string(count) + " workers");
            ++m_hires;
            m_workersWaitMs = 0;
        }))
        return true;
    m_wait = "workers cannot be ordered";
    return false;
}

bool AutoPlayer::hiringPays(int spare) const {
    // Waits this long for workers already out cost more time than the
    // offer's delivery.
    constexpr uint64_t kWorkersWaitMs = 20000;
    if (casual() || m_workersWaitMs < kWorkersWaitMs || m_townHall->getOrderTimeLeft() >= 0 ||
        m_townHall->getWorkersLimit() <= m_townHall->getWorkersCount())
        return false;
    const int index = m_level->getGroupIndex();
    if (index < 0 || uint32_t(index) >= m_rules->getGroupCount())
        return false;
    const ObjectivesGroup* group = m_rules->getGroup(uint32_t(index));
    for (uint32_t i = 0; i < group->size(); ++i)
        if (const auto* money = dynamic_cast<const GObjectiveMoney*>(group->get(i));
            money && !money->isComplete(m_level->getObjectiveLevel()))
            return false;
    // A worker is bought for the rest of the level: only a long one pays
    // it back.
    constexpr int kWorthLeftSeconds = 600;
    const int left = secondsLeft();
    int cheapest = INT_MAX;
    for (const auto& offer : m_rules->getWorkerOffers())
        cheapest = std::min(cheapest, workerPrice(offer->Price, m_rules));
    // Measured: a worker bought for more than a fifth of the money to spare
    // holds back the buildings more than it hurries them.
    return left >= kWorthLeftSeconds && cheapest < INT_MAX / 5 && spare >= 5 * cheapest;
}

int AutoPlayer::secondsLeft() const {
    const int index = m_level->getGroupIndex();
    if (index < 0 || uint32_t(index) >= m_rules->getGroupCount())
        return 0;
    // Stage times read from a file: their sum stops at the largest int.
    int left = -m_level->getGroupElapsed() / 1000;
    for (uint32_t g = uint32_t(index); g < m_rules->getGroupCount(); ++g)
        left = addSaturated(left, m_rules->getGroup(g)->Time);
    return left;
}

void AutoPlayer::useFeatures() {
    if (m_wait.rfind("workers", 0) == 0)
        return;
    for (GBuildingNode* place : m_level->getPlaces()) {
        GActiveFeatureList* features = place->getFeatures();
        if (!features || !place->isOperating() || !isIdle(place) ||
            place->getDamageState() != GBuildingNode::DamageNone || givesAskedBonus(place))
            continue;
        for (uint32_t i = 0; i < features->size(); ++i) {
            const GActiveFeature* feature = features->get(i);
            if (!feature || offered(featureCommand(place, int(i))).refusal != GRefusal::None)
                continue;
            // What it shares out, at the middle of its range.
            const GActiveFeature::Kind kind = feature->getKind();
            const double base = kind == GActiveFeature::IncomePercent ? double(m_level->getLevelIncome())
                                : kind == GActiveFeature::GoldPercent ? double(resource("Gold"))
                                                                      : double(place->getGoldIncome());
            const GFloatRange share = feature->getShareRange();
            if (base <= 0.0)
                continue;
            const double reward = std::max(1.0, std::floor(base * (share.min + share.max) / 2.0 + 0.5));
            GResourceMap worth;
            worth[name(kind == GActiveFeature::IncomePercent ? "Money" : "Gold")] = int(reward);
            // A third more than it costs, or it is not worth the workers.
            if (price(worth) < 1.33 * price(feature->RequiredResources))
                continue;
            const std::string what = "starts the " + text(feature->FeatureName) + " of " + text(place->getName()) +
                                     " for " + std::to_string(int(reward)) +
                                     (kind == GActiveFeature::IncomePercent ? " money" : " gold");
            if (give(featureCommand(place, int(i)), [this, what] {
                    note(what);
                    ++m_features;
                }))
                return;
        }
    }
}

bool AutoPlayer::givesAskedBonus(const GBuildingNode* place) const {
    const GBuildingConfig* type = place->getType();
    const int index = m_level->getGroupIndex();
    if (!type || index < 0 || uint32_t(index) >= m_rules->getGroupCount())
        return false;
    bool bonus = false;
    for (const ServeArea& area : type->ServeAreas)
        bonus = bonus || area.IncomeBonus > 0;
    const ObjectivesGroup* group = m_rules->getGroup(uint32_t(index));
    for (uint32_t i = 0; i < group->size() && bonus; ++i)
        if (const auto* all = dynamic_cast<const GObjectiveAllBuildingsHaveMinIncomeBonus*>(group->get(i)); all)
            return true;
    return false;
}

bool AutoPlayer::upgradeFits(const GBuildingNode* place, const GUniqUpgradeConfig* upgrade) const {
    const GBuildingConfig* type = place->getType();
    if (!type || place == m_townHall || m_objects->findUniqUpgrade(upgrade->Type, type->Name) != upgrade)
        return false;
    // What the town hall says of it: refused for good (or not offered on
    // the building's page at all), or only for now.
    const GRefusal refusal = offered(upgradeCommand(const_cast<GBuildingNode*>(place), upgrade->Type)).refusal;
    return refusal != GRefusal::Unavailable && refusal != GRefusal::NotInLevel && refusal != GRefusal::Upgraded &&
           refusal != GRefusal::NotOffered;
}

bool AutoPlayer::addUpgrade(GBuildingNode* place, const GUniqUpgradeConfig* upgrade, const std::string& why) {
    if (give(upgradeCommand(place, upgrade->Type), [this] { ++m_upgrades; })) {
        note("adds the " + text(upgrade->Name) + " to " + text(place->getName()) + why);
        m_pending[place] = place->getType()->Name;
        return true;
    }
    // The goods it lacks are got first; money comes with the days.
    if (bool started = false; getLackingGoods(upgrade->Build.Resources, started))
        return started;
    m_saving = true;
    m_wait = "Money for the " + text(upgrade->Name) + " of " + text(place->getName());
    return false;
}

bool AutoPlayer::uniqueUpgrade(const CArray<CName>& types, const CArray<CName>& placeNames) {
    bool any = false;
    for (GBuildingNode* place : m_level->getPlaces()) {
        const GBuildingConfig* type = place->getType();
        if (!type || type->Level == 0 || place == m_townHall || !place->isOperating() || !isIdle(place) ||
            (!types.empty() && !contains(types, type->Name)) ||
            (!placeNames.empty() && !contains(placeNames, place->getName())))
            continue;
        for (const auto& entry : m_objects->getUniqUpgrades()) {
            const GUniqUpgradeConfig* upgrade = entry.value.get();
            if (!upgradeFits(place, upgrade))
                continue;
            any = true;
            if (offered(upgradeCommand(place, upgrade->Type)).refusal == GRefusal::None &&
                give(upgradeCommand(place, upgrade->Type), [this] { ++m_upgrades; })) {
                note("adds the " + text(upgrade->Name) + " to " + text(place->getName()));
                m_pending[place] = type->Name;
                return true;
            }
            // The goods it lacks are got first; money comes with the days.
            if (bool started = false; getLackingGoods(upgrade->Build.Resources, started))
                return started;
        }
    }
    if (!any)
        return !types.empty() && !isPending(types) && acquire(types, placeNames);
    m_wait = "the cost of a unique upgrade";
    return false;
}

bool AutoPlayer::activateFeature(const CArray<CName>& types, const CArray<CName>& placeNames) {
    bool any = false;
    for (GBuildingNode* place : m_level->getPlaces()) {
        const GBuildingConfig* type = place->getType();
        GActiveFeatureList* features = place->getFeatures();
        if (!type || type->Level == 0 || !features || !place->isOperating() ||
            (!types.empty() && !contains(types, type->Name)) ||
            (!placeNames.empty() && !contains(placeNames, place->getName())))
            continue;
        // A click on the building starts its ready feature.
        const CArray<GPlayerCommand> listed = offers(place);
        for (const GPlayerCommand& offer : listed) {
            if (offer.kind != GPlayerCommand::Feature)
                continue;
            any = true;
            if (offer.refusal == GRefusal::None && give(offer)) {
                note("starts a feature of " + text(place->getName()));
                return true;
            }
        }
    }
    if (!any)
        return !types.empty() && !isPending(types) && acquire(types, placeNames);
    m_wait = "a feature to be ready";
    return false;
}

bool AutoPlayer::pullDown(const CArray<CName>& types, const CArray<CName>& placeNames) {
    // One at a time: a demolition under way counts once it is done.
    for (GBuildingNode* place : m_level->getPlaces()) {
        // The place shows its empty record while the workers pull the
        // building down.
        const GBuildingConfig* type = place->getPreviousType();
        if (type && place->getTaskKind() == GBuildingNode::TaskDestroy &&
            (types.empty() || contains(types, type->Name)) &&
            (placeNames.empty() || contains(placeNames, place->getName()))) {
            m_wait = "the demolition of " + text(place->getName());
            return false;
        }
    }
    GBuildingNode* victim = nullptr;
    for (GBuildingNode* place : m_level->getPlaces()) {
        const GBuildingConfig* type = place->getType();
        if (place == m_townHall || !mayPullDown(place) || (!types.empty() && !contains(types, type->Name)) ||
            (!placeNames.empty() && !contains(placeNames, place->getName())))
            continue;
        if (!victim || place->getIncome() < victim->getIncome())
            victim = place;
    }
    if (!victim) {
        m_wait = "a building to pull down";
        return false;
    }
    const std::string victimType = text(victim->getType()->Name);
    if (offered(GPlayerCommand::at(GPlayerCommand::Destroy, victim)).refusal != GRefusal::None ||
        !give(GPlayerCommand::at(GPlayerCommand::Destroy, victim))) {
        m_wait = "the workers to pull down " + victimType;
        return false;
    }
    note("pulls down " + victimType + " on " + text(victim->getName()));
    m_pending[victim] = name("BuildingPlace");
    return true;
}

bool AutoPlayer::sellGold() {
    if (resource("Gold") > 0) {
        if (tradeWithTrain(true, name("Gold"), 0))
            return true;
        m_wait = "a train that buys gold";
        return false;
    }
    return getGold();
}

bool AutoPlayer::raiseIncomeBonus(const CArray<CName>& types, const CArray<CName>& placeNames, float minimum) {
    for (GBuildingNode* place : m_level->getPlaces()) {
        const GBuildingConfig* type = place->getType();
        if (!type || type->Level == 0 || type->Kind != GBuildingType::Apartment || place == m_townHall ||
            !place->isVisible() || !place->isEnabled() || !isIdle(place) ||
            place->getDamageState() != GBuildingNode::DamageNone || float(place->getIncomeBonusPercent()) >= minimum ||
            (!types.empty() && !contains(types, type->Name)) ||
            (!placeNames.empty() && !contains(placeNames, place->getName())))
            continue;
        // A unique upgrade that adds income, on the house itself.
        for (const auto& entry : m_objects->getUniqUpgrades()) {
            const GUniqUpgradeConfig* upgrade = entry.value.get();
            if (upgrade->UniqUpIncomeBonus <= 0 || !upgradeFits(place, upgrade))
                continue;
            return addUpgrade(place, upgrade, " for its bonus");
        }
        // A provider of income bonus whose area reaches the house: one
        // levelled up, or a new one on a free place.
        auto bonusOf = [](const GBuildingConfig* provider) {
            int best = 0;
            for (const ServeArea& area : provider->ServeAreas)
                best = std::max(best, area.IncomeBonus);
            return best;
        };
        // Whether `provider` on `spot` gives the house an income bonus.
        auto reaches = [&](const GBuildingNode* spot, const GBuildingConfig* provider) {
            bool reached = false;
            for (const ServeArea& area : provider->ServeAreas)
                reached = reached || (area.IncomeBonus > 0 && covers(spot, provider, place, area.Name));
            return reached;
        };
        for (GBuildingNode* provider : m_level->getPlaces()) {
            const GBuildingConfig* current = provider->getType();
            GBuildingConfig* next = provider->isOperating() ? nextType(current) : nullptr;
            if (provider == place || !current || !next || !isIdle(provider) || bonusOf(next) <= bonusOf(current))
                continue;
            if (reaches(provider, next))
                return tryBuild(provider, next, true);
        }
        // A provider that reaches it but is broken or busy (a provider at
        // work gives no bonus) gives it again once mended or done.
        bool mending = false;
        for (GBuildingNode* provider : m_level->getPlaces()) {
            const GBuildingConfig* current = provider->getType();
            if (provider == place || !current ||
                (provider->getDamageState() == GBuildingNode::DamageNone &&
                 provider->getTaskKind() == GBuildingNode::TaskNone))
                continue;
            mending = mending || reaches(provider, current);
        }
        if (mending) {
            m_wait = "a provider near " + text(place->getName()) + " to be mended or done";
            continue;
        }
        // A new provider whose bonus the house does not get yet (an area
        // gives its bonus once, whoever gives it): one that lifts the house
        // to the minimum alone before one that does not, and the cheaper.
        auto added = [&](const GBuildingConfig* provider) {
            int best = 0;
            for (const ServeArea& area : provider->ServeAreas)
                if (!hasService(place, area.Name))
                    best = std::max(best, area.IncomeBonus);
            return best;
        };
        std::vector<GBuildingConfig*> providers;
        for (const auto& entry : m_objects->getBuildings())
            if (isBuildable(entry.value.get()) && added(entry.value.get()) > 0)
                providers.push_back(entry.value.get());
        const float shortBy = minimum - float(place->getIncomeBonusPercent());
        std::stable_sort(providers.begin(), providers.end(), [&](GBuildingConfig* a, GBuildingConfig* b) {
            const bool aEnough = float(added(a)) >= shortBy;
            const bool bEnough = float(added(b)) >= shortBy;
            return aEnough != bEnough ? aEnough : price(a->Build.Resources) < price(b->Build.Resources);
        });
        for (GBuildingConfig* provider : providers)
            for (GBuildingNode* free : m_level->getPlaces())
                if (reaches(free, provider) && isFreeFor(free, provider))
                    return tryBuild(free, provider, false);
        // No free place reaches it: a small house where one would is pulled
        // down for the provider (one at a time).
        for (const auto& [spot, kept] : m_reserved) {
            const GBuildingConfig* provider = m_objects->findBuilding(kept);
            if (provider && reaches(spot, provider)) {
                m_wait = "a place cleared for a provider of income bonus near " + text(place->getName());
                return true;
            }
        }
        if (!casual() && m_gate->destroyLevelRefusal() == GRefusal::None)
            for (GBuildingConfig* provider : providers)
                for (GBuildingNode* spot : m_level->getPlaces()) {
                    if (spot == place || !isFreeable(spot) || !spot->isReachable() || !reaches(spot, provider))
                        continue;
                    const std::string victimType = text(spot->getType()->Name);
                    if (!give(GPlayerCommand::at(GPlayerCommand::Destroy, spot)))
                        continue;
                    note("pulls down " + victimType + " on " + text(spot->getName()) + " for the income bonus of " +
                         text(place->getName()));
                    m_pending[spot] = name("BuildingPlace");
                    m_reserved[spot] = provider->Name;
                    return true;
                }
        m_wait = "no way to raise the income bonus of " + text(place->getName());
    }
    return false;
}

bool AutoPlayer::serveGuests(const CArray<CName>& types, const CArray<CName>& placeNames, int minimum) {
    // Where one of the types stands already and serves too few, the houses
    // it serves grow; otherwise one is built where it serves most.
    bool standing = false;
    for (GBuildingNode* place : m_level->getPlaces()) {
        const GBuildingConfig* type = place->getType();
        if (!type || !place->isOperating() || !contains(types, type->Name) ||
            (!placeNames.empty() && !contains(placeNames, place->getName())))
            continue;
        standing = true;
        if (place->getServedGuestsCount(type) >= minimum)
            continue;
        const std::string waitingForGuests = "more guests around " + text(place->getName());
        m_wait = waitingForGuests;
        // A house it reaches levelled up, or a new one where it reaches, or
        // a unique upgrade that brings a house it reaches more guests.
        GBuildingNode* empty = nullptr;
        for (GBuildingNode* other : m_level->getPlaces()) {
            if (other == place || !reachesWith(place, type, other) || !isIdle(other) || !other->isReachable())
                continue;
            const GBuildingConfig* house = other->getType();
            if (isEmptyPlace(other)) {
                empty = empty ? empty : other;
            } else if (house && house->Kind == GBuildingType::Apartment && other->isOperating()) {
                GBuildingConfig* next = nextType(house);
                if (next && canBeServed(other, house, 1)) {
                    // A house whose provider finds no place gives way to the next.
                    bool noServicePlace = false;
                    const bool started = tryBuild(other, next, true, &noServicePlace);
                    if (started || !noServicePlace)
                        return started;
                    m_wait = waitingForGuests;
                }
            }
        }
        for (const auto& entry : m_objects->getBuildings())
            if (empty && isBuildable(entry.value.get()) && entry.value->Kind == GBuildingType::Apartment)
                return tryBuild(empty, entry.value.get(), false);
        for (GBuildingNode* other : m_level->getPlaces()) {
            const GBuildingConfig* house = other->getType();
            if (other == place || !house || house->Kind != GBuildingType::Apartment || !other->isOperating() ||
                !isIdle(other) || !reachesWith(place, type, other))
                continue;
            for (const auto& entry : m_objects->getUniqUpgrades())
                if (entry.value->UniqUpGuestsBonus > 0 && upgradeFits(other, entry.value.get()))
                    return addUpgrade(other, entry.value.get(), " for the guests around " + text(place->getName()));
        }
    }
    if (!standing)
        return acquire(types, placeNames);
    // Nothing left to grow around those that stand: one more where it
    // serves enough guests as the town stands.
    if (serveElsewhere(types, placeNames, minimum))
        return true;
    return improve(Metric::Guests);
}

bool AutoPlayer::reachesWith(const GBuildingNode* provider, const GBuildingConfig* type,
                             const GBuildingNode* place) const {
    for (const ServeArea& area : type->ServeAreas)
        if (covers(provider, type, place, area.Name))
            return true;
    return false;
}

int AutoPlayer::guestsServedFrom(const GBuildingNode* spot, const GBuildingConfig* type) const {
    // The houses at work around it that no other of its kind serves yet.
    int guests = 0;
    for (GBuildingNode* house : m_level->getPlaces()) {
        const GBuildingConfig* houseType = house->getType();
        if (house == spot || !houseType || houseType->Kind != GBuildingType::Apartment || houseType->Level == 0 ||
            !house->isOperating() || !house->isReachable() || !reachesWith(spot, type, house))
            continue;
        bool servedAlready = false;
        for (GBuildingNode* other : m_level->getPlaces())
            servedAlready =
                servedAlready || (other != spot && other->getType() && other->getType()->ServeName == type->ServeName &&
                                  reachesWith(other, other->getType(), house));
        if (!servedAlready)
            guests = addSaturated(guests, house->getGuests());
    }
    return guests;
}

bool AutoPlayer::serveElsewhere(const CArray<CName>& types, const CArray<CName>& placeNames, int minimum) {
    for (CName typeName : types) {
        GBuildingConfig* type = m_objects->findBuilding(typeName);
        if (!type || !isBuildable(type))
            continue;
        // A free place first; else a small building that earns little,
        // pulled down for it.
        GBuildingNode* best = nullptr;
        bool bestFree = false;
        int bestGuests = minimum - 1;
        for (GBuildingNode* spot : m_level->getPlaces()) {
            if (!placeNames.empty() && !contains(placeNames, spot->getName()))
                continue;
            const bool free = isFreeFor(spot, type) && spot->railwayAllows(type);
            if (!free && (casual() || !spot->isReachable() || !isFreeable(spot)))
                continue;
            const int guests = guestsServedFrom(spot, type);
            if ((free && !bestFree && guests >= minimum) || (free == bestFree && guests > bestGuests)) {
                best = spot;
                bestFree = free;
                bestGuests = guests;
            }
        }
        if (!best)
            continue;
        if (bestFree)
            return tryBuild(best, type, false);
        for (const auto& [spot, kept] : m_reserved)
            if (kept == type->Name)
                return true;
        const std::string victimType = text(best->getType()->Name);
        if (m_gate->destroyLevelRefusal() == GRefusal::None &&
            give(GPlayerCommand::at(GPlayerCommand::Destroy, best))) {
            note("pulls down " + victimType + " on " + text(best->getName()) + " for a " + text(type->Name) +
                 " serving " + std::to_string(bestGuests) + " guests");
            m_pending[best] = name("BuildingPlace");
            m_reserved[best] = type->Name;
            return true;
        }
    }
    return false;
}

int AutoPlayer::chosenOffer(GBuildingNode* station, bool sale, CName wanted, int amount, int budget) const {
    const CArray<BaseNode*>& standing = station->getStandingTrains();
    const IPlayTrain* train = standing.empty() ? nullptr : playTrainOf(standing[0]);
    if (!train || train->getTrainState() != IPlayTrain::Standing || !train->hasTrainOffers(sale))
        return -1;
    // The page lists a side's offers in order; the town hall's gate takes
    // none of a train traded with already.
    int chosen = -1;
    IPlayTrain::Offer best;
    IPlayTrain::Offer offer;
    for (int index = 0; train->getTrainOffer(index, offer); ++index) {
        if (offer.sale != sale || offer.resource != wanted)
            continue;
        if (offered(tradeCommand(station, standing[0], index)).refusal != GRefusal::None ||
            (!sale && offer.price > budget))
            continue;
        // Buying: the cheapest offer that brings enough, else the most
        // goods. Selling: the best price.
        bool better = chosen < 0;
        if (!better && sale)
            better = offer.price > best.price;
        else if (!better) {
            const bool enough = offer.amount >= amount;
            const bool bestEnough = best.amount >= amount;
            better = enough != bestEnough ? enough : enough ? offer.price < best.price : offer.amount > best.amount;
        }
        if (better) {
            chosen = index;
            best = offer;
        }
    }
    return chosen;
}

bool AutoPlayer::tradeWithTrain(bool sale, CName wanted, int amount, int budget) {
    for (GBuildingNode* station : m_level->getPlaces()) {
        const CArray<BaseNode*>& standing = station->getStandingTrains();
        if (!station->isReachable() || standing.empty() || !reachedByClick(station))
            continue;
        const IPlayTrain* train = playTrainOf(standing[0]);
        if (!train || train->getTrainState() != IPlayTrain::Standing)
            continue;
        // The offer as the page shows it when it is chosen: the trade marks
        // it used and sends the station's trains on.
        auto given = [this, station, sale, wanted](const GPlayerCommand& trade) {
            IPlayTrain::Offer offer;
            const IPlayTrain* offers = playTrainOf(trade.train);
            const bool shown = offers && offers->getTrainOffer(trade.index, offer);
            return [this, station, sale, wanted, offer, shown] {
                if (shown)
                    note(std::string(sale ? "sells " : "buys ") + std::to_string(offer.amount) + " " + text(wanted) +
                         " for " + std::to_string(offer.price) + " at " + text(station->getName()));
                ++m_trades;
            };
        };
        // A person sees a train's offers only on its station's page, which
        // draws them anew as it opens: one not open is opened, and the offer
        // chosen there.
        if (!m_screen.seesPageOf(station)) {
            auto choose = [this, station, sale, wanted, amount, budget, given](GPlayerCommand& trade) {
                const CArray<BaseNode*>& now = station->getStandingTrains();
                const int index = now.empty() ? -1 : chosenOffer(station, sale, wanted, amount, budget);
                if (index < 0)
                    return false;
                trade.train = now[0];
                trade.index = index;
                hands().held().given = given(trade);
                return true;
            };
            note(std::string("opens the page of ") + text(station->getName()) + " to " + (sale ? "sell " : "buy ") +
                 text(wanted));
            return m_screen.openToChoose(tradeCommand(station, standing[0], -1), std::move(choose));
        }
        const int chosen = chosenOffer(station, sale, wanted, amount, budget);
        if (chosen < 0)
            continue;
        const GPlayerCommand trade = tradeCommand(station, standing[0], chosen);
        if (give(trade, given(trade)))
            return true;
    }
    return false;
}

void AutoPlayer::sellSurplus() {
    if (m_wait.rfind("Money", 0) != 0)
        return;
    // What the group under way asks for is kept.
    const int index = m_level->getGroupIndex();
    bool keepGold = false;
    if (index >= 0 && uint32_t(index) < m_rules->getGroupCount()) {
        const ObjectivesGroup* group = m_rules->getGroup(uint32_t(index));
        for (uint32_t i = 0; i < group->size(); ++i)
            if (dynamic_cast<const GObjectiveGold*>(group->get(i)))
                keepGold = true;
    }
    if (!keepGold && resource("Gold") > 0 && tradeWithTrain(true, name("Gold"), 0))
        return;
    (void)tradeWithTrain(true, name("Materials"), 0);
}

// ---------------------------------------------------------------------------
// Getting what an action needs

bool AutoPlayer::tryBuild(GBuildingNode* place, GBuildingConfig* type, bool levelUp, bool* noServicePlace) {
    if (!place || !type)
        return false;
    if (!type->RequiredServeAreas.empty()) {
        bool noPlace = false;
        if (provideServices(place, type, noPlace))
            return true;
        if (noPlace) {
            if (noServicePlace)
                *noServicePlace = true;
            return false;
        }
    }
    GPlayerCommand order = GPlayerCommand::at(levelUp ? GPlayerCommand::LevelUp : GPlayerCommand::Build, place);
    order.type = type;
    const GRefusal refusal = offered(order).refusal;
    if (refusal == GRefusal::None && give(order)) {
        note(std::string(levelUp ? "levels up " : "builds ") + text(type->Name) + " on " + text(place->getName()));
        m_pending[place] = type->Name;
        return true;
    }
    const std::string what = text(type->Name) + " on " + text(place->getName());
    // The services it needs are on their way (a provider going up or at
    // work): they come by themselves, with nothing to save for meanwhile.
    if (refusal == GRefusal::NoLicence || refusal == GRefusal::NoServices) {
        m_wait = "the services of " + what;
        return false;
    }
    GResourceMap cost;
    place->getBuildCost(cost, type);
    const int workers = place->getBuildWorkers(type);
    m_saving = true;
    const auto money = cost.find(name("Money"));
    const int spare = subtractSaturated(resource("Money"), money != cost.end() ? money->value : 0);
    if (m_gate->getShortfall(name("Workers"), workers) > 0) {
        m_wait = "workers for " + what;
        // Workers come home by themselves; more are bought (dearly) when
        // every worker the level has would not do, or when the town has
        // money to spare and its workers keep it waiting.
        if (m_workforce < workers || hiringPays(spare))
            return orderWorkers();
        return false;
    }
    for (const auto& entry : cost) {
        const int missing = m_gate->getShortfall(entry.key, entry.value);
        if (missing == 0)
            continue;
        m_wait = text(entry.key) + " for " + what;
        if (entry.key == name("Materials") || entry.key == name("Gold"))
            return getResource(entry.key, missing, casual() ? INT_MAX : spare);
        return false;
    }
    m_wait = what + " refused";
    return false;
}

bool AutoPlayer::getLackingGoods(const GResourceMap& cost, bool& started) {
    for (const char* goods : {"Materials", "Gold"}) {
        auto needed = cost.find(name(goods));
        if (const int missing = needed != cost.end() ? m_gate->getShortfall(name(goods), needed->value) : 0) {
            started = getResource(name(goods), missing);
            return true;
        }
    }
    return false;
}

bool AutoPlayer::getResource(CName resource, int amount, int budget) {
    // A ready feature whose reward is of it: the workers who start it carry
    // the reward home.
    for (GBuildingNode* place : m_level->getPlaces()) {
        GActiveFeatureList* features = place->getFeatures();
        const GActiveFeature* first = features ? features->get(0) : nullptr;
        if (!first || !isIdle(place) || !place->isOperating() || place->getResource(resource) <= 0 ||
            givesAskedBonus(place) || offered(featureCommand(place, 0)).refusal != GRefusal::None)
            continue;
        if (give(featureCommand(place, 0))) {
            note("starts the " + text(first->FeatureName) + " of " + text(place->getName()) + " for its " +
                 text(resource));
            return true;
        }
    }
    // From a producer of ours: the biggest order the store pays for.
    bool haveProducer = false;
    for (GBuildingNode* place : m_level->getPlaces()) {
        const auto pending = m_pending.find(place);
        if (!produces(place->getType(), resource) &&
            !(pending != m_pending.end() && produces(m_objects->findBuilding(pending->second), resource)))
            continue;
        haveProducer = true;
        if (!isIdle(place) || !place->isOperating())
            continue;
        // The orders the page lists, the biggest first.
        const CArray<GPlayerCommand> orders = offers(place);
        for (uint32_t i = orders.size(); i-- > 0;) {
            const GPlayerCommand& order = orders[i];
            if (order.kind != GPlayerCommand::Produce || order.refusal != GRefusal::None)
                continue;
            GResourceMap cost;
            GResourceMap yield;
            m_gate->getProductionFigures(order.item, cost, yield);
            const auto found = yield.find(resource);
            if (found == yield.end() || found->value < 1)
                continue;
            if (give(order)) {
                note("produces " + text(resource) + " at " + text(place->getName()));
                return true;
            }
        }
    }
    // From a train standing at a station of ours.
    if (tradeWithTrain(false, resource, amount, budget))
        return true;
    // A producer of our own.
    if (!haveProducer) {
        CArray<CName> producers;
        for (const auto& entry : m_objects->getBuildings())
            if (produces(entry.value.get(), resource) && isAllowed(entry.value.get()))
                producers.push_back(entry.value->Name);
        if (!producers.empty()) {
            const std::string wanted = m_wait;
            if (acquire(producers, CArray<CName>()))
                return true;
            m_wait = wanted;
        }
    }
    return false;
}

bool AutoPlayer::produces(const GBuildingConfig* type, CName resource) const {
    if (!type)
        return false;
    for (const auto& item : type->ProduceItems)
        if (item->ProducedResources.find(resource) != item->ProducedResources.end())
            return true;
    return false;
}

void AutoPlayer::collectPiles() {
    // The piles a building leaves by the road, for what they hold.
    for (GBuildingNode* place : m_level->getPlaces()) {
        for (const auto& entry : place->getRandomResources()) {
            auto* pile = nodeCast<GOnRoadLocationNode>(entry.get());
            if (!pile || pile->getWorkState() != ILevelLocation::Available || !pile->isReachable())
                continue;
            if (offered(GPlayerCommand::at(GPlayerCommand::Clear, pile)).refusal == GRefusal::None &&
                give(GPlayerCommand::at(GPlayerCommand::Clear, pile)))
                note("takes the pile by " + text(place->getName()));
            if (busy())
                return;
        }
    }
}

bool AutoPlayer::provideServices(GBuildingNode* place, const GBuildingConfig* type, bool& noPlace) {
    // Any one of its services will do: with one there (or on its way)
    // nothing is wanted; else the first that can be had is got. While the
    // player wants every service, each one missing is got in turn.
    if (isServed(place, type))
        return false;
    for (CName area : type->RequiredServeAreas) {
        if (m_everyService && hasService(place, area))
            continue;
        // A provider of the area on a free place whose area covers this one;
        // not on the last free place the railway passes while the town has
        // no station, which a station will need. Of those, the one that
        // reaches the most other houses still without the service, and the
        // cheaper where they reach as many: the houses it serves will want
        // it as they grow.
        GBuildingNode* bestFree = nullptr;
        GBuildingConfig* bestProvider = nullptr;
        int bestReach = -1;
        for (const auto& entry : m_objects->getBuildings()) {
            GBuildingConfig* provider = entry.value.get();
            if (!isBuildable(provider))
                continue;
            for (GBuildingNode* free : m_level->getPlaces()) {
                if (!isFreeFor(free, provider) || (free->isOnRailway() && keptForStation()) ||
                    !covers(free, provider, place, area))
                    continue;
                int reach = 0;
                for (GBuildingNode* other : m_level->getPlaces()) {
                    const GBuildingConfig* house = other->getType();
                    if (other != place && other != free && house && house->Kind == GBuildingType::Apartment &&
                        house->Level > 0 && !hasService(other, area) && covers(free, provider, other, area))
                        ++reach;
                }
                if (reach > bestReach ||
                    (reach == bestReach && price(provider->Build.Resources) < price(bestProvider->Build.Resources))) {
                    bestFree = free;
                    bestProvider = provider;
                    bestReach = reach;
                }
            }
        }
        if (bestFree) {
            m_wait = text(area) + " for " + text(place->getName());
            return tryBuild(bestFree, bestProvider, false) || true;
        }
        // A place being cleared already is waited for.
        for (const auto& [spot, holds] : m_pending) {
            if (holds != name("BuildingPlace") || spot == place)
                continue;
            for (const auto& entry : m_objects->getBuildings())
                if (isBuildable(entry.value.get()) && covers(spot, entry.value.get(), place, area)) {
                    m_wait = "a place cleared for a provider of " + text(area) + " near " + text(place->getName());
                    return true;
                }
        }
        // No free place: the least of the buildings on a place that would
        // do is pulled down; a small house first, else whatever earns least
        // there that no other building leans on for a service of its own,
        // as long as it earns less than the building served would gain.
        const GBuildingConfig* now = place->getType();
        const float ownGain = type->Income - (now && now->Level > 0 ? now->Income : 0);
        // What a provider on `spot` brings: this building's gain, and that of
        // every other house it would let grow, which waits for the service
        // too.
        auto gainFrom = [&](const GBuildingNode* spot, const GBuildingConfig* provider) {
            float gain = ownGain;
            for (GBuildingNode* other : m_level->getPlaces()) {
                const GBuildingConfig* from = other->getType();
                const GBuildingConfig* to = from && other != place && other != spot ? nextType(from) : nullptr;
                if (!to || from->Kind != GBuildingType::Apartment || !contains(to->RequiredServeAreas, area) ||
                    isServed(other, to) || !covers(spot, provider, other, area))
                    continue;
                gain += to->Income - from->Income;
            }
            return gain;
        };
        GBuildingNode* victim = nullptr;
        const GBuildingConfig* victimFor = nullptr;
        bool victimSpare = false;
        for (const auto& entry : m_objects->getBuildings()) {
            GBuildingConfig* provider = entry.value.get();
            if (!isBuildable(provider))
                continue;
            for (GBuildingNode* spot : m_level->getPlaces()) {
                if (spot == place || !covers(spot, provider, place, area))
                    continue;
                // A small provider of the service gives way to a bigger one
                // that serves all it did: a store for a general store, say
                // (no page offers a shop's Improve).
                const bool spare = isFreeable(spot) || widens(spot, provider, area);
                if (!spare && (!isReplaceable(spot) || spot->getIncome() >= gainFrom(spot, provider)))
                    continue;
                if (!victim || (spare && !victimSpare) ||
                    (spare == victimSpare && spot->getIncome() < victim->getIncome())) {
                    victim = spot;
                    victimFor = provider;
                    victimSpare = spare;
                }
            }
        }
        const std::string victimType = victim ? text(victim->getType()->Name) : std::string();
        if (victim && give(GPlayerCommand::at(GPlayerCommand::Destroy, victim))) {
            note("pulls down " + victimType + " on " + text(victim->getName()) + " for " + text(area));
            m_pending[victim] = name("BuildingPlace");
            // The place is kept for the provider: what else is wanted
            // meanwhile goes elsewhere.
            m_reserved[victim] = victimFor->Name;
            return true;
        }
        // Nothing to be done for this service: another may do.
        m_wait = "no place for a provider of " + text(area) + " near " + text(place->getName());
    }
    // Nothing to be done here: the next objective has its turn.
    noPlace = true;
    return false;
}

// ---------------------------------------------------------------------------
// Queries

GBuildingNode* AutoPlayer::bestPlaceFor(const GBuildingConfig* type, const CArray<CName>& placeNames) const {
    // A provider goes where it serves the most buildings; a building that
    // needs services where it has the most of them.
    GBuildingNode* best = nullptr;
    int bestScore = INT_MIN;
    for (GBuildingNode* place : m_level->getPlaces()) {
        if (!isFreeFor(place, type) || (!placeNames.empty() && !contains(placeNames, place->getName())))
            continue;
        // Trains stop only where the railway passes a place: a station
        // goes nowhere else, and anything else goes there only when no
        // other place is free, so that a station still finds one later.
        if (!place->railwayAllows(type))
            continue;
        int score = !isStation(type) && place->isOnRailway() ? -1000 : 0;
        for (const ServeArea& area : type->ServeAreas)
            for (GBuildingNode* other : m_level->getPlaces())
                if (other != place && !isEmptyPlace(other) && other != m_townHall && other->getType() &&
                    other->getType()->Level > 0 && covers(place, type, other, area.Name))
                    score += 2;
        for (CName area : type->RequiredServeAreas)
            if (hasService(place, area))
                score += 3;
        if (score > bestScore) {
            best = place;
            bestScore = score;
        }
    }
    return best;
}

bool AutoPlayer::isFreeable(const GBuildingNode* spot) const {
    const GBuildingConfig* type = spot->getType();
    return spot != m_townHall && mayPullDown(spot) && type->Level == 1 && !produces(type, name("Materials")) &&
           !produces(type, name("Gold")) && type->ServeAreas.empty() && !isStation(type) && !isNeeded(spot);
}

bool AutoPlayer::widens(const GBuildingNode* spot, const GBuildingConfig* provider, CName area) const {
    const GBuildingConfig* type = spot->getType();
    if (spot == m_townHall || !type || type == provider || !mayPullDown(spot) || isNeeded(spot))
        return false;
    bool serves = false;
    for (const ServeArea& serve : type->ServeAreas)
        serves = serves || serve.Name == area;
    if (!serves)
        return false;
    for (GBuildingNode* other : m_level->getPlaces())
        if (other != spot && covers(spot, type, other, area) && !covers(spot, provider, other, area))
            return false;
    return true;
}

bool AutoPlayer::mayPullDown(const GBuildingNode* spot) const {
    // The town hall would pull it down now, or once it has the cost.
    const GRefusal refusal =
        offered(GPlayerCommand::at(GPlayerCommand::Destroy, const_cast<GBuildingNode*>(spot))).refusal;
    return isIdle(spot) && (refusal == GRefusal::None || waitsForStock(refusal));
}

bool AutoPlayer::isReplaceable(const GBuildingNode* spot) const {
    const GBuildingConfig* type = spot->getType();
    if (spot == m_townHall || !mayPullDown(spot) || produces(type, name("Materials")) || produces(type, name("Gold")) ||
        isStation(type) || isNeeded(spot))
        return false;
    // A provider stays while a building it serves has the service from
    // nobody else.
    for (const ServeArea& serve : type->ServeAreas)
        for (GBuildingNode* other : m_level->getPlaces()) {
            const GBuildingConfig* otherType = other->getType();
            if (other == spot || !otherType || !contains(otherType->RequiredServeAreas, serve.Name) ||
                !covers(spot, type, other, serve.Name))
                continue;
            bool elsewhere = false;
            for (GBuildingNode* provider : m_level->getPlaces()) {
                const auto pending = m_pending.find(provider);
                const GBuildingConfig* providerType =
                    pending != m_pending.end() ? m_objects->findBuilding(pending->second) : provider->getType();
                // Any one of the building's services keeps it going; while
                // the player wants every service, this one from elsewhere.
                for (CName area : otherType->RequiredServeAreas)
                    elsewhere = elsewhere || (provider != spot && provider != other && providerType &&
                                              (!m_everyService || area == serve.Name) &&
                                              covers(provider, providerType, other, area));
            }
            if (!elsewhere)
                return false;
        }
    return true;
}

bool AutoPlayer::isNeeded(const GBuildingNode* spot) const {
    const int index = m_level->getGroupIndex();
    if (!spot->getType() || index < 0 || uint32_t(index) >= m_rules->getGroupCount())
        return false;
    // The type a place holds or will hold.
    auto typeOf = [this](const GBuildingNode* place) -> const GBuildingConfig* {
        const auto pending = m_pending.find(const_cast<GBuildingNode*>(place));
        return pending != m_pending.end() ? m_objects->findBuilding(pending->second) : place->getType();
    };
    auto counts = [&](const GBuildingNode* place, const CArray<CName>& types, const CArray<CName>& placeNames) {
        const GBuildingConfig* type = typeOf(place);
        return type && type->Level > 0 && (placeNames.empty() || contains(placeNames, place->getName())) &&
               stepsTo(type, types) >= 0;
    };
    auto short_ = [&](const CArray<CName>& types, const CArray<CName>& placeNames, int wanted) {
        if (!counts(spot, types, placeNames))
            return false;
        int have = 0;
        for (GBuildingNode* place : m_level->getPlaces())
            if (counts(place, types, placeNames))
                ++have;
        return have <= wanted;
    };
    const ObjectivesGroup* group = m_rules->getGroup(uint32_t(index));
    for (uint32_t i = 0; i < group->size(); ++i) {
        const GObjective* objective = group->get(i);
        if (const auto* typed = dynamic_cast<const GObjectiveHaveTypedBuildingsCount*>(objective)) {
            if (short_(typed->BuildingTypes, typed->PlaceNames, typed->Value))
                return true;
        } else if (const auto* each = dynamic_cast<const GObjectiveHaveEachTypeBuildingsCount*>(objective)) {
            for (CName type : each->BuildingTypes) {
                CArray<CName> one;
                one.push_back(type);
                if (short_(one, CArray<CName>(), each->Value))
                    return true;
            }
        }
    }
    return false;
}

bool AutoPlayer::canBeServed(const GBuildingNode* place, const GBuildingConfig* type, int steps) const {
    for (int step = 0; step < steps && type; ++step) {
        type = nextType(type);
        if (!type)
            return false;
        // Any one of its services will do (every one, while the player
        // wants them all).
        if (isServed(place, type))
            continue;
        bool anyPossible = false;
        bool allPossible = true;
        for (CName area : type->RequiredServeAreas) {
            if (m_everyService && hasService(place, area))
                continue;
            // A place a provider of the area could stand on that reaches
            // this one (whether it could be had is asked last: it costs most).
            bool possible = false;
            for (GBuildingNode* free : m_level->getPlaces()) {
                if (possible || free == place || !free->isReachable())
                    continue;
                bool reaches = false;
                for (const auto& entry : m_objects->getBuildings()) {
                    const GBuildingConfig* provider = entry.value.get();
                    reaches = reaches || (isBuildable(provider) && covers(free, provider, place, area));
                }
                possible = reaches && (isEmptyPlace(free) || isFreeable(free) || isReplaceable(free));
            }
            anyPossible = anyPossible || possible;
            allPossible = allPossible && possible;
        }
        if (m_everyService ? !allPossible : !anyPossible)
            return false;
    }
    return true;
}

bool AutoPlayer::isAllowed(const GBuildingConfig* type) const {
    return type && m_gate->levelRefusalOf(type->Name) == GRefusal::None;
}

bool AutoPlayer::isBuildable(const GBuildingConfig* type) const {
    // An entry of the build lists the level allows.
    if (!isAllowed(type))
        return false;
    for (const GBuildListEntry& entry : m_buildList)
        if (entry.type == type)
            return true;
    return false;
}

GBuildingConfig* AutoPlayer::nextType(const GBuildingConfig* type) const {
    // Where the building's page offers Improve.
    GBuildingConfig* next = improvedType(m_objects, type);
    return isAllowed(next) ? next : nullptr;
}

int AutoPlayer::stepsTo(const GBuildingConfig* from, const CArray<CName>& types) const {
    int steps = 0;
    for (const GBuildingConfig* type = from; type && steps < 16; type = nextType(type), ++steps)
        if (contains(types, type->Name))
            return steps;
    return -1;
}

bool AutoPlayer::isEmptyPlace(const GBuildingNode* place) const {
    return place->isVisible() && place->isEnabled() && place->getType() && place->getType()->Level == 0 &&
           place->getType()->Kind == GBuildingType::BuildingPlace && place != m_townHall;
}

bool AutoPlayer::keptForStation() const {
    // Only a town whose stages ask for a station keeps it a place: the
    // stages shown so far (a later stage's goals show once it begins).
    bool asked = false;
    const int shown = std::min(m_level->getGroupIndex() + 1, int(m_rules->getGroupCount()));
    for (uint32_t g = 0; int(g) < shown && !asked; ++g)
        for (uint32_t i = 0; i < m_rules->getGroup(g)->size() && !asked; ++i)
            if (const auto* typed =
                    dynamic_cast<const GObjectiveHaveTypedBuildingsCount*>(m_rules->getGroup(g)->get(i)))
                for (CName type : typed->BuildingTypes)
                    if (const GBuildingConfig* config = m_objects->findBuilding(type); config && isStation(config))
                        asked = true;
    if (!asked)
        return false;
    int free = 0;
    for (GBuildingNode* place : m_level->getPlaces()) {
        if (place->getType() && isStation(place->getType()))
            return false;
        if (place->isOnRailway() && isEmptyPlace(place))
            ++free;
    }
    return free == 1;
}

bool AutoPlayer::isFreeFor(const GBuildingNode* place, const GBuildingConfig* type) const {
    const auto reserved = m_reserved.find(const_cast<GBuildingNode*>(place));
    return isEmptyPlace(place) && isIdle(place) && place->isReachable() &&
           (reserved == m_reserved.end() || reserved->second == type->Name);
}

bool AutoPlayer::isIdle(const GBuildingNode* place) const {
    return place->getTaskKind() == GBuildingNode::TaskNone &&
           m_pending.find(const_cast<GBuildingNode*>(place)) == m_pending.end();
}

bool AutoPlayer::hasUnique(const GBuildingConfig* type) const {
    // A unique building is one per town, as its description says: once it
    // stands or goes up, no second one is saved for.
    if (!type || type->Kind != GBuildingType::Uniq)
        return false;
    for (GBuildingNode* place : m_level->getPlaces())
        if (place->getType() == type)
            return true;
    CArray<CName> one;
    one.push_back(type->Name);
    return isPending(one);
}

bool AutoPlayer::isPending(const CArray<CName>& types) const {
    for (const auto& [place, type] : m_pending)
        if (contains(types, type))
            return true;
    return false;
}

bool AutoPlayer::covers(const GBuildingNode* provider, const GBuildingConfig* providerType, const GBuildingNode* place,
                        CName area) const {
    // Asked for every pair of places at every look: no list of the areas of
    // that name is made.
    for (const ServeArea& serve : providerType->ServeAreas)
        if (serve.Name == area &&
            serve.covers(provider->getPlaceNumber(), place->getPlaceNumber(), providerType->OccupiedPlaces))
            return true;
    return false;
}

bool AutoPlayer::isServed(const GBuildingNode* place, const GBuildingConfig* type) const {
    if (!type || type->RequiredServeAreas.empty())
        return true;
    for (CName area : type->RequiredServeAreas)
        if (hasService(place, area) != m_everyService)
            return !m_everyService;
    return m_everyService;
}

bool AutoPlayer::hasService(const GBuildingNode* place, CName area) const {
    for (GBuildingNode* provider : m_level->getPlaces()) {
        const GBuildingConfig* type = provider->getType();
        const auto pending = m_pending.find(provider);
        if (pending != m_pending.end())
            type = m_objects->findBuilding(pending->second);
        if (type && provider != place && covers(provider, type, place, area))
            return true;
    }
    return false;
}
