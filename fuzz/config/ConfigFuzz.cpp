// Reads arbitrary bytes with every reader of the game's configuration files,
// then uses what they made the way the game does: lookups, modifier sums,
// serve-area tests, feature timers and copies, objectives and random-event
// timers. One row of kReaders per reader; a new configuration file adds its
// row.

#include "engine/core/CEventReceiver.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/config/ComicsConfiguration.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GlobalConfig.h"
#include "game/config/IGameBuilding.h"
#include "game/config/IGameLevel.h"
#include "game/config/IObjectiveLevel.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/TabsConfiguration.h"
#include "game/config/UpgradesConfiguration.h"

#include <cstddef>
#include <cstdint>

namespace {

// A level and a building with extreme amounts, so that rewards and recharge
// steps meet the edges of their arithmetic.
class FuzzLevel : public IGameLevel, public IGameBuilding {
public:
    CEventReceiver* getLevelReceiver() override { return nullptr; }
    LevelConfiguration* getLevelConfiguration() const override { return nullptr; }
    ObjectsConfiguration* getObjectsConfiguration() const override { return nullptr; }
    // Returns this object's own copy, so the assignment in useFeatures decides which modifier sums
    // the feature list reads.
    const GLevelModifierValues* getModifierValues() const override { return &values; }
    // 3.0e38 lies just under the largest float (about 3.4e38), so doubling it already gives
    // infinity.
    float getLevelIncome() const override { return 3.0e38f; }
    int getTownHallGold() const override { return 2147483647; }
    BaseNode* getBuildingNode() override { return nullptr; }
    bool isBusyWithTask() const override { return false; }
    bool isBroken() const override { return true; }
    // -2147483647 is one above the smallest int, so negating it still fits in an int.
    int getGoldIncome() const override { return -2147483647; }
    GLevelModifierValues values;
};

// Runs a copy of a building's feature list through one activation, four updates, a roll and a
// progress read. The level it uses carries the building's modifier sums.
void useFeatures(const GActiveFeatureList& features, const GLevelModifierValues& values) {
    FuzzLevel level;
    level.values = values;
    // A separate list, since features is const: activating, updating and clearing touch only the
    // copy. Level and building are set before copyFrom and activate.
    CRefHandle<GActiveFeatureList> copy(new GActiveFeatureList);
    copy->setLevel(&level);
    copy->setBuilding(&level);
    copy->copyFrom(features);
    copy->activate(0);
    // The times passed are 0, 25000, 50000 and 75000.
    for (int step = 0; step < 4; ++step)
        copy->updateAll(uint32_t(step) * 25000u, true);
    copy->rollAll();
    // Every entry left after rollAll is read, with size asked again on each pass.
    for (uint32_t i = 0; i < copy->size(); ++i)
        (void)copy->get(i)->getProgressRatio();
    // The list is cleared while level, a local it points to, is still alive.
    copy->clear();
}

// Uses one building record the way the game combines it: modifier sums, serve-area coverage at two
// points, each area's income bonus, and its features.
void useBuilding(const GBuildingConfig& building) {
    GLevelModifierValues values;
    // Modifiers may be null, so the sums are built only when it is set.
    if (building.Modifiers)
        building.Modifiers->applyAll(values);
    (void)serveAreasCover(building.ServeAreas, 7, 8, building.OccupiedPlaces);
    (void)serveAreasCover(building.ServeAreas, 0, 35, building.OccupiedPlaces);
    // A fresh FuzzLevel with default modifier values answers the income bonuses, apart from the
    // sums just built.
    FuzzLevel level;
    for (const ServeArea& area : building.ServeAreas)
        (void)area.getIncomeBonus(&level);
    // The sums built from Modifiers become the level's values inside useFeatures.
    useFeatures(*building.ActiveFeatures, values);
}

void readGlobalConfig(CXmlStreamReader& reader) {
    CRefHandle<GlobalConfig> config(new GlobalConfig);
    config->readFromXml(reader);
    // Asks for levels -1, 6, 13, 20, 27, 34, 41 and 48.
    for (int level = -1; level < 50; level += 7)
        (void)config->levelSettingStateName(level);
}

void readObjects(CXmlStreamReader& reader) {
    CRefHandle<ObjectsConfiguration> objects(new ObjectsConfiguration);
    objects->readFromXml(reader);
    // Each building read goes through useBuilding, then through an upgrade lookup by an empty name
    // and the building's type.
    for (const auto& entry : objects->getBuildings()) {
        useBuilding(*entry.value);
        (void)objects->findUniqUpgrade(CName(), entry.value->Type);
    }
    // Cleared only after the loop has finished with the entries it borrowed.
    objects->clear();
}

void readBuilding(CXmlStreamReader& reader) {
    // A lone record read from the reader's first node, as the building node
    // reads its own.
    CRefHandle<GBuildingConfig> building(new GBuildingConfig);
    building->readFromXml(reader);
    useBuilding(*building);
}

void readUpgrades(CXmlStreamReader& reader) {
    CRefHandle<UpgradesConfiguration> upgrades(new UpgradesConfiguration);
    upgrades->readFromXml(reader);
    GLevelModifierValues values;
    // Every upgrade adds into the same values, so the sums build up across all upgrades read.
    for (const auto& entry : upgrades->getUpgrades())
        entry.value->Modifiers->applyAll(values);
}

void readTabs(CXmlStreamReader& reader) {
    CRefHandle<TabsConfiguration> tabs(new TabsConfiguration);
    // Only the reading is exercised; nothing is looked up afterwards.
    tabs->readFromXml(reader);
}

void readComics(CXmlStreamReader& reader) {
    CRefHandle<ComicsConfiguration> comics(new ComicsConfiguration);
    comics->readFromXml(reader);
    (void)comics->find(5);
}

// A running level with a few places and actions for the objectives to count.
class FuzzObjectiveLevel : public IObjectiveLevel {
public:
    // Six places: odd indexes are named Place1 and even ones Place2. Task kinds run 0 to 5, damage
    // states alternate 0 and 1, and income bonuses run -20, -10, 0, 10, 20, 30. Then come nine
    // history records, kinds -1 to 7, each with the largest int.
    explicit FuzzObjectiveLevel(const GBuildingConfig* record) {
        for (int i = 0; i < 6; ++i) {
            GObjectivePlace& place = m_places[i];
            place.name = CName(i % 2 ? "Place1" : "Place2");
            place.taskKind = i;
            place.damageState = i & 1;
            // Only place 3 has no current record; its previous record is still set.
            place.current = i == 3 ? nullptr : record;
            place.previous = record;
            place.incomeBonus = float(i * 10 - 20);
        }
        for (int kind = -1; kind < 8; ++kind)
            m_history.push_back(GHistoryRecord{kind, record->Name, CName("Place1"), 2147483647});
    }
    int getTownHallResource(CName) const override { return 2147483647; }
    int getTownHallWorkers() const override { return -2147483647; }
    float getLevelIncome() const override { return -3.0e38f; }
    int getLevelGuests() const override { return 2147483647; }
    int getLevelExtraGuests() const override { return 2147483647; }
    int getLevelHappiness() const override { return 0; }
    uint32_t getPlaceCount() const override { return 6; }
    GObjectivePlace getPlace(uint32_t index) const override { return m_places[index]; }
    // Served guests equal the index, 0 to 5.
    int getServedGuests(uint32_t index) const override { return int(index); }
    const CArray<GHistoryRecord>& getHistory() const override { return m_history; }

private:
    GObjectivePlace m_places[6];
    CArray<GHistoryRecord> m_history;
};

// Takes every event and keeps none.
class FuzzReceiver : public CEventReceiver {
public:
    // Returns true for every event and neither stores nor reads it.
    bool handleEvent(CEvent*) override { return true; }
};

// Reads a level configuration, then drives its worker limits, objectives and random events with
// extreme values.
void readLevel(CXmlStreamReader& reader) {
    CRefHandle<LevelConfiguration> level(new LevelConfiguration);
    level->readFromXml(reader);
    (void)level->getWorkersLimit(2147483647);
    (void)level->getGuestsForWorkers(2147483647);

    // Objectives against apartments named after the first type they ask for.
    for (uint32_t g = 0; g < level->getGroupCount(); ++g) {
        ObjectivesGroup* group = level->getGroup(g);
        for (uint32_t i = 0; i < group->size(); ++i) {
            GObjective* objective = group->get(i);
            CRefHandle<GBuildingConfig> record(new GBuildingConfig);
            record->Kind = GBuildingType::Apartment;
            record->Level = 1;
            record->Name = CName("Cottage1");
            // record is declared before running, so it outlives the places and history that point
            // to it.
            const FuzzObjectiveLevel running(record.get());
            // reset comes before the queries, so each objective is asked from its starting state.
            objective->reset();
            (void)objective->isComplete(running);
            (void)objective->getInfoText(true);
            (void)objective->getProgressText(running);
            (void)objective->getHintText();
        }
    }

    // The requests as the level start runs them, then a few minutes of play
    // with a pause, and a stop.
    CRefHandle<CUpdateScheduler> scheduler(new CUpdateScheduler);
    CRefHandle<FuzzReceiver> receiver(new FuzzReceiver);
    RandomEvents* events = level->getRandomEvents();
    // Events are started before any pause is set. The receiver and scheduler handles live until
    // after stopAll.
    events->startAll(receiver.get(), scheduler.get());
    events->setAllPaused(false);
    for (int step = 0; step < 40; ++step) {
        // Each step is 5000 except step 20, which adds 4000000000. That is 294967295 short of the
        // largest uint32, so another 294967296 would wrap.
        scheduler->update(step == 20 ? 4000000000u : 5000u);
        // Pausing follows step 10's update and resuming follows step 12's, so the updates of steps
        // 11 and 12 run while paused.
        if (step == 10)
            events->setAllPaused(true);
        if (step == 12)
            events->setAllPaused(false);
    }
    // Each event is then moved 70000 forward directly, outside the scheduler.
    for (uint32_t i = 0; i < events->size(); ++i)
        events->get(i)->advance(70000);
    events->stopAll();
}

using ConfigReader = void (*)(CXmlStreamReader&);

// Each row gets its own reader over the same bytes, so the order here does not change what a
// reader sees.
constexpr ConfigReader kReaders[] = {
    readGlobalConfig, readObjects, readBuilding, readUpgrades, readTabs, readComics, readLevel,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Sets the log threshold one above CLog::User.
    CLog::instance()->setThreshold(CLog::User + 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (ConfigReader read : kReaders) {
        // A fresh reader for each row, so every reader starts at the first byte of the input.
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(data, size));
        read(*reader);
    }
    return 0;
}
