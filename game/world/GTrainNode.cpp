/*
 * Moves one train along a station's rail strip through a small state machine and builds the trade
 * offers it shows while standing. assignToStation places an idle train beyond the picture and adds
 * it to the strip; update, run by the level's scheduler, holds it until isTrackFree, then run
 * moves it in, and arrive builds offers and notifies the station. After the stand time, or a call
 * to leave, it waits for a free track again and runs out to Idle. Trains on one strip read each
 * other through the strip's train list for blocking and for overlap tinting. When both sides are
 * open, offers are three purchase entries followed by three sale entries, each triple being one
 * fixed offer placed randomly among two drawn candidates.
 */
#include "game/world/GTrainNode.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CRect.h"
#include "engine/core/CStringW.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/scene/ClippedDrawing.h"
#include "game/config/GResources.h"
#include "game/config/GlobalConfig.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RRStationItems.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/IWorldLevel.h"

#include <algorithm>
#include <climits>

namespace {

// Depth grows slightly with x, so overlapping trains on one row sort in a stable order: at x = 500
// the depth gains 0.05.
constexpr float kTrainDepthPerX = 0.0001f;
// Velocity is in scene units per second, while update receives milliseconds.
constexpr float kSecondsPerMillisecond = 0.001f;
// Sale stock is offered in whole hundreds of Materials and tens of Gold.
constexpr int kMaterialsLot = 100;
constexpr int kGoldLot = 10;
constexpr int kPickRetries = 10;
// The lists each need this many items before offers are made.
constexpr uint32_t kMinimumItems = 2;
// The rounder of a level without a global configuration.
constexpr int DefaultPricesRounder = 5000;

// The engine's generator may be absent; the helpers below then return 0 or the range's minimum, so
// every draw stays defined.
CRandom* random() { return CEngineManagers::instance().getRandom(); }

uint32_t nextRandom() {
    CRandom* generator = random();
    return generator ? generator->next() : 0;
}

uint32_t nextFastRandom() {
    CRandom* generator = random();
    return generator ? generator->nextFast() : 0;
}

// Without a generator this yields `min`, so stand times and prices fall to their lower bounds.
int randomInRange(int min, int max) {
    CRandom* generator = random();
    return generator ? generator->nextInRange(min, max) : min;
}

// Each call draws anew, so two offers built from one item usually carry different prices.
int drawPrice(const GRRStationItem& item) { return randomInRange(item.moneyMinimum, item.moneyMaximum); }

// Every list of the station items holds the offers a train draws from.
bool hasEnoughItems(const RRStationItems& items) {
    for (int list = 0; list < RRStationItems::ListCount; ++list)
        if (items.getList(RRStationItems::List(list)).size() < kMinimumItems)
            return false;
    return true;
}

// The first item whose price range reaches `money`; the last one when none
// does (a list out of order).
const GRRStationItem& firstReaching(const CArray<GRRStationItem>& items, int money) {
    // Assumes ascending maxima: with maxima 1000, 2000, 3000 and money 2500, the 3000 item is
    // chosen.
    for (const GRRStationItem& item : items) {
        if (item.moneyMaximum >= money)
            return item;
    }
    return items.back();
}

// The item of exactly `amount`; the last one when there is none (a list
// that lacks the amount).
const GRRStationItem& withAmount(const CArray<GRRStationItem>& items, int amount) {
    for (const GRRStationItem& item : items) {
        if (item.amount == amount)
            return item;
    }
    return items.back();
}

// A lot is never below one unit: half of a lot of one is still one, so an
// offer never trades nothing for money.
GTrainOffer makeOffer(bool sale, CName resource, int amount, int price, CName templateName) {
    GTrainOffer offer;
    offer.sale = sale;
    offer.resource = resource;
    // Halving a lot of 1 gives 0, which this raises back to 1.
    offer.amount = std::max(amount, 1);
    offer.price = price;
    offer.templateName = templateName;
    return offer;
}

} // namespace

// A default config exists from the start, so getVelocity can read m_config before setTrainConfig
// is called.
GTrainNode::GTrainNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GObjectNode(contentName, parent, sceneManager), m_config(new GTrainConfig) {}

GTrainNode::~GTrainNode() { m_offers.clear(); }

BaseNode* GTrainNode::create(const CObjectName& name) { return new GTrainNode(name, nullptr, nullptr); }

