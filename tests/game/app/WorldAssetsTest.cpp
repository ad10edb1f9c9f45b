// The town's assets as the game reads them: every state a scene or template
// file hands on (to a later state of the same node, or to its children) is
// there to take it; the first level, loaded through the real level scene
// with the real templates and the shared configuration, runs a few minutes of
// building without a single warning; and every level, loaded by the real
// loading screen with everything it names, reaches its play screen without
// one either.
//
// BM_WORLD_PICTURE=<file.png> keeps a picture of the first level as drawn
// after the run, to look at.

#include "engine/content/CContentManager.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ColorFormat.h"
#include "engine/content/ContentType.h"
#include "engine/content/IContent.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/FilePaths.h"
#include "engine/nodes/NineGridSpriteNode.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundPack.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/CImageTexture.h"
#include "game/app/GBaseSceneNode.h"
#include "game/app/GGameApplication.h"
#include "game/app/GIntroScene.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GBuildingObjectives.h"
#include "game/config/GObjective.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GRandomEventRequest.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelCount.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GGameTaskProduceItem.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GPathFinder.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GTownHallOperations.h"
#include "game/world/GWGridNode.h"
#include "game/world/ILevelParts.h"
#include "tests/game/app/FrontEndRunFixture.h"
#include "tests/game/world/GateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kWorldAssetsRoot = sceneflow::kSourceFolder / "assets";

std::string nameOf(pugi::xml_node node) {
    return node.child("Properties").find_child_by_attribute("Name", "Name").attribute("Value").value();
}

std::set<std::string> statesOf(pugi::xml_node node) {
    std::set<std::string> out;
    for (pugi::xml_node state : node.child("States").children("State"))
        out.insert(state.attribute("Name").value());
    return out;
}

void worldAssetsForEachNode(pugi::xml_node node, const std::function<void(pugi::xml_node)>& visit) {
    visit(node);
    for (pugi::xml_node child : node.children("SceneNode"))
        worldAssetsForEachNode(child, visit);
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ';');)
        if (!part.empty())
            out.push_back(part);
    return out;
}

// Where a node stands in the level's frame: its bounds through its whole
// transform.
CRect levelBox(const BaseNode* node) {
    CVector3d from(0.0f, 0.0f, 0.0f);
    CVector3d to = node->getBounds();
    node->getAbsoluteTransformation().transformPoint(from);
    node->getAbsoluteTransformation().transformPoint(to);
    return CRect(from.x, from.y, to.x, to.y);
}

// The town's own templates on the game's scene manager, as the loading screen
// puts them there, and the shared building configuration read anew. `held`
// keeps the templates loaded.
void loadTownTemplatesAndObjects(GGameApplication* game, CRefHandle<IContent>& held) {
    held = CRefHandle<IContent>(game->getContentManager()->load(
        ContentTypeSceneNode, CStringW(u"levels/common/TemplateCollection.mscn"), false));
    auto* templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(held.get()));
    ASSERT_NE(templates, nullptr);
    game->getSceneManager()->setTemplateCollection(templates);
    CVirtualFileSystem* files = game->getEngine()->getFileSystem();
    ObjectsConfiguration* objects = game->getObjectsConfiguration();
    objects->clear();
    for (const char16_t* path : ObjectsConfiguration::FileNames) {
        CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(path)));
        ASSERT_TRUE(reader) << frontend::narrow(CStringW(path));
        ASSERT_TRUE(objects->readFromXml(*reader));
    }
}

} // namespace

using frontend::FrontEndRun;

namespace {

// The play screen's top bar ends at 56; its bottom panel starts at 576.
constexpr float kTopBar = 56.0f;
constexpr float kBottomPanel = 576.0f;

// Every shipped level in turn, loaded as the loading screen loads it for a
// player who reached it (the town's templates and the shared
// configuration), on the scene manager: `visit` (level number, level) looks
// at it; `wanted` (level number), when given, picks the levels.
// (ASSERT_NO_FATAL_FAILURE)
// The build lists the play screen hands a level, as shipped.
CRefHandle<TabsConfiguration> shippedBuildLists(CVirtualFileSystem* files) {
    CRefHandle<TabsConfiguration> tabs(new TabsConfiguration);
    if (CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(TabsConfiguration::FileName))); reader)
        (void)tabs->readFromXml(*reader);
    return tabs;
}

class ShippedTowns : public FrontEndRun {
protected:
    void walk(const std::function<void(int, GGameLevelScene*)>& visit,
              const std::function<bool(int)>& wanted = nullptr) {
        GGameApplication* game = start();
        ASSERT_TRUE(game->init(CStringW()));
        game->registerGameClasses();
        ASSERT_TRUE(runSteps(5));
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        ASSERT_TRUE(profiles->addProfile(CStringW(u"Ada")));
        ASSERT_TRUE(profiles->setActiveProfile(0));
        CContentManager* content = game->getContentManager();
        for (const char16_t* atlas : {u"atlases/Common.xml", u"atlases/Buildings.xml"}) {
            m_held.emplace_back(content->load(ContentTypeAtlasCollection, CStringW(atlas), false));
            ASSERT_TRUE(m_held.back()) << frontend::narrow(CStringW(atlas));
        }
        CRefHandle<IContent> loaded;
        ASSERT_NO_FATAL_FAILURE(loadTownTemplatesAndObjects(game, loaded));
        m_templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(loaded.get()));
        m_held.push_back(loaded);
        SceneManager* scenes = game->getSceneManager();
        CVirtualFileSystem* files = game->getEngine()->getFileSystem();
        for (int number = 1; number <= int(kLevelCount); ++number) {
            if (wanted && !wanted(number))
                continue;
            SCOPED_TRACE("level " + std::to_string(number));
            profiles->getActiveProfile()->setInt("LevelIndex", number - 1);
            const std::string folder = "levels/level" + std::to_string(number) + "/";
            CRefHandle<LevelConfiguration> rules(new LevelConfiguration);
            CRefHandle<CXmlStreamReader> reader(
                files->openXmlReader(CStringW((folder + "LevelConfiguration.xml").c_str())));
            ASSERT_TRUE(reader);
            rules->readFromXml(*reader);
            CRefHandle<IContent> levelContent(
                content->load(ContentTypeSceneNode, CStringW((folder + "Level.mscn").c_str()), false));
            CRefHandle<GGameLevelScene> level = CRefHandle<GGameLevelScene>::share(
                nodeCast<GGameLevelScene>(dynamic_cast<BaseNode*>(levelContent.get())));
            ASSERT_TRUE(level);
            ASSERT_TRUE(scenes->setScene(level.get()));
            level->setBuildingsConfiguration(game->getObjectsConfiguration());
            level->setTabsConfiguration(shippedBuildLists(files).get());
            level->setLevelConfiguration(rules.get());
            level->rebuildWalkGrid();
            ASSERT_TRUE(runSteps(2));
            visit(number, level.get());
            static_cast<void>(scenes->setScene(nullptr));
        }
    }

    // `ms` of the game's clock in the longest update steps the engine takes,
    // then a frame: animations run on, little is drawn.
    void advance(uint32_t ms) {
        for (; ms > 0; ms -= std::min(ms, 200u))
            ASSERT_TRUE(step(std::min(ms, 200u)));
    }

    std::vector<CRefHandle<IContent>> m_held;
    TemplateCollectionNode* m_templates = nullptr;
};

