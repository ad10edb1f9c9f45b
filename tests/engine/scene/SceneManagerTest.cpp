/*
 * Checks SceneManager's behaviour with gtest: its deferred event queue, scene changes driven by
 * timed enter and leave states, input routing, message boxes, depth-sorted drawing, managers
 * nested inside scenes, and object lifetimes. Most tests build a ManagerFixture, which pairs a
 * fake engine and cursor with a manager bound to that engine. They then set or navigate scenes,
 * advance each scene's own scheduler with run(), and deliver queued events with drain(). The order
 * of these calls matters: a transition ends on the scene's scheduler, but its finished event and
 * any synthetic input arrive only on the next drain. RecordingScene and RecordingControl record
 * the type ids they receive, and the tests count those ids.
 */
#include "engine/scene/SceneManager.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/scene/CEventMessageBoxClosed.h"
#include "engine/scene/CEventSceneChange.h"
#include "engine/scene/CEventSceneChangeFinished.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/engine/scene/NodeTestSupport.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/CRecordingGraphicsDriver.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The type ids are kept as named constants so that record.count() checks read by event kind
// instead of by number.
constexpr int kChange = CEventSceneChange::TypeId;
constexpr int kChangeFinished = CEventSceneChangeFinished::TypeId;
constexpr int kChangeStarted = CEventSceneChangeStarted::TypeId;
constexpr int kMouseMove = CEventMouseMove::TypeId;
constexpr int kMouseDown = CEventMouseLeftDown::TypeId;

// A scene whose only child plays each transition state for `duration` ms
// (negative: until stopped).
RecordingScene* makeScene(const char* name, int32_t duration = 100) {
    RecordingScene* scene = new RecordingScene(name);
    BoxNode* body = new BoxNode("Body", scene);
    // The box is created with the scene as its parent, and later tests keep using such children
    // after releasing them, so the scene's hold keeps the box alive and the creation reference can
    // go.
    body->release();
    for (const char* state : {"NavTo", "NavFrom", "NavBackTo", "NavBackFrom"})
        static_cast<void>(body->addState(makeTimedState(state, duration).get()));
    return scene;
}

// Members initialise in declaration order. cursor is set to null first, then makeFakeEngine writes
// the fake cursor through its address. Swapping these two declarations would overwrite the cursor
// with null.
struct ManagerFixture {
    FakeCursor* cursor = nullptr;
    CRefHandle<CEngine> engine = makeFakeEngine(&cursor);
    // The manager starts with no parent and no engine. The constructor body binds it to the
    // fixture's engine before any test touches it.
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};

    ManagerFixture() { manager->setEngine(engine.get()); }

    // update(0) delivers every queued event without advancing any timed state. Its return value is
    // not needed here.
    void drain() { static_cast<void>(manager->update(0)); }
    // Only this scene's scheduler advances, so a test can finish the leaving half of a change
    // before the entering half. A scene the manager has no scheduler for is skipped quietly.
    void run(SceneNode* scene, uint32_t ms) {
        if (CUpdateScheduler* scheduler = manager->getSceneSchedulerOf(scene))
            scheduler->update(ms);
    }
    // Callers pass a freshly allocated event. The helper releases the creation reference after
    // dispatch, so callers must not touch the event afterwards. The result is true only if some
    // receiver consumed the event.
    bool post(CEvent* event) {
        const bool consumed = manager->dispatch(CEventReceiver::HandleThenChildren, event);
        event->release();
        return consumed;
    }
    // The first listener entry whose receiver is this scheduler decides the result. It counts only
    // if it was registered at SceneSchedulerPriority, and an unregistered scheduler gives false.
    [[nodiscard]] bool isListening(CUpdateScheduler* scheduler) const {
        for (const CEngine::Listener& listener : engine->getListeners())
            if (listener.receiver == scheduler)
                return listener.priority == SceneManager::SceneSchedulerPriority;
        return false;
    }
};

// An event that only carries a tag for the queue tests.
class TaggedEvent : public CEvent {
public:
    explicit TaggedEvent(std::string text) : CEvent(MaskNode), tag(std::move(text)) {}
    [[nodiscard]] int32_t getType() const override { return 4000; }
    std::string tag;

protected:
    ~TaggedEvent() override = default;
};

// A receiver that writes the tags it is handed into a shared log and runs a
// hook for each.
class TagReceiver : public CEventReceiver {
public:
    explicit TagReceiver(std::vector<std::string>* log) : m_log(log) {}
    bool handleEvent(CEvent* event) override {
        const std::string tag = static_cast<TaggedEvent*>(event)->tag;
        m_log->push_back(tag);
        if (onTag)
            onTag(tag);
        return true;
    }
    // Left empty, the hook is skipped. Queue tests use it to post new events while a delivery is
    // under way.
    std::function<void(const std::string&)> onTag;

private:
    std::vector<std::string>* m_log;
};

// The queue keeps its own reference to the event; QueuedEventKeepsItsReceiverAlive shows it holds
// the receiver as well. That is why the creation reference can be dropped straight after queueing.
void queueTag(SceneManager* manager, CEventReceiver* receiver, const char* tag) {
    TaggedEvent* event = new TaggedEvent(tag);
    manager->queueEvent(receiver, CEventReceiver::HandleOnly, event);
    event->release();
}

} // namespace

// Trace of the order: "first" is delivered and its hook queues inner-a and then inner-b. Those two
// go ahead of the older "second", and the later-posted inner-b comes out before inner-a. The
// result is first, inner-b, inner-a, second.
TEST(SceneManager, QueueDeliversInPostingOrderButPostsMadeDuringDeliveryGoFirst) {
    ManagerFixture f;
    std::vector<std::string> log;
    CRefHandle<TagReceiver> receiver(new TagReceiver(&log));
    receiver->onTag = [&](const std::string& tag) {
        if (tag == "first") {
            queueTag(f.manager.get(), receiver.get(), "inner-a");
            queueTag(f.manager.get(), receiver.get(), "inner-b");
        }
    };
    queueTag(f.manager.get(), receiver.get(), "first");
    queueTag(f.manager.get(), receiver.get(), "second");
    EXPECT_TRUE(log.empty()) << "nothing is delivered before the drain";
    // The two outer posts sit in the queue until a drain, and the drain leaves the count at zero.
    EXPECT_EQ(f.manager->getQueuedEventCount(), 2u);
    f.drain();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "inner-b", "inner-a", "second"}));
    EXPECT_EQ(f.manager->getQueuedEventCount(), 0u);

    // The manager drains from its scheduler and stays registered.
    CRefHandle<CUpdateScheduler> scheduler(new CUpdateScheduler);
    f.manager->setScheduler(scheduler.get());
    queueTag(f.manager.get(), receiver.get(), "scheduled");
    scheduler->update(10);
    scheduler->update(10);
    EXPECT_EQ(log.back(), "scheduled");
    // One entry after two updates shows the manager registered once and stayed registered after
    // draining.
    EXPECT_EQ(scheduler->entryCount(), 1u);
    // The scheduler handle was declared after the fixture, so it is destroyed first. Detaching
    // here unhooks the manager from it before that happens.
    f.manager->setScheduler(nullptr);
}

