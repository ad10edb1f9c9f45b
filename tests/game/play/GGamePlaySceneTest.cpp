/*
 * Tests the play screen, GGamePlayScene: how it binds its HUD, fills and locks its build lists,
 * shows the workers, production and station pages, lays out the upper panel, writes ranks and
 * progress at the level's end, and handles the quest voice and the level-completed screen. The
 * PlayScreen fixture reads the building catalogue and a level into m_level, starts the game, sets
 * dictionary texts and then hands the screen a tab layout. Each test then works through one part
 * of the screen (buildList, workersPage, productionLists, stationTab, buildingPage, upperPanel).
 * It sets the level's refusal, resource and modifier fields directly and reads back list items,
 * node states, texts and the player's profile. Tests that compare volumes let the game run so the
 * sound manager polls between the steps.
 */
#include "game/play/GGamePlayScene.h"

#include "engine/content/CDictionary.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngineManagers.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TabSceneNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CNodeState.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/app/ILevelResultScreen.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GWorldMessages.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/nodes/GHintNode.h"
#include "game/nodes/GLockButton.h"
#include "game/nodes/GProgressBarWithCheckpointsNode.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/world/GStationArrival.h"
#include "tests/engine/sound/FakeSound.h"
#include "tests/game/play/PlayScreenTestSupport.h"

using namespace sceneflow;

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The building catalogue that every fixture level reads. Several entries are there for particular
// tests: House3 and Shop1 carry AllowedFromLevel values that the tests expect to lock them, and
// Cafe1 requires a Water serve area that only Well1 provides. Hotel1 and Hotel4 name upgrades, and
// the single unique upgrade Up1 applies to Hotel1. The mine's third item and the sawmill's
// zero-yield item exercise the large price format and empty list rows.
constexpr const char* kObjects = R"(<ObjectsConfiguration>
  <Building><Type Value="BuildingPlace"/><Name Value="BuildingPlace"/><Level Value="0"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House1"/><Level Value="1"/><ButtonTemplate Value="House1Button"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House2"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House3"/><Level Value="1"/><AllowedFromLevel Value="20"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House4"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House5"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House6"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House7"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="House8"/><Level Value="1"/></Building>
  <Building><Type Value="Commercial1"/><Name Value="Shop1"/><Level Value="1"/><AllowedFromLevel Value="30"/></Building>
  <Building><Type Value="Service1"/><Name Value="Cafe1"/><Level Value="1"/><RequiredServeAreas Value="Water"/></Building>
  <Building><Type Value="Service1"/><Name Value="Well1"/><Level Value="1"/>
    <ServeArea Name="Water"><Area Value="1,0"/></ServeArea></Building>
  <Building><Type Value="Commercial1"/><Name Value="Park1"/><Level Value="1"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="Hotel1"/><Level Value="1"/>
    <Upgrades><NextLevelName Value="Hotel2"/></Upgrades></Building>
  <Building><Type Value="Apartment1"/><Name Value="Hotel2"/><Level Value="2"/></Building>
  <Building><Type Value="Apartment1"/><Name Value="Hotel4"/><Level Value="4"/>
    <Upgrades><NextLevelName Value="Hotel2"/></Upgrades></Building>
  <Building><Type Value="Produce1"/><Name Value="GoldenMine1"/><Level Value="1"/>
    <ProduceItems>
      <Item><Workers Value="1"/><RequiredResource Name="Money" Value="1500"/><ProducedResource Name="Gold" Value="1"/></Item>
      <Item><Workers Value="2"/><RequiredResource Name="Money" Value="2500"/><ProducedResource Name="Gold" Value="3"/></Item>
      <Item><Workers Value="3"/><RequiredResource Name="Money" Value="1234567"/><ProducedResource Name="Gold" Value="1000"/></Item>
    </ProduceItems></Building>
  <Building><Type Value="Produce1"/><Name Value="Sawmill1"/><Level Value="1"/>
    <ProduceItems>
      <Item><Workers Value="2"/><Time Value="8000"/><RequiredResource Name="Money" Value="900"/><ProducedResource Name="Materials" Value="10"/></Item>
      <Item><Workers Value="1"/><ProducedResource Name="Materials" Value="0"/></Item>
    </ProduceItems></Building>
  <Building><Type Value="Service1"/><Name Value="RailRoadStation1"/><Level Value="1"/></Building>
  <UniqUpgrade><Name Value="HotelGuests"/><Type Value="Up1"/><AllowedFromLevel Value="1"/><BuildingTypes Value="Hotel1"/></UniqUpgrade>
  <RRStationItems><Item Materials="10" MoneyRange="600,700" Template="Buy10"/>
    <Item Gold="1" MoneyRange="2000,3000" Template="BuyGold1"/></RRStationItems>
</ObjectsConfiguration>)";

// The tab layout given to the screen after the game starts. The Apartment tab holds eight buttons,
// more than the six entries a build list fills, so the tests can see items past the sixth left
// without entries. Commercial holds only Shop1 and Municipal only Park1, so locking that one
// building locks the whole group.
constexpr const char* kTabs = R"(<TabsConfiguration>
  <Tab Type="Apartment"><Button Template="House1"/><Button Template="House2"/><Button Template="House3"/>
    <Button Template="House4"/><Button Template="House5"/><Button Template="House6"/><Button Template="House7"/>
    <Button Template="House8"/></Tab>
  <Tab Type="Commercial"><Button Template="Shop1"/></Tab>
  <Tab Type="Service"><Button Template="Cafe1"/><Button Template="Well1"/></Tab>
  <Tab Type="Municipal"><Button Template="Park1"/></Tab>
  <Tab Type="Elsewhere"><Button Template="House1"/></Tab>
</TabsConfiguration>)";

// A level of `groups` groups of 100 seconds each.
std::string levelWithGroups(int groups, bool clockOn, const char* forbidden = "") {
    // Builds the XML by plain concatenation: IsClockOn is written as true or false, and
    // ForbiddenBuildings takes the given semicolon-separated list as it stands, which is empty by
    // default. For example, levelWithGroups(2, true) yields two ObjectivesGroup elements, each
    // with Time 100 and one Money objective of 5000.
    std::string xml = std::string(R"(<Level><IsClockOn Value=")") + (clockOn ? "true" : "false") +
                      R"("/><ForbiddenBuildings Value=")" + forbidden + R"("/><Objectives>)";
    for (int i = 0; i < groups; ++i)
        xml += R"(<ObjectivesGroup Time="100"><Objective Type="Money" Value="5000"/></ObjectivesGroup>)";
    return xml + "</Objectives></Level>";
}

// The engine's shared dictionary, where the tests put the texts that the screen looks up by key.
CDictionary* dict() { return CEngineManagers::instance().getDictionary(); }

// The first node named `name` in `node`'s tree that shows there (a page
// holds hidden containers with the same buttons).
BaseNode* shownNamed(BaseNode* node, CName name) {
    // Walks the tree depth first in child order and returns the first visible match. An invisible
    // child is skipped together with its whole subtree, so a button held only in a hidden
    // container is never returned. It returns null when no shown node has the name.
    for (BaseNode* child : node->getChildren()) {
        if (!child->isVisible())
            continue;
        if (child->getName() == name)
            return child;
        if (BaseNode* found = shownNamed(child, name))
            return found;
    }
    return nullptr;
}

// Sets the texts the screen formats in these tests. Each #p is filled in turn by one argument, as
// the expectations show: Hint_WorkersBuy with 2 and 1,502 reads "Buy 2 for 1,502". MoneyDollar
// gives the "$" form used in list price columns and counters.
void setTexts() {
    dict()->set("MoneyDollar", CStringW(u"$#p"));
    dict()->set("Hint_WorkersBuy", CStringW(u"Buy #p for #p"));
    dict()->set("Hint_WorkersCantBuy", CStringW(u"No #p"));
    dict()->set("Hint_WorkersCantMoney", CStringW(u"No money for #p at #p"));
    dict()->set("Hint_WorkersNoRoom", CStringW(u"No room for #p"));
    dict()->set("Hint_WorkersCap", CStringW(u"At most #p"));
    dict()->set("Hint_WorkersOnTheirWay", CStringW(u"On their way"));
    dict()->set("GamePlay_RailRoadCantBuy", CStringW(u"Gather #p, #p more"));
    dict()->set("GamePlay_RailRoadCameEarly", CStringW(u"Came below #p"));
    dict()->set("GamePlay_RailRoadNothingToBuy", CStringW(u"Nothing ever"));
    dict()->set("GamePlay_RailRoadNoGoods", CStringW(u"Hold #p or #p"));
    dict()->set("GamePlay_RailRoadCameBeforeGoods", CStringW(u"Came before #p or #p"));
    dict()->set("GamePlay_OfferBuy", CStringW(u"Buy"));
    dict()->set("GamePlay_OfferSell", CStringW(u"Sell"));
}

// The state applied last to `node` and its subtree, as its child named
// `child` shows it.
std::string stateOf(const BaseNode* node, const char* child = "Mark") {
    // Looks only one level down for the child, the Mark node by default. A null node, a missing
    // child or a child with no applied state each give an empty string, so a comparison with a
    // state name then fails instead of dereferencing null.
    const BaseNode* shown = node ? node->findChild(CName(child), 1) : nullptr;
    const CNodeState* state = shown ? shown->getCurrentState() : nullptr;
    return state ? std::string(state->getName().str().c_str()) : std::string();
}

} // namespace

// Adds helpers on top of PlayScreenTest, whose members m_level, m_play and m_game the tests use
// throughout.
class PlayScreen : public PlayScreenTest {
protected:
    // The catalogue and the level are read before startGame; the dictionary texts and the tab
    // layout are set only after it. The default level has three clocked groups and forbids House4.
    // nullVideo is passed on to startGame, and only the drawing test sets it to false.
    void startWithObjects(const std::string& level = levelWithGroups(3, true, "House4"), bool nullVideo = true) {
        m_level->addObjects(kObjects);
        m_level->readConfiguration(level);
        startGame(nullVideo);
        setTexts();
        CRefHandle<TabsConfiguration> tabs(new TabsConfiguration);
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(kTabs, std::strlen(kTabs)));
        // A failed ASSERT inside this void helper returns from the helper only, so the calling
        // test goes on without a tab layout.
        ASSERT_TRUE(tabs->readFromXml(*reader));
        m_play->setTabsConfiguration(tabs.get());
    }
    // Group buttons are searched directly under the build group page, one level deep.
    GLockButton* groupButton(const char* name) const {
        return nodeCast<GLockButton>(m_play->buildList().getBuildGroupPage()->findChild(CName(name), 1));
    }
    // Sends the screen a group-completed message for the given group, with its allowed time and
    // elapsed time in seconds. First it records 1 or 0 in the level's groupResults, using the
    // message's own in-time check under the level's clock setting, so the recorded stages match
    // what the screen is told.
    void complete(int group, int time, int elapsed) {
        CRefHandle<GObjectivesGroupCompletedMessage> message(
            new GObjectivesGroupCompletedMessage(group, time, 1, elapsed, CString()));
        // The level records the stage as the world's level does.
        m_level->groupResults.push_back(message->isInTime(m_level->configuration->IsClockOn) ? 1 : 0);
        // The screen must report the message as handled.
        EXPECT_TRUE(m_play->handleEvent(message.get()));
    }
};

