#pragma once

#include "engine/core/CArray.h"
#include "engine/core/CEventReceiver.h"
#include "engine/core/CName.h"
#include "engine/core/CRect.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/core/CVector3d.h"

#include <cstdint>

class BaseNode;
class ButtonNode;
class CContentManager;
class CEvent;
class CEventMouseMove;
class CEventSoundCueFinished;
class CXmlStreamReader;
class GTutorialHint;
class GTutorialHintList;
class ITutorialBuildings;
class SoundCue;
class TemplateCollectionNode;
class TextNode;

// Runs one tutorial file for the screen that owns it: shows the current hint
// in the two tutorial windows (cloned from the templates "TutorialWindow" and
// "TutorialWindowQuest") with arrows cloned from "TutorialArrowNew", voices
// its text, offers input and game messages to the hint's actions and moves
// on when one of them is done.
//
// The owner constructs it, loads a file, sets the modes, attaches it as a
// pre-handler to the receivers whose events the actions must see, starts it
// and calls update on every tick until update answers false; then it
// detaches, closes and releases it. While running it is also an engine
// listener (keyboard, mouse, node and sound events).
class GTutorialController : public CEventReceiver {
public:
    static constexpr uint32_t ReceiverMask = 0x6C;
    // Depth of the arrow layer above the scene.
    static constexpr float ArrowLayerDepth = 2000.0f;
    // Fade-out of a voice that is stopped.
    static constexpr int32_t VoiceFadeOutMs = 300;

    // Builds the windows and the arrow layer under `scene` when `scene` and
    // `templates` are given; without any window the controller has no hints
    // and ends at its first update. Holds a reference to `contentManager`.
    GTutorialController(BaseNode* scene, TemplateCollectionNode* templates, CContentManager* contentManager);

    // Reads the hints from the open reader (which the caller keeps), labels
    // the skip buttons and remembers where requests go (may be null). False
    // when the file did not read whole; the hints read so far stay.
    [[nodiscard]] bool load(CXmlStreamReader& reader, CEventReceiver* receiver);
    // Starts listening and shows the hint at `index` (or the next one not
    // passed over); an index at or past the end shows nothing.
    void start(int index);
    // False once the tutorial has ended and its windows are released.
    [[nodiscard]] bool update(uint32_t elapsedMs);
    // True when the event is taken. The player's input (keys, mouse, clicks
    // and list choices) is left alone while the screen the windows are on is
    // not its manager's current one.
    bool handleEvent(CEvent* event) override;
    // The skip button's two presses: the first turns the window into the
    // notice that the tutorial is off, which goes by itself once read; the
    // second (its link) ends the tutorial at once.
    void requestSkip();
    // Stops listening; the next update ends the tutorial.
    void close();

    void skipNonTipHints() { m_skipNonTip = true; }
    void skipTipHints() { m_skipTip = true; }
    [[nodiscard]] bool skipsNonTipHints() const { return m_skipNonTip; }
    [[nodiscard]] bool skipsTipHints() const { return m_skipTip; }
    // Enables the skip buttons and lets their highlights show.
    void setEnabled(bool enabled);
    void setSkipButtonsText(const CStringW& text);

    // Modes the owner sets after load and before start.
    void setVoiceOn(bool on) { m_voiceOn = on; }
    void setAutoAdvance(bool on) { m_autoAdvance = on; }
    void setSkipButtonShown(bool shown) { m_skipButtonShown = shown; }
    void setQuestStateName(CName state) { m_questStateName = state; }
    // The part of the design screen the windows stay whole in, a margin
    // inside its edges; the whole screen unless set (the play screen keeps
    // them over the town, clear of its panels).
    void setWindowArea(const CRect& area) { m_windowArea = area; }
    [[nodiscard]] const CRect& getWindowArea() const { return m_windowArea; }
    // The part of the design screen the guide's tips stand in, in its bottom
    // right corner, made smaller where they would not fit whole (guide
    // included); with `everyHint`, every hint of the tutorial is laid out as
    // a tip. An empty area (the default) lays tips out as the other hints.
    void setTipArea(const CRect& area, bool everyHint = false) {
        m_tipArea = area;
        m_everyHintATip = everyHint;
    }
    [[nodiscard]] const CRect& getTipArea() const { return m_tipArea; }
    // Where the building filters of the actions find building types (the
    // play screen); not owned.
    void setBuildings(const ITutorialBuildings* buildings) { m_buildings = buildings; }