TEST(SceneManager, QueuedEventKeepsItsReceiverAlive) {
    ManagerFixture f;
    std::vector<std::string> log;
    TagReceiver* receiver = new TagReceiver(&log);
    queueTag(f.manager.get(), receiver, "late");
    // After this release only the queue refers to the receiver, yet the drain below still reaches
    // it and logs the tag.
    receiver->release(); // the queue's reference is the last one
    f.drain();
    EXPECT_EQ(log, std::vector<std::string>{"late"});
}

// A scene on the stack posts to its parent, the manager: a manager let go
// with such an event undrained still goes, and lets go of its engine and
// scenes (a game that ended would otherwise leave them to the next one).
TEST(SceneManager, AManagerLetGoWithEventsForItselfQueuedIsDestroyed) {
    CRefHandle<CEngine> engine = makeFakeEngine();
    // This baseline is taken before any manager exists, so the final comparison shows exactly
    // whether the manager's hold on the engine was given back.
    const int engineReferences = engine->referenceCount();
    // The scene's handle lives outside the inner block, so the scene outlives the manager and its
    // reference count can be checked afterwards.
    CRefHandle<RecordingScene> scene(new RecordingScene("A"));
    std::vector<std::string> log;
    {
        CRefHandle<SceneManager> manager(new SceneManager(CObjectName(), nullptr, nullptr));
        manager->setEngine(engine.get());
        ASSERT_TRUE(manager->setScene(scene.get()));
        static_cast<void>(manager->update(0));
        CRefHandle<CEvent> event(new TaggedEvent("up"));
        // A scene on the stack has the manager as its parent, so this deferred post lands in the
        // manager's own queue with the manager as receiver.
        scene->postDeferredToParent(event.get(), CEventReceiver::HandleOnly);
        ASSERT_EQ(manager->getQueuedEventCount(), 1u);

        // Drained, the event still reaches the manager.
        CRefHandle<TagReceiver> receiver(new TagReceiver(&log));
        queueTag(manager.get(), receiver.get(), "after");
        static_cast<void>(manager->update(0));
        // Only "after" is logged: the TaggedEvent addressed to the manager is delivered without
        // reaching TagReceiver.
        EXPECT_EQ(log, std::vector<std::string>{"after"});

        // This second post is left undrained when the manager's handle goes out of scope.
        scene->postDeferredToParent(event.get(), CEventReceiver::HandleOnly);
        ASSERT_EQ(manager->getQueuedEventCount(), 1u);
    }
    EXPECT_EQ(engine->referenceCount(), engineReferences) << "the manager is gone, and its hold on the engine";
    // A count of one means the test's handle is the only holder left, so the destroyed manager
    // released the scene even with an event for itself still queued.
    EXPECT_EQ(scene->referenceCount(), 1);
}

TEST(SceneManager, SetSceneRunsTheEnterStateWithoutInputUntilItCompletes) {
    ManagerFixture f;
    // The synthetic move sent when the enter state ends is placed at this cursor position.
    f.cursor->setPosition(CVector2di(7, 9));
    RecordingScene* scene = makeScene("Menu");
    CRefHandle<RecordingScene> keep(scene);
    // The button is a child of the scene. The assertions show it gets the scene as its owner scene
    // once the scene joins the manager.
    RecordingControl* button = new RecordingControl("Button", scene);
    button->release();

    ASSERT_TRUE(f.manager->setScene(scene));
    EXPECT_EQ(f.manager->getCurrentScene(), scene);
    // The scene's NavTo state runs for 100 ms, so right after setScene the scene is still
    // entering.
    EXPECT_TRUE(f.manager->isInTransition(scene));
    EXPECT_EQ(scene->getSceneManager<BaseNode>(), f.manager.get());
    EXPECT_EQ(button->getOwnerScene<BaseNode>(), scene);
    CUpdateScheduler* scheduler = f.manager->getSceneSchedulerOf(scene);
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(scene->getSceneScheduler(), scheduler);
    // The manager gives each scene its own scheduler and registers it with the engine at
    // SceneSchedulerPriority.
    EXPECT_TRUE(f.isListening(scheduler));
    EXPECT_EQ(scene->record.count(kChange), 1);
    EXPECT_EQ(scene->record.count(kChangeStarted), 1);
    EXPECT_FALSE(f.manager->setScene(scene)) << "a scene in a transition is refused";

    // Input during the transition reaches no scene.
    EXPECT_FALSE(f.post(new CEventMouseMove(1, 1)));
    EXPECT_FALSE(f.post(new CEventKeyDown(0, 13)));
    EXPECT_EQ(scene->record.count(kMouseMove), 0);
    EXPECT_EQ(button->record.count(kMouseMove), 0);

    // 100 ms on the scene's own scheduler ends the enter state: the transition is over and focus
    // moves to the scene.
    f.run(scene, 100);
    EXPECT_FALSE(f.manager->isInTransition(scene));
    EXPECT_TRUE(scene->isFocused());
    // The finished event and the synthetic move at the cursor are both queued, so they show up
    // only after this drain.
    f.drain();
    EXPECT_EQ(scene->record.count(kChangeFinished), 1);
    EXPECT_EQ(scene->record.count(kMouseMove), 1) << "a synthetic move at the cursor";

    static_cast<void>(f.post(new CEventMouseMove(1, 1)));
    EXPECT_EQ(scene->record.count(kMouseMove), 2);
    // The button must have seen the move, which shows dispatch hands input to the children as well
    // as to the scene.
    EXPECT_GT(button->record.count(kMouseMove), 0) << "children first";
}

TEST(SceneManager, SceneWithoutAnEnterStateCompletesAtOnce) {
    ManagerFixture f;
    f.cursor->setPosition(CVector2di(3, 4));
    // A bare RecordingScene has no NavTo state, so there is nothing to wait for.
    RecordingScene* scene = new RecordingScene("Bare");
    CRefHandle<RecordingScene> keep(scene);
    ASSERT_TRUE(f.manager->setScene(scene));
    EXPECT_FALSE(f.manager->isInTransition(scene));
    EXPECT_TRUE(scene->isFocused());
    // Even an instant transition posts its finished event and synthetic move through the queue, so
    // a drain is still needed.
    f.drain();
    EXPECT_EQ(scene->record.count(kChangeFinished), 1);
    EXPECT_EQ(scene->record.count(kMouseMove), 1);
}