bool meets(const CRect& a, const CRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The boxes of what `node` and its visible parts draw (pictures, frames,
// words), with their names: words by the lines they take, not the box they
// may use.
void drawnBoxes(const BaseNode* node, const std::string& path, std::vector<std::pair<CRect, std::string>>& out) {
    frontend::forEachDrawnPart(
        node,
        [&](const BaseNode* part, const std::string& name) {
            CRect box = levelBox(part);
            if (const auto* words = nodeCast<TextNode>(const_cast<BaseNode*>(part))) {
                const float top = words->getLineTop(0);
                box = CRect(box.left, box.top + top, box.right, box.top + top + words->getTextHeight());
            }
            if (box.right > box.left && box.bottom > box.top)
                out.emplace_back(box, name);
        },
        path);
}

// `box` less the rim round signs may share with what they stand beside: the
// signs are round.
CRect inset(const CRect& box) { return CRect(box.left + 4.0f, box.top + 4.0f, box.right - 4.0f, box.bottom - 4.0f); }

// Brings the transforms of `node` and everything under it up to date, as a
// frame would.
void updateTransforms(BaseNode* node) {
    node->updateAbsoluteTransformation();
    for (BaseNode* part : node->getChildren())
        updateTransforms(part);
}

// A letter at `place` as the level makes one: cloned from the template,
// shown, its record attached and set where the level sets letters.
BaseNode* letterAt(TemplateCollectionNode* templates, SceneManager* scenes, GGameLevelScene* level,
                   GBuildingNode* place) {
    BaseNode* letter = templates->findTemplate(CName("MoneyLetter"))->clone(place, scenes);
    if (!letter)
        return nullptr;
    letter->setVisible(true);
    const CRefHandle<GLetterRecord> record(new GLetterRecord(34500, 20000, place));
    letter->setUserData(record.get());
    if (auto* sum = nodeCast<TextNode>(letter->findChild(CName("Text"), 1)))
        sum->setText(CStringW(u"$34,500"));
    level->placeLetter(letter, place);
    return letter;
}

// The part of its box the picture `image` does not leave (nearly)
// see-through, in its own frame, read from the sheet of the atlas it comes
// from; its whole box when the sheet cannot be read. Kept in `models` by
// picture, the sheets read in `sheets`.
struct PictureModels {
    std::map<const CAtlasTexture*, CRect> models;
    std::map<std::string, CRefHandle<CPixelImage>> sheets;
};

CRect modelBox(const SpriteNode* image, CContentManager* content, PictureModels& known) {
    const CRect box = levelBox(image);
    const CAtlasTexture* texture = image->getAtlasTexture();
    const CImageTexture* sheetTexture = texture ? texture->getImageTexture() : nullptr;
    if (!sheetTexture)
        return box;
    auto found = known.models.find(texture);
    if (found == known.models.end()) {
        CRect model(0.0f, 0.0f, box.width(), box.height());
        CRefHandle<CPixelImage>& sheet = known.sheets[frontend::narrow(sheetTexture->getFileName())];
        if (!sheet)
            sheet = CRefHandle<CPixelImage>(
                dynamic_cast<CPixelImage*>(content->load(ContentTypeImage, sheetTexture->getFileName(), false)));
        if (sheet) {
            const CRect rect = texture->getPixelRect();
            int left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
            for (int y = int(rect.top); y < int(rect.bottom) && y < int(sheet->height()); ++y)
                for (int x = int(rect.left); x < int(rect.right) && x < int(sheet->width()); ++x)
                    if (sheet->pixelAt(uint32_t(x), uint32_t(y)).alpha() > 40) {
                        left = std::min(left, x);
                        top = std::min(top, y);
                        right = std::max(right, x + 1);
                        bottom = std::max(bottom, y + 1);
                    }
            const float x0 = texture->getOffsetB().x - rect.left;
            const float y0 = texture->getOffsetB().y - rect.top;
            model = right > left ? CRect(x0 + float(left), y0 + float(top), x0 + float(right), y0 + float(bottom))
                                 : CRect();
        }
        found = known.models.insert({texture, model}).first;
    }
    const CRect& model = found->second;
    return CRect(box.left + model.left, box.top + model.top, box.left + model.right, box.top + model.bottom);
}

// The signs a place may show: its stars and plates, and the signs of its
// row.
std::vector<const BaseNode*> signsOf(const GBuildingNode* place) {
    return {place->getStarIcons(),       place->getSmileIcon(),   place->getRatingText(),
            place->getWorkersText(),     place->getFeatureText(), place->getFeatureIcon(),
            place->getFeatureProgress(), place->getDamageIcon(),  place->getUnreachableMarker(),
            place->getLicenseMarker(),   place->getStationMark(), place->getMoneyBurst()};
}

// A letter at each of `homes` in turn, as the level sets one (its sum
// written, at rest): nothing it draws lies on anything the table names
// (its own house's picture it may stand on). (ADD_FAILURE)
void expectLettersClear(TemplateCollectionNode* templates, SceneManager* scenes, CContentManager* content,
                        GGameLevelScene* level, const std::vector<GBuildingNode*>& homes,
                        const std::vector<CRect>& rails, int number) {
    PictureModels pictures;
    // What the table's rows find, each with the place it belongs to (null
    // for the rest of the town).
    struct Found {
        CRect box;
        std::string what;
        const GBuildingNode* place;
    };
    using Finds = std::vector<Found>;
    const auto nameOf = [](const BaseNode* node) { return std::string(node->getName().str().view()); };
    // Which of its finds a row holds against a house's letter: those of the
    // other places, those of the house itself, or all.
    enum class Whose { Others, Own, Any };
    const struct {
        const char* what;
        Whose whose;
        std::function<void(Finds& out)> collect;
    } mustStayInSight[] = {
        {"another place", Whose::Others,
         [&](Finds& out) {
             for (const GBuildingNode* place : level->getPlaces())
                 if (place->isVisible())
                     out.push_back({levelBox(place), nameOf(place), place});
         }},
        {"another building", Whose::Others,
         [&](Finds& out) {
             for (const GBuildingNode* place : level->getPlaces()) {
                 const ControlNode* root = place->getTemplateRoot();
                 const auto* image = root ? nodeCast<SpriteNode>(root->findChild(CName("Image"), 1)) : nullptr;
                 if (image && frontend::shownWithItsHolders(image))
                     out.push_back({modelBox(image, content, pictures), nameOf(place) + "'s building", place});
             }
         }},
        {"another place's stars, plates and signs", Whose::Others,
         [&](Finds& out) {
             for (const GBuildingNode* place : level->getPlaces()) {
                 std::vector<std::pair<CRect, std::string>> boxes;
                 if (place->isVisible())
                     for (const BaseNode* sign : signsOf(place))
                         drawnBoxes(sign, nameOf(place) + "'s sign", boxes);
                 for (const auto& [box, what] : boxes)
                     out.push_back({box, what, place});
             }
         }},
        {"its own house's stars, plates and signs", Whose::Own,
         [&](Finds& out) {
             for (const GBuildingNode* place : homes) {
                 std::vector<std::pair<CRect, std::string>> boxes;
                 for (const BaseNode* sign : signsOf(place))
                     drawnBoxes(sign, "its house's sign", boxes);
                 for (const auto& [box, what] : boxes)
                     out.push_back({box, what, place});
             }
         }},
        {"a thing on the road", Whose::Any,
         [&](Finds& out) {
             for (const GBuildingNode* location : level->getLocations()) {
                 const ControlNode* root = location->getTemplateRoot();
                 const BaseNode* look = root ? root->findChild(CName("LookArea"), 1) : nullptr;
                 if (location->isVisible())
                     out.push_back({levelBox(look ? look : location), nameOf(location), nullptr});
             }
         }},
        {"the rails", Whose::Any,
         [&](Finds& out) {
             for (const CRect& strip : rails)
                 out.push_back({strip, "the rails", nullptr});
         }},
        {"the play screen's bars and the field's edges", Whose::Any,
         [&](Finds& out) {
             out.push_back({CRect(-1000.0f, -1000.0f, 2000.0f, kTopBar), "the top bar", nullptr});
             out.push_back({CRect(-1000.0f, kBottomPanel, 2000.0f, 2000.0f), "the bottom panels", nullptr});
             out.push_back({CRect(-1000.0f, -1000.0f, 0.0f, 2000.0f), "the field's left edge", nullptr});
             out.push_back({CRect(1024.0f, -1000.0f, 2000.0f, 2000.0f), "the field's right edge", nullptr});
         }},
    };
    std::vector<Finds> finds;
    for (const auto& row : mustStayInSight)
        row.collect(finds.emplace_back());
    for (GBuildingNode* place : homes) {
        const std::string owner = nameOf(place);
        BaseNode* letter = letterAt(templates, scenes, level, place);
        ASSERT_NE(letter, nullptr);
        // At rest, risen in.
        letter->setTintColor(CColor(0xffffffffu));
        updateTransforms(letter);
        std::vector<std::pair<CRect, std::string>> parts;
        drawnBoxes(letter, "letter", parts);
        EXPECT_GE(parts.size(), 3u) << owner << "'s letter shows too little";
        for (size_t row = 0; row < finds.size(); ++row)
            for (const Found& found : finds[row]) {
                const Whose whose = mustStayInSight[row].whose;
                if ((whose == Whose::Others && found.place == place) || (whose == Whose::Own && found.place != place))
                    continue;
                for (const auto& [box, part] : parts)
                    if (meets(inset(box), found.box))
                        ADD_FAILURE() << "level " << number << ": " << part << " at " << owner << " lies on "
                                      << mustStayInSight[row].what << " (" << found.what << ")";
            }
        ASSERT_TRUE(place->removeChild(letter));
    }
}

// The level's letters, each at its house, stand apart: nothing two of them
// draw meets. (ADD_FAILURE)
void expectLettersApart(GGameLevelScene* level, int number) {
    EXPECT_FALSE(level->getLetters().empty()) << "level " << number << ": no letter came";
    std::vector<std::pair<CRect, std::string>> parts;
    std::vector<std::string> owners;
    for (const BaseNode* letter : level->getLetters()) {
        const auto* record = dynamic_cast<const GLetterRecord*>(letter->getUserData());
        ASSERT_TRUE(record && record->building);
        const std::string owner(record->building->getName().str().view());
        const size_t from = parts.size();
        drawnBoxes(letter, owner + "'s letter", parts);
        EXPECT_GT(parts.size(), from) << owner << "'s letter shows nothing";
        owners.resize(parts.size(), owner);
    }
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t j = i + 1; j < parts.size(); ++j)
            if (owners[i] != owners[j] && meets(inset(parts[i].first), parts[j].first))
                ADD_FAILURE() << "level " << number << ": " << parts[i].second << " meets " << parts[j].second;
}

} // namespace

// Whether `sign` shows, or comes in: not hidden, nor on its way out.
bool signShows(const BaseNode* sign) {
    const CNodeState* state = sign ? sign->getCurrentState() : nullptr;
    return sign && sign->isVisible() && !(state && state->getName() == CName("Disappear"));
}

