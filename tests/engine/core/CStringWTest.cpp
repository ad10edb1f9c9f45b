/*
 * Checks CStringW, a growable 16-bit string that keeps a terminating zero, counted in used(),
 * within allocated() units. The tests cover building from null, narrow text and numbers, and
 * widening bytes with sign extension. They also cover appends that grow the buffer to exactly the
 * needed size, assigns that reuse the buffer when the text fits, moves, unsigned ordering,
 * ASCII-only case folding, and substring and erase that clamp to the text. stringWExpectText
 * checks the text and the size invariants after each step.
 */
#include "engine/core/CStringW.h"

#include "engine/core/CString.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <type_traits>
#include <utility>

namespace {

// Moves must not throw, and neither narrow text nor an int turns into a CStringW without an
// explicit constructor call.
static_assert(std::is_nothrow_move_constructible_v<CStringW>);
static_assert(std::is_nothrow_move_assignable_v<CStringW>);
static_assert(!std::is_convertible_v<const char*, CStringW>);
static_assert(!std::is_convertible_v<int, CStringW>);

// used counts the terminator, so for u"ab" it is 3, and the unit at length() must be zero; on
// failure the text is printed narrowed to a CString.
void stringWExpectText(const CStringW& s, std::u16string_view text) {
    EXPECT_TRUE(s.view() == text) << "got " << CString(s).c_str();
    EXPECT_EQ(s.used(), text.size() + 1);
    EXPECT_LE(s.used(), s.allocated());
    EXPECT_EQ(s.c_str()[s.length()], 0);
}

} // namespace

// Default, null wide and null narrow text all give length 0 in a one-unit buffer that holds only
// the terminator.
TEST(CStringW, DefaultAndNullTextGiveTheEmptyString) {
    const CStringW defaulted;
    const CStringW fromNull(static_cast<const char16_t*>(nullptr));
    const CStringW fromNullNarrow(static_cast<const char*>(nullptr));
    for (const CStringW* s : {&defaulted, &fromNull, &fromNullNarrow}) {
        EXPECT_EQ(s->length(), 0u);
        EXPECT_EQ(s->used(), 1u);
        EXPECT_EQ(s->allocated(), 1u);
        EXPECT_EQ(s->c_str()[0], 0);
    }
    EXPECT_TRUE(CStringW::emptyString().empty());
}

TEST(CStringW, WideningSignExtendsBytes) {
    const CStringW wide("a\xE9\x7F\x80");
    ASSERT_EQ(wide.length(), 4u);
    EXPECT_EQ(wide[0], u'a');
    // Bytes above 0x7F act as negative chars: 0xE9 widens to 0xFFE9 and 0x80 to 0xFF80, while 0x7F
    // stays 0x007F.
    EXPECT_EQ(wide[1], 0xFFE9);
    EXPECT_EQ(wide[2], 0x007F);
    EXPECT_EQ(wide[3], 0xFF80);

    // Every path that widens agrees.
    CStringW assigned;
    assigned = "\xE9";
    EXPECT_EQ(assigned[0], 0xFFE9);
    CStringW appended;
    appended += '\xE9';
    appended += CString("\xE9");
    appended += "\xE9";
    EXPECT_EQ(appended.view(), std::u16string(3, char16_t(0xFFE9)));
    EXPECT_EQ(CStringW(CString("\xE9"))[0], 0xFFE9);

    // Narrowing back gives the original bytes.
    EXPECT_EQ(CString(wide).view(), "a\xE9\x7F\x80");
}

TEST(CStringW, ConstructsFromNumbers) {
    stringWExpectText(CStringW(-42), u"-42");
    stringWExpectText(CStringW(INT_MIN), u"-2147483648");
    stringWExpectText(CStringW(4000000000u), u"4000000000");
    // Floats print without trailing zeros: 100.0f gives "100" and 1.5f gives "1.5".
    stringWExpectText(CStringW(1.5f), u"1.5");
    stringWExpectText(CStringW(100.0f), u"100");
}

