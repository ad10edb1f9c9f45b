#pragma once

#include "game/app/GBaseSceneNode.h"
#include "game/app/GameTypeIds.h"
#include "game/app/ILeaveQuestion.h"

class TextNode;

// Asks whether the player really wants to leave, over the screen the player
// is on: the game (Yes or Enter closes it), or a level for the map or the
// main menu (the pause menu says which). No (or Esc) goes back, the screen
// below entering without a transition. With a level being played below, the
// question says what leaving means for it: its progress is lost, or, once
// it is won and saved, the win is kept. Every way out of a level asks with
// this one look.
class GQuitConfirmationScene : public GBaseSceneNode, public ILeaveQuestion {
public:
    static constexpr int32_t TypeId = GameTypeIds::QuitConfirmationScene;

    GQuitConfirmationScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GBaseSceneNode::isKindOf(id); }

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    void copyFrom(const BaseNode* source, BaseNode* sceneManager) override;

    bool onKeyUp(CEventKeyUp* event) override;
    bool onNavigationStarted(CEventSceneChangeStarted* event) override;
    bool onControlClicked(CEvent* event) override;

    void setLeaveFor(int32_t introMode) override;
    [[nodiscard]] int32_t getLeaveFor() const { return m_leaveFor; }

    // The question's text for leaving for `introMode` (IntroMap,
    // IntroMainMenu, else the game), with or without a level below, and with
    // its win kept or not.
    [[nodiscard]] static const char16_t* questionText(int32_t introMode, bool levelBelow, bool winKept);

protected:
    ~GQuitConfirmationScene() override = default;

private:
    // Sets the question's text for what Yes does and the level below.
    void showQuestion();
    void answerNo();
    void answerYes();

    TextNode* m_infoText = nullptr;
    int32_t m_leaveFor = LeaveTheGame;
};