// The town by its railway in every shipped level. With everything on its
// roads cleared, no place wears the no-entry sign: the workers reach each
// one (also a place whose only road cell is the town hall's door). The sign of where the
// station may stand marks exactly the places the town hall takes the station
// on as the town is, or will once enough money, materials and workers come
// in, or once the road to it is cleared, while none stands: a place cut off
// by a fallen tree or a stone wears it before, while and after the road to
// it is cleared. The signs go as a station goes up
// and come back when it is called off. And every sign, bar and float of the
// places, buildings and places by the road near the rails or the top bar (a
// house's stars, its income and happiness plates, a broken building's
// wrench, its coin as the income comes in, a letter with its sum and clock
// as it comes and as it is answered, the upgrade badge, the signs of a
// missing licence or road and of where the station may stand, the workers'
// plate, the bar of a lumber mill's order, the town hall's popup as it rises
// and its workers' clock) stands clear of the play screen's top bar and of
// the railway, wherever the rails run. And the pile a lumber mill or a gold
// mine throws up now and then, on every place it may stand on, lies in the
// town's field, under the top bar and over the bottom panel, off the rails,
// the town hall and what lies on the roads, clear of the other piles, and
// the workers reach it from the town hall.
TEST_F(ShippedTowns, TheTownsSignsAndPilesStandWhereTheyBelong) {
    int nearRails = 0;
    int stationPlaces = 0;
    int reachedPlaces = 0;
    int piles = 0;
    // How far above its top each place checked for crowding signs has room
    // for them: the signs of another place with as much room stand as its do.
    std::set<int> roomsChecked;
    int clearedTowns = 0;
    ASSERT_NO_FATAL_FAILURE(walk([&](int number, GGameLevelScene* level) {
        // With everything on the roads cleared, the workers reach every
        // place: none stays cut off, its no-entry sign up, with nothing to
        // clear that would open its road.
        std::vector<GBuildingNode*> onTheRoads;
        for (GBuildingNode* thing : level->getLocations())
            if (thing->isVisible()) {
                thing->setVisible(false);
                onTheRoads.push_back(thing);
            }
        level->recalculate();
        ASSERT_NO_FATAL_FAILURE(advance(200));
        for (const GBuildingNode* place : level->getPlaces()) {
            if (place == level->getTownHall() || !place->isVisible())
                continue;
            std::vector<std::pair<CRect, std::string>> sign;
            drawnBoxes(place->getUnreachableMarker(), "", sign);
            EXPECT_TRUE(place->isReachable() && sign.empty())
                << "level " << number << ": " << place->getName().str().c_str()
                << " is cut off from the town hall with nothing left on the roads";
        }
        for (GBuildingNode* thing : onTheRoads)
            thing->setVisible(true);
        level->recalculate();
        ASSERT_NO_FATAL_FAILURE(advance(200));
        ++clearedTowns;

        std::vector<CRect> rails;
        for (const BaseNode* strip : level->getRailways())
            if (strip->isVisible())
                rails.push_back(levelBox(strip));
        SceneManager* scenes = m_game->getSceneManager();
        ObjectsConfiguration* objects = m_game->getObjectsConfiguration();
        auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
        ASSERT_NE(hall, nullptr);

        // Where the station may stand: the sign marks the places the town
        // hall takes it on as the town is, or will once the money, the
        // materials and the workers come in or the road is cleared.
        GBuildingConfig* station = objects->findBuilding(stationTypeName());
        ASSERT_NE(station, nullptr);
        auto takes = [&](const GBuildingNode* place) {
            const GRefusal refusal = buildRefusalPastRoad(*hall, place, station);
            return refusal == GRefusal::None || waitsForStock(refusal);
        };
        auto expectSignsWhereTaken = [&](const std::string& when) {
            std::vector<GBuildingNode*> taking;
            for (GBuildingNode* place : level->getPlaces()) {
                if (takes(place))
                    taking.push_back(place);
                const bool sign = signShows(place->getStationMark());
                EXPECT_EQ(sign, takes(place))
                    << when << ": " << place->getName().str().c_str()
                    << (sign ? " takes no station, yet its sign says it may" : " takes the station: no sign says so");
            }
            return taking;
        };
        std::vector<GBuildingNode*> taken = expectSignsWhereTaken("at the start");
        // A place by the railway cut off by what lies on the road keeps its
        // sign as the road is cleared, and as it is closed again.
        for (GBuildingNode* place : level->getPlaces()) {
            if (!place->isVisible() || !place->isOnRailway() ||
                buildRefusal(*hall, place, station) != GRefusal::Unreachable)
                continue;
            const CArray<GBuildingNode*> blocking = level->findBlockingLocations(place);
            if (blocking.empty())
                continue;
            const std::string name(place->getName().str().view());
            for (GBuildingNode* obstacle : blocking)
                obstacle->setVisible(false);
            level->recalculate();
            ASSERT_NO_FATAL_FAILURE(advance(200));
            if (place->isReachable()) {
                ++reachedPlaces;
                (void)expectSignsWhereTaken("with the road to " + name + " cleared");
            }
            for (GBuildingNode* obstacle : blocking)
                obstacle->setVisible(true);
            level->recalculate();
            ASSERT_NO_FATAL_FAILURE(advance(200));
            (void)expectSignsWhereTaken("with the road to " + name + " closed again");
        }
        for (const char* resource : {"Money", "Materials", "Gold"})
            hall->addResource(CName(resource), 10000000);
        stationPlaces += int(taken.size());
        const auto ready = std::find_if(taken.begin(), taken.end(), [&](const GBuildingNode* place) {
            return buildRefusal(*hall, place, station) == GRefusal::None;
        });
        if (ready != taken.end()) {
            GBuildingNode* first = *ready;
            ASSERT_TRUE(startBuild(*hall, first, station));
            ASSERT_NO_FATAL_FAILURE(advance(200));
            for (const GBuildingNode* place : level->getPlaces())
                EXPECT_FALSE(signShows(place->getStationMark()))
                    << place->getName().str().c_str() << " still says a station may stand there";
            (void)first->cancelTask();
            ASSERT_NO_FATAL_FAILURE(advance(200));
            for (const GBuildingNode* place : taken)
                EXPECT_TRUE(signShows(place->getStationMark()))
                    << place->getName().str().c_str() << "'s sign did not come back";
        }

        // The signs near the rails and the top bar: of the places whose
        // signs could reach either.
        auto near = [&](const BaseNode* place) {
            const CRect box = levelBox(place);
            const CRect reach(box.left - 32.0f, box.top - 128.0f, box.right + 32.0f, box.bottom + 32.0f);
            return reach.top < kTopBar ||
                   std::any_of(rails.begin(), rails.end(), [&](const CRect& strip) { return meets(reach, strip); });
        };
        GBuildingConfig* house = objects->findBuilding(CName("Apartment3"));
        ASSERT_NE(house, nullptr);
        std::vector<std::pair<BaseNode*, GBuildingNode*>> shown;
        std::vector<BaseNode*> letters;
        std::vector<GBuildingNode*> places;
        for (GBuildingNode* place : level->getPlaces()) {
            if (!place->isVisible() || !near(place))
                continue;
            shown.emplace_back(place, place);
            if (place == hall) {
                // Its popup of what came in, as it rises, and its clock of
                // the workers on their way.
                if (auto* amount = nodeCast<TextNode>(place->findChild(CName("Text"), 3)))
                    amount->setText(CStringW(u"2,500"));
                for (const CName state : {CName("Money"), CName("ObjectIncome"), CName("WorkersProgressAppear")})
                    place->applyStateRecursive(state, nullptr);
                continue;
            }
            places.push_back(place);
            place->setType(house, false, false);
            place->setTemplateName(house->Name);
            place->applyTemplate();
            place->showLevelState(3, false, 0);
            place->showIncomeBonus(25);
            place->showHappinessBonus(4);
            place->setMayBreak(true);
            place->setDamageState(GBuildingNode::DamageBroken, true);
            place->setWorkersText(2);
            BaseNode* envelope = letterAt(m_templates, scenes, level, place);
            ASSERT_NE(envelope, nullptr);
            envelope->setState(CName("Appear"), nullptr, CName());
            letters.push_back(envelope);
            shown.emplace_back(envelope, place);
            for (BaseNode* sign : {place->getFeatureText(), place->getLicenseMarker(), place->getUnreachableMarker(),
                                   place->getStationMark()}) {
                ASSERT_NE(sign, nullptr);
                sign->setVisible(true);
                sign->setState(CName("Show"), nullptr, CName());
            }
            if (BaseNode* coin = place->getMoneyBurst()) {
                coin->setVisible(true);
                coin->setState(CName("MoneyBurst"), nullptr, CName());
            }
        }
        for (GBuildingNode* location : level->getLocations()) {
            if (!location->isVisible() || !near(location))
                continue;
            if (BaseNode* bar = location->findChild(CName("ProgressBar"), 2))
                bar->setVisible(true);
            shown.emplace_back(location, location);
        }
        // The houses' signs find their room, as the level finds it when a
        // building goes up, and the letters theirs.
        level->placeSignsClearOfTheRoads();
        for (const auto& [node, place] : shown)
            if (std::find(letters.begin(), letters.end(), node) != letters.end())
                level->placeLetter(node, nodeCast<GBuildingNode>(place));
        auto expectClear = [&](const CRect& box, const std::string& what) {
            EXPECT_GE(box.top, kTopBar) << what << " stands over the top bar";
            for (const CRect& strip : rails)
                EXPECT_FALSE(meets(box, strip)) << what << " (" << box.left << "," << box.top << "-" << box.right << ","
                                                << box.bottom << ") stands on the rails";
        };
        // Along the signs' ways: a letter comes, and goes as it is answered;
        // a coin and a popup rise.
        for (int ms = 200; ms <= 1400; ms += 200) {
            if (ms == 600)
                for (BaseNode* letter : letters)
                    letter->setState(CName("DisappearHit"), nullptr, CName());
            ASSERT_NO_FATAL_FAILURE(advance(200));
            for (const auto& [node, place] : shown) {
                std::vector<std::pair<CRect, std::string>> boxes;
                drawnBoxes(node, std::string(place->getName().str().view()), boxes);
                for (const auto& [box, what] : boxes) {
                    // The place's own building (and the dust and smoke it
                    // sends up) may reach over the rails; its signs may not.
                    if (what.find("/Image") == std::string::npos && what.find("/Selector") == std::string::npos &&
                        what.find("/ServeAreaMarker") == std::string::npos &&
                        what.find("/BrokenDust") == std::string::npos && what.find("/Smoke") == std::string::npos)
                        expectClear(box, what + " at " + std::to_string(ms) + " ms");
                }
            }
        }

        // What a place shows at once, each sign apart from the others and
        // in its order (the row of signs, the stars, the plates), however
        // far the rails or the top bar bring them down.
        GBuildingConfig* cottage = objects->findBuilding(CName("Apartment1"));
        GBuildingConfig* emptyPlace = objects->findBuilding(CName("BuildingPlace"));
        ASSERT_TRUE(cottage && emptyPlace);
        using Sign = BaseNode* (GBuildingNode::*)() const;
        const Sign wrench = &GBuildingNode::getDamageIcon;
        const Sign stars = &GBuildingNode::getStarIcons;
        const Sign income = &GBuildingNode::getSmileIcon;
        const Sign happiness = &GBuildingNode::getRatingText;
        const Sign cutOff = &GBuildingNode::getUnreachableMarker;
        const Sign licence = &GBuildingNode::getLicenseMarker;
        // Each row of signs over the next one.
        const struct {
            const char* what;
            GBuildingConfig* type;
            int level;
            int damage;
            std::vector<std::vector<Sign>> rows;
        } looks[] = {
            {"a broken house", house, 3, GBuildingNode::DamageBroken, {{wrench}, {stars}, {income}, {happiness}}},
            {"a broken cottage", cottage, 1, GBuildingNode::DamageBroken, {{wrench}, {stars}, {income}, {happiness}}},
            {"a house cut off without its licence",
             house,
             3,
             GBuildingNode::DamageNone,
             {{cutOff, licence}, {stars}, {income}, {happiness}}},
            {"an earning house with its porch",
             house,
             3,
             GBuildingNode::DamageNone,
             {{&GBuildingNode::getFeatureText, &GBuildingNode::getMoneyBurst}, {stars}, {income}, {happiness}}},
            {"a house being improved",
             house,
             3,
             GBuildingNode::DamageNone,
             {{stars}, {&GBuildingNode::getWorkersText}}},
            {"an empty place cut off without licence where the station may stand",
             emptyPlace,
             0,
             GBuildingNode::DamageNone,
             {{&GBuildingNode::getStationMark, cutOff, licence}, {income}}},
        };
        // Each look on every such place at once, then the places in turn;
        // a place with no more or less room than one checked already is
        // passed over.
        std::vector<GBuildingNode*> crowded;
        for (GBuildingNode* place : places)
            if (roomsChecked
                    .insert(
                        int(std::lround(place->getSignsTop() - (place->getPosition().y - place->getPivotPoint().y))))
                    .second)
                crowded.push_back(place);
        for (const auto& look : looks) {
            SCOPED_TRACE(look.what);
            std::vector<std::vector<BaseNode*>> signsOf;
            std::vector<size_t> rowOf;
            for (size_t row = 0; row < look.rows.size(); ++row)
                rowOf.insert(rowOf.end(), look.rows[row].size(), row);
            for (GBuildingNode* place : crowded) {
                place->setDamageState(GBuildingNode::DamageNone, true);
                place->setType(look.type, false, false);
                place->setTemplateName(look.type->Name);
                place->applyTemplate();
                place->showLevelState(look.level, false, 0);
                place->setDamageState(look.damage, true);
                if (look.type->Level > 0)
                    place->showHappinessBonus(4);
                signsOf.emplace_back();
                for (const std::vector<Sign>& row : look.rows)
                    for (Sign sign : row)
                        signsOf.back().push_back((place->*sign)());
                for (BaseNode* sign : signsOf.back()) {
                    ASSERT_NE(sign, nullptr) << place->getName().str().c_str();
                    sign->setVisible(true);
                    if (sign == place->getMoneyBurst())
                        continue;
                    if (sign == place->getWorkersText())
                        place->setWorkersText(2);
                    else if (sign == place->getSmileIcon())
                        place->showIncomeBonus(25);
                    else if (sign != place->getStarIcons() && sign != place->getRatingText())
                        sign->setState(CName("Appear"), nullptr, CName());
                }
            }
            // Where they rest (the signs risen, the stars grown), the coin at
            // the foot of its rise.
            ASSERT_NO_FATAL_FAILURE(advance(400));
            for (GBuildingNode* place : crowded)
                if (BaseNode* coin = place->getMoneyBurst(); coin && coin->isVisible())
                    coin->setState(CName("MoneyBurst"), nullptr, CName());
            ASSERT_NO_FATAL_FAILURE(advance(20));
            for (size_t p = 0; p < crowded.size(); ++p) {
                // The level's own bonus (none yet) hides the income plate
                // as it counts.
                crowded[p]->showIncomeBonus(25);
                std::vector<std::pair<CRect, std::string>> boxes;
                std::vector<size_t> rows;
                for (BaseNode* const& sign : signsOf[p]) {
                    std::vector<std::pair<CRect, std::string>> parts;
                    drawnBoxes(sign, std::string(sign->getName().str().view()), parts);
                    // The game's own rules hide some (a broken house earns
                    // nothing, so it shows no income).
                    if (parts.empty())
                        continue;
                    CRect all = parts[0].first;
                    for (const auto& [box, part] : parts)
                        all = CRect(std::min(all.left, box.left), std::min(all.top, box.top),
                                    std::max(all.right, box.right), std::max(all.bottom, box.bottom));
                    boxes.emplace_back(all, std::string(crowded[p]->getName().str().view()) + "'s " +
                                                sign->getName().str().c_str());
                    rows.push_back(rowOf[size_t(&sign - signsOf[p].data())]);
                }
                EXPECT_GE(boxes.size(), 2u) << crowded[p]->getName().str().c_str() << " shows too little";
                for (size_t i = 0; i < boxes.size(); ++i)
                    for (size_t j = i + 1; j < boxes.size(); ++j) {
                        EXPECT_FALSE(meets(boxes[i].first, boxes[j].first))
                            << boxes[i].second << " lies on " << boxes[j].second << " " << boxes[i].first.top << "-"
                            << boxes[i].first.bottom << " " << boxes[j].first.top << "-" << boxes[j].first.bottom;
                        if (rows[i] < rows[j]) {
                            EXPECT_LE(boxes[i].first.bottom, boxes[j].first.top)
                                << boxes[j].second << " does not stand under " << boxes[i].second;
                        }
                    }
                for (BaseNode* sign : signsOf[p])
                    sign->setVisible(false);
                crowded[p]->setDamageState(GBuildingNode::DamageNone, true);
            }
        }

        // A lumber mill at work on each of those places: the bar of its
        // order over it, where the order puts it.
        GBuildingConfig* mill = objects->findBuilding(CName("LumberMill1"));
        ASSERT_NE(mill, nullptr);
        ASSERT_FALSE(mill->ProduceItems.empty());
        std::vector<CRefHandle<GGameTaskProduceItem>> orders;
        for (GBuildingNode* place : places) {
            place->setDamageState(GBuildingNode::DamageNone, true);
            place->setType(mill, false, false);
            place->setTemplateName(mill->Name);
            place->applyTemplate();
            orders.emplace_back(new GGameTaskProduceItem(level, place, mill, mill->ProduceItems[0].get()));
            place->setTask(GBuildingNode::TaskProduce, orders.back().get());
            ASSERT_NE(orders.back()->getProgressBar(), nullptr);
        }
        ASSERT_NO_FATAL_FAILURE(advance(20));
        for (size_t i = 0; i < orders.size(); ++i) {
            expectClear(levelBox(orders[i]->getProgressBar()),
                        std::string(places[i]->getName().str().view()) + "'s order bar");
            (void)orders[i]->cancel();
            places[i]->setTask(GBuildingNode::TaskNone, nullptr);
        }
        nearRails += rails.empty() ? 0 : 1;

        // A letter at each house of the town in turn, every place a house of
        // one look after the other (the low cottage with its star, the tall
        // mansion with its four), each with all a house may show beside its
        // stars (its "+N %" and happiness plates and its improvement badge):
        // nothing of the letter (its sum, its clock and envelope) lies on what
        // the table names; and with a letter at every house at once, no two
        // letters meet.
        const struct {
            const char* type;
            int level;
        } houseLooks[] = {{"Apartment1", 1}, {"Apartment4", 4}};
        for (const auto& look : houseLooks) {
            SCOPED_TRACE(look.type);
            GBuildingConfig* home = objects->findBuilding(CName(look.type));
            ASSERT_NE(home, nullptr);
            std::vector<GBuildingNode*> homes;
            for (GBuildingNode* place : level->getPlaces()) {
                if (place == hall || !place->isVisible())
                    continue;
                place->setDamageState(GBuildingNode::DamageNone, true);
                place->setType(home, false, false);
                place->setTemplateName(home->Name);
                place->applyTemplate();
                // What the earlier looks left up that a house at work never
                // shows.
                for (BaseNode* sign : {place->getLicenseMarker(), place->getUnreachableMarker(),
                                       place->getStationMark(), place->getMoneyBurst()})
                    if (sign)
                        sign->setVisible(false);
                homes.push_back(place);
            }
            level->recalculate();
            for (GBuildingNode* place : homes) {
                place->showLevelState(look.level, false, 0);
                place->showBonusText(1, false);
            }
            level->placeSignsClearOfTheRoads();
            for (GBuildingNode* place : homes) {
                place->showIncomeBonus(25);
                place->showHappinessBonus(4);
            }
            updateTransforms(level);
            ASSERT_NO_FATAL_FAILURE(
                expectLettersClear(m_templates, scenes, m_game->getContentManager(), level, homes, rails, number));
        }
        // The letters the level sends, one to each house it may send one to.
        CRefHandle<GLevelModifierRequestMessage> lettersOn(
            new GLevelModifierRequestMessage(1.0f, CName("CanReceiveMoneyLetters")));
        (void)level->handleEvent(lettersOn.get());
        for (GBuildingNode* place : level->getPlaces()) {
            if (place == hall || !place->isVisible())
                continue;
            place->setRequiredServices(true);
            place->setTimeSinceIncome(60000);
            CArray<CName> anyType;
            CArray<CName> there;
            there.push_back(place->getName());
            CRefHandle<GLetterEvent> letter(new GLetterEvent(anyType, there, true, {1.0f, 1.0f}, {60000.0f, 60000.0f}));
            (void)level->handleEvent(letter.get());
        }
        // Risen in.
        for (BaseNode* letter : level->getLetters())
            letter->stopCurrentState(true);
        updateTransforms(level);
        ASSERT_NO_FATAL_FAILURE(expectLettersApart(level, number));

        // What a lumber mill or a gold mine throws up now and then, on every
        // place it may stand on.
        std::vector<GBuildingConfig*> throwers;
        for (const auto& entry : objects->getBuildings())
            if (entry.value->RandomResource.TimeRange.max > 0)
                throwers.push_back(entry.value.get());
        ASSERT_FALSE(throwers.empty());
        // A thing by the road stands on the middle cell of its 64 units.
        auto cellOf = [](const BaseNode* location) {
            const CRect box = levelBox(location);
            return CRect(box.left + 16.0f, box.top + 16.0f, box.left + 48.0f, box.top + 48.0f);
        };
        std::vector<std::pair<CRect, std::string>> lying;
        for (const BaseNode* strip : level->getRailways())
            if (strip->isVisible())
                lying.emplace_back(levelBox(strip), "the rails");
        for (const GBuildingNode* location : level->getLocations())
            if (location->isVisible())
                lying.emplace_back(cellOf(location), std::string(location->getName().str().view()));
        lying.emplace_back(levelBox(level->getTownHall()), "the town hall");
        for (GBuildingNode* place : level->getPlaces()) {
            if (place == level->getTownHall() || !place->isVisible() || !place->isReachable())
                continue;
            // Each kind on a place in turn: they all throw their piles from
            // the same spot.
            GBuildingConfig* type = throwers[size_t(piles++) % throwers.size()];
            const std::string name(place->getName().str().view());
            SCOPED_TRACE(name + " as " + type->Name.str().c_str());
            place->setType(type, false, false);
            place->setTemplateName(type->Name);
            place->applyTemplate();
            place->spawnRandomResource(type->RandomResource, false);
            ASSERT_EQ(place->getRandomResources().size(), 1u);
            GBuildingNode* pile = place->getRandomResources()[0].get();
            pile->updateAbsoluteTransformation();
            pile->updateReachability();
            EXPECT_TRUE(pile->isReachable()) << "no worker reaches the pile";
            const CRect cell = cellOf(pile);
            EXPECT_TRUE(cell.left >= 16.0f && cell.right <= 1008.0f && cell.top >= kTopBar + 16.0f &&
                        cell.bottom <= kBottomPanel - 16.0f)
                << "the pile (" << cell.left << "," << cell.top << ") lies out of the town's field";
            for (const auto& [other, what] : lying)
                EXPECT_FALSE(meets(cell, other)) << "the pile lies on " << what;
            lying.emplace_back(cell, name + "'s pile");
        }
    }));
    EXPECT_GT(nearRails, 0);
    EXPECT_GT(stationPlaces, 0);
    EXPECT_GT(reachedPlaces, 0) << "no place by the railway was cut off and reached";
    EXPECT_GT(piles, 0);
    EXPECT_EQ(clearedTowns, int(kLevelCount));
}

