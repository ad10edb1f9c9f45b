// Lists read from scene files with their looks from a template collection:
// the element grid, scrolling by buttons, slider and keys, the selection and
// the list events, driven through a live scene manager.

#include "engine/nodes/ListNode.h"

#include "engine/core/CEventKey.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/CEventValueChanged.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/ListEvents.h"
#include "engine/nodes/SliderNode.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CSceneFileReader.h"
#include "engine/scene/CSceneFileWriter.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/engine/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// A plain node hit inside its bounds.
class ListHitBox : public BaseNode {
public:
    using BaseNode::BaseNode;
    using BaseNode::clone;
    // Cloning goes through cloneAs with this type, so copies made from the templates keep the
    // bounds-based hit test.
    [[nodiscard]] BaseNode* clone(BaseNode* parent, BaseNode* manager) const override {
        return cloneAs<ListHitBox>(parent, manager);
    }
    // Hit only when the point lies inside its bounds. The templates use it for the faces and for
    // the slider's sliding area, so clicks have something to land on.
    [[nodiscard]] bool hitTest(const CVector3d& point) const override { return isPointInside(point); }

protected:
    ~ListHitBox() override = default;
};

// Builds one SceneNode element of the given Type: the Name property first, then `properties`, then
// `inner` as its child nodes.
std::string listNodeXml(const char* type, const char* name, const std::string& properties,
                        const std::string& inner = "") {
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name + "\"/>" +
           properties + "</Properties>" + inner + "</SceneNode>\n";
}

std::string at(int x, int y) {
    // Position in the "x;y;0" form, e.g. at(-60, 0) gives "-60;0;0".
    return "<vector3d Name=\"Position\" Value=\"" + std::to_string(x) + ";" + std::to_string(y) + ";0\"/>";
}
std::string size(int w, int h) {
    // Bounds in the same form, e.g. size(100, 60) gives "100;60;0".
    return "<vector3d Name=\"Bounds\" Value=\"" + std::to_string(w) + ";" + std::to_string(h) + ";0\"/>";
}
std::string templateName(const char* name) {
    return std::string("<string Name=\"TemplateName\" Value=\"") + name + "\"/>";
}

// The texts and the image inside an element carry this, so clicks on them fall through to the
// element button.
const char* const kNoHit = R"(<bool Name="CanBeHit" Value="false"/>)";

// The list template: an element row of 100 x 60 (a button with two texts,
// an image and a check box), two step buttons left of the list and a
// vertical scroll bar left of them.
std::string listNodeTemplatesFile() {
    // Text, Image and a second Text are children 0 to 2 of the element. The check box sits at its
    // right edge, covering x 80 to 100 and y 0 to 20.
    const std::string element =
        listNodeXml("ButtonNode", "Element", size(100, 60) + templateName("Row"),
                    listNodeXml("TextNode", "Text", kNoHit) + listNodeXml("SpriteNode", "Image", kNoHit) +
                        listNodeXml("TextNode", "Text", kNoHit) +
                        listNodeXml("CheckBoxNode", "CheckBox", at(80, 0) + size(20, 20) + templateName("Check")));
    // The parts are placed relative to a list at (100, 0). The previous button covers x 40-60 and
    // the next button x 70-90, both at y 0-20. The slider covers x 10-20 and y 0-100. The tests
    // click these absolute points.
    return "<?xml version=\"1.0\"?>\n" +
           listNodeXml(
               "TemplateCollectionNode", "Templates", "",
               listNodeXml("BaseNode", "Row", "", listNodeXml("ListHitBox", "Face", size(100, 60))) +
                   listNodeXml("BaseNode", "Check", "", listNodeXml("ListHitBox", "Face", size(20, 20))) +
                   listNodeXml("BaseNode", "Step", "", listNodeXml("ListHitBox", "Face", size(20, 20))) +
                   listNodeXml("BaseNode", "Bar", "",
                               listNodeXml("ListHitBox", "SlidingArea", size(10, 100)) +
                                   listNodeXml("BaseNode", "Knob", size(10, 10))) +
                   listNodeXml(
                       "BaseNode", "List", "",
                       element +
                           listNodeXml("ButtonNode", "PrevButton", at(-60, 0) + size(20, 20) + templateName("Step")) +
                           listNodeXml("ButtonNode", "NextButton", at(-30, 0) + size(20, 20) + templateName("Step")) +
                           listNodeXml("SliderNode", "Slider",
                                       at(-90, 0) + size(10, 100) + templateName("Bar") +
                                           "<int Name=\"KnobType\" Value=\"2\"/>")));
}

