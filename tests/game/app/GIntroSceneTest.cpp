/*
 * Tests GIntroScene, the loading screen that runs a list of weighted loading steps before showing
 * the next screen. Two tests call the static helpers stepList and comicsEpisode directly. The
 * fixture tests start a real game from files written to a temporary asset folder, move it onto the
 * loading screen, and drive the scene manager until a named screen is on top. Each of these tests
 * registers the extra scene classes before starting its game. It releases the game and clears
 * m_game before starting another one in the same test.
 */
#include "game/app/GIntroScene.h"

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CLog.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/app/GameTypeIds.h"
#include "game/app/IGameLevelScreens.h"
#include "tests/game/app/SceneFlowFixture.h"
#include "tests/support/LogCapture.h"

#include <filesystem>
#include <numeric>

using namespace sceneflow;

namespace {

using S = GIntroScene;

// Stand-ins for the level scene and the play screen, whose classes live in
// the libraries above this one. A level scene named "NoOffice" has no
// town hall building; a play screen named "Refuses" cannot start a level.
template <class Self, int32_t Id> class StandInScene : public GBaseSceneNode {
public:
    using GBaseSceneNode::GBaseSceneNode;
    // Parent and scene manager are passed as null because the node factory only supplies a name;
    // this is the function registered with the factory under each class name.
    static BaseNode* create(const CObjectName& name) { return new Self(name, nullptr, nullptr); }
    // cloneAs<Self> keeps the derived class on clones, so a copied scene still answers to the
    // start interfaces and the type id below.
    BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override {
        return cloneAs<Self>(parent, sceneManager);
    }
    [[nodiscard]] int32_t getTypeId() const override { return Id; }
    // Falling back to GBaseSceneNode::isKindOf keeps checks for base type ids true, so these
    // scenes still pass casts to GBaseSceneNode.
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == Id || GBaseSceneNode::isKindOf(id); }
};

class TestLevelScene : public StandInScene<TestLevelScene, GameTypeIds::GameLevelScene>, public ILevelSceneStart {
public:
    using StandInScene::StandInScene;
    // Only a scene whose node is named NoOffice reports no town hall, which lets a file select
    // that failure by the name alone.
    [[nodiscard]] bool hasTownHall() const override { return getName() != CName("NoOffice"); }
};

class TestPlayScene : public StandInScene<TestPlayScene, GameTypeIds::GamePlayScene>, public IPlaySceneStart {
public:
    using StandInScene::StandInScene;
    // The arguments are recorded before the result is chosen, so a test can inspect them even when
    // the play screen refuses the level.
    bool startLevel(const CStringW& levelFolder, SceneNode* levelScene) override {
        startedFolder = levelFolder;
        startedScene = levelScene;
        return getName() != CName("Refuses");
    }
    CStringW startedFolder;
    SceneNode* startedScene = nullptr;
};

// The same type ids without the start interfaces.
template <int32_t Id> class BareScene : public StandInScene<BareScene<Id>, Id> {
public:
    using StandInScene<BareScene<Id>, Id>::StandInScene;
};

// Must run after the fixture writes its scenes and before start(), so the factory knows these
// class names when the scene files are parsed.
void registerStandIns() {
    CNodeFactory* factory = CNodeFactory::getShared();
    (void)factory->registerNodeClass(CStringW(u"TestLevelScene"), &TestLevelScene::create);
    (void)factory->registerNodeClass(CStringW(u"TestPlayScene"), &TestPlayScene::create);
    (void)factory->registerNodeClass(CStringW(u"BareLevelScene"), &BareScene<GameTypeIds::GameLevelScene>::create);
    (void)factory->registerNodeClass(CStringW(u"BarePlayScene"), &BareScene<GameTypeIds::GamePlayScene>::create);
}

// One expected loading list: the stepList inputs (mode, forward, firstRun), the exact step methods
// in order, and the sum of their weights.
struct ListRow {
    const char* what;
    int32_t mode;
    bool forward;
    bool firstRun;
    std::vector<void (GIntroScene::*)()> steps;
    float total;
};

} // namespace

