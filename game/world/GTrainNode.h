#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CName.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CVector2d.h"
#include "game/app/GameTypeIds.h"
#include "game/config/GTrainConfig.h"
#include "game/world/GObjectNode.h"
#include "game/world/ILevelParts.h"
#include "game/world/IPlayLevel.h"
#include "game/world/IStationTrain.h"

#include <cstdint>

class GBuildingNode;
class GRailRoadNode;
struct GRRStationItem;
class RRStationItems;

// A train of the level's pool. Sent to a railway station, it waits for a
// free track, rolls in along the station's strip, stands there with its
// trade offers for a random time and rolls out again; two trains on one
// strip never run through each other.
// The play screen's view (IPlayTrain) reads its state and offers and marks
// the traded ones.
class GTrainNode : public GObjectNode, public IStationTrain, public ILevelTrain, public IPlayTrain {
public:
    static constexpr int32_t TypeId = GameTypeIds::TrainNode;

    enum State : int32_t {
        StateIdle = 0,
        StateWaitingToEnter = 1,
        StateComingIn = 2,
        StateStanding = 3,
        StateWaitingToLeave = 4,
        StateLeaving = 5,
    };

    // Tint of a train that overlaps another one on its strip, and of one
    // that does not.
    static constexpr uint32_t OverlapTint = 0x7FFFFFFFu;
    static constexpr uint32_t PlainTint = 0xFFFFFFFFu;
    // Extra room (scene units) a train keeps to the one before it.
    static constexpr float TrackMargin = 3.0f;
    // Offer prices below this are raised to it (where a floor applies).
    static constexpr int MinimumPrice = 1000;

    GTrainNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    // A new detached node (count 1) for the node factory.
    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GObjectNode::isKindOf(id); }

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;

    // Joins the level, then runs on the level's update scheduler.
    void setLevelScene(IWorldLevel* level) override;
    // Tints, waits, stands and runs; always stays scheduled.
    [[nodiscard]] bool update(uint32_t elapsed) override;
    // The train draws as one group cut to the level's picture, so that a
    // train coming in or leaving never shows beside it.
    void registerForRendering(CArray<CRenderItem>& list) override;
    void render(IGraphicsDriver* driver, const CRect* clip) override;

    // Takes a reference to `config`; null is ignored.
    void setTrainConfig(GTrainConfig* config) override;
    // The record's Velocity; 0 or below counts as 1.
    [[nodiscard]] int32_t getVelocity() const;

    // Sends an idle train to `station`; refused (nothing changes) for a
    // null or busy station, a station without a strip, or a train that is
    // not idle.
    void assignToStation(GBuildingNode* station) override;
    // Starts the departure, out beyond the level's picture. A train still on
    // its way in leaves without telling its station.
    void leave() override;
    // Remakes the trade offers from the station item lists and the
    // town hall's stock; without both, the old offers stay.
    void createOffers() override;

    [[nodiscard]] int32_t getState() const override { return m_state; }
    [[nodiscard]] GRailRoadNode* getStrip() const { return m_strip; }
    [[nodiscard]] GBuildingNode* getStation() const { return m_station; }
    [[nodiscard]] const CVector2d& getStartPoint() const { return m_startPoint; }
    [[nodiscard]] float getTravelled() const { return m_travelled; }
    [[nodiscard]] bool isOnStrip() const { return m_onStrip; }
    [[nodiscard]] bool hasBuyOffers() const override { return m_buyOffersAvailable; }
    [[nodiscard]] bool hasSellOffers() const override { return m_sellOffersAvailable; }
    [[nodiscard]] int32_t getStandTimer() const { return m_standTimer; }
    [[nodiscard]] int32_t getStandTime() const { return m_standTime; }
    [[nodiscard]] const CArray<GTrainOffer>& getOffers() const override { return m_offers; }
    // IPlayTrain
    [[nodiscard]] int getTrainState() const override { return m_state; }
    [[nodiscard]] bool hasTrainOffers(bool sale) const override { return sale ? hasSellOffers() : hasBuyOffers(); }
    [[nodiscard]] bool getTrainOffer(int index, Offer& out) const override;
    // Marks the offer at `index` as taken by the player; nothing past the list.
    void markOfferUsed(int index) override {
        if (index >= 0 && uint32_t(index) < m_offers.size())
            m_offers[uint32_t(index)].used = true;
    }
    [[nodiscard]] int getPurchaseMoney() const override;
    [[nodiscard]] int getSaleMinimum(CName resource) const override;
    // The Money a town must hold as a train arrives for it to bring goods
    // to buy from the station items `items`: twice the dearest price of
    // their first gold; -1 when no train would (too few items, or no
    // materials offer dear enough).
    [[nodiscard]] static int purchaseMoney(const RRStationItems& items);
    // The least of `resource` a town must hold as a train arrives for it to
    // buy that resource: the amount of its first sale item; -1 when no
    // train would (too few items, or another resource).
    [[nodiscard]] static int saleMinimum(const RRStationItems& items, CName resource);
    // -1 when the run goes to the left, +1 otherwise.
    [[nodiscard]] int32_t getDirection() const { return m_startPoint.x > m_endPoint.x ? -1 : 1; }
    // True unless another train on the strip runs the same way close ahead
    // or behind (within its width plus TrackMargin).
    [[nodiscard]] bool isTrackFree() const;

    // `price` cut down to a multiple of `rounder` (no rounding for a rounder
    // of 0 or below), then raised to `floor`.
    [[nodiscard]] static int roundPrice(int price, int rounder, int floor);
    // Two indices into `count` candidates, the second drawn again (at most
    // 10 times) while it equals the first.
    static void pick(int count, int& first, int& second);
    // Places `extra` among candidates[first] and candidates[second] by a
    // random order 0..2 and appends the three.
    void appendInOrder(const GTrainOffer& extra, const GTrainOffer& first, const GTrainOffer& second);

protected:
    ~GTrainNode() override;

private:
    void applyRunState(const char* left, const char* right);
    // Where a run starts or ends beyond the picture on the strip's left or
    // right: the train wholly outside both the strip and the level.
    [[nodiscard]] float outsideLeft() const;
    [[nodiscard]] float outsideRight() const;
    [[nodiscard]] bool isCutToLevel() const;
    void run(uint32_t elapsed);
    void arrive();
    void updateTint();
    [[nodiscard]] int rounder() const;
    // The level's station items; null without them.
    [[nodiscard]] const RRStationItems* stationItems() const;
    void createPurchaseOffers(int money, const RRStationItems& items);
    void createSaleOffers(int materials, int gold, const RRStationItems& items);

    CRefHandle<GTrainConfig> m_config;
    int32_t m_state = StateIdle;
    GRailRoadNode* m_strip = nullptr;
    CVector2d m_startPoint;
    CVector2d m_endPoint;
    float m_travelled = 0.0f;
    bool m_onStrip = true;
    bool m_buyOffersAvailable = true;
    bool m_sellOffersAvailable = true;
    int32_t m_standTimer = 0;
    int32_t m_standTime = 0;
    CArray<GTrainOffer> m_offers;
    GBuildingNode* m_station = nullptr;
};

static_assert(GTrainNode::StateStanding == IPlayTrain::Standing, "the play screen reads a standing train by its state");
