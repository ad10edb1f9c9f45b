// Tab scenes read from a scene file inside a screen on a live scene manager:
// switches started by clicks on the tab buttons and by code, the states the
// pages play, the events the screen sees and the input held meanwhile.

#include "engine/nodes/TabSceneNode.h"

#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CRenderItem.h"
#include "engine/scene/CSceneFileReader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one SceneNode element with the Type attribute, a Properties block that always starts with
// the Name string and then `properties`, and then `inner` as the child elements. For example,
// ("BaseNode", "Frame", "") gives a Frame node with only its name and no children, followed by a
// newline.
std::string tabSceneXml(const char* type, const char* name, const std::string& properties,
                        const std::string& inner = "") {
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name + "\"/>" +
           properties + "</Properties>" + inner + "</SceneNode>\n";
}

// A state of `ms` milliseconds: a tint fade.
std::string timedState(const std::string& name, int ms) {
    // The second key frame sits at t = `ms`, so the state plays for `ms` milliseconds once the
    // scene scheduler has advanced that far.
    return "<State Name=\"" + name + R"("><Animator Type="KeyFrame" Name="Fade" Period="10">
  <Properties><color Name="TintColor" Value="80ffffff"/></Properties>
  <KeyFrame t="0" Value0="80ffffff"/><KeyFrame t=")" +
           std::to_string(ms) + R"(" i="0" Value0="ffffffff"/></Animator></State>)";
}

// Every page's content plays each switch state in 100 ms.
std::string page(const char* name) {
    // Default, plus one state for each ordered pair of the three tabs, each 100 ms long. The tests
    // expect both the outgoing and the incoming page to play the same pair name, such as 1To2.
    std::string states = timedState("Default", 100);
    for (const char* state : {"1To2", "2To1", "1To3", "3To1", "2To3", "3To2"})
        states += timedState(state, 100);
    // The states go on the page's Content child, not on the page itself, and stateOf reads them
    // from there.
    return tabSceneXml("BaseNode", name, "", tabSceneXml("BaseNode", "Content", "", "<States>" + states + "</States>"));
}

// Each button sits at (x, 0, 0) and takes its look from the Face template. The tests click at x +
// 10, y 10, which is inside the 80 by 20 text of that face.
std::string tabButton(const char* name, int x) {
    return tabSceneXml("ButtonNode", name,
                       "<vector3d Name=\"Position\" Value=\"" + std::to_string(x) +
                           ";0;0\"/><string Name=\"TemplateName\" Value=\"Face\"/>");
}

std::string tabSceneNodeTemplatesFile() {
    return "<?xml version=\"1.0\"?>\n" +
           tabSceneXml("TemplateCollectionNode", "Templates", "",
                       tabSceneXml("BaseNode", "Face", "",
                                   tabSceneXml("TextNode", "Text", R"(<vector3d Name="Bounds" Value="80;20;0"/>)")));
}

// Three tabs whose children come in a mixed order; `extra` adds properties.
std::string tabSceneNodeScreenFile(const std::string& extra, bool thirdPage = true) {
    // TabsCount stays 3 and Tab3Button is still written when `thirdPage` is false, so the file
    // then has a button for a page that does not exist.
    const std::string tabs = "<int Name=\"TabsCount\" Value=\"3\"/>" + extra;
    return "<?xml version=\"1.0\"?>\n" +
           tabSceneXml("SceneNode", "TabSceneNodeScreen", R"(<vector3d Name="Bounds" Value="640;480;0"/>)",
                       tabSceneXml("TabSceneNode", "Tabs", tabs,
                                   page("Tab1") + tabButton("Tab1Button", 0) + page("Tab2") +
                                       tabButton("Tab2Button", 100) + (thirdPage ? page("Tab3") : std::string()) +
                                       tabButton("Tab3Button", 200) + tabSceneXml("BaseNode", "Frame", "")));
}

