#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CStringW.h"

class BaseNode;
class CheckBoxNode;
class IPlayBuilding;
class GCounterTextNode;
class IPlayLevelView;
class LevelConfiguration;
class ObjectivesGroup;
class TextNode;
class CVector3d;

// The play screen's upper panel and its goals: the money counter and the
// figures beside it, and the current objectives group's goals, shown both as
// the panel's rows and on the goals tab. It reads the level and the
// town hall's stock and changes neither. Its nodes are found once after
// the screen loads; each may be missing.
class GPlayUpperPanel {
public:
    // Finds the panel's nodes under the HUD's "GameMenu" (null: none).
    void bind(BaseNode* gameMenu);
    // The level the figures come from and its town hall (either may be null).
    void setLevel(const IPlayLevelView* level, const IPlayBuilding* townHall);

    // Money (counted up to its new value), income, happiness, guests and stock.
    void updateFigures();
    // The town's rating (its happiness and icon) shows only in a level that
    // keeps it.
    void showRating(bool on);
    void updateGuestsSign();
    // The level's figures on the goals tab.
    void updateGoalsPageTexts();
    // The goals' texts and ticks follow the objectives (`force` ticks each
    // anew); the rows follow texts that changed.
    void updateGoalChecks(bool force);
    // The current group's goals in both places, unless a group was just
    // completed and the next is not shown yet.
    void layoutGoals();
    void layoutGoalsFor(const ObjectivesGroup* group);
    // At the level's end: the goals of `group`, all ticked.
    void showAllTicked(const ObjectivesGroup* group);
    // The stage plate keeps within the top bar, clear of the railway under
    // it: each goal a line, cut short when it is long (four or more stand in
    // two columns). While the pointer rests on the plate (`point` in screen
    // space) the whole list unfolds under it, each goal in full.
    void pointerAt(const CVector3d& point);
    void setUnfolded(bool unfolded);
    [[nodiscard]] bool isUnfolded() const { return m_unfolded; }

    [[nodiscard]] GCounterTextNode* getMoneyCounter() const { return m_moneyCounter; }
    [[nodiscard]] TextNode* getBankMoneyText() const { return m_bankMoneyText; }
    [[nodiscard]] TextNode* getIncomeText() const { return m_incomeText; }
    [[nodiscard]] TextNode* getHappinessText() const { return m_happinessText; }
    [[nodiscard]] BaseNode* getHappinessIcon() const { return m_happinessIcon; }
    [[nodiscard]] TextNode* getMaterialsAmountText() const { return m_materialsAmountText; }
    [[nodiscard]] TextNode* getGoldAmountText() const { return m_goldAmountText; }
    [[nodiscard]] TextNode* getGuestsText() const { return m_guestsText; }
    [[nodiscard]] BaseNode* getGoalsPage() const { return m_goalsPage; }
    [[nodiscard]] const CArray<CheckBoxNode*>& getPanelGoalChecks() const { return m_panelGoalChecks; }
    [[nodiscard]] const CArray<CheckBoxNode*>& getTabGoalChecks() const { return m_tabGoalChecks; }

private:
    [[nodiscard]] const LevelConfiguration* levelConfiguration() const;
    // The Money the town hall holds; 0 without one.
    [[nodiscard]] int townHallMoney() const;
    void layoutTabRows(const ObjectivesGroup* group);
    // Stacks the visible rows of `checks` under the first one by the height
    // of the texts they show now; the sum of those heights.
    float stackRows(const CArray<CheckBoxNode*>& checks);
    // The panel's rows show their goals folded or unfolded; the plate keeps
    // its size in the bar, or grows under the last goal when unfolded.
    void presentPanelRows();
    // The tab's rows follow texts that changed, and so do the panel's.
    void reflow();
    // Lengthens the stage plate when the panel's rows (`rowsHeight` from the
    // first one down) reach past it.
    void growPlate(BaseNode* plate, float rowsHeight);

    const IPlayLevelView* m_level = nullptr;
    const IPlayBuilding* m_townHall = nullptr;
    BaseNode* m_gameMenu = nullptr;
    GCounterTextNode* m_moneyCounter = nullptr;
    TextNode* m_bankMoneyText = nullptr;
    TextNode* m_incomeText = nullptr;
    TextNode* m_happinessText = nullptr;
    BaseNode* m_happinessIcon = nullptr;
    TextNode* m_materialsAmountText = nullptr;
    TextNode* m_goldAmountText = nullptr;
    TextNode* m_guestsText = nullptr;
    BaseNode* m_goalsPage = nullptr;
    CArray<CheckBoxNode*> m_panelGoalChecks;
    CArray<CheckBoxNode*> m_tabGoalChecks;
    // The panel's goals (their words and the progress after them), and
    // where its first row stands and how wide the rows are as laid out.
    CArray<CStringW> m_panelGoals;
    CArray<CStringW> m_panelProgress;
    float m_rowsX = 0.0f;
    float m_rowsY = 0.0f;
    float m_rowsWidth = 0.0f;
    float m_rowPitch = 0.0f;
    bool m_unfolded = false;
};
