/*
 * Checks that tutorial XML read into a GTutorialHintList gives each hint its flags, texts,
 * vectors, actions and arrows. It also checks the free parsing helpers on unusual input. The
 * helpers feed a string through a CXmlStreamReader into a fresh list, and the tests then inspect
 * the hints that list holds. The last test reads every shipped level file that has a tutorial and
 * looks for steps whose building places conflict with a later step.
 */
#include "game/play/GTutorialHint.h"

#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/play/GTutorialActions.h"
#include "game/play/GTutorialHintList.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The hints of `text`; `whole` tells whether it read to its end.
CRefHandle<GTutorialHintList> readTutorial(const std::string& text, bool* whole = nullptr) {
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(text.data(), text.size()));
    CRefHandle<GTutorialHintList> hints(new GTutorialHintList);
    // read() answers whether the input ran to the tutorial's end; on cut-off input it answers
    // false, yet the list keeps every hint read so far.
    const bool read = hints->read(*reader);
    if (whole)
        *whole = read;
    return hints;
}

CRefHandle<GTutorialHint> readHint(const std::string& body, const std::string& attributes = "") {
    CRefHandle<GTutorialHintList> hints =
        readTutorial("<Tutorial><Hint " + attributes + ">" + body + "</Hint></Tutorial>");
    EXPECT_EQ(hints->size(), 1u);
    // An empty list gives back a null handle after the EXPECT above has failed, so each caller
    // checks the handle with ASSERT_TRUE before using it.
    return CRefHandle<GTutorialHint>::share(hints->size() ? hints->get(0) : nullptr);
}

std::vector<int> toVector(const CArray<int>& values) { return {values.begin(), values.end()}; }

// Converts to std::string so gtest can print both sides of a mismatch.
std::vector<std::string> toStrings(const CArray<CName>& names) {
    std::vector<std::string> out;
    for (CName name : names)
        out.emplace_back(name.str().c_str());
    return out;
}

void expectVector(const CVector3d& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

} // namespace