// A column of five rows at (100, 0), a 4 x 2 grid at (100, 400), and
// whatever `extra` adds.
std::string screenFile(const std::string& columnProperties, const std::string& extra = "") {
    // The column's 100 x 300 fits five 60-high rows. The grid's 400 x 120 fits four 100-wide
    // elements in each of two rows.
    return "<?xml version=\"1.0\"?>\n" +
           listNodeXml(
               "SceneNode", "Screen", size(1024, 768),
               listNodeXml("ListNode", "Column",
                           at(100, 0) + size(100, 300) + templateName("List") + columnProperties) +
                   listNodeXml("ListNode", "Grid",
                               at(100, 400) + size(400, 120) + templateName("List") +
                                   "<int Name=\"Orientation\" Value=\"3\"/><bool Name=\"Circular\" Value=\"false\"/>") +
                   extra);
}

CNodeFactory* listFactory() {
    // This uses the shared factory, so the standard nodes and ListHitBox are registered again on
    // every call. The registration result is discarded.
    CNodeFactory* factory = CNodeFactory::getShared();
    registerStandardNodes(*factory);
    static_cast<void>(factory->registerNodeClass(CStringW(u"ListHitBox"), [](const CObjectName& name) -> BaseNode* {
        return new ListHitBox(name, nullptr, nullptr);
    }));
    return factory;
}

// Parses `text` as one scene file named `name`, creating its nodes through listFactory. The reader
// starts at depth 0.
CRefHandle<BaseNode> listNodeReadFile(const std::string& text, const char16_t* name) {
    CRefHandle<CXmlStreamReader> xml(new CXmlStreamReader(text.data(), text.size()));
    uint32_t depth = 0;
    CSceneFileReader reader(xml.get(), listFactory(), depth, CStringW(name));
    return reader.readDocument(CObjectName(nullptr, CStringW(name)), CStringW(name));
}

// The list events reaching the scene: (type, item), item -1 for event 67.
class ListRecorder : public CEventReceiver {
public:
    bool handleEvent(CEvent* event) override {
        // Item events are recorded with their item. A value change counts only when its sender is
        // a ListNode, and it is recorded with item -1.
        if (const auto* item = dynamic_cast<CEventListItem*>(event))
            events.emplace_back(event->getType(), item->getItem());
        else if (const auto* changed = dynamic_cast<CEventValueChanged*>(event);
                 changed && changed->getSender()->isKindOf(ListNode::TypeId))
            events.emplace_back(event->getType(), -1);
        // This test is separate from the chain above, so a check event can both land in `events`
        // and update lastChecked.
        if (const auto* checked = dynamic_cast<CEventListItemChecked*>(event))
            lastChecked = checked->isChecked();
        // Never reports the event as handled.
        return false;
    }

    // Holds (type id, item) pairs in arrival order. Tests clear it before each action they check.
    std::vector<std::pair<int, int>> events;
    bool lastChecked = false;

protected:
    ~ListRecorder() override = default;
};

using Events = std::vector<std::pair<int, int>>;

// Events posted by one handler arrive in no promised order.
Events sorted(Events events) {
    // Sorting by type and then by item lets tests compare the events of one action regardless of
    // their arrival order.
    std::sort(events.begin(), events.end());
    return events;
}

struct Screen {
    // Declaration order matters here. The engine, manager and templates are built before sceneNode
    // is read, and scene is cast from sceneNode after that.
    CRefHandle<CEngine> engine = makeFakeEngine();
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> templates = listNodeReadFile(listNodeTemplatesFile(), u"Templates.mscn");
    CRefHandle<BaseNode> sceneNode;
    SceneNode* scene = nullptr;
    CRefHandle<ListRecorder> recorder{new ListRecorder};

