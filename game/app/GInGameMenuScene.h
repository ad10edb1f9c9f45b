#pragma once

#include "game/app/GBaseSceneNode.h"

// The pause menu of a level, over the play screen: resume (also Esc and
// Enter), restart the level, the options, and the main menu, the map or
// quitting the game, each after the question whether to leave
// ("scenes/QuitConfirmationScene.mscn"), which says what leaving means for
// the level.
class GInGameMenuScene : public GBaseSceneNode {
public:
    static constexpr int32_t TypeId = 2020;

    GInGameMenuScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GBaseSceneNode::isKindOf(id); }

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    void copyFrom(const BaseNode* source, BaseNode* sceneManager) override;

    bool onControlClicked(CEvent* event) override;
    bool onNavigationStarted(CEventSceneChangeStarted* event) override;
    bool onNavigationFinished(CEventSceneChangeFinished* event) override;

    // Drops the level scene and lets the overlay manager run again (before
    // the level is left for the loading screen).
    static void clearLevelOverlay();

protected:
    ~GInGameMenuScene() override = default;

private:
    // The question whether to leave the level for the loading screen's
    // `introMode` (the map or the main menu), or the game
    // (ILeaveQuestion::LeaveTheGame).
    void askToLeave(int32_t introMode);
};
