/*
 * Tests GDilizhansNode, a stagecoach worker whose horse and cart ("Horse", "Telega") come from the
 * scene manager's "DilizhansNew" template and move as separate characters under the level's walker
 * layer. CoachLevel wires a StandInLevel to those templates, a walker layer, a town hall at
 * (100,100) and a depot at (600,100). setPartDistance fills the global per-direction horse
 * distances and tolerance, and coach() applies the template before the node gets its worker config
 * and level. The tests cover corner smoothing, the horse's pacing and head start, part visibility
 * while driving, the coach rectangle, missing parts, passengers, and GGertrudaNode.
 */
#include "game/world/GDilizhansNode.h"

#include "engine/core/CRefHandle.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGertrudaNode.h"
#include "tests/game/world/StandInLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

CArray<CVector2d> dilizhansNodePoints(std::initializer_list<CVector2d> list) {
    CArray<CVector2d> out;
    for (const CVector2d& point : list)
        out.push_back(point);
    return out;
}

// Copies a CArray into a std::vector for size and element comparison.
std::vector<CVector2d> toVector(const CArray<CVector2d>& array) {
    std::vector<CVector2d> out;
    for (const CVector2d& point : array)
        out.push_back(point);
    return out;
}

// Adds a part `name` (a character, or a plain node) with a "Body" of
// `width` x 20 under `parent`.
void addPart(BaseNode* parent, const char* name, float width, bool character = true) {
    // Only a GCharacterNode part is kept as horse or cart; the plain BaseNode branch lets a test
    // give the coach a part that is no character.
    BaseNode* part = character ? static_cast<BaseNode*>(new GCharacterNode(CObjectName(), parent, nullptr))
                               : new BaseNode(CObjectName(), parent, nullptr);
    part->setName(CName(name));
    part->release();
    auto* body = new BaseNode(CObjectName(), part, nullptr);
    body->setName(CName("Body"));
    // The body is shifted half its width left and its full height up, so it is centred on the
    // part's x and ends at its origin. The rectangle test therefore reads horse x ± 20 and cart x
    // ± 30 from the widths 40 and 60.
    body->setPosition({-width * 0.5f, -20.0f, 0.0f});
    body->setBounds({width, 20.0f, 0.0f});
    body->release();
}

