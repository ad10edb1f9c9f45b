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
    // Every goal shows whole with its progress. A few short goals stand on
    // the stage plate in the top bar, a line each ("BgGoalsSmall"); more, or
    // longer ones, stand on the goals board that hangs under the railway
    // ("BgGoalsBig"), clear of the trains. While the pointer rests on the
    // board (`point` in screen space) it turns see-through, so that what
    // lies under it can be seen and clicked.
    void pointerAt(const CVector3d& point);
    [[nodiscard]] bool isBig() const { return m_big; }
    [[nodiscard]] bool isSeeThrough() const { return m_seeThrough; }
    // The goals board (null when the screen has none).
    [[nodiscard]] BaseNode* getGoalsBoard() const { return m_board; }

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
    // The panel's rows: on the plate when they fit it, else on the board
    // (or, without a board, on the plate grown under the last of them).
    void presentPanelRows();
    // The tab's rows follow texts that changed, and so do the panel's.
    void reflow();
    // Lays the panel's rows out from (`x`, `y`) in the goals node's frame,
    // `width` across, one under the other; a row of one line takes
    // `linePitch` (its text's height when that is 0), a longer one its
    // text's height, and `gap` between two.
    // Answers where the last row ends; `oneLineEach` (may be null) whether
    // every goal took one line.
    float stackPanelRows(float x, float y, float width, float linePitch, float gap, bool* oneLineEach);
    // Lengthens the stage plate when the panel's rows (`rowsHeight` from the
    // first one down) reach past it.
    void growPlate(float rowsHeight);
    void setSeeThrough(bool seeThrough);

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
    BaseNode* m_plate = nullptr;
    BaseNode* m_rowsArea = nullptr;
    BaseNode* m_board = nullptr;
    float m_plateHeight = 0.0f;
    float m_rowsX = 0.0f;
    float m_rowsY = 0.0f;
    float m_rowsWidth = 0.0f;
    float m_rowPitch = 0.0f;
    bool m_big = false;
    bool m_seeThrough = false;
};
