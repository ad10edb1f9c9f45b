// The play screen's railway station tab: the standing train's offers to buy
// and to sell, or how far off the next train is.

#include "game/play/GPlayStationTab.h"

#include "engine/core/CString.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/play/GGamePlaySceneHelpers.h"
#include "game/play/GPlayOffers.h"
#include "game/play/IPlayScreen.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/IPlayBuilding.h"
#include "game/world/IPlayLevel.h"

using namespace playscene;

namespace {

// The lists lose the offers of a train that has traded or gone.
void emptyOffers(ListNode* list) {
    list->setItemsCount(0);
    list->setVisible(false);
    list->updateElements();
}

} // namespace

void GPlayStationTab::bind(BaseNode* actionsTabs) {
    m_stationPage = child(actionsTabs, "Tab6");
    m_stationButtons = child(m_stationPage, "ButtonsNode");
    m_stationHintText = childAs<TextNode>(m_stationPage, "HintText");
}

void GPlayStationTab::fillStationList(ListNode* list, BaseNode* train, bool sale) {
    const IPlayTrain* offers = playTrainOf(train);
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    // Each card says which way the goods go.
    const CStringW verb = translated(sale ? "GamePlay_OfferSell" : "GamePlay_OfferBuy");
    list->setVisible(true);
    list->setItemsCount(kStationOffersPerSide);
    int item = 0;
    IPlayTrain::Offer offer;
    for (int index = 0; offers && item < kStationOffersPerSide && offers->getTrainOffer(index, offer); ++index) {
        if (offer.sale != sale)
            continue;
        CRefHandle<StationItemData> data(new StationItemData(train, index));
        list->setItemObject(item, data.get());
        list->setItemText(item, 0, plainNumber(offer.amount));
        list->setItemText(item, 1, moneyText(offer.price));
        list->setItemText(item, 2, verb);
        list->setItemData(item, offer.templateName.id());
        GPlayerCommand wanted = GPlayerCommand::at(GPlayerCommand::Trade, m_screen.getFocusedBuilding());
        wanted.train = train;
        wanted.index = index;
        list->setItemEnabled(item, offerOf(townHall, wanted).enabled);
        ++item;
    }
}

