// What a building place shows: its bonus and workers labels, the upgrade
// badge and feature icon, the serve-area marker and outline, the star icons,
// the damage icon, and the children its template binds.

#include "engine/core/CEngine.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CRect.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/config/GNumberText.h"
#include "game/config/GlobalConfig.h"
#include "game/nodes/GConvexHullNode.h"
#include "game/nodes/GEllipseSectorNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/IWorldLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace building_parts;

namespace {

// Arrival points closer than this are merged by takeArrivalPoints.
constexpr float kArrivalPointMerge = 3.0f;
// The outline's delays without the game's settings.
constexpr int kHullShowDelay = 500;
constexpr int kHullHideDelay = 2000;
// The row of signs over a place (the coin of its income, the wrench, the
// upgrade badge, the signs of a missing road or licence) rises this far
// above the place's top and ends kSignsRowEnd above it; a house's stars
// stand under it, the plates of the place's ground under them, and a
// letter higher still. Where less room is left above the place, the row
// comes down by the room it lacks, the stars and the plates under it as far
// as they must to keep clear of what stands over them, and a higher sign
// down to where the room begins.
constexpr float kSignsRise = 40.0f;
constexpr float kSignsRowEnd = 6.0f;
// A letter, the highest sign, rises this far above the place's top; the
// improvement badge, the leftmost, begins this far left of the place.
constexpr float kSignsReach = 96.0f;
constexpr float kSignsLeftOverhang = 12.0f;

// Where `sign` stands as its template puts it: its top over the place's top
// (negative above it), whatever lowers it now.
float templateTop(const BaseNode* place, const BaseNode* sign) {
    // Adds each ancestor's position minus its pivot, up to but not including `place`; the sign's
    // own pivot is left out, so a drop set by lower() does not feed back in. For example, a sign
    // at y -20 in a holder at y 10 with pivot 0 gives -10.
    float y = sign->getPosition().y;
    for (const BaseNode* up = sign->getParent(); up && up != place; up = up->getParent())
        y += up->getPosition().y - up->getPivotPoint().y;
    return y;
}

// Draws `sign` `drop` lower than its template puts it: the sign's own point
// that stands at its position rises by the drop, so that its animations,
// which move its position, still play from there.
void lower(BaseNode* sign, float drop) {
    // Replaces the pivot's y rather than adding to it, so placing again with the same drop changes
    // nothing, and a drop of 0 sets the pivot's y back to 0; the x is kept.
    if (sign)
        sign->setPivotPoint(CVector2d(sign->getPivotPoint().x, -drop));
}

CName name(const char* text) { return CName(text); }

// "+15%", "-5%", "0%".
CStringW percentText(int percent) { return CStringW(percent > 0 ? u"+" : u"") + plainNumber(percent) + u"%"; }

} // namespace

// ---------------------------------------------------------------------------
// Labels and the serve-area display

void GBuildingNode::showIncomeBonus(int percent) {
    // The smile icon is the income label, used only when it is a TextNode.
    auto* label = nodeCast<TextNode>(m_smileIcon);
    // -1 leaves the label as it is.
    if (!label || percent == -1)
        return;
    // Only a building place, or an apartment that is operating, shows the bonus.
    const bool served = m_type && (m_type->Kind == GBuildingType::BuildingPlace ||
                                   (m_type->Kind == GBuildingType::Apartment && isOperating()));
    // With an income upgrade the label's upgrade line carries the place's
    // whole bonus (the upgrade's share in it) and the label's own figure
    // gives way: one figure shows, never two over each other.
    auto* line = nodeCast<TextNode>(label->findChild(incomeBonusTextName(), 0));
    const bool upgraded = line && m_upgradeIncomeBonus != 0;
    // Hidden for a zero bonus with no upgrade, for a place that is not served, or while a task
    // runs.
    if ((percent == 0 && !upgraded) || !served || m_taskKind != TaskNone) {
        label->setVisible(false);
        return;
    }
    label->setText(upgraded ? CStringW() : percentText(percent));
    if (upgraded) {
        // The line shows m_incomeBonus, not `percent`.
        line->setText(percentText(m_incomeBonus));
        setNodeState(label, incomeUpgradeState());
    } else {
        if (line)
            line->setText(CStringW());
        // Below 0 is red, 1 to 14 blue, 15 and up green: 10 shows "+10%" in blue.
        setNodeState(label, percent < 0 ? redState() : (percent < 15 ? blueState() : greenState()));
    }
    label->setVisible(true);
}

