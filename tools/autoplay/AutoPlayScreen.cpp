#include "tools/autoplay/AutoPlayScreen.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CVector2di.h"
#include "engine/core/CVector3d.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/ControlNode.h"
#include "game/config/GBuildingConfig.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelScene.h"
#include "game/world/GOnRoadLocationNode.h"
#include "game/world/IPlayLevel.h"
#include "tools/autoplay/AutoPlayWorld.h"

#include <cmath>
#include <optional>
#include <utility>

namespace {

std::string nameText(CName name) { return name.str().c_str(); }

} // namespace

std::string describeCommand(const GPlayerCommand& command) {
    std::string line = GPlayerCommand::kindName(command.kind);
    if (command.type)
        line += " " + nameText(command.type->Name);
    if (command.upgradeType.id() != -1)
        line += " " + nameText(command.upgradeType);
    if (command.index >= 0)
        line += " #" + std::to_string(command.index);
    if (const ControlNode* node = command.place ? command.place->getPlaceNode() : nullptr)
        line += " on " + nameText(node->getName());
    return line;
}

AutoPlayScreen::AutoPlayScreen(AutoPlayWorld& world, std::function<void(const std::string&)> note)
    : m_world(world), m_note(std::move(note)) {}

void AutoPlayScreen::bind(GGameLevelScene* level, IPlayTownHall* gate) {
    m_level = level;
    m_gate = gate;
}

void AutoPlayScreen::setPace(AutoPlayPace pace, bool casual) {
    m_pace = pace;
    m_casual = casual;
    m_hands.reset();
}

AutoPlayHands& AutoPlayScreen::hands() {
    if (!m_hands)
        m_hands = std::make_unique<AutoPlayHands>(m_pace, m_casual);
    return *m_hands;
}

// ---------------------------------------------------------------------------
// What the screen offers

const CArray<GPlayerCommand>& AutoPlayScreen::offers(GBuildingNode* place) const {
    // What the screen offers stands until the world moves or a command is
    // given: a look at the level asks each place once.
    auto cached = m_offers.find(place);
    if (cached == m_offers.end()) {
        cached = m_offers.emplace(place, CArray<GPlayerCommand>()).first;
        listOffers(place, cached->second);
    }
    return cached->second;
}

void AutoPlayScreen::listOffers(GBuildingNode* place, CArray<GPlayerCommand>& out) const {
    // A place no click reaches offers nothing.
    if (place && reachedByClick(place))
        m_gate->listCommandsAt(place, out);
}

std::optional<CVector2di> AutoPlayScreen::pointReaching(GBuildingNode* place) const {
    if (!place)
        return std::nullopt;
    // The screen stands still between the world's steps and the player's
    // own clicks: each place is asked once, on positions brought up to date
    // once.
    lookAtScreen();
    auto known = m_reach.find(place);
    if (known == m_reach.end())
        known = m_reach.emplace(place, pointOf(place, place)).first;
    return known->second;
}

std::optional<CVector2di> AutoPlayScreen::pointOnLetter(BaseNode* letter) const {
    auto* record = letter ? dynamic_cast<GLetterRecord*>(letter->getUserData()) : nullptr;
    if (!record || !record->building)
        return std::nullopt;
    // Its envelope, where the screen draws its pictures to be hit (a world
    // without a screen has none); else the house it stands by, whose click
    // takes it too.
    lookAtScreen();
    if (const std::optional<CVector2di> envelope = pointOf(letter, record->building))
        return envelope;
    return pointReaching(record->building);
}

std::optional<CVector2di> AutoPlayScreen::pointOf(BaseNode* node, GBuildingNode* place) const {
    // A press where the screen shows the node, as the level's answer to a
    // press finds what it reaches (the level delivers a press by the same
    // answer). A point under the play screen's panels reaches no place.
    auto reaches = [&](int32_t x, int32_t y) {
        return m_world.pressReachesLevel(x, y) && m_level->findPlaceAtAsShown(x, y) == place &&
               (node == place || node->getNodeAt(CVector3d(float(x), float(y), 0.0f)));
    };
    const CVector3d bounds = node->getBounds();
    for (const auto& [fx, fy] : {std::pair{0.5f, 0.5f},
                                 {0.25f, 0.25f},
                                 {0.25f, 0.5f},
                                 {0.25f, 0.75f},
                                 {0.5f, 0.25f},
                                 {0.5f, 0.75f},
                                 {0.75f, 0.25f},
                                 {0.75f, 0.5f},
                                 {0.75f, 0.75f}}) {
        CVector3d point(bounds.x * fx, bounds.y * fy, 0.0f);
        node->getAbsoluteTransformation().transformPoint(point);
        const CVector2di at(int32_t(std::lround(point.x)), int32_t(std::lround(point.y)));
        if (reaches(at.x, at.y))
            return at;
    }
    return std::nullopt;
}

