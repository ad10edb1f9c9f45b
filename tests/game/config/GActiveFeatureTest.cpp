/*
 * Checks GActiveFeature and GActiveFeatureList together: creating a feature from its kind name,
 * reading its XML, and the state cycle Recharging → Ready → Active → Recharging driven by
 * updateAll, activate and stopAll. It also covers recharge speed scaled by the level's modifier,
 * the gating of timers on the level's and building's amounts, reward rolls and descriptions, and
 * copying, clearing and dropping lists. FeatureInLevel ties one list to a FakeLevel and
 * FakeBuilding, and the level's RecordingReceiver collects the message type ids, showing which
 * state change posts which message.
 */
#include "game/config/GActiveFeature.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GFeatureMessages.h"
#include "tests/game/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Type ids of the three state messages, compared against the receiver's `seen` list.
constexpr int32_t Activated = GFeatureActivatedMessage::TypeId;
constexpr int32_t Recharging = GFeatureRechargingMessage::TypeId;
constexpr int32_t Ready = GFeatureReadyMessage::TypeId;

// Wraps `body` in an ActiveFeature element carrying the kind as Type, then reads the feature from
// that element.
CRefHandle<GActiveFeature> readFeature(const char* kind, const std::string& body) {
    CRefHandle<GActiveFeature> feature(GActiveFeature::create(CStringW(CString(kind))));
    EXPECT_TRUE(feature);
    CRefHandle<CXmlStreamReader> reader =
        xmlReaderAt(std::string("<ActiveFeature Type=\"") + kind + "\">" + body + "</ActiveFeature>", u"ActiveFeature");
    EXPECT_TRUE(feature->readFromXml(*reader));
    return feature;
}

// A list of one feature in a level with a building, all owned by the fixture.
struct FeatureInLevel {
    // Level and building are set on the list before the feature is added. The amounts set
    // afterwards (gold 1000, income 500, building gold income 40) are the values the timer gating
    // and the reward rolls read.
    explicit FeatureInLevel(const char* kind, const std::string& body) : list(new GActiveFeatureList) {
        list->setLevel(&level);
        list->setBuilding(&building);
        list->add(readFeature(kind, body).get());
        level.gold = 1000;
        level.income = 500.0f;
        building.goldIncome = 40;
    }
    // The first feature of the list; most fixtures hold only this one.
    GActiveFeature* feature() const { return list->get(0); }
    std::vector<int32_t>& seen() { return level.receiver->seen; }

    FakeLevel level;
    FakeBuilding building;
    CRefHandle<GActiveFeatureList> list;
};

} // namespace

TEST(GActiveFeature, KindsAndReading) {
    // Kind names are matched as written: lowercase "goldpercent" creates nothing, while
    // "GoldPercent" is a kind.
    EXPECT_FALSE(CRefHandle<GActiveFeature>(GActiveFeature::create(CStringW(u"goldpercent"))));
    CRefHandle<GActiveFeature> fresh(GActiveFeature::create(CStringW(u"IncomeGoldPercent")));
    // A feature made by create and not yet read starts Recharging with progress 0 and a
    // DurationTime of 1000.
    EXPECT_EQ(fresh->getState(), GActiveFeature::Recharging);
    EXPECT_EQ(fresh->getProgress(), 0);
    EXPECT_EQ(fresh->DurationTime, 1000);

    CRefHandle<GActiveFeature> f = readFeature("IncomePercent", R"(<FeatureName Value="Boost"/>
        <DurationTime Value="0"/><RechargeTime Value="0"/><Workers Value="0"/>
        <RequiredResources><Money Value="50"/><Gold/></RequiredResources>
        <ProducedResources><GoldPercent Value="0.9,0.9"/><IncomePercent Value="0.2,0.4"/></ProducedResources>
        <ServeArea Name="Boost"><Area Value="1,1"/></ServeArea>
        <UseServeAreaFromParentBuilding Value="true"/>
        <LevelModifiers><Modifier Type="GoldM" Value="2"/></LevelModifiers>)");
    EXPECT_EQ(f->FeatureName, CName("Boost"));
    // Zero values are not kept: DurationTime 0 reads as 86400000, and RechargeTime and Workers 0
    // read as 1.
    EXPECT_EQ(f->DurationTime, 86400000);
    EXPECT_EQ(f->RechargeTime, 1);
    // After reading, progress equals RechargeTime; while recharging, progress is the recharge time
    // still left.
    EXPECT_EQ(f->getProgress(), 1);
    EXPECT_EQ(f->Workers, 1);
    EXPECT_EQ(f->RequiredResources.find(CName("Money"))->value, 50);
    // A resource element without Value still enters the map, with 0.
    EXPECT_EQ(f->RequiredResources.find(CName("Gold"))->value, 0);
    // For an IncomePercent feature the share comes from the IncomePercent entry; the GoldPercent
    // entry beside it does not set the range.
    EXPECT_EQ(f->getShareRange(), (GFloatRange{0.2f, 0.4f}));
    ASSERT_EQ(f->ServeAreas.size(), 1u);
    EXPECT_EQ(f->ServeAreas[0].Area[0], CVector2di(1, 1));
    EXPECT_TRUE(f->UseServeAreaFromParentBuilding);
    ASSERT_TRUE(f->Modifiers);
    EXPECT_EQ(f->Modifiers->size(), 1u);

    CRefHandle<GActiveFeature> copy(f->clone());
    // A clone points to the same Modifiers object rather than a copy, and belongs to no list.
    EXPECT_EQ(copy->Modifiers, f->Modifiers); // shared
    EXPECT_EQ(copy->getShareRange(), f->getShareRange());
    EXPECT_EQ(copy->getOwner(), nullptr);
}

