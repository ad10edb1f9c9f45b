// The main menu driven as a player drives it: the real game headless, the
// menu reached through the logos and the loading screen, mouse and keys
// posted to the engine, the profiles in a folder of the test's own.

#include "game/screens/GMainMenuScene.h"

#include "engine/content/CContentManager.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/content/Crc32.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/ICursorControl.h"
#include "engine/core/Utf8.h"
#include "engine/device/CEventSystemFlowCloseRequest.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/nodes/EditNode.h"
#include "engine/nodes/MessageBoxNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/Animator.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/ControlNode.h"
#include "game/app/GDebugStatsScene.h"
#include "game/app/GIntroScene.h"
#include "game/app/GameTypeIds.h"
#include "game/screens/GQuitConfirmationScene.h"
#include "tests/game/app/FrontEndRunFixture.h"
#include "tests/game/app/SceneFlowFixture.h"
#include "tests/support/FileFaults.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace sceneflow;

namespace {

// A node element of `type` named `name` at (x, y) of w x h, with `inner`
// (states and children) inside.
std::string mainMenuNodeXml(const char* type, const char* name, int x, int y, int w, int h,
                            const std::string& inner = "") {
    return std::string(R"(<SceneNode Type=")") + type + R"("><Properties><string Name="Name" Value=")" + name +
           R"("/><vector3d Name="Position" Value=")" + std::to_string(x) + ";" + std::to_string(y) +
           R"(;0"/><vector3d Name="Bounds" Value=")" + std::to_string(w) + ";" + std::to_string(h) +
           R"(;0"/></Properties>)" + inner + "</SceneNode>";
}

// A control the cursor finds: a text over its whole area takes the hits, as
// a template's picture would.
std::string control(const char* type, const char* name, int x, int y, int w, int h, const std::string& inner = "") {
    return mainMenuNodeXml(type, name, x, y, w, h, inner + mainMenuNodeXml("TextNode", "Area", 0, 0, w, h));
}

// A state moving its node's x from `from` to `to` over `ms`.
std::string slide(const char* name, int from, int to, int ms) {
    return std::string(R"(<State Name=")") + name +
           R"("><Animator Type="KeyFrame"><Properties><vector3d Name="Position" Value="0;0;0"/></Properties>)" +
           R"(<KeyFrame t="0" Value0=")" + std::to_string(from) + R"(;0;0"/><KeyFrame t=")" + std::to_string(ms) +
           R"(" i="0" Value0=")" + std::to_string(to) + R"(;0;0"/></Animator></State>)";
}

// A state that only sets other states: `state` on the descendants named
// `children`, or recursively on its node's children when `children` is empty.
std::string setStates(const char* name, const char* state, const char* children) {
    std::string record = std::string(R"(<State Name=")") + state + R"(")";
    if (*children)
        record += std::string(R"( Children=")") + children + R"(")";
    return std::string(R"(<State Name=")") + name + R"("><StartAnimator Type="SetStates">)" + record +
           "/></StartAnimator></State>";
}

std::string states(const std::string& inner) { return "<States>" + inner + "</States>"; }

// A menu whose parts carry the states the menu sets. The character and the
// butterfly move right while they react; the credits roll for 600 ms once
// the panel appears; the backgrounds' own slides take 100 ms.
std::string mainMenuTestScene() {
    std::string buttons;
    const char* names[] = {"NewGameButton", "ChangePlayerButton", "OptionsButton",
                           "CreditsButton", "AchievementsButton", "QuitButton"};
    for (int i = 0; i < 6; ++i)
        buttons += control("ButtonNode", names[i], 0, i * 60, 200, 50);
    buttons += control("ControlNode", "Butterfly", 300, 0, 40, 40,
                       states(slide("Flying", 300, 360, 600) + slide("Rest", 300, 300, 10)));
    const std::string sideStates = slide("NavBackToSlide", 0, 0, 100) + slide("NavFromSlide", 0, 0, 100);
    return std::string(R"(<?xml version="1.0"?><SceneNode Type="GMainMenuScene"><Properties>
      <string Name="Name" Value="Menu"/><vector3d Name="Bounds" Value="1024;768;0"/></Properties>)") +
           mainMenuNodeXml(
               "ControlNode", "BgScene", 0, 0, 1024, 768,
               states(sideStates) +
                   mainMenuNodeXml(
                       "ControlNode", "People", 0, 0, 1024, 768,
                       control("ControlNode", "Gertruda", 700, 400, 100, 200,
                               states(slide("GertrudaHover", 700, 760, 600) + slide("Rest", 700, 700, 10)))) +
                   mainMenuNodeXml("ControlNode", "ActiveBg", 200, 100, 600, 560,
                                   states(setStates("Appear", "Roll", "ClipNode") + slide("Disappear", 200, 200, 100)) +
                                       mainMenuNodeXml("BaseNode", "ClipNode", 20, 20, 560, 400,
                                                       states(setStates("Roll", "Scrolling", "")) +
                                                           mainMenuNodeXml("TextNode", "Credits", 0, 0, 560, 400,
                                                                           states(slide("Scrolling", 0, 0, 600)))) +
                                       control("ButtonNode", "BackButton", 200, 480, 200, 50))) +
           mainMenuNodeXml("ControlNode", "Buttons", 60, 200, 400, 400, states(sideStates) + buttons) +
           mainMenuNodeXml("BaseNode", "Scene_bubl", 420, 100, 400, 100,
                           states(sideStates) + mainMenuNodeXml("TextNode", "WelcomeText", 0, 0, 400, 100)) +
           "</SceneNode>";
}

constexpr const char* kMainMenuSceneQuitScene = R"(<?xml version="1.0"?>
<SceneNode Type="GQuitConfirmationScene"><Properties><string Name="Name" Value="Quit"/></Properties>
  <SceneNode Type="SceneNode"><Properties><string Name="Name" Value="Scene"/></Properties>
    <SceneNode Type="TextNode"><Properties><string Name="Name" Value="InfoText"/></Properties></SceneNode>
  </SceneNode>
</SceneNode>)";

// The one-button question: its OK button covers (400, 400)-(600, 450).
constexpr const char* kTemplates = R"(<?xml version="1.0"?>
<SceneNode Type="TemplateCollectionNode"><Properties><string Name="Name" Value="Templates"/></Properties>
  <SceneNode Type="BaseNode"><Properties><string Name="Name" Value="MessageBox1Button"/>
      <vector3d Name="Bounds" Value="1024;768;0"/></Properties>
    <SceneNode Type="TextNode"><Properties><string Name="Name" Value="TitleText"/></Properties></SceneNode>
    <SceneNode Type="TextNode"><Properties><string Name="Name" Value="BodyText"/></Properties></SceneNode>
    <SceneNode Type="ButtonNode"><Properties><string Name="Name" Value="Button"/>
      <vector3d Name="Position" Value="400;400;0"/><vector3d Name="Bounds" Value="200;50;0"/></Properties>
      <SceneNode Type="TextNode"><Properties><string Name="Name" Value="Area"/>
        <vector3d Name="Bounds" Value="200;50;0"/></Properties></SceneNode></SceneNode>
  </SceneNode>
</SceneNode>)";

// Where a player points at a node: the middle of its Bounds on the screen.
std::pair<int, int> middleOf(BaseNode* node) {
    node->updateAbsoluteTransformation();
    const CMat4& m = node->getAbsoluteTransformation();
    return {int(m[12] + node->getBounds().x / 2), int(m[13] + node->getBounds().y / 2)};
}

} // namespace

