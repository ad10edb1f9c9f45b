/*
 * Tests CProfileParameters, an ordered list of named values of one kind each (int, bool, float,
 * string, wide string, list of wide strings, or an XML element read from the file and kept as
 * written), and how it reads and writes them as a "Parameters" XML element. newSet makes an empty
 * set, writtenText writes a set into an in-memory file and returns the text as UTF-16, and readSet
 * wraps XML in a "Holder" element with a sibling after it, puts a value in the set and then reads
 * into it. The tests check the typed getters and setters, the order kept on replace and remove,
 * applyDefaults, the exact layout written, how damaged or unknown input is tolerated, kept XML,
 * and the bound on nesting.
 */
#include "engine/content/CProfileParameters.h"

#include "engine/core/CRefHandle.h"
#include "engine/io/CVirtualFile.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/CXmlStreamWriter.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = CProfileParameters::Kind;

// The set gets a null owner and an empty name, so save() on it returns false, as
// ReadFromNeedsAReaderAndSaveAnOwner checks.
CRefHandle<CProfileParameters> newSet() {
    return CRefHandle<CProfileParameters>(new CProfileParameters(nullptr, CStringW()));
}

// The set's "Parameters" element as the writer lays it out, at depth 0.
std::u16string writtenText(const CProfileParameters& set) {
    CRefHandle<CVirtualFile> file(new CVirtualFile(CStringW(u"out.xml"), 0));
    {
        // The writer lives in an inner scope so that it is released before the file is read back.
        CRefHandle<CXmlStreamWriter> writer(new CXmlStreamWriter(file.get()));
        EXPECT_TRUE(set.writeTo(writer.get()));
    }
    // The writer's output is two bytes per UTF-16 unit, so a file of 34 bytes gives 17 units.
    std::vector<char16_t> units(size_t(file->size()) / 2);
    // Reading starts again from offset 0.
    EXPECT_TRUE(file->seek(0, false));
    // read returns the count read, so matching size() shows that the whole file came back.
    EXPECT_EQ(file->read(units.data(), file->size()), file->size());
    return std::u16string(units.begin(), units.end());
}

// Reads `inner` as the content of a "Holder" element, the way a profile
// holds its parameters; `selfClosing` makes the holder "<Holder />".
CRefHandle<CProfileParameters> readSet(const std::string& inner, bool selfClosing = false) {
    // The "After" sibling lets a test show that reading stops at the holder's end and leaves later
    // elements alone. A self-closing holder ignores `inner`.
    const std::string xml = (selfClosing ? "<Holder />" : "<Holder>" + inner + "</Holder>") + "<After Name=\"X\" />";
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
    // readFrom is handed a reader already standing on the holder's start tag.
    EXPECT_TRUE(reader->readNext());
    CRefHandle<CProfileParameters> set = newSet();
    // This value proves that readFrom clears what the set held before, as the check that "Stale"
    // is absent confirms.
    set->setInt("Stale", 1);
    EXPECT_TRUE(set->readFrom(reader.get()));
    return set;
}

} // namespace

TEST(CProfileParameters, TypedValuesAndKinds) {
    CRefHandle<CProfileParameters> set = newSet();
    set->setInt("Level", -3);
    set->setBool("Sound", true);
    set->setFloat("Volume", 0.5f);
    set->setString("Ranks", "0120");
    set->setStringW("Picture", u"B\u00e4r");

    // Each typed setter reads back unchanged through the getter of the same kind.
    EXPECT_EQ(set->getInt("Level"), -3);
    EXPECT_TRUE(set->getBool("Sound"));
    EXPECT_EQ(set->getFloat("Volume"), 0.5f);
    EXPECT_EQ(set->getString("Ranks"), CString("0120"));
    EXPECT_EQ(set->getStringW("Picture"), CStringW(u"B\u00e4r"));

    // Getters of another kind give that kind's zero; text works for any kind.
    EXPECT_EQ(set->getInt("Volume"), 0);
    EXPECT_FALSE(set->getBool("Level"));
    EXPECT_EQ(set->getFloat("Level"), 0.0f);
    // The text view formats each scalar kind: float 0.5 as "0.5", int -3 as "-3", bool as "true".
    EXPECT_EQ(set->getString("Volume"), CString("0.5"));
    EXPECT_EQ(set->getString("Level"), CString("-3"));
    EXPECT_EQ(set->getString("Sound"), CString("true"));
    // A missing name is not an error: it yields the empty text or zero.
    EXPECT_EQ(set->getString("Absent"), CString());
    EXPECT_EQ(set->getInt("Absent"), 0);
}

