// The real game, run headless on its own assets: a new player goes from the
// menu over the map and the loading screen into the first levels and plays
// them to the end by mouse, as the tutorial and the objectives ask, up to
// the level-completed screen and back to the map. Every step is compared
// with its reference picture (BM_UPDATE_REFERENCES=1 writes them anew; look
// at them before committing them).

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/nodes/BaseListNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GIntroScene.h"
#include "game/app/GLevelObjectivesScene.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GTutorialActions.h"
#include "game/play/GTutorialController.h"
#include "game/play/GTutorialHint.h"
#include "game/play/GTutorialHintList.h"
#include "game/screens/GMapScene.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "game/world/GTrainNode.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"
#include "tests/game/app/FrontEndRunFixture.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using frontend::narrow;

namespace {

const std::filesystem::path kPlayData = sceneflow::kSourceFolder / "tests/game/play/data";

// Windows draws the walk on the driver it offers first, Direct3D 9, whose
// pictures are kept apart from those OpenGL draws elsewhere.
#ifdef _WIN32
constexpr bool kOnTheSystemsDriver = true;
constexpr int32_t kRunDriver = CEngineCreationParams::DriverDirect3D9;
constexpr const char* kRunPictures = "run_d3d9";
constexpr const char* kRun2Pictures = "run2_d3d9";
#else
constexpr bool kOnTheSystemsDriver = false;
constexpr int32_t kRunDriver = CEngineCreationParams::DriverOpenGL;
constexpr const char* kRunPictures = "run";
constexpr const char* kRun2Pictures = "run2";
#endif

// The rings on the ground under `node` and its controls' templates.
void collectRings(const BaseNode* node, std::vector<const BaseNode*>& out) {
    if (!node)
        return;
    if (node->getName() == CName("Ring"))
        out.push_back(node);
    for (const BaseNode* child : node->getChildren())
        collectRings(child, out);
    if (const auto* control = nodeCast<ControlNode>(const_cast<BaseNode*>(node)))
        if (control->getTemplateRoot())
            collectRings(control->getTemplateRoot(), out);
}

std::string readText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = readAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// The free place the workers reach (the step's own rule) on which the
// point of the level tutorial's one shown arrow rests; empty when none.
std::string placeTheArrowPointsAt(GTutorialController* tutorial, GGameLevelScene* town) {
    const BaseNode* arrows = tutorial ? tutorial->getArrowLayer() : nullptr;
    if (!arrows || !arrows->isVisible() || arrows->getChildren().size() != 1 || !arrows->getChildren()[0]->isVisible())
        return {};
    const CVector3d point = arrows->getChildren()[0]->getPosition();
    for (GBuildingNode* building : town->getPlaces()) {
        CVector3d corner(0.0f, 0.0f, 0.0f);
        building->getAbsoluteTransformation().transformPoint(corner);
        const CVector3d size = building->getBounds();
        if (building->isVisible() && building->isReachable() && building->getType() &&
            building->getType()->Level == 0 && point.x >= corner.x && point.x <= corner.x + size.x &&
            point.y >= corner.y && point.y <= corner.y + size.y)
            return building->getName().str().c_str();
    }
    return {};
}

} // namespace

class PlayLevelRun : public frontend::FrontEndRun {
protected:
    void SetUp() override {
        FrontEndRun::SetUp();
        m_references = kPlayData / kRunPictures;
        m_referencesDrawnHere = kOnTheSystemsDriver;
        // The level's own template collection, where the assets have none
        // yet: the game's, which holds the buildings and the walkers.
        const std::filesystem::path levelTemplates = m_dir.path() / "assets/levels/common/TemplateCollection.mscn";
        if (!std::filesystem::exists(levelTemplates)) {
            std::string templates = readText(sceneflow::kSourceFolder / "assets/scenes/TemplateCollection.mscn");
            for (size_t at = templates.find("Value=\"../"); at != std::string::npos;
                 at = templates.find("Value=\"../", at + 12))
                templates.insert(at + 7, "../");
            (void)m_dir.write("assets/levels/common/TemplateCollection.mscn",
                              std::vector<uint8_t>(templates.begin(), templates.end()));
        }
    }

    // The game started for the player "Ada" as `setup` leaves her, on its
    // logos screen.
    CProfileParameters* startFor(const std::function<void(CProfileParameters&)>& setup) {
        GGameApplication* game = start(kOnTheSystemsDriver);
        EXPECT_TRUE(game->init(CStringW()));
        IGraphicsDriver* driver = game->getEngine()->getVideoDriver();
        EXPECT_TRUE(driver && driver->driverType() == kRunDriver) << (driver ? driver->driverType() : -1);
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        if (!profiles->findProfile(CStringW(u"Ada"))) {
            EXPECT_TRUE(profiles->addProfile(CStringW(u"Ada")));
        }
        EXPECT_TRUE(profiles->setActiveProfile(0));
        CProfileParameters* player = profiles->getActiveProfile();
        if (setup)
            setup(*player);
        EXPECT_TRUE(player->save());
        return player;
    }

    [[nodiscard]] GGamePlayScene* play() const {
        SceneManager* scenes = m_game->getSceneManager();
        for (BaseNode* scene : scenes->getChildren())
            if (auto* found = nodeCast<GGamePlayScene>(scene))
                return found;
        return nullptr;
    }
    [[nodiscard]] GGameLevelScene* town() const {
        GGamePlayScene* screen = play();
        return screen ? nodeCast<GGameLevelScene>(screen->getLevelScene()) : nullptr;
    }
    [[nodiscard]] GBuildingNode* place(const char* name) const {
        GGameLevelScene* level = town();
        return level ? nodeCast<GBuildingNode>(level->findChild(CName(name), 2)) : nullptr;
    }
    [[nodiscard]] CName typeOf(const char* name) const {
        GBuildingNode* building = place(name);
        return building && building->getType() ? building->getType()->Name : CName();
    }
    // The place `name` stands as `type`, its work done.
    [[nodiscard]] bool isBuilt(const char* name, const char* type) const {
        GBuildingNode* building = place(name);
        return building && typeOf(name) == CName(type) && building->getTaskKind() == 0;
    }
    [[nodiscard]] GTutorialController* tutorial() const {
        GGamePlayScene* screen = play();
        return screen ? screen->getLevelTutorial() : nullptr;
    }
    [[nodiscard]] int hint() const {
        GTutorialController* controller = tutorial();
        return controller ? controller->getHintIndex() : -1;
    }