// ---------------------------------------------------------------------------
// Class and binding

TEST_F(PlayScreen, FixtureBindsTheHudOneLevelDeep) {
    startWithObjects();
    // The type id is 2016, and the screen also counts as a kind of 2000, 6, 5 and 0, but not 2017.
    EXPECT_EQ(m_play->getTypeId(), 2016);
    for (int id : {2016, 2000, 6, 5, 0})
        EXPECT_TRUE(m_play->isKindOf(id)) << id;
    EXPECT_FALSE(m_play->isKindOf(2017));
    EXPECT_EQ(text(m_play->getTypeName()), "GGamePlayScene");
    // The screen takes game-mask events and asks for updates at an interval of 20.
    EXPECT_EQ(m_play->getMask() & CEvent::MaskGame, CEvent::MaskGame);
    EXPECT_EQ(m_play->getUpdateInterval(), 20u);

    // Every HUD part below is found when the screen binds its game menu at start.
    EXPECT_NE(m_play->getGameMenu(), nullptr);
    EXPECT_NE(m_play->upperPanel().getMoneyCounter(), nullptr);
    EXPECT_NE(m_play->upperPanel().getBankMoneyText(), nullptr);
    EXPECT_NE(m_play->upperPanel().getIncomeText(), nullptr);
    EXPECT_NE(m_play->upperPanel().getHappinessText(), nullptr);
    EXPECT_NE(m_play->getIncomeProgressBar(), nullptr);
    EXPECT_NE(m_play->getTimeProgressBar(), nullptr);
    EXPECT_NE(m_play->getChestButton(), nullptr);
    EXPECT_NE(m_play->getCheckpointTaskText(), nullptr);
    EXPECT_NE(m_play->getBurstIncomeText(), nullptr);
    EXPECT_NE(m_play->upperPanel().getGuestsText(), nullptr);
    // There are four build lists, one for each group index from 0 to 3; tests later use index 0
    // for homes, 2 for services and 3 for municipal buildings.
    for (int group = 0; group < 4; ++group)
        EXPECT_NE(m_play->buildList().getBuildList(group), nullptr) << group;
    EXPECT_NE(m_play->productionLists().getMaterialsList(), nullptr);
    EXPECT_NE(m_play->workersPage().getWorkersList(), nullptr);
    EXPECT_NE(m_play->productionLists().getGoldList(), nullptr);
    EXPECT_NE(m_play->productionLists().getGoldHintText(), nullptr);
    EXPECT_NE(m_play->stationTab().getStationHintText(), nullptr);
    EXPECT_NE(m_play->buildingPage().getProgressNode(), nullptr);
    EXPECT_NE(m_play->buildingPage().getProgressHintText(), nullptr);
    EXPECT_NE(m_play->buildingPage().getBuildingHintText(), nullptr);
    EXPECT_NE(m_play->costHint().getGameHint(), nullptr);
    // The build page is the first child of the actions tabs and the resources page the second;
    // later tests pick the active page by the same child index.
    EXPECT_EQ(m_play->getBuildPage(), m_play->getActionsTabs()->getChildren()[0]);
    EXPECT_EQ(m_play->getResourcesPage(), m_play->getActionsTabs()->getChildren()[1]);
    // At start the workers list is shown and its sign bar hidden; a GWorkersTrainedMessage later
    // restores exactly this pair.
    EXPECT_TRUE(m_play->workersPage().getWorkersList()->isVisible());
    EXPECT_FALSE(m_play->workersPage().getWorkersSignBar()->isVisible());

    // The third row of the panel has no check box: the fourth row's comes
    // third.
    ASSERT_EQ(m_play->upperPanel().getPanelGoalChecks().size(), 3u);
    EXPECT_EQ(m_play->upperPanel().getPanelGoalChecks()[1]->getParent()->getName(), CName("Row2"));
    EXPECT_EQ(m_play->upperPanel().getPanelGoalChecks()[2]->getParent()->getName(), CName("Row4"));
    // The goals tab keeps its own three check boxes, separate from the panel's. The panel's boxes
    // are all hidden until goals are laid out.
    EXPECT_EQ(m_play->upperPanel().getTabGoalChecks().size(), 3u);
    for (const CheckBoxNode* check : m_play->upperPanel().getPanelGoalChecks())
        EXPECT_FALSE(check->isVisible());
}

// A screen made without a loaded file has no menu to bind, so its getters return null and the
// update calls must run with nothing bound. The second half checks who owns a clone.
TEST_F(PlayScreen, AFileWithoutGameMenuBindsNothingAndACloneKeepsOnlyItsParentsReference) {
    startGame();
    CRefHandle<GGamePlayScene> bare(new GGamePlayScene(CObjectName(), nullptr, nullptr));
    CRefHandle<SceneNode> unnamed(new SceneNode(CObjectName(), bare.get(), nullptr)); // not "Scene"
    bare->onLoaded();
    EXPECT_EQ(bare->getGameMenu(), nullptr);
    EXPECT_EQ(bare->getActionsTabs(), nullptr);
    // Each of these calls reaches for bound nodes; with none bound they must return without
    // effect.
    bare->upperPanel().updateFigures();
    bare->buildList().fillBuildLists();
    bare->buildingPage().updateBuildingPage();

    CRefHandle<BaseNode> parent(new BaseNode(CObjectName(), nullptr, nullptr));
    // The clone is attached to parent. A count of 1 shows that the parent's reference is the only
    // one, and the returned pointer adds none.
    BaseNode* copy = m_play->clone(parent.get(), nullptr);
    ASSERT_NE(nodeCast<GGamePlayScene>(copy), nullptr);
    EXPECT_EQ(copy->referenceCount(), 1);
    // The clone binds its own upper panel, so its money counter is found.
    EXPECT_NE(nodeCast<GGamePlayScene>(copy)->upperPanel().getMoneyCounter(), nullptr);
}

// ---------------------------------------------------------------------------
// Build lists

TEST_F(PlayScreen, BuildListsTakeSixEntriesAndLockWhatTheLevelDoesNotAllow) {
    startWithObjects();
    // Three steps of the game loop run before the lists are filled; the test stops if the loop
    // reports failure.
    ASSERT_TRUE(runSteps(3));
    m_play->buildList().fillBuildLists();
    ListNode* houses = m_play->buildList().getBuildList(0);
    // All eight Apartment buttons become items, but only the first six receive entries.
    ASSERT_EQ(houses->getItemsCount(), 8);
    // Each row gives an item, whether it got an entry object and whether its button is locked. In
    // the first six slots an item is enabled exactly when it has an object.
    const struct {
        int item;
        bool object;
        bool locked;
    } rows[] = {
        {0, true, false},  // House1
        {1, true, false},  // House2
        {2, false, true},  // House3: from level 20
        {3, false, true},  // House4: forbidden
        {4, true, false},  // House5
        {5, true, false},  // House6
        {6, false, false}, // House7: past the sixth entry
        {7, false, false}, // House8
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        EXPECT_EQ(houses->getItemObject(row.item) != nullptr, row.object);
        // Only the first six slots have a lock button checked; items 6 and 7 are checked for their
        // missing object alone.
        if (row.item < 6) {
            EXPECT_EQ(houses->isItemEnabled(row.item), row.object);
            auto* element = nodeCast<GLockButton>(houses->getElement(row.item));
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->isLocked(), row.locked);
        }
    }
    // House1 carries a ButtonTemplate, so its item data is that template's name id. Items 6 and 7
    // have no entry and share the same data.
    EXPECT_EQ(houses->getItemData(0), CName("House1Button").id());
    EXPECT_EQ(houses->getItemData(6), houses->getItemData(7));

    // Every shop comes later: the group is locked and disabled.
    EXPECT_TRUE(groupButton("CommercialButton")->isLocked());
    EXPECT_FALSE(groupButton("CommercialButton")->isEnabled());
    EXPECT_FALSE(groupButton("ApartmentButton")->isLocked());
    EXPECT_TRUE(groupButton("ApartmentButton")->isEnabled());
    EXPECT_FALSE(groupButton("MunicipalButton")->isLocked());

    // The level forbids the only municipal building: that group locks too.
    m_level->readConfiguration(levelWithGroups(3, true, "House4;Park1"));
    m_play->buildList().fillBuildLists();
    EXPECT_TRUE(groupButton("MunicipalButton")->isLocked());
    EXPECT_FALSE(groupButton("MunicipalButton")->isEnabled());
    EXPECT_FALSE(m_play->buildList().getBuildList(3)->isItemEnabled(0));
    EXPECT_TRUE(nodeCast<GLockButton>(m_play->buildList().getBuildList(3)->getElement(0))->isLocked());
    EXPECT_FALSE(groupButton("ApartmentButton")->isLocked());
}

TEST_F(PlayScreen, EntryStatesFollowThePlaceTheTownHallAndTheLicence) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    m_play->buildList().fillBuildLists();
    // An empty building place is focused; the list states are judged for building there.
    m_level->focused = m_level->addPlace("BuildingPlace");
    m_level->unaffordable.push_back(CName("Well1"));
    // Only group 2, the services list, is refreshed: Cafe1 is item 0 and Well1 is item 1, as in
    // kTabs.
    m_play->buildList().updateBuildListStates(2);
    ListNode* services = m_play->buildList().getBuildList(2);
    // Cafe1 needs water nobody gives: disabled, without licence. Well1 is
    // too dear: disabled but licensed and not locked.
    EXPECT_FALSE(services->isItemEnabled(0));
    EXPECT_TRUE(nodeCast<GLockButton>(services->getElement(0))->hasNoLicense());
    EXPECT_FALSE(services->isItemEnabled(1));
    EXPECT_FALSE(nodeCast<GLockButton>(services->getElement(1))->hasNoLicense());
    EXPECT_FALSE(nodeCast<GLockButton>(services->getElement(1))->isLocked());
    // With Well1 affordable again it becomes enabled; Cafe1 stays disabled for lack of water.
    m_level->unaffordable.clear();
    m_play->buildList().updateBuildListStates(2);
    EXPECT_TRUE(services->isItemEnabled(1));
    // An earlier reason refused with (the place out of reach) hides no
    // licence: the locks still show which entry lacks one.
    m_level->refusal = GRefusal::Unreachable;
    // Unreachable disables every entry of the group, yet the licence marks are still worked out
    // per entry.
    m_play->buildList().updateBuildListStates(2);
    EXPECT_FALSE(services->isItemEnabled(1));
    EXPECT_TRUE(nodeCast<GLockButton>(services->getElement(0))->hasNoLicense());
    EXPECT_FALSE(nodeCast<GLockButton>(services->getElement(1))->hasNoLicense());
    m_level->refusal = GRefusal::None;
    m_play->buildList().updateBuildListStates(7); // no such group: nothing happens
}

