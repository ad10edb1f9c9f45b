// The serve-area economy of a building place: who serves whom, the bonuses
// a served place sums, what serving earns and the workers the guests allow.
// The arithmetic itself is GServeEconomy's; this walks the level's places.

#include "game/config/GNumberText.h"
#include "game/config/LevelConfiguration.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/GServeEconomy.h"
#include "game/world/IWorldLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace building_parts;

GBuildingNode* GBuildingNode::placeAt(int index) const {
    IWorldLevel* level = getLevelScene();
    return level ? level->getPlace(index) : nullptr;
}

// Guard for the outward walks (getBuildingsInServeArea, getServedBuildings,
// overlapsOtherProvider): it needs a level, a place that takes part, a type and a place number of
// zero or more. Those callers then use the level without checking it again.
bool GBuildingNode::servesWith(const GBuildingConfig* type) const {
    return getLevelScene() && takesPart() && type && m_placeNumber >= 0;
}

// An active feature's own serve areas replace the type's, unless the feature asks for the parent
// building's areas. When no feature overrides them, the type's areas are used, so type must not be
// null then.
const CArray<ServeArea>& GBuildingNode::serveAreasInForce(const GBuildingConfig* type) const {
    const GActiveFeature* active = m_features->findActive();
    if (active && !active->UseServeAreaFromParentBuilding)
        return active->ServeAreas;
    return type->ServeAreas;
}

// Gives null for a kind outside 0 to ProviderKindCount - 1, for a serve name never recorded, and
// for a record released to null. Callers treat all three as "no provider".
GBuildingNode* GBuildingNode::getProvider(int kind, CName serveName) const {
    if (kind < 0 || kind >= ProviderKindCount)
        return nullptr;
    const auto found = m_providers[kind].find(serveName);
    return found == m_providers[kind].end() ? nullptr : found->value;
}

// The first provider recorded for a kind and serve name keeps the place. Any other place with that
// serve name is refused until the record is released.
bool GBuildingNode::acceptsProvider(int kind, CName serveName, const GBuildingNode* place) const {
    const GBuildingNode* provider = getProvider(kind, serveName);
    return !provider || provider == place;
}

// Claims each kind on each place in this one's areas, but only where that kind is still free.
// Example: two providers with the same ServeName cover one apartment; the first to claim holds
// every kind, and the second's claim leaves the records unchanged.
void GBuildingNode::claimServedBuildings() {
    CArray<GBuildingNode*> places;
    getBuildingsInServeArea(places, m_type.get());
    for (GBuildingNode* place : places) {
        for (int kind = 0; kind < ProviderKindCount; ++kind) {
            if (!place->getProvider(kind, m_type->ServeName))
                place->m_providers[kind][m_type->ServeName] = this;
        }
    }
}

void GBuildingNode::releaseServedBuildings() {
    // Every record naming this place goes, also where the areas in force
    // have changed since the claim (a feature ended): a stale record would
    // keep the place from every other provider.
    IWorldLevel* level = getLevelScene();
    const int count = level ? level->getPlaceCount() : 0;
    for (int i = 0; i < count; ++i) {
        GBuildingNode* place = placeAt(i);
        if (!place)
            continue;
        for (CMap<CName, GBuildingNode*>& providers : place->m_providers) {
            for (auto& entry : providers) {
                // The entry is set to null rather than erased; getProvider answers a null entry
                // the same as a missing one, so the place is free again.
                if (entry.value == this)
                    entry.value = nullptr;
            }
        }
    }
}

void GBuildingNode::getBuildingsInServeArea(CArray<GBuildingNode*>& out, const GBuildingConfig* type) const {
    // Cleared first, so a place that cannot serve gets an empty list, not the caller's old
    // contents.
    out.clear();
    IWorldLevel* level = getLevelScene();
    if (!servesWith(type))
        return;
    const CArray<ServeArea>& areas = serveAreasInForce(type);
    for (int i = 0; i < level->getPlaceCount(); ++i) {
        GBuildingNode* place = placeAt(i);
        if (!place || place == this || !place->takesPart() || place->m_placeNumber < 0)
            continue;
        // Coverage is measured from this place's number, with the target's OccupiedPlaces. The
        // indexOf check adds a place only once, even if the level returns it at more than one
        // index.
        if (serveAreasCover(areas, m_placeNumber, place->m_placeNumber, place->m_type->OccupiedPlaces) &&
            out.indexOf(place) < 0)
            out.push_back(place);
    }
}

