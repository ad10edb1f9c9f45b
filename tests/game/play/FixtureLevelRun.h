#pragma once

// The real game run headless on its own assets with the fixture level of the
// world's tests in the place of one of the game's levels: its files go into
// that level's folder, its pictures are the ones of that level's setting,
// and some of its places stand built.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/scene/SceneManager.h"
#include "game/app/GBaseSceneNode.h"
#include "game/play/GGamePlayScene.h"
#include "game/world/GGameLevelScene.h"
#include "tests/game/app/FrontEndRunFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace frontend {

class FixtureLevelRun : public FrontEndRun {
protected:
    using PlaceTypes = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override {
        FrontEndRun::SetUp();
        m_references = sceneflow::kSourceFolder / "tests/game/play/data";
        // Until the assets bring a template collection of the levels' own,
        // the game's holds the buildings and walkers the level clones.
        if (!std::filesystem::exists(m_dir.path() / "assets/levels/common/TemplateCollection.mscn")) {
            std::string templates = readText(sceneflow::kSourceFolder / "assets/scenes/TemplateCollection.mscn");
            replaceAll(templates, "Value=\"../", "Value=\"../../");
            (void)m_dir.write("assets/levels/common/TemplateCollection.mscn",
                              std::vector<uint8_t>(templates.begin(), templates.end()));
        }
    }

    static std::string readText(const std::filesystem::path& path) {
        const std::vector<uint8_t> bytes = readAllBytes(path);
        return std::string(bytes.begin(), bytes.end());
    }

    // Replaces every `from` in `text` by `to`.
    static void replaceAll(std::string& text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    // The fixture level becomes level `number` of the setting `setting`
    // (1 to 4: its ground and road pictures), with the places named in
    // `types` standing as those buildings. (ASSERT_NO_FATAL_FAILURE)
    void placeFixtureLevel(int number, int setting, const PlaceTypes& types) {
        const std::filesystem::path fixture = sceneflow::kSourceFolder / "tests/game/world/data/level1";
        const std::string folder = "assets/levels/level" + std::to_string(number) + "/";
        for (const char* name : {"LevelConfiguration.xml", "Tutorial.xml", "wgrid.bin"})
            (void)m_dir.write(folder + name, readAllBytes(fixture / name));
        // It names its pictures from its place in the repository.
        std::string level = readText(fixture / "Level.mscn");
        replaceAll(level, "../../../../../assets/", "../../");
        replaceAll(level, "atlases/Level1.xml", "atlases/Level" + std::to_string(number) + ".xml");
        replaceAll(level, "img/levels/Ground1.png", "img/levels/Ground" + std::to_string(setting) + ".png");
        replaceAll(level, "img/setting1/", "img/setting" + std::to_string(setting) + "/");
        for (const auto& [place, type] : types) {
            const size_t name = level.find("Value=\"" + place + "\"");
            ASSERT_NE(name, std::string::npos) << place;
            const std::string from = "Value=\"BuildingPlace\"";
            const size_t at = level.find(from, name);
            ASSERT_NE(at, std::string::npos) << place;
            level.replace(at, from.size(), "Value=\"" + type + "\"");
        }
        (void)m_dir.write(folder + "Level.mscn", std::vector<uint8_t>(level.begin(), level.end()));
    }

    // The fixture level's first goal, as level `number`, asks for a town
    // house instead of a cottage or a family house: the houses a test places
    // below it leave the level running. (ASSERT_NO_FATAL_FAILURE)
    void askForATownHouse(int number) {
        std::string rules = readText(sceneflow::kSourceFolder / "tests/game/world/data/level1/LevelConfiguration.xml");
        const std::string houses = "BuildingTypes=\"Apartment1;Apartment2\"";
        ASSERT_NE(rules.find(houses), std::string::npos);
        replaceAll(rules, houses, "BuildingTypes=\"Apartment4\"");
        (void)m_dir.write("assets/levels/level" + std::to_string(number) + "/LevelConfiguration.xml",
                          std::vector<uint8_t>(rules.begin(), rules.end()));
    }

    // A player without tutorials (with the guide's tutorials and tips where
    // `guide`), from the main menu through the loading screen into level
    // `number`, the objectives window taken with OK: on the play screen,
    // the level's clock running. (ASSERT_NO_FATAL_FAILURE)
    void enterLevel(int number, bool guide = false) {
        GGameApplication* game = start();
        ASSERT_TRUE(game->init(CStringW()));
        CProfileManager* profiles = game->getEngine()->getProfileManager();
        ASSERT_TRUE(profiles->addProfile(CStringW(u"Ada")));
        ASSERT_TRUE(profiles->setActiveProfile(0));
        CProfileParameters* player = profiles->getActiveProfile();
        player->setBool("PlayFirstComics", false);
        player->setInt("LevelIndex", number - 1);
        player->setBool("ShowTutorialOn", guide);
        player->setBool("ShowTipsOn", guide);
        ASSERT_TRUE(player->save());
        ASSERT_TRUE(settleOn("MainMenuScene"));
        listen();
        auto* menu = nodeCast<GBaseSceneNode>(m_game->getSceneManager()->getCurrentScene());
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->goToIntro(IntroLevel, CStringW(), 0));
        ASSERT_TRUE(settleOn("LevelObjectivesScene", 500));
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(settleOn("GamePlayScene", 0));
        ASSERT_NE(play(), nullptr);
        ASSERT_NE(nodeCast<GGameLevelScene>(play()->getLevelScene()), nullptr);
    }

    // The game speaks the language of `folder` ("assets_ru") from its
    // start: its dictionary takes the place of the English one.
    void speakFromTheStart(const std::string& folder) {
        const std::vector<uint8_t> words =
            readAllBytes(sceneflow::kSourceFolder / (folder + "/strings/Dictionary.xml"));
        ASSERT_FALSE(words.empty());
        (void)m_dir.write("assets/strings/Dictionary.xml", words);
    }

    [[nodiscard]] GGamePlayScene* play() const {
        for (BaseNode* scene : m_game->getSceneManager()->getChildren())
            if (auto* found = nodeCast<GGamePlayScene>(scene))
                return found;
        return nullptr;
    }
};

} // namespace frontend