TEST_F(PlayScreen, FirstShowMarksEndOnceSeenAndPersistInTheProfile) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    m_play->buildList().fillBuildLists();
    // The profile's list of buildings already seen, with spaces and empty items. The test expects
    // Well1 to match after trimming and the empty items to be ignored.
    player()->setString("AlreadyAllowedBuildings", CString("House2; Well1 ;;"));
    m_level->focused = m_level->addPlace("BuildingPlace");

    // A building counts as new only when it is allowed here and not in the seen list; House3, not
    // yet allowed, and House4, forbidden, are not new.
    EXPECT_TRUE(m_play->buildList().isBuildingNew(CName("House1")));
    EXPECT_FALSE(m_play->buildList().isBuildingNew(CName("House2"))); // seen before
    EXPECT_FALSE(m_play->buildList().isBuildingNew(CName("Well1")));  // trimmed
    EXPECT_FALSE(m_play->buildList().isBuildingNew(CName("House3"))); // not yet allowed
    EXPECT_FALSE(m_play->buildList().isBuildingNew(CName("House4"))); // forbidden

    // The group button shows its mark once; the commercial group has nothing
    // new.
    m_play->buildList().updateBuildGroupPage();
    // ApartmentButton shows FirstShow because House1 is new. CommercialButton, whose only shop is
    // locked, shows Hidden.
    EXPECT_EQ(stateOf(groupButton("ApartmentButton")), "FirstShow");
    EXPECT_EQ(stateOf(groupButton("CommercialButton")), "Hidden");
    // Once the mark is hidden by hand, a refresh does not put FirstShow back, even though House1
    // is still new at this point.
    groupButton("ApartmentButton")->applyStateRecursive(CName("Hidden"), nullptr);
    m_play->buildList().updateBuildGroupPage();
    EXPECT_EQ(stateOf(groupButton("ApartmentButton")), "Hidden");

    ListNode* houses = m_play->buildList().getBuildList(0);
    m_play->buildList().updateBuildListStates(0);
    EXPECT_EQ(stateOf(houses->getElement(0)), "FirstShow");
    EXPECT_EQ(stateOf(houses->getElement(1)), "Hidden");
    // Unhovered once: the building is no longer new, for good.
    m_play->buildList().markBuildingSeen(houses->getElement(0), CName());
    EXPECT_EQ(stateOf(houses->getElement(0)), "Hide");
    EXPECT_FALSE(m_play->buildList().isBuildingNew(CName("House1")));
    EXPECT_EQ(std::string(player()->getString("AlreadyAllowedBuildings").c_str()), "House2; Well1 ;;;House1");
    // A later refresh leaves the hidden mark alone.
    m_play->buildList().updateBuildListStates(0);
    EXPECT_EQ(stateOf(houses->getElement(0)), "Hide");

    // After a restart the appended value reads back unchanged, so it was saved to the profile.
    restartGame();
    EXPECT_EQ(std::string(player()->getString("AlreadyAllowedBuildings").c_str()), "House2; Well1 ;;;House1");
}

// ---------------------------------------------------------------------------
// Resource and station pages

TEST_F(PlayScreen, WorkerOffersShowAndChargeTheScaledPrice) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    // Worker prices scale by WorkerPriceM: 1001 times 1.5 is 1501.5, which shows as $1,502, so the
    // half rounds up.
    m_level->configuration->ModifierValues.WorkerPriceM = 1.5f;
    m_level->configuration->getWorkerOffers()[0]->Price = 1001;
    m_level->configuration->getWorkerOffers()[0]->Count = 2;
    m_level->configuration->InitWorkersLimit = 5;
    // Four items are built from the level's worker offers. Item 0 shows the count 2 and the scaled
    // price, and item 1's data is the Game_WorkersButton2 name id.
    m_play->workersPage().fillWorkersList();
    ListNode* workers = m_play->workersPage().getWorkersList();
    ASSERT_EQ(workers->getItemsCount(), 4);
    EXPECT_EQ(text(workers->getItemText(0, 0)), "2");
    EXPECT_EQ(text(workers->getItemText(0, 1)), "$1,502");
    EXPECT_EQ(workers->getItemData(1), CName("Game_WorkersButton2").id());

    // The offers follow the town hall's answer, and the hint of one it
    // refuses says why.
    const GWorkerOffer* first = m_level->configuration->getWorkerOffers()[0].get();
    // Each hiring refusal the town hall can give, with whether the first offer stays enabled and
    // the hint it then shows. The hint's numbers carry no dollar sign, unlike the list's price
    // column.
    const struct {
        GRefusal refusal;
        bool enabled;
        const char* hint;
    } rows[] = {
        {GRefusal::None, true, "Buy 2 for 1,502"},      {GRefusal::Money, false, "No money for 2 at 1,502"},
        {GRefusal::WorkerRoom, false, "No room for 2"}, {GRefusal::WorkerCap, false, "At most 1,000"},
        {GRefusal::Busy, false, "On their way"},        {GRefusal::Unavailable, false, "No 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hint);
        m_level->hireRefusal = row.refusal;
        // A million Money is added on every row, yet the Money row is still refused, so the
        // enabled state follows hireRefusal alone.
        m_level->townHall->addResource(CName("Money"), 1000000);
        m_play->workersPage().updateWorkersList();
        EXPECT_EQ(workers->isItemEnabled(0), row.enabled);
        // updateWorkersHint is told the enabled state and picks its text from that and from the
        // refusal.
        m_play->workersPage().updateWorkersHint(first, row.enabled);
        EXPECT_EQ(text(m_play->workersPage().getWorkersHintText()->getText()), row.hint);
    }
    // Reset so that the rest of the test does not inherit the last refusal.
    m_level->hireRefusal = GRefusal::None;
}

// stationArrivalFraction gives the share of the train's approach already done. The rows check it
// stays between 0 and 1 for a zero velocity, nothing to travel, a long countdown and a train
// behind the railway's end.
TEST(PlayFigures, StationBarStaysWithinZeroAndOne) {
    const struct {
        const char* what;
        StationArrival arrival;
        float expected;
    } rows[] = {
        {"half the way travelled", {100.0f, 0.0f, 1000.0f, true, 500.0f, 0.0f}, 0.5f},
        {"a zero velocity takes the default", {0.0f, 0.0f, 1000.0f, true, 500.0f, 0.0f}, 0.5f},
        {"nothing to travel or wait", {100.0f, 0.0f, 0.0f, false, 0.0f, 0.0f}, 1.0f},
        {"nothing to travel, a countdown left", {100.0f, 0.0f, 0.0f, false, 0.0f, 3000.0f}, 0.0f},
        {"a countdown longer than the wait", {100.0f, 1000.0f, 100.0f, false, 0.0f, 5000.0f}, 0.0f},
        {"a train behind the railway's end", {100.0f, 0.0f, 100.0f, true, -100.0f, 0.0f}, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FLOAT_EQ(stationArrivalFraction(row.arrival), row.expected);
    }
}

TEST_F(PlayScreen, StationShowsThreeOffersASideAndSendsTrainsAwayOnceOneIsUsed) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    GBuildingNode* station = m_level->addPlace("RailRoadStation1");
    m_level->focused = station;
    // The train is assigned and then arrived, so it stands at the station; its offers are filled
    // by hand below.
    CRefHandle<StandingTrain> train(new StandingTrain);
    station->onTrainAssigned(train.get());
    station->onTrainArrived(train.get());
    // The town hall refuses the dearest offer.
    m_level->tradeAnswer = [](const GTrainOffer& offer) {
        return offer.price > 250 ? GRefusal::Money : GRefusal::None;
    };
    // Four buy offers of 10, 20, 30 and 40 Materials, priced 100 to 400. The page shows only three
    // a side, and the price rule disables the third, priced 300, while 100 and 200 pass.
    for (int i = 0; i < 4; ++i)
        train->offers.push_back({false, false, CName("Materials"), 10 * (i + 1), 100 * (i + 1), CName("Buy")});
    m_play->stationTab().updateStationPage();
    auto* buy = nodeCast<ListNode>(m_play->stationTab().getStationPage()->findChild(CName("BuyList"), 1));
    ASSERT_EQ(buy->getItemsCount(), 3);
    EXPECT_TRUE(buy->isVisible());
    EXPECT_EQ(text(buy->getItemText(2, 0)), "30");
    EXPECT_EQ(text(buy->getItemText(2, 1)), "$300");
    EXPECT_EQ(text(buy->getItemText(2, 2)), "Buy") << "the card says which way the goods go";
    EXPECT_TRUE(buy->isItemEnabled(1));
    EXPECT_FALSE(buy->isItemEnabled(2));
    // Each row carries a StationItemData whose index is the offer's position in the train's list.
    auto* data = dynamic_cast<StationItemData*>(buy->getItemObject(2));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->index, 2);
    // No sell offers: the can't-sell text shows; the can't-buy one does not.
    EXPECT_TRUE(m_play->stationTab().getStationPage()->findChild(CName("CantSellText"), 1)->isVisible());
    EXPECT_FALSE(m_play->stationTab().getStationPage()->findChild(CName("CantBuyText"), 1)->isVisible());
    // Only showing the page leaves the train's departures at zero.
    EXPECT_EQ(train->departures, 0);

    // The town hall's trade sends the train away with the rest of its
    // offers: the page says so while it leaves, and shows the next train's
    // arrival once it has gone, without the player opening another
    // building first.
    auto* hint = nodeCast<TextNode>(m_play->stationTab().getStationPage()->findChild(CName("HintText"), 1));
    ASSERT_NE(hint, nullptr);
    auto* bar = m_play->stationTab().getStationPage()->findChild(CName("RailRoadProgressBar"), 1);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    const auto expectNoOffers = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(buy->getItemsCount(), 0);
        EXPECT_FALSE(buy->isVisible());
    };
    // With state set to 4, the page is expected to drop the offers, keep the bar hidden and show
    // the TrainLeft key.
    train->state = 4;
    m_play->stationTab().updateStationPage();
    expectNoOffers("leaving");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(text(hint->getText()), "%GamePlay_TrainLeft%");
    // After onTrainLeft the station has no train, so the bar shows the next arrival and the hint
    // shows the NoTrains key.
    station->onTrainLeft(train.get());
    m_play->stationTab().updateStationPage();
    expectNoOffers("gone");
    EXPECT_TRUE(bar->isVisible()) << "the next train's arrival";
    EXPECT_EQ(text(hint->getText()), "%GamePlay_NoTrains%");

    station->onTrainAssigned(train.get());
    station->onTrainArrived(train.get());
    // The train is put back at the station with state 3 for the sell and buy checks that follow.
    train->state = 3;

    // Only sell offers: the can't-buy text says what the train asks of the
    // town as it comes, and what the town lacks of it now; or, once the
    // town holds it, that the train came while it held less.
    train->offers.assign(1, {true, false, CName("Materials"), 5, 100, CName("Sell")});
    // With tradeAnswer cleared, the price rule no longer refuses offers.
    m_level->tradeAnswer = nullptr;
    m_level->townHall->addResource(CName("Money"), 250);
    // The train asks for 6000. With 250 held, the sum still missing is 6000 - 250 = 5750, and both
    // figures use the dollar format.
    train->purchaseMoney = 6000;
    m_play->stationTab().updateStationPage();
    auto* cantBuy = nodeCast<TextNode>(m_play->stationTab().getStationPage()->findChild(CName("CantBuyText"), 1));
    EXPECT_TRUE(cantBuy->isVisible());
    EXPECT_EQ(text(cantBuy->getText()), "Gather $6,000, $5,750 more");
    auto* sell = nodeCast<ListNode>(m_play->stationTab().getStationPage()->findChild(CName("SellList"), 1));
    EXPECT_EQ(text(sell->getItemText(0, 2)), "Sell");
    // The town now holds 6250, at least the 6000 asked, so the text says the train came while the
    // town held less.
    m_level->townHall->addResource(CName("Money"), 6000);
    m_play->stationTab().updateStationPage();
    EXPECT_EQ(text(cantBuy->getText()), "Came below $6,000");
    // A purchaseMoney of -1 gives the text saying the train never buys, whatever the town holds.
    train->purchaseMoney = -1;
    m_play->stationTab().updateStationPage();
    EXPECT_EQ(text(cantBuy->getText()), "Nothing ever");

    // Only buy offers: the can't-sell text the same way, with the least
    // lots of materials and gold the train takes.
    train->offers.assign(1, {false, false, CName("Materials"), 5, 100, CName("Buy")});
    // The least lots the train takes: 100 Materials or 3 Gold, both filled into the hint.
    train->materialsLot = 100;
    train->goldLot = 3;
    m_play->stationTab().updateStationPage();
    auto* cantSell = nodeCast<TextNode>(m_play->stationTab().getStationPage()->findChild(CName("CantSellText"), 1));
    EXPECT_TRUE(cantSell->isVisible());
    EXPECT_EQ(text(cantSell->getText()), "Hold 100 or 3");
    // With 3 Gold held, the town now meets one of the lots, so the text says the train came before
    // the town held it.
    m_level->townHall->addResource(CName("Gold"), 3);
    m_play->stationTab().updateStationPage();
    EXPECT_EQ(text(cantSell->getText()), "Came before 100 or 3");
}