namespace {

// A picture of the screen as the game draws it now, kept as A8R8G8B8
// values.
struct Shot {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    [[nodiscard]] CColor at(int x, int y) const { return CColor(pixels[size_t(y) * width + size_t(x)]); }
};

// How far two colours lie apart: the sum of their channels' differences.
int colourDistance(CColor a, CColor b) {
    return std::abs(int(a.red()) - int(b.red())) + std::abs(int(a.green()) - int(b.green())) +
           std::abs(int(a.blue()) - int(b.blue()));
}

// What an obstacle shows of itself: its pixels as it is drawn alone (the
// town without it and without any sign), how many of them still show with
// the town's signs, and how far it stands out from the ground under it.
struct ObstacleLook {
    int pixels = 0;
    int shown = 0;
    int contrast = 0;
    CRect drawn{1e9f, 1e9f, -1e9f, -1e9f};
};

// Pixels two colours at least this far apart differ to the eye.
constexpr int kVisibleDistance = 30;

ObstacleLook lookOf(const CRect& box, const Shot& all, const Shot& noObstacles, const Shot& noSigns, const Shot& bare) {
    ObstacleLook look;
    long long contrast = 0;
    const int left = std::max(0, int(box.left));
    const int top = std::max(0, int(box.top));
    const int right = std::min(int(all.width), int(std::ceil(box.right)));
    const int bottom = std::min(int(all.height), int(std::ceil(box.bottom)));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const int own = colourDistance(noSigns.at(x, y), bare.at(x, y));
            if (own < kVisibleDistance)
                continue;
            ++look.pixels;
            contrast += own;
            look.drawn = CRect(std::min(look.drawn.left, float(x)), std::min(look.drawn.top, float(y)),
                               std::max(look.drawn.right, float(x + 1)), std::max(look.drawn.bottom, float(y + 1)));
            if (colourDistance(all.at(x, y), noObstacles.at(x, y)) >= kVisibleDistance &&
                colourDistance(all.at(x, y), noSigns.at(x, y)) < kVisibleDistance)
                ++look.shown;
        }
    look.contrast = look.pixels > 0 ? int(contrast / look.pixels) : 0;
    return look;
}

} // namespace