// Each row is checked for step count, order and total weight. For example, the first main menu
// loading adds three global steps worth 35 to the later list's 60, giving 95.
TEST(GIntroScene, ChoosesTheStepListOfItsModeWithItsWeights) {
    const ListRow rows[] = {
        {"first main menu",
         IntroMainMenu,
         true,
         true,
         {&S::loadCommonSoundPack, &S::loadComicsConfiguration, &S::loadCommonAtlas, &S::loadMainMenuAtlas,
          &S::loadCollections, &S::showMainMenu},
         95},
        {"later main menu",
         IntroMainMenu,
         true,
         false,
         {&S::loadMainMenuAtlas, &S::loadCollections, &S::showMainMenu},
         60},
        {"map",
         IntroMap,
         true,
         true,
         {&S::loadMapAtlas, &S::loadHeadquartersAtlas, &S::loadCollections, &S::showMap},
         110},
        {"level",
         IntroLevel,
         true,
         false,
         {&S::loadBuildingsAtlas, &S::loadEnvironmentAtlases, &S::loadGameMenuAtlas, &S::loadObjectivesMenuAtlas,
          &S::loadLevelAtlas, &S::loadLevelSoundPack, &S::loadObjectsConfiguration, &S::loadLevelCollections,
          &S::loadCollections, &S::loadLevelScene, &S::loadPlayScene, &S::startLevel},
         255},
        {"level returned to",
         IntroLevel,
         false,
         false,
         {&S::loadObjectsConfiguration, &S::loadLevelScene, &S::loadPlayScene, &S::startLevel},
         70},
        {"town hall",
         IntroTownHall,
         true,
         false,
         {&S::loadHeadquartersAtlas, &S::loadCollections, &S::showHeadquarters},
         60},
        {"comics",
         IntroComics,
         true,
         false,
         {&S::loadCollections, &S::loadComicsAtlases, &S::loadComicsSoundPack, &S::loadComicsScene, &S::showComics},
         145},
        {"comics over a screen", IntroComicsOver, true, false, {&S::loadComicsScene, &S::showComics}, 60},
        {"unknown mode", 9, true, false, {}, 0},
    };
    // SCOPED_TRACE labels every failure with the row's description.
    for (const ListRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Starting from 99 shows that stepList always writes the count; the unknown mode 9 must
        // set it to 0 and return no steps.
        uint32_t count = 99;
        const GLoadingStep* steps = GIntroScene::stepList(row.mode, row.forward, row.firstRun, count);
        ASSERT_EQ(count, row.steps.size());
        float total = 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            // Steps are compared by member-function pointer, so a step with the right weight but
            // the wrong method still fails.
            EXPECT_TRUE(steps[i].run == row.steps[i]) << "step " << i;
            total += steps[i].weight;
        }
        // Exact float equality holds here because every weight in these rows is a whole number.
        EXPECT_EQ(total, row.total);
    }
}

// Each row pairs a comics scene path with the episode text expected from its folder. Paths with no
// folder, or with nothing after it, give an empty episode.
TEST(GIntroScene, FindsTheComicsEpisodeInTheWholeDigitRunOfItsFolder) {
    const struct {
        const char16_t* name;
        const char16_t* episode;
    } rows[] = {
        {u"scenes/Comics/episode1/ComicsScene.mscn", u"1"},
        {u"scenes/Comics/episode12/ComicsScene.mscn", u"12"},
        {u"scenes/Comics/final/ComicsScene.mscn", u"l"},
        {u"scene/ComicsScene.mscn", u""}, // last '/' at index 5
        {u"ComicsScene.mscn", u""},
        {u"", u""},
    };
    // comicsEpisode is static, so no game is needed for these rows.
    for (const auto& row : rows)
        EXPECT_EQ(GIntroScene::comicsEpisode(CStringW(row.name)), CStringW(row.episode));
}