TEST_F(PlayScreen, GoldListFollowsGoldMAndLeavesOutWhatRoundsToNothing) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    m_level->focused = m_level->addPlace("GoldenMine1");
    ListNode* gold = m_play->productionLists().getGoldList();
    // Yields are the configured Gold (1, 3 and 1000) times GoldM, rounded to the nearest whole: at
    // 0.25 that gives 0, 1 and 250, and at 1.5 it gives 2, 5 and 1,500. A yield of 0 leaves the
    // row's text empty and its object null.
    const struct {
        float goldM;
        const char* first;
        const char* second;
        const char* third;
    } rows[] = {
        {0.25f, "", "1", "250"},
        {1.5f, "2", "5", "1,500"},
        {1.0f, "1", "3", "1,000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.goldM);
        // The list is emptied first, so every fill starts from nothing.
        gold->setItemsCount(0);
        m_level->configuration->ModifierValues.GoldM = row.goldM;
        m_play->productionLists().fillGoldList();
        ASSERT_EQ(gold->getItemsCount(), 3);
        EXPECT_EQ(text(gold->getItemText(0, 0)), row.first);
        EXPECT_EQ(gold->getItemObject(0) != nullptr, row.first[0] != 0);
        EXPECT_EQ(text(gold->getItemText(1, 0)), row.second);
        EXPECT_EQ(text(gold->getItemText(2, 0)), row.third);
    }
    // After the last row (GoldM 1.0), row 1's object is the production offer with its scaled Gold
    // yield of 3, and the list holds the only reference to it.
    auto* offer = dynamic_cast<ProduceItemOffer*>(gold->getItemObject(1));
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->ProducedResources[CName("Gold")], 3);
    EXPECT_EQ(offer->referenceCount(), 1);
    // The mine's price column is not scaled by GoldM: it shows 1,234,567 as configured.
    EXPECT_EQ(text(gold->getItemText(2, 1)), "$1,234,567");
    EXPECT_EQ(gold->getItemData(2), CName("Game_GoldButton3").id());
    // goldYield on its own: 3 at 1.5 is 4.5, which rounds to 5; 1 at 0.25 is 0.25, which rounds to
    // 0.
    GLevelModifierValues values;
    values.GoldM = 1.5f;
    EXPECT_EQ(values.goldYield(3), 5);
    values.GoldM = 0.25f;
    EXPECT_EQ(values.goldYield(1), 0);

    // The refresh refills only when GoldM moved by more than 0.001.
    m_play->productionLists().setCachedGoldMultiplier(1.0f);
    // 1.0005 differs from the cached 1.0 by 0.0005, within the 0.001 band, so the emptied list
    // stays empty.
    m_level->configuration->ModifierValues.GoldM = 1.0005f;
    gold->setItemsCount(0);
    m_play->productionLists().refreshGoldTab();
    EXPECT_EQ(gold->getItemObject(0), nullptr);
    // 1.5 is outside the band: the list refills (3 times 1.5 = 4.5, shown as 5) and the cache
    // takes the new value.
    m_level->configuration->ModifierValues.GoldM = 1.5f;
    m_play->productionLists().refreshGoldTab();
    EXPECT_EQ(text(gold->getItemText(1, 0)), "5");
    EXPECT_FLOAT_EQ(m_play->productionLists().getCachedGoldMultiplier(), 1.5f);
    // The cache is set back to 1.0.
    m_play->productionLists().setCachedGoldMultiplier(1.0f);

    // A production item that yields nothing keeps its list item empty.
    m_level->focused = m_level->addPlace("Sawmill1");
    m_play->productionLists().fillMaterialsList();
    // Sawmill1 has two items; the second produces 0 Materials, so its row has no object.
    ASSERT_EQ(m_play->productionLists().getMaterialsList()->getItemsCount(), 2);
    EXPECT_NE(m_play->productionLists().getMaterialsList()->getItemObject(0), nullptr);
    EXPECT_EQ(m_play->productionLists().getMaterialsList()->getItemObject(1), nullptr);
}

// An order of a workshop's or the gold mine's list can be chosen where the
// town hall's refusal says it would start.
TEST_F(PlayScreen, ProductionOrdersFollowTheTownHallsRefusal) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    // Only None leaves the first order enabled; every other refusal listed here disables it.
    const struct {
        GRefusal refusal;
        bool enabled;
    } rows[] = {
        {GRefusal::None, true},   {GRefusal::Unreachable, false}, {GRefusal::NoServices, false},
        {GRefusal::Money, false}, {GRefusal::Workers, false},     {GRefusal::Damaged, false},
        {GRefusal::Busy, false},
    };
    for (const char* name : {"Sawmill1", "GoldenMine1"}) {
        SCOPED_TRACE(name);
        GBuildingNode* place = m_level->addPlace(name);
        m_level->focused = place;
        const bool gold = isGoldMine(place->getType());
        GPlayProductionLists& lists = m_play->productionLists();
        // The gold mine uses the gold list and refreshGoldTab; the sawmill uses the materials list
        // and updateMaterialsList.
        ListNode* list = gold ? lists.getGoldList() : lists.getMaterialsList();
        if (gold)
            lists.fillGoldList();
        else
            lists.fillMaterialsList();
        // The first order must have an offer object before its enabled state is checked.
        ASSERT_NE(list->getItemObject(0), nullptr);
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << int(row.refusal));
            m_level->refusal = row.refusal;
            if (gold)
                lists.refreshGoldTab();
            else
                lists.updateMaterialsList();
            EXPECT_EQ(list->isItemEnabled(0), row.enabled);
        }
    }
    m_level->refusal = GRefusal::None;
}

// Pull down shows on every page that offers it, and takes the press only
// where the town hall would give it: a mill's orders page, the station's
// page, a park's page and a home's, each as the screen turns to it for the
// chosen building.
TEST_F(PlayScreen, EveryPagesPullDownFollowsTheTownHallsAnswer) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    // The level reports costs as affordable, which leaves the refusal field as the only thing that
    // varies.
    m_level->affordable = true;
    for (const char* name : {"Sawmill1", "RailRoadStation1", "Park1", "Hotel1"}) {
        SCOPED_TRACE(name);
        GBuildingNode* place = m_level->addPlace(name);
        m_level->focused = place;
        for (GRefusal refusal : {GRefusal::None, GRefusal::Money, GRefusal::NotInLevel}) {
            SCOPED_TRACE(testing::Message() << int(refusal));
            m_level->refusal = refusal;
            // changeFocus chooses the page for the building, and refreshCurrentTab updates it. The
            // active tab's index then selects that page among the actions tabs' children.
            m_play->changeFocus(place, nullptr);
            m_play->refreshCurrentTab();
            BaseNode* page =
                m_play->getActionsTabs()->getChildren()[uint32_t(m_play->getActionsTabs()->getActiveTab())];
            // shownNamed skips the hidden containers that also hold a DestroyButton, so the button
            // found is the one on screen.
            auto* destroy = nodeCast<ControlNode>(shownNamed(page, CName("DestroyButton")));
            ASSERT_NE(destroy, nullptr) << "page " << m_play->getActionsTabs()->getActiveTab();
            EXPECT_EQ(destroy->isEnabled(), refusal == GRefusal::None);
        }
    }
    m_level->refusal = GRefusal::None;

    // A broken station: the building page, its Repair beside Pull down.
    GBuildingNode* station = m_level->addPlace("RailRoadStation1");
    // The damage state is set and then asserted, so the rest of the check really runs on a broken
    // station.
    station->setDamageState(GBuildingNode::DamageBroken, true);
    ASSERT_EQ(station->getDamageState(), GBuildingNode::DamageBroken);
    m_level->focused = station;
    m_play->changeFocus(station, nullptr);
    m_play->refreshCurrentTab();
    BaseNode* page = m_play->getActionsTabs()->getChildren()[uint32_t(m_play->getActionsTabs()->getActiveTab())];
    // A broken station opens on the building page instead of the station page.
    EXPECT_EQ(page, m_play->buildingPage().getBuildingPage());
    auto* repair = nodeCast<ControlNode>(shownNamed(page, CName("RepairButton")));
    ASSERT_NE(repair, nullptr) << "a broken station offers no Repair";
    EXPECT_TRUE(repair->isEnabled());
    EXPECT_NE(shownNamed(page, CName("DestroyButton")), nullptr);
}

// ---------------------------------------------------------------------------
// Building page