// A level with a walker layer, a scene manager whose templates hold
// "DilizhansNew", the town hall at (100, 100) and a depot at (600, 100).
struct CoachLevel {
    StandInLevel level;
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<TemplateCollectionNode> templates{new TemplateCollectionNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> layer{new BaseNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingNode> home{new GBuildingNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GBuildingNode> depot{new GBuildingNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GWorkerConfig> record{new GWorkerConfig};

    // With withParts false the templates hold no "DilizhansNew"; with cartIsCharacter false
    // "Telega" is built as a plain node.
    explicit CoachLevel(bool withParts = true, bool cartIsCharacter = true) {
        if (withParts) {
            auto* coach = new BaseNode(CObjectName(), templates.get(), nullptr);
            coach->setName(CName("DilizhansNew"));
            coach->release();
            addPart(coach, "Horse", 40.0f);
            addPart(coach, "Telega", 60.0f, cartIsCharacter);
        }
        // onLoaded runs after the template's children exist and before the manager takes the
        // collection.
        templates->onLoaded();
        manager->setTemplateCollection(templates.get());
        level.walkerLayer = layer.get();
        level.townHall = home.get();
        home->setChosenArrivalPoint({100.0f, 100.0f});
        depot->setChosenArrivalPoint({600.0f, 100.0f});
        home->setLevelScene(&level);
        depot->setLevelScene(&level);
        // Velocity 300 is the base for the 9 units per 30 ms used below.
        record->Velocity = 300;
    }

    void setPartDistance(std::initializer_list<int> distances, int tolerance = 5) {
        // PartDistance holds one entry per direction sector. A one-entry list covers only sector
        // 0, which the downward-path case at the end of the pacing test relies on.
        level.global->PartDistance.clear();
        for (int distance : distances)
            level.global->PartDistance.push_back(distance);
        level.global->DilizhansHorseDistanceTolerance = tolerance;
    }

    // Its template applied before it joins the level, as a clone is.
    CRefHandle<GDilizhansNode> coach() {
        CRefHandle<GDilizhansNode> node(new GDilizhansNode(CObjectName(), nullptr, manager.get()));
        node->applyTemplate();
        node->setWorkerConfig(record.get());
        node->setLevelScene(&level);
        return node;
    }
};

} // namespace

TEST(GDilizhansNode, RightAngleCornersAreCutAndOtherBendsKept) {
    const struct {
        const char* what;
        std::vector<CVector2d> path;
        std::vector<CVector2d> smoothed;
    } cases[] = {
        {"an L loses its corner", {{0, 0}, {100, 0}, {100, 100}}, {{0, 0}, {100, 100}}},
        {"a 45-degree bend stays", {{0, 0}, {100, 0}, {200, 100}}, {{0, 0}, {100, 0}, {200, 100}}},
        {"a straight point stays", {{0, 0}, {50, 0}, {100, 0}}, {{0, 0}, {50, 0}, {100, 0}}},
        {"within ten degrees of square", {{0, 0}, {100, 0}, {115, 100}}, {{0, 0}, {115, 100}}},
        {"past ten degrees of square", {{0, 0}, {100, 0}, {120, 100}}, {{0, 0}, {100, 0}, {120, 100}}},
        {"a U loses both corners", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {{0, 0}, {0, 100}}},
        {"a repeated point stays", {{0, 0}, {0, 0}, {100, 0}}, {{0, 0}, {0, 0}, {100, 0}}},
        {"two points", {{0, 0}, {0, 100}}, {{0, 0}, {0, 100}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CArray<CVector2d> path;
        for (const CVector2d& point : c.path)
            path.push_back(point);
        CArray<CVector2d> smoothed;
        // smoothCorners drops a middle point when the turn there is within ten degrees of a right
        // angle. (100,0) to (115,100) leaves atan(15/100) ≈ 8.5° off vertical, a bend near 81.5°,
        // so the point goes; (120,100) gives atan(0.2) ≈ 11.3° and the point stays. A repeated
        // point has a zero-length leg and two points have no middle, so both come back unchanged.
        GDilizhansNode::smoothCorners(path, smoothed);
        const std::vector<CVector2d> got = toVector(smoothed);
        ASSERT_EQ(got.size(), c.smoothed.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].x, c.smoothed[i].x);
            EXPECT_FLOAT_EQ(got[i].y, c.smoothed[i].y);
        }
    }
}

TEST(GDilizhansNode, TheHorseRunsAThirdFasterOrSlowerToKeepItsDistance) {
    // PartDistance 60, tolerance 5, speed 300: 9 units in 30 ms normally.
    const struct {
        float distance; // horse to cart once the cart has moved
        uint32_t step;
        float moved;
    } cases[] = {
        {50.0f, 40, 12.0f}, {70.0f, 20, 6.0f},  {58.0f, 30, 9.0f}, {55.0f, 30, 9.0f},
        {65.0f, 30, 9.0f},  {54.0f, 40, 12.0f}, {66.0f, 20, 6.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // horseStep scales the 30 ms step by the horse-to-cart gap against PartDistance 60 ±
        // tolerance 5. Below 55 (50, 54) it gives 40 ms, a third more; above 65 (66, 70) 20 ms, a
        // third less; from 55 to 65 inclusive (55, 58, 65) it keeps 30. At 300 units per second
        // those steps move 12, 6 and 9 units.
        EXPECT_EQ(GDilizhansNode::horseStep(30, 60.0f, c.distance, 5), c.step);

        CoachLevel fixture;
        fixture.setPartDistance({60});
        auto coach = fixture.coach();
        coach->selectWalkAnimations();
        ASSERT_TRUE(coach->setPath(dilizhansNodePoints({{0, 0}, {10000, 0}}), false));
        GCharacterNode* horse = coach->getHorse();
        GCharacterNode* cart = coach->getCart();
        ASSERT_TRUE(horse && cart);
        // Put the horse where the cart will be after this update plus the
        // distance.
        const float cartNext = cart->getPosition().x + 9.0f;
        // Giving the horse its own path places it exactly at the gap under test, with room to run
        // ahead on the same line.
        ASSERT_TRUE(horse->setPath(dilizhansNodePoints({{cartNext + c.distance, 0}, {20000, 0}}), false));
        (void)coach->update(30);
        EXPECT_NEAR(cart->getPosition().x, cartNext, 0.01f);
        EXPECT_NEAR(horse->getPosition().x - (cartNext + c.distance), c.moved, 0.01f);
    }
    // A direction beyond the list stops the horse.
    CoachLevel fixture;
    fixture.setPartDistance({60});
    auto coach = fixture.coach();
    coach->selectWalkAnimations();
    // A downward path faces sector 6, past the single PartDistance entry, so the horse keeps its y
    // through the update.
    ASSERT_TRUE(coach->setPath(dilizhansNodePoints({{0, 0}, {0, 10000}}), false));
    ASSERT_EQ(coach->getCurrentDirection(), 6);
    const float horseY = coach->getHorse()->getPosition().y;
    (void)coach->update(30);
    EXPECT_FLOAT_EQ(coach->getHorse()->getPosition().y, horseY);
}

TEST(GDilizhansNode, ANewPathGivesTheHorseItsHeadStart) {
    const struct {
        const char* what;
        std::initializer_list<int> partDistance;
        int velocity;
        float horse, cart;
    } cases[] = {
        // 60 x 1000 / 300 / 100 = 2 ms steps: the horse 60 ahead, then all
        // drive 60 more.
        {"PartDistance 60", {60}, 300, 120.0f, 60.0f},
        // 15 x 1000 / 260 / 100 = 0, raised to 1 ms; without a distance for
        // the direction the horse stands while the rest catch up.
        {"no PartDistance", {}, 260, 26.0f, 26.0f},
        {"Velocity 0 counts as 1", {60}, 0, 120.0f, 60.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CoachLevel fixture;
        fixture.setPartDistance(c.partDistance);
        fixture.record->Velocity = c.velocity;
        fixture.record->MinimumVelocity = 0;
        auto coach = fixture.coach();
        coach->selectWalkAnimations();
        // setPath hands the horse its head start at once, before any update; the coach's own
        // position follows the cart, and the horse shows as soon as the coach drives.
        ASSERT_TRUE(coach->setPath(dilizhansNodePoints({{0, 0}, {100000, 0}}), false));
        EXPECT_NEAR(coach->getHorse()->getPosition().x, c.horse, 0.05f);
        EXPECT_NEAR(coach->getCart()->getPosition().x, c.cart, 0.05f);
        EXPECT_NEAR(coach->getPosition().x, c.cart, 0.05f);
        EXPECT_TRUE(coach->getHorse()->isVisible());
    }
}

TEST(GDilizhansNode, PartsComeFromTheTemplateAndShowOnlyWhileItDrives) {
    CoachLevel fixture;
    fixture.setPartDistance({60, 60, 60, 60, 60, 60, 60, 60, 60});
    auto coach = fixture.coach();
    EXPECT_TRUE(coach->isKindOf(GDilizhansNode::TypeId));
    EXPECT_TRUE(coach->isKindOf(GWorkerNode::TypeId));
    GCharacterNode* horse = coach->getHorse();
    GCharacterNode* cart = coach->getCart();
    ASSERT_TRUE(horse && cart);
    EXPECT_EQ(horse->getName(), CName("Horse"));
    EXPECT_EQ(cart->getName(), CName("Telega"));
    // The parts leave the template and are reparented under the walker layer, one child each.
    EXPECT_EQ(horse->getParent(), fixture.layer.get());
    EXPECT_EQ(fixture.layer->getChildren().size(), 2u);
    EXPECT_FALSE(horse->isVisible()) << "hidden while it stands";
    ASSERT_NE(coach->getHorseBody(), nullptr);

    // Applying the template again replaces the parts.
    coach->applyTemplate();
    // A second applyTemplate replaces the parts: the layer still has two children and the coach
    // still has a horse.
    EXPECT_EQ(fixture.layer->getChildren().size(), 2u);
    EXPECT_NE(coach->getHorse(), nullptr);

    // The L: no corner, one diagonal run.
    coach->setTarget(fixture.depot.get());
    coach->sendTo(fixture.home.get(), false);
    fixture.level.pathSearch = [](const CVector2d& from, const CVector2d& to, CArray<CVector2d>& out) {
        out.clear();
        out.push_back(to);
        out.push_back(CVector2d(from.x, to.y));
        out.push_back(from);
        return true;
    };
    // The path search and arrival point are set after sendTo and are still the ones used, since
    // the path is built on the following update. The search's right-angle corner is cut, leaving
    // two points.
    fixture.home->setChosenArrivalPoint({100.0f, 400.0f});
    (void)coach->update(30);
    ASSERT_EQ(coach->getJobState(), GWorkerNode::JobToHome);
    ASSERT_TRUE(coach->isWalking());
    EXPECT_EQ(coach->getPath().size(), 2u) << "the corner of the L was cut";
    EXPECT_TRUE(coach->getHorse()->isVisible());
    EXPECT_TRUE(coach->getCart()->isVisible());

    // Its rectangle is the union of the two bodies.
    const CRect rect = coach->getRect();
    const BaseNode* horseNode = coach->getHorse();
    const BaseNode* cartNode = coach->getCart();
    // The union takes each body's extent from addPart: horse x ± 20, cart x ± 30.
    EXPECT_FLOAT_EQ(rect.left, std::min(horseNode->getPosition().x - 20.0f, cartNode->getPosition().x - 30.0f));
    EXPECT_FLOAT_EQ(rect.right, std::max(horseNode->getPosition().x + 20.0f, cartNode->getPosition().x + 30.0f));

    // 400 updates of 30 ms cap the drive at 12 s. On arrival the coach goes idle, hides both parts
    // and is registered with the town hall.
    for (int i = 0; i < 400 && coach->isWalking(); ++i)
        (void)coach->update(30);
    EXPECT_EQ(coach->getJobState(), GWorkerNode::JobIdle);
    EXPECT_FALSE(coach->getHorse()->isVisible());
    EXPECT_FALSE(coach->getCart()->isVisible());
    EXPECT_EQ(fixture.home->getStagecoaches().size(), 1u) << "the town hall heard of the arrival";
}

TEST(GDilizhansNode, WithoutTheTemplateOrACharacterPartItDrivesWithoutThatPart) {
    {
        CoachLevel fixture(false);
        auto coach = fixture.coach();
        EXPECT_EQ(coach->getHorse(), nullptr);
        EXPECT_EQ(coach->getCart(), nullptr);
        // Without parts the coach's rectangle is its own bounds, and update runs with neither part
        // present.
        coach->setBounds({30.0f, 20.0f, 0.0f});
        ASSERT_TRUE(coach->setPath(dilizhansNodePoints({{0, 0}, {1000, 0}}), false));
        const CRect rect = coach->getRect();
        EXPECT_FLOAT_EQ(rect.width(), 30.0f) << "its own rectangle";
        (void)coach->update(30);
    }
    CoachLevel fixture(true, false);
    auto coach = fixture.coach();
    EXPECT_NE(coach->getHorse(), nullptr);
    // The non-character "Telega" is dropped, so only the horse joins the walker layer.
    EXPECT_EQ(coach->getCart(), nullptr) << "a part that is no character is dropped";
    EXPECT_EQ(fixture.layer->getChildren().size(), 1u);
}

TEST(GDilizhansNode, AStagecoachCarriesFiveWorkersWhoLeaveItOneByOne) {
    CoachLevel fixture;
    fixture.setPartDistance({60, 60, 60, 60, 60, 60, 60, 60, 60});
    auto coach = fixture.coach();
    std::vector<CRefHandle<GWorkerNode>> passengers;
    for (int i = 0; i < 5; ++i) {
        CRefHandle<GWorkerNode> worker(new GWorkerNode(CObjectName(), nullptr, nullptr));
        worker->setBounds({20.0f, 40.0f, 0.0f});
        worker->setLevelScene(&fixture.level);
        worker->setCarrier(coach.get());
        worker->setJobState(GWorkerNode::JobWorking);
        coach->addPassenger(worker.get());
        passengers.push_back(worker);
    }
    // Adding passengers[0] a second time adds no second entry.
    coach->addPassenger(passengers[0].get());
    ASSERT_EQ(coach->getPassengers().size(), 5u) << "each rides once";

    coach->setTarget(fixture.depot.get());
    coach->sendTo(fixture.home.get(), false);
    (void)coach->update(30);
    ASSERT_TRUE(coach->isWalking());
    for (const auto& passenger : passengers) {
        EXPECT_EQ(passenger->getJobState(), GWorkerNode::JobIdle);
        EXPECT_EQ(passenger->getSource(), fixture.depot.get());
        EXPECT_EQ(passenger->getTarget(), fixture.home.get());
    }
    for (int i = 0; i < 400 && coach->isWalking(); ++i)
        (void)coach->update(30);
    ASSERT_FALSE(coach->isWalking());
    // On arrival the town hall counts all five riders and the coach's passenger list empties.
    EXPECT_EQ(fixture.home->getWorkersCount(), 5) << "the town hall takes the riders over";
    EXPECT_TRUE(coach->getPassengers().empty());

    // The passengers get off at the town hall and set off for the depot
    // one after the other: (ms x 260) / 1024 must pass 30 units.
    std::vector<int> leftAt;
    for (const auto& passenger : passengers)
        passenger->sendTo(fixture.depot.get(), true);
    // Each tick updates the coach first, then each passenger. A departure is logged when a
    // passenger that was JobQueued before its update is not after it; while queued it stays hidden
    // at the coach's x.
    for (int tick = 1; tick <= 30; ++tick) {
        (void)coach->update(30);
        for (const auto& passenger : passengers) {
            const bool queued = passenger->getJobState() == GWorkerNode::JobQueued;
            (void)passenger->update(30);
            if (queued && passenger->getJobState() != GWorkerNode::JobQueued)
                leftAt.push_back(tick);
            if (passenger->getJobState() == GWorkerNode::JobQueued) {
                EXPECT_FALSE(passenger->isVisible());
                EXPECT_EQ(passenger->getPosition().x, coach->getPosition().x) << "it waits in the coach";
            }
        }
    }
    // Departures fall five ticks (150 ms) apart from the first tick on, and getLastPassengerSpeed
    // reports the 260 in use.
    EXPECT_EQ(leftAt, (std::vector<int>{1, 6, 11, 16, 21}));
    EXPECT_EQ(coach->getLastPassengerSpeed(), 260);
}

TEST(GGertrudaNode, IsAWorkerWhoTalksWhileSheWorks) {
    // GGertrudaNode reports type id 2063, counts as a GWorkerNode but not a GDilizhansNode, and
    // clones to its own type. Its work animations are four talk names in left, right, up, down
    // order.
    CRefHandle<GGertrudaNode> guide(new GGertrudaNode(CObjectName(), nullptr, nullptr));
    EXPECT_TRUE(guide->isKindOf(2063));
    EXPECT_TRUE(guide->isKindOf(GWorkerNode::TypeId));
    EXPECT_FALSE(guide->isKindOf(GDilizhansNode::TypeId));
    CRefHandle<BaseNode> copy(guide->clone(nullptr, nullptr));
    EXPECT_NE(nodeCast<GGertrudaNode>(copy.get()), nullptr);
    const CArray<CName>& talk = guide->getWorkAnimations(nullptr);
    ASSERT_EQ(talk.size(), 4u);
    EXPECT_EQ(talk[0], CName("WorkLeftTalk"));
    EXPECT_EQ(talk[1], CName("WorkRightTalk"));
    EXPECT_EQ(talk[2], CName("WorkUpTalk"));
    EXPECT_EQ(talk[3], CName("WorkDownTalk"));
}