TEST(SceneManager, NavigateToHidesTheSceneBelowAndPausesItsScheduler) {
    ManagerFixture f;
    RecordingScene* menu = makeScene("Menu");
    RecordingScene* options = makeScene("Options");
    CRefHandle<RecordingScene> keepMenu(menu), keepOptions(options);
    ASSERT_TRUE(f.manager->setScene(menu));
    f.run(menu, 100);
    f.drain();
    // The menu's entering events are cleared so that the counts below cover only the navigation.
    menu->record.types.clear();

    ASSERT_TRUE(menu->navigateTo(options, false));
    EXPECT_EQ(f.manager->getCurrentScene(), options);
    EXPECT_EQ(options->getSceneBelow(), menu);
    EXPECT_EQ(childNames(f.manager.get()), (std::vector<std::string>{"Menu", "Options"}));
    EXPECT_FALSE(menu->isFocused());
    // Two pending transitions: the menu's leaving half and the options' entering half.
    EXPECT_EQ(f.manager->getPendingTransitionCount(), 2u);
    EXPECT_EQ(options->record.count(41), 1);

    // The menu stays visible while its leave state runs. It is hidden and its scheduler paused
    // only when that state ends on the menu's own scheduler.
    EXPECT_TRUE(menu->isVisible()) << "hidden only once its leave state ends";
    f.run(menu, 100);
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(f.manager->getSceneSchedulerOf(menu)->isEnabled());
    // Ending the options' enter half clears the last pending transition and gives focus to the
    // options.
    f.run(options, 100);
    EXPECT_EQ(f.manager->getPendingTransitionCount(), 0u);
    EXPECT_TRUE(f.manager->getSceneSchedulerOf(options)->isEnabled());
    EXPECT_TRUE(options->isFocused());
    f.drain();
    EXPECT_EQ(menu->record.count(kChangeFinished), 1);
    EXPECT_EQ(options->record.count(kChangeFinished), 1);

    // Going back shows the menu again and closes the options after the drain.
    ASSERT_TRUE(options->navigateBack(0));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(f.manager->getSceneSchedulerOf(menu)->isEnabled());
    // The scheduler pointer is saved now because, once the options are closed, getSceneSchedulerOf
    // no longer finds one for them.
    CUpdateScheduler* optionsScheduler = f.manager->getSceneSchedulerOf(options);
    f.run(options, 100);
    f.run(menu, 100);
    EXPECT_EQ(f.manager->getCurrentScene(), menu);
    // With both halves done the menu is current again, but the options remain a child until the
    // queued close is delivered.
    EXPECT_EQ(childNames(f.manager.get()), (std::vector<std::string>{"Menu", "Options"}));
    f.drain();
    EXPECT_EQ(childNames(f.manager.get()), std::vector<std::string>{"Menu"});
    // The close unregisters the options' scheduler from the engine and clears the scene's manager
    // and scheduler links.
    EXPECT_FALSE(f.isListening(optionsScheduler));
    EXPECT_EQ(options->getSceneManager<BaseNode>(), nullptr);
    EXPECT_EQ(options->getSceneScheduler(), nullptr);
}