TEST(CProfileParameters, SetKeepsPositionAndReplacesKind) {
    CRefHandle<CProfileParameters> set = newSet();
    set->setInt("A", 1);
    set->setInt("B", 2);
    // Setting an existing name with another kind replaces the value at its old index rather than
    // appending, so the count stays 2 and "A" stays first.
    set->setBool("A", true);
    ASSERT_EQ(set->getCount(), 2u);
    EXPECT_EQ(set->getNameAt(0), CString("A"));
    EXPECT_EQ(set->getKindAt(0), Kind::Bool);
    // The old int is gone, and getInt on a Bool gives 0.
    EXPECT_EQ(set->getInt("A"), 0);

    // Removing shifts later values down, so "B" moves from index 1 to 0.
    set->remove("A");
    EXPECT_EQ(set->getCount(), 1u);
    EXPECT_EQ(set->indexOf("B"), 0);
    // Removing an absent name or an index past the end changes nothing.
    set->remove("A");
    set->removeAt(5);
    EXPECT_EQ(set->getCount(), 1u);
    // An index past the end yields an empty name.
    EXPECT_EQ(set->getNameAt(7), CString());
}

TEST(CProfileParameters, ApplyDefaultsAddsOnlyMissingNames) {
    CRefHandle<CProfileParameters> defaults = newSet();
    defaults->setBool("FullScreen", true);
    defaults->setInt("AntiAlias", 0);
    CRefHandle<CProfileParameters> set = newSet();
    set->setBool("FullScreen", false);
    // Only names missing from the set are added, at its end. "FullScreen" keeps its own false, and
    // "AntiAlias" lands at index 1.
    set->applyDefaults(*defaults);
    EXPECT_FALSE(set->getBool("FullScreen"));
    EXPECT_EQ(set->indexOf("AntiAlias"), 1);

    // The copies are independent of the defaults.
    set->setInt("AntiAlias", 4);
    EXPECT_EQ(defaults->getInt("AntiAlias"), 0);
}

TEST(CProfileParameters, DefaultsLeaveAValueOfAnUnknownKindInPlace) {
    CRefHandle<CProfileParameters> defaults = newSet();
    defaults->setBool("FullScreen", true);
    defaults->setInt("Other", 5);
    // "widget" is not a known kind, so the value is read as Kind::Other under the name
    // "FullScreen".
    CRefHandle<CProfileParameters> set =
        readSet("<Parameters><widget Name=\"FullScreen\" Value=\"1\" /><int Name=\"B\" Value=\"2\" /></Parameters>");
    ASSERT_EQ(set->getKindAt(0), Kind::Other);
    // The name already exists, though of another kind, so the default bool does not replace it.
    // Only "Other" is appended, giving 3 values.
    set->applyDefaults(*defaults);
    ASSERT_EQ(set->getCount(), 3u);
    EXPECT_EQ(set->getKindAt(0), Kind::Other);
    // The typed getter finds no Bool and gives false, while the text view still returns the raw
    // "1".
    EXPECT_FALSE(set->getBool("FullScreen"));
    EXPECT_EQ(set->getString("FullScreen"), CString("1"));
    EXPECT_EQ(set->getInt("Other"), 5);
    // Order on writing is the read order with the added default last, and the unknown element is
    // written back as it was read.
    EXPECT_EQ(writtenText(*set), u"<Parameters>\r\n"
                                 u"\t<widget Name=\"FullScreen\" Value=\"1\" />\r\n"
                                 u"\t<int Name=\"B\" Value=\"2\" />\r\n"
                                 u"\t<int Name=\"Other\" Value=\"5\" />\r\n"
                                 u"</Parameters>\r\n");
}