class GMainMenuFlow : public SceneFlowTest {
protected:
    void SetUp() override {
        SceneFlowTest::SetUp();
        writeStartScenes("GMainMenuScene");
        write("scenes/MainMenuScene.mscn", mainMenuTestScene());
        write("logos/Logos.xml", R"(<Logos><Logo Image="logos/A.png" Time="10"/></Logos>)");
        writePicture("logos/A.png", 4, 4);
        write("scenes/TemplateCollection.mscn", kTemplates);
        write("strings/Dictionary.xml", R"(<?xml version="1.0" encoding="utf-8"?>
          <Dictionary><s n="MainMenu_WelcomeTxt">Hello, #p!</s></Dictionary>)");
        write("scenes/QuitConfirmationScene.mscn", kMainMenuSceneQuitScene);
        write("scenes/SelectPlayerScene.mscn", screen("SceneNode", "PlayerList"));
        write("scenes/SelectPlayerInputNameScene.mscn", screen("SceneNode", "NameEntry"));
        write("scenes/OptionsScene.mscn", screen("SceneNode", "Options"));
        write("scenes/CreditsScene.mscn", screen("SceneNode", "Credits"));
        write("scenes/AchievementsScene.mscn", screen("SceneNode", "Achievements"));
    }
    void TearDown() override {
        GGameApplication::setDeveloperMode(false);
        SceneFlowTest::TearDown();
    }

    // Starts the game, with the players of `names` (the last one current)
    // when given, and runs it until the menu has arrived.
    GMainMenuScene* startToMenu(std::initializer_list<const char16_t*> names = {}) {
        GGameApplication* game = start();
        EXPECT_TRUE(game->init(CStringW()));
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        for (const char16_t* name : names) {
            EXPECT_TRUE(profiles->addProfile(CStringW(name)));
            EXPECT_TRUE(profiles->setActiveProfile(int(profiles->getProfileCount()) - 1));
        }
        if (names.size()) {
            EXPECT_TRUE(profiles->saveUserProfiles());
        }
        return waitForMenu();
    }

    GMainMenuScene* waitForMenu() {
        GMainMenuScene* found = nullptr;
        EXPECT_TRUE(runUntil([&] {
            found = findMenu();
            return found && !m_game->getSceneManager()->isInTransition(found);
        }));
        EXPECT_TRUE(runFor(100));
        return findMenu();
    }

    [[nodiscard]] GMainMenuScene* findMenu() const {
        for (SceneNode* scene = m_game->getSceneManager()->getCurrentScene(); scene; scene = scene->getSceneBelow())
            if (auto* menu = nodeCast<GMainMenuScene>(scene))
                return menu;
        return nullptr;
    }

    [[nodiscard]] CProfileParameters* player() const {
        return m_game->getEngine()->getProfileManager()->getActiveProfile();
    }

    // The names of the screens from the top down.
    [[nodiscard]] std::string stack() const {
        std::string names;
        for (SceneNode* scene = m_game->getSceneManager()->getCurrentScene(); scene; scene = scene->getSceneBelow())
            names += (names.empty() ? "" : " > ") + std::string(scene->getName().str().c_str());
        return names;
    }

    bool runUntilIdle() {
        return runUntil([&] {
                   SceneNode* top = m_game->getSceneManager()->getCurrentScene();
                   return top && !m_game->getSceneManager()->isInTransition(top);
               }) &&
               runFor(60);
    }

    void moveTo(int x, int y) {
        (void)post(new CEventMouseMove(x, y));
        EXPECT_TRUE(runFor(40));
    }

    void clickAt(std::pair<int, int> at) {
        moveTo(at.first, at.second);
        (void)post(new CEventMouseLeftDown(at.first, at.second));
        (void)post(new CEventMouseLeftUp(at.first, at.second));
        EXPECT_TRUE(runFor(60));
    }

    void click(GMainMenuScene* menu, const char* name) {
        BaseNode* control = menu->findChild(CName(name), -1);
        ASSERT_NE(control, nullptr) << name;
        clickAt(middleOf(control));
    }

    void key(int32_t code) {
        (void)post(new CEventKeyUp(0, code));
        EXPECT_TRUE(runFor(40));
    }

    // Goes back from the top screen as the screens pushed over the menu do.
    void goBackFromTop(CName enterState = CName()) {
        SceneNode* top = m_game->getSceneManager()->getCurrentScene();
        ASSERT_TRUE(top->navigateBack(0, CName(), enterState));
        ASSERT_TRUE(runUntilIdle());
    }

    void restart() {
        m_game->release();
        m_game = nullptr;
    }
    // As a machine the game never ran on: no profiles.
    void startOver() {
        restart();
        std::filesystem::remove_all(m_dir.path() / "data");
        std::filesystem::remove_all(m_dir.path() / "config");
    }
};

TEST_F(GMainMenuFlow, AFirstStartForcesThePlayerScenesAndTheWelcomeNamesThePlayerOnceThereIsOne) {
    GMainMenuScene* menu = startToMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(runUntilIdle());
    // The player list, the name entry on top of it, the menu still beneath.
    EXPECT_EQ(stack(), "NameEntry > PlayerList > Menu > Intro");
    EXPECT_EQ(menu->getWelcomeText()->getText(), CStringW()) << "nobody to greet yet";
    EXPECT_TRUE(m_game->getEngine()->getCursorControl()->isVisible());

    // The player named and chosen, the player scenes go back to the menu,
    // which greets the player and stays.
    CProfileManager* profiles = m_game->getEngine()->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Ann")));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    goBackFromTop();
    goBackFromTop();
    ASSERT_TRUE(runFor(300));
    EXPECT_EQ(stack(), "Menu > Intro");
    EXPECT_EQ(menu->getWelcomeText()->getText(), CStringW(u"Hello, Ann!"));

    // Coming back from the menu's own screens opens nothing more.
    for (const char* button : {"OptionsButton", "CreditsButton", "AchievementsButton", "ChangePlayerButton"}) {
        SCOPED_TRACE(button);
        click(menu, button);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_NE(topName(), "Menu");
        goBackFromTop(CName("NavBackToSlide"));
        ASSERT_TRUE(runFor(300));
        EXPECT_EQ(stack(), "Menu > Intro");
    }
}

TEST_F(GMainMenuFlow, ComingBackWithoutAPlayerOpensThePlayerScenesAgain) {
    ASSERT_NE(startToMenu(), nullptr);
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(stack(), "NameEntry > PlayerList > Menu > Intro");
    goBackFromTop();
    goBackFromTop();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(stack(), "NameEntry > PlayerList > Menu > Intro");
}

TEST_F(GMainMenuFlow, DamagedProfilesAreReportedFirstAndOnlyOnTheWayIn) {
    startToMenu();
    const std::u16string path(m_game->getEngine()->getProfileManager()->getUserFilePath().c_str());
    ASSERT_FALSE(path.empty());
    restart();
    {
        // Scrambled bytes whose check value does not match and that are no XML.
        std::ofstream file(std::filesystem::path(path), std::ios::binary);
        file << std::string(64, '\x5a') << "\x01\x02\x03\x04";
    }
    GMainMenuScene* menu = startToMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(m_game->getEngine()->getProfileManager()->hasUntoldDamage());
    ASSERT_TRUE(runUntilIdle());
    SceneNode* box = m_game->getSceneManager()->getCurrentScene();
    ASSERT_NE(box, menu) << stack();
    EXPECT_EQ(box->getSceneBelow(), menu) << "the question comes before the player scenes";

    // OK opens the player scenes; the answer is logged.
    LogCapture log;
    clickAt({500, 425});
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(stack(), "NameEntry > PlayerList > Menu > Intro");
    EXPECT_EQ(log.count("Message box result 0"), 1u);

    // Back on the menu without a player: the player scenes, not the question.
    goBackFromTop();
    goBackFromTop();
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(stack(), "NameEntry > PlayerList > Menu > Intro");

    // Seen once, the warning does not come again at the next start, though
    // no player was created.
    restart();
    ASSERT_NE(startToMenu(), nullptr);
    EXPECT_FALSE(m_game->getEngine()->getProfileManager()->hasUntoldDamage());
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(stack(), "NameEntry > PlayerList > Menu > Intro");
}

TEST_F(GMainMenuFlow, AProfileFileThatCannotBeReadIsReportedWithTheSystemsReason) {
    startToMenu();
    const std::u16string path(m_game->getEngine()->getProfileManager()->getUserFilePath().c_str());
    restart();
    // A folder in the file's place: there, but it cannot be read.
    std::filesystem::create_directories(std::filesystem::path(path));
    GMainMenuScene* menu = startToMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(runUntilIdle());
    auto* box = nodeCast<MessageBoxNode>(m_game->getSceneManager()->getCurrentScene());
    ASSERT_NE(box, nullptr) << stack();
    const std::string body(CString(box->getBody()).c_str());
    const std::string reason(CString(m_game->getEngine()->getProfileManager()->getUserFileProblem()).c_str());
    ASSERT_FALSE(reason.empty());
    EXPECT_EQ(body.rfind("%ProfilesUnreadable%", 0), 0u) << body;
    EXPECT_NE(body.find(reason), std::string::npos) << body;
}

// The OK that writes back what was read tells a save that failed where the
// warning had not said it would, before the player scenes; the warning
// counts as seen only once the save went through, and comes again until
// then.
TEST_F(GMainMenuFlow, TheWarningsOkTellsASaveThatFailedUnannounced) {
    namespace fs = std::filesystem;
    startToMenu();
    const fs::path userFile(m_game->getEngine()->getProfileManager()->getUserFilePath().c_str());
    restart();
    const fs::path copy = fs::path(userFile).concat(".damaged");
    const struct {
        const char* what;
        // No file can be made from the start on (no copy, and the damaged
        // file is left as it is, as the warning says), or from the OK on.
        bool fromTheStart;
        const char16_t* warning;
        bool notSaved;
    } cases[] = {
        {"no copy kept", true, u"%ProfilesDamagedNotCopied%", false},
        {"its save failing", false, u"%ProfilesDamaged%", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (m_game)
            restart();
        fs::remove_all(copy);
        // Scrambled bytes whose check value does not match and that are no XML.
        std::ofstream(userFile, std::ios::binary) << std::string(64, '\x5a') << "\x01\x02\x03\x04";
        std::optional<FileFaults> refused;
        if (c.fromTheStart)
            refused.emplace(PlatformFileCall::Open);
        GMainMenuScene* menu = startToMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(runUntilIdle());
        auto* box = nodeCast<MessageBoxNode>(m_game->getSceneManager()->getCurrentScene());
        ASSERT_NE(box, nullptr) << stack();
        EXPECT_EQ(std::u16string(box->getBody().view()).rfind(c.warning, 0), 0u) << CString(box->getBody()).c_str();

        if (!refused)
            refused.emplace(PlatformFileCall::Open);
        clickAt({500, 425});
        ASSERT_TRUE(runUntilIdle());
        if (c.notSaved) {
            box = nodeCast<MessageBoxNode>(m_game->getSceneManager()->getCurrentScene());
            ASSERT_NE(box, nullptr) << stack();
            EXPECT_EQ(box->getBody(), CStringW(u"%ProfilesNotSaved%"));
            EXPECT_EQ(box->getSceneBelow(), menu);
            clickAt({500, 425});
            ASSERT_TRUE(runUntilIdle());
        }
        refused.reset();
        EXPECT_EQ(stack(), "NameEntry > PlayerList > Menu > Intro");
        EXPECT_TRUE(m_game->getEngine()->getProfileManager()->hasUntoldDamage()) << "not seen";
        EXPECT_EQ(fs::exists(copy), !c.fromTheStart);
    }
}

TEST_F(GMainMenuFlow, TheFinalCreditsRollOnceAndThePanelClosesByItselfOrByItsBackButton) {
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "back button" : "credits run out");
        {
            startToMenu({u"Ann"});
            player()->setBool("ShowFinalCredits", true);
            ASSERT_TRUE(player()->save());
            restart();
        }
        GMainMenuScene* menu = startToMenu();
        ASSERT_NE(menu, nullptr);
        // Cleared and saved as soon as the menu shows them.
        EXPECT_FALSE(player()->getBool("ShowFinalCredits"));
        EXPECT_FALSE(menu->getButtonsNode()->isVisible());
        EXPECT_FALSE(menu->getSceneBubble()->isVisible());
        EXPECT_FALSE(menu->getGertruda()->isVisible());
        EXPECT_TRUE(menu->getBackButton()->isVisible());
        EXPECT_EQ(menu->getActiveBg()->getCurrentState()->getName(), CName("Appear"));
        BaseNode* credits = menu->getClipNode()->findChild(CName("Credits"), 1);
        ASSERT_NE(credits->getCurrentState(), nullptr);
        EXPECT_EQ(credits->getCurrentState()->getName(), CName("Scrolling"));

        if (byButton)
            click(menu, "BackButton");
        else
            ASSERT_TRUE(runUntil([&] { return !menu->getBackButton()->isVisible(); }));
        ASSERT_TRUE(runFor(100));
        EXPECT_TRUE(menu->getButtonsNode()->isVisible());
        EXPECT_TRUE(menu->getSceneBubble()->isVisible());
        EXPECT_TRUE(menu->getGertruda()->isVisible());
        EXPECT_FALSE(menu->getBackButton()->isVisible());
        EXPECT_EQ(menu->getActiveBg()->getCurrentState()->getName(), CName("Disappear"));
        EXPECT_EQ(menu->getButtonsNode()->getCurrentState()->getName(), CName("NavBackToSlide"));
        EXPECT_EQ(stack(), "Menu > Intro");

        // The next start shows the menu as usual.
        restart();
        menu = startToMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->getButtonsNode()->isVisible());
        EXPECT_FALSE(menu->getBackButton()->isVisible());
        startOver();
    }
}