TEST(SceneManager, NavigateBackAcrossScenesClosesTheOnesBetween) {
    ManagerFixture f;
    // Duration 0 lets a single one-millisecond run end each half, which keeps this three-scene
    // setup short.
    RecordingScene* a = makeScene("A", 0);
    RecordingScene* b = makeScene("B", 0);
    RecordingScene* c = makeScene("C", 0);
    CRefHandle<RecordingScene> keepA(a), keepB(b), keepC(c);
    ASSERT_TRUE(f.manager->setScene(a));
    f.run(a, 1);
    ASSERT_TRUE(f.manager->navigateTo(a, b));
    f.run(a, 1);
    f.run(b, 1);
    ASSERT_TRUE(f.manager->navigateTo(b, c));
    f.run(b, 1);
    f.run(c, 1);
    // After A leaves for B and B leaves for C, both lower scenes are hidden.
    EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(b->isVisible());

    // navigateBack(from, to) needs the target to be below the scene being left. C is above A, so
    // the call is refused.
    EXPECT_FALSE(f.manager->navigateBack(a, c)) << "C is not below A";
    // Five levels would pass the bottom of the stack, so the walk stops at A. C's below link is
    // re-pointed to A, and A is shown again straight away.
    ASSERT_TRUE(c->navigateBack(5)) << "more levels than the stack stops at the bottom";
    EXPECT_EQ(c->getSceneBelow(), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(f.manager->getCurrentScene(), a);
    // Each navigation sends a change event to A: once on entering, once when leaving for B, and
    // once for the way back.
    EXPECT_EQ(a->record.count(kChange), 3) << "entered, left for B, and now the way back";
    f.drain();
    // B lies between C and A and is closed at this drain. C is still running its leave state, so
    // it stays a child.
    EXPECT_EQ(childNames(f.manager.get()), (std::vector<std::string>{"A", "C"})) << "B closed; C still leaving";
    // Ending C's leave half and A's enter half, then draining, closes C and leaves A as the only
    // child.
    f.run(c, 1);
    f.run(a, 1);
    f.drain();
    EXPECT_EQ(childNames(f.manager.get()), std::vector<std::string>{"A"});
}

TEST(SceneManager, ASceneLeftBackwardsClosesWhenItsLeaveStateEndsBeforeTheOtherEnters) {
    ManagerFixture f;
    RecordingScene* menu = makeScene("Menu", 0);
    RecordingScene* credits = makeScene("Credits", 0);
    CRefHandle<RecordingScene> keepMenu(menu), keepCredits(credits);
    ASSERT_TRUE(f.manager->setScene(menu));
    f.run(menu, 1);
    // This overload also takes two names and a final flag. Later in the test the menu gets a third
    // finished event, "covered".
    ASSERT_TRUE(f.manager->navigateTo(menu, credits, CName(), CName(), true));
    f.run(menu, 1);
    f.run(credits, 1);
    f.drain();

    ASSERT_TRUE(credits->navigateBack(0));
    // Only the credits' leaving half ends here. The menu's entering half is still pending and
    // still refers to the credits.
    f.run(credits, 1); // the credits are gone from view; the menu still comes back
    f.drain();
    // The credits must stay listed until the whole change is over. Closing them while the menu's
    // half still names them is what this checks.
    EXPECT_EQ(childNames(f.manager.get()), (std::vector<std::string>{"Menu", "Credits"}))
        << "closed once the change is over, not while the menu's half still names it";
    f.run(menu, 1);
    f.drain();
    EXPECT_EQ(childNames(f.manager.get()), std::vector<std::string>{"Menu"});
    EXPECT_EQ(credits->getSceneManager<BaseNode>(), nullptr);
    // Three finished events: the first entry, being covered by the credits, and the return.
    EXPECT_EQ(menu->record.count(kChangeFinished), 3) << "entered, covered, and back";
}

TEST(SceneManager, NavigatingAwayDuringAnEnterStateCompletesItAtOnce) {
    ManagerFixture f;
    // Durations of -1 mean neither enter state can ever end by itself.
    RecordingScene* a = makeScene("A", -1);
    RecordingScene* b = makeScene("B", -1);
    CRefHandle<RecordingScene> keepA(a), keepB(b);
    ASSERT_TRUE(f.manager->setScene(a));
    EXPECT_TRUE(f.manager->isInTransition(a));
    // Navigating away from A while A is still entering stops A's enter state first, and then
    // starts the new change.
    ASSERT_TRUE(f.manager->navigateTo(a, b)) << "from may itself be entering";
    // Stopping A's enter state does not deliver its finished event right away. The event is queued
    // and arrives with the drain below.
    EXPECT_EQ(a->record.count(kChangeFinished), 0);
    f.drain();
    EXPECT_EQ(a->record.count(kChangeFinished), 1) << "A's enter half ended by the stop";
    EXPECT_EQ(f.manager->getPendingTransitionCount(), 2u) << "the new change's two halves";
    // A is now in its leaving half, and a scene still in transition cannot be navigated to.
    EXPECT_FALSE(f.manager->navigateTo(b, a)) << "A is still leaving";
}

TEST(SceneManager, AClosedSceneThatIsCurrentAgainStays) {
    ManagerFixture f;
    RecordingScene* a = new RecordingScene("A");
    RecordingScene* b = new RecordingScene("B");
    CRefHandle<RecordingScene> keepA(a), keepB(b);
    ASSERT_TRUE(f.manager->setScene(a));
    // Scenes without states finish at once, so each setScene completes immediately and lists the
    // previous current scene for closing.
    ASSERT_TRUE(f.manager->setScene(b)); // A listed for closing
    ASSERT_TRUE(f.manager->setScene(a)); // B listed, A current again
    // The drain must skip A, which is current again, and close only B. A keeps its manager link
    // and its scheduler.
    f.drain();
    EXPECT_EQ(childNames(f.manager.get()), std::vector<std::string>{"A"});
    EXPECT_EQ(a->getSceneManager<BaseNode>(), f.manager.get());
    EXPECT_NE(f.manager->getSceneSchedulerOf(a), nullptr);

    // A listed scene that everything else dropped is still closed safely.
    RecordingScene* c = new RecordingScene("C");
    // C becomes current and A is listed for closing. C's creation reference is then dropped,
    // leaving the manager as its holder.
    ASSERT_TRUE(f.manager->setScene(c)); // A listed
    c->release();
    // A is removed directly and its last handle is dropped before the drain. The drain must cope
    // with a listed scene that no longer exists.
    static_cast<void>(f.manager->removeChild(a));
    keepA.reset();
    f.drain();
    EXPECT_EQ(childNames(f.manager.get()), std::vector<std::string>{"C"});
}

TEST(SceneManager, InputGoesOnlyToTheCurrentIdleScene) {
    ManagerFixture f;
    RecordingScene* a = new RecordingScene("A");
    RecordingScene* b = makeScene("B", 100);
    CRefHandle<RecordingScene> keepA(a), keepB(b);
    ASSERT_TRUE(f.manager->setScene(a));
    // A scene cannot navigate to itself.
    EXPECT_FALSE(f.manager->navigateTo(a, a));
    // With a null from scene, B is added without replacing the current scene, so A keeps the
    // input.
    ASSERT_TRUE(f.manager->navigateTo(nullptr, b)) << "without a from scene the current one stays";
    EXPECT_EQ(f.manager->getCurrentScene(), a);
    // Input goes only to the current scene that is not in transition. B, still entering, gets
    // none.
    static_cast<void>(f.post(new CEventMouseMove(1, 1)));
    EXPECT_EQ(a->record.count(kMouseMove), 1);
    EXPECT_EQ(b->record.count(kMouseMove), 0);

    // Other events reach every scene, first to last, until one takes it.
    static_cast<void>(f.post(new TaggedEvent("x")));
    EXPECT_EQ(a->record.count(4000), 1);
    EXPECT_EQ(b->record.count(4000), 1);
    // Once A consumes type 4000, dispatch stops at A and B's count stays where it was.
    a->record.consume.push_back(4000);
    static_cast<void>(f.post(new TaggedEvent("y")));
    EXPECT_EQ(b->record.count(4000), 1);
}

TEST(SceneManager, MessageBoxOverASceneReportsItsResultWhenClosed) {
    ManagerFixture f;
    // Message boxes are built through the shared node factory, so the class name "MessageBoxNode"
    // must be registered to produce the box type.
    CEngineManagers::instance().setNodeFactory(new CNodeFactory);
    static_cast<void>(
        CNodeFactory::getShared()->registerNodeClass(u"MessageBoxNode", [](const CObjectName& name) -> BaseNode* {
            return new FakeMessageBox(name, nullptr, nullptr);
        }));
    CRefHandle<TemplateCollectionNode> collection(new TemplateCollectionNode(CObjectName(), nullptr, nullptr));
    BaseNode* boxTemplate = new BaseNode(CObjectName(), collection.get(), nullptr);
    boxTemplate->release();
    boxTemplate->setName(CName("Question"));
    // The template's bounds, 200 by 100, give the box its size, which the centring check below
    // relies on.
    boxTemplate->setBounds(CVector3d(200.0f, 100.0f, 0.0f));
    // onLoaded is called only after the template is in the collection, and the test makes the
    // lookups afterwards.
    collection->onLoaded();
    f.manager->setTemplateCollection(collection.get());

    RecordingScene* scene = new RecordingScene("Level");
    CRefHandle<RecordingScene> keep(scene);
    // Centring trace: x = 10 + (1000 − 200) / 2 = 410 and y = 20 + (700 − 100) / 2 = 320. Depth 5
    // is copied from the scene unchanged.
    scene->setPosition(CVector3d(10.0f, 20.0f, 5.0f));
    scene->setBounds(CVector3d(1000.0f, 700.0f, 0.0f));
    ASSERT_TRUE(f.manager->setScene(scene));
    f.drain();
    scene->record.types.clear();

    // A template name not in the collection yields no box.
    EXPECT_EQ(scene->showMessageBox(CName("Missing"), {}, u"", u""), nullptr) << "no such template";
    CArray<CStringW> buttons;
    buttons.push_back(u"Yes");
    buttons.push_back(u"No");
    SceneNode* shown = scene->showMessageBox(CName("Question"), buttons, u"Title", u"Body");
    FakeMessageBox* box = static_cast<FakeMessageBox*>(shown);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, CStringW(u"Title"));
    EXPECT_EQ(box->buttonTexts.size(), 2u);
    EXPECT_TRUE(box->getPosition().equals(CVector3d(410.0f, 320.0f, 5.0f), 1e-6f)) << "centred over the scene";
    EXPECT_EQ(box->getSceneBelow(), scene);
    EXPECT_EQ(f.manager->getCurrentScene(), box);
    // The box joins the manager as a second child with an empty name, above the scene it covers.
    EXPECT_EQ(childNames(f.manager.get()), (std::vector<std::string>{"Level", ""}));
    EXPECT_FALSE(scene->isFocused());
    EXPECT_TRUE(box->isFocused()) << "its enter state completed at once";
    // Opening a box over the scene sends the scene no change event.
    EXPECT_EQ(scene->record.count(kChange), 0);

    // The value set on the box is what the covered scene is handed once the close is delivered.
    box->result = 1;
    ASSERT_TRUE(box->navigateBack(0));
    f.drain();
    // The result arrives only after the drain: one entry holding the box's result, 1.
    EXPECT_EQ(scene->messageBoxResults, std::vector<int>{1});
    EXPECT_EQ(scene->record.count(kChange), 0) << "closing a box changes no scene";
    EXPECT_EQ(scene->record.count(kChangeFinished), 0);
    EXPECT_FALSE(scene->isFocused());
    EXPECT_EQ(childNames(f.manager.get()), std::vector<std::string>{"Level"});
    EXPECT_EQ(f.manager->getCurrentScene(), scene);
}

