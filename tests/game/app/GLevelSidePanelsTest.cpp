/*
 * Tests the two screens pushed over a level being played: the objectives window and the in-game
 * menu. Helpers build each scene file as an XML string, and the fixture writes those files before
 * it starts the game. The fixture then reaches a "Play" screen over the bottom screen and keeps a
 * level scene on the overlay manager. Each case pushes a screen with push, acts by a direct click
 * or a posted key, and waits with runUntilTop for the screen it expects on top. Tests that loop
 * over rows call restart after each row, so every row runs in a fresh game.
 */
#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/ControlNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/app/GInGameMenuScene.h"
#include "game/app/GLevelObjectivesScene.h"
#include "tests/game/app/SceneFlowFixture.h"

using namespace sceneflow;

namespace {

// Builds one SceneNode element of the given Type whose Name property is `name`, with `inner`
// placed after the Properties, so nested calls give nested nodes; node("TextNode", "LevelText")
// gives a node with no children.
std::string node(const char* type, const char* name, const std::string& inner = "") {
    return std::string(R"(<SceneNode Type=")") + type + R"("><Properties><string Name="Name" Value=")" + name +
           R"("/></Properties>)" + inner + "</SceneNode>";
}

// A state that moves its node to x = `x` and leaves it there.
std::string placing(const char* name, int x) {
    // The position is written as "x;0;0", and both key frames, at t 0 and t 10, hold it;
    // placing("Level12", 12) gives "12;0;0" twice.
    const std::string to = std::to_string(x) + ";0;0";
    return std::string(R"(<State Name=")") + name +
           R"("><Animator Type="KeyFrame"><Properties><vector3d Name="Position" Value="0;0;0"/></Properties>)"
           R"(<KeyFrame t="0" Value0=")" +
           to + R"("/><KeyFrame t="10" i="0" Value0=")" + to + R"("/></Animator></State>)";
}

// The four text nodes sit under the child named "Scene", where textOf looks for them. Picture has
// one state for each level number the rows use (12 and 4), so the state picked for a level shows
// up as the picture's x position.
std::string objectivesScene() {
    return std::string(R"(<?xml version="1.0"?>)") +
           node("GLevelObjectivesScene", "Objectives",
                node("SceneNode", "Scene",
                     node("TextNode", "LevelText") + node("TextNode", "GoalsText") +
                         node("TextNode", "EtapsTextDigits") + node("TextNode", "RangTextDigits") +
                         node("BaseNode", "Picture",
                              "<States>" + placing("Level12", 12) + placing("Level4", 4) + "</States>") +
                         node("ButtonNode", "OkButton")));
}

// Adds one button for each name the menu rows press, plus "OtherButton", which the menu test
// expects the menu to refuse.
std::string inGameMenuScene() {
    std::string buttons;
    for (const char* name : {"ResumeButton", "RestartButton", "OptionsButton", "MainMenuButton", "ReturnToMapButton",
                             "ExitGameButton", "OtherButton"})
        buttons += node("ButtonNode", name);
    return std::string(R"(<?xml version="1.0"?>)") + node("GInGameMenuScene", "Menu", buttons);
}

// A template collection holding one template with two title and body texts and two buttons, both
// named "Button"; startOnPlay hands it to the scene manager.
std::string templateCollection() {
    return std::string(R"(<?xml version="1.0"?>)") +
           node("TemplateCollectionNode", "Templates",
                node("BaseNode", "MessageBox2Buttons",
                     node("TextNode", "TitleText") + node("TextNode", "BodyText") + node("ButtonNode", "Button") +
                         node("ButtonNode", "Button")));
}

// Returns fixed answers for the level interface, so the objectives screen can be fed any level
// number and group count without a real level.
class FakeLevel : public ILevelObjectives {
public:
    FakeLevel(int32_t number, int32_t groups) : m_number(number), m_groups(groups) {}
    [[nodiscard]] int32_t getLevelNumber() const override { return m_number; }
    [[nodiscard]] int32_t getObjectivesGroupCount() const override { return m_groups; }

private:
    int32_t m_number;
    int32_t m_groups;
};

} // namespace

