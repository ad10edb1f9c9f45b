/*
 * Tests the developer features of the game. Typing the eight-letter code as key downs switches
 * developer mode on, and in that mode Control+Shift+K, S and R and a released F3 change the clear
 * colour, save screenshots, reread the object files and swap the two dictionaries. K and F3 are
 * also checked to do nothing outside that mode. Two free functions are tested on their own:
 * nextScreenshotPath picks the lowest free screenshot number through an existence check the caller
 * supplies, and mergeScreenshotAlpha derives alpha from one frame drawn on black and one drawn on
 * white. Developer mode belongs to the whole process, so the fixture clears it before and after
 * each test, and the code test clears it again for each row.
 */
#include "engine/content/CDictionary.h"
#include "engine/content/CPixelImage.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/io/CVirtualFileSystem.h"
#include "game/app/GScreenshot.h"
#include "game/config/GNumberText.h"
#include "game/config/ObjectsConfiguration.h"
#include "tests/game/app/SceneFlowFixture.h"

#include <set>

using namespace sceneflow;

namespace {

// Key downs as the window makes them: a letter with its character, Shift
// alone with none.
void type(GGameApplication& game, const std::string& text) {
    for (char c : text) {
        // Upper case is judged by the ASCII range alone, so digits and punctuation such as '.' are
        // typed as lower case without Shift.
        const bool upper = c >= 'A' && c <= 'Z';
        if (upper) {
            CRefHandle<CEventKeyDown> shift(new CEventKeyDown(0, 16, true));
            (void)game.handleEvent(shift.get());
        }
        // A lower-case letter's key code is its upper-case letter: 'c' (99) minus 32 gives 67, the
        // code of 'C'. An upper-case letter is its own key code and sets the third argument, after
        // a Shift key down with no character was sent.
        CRefHandle<CEventKeyDown> key(new CEventKeyDown(c, upper ? c : c - 32, upper));
        (void)game.handleEvent(key.get());
    }
}

class GDeveloperKeys : public SceneFlowTest {
protected:
    void SetUp() override {
        SceneFlowTest::SetUp();
        // Cleared before as well, so a test never depends on the mode the test run before it left
        // behind.
        GGameApplication::setDeveloperMode(false);
    }
    // Developer mode is the process's: a test after these must not start in
    // it (every letter a player types would be a developer key).
    void TearDown() override {
        GGameApplication::setDeveloperMode(false);
        SceneFlowTest::TearDown();
    }
};

} // namespace

TEST_F(GDeveloperKeys, TheCodeCountsItsLastEightLettersInEitherCase) {
    // In "coaXyardcoalyard" the X breaks the first try, but the last eight letters are still the
    // code. In "coalxard" the last eight never match. "CoalYard" shows that letter case is
    // ignored.
    const struct {
        const char* what;
        std::string typed;
        bool on;
    } rows[] = {
        {"the code", "coalyard", true},
        {"a wrong letter, then the code", "coaXyardcoalyard", true},
        {"a wrong letter inside", "coalxard", false},
        {"upper case with Shift", "COALYARD", true},
        {"mixed case", "CoalYard", true},
        {"seven letters", "oalyard", false},
    };
    writeStartScenes();
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    // The rows are run with the game reading loose files, not the packed archive.
    ASSERT_FALSE(GGameApplication::isPackedArchiveMode());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts with the mode off, and eight dots are typed first so that no letters
        // from the row before count toward the last eight. "oalyard" therefore ends as ".oalyard"
        // and the mode stays off.
        GGameApplication::setDeveloperMode(false);
        type(*game, "........");
        type(*game, row.typed);
        EXPECT_EQ(GGameApplication::isDeveloperMode(), row.on);
    }
}

