// The play screen's cost popup: its rows from the town hall's stock, and
// where it stands next to the thing it is about.

#include "game/play/GPlayCostHint.h"

#include "engine/core/CMat4.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/ControlNode.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <algorithm>

using namespace playscene;

namespace {

// The popup shows over everything else of the HUD.
constexpr float kHintDepth = 2900.0f;

// Keeps the node's x and y and replaces only its depth: showHint lifts the popup to kHintDepth,
// and showLocation puts it back at 0.
void setDepth(BaseNode* node, float z) {
    const CVector3d& p = node->getPosition();
    node->setPosition(CVector3d(p.x, p.y, z));
}

} // namespace

// Either looked-up node may come back null; the show paths test m_gameHint before they touch it,
// and fieldFor tests m_hintNode.
void GPlayCostHint::bind(BaseNode* gameMenu, BaseNode* actionsTabs) {
    m_gameMenu = gameMenu;
    m_actionsTabs = actionsTabs;
    m_hintNode = child(gameMenu, "HintNode");
    m_gameHint = childAs<GHintNode>(m_hintNode, "GameHint");
}

// The popup's question to the level: with no town hall set, nothing counts as lacking and every
// row answers 0.
int GPlayCostHint::getShortfall(CName resource, int amount) const {
    return m_townHall ? m_townHall->getShortfall(resource, amount) : 0;
}

// Shows nothing while quiet, without a popup or without a target. Otherwise the popup is placed
// against the target's own bounds and lifted above the HUD before Appear plays.
void GPlayCostHint::showHint(BaseNode* node, const GResourceMap& costs, const GResourceMap& produce) {
    if (!m_gameHint || m_quiet || !node)
        return;
    (void)m_gameHint->setCosts(this, costs, produce, false);
    place(node, node->getBounds());
    setDepth(m_gameHint, kHintDepth);
    show();
}

// Walks up the target's parents: anything under the game menu is a HUD control and gets the
// popup's plain placement, anything else is a thing in the level and is held inside fieldFor's
// field.
void GPlayCostHint::place(BaseNode* target, const CVector3d& size) {
    for (const BaseNode* node = target; node; node = node->getParent())
        if (node == m_gameMenu) {
            m_gameHint->showAt(target, size, m_hintNode);
            return;
        }
    m_gameHint->showAt(target, size, m_hintNode, fieldFor(target, size));
}

CRect GPlayCostHint::fieldFor(BaseNode* target, const CVector3d& size) const {
    if (!m_hintNode)
        return CRect();
    // Corners are carried into the holder's frame as the popup carries the
    // target's position.
    CMat4 inverse;
    // If the holder's transform cannot be inverted, the field is the holder's whole bounds, with
    // no bar or panel limits.
    if (!m_hintNode->getAbsoluteTransformation().computeInverse(inverse))
        return CRect(0.0f, 0.0f, m_hintNode->getBounds().x, m_hintNode->getBounds().y);
    // Reads m[12], m[13] and m[14] as the node's absolute position, adds (dx, dy) there, and
    // carries the point into the holder's frame. A dirty transform is refreshed first so the
    // position is current.
    auto corner = [&](BaseNode* node, float dx, float dy) {
        if (node->isTransformDirty())
            node->updateAbsoluteTransformation();
        const CMat4& m = node->getAbsoluteTransformation();
        CVector3d p(m[12] + dx, m[13] + dy, m[14]);
        inverse.transformPoint(p);
        return p;
    };
    CRect field(0.0f, 0.0f, m_hintNode->getBounds().x, m_hintNode->getBounds().y);
    // With y growing downward, the top edge drops to the bottom of a visible upper panel (its
    // origin plus its height), and the bottom edge rises to the top of the visible lower panel.
    if (BaseNode* upper = child(m_gameMenu, "UpperPanel"); upper && upper->isVisible())
        field.top = std::max(field.top, corner(upper, 0.0f, upper->getBounds().y).y);
    BaseNode* lower = child(m_gameMenu, "ActionsBg");
    if (!lower)
        lower = m_actionsTabs;
    if (lower && lower->isVisible())
        field.bottom = std::min(field.bottom, corner(lower, 0.0f, 0.0f).y);

    // The stage plate hangs below the bar: a strip that would reach across
    // it stands under it.
    BaseNode* plate = child(m_gameMenu, "UpperPanelBg");
    const BaseNode* rows = m_gameHint ? m_gameHint->getRowsHolder() : nullptr;
    // half is half the strip's width, from the first row's left edge to the last row's right edge.
    // For example, a first row at x=10 and a last row at x=90 with width 20 give (90+20-10)/2 =
    // 50. The strip is centred on the target's middle, and if [at.x-50, at.x+50] overlaps the
    // plate's x range, the top drops below the plate.
    if (plate && plate->isVisible() && target && rows && !rows->getChildren().empty()) {
        const BaseNode* first = rows->getChildren()[0];
        const BaseNode* last = rows->getChildren()[rows->getChildren().size() - 1];
        const float half = (last->getPosition().x + last->getBounds().x - first->getPosition().x) / 2.0f;
        const CVector3d at = corner(target, size.x / 2.0f, 0.0f);
        const CVector3d plateTop = corner(plate, 0.0f, 0.0f);
        const CVector3d plateEnd = corner(plate, plate->getBounds().x, plate->getBounds().y);
        if (at.x + half > plateTop.x && at.x - half < plateEnd.x)
            field.top = std::max(field.top, plateEnd.y);
    }
    return field;
}

void GPlayCostHint::showCosts(BaseNode* node, const GResourceMap& costs, int workers) {
    showProduction(node, costs, GResourceMap(), workers);
}

void GPlayCostHint::showProduction(BaseNode* node, const GResourceMap& required, const GResourceMap& produced,
                                   int workers) {
    // Copies the map so the caller's costs stay as they were; a workers count of 0 or below adds
    // no Workers row.
    GResourceMap costs = required;
    if (workers > 0)
        costs[nameIdWorkers()] = workers;
    showHint(node, costs, produced);
}

// The Workers row is always set here, even to 0. When setCosts reports nothing to show, the popup
// is hidden instead of shown. Placement uses the template root's bounds when there is one, and the
// depth goes back to 0.
void GPlayCostHint::showLocation(IPlayBuilding* location, bool shortfall) {
    if (!m_gameHint || m_quiet || !location)
        return;
    GResourceMap costs;
    location->getBuildCost(costs);
    costs[nameIdWorkers()] = location->getBuildWorkers();
    if (!m_gameHint->setCosts(this, costs, location->getResources(), shortfall)) {
        hide();
        return;
    }
    ControlNode* node = location->getPlaceNode();
    const BaseNode* shape = node->getTemplateRoot() ? node->getTemplateRoot() : node;
    place(node, shape->getBounds());
    setDepth(m_gameHint, 0.0f);
    show();
}

void GPlayCostHint::show() { playOnce(CName("Appear")); }

void GPlayCostHint::hide() { playOnce(CName("Disappear")); }

// Setting the state only when it differs keeps repeated show or hide calls from restarting an
// animation that is already playing; with no current state, the state is always set.
void GPlayCostHint::playOnce(CName state) {
    if (!m_gameHint)
        return;
    const CNodeState* current = m_gameHint->getCurrentState();
    if (!current || current->getName() != state)
        m_gameHint->setState(state, nullptr, CName());
}
