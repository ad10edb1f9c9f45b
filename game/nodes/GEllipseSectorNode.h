/*
 * Declares the sector node, whose settings live in plain members with inline accessors and are
 * also reachable by name through private property accessors bound in its property table; render
 * fills m_vertices anew each time, and getVertices exposes that last fan.
 */
#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CColor.h"
#include "engine/scene/BaseNode.h"
#include "engine/video/BatchVertex.h"
#include "engine/video/Material.h"
#include "game/nodes/GSelfDrawnNode.h"

class CPropertyBag;

// A filled sector of the ellipse inscribed in the node's Bounds, from Angle1
// to Angle2 degrees (0 at the top, clockwise on the screen), in one colour
// without a texture: the income clock's face.
class GEllipseSectorNode : public GSelfDrawnNode<BaseNode> {
public:
    static constexpr int32_t TypeId = 2026;

    GEllipseSectorNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    // A new detached node (count 1) for the node factory.
    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    // True for its own type id and for 0, and for no other id.
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || id == 0; }

    [[nodiscard]] const CPropertyTable& getPropertyTable() const override;
    [[nodiscard]] static const CPropertyTable& propertyTable();
    void writeProperties(CPropertyBag& bag) const override;
    void readProperties(const CPropertyBag& bag) override;

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    void copyFrom(const BaseNode* source, BaseNode* sceneManager) override;

    void render(IGraphicsDriver* driver, const CRect* clip) override;

    [[nodiscard]] CColor getFillColor() const { return m_fillColor; }
    void setFillColor(CColor color) { m_fillColor = color; }
    [[nodiscard]] int getAngle1() const { return m_angle1; }
    void setAngle1(int degrees) { m_angle1 = degrees; }
    [[nodiscard]] int getAngle2() const { return m_angle2; }
    void setAngle2(int degrees) { m_angle2 = degrees; }
    [[nodiscard]] int getMaxVerticesCount() const { return m_maxVerticesCount; }
    void setMaxVerticesCount(int count) { m_maxVerticesCount = count; }
    // The fan built by the last render.
    [[nodiscard]] const CArray<BatchVertex>& getVertices() const { return m_vertices; }

protected:
    // Protected, so outside code cannot delete the node directly; create hands out a counted,
    // detached node.
    ~GEllipseSectorNode() override = default;

private:
    // Reached through the property table entries; each converts between property data and the
    // matching member.
    void setFillColorProperty(const CRefHandle<IPropertyData>& value);
    [[nodiscard]] CRefHandle<IPropertyData> getFillColorProperty() const;
    void setAngle1Property(const CRefHandle<IPropertyData>& value);
    [[nodiscard]] CRefHandle<IPropertyData> getAngle1Property() const;
    void setAngle2Property(const CRefHandle<IPropertyData>& value);
    [[nodiscard]] CRefHandle<IPropertyData> getAngle2Property() const;
    void setMaxVerticesCountProperty(const CRefHandle<IPropertyData>& value);
    [[nodiscard]] CRefHandle<IPropertyData> getMaxVerticesCountProperty() const;

    // The default fill, which writeProperties leaves out of files, as it does the 0, 360 and 32
    // below.
    CColor m_fillColor{0xFFFFFFFFu};
    int m_angle1 = 0;
    int m_angle2 = 360;
    int m_maxVerticesCount = 32;
    // Owned by the node and refilled by every render; empty until the first one.
    CArray<BatchVertex> m_vertices;
    // The flat colour material, set once in the constructor and used for every draw.
    Material m_material;
};
