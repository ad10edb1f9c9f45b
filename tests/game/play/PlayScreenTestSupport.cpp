#include "tests/game/play/PlayScreenTestSupport.h"

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/core/CEngine.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/world/GTownHallOperations.h"

#include <algorithm>

using namespace sceneflow;

// Returns 0 only when no town hall is set; PlayLevel's constructor points the view at its own town
// hall.
int ObjectivesView::getTownHallResource(CName name) const { return townHall ? townHall->getResource(name) : 0; }

PlayLevel::PlayLevel()
    : SceneNode(CObjectName(), nullptr, nullptr), configuration(new LevelConfiguration),
      objects(new ObjectsConfiguration), townHall(new GBuildingNode(CObjectName(), nullptr, nullptr)) {
    // Binds the town hall to this level, as readConfiguration does again, so that it keeps this
    // level's configuration.
    townHall->setLevelScene(this);
    // The view holds a plain pointer; the level's own handle keeps that town hall alive for as
    // long as the view is used.
    view.townHall = townHall.get();
}

GBuildingNode* PlayLevel::getPlace(int index) const {
    // Any out-of-range index, negative ones included, gives null; with 3 places, index 3 returns
    // null.
    return index >= 0 && index < int(places.size()) ? places[size_t(index)].get() : nullptr;
}

int PlayTownHall::getOrderTimeLeft() const { return m_level.orderTimeLeft; }

int PlayTownHall::getOwnedWorkerCount() const { return m_level.freeWorkers; }

GRefusal PlayTownHall::levelRefusalOf(CName building) const { return levelRefusal(&m_level, building); }

GRefusal PlayTownHall::destroyLevelRefusal() const { return ::destroyLevelRefusal(&m_level); }

GRefusal PlayTownHall::uniqueUpgradeLevelRefusal(CName upgradeType) const {
    return ::uniqueUpgradeLevelRefusal(&m_level, upgradeType);
}

GRefusal PlayTownHall::siteRefusalAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    return siteRefusal(place ? nodeCast<GBuildingNode>(place->getPlaceNode()) : nullptr, type);
}

// Workers and Guests come from the level's test-set counts, any other resource from the town
// hall's store; the result never goes below zero: with freeWorkers 10, asking 15 gives 5 and
// asking 8 gives 0.
int PlayTownHall::getShortfall(CName resource, int amount) const {
    const int have = resource == CName("Workers")  ? m_level.freeWorkers
                     : resource == CName("Guests") ? m_level.guests
                                                   : m_level.townHall->getResource(resource);
    return std::max(amount - have, 0);
}

void PlayTownHall::listCommandsAt(IPlayBuilding* place, CArray<GPlayerCommand>& out) const {
    // The source is rebuilt on each call. Its lambdas capture this, so they read the level's
    // current fields while offeredCommands builds the list.
    GCommandSource source;
    source.objects = m_level.objects.get();
    source.tabs = m_level.tabs.get();
    source.configuration = m_level.configuration.get();
    source.modifiers = &m_level.configuration->ModifierValues;
    source.townHall = m_level.townHall.get();
    // Lists a unique upgrade only where the level raises no refusal for it.
    source.uniqueShown = [this](CName upgradeType) {
        return ::uniqueUpgradeLevelRefusal(&m_level, upgradeType) == GRefusal::None;
    };
    source.answer = [this](const GPlayerCommand& command) { return answerTo(command); };
    offeredCommands(source, place, out);
}

// Rebuilds the place's list and looks up the command in it. A command the world does not offer
// there is NotOffered before any test answer applies.
GRefusal PlayTownHall::commandRefusalOf(const GPlayerCommand& command) const {
    CArray<GPlayerCommand> listed;
    listCommandsAt(command.place, listed);
    const GPlayerCommand* found = findCommand(listed, command);
    return found ? found->refusal : GRefusal::NotOffered;
}

void PlayTownHall::addToStore(CName resource, int amount) { m_level.townHall->addResource(resource, amount); }