TEST(GActiveFeature, ACycleThroughItsStatesPostsEachChange) {
    FeatureInLevel t("GoldPercent", R"(<DurationTime Value="10000"/><RechargeTime Value="30000"/>)");
    GActiveFeature* f = t.feature();
    EXPECT_EQ(f->getState(), GActiveFeature::Recharging);

    // 29999 of the 30000 recharge leaves 1 still to go, and nothing is posted before the end.
    t.list->updateAll(29999, false);
    EXPECT_EQ(f->getProgress(), 1);
    EXPECT_TRUE(t.seen().empty());
    // The last millisecond makes the feature Ready and posts Ready.
    t.list->updateAll(1, false);
    EXPECT_EQ(f->getState(), GActiveFeature::Ready);
    EXPECT_EQ(t.seen(), std::vector<int32_t>{Ready});

    t.list->activate(0);
    EXPECT_EQ(f->getState(), GActiveFeature::Active);
    t.list->updateAll(5000, false);
    // While Active, progress climbs back up to RechargeTime in step with the duration: 5000 of
    // 10000 gives 30000 × 0.5 = 15000.
    EXPECT_EQ(f->getProgress(), 15000);
    EXPECT_FLOAT_EQ(f->getProgressRatio(), 0.5f);
    t.list->updateAll(5000, false);
    // At the end of the duration the feature recharges again, starting from the full 30000, so the
    // ratio reads 1.0.
    EXPECT_EQ(f->getState(), GActiveFeature::Recharging);
    EXPECT_EQ(f->getProgress(), 30000);
    EXPECT_FLOAT_EQ(f->getProgressRatio(), 1.0f);
    EXPECT_EQ(t.seen(), (std::vector<int32_t>{Ready, Activated, Recharging}));
}

TEST(GActiveFeature, StoppingKeepsTheRechargeReached) {
    FeatureInLevel t("GoldPercent", R"(<DurationTime Value="10000"/><RechargeTime Value="30000"/>)");
    t.list->updateAll(30000, false);
    t.list->activate(0);
    t.list->updateAll(5000, false);
    // Stopping halfway switches to Recharging, keeping the 15000 reached, so exactly 15000 more
    // reaches Ready and posts a second Ready.
    t.list->stopAll();
    EXPECT_EQ(t.feature()->getState(), GActiveFeature::Recharging);
    EXPECT_EQ(t.feature()->getProgress(), 15000);
    t.list->updateAll(14999, false);
    EXPECT_EQ(t.feature()->getState(), GActiveFeature::Recharging);
    t.list->updateAll(1, false);
    EXPECT_EQ(t.seen(), (std::vector<int32_t>{Ready, Activated, Recharging, Ready}));
}

