#pragma once

#include "engine/core/CRefCounted.h"

#include <cstdint>

class CStringW;
class CXmlStreamReader;
struct GLevelModifierValues;

// One change of one level-wide value (a row of GLevelModifierValues), read
// from a "Modifier" element: its Type names the value, its Value the factor,
// term or flag. Its kind is its row in kLevelModifierKinds.
class GLevelModifier : public CRefCounted {
public:
    using Kind = uint8_t;

    explicit GLevelModifier(Kind kind, float value = 0.0f) : m_kind(kind), m_value(value) {}

    // A new modifier (count 1, value 0) of the kind whose value name equals
    // `typeName` exactly, or null for any other name.
    [[nodiscard]] static GLevelModifier* create(const CStringW& typeName);
    // The value name of `kind` ("WorkerPriceM" ...); empty past the last.
    [[nodiscard]] static const char16_t* kindName(Kind kind);

    // Applies its value as its kind's row says: multiplied into a factor,
    // added to a term, or a flag set to (value > 0).
    void apply(GLevelModifierValues& values) const;
    // Takes the attribute "Value" of the current element (0.0 when missing).
    void readFromXml(const CXmlStreamReader& reader);

    [[nodiscard]] Kind getKind() const { return m_kind; }
    [[nodiscard]] float getValue() const { return m_value; }
    void setValue(float value) { m_value = value; }

protected:
    ~GLevelModifier() override;

private:
    Kind m_kind;
    float m_value;
};

// The spelling the level scene uses for the tutorial's modifier requests.
[[nodiscard]] inline GLevelModifier* createLevelModifier(const CStringW& typeName) {
    return GLevelModifier::create(typeName);
}
