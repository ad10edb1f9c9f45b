#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CStringW.h"
#include "game/config/GResources.h"
#include "game/world/GRefusal.h"
#include "game/world/ILevelParts.h"
#include "game/world/IPlayBuilding.h"

#include <cstdint>

class BaseNode;
class CEventReceiver;
class CUpdateScheduler;
class CName;
class GBuildingConfig;
struct GPlayerCommand;
class GlobalConfig;
class GProduceItemConfig;
class GWorkerOffer;
class IObjectiveLevel;
class LevelConfiguration;
class ObjectsConfiguration;
class TabsConfiguration;

// The world as the play screen reads and commands it. The world's classes
// implement these views; the play screen reaches them through the level and
// never casts back to the classes themselves.

// The town hall: its worker order, and the gate of the player's commands.
// The commands a player has are one list for a place as it stands
// (GPlayerCommands.h), each with the gate's answer (GRefusal: the first rule
// broken; None when it can be given); the gate gives only what the list
// holds, and GTownHallOperations.h holds every rule. The play screen only
// shows the list and gives what the player chooses from it.
class IPlayTownHall {
public:
    // The most workers a level holds, however many its file, its places and
    // the player's orders add: each walks and draws, and a thousand is far
    // beyond what any level needs.
    static constexpr int MaxWorkers = 1000;

    // The ms left of the running worker order (-1: none) and its whole length.
    [[nodiscard]] virtual int getOrderTimeLeft() const = 0;
    [[nodiscard]] virtual int getOrderTotalTime() const = 0;
    // Every worker the town hall owns, busy or free.
    [[nodiscard]] virtual int getOwnedWorkerCount() const = 0;
    virtual void spawnWorkers(int count) = 0;
    // Shows `resources` as gains over the town hall.
    virtual void queueIncomePopup(const GResourceMap& resources) = 0;
    // Where the quest particles fly to (the chest button of the HUD).
    virtual void setQuestParticlesTarget(BaseNode* target) = 0;

    // ---- The level's leave and the ground
    // Whether the level lets a building of `building` go up at all.
    [[nodiscard]] virtual GRefusal levelRefusalOf(CName building) const = 0;
    // Whether the level lets the player pull buildings down at all.
    [[nodiscard]] virtual GRefusal destroyLevelRefusal() const = 0;
    // Whether the level shows the buttons of the unique upgrades of Type
    // `upgradeType` ("Up1", "Up2").
    [[nodiscard]] virtual GRefusal uniqueUpgradeLevelRefusal(CName upgradeType) const = 0;
    // Whether `type` may stand at `place`: Unreachable, NoLicence or None.
    [[nodiscard]] virtual GRefusal siteRefusalAt(const IPlayBuilding* place, const GBuildingConfig* type) const = 0;
    // How much of `amount` of `resource` the town hall lacks (0: none): the
    // store, the free workers (Workers), the level's guests (Guests).
    [[nodiscard]] virtual int getShortfall(CName resource, int amount) const = 0;

    // ---- The commands a player has here (GPlayerCommands.h)
    // Appends the commands the play screen offers at `place` now, each with
    // the town hall's answer (None where it would give it).
    virtual void listCommandsAt(IPlayBuilding* place, CArray<GPlayerCommand>& out) const = 0;
    // Why `command` cannot be given now: NotOffered where the list of its
    // place does not hold it, else the list's answer.
    [[nodiscard]] virtual GRefusal commandRefusalOf(const GPlayerCommand& command) const = 0;
    // Gives `command`; false, changing nothing, where the answer is not None.
    virtual bool give(const GPlayerCommand& command) = 0;
    // The guests the level needs for the offer's workers to find room, as
    // the hire rule counts them (the free workers and the offer's).
    [[nodiscard]] virtual int getHireGuests(const GWorkerOffer* offer) const = 0;
    // What producing `item` costs and yields at the level's modifiers, as
    // the production's task takes and gives them.
    virtual void getProductionFigures(const GProduceItemConfig* item, GResourceMap& cost,
                                      GResourceMap& yield) const = 0;

    // The developer's keys: `amount` of `resource` into the store.
    virtual void addToStore(CName resource, int amount) = 0;

protected:
    ~IPlayTownHall() = default;
};

// A place by the road the player clicks to have it cleared.
class IPlayLocation {
public:
    // The place as a building (its type, sound, reachability and marks).
    [[nodiscard]] virtual IPlayBuilding* getLocationPlace() = 0;
    // ILevelLocation::Available while it waits for the player.
    [[nodiscard]] virtual int getWorkState() const = 0;
    // A quest place sends the guide first (IPlayTownHall::orderGuide); its
    // first tutorial, empty for none.
    [[nodiscard]] virtual bool isGuideSent() const = 0;
    [[nodiscard]] virtual const CStringW& getFirstTutorialFileName() const = 0;

protected:
    ~IPlayLocation() = default;
};