// Every obstacle on the roads of every level, at the start of each stage as
// the stages bring their own: it is drawn whole, in the town's field, plain
// to see on the ground it lies on, and no sign stands over any of it,
// neither the signs the town shows then nor those any place may show later
// (its row of signs, a letter). A place cut off from the town hall shows
// its no-entry sign on its own ground, on no road, where it cannot be taken
// for a block of that road; an obstacle wears none. All from what is drawn,
// the twelve levels of a season at a time.
class ShippedSeason : public ShippedTowns, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedSeason, EveryObstacleIsSeenWholeAndNoSignStandsOnItOrOnTheRoad) {
    const int season = GetParam();
    int obstacles = 0;
    int cutOffSigns = 0;
    ASSERT_NO_FATAL_FAILURE(walk(
        [&](int number, GGameLevelScene* level) {
            if (GWeatherParticlesNode* weather = level->getWeatherNode())
                weather->setEnabled(false);
            const GWGridNode* grid = level->getWalkGrid();
            ASSERT_NE(grid, nullptr);
            const GGridPlacement placement = grid->getPlacement();
            auto onRoad = [&](const CRect& box) {
                for (int32_t r = 0; r < int32_t(grid->getCells().size()); ++r)
                    for (int32_t c = 0; c < int32_t(grid->getCells()[uint32_t(r)].size()); ++c) {
                        if (grid->getCell(c, r) != 0)
                            continue;
                        const float x =
                            placement.origin.x + placement.cellSize.x * float(c) + placement.rowShift * float(r);
                        const float y = placement.origin.y + placement.cellSize.y * float(r);
                        if (meets(box, CRect(x, y, x + placement.cellSize.x, y + placement.cellSize.y)))
                            return true;
                    }
                return false;
            };
            auto shoot = [&](Shot& out) {
                // Drawn anew: the town changed since the last picture.
                m_cadence.markChanged();
                CRefHandle<CPixelImage> shot(screenshot());
                ASSERT_TRUE(shot);
                out.width = shot->width();
                out.height = shot->height();
                out.pixels.resize(size_t(out.width) * out.height);
                shot->exportPixels(out.pixels.data(), out.width, out.height, ColorFormat::A8R8G8B8);
            };
            // Every part a place or a thing on the road draws besides its own
            // picture and the ring on its ground: its signs.
            auto signs = [&] {
                std::vector<BaseNode*> out;
                auto collect = [&](const BaseNode* owner) {
                    frontend::forEachDrawnPart(owner, [&](const BaseNode* part, const std::string& path) {
                        if (path.find("/Image") == std::string::npos && path.find("/Selector") == std::string::npos &&
                            path.find("/ServeAreaMarker") == std::string::npos)
                            out.push_back(const_cast<BaseNode*>(part));
                    });
                };
                for (const GBuildingNode* place : level->getPlaces())
                    collect(place);
                for (const GBuildingNode* location : level->getLocations())
                    collect(location);
                return out;
            };
            auto standing = [&] {
                std::vector<GBuildingNode*> out;
                for (GBuildingNode* location : level->getLocations())
                    if (location->isVisible() && levelLocationOf(location) &&
                        levelLocationOf(location)->getWorkState() != ILevelLocation::Done)
                        out.push_back(location);
                return out;
            };
            auto expectObstaclesSeen = [&](const std::string& when) {
                const std::vector<GBuildingNode*> things = standing();
                const std::vector<BaseNode*> shown = signs();
                auto showAll = [](const auto& nodes, bool on) {
                    for (BaseNode* node : nodes)
                        node->setVisible(on);
                };
                Shot all, noObstacles, noSigns, bare;
                ASSERT_NO_FATAL_FAILURE(shoot(all));
                showAll(things, false);
                ASSERT_NO_FATAL_FAILURE(shoot(noObstacles));
                showAll(shown, false);
                ASSERT_NO_FATAL_FAILURE(shoot(bare));
                showAll(things, true);
                ASSERT_NO_FATAL_FAILURE(shoot(noSigns));
                showAll(shown, true);
                for (GBuildingNode* thing : things) {
                    ++obstacles;
                    const CRect box = levelBox(thing);
                    const ObstacleLook look =
                        lookOf(CRect(box.left - 4.0f, box.top - 4.0f, box.right + 4.0f, box.bottom + 4.0f), all,
                               noObstacles, noSigns, bare);
                    const std::string what = "level " + std::to_string(number) + " " + when + ": " +
                                             thing->getName().str().c_str() + " (" +
                                             thing->getType()->Name.str().c_str() + ")";
                    EXPECT_GE(look.pixels, 300) << what << " is hardly drawn";
                    EXPECT_GE(look.contrast, 60) << what << " hardly stands out from the ground under it";
                    EXPECT_GE(look.drawn.top, kTopBar) << what << " lies under the top bar";
                    EXPECT_LE(look.drawn.bottom, kBottomPanel) << what << " lies under the bottom panel";
                    // A sign's rim may touch the edge of its shadow.
                    EXPECT_GE(look.shown * 100, look.pixels * 99)
                        << what << ": " << look.pixels - look.shown << " of its " << look.pixels
                        << " pixels lie under a sign";
                }
            };
            auto expectNoEntrySignsOffTheRoad = [&](const std::string& when) {
                for (const GBuildingNode* place : level->getPlaces()) {
                    std::vector<std::pair<CRect, std::string>> boxes;
                    drawnBoxes(place->getUnreachableMarker(), "", boxes);
                    for (const auto& [box, part] : boxes) {
                        ++cutOffSigns;
                        EXPECT_FALSE(onRoad(box))
                            << "level " << number << " " << when << ": " << place->getName().str().c_str()
                            << "'s no-entry sign (" << box.left << "," << box.top << "-" << box.right << ","
                            << box.bottom << ") stands on the road";
                    }
                }
                for (const GBuildingNode* location : standing()) {
                    std::vector<std::pair<CRect, std::string>> boxes;
                    drawnBoxes(location->getUnreachableMarker(), "", boxes);
                    EXPECT_TRUE(boxes.empty()) << "level " << number << " " << when << ": "
                                               << location->getName().str().c_str() << " wears a no-entry sign";
                }
            };

            const LevelConfiguration* rules = level->getLevelConfiguration();
            for (uint32_t g = 0; g < rules->getGroupCount(); ++g) {
                const std::string when = "stage " + std::to_string(g + 1);
                CRefHandle<GObjectivesGroupStartedMessage> started(
                    new GObjectivesGroupStartedMessage(int(g), rules->getGroup(g)->Time, 1, CString()));
                (void)level->onGroupStarted(started.get());
                ASSERT_NO_FATAL_FAILURE(advance(1500));
                ASSERT_NO_FATAL_FAILURE(expectObstaclesSeen(when));
                ASSERT_NO_FATAL_FAILURE(expectNoEntrySignsOffTheRoad(when));
            }
            // Every sign any place may show later: its row and a letter.
            for (GBuildingNode* place : level->getPlaces()) {
                if (!place->isVisible() || place == level->getTownHall())
                    continue;
                for (BaseNode* sign :
                     {place->getUnreachableMarker(), place->getStationMark(), place->getLicenseMarker()}) {
                    ASSERT_NE(sign, nullptr);
                    sign->setVisible(true);
                    sign->setState(CName("Show"), nullptr, CName());
                }
                BaseNode* envelope = letterAt(m_templates, m_game->getSceneManager(), level, place);
                ASSERT_NE(envelope, nullptr);
                envelope->setState(CName("Appear"), nullptr, CName());
            }
            ASSERT_NO_FATAL_FAILURE(advance(600));
            ASSERT_NO_FATAL_FAILURE(expectObstaclesSeen("with every sign shown"));
        },
        [season](int number) { return (number - 1) / 12 + 1 == season; }));
    EXPECT_GT(obstacles, 0);
    EXPECT_GT(cutOffSigns, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedSeason, ::testing::Range(1, 5), [](const ::testing::TestParamInfo<int>& info) {
    return "Season" + std::to_string(info.param);
});

namespace {

// Whether the objectives group asks for a building of the record `type`.
bool groupAsksFor(const ObjectivesGroup* group, CName type) {
    for (uint32_t i = 0; i < group->size(); ++i) {
        const GObjective* objective = group->get(i);
        const auto* typed = dynamic_cast<const GObjectiveHaveTypedBuildingsCount*>(objective);
        const auto* each = dynamic_cast<const GObjectiveHaveEachTypeBuildingsCount*>(objective);
        const CArray<CName>* types = typed ? &typed->BuildingTypes : each ? &each->BuildingTypes : nullptr;
        if (types && types->indexOf(type) >= 0)
            return true;
    }
    return false;
}

// Whether the picture of a thing on the road glows, as one in the way does.
bool glows(const GBuildingNode* thing) {
    const ControlNode* root = thing->getTemplateRoot();
    const BaseNode* picture = root ? root->findChild(CName("Image"), 1) : nullptr;
    const CNodeState* state = picture ? picture->getCurrentState() : nullptr;
    return thing->isVisible() && state && state->getName() == CName("Impending");
}

// Whether `file` names `text` anywhere.
bool levelFileHas(int number, const char* file, const char* text) {
    std::ifstream in(kWorldAssetsRoot / ("levels/level" + std::to_string(number) + "/" + file));
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find(text) != std::string::npos;
}

} // namespace

// A stage that asks for the railway station shows from its start where the
// station may stand: the sign marks every place the town hall takes it on,
// now, once the money, the materials and the workers come in, or once the
// road to the place is cleared (the no-entry sign stands beside it there).
// When no place the workers reach takes it, what stands on the way to one
// that does glows, the goals say so, and clearing what glows opens the way
// to a place that takes it; what glows is the least there is to clear: no
// fewer things cleared open any way to such a place. Each such stage of
// every level, with nothing of the stages before cleared. A stage of those
// levels that does not ask for the station (and cuts nothing off: nothing
// is built) makes nothing glow, and the goals say nothing of the roads.
TEST_F(ShippedTowns, AStageAskingForTheStationShowsWhereItMayStandAndWhatToClear) {
    int stages = 0;
    int cutOff = 0;
    int quiet = 0;
    ASSERT_NO_FATAL_FAILURE(walk(
        [&](int number, GGameLevelScene* level) {
            auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
            ASSERT_NE(hall, nullptr);
            GBuildingConfig* station = m_game->getObjectsConfiguration()->findBuilding(stationTypeName());
            ASSERT_NE(station, nullptr);
            auto takes = [&](const GRefusal refusal) { return refusal == GRefusal::None || waitsForStock(refusal); };
            const LevelConfiguration* rules = level->getLevelConfiguration();
            for (uint32_t g = 0; g < rules->getGroupCount(); ++g) {
                const std::string when = "level " + std::to_string(number) + " stage " + std::to_string(g + 1);
                CRefHandle<GObjectivesGroupStartedMessage> started(
                    new GObjectivesGroupStartedMessage(int(g), rules->getGroup(g)->Time, 1, CString()));
                (void)level->onGroupStarted(started.get());
                ASSERT_NO_FATAL_FAILURE(advance(1500));
                std::vector<GBuildingNode*> glowing;
                for (GBuildingNode* thing : level->getLocations())
                    if (glows(thing))
                        glowing.push_back(thing);
                if (!groupAsksFor(rules->getGroup(g), station->Name)) {
                    ++quiet;
                    const IPlayLevel::RoadBlocks blocks = level->getRoadBlocks();
                    EXPECT_TRUE(glowing.empty())
                        << when << ": " << glowing.size() << " things glow in a stage that asks for no station";
                    EXPECT_TRUE(!blocks.stationCutOff && blocks.cutOffCount == 0 && !blocks.cutOff)
                        << when << ": the goals speak of the roads in a stage that asks for no station";
                    continue;
                }
                ++stages;
                bool somewhere = false;
                bool reached = false;
                for (GBuildingNode* place : level->getPlaces()) {
                    const bool may = takes(buildRefusalPastRoad(*hall, place, station));
                    somewhere = somewhere || may;
                    reached = reached || takes(buildRefusal(*hall, place, station));
                    EXPECT_EQ(signShows(place->getStationMark()), may)
                        << when << ": " << place->getName().str().c_str()
                        << (may ? " may take the station: no sign says so"
                                : " takes no station, yet its sign says it may");
                }
                EXPECT_TRUE(somewhere) << when << ": no place takes the station it asks for";
                EXPECT_EQ(level->getRoadBlocks().stationCutOff, !reached) << when;
                if (reached) {
                    EXPECT_TRUE(glowing.empty()) << when << ": " << glowing.size()
                                                 << " things glow, though the station may stand where the workers go";
                    continue;
                }
                ++cutOff;
                ASSERT_FALSE(glowing.empty()) << when << ": nothing shows what to clear to reach the station";
                // Whether, with `cleared` taken off the roads, a place the
                // workers reach takes the station.
                auto opensTheWay = [&](const std::vector<GBuildingNode*>& cleared) {
                    for (GBuildingNode* thing : cleared)
                        thing->setVisible(false);
                    level->recalculate();
                    bool opened = false;
                    for (GBuildingNode* place : level->getPlaces())
                        opened = opened || takes(buildRefusal(*hall, place, station));
                    for (GBuildingNode* thing : cleared)
                        thing->setVisible(true);
                    level->recalculate();
                    return opened;
                };
                EXPECT_TRUE(opensTheWay(glowing))
                    << when << ": what glows cleared, still no place the workers reach takes it";
                // Every smaller choice of what stands on the roads.
                std::vector<GBuildingNode*> standing;
                for (GBuildingNode* thing : level->getLocations())
                    if (thing->isVisible() && levelLocationOf(thing) &&
                        levelLocationOf(thing)->getWorkState() != ILevelLocation::Done)
                        standing.push_back(thing);
                for (size_t count = 1; count < glowing.size(); ++count) {
                    std::vector<bool> chosen(standing.size(), false);
                    std::fill(chosen.begin(), chosen.begin() + std::ptrdiff_t(std::min(count, standing.size())), true);
                    do {
                        std::vector<GBuildingNode*> cleared;
                        for (size_t i = 0; i < standing.size(); ++i)
                            if (chosen[i])
                                cleared.push_back(standing[i]);
                        EXPECT_FALSE(opensTheWay(cleared))
                            << when << ": " << glowing.size() << " things glow, yet clearing " << count << " ("
                            << cleared[0]->getName().str().c_str() << " first) opens a way to the station";
                    } while (std::prev_permutation(chosen.begin(), chosen.end()));
                }
            }
        },
        [](int number) { return levelFileHas(number, "LevelConfiguration.xml", "RailRoadStation1"); }));
    EXPECT_GT(stages, 0);
    EXPECT_GT(cutOff, 0) << "no stage asked for a station only past what lies on the road";
    EXPECT_GT(quiet, 0) << "no stage asked for something else";
}

// What glows is the least there is to clear on the way to a place that
// takes the station, where the ways differ. In level 28, whose second stage
// asks for the station, its wood pile is put on the road west of the town
// hall, so that the way to the station's western place is past it alone,
// and its wagon on the road north of the boulder, so that the way to the
// eastern place is past both of those: the wood pile alone glows, and
// nothing else; the goals say that the station may stand only past a block.
TEST_F(ShippedTowns, WhatGlowsOnTheWayToTheStationIsTheLeastToClear) {
    ASSERT_NO_FATAL_FAILURE(walk(
        [&](int, GGameLevelScene* level) {
            const LevelConfiguration* rules = level->getLevelConfiguration();
            for (uint32_t g = 0; g < 2; ++g) {
                CRefHandle<GObjectivesGroupStartedMessage> started(
                    new GObjectivesGroupStartedMessage(int(g), rules->getGroup(g)->Time, 1, CString()));
                (void)level->onGroupStarted(started.get());
            }
            ASSERT_NO_FATAL_FAILURE(advance(1500));
            GBuildingNode* pile = nullptr;
            GBuildingNode* wagon = nullptr;
            for (GBuildingNode* thing : level->getLocations()) {
                const CName type = thing->getType() ? thing->getType()->Name : CName();
                if (type == CName("WoodPile1"))
                    pile = thing;
                else if (type == CName("Wagon1"))
                    wagon = thing;
            }
            ASSERT_TRUE(pile && wagon);
            // A thing by the road stands centred on its cell of the map.
            auto moveTo = [&](GBuildingNode* thing, int column, int row) {
                const CVector3d& at = thing->getPosition();
                thing->setPosition(CVector3d(float(column * 32 - 16), float(row * 32 - 16), at.z));
                thing->applyTemplate();
            };
            moveTo(pile, 15, 10);
            moveTo(wagon, 29, 7);
            level->recalculate();
            ASSERT_NO_FATAL_FAILURE(advance(1500));
            std::vector<std::string> glowing;
            for (GBuildingNode* thing : level->getLocations())
                if (glows(thing))
                    glowing.emplace_back(thing->getName().str().c_str());
            EXPECT_EQ(glowing, std::vector<std::string>{pile->getName().str().c_str()});
            EXPECT_TRUE(level->getRoadBlocks().stationCutOff);
        },
        [](int number) { return number == 28; }));
}

// A stage whose things on the road cut off buildings the player has put up
// marks each of them cut off (its no-entry sign shows), makes what cuts
// them off glow and has the goals say so; clearing what glows opens the
// road to every one of them again.
//
// A stage may close a road, but not take down a town that did well. A
// building cut off brings no income, serves no guests and counts for no
// goal until its road is cleared, so what a stage cuts off is taken from
// what the player earned in the stages before. Of the places the workers
// reach as it begins, a stage cuts off at most a quarter: the town keeps
// three of every four of its buildings, and with them most of its income,
// which pays for clearing the way while the stage goes on; a town of fewer
// than four such places loses none. Which buildings stand where is the
// player's choice, save the station's: it stands only by the rails, so
// once a stage has asked for the station, no later stage cuts off a place
// it may stand on, or it would take the town's trade whatever the player did.
//
// Every stage of every level, as the stages before left the town: nothing
// on its roads cleared, a house on every place the workers reach before it
// starts. And each stage that brings things onto the roads once more with
// all that was there before cleared: a house on every place of the town,
// the stage's own things alone on the roads.
TEST_F(ShippedTowns, AStageThatCutsOffABuildingMarksItAndWhatCutsItOff) {
    int stages = 0;
    int cases = 0;
    ASSERT_NO_FATAL_FAILURE(walk([&](int number, GGameLevelScene* level) {
        ObjectsConfiguration* objects = m_game->getObjectsConfiguration();
        GBuildingConfig* house = objects->findBuilding(CName("Apartment1"));
        GBuildingConfig* station = objects->findBuilding(stationTypeName());
        auto* hall = nodeCast<GMajorOfficeNode>(level->getTownHall());
        ASSERT_TRUE(house && station && hall);
        const LevelConfiguration* rules = level->getLevelConfiguration();
        std::set<const GBuildingNode*> byTheRails;
        for (GBuildingNode* place : level->getPlaces()) {
            const GRefusal refusal = buildRefusalPastRoad(*hall, place, station);
            if (place != level->getTownHall() && (refusal == GRefusal::None || waitsForStock(refusal)))
                byTheRails.insert(place);
        }
        // A house on every place the workers reach; those places.
        auto buildWhereReached = [&] {
            level->recalculate();
            std::vector<GBuildingNode*> built;
            for (GBuildingNode* place : level->getPlaces()) {
                if (place == level->getTownHall() || !place->isVisible() || !place->isReachable())
                    continue;
                if (place->getType()->Level == 0) {
                    place->setType(house, false, false);
                    place->setTemplateName(house->Name);
                    place->applyTemplate();
                }
                built.push_back(place);
            }
            level->recalculate();
            return built;
        };
        // What stage `g` cut off of `built`, as it begins.
        auto lookAt = [&](const std::string& when, uint32_t g, const std::vector<GBuildingNode*>& built) {
            ++stages;
            std::vector<GBuildingNode*> lost;
            for (GBuildingNode* place : built)
                if (!place->isReachable())
                    lost.push_back(place);
            EXPECT_LE(lost.size() * 4, built.size())
                << when << " cuts off " << lost.size() << " of the " << built.size() << " places the workers reached, "
                << lost[0]->getName().str().c_str() << " first";
            bool stationAsked = false;
            for (uint32_t e = 0; e < g; ++e)
                stationAsked = stationAsked || groupAsksFor(rules->getGroup(e), station->Name);
            for (const GBuildingNode* place : lost)
                EXPECT_FALSE(stationAsked && byTheRails.count(place))
                    << when << " cuts off " << place->getName().str().c_str()
                    << ", where the station an earlier stage asked for may stand";
            // Those an earlier stage cut off stay cut off.
            int cutOff = 0;
            for (const GBuildingNode* place : level->getPlaces())
                cutOff += place != level->getTownHall() && place->getType()->Level > 0 && !place->isReachable();
            const IPlayLevel::RoadBlocks blocks = level->getRoadBlocks();
            EXPECT_EQ(blocks.cutOffCount, cutOff) << when;
            if (lost.empty())
                return;
            ++cases;
            EXPECT_TRUE(std::find(lost.begin(), lost.end(), blocks.cutOff) != lost.end()) << when;
            for (GBuildingNode* place : lost) {
                std::vector<std::pair<CRect, std::string>> sign;
                drawnBoxes(place->getUnreachableMarker(), "", sign);
                EXPECT_FALSE(sign.empty())
                    << when << ": nothing marks " << place->getName().str().c_str() << " cut off";
            }
            std::vector<GBuildingNode*> glowing;
            for (GBuildingNode* thing : level->getLocations())
                if (glows(thing))
                    glowing.push_back(thing);
            ASSERT_FALSE(glowing.empty()) << when << ": nothing shows what cut the buildings off";
            for (GBuildingNode* thing : glowing)
                thing->setVisible(false);
            level->recalculate();
            for (GBuildingNode* place : lost)
                EXPECT_TRUE(place->isReachable())
                    << when << ": what glows cleared, " << place->getName().str().c_str() << " is still cut off";
            for (GBuildingNode* thing : glowing)
                thing->setVisible(true);
            level->recalculate();
        };
        // What each stage brings onto the roads.
        std::vector<std::vector<GBuildingNode*>> brought(rules->getGroupCount());
        for (uint32_t g = 0; g < rules->getGroupCount(); ++g) {
            const std::string when = "level " + std::to_string(number) + " stage " + std::to_string(g + 1);
            const std::set<GBuildingNode*> before(level->getLocations().begin(), level->getLocations().end());
            const std::vector<GBuildingNode*> built = buildWhereReached();
            CRefHandle<GObjectivesGroupStartedMessage> started(
                new GObjectivesGroupStartedMessage(int(g), rules->getGroup(g)->Time, 1, CString()));
            (void)level->onGroupStarted(started.get());
            ASSERT_NO_FATAL_FAILURE(advance(1500));
            for (GBuildingNode* thing : level->getLocations())
                if (!before.count(thing))
                    brought[g].push_back(thing);
            ASSERT_NO_FATAL_FAILURE(lookAt(when + ", nothing before it cleared,", g, built));
        }
        const std::vector<GBuildingNode*> things(level->getLocations().begin(), level->getLocations().end());
        for (uint32_t g = 1; g < rules->getGroupCount(); ++g) {
            if (brought[g].empty())
                continue;
            const std::string when = "level " + std::to_string(number) + " stage " + std::to_string(g + 1);
            for (GBuildingNode* thing : things)
                thing->setVisible(false);
            const std::vector<GBuildingNode*> built = buildWhereReached();
            for (GBuildingNode* thing : brought[g])
                thing->setVisible(true);
            level->recalculate();
            ASSERT_NO_FATAL_FAILURE(advance(1500));
            ASSERT_NO_FATAL_FAILURE(lookAt(when + ", all before it cleared,", g, built));
        }
    }));
    EXPECT_GT(stages, 0);
    EXPECT_GT(cases, 0);
}

// What a level's events drop by the town's producing buildings comes by a
// building that makes that kind of pile itself: planks by a lumber mill,
// never by the gold mine across the town, so the pile lies where the
// player sees which building made it. Each level with such events gets a
// gold mine on the first place the event may choose and a lumber mill on
// the next; the events come again and again.
TEST_F(ShippedTowns, AnEventsPileLiesByABuildingThatMakesItsKind) {
    int dropped = 0;
    auto hasResourceEvents = [](int number) {
        std::ifstream file(kWorldAssetsRoot / ("levels/level" + std::to_string(number) + "/LevelConfiguration.xml"));
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.find("ResourcesRequest") != std::string::npos;
    };
    ASSERT_NO_FATAL_FAILURE(walk(
        [&](int, GGameLevelScene* level) {
            ObjectsConfiguration* objects = m_game->getObjectsConfiguration();
            GBuildingConfig* mine = objects->findBuilding(CName("GoldenMine1"));
            GBuildingConfig* mill = objects->findBuilding(CName("LumberMill1"));
            ASSERT_TRUE(mine && mill);
            RandomEvents* events = level->getLevelConfiguration()->getRandomEvents();
            for (uint32_t e = 0; e < events->size(); ++e) {
                GRandomEventRequest* request = events->get(e);
                if (request->getEvent() != GRandomEventRequest::Event::Resources)
                    continue;
                std::vector<GBuildingNode*> built;
                for (GBuildingNode* place : level->getPlaces()) {
                    const bool named =
                        request->PlaceNames.empty() || request->PlaceNames.indexOf(place->getName()) >= 0;
                    if (place == level->getTownHall() || !place->isVisible() || !place->isReachable() ||
                        built.size() >= 2 || (built.empty() && !named))
                        continue;
                    GBuildingConfig* type = built.empty() ? mine : mill;
                    place->setType(type, false, false);
                    place->setTemplateName(type->Name);
                    place->applyTemplate();
                    built.push_back(place);
                }
                level->recalculate();
                for (int time = 0; time < 8; ++time) {
                    // Past the time a building waits between two piles.
                    ASSERT_NO_FATAL_FAILURE(advance(GGameLevelScene::EventGuardMs + 1000));
                    CRefHandle<CEvent> drop(request->createEvent());
                    ASSERT_TRUE(drop);
                    (void)level->onResourcesEvent(drop.get());
                    for (GBuildingNode* place : built) {
                        for (const auto& pile : place->getRandomResources()) {
                            ++dropped;
                            EXPECT_EQ(pile->getTemplateName(), place->getType()->RandomResource.Template)
                                << "a pile of " << pile->getTemplateName().str().c_str() << " lies by the "
                                << place->getType()->Name.str().c_str() << " on " << place->getName().str().c_str();
                        }
                        place->removeRandomResources();
                    }
                }
            }
        },
        hasResourceEvents));
    EXPECT_GT(dropped, 0);
}

// A state that hands on names a state of its own node; a SetStates step
// names children of the node, each with the state it is handed.
TEST(WorldAssets, EveryStateAFileHandsOnIsThereToTakeIt) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kWorldAssetsRoot)) {
        if (entry.path().extension() != ".mscn")
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(entry.path().c_str()));
        worldAssetsForEachNode(doc.child("SceneNode"), [&](pugi::xml_node node) {
            const std::set<std::string> own = statesOf(node);
            for (pugi::xml_node state : node.child("States").children("State")) {
                const std::string next = state.attribute("NextState").value();
                if (!next.empty()) {
                    EXPECT_TRUE(own.count(next))
                        << nameOf(node) << ": " << state.attribute("Name").value() << " hands on to " << next;
                }
                for (pugi::xpath_node found : state.select_nodes(".//StartAnimator[@Type='SetStates']/State")) {
                    const std::string handed = found.node().attribute("Name").value();
                    for (const std::string& childName : split(found.node().attribute("Children").value())) {
                        pugi::xml_node child;
                        for (pugi::xml_node c : node.children("SceneNode"))
                            if (nameOf(c) == childName)
                                child = c;
                        ASSERT_TRUE(child) << nameOf(node) << " has no child " << childName;
                        EXPECT_TRUE(statesOf(child).count(handed))
                            << nameOf(node) << "/" << childName << " lacks " << handed;
                    }
                }
            }
        });
    }
    EXPECT_GT(files, 0);
}

