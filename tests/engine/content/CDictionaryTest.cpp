/*
 * Checks CDictionary through its public calls: set and get of keyed texts, translate expanding
 * %key% references in free text, format filling #p and #P markers and choosing noun forms, load
 * reading two XML layouts, and the shared instance held by CEngineManagers. Each test builds its
 * own dictionary, either from sampleDictionary or empty, so no test depends on another's entries.
 * The last test changes the process-wide managers and installs the first shared dictionary again
 * before it ends.
 */
#include "engine/content/CDictionary.h"

#include "engine/core/CEngineManagers.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CXmlStreamReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds a fresh dictionary per test. OkBtn is the target for references, and Gold shows that both
// #p and #P are filled in order. Five holds five markers to show that only four are filled. Tail
// ends on a bare '#', Ref holds a reference that must not be expanded again, and Name carries a
// non-ASCII character.
CRefHandle<CDictionary> sampleDictionary() {
    CRefHandle<CDictionary> dictionary(new CDictionary);
    dictionary->set("OkBtn", u"OK");
    dictionary->set("Gold", u"You have #p gold and #P gems");
    dictionary->set("Five", u"#p#p#p#p#p");
    dictionary->set("Tail", u"end #");
    dictionary->set("Ref", u"%OkBtn%");
    dictionary->set("Name", u"Zo\u00eb");
    return dictionary;
}

// Feeds an in-memory XML string to load and passes load's own result back, so tests can check
// success and failure.
bool loadText(CDictionary& dictionary, const std::string& xml) {
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
    return dictionary.load(reader.get());
}

} // namespace

// Rules traced by the cases: '%%' becomes one '%', a name between two '%' signs becomes its text
// if the key exists, and an unknown name keeps its signs. For "%%OkBtn%", the pair is consumed
// first, so "OkBtn%" has no opening sign and stays as written.
TEST(CDictionary, TranslateExpandsReferences) {
    const CRefHandle<CDictionary> dictionary = sampleDictionary();
    const struct {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"", u""},
        {u"%", u"%"},
        {u"%%", u"%"},
        {u"[%OkBtn%]", u"[OK]"},
        {u"%OkBtn%%OkBtn%", u"OKOK"},
        {u"100%% done", u"100% done"},
        {u"50%", u"50%"},
        {u"Score: %Missing%", u"Score: %Missing%"},
        {u"%%OkBtn%", u"%OkBtn%"},
        // Substituted texts are not expanded again.
        {u"%Ref%", u"%OkBtn%"},
        {u"Hi %Name%!", u"Hi Zo\u00eb!"},
        {u"Gr\u00f6\u00dfe %OkBtn%", u"Gr\u00f6\u00dfe OK"},
        // An unmatched '%' keeps the rest of the text.
        {u"a%b", u"a%b"},
        {u"%OkBtn% 10% off", u"OK 10% off"},
    };
    for (const auto& c : cases) {
        // Tags any failure with the input text, narrowed through CString so gtest can print it.
        SCOPED_TRACE(CString(c.text).c_str());
        EXPECT_EQ(dictionary->translate(c.text), CStringW(c.expected));
    }
}

// An absent key comes back wrapped in '%' signs, the same form translate leaves for an unknown
// reference, so a missing text shows up on screen rather than as a blank.
TEST(CDictionary, GetShowsMissingKeyAsReference) {
    const CRefHandle<CDictionary> dictionary = sampleDictionary();
    EXPECT_EQ(dictionary->get("OkBtn"), CStringW(u"OK"));
    EXPECT_EQ(dictionary->get("Missing"), CStringW(u"%Missing%"));
    // Keys are exact and case-sensitive.
    EXPECT_EQ(dictionary->get("okbtn"), CStringW(u"%okbtn%"));
}

