/*
 * Keeps a building's active features, each with a distinct FeatureName, and lets at most one of
 * them be Active at a time. Each stored feature points back to this list through its owner
 * pointer, and clear and the destructor reset that pointer to null. Stops and updates run over
 * held copies of the handles, because a feature's messages may reach code that changes or releases
 * this list.
 */
#include "game/config/GActiveFeatureList.h"

#include <array>

// Features may outlive the list through other handles, so none may keep pointing at it.
GActiveFeatureList::~GActiveFeatureList() {
    for (CRefHandle<GActiveFeature>& feature : m_features)
        feature->m_owner = nullptr;
}

int GActiveFeatureList::add(GActiveFeature* feature) {
    if (!feature)
        return -1;
    // A name already held wins: the held feature's index is returned, and the new feature is
    // neither stored nor given this list as owner. With "A" and "B" held, adding another "B"
    // returns 1.
    for (uint32_t i = 0; i < m_features.size(); ++i) {
        if (m_features[i]->FeatureName == feature->FeatureName)
            return int(i);
    }
    feature->m_owner = this;
    m_features.push_back(CRefHandle<GActiveFeature>::share(feature));
    return int(m_features.size() - 1);
}

GActiveFeature* GActiveFeatureList::findActive() const {
    for (const CRefHandle<GActiveFeature>& feature : m_features) {
        if (feature->m_state == GActiveFeature::Active)
            return feature.get();
    }
    return nullptr;
}

void GActiveFeatureList::activate(uint32_t index) {
    GActiveFeature* feature = get(index);
    // Nothing happens while another feature is active, or while this one is active or recharging.
    if (!feature || findActive() || feature->m_state != GActiveFeature::Ready)
        return;
    feature->m_elapsed = 0;
    feature->m_state = GActiveFeature::Active;
    feature->postActivated();
}

void GActiveFeatureList::stopAll() {
    // Handlers may change the list: work on a copy.
    const CArray<CRefHandle<GActiveFeature>> features = m_features;
    for (const CRefHandle<GActiveFeature>& feature : features) {
        if (feature->m_state == GActiveFeature::Active) {
            feature->m_state = GActiveFeature::Recharging;
            feature->postRecharging();
        }
    }
}

void GActiveFeatureList::updateAll(uint32_t elapsed, bool force) {
    // An update may change the list or release it: the features of the
    // moment are held first, the few a building has on the stack.
    constexpr uint32_t kHeldOnStack = 8;
    const uint32_t count = m_features.size();
    // Up to eight handles go into a fixed array on the stack; with 3 features, held[0] to held[2]
    // are filled and the rest stay empty. More than eight are copied into a whole array.
    if (count <= kHeldOnStack) {
        std::array<CRefHandle<GActiveFeature>, kHeldOnStack> held;
        for (uint32_t i = 0; i < count; ++i)
            held[i] = m_features[i];
        for (uint32_t i = 0; i < count; ++i)
            held[i]->update(elapsed, force);
        return;
    }
    const CArray<CRefHandle<GActiveFeature>> features = m_features;
    for (const CRefHandle<GActiveFeature>& feature : features)
        feature->update(elapsed, force);
}

void GActiveFeatureList::rollAll() {
    for (const CRefHandle<GActiveFeature>& feature : m_features)
        feature->rollReward();
}

void GActiveFeatureList::copyFrom(const GActiveFeatureList& other) {
    if (&other == this)
        return;
    clear();
    for (const CRefHandle<GActiveFeature>& source : other.m_features) {
        CRefHandle<GActiveFeature> copy(source->clone());
        add(copy.get());
        // A clone of an active feature is set to recharging, so the copied list starts with none
        // active. A clone dropped as a duplicate name is not owned here, and it is released when
        // copy goes out of scope.
        if (copy->m_state == GActiveFeature::Active && copy->m_owner == this) {
            copy->m_state = GActiveFeature::Recharging;
            copy->postRecharging();
        }
    }
}

void GActiveFeatureList::clear() {
    // Active features are stopped first, while they are still in the list and still have this list
    // as owner.
    stopAll();
    CArray<CRefHandle<GActiveFeature>> features = std::move(m_features);
    m_features.clear();
    for (CRefHandle<GActiveFeature>& feature : features)
        feature->m_owner = nullptr;
}
