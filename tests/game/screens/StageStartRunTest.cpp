// A new stage begins while the town runs: the real game, headless on its own
// assets, plays each level up to its second stage with the automatic player
// (which clicks nothing on the screen), then the player waits without a
// click. The new stage's number and goals show as its clock starts, and the
// level's clock, its day and the rent go on. Every level is played
// with the tutorial off, and with its tutorial skipped at each of its hints
// (the first level's tutorial followed by mouse up to the hint skipped); the
// tenth level's hiring stage also has its guide's word clicked away. The
// other levels' tutorials are the guide's tips: each tip, as it shows before
// its skip, covers nothing drawn of the town nor the stage's goals. Then
// every place by the road a stage brings answers a click where it shows.

#include "engine/content/CProfileParameters.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CRect.h"
#include "engine/core/CVector2di.h"
#include "engine/core/CVector3d.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/BaseListNode.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GBaseSceneNode.h"
#include "game/app/GIntroScene.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GAmountObjectives.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/GObjective.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/nodes/GLockButton.h"
#include "game/play/GGamePlayScene.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayStationTab.h"
#include "game/play/GPlayUpperPanel.h"
#include "game/play/GTutorialController.h"
#include "game/play/GTutorialHint.h"
#include "game/play/GTutorialHintList.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/GPlayerCommands.h"
#include "tests/game/screens/LevelRunFixture.h"
#include "tools/autoplay/AutoPlayWorld.h"
#include "tools/autoplay/AutoPlayer.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// Long enough for any level's first stage.
constexpr uint64_t kStageLimitMs = 20 * 60 * 1000;

// How a case meets the level's tutorial: switched off, or on and skipped as
// hint `hint` of it shows (for the first level: the tutorial followed up to
// it), or on (hint -1) with the guide's word at the new stage clicked away.
struct Meeting {
    bool tutorial = false;
    int hint = -1;
};

std::string describe(const Meeting& meeting) {
    if (!meeting.tutorial)
        return "the tutorial off";
    return meeting.hint < 0 ? "the tutorial on, the new stage's word clicked away"
                            : "the tutorial skipped at its hint " + std::to_string(meeting.hint);
}

} // namespace

class StageStart : public frontend::LevelRun, public ::testing::WithParamInterface<int> {
protected:
    // The levels are played in groups of this many, each group a test of
    // its own (so that they share the cores), in one start of the game.
    static constexpr int kLevelsAGroup = 2;
    [[nodiscard]] int firstLevel() const { return (GetParam() - 1) * kLevelsAGroup + 1; }

    [[nodiscard]] GGameLevelScene* town() const {
        GGamePlayScene* screen = playScreen();
        return screen ? nodeCast<GGameLevelScene>(screen->getLevelScene()) : nullptr;
    }
    [[nodiscard]] GTutorialController* tutorial() const {
        GGamePlayScene* screen = playScreen();
        return screen ? screen->getLevelTutorial() : nullptr;
    }
    [[nodiscard]] int hint() const {
        GTutorialController* guide = tutorial();
        return guide && guide->getCurrentHint() ? guide->getHintIndex() : -1;
    }
    [[nodiscard]] int money() const { return nodeCast<GMajorOfficeNode>(town()->getTownHall())->getMoney(); }

    // The game's clock moved by `ms`: an update each kStrideMs (the
    // longest step the main loop takes), a frame drawn each kDrawnMs.
    void tick(uint32_t ms) {
        m_unposted += ms;
        if (m_unposted < kStrideMs)
            return;
        m_undrawn += m_unposted;
        if (m_undrawn >= kDrawnMs) {
            m_undrawn = 0;
            (void)step(m_unposted);
        } else {
            CRefHandle<CEvent> update(new CEventUpdate(m_unposted));
            (void)m_game->getEngine()->postEvent(update.get());
        }
        m_unposted = 0;
    }
    static constexpr uint32_t kStrideMs = 200;
    static constexpr uint32_t kDrawnMs = 10000;
    uint32_t m_unposted = 0;
    uint32_t m_undrawn = 0;

    // Moves the game's clock by `ms` in such steps.
    void pass(uint32_t ms) {
        for (uint32_t left = ms; left > 0; left -= std::min(left, kStrideMs))
            tick(std::min(left, kStrideMs));
    }

    // Moves the game's clock as the automatic player's steps do, until
    // `done()` holds, for `ms` at most. (False when it never does.)
    template <class Done> bool waitOn(Done done, uint64_t ms) {
        for (uint64_t waited = 0; !done(); waited += kStrideMs) {
            if (waited >= ms)
                return false;
            tick(kStrideMs);
        }
        return true;
    }