GRefusal PlayTownHall::answerTo(const GPlayerCommand& command) const {
    const IPlayBuilding* place = command.place;
    switch (command.kind) {
    case GPlayerCommand::Build: {
        const GRefusal refusal = answer(command.type);
        // NoLicence is reported only when nothing else refuses, so a Money refusal takes
        // precedence over a missing licence.
        return refusal == GRefusal::None && command.noLicence ? GRefusal::NoLicence : refusal;
    }
    case GPlayerCommand::LevelUp:
        // Passes the target type, so the level's unaffordable list applies to level-ups as well.
        return answerAt(place, command.type);
    case GPlayerCommand::UniqueUpgrade:
        // Only an upgrade made for the building's type can be given.
        if (!place || !place->getType() ||
            !m_level.objects->findUniqUpgrade(command.upgradeType, place->getType()->Name))
            return GRefusal::Unavailable;
        return answerAt(place, nullptr);
    case GPlayerCommand::Destroy:
        // The level's leave to pull down comes first, as the world has it.
        if (::destroyLevelRefusal(&m_level) != GRefusal::None)
            return GRefusal::NotInLevel;
        return answerAt(place, nullptr);
    case GPlayerCommand::Cancel:
        // The world's own cancel rule on the place node decides; a null place passes null.
        return cancelRefusal(place ? nodeCast<GBuildingNode>(place->getPlaceNode()) : nullptr);
    case GPlayerCommand::Hire:
        return hireAnswer(command.offer);
    case GPlayerCommand::Trade:
        return tradeAnswer(command.train, command.index);
    default:
        return answerAt(place, nullptr);
    }
}

GRefusal PlayTownHall::hireAnswer(const GWorkerOffer* offer) const {
    // A set hireRefusal wins; a null offer returns hireRefusal, which is None when unset.
    if (m_level.hireRefusal != GRefusal::None || !offer)
        return m_level.hireRefusal;
    // The world's rules on the stand-in town hall's stock.
    const GBuildingNode& townHall = *m_level.townHall;
    GHireStock stock;
    stock.orderTimeLeft = m_level.orderTimeLeft;
    // Owned and free workers both take the town hall's worker count.
    stock.ownedWorkers = townHall.getWorkersCount();
    stock.freeWorkers = townHall.getWorkersCount();
    stock.workersLimit = townHall.getWorkersLimit();
    stock.money = townHall.getMoney();
    const GRefusal refusal = ::hireRefusal(stock, offer, &m_level.configuration->ModifierValues);
    // Once the world's rules allow the hire, the general answer decides with no type, so the
    // unaffordable list never refuses a hire.
    return refusal != GRefusal::None ? refusal : answer(nullptr);
}

int PlayTownHall::getHireGuests(const GWorkerOffer* offer) const {
    // Counts guests for the workers after the hire: 4 workers and an offer of 3 ask for the guests
    // of 7.
    return offer ? m_level.townHall->getGuestsForWorkers(m_level.townHall->getWorkersCount() + offer->Count) : 0;
}

void PlayTownHall::getProductionFigures(const GProduceItemConfig* item, GResourceMap& cost, GResourceMap& yield) const {
    productionCost(&m_level, item, cost);
    productionYield(&m_level, item, yield);
}

GRefusal PlayTownHall::tradeAnswer(const BaseNode* train, int index) const {
    // A train that is not an IPlayTrain gives null here, so the test's answer is skipped.
    const auto* offers = dynamic_cast<const IPlayTrain*>(train);
    GTrainOffer offer;
    // The test's tradeAnswer is used only when it is set and the train has an offer at index;
    // otherwise the world's tradeRefusal decides.
    if (m_level.tradeAnswer && offers && offers->getTrainOffer(index, offer))
        return m_level.tradeAnswer(offer);
    // The world's rules on the stand-in town hall's stock.
    const GRefusal refusal = ::tradeRefusal(*m_level.townHall, train, index);
    return refusal != GRefusal::None ? refusal : answer(nullptr);
}

GRefusal PlayTownHall::answerAt(const IPlayBuilding* place, const GBuildingConfig* type) const {
    // Unreachable is reported only when no level refusal is set, so a set refusal wins. A null
    // place skips the reachability check.
    if (m_level.refusal == GRefusal::None && place && !place->isReachable())
        return GRefusal::Unreachable;
    return answer(type);
}

