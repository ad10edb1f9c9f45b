// The game's own play screen over the fixture level of the world's tests, as
// a player meets it: the real game run headless on its own assets, the
// fixture level in place of the first one, the loading screen, the level's
// objectives window and its OK, then the HUD over the town whose clock runs,
// drawn through the OpenGL driver and compared with its reference picture
// (BM_UPDATE_REFERENCES=1 writes it anew; look at it before committing it).

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/SceneManager.h"
#include "game/app/GBaseSceneNode.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GGameLevelScene.h"
#include "tests/game/play/FixtureLevelRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using frontend::narrow;

namespace {

// The visible text of the control `name` under `parent`, one level deep.
std::string shownText(const BaseNode* parent, const char* name) {
    const auto* text = parent ? nodeCast<TextNode>(const_cast<BaseNode*>(parent->findChild(CName(name), 1))) : nullptr;
    return text && text->isVisible() ? narrow(text->getText()) : std::string();
}

class PlayHudOverLevel : public frontend::FixtureLevelRun {
protected:
    void SetUp() override {
        FixtureLevelRun::SetUp();
        // A station stands by the railway and a shop by the road; the
        // houses of the first objectives group are the player's to build.
        ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(1, 1, {{"Place1", "RailRoadStation1"}, {"Place10", "Shop1"}}));
    }
};

} // namespace

TEST_F(PlayHudOverLevel, TheGamesPlayScreenOverTheFixtureLevelLooksLikeItsReference) {
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    CProfileManager* profiles = game->getEngine()->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Ada")));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    CProfileParameters* player = profiles->getActiveProfile();
    player->setBool("PlayFirstComics", false);
    player->setInt("LevelIndex", 0);
    player->setBool("ShowTutorialOn", false);
    player->setBool("ShowTipsOn", false);
    ASSERT_TRUE(player->save());
    ASSERT_TRUE(settleOn("MainMenuScene"));
    listen();

    // The first level, loaded as the map's Play loads it.
    auto* menu = nodeCast<GBaseSceneNode>(m_game->getSceneManager()->getCurrentScene());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->goToIntro(IntroLevel, CStringW(), 0));
    ASSERT_TRUE(settleOn("LevelObjectivesScene", 500));
    ASSERT_TRUE(click("OkButton"));
    ASSERT_TRUE(settleOn("GamePlayScene", 0));
    GGamePlayScene* screen = play();
    ASSERT_NE(screen, nullptr);
    GGameLevelScene* level = nodeCast<GGameLevelScene>(screen->getLevelScene());
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isObjectivesActive());
    EXPECT_EQ(level->getGroupIndex(), 0);
    // The money counter has come up to the town's money.
    ASSERT_TRUE(runUntil([&] { return !screen->upperPanel().getMoneyCounter()->isCounting(); }));
    ASSERT_TRUE(runFor(1000));

    // What the player reads: the money, the first group's goal, and the
    // goals page below the town.
    EXPECT_EQ(narrow(screen->upperPanel().getMoneyCounter()->getText()), "50,000");
    EXPECT_EQ(narrow(screen->upperPanel().getMaterialsAmountText()->getText()), "25");
    ASSERT_FALSE(screen->upperPanel().getPanelGoalChecks().empty());
    EXPECT_TRUE(screen->upperPanel().getPanelGoalChecks()[0]->isVisible());
    // The stage plate and the goals page keep the key; their text nodes
    // translate it.
    EXPECT_EQ(narrow(screen->upperPanel().getPanelGoalChecks()[0]->getText()), "%Obj_Houses1% (0/1)");
    ASSERT_FALSE(screen->upperPanel().getTabGoalChecks().empty());
    EXPECT_EQ(narrow(screen->upperPanel().getTabGoalChecks()[0]->getText()), "%Obj_Houses1% (0/1)");
    EXPECT_FALSE(screen->upperPanel().getPanelGoalChecks()[1]->isVisible());
    EXPECT_EQ(screen->getActionsTabs()->getActiveTab(), 3);
    EXPECT_EQ(shownText(screen->upperPanel().getGoalsPage(), "MoneyText"), "Money: $50,000");
    expectLooksLikeReference("PlayHudOverLevelReference");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}
