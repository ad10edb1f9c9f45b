#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CMap.h"
#include "engine/core/CName.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CScheduledObject.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/core/CVector2d.h"
#include "engine/core/CVector2di.h"
#include "engine/scene/SceneNode.h"
#include "game/app/GameTypeIds.h"
#include "game/app/IGameLevelScreens.h"
#include "game/config/GResources.h"
#include "game/config/IObjectiveLevel.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GLevelRailway.h"
#include "game/world/GLevelWalkGrid.h"
#include "game/world/GPathFinder.h"
#include "game/world/IPlayLevel.h"
#include "game/world/IWorldLevel.h"

#include <cstdint>

class CEventClickStarted;
class CEventClicked;
class CEventFocused;
class CEventHovered;
class CEventKeyUp;
class CEventSceneChangeStarted;
class CEventUnfocused;
class CEventUnhovered;
class GBuildingNode;
class GLevelModifier;
class GObjectNode;
class GTrainConfig;
class GRailRoadNode;
class GWGridNode;
class GWeatherParticlesNode;
class GObjectivesGroupCompletedMessage;
class GObjectivesGroupStartedMessage;

// The money a letter waiting on a building holds; kept as the letter node's
// user data.
class GLetterRecord : public CRefCounted {
public:
    GLetterRecord(int money, int waitingTime, GBuildingNode* building)
        : money(money), waitingTime(waitingTime), building(building) {}

    int money;
    int elapsed = 0;
    int waitingTime;
    GBuildingNode* building;
    // Whether the letter stands at its house's left, drawn mirrored.
    bool onTheLeft = false;

protected:
    ~GLetterRecord() override = default;
};

