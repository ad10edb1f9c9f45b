// Several levels played one after another in one process, as the automatic
// player plays the levels it is given and as a player plays level after
// level: each level, and each world done with, leaves nothing behind. A
// world's scene manager once kept itself, its engine and its level alive
// with an event for itself still queued at the level's end; the leak
// checker of the sanitized build reports such a world at the exit.

#include "tools/autoplay/AutoPlayWorld.h"

#include "engine/core/CMat4.h"
#include "engine/core/CVector3d.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/ControlNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GElementHolderNode.h"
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

// What the level shows of a node to a press: its absolute matrix and its
// bounds.
struct Shown {
    const BaseNode* node = nullptr;
    CMat4 matrix;
    CVector3d bounds;
};

// Every node under `node`, in the order the tree gives, with the nodes a
// node brings up to date beside its children: a control's template root, a
// holder's element, a bar's two sprites.
void shownUnder(const BaseNode* node, std::vector<Shown>& out) {
    out.push_back(Shown{node, node->getAbsoluteTransformation(), node->getBounds()});
    for (const BaseNode* child : node->getChildren())
        shownUnder(child, out);
    if (const auto* control = dynamic_cast<const ControlNode*>(node); control && control->getTemplateRoot())
        shownUnder(control->getTemplateRoot(), out);
    if (const auto* holder = dynamic_cast<const GElementHolderNode*>(node); holder && holder->getElementHolder())
        shownUnder(holder->getElementHolder(), out);
    if (const auto* bar = dynamic_cast<const GTwoSpritesProgressBarNode*>(node)) {
        for (const SpriteNode* sprite : {bar->getSprite1(), bar->getSprite2()})
            if (sprite)
                shownUnder(sprite, out);
    }
}

// The place a press reaches at each point of a coarse grid over the level.
std::vector<const GBuildingNode*> placesPressed(GGameLevelScene* level) {
    std::vector<const GBuildingNode*> places;
    const CVector3d size = level->getBounds();
    for (int32_t y = 0; y < int32_t(size.y); y += 40)
        for (int32_t x = 0; x < int32_t(size.x); x += 40)
            places.push_back(level->findPlaceAtAsShown(x, y));
    return places;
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
// recompute of the whole level gives, and a press anywhere reaches the same
// place: nothing moves unmarked.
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
    int misplacedPresses = 0;
    std::string firstPress;
    player.setCommandObserver([&](const AutoPlayLanding& landing) {
        level->refreshDirtyTransforms();
        std::vector<Shown> looked;
        shownUnder(level, looked);
        const std::vector<const GBuildingNode*> pressedAtLook = placesPressed(level);
        level->updateAbsoluteTransformation();
        std::vector<Shown> whole;
        shownUnder(level, whole);
        ++looks;
        const std::string when = " at " + std::to_string(landing.at) + " ms";
        if (placesPressed(level) != pressedAtLook && misplacedPresses++ == 0)
            firstPress = when;
        for (size_t i = 0; i < whole.size(); ++i) {
            if (std::memcmp(looked[i].matrix.data(), whole[i].matrix.data(), 16 * sizeof(float)) == 0 &&
                looked[i].bounds.x == whole[i].bounds.x && looked[i].bounds.y == whole[i].bounds.y)
                continue;
            if (differing++ == 0)
                first = std::string(whole[i].node->getName().str().c_str()) + when;
        }
    });
    static_cast<void>(player.play(5 * 60 * 1000));
    EXPECT_GE(looks, 10);
    EXPECT_EQ(differing, 0) << "nodes not brought up to date, the first: " << first;
    EXPECT_EQ(misplacedPresses, 0) << "presses reaching another place than after a whole recompute, first"
                                   << firstPress;
}
