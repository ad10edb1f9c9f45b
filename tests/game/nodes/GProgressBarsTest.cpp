/*
 * Exercises two progress-bar nodes. For the sign bar, each case assembles a 400-wide bar with
 * named child areas and runs onLoaded then applyTemplate so the bar finds its parts. It then moves
 * the knob and checks how the Sign child is scaled and placed as it nears the ends of its travel
 * and the ScalingSignArea zone. For the two-sprite bar, it checks how the split between the filled
 * and remaining sprites follows the value over the SlidingArea in both orientations. It also
 * checks how moved sprites get refreshed transforms, and what is written, cloned and registered.
 */
#include "engine/core/CRefHandle.h"
#include "engine/core/CVector3d.h"
#include "engine/nodes/SpriteGeometry.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CPropertyBag.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Creates a named child with position and bounds under parent. release drops the reference taken
// at creation, and callers such as SignBar keep using the returned pointer while the node sits
// under parent.
BaseNode* addChild(BaseNode* parent, const char* name, float x, float y, float width, float height) {
    auto* child = new BaseNode(CObjectName(), parent, nullptr);
    child->setName(CName(name));
    child->setPosition(CVector3d(x, y, 0.0f));
    child->setBounds(CVector3d(width, height, 0.0f));
    child->release();
    return child;
}

// A sign bar 400 wide whose knob fills its "SlidingArea" (0 to 400), so the
// knob's end lies at 4 x Value. Any node serves as the scene manager the
// bar's template step asks for.
struct SignBar {
    // Declared before bar, so the language destroys bar first and manager outlives it.
    CRefHandle<BaseNode> manager{new BaseNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<GProgressBarWithSignNode> bar;
    BaseNode* sign = nullptr;

    // Children are added before onLoaded and applyTemplate, which locate parts by name. The
    // scaling area spans from scaleLeft to scaleRight, with width scaleRight - scaleLeft.
    SignBar(bool slidingArea, bool scalingArea, float scaleLeft, float scaleRight) {
        bar.reset(new GProgressBarWithSignNode(CObjectName(), nullptr, manager.get()));
        bar->setBounds(CVector3d(400.0f, 40.0f, 0.0f));
        bar->setKnobType(ProgressBarNode::KnobFill);
        (void)addChild(bar.get(), "SlidingArea", 0.0f, 10.0f, 400.0f, 10.0f);
        (void)addChild(bar.get(), "Knob", 0.0f, 10.0f, 0.0f, 10.0f);
        if (slidingArea)
            (void)addChild(bar.get(), "SlidingSignArea", 0.0f, 0.0f, 400.0f, 10.0f);
        if (scalingArea)
            (void)addChild(bar.get(), "ScalingSignArea", scaleLeft, 0.0f, scaleRight - scaleLeft, 10.0f);
        sign = addChild(bar.get(), "Sign", 0.0f, 5.0f, 20.0f, 30.0f);
        bar->onLoaded();
        bar->applyTemplate();
    }

    // Maps 0..400 onto the value, so knobEndAt(25) sets 6.25.
    void knobEndAt(float x) { bar->setValue(x / 4.0f); }
};

} // namespace

// With sliding 0..400 and scaling 50..350, the sign's height scale is the knob end's distance to
// the nearer travel end over the 50-unit gap. So 25 gives 25/50 = 0.5 and 375 gives 0.5, 200
// inside the zone gives 1, and either end gives 0. Width shrinks later: at 25 it is still 1, while
// at 20 it is 0.4 like the height.
TEST(GProgressBarWithSignNode, SignShrinksBetweenTheZoneAndTheEndsOfItsTravel) {
    const struct {
        float knobEnd;
        float scaleX, scaleY;
    } cases[] = {
        {25.0f, 1.0f, 0.5f},  {20.0f, 0.4f, 0.4f},  {0.0f, 0.0f, 0.0f},
        {200.0f, 1.0f, 1.0f}, {375.0f, 1.0f, 0.5f}, {400.0f, 0.0f, 0.0f},
    };
    SignBar bar(true, true, 50.0f, 350.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knobEnd);
        bar.knobEndAt(c.knobEnd);
        EXPECT_FLOAT_EQ(bar.sign->getScale().x, c.scaleX);
        EXPECT_FLOAT_EQ(bar.sign->getScale().y, c.scaleY);
        // The sign's x follows the knob end exactly at every scale.
        EXPECT_FLOAT_EQ(bar.sign->getPosition().x, c.knobEnd);
        // It keeps its bottom edge: down by half of the height it loses.
        EXPECT_FLOAT_EQ(bar.sign->getPosition().y, 5.0f + 0.5f * (1.0f - c.scaleY) * 30.0f);
    }
}

