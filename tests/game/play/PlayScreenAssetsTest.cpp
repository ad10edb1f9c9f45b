// The play screen's own assets under assets/: the scene files of the play
// screen, the level objectives and the in-game menu bind every node their
// classes look up, the templates the play screen and the tutorial clone are
// in the template collection with the parts the code finds in them, and the
// screens, filled as a level fills them, look like the reference pictures
// kept beside this test when drawn through OpenGL.
//
// BM_UPDATE_REFERENCES=1 writes the reference pictures anew (look at them
// before committing them).

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CRect.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/NineGridSpriteNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/video/CAtlasTexture.h"
#include "game/app/GInGameMenuScene.h"
#include "game/app/GLevelObjectivesScene.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GObjective.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelCount.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/RRStationItems.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GBuildingInfoNode.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GHintNode.h"
#include "game/nodes/GLockButton.h"
#include "game/nodes/GNodeHelpers.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GTutorialController.h"
#include "game/play/GTutorialHint.h"
#include "game/play/GTutorialHintList.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRefusal.h"
#include "tests/game/app/FrontEndRunFixture.h"
#include "tests/game/play/PlayScreenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using frontend::narrow;

std::string sourceText(const std::string& path) {
    const std::vector<uint8_t> bytes = readAllBytes(sceneflow::kSourceFolder / path);
    EXPECT_FALSE(bytes.empty()) << path;
    return std::string(bytes.begin(), bytes.end());
}

// The game's texts in one shipped language ("assets_en", "assets_ru").
bool loadShippedDictionary(const std::string& language) {
    const std::string words = sourceText(language + "/strings/Dictionary.xml");
    CRefHandle<CXmlStreamReader> dictionary(new CXmlStreamReader(words.data(), words.size()));
    return CEngineManagers::instance().getDictionary()->load(dictionary.get());
}

// The shipped language's texts for the play screen's goals: the goals' words
// are put in the new language when next set.
bool loadShippedGoalTexts(GGamePlayScene* play, const std::string& language) {
    if (!loadShippedDictionary(language))
        return false;
    for (CheckBoxNode* check : play->upperPanel().getPanelGoalChecks())
        check->setText(CStringW());
    for (CheckBoxNode* check : play->upperPanel().getTabGoalChecks())
        check->setText(CStringW());
    for (BaseNode* page : {play->buildList().getBuildGroupPage(), play->buildList().getBuildGroupPageOf(0)})
        if (BaseNode* card = play->upperPanel().getGoalsCard(page))
            for (BaseNode* row : card->getChildren())
                if (auto* check = nodeCast<CheckBoxNode>(row->findChild(CName("Check"), 1)))
                    check->setText(CStringW());
    return true;
}

// The level's answers for the objectives screen.
class Objectives : public ILevelObjectives {
public:
    int32_t getLevelNumber() const override { return 1; }
    int32_t getObjectivesGroupCount() const override { return 3; }
};

// What the cost popup asks, as the level's town hall answers it.
class HintLevel : public IHintLevel {
public:
    explicit HintLevel(const IPlayTownHall& townHall) : m_townHall(townHall) {}
    bool hasTownHall() const override { return true; }
    int getShortfall(CName resource, int amount) const override { return m_townHall.getShortfall(resource, amount); }

private:
    const IPlayTownHall& m_townHall;
};

std::string text(const CStringW& s) { return narrow(s); }

class PlayScreenAssets : public frontend::FrontEndRun {
protected:
    void SetUp() override {
        FrontEndRun::SetUp();
        m_references = sceneflow::kSourceFolder / "tests/game/play/data/hud";
    }
    void TearDown() override {
        m_tutorial = nullptr;
        m_held.clear();
        m_level = nullptr;
        FrontEndRun::TearDown();
    }

    // The game with the English dictionary and the real template collection,
    // and the level stand-in with the real buildings and level 1's
    // configuration.
    void startGame() {
        GGameApplication* game = start();
        ASSERT_TRUE(game->init(CStringW()));
        game->registerGameClasses();
        ASSERT_TRUE(runSteps(5));
        CRefHandle<CXmlStreamReader> dictionary(
            game->getEngine()->getFileSystem()->openXmlReader(CStringW(u"strings/Dictionary.xml")));
        ASSERT_TRUE(dictionary);
        ASSERT_TRUE(CEngineManagers::instance().getDictionary()->load(dictionary.get()));
        CContentManager* content = game->getContentManager();
        m_held.emplace_back(content->load(ContentTypeSceneNode, CStringW(u"scenes/TemplateCollection.mscn"), false));
        m_templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(m_held.back().get()));
        ASSERT_NE(m_templates, nullptr);
        game->getSceneManager()->setTemplateCollection(m_templates);

        m_level = CRefHandle<PlayLevel>(new PlayLevel);
        for (const char16_t* name : ObjectsConfiguration::FileNames)
            if (fs::is_regular_file(sceneflow::kSourceFolder / "assets" / narrow(CStringW(name))))
                m_level->addObjects(sourceText("assets/" + narrow(CStringW(name))));
        // Read into the level's own configuration: its places keep a pointer to it.
        const std::string configuration = sourceText("assets/levels/level1/LevelConfiguration.xml");
        CRefHandle<CXmlStreamReader> levelReader(new CXmlStreamReader(configuration.data(), configuration.size()));
        m_level->configuration->readFromXml(*levelReader);
        m_level->levelNumber = 1;
        m_tabs = CRefHandle<TabsConfiguration>(new TabsConfiguration);
        const std::string tabs = sourceText("assets/scenes/TabsConfiguration.xml");
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(tabs.data(), tabs.size()));
        ASSERT_TRUE(m_tabs->readFromXml(*reader));
    }

    GGamePlayScene* loadPlayScreen() {
        m_held.emplace_back(
            m_game->getContentManager()->load(ContentTypeSceneNode, CStringW(u"scenes/GamePlayScene.mscn"), false));
        return nodeCast<GGamePlayScene>(dynamic_cast<BaseNode*>(m_held.back().get()));
    }

    // The play screen shown over level 1's ground, its figures filled as a
    // level on its way fills them.
    GGamePlayScene* showPlayScreen() {
        GGamePlayScene* play = loadPlayScreen();
        EXPECT_NE(play, nullptr);
        if (!play)
            return nullptr;
        BaseNode* scene = play->findChild(CName("Scene"), 1);
        // The level's own ground, under the head-up display where the level
        // scene lies in the game.
        CRefHandle<SpriteNode> ground(new SpriteNode(CObjectName(), nullptr, nullptr));
        CRefHandle<CAtlasTexture> picture =
            loadAtlasTexture(m_game->getContentManager(), CStringW(u"img/levels/Ground1.png"));
        EXPECT_TRUE(picture);
        ground->setAtlasTexture(picture.get());
        ground->setPosition(CVector3d(0.0f, 0.0f, -10.0f));
        scene->addChild(ground.get());
        EXPECT_TRUE(m_game->getSceneManager()->setScene(play, CName("NavTo")));
        // A level's arrival brings its objectives window first: the player's
        // OK once it has come in (a click while it still arrives is lost).
        EXPECT_TRUE(settleOn("LevelObjectivesScene"));
        EXPECT_TRUE(click("OkButton"));
        EXPECT_TRUE(settleOn("GamePlayScene"));
        EXPECT_TRUE(play->bindLevel(m_level.get()));
        play->setTabsConfiguration(m_tabs.get());
        m_level->townHall->addResource(CName("Money"), 12500);
        m_level->townHall->addResource(CName("Materials"), 35);
        m_level->townHall->addResource(CName("Gold"), 2);
        m_level->income = 640.0f;
        m_level->guests = 18;
        m_level->happiness = 12;
        play->buildList().fillBuildLists();
        play->upperPanel().updateFigures();
        play->upperPanel().layoutGoals();
        play->upperPanel().updateGoalChecks(true);
        play->upperPanel().updateGoalsPageTexts();
        if (GProgressBarWithCheckpointsNode* clock = play->getTimeProgressBar()) {
            clock->setMinValue(0.0f);
            clock->setMaxValue(600.0f);
            clock->clearCheckpoints();
            for (float share : {0.3f, 0.4f, 0.3f})
                clock->addCheckpointTime(share);
            clock->layoutCheckpoints();
            clock->setValue(200.0f);
            clock->setCheckpointPassedOk(0);
        }
        if (BaseProgressBarNode* day = play->getIncomeProgressBar()) {
            day->setMaxValue(1.0f);
            day->setValue(0.6f);
        }
        EXPECT_TRUE(runUntil([&] { return !play->upperPanel().getMoneyCounter()->isCounting(); }));
        return play;
    }

    void showActionsPage(GGamePlayScene* play, int index) {
        play->getActionsTabs()->setActiveTab(index, false);
        ASSERT_TRUE(runFor(400));
    }

    std::vector<CRefHandle<IContent>> m_held;
    TemplateCollectionNode* m_templates = nullptr;
    CRefHandle<PlayLevel> m_level;
    CRefHandle<TabsConfiguration> m_tabs;
    CRefHandle<GTutorialController> m_tutorial;
};

template <class T> bool isA(const BaseNode* node) { return nodeCast<T>(const_cast<BaseNode*>(node)) != nullptr; }

// The first part of `node`'s tree (its templates' parts included) that
// shows a look of a control that can be used, as "Part:State"; empty when
// there is none.
std::string enabledLookIn(const BaseNode* node) {
    static const char* const enabledLooks[] = {"Normal",  "NormalHover", "Focus",           "FocusHover",    "Press",
                                               "Pressed", "KillFocus",   "NormalKillHover", "FocusKillHover"};
    if (const CNodeState* state = node->getCurrentState())
        for (const char* look : enabledLooks)
            if (state->getName() == CName(look))
                return std::string(node->getName().str().view()) + ":" + look;
    std::vector<const BaseNode*> parts(node->getChildren().begin(), node->getChildren().end());
    if (const auto* control = nodeCast<ControlNode>(const_cast<BaseNode*>(node)))
        if (control->getTemplateRoot())
            parts.push_back(control->getTemplateRoot());
    for (const BaseNode* part : parts) {
        const std::string found = enabledLookIn(part);
        if (!found.empty())
            return found;
    }
    return std::string();
}

