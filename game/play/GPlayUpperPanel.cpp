// The play screen's upper panel and goals: figures, goal rows and the stage
// plate they stand on.

#include "game/play/GPlayUpperPanel.h"

#include "engine/core/CColor.h"
#include "engine/core/CName.h"
#include "engine/core/CString.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/TextNode.h"
#include "game/config/GNumberText.h"
#include "game/config/GObjective.h"
#include "game/config/GResources.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevelView.h"

#include <algorithm>
#include <cmath>

using namespace playscene;

namespace {

// Space kept under the last goal on the stage plate when it has to grow.
constexpr float kGoalsPlateMargin = 6.0f;
// The plate's rows: a line each, up to three, as far apart as the screen's
// first two rows (this when it has fewer).
constexpr float kPlateRowPitch = 18.0f;
constexpr uint32_t kPlateRows = 3;
// Over this many goals the list always takes the board.
constexpr uint32_t kMostGoalsOnThePlate = 4;
// The board's margins around its rows and the space between two goals.
constexpr float kBoardMarginX = 10.0f;
constexpr float kBoardMarginY = 7.0f;
constexpr float kBoardRowGap = 3.0f;
// How much of the board shows while the pointer rests on it.
constexpr uint32_t kSeeThroughAlpha = 56;

// Where `node`'s top left corner stands in `top`'s frame (the HUD is
// neither scaled nor turned); its own position when `top` is not above it.
CVector3d offsetIn(const BaseNode* node, const BaseNode* top) {
    CVector3d at(0.0f, 0.0f, 0.0f);
    for (; node && node != top; node = node->getParent()) {
        at.x += node->getPosition().x;
        at.y += node->getPosition().y;
    }
    return at;
}

// The first check box among the children of each row of `goals`, hidden.
void collectGoalChecks(BaseNode* goals, CArray<CheckBoxNode*>& checks) {
    if (!goals)
        return;
    for (BaseNode* row : goals->getChildren()) {
        for (BaseNode* child : row->getChildren()) {
            if (auto* check = as<CheckBoxNode>(child)) {
                check->setVisible(false);
                checks.push_back(check);
                break;
            }
        }
    }
}

TextNode* wordsOf(const CheckBoxNode* check) {
    ControlNode* root = check ? check->getTemplateRoot() : nullptr;
    return root ? childAs<TextNode>(root, "Text") : nullptr;
}

// The check box `width` across, its words wrapped within it.
void setRowWidth(CheckBoxNode* check, float width) {
    const CVector3d& bounds = check->getBounds();
    if (bounds.x != width)
        check->setBounds(CVector3d(width, bounds.y, bounds.z));
    if (TextNode* words = wordsOf(check)) {
        const CVector3d& box = words->getBounds();
        const float wordsWidth = width - words->getPosition().x;
        if (box.x != wordsWidth) {
            words->setBounds(CVector3d(wordsWidth, box.y, box.z));
            words->setWordWrap(true); // lays the words out in the new width
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Binding

void GPlayUpperPanel::bind(BaseNode* gameMenu) {
    m_panelGoalChecks.clear();
    m_tabGoalChecks.clear();
    m_panelGoals.clear();
    m_panelProgress.clear();
    m_big = false;
    m_seeThrough = false;
    m_gameMenu = gameMenu;
    m_plate = gameMenu ? child(gameMenu, "UpperPanelBg") : nullptr;
    m_rowsArea = m_plate ? m_gameMenu->findChild(CName("UpperGoalsPanelBg"), 2) : nullptr;
    m_board = m_plate ? child(m_plate, "GoalsBoard") : nullptr;
    m_plateHeight = m_plate ? m_plate->getBounds().y : 0.0f;
    if (m_board)
        m_board->setVisible(false);
    if (!gameMenu)
        return;
    if (BaseNode* upper = child(gameMenu, "UpperPanel")) {
        m_happinessText = childAs<TextNode>(upper, "HappinesText");
        m_happinessIcon = child(upper, "HappinessIcon");
        if (BaseNode* money = child(upper, "MoneyNode")) {
            m_moneyCounter = childAs<GCounterTextNode>(money, "MoneyText");
            m_incomeText = childAs<TextNode>(money, "IncomeText");
            m_bankMoneyText = childAs<TextNode>(child(money, "BankCount"), "MoneyText");
        }
        collectGoalChecks(child(upper, "GoalsNode"), m_panelGoalChecks);
        if (!m_panelGoalChecks.empty() && m_panelGoalChecks[0]->getParent()) {
            const BaseNode* first = m_panelGoalChecks[0]->getParent();
            m_rowsX = first->getPosition().x;
            m_rowsY = first->getPosition().y;
            m_rowsWidth = m_panelGoalChecks[0]->getBounds().x;
            m_rowPitch = kPlateRowPitch;
            if (m_panelGoalChecks.size() > 1 && m_panelGoalChecks[1]->getParent())
                m_rowPitch = m_panelGoalChecks[1]->getParent()->getPosition().y - m_rowsY;
        }
        m_materialsAmountText = childAs<TextNode>(upper, "MaterialsAmountText");
        m_goldAmountText = childAs<TextNode>(upper, "GoldAmountText");
        m_guestsText = childAs<TextNode>(upper, "GuestsText");
    }
    if (BaseNode* tabs = child(gameMenu, "ActionsTabScene")) {
        m_goalsPage = child(tabs, "Tab4");
        collectGoalChecks(child(m_goalsPage, "GoalsNode"), m_tabGoalChecks);
    }
}

void GPlayUpperPanel::setLevel(const IPlayLevelView* level, const IPlayBuilding* townHall) {
    m_level = level;
    m_townHall = townHall;
}

const LevelConfiguration* GPlayUpperPanel::levelConfiguration() const {
    return m_level ? m_level->getLevelConfiguration() : nullptr;
}

int GPlayUpperPanel::townHallMoney() const { return m_townHall ? m_townHall->getMoney() : 0; }

// ---------------------------------------------------------------------------
// Figures and goals

void GPlayUpperPanel::updateFigures() {
    const int money = townHallMoney();
    if (m_moneyCounter) {
        // A count under way is retargeted, not restarted.
        if (!m_moneyCounter->isCounting())
            m_moneyCounter->setStartValue(m_moneyCounter->getEndValue());
        m_moneyCounter->setEndValue(money);
        m_moneyCounter->setCounting(true);
    }
    setTextOf(m_bankMoneyText, moneyText(money));
    if (m_level)
        setTextOf(m_incomeText, moneyText(int(std::floor(m_level->getLevelIncome() + 0.5f))));
    if (m_townHall) {
        setTextOf(m_materialsAmountText, groupedNumber(m_townHall->getResource(nameIdMaterials())));
        setTextOf(m_goldAmountText, groupedNumber(m_townHall->getResource(nameIdGold())));
    }
    if (m_level) {
        setTextOf(m_guestsText, groupedNumber(m_level->getLevelGuests()));
        setTextOf(m_happinessText, groupedNumber(m_level->getHappinessTotal()));
    }
}

void GPlayUpperPanel::showRating(bool on) {
    for (BaseNode* node : {static_cast<BaseNode*>(m_happinessText), m_happinessIcon})
        if (node)
            node->setVisible(on);
}

void GPlayUpperPanel::updateGuestsSign() {
    if (!levelConfiguration() || !m_guestsText)
        return;
    m_guestsText->setText(formatted("GuestsSign", groupedNumber(m_level->getLevelGuests())));
}

void GPlayUpperPanel::updateGoalsPageTexts() {
    if (!levelConfiguration() || !m_goalsPage)
        return;
    setTextOf(childAs<TextNode>(m_goalsPage, "LevelNumberText"), plainNumber(m_level ? m_level->getLevelNumber() : 0));
    setTextOf(childAs<TextNode>(m_goalsPage, "MoneyText"), formatted("GamePlay_MONEY", groupedNumber(townHallMoney())));
    setTextOf(childAs<TextNode>(m_goalsPage, "IncomeText"),
              formatted("GamePlay_INCOME", groupedNumber(int(std::floor(m_level->getLevelIncome() + 0.5f)))));
    setTextOf(childAs<TextNode>(m_goalsPage, "GuestsText"),
              formatted("GamePlay_GUESTS", groupedNumber(m_level->getLevelGuests())));
    setTextOf(childAs<TextNode>(m_goalsPage, "PossibleIncomeText"),
              formatted("GamePlay_POSSIBLE_INCOME", groupedNumber(wholeNumber(m_level->getPossibleIncome()))));
    setTextOf(childAs<TextNode>(m_goalsPage, "PossibleGuestsText"),
              formatted("GamePlay_POSSIBLE_GUESTS", groupedNumber(m_level->getPossibleGuests())));
}

void GPlayUpperPanel::updateGoalChecks(bool force) {
    const LevelConfiguration* configuration = levelConfiguration();
    if (!configuration || m_level->isGroupJustCompleted())
        return;
    const ObjectivesGroup* group = configuration->getGroup(uint32_t(m_level->getCurrentGroupIndex()));
    const IObjectiveLevel* objectiveLevel = m_level->getObjectivesView();
    if (!group || !objectiveLevel)
        return;
    bool changed = false;
    for (uint32_t i = 0; i < group->size(); ++i) {
        const GObjective* objective = group->get(i);
        const bool done = objective->isComplete(*objectiveLevel);
        const CStringW goal = objective->getInfoText(true);
        const CStringW progress = done ? CStringW() : u" (" + objective->getProgressText(*objectiveLevel) + u")";
        if (i < m_panelGoals.size() && (m_panelGoals[i] != goal || m_panelProgress[i] != progress)) {
            m_panelGoals[i] = goal;
            m_panelProgress[i] = progress;
            changed = true;
        }
        if (i < m_panelGoalChecks.size() && m_panelGoalChecks[i] &&
            (force || m_panelGoalChecks[i]->isChecked() != done))
            m_panelGoalChecks[i]->setChecked(done);
        if (i >= m_tabGoalChecks.size() || !m_tabGoalChecks[i])
            continue;
        CheckBoxNode* check = m_tabGoalChecks[i];
        if (check->getText() != goal + progress) {
            check->setText(goal + progress);
            changed = true;
        }
        if (force || check->isChecked() != done)
            check->setChecked(done);
    }
    // A ticked goal drops its progress, a growing figure may wrap: the rows
    // follow their texts.
    if (changed)
        reflow();
}

void GPlayUpperPanel::layoutTabRows(const ObjectivesGroup* group) {
    const IObjectiveLevel* objectiveLevel = m_level ? m_level->getObjectivesView() : nullptr;
    const uint32_t count = group ? group->size() : 0;
    m_panelGoals.clear();
    m_panelProgress.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const GObjective* objective = group->get(i);
        m_panelGoals.push_back(objective->getInfoText(true));
        m_panelProgress.push_back(u" (" + (objectiveLevel ? objective->getProgressText(*objectiveLevel) : CStringW()) +
                                  u")");
    }
    uint32_t i = 0;
    for (; i < count && i < m_tabGoalChecks.size(); ++i) {
        if (CheckBoxNode* check = m_tabGoalChecks[i]) {
            check->setVisible(true);
            check->setText(m_panelGoals[i] + m_panelProgress[i]);
        }
    }
    for (; i < m_tabGoalChecks.size(); ++i)
        if (m_tabGoalChecks[i])
            m_tabGoalChecks[i]->setVisible(false);
}

float GPlayUpperPanel::stackRows(const CArray<CheckBoxNode*>& checks) {
    float y = 0.0f;
    float sum = 0.0f;
    bool first = true;
    for (CheckBoxNode* check : checks) {
        if (!check || !check->isVisible())
            continue;
        ControlNode* root = check->getTemplateRoot();
        if (!root)
            continue;
        const auto* text = childAs<TextNode>(root, "Text");
        const float height = text ? text->getTextHeight() : 0.0f;
        sum += height;
        if (BaseNode* row = check->getParent()) {
            const CVector3d& p = row->getPosition();
            if (first) {
                y = p.y;
            } else if (p.y != y) {
                row->setPosition(CVector3d(p.x, y, p.z));
                row->markTransformDirty();
            }
        }
        first = false;
        y += height;
    }
    return sum;
}

void GPlayUpperPanel::layoutGoals() {
    const LevelConfiguration* configuration = levelConfiguration();
    if (!configuration || m_level->isGroupJustCompleted())
        return;
    layoutGoalsFor(configuration->getGroup(uint32_t(m_level->getCurrentGroupIndex())));
}

void GPlayUpperPanel::layoutGoalsFor(const ObjectivesGroup* group) {
    if (!group)
        return;
    layoutTabRows(group);
    reflow();
}

void GPlayUpperPanel::reflow() {
    (void)stackRows(m_tabGoalChecks);
    presentPanelRows();
}

void GPlayUpperPanel::pointerAt(const CVector3d& point) {
    const bool over = m_board && m_board->isVisible() && m_board->isPointInside(point);
    if (over != m_seeThrough)
        setSeeThrough(over);
}

void GPlayUpperPanel::setSeeThrough(bool seeThrough) {
    m_seeThrough = seeThrough;
    const CColor tint = seeThrough ? CColor(kSeeThroughAlpha, 255, 255, 255) : CColor(255, 255, 255, 255);
    if (m_board)
        m_board->setTintColor(tint);
    for (CheckBoxNode* check : m_panelGoalChecks)
        if (check)
            check->setTintColor(m_big ? tint : CColor(255, 255, 255, 255));
}

float GPlayUpperPanel::stackPanelRows(float x, float y, float width, float linePitch, float gap, bool* oneLineEach) {
    const uint32_t count = std::min(m_panelGoals.size(), m_panelGoalChecks.size());
    bool first = true;
    if (oneLineEach)
        *oneLineEach = true;
    for (uint32_t i = 0; i < m_panelGoalChecks.size(); ++i) {
        CheckBoxNode* check = m_panelGoalChecks[i];
        BaseNode* row = check ? check->getParent() : nullptr;
        if (!row)
            continue;
        check->setVisible(i < count);
        if (i >= count)
            continue;
        setRowWidth(check, width);
        check->setText(m_panelGoals[i] + m_panelProgress[i]);
        if (!first)
            y += gap;
        first = false;
        const CVector3d& p = row->getPosition();
        if (p.x != x || p.y != y) {
            row->setPosition(CVector3d(x, y, p.z));
            row->markTransformDirty();
        }
        const TextNode* words = wordsOf(check);
        const bool oneLine = !words || words->getLines().size() <= 1;
        if (!oneLine && oneLineEach)
            *oneLineEach = false;
        y += (oneLine && linePitch > 0.0f) || !words ? linePitch : words->getTextHeight();
    }
    return y;
}

void GPlayUpperPanel::presentPanelRows() {
    const uint32_t count = std::min(m_panelGoals.size(), m_panelGoalChecks.size());
    // First on the plate, each goal whole: it holds them when they are few
    // and stay within its rows' area.
    bool oneLineEach = true;
    const float end = stackPanelRows(m_rowsX, m_rowsY, m_rowsWidth, m_rowPitch, 0.0f, &oneLineEach);
    bool big = count > kMostGoalsOnThePlate;
    if (m_rowsArea) {
        const float areaBottom = m_rowsArea->getPosition().y + m_rowsArea->getBounds().y;
        const BaseNode* goals = !m_panelGoalChecks.empty() && m_panelGoalChecks[0] && m_panelGoalChecks[0]->getParent()
                                    ? m_panelGoalChecks[0]->getParent()->getParent()
                                    : nullptr;
        const float goalsTop = offsetIn(goals, m_gameMenu).y - offsetIn(m_plate, m_gameMenu).y;
        big = big || goalsTop + end > areaBottom;
    }
    m_big = big;
    if (m_plate) {
        m_plate->setState(CName(big ? "BgGoalsBig" : "BgGoalsSmall"), nullptr, CName());
        const CVector3d& bounds = m_plate->getBounds();
        if (bounds.y != m_plateHeight)
            m_plate->setBounds(CVector3d(bounds.x, m_plateHeight, bounds.z));
    }
    if (m_board)
        m_board->setVisible(big && count > 0);
    if (big && m_board && count > 0) {
        // On the board under the railway, one goal under the other, each
        // line as far from the next as in a goal that wraps.
        const BaseNode* goals =
            m_panelGoalChecks[0]->getParent() ? m_panelGoalChecks[0]->getParent()->getParent() : nullptr;
        const CVector3d board = offsetIn(m_board, m_gameMenu);
        const CVector3d origin = offsetIn(goals, m_gameMenu);
        const float width = m_board->getBounds().x - 2.0f * kBoardMarginX;
        const float top = board.y - origin.y + kBoardMarginY;
        const float bottom =
            stackPanelRows(board.x - origin.x + kBoardMarginX, top, width, 0.0f, kBoardRowGap, nullptr);
        const CVector3d& bounds = m_board->getBounds();
        m_board->setBounds(CVector3d(bounds.x, bottom - top + 2.0f * kBoardMarginY, bounds.z));
    } else if (count > 0 && count < kPlateRows && oneLineEach) {
        // Fewer one-line rows than the plate holds stand in the middle of
        // the bar.
        (void)stackPanelRows(m_rowsX, m_rowsY + m_rowPitch * float(kPlateRows - count) / 2.0f, m_rowsWidth, m_rowPitch,
                             0.0f, nullptr);
    } else if (big || !m_rowsArea) {
        growPlate(end - m_rowsY);
    }
    setSeeThrough(m_seeThrough && big);
}

void GPlayUpperPanel::growPlate(float rowsHeight) {
    // Without a board, goals that wrap into many lines reach past the plate:
    // it then grows under the last of them, its margin kept.
    const BaseNode* first = nullptr;
    for (const CheckBoxNode* check : m_panelGoalChecks)
        if (check && check->isVisible() && check->getParent()) {
            first = check->getParent();
            break;
        }
    if (!m_plate || !first)
        return;
    const float rowsTop = offsetIn(first, m_gameMenu).y - offsetIn(m_plate, m_gameMenu).y;
    const float needed = rowsTop + rowsHeight + kGoalsPlateMargin;
    const CVector3d& bounds = m_plate->getBounds();
    if (needed > bounds.y)
        m_plate->setBounds(CVector3d(bounds.x, needed, bounds.z));
}

void GPlayUpperPanel::showAllTicked(const ObjectivesGroup* group) {
    if (!group)
        return;
    layoutGoalsFor(group);
    for (uint32_t i = 0; i < group->size(); ++i) {
        if (i < m_panelProgress.size())
            m_panelProgress[i] = CStringW();
        if (i < m_panelGoalChecks.size() && m_panelGoalChecks[i])
            m_panelGoalChecks[i]->setChecked(true);
        if (i < m_tabGoalChecks.size() && m_tabGoalChecks[i]) {
            m_tabGoalChecks[i]->setText(group->get(i)->getInfoText(true));
            m_tabGoalChecks[i]->setChecked(true);
        }
    }
    reflow();
}
