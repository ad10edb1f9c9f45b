/*
 * A feature of one of three kinds whose settings come from an ActiveFeature element and whose
 * state update moves along. While Active, update counts elapsed time toward DurationTime and
 * scales it into progress toward RechargeTime. At the end it turns Recharging, counts progress
 * down to 0, turns Ready, and posts a message to the level at each of these turns. The base amount
 * for shares comes from the owner: the building's gold income, the town hall's gold or the level
 * income, by kind. rollReward and getDescription take a share of that base.
 */
#include "game/config/GActiveFeature.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CString.h"
#include "engine/core/NumberText.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GFeatureMessages.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/IGameBuilding.h"
#include "game/config/IGameLevel.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Indexed by Kind: create turns a name's position into the kind, and ProducedResources is read
// only from the child with this kind's name.
constexpr const char16_t* kKindNames[] = {u"GoldPercent", u"IncomePercent", u"IncomeGoldPercent"};

// A DurationTime the file leaves at 0 or below: one day.
constexpr int kEndlessDuration = 86400000;

// Holds a 64-bit sum within int, so elapsed time added in update stops at INT_MAX rather than
// wrapping.
int clampToInt(int64_t value) { return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// floor(base x share + 0.5), at least 1.
int shareOf(float base, float share) { return std::max(1, truncateToInt(std::floor(base * share + 0.5f))); }

} // namespace

GActiveFeature::~GActiveFeature() = default;

// Compared exactly; an unknown kind name gives nullptr.
GActiveFeature* GActiveFeature::create(const CStringW& kindName) {
    for (int kind = 0; kind < int(std::size(kKindNames)); ++kind) {
        if (kindName == kKindNames[kind])
            return new GActiveFeature(Kind(kind));
    }
    return nullptr;
}

bool GActiveFeature::readFromXml(CXmlStreamReader& reader) {
    // Answers false when the document ends before </ActiveFeature>; unknown children are passed
    // over.
    return readChildElements(reader, u"ActiveFeature", [this](CXmlStreamReader& r) {
        const CStringW& name = r.nodeName();
        if (name == u"FeatureName") {
            FeatureName = valueName(r);
        } else if (name == u"DurationTime") {
            DurationTime = valueInt(r);
            // A missing DurationTime reads as 0 and so also becomes one day.
            if (DurationTime < 1)
                DurationTime = kEndlessDuration;
        } else if (name == u"RechargeTime") {
            // A missing or non-positive RechargeTime becomes 1; m_progress follows the last
            // RechargeTime read.
            RechargeTime = std::max(1, valueInt(r));
            // A feature from the configuration starts recharging in full.
            m_progress = RechargeTime;
        } else if (name == u"Workers") {
            Workers = std::max(1, valueInt(r));
        } else if (name == u"RequiredResources") {
            readChildElements(r, u"RequiredResources", [this](CXmlStreamReader& child) {
                // A resource named twice keeps its last amount.
                RequiredResources[elementName(child)] = valueInt(child);
            });
        } else if (name == u"ProducedResources") {
            readChildElements(r, u"ProducedResources", [this](CXmlStreamReader& child) {
                // Other kinds' entries are passed over; a repeated entry of this kind overwrites
                // the range.
                if (child.nodeName() == kKindNames[m_kind])
                    m_shareRange = valueFloatRange(child);
            });
        } else if (name == u"ServeArea") {
            ServeAreas.push_back(ServeArea());
            ServeAreas.back().readFromXml(r, u"ServeArea");
        } else if (name == u"UseServeAreaFromParentBuilding") {
            UseServeAreaFromParentBuilding = valueIsTrue(r);
        } else if (name == u"LevelModifiers") {
            // A second LevelModifiers element replaces the first.
            Modifiers.reset(new LevelModifiers);
            Modifiers->readFromXml(r);
        }
    });
}

// m_owner is not copied; all settings and the running state are.
GActiveFeature* GActiveFeature::clone() const {
    GActiveFeature* copy = new GActiveFeature(m_kind);
    copy->Workers = Workers;
    copy->RequiredResources = RequiredResources;
    copy->ServeAreas = ServeAreas;
    copy->UseServeAreaFromParentBuilding = UseServeAreaFromParentBuilding;
    copy->Modifiers = Modifiers;
    copy->FeatureName = FeatureName;
    copy->DurationTime = DurationTime;
    copy->RechargeTime = RechargeTime;
    copy->m_reward = m_reward;
    copy->m_elapsed = m_elapsed;
    copy->m_progress = m_progress;
    copy->m_state = m_state;
    copy->m_shareRange = m_shareRange;
    return copy;
}