const CStringW& GTrainNode::getTypeName() const {
    static const CStringW name(u"GTrainNode");
    return name;
}

const CStringW& GTrainNode::getClassName() const { return GTrainNode::getTypeName(); }

BaseNode* GTrainNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GTrainNode>(parent, sceneManager);
}

// A null level leaves the current scheduler in place; the scheduler is set only when it differs.
void GTrainNode::setLevelScene(IWorldLevel* level) {
    GObjectNode::setLevelScene(level);
    CUpdateScheduler* scheduler = level ? level->getUpdateScheduler() : nullptr;
    if (scheduler && getScheduler() != scheduler)
        setScheduler(scheduler);
}

void GTrainNode::setTrainConfig(GTrainConfig* config) {
    if (config)
        m_config = CRefHandle<GTrainConfig>::share(config);
}

// The floor of 1 keeps run advancing, so a train can never stall on its way.
int32_t GTrainNode::getVelocity() const { return std::max(1, m_config->Velocity); }

// The state name is chosen from the direction of the current run, so it must follow any change to
// the start and end points.
void GTrainNode::applyRunState(const char* left, const char* right) {
    applyStateRecursive(CName(getDirection() < 0 ? left : right), nullptr);
}

// The train's right edge meets whichever is further left, strip or level: with strip x 40 and
// width 120, min(40, 0) − 120 gives −120.
float GTrainNode::outsideLeft() const { return std::min(m_strip->getPosition().x, 0.0f) - getBounds().x; }

// Without a level, the strip's right end alone is used; the train's left edge is placed there.
float GTrainNode::outsideRight() const {
    const IWorldLevel* level = getLevelScene();
    const float rightEnd = m_strip->getPosition().x + m_strip->getBounds().x;
    return std::max(rightEnd, level ? level->getLevelWidth() : rightEnd);
}

// render needs all three: the parent's transform and a positive level width to build the clip.
bool GTrainNode::isCutToLevel() const {
    const IWorldLevel* level = getLevelScene();
    return level && getParent() && level->getLevelWidth() > 0.0f;
}

// When cut, the train enters the list once at its own depth, and render then draws the children
// clipped as a group.
void GTrainNode::registerForRendering(CArray<CRenderItem>& list) {
    if (!isVisible())
        return;
    refreshDirtyTransformAndColor();
    // Outside a level nothing cuts the train.
    if (!isCutToLevel())
        registerChildren(getChildren(), list);
    else if (!getChildren().empty())
        list.push_back(CRenderItem{this, 0, getDepth()});
}

// The clip runs from x = 0 across the level's width, so parts beyond either edge are hidden.
void GTrainNode::render(IGraphicsDriver* driver, const CRect* clip) {
    if (!isCutToLevel())
        return;
    CClippedGroupList list;
    registerChildren(getChildren(), list.items());
    // Only the width matters: the picture's full height is open.
    constexpr float kOpenHeight = 10000.0f;
    const BaseNode* manager = getSceneManager<BaseNode>();
    renderClippedItems(driver, list.items(), clip, getParent()->getAbsoluteTransformation(),
                       CRect(0.0f, -kOpenHeight, getLevelScene()->getLevelWidth(), kOpenHeight),
                       manager && manager->isDepthSortingEnabled());
}