// The game with a level being played: the logos screen stands in for the
// loading screen at the bottom, a plain "Play" screen over it, and a level
// scene on the overlay manager.
class LevelSidePanels : public SceneFlowTest {
protected:
    // The order matters: the factory learns GBaseSceneNode and the bottom screen gets a scheduler
    // before the game classes are registered. The level sits on the overlay before the bottom
    // screen navigates to Play.
    void startOnPlay() {
        writeStartScenes();
        write("logos/Logos.xml", R"(<Logos><Logo Image="logos/A.png" Time="600000"/></Logos>)");
        writePicture("logos/A.png", 4, 4);
        write("scenes/Play.mscn", screen("GBaseSceneNode", "Play"));
        write("scenes/Level.mscn", screen("SceneNode", "Level"));
        write("scenes/LevelObjectivesScene.mscn", objectivesScene());
        write("scenes/InGameMenuScene.mscn", inGameMenuScene());
        write("scenes/OptionsScene.mscn", screen("SceneNode", "Options"));
        write("scenes/QuitConfirmationScene.mscn", screen("SceneNode", "Quit"));
        write("scenes/MapNewScene.mscn", screen("SceneNode", "Map"));
        write("scenes/TemplateCollection.mscn", templateCollection());
        GGameApplication* game = start();
        ASSERT_TRUE(game->init(CStringW()));
        (void)CNodeFactory::getShared()->registerNodeClass(CStringW(u"GBaseSceneNode"), &GBaseSceneNode::create);
        SceneNode* bottom = game->getSceneManager()->getCurrentScene();
        ASSERT_NE(bottom, nullptr);
        // The bottom screen only counts as ready once its scheduler exists, which takes some
        // updates after init.
        ASSERT_TRUE(runUntil([&] { return nodeCast<GBaseSceneNode>(bottom)->getScheduler() != nullptr; }));
        game->registerGameClasses();
        m_templates = loadNode(u"scenes/TemplateCollection.mscn");
        game->getSceneManager()->setTemplateCollection(nodeCast<TemplateCollectionNode>(m_templates.get()));
        m_level = loadNode(u"scenes/Level.mscn");
        ASSERT_TRUE(game->getOverlaySceneManager()->setScene(nodeCast<SceneNode>(m_level.get())));
        ASSERT_TRUE(bottom->navigateToFile(CStringW(u"scenes/Play.mscn"), false));
        ASSERT_TRUE(runUntilTop("Play"));
        // push navigates from this screen, so it is taken only after Play is on top.
        m_play = m_game->getSceneManager()->getCurrentScene();
        ASSERT_TRUE(runSteps(5));
    }

    // Loads a scene file through the content manager and shares the result as a BaseNode handle; a
    // loaded item that is not a BaseNode gives an empty handle, through dynamic_cast.
    CRefHandle<BaseNode> loadNode(const char16_t* path) {
        CRefHandle<IContent> loaded(m_game->getContentManager()->load(ContentTypeSceneNode, CStringW(path), false));
        return CRefHandle<BaseNode>::share(dynamic_cast<BaseNode*>(loaded.get()));
    }

    // Pushes `path` over the play screen and waits until it takes input.
    template <class T> T* push(const char16_t* path, const char* name, ILevelObjectives* level = nullptr) {
        CRefHandle<BaseNode> loaded = loadNode(path);
        T* screen = nodeCast<T>(loaded.get());
        EXPECT_NE(screen, nullptr);
        if (!screen)
            return nullptr;
        // Only the objectives screen takes the level; for the menu, `level` is ignored.
        if constexpr (std::is_same_v<T, GLevelObjectivesScene>)
            screen->setLevelScene(level);
        EXPECT_TRUE(m_play->navigateTo(screen, true));
        EXPECT_TRUE(runUntilTop(name));
        SceneManager* manager = m_game->getSceneManager();
        // Waits until the transition has ended and the screen has focus, so keys posted afterwards
        // reach it.
        EXPECT_TRUE(runUntil([&] { return !manager->isInTransition(screen) && screen->isFocused(); }));
        return screen;
    }

