#include "game/world/GCharacterNode.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CUpdateScheduler.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the sector of every turn and the path callbacks.
class RecordingCharacter : public GCharacterNode {
public:
    // Bounds of 10 x 30 feed the depth check, where z adds the height 30, and the rectangle test,
    // where (5,7) grows to (15,37).
    RecordingCharacter() : GCharacterNode(CObjectName(), nullptr, nullptr) { setBounds({10.0f, 30.0f, 0.0f}); }

    // The base runs first so the recorded sector is the one it just chose; a call before
    // selectWalkAnimations records -1.
    void faceDirection(const CVector2d& vector) override {
        GCharacterNode::faceDirection(vector);
        sectors.push_back(getCurrentDirection());
    }
    void onPathStarted() override { ++started; }
    void onPathFinished() override { ++finished; }

    std::vector<int32_t> sectors;
    int started = 0;
    int finished = 0;
};

// Copies an initializer list into a CArray so test paths can be written inline.
CArray<CVector2d> points(std::initializer_list<CVector2d> list) {
    CArray<CVector2d> out;
    for (const CVector2d& point : list)
        out.push_back(point);
    return out;
}

// A walk path that turns once: from the start straight down (or up) to the
// destination's height, then across to it; points from the destination back.
bool pathWithATurn(const CVector2d& from, const CVector2d& to, CArray<CVector2d>& out) {
    out.clear();
    out.push_back(to);
    out.push_back(CVector2d(from.x, to.y));
    out.push_back(from);
    return true;
}

} // namespace

TEST(GCharacterNode, NineDirectionsMapToTheirSectorsAndAnimations) {
    const struct {
        CVector2d vector;
        int32_t sector;
        const char* animation;
    } cases[] = {
        {{1.0f, 0.0f}, 0, "MoveRight"},     {{1.0f, -1.0f}, 1, "MoveRightUp"},  {{0.0f, -1.0f}, 2, "MoveUp"},
        {{-1.0f, -1.0f}, 3, "MoveLeftUp"},  {{-1.0f, 0.0f}, 4, "MoveLeft"},     {{-1.0f, 1.0f}, 5, "MoveLeftDown"},
        {{0.0f, 1.0f}, 6, "MoveDown"},      {{1.0f, 1.0f}, 7, "MoveRightDown"}, {{1.0f, 0.1f}, 8, "MoveRight"},
        {{1.0f, -0.42f}, 1, "MoveRightUp"}, {{1.0f, -0.41f}, 0, "MoveRight"},
    };
    // Screen y grows downward, so (0,-1) is up (sector 2), and sectors step by 45 degrees
    // counter-clockwise from right. The last two rows straddle tan 22.5° ≈ 0.414, the edge between
    // sectors 0 and 1. The slightly-down (1, 0.1) row is expected as sector 8 yet still plays
    // MoveRight.
    CRefHandle<RecordingCharacter> character(new RecordingCharacter);
    character->faceDirection({1.0f, 0.0f});
    EXPECT_EQ(character->getCurrentDirection(), -1) << "no walk table yet: no turn";
    EXPECT_TRUE(character->getCurrentAnimation().empty());
    character->selectWalkAnimations();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.animation);
        // The static directionSector is checked beside faceDirection so both give the same sector
        // for each vector.
        EXPECT_EQ(GCharacterNode::directionSector(c.vector), c.sector);
        character->faceDirection(c.vector);
        EXPECT_EQ(character->getCurrentDirection(), c.sector);
        EXPECT_EQ(character->getCurrentAnimation(), CName(c.animation));
    }
}