void GBuildingNode::showHappinessBonus(int value) {
    auto* label = nodeCast<TextNode>(m_ratingText);
    if (!label || value == -1)
        return;
    // Only operating apartments show it; the sign is in the colour, and the number is shown
    // without it: -3 shows "3" in red.
    if (value == 0 || !m_type || m_type->Kind != GBuildingType::Apartment || !isOperating()) {
        label->setVisible(false);
        return;
    }
    setNodeState(label, value < 0 ? redState() : greenState());
    label->setText(plainNumber(std::abs(value)));
    label->setVisible(true);
}

void GBuildingNode::setIncomeTextState(int kind) {
    static const CName highlight("Highlight");
    static const CName negativeIncome("NegativeIncome");
    // 1 highlights, -1 marks negative income, and any other value is normal.
    setNodeState(m_smileIcon, kind == 1 ? highlight : (kind == -1 ? negativeIncome : normalState()));
}

void GBuildingNode::writeIncomeUpgradeText() {
    auto* text = nodeCast<TextNode>(m_smileIcon ? m_smileIcon->findChild(incomeBonusTextName(), 0) : nullptr);
    if (!text)
        return;
    applyState(m_smileIcon, incomeUpgradeState());
    text->setText(percentText(m_incomeBonus));
    // The line says it all: the label's own figure gives way to it.
    if (auto* label = nodeCast<TextNode>(m_smileIcon))
        label->setText(CStringW());
}

void GBuildingNode::showIncomeUpgrade() {
    // Needs both labels and an income upgrade on this place.
    if (m_smileIcon && m_ratingText && m_upgradeIncomeBonus != 0)
        writeIncomeUpgradeText();
}

void GBuildingNode::showIncomeUpgradeFor(const GBuildingNode* building) {
    if (!building || !building->m_type || !m_smileIcon || m_incomeBonus == 0)
        return;
    // Written only when `building` is the one providing the income bonus under its serve name.
    if (getProvider(ProvidesIncomeBonus, building->m_type->ServeName) == building)
        writeIncomeUpgradeText();
}

void GBuildingNode::showBonusText(int kind, bool upgraded) {
    if (!m_featureText)
        return;
    // 1 is rating and 2 is guests; any other kind hides the text.
    if (kind != 1 && kind != 2) {
        m_featureText->setVisible(false);
        return;
    }
    static const CName ratingUpgrade("RatingUpgrade");
    static const CName guestsUpgrade("GuestsUpgrade");
    if (kind == 1)
        applyState(m_featureText, upgraded ? ratingUpgrade : ratingState());
    else
        applyState(m_featureText, upgraded ? guestsUpgrade : guestsState());
    m_featureText->setVisible(true);
}

void GBuildingNode::updateBonusText() {
    if (!m_featureText)
        return;
    // Counts as working when idle, producing or running its active feature.
    const bool working = m_taskKind == TaskNone || m_taskKind == TaskProduce || m_taskKind == TaskActiveFeature;
    // Hidden when the place is hidden, below level 1, damaged or busy.
    if (!isVisible() || !m_type || m_type->Level <= 0 || m_damageState != DamageNone || !working) {
        m_featureText->setVisible(false);
        return;
    }
    // Order of precedence: income upgrade, income preview, guests upgrade, guests preview; with
    // none of them the text hides.
    if (m_upgradeIncomeBonus != 0) {
        applyState(m_featureText, ratingState());
        // An upgrade with no preview gets the normal state applied over the rating state.
        if (m_incomeBonusPreview == -1)
            applyState(m_featureText, normalState());
    } else if (m_incomeBonusPreview != -1) {
        applyState(m_featureText, ratingState());
    } else if (m_upgradeGuestsBonus != 0) {
        applyState(m_featureText, guestsState());
        if (m_guestsBonusPreview == -1)
            applyState(m_featureText, normalState());
    } else if (m_guestsBonusPreview != -1) {
        applyState(m_featureText, guestsState());
    } else {
        m_featureText->setVisible(false);
        return;
    }
    m_featureText->setVisible(true);
}