TEST(CProfileParameters, WritesOneElementPerValue) {
    CRefHandle<CProfileParameters> set = newSet();
    set->setInt("LevelIndex", 3);
    set->setBool("SoundOn", false);
    set->setFloat("Volume", 100.0f);
    set->setString("Ranks", "a<b");
    set->setStringW("Player", u"\"Zo\u00eb\"\r\n");
    // Each value is one self-closing element named after its kind, indented one tab, with lines
    // ending in CR LF. Float 100 is written as "100". '<' and '"' become entities, and CR and LF
    // become character references so the line break survives the normalisation XML applies to
    // whitespace in attribute values.
    EXPECT_EQ(writtenText(*set), u"<Parameters>\r\n"
                                 u"\t<int Name=\"LevelIndex\" Value=\"3\" />\r\n"
                                 u"\t<bool Name=\"SoundOn\" Value=\"false\" />\r\n"
                                 u"\t<float Name=\"Volume\" Value=\"100\" />\r\n"
                                 u"\t<string Name=\"Ranks\" Value=\"a&lt;b\" />\r\n"
                                 u"\t<stringw Name=\"Player\" Value=\"&quot;Zo\u00eb&quot;&#xD;&#xA;\" />\r\n"
                                 u"</Parameters>\r\n");
    // An empty set still writes separate start and end tags, not a self-closing element.
    EXPECT_EQ(writtenText(*newSet()), u"<Parameters>\r\n</Parameters>\r\n");
    // Without a writer nothing is written and the call fails.
    EXPECT_FALSE(set->writeTo(nullptr));
}

TEST(CProfileParameters, ReadsValuesOfEveryKind) {
    // Int parsing skips leading spaces and stops at the first non-digit ("+7x" gives 7). Text with
    // no digits gives 0, and a missing Value still yields an Int. Bool accepts only the exact
    // "true". Float takes an exponent, so 1.5e2 gives 150. Entities are decoded.
    const CRefHandle<CProfileParameters> set = readSet("<Parameters>"
                                                       "<int Name=\"Spaced\" Value=\"  42\" />"
                                                       "<int Name=\"Plus\" Value=\"+7x\" />"
                                                       "<int Name=\"Text\" Value=\"abc\" />"
                                                       "<int Name=\"NoValue\" />"
                                                       "<bool Name=\"Exact\" Value=\"true\" />"
                                                       "<bool Name=\"Capital\" Value=\"True\" />"
                                                       "<float Name=\"Exp\" Value=\"1.5e2\" />"
                                                       "<string Name=\"S\" Value=\"a &amp; b\" />"
                                                       "<stringw Name=\"W\" Value=\"line&#xA;two\" />"
                                                       "<color Name=\"Tint\" Value=\"FF00ff00\" />"
                                                       "</Parameters>");
    EXPECT_EQ(set->indexOf("Stale"), -1);
    EXPECT_EQ(set->getInt("Spaced"), 42);
    EXPECT_EQ(set->getInt("Plus"), 7);
    EXPECT_EQ(set->getInt("Text"), 0);
    EXPECT_EQ(set->getKindAt(uint32_t(set->indexOf("NoValue"))), Kind::Int);
    EXPECT_TRUE(set->getBool("Exact"));
    // The match is case-sensitive, so "True" reads as false.
    EXPECT_FALSE(set->getBool("Capital"));
    EXPECT_EQ(set->getFloat("Exp"), 150.0f);
    EXPECT_EQ(set->getString("S"), CString("a & b"));
    EXPECT_EQ(set->getStringW("W"), CStringW(u"line\ntwo"));
    // Other simple kinds are kept as written and written back unchanged.
    EXPECT_EQ(set->getKindAt(uint32_t(set->indexOf("Tint"))), Kind::Other);
    // A simple element of an unknown kind is written back with its text unchanged.
    EXPECT_NE(writtenText(*set).find(u"<color Name=\"Tint\" Value=\"FF00ff00\" />"), std::u16string::npos);
}