TEST(GCharacterNode, A200MillisecondStepPassesSeveralPointsFacingEachSegment) {
    CRefHandle<RecordingCharacter> character(new RecordingCharacter);
    character->selectWalkAnimations();
    // Start first: right, down, left, down, right; 20 units each.
    ASSERT_TRUE(character->setPath(points({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 40}, {20, 40}}), false));
    EXPECT_EQ(character->started, 1);
    EXPECT_FLOAT_EQ(character->getPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(character->getPosition().y, 0.0f);
    EXPECT_EQ(character->sectors, (std::vector<int32_t>{0}));

    // 200 ms at 350 units per second: 70 units, three points passed.
    character->walk(200);
    // 70 units take it 20 right to (20,0), 20 down to (20,20), 20 left to (0,20) and 10 down to
    // (0,30). Each passed point is a turn, so the sectors read right, down, left, down, and
    // getTravelled is the 10 units into the current segment.
    EXPECT_EQ(character->sectors, (std::vector<int32_t>{0, 6, 4, 6}));
    EXPECT_EQ(character->getCurrentAnimation(), CName("MoveDown"));
    EXPECT_NEAR(character->getPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(character->getPosition().y, 30.0f, 1e-4f);
    EXPECT_NEAR(character->getTravelled(), 10.0f, 1e-4f);
    EXPECT_EQ(character->getPath().size(), 3u);
    // Depth: y + x * 0.0001 + Bounds height.
    EXPECT_NEAR(character->getPosition().z, 30.0f + 30.0f, 1e-4f);

    // A 30 ms step covers 10.5 units.
    character->walk(30);
    // 10.5 units cover the remaining 10 down to (0,40), then 0.5 right along the last segment,
    // which is why x is 0.5 and z gains 0.5 x 0.0001.
    EXPECT_NEAR(character->getPosition().y, 40.0f, 1e-4f);
    EXPECT_NEAR(character->getPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(character->getPosition().z, 40.0f + 0.5f * 0.0001f + 30.0f, 1e-4f);
    EXPECT_EQ(character->finished, 0);

    // Reaching the end: exactly on the last point, standing.
    character->walk(1000);
    EXPECT_FLOAT_EQ(character->getPosition().x, 20.0f);
    EXPECT_FLOAT_EQ(character->getPosition().y, 40.0f);
    EXPECT_EQ(character->getCurrentAnimation(), GCharacterNode::standAnimation());
    EXPECT_TRUE(character->getPath().empty());
    EXPECT_FALSE(character->isWalking());
    EXPECT_EQ(character->finished, 1);
    // Standing, walking does nothing.
    character->walk(100);
    EXPECT_EQ(character->finished, 1);
}

TEST(GCharacterNode, ShortPathIsRefusedAndKeepsTheWalk) {
    CRefHandle<RecordingCharacter> character(new RecordingCharacter);
    character->selectWalkAnimations();
    // With true the points run from the destination back, so the walk goes from (0,0) toward
    // (40,0).
    ASSERT_TRUE(character->setPath(points({{40, 0}, {0, 0}}), true));
    EXPECT_EQ(character->getCurrentAnimation(), CName("MoveRight")) << "destination first: walks right";
    for (const auto& refused : {points({}), points({{5, 5}})}) {
        EXPECT_FALSE(character->setPath(refused, false));
    }
    // Each refused setPath still counts one start and one finish (1+2 and 0+2), while the first
    // walk keeps its two points; 100 ms then carries it 35 units.
    EXPECT_EQ(character->started, 3);
    EXPECT_EQ(character->finished, 2);
    EXPECT_EQ(character->getPath().size(), 2u);
    character->walk(100);
    EXPECT_NEAR(character->getPosition().x, 35.0f, 1e-4f);
}

TEST(GCharacterNode, JoinsTheLevelSchedulerAndWalksTheLevelsPath) {
    StandInLevel level;
    level.pathSearch = pathWithATurn;
    CRefHandle<RecordingCharacter> character(new RecordingCharacter);
    // Setting the same level twice keeps the one scheduler and the 30 ms update interval.
    character->setLevelScene(&level);
    EXPECT_EQ(character->getScheduler(), level.scheduler.get());
    EXPECT_EQ(character->getUpdateInterval(), 30u);
    character->setLevelScene(&level);
    EXPECT_EQ(character->getScheduler(), level.scheduler.get());

    // pathWithATurn returns (30,40), (0,40), (0,0). Walking from the last point, the first leg is
    // 40 down and the second 30 right. 200 ms at 350 units per second is exactly those 70 units,
    // so it ends standing on (30,40). The true flag reaches the level as lastStraighten.
    EXPECT_TRUE(character->moveTo({0, 0}, {30, 40}, true));
    EXPECT_TRUE(level.lastStraighten);
    ASSERT_NE(character->getWalkAnimations(), nullptr);
    // Points run from the destination back to the start: first down.
    EXPECT_EQ(character->getCurrentAnimation(), CName("MoveDown"));
    EXPECT_TRUE(character->update(200));
    EXPECT_NEAR(character->getPosition().x, 30.0f, 1e-4f);
    EXPECT_NEAR(character->getPosition().y, 40.0f, 1e-4f);
    EXPECT_EQ(character->getCurrentAnimation(), GCharacterNode::standAnimation());

    // A copy keeps the speed.
    character->setSpeed(120);
    // A clone made with null arguments is a GCharacterNode that keeps the speed 120 and reports
    // type id 2061.
    CRefHandle<GCharacterNode> copy(static_cast<GCharacterNode*>(character->clone(nullptr, nullptr)));
    EXPECT_EQ(copy->getSpeed(), 120);
    EXPECT_TRUE(copy->isKindOf(GObjectNode::TypeId));
    EXPECT_EQ(copy->getTypeId(), 2061);
    character->setScheduler(nullptr);
}

TEST(GCharacterNode, RectFollowsPositionAndBounds) {
    CRefHandle<RecordingCharacter> character(new RecordingCharacter);
    // The rectangle runs from the position to the position plus bounds: (5,7) to (5+10, 7+30).
    character->placeAt({5.0f, 7.0f});
    const CRect rect = character->getRect();
    EXPECT_FLOAT_EQ(rect.left, 5.0f);
    EXPECT_FLOAT_EQ(rect.top, 7.0f);
    EXPECT_FLOAT_EQ(rect.right, 15.0f);
    EXPECT_FLOAT_EQ(rect.bottom, 37.0f);
}
