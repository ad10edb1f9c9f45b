// Message boxes opened by a screen through its scene manager, their look
// from a template collection file, closed by mouse clicks on their buttons.

#include "engine/nodes/MessageBoxNode.h"

#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventMessageBoxClosed.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CSceneFileReader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneNode.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "tests/engine/scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one SceneNode element of the given type: the Name property first, then the extra
// properties, then any nested child elements after the Properties block, so calls can be nested to
// build a whole tree.
std::string messageBoxXml(const char* type, const char* name, const char* properties, const std::string& inner = "") {
    return std::string("<SceneNode Type=\"") + type + "\"><Properties><string Name=\"Name\" Value=\"" + name + "\"/>" +
           properties + "</Properties>" + inner + "</SceneNode>\n";
}

// A ButtonNode at (x, y) inside its parent, drawn with the "Face" template; x 10 and y 150 give
// the position value "10;150;0".
std::string button(const char* name, int x, int y) {
    const std::string properties = "<vector3d Name=\"Position\" Value=\"" + std::to_string(x) + ";" +
                                   std::to_string(y) + ";0\"/><string Name=\"TemplateName\" Value=\"Face\"/>";
    return messageBoxXml("ButtonNode", name, properties.c_str());
}

// A button face that is its own text (text nodes are hit inside their
// bounds); a 300 x 200 question with a title, a body, three buttons in a row
// and a fourth "Button" inside a panel, which is not one of the box's.
std::string messageBoxNodeTemplatesFile() {
    // The Panel sits at y 100 of the box and its button at (10, 0) inside it, so that nested
    // button covers box x 10 to 90 and y 100 to 120; "Bare" has bounds but no title, body or
    // button parts.
    return "<?xml version=\"1.0\"?>\n" +
           messageBoxXml(
               "TemplateCollectionNode", "Templates", "",
               messageBoxXml("BaseNode", "Face", "",
                             messageBoxXml("TextNode", "Text", R"(<vector3d Name="Bounds" Value="80;20;0"/>)")) +
                   messageBoxXml(
                       "BaseNode", "Question", R"(<vector3d Name="Bounds" Value="300;200;0"/>)",
                       messageBoxXml("TextNode", "TitleText", R"(<vector3d Name="Bounds" Value="300;30;0"/>)") +
                           messageBoxXml("TextNode", "BodyText", R"(<vector3d Name="Position" Value="0;40;0"/>)") +
                           button("Button", 10, 150) + button("Button", 110, 150) + button("Button", 210, 150) +
                           messageBoxXml("BaseNode", "Panel", R"(<vector3d Name="Position" Value="0;100;0"/>)",
                                         button("Button", 10, 0))) +
                   messageBoxXml("BaseNode", "Bare", R"(<vector3d Name="Bounds" Value="100;100;0"/>)"));
}

// Registers the standard node types on the shared factory on every call before reading; the depth
// counter starts at zero, and the given name is both the document's object name and its file name.
CRefHandle<BaseNode> messageBoxNodeReadFile(const std::string& text, const char16_t* name) {
    CNodeFactory* factory = CNodeFactory::getShared();
    registerStandardNodes(*factory);
    CRefHandle<CXmlStreamReader> xml(new CXmlStreamReader(text.data(), text.size()));
    uint32_t depth = 0;
    CSceneFileReader reader(xml.get(), factory, depth, CStringW(name));
    return reader.readDocument(CObjectName(nullptr, CStringW(name)), CStringW(name));
}

// Copies the wide string's view into a std::u16string so gtest can compare and print it.
std::u16string messageBoxNodeStr(const CStringW& text) { return std::u16string(text.view()); }

// The results of the message-box-closed events a screen receives.
class ClosedRecorder : public CEventReceiver {
public:
    // Keeps the result of each box-closed event and returns false, so no event is consumed and
    // dispatch goes on as it would without the recorder.
    bool handleEvent(CEvent* event) override {
        if (const auto* closed = dynamic_cast<CEventMessageBoxClosed*>(event))
            results.push_back(closed->getResult());
        return false;
    }
    std::vector<int32_t> results;

protected:
    // With a protected destructor a recorder cannot live on the stack or be deleted directly; the
    // tests hold it through CRefHandle.
    ~ClosedRecorder() override = default;
};

// One live screen per test; members are built in declaration order, so the engine exists before
// the manager and the templates are read before the constructor hands them over.
struct MessageBoxNodeScreen {
    CRefHandle<CEngine> engine = makeFakeEngine();
    CRefHandle<SceneManager> manager{new SceneManager(CObjectName(), nullptr, nullptr)};
    CRefHandle<BaseNode> templates = messageBoxNodeReadFile(messageBoxNodeTemplatesFile(), u"Templates.mscn");
    CRefHandle<SceneNode> screen{new SceneNode(CObjectName(), nullptr, nullptr)};
    CRefHandle<ClosedRecorder> recorder{new ClosedRecorder};

    // The recorder is added as a pre-handler before the screen becomes the scene, so every closed
    // event later posted to the screen is seen.
    MessageBoxNodeScreen() {
        manager->setEngine(engine.get());
        manager->setTemplateCollection(nodeCast<TemplateCollectionNode>(templates.get()));
        screen->setBounds(CVector3d(640.0f, 480.0f, 0.0f));
        screen->addPreHandler(recorder.get());
        EXPECT_TRUE(manager->setScene(screen.get()));
        settle();
    }
    // Detaches the recorder while the screen still holds it, before the members are destroyed in
    // reverse declaration order.
    ~MessageBoxNodeScreen() { screen->removePreHandler(recorder.get()); }

