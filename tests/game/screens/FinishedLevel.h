/*
 * A level object for result-screen tests, built from a few numbers. The constructor writes a small
 * level XML holding the clock flag and one objectives group for each given time. It parses that
 * text into its own LevelConfiguration and keeps the per-group results in order. Every other query
 * of the play-level interface gives a fixed empty answer (zero, null, false or a no-op). A screen
 * reading it sees nothing beyond its configuration, number and results.
 */
#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/SceneNode.h"
#include "game/config/LevelConfiguration.h"
#include "game/world/IPlayLevel.h"
#include "tests/game/world/StillWorldLevel.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// A finished level as the result screen sees it: its number, groups of the
// given seconds each, the clock on or off, and the results the level kept;
// the rest answers as a level without places, town hall, clock or world would.
class FinishedLevel : public SceneNode, public StillWorldLevel {
public:
    // For example, FinishedLevel(4, {60, 60, 120}, {1, 0, 1}) writes <Level><IsClockOn
    // Value="true"/><Objectives>, then three ObjectivesGroup elements with Time 60, 60 and 120,
    // then closes both tags. Group and result counts are not checked against each other. An empty
    // group list gives an empty Objectives element.
    FinishedLevel(int number, std::initializer_list<int> groupSeconds, std::initializer_list<uint8_t> results,
                  bool clockOn = true)
        : SceneNode(CObjectName(), nullptr, nullptr), m_number(number), m_configuration(new LevelConfiguration()) {
        std::string xml = std::string("<Level><IsClockOn Value=\"") + (clockOn ? "true" : "false") + "\"/><Objectives>";
        for (int seconds : groupSeconds)
            xml += "<ObjectivesGroup Time=\"" + std::to_string(seconds) + "\"></ObjectivesGroup>";
        xml += "</Objectives></Level>";
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
        m_configuration->readFromXml(*reader);
        for (uint8_t result : results)
            m_results.push_back(result);
    }

    // Events sent to the level come back to this same object.
    CEventReceiver* getLevelReceiver() override { return this; }
    [[nodiscard]] LevelConfiguration* getLevelConfiguration() const override { return m_configuration.get(); }
    [[nodiscard]] ObjectsConfiguration* getObjectsConfiguration() const override { return nullptr; }
    [[nodiscard]] const GlobalConfig* getGlobalConfig() const override { return nullptr; }
    [[nodiscard]] int getLevelNumber() const override { return m_number; }
    [[nodiscard]] bool isLevelPaused() const override { return false; }
    [[nodiscard]] int getPlaceCount() const override { return 0; }
    [[nodiscard]] IPlayBuilding* getPlayPlace(int) const override { return nullptr; }
    [[nodiscard]] IPlayBuilding* getTownHallPlace() const override { return nullptr; }
    [[nodiscard]] IPlayTownHall* getPlayTownHall() const override { return nullptr; }
    void recalculate() override {}
    [[nodiscard]] IPlayBuilding* getFocusedBuilding() const override { return nullptr; }
    [[nodiscard]] float getLevelIncome() const override { return 0.0f; }
    [[nodiscard]] int getLevelGuests() const override { return 0; }
    [[nodiscard]] float getPossibleIncome() const override { return 0.0f; }
    [[nodiscard]] int getPossibleGuests() const override { return 0; }
    [[nodiscard]] int getHappinessTotal() const override { return 0; }
    [[nodiscard]] int getGroupIndex() const override { return 0; }
    [[nodiscard]] int getLevelTime() const override { return 0; }
    void setLevelTime(int) override {}
    [[nodiscard]] const IObjectiveLevel* getObjectivesView() const override { return nullptr; }
    // Returns the address of the member array, which is valid only while this object lives. With
    // no results given, it points to an empty array.
    [[nodiscard]] const CArray<uint8_t>* getGroupResults() const override { return &m_results; }
    [[nodiscard]] bool getStationArrival(const IPlayBuilding*, float&) const override { return false; }
    [[nodiscard]] int getOnRoadLocationCount() const override { return 0; }
    [[nodiscard]] IPlayBuilding* getOnRoadLocation(int) const override { return nullptr; }
    [[nodiscard]] int getOnRoadLocationState(const IPlayBuilding*) const override { return 0; }
    void setOnRoadLocationImpending(IPlayBuilding*, bool) override {}
    void findBlockingLocations(const IPlayBuilding*, CArray<IPlayBuilding*>&) const override {}
    [[nodiscard]] RoadBlocks getRoadBlocks() const override { return {}; }
    [[nodiscard]] const CStringW* getQuestCharacterText(const IPlayBuilding*) const override { return nullptr; }
    [[nodiscard]] int getQuestCharacterTime(const IPlayBuilding*) const override { return 3000; }
    void removeOnRoadLocation(const BaseNode*) override {}

protected:
    // The protected destructor keeps the object off the stack and out of a plain delete; tests
    // hold it through CRefHandle.
    ~FinishedLevel() override = default;

private:
    int m_number;
    CRefHandle<LevelConfiguration> m_configuration;
    CArray<uint8_t> m_results;
};
