// The play screen's upper panel and goals: figures, goal rows and the stage
// plate they stand on.

#include "game/play/GPlayUpperPanel.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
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
// The folded plate's rows: a line each, three to a column, as far apart as
// the screen's first two rows (this when it has fewer).
constexpr float kFoldedRowPitch = 18.0f;
constexpr uint32_t kFoldedRowsPerColumn = 3;

// How far down `node` stands in `top`'s frame (the HUD is neither scaled nor
// turned); its own y when `top` is not above it.
float heightIn(const BaseNode* node, const BaseNode* top) {
    float y = 0.0f;
    for (; node && node != top; node = node->getParent())
        y += node->getPosition().y;
    return y;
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

bool fitsOneLine(const TextNode* words) {
    return words->getLines().size() <= 1 && words->getTextWidth() <= words->getBounds().x;
}

// The longest start of `goal`, with an ellipsis and then `tail`, that fits
// on one line of the check's words; how many characters of it stand there.
int cutToOneLine(CheckBoxNode* check, const TextNode& words, const CStringW& goal, const CStringW& tail) {
    auto cut = [&](int length) {
        CStringW text = goal.subString(0, length);
        while (text.length() > 0 && text[text.length() - 1] == u' ')
            text.erase(int(text.length()) - 1, 1);
        return text + u"\u2026" + tail;
    };
    int fits = 0;
    int low = 1;
    int high = int(goal.length()) - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        check->setText(cut(middle));
        if (fitsOneLine(&words)) {
            fits = middle;
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    check->setText(cut(fits));
    return fits;
}

// `key` (a goal, or a reference to one in the dictionary) and then `tail`
// (its progress) on one line of the check's words: the goal's words cut
// short, with an ellipsis, when the whole does not fit. A goal that would
// keep too little of its words keeps them without the progress, which the
// unfolded plate and the goals page show.
void setOneLine(CheckBoxNode* check, const CStringW& key, const CStringW& tail) {
    constexpr int kFewestWordsKept = 12;
    const CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    const CStringW goal = dictionary ? dictionary->translate(key) : key;
    check->setText(goal + tail);
    const TextNode* words = wordsOf(check);
    if (!words || fitsOneLine(words))
        return;
    const int kept = cutToOneLine(check, *words, goal, tail);
    if (kept >= kFewestWordsKept || kept + 1 >= int(goal.length()) || tail.empty())
        return;
    check->setText(goal);
    if (!fitsOneLine(words))
        (void)cutToOneLine(check, *words, goal, CStringW());
}

} // namespace

// ---------------------------------------------------------------------------
// Binding

void GPlayUpperPanel::bind(BaseNode* gameMenu) {
    m_panelGoalChecks.clear();
    m_tabGoalChecks.clear();
    m_panelGoals.clear();
    m_panelProgress.clear();
    m_unfolded = false;
    m_gameMenu = gameMenu;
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
            m_rowPitch = kFoldedRowPitch;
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
    const BaseNode* plate = m_gameMenu ? child(m_gameMenu, "UpperPanelBg") : nullptr;
    const bool over = plate && plate->isVisible() && !m_panelGoals.empty() && plate->isPointInside(point);
    if (over != m_unfolded)
        setUnfolded(over);
}

void GPlayUpperPanel::setUnfolded(bool unfolded) {
    m_unfolded = unfolded;
    presentPanelRows();
}

void GPlayUpperPanel::presentPanelRows() {
    const uint32_t count = std::min(m_panelGoals.size(), m_panelGoalChecks.size());
    const uint32_t columns = !m_unfolded && count > kFoldedRowsPerColumn ? 2 : 1;
    const uint32_t perColumn = (count + columns - 1) / columns;
    const float columnWidth = m_rowsWidth / float(columns);
    float y = m_rowsY;
    for (uint32_t i = 0; i < m_panelGoalChecks.size(); ++i) {
        CheckBoxNode* check = m_panelGoalChecks[i];
        BaseNode* row = check ? check->getParent() : nullptr;
        if (!row)
            continue;
        check->setVisible(i < count);
        if (i >= count)
            continue;
        const CVector3d& bounds = check->getBounds();
        check->setBounds(CVector3d(columnWidth, bounds.y, bounds.z));
        if (TextNode* words = wordsOf(check)) {
            const CVector3d& box = words->getBounds();
            words->setBounds(CVector3d(columnWidth - words->getPosition().x, box.y, box.z));
            words->setWordWrap(true); // lays the words out in the new width
        }
        CVector3d at = row->getPosition();
        if (m_unfolded) {
            check->setText(m_panelGoals[i] + m_panelProgress[i]);
            const TextNode* words = wordsOf(check);
            at.x = m_rowsX;
            at.y = y;
            y += words ? words->getTextHeight() : m_rowPitch;
        } else {
            setOneLine(check, m_panelGoals[i], m_panelProgress[i]);
            // Fewer rows than a column holds stand in the middle of the bar.
            const float top = m_rowsY + m_rowPitch * float(kFoldedRowsPerColumn - perColumn) / 2.0f;
            at.x = m_rowsX + columnWidth * float(i / perColumn);
            at.y = top + m_rowPitch * float(i % perColumn);
        }
        row->setPosition(at);
        row->markTransformDirty();
    }
    if (!m_gameMenu)
        return;
    // The plate keeps to the bar; unfolded, it grows under the last goal.
    BaseNode* background = child(m_gameMenu, "UpperPanelBg");
    if (background)
        background->setState(CName("BgGoalsSmall"), nullptr, CName());
    if (m_unfolded)
        growPlate(background, y - m_rowsY);
}

void GPlayUpperPanel::growPlate(BaseNode* plate, float rowsHeight) {
    // Goals that wrap into many lines reach past the small plate: it then
    // grows under the last of them, its margin kept.
    const BaseNode* first = nullptr;
    for (const CheckBoxNode* check : m_panelGoalChecks)
        if (check && check->isVisible() && check->getParent()) {
            first = check->getParent();
            break;
        }
    if (!plate || !first)
        return;
    const float rowsTop = heightIn(first, m_gameMenu) - heightIn(plate, m_gameMenu);
    const float needed = rowsTop + rowsHeight + kGoalsPlateMargin;
    const CVector3d& bounds = plate->getBounds();
    if (needed > bounds.y)
        plate->setBounds(CVector3d(bounds.x, needed, bounds.z));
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