// Shrinking needs both areas. Where a scaling edge coincides with the sliding edge there is no gap
// on that side, so the sign stays full size there (at 400 with right edge 400, at 0 with left edge
// 0). The other side still scales, with 25 giving 0.5 over a 50 gap.
TEST(GProgressBarWithSignNode, WithoutAZoneOrBeyondASharedEdgeTheSignKeepsItsSize) {
    const struct {
        const char* what;
        bool sliding, scaling;
        float scaleLeft, scaleRight;
        float knobEnd;
        float scaleY;
    } cases[] = {
        {"no areas", false, false, 0, 0, 200.0f, 1.0f},
        {"no scaling area", true, false, 0, 0, 390.0f, 1.0f},
        {"no sliding area", false, true, 50, 350, 390.0f, 1.0f},
        {"shared right edge", true, true, 50, 400, 400.0f, 1.0f},
        {"shared right edge, left side still shrinks", true, true, 50, 400, 25.0f, 0.5f},
        {"shared left edge", true, true, 0, 350, 0.0f, 1.0f},
        {"shared left edge, right side still shrinks", true, true, 0, 350, 375.0f, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh bar per case, because the areas are fixed at construction and read by
        // applyTemplate.
        SignBar bar(c.sliding, c.scaling, c.scaleLeft, c.scaleRight);
        bar.knobEndAt(c.knobEnd);
        EXPECT_FLOAT_EQ(bar.sign->getScale().y, c.scaleY);
    }
}

// Two further applyTemplate calls leave the laid-out y of 12.5 unchanged, so re-templating keeps
// the sign's base instead of starting from its shifted place.
TEST(GProgressBarWithSignNode, ATemplateAppliedAgainKeepsTheSignsBase) {
    SignBar bar(true, true, 50.0f, 350.0f);
    bar.knobEndAt(25.0f);
    const float laidOut = bar.sign->getPosition().y;
    EXPECT_FLOAT_EQ(laidOut, 12.5f);
    bar.bar->applyTemplate();
    bar.bar->applyTemplate();
    EXPECT_FLOAT_EQ(bar.sign->getPosition().y, laidOut) << "the sign does not creep down";
}

// The node answers each listed kind id but not 2033. The clone's sign is looked up anew in the
// copy, so it differs from the original's child.
TEST(GProgressBarWithSignNode, FindsItsPartsInTheTemplateAndAnswersItsKinds) {
    CRefHandle<BaseNode> node(GProgressBarWithSignNode::create(CObjectName()));
    EXPECT_TRUE(node->isKindOf(2034) && node->isKindOf(16) && node->isKindOf(15) && node->isKindOf(5));
    EXPECT_FALSE(node->isKindOf(2033));
    SignBar bar(true, true, 50.0f, 350.0f);
    CRefHandle<BaseNode> copy(bar.bar->clone(nullptr, nullptr));
    auto* cloned = nodeCast<GProgressBarWithSignNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(cloned->getSign(), nullptr) << "found again when the copy is loaded";
    EXPECT_NE(cloned->getSign(), bar.sign);
}

namespace {

// Builds a parentless bar with no manager and, when area is set, a SlidingArea child at (x, y)
// sized areaWidth by areaHeight. onLoaded lets the bar find that area and lay out its sprites.
CRefHandle<GTwoSpritesProgressBarNode> twoSpriteBar(float width, float height, bool area, float x, float y,
                                                    float areaWidth, float areaHeight) {
    CRefHandle<GTwoSpritesProgressBarNode> bar(new GTwoSpritesProgressBarNode(CObjectName(), nullptr, nullptr));
    bar->setBounds(CVector3d(width, height, 0.0f));
    if (area)
        (void)addChild(bar.get(), "SlidingArea", x, y, areaWidth, areaHeight);
    bar->onLoaded();
    return bar;
}

} // namespace

// The bar's two sprites stand beside its children: a refresh of what moved
// reaches a sprite moved while the bar itself stands still.
TEST(GTwoSpritesProgressBarNode, ARefreshOfWhatMovedReachesASpriteMovedUnderAStillBar) {
    CRefHandle<BaseNode> root(new BaseNode(CObjectName(), nullptr, nullptr));
    auto bar = twoSpriteBar(300.0f, 40.0f, true, 20.0f, 5.0f, 260.0f, 30.0f);
    root->addChild(bar.get());
    root->setPosition(CVector3d(50.0f, 60.0f, 0.0f));
    root->updateAbsoluteTransformation();
    for (SpriteNode* sprite : {bar->getSprite1(), bar->getSprite2()}) {
        const CVector3d at = sprite->getPosition();
        sprite->setPosition(CVector3d(at.x + 7.0f, at.y + 3.0f, 0.0f));
        ASSERT_FALSE(bar->isTransformDirty());
        root->refreshDirtyTransforms();
        EXPECT_FLOAT_EQ(sprite->getAbsoluteTransformation()[12], bar->getAbsoluteTransformation()[12] + at.x + 7.0f);
        EXPECT_FLOAT_EQ(sprite->getAbsoluteTransformation()[13], bar->getAbsoluteTransformation()[13] + at.y + 3.0f);
    }
}

// The horizontal scale is bar width over area width, 300/260. The split runs from the area's left
// at 20 to its right at 280, so value 50 gives 20 + 0.5 × 260 = 150. Sprite2, the filled part,
// spans 0 to the split at full height 40. Sprite1 starts at the split with the remaining width,
// and its pivot at the split keeps its image aligned to the bar's origin.
TEST(GTwoSpritesProgressBarNode, HorizontalSplitRunsOverTheSlidingArea) {
    auto bar = twoSpriteBar(300.0f, 40.0f, true, 20.0f, 5.0f, 260.0f, 30.0f);
    EXPECT_FLOAT_EQ(bar->getHorizontalScale(), 300.0f / 260.0f);
    // Horizontal bars clip their image along x and fit it to the bounds along y.
    EXPECT_EQ(bar->getSprite1()->getImageStretchX(), SpriteStretch::Clip);
    EXPECT_EQ(bar->getSprite1()->getImageStretchY(), SpriteStretch::FitBounds);
    const struct {
        float value;
        float split;
    } cases[] = {{0.0f, 20.0f}, {50.0f, 150.0f}, {100.0f, 280.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        bar->setValue(c.value);
        SpriteNode* filled = bar->getSprite2();
        SpriteNode* rest = bar->getSprite1();
        EXPECT_NEAR(filled->getBounds().x, c.split, 1e-3f);
        EXPECT_FLOAT_EQ(filled->getBounds().y, 40.0f);
        EXPECT_NEAR(rest->getPosition().x, c.split, 1e-3f);
        EXPECT_NEAR(rest->getBounds().x, 300.0f - c.split, 1e-3f);
        EXPECT_NEAR(rest->getImagePivotPoint().x, c.split, 1e-3f) << "its picture stays on the bar's origin";
        EXPECT_FLOAT_EQ(filled->getImagePivotPoint().x, 0.0f);
    }
}

// Area 10..180 on a 200-high bar: value 0 puts the split at the area's bottom, 180, and value 100
// at its top, 10. Sprite2 runs from the split to the bottom with height 200 - split and pivot y at
// the split, and sprite1 fills 0 to the split. The stretch axes swap: fit along x, clip along y.
TEST(GTwoSpritesProgressBarNode, VerticalBarFillsFromTheBottom) {
    auto bar = twoSpriteBar(40.0f, 200.0f, true, 0.0f, 10.0f, 40.0f, 170.0f);
    EXPECT_EQ(bar->getSprite2()->getImageStretchX(), SpriteStretch::FitBounds);
    EXPECT_EQ(bar->getSprite2()->getImageStretchY(), SpriteStretch::Clip);
    const struct {
        float value;
        float split;
    } cases[] = {{0.0f, 180.0f}, {100.0f, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        bar->setValue(c.value);
        EXPECT_NEAR(bar->getSprite2()->getPosition().y, c.split, 1e-3f);
        EXPECT_NEAR(bar->getSprite2()->getBounds().y, 200.0f - c.split, 1e-3f);
        EXPECT_NEAR(bar->getSprite2()->getImagePivotPoint().y, c.split, 1e-3f);
        EXPECT_NEAR(bar->getSprite1()->getBounds().y, c.split, 1e-3f);
    }
}

// Without SlidingArea the split spans the whole 100-wide bar, so value 30 gives width 30. Both
// sprites are flagged not to be serialised.
TEST(GTwoSpritesProgressBarNode, WithoutAnAreaTheSplitSpansTheBarAndTheSpritesStayOutOfFiles) {
    auto bar = twoSpriteBar(100.0f, 10.0f, false, 0, 0, 0, 0);
    bar->setValue(30.0f);
    EXPECT_FLOAT_EQ(bar->getSprite2()->getBounds().x, 30.0f);
    EXPECT_TRUE(bar->getSprite1()->isNotSerialised());
    EXPECT_TRUE(bar->getSprite2()->isNotSerialised());

    // A degenerate area (no length) keeps the split at its start.
    auto flat = twoSpriteBar(100.0f, 10.0f, true, 100.0f, 0.0f, 0.0f, 10.0f);
    // With zero area length there is no range to map the value onto; the check is only that the
    // resulting width is finite.
    flat->setValue(50.0f);
    EXPECT_TRUE(std::isfinite(flat->getSprite2()->getBounds().x));

    CRefHandle<CPropertyBag> bag(new CPropertyBag);
    bar->writeProperties(*bag);
    EXPECT_LT(bag->indexOf("AtlasTexture1"), 0) << "no picture, no key";
    // Clone builds its own two sprites rather than copying them as children, so the copy lists no
    // children. It registers nothing while neither sprite has a picture, yet still shows the split
    // for value 30.
    CRefHandle<BaseNode> copy(bar->clone(nullptr, nullptr));
    auto* cloned = nodeCast<GTwoSpritesProgressBarNode>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getChildren().size(), 0u) << "its own two sprites, none copied";
    CArray<CRenderItem> items;
    cloned->registerForRendering(items);
    EXPECT_EQ(items.size(), 0u) << "sprites without pictures draw nothing";
    EXPECT_FLOAT_EQ(cloned->getSprite2()->getBounds().x, 30.0f);
}
