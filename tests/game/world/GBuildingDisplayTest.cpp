// The labels over a building place and its serve-area display: a place made
// from a template with the bonus labels, the feature display, the workers
// label, the serve-area marker and the outline.

#include "engine/core/CRefHandle.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/nodes/GConvexHullNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"
#include "game/world/GBuildingNode.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// Creates a node under parent, names it and gives it one state per entry in states. It then
// releases the creator's reference, so the returned pointer relies on parent keeping the node.
template <class T> T* add(BaseNode* parent, const char* name, std::initializer_list<const char*> states = {}) {
    auto* node = new T(CObjectName(), parent, nullptr);
    node->setName(CName(name));
    for (const char* state : states) {
        // The handle drops its reference at the end of each iteration, after addState has been
        // given the state.
        CRefHandle<CNodeState> s(new CNodeState(CName(state)));
        (void)node->addState(s.get());
    }
    node->release();
    return node;
}

std::string stateOf(const BaseNode* node) {
    const CNodeState* state = node ? node->getCurrentState() : nullptr;
    // Gives an empty string for a null node or one with no current state, so comparisons need no
    // null checks.
    return state ? state->getName().str().c_str() : "";
}

// States applied to a node's subtree show on its children.
std::string childStateOf(const BaseNode* node) {
    // Looks only at the first child: for FeatureText that is Face, and for Selector it is Frame.
    return node && !node->getChildren().empty() ? stateOf(node->getChildren()[0]) : "";
}

std::string textOf(const BaseNode* node) {
    const auto* text = nodeCast<TextNode>(node);
    // Gives an empty string when the node is not a TextNode.
    return text ? std::string(CString(text->getText()).c_str()) : "";
}

// A level of two places side by side (0 and 1) made from templates: the
// labels come from the template collection, the marker and the outline from
// the place's own template.
struct DisplayScene {
    StandInLevel level;
    // A plain SceneManager; the places are created with it as their manager, and it holds the
    // template collection.
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> templates{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    // Place 0 gets the House1 type and place 1 the empty BuildingPlace type. Their Names match the
    // two looks built below, which setTemplateName selects.
    CRefHandle<GBuildingConfig> house = makeBuildingType("House1", GBuildingType::Apartment, 1);
    CRefHandle<GBuildingConfig> empty = makeBuildingType("Place", GBuildingType::BuildingPlace, 0);
    CRefHandle<GBuildingNode> places[2];

    DisplayScene() {
        // The labels sit at the top of the collection by name. SmileIcon carries every income
        // colour state and an IncomeBonusText child, and the feature badge's states live on
        // FeatureText's Face child.
        auto* smile = add<TextNode>(templates.get(), "SmileIcon",
                                    {"Red", "Blue", "Green", "IncomeUpgrade", "Highlight", "NegativeIncome", "Normal"});
        add<TextNode>(smile, "IncomeBonusText");
        add<TextNode>(templates.get(), "RatingText", {"Red", "Green"});
        add<BaseNode>(add<SpriteNode>(templates.get(), "FeatureText"), "Face",
                      {"Rating", "Guests", "RatingUpgrade", "GuestsUpgrade", "Normal"});
        add<TextNode>(add<BaseNode>(templates.get(), "WorkersText"), "Text");
        add<BaseNode>(templates.get(), "License", {"Appear", "Disappear"});
        // Both looks share one layout, sized 100 by 80 like the places. Each has a Selector with a
        // Frame, the serve-area marker, the hull and a Feature group with icon and progress bar.
        for (const char* name : {"House1", "Place"}) {
            auto* look = add<BaseNode>(templates.get(), name);
            look->setBounds(CVector3d(100.0f, 80.0f, 0.0f));
            add<BaseNode>(add<BaseNode>(look, "Selector"), "Frame", {"Green"});
            add<BaseNode>(look, "ServeAreaMarker", {"Green", "Hide", "Disappear", "Source", "Receiver"});
            auto* hull = add<GConvexHullNode>(look, "ServeAreaConvexHull", {"Appear", "Disappear"});
            add<BaseNode>(hull, "HullElement");
            // The hull's onLoaded runs after its HullElement exists, and the collection's onLoaded
            // only after every template is built.
            hull->onLoaded();
            auto* feature = add<BaseNode>(look, "Feature");
            add<BaseNode>(feature, "FeatureIcon", {"Appear", "Disappear", "Hide"});
            add<GTwoSpritesProgressBarNode>(feature, "FeatureProgress");
        }
        templates->onLoaded();
        manager->setTemplateCollection(templates.get());
        level.townHall = nullptr;
        for (int i = 0; i < 2; ++i) {
            places[i].reset(new GBuildingNode(CObjectName(), nullptr, manager.get()));
            GBuildingNode& p = *places[i];
            // Places are 100 wide and 120 apart, so place 1 at x = 120 neighbours place 0. A serve
            // area offset of (-1, 0) from place 1 reaches place 0, as the later size check
            // confirms.
            p.setPosition(CVector3d(120.0f * float(i), 0.0f, 0.0f));
            p.setBounds(CVector3d(100.0f, 80.0f, 0.0f));
            // Place numbers equal the index into level.places.
            p.setPlaceNumber(i);
            level.places.push_back(&p);
            p.setLevelScene(&level);
            // Each place gets its type, template name, reachability and required services in that
            // order. Every test starts from this state.
            p.setType(i == 0 ? house.get() : empty.get(), false, false);
            p.setTemplateName(i == 0 ? house->Name : empty->Name);
            p.setReachable(true);
            p.setRequiredServices(true);
        }
    }

    GBuildingNode& place(int i) { return *places[i]; }
};

} // namespace

