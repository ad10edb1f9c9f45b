/*
 * Objectives that count buildings on the level's places, or actions in its history, and compare
 * the count with a goal. Each counter walks the place snapshots that IObjectiveLevel hands out and
 * filters them by state, task and damage. It then picks the record a place counts under and
 * matches that record's Name and the place's name against BuildingTypes and PlaceNames, where an
 * empty filter matches everything. Progress texts show "count/goal", and the readers also set the
 * action verb text from the MustOwn and Exception attributes.
 */
#include "game/config/GBuildingObjectives.h"

#include "engine/core/CString.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GNumberText.h"
#include "game/config/IObjectiveLevel.h"

#include <cmath>
#include <vector>

namespace {

constexpr const char16_t* kActionOwn = u"%Briffings_Own%";
constexpr const char16_t* kActionBuild = u"%Briffings_Build%";

// An empty list means no restriction; otherwise the name must be in the list.
bool matches(const CArray<CName>& filter, CName name) { return filter.empty() || filter.indexOf(name) >= 0; }

bool isBuiltApartment(const GBuildingConfig* record) {
    // A Level 0 record stands for a place with nothing built yet, so it never counts.
    return record && record->Level > 0 && record->Kind == GBuildingType::Apartment;
}

// The record a place counts as built under: its current one, or the one
// before its task while it is being built or levelled up; null for a place
// being demolished, one without a record and an empty place.
const GBuildingConfig* builtRecord(const GObjectivePlace& place) {
    if (place.taskKind == GObjectivePlace::DestroyTask)
        return nullptr;
    const GBuildingConfig* record = place.taskKind == GObjectivePlace::BuildTask ? place.previous : place.current;
    return record && record->Level > 0 ? record : nullptr;
}

// "Exception" set to exactly "true" makes the verb "build", or the text of
// "ExceptionName" when given.
void readException(const CXmlStreamReader& reader, CStringW& action) {
    if (!(reader.attribute("Exception") == u"true"))
        return;
    action = kActionBuild;
    const CStringW& name = reader.attribute("ExceptionName");
    if (!name.empty())
        action = name;
}

// An empty "Icon" with building types shows the first type's own icon.
void iconFromFirstType(GObjective& objective, bool iconGiven, const CArray<CName>& types) {
    if (!iconGiven && !types.empty())
        objective.setIcon(CStringW(types[0].str()) + u".png");
}

CStringW buildingProgress(int current, int goal) { return plainNumber(current) + u"/" + plainNumber(goal); }

// Counts and goals summed or multiplied in 64 bits are clamped so they fit the int results and
// texts.
int clampCountToInt(int64_t n) { return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : int(n); }

} // namespace

// --- HaveTypedBuildingsCount

int GObjectiveHaveTypedBuildingsCount::count(const IObjectiveLevel& level, bool typed) const {
    // While MinIncomeBonus still holds the default that readFromXml gives when the attribute is
    // absent, there is no income minimum, and the served-guests check applies instead.
    const bool noMinimum = std::fabs(MinIncomeBonus - NoMinIncomeBonus) <= 0.000001f;
    int n = 0;
    for (uint32_t i = 0, places = level.getPlaceCount(); i < places; ++i) {
        const GObjectivePlace place = level.getPlace(i);
        // Hidden, disabled, unreachable or unserviced places never count, and neither do places
        // under repair or damaged ones.
        if (!place.visible || !place.enabled || !place.reachable || !place.hasRequiredServices ||
            place.taskKind == GObjectivePlace::RepairTask || place.damageState != 0)
            continue;
        const GBuildingConfig* record = place.current;
        if (noMinimum) {
            if (MinServedGuests > 0 && level.getServedGuests(i) < MinServedGuests)
                continue;
        } else if (MinIncomeBonus > place.incomeBonus && (isBuiltApartment(record) || !record || record->Level == 0)) {
            continue;
        }
        // Without a minimum, or with a type filter, the record before a build task counts and
        // places being demolished drop out; otherwise the current record is used as it stands.
        if (noMinimum || !BuildingTypes.empty())
            record = builtRecord(place);
        if (!record)
            continue;
        // The untyped count ignores BuildingTypes and counts apartments instead; it serves as the
        // goal when Value is -1.
        const bool typeMatches =
            typed ? matches(BuildingTypes, record->Name) : record->Kind == GBuildingType::Apartment;
        if (typeMatches && matches(PlaceNames, place.name))
            ++n;
    }
    return n;
}

bool GObjectiveHaveTypedBuildingsCount::isComplete(const IObjectiveLevel& level) const {
    // A Value of -1 asks that the matching buildings at least equal the apartments: with 5
    // apartments on the level, 5 typed buildings complete it.
    return count(level, true) >= (Value == -1 ? count(level, false) : Value);
}

CStringW GObjectiveHaveTypedBuildingsCount::getInfoText(bool) const { return InfoStr; }