    // Looks the control up to depth 3 and calls the screen's click handler directly, so the result
    // is whether the screen handled it: false for a button it does not know.
    bool click(GBaseSceneNode* scene, const char* name) {
        auto* control = nodeCast<ControlNode>(scene->findChild(CName(name), 3));
        EXPECT_NE(control, nullptr) << name;
        CRefHandle<CEventClicked> event(new CEventClicked(control));
        return scene->onControlClicked(event.get());
    }

    // "(none)" marks a missing text node, so it cannot be mistaken for an empty text.
    static CStringW textOf(GBaseSceneNode* screen, const char* name) {
        auto* text = nodeCast<TextNode>(screen->findChild(CName("Scene"), 1)->findChild(CName(name), 1));
        return text ? text->getText() : CStringW(u"(none)");
    }

    // Drops the level and template handles before the game is released, and clears both game
    // pointers, so the next startOnPlay builds everything anew.
    void restart() {
        m_level.reset();
        m_templates.reset();
        m_play = nullptr;
        m_game->release();
        m_game = nullptr;
    }

    // Held here for the length of a test; the scene manager is only given the raw pointer.
    CRefHandle<BaseNode> m_templates;
    CRefHandle<BaseNode> m_level;
    SceneNode* m_play = nullptr;
};

// Half the groups, rounded up: 5 groups need 3, 7 need 4, 1 needs 1, and 0 stays 0.
TEST(GLevelObjectivesScene, TheGoodRankNeedsHalfTheStagesRoundedUp) {
    const struct { int32_t groups, required; } rows[] = {{1, 1}, {2, 1}, {4, 2}, {5, 3}, {7, 4}, {0, 0}};
    for (const auto& row : rows)
        EXPECT_EQ(GLevelObjectivesScene::requiredGroups(row.groups), row.required) << row.groups;
}

// Level 12 has an introduction in the dictionary and level 4 has none, so level 4's goals show the
// key between percent signs. The rank fills the two "#p" in order with requiredGroups and the
// group count, e.g. 5 groups give "Pass 3 of 5". The picture's x equals the level number through
// the "Level12" and "Level4" states.
TEST_F(LevelSidePanels, ObjectivesShowTheLevelItsIntroductionAndItsStages) {
    const struct {
        int32_t level, groups;
        const char16_t *levelText, *goals, *stages, *rank;
        float pictureX;
    } rows[] = {
        {12, 5, u"Level 12", u"Cross the river", u"5", u"Pass 3 of 5", 12},
        {4, 4, u"Level 4", u"%Introduction_4%", u"4", u"Pass 2 of 4", 4},
        {12, 1, u"Level 12", u"Cross the river", u"1", u"Pass 1 of 1", 12},
    };
    for (const auto& row : rows) {
        // Tags each row with a single number, e.g. 1205 for level 12 with 5 groups.
        SCOPED_TRACE(row.level * 100 + row.groups);
        startOnPlay();
        CDictionary* dictionary = CEngineManagers::instance().getDictionary();
        // Set on each row's fresh game before the screen is pushed; each "#p" takes the next value
        // in turn.
        dictionary->set(CString("GamePlay_LEVEL"), CStringW(u"Level #p"));
        dictionary->set(CString("number_menu_etaps"), CStringW(u"Pass #p of #p"));
        dictionary->set(CString("Introduction_12"), CStringW(u"Cross the river"));
        FakeLevel level(row.level, row.groups);
        auto* window = push<GLevelObjectivesScene>(u"scenes/LevelObjectivesScene.mscn", "Objectives", &level);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(textOf(window, "LevelText"), CStringW(row.levelText));
        EXPECT_EQ(textOf(window, "GoalsText"), CStringW(row.goals));
        EXPECT_EQ(textOf(window, "EtapsTextDigits"), CStringW(row.stages));
        EXPECT_EQ(textOf(window, "RangTextDigits"), CStringW(row.rank));
        const BaseNode* picture = window->findChild(CName("Scene"), 1)->findChild(CName("Picture"), 1);
        EXPECT_EQ(picture->getPosition().x, row.pictureX) << "the level's state";
        restart();
    }
}

