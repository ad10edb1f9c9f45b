/*
 * Builds objectives by their Type name through a table of factory functions, one per kind. Also
 * implements the shared helpers the kinds use while reading their "Objective" element: the icon
 * path under IconFolder, an attribute presence test, and int and float attribute reads. The reads'
 * warnings name the value as "Objective <Type> <attribute>". create scans the table in order and
 * returns a new object, with its defaults, for the first exact match.
 */
#include "game/config/GObjective.h"

#include "engine/core/CLog.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"
#include "game/config/GAmountObjectives.h"
#include "game/config/GBuildingObjectives.h"

namespace {

// One instantiation per kind gives the table a plain function pointer that builds that kind with
// its defaults.
template <class T> std::unique_ptr<GObjective> make() { return std::make_unique<T>(); }

struct Kind {
    const char16_t* type;
    std::unique_ptr<GObjective> (*create)();
};

constexpr Kind kKinds[] = {
    {u"Money", make<GObjectiveMoney>},
    {u"Gold", make<GObjectiveGold>},
    {u"Income", make<GObjectiveIncome>},
    {u"Workers", make<GObjectiveWorkers>},
    {u"GuestsCount", make<GObjectiveGuestsCount>},
    {u"Happiness", make<GObjectiveHappiness>},
    {u"HaveTypedBuildingsCount", make<GObjectiveHaveTypedBuildingsCount>},
    {u"HaveEachTypeBuildingsCount", make<GObjectiveHaveEachTypeBuildingsCount>},
    {u"TypedHistoryActionsCount", make<GObjectiveTypedHistoryActionsCount>},
    {u"AllBuildingsHaveMinIncomeBonus", make<GObjectiveAllBuildingsHaveMinIncomeBonus>},
};

} // namespace

// Sets the kind's default icon; an empty name leaves m_iconPath as constructed.
GObjective::GObjective(const char16_t* iconName) { setIcon(CStringW(iconName)); }

GObjective::~GObjective() = default;

std::unique_ptr<GObjective> GObjective::create(const CStringW& type) {
    for (const Kind& kind : kKinds) {
        if (type == kind.type)
            return kind.create();
    }
    return nullptr;
}

void GObjective::setIcon(const CStringW& name) {
    if (!name.empty())
        m_iconPath = CStringW(IconFolder) + name;
}

bool GObjective::readIcon(const CXmlStreamReader& reader) {
    const CStringW& icon = reader.attribute("Icon");
    setIcon(icon);
    // Answers from the attribute's text, so an Icon attribute given empty counts as not given and
    // keeps the previous icon.
    return !icon.empty();
}

bool GObjective::hasAttribute(const CXmlStreamReader& reader, const char16_t* name) {
    // Compares names instead of reading the value, so an attribute that is present with an empty
    // value still counts.
    for (int i = 0; i < reader.attributeCount(); ++i) {
        if (reader.attributeName(i) == name)
            return true;
    }
    return false;
}

namespace {

// "Objective <Type> <attribute>", as the warning lines name a value.
CStringW objectiveValueName(const CXmlStreamReader& reader, const char* attribute) {
    return CStringW(u"Objective ") + reader.attribute("Type") + u" " + CStringW(CString(attribute));
}

} // namespace

int GObjective::readWholeNumber(const CXmlStreamReader& reader, const char* attribute) {
    return checkedAttributeInt(reader, attribute, 0, objectiveValueName(reader, attribute));
}

float GObjective::readNumber(const CXmlStreamReader& reader, const char* attribute, float fallback) {
    return checkedAttributeFloat(reader, attribute, fallback, objectiveValueName(reader, attribute));
}

void GObjective::warnWithoutValue(const CXmlStreamReader& reader) {
    if (!hasAttribute(reader, u"Value"))
        CLog::instance()->log(CStringW(u"Objective without a Value, its goal is 0: ") + reader.attribute("Type"),
                              CLog::Warning);
}