// The playing field of one level, read from the level's "Level.mscn": the
// building places, the town hall, the places by the road, the railway
// strips, the walk grid, the walkers, the trains and the weather. It binds
// its named children when read, applies the level's rules when the level
// starts, keeps the level's totals, objectives progress and history of
// actions, runs the level clock every 20 ms, handles the world's game
// messages and searches walk paths.
class GGameLevelScene : public SceneNode,
                        public CScheduledObject,
                        public IWorldLevel,
                        public IPlayLevel,
                        public ILevelSceneStart {
public:
    static constexpr int32_t TypeId = GameTypeIds::GameLevelScene;
    static constexpr uint32_t TickInterval = 20;
    static constexpr int TrainPoolSize = 24;
    static constexpr int StagecoachCount = 10;
    static constexpr int GuideCount = 1;
    // Places are laid out in rows of this many.
    static constexpr int PlacesPerRow = ServeArea::PlacesPerRow;
    // A building repaired or built this recently cannot break.
    static constexpr int BreakGuardMs = 10000;
    // A building needs this long since its last letter or pile.
    static constexpr int EventGuardMs = 5000;
    static constexpr float OverlayDepth = 100500.0f;
    static constexpr float WeatherDepth = 5000.0f;

    // The actions of the history.
    enum HistoryAction : int {
        ActionBuild = 0,
        ActionDestroy = 1,
        ActionRepair = 2,
        ActionUniqUpgrade = 3,
        ActionFeatureActivate = 4,
        ActionTakeOnRoadMaterials = 5,
        ActionTakeOnRoadGold = 6,
        ActionGoldSell = 7,
    };

    GGameLevelScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    // A new detached scene (count 1) for the node factory.
    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || SceneNode::isKindOf(id); }

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    // Neither copied nor written: the layers of walkers and trains and the
    // weather, which every level scene makes for itself.
    void copyFrom(const BaseNode* source, BaseNode* sceneManager) override;
    [[nodiscard]] bool writeToXml(CSceneFileWriter& writer) const override;

    [[nodiscard]] const CEventHandlerTable& getEventHandlerTable() const override;
    [[nodiscard]] static const CEventHandlerTable& handlerTable();

    // Binds the named children (see the class comment).
    void onLoaded() override;
    void registerForRendering(CArray<CRenderItem>& list) override;
    void render(IGraphicsDriver* driver, const CRect* clip) override;
    bool onAllChildrenFinished(CEventNodeStateCompleted* event) override;
    void focusDefault() override {}
    bool onKeyUp(CEventKeyUp* event) override;
    // A press of the pointer goes to the control pressTakerAt() names, the
    // one answer of what a press reaches that the automatic player's
    // findPlaceAt() asks too; other input, and a press no control of the
    // level takes, are routed as any node routes them.
    bool routeToChildren(int phase, CEvent* event) override;

    virtual bool onSceneStarted(CEventSceneChangeStarted* event);
    virtual bool onClickStarted(CEventClickStarted*) { return false; }
    virtual bool onClicked(CEventClicked* event);
    // Moves the focus to `building`, as a click on it does once its letter
    // and ready feature are seen to: the play screen is told, and the
    // building jumps when it had the focus already.
    void focusBuilding(GBuildingNode* building);
    virtual bool onHovered(CEventHovered*) { return false; }
    virtual bool onUnhovered(CEventUnhovered*) { return false; }
    virtual bool onFocused(CEventFocused*) { return false; }
    virtual bool onUnfocused(CEventUnfocused*) { return false; }

    // The level tick.
    [[nodiscard]] bool update(uint32_t elapsed) override;

    // ILevelSceneStart
    [[nodiscard]] bool hasTownHall() const override { return m_townHall != nullptr; }

    // IGameLevel, IWorldLevel (the play view asks some of the same)
    [[nodiscard]] CEventReceiver* getLevelReceiver() override { return this; }
    [[nodiscard]] LevelConfiguration* getLevelConfiguration() const override { return m_levelConfiguration.get(); }
    [[nodiscard]] ObjectsConfiguration* getObjectsConfiguration() const override {
        return m_objectsConfiguration.get();
    }
    [[nodiscard]] const GLevelModifierValues* getModifierValues() const override;
    [[nodiscard]] float getLevelIncome() const override { return m_income; }
    [[nodiscard]] int getTownHallGold() const override;
    [[nodiscard]] CUpdateScheduler* getUpdateScheduler() const override;
    [[nodiscard]] bool findPath(const CVector2d& from, const CVector2d& to, CArray<CVector2d>& points,
                                bool straighten) override;
    [[nodiscard]] bool isLevelPaused() const override { return m_paused; }
    [[nodiscard]] int getLevelNumber() const override { return m_levelNumber; }
    [[nodiscard]] const GlobalConfig* getGlobalConfig() const override;
    [[nodiscard]] const TabsConfiguration* getTabsConfiguration() const override { return m_tabsConfiguration.get(); }
    [[nodiscard]] int getPlaceCount() const override { return int(m_places.size()); }
    [[nodiscard]] GBuildingNode* getPlace(int index) const override;
    void recalculate() override;
    [[nodiscard]] GBuildingNode* getTownHall() const override { return m_townHall; }
    // The play screen's view of the world (GGameLevelScenePlayView.cpp); the
    // rest of IPlayLevel is answered by the methods of the same names below.
    [[nodiscard]] IPlayTownHall* getPlayTownHall() const override;
    [[nodiscard]] IPlayBuilding* getPlayPlace(int index) const override;
    [[nodiscard]] IPlayBuilding* getTownHallPlace() const override;
    [[nodiscard]] int pathLength(float fromX, float fromY, float toX, float toY) const override;

    [[nodiscard]] float getLevelWidth() const override { return getBounds().x; }
    // Both guest counters.
    [[nodiscard]] int getLevelGuests() const override { return m_guests + m_extraGuests; }
    [[nodiscard]] BaseNode* getOnRoadLocationsNode() const override { return m_locationsNode; }
    [[nodiscard]] BaseNode* getEffectsLayer() const override { return m_effectsNode; }

    // What the objectives read of the level.
    [[nodiscard]] const IObjectiveLevel& getObjectiveLevel() const { return m_objectiveView; }

    // What the play screen and its hints read and ask of the level (IPlayLevel).
    [[nodiscard]] int getHappinessTotal() const override { return m_happiness; }
    [[nodiscard]] int getGroupIndex() const override { return m_groupIndex; }
    [[nodiscard]] int getLevelTime() const override { return m_levelTime; }
    void setLevelTime(int ms) override { m_levelTime = ms; }
    [[nodiscard]] const IObjectiveLevel* getObjectivesView() const override { return &m_objectiveView; }
    [[nodiscard]] bool getStationArrival(const IPlayBuilding* station, float& fraction) const override;
    [[nodiscard]] int getOnRoadLocationCount() const override { return int(m_locations.size()); }
    [[nodiscard]] GBuildingNode* getOnRoadLocation(int index) const override;
    [[nodiscard]] int getOnRoadLocationState(const IPlayBuilding* location) const override;
    void setOnRoadLocationImpending(IPlayBuilding* location, bool on) override;
    void findBlockingLocations(const IPlayBuilding* building, CArray<IPlayBuilding*>& out) const override;
    [[nodiscard]] RoadBlocks getRoadBlocks() const override { return m_roadBlocks; }
    [[nodiscard]] const CStringW* getQuestCharacterText(const IPlayBuilding* location) const override;
    [[nodiscard]] int getQuestCharacterTime(const IPlayBuilding* location) const override;
    // The level's own place (a building place, a place by the road or the
    // town hall) that `place` is; null for one of another level.
    [[nodiscard]] GBuildingNode* ownPlace(const IPlayBuilding* place) const;
    // The building place (the town hall among them) that `node` is; null
    // for any other node.
    [[nodiscard]] GBuildingNode* placeOfNode(const BaseNode* node) const;
    // The place a press of the pointer at (x, y) on the screen reaches: a
    // building place, the town hall, a place by the road or a pile. The
    // level's nodes are tried as the input reaches them (the children from
    // the last to the first, a node only where its receiver takes pointer
    // input, a control's children only while it is visible and enabled, a
    // node after its children), and the first control that is enabled and
    // has something hittable under the point takes the press (as its own
    // press handling does). Null when that control is no place, or no
    // control takes it. What the play screen lays over the level (its
    // panels, the guide's windows) is the screen's: a point under them is
    // for the screen to rule out. The level's positions on the screen are
    // brought up to date first, so a level that is never drawn answers too.
    [[nodiscard]] GBuildingNode* findPlaceAt(int32_t x, int32_t y);
    // The point of the screen a person clicks to reach `place`: the middle
    // of the ground it stands on (its Bounds), with the level's positions
    // brought up to date first.
    [[nodiscard]] CVector2di clickPointOf(const GBuildingNode* place);
    // The same two answers with the level's positions on the screen as they
    // were last brought up to date (updateAbsoluteTransformation() or
    // refreshDirtyTransforms()): for a
    // caller that asks of many points while nothing moves, bringing them up
    // to date once first.
    [[nodiscard]] GBuildingNode* findPlaceAtAsShown(int32_t x, int32_t y);
    [[nodiscard]] static CVector2di clickPointAsShown(const GBuildingNode* place);
    // The control of the level a press at (x, y) goes to, found as
    // findPlaceAt() says, on the positions as shown: a place, a letter's
    // house, another control of the level, or the level itself; null where
    // none takes it. The level's delivery of a press (routeToChildren) and
    // its answer of what a press reaches are this one search.
    [[nodiscard]] ControlNode* pressTakerAt(int32_t x, int32_t y);

    // ---- Level start

    void setBuildingsConfiguration(ObjectsConfiguration* configuration) override;
    void setTabsConfiguration(TabsConfiguration* configuration) override;
    // The level start: places and locations take their types, the
    // town hall spawns its walkers and resources, the trains are made.
    void setLevelConfiguration(LevelConfiguration* configuration) override;
    void setPausedFlag(bool paused) override { m_paused = paused; }
    [[nodiscard]] bool isPaused() const { return m_paused; }
    // Resumes or stops the scene's scheduler; a resume waits while the
    // tutorial pauses the level.
    void setUpdating(bool updating) override;
    void setRandomEventsPaused(bool paused) override;
    [[nodiscard]] bool areRandomEventsPaused() const override { return m_randomEventsPaused; }
    [[nodiscard]] GBuildingNode* getFocusedBuilding() const override;
    [[nodiscard]] int getGroupTimeMs() const override;
    [[nodiscard]] int getObjectivesGroupCount() const;
    void removeOnRoadLocation(const BaseNode* location) override;
    void refreshHoverStates() override;
    // Locations and places under the "Smoke" of a location cannot be hit.
    void blockHitsUnderSmoke() override;
    // The places the railway station may stand on, cut off or not, wear its
    // sign while the level offers the station and the town has none yet.
    void markStationPlaces();
    // The things on the roads that stand in the way of what the player
    // needs now glow: those cutting off a building of theirs, and, while the
    // stage asks for the station and no place the workers reach takes it,
    // those on the shortest way to a place that does (getRoadBlocks).
    void markThingsInTheWay();
    // Whether the stage under way asks for a building of the type `name`.
    [[nodiscard]] bool stageAsksFor(CName name) const;
    // The railway station's type while the town has none standing or going
    // up (the trains have no stop yet); null once it has one.
    [[nodiscard]] const GBuildingConfig* stationStillToBuild() const;
    // Where each place's signs begin (its signs top): under the top bar and
    // a railway that runs over it; on its own ground while it is cut off,
    // so that its no-entry sign is never taken for a block of the road over
    // it; and under every thing on the roads that stands where its signs
    // would, so that none of them covers it.
    void placeSignsClearOfTheRoads();
    // Sets `letter`, a letter waiting at `place`, where nothing else of the
    // town stands under it: at the house's right beside its plates, as its
    // template puts it, else at its left drawn mirrored; where both would
    // cover something (the house's stars, plates and signs, another place,
    // what it shows or the letter at it, a thing on the road, a railway, the
    // screen's bars or edges), on the side that covers less.
    void placeLetter(BaseNode* letter, GBuildingNode* place);
    [[nodiscard]] static bool matchesEventFilters(const GBuildingNode* place, const CArray<CName>& typeNames,
                                                  const CArray<CName>& placeNames);
    void spawnTrainPool(int count, GTrainConfig* config);
    [[nodiscard]] bool assignTrain(GBuildingNode* station);
    GRailRoadNode* showStationRailway(GBuildingNode* station);
    void hideStationRailway(GBuildingNode* place);
    void clearLevelModifiers() override;
    void debugTouchObjects() override {}

    // ---- Clock and objectives

    void checkObjectives();
    bool onGroupStarted(GObjectivesGroupStartedMessage* message);
    bool onGroupCompleted(GObjectivesGroupCompletedMessage* message);
    // Lets the objectives be evaluated (set by the play screen).
    void setObjectivesActive(bool active) override { m_objectivesActive = active; }
    [[nodiscard]] bool isObjectivesActive() const { return m_objectivesActive; }

    // ---- Walk grid

    [[nodiscard]] bool initWalkGrid();
    // -1 without a walk grid; 1 when a way exists, else 0.
    [[nodiscard]] int pathExists(const CVector2d& from, const CVector2d& to);
    void rebuildWalkGrid() override;
    void setObstacleCost(uint8_t value, const BaseNode* except);
    // The locations not worked on yet on the way from the town hall to
    // `building`, once per path cell and rectangle they overlap.
    [[nodiscard]] CArray<GBuildingNode*> findBlockingLocations(GBuildingNode* building);
    [[nodiscard]] GPathFinder& getPathFinder() { return m_walkGrid.getPathFinder(); }
    [[nodiscard]] bool isDebugOverlayOn() const { return m_debugOverlay; }
    void setDebugOverlay(bool on) { m_debugOverlay = on; }

    // ---- Message handlers (each answers whether it consumed the message)

    bool onResourcesProduced(CEvent* event);
    bool onWorkersTrained(CEvent* event);
    bool onBuildingCompleted(CEvent* event);
    bool onOnRoadLocationDone(CEvent* event);
    bool onResourceSold(CEvent* event);
    bool onResourceBought(CEvent* event);
    bool onBuildingRepaired(CEvent* event);
    bool onTaskEnded(CEvent* event);
    bool onFeatureActivated(CEvent* event);
    bool onFeatureRecharging(CEvent* event);
    bool onFeatureReady(CEvent* event);
    bool onBuildingDestroyed(CEvent* event);
    bool onBrokenBuildingEvent(CEvent* event);
    bool onDirtyBuildingEvent(CEvent*) { return true; }
    bool onLetterEvent(CEvent* event);
    bool onResourcesEvent(CEvent* event);
    bool onPauseRequest(CEvent* event);
    bool onLevelModifierRequest(CEvent* event);
    bool onBuildingExistsQuery(CEvent* event);
    bool onWeatherEffect(CEvent* event);
    bool onUniqueUpgradeDone(CEvent* event);
    bool onUnhandledMessage(CEvent*) { return false; }

    // ---- What the play screen, the HUD and the tests read

    [[nodiscard]] const CArray<GBuildingNode*>& getPlaces() const { return m_places; }
    [[nodiscard]] const CArray<GBuildingNode*>& getLocations() const { return m_locations; }
    [[nodiscard]] const CArray<GRailRoadNode*>& getRailways() const { return m_railway.getStrips(); }
    [[nodiscard]] const CArray<GObjectNode*>& getTrainPool() const { return m_railway.getTrainPool(); }
    [[nodiscard]] int getTrainCount() const override { return int(getTrainPool().size()); }
    [[nodiscard]] BaseNode* getTrain(int index) const override;
    [[nodiscard]] const CArray<BaseNode*>& getLetters() const override { return m_letters; }
    [[nodiscard]] BaseNode* getLocationsNode() const { return m_locationsNode; }
    [[nodiscard]] BaseNode* getCargosNode() const { return m_cargosNode; }
    [[nodiscard]] BaseNode* getEffectsNode() const { return m_effectsNode; }
    [[nodiscard]] BaseNode* getWalkerLayer() const override { return m_walkerLayer.get(); }
    [[nodiscard]] BaseNode* getTrainLayer() const { return m_trainLayer.get(); }
    [[nodiscard]] GWGridNode* getWalkGrid() const { return m_walkGrid.getGridNode(); }
    [[nodiscard]] GWeatherParticlesNode* getWeatherNode() const { return m_weatherNode.get(); }
    // The configuration file and the particle picture of the weather a
    // level of scenery setting `setting` (0 to 3) has: rain in the first
    // setting, snow in the last. False, and both null, for the others.
    static bool weatherFiles(int setting, const char*& configuration, const char16_t*& texture);
    [[nodiscard]] int getWeatherTimeLeft() const { return m_weatherTimeLeft; }
    [[nodiscard]] GBuildingNode* getSelectedBuilding() const { return m_selected; }
    [[nodiscard]] GBuildingNode* getPreviousSelection() const { return m_previousSelected; }
    [[nodiscard]] const CArray<GHistoryRecord>& getHistory() const { return m_history; }
    [[nodiscard]] const CArray<uint8_t>* getGroupResults() const override { return &m_groupResults; }
    [[nodiscard]] float getPossibleIncome() const override { return m_possibleIncome; }
    [[nodiscard]] int getGoldIncome() const { return m_goldIncome; }
    [[nodiscard]] int getGuests() const { return m_guests; }
    [[nodiscard]] int getExtraGuests() const override { return m_extraGuests; }
    void setExtraGuests(int guests) override { m_extraGuests = guests; }
    [[nodiscard]] int getPossibleGuests() const override { return m_possibleGuests; }
    [[nodiscard]] int getHappiness() const { return m_happiness; }
    [[nodiscard]] int getPossibleHappiness() const { return m_possibleHappiness; }
    [[nodiscard]] bool isGroupComplete() const override { return m_groupComplete; }
    // Read and cleared by the play screen.
    [[nodiscard]] bool hasGroupChanged() const { return m_groupChanged; }
    void clearGroupChanged() override { m_groupChanged = false; }
    [[nodiscard]] int getGroupElapsed() const override { return m_groupElapsed; }
    [[nodiscard]] float getDayTime() const override { return m_dayTime; }