TEST(CProfileParameters, ReadsAsAPropertyBagDoes) {
    const struct {
        const char* what;
        std::string inner;
        std::vector<std::string> names;
        std::u16string written;
    } cases[] = {
        {"self-closing holder", "", {}, u""},
        {"self-closing Parameters", "<Parameters />", {}, u""},
        {"damaged end tag ends at the holder's end",
         "<Parameters><int Name=\"A\" Value=\"1\" /></Paxameters>",
         {"A"},
         u"\t<int Name=\"A\" Value=\"1\" />\r\n"},
        {"missing Name dropped",
         "<Parameters><int Value=\"1\" /><int Name=\"A\" Value=\"2\" /></Parameters>",
         {"A"},
         u"\t<int Name=\"A\" Value=\"2\" />\r\n"},
        {"duplicate names both kept, later wins",
         "<Parameters><int Name=\"A\" Value=\"1\" /><int Name=\"A\" Value=\"2\" /></Parameters>",
         {"A", "A"},
         u"\t<int Name=\"A\" Value=\"1\" />\r\n\t<int Name=\"A\" Value=\"2\" />\r\n"},
        {"unknown type kept as written",
         "<Parameters><widget Name=\"W\" Value=\"1\" Extra=\"e\" /><int Name=\"B\" Value=\"2\" /></Parameters>",
         {"W", "B"},
         u"\t<widget Name=\"W\" Value=\"1\" Extra=\"e\" />\r\n\t<int Name=\"B\" Value=\"2\" />\r\n"},
        {"nested values kept as written",
         "<Parameters><properties Name=\"P\"><int Name=\"Inner\" Value=\"1\" /><properties Name=\"Q\">"
         "<int Name=\"Deep\" Value=\"2\" /></properties></properties>"
         "<stringwArray Name=\"L\"><stringw Value=\"x\" /></stringwArray><int Name=\"B\" Value=\"3\" /></Parameters>",
         {"P", "L", "B"},
         u"\t<properties Name=\"P\">\r\n\t\t<int Name=\"Inner\" Value=\"1\" />\r\n\t\t<properties Name=\"Q\">\r\n"
         u"\t\t\t<int Name=\"Deep\" Value=\"2\" />\r\n\t\t</properties>\r\n\t</properties>\r\n"
         u"\t<stringwArray Name=\"L\">\r\n\t\t<stringw Value=\"x\" />\r\n\t</stringwArray>\r\n"
         u"\t<int Name=\"B\" Value=\"3\" />\r\n"},
        {"nameless kept value dropped with all inside it",
         "<Parameters><properties><int Name=\"Inner\" Value=\"1\" /></properties><int Name=\"B\" Value=\"3\" />"
         "</Parameters>",
         {"B"},
         u"\t<int Name=\"B\" Value=\"3\" />\r\n"},
        {"kept value left open ends at the set's end",
         "<Parameters><properties Name=\"P\"><int Name=\"Inner\" Value=\"1\" /></Parameters>",
         {"P"},
         u"\t<properties Name=\"P\">\r\n\t\t<int Name=\"Inner\" Value=\"1\" />\r\n\t</properties>\r\n"},
        {"kept value left open ends at the holder's end",
         "<Parameters><gadget Name=\"G\"><part>text</Holder>",
         {"G"},
         u"\t<gadget Name=\"G\">\r\n\t\t<part>text</part>\r\n\t</gadget>\r\n"},
    };
    // Each case's description is shown on failure, so a broken row is easy to find.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty `inner` means the self-closing holder case.
        const CRefHandle<CProfileParameters> set = readSet(c.inner, c.inner.empty());
        ASSERT_EQ(set->getCount(), c.names.size());
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(set->getNameAt(uint32_t(i)), CString(c.names[i].c_str()));
        // Every row is wrapped in the start and end lines that any set writes, so rows that read
        // nothing expect just those two lines.
        EXPECT_EQ(writtenText(*set), u"<Parameters>\r\n" + c.written + u"</Parameters>\r\n");
    }
    // With duplicate names, a lookup by name returns the later value, 2.
    EXPECT_EQ(
        readSet("<Parameters><int Name=\"A\" Value=\"1\" /><int Name=\"A\" Value=\"2\" /></Parameters>")->getInt("A"),
        2);
}

TEST(CProfileParameters, ReadFromNeedsAReaderAndSaveAnOwner) {
    CRefHandle<CProfileParameters> set = newSet();
    // readFrom without a reader fails.
    EXPECT_FALSE(set->readFrom(nullptr));
    EXPECT_FALSE(set->save());
}