    // Each of the four rounds runs 100 ms on the scheduler of whichever scene is on top, then a
    // zero-time manager update, so work queued in one round gets a later round to run in; the
    // final transform update lets hit tests see the settled positions.
    void settle() {
        for (int i = 0; i < 4; ++i) {
            if (SceneNode* top = manager->getCurrentScene())
                manager->getSceneSchedulerOf(top)->update(100);
            static_cast<void>(manager->update(0));
        }
        manager->updateAbsoluteTransformation();
    }
    // Down then up at the same point make one click; each event is made with new and released
    // after its dispatch, and the settle afterwards lets the box close and its event arrive.
    void click(int x, int y) {
        for (CEvent* event :
             {static_cast<CEvent*>(new CEventMouseLeftDown(x, y)), static_cast<CEvent*>(new CEventMouseLeftUp(x, y))}) {
            static_cast<void>(manager->dispatch(CEventReceiver::HandleThenChildren, event));
            event->release();
        }
        settle();
    }
    // Two texts for three buttons leave the third without one; the result is null when no box was
    // shown or the shown node is not a MessageBoxNode.
    MessageBoxNode* open(const char* templateName) {
        CArray<CStringW> texts;
        texts.push_back(CStringW(u"Yes"));
        texts.push_back(CStringW(u"No"));
        SceneNode* box = screen->showMessageBox(CName(templateName), texts, CStringW(u"Delete player?"),
                                                CStringW(u"The saved games go too."));
        settle();
        return nodeCast<MessageBoxNode>(box);
    }
};

} // namespace

TEST(MessageBoxNode, ShowsItsTextsOverTheScreenAndIgnoresNestedButtons) {
    MessageBoxNodeScreen s;
    MessageBoxNode* box = s.open("Question");
    ASSERT_TRUE(box);
    EXPECT_EQ(s.manager->getCurrentScene(), box);
    // Centred on the 640 x 480 screen: (640 - 300) / 2 = 170 and (480 - 200) / 2 = 140.
    EXPECT_FLOAT_EQ(box->getPosition().x, 170.0f);
    EXPECT_FLOAT_EQ(box->getPosition().y, 140.0f);

    const ControlNode* root = box->getTemplateRoot();
    ASSERT_TRUE(root);
    const auto* title = nodeCast<TextNode>(root->findChild(CName("TitleText"), 1));
    const auto* body = nodeCast<TextNode>(root->findChild(CName("BodyText"), 1));
    ASSERT_TRUE(title && body);
    EXPECT_EQ(messageBoxNodeStr(title->getText()), u"Delete player?");
    EXPECT_EQ(messageBoxNodeStr(body->getText()), u"The saved games go too.");

    ASSERT_EQ(box->getButtonCount(), 3u) << "the panel's button is not one of the box's";
    // Only two texts were given, so the third button shows an empty string.
    const char16_t* shown[] = {u"Yes", u"No", u""};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(box->getButton(i)->getTextChild());
        EXPECT_EQ(messageBoxNodeStr(box->getButton(i)->getTextChild()->getText()), shown[i]);
    }
}

TEST(MessageBoxNode, ClickedButtonIndexReachesTheScreenBelow) {
    // Buttons at x 10, 110 and 210 of the box (placed at 170, 140), y 150.
    const struct {
        int x;
        int32_t result;
    } cases[] = {{170 + 15, 0}, {170 + 115, 1}, {170 + 215, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        MessageBoxNodeScreen s;
        // share takes a reference of the test's own, so the box can still be read after it has
        // left the scene stack.
        CRefHandle<MessageBoxNode> box = CRefHandle<MessageBoxNode>::share(s.open("Question"));
        ASSERT_TRUE(box);

        // The nested button and the box's empty area close nothing.
        s.click(170 + 15, 140 + 105);
        // The first click, box point (15, 105), lands on the panel's button; this one, box point
        // (150, 80), lies below the 30-pixel title and outside all three row buttons.
        s.click(170 + 150, 140 + 80);
        EXPECT_EQ(s.manager->getCurrentScene(), box.get());

        // Each x is 5 pixels into a button at 170 plus 10, 110 or 210, and 140 + 155 is 5 pixels
        // into the 20-pixel-high row at y 150; the expected result is that button's index.
        s.click(c.x, 140 + 155);
        EXPECT_EQ(box->getResult(), c.result);
        EXPECT_EQ(s.manager->getCurrentScene(), s.screen.get());
        // Exactly one closed event reaches the screen, carrying the clicked index.
        EXPECT_EQ(s.recorder->results, std::vector<int32_t>{c.result});
        EXPECT_EQ(box->getParent(), nullptr) << "the box left the stack";
    }
}

// "Bare" gives a box with no buttons that still keeps its title and reads 0 as its result before
// any click; an unknown template shows nothing and leaves the screen on top.
TEST(MessageBoxNode, TemplateWithoutPartsShowsNothingAndMissingTemplateOpensNoBox) {
    MessageBoxNodeScreen s;
    MessageBoxNode* bare = s.open("Bare");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->getButtonCount(), 0u);
    EXPECT_EQ(messageBoxNodeStr(bare->getTitle()), u"Delete player?");
    EXPECT_EQ(bare->getResult(), 0);

    // A second screen of its own, so the first box does not cover it.
    MessageBoxNodeScreen other;
    EXPECT_EQ(other.open("NoSuchTemplate"), nullptr);
    EXPECT_EQ(other.manager->getCurrentScene(), other.screen.get());
}