TEST_F(GMainMenuFlow, TheCharacterAndTheButterflyReactToTheCursorWithoutRestartingARunningReaction) {
    GMainMenuScene* menu = startToMenu({u"Ann"});
    ASSERT_NE(menu, nullptr);
    const struct {
        BaseNode* node;
        const char* state;
        float start;
    } rows[] = {{menu->getGertruda(), "GertrudaHover", 700.0f}, {menu->getButterfly(), "Flying", 300.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.state);
        row.node->setState(CName("Rest"), nullptr, CName());
        ASSERT_TRUE(runFor(50));
        const auto [x, y] = middleOf(row.node);
        moveTo(x, y);
        ASSERT_TRUE(runFor(250));
        ASSERT_EQ(row.node->getCurrentState()->getName(), CName(row.state));
        const float halfway = row.node->getPosition().x;
        EXPECT_GT(halfway, row.start);

        // Out and in again while it runs: it goes on where it was.
        moveTo(5, 5);
        moveTo(int(halfway - row.start) + x, y);
        EXPECT_GE(row.node->getPosition().x, halfway);

        // Once it has finished, the next hover starts it again.
        moveTo(5, 5);
        ASSERT_TRUE(runUntil([&] { return row.node->getPosition().x == row.start + 60.0f; }));
        ASSERT_TRUE(runFor(50));
        const auto [x2, y2] = middleOf(row.node);
        moveTo(x2, y2);
        EXPECT_LT(row.node->getPosition().x, row.start + 60.0f);
    }
}

TEST_F(GMainMenuFlow, NewGameStartsTheFirstComicForANewPlayerAndTheMapOtherwise) {
    for (const bool comics : {true, false}) {
        SCOPED_TRACE(comics ? "new player" : "comics seen");
        GMainMenuScene* menu = startToMenu({u"Ann"});
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(player()->getBool("PlayFirstComics")) << "a new player starts with the comic";
        player()->setBool("PlayFirstComics", comics);
        click(menu, "NewGameButton");
        ASSERT_TRUE(runUntilTop("Intro"));
        auto* intro = nodeCast<GIntroScene>(m_game->getSceneManager()->getCurrentScene());
        ASSERT_NE(intro, nullptr);
        EXPECT_EQ(intro->getMode(), comics ? IntroComics : IntroMap);
        EXPECT_EQ(intro->getSceneBelow(), nullptr) << "the loading screen replaces every screen";
        startOver();
    }
}

TEST_F(GMainMenuFlow, DeveloperKeysWorkOnlyInDeveloperMode) {
    GMainMenuScene* menu = startToMenu({u"Ann"});
    ASSERT_NE(menu, nullptr);
    CRefHandle<GDebugStatsScene> stats(nodeCast<GDebugStatsScene>(GDebugStatsScene::create(CObjectName())));
    stats->setName(CName("GDebugStatsScene"));
    m_game->getSceneManager()->addChild(stats.get());

    for (const bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer" : "player");
        GGameApplication::setDeveloperMode(developer);
        key(0x70);
        EXPECT_EQ(stats->isBuildLineShown(), developer);
        key('A');
        EXPECT_EQ(menu->getBackButton()->isVisible(), developer);
        EXPECT_EQ(stack(), "Menu > Intro");
    }
    // The panel opened by the key closes by its back button.
    click(menu, "BackButton");
    EXPECT_FALSE(menu->getBackButton()->isVisible());
    key(0x70);
    EXPECT_FALSE(stats->isBuildLineShown());
}