TEST(GBuildingDisplay, IncomeAndHappinessLabelsShowTheirSizeInTheirColour) {
    DisplayScene scene;
    GBuildingNode& house = scene.place(0);
    ASSERT_NE(house.getSmileIcon(), nullptr);
    ASSERT_NE(house.getRatingText(), nullptr);
    const struct {
        int percent;
        const char* text;
        const char* state;
    } incomes[] = {{15, "+15%", "Green"}, {14, "+14%", "Blue"}, {-5, "-5%", "Red"}, {-10, "-10%", "Red"}};
    for (const auto& c : incomes) {
        SCOPED_TRACE(c.percent);
        house.showIncomeBonus(c.percent);
        EXPECT_TRUE(house.getSmileIcon()->isVisible());
        EXPECT_EQ(textOf(house.getSmileIcon()), c.text);
        EXPECT_EQ(stateOf(house.getSmileIcon()), c.state);
    }
    // After the -10 case the icon is visible; -1 leaves it so, and only 0 hides it.
    house.showIncomeBonus(-1);
    EXPECT_TRUE(house.getSmileIcon()->isVisible()) << "-1 changes nothing";
    house.showIncomeBonus(0);
    EXPECT_FALSE(house.getSmileIcon()->isVisible());
    // While the house has a build task, even +20 stays hidden. The task is reset to TaskNone
    // before the happiness checks.
    house.setTask(GBuildingNode::TaskBuild, nullptr);
    house.showIncomeBonus(20);
    EXPECT_FALSE(house.getSmileIcon()->isVisible()) << "hidden while busy";
    house.setTask(GBuildingNode::TaskNone, nullptr);

    // The rating shows the size without a sign: -3 writes "3" in Red, and 4 turns it Green.
    house.showHappinessBonus(-3);
    EXPECT_TRUE(house.getRatingText()->isVisible());
    EXPECT_EQ(textOf(house.getRatingText()), "3");
    EXPECT_EQ(stateOf(house.getRatingText()), "Red");
    house.showHappinessBonus(4);
    EXPECT_EQ(stateOf(house.getRatingText()), "Green");
    scene.place(1).showHappinessBonus(4);
    EXPECT_FALSE(scene.place(1).getRatingText()->isVisible()) << "an empty place has nobody to please";

    // The unlucky empty place shows its luck as its bonus.
    scene.level.configuration->IncomeBonus2 = -10;
    scene.place(1).setLuckinessType(-1);
    EXPECT_TRUE(scene.place(1).getSmileIcon()->isVisible());
    EXPECT_EQ(textOf(scene.place(1).getSmileIcon()), "-10%");
    EXPECT_EQ(stateOf(scene.place(1).getSmileIcon()), "Red");
    // A building going up on the place hides the plate at once, under the
    // site's bar; a cancelled one brings it back.
    scene.place(1).setTask(GBuildingNode::TaskBuild, nullptr);
    EXPECT_FALSE(scene.place(1).getSmileIcon()->isVisible()) << "the plate stays on the building site";
    scene.place(1).setTask(GBuildingNode::TaskNone, nullptr);
    EXPECT_TRUE(scene.place(1).getSmileIcon()->isVisible()) << "the plate does not come back";
}

