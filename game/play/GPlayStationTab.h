#pragma once

#include "engine/core/CRefCounted.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/scene/BaseNode.h"
#include "game/world/GRefusal.h"

class IPlayScreen;
class IPlayTrain;
class ListNode;
class TextNode;

// The offer of a standing train behind a station list item (user object).
class StationItemData : public CRefCounted {
public:
    StationItemData(BaseNode* train, int index) : train(CRefHandle<BaseNode>::share(train)), index(index) {}

    CRefHandle<BaseNode> train;
    int index;

protected:
    ~StationItemData() override = default;
};

// The play screen's railway station tab: while a train stands at the focused
// station, its offers to buy and to sell as two lists with a hint line; else
// how far off the next train is. A used offer sends the train away. It reads
// the level and the town hall through the screen. Its nodes are found once
// after the screen loads; each may be missing.
class GPlayStationTab {
public:
    explicit GPlayStationTab(IPlayScreen& screen) : m_screen(screen) {}

    // Finds the station page ("Tab6") of the action tabs and its nodes.
    void bind(BaseNode* actionsTabs);

    // The page follows the focused station and its standing train.
    void updateStationPage();
    // The hint line for the hovered offer or button.
    void updateStationHint();

    // The kind of offer under the pointer: 0 none, 1 materials to sell, 2
    // gold to sell, 3 materials to buy, 4 gold to buy.
    void setHoveredItem(int kind) {
        m_hoveredItem = kind;
        if (kind == 0)
            setHoveredTrade(nullptr, -1);
    }
    // The train and its offer under the pointer (null: none).
    void setHoveredTrade(BaseNode* train, int index) {
        m_hoveredTrain = CRefHandle<BaseNode>::share(train);
        m_hoveredOffer = index;
    }

    // A chosen offer the town hall turned down, for `refusal`: the offer
    // (null once gone) on `train`. The hint line says why; a train that left
    // before the deal is told until the next one stands at the station.
    void tellTradeRefused(GRefusal refusal, const IPlayTrain* train, int index);

    [[nodiscard]] BaseNode* getStationPage() const { return m_stationPage; }
    [[nodiscard]] BaseNode* getStationButtons() const { return m_stationButtons; }
    [[nodiscard]] TextNode* getStationHintText() const { return m_stationHintText; }

private:
    // What the player is told beside a train that brings nothing to buy,
    // and beside one that buys nothing: what is missing, and for what.
    [[nodiscard]] CStringW nothingToBuyText(const IPlayTrain& train) const;
    [[nodiscard]] CStringW nothingToSellText(const IPlayTrain& train) const;
    // Fills `list` with the train's offers to buy or (`sale`) to sell, each
    // card saying which, enabled as the town hall's gate lets it be taken.
    void fillStationList(ListNode* list, BaseNode* train, bool sale);

    // The hint line for the offer under the pointer: `stockKey`'s words
    // where it is `enabled` or where the stock stands in its way, else the
    // town hall's reason (`sale`: the player sells).
    [[nodiscard]] CStringW tradeLine(const char* stockKey, bool sale, bool enabled) const;
    // The hint line's text while no train stands, unhovered: why a deal
    // came too late, or that no train is there.
    [[nodiscard]] const char16_t* noTrainText(bool leaving) const;

    IPlayScreen& m_screen;
    BaseNode* m_stationPage = nullptr;
    BaseNode* m_stationButtons = nullptr;
    TextNode* m_stationHintText = nullptr;
    int m_hoveredItem = 0;
    CRefHandle<BaseNode> m_hoveredTrain;
    int m_hoveredOffer = -1;
    // The station whose train left while the player's deal was on its way;
    // only compared, never followed.
    const void* m_missedAt = nullptr;
};
