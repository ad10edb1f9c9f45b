// The play screen's upper panel and goals: figures, goal rows and the stage
// plate they stand on.

#include "game/play/GPlayUpperPanel.h"

#include "engine/content/CDictionary.h"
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

#include <cmath>

using namespace playscene;

namespace {

// Space kept under the last goal on the stage plate when it has to grow.
constexpr float kGoalsPlateMargin = 6.0f;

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

} // namespace

// ---------------------------------------------------------------------------
// Binding

void GPlayUpperPanel::bind(BaseNode* gameMenu) {
    m_panelGoalChecks.clear();
    m_tabGoalChecks.clear();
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
        m_materialsAmountText = childAs<TextNode>(upper, "MaterialsAmountText");
        m_goldAmountText = childAs<TextNode>(upper, "GoldAmountText");
        m_guestsText = childAs<TextNode>(upper, "GuestsText");
    }
    if (BaseNode* tabs = child(gameMenu, "ActionsTabScene")) {
        m_goalsPage = child(tabs, "Tab4");
        collectGoalChecks(child(m_goalsPage, "GoalsNode"), m_tabGoalChecks);
    }
}

void GPlayUpperPanel::setLevel(const IPlayLevelView* level, const IPlayBuilding* headquarters) {
    m_level = level;
    m_headquarters = headquarters;
}

const LevelConfiguration* GPlayUpperPanel::levelConfiguration() const {
    return m_level ? m_level->getLevelConfiguration() : nullptr;
}

int GPlayUpperPanel::headquartersMoney() const { return m_headquarters ? m_headquarters->getMoney() : 0; }

// ---------------------------------------------------------------------------
// Figures and goals

void GPlayUpperPanel::updateFigures() {
    const int money = headquartersMoney();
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
    if (m_headquarters) {
        setTextOf(m_materialsAmountText, groupedNumber(m_headquarters->getResource(nameIdMaterials())));
        setTextOf(m_goldAmountText, groupedNumber(m_headquarters->getResource(nameIdGold())));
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
    setTextOf(childAs<TextNode>(m_goalsPage, "MoneyText"),
              formatted("GamePlay_MONEY", groupedNumber(headquartersMoney())));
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
        CStringW text = objective->getInfoText(true);
        if (!done)
            text = text + u" (" + objective->getProgressText(*objectiveLevel) + u")";
        for (const CArray<CheckBoxNode*>* checks : {&m_panelGoalChecks, &m_tabGoalChecks}) {
            if (i >= checks->size() || !(*checks)[i])
                continue;
            CheckBoxNode* check = (*checks)[i];
            if (check->getText() != text) {
                check->setText(text);
                changed = true;
            }
            if (force || check->isChecked() != done)
                check->setChecked(done);
        }
    }
    // A ticked goal drops its progress, a growing figure may wrap: the rows
    // follow their texts.
    if (changed)
        reflow(group);
}

float GPlayUpperPanel::layoutRows(const CArray<CheckBoxNode*>& checks, const ObjectivesGroup* group) {
    const IObjectiveLevel* objectiveLevel = m_level ? m_level->getObjectivesView() : nullptr;
    const uint32_t count = group ? group->size() : 0;
    uint32_t i = 0;
    for (; i < count && i < checks.size(); ++i) {
        CheckBoxNode* check = checks[i];
        if (!check)
            continue;
        check->setVisible(true);
        const GObjective* objective = group->get(i);
        CStringW progress = objectiveLevel ? objective->getProgressText(*objectiveLevel) : CStringW();
        check->setText(objective->getInfoText(true) + u" (" + progress + u")");
    }
    for (; i < checks.size(); ++i)
        if (checks[i])
            checks[i]->setVisible(false);
    return stackRows(checks);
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
    (void)layoutRows(m_panelGoalChecks, group);
    (void)layoutRows(m_tabGoalChecks, group);
    reflow(group);
}

void GPlayUpperPanel::reflow(const ObjectivesGroup* group) {
    if (!group)
        return;
    const float rows = stackRows(m_panelGoalChecks);
    (void)stackRows(m_tabGoalChecks);
    if (!m_gameMenu)
        return;
    // The plate keeps its small size while the goals fit in it and grows
    // just under the last of them when they do not: a jump to the big plate
    // would hang it far over the railway and the arriving trains.
    BaseNode* background = child(m_gameMenu, "UpperPanelBg");
    if (background)
        background->setState(CName("BgGoalsSmall"), nullptr, CName());
    growPlate(background, rows);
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
        for (const CArray<CheckBoxNode*>* checks : {&m_panelGoalChecks, &m_tabGoalChecks}) {
            if (i >= checks->size() || !(*checks)[i])
                continue;
            (*checks)[i]->setText(group->get(i)->getInfoText(true));
            (*checks)[i]->setChecked(true);
        }
    }
    reflow(group);
}