void GBuildingNode::updateFeatureDisplay() {
    const GActiveFeature* first = m_features->get(0);
    const bool ready = first && first->getState() == GActiveFeature::Ready;
    if (m_featureIcon) {
        // The icon appears while the first feature is Ready and disappears otherwise; the state is
        // set only when it differs, so a playing animation is not restarted.
        const CName wanted = ready ? appearState() : disappearState();
        if (!isInState(m_featureIcon, wanted))
            setNodeState(m_featureIcon, wanted);
    }
    auto* amount = nodeCast<TextNode>(m_resourceAmountText);
    if (amount && CEngineManagers::instance().getDictionary()) {
        // Made visible once ready; the amount is written whenever a first feature exists.
        if (ready)
            amount->setVisible(true);
        if (first) {
            // Gold comes first, then money, else "0".
            if (getGold() >= 1)
                amount->setText(groupedNumber(getGold()));
            else if (getMoney() > 0)
                amount->setText(moneyText(getMoney()));
            else
                amount->setText(CStringW(u"0"));
        }
    }
    if (m_featureProgress) {
        m_featureProgress->setVisible(first != nullptr);
        // The bar empties as the feature runs and fills as it recharges.
        if (first)
            m_featureProgress->setValue(1.0f - first->getProgressRatio());
    }
}

void GBuildingNode::loadFeatureRewards() {
    const GActiveFeature* first = m_features->get(0);
    if (!first)
        return;
    // All features are rolled, then the resources are replaced by the first feature's reward.
    m_features->rollAll();
    clearResources();
    addResources(first->getReward());
}

void GBuildingNode::refreshActiveFeatures() {
    if (!m_features || m_features->size() == 0)
        return;
    // Updated with zero elapsed before the rewards are read again.
    m_features->updateAll(0, true);
    loadFeatureRewards();
}

void GBuildingNode::setWorkersText(int count) {
    if (m_workersText) {
        // Zero hides the plate; the count goes into its "Text" child.
        m_workersText->setVisible(count != 0);
        if (count != 0) {
            static const CName textName("Text");
            if (auto* text = nodeCast<TextNode>(m_workersText->findChild(textName, 1)))
                text->setText(plainNumber(count));
        }
    }
    // The feature display is refreshed even without a workers plate.
    updateFeatureDisplay();
}

void GBuildingNode::showServeAreaMarker(bool show) {
    if (!m_serveAreaMarker)
        return;
    if (show) {
        // The colour goes to both the marker and the selector, and only when the marker is not
        // already in it.
        if (!isInState(m_serveAreaMarker, m_serveColor)) {
            setNodeState(m_serveAreaMarker, m_serveColor);
            applyState(m_selector, m_serveColor);
        }
    } else if (!m_serveAreaMarker->getCurrentState() || isInState(m_serveAreaMarker, disappearState()) ||
               isInState(m_serveAreaMarker, hideState())) {
        setNodeState(m_serveAreaMarker, hideState());
    } else {
        setNodeState(m_serveAreaMarker, disappearState());
    }
    m_serveMarkerShown = show;
}

void GBuildingNode::setServeAreaMarkerRole(bool source) {
    static const CName sourceState("Source");
    static const CName receiverState("Receiver");
    applyState(m_serveAreaMarker, source ? sourceState : receiverState);
    m_serveMarkerSource = source;
}

void GBuildingNode::showServeArea(const CArray<GBuildingNode*>& places) {
    if (!m_serveAreaHull)
        return;
    // The hull shows at once, but its outline is built only when runHullCountdowns runs the show
    // countdown out; the places wait in m_outlinedPlaces until then.
    m_serveAreaHull->setVisible(true);
    m_outlinedPlaces.clear();
    for (GBuildingNode* place : places)
        m_outlinedPlaces.push_back(place);
    const GlobalConfig* global = getLevelScene() ? getLevelScene()->getGlobalConfig() : nullptr;
    // The configured delay, or kHullShowDelay without a level scene or its config.
    m_hullShowCountdown = global ? global->ServeAreaHullShowDelay : kHullShowDelay;
}

void GBuildingNode::showServeAreaOf(const CArray<IPlayBuilding*>& places) {
    if (!m_serveAreaHull)
        return;
    m_serveAreaHull->setVisible(true);
    m_outlinedPlaces.clear();
    for (IPlayBuilding* place : places)
        m_outlinedPlaces.push_back(place->getPlaceNode());
    const GlobalConfig* global = getLevelScene() ? getLevelScene()->getGlobalConfig() : nullptr;
    m_hullShowCountdown = global ? global->ServeAreaHullShowDelay : kHullShowDelay;
}

void GBuildingNode::hideServeArea() {
    if (!m_serveAreaHull)
        return;
    // -1 stops both countdowns, which run only while above 0.
    m_hullShowCountdown = -1;
    m_hullHideCountdown = -1;
    m_outlinedPlaces.clear();
    if (!isInState(m_serveAreaHull, disappearState()))
        setNodeState(m_serveAreaHull, disappearState());
}