namespace {

// Stands in for the level's play screen: a game screen of its type, whose
// level is won and kept or not.
class TestLevelScreen : public GBaseSceneNode, public ILevelLeaving {
public:
    TestLevelScreen(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
        : GBaseSceneNode(contentName, parent, sceneManager) {}
    static BaseNode* create(const CObjectName& name) { return new TestLevelScreen(name, nullptr, nullptr); }
    [[nodiscard]] const CStringW& getTypeName() const override {
        static const CStringW name(u"TestLevelScreen");
        return name;
    }
    [[nodiscard]] const CStringW& getClassName() const override { return getTypeName(); }
    [[nodiscard]] int32_t getTypeId() const override { return GameTypeIds::GamePlayScene; }
    [[nodiscard]] bool isKindOf(int32_t id) const override {
        return id == GameTypeIds::GamePlayScene || GBaseSceneNode::isKindOf(id);
    }
    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override {
        return cloneAs<TestLevelScreen>(parent, sceneManager);
    }

    [[nodiscard]] bool isWinKept() const override { return winKept; }
    bool winKept = false;

protected:
    ~TestLevelScreen() override = default;
};

} // namespace

TEST_F(GMainMenuFlow, TheQuitQuestionWarnsOfLostProgressOnlyWithALevelBelow) {
    (void)CNodeFactory::getShared()->registerNodeClass(CStringW(u"TestLevelScreen"), &TestLevelScreen::create);
    write("scenes/Level.mscn", screen("TestLevelScreen", "Level"));
    GMainMenuScene* menu = startToMenu({u"Ann"});
    ASSERT_NE(menu, nullptr);
    auto questionText = [&] {
        SceneNode* quit = m_game->getSceneManager()->getCurrentScene();
        return static_cast<TextNode*>(quit->findChild(CName("Scene"), 1)->findChild(CName("InfoText"), 1))->getText();
    };

    // Over the menu, by Esc or by the button: the plain question; No goes back.
    for (const bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "Esc" : "QuitButton");
        if (byKey)
            key(27);
        else
            click(menu, "QuitButton");
        ASSERT_TRUE(runUntilTop("Quit"));
        EXPECT_EQ(questionText(), CStringW(u"%QuitConfirmation%"));
        key(27);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(stack(), "Menu > Intro");
    }

    // Over a level (the window's close button asks there): the warning.
    ASSERT_TRUE(menu->navigateToFile(CStringW(u"scenes/Level.mscn"), false));
    ASSERT_TRUE(runUntilIdle());
    ASSERT_EQ(topName(), "Level");
    EXPECT_TRUE(post(new CEventSystemFlowCloseRequest()));
    ASSERT_TRUE(runUntilTop("Quit"));
    EXPECT_EQ(questionText(), CStringW(u"%QuitConfirmationRemoveProgress%"));
    // Enter quits at once.
    (void)post(new CEventKeyUp(0, 13));
    bool running = true;
    for (int i = 0; i < 20 && running; ++i)
        running = m_game->run();
    EXPECT_FALSE(running);
}

// The pause menu's ways out of a level ask the same question, which says
// what leaving means: the level's progress lost, or, once the level is won
// and saved, the win kept. No stays; Yes goes where the question was asked
// for: the map or the main menu, through the loading screen.
TEST_F(GMainMenuFlow, TheLeaveQuestionSaysWhatLeavingMeansAndYesGoesWhereItWasAskedFor) {
    write("scenes/Level.mscn", screen("TestLevelScreen", "Level"));
    TestLevelScreen* level = nullptr;
    const auto toTheLevel = [&] {
        (void)CNodeFactory::getShared()->registerNodeClass(CStringW(u"TestLevelScreen"), &TestLevelScreen::create);
        GMainMenuScene* menu = startToMenu({u"Ann"});
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->navigateToFile(CStringW(u"scenes/Level.mscn"), false));
        ASSERT_TRUE(runUntilIdle());
        level = nodeCast<TestLevelScreen>(m_game->getSceneManager()->getCurrentScene());
        ASSERT_NE(level, nullptr);
    };
    // As the pause menu asks: the question over the level, told what Yes does.
    const auto ask = [&](int32_t leaveFor) {
        CRefHandle<SceneNode> question = level->navigateToFile(CStringW(u"scenes/QuitConfirmationScene.mscn"), true,
                                                               CName("NoTransTo"), CName("NavTo"));
        auto* leave = dynamic_cast<GQuitConfirmationScene*>(question.get());
        EXPECT_NE(leave, nullptr);
        if (leave)
            leave->setLeaveFor(leaveFor);
        EXPECT_TRUE(runUntilTop("Quit"));
        return leave;
    };
    const struct {
        int32_t leaveFor;
        bool won;
        const char16_t* text;
    } rows[] = {
        {IntroMap, false, u"%LeaveForMapRemoveProgress%"},       {IntroMap, true, u"%LeaveForMapLevelWon%"},
        {IntroMainMenu, false, u"%LeaveForMenuRemoveProgress%"}, {IntroMainMenu, true, u"%LeaveForMenuLevelWon%"},
        {-1, false, u"%QuitConfirmationRemoveProgress%"},        {-1, true, u"%QuitConfirmationLevelWon%"},
    };
    ASSERT_NO_FATAL_FAILURE(toTheLevel());
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "for " << row.leaveFor << (row.won ? ", won" : ""));
        level->winKept = row.won;
        GQuitConfirmationScene* question = ask(row.leaveFor);
        ASSERT_NE(question, nullptr);
        const auto* info = nodeCast<TextNode>(question->findChild(CName("Scene"), 1)->findChild(CName("InfoText"), 1));
        EXPECT_EQ(info->getText(), CStringW(row.text));
        key(27);
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(topName(), "Level") << "No stays";
    }
    // Opened anew (by the window's close), the question asks whether to
    // close the game again.
    EXPECT_TRUE(post(new CEventSystemFlowCloseRequest()));
    ASSERT_TRUE(runUntilTop("Quit"));
    EXPECT_EQ(nodeCast<GQuitConfirmationScene>(m_game->getSceneManager()->getCurrentScene())->getLeaveFor(),
              ILeaveQuestion::LeaveTheGame);
    key(27);
    ASSERT_TRUE(runUntilIdle());

    for (const int32_t leaveFor : {IntroMap, IntroMainMenu}) {
        SCOPED_TRACE(testing::Message() << "Yes for " << leaveFor);
        if (leaveFor != IntroMap) {
            startOver();
            ASSERT_NO_FATAL_FAILURE(toTheLevel());
        }
        ASSERT_NE(ask(leaveFor), nullptr);
        key(13);
        ASSERT_TRUE(runUntil([&] { return nodeCast<GIntroScene>(m_game->getSceneManager()->getCurrentScene()); }));
        EXPECT_EQ(nodeCast<GIntroScene>(m_game->getSceneManager()->getCurrentScene())->getMode(), leaveFor);
    }
}

// The game's own menu under assets/: the parts the menu looks for are there
// and answer the cursor through the groups that hold them.
class GMainMenuAssets : public GMainMenuFlow {
protected:
    void SetUp() override {
        SceneFlowTest::SetUp();
        copyGameAssets(m_dir.path());
    }
};

TEST_F(GMainMenuAssets, TheMenuFindsItsPartsAndTheCursorReachesThem) {
    GGameApplication* game = start(false);
    ASSERT_TRUE(game->init(CStringW()));
    CProfileManager* profiles = game->getEngine()->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Ann")));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    GMainMenuScene* menu = waitForMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(runUntilIdle());
    for (BaseNode* part : {menu->getSceneBubble(), menu->getButtonsNode(), menu->getClipNode(), menu->getActiveBg(),
                           menu->getGertruda(), menu->getButterfly()})
        ASSERT_NE(part, nullptr);
    ASSERT_NE(menu->getBackButton(), nullptr);
    ASSERT_NE(menu->getWelcomeText(), nullptr);
    EXPECT_NE(std::u16string(menu->getWelcomeText()->getText().c_str()).find(u"Ann"), std::u16string::npos);

    // The character and the butterfly take the cursor.
    for (BaseNode* part : {menu->getGertruda(), menu->getButterfly()}) {
        SCOPED_TRACE(part->getName().str().c_str());
        const CName before = part->getCurrentState() ? part->getCurrentState()->getName() : CName();
        BaseNode* picture = part->findChild(CName("Image"), 1);
        ASSERT_NE(picture, nullptr);
        const auto [x, y] = middleOf(picture);
        moveTo(x, y);
        ASSERT_NE(part->getCurrentState(), nullptr);
        EXPECT_NE(part->getCurrentState()->getName(), before);
    }

    // A button opens its screen; the credits panel's back button closes the
    // panel and leaves the menu where it is.
    click(menu, "OptionsButton");
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(topName(), "OptionsScene");
    goBackFromTop(CName("NavBackToSlide"));
    EXPECT_EQ(topName(), "MainMenuScene");
    GGameApplication::setDeveloperMode(true);
    key('A');
    ASSERT_TRUE(runFor(500));
    EXPECT_TRUE(menu->getBackButton()->isVisible());
    click(menu, "BackButton");
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(menu->getBackButton()->isVisible());
    EXPECT_TRUE(menu->getButtonsNode()->isVisible());
    EXPECT_EQ(topName(), "MainMenuScene");
}

// The shipped menu greeting players by the longest names the name entry
// takes, in both languages, as the real game shows it: a name is never split
// over two lines, and the greeting stays inside its bubble.
class MainMenuGreeting : public frontend::FrontEndRun {
protected:
    void SetUp() override {
        FrontEndRun::SetUp();
        m_references = kSourceFolder / "tests/game/screens/data";
    }
};