    [[nodiscard]] bool isCurrentHintTip() const { return m_currentHintIsTip; }
    // Whether the guide's window is up with a hint laid out as a tip.
    [[nodiscard]] bool showsTip() const;
    [[nodiscard]] bool isTimedOut() const { return m_timedOut; }
    [[nodiscard]] bool isAskingToSkip() const { return m_keepAfterEnd; }
    [[nodiscard]] int getHintIndex() const { return m_hintIndex; }
    // The hint shown now, or null.
    [[nodiscard]] GTutorialHint* getCurrentHint() const;
    [[nodiscard]] GTutorialHintList* getHints() const { return m_hints.get(); }
    [[nodiscard]] BaseNode* getWindow() const { return m_window.node.get(); }
    [[nodiscard]] BaseNode* getQuestWindow() const { return m_questWindow.node.get(); }
    [[nodiscard]] BaseNode* getArrowLayer() const { return m_arrowLayer.get(); }
    [[nodiscard]] SoundCue* getVoiceCue() const { return m_voiceCue.get(); }
    // The time left to read the current text without a voice; -1 when idle.
    [[nodiscard]] int getReadingCountdown() const { return m_readingCountdown.running ? m_readingCountdown.left : -1; }

protected:
    ~GTutorialController() override;

private:
    // A countdown in ms; a start with 0 or less runs out at the next update.
    struct Countdown {
        bool running = false;
        int left = 0;
        void start(int ms) {
            running = true;
            left = ms;
        }
        // True when it has just run out.
        bool advance(uint32_t elapsedMs);
    };

    // One of the two windows and its children (plain pointers into it).
    struct Window {
        CRefHandle<BaseNode> node;
        BaseNode* darkening = nullptr;
        TextNode* text = nullptr;
        ButtonNode* skipButton = nullptr;
        BaseNode* skipHighlight = nullptr;
    };

    void buildWindow(Window& window, BaseNode* templ, BaseNode* scene);
    void showCurrentHint();
    void layOutWindows(const GTutorialHint& hint);
    // Whether `hint` is laid out as a tip: in the tip area, clear of the
    // town.
    [[nodiscard]] bool standsAsTip(const GTutorialHint& hint) const;
    // The plain window of a tip, in the bottom right corner of the tip area.
    void layOutTip(BaseNode* window, float depth);
    // Steps 7 to 9 of a window's layout: its arrival, darkening and text.
    void layOutWindowText(Window& window, bool wasVisible, const GTutorialHint& hint, const CStringW& text,
                          const CVector3d& textPosition);
    void layOutArrows(const GTutorialHint& hint);
    // Keeps each arrow that names a place on a place the hint's building
    // press would take: the one it names, or else the one nearest it among
    // its neighbours; hidden while none is.
    void refreshPlacedArrows(const GTutorialHint& hint);
    // The top left corner of `place` on the screen (depth 0).
    [[nodiscard]] static CVector3d placeOnScreen(const BaseNode* place);
    void fitSkipButton(ButtonNode* button, BaseNode* highlight);
    void updateHighlights(const CEventMouseMove* event);
    bool onSoundCueFinished(const CEventSoundCueFinished* event);
    void playVoice(const CStringW& text);
    // The time the player is given to read `text` (a dictionary key between
    // percent signs, or a text), and its countdown started.
    [[nodiscard]] static int32_t readingTimeOf(const CStringW& text);
    void startReadingTime(const CStringW& text);
    // Whether the current hint, once read, is passed when no action holds
    // it: with automatic advance, and always for a hint that dims the screen
    // (the player is never left under a dimmed screen that asks nothing).
    [[nodiscard]] bool passesOnceRead() const;
    void stopVoice();
    void releaseWindows();
    void stopListening();
    [[nodiscard]] bool hasNoPressAction(const GTutorialHint& hint) const;
    // Whether the hint's words came too late: what it waits for was met
    // before it was shown.
    [[nodiscard]] static bool isMetBeforeShown(const GTutorialHint& hint);
    [[nodiscard]] bool isExcluded(const GTutorialHint& hint) const;
    // True when the screen the windows are on is its manager's current one.
    [[nodiscard]] bool isOnActiveScene() const;

    CRefHandle<CContentManager> m_contentManager;
    CEventReceiver* m_receiver = nullptr;
    const ITutorialBuildings* m_buildings = nullptr;
    CRefHandle<GTutorialHintList> m_hints;
    int m_hintIndex = 0;
    BaseNode* m_scene = nullptr;
    CRefHandle<BaseNode> m_arrowLayer;
    CRefHandle<BaseNode> m_arrowTemplate;
    // The arrows of the current hint that point at a place, with the place
    // and where the arrow stands from it on the screen.
    struct PlacedArrow {
        BaseNode* arrow = nullptr;
        CRefHandle<BaseNode> place;
        CVector3d offset;
    };
    CArray<PlacedArrow> m_placedArrows;
    Window m_window;
    Window m_questWindow;
    bool m_messageBoxConfirmed = false;
    bool m_currentHintIsTip = false;
    bool m_skipNonTip = false;
    bool m_skipTip = false;
    bool m_keepAfterEnd = false;
    bool m_skipButtonShown = true;
    bool m_enabled = true;
    bool m_voiceOn = false;
    bool m_timedOut = false;
    bool m_autoAdvance = false;
    bool m_listening = false;
    // A left press was taken by a hint: its release is taken too.
    bool m_pressTaken = false;
    CName m_questStateName;
    CRect m_windowArea;
    CRect m_tipArea;
    bool m_everyHintATip = false;
    CRefHandle<SoundCue> m_voiceCue;
    Countdown m_voiceStartCountdown;
    Countdown m_voiceStopCountdown;
    Countdown m_readingCountdown;
    // The skip notice's reading time.
    Countdown m_noticeCountdown;
    CStringW m_voiceText;
};