TEST(CProfileParameters, ListsOfTextsReadAndSet) {
    // A "stringwArray" holds one "stringw" child per entry. A child without Value gives an empty
    // entry, and a self-closing list gives an empty list.
    const CRefHandle<CProfileParameters> set =
        readSet("<Parameters><stringwArray Name=\"Trophies\"><stringw Value=\"Gold\" />"
                "<stringw Value=\"Zo&#xA;&amp;\" /><stringw /></stringwArray><int Name=\"N\" Value=\"1\" />"
                "<stringwArray Name=\"Empty\" /></Parameters>");
    ASSERT_EQ(set->getKindAt(0), Kind::StringWArray);
    const CArray<CStringW> trophies = set->getStringWArray("Trophies");
    ASSERT_EQ(trophies.size(), 3u);
    EXPECT_EQ(trophies[0], CStringW(u"Gold"));
    EXPECT_EQ(trophies[1], CStringW(u"Zo\n&"));
    EXPECT_EQ(trophies[2], CStringW());
    EXPECT_EQ(set->getStringWArray("Empty").size(), 0u);
    // Asking for a list under a name of another kind, or under an absent name, gives an empty
    // list.
    EXPECT_EQ(set->getStringWArray("N").size(), 0u);
    EXPECT_EQ(set->getStringWArray("Absent").size(), 0u);
    // Unlike the scalar kinds, a list has no text view, so its text is empty.
    EXPECT_EQ(set->getString("Trophies"), CString());

    // Set in place of a value of another kind, and written as a property
    // bag writes its lists.
    CArray<CStringW> names;
    names.push_back(CStringW(u"Ann"));
    names.push_back(CStringW(u"B\u00e4r <2>"));
    // Setting a list over the int "N" replaces it in place, so it stays at index 1.
    set->setStringWArray("N", names);
    EXPECT_EQ(set->indexOf("N"), 1);
    EXPECT_EQ(set->getKindAt(1), Kind::StringWArray);
    const CArray<CStringW> back = set->getStringWArray("N");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1], CStringW(u"B\u00e4r <2>"));
    const std::u16string written = writtenText(*set);
    // A list is written as a nested element, with one escaped child per entry one level deeper.
    EXPECT_NE(written.find(u"\t<stringwArray Name=\"N\">\r\n\t\t<stringw Value=\"Ann\" />\r\n"
                           u"\t\t<stringw Value=\"B\u00e4r &lt;2&gt;\" />\r\n\t</stringwArray>\r\n"),
              std::u16string::npos);

    // What was written reads back equal (every character is below 256, so
    // the 8-bit text the reader gets stands for it).
    std::string bytes;
    for (char16_t c : written)
        bytes += char(c);
    // equals compares the whole set, so this checks a full round trip of read, write and read
    // again.
    EXPECT_TRUE(readSet(bytes)->equals(*set));
}

TEST(CProfileParameters, KeptValuesKeepTheirTexts) {
    const CRefHandle<CProfileParameters> set =
        readSet("<Parameters><note Name=\"Memo\">hello &amp; bye</note>"
                "<gadget Name=\"G\" Mode=\"x\"><!--why--><part Value=\"1\">inner</part><![CDATA[a<b]]></gadget>"
                "<mixed Name=\"M\">x \r\n<b /> y</mixed></Parameters>");
    ASSERT_EQ(set->getCount(), 3u);
    // The kept "note" element is held as three parts, with its decoded text at index 1.
    const CProfileParameters::KeptXml* memo = set->getXmlAt(0);
    ASSERT_NE(memo, nullptr);
    ASSERT_EQ(memo->size(), 3u);
    EXPECT_EQ(memo->text(1), u"hello & bye");
    // There are three values, so index 3 is past the end and gives null.
    EXPECT_EQ(set->getXmlAt(3), nullptr);
    // Comments are not values: they are left out. A text before an element
    // loses its trailing white space, where the element's indentation goes.
    const std::u16string written = writtenText(*set);
    // The CDATA section is written as escaped text, "a&lt;b". In "mixed", the text "x \r\n" loses
    // its trailing space and line break, and the two tabs that indent "<b />" at depth 2 take
    // their place.
    EXPECT_EQ(written, u"<Parameters>\r\n"
                       u"\t<note Name=\"Memo\">hello &amp; bye</note>\r\n"
                       u"\t<gadget Name=\"G\" Mode=\"x\">\r\n"
                       u"\t\t<part Value=\"1\">inner</part>a&lt;b</gadget>\r\n"
                       u"\t<mixed Name=\"M\">x\t\t<b /> y</mixed>\r\n"
                       u"</Parameters>\r\n");
    // So what was written reads and writes back the same.
    EXPECT_EQ(writtenText(*readSet(std::string(written.begin(), written.end()))), written);
}

