#pragma once

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/scene/SceneNode.h"
#include "game/config/GlobalConfig.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GBuildingNode.h"
#include "game/world/IPlayLevel.h"
#include "game/world/IPlayLevelView.h"
#include "game/world/IStationTrain.h"
#include "game/world/IWorldLevel.h"
#include "tests/engine/sound/FakeSound.h"
#include "tests/game/app/SceneFlowFixture.h"

#include <string>
#include <string_view>
#include <vector>

// A train standing at a station with the offers the test sets, counting the
// times it is sent away.
class StandingTrain : public BaseNode, public IStationTrain, public IPlayTrain {
public:
    StandingTrain() : BaseNode(CObjectName(), nullptr, nullptr) {}
    void leave() override { ++departures; }
    int getTrainState() const override { return state; }
    bool hasTrainOffers(bool sale) const override;
    bool getTrainOffer(int index, Offer& offer) const override;
    void markOfferUsed(int index) override { usedOffers.push_back(index); }
    void createOffers() override {}

    int departures = 0;
    int state = IPlayTrain::Standing;
    std::vector<Offer> offers;
    // The offers marked as traded, in order.
    std::vector<int> usedOffers;

protected:
    ~StandingTrain() override = default;
};

// The level as its objectives read it: the town hall's Money and nothing
// else.
class ObjectivesView : public IObjectiveLevel {
public:
    int getTownHallResource(CName name) const override;
    int getTownHallWorkers() const override { return 0; }
    float getLevelIncome() const override { return 0.0f; }
    int getLevelGuests() const override { return 0; }
    int getLevelExtraGuests() const override { return 0; }
    int getLevelHappiness() const override { return 0; }
    uint32_t getPlaceCount() const override { return 0; }
    GObjectivePlace getPlace(uint32_t) const override { return GObjectivePlace(); }
    const CArray<GHistoryRecord>& getHistory() const override { return history; }

    const GBuildingNode* townHall = nullptr;
    CArray<GHistoryRecord> history;
};

// The level scene as far as the play screen reads it, every answer set by
// the test. Its places and town hall are real building places, which live in
// it as their world level.
class PlayLevel : public SceneNode, public IWorldLevel, public IPlayLevelView {
public:
    PlayLevel();

    CEventReceiver* getLevelReceiver() override { return this; }
    LevelConfiguration* getLevelConfiguration() const override { return configuration.get(); }
    ObjectsConfiguration* getObjectsConfiguration() const override { return objects.get(); }
    const GLevelModifierValues* getModifierValues() const override { return &configuration->ModifierValues; }
    float getLevelIncome() const override { return income; }
    int getTownHallGold() const override { return 0; }
    int getLevelNumber() const override { return levelNumber; }
    const GlobalConfig* getGlobalConfig() const override { return nullptr; }
    bool isLevelPaused() const override { return false; }
    int getPlaceCount() const override { return int(places.size()); }
    GBuildingNode* getPlace(int index) const override;
    GBuildingNode* getTownHall() const override { return townHall.get(); }
    IPlayBuilding* getPlayPlace(int index) const override { return getPlace(index); }
    IPlayBuilding* getTownHallPlace() const override { return townHall.get(); }
    IPlayTownHall* getPlayTownHall() const override { return townHallCommands; }
    void recalculate() override {}
    // Its places neither walk nor play effects: no scheduler, paths or
    // layers, and a level of no width.
    CUpdateScheduler* getUpdateScheduler() const override { return nullptr; }
    bool findPath(const CVector2d&, const CVector2d&, CArray<CVector2d>&, bool) override { return false; }
    int pathLength(float, float, float, float) const override { return -1; }
    BaseNode* getWalkerLayer() const override { return nullptr; }
    BaseNode* getOnRoadLocationsNode() const override { return nullptr; }
    BaseNode* getEffectsLayer() const override { return nullptr; }
    float getLevelWidth() const override { return 0.0f; }
    IPlayBuilding* getFocusedBuilding() const override { return focused; }
    int getLevelGuests() const override { return guests; }
    int getHappinessTotal() const override { return happiness; }
    float getPossibleIncome() const override { return 0.0f; }
    int getPossibleGuests() const override { return 0; }
    int getCurrentGroupIndex() const override { return 0; }
    bool isGroupJustCompleted() const override { return false; }
    const CArray<uint8_t>* getGroupResults() const override { return nullptr; }
    const IObjectiveLevel* getObjectivesView() const override { return &view; }
    int getLevelClockMs() const override { return clockMs; }
    void setLevelClockMs(int ms) override { clockMs = ms; }
    bool canBuild(const IPlayBuilding*, const GBuildingConfig* type) const override;
    // `refusal` when set; else a town hall that cannot build refuses for its
    // Money, and the place's licence decides. The licence is told whatever
    // the refusal.
    GBuildListCheck buildListCheck(const IPlayBuilding* place, const GBuildingConfig* type) const override;
    bool canRepair(const IPlayBuilding*, const GBuildingConfig*) const override { return affordable; }
    // `refusal` when set; else Money when not `affordable`.
    GRefusal productionRefusal(const IPlayBuilding*, const GProduceItemConfig*) const override;
    bool canAffordUniqueUpgrade(const IPlayBuilding*, const GUniqUpgradeConfig*) const override { return affordable; }
    int getFreeWorkers() const override { return freeWorkers; }
    int getWorkerOrderTimeLeft() const override { return orderTimeLeft; }
    bool getStationRailway(const IPlayBuilding*, Railway& out) const override;
    int getOnRoadLocationCount() const override { return int(locations.size()); }
    IPlayBuilding* getOnRoadLocation(int index) const override;
    int getOnRoadLocationState(const IPlayBuilding* location) const override;
    void setOnRoadLocationImpending(IPlayBuilding* location, bool on) override;
    void findBlockingLocations(const IPlayBuilding*, CArray<IPlayBuilding*>& out) const override;
    const CStringW* getQuestCharacterText(const IPlayBuilding*) const override { return &questText; }
    int getQuestCharacterTime(const IPlayBuilding*) const override { return questTime; }