void GPlayStationTab::updateStationPage() {
    IPlayLevel* level = m_screen.getLevel();
    const ControlNode* hovered = m_screen.getHoveredControl();
    IPlayBuilding* station = m_screen.getFocusedBuilding();
    const GBuildingConfig* type = typeOf(station);
    if (!isStation(type) || !dictionary() || !m_stationPage || !level)
        return;
    auto* tab = childAs<SpriteNode>(m_stationPage, "RailRoadTab");
    auto* bar = childAs<GProgressBarWithSignNode>(m_stationPage, "RailRoadProgressBar");
    auto* buyList = childAs<ListNode>(m_stationPage, "BuyList");
    auto* sellList = childAs<ListNode>(m_stationPage, "SellList");
    auto* cantBuy = childAs<TextNode>(m_stationPage, "CantBuyText");
    auto* cantSell = childAs<TextNode>(m_stationPage, "CantSellText");
    auto* hint = childAs<TextNode>(m_stationPage, "HintText");
    if (!tab || !bar || !buyList || !sellList)
        return;

    if (cantBuy)
        cantBuy->setVisible(false);
    if (cantSell)
        cantSell->setVisible(false);
    bar->setMinValue(0.0f);
    bar->setMaxValue(1.0f);
    buyList->setVisible(false);
    sellList->setVisible(false);
    m_screen.fillBuildingInfo(child(m_stationPage, "BuildingInfoNode"), type, station, nullptr);
    if (auto* destroy = childAs<ButtonNode>(m_stationPage, "DestroyButton")) {
        const Offer offer = offerOf(m_screen.getPlayTownHall(), GPlayerCommand::Destroy, station);
        destroy->setVisible(offer.shown);
        destroy->setEnabled(offer.enabled);
    }

    const bool reachable = station->isReachable();
    const CArray<BaseNode*>& standing = station->getStandingTrains();
    if (reachable && standing.empty()) {
        float arrival = 0.0f;
        if (!level->getStationArrival(station, arrival))
            return;
        tab->setVisible(false);
        bar->setVisible(true);
        bar->setValue(arrival);
        // The last train's offers went with it: the page waits for the next.
        emptyOffers(buyList);
        emptyOffers(sellList);
        if (hint) {
            if (isNamed(hovered, "DestroyButton"))
                setLineOf(hint, destroyLine(m_screen.getPlayTownHall(), station, hovered->isEnabled()));
            else if (!hovered)
                setLineOf(hint, CStringW(noTrainText(false)));
        }
        return;
    }
    if (reachable) {
        bar->setValue(0.0f);
        tab->setVisible(true);
    } else {
        tab->setVisible(false);
    }
    bar->setVisible(false);

    BaseNode* train = standing.empty() ? nullptr : standing[0];
    const IPlayTrain* standingTrain = playTrainOf(train);
    if (!standingTrain || standingTrain->getTrainState() != IPlayTrain::Standing) {
        // Coming in, or leaving after a trade: no offers to take.
        emptyOffers(buyList);
        emptyOffers(sellList);
        const bool leaving = standingTrain && standingTrain->getTrainState() > IPlayTrain::Standing;
        setTextOf(hint, CStringW(noTrainText(leaving)));
        return;
    }
    // A new train with new offers: a deal missed on the last is past.
    m_missedAt = nullptr;
    setTextOf(hint, CStringW());
    buyList->setItemsCount(0);
    sellList->setItemsCount(0);
    const bool hasBuy = standingTrain->hasTrainOffers(false);
    const bool hasSell = standingTrain->hasTrainOffers(true);
    if (!hasBuy && cantBuy) {
        cantBuy->setVisible(true);
        cantBuy->setText(nothingToBuyText(*standingTrain));
    }
    if (cantSell) {
        cantSell->setVisible(!hasSell);
        if (!hasSell)
            cantSell->setText(nothingToSellText(*standingTrain));
    }
    // One trade a train: the town hall's trade sends it on its way, and its
    // gate takes no other offer of it.
    if (hasBuy)
        fillStationList(buyList, train, false);
    if (hasSell)
        fillStationList(sellList, train, true);
    buyList->updateElements();
    sellList->updateElements();
    fitEntryTexts(buyList);
    fitEntryTexts(sellList);
    updateStationHint();
}

CStringW GPlayStationTab::nothingToBuyText(const IPlayTrain& train) const {
    // A train brings goods to buy only to a town holding its sum as it
    // comes: the player is told the sum, and what is missing of it, or
    // that this train came while the town held less.
    const int needed = train.getPurchaseMoney();
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    if (needed < 0 || !townHall)
        return translated("GamePlay_RailRoadNothingToBuy");
    if (const int missing = townHall->getShortfall(CName("Money"), needed); missing > 0)
        return formatted("GamePlay_RailRoadCantBuy", moneyText(needed), moneyText(missing));
    return formatted("GamePlay_RailRoadCameEarly", moneyText(needed));
}

CStringW GPlayStationTab::nothingToSellText(const IPlayTrain& train) const {
    // A train buys a resource only from a town holding at least its least
    // lot as it comes.
    const IPlayTownHall* townHall = m_screen.getPlayTownHall();
    const int materials = train.getSaleMinimum(CName("Materials"));
    const int gold = train.getSaleMinimum(CName("Gold"));
    if (materials < 0 || gold < 0 || !townHall)
        return translated("GamePlay_RailRoadCantSell");
    const bool enoughNow =
        townHall->getShortfall(CName("Materials"), materials) == 0 || townHall->getShortfall(CName("Gold"), gold) == 0;
    return formatted(enoughNow ? "GamePlay_RailRoadCameBeforeGoods" : "GamePlay_RailRoadNoGoods",
                     groupedNumber(materials), groupedNumber(gold));
}