    // Reads a screen holding the column and the grid, attaches it to the manager along with the
    // template collection and the recorder, and then settles it.
    explicit Screen(const std::string& columnProperties = "", const std::string& extra = "")
        : sceneNode(listNodeReadFile(screenFile(columnProperties, extra), u"Screen.mscn")),
          scene(nodeCast<SceneNode>(sceneNode.get())) {
        manager->setEngine(engine.get());
        manager->setTemplateCollection(nodeCast<TemplateCollectionNode>(templates.get()));
        EXPECT_TRUE(scene);
        if (!scene)
            return;
        // The recorder is added as a pre-handler of the scene and removed again in the destructor.
        scene->addPreHandler(recorder.get());
        EXPECT_TRUE(manager->setScene(scene));
        manager->updateAbsoluteTransformation();
        drain();
        // Events produced while the screen settles are discarded, so each test starts with an
        // empty recorder.
        recorder->events.clear();
    }
    ~Screen() {
        // scene is null when the file did not yield a SceneNode, and in that case no handler was
        // added.
        if (scene)
            scene->removePreHandler(recorder.get());
    }

    [[nodiscard]] ListNode* list(const char* name) const {
        // Null when no such child is found, or when the child found is not a ListNode.
        return nodeCast<ListNode>(scene ? scene->findChild(CName(name), 1) : nullptr);
    }
    void drain() {
        // Runs three rounds of a manager update plus a 100 step on the scene scheduler, so work
        // queued by one round can still run in a later one. Transforms are refreshed last.
        for (int i = 0; i < 3; ++i) {
            static_cast<void>(manager->update(0));
            manager->getSceneSchedulerOf(scene)->update(100);
        }
        manager->updateAbsoluteTransformation();
    }
    template <class E> void send(int x, int y) {
        const CRefHandle<E> event(new E(x, y));
        // The dispatch result is ignored; tests check the recorder and the list state instead.
        static_cast<void>(manager->dispatch(CEventReceiver::HandleThenChildren, event.get()));
    }
    void click(int x, int y) {
        // Press and release at one point, then drain so that queued events reach the recorder.
        send<CEventMouseLeftDown>(x, y);
        send<CEventMouseLeftUp>(x, y);
        drain();
    }
    // Offers a key to the list directly, as its focused scene would.
    bool key(ListNode* list, int32_t code) {
        const CRefHandle<CEventKeyDown> event(new CEventKeyDown(0, code));
        // The key goes to the list's own handleEvent, bypassing dispatch. The return value says
        // whether the list took the key; false leaves it to focus navigation.
        const bool taken = list->handleEvent(event.get());
        drain();
        return taken;
    }
    // Fills `list` with items "0", "1" ...
    static void fill(ListNode* list, int count) {
        CArray<CStringW> strings;
        for (int i = 0; i < count; ++i) {
            // Digits are ASCII, so widening them char by char gives the UTF-16 text, e.g. 11
            // becomes u"11".
            const std::string digits = std::to_string(i);
            strings.push_back(CStringW(std::u16string(digits.begin(), digits.end()).c_str()));
        }
        list->setStrings(strings);
    }
};

// The texts of the visible elements, "-" for hidden ones.
std::string shown(const ListNode* list) {
    // Joins the element texts with spaces, e.g. "0 1 2 - -" for three items in five elements. An
    // element with an empty text adds nothing, so two spaces can follow each other.
    std::string out;
    for (int32_t i = 0; i < list->getElementsCount(); ++i) {
        if (i > 0)
            out += ' ';
        const BaseNode* element = list->getElement(i);
        const TextNode* text = nodeCast<TextNode>(element->findChild(CName("Text"), 1));
        std::string part = "-";
        if (element->isVisible() && text) {
            part.clear();
            // Each UTF-16 unit is narrowed to a char, which is exact for the digit texts used
            // here.
            for (const char16_t c : std::u16string(text->getText().c_str()))
                part += char(c);
        }
        out += part;
    }
    return out;
}

bool enabled(const BaseNode* node) {
    // False for null and for nodes that are not controls.
    const ControlNode* control = nodeCast<ControlNode>(node);
    return control && control->isEnabled();
}

} // namespace