TEST_F(MainMenuGreeting, KeepsEveryNameTheNameEntryTakesWholeOnOneLineInsideTheBubble) {
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    // The longest name the entry takes.
    CRefHandle<IContent> naming(game->getContentManager()->load(
        ContentTypeSceneNode, CStringW(u"scenes/SelectPlayerInputNameScene.mscn"), false));
    auto* namingScene = dynamic_cast<BaseNode*>(naming.get());
    ASSERT_NE(namingScene, nullptr);
    const auto* entry = nodeCast<EditNode>(namingScene->findChild(CName("NameEdit"), 8));
    ASSERT_NE(entry, nullptr);
    const uint32_t longest = uint32_t(entry->getMaxTextLength());
    ASSERT_GE(longest, 12u);
    auto repeated = [&](char16_t c) { return std::u16string(longest, c); };
    auto twoWords = [&](std::u16string first, char16_t fill) {
        first += u' ';
        return first + std::u16string(longest - first.size(), fill);
    };
    const std::u16string names[] = {
        u"Ada",
        twoWords(u"Wilhelmina", u'm'), // a first name and a surname
        u"Anna Maria Smith",           // three words
        twoWords(u"Владислав", u'ш'),
        twoWords(u"W", u'W'),
        repeated(u'W'), // the widest letters of each alphabet
        repeated(u'Ж'),
    };
    CProfileManager* profiles = game->getEngine()->getProfileManager();
    for (const std::u16string& name : names)
        ASSERT_TRUE(profiles->addProfile(CStringW(name.c_str())));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    ASSERT_TRUE(profiles->saveUserProfiles());
    ASSERT_TRUE(settleOn("MainMenuScene"));
    auto* menu = nodeCast<GMainMenuScene>(game->getSceneManager()->getCurrentScene());
    ASSERT_NE(menu, nullptr);
    TextNode* greeting = menu->getWelcomeText();
    ASSERT_NE(greeting, nullptr);

    GGameApplication::setDeveloperMode(true);
    for (uint32_t i = 0; i < std::size(names); ++i) {
        ASSERT_TRUE(profiles->setActiveProfile(int(i)));
        // F3 changes the language, and the greeting is written anew.
        for (const char* language : {"Russian", "English"}) {
            SCOPED_TRACE(testing::Message() << "name " << i << " in " << language);
            ASSERT_TRUE(press(CEventKey::KeyF3));
            uint32_t holding = 0;
            for (const CStringW& line : greeting->getLines()) {
                std::u16string shown(line.c_str());
                std::replace(shown.begin(), shown.end(), char16_t(0x00A0), u' ');
                holding += shown.find(names[i]) != std::u16string::npos ? 1 : 0;
            }
            EXPECT_EQ(holding, 1u) << "lines holding the whole name";
            EXPECT_LE(greeting->getTextWidth(), greeting->getBounds().x);
            EXPECT_LE(greeting->getTextHeight(), greeting->getBounds().y);
            if (i == 3 && std::string(language) == "Russian") {
                ASSERT_TRUE(runFor(200));
                expectLooksLikeReference("MainMenuGreetingLongName");
            }
        }
    }
    GGameApplication::setDeveloperMode(false);
}

namespace {

// The engine's file system, except that no copy of a damaged file can be
// made while `refuseCopies` is set.
class CopyRefusingFileSystem : public CVirtualFileSystem {
public:
    IWritableFile* openForWrite(const CStringW& path, bool append) override {
        if (refuseCopies && std::u16string_view(path.view()).find(u".damaged") != std::u16string_view::npos)
            return nullptr;
        return CVirtualFileSystem::openForWrite(path, append);
    }
    bool refuseCopies = false;

protected:
    ~CopyRefusingFileSystem() override = default;
};

} // namespace