TEST(GBuildingDisplay, TheUpgradeBadgeFollowsUpgradesAndPreviews) {
    DisplayScene scene;
    GBuildingNode& house = scene.place(0);
    BaseNode* badge = house.getFeatureText();
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(badge->isVisible());

    // An upgrade with an income bonus of 10 makes the badge visible, with Face in RatingUpgrade.
    CRefHandle<GUniqUpgradeConfig> income(new GUniqUpgradeConfig);
    income->Name = CName("Fountain");
    income->UniqUpIncomeBonus = 10;
    house.applyUniqueUpgrade(income.get());
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(childStateOf(badge), "RatingUpgrade");

    // updateBonusText then moves Face to Normal when no preview runs. With an income preview of 5
    // it stays on Rating.
    house.updateBonusText();
    EXPECT_EQ(childStateOf(badge), "Normal") << "Rating, then Normal";
    house.setIncomeBonusPreview(5);
    house.updateBonusText();
    EXPECT_EQ(childStateOf(badge), "Rating") << "a running preview leaves out Normal";
    house.clearIncomeBonusPreview();

    // With upgrades cleared, only the guests preview keeps the badge up, in Guests; clearing the
    // preview hides it.
    house.clearUniqueUpgrades();
    house.setGuestsBonusPreview(2);
    house.updateBonusText();
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(childStateOf(badge), "Guests");
    house.clearGuestsBonusPreview();
    house.updateBonusText();
    EXPECT_FALSE(badge->isVisible()) << "nothing applied, nothing previewed";

    // showBonusText(3, false) does not bring the badge back.
    house.showBonusText(3, false);
    EXPECT_FALSE(badge->isVisible());

    house.applyUniqueUpgrade(income.get());
    house.updateBonusText();
    EXPECT_TRUE(badge->isVisible());
    // Broken damage hides the badge even with an upgrade applied.
    house.setDamageState(GBuildingNode::DamageBroken, true);
    EXPECT_FALSE(badge->isVisible()) << "a broken place hides it";
}

TEST(GBuildingDisplay, FeatureRewardsFillTheStoreAndItsText) {
    DisplayScene scene;
    GBuildingNode& house = scene.place(0);
    CRefHandle<GActiveFeature> feature(GActiveFeature::create(u"GoldPercent"));
    ASSERT_NE(feature, nullptr);
    // Swapping in a type with a GoldPercent feature gives the place its own feature copy.
    CRefHandle<GBuildingConfig> type = makeBuildingType("Mine", GBuildingType::Apartment, 1);
    type->ActiveFeatures->add(feature.get());
    house.setType(type.get(), false, false);
    // The town hall holds 1000 gold. After loadFeatureRewards the 4 materials are gone, and the
    // place's gold is at least 1 and equals the gold entry of the feature's reward.
    scene.level.townHallGold = 1000;
    house.addResource(nameIdMaterials(), 4);
    house.loadFeatureRewards();
    EXPECT_EQ(house.getResource(nameIdMaterials()), 0) << "the store is the reward";
    EXPECT_GE(house.getGold(), 1);
    EXPECT_EQ(house.getGold(), house.getFeatures()->get(0)->getReward().find(nameIdGold())->value);
}