TEST_F(PlayScreen, UniqueUpgradeButtonsTakeEachUpgradesOwnState) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    GBuildingNode* hotel = m_level->addPlace("Hotel1");
    m_level->focused = hotel;
    BaseNode* hotelButtons = m_play->buildingPage().getBuildingPage()->findChild(CName("HotelButtonsNode"), 1);
    auto* up1 = nodeCast<GLockButton>(hotelButtons->findChild(CName("UniqUp1Button"), 1));
    auto* up2 = nodeCast<GLockButton>(hotelButtons->findChild(CName("UniqUp2Button"), 1));
    auto* upgrade = nodeCast<GLockButton>(hotelButtons->findChild(CName("UpgradeButton"), 1));

    // Hotel1 has a configured upgrade Up1 and a next level Hotel2, so Up1 and Upgrade are enabled.
    // Up2 has no configuration and stays disabled.
    m_play->buildingPage().updateBuildingPage();
    EXPECT_TRUE(hotelButtons->isVisible());
    EXPECT_TRUE(up1->isEnabled());
    EXPECT_FALSE(up1->isUpgraded());
    EXPECT_FALSE(up2->isEnabled()); // none configured
    EXPECT_TRUE(upgrade->isEnabled());

    // Only Up1 is configured; once bought it shows bought, and the town hall
    // takes no more.
    hotel->applyUniqueUpgrade(m_level->objects->findUniqUpgrade(CName("Up1"), CName("Hotel1")));
    m_level->refusal = GRefusal::Upgraded;
    m_play->buildingPage().updateBuildingPage();
    EXPECT_TRUE(up1->isUpgraded());
    EXPECT_FALSE(up1->isEnabled());
    EXPECT_FALSE(up2->isUpgraded());
    EXPECT_FALSE(up2->isEnabled());

    m_level->refusal = GRefusal::None;

    // Broken: the repair state; a level-4 hotel: its upgrade off and upgraded.
    hotel->setDamageState(GBuildingNode::DamageBroken, true);
    m_play->buildingPage().updateBuildingPage();
    EXPECT_EQ(stateOf(hotelButtons, "Look"), "Broken");
    // Hotel4 is level 4: its upgrade button shows as upgraded and disabled.
    GBuildingNode* top = m_level->addPlace("Hotel4");
    m_level->focused = top;
    m_play->buildingPage().updateBuildingPage();
    EXPECT_FALSE(upgrade->isEnabled());
    EXPECT_TRUE(upgrade->isUpgraded());

    // A building being destroyed shows the abort button; one producing not.
    top->setTask(GBuildingNode::TaskDestroy, nullptr);
    m_play->buildingPage().updateBuildingPage();
    BaseNode* abort = m_play->buildingPage().getProgressNode()->findChild(CName("AbortButton"), 1);
    EXPECT_TRUE(m_play->buildingPage().getProgressNode()->isVisible());
    EXPECT_TRUE(abort->isVisible());
    EXPECT_FALSE(hotelButtons->isVisible());
    top->setTask(GBuildingNode::TaskProduce, nullptr);
    m_play->buildingPage().updateBuildingPage();
    EXPECT_FALSE(abort->isVisible());
}

// ---------------------------------------------------------------------------
// Upper panel

TEST_F(PlayScreen, MoneyCounterIsRetargetedWhileItCounts) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    GCounterTextNode* counter = m_play->upperPanel().getMoneyCounter();
    // shown is the value the counter was heading to before any money arrives.
    const int shown = counter->getEndValue();
    // Each update moves only the end value to the town hall's new total, first 1000 and then 1500.
    // The start value stays where counting began, while the bank text shows the total at once.
    m_level->townHall->addResource(CName("Money"), 1000);
    m_play->upperPanel().updateFigures();
    EXPECT_EQ(counter->getStartValue(), shown);
    EXPECT_EQ(counter->getEndValue(), 1000);
    m_level->townHall->addResource(CName("Money"), 500);
    m_play->upperPanel().updateFigures();
    EXPECT_EQ(counter->getStartValue(), shown);
    EXPECT_EQ(counter->getEndValue(), 1500);
    EXPECT_EQ(text(m_play->upperPanel().getBankMoneyText()->getText()), "$1,500");
}

// The goals on the stage plate stand whole, one under the other as their
// texts are now: a goal ticked drops its progress, and the rows under it
// move up when its text takes one line less. The plate keeps its size.
TEST_F(PlayScreen, GoalRowsFollowTheirTextsWhenAGoalIsTicked) {
    startWithObjects(R"(<Level><Objectives><ObjectivesGroup Time="300">
        <Objective Type="Money" Value="5000" InfoStr="Keep five thousand"/>
        <Objective Type="Money" Value="90000" InfoStr="Earn 90,000"/>
        </ObjectivesGroup></Objectives></Level>)");
    const CArray<CheckBoxNode*>& checks = m_play->upperPanel().getPanelGoalChecks();
    auto textOf = [](const CheckBoxNode* check) {
        return nodeCast<TextNode>(check->getTemplateRoot()->findChild(CName("Text"), 1));
    };
    // A row's y is taken from the check box's parent row node.
    auto rowY = [&](uint32_t i) { return checks[i]->getParent()->getPosition().y; };
    // layoutGoals lays the rows out first; updateGoalChecks(true) then fills the texts with their
    // progress.
    m_play->upperPanel().layoutGoals();
    m_play->upperPanel().updateGoalChecks(true);
    const TextNode* first = textOf(checks[0]);
    ASSERT_NE(first, nullptr);
    // Whole, with its progress: two lines.
    EXPECT_EQ(text(first->getText()), "Keep five thousand ($0/$5,000)");
    ASSERT_EQ(first->getLines().size(), 2u) << text(first->getText());
    const float twoLines = first->getTextHeight();
    // The pitch between rows equals the first goal's two-line text height, so rows are stacked by
    // their text heights.
    const float pitch = rowY(1) - rowY(0);
    EXPECT_FLOAT_EQ(pitch, twoLines);
    BaseNode* plate = m_play->getGameMenu()->findChild(CName("UpperPanelBg"), 1);
    ASSERT_NE(plate, nullptr);
    // The plate's size is kept so the test can check it at the end.
    const CVector3d plateSize = plate->getBounds();
    EXPECT_FALSE(m_play->upperPanel().isBig());

    // 6000 Money meets the 5000 goal: the tick drops the progress, the text falls to one line and
    // the second row moves up.
    m_level->townHall->addResource(CName("Money"), 6000);
    m_play->upperPanel().updateGoalChecks(false);
    EXPECT_TRUE(checks[0]->isChecked());
    ASSERT_EQ(first->getLines().size(), 1u) << text(first->getText());
    EXPECT_EQ(text(first->getText()), "Keep five thousand");
    EXPECT_LT(rowY(1) - rowY(0), twoLines);

    // The panel's own layout, as a new stage lays it out, puts the progress
    // back; the tick takes it away again.
    m_play->upperPanel().layoutGoals();
    // A fresh layout puts back the two-line pitch, since the progress returns to the text.
    EXPECT_FLOAT_EQ(rowY(1), rowY(0) + twoLines);
    m_play->upperPanel().updateGoalChecks(false);
    EXPECT_LT(rowY(1) - rowY(0), twoLines);
    EXPECT_EQ(first->getLines().size(), 1u);
    // The plate's height stays the same through all these changes.
    EXPECT_EQ(plate->getBounds().y, plateSize.y);
}

// ---------------------------------------------------------------------------
// Level end

TEST_F(PlayScreen, GroupCompletedMarksItsCheckpointAndJumpsTheClock) {
    startWithObjects(levelWithGroups(3, true));
    // The level's clock starts at 10,000 ms.
    m_level->clockMs = 10000;
    complete(0, 100, 100); // exactly at its time: in time
    EXPECT_EQ(m_level->clockMs, 10000);
    // Group 1 is finished after 60 of its 100 seconds. The 40 seconds left are added as 40,000 ms,
    // taking the clock from 10,000 to 50,000.
    complete(1, 100, 60);
    EXPECT_EQ(m_level->clockMs, 50000);
    complete(2, 100, 130); // late, clock on: failed
    EXPECT_EQ(m_level->clockMs, 50000);

    // With the clock off a late group counts, and the clock never goes back.
    m_level->readConfiguration(levelWithGroups(3, false));
    // This late group counts with the clock off, yet the clock is still not moved back.
    complete(0, 100, 130);
    EXPECT_EQ(m_level->clockMs, 50000);
}

TEST_F(PlayScreen, FinishLevelWritesRanksAndProgressForFirstPassesAndReplays) {
    // Groups of 100 s: `inTime` finished after 90 s (the last of them at
    // exactly 100 s when `lastAtItsTime`), then `late` ones after 130 s.
    const struct {
        // Each row describes the level's groups and results, the profile before finishing, and the
        // values expected afterwards.
        const char* what;
        int groups;
        bool clockOn;
        int inTime;
        bool lastAtItsTime;
        int late;
        bool developer;
        bool devExpert;
        int levelIndex;
        int maxUnlocked;
        const char* ranksBefore;
        const char* ranksAfter;
        bool expert;
        int levelIndexAfter;
        int maxUnlockedAfter;
        // withoutClockBar defaults to false, so only the row that names it sets it.
        bool withoutClockBar = false;
    } rows[] = {
        {"first pass, 2 of 5 in time", 5, true, 2, false, 3, false, false, 4, 3, "2;1;2;1", "2;1;2;1;1", false, 5, 4},
        {"first pass, 3 of 5 in time", 5, true, 3, false, 2, false, false, 4, 3, "2;1;2;1", "2;1;2;1;2", true, 5, 4},
        {"3 of 5 in time, the screen without its clock bar", 5, true, 3, false, 2, false, false, 4, 3, "2;1;2;1",
         "2;1;2;1;2", true, 5, 4, true},
        {"the third at exactly its time", 5, true, 3, true, 2, false, false, 4, 3, "2;1;2;1", "2;1;2;1;2", true, 5, 4},
        {"clock off ranks top", 5, false, 0, false, 5, false, false, 4, 3, "", "0;0;0;0;2", true, 5, 4},
        {"replay, no better", 5, true, 1, false, 4, false, false, 2, 4, "2;1;1", "2;1;1", false, 2, 4},
        {"replay raised to the top", 5, true, 5, false, 0, false, false, 1, 4, "2;1;1", "2;2;1", true, 1, 4},
        {"passed at the town hall level, past a damaged entry", 5, true, 0, false, 5, false, false, 8, 7, "x;2",
         "0;2;0;0;0;0;0;0;1", true, 9, 8},
        {"the developer's expert key without developer mode", 5, true, 0, false, 5, false, true, 0, -1, "", "1", false,
         1, 0},
        {"the developer's expert key in developer mode", 5, true, 0, false, 5, true, true, 0, -1, "", "2", true, 1, 0},
    };
    // The game starts once; each row then reads its own level into the shared m_level.
    startWithObjects();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_level->readConfiguration(levelWithGroups(row.groups, row.clockOn));
        // A new screen for each level, with the fixture's clock bar; the
        // rank counts the stages as the level recorded them, which the
        // screen without its clock bar counts alike.
        CRefHandle<GGamePlayScene> source(nodeCast<GGamePlayScene>(m_play->clone(nullptr, nullptr)));
        ASSERT_TRUE(source);
        // The bar is removed from the first clone, and cloning that source again yields a screen
        // built from a tree without the bar; the assertion below confirms it.
        if (row.withoutClockBar) {
            BaseNode* bar = source->findChild(CName("TimeProgressBar"), 8);
            ASSERT_NE(bar, nullptr);
            ASSERT_TRUE(bar->getParent()->removeChild(bar));
        }
        CRefHandle<GGamePlayScene> play(nodeCast<GGamePlayScene>(source->clone(nullptr, nullptr)));
        ASSERT_TRUE(play);
        ASSERT_EQ(play->findChild(CName("TimeProgressBar"), 8) == nullptr, row.withoutClockBar);
        // The new screen is bound to the shared level before any message is sent.
        ASSERT_TRUE(play->bindLevel(m_level.get()));
        // groupResults is cleared so each row counts only its own groups.
        m_level->groupResults.clear();
        for (int i = 0; i < row.inTime + row.late; ++i) {
            // Elapsed seconds per group: 90 while in time, 100 for the last in-time group when
            // lastAtItsTime is set, and 130 past inTime. Against a 100-second limit, 100 still
            // counts as in time, and 130 counts only when the clock is off.
            const int elapsed = i >= row.inTime ? 130 : row.lastAtItsTime && i == row.inTime - 1 ? 100 : 90;
            CRefHandle<GObjectivesGroupCompletedMessage> message(
                new GObjectivesGroupCompletedMessage(i, 100, 1, elapsed, CString()));
            m_level->groupResults.push_back(message->isInTime(row.clockOn) ? 1 : 0);
            EXPECT_TRUE(play->handleEvent(message.get()));
        }
        // LevelIndex is the level being finished and MaxUnlockedLevelIndex the highest unlocked
        // before it. FirstPassedLevelNum is reset so each row shows only its own result.
        player()->setInt("LevelIndex", row.levelIndex);
        player()->setInt("MaxUnlockedLevelIndex", row.maxUnlocked);
        player()->setInt("FirstPassedLevelNum", -1);
        player()->setString("Ranks", CString(row.ranksBefore));
        // Developer mode is on only around finishLevel and is turned off at once, so later rows
        // start without it.
        GGameApplication::setDeveloperMode(row.developer);
        play->finishLevel(row.devExpert);
        GGameApplication::setDeveloperMode(false);
        // The rank lands at LevelIndex in the semicolon list. Shorter lists are padded with 0, a
        // damaged entry such as x reads back as 0, and a replay keeps the better rank. For
        // example, 3 of 5 in time at index 4 turns 2;1;2;1 into 2;1;2;1;2.
        EXPECT_EQ(std::string(player()->getString("Ranks").c_str()), row.ranksAfter);
        EXPECT_EQ(player()->getBool("FirstTimeLevelExpert"), row.expert);
        // A first pass moves LevelIndex on by one and raises MaxUnlockedLevelIndex to the finished
        // index; a replay leaves both as they were.
        EXPECT_EQ(player()->getInt("LevelIndex"), row.levelIndexAfter);
        EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), row.maxUnlockedAfter);
        // A pass is first when the finished index lies above MaxUnlockedLevelIndex.
        const bool firstPass = row.maxUnlocked < row.levelIndex;
        EXPECT_EQ(player()->getInt("FirstPassedLevelNum"), firstPass ? row.levelIndex : -1);
    }
}