// With no level set, every text stays as the scene file has it, empty, and no level state moves
// the picture from x 0.
TEST_F(LevelSidePanels, ObjectivesWithoutALevelKeepTheirSceneTexts) {
    startOnPlay();
    auto* window = push<GLevelObjectivesScene>(u"scenes/LevelObjectivesScene.mscn", "Objectives");
    ASSERT_NE(window, nullptr);
    for (const char* name : {"LevelText", "GoalsText", "EtapsTextDigits", "RangTextDigits"})
        EXPECT_EQ(textOf(window, name), CStringW()) << name;
    EXPECT_EQ(window->findChild(CName("Scene"), 1)->findChild(CName("Picture"), 1)->getPosition().x, 0.0f);
}

TEST_F(LevelSidePanels, ObjectivesCloseOnOkEscAndEnter) {
    const struct {
        const char* what;
        int32_t key;
    } rows[] = {{"OK", 0}, {"Esc", 27}, {"Enter", 13}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        startOnPlay();
        FakeLevel level(1, 3);
        auto* window = push<GLevelObjectivesScene>(u"scenes/LevelObjectivesScene.mscn", "Objectives", &level);
        ASSERT_NE(window, nullptr);
        if (row.key)
            EXPECT_TRUE(post(new CEventKeyUp(0, row.key)));
        else
            EXPECT_TRUE(click(window, "OkButton"));
        EXPECT_TRUE(runUntilTop("Play"));
        restart();
    }
}

// Resume, Esc and Enter close the menu back to Play. Any other row puts its own screen over the
// menu, which is checked through getSceneBelow. In every row the level stays on the overlay
// manager.
TEST_F(LevelSidePanels, MenuButtonsResumeOrOpenTheirScreensOverTheMenu) {
    const struct {
        const char* button;
        int32_t key;
        const char* top;
    } rows[] = {{"ResumeButton", 0, "Play"},
                {"Esc", 27, "Play"},
                {"Enter", 13, "Play"},
                {"OptionsButton", 0, "Options"},
                // Every way out of the level asks the one question first.
                {"ExitGameButton", 0, "Quit"},
                {"MainMenuButton", 0, "Quit"},
                {"ReturnToMapButton", 0, "Quit"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.button);
        startOnPlay();
        auto* menu = push<GInGameMenuScene>(u"scenes/InGameMenuScene.mscn", "Menu");
        ASSERT_NE(menu, nullptr);
        if (row.key)
            EXPECT_TRUE(post(new CEventKeyUp(0, row.key)));
        else
            EXPECT_TRUE(click(menu, row.button));
        EXPECT_TRUE(runUntilTop(row.top));
        if (std::string(row.top) != "Play") {
            EXPECT_EQ(m_game->getSceneManager()->getCurrentScene()->getSceneBelow(), menu);
        }
        EXPECT_EQ(m_game->getOverlaySceneManager()->getCurrentScene(), m_level.get()) << "the level stays";
        restart();
    }
    // In a fresh game, a button the menu does not handle gives false, and after 10 updates the
    // menu is still on top.
    startOnPlay();
    auto* menu = push<GInGameMenuScene>(u"scenes/InGameMenuScene.mscn", "Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(click(menu, "OtherButton"));
    ASSERT_TRUE(runSteps(10));
    EXPECT_EQ(topName(), "Menu");
}

TEST_F(LevelSidePanels, RestartDropsTheLevelBeforeGoingBackToTheLoadingScreen) {
    startOnPlay();
    auto* menu = push<GInGameMenuScene>(u"scenes/InGameMenuScene.mscn", "Menu");
    ASSERT_NE(menu, nullptr);
    SceneManager* overlay = m_game->getOverlaySceneManager();
    // With the overlay scheduler stopped, only the click handler itself can clear the overlay
    // scene; the handler is also expected to turn the scheduler back on before the logos screen
    // returns.
    overlay->getScheduler()->setEnabled(false);
    EXPECT_TRUE(click(menu, "RestartButton"));
    EXPECT_EQ(overlay->getCurrentScene(), nullptr) << "gone before the loading screen runs";
    EXPECT_TRUE(overlay->getScheduler()->isEnabled());
    EXPECT_TRUE(runUntilTop("Logos"));
}