// An element name that ends in '/' reads back without it (the reader takes
// it for the end of an empty element): it is kept so, and every save after
// the first writes the same text.
TEST(CProfileParameters, KeptNamesEndingInASlashWriteBackTheSame) {
    const CRefHandle<CProfileParameters> set =
        readSet("<Parameters><gadget Name=\"G\"><b///><c// Mode=\"x\" /><d/e/></gadget></Parameters>");
    const std::u16string written = writtenText(*set);
    // Traced: "b///" is kept as "b", "c//" as "c", and "d/e/" as "d/e". Each is written as an
    // empty element.
    EXPECT_EQ(written, u"<Parameters>\r\n"
                       u"\t<gadget Name=\"G\">\r\n"
                       u"\t\t<b />\r\n"
                       u"\t\t<c Mode=\"x\" />\r\n"
                       u"\t\t<d/e />\r\n"
                       u"\t</gadget>\r\n"
                       u"</Parameters>\r\n");
    EXPECT_EQ(writtenText(*readSet(std::string(written.begin(), written.end()))), written);
}

// Values nested deeper than the bound are cut there, with one line for the
// set, and the set reads on after them; what is kept writes back in a text
// that grows with the elements kept, not with their depth squared.
TEST(CProfileParameters, DeeplyNestedValuesAreCutAtTheBound) {
    // Far deeper than the 64-level bound, so any recursion or indentation cost that grows with
    // depth would show up.
    constexpr int depth = 100000;
    std::string inner = "<Parameters><properties Name=\"Deep\">";
    for (int i = 0; i < depth; ++i)
        inner += "<properties Name=\"P\"><int Name=\"I\" Value=\"1\"/>";
    for (int i = 0; i < depth; ++i)
        inner += "</properties>";
    // "AlsoDeep" is never closed. Its end comes from the Parameters end tag.
    inner += "</properties><properties Name=\"AlsoDeep\">";
    for (int i = 0; i < depth; ++i)
        inner += "<properties Name=\"Q\">";
    // "Past" sits inside the holder but after Parameters, so it must not become a value.
    inner += "</Parameters><int Name=\"Past\" Value=\"1\" />";
    // Collects logged lines so the warning can be counted.
    LogCapture log;
    const CRefHandle<CProfileParameters> set = readSet(inner);
    EXPECT_EQ(log.count("Profile values nested deeper than 64 levels, the deeper part left out: Holder"), 1u);
    ASSERT_EQ(set->getCount(), 2u);
    EXPECT_EQ(set->getKindAt(0), Kind::Properties);
    // The value's own element and 63 levels inside it, each with its int
    // but the deepest, whose int would be the 65th level.
    const CProfileParameters::KeptXml* deep = set->getXmlAt(0);
    // Worked out: 2 × 64 start and end tags plus 62 ints gives 190.
    EXPECT_EQ(deep->size(), 2u * CProfileParameters::MaxNesting + (CProfileParameters::MaxNesting - 2));
    // A value left open ends with the set, which ends at its own end tag.
    EXPECT_EQ(set->getXmlAt(1)->size(), 2u * CProfileParameters::MaxNesting);
    EXPECT_FALSE(set->has("Past"));

    const std::u16string text = writtenText(*set);
    // This allows 100 UTF-16 units per kept item, (190 + 128) × 100 = 31800 in all, a bound that
    // grows linearly.
    EXPECT_LT(text.size(), 100u * (deep->size() + set->getXmlAt(1)->size()));
    // Read again, the written set is the same.
    const std::string again = CString(CStringW(text)).c_str();
    EXPECT_TRUE(readSet(again)->equals(*set));
}
