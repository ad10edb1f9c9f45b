#pragma once

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/scene/SceneNode.h"
#include "game/config/GlobalConfig.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/TabsConfiguration.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GStationArrival.h"
#include "game/world/IPlayLevel.h"
#include "game/world/IStationTrain.h"
#include "game/world/IWorldLevel.h"
#include "tests/engine/sound/FakeSound.h"
#include "tests/game/app/SceneFlowFixture.h"
#include "tests/game/world/StillWorldLevel.h"

#include <functional>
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
    int getPurchaseMoney() const override { return purchaseMoney; }
    int getSaleMinimum(CName resource) const override { return resource == CName("Gold") ? goldLot : materialsLot; }

    int departures = 0;
    // What it asks of a town to trade with it.
    int purchaseMoney = 10000;
    int materialsLot = 10;
    int goldLot = 1;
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
    int getServedGuests(uint32_t) const override { return 0; }
    const CArray<GHistoryRecord>& getHistory() const override { return history; }

    const GBuildingNode* townHall = nullptr;
    CArray<GHistoryRecord> history;
};

class PlayLevel;

// The town hall's gate as the test sets it. The commands it lists are the
// world's own list of the place (offeredCommands), each answered by the
// test: the level's `refusal` when one is set, else Money where the level is
// not `affordable` (or the kind is among its `unaffordable`), else None; a
// worker offer and a train's offer first look at the stand-in town hall's
// stock as the world would (unless the test sets their answers). The
// level's leave for a building, a place's ground, which task may be
// cancelled and a production's figures are the world's own answers over
// the stand-in level. It gives no command.
class PlayTownHall : public IPlayTownHall {
public:
    explicit PlayTownHall(const PlayLevel& level) : m_level(level) {}

    int getOrderTimeLeft() const override;
    int getOrderTotalTime() const override { return 0; }
    int getOwnedWorkerCount() const override;
    void spawnWorkers(int) override {}
    void queueIncomePopup(const GResourceMap&) override {}
    void setQuestParticlesTarget(BaseNode*) override {}
    GRefusal levelRefusalOf(CName building) const override;
    GRefusal destroyLevelRefusal() const override;
    GRefusal uniqueUpgradeLevelRefusal(CName upgradeType) const override;
    GRefusal siteRefusalAt(const IPlayBuilding* place, const GBuildingConfig* type) const override;
    int getShortfall(CName resource, int amount) const override;
    void listCommandsAt(IPlayBuilding* place, CArray<GPlayerCommand>& out) const override;
    [[nodiscard]] GRefusal commandRefusalOf(const GPlayerCommand& command) const override;
    bool give(const GPlayerCommand&) override { return false; }
    int getHireGuests(const GWorkerOffer* offer) const override;
    void getProductionFigures(const GProduceItemConfig* item, GResourceMap& cost, GResourceMap& yield) const override;
    void addToStore(CName resource, int amount) override;

private:
    // The stand-in's answer to a command of the list, to a hire and to a
    // trade.
    [[nodiscard]] GRefusal answerTo(const GPlayerCommand& command) const;
    [[nodiscard]] GRefusal hireAnswer(const GWorkerOffer* offer) const;
    [[nodiscard]] GRefusal tradeAnswer(const BaseNode* train, int index) const;
    // The answer for a command on a building of `type` (null: any), and for
    // one at `place`, which first needs the place reachable.
    [[nodiscard]] GRefusal answer(const GBuildingConfig* type) const;
    [[nodiscard]] GRefusal answerAt(const IPlayBuilding* place, const GBuildingConfig* type) const;

    const PlayLevel& m_level;
};

// The level scene as far as the play screen reads it, every answer set by
// the test. Its places and town hall are real building places, which live in
// it as their world level.
class PlayLevel : public SceneNode, public IWorldLevel, public StillWorldLevel {
public:
    PlayLevel();