    // Reads building, unique-upgrade and station records into `objects`.
    void addObjects(std::string_view xml);
    // Replaces the configuration by the "Level" document `xml`.
    void readConfiguration(std::string_view xml);
    // A new building place of the record named `type` (reachable, sound).
    GBuildingNode* addPlace(const char* type);

    CRefHandle<LevelConfiguration> configuration;
    CRefHandle<ObjectsConfiguration> objects;
    std::vector<CRefHandle<GBuildingNode>> places;
    CRefHandle<GBuildingNode> townHall;
    IPlayBuilding* focused = nullptr;
    int levelNumber = 10;
    float income = 0.0f;
    int guests = 0;
    int happiness = 0;
    ObjectivesView view;
    int clockMs = 0;
    bool affordable = true;
    // Types the town hall refuses to build, by name.
    std::vector<CName> unaffordable;
    GRefusal refusal = GRefusal::None;
    // The town hall's commands, when the test's town hall takes them.
    IPlayTownHall* townHallCommands = nullptr;
    int freeWorkers = 10;
    int orderTimeLeft = -1;
    bool withRailway = true;
    Railway railway;
    // Places by the road: the node, its state, its impending mark.
    struct Location {
        CRefHandle<GBuildingNode> node;
        int state = 1;
        bool impending = false;
        bool blocks = false;
    };
    std::vector<Location> locations;
    CStringW questText;
    int questTime = 3000;

protected:
    ~PlayLevel() override = default;
};

// The game with the fixture play screen on its main scene manager over a
// stand-in level, and a player "Ann".
class PlayScreenTest : public sceneflow::SceneFlowTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the game and shows the fixture play screen.
    void startGame(bool nullVideo = true);
    // Ends the game (profiles stay on disk) and starts it again.
    void restartGame();
    // The current player's profile values.
    [[nodiscard]] CProfileParameters* player() const;
    // A cue `name` of the sound group `group` (-1: none) added to the game,
    // its one sound a fake counting its starts on `board` as `id` (the board
    // must outlive the game).
    [[nodiscard]] bool addFakeCue(FakeSound::Board& board, const char* name, int32_t group = -1, int id = 1);
    [[nodiscard]] static std::string text(const CStringW& s) { return std::string(CString(s).c_str()); }

    GGamePlayScene* m_play = nullptr;
    CRefHandle<PlayLevel> m_level;
    std::vector<CRefHandle<IContent>> m_held;
};