// The template exists, but no "MessageBoxNode" class is registered, so no box can be built, a log
// line names the class, and the scene stays current.
TEST(SceneManager, MessageBoxWithoutItsClassIsRefusedWithALogLine) {
    ManagerFixture f;
    CEngineManagers::instance().setNodeFactory(new CNodeFactory);
    CRefHandle<TemplateCollectionNode> collection(new TemplateCollectionNode(CObjectName(), nullptr, nullptr));
    BaseNode* boxTemplate = new BaseNode(CObjectName(), collection.get(), nullptr);
    boxTemplate->release();
    boxTemplate->setName(CName("Question"));
    collection->onLoaded();
    f.manager->setTemplateCollection(collection.get());
    RecordingScene* scene = new RecordingScene("Level");
    CRefHandle<RecordingScene> keep(scene);
    ASSERT_TRUE(f.manager->setScene(scene));
    LogCapture log;
    EXPECT_EQ(f.manager->showMessageBox(scene, CName("Question"), {}, u"", u""), nullptr);
    EXPECT_TRUE(log.contains("MessageBoxNode"));
    EXPECT_EQ(f.manager->getCurrentScene(), scene);
}

TEST(SceneManager, DrawsVisibleNodesSortedByDepthThroughTheQuadBatch) {
    ManagerFixture f;
    // With depth sorting on, items are drawn in ascending z order.
    f.manager->setDepthSorting(true);
    std::vector<std::string> drawn;
    RecordingScene* scene = new RecordingScene("Scene");
    CRefHandle<RecordingScene> keep(scene);
    const struct {
        const char* name;
        float z;
        bool visible;
    } boxes[] = {{"far", 30.0f, true}, {"near", 10.0f, true}, {"hidden", 0.0f, false}, {"middle", 20.0f, true}};
    for (const auto& b : boxes) {
        BoxNode* box = new BoxNode(b.name, scene);
        box->release();
        box->setPosition(CVector3d(0.0f, 0.0f, b.z));
        box->setVisible(b.visible);
        box->drawLog = &drawn;
    }
    ASSERT_TRUE(f.manager->setScene(scene));
    CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
    f.manager->renderScenes(driver.get());
    EXPECT_EQ(drawn, (std::vector<std::string>{"near", "middle", "far"}));
    // One Apply2DStates call shows that all boxes went through a single batch begin.
    EXPECT_EQ(driver->count(CRecordingGraphicsDriver::Call::Apply2DStates), 1u) << "one batch begin";

    // Without sorting, list order.
    drawn.clear();
    f.manager->setDepthSorting(false);
    f.manager->renderScenes(driver.get());
    // With sorting off, the visible boxes are drawn in child order and the hidden one is still
    // skipped.
    EXPECT_EQ(drawn, (std::vector<std::string>{"far", "near", "middle"}));
    f.manager->renderScenes(nullptr);
}

TEST(SceneManager, NestedManagerDrawsAsOneItemAndKeepsItsScenes) {
    ManagerFixture f;
    f.manager->setDepthSorting(true);
    std::vector<std::string> drawn;
    RecordingScene* outer = new RecordingScene("Outer");
    CRefHandle<RecordingScene> keepOuter(outer);
    BoxNode* front = new BoxNode("front", outer);
    front->release();
    front->setPosition(CVector3d(0.0f, 0.0f, 5.0f));
    front->drawLog = &drawn;
    // The nested manager is a child of the outer scene, so it moves into the main manager's tree
    // together with that scene.
    SceneManager* nested = new SceneManager(CObjectName(), outer, nullptr);
    nested->release();
    nested->setEngine(f.engine.get());
    nested->setDepthSorting(true);
    // At depth 1 the nested manager sorts as one item ahead of front at 5. Its own boxes sort
    // separately inside it.
    nested->setPosition(CVector3d(0.0f, 0.0f, 1.0f));
    RecordingScene* inner = new RecordingScene("Inner");
    CRefHandle<RecordingScene> keepInner(inner);
    for (const char* name : {"inner-b", "inner-a"}) {
        BoxNode* box = new BoxNode(name, inner);
        box->release();
        // Index 6 of "inner-a" or "inner-b" is the letter after the hyphen, so inner-a gets z 2
        // and inner-b gets z 3.
        box->setPosition(CVector3d(0.0f, 0.0f, name[6] == 'a' ? 2.0f : 3.0f));
        box->drawLog = &drawn;
    }
    // The inner scene joins the nested manager before the outer scene joins the main manager. The
    // checks below show the later join leaves the inner scene's links alone.
    ASSERT_TRUE(nested->setScene(inner));
    ASSERT_TRUE(f.manager->setScene(outer));
    EXPECT_EQ(nested->getSceneManager<BaseNode>(), f.manager.get());
    EXPECT_EQ(inner->getSceneManager<BaseNode>(), nested) << "the outer scene joining keeps the nested stack";
    EXPECT_EQ(inner->getOwnerScene<BaseNode>(), inner);

    CRefHandle<CRecordingGraphicsDriver> driver(CRecordingGraphicsDriver::create());
    f.manager->renderScenes(driver.get());
    EXPECT_EQ(drawn, (std::vector<std::string>{"inner-a", "inner-b", "front"}))
        << "the nested manager sorts among the outer items at its depth";

    // Input reaches the nested manager's current scene through the outer one.
    f.drain();
    static_cast<void>(nested->update(0));
    inner->record.types.clear();
    static_cast<void>(f.post(new CEventMouseMove(1, 1)));
    EXPECT_EQ(inner->record.count(kMouseMove), 1);
}

