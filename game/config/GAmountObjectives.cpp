/*
 * Six objectives, each comparing one amount of the level, read through IObjectiveLevel, with a
 * Value taken from the objective's XML attributes. isComplete does the comparison, and
 * getProgressText shows "current/goal". getInfoText gives either the InfoStr attribute or a
 * dictionary text with the goal filled in, and the hint texts are fixed dictionary markers. Each
 * reader warns when Value is missing before it reads Value and the icon.
 */
#include "game/config/GAmountObjectives.h"

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CName.h"
#include "engine/core/CString.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/GNumberText.h"
#include "game/config/IObjectiveLevel.h"

#include <cmath>
#include <cstdint>

namespace {

// The names are built once, on the first call, and reused after that.
CName nameMoney() {
    static const CName name("Money");
    return name;
}

CName nameGold() {
    static const CName name("Gold");
    return name;
}

// The dictionary's text of `key` with `number` for its first marker.
CStringW formatKey(const char* key, const CStringW& number) {
    // Only the first marker gets a number; the other three are filled with empty text.
    return CEngineManagers::instance().getDictionary()->format(CString(key), number, CStringW(), CStringW(),
                                                               CStringW());
}

CStringW progress(const CStringW& current, const CStringW& goal) { return current + u"/" + goal; }

// Guests and extra guests may each be near the int limits.
int clampedSum(int a, int b) {
    // The sum is taken in 64 bits and clamped, so INT32_MAX guests plus 1 extra guest give
    // INT32_MAX rather than a wrapped negative count.
    const int64_t sum = int64_t(a) + int64_t(b);
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int(sum);
}

} // namespace

bool GObjectiveMoney::isComplete(const IObjectiveLevel& level) const {
    // The town hall's Money is compared as a float with the fractional goal, so a Value of 0 is
    // met at once.
    return Value <= float(level.getTownHallResource(nameMoney()));
}
CStringW GObjectiveMoney::getInfoText(bool) const { return InfoStr; }
CStringW GObjectiveMoney::getProgressText(const IObjectiveLevel& level) const {
    // The goal is made a whole number for display only; isComplete still compares the unrounded
    // Value.
    return progress(moneyText(level.getTownHallResource(nameMoney())), moneyText(wholeNumber(Value)));
}
CStringW GObjectiveMoney::getHintText() const { return CStringW(u"%GamePlay_CompleteHintMoney%"); }
void GObjectiveMoney::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    Value = readNumber(reader, "Value");
    InfoStr = reader.attribute("InfoStr");
    readIcon(reader);
}

bool GObjectiveGold::isComplete(const IObjectiveLevel& level) const {
    return Value <= float(level.getTownHallResource(nameGold()));
}
CStringW GObjectiveGold::getInfoText(bool) const { return InfoStr; }
CStringW GObjectiveGold::getProgressText(const IObjectiveLevel& level) const {
    return progress(groupedNumber(level.getTownHallResource(nameGold())), groupedNumber(wholeNumber(Value)));
}
CStringW GObjectiveGold::getHintText() const { return CStringW(u"%GamePlay_CompleteHintGold%"); }
void GObjectiveGold::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    Value = readNumber(reader, "Value");
    InfoStr = reader.attribute("InfoStr");
    readIcon(reader);
}

bool GObjectiveIncome::isComplete(const IObjectiveLevel& level) const { return Value <= level.getLevelIncome(); }
// There is no InfoStr here, unlike Money and Gold; full picks the longer dictionary key.
CStringW GObjectiveIncome::getInfoText(bool full) const {
    return formatKey(full ? "Obj_IncomeFull" : "Obj_Income", groupedNumber(wholeNumber(Value)));
}
CStringW GObjectiveIncome::getProgressText(const IObjectiveLevel& level) const {
    // The float income is rounded half up before display: 12.5 shows as 13, and 12.4 as 12.
    const int income = wholeNumber(std::floor(level.getLevelIncome() + 0.5f));
    return progress(moneyText(income), moneyText(wholeNumber(Value)));
}
CStringW GObjectiveIncome::getHintText() const { return CStringW(u"%GamePlay_CompleteHintIncome%"); }
// No InfoStr is read, since the info text comes from the dictionary.
void GObjectiveIncome::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    Value = readNumber(reader, "Value");
    readIcon(reader);
}

bool GObjectiveWorkers::isComplete(const IObjectiveLevel& level) const { return level.getTownHallWorkers() >= Value; }
CStringW GObjectiveWorkers::getInfoText(bool) const { return formatKey("Obj_Workers", plainNumber(Value)); }
CStringW GObjectiveWorkers::getProgressText(const IObjectiveLevel& level) const {
    return progress(plainNumber(level.getTownHallWorkers()), plainNumber(Value));
}
CStringW GObjectiveWorkers::getHintText() const { return CStringW(u"%GamePlay_CompleteHintWorkers%"); }
void GObjectiveWorkers::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    // Workers, guests and happiness read a whole number, as their level amounts are ints.
    Value = readWholeNumber(reader, "Value");
    readIcon(reader);
}

bool GObjectiveGuestsCount::isComplete(const IObjectiveLevel& level) const {
    // A level with 3 guests and 2 extra guests meets a Value of 5.
    return clampedSum(level.getLevelGuests(), level.getLevelExtraGuests()) >= Value;
}
CStringW GObjectiveGuestsCount::getInfoText(bool) const { return formatKey("Obj_HaveGuests", plainNumber(Value)); }
CStringW GObjectiveGuestsCount::getProgressText(const IObjectiveLevel& level) const {
    return progress(plainNumber(clampedSum(level.getLevelGuests(), level.getLevelExtraGuests())), plainNumber(Value));
}
CStringW GObjectiveGuestsCount::getHintText() const { return CStringW(u"%GamePlay_CompleteHintGuests%"); }
void GObjectiveGuestsCount::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    Value = readWholeNumber(reader, "Value");
    readIcon(reader);
}

bool GObjectiveHappiness::isComplete(const IObjectiveLevel& level) const { return level.getLevelHappiness() >= Value; }
CStringW GObjectiveHappiness::getInfoText(bool) const { return formatKey("Obj_Happiness", plainNumber(Value)); }
CStringW GObjectiveHappiness::getProgressText(const IObjectiveLevel& level) const {
    return progress(plainNumber(level.getLevelHappiness()), plainNumber(Value));
}
CStringW GObjectiveHappiness::getHintText() const { return CStringW(u"%GamePlay_CompleteHintHappiness%"); }
void GObjectiveHappiness::readFromXml(const CXmlStreamReader& reader) {
    warnWithoutValue(reader);
    Value = readWholeNumber(reader, "Value");
    readIcon(reader);
}