// A train at the railway station: its state, its trade offers and the
// player's trades with it.
class IPlayTrain {
public:
    // The state a train standing at its station is in.
    static constexpr int Standing = 3;
    // One trade offer: the player buys (sale false) or sells `amount` of
    // `resource` for `price`; `used` once the player traded it.
    using Offer = GTrainOffer;

    [[nodiscard]] virtual int getTrainState() const = 0;
    // Whether it has buy (sale false) or sell offers.
    [[nodiscard]] virtual bool hasTrainOffers(bool sale) const = 0;
    // The offer `index`; false past the last one.
    [[nodiscard]] virtual bool getTrainOffer(int index, Offer& out) const = 0;
    // Marks the offer `index` as taken (the player traded it).
    virtual void markOfferUsed(int index) = 0;
    // Draws the train's buy and sell offers anew.
    virtual void createOffers() = 0;
    // The Money a town must hold as a train arrives for it to bring goods
    // to buy; -1 when no train ever does.
    [[nodiscard]] virtual int getPurchaseMoney() const = 0;
    // The least of `resource` (Materials or Gold) a town must hold as a
    // train arrives for it to buy that resource; -1 when no train does.
    [[nodiscard]] virtual int getSaleMinimum(CName resource) const = 0;

protected:
    ~IPlayTrain() = default;
};

// The level as the play screen and the screens after it read and command
// it: the places and the building in focus as IPlayBuilding, the totals, the
// clock and the objectives, a station's railway, the places by the road and
// the other things that take events (trains, letters), and the world's start
// and pause (the trains answer for themselves, IPlayTrain; the town hall,
// IPlayTownHall, is the gate of every command and alone says whether one can
// be given). The level scene implements it, and so do the tests' stand-in
// levels; every answer is the implementer's own, so a stand-in that leaves
// one out does not build.
class IPlayLevel {
public:
    // The receiver game messages of the level go to (the random events are
    // started on it).
    [[nodiscard]] virtual CEventReceiver* getLevelReceiver() = 0;
    // The scheduler of the level's own clock (null while there is none):
    // it stands while the level is paused (setUpdating), and whatever runs
    // on it (the random events among them) stands with it.
    [[nodiscard]] virtual CUpdateScheduler* getUpdateScheduler() const = 0;
    // The level's configuration and the shared catalogue; null while the
    // level has none.
    [[nodiscard]] virtual LevelConfiguration* getLevelConfiguration() const = 0;
    [[nodiscard]] virtual ObjectsConfiguration* getObjectsConfiguration() const = 0;
    // The game-wide constants; null when unknown.
    [[nodiscard]] virtual const GlobalConfig* getGlobalConfig() const = 0;
    // The 1-based level number; 0 when unknown.
    [[nodiscard]] virtual int getLevelNumber() const = 0;
    // True while the level is paused (no hover or focus looks change).
    [[nodiscard]] virtual bool isLevelPaused() const = 0;

    // The building places in order (index = place number), the place
    // `index` and the town hall as the play screen sees them (null past the
    // last place or without a town hall).
    [[nodiscard]] virtual int getPlaceCount() const = 0;
    [[nodiscard]] virtual IPlayBuilding* getPlayPlace(int index) const = 0;
    [[nodiscard]] virtual IPlayBuilding* getTownHallPlace() const = 0;
    // The town hall's commands; null without a town hall.
    [[nodiscard]] virtual IPlayTownHall* getPlayTownHall() const = 0;
    // Recomputes the places' bonuses and the level's totals.
    virtual void recalculate() = 0;

    // The building place the player has selected; null when none.
    [[nodiscard]] virtual IPlayBuilding* getFocusedBuilding() const = 0;

    // The level's income per day and its guests, its possible income and
    // guests, and its happiness.
    [[nodiscard]] virtual float getLevelIncome() const = 0;
    [[nodiscard]] virtual int getLevelGuests() const = 0;
    [[nodiscard]] virtual float getPossibleIncome() const = 0;
    [[nodiscard]] virtual int getPossibleGuests() const = 0;
    [[nodiscard]] virtual int getHappinessTotal() const = 0;
    // The current objective group's index.
    [[nodiscard]] virtual int getGroupIndex() const = 0;
    // The level clock in ms; the play screen raises it when a group is
    // completed in time.
    [[nodiscard]] virtual int getLevelTime() const = 0;
    virtual void setLevelTime(int ms) = 0;
    // The level as its objectives read it; null when it has none.
    [[nodiscard]] virtual const IObjectiveLevel* getObjectivesView() const = 0;
    // One entry per finished objectives group, 1 when it was passed; null
    // while the level keeps none.
    [[nodiscard]] virtual const CArray<uint8_t>* getGroupResults() const = 0;

