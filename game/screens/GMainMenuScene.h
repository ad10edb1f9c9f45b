#pragma once

#include "game/app/GBaseSceneNode.h"

class CEventDictionaryChanged;
class CEventNodeStateCompleted;
class ControlNode;
class CProfileManager;
class CVirtualFileSystem;
class TextNode;

// The front screen: greets the current player, opens the menu's screens over
// itself (it stays on the stack beneath them) and starts the game. Saved
// players read damaged (or not read) are told first, with where the copies
// of their files lie, whether a player was read or not. Without a current player it opens
// the player list with the name entry on top. A credits panel rolls the final
// credits once after the last level; the character and the butterfly react to
// the cursor.
class GMainMenuScene : public GBaseSceneNode {
public:
    static constexpr int32_t TypeId = 2004;

    GMainMenuScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager);

    [[nodiscard]] static BaseNode* create(const CObjectName& name);

    [[nodiscard]] const CStringW& getTypeName() const override;
    [[nodiscard]] const CStringW& getClassName() const override;
    [[nodiscard]] int32_t getTypeId() const override { return TypeId; }
    [[nodiscard]] bool isKindOf(int32_t id) const override { return id == TypeId || GBaseSceneNode::isKindOf(id); }

    using BaseNode::clone;
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* sceneManager) const override;
    void copyFrom(const BaseNode* source, BaseNode* sceneManager) override;

    void onLoaded() override;
    bool onAllChildrenFinished(CEventNodeStateCompleted* event) override;
    // The greeting follows a change of language.
    bool onDictionaryChanged(CEventDictionaryChanged* event) override;
    bool onKeyUp(CEventKeyUp* event) override;
    bool onMessageBoxResult(CEvent* event) override;
    bool onNavigationStarted(CEventSceneChangeStarted* event) override;
    bool onNavigationFinished(CEventSceneChangeFinished* event) override;
    bool onControlClicked(CEvent* event) override;
    bool onControlHovered(CEvent* event) override;

    // The warning of the profile files that failed their check, true of
    // each: there but not readable, or damaged with no copy kept (left as
    // they are, saves refused while they stay so), or read for all they
    // held: mended with nothing lost (only where the check value makes the
    // mend sure), mended as the check value tells (with the players whose
    // records the mend changed), or with what could not be mended (the
    // players who lost records, by name, or a player that could not be
    // read; damage found and not mended, with the player one of whose
    // values, or else the setting, may be wrong; damage that could not be
    // located); then where the copies of the
    // damaged ones lie (as `files` shows paths, when given). Empty when
    // neither file is at fault.
    [[nodiscard]] static CStringW profilesWarning(const CProfileManager& profiles, const CVirtualFileSystem* files);

    // Hides the menu and shows the credits panel; its content rolls the
    // credits. The panel closes by its BackButton or when "Scrolling" of the
    // ClipNode has run out.
    void openCreditsPanel();
    void closeCreditsPanel();

    [[nodiscard]] BaseNode* getSceneBubble() const { return m_sceneBubble; }
    [[nodiscard]] TextNode* getWelcomeText() const { return m_welcomeText; }
    [[nodiscard]] BaseNode* getButtonsNode() const { return m_buttonsNode; }
    [[nodiscard]] ControlNode* getBackButton() const { return m_backButton; }
    [[nodiscard]] BaseNode* getClipNode() const { return m_clipNode; }
    [[nodiscard]] BaseNode* getActiveBg() const { return m_activeBg; }
    [[nodiscard]] BaseNode* getGertruda() const { return m_gertruda; }
    [[nodiscard]] BaseNode* getButterfly() const { return m_butterfly; }

protected:
    ~GMainMenuScene() override;

private:
    // Pushes the screen file `path` over the menu, which stays visible.
    void open(const char16_t* path, CName leaveState, CName enterState = CName());
    // The player list with the name entry on top of it.
    void openPlayerScenes();
    [[nodiscard]] BaseNode* findBgScene() const;
    // The greeting with the current player's name (none without a player).
    void refreshWelcomeText();
    // Draws the greeting at the scale it was made with, or smaller where
    // that is too large for its bounds.
    void fitWelcomeText();
    // Listens to the ClipNode for the end of its credits (or stops).
    void watchClipNode(bool on);
    // Writes back whole what was read of the profile files that failed their
    // check, and marks the warning seen once they are; false when a save
    // failed that the warning did not announce.
    [[nodiscard]] bool saveWhatWasRead();
    // On from the warning: the player scenes, or the menu back.
    void leaveWarning();

    BaseNode* m_sceneBubble = nullptr;
    TextNode* m_welcomeText = nullptr;
    // The greeting's font scale as the scene file gives it.
    float m_welcomeFontScale = 1.0f;
    BaseNode* m_buttonsNode = nullptr;
    ControlNode* m_backButton = nullptr;
    BaseNode* m_clipNode = nullptr;
    BaseNode* m_activeBg = nullptr;
    BaseNode* m_gertruda = nullptr;
    BaseNode* m_butterfly = nullptr;
    bool m_watchingClipNode = false;
    // The town was dimmed for the damaged-profile warning, before the player
    // scenes open over it or the menu comes back.
    bool m_dimmedForWarning = false;
    // The box over the menu: the warning, or the one that tells that what
    // was read could not be saved.
    enum class Box { None, Warning, NotSaved };
    Box m_box = Box::None;
};