// Where a node stands on the screen: its bounds through its whole transform.
CRect screenBox(const BaseNode* node) {
    CVector3d from(0.0f, 0.0f, 0.0f);
    CVector3d to = node->getBounds();
    node->getAbsoluteTransformation().transformPoint(from);
    node->getAbsoluteTransformation().transformPoint(to);
    return CRect(from.x, from.y, to.x, to.y);
}

} // namespace

// The shipped texts a game read end with the game: a game started later in
// the same process (the next test) shows only the texts it reads itself.
TEST_F(PlayScreenAssets, TheTextsAGameReadEndWithIt) {
    startGame();
    ASSERT_TRUE(CEngineManagers::instance().getDictionary()->contains("InProgress_BuildingHint"));
    m_held.clear();
    m_level = nullptr;
    m_game->release();
    m_game = nullptr;
    EXPECT_FALSE(CEngineManagers::instance().getDictionary()->contains("InProgress_BuildingHint"));
}

TEST_F(PlayScreenAssets, EveryNodeTheScreensBindIsInTheirFiles) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = loadPlayScreen();
    ASSERT_NE(play, nullptr);
    const std::vector<std::pair<const char*, const BaseNode*>> bound = {
        {"GameMenu", play->getGameMenu()},
        {"HintNode", play->costHint().getHintNode()},
        {"MoneyNode", play->getMoneyNode()},
        {"MoneyText", play->upperPanel().getMoneyCounter()},
        {"BankCount/MoneyText", play->upperPanel().getBankMoneyText()},
        {"IncomeText", play->upperPanel().getIncomeText()},
        {"HappinesText", play->upperPanel().getHappinessText()},
        {"HappinessIcon", play->upperPanel().getHappinessIcon()},
        {"ProgressBar", play->getIncomeProgressBar()},
        {"TimeProgressBar", play->getTimeProgressBar()},
        {"GoalsBg", play->getGoalsBg()},
        {"TimeNode", play->getTimeNode()},
        {"GoalsNode", play->getGoalsNode()},
        {"ActionsTabScene", play->getActionsTabs()},
        {"SelectBuildingGroupTabScene", play->getBuildGroupTabs()},
        {"resources page", play->getResourcesPage()},
        {"ResourcesTabScene", play->getResourcesTabs()},
        {"Tab6", play->stationTab().getStationPage()},
        {"Tab6/ButtonsNode", play->stationTab().getStationButtons()},
        {"Tab6/HintText", play->stationTab().getStationHintText()},
        {"apartment page", play->buildList().getApartmentPage()},
        {"build page", play->getBuildPage()},
        {"materials page", play->productionLists().getMaterialsPage()},
        {"MaterialsList", play->productionLists().getMaterialsList()},
        {"materials HintText", play->productionLists().getMaterialsHintText()},
        {"GameHint", play->costHint().getGameHint()},
        {"workers page", play->workersPage().getWorkersPage()},
        {"WorkersList", play->workersPage().getWorkersList()},
        {"workers HintText", play->workersPage().getWorkersHintText()},
        {"gold page", play->productionLists().getGoldPage()},
        {"GoldList", play->productionLists().getGoldList()},
        {"gold HintText", play->productionLists().getGoldHintText()},
        {"Tab4", play->upperPanel().getGoalsPage()},
        {"Tab5", play->buildList().getBuildGroupPage()},
        {"MaterialsAmountText", play->upperPanel().getMaterialsAmountText()},
        {"GoldAmountText", play->upperPanel().getGoldAmountText()},
        {"GuestsText", play->upperPanel().getGuestsText()},
        {"Tab3", play->buildingPage().getBuildingPage()},
        {"ProgressNode", play->buildingPage().getProgressNode()},
        {"ProgressNode/HintText", play->buildingPage().getProgressHintText()},
        {"Tab3/HintText", play->buildingPage().getBuildingHintText()},
        {"Sunduk", play->getChestButton()},
        {"chekpointTask/TextNode", play->getCheckpointTaskText()},
        {"IncomeTable/Clipper/IncomeText", play->getBurstIncomeText()},
        {"workers ProgressBar", play->workersPage().getWorkersSignBar()},
    };
    for (const auto& [name, node] : bound)
        EXPECT_NE(node, nullptr) << name;
    for (int group = 0; group < 4; ++group)
        EXPECT_NE(play->buildList().getBuildList(group), nullptr) << group;
    // A check box per objective row, in the panel and on the goals page.
    EXPECT_EQ(play->upperPanel().getPanelGoalChecks().size(), 5u);
    EXPECT_EQ(play->upperPanel().getTabGoalChecks().size(), 5u);

    // What the pages look up when they are filled, one level deep.
    auto child = [](const BaseNode* parent, const char* name) {
        return parent ? parent->findChild(CName(name), 1) : nullptr;
    };
    const BaseNode* groupPage = play->buildList().getBuildGroupPage();
    for (const char* name : {"ApartmentButton", "CommercialButton", "ServiceButton", "MunicipalButton"}) {
        const auto* button = nodeCast<GLockButton>(child(groupPage, name));
        ASSERT_NE(button, nullptr) << name;
        // The first-show mark is in the button's look.
        EXPECT_NE(child(m_templates->findTemplate(button->getTemplateName()), "Mark"), nullptr) << name;
    }
    for (const BaseNode* page : {groupPage, static_cast<const BaseNode*>(play->buildingPage().getBuildingPage()),
                                 static_cast<const BaseNode*>(play->getResourcesPage()),
                                 static_cast<const BaseNode*>(play->stationTab().getStationPage())})
        EXPECT_TRUE(isA<GBuildingInfoNode>(child(page, "BuildingInfoNode")));
    for (const BaseNode* page : play->getBuildGroupTabs()->getChildren()) {
        for (const char* name : {"HintText", "LabelText"})
            EXPECT_TRUE(isA<TextNode>(child(page, name))) << name;
        EXPECT_TRUE(isA<TextNode>(child(child(page, "SignBoard"), "SignBoardText")));
        EXPECT_TRUE(isA<GBuildingInfoNode>(child(page, "BuildingInfoNode")));
    }
    EXPECT_NE(child(play->getBuildPage(), "BackToBuildButton"), nullptr);
    EXPECT_TRUE(isA<ButtonNode>(child(play->productionLists().getMaterialsPage(), "DestroyButton")));
    const BaseNode* building = play->buildingPage().getBuildingPage();
    const BaseNode* hotel = child(building, "HotelButtonsNode");
    EXPECT_TRUE(isA<ControlNode>(hotel));
    for (const char* name : {"DestroyButton", "RepairButton"})
        EXPECT_TRUE(isA<ControlNode>(child(hotel, name))) << name;
    for (const char* name : {"UpgradeButton", "UniqUp1Button", "UniqUp2Button"})
        EXPECT_TRUE(isA<GLockButton>(child(hotel, name))) << name;
    EXPECT_TRUE(isA<ButtonNode>(child(child(building, "JoyButtonsNode"), "DestroyButton")));
    EXPECT_TRUE(isA<ControlNode>(child(child(building, "CustomServiceButtonsNode"), "CustomServeButton")));
    EXPECT_TRUE(isA<TextNode>(child(play->buildingPage().getProgressNode(), "Text")));
    EXPECT_TRUE(isA<BaseProgressBarNode>(child(play->buildingPage().getProgressNode(), "ProgressBar")));
    EXPECT_NE(child(play->buildingPage().getProgressNode(), "AbortButton"), nullptr);
    for (const char* name :
         {"LevelNumberText", "MoneyText", "IncomeText", "GuestsText", "PossibleIncomeText", "PossibleGuestsText"})
        EXPECT_TRUE(isA<TextNode>(child(play->upperPanel().getGoalsPage(), name))) << name;
    const BaseNode* station = play->stationTab().getStationPage();
    for (const char* name : {"BuyList", "SellList"})
        EXPECT_TRUE(isA<ListNode>(child(station, name))) << name;
    for (const char* name : {"CantBuyText", "CantSellText"})
        EXPECT_TRUE(isA<TextNode>(child(station, name))) << name;
    EXPECT_NE(child(station, "RailRoadTab"), nullptr);
    EXPECT_TRUE(isA<GProgressBarWithSignNode>(child(station, "RailRoadProgressBar")));
    EXPECT_TRUE(isA<ButtonNode>(child(station, "DestroyButton")));
    const BaseNode* menu = play->getGameMenu();
    EXPECT_NE(child(menu, "UpperPanelBg"), nullptr);
    EXPECT_NE(menu->findChild(CName("UpperGoalsPanelBg"), 2), nullptr);
    const BaseNode* quest = child(menu, "QuestCharacter");
    ASSERT_NE(quest, nullptr);
    EXPECT_TRUE(isA<TextNode>(child(quest, "Text")));
    for (const char* name : {"MenuButton", "GoalsButton"})
        EXPECT_TRUE(isA<ButtonNode>(menu->findChild(CName(name), 3))) << name;

    // The templates the code names, and every building's and offer's entry.
    for (const char* name : {"Game_UniqUpgradeButton", "Game_UpgradeButtonMarker", "Game_UpgradeButton",
                             "Game_UniqUp1Button", "Game_UniqUp2Button", "TutorialWindow", "TutorialWindowQuest",
                             "TutorialArrowNew", "GoalCheck", "BuildList", "ResourceList", "StationList"})
        EXPECT_NE(m_templates->findTemplate(CName(name)), nullptr) << name;
    for (int n = 1; n <= 6; ++n)
        for (const char* prefix : {"Game_WorkersButton", "Game_MaterialsButton", "Game_GoldButton"})
            EXPECT_NE(m_templates->findTemplate(CName((prefix + std::to_string(n)).c_str())), nullptr) << prefix << n;
    const ObjectsConfiguration* objects = m_level->objects.get();
    ASSERT_FALSE(objects->getBuildings().empty());
    for (const auto& entry : objects->getBuildings()) {
        if (!entry.value->ButtonTemplate.empty()) {
            EXPECT_NE(m_templates->findTemplate(entry.value->ButtonTemplate), nullptr)
                << entry.value->ButtonTemplate.str().c_str();
        }
    }
    ASSERT_NE(objects->getStationItems(), nullptr);
    for (int list = 0; list < RRStationItems::ListCount; ++list)
        for (const GRRStationItem& item : objects->getStationItems()->getList(RRStationItems::List(list)))
            EXPECT_NE(m_templates->findTemplate(item.Template), nullptr) << item.Template.str().c_str();
    // The tutorial windows' parts, found as the tutorial finds them.
    for (const char* name : {"TutorialWindow", "TutorialWindowQuest"}) {
        const BaseNode* window = m_templates->findTemplate(CName(name));
        ASSERT_NE(window, nullptr);
        EXPECT_NE(child(window, "Darkening"), nullptr) << name;
        EXPECT_TRUE(isA<TextNode>(child(window, "Text"))) << name;
        const BaseNode* skip = child(window, "SkipTutorialButton");
        EXPECT_TRUE(isA<ButtonNode>(skip)) << name;
        EXPECT_NE(child(skip, "bg"), nullptr) << name;
        EXPECT_NE(child(skip, "HitArea"), nullptr) << name;
    }
    // The cost popup's blocks.
    const BaseNode* hint = m_templates->findTemplate(CName("Game_Hint"));
    ASSERT_NE(hint, nullptr);
    for (const char* name : {"MoneyBlock", "MaterialsBlock", "GoldBlock", "WorkersBlock", "GuestsBlock", "QuestBlock",
                             "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown"})
        EXPECT_NE(child(hint, name), nullptr) << name;
    EXPECT_TRUE(isA<SpriteNode>(child(child(hint, "QuestBlock"), "Icon")));

    // The screens pushed over the level.
    CContentManager* content = m_game->getContentManager();
    CRefHandle<IContent> objectives(
        content->load(ContentTypeSceneNode, CStringW(u"scenes/LevelObjectivesScene.mscn"), false));
    auto* window = nodeCast<GLevelObjectivesScene>(dynamic_cast<BaseNode*>(objectives.get()));
    ASSERT_NE(window, nullptr);
    const BaseNode* scene = child(window, "Scene");
    for (const char* name : {"LevelText", "GoalsText", "EtapsTextDigits", "RangTextDigits"})
        EXPECT_TRUE(isA<TextNode>(child(scene, name))) << name;
    EXPECT_TRUE(isA<ButtonNode>(window->findChild(CName("OkButton"), 3)));
    CRefHandle<IContent> pause(content->load(ContentTypeSceneNode, CStringW(u"scenes/InGameMenuScene.mscn"), false));
    auto* menuScreen = nodeCast<GInGameMenuScene>(dynamic_cast<BaseNode*>(pause.get()));
    ASSERT_NE(menuScreen, nullptr);
    for (const char* name :
         {"ResumeButton", "RestartButton", "OptionsButton", "MainMenuButton", "ReturnToMapButton", "ExitGameButton"})
        EXPECT_TRUE(isA<ButtonNode>(menuScreen->findChild(CName(name), 3))) << name;
}

