/*
 * Tests that level modifiers are created only from exact kind names, read from a LevelModifiers
 * XML element, and folded into GLevelModifierValues. When folded, WorkerPriceM values multiply,
 * WorkersCostA values add, and flags take the last value applied. readModifiers wraps a body in
 * that element and hands a reader positioned on it to readFromXml, so every test uses the same
 * read path. The tests also check that unknown or incomplete children are skipped, that reading
 * again replaces the set, and that a self-closed element leaves the reader on the node after it.
 */
#include "game/config/LevelModifiers.h"

#include "engine/core/CStringW.h"
#include "game/config/GLevelModifierValues.h"
#include "tests/game/config/ConfigTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Wraps body in a LevelModifiers element, gets a reader positioned at it from xmlReaderAt, and
// reads it into a fresh set that the returned handle keeps alive.
CRefHandle<LevelModifiers> readModifiers(const std::string& body) {
    CRefHandle<LevelModifiers> set(new LevelModifiers);
    CRefHandle<CXmlStreamReader> reader =
        xmlReaderAt("<LevelModifiers>" + body + "</LevelModifiers>", u"LevelModifiers");
    set->readFromXml(*reader);
    return set;
}

// The name of the kind a read modifier has.
std::u16string kindOf(const GLevelModifier* modifier) { return GLevelModifier::kindName(modifier->getKind()); }

// Type and value are pasted between quotes without escaping, so neither may contain a double
// quote.
std::string modifier(const char* type, const char* value) {
    return std::string("<Modifier Type=\"") + type + "\" Value=\"" + value + "\"/>";
}

} // namespace

TEST(LevelModifiers, EveryKindIsMadeByItsExactName) {
    // Each name returned by kindName must go back through create to the same kind, with a starting
    // value of 0.
    for (int kind = 0; kind < kLevelModifierKindCount; ++kind) {
        const CStringW name(GLevelModifier::kindName(GLevelModifier::Kind(kind)));
        CRefHandle<GLevelModifier> made(GLevelModifier::create(name));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->getKind(), kind);
        EXPECT_EQ(made->getValue(), 0.0f);
    }
    // Matching is exact: a different case, a trailing blank or an empty name each yield no
    // modifier.
    EXPECT_FALSE(CRefHandle<GLevelModifier>(GLevelModifier::create(CStringW(u"workerpricem"))));
    EXPECT_FALSE(CRefHandle<GLevelModifier>(GLevelModifier::create(CStringW(u"WorkerPriceM "))));
    EXPECT_FALSE(CRefHandle<GLevelModifier>(GLevelModifier::create(CStringW())));
}

TEST(LevelModifiers, ProductsSumsAndFlags) {
    GLevelModifierValues values;
    EXPECT_FALSE(values.CanReceiveMoneyLetters);
    EXPECT_TRUE(values.CanBuildingsBroke);

    // Worked numbers: WorkerPriceM starts at 1, and 1 × 0.5 × 0.8 = 0.4. WorkersCostA starts at 0,
    // and 0 + 1.0 + 0.6 = 1.6. CanBuildingsBroke, which starts true, ends false after the value
    // -2.
    readModifiers(modifier("WorkerPriceM", "0.5") + modifier("WorkerPriceM", "0.8") + modifier("WorkersCostA", "1.0") +
                  modifier("WorkersCostA", "0.6") + modifier("CanReceiveMoneyLetters", "1") +
                  modifier("CanBuildingsBroke", "-2") + modifier("ActiveFeatureRechargingTimeM", "2"))
        ->applyAll(values);
    EXPECT_FLOAT_EQ(values.WorkerPriceM, 0.4f);
    EXPECT_FLOAT_EQ(values.WorkersCostA, 1.6f);
    EXPECT_TRUE(values.CanReceiveMoneyLetters);
    EXPECT_FALSE(values.CanBuildingsBroke);
    EXPECT_FLOAT_EQ(values.ActiveFeatureRechargingTimeM, 2.0f);
    // A kind with no modifier in the set keeps its default.
    EXPECT_FLOAT_EQ(values.BuildTimeM, 1.0f);

    // reset brings back every default checked below, including both flags.
    values.reset();
    EXPECT_FLOAT_EQ(values.WorkerPriceM, 1.0f);
    EXPECT_FLOAT_EQ(values.WorkersCostA, 0.0f);
    EXPECT_FALSE(values.CanReceiveMoneyLetters);
    EXPECT_TRUE(values.CanBuildingsBroke);
}

TEST(LevelModifiers, TheLastFlagAppliedDecides) {
    const struct {
        const char* first;
        const char* second;
        bool expected;
    } cases[] = {{"1", "0", false}, {"0", "1", true}, {"1", "-1", false}, {"0.01", "5", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        GLevelModifierValues values;
        readModifiers(modifier("CanReceiveMoneyLetters", c.first) + modifier("CanReceiveMoneyLetters", c.second))
            ->applyAll(values);
        EXPECT_EQ(values.CanReceiveMoneyLetters, c.expected);
    }
}

TEST(LevelModifiers, UnknownTypesAndOtherElementsAreSkipped) {
    // Of five children, only two are kept: the unknown type, the element not named Modifier and
    // the Modifier without a Type are dropped. A Modifier without a Value is kept with 0.
    CRefHandle<LevelModifiers> set =
        readModifiers(modifier("Nonsense", "3") + "<Other Type=\"GoldM\" Value=\"2\"/>" + modifier("GoldM", "3") +
                      "<Modifier Value=\"2\"/>" + "<Modifier Type=\"BuildTimeM\"/>");
    ASSERT_EQ(set->size(), 2u);
    EXPECT_EQ(kindOf(set->get(0)), u"GoldM");
    EXPECT_EQ(set->get(0)->getValue(), 3.0f);
    EXPECT_EQ(kindOf(set->get(1)), u"BuildTimeM");
    EXPECT_EQ(set->get(1)->getValue(), 0.0f); // no Value
    // Asking past the end gives null rather than failing.
    EXPECT_EQ(set->get(2), nullptr);
}

TEST(LevelModifiers, ReadingAgainReplacesTheSet) {
    CRefHandle<LevelModifiers> set = readModifiers(modifier("GoldM", "3") + modifier("GoldM", "4"));
    CRefHandle<CXmlStreamReader> reader =
        xmlReaderAt("<LevelModifiers>" + modifier("BuildTimeM", "0.5") + "</LevelModifiers>", u"LevelModifiers");
    // The same set is read a second time, so the two earlier GoldM entries must be gone
    // afterwards.
    set->readFromXml(*reader);
    ASSERT_EQ(set->size(), 1u);
    EXPECT_EQ(kindOf(set->get(0)), u"BuildTimeM");
}

TEST(LevelModifiers, EmptyElementReadsNothingOfWhatFollows) {
    // The self-closed LevelModifiers is read as empty. Its sibling Modifier lies outside it, must
    // not be read, and must still be the reader's next node.
    CRefHandle<CXmlStreamReader> reader =
        xmlReaderAt("<B><LevelModifiers/>" + modifier("GoldM", "3") + "</B>", u"LevelModifiers");
    CRefHandle<LevelModifiers> set(new LevelModifiers);
    set->readFromXml(*reader);
    EXPECT_EQ(set->size(), 0u);
    ASSERT_TRUE(reader->readNext());
    EXPECT_EQ(reader->nodeName(), u"Modifier");
}
