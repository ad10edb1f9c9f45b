#pragma once

#include "engine/core/CScheduledObject.h"
#include "engine/scene/BaseNode.h"

#include <cstdint>

class CPropertyBag;

// Carries its children around an ellipse centred on its own origin at a
// constant angular speed; draws nothing itself. Scheduled with its scene from
// the first time it is drawn until it goes.
class GEllipseMovableNode : public BaseNode, public CScheduledObject {
public:
    static constexpr int32_t TypeId = 2041;
    static constexpr uint32_t UpdateInterval = 30;

    GEllipseMovableNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    // A new detached node (count 1) for the node factory.
    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || id == 0; }

    [[nodiscard]] const CPropertyTable& getPropertyTable() const override;
    [[nodiscard]] static const CPropertyTable& propertyTable();
    void writeProperties(CPropertyBag& bag) const override;
    // Reads the keys present, then draws the start angle between
    // InitialAngleMin and InitialAngleMax (whole degrees, both included).
    void readProperties(const CPropertyBag& bag) override;

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    void copyFrom(const BaseNode* source, BaseNode* sceneManager) override;
    void registerForRendering(CArray<CRenderItem>& list) override;

    // Advances the angle by `elapsed` ms and moves every child to the
    // ellipse's point (each keeps its z). Always stays scheduled.
    bool update(uint32_t elapsed) override;

    [[nodiscard]] float getAngle() const { return m_angle; }
    void setAngle(float degrees) { m_angle = degrees; }
    void setEllipseSizeX(int32_t size) { m_ellipseSizeX = size; }
    void setEllipseSizeY(int32_t size) { m_ellipseSizeY = size; }
    void setAngularVelocity(int32_t degreesPerSecond) { m_angularVelocity = degreesPerSecond; }

protected:
    ~GEllipseMovableNode() override;

private:
    template <int32_t GEllipseMovableNode::*Field> void setIntProperty(const CRefHandle<IPropertyData>& value);
    template <int32_t GEllipseMovableNode::*Field> [[nodiscard]] CRefHandle<IPropertyData> getIntProperty() const;

    float m_angle = 0.0f;
    int32_t m_ellipseSizeX = 100;
    int32_t m_ellipseSizeY = 100;
    int32_t m_angularVelocity = 10;
    int32_t m_initialAngleMin = 0;
    int32_t m_initialAngleMax = 0;
};