    // The places of the town that show the gold ring of a chosen place.
    [[nodiscard]] std::string ringedPlaces() const {
        std::string ringed;
        for (GBuildingNode* building : town()->getPlaces()) {
            std::vector<const BaseNode*> rings;
            collectRings(building, rings);
            for (const BaseNode* ring : rings) {
                const CNodeState* look = ring->getCurrentState();
                const bool shown = ring->getTintColor().alpha() > 0 && look &&
                                   (look->getName() == CName("Focus") || look->getName() == CName("FocusHover")) &&
                                   frontend::shownWithItsHolders(ring);
                if (shown)
                    ringed += (ringed.empty() ? "" : " ") + std::string(building->getName().str().c_str());
            }
        }
        return ringed;
    }

    // The player clicks the middle of the place `name` of the town.
    bool clickPlace(const char* name) {
        GBuildingNode* building = place(name);
        EXPECT_NE(building, nullptr) << name;
        return building && clickAt(middleOf(building));
    }

    // The player clicks entry `index` of the play screen's list `name`.
    bool choose(const char* name, int index) {
        auto* list = dynamic_cast<BaseListNode*>(onScreen(name));
        EXPECT_NE(list, nullptr) << name;
        if (!list)
            return false;
        BaseNode* element = list->getElement(index);
        EXPECT_NE(element, nullptr) << name << " " << index;
        return element && clickAt(middleOf(element));
    }

    // The player clicks the entry of the build list `name` that puts up
    // `type`, wherever the list shows it.
    bool chooseBuilding(const char* name, const char* type) {
        auto* list = dynamic_cast<BaseListNode*>(onScreen(name));
        EXPECT_NE(list, nullptr) << name;
        if (!list)
            return false;
        for (int32_t item = 0; item < list->getItemsCount(); ++item) {
            auto* config = dynamic_cast<GBuildingConfig*>(list->getItemObject(item));
            if (config && config->Name == CName(type))
                return choose(name, dynamic_cast<ListNode*>(list)->itemToSlot(item));
        }
        ADD_FAILURE() << name << " offers no " << type;
        return false;
    }

    // The player clicks offer `item` of the list `name` (an order at a
    // producer, a train's offer), which must be open to them.
    bool chooseOffer(const char* name, int32_t item) {
        auto* list = dynamic_cast<ListNode*>(onScreen(name));
        EXPECT_NE(list, nullptr) << name;
        if (!list)
            return false;
        EXPECT_LT(item, list->getItemsCount()) << name;
        EXPECT_TRUE(list->isItemEnabled(item)) << name << " " << item;
        return choose(name, list->itemToSlot(item));
    }

    // The offer of the train's list `name` that pays the most, as the
    // player reads the prices off the list.
    [[nodiscard]] int32_t dearestOffer(const char* name) const {
        auto* list = dynamic_cast<ListNode*>(onScreen(name));
        int32_t best = -1;
        int bestPrice = -1;
        for (int32_t item = 0; list && item < list->getItemsCount(); ++item) {
            const auto* data = dynamic_cast<const StationItemData*>(list->getItemObject(item));
            const IPlayTrain* train = data ? playTrainOf(data->train.get()) : nullptr;
            IPlayTrain::Offer offer;
            if (train && list->isItemEnabled(item) && train->getTrainOffer(data->index, offer) &&
                offer.price > bestPrice) {
                best = item;
                bestPrice = offer.price;
            }
        }
        return best;
    }