// Where a node's top left corner stands in the HUD's frame (nothing in it
// is scaled).
CVector2d cornerIn(const BaseNode* node, const BaseNode* top) {
    CVector2d at;
    for (; node && node != top; node = node->getParent()) {
        at.x += node->getPosition().x;
        at.y += node->getPosition().y;
    }
    return at;
}

const TextNode* goalWordsOf(const CheckBoxNode* check) {
    return nodeCast<TextNode>(check->getTemplateRoot()->findChild(CName("Text"), 1));
}

// The play screen's top bar ends at 56, its bottom panel starts at 584: the
// town lies between them.
constexpr float kTopBar = 56.0f;
constexpr float kBottomPanel = 584.0f;
// A plate's rim (and along its top the light line inside it), and the least
// room between it and the words on the plate.
constexpr float kPlateRim = 3.0f;
constexpr float kPlateTopRim = 6.0f;
constexpr float kRimAir = 1.0f;

CRect boxIn(const BaseNode* node, const BaseNode* menu) {
    const CVector2d at = cornerIn(node, menu);
    return CRect(at.x, at.y, at.x + node->getBounds().x, at.y + node->getBounds().y);
}

// The ink of `words` in the HUD's frame: the glyphs it draws (nothing for
// no text).
CRect inkOf(const TextNode* words, const BaseNode* menu) {
    const CVector2d at = cornerIn(words, menu);
    CRect ink(0.0f, 0.0f, 0.0f, 0.0f);
    bool any = false;
    for (uint32_t i = 0; i < words->getGlyphQuads().size(); ++i) {
        // A glyph's quad reaches half a pixel past its picture; a space's
        // has none.
        const CRect quad = words->getGlyphRect(int32_t(i));
        const CRect glyph(quad.left + 0.5f, quad.top + 0.5f, quad.right - 0.5f, quad.bottom - 0.5f);
        if (glyph.right <= glyph.left || glyph.bottom <= glyph.top)
            continue;
        ink = any ? CRect(std::min(ink.left, glyph.left), std::min(ink.top, glyph.top),
                          std::max(ink.right, glyph.right), std::max(ink.bottom, glyph.bottom))
                  : glyph;
        any = true;
    }
    return CRect(at.x + ink.left, at.y + ink.top, at.x + ink.right, at.y + ink.bottom);
}

bool within(const CRect& inner, const CRect& outer, float margin, float topMargin) {
    return inner.left >= outer.left + margin && inner.right <= outer.right - margin &&
           inner.top >= outer.top + topMargin && inner.bottom <= outer.bottom - margin;
}

bool within(const CRect& inner, const CRect& outer, float margin) { return within(inner, outer, margin, margin); }

// Within a plate, clear of its rim.
bool onPlate(const CRect& ink, const CRect& plate) {
    return within(ink, plate, kPlateRim + kRimAir, kPlateTopRim + kRimAir);
}

std::string describe(const CRect& r) {
    return std::to_string(int(r.left)) + "," + std::to_string(int(r.top)) + "-" + std::to_string(int(r.right)) + "," +
           std::to_string(int(r.bottom));
}

// `checks` show the goals of `group` whole, each with its progress (a
// ticked one without it when `ticked`), one under the other within `plate`
// and clear of its rim: nothing cut, no line past its box, no row on
// another. Answers what failed, empty when nothing did.
std::string rowsStandWhole(const CArray<CheckBoxNode*>& checks, const ObjectivesGroup& group, const BaseNode* plate,
                           const BaseNode* menu) {
    std::string failed;
    const CRect room = boxIn(plate, menu);
    float lastBottom = 0.0f;
    uint32_t shown = 0;
    for (uint32_t i = 0; i < checks.size(); ++i) {
        if (!checks[i]->isVisible())
            continue;
        ++shown;
        const TextNode* words = goalWordsOf(checks[i]);
        const std::string goal = text(words->getDisplayText());
        const std::string expected =
            text(CEngineManagers::instance().getDictionary()->translate(group.get(i)->getInfoText(true)));
        if (goal.rfind(expected + " (", 0) != 0 || goal.back() != ')' || goal.find("\u2026") != std::string::npos)
            failed += " [" + goal + "] is not [" + expected + "] with its progress;";
        if (words->getTextWidth() > words->getBounds().x + 0.5f)
            failed += " a line of [" + goal + "] runs out of its box;";
        const CRect ink = inkOf(words, menu);
        if (!onPlate(ink, room))
            failed += " [" + goal + "] at " + describe(ink) + " stands out of its plate " + describe(room) + ";";
        // Its lines, a line's height each, start under the last line of the
        // goal above.
        const float top = cornerIn(words, menu).y + words->getLineTop(0);
        if (top < lastBottom - 0.5f)
            failed += " [" + goal + "] stands on the goal above;";
        lastBottom = top + words->getTextHeight();
    }
    if (shown != group.size())
        failed += " " + std::to_string(shown) + " of " + std::to_string(group.size()) + " goals show;";
    return failed;
}

