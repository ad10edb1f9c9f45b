#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CStringW.h"

class BaseNode;
class CheckBoxNode;
class IPlayBuilding;
class GCounterTextNode;
class IPlayLevel;
class LevelConfiguration;
class ObjectivesGroup;
class TextNode;

// The play screen's upper panel and its goals: the money counter and the
// figures beside it, and the current objectives group's goals, shown as the
// panel's rows, on the goals tab and on the goals cards of the pages'
// information boxes. It reads the level and the town hall's stock and
// changes neither. Its nodes are found once after the screen loads; each
// may be missing.
class GPlayUpperPanel {
public:
    // Finds the panel's nodes under the HUD's "GameMenu" (null: none).
    void bind(BaseNode* gameMenu);
    // The level the figures come from and its town hall (either may be null).
    void setLevel(const IPlayLevel* level, const IPlayBuilding* townHall);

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
    // Every goal shows whole with its progress, and nothing of them over the
    // town. A few short goals stand on the stage plate in the top bar, a
    // line each ("BgGoalsSmall"); of more, or longer ones, the plate tells
    // how many are done, a box each ("BgGoalsBig"). The goals tab lists them
    // all, and so does the goals card of a page's information box while the
    // page has nothing else to say there.
    [[nodiscard]] bool isBig() const { return m_big; }
    // The goals card of `page` (a page of the action tabs or of the build
    // groups) shows while `free` (the page's box has nothing else to say)
    // and the goals fit it; answers whether it shows.
    bool showGoalsCard(const BaseNode* page, bool free);
    // The goals card of `page`; null when it has none.
    [[nodiscard]] BaseNode* getGoalsCard(const BaseNode* page) const;
    [[nodiscard]] TextNode* getGoalsSummary() const { return m_summary; }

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
    // A page's goals card: its node, its rows' check boxes, whether the page
    // wants it shown and whether the goals fit it.
    struct GoalsCard {
        BaseNode* node = nullptr;
        CArray<CheckBoxNode*> checks;
        bool wanted = false;
        bool fits = false;
    };

    [[nodiscard]] const LevelConfiguration* levelConfiguration() const;
    // The stock's and the town's figures fit their slots in the bar.
    void fitCounters();
    // The Money the town hall holds; 0 without one.
    [[nodiscard]] int townHallMoney() const;
    void layoutTabRows(const ObjectivesGroup* group);
    // `checks` show the goals with their progress, one each; those beyond
    // the goals hide.
    void writeRows(const CArray<CheckBoxNode*>& checks);
    // Stacks the visible rows of `checks` under the first one by the height
    // of the texts they show now; the sum of those heights.
    float stackRows(const CArray<CheckBoxNode*>& checks);
    // The panel's rows: on the plate when they fit it, else the summary.
    void presentPanelRows();
    // The count of goals done over a box for each goal.
    void presentSummary();
    void writeSummary();
    // The tab's rows and the cards' follow texts that changed, and so do the
    // panel's.
    void reflow();
    // Each card's rows stacked; it shows while wanted and its goals fit.
    void reflowCards();
    // Lays the panel's rows out from (`x`, `y`) in the goals node's frame,
    // `width` across, one under the other, every line `linePitch` under the
    // one before. Answers where the last row ends, and in `lines` (may be
    // null) how many lines the goals took. Their words are drawn at `scale`.
    float stackPanelRows(float x, float y, float width, float linePitch, uint32_t* lines, float scale = 1.0f);

    const IPlayLevel* m_level = nullptr;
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
    CArray<GoalsCard> m_cards;
    TextNode* m_summary = nullptr;
    // The goals (their words and the progress after them), and where the
    // panel's first row stands and how wide the rows are as laid out.
    CArray<CStringW> m_panelGoals;
    CArray<CStringW> m_panelProgress;
    BaseNode* m_plate = nullptr;
    BaseNode* m_rowsArea = nullptr;
    float m_rowsX = 0.0f;
    float m_rowsY = 0.0f;
    float m_rowsWidth = 0.0f;
    float m_rowPitch = 0.0f;
    bool m_big = false;
};