void GPlayStationTab::updateStationHint() {
    IPlayLevel* level = m_screen.getLevel();
    const ControlNode* hovered = m_screen.getHoveredControl();
    IPlayBuilding* station = m_screen.getFocusedBuilding();
    if (!m_stationHintText || !dictionary() || !station || !level)
        return;
    const CArray<BaseNode*>& standing = station->getStandingTrains();
    const bool destroyHovered = isNamed(hovered, "DestroyButton");
    const bool enabled = hovered && hovered->isEnabled();
    const CStringW destroyWords =
        destroyHovered ? destroyLine(m_screen.getPlayTownHall(), station, enabled) : CStringW();
    const IPlayTrain* train = standing.empty() ? nullptr : playTrainOf(standing[0]);
    if (!train || train->getTrainState() != IPlayTrain::Standing) {
        const bool leaving = train && train->getTrainState() > IPlayTrain::Standing;
        setLineOf(m_stationHintText, destroyHovered ? destroyWords : CStringW(noTrainText(leaving)));
        return;
    }
    if (destroyHovered) {
        setLineOf(m_stationHintText, destroyWords);
        return;
    }
    static const char* const keys[4][2] = {{"Hint_MaterialsSell", "Hint_MaterialsCantSell"},
                                           {"Hint_GoldSell", "Hint_GoldCantSell"},
                                           {"Hint_MaterialsBuy", "Hint_MaterialsCantBuy"},
                                           {"Hint_GoldBuy", "Hint_GoldCantBuy"}};
    if (!hovered || m_hoveredItem == 0)
        setLineOf(m_stationHintText,
                  translated(train->hasTrainOffers(false) || train->hasTrainOffers(true) ? "Hint_RailRoadStationTab"
                                                                                         : "Hint_RailRoadNoTrade"));
    else if (m_hoveredItem >= 1 && m_hoveredItem <= 4)
        setLineOf(m_stationHintText, tradeLine(keys[m_hoveredItem - 1][enabled ? 0 : 1], m_hoveredItem <= 2, enabled));
    else
        setLineOf(m_stationHintText, CStringW());
}

CStringW GPlayStationTab::tradeLine(const char* stockKey, bool sale, bool enabled) const {
    // A trade the stock stands in the way of says what is short; any other
    // refusal (the train leaving, the station at work) by its own words.
    if (!enabled) {
        const IPlayTownHall* townHall = m_screen.getPlayTownHall();
        GPlayerCommand trade = GPlayerCommand::at(GPlayerCommand::Trade, m_screen.getFocusedBuilding());
        trade.train = m_hoveredTrain.get();
        trade.index = m_hoveredOffer;
        const GRefusal refusal = townHall && trade.train ? townHall->commandRefusalOf(trade) : GRefusal::Unavailable;
        if (refusal != GRefusal::None && !waitsForStock(refusal))
            return refusalHint(refusal, sale ? "GamePlay_OfferSell" : "GamePlay_OfferBuy");
    }
    return translated(stockKey);
}

const char16_t* GPlayStationTab::noTrainText(bool leaving) const {
    if (m_missedAt && m_missedAt == m_screen.getFocusedBuilding())
        return u"%GamePlay_TradeTooLate%";
    return leaving ? u"%GamePlay_TrainLeft%" : u"%GamePlay_NoTrains%";
}

void GPlayStationTab::tellTradeRefused(GRefusal refusal, const IPlayTrain* train, int index) {
    IPlayTrain::Offer offer;
    if (waitsForStock(refusal) && train && train->getTrainOffer(index, offer)) {
        // The town's stock changed on the way: the offer's own reason, as
        // the pointer over it would show it.
        const bool materials = offer.resource == CName("Materials");
        static const char* const keys[2][2] = {{"Hint_GoldCantBuy", "Hint_GoldCantSell"},
                                               {"Hint_MaterialsCantBuy", "Hint_MaterialsCantSell"}};
        setTextOf(m_stationHintText, translated(keys[materials ? 1 : 0][offer.sale ? 1 : 0]));
        return;
    }
    // The train had its trade, or left, before the choice arrived.
    m_missedAt = m_screen.getFocusedBuilding();
    setTextOf(m_stationHintText, CStringW(u"%GamePlay_TradeTooLate%"));
}