TEST(GTutorialHint, AFileWithEveryActionKindLoadsEachWithItsValues) {
    const std::vector<uint8_t> bytes =
        readAllBytes(std::filesystem::path(BM_SOURCE_DIR) / "tests/game/play/data/EveryAction.xml");
    // Stops here if the data file gave no bytes, rather than failing later on a confusing size
    // mismatch.
    ASSERT_FALSE(bytes.empty());
    CRefHandle<GTutorialHintList> hints =
        readTutorial(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_EQ(hints->size(), 2u);
    const GTutorialHint& hint = *hints->get(0);
    EXPECT_TRUE(hint.Tip && hint.MessageBox && hint.Gertruda && hint.Quest && hint.Darkening);
    EXPECT_EQ(hint.Text, CStringW(u"%Tut_Welcome%"));
    EXPECT_EQ(hint.TextQuest, CStringW(u"%Tut_Quest%"));
    EXPECT_EQ(hint.ImageFilename, CString("images/Hint.png"));
    expectVector(hint.Position, 100, 200, 0);
    expectVector(hint.PositionQuest, 300, 400, 5);
    EXPECT_EQ(hint.TextBgType, 2);
    expectVector(hint.TextPosition, 10, 20, 5);
    expectVector(hint.TextPositionQuest, -5, 0, 0);
    EXPECT_EQ(hint.GertrudaState, CStringW(u"Happy"));
    EXPECT_EQ(hint.GertrudaAlign, CStringW(u"Left"));

    // Every kind of the format, in the file's order, each of its own class.
    const CArray<const char*>& kinds = tutorialActionTypes();
    // The data file must hold exactly one action of each kind, in the order tutorialActionTypes
    // lists them. A new kind added to that list therefore needs a matching action in
    // EveryAction.xml.
    ASSERT_EQ(hint.Actions.size(), kinds.size());
    for (uint32_t i = 0; i < kinds.size(); ++i)
        EXPECT_STREQ(hint.Actions[i]->typeName(), kinds[i]);

    // The indices 0, 2, 3, 4, 5 and 21 are the positions of these kinds in the data file;
    // reordering the file means changing them here.
    auto* timed = dynamic_cast<GTutorialActionTimed*>(hint.Actions[0].get());
    ASSERT_NE(timed, nullptr);
    EXPECT_EQ(timed->getRemaining(), 3000);
    auto* press = dynamic_cast<GTutorialActionBuildingPress*>(hint.Actions[2].get());
    ASSERT_NE(press, nullptr);
    EXPECT_EQ(toStrings(press->getBuildingTypes()), (std::vector<std::string>{"Cottage1", "Mill1"}));
    EXPECT_EQ(toStrings(press->getPlaces()), (std::vector<std::string>{"Place3"}));
    auto* controls = dynamic_cast<GTutorialActionControlPress*>(hint.Actions[3].get());
    ASSERT_NE(controls, nullptr);
    EXPECT_EQ(toStrings(controls->getControls()), (std::vector<std::string>{"BuildButton", "HireButton"}));
    EXPECT_EQ(controls->kind(), GTutorialAction::KindControlPress);
    auto* list = dynamic_cast<GTutorialActionListItemPress*>(hint.Actions[4].get());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getList(), CName("BuildList"));
    EXPECT_EQ(toVector(list->getIndices()), (std::vector<int>{1, 3, -2}));
    EXPECT_EQ(list->kind(), GTutorialAction::KindListItemPress);
    auto* hovered = dynamic_cast<GTutorialActionListItemHovered*>(hint.Actions[5].get());
    ASSERT_NE(hovered, nullptr);
    EXPECT_EQ(toVector(hovered->getIndices()), (std::vector<int>{2}));
    EXPECT_EQ(hovered->kind(), 0);
    auto* group = dynamic_cast<GTutorialActionObjectivesGroupCompleted*>(hint.Actions[21].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getGroupIndex(), 1);

    // Arrows: angles brought into 0 to 360, 360 kept.
    ASSERT_EQ(hint.Arrows.size(), 4u);
    // The file's angles come out as read: -90 becomes 270 and 5 stays 5. An exact 360 stays 360
    // rather than wrapping to 0.
    expectVector(hint.Arrows[0].Position, 10, 20, 0);
    expectVector(hint.Arrows[0].Rotation, 0, 0, 270);
    expectVector(hint.Arrows[1].Position, 30, 40, 7);
    expectVector(hint.Arrows[1].Rotation, 0, 0, 5);
    expectVector(hint.Arrows[2].Position, 0, 0, 0);
    expectVector(hint.Arrows[2].Rotation, 0, 0, 360);
    expectVector(hint.Arrows[3].Rotation, 0, 0, 0);

    // Flags are true only for the exact text "true".
    const GTutorialHint& second = *hints->get(1);
    // The second hint writes its flags in some form other than exactly "true", so they read as
    // false.
    EXPECT_FALSE(second.Tip);
    EXPECT_FALSE(second.MessageBox);
    EXPECT_EQ(second.Text, CStringW(u"Second"));
    EXPECT_TRUE(second.Actions.empty());
}

TEST(GTutorialHint, AHintWithoutValuesKeepsTheDefaults) {
    CRefHandle<GTutorialHint> hint = readHint("");
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->Tip || hint->MessageBox || hint->Gertruda || hint->Quest || hint->Darkening);
    // With no Position element the hint keeps 570, 516, 0, while the other vectors stay at zero.
    expectVector(hint->Position, 570, 516, 0);
    expectVector(hint->PositionQuest, 0, 0, 0);
    expectVector(hint->TextPosition, 0, 0, 0);
    EXPECT_EQ(hint->TextBgType, 0);
    EXPECT_TRUE(hint->Text.empty());
    EXPECT_TRUE(hint->GertrudaAlign.empty());
    EXPECT_TRUE(hint->Actions.empty());
    EXPECT_TRUE(hint->Arrows.empty());
}

