// A check over the data the game ships: everything the game's code and the
// levels' files name exists in assets/. The scene files' own names (atlas
// textures and collections, fonts, templates, sound properties, texts) are
// checked by FrontEndAssets.EveryNameInTheFilesLeadsToSomethingThatExists;
// this one covers what is named outside them: the sound cues the game plays,
// every level's weather (its effect file and picture), the piles its random
// events drop and the tutorials its goals open, the building records'
// templates, and the pages of every atlas. Each missing thing is listed with
// what names it.

#include "engine/core/CStringW.h"
#include "engine/core/Utf8.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/CXmlStreamReader.h"
#include "game/app/GSoundCues.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GRandomEventRequest.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelCount.h"
#include "game/config/ObjectivesGroup.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GGameLevelScene.h"
#include "tests/game/app/SceneFlowFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kShippedDataRoot = sceneflow::kSourceFolder / "assets";

std::string str(CName name) { return name.empty() ? std::string() : std::string(name.str().c_str()); }

std::set<std::string> shippedDataTemplatesOf(const fs::path& path) {
    std::set<std::string> out;
    pugi::xml_document doc;
    if (!doc.load_file(path.c_str()))
        return out;
    for (pugi::xml_node tpl : doc.child("SceneNode").children("SceneNode"))
        out.insert(tpl.child("Properties").find_child_by_attribute("Name", "Name").attribute("Value").value());
    return out;
}

// The game's own file system over assets/, as the game reads it.
CRefHandle<CVirtualFileSystem> assetFiles() {
    CRefHandle<CVirtualFileSystem> files(new CVirtualFileSystem);
    EXPECT_NE(files->mountArchive(CStringW(kShippedDataRoot.u16string()), nullptr), nullptr);
    return files;
}

// What the check found missing, each line "<who names it>: <what>".
class Missing {
public:
    void need(bool exists, const std::string& namer, const std::string& what) {
        if (!exists)
            lines.push_back(namer + ": " + what);
    }
    std::vector<std::string> lines;
};

// The weather a level's random events bring, read through the game's own
// reader, spawns: it has a rate and a life.
bool readsAsWeather(CVirtualFileSystem* files, const char* path) {
    CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(utf8ToUtf16(path))));
    GWeatherConfiguration weather;
    weather.pps = 0;
    return reader && readWeatherConfiguration(*reader, weather) && weather.pps > 0 &&
           weather.particleLifetimeRange.y > 0.0f;
}

} // namespace