// Inward sum, the reverse of getServeIncome: it walks every other place whose in-force areas cover
// this one and adds each area's bonuses to a tally keyed by area name. The tally's way of
// combining them is GServeEconomy's. Each bonus counts only where this place accepts the provider
// for that kind.
void GBuildingNode::sumServiceBonuses(bool preview, int& income, int& guests, int& happiness) const {
    using Tally = GServeEconomy::BonusTally;
    Tally tally;
    IWorldLevel* level = getLevelScene();
    const int count = level && m_placeNumber >= 0 ? level->getPlaceCount() : 0;
    for (int i = 0; i < count; ++i) {
        const GBuildingNode* place = placeAt(i);
        if (!place || place == this || !place->takesPart() || place->m_placeNumber < 0)
            continue;
        // In preview, each provider's planned type stands in for its current one, so the sum shows
        // what a planned build would give. A provider without a preview type is counted with its
        // current type.
        const GBuildingConfig* type = preview && place->m_previewType ? place->m_previewType : place->m_type.get();
        if (!type)
            continue;
        for (const ServeArea& area : place->serveAreasInForce(type)) {
            // The provider's number comes first: the area is tested from the provider's side,
            // against this place's footprint.
            if (!area.covers(place->m_placeNumber, m_placeNumber, m_type->OccupiedPlaces))
                continue;
            if (acceptsProvider(ProvidesIncomeBonus, type->ServeName, place))
                tally.add(Tally::Income, area.Name, area.getIncomeBonus(place));
            // An empty place earns a bonus but has no guests to gain or
            // please.
            if (m_type->Level <= 0)
                continue;
            if (acceptsProvider(ProvidesGuests, type->ServeName, place))
                tally.add(Tally::Guests, area.Name, area.getGuestsAddBonus(place));
            if (acceptsProvider(ProvidesHappiness, type->ServeName, place))
                tally.add(Tally::Happiness, area.Name, area.getHappinessBonus(place));
        }
    }
    income = tally.get(Tally::Income);
    guests = tally.get(Tally::Guests);
    happiness = tally.get(Tally::Happiness);
    // Only income gets the luckiness bonus, and only when a level configuration exists. Guests and
    // happiness are left as the tally gave them.
    if (const LevelConfiguration* configuration = getLevelConfiguration())
        income = addAmounts(income, GServeEconomy::luckinessBonus(m_luckinessType, configuration->IncomeBonus1,
                                                                  configuration->IncomeBonus2));
}

// Recomputes the income bonus live, not in preview, with upgradeIncomeBonus in place of the stored
// upgrade bonus. This lets getIncome price an upgrade before it is applied. A node without a type,
// or not taking part, answers its stored bonus. Kinds that are not served answer zero.
int GBuildingNode::incomeBonusWith(int upgradeIncomeBonus) const {
    if (!m_type)
        return m_incomeBonus;
    if (m_type->Kind != GBuildingType::Apartment && m_type->Kind != GBuildingType::BuildingPlace)
        return 0;
    if (!takesPart())
        return m_incomeBonus;
    int income = 0;
    int guests = 0;
    int happiness = 0;
    sumServiceBonuses(false, income, guests, happiness);
    return addAmounts(income, upgradeIncomeBonus);
}

void GBuildingNode::updateServiceBonuses() {
    if (!m_type)
        return;
    if (m_type->Kind != GBuildingType::Apartment && m_type->Kind != GBuildingType::BuildingPlace) {
        // Only apartments and empty places are served: a place built over
        // keeps no bonus of the empty place it was (incomeBonusWith answers
        // the same).
        setServiceBonuses(0, 0, 0);
        return;
    }
    // A place not taking part keeps the bonuses it last stored.
    if (!takesPart())
        return;
    int income = 0;
    int guests = 0;
    int happiness = 0;
    sumServiceBonuses(false, income, guests, happiness);
    // The stored income bonus includes the upgrade income bonus. Guests are stored without the
    // upgrade guests, because getGuests adds those itself.
    setServiceBonuses(addAmounts(income, m_upgradeIncomeBonus), guests, happiness);
    showServiceBonuses();
}

// Shows the preview sums, so the plate can differ from the stored bonuses while previews are set.
// The guests sum is computed but not shown here.
void GBuildingNode::showServiceBonuses() {
    if (!m_type || !takesPart() ||
        (m_type->Kind != GBuildingType::Apartment && m_type->Kind != GBuildingType::BuildingPlace))
        return;
    int income = 0;
    int guests = 0;
    int happiness = 0;
    sumServiceBonuses(true, income, guests, happiness);
    showIncomeBonus(income);
    showHappinessBonus(happiness);
    updateBonusText();
}