TEST(ListNode, ColumnLaysOutItsElementsWithTheSeparatorGap) {
    const struct {
        const char* what;
        std::string properties;
        std::vector<float> ys;
    } cases[] = {
        {"no separator", "", {0, 60, 120, 180, 240}},
        {"half a row after element 1",
         R"(<int Name="SeparationItemIndex" Value="1"/><float Name="SeparatorWidth" Value="0.5"/>)",
         {0, 60, 150, 210, 270}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen(c.properties);
        ListNode* column = screen.list("Column");
        ASSERT_TRUE(column);
        EXPECT_EQ(column->getColumns(), 1);
        EXPECT_EQ(column->getRows(), 5);
        ASSERT_EQ(column->getElementsCount(), 5);
        for (int32_t i = 0; i < 5; ++i) {
            const BaseNode* element = column->getElement(i);
            EXPECT_EQ(element->getName(), CName(("Element" + std::to_string(i)).c_str()));
            // With SeparatorWidth 0.5 after element 1, the gap is half of a 60 row, i.e. 30. That
            // moves elements 2 to 4 from 120, 180 and 240 to 150, 210 and 270.
            EXPECT_EQ(element->getPosition().y, c.ys[size_t(i)]);
            EXPECT_EQ(element->getPosition().x, 0.0f);
        }
        // The element template stays in the tree but hidden, apart from the five clones.
        EXPECT_FALSE(column->getElementTemplate()->isVisible()) << "the model only serves for cloning";
    }
}

TEST(ListNode, TwelveItemsInFiveRowsClampTheTopAndEnableTheStepButtons) {
    Screen screen(R"(<bool Name="Circular" Value="false"/>)");
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    Screen::fill(column, 12);
    EXPECT_EQ(shown(column), "0 1 2 3 4");
    EXPECT_FALSE(enabled(column->getPrevButton()));
    EXPECT_TRUE(enabled(column->getNextButton()));

    // With 12 items in 5 rows the largest top is 12 - 5 = 7, so 100 clamps to 7 and -3 clamps to
    // 0.
    column->scrollTo(100);
    EXPECT_EQ(column->getTopItem(), 7);
    EXPECT_EQ(shown(column), "7 8 9 10 11");
    EXPECT_TRUE(enabled(column->getPrevButton()));
    EXPECT_FALSE(enabled(column->getNextButton()));
    column->scrollTo(-3);
    EXPECT_EQ(column->getTopItem(), 0);

    // The next button steps by one row; at the end a click changes nothing.
    for (int i = 0; i < 7; ++i)
        screen.click(80, 10);
    // Seven clicks on the next button at (80, 10), i.e. x 70-90 for the column at x 100, move the
    // top from 0 to 7.
    EXPECT_EQ(column->getTopItem(), 7);
    screen.recorder->events.clear();
    // At top 7 the next button is disabled, so this click neither scrolls nor posts events.
    screen.click(80, 10);
    EXPECT_EQ(column->getTopItem(), 7);
    EXPECT_TRUE(screen.recorder->events.empty());
    // (50, 10) is on the previous button. The scroll back posts one value change, which is
    // recorded as -1.
    screen.click(50, 10);
    EXPECT_EQ(column->getTopItem(), 6);
    EXPECT_EQ(screen.recorder->events, (Events{{CEventValueChanged::TypeId, -1}}));
}

TEST(ListNode, CircularListMapsItemsAroundTheEnd) {
    Screen screen;
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    Screen::fill(column, 12);
    column->scrollTo(10);
    // Top 10 of 12 wraps, so the five rows show items 10, 11, 0, 1 and 2.
    EXPECT_EQ(shown(column), "10 11 0 1 2");
    const struct {
        int32_t item;
        int32_t slot;
    } slots[] = {{10, 0}, {11, 1}, {0, 2}, {1, 3}, {2, 4}, {3, -1}, {9, -1}};
    // itemToSlot gives the element that shows an item, or -1 when none does. For example, item 0
    // is in slot 2 and item 3 is off-screen.
    for (const auto& s : slots)
        EXPECT_EQ(column->itemToSlot(s.item), s.slot) << "item " << s.item;
    const struct {
        int32_t index;
        int32_t wrapped;
    } wraps[] = {{-1, 11}, {-12, 0}, {12, 0}, {25, 1}, {5, 5}};
    // wrapIndex maps any index modulo 12 into 0-11, so -1 gives 11 and 25 gives 1.
    for (const auto& w : wraps)
        EXPECT_EQ(column->wrapIndex(w.index), w.wrapped) << "index " << w.index;
    // The selection goes through the same wrapping, so -12 becomes 0.
    column->setSelectedItem(-12, true);
    EXPECT_EQ(column->getSelectedItem(), 0);

    // Fewer items than elements: no wrapping, the rest hidden, top forced to 0.
    Screen::fill(column, 3);
    // With 3 items in 5 elements, scrollTo(2) still leaves the top at 0, and elements 3 and 4 are
    // hidden.
    column->scrollTo(2);
    EXPECT_EQ(column->getTopItem(), 0);
    EXPECT_EQ(shown(column), "0 1 2 - -");
}

TEST(ListNode, GridByRowsScrollsByLinesAndDrivesItsScrollBar) {
    Screen screen;
    ListNode* grid = screen.list("Grid");
    ASSERT_TRUE(grid);
    Screen::fill(grid, 10);
    // The 400 x 120 grid fits four 100-wide elements across and two 60-high ones down. Its 10
    // items take ceil(10 / 4) = 3 lines.
    EXPECT_EQ(grid->getColumns(), 4);
    EXPECT_EQ(grid->getRows(), 2);
    EXPECT_EQ(grid->itemsPerLine(), 4);
    EXPECT_EQ(grid->visibleLines(), 2);
    EXPECT_EQ(grid->totalLines(), 3);
    // The last top is the first item of line totalLines - visibleLines = 1, which is item 4 * 1 =
    // 4.
    EXPECT_EQ(grid->clampTopItem(100), 4);
    // Element 5 sits in column 1 of row 1, so x is 100 and y is 60.
    EXPECT_EQ(grid->getElement(5)->getPosition().x, 100.0f);
    EXPECT_EQ(grid->getElement(5)->getPosition().y, 60.0f);

    SliderNode* bar = grid->getSlider();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->getMinValue(), 0.0f);
    // The slider counts lines: its range is 0 to 3, with a page of 2 visible lines.
    EXPECT_EQ(bar->getMaxValue(), 3.0f);
    EXPECT_EQ(bar->getPageSize(), 2.0f);
    EXPECT_EQ(bar->getValue(), 0.0f);

    // Down moves the selection a line; the next button scrolls a line.
    EXPECT_TRUE(screen.key(grid, CEventKey::KeyDown));
    // Down moved the selection by one line of 4 items, to item 4. Right then moves it by one item.
    EXPECT_EQ(grid->getSelectedItem(), 4);
    EXPECT_TRUE(screen.key(grid, CEventKey::KeyRight));
    EXPECT_EQ(grid->getSelectedItem(), 5);
    // (80, 410) is the grid's next button, at x 70-90 and y 400-420. It scrolls one line, so the
    // top becomes 4 and the slider 1.
    screen.click(80, 410);
    EXPECT_EQ(grid->getTopItem(), 4);
    EXPECT_EQ(bar->getValue(), 1.0f);
    // Items 4 to 9 fill six elements, and the last two elements are hidden.
    EXPECT_EQ(shown(grid), "4 5 6 7 8 9 - -");

    // Dragging the bar to its end asks for item 12, clamped to the last top.
    screen.click(15, 499);
    // (15, 499) is at the bottom of the slider's 400-500 span. The requested top lies past the
    // clamp, so the top stays at 4.
    EXPECT_EQ(grid->getTopItem(), 4);
    EXPECT_EQ(bar->getValue(), 1.0f) << "the bar follows the clamped top";
    screen.click(15, 401);
    EXPECT_EQ(grid->getTopItem(), 0);
    EXPECT_EQ(bar->getValue(), 0.0f);
}

