#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "game/config/GResources.h"

class BaseNode;
class ControlNode;
class GActiveFeatureList;
class GBuildingConfig;
class GUniqUpgradeConfig;
struct ServeArea;
class SoundCue;

// A building place as the play screen reads and shows it: its type, task,
// damage and store, the costs of the player's actions on it, its economy
// figures, its trains, and the looks the HUD previews on it (build-list
// template, serve areas, stars, bonus labels). Beyond those looks it
// changes nothing of the world: what the player does to a place goes
// through the town hall's list of commands (IPlayTownHall). The world's building places
// implement it (the town hall and the places by the road too); the play
// screen finds it for a node with playBuildingOf and never names the
// world's classes.
class IPlayBuilding {
public:
    // The kind of task that occupies the place.
    enum TaskKind : int {
        TaskNone = 0,
        TaskBuild = 1, // build on an empty place, or level up
        TaskProduce = 2,
        TaskActiveFeature = 3,
        TaskDestroy = 4,
        TaskRepair = 5, // repair or restore
        TaskUniqueUpgrade = 6,
    };
    // The damage state of the place.
    enum DamageState : int {
        DamageNone = 0,
        DamageBroken = 1,
        DamageDirty = 2,
        DamageRestore = 3, // a unique building the level places stands as a ruin
    };

    // The place's node in the level (for its name, position, visibility and
    // the tutorials' handlers).
    [[nodiscard]] virtual ControlNode* getPlaceNode() = 0;
    [[nodiscard]] virtual const ControlNode* getPlaceNode() const = 0;

    // ---- Type, task and damage
    [[nodiscard]] virtual GBuildingConfig* getType() const = 0;
    // What stood on the place before the current record (an empty place
    // before a building first goes up); null when nothing did.
    [[nodiscard]] virtual GBuildingConfig* getPreviousType() const = 0;
    [[nodiscard]] virtual int getPlaceNumber() const = 0;
    [[nodiscard]] virtual int getTaskKind() const = 0;
    // 1 without a task kind; else the task's progress (0 without a task).
    [[nodiscard]] virtual float getTaskProgress() const = 0;
    [[nodiscard]] virtual int getDamageState() const = 0;
    [[nodiscard]] virtual bool isReachable() const = 0;
    // False only for a station where no railway passes: no train would stop.
    [[nodiscard]] virtual bool railwayAllows(const GBuildingConfig* type) const = 0;
    // Visible, built (Level above 0), sound and free or producing or running
    // a feature.
    [[nodiscard]] virtual bool isOperating() const = 0;
    [[nodiscard]] virtual bool hasRequiredServices() const = 0;
    // Whether another place of the level serves `place` (of `type`) with one
    // of the type's required services.
    [[nodiscard]] virtual bool isRequiredServiceProvided(int place, const GBuildingConfig* type) const = 0;
    [[nodiscard]] virtual GActiveFeatureList* getFeatures() const = 0;
    // A place by the road's work state; -1 for a building place.
    [[nodiscard]] virtual int getWorkState() const = 0;

    // ---- The store (the town hall's stock)
    [[nodiscard]] virtual int getResource(CName resource) const = 0;
    [[nodiscard]] virtual bool hasResource(CName resource, int amount) const = 0;
    [[nodiscard]] virtual int getMoney() const = 0;
    [[nodiscard]] virtual const GResourceMap& getResources() const = 0;
    // The quest items: every entry but Materials, Gold, Money, Workers and
    // Guests.
    [[nodiscard]] virtual GResourceMap getOtherResources() const = 0;

    // ---- Costs of the player's actions (of `type`, else the current type)
    virtual void getBuildCost(GResourceMap& cost, const GBuildingConfig* type = nullptr) const = 0;
    virtual void getRepairCost(GResourceMap& cost, const GBuildingConfig* type = nullptr) const = 0;
    virtual void getDestroyCost(GResourceMap& cost, const GBuildingConfig* type = nullptr) const = 0;
    [[nodiscard]] virtual int getBuildWorkers(const GBuildingConfig* type = nullptr) const = 0;
    [[nodiscard]] virtual int getRepairWorkers(const GBuildingConfig* type = nullptr) const = 0;
    [[nodiscard]] virtual int getDestroyWorkers(const GBuildingConfig* type = nullptr) const = 0;