TEST(ShippedData, EverythingTheGameAndItsLevelsNameIsShipped) {
    Missing missing;
    CRefHandle<CVirtualFileSystem> files = assetFiles();

    // Every atlas's pages.
    std::set<std::string> atlasTextures;
    for (const auto& entry : fs::directory_iterator(kShippedDataRoot / "atlases")) {
        if (entry.path().extension() != ".xml")
            continue;
        pugi::xml_document doc;
        missing.need(bool(doc.load_file(entry.path().c_str())), "atlases", entry.path().filename().string());
        for (pugi::xml_node page : doc.child("AtlasTextureCollection").children("a"))
            missing.need(fs::is_regular_file(entry.path().parent_path() / page.attribute("f").value()),
                         "atlases/" + entry.path().filename().string(),
                         std::string("atlas picture ") + page.attribute("f").value());
        for (pugi::xml_node texture : doc.child("AtlasTextureCollection").children("t"))
            atlasTextures.insert(texture.attribute("n").value());
    }

    // The cues the game plays by name, in the sound pack it loads at start.
    std::set<std::string> cues;
    pugi::xml_document pack;
    ASSERT_TRUE(pack.load_file((kShippedDataRoot / "sounds/SoundPack.xml").c_str()));
    for (pugi::xml_node cue : pack.child("SoundPack").children("SoundCue")) {
        cues.insert(cue.attribute("Name").value());
        for (pugi::xml_node sound : cue.children("Sound"))
            missing.need(fs::is_regular_file(kShippedDataRoot / "sounds" / sound.attribute("Filename").value()),
                         "sounds/SoundPack.xml", std::string("sound file ") + sound.attribute("Filename").value());
    }
    for (uint32_t i = 0; i < kSoundCueCount; ++i)
        missing.need(cues.count(str(soundCueName(GSoundCue(i)))) > 0, "the game",
                     "sound cue " + str(soundCueName(GSoundCue(i))));

    // Every building record has its template in the town's collection (a
    // type's template carries its name).
    const std::set<std::string> levelTemplates =
        shippedDataTemplatesOf(kShippedDataRoot / "levels/common/TemplateCollection.mscn");
    ASSERT_FALSE(levelTemplates.empty());
    CRefHandle<ObjectsConfiguration> objects(new ObjectsConfiguration);
    objects->reload(files.get());
    ASSERT_FALSE(objects->getBuildings().empty());
    for (const auto& entry : objects->getBuildings())
        missing.need(levelTemplates.count(str(entry.value->Name)) > 0, "the building records",
                     "template " + str(entry.value->Name));

    // Every level: the weather its random events bring, drawn as the level
    // scene draws its setting's, the piles they drop and the tutorials its
    // goals open.
    CRefHandle<GlobalConfig> global(new GlobalConfig);
    {
        CRefHandle<CXmlStreamReader> reader(files->openXmlReader(CStringW(u"levels/common/GlobalConfig.xml")));
        ASSERT_TRUE(reader);
        ASSERT_TRUE(global->readFromXml(*reader));
    }
    int levels = 0;
    for (int n = 1; fs::is_directory(kShippedDataRoot / ("levels/level" + std::to_string(n))); ++n) {
        ++levels;
        const std::string folder = "levels/level" + std::to_string(n) + "/";
        CRefHandle<CXmlStreamReader> reader(
            files->openXmlReader(CStringW(utf8ToUtf16(folder + "LevelConfiguration.xml"))));
        missing.need(bool(reader), folder, "LevelConfiguration.xml");
        if (!reader)
            continue;
        CRefHandle<LevelConfiguration> rules(new LevelConfiguration);
        rules->readFromXml(*reader);
        const std::string namer = folder + "LevelConfiguration.xml";
        RandomEvents* events = rules->getRandomEvents();
        for (uint32_t i = 0; i < events->size(); ++i) {
            const GRandomEventRequest* request = events->get(i);
            if (request->getEvent() == GRandomEventRequest::Event::WeatherEffect) {
                // The settings in between have no weather of their own: it
                // passes there unseen.
                const char* configuration = nullptr;
                const char16_t* texture = nullptr;
                if (!GGameLevelScene::weatherFiles(global->levelSettingIndex(n), configuration, texture))
                    continue;
                missing.need(readsAsWeather(files.get(), configuration), namer,
                             std::string("effect file ") + configuration);
                const std::string picture = utf16ToUtf8(std::u16string_view(texture));
                missing.need(atlasTextures.count(picture) || fs::is_regular_file(kShippedDataRoot / picture), namer,
                             "particle picture " + picture);
            } else if (!request->Template.empty()) {
                missing.need(levelTemplates.count(str(request->Template)) > 0, namer,
                             "template " + str(request->Template));
            }
        }
        for (uint32_t g = 0; g < rules->getGroupCount(); ++g) {
            const CStringW& tutorial = rules->getGroup(g)->Tutorial;
            if (!tutorial.empty())
                missing.need(fs::is_regular_file(kShippedDataRoot / (folder + utf16ToUtf8(tutorial.view()))), namer,
                             "tutorial " + utf16ToUtf8(tutorial.view()));
        }
    }
    EXPECT_EQ(levels, kLevelCount);
    EXPECT_EQ(missing.lines, std::vector<std::string>());
}