// A station takes one train at a time, refused while any train stands at it or is assigned to it.
void GTrainNode::assignToStation(GBuildingNode* station) {
    if (!station || !station->getStandingTrains().empty() || !station->getAssignedTrains().empty() ||
        m_state != StateIdle || !station->getRailRoad())
        return;
    GRailRoadNode* strip = station->getRailRoad();
    m_strip = strip;
    m_station = station;
    const float rightEnd = strip->getPosition().x + strip->getBounds().x;
    // It comes in from beyond the picture and waits there for a free track.
    m_startPoint = CVector2d(outsideLeft(), strip->getPosition().y);
    // It stands on its own rails, centred on the station and kept whole on
    // the strip, whichever row of the town the station's place lies in.
    const float width = getBounds().x;
    // With station x 300 and width 200 and train width 120, centred is 300 + 40 = 340.
    const float centred = station->getPosition().x + (station->getBounds().x - width) * 0.5f;
    // The max keeps clamp's lower bound at or below its upper one when the strip is narrower than
    // the train.
    const float last = std::max(strip->getPosition().x, rightEnd - width);
    m_endPoint = CVector2d(std::clamp(centred, strip->getPosition().x, last), strip->getPosition().y);
    // Right entry, or either-side entry on a station without its train side, starts at the right;
    // otherwise at the left.
    if (strip->getEntrySide() == GRailRoadNode::EntryRight)
        m_startPoint.x = outsideRight();
    else if (strip->getEntrySide() == GRailRoadNode::EntryEither && !station->getTrainSide())
        m_startPoint.x = outsideRight();
    setPosition(CVector3d(m_startPoint.x, m_startPoint.y, 0.0f));
    setVisible(true);
    // Joining the strip's list makes this train visible to the others' isTrackFree and updateTint
    // checks.
    strip->addTrain(this);
    m_onStrip = true;
    // Drawn now but counted only in StateStanding.
    m_standTime = randomInRange(m_config->ReleaseTimeoutRange.min, m_config->ReleaseTimeoutRange.max);
    applyRunState("ComingLeft", "ComingRight");
    station->onTrainAssigned(this);
    m_travelled = 0.0f;
    // update moves it to StateComingIn once isTrackFree holds.
    m_state = StateWaitingToEnter;
}

void GTrainNode::leave() {
    if (!m_strip || m_state == StateIdle || m_state == StateWaitingToLeave || m_state == StateLeaving)
        return;
    // Dropping the station here means update never calls onTrainLeft for a train that had not
    // arrived.
    if (m_state == StateWaitingToEnter || m_state == StateComingIn)
        m_station = nullptr;
    // The run restarts from the current place, so m_travelled reset to 0 measures from here, even
    // mid-entry.
    m_startPoint = CVector2d(getPosition().x, getPosition().y);
    m_endPoint = CVector2d(outsideLeft(), m_strip->getPosition().y);
    if (m_strip->getEntrySide() == GRailRoadNode::EntryRight)
        m_endPoint.x = outsideRight();
    else if (m_strip->getEntrySide() == GRailRoadNode::EntryEither && randomInRange(0, 1) == 1)
        m_endPoint.x = outsideRight();
    m_onStrip = true;
    m_travelled = 0.0f;
    m_state = StateWaitingToLeave;
}

// Only moving trains (coming in or leaving) heading the same way block. With another at x 200,
// width 120, margin 3, this is blocked for 77 < x < 323.
bool GTrainNode::isTrackFree() const {
    if (!m_strip)
        return true;
    const float x = getPosition().x;
    for (const GTrainNode* other : m_strip->getTrains()) {
        if (other == this || (other->m_state != StateComingIn && other->m_state != StateLeaving) ||
            other->getDirection() != getDirection())
            continue;
        const float otherX = other->getPosition().x;
        const float width = other->getBounds().x;
        if (x > otherX - width - TrackMargin && x < otherX + width + TrackMargin)
            return false;
    }
    return true;
}

// Unlike isTrackFree, any non-idle train counts here, waiting or standing ones included, with no
// margin.
void GTrainNode::updateTint() {
    bool overlapping = false;
    if (m_strip) {
        const float x = getPosition().x;
        for (const GTrainNode* other : m_strip->getTrains()) {
            if (other == this || other->m_state == StateIdle)
                continue;
            const float otherX = other->getPosition().x;
            const float width = other->getBounds().x;
            if (x > otherX - width && x < otherX + width) {
                overlapping = true;
                break;
            }
        }
    }
    const CColor tint(overlapping ? OverlapTint : PlainTint);
    // The tint is set only when it changes.
    if (getTintColor().value != tint.value)
        setTintColor(tint);
}

