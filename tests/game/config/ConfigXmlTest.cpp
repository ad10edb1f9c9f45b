/*
 * Checks the ConfigXml helpers against small inline documents. It covers readChildElements and
 * readConfigDocument walking the element stream, the Value-attribute readers and the warnings they
 * log for missing, blank-padded or non-numeric text, splitText, and drawFromRange. Each test
 * builds a reader with xmlReader or xmlReaderAt, calls one helper, and checks the callback count,
 * the returned values or the captured log lines.
 */
#include "game/config/ConfigXml.h"

#include "tests/game/config/ConfigTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The names of the elements readChildElements offers for the element `at`.
std::vector<std::string> childNames(const char* text, const char16_t* at, bool* reachedEnd = nullptr) {
    // xmlReaderAt leaves the reader on the start element `at`, which is where readChildElements
    // must begin; the callback records the name of each element it offers, nested ones included.
    CRefHandle<CXmlStreamReader> reader = xmlReaderAt(text, at);
    std::vector<std::string> names;
    // The return value tells whether the walk reached the element's own end; callers that pass no
    // `reachedEnd` only want the names.
    const bool ended =
        readChildElements(*reader, at, [&](CXmlStreamReader& r) { names.push_back(elementName(r).str().c_str()); });
    if (reachedEnd)
        *reachedEnd = ended;
    return names;
}

} // namespace

TEST(ConfigXml, ChildrenStopAtTheOwnEndElement) {
    bool ended = false;
    // C is offered although it sits inside B, so every element below G counts; D comes after </G>
    // and is left out, so the walk stops at G's own end element.
    EXPECT_EQ(childNames("<R><G><A/><B><C/></B></G><D/></R>", u"G", &ended), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(ended);
}

TEST(ConfigXml, SelfClosingElementHasNoChildrenAndLeavesItsSiblings) {
    CRefHandle<CXmlStreamReader> reader = xmlReaderAt("<R><G/><A/><B/></R>", u"G");
    int offered = 0;
    // A self-closing element is its own end: the walk reports success without offering anything.
    EXPECT_TRUE(readChildElements(*reader, u"G", [&](CXmlStreamReader&) { ++offered; }));
    EXPECT_EQ(offered, 0);
    // The sibling after the empty element is still there for the caller.
    ASSERT_TRUE(reader->readNext());
    EXPECT_TRUE(isStartElement(*reader, u"A"));
}

TEST(ConfigXml, DocumentCutShortIsReportedOnceAndKeepsWhatWasRead) {
    LogCapture log;
    // The text never closes Root, so the stream runs out inside it.
    CRefHandle<CXmlStreamReader> reader = xmlReader("<Root><A/><B/>");
    int offered = 0;
    EXPECT_FALSE(readConfigDocument(*reader, u"Root", [&](CXmlStreamReader&) { ++offered; }));
    // readConfigDocument offers the root element itself as well, so the three calls are Root, A
    // and B.
    EXPECT_EQ(offered, 3); // Root, A, B
    // Running out of input inside the root gives exactly one warning, and that line names the root
    // element.
    EXPECT_EQ(log.count("Configuration cut short"), 1u);
    EXPECT_TRUE(log.contains("Root"));
}

TEST(ConfigXml, SelfClosingRootIsAWholeEmptyDocument) {
    LogCapture log;
    // The XML declaration before the root is passed over; the single offer is the self-closing
    // root.
    CRefHandle<CXmlStreamReader> reader = xmlReader("<?xml version=\"1.0\"?><Root/>");
    int offered = 0;
    EXPECT_TRUE(readConfigDocument(*reader, u"Root", [&](CXmlStreamReader&) { ++offered; }));
    EXPECT_EQ(offered, 1);
    // A complete document writes no log line at all.
    EXPECT_TRUE(log.lines().empty());
    // An empty element of another name is no root of ours: the document
    // still ends without the root's end element.
    reader = xmlReader("<Other/>");
    EXPECT_FALSE(readConfigDocument(*reader, u"Root", [](CXmlStreamReader&) {}));
    EXPECT_EQ(log.count("Configuration cut short"), 1u);
}

TEST(ConfigXml, ValuesOfTheValueAttribute) {
    CRefHandle<CXmlStreamReader> reader = xmlReaderAt(R"(<X Value="15000,30000" Other=" a; ;b ;"/>)", u"X");
    // "15000,30000" read as a whole number stops at the comma, giving 15000.
    EXPECT_EQ(valueInt(*reader), 15000); // the integer prefix
    EXPECT_EQ(valueIntRange(*reader), (GIntRange{15000, 30000}));
    // attributeNames splits on ';', trims blanks and drops empty pieces, so " a; ;b ;" gives two
    // names: a and b.
    EXPECT_EQ(attributeNames(*reader, "Other").size(), 2u);
    EXPECT_EQ(attributeNames(*reader, "Other")[1], CName("b"));

    CRefHandle<CXmlStreamReader> missing = xmlReaderAt("<X/>", u"X");
    LogCapture log;
    EXPECT_EQ(valueInt(*missing), 0);
    EXPECT_EQ(valueFloat(*missing), 0.0f);
    // valueInt and valueFloat each log the missing-value line, so two calls give two lines. The
    // readers checked after this point are not counted.
    EXPECT_EQ(log.count("Configuration value missing, read as 0: X"), 2u);
    EXPECT_TRUE(valueName(*missing).empty());
    EXPECT_FALSE(valueIsTrue(*missing));
    EXPECT_EQ(valueIntRange(*missing), (GIntRange{0, 0}));
    EXPECT_EQ(valueNames(*missing).size(), 0u);
}

// The settings of every configuration file read a number with a blank
// around it as that number, and say so once; a text that is no number is
// said and read as before.
TEST(ConfigXml, ValueNumbersWithBlanksReadAsTheNumberAndAreSaid) {
    // Each case holds a Value text, the float and int it reads as, and the warning each read
    // writes; a null line means the read is silent.
    const struct {
        const char* value;
        float number;
        const char* numberLine; // null: nothing said
        int whole;
        const char* wholeLine;
    } cases[] = {
        {"7", 7.0f, nullptr, 7, nullptr},
        {"-2.5", -2.5f, nullptr, -2, "not a whole number, read as -2: X = \"-2.5\""},
        {" 7", 7.0f, "with a blank around it, read as 7: X = \" 7\"", 7,
         "with a blank around it, read as 7: X = \" 7\""},
        {"7 ", 7.0f, "with a blank around it, read as 7: X = \"7 \"", 7,
         "with a blank around it, read as 7: X = \"7 \""},
        {"\t0.25\n", 0.25f, "with a blank around it, read as 0.25: X = \"\t0.25\n\"", 0,
         "not a whole number, read as 0: X = \"\t0.25\n\""},
        {"abc", 0.0f, "not a number, read as 0: X = \"abc\"", 0, "not a whole number, read as 0: X = \"abc\""},
    };
    // "\t0.25\n" shows that the blank rule and the whole-number rule are separate: as a float it
    // warns about the blanks and gives 0.25, as an int it reports not a whole number and gives 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CRefHandle<CXmlStreamReader> reader = xmlReaderAt(std::string("<X Value=\"") + c.value + "\"/>", u"X");
        // The same reader is read twice, as float and then as int; reading the attribute does not
        // move the reader off X.
        for (const bool whole : {false, true}) {
            // A fresh capture for each read, so each read's log lines are counted on their own.
            LogCapture log;
            if (whole) {
                EXPECT_EQ(valueInt(*reader), c.whole);
            } else {
                EXPECT_EQ(valueFloat(*reader), c.number);
            }
            const char* line = whole ? c.wholeLine : c.numberLine;
            // At most one line per read, and the exact text is matched together with its "WRN:
            // Configuration value " prefix.
            EXPECT_EQ(log.lines().size(), line ? 1u : 0u);
            if (line) {
                EXPECT_TRUE(log.contains(std::string("WRN: Configuration value ") + line));
            }
        }
    }
}