TEST(GBuildingDisplay, FeatureDisplayReadsTheProgressAsARatio) {
    DisplayScene scene;
    GBuildingNode& house = scene.place(0);
    GTwoSpritesProgressBarNode* progress = house.getFeatureProgress();
    ASSERT_NE(progress, nullptr);
    house.updateFeatureDisplay();
    EXPECT_FALSE(progress->isVisible()) << "no features";
    EXPECT_EQ(stateOf(house.getFeatureIcon()), "Disappear");

    CRefHandle<GActiveFeature> feature(GActiveFeature::create(u"GoldPercent"));
    ASSERT_NE(feature, nullptr);
    // With DurationTime 4000 and RechargeTime 10000: after 1000 ms active the bar is 1 - 1000/4000
    // = 0.75. After 3000 more the active time ends, and 2500 ms of recharge out of 10000 leave
    // 0.25.
    feature->DurationTime = 4000;
    feature->RechargeTime = 10000;
    CRefHandle<GBuildingConfig> type = makeBuildingType("Mill", GBuildingType::Apartment, 1);
    type->ActiveFeatures->add(feature.get());
    house.setType(type.get(), false, false);
    EXPECT_TRUE(progress->isVisible());
    // A copy starts recharging from nothing: 10000 ms to go.
    GActiveFeature* own = house.getFeatures()->get(0);
    ASSERT_NE(own, nullptr);
    EXPECT_FLOAT_EQ(progress->getValue(), 1.0f - own->getProgressRatio());

    // The place's update runs the feature (the town hall holds gold to
    // share): active for 1000 of 4000 ms leaves three quarters of the bar.
    scene.level.townHallGold = 100;
    // One update of 50 with town hall gold of 100 makes the feature Ready and puts the icon in
    // Appear.
    EXPECT_TRUE(house.update(50));
    ASSERT_EQ(own->getState(), GActiveFeature::Ready);
    EXPECT_EQ(stateOf(house.getFeatureIcon()), "Appear");
    // activate(0) starts the first feature; while it runs the icon is in Disappear.
    house.getFeatures()->activate(0);
    // 20 updates of 50 ms, 1000 ms in all.
    for (int t = 0; t < 1000; t += 50)
        EXPECT_TRUE(house.update(50));
    EXPECT_FLOAT_EQ(progress->getValue(), 0.75f) << "a ratio, never milliseconds";
    EXPECT_EQ(stateOf(house.getFeatureIcon()), "Disappear");
    // 110 updates of 50 ms: 3000 ms to finish the active time and 2500 ms into the recharge.
    for (int t = 0; t < 3000 + 2500; t += 50)
        EXPECT_TRUE(house.update(50));
    EXPECT_EQ(own->getState(), GActiveFeature::Recharging);
    EXPECT_FLOAT_EQ(progress->getValue(), 0.25f) << "a quarter recharged";

    // setWorkersText(3) writes "3" into the Text child and shows the label; 0 hides it.
    house.setWorkersText(3);
    ASSERT_NE(house.getWorkersText(), nullptr);
    EXPECT_TRUE(house.getWorkersText()->isVisible());
    EXPECT_EQ(textOf(house.getWorkersText()->findChild(CName("Text"), 1)), "3");
    house.setWorkersText(0);
    EXPECT_FALSE(house.getWorkersText()->isVisible());
}

TEST(GBuildingDisplay, AReappliedTemplateShowsTheFeatureAsItStands) {
    // The template is applied again when the place shows again or changes
    // its look: the new feature parts show the ready feature at once.
    DisplayScene scene;
    GBuildingNode& house = scene.place(0);
    CRefHandle<GActiveFeature> feature(GActiveFeature::create(u"GoldPercent"));
    ASSERT_NE(feature, nullptr);
    CRefHandle<GBuildingConfig> type = makeBuildingType("Mill", GBuildingType::Apartment, 1);
    type->ActiveFeatures->add(feature.get());
    house.setType(type.get(), false, false);
    scene.level.townHallGold = 100;
    EXPECT_TRUE(house.update(50));
    ASSERT_EQ(house.getFeatures()->get(0)->getState(), GActiveFeature::Ready);

    // Right after applyTemplate, with no update in between, the progress bar is fetched again and
    // already shows the ready feature.
    house.applyTemplate();
    ASSERT_NE(house.getFeatureProgress(), nullptr);
    EXPECT_EQ(stateOf(house.getFeatureIcon()), "Appear");
    EXPECT_TRUE(house.getFeatureProgress()->isVisible());
}

