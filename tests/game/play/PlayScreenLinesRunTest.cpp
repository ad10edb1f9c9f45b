// What the play screen writes and where, through the real game on its own
// assets, in English and in Russian: the guide's lines break without a blank
// at the start of a line, a road place's cost popup by the screen's right
// edge stands whole on the screen, and three lines of goals stand apart on
// the stage plate, clear of its edge. The pictures are compared with their
// references (BM_UPDATE_REFERENCES=1 writes them anew; look at them before
// committing them).

#include "engine/content/CDictionary.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CMat4.h"
#include "engine/core/CString.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/nodes/CheckBoxNode.h"
#include "engine/nodes/TextNode.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/nodes/GHintNode.h"
#include "game/play/GTutorialController.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/IPlayLevel.h"
#include "tests/game/play/FixtureLevelRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

using frontend::narrow;
using frontend::shownWithItsHolders;

class PlayScreenLines : public frontend::FixtureLevelRun {
protected:
    [[nodiscard]] GGameLevelScene* town() const { return nodeCast<GGameLevelScene>(play()->getLevelScene()); }

    // Where `node`'s box stands on the screen: its top left and bottom
    // right corners.
    static CRect onScreenBox(const BaseNode* node) {
        CVector3d from(0.0f, 0.0f, 0.0f);
        CVector3d to(node->getBounds().x, node->getBounds().y, 0.0f);
        node->getAbsoluteTransformation().transformPoint(from);
        node->getAbsoluteTransformation().transformPoint(to);
        return CRect(from.x, from.y, to.x, to.y);
    }
    // Where the glyphs of `words` stand on the screen.
    static CRect inkOf(const TextNode* words) {
        const CRect box = onScreenBox(words);
        CRect ink(box.right, box.bottom, box.left, box.top);
        for (uint32_t i = 0; i < words->getGlyphQuads().size(); ++i) {
            // A quad reaches half a point past its glyph; a blank has none.
            const CRect quad = words->getGlyphRect(int32_t(i));
            if (quad.right - quad.left <= 1.0f || quad.bottom - quad.top <= 1.0f)
                continue;
            ink = CRect(std::min(ink.left, box.left + quad.left + 0.5f), std::min(ink.top, box.top + quad.top + 0.5f),
                        std::max(ink.right, box.left + quad.right - 0.5f),
                        std::max(ink.bottom, box.top + quad.bottom - 0.5f));
        }
        return ink;
    }
    // (ASSERT_NO_FATAL_FAILURE)
    void expectThreeGoalsClearOfThePlatesEdge(const char* language, const std::string& picture);
};

// The first shown text of `node` or its descendants with words in it.
TextNode* wordsIn(BaseNode* node) {
    if (auto* text = nodeCast<TextNode>(node); text && text->isVisible() && !text->getText().empty())
        return text;
    for (BaseNode* child : node ? node->getChildren() : CArray<BaseNode*>())
        if (child->isVisible())
            if (TextNode* found = wordsIn(child))
                return found;
    return nullptr;
}

} // namespace