    // Level `number` entered with the tutorial and its tips as `tutorial`
    // says: the game started for "Ada" and the level opened, or opened from
    // the level left, or played again from the pause menu; its objectives
    // window taken with OK. (ASSERT_NO_FATAL_FAILURE)
    void enterLevel(int number, bool tutorial) {
        if (!m_game) {
            GGameApplication* game = start();
            ASSERT_TRUE(game->init(CStringW()));
            CProfileManager* profiles = game->getEngine()->getProfileManager();
            ASSERT_TRUE(profiles->addProfile(CStringW(u"Ada")));
            ASSERT_TRUE(profiles->setActiveProfile(0));
            player()->setBool("PlayFirstComics", false);
            player()->setBool("ShowTutorialMap1", false);
        }
        player()->setInt("MaxUnlockedLevelIndex", number - 1);
        player()->setInt("LevelIndex", number - 1);
        player()->setBool("ShowTutorialOn", tutorial);
        player()->setBool("ShowTipsOn", tutorial);
        player()->setInt("ShowTutorialLevel", -1);
        ASSERT_TRUE(player()->save());
        if (town() && town()->getLevelNumber() == number) {
            ASSERT_TRUE(press(CEventKey::KeyEscape));
            ASSERT_TRUE(arriveOn("InGameMenuScene"));
            ASSERT_TRUE(click("RestartButton"));
        } else {
            // As the map's Play opens the level chosen.
            if (!playScreen()) {
                ASSERT_TRUE(arriveOn("MainMenuScene"));
            }
            auto* from = nodeCast<GBaseSceneNode>(m_game->getSceneManager()->getCurrentScene());
            ASSERT_NE(from, nullptr);
            ASSERT_TRUE(from->goToIntro(IntroLevel, CStringW(), 0));
        }
        ASSERT_TRUE(arriveOn("LevelObjectivesScene"));
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(arriveOn("GamePlayScene"));
        ASSERT_NE(town(), nullptr);
        ASSERT_EQ(town()->getLevelNumber(), number);
    }

    // Runs the main loop until the screen `name` is on top and every scene
    // change has finished, in steps of the longest the main loop takes: how
    // the screens come and go is not what these cases look at, and each
    // frame of it costs a rendering.
    bool arriveOn(const std::string& name) {
        for (uint32_t waited = 0; !(currentSceneName() == name && isSettled()); waited += kStrideMs)
            if (waited > kPatienceMs || !step(kStrideMs)) {
                ADD_FAILURE() << "waiting for " << name << ", on " << currentSceneName();
                return false;
            }
        return true;
    }

    // The player clicks the middle of `node`.
    bool clickOn(const BaseNode* node) {
        EXPECT_NE(node, nullptr);
        return node && clickAt(middleOf(node));
    }
    bool clickPlace(const char* name) { return clickOn(town() ? town()->findChild(CName(name), 2) : nullptr); }
    bool choose(const char* list, int index) {
        auto* entries = dynamic_cast<BaseListNode*>(onScreen(list));
        return clickOn(entries ? entries->getElement(index) : nullptr);
    }

    // The first level's tutorial followed by mouse until its hint `index`
    // shows; the town's own work (the houses it asks for) done by the
    // automatic player. (ASSERT_NO_FATAL_FAILURE)
    void followTheFirstTutorialTo(int index) {
        ASSERT_TRUE(waitOn([&] { return hint() >= 0; }, 5000));
        const auto reached = [&] { return hint() >= index; };
        if (reached())
            return;
        ASSERT_TRUE(clickAt({512, 384})); // the welcome
        ASSERT_TRUE(waitOn([&] { return hint() == 1; }, 5000));
        if (reached())
            return;
        ASSERT_TRUE(clickPlace("Place2"));
        ASSERT_TRUE(waitOn([&] { return hint() == 2; }, 5000));
        if (reached())
            return;
        ASSERT_TRUE(click("ApartmentButton"));
        ASSERT_TRUE(waitOn([&] { return hint() == 3; }, 5000));
        if (reached())
            return;
        ASSERT_TRUE(choose("ApartmentBuildList", 0));
        // The next hints wait for the town: the house, its rent, the tree on
        // the road; then for a second house.
        if (index <= kSecondHouseHint) {
            ASSERT_TRUE(waitOn(reached, 60000)) << "at hint " << hint();
            return;
        }
        ASSERT_NO_FATAL_FAILURE(playToTheSecondStage());
        ASSERT_TRUE(waitOn([&] { return hint() > kSecondHouseHint; }, 60000)) << "at hint " << hint();
        if (reached())
            return;
        // Then the shop: the free place the guide's arrow points at, the
        // shops, the general store.
        ASSERT_TRUE(waitOn([&] { return hint() == kShopPlaceHint; }, 30000)) << "at hint " << hint();
        if (reached())
            return;
        const BaseNode* arrows = tutorial()->getArrowLayer();
        ASSERT_TRUE(arrows && arrows->getChildren().size() == 1) << "the shop's step shows no arrow";
        const CVector3d point = arrows->getChildren()[0]->getPosition();
        const GBuildingNode* pointed = nullptr;
        for (const GBuildingNode* place : town()->getPlaces()) {
            CVector3d corner(0.0f, 0.0f, 0.0f);
            place->getAbsoluteTransformation().transformPoint(corner);
            const CVector3d& size = place->getBounds();
            if (place->isVisible() && point.x >= corner.x && point.x <= corner.x + size.x && point.y >= corner.y &&
                point.y <= corner.y + size.y)
                pointed = place;
        }
        ASSERT_NE(pointed, nullptr) << "the shop's arrow points at no place";
        ASSERT_TRUE(clickOn(pointed));
        ASSERT_TRUE(waitOn([&] { return hint() == kShopPlaceHint + 1; }, 5000));
        if (reached())
            return;
        ASSERT_TRUE(click("CommercialButton"));
        ASSERT_TRUE(waitOn(reached, 5000)) << "at hint " << hint();
    }
    // The hints of the first level's tutorial that ask for the second house
    // and for the shop's place.
    static constexpr int kSecondHouseHint = 7;
    static constexpr int kShopPlaceHint = 9;
    // The hints from this one on wait for the shop, which meets the level's
    // last goals: no stage begins after them.
    static constexpr int kFirstTutorialLastSkipped = 11;

