/*
 * Implements level modifiers in three steps. create matches a type name against
 * kLevelModifierKinds and makes a modifier of that row's index. readFromXml then fills in its
 * value. apply writes the value into a GLevelModifierValues block through the row's member
 * pointer.
 */
#include "game/config/GLevelModifier.h"

#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"
#include "game/config/GLevelModifierValues.h"

GLevelModifier::~GLevelModifier() = default;

GLevelModifier* GLevelModifier::create(const CStringW& typeName) {
    for (int kind = 0; kind < kLevelModifierKindCount; ++kind) {
        if (typeName == kLevelModifierKinds[kind].name)
            return new GLevelModifier(Kind(kind));
    }
    return nullptr;
}

const char16_t* GLevelModifier::kindName(Kind kind) {
    return kind < kLevelModifierKindCount ? kLevelModifierKinds[kind].name : u"";
}

void GLevelModifier::apply(GLevelModifierValues& values) const {
    // A kind past the table can come in through the public constructor; it changes nothing.
    if (m_kind >= kLevelModifierKindCount)
        return;
    const GLevelModifierKind& kind = kLevelModifierKinds[m_kind];
    switch (kind.how) {
    case GLevelModifierKind::Factor:
        values.*kind.number *= m_value;
        break;
    case GLevelModifierKind::Term:
        values.*kind.number += m_value;
        break;
    case GLevelModifierKind::Flag:
        // For example, Value 0.5 sets the flag, while 0 or -1 clears it.
        values.*kind.flag = m_value > 0.0f;
        break;
    }
}

void GLevelModifier::readFromXml(const CXmlStreamReader& reader) {
    // The warning label is "Modifier " followed by the element's Type, e.g. "Modifier GoldM".
    m_value = checkedAttributeFloat(reader, "Value", 0.0f, CStringW(u"Modifier ") + reader.attribute("Type"),
                                    AbsentAttribute::Told);
}