// The document is named after `name` both in the reader and in the object name of the root, and
// `depth` starts at zero. The returned handle holds the root node that was read.
CRefHandle<BaseNode> tabSceneNodeReadFile(const std::string& text, const char16_t* name) {
    CNodeFactory* factory = CNodeFactory::getShared();
    registerStandardNodes(*factory);
    CRefHandle<CXmlStreamReader> xml(new CXmlStreamReader(text.data(), text.size()));
    uint32_t depth = 0;
    CSceneFileReader reader(xml.get(), factory, depth, CStringW(name));
    return reader.readDocument(CObjectName(nullptr, CStringW(name)), CStringW(name));
}

// The tab events the screen receives, with their pages.
class TabRecorder : public CEventReceiver {
public:
    // One tab event as received: its type id and the pages it carries, which may be null.
    struct Seen {
        int type;
        BaseNode* oldPage;
        BaseNode* newPage;
    };
    // CEventTabChanged and CEventTabChangeFinished both reach `seen` through the first branch,
    // which is how the tests count them. Clicks record only their control.
    bool handleEvent(CEvent* event) override {
        if (const auto* tab = dynamic_cast<CEventTabPageChange*>(event))
            seen.push_back({event->getType(), tab->getOldPage(), tab->getNewPage()});
        else if (const auto* clicked = dynamic_cast<CEventClicked*>(event))
            clicks.push_back(clicked->getControl());
        // Returns false for every event, so recording never counts as handling it.
        return false;
    }
    // Counts only the entries still in `seen`, so the tests clear `seen` to start counting afresh
    // after a step.
    [[nodiscard]] int count(int type) const {
        int n = 0;
        for (const Seen& s : seen)
            n += s.type == type ? 1 : 0;
        return n;
    }
    std::vector<Seen> seen;
    std::vector<BaseNode*> clicks;

protected:
    // The destructor is protected, so a recorder can only live behind a CRefHandle, as the
    // fixture's does.
    ~TabRecorder() override = default;
};

// Members initialise in declaration order, so the engine, the manager and the templates all exist
// before the screen file is read in the constructor's initialiser.
struct TabSceneNodeScreen {
    CRefHandle<CEngine> engine = makeFakeEngine();
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> templates = tabSceneNodeReadFile(tabSceneNodeTemplatesFile(), u"Templates.mscn");
    CRefHandle<BaseNode> sceneNode;
    SceneNode* scene = nullptr;
    TabSceneNode* tabs = nullptr;
    CRefHandle<TabRecorder> recorder{new TabRecorder};

    // The recorder is added before setScene, which is why the CEventTabChanged sent on attaching
    // is already counted when the constructor returns. Transforms are updated last, so clicks hit
    // the buttons at their file positions.
    explicit TabSceneNodeScreen(const std::string& extra, bool thirdPage = true)
        : sceneNode(tabSceneNodeReadFile(tabSceneNodeScreenFile(extra, thirdPage), u"TabSceneNodeScreen.mscn")) {
        scene = nodeCast<SceneNode>(sceneNode.get());
        EXPECT_TRUE(scene);
        if (!scene)
            return;
        // Depth 1 looks only at the screen's direct children, where the Tabs node sits.
        tabs = nodeCast<TabSceneNode>(scene->findChild(CName("Tabs"), 1));
        EXPECT_TRUE(tabs);
        manager->setEngine(engine.get());
        manager->setTemplateCollection(nodeCast<TemplateCollectionNode>(templates.get()));
        scene->addPreHandler(recorder.get());
        EXPECT_TRUE(manager->setScene(scene));
        drain();
        manager->updateAbsoluteTransformation();
    }
    // Takes the recorder off the screen only if the screen was read, matching the early return in
    // the constructor.
    ~TabSceneNodeScreen() {
        if (scene)
            scene->removePreHandler(recorder.get());
    }

    // Pages and buttons are direct children of the tab node, so a depth of 1 finds them all.
    BaseNode* child(const char* name) const { return tabs->findChild(CName(name), 1); }
    void drain() { static_cast<void>(manager->update(0)); }
    // Advances only this scene's scheduler by `ms` and then drains the manager, so the events of
    // states that have ended reach the recorder within the same call.
    void run(uint32_t ms) {
        manager->getSceneSchedulerOf(scene)->update(ms);
        drain();
    }
    // Sends a press and then a release at the same point. Each event is released after dispatch
    // because the fixture created it with new.
    void click(int x, int y) {
        for (CEvent* event :
             {static_cast<CEvent*>(new CEventMouseLeftDown(x, y)), static_cast<CEvent*>(new CEventMouseLeftUp(x, y))}) {
            static_cast<void>(manager->dispatch(CEventReceiver::HandleThenChildren, event));
            event->release();
        }
        drain();
    }
};