// The stand-ins are registered for each game: the classes a game's factory
// holds end with that game.
class GIntroSceneFlow : public SceneFlowTest {
protected:
    // The game loading the level of index `levelIndex` for the player Ann.
    GIntroScene* startLevelLoading(int32_t levelIndex) {
        // The start scenes are written first and the classes registered next, because start()
        // reads the files and the factory must already know every class they name.
        writeStartScenes();
        registerStandIns();
        GGameApplication* game = start();
        // An empty path is passed to init, which the test expects to succeed.
        EXPECT_TRUE(game->init(CStringW()));
        // A profile named Ann is added and made active as the last index (count − 1). Any failure
        // returns null, so the caller's ASSERT_NE reports it.
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        if (!profiles || !profiles->addProfile(CStringW(u"Ann")) ||
            !profiles->setActiveProfile(int(profiles->getProfileCount()) - 1))
            return nullptr;
        // The level folder follows the index plus one. Index 2 leads to levels/level3/, and index
        // 0 to levels/level1/.
        profiles->getActiveProfile()->setInt("LevelIndex", levelIndex);
        // goToIntro is called on the first screen; null is returned if it is not a GBaseSceneNode
        // or refuses the move.
        auto* logos = nodeCast<GBaseSceneNode>(game->getSceneManager()->getCurrentScene());
        if (!logos || !logos->goToIntro(IntroLevel, CStringW(), 0))
            return nullptr;
        // Null unless the loading screen is now the current scene.
        return nodeCast<GIntroScene>(game->getSceneManager()->getCurrentScene());
    }

    // The game on its loading screen in `mode` (from an empty logo list).
    GIntroScene* startLoading(int32_t mode, const CStringW& name = CStringW()) {
        // Same steps as above but with no profile, for the modes that need no level.
        writeStartScenes();
        registerStandIns();
        GGameApplication* game = start();
        EXPECT_TRUE(game->init(CStringW()));
        auto* logos = nodeCast<GBaseSceneNode>(game->getSceneManager()->getCurrentScene());
        // The name is passed through to goToIntro; the comics modes use it as the comics scene
        // path.
        if (!logos || !logos->goToIntro(mode, name, 0))
            return nullptr;
        return nodeCast<GIntroScene>(game->getSceneManager()->getCurrentScene());
    }
};

// Uses the map list, whose weights 50, 20, 30 and 10 add up to 110. After k steps the bar's width
// is 400 times the weight done over 110, and its height stays 20.
TEST_F(GIntroSceneFlow, RunsOneStepPerUpdateAndFillsTheBarByTheWeights) {
    write("scenes/MapNewScene.mscn", screen("SceneNode", "Map"));
    // share takes a reference on the pointer so intro stays valid for the whole test.
    CRefHandle<GIntroScene> intro = CRefHandle<GIntroScene>::share(startLoading(IntroMap));
    ASSERT_TRUE(intro);
    BaseNode* bar = intro->findChild(CName("Progress"), 0);
    ASSERT_NE(bar, nullptr);
    // The scene manager alone brings the screen in; its steps wait for the
    // updates, which from here on are this test's own.
    for (int i = 0; i < 100 && intro->getScheduler() == nullptr; ++i)
        (void)m_game->getSceneManager()->update(10);
    ASSERT_NE(intro->getScheduler(), nullptr);
    ASSERT_EQ(intro->getNextStep(), 0u);
    EXPECT_EQ(bar->getBounds().x, 0.0f);
    // Each entry gives an elapsed time and the expected next step and bar width after that update.
    // 31 runs one step, 5 does not, and a further 6 does; 500 still runs just one step. After the
    // fourth step, more updates change nothing.
    const struct {
        uint32_t elapsed;
        uint32_t nextStep;
        float width;
    } updates[] = {
        {31, 1, 400.0f * 50 / 110},   {5, 1, 400.0f * 50 / 110}, {6, 2, 400.0f * 70 / 110},
        {500, 3, 400.0f * 100 / 110}, {31, 4, 400.0f},           {31, 4, 400.0f},
    };
    for (const auto& u : updates) {
        EXPECT_TRUE(intro->update(u.elapsed));
        EXPECT_EQ(intro->getNextStep(), u.nextStep);
        EXPECT_NEAR(bar->getBounds().x, u.width, 0.01f);
        EXPECT_EQ(bar->getBounds().y, 20.0f);
    }
    // Once all steps are done, the map file written above becomes the top screen.
    ASSERT_TRUE(runUntilTop("Map"));
}

