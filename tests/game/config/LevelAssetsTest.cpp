// The levels the level tools make, read back: the rules by the game's
// reader, the road file by its layout, and the scene and tutorial files as
// XML, each checked against the shared configuration; and the journey they
// make together, with the comics told along it.

#include "engine/core/CStringW.h"
#include "engine/core/Utf8.h"
#include "engine/io/CVirtualFileSystem.h"
#include "game/config/ComicsConfiguration.h"
#include "game/config/GAmountObjectives.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GRandomEventRequest.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelCount.h"
#include "game/config/LevelModifiers.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "tests/game/config/ConfigTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRoot = std::string(BM_SOURCE_DIR) + "/";

std::string fileText(const std::string& path) {
    std::ifstream in(kRoot + path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string levelAssetsStr(CName name) { return name.empty() ? std::string() : std::string(name.str().c_str()); }

std::string levelAssetsUtf8(const CStringW& text) { return utf16ToUtf8(text.view()); }

// What a scene file holds that the level needs: the node names in file
// order, each node's template and the names of its states.
struct SceneOutline {
    std::vector<std::string> names;
    std::map<std::string, std::string> templates;
    std::map<std::string, std::string> classes;
    std::map<std::string, std::vector<std::string>> states;
    std::map<std::string, std::pair<float, float>> positions;
    std::map<std::string, std::pair<float, float>> bounds;
    std::set<std::string> hidden;
    std::vector<std::string> atlases; // the collections the scene uses
};

SceneOutline outline(const std::string& text) {
    SceneOutline out;
    CRefHandle<CXmlStreamReader> reader = xmlReader(text);
    std::vector<std::string> open; // names of the nodes entered, innermost last
    std::vector<std::string> classes;
    bool inStates = false;
    while (reader->readNext()) {
        const std::string name = levelAssetsUtf8(CStringW(reader->nodeName()));
        if (reader->nodeType() == CXmlStreamReader::Element) {
            if (name == "SceneNode") {
                open.emplace_back();
                CStringW cls = reader->attribute("ClassOverride");
                classes.push_back(levelAssetsUtf8(cls.empty() ? reader->attribute("Type") : cls));
            } else if (name == "States") {
                inStates = true;
            } else if (name == "State" && inStates && !open.empty()) {
                out.states[open.back()].push_back(levelAssetsUtf8(reader->attribute("Name")));
            } else if (!open.empty() && (name == "string" || name == "stringw")) {
                const std::string property = levelAssetsUtf8(reader->attribute("Name"));
                if (property == "Name") {
                    open.back() = levelAssetsUtf8(reader->attribute("Value"));
                    out.names.push_back(open.back());
                    out.classes[open.back()] = classes.back();
                } else if (property == "TemplateName") {
                    out.templates[open.back()] = levelAssetsUtf8(reader->attribute("Value"));
                }
            } else if (!open.empty() && name == "vector3d" &&
                       levelAssetsUtf8(reader->attribute("Name")) == "Position") {
                float x = 0;
                float y = 0;
                (void)std::sscanf(levelAssetsUtf8(reader->attribute("Value")).c_str(), "%f;%f", &x, &y);
                out.positions[open.back()] = {x, y};
            } else if (!open.empty() && name == "vector3d" && levelAssetsUtf8(reader->attribute("Name")) == "Bounds") {
                float w = 0;
                float h = 0;
                (void)std::sscanf(levelAssetsUtf8(reader->attribute("Value")).c_str(), "%f;%f", &w, &h);
                out.bounds[open.back()] = {w, h};
            } else if (!open.empty() && name == "bool" && levelAssetsUtf8(reader->attribute("Name")) == "Visible" &&
                       levelAssetsUtf8(reader->attribute("Value")) == "false") {
                out.hidden.insert(open.back());
            } else if (name == "AtlasTextureCollection") {
                out.atlases.push_back(levelAssetsUtf8(reader->attribute("Value")));
            }
        } else if (reader->nodeType() == CXmlStreamReader::ElementEnd) {
            if (name == "SceneNode") {
                open.pop_back();
                classes.pop_back();
            } else if (name == "States") {
                inStates = false;
            }
        }
    }
    return out;
}

CRefHandle<ObjectsConfiguration> sharedObjects() {
    CRefHandle<CVirtualFileSystem> files(new CVirtualFileSystem);
    EXPECT_NE(files->mountArchive(CStringW(std::filesystem::path(kRoot + "assets/").u16string()), nullptr), nullptr);
    CRefHandle<ObjectsConfiguration> objects(new ObjectsConfiguration);
    objects->reload(files.get());
    return objects;
}

class LevelAssets : public ::testing::TestWithParam<std::string> {
protected:
    std::string folder() const { return GetParam() + "/"; }
};

constexpr float kCell = 32; // the walk grid's cells, in field units

// The road cells of a level's wgrid.bin as (row, column).
std::set<std::pair<int, int>> roadCells(const std::string& data) {
    std::set<std::pair<int, int>> cells;
    int32_t count = 0;
    if (data.size() < 4)
        return cells;
    std::memcpy(&count, data.data(), 4);
    for (int32_t i = 0; i < count && 4u + 4u * uint32_t(i + 1) <= data.size(); ++i) {
        const auto* record = reinterpret_cast<const uint8_t*>(data.data() + 4 + 4 * i);
        cells.insert({record[1], record[2]});
    }
    return cells;
}

// The road cells a walker leaving the town hall (a 4 x 4 cell block at
// `hq`) can reach, places by the road cleared.
std::set<std::pair<int, int>> reachableFrom(std::pair<float, float> hq, const std::set<std::pair<int, int>>& roads) {
    const int column = int(hq.first / kCell);
    const int row = int(hq.second / kCell);
    std::vector<std::pair<int, int>> open;
    for (int r = row - 1; r <= row + 4; ++r)
        for (int c = column - 1; c <= column + 4; ++c)
            if (roads.count({r, c}))
                open.emplace_back(r, c);
    std::set<std::pair<int, int>> seen(open.begin(), open.end());
    while (!open.empty()) {
        const auto [r, c] = open.back();
        open.pop_back();
        for (const auto& next : {std::pair{r + 1, c}, std::pair{r - 1, c}, std::pair{r, c + 1}, std::pair{r, c - 1}})
            if (roads.count(next) && seen.insert(next).second)
                open.push_back(next);
    }
    return seen;
}

std::vector<std::string> levelFolders() {
    std::vector<std::string> folders;
    for (int n = 1; n <= kLevelCount; ++n)
        folders.push_back("assets/levels/level" + std::to_string(n));
    folders.emplace_back("tests/game/world/data/level1");
    return folders;
}

TEST_P(LevelAssets, RulesReadWithoutComplaintAndNameKnownRecords) {
    CRefHandle<ObjectsConfiguration> objects = sharedObjects();
    CRefHandle<LevelConfiguration> level(new LevelConfiguration);
    LogCapture log;
    level->readFromXml(*xmlReader(fileText(folder() + "LevelConfiguration.xml")));
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();

    ASSERT_GT(level->getGroupCount(), 0u);
    EXPECT_GT(level->getTotalTime(), 0);
    EXPECT_GT(level->InitWorkersCount, 0);
    EXPECT_TRUE(level->InitResources.contains(CName("Money")));
    for (CName name : level->ForbiddenBuildings)
        EXPECT_NE(objects->findBuilding(name), nullptr) << levelAssetsStr(name);
    for (uint32_t g = 0; g < level->getGroupCount(); ++g) {
        const ObjectivesGroup* group = level->getGroup(g);
        ASSERT_GT(group->size(), 0u) << "group " << g;
        for (uint32_t i = 0; i < group->size(); ++i) {
            EXPECT_FALSE(group->get(i)->getInfoText(false).empty());
            if (auto* typed = dynamic_cast<GObjectiveHaveTypedBuildingsCount*>(group->get(i))) {
                for (CName name : typed->BuildingTypes)
                    EXPECT_NE(objects->findBuilding(name), nullptr) << levelAssetsStr(name);
            }
        }
    }
    for (uint32_t i = 0; i < level->getRandomEvents()->size(); ++i) {
        const GRandomEventRequest* event = level->getRandomEvents()->get(i);
        for (CName name : event->BuildingTypes)
            EXPECT_NE(objects->findBuilding(name), nullptr) << levelAssetsStr(name);
        if (!event->Template.empty()) {
            EXPECT_NE(objects->findBuilding(event->Template), nullptr) << levelAssetsStr(event->Template);
        }
    }
}

TEST_P(LevelAssets, SceneHoldsTheNamedPartsAndKnownTemplates) {
    CRefHandle<ObjectsConfiguration> objects = sharedObjects();
    const SceneOutline scene = outline(fileText(folder() + "Level.mscn"));
    ASSERT_FALSE(scene.names.empty());
    EXPECT_EQ(scene.classes.at(scene.names.front()), "GGameLevelScene");
    for (const char* part : {"Bg", "WGrid", "Buildings", "OnRoadLocations", "Railways", "Cargos", "Effects"})
        EXPECT_TRUE(scene.classes.count(part)) << part;
    EXPECT_EQ(scene.classes.at("WGrid"), "GWGridNode");

    int places = 0;
    int offices = 0;
    std::set<std::string> placeNames;
    for (const std::string& name : scene.names) {
        const std::string& cls = scene.classes.at(name);
        if (cls == "GBuildingNode" || cls == "GMajorOfficeNode") {
            ++places;
            placeNames.insert(name);
            offices += cls == "GMajorOfficeNode";
        }
        auto found = scene.templates.find(name);
        if (found != scene.templates.end()) {
            const GBuildingConfig* record = objects->findBuilding(CName(found->second.c_str()));
            ASSERT_NE(record, nullptr) << name << " takes " << found->second;
            if (cls == "GOnRoadLocationNode") {
                EXPECT_EQ(record->Kind, GBuildingType::OnRoad) << name;
            } else if (cls == "GMajorOfficeNode") {
                EXPECT_EQ(record->Kind, GBuildingType::MajorOffice);
            } else if (cls == "GBuildingNode") {
                EXPECT_EQ(found->second, "BuildingPlace") << name;
            }
        }
    }
    EXPECT_EQ(offices, 1);
    EXPECT_GT(places, 0);
    EXPECT_EQ(places % 6, 0); // whole rows of six
    // A railway's states are the places its station may stand on.
    for (const std::string& name : scene.names) {
        if (scene.classes.at(name) != "GRailRoadNode")
            continue;
        EXPECT_FALSE(scene.states.count(name) == 0) << name;
        for (const std::string& state : scene.states.at(name))
            EXPECT_TRUE(placeNames.count(state)) << state;
    }
}

TEST_P(LevelAssets, RoadFileNamesRoadCellsInsideTheGrid) {
    const std::string data = fileText(folder() + "wgrid.bin");
    ASSERT_GE(data.size(), 4u);
    int32_t count = 0;
    std::memcpy(&count, data.data(), 4);
    ASSERT_GT(count, 0);
    ASSERT_EQ(data.size(), 4u + 4u * uint32_t(count));
    std::set<std::pair<int, int>> cells;
    for (int32_t i = 0; i < count; ++i) {
        const auto* record = reinterpret_cast<const uint8_t*>(data.data() + 4 + 4 * i);
        EXPECT_EQ(record[0], 0);
        EXPECT_LT(record[1], 24); // rows of the 1024 x 768 field in 32-unit cells
        EXPECT_LT(record[2], 32);
        EXPECT_EQ(record[3], 0);
        EXPECT_TRUE(cells.insert({record[1], record[2]}).second) << "cell named twice";
    }
}

TEST_P(LevelAssets, TutorialActionsAreKnownKindsOnKnownPlaces) {
    const std::set<std::string> kinds = {"Timed",
                                         "MouseClick",
                                         "BuildingPress",
                                         "ControlPress",
                                         "ListItemPress",
                                         "ListItemHovered",
                                         "ResourcesProduced",
                                         "WorkersTrained",
                                         "WorkerArrived",
                                         "WorkerLeaved",
                                         "TrainArrived",
                                         "TrainLeaved",
                                         "BuildingCompleted",
                                         "BuildingCompletedOrExist",
                                         "WaitDirty",
                                         "WaitLetter",
                                         "GenerateBrokenBuildingRequest",
                                         "GenerateDirtyBuildingRequest",
                                         "GenerateLetterRequest",
                                         "GeneratePauseRequest",
                                         "LevelModifierRequest",
                                         "ObjectivesGroupCompleted",
                                         "RandomResourceAppear"};
    const SceneOutline scene = outline(fileText(folder() + "Level.mscn"));
    const std::set<std::string> nodes(scene.names.begin(), scene.names.end());
    CRefHandle<CXmlStreamReader> reader = xmlReader(fileText(folder() + "Tutorial.xml"));
    int hints = 0;
    bool ended = false;
    while (reader->readNext()) {
        const std::string name = levelAssetsUtf8(CStringW(reader->nodeName()));
        if (reader->nodeType() == CXmlStreamReader::ElementEnd && name == "Tutorial")
            ended = true;
        if (reader->nodeType() != CXmlStreamReader::Element)
            continue;
        hints += name == "Hint";
        if (name == "Action") {
            EXPECT_TRUE(kinds.count(levelAssetsUtf8(reader->attribute("Type"))))
                << levelAssetsUtf8(reader->attribute("Type"));
            std::stringstream places(levelAssetsUtf8(reader->attribute("Places")));
            for (std::string place; std::getline(places, place, ';');)
                EXPECT_TRUE(nodes.count(place)) << place;
        }
    }
    EXPECT_TRUE(ended);
    EXPECT_GT(hints, 0);
}

TEST_P(LevelAssets, EveryKeyTheLevelNamesIsInBothDictionaries) {
    const std::string dictionaries[] = {fileText("assets/strings/Dictionary.xml"),
                                        fileText("assets_ru/strings/Dictionary.xml")};
    for (const char* file : {"LevelConfiguration.xml", "Tutorial.xml"}) {
        const std::string text = fileText(folder() + file);
        // Keys are written between percent signs.
        for (std::size_t start = text.find('%'); start != std::string::npos;) {
            const std::size_t end = text.find('%', start + 1);
            ASSERT_NE(end, std::string::npos) << file;
            const std::string key = text.substr(start + 1, end - start - 1);
            for (const std::string& dictionary : dictionaries)
                EXPECT_NE(dictionary.find("n=\"" + key + "\""), std::string::npos) << key;
            start = text.find('%', end + 1);
        }
    }
}

TEST_P(LevelAssets, EveryPlaceAndPlaceByTheRoadHasARoadFromTheTownHall) {
    const SceneOutline scene = outline(fileText(folder() + "Level.mscn"));
    const std::set<std::pair<int, int>> roads = roadCells(fileText(folder() + "wgrid.bin"));
    std::string hq;
    for (const std::string& name : scene.names)
        if (scene.classes.at(name) == "GMajorOfficeNode")
            hq = name;
    ASSERT_FALSE(hq.empty());
    const std::set<std::pair<int, int>> reached = reachableFrom(scene.positions.at(hq), roads);
    EXPECT_EQ(reached.size(), roads.size()) << "every road joins the town hall's";
    // The town hall sends its workers out at the middle of its top side:
    // without a road there no place in town is within reach.
    const auto [hqX, hqY] = scene.positions.at(hq);
    EXPECT_TRUE(reached.count({int(hqY / kCell) - 1, int(hqX / kCell) + 2})) << "no road at the town hall's front";
    // Workers stand just outside the middle of a side: a place is reached
    // when a road runs there. A place by the road is drawn over two cells
    // round its own, so its workers stand a cell beyond that.
    auto standsBy = [&](int row, int column, int half, int beyond) {
        const int near = half + beyond;
        for (const auto& at : {std::pair{row - near, column}, std::pair{row + near, column},
                               std::pair{row, column - near}, std::pair{row, column + near}})
            if (reached.count(at))
                return true;
        return false;
    };
    int places = 0;
    for (const std::string& name : scene.names) {
        const std::string& cls = scene.classes.at(name);
        if (scene.hidden.count(name) || !scene.positions.count(name))
            continue;
        const auto [x, y] = scene.positions.at(name);
        if (cls == "GBuildingNode") {
            ++places;
            EXPECT_TRUE(standsBy(int(y / kCell) + 1, int(x / kCell) + 1, 1, 1)) << name << " has no road beside it";
        } else if (cls == "GOnRoadLocationNode") {
            // Drawn round its cell, on the road or beside it.
            const int row = int((y + kCell / 2) / kCell);
            const int column = int((x + kCell / 2) / kCell);
            EXPECT_TRUE(standsBy(row, column, 1, 1)) << name << " has no road where its workers stand";
        }
    }
    EXPECT_GE(places, 4);
}

// The play screen shows the field between its top bar and its bottom
// panel, the stage's plate with the goals standing within the bar: every
// place, its building, the plates and signs over and under it, every place
// by the road, road and rail lies in what shows.
TEST_P(LevelAssets, EverythingThePlayerUsesShowsOnThePlayScreen) {
    if (GetParam().find("tests") == 0)
        GTEST_SKIP() << "the world tests' copy keeps its own field";
    constexpr float kTop = 56;     // under the top bar
    constexpr float kBottom = 580; // over the bottom panel
    // A building rises 40 units above its place; its workers' plate ends 96
    // units below its place's top.
    constexpr float kRise = 40, kPlateBottom = 96;
    const SceneOutline scene = outline(fileText(folder() + "Level.mscn"));
    // The signs a place or a place by the road shows over itself (out of
    // reach, broken, dirty, a house's happiness) stand this far above its top.
    const SceneOutline signs = outline(fileText("assets/levels/common/TemplateCollection.mscn"));
    float signTop = 0;
    for (const char* sign : {"UnreachableMarker", "RepairIcon", "DirtyIcon", "RatingText"}) {
        ASSERT_TRUE(signs.positions.count(sign)) << sign;
        signTop = std::min(signTop, signs.positions.at(sign).second);
    }
    for (const std::string& name : scene.names) {
        const std::string& cls = scene.classes.at(name);
        if (scene.hidden.count(name) || !scene.positions.count(name))
            continue;
        const float y = scene.positions.at(name).second;
        if (cls == "GBuildingNode" || cls == "GMajorOfficeNode") {
            const float side = cls == "GMajorOfficeNode" ? 4 * kCell : 3 * kCell;
            EXPECT_GE(y - kRise, kTop) << name << " stands under the top bar";
            EXPECT_GE(y + signTop, kTop) << name << ": its signs stand under the top bar";
            EXPECT_LE(y + std::max(side, kPlateBottom), kBottom) << name << " lies under the bottom panel";
        } else if (cls == "GOnRoadLocationNode") {
            EXPECT_GE(y, kTop) << name;
            EXPECT_GE(y + signTop, kTop) << name << ": its signs stand under the top bar";
            EXPECT_LE(y + 2 * kCell, kBottom) << name << " lies under the bottom panel";
        } else if (cls == "GRailRoadNode") {
            EXPECT_GE(y, kTop) << name << ": the rails lie under the top bar";
            EXPECT_LE(y + kCell, kBottom) << name;
        }
    }
    for (const auto& [row, column] : roadCells(fileText(folder() + "wgrid.bin"))) {
        EXPECT_GE(float(row) * kCell, kTop) << "road at row " << row << ", column " << column;
        EXPECT_LE(float(row + 1) * kCell, kBottom) << "road at row " << row << ", column " << column;
    }
}

// Building places stand apart: two of a row (and the town hall) leave at
// least a cell of grass between them, and none meets the town's edge, so
// their squares and the buildings on them never touch.
TEST_P(LevelAssets, BuildingPlacesKeepApartAndOffTheTownsEdge) {
    if (GetParam().find("tests") == 0)
        GTEST_SKIP() << "the world tests' copy keeps its own field";
    const SceneOutline scene = outline(fileText(folder() + "Level.mscn"));
    struct Square {
        std::string name;
        float left, top, side;
    };
    std::vector<Square> squares;
    for (const std::string& node : scene.names) {
        const std::string& cls = scene.classes.at(node);
        if (scene.hidden.count(node) || !scene.positions.count(node) ||
            (cls != "GBuildingNode" && cls != "GMajorOfficeNode"))
            continue;
        const auto [x, y] = scene.positions.at(node);
        squares.push_back({node, x, y, cls == "GMajorOfficeNode" ? 4 * kCell : 3 * kCell});
    }
    ASSERT_FALSE(squares.empty());
    for (const Square& a : squares) {
        EXPECT_GE(a.left, kCell) << a.name << " meets the town's left edge";
        EXPECT_LE(a.left + a.side, 1024 - kCell) << a.name << " meets the town's right edge";
        for (const Square& b : squares) {
            const bool sameBand = a.top < b.top + b.side && b.top < a.top + a.side;
            if (&a == &b || !sameBand || b.left < a.left)
                continue;
            EXPECT_GE(b.left - (a.left + a.side), kCell) << a.name << " and " << b.name << " touch";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelAssets, ::testing::ValuesIn(levelFolders()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             const std::string& name = info.param;
                             const std::string number = name.substr(name.find_last_not_of("0123456789") + 1);
                             return std::string(name.find("tests") == 0 ? "Fixture" : "Level") + number;
                         });

// What the levels make together: one season to each twelve levels, each
// kind of building forbidden until its level and never again after, more
// objectives groups season by season, and the comics told between them.
TEST(Journey, FourSeasonsOfTwelveLevelsGrowHarder) {
    std::set<std::string> allowed;
    double groups[4] = {};
    for (int n = 1; n <= kLevelCount; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const std::string folder = "assets/levels/level" + std::to_string(n) + "/";
        const SceneOutline scene = outline(fileText(folder + "Level.mscn"));
        const int season = (n - 1) / 12 + 1;
        ASSERT_EQ(scene.atlases.size(), 1u);
        // The level's own atlas, which holds its season's road and rail pieces.
        EXPECT_TRUE(scene.atlases[0].ends_with("atlases/Level" + std::to_string(n) + ".xml")) << scene.atlases[0];
        EXPECT_NE(fileText(folder + "Level.mscn").find("img/setting" + std::to_string(season) + "/road\""),
                  std::string::npos);

        CRefHandle<LevelConfiguration> level(new LevelConfiguration);
        level->readFromXml(*xmlReader(fileText(folder + "LevelConfiguration.xml")));
        EXPECT_EQ(levelAssetsUtf8(level->Description), "%Level" + std::to_string(n) + "_Desc%");
        groups[season - 1] += level->getGroupCount() / 12.0;
        std::set<std::string> forbidden;
        for (CName name : level->ForbiddenBuildings)
            forbidden.insert(levelAssetsStr(name));
        for (const std::string& name : allowed)
            EXPECT_FALSE(forbidden.count(name)) << name << " was allowed before";
        for (const char* kind :
             {"Apartment1", "Apartment2", "Apartment3", "Apartment4", "Shop1", "Shop2", "Saloon1", "WaterTower1",
              "Doctor1", "LumberMill1", "LumberMill2", "GoldenMine1", "RailRoadStation1", "Bandstand1"})
            if (!forbidden.count(kind))
                allowed.insert(kind);
    }
    EXPECT_EQ(allowed.size(), 14u) << "every kind is built before the end";
    for (int season = 1; season < 4; ++season)
        EXPECT_LT(groups[season - 1], groups[season]) << "season " << season + 1;
}

// Each town has streets of its own: a player never meets a street plan again,
// turned round, mirrored or a few cells aside. Two towns' road cells are laid
// one over the other, the second as it is, mirrored left to right, top to
// bottom or both, and shifted up to three cells each way; in every one of
// those, at most half of the cells that are road in either town may be road
// in both. Two towns may share a street (the one under the railway is in
// most of them), not most of their roads. The first three levels are one
// town, Brindlemoor, growing from its first street: they keep their streets
// from level to level and are compared with every other town, not with one
// another.
TEST(Journey, EachTownLaysOutItsOwnStreets) {
    constexpr int kColumns = 32, kRows = 24, kShift = 3, kBrindlemoorLevels = 3;
    using Plan = std::array<uint32_t, kRows>; // a row's road cells as bits, column 0 the lowest
    std::vector<Plan> plans;
    for (int n = 1; n <= kLevelCount; ++n) {
        Plan plan{};
        for (const auto& [row, column] : roadCells(fileText("assets/levels/level" + std::to_string(n) + "/wgrid.bin")))
            if (row < kRows && column < kColumns)
                plan[size_t(row)] |= 1u << column;
        ASSERT_TRUE(std::any_of(plan.begin(), plan.end(), [](uint32_t r) { return r != 0; })) << "level " << n;
        plans.push_back(plan);
    }
    auto turned = [&](const Plan& plan, bool acrossRows, bool acrossColumns, int dx, int dy) {
        Plan out{};
        for (int r = 0; r < kRows; ++r) {
            uint32_t row = plan[size_t(acrossRows ? kRows - 1 - r : r)];
            if (acrossColumns) {
                uint32_t mirrored = 0;
                for (int c = 0; c < kColumns; ++c)
                    if (row & (1u << c))
                        mirrored |= 1u << (kColumns - 1 - c);
                row = mirrored;
            }
            const int to = r + dy;
            if (to >= 0 && to < kRows)
                out[size_t(to)] = dx >= 0 ? row << dx : row >> -dx;
        }
        return out;
    };
    for (size_t a = 0; a < plans.size(); ++a)
        for (size_t b = a + 1; b < plans.size(); ++b) {
            if (b < kBrindlemoorLevels)
                continue;
            int worstShared = 0;
            int worstUnion = 1;
            std::string worst;
            for (int flip = 0; flip < 4; ++flip)
                for (int dy = -kShift; dy <= kShift; ++dy)
                    for (int dx = -kShift; dx <= kShift; ++dx) {
                        const Plan other = turned(plans[b], flip & 1, flip & 2, dx, dy);
                        int shared = 0;
                        int either = 0;
                        for (int r = 0; r < kRows; ++r) {
                            shared += std::popcount(plans[a][size_t(r)] & other[size_t(r)]);
                            either += std::popcount(plans[a][size_t(r)] | other[size_t(r)]);
                        }
                        if (int64_t(shared) * worstUnion > int64_t(worstShared) * either) {
                            worstShared = shared;
                            worstUnion = either;
                            worst = std::string(flip & 1 ? " mirrored top to bottom" : "") +
                                    (flip & 2 ? " mirrored left to right" : "") +
                                    (dx || dy ? " shifted " + std::to_string(dx) + " columns and " +
                                                    std::to_string(dy) + " rows"
                                              : "") +
                                    (flip || dx || dy ? "" : " as it is");
                        }
                    }
            EXPECT_LE(2 * worstShared, worstUnion)
                << "levels " << a + 1 << " and " << b + 1 << " share " << worstShared << " of the " << worstUnion
                << " road cells either has, level " << b + 1 << worst;
        }
}

// The goals of every level's stages as the player reads them: each goal its
// kind and every attribute it carries, in one line; each stage its goals
// sorted, so that their order in the file does not count.
std::vector<std::vector<std::string>> stageGoals(int level) {
    std::vector<std::vector<std::string>> stages;
    CRefHandle<CXmlStreamReader> reader =
        xmlReader(fileText("assets/levels/level" + std::to_string(level) + "/LevelConfiguration.xml"));
    while (reader->readNext()) {
        if (reader->nodeType() != CXmlStreamReader::Element)
            continue;
        const std::string name = levelAssetsUtf8(CStringW(reader->nodeName()));
        if (name == "ObjectivesGroup") {
            stages.emplace_back();
        } else if (name == "Objective" && !stages.empty()) {
            std::vector<std::string> words;
            for (int i = 0; i < reader->attributeCount(); ++i)
                words.push_back(levelAssetsUtf8(reader->attributeName(i)) + "=" +
                                levelAssetsUtf8(reader->attribute(i)));
            std::sort(words.begin(), words.end());
            std::string line;
            for (const std::string& word : words)
                line += (line.empty() ? "" : " ") + word;
            stages.back().push_back(line);
        }
    }
    for (std::vector<std::string>& goals : stages)
        std::sort(goals.begin(), goals.end());
    return stages;
}

// Every level asks something of its own: no two levels have the same goals,
// no stage's goals come word for word in more than two levels, and no two
// levels share more than half of the goals either of them has (a goal asked
// in two stages of a level counts twice).
TEST(Journey, EveryLevelAsksForGoalsOfItsOwn) {
    std::vector<std::vector<std::vector<std::string>>> levels;
    std::map<std::vector<std::string>, std::set<int>> stagesMet;
    for (int n = 1; n <= kLevelCount; ++n) {
        levels.push_back(stageGoals(n));
        ASSERT_FALSE(levels.back().empty()) << "level " << n;
        for (const std::vector<std::string>& goals : levels.back())
            stagesMet[goals].insert(n);
    }
    for (const auto& [goals, met] : stagesMet) {
        std::string in;
        for (int n : met)
            in += " " + std::to_string(n);
        std::string asked;
        for (const std::string& goal : goals)
            asked += "\n  " + goal;
        EXPECT_LE(met.size(), 2u) << "a stage asking" << asked << "\ncomes in levels" << in;
    }
    for (size_t a = 0; a < levels.size(); ++a)
        for (size_t b = a + 1; b < levels.size(); ++b) {
            EXPECT_NE(levels[a], levels[b]) << "levels " << a + 1 << " and " << b + 1 << " ask for the same goals";
            std::multiset<std::string> first;
            std::multiset<std::string> second;
            for (const auto& goals : levels[a])
                first.insert(goals.begin(), goals.end());
            for (const auto& goals : levels[b])
                second.insert(goals.begin(), goals.end());
            std::vector<std::string> shared;
            std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(shared));
            const size_t either = first.size() + second.size() - shared.size();
            EXPECT_LE(2 * shared.size(), either) << "levels " << a + 1 << " and " << b + 1 << " share " << shared.size()
                                                 << " of the " << either << " goals either asks for";
        }
}

// Each stage asks only for what its town can hold: the buildings it wants
// at once stand on the places the town has (goals whose kinds overlap, such
// as houses and better houses, counted once, by the largest), each of a kind
// the level allows, a station only on a place under the railway, named
// places the town shows; and no more guests than its houses can take, nor
// more workers than those guests bring.
TEST(Journey, EveryStageAsksOnlyForWhatItsTownCanHold) {
    CRefHandle<ObjectsConfiguration> objects = sharedObjects();
    const CName station = stationTypeName();
    for (int n = 1; n <= kLevelCount; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const std::string folder = "assets/levels/level" + std::to_string(n) + "/";
        const SceneOutline scene = outline(fileText(folder + "Level.mscn"));
        std::set<std::string> places;
        std::set<std::string> stationPlaces;
        for (const std::string& node : scene.names) {
            const std::string& cls = scene.classes.at(node);
            if (cls == "GBuildingNode" && !scene.hidden.count(node))
                places.insert(node);
            if (cls == "GRailRoadNode" && scene.states.count(node))
                stationPlaces.insert(scene.states.at(node).begin(), scene.states.at(node).end());
        }
        CRefHandle<LevelConfiguration> level(new LevelConfiguration);
        level->readFromXml(*xmlReader(fileText(folder + "LevelConfiguration.xml")));
        GLevelModifierValues modifiers;
        level->Modifiers->applyAll(modifiers);
        auto allowed = [&](CName type) {
            const GBuildingConfig* record = objects->findBuilding(type);
            return record && record->AllowedFromLevel <= n &&
                   std::find(level->ForbiddenBuildings.begin(), level->ForbiddenBuildings.end(), type) ==
                       level->ForbiddenBuildings.end();
        };
        // The most guests one place's house takes.
        int roomiest = 0;
        for (const auto& entry : objects->getBuildings())
            if (entry.value->Kind == GBuildingType::Apartment && allowed(entry.value->Name))
                roomiest = std::max(roomiest, entry.value->GuestsCount);
        for (uint32_t g = 0; g < level->getGroupCount(); ++g) {
            SCOPED_TRACE("stage " + std::to_string(g + 1));
            const ObjectivesGroup* group = level->getGroup(g);
            // The kinds each goal asks buildings of, and how many.
            std::vector<std::pair<std::set<CName>, int>> wants;
            auto want = [&](const std::set<CName>& kinds, int count, const std::vector<CName>& named) {
                EXPECT_TRUE(std::any_of(kinds.begin(), kinds.end(), allowed)) << "asks for buildings the level forbids";
                for (CName place : named)
                    EXPECT_TRUE(places.count(levelAssetsStr(place))) << "names " << levelAssetsStr(place);
                if (kinds.size() == 1 && *kinds.begin() == station) {
                    EXPECT_LE(count, int(stationPlaces.size())) << "more stations than places under the railway";
                    for (CName place : named)
                        EXPECT_TRUE(stationPlaces.count(levelAssetsStr(place))) << levelAssetsStr(place);
                }
                wants.emplace_back(kinds, count);
            };
            int guests = 0;
            int workers = 0;
            for (uint32_t i = 0; i < group->size(); ++i) {
                GObjective* goal = group->get(i);
                if (auto* typed = dynamic_cast<GObjectiveHaveTypedBuildingsCount*>(goal)) {
                    want({typed->BuildingTypes.begin(), typed->BuildingTypes.end()}, typed->Value,
                         {typed->PlaceNames.begin(), typed->PlaceNames.end()});
                } else if (auto* each = dynamic_cast<GObjectiveHaveEachTypeBuildingsCount*>(goal)) {
                    for (CName type : each->BuildingTypes)
                        want({type}, each->Value, {});
                } else if (auto* done = dynamic_cast<GObjectiveTypedHistoryActionsCount*>(goal)) {
                    for (CName place : done->PlaceNames)
                        EXPECT_TRUE(places.count(levelAssetsStr(place))) << "names " << levelAssetsStr(place);
                } else if (auto* people = dynamic_cast<GObjectiveGuestsCount*>(goal)) {
                    guests = people->Value;
                } else if (auto* hands = dynamic_cast<GObjectiveWorkers*>(goal)) {
                    workers = hands->Value;
                }
            }
            // Goals whose kinds overlap are met by the same buildings.
            std::vector<std::pair<std::set<CName>, int>> joined;
            for (const auto& [kinds, count] : wants) {
                std::pair<std::set<CName>, int> merged{kinds, count};
                for (auto it = joined.begin(); it != joined.end();) {
                    if (std::any_of(it->first.begin(), it->first.end(),
                                    [&](CName kind) { return merged.first.count(kind) != 0; })) {
                        merged.first.insert(it->first.begin(), it->first.end());
                        merged.second = std::max(merged.second, it->second);
                        it = joined.erase(it);
                    } else {
                        ++it;
                    }
                }
                joined.push_back(merged);
            }
            int buildings = 0;
            int others = 0;
            for (const auto& [kinds, count] : joined) {
                buildings += count;
                const bool homes = std::any_of(kinds.begin(), kinds.end(), [&](CName kind) {
                    const GBuildingConfig* record = objects->findBuilding(kind);
                    return record && record->Kind == GBuildingType::Apartment;
                });
                others += homes ? 0 : count;
            }
            EXPECT_LE(buildings, int(places.size())) << "more buildings than the town has places";
            const int room = int(float((int(places.size()) - others) * roomiest) * modifiers.GuestsCountM);
            EXPECT_LE(guests, room) << "more guests than the town's houses take";
            EXPECT_LE(workers, level->getWorkersLimit(room)) << "more workers than the town's guests bring";
        }
    }
}

// A town that changes the game's rules for the whole level says so: one of
// the guide's tips the level shows tells each of its own modifiers.
TEST(Journey, EveryTownTellsTheRulesItChanges) {
    const std::map<std::string, std::set<std::string>> tellers = {
        {"MaterialPriceM", {"Tip_DearMaterials"}},
        {"WorkerDeliveryTimeM", {"Tip_SlowHire"}},
        {"WorkerPriceM", {"Tip_SlowHire", "Tip_CheapHire"}},
        {"BuildTimeM", {"Tip_SlowBuild"}},
        {"GoldM", {"Tip_GoldRush"}},
        {"RandomResourceAppearTimeM", {"Tip_GoldRush"}},
        {"ActiveFeatureRechargingTimeM", {"Tip_Parties"}},
        {"GuestsCountM", {"Tip_Crowds"}},
        {"MaterialDeliveryTimeM", {"Tip_Snowbound"}},
        {"GoldDeliveryTimeM", {"Tip_Snowbound"}},
        {"WorkersCostA", {"Tip_Guild"}},
        {"CanBuildingsBroke", {"Tip_Storms"}},
    };
    for (int n = 1; n <= kLevelCount; ++n) {
        const std::string folder = "assets/levels/level" + std::to_string(n) + "/";
        const std::string rules = fileText(folder + "LevelConfiguration.xml");
        const std::string tips = std::filesystem::exists(kRoot + folder + "Tutorial.xml")
                                     ? fileText(folder + "Tutorial.xml")
                                     : std::string();
        const std::string opening = "<Modifier Type=\"";
        for (std::size_t at = rules.find(opening); at != std::string::npos; at = rules.find(opening, at + 1)) {
            const std::size_t start = at + opening.size();
            const std::string kind = rules.substr(start, rules.find('"', start) - start);
            const auto told = tellers.find(kind);
            ASSERT_NE(told, tellers.end()) << "level " << n << ": no tip tells " << kind;
            EXPECT_TRUE(
                std::any_of(told->second.begin(), told->second.end(),
                            [&](const std::string& key) { return tips.find("%" + key + "%") != std::string::npos; }))
                << "level " << n << " changes " << kind << " without a tip telling it";
        }
    }
}

TEST(Journey, EveryComicTheGameNamesIsThereWithItsParts) {
    CRefHandle<ComicsConfiguration> comics(new ComicsConfiguration);
    ASSERT_TRUE(comics->readFromXml(*xmlReader(fileText("assets/scenes/ComicsConfiguration.xml"))));
    std::vector<std::string> paths = {"scenes/Comics/episode1/ComicsScene.mscn"}; // a new game's
    for (const auto& entry : comics->getEntries()) {
        EXPECT_GE(entry.key, 1);
        EXPECT_LE(entry.key, kLevelCount);
        paths.emplace_back(entry.value->ScenePath.c_str());
    }
    EXPECT_EQ(paths.size(), 5u);
    const std::string dictionary = fileText("assets_ru/strings/Dictionary.xml");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string text = fileText("assets/" + path);
        const SceneOutline scene = outline(text);
        EXPECT_EQ(scene.classes.at(scene.names.front()), "GComicsScene");
        for (const char* part : {"Scene", "DarkBg", "NextButton", "ReplayButton", "Parts", "ComicsSpeechText"})
            EXPECT_TRUE(scene.classes.count(part)) << part;
        // Each part reads a caption and a speech, both in the dictionary.
        int parts = 0;
        for (std::size_t at = text.find("\"ComicsSpeechText\""); at != std::string::npos;
             at = text.find("\"ComicsSpeechText\"", at + 1))
            ++parts;
        EXPECT_EQ(parts, 4);
        for (std::size_t start = text.find("Value=\"%"); start != std::string::npos;
             start = text.find("Value=\"%", start + 1)) {
            const std::size_t end = text.find('"', start + 7);
            std::stringstream keys(text.substr(start + 7, end - start - 7));
            for (std::string key; std::getline(keys, key, '%');) {
                if (!key.empty()) {
                    EXPECT_NE(dictionary.find("n=\"" + key + "\""), std::string::npos) << key;
                }
            }
        }
        for (const std::string& atlas : scene.atlases)
            EXPECT_TRUE(std::filesystem::exists(kRoot + "assets/" + atlas.substr(atlas.rfind("atlases/")))) << atlas;
    }
}

} // namespace