TEST(ListNode, DownAtTheEndOfANonCircularListIsLeftToFocusNavigation) {
    const struct {
        const char* what;
        std::string properties;
        int32_t from;
        bool taken;
        int32_t selected;
        int32_t top;
    } cases[] = {
        {"last item, not circular", R"(<bool Name="Circular" Value="false"/>)", 11, false, 11, 7},
        {"last item, circular", "", 11, true, 0, 11},
        {"last shown item scrolls it to the top", R"(<bool Name="Circular" Value="false"/>)", 4, true, 5, 5},
        {"item 9 is clamped to the last top", R"(<bool Name="Circular" Value="false"/>)", 8, true, 9, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Screen screen(c.properties);
        ListNode* column = screen.list("Column");
        ASSERT_TRUE(column);
        Screen::fill(column, 12);
        column->setSelectedItem(c.from, true);
        // Only the item-8 case scrolls back to the top, so item 9 has to be brought in from
        // outside the view. Its top of 9 is clamped to 12 - 5 = 7.
        if (c.from == 8)
            column->scrollTo(0);
        screen.drain();
        screen.recorder->events.clear();
        // A non-circular list on its last item does not take Down, while a circular one wraps from
        // 11 to 0.
        EXPECT_EQ(screen.key(column, CEventKey::KeyDown), c.taken);
        EXPECT_EQ(column->getSelectedItem(), c.selected);
        EXPECT_EQ(column->getTopItem(), c.top);
        // Events are posted only when the key was taken.
        EXPECT_EQ(screen.recorder->events.empty(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(screen.recorder->events.front(),
                      std::make_pair(int(CEventListSelectionChanged::TypeId), c.selected));
        }
        // Left has no step in a column: focus navigation decides.
        EXPECT_FALSE(screen.key(column, CEventKey::KeyLeft));
    }
}

TEST(ListNode, ClickingElementsSelectsAndChecksWithoutASelectionEvent) {
    Screen screen(R"(<bool Name="Circular" Value="false"/>)");
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    Screen::fill(column, 12);
    // At top 3 the five rows show items 3 to 7.
    column->scrollTo(3);
    screen.drain();
    screen.recorder->events.clear();

    // The third element shows item 5.
    screen.click(130, 150);
    // (130, 150) falls in element 2 (y 120-180), which shows item 5 at top 3. The click posts a
    // value change and an item click, but no selection-changed event.
    EXPECT_EQ(column->getSelectedItem(), 5);
    EXPECT_EQ(sorted(screen.recorder->events),
              (Events{{CEventValueChanged::TypeId, -1}, {CEventListItemClicked::TypeId, 5}}));

    // Clicking it again changes nothing but is still reported.
    screen.recorder->events.clear();
    // Clicking the already selected item posts only the click.
    screen.click(130, 150);
    EXPECT_EQ(screen.recorder->events, (Events{{CEventListItemClicked::TypeId, 5}}));

    // The check box of the first element (item 3).
    screen.recorder->events.clear();
    // (190, 10) is the check box of element 0 (x 180-200 for the column at 100), which shows item
    // 3.
    screen.click(190, 10);
    EXPECT_TRUE(column->isItemChecked(3));
    EXPECT_TRUE(screen.recorder->lastChecked);
    EXPECT_EQ(screen.recorder->events, (Events{{CEventListItemChecked::TypeId, 3}}));
    // Scrolling the item away and back shows its flag again.
    column->scrollTo(0);
    // After scrollTo(0), item 3 is shown in element 3. Its check box shows the stored flag, while
    // element 2's stays clear.
    const CheckBoxNode* check = nodeCast<CheckBoxNode>(column->getElement(3)->findChild(CName("CheckBox"), 1));
    ASSERT_TRUE(check);
    EXPECT_TRUE(check->isChecked());
    EXPECT_FALSE(nodeCast<CheckBoxNode>(column->getElement(2)->findChild(CName("CheckBox"), 1))->isChecked());
}

TEST(ListNode, AHiddenListTakesNoInputThroughItsParts) {
    Screen screen(R"(<bool Name="Circular" Value="false"/>)");
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    Screen::fill(column, 12);
    screen.drain();
    const int32_t selected = column->getSelectedItem();
    // Once hidden, the list's elements, check boxes, step buttons and slider, here at (15, 90),
    // must all ignore clicks.
    column->setVisible(false);
    screen.recorder->events.clear();
    const struct {
        const char* what;
        int x;
        int y;
    } parts[] = {
        {"an element", 130, 150}, {"its check box", 190, 10}, {"the next button", 80, 10}, {"the scroll bar", 15, 90}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.what);
        screen.click(part.x, part.y);
        // Each click must leave the events, the selection, the top and item 0's check flag
        // unchanged.
        EXPECT_TRUE(screen.recorder->events.empty());
        EXPECT_EQ(column->getSelectedItem(), selected);
        EXPECT_EQ(column->getTopItem(), 0);
        EXPECT_FALSE(column->isItemChecked(0));
    }
    // Shown again, the same click chooses.
    column->setVisible(true);
    screen.click(130, 150);
    // At top 0, element 2 shows item 2.
    EXPECT_EQ(column->getSelectedItem(), 2);
}

TEST(ListNode, ItemsKeepTheirTextsImagesAndFlagsAndToleratesAnyIndex) {
    Screen screen;
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    // A negative count is stored as 0.
    column->setItemsCount(-3);
    EXPECT_EQ(column->getItemsCount(), 0) << "a negative count counts as none";
    column->setItemsCount(2);
    // Fresh items have data -1 and are enabled and unchecked.
    EXPECT_EQ(column->getItemData(0), -1);
    EXPECT_TRUE(column->isItemEnabled(0));
    EXPECT_FALSE(column->isItemChecked(0));
    // Indexes outside 0 to count - 1 are ignored by the setters, and the getters give -1, false or
    // null for them.
    for (int32_t outside : {-1, 2, 1000}) {
        column->setItemData(outside, 7);
        column->setItemText(outside, 0, CStringW(u"x"));
        EXPECT_EQ(column->getItemData(outside), -1);
        EXPECT_FALSE(column->isItemEnabled(outside));
        EXPECT_EQ(column->getItemObject(outside), nullptr);
    }
    // A negative text index is ignored, so item 0 keeps no texts.
    column->setItemText(0, -1, CStringW(u"x"));
    column->setItemText(1, 1, CStringW(u"second"));
    column->setItemEnabled(1, false);
    column->updateElements();
    // Traced through shown: element 0 gives an empty first text, element 1 gives one too, and
    // elements 2-4 give "-". Joined, that is "" + " " + "" + " - - -".
    EXPECT_EQ(shown(column), "  - - -") << "item 0 has no texts; item 1 only a second one";
    const BaseNode* row = column->getElement(1);
    // Child 2 is the second Text, coming after Text and Image.
    EXPECT_TRUE(nodeCast<TextNode>(row->getChildren()[2])->getText() == CStringW(u"second"));
    EXPECT_FALSE(enabled(row));
    // The Face checked next comes from the Row template of the element.
    EXPECT_TRUE(nodeCast<ControlNode>(row)->getTemplateName() == CName("Row"))
        << "an item without a template name keeps the element's look";
    EXPECT_TRUE(nodeCast<ControlNode>(row)->getTemplateRoot()->findChild(CName("Face"), 1));

    // One reference per attached object, whatever the repeats.
    CRefHandle<CRefCounted> object(new CRefCounted);
    // Setting the same object twice keeps a single reference. The handle's reference plus the
    // list's makes 2, and clearing the items drops the list's.
    column->setItemObject(0, object.get());
    column->setItemObject(0, object.get());
    EXPECT_EQ(object->referenceCount(), 2);
    column->setItemsCount(0);
    EXPECT_EQ(object->referenceCount(), 1);

    for (int32_t orientation : {7, -1}) {
        // Out-of-range orientations, here 7 and -1, read back as 0.
        column->setOrientation(orientation);
        EXPECT_EQ(column->getOrientation(), 0);
    }
}

TEST(ListNode, SelectionAndTopReadFromAFileBeforeTheGridExists) {
    const struct {
        const char* what;
        const char* circular;
        int32_t top;
    } cases[] = {
        {"not circular starts at the top", "false", 0},
        {"circular keeps the stored top", "true", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file gives ItemsCount 12, SelectedItem 9 and TopItem 6. Only a circular column keeps
        // top 6; a non-circular one starts at 0.
        Screen screen(
            std::string("<bool Name=\"Circular\" Value=\"") + c.circular +
            R"("/><int Name="ItemsCount" Value="12"/><int Name="SelectedItem" Value="9"/><int Name="TopItem" Value="6"/>)");
        ListNode* column = screen.list("Column");
        ASSERT_TRUE(column);
        EXPECT_EQ(column->getItemsCount(), 12);
        EXPECT_EQ(column->getSelectedItem(), 9);
        EXPECT_EQ(column->getTopItem(), c.top);
        EXPECT_EQ(column->getElementsCount(), 5);
    }
}

TEST(ListNode, WritesItsItemsAndReadsThemBack) {
    Screen screen;
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    Screen::fill(column, 6);
    column->setSelectedItem(2, true);
    const CRefHandle<CPropertyBag> written = CPropertyBag::create();
    CPropertyBag& bag = *written;
    column->writeProperties(bag);
    EXPECT_EQ(bag.getInt("ItemsCount"), 6);
    EXPECT_EQ(bag.getInt("SelectedItem"), 2);
    // Among the names checked, only ItemsCount and SelectedItem are written; TopItem and
    // SeparationItemIndex are absent.
    EXPECT_LT(bag.indexOf("TopItem"), 0);
    EXPECT_LT(bag.indexOf("SeparationItemIndex"), 0);

    // A bare ListNode with no parent or manager reads the bag. The strings come along with it, so
    // item 5 has the text "5".
    CRefHandle<ListNode> copy(new ListNode(CObjectName(), nullptr, nullptr));
    copy->readProperties(bag);
    EXPECT_EQ(copy->getItemsCount(), 6);
    EXPECT_TRUE(copy->getStrings()[5] == CStringW(u"5"));
    EXPECT_EQ(copy->getSelectedItem(), 2);

    // A clone has the items and one elements root of its own.
    CRefHandle<BaseNode> clone(column->clone(nullptr, nullptr));
    ListNode* cloned = nodeCast<ListNode>(clone.get());
    ASSERT_TRUE(cloned);
    EXPECT_EQ(cloned->getItemsCount(), 6);
    EXPECT_EQ(cloned->getChildren().size(), 1u);
    EXPECT_EQ(cloned->getElementsCount(), 5);
    EXPECT_EQ(shown(cloned), "0 1 2 3 4");
}

TEST(ListNode, HostileSizesFromAFileAreLimited) {
    LogCapture log;
    // An ItemsCount of 2147483647 from a file is cut to MaxItemsFromFile, and the cut is logged.
    Screen screen(R"(<int Name="ItemsCount" Value="2147483647"/>)");
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    EXPECT_EQ(column->getItemsCount(), ListNode::MaxItemsFromFile);
    EXPECT_TRUE(log.contains("List item count too large"));

    const struct {
        const char* what;
        CVector3d bounds;
        int32_t elements;
    } cases[] = {
        {"huge", {1e30f, 1e30f, 0.0f}, ListNode::MaxElements},
        {"not a number", {std::nanf(""), 300.0f, 0.0f}, 0},
        {"negative", {-400.0f, -300.0f, 0.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Huge bounds cap the elements at MaxElements, while NaN or negative bounds give none. In
        // every case the columns times rows stay within MaxElements.
        column->setBounds(c.bounds);
        column->setOrientation(ListNode::GridByRows);
        EXPECT_EQ(column->getElementsCount(), c.elements);
        EXPECT_LE(column->getColumns() * column->getRows(), ListNode::MaxElements);
        // Extreme scroll and selection values are applied to each layout. The case only requires
        // these calls to return.
        column->scrollTo(1 << 30);
        column->setSelectedItem(-(1 << 30), true);
    }
}

TEST(ListNode, HoveringElementsReportsTheirItems) {
    Screen screen(R"(<bool Name="Circular" Value="false"/>)");
    ListNode* column = screen.list("Column");
    ASSERT_TRUE(column);
    Screen::fill(column, 12);
    // Entering the list focuses it, which brings the selection into view.
    column->scrollTo(3);
    // Top 3 shows items 3 to 7, so item 4 is in element 1.
    column->setSelectedItem(4, false);
    screen.drain();
    screen.recorder->events.clear();

    // (130, 90) falls in element 1 (y 60-120), which shows item 4.
    screen.send<CEventMouseMove>(130, 90);
    screen.drain();
    EXPECT_EQ(screen.recorder->events, (Events{{CEventListItemHovered::TypeId, 4}}));
    screen.recorder->events.clear();
    // Moving into element 2 hovers item 5 and unhovers item 4; the sort accepts either order.
    screen.send<CEventMouseMove>(130, 150);
    screen.drain();
    EXPECT_EQ(sorted(screen.recorder->events),
              (Events{{CEventListItemHovered::TypeId, 5}, {CEventListItemUnhovered::TypeId, 4}}));
}