TEST_F(GIntroSceneFlow, TheFirstMainMenuLoadingOfTheProcessLoadsTheGlobalContent) {
    // The first main menu loading of the process has total weight 95; a second one in the same
    // game drops to 60.
    GIntroScene* first = startLoading(IntroMainMenu);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getTotalWeight(), 95.0f);
    ASSERT_TRUE(runUntilTop("MainMenu"));
    auto* menu = nodeCast<GBaseSceneNode>(m_game->getSceneManager()->getCurrentScene());
    // The written main menu is a plain scene node, so it is not a GBaseSceneNode and cannot be
    // used to call goToIntro.
    ASSERT_EQ(menu, nullptr); // a plain scene here
    auto* logos = first;
    // The earlier loading screen object is reused to call goToIntro, since it is still a
    // GBaseSceneNode.
    ASSERT_TRUE(logos->goToIntro(IntroMainMenu, CStringW(), 0));
    auto* again = nodeCast<GIntroScene>(m_game->getSceneManager()->getCurrentScene());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getTotalWeight(), 60.0f);
}

TEST_F(GIntroSceneFlow, AMissingSoundPackIsToldOnceAndTheGameGoesOnInSilence) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "the pack there" : "no pack");
        // The pack file is deleted at the start of every pass, so the "no pack" pass never sees a
        // file left from before.
        std::filesystem::remove(m_dir.path() / "assets/sounds/SoundPack.xml");
        if (present)
            write("sounds/SoundPack.xml", "<SoundPack><SoundCue Name=\"ButtonClick\"/></SoundPack>");
        LogCapture log;
        ASSERT_NE(startLoading(IntroMainMenu), nullptr);
        ASSERT_TRUE(runUntilTop("MainMenu"));
        // Exactly one log line mentions the sound pack when it is missing, and none when it is
        // present.
        EXPECT_EQ(log.count("Sound pack"), present ? 0u : 1u);
        EXPECT_EQ(log.contains("WRN: Sound pack missing, its sounds stay silent: sounds/SoundPack.xml"), !present);
        // Releasing the game and clearing m_game lets the next pass start a new game.
        m_game->release();
        m_game = nullptr;
    }
}