TEST(CStringW, ConcatenatesAcrossWidthsWithExactGrowth) {
    CStringW s(u"ab");
    s += CStringW(u"cd");
    stringWExpectText(s, u"abcd");
    EXPECT_EQ(s.allocated(), 5u); // used 3 + used 3 - 1

    // Each append reallocates to exactly the new used size and leaves no spare units, as the check
    // after the appends shows; appending a null pointer adds nothing.
    s += u'e';
    s += 'f';
    s += u"g";
    s += "h";
    s += 1;
    s += 2u;
    s += 0.5f;
    s += static_cast<const char16_t*>(nullptr);
    stringWExpectText(s, u"abcdefgh120.5");
    EXPECT_EQ(s.allocated(), s.used());

    CStringW self(u"xy");
    // Appending the string to itself must give both copies even though the source and the target
    // are one object.
    self += self;
    stringWExpectText(self, u"xyxy");

    stringWExpectText(CStringW(u"a") + CStringW(u"b"), u"ab");
    stringWExpectText(CStringW(u"a") + u"b", u"ab");
    stringWExpectText(u"a" + CStringW(u"b"), u"ab");
    stringWExpectText(CStringW(u"a") + "b", u"ab");
    stringWExpectText("a" + CStringW(u"b"), u"ab");
    stringWExpectText(CStringW(u"a") + CString("b"), u"ab");
    stringWExpectText(CStringW(u"n") + -3, u"n-3");
    stringWExpectText(CStringW(u"n") + 3u, u"n3");
    stringWExpectText(CStringW(u"n") + 2.0f, u"n2");
}

TEST(CStringW, AssignKeepsTheBufferWhenItFits) {
    CStringW s(u"abcdef");
    const char16_t* buffer = s.c_str();
    // assign with a count copies only that many units, here "xy", and keeps the seven-unit buffer
    // because three units fit in it.
    s.assign(u"xyz", 2);
    stringWExpectText(s, u"xy");
    EXPECT_EQ(s.c_str(), buffer);
    // A null pointer empties the text, but the buffer keeps its seven units.
    s.assign(static_cast<const char16_t*>(nullptr));
    stringWExpectText(s, u"");
    EXPECT_EQ(s.allocated(), 7u);
    // A text longer than the buffer gets a new buffer sized exactly to it.
    s = u"a much longer text";
    EXPECT_EQ(s.allocated(), s.used());
    // The source lies inside the string's own buffer: "much" starts two units in.
    s.assign(s.c_str() + 2, 4);
    stringWExpectText(s, u"much");
}

TEST(CStringW, AssignCopiesOverlappingTextsOfEveryShortLength) {
    // Texts of up to 32 characters are copied in blocks that may overlap
    // each other; taken from the string's own buffer, source and target
    // overlap too.
    const std::u16string original = u"0123456789abcdefghijklmnopqrstuvwxyzABCD";
    // Offsets 1 to 3 place the source that far ahead of the target, and counts 1 to 32 cover every
    // short length, each with source and target overlapping.
    for (std::size_t offset = 1; offset <= 3; ++offset) {
        for (std::size_t count = 1; count <= 32; ++count) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", count " << count);
            CStringW s(original.c_str());
            const char16_t* buffer = s.c_str();
            s.assign(s.c_str() + offset, int(count));
            stringWExpectText(s, original.substr(offset, count));
            EXPECT_EQ(s.c_str(), buffer);
        }
    }
}

TEST(CStringW, MovedFromStringIsEmptyAndUsable) {
    CStringW source(u"moved");
    // A move leaves the source empty but still usable for a later assignment.
    CStringW target(std::move(source));
    stringWExpectText(target, u"moved");
    stringWExpectText(source, u""); // NOLINT: checking the moved-from state
    source = u"again";
    stringWExpectText(source, u"again");

    CStringW other(u"x");
    other = std::move(target);
    stringWExpectText(other, u"moved");
    stringWExpectText(target, u""); // NOLINT: checking the moved-from state
}

TEST(CStringW, ComparesUnitsAsUnsigned) {
    EXPECT_TRUE(CStringW(u"abc") < CStringW(u"abd"));
    EXPECT_TRUE(CStringW(u"ab") < CStringW(u"abc"));
    EXPECT_TRUE(CStringW(u"\u00E9") > CStringW(u"a"));
    // Units compare as unsigned, so 0xFFFF ranks above 0x7FFF; read as a signed 16-bit value it
    // would be negative and sort first.
    EXPECT_TRUE(CStringW(u"\uFFFF") > CStringW(u"\u7FFF"));
    EXPECT_FALSE(CStringW(u"abc") < CStringW(u"abc"));
    EXPECT_TRUE(CStringW(u"abc") == CStringW(u"abc"));
    EXPECT_TRUE(CStringW(u"abc") == u"abc");
    // equals with a null pointer is false, and a prefix of the text does not count as equal.
    EXPECT_FALSE(CStringW(u"abc").equals(nullptr));
    EXPECT_FALSE(CStringW(u"ab").equals(u"abc"));
}