    // The automatic player plays the level until its second stage begins,
    // then stops: nothing clicks after. (ASSERT_NO_FATAL_FAILURE)
    // With `onScreen`, each command it gives is first looked for on the
    // play screen, as the player would find it there.
    void playToTheSecondStage(bool onScreen = false) {
        GGameLevelScene* level = town();
        AutoPlayWorld world;
        ASSERT_TRUE(world.attach(level, [&](uint32_t ms) { tick(ms); }));
        AutoPlayer player(world);
        // The stage's start is under test, not the pace: the player reaches
        // it in as little of the game's time as it can.
        player.setPace(AutoPlayPace::Unpaced);
        player.setStopAtGroup(1);
        int looked = 0;
        if (onScreen)
            player.setCommandObserver([&](const AutoPlayLanding& landing) {
                if (landing.letter)
                    return;
                ++looked;
                EXPECT_EQ(missingOnScreen(landing.command), "") << AutoPlayer::describe(landing.command);
            });
        const AutoPlayResult result = player.play(kStageLimitMs);
        ASSERT_GE(level->getGroupIndex(), 1) << result.stuck;
        EXPECT_EQ(result.unoffered, 0) << "commands the screen did not offer";
        if (onScreen) {
            EXPECT_GT(looked, 0) << "the player gave nothing";
        }
    }