// Outward: it sums what serving earns from the places this one's in-force areas cover. A place
// counts only if it is reachable, has its required services, is idle, is undamaged and accepts
// this node as its ServeIncome provider.
void GBuildingNode::getServeIncome(GResourceMap& out, const GBuildingConfig* type) const {
    out.clear();
    IWorldLevel* level = getLevelScene();
    if (!type || !level || m_placeNumber < 0)
        return;
    const CArray<ServeArea>& areas = serveAreasInForce(type);
    GServeEconomy::ServeIncome income;
    for (int i = 0; i < level->getPlaceCount(); ++i) {
        const GBuildingNode* place = placeAt(i);
        if (!place || place == this || place->m_placeNumber < 0 || !place->m_reachable ||
            !place->hasRequiredServices() || place->m_taskKind != TaskNone || place->m_damageState != DamageNone)
            continue;
        for (const ServeArea& area : areas) {
            // There is no break: each area of this place that covers the same served place calls
            // addServed once.
            if (area.covers(m_placeNumber, place->m_placeNumber, place->m_type->OccupiedPlaces) &&
                place->acceptsProvider(ProvidesServeIncome, type->ServeName, this))
                income.addServed(place->getGuests(), area);
        }
    }
    // Both keys are written even when nothing is served, so readers find the keys present.
    out[nameIdMoney()] = income.getMoney();
    out[nameIdGold()] = income.getGold();
}

// An upgrade already applied yields zero from upgradeBonuses, so the stored bonus is used. A new
// income upgrade recomputes the bonus as if it were applied. A record of level zero or less earns
// nothing.
float GBuildingNode::getIncome(const GBuildingConfig* type, const GUniqUpgradeConfig* upgrade) const {
    const GBuildingConfig* record = type ? type : m_type.get();
    if (!record || record->Level <= 0)
        return 0.0f;
    GResourceMap serve;
    getServeIncome(serve, record);
    int upgradeIncome = 0;
    int upgradeGuests = 0;
    upgradeBonuses(upgrade, upgradeIncome, upgradeGuests);
    // An upgrade's income bonus counts as the level counts it once applied.
    const int bonus =
        upgradeIncome == 0 ? m_incomeBonus : incomeBonusWith(addAmounts(m_upgradeIncomeBonus, upgradeIncome));
    return GServeEconomy::dailyIncome(record->Income, bonus, serve[nameIdMoney()]);
}

int GBuildingNode::getIncomeGold(const GBuildingConfig* type) const {
    const GBuildingConfig* record = type ? type : m_type.get();
    if (!record || record->Level <= 0)
        return 0;
    GResourceMap serve;
    getServeIncome(serve, record);
    return GServeEconomy::dailyGold(record->IncomeGold, serve[nameIdGold()]);
}

// Uses the same filter as getServeIncome, but goes through getBuildingsInServeArea, so each served
// place adds its guests once, whatever number of areas cover it.
int GBuildingNode::getServedGuestsCount(const GBuildingConfig* type) const {
    CArray<GBuildingNode*> places;
    getBuildingsInServeArea(places, type);
    int guests = 0;
    for (const GBuildingNode* place : places) {
        if (place->m_reachable && place->hasRequiredServices() && place->m_taskKind == TaskNone &&
            place->m_damageState == DamageNone && place->acceptsProvider(ProvidesServeIncome, type->ServeName, this))
            guests = addAmounts(guests, place->getGuests());
    }
    return guests;
}

void GBuildingNode::getServedPlaces(CArray<IPlayBuilding*>& out, const GBuildingConfig* type) {
    CArray<GBuildingNode*> served;
    getServedBuildings(served, type);
    out.clear();
    for (GBuildingNode* place : served)
        out.push_back(place);
}

// Unlike the other walks, this one may list the place itself when its own areas cover it. It skips
// major offices, places not taking part, places held by another ServeIncome provider and places of
// the same type name. It also writes m_serveColor on each place it lists, which is why it is not
// const.
void GBuildingNode::getServedBuildings(CArray<GBuildingNode*>& out, const GBuildingConfig* type) {
    out.clear();
    IWorldLevel* level = getLevelScene();
    if (!servesWith(type))
        return;
    const CArray<ServeArea>& areas = serveAreasInForce(type);
    for (int i = 0; i < level->getPlaceCount(); ++i) {
        GBuildingNode* place = placeAt(i);
        if (!place || place->m_placeNumber < 0)
            continue;
        if (place != this &&
            (place->m_type->Kind == GBuildingType::MajorOffice || !place->takesPart() ||
             !place->acceptsProvider(ProvidesServeIncome, type->ServeName, this) || place->m_type->Name == type->Name))
            continue;
        for (const ServeArea& area : areas) {
            if (area.covers(m_placeNumber, place->m_placeNumber, place->m_type->OccupiedPlaces)) {
                out.push_back(place);
                place->m_serveColor = area.Color;
                // Only the first covering area gives the color, and the break keeps each place to
                // one entry.
                break;
            }
        }
    }
}

