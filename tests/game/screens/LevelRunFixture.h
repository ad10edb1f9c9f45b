#pragma once

// The real game run headless through whole levels (FrontEndRun): a new
// player named on the first start, and the step the automatic player moves
// the game's own clock by while it plays.

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CEventUpdate.h"
#include "game/play/GGamePlayScene.h"
#include "tests/game/app/FrontEndRunFixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace frontend {

class LevelRun : public FrontEndRun {
protected:
    // While the automatic player plays, the game updates this often and
    // draws a frame this often, both on its own clock (the main loop of a
    // slow machine updates in steps of this size; drawing every step would
    // only cost time).
    static constexpr uint32_t kUpdateEveryMs = 100;
    static constexpr uint32_t kDrawEveryMs = 5000;
    // A level still unfinished after this much of its clock is not going to be.
    static constexpr uint64_t kLevelLimitMs = 20 * 60 * 1000;

    void SetUp() override {
        FrontEndRun::SetUp();
        // Until the assets carry the level templates of their own, the
        // game's templates stand in for them, as the automatic player's
        // world takes them (the buildings and walkers are among them).
        if (!fs::exists(m_dir.path() / "assets/levels/common/TemplateCollection.mscn")) {
            const std::vector<uint8_t> bytes = readAllBytes(m_dir.path() / "assets/scenes/TemplateCollection.mscn");
            std::string templates(bytes.begin(), bytes.end());
            for (size_t at = templates.find("Value=\"../"); at != std::string::npos;
                 at = templates.find("Value=\"../", at + 12))
                templates.insert(at + 7, "../");
            (void)m_dir.write("assets/levels/common/TemplateCollection.mscn",
                              std::vector<uint8_t>(templates.begin(), templates.end()));
        }
    }

    [[nodiscard]] CProfileParameters* player() const {
        return m_game->getEngine()->getProfileManager()->getActiveProfile();
    }

    [[nodiscard]] GGamePlayScene* playScreen() const {
        for (BaseNode* scene : m_game->getSceneManager()->getChildren())
            if (auto* found = nodeCast<GGamePlayScene>(scene))
                return found;
        return nullptr;
    }

    // A first start of the game: the menu asks for the player's name, `name`
    // is typed and taken with Enter, and the main menu comes.
    // (ASSERT_NO_FATAL_FAILURE(startAsNewPlayer("Ada")))
    void startAsNewPlayer(const std::string& name) {
        GGameApplication* game = start();
        ASSERT_TRUE(game->init(CStringW()));
        ASSERT_TRUE(settleOn("SelectPlayerInputNameScene"));
        ASSERT_TRUE(typeName(name));
        ASSERT_TRUE(press(CEventKey::KeyReturn));
        ASSERT_TRUE(settleOn("MainMenuScene"));
    }

    // From the main menu: New game, past any comic to the map, whose Play
    // opens the chosen level, and past its objectives window into it.
    // (ASSERT_NO_FATAL_FAILURE(playTheChosenLevel()))
    void playTheChosenLevel() {
        ASSERT_TRUE(click("NewGameButton"));
        ASSERT_TRUE(settleOnPastComics("MapNewScene"));
        ASSERT_TRUE(click("PlayButton"));
        ASSERT_TRUE(settleOnPastComics("LevelObjectivesScene"));
        ASSERT_TRUE(click("OkButton"));
        ASSERT_TRUE(settleOn("GamePlayScene", 0));
        ASSERT_NE(playScreen(), nullptr);
    }

    // A restart of the whole program with a player already made: the game
    // reads its profiles from disk again and comes to the main menu.
    // (ASSERT_NO_FATAL_FAILURE(restartToTheMenu()))
    void restartToTheMenu() {
        m_game->release();
        m_game = nullptr;
        m_device.reset();
        GGameApplication* game = start();
        ASSERT_TRUE(game->init(CStringW()));
        ASSERT_TRUE(settleOn("MainMenuScene"));
    }

    // The automatic player's step: the game's own clock moves by `ms`. The
    // game updates each kUpdateEveryMs of it, as the main loop's tick does;
    // each kDrawEveryMs the main loop itself runs the step, which also renders
    // (reaching the pixels as the walk's steps do, see step()).
    void advance(uint32_t ms) {
        m_unposted += ms;
        if (m_unposted < kUpdateEveryMs)
            return;
        const uint32_t elapsed = m_unposted;
        m_unposted = 0;
        m_sinceDrawn += elapsed;
        if (m_sinceDrawn >= kDrawEveryMs) {
            m_sinceDrawn = 0;
            (void)step(elapsed);
            return;
        }
        CRefHandle<CEvent> update(new CEventUpdate(elapsed));
        (void)m_game->getEngine()->postEvent(update.get());
    }

private:
    uint32_t m_unposted = 0;
    uint32_t m_sinceDrawn = 0;
};

} // namespace frontend