// Level 11's tip on the town house shows as the level starts, in Russian:
// none of its lines starts with a blank, where a line breaks after a "." or
// ":". Every other guide's line, in either language, laid out in the same
// window, breaks so too (level 1's "Well done" among them).
TEST_F(PlayScreenLines, TheGuidesLinesNeverStartWithABlankInEitherLanguage) {
    ASSERT_NO_FATAL_FAILURE(speakFromTheStart("assets_ru"));
    ASSERT_NO_FATAL_FAILURE(enterLevel(11, true));
    BaseNode* window = nullptr;
    ASSERT_TRUE(runUntil([&] {
        GTutorialController* guide = play()->getLevelTutorial();
        window = guide ? guide->getWindow() : nullptr;
        return window && shownWithItsHolders(window) && wordsIn(window);
    })) << "no tip showed";
    ASSERT_TRUE(runFor(600));
    TextNode* words = wordsIn(window);
    ASSERT_NE(words, nullptr);
    EXPECT_GT(words->getLines().size(), 1u);
    for (const CStringW& line : words->getLines())
        EXPECT_FALSE(!line.empty() && line[0] == u' ') << "\"" << narrow(line) << "\"";
    expectLooksLikeReference("TownHouseTipRussian");

    const CStringW shown = words->getText();
    for (const char* language : {"assets_en", "assets_ru"}) {
        SCOPED_TRACE(language);
        const std::vector<uint8_t> bytes =
            readAllBytes(sceneflow::kSourceFolder / (std::string(language) + "/strings/Dictionary.xml"));
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes.data(), bytes.size()));
        ASSERT_TRUE(CEngineManagers::instance().getDictionary()->load(reader.get()));
        // The guide's keys, as the dictionary file lists them.
        const std::string listed(bytes.begin(), bytes.end());
        int checked = 0;
        for (size_t at = listed.find("<s n=\""); at != std::string::npos; at = listed.find("<s n=\"", at + 1)) {
            const size_t end = listed.find('"', at + 6);
            const std::string key = listed.substr(at + 6, end - at - 6);
            if (!key.starts_with("Tut") && !key.starts_with("Tip_"))
                continue;
            words->setText(CStringW(u"%") + CStringW(CString(key.c_str())) + u"%");
            ++checked;
            for (const CStringW& line : words->getLines())
                EXPECT_FALSE(!line.empty() && line[0] == u' ') << key << ": \"" << narrow(line) << "\"";
        }
        EXPECT_GT(checked, 40);
    }
    words->setText(shown);
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// Level 10's second stage brings a wood pile by the screen's right edge (its
// first stage's goals met at once: three cottages and a department store).
// Pointed at, its cost popup stands whole on the screen, beside it.
TEST_F(PlayScreenLines, ARoadPlacesPopupByTheScreensRightEdgeStandsWhole) {
    ASSERT_NO_FATAL_FAILURE(enterLevel(10));
    GGameLevelScene* level = town();
    ObjectsConfiguration* objects = level->getObjectsConfiguration();
    const char* wanted[] = {"Apartment1", "Apartment1", "Apartment1", "Shop2"};
    size_t placed = 0;
    for (int i = 0; i < level->getPlaceCount() && placed < std::size(wanted); ++i) {
        GBuildingNode* place = level->getPlace(i);
        if (!place || place == level->getTownHall() || !place->getType() || place->getType()->Level != 0 ||
            !place->isReachable())
            continue;
        place->setType(objects->findBuilding(CName(wanted[placed++])), false, true);
        place->applyTemplate();
    }
    ASSERT_EQ(placed, std::size(wanted));
    // The first click starts the level's clock.
    ASSERT_TRUE(clickAt({500, 120}));
    level->recalculate();
    ASSERT_TRUE(runUntil([&] { return level->getGroupIndex() == 1; }));
    GBuildingNode* pile = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (int i = 0; i < level->getOnRoadLocationCount(); ++i) {
            IPlayBuilding* location = level->getOnRoadLocation(i);
            if (location->getType() && location->getType()->Name == CName("WoodPile1") &&
                level->getOnRoadLocationState(location) == ILevelLocation::Available)
                pile = nodeCast<GBuildingNode>(location->getPlaceNode());
        }
        return pile != nullptr;
    }));
    ASSERT_GT(middleOf(pile).x, 950) << "the pile stands by the right edge";
    ASSERT_TRUE(moveTo(middleOf(pile)));
    ASSERT_TRUE(runFor(600));
    const GHintNode* popup = play()->costHint().getGameHint();
    ASSERT_NE(popup, nullptr);
    const BaseNode* rows = popup->getRowsHolder();
    ASSERT_TRUE(rows && !rows->getChildren().empty());
    for (const BaseNode* row : rows->getChildren()) {
        const CRect box = onScreenBox(row);
        EXPECT_GE(box.left, 0.0f) << row->getName().str().c_str();
        EXPECT_LE(box.right, 1024.0f) << row->getName().str().c_str();
    }
    expectLooksLikeReference("WoodPileByTheRightEdge");
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