bool GTrainNode::update(uint32_t elapsed) {
    if (m_state != StateIdle)
        updateTint();
    switch (m_state) {
    case StateWaitingToEnter:
        if (isTrackFree())
            m_state = StateComingIn;
        break;
    case StateStanding: {
        // The sum is taken in 64 bits and saturated at INT32_MAX, so a long stand cannot wrap the
        // timer negative.
        const int64_t timer = int64_t(m_standTimer) + int64_t(elapsed);
        m_standTimer = int32_t(std::min<int64_t>(timer, INT32_MAX));
        // A stand time of 0 or below never ends the stand by itself; zeroing it makes the timed
        // leave fire once.
        if (m_standTime > 0 && m_standTimer > m_standTime) {
            m_standTime = 0;
            leave();
        }
        break;
    }
    case StateWaitingToLeave:
        if (isTrackFree()) {
            m_state = StateLeaving;
            applyRunState("LeavedLeft", "LeavedRight");
            // Null after a leave during entry, so only an arrived train reports its departure.
            if (m_station)
                m_station->onTrainLeft(this);
        }
        break;
    case StateComingIn:
    case StateLeaving:
        run(elapsed);
        break;
    default:
        break;
    }
    // The train always stays scheduled, idle or not.
    return true;
}

void GTrainNode::run(uint32_t elapsed) {
    // With velocity 60 and 16 ms elapsed, the train gains 60 × 16 × 0.001 = 0.96 units.
    m_travelled += float(getVelocity()) * float(elapsed) * kSecondsPerMillisecond;
    const CVector2d way = m_endPoint - m_startPoint;
    const float distance = way.length();
    bool finished = false;
    // The overshoot is clamped so the final place is exactly the end point.
    if (distance <= m_travelled) {
        m_travelled = distance;
        if (m_state == StateComingIn) {
            m_standTimer = 0;
            m_state = StateStanding;
            arrive();
        } else {
            // Gone beyond the picture: it waits unseen for its next call.
            m_state = StateIdle;
            finished = true;
            setVisible(false);
        }
    }
    CVector2d direction = way;
    // A zero-length run keeps the zero vector, leaving the train at its start point.
    if (distance > 0.0f)
        direction = way * (1.0f / distance);
    const CVector2d place = m_startPoint + direction * m_travelled;
    setPosition(CVector3d(place.x, place.y, place.y + getBounds().y + place.x * kTrainDepthPerX));
    markTransformDirty();
    // Once off the strip, the checks below no longer run.
    if (!m_onStrip || !m_strip)
        return;
    // A leaving train drops off the strip as soon as it is wholly beyond the level edge in its
    // direction, before its run ends.
    if (m_state == StateLeaving) {
        const bool outLeft = getDirection() < 0 && place.x + getBounds().x < 0.0f;
        const IWorldLevel* level = getLevelScene();
        const bool outRight = getDirection() > 0 && level && place.x > level->getLevelWidth();
        if (!outLeft && !outRight)
            return;
    } else if (!finished) {
        return;
    }
    // Off the level, or a run that ended inside it: either way the train is
    // no longer on the strip.
    m_onStrip = false;
    m_strip->removeTrain(this);
}

// The offers exist before the station is told of the arrival.
void GTrainNode::arrive() {
    applyRunState("ArrivedLeft", "ArrivedRight");
    createOffers();
    if (m_station)
        m_station->onTrainArrived(this);
}

// With price 12345 and rounder 5000 the result is 10000; 3000 rounds to 0 and is then raised to a
// floor of 1000.
int GTrainNode::roundPrice(int price, int rounder, int floor) {
    if (rounder > 0)
        price -= price % rounder;
    return std::max(price, floor);
}

int GTrainNode::rounder() const {
    const IWorldLevel* level = getLevelScene();
    const GlobalConfig* global = level ? level->getGlobalConfig() : nullptr;
    // 5000 when there is no level or no global config.
    return global ? global->RailRoadStationPricesRounder : DefaultPricesRounder;
}

void GTrainNode::pick(int count, int& first, int& second) {
    // With no generator both indices are 0 and stay equal; after 10 retries a duplicate is kept.
    first = int(nextRandom() % uint32_t(count));
    second = int(nextRandom() % uint32_t(count));
    for (int i = 0; i < kPickRetries && second == first; ++i)
        second = int(nextFastRandom() % uint32_t(count));
}

void GTrainNode::appendInOrder(const GTrainOffer& extra, const GTrainOffer& first, const GTrainOffer& second) {
    // 0 puts `extra` first, 1 in the middle, and 2 last. Nothing is cleared, so purchase and sale
    // triples accumulate.
    switch (nextFastRandom() % 3) {
    case 0:
        m_offers.push_back(extra);
        m_offers.push_back(first);
        m_offers.push_back(second);
        break;
    case 1:
        m_offers.push_back(first);
        m_offers.push_back(extra);
        m_offers.push_back(second);
        break;
    default:
        m_offers.push_back(first);
        m_offers.push_back(second);
        m_offers.push_back(extra);
        break;
    }
}