    // Waits as `waitFor` does, while the player keeps the town: a building
    // broken down is mended, a letter brought to a house is taken.
    template <class Done> bool tendUntil(Done done, uint64_t patienceMs) {
        const uint64_t until = m_game->getTotalTime() + patienceMs;
        while (!done()) {
            GBuildingNode* broken = nullptr;
            GBuildingNode* letter = nullptr;
            const uint64_t now = m_game->getTotalTime();
            if (now > until || !waitFor(
                                   [&] {
                                       broken = brokenPlace();
                                       letter = letterPlace();
                                       return done() || broken || letter;
                                   },
                                   until - now))
                return false;
            if (done())
                return true;
            if (broken) {
                if (!clickAt(middleOf(broken)) || !runFor(300) || !click("RepairButton") || !runFor(300))
                    return false;
            } else if (letter) {
                if (!clickAt(middleOf(letter)) || !runFor(300))
                    return false;
            }
        }
        return true;
    }
    // A building broken down that the workers at home can mend now.
    [[nodiscard]] GBuildingNode* brokenPlace() const {
        for (GBuildingNode* building : town()->getPlaces())
            if (building->getDamageState() == GBuildingNode::DamageBroken && building->getTaskKind() == 0 &&
                play()->getTownHall()->getWorkersCount() > 0 && money() >= 6000)
                return building;
        return nullptr;
    }
    // A house a letter waits at.
    [[nodiscard]] GBuildingNode* letterPlace() const {
        for (BaseNode* letter : town()->getLetters())
            if (auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData()); record && record->building)
                return record->building;
        return nullptr;
    }

    [[nodiscard]] int money() const { return play()->getTownHall()->getMoney(); }
    [[nodiscard]] int materials() const { return play()->getTownHall()->getResource(CName("Materials")); }

    // Waits on the game's clock until `done()` holds, for `patienceMs` at most.
    // Long waits go in strides of `kStrideMs`, the longest step the game
    // takes at once, so that minutes of the town cost few frames.
    template <class Done> bool waitFor(Done done, uint64_t patienceMs) {
        const uint64_t until = m_game->getTotalTime() + patienceMs;
        while (!done()) {
            if (m_game->getTotalTime() > until)
                return false;
            if (!step(kStrideMs))
                return false;
        }
        return true;
    }
    static constexpr uint32_t kStrideMs = 200;

    // Waits until the level tutorial shows its hint `index`.
    bool waitForHint(int index, uint64_t patienceMs = 5000) {
        const bool shown = waitFor([&] { return hint() == index; }, patienceMs);
        EXPECT_TRUE(shown) << "waiting for hint " << index << ", at " << hint();
        return shown;
    }

    [[nodiscard]] std::string placeTheArrowPointsAt() const { return ::placeTheArrowPointsAt(tutorial(), town()); }

    // The first level's tutorial never asks for what the stage under way has
    // met: its last words ask for the daily income.
    void expectTheGuideAsksNothingMet() {
        const GGameLevelScene* level = town();
        EXPECT_FALSE(level && hint() == kLastWordsHint && level->isGroupComplete())
            << "the guide asks for an income the town has reached";
    }
    static constexpr int kLastWordsHint = 13;

    // A player past the comics and the map's tutorial starts the first level
    // and closes its objectives window: its tutorial begins.
    void startTheFirstLevelsTutorial() {
        startFor([](CProfileParameters& p) {
            p.setBool("PlayFirstComics", false);
            p.setBool("ShowTutorialMap1", false);
            p.setInt("LevelIndex", 0);
        });
        listen();
        ASSERT_NO_FATAL_FAILURE(enterLevel(1));
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(settleOn("GamePlayScene", 0));
    }

    // From the main menu over the map into level `number`, through the
    // loading screen, up to the objectives window.
    // A new player first meets the map's own tutorial: a click on its
    // greeting, then the location and Play as its hints point them out.
    void enterLevel(int number, bool mapTutorial = false) {
        ASSERT_TRUE(settleOn("MainMenuScene"));
        ASSERT_TRUE(click("NewGameButton"));
        ASSERT_TRUE(settleOn("MapNewScene", 500));
        const std::string location = "Location" + std::to_string(number);
        if (mapTutorial) {
            auto* map = nodeCast<GMapScene>(m_game->getSceneManager()->getCurrentScene());
            ASSERT_NE(map, nullptr);
            GTutorialController* guide = map->getTutorial();
            ASSERT_NE(guide, nullptr);
            expectLooksLikeReference("MapGreeting");
            // The greeting waits for a click on anything of the map.
            ASSERT_TRUE(click(location.c_str()));
            ASSERT_TRUE(waitFor([&] { return guide->getHintIndex() == 1; }, 3000)) << guide->getHintIndex();
            ASSERT_TRUE(runFor(500));
            expectLooksLikeReference("MapLocationHint");
        }
        ASSERT_TRUE(click(location.c_str()));
        ASSERT_TRUE(runFor(200));
        if (mapTutorial) {
            // The last hint's arrow points down at Play from above it.
            GTutorialController* guide =
                nodeCast<GMapScene>(m_game->getSceneManager()->getCurrentScene())->getTutorial();
            ASSERT_TRUE(waitFor([&] { return guide->getHintIndex() == 2; }, 3000)) << guide->getHintIndex();
            ASSERT_TRUE(runFor(500));
            expectLooksLikeReference("MapPlayHint");
        }
        ASSERT_TRUE(click("PlayButton"));
        ASSERT_TRUE(runUntil([&] { return nodeCast<GIntroScene>(m_game->getSceneManager()->getCurrentScene()); }));
        EXPECT_EQ(nodeCast<GIntroScene>(m_game->getSceneManager()->getCurrentScene())->getMode(), IntroLevel);
        ASSERT_TRUE(settleOn("LevelObjectivesScene", 500));
        ASSERT_NE(play(), nullptr);
        ASSERT_NE(town(), nullptr);
        EXPECT_TRUE(play()->isObjectivesShown());
        EXPECT_FALSE(town()->isObjectivesActive()) << "the level waits for the window";
    }
};

// Every place of the first level, and the tree on its road, answers the
// pointer on its ground, and a click on a place chooses it: the action tabs turn to what can be built on it.
TEST_F(PlayLevelRun, EveryPlaceOfTheFirstLevelAnswersAClickOnItsGround) {
    startFor([](CProfileParameters& p) {
        p.setBool("PlayFirstComics", false);
        p.setInt("LevelIndex", 0);
        p.setBool("ShowTutorialOn", false);
        p.setBool("ShowTipsOn", false);
    });
    listen();
    ASSERT_NO_FATAL_FAILURE(enterLevel(1));
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 0));
    GGameLevelScene* level = town();
    int places = 0;
    for (GBuildingNode* building : level->getPlaces()) {
        // A thing by the road takes the pointer once it has come out.
        if (!building->isVisible() || !building->canBeHit())
            continue;
        const CVector2di middle = middleOf(building);
        EXPECT_NE(building->getNodeAt(CVector3d(float(middle.x), float(middle.y), 0.0f)), nullptr)
            << building->getName().str().c_str();
        ++places;
    }
    EXPECT_GT(places, 4);
    ASSERT_TRUE(clickPlace("Place2"));
    ASSERT_TRUE(runFor(100));
    EXPECT_EQ(level->getFocusedBuilding(), place("Place2"));
    ASSERT_NE(play()->getActionsTabs(), nullptr);
    EXPECT_EQ(play()->getActionsTabs()->getActiveTab(), 4) << "the building groups";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A level folder without its configuration: one line says so, and the
// loading screen goes on to the map instead of standing still.
TEST_F(PlayLevelRun, ALevelWithoutItsConfigurationLeavesTheLoadingScreenForTheMap) {
    std::filesystem::remove(m_dir.path() / "assets/levels/level1/LevelConfiguration.xml");
    startFor([](CProfileParameters& p) {
        p.setBool("PlayFirstComics", false);
        p.setInt("LevelIndex", 0);
    });
    ASSERT_TRUE(settleOn("MainMenuScene"));
    listen();
    auto* menu = nodeCast<GBaseSceneNode>(m_game->getSceneManager()->getCurrentScene());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->goToIntro(IntroLevel, CStringW(), 0));
    ASSERT_TRUE(settleOn("MapNewScene"));
    EXPECT_EQ(warnings(), std::vector<std::string>{"ERR: Unable to find configuration for the level: levels/level1/"});
    EXPECT_EQ(play(), nullptr);
}