// Per case, progress after 30 of a 1000 recharge: factor 2 recharges 60 (940 left); 0.01 leaves
// 970, the same as no modifier values; 1e30 ends at 0.
TEST(GActiveFeature, RechargeFollowsTheLevelFactor) {
    const struct {
        float factor;
        bool withValues;
        int left;
    } cases[] = {{2.0f, true, 940}, {0.01f, true, 970}, {1.0f, false, 970}, {1e30f, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        FeatureInLevel t("GoldPercent", R"(<RechargeTime Value="1000"/>)");
        t.level.values.ActiveFeatureRechargingTimeM = c.factor;
        t.level.withValues = c.withValues;
        t.list->updateAll(30, false);
        EXPECT_EQ(t.feature()->getProgress(), c.left);
    }
}

TEST(GActiveFeature, OneActiveFeatureAtATime) {
    FeatureInLevel t("GoldPercent", R"(<FeatureName Value="A"/>)");
    t.list->add(readFeature("IncomePercent", R"(<FeatureName Value="B"/>)").get());
    // A second feature with a FeatureName already in the list is not added, even when its kind
    // differs; add returns 0.
    EXPECT_EQ(t.list->add(readFeature("IncomePercent", R"(<FeatureName Value="A"/>)").get()), 0);
    ASSERT_EQ(t.list->size(), 2u);
    // Forced, 1000 readies both features, which posts two Ready messages.
    t.list->updateAll(1000, true);
    t.list->activate(0);
    // While feature 0 is Active, activating another feature does nothing: B stays Ready and no
    // second Activated is posted.
    t.list->activate(1);
    EXPECT_EQ(t.list->findActive(), t.list->get(0));
    EXPECT_EQ(t.list->get(1)->getState(), GActiveFeature::Ready);
    // An index past the end is ignored.
    t.list->activate(7); // outside: nothing
    EXPECT_EQ(t.seen(), (std::vector<int32_t>{Ready, Ready, Activated}));
}

TEST(GActiveFeature, TimersRunOnlyWhileTheirAmountExistsUnlessForced) {
    // Each kind has its own starving change: no level gold, a level income of 0.05, or no building
    // gold income.
    const struct {
        const char* kind;
        void (*starve)(FeatureInLevel&);
    } cases[] = {
        {"GoldPercent", [](FeatureInLevel& t) { t.level.gold = 0; }},
        {"IncomePercent", [](FeatureInLevel& t) { t.level.income = 0.05f; }},
        {"IncomeGoldPercent", [](FeatureInLevel& t) { t.building.goldIncome = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        FeatureInLevel t(c.kind, R"(<RechargeTime Value="1000"/>)");
        c.starve(t);
        t.list->updateAll(500, false);
        // Unforced, a starved feature's recharge does not move.
        EXPECT_EQ(t.feature()->getProgress(), 1000);
        t.list->updateAll(500, true);
        // Forced, the same 500 ms runs regardless of the missing amount.
        EXPECT_EQ(t.feature()->getProgress(), 500);
    }
}

TEST(GActiveFeature, RewardsAndDescription) {
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    dictionary->set(CString("GamePlay_Gold"), CStringW(u"+#p gold"));

    // A share of 0.1..0.3 of the level's 1000 gold gives rewards from 100 to 300.
    FeatureInLevel gold("GoldPercent", R"(<ProducedResources><GoldPercent Value="0.1,0.3"/></ProducedResources>)");
    for (int roll = 0; roll < 20; ++roll) {
        gold.list->rollAll();
        const int amount = gold.feature()->getReward().find(CName("Gold"))->value;
        EXPECT_GE(amount, 100);
        EXPECT_LE(amount, 300);
    }
    // The description fills #p of the dictionary entry with 200, which is 1000 × 0.2, the middle
    // of the range. It is the same whatever the twenty rolls gave.
    EXPECT_EQ(gold.feature()->getDescription(), u"+200 gold");

    FeatureInLevel income("IncomePercent",
                          R"(<ProducedResources><IncomePercent Value="0.5,0.5"/></ProducedResources>)");
    income.list->rollAll();
    // 0.5 of the level income of 500 gives 250 Money. This feature's description stays empty.
    EXPECT_EQ(income.feature()->getReward().find(CName("Money"))->value, 250);
    EXPECT_TRUE(income.feature()->getDescription().empty());

    FeatureInLevel tiny("IncomeGoldPercent", "");
    tiny.list->rollAll();
    // With no ProducedResources, an IncomeGoldPercent reward is still 1 Gold, the floor this
    // expects.
    EXPECT_EQ(tiny.feature()->getReward().find(CName("Gold"))->value, 1); // at least 1

    // A feature that is in no list has no level to take amounts from, so its roll gives an empty
    // reward and an empty description.
    CRefHandle<GActiveFeature> alone = readFeature("GoldPercent", "");
    alone->rollReward();
    EXPECT_TRUE(alone->getReward().empty());
    EXPECT_TRUE(alone->getDescription().empty());
    // The dictionary is the engine-wide instance, so the entry set above is removed before other
    // tests run.
    dictionary->clear();
}

TEST(GActiveFeature, CopiesOfAnActiveListRecharge) {
    FeatureInLevel source("GoldPercent", R"(<DurationTime Value="10000"/><RechargeTime Value="30000"/>)");
    source.list->updateAll(30000, false);
    source.list->activate(0);
    // 2000 ms into a 10000 duration with a 30000 recharge puts progress at 6000.
    source.list->updateAll(2000, false);

    FeatureInLevel copy("IncomePercent", R"(<FeatureName Value="Old"/>)");
    copy.seen().clear();
    // copyFrom replaces "Old" with a copy of the source's feature. The copy arrives Recharging
    // with the source's 6000, belongs to the copy's list, and posts Recharging to the copy's
    // level; the source stays Active.
    copy.list->copyFrom(*source.list);
    ASSERT_EQ(copy.list->size(), 1u);
    EXPECT_EQ(copy.feature()->getKind(), GActiveFeature::GoldPercent);
    EXPECT_EQ(copy.feature()->getState(), GActiveFeature::Recharging);
    EXPECT_EQ(copy.feature()->getProgress(), 6000);
    EXPECT_EQ(copy.feature()->getOwner(), copy.list.get());
    EXPECT_EQ(copy.seen(), std::vector<int32_t>{Recharging});
    EXPECT_EQ(source.feature()->getState(), GActiveFeature::Active);

    // Clearing stops the active one with a message, then releases all.
    source.seen().clear();
    // The extra reference keeps the feature alive after the list releases it, so its owner can
    // still be checked.
    CRefHandle<GActiveFeature> kept = CRefHandle<GActiveFeature>::share(source.feature());
    source.list->clear();
    // Clearing stops the Active feature, posting Recharging, then releases every feature and
    // resets its owner to null.
    EXPECT_EQ(source.seen(), std::vector<int32_t>{Recharging});
    EXPECT_EQ(kept->getOwner(), nullptr);
    EXPECT_EQ(source.list->size(), 0u);
}

TEST(GActiveFeature, WithoutLevelOrBuildingNothingIsSent) {
    FeatureInLevel t("GoldPercent", R"(<RechargeTime Value="10"/>)");
    // With no building, the timer still reaches Ready, but no message is posted.
    t.list->setBuilding(nullptr);
    t.list->updateAll(10, true);
    EXPECT_EQ(t.feature()->getState(), GActiveFeature::Ready);
    EXPECT_TRUE(t.seen().empty());
}

TEST(GActiveFeature, AListGoingAwayLeavesItsFeaturesOwnerless) {
    CRefHandle<GActiveFeature> kept;
    std::vector<int32_t> seen;
    {
        FeatureInLevel t("GoldPercent", "");
        t.list->updateAll(1000, true);
        t.list->activate(0);
        kept = CRefHandle<GActiveFeature>::share(t.feature());
        t.seen().clear();
        // Dropping the list's last reference destroys it while the feature is Active, and no
        // Recharging message is posted, unlike clear. `seen` is copied out before the level itself
        // is destroyed.
        t.list.reset();
        seen = t.seen();
    }
    EXPECT_TRUE(seen.empty()); // no message names a building on its way out
    EXPECT_EQ(kept->getOwner(), nullptr);
    // With no owner, 5000 ms still ends the default 1000 duration, and the feature goes back to
    // Recharging.
    kept->update(5000, true); // runs without an owner, sends nothing
    EXPECT_EQ(kept->getState(), GActiveFeature::Recharging);
}