TEST(SceneManager, InputReachesAManagerNestedUnderPlainNodes) {
    ManagerFixture f;
    RecordingScene* outer = new RecordingScene("Outer");
    CRefHandle<RecordingScene> keepOuter(outer);
    // The outer scene would consume the click, so the test can see whether the nested scene is
    // reached before it.
    outer->record.consume.push_back(kMouseDown);
    // Plain nodes have no input bits in their masks.
    BaseNode* holder = new BaseNode(CObjectName(), outer, nullptr);
    holder->release();
    BaseNode* deeper = new BaseNode(CObjectName(), holder, nullptr);
    deeper->release();
    SceneManager* nested = new SceneManager(CObjectName(), deeper, nullptr);
    nested->release();
    nested->setEngine(f.engine.get());
    RecordingScene* inner = new RecordingScene("Inner");
    CRefHandle<RecordingScene> keepInner(inner);
    ASSERT_TRUE(nested->setScene(inner));
    ASSERT_TRUE(f.manager->setScene(outer));
    f.drain();
    static_cast<void>(nested->update(0));
    // The nested manager sits two plain nodes below the outer scene, and the outer scene still
    // counts it.
    EXPECT_EQ(outer->getNestedManagerCount(), 1u);

    inner->record.consume.push_back(kMouseDown);
    // The nested scene gets the click first and consumes it, so the outer scene never sees it.
    EXPECT_TRUE(f.post(new CEventMouseLeftDown(5, 5)));
    EXPECT_EQ(inner->record.count(kMouseDown), 1) << "the nested scene sees the click before the outer scene";
    EXPECT_EQ(outer->record.count(kMouseDown), 0) << "and takes it";
    inner->record.consume.clear();
    // Once the nested scene stops consuming, the same click goes on to the outer scene after it.
    EXPECT_TRUE(f.post(new CEventMouseLeftDown(5, 5)));
    EXPECT_EQ(inner->record.count(kMouseDown), 2);
    EXPECT_EQ(outer->record.count(kMouseDown), 1) << "what the nested scene leaves goes on to the outer one";

    // Taken out of the tree, the manager no longer opens the way.
    const CRefHandle<BaseNode> keepDeeper = CRefHandle<BaseNode>::share(deeper);
    // Detaching lowers the nested-manager count all the way up the old path. The detached node
    // still counts its own manager, and clicks no longer reach the inner scene.
    deeper->setParent(nullptr);
    EXPECT_EQ(outer->getNestedManagerCount(), 0u);
    EXPECT_EQ(holder->getNestedManagerCount(), 0u);
    EXPECT_EQ(deeper->getNestedManagerCount(), 1u);
    EXPECT_TRUE(f.post(new CEventMouseLeftDown(5, 5)));
    EXPECT_EQ(inner->record.count(kMouseDown), 2);
    // Reattaching restores the outer scene's count.
    deeper->setParent(outer);
    EXPECT_EQ(outer->getNestedManagerCount(), 1u);
}

TEST(SceneManager, NestedManagersOwnTemplateCollectionReachesItsScenes) {
    ManagerFixture f;
    RecordingScene* outer = new RecordingScene("Outer");
    CRefHandle<RecordingScene> keepOuter(outer);
    SceneManager* nested = new SceneManager(CObjectName(), outer, nullptr);
    nested->release();
    nested->setEngine(f.engine.get());
    ASSERT_TRUE(f.manager->setScene(outer));
    RecordingScene* inner = new RecordingScene("Inner");
    CRefHandle<RecordingScene> keepInner(inner);
    // The button is a child of the inner scene and names a template. It has no template root until
    // its manager provides a collection.
    ControlNode* button = new ControlNode(CObjectName(), inner, nullptr);
    button->release();
    button->setTemplateName(CName("Button"));
    ASSERT_TRUE(nested->setScene(inner));
    EXPECT_EQ(button->getTemplateRoot(), nullptr) << "no collection yet";

    CRefHandle<TemplateCollectionNode> collection(new TemplateCollectionNode(CObjectName(), nullptr, nullptr));
    BaseNode* buttonTemplate = new BaseNode(CObjectName(), collection.get(), nullptr);
    buttonTemplate->release();
    buttonTemplate->setName(CName("Button"));
    BoxNode* face = new BoxNode("Face", buttonTemplate);
    face->release();
    collection->onLoaded();
    // The collection set on the nested manager reaches scenes already on its stack, and the
    // button's root is built with the template's child.
    nested->setTemplateCollection(collection.get());
    ASSERT_NE(button->getTemplateRoot(), nullptr);
    EXPECT_EQ(childNames(button->getTemplateRoot()), std::vector<std::string>{"Face"});
}