// Gives an empty CName when the page is null, has no Content child, or Content has no current
// state.
CName stateOf(const BaseNode* page) {
    const BaseNode* content = page ? page->findChild(CName("Content"), 1) : nullptr;
    const CNodeState* state = content ? content->getCurrentState() : nullptr;
    return state ? state->getName() : CName();
}

} // namespace

// The file asks for tab 0, so only Tab1 is shown, and every page starts in Default. Attaching
// counts as a switch with no outgoing page: one CEventTabChanged now, and a finish with a null old
// page once Default's 100 ms have run.
TEST(TabSceneNode, AttachingShowsTheActiveTabWithTheDefaultState) {
    TabSceneNodeScreen s(R"(<int Name="ActiveTabIndex" Value="0"/>)");
    ASSERT_TRUE(s.tabs);
    EXPECT_EQ(s.tabs->getActiveTab(), 0);
    for (const char* name : {"Tab1", "Tab2", "Tab3"})
        EXPECT_EQ(stateOf(s.child(name)), CName("Default")) << name;
    EXPECT_TRUE(s.child("Tab1")->isVisible());
    EXPECT_FALSE(s.child("Tab2")->isVisible());
    EXPECT_FALSE(s.child("Tab3")->isVisible());
    EXPECT_TRUE(s.tabs->isSwitching());
    EXPECT_EQ(s.recorder->count(CEventTabChanged::TypeId), 1) << "no outgoing page";

    s.run(100);
    EXPECT_FALSE(s.tabs->isSwitching());
    ASSERT_EQ(s.recorder->count(CEventTabChangeFinished::TypeId), 1);
    EXPECT_EQ(s.recorder->seen.back().oldPage, nullptr);
    EXPECT_EQ(s.recorder->seen.back().newPage, s.child("Tab1"));
}

// The first run(100) ends the attach switch, so the click that follows starts a fresh switch from
// tab 1 to tab 2.
TEST(TabSceneNode, ClickingATabButtonPlaysTheSwitchAndHoldsInputMeanwhile) {
    TabSceneNodeScreen s(R"(<int Name="ActiveTabIndex" Value="0"/>)");
    ASSERT_TRUE(s.tabs);
    s.run(100);
    s.recorder->seen.clear();

    s.click(110, 10); // Tab2Button
    s.run(0);
    ASSERT_EQ(s.tabs->getActiveTab(), 1);
    EXPECT_EQ(stateOf(s.child("Tab1")), CName("1To2"));
    EXPECT_EQ(stateOf(s.child("Tab2")), CName("1To2"));
    EXPECT_TRUE(s.child("Tab1")->isVisible()) << "until it finished the switch";
    EXPECT_TRUE(s.child("Tab2")->isVisible());
    // Two CEventTabChanged events, one for each page.
    EXPECT_EQ(s.recorder->count(CEventTabChanged::TypeId), 2) << "one per page";

    // A click during the switch does not reach the buttons.
    s.click(210, 10);
    s.run(0);
    for (const BaseNode* clicked : s.recorder->clicks)
        EXPECT_NE(clicked, s.child("Tab3Button"));
    EXPECT_EQ(s.tabs->getActiveTab(), 1);

    // Both 1To2 states end at 100 ms. Only then is Tab1 hidden, and each page reports a finish.
    s.run(100);
    EXPECT_FALSE(s.tabs->isSwitching());
    EXPECT_FALSE(s.child("Tab1")->isVisible());
    EXPECT_TRUE(s.child("Tab2")->isVisible());
    EXPECT_EQ(s.recorder->count(CEventTabChangeFinished::TypeId), 2) << "from both pages";

    // The active tab's button switches nothing; another one does.
    s.recorder->seen.clear();
    // Clicking Tab2Button again while tab 2 is active, then waiting a full 100 ms, produces no tab
    // event at all.
    s.click(110, 10);
    s.run(100);
    EXPECT_TRUE(s.recorder->seen.empty());
    s.click(210, 10);
    s.run(0);
    EXPECT_EQ(s.tabs->getActiveTab(), 2);
    EXPECT_EQ(stateOf(s.child("Tab3")), CName("2To3"));
}