CStringW GObjectiveHaveTypedBuildingsCount::getProgressText(const IObjectiveLevel& level) const {
    return buildingProgress(count(level, true), Value == -1 ? count(level, false) : Value);
}

void GObjectiveHaveTypedBuildingsCount::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    Value = readWholeNumber(reader, "Value");
    InfoStr = reader.attribute("InfoStr");
    BuildingTypes = attributeNames(reader, "BuildingTypes");
    PlaceNames = attributeNames(reader, "PlaceNames");
    // A missing attribute leaves the default, which count reads as no minimum.
    MinIncomeBonus = readNumber(reader, "MinIncomeBonus", NoMinIncomeBonus);
    MinServedGuests = readWholeNumber(reader, "MinServedGuests");
    // Only the exact text "true" sets MustOwn.
    MustOwn = reader.attribute("MustOwn") == u"true";
    m_actionText = MustOwn ? kActionOwn : kActionBuild;
    readException(reader, m_actionText);
    // readIcon reports whether an icon was given; without one, the first building type's name plus
    // ".png" is used.
    iconFromFirstType(*this, readIcon(reader), BuildingTypes);
}

// --- HaveEachTypeBuildingsCount

int GObjectiveHaveEachTypeBuildingsCount::count(const IObjectiveLevel& level) const {
    // With no types the count is 0 and so is the goal, so isComplete holds at once.
    if (BuildingTypes.empty())
        return 0;
    std::vector<int> counters(BuildingTypes.size(), 0);
    for (uint32_t i = 0, places = level.getPlaceCount(); i < places; ++i) {
        const GObjectivePlace place = level.getPlace(i);
        // Damage and repair exclude a place only when MustOwn is set.
        if (MustOwn && (place.taskKind == GObjectivePlace::RepairTask || place.damageState != 0))
            continue;
        const GBuildingConfig* record = builtRecord(place);
        if (!record)
            continue;
        const int64_t type = BuildingTypes.indexOf(record->Name);
        // Each type's counter stops at Value, so a surplus of one type cannot make up for another:
        // with Value 2 and types A and B, three A and one B give 2 + 1 = 3, short of the goal of
        // 4.
        if (type >= 0 && counters[size_t(type)] < Value)
            ++counters[size_t(type)];
    }
    int64_t sum = 0;
    for (int counter : counters)
        sum += counter;
    return clampCountToInt(sum);
}

bool GObjectiveHaveEachTypeBuildingsCount::isComplete(const IObjectiveLevel& level) const {
    // The goal is multiplied in 64 bits, so a large Value times many types cannot overflow.
    return int64_t(count(level)) >= int64_t(Value) * BuildingTypes.size();
}

CStringW GObjectiveHaveEachTypeBuildingsCount::getInfoText(bool) const { return InfoStr; }

CStringW GObjectiveHaveEachTypeBuildingsCount::getProgressText(const IObjectiveLevel& level) const {
    return buildingProgress(count(level), clampCountToInt(int64_t(Value) * BuildingTypes.size()));
}

void GObjectiveHaveEachTypeBuildingsCount::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    Value = readWholeNumber(reader, "Value");
    InfoStr = reader.attribute("InfoStr");
    BuildingTypes = attributeNames(reader, "BuildingTypes");
    MustOwn = reader.attribute("MustOwn") == u"true";
    m_actionText = MustOwn ? kActionOwn : kActionBuild;
    readIcon(reader);
}

// --- TypedHistoryActionsCount

GObjectiveTypedHistoryActionsCount::GObjectiveTypedHistoryActionsCount() : GObjective(u"TypedHistoryActionsCount.png") {
    // This default action text is built from IconFolder; readFromXml replaces it only for Build,
    // Destroy and UniqUpgrade.
    m_actionText = CStringW(IconFolder) + u"Action";
}

int GObjectiveTypedHistoryActionsCount::actionFromName(const CStringW& name) {
    static constexpr struct {
        const char16_t* name;
        int kind;
    } kActions[] = {
        {u"Build", GHistoryRecord::Build},
        {u"Destroy", GHistoryRecord::Destroy},
        {u"Repair", GHistoryRecord::Repair},
        {u"UniqUpgrade", GHistoryRecord::UniqUpgrade},
        {u"FeatureActivate", GHistoryRecord::FeatureActivate},
        {u"TakeOnRoadMaterials", GHistoryRecord::TakeOnRoadMaterials},
        {u"GoldSell", GHistoryRecord::GoldSell},
    };
    for (const auto& action : kActions) {
        if (name == action.name)
            return action.kind;
    }
    // Any name not in the table gives -1.
    return -1;
}

void GObjectiveTypedHistoryActionsCount::tally(const IObjectiveLevel& level, int& matchCount, int64_t& total) const {
    matchCount = 0;
    total = 0;
    for (const GHistoryRecord& record : level.getHistory()) {
        // A record counts when its kind is the objective's action and both name filters match; its
        // amount is added in 64 bits.
        if (record.kind == Action && matches(BuildingTypes, record.typeName) && matches(PlaceNames, record.placeName)) {
            ++matchCount;
            total += record.amount;
        }
    }
}

