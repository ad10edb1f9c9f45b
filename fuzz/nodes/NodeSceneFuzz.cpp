// Reads arbitrary bytes as a scene file of the standard nodes, with a font
// ("f.mfnt") and a picture ("a.png") waiting in the content cache, so that
// texts lay out and sprites place their quads whatever values the file
// gives (NaN scales, huge kerning, odd alignments and stretch modes). Every
// node is then drawn into the Null driver, hit, clicked and edited; the tree
// must write, read and write again unchanged.

#include "bench/support/BenchTexture.h"
#include "engine/content/CContentManager.h"
#include "engine/content/CContentProcessorsManager.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CLog.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CBufferFile.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "engine/nodes/ButtonNode.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/ListNode.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/SliderNode.h"
#include "engine/nodes/SoundNode.h"
#include "engine/nodes/StandardNodes.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/BaseNode.h"
#include "engine/scene/CNodeFactory.h"
#include "engine/scene/CSceneNodeProcessor.h"
#include "engine/scene/Font.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/CImageTexture.h"
#include "engine/video/CNullGraphicsDriver.h"
#include "engine/video/CQuadBatch.h"
#include "tests/support/SceneDocument.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Glyphs for the ASCII letters, digits, blanks and a few marks; page 1 is
// missing, and the glyphs of "#" and "@" name it.
class FuzzFont : public Font {
public:
    // Builds glyphs for codes 32 to 126 on a fixed grid: left is (c % 16) * 8 and the width is 2 +
    // c % 6. For 'A' (65), left is 8, right is 15, width is 7, and b.x is 65 % 3 - 1 = 1, so glyph
    // offsets vary in sign from letter to letter.
    FuzzFont(const CObjectName& name, CAtlasTexture* page) : Font(name) {
        addTexture(page);
        // Page 1 stays null, so the '#' and '@' glyphs point at a page that has no texture.
        addTexture(nullptr);
        for (char16_t c = 32; c < 127; ++c) {
            FontGlyph glyph;
            glyph.textureIndex = (c == u'#' || c == u'@') ? 1 : 0;
            glyph.left = float(c % 16) * 8.0f;
            glyph.right = glyph.left + float(2 + c % 6);
            glyph.bottom = 12.0f;
            glyph.width = glyph.right - glyph.left;
            glyph.height = 12.0f;
            glyph.b = CVector2d(float(c % 3) - 1.0f, 1.0f);
            glyph.a = CVector2d(1.0f, 2.0f);
            addGlyph(c, glyph);
        }
        // One negative and one large positive kerning pair, so layout meets both shrinking and
        // widening advances.
        setKerning(u'A', u'V', -2);
        setKerning(u'a', u' ', 7);
        // Runs after every glyph and kerning pair has been added.
        finishLoading();
    }
    // The font exists only in code, so reading does nothing and writing reports failure.
    void load(CXmlStreamReader*, int) override {}
    bool write(CXmlStreamWriter*, int) override { return false; }
};

// Serves the input under three names; nothing else exists.
class InputFileSystem : public CVirtualFileSystem {
public:
    void setInput(const uint8_t* data, size_t size) {
        m_data = data;
        m_size = size;
    }
    // Each accepted name gets a new buffer file over the same input bytes. Any other path yields
    // null, so references to other files fail to load.
    IReadableFile* openForRead(const CStringW& path) override {
        if (!(path == u"root.mscn") && !(path == u"a.mscn") && !(path == u"b.mscn"))
            return nullptr;
        return new CBufferFile(const_cast<uint8_t*>(m_data), int32_t(m_size), path, false);
    }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// Built once, by the static in the entry point, and shared by every run.
struct Setup {
    Setup() {
        CLog::instance()->setThreshold(CLog::User + 1);
        CNodeFactory* factory = CNodeFactory::getShared();
        registerStandardNodes(*factory);
        // Without the scene processor no scene could load, so a failed registration stops the
        // fuzzer at once.
        if (!CSceneNodeProcessor::registerWith(processors.get(), factory))
            std::abort();
        // The picture is a region of a 128x64 bench texture, and the font draws its page-0 glyphs
        // from that picture.
        CRefHandle<BenchTexture> texture(new BenchTexture(CSizeI(128, 64)));
        page.reset(new CImageTexture(CObjectName(), CStringW(u"page.png"), texture.get()));
        picture.reset(new CAtlasTexture(CObjectName(manager.get(), CStringW(u"a.png")), page.get(),
                                        CRect(0.25f, 0.0f, 0.75f, 0.5f), CVector2d(1.0f, 2.0f), CVector2d(3.0f, 4.0f)));
        font.reset(new FuzzFont(CObjectName(manager.get(), CStringW(u"f.mfnt")), picture.get()));
        CEngineCreationParams params;
        driver.reset(createNullDriver(params, nullptr, nullptr));
    }

    // The entry point calls this before every load, after the previous run's clear, so that
    // "f.mfnt" and "a.png" can be found when a scene names them.
    void cacheContent() {
        (void)manager->addToCache(picture.get());
        (void)manager->addToCache(font.get());
    }