TEST_F(PlayScreen, AFinishedLevelSurvivesARestartOfTheGame) {
    startWithObjects(levelWithGroups(2, true));
    player()->setInt("LevelIndex", 3);
    player()->setInt("MaxUnlockedLevelIndex", 2);
    player()->setString("Ranks", CString("2;2;1"));
    // Only group 0 of the two completes, in 40 of its 100 seconds. That gives rank 2 here,
    // appended at index 3, and sets the expert flag.
    complete(0, 100, 40);
    m_play->finishLevel(false);
    // The restart reads the profile back, so the values checked below were saved.
    restartGame();
    EXPECT_EQ(std::string(player()->getString("Ranks").c_str()), "2;2;1;2");
    EXPECT_EQ(player()->getInt("LevelIndex"), 4);
    EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), 3);
    EXPECT_EQ(player()->getInt("FirstPassedLevelNum"), 3);
    EXPECT_TRUE(player()->getBool("FirstTimeLevelExpert"));
}

TEST_F(PlayScreen, WithoutAPlayerTheProfileIsLeftAlone) {
    startWithObjects();
    // A screen never bound to a level: finishLevel must return without touching the profile.
    CRefHandle<GGamePlayScene> bare(new GGamePlayScene(CObjectName(), nullptr, nullptr));
    player()->setString("Ranks", CString("1"));
    bare->finishLevel(false); // no level: nothing written
    EXPECT_EQ(std::string(player()->getString("Ranks").c_str()), "1");
}

// ---------------------------------------------------------------------------
// Quest character, blocking places and messages

TEST_F(PlayScreen, QuestCharacterShowsOnlyForALongEnoughTextAndHidesAgain) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    GBuildingNode* well = m_level->addPlace("Well1");
    BaseNode* character = m_play->getGameMenu()->findChild(CName("QuestCharacter"), 1);
    auto* line = nodeCast<TextNode>(character->findChild(CName("Text"), 1));
    m_level->questText = CStringW(u"%Quest_Well%");

    // A questTime of 99 is too short: nothing shows and the quest state stays -1.
    m_level->questTime = 99;
    m_play->showQuestCharacter(well);
    EXPECT_EQ(m_play->getQuestState(), -1);
    EXPECT_EQ(character->getCurrentState(), nullptr);

    // 3000 shows the character. The quest state holds the time, the text is taken as set, the
    // character plays Appear, and its Look child takes the building's name as its state.
    m_level->questTime = 3000;
    m_play->showQuestCharacter(well);
    EXPECT_EQ(m_play->getQuestState(), 3000);
    EXPECT_EQ(text(line->getText()), "%Quest_Well%");
    EXPECT_EQ(character->getCurrentState()->getName(), CName("Appear"));
    EXPECT_EQ(stateOf(character, "Look"), "Well1");

    // Hiding resets the state to -1 and plays Disappear.
    m_play->hideQuestCharacter();
    EXPECT_EQ(m_play->getQuestState(), -1);
    EXPECT_EQ(character->getCurrentState()->getName(), CName("Disappear"));

    // An empty quest text shows nothing, even though questTime is still 3000.
    m_level->questText = CStringW();
    m_play->showQuestCharacter(well);
    EXPECT_EQ(m_play->getQuestState(), -1);
}

TEST_F(PlayScreen, BlockingPlacesOnTheWayAreMarkedAndUnmarked) {
    startWithObjects();
    // Three locations: only the one that is both in state 1 and blocking gets marked. One not
    // blocking, or one blocking in state 0, is left unmarked.
    const struct {
        int state;
        bool blocks;
        bool marked;
    } rows[] = {{1, true, true}, {1, false, false}, {0, true, false}};
    for (const auto& row : rows) {
        PlayLevel::Location location;
        // Each location gets its own fresh building node.
        location.node = CRefHandle<GBuildingNode>(new GBuildingNode(CObjectName(), nullptr, nullptr));
        location.state = row.state;
        location.blocks = row.blocks;
        m_level->locations.push_back(location);
    }
    GBuildingNode* target = m_level->addPlace("House1");
    // Marks the blocking locations for target and remembers target as the building they are shown
    // for.
    m_play->highlightBlockingLocations(target);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_level->locations[i].impending, rows[i].marked) << i;
    EXPECT_TRUE(m_play->isImpendingShown());
    EXPECT_EQ(m_play->getImpendingFor(), target);

    // A null target clears the marks.
    m_play->highlightBlockingLocations(nullptr);
    EXPECT_FALSE(m_level->locations[0].impending);

    // With no location blocking any more, nothing is shown and no target is kept.
    m_level->locations[0].blocks = false;
    m_play->highlightBlockingLocations(target);
    EXPECT_FALSE(m_play->isImpendingShown());
    EXPECT_EQ(m_play->getImpendingFor(), nullptr);
}

TEST_F(PlayScreen, GameMessagesOfThisScreen) {
    startWithObjects();
    // Two ids without a class of their own, taken and left alone.
    struct Accepted : GGameMessage {
        explicit Accepted(int id) : GGameMessage(0), id(id) {}
        // getType is overridden to return the stored id, so the screen sees the ids chosen here
        // whatever the base was built with.
        int32_t getType() const override { return id; }
        int id;
    };
    for (int id : {4117, 4118}) {
        CRefHandle<Accepted> accepted(new Accepted(id));
        EXPECT_TRUE(m_play->handleEvent(accepted.get())) << id;
    }
    // The reverse of the start state is set by hand; a trained message must show the list again
    // and hide the bar.
    m_play->workersPage().getWorkersSignBar()->setVisible(true);
    m_play->workersPage().getWorkersList()->setVisible(false);
    CRefHandle<GWorkersTrainedMessage> trained(new GWorkersTrainedMessage(3));
    EXPECT_TRUE(m_play->handleEvent(trained.get()));
    EXPECT_FALSE(m_play->workersPage().getWorkersSignBar()->isVisible());
    EXPECT_TRUE(m_play->workersPage().getWorkersList()->isVisible());

    // The level's end: the profile takes the pass.
    player()->setInt("LevelIndex", 0);
    player()->setInt("MaxUnlockedLevelIndex", -1);
    // A plain message of type 1 counts as the level's end. Finishing index 0 with MaxUnlocked at
    // -1 is a first pass, which raises MaxUnlocked to 0.
    CRefHandle<GGameMessage> completed(new GGameMessage(1));
    EXPECT_TRUE(m_play->handleEvent(completed.get()));
    EXPECT_EQ(player()->getInt("MaxUnlockedLevelIndex"), 0);
}

// ---------------------------------------------------------------------------
// The HUD on screen

TEST_F(PlayScreen, HudDrawnThroughOpenGLMatchesItsReference) {
    // Passing false for nullVideo lets this test draw a real frame.
    startWithObjects(R"(<Level><ForbiddenBuildings Value="House4"/><Objectives><ObjectivesGroup Time="300">
        <Objective Type="Money" Value="5000" InfoStr="Earn 5,000"/>
        <Objective Type="Money" Value="50000" InfoStr="Earn 50,000"/>
        </ObjectivesGroup></Objectives></Level>)",
                     false);
    m_level->townHall->addResource(CName("Money"), 12345);
    m_level->townHall->addResource(CName("Materials"), 80);
    m_level->townHall->addResource(CName("Gold"), 3);
    m_level->income = 321.6f;
    m_level->guests = 42;
    m_level->happiness = 7;
    m_level->focused = m_level->addPlace("BuildingPlace");
    // House5 is unaffordable, so the drawn list shows it disabled.
    m_level->unaffordable.push_back(CName("House5"));
    // The arrival opened the goals; the build page is the one drawn here.
    m_play->getActionsTabs()->setActiveTab(0, false);
    m_play->buildList().fillBuildLists();
    m_play->buildList().updateBuildListStates(0);
    dict()->set("Hint_BuildTab_Apartment", CStringW(u"Homes for the town's guests"));
    dict()->set("Hint_BuildTab_ApartmentTip", CStringW(u"Grey houses come later; pick one to build"));
    // The tab hint is built with no building or place given, from the Apartment tab texts set just
    // above.
    m_play->buildList().updateBuildPageHint(0, m_play->buildList().getApartmentPage(), nullptr, nullptr);
    m_play->upperPanel().updateFigures();
    m_play->upperPanel().layoutGoals();
    m_play->upperPanel().updateGoalChecks(true);
    // The money counter runs up to the town hall's Money.
    ASSERT_TRUE(runUntil([&] { return !m_play->upperPanel().getMoneyCounter()->isCounting(); }));
    // Three more steps run after the counter stops, before the texts are read and the frame is
    // drawn.
    ASSERT_TRUE(runSteps(3));
    EXPECT_EQ(text(m_play->upperPanel().getMoneyCounter()->getText()), "12,345");
    EXPECT_EQ(text(m_play->upperPanel().getPanelGoalChecks()[0]->getText()), "Earn 5,000");
    // A goal not reached yet shows whole with its progress, on the plate as
    // on the goals page.
    EXPECT_EQ(text(m_play->upperPanel().getPanelGoalChecks()[1]->getText()), "Earn 50,000 ($12,345/$50,000)");
    ASSERT_GT(m_play->upperPanel().getTabGoalChecks().size(), 1u);
    EXPECT_EQ(text(m_play->upperPanel().getTabGoalChecks()[1]->getText()), "Earn 50,000 ($12,345/$50,000)");
    // With only two goals, the third panel check stays hidden.
    EXPECT_FALSE(m_play->upperPanel().getPanelGoalChecks()[2]->isVisible());
    // Draws one frame and compares the screen with the stored reference PNG.
    m_game->drawFrame();
    expectScreenLooksLike(kSourceFolder / "tests/game/play/data/PlayHudReference.png");
}