    // The player clicks `place` to open its page, as often as it takes: a
    // letter waiting there is taken first.
    void openPage(GBuildingNode* place) {
        GGameLevelScene* level = town();
        for (BaseNode* letter : level->getLetters())
            if (auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData());
                record && record->building == place) {
                const CRefHandle<CEventClicked> click(new CEventClicked(place));
                (void)level->onClicked(click.get());
                break;
            }
        level->focusBuilding(place);
        playScreen()->changeFocus(place, nullptr);
        EXPECT_EQ(level->getFocusedBuilding(), place) << "the click opens no page";
    }

    // Every goal of every stage of the level asks for something the play
    // screen offers in it: the buildings the build lists hold unlocked, and
    // those their pages' Improve leads to; the unique upgrades, Pull down
    // and Repair their pages show; a feature a click on them starts; the
    // town hall's workers; the station that buys gold. Found by opening the
    // pages on a place of the town, one building after another, and reading
    // the screen. A next level a building's record names that its page does
    // not offer is refused by the town hall as well. The town is left as the
    // probe makes it: played no more. (ASSERT_NO_FATAL_FAILURE)
    void expectEveryGoalOffered() {
        using namespace playscene;
        GGamePlayScene* play = playScreen();
        GGameLevelScene* level = town();
        auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
        ObjectsConfiguration* objects = level->getObjectsConfiguration();
        ASSERT_TRUE(play && hall && objects);
        GBuildingNode* probe = nullptr;
        for (GBuildingNode* place : level->getPlaces())
            if (!probe && place != hall && place->isVisible() && place->isEnabled() && place->isReachable())
                probe = place;
        ASSERT_NE(probe, nullptr);
        probe->setTask(GBuildingNode::TaskNone, nullptr);
        // Opens the probe's page with a building of `type` on it.
        const auto open = [&](GBuildingConfig* type, int damage) {
            probe->setType(type, false, false);
            probe->setDamageState(damage, true);
            probe->setRequiredServices(true);
            openPage(probe);
            return play->getActionsTabs()->getActiveTab();
        };
        BaseNode* buildingPage = play->buildingPage().getBuildingPage();
        const auto shown = [&](const char* container, const char* name) {
            BaseNode* holder = child(buildingPage, container);
            auto* control = childAs<ControlNode>(holder, name);
            return holder && holder->isVisible() && control && control->isVisible();
        };
        // The build lists' unlocked entries on an empty place.
        std::vector<GBuildingConfig*> offered;
        ASSERT_EQ(open(objects->findBuilding(CName("BuildingPlace")), GBuildingNode::DamageNone), kBuildGroupsPage);
        for (int group = 0; group < 4; ++group) {
            play->buildList().updateBuildListStates(group);
            ListNode* list = play->buildList().getBuildList(group);
            for (int32_t i = 0; list && i < list->getItemsCount(); ++i) {
                auto* element = dynamic_cast<GLockButton*>(list->getElement(list->itemToSlot(i)));
                auto* type = dynamic_cast<GBuildingConfig*>(list->getItemObject(i));
                if (type && element && !element->isLocked())
                    offered.push_back(type);
            }
        }
        ASSERT_FALSE(offered.empty()) << "the build lists offer nothing";
        // Each building's page, and what its Improve leads to.
        std::set<CName> upgradable, destroyable, repairable, featured;
        for (size_t i = 0; i < offered.size(); ++i) {
            GBuildingConfig* type = offered[i];
            SCOPED_TRACE(type->Name.str().c_str());
            const int page = open(type, GBuildingNode::DamageNone);
            const auto* improve = childAs<GLockButton>(child(buildingPage, "HotelButtonsNode"), "UpgradeButton");
            if (page == kBuildingPage && shown("HotelButtonsNode", "UpgradeButton") && improve &&
                !improve->isUpgraded()) {
                GBuildingConfig* next = play->buildingPage().nextLevelOf(probe);
                ASSERT_NE(next, nullptr) << "Improve shows, leading nowhere";
                // An Improve the level keeps for a later level leads nowhere
                // in this one.
                if (hall->levelRefusalOf(next->Name) == GRefusal::None &&
                    std::find(offered.begin(), offered.end(), next) == offered.end())
                    offered.push_back(next);
            } else if (!type->Upgrades.empty()) {
                // The record names a next level the page does not offer: the
                // town hall does not give it either.
                GPlayerCommand levelUp = GPlayerCommand::at(GPlayerCommand::LevelUp, probe);
                levelUp.type = objects->findBuilding(type->Upgrades[0]);
                EXPECT_EQ(hall->commandRefusalOf(levelUp), GRefusal::NotOffered);
                EXPECT_FALSE(hall->give(levelUp));
                EXPECT_EQ(probe->getType(), type);
            }
            for (const char* button : {"UniqUp1Button", "UniqUp2Button"})
                if (page == kBuildingPage && shown("HotelButtonsNode", button) &&
                    childAs<ControlNode>(child(buildingPage, "HotelButtonsNode"), button)->isEnabled())
                    upgradable.insert(type->Name);
            const bool pullDown =
                page == kBuildingPage
                    ? shown("HotelButtonsNode", "DestroyButton") || shown("JoyButtonsNode", "DestroyButton")
                : page == kResourcesPage
                    ? childAs<ControlNode>(play->productionLists().getMaterialsPage(), "DestroyButton")->isVisible()
                    : page == kStationPage &&
                          childAs<ControlNode>(play->stationTab().getStationPage(), "DestroyButton")->isVisible();
            if (pullDown)
                destroyable.insert(type->Name);
            CArray<GPlayerCommand> commands;
            hall->listCommandsAt(probe, commands);
            for (const GPlayerCommand& command : commands)
                if (command.kind == GPlayerCommand::Feature)
                    featured.insert(type->Name);
            if (open(type, GBuildingNode::DamageBroken) == kBuildingPage && shown("HotelButtonsNode", "RepairButton"))
                repairable.insert(type->Name);
        }
        const auto any = [&](const CArray<CName>& types, const std::set<CName>* within) {
            for (CName name : types)
                for (GBuildingConfig* type : offered)
                    if (type->Name == name && (!within || within->count(name)))
                        return true;
            return false;
        };
        const auto station = [&] {
            CArray<CName> one;
            one.push_back(stationTypeName());
            return any(one, nullptr);
        };
        const LevelConfiguration* rules = level->getLevelConfiguration();
        for (uint32_t g = 0; g < rules->getGroupCount(); ++g) {
            const ObjectivesGroup* group = rules->getGroup(g);
            for (uint32_t i = 0; i < group->size(); ++i) {
                const GObjective* goal = group->get(i);
                SCOPED_TRACE("stage " + std::to_string(g + 1) + ", goal " + std::to_string(i + 1));
                if (const auto* typed = dynamic_cast<const GObjectiveHaveTypedBuildingsCount*>(goal)) {
                    EXPECT_TRUE(any(typed->BuildingTypes, nullptr)) << "a building no list or Improve gives";
                } else if (const auto* each = dynamic_cast<const GObjectiveHaveEachTypeBuildingsCount*>(goal)) {
                    for (CName name : each->BuildingTypes) {
                        CArray<CName> one;
                        one.push_back(name);
                        EXPECT_TRUE(any(one, nullptr)) << name.str().c_str() << ": no list or Improve gives it";
                    }
                } else if (const auto* bonus = dynamic_cast<const GObjectiveAllBuildingsHaveMinIncomeBonus*>(goal)) {
                    EXPECT_TRUE(any(bonus->BuildingTypes, nullptr)) << "houses no list or Improve gives";
                } else if (const auto* history = dynamic_cast<const GObjectiveTypedHistoryActionsCount*>(goal)) {
                    const bool anyType = history->BuildingTypes.empty();
                    switch (history->Action) {
                    case GGameLevelScene::ActionBuild:
                        EXPECT_TRUE(anyType || any(history->BuildingTypes, nullptr));
                        break;
                    case GGameLevelScene::ActionUniqUpgrade:
                        EXPECT_TRUE(anyType ? !upgradable.empty() : any(history->BuildingTypes, &upgradable))
                            << "no page offers the unique upgrade";
                        break;
                    case GGameLevelScene::ActionFeatureActivate:
                        EXPECT_TRUE(anyType ? !featured.empty() : any(history->BuildingTypes, &featured))
                            << "no building the player can have starts that feature";
                        break;
                    case GGameLevelScene::ActionDestroy:
                        EXPECT_TRUE(anyType ? !destroyable.empty() : any(history->BuildingTypes, &destroyable))
                            << "no page offers Pull down";
                        break;
                    case GGameLevelScene::ActionRepair:
                        EXPECT_TRUE(anyType ? !repairable.empty() : any(history->BuildingTypes, &repairable))
                            << "no page offers Repair";
                        break;
                    case GGameLevelScene::ActionGoldSell:
                        EXPECT_TRUE(station()) << "no station to sell gold at";
                        break;
                    default:
                        break;
                    }
                } else if (dynamic_cast<const GObjectiveWorkers*>(goal)) {
                    EXPECT_FALSE(rules->getWorkerOffers().empty()) << "the town hall offers no workers";
                }
            }
        }
    }

    // What is missing for the player to give `command` on the play screen
    // now: empty when the control that gives it shows, enabled, on the page
    // the place's focus opens (for a ready feature, the building itself to
    // click; for a place by the road, the place).
    [[nodiscard]] std::string missingOnScreen(const GPlayerCommand& command) {
        using namespace playscene;
        GGamePlayScene* play = playScreen();
        GGameLevelScene* level = town();
        auto* place = nodeCast<GBuildingNode>(command.place ? command.place->getPlaceNode() : nullptr);
        if (!play || !level || !place)
            return "no screen, town or place";
        const auto clickable = [](const BaseNode* node) {
            const auto* control = dynamic_cast<const ControlNode*>(node);
            return control && control->isVisible() && control->isEnabled() && control->canBeHit();
        };
        switch (command.kind) {
        case GPlayerCommand::Clear:
        case GPlayerCommand::Guide:
            return clickable(place) ? "" : "the place by the road cannot be clicked";
        case GPlayerCommand::Feature: {
            const GActiveFeatureList* features = place->getFeatures();
            const GActiveFeature* feature = features ? features->get(0) : nullptr;
            if (!clickable(place))
                return "the building cannot be clicked";
            return feature && feature->getState() == GActiveFeature::Ready ? "" : "its feature is not ready";
        }
        default:
            break;
        }
        // The player opens the place's page. (A station's page opened
        // afresh draws its train's offers anew: the offer the player took
        // was read off the page as it stood.)
        if (command.kind == GPlayerCommand::Trade && level->getFocusedBuilding() != place) {
            level->focusBuilding(place);
            play->getActionsTabs()->setActiveTab(kStationPage, false);
        } else {
            openPage(place);
        }
        const int page = play->getActionsTabs()->getActiveTab();
        // A control the player can press: shown, with everything that holds
        // it (a page hides its buttons' container as a whole), and enabled.
        const auto enabled = [](const ControlNode* control) {
            return control && control->isEnabled() && frontend::shownWithItsHolders(control);
        };
        const auto entry = [](const ListNode* list, const auto& holds) {
            for (int32_t i = 0; list && i < list->getItemsCount(); ++i)
                if (holds(list->getItemObject(i)))
                    return list->isVisible() && list->isItemEnabled(i);
            return false;
        };
        BaseNode* buildingPage = play->buildingPage().getBuildingPage();
        const auto button = [&](const char* container, const char* name) {
            return childAs<ControlNode>(child(buildingPage, container), name);
        };
        switch (command.kind) {
        case GPlayerCommand::Build: {
            if (page != kBuildGroupsPage)
                return "the place opens no building groups";
            for (int group = 0; group < 4; ++group) {
                play->buildList().updateBuildListStates(group);
                ListNode* list = play->buildList().getBuildList(group);
                auto* groupButton = childAs<ControlNode>(play->buildList().getBuildGroupPage(), kGroupButtons[group]);
                if (entry(list, [&](const CRefCounted* item) { return item == command.type; }))
                    return enabled(groupButton) ? "" : "its group's button is off";
            }
            return "no build list offers it";
        }
        case GPlayerCommand::LevelUp:
            return page == kBuildingPage && enabled(button("HotelButtonsNode", "UpgradeButton")) ? "" : "no Improve";
        case GPlayerCommand::UniqueUpgrade:
            return page == kBuildingPage &&
                           enabled(button("HotelButtonsNode",
                                          command.upgradeType == CName("Up1") ? "UniqUp1Button" : "UniqUp2Button"))
                       ? ""
                       : "no unique upgrade button";
        case GPlayerCommand::Repair:
            return page == kBuildingPage && enabled(button("HotelButtonsNode", "RepairButton")) ? "" : "no Repair";
        case GPlayerCommand::Restore:
            return page == kBuildingPage && enabled(button("CustomServiceButtonsNode", "CustomServeButton"))
                       ? ""
                       : "no Restore";
        case GPlayerCommand::Cancel:
            return page == kBuildingPage &&
                           enabled(childAs<ControlNode>(play->buildingPage().getProgressNode(), "AbortButton"))
                       ? ""
                       : "no abort";
        case GPlayerCommand::Destroy: {
            BaseNode* holder = page == kStationPage     ? play->stationTab().getStationPage()
                               : page == kResourcesPage ? play->productionLists().getMaterialsPage()
                                                        : nullptr;
            for (const char* container : {"HotelButtonsNode", "JoyButtonsNode"})
                if (BaseNode* buttons = child(buildingPage, container); !holder && buttons && buttons->isVisible())
                    holder = buttons;
            return enabled(childAs<ControlNode>(holder, "DestroyButton")) ? "" : "no Pull down";
        }
        case GPlayerCommand::Produce: {
            ListNode* list = isGoldMine(place->getType()) ? play->productionLists().getGoldList()
                                                          : play->productionLists().getMaterialsList();
            return page == kResourcesPage && list && list->isVisible() && command.index < list->getItemsCount() &&
                           list->getItemObject(command.index) && list->isItemEnabled(command.index)
                       ? ""
                       : "no such order";
        }
        case GPlayerCommand::Hire:
            return page == kResourcesPage && entry(play->workersPage().getWorkersList(),
                                                   [&](const CRefCounted* item) { return item == command.offer; })
                       ? ""
                       : "no such worker offer";
        case GPlayerCommand::Trade: {
            if (page != kStationPage)
                return "the station page is not open";
            play->stationTab().updateStationPage();
            for (const char* name : {"BuyList", "SellList"})
                if (entry(childAs<ListNode>(play->stationTab().getStationPage(), name), [&](const CRefCounted* item) {
                        const auto* data = dynamic_cast<const StationItemData*>(item);
                        return data && data->train.get() == command.train && data->index == command.index;
                    }))
                    return "";
            return "no such offer on the station page";
        }
        default:
            return "a command the test does not know";
        }
    }

    // Every place by the road that a stage of the level brings answers a
    // person's click where the screen shows it, as those the level starts
    // with do. Each stage after the one under way is brought on by the
    // level's own stage change, unplayed, once the places of the one before
    // were clicked; the goals are no longer counted (what the town is given
    // would meet them). The town hall is given what clearing the places
    // takes, and the piles the mills and mines threw up are taken away (one
    // lying over a place would take its click: clearing it is a command of
    // its own). The pointer goes to each place's point on the screen and
    // clicks there, through the play screen: on one the workers reach, its
    // work begins (or the guide sets off to a quest pile); on one they
    // cannot reach, what lies in its way glows. The level's own answer of
    // the place under a press names it at that point too. The town is left
    // as the clicks make it: played no more. (ASSERT_NO_FATAL_FAILURE)
    void expectEveryStagesPlacesAnswerAClick() {
        GGameLevelScene* level = town();
        auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
        ASSERT_NE(hall, nullptr);
        const LevelConfiguration* rules = level->getLevelConfiguration();
        level->setObjectivesActive(false);
        const auto waiting = [](const GOnRoadLocationNode* location) {
            return location->getWorkState() == GOnRoadLocationNode::Available;
        };
        // Something of what lies in the way of `location` glows.
        const auto inItsWayGlows = [&](GOnRoadLocationNode* location) {
            CArray<IPlayBuilding*> inTheWay;
            level->findBlockingLocations(location, inTheWay);
            for (IPlayBuilding* other : inTheWay)
                if (auto* thing = nodeCast<GOnRoadLocationNode>(level->ownPlace(other)); thing && thing->isImpending())
                    return true;
            return false;
        };
        for (int g = level->getGroupIndex(); g < int(rules->getGroupCount()); ++g) {
            SCOPED_TRACE("stage " + std::to_string(g + 1));
            if (g > level->getGroupIndex()) {
                const ObjectivesGroup* goals = rules->getGroup(uint32_t(g));
                CRefHandle<GObjectivesGroupStartedMessage> started(
                    new GObjectivesGroupStartedMessage(g, goals->Time, goals->Score, CString()));
                (void)level->onGroupStarted(started.get());
            }
            // The group of the level's file named after the stage holds the
            // places it brings.
            std::vector<GOnRoadLocationNode*> brought;
            const BaseNode* group =
                level->getOnRoadLocationsNode()->findChild(CName(("Group" + std::to_string(g + 1)).c_str()), 1);
            for (BaseNode* member : group ? group->getChildren() : CArray<BaseNode*>())
                if (auto* location = nodeCast<GOnRoadLocationNode>(member))
                    brought.push_back(location);
            if (brought.empty())
                continue;
            ASSERT_TRUE(waitOn([&] { return std::all_of(brought.begin(), brought.end(), waiting); }, 5000))
                << "a place the stage brings never waits for the player";
            for (GBuildingNode* place : level->getPlaces())
                place->removeRandomResources();
            for (const char* resource : {"Money", "Materials", "Gold"})
                hall->addResource(CName(resource), 1000000);
            hall->spawnWorkers(4 * int(brought.size()));
            for (GOnRoadLocationNode* location : brought) {
                SCOPED_TRACE(location->getName().str().c_str());
                const CVector2di at = level->clickPointOf(location);
                EXPECT_EQ(level->findPlaceAt(at.x, at.y), location) << "the level finds no place or another there";
                const bool reachable = location->isReachable();
                ASSERT_TRUE(clickAt(at));
                EXPECT_TRUE(waitOn([&] { return reachable ? !waiting(location) : inItsWayGlows(location); }, 2000))
                    << (reachable ? "its work does not begin" : "nothing in its way glows");
            }
        }
    }

    // A stage's clock runs only while its goals show: once the second
    // stage's time has run for longer than one of the game's steps (in which
    // the news of the stage reaches the screen), the stage plate in the top
    // bar bears its number and the goals page lists its goals, each row of
    // them and no other. (ASSERT_NO_FATAL_FAILURE)
    void expectTheStageShownAsItsClockRuns() {
        GGameLevelScene* level = town();
        GGamePlayScene* screen = playScreen();
        ASSERT_TRUE(waitOn([&] { return level->getGroupElapsed() > int(kStrideMs); }, 1000))
            << "the stage's clock stands";
        const int group = level->getGroupIndex();
        ASSERT_NE(screen->getCheckpointTaskText(), nullptr);
        EXPECT_EQ(frontend::narrow(screen->getCheckpointTaskText()->getText()), std::to_string(group + 1))
            << "the plate bears another stage's number " << level->getGroupElapsed() << " ms into stage " << group + 1;
        const ObjectivesGroup* goals = level->getLevelConfiguration()->getGroup(uint32_t(group));
        ASSERT_NE(goals, nullptr);
        const CArray<CheckBoxNode*>& rows = screen->upperPanel().getTabGoalChecks();
        for (uint32_t i = 0; i < rows.size(); ++i) {
            if (!rows[i])
                continue;
            if (i >= goals->size()) {
                EXPECT_FALSE(rows[i]->isVisible()) << "row " << i + 1 << " of stage " << group + 1;
                continue;
            }
            const std::string shown = frontend::narrow(rows[i]->getText());
            const std::string goal = frontend::narrow(goals->get(i)->getInfoText(true));
            EXPECT_TRUE(rows[i]->isVisible() && shown.rfind(goal, 0) == 0)
                << "row " << i + 1 << " of stage " << group + 1 << (rows[i]->isVisible() ? "" : ", hidden,")
                << " reads \"" << shown << "\", not \"" << goal << "\"";
        }
    }

    // Without a click, the town goes on: the level's clock runs, the day
    // runs to its end, and that pays the houses' rent.
    // (ASSERT_NO_FATAL_FAILURE)
    void expectTheTownGoesOnUnclicked() {
        GGameLevelScene* level = town();
        const int dayMs = level->getLevelConfiguration()->DayLength * 1000;
        const int clock = level->getLevelTime();
        const float day = level->getDayTime();
        const int before = money();
        const float income = level->getLevelIncome();
        pass(2000);
        EXPECT_GE(level->getLevelTime() - clock, 1900) << "the level's clock stands";
        const float later = level->getDayTime();
        EXPECT_NE(later, day) << "the day stands";
        // The day ends where its time goes back (also when it had just
        // begun as the waiting began).
        float last = later;
        ASSERT_TRUE(waitOn(
            [&] {
                const float now = level->getDayTime();
                const bool ended = now < last;
                last = now;
                return ended;
            },
            uint64_t(dayMs) + 1000))
            << "the day never ends";
        if (income > 0.0f) {
            EXPECT_GT(money(), before) << "the day ended without the rent (income " << income << ")";
        }
    }

    // What the guide's window shown now draws that meets something drawn
    // of the town (a place, its building and signs, a place by the road and
    // its signs) or of the goals the bottom panels list, one line for each;
    // empty when nothing.
    [[nodiscard]] std::string tipOverTheTown(const BaseNode* window) const {
        std::vector<std::pair<CRect, std::string>> tip;
        drawnBoxes(window, tip);
        std::vector<std::pair<CRect, std::string>> parts;
        for (GBuildingNode* place : town()->getPlaces())
            drawnBoxes(place, parts);
        for (GBuildingNode* location : town()->getLocations())
            drawnBoxes(location, parts);
        const BaseNode* goals = playScreen()->upperPanel().getGoalsPage();
        for (const char* name : {"Title", "GoalsPlate", "GoalsNode"})
            drawnBoxes(goals ? goals->findChild(CName(name), 1) : nullptr, parts);
        std::string met;
        for (const auto& [box, name] : tip)
            for (const auto& [other, what] : parts)
                if (box.left < other.right && other.left < box.right && box.top < other.bottom &&
                    other.top < box.bottom)
                    met += "\n  " + name + " over " + what;
        return met;
    }
    // The boxes on the screen of the parts `node` draws.
    static void drawnBoxes(const BaseNode* node, std::vector<std::pair<CRect, std::string>>& out) {
        frontend::forEachDrawnPart(node, [&](const BaseNode* part, const std::string& name) {
            CVector3d corner(0.0f, 0.0f, 0.0f);
            CVector3d far(part->getBounds().x, part->getBounds().y, 0.0f);
            part->getAbsoluteTransformation().transformPoint(corner);
            part->getAbsoluteTransformation().transformPoint(far);
            const CRect box(std::min(corner.x, far.x), std::min(corner.y, far.y), std::max(corner.x, far.x),
                            std::max(corner.y, far.y));
            if (box.width() > 0.0f && box.height() > 0.0f)
                out.emplace_back(box, name);
        });
    }

    // One case of the level: entered as `meeting` says, played to its second
    // stage and left unclicked. (ASSERT_NO_FATAL_FAILURE)
    void playTheCase(int number, const Meeting& meeting) {
        SCOPED_TRACE(describe(meeting));
        ASSERT_NO_FATAL_FAILURE(enterLevel(number, meeting.tutorial));
        if (meeting.tutorial && meeting.hint >= 0) {
            if (number == 1) {
                ASSERT_NO_FATAL_FAILURE(followTheFirstTutorialTo(meeting.hint));
            } else {
                ASSERT_TRUE(waitOn([&] { return hint() == meeting.hint; }, 60000)) << "at hint " << hint();
            }
            // Its skip link, once the hint has come up.
            ASSERT_TRUE(runFor(500));
            ASSERT_EQ(hint(), meeting.hint);
            ASSERT_NE(tutorial()->getWindow(), nullptr);
            // The other levels' tutorials are the guide's tips.
            if (number != 1) {
                EXPECT_TRUE(tutorial()->getCurrentHint()->Tip);
                EXPECT_EQ(tipOverTheTown(tutorial()->getWindow()), "") << "the tip covers the town or the goals";
            }
            ASSERT_TRUE(clickOn(tutorial()->getWindow()->findChild(CName("SkipTutorialButton"), 1)));
            ASSERT_TRUE(waitOn([&] { return tutorial() == nullptr; }, 30000)) << "the tutorial stays";
        }
        if (town()->getGroupIndex() < 1) {
            // Played with the tutorial off, every command the automatic
            // player gives is looked for on the screen first.
            ASSERT_NO_FATAL_FAILURE(playToTheSecondStage(!meeting.tutorial));
        }
        ASSERT_NO_FATAL_FAILURE(expectTheStageShownAsItsClockRuns());
        if (meeting.tutorial && meeting.hint < 0) {
            GTutorialController* word = nullptr;
            ASSERT_TRUE(waitOn(
                [&] {
                    word = playScreen()->getGroupTutorial();
                    return word && word->getCurrentHint();
                },
                5000));
            ASSERT_TRUE(runFor(500));
            EXPECT_EQ(tipOverTheTown(word->getWindow()), "") << "the new stage's word covers the town";
            ASSERT_TRUE(clickOn(word->getWindow()));
            ASSERT_TRUE(waitOn([&] { return playScreen()->getGroupTutorial() == nullptr; }, 5000));
        }
        ASSERT_NO_FATAL_FAILURE(expectTheTownGoesOnUnclicked());
    }
};