bool GTrainNode::getTrainOffer(int index, Offer& out) const {
    // On a false return `out` is left untouched.
    if (index < 0 || uint32_t(index) >= m_offers.size())
        return false;
    out = m_offers[uint32_t(index)];
    return true;
}

void GTrainNode::createOffers() {
    IWorldLevel* level = getLevelScene();
    const GObjectNode* townHall = level ? level->getTownHall() : nullptr;
    const RRStationItems* items = stationItems();
    // An early return keeps both the old offers and the old availability flags.
    if (!townHall || !items || !hasEnoughItems(*items))
        return;
    m_offers.clear();
    // Both flags start true, and each creator clears its own flag when its side stays closed.
    m_buyOffersAvailable = true;
    m_sellOffersAvailable = true;
    createPurchaseOffers(townHall->getMoney(), *items);
    createSaleOffers(townHall->getResource(nameIdMaterials()), townHall->getGold(), *items);
}

int GTrainNode::purchaseMoney(const RRStationItems& items) {
    if (!hasEnoughItems(items))
        return -1;
    // Half the town's Money buys materials, the other half gold: the train
    // brings goods only where that half reaches its first gold's dearest
    // price, which the dearest materials offer must reach too.
    const int firstGold = items.getList(RRStationItems::Gold)[0].moneyMaximum;
    // Materials must reach that price too: if the first gold's maximum is 800, the dearest
    // materials maximum must be at least 800, and the town needs 1600.
    if (items.getList(RRStationItems::Materials).back().moneyMaximum < firstGold)
        return -1;
    // Doubling is done in 64 bits so a huge maximum yields -1 instead of overflowing.
    const long long twice = 2LL * firstGold;
    return twice > INT_MAX ? -1 : int(twice);
}

int GTrainNode::saleMinimum(const RRStationItems& items, CName resource) {
    if (!hasEnoughItems(items))
        return -1;
    // Any resource other than these two gets -1.
    if (resource == nameIdMaterials())
        return items.getList(RRStationItems::SaleMaterials)[0].amount;
    if (resource == nameIdGold())
        return items.getList(RRStationItems::SaleGold)[0].amount;
    return -1;
}

const RRStationItems* GTrainNode::stationItems() const {
    const IWorldLevel* level = getLevelScene();
    const ObjectsConfiguration* objects = level ? level->getObjectsConfiguration() : nullptr;
    return objects ? objects->getStationItems() : nullptr;
}

int GTrainNode::getPurchaseMoney() const {
    const RRStationItems* items = stationItems();
    return items ? purchaseMoney(*items) : -1;
}

int GTrainNode::getSaleMinimum(CName resource) const {
    const RRStationItems* items = stationItems();
    return items ? saleMinimum(*items, resource) : -1;
}

void GTrainNode::createPurchaseOffers(int money, const RRStationItems& items) {
    const int needed = purchaseMoney(items);
    if (needed < 0 || money < needed) {
        m_buyOffersAvailable = false;
        return;
    }
    const CArray<GRRStationItem>& materials = items.getList(RRStationItems::Materials);
    const CArray<GRRStationItem>& gold = items.getList(RRStationItems::Gold);
    // Each half is capped at its list's dearest price: with Money 5000 and materials maxima 1000,
    // 2000, 3000, the budget is 2500, picking the 3000 item.
    const int budgetMaterials = std::min(money / 2, materials.back().moneyMaximum);
    const int budgetGold = std::min(money / 2, gold.back().moneyMaximum);
    const GRRStationItem& a = firstReaching(materials, budgetMaterials);
    const GRRStationItem& b = firstReaching(gold, budgetGold);
    const int r = rounder();
    auto price = [r](int value) { return roundPrice(value, r, MinimumPrice); };
    const CName wood = nameIdMaterials();
    // Candidates are: a full lot at a drawn price; a half lot at half a drawn price; and a half
    // lot at a full drawn price.
    const GTrainOffer candidates[3] = {
        makeOffer(false, wood, a.amount, price(drawPrice(a)), a.Template),
        makeOffer(false, wood, a.amount / 2, price(drawPrice(a) / 2), a.Template),
        makeOffer(false, wood, a.amount / 2, price(drawPrice(a)), a.Template),
    };
    // The gold offer is always one of the three purchase entries.
    const GTrainOffer extra = makeOffer(false, nameIdGold(), b.amount, price(drawPrice(b)), b.Template);
    int first = 0;
    int second = 0;
    pick(3, first, second);
    appendInOrder(extra, candidates[first], candidates[second]);
}