void GBuildingNode::runHullCountdowns(int elapsed) {
    if (m_hullShowCountdown > 0) {
        m_hullShowCountdown -= elapsed;
        auto* hull = nodeCast<GConvexHullNode>(m_serveAreaHull);
        // With a show delay of 500 and 200 elapsed per call, the third call reaches -100, builds
        // the outline around the places and starts the hide delay. A hull already in its appear
        // state is neither rebuilt nor given a new hide delay.
        if (m_hullShowCountdown <= 0 && hull && !isInState(hull, appearState())) {
            hull->buildAround(m_outlinedPlaces, this);
            setNodeState(hull, appearState());
            const GlobalConfig* global = getLevelScene() ? getLevelScene()->getGlobalConfig() : nullptr;
            m_hullHideCountdown = global ? global->ServeAreaHullHideDelay : kHullHideDelay;
        }
    }
    if (m_hullHideCountdown > 0) {
        m_hullHideCountdown -= elapsed;
        // Once this runs out the outline disappears and the places are forgotten.
        if (m_hullHideCountdown <= 0)
            hideServeArea();
    }
}

// ---------------------------------------------------------------------------
// Children and states

BaseNode* GBuildingNode::cloneTemplate(CName id, BaseNode* parent) {
    // Looks `id` up in the scene manager's template collection and clones it under `parent`; null
    // when any link is missing or `parent` is null.
    SceneManager* manager = nodeCast<SceneManager>(getSceneManager<BaseNode>());
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* source = collection ? collection->findTemplate(id) : nullptr;
    if (!source || !parent)
        return nullptr;
    return source->clone(parent, manager);
}

void GBuildingNode::bindChildren() {
    ControlNode* root = getTemplateRoot();
    BaseNode* cloneParent = root;

    // ofKind keeps only a sprite; a found node of another kind counts as missing, and a clone is
    // made instead.
    m_featureText = ofKind(findIn(this, root, featureTextName()), SpriteNode::TypeId);
    if (!m_featureText)
        m_featureText = cloneTemplate(featureTextName(), cloneParent);
    // Hidden and marked not serialised whether found or cloned.
    if (m_featureText) {
        hide(m_featureText);
        m_featureText->setNotSerialised(true);
    }

    m_smileIcon = ofKind(findIn(this, root, smileIconName()), TextNode::TypeId);
    // Unlike the feature text, only a cloned smile icon is hidden and marked here.
    if (!m_smileIcon && (m_smileIcon = cloneTemplate(smileIconName(), cloneParent))) {
        hide(m_smileIcon);
        m_smileIcon->setNotSerialised(true);
    }

    m_selector = findIn(this, root, selectorName());
    // A focused building puts its selector in the focus state and sets its root's tint.
    if (m_selector && isFocused()) {
        setNodeState(m_selector, focusState());
        if (root)
            root->setTintColor(CColor(0xFFFFFFFFu));
    }

    m_starIcons = root ? root->findChild(starIconsName(), 1) : nullptr;
    // Stars start at the type's level, with no level-up, in mode 0.
    if (m_starIcons && m_type)
        showLevelState(m_type->Level, false, 0);

    m_workersText = findIn(this, root, workersTextName());
    if (!m_workersText && (m_workersText = cloneTemplate(workersTextName(), cloneParent)))
        m_workersText->setNotSerialised(true);
    hide(m_workersText);

    m_ratingText = ofKind(findIn(this, root, ratingTextName()), TextNode::TypeId);
    if (!m_ratingText && (m_ratingText = cloneTemplate(ratingTextName(), cloneParent)))
        m_ratingText->setNotSerialised(true);
    hide(m_ratingText);

    if (root) {
        // Found only in the template root, two levels deep, and never cloned.
        m_featureIcon = root->findChild(featureIconName(), 2);
        setNodeState(m_featureIcon, hideState());
        m_featureProgress = nodeCast<GTwoSpritesProgressBarNode>(root->findChild(featureProgressName(), 2));
        if (m_featureProgress) {
            hide(m_featureProgress);
            // The range 0 to 1 matches the values updateFeatureDisplay sets.
            m_featureProgress->setMinValue(0.0f);
            m_featureProgress->setMaxValue(1.0f);
        }
        m_resourceAmountText = ofKind(root->findChild(resourceAmountTextName(), 2), TextNode::TypeId);
        hide(m_resourceAmountText);
    }

    // These are cloned under the building itself rather than the template root, and only when not
    // yet set, so binding again keeps them.
    if (!m_moneyBurst && (m_moneyBurst = cloneTemplate(moneyBurstName(), this)))
        hide(m_moneyBurst);

    m_unreachableMarker = findIn(this, root, unreachableMarkerName());
    if (!m_unreachableMarker && (m_unreachableMarker = cloneTemplate(unreachableMarkerName(), cloneParent)))
        m_unreachableMarker->setNotSerialised(true);

    if (!m_licenseMarker && (m_licenseMarker = cloneTemplate(licenseName(), this))) {
        hide(m_licenseMarker);
        m_licenseMarker->setCanBeHit(false);
        // The licence starts in its disappear state.
        setNodeState(m_licenseMarker, disappearState());
    }
    if (!m_stationMark && (m_stationMark = cloneTemplate(stationMarkName(), this))) {
        hide(m_stationMark);
        m_stationMark->setCanBeHit(false);
        m_stationMark->setNotSerialised(true);
    }

    m_serveAreaMarker = root ? root->findChild(serveAreaMarkerName(), 1) : nullptr;
    // Placed last, since placeSigns reads the members bound above.
    placeSigns();
}