// A stage of three short goals, a line each, in English and in Russian: the
// plate stands a little taller for them, and each line stands apart from the
// next and clear of the plate's lower edge.
void PlayScreenLines::expectThreeGoalsClearOfThePlatesEdge(const char* language, const std::string& picture) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {}));
    std::string rules = readText(sceneflow::kSourceFolder / "tests/game/world/data/level1/LevelConfiguration.xml");
    const std::string one = "InfoStr=\"%Obj_Houses1%\" />";
    ASSERT_NE(rules.find(one), std::string::npos);
    replaceAll(rules, one,
               one + "<Objective Type=\"Money\" Value=\"37000\" InfoStr=\"%Obj_Money37000%\" />" +
                   "<Objective Type=\"Money\" Value=\"39500\" InfoStr=\"%Obj_Money39500%\" />");
    (void)m_dir.write("assets/levels/level3/LevelConfiguration.xml", std::vector<uint8_t>(rules.begin(), rules.end()));
    ASSERT_NO_FATAL_FAILURE(speakFromTheStart(language));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    ASSERT_TRUE(runFor(1000));
    const BaseNode* plate = shownOnScreen("UpperPanelBg");
    ASSERT_NE(plate, nullptr);
    const CRect plateBox = onScreenBox(plate);
    std::vector<CRect> lines;
    for (const char* name : {"Row1", "Row2", "Row3"}) {
        const BaseNode* row = onScreen(name, 12);
        ASSERT_NE(row, nullptr) << name;
        auto* check = nodeCast<CheckBoxNode>(row->findChild(CName("Check"), 1));
        ASSERT_TRUE(check && shownWithItsHolders(check)) << name << ": the goals show a line each";
        const BaseNode* root = check ? check->getTemplateRoot() : nullptr;
        const auto* words = root ? nodeCast<TextNode>(root->findChild(CName("Text"), 1)) : nullptr;
        ASSERT_NE(words, nullptr) << name;
        ASSERT_EQ(words->getLines().size(), 1u) << narrow(words->getDisplayText());
        lines.push_back(inkOf(words));
    }
    // The ink of each line keeps a point or more from the next, and the
    // last keeps clear of the plate's rim (3 points) by as much again.
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_GE(lines[i].top, lines[i - 1].bottom + 1.0f) << "line " << i << " stands on the one before";
    EXPECT_LE(lines.back().bottom, plateBox.bottom - 6.0f) << "the last line reaches the plate's edge";
    EXPECT_GE(lines.front().top, plateBox.top + 6.0f);
    expectLooksLikeReference(picture);
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}

TEST_F(PlayScreenLines, ThreeLinesOfGoalsStandApartOnThePlateInEnglish) {
    expectThreeGoalsClearOfThePlatesEdge("assets_en", "ThreeGoalsOnThePlateEnglish");
}

TEST_F(PlayScreenLines, ThreeLinesOfGoalsStandApartOnThePlateInRussian) {
    expectThreeGoalsClearOfThePlatesEdge("assets_ru", "ThreeGoalsOnThePlateRussian");
}