// Tab 1 is chosen at time 0 and tab 3 at 50 ms. The first switch would end at 100 ms, which is
// inside the run(60) that brings the time to 110 ms, yet switching goes on. The new switch started
// at 50 ms ends at 150 ms, within the final run(50).
TEST(TabSceneNode, ASwitchDuringASwitchStartsOverAndHidesTheInterruptedPage) {
    TabSceneNodeScreen s(R"(<int Name="ActiveTabIndex" Value="0"/>)");
    ASSERT_TRUE(s.tabs);
    s.run(100);
    s.recorder->seen.clear();

    s.tabs->setActiveTab(1, false);
    s.run(50);
    s.tabs->setActiveTab(2, false);
    EXPECT_EQ(stateOf(s.child("Tab3")), CName("2To3"));
    EXPECT_FALSE(s.child("Tab1")->isVisible()) << "interrupted on its way out";
    s.run(60);
    EXPECT_TRUE(s.tabs->isSwitching()) << "the first switch's end does not count";
    s.run(50);
    EXPECT_FALSE(s.tabs->isSwitching());
    EXPECT_FALSE(s.child("Tab2")->isVisible());
    EXPECT_TRUE(s.child("Tab3")->isVisible());
    // Both finishes belong to the second switch: Tab2 to Tab3 is the last one recorded, and the
    // interrupted Tab1 never reports one.
    ASSERT_EQ(s.recorder->count(CEventTabChangeFinished::TypeId), 2);
    EXPECT_EQ(s.recorder->seen.back().oldPage, s.child("Tab2"));
    EXPECT_EQ(s.recorder->seen.back().newPage, s.child("Tab3"));
}

// With HideTabButtonOnSelect, the active tab's button is hidden from the start. Clicking
// Tab1Button at (10, 10) swaps which button is hidden straight away, before any scheduler time
// passes.
TEST(TabSceneNode, HiddenActiveButtonComesBackWhenAnotherTabIsChosen) {
    TabSceneNodeScreen s(R"(<int Name="ActiveTabIndex" Value="1"/><bool Name="HideTabButtonOnSelect" Value="true"/>)");
    ASSERT_TRUE(s.tabs);
    EXPECT_TRUE(s.child("Tab1Button")->isVisible());
    EXPECT_FALSE(s.child("Tab2Button")->isVisible());
    EXPECT_TRUE(s.child("Tab3Button")->isVisible());
    s.run(100);
    s.click(10, 10);
    EXPECT_EQ(s.tabs->getActiveTab(), 0);
    EXPECT_FALSE(s.child("Tab1Button")->isVisible());
    EXPECT_TRUE(s.child("Tab2Button")->isVisible());
}

// The screen is read without Tab3 but still holds Tab3Button and a TabsCount of 3.
TEST(TabSceneNode, MissingPagesAreRefusedAndEmptyPagesFinishAtOnce) {
    // Without "Tab3" a switch to it would never end: it is refused.
    TabSceneNodeScreen s(R"(<int Name="ActiveTabIndex" Value="0"/>)", false);
    ASSERT_TRUE(s.tabs);
    s.run(100);
    s.click(210, 10);
    s.run(0);
    EXPECT_EQ(s.tabs->getActiveTab(), 0);
    EXPECT_FALSE(s.tabs->isSwitching());

    // Pages without children are done as soon as the state is applied.
    CRefHandle<TabSceneNode> bare(new TabSceneNode(CObjectName(), nullptr, nullptr));
    for (const char* name : {"Tab1", "Tab2"}) {
        CRefHandle<BaseNode> empty(new BaseNode(CObjectName(), nullptr, nullptr));
        empty->setName(CName(name));
        bare->addChild(empty.get());
    }
    // The count is set before onLoaded, then pages are looked up by index through getPage.
    bare->setTabsCount(2);
    bare->onLoaded();
    bare->setActiveTab(0, false);
    EXPECT_FALSE(bare->isSwitching());
    bare->setActiveTab(1, false);
    EXPECT_FALSE(bare->isSwitching());
    EXPECT_FALSE(bare->getPage(0)->isVisible());
    EXPECT_TRUE(bare->getPage(1)->isVisible());
}