GRefusal PlayTownHall::answer(const GBuildingConfig* type) const {
    if (m_level.refusal != GRefusal::None)
        return m_level.refusal;
    // Only a non-null type can be "dear". With unaffordable holding "Farm", a Farm gets Money and
    // other types get None while affordable is true.
    const bool dear = type && std::find(m_level.unaffordable.begin(), m_level.unaffordable.end(), type->Name) !=
                                  m_level.unaffordable.end();
    return m_level.affordable && !dear ? GRefusal::None : GRefusal::Money;
}

bool StandingTrain::hasTrainOffers(bool sale) const {
    return std::any_of(offers.begin(), offers.end(), [&](const Offer& o) { return o.sale == sale; });
}

bool StandingTrain::getTrainOffer(int index, Offer& offer) const {
    // Out of range returns false and leaves offer unchanged.
    if (index < 0 || index >= int(offers.size()))
        return false;
    offer = offers[size_t(index)];
    return true;
}

bool PlayLevel::getStationArrival(const IPlayBuilding* station, float& fraction) const {
    if (!withRailway || !station)
        return false;
    // fraction is written only on success; callers must ignore it when the call returns false.
    fraction = stationArrivalFraction(stationArrivalOf(*station, railway));
    return true;
}

IPlayBuilding* PlayLevel::getOnRoadLocation(int index) const {
    return index >= 0 && index < int(locations.size()) ? locations[size_t(index)].node.get() : nullptr;
}

int PlayLevel::getOnRoadLocationState(const IPlayBuilding* location) const {
    // Returns the first matching entry's state, or 0 for a node the list does not hold.
    for (const Location& l : locations)
        if (l.node.get() == location)
            return l.state;
    return 0;
}

void PlayLevel::setOnRoadLocationImpending(IPlayBuilding* location, bool on) {
    // Marks every entry holding that node, not only the first.
    for (Location& l : locations)
        if (l.node.get() == location)
            l.impending = on;
}

void PlayLevel::removeOnRoadLocation(const BaseNode* location) {
    // Removes every entry with that node, releasing the list's handles to it.
    std::erase_if(locations, [&](const Location& l) { return l.node.get() == location; });
}

void PlayLevel::findBlockingLocations(const IPlayBuilding*, CArray<IPlayBuilding*>& out) const {
    // The place argument is ignored; every blocking location is listed.
    for (const Location& l : locations)
        if (l.blocks)
            out.push_back(l.node.get());
}

void PlayLevel::addObjects(std::string_view xml) {
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
    // A failed read is recorded, but the test keeps running.
    EXPECT_TRUE(objects->readFromXml(*reader));
}

void PlayLevel::readConfiguration(std::string_view xml) {
    // The old configuration is replaced, so the places and the town hall are bound again below to
    // keep the new one.
    configuration = CRefHandle<LevelConfiguration>(new LevelConfiguration);
    CRefHandle<CXmlStreamReader> reader(new CXmlStreamReader(xml.data(), xml.size()));
    configuration->readFromXml(*reader);
    // The places and the town hall keep the level's configuration.
    townHall->setLevelScene(this);
    for (const auto& place : places)
        place->setLevelScene(this);
}

GBuildingNode* PlayLevel::addPlace(const char* type) {
    CRefHandle<GBuildingNode> place(new GBuildingNode(CObjectName(), nullptr, nullptr));
    place->setLevelScene(this);
    // Numbers the place by its index before it is added, so getPlace(n) returns the place numbered
    // n.
    place->setPlaceNumber(int(places.size()));
    place->setReachable(true);
    place->setRequiredServices(true);
    GBuildingConfig* record = objects->findBuilding(CName(type));
    // EXPECT_NE does not stop the test; an unknown name passes a null record to setType.
    EXPECT_NE(record, nullptr) << type;
    place->setType(record, false, false);
    places.push_back(place);
    return place.get();
}

void PlayScreenTest::SetUp() {
    SceneFlowTest::SetUp();
    m_level = CRefHandle<PlayLevel>(new PlayLevel);
}