TEST_F(GDeveloperKeys, ScreenshotsTakeTheFirstFreeNumber) {
    TempDir folder;
    std::set<std::u16string> existing;
    // The set stands in for the disk, so the lookup never needs real files to exist.
    auto exists = [&](const CStringW& path) { return existing.count(std::u16string(path.c_str())) != 0; };
    const CStringW base(folder.path().u16string().c_str());
    // With nothing present the first number is 0.
    EXPECT_EQ(nextScreenshotPath(base, exists), base + u"/screenshot0.png");
    existing.insert(std::u16string((base + u"/screenshot0.png").c_str()));
    existing.insert(std::u16string((base + u"/screenshot1.png").c_str()));
    existing.insert(std::u16string((base + u"/screenshot3.png").c_str()));
    // With 0, 1 and 3 taken the gap at 2 is filled, not the number after the highest.
    EXPECT_EQ(nextScreenshotPath(base, exists), base + u"/screenshot2.png");
}

TEST(GScreenshot, TakesTheAlphaFromTheFrameOnBlackAndOnWhite) {
    CRefHandle<CPixelImage> onBlack(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, 3, 2));
    CRefHandle<CPixelImage> onWhite(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, 2, 3));
    onBlack->fillColor(CColor(0xFF102030u));
    onWhite->fillColor(CColor(0xFF102030u));
    // Background everywhere it shows through, half of it, and a pixel brighter on black.
    onBlack->putPixel(1, 0, CColor(0xFF000000u));
    onWhite->putPixel(1, 0, CColor(0xFFFFFFFFu));
    onBlack->putPixel(0, 1, CColor(0xFF404040u));
    onWhite->putPixel(0, 1, CColor(0xFFC0C0C0u));
    onBlack->putPixel(1, 1, CColor(0xFFFF0000u));
    onWhite->putPixel(1, 1, CColor(0xFF000000u));
    // The result is written into onBlack, with the colour kept from the black frame. Alpha falls
    // as white minus black grows: for 0x404040 against 0xC0C0C0 the difference is 0x80, and 255 -
    // 128 = 127 = 0x7F. The same colour on both frames keeps 0xFF. Black on black against white on
    // white gives alpha 0 and clears the colour. A pixel darker on white than on black still gets
    // 0xFF.
    mergeScreenshotAlpha(*onBlack, *onWhite);
    EXPECT_EQ(onBlack->pixelAt(0, 0).value, 0xFF102030u);
    EXPECT_EQ(onBlack->pixelAt(1, 0).value, 0x00000000u);
    EXPECT_EQ(onBlack->pixelAt(0, 1).value, 0x7F404040u);
    EXPECT_EQ(onBlack->pixelAt(1, 1).value, 0xFFFF0000u);
    // Outside the shared area the image is left alone.
    onWhite->fillColor(CColor(0xFFFFFFFFu));
    // onBlack is 3 pixels wide and onWhite only 2, so column 2 lies outside the shared area and
    // keeps its fill. The white refill of onWhite just before does not reach onBlack.
    EXPECT_EQ(onBlack->pixelAt(2, 0).value, 0xFF102030u);
}