TEST(TabSceneNode, ActivePageAndButtonDrawAfterTheOthers) {
    TabSceneNodeScreen s(R"(<int Name="ActiveTabIndex" Value="0"/>)");
    ASSERT_TRUE(s.tabs);
    s.run(100);
    // Pages that clip their children register as one item each.
    for (const char* name : {"Tab1", "Tab2", "Tab3"}) {
        s.child(name)->setVisible(true);
        s.child(name)->setChildrenClipped(true);
    }
    const auto order = [&] {
        CArray<CRenderItem> items;
        s.tabs->registerForRendering(items);
        std::vector<CName> names;
        for (const CRenderItem& item : items)
            names.push_back(item.node->getName());
        return names;
    };
    EXPECT_EQ(order(), (std::vector<CName>{CName("Tab2"), CName("Tab3"), CName("Tab1")}));
    s.tabs->setActiveTab(1, false);
    EXPECT_EQ(order(), (std::vector<CName>{CName("Tab1"), CName("Tab3"), CName("Tab2")}));
}

// Ten million tabs are clamped to MaxTabsFromFile, with one warning in the log. getPage(0) is null
// because the file gives the node no children.
TEST(TabSceneNode, AFileAskingForMillionsOfTabsIsLimited) {
    LogCapture log;
    CRefHandle<BaseNode> read =
        tabSceneNodeReadFile(R"(<SceneNode Type="TabSceneNode"><Properties>)"
                             R"(<int Name="TabsCount" Value="10000000"/></Properties></SceneNode>)",
                             u"Tabs.mscn");
    auto* tabs = nodeCast<TabSceneNode>(read.get());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->getTabsCount(), TabSceneNode::MaxTabsFromFile);
    EXPECT_EQ(tabs->getPage(0), nullptr);
    EXPECT_EQ(log.count("Tab count too large, limited"), 1u);
    // A count within the limit is kept as written.
    CRefHandle<CPropertyBag> bag(new CPropertyBag);
    bag->setInt("TabsCount", TabSceneNode::MaxTabsFromFile);
    tabs->readProperties(*bag);
    EXPECT_EQ(tabs->getTabsCount(), TabSceneNode::MaxTabsFromFile);
    EXPECT_EQ(log.count("Tab count too large, limited"), 1u);
}

// The file values for TabsCount, ActiveTabIndex 2 and HideTabButtonOnSelect all come back out
// through writeProperties.
TEST(TabSceneNode, PropertiesWrittenAndReadBack) {
    TabSceneNodeScreen s(R"(<int Name="ActiveTabIndex" Value="2"/><bool Name="HideTabButtonOnSelect" Value="true"/>)");
    ASSERT_TRUE(s.tabs);
    CRefHandle<CPropertyBag> bag(new CPropertyBag);
    s.tabs->writeProperties(*bag);
    EXPECT_EQ(bag->getInt("TabsCount"), 3);
    EXPECT_EQ(bag->getInt("ActiveTabIndex"), 2);
    EXPECT_TRUE(bag->getBool("HideTabButtonOnSelect"));

    // The clone has its own pages: page 2 is still named Tab3, but it is a different node from the
    // original's page 2.
    CRefHandle<BaseNode> copy(s.tabs->clone(nullptr, nullptr));
    auto* tabs = nodeCast<TabSceneNode>(copy.get());
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->getTabsCount(), 3);
    ASSERT_TRUE(tabs->getPage(2));
    EXPECT_EQ(tabs->getPage(2)->getName(), CName("Tab3"));
    EXPECT_NE(tabs->getPage(2), s.tabs->getPage(2));
}