// format looks up the key and fills markers left to right with the four arguments. A fifth #p
// stays as written ("abcd#p"), a '#' with nothing after it stays, and a missing key gives the same
// %key% form as get. Inserted arguments are not scanned again, so an argument "#p" is not filled
// by the next one.
TEST(CDictionary, FormatFillsTheFirstFourMarkers) {
    const CRefHandle<CDictionary> dictionary = sampleDictionary();
    const struct {
        const char* key;
        const char16_t* args[4];
        const char16_t* expected;
    } cases[] = {
        {"Gold", {u"5", u"2", u"", u""}, u"You have 5 gold and 2 gems"},
        {"Five", {u"a", u"b", u"c", u"d"}, u"abcd#p"},
        {"Tail", {u"x", u"", u"", u""}, u"end #"},
        {"Missing", {u"x", u"", u"", u""}, u"%Missing%"},
        // Arguments are taken as they are, not translated.
        {"Gold", {u"%OkBtn%", u"#p", u"", u""}, u"You have %OkBtn% gold and #p gems"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(dictionary->format(c.key, c.args[0], c.args[1], c.args[2], c.args[3]), CStringW(c.expected));
    }
}

// A noun in braces after a number agrees with it: two forms as English
// counts (one, other), three as Russian does (one, few, many: 1, 21, 101;
// 2-4, 22-24; 0, 5-20, 111-114). It follows the argument put in last before
// it, whatever separators the number carries; braces without a number
// before them or without forms stay as written.
TEST(CDictionary, FormatMakesANounAgreeWithTheNumberBeforeIt) {
    CRefHandle<CDictionary> dictionary(new CDictionary);
    // English takes the first form only for a count of exactly 1: 21, 101 and 1,001 all get
    // "workers".
    dictionary->set("En", u"Hire #p {worker|workers}");
    dictionary->set("Ru",
                    u"#p {\u0440\u0430\u0431\u043e\u0447\u0438\u0439|\u0440\u0430\u0431\u043e\u0447\u0438\u0445|x}");
    // Checks which number each noun follows. In "1 of 1 stage, 2 days" the first braces follow the
    // second #p and the last follow the third.
    dictionary->set("Two", u"#p of #p {stage|stages}, #p {day|days}");
    // A set of four forms is not taken as a choice either, nor is a single form or braces never
    // closed; all four groups pass through unchanged.
    dictionary->set("Plain", u"{a|b} #p {set} {a|b|c|d} {open");
    // Each row pairs the English result with the index of the Russian form for the same count. 11
    // to 14 take the many form although they end in 1 to 4, while 21 and 101 take the one form.
    // '1,001' is read as 1001, so it takes the one form, and '$2,000' as 2000, so it takes the
    // many form.
    const struct {
        const char16_t* count;
        const char16_t* english;
        int russianForm;
    } rows[] = {
        {u"1", u"Hire 1 worker", 0},          {u"2", u"Hire 2 workers", 1},           {u"4", u"Hire 4 workers", 1},
        {u"5", u"Hire 5 workers", 2},         {u"0", u"Hire 0 workers", 2},           {u"11", u"Hire 11 workers", 2},
        {u"12", u"Hire 12 workers", 2},       {u"14", u"Hire 14 workers", 2},         {u"20", u"Hire 20 workers", 2},
        {u"21", u"Hire 21 workers", 0},       {u"22", u"Hire 22 workers", 1},         {u"25", u"Hire 25 workers", 2},
        {u"101", u"Hire 101 workers", 0},     {u"111", u"Hire 111 workers", 2},       {u"112", u"Hire 112 workers", 2},
        {u"1,001", u"Hire 1,001 workers", 0}, {u"$2,000", u"Hire $2,000 workers", 2},
    };
    const char16_t* russian[3] = {u"\u0440\u0430\u0431\u043e\u0447\u0438\u0439",
                                  u"\u0440\u0430\u0431\u043e\u0447\u0438\u0445", u"x"};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(CString(CStringW(row.count)).c_str()));
        EXPECT_EQ(dictionary->format("En", row.count, u"", u"", u""), CStringW(row.english));
        // The Russian text is the count, a space and the chosen form, so the expected string is
        // built from the row and the table.
        EXPECT_EQ(dictionary->format("Ru", row.count, u"", u"", u""),
                  CStringW(row.count) + u" " + russian[row.russianForm]);
    }
    EXPECT_EQ(dictionary->format("Two", u"1", u"1", u"2", u""), CStringW(u"1 of 1 stage, 2 days"));
    EXPECT_EQ(dictionary->format("Two", u"2", u"3", u"1", u""), CStringW(u"2 of 3 stages, 1 day"));
    EXPECT_EQ(dictionary->format("Plain", u"1", u"", u"", u""), CStringW(u"{a|b} 1 {set} {a|b|c|d} {open"));
    // 'some' holds no digits, so the braces stay whole.
    EXPECT_EQ(dictionary->format("En", u"some", u"", u"", u""), CStringW(u"Hire some {worker|workers}"));
}

