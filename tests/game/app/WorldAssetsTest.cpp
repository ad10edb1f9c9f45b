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
#include "engine/content/ContentType.h"
#include "engine/content/IContent.h"
#include "engine/core/CRefHandle.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/io/FilePaths.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundPack.h"
#include "game/app/GBaseSceneNode.h"
#include "game/app/GGameApplication.h"
#include "game/app/GIntroScene.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelCount.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GMajorOfficeNode.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GTownHallOperations.h"
#include "game/world/GWGridNode.h"
#include "tests/game/app/FrontEndRunFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

// The signs over the first row of places in every shipped level (a house's
// stars, a broken building's wrench, its coin, the sign of a missing
// service, the upgrade badge, a letter) stand clear of the play screen's top
// bar and of the railway where one runs over the row.
TEST_F(FrontEndRun, TheSignsOfTheFirstRowStandOffTheRailsInEveryLevel) {
    GGameApplication* game = start();
    ASSERT_TRUE(game->init(CStringW()));
    game->registerGameClasses();
    ASSERT_TRUE(runSteps(5));
    CContentManager* content = game->getContentManager();
    std::vector<CRefHandle<IContent>> held;
    for (const char16_t* atlas : {u"atlases/Common.xml", u"atlases/Buildings.xml"}) {
        held.emplace_back(content->load(ContentTypeAtlasCollection, CStringW(atlas), false));
        ASSERT_TRUE(held.back()) << frontend::narrow(CStringW(atlas));
    }
    CRefHandle<IContent> loaded;
    ASSERT_NO_FATAL_FAILURE(loadTownTemplatesAndObjects(game, loaded));
    auto* templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(loaded.get()));
    SceneManager* scenes = game->getSceneManager();
    CVirtualFileSystem* files = game->getEngine()->getFileSystem();
    ObjectsConfiguration* objects = game->getObjectsConfiguration();
    GBuildingConfig* house = objects->findBuilding(CName("Apartment3"));
    ASSERT_NE(house, nullptr);
    const CName letter("MoneyLetter");
    // The play screen's top bar ends at 56.
    constexpr float kTopBar = 56.0f;
    int rowsWithRails = 0;
    int signs = 0;
    for (int number = 1; number <= int(kLevelCount); ++number) {
        SCOPED_TRACE("level " + std::to_string(number));
        const std::string folder = "levels/level" + std::to_string(number) + "/";
        CRefHandle<LevelConfiguration> rules(new LevelConfiguration);
        CRefHandle<CXmlStreamReader> reader(
            files->openXmlReader(CStringW((folder + "LevelConfiguration.xml").c_str())));
        ASSERT_TRUE(reader);
        rules->readFromXml(*reader);
        CRefHandle<IContent> levelContent(
            content->load(ContentTypeSceneNode, CStringW((folder + "Level.mscn").c_str()), false));
        CRefHandle<GGameLevelScene> level =
            CRefHandle<GGameLevelScene>::share(nodeCast<GGameLevelScene>(dynamic_cast<BaseNode*>(levelContent.get())));
        ASSERT_TRUE(level);
        ASSERT_TRUE(scenes->setScene(level.get()));
        level->setBuildingsConfiguration(objects);
        level->setLevelConfiguration(rules.get());
        ASSERT_TRUE(runSteps(2));
        std::vector<CRect> rails;
        for (const BaseNode* strip : level->getRailways())
            rails.push_back(levelBox(strip));
        std::vector<std::pair<const BaseNode*, std::string>> shown;
        for (GBuildingNode* place : level->getPlaces()) {
            if (place->getPlaceNumber() < 0 || place->getPlaceNumber() >= 6 || !place->isVisible())
                continue;
            place->setType(house, false, false);
            place->setTemplateName(house->Name);
            place->applyTemplate();
            place->showLevelState(3, false, 0);
            place->setMayBreak(true);
            place->setDamageState(GBuildingNode::DamageBroken, true);
            BaseNode* envelope = templates->findTemplate(letter)->clone(place, scenes);
            place->placeSign(envelope);
            envelope->setVisible(true);
            if (BaseNode* badge = place->getFeatureText())
                badge->setVisible(true);
            if (BaseNode* coin = place->getMoneyBurst())
                coin->setVisible(true);
            if (BaseNode* licence = place->getLicenseMarker())
                licence->setVisible(true);
            ASSERT_NE(place->getDamageIcon(), nullptr);
            ASSERT_NE(place->getStarIcons(), nullptr);
            for (const BaseNode* sign : {place->getDamageIcon(), place->getStarIcons(), place->getMoneyBurst(),
                                         place->getLicenseMarker(), place->getFeatureText(), envelope}) {
                ASSERT_NE(sign, nullptr);
                shown.emplace_back(sign, std::string(sign->getName().str().view()) + " of " +
                                             std::string(place->getName().str().view()));
            }
        }
        // The signs come in where they stand.
        ASSERT_TRUE(runFor(500));
        for (const auto& [sign, what] : shown) {
            const CRect box = levelBox(sign);
            ++signs;
            EXPECT_GE(box.top, kTopBar) << what;
            for (const CRect& strip : rails)
                EXPECT_FALSE(box.left < strip.right && strip.left < box.right && box.top < strip.bottom &&
                             strip.top < box.bottom)
                    << what << " at " << box.top << " stands on the rails";
        }
        EXPECT_FALSE(shown.empty());
        rowsWithRails += rails.empty() ? 0 : 1;
        static_cast<void>(scenes->setScene(nullptr));
    }
    EXPECT_GT(rowsWithRails, 0);
    EXPECT_GT(signs, 0);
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