protected:
    ~GGameLevelScene() override;

private:
    // The objectives' view of the level.
    class ObjectiveView : public IObjectiveLevel {
    public:
        explicit ObjectiveView(const GGameLevelScene& level) : m_level(level) {}
        [[nodiscard]] int getTownHallResource(CName name) const override;
        [[nodiscard]] int getTownHallWorkers() const override;
        [[nodiscard]] float getLevelIncome() const override { return m_level.m_income; }
        [[nodiscard]] int getLevelGuests() const override { return m_level.m_guests; }
        [[nodiscard]] int getLevelExtraGuests() const override { return m_level.m_extraGuests; }
        [[nodiscard]] int getLevelHappiness() const override { return m_level.m_happiness; }
        [[nodiscard]] uint32_t getPlaceCount() const override { return m_level.m_places.size(); }
        [[nodiscard]] GObjectivePlace getPlace(uint32_t index) const override;
        [[nodiscard]] int getServedGuests(uint32_t index) const override;
        [[nodiscard]] const CArray<GHistoryRecord>& getHistory() const override { return m_level.m_history; }

    private:
        // The place at `index`, or null past the end.
        [[nodiscard]] const GBuildingNode* placeAt(uint32_t index) const {
            return index < m_level.m_places.size() ? m_level.m_places[index] : nullptr;
        }
        const GGameLevelScene& m_level;
    };

    void bindChildren();
    void addHistory(int action, CName typeName, CName placeName, int amount);
    void postBuildingChanged(BaseNode* building, BaseNode* other);
    void postStatsChanged();
    void routeStatsChanged();
    void startGroup(uint32_t index);
    [[nodiscard]] bool isOwnChild(const BaseNode* node) const;
    void evaluateObjectivesGroup();
    void tickLetters(uint32_t elapsed);
    void endLetter(uint32_t index, CName state);
    void callTrain();
    void createWeatherNode();
    // Stops (or resumes) the scene's scheduler and remembers a stopped one.
    void stopSceneScheduler(bool stop);
    void resumeStoppedScheduler();
    // The town hall's store entry `name` gets `amount` more.
    void payTownHall(CName name, int amount);
    [[nodiscard]] BaseNode* cloneTemplate(CName name, BaseNode* parent) const;
    // A pile of `resources` by the road, made from `templateName`, taken by
    // `building` as its random resource; null when piles cannot be made.
    GBuildingNode* createPile(GBuildingNode* building, CName templateName, const GResourceMap& resources);
    void drawOverlay(IGraphicsDriver* driver);

    // Draws one of `count` candidates with the engine's fast generator.
    [[nodiscard]] static uint32_t drawIndex(uint32_t count);

    CArray<BaseNode*> m_letters;
    CMap<CName, CRefHandle<GLevelModifier>> m_levelModifiers;
    ControlNode* m_buildingsNode = nullptr;
    BaseNode* m_locationsNode = nullptr;
    CArray<GBuildingNode*> m_places;
    CArray<GBuildingNode*> m_locations;
    CMap<CName, CArray<GBuildingNode*>> m_locationGroups;
    CMap<CName, CArray<BaseNode*>> m_groupDecorations;
    GBuildingNode* m_townHall = nullptr;
    CRefHandle<BaseNode> m_walkerLayer;
    CRefHandle<BaseNode> m_trainLayer;
    BaseNode* m_cargosNode = nullptr;
    BaseNode* m_effectsNode = nullptr;
    CRefHandle<LevelConfiguration> m_levelConfiguration;
    CRefHandle<ObjectsConfiguration> m_objectsConfiguration;
    CRefHandle<TabsConfiguration> m_tabsConfiguration;
    GBuildingNode* m_selected = nullptr;
    GBuildingNode* m_previousSelected = nullptr;
    bool m_paused = false;
    bool m_randomEventsPaused = true;
    bool m_tutorialPause = false;
    bool m_objectivesActive = false;
    bool m_groupComplete = false;
    // The objectives evaluation is running; a recalculation inside it asks
    // for one more pass instead of evaluating again from within.
    bool m_checkingObjectives = false;
    bool m_objectivesRecheck = false;
    int m_groupIndex = -1;
    RoadBlocks m_roadBlocks;
    bool m_groupChanged = false;
    int m_groupElapsed = 0;
    CArray<uint8_t> m_groupResults;
    int m_levelTime = 0;
    float m_dayTime = 0.0f;
    float m_income = 0.0f;
    int m_goldIncome = 0;
    float m_possibleIncome = 0.0f;
    int m_guests = 0;
    int m_extraGuests = 0;
    int m_possibleGuests = 0;
    int m_happiness = 0;
    int m_possibleHappiness = 0;
    CArray<GHistoryRecord> m_history;
    CRefHandle<GWeatherParticlesNode> m_weatherNode;
    int m_weatherTimeLeft = 0;
    bool m_debugOverlay = false;
    GLevelWalkGrid m_walkGrid;
    GLevelRailway m_railway;
    int m_levelNumber = 0;
    CRefHandle<CUpdateScheduler> m_stoppedScheduler;

    ObjectiveView m_objectiveView{*this};
};