void GBuildingNode::showStationMark(bool show) {
    // "Shown" means visible and not disappearing; no change returns early so no animation
    // restarts.
    if (!m_stationMark || show == (m_stationMark->isVisible() && !isInState(m_stationMark, disappearState())))
        return;
    // Made visible first so the appear state can play; hiding only plays the disappear state.
    if (show)
        m_stationMark->setVisible(true);
    setNodeState(m_stationMark, show ? appearState() : disappearState());
}

void GBuildingNode::setSignsTop(float top) {
    // The signs are placed again at once for the new top.
    m_signsTop = top;
    placeSigns();
}

void GBuildingNode::placeSigns() const {
    // The town hall's clock of the workers on their way and the popup of
    // what came in are signs of its template's own.
    static const CName marker("Marker");
    static const CName clockTower("ClockTower");
    static const CName popup("ObjectsIncomeControl");
    static const CName popupIcon("IncomeIcon");
    ControlNode* root = getTemplateRoot();
    // Each row sign is lowered by placeSign; null members are skipped there.
    for (BaseNode* sign : {m_featureText, m_featureIcon, m_moneyBurst, m_unreachableMarker, m_licenseMarker,
                           m_stationMark, m_damageIcon})
        placeSign(sign);
    for (CName part : {marker, clockTower, popup, popupIcon})
        placeSign(root ? root->findChild(part, 1) : nullptr);
    // Under the row the stars, under them the plates, each in its order.
    const StackDrops drops = stackDrops(m_signsTop);
    lower(m_starIcons, drops.stars);
    for (BaseNode* plate : {m_smileIcon, m_ratingText, m_workersText})
        lower(plate, drops.plates);
}

GBuildingNode::StackDrops GBuildingNode::stackDrops(float signsTop) const {
    StackDrops drops;
    // Starts from the bottom of the row of signs, over the place's top. With 20 of room lacking,
    // the row drops 20 and ends at 14; stars with template top -4 and height 10 drop 18 to end at
    // 24, and plates whose template top is 0 then drop 24.
    float free = signsRowDrop(signsTop) - kSignsRowEnd;
    if (m_starIcons) {
        const float top = templateTop(this, m_starIcons);
        drops.stars = std::max(0.0f, free - top);
        free = top + drops.stars + m_starIcons->getBounds().y;
    }
    // The smile icon's template top alone sets the drop of all three plates.
    drops.plates = m_smileIcon ? std::max(0.0f, free - templateTop(this, m_smileIcon)) : 0.0f;
    return drops;
}

// Gives the lowest bottom of the row, the stars and the plates, in the coordinates of the place's
// position.
float GBuildingNode::signsBottom(float signsTop) const {
    const StackDrops drops = stackDrops(signsTop);
    float bottom = signsRowDrop(signsTop) - kSignsRowEnd;
    if (m_starIcons)
        bottom = std::max(bottom, templateTop(this, m_starIcons) + drops.stars + m_starIcons->getBounds().y);
    for (const BaseNode* plate : {m_smileIcon, m_ratingText, m_workersText})
        if (plate)
            bottom = std::max(bottom, templateTop(this, plate) + drops.plates + plate->getBounds().y);
    return getPosition().y - getPivotPoint().y + bottom;
}