// Each row writes or leaves out the level scene and the play screen, using a class and a node name
// that select one failure. It then expects the loading screen to return to the map and log its
// message exactly once.
TEST_F(GIntroSceneFlow, ALevelThatCannotBeStartedGoesBackToTheMapWithItsCause) {
    const struct {
        const char* what;
        const char* levelType; // null: no file
        const char* levelName;
        const char* playType; // null: no file
        const char* playName;
        const char* message;
    } rows[] = {
        {"no level scene", nullptr, "Level", "TestPlayScene", "Play",
         "Unable to load level scene: levels/level3/Level.mscn"},
        {"a plain scene", "SceneNode", "Level", "TestPlayScene", "Play",
         "Unable to load level scene: levels/level3/Level.mscn"},
        {"a level class that cannot start", "BareLevelScene", "Level", "TestPlayScene", "Play",
         "The level scene cannot be started (its class has no start interface): levels/level3/Level.mscn"},
        {"no town hall", "TestLevelScene", "NoOffice", "TestPlayScene", "Play",
         "No Major Office found on the level: levels/level3/Level.mscn"},
        {"no play screen", "TestLevelScene", "Level", nullptr, "Play", "Unable to load GamePlayScene.mscn"},
        {"a plain play screen", "TestLevelScene", "Level", "SceneNode", "Play",
         "Unable to identify GamePlayScene.mscn"},
        {"a play class that cannot start", "TestLevelScene", "Level", "BarePlayScene", "Play",
         "GamePlayScene.mscn cannot start a level (its class has no start interface)"},
        // The play screen says why it refuses; the loading screen adds nothing.
        {"a play screen refusing the level", "TestLevelScene", "Level", "TestPlayScene", "Refuses", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The map is written for every row because each row must end back on it.
        write("scenes/MapNewScene.mscn", screen("SceneNode", "Map"));
        if (row.levelType)
            write("levels/level3/Level.mscn", screen(row.levelType, row.levelName));
        if (row.playType)
            write("scenes/GamePlayScene.mscn", screen(row.playType, row.playName));
        LogCapture log;
        // Index 2 makes the level folder levels/level3/, which matches the paths in the messages.
        GIntroScene* intro = startLevelLoading(2);
        ASSERT_NE(intro, nullptr);
        EXPECT_EQ(intro->getLevelFolder(), CStringW(u"levels/level3/"));
        ASSERT_TRUE(runUntilTop("Map"));
        if (row.message) {
            EXPECT_EQ(log.count(row.message), 1u);
        } else {
            // Only a machine without a Direct3D driver (wine without one)
            // may add errors of its own.
            EXPECT_EQ(log.count("ERR: "), log.count("ERR: Could not create "));
        }
        m_game->release();
        m_game = nullptr;
        // The level folder and the play screen are deleted so the next row sees only the files it
        // writes itself.
        std::filesystem::remove_all(m_dir.path() / "assets/levels");
        std::filesystem::remove(m_dir.path() / "assets/scenes/GamePlayScene.mscn");
    }
}

// After a full level load, the scene manager holds exactly two screens: the loading screen first
// and the play screen on top.
TEST_F(GIntroSceneFlow, ALoadedLevelLeavesTheLoadingScreenBelowThePlayScreenAndRestartReloadsItsScenes) {
    write("levels/level1/Level.mscn", screen("TestLevelScene", "Level"));
    write("scenes/GamePlayScene.mscn", screen("TestPlayScene", "Play"));
    GIntroScene* intro = startLevelLoading(0);
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->getTotalWeight(), 255.0f);
    ASSERT_TRUE(runUntilTop("Play"));
    SceneManager* scenes = m_game->getSceneManager();
    ASSERT_EQ(scenes->getChildren().size(), 2u);
    EXPECT_EQ(scenes->getChildren()[0], intro);
    // dynamic_cast is used because TestPlayScene has two bases, and the test needs its recorded
    // folder and scene.
    auto* play = dynamic_cast<TestPlayScene*>(scenes->getCurrentScene());
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->startedFolder, CStringW(u"levels/level1/"));
    ASSERT_NE(play->startedScene, nullptr);
    // The scene handed to startLevel must be the loaded level scene, checked by its type id.
    EXPECT_TRUE(play->startedScene->isKindOf(GameTypeIds::GameLevelScene));
    // The test expects run-when-inactive to be off once the play screen is shown.
    EXPECT_FALSE(m_game->getEngine()->getRunWhenInactive());

    // Restart: back to the loading screen, which runs the short list and
    // shows a play screen again.
    ASSERT_TRUE(play->navigateBack(1));
    ASSERT_TRUE(runUntil([&] { return topName() == "Intro"; }));
    EXPECT_EQ(intro->getTotalWeight(), 70.0f);
    ASSERT_TRUE(runUntilTop("Play"));
    // The restart shows a new play screen in the same two-screen layout, and the loading screen
    // object is the same one as before.
    EXPECT_EQ(scenes->getChildren().size(), 2u);
    EXPECT_EQ(scenes->getChildren()[0], intro);
    auto* again = dynamic_cast<TestPlayScene*>(scenes->getCurrentScene());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->startedFolder, CStringW(u"levels/level1/"));
}