void GTrainNode::createSaleOffers(int materials, int gold, const RRStationItems& items) {
    const CArray<GRRStationItem>& saleMaterials = items.getList(RRStationItems::SaleMaterials);
    const CArray<GRRStationItem>& saleGold = items.getList(RRStationItems::SaleGold);
    // A side opens only for stock the town holds: at least one unit, and
    // the least lot of the side; the lots below never exceed the stock.
    const bool materialsOpen = materials >= std::max(saleMinimum(items, nameIdMaterials()), 1);
    const bool goldOpen = gold >= std::max(saleMinimum(items, nameIdGold()), 1);
    // Stock is cut to whole hundreds and held within the list's first and last amounts; the max
    // keeps clamp valid for a descending list. With 1234 stock and amounts 100..1000, m is 1000.
    const int m = std::clamp(materials - materials % kMaterialsLot, saleMaterials[0].amount,
                             std::max(saleMaterials[0].amount, saleMaterials.back().amount));
    const int g =
        std::clamp(gold - gold % kGoldLot, saleGold[0].amount, std::max(saleGold[0].amount, saleGold.back().amount));
    // The chosen amount is matched exactly; without a match, the last item's price and template
    // are used.
    const GRRStationItem& p = withAmount(saleMaterials, m);
    const GRRStationItem& q = withAmount(saleGold, g);
    const CName pTemplate = p.Template;
    const CName qTemplate = q.Template;
    const int r = rounder();
    const CName wood = nameIdMaterials();
    const CName coin = nameIdGold();
    if (materialsOpen && goldOpen) {
        auto price = [r](int value) { return roundPrice(value, r, MinimumPrice); };
        // The four candidates are: a full lot at full price, a full lot at half price, a half lot
        // at half price, and a half lot at a quarter.
        const GTrainOffer candidates[4] = {
            makeOffer(true, wood, m, price(drawPrice(p)), pTemplate),
            makeOffer(true, wood, m, price(drawPrice(p) / 2), pTemplate),
            makeOffer(true, wood, m / 2, price(drawPrice(p) / 2), pTemplate),
            makeOffer(true, wood, m / 2, price(drawPrice(p) / 4), pTemplate),
        };
        const GTrainOffer extra = makeOffer(true, coin, g, price(drawPrice(q)), qTemplate);
        int first = 0;
        int second = 0;
        pick(4, first, second);
        appendInOrder(extra, candidates[first], candidates[second]);
        return;
    }
    if (!materialsOpen && !goldOpen) {
        // No sale offers are appended, so only the purchase triple, if any, is in the list.
        m_sellOffersAvailable = false;
        return;
    }
    // One side only: its own offers, without the price floor.
    const bool ofMaterials = materialsOpen;
    const GRRStationItem& item = ofMaterials ? p : q;
    const int amount = ofMaterials ? m : g;
    const CName resource = ofMaterials ? wood : coin;
    const CName templateName = ofMaterials ? pTemplate : qTemplate;
    // Without the floor, prices can reach 0: a draw of 3000 halved is 1500, which rounds to 0 with
    // a rounder of 5000.
    auto price = [r](int value) { return roundPrice(value, r, INT32_MIN); };
    const GTrainOffer candidates[3] = {
        makeOffer(true, resource, amount, price(drawPrice(item) / 2), templateName),
        makeOffer(true, resource, amount / 2, price(drawPrice(item) / 2), templateName),
        makeOffer(true, resource, amount / 2, price(drawPrice(item) / 4), templateName),
    };
    // The fixed entry is the full amount at a full drawn price, while every candidate is
    // discounted or halved.
    const GTrainOffer extra = makeOffer(true, resource, amount, price(drawPrice(item)), templateName);
    int first = 0;
    int second = 0;
    pick(3, first, second);
    appendInOrder(extra, candidates[first], candidates[second]);
}