// The goals of the stage on show, as a player reads them: on the stage
// plate within the bar each goal whole with its progress, or how many of
// them are done over a box for each; on the goals page each whole with its
// progress; and on the goals card of the group page and of a build page
// (while nothing is pointed at there) when it shows. Answers what failed,
// empty when nothing did.
std::string goalsStandWhole(GGamePlayScene* play, const ObjectivesGroup& group) {
    const BaseNode* menu = play->getGameMenu();
    GPlayUpperPanel& panel = play->upperPanel();
    const BaseNode* plate = menu->findChild(CName("UpperPanelBg"), 1);
    if (!plate)
        return "no stage plate";
    std::string failed;
    if (boxIn(plate, menu).bottom > kTopBar)
        failed += " the plate reaches out of the bar;";
    // The stage's number over the chest.
    for (const char* name : {"Label", "TextNode"}) {
        const BaseNode* stage = menu->findChild(CName("chekpointTask"), 3);
        const auto* words = stage ? nodeCast<TextNode>(stage->findChild(CName(name), 1)) : nullptr;
        if (!words || !onPlate(inkOf(words, menu), boxIn(plate, menu)))
            failed += std::string(" the stage's ") + name + " stands out of the plate or on its rim;";
    }
    const CArray<CheckBoxNode*>& checks = panel.getPanelGoalChecks();
    const TextNode* summary = panel.getGoalsSummary();
    if (!summary)
        return "no summary";
    if (summary->isVisible() != panel.isBig())
        failed += " the summary shows for goals that stand on the plate, or not for those that don't;";
    if (!panel.isBig()) {
        failed += rowsStandWhole(checks, group, plate, menu);
    } else {
        const CStringW expected = CEngineManagers::instance().getDictionary()->format(
            CString("GamePlay_GoalsDone"), CStringW(u"0"), CStringW(std::to_string(group.size()).c_str()), CStringW(),
            CStringW());
        const std::string shown = text(summary->getDisplayText());
        if (summary->getDisplayText() != expected || expected.empty())
            failed += " the summary says [" + shown + "];";
        const CRect room = boxIn(plate, menu);
        if (summary->getTextWidth() > summary->getBounds().x + 0.5f || !onPlate(inkOf(summary, menu), room))
            failed += " the summary [" + shown + "] stands out of the plate;";
        float lastRight = 0.0f;
        uint32_t boxes = 0;
        for (const CheckBoxNode* check : checks) {
            if (!check->isVisible())
                continue;
            ++boxes;
            const CRect box = boxIn(check->getTemplateRoot()->findChild(CName("Bg"), 1), menu);
            if (!within(box, room, kPlateRim) || box.top < inkOf(summary, menu).bottom || box.left < lastRight)
                failed += " a box at " + describe(box) + " stands out of the plate, under the summary or on another;";
            if (!goalWordsOf(check)->getDisplayText().empty())
                failed += " a box has words;";
            lastRight = box.right;
        }
        if (boxes != group.size())
            failed += " " + std::to_string(boxes) + " boxes for " + std::to_string(group.size()) + " goals;";
    }
    BaseNode* page = play->upperPanel().getGoalsPage();
    failed +=
        rowsStandWhole(play->upperPanel().getTabGoalChecks(), group, page->findChild(CName("GoalsPlate"), 1), menu);
    for (BaseNode* boxPage : {play->buildList().getBuildGroupPage(), play->buildList().getBuildGroupPageOf(0)}) {
        if (!panel.showGoalsCard(boxPage, true))
            continue;
        const BaseNode* card = panel.getGoalsCard(boxPage);
        CArray<CheckBoxNode*> rows;
        for (const BaseNode* row : card->getChildren())
            if (auto* check = nodeCast<CheckBoxNode>(row->findChild(CName("Check"), 1)))
                rows.push_back(check);
        failed += rowsStandWhole(rows, group, card->findChild(CName("Plate"), 1), menu);
    }
    return failed;
}

// What of the goals (their words and what they stand on) lies over the
// town, between the top bar and the bottom panel; empty when nothing does.
void collectOverTheTown(const BaseNode* node, const BaseNode* menu, std::string& found) {
    frontend::forEachDrawnPart(node, [&](const BaseNode* part, const std::string& name) {
        const CRect box = boxIn(part, menu);
        if (box.top < kBottomPanel && box.bottom > kTopBar)
            found += " " + name + " at " + describe(box);
    });
}

std::string goalsOverTheTown(GGamePlayScene* play) {
    const BaseNode* menu = play->getGameMenu();
    std::string found;
    collectOverTheTown(menu->findChild(CName("UpperPanelBg"), 1), menu, found);
    collectOverTheTown(menu->findChild(CName("UpperPanel"), 1)->findChild(CName("GoalsNode"), 1), menu, found);
    collectOverTheTown(play->upperPanel().getGoalsPage(), menu, found);
    for (BaseNode* page : {play->buildList().getBuildGroupPage(), play->buildList().getBuildGroupPageOf(0)})
        collectOverTheTown(play->upperPanel().getGoalsCard(page), menu, found);
    return found;
}