    // Members initialise in declaration order. The processors and the manager both take the file
    // system, so it must come first. Page, picture and font are built in the constructor body
    // because their names refer to the manager.
    CRefHandle<InputFileSystem> fileSystem{new InputFileSystem};
    CRefHandle<CContentProcessorsManager> processors{new CContentProcessorsManager(fileSystem.get())};
    CRefHandle<CContentManager> manager{new CContentManager(nullptr, fileSystem.get(), processors.get())};
    CRefHandle<CImageTexture> page;
    CRefHandle<CAtlasTexture> picture;
    CRefHandle<FuzzFont> font;
    CRefHandle<IGraphicsDriver> driver;
};

// Moves the values of the controls through their setters, with the bounds
// and page the file gave.
void pokeControl(BaseNode* node) {
    // The page size is set to the step, the value moves by one step, the minimum drops by 1, and a
    // point sets the value, all against whatever bounds the file gave.
    if (SliderNode* slider = nodeCast<SliderNode>(node)) {
        slider->setPageSize(slider->getDeltaValue());
        slider->setValue(slider->getValue() + slider->getDeltaValue());
        slider->setMinValue(slider->getMinValue() - 1.0f);
        slider->setValueFromPoint(5, 7);
    } else if (ProgressBarNode* bar = nodeCast<ProgressBarNode>(node)) {
        bar->setValue(bar->getValue());
        bar->setMaxValue(bar->getMaxValue() + 1.0f);
    } else if (ListNode* list = nodeCast<ListNode>(node)) {
        // Adds three items and then writes column 2 of the last one.
        list->setItemsCount(list->getItemsCount() + 3);
        list->setItemText(list->getItemsCount() - 1, 2, CStringW(u"x"));
        list->scrollTo(list->getTopItem() + list->itemsPerLine());
        // Moves the selection back by seven, so a selection of 2 reaches the setter as -5.
        list->setSelectedItem(list->getSelectedItem() - 7, true);
        (void)list->itemToSlot(list->getItemsCount() - 1);
        // Steps the orientation one past its current value, which may lie beyond the values the
        // file could name.
        list->setOrientation(list->getOrientation() + 1);
    } else if (SoundNode* sound = nodeCast<SoundNode>(node)) {
        sound->setPlay(!sound->getPlay());
        // A fade-out time of 0 becomes -1.
        sound->setFadeOutTime(sound->getFadeOutTime() - 1);
    } else if (CheckBoxNode* box = nodeCast<CheckBoxNode>(node)) {
        box->setChecked(!box->isChecked());
        (void)box->click();
    } else if (ButtonNode* button = nodeCast<ButtonNode>(node)) {
        button->setText(button->getText());
        button->setImage(button->getImage());
    }
}

// Hits, clicks and edits every node of the subtree.
void poke(BaseNode* node) {
    pokeControl(node);
    const CVector3d points[] = {{0, 0, 0}, {5, 7, 0}, {50, 30, 0}, {-3, 400, 0}, {1e30f, -1e30f, 0}};
    // Each probe point is hit-tested. For text nodes, the character under the point gives a line
    // and column, and an 'x' is inserted just after that column and then deleted at the same
    // place.
    for (const CVector3d& point : points) {
        (void)node->hitTest(point);
        if (TextNode* text = nodeCast<TextNode>(node)) {
            int32_t line = 0;
            int32_t column = 0;
            const int32_t index = text->charAtPoint(CVector2d(point.x, point.y), line, column);
            (void)text->getGlyphRect(index);
            (void)text->getCharRect(line, column);
            text->insertCharAt(u'x', line, column + 1);
            text->deleteCharAt(line, column + 1);
        }
    }
    for (BaseNode* child : node->getChildren())
        poke(child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 65536 bytes are skipped.
    if (size > (1u << 16))
        return 0;
    static Setup setup;
    setup.fileSystem->setInput(data, size);
    // Refills the cache on every run, because the previous run ended with a clear.
    setup.cacheContent();
    CRefHandle<BaseNode> root(setup.manager->loadNode(CStringW(u"root.mscn"), false));
    // A file that does not load still clears the manager, so nothing carries over into the next
    // run.
    if (!root) {
        setup.manager->clear();
        return 0;
    }
    CArray<CRenderItem> list;
    root->registerForRendering(list);
    CQuadBatch* batch = setup.driver->quadBatch();
    // Every render call sits between begin and end of the driver's quad batch.
    batch->begin();
    // Items that bring no clip of their own are drawn with this rectangle.
    const CRect clip(-5.0f, -5.0f, 60.0f, 40.0f);
    for (const CRenderItem& item : list)
        item.node->render(setup.driver.get(), item.clip ? item.clip : &clip);
    batch->end();
    poke(root.get());

    // The tree is written after the pokes, so the edited values are the ones read back and
    // compared.
    const bool same = scenedocument::rewritesUnchanged(scenedocument::write(root.get()), setup.manager.get());
    setup.manager->clear();
    // Aborting marks the input as a failure for the fuzzer.
    if (!same)
        std::abort();
    return 0;
}
