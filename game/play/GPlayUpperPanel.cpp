// The play screen's upper panel and goals: figures, goal rows and the stage
// plate they stand on.

#include "game/play/GPlayUpperPanel.h"

#include "engine/core/CName.h"
#include "engine/core/CString.h"
#include "engine/core/CVector2d.h"
#include "engine/core/CVector3d.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/Font.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/config/GObjective.h"
#include "game/config/GResources.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectivesGroup.h"
#include "game/nodes/GCounterTextNode.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

#include <algorithm>
#include <cmath>

using namespace playscene;

namespace {

// The plate's lines: up to three, as far apart as the screen's first two
// rows (this when it has fewer).
constexpr float kPlateRowPitch = 15.0f;
// presentPanelRows compares the line count from stackPanelRows with this: exactly three lines get
// the smaller, closer second pass, and fewer are centred. A row whose words cannot fit counts as
// one line more than this, which adds four pitches to the rows' end.
constexpr uint32_t kPlateRows = 3;
// Over this many goals the plate tells only how many are done.
constexpr uint32_t kMostGoalsOnThePlate = 4;
// Three lines fill the plate: they are drawn a little smaller, this much
// closer than the rows' own pitch, the first this much lower, so that they
// stand apart and the last keeps clear of the plate's lower edge (as the
// lists' words that would not fit are drawn smaller).
constexpr float kThreeLinesScale = 0.86f;
// With a row pitch of 15, the second pass starts at m_rowsY + 1 and steps 14 per line, with the
// words drawn at 0.86 of their size.
constexpr float kThreeLinesCloser = 1.0f;
constexpr float kThreeLinesFirstDown = 1.0f;
// The summary's boxes: a box's width, the step from one to the next, and
// how far under the summary's line they stand.
constexpr float kSummaryBoxWidth = 20.0f;
// In presentSummary, box i stands at m_rowsX + i * 20. For example, the third box (i = 2) is 40
// right of the first.
constexpr float kSummaryBoxPitch = 20.0f;
// This is added to the summary's own y. Without a summary node, the boxes stand at m_rowsY
// instead.
constexpr float kSummaryBoxesBelow = 22.0f;

// The first check box among the children of each row of `goals`, hidden.
void collectGoalChecks(BaseNode* goals, CArray<CheckBoxNode*>& checks) {
    // A missing goals node leaves `checks` untouched. bind clears the arrays before collecting
    // into them.
    if (!goals)
        return;
    // A row without a check box adds nothing, so checks[i] is the i-th row that has one, not the
    // i-th child. Later code pairs goal i with checks[i].
    for (BaseNode* row : goals->getChildren()) {
        for (BaseNode* child : row->getChildren()) {
            if (auto* check = as<CheckBoxNode>(child)) {
                // Each check box stays hidden until writeRows or stackPanelRows shows the ones a
                // goal fills.
                check->setVisible(false);
                checks.push_back(check);
                // Only the first check box found in a row is taken.
                break;
            }
        }
    }
}

// Finds the check box's label, the "Text" child of its template root. The result is null when the
// check, its root or that child is missing.
TextNode* wordsOf(const CheckBoxNode* check) {
    ControlNode* root = check ? check->getTemplateRoot() : nullptr;
    return root ? childAs<TextNode>(root, "Text") : nullptr;
}

// The check box `width` across, its words wrapped within it.
void setRowWidth(CheckBoxNode* check, float width) {
    // The bounds are set only when the width differs, so layout passes that repeat the same width
    // leave the node alone.
    const CVector3d& bounds = check->getBounds();
    if (bounds.x != width)
        check->setBounds(CVector3d(width, bounds.y, bounds.z));
    if (TextNode* words = wordsOf(check)) {
        const CVector3d& box = words->getBounds();
        // The words start at their own x inside the box and get what is left of the width, never
        // below 0. For example, width 200 with words at x 24 gives 176.
        const float wordsWidth = std::max(0.0f, width - words->getPosition().x);
        if (box.x != wordsWidth) {
            words->setBounds(CVector3d(wordsWidth, box.y, box.z));
            words->setWordWrap(true); // lays the words out in the new width
        }
    }
}

// The row moves only when x or y differs, and its z is kept. The transform is then marked dirty
// for the new position.
void moveRow(BaseNode* row, float x, float y) {
    const CVector3d& p = row->getPosition();
    if (p.x != x || p.y != y) {
        row->setPosition(CVector3d(x, y, p.z));
        row->markTransformDirty();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Binding

void GPlayUpperPanel::bind(BaseNode* gameMenu) {
    // Everything found by an earlier bind is dropped first, along with the goal texts and the
    // big-plate flag.
    m_panelGoalChecks.clear();
    m_tabGoalChecks.clear();
    m_cards.clear();
    m_panelGoals.clear();
    m_panelProgress.clear();
    m_summary = nullptr;
    m_big = false;
    m_gameMenu = gameMenu;
    m_plate = gameMenu ? child(gameMenu, "UpperPanelBg") : nullptr;
    // The rows' area is looked for only when the plate was found. Without it, presentPanelRows
    // decides on the goal count alone.
    m_rowsArea = m_plate ? m_gameMenu->findChild(CName("UpperGoalsPanelBg"), 2) : nullptr;
    if (!gameMenu)
        return;
    if (BaseNode* upper = child(gameMenu, "UpperPanel")) {
        m_happinessText = childAs<TextNode>(upper, "HappinesText");
        m_happinessIcon = child(upper, "HappinessIcon");
        if (BaseNode* money = child(upper, "MoneyNode")) {
            m_moneyCounter = childAs<GCounterTextNode>(money, "MoneyText");
            m_incomeText = childAs<TextNode>(money, "IncomeText");
            // The bank's figure sits under "BankCount", in a text node that is also named
            // "MoneyText".
            m_bankMoneyText = childAs<TextNode>(child(money, "BankCount"), "MoneyText");
        }
        BaseNode* goals = child(upper, "GoalsNode");
        collectGoalChecks(goals, m_panelGoalChecks);
        // The summary stays hidden until presentPanelRows chooses the big plate.
        m_summary = childAs<TextNode>(goals, "GoalsSummary");
        if (m_summary)
            m_summary->setVisible(false);
        // The first row's position and the first check's width become the plate layout's origin
        // and column width. The pitch is the gap between the first two rows, for example 17 for
        // rows at y 10 and 27.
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
        // "Tab4" is the goals tab. Its check boxes become m_tabGoalChecks, which updateGoalChecks
        // and writeRows fill by index.
        m_goalsPage = child(tabs, "Tab4");
        collectGoalChecks(child(m_goalsPage, "GoalsNode"), m_tabGoalChecks);
        // The goals cards of the pages and of the build groups' pages.
        CArray<BaseNode*> pages;
        // Cards are looked for both on each tab page and on each page of that page's build-group
        // tabs.
        for (BaseNode* page : tabs->getChildren()) {
            pages.push_back(page);
            if (BaseNode* groups = child(page, "SelectBuildingGroupTabScene"))
                for (BaseNode* groupPage : groups->getChildren())
                    pages.push_back(groupPage);
        }
        for (BaseNode* page : pages) {
            BaseNode* node = child(page, "GoalsCard");
            if (!node)
                continue;
            // A card starts hidden, unwanted and not fitting, until reflowCards measures it and
            // showGoalsCard asks for it.
            GoalsCard card;
            card.node = node;
            node->setVisible(false);
            collectGoalChecks(node, card.checks);
            m_cards.push_back(card);
        }
    }
}

// This only stores the pointers. Nothing is redrawn until an update or layout call.
void GPlayUpperPanel::setLevel(const IPlayLevel* level, const IPlayBuilding* townHall) {
    m_level = level;
    m_townHall = townHall;
}

// The result is null without a level. The update methods that return on a null configuration then
// use m_level without checking it again.
const LevelConfiguration* GPlayUpperPanel::levelConfiguration() const {
    return m_level ? m_level->getLevelConfiguration() : nullptr;
}

int GPlayUpperPanel::townHallMoney() const { return m_townHall ? m_townHall->getMoney() : 0; }

// ---------------------------------------------------------------------------
// Figures and goals

void GPlayUpperPanel::updateFigures() {
    // Without a town hall, the money shown counts toward 0.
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
        // Stock figures change only with a town hall, and the level's figures only with a level.
        // Each missing source leaves its texts as they were.
        setTextOf(m_materialsAmountText, groupedNumber(m_townHall->getResource(nameIdMaterials())));
        setTextOf(m_goldAmountText, groupedNumber(m_townHall->getResource(nameIdGold())));
    }
    if (m_level) {
        setTextOf(m_guestsText, groupedNumber(m_level->getLevelGuests()));
        setTextOf(m_happinessText, groupedNumber(m_level->getHappinessTotal()));
    }
    fitCounters();
}

void GPlayUpperPanel::fitCounters() {
    // A figure of four digits or more is drawn smaller, within its slot
    // before the next icon.
    for (TextNode* counter : {m_materialsAmountText, m_goldAmountText, m_guestsText, m_happinessText})
        if (counter)
            fitTextWidth(counter, counter->getBounds().x);
}

// Only the happiness text and icon are switched. Missing ones are skipped.
void GPlayUpperPanel::showRating(bool on) {
    for (BaseNode* node : {static_cast<BaseNode*>(m_happinessText), m_happinessIcon})
        if (node)
            node->setVisible(on);
}

// This writes the guests figure in the "GuestsSign" wording over the plain number updateFigures
// puts there, then refits the counters.
void GPlayUpperPanel::updateGuestsSign() {
    if (!levelConfiguration() || !m_guestsText)
        return;
    m_guestsText->setText(formatted("GuestsSign", groupedNumber(m_level->getLevelGuests())));
    fitCounters();
}

void GPlayUpperPanel::updateGoalsPageTexts() {
    // A configuration implies a level, so the m_level calls further down rely on this guard.
    if (!levelConfiguration() || !m_goalsPage)
        return;
    auto* number = childAs<TextNode>(m_goalsPage, "LevelNumberText");
    setTextOf(number, plainNumber(m_level ? m_level->getLevelNumber() : 0));
    // The number a space after its caption, however long the caption is in
    // the player's language.
    if (const auto* caption = childAs<TextNode>(m_goalsPage, "LevelNumberCaption"); caption && number) {
        constexpr float kGap = 10.0f;
        const CVector3d& at = number->getPosition();
        // For example, a caption at x 40 whose text is 90 wide puts the number at x 140.
        number->setPosition(CVector3d(caption->getPosition().x + caption->getTextWidth() + kGap, at.y, at.z));
    }
    setTextOf(childAs<TextNode>(m_goalsPage, "MoneyText"), formatted("GamePlay_MONEY", groupedNumber(townHallMoney())));
    // The income is rounded half up here as on the panel.
    setTextOf(childAs<TextNode>(m_goalsPage, "IncomeText"),
              formatted("GamePlay_INCOME", groupedNumber(int(std::floor(m_level->getLevelIncome() + 0.5f)))));
    setTextOf(childAs<TextNode>(m_goalsPage, "GuestsText"),
              formatted("GamePlay_GUESTS", groupedNumber(m_level->getLevelGuests())));
    setTextOf(childAs<TextNode>(m_goalsPage, "PossibleIncomeText"),
              formatted("GamePlay_POSSIBLE_INCOME", groupedNumber(wholeNumber(m_level->getPossibleIncome()))));
    setTextOf(childAs<TextNode>(m_goalsPage, "PossibleGuestsText"),
              formatted("GamePlay_POSSIBLE_GUESTS", groupedNumber(m_level->getPossibleGuests())));
    // What the things on the roads keep from the player: the level makes
    // them glow, the notice says what they cut off, and that the station
    // the stage asks for may stand only past them, both when both hold.
    const IPlayLevel::RoadBlocks blocks = m_level->getRoadBlocks();
    // A cut-off is named only when exactly one is counted and it has a type. A single one without
    // a type falls through to the station notice, or to none.
    const bool oneCutOff = blocks.cutOffCount == 1 && blocks.cutOff && blocks.cutOff->getType();
    CStringW notice;
    if (oneCutOff)
        notice = formatted(blocks.stationCutOff ? "GamePlay_RoadCutOffAndStation" : "GamePlay_RoadCutOff",
                           translated(blocks.cutOff->getType()->DisplayName));
    else if (blocks.cutOffCount > 1)
        notice = formatted(blocks.stationCutOff ? "GamePlay_RoadsCutOffAndStation" : "GamePlay_RoadsCutOff",
                           plainNumber(blocks.cutOffCount));
    else if (blocks.stationCutOff)
        notice = translated(CString("GamePlay_StationCutOff"));
    // An empty notice clears the line, so nothing from an earlier state is left on it.
    setTextOf(childAs<TextNode>(m_goalsPage, "RoadNotice"), notice);
}

void GPlayUpperPanel::updateGoalChecks(bool force) {
    const LevelConfiguration* configuration = levelConfiguration();
    // Nothing changes once the level reports the group complete.
    if (!configuration || m_level->isGroupComplete())
        return;
    const ObjectivesGroup* group = configuration->getGroup(uint32_t(m_level->getGroupIndex()));
    const IObjectiveLevel* objectiveLevel = m_level->getObjectivesView();
    if (!group || !objectiveLevel)
        return;
    bool changed = false;
    bool ticked = false;
    // Words are set only when they differ, and only that counts as a change that needs a reflow. A
    // tick is set again whenever `force` is given.
    auto follow = [&](CheckBoxNode* check, const CStringW& words, bool done) {
        if (!check)
            return;
        if (check->getText() != words) {
            check->setText(words);
            changed = true;
        }
        if (force || check->isChecked() != done)
            check->setChecked(done);
    };
    for (uint32_t i = 0; i < group->size(); ++i) {
        const GObjective* objective = group->get(i);
        const bool done = objective->isComplete(*objectiveLevel);
        const CStringW goal = objective->getInfoText(true);
        // A done goal shows no progress. An open one shows its progress text in parentheses after
        // the goal's words.
        const CStringW progress = done ? CStringW() : u" (" + objective->getProgressText(*objectiveLevel) + u")";
        // m_panelGoals is only updated here, never grown. Goals beyond those that layoutTabRows
        // stored are skipped until the next layout.
        if (i < m_panelGoals.size() && (m_panelGoals[i] != goal || m_panelProgress[i] != progress)) {
            m_panelGoals[i] = goal;
            m_panelProgress[i] = progress;
            changed = true;
        }
        // The panel's checks take only the tick here. Their words come from m_panelGoals when
        // stackPanelRows lays them out.
        if (i < m_panelGoalChecks.size() && m_panelGoalChecks[i] &&
            (force || m_panelGoalChecks[i]->isChecked() != done)) {
            m_panelGoalChecks[i]->setChecked(done);
            ticked = true;
        }
        if (i < m_tabGoalChecks.size())
            follow(m_tabGoalChecks[i], goal + progress, done);
        // Every card gets the same words and tick as the tab row of that index.
        for (GoalsCard& card : m_cards)
            if (i < card.checks.size())
                follow(card.checks[i], goal + progress, done);
    }
    // A ticked goal drops its progress, a growing figure may wrap: the rows
    // follow their texts.
    if (changed)
        reflow();
    else if (ticked && m_big)
        writeSummary();
}

// Both arrays are rebuilt from scratch. Unlike updateGoalChecks, every goal gets its progress in
// parentheses here, done or not, and " ()" when the level has no objectives view.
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
    // Tab and card rows get their words now. The panel's rows are written later, by stackPanelRows
    // through reflow.
    writeRows(m_tabGoalChecks);
    for (const GoalsCard& card : m_cards)
        writeRows(card.checks);
}

void GPlayUpperPanel::writeRows(const CArray<CheckBoxNode*>& checks) {
    uint32_t i = 0;
    // The loop stops at the shorter of the goals and the checks. The index carries on into the
    // next loop, which hides the remaining checks.
    for (; i < m_panelGoals.size() && i < checks.size(); ++i) {
        if (CheckBoxNode* check = checks[i]) {
            check->setVisible(true);
            // The words wrap across the row, as wide as its box.
            setRowWidth(check, check->getBounds().x);
            check->setText(m_panelGoals[i] + m_panelProgress[i]);
        }
    }
    for (; i < checks.size(); ++i)
        if (checks[i])
            checks[i]->setVisible(false);
}

// Closes the gaps between rows: the first visible row keeps its y, and each next one goes right
// under the one before by the measured text height. For example, a first row at 50 with texts 18,
// 36 and 18 high puts the second at 68 and the third at 104, and returns 72.
float GPlayUpperPanel::stackRows(const CArray<CheckBoxNode*>& checks) {
    float y = 0.0f;
    float sum = 0.0f;
    bool first = true;
    for (CheckBoxNode* check : checks) {
        if (!check || !check->isVisible())
            continue;
        ControlNode* root = check->getTemplateRoot();
        // A check without a template root is skipped and does not advance y.
        if (!root)
            continue;
        const auto* text = childAs<TextNode>(root, "Text");
        const float height = text ? text->getTextHeight() : 0.0f;
        sum += height;
        if (BaseNode* row = check->getParent()) {
            const CVector3d& p = row->getPosition();
            // The running y starts at the first row's own position, so the whole stack stays
            // anchored where the layout put it.
            if (first)
                y = p.y;
            else if (p.y != y)
                moveRow(row, p.x, y);
        }
        first = false;
        y += height;
    }
    return sum;
}

void GPlayUpperPanel::layoutGoals() {
    const LevelConfiguration* configuration = levelConfiguration();
    if (!configuration || m_level->isGroupComplete())
        return;
    layoutGoalsFor(configuration->getGroup(uint32_t(m_level->getGroupIndex())));
}

void GPlayUpperPanel::layoutGoalsFor(const ObjectivesGroup* group) {
    if (!group)
        return;
    layoutTabRows(group);
    reflow();
}

void GPlayUpperPanel::reflow() {
    (void)stackRows(m_tabGoalChecks);
    reflowCards();
    // The panel comes last, since presentPanelRows reads the goal texts the other rows were given.
    presentPanelRows();
}

void GPlayUpperPanel::reflowCards() {
    for (GoalsCard& card : m_cards) {
        const float rows = stackRows(card.checks);
        const BaseNode* first = !card.checks.empty() && card.checks[0] ? card.checks[0]->getParent() : nullptr;
        // A card fits when the first row's y plus the stacked heights stays within the card's
        // height, with half a unit of slack. For example, a first row at 30 with 120 of rows fits
        // a card 150 high. With no goals, a card never fits.
        card.fits = !m_panelGoals.empty() && first && first->getPosition().y + rows <= card.node->getBounds().y + 0.5f;
        card.node->setVisible(card.wanted && card.fits);
    }
}

// Only the first card whose parent is `page` is touched. `wanted` is kept, so reflowCards shows
// the card again once its goals fit.
bool GPlayUpperPanel::showGoalsCard(const BaseNode* page, bool free) {
    for (GoalsCard& card : m_cards) {
        if (card.node->getParent() != page)
            continue;
        card.wanted = free;
        card.node->setVisible(free && card.fits);
        return card.node->isVisible();
    }
    return false;
}

BaseNode* GPlayUpperPanel::getGoalsCard(const BaseNode* page) const {
    for (const GoalsCard& card : m_cards)
        if (card.node->getParent() == page)
            return card.node;
    return nullptr;
}

float GPlayUpperPanel::stackPanelRows(float x, float y, float width, float linePitch, uint32_t* lines, float scale) {
    const uint32_t count = std::min(m_panelGoals.size(), m_panelGoalChecks.size());
    if (lines)
        *lines = 0;
    // Every check is walked, so the ones past the goals are hidden.
    for (uint32_t i = 0; i < m_panelGoalChecks.size(); ++i) {
        CheckBoxNode* check = m_panelGoalChecks[i];
        BaseNode* row = check ? check->getParent() : nullptr;
        if (!row)
            continue;
        check->setVisible(i < count);
        if (i >= count)
            continue;
        setRowWidth(check, width);
        TextNode* words = wordsOf(check);
        // The scale is set only when it changes.
        if (words && words->getFontScale() != scale)
            words->setFontScale(scale);
        if (const Font* font = words ? words->getFont() : nullptr) {
            // A goal that wraps keeps its lines as far apart as two rows.
            const float spacing = linePitch / scale - font->getLineHeight() - font->getGlobalKerning().y;
            if (words->getKerning().y != spacing)
                words->setKerning(CVector2d(words->getKerning().x, spacing));
        }
        // The text is set after the width, scale and spacing, so its lines are counted in the new
        // layout below.
        check->setText(m_panelGoals[i] + m_panelProgress[i]);
        moveRow(row, x, y);
        // A word wider than the column (a sum with its progress) cannot
        // stand there whole: the row takes more lines than the plate holds.
        const bool cut = words && words->getTextWidth() > words->getBounds().x + 0.5f;
        // A cut row counts as kPlateRows + 1 lines, and any other row as its wrapped lines, at
        // least 1. For example, a goal in two lines at pitch 15 moves the next row 30 down.
        const uint32_t rowLines = cut ? kPlateRows + 1 : words ? std::max(1u, words->getLines().size()) : 1u;
        if (lines)
            *lines += rowLines;
        y += float(rowLines) * linePitch;
    }
    return y;
}

void GPlayUpperPanel::presentPanelRows() {
    const uint32_t count = std::min(m_panelGoals.size(), m_panelGoalChecks.size());
    // On the plate, each goal whole: it holds them when they are few and
    // stay within its rows' area.
    uint32_t lines = 0;
    // The first pass uses full size and the rows' own pitch, and counts the lines the goals take.
    const float end = stackPanelRows(m_rowsX, m_rowsY, m_rowsWidth, m_rowPitch, &lines);
    bool big = count > kMostGoalsOnThePlate;
    if (m_rowsArea) {
        const float areaBottom = m_rowsArea->getPosition().y + m_rowsArea->getBounds().y;
        const BaseNode* goals = !m_panelGoalChecks.empty() && m_panelGoalChecks[0] && m_panelGoalChecks[0]->getParent()
                                    ? m_panelGoalChecks[0]->getParent()->getParent()
                                    : nullptr;
        // The goals node's top, measured from the plate in the game menu's frame, plus where the
        // rows end is compared with the bottom of the rows' area.
        const float goalsTop = offsetIn(goals, m_gameMenu).y - offsetIn(m_plate, m_gameMenu).y;
        big = big || goalsTop + end > areaBottom;
    }
    m_big = big;
    // The plate's state follows the choice: "BgGoalsBig" for the summary, "BgGoalsSmall" for the
    // rows.
    if (m_plate)
        m_plate->setState(CName(big ? "BgGoalsBig" : "BgGoalsSmall"), nullptr, CName());
    if (m_summary)
        m_summary->setVisible(big && count > 0);
    // Only the three-line and the fewer-line cases lay the rows out again. Fewer lines move down
    // by half the missing pitches, so at pitch 15 one line moves 15 down and two lines move 7.5.
    if (big) {
        presentSummary();
    } else if (count > 0 && lines == kPlateRows) {
        (void)stackPanelRows(m_rowsX, m_rowsY + kThreeLinesFirstDown, m_rowsWidth, m_rowPitch - kThreeLinesCloser,
                             nullptr, kThreeLinesScale);
    } else if (count > 0 && lines < kPlateRows) {
        // Fewer lines than the plate holds stand in the middle of the bar.
        (void)stackPanelRows(m_rowsX, m_rowsY + m_rowPitch * float(kPlateRows - lines) / 2.0f, m_rowsWidth, m_rowPitch,
                             nullptr);
    }
}

void GPlayUpperPanel::presentSummary() {
    const uint32_t count = std::min(m_panelGoals.size(), m_panelGoalChecks.size());
    // The boxes stand a fixed distance under the summary's line, or at the rows' y when there is
    // no summary.
    const float y = m_summary ? m_summary->getPosition().y + kSummaryBoxesBelow : m_rowsY;
    for (uint32_t i = 0; i < count; ++i) {
        CheckBoxNode* check = m_panelGoalChecks[i];
        BaseNode* row = check ? check->getParent() : nullptr;
        if (!row)
            continue;
        // The words are emptied, so only the tick shows in each narrow box.
        check->setText(CStringW());
        setRowWidth(check, kSummaryBoxWidth);
        moveRow(row, m_rowsX + float(i) * kSummaryBoxPitch, y);
    }
    writeSummary();
}

void GPlayUpperPanel::writeSummary() {
    if (!m_summary)
        return;
    const uint32_t count = std::min(m_panelGoals.size(), m_panelGoalChecks.size());
    int done = 0;
    for (uint32_t i = 0; i < count; ++i)
        done += m_panelGoalChecks[i] && m_panelGoalChecks[i]->isChecked() ? 1 : 0;
    m_summary->setText(formatted("GamePlay_GoalsDone", plainNumber(done), plainNumber(int(count))));
}

void GPlayUpperPanel::showAllTicked(const ObjectivesGroup* group) {
    if (!group)
        return;
    // The group is laid out first so the arrays and rows exist. Then its progress is blanked and
    // every goal is ticked.
    layoutGoalsFor(group);
    for (uint32_t i = 0; i < group->size(); ++i) {
        if (i < m_panelProgress.size())
            m_panelProgress[i] = CStringW();
        if (i < m_panelGoalChecks.size() && m_panelGoalChecks[i])
            m_panelGoalChecks[i]->setChecked(true);
        // Gathers the tab's and each card's row for goal i, so that each gets the same words and
        // tick.
        CArray<CheckBoxNode*> rows;
        if (i < m_tabGoalChecks.size())
            rows.push_back(m_tabGoalChecks[i]);
        for (const GoalsCard& card : m_cards)
            if (i < card.checks.size())
                rows.push_back(card.checks[i]);
        for (CheckBoxNode* check : rows) {
            if (!check)
                continue;
            // Ticked rows show the goal's words without progress.
            check->setText(group->get(i)->getInfoText(true));
            check->setChecked(true);
        }
    }
    // The reflow runs after the texts change, so the rows close up to their shorter words.
    reflow();
}