// One document mixes both layouts, <s n=...> under <Dictionary> and <phrase tag= text=> nested
// under <texts>. A later entry replaces an earlier one with the same key (A). Text keeps its
// surrounding spaces with entities decoded (D), and CDATA content is not taken (E reads empty).
// Entries set before load stay (Kept).
TEST(CDictionary, LoadsBothLayouts) {
    CRefHandle<CDictionary> dictionary(new CDictionary);
    dictionary->set("Kept", u"old");
    ASSERT_TRUE(loadText(*dictionary, "<?xml version=\"1.0\"?>\n"
                                      "<root>\n"
                                      "  <Dictionary>\n"
                                      "    <s n=\"A\">x</s>\n"
                                      "    <s n=\"B\"></s>\n"
                                      "    <s n=\"C\"/>\n"
                                      "    <s n=\"D\">  d &amp; e  </s>\n"
                                      "    <s n=\"E\"><![CDATA[cdata]]></s>\n"
                                      "    <s n=\"\">no key</s>\n"
                                      "  </Dictionary>\n"
                                      "  <group><texts>\n"
                                      "    <phrase tag=\"T\" text=\"a &amp; b\"/>\n"
                                      "    <phrase tag=\"\" text=\"empty tag\"/>\n"
                                      "  </texts></group>\n"
                                      "  <Dictionary><s n=\"A\">replaced</s></Dictionary>\n"
                                      "</root>\n"));
    const struct {
        const char* key;
        const char16_t* text;
    } expected[] = {
        {"A", u"replaced"}, {"B", u""},      {"C", u""},         {"D", u"  d & e  "},
        {"E", u""},         {"T", u"a & b"}, {"", u"empty tag"}, {"Kept", u"old"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.key);
        EXPECT_TRUE(dictionary->contains(e.key));
        EXPECT_EQ(dictionary->get(e.key), CStringW(e.text));
    }
    // Eight keys in all: both empty-key entries share one slot, with the later phrase winning, and
    // nothing else adds an entry.
    EXPECT_EQ(dictionary->size(), std::size(expected));
}

// The tabs and the following element's text must both stay out of Empty, which reads as an empty
// string.
TEST(CDictionary, SelfClosingEntryDoesNotTakeTheNextText) {
    CRefHandle<CDictionary> dictionary(new CDictionary);
    ASSERT_TRUE(loadText(*dictionary, "<Dictionary>\n\t\t<s n=\"Empty\"/>\n\t\t<s n=\"Next\">next</s>\n</Dictionary>"));
    EXPECT_EQ(dictionary->get("Empty"), CStringW());
    EXPECT_EQ(dictionary->get("Next"), CStringW(u"next"));
}

// T can only be read if the <texts> section after the self-closing <Dictionary/> is still
// recognised as a section of its own.
TEST(CDictionary, SelfClosingSectionDoesNotSwallowTheNextOne) {
    CRefHandle<CDictionary> dictionary(new CDictionary);
    ASSERT_TRUE(loadText(*dictionary, "<root><Dictionary/><texts><phrase tag=\"T\" text=\"t\"/></texts></root>"));
    EXPECT_EQ(dictionary->get("T"), CStringW(u"t"));
}

// A null reader is the one case here that gives false. Empty input and text that is not XML both
// give true and leave earlier entries in place. clear drops every entry, so get falls back to
// %key%.
TEST(CDictionary, LoadFailsOnlyWithoutReaderAndClearEmpties) {
    CRefHandle<CDictionary> dictionary = sampleDictionary();
    EXPECT_FALSE(dictionary->load(nullptr));
    EXPECT_TRUE(loadText(*dictionary, ""));
    EXPECT_TRUE(loadText(*dictionary, "not xml at all <s n=\"X\">"));
    EXPECT_EQ(dictionary->get("OkBtn"), CStringW(u"OK"));
    dictionary->clear();
    EXPECT_EQ(dictionary->size(), 0u);
    EXPECT_EQ(dictionary->get("OkBtn"), CStringW(u"%OkBtn%"));
}

TEST(CDictionary, TheEngineManagersAlwaysHoldOne) {
    CEngineManagers& managers = CEngineManagers::instance();
    // The managers make one on the first ask; texts set through it are seen
    // by every later ask.
    CDictionary* shared = managers.getDictionary();
    ASSERT_NE(shared, nullptr);
    shared->set("SharedKey", u"shared");
    EXPECT_EQ(managers.getDictionary()->get("SharedKey"), CStringW(u"shared"));

    // An installed dictionary replaces it; after a null install a fresh one
    // is made rather than null handed out.
    shared->addRef();
    auto* dictionary = new CDictionary;
    managers.setDictionary(dictionary);
    EXPECT_EQ(managers.getDictionary(), dictionary);
    // The explicit template argument is needed because a bare nullptr gives setDictionary no type
    // to deduce.
    managers.setDictionary<CDictionary>(nullptr);
    CDictionary* fresh = managers.getDictionary();
    ASSERT_NE(fresh, nullptr);
    // The fresh dictionary is new, not the first shared one, since the key set earlier is absent.
    EXPECT_FALSE(fresh->contains("SharedKey"));
    managers.setDictionary(shared);
}