void AutoPlayScreen::lookAtScreen() const {
    if (m_reachAt != m_world.getElapsed())
        screenMoved();
    // Only what moved since the last look is recomputed: a whole level's
    // matrices at every step of the world were a sixth of a walk's time.
    if (!m_shown)
        m_level->refreshDirtyTransforms();
    m_shown = true;
}

void AutoPlayScreen::screenMoved() const {
    m_reach.clear();
    m_reachAt = m_world.getElapsed();
    m_shown = false;
}

GPlayerCommand AutoPlayScreen::offered(const GPlayerCommand& wanted) const {
    const GPlayerCommand* listed =
        findCommand(offers(nodeCast<GBuildingNode>(wanted.place ? wanted.place->getPlaceNode() : nullptr)), wanted);
    GPlayerCommand answer = listed ? *listed : wanted;
    if (!listed)
        answer.refusal = GRefusal::NotOffered;
    return answer;
}

void AutoPlayScreen::forgetOffers() {
    m_offers.clear();
    screenMoved();
}

// ---------------------------------------------------------------------------
// What the hands do there

bool AutoPlayScreen::give(const GPlayerCommand& command, std::function<void()> given) {
    // A player has only what the screen offers now.
    CArray<GPlayerCommand> listed;
    listOffers(nodeCast<GBuildingNode>(command.place ? command.place->getPlaceNode() : nullptr), listed);
    const GPlayerCommand* offer = findCommand(listed, command);
    if (!offer) {
        ++m_unoffered;
        m_note("tries a command the screen does not offer: " + describeCommand(command));
        return false;
    }
    // A button that shows but would do nothing is not pressed.
    if (offer->refusal != GRefusal::None)
        return false;
    AutoPlayTask task;
    task.command = *offer;
    task.given = std::move(given);
    return take(std::move(task), clicksOf(offer->kind));
}

bool AutoPlayScreen::take(AutoPlayTask task, int clicks) {
    const uint64_t now = m_world.getElapsed();
    // A caller outside the player's own looks decides at a look of its own.
    if (hands().mayLook(now))
        hands().look(now);
    const std::string what = task.letter ? std::string("a letter") : describeCommand(task.command);
    if (!hands().take(std::move(task), clicks, now)) {
        m_note("hurries, its hands busy: " + what);
        return false;
    }
    forgetOffers();
    m_pageOpen = false;
    // Unpaced, the planner's command goes straight to the town hall.
    if (!hands().paced())
        endHeld(giveHeld() ? AutoPlayHands::End::Given : AutoPlayHands::End::Lost);
    return true;
}

bool AutoPlayScreen::seesPageOf(const GBuildingNode* place) const {
    return m_pace == AutoPlayPace::Unpaced || m_level->getFocusedBuilding() == place;
}

bool AutoPlayScreen::openToChoose(const GPlayerCommand& command, std::function<bool(GPlayerCommand&)> choose) {
    AutoPlayTask task;
    task.command = command;
    task.choose = std::move(choose);
    return take(std::move(task), clicksOf(command.kind));
}

void AutoPlayScreen::makeDueClicks() {
    while (hands().paced() && hands().clickDue(m_world.getElapsed())) {
        AutoPlayTask& task = hands().held();
        if (task.letter) {
            (void)hands().clicked();
            endHeld(giveHeld() ? AutoPlayHands::End::Given : AutoPlayHands::End::Lost);
            continue;
        }
        // A place gone from the level since the look (a pile taken away by
        // the work around it) is no longer there to click.
        if (task.command.place && !isInLevel(task.command.place)) {
            m_note("loses a command: its place is gone");
            endHeld(AutoPlayHands::End::Lost);
            continue;
        }
        auto* place = nodeCast<GBuildingNode>(task.command.place ? task.command.place->getPlaceNode() : nullptr);
        const GPlayerCommand::Kind kind = task.command.kind;
        // A place by the road is cleared by the click on it; a feature is
        // started by the click on its building: one click each.
        if (kind == GPlayerCommand::Clear || kind == GPlayerCommand::Guide || kind == GPlayerCommand::Feature) {
            (void)hands().clicked();
            endHeld(giveHeld() ? AutoPlayHands::End::Given : AutoPlayHands::End::Lost);
            continue;
        }
        if (!m_pageOpen) {
            const bool tookLetter = clickPlace(place);
            forgetOffers();
            (void)hands().clicked();
            m_pageOpen = place && m_level->getFocusedBuilding() == place;
            if (!m_pageOpen) {
                // A letter taken there instead: the page opens at the next
                // click, the one more the command then takes.
                if (tookLetter && hands().clicks() == clicksOf(kind)) {
                    hands().oneMoreClick();
                } else {
                    m_note("loses " + describeCommand(task.command) + ": its page did not open");
                    endHeld(AutoPlayHands::End::Lost);
                }
                continue;
            }
            // The page as it shows now: what the command names chosen there.
            if (task.choose && !task.choose(task.command)) {
                m_note("finds nothing to choose on the page of " + nameText(place->getName()));
                endHeld(AutoPlayHands::End::LetGo);
            }
            continue;
        }
        if (hands().clicked())
            endHeld(giveHeld() ? AutoPlayHands::End::Given : AutoPlayHands::End::Lost);
    }
}