// The levels of the group `GetParam()` (1 to 24), two a group, in one start
// of the game; their tips are looked at on the way.
TEST_P(StageStart, TheTownGoesOnUnclickedWhenANewStageBegins) {
    for (int number = firstLevel(); number < firstLevel() + kLevelsAGroup; ++number) {
        SCOPED_TRACE("level " + std::to_string(number));
        // The hints the level's tutorial shows with the tutorial on, read
        // from its file as the game reads it.
        const std::vector<uint8_t> file =
            readAllBytes(m_dir.path() / ("assets/levels/level" + std::to_string(number) + "/Tutorial.xml"));
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(file.data(), file.size()));
        CRefHandle<GTutorialHintList> hints(new GTutorialHintList);
        ASSERT_TRUE(hints->read(*reader));
        const int shown = number == 1 ? kFirstTutorialLastSkipped + 1 : int(hints->size());
        ASSERT_GT(shown, 0);
        ASSERT_NO_FATAL_FAILURE(playTheCase(number, Meeting{}));
        for (int skipped = 0; skipped < shown; ++skipped)
            ASSERT_NO_FATAL_FAILURE(playTheCase(number, Meeting{true, skipped}));
        // A stage that brings the guide's word of its own.
        const LevelConfiguration* rules = town()->getLevelConfiguration();
        if (rules->getGroupCount() > 1 && !rules->getGroup(1)->Tutorial.empty()) {
            ASSERT_NO_FATAL_FAILURE(playTheCase(number, Meeting{true, -1}));
        }
        ASSERT_NO_FATAL_FAILURE(expectEveryGoalOffered());
        ASSERT_NO_FATAL_FAILURE(expectEveryStagesPlacesAnswerAClick());
    }
}