TEST(SceneManager, MovingANestedManagerLeavesItsScenesAndTheirStates) {
    ManagerFixture f;
    RecordingScene* outer = new RecordingScene("Outer");
    CRefHandle<RecordingScene> keepOuter(outer);
    SceneManager* nested = new SceneManager(CObjectName(), outer, nullptr);
    nested->release();
    nested->setEngine(f.engine.get());
    // The nested manager also has a non-scene child, which follows the outer scene's links.
    BoxNode* aside = new BoxNode("aside", nested);
    aside->release();
    RecordingScene* inner = new RecordingScene("Inner");
    CRefHandle<RecordingScene> keepInner(inner);
    // The handle holds the creation reference while the inner scene holds its own.
    CRefHandle<RecordingNode> lamp(new RecordingNode("lamp", inner));
    ASSERT_TRUE(lamp->addState(makeTimedState("Glow", -1).get()));
    lamp->setDefaultState(CName("Glow"));
    // The lamp's state starts and stops (75, 76).
    const auto stateEvents = [&lamp] {
        std::vector<std::string> out;
        for (const std::string& line : lamp->events)
            if (line.rfind("75", 0) == 0 || line.rfind("76", 0) == 0)
                out.push_back(line);
        return out;
    };
    // A duration of -1 keeps Glow running, so its pending count can show that it was not
    // restarted.
    ASSERT_TRUE(nested->setScene(inner));
    EXPECT_EQ(stateEvents(), std::vector<std::string>{"75:Glow"}) << "entering its scene applies the default";
    CNodeState* glow = lamp->getCurrentState();
    ASSERT_NE(glow, nullptr);
    CUpdateScheduler* innerScheduler = nested->getSceneSchedulerOf(inner);

    // The outer scene joins the main manager: the nested manager and its other
    // children take the outer links; its scenes keep theirs, and their
    // states go on undisturbed.
    lamp->events.clear();
    // Joining the main manager re-links the nested manager and the aside box to the outer scene.
    // The inner scene keeps the nested manager, and Glow is neither re-applied nor rescheduled.
    ASSERT_TRUE(f.manager->setScene(outer));
    EXPECT_EQ(nested->getSceneManager<BaseNode>(), f.manager.get());
    EXPECT_EQ(nested->getOwnerScene<BaseNode>(), outer);
    EXPECT_EQ(aside->getSceneManager<BaseNode>(), f.manager.get());
    EXPECT_EQ(aside->getOwnerScene<BaseNode>(), outer);
    EXPECT_EQ(inner->getSceneManager<BaseNode>(), nested);
    EXPECT_EQ(lamp->getOwnerScene<BaseNode>(), inner);
    EXPECT_TRUE(stateEvents().empty()) << "the default state is not applied again";
    EXPECT_EQ(lamp->getCurrentState(), glow);
    EXPECT_EQ(glow->getPending(), 1);
    EXPECT_EQ(nested->getSceneSchedulerOf(inner), innerScheduler);

    // Taken out of the tree, it still manages its scenes.
    const CRefHandle<SceneManager> keepNested = CRefHandle<SceneManager>::share(nested);
    // Detached, the nested manager and its plain children lose their manager link, but the inner
    // scene still points to the nested manager and its state runs on untouched.
    nested->setParent(nullptr);
    EXPECT_EQ(nested->getSceneManager<BaseNode>(), nullptr);
    EXPECT_EQ(aside->getSceneManager<BaseNode>(), nullptr);
    EXPECT_EQ(inner->getSceneManager<BaseNode>(), nested);
    EXPECT_TRUE(stateEvents().empty());
}

TEST(SceneManager, ASceneTheApplicationRemovesIsForgottenAtOnce) {
    // The current scene taken off and freed: input, drawing and the next
    // scene change must not reach it.
    {
        ManagerFixture f;
        // Only the creation reference exists, and it is released below once the manager has let go
        // of the scene.
        RecordingScene* a = makeScene("A");
        ASSERT_TRUE(f.manager->setScene(a));
        CUpdateScheduler* scheduler = f.manager->getSceneSchedulerOf(a);
        ASSERT_TRUE(f.isListening(scheduler));
        // Removing the current scene clears it from the manager at once: no current scene, no
        // pending transitions, no scheduler, and an unregistered scheduler.
        ASSERT_TRUE(f.manager->removeChild(a));
        EXPECT_EQ(f.manager->getCurrentScene(), nullptr);
        EXPECT_EQ(f.manager->getPendingTransitionCount(), 0u);
        EXPECT_EQ(f.manager->getSceneSchedulerOf(a), nullptr);
        EXPECT_EQ(a->getSceneScheduler(), nullptr);
        EXPECT_FALSE(f.isListening(scheduler)) << "unregistered, not left until the manager dies";
        // This frees the scene. Input, a drain and a new setScene afterwards must not touch it.
        a->release();
        EXPECT_FALSE(f.post(new CEventMouseMove(1, 1)));
        EXPECT_FALSE(f.post(new CEventKeyDown(0, 13)));
        f.drain();
        CRefHandle<RecordingScene> b(new RecordingScene("B"));
        EXPECT_TRUE(f.manager->setScene(b.get()));
    }
    // The scene being left during a change: the entering scene's half still
    // ends as usual, and the scene-below link that named it is mended.
    {
        ManagerFixture f;
        RecordingScene* a = makeScene("A");
        RecordingScene* b = makeScene("B");
        CRefHandle<RecordingScene> keepB(b);
        ASSERT_TRUE(f.manager->setScene(a));
        f.run(a, 100);
        ASSERT_TRUE(f.manager->navigateTo(a, b));
        EXPECT_EQ(f.manager->getPendingTransitionCount(), 2u);
        // A is removed in the middle of its leaving half. Only B's entering half remains, and B's
        // below link is cleared.
        ASSERT_TRUE(f.manager->removeChild(a));
        a->release();
        EXPECT_EQ(b->getSceneBelow(), nullptr);
        EXPECT_EQ(f.manager->getPendingTransitionCount(), 1u) << "only B's half is left";
        EXPECT_TRUE(f.manager->isInTransition(b));
        f.run(b, 100);
        EXPECT_FALSE(f.manager->isInTransition(b));
        EXPECT_TRUE(b->isFocused());
        f.drain();
        EXPECT_EQ(b->record.count(kChangeFinished), 1);
        b->record.types.clear();
        static_cast<void>(f.post(new CEventMouseMove(1, 1)));
        EXPECT_EQ(b->record.count(kMouseMove), 1);
        // With no scene below B, going back is refused.
        EXPECT_FALSE(b->navigateBack(0)) << "nothing below any more";
    }
    // A scene in the middle of the stack: the one above rests on the one
    // below it.
    {
        ManagerFixture f;
        RecordingScene* a = makeScene("A", 0);
        RecordingScene* b = makeScene("B", 0);
        RecordingScene* c = makeScene("C", 0);
        CRefHandle<RecordingScene> keepA(a), keepC(c);
        ASSERT_TRUE(f.manager->setScene(a));
        f.run(a, 1);
        ASSERT_TRUE(f.manager->navigateTo(a, b));
        f.run(a, 1);
        f.run(b, 1);
        ASSERT_TRUE(f.manager->navigateTo(b, c));
        f.run(b, 1);
        f.run(c, 1);
        // B's creation reference goes first, so removeChild releases the last holder of the middle
        // scene.
        b->release();
        ASSERT_TRUE(f.manager->removeChild(b));
        // Removing B re-links C directly onto A, so going back from C lands on A.
        EXPECT_EQ(c->getSceneBelow(), a);
        ASSERT_TRUE(c->navigateBack(0));
        EXPECT_EQ(f.manager->getCurrentScene(), a);
    }
}

