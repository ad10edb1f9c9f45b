// The play screen's workers page: the worker offers of the level and the
// training bar shown while an order runs.

#include "game/play/GPlayWorkersPage.h"

#include "engine/core/CString.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/TextNode.h"
#include "game/config/GNumberText.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayFigures.h"
#include "game/play/GPlayOffers.h"
#include "game/play/IPlayScreen.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

using namespace playscene;

// Drives the workers page through node pointers that bind looks up once. fillWorkersList writes
// one item per worker offer of the level configuration. updateWorkersList refreshes the town
// hall's info panel and enables each item by what hireOffer answers. showTraining swaps the list
// for the bar, scaled to the order's total time; showTrainingProgress moves the bar and re-checks
// the items; hideTraining swaps them back. The methods test their pointers first, so until bind
// has found the nodes they change nothing.
void GPlayWorkersPage::bind(BaseNode* resourcesPage, BaseNode* workersPage) {
    m_resourcesPage = resourcesPage;
    m_workersPage = workersPage;
    m_workersHintText = childAs<TextNode>(m_workersPage, "HintText");
    m_workersList = childAs<ListNode>(m_workersPage, "WorkersList");
    // The list starts shown and the bar hidden, which is the state with no order running;
    // showTraining and hideTraining swap the two.
    if (m_workersList)
        m_workersList->setVisible(true);
    m_workersSignBar = childAs<GProgressBarWithSignNode>(m_workersPage, "ProgressBar");
    if (m_workersSignBar)
        m_workersSignBar->setVisible(false);
}

void GPlayWorkersPage::showTraining(int totalTime) {
    if (m_workersList)
        m_workersList->setVisible(false);
    if (m_workersSignBar) {
        m_workersSignBar->setVisible(true);
        // The bar is reset to 0 of totalTime, so each order starts empty; totalTime 30 gives a
        // range of 0 to 30 that showTrainingProgress fills with the elapsed value.
        m_workersSignBar->setMaxValue(float(totalTime));
        m_workersSignBar->setMinValue(0.0f);
        m_workersSignBar->setValue(0.0f);
    }
}

void GPlayWorkersPage::showTrainingProgress(int elapsed) {
    // Items are re-checked on every progress call, so their enabled state keeps up with money and
    // room even while the list is hidden.
    updateWorkersList();
    if (m_workersSignBar)
        m_workersSignBar->setValue(float(elapsed));
}

bool GPlayWorkersPage::hideTraining() {
    // When either node is missing, neither is touched, and false tells the caller the swap did not
    // happen.
    if (!m_workersList || !m_workersSignBar)
        return false;
    m_workersSignBar->setVisible(false);
    m_workersList->setVisible(true);
    return true;
}

void GPlayWorkersPage::fillWorkersList() {
    const LevelConfiguration* configuration = m_screen.getLevelConfiguration();
    // Returns before resizing when any node, the configuration or the dictionary is missing, so
    // the list keeps its old items.
    if (!m_workersPage || !m_workersHintText || !m_workersList || !configuration || !dictionary())
        return;
    const auto& offers = configuration->getWorkerOffers();
    // Item i holds offer i as its item object, which updateWorkersList reads back with
    // dynamic_cast.
    m_workersList->setItemsCount(int32_t(offers.size()));
    for (uint32_t i = 0; i < offers.size(); ++i) {
        GWorkerOffer* offer = offers[i].get();
        m_workersList->setItemObject(int32_t(i), offer);
        m_workersList->setItemText(int32_t(i), 0, plainNumber(offer->Count));
        // Column 0 is the worker count and column 1 the price from workerPrice, the same figure
        // the hint line shows.
        m_workersList->setItemText(int32_t(i), 1, moneyText(workerPrice(offer->Price, configuration)));
        // Numbering starts at 1, so item 0 gets number 1.
        m_workersList->setItemData(int32_t(i), numberedName("Game_WorkersButton", int(i) + 1));
    }
}

void GPlayWorkersPage::updateWorkersList() {
    IPlayBuilding* townHall = m_screen.getTownHall();
    const IPlayTownHall* office = m_screen.getPlayTownHall();
    // Nothing is refreshed unless every node and the configuration are present; the town hall
    // itself may be null.
    if (!m_workersPage || !m_workersList || !m_workersHintText || !m_resourcesPage || !m_screen.getLevelConfiguration())
        return;
    // The info panel on the resources page is refilled only when a town hall exists.
    if (townHall)
        m_screen.fillBuildingInfo(child(m_resourcesPage, "BuildingInfoNode"), townHall->getType(), townHall, nullptr);
    for (int32_t i = 0; i < m_workersList->getItemsCount(); ++i) {
        // An item whose object is not a GWorkerOffer keeps its current enabled state.
        const auto* offer = dynamic_cast<const GWorkerOffer*>(m_workersList->getItemObject(i));
        if (offer)
            m_workersList->setItemEnabled(i, hireOffer(office, townHall, offer).enabled);
    }
    // Layout and text fitting run once, after all enabled flags are set.
    m_workersList->updateElements();
    fitEntryTexts(m_workersList);
}

void GPlayWorkersPage::updateWorkersHint(const GWorkerOffer* offer, bool canBuy) {
    if (!m_workersHintText || !dictionary())
        return;
    // The line is one line beside the information panel: a long reason is
    // drawn smaller rather than run under the panel.
    auto say = [this](const CStringW& text) {
        m_workersHintText->setText(text);
        fitTextWidth(m_workersHintText, m_workersHintText->getBounds().x);
    };
    // A null offer means no item is pointed at, so the tab's general hint is shown.
    if (!offer) {
        say(translated("Hint_WorkersTab"));
        return;
    }
    // The price charged, as the list shows it.
    const int price = workerPrice(offer->Price, m_screen.getLevelConfiguration());
    if (canBuy) {
        say(formatted("Hint_WorkersBuy", plainNumber(offer->Count), groupedNumber(price)));
        return;
    }
    // What stands in the way, as the town hall says.
    const IPlayTownHall* office = m_screen.getPlayTownHall();
    // The refusal picks the reason: Busy, WorkerCap, WorkerRoom and Money each have their own
    // line, and any other refusal gets the generic one.
    switch (hireOffer(office, m_screen.getTownHall(), offer).refusal) {
    case GRefusal::Busy:
        say(translated("Hint_WorkersOnTheirWay"));
        break;
    case GRefusal::WorkerCap:
        say(formatted("Hint_WorkersCap", groupedNumber(IPlayTownHall::MaxWorkers)));
        break;
    case GRefusal::WorkerRoom:
        say(formatted("Hint_WorkersNoRoom", plainNumber(offer->Count)));
        break;
    case GRefusal::Money:
        say(formatted("Hint_WorkersCantMoney", plainNumber(offer->Count), groupedNumber(price)));
        break;
    default:
        say(formatted("Hint_WorkersCantBuy", plainNumber(offer->Count)));
        break;
    }
}