// Each row gives a mode and whether driver texture flag 16 should be set once that mode's loading
// has started.
TEST_F(GIntroSceneFlow, OnlyTheTownHallAndComicsLoadingsKeepTheImagesOfTheirTextures) {
    const struct {
        int32_t mode;
        bool keep;
    } rows[] = {{IntroMainMenu, false}, {IntroMap, false},   {IntroLevel, false},
                {IntroTownHall, true},  {IntroComics, true}, {IntroComicsOver, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        GIntroScene* intro = startLoading(row.mode);
        ASSERT_NE(intro, nullptr);
        // A total weight above zero shows the step list has been chosen, which is when the test
        // reads the flag.
        ASSERT_TRUE(runUntil([&] { return intro->getTotalWeight() > 0.0f; }));
        IGraphicsDriver* driver = m_game->getEngine()->getVideoDriver();
        EXPECT_EQ(driver->textureFlag(16), row.keep);
        m_game->release();
        m_game = nullptr;
    }
}

// No map, headquarters or comics scene file is written, so the last step fails for each mode. The
// loading screen must log the missing path once and fall back to the main menu.
TEST_F(GIntroSceneFlow, AMissingNextScreenIsLoggedOnceAndTheLoadingGoesBack) {
    const struct {
        const char* what;
        int32_t mode;
        const char16_t* name;
        const char* message;
        const char* backTo;
    } rows[] = {
        {"the map", IntroMap, u"", "Unable to show the next screen: scenes/MapNewScene.mscn", "MainMenu"},
        {"the town hall", IntroTownHall, u"", "Unable to show the next screen: scenes/HeadquartersScene.mscn",
         "MainMenu"},
        {"a comic", IntroComics, u"scenes/Comics/episode1/ComicsScene.mscn",
         "Unable to show the next screen: scenes/Comics/episode1/ComicsScene.mscn", "MainMenu"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        LogCapture log;
        // Only the comics row passes a name, because comics take their scene path from it.
        GIntroScene* intro = startLoading(row.mode, CStringW(row.name));
        ASSERT_NE(intro, nullptr);
        ASSERT_TRUE(runUntilTop(row.backTo));
        if (row.message) {
            EXPECT_EQ(log.count(row.message), 1u);
        } else {
            // Only a machine without a Direct3D driver (wine without one)
            // may add errors of its own.
            EXPECT_EQ(log.count("ERR: "), log.count("ERR: Could not create "));
        }
        // The test expects run-when-inactive to be off after the fallback too.
        EXPECT_FALSE(m_game->getEngine()->getRunWhenInactive());
        m_game->release();
        m_game = nullptr;
    }
}

// A comic shown over an existing screen whose file is missing must log the failure once. It must
// then return to that same screen and leave as many screens as before.
TEST_F(GIntroSceneFlow, AComicOverAScreenThatCannotBeShownGoesBackToThatScreen) {
    // Writing the main menu as TestLevelScene makes it a GBaseSceneNode, so goToIntro can be
    // called on it.
    writeStartScenes("TestLevelScene"); // a main menu that is a game screen
    registerStandIns();
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    auto* logos = nodeCast<GBaseSceneNode>(game->getSceneManager()->getCurrentScene());
    ASSERT_TRUE(logos->goToIntro(IntroMainMenu, CStringW(), 0));
    ASSERT_TRUE(runUntilTop("MainMenu"));
    auto* menu = nodeCast<GBaseSceneNode>(game->getSceneManager()->getCurrentScene());
    ASSERT_NE(menu, nullptr);
    // The screen count is taken before the comic so the end check can show the loading screen
    // removed itself.
    const uint32_t screens = game->getSceneManager()->getChildren().size();
    LogCapture log;
    ASSERT_TRUE(menu->goToIntro(IntroComicsOver, CStringW(u"scenes/Comics/episode1/ComicsScene.mscn"), 0));
    // Waiting for Intro on top first keeps the next wait from passing at once on the main menu
    // that is still showing.
    ASSERT_TRUE(runUntil([&] { return topName() == "Intro"; }));
    ASSERT_TRUE(runUntilTop("MainMenu"));
    EXPECT_EQ(log.count("Unable to show the next screen: scenes/Comics/episode1/ComicsScene.mscn"), 1u);
    EXPECT_EQ(game->getSceneManager()->getChildren().size(), screens);
}