TEST(GBuildingDisplay, HoverShowsTheMarkersAndAfterItsDelayTheOutline) {
    DisplayScene scene;
    GBuildingNode& source = scene.place(1);
    GBuildingNode& served = scene.place(0);
    auto* hull = nodeCast<GConvexHullNode>(source.getServeAreaHull());
    ASSERT_NE(hull, nullptr);
    ASSERT_NE(hull->getElementHolder(), nullptr);
    EXPECT_FALSE(hull->isVisible());

    // A shop under the pointer in the build list, to stand on place 1 and
    // serve place 0.
    CRefHandle<GBuildingConfig> shop = makeBuildingType("Shop", GBuildingType::Commercial, 1);
    // The area's offset (-1, 0) from place 1 reaches place 0 alone, so getServedBuildings finds
    // exactly one place.
    ServeArea area;
    area.Name = CName("Food");
    area.Color = CName("Green");
    area.Area.push_back(CVector2di(-1, 0));
    shop->ServeAreas.push_back(area);
    CArray<GBuildingNode*> places;
    source.getServedBuildings(places, shop.get());
    ASSERT_EQ(places.size(), 1u);
    // Place 1 takes the source role and place 0 the served role. Showing the served marker puts it
    // and its selector Frame in the area's colour, Green.
    source.setServeAreaMarkerRole(true);
    served.setServeAreaMarkerRole(false);
    served.showServeAreaMarker(true);
    EXPECT_EQ(stateOf(served.getServeAreaMarker()), "Green") << "in the serve area's colour";
    EXPECT_EQ(childStateOf(served.getSelector()), "Green");
    EXPECT_TRUE(served.isServeAreaMarkerShown());
    EXPECT_TRUE(source.isServeAreaSource());

    const struct {
        const char* what;
        int hoverMs;
        bool built;
    } hovers[] = {{"shorter than the delay", 450, false}, {"as long as the delay", 500, true}};
    for (const auto& h : hovers) {
        SCOPED_TRACE(h.what);
        source.showServeArea(places);
        EXPECT_TRUE(hull->isVisible());
        for (int t = 0; t < h.hoverMs; t += 50)
            EXPECT_TRUE(source.update(50));
        EXPECT_EQ(hull->getElementHolder()->getChildren().empty(), !h.built);
        EXPECT_EQ(stateOf(hull) == "Appear", h.built);
        source.hideServeArea();
        EXPECT_EQ(stateOf(hull), "Disappear");
        for (int t = 0; t < 3000; t += 50)
            EXPECT_TRUE(source.update(50));
        EXPECT_EQ(hull->getElementHolder()->getChildren().empty(), !h.built) << "a short hover never builds it";
        EXPECT_EQ(source.getHullShowCountdown(), -1);
    }

    // Left alone, the outline goes ServeAreaHullHideDelay after it appeared
    // (its countdown runs from the update that built it).
    scene.level.global->ServeAreaHullHideDelay = 1000;
    source.showServeArea(places);
    for (int t = 0; t < 500; t += 50)
        EXPECT_TRUE(source.update(50));
    EXPECT_EQ(stateOf(hull), "Appear");
    EXPECT_EQ(source.getHullHideCountdown(), 950);
    for (int t = 0; t < 900; t += 50)
        EXPECT_TRUE(source.update(50));
    EXPECT_EQ(stateOf(hull), "Appear");
    EXPECT_TRUE(source.update(50));
    EXPECT_EQ(stateOf(hull), "Disappear");
    EXPECT_TRUE(source.getOutlinedPlaces().empty());

    // Hiding the marker twice gives Disappear first, then Hide.
    served.showServeAreaMarker(false);
    EXPECT_EQ(stateOf(served.getServeAreaMarker()), "Disappear");
    served.showServeAreaMarker(false);
    EXPECT_EQ(stateOf(served.getServeAreaMarker()), "Hide");
}