void PlayScreenTest::TearDown() {
    // Held content and the play scene are released before the base teardown ends the game.
    m_held.clear();
    m_play = nullptr;
    m_level = nullptr;
    SceneFlowTest::TearDown();
    // Whatever the test played, the game took its engine with it: a next
    // game must not find this one's sounds, scenes or settings.
    EXPECT_EQ(findEngineInstance(), nullptr) << "the game's engine outlived the game";
    // Clears a leftover engine after recording the failure, so the next test starts without it.
    if (findEngineInstance())
        setEngineInstance(nullptr);
}

void PlayScreenTest::startGame(bool nullVideo) {
    writeStartScenes();
    write("logos/Logos.xml", R"(<Logos><Logo Image="logos/A.png" Time="600000"/></Logos>)");
    writePicture("logos/A.png", 4, 4);
    const std::filesystem::path data = kSourceFolder / "tests/game/play/data";
    // Copies the scene files from the source tree's test data into the test folder.
    for (const char* name : {"GamePlayScene.mscn", "PlayTemplates.mscn"}) {
        const std::vector<uint8_t> bytes = readAllBytes(data / name);
        write(std::string("scenes/") + name, std::string(bytes.begin(), bytes.end()));
    }
    // The HUD's texts use the game's own font.
    for (const char* name : {"Text.mfnt", "Text.png"}) {
        const std::vector<uint8_t> bytes = readAllBytes(kSourceFolder / "assets/fonts" / name);
        m_dir.write(std::string("assets/fonts/") + name, bytes);
    }
    // Each ASSERT below returns from startGame on failure, leaving the game part-started.
    GGameApplication* game = start(nullVideo);
    ASSERT_TRUE(game->init(CStringW()));
    ASSERT_TRUE(runSteps(5));
    game->registerGameClasses();
    CProfileManager* profiles = game->getEngine()->getProfileManager();
    // Reuses "Ann" when the profile already exists, as after restartGame, and adds it otherwise.
    ASSERT_TRUE(profiles->findProfile(CStringW(u"Ann")) || profiles->addProfile(CStringW(u"Ann")));
    ASSERT_TRUE(profiles->setActiveProfile(0));

    CContentManager* content = game->getContentManager();
    // m_held keeps the loaded content alive. The templates are set on the scene manager before the
    // play scene is loaded.
    m_held.emplace_back(content->load(ContentTypeSceneNode, CStringW(u"scenes/PlayTemplates.mscn"), false));
    auto* templates = nodeCast<TemplateCollectionNode>(dynamic_cast<BaseNode*>(m_held.back().get()));
    ASSERT_NE(templates, nullptr);
    game->getSceneManager()->setTemplateCollection(templates);
    m_held.emplace_back(content->load(ContentTypeSceneNode, CStringW(u"scenes/GamePlayScene.mscn"), false));
    m_play = nodeCast<GGamePlayScene>(dynamic_cast<BaseNode*>(m_held.back().get()));
    ASSERT_NE(m_play, nullptr);
    ASSERT_TRUE(game->getSceneManager()->setScene(m_play));
    ASSERT_TRUE(runSteps(5));
    // The level is bound only after the play scene is set and has run five steps.
    ASSERT_TRUE(m_play->bindLevel(m_level.get()));
}

void PlayScreenTest::restartGame() {
    m_held.clear();
    m_play = nullptr;
    // Releases the game only after the held content and the play scene are dropped. The new level
    // carries no state from the last game.
    m_game->release();
    m_game = nullptr;
    m_level = CRefHandle<PlayLevel>(new PlayLevel);
    startGame();
}

bool PlayScreenTest::addFakeCue(FakeSound::Board& board, const char* name, int32_t group, int id) {
    CRefHandle<SoundCue> cue(new SoundCue(CName(name)));
    cue->setGroup(group);
    CRefHandle<FakeSound> sound(new FakeSound(&board, id));
    cue->addVariant(sound.get());
    // Returns whether the cue manager accepted the cue.
    return m_game->getEngine()->getSoundCueManager()->addCue(cue.get());
}

CProfileParameters* PlayScreenTest::player() const {
    return m_game->getEngine()->getProfileManager()->getActiveProfile();
}