    // ---- Economy
    // Income per day and guests (of `type`, else the current type), with
    // `upgrade` besides as applying it would give them when it is not applied
    // yet; asking leaves the place as it is.
    [[nodiscard]] virtual float getIncome(const GBuildingConfig* type = nullptr,
                                          const GUniqUpgradeConfig* upgrade = nullptr) const = 0;
    [[nodiscard]] virtual int getGuests(const GBuildingConfig* type = nullptr,
                                        const GUniqUpgradeConfig* upgrade = nullptr) const = 0;
    [[nodiscard]] virtual int getServedGuestsCount(const GBuildingConfig* type) const = 0;
    [[nodiscard]] virtual bool overlapsOtherProvider(const GBuildingConfig* type) const = 0;
    [[nodiscard]] virtual const CArray<ServeArea>& serveAreasInForce(const GBuildingConfig* type) const = 0;
    virtual void updateServiceBonuses() = 0;
    // The town hall's workers: present, the most the guests allow, and the
    // guests needed for `count`.
    [[nodiscard]] virtual int getWorkersCount() const = 0;
    [[nodiscard]] virtual int getWorkersLimit() const = 0;
    [[nodiscard]] virtual int getGuestsForWorkers(int count) const = 0;

    // ---- Unique upgrades and the build list's previews
    // For the empty name: whether any upgrade is applied.
    [[nodiscard]] virtual bool hasUniqueUpgrade(CName id) const = 0;
    virtual void setPreviewType(GBuildingConfig* type) = 0;
    // The build list's hover preview on an empty place (null ends it).
    virtual void previewTemplate(const GBuildingConfig* type) = 0;
    virtual void setIncomeBonusPreview(int bonus) = 0;
    virtual void clearIncomeBonusPreview() = 0;
    virtual void setGuestsBonusPreview(int bonus) = 0;
    virtual void clearGuestsBonusPreview() = 0;

    // ---- Looks: stars, labels, sound and the serve-area display
    // Mode 0 shows the stars of `level`, 1 the next one, 2 hides them.
    virtual void showLevelState(int level, bool levelUp, int mode) = 0;
    virtual void showBonusText(int kind, bool upgraded) = 0;
    virtual void updateBonusText() = 0;
    virtual void setIncomeTextState(int kind) = 0;
    [[nodiscard]] virtual BaseNode* getFeatureText() const = 0;
    virtual SoundCue* playSound() = 0;
    virtual void stopSound() = 0;
    virtual void showServeAreaMarker(bool show) = 0;
    virtual void setServeAreaMarkerRole(bool source) = 0;
    [[nodiscard]] virtual bool isServeAreaMarkerShown() const = 0;
    [[nodiscard]] virtual bool isServeAreaSource() const = 0;
    // The places a building of `type` here would serve (places of the same
    // type and the town hall left out); sets their serve colour.
    virtual void getServedPlaces(CArray<IPlayBuilding*>& out, const GBuildingConfig* type) = 0;
    // Outlines `places` after a delay; the outline goes later or at
    // hideServeArea.
    virtual void showServeAreaOf(const CArray<IPlayBuilding*>& places) = 0;
    virtual void hideServeArea() = 0;

    // ---- The railway station's trains
    [[nodiscard]] virtual const CArray<BaseNode*>& getStandingTrains() const = 0;
    [[nodiscard]] virtual const CArray<BaseNode*>& getAssignedTrains() const = 0;
    [[nodiscard]] virtual int getTrainCountdown() const = 0;
    [[nodiscard]] virtual int getTrainInterval() const = 0;
    [[nodiscard]] virtual bool getTrainSide() const = 0;
    [[nodiscard]] virtual bool getNoTrainYet() const = 0;

protected:
    ~IPlayBuilding() = default;
};

// The building place of `node`; null when the node is none.
[[nodiscard]] IPlayBuilding* playBuildingOf(BaseNode* node);
[[nodiscard]] const IPlayBuilding* playBuildingOf(const BaseNode* node);