TEST(SceneManager, NavigatingToASceneAlreadyBelowIsRefused) {
    ManagerFixture f;
    RecordingScene* a = makeScene("A", 0);
    RecordingScene* b = makeScene("B", 0);
    CRefHandle<RecordingScene> keepA(a), keepB(b);
    ASSERT_TRUE(f.manager->setScene(a));
    f.run(a, 1);
    ASSERT_TRUE(f.manager->navigateTo(a, b));
    f.run(a, 1);
    f.run(b, 1);
    ASSERT_EQ(f.manager->getCurrentScene(), b);

    LogCapture log;
    // A is already below B. Navigating to it is refused and logged for the manager call and the
    // scene call alike, with the links and pending count left as they were.
    EXPECT_FALSE(f.manager->navigateTo(b, a));
    EXPECT_FALSE(b->navigateTo(a, false)) << "from inside the scene too";
    EXPECT_EQ(log.count("below the one being left"), 2u);
    EXPECT_EQ(a->getSceneBelow(), nullptr) << "the links stay a chain";
    EXPECT_EQ(b->getSceneBelow(), a);
    EXPECT_EQ(f.manager->getPendingTransitionCount(), 0u);

    // Input still flows, and going back is the way down.
    static_cast<void>(f.post(new CEventMouseMove(1, 1)));
    EXPECT_GT(b->record.count(kMouseMove), 0);
    // Ten levels pass the bottom, so the walk stops at A.
    ASSERT_TRUE(b->navigateBack(10));
    EXPECT_EQ(f.manager->getCurrentScene(), a);
}

TEST(SceneManager, WithoutAnEngineItSaysSoOnceAndBuildsNone) {
    // The check makes sense only when no engine instance is registered beforehand.
    ASSERT_EQ(findEngineInstance(), nullptr) << "the test needs no registered engine";
    LogCapture log;
    CRefHandle<SceneManager> manager(new SceneManager(CObjectName(), nullptr, nullptr));
    CRefHandle<RecordingScene> a(new RecordingScene("A"));
    CRefHandle<RecordingScene> b(new RecordingScene("B"));
    // Both setScene calls happen without an engine, yet the log line appears only once and no
    // engine is made.
    ASSERT_TRUE(manager->setScene(a.get()));
    ASSERT_TRUE(manager->setScene(b.get()));
    EXPECT_EQ(manager->getEngine(), nullptr);
    EXPECT_EQ(findEngineInstance(), nullptr) << "no engine made on the side";
    EXPECT_EQ(log.count("without an engine"), 1u);
    EXPECT_FALSE(log.contains("Can't create the engine"));
    // The scene still has a scheduler its states can use.
    EXPECT_NE(manager->getSceneSchedulerOf(b.get()), nullptr);
}

TEST(SceneManager, AJoiningSceneAppliesItsDefaultStatesOnceOnItsOwnScheduler) {
    ManagerFixture f;
    RecordingScene* outer = new RecordingScene("Outer");
    CRefHandle<RecordingScene> keepOuter(outer);
    SceneManager* nested = new SceneManager(CObjectName(), outer, nullptr);
    nested->release();
    nested->setEngine(f.engine.get());
    ASSERT_TRUE(f.manager->setScene(outer));
    // The nested manager already carries the outer scene's links before the inner scene joins it.
    ASSERT_EQ(nested->getOwnerScene<BaseNode>(), outer) << "the nested manager has outer links";

    RecordingScene* inner = new RecordingScene("Inner");
    CRefHandle<RecordingScene> keepInner(inner);
    CRefHandle<RecordingNode> lamp(new RecordingNode("lamp", inner));
    ASSERT_TRUE(lamp->addState(makeTimedState("Glow", -1).get()));
    lamp->setDefaultState(CName("Glow"));
    ASSERT_TRUE(nested->setScene(inner));
    std::vector<std::string> stateEvents;
    for (const std::string& line : lamp->events)
        if (line.rfind("75", 0) == 0 || line.rfind("76", 0) == 0)
            stateEvents.push_back(line);
    // The default state starts once, when the inner scene joins the nested manager.
    EXPECT_EQ(stateEvents, std::vector<std::string>{"75:Glow"}) << "started once, never on the outer scene's links";
    EXPECT_EQ(lamp->getOwnerScene<BaseNode>(), inner);
    // One entry on the inner scene's scheduler shows the default state's key runs there.
    EXPECT_EQ(nested->getSceneSchedulerOf(inner)->entryCount(), 1u) << "its key runs on the scene's scheduler";
}

TEST(SceneManager, ACopyOfASceneThatOutlivesItsManagerJoinsAnother) {
    CRefHandle<CEngine> engine = makeFakeEngine();
    CRefHandle<BaseNode> copy;
    {
        CRefHandle<SceneManager> first(new SceneManager(CObjectName(), nullptr, nullptr));
        first->setEngine(engine.get());
        CRefHandle<RecordingScene> a(new RecordingScene("A"));
        ASSERT_TRUE(first->setScene(a.get()));
        // reset adopts the clone's reference. The copy carries over the original's manager link,
        // and the test then lets that first manager go.
        copy.reset(a->clone(nullptr, nullptr));
        ASSERT_EQ(copy->getSceneManager<BaseNode>(), first.get()) << "a copy takes the original's manager link";
    }
    CRefHandle<SceneManager> second(new SceneManager(CObjectName(), nullptr, nullptr));
    second->setEngine(engine.get());
    SceneNode* scene = nodeCast<SceneNode>(copy.get());
    ASSERT_NE(scene, nullptr);
    // The second manager takes the copy and replaces the stale link with itself and a scheduler of
    // its own.
    ASSERT_TRUE(second->setScene(scene));
    EXPECT_EQ(scene->getSceneManager<BaseNode>(), second.get());
    EXPECT_EQ(scene->getSceneScheduler(), second->getSceneSchedulerOf(scene));
}

TEST(SceneManager, TheEngineCreatesManagersOverItsServices) {
    CRefHandle<CEngine> engine = makeFakeEngine();
    // The engine builds the manager over its own services. The caller's handle holds the only
    // reference, and the manager has no name, no parent, and this engine.
    CRefHandle<SceneManager> manager(engine->createSceneManager());
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->referenceCount(), 1) << "the caller holds the only reference";
    EXPECT_TRUE(manager->getName().empty());
    EXPECT_EQ(manager->getParent(), nullptr);
    EXPECT_EQ(manager->getEngine(), engine.get());

    // Its scenes get schedulers that the engine drives.
    RecordingScene* scene = new RecordingScene("A");
    CRefHandle<RecordingScene> keep(scene);
    ASSERT_TRUE(manager->setScene(scene));
    // Schedulers for this manager's scenes are registered with the engine that created it.
    EXPECT_TRUE(engine->isListener(manager->getSceneSchedulerOf(scene)));
}