TEST_F(PlayScreen, TheQuestVoiceFadesOutWhenTheScreenGoes) {
    startWithObjects();
    // The cue's sounds live until the game ends, after the test's body.
    static FakeSound::Board board;
    // Registers a Quest_Well cue in the voices group on the board.
    ASSERT_TRUE(addFakeCue(board, "Quest_Well", GGameApplication::GroupVoices));

    // A clone bound to the level, so the test decides when the screen is destroyed.
    CRefHandle<GGamePlayScene> screen(nodeCast<GGamePlayScene>(m_play->clone(nullptr, nullptr)));
    ASSERT_TRUE(screen->bindLevel(m_level.get()));
    m_level->questText = CStringW(u"%Quest_Well%");
    screen->showQuestCharacter(m_level->addPlace("Well1"));
    // The shared handle keeps the voice alive after the screen is released.
    CRefHandle<SoundCue> voice = CRefHandle<SoundCue>::share(screen->getQuestVoice());
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getName(), CName("Quest_Well"));
    // Showing it again leaves the voice as it is.
    screen->showQuestCharacter(m_level->places.back().get());
    EXPECT_EQ(screen->getQuestVoice(), voice.get());
    // One update of 100 leaves the cue unfaded while the screen still exists.
    voice->update(100);
    ASSERT_EQ(voice->getFadeState(), SoundCue::FadeNone);
    // Releasing the last handle to the screen starts the voice's fade out.
    screen = nullptr;
    EXPECT_EQ(voice->getFadeState(), SoundCue::FadeOut);
}

TEST_F(PlayScreen, TheMusicTurnedDownUnderTheVoiceComesBackWhenTheScreenGoes) {
    startWithObjects();
    // Music is turned down to half under a quest voice.
    m_game->getGlobalConfig()->QuestDialogueMusicThrottleValue = 0.5f;
    static FakeSound::Board board;
    ASSERT_TRUE(addFakeCue(board, "Quest_Well", GGameApplication::GroupVoices));
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    const float music = cues->getGroupVolume(GGameApplication::GroupMusic);
    ASSERT_GT(music, 0.0f);

    m_level->questText = CStringW(u"%Quest_Well%");
    m_play->showQuestCharacter(m_level->addPlace("Well1"));
    ASSERT_NE(m_play->getQuestVoice(), nullptr);
    // After 300 of run time the music group sits at half its volume.
    ASSERT_TRUE(runFor(300)) << "a poll of the sounds has passed";
    EXPECT_FLOAT_EQ(cues->getGroupVolume(GGameApplication::GroupMusic), music * 0.5f) << "turned down under the voice";
    // The level ends while the voice still speaks: the next screen hears its
    // music at the player's volume.
    CRefHandle<GGamePlayScene> screen(nodeCast<GGamePlayScene>(m_play->clone(nullptr, nullptr)));
    // Destroying a clone of the screen sets the music group back to its earlier volume.
    screen = nullptr;
    EXPECT_FLOAT_EQ(cues->getGroupVolume(GGameApplication::GroupMusic), music);
}

TEST_F(PlayScreen, BuildListSaysWhyAnEntryCannotBeBuilt) {
    // Adds Villa1, which costs money, materials, gold and workers and has a display name key,
    // before the fixture reads its own catalogue.
    m_level->addObjects(R"(<ObjectsConfiguration>
      <Building><Type Value="Apartment1"/><Name Value="Villa1"/><Level Value="1"/><DisplayName Value="Villa_Name"/>
        <Build><Money Value="500"/><Materials Value="10"/><Gold Value="2"/><Workers Value="3"/></Build></Building>
    </ObjectsConfiguration>)");
    startWithObjects();
    // The build lists offer the villa beside the town works.
    {
        const char* lists = R"(<TabsConfiguration><Tab Type="Apartment"><Button Template="House1"/></Tab>
          <Tab Type="Commercial"><Button Template="Shop1"/></Tab>
          <Tab Type="Service"><Button Template="Cafe1"/><Button Template="Well1"/></Tab>
          <Tab Type="Municipal"><Button Template="Park1"/><Button Template="Villa1"/></Tab></TabsConfiguration>)";
        CRefHandle<TabsConfiguration> tabs(new TabsConfiguration);
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(lists, std::strlen(lists)));
        ASSERT_TRUE(tabs->readFromXml(*reader));
        // This replaces the fixture's tabs: Apartment now holds only House1, and Villa1 goes under
        // Municipal.
        m_play->setTabsConfiguration(tabs.get());
    }
    dict()->set("Villa_Name", CStringW(u"Villa"));
    dict()->set("Hint_BuildTabBuild", CStringW(u"Build #p"));
    dict()->set("Hint_BuildCantMoney", CStringW(u"#p: money"));
    dict()->set("Hint_BuildCantMaterials", CStringW(u"#p: materials"));
    dict()->set("Hint_BuildCantGold", CStringW(u"#p: gold"));
    dict()->set("Hint_BuildCantWorkers", CStringW(u"#p: workers"));
    dict()->set("Hint_BuildCantReach", CStringW(u"#p: out of reach"));
    dict()->set("Hint_BuildNoLicense", CStringW(u"#p: needs a service"));
    GBuildingNode* place = m_level->addPlace("BuildingPlace");
    m_level->focused = place;
    const GBuildingConfig* villa = m_level->objects->findBuilding(CName("Villa1"));
    ASSERT_NE(villa, nullptr);
    // Villa's name comes through Villa_Name, so every hint below names Villa.
    dict()->set("Hint_BuildNoRailway", CStringW(u"#p: no train"));
    // The town hall's operations find the reason; the list says it.
    const struct {
        GRefusal refusal;
        const char* expected;
    } rows[] = {
        {GRefusal::None, "Build Villa"},
        {GRefusal::Unreachable, "Villa: out of reach"},
        {GRefusal::NoRailway, "Villa: no train"},
        {GRefusal::NoLicence, "Villa: needs a service"},
        {GRefusal::NoServices, "Villa: needs a service"},
        {GRefusal::Money, "Villa: money"},
        {GRefusal::Materials, "Villa: materials"},
        {GRefusal::Gold, "Villa: gold"},
        {GRefusal::Workers, "Villa: workers"},
        {GRefusal::Unavailable, "Villa: workers"},
    };
    auto* hint = nodeCast<TextNode>(m_play->buildList().getApartmentPage()->findChild(CName("HintText"), 1));
    ASSERT_NE(hint, nullptr);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected);
        m_level->refusal = row.refusal;
        // The hint names the building and takes its reason from the level's refusal field.
        m_play->buildList().updateBuildPageHint(0, m_play->buildList().getApartmentPage(), villa, place);
        EXPECT_EQ(text(hint->getText()), row.expected);
    }
    m_level->refusal = GRefusal::None;
    // A home that needs a service no neighbour gives: refused though the
    // town hall could pay for it.
    const GBuildingConfig* cafe = m_level->objects->findBuilding(CName("Cafe1"));
    ASSERT_NE(cafe, nullptr);
    m_play->buildList().updateBuildPageHint(0, m_play->buildList().getApartmentPage(), cafe, place);
    const std::string refused = text(hint->getText());
    const std::string reason = ": needs a service";
    // Only the ending is checked, since the name part comes from Cafe1's own configuration.
    EXPECT_TRUE(refused.size() >= reason.size() && refused.ends_with(reason)) << refused;

    // The reason under the pointer goes once the town can build: the
    // level's figures changing refreshes the open list's line.
    m_play->buildList().fillBuildLists();
    ListNode* homes = m_play->buildList().getBuildList(0);
    ASSERT_NE(homes, nullptr);
    ASSERT_GT(homes->getItemsCount(), 0);
    m_play->getActionsTabs()->setActiveTab(0, false);
    m_level->refusal = GRefusal::Workers;
    // A hover over the first home shows the Workers reason. A level-stats message then changes the
    // line to the Build text once the refusal is None, without a new hover.
    CRefHandle<CEvent> hovered(new CEventListItemHovered(homes, 0));
    (void)m_play->handleEvent(hovered.get());
    EXPECT_TRUE(text(hint->getText()).ends_with(": workers")) << text(hint->getText());
    m_level->refusal = GRefusal::None;
    CRefHandle<GLevelStatsChangedMessage> stats(new GLevelStatsChangedMessage);
    (void)m_play->handleEvent(stats.get());
    EXPECT_TRUE(text(hint->getText()).starts_with("Build ")) << text(hint->getText());

    // At a place out of reach no list opens: the group buttons are off and
    // the page says why.
    m_play->buildList().fillBuildLists();
    auto* groupHint = nodeCast<TextNode>(m_play->buildList().getBuildGroupPage()->findChild(CName("HintText"), 1));
    ASSERT_NE(groupHint, nullptr);
    // An unreachable place disables the Apartment group button and puts the NoRoadHint key in the
    // group hint; a reachable place does the reverse.
    for (const bool reachable : {false, true}) {
        SCOPED_TRACE(reachable);
        place->setReachable(reachable);
        m_play->buildList().updateBuildGroupPage();
        m_play->buildList().updateBuildGroupHint(nullptr);
        EXPECT_EQ(groupButton("ApartmentButton")->isEnabled(), reachable);
        EXPECT_EQ(text(groupHint->getText()) == "%GamePlay_NoRoadHint%", !reachable);
        EXPECT_FALSE(groupButton("CommercialButton")->isEnabled()) << "its one building is locked either way";
    }
}