bool GObjectiveTypedHistoryActionsCount::isComplete(const IObjectiveLevel& level) const {
    int n = 0;
    int64_t total = 0;
    tally(level, n, total);
    // Both the count and the summed amount must reach their goals; with Amount 0 only the count
    // matters, as long as the summed amounts are not negative.
    return n >= Value && total >= Amount;
}

CStringW GObjectiveTypedHistoryActionsCount::getInfoText(bool) const { return InfoStr; }

CStringW GObjectiveTypedHistoryActionsCount::getProgressText(const IObjectiveLevel& level) const {
    int n = 0;
    int64_t total = 0;
    tally(level, n, total);
    // A positive Amount switches the progress to the summed amount: a total of 320 against an
    // Amount of 500 shows 320 and 500 with a slash between.
    if (Amount <= 0)
        return groupedNumber(n) + u"/" + plainNumber(Value);
    return groupedNumber(clampCountToInt(total)) + u"/" + plainNumber(Amount);
}

void GObjectiveTypedHistoryActionsCount::readFromXml(const CXmlStreamReader& reader) {
    // An amount alone is a goal of its own: the count may rightly be 0.
    if (!hasAttribute(reader, u"Amount"))
        warnWithoutValue(reader);
    Value = readWholeNumber(reader, "Value");
    Amount = readWholeNumber(reader, "Amount");
    InfoStr = reader.attribute("InfoStr");
    BuildingTypes = attributeNames(reader, "BuildingTypes");
    PlaceNames = attributeNames(reader, "PlaceNames");
    Action = actionFromName(reader.attribute("Action"));
    // Other actions keep the default action text set by the constructor.
    if (Action == GHistoryRecord::Build)
        m_actionText = kActionBuild;
    else if (Action == GHistoryRecord::Destroy)
        m_actionText = u"%Briffings_Destroy%";
    else if (Action == GHistoryRecord::UniqUpgrade)
        m_actionText = u"%Briffings_UniqUpgrade%";
    iconFromFirstType(*this, readIcon(reader), BuildingTypes);
}

// --- AllBuildingsHaveMinIncomeBonus

GObjectiveAllBuildingsHaveMinIncomeBonus::GObjectiveAllBuildingsHaveMinIncomeBonus()
    : GObjective(u"HaveTypedBuildingsCount.png") {}

int GObjectiveAllBuildingsHaveMinIncomeBonus::count(const IObjectiveLevel& level, bool strict) const {
    int n = 0;
    for (uint32_t i = 0, places = level.getPlaceCount(); i < places; ++i) {
        const GObjectivePlace place = level.getPlace(i);
        if (!place.visible || !place.enabled)
            continue;
        // During a build or a demolition, the record from before the task is the one that counts,
        // so a place being torn down still counts while its task runs.
        const bool beforeTask =
            place.taskKind == GObjectivePlace::DestroyTask || place.taskKind == GObjectivePlace::BuildTask;
        const GBuildingConfig* record = beforeTask ? place.previous : place.current;
        if (!isBuiltApartment(record))
            continue;
        // The strict count also needs no task, no damage and a bonus of at least MinIncomeBonus; a
        // bonus that fails the comparison, NaN included, is left out.
        if (strict && (place.taskKind != GObjectivePlace::NoTask || place.damageState != 0 ||
                       !(place.incomeBonus >= MinIncomeBonus)))
            continue;
        if (matches(BuildingTypes, record->Name) && matches(PlaceNames, place.name))
            ++n;
    }
    return n;
}

bool GObjectiveAllBuildingsHaveMinIncomeBonus::isComplete(const IObjectiveLevel& level) const {
    // Every built apartment passing the filters must meet the minimum, so a level with none of
    // them is complete at once.
    return count(level, true) >= count(level, false);
}

CStringW GObjectiveAllBuildingsHaveMinIncomeBonus::getInfoText(bool) const { return InfoStr; }

CStringW GObjectiveAllBuildingsHaveMinIncomeBonus::getProgressText(const IObjectiveLevel& level) const {
    return buildingProgress(count(level, true), count(level, false));
}

void GObjectiveAllBuildingsHaveMinIncomeBonus::readFromXml(const CXmlStreamReader& reader) {
    // No Value is read and no missing-Value warning is given: the goal is the count of all
    // matching apartments.
    InfoStr = reader.attribute("InfoStr");
    BuildingTypes = attributeNames(reader, "BuildingTypes");
    PlaceNames = attributeNames(reader, "PlaceNames");
    MinIncomeBonus = readNumber(reader, "MinIncomeBonus");
    m_actionText = kActionOwn;
    readException(reader, m_actionText);
    readIcon(reader);
}