// Numbers are taken in order and missing ones are 0. Anything past the third is dropped, so
// "1;2;3;4" gives 1, 2, 3. A lone "-" gives 0, so "- 7" gives 0, 7. A dangling "e" does not
// swallow what follows, so "3e;4" gives 3, 4.
TEST(GTutorialHint, VectorsReadTwoOrThreeNumbersWithAnySeparator) {
    const struct {
        const char16_t* text;
        float x, y, z;
    } cases[] = {
        {u"100;200", 100, 200, 0},
        {u"-5", -5, 0, 0},
        {u"", 0, 0, 0},
        {u"1.5;-2.25;3", 1.5f, -2.25f, 3},
        {u"x=4, y=5", 4, 5, 0},
        {u"1e2 2E-1", 100, 0.2f, 0},
        {u"1;2;3;4", 1, 2, 3},
        {u"- 7", 0, 7, 0},
        {u"3e;4", 3, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CString(CStringW(c.text)).c_str()));
        expectVector(parseTutorialVector(CStringW(c.text)), c.x, c.y, c.z);
    }
}

// Whole positive turns map to 360 (720 and 1080 give 360), while zero and negative whole turns map
// to 0 (-720 gives 0).
TEST(GTutorialHint, ArrowAnglesComeWithinAFullTurn) {
    const struct {
        float in, out;
    } cases[] = {{-90, 270}, {725, 5},  {360, 360},      {720, 360},       {1080, 360},
                 {0, 0},     {-720, 0}, {-0.5f, 359.5f}, {359.5f, 359.5f}, {1e30f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const float out = normaliseArrowAngle(c.in);
        EXPECT_GE(out, 0.0f);
        EXPECT_LE(out, 360.0f);
        // At 1e30 a float carries no fraction of a turn, so only the 0 to 360 range is checked.
        if (c.in != 1e30f) {
            EXPECT_FLOAT_EQ(out, c.out);
        }
    }
}

// Each number is truncated toward zero, so 2.7 gives 2 and -2.9 gives -2. Text between numbers
// only separates them ("x-2" still gives -2). A value too large for an int is clamped to
// 2147483647.
TEST(GTutorialHint, IndexListsTruncateEveryNumberTheyHold) {
    const struct {
        const char16_t* text;
        std::vector<int> values;
    } cases[] = {
        {u"1, 3;x-2", {1, 3, -2}}, {u"2.7", {2}}, {u"", {}}, {u"-2.9;abc", {-2}}, {u"99999999999", {2147483647}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CString(CStringW(c.text)).c_str()));
        EXPECT_EQ(toVector(parseTutorialIntList(CStringW(c.text))), c.values);
    }
}

TEST(GTutorialHint, ValuesAreFoundAtAnyDepthAndTheLastOneWins) {
    // The Text lies two unknown elements deep yet still sets the hint. The second Position
    // overrides the first, so 3;4 wins over 1;2.
    CRefHandle<GTutorialHint> hint = readHint(R"(<Extra><Deeper><Text Value="Nested"/></Deeper></Extra>
        <Position Value="1;2"/><Position Value="3;4"/>)");
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->Text, CStringW(u"Nested"));
    expectVector(hint->Position, 3, 4, 0);
}

TEST(GTutorialHint, AnUnknownActionIsSkippedWithOneLogLineAndTheHintReadsOn) {
    LogCapture log;
    // Type names must match case exactly. "mouseclick" is skipped together with its children, so
    // its inner Text "Inside" never reaches the hint and the later "After" does.
    CRefHandle<GTutorialHint> hint = readHint(R"(<Actions>
          <Action Type="MouseClick"/>
          <Action Type="mouseclick"><Text Value="Inside"/></Action>
          <Action Type="Timed" Time="5"/>
        </Actions>
        <Text Value="After"/>)");
    ASSERT_TRUE(hint);
    ASSERT_EQ(hint->Actions.size(), 2u);
    EXPECT_STREQ(hint->Actions[0]->typeName(), "MouseClick");
    EXPECT_STREQ(hint->Actions[1]->typeName(), "Timed");
    EXPECT_EQ(log.count("Unknown tutorial action type, skipped: mouseclick"), 1u);
    EXPECT_EQ(hint->Text, CStringW(u"After"));
}