// A building's page line is one line of words beside the building's card:
// every line it writes from the dictionary (a greyed button's reason, an
// Improve's or a build's reason, a feature's offer, the settle press's
// word), filled with the widest command, feature or building name the
// language has and a number of two figures, fits the narrowest of the play
// screen's one-line page lines at four fifths of its size or more, in
// either language (the page draws a wider line smaller, rather than on
// under the card).
TEST_F(PlayScreenLines, EveryBuildingPageLineFitsInEitherLanguage) {
    ASSERT_NO_FATAL_FAILURE(placeFixtureLevel(3, 1, {}));
    ASSERT_NO_FATAL_FAILURE(enterLevel(3));
    TextNode* line = play()->buildingPage().getBuildingHintText();
    ASSERT_NE(line, nullptr);
    ASSERT_FALSE(line->getWordWrap());
    float room = line->getBounds().x;
    std::vector<const BaseNode*> nodes{play()};
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (const BaseNode* child : nodes[i]->getChildren())
            nodes.push_back(child);
        const auto* words = nodeCast<TextNode>(nodes[i]);
        if (words && nodes[i]->getName() == CName("HintText") && !words->getWordWrap() &&
            words->getFont() == line->getFont())
            room = std::min(room, words->getBounds().x);
    }
    EXPECT_GE(room, 500.0f);
    const CStringW shown = line->getText();
    for (const char* language : {"assets_en", "assets_ru"}) {
        SCOPED_TRACE(language);
        const std::vector<uint8_t> bytes =
            readAllBytes(sceneflow::kSourceFolder / (std::string(language) + "/strings/Dictionary.xml"));
        CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(bytes.data(), bytes.size()));
        CDictionary* dictionary = CEngineManagers::instance().getDictionary();
        ASSERT_TRUE(dictionary->load(reader.get()));
        std::vector<std::string> keys;
        const std::string listed(bytes.begin(), bytes.end());
        for (size_t at = listed.find("<s n=\""); at != std::string::npos; at = listed.find("<s n=\"", at + 1)) {
            const size_t end = listed.find('"', at + 6);
            keys.push_back(listed.substr(at + 6, end - at - 6));
        }
        // The widest name of each kind: a command's or a feature's for the
        // reasons of the page's buttons and features, a building's for the
        // reasons a build or an Improve is refused.
        const auto widestOf = [&](auto wanted) {
            CStringW widest;
            float width = 0.0f;
            for (const std::string& key : keys) {
                if (!wanted(key))
                    continue;
                line->setText(dictionary->get(CString(key.c_str())));
                if (line->getTextWidth() > width) {
                    width = line->getTextWidth();
                    widest = line->getText();
                }
            }
            return widest;
        };
        const CStringW command =
            widestOf([](const std::string& key) { return key.starts_with("Btn_") || key.starts_with("Feature_"); });
        const CStringW building =
            widestOf([](const std::string& key) { return key.starts_with("Building_") && !key.ends_with("_Desc"); });
        ASSERT_TRUE(!command.empty() && !building.empty());
        int checked = 0;
        for (const std::string& key : keys) {
            const bool build = key.starts_with("Hint_BuildCant") || key.starts_with("Hint_BuildNo") ||
                               key.starts_with("Hint_BuildNot") || key.starts_with("Hint_BuildNeeds") ||
                               key == "Hint_BuildDamaged";
            if (!build && !key.starts_with("Hint_Cant") && !key.starts_with("Hint_Feature") &&
                !key.starts_with("Hint_BuildingTab") && key != "Hint_PressSettling")
                continue;
            // Of the features, only the gold trade switches its building's
            // service off.
            const CStringW name = key.starts_with("Hint_FeatureServiceOff")
                                      ? dictionary->get(CString("Feature_GoldTrade"))
                                      : (build ? building : command);
            const CStringW none;
            line->setText(dictionary->format(CString(key.c_str()), name, CStringW(u"88"), none, none));
            ++checked;
            // The page draws a wider line smaller until it fits: no smaller
            // than four fifths of its size.
            EXPECT_LE(line->getTextWidth(), room / 0.8f) << key << ": \"" << narrow(line->getDisplayText()) << "\"";
        }
        EXPECT_GT(checked, 30);
    }
    line->setText(shown);
    for (const std::string& line : warnings())
        ADD_FAILURE() << line;
}