    // How far the next train to `station` has come, 0 to 1 (its arrival
    // bar: stationArrivalOf); false without a railway by it.
    [[nodiscard]] virtual bool getStationArrival(const IPlayBuilding* station, float& fraction) const = 0;

    // The places by the road in order, and a place's state (1 available).
    [[nodiscard]] virtual int getOnRoadLocationCount() const = 0;
    [[nodiscard]] virtual IPlayBuilding* getOnRoadLocation(int index) const = 0;
    [[nodiscard]] virtual int getOnRoadLocationState(const IPlayBuilding* location) const = 0;
    // Marks (or unmarks) a place by the road as blocking a walk.
    virtual void setOnRoadLocationImpending(IPlayBuilding* location, bool on) = 0;
    // The places by the road not worked on yet on the walk path to
    // `building`.
    virtual void findBlockingLocations(const IPlayBuilding* building, CArray<IPlayBuilding*>& out) const = 0;
    // What the things on the roads keep from the player now: the buildings
    // of theirs they cut off (the first of them, and how many), and whether
    // the railway station the stage asks for may stand only past them. The
    // things in the way glow until they are worked on.
    struct RoadBlocks {
        const IPlayBuilding* cutOff = nullptr;
        int cutOffCount = 0;
        bool stationCutOff = false;
    };
    [[nodiscard]] virtual RoadBlocks getRoadBlocks() const = 0;
    // A place by the road's quest character text (a dictionary key; null
    // for none) and its time (ms).
    [[nodiscard]] virtual const CStringW* getQuestCharacterText(const IPlayBuilding* location) const = 0;
    [[nodiscard]] virtual int getQuestCharacterTime(const IPlayBuilding* location) const = 0;

    // Hands the catalogue and the level's configuration to the world before
    // it starts.
    virtual void setBuildingsConfiguration(ObjectsConfiguration* configuration) = 0;
    // The build lists the player builds from (the play screen's own file).
    virtual void setTabsConfiguration(TabsConfiguration* configuration) = 0;
    virtual void setLevelConfiguration(LevelConfiguration* configuration) = 0;
    virtual void rebuildWalkGrid() = 0;
    virtual void setPausedFlag(bool paused) = 0;
    // Runs or stops the world's clock while the play screen is on top.
    virtual void setUpdating(bool updating) = 0;
    virtual void setObjectivesActive(bool active) = 0;
    virtual void setRandomEventsPaused(bool paused) = 0;
    [[nodiscard]] virtual bool areRandomEventsPaused() const = 0;
    // Hits on places under smoke go to the smoke.
    virtual void blockHitsUnderSmoke() = 0;
    virtual void refreshHoverStates() = 0;
    virtual void clearLevelModifiers() = 0;
    // Forgets a place by the road that is done.
    virtual void removeOnRoadLocation(const BaseNode* location) = 0;

    // The group under way has all its objectives met (after the last group:
    // the level is won).
    [[nodiscard]] virtual bool isGroupComplete() const = 0;
    // The rest of the clock: the objectives group's elapsed time and limit
    // (ms) and the time of day (0..1).
    [[nodiscard]] virtual int getGroupElapsed() const = 0;
    [[nodiscard]] virtual int getGroupTimeMs() const = 0;
    [[nodiscard]] virtual float getDayTime() const = 0;
    virtual void clearGroupChanged() = 0;
    // Guests added by the player's helpers, beyond the buildings'.
    [[nodiscard]] virtual int getExtraGuests() const = 0;
    virtual void setExtraGuests(int guests) = 0;
    virtual void debugTouchObjects() = 0;

    // What takes events besides the places and the places by the road:
    // trains and letters.
    [[nodiscard]] virtual int getTrainCount() const = 0;
    [[nodiscard]] virtual BaseNode* getTrain(int index) const = 0;
    [[nodiscard]] virtual const CArray<BaseNode*>& getLetters() const = 0;

protected:
    ~IPlayLevel() = default;
};

// The play view of `node`, when the node is of that kind; null otherwise.
[[nodiscard]] IPlayTownHall* playTownHallOf(BaseNode* node);
[[nodiscard]] IPlayLocation* playLocationOf(BaseNode* node);
[[nodiscard]] IPlayTrain* playTrainOf(BaseNode* node);
