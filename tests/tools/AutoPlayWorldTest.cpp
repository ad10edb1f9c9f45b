// Several levels played one after another in one process, as the automatic
// player plays the levels it is given and as a player plays level after
// level: each level, and each world done with, leaves nothing behind. A
// world's scene manager once kept itself, its engine and its level alive
// with an event for itself still queued at the level's end; the leak
// checker of the sanitized build reports such a world at the exit.

#include "tools/autoplay/AutoPlayWorld.h"

#include "engine/core/CMat4.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "game/world/GGameLevelScene.h"
#include "tools/autoplay/AutoPlayHands.h"
#include "tools/autoplay/AutoPlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

struct PlayedLevel {
    const char* folder;
    int number;
};

constexpr PlayedLevel kLevels[] = {{"tests/game/world/data/level1", 1}, {"assets/levels/level1", 1}};

// The absolute matrix of every node under `node`, template roots' nodes
// among them, in the order the tree gives.
void matricesUnder(const BaseNode* node, std::vector<std::pair<const BaseNode*, CMat4>>& out) {
    out.emplace_back(node, node->getAbsoluteTransformation());
    for (const BaseNode* child : node->getChildren())
        matricesUnder(child, out);
    if (const auto* control = dynamic_cast<const ControlNode*>(node); control && control->getTemplateRoot())
        matricesUnder(control->getTemplateRoot(), out);
}

} // namespace

TEST(AutoPlayWorld, LevelsPlayedToTheirEndOneAfterAnotherLeaveNothingBehind) {
    const std::string source = BM_SOURCE_DIR;
    // A world a level, as the automatic player makes them.
    for (const PlayedLevel& level : kLevels) {
        SCOPED_TRACE(level.folder);
        AutoPlayWorld world;
        ASSERT_TRUE(world.open(source + "/assets", source, 1));
        ASSERT_TRUE(world.loadLevel(level.folder, level.number));
        AutoPlayer player(world);
        EXPECT_TRUE(player.play(20 * 60 * 1000).finished);
    }

    // One world, level after level: the level left is let go.
    AutoPlayWorld world;
    ASSERT_TRUE(world.open(source + "/assets", source, 1));
    CRefHandle<GGameLevelScene> first;
    for (const PlayedLevel& level : kLevels) {
        SCOPED_TRACE(level.folder);
        ASSERT_TRUE(world.loadLevel(level.folder, level.number));
        if (!first)
            first = CRefHandle<GGameLevelScene>::share(world.getLevel());
        AutoPlayer player(world);
        EXPECT_TRUE(player.play(20 * 60 * 1000).finished);
    }
    ASSERT_NE(world.getLevel(), first.get());
    EXPECT_EQ(first->referenceCount(), 1) << "the first level is held only here";
}

// The player's look recomputes only the matrices of what moved since the
// last one. At every command of a play of level 9 (letters, piles, trains,
// features, people walking), what the look leaves is, node for node, what a
// recompute of the whole level gives: nothing moves unmarked.
TEST(AutoPlayWorld, ALookSeesTheLevelAsAWholeRecomputeWould) {
    const std::string source = BM_SOURCE_DIR;
    AutoPlayWorld world;
    ASSERT_TRUE(world.open(source + "/assets", source, 1));
    ASSERT_TRUE(world.loadLevel("assets/levels/level9", 9));
    GGameLevelScene* level = world.getLevel();
    AutoPlayer player(world);
    int looks = 0;
    int differing = 0;
    std::string first;
    player.setCommandObserver([&](const AutoPlayLanding& landing) {
        level->refreshDirtyTransforms();
        std::vector<std::pair<const BaseNode*, CMat4>> looked;
        matricesUnder(level, looked);
        level->updateAbsoluteTransformation();
        std::vector<std::pair<const BaseNode*, CMat4>> whole;
        matricesUnder(level, whole);
        ++looks;
        ASSERT_EQ(looked.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i) {
            if (std::memcmp(looked[i].second.data(), whole[i].second.data(), 16 * sizeof(float)) == 0)
                continue;
            if (differing++ == 0)
                first =
                    std::string(whole[i].first->getName().str().c_str()) + " at " + std::to_string(landing.at) + " ms";
        }
    });
    static_cast<void>(player.play(5 * 60 * 1000));
    EXPECT_GE(looks, 10);
    EXPECT_EQ(differing, 0) << "matrices not brought up to date, the first: " << first;
}
