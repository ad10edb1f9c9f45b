#include "game/config/LevelConfiguration.h"

#include "engine/core/CLog.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ConfigXml.h"

#include <cstdint>

namespace {

// A number of the level's settings and the range the game can work with;
// a value outside it comes from a damaged or hostile file.
struct LevelIntKey {
    const char16_t* name;
    int LevelConfiguration::*field;
    int min;
    int max;
};
struct FlagKey {
    const char16_t* name;
    bool LevelConfiguration::*field;
};

// Happiness is summed with every building's, income percents scale every
// building's income, and every worker is a walking node: the bounds keep the
// sums and the conversions of the level's money in range. A town whose
// workers may not number one could never hire one.
constexpr LevelIntKey kLevelIntKeys[] = {
    {u"InitHappiness", &LevelConfiguration::InitHappiness, -LevelConfiguration::MaxHappinessFromFile,
     LevelConfiguration::MaxHappinessFromFile},
    {u"InitWorkersCount", &LevelConfiguration::InitWorkersCount, 0, LevelConfiguration::MaxWorkersFromFile},
    {u"InitWorkersLimit", &LevelConfiguration::InitWorkersLimit, 1, LevelConfiguration::MaxWorkersFromFile},
    {u"IncomeBonus1", &LevelConfiguration::IncomeBonus1, -100, LevelConfiguration::MaxPercentFromFile},
    {u"IncomeBonus2", &LevelConfiguration::IncomeBonus2, -100, LevelConfiguration::MaxPercentFromFile},
    {u"AfterDestroyBonus", &LevelConfiguration::AfterDestroyBonus, 0, LevelConfiguration::MaxPercentFromFile},
};

// The setting's "Value" (0 when missing) held within [min, max], said when
// missing, limited or not written as a whole number.
int settingInt(const CXmlStreamReader& reader, const CStringW& name, int min = INT32_MIN, int max = INT32_MAX) {
    return checkedAttributeInt(reader, "Value", 0, name, min, max, AbsentAttribute::Told);
}

constexpr FlagKey kFlagKeys[] = {
    {u"IsRatingOn", &LevelConfiguration::IsRatingOn},
    {u"IsClockOn", &LevelConfiguration::IsClockOn},
    {u"IsBuildingLevelOn", &LevelConfiguration::IsBuildingLevelOn},
    {u"IsBuildingPlaceLuckinessOn", &LevelConfiguration::IsBuildingPlaceLuckinessOn},
    {u"NoBrokenBuildingsToCompleteLevel", &LevelConfiguration::NoBrokenBuildingsToCompleteLevel},
    {u"NoDirtyBuildingsToCompleteLevel", &LevelConfiguration::NoDirtyBuildingsToCompleteLevel},
};

// The offers of the town hall's worker list: count, price, delivery ms.
constexpr int kWorkerOffers[][3] = {
    {1, 50000, 5000},
    {2, 90000, 7000},
    {3, 125000, 10000},
    {4, 150000, 12000},
};

} // namespace

GWorkerOffer::~GWorkerOffer() = default;

LevelConfiguration::LevelConfiguration() : Modifiers(new LevelModifiers), m_randomEvents(new RandomEvents) {
    for (const auto& offer : kWorkerOffers)
        m_workerOffers.push_back(CRefHandle<GWorkerOffer>(new GWorkerOffer(offer[0], offer[1], offer[2])));
}

LevelConfiguration::~LevelConfiguration() {
    // Requests may still sit on a scheduler; they must not keep a receiver
    // that outlives nothing here.
    m_randomEvents->stopAll();
}

void LevelConfiguration::readFromXml(CXmlStreamReader& reader) {
    readConfigDocument(reader, u"Level", [this](CXmlStreamReader& r) { readSetting(r); });
    sumTotalTime();
}

void LevelConfiguration::readSetting(CXmlStreamReader& reader) {
    const CStringW& name = reader.nodeName();
    for (const LevelIntKey& key : kLevelIntKeys) {
        if (name == key.name) {
            this->*key.field = settingInt(reader, name, key.min, key.max);
            return;
        }
    }
    for (const FlagKey& key : kFlagKeys) {
        if (name == key.name) {
            this->*key.field = valueIsTrue(reader);
            return;
        }
    }
    if (name == u"Description") {
        Description = valueText(reader);
    } else if (name == u"DayLength") {
        // A day of no time would pay income on every tick.
        const int seconds = settingInt(reader, name);
        if (seconds >= 1)
            DayLength = seconds;
        else
            CLog::instance()->log(CStringW(u"Level setting below one second, passed over: ") + name, CLog::Warning);
    } else if (name == u"WorkersIncreaseGuestsStep") {
        WorkersIncreaseGuestsStep = settingInt(reader, name, 1);
    } else if (name == u"ForbiddenBuildings") {
        ForbiddenBuildings = valueNames(reader);
    } else if (name == u"InitResources") {
        readInitResources(reader);
    } else if (name == u"Objectives") {
        readObjectives(reader);
    } else if (name == u"LevelModifiers") {
        Modifiers->readFromXml(reader);
    } else if (name == u"RandomEvents") {
        m_randomEvents->readFromXml(reader);
    }
}

void LevelConfiguration::readObjectives(CXmlStreamReader& reader) {
    m_groups.clear();
    readChildElements(reader, u"Objectives", [this](CXmlStreamReader& r) {
        if (!(r.nodeName() == u"ObjectivesGroup"))
            return;
        CRefHandle<ObjectivesGroup> group(new ObjectivesGroup);
        // Seconds; in milliseconds they must still fit an int. A stage of
        // less time than anything takes to build could never be met in time.
        group->Time = checkedAttributeInt(r, "Time", 120, CStringW(u"ObjectivesGroup Time"), MinGroupSecondsFromFile,
                                          MaxGroupSecondsFromFile);
        group->Score = checkedAttributeInt(r, "Score", 1, CStringW(u"ObjectivesGroup Score"));
        group->Tutorial = r.attribute("Tutorial");
        group->readFromXml(r);
        m_groups.push_back(group);
    });
    sumTotalTime();
}

void LevelConfiguration::readInitResources(CXmlStreamReader& reader) {
    // A town that starts in debt, or owing goods, could never build; amounts
    // past the bound would only overflow the sums they join.
    readChildElements(reader, u"InitResources", [this](CXmlStreamReader& r) {
        InitResources[elementName(r)] =
            settingInt(r, CStringW(u"InitResources ") + r.nodeName(), 0, MaxResourceFromFile);
    });
}

int LevelConfiguration::getWorkersLimit(int guests) const {
    const int step = WorkersIncreaseGuestsStep < 1 ? 1 : WorkersIncreaseGuestsStep;
    const int64_t limit = int64_t(InitWorkersLimit) + guests / step;
    return limit > INT32_MAX ? INT32_MAX : limit < INT32_MIN ? INT32_MIN : int(limit);
}

int LevelConfiguration::getGuestsForWorkers(int workers) const {
    if (workers <= InitWorkersLimit)
        return 0;
    const int step = WorkersIncreaseGuestsStep < 1 ? 1 : WorkersIncreaseGuestsStep;
    const int64_t guests = (int64_t(workers) - InitWorkersLimit) * step;
    return guests > INT32_MAX ? INT32_MAX : int(guests);
}

void LevelConfiguration::sumTotalTime() {
    int64_t total = 0;
    for (const CRefHandle<ObjectivesGroup>& group : m_groups)
        total += group->Time;
    m_totalTime = total > INT32_MAX ? INT32_MAX : total < INT32_MIN ? INT32_MIN : int(total);
}
