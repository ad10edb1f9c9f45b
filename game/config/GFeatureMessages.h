/*
 * Declares the building messages sent about an active feature of a building. A shared base keeps a
 * counted handle to the feature, and three kinds add only the type id that getType returns. Each
 * kind is built from a building node and a feature. The base passes the building on to
 * GBuildingMessage and shares the feature into its own handle. All destructors are protected, so
 * outside code cannot destroy a message directly.
 */
#pragma once

#include "engine/core/CRefHandle.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GWorldMessages.h"

#include <cstdint>

// The common part of the messages about an active feature of a building.
class GFeatureMessage : public GBuildingMessage {
protected:
    GFeatureMessage(BaseNode* building, GActiveFeature* feature)
        : GBuildingMessage(building), m_feature(CRefHandle<GActiveFeature>::share(feature)) {}
    ~GFeatureMessage() override;

private:
    CRefHandle<GActiveFeature> m_feature;
};

// 4117: a feature became active.
class GFeatureActivatedMessage : public GFeatureMessage {
public:
    // Usable without an instance, to compare against the type a received message reports.
    static constexpr int32_t TypeId = 4117;
    GFeatureActivatedMessage(BaseNode* building, GActiveFeature* feature) : GFeatureMessage(building, feature) {}
    [[nodiscard]] int32_t getType() const override { return TypeId; }

protected:
    ~GFeatureActivatedMessage() override;
};

// 4118: a feature started recharging.
class GFeatureRechargingMessage : public GFeatureMessage {
public:
    static constexpr int32_t TypeId = 4118;
    GFeatureRechargingMessage(BaseNode* building, GActiveFeature* feature) : GFeatureMessage(building, feature) {}
    [[nodiscard]] int32_t getType() const override { return TypeId; }

protected:
    ~GFeatureRechargingMessage() override;
};

// 4120: a feature finished recharging and is ready.
class GFeatureReadyMessage : public GFeatureMessage {
public:
    static constexpr int32_t TypeId = 4120;
    GFeatureReadyMessage(BaseNode* building, GActiveFeature* feature) : GFeatureMessage(building, feature) {}
    [[nodiscard]] int32_t getType() const override { return TypeId; }

protected:
    ~GFeatureReadyMessage() override;
};