// Covers only the visible stars and plates, across the building's width; the rect is empty when
// none is visible or the building is hidden.
CRect GBuildingNode::stackArea() const {
    const float left = getPosition().x - getPivotPoint().x;
    const float placeTop = getPosition().y - getPivotPoint().y;
    const StackDrops drops = stackDrops(m_signsTop);
    // Far-out starting values, so the first part taken sets both ends.
    float top = 1.0e9f;
    float bottom = -1.0e9f;
    auto take = [&](const BaseNode* part, float drop) {
        if (!part || !part->isVisible())
            return;
        const float at = placeTop + templateTop(this, part) + drop;
        top = std::min(top, at);
        bottom = std::max(bottom, at + part->getBounds().y);
    };
    take(m_starIcons, drops.stars);
    for (const BaseNode* plate : {m_smileIcon, m_ratingText, m_workersText})
        take(plate, drops.plates);
    if (!isVisible() || bottom < top)
        return CRect();
    return CRect(left, top, left + getBounds().x, bottom);
}

float GBuildingNode::signsRowDrop() const { return signsRowDrop(m_signsTop); }

float GBuildingNode::signsRowDrop(float signsTop) const {
    // Room is how far the signs' top lies below the place's top. With the signs' top 60 above the
    // place, room is -60 and the drop is 0; at 20 above, the drop is 20.
    const float room = signsTop - (getPosition().y - getPivotPoint().y);
    return std::max(0.0f, room + kSignsRise);
}

// With the place's top at 100 and the signs' top at 80, the drop is 20, so the area runs from y 80
// (the letter's 24 is above it) down to 114, starting kSignsLeftOverhang left of the place.
CRect GBuildingNode::signsArea(float signsTop) const {
    const float left = getPosition().x - getPivotPoint().x;
    const float top = getPosition().y - getPivotPoint().y;
    const float drop = signsRowDrop(signsTop);
    return CRect(left - kSignsLeftOverhang, std::max(top - kSignsReach + drop, signsTop), left + getBounds().x,
                 top - kSignsRowEnd + drop);
}

// Takes the larger of the row's drop and the drop that brings the sign's top down to m_signsTop.
void GBuildingNode::placeSign(BaseNode* sign) const {
    if (!sign)
        return;
    const float room = m_signsTop - (getPosition().y - getPivotPoint().y);
    // With 20 of room lacking, a letter at template top -96 drops 76 and so meets the signs' top,
    // while a sign at -40 drops the row's 20.
    lower(sign, std::max(signsRowDrop(), room - templateTop(this, sign)));
}

float GBuildingNode::platesDrop() const { return stackDrops(m_signsTop).plates; }

// Appends to `boxes` without clearing it.
void GBuildingNode::collectShownSigns(CArray<CRect>& boxes) const {
    const float left = getPosition().x - getPivotPoint().x;
    const float top = getPosition().y - getPivotPoint().y;
    const BaseNode* const signs[] = {m_starIcons,         m_smileIcon,     m_ratingText,      m_workersText,
                                     m_featureText,       m_featureIcon,   m_featureProgress, m_resourceAmountText,
                                     m_unreachableMarker, m_licenseMarker, m_stationMark,     m_damageIcon};
    for (const BaseNode* sign : signs) {
        if (!sign)
            continue;
        // Shown with everything that holds it, and not wholly see-through.
        float x = left;
        float y = top;
        bool shown = true;
        // Adds every pivot on the way, the sign's own included, so a lowered sign is boxed where
        // it is drawn; any hidden or zero-alpha link leaves the sign out.
        for (const BaseNode* up = sign; up && up != this; up = up->getParent()) {
            shown = shown && up->isVisible() && up->getTintColor().alpha() > 0;
            x += up->getPosition().x - up->getPivotPoint().x;
            y += up->getPosition().y - up->getPivotPoint().y;
        }
        if (shown)
            boxes.push_back(CRect(x, y, x + sign->getBounds().x, y + sign->getBounds().y));
    }
}