// False, with amount untouched, when the owner, its building (IncomeGoldPercent) or its level is
// missing.
bool GActiveFeature::baseAmount(float& amount) const {
    if (!m_owner)
        return false;
    if (m_kind == IncomeGoldPercent) {
        if (!m_owner->getBuilding())
            return false;
        amount = float(m_owner->getBuilding()->getGoldIncome());
        return true;
    }
    const IGameLevel* level = m_owner->getLevel();
    if (!level)
        return false;
    amount = m_kind == GoldPercent ? float(level->getTownHallGold()) : level->getLevelIncome();
    return true;
}

void GActiveFeature::update(uint32_t elapsed, bool force) {
    if (!force) {
        float amount = 0.0f;
        const float threshold = m_kind == IncomePercent ? 0.1f : 0.0f;
        // Without force, time runs only while the base is known and above 0, or above 0.1 for
        // IncomePercent.
        if (!baseAmount(amount) || !(amount > threshold))
            return;
    }
    if (m_state == Active) {
        m_elapsed = clampToInt(int64_t(m_elapsed) + elapsed);
        if (m_elapsed < DurationTime) {
            // 64 bits: with a day-long DurationTime the product passes 32.
            m_progress = DurationTime > 0 ? int(int64_t(m_elapsed) * RechargeTime / DurationTime) : RechargeTime;
            return;
        }
        // A handler may release the list and this feature with it.
        const CRefHandle<GActiveFeature> keep = CRefHandle<GActiveFeature>::share(this);
        // Recharging starts full and counts down to 0; the state is set before the message, so a
        // handler sees it recharging.
        m_progress = RechargeTime;
        m_elapsed = 0;
        m_state = Recharging;
        postRecharging();
    } else if (m_state == Recharging) {
        int64_t step = elapsed;
        const IGameLevel* level = m_owner ? m_owner->getLevel() : nullptr;
        if (const GLevelModifierValues* values = level ? level->getModifierValues() : nullptr) {
            // The level's multiplier scales the step, 100 at 0.5 taking 50; a scaled step below 1
            // leaves the plain elapsed time.
            const int scaled = truncateToInt(float(elapsed) * values->ActiveFeatureRechargingTimeM);
            if (scaled >= 1)
                step = scaled;
        }
        // Reckoned in 64 bits; a left of 0 or below ends recharging.
        const int64_t left = int64_t(m_progress) - step;
        if (left > 0) {
            m_progress = int(left);
            return;
        }
        m_progress = 0;
        m_state = Ready;
        postReady();
    }
}

// Replaces the money reward for IncomePercent, gold otherwise; base 2000 with share 0.05 gives
// floor(100.5) = 100. Without a base the reward stays.
void GActiveFeature::rollReward() {
    float base = 0.0f;
    if (!baseAmount(base))
        return;
    const float share = drawFromRange(m_shareRange);
    m_reward[m_kind == IncomePercent ? nameIdMoney() : nameIdGold()] = shareOf(base, share);
}

CStringW GActiveFeature::getDescription() const {
    float base = 0.0f;
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    if (m_kind == IncomePercent || !dictionary || !baseAmount(base))
        return CStringW();
    // The middle of the share range: base 1000 with range 0.1 to 0.3 shows 200.
    const int amount = shareOf(base, m_shareRange.min + (m_shareRange.max - m_shareRange.min) * 0.5f);
    return dictionary->format(CString("GamePlay_Gold"), CStringW(amount), CStringW(), CStringW(), CStringW());
}

float GActiveFeature::getProgressRatio() const {
    float ratio = 0.0f;
    // Active shows time spent; Recharging shows what is left, going from 1 down to 0; any other
    // state 0.
    if (m_state == Active && DurationTime > 0)
        ratio = float(m_elapsed) / float(DurationTime);
    else if (m_state == Recharging && RechargeTime > 0)
        ratio = float(m_progress) / float(RechargeTime);
    return std::clamp(ratio, 0.0f, 1.0f);
}

template <class Message> void GActiveFeature::post() {
    // Nothing is sent without owner, level and building.
    if (!m_owner || !m_owner->getLevel() || !m_owner->getBuilding())
        return;
    // Keeps this feature alive should a handler clear the list.
    const CRefHandle<GActiveFeature> keep = CRefHandle<GActiveFeature>::share(this);
    const CRefHandle<Message> message(new Message(m_owner->getBuilding()->getBuildingNode(), this));
    sendToLevel(m_owner->getLevel()->getLevelReceiver(), message.get());
}

void GActiveFeature::postActivated() { post<GFeatureActivatedMessage>(); }
void GActiveFeature::postRecharging() { post<GFeatureRechargingMessage>(); }
void GActiveFeature::postReady() { post<GFeatureReadyMessage>(); }