TEST(CStringW, EqualsIgnoreCaseFoldsOnlyAsciiLetters) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    } cases[] = {
        {u"Hello.PNG", u"hELLO.png", true},
        {u"", u"", true},
        {u"abc", u"abcd", false},
        {u"\u00C9", u"\u00E9", false}, // no folding outside A-Z
        {u"[", u"{", false},           // '[' + 32 is '{' but neither is a letter
        {u"@", u"`", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.a).c_str());
        // Each case runs both ways, so the result does not depend on which side holds the
        // capitals.
        EXPECT_EQ(CStringW(c.a).equalsIgnoreCase(CStringW(c.b)), c.equal);
        EXPECT_EQ(CStringW(c.b).equalsIgnoreCase(CStringW(c.a)), c.equal);
    }
}

// Only letters change; '/', '_', the digits and the space stay as they are.
TEST(CStringW, MakeLowerLowersEveryUnit) {
    CStringW s(u"Data/Scenes/MAIN Menu_1.XML");
    s.makeLower();
    stringWExpectText(s, u"data/scenes/main menu_1.xml");
}

TEST(CStringW, SubStringAndEraseStayInsideTheText) {
    const CStringW s(u"abcdef");
    // A count past the end is cut at the end, so 10 units from 2 in "abcdef" give "cdef"; starting
    // at the length or asking for 0 units gives an empty string.
    stringWExpectText(s.subString(2, 10), u"cdef");
    stringWExpectText(s.subString(6, 1), u"");
    stringWExpectText(s.subString(1, 0), u"");

    CStringW e(u"abcdef");
    // erase clamps its count the same way and never shrinks the buffer, which stays at seven
    // units.
    e.erase(1, 2);
    stringWExpectText(e, u"adef");
    e.erase(2, 100);
    stringWExpectText(e, u"ad");
    EXPECT_EQ(e.allocated(), 7u);
    // findLast and findFirst return positions counted from the start: in "a.b.c" the dots sit at 1
    // and 3.
    EXPECT_EQ(CStringW(u"a.b.c").findLast(u'.'), 3);
    EXPECT_EQ(CStringW(u"a.b.c").findFirst(u'.'), 1);
}

TEST(CStringW, FormatIntegerWithSeparatorGroupsThousands) {
    const struct {
        int n;
        char16_t separator;
        const char16_t* text;
    } cases[] = {
        {0, u',', u"0"},
        {999, u',', u"999"},
        {-999, u',', u"-999"},
        {1000, u',', u"1,000"},
        {-1000, u'.', u"-1.000"},
        {12345, 0, u"12345"},
        {100000, u',', u"100,000"},
        {1234567, u',', u"1,234,567"},
        {INT_MAX, u' ', u"2 147 483 647"},
        {INT_MIN, u',', u"-2,147,483,648"},
    };
    // Digits are grouped in threes from the right, and separator 0 turns grouping off. INT_MIN
    // must come out whole even though its magnitude does not fit in an int.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        stringWExpectText(CStringW::formatIntegerWithSeparator(c.n, c.separator), c.text);
    }
}

// Each position of a 21-unit text carries the one difference in turn, so the compare must find it
// wherever it lies, with 0xE9 ranking above 'a' as unsigned.
TEST(CStringW, OrderingFindsTheFirstDifferenceInLongTexts) {
    const std::u16string base(21, u'k');
    for (size_t at = 0; at < base.size(); ++at) {
        SCOPED_TRACE(at);
        std::u16string low = base;
        std::u16string high = base;
        low[at] = u'a';
        high[at] = u'\u00E9'; // unsigned: above every ASCII letter
        EXPECT_LT(CStringW(low.c_str()), CStringW(high.c_str()));
        EXPECT_FALSE(CStringW(high.c_str()) < CStringW(low.c_str()));
        EXPECT_EQ(CStringW(low.c_str()).compare(CStringW(low.c_str())), 0);
    }
}