TEST_F(PlayScreen, ProductionHintsFollowTheHoveredControlAndItem) {
    startWithObjects();
    dict()->set("Hint_MaterialsTab", CStringW(u"Materials tab"));
    dict()->set("Hint_MaterialsProduce", CStringW(u"#p workers, #p"));
    dict()->set("Hint_MaterialsCantProduce", CStringW(u"Not enough for #p workers"));
    dict()->set("Hint_BuildingTabDestroy", CStringW(u"Destroy"));
    dict()->set("Hint_BuildingTabCantDestroy", CStringW(u"Can't destroy"));
    // The price factor leaves the time alone; the delivery rate shortens it.
    m_level->configuration->ModifierValues.MaterialPriceM = 1.5f;
    m_level->configuration->ModifierValues.MaterialDeliveryTimeM = 2.0f;
    // Sawmill1's first item needs 2 workers and 8000 ms. With MaterialDeliveryTimeM at 2 the time
    // is 8000 / 2 = 4000 ms, shown as 4 seconds; MaterialPriceM at 1.5 does not affect it.
    m_level->focused = m_level->addPlace("Sawmill1");
    m_play->productionLists().fillMaterialsList();
    auto* item = dynamic_cast<ProduceItemOffer*>(m_play->productionLists().getMaterialsList()->getItemObject(0));
    ASSERT_NE(item, nullptr);
    auto* destroy =
        nodeCast<ControlNode>(m_play->productionLists().getMaterialsPage()->findChild(CName("DestroyButton"), 1));
    // The materials list itself serves as the hovered control that is not the destroy button.
    ControlNode* other = m_play->productionLists().getMaterialsList();
    ListNode* list = m_play->productionLists().getMaterialsList();
    // itemToSlot maps item 0 to its element slot, so the last row hovers the item's own element.
    auto* element = nodeCast<ControlNode>(list->getElement(list->itemToSlot(0)));
    ASSERT_NE(element, nullptr);
    // The hint follows the hovered control, its enabled state and whether an offer is passed.
    // Nothing hovered, or the list without an offer, gives the tab text; the destroy button gives
    // Destroy or Can't destroy; the list with an offer gives the produce or can't-produce text.
    // Hovering the item's element with no offer passed still gives the produce text.
    const struct {
        const char* what;
        ControlNode* hovered;
        bool enabled;
        bool withItem;
        const char* expected;
    } rows[] = {
        {"nothing hovered", nullptr, true, true, "Materials tab"},
        {"destroy", destroy, true, true, "Destroy"},
        {"destroy refused", destroy, false, true, "Can't destroy"},
        {"an item that can be made, its time in seconds", other, true, true, "2 workers, 4"},
        {"an item that cannot", other, false, true, "Not enough for 2 workers"},
        {"a control without an offer", other, true, false, "Materials tab"},
        {"a control without an offer, refused", other, false, false, "Materials tab"},
        {"the page refreshed under the pointer", element, true, false, "2 workers, 4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.hovered)
            row.hovered->setEnabled(row.enabled);
        m_play->setHoveredControl(row.hovered);
        m_play->productionLists().updateMaterialsHint(row.withItem ? item : nullptr);
        EXPECT_EQ(text(m_play->productionLists().getMaterialsHintText()->getText()), row.expected);
    }
    // The gold mine tells its time the same way.
    dict()->set("Hint_GoldProduce", CStringW(u"#p workers, #p"));
    // The gold hint fills the same worker count and time from the same offer.
    other->setEnabled(true);
    m_play->setHoveredControl(other);
    m_play->productionLists().updateGoldHint(item);
    ASSERT_NE(m_play->productionLists().getGoldHintText(), nullptr);
    EXPECT_EQ(text(m_play->productionLists().getGoldHintText()->getText()), "2 workers, 4");
    // The hover is cleared so later code starts with none.
    m_play->setHoveredControl(nullptr);
}

TEST_F(PlayScreen, ProductionListsShowThePriceAtMaterialPriceM) {
    startWithObjects();
    ASSERT_TRUE(runSteps(3));
    GBuildingNode* sawmill = m_level->addPlace("Sawmill1");
    GBuildingNode* mine = m_level->addPlace("GoldenMine1");
    ListNode* materials = m_play->productionLists().getMaterialsList();
    ListNode* gold = m_play->productionLists().getGoldList();
    // Sawmill item 0 costs 900 and mine item 1 costs 2500, and both scale by MaterialPriceM: at
    // 1.25 they give 1,125 and 3,125, and at 0.5 they give 450 and 1,250.
    const struct {
        float factor;
        const char* sawmillPrice;
        const char* minePrice;
    } rows[] = {
        {1.0f, "$900", "$2,500"},
        {1.25f, "$1,125", "$3,125"},
        {0.5f, "$450", "$1,250"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.factor);
        m_level->configuration->ModifierValues.MaterialPriceM = row.factor;
        m_level->focused = sawmill;
        m_play->productionLists().fillMaterialsList();
        EXPECT_EQ(text(materials->getItemText(0, 1)), row.sawmillPrice);
        m_level->focused = mine;
        m_play->productionLists().fillGoldList();
        EXPECT_EQ(text(gold->getItemText(1, 1)), row.minePrice);
    }
    // The price factor is set back to 1.0.
    m_level->configuration->ModifierValues.MaterialPriceM = 1.0f;
}

TEST_F(PlayScreen, ServeAreaMarksGoToThePlacesABuildingServes) {
    startWithObjects();
    // Well1 serves the Water area, and the places are added in this order.
    GBuildingNode* well = m_level->addPlace("Well1");
    GBuildingNode* near = m_level->addPlace("House1");
    GBuildingNode* far = m_level->addPlace("House2");
    CArray<IPlayBuilding*> served;
    // Only House1 falls in the well's serve area and is collected; House2 does not.
    m_play->markServedPlaces(served, well, nullptr);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0], near);
    // A house serves nobody.
    m_play->markServedPlaces(served, far, nullptr);
    EXPECT_TRUE(served.empty());

    // Without a building there is nothing to show.
    m_play->showServeAreaFor(served, true, nullptr, nullptr);
    EXPECT_TRUE(served.empty());
    // With the well focused, its served places are listed again: House1 alone.
    m_level->focused = well;
    m_play->showServeAreaFor(served, false, far, nullptr);
    ASSERT_EQ(served.size(), 1u);
    EXPECT_EQ(served[0], near);
}

namespace {

// The level-completed screen as far as the play screen hands it the level.
class ResultScreen : public GBaseSceneNode, public ILevelResultScreen {
public:
    ResultScreen(const CObjectName& name, BaseNode* parent, BaseNode* manager)
        : GBaseSceneNode(name, parent, manager) {}
    // The factory function registered with the node factory under the name TestResultScreen.
    static BaseNode* create(const CObjectName& name) { return new ResultScreen(name, nullptr, nullptr); }
    using BaseNode::clone;
    BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<ResultScreen>(parent, manager);
    }
    // Reports the type id the play screen checks for when it opens the result screen.
    int32_t getTypeId() const override { return GGamePlayScene::LevelCompletedSceneTypeId; }
    bool isKindOf(int32_t id) const override { return id == getTypeId() || GBaseSceneNode::isKindOf(id); }
    // These two overrides record what the play screen hands over, for the tests to read.
    void setLevelScene(BaseNode* levelScene) override { level = levelScene; }
    void setProgressSaved(bool saved) override { progressSaved = saved; }
    BaseNode* level = nullptr;
    bool progressSaved = false;

protected:
    // The destructor is protected, so code outside the class hierarchy cannot delete the screen
    // directly.
    ~ResultScreen() override = default;
};

} // namespace

TEST_F(PlayScreen, AFinishedLevelOpensTheLevelCompletedScreenOverThePlayScreen) {
    startWithObjects();
    // A file of another class leaves the player where he is.
    write("scenes/LevelCompletedScene.mscn", screen("SceneNode", "NotAResult"));
    EXPECT_FALSE(m_play->showLevelCompleted());
    EXPECT_EQ(topName(), "GamePlayScene");
}

TEST_F(PlayScreen, TheLevelCompletedScreenGetsTheLevel) {
    startWithObjects();
    (void)CNodeFactory::getShared()->registerNodeClass(CStringW(u"TestResultScreen"), &ResultScreen::create);
    // The scene file now names the test class, which implements ILevelResultScreen.
    write("scenes/LevelCompletedScene.mscn", screen("TestResultScreen", "Result"));
    // Once the result screen is on top, it holds the level and the flag saying whether the profile
    // was saved.
    m_play->finishLevel(false);
    ASSERT_TRUE(runUntilTop("Result"));
    auto* result = dynamic_cast<ResultScreen*>(m_game->getSceneManager()->getCurrentScene());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->level, m_level.get());
    EXPECT_TRUE(result->progressSaved);
}

TEST_F(PlayScreen, TheLevelCompletedScreenLearnsThatTheResultCouldNotBeSaved) {
    startWithObjects();
    (void)CNodeFactory::getShared()->registerNodeClass(CStringW(u"TestResultScreen"), &ResultScreen::create);
    write("scenes/LevelCompletedScene.mscn", screen("TestResultScreen", "Result"));
    // A folder where the players' file goes: the save fails (as on a full
    // disk), and what stands there is left alone.
    const std::filesystem::path file(CString(m_game->getEngine()->getProfileManager()->getUserFilePath()).c_str());
    // The file is removed and a directory is made at its path, so writing the profile cannot
    // succeed.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    m_play->finishLevel(false);
    ASSERT_TRUE(runUntilTop("Result"));
    auto* result = dynamic_cast<ResultScreen*>(m_game->getSceneManager()->getCurrentScene());
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->progressSaved);
    // The directory is still there after the failed save.
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A level won while the quest character still speaks: the voice stops, and
// the win sounds over the result screen at the player's volume, not at the
// level the voice had turned the sounds down to.
TEST_F(PlayScreen, AWinDuringTheVoiceSoundsAtFullVolumeOverTheResultScreen) {
    startWithObjects();
    // Under the quest voice, sounds drop to 0.7 and music to 0.5 of their volume.
    m_game->getGlobalConfig()->QuestDialogueSoundsThrottleValue = 0.7f;
    m_game->getGlobalConfig()->QuestDialogueMusicThrottleValue = 0.5f;
    (void)CNodeFactory::getShared()->registerNodeClass(CStringW(u"TestResultScreen"), &ResultScreen::create);
    write("scenes/LevelCompletedScene.mscn", screen("TestResultScreen", "Result"));
    static FakeSound::Board board;
    // Ids 1 and 2 tell the voice cue from the win cue on the board.
    ASSERT_TRUE(addFakeCue(board, "Quest_Well", GGameApplication::GroupVoices, 1));
    ASSERT_TRUE(addFakeCue(board, "LevelCompleted", GGameApplication::GroupSounds, 2));
    CSoundCueManager* cues = m_game->getEngine()->getSoundCueManager();
    // The full volumes are recorded before the voice starts.
    const float sounds = cues->volumeFactor(GGameApplication::GroupSounds);
    const float music = cues->getGroupVolume(GGameApplication::GroupMusic);
    ASSERT_GT(sounds, 0.0f);

    m_level->questText = CStringW(u"%Quest_Well%");
    m_play->showQuestCharacter(m_level->addPlace("Well1"));
    ASSERT_NE(m_play->getQuestVoice(), nullptr);
    ASSERT_TRUE(runFor(300)) << "a poll of the sounds has passed";
    ASSERT_FLOAT_EQ(cues->volumeFactor(GGameApplication::GroupSounds), sounds * 0.7f) << "turned down under the voice";

    m_play->finishLevel(false);
    ASSERT_TRUE(runUntilTop("Result"));
    // A further 1000 of run time passes after the result screen is on top before the sounds are
    // checked.
    ASSERT_TRUE(runFor(1000));
    EXPECT_FALSE(cues->isGroupPlaying(GGameApplication::GroupVoices));
    FakeSound* win = nullptr;
    // Looks for a playing sound with id 2, which is the LevelCompleted cue.
    for (FakeSound* sound : board.sounds)
        if (sound->id() == 2 && sound->getState() == ISoundInstance::StatePlaying)
            win = sound;
    ASSERT_NE(win, nullptr) << "the win sounds over the result screen";
    // The win plays at the full factor, and both the sounds and music groups are back at their
    // full volumes.
    EXPECT_FLOAT_EQ(win->getVolume(), sounds);
    EXPECT_FLOAT_EQ(cues->volumeFactor(GGameApplication::GroupSounds), sounds);
    EXPECT_FLOAT_EQ(cues->getGroupVolume(GGameApplication::GroupMusic), music);
}