TEST(GTutorialHint, ElementsWrittenWithoutEndTakeNothingFromWhatFollows) {
    // Self-closing Hint, Actions and Arrows elements must not take in the siblings that follow
    // them. Reading stops at </Tutorial>, so the Hint after it is not counted, which gives three
    // hints.
    CRefHandle<GTutorialHintList> hints = readTutorial(R"(<Tutorial>
        <Hint Tip="true"/>
        <Hint><Actions/><Arrows/><Text Value="Two"/><Actions><Action Type="MouseClick"/></Actions></Hint>
        <Hint><Text Value="Three"/></Hint>
      </Tutorial><Hint><Text Value="After the end"/></Hint>)");
    ASSERT_EQ(hints->size(), 3u);
    EXPECT_TRUE(hints->get(0)->Tip);
    EXPECT_EQ(hints->get(1)->Text, CStringW(u"Two"));
    EXPECT_EQ(hints->get(1)->Actions.size(), 1u);
    EXPECT_EQ(hints->get(2)->Text, CStringW(u"Three"));
}

TEST(GTutorialHint, ReadingAgainReplacesTheHintsAndAFileWithoutHintsGivesNone) {
    CRefHandle<GTutorialHintList> hints = readTutorial("<Tutorial><Hint/><Hint/></Tutorial>");
    EXPECT_EQ(hints->size(), 2u);
    const std::string text = "<Tutorial><Other/></Tutorial>";
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(text.data(), text.size()));
    // A second read on the same list drops the two earlier hints; a tutorial with no Hint elements
    // still reads whole.
    EXPECT_TRUE(hints->read(*reader));
    EXPECT_EQ(hints->size(), 0u);
    // Input that ends before the tutorial does is told, with what was read.
    const struct {
        const char* text;
        uint32_t hints;
        bool whole;
    } inputs[] = {
        {"", 0, false},
        {"<Tutorial><Hint><Text Value=\"cut", 1, false},
        {"<Tutorial><Hint/><Hint/>", 2, false},
        {"<Tutorial><Hint><Text Value=\"Build a shop\"/></Hint><Hint><Text Val", 2, false},
        {"<Tutorial/>", 0, true},
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.text);
        // The flag starts at the opposite of the expected value, so a read() that never sets it
        // fails the check.
        bool whole = !input.whole;
        EXPECT_EQ(readTutorial(input.text, &whole)->size(), input.hints);
        EXPECT_EQ(whole, input.whole);
    }
}

// No shipped tutorial can dead-end on a place: when a step is met by a
// building on any of several places, no later step may ask for a press on
// just one of them. The building may stand there (a press that wants the
// place free can never come) or elsewhere (one that wants the building
// there cannot). The first level's second house and its shop were such a
// pair.
TEST(GTutorialHint, NoShippedTutorialAsksForAPlaceAnEarlierStepMayHaveTaken) {
    int files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(BM_SOURCE_DIR) / "assets/levels")) {
        if (entry.path().extension() != ".xml")
            continue;
        const std::vector<uint8_t> bytes = readAllBytes(entry.path());
        const std::string text(bytes.begin(), bytes.end());
        // Level files without a tutorial are skipped and not counted.
        if (text.find("<Tutorial>") == std::string::npos)
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        const CRefHandle<GTutorialHintList> hints = readTutorial(text);
        for (uint32_t i = 0; i < hints->size(); ++i) {
            for (const auto& built : hints->get(i)->Actions) {
                const auto* building = dynamic_cast<const GTutorialBuildingAction*>(built.get());
                // Only completed-building steps that accept two or more places can leave the
                // building on either place, so only those are compared.
                if (!building || built->kind() != GTutorialAction::KindBuildingCompleted ||
                    building->getPlaces().size() < 2)
                    continue;
                // Only hints after hint i are searched, since a press asked for earlier cannot be
                // blocked by a building placed later.
                for (uint32_t j = i + 1; j < hints->size(); ++j) {
                    for (const auto& later : hints->get(j)->Actions) {
                        const auto* press = dynamic_cast<const GTutorialBuildingAction*>(later.get());
                        if (!press || later->kind() != GTutorialAction::KindBuildingPress ||
                            press->getPlaces().size() != 1)
                            continue;
                        // indexOf answers a negative index when the single place of the later
                        // press is not among the earlier step's places.
                        EXPECT_LT(building->getPlaces().indexOf(press->getPlaces()[0]), 0)
                            << "hint " << i << " may leave its building on " << press->getPlaces()[0].str().c_str()
                            << ", which hint " << j << " alone asks for";
                    }
                }
            }
        }
    }
    // Fails if the directory walk found no tutorial at all, which would otherwise pass without
    // checking anything.
    EXPECT_GT(files, 0);
}