void GBuildingNode::takeArrivalPoints() {
    ControlNode* root = getTemplateRoot();
    const CVector3d& at = getPosition();
    const CVector2d pivot = getPivotPoint();
    const float left = at.x - pivot.x;
    const float top = at.y - pivot.y;

    m_arrivalPoints.clear();
    // Only direct children of the building and of its template root are searched, in that order.
    for (const BaseNode* parent : {static_cast<const BaseNode*>(this), static_cast<const BaseNode*>(root)}) {
        if (!parent)
            continue;
        for (const BaseNode* child : parent->getChildren()) {
            if (child->getName() == arrivalPositionName())
                m_arrivalPoints.push_back(CVector2d(left + child->getPosition().x, top + child->getPosition().y));
        }
    }
    // A later point close to an earlier one is the same point.
    for (uint32_t i = 0; i < m_arrivalPoints.size(); ++i) {
        for (uint32_t j = m_arrivalPoints.size(); j-- > i + 1;) {
            const float dx = m_arrivalPoints[j].x - m_arrivalPoints[i].x;
            const float dy = m_arrivalPoints[j].y - m_arrivalPoints[i].y;
            if (std::sqrt(dx * dx + dy * dy) < kArrivalPointMerge)
                m_arrivalPoints.erase(j);
        }
    }
    if (m_arrivalPoints.empty()) {
        const CVector3d& size = getBounds();
        // Without any point, the bottom centre is used, its x rounded: left 10 and width 25 give
        // floor(23) = 23.
        m_arrivalPoints.push_back(CVector2d(std::floor(left + size.x * 0.5f + 0.5f), top + size.y));
    }

    // Falls back to the root's centre, and with neither the look point keeps its old value.
    if (const BaseNode* look = findIn(this, root, lookPositionName()))
        m_lookPoint = CVector2d(left + look->getPosition().x, top + look->getPosition().y);
    else if (root)
        m_lookPoint = CVector2d(left + root->getBounds().x * 0.5f, top + root->getBounds().y * 0.5f);

    // These take the building's 3D position plus the child's position, without the pivot, and keep
    // their old values when the child is missing.
    if (const BaseNode* appear = findIn(this, root, resourceAppearName()))
        m_resourceAppearPoint = at + appear->getPosition();
    if (const BaseNode* arrival = findIn(this, root, resourceArrivalName()))
        m_resourceWorkerArrivalPoint = at + arrival->getPosition();
}

void GBuildingNode::showUnreachableMarker() {
    // Hidden while a task runs or while the place is broken.
    const bool hidden = m_taskKind != TaskNone || m_damageState == DamageBroken;
    applyState(m_unreachableMarker, hidden ? hideState() : showStateName());
}

void GBuildingNode::applySceneryStates() {
    IWorldLevel* level = getLevelScene();
    const GlobalConfig* global = level ? level->getGlobalConfig() : nullptr;
    // Without the level's config no state changes.
    if (!global)
        return;
    static const CName showSnow("ShowSnow");
    static const CName hideSnow("HideSnow");
    const int number = level->getLevelNumber();
    // ShowSnow or HideSnow by the level's setting index, then the state named for that setting.
    applyState(this, global->levelSettingIndex(number) == 3 ? showSnow : hideSnow);
    applyState(this, global->levelSettingStateName(number));
}

void GBuildingNode::showLevelState(int level, bool levelUp, int mode) {
    if (!m_starIcons || !m_type)
        return;
    // -1 means the current level: while building, the previous type's level (no previous type
    // hides the stars), otherwise the type's.
    if (level == -1) {
        if (m_taskKind == TaskBuild) {
            if (!m_previousType) {
                hide(m_starIcons);
                return;
            }
            level = m_previousType->Level;
        } else {
            level = m_type->Level;
        }
    }
    // Only apartments above level 0 show stars.
    if (level == 0 || m_type->Kind != GBuildingType::Apartment) {
        hide(m_starIcons);
        return;
    }
    m_starIcons->setVisible(true);
    static const CName levelStates[] = {name("Level0"), name("Level1"), name("Level2"), name("Level3")};
    static const CName levelUpStates[] = {name("LevelUp0"), name("LevelUp1"), name("LevelUp2"), name("LevelUp3")};
    static const CName nextStates[] = {name("NextLevel0"), name("NextLevel1"), name("NextLevel2")};
    // Mode 0 sets the level's state, then LevelUp0, then with levelUp the level's own: level 2
    // with a level-up applies Level1, LevelUp0 and LevelUp1 in turn.
    if (mode == 0) {
        if (level >= 1 && level <= 4)
            applyState(m_starIcons, levelStates[level - 1]);
        applyState(m_starIcons, levelUpStates[0]);
        if (levelUp && level >= 1 && level <= 4)
            applyState(m_starIcons, levelUpStates[level - 1]);
    } else if (mode == 1) {
        // Mode 1 shows the next level for levels 1 to 3, and level 4 hides the stars through their
        // state.
        if (level >= 1 && level <= 3)
            applyState(m_starIcons, nextStates[level - 1]);
        else if (level == 4)
            applyState(m_starIcons, hideState());
    } else if (mode == 2) {
        // Mode 2 hides through the state while the node stays visible; any other mode only makes
        // it visible.
        applyState(m_starIcons, hideState());
    }
}

