#pragma once

#include "engine/core/CRefHandle.h"
#include "engine/scene/CNodeEvent.h"
#include "engine/scene/ControlNode.h"

#include <cstdint>

// An edit field turned a typed character away because its text is as long as
// it may be: posted to the field's parent, so the screen can tell the player
// why nothing was typed.
class CEventTextFull : public CNodeEvent {
public:
    static constexpr int32_t TypeId = 84;

    // The event keeps the field alive until it has been delivered.
    explicit CEventTextFull(ControlNode* field) : m_field(CRefHandle<ControlNode>::share(field)) {}

    [[nodiscard]] int32_t getType() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || CNodeEvent::isKindOf(id); }

    [[nodiscard]] ControlNode* getField() const { return m_field.get(); }

protected:
    ~CEventTextFull() override = default;

private:
    CRefHandle<ControlNode> m_field;
};