// Only the exact text "true" counts as true; other case, a numeric 1 and a trailing blank all read
// false.
TEST(ConfigXml, TruthIsTheExactTextTrue) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{R"(<X Value="true"/>)", true},
                 {R"(<X Value="True"/>)", false},
                 {R"(<X Value="1"/>)", false},
                 {R"(<X Value="true "/>)", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueIsTrue(*xmlReaderAt(c.text, u"X")), c.expected);
    }
}

// Unlike attributeNames, splitText keeps empty pieces: n separators always give n+1 pieces, so ""
// gives one empty piece and ";;" gives three.
TEST(ConfigXml, SplitTextKeepsEmptyPieces) {
    const struct {
        const char16_t* text;
        std::vector<std::u16string> pieces;
    } cases[] = {
        {u"a;b", {u"a", u"b"}},
        {u"a;b;", {u"a", u"b", u""}},
        {u"", {u""}},
        {u";;", {u"", u"", u""}},
    };
    for (const auto& c : cases) {
        const CArray<CStringW> pieces = splitText(CStringW(c.text), u';');
        std::vector<std::u16string> got;
        for (const CStringW& piece : pieces)
            got.emplace_back(piece.view());
        EXPECT_EQ(got, c.pieces);
    }
}

TEST(ConfigXml, RangesWrittenTheWrongWayRoundGiveTheirMinimum) {
    // When min is greater than max, the draw returns min (9 and 0.5 here); a range of one value
    // returns that value.
    EXPECT_EQ(drawFromRange(GIntRange{9, 3}), 9);
    EXPECT_EQ(drawFromRange(GIntRange{5, 5}), 5);
    EXPECT_EQ(drawFromRange(GFloatRange{0.5f, 0.2f}), 0.5f);
    bool sawLow = false, sawHigh = false;
    // Integer draws include both ends (1..3); float draws stay below max (0.1 up to, not
    // including, 0.3).
    for (int draw = 0; draw < 200; ++draw) {
        const int value = drawFromRange(GIntRange{1, 3});
        EXPECT_GE(value, 1);
        EXPECT_LE(value, 3);
        sawLow |= value == 1;
        sawHigh |= value == 3;
        const float share = drawFromRange(GFloatRange{0.1f, 0.3f});
        EXPECT_GE(share, 0.1f);
        EXPECT_LT(share, 0.3f);
    }
    // Over 200 draws, the chance of never seeing 1 (or never seeing 3) is (2/3)^200, so a failure
    // here points to the range rather than to bad luck.
    EXPECT_TRUE(sawLow && sawHigh);
}
