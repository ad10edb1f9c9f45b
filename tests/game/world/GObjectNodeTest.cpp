/*
 * Checks the resource store of GObjectNode: amounts kept per CName, how adding, taking, spending
 * and clearing leave entries behind, which names count as standard, and how clone, copyFrom and
 * joining a level carry state over. Each test starts from a fresh detached node from newObject.
 * The helpers amounts and entriesOf build maps from literals and flatten them into key-ordered
 * vectors, so a whole store is compared in one expectation.
 */
#include "game/world/GObjectNode.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Neither parent nor manager, so the store is exercised on its own.
CRefHandle<GObjectNode> newObject() {
    return CRefHandle<GObjectNode>(new GObjectNode(CObjectName(), nullptr, nullptr));
}

// The entries in key order, to compare whole maps.
std::vector<std::pair<CName, int>> entriesOf(const GResourceMap& map) {
    std::vector<std::pair<CName, int>> entries;
    for (const auto& entry : map)
        entries.emplace_back(entry.key, entry.value);
    return entries;
}

// Each pair is assigned, not added, so a repeated name would keep only its last amount.
GResourceMap amounts(std::initializer_list<std::pair<const char*, int>> entries) {
    GResourceMap map;
    for (const auto& [name, amount] : entries)
        map[CName(name)] = amount;
    return map;
}

} // namespace

TEST(GObjectNode, IdentifiesItselfAsAControl) {
    CRefHandle<GObjectNode> object = newObject();
    EXPECT_EQ(object->getTypeId(), 2060);
    EXPECT_TRUE(object->isKindOf(2060));
    EXPECT_TRUE(object->isKindOf(ControlNode::TypeId));
    EXPECT_TRUE(object->isKindOf(0));
    EXPECT_EQ(object->getClassName(), u"GObjectNode");
    EXPECT_EQ(object->getUpdateInterval(), 30u);
    EXPECT_TRUE(object->update(30));
}

TEST(GObjectNode, StoreAmounts) {
    CRefHandle<GObjectNode> object = newObject();
    EXPECT_EQ(object->getResource(CName("Gold")), 0);
    EXPECT_TRUE(object->getResources().empty()); // asking makes no entry
    EXPECT_TRUE(object->isEmpty());
    EXPECT_TRUE(object->hasResources(GResourceMap()));

    // A negative amount is kept as an entry, yet the expectations show isEmpty still holds with
    // only Gold at -5.
    object->addResource(CName("Gold"), -5);
    EXPECT_EQ(object->getResource(CName("Gold")), -5);
    EXPECT_TRUE(object->isEmpty());
    // Adding sums per name: Gold -5 + 10 gives 5, and Money is new at 300.
    object->addResources(amounts({{"Gold", 10}, {"Money", 300}}));
    EXPECT_EQ(object->getGold(), 5);
    EXPECT_EQ(object->getMoney(), 300);
    EXPECT_FALSE(object->isEmpty());
    EXPECT_TRUE(object->hasResource(CName("Money"), 300));
    EXPECT_FALSE(object->hasResource(CName("Money"), 301));
    // Every listed amount must be held: Money 300 covers 1, but the absent Key makes the second
    // check fail.
    EXPECT_TRUE(object->hasResources(amounts({{"Gold", 5}, {"Money", 1}})));
    EXPECT_FALSE(object->hasResources(amounts({{"Gold", 5}, {"Key", 1}})));

    // Amounts from files cannot wrap around.
    object->addResource(CName("Money"), 2147483647);
    EXPECT_EQ(object->getMoney(), 2147483647);
}

TEST(GObjectNode, TakingResourcesEmptiesTheStoreAndNoEntryLingersAtZero) {
    CRefHandle<GObjectNode> object = newObject();
    object->addResources(amounts({{"Gold", 5}, {"Materials", 7}, {"Key", -2}}));
    GResourceMap target = amounts({{"Gold", 1}});
    // The whole store moves into target and sums with what target already holds: Gold 1 + 5 = 6,
    // and the negative Key moves too.
    object->takeResources(target);
    EXPECT_EQ(entriesOf(target), entriesOf(amounts({{"Gold", 6}, {"Materials", 7}, {"Key", -2}})));
    EXPECT_TRUE(object->getResources().empty());
    EXPECT_TRUE(object->isEmpty());

    // Spending down to nothing leaves no entry behind; neither does clearing.
    object->addResources(amounts({{"Money", 300}, {"Gold", 2}}));
    // Money falls to exactly 0 and its entry goes away, so only Gold 2 remains.
    object->addResource(CName("Money"), -300);
    EXPECT_EQ(entriesOf(object->getResources()), entriesOf(amounts({{"Gold", 2}})));
    object->clearResources();
    EXPECT_TRUE(object->getResources().empty());
}

TEST(GObjectNode, QuestItemsAreTheNonStandardResources) {
    CRefHandle<GObjectNode> object = newObject();
    object->addResources(amounts(
        {{"Gold", 1}, {"Materials", 1}, {"Money", 1}, {"Workers", 1}, {"Guests", 1}, {"BurstMoney", 1}, {"Key", 2}}));
    const GResourceMap others = object->getOtherResources();
    EXPECT_EQ(others.size(), 2u);
    EXPECT_TRUE(others.contains(CName("Key")));
    EXPECT_TRUE(others.contains(CName("BurstMoney")));

    EXPECT_TRUE(GObjectNode::isStandardResource(CName("BurstMoney")));
    EXPECT_TRUE(GObjectNode::isStandardResource(CName("Guests")));
    EXPECT_FALSE(GObjectNode::isStandardResource(CName("Key")));
    // An empty name is not a standard resource.
    EXPECT_FALSE(GObjectNode::isStandardResource(CName()));
}

TEST(GObjectNode, CopiesTakeTheStoreOnlyFromAnotherObject) {
    CRefHandle<GObjectNode> source = newObject();
    source->addResource(CName("Gold"), 9);
    // The ASSERT below stops the test before the copy is read if the cast gives null.
    CRefHandle<BaseNode> copy(source->clone(nullptr, nullptr));
    const GObjectNode* copied = nodeCast<GObjectNode>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getGold(), 9);

    CRefHandle<ControlNode> control(new ControlNode(CObjectName(), nullptr, nullptr));
    CRefHandle<GObjectNode> target = newObject();
    target->addResource(CName("Money"), 4);
    // The source is a ControlNode, not a GObjectNode: the store is left as it was, Money 4.
    target->copyFrom(control.get(), nullptr);
    EXPECT_EQ(target->getMoney(), 4);
    // From another GObjectNode the store is replaced, not merged: Money drops to 0 and Gold
    // becomes 9.
    target->copyFrom(source.get(), nullptr);
    EXPECT_EQ(target->getMoney(), 0);
    EXPECT_EQ(target->getGold(), 9);
}

TEST(GObjectNode, JoiningALevelTakesItsConfigurations) {
    StandInLevel level;
    CRefHandle<GObjectNode> object = newObject();
    object->setLevelScene(&level);
    EXPECT_EQ(object->getLevelScene(), &level);
    EXPECT_EQ(object->getLevelConfiguration(), level.configuration.get());
    EXPECT_EQ(object->getObjectsConfiguration(), level.objects.get());
    // Passing null keeps the level set before, as the next check shows.
    object->setLevelScene(nullptr);
    EXPECT_EQ(object->getLevelScene(), &level);
}