void GBuildingNode::setDamageState(int state, bool force) {
    // Breaking needs m_mayBreak and a place that can be hit.
    if (state == DamageBroken && (!m_mayBreak || !canBeHit()))
        return;
    // Without `force`, an unreachable place or one missing required services keeps its state.
    if (!force && (!m_reachable || !hasRequiredServices()))
        return;
    if (m_damageIcon) {
        setNodeState(m_damageIcon, disappearState());
        // The old icon is shared into m_fadingIcons, so its disappear animation can finish after
        // the member is cleared.
        m_fadingIcons.push_back(CRefHandle<BaseNode>::share(m_damageIcon));
        m_damageIcon = nullptr;
    }
    m_damageState = state;
    // The building's own picture stands darkened and dusty while it is broken.
    static const CName showBroken("ShowBroken");
    static const CName hideBroken("HideBroken");
    applyState(this, state == DamageBroken ? showBroken : hideBroken);
    SceneManager* manager = nodeCast<SceneManager>(getSceneManager<BaseNode>());
    if (!manager || !manager->getTemplateCollection())
        return;
    static const CName repairIcon("RepairIcon");
    static const CName dirtyIcon("DirtyIcon");
    CName icon;
    if (state == DamageBroken)
        icon = repairIcon;
    else if (state == DamageDirty)
        icon = dirtyIcon;
    // Runs after m_damageState is set, so the marker follows the new state.
    showUnreachableMarker();
    // Other states get no icon.
    if (icon == CName())
        return;
    m_damageIcon = cloneTemplate(icon, this);
    // placeSign does nothing for a null icon.
    placeSign(m_damageIcon);
    if (m_damageIcon) {
        m_damageIcon->setVisible(true);
        setNodeState(m_damageIcon, appearState());
    }
    // A broken place shows no upgrade badge.
    if (state == DamageBroken)
        updateBonusText();
}

void GBuildingNode::previewTemplate(const GBuildingConfig* type) {
    if (!m_type)
        return;
    ControlNode* root = nullptr;
    if (type) {
        // A type previews only on a level-0 building, and only when it is not already shown.
        if (m_type->Level != 0 || type->Name == getTemplateName())
            return;
        setTemplateName(type->Name);
        if ((root = getTemplateRoot()))
            root->setTintColor(CColor(0xCCFFFFFFu));
        return;
    }
    // Going back to the own template happens once; the tint is reset and the focus state applied
    // again.
    if (m_type->Name == getTemplateName())
        return;
    setTemplateName(m_type->Name);
    if ((root = getTemplateRoot()))
        root->setTintColor(CColor(0xFFFFFFFFu));
    if (isFocused())
        applyState(this, focusState(), &ControlNode::getFallbackState);
}

void updateIncomeClock(BaseNode* clock, float fraction) {
    // Child 1 is the sector and child 2 the hand; with fewer than three children nothing changes.
    if (!clock || clock->getChildren().size() < 3)
        return;
    // `fraction` maps to whole degrees: 0.25 gives 90.
    const int angle = int(std::floor(fraction * 360.0f + 0.5f));
    if (auto* sector = nodeCast<GEllipseSectorNode>(clock->getChildren()[1])) {
        sector->setAngle2(angle);
        const CColor green(0xFF00FF00u);
        const CColor yellow(0xFFFFFF00u);
        const CColor red(0xFFFF0000u);
        // The first half blends yellow and green by fraction × 2, the second red and yellow by
        // (fraction − 0.5) × 2; 0.75 gives angle 270 with a factor of 0.5.
        sector->setFillColor(angle <= 180 ? yellow.lerp(green, fraction * 2.0f)
                                          : red.lerp(yellow, (fraction - 0.5f) * 2.0f));
        const CNodeState* current = sector->getCurrentState();
        // Past 0.75 the sound plays and the sector enters its alert state; checking the current
        // state keeps this to once.
        if (fraction > 0.75f && !(current && current->getName() == alertState())) {
            static const CName timedActionEnd("TimedActionEnd");
            if (CSoundCueManager* cues = findSoundCueManager())
                static_cast<void>(cues->play(timedActionEnd, false, 0));
            sector->setState(alertState(), nullptr, CName());
        }
    }
    // The hand turns about z by the same angle as the sector.
    clock->getChildren()[2]->setRotation(CVector3d(0.0f, 0.0f, float(angle)));
}