// Answers true at the first apartment or empty place, within the type's own ServeAreas, whose
// ServeIncome record names a different provider. Feature overrides of the areas are not consulted
// here.
bool GBuildingNode::overlapsOtherProvider(const GBuildingConfig* type) const {
    IWorldLevel* level = getLevelScene();
    if (!servesWith(type))
        return false;
    for (int i = 0; i < level->getPlaceCount(); ++i) {
        const GBuildingNode* place = placeAt(i);
        if (!place || place->m_placeNumber < 0 || !place->takesPart() ||
            (place->m_type->Kind != GBuildingType::Apartment && place->m_type->Kind != GBuildingType::BuildingPlace))
            continue;
        if (!serveAreasCover(type->ServeAreas, m_placeNumber, place->m_placeNumber, place->m_type->OccupiedPlaces))
            continue;
        const GBuildingNode* provider = place->getProvider(ProvidesServeIncome, type->ServeName);
        if (provider && provider != this)
            return true;
    }
    return false;
}

void GBuildingNode::updateRequiredServices() {
    // A type of level zero needs no services. Any other type needs a level and a provider covering
    // this place number.
    m_requiredServices =
        m_type && (m_type->Level == 0 || (getLevelScene() && isRequiredServiceProvided(m_placeNumber, m_type.get())));
    if (!m_licenseMarker)
        return;
    // A state is set only when the marker is not already in it, so repeated calls do not restart
    // the animation. An unreachable place without services leaves the marker as it is.
    if (m_requiredServices) {
        if (!isInState(m_licenseMarker, disappearState()))
            setNodeState(m_licenseMarker, disappearState());
    } else if (m_reachable) {
        m_licenseMarker->setVisible(true);
        if (!isInState(m_licenseMarker, appearState()))
            setNodeState(m_licenseMarker, appearState());
    }
}

// Worked out by GServeEconomy from the configuration's starting limit, its guests step and the
// guests the level has now. Without a configuration the answer is zero.
int GBuildingNode::getWorkersLimit() const {
    const LevelConfiguration* configuration = getLevelConfiguration();
    if (!configuration)
        return 0;
    return GServeEconomy::workersLimit(configuration->InitWorkersLimit, configuration->WorkersIncreaseGuestsStep,
                                       getLevelScene()->getLevelGuests());
}

// Goes the other way from getWorkersLimit: it gives the guests the level needs before count
// workers are allowed.
int GBuildingNode::getGuestsForWorkers(int count) const {
    const LevelConfiguration* configuration = getLevelConfiguration();
    if (!configuration)
        return 0;
    return GServeEconomy::guestsForWorkers(configuration->InitWorkersLimit, configuration->WorkersIncreaseGuestsStep,
                                           count);
}

void GBuildingNode::setServiceBonuses(int incomePercent, int guests, int happiness) {
    m_incomeBonus = incomePercent;
    m_guestsBonus = guests;
    m_happinessBonus = happiness;
}

// Takes a place number rather than this node's, so it can be asked about a spot before anything is
// built there. Other places count only if they are visible, enabled, idle and typed. Only their
// type's ServeAreas are looked at, and an area helps only if its name is in the required list and
// it covers the given footprint.
bool GBuildingNode::isRequiredServiceProvided(int place, const GBuildingConfig* type) const {
    if (!type || type->RequiredServeAreas.empty())
        return true;
    IWorldLevel* level = getLevelScene();
    if (!level)
        return false;
    for (int i = 0; i < level->getPlaceCount(); ++i) {
        const GBuildingNode* other = level->getPlace(i);
        if (!other || other->m_placeNumber == place || !other->isVisible() || !other->isEnabled() ||
            other->m_taskKind != TaskNone || !other->m_type)
            continue;
        for (const ServeArea& area : other->m_type->ServeAreas) {
            if (type->RequiredServeAreas.indexOf(area.Name) >= 0 &&
                area.covers(other->m_placeNumber, place, type->OccupiedPlaces))
                return true;
        }
    }
    return false;
}
