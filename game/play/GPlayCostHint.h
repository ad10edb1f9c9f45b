#pragma once

#include "engine/core/CRect.h"
#include "engine/core/CVector3d.h"
#include "game/config/GResources.h"
#include "game/nodes/GHintNode.h"

class BaseNode;
class IPlayBuilding;
class IPlayTownHall;

// The play screen's cost popup: what an action, a production or clearing a
// place by the road costs and yields, placed next to the thing it is about.
// Which rows the town hall lacks is the town hall's answer; the popup
// changes nothing of the level. Its nodes are found once after the screen
// loads; each may be missing.
class GPlayCostHint : private IHintLevel {
public:
    // Finds "HintNode" and its "GameHint" under the HUD's "GameMenu" (null:
    // none); `actionsTabs` bounds the popup from below without "ActionsBg".
    void bind(BaseNode* gameMenu, BaseNode* actionsTabs);
    // The town hall the popup asks (null: none).
    void setTownHall(const IPlayTownHall* townHall) { m_townHall = townHall; }
    // While quiet (a quest tutorial runs) no popup is shown.
    void setQuiet(bool quiet) { m_quiet = quiet; }

    // The popup next to `node` (Workers added when above 0), for an action
    // and for a production item; for clearing a place by the road (with
    // `shortfall` only what the town hall lacks).
    void showCosts(BaseNode* node, const GResourceMap& costs, int workers);
    void showProduction(BaseNode* node, const GResourceMap& required, const GResourceMap& produced, int workers);
    void showLocation(IPlayBuilding* location, bool shortfall);
    // Plays the popup's "Appear" or "Disappear" unless it plays it already.
    void show();
    void hide();
    // Where the popup may stand when it points at `target` (of `size`) in
    // the level, in the frame of the popup's holder: the screen between the
    // top bar and the action panel, and under the stage plate where the
    // strip would reach it.
    [[nodiscard]] CRect fieldFor(BaseNode* target, const CVector3d& size) const;

    [[nodiscard]] GHintNode* getGameHint() const { return m_gameHint; }
    [[nodiscard]] BaseNode* getHintNode() const { return m_hintNode; }

private:
    [[nodiscard]] bool hasTownHall() const override { return m_townHall != nullptr; }
    [[nodiscard]] int getShortfall(CName resource, int amount) const override;

    // The popup for `costs` and `produce`, shown when setCosts has rows.
    void showHint(BaseNode* node, const GResourceMap& costs, const GResourceMap& produce);
    // Places the popup at `target`: inside the field for a thing in the
    // level, inside the screen for a control of the HUD.
    void place(BaseNode* target, const CVector3d& size);
    // Plays the popup's `state` unless it plays it already.
    void playOnce(CName state);

    const IPlayTownHall* m_townHall = nullptr;
    BaseNode* m_gameMenu = nullptr;
    BaseNode* m_actionsTabs = nullptr;
    BaseNode* m_hintNode = nullptr;
    GHintNode* m_gameHint = nullptr;
    bool m_quiet = false;
};
