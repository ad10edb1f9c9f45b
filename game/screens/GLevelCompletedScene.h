#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CRefHandle.h"
#include "game/app/GBaseSceneNode.h"
#include "game/app/GameTypeIds.h"
#include "game/app/ILevelResultScreen.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/LevelCount.h"

#include <cstdint>

class ButtonNode;
class GProgressBarWithCheckpointsNode;
class IPlayLevel;
class LevelConfiguration;
class TextNode;

// The result of a finished level: the count of stages passed in time shows
// from the start, the level's objectives groups are replayed on a time bar,
// each turning passed or failed as the bar passes its end, then the rank
// shows with OK, which leads on to what the win owes (a comic, the town
// hall, after the last level the main menu) or the map. A click on the
// screen makes the replay run twenty times faster and brings OK at once.
// After the level's fanfare the screen's music plays until the player goes on.
class GLevelCompletedScene : public GBaseSceneNode, public ILevelResultScreen {
public:
    static constexpr int32_t TypeId = GameTypeIds::LevelCompletedScene;
    static constexpr int32_t DefaultBarTimeMs = 7000;
    static constexpr int32_t FastSpeed = 20;
    // The screen's music comes in this softly once the level's fanfare has
    // had its say.
    static constexpr int32_t MusicFadeInMs = 1500;

    GLevelCompletedScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GBaseSceneNode::isKindOf(id); }

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    void copyFrom(const BaseNode* source, BaseNode* sceneManager) override;

    void onLoaded() override;
    bool onKeyUp(CEventKeyUp* event) override;
    bool onNavigationStarted(CEventSceneChangeStarted* event) override;
    // Once in sight: tells the player when the level's result was not saved.
    bool onNavigationFinished(CEventSceneChangeFinished* event) override;
    bool onControlClicked(CEvent* event) override;
    [[nodiscard]] bool update(uint32_t elapsed) override;

    // Takes a reference to `levelScene` (it should answer IPlayLevel) and
    // drops the one to the scene before.
    void setLevelScene(BaseNode* levelScene) override;
    void setProgressSaved(bool saved) override { m_progressSaved = saved; }
    // Leads on to what the won level owes the player (takeLevelFollowUp).
    void continueAfterLevel();

    // Each group's share of the level's time, in order; equal shares when the
    // groups' times add up to nothing.
    [[nodiscard]] static CArray<float> groupFractions(const LevelConfiguration& configuration);
    // The rank text of `rank` (rankFor: the top rank, or passed).
    [[nodiscard]] static const char16_t* rankText(LevelRank rank);
    // The dictionary key of the line on what level `levelIndex` (0-based),
    // finished with the top rank or not, means for the town hall that opens
    // after level `hqLevel` (1-based).
    [[nodiscard]] static const char* townHallNoteKey(int32_t levelIndex, bool topRank, int32_t hqLevel);

    [[nodiscard]] const CArray<float>& getGroupEnds() const { return m_groupEnds; }
    [[nodiscard]] const CArray<uint8_t>& getGroupResults() const { return m_groupResults; }
    [[nodiscard]] int32_t getBarTime() const { return m_barTime; }
    [[nodiscard]] int32_t getElapsed() const { return m_elapsed; }
    [[nodiscard]] int32_t getPassed() const { return m_passed; }
    [[nodiscard]] int32_t getSpeed() const { return m_speed; }

protected:
    ~GLevelCompletedScene() override;

private:
    [[nodiscard]] IPlayLevel* level() const;
    [[nodiscard]] int32_t groupCount() const;
    void showNextGroupResult();
    void setNumberText(int32_t passed);
    // OK shows, enabled, only once it can be pressed.
    void showOkButton(bool shown);
    // The screen's own music, once the fanfare the level ended on is over:
    // the player who reads the result for a while hears the town go on.
    void startMusicAfterFanfare();

    CArray<float> m_groupEnds;
    CArray<uint8_t> m_groupResults;
    int32_t m_barTime = DefaultBarTimeMs;
    int32_t m_elapsed = 0;
    int32_t m_nextGroup = 0;
    int32_t m_passed = 0;
    CRefHandle<BaseNode> m_levelScene;
    GProgressBarWithCheckpointsNode* m_timeBar = nullptr;
    BaseNode* m_sceneNode = nullptr;
    TextNode* m_titleText = nullptr;
    TextNode* m_numberText = nullptr;
    TextNode* m_rankText = nullptr;
    TextNode* m_townHallText = nullptr;
    ButtonNode* m_okButton = nullptr;
    int32_t m_speed = 1;
    bool m_progressSaved = true;
    bool m_musicDue = false;
};