// The first level as the loading screen prepares it: the shared atlases and
// sounds, the template collection on the scene manager, the configuration,
// then the level scene itself; a house and a lumber mill are built on it.
TEST_F(FrontEndRun, LevelOneRunsThroughTheRealLevelSceneWithoutAWarning) {
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    listen();
    // What start-up finds missing on this machine (Direct3D, a sound device) is not the assets' concern.
    m_warnings.clear();
    game->registerGameClasses();
    ASSERT_TRUE(runSteps(5));

    CContentManager* content = game->getContentManager();
    std::vector<CRefHandle<IContent>> held;
    for (const char16_t* atlas : {u"atlases/Common.xml", u"atlases/Buildings.xml", u"atlases/Env1.xml",
                                  u"atlases/Env2.xml", u"atlases/Level1.xml"}) {
        held.emplace_back(content->load(ContentTypeAtlasCollection, CStringW(atlas), false));
        ASSERT_TRUE(held.back()) << frontend::narrow(CStringW(atlas));
    }
    for (const char16_t* path : {u"sounds/SoundPack.xml", u"sounds/SoundPackLevel1.xml"}) {
        CRefHandle<IContent> pack(content->load(ContentTypeSoundPack, CStringW(path), false));
        ASSERT_TRUE(pack) << frontend::narrow(CStringW(path));
        dynamic_cast<SoundPack*>(pack.get())->registerCues(game->getEngine()->getSoundCueManager());
    }
    // The town's own templates, which the level's scene manager holds.
    CRefHandle<IContent> loaded;
    ASSERT_NO_FATAL_FAILURE(loadTownTemplatesAndObjects(game, loaded));
    SceneManager* scenes = game->getSceneManager();
    CVirtualFileSystem* files = game->getEngine()->getFileSystem();
    ObjectsConfiguration* objects = game->getObjectsConfiguration();
    CRefHandle<LevelConfiguration> rules(new LevelConfiguration);
    {
        CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(u"levels/level1/LevelConfiguration.xml")));
        ASSERT_TRUE(reader);
        rules->readFromXml(*reader);
    }
    CRefHandle<IContent> levelContent(
        content->load(ContentTypeSceneNode, CStringW(u"levels/level1/Level.mscn"), false));
    CRefHandle<GGameLevelScene> level =
        CRefHandle<GGameLevelScene>::share(nodeCast<GGameLevelScene>(dynamic_cast<BaseNode*>(levelContent.get())));
    ASSERT_TRUE(level);
    // On the scene manager first, so its places and walkers take their templates.
    ASSERT_TRUE(scenes->setScene(level.get()));
    level->setBuildingsConfiguration(objects);
    level->setTabsConfiguration(shippedBuildLists(files).get());
    level->setLevelConfiguration(rules.get());
    level->rebuildWalkGrid();
    ASSERT_TRUE(runSteps(30));

    // The roads are drawn: every tile the walk grid laid has its picture
    // (the level the loading screen hands on is a copy of the file's).
    ASSERT_NE(level->getWalkGrid(), nullptr);
    const BaseNode* tiles = level->getWalkGrid()->getTileHolder();
    ASSERT_NE(tiles, nullptr);
    EXPECT_FALSE(tiles->getChildren().empty());
    for (const BaseNode* tile : tiles->getChildren()) {
        const auto* sprite = nodeCast<SpriteNode>(tile);
        EXPECT_TRUE(sprite && sprite->getAtlasTexture()) << tile->getName().str().c_str();
    }

    auto* hq = nodeCast<GMajorOfficeNode>(level->getTownHall());
    ASSERT_NE(hq, nullptr);
    // Build what the first level asks for on the first places the workers reach.
    int started = 0;
    for (const char* kind : {"Apartment1", "LumberMill1"}) {
        for (GBuildingNode* place : level->getPlaces()) {
            if (place != hq && place->isReachable() && startBuild(*hq, place, objects->findBuilding(CName(kind)))) {
                ++started;
                break;
            }
        }
    }
    int road = 0;
    for (int32_t c = 0; c < level->getPathFinder().getColumns(); ++c)
        for (int32_t r = 0; r < level->getPathFinder().getRows(); ++r)
            road += level->getPathFinder().getCost(c, r) == 0 ? 1 : 0;
    int reachable = 0;
    for (GBuildingNode* place : level->getPlaces())
        reachable += place->isReachable() ? 1 : 0;
    EXPECT_GT(started, 0) << "money " << hq->getMoney() << ", workers " << hq->getWorkersCount() << ", materials "
                          << hq->getResource(CName("Materials")) << ", reachable places " << reachable << " of "
                          << level->getPlaces().size() << ", road cells " << road;
    // The workers on their way and at work, then long enough for them to
    // finish and come home.
    ASSERT_TRUE(runFor(7000));
    if (const char* picture = std::getenv("BM_WORLD_PICTURE")) {
        CRefHandle<CPixelImage> shot(screenshot());
        ASSERT_TRUE(shot);
        EXPECT_TRUE(content->save(ContentTypeImage, shot.get(), fromNativePath(picture), nullptr));
    }
    ASSERT_TRUE(runFor(20000));
    EXPECT_EQ(hq->getWorkersCount(), rules->InitWorkersCount);
    static_cast<void>(scenes->setScene(nullptr));
    EXPECT_EQ(warnings(), std::vector<std::string>());
}