    CEventReceiver* getLevelReceiver() override { return this; }
    LevelConfiguration* getLevelConfiguration() const override { return configuration.get(); }
    ObjectsConfiguration* getObjectsConfiguration() const override { return objects.get(); }
    const TabsConfiguration* getTabsConfiguration() const override { return tabs.get(); }
    void setTabsConfiguration(TabsConfiguration* configuration) override {
        tabs = CRefHandle<TabsConfiguration>::share(configuration);
    }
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
    IPlayTownHall* getPlayTownHall() const override { return townHallCommands ? townHallCommands : &m_gate; }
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
    int getGroupIndex() const override { return 0; }
    const CArray<uint8_t>* getGroupResults() const override { return &groupResults; }
    const IObjectiveLevel* getObjectivesView() const override { return &view; }
    int getLevelTime() const override { return clockMs; }
    void setLevelTime(int ms) override { clockMs = ms; }
    bool getStationArrival(const IPlayBuilding* station, float& fraction) const override;
    int getOnRoadLocationCount() const override { return int(locations.size()); }
    IPlayBuilding* getOnRoadLocation(int index) const override;
    int getOnRoadLocationState(const IPlayBuilding* location) const override;
    void setOnRoadLocationImpending(IPlayBuilding* location, bool on) override;
    void findBlockingLocations(const IPlayBuilding*, CArray<IPlayBuilding*>& out) const override;
    [[nodiscard]] RoadBlocks getRoadBlocks() const override { return roadBlocks; }
    const CStringW* getQuestCharacterText(const IPlayBuilding*) const override { return &questText; }
    int getQuestCharacterTime(const IPlayBuilding*) const override { return questTime; }
    // A done place by the road leaves the list.
    void removeOnRoadLocation(const BaseNode* location) override;

    // Reads building, unique-upgrade and station records into `objects`.
    void addObjects(std::string_view xml);
    // Replaces the configuration by the "Level" document `xml`.
    void readConfiguration(std::string_view xml);
    // A new building place of the record named `type` (reachable, sound).
    GBuildingNode* addPlace(const char* type);

    CRefHandle<LevelConfiguration> configuration;
    CRefHandle<ObjectsConfiguration> objects;
    // The build lists, as the play screen hands them over.
    CRefHandle<TabsConfiguration> tabs;
    std::vector<CRefHandle<GBuildingNode>> places;
    CRefHandle<GBuildingNode> townHall;
    IPlayBuilding* focused = nullptr;
    int levelNumber = 10;
    float income = 0.0f;
    int guests = 0;
    int happiness = 0;
    ObjectivesView view;
    int clockMs = 0;
    // The stages finished, 1 for each in time (the level's record).
    CArray<uint8_t> groupResults;
    // The stand-in gate's answers (PlayTownHall).
    bool affordable = true;
    // Types the town hall refuses to build, by name.
    std::vector<CName> unaffordable;
    GRefusal refusal = GRefusal::None;
    // A worker offer's answer when set; else the town hall's order, room
    // and Money decide, then the answers above.
    GRefusal hireRefusal = GRefusal::None;
    // A train offer's answer when set; else the town hall's stock decides,
    // then the answers above.
    std::function<GRefusal(const GTrainOffer&)> tradeAnswer;
    // The town hall's gate and commands, when the test's town hall is a
    // real one.
    IPlayTownHall* townHallCommands = nullptr;
    int freeWorkers = 10;
    int orderTimeLeft = -1;
    bool withRailway = true;
    GStationRailway railway;
    // Places by the road: the node, its state, its impending mark.
    struct Location {
        CRefHandle<GBuildingNode> node;
        int state = 1;
        bool impending = false;
        bool blocks = false;
    };
    std::vector<Location> locations;
    // What the roads keep from the player (getRoadBlocks).
    RoadBlocks roadBlocks;
    CStringW questText;
    int questTime = 3000;

protected:
    ~PlayLevel() override = default;

private:
    mutable PlayTownHall m_gate{*this};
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
