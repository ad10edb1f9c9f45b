#pragma once

#include "engine/core/CArray.h"
#include "game/world/IPlayLevel.h"

class BaseNode;
class CUpdateScheduler;
class LevelConfiguration;
class ObjectsConfiguration;
class TabsConfiguration;

// The world side of a stand-in level that keeps none: its clock stands (no
// group time, no day), it has no trains, letters or random events of its
// own, and starting, pausing or refreshing it changes nothing the test set.
class StillWorldLevel : public IPlayLevel {
public:
    void setBuildingsConfiguration(ObjectsConfiguration*) override {}
    void setTabsConfiguration(TabsConfiguration*) override {}
    void setLevelConfiguration(LevelConfiguration*) override {}
    void rebuildWalkGrid() override {}
    void setPausedFlag(bool) override {}
    [[nodiscard]] CUpdateScheduler* getUpdateScheduler() const override { return nullptr; }
    void setUpdating(bool) override {}
    void setObjectivesActive(bool) override {}
    void setRandomEventsPaused(bool) override {}
    [[nodiscard]] bool areRandomEventsPaused() const override { return false; }
    void blockHitsUnderSmoke() override {}
    void refreshHoverStates() override {}
    void clearLevelModifiers() override {}
    [[nodiscard]] bool isGroupComplete() const override { return false; }
    [[nodiscard]] int getGroupElapsed() const override { return 0; }
    [[nodiscard]] int getGroupTimeMs() const override { return 0; }
    [[nodiscard]] float getDayTime() const override { return 0.0f; }
    void clearGroupChanged() override {}
    [[nodiscard]] int getExtraGuests() const override { return 0; }
    void setExtraGuests(int) override {}
    void debugTouchObjects() override {}
    [[nodiscard]] int getTrainCount() const override { return 0; }
    [[nodiscard]] BaseNode* getTrain(int) const override { return nullptr; }
    [[nodiscard]] const CArray<BaseNode*>& getLetters() const override { return m_letters; }

protected:
    ~StillWorldLevel() = default;

private:
    CArray<BaseNode*> m_letters;
};