// A new player's first level, played by mouse as its tutorial asks: the
// houses, the tree on the road, the shop and a house raised a level, until
// both objective groups are met; the result screen, then the map.
TEST_F(PlayLevelRun, ANewPlayerPlaysTheFirstLevelToTheEndByMouse) {
    CProfileParameters* player = startFor([](CProfileParameters& p) {
        p.setBool("PlayFirstComics", false);
        p.setInt("LevelIndex", 0);
    });
    listen();
    ASSERT_NO_FATAL_FAILURE(enterLevel(1, true));
    expectLooksLikeReference("Level1Objectives");
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 0));
    GGameLevelScene* level = town();
    ASSERT_TRUE(level->isObjectivesActive());
    ASSERT_NE(tutorial(), nullptr);
    ASSERT_TRUE(waitForHint(0));
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("Level1Welcome");
    ASSERT_TRUE(clickAt({512, 384}));
    ASSERT_TRUE(waitForHint(1));
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("Level1ChooseAPlace");
    ASSERT_TRUE(clickPlace("Place2"));
    ASSERT_TRUE(waitForHint(2));
    ASSERT_TRUE(click("ApartmentButton"));
    ASSERT_TRUE(waitForHint(3));
    ASSERT_TRUE(runFor(300));
    expectLooksLikeReference("Level1BuildList");
    ASSERT_TRUE(choose("ApartmentBuildList", 0));
    ASSERT_TRUE(waitForHint(4));
    EXPECT_EQ(place("Place2")->getTaskKind(), 1);
    ASSERT_TRUE(runFor(1500));
    expectLooksLikeReference("Level1WorkersWalk");
    // The hints that ask for no click move on as soon as they have been
    // read; the town keeps its own pace.
    ASSERT_TRUE(waitFor([&] { return isBuilt("Place2", "Apartment1"); }, 60000));
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("Level1FirstHouse");
    // The tree on the road: a click sends workers to saw it up.
    ASSERT_TRUE(waitFor([&] { return hint() >= 6; }, 20000));
    ASSERT_TRUE(clickPlace("Location1"));
    ASSERT_TRUE(runFor(1000));
    expectLooksLikeReference("Level1ClearTheRoad");
    auto* tree = nodeCast<GOnRoadLocationNode>(place("Location1"));
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(waitFor([&] { return tree->getWorkState() == 5 || !place("Location1"); }, 60000));
    // The tutorial's next hint asks for a second house and waits until it
    // stands: the first one does not count. It goes up on the place beside
    // the first, and the first stage is met.
    ASSERT_TRUE(waitForHint(7, 30000));
    ASSERT_TRUE(runFor(3000));
    EXPECT_EQ(hint(), 7) << "the hint waits for the second house";
    ASSERT_TRUE(clickPlace("Place1"));
    ASSERT_TRUE(click("ApartmentButton"));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(choose("ApartmentBuildList", 0));
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("Level1SecondHouse");
    EXPECT_EQ(hint(), 7) << "the hint waits until the house is built";
    ASSERT_TRUE(waitFor([&] { return isBuilt("Place1", "Apartment1"); }, 60000));
    ASSERT_TRUE(waitFor([&] { return level->getGroupIndex() == 1; }, 5000));
    // Then the hint points at the place for a shop.
    ASSERT_TRUE(waitForHint(9, 30000));
    ASSERT_TRUE(runFor(500));
    expectLooksLikeReference("Level1ShopPlace");
    ASSERT_TRUE(clickPlace("Place3"));
    ASSERT_TRUE(waitForHint(10));
    ASSERT_TRUE(click("CommercialButton"));
    ASSERT_TRUE(waitForHint(11));
    // Two houses leave too little for a store: the rents pay for it.
    ASSERT_TRUE(waitFor([&] { return play()->getTownHall()->getMoney() >= 25000; }, 120000));
    ASSERT_TRUE(choose("CommercialBuildList", 0));
    ASSERT_TRUE(waitFor([&] { return isBuilt("Place3", "Shop1"); }, 60000));
    ASSERT_TRUE(runFor(500));
    // The second stage asks for a shop, which stands, and an income the two
    // houses beside it bring: both goals are met as the shop opens, and the
    // level is won. The guide's last words, which ask for that income, are
    // not said.
    ASSERT_TRUE(waitFor(
        [&] {
            expectTheGuideAsksNothingMet();
            return currentSceneName() == "LevelCompletedScene";
        },
        200000));
    EXPECT_EQ(tutorial(), nullptr);
    ASSERT_TRUE(settleOn("LevelCompletedScene", 500));
    // The stages are counted out on the bar; a click hurries them, and OK
    // leads on to the map, where the next town waits.
    ASSERT_TRUE(clickAt({512, 300}));
    auto* ok = nodeCast<ControlNode>(onScreen("OkButton"));
    ASSERT_NE(ok, nullptr);
    ASSERT_TRUE(runFor(3000));
    expectLooksLikeReference("Level1Completed");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(std::string(player->getString("Ranks").c_str()).substr(0, 1), "2") << player->getString("Ranks").c_str();
    EXPECT_EQ(player->getInt("LevelIndex"), 1) << "the next level is the one to play";
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("MapNewScene", 500));
    expectLooksLikeReference("Level1BackOnTheMap");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A new player who reads each of the guide's hints before doing what it