TEST_F(GDeveloperKeys, ControlShiftKeysWorkOnlyInDeveloperMode) {
    writeStartScenes();
    GGameApplication* game = start(false);
    ASSERT_TRUE(game->init(CStringW()));
    ASSERT_TRUE(runSteps(5));
    // Character 11 with key 75 ('K') is K as typed with Control held: K is the 11th letter. Both
    // modifier flags are set.
    CRefHandle<CEventKeyDown> k(new CEventKeyDown(11, 75, true, true));
    // The key is not reported as handled even where it acts. Outside developer mode the clear
    // colour stays 0.
    EXPECT_FALSE(game->handleEvent(k.get()));
    EXPECT_EQ(game->getClearColor(), 0u);
    // In developer mode each press toggles the clear colour between 0 and opaque white.
    GGameApplication::setDeveloperMode(true);
    EXPECT_FALSE(game->handleEvent(k.get()));
    EXPECT_EQ(game->getClearColor(), 0xFFFFFFFFu);
    EXPECT_FALSE(game->handleEvent(k.get()));
    EXPECT_EQ(game->getClearColor(), 0u);

    // Two screenshots: the numbers 0 and 1 in the user folder.
    const std::filesystem::path folder(std::u16string(game->getEngine()->getFileSystem()->getUserFolder().c_str()));
    // Character 19 with key 83 is S with Control held, in the same way.
    CRefHandle<CEventKeyDown> s(new CEventKeyDown(19, 83, true, true));
    EXPECT_FALSE(game->handleEvent(s.get()));
    EXPECT_FALSE(game->handleEvent(s.get()));
    EXPECT_TRUE(std::filesystem::exists(folder / "screenshot0.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "screenshot1.png"));
    // After the two screenshots the clear colour reads white, not the 0 it had before them.
    EXPECT_EQ(game->getClearColor(), 0xFFFFFFFFu);
}

TEST_F(GDeveloperKeys, ControlShiftRReadsTheFourObjectFilesAgain) {
    writeStartScenes();
    for (const char* name : {"BuildingsConfiguration.xml", "WorkersConfiguration.xml", "TrainsConfiguration.xml",
                             "RRStationButtonsConfiguration.xml"}) {
        // The four fixture files are copied into the level folder that the game reads them from.
        const std::vector<uint8_t> bytes = readAllBytes(kSourceFolder / "tests/game/config/fixtures" / name);
        m_dir.write(std::string("assets/levels/common/") + name, bytes);
    }
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    ObjectsConfiguration* objects = game->getObjectsConfiguration();
    // Read once directly, so the counts below come from the fixtures before the key is pressed.
    objects->reload(game->getEngine()->getFileSystem());
    const uint32_t buildings = objects->getBuildings().size();
    const uint32_t workers = objects->getWorkers().size();
    const uint32_t trains = objects->getTrains().size();
    ASSERT_GT(buildings, 0u);
    ASSERT_GT(workers, 0u);
    ASSERT_GT(trains, 0u);
    ASSERT_NE(objects->getStationItems(), nullptr);

    GGameApplication::setDeveloperMode(true);
    // Character 18 with key 82 is R with Control held.
    CRefHandle<CEventKeyDown> r(new CEventKeyDown(18, 82, true, true));
    EXPECT_FALSE(game->handleEvent(r.get()));
    // The counts are equal after the reread, so the objects are read again in place rather than
    // added a second time.
    EXPECT_EQ(objects->getBuildings().size(), buildings);
    EXPECT_EQ(objects->getWorkers().size(), workers);
    EXPECT_EQ(objects->getTrains().size(), trains);
    EXPECT_NE(objects->getStationItems(), nullptr);
}

TEST_F(GDeveloperKeys, F3SwitchesBetweenTheTwoDeveloperDictionaries) {
    writeStartScenes();
    m_dir.write("assets_en/strings/Dictionary.xml",
                R"(<Dictionary><s n="Hello">Hello</s><s n="ThousandsDelimiter">,</s></Dictionary>)");
    m_dir.write("assets_ru/strings/Dictionary.xml",
                R"(<Dictionary><s n="Hello">Privet</s><s n="ThousandsDelimiter">.</s></Dictionary>)");
    // The working folder becomes "work" with the assets moved into it, so assets_en and assets_ru
    // sit one level above the working folder.
    std::filesystem::create_directories(m_dir.path() / "work");
    std::filesystem::current_path(m_dir.path() / "work");
    std::filesystem::rename(m_dir.path() / "assets", m_dir.path() / "work/assets");
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    // A key release of key 114 with no character.
    CRefHandle<CEventKeyUp> f3(new CEventKeyUp(0, 114));
    EXPECT_FALSE(game->handleEvent(f3.get())); // not a developer yet
    GGameApplication::setDeveloperMode(true);
    CDictionary* dictionary = CEngineManagers::instance().getDictionary();
    // The first press in developer mode loads the second dictionary, and the event is reported as
    // handled.
    EXPECT_TRUE(game->handleEvent(f3.get()));
    EXPECT_EQ(dictionary->get("Hello"), CStringW(u"Privet"));
    EXPECT_EQ(thousandsDelimiter(), u'.');
    // The objective and money texts group with the delimiter the game set.
    EXPECT_EQ(groupedNumber(1234567), CStringW(u"1.234.567"));
    // A second press goes back to the first dictionary and its delimiter.
    EXPECT_TRUE(game->handleEvent(f3.get()));
    EXPECT_EQ(dictionary->get("Hello"), CStringW(u"Hello"));
    EXPECT_EQ(thousandsDelimiter(), u',');
    EXPECT_EQ(groupedNumber(1234567), CStringW(u"1,234,567"));
}