bool AutoPlayScreen::isInLevel(const IPlayBuilding* place) const {
    for (const CArray<GBuildingNode*>* nodes : {&m_level->getPlaces(), &m_level->getLocations()})
        for (GBuildingNode* node : *nodes) {
            if (static_cast<const IPlayBuilding*>(node) == place)
                return true;
            // The piles a building leaves by the road.
            for (const auto& entry : node->getRandomResources())
                if (const auto* pile = nodeCast<GOnRoadLocationNode>(entry.get()))
                    if (static_cast<const IPlayBuilding*>(pile) == place)
                        return true;
        }
    return false;
}

bool AutoPlayScreen::clickPlace(GBuildingNode* place) {
    if (!place)
        return false;
    // The click starts what a click there starts: a letter there is taken,
    // a ready feature started, and the place's page opens.
    GBuildingNode* before = m_level->getFocusedBuilding();
    const bool tookLetter = clickOn(place);
    // Where the world runs without the play screen, what the screen does as
    // the page opens is done here (the screen does it itself otherwise).
    if (m_world.ownsLevel())
        (void)openStationPage(m_level->getFocusedBuilding(), before);
    return tookLetter;
}

bool AutoPlayScreen::clickOn(GBuildingNode* place) {
    const std::optional<CVector2di> at = pointReaching(place);
    return at && clickAt(*at);
}

bool AutoPlayScreen::clickAt(CVector2di at) {
    GBuildingNode* place = m_level->findPlaceAt(at.x, at.y);
    if (!place)
        return false;
    // The letter waiting by the place, which the click takes, whatever
    // else it does there.
    int money = -1;
    for (BaseNode* letter : m_level->getLetters()) {
        auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData());
        if (record && record->building == place) {
            money = record->money;
            break;
        }
    }
    const size_t letters = m_level->getLetters().size();
    const CRefHandle<CEventClicked> click(new CEventClicked(place));
    (void)m_level->onClicked(click.get());
    if (money < 0 || m_level->getLetters().size() >= letters)
        return false;
    m_note("collects a letter of " + std::to_string(money) + " at " + nameText(place->getName()));
    ++m_letters;
    m_letterMoney += money;
    return true;
}

void AutoPlayScreen::clickTheTown() {
    const CRefHandle<CEventClicked> click(new CEventClicked(nullptr));
    (void)m_level->onClicked(click.get());
}

bool AutoPlayScreen::giveHeld() {
    AutoPlayTask& task = hands().held();
    const uint64_t now = m_world.getElapsed();
    if (task.letter) {
        // The letter, where it still waits by its building and a press
        // there takes it.
        for (BaseNode* letter : m_level->getLetters()) {
            auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData());
            if (!record || record->building != task.letter)
                continue;
            const std::optional<CVector2di> at = pointOnLetter(letter);
            if (!at) {
                m_note("loses a letter: no click reaches it");
                return false;
            }
            if (m_observer)
                m_observer(hands().landing(now));
            return clickAt(*at);
        }
        m_note("loses a letter: gone");
        return false;
    }
    // The command as the screen lists it now.
    auto* place = nodeCast<GBuildingNode>(task.command.place ? task.command.place->getPlaceNode() : nullptr);
    CArray<GPlayerCommand> listed;
    listOffers(place, listed);
    const GPlayerCommand* offer = findCommand(listed, task.command);
    if (!offer || offer->refusal != GRefusal::None) {
        m_note("loses " + describeCommand(task.command) + (offer ? ": refused now" : ": no longer offered"));
        return false;
    }
    task.command = *offer;
    if (hands().paced())
        m_note("gives " + describeCommand(task.command) + " at its last click");
    if (m_observer)
        m_observer(hands().landing(now));
    bool done = false;
    if (hands().paced() && task.command.kind == GPlayerCommand::Feature) {
        // The click on the building starts it (and takes a letter there).
        (void)clickOn(place);
        done = true;
    } else {
        done = m_gate->give(task.command);
    }
    forgetOffers();
    if (done && task.given)
        task.given();
    return done;
}

void AutoPlayScreen::endHeld(AutoPlayHands::End how) {
    if (hands().holds())
        (void)hands().end(how, m_world.getElapsed());
}