// Every level as a player reaches it: the real loading screen loads what it
// names for the level (the atlases, the level's sound pack, the town's
// templates, the configuration, the level scene and the play screen) and
// the objectives window comes up over the town, and not a line of warning
// is written on the way. One game goes through the twelve levels of a
// season, each started from the window of the one before.
class SeasonThroughTheLoadingScreen : public FrontEndRun, public ::testing::WithParamInterface<int> {};

TEST_P(SeasonThroughTheLoadingScreen, EachLevelReachesItsPlayScreenWithoutAWarning) {
    const int season = GetParam();
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    CProfileManager* profiles = game->getEngine()->getProfileManager();
    ASSERT_TRUE(profiles->addProfile(CStringW(u"Ada")));
    ASSERT_TRUE(profiles->setActiveProfile(0));
    CProfileParameters* player = profiles->getActiveProfile();
    player->setBool("PlayFirstComics", false);
    ASSERT_TRUE(settleOn("MainMenuScene", 0));
    listen();
    for (int number = season * 12 - 11; number <= season * 12; ++number) {
        SCOPED_TRACE("level " + std::to_string(number));
        player->setInt("LevelIndex", number - 1);
        player->setInt("MaxUnlockedLevelIndex", number - 1);
        auto* shown = nodeCast<GBaseSceneNode>(game->getSceneManager()->getCurrentScene());
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(shown->goToIntro(IntroLevel, CStringW(), 0));
        ASSERT_TRUE(runUntil([&] { return nodeCast<GIntroScene>(game->getSceneManager()->getCurrentScene()); }));
        ASSERT_TRUE(settleOn("LevelObjectivesScene", 0));
        GGamePlayScene* screen = nullptr;
        for (BaseNode* scene : game->getSceneManager()->getChildren())
            if (auto* found = nodeCast<GGamePlayScene>(scene))
                screen = found;
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(nodeCast<GGameLevelScene>(screen->getLevelScene()), nullptr);
        EXPECT_EQ(nodeCast<GGameLevelScene>(screen->getLevelScene())->getLevelNumber(), number);
        EXPECT_NE(game->getOverlaySceneManager()->getTemplateCollection(), nullptr);
        // The jingles of the level's start and end outlive the level's own sounds.
        for (const char* cue : {"LevelCompleted", "ObjectivesWindow", "TutorialWindow", "TimeOver"})
            EXPECT_NE(game->getEngine()->getSoundCueManager()->findCue(CName(cue)), nullptr) << cue;
        // The guide speaks every hint of the level's tutorial: its own pack came.
        std::ifstream tutorial(kWorldAssetsRoot / ("levels/level" + std::to_string(number) + "/Tutorial.xml"));
        const std::string text((std::istreambuf_iterator<char>(tutorial)), std::istreambuf_iterator<char>());
        const std::regex hint("<Text Value=\"%([A-Za-z0-9_]+)%\"");
        for (std::sregex_iterator it(text.begin(), text.end(), hint), end; it != end; ++it)
            EXPECT_NE(game->getEngine()->getSoundCueManager()->findCue(CName((*it)[1].str().c_str())), nullptr)
                << "no voice for " << (*it)[1];
        EXPECT_EQ(warnings(), std::vector<std::string>());
        m_warnings.clear();
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, SeasonThroughTheLoadingScreen, ::testing::Range(1, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Season" + std::to_string(info.param);
                         });