// A stage's goals stand whole with their progress, and nothing of them
// over the town: a few short ones on the stage plate within the bar, a line
// each; of more or longer ones the plate tells how many are done, a box
// each, ticked as they are done. The information box of the group page
// shows them while it has nothing else to say, and a build page's until an
// entry is pointed at.
TEST_F(PlayScreenAssets, TheGoalsStandWholeOnThePlateOrAreCountedThere) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    listen();
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    GPlayUpperPanel& panel = play->upperPanel();
    const ControlNode* chest = play->getChestButton();
    ASSERT_NE(chest, nullptr);
    const float chestRight = cornerIn(chest, play->getGameMenu()).x + chest->getBounds().x;
    const struct {
        const char* what;
        std::vector<const char*> goals;
        bool big;
        const char* picture;
    } cases[] = {
        {"one goal", {"Build 2 houses"}, false, nullptr},
        {"two short goals", {"Build a shop", "Have 2 houses"}, false, nullptr},
        {"three short goals", {"Have 3 houses", "Earn 29,000", "Build a doctor's"}, false, "PlayHudStagePlateFull"},
        {"three long goals",
         {"Have 2 houses of level 2 or better and a porch on each of them", "Build the railway station",
          "Give 2 houses a porch and a garden and a fence round them"},
         true,
         "PlayHudStagePlate"},
        {"four short goals", {"Have 3 houses", "Earn 29,000", "Build a doctor's", "Give 2 porches"}, true, nullptr},
        {"five goals", {"A", "B", "C", "D", "E"}, true, nullptr},
        {"goals the dictionary words", {"%Obj_Station%", "%Obj_Houses2Level2%", "%Obj_Guests60%"}, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml = R"(<Level><Objectives><ObjectivesGroup Time="300">)";
        for (const char* goal : c.goals)
            xml += std::string(R"(<Objective Type="Gold" Value="60" InfoStr=")") + goal + R"("/>)";
        xml += "</ObjectivesGroup></Objectives></Level>";
        // The level's own stage, which the screen follows from frame to frame.
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
        m_level->configuration->readFromXml(*reader);
        ASSERT_EQ(m_level->configuration->getGroupCount(), 1u);
        panel.layoutGoals();
        panel.updateGoalChecks(true);
        EXPECT_EQ(panel.isBig(), c.big);
        EXPECT_EQ(goalsStandWhole(play, *m_level->configuration->getGroup(0)), "");
        EXPECT_EQ(goalsOverTheTown(play), "");
        for (const CheckBoxNode* check : panel.getPanelGoalChecks()) {
            if (!check->isVisible())
                continue;
            if (!c.big) {
                EXPECT_NE(text(goalWordsOf(check)->getText()).find("(2/60)"), std::string::npos);
            }
            EXPECT_GE(cornerIn(check, play->getGameMenu()).x, chestRight);
        }
        if (c.picture) {
            showActionsPage(play, 4);
            play->buildList().updateBuildGroupPage();
            ASSERT_TRUE(runFor(200));
            expectLooksLikeReference(c.picture);
            showActionsPage(play, 3);
        }
    }

    // The plate counts the goals done as they are done.
    m_level->townHall->addResource(CName("Gold"), 60);
    panel.updateGoalChecks(false);
    EXPECT_EQ(text(panel.getGoalsSummary()->getDisplayText()), "Goals done: 3 of 3");
    for (const CheckBoxNode* check : panel.getPanelGoalChecks())
        EXPECT_EQ(check->isChecked(), check->isVisible());
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// The town's stock and figures stand in the top bar beside their icons,
// each before the icon or the button right of it however many digits it
// has: a figure too wide for its slot is drawn smaller.
TEST_F(PlayScreenAssets, TheBarsFiguresStandBeforeTheIconsRightOfThem) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    const BaseNode* menu = play->getGameMenu();
    const BaseNode* upper = menu->findChild(CName("UpperPanel"), 1);
    ASSERT_NE(upper, nullptr);
    GPlayUpperPanel& panel = play->upperPanel();
    const struct {
        TextNode* figure;
        const char* next;
    } slots[] = {{panel.getMaterialsAmountText(), "GoldIcon"},
                 {panel.getGoldAmountText(), "GoalsButton"},
                 {panel.getGuestsText(), "HappinessIcon"},
                 {panel.getHappinessText(), "GoalsButton"}};
    // Materials and guests run to five digits; gold and happiness, in the
    // narrower slots, to four.
    for (const int value : {35, 1012, 12345}) {
        SCOPED_TRACE(value);
        const int fewer = std::min(value, 9999);
        for (const auto& [resource, amount] : {std::pair{"Materials", value}, std::pair{"Gold", fewer}})
            m_level->townHall->addResource(CName(resource), amount - m_level->townHall->getResource(CName(resource)));
        m_level->guests = value;
        m_level->happiness = fewer;
        panel.updateFigures();
        panel.updateGuestsSign();
        for (const auto& slot : slots) {
            ASSERT_NE(slot.figure, nullptr);
            const BaseNode* next = upper->findChild(CName(slot.next), 1);
            ASSERT_NE(next, nullptr) << slot.next;
            const CRect ink = inkOf(slot.figure, menu);
            const std::string what = text(slot.figure->getDisplayText()) + " at " + describe(ink);
            EXPECT_LE(ink.right, cornerIn(next, menu).x - 1.0f) << what << " runs into " << slot.next;
            EXPECT_GE(ink.top, 0.0f) << what;
            EXPECT_LE(ink.bottom, kTopBar) << what;
            // Still a figure a player reads.
            EXPECT_GE(slot.figure->getFontScale(), 0.5f) << what;
        }
    }
}

// Every stage of every shipped level, in English and in Russian, shows its
// goals whole with their progress where the player reads them, and nothing
// of them over the town; level 1's tutorial tells the player the goals stand
// at the top of the screen, so its stages' goals stand on the plate.
TEST_F(PlayScreenAssets, EveryShippedStageShowsEachGoalWholeWithItsProgress) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    m_level->townHall->addResource(CName("Money"), 123456789 - m_level->townHall->getResource(CName("Money")));
    m_level->income = 1234567.0f;
    for (const char* language : {"assets_en", "assets_ru"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(loadShippedGoalTexts(play, language));
        for (int level = 1; level <= int(kLevelCount); ++level) {
            const std::string xml =
                sourceText("assets/levels/level" + std::to_string(level) + "/LevelConfiguration.xml");
            CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
            m_level->configuration->readFromXml(*reader);
            ASSERT_GT(m_level->configuration->getGroupCount(), 0u) << level;
            for (uint32_t g = 0; g < m_level->configuration->getGroupCount(); ++g) {
                const ObjectivesGroup* group = m_level->configuration->getGroup(g);
                const std::string where = "level " + std::to_string(level) + ", stage " + std::to_string(g + 1);
                play->upperPanel().layoutGoalsFor(group);
                EXPECT_EQ(goalsStandWhole(play, *group), "") << where;
                EXPECT_EQ(goalsOverTheTown(play), "") << where;
                if (level == 1) {
                    EXPECT_FALSE(play->upperPanel().isBig()) << where;
                }
            }
        }
    }
}

namespace {

// Where a text laid out in its node runs out of the room it has: a line
// wider than the node, lines reaching above or below it, or words the lines
// lost. `room` is the screen box the node must keep within, clear of each
// box of `others`. Empty when the text stands whole.
std::string standsWholeIn(const TextNode* line, const CRect& room, const std::vector<const BaseNode*>& others) {
    std::string failed;
    const std::string shown = text(line->getDisplayText());
    if (line->getTextWidth() > line->getBounds().x + 0.5f)
        failed += " a line is wider than its box;";
    const float top = line->getLineTop(0);
    if (top < -0.5f || top + line->getTextHeight() > line->getBounds().y + 0.5f)
        failed += " its lines reach out of its box (" + std::to_string(top) + " + " +
                  std::to_string(line->getTextHeight()) + ");";
    std::string joined;
    for (const CStringW& part : line->getLines())
        joined += text(part);
    auto squeezed = [](std::string s) {
        std::erase(s, ' ');
        return s;
    };
    if (squeezed(joined) != squeezed(shown))
        failed += " its lines hold [" + joined + "];";
    const CRect at = screenBox(line);
    if (at.left < room.left || at.right > room.right || at.top < room.top || at.bottom > room.bottom)
        failed += " its box leaves the page;";
    for (const BaseNode* other : others) {
        const CRect box = screenBox(other);
        if (at.left < box.right && box.left < at.right && at.top < box.bottom && box.top < at.bottom)
            failed += " its box runs under " + std::string(other->getName().str().view()) + ";";
    }
    return failed.empty() ? failed : "[" + shown + "]" + failed;
}

} // namespace

// Every line the build pages and the group page show about the place and
// the entry pointed at, the reasons an entry cannot be built above all, in
// English and in Russian with the shipped fonts: each stands whole in the
// room it has, neither under the information panel nor under the sign
// board, the list or the group buttons.
TEST_F(PlayScreenAssets, EveryReasonTheBuildPagesGiveStandsWholeInItsRoom) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    GBuildingNode* place = m_level->addPlace("BuildingPlace");
    m_level->focused = place;
    GPlayBuildList& lists = play->buildList();
    const CRect panel(0.0f, 584.0f, 1024.0f, 768.0f);
    const GRefusal refusals[] = {GRefusal::None,      GRefusal::Unavailable, GRefusal::NotInLevel,
                                 GRefusal::Damaged,   GRefusal::Unreachable, GRefusal::NoServices,
                                 GRefusal::NoRailway, GRefusal::NoLicence,   GRefusal::Money,
                                 GRefusal::Materials, GRefusal::Gold,        GRefusal::Workers};
    const auto& groups = kBuildListTabs;
    int checked = 0;
    struct {
        const char* language = nullptr;
        int group = 0;
        const GBuildingConfig* type = nullptr;
        GRefusal refusal = GRefusal::None;
        uint32_t length = 0;
    } longest;
    for (const char* language : {"assets_en", "assets_ru"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(loadShippedDictionary(language));
        for (int g = 0; g < 4; ++g) {
            SCOPED_TRACE(groups[g]);
            BaseNode* page = play->getBuildGroupTabs()->getChildren()[uint32_t(g)];
            BaseNode* own = lists.getBuildGroupPageOf(g);
            ASSERT_NE(own, nullptr);
            auto* hint = nodeCast<TextNode>(own->findChild(CName("HintText"), 1));
            ASSERT_NE(hint, nullptr);
            const std::vector<const BaseNode*> others = {own->findChild(CName("InfoPlate"), 1),
                                                         own->findChild(CName("SignBoard"), 1), lists.getBuildList(g)};
            for (const BaseNode* other : others)
                ASSERT_NE(other, nullptr);
            // Every building the group's list can hold, as the tabs name them.
            const CArray<CName>* names = m_tabs->find(CName(groups[g]));
            ASSERT_NE(names, nullptr);
            for (CName name : *names) {
                const GBuildingConfig* type = m_level->objects->findBuilding(name);
                ASSERT_NE(type, nullptr) << name.str().view();
                for (GRefusal refusal : refusals) {
                    m_level->refusal = refusal;
                    lists.updateBuildPageHint(g, page, type, place);
                    EXPECT_EQ(standsWholeIn(hint, panel, others), "");
                    ++checked;
                    if (hint->getDisplayText().length() > longest.length) {
                        longest = {language, g, type, refusal, hint->getDisplayText().length()};
                    }
                }
            }
            m_level->refusal = GRefusal::None;
            lists.updateBuildPageHint(g, page, nullptr, place);
            EXPECT_EQ(standsWholeIn(hint, panel, others), "");
        }
        // The group page: why no list opens at a place out of reach, and
        // what each group holds.
        BaseNode* groupPage = lists.getBuildGroupPage();
        auto* hint = nodeCast<TextNode>(groupPage->findChild(CName("HintText"), 1));
        ASSERT_NE(hint, nullptr);
        std::vector<const BaseNode*> others = {groupPage->findChild(CName("InfoPlate"), 1)};
        for (const char* group : groups)
            others.push_back(groupPage->findChild(CName((std::string(group) + "Button").c_str()), 1));
        for (const BaseNode* other : others)
            ASSERT_NE(other, nullptr);
        for (const bool reachable : {false, true}) {
            place->setReachable(reachable);
            lists.updateBuildGroupHint(nullptr);
            EXPECT_EQ(standsWholeIn(hint, panel, others), "");
        }
        for (size_t i = 1; i < others.size(); ++i) {
            lists.updateBuildGroupHint(const_cast<BaseNode*>(others[i]));
            EXPECT_EQ(standsWholeIn(hint, panel, others), "");
        }
    }
    ASSERT_GT(checked, 0);

    // The longest of them as the player sees it.
    ASSERT_TRUE(loadShippedDictionary(longest.language));
    place->setReachable(true);
    showActionsPage(play, 0);
    play->getBuildGroupTabs()->setActiveTab(longest.group, false);
    ASSERT_TRUE(runFor(400));
    lists.updateBuildListStates(longest.group);
    m_level->refusal = longest.refusal;
    lists.updateBuildPageHint(longest.group, play->getBuildGroupTabs()->getChildren()[uint32_t(longest.group)],
                              longest.type, place);
    ASSERT_TRUE(runFor(400));
    expectLooksLikeReference("PlayHudLongestReason");
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// An empty place chosen: the group buttons, the municipal works with the
// ones of later levels locked, one of them pointed at; the tutorial's
// window with Gertrude and an arrow over it all.
TEST_F(PlayScreenAssets, TheBuildPagesOverTheLevelLookLikeTheirReferences) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    listen();
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(text(play->upperPanel().getMoneyCounter()->getText()), "12,500");
    GBuildingNode* place = m_level->addPlace("BuildingPlace");
    m_level->focused = place;
    showActionsPage(play, 4);
    play->buildList().updateBuildGroupPage();
    play->buildList().updateBuildGroupHint(nullptr);
    ASSERT_TRUE(runFor(400));
    expectLooksLikeReference("PlayHudGroups");
    // The pointer over a group button lights it up.
    CRefHandle<CPixelImage> resting(screenshot());
    BaseNode* shops = play->buildList().getBuildGroupPage()->findChild(CName("CommercialButton"), 1);
    ASSERT_NE(shops, nullptr);
    ASSERT_TRUE(moveTo(middleOf(shops)));
    ASSERT_TRUE(runFor(300));
    CRefHandle<CPixelImage> hovered(screenshot());
    EXPECT_GT(sceneflow::differingPixels(*resting, *hovered, 12), 300u) << "the button lights up under the pointer";
    expectLooksLikeReference("PlayHudGroupHover");
    ASSERT_TRUE(moveTo(CVector2di(500, 300)));

    showActionsPage(play, 0);
    play->getBuildGroupTabs()->setActiveTab(3, false);
    ASSERT_TRUE(runFor(400));
    play->buildList().updateBuildListStates(3);
    BaseNode* page = play->getBuildGroupTabs()->getChildren()[3];
    const GBuildingConfig* mill = m_level->objects->findBuilding(CName("LumberMill1"));
    ASSERT_NE(mill, nullptr);
    play->buildList().updateBuildPageHint(3, page, mill, place);
    ASSERT_TRUE(runFor(400));
    auto* lockedEntry = nodeCast<GLockButton>(play->buildList().getBuildList(3)->getElement(1));
    ASSERT_NE(lockedEntry, nullptr);
    expectLooksLikeReference("PlayHudBuildList");
    // The pointer on the first home: what it costs pops up under it, slid
    // along to stay on the screen, and leaves the entries beside it and the
    // list's title in sight.
    {
        play->getBuildGroupTabs()->setActiveTab(0, false);
        play->buildList().updateBuildListStates(0);
        ASSERT_TRUE(runFor(400));
        ListNode* list = play->buildList().getBuildList(0);
        BaseNode* entry = list->getElement(0);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(moveTo(middleOf(entry)));
        ASSERT_TRUE(runFor(400));
        GHintNode* hint = play->costHint().getGameHint();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->getArrowKind(), GHintNode::ArrowUp);
        expectLooksLikeReference("PlayHudBuildCost");

        // The information panel tells what the home is and does, as the
        // building page does for a building, and the popup covers none of
        // the page's words.
        BaseNode* page = play->buildList().getBuildGroupPageOf(0);
        ASSERT_NE(page, nullptr);
        const auto* info = nodeCast<GBuildingInfoNode>(page->findChild(CName("BuildingInfoNode"), 1));
        ASSERT_NE(info, nullptr);
        const auto* name = nodeCast<TextNode>(info->findChild(CName("BuildingName"), 1));
        const auto* description = nodeCast<TextNode>(info->findChild(CName("Description"), 1));
        ASSERT_NE(name, nullptr);
        ASSERT_NE(description, nullptr);
        const GBuildingConfig* cottage = m_level->objects->findBuilding(CName("Apartment1"));
        ASSERT_NE(cottage, nullptr);
        EXPECT_TRUE(info->isVisible());
        EXPECT_EQ(text(name->getDisplayText()),
                  text(CEngineManagers::instance().getDictionary()->get(cottage->DisplayName)));
        EXPECT_TRUE(description->isVisible());
        EXPECT_FALSE(text(description->getDisplayText()).empty());
        auto shown = [](const BaseNode* node) {
            for (; node; node = node->getParent())
                if (!node->isVisible())
                    return false;
            return true;
        };
        ASSERT_NE(hint->getRowsHolder(), nullptr);
        std::vector<const TextNode*> words;
        std::function<void(const BaseNode*)> collect = [&](const BaseNode* node) {
            if (const auto* line = nodeCast<TextNode>(node); line && shown(line) && !line->getDisplayText().empty())
                words.push_back(line);
            for (const BaseNode* below : node->getChildren())
                collect(below);
        };
        collect(page);
        ASSERT_FALSE(words.empty());
        for (const BaseNode* row : hint->getRowsHolder()->getChildren()) {
            const CRect popup = screenBox(row);
            for (const TextNode* line : words) {
                const CRect at = screenBox(line);
                EXPECT_TRUE(popup.bottom <= at.top || at.bottom <= popup.top || popup.right <= at.left ||
                            at.right <= popup.left)
                    << text(line->getDisplayText());
            }
        }

        // Off the entry, the page shows what it showed before.
        ASSERT_TRUE(moveTo(CVector2di(500, 300)));
        EXPECT_FALSE(info->isVisible());
        const auto* tip = nodeCast<TextNode>(page->findChild(CName("LabelText"), 1));
        ASSERT_NE(tip, nullptr);
        EXPECT_TRUE(tip->isVisible());
        play->getBuildGroupTabs()->setActiveTab(3, false);
        ASSERT_TRUE(runFor(400));
    }

    // The tutorial's first words, Gertrude beside them, the arrow at the list.
    m_tutorial.reset(
        new GTutorialController(play->findChild(CName("Scene"), 1), m_templates, m_game->getContentManager()));
    const char* tutorial = R"(<Tutorial><Hint Gertruda="true"><Text Value="%Tut1_BuildCottage%"/>
        <Position Value="320;330"/><Arrows><Arrow Position="240;560" Rotation="90"/></Arrows>
        <Actions><Action Type="MouseClick"/></Actions></Hint></Tutorial>)";
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(tutorial, std::strlen(tutorial)));
    ASSERT_TRUE(m_tutorial->load(*reader, nullptr));
    m_tutorial->start(0);
    ASSERT_TRUE(runFor(600));
    expectLooksLikeReference("PlayHudTutorial");
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// Every word the guide says in the shipped tutorials (the levels', the
// map's and the town hall's), in both languages with the shipped font,
// stands whole in her window's box, above the link that skips the
// tutorial.
TEST_F(PlayScreenAssets, EveryGuideTextStandsWholeAboveTheSkipLink) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    m_tutorial.reset(
        new GTutorialController(play->findChild(CName("Scene"), 1), m_templates, m_game->getContentManager()));
    BaseNode* window = m_tutorial->getWindow();
    ASSERT_NE(window, nullptr);
    auto* words = nodeCast<TextNode>(window->findChild(CName("Text"), 1));
    const BaseNode* skip = window->findChild(CName("SkipTutorialButton"), 1);
    ASSERT_TRUE(words && skip);
    ASSERT_LE(words->getPosition().y + words->getBounds().y, skip->getPosition().y) << "the box ends above the link";

    std::set<std::string> keys;
    for (const char* folder : {"assets/levels", "assets/scenes"}) {
        for (const auto& entry : fs::recursive_directory_iterator(sceneflow::kSourceFolder / folder)) {
            if (!entry.is_regular_file() || entry.file_size() > 200000)
                continue;
            const std::vector<uint8_t> bytes = readAllBytes(entry.path());
            const std::string file(bytes.begin(), bytes.end());
            if (file.find("<Tutorial") == std::string::npos)
                continue;
            const std::string mark = "<Text Value=\"%";
            for (size_t at = file.find(mark); at != std::string::npos; at = file.find(mark, at + 1)) {
                const size_t from = at + mark.size();
                const size_t end = file.find('%', from);
                if (end != std::string::npos)
                    keys.insert(file.substr(from, end - from));
            }
        }
    }
    ASSERT_GT(keys.size(), 40u) << "the tutorials were found";
    for (const char* language : {"assets_en", "assets_ru"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(loadShippedDictionary(language));
        for (const std::string& key : keys) {
            words->setText(CStringW());
            words->setText(CStringW(u"%") + CStringW(CString(key.c_str())) + u"%");
            EXPECT_LE(words->getTextHeight(), words->getBounds().y + 0.5f)
                << key << " (" << words->getTextHeight() << " of " << words->getBounds().y
                << "): " << text(words->getDisplayText());
            EXPECT_LE(words->getTextWidth(), words->getBounds().x + 0.5f) << key;
        }
    }
    ASSERT_TRUE(loadShippedDictionary("assets_en"));
}