TEST(GBuildingDisplay, TheLicenceMarkerShowsWhileARequiredServiceIsMissing) {
    DisplayScene scene;
    GBuildingNode& house = scene.place(0);
    BaseNode* licence = house.getLicenseMarker();
    ASSERT_NE(licence, nullptr);
    CRefHandle<GBuildingConfig> bakery = makeBuildingType("Bakery", GBuildingType::Produce, 1);
    // A Bakery needs Water. With no provider, hasRequiredServices is false and the licence marker
    // is visible in Appear.
    bakery->RequiredServeAreas.push_back(CName("Water"));
    house.setType(bakery.get(), false, false);
    house.updateRequiredServices();
    EXPECT_FALSE(house.hasRequiredServices());
    EXPECT_TRUE(licence->isVisible());
    EXPECT_EQ(stateOf(licence), "Appear");

    // A Well on place 1 with a Water area at (-1, 0) covers place 0, so the marker goes to
    // Disappear.
    CRefHandle<GBuildingConfig> well = makeBuildingType("Well", GBuildingType::Service, 1);
    ServeArea water;
    water.Name = CName("Water");
    water.Area.push_back(CVector2di(-1, 0));
    well->ServeAreas.push_back(water);
    scene.place(1).setType(well.get(), false, false);
    house.updateRequiredServices();
    EXPECT_TRUE(house.hasRequiredServices());
    EXPECT_EQ(stateOf(licence), "Disappear");

    // No requirement: the marker stays away.
    house.setType(scene.house.get(), false, false);
    scene.place(1).setType(scene.empty.get(), false, false);
    house.updateRequiredServices();
    EXPECT_TRUE(house.hasRequiredServices());
    EXPECT_EQ(stateOf(licence), "Disappear");
}

TEST(GBuildingDisplay, AnUpgradeOrANewProviderWritesTheIncomeUpgradeLine) {
    DisplayScene scene;
    GBuildingNode& house = scene.place(0);
    // The upgrade line is the IncomeBonusText child under the smile icon.
    BaseNode* line = house.getSmileIcon()->findChild(CName("IncomeBonusText"), 0);
    ASSERT_NE(line, nullptr);
    house.showIncomeUpgrade();
    EXPECT_EQ(textOf(line), "") << "no upgrade applied";

    CRefHandle<GUniqUpgradeConfig> income(new GUniqUpgradeConfig);
    income->Name = CName("Fountain");
    income->UniqUpIncomeBonus = 10;
    // An upgrade of 10 shows as +10% once updateServiceBonuses has run.
    house.applyUniqueUpgrade(income.get());
    house.updateServiceBonuses();
    house.showIncomeUpgrade();
    EXPECT_EQ(textOf(line), "+10%");

    // A shop completed on place 1 that gives the house its income bonus.
    CRefHandle<GBuildingConfig> shop = makeBuildingType("Shop", GBuildingType::Commercial, 1);
    shop->ServeName = CName("Shop");
    ServeArea area;
    area.Name = CName("Food");
    area.IncomeBonus = 5;
    area.Area.push_back(CVector2di(-1, 0));
    shop->ServeAreas.push_back(area);
    scene.place(1).setType(shop.get(), false, true);
    house.updateServiceBonuses();
    ASSERT_EQ(house.getProvider(GBuildingNode::ProvidesIncomeBonus, CName("Shop")), &scene.place(1));
    // showIncomeUpgradeFor rewrites the line for place 1, the house's registered income provider.
    // Place 0 is not a provider, so passing it leaves the line unchanged.
    house.showIncomeUpgradeFor(&scene.place(1));
    EXPECT_EQ(textOf(line), "+15%");
    house.showIncomeUpgradeFor(&scene.place(0));
    EXPECT_EQ(textOf(line), "+15%") << "not its provider: unchanged";
}