// A tip stands clear of the town: the player's click on a place while it
// shows is the player's own. It sends the tip away, without the sound of a
// missed click, and does what it does without a tip: the place is chosen.
class GuideTip : public StageStart {};

TEST_F(GuideTip, AClickOnTheTownSendsItAwayAndDoesWhatItWould) {
    ASSERT_NO_FATAL_FAILURE(enterLevel(2, true));
    ASSERT_TRUE(waitOn([&] { return hint() >= 0; }, 5000));
    ASSERT_TRUE(tutorial()->getCurrentHint()->Tip);
    ASSERT_TRUE(runFor(500));
    GBuildingNode* free = nullptr;
    for (GBuildingNode* place : town()->getPlaces())
        if (!free && place->isVisible() && place->isReachable() && place->getType() && place->getType()->Level == 0)
            free = place;
    ASSERT_NE(free, nullptr);
    ASSERT_EQ(town()->getFocusedBuilding(), nullptr);
    ASSERT_TRUE(clickOn(free));
    EXPECT_FALSE(m_game->getEngine()->getSoundCueManager()->isCuePlaying(CName("ButtonMissed")));
    EXPECT_EQ(town()->getFocusedBuilding(), free);
    EXPECT_TRUE(waitOn([&] { return hint() < 0; }, 5000)) << "the tip stays";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, StageStart, ::testing::Range(1, 25),
                         [](const ::testing::TestParamInfo<int>& info) {
                             const int first = (info.param - 1) * 2 + 1;
                             return "Levels" + std::to_string(first) + "And" + std::to_string(first + 1);
                         });