// asks: ten letters a second (a first reading, the eyes going between the
// words and the town), and two seconds more to find what the hint points
// at. The first stage (two houses) is met in time all the same.
TEST_F(PlayLevelRun, APlayerWhoReadsEveryHintMeetsTheFirstStageInTime) {
    ASSERT_NO_FATAL_FAILURE(startTheFirstLevelsTutorial());
    GGameLevelScene* level = town();
    const auto read = [&](int index) {
        if (!waitForHint(index, 60000))
            return false;
        const CStringW& key = tutorial()->getCurrentHint()->Text;
        const CStringW words = CEngineManagers::instance().getDictionary()->translate(key);
        EXPECT_GT(words.length(), 10u) << narrow(key);
        const uint64_t until = m_game->getTotalTime() + uint64_t(words.length()) * 100 + 2000;
        return waitFor([&] { return m_game->getTotalTime() >= until; }, 60000);
    };
    ASSERT_TRUE(read(0));
    ASSERT_TRUE(clickAt({512, 384}));
    ASSERT_TRUE(read(1));
    ASSERT_TRUE(clickPlace("Place2"));
    ASSERT_TRUE(read(2));
    ASSERT_TRUE(click("ApartmentButton"));
    ASSERT_TRUE(read(3));
    ASSERT_TRUE(choose("ApartmentBuildList", 0));
    // The workers build; the guide speaks of the rent, and the town waits
    // while she does: its clock and its day stand, and go on once she
    // speaks of the tree.
    ASSERT_TRUE(read(4));
    ASSERT_TRUE(waitForHint(5, 60000));
    const int clockAtTheRent = level->getLevelTime();
    const float dayAtTheRent = level->getDayTime();
    ASSERT_TRUE(runFor(2000));
    ASSERT_EQ(hint(), 5);
    EXPECT_TRUE(level->isLevelPaused());
    EXPECT_EQ(level->getLevelTime(), clockAtTheRent) << "the clock runs while the guide speaks of the rent";
    EXPECT_EQ(level->getDayTime(), dayAtTheRent) << "the day runs while the guide speaks of the rent";
    ASSERT_TRUE(read(5));
    ASSERT_TRUE(read(6));
    const int clockAtTheTree = level->getLevelTime();
    ASSERT_TRUE(runFor(1000));
    EXPECT_FALSE(level->isLevelPaused());
    EXPECT_GE(level->getLevelTime() - clockAtTheTree, 900) << "the clock stands once the rent is told";
    ASSERT_TRUE(clickPlace("Location1"));
    // The second house: the player knows the way by now.
    ASSERT_TRUE(read(7));
    ASSERT_TRUE(clickPlace("Place1"));
    ASSERT_TRUE(runFor(1000));
    ASSERT_TRUE(click("ApartmentButton"));
    ASSERT_TRUE(runFor(1000));
    ASSERT_TRUE(choose("ApartmentBuildList", 0));
    int took = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            if (level->getGroupIndex() == 0)
                took = level->getGroupElapsed();
            return level->getGroupIndex() >= 1;
        },
        120000));
    ASSERT_FALSE(level->getGroupResults()->empty());
    EXPECT_EQ((*level->getGroupResults())[0], 1) << "the first stage took " << took / 1000 << " s";
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

namespace {

// The top left corner of `place` on the screen.
CVector3d cornerOf(const BaseNode* place) {
    CVector3d corner(0.0f, 0.0f, 0.0f);
    place->getAbsoluteTransformation().transformPoint(corner);
    return corner;
}

// The place the arrows of the level tutorial's hint `index` name, as the
// running tutorial read them; empty when none names one.
std::string arrowPlaceOfStep(GTutorialController* tutorial, int index) {
    GTutorialHint* hint = tutorial && tutorial->getHints() && uint32_t(index) < tutorial->getHints()->size()
                              ? tutorial->getHints()->get(uint32_t(index))
                              : nullptr;
    if (hint)
        for (const GTutorialArrow& arrow : hint->Arrows)
            if (arrow.Place != CName())
                return arrow.Place.str().c_str();
    return {};
}

} // namespace