// A home chosen: its buttons and its figures; the cost of improving it in
// the popup; a townsperson asking for help; the goals page.
TEST_F(PlayScreenAssets, TheBuildingAndGoalsPagesLookLikeTheirReferences) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    listen();
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    m_level->focused = m_level->addPlace("Apartment1");
    showActionsPage(play, 2);
    play->buildingPage().updateBuildingPage();
    play->buildingPage().updateBuildingTabHint(nullptr);
    m_level->questText = CStringW(u"%Tut1_ClearTree%");
    m_level->questTime = 3000;
    play->showQuestCharacter(m_level->addPlace("FallenTree1"));
    GHintNode* hint = play->costHint().getGameHint();
    ASSERT_NE(hint, nullptr);
    GResourceMap costs;
    costs[CName("Money")] = 4000;
    costs[CName("Materials")] = 40;
    costs[CName("Workers")] = 2;
    GResourceMap produce;
    const HintLevel hintLevel(*m_level->getPlayTownHall());
    ASSERT_TRUE(hint->setCosts(&hintLevel, costs, produce, false));
    BaseNode* upgrade = play->buildingPage()
                            .getBuildingPage()
                            ->findChild(CName("HotelButtonsNode"), 1)
                            ->findChild(CName("UpgradeButton"), 1);
    ASSERT_NE(upgrade, nullptr);
    hint->showAt(upgrade, upgrade->getBounds(), play->getGameMenu());
    play->costHint().show();
    ASSERT_TRUE(runFor(600));
    expectLooksLikeReference("PlayHudBuildingPage");

    play->costHint().hide();
    play->hideQuestCharacter();
    m_level->focused = nullptr;
    showActionsPage(play, 3);
    ASSERT_TRUE(runFor(400));
    expectLooksLikeReference("PlayHudGoalsPage");
    // The level's number stands a space after its caption in each language.
    auto* caption = nodeCast<TextNode>(play->upperPanel().getGoalsPage()->findChild(CName("LevelNumberCaption"), 1));
    const TextNode* number =
        nodeCast<TextNode>(play->upperPanel().getGoalsPage()->findChild(CName("LevelNumberText"), 1));
    ASSERT_TRUE(caption && number);
    for (const char* language : {"assets_ru", "assets_en"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(loadShippedDictionary(language));
        caption->setText(CStringW());
        caption->setText(CStringW(u"%GamePlay_LevelCaption%"));
        play->upperPanel().updateGoalsPageTexts();
        const float captionEnd = caption->getPosition().x + caption->getTextWidth();
        EXPECT_GE(number->getPosition().x, captionEnd + 6.0f) << text(caption->getDisplayText());
        EXPECT_LE(number->getPosition().x, captionEnd + 14.0f) << text(caption->getDisplayText());
    }
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// A house going up: the title over the bar and what the workers do under
// it. Pointing at the abort button tells what the button does in the line
// under the bar, the title left in sight; pointing away brings the workers'
// line back.
TEST_F(PlayScreenAssets, PointingAtTheAbortButtonTellsWhatItDoesWithoutCoveringTheTitle) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    listen();
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    GBuildingNode* house = m_level->addPlace("Apartment1");
    house->setTask(GBuildingNode::TaskBuild, nullptr);
    m_level->focused = house;
    showActionsPage(play, 2);
    play->buildingPage().updateBuildingPage();
    play->buildingPage().updateBuildingTabHint(nullptr);
    ASSERT_TRUE(runFor(400));
    BaseNode* progress = play->buildingPage().getProgressNode();
    auto* title = nodeCast<TextNode>(progress->findChild(CName("Text"), 1));
    auto* abort = nodeCast<ControlNode>(progress->findChild(CName("AbortButton"), 1));
    ASSERT_NE(title, nullptr);
    ASSERT_NE(abort, nullptr);
    ASSERT_TRUE(abort->isVisible());
    const std::string building = text(title->getText());
    EXPECT_FALSE(building.empty());

    // The page's lines the player can read, as "text" by where they stand.
    auto shownLineSaying = [&](const char* words) -> const TextNode* {
        for (const TextNode* line :
             {play->buildingPage().getBuildingHintText(), play->buildingPage().getProgressHintText()}) {
            if (frontend::shownWithItsHolders(line) && text(line->getText()) == words)
                return line;
        }
        return nullptr;
    };
    const std::string working =
        text(CEngineManagers::instance().getDictionary()->get(CString("InProgress_BuildingHint")));
    EXPECT_NE(shownLineSaying(working.c_str()), nullptr) << "what the workers do";

    ASSERT_TRUE(moveTo(middleOf(abort)));
    ASSERT_TRUE(runFor(300));
    const TextNode* cancel = shownLineSaying("%CancelBtn%");
    ASSERT_NE(cancel, nullptr) << "the abort button's hint";
    const CRect hint = screenBox(cancel);
    const CRect heading = screenBox(title);
    EXPECT_TRUE(hint.bottom <= heading.top || heading.bottom <= hint.top || hint.right <= heading.left ||
                heading.right <= hint.left)
        << "the hint stands clear of the title";
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(text(title->getText()), building);
    expectLooksLikeReference("PlayHudAbortHint");

    ASSERT_TRUE(moveTo(CVector2di(500, 300)));
    ASSERT_TRUE(runFor(300));
    EXPECT_EQ(shownLineSaying("%CancelBtn%"), nullptr);
    EXPECT_NE(shownLineSaying(working.c_str()), nullptr) << "the workers' line again";
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// What the workers do is told by what stood on the place: a building going
// up on an empty place is built, a second level the build lists offer among
// them; one going up where the line's lower level stood is improved. And a
// house that breaks under the pointer resting on Improve speaks of what its
// page now shows, no longer of the Improve it hid.
TEST_F(PlayScreenAssets, TheWorkersLineSaysBuiltOnAnEmptyPlaceAndImprovedWhereABuildingStood) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    listen();
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    const struct {
        const char* before;
        const char* after;
        const char* title;
    } cases[] = {
        {"BuildingPlace", "Apartment1", "InProgress_Building"},
        {"BuildingPlace", "Shop2", "InProgress_Building"},
        {"Shop1", "Shop2", "InProgress_Upgrade"},
        {"Apartment1", "Apartment2", "InProgress_Upgrade"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(std::string(each.before) + " to " + each.after);
        GBuildingNode* place = m_level->addPlace(each.before);
        GBuildingConfig* next = m_level->objects->findBuilding(CName(each.after));
        ASSERT_NE(next, nullptr);
        place->setType(next, false, false);
        place->setTask(GBuildingNode::TaskBuild, nullptr);
        CStringW title;
        CStringW hint;
        play->buildingPage().getTaskTexts(place, title, hint);
        EXPECT_EQ(text(title), text(CEngineManagers::instance().getDictionary()->get(CString(each.title))));
    }

    GBuildingNode* house = m_level->addPlace("Apartment1");
    m_level->focused = house;
    showActionsPage(play, 2);
    play->buildingPage().updateBuildingPage();
    ASSERT_TRUE(runFor(300));
    auto* improve = nodeCast<ControlNode>(play->buildingPage()
                                              .getBuildingPage()
                                              ->findChild(CName("HotelButtonsNode"), 1)
                                              ->findChild(CName("UpgradeButton"), 1));
    ASSERT_TRUE(improve && improve->isVisible());
    ASSERT_TRUE(moveTo(middleOf(improve)));
    ASSERT_TRUE(runFor(300));
    house->setDamageState(GBuildingNode::DamageBroken, true);
    play->buildingPage().updateBuildingPage();
    ASSERT_TRUE(runFor(300));
    ASSERT_FALSE(improve->isVisible()) << "a broken house's page shows Repair";
    // The pointer rests where it was, but the hidden Improve is no longer
    // pointed at; nor does the page speak of it when handed it all the same.
    EXPECT_EQ(play->getHoveredControl(), nullptr);
    EXPECT_FALSE(improve->isHovered());
    play->buildingPage().updateBuildingTabHint(improve);
    // The page's own line, and the house's own record beside it.
    EXPECT_EQ(text(play->buildingPage().getBuildingHintText()->getText()), "%Hint_BuildingTab%")
        << "the hidden Improve still speaks";
    EXPECT_EQ(play->buildingPage().getHoveredUpgrade(), nullptr);
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// The serve areas in force while a feature runs are those by which the
// building serves: the building's own when the feature uses them (the
// saloon's dance), none when the feature has none of its own. A focused
// building that serves nobody yet keeps the serve marks of the level up
// exactly when it has areas in force, and its panel speaks of served guests
// exactly then.
TEST_F(PlayScreenAssets, OneRuleTellsTheServeAreasInForceToTheMarksAndThePanel) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    m_level->addObjects(R"(<ObjectsConfiguration><Building><Type Value="Commercial"/><Name Value="Stall1"/>
        <Level Value="1"/><ServeName Value="Leisure"/><ServeArea Name="Leisure"><Area Value="1,0"/></ServeArea>
        <ActiveFeature Type="IncomePercent"><FeatureName Value="Show"/><RechargeTime Value="1000"/></ActiveFeature>
        </Building></ObjectsConfiguration>)");
    auto* panel =
        nodeCast<GBuildingInfoNode>(play->buildingPage().getBuildingPage()->findChild(CName("BuildingInfoNode"), 1));
    ASSERT_NE(panel, nullptr);
    const struct {
        const char* what;
        const char* type;
        bool inForce;
    } cases[] = {
        {"a feature that uses the building's areas", "Saloon1", true},
        {"a feature without areas of its own", "Stall1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A home with its look (and its serve mark) far from the shop.
        GBuildingNode* home = m_level->addPlace("Apartment1");
        home->setSceneManager(m_game->getSceneManager(), m_level.get());
        home->setTemplateName(CName("Apartment1"));
        ASSERT_NE(home->getServeAreaMarker(), nullptr);
        (void)m_level->addPlace("BuildingPlace");
        GBuildingNode* shop = m_level->addPlace(c.type);
        GActiveFeatureList* features = shop->getFeatures();
        ASSERT_NE(features, nullptr);
        features->updateAll(60000, true);
        features->activate(0);
        ASSERT_NE(features->findActive(), nullptr);
        m_level->focused = shop;

        home->showServeAreaMarker(true);
        CArray<IPlayBuilding*> served;
        play->markServedPlaces(served, nullptr, nullptr);
        EXPECT_TRUE(served.empty());
        EXPECT_EQ(home->isServeAreaMarkerShown(), c.inForce) << "the marks";
        play->fillBuildingInfo(panel, shop->getType(), shop, nullptr);
        EXPECT_EQ(panel->isLineShown(GBuildingInfoNode::ServedGuests), c.inForce) << "the served guests";
    }
}

// Pointing at a unique upgrade fills the building's panel with the figures
// the upgrade gives once built, and leaves the building as it was: a house
// beside a shop that raises its income, with each upgrade the shipped
// catalogue offers the house, and a shop with its own.
TEST_F(PlayScreenAssets, AUniqueUpgradesPreviewShowsWhatItGivesAndLeavesTheBuildingAsItWas) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    auto* panel =
        nodeCast<GBuildingInfoNode>(play->buildingPage().getBuildingPage()->findChild(CName("BuildingInfoNode"), 1));
    ASSERT_NE(panel, nullptr);
    const struct {
        const char* what;
        bool onTheShop;
        const char* upgrade;
        const char* button;
    } cases[] = {
        {"an income upgrade of the house", false, "Up1", "UniqUp1Button"},
        {"a guests upgrade of the house", false, "Up2", "UniqUp2Button"},
        {"an upgrade of the shop", true, "Up1", "UniqUp1Button"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GBuildingNode* house = m_level->addPlace("Apartment3");
        GBuildingNode* shop = m_level->addPlace("Shop1");
        const auto recount = [&] {
            for (GBuildingNode* each : {house, shop})
                each->updateServiceBonuses();
        };
        recount();
        ASSERT_GT(house->getIncomeBonusPercent(), 0) << "the shop raises the house's income";
        GBuildingNode* place = c.onTheShop ? shop : house;
        m_level->focused = place;
        const GUniqUpgradeConfig* upgrade = m_level->objects->findUniqUpgrade(CName(c.upgrade), place->getType()->Name);
        ASSERT_NE(upgrade, nullptr);
        const float income = place->getIncome();
        const int guests = place->getGuests();
        const int bonus = place->getIncomeBonusPercent();
        play->fillBuildingInfo(panel, place->getType(), place, nullptr);
        const std::string before = text(panel->getLineText(GBuildingInfoNode::Income)) + " / " +
                                   text(panel->getLineText(GBuildingInfoNode::Guests));

        CRefHandle<ControlNode> button(new ButtonNode(CObjectName(), nullptr, nullptr));
        button->setName(CName(c.button));
        play->buildingPage().updateUniqueUpgradeHint(button.get(), upgrade);
        const std::string previewed = text(panel->getLineText(GBuildingInfoNode::Income)) + " / " +
                                      text(panel->getLineText(GBuildingInfoNode::Guests));
        EXPECT_FALSE(place->hasUniqueUpgrade(CName()));
        EXPECT_EQ(place->getUpgradeIncomeBonus(), 0);
        EXPECT_EQ(place->getUpgradeGuestsBonus(), 0);
        EXPECT_EQ(place->getIncome(), income);
        EXPECT_EQ(place->getGuests(), guests);
        EXPECT_EQ(place->getIncomeBonusPercent(), bonus);
        if (!c.onTheShop) {
            EXPECT_NE(previewed, before) << "the house gains by its upgrade";
        }

        // Built, as the upgrade's task leaves the place and the level counts
        // it after.
        place->applyUniqueUpgrade(upgrade);
        recount();
        play->fillBuildingInfo(panel, place->getType(), place, nullptr);
        EXPECT_EQ(text(panel->getLineText(GBuildingInfoNode::Income)) + " / " +
                      text(panel->getLineText(GBuildingInfoNode::Guests)),
                  previewed);
    }
}

// While the pointer rests on a house's Pull down, the page refreshed (as a
// game message refreshes it) shows the house as it is: a unique upgrade's
// figures show only while its own button is pointed at.
TEST_F(PlayScreenAssets, ThePageRefreshedUnderPullDownPreviewsNoUniqueUpgrade) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    BaseNode* page = play->buildingPage().getBuildingPage();
    auto* panel = nodeCast<GBuildingInfoNode>(page->findChild(CName("BuildingInfoNode"), 1));
    auto* destroy =
        nodeCast<ControlNode>(page->findChild(CName("HotelButtonsNode"), 1)->findChild(CName("DestroyButton"), 1));
    ASSERT_TRUE(panel && destroy);
    GBuildingNode* house = m_level->addPlace("Apartment3");
    GBuildingNode* shop = m_level->addPlace("Shop1");
    for (GBuildingNode* each : {house, shop})
        each->updateServiceBonuses();
    ASSERT_NE(m_level->objects->findUniqUpgrade(CName("Up2"), house->getType()->Name), nullptr);
    m_level->focused = house;
    play->getActionsTabs()->setActiveTab(2, false);
    play->fillBuildingInfo(panel, house->getType(), house, nullptr);
    const std::string asItIs = text(panel->getLineText(GBuildingInfoNode::Income)) + " / " +
                               text(panel->getLineText(GBuildingInfoNode::Guests));
    play->setHoveredControl(destroy);
    play->refreshCurrentTab();
    EXPECT_EQ(text(panel->getLineText(GBuildingInfoNode::Income)) + " / " +
                  text(panel->getLineText(GBuildingInfoNode::Guests)),
              asItIs);
    play->setHoveredControl(nullptr);
}

// The objectives of level 1 over the play screen, then the pause menu.
TEST_F(PlayScreenAssets, TheObjectivesAndTheInGameMenuLookLikeTheirReferences) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    listen();
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    m_level->focused = nullptr;
    showActionsPage(play, 3);
    CContentManager* content = m_game->getContentManager();
    CRefHandle<IContent> objectives(
        content->load(ContentTypeSceneNode, CStringW(u"scenes/LevelObjectivesScene.mscn"), false));
    auto* window = nodeCast<GLevelObjectivesScene>(dynamic_cast<BaseNode*>(objectives.get()));
    ASSERT_NE(window, nullptr);
    Objectives level;
    window->setLevelScene(&level);
    ASSERT_TRUE(play->navigateTo(window, true));
    ASSERT_TRUE(settleOn("LevelObjectivesScene", 400));
    expectLooksLikeReference("LevelObjectivesScene");
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene"));

    CRefHandle<IContent> pause(content->load(ContentTypeSceneNode, CStringW(u"scenes/InGameMenuScene.mscn"), false));
    auto* menu = nodeCast<GInGameMenuScene>(dynamic_cast<BaseNode*>(pause.get()));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(play->navigateTo(menu, true));
    ASSERT_TRUE(settleOn("InGameMenuScene", 400));
    expectLooksLikeReference("InGameMenuScene");
    // Resume returns to the level.
    ASSERT_TRUE(click("ResumeButton"));
    ASSERT_TRUE(settleOn("GamePlayScene"));
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// Whatever cannot be chosen in the lists of the head-up display looks so,
// the first entry (the list's selected one) as well as the others: the
// worker offers the town cannot pay, the orders of a workshop and of the
// gold mine it cannot afford, the goods of a train it can neither pay nor
// deliver, and the buildings it cannot put up.
TEST_F(PlayScreenAssets, NoEntryOfTheHudListsThatCannotBeChosenLooksAsIfItCould) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    m_level->affordable = false;
    m_level->configuration->InitWorkersLimit = 8;
    m_level->townHall->setType(m_level->objects->findBuilding(CName("MajorOffice1")), false, false);
    m_level->townHall->setReachable(true);
    std::vector<std::pair<std::string, ListNode*>> lists;

    m_level->focused = m_level->townHall.get();
    showActionsPage(play, 1);
    play->getResourcesTabs()->setActiveTab(1, false);
    play->workersPage().fillWorkersList();
    play->workersPage().updateWorkersList();
    lists.emplace_back("workers", play->workersPage().getWorkersList());

    m_level->focused = m_level->addPlace("LumberMill1");
    play->getResourcesTabs()->setActiveTab(0, false);
    play->productionLists().fillMaterialsList();
    play->productionLists().updateMaterialsList();
    lists.emplace_back("materials", play->productionLists().getMaterialsList());

    m_level->focused = m_level->addPlace("GoldenMine1");
    play->getResourcesTabs()->setActiveTab(2, false);
    play->productionLists().fillGoldList();
    play->productionLists().refreshGoldTab();
    lists.emplace_back("gold", play->productionLists().getGoldList());

    GBuildingNode* station = m_level->addPlace("RailRoadStation1");
    m_level->focused = station;
    CRefHandle<StandingTrain> train(new StandingTrain);
    station->onTrainAssigned(train.get());
    station->onTrainArrived(train.get());
    const IPlayTrain::Offer offers[] = {
        {false, false, CName("Materials"), 25, 23000, CName("Game_StationBuyMaterials25")},
        {false, false, CName("Gold"), 1, 16000, CName("Game_StationBuyGold1")},
        {true, false, CName("Materials"), 100, 6000, CName("Game_StationSellMaterials10")},
        {true, false, CName("Gold"), 3, 32000, CName("Game_StationSellGold3")},
    };
    for (const IPlayTrain::Offer& offer : offers)
        train->offers.push_back(offer);
    showActionsPage(play, 5);
    play->stationTab().updateStationPage();
    for (const char* name : {"BuyList", "SellList"})
        lists.emplace_back(name, nodeCast<ListNode>(play->stationTab().getStationPage()->findChild(CName(name), 1)));

    m_level->focused = m_level->addPlace("BuildingPlace");
    showActionsPage(play, 0);
    for (int group = 0; group < 4; ++group) {
        play->buildList().updateBuildListStates(group);
        lists.emplace_back("build group " + std::to_string(group), play->buildList().getBuildList(group));
    }
    ASSERT_TRUE(runFor(400));

    for (const auto& [what, list] : lists) {
        SCOPED_TRACE(what);
        ASSERT_NE(list, nullptr);
        int disabled = 0;
        for (int32_t i = 0; i < list->getElementsCount(); ++i) {
            const auto* entry = nodeCast<ControlNode>(list->getElement(i));
            if (!entry || !entry->isVisible() || entry->isEnabled())
                continue;
            ++disabled;
            EXPECT_EQ(enabledLookIn(entry), "") << "entry " << i;
        }
        EXPECT_GT(disabled, 0) << "nothing here can be chosen";
    }
}