// What the warning says of each file that failed its check, case by case,
// over files the test makes.
TEST(GMainMenuWarning, SaysWhatIsTrueOfEachFile) {
    namespace fs = std::filesystem;
    TempDir dir;
    CRefHandle<CopyRefusingFileSystem> files(new CopyRefusingFileSystem);
    files->setUserFolder(CStringW((dir.path() / "user").u16string()));
    files->setCommonFolder(CStringW((dir.path() / "common").u16string()));
    const fs::path userFile = dir.path() / "user" / "profile.dat";
    const fs::path commonFile = dir.path() / "common" / "profile.dat";
    const auto copyOf = [](const fs::path& path) { return fs::path(path).concat(".damaged"); };
    const CString key("Fz!0123456789abc");
    // Scrambled bytes whose check value does not match and that are no XML.
    const std::string damaged = std::string(64, '\x5a') + "\x01\x02\x03\x04";
    // A file of `lines`, scrambled, with the check value of its text
    // changed by `checkFlip`: one bit is mended, more are not. `bits`
    // flips bits of the first character of `at` in the text as stored.
    const auto stored = [&](std::u16string_view lines, uint32_t checkFlip, std::u16string_view at = {},
                            uint8_t bits = 0) {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(key);
        std::vector<uint8_t> body = {0xFF, 0xFE};
        const std::u16string text =
            u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n" + std::u16string(lines) + u"</Profiles>\r\n";
        for (char16_t c : text) {
            body.push_back(uint8_t(c & 0xFF));
            body.push_back(uint8_t(c >> 8));
        }
        std::vector<uint8_t> bytes = store->encode(body);
        for (size_t i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + i] ^= uint8_t(checkFlip >> (8 * i));
        if (!at.empty())
            bytes[2 + 2 * text.find(at)] ^= bits;
        return std::string(bytes.begin(), bytes.end());
    };
    const auto player = [](std::u16string_view line) {
        return std::u16string(line) +
               u"\t\t<Parameters>\r\n\t\t\t<int Name=\"LevelIndex\" Value=\"9\" />\r\n\t\t</Parameters>\r\n"
               u"\t</Profile>\r\n";
    };
    const std::u16string common = u"\t<CommonProfile>\r\n\t\t<Parameters>\r\n\t\t</Parameters>\r\n"
                                  u"\t</CommonProfile>\r\n";
    const std::u16string global = u"\t<GlobalProfile>\r\n\t\t<Parameters>\r\n\t\t</Parameters>\r\n"
                                  u"\t</GlobalProfile>\r\n";
    const std::u16string globalValue = u"\t<GlobalProfile>\r\n\t\t<Parameters>\r\n\t\t\t<int Name=\"Installed\" "
                                       u"Value=\"1\" />\r\n\t\t</Parameters>\r\n\t</GlobalProfile>\r\n";
    const std::u16string commonValue = u"\t<CommonProfile>\r\n\t\t<Parameters>\r\n\t\t\t<int Name=\"VideoDriver\" "
                                       u"Value=\"3\" />\r\n\t\t</Parameters>\r\n\t</CommonProfile>\r\n";
    // A file of `lines` whose character `at` has the bits `bits` flipped, and
    // whose check value places the damage on the "\r" that starts `pointed`,
    // where a mend would break the line break: found, and not mended.
    const auto pointing = [&](std::u16string_view lines, std::u16string_view at, uint8_t bits,
                              std::u16string_view pointed) {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(key);
        const std::u16string text =
            u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n" + std::u16string(lines) + u"</Profiles>\r\n";
        std::vector<uint8_t> body = {0xFF, 0xFE};
        for (char16_t c : text) {
            body.push_back(uint8_t(c & 0xFF));
            body.push_back(uint8_t(c >> 8));
        }
        body[2 + 2 * text.find(at)] ^= bits;
        std::vector<uint8_t> bytes = store->encode(body);
        body[2 + 2 * text.find(pointed)] ^= 0x01;
        const uint32_t crc = updateCrc32(0, body.data(), body.size());
        for (size_t i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + i] = uint8_t(crc >> (8 * i));
        return std::string(bytes.begin(), bytes.end());
    };
    const std::u16string ada = player(u"\t<Profile Name=\"Ada\">\r\n");
    // Ada a level on, as the save after a win holds her; the shared settings
    // changed.
    const std::u16string adaAtTen = u"\t<Profile Name=\"Ada\">\r\n\t\t<Parameters>\r\n\t\t\t<int Name=\"LevelIndex\" "
                                    u"Value=\"10\" />\r\n\t\t</Parameters>\r\n\t</Profile>\r\n";
    const std::u16string commonOther = u"\t<CommonProfile>\r\n\t\t<Parameters>\r\n\t\t\t<int Name=\"VideoDriver\" "
                                       u"Value=\"4\" />\r\n\t\t</Parameters>\r\n\t</CommonProfile>\r\n";
    const auto saveBeforeOf = [](const fs::path& path) { return fs::path(path).concat(".old"); };
    // A file of `lines` whose characters at `at` and two after it are
    // turned, past what one mended byte gives back.
    const auto twiceHit = [&](std::u16string_view lines, std::u16string_view at) {
        std::string bytes = stored(lines, 0, at, 0x05);
        const std::u16string text =
            u"<?xml version=\"1.0\"?>\r\n<Profiles>\r\n" + std::u16string(lines) + u"</Profiles>\r\n";
        bytes[2 + 2 * (text.find(at) + 2)] ^= 0x21;
        return bytes;
    };
    const std::u16string bo = player(u"\t<Profile Name=\"Bo %x%\">\r\n");
    // Bo's level lost to a broken quote, the line of the player after him.
    const std::u16string boHit =
        u"\t<Profile Name=\"Bo %x%\">\r\n\t\t<Parameters>\r\n\t\t\t<int Name=\"LevelIndex\" Value='9\" />\r\n"
        u"\t\t</Parameters>\r\n\t</Profile>\r\n";
    const std::u16string nameLost = player(u"\t<Profile Name=\"Cy>\r\n");
    // Eight players, each of whose levels is lost; and seven.
    std::u16string eightHit;
    std::u16string sevenHit;
    for (char16_t letter = u'A'; letter < u'A' + 8; ++letter) {
        eightHit += u"\t<Profile Name=\"" + std::u16string(1, letter) +
                    u"\">\r\n\t\t<Parameters>\r\n\t\t\t<int Name=\"LevelIndex\" Value='9\" />\r\n"
                    u"\t\t</Parameters>\r\n\t</Profile>\r\n";
        if (letter < u'A' + 7)
            sevenHit = eightHit;
    }
    const auto place = [](const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    // A copy's folder on a line and its name on the next, the name joined to
    // the folder as the store joins it.
    const auto lines = [](const fs::path& path) {
        return "\n" + path.parent_path().string() + "/\n" + path.filename().string();
    };
    const struct {
        const char* what;
        std::function<void()> make;
        std::string warning;
        bool refuseCopies = false;
    } cases[] = {
        {"nothing wrong", [] {}, ""},
        // Noise that shows no set at all, and no save before: every player
        // it held is lost, the active one among them.
        {"the players' file damaged", [&] { place(userFile, damaged); },
         "%ProfilesDamaged%\n%ProfilesNoneRead%\n%ProfilesDamagedCopy%" + lines(copyOf(userFile))},
        {"the shared settings damaged", [&] { place(commonFile, damaged); },
         "%SettingsDamaged%\n%ProfilesDamagedCopy%" + lines(copyOf(commonFile))},
        {"both files damaged",
         [&] {
             place(userFile, damaged);
             place(commonFile, damaged);
         },
         "%ProfilesAndSettingsDamaged%\n%ProfilesNoneRead%\n%ProfilesDamagedCopies%" + lines(copyOf(userFile)) +
             lines(copyOf(commonFile))},
        {"the players' file plain, as written without a key",
         [&] { place(userFile, "<?xml version=\"1.0\"?><Profiles><Profile Name=\"Ada\" /></Profiles>"); },
         "%ProfilesDamaged%"},
        // Nothing was lost where the line the check value points at did not
        // read, and reads once mended.
        {"the players' file mended where a line showed the damage",
         [&] { place(userFile, stored(common + ada, 0, u"\"9\"", 0x01)); },
         "%ProfilesMended%\n%ProfilesDamagedCopy%" + lines(copyOf(userFile))},
        {"both files mended where a line showed the damage",
         [&] {
             place(userFile, stored(common + ada, 0, u"\"9\"", 0x01));
             place(commonFile, stored(global, 0, u"<GlobalProfile>", 0x01));
         },
         "%ProfilesAndSettingsMended%\n%ProfilesDamagedCopies%" + lines(copyOf(userFile)) + lines(copyOf(commonFile))},
        // The check value alone damaged: the body is as it was written.
        {"the players' file mended in its check value", [&] { place(userFile, stored(common + ada, 0x100)); },
         "%ProfilesMended%\n%ProfilesDamagedCopy%" + lines(copyOf(userFile))},
        {"both files mended in their check values",
         [&] {
             place(userFile, stored(common + ada, 0x100));
             place(commonFile, stored(global, 0x1));
         },
         "%ProfilesAndSettingsMended%\n%ProfilesDamagedCopies%" + lines(copyOf(userFile)) + lines(copyOf(commonFile))},
        // Where every line read as it lay, the mend rests on the check value
        // alone: what it changed is told.
        {"a player's value mended as the check value tells",
         [&] { place(userFile, stored(common + ada, 0, u"9\"", 0x02)); },
         "%ProfilesMendedUnsure%\n%ProfilesMendedPlayers%\nAda\n%ProfilesDamagedCopy%" + lines(copyOf(userFile))},
        {"both files mended as the check value tells",
         [&] {
             place(userFile, stored(common + ada, 0, u"9\"", 0x02));
             place(commonFile, stored(globalValue, 0, u"1\"", 0x02));
         },
         "%ProfilesAndSettingsMendedUnsure%\n%ProfilesMendedPlayers%\nAda\n%ProfilesDamagedCopies%" +
             lines(copyOf(userFile)) + lines(copyOf(commonFile))},
        {"the settings mended as the check value tells, the players' file not",
         [&] {
             place(userFile, damaged);
             place(commonFile, stored(globalValue, 0, u"1\"", 0x02));
         },
         "%ProfilesDamaged%\n%SettingsMendedUnsure%\n%ProfilesNoneRead%\n%ProfilesDamagedCopies%" +
             lines(copyOf(userFile)) + lines(copyOf(commonFile))},
        // Every line read, and the check value placed the damage where a
        // mend would not read whole: not there, as the file was written
        // whole; where it lies could not be found, so the player read is
        // proven by nothing, and named.
        {"the check value pointing where a mend would not read whole",
         [&] { place(userFile, pointing(common + ada, u"9\"", 0x01, u"\r\n\t\t</Parameters>\r\n\t</Profile>")); },
         "%ProfilesDamaged%\n%ProfilesUnchecked%\nAda\n%ProfilesOthersMayDiffer%\n%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // A player's opening line damaged after the name: the player is read
        // by the name, and told; with no save before to check the others
        // against, they are named as read with nothing to check them.
        {"a player's opening line damaged after the name",
         [&] {
             place(userFile, stored(common + ada + player(u"\t<Profile Name=\"Dee\" Active='true\">\r\n"), 0x3000));
         },
         "%ProfilesDamaged%\n%ProfilesDamagedPlayersOthersMayDiffer%\nDee\n%ProfilesUnchecked%\nAda\n"
         "%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // Each line that could not be read belongs to a player named on a
        // line before it, or to one whose own line was lost.
        {"records of players lost", [&] { place(userFile, stored(common + ada + boHit + nameLost, 0x3000)); },
         "%ProfilesDamaged%\n%ProfilesDamagedPlayersOthersMayDiffer%\nBo %%x%%, %ProfilesUnnamedPlayer%\n"
         "%ProfilesUnchecked%\nAda\n%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // The shared set's lines lost, a player's read: the settings are as
        // at a first start, and told so.
        {"the shared settings lost from the players' file",
         [&] { place(userFile, stored(u"\t<Comm\"onProfile>\r\n\t\t<Param\"eters>\r\n" + ada, 0x3000)); },
         "%ProfilesDamaged%\n%ProfilesUnchecked%\nAda\n%SettingsNotAllRead%\n%ProfilesOthersMayDiffer%\n"
         "%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // More than a box holds: the first six, and how many more.
        {"records of many players lost", [&] { place(userFile, stored(common + eightHit, 0x3000)); },
         "%ProfilesDamaged%\n%ProfilesDamagedPlayersOthersMayDiffer%\nA, B, C, D, E, F, %ProfilesAndMore% 2\n"
         "%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        {"records of seven players lost", [&] { place(userFile, stored(common + sevenHit, 0x3000)); },
         "%ProfilesDamaged%\n%ProfilesDamagedPlayersOthersMayDiffer%\nA, B, C, D, E, F, %ProfilesAndMore% 1\n"
         "%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // Players whose names went are counted.
        {"two players whose names went",
         [&] { place(userFile, stored(common + ada + nameLost + player(u"\t<Profile Name=\"Di>\r\n"), 0x3000)); },
         "%ProfilesDamaged%\n%ProfilesDamagedPlayersOthersMayDiffer%\n%ProfilesUnnamedPlayers% 2\n"
         "%ProfilesUnchecked%\nAda\n%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // With the save before beside it: a player whose records the damage
        // touched, changed in the last save, is read as saved before, and
        // told; the players the save before holds as the file does are not.
        {"a player read as saved before the last change",
         [&] {
             place(saveBeforeOf(userFile), stored(common + ada + bo, 0));
             place(userFile, twiceHit(common + adaAtTen + bo, u"\"10\""));
         },
         "%ProfilesDamaged%\n%ProfilesSavedBefore%\nAda\n%ProfilesDamagedCopy%" + lines(copyOf(userFile))},
        {"the settings read as saved before the last change",
         [&] {
             place(saveBeforeOf(userFile), stored(commonValue + ada, 0));
             place(userFile, twiceHit(commonOther + ada, u"\"4\" />"));
         },
         "%ProfilesDamaged%\n%SettingsSavedBefore%\n%ProfilesDamagedCopy%" + lines(copyOf(userFile))},
        // A file lost beside a whole save before: read from it, every
        // player and the settings as saved before their last change.
        {"the players' file missing beside its save before",
         [&] { place(saveBeforeOf(userFile), stored(common + ada + bo, 0)); },
         "%ProfilesMissing%\n%ProfilesSavedBefore%\nAda, Bo %%x%%\n%SettingsSavedBefore%"},
        {"the shared settings' file missing beside its save before",
         [&] { place(saveBeforeOf(commonFile), stored(globalValue, 0)); }, "%SettingsMissing%\n%SettingsSavedBefore%"},
        // Its save before mended for sure is still the players before their
        // last change, which went with the missing file.
        {"the players' file missing beside a save before mended",
         [&] { place(saveBeforeOf(userFile), stored(common + ada + bo, 0, u"\"9\"", 0x01)); },
         "%ProfilesMissing%\n%ProfilesSavedBefore%\nAda, Bo %%x%%\n%SettingsSavedBefore%\n%ProfilesDamagedCopy%" +
             lines(copyOf(saveBeforeOf(userFile)))},
        {"the players' file missing beside a save before damaged past mending",
         [&] { place(saveBeforeOf(userFile), stored(common + ada + boHit, 0x3000)); },
         "%ProfilesMissing%\n%ProfilesDamaged%\n%ProfilesSavedBefore%\nAda\n%SettingsSavedBefore%\n"
         "%ProfilesDamagedPlayersOthersMayDiffer%\nBo %%x%%\n%ProfilesDamagedCopy%" +
             lines(copyOf(saveBeforeOf(userFile)))},
        // The save before damaged too: it could not help, and that is said.
        {"a damaged save before beside a damaged file",
         [&] {
             place(saveBeforeOf(userFile), damaged);
             place(userFile, twiceHit(common + adaAtTen + bo, u"\"10\""));
         },
         "%ProfilesDamaged%\n%ProfilesDamagedPlayersOthersMayDiffer%\nAda\n%ProfilesUnchecked%\nBo %%x%%\n"
         "%ProfilesSaveBeforeUnread%\n%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // A player added since the save before, read whole from a file whose
        // check value could not confirm it: named as unchecked.
        {"a player read with nothing to check against",
         [&] {
             place(saveBeforeOf(userFile), stored(common + ada + bo, 0));
             place(userFile, twiceHit(common + adaAtTen + bo + player(u"\t<Profile Name=\"Dee\">\r\n"), u"\"10\""));
         },
         "%ProfilesDamaged%\n%ProfilesSavedBefore%\nAda\n%ProfilesUnchecked%\nDee\n%ProfilesOthersMayDiffer%\n"
         "%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // The damage in a player the last save did not change: taken from
        // the save before, the file reads as it was saved.
        {"a player read from the save before as saved",
         [&] {
             place(saveBeforeOf(userFile), stored(common + adaAtTen + bo, 0));
             place(userFile, twiceHit(common + adaAtTen + bo, u"\"9\" />"));
         },
         "%ProfilesMended%\n%ProfilesDamagedCopy%" + lines(copyOf(userFile))},
        // Cut short in the second player's records: the first is read, the
        // second told, and what followed the cut is lost.
        {"the file cut short",
         [&] {
             const std::string whole = stored(common + ada + bo + player(u"\t<Profile Name=\"Cy\">\r\n"), 0);
             place(userFile, whole.substr(0, whole.size() * 2 / 3));
         },
         "%ProfilesDamaged%\n%ProfilesDamagedPlayers%\nBo %%x%%\n%ProfilesCutShort%\n%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        // Every line whole, yet the check value is not the file's, and no
        // byte of it accounts for that: every player read is named, as
        // nothing proves any of them.
        {"damage that could not be located", [&] { place(userFile, stored(common + ada + bo, 0x30003000)); },
         "%ProfilesDamaged%\n%ProfilesUnchecked%\nAda, Bo %%x%%\n%ProfilesOthersMayDiffer%\n%ProfilesDamagedCopy%" +
             lines(copyOf(userFile))},
        {"the players' file damaged with no copy kept", [&] { place(userFile, damaged); },
         "%ProfilesDamagedNotCopied%\n%ProfilesNoneRead%", true},
        {"the shared settings damaged with no copy kept", [&] { place(commonFile, damaged); },
         "%SettingsDamagedNotCopied%", true},
        {"a folder in place of the players' file", [&] { fs::create_directories(userFile); },
         "%ProfilesUnreadable%\n(a folder is in its place)"},
        {"a folder in place of the shared settings", [&] { fs::create_directories(commonFile); },
         "%SettingsUnreadable%\n(a folder is in its place)"},
        {"the players' file unreadable, the settings damaged",
         [&] {
             fs::create_directories(userFile);
             place(commonFile, damaged);
         },
         "%ProfilesUnreadable%\n(a folder is in its place)\n%SettingsDamaged%\n%ProfilesDamagedCopy%" +
             lines(copyOf(commonFile))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "user");
        fs::remove_all(dir.path() / "common");
        fs::create_directories(dir.path() / "user");
        fs::create_directories(dir.path() / "common");
        c.make();
        files->refuseCopies = c.refuseCopies;
        CRefHandle<CProfileManager> profiles(new CProfileManager(files.get()));
        profiles->setKey(key);
        ASSERT_TRUE(profiles->loadProfiles());
        EXPECT_EQ(!profiles->hasUntoldDamage(), c.warning.empty());
        EXPECT_EQ(utf16ToUtf8(GMainMenuScene::profilesWarning(*profiles, nullptr).view()), c.warning);
    }
}

namespace {

// What flipping each bit of `size` bytes does to their CRC-32 (bit b of
// byte i at i * 8 + b), reckoned here from the CRC's definition: the
// register over the flipped bit alone, stepped on by the bytes after it.
std::vector<uint32_t> checkValueChanges(size_t size) {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    std::vector<uint32_t> changes(size * 8);
    uint32_t registers[8];
    for (int bit = 0; bit < 8; ++bit)
        registers[bit] = table[1u << bit];
    for (size_t after = 0; after < size; ++after) {
        for (int bit = 0; bit < 8; ++bit) {
            changes[(size - 1 - after) * 8 + size_t(bit)] = registers[bit];
            registers[bit] = table[registers[bit] & 0xFF] ^ (registers[bit] >> 8);
        }
    }
    return changes;
}

} // namespace

// Flipped bits that leave a check value one flipped bit elsewhere would
// leave: three of them in a file of two players, two in one of eight (past
// 11,455 bytes, where two bits can do so), each among the bits of the
// players' names and values whose flip leaves every line whole, the worst
// case. The check value cannot tell them from the one bit it points at, and
// in the file of two players that mend is taken (a level of 47 read as 45);
// the warning does not say that nothing was lost: it says that the mend
// rests on the check value and whose records it changed, and the copy of
// the damaged file stays after the next save. The file of eight players is
// past the size where such luck stays rarer than the stated rate: it is read
// as it lies, and told as damage that could not be located. With the save before beside the file (the damaged player
// unchanged since), the check value confirms the player as the save before
// holds it: the file reads as it was saved.
TEST(GMainMenuWarning, AMendTheCheckValueCannotBeSureOfIsNotToldAsLosingNothing) {
    namespace fs = std::filesystem;
    TempDir dir;
    CRefHandle<CVirtualFileSystem> files(new CVirtualFileSystem);
    files->setUserFolder(CStringW((dir.path() / "user").u16string()));
    files->setCommonFolder(CStringW((dir.path() / "common").u16string()));
    fs::create_directories(dir.path() / "user");
    const fs::path userFile = dir.path() / "user" / "profile.dat";
    const fs::path copy = fs::path(userFile).concat(".damaged");
    const CString key("Fz!0123456789abc");
    const auto newStore = [&] {
        CRefHandle<CProfileManager> store(new CProfileManager(files.get()));
        store->setKey(key);
        return store;
    };

    for (const int bits : {3, 2}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        const int playerCount = bits == 3 ? 2 : 8;
        {
            CRefHandle<CProfileManager> store = newStore();
            for (int i = 0; i < playerCount; ++i) {
                const CStringW name = CStringW(u"Player ") + (i + 1);
                ASSERT_TRUE(store->addProfile(name));
                CProfileParameters* player = store->findProfile(name);
                player->setInt("MaxUnlockedLevelIndex", 47);
                player->setInt("LevelIndex", 47);
                player->setString("Ranks", "2;2;1;2;2;1;2");
                player->setStringW("Upgrades1", u"Boiler;Clock;Bell");
                // Letters whose damage reads as other letters.
                player->setStringW("Note", CStringW(u"Grandmother's cottage by the mill, Sundays at ") + i +
                                               u" with the blue kettle and the tall clock in the hall of the old inn");
                for (int k = 0; k < 20; ++k)
                    player->setBool(CString("ShowTutorialStep") + k, k % 2 == 0);
            }
            ASSERT_TRUE(store->saveUserProfiles());
        }
        const std::vector<uint8_t> good = readAllBytes(userFile);
        std::vector<uint8_t> body(good.begin(), good.end() - 4);
        for (size_t i = 0; i < body.size(); ++i)
            body[i] ^= uint8_t(key[uint32_t(i % key.length())]);
        ASSERT_EQ(bits == 2, body.size() > 11455) << body.size();
        // Past 16,842 bytes such luck is likelier than once in 1,000, the rate
        // the store states: the file of eight players is read as it lies.
        const bool pastTheRate = body.size() > 16842;
        ASSERT_EQ(pastTheRate, bits == 2) << body.size();
        const std::vector<uint32_t> changes = checkValueChanges(body.size());

        // The bits of every letter and digit inside quotes: each of its high
        // byte, and the lowest of its low byte. A name or value stays one.
        // Not those of a number or a flag, which read back as the number or
        // the flag they were, nor the high bytes of a value's name, which is
        // kept as 8-bit text: such damage is no damage to what was saved.
        std::vector<size_t> harmless;
        bool quoted = false;
        bool readsBack = false;
        bool eightBit = false;
        for (size_t at = 2; at + 1 < body.size(); at += 2) {
            const char16_t c = char16_t(body[at] | body[at + 1] << 8);
            if (c == u'"') {
                quoted = !quoted;
                std::u16string token;
                for (size_t k = at + 2; quoted && k + 1 < body.size(); k += 2) {
                    const char16_t next = char16_t(body[k] | body[k + 1] << 8);
                    if (next == u'"')
                        break;
                    token.push_back(next);
                }
                readsBack = token == u"true" || token == u"false" ||
                            (!token.empty() && token.find_first_not_of(u"0123456789") == std::u16string::npos);
                // A value's name: "<kind Name=" before it, the kind not
                // "Profile" (a player's name is 16-bit text).
                const auto before = [&body, at](size_t back) {
                    return char16_t(body[at - back] | body[at - back + 1] << 8);
                };
                eightBit =
                    at >= 14 && before(2) == u'=' && before(10) == u'N' && before(12) == u' ' && before(14) != u'e';
                continue;
            }
            if (!quoted || readsBack ||
                !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
                continue;
            harmless.push_back(at * 8);
            for (int bit = 0; eightBit ? false : bit < 8; ++bit)
                harmless.push_back((at + 1) * 8 + size_t(bit));
        }
        std::unordered_map<uint32_t, size_t> byChange;
        for (size_t bit : harmless)
            byChange.emplace(changes[bit], bit);

        // The bit the check value points at: 7 of a level of 47 made 5; for
        // two bits, which find fewer such damages, any of the harmless ones.
        std::vector<size_t> targets;
        for (size_t at = 2; at + 9 < body.size(); at += 2)
            if (body[at] == '4' && body[at + 2] == '7' && body[at + 4] == '"')
                targets.push_back((at + 2) * 8 + 1);
        if (bits == 2)
            for (size_t i = 0; i < harmless.size(); i += 17)
                targets.push_back(harmless[i]);
        ASSERT_FALSE(targets.empty());
        // Damages found, each its flipped bits and the bit pointed at.
        std::vector<std::pair<std::vector<size_t>, size_t>> damages;
        for (size_t target : targets) {
            if (damages.size() >= 2)
                break;
            const auto distinct = [&](const std::vector<size_t>& flipped) {
                for (size_t i = 0; i < flipped.size(); ++i) {
                    if (flipped[i] / 16 == target / 16)
                        return false;
                    for (size_t j = i + 1; j < flipped.size(); ++j)
                        if (flipped[i] / 16 == flipped[j] / 16)
                            return false;
                }
                return true;
            };
            // Bounded: a few million pairs find a few such damages.
            uint64_t tried = 0;
            for (size_t i = 0; i < harmless.size() && damages.size() < 2 && tried < 20000000; ++i) {
                if (bits == 2) {
                    ++tried;
                    const auto other = byChange.find(changes[target] ^ changes[harmless[i]]);
                    if (other != byChange.end() && distinct({harmless[i], other->second}))
                        damages.push_back({{harmless[i], other->second}, target});
                    continue;
                }
                for (size_t j = i + 1; j < harmless.size() && damages.size() < 2 && tried < 20000000; ++j, ++tried) {
                    const auto third = byChange.find(changes[target] ^ changes[harmless[i]] ^ changes[harmless[j]]);
                    if (third != byChange.end() && distinct({harmless[i], harmless[j], third->second}))
                        damages.push_back({{harmless[i], harmless[j], third->second}, target});
                }
            }
        }
        ASSERT_FALSE(damages.empty()) << "no such damage found";

        for (const auto& [flipped, pointed] : damages) {
            std::vector<uint8_t> damaged = good;
            for (size_t bit : flipped)
                damaged[bit / 8] ^= uint8_t(1u << (bit % 8));
            // The player whose level the check value points at.
            std::u16string text;
            for (size_t at = 2; at + 1 < pointed / 8; at += 2)
                text.push_back(char16_t(body[at] | body[at + 1] << 8));
            const size_t opening = text.rfind(u"<Profile Name=\"");
            const std::u16string mendedPlayer = text.substr(opening + 15, text.find(u'"', opening + 15) - opening - 15);
            for (const bool withBefore : {false, true}) {
                SCOPED_TRACE(withBefore ? "with the save before" : "saved once");
                std::ofstream(userFile, std::ios::binary)
                    .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
                fs::remove(copy);
                if (withBefore)
                    std::ofstream(fs::path(userFile).concat(".old"), std::ios::binary)
                        .write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
                else
                    fs::remove(fs::path(userFile).concat(".old"));

                CRefHandle<CProfileManager> profiles = newStore();
                ASSERT_TRUE(profiles->loadProfiles());
                EXPECT_EQ(profiles->getFileReport(true).mended(), withBefore || !pastTheRate);
                EXPECT_EQ(profiles->getProfileCount(), uint32_t(playerCount));
                const std::string warning = utf16ToUtf8(GMainMenuScene::profilesWarning(*profiles, nullptr).view());
                if (withBefore) {
                    EXPECT_EQ(warning.rfind("%ProfilesMended%\n%ProfilesDamagedCopy%", 0), 0u) << warning;
                    for (uint32_t i = 0; i < profiles->getProfileCount(); ++i)
                        EXPECT_EQ(profiles->getProfile(int(i))->getInt("LevelIndex"), 47);
                    continue;
                }
                EXPECT_EQ(warning.find("%ProfilesMended%"), std::string::npos) << warning;
                if (pastTheRate)
                    EXPECT_EQ(
                        warning.rfind(
                            "%ProfilesDamaged%\n%ProfilesUnchecked%\nPlayer 1, Player 2, Player 3, Player 4, Player 5, "
                            "Player 6, %ProfilesAndMore% 2\n"
                            "%ProfilesOthersMayDiffer%\n%ProfilesDamagedCopy%",
                            0),
                        0u)
                        << warning;
                else
                    EXPECT_EQ(warning.rfind("%ProfilesMendedUnsure%\n%ProfilesMendedPlayers%\n" +
                                                utf16ToUtf8(mendedPlayer) + "\n%ProfilesDamagedCopy%",
                                            0),
                              0u)
                        << warning;
                EXPECT_EQ(readAllBytes(copy), damaged);
                ASSERT_TRUE(profiles->saveUserProfiles());
                EXPECT_EQ(readAllBytes(copy), damaged) << "the copy stays";
            }
        }
    }
}