// Level 1's tutorial asks for a second house: wherever the town lets the
// player put it (the world's own rule, asked of the level once the road is
// clear), the step moves on. The level is played again from its pause menu
// for each place; each time the shop's step then points at a place where a
// general store serves a house. With the house on the place the shop's
// arrow names, the arrow moves to the nearest free place where a store
// serves one, the shop goes there, its houses bring the income the stage
// asks for, and the level is won without the guide's last words, which
// would ask for that income.
TEST_F(PlayLevelRun, TheFirstLevelsSecondHouseMovesTheTutorialOnWhereverTheTownLetsItStand) {
    ASSERT_NO_FATAL_FAILURE(startTheFirstLevelsTutorial());
    const GBuildingConfig* house = m_game->getObjectsConfiguration()->findBuilding(CName("Apartment1"));
    ASSERT_NE(house, nullptr);
    // The first house where the tutorial points, the tree on the road sawn
    // up: every place past it can be reached.
    const auto toTheSecondHouse = [&] {
        ASSERT_TRUE(waitForHint(0));
        ASSERT_TRUE(clickAt({512, 384}));
        ASSERT_TRUE(waitForHint(1));
        ASSERT_TRUE(clickPlace("Place2"));
        ASSERT_TRUE(waitForHint(2));
        ASSERT_TRUE(click("ApartmentButton"));
        ASSERT_TRUE(waitForHint(3));
        ASSERT_TRUE(choose("ApartmentBuildList", 0));
        ASSERT_TRUE(waitFor([&] { return hint() >= 6; }, 80000));
        ASSERT_TRUE(clickPlace("Location1"));
        auto* tree = nodeCast<GOnRoadLocationNode>(place("Location1"));
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(waitFor([&] { return tree->getWorkState() == 5 || !place("Location1"); }, 60000));
        ASSERT_TRUE(waitForHint(7, 30000));
    };
    ASSERT_NO_FATAL_FAILURE(toTheSecondHouse());
    // The general store's record, read anew by each start of the level.
    const auto generalStore = [&] { return m_game->getObjectsConfiguration()->findBuilding(CName("Shop1")); };
    // The table: every empty place on which the level lets a house go up.
    std::vector<std::string> seconds;
    const IPlayTownHall* gate = town()->getPlayTownHall();
    ASSERT_NE(gate, nullptr);
    for (GBuildingNode* building : town()->getPlaces()) {
        const IPlayBuilding* where = playBuildingOf(building);
        GPlayerCommand build = GPlayerCommand::at(GPlayerCommand::Build, const_cast<IPlayBuilding*>(where));
        build.type = const_cast<GBuildingConfig*>(house);
        if (where && where->getType() && where->getType()->Level == 0 &&
            gate->commandRefusalOf(build) == GRefusal::None)
            seconds.emplace_back(building->getName().str().c_str());
    }
    // The shop's place comes last: the walk goes on from there.
    const std::string shopArrowPlace = arrowPlaceOfStep(tutorial(), 9);
    ASSERT_FALSE(shopArrowPlace.empty());
    ASSERT_NE(std::find(seconds.begin(), seconds.end(), shopArrowPlace), seconds.end());
    std::stable_partition(seconds.begin(), seconds.end(), [&](const std::string& s) { return s != shopArrowPlace; });
    ASSERT_GT(seconds.size(), 3u);

    for (size_t c = 0; c < seconds.size(); ++c) {
        const std::string& second = seconds[c];
        SCOPED_TRACE("the second house on " + second);
        if (c > 0) {
            ASSERT_TRUE(press(CEventKey::KeyEscape));
            ASSERT_TRUE(settleOn("InGameMenuScene"));
            ASSERT_TRUE(click("RestartButton"));
            ASSERT_TRUE(settleOn("LevelObjectivesScene", 500));
            ASSERT_TRUE(click("OkButton"));
            ASSERT_TRUE(settleOn("GamePlayScene", 0));
            ASSERT_NO_FATAL_FAILURE(toTheSecondHouse());
        }
        ASSERT_TRUE(clickPlace(second.c_str()));
        ASSERT_TRUE(click("ApartmentButton"));
        ASSERT_TRUE(runFor(300));
        ASSERT_TRUE(choose("ApartmentBuildList", 0));
        ASSERT_TRUE(waitFor([&] { return isBuilt(second.c_str(), "Apartment1"); }, 60000));
        ASSERT_TRUE(waitForHint(8, 1000));
        // The shop's step points where a general store serves a house, as
        // the guide promises: where it pointed, or, with the house there,
        // the free place nearest to it (from corner to corner on the screen)
        // of those where a store would serve one.
        ASSERT_TRUE(waitForHint(9, 30000));
        const std::string pointed = placeTheArrowPointsAt();
        EXPECT_FALSE(pointed.empty()) << "the shop's arrow points at no place the step takes";
        const GBuildingConfig* store = generalStore();
        ASSERT_NE(store, nullptr);
        std::string nearest;
        float nearestDistance = 0.0f;
        const CVector3d named = cornerOf(place(shopArrowPlace.c_str()));
        for (GBuildingNode* building : town()->getPlaces()) {
            const IPlayBuilding* where = playBuildingOf(building);
            if (!building->isVisible() || building->getName() == CName(shopArrowPlace.c_str()) || !where ||
                !where->getType() || where->getType()->Level != 0 || !where->isReachable() ||
                where->getServedGuestsCount(store) <= 0)
                continue;
            const CVector3d at = cornerOf(building);
            const float distance = (at.x - named.x) * (at.x - named.x) + (at.y - named.y) * (at.y - named.y);
            if (nearest.empty() || distance < nearestDistance) {
                nearest = building->getName().str().c_str();
                nearestDistance = distance;
            }
        }
        EXPECT_EQ(pointed, second != shopArrowPlace ? shopArrowPlace : nearest);
    }

    // The house stands where the shop's arrow pointed at first: the shop goes
    // where it points now.
    const std::string shop = placeTheArrowPointsAt();
    ASSERT_FALSE(shop.empty());
    ASSERT_NE(shop, shopArrowPlace);
    ASSERT_TRUE(clickPlace(shop.c_str()));
    ASSERT_TRUE(waitForHint(10));
    ASSERT_TRUE(click("CommercialButton"));
    ASSERT_TRUE(waitForHint(11));
    // Two houses leave less than the store costs: the guide's words on it
    // say to wait for the rent.
    const GBuildingConfig* store = generalStore();
    ASSERT_NE(store, nullptr);
    const int storeCost = store->Build.Resources.find(CName("Money"))->value;
    EXPECT_LT(money(), storeCost);
    const auto* words = nodeCast<TextNode>(tutorial()->getWindow()->findChild(CName("Text"), 1));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(narrow(words->getText()), "%Tut1_BuildShop%");
    const std::string said = narrow(CEngineManagers::instance().getDictionary()->get(CString("Tut1_BuildShop")));
    EXPECT_NE(said.find("Wait"), std::string::npos) << said;
    EXPECT_NE(said.find("rent"), std::string::npos) << said;
    ASSERT_TRUE(waitFor([&] { return money() >= storeCost; }, 120000));
    ASSERT_TRUE(choose("CommercialBuildList", 0));
    ASSERT_TRUE(waitFor([&] { return isBuilt(shop.c_str(), "Shop1"); }, 60000));
    // The store serves the houses: the daily income the stage asks for
    // comes as it opens, and the level is won. The guide's last words, which
    // speak of an income still short, are not said.
    ASSERT_TRUE(waitFor(
        [&] {
            expectTheGuideAsksNothingMet();
            return currentSceneName() == "LevelCompletedScene";
        },
        20000));
    EXPECT_EQ(tutorial(), nullptr);
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// The second level, played by a player who has won the first: houses and a
// lumber mill, then the station, a train traded with and two houses raised
// a level, until both objective groups are met.
TEST_F(PlayLevelRun, APlayerPlaysTheSecondLevelToTheEndByMouse) {
    m_references = kPlayData / kRun2Pictures;
    m_referencesDrawnHere = kOnTheSystemsDriver;
    // The profile as the first level and the map leave it.
    CProfileParameters* player = startFor([](CProfileParameters& p) {
        p.setBool("PlayFirstComics", false);
        p.setBool("ShowTutorialMap1", false);
        p.setInt("MaxUnlockedLevelIndex", 0);
        p.setInt("LevelIndex", 1);
        p.setString("Ranks", "2");
    });
    listen();
    ASSERT_NO_FATAL_FAILURE(enterLevel(2));
    expectLooksLikeReference("Level2Objectives");
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 0));
    GGameLevelScene* level = town();
    ASSERT_TRUE(level->isObjectivesActive());
    ASSERT_TRUE(runFor(1000));
    expectLooksLikeReference("Level2Start");
    // The tip about the mill is read, then clicked away.
    ASSERT_TRUE(runFor(8000));
    ASSERT_TRUE(clickAt({820, 600}));
    ASSERT_TRUE(waitFor([&] { return tutorial() == nullptr || hint() < 0; }, 2000));
    ASSERT_TRUE(clickPlace("Place2"));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(click("MunicipalButton"));
    ASSERT_TRUE(runFor(300));
    expectLooksLikeReference("Level2MunicipalList");
    ASSERT_TRUE(chooseBuilding("MunicipalBuildList", "LumberMill1"));
    ASSERT_TRUE(runFor(300));
    // Two houses while the mill goes up, the third as soon as a worker is
    // back: four workers build no more at once.
    for (const char* where : {"Place1", "Place3"}) {
        ASSERT_TRUE(clickPlace(where));
        ASSERT_TRUE(click("ApartmentButton"));
        ASSERT_TRUE(runFor(300));
        ASSERT_TRUE(chooseBuilding("ApartmentBuildList", "Apartment1"));
        ASSERT_TRUE(runFor(300));
    }
    expectLooksLikeReference("Level2Building");
    ASSERT_TRUE(waitFor([&] { return play()->getTownHall()->getWorkersCount() > 0; }, 60000));
    ASSERT_TRUE(clickPlace("Place9"));
    ASSERT_TRUE(click("ApartmentButton"));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(chooseBuilding("ApartmentBuildList", "Apartment1"));
    // Three houses and the mill meet the first stage; the second asks for
    // the station, better houses and more guests.
    ASSERT_TRUE(waitFor([&] { return level->getGroupIndex() == 1; }, 60000));
    ASSERT_TRUE(runFor(4000));
    expectLooksLikeReference("Level2SecondGroup");
    // The mill saws materials for the station.
    ASSERT_TRUE(clickPlace("Place2"));
    ASSERT_TRUE(runFor(300));
    expectLooksLikeReference("Level2MillOrders");
    ASSERT_TRUE(chooseOffer("MaterialsList", 2));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(tendUntil([&] { return money() >= 30000 && materials() >= 25; }, 300000));
    ASSERT_TRUE(clickPlace("Place4"));
    ASSERT_TRUE(click("MunicipalButton"));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(chooseBuilding("MunicipalBuildList", "RailRoadStation1"));
    // The station goes up by the rails; trains stop at it from then on.
    ASSERT_TRUE(tendUntil([&] { return isBuilt("Place4", "RailRoadStation1"); }, 60000));
    GBuildingNode* station = place("Place4");
    // The mill saws more, for the houses and for the next train.
    ASSERT_TRUE(tendUntil([&] { return money() >= 9000 && play()->getTownHall()->getWorkersCount() >= 3; }, 300000));
    ASSERT_TRUE(clickPlace("Place2"));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(chooseOffer("MaterialsList", 2));
    ASSERT_TRUE(tendUntil([&] { return materials() >= 30; }, 60000));
    ASSERT_TRUE(tendUntil(
        [&] {
            const IPlayTrain* train =
                station->getStandingTrains().empty() ? nullptr : playTrainOf(station->getStandingTrains()[0]);
            return train && train->getTrainState() == IPlayTrain::Standing;
        },
        300000));
    ASSERT_TRUE(clickPlace("Place4"));
    ASSERT_TRUE(runFor(300));
    expectLooksLikeReference("Level2Train");
    // The player sells the train part of the sawn wood, at its best price.
    {
        const int before = money();
        const int wood = materials();
        const int32_t offer = dearestOffer("SellList");
        ASSERT_GE(offer, 0);
        ASSERT_TRUE(chooseOffer("SellList", offer));
        ASSERT_TRUE(runFor(300));
        EXPECT_GT(money(), before);
        EXPECT_LT(materials(), wood);
    }
    expectLooksLikeReference("Level2Sold");
    // Two houses raised a level through their building page, each when the
    // rents have paid for it and the mill has sawn its materials.
    for (const char* house : {"Place1", "Place3"}) {
        ASSERT_TRUE(
            tendUntil([&] { return money() >= 9000 && play()->getTownHall()->getWorkersCount() >= 3; }, 300000));
        if (materials() < 20) {
            ASSERT_TRUE(clickPlace("Place2"));
            ASSERT_TRUE(runFor(300));
            ASSERT_TRUE(chooseOffer("MaterialsList", 2));
            ASSERT_TRUE(tendUntil([&] { return isBuilt("Place2", "LumberMill1"); }, 60000));
        }
        ASSERT_TRUE(tendUntil(
            [&] { return money() >= 30000 && materials() >= 20 && play()->getTownHall()->getWorkersCount() >= 2; },
            400000));
        ASSERT_TRUE(clickPlace(house));
        ASSERT_TRUE(runFor(300));
        expectLooksLikeReference(std::string("Level2Improve") + house);
        ASSERT_TRUE(click("UpgradeButton"));
        ASSERT_TRUE(runFor(300));
        // The workers raise the house a level.
        EXPECT_EQ(place(house)->getTaskKind(), GBuildingNode::TaskBuild) << house;
        EXPECT_EQ(typeOf(house), CName("Apartment2")) << house;
    }
    // A fourth house, on the lucky place, houses the last guests the stage asks for.
    ASSERT_TRUE(tendUntil([&] { return money() >= 15000 && materials() >= 10; }, 400000));
    ASSERT_TRUE(clickPlace("Place8"));
    ASSERT_TRUE(click("ApartmentButton"));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(chooseBuilding("ApartmentBuildList", "Apartment1"));
    ASSERT_TRUE(tendUntil([&] { return currentSceneName() == "LevelCompletedScene"; }, 400000));
    for (const char* house : {"Place1", "Place3"})
        EXPECT_EQ(typeOf(house), CName("Apartment2")) << house;
    // The same game to the coin, alone or after other games in the process.
    EXPECT_EQ(money(), 8700);
    ASSERT_TRUE(settleOn("LevelCompletedScene", 500));
    // The first stage was met in time: the best rank, kept in the profile
    // beside the first level's.
    ASSERT_TRUE(clickAt({512, 300}));
    ASSERT_TRUE(runFor(3000));
    expectLooksLikeReference("Level2Completed");
    EXPECT_EQ(std::string(player->getString("Ranks").c_str()).substr(0, 3), "2;2")
        << player->getString("Ranks").c_str();
    EXPECT_EQ(player->getInt("LevelIndex"), 2);
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("MapNewScene", 500));
    expectLooksLikeReference("Level2BackOnTheMap");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A train's offer is clicked as the train's time at the station runs out:
// while the click is on its way (the card's press plays) the train leaves.
// Nothing is traded, and the player is told so: the click sounds missed,
// not bought, and the station's hint line says the train left before the
// deal, until the next train stands there.
TEST_F(PlayLevelRun, AnOfferClickedAsTheTrainLeavesTradesNothingAndSaysSo) {
    m_references = kPlayData / kRun2Pictures;
    m_referencesDrawnHere = kOnTheSystemsDriver;
    startFor([](CProfileParameters& p) {
        p.setBool("PlayFirstComics", false);
        p.setBool("ShowTutorialMap1", false);
        p.setBool("ShowTutorialOn", false);
        p.setBool("ShowTipsOn", false);
        p.setInt("MaxUnlockedLevelIndex", 0);
        p.setInt("LevelIndex", 1);
        p.setString("Ranks", "2");
    });
    listen();
    ASSERT_NO_FATAL_FAILURE(enterLevel(2));
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 0));
    // The town has saved up for its station; the station goes up by the rails.
    IPlayTownHall* townHall = town()->getPlayTownHall();
    townHall->addToStore(CName("Money"), 60000);
    townHall->addToStore(CName("Materials"), 60);
    ASSERT_TRUE(clickPlace("Place4"));
    ASSERT_TRUE(click("MunicipalButton"));
    ASSERT_TRUE(runFor(300));
    ASSERT_TRUE(chooseBuilding("MunicipalBuildList", "RailRoadStation1"));
    ASSERT_TRUE(tendUntil([&] { return isBuilt("Place4", "RailRoadStation1"); }, 120000));
    GBuildingNode* station = place("Place4");
    auto standingTrain = [&]() -> GTrainNode* {
        const CArray<BaseNode*>& standing = station->getStandingTrains();
        auto* train = standing.empty() ? nullptr : nodeCast<GTrainNode>(standing[0]);
        return train && train->getTrainState() == IPlayTrain::Standing ? train : nullptr;
    };
    ASSERT_TRUE(tendUntil([&] { return standingTrain() != nullptr; }, 300000));
    GTrainNode* train = standingTrain();
    ASSERT_TRUE(clickPlace("Place4"));
    ASSERT_TRUE(runFor(300));
    auto* buy = dynamic_cast<ListNode*>(onScreen("BuyList"));
    ASSERT_TRUE(buy && buy->isVisible() && buy->getItemsCount() > 0 && buy->isItemEnabled(0));

    // The card is clicked; as its press plays, the train's time runs out.
    const int money = this->money();
    const int materials = this->materials();
    const CVector2di card = middleOf(buy->getElement(buy->itemToSlot(0)));
    ASSERT_TRUE(moveTo(card));
    for (CEvent* event : {static_cast<CEvent*>(new CEventMouseLeftDown(card.x, card.y)),
                          static_cast<CEvent*>(new CEventMouseLeftUp(card.x, card.y))}) {
        CRefHandle<CEvent> held(event);
        (void)m_game->getEngine()->postEvent(event);
    }
    ASSERT_EQ(standingTrain(), train) << "the click was made while the train stood";
    train->leave();
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    ASSERT_TRUE(runUntil([&] {
        return cues->isCuePlaying(CName("ButtonMissed")) || cues->isCuePlaying(CName("Bought")) ||
               this->money() != money;
    }));
    EXPECT_TRUE(cues->isCuePlaying(CName("ButtonMissed")));
    EXPECT_FALSE(cues->isCuePlaying(CName("Bought"))) << "nothing was bought";
    EXPECT_EQ(this->money(), money);
    EXPECT_EQ(this->materials(), materials);
    BaseNode* stationPage = onScreen("Tab6");
    ASSERT_NE(stationPage, nullptr);
    auto* hint = nodeCast<TextNode>(stationPage->findChild(CName("HintText"), 1));
    ASSERT_NE(hint, nullptr);
    const std::string tooLate =
        narrow(CEngineManagers::instance().getDictionary()->get(CString("GamePlay_TradeTooLate")));
    ASSERT_FALSE(tooLate.empty());
    EXPECT_EQ(narrow(hint->getDisplayText()), tooLate);
    // The word stays while the train draws away and the next is on its way.
    ASSERT_TRUE(moveTo({900, 700}));
    ASSERT_TRUE(runFor(2000));
    EXPECT_EQ(narrow(hint->getDisplayText()), tooLate);
    expectLooksLikeReference("Level2TradeTooLate");
    // A new train brings new offers, and the page shows them instead.
    ASSERT_TRUE(tendUntil([&] { return standingTrain() != nullptr; }, 300000));
    ASSERT_TRUE(runFor(300));
    EXPECT_NE(narrow(hint->getDisplayText()), tooLate);
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// While the tutorial waits for a click on one place, or on a button, a click
// on another place is refused: that place shows no ring of a chosen one, and
// the place chosen before keeps the only ring.
TEST_F(PlayLevelRun, APlaceTheTutorialRefusesShowsNoRingOfAChosenPlace) {
    ASSERT_NO_FATAL_FAILURE(startTheFirstLevelsTutorial());
    ASSERT_TRUE(waitForHint(0));
    ASSERT_TRUE(clickAt({512, 384}));
    ASSERT_TRUE(waitForHint(1));
    ASSERT_TRUE(runFor(500));
    // The hint points at Place2; the pointer stays where it clicked.
    for (const char* other : {"Place1", "Place8"}) {
        ASSERT_TRUE(clickPlace(other));
        ASSERT_TRUE(runFor(500));
        EXPECT_EQ(hint(), 1);
        EXPECT_EQ(ringedPlaces(), "") << other;
        EXPECT_EQ(town()->getFocusedBuilding(), nullptr) << other;
    }
    ASSERT_TRUE(clickPlace("Place2"));
    ASSERT_TRUE(waitForHint(2));
    ASSERT_TRUE(runFor(500));
    EXPECT_EQ(ringedPlaces(), "Place2");
    // The hint waits for the houses button: the town's places, the tree on
    // the road and the bare ground are refused.
    for (const char* other : {"Place1", "Place3", "Location1"}) {
        ASSERT_TRUE(clickPlace(other));
        ASSERT_TRUE(runFor(500));
        EXPECT_EQ(hint(), 2);
        EXPECT_EQ(ringedPlaces(), "Place2") << other;
        EXPECT_EQ(town()->getFocusedBuilding(), place("Place2")) << other;
    }
    ASSERT_TRUE(clickAt({700, 470}));
    ASSERT_TRUE(runFor(500));
    EXPECT_EQ(ringedPlaces(), "Place2");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}