// The town hall chosen: its worker offers. The railway station with a train
// standing: what it sells and what it buys.
TEST_F(PlayScreenAssets, TheWorkersAndStationPagesLookLikeTheirReferences) {
    ASSERT_NO_FATAL_FAILURE(startGame());
    listen();
    GGamePlayScene* play = showPlayScreen();
    ASSERT_NE(play, nullptr);
    ASSERT_FALSE(m_level->configuration->getWorkerOffers().empty());
    m_level->configuration->InitWorkersLimit = 8;
    m_level->townHall->setType(m_level->objects->findBuilding(CName("MajorOffice1")), false, false);
    m_level->townHall->setReachable(true);
    m_level->focused = m_level->townHall.get();
    showActionsPage(play, 1);
    play->getResourcesTabs()->setActiveTab(1, false);
    play->workersPage().fillWorkersList();
    play->workersPage().updateWorkersList();
    play->workersPage().updateWorkersHint(nullptr, false);
    ASSERT_TRUE(runFor(400));
    EXPECT_GT(play->workersPage().getWorkersList()->getItemsCount(), 0);
    expectLooksLikeReference("PlayHudWorkers");

    GBuildingNode* station = m_level->addPlace("RailRoadStation1");
    m_level->focused = station;
    CRefHandle<StandingTrain> train(new StandingTrain);
    station->onTrainAssigned(train.get());
    station->onTrainArrived(train.get());
    const IPlayTrain::Offer offers[] = {
        {false, false, CName("Materials"), 10, 10500, CName("Game_StationBuyMaterials10")},
        {false, false, CName("Materials"), 25, 23000, CName("Game_StationBuyMaterials25")},
        {false, false, CName("Gold"), 1, 16000, CName("Game_StationBuyGold1")},
        {true, false, CName("Materials"), 10, 6000, CName("Game_StationSellMaterials10")},
        {true, false, CName("Gold"), 10, 125000, CName("Game_StationSellGold3")},
    };
    for (const IPlayTrain::Offer& offer : offers)
        train->offers.push_back(offer);
    showActionsPage(play, 5);
    play->stationTab().updateStationPage();
    ASSERT_TRUE(runFor(400));
    expectLooksLikeReference("PlayHudStation");
    // Every figure on an offer's tile keeps clear of the tile's rim: the long
    // ones ($125,000) are drawn smaller, the short ones ("10", "$6,000") keep
    // their size.
    for (ListNode* list : {play->workersPage().getWorkersList(),
                           nodeCast<ListNode>(play->stationTab().getStationPage()->findChild(CName("SellList"), 1))}) {
        ASSERT_NE(list, nullptr);
        for (int32_t i = 0; i < list->getElementsCount(); ++i) {
            const BaseNode* entry = list->getElement(i);
            if (!entry || !entry->isVisible())
                continue;
            for (const BaseNode* part : entry->getChildren())
                if (const auto* words = nodeCast<TextNode>(part)) {
                    SCOPED_TRACE(text(words->getText()));
                    EXPECT_LE(words->getTextWidth(),
                              std::min(words->getBounds().x, entry->getBounds().x - 16.0f) + 0.01f);
                    if (words->getText().length() <= 6) {
                        EXPECT_EQ(words->getFontScale(), 1.0f);
                    }
                }
        }
    }
    EXPECT_EQ(warnings(), std::vector<std::string>());
}
