// The level scene itself: its creation and copies, the binding of its named
// children, what it answers as the level, its drawing, keys and clicks, and
// the walk grid it hands its places and locations to. The level start is in
// GGameLevelSceneStart.cpp, the totals, tick and objectives in
// GGameLevelSceneTick.cpp, the game messages in GGameLevelSceneMessages.cpp.

#include "game/world/GGameLevelScene.h"

#include "engine/content/CProfileManager.h"
#include "engine/content/CProfileParameters.h"
#include "engine/content/ContentType.h"
#include "engine/content/IContentManager.h"
#include "engine/core/CEngine.h"
#include "engine/core/CEvent.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CRect.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/nodes/TextLayout.h"
#include "engine/nodes/TextNode.h"
#include "engine/scene/CEventClickStarted.h"
#include "engine/scene/CEventClicked.h"
#include "engine/scene/CEventFocused.h"
#include "engine/scene/CEventHovered.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/CEventSceneChangeStarted.h"
#include "engine/scene/CEventUnfocused.h"
#include "engine/scene/CEventUnhovered.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/video/CAtlasTexture.h"
#include "engine/video/IGraphicsDriver.h"
#include "game/app/GGameApplication.h"
#include "game/config/GActiveFeature.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GFeatureMessages.h"
#include "game/config/GLevelModifier.h"
#include "game/config/GPlayerProgress.h"
#include "game/config/GRandomEventMessages.h"
#include "game/config/GWorldMessages.h"
#include "game/config/GlobalConfig.h"
#include "game/config/LevelConfiguration.h"
#include "game/config/LevelModifiers.h"
#include "game/config/ObjectsConfiguration.h"
#include "game/config/RandomEvents.h"
#include "game/config/TabsConfiguration.h"
#include "game/nodes/GWeatherParticlesNode.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GGameLevelSceneParts.h"
#include "game/world/GPlayerCommands.h"
#include "game/world/GRailRoadNode.h"
#include "game/world/GRefusal.h"
#include "game/world/GWGridNode.h"
#include "game/world/ILevelParts.h"

#include <algorithm>
#include <cstdint>

using namespace level_parts;

namespace {

// The play screen's top bar covers the field above this line: the signs
// over a place stand below it, and below a railway that runs over the place.
constexpr float kFieldTop = 56.0f;
// Its panels at the bottom cover the field below this line, and it shows
// the field this wide.
constexpr float kFieldBottom = 576.0f;
constexpr float kFieldRight = 1024.0f;

// A place's signs and a thing on the road may share this much of their
// boxes' edges: the signs are round, the thing's box takes in its shadow.
constexpr float kSignsTouch = 4.0f;

float placeTop(const GBuildingNode* place) { return place->getPosition().y - place->getPivotPoint().y; }

bool overlapsPastTouch(const CRect& a, const CRect& b) {
    return a.left + kSignsTouch < b.right && b.left + kSignsTouch < a.right && a.top + kSignsTouch < b.bottom &&
           b.top + kSignsTouch < a.bottom;
}

// Where a building or a thing on the road shows, in the level's frame: its
// template's "LookArea" (its picture and shadow), else its own box.
CRect lookBox(const GBuildingNode* location) {
    static const CName lookArea("LookArea");
    const ControlNode* root = location->getTemplateRoot();
    const BaseNode* area = root ? root->findChild(lookArea, 1) : nullptr;
    float left = location->getPosition().x - location->getPivotPoint().x;
    float top = location->getPosition().y - location->getPivotPoint().y;
    const CVector3d size = area ? area->getBounds() : location->getBounds();
    if (area) {
        left += area->getPosition().x - area->getPivotPoint().x;
        top += area->getPosition().y - area->getPivotPoint().y;
    }
    return CRect(left, top, left + size.x, top + size.y);
}

} // namespace

// ---------------------------------------------------------------------------
// The seams to the world objects the level drives. Each view is asked of a
// node whose type id says it has one; the cast finds the view within the
// node's class.

ILevelLocation* levelLocationOf(BaseNode* node) {
    return node && node->isKindOf(ILevelLocation::TypeId) ? dynamic_cast<ILevelLocation*>(node) : nullptr;
}

ILevelTownHall* levelTownHallOf(BaseNode* node) {
    return node && node->isKindOf(ILevelTownHall::TypeId) ? dynamic_cast<ILevelTownHall*>(node) : nullptr;
}

ILevelTrain* levelTrainOf(BaseNode* node) {
    return node && node->isKindOf(ILevelTrain::TypeId) ? dynamic_cast<ILevelTrain*>(node) : nullptr;
}

const ILevelLocation* levelLocationOf(const BaseNode* node) {
    return node && node->isKindOf(ILevelLocation::TypeId) ? dynamic_cast<const ILevelLocation*>(node) : nullptr;
}

const ILevelTrain* levelTrainOf(const BaseNode* node) {
    return node && node->isKindOf(ILevelTrain::TypeId) ? dynamic_cast<const ILevelTrain*>(node) : nullptr;
}

// ---------------------------------------------------------------------------
// Class

GGameLevelScene::GGameLevelScene(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : SceneNode(contentName, parent, sceneManager) {
    setUpdateInterval(TickInterval);
    m_walkerLayer.reset(new BaseNode(CObjectName(), nullptr, sceneManager));
    m_trainLayer.reset(new BaseNode(CObjectName(), nullptr, sceneManager));
    addChild(m_walkerLayer.get());
    addChild(m_trainLayer.get());
}

GGameLevelScene::~GGameLevelScene() {
    setScheduler(nullptr);
    if (m_buildingsNode)
        m_buildingsNode->removePostHandler(this);
    resumeStoppedScheduler();
    if (m_levelConfiguration)
        m_levelConfiguration->getRandomEvents()->stopAll();
    clearLevelModifiers();
    for (BaseNode* letter : m_letters)
        letter->release();
    m_letters.clear();
    m_levelConfiguration.reset();
    m_objectsConfiguration.reset();
    m_weatherNode.reset();
    m_walkerLayer.reset();
    m_trainLayer.reset();
    if (CSoundCueManager* cues = findSoundCueManager())
        cues->stopGroup(kLevelSoundGroup);
    m_walkGrid.release();
}

BaseNode* GGameLevelScene::create(const CObjectName& name) { return new GGameLevelScene(name, nullptr, nullptr); }

const CStringW& GGameLevelScene::getTypeName() const {
    static const CStringW name(u"GGameLevelScene");
    return name;
}

const CStringW& GGameLevelScene::getClassName() const { return GGameLevelScene::getTypeName(); }

BaseNode* GGameLevelScene::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GGameLevelScene>(parent, sceneManager);
}

bool GGameLevelScene::isOwnChild(const BaseNode* node) const {
    return node && (node == m_walkerLayer.get() || node == m_trainLayer.get() || node == m_weatherNode.get());
}

void GGameLevelScene::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    // The copy keeps the layers it made itself, not copies of the source's
    // (with their walkers and trains).
    const uint32_t firstCopy = getChildren().size();
    SceneNode::copyFrom(source, sceneManager);
    const auto* level = dynamic_cast<const GGameLevelScene*>(source);
    if (!level || level == this)
        return;
    const CArray<BaseNode*>& from = level->getChildren();
    if (getChildren().size() != firstCopy + from.size())
        return;
    CArray<BaseNode*> copies;
    for (uint32_t i = 0; i < from.size(); ++i)
        if (level->isOwnChild(from[i]))
            copies.push_back(getChildren()[firstCopy + i]);
    for (BaseNode* copy : copies)
        static_cast<void>(removeChild(copy));
}

bool GGameLevelScene::writeToXml(CSceneFileWriter& writer) const {
    // The layers and the weather are made by every level scene and have no
    // place in its file. They are marked for the writing only: a node marked
    // when it is added would be left out of the children.
    BaseNode* const own[] = {m_walkerLayer.get(), m_trainLayer.get(), m_weatherNode.get()};
    for (BaseNode* node : own)
        if (node)
            node->setNotSerialised(true);
    const bool written = SceneNode::writeToXml(writer);
    for (BaseNode* node : own)
        if (node)
            node->setNotSerialised(false);
    return written;
}

const CEventHandlerTable& GGameLevelScene::getEventHandlerTable() const { return handlerTable(); }

const CEventHandlerTable& GGameLevelScene::handlerTable() {
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(ControlNode::handlerTable());
        t.add<&GGameLevelScene::onAllChildrenFinished>(CEventNodeStateCompleted::TypeId);
        t.add<&GGameLevelScene::onKeyUp>(CEventKeyUp::TypeId);
        t.add<&GGameLevelScene::onSceneStarted>(CEventSceneChangeStarted::TypeId);
        t.add<&GGameLevelScene::onClickStarted>(CEventClickStarted::TypeId);
        t.add<&GGameLevelScene::onClicked>(CEventClicked::TypeId);
        t.add<&GGameLevelScene::onHovered>(CEventHovered::TypeId);
        t.add<&GGameLevelScene::onUnhovered>(CEventUnhovered::TypeId);
        t.add<&GGameLevelScene::onFocused>(CEventFocused::TypeId);
        t.add<&GGameLevelScene::onUnfocused>(CEventUnfocused::TypeId);
        t.add<&GGameLevelScene::onResourcesProduced>(GResourcesProducedMessage::TypeId);
        t.add<&GGameLevelScene::onWorkersTrained>(GWorkersTrainedMessage::TypeId);
        t.add<&GGameLevelScene::onBuildingCompleted>(GBuildingCompletedMessage::TypeId);
        t.add<&GGameLevelScene::onOnRoadLocationDone>(GOnRoadLocationDoneMessage::TypeId);
        t.add<&GGameLevelScene::onResourceSold>(GResourceSoldMessage::TypeId);
        t.add<&GGameLevelScene::onResourceBought>(GResourceBoughtMessage::TypeId);
        t.add<&GGameLevelScene::onBuildingRepaired>(GBuildingRepairedMessage::TypeId);
        t.add<&GGameLevelScene::onTaskEnded>(GGameMessage::TaskEndedId);
        t.add<&GGameLevelScene::onFeatureActivated>(GFeatureActivatedMessage::TypeId);
        t.add<&GGameLevelScene::onFeatureRecharging>(GFeatureRechargingMessage::TypeId);
        t.add<&GGameLevelScene::onFeatureReady>(GFeatureReadyMessage::TypeId);
        t.add<&GGameLevelScene::onBuildingDestroyed>(GBuildingDestroyedMessage::TypeId);
        t.add<&GGameLevelScene::onBrokenBuildingEvent>(GBrokenBuildingEvent::TypeId);
        t.add<&GGameLevelScene::onDirtyBuildingEvent>(GDirtyBuildingEvent::TypeId);
        t.add<&GGameLevelScene::onLetterEvent>(GLetterEvent::TypeId);
        t.add<&GGameLevelScene::onResourcesEvent>(GResourcesEvent::TypeId);
        t.add<&GGameLevelScene::onPauseRequest>(GPauseRequestMessage::TypeId);
        t.add<&GGameLevelScene::onLevelModifierRequest>(GLevelModifierRequestMessage::TypeId);
        t.add<&GGameLevelScene::onBuildingExistsQuery>(GBuildingExistsQueryMessage::TypeId);
        t.add<&GGameLevelScene::onWeatherEffect>(GWeatherEffectEvent::TypeId);
        t.add<&GGameLevelScene::onUniqueUpgradeDone>(GGameMessage::UniqueUpgradeDoneId);
        t.add<&GGameLevelScene::onUnhandledMessage>(GGameMessage::LastId);
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------------------
// Binding

void GGameLevelScene::onLoaded() {
    SceneNode::onLoaded();
    bindChildren();
}

void GGameLevelScene::bindChildren() {
    m_walkGrid.bind(nodeCast<GWGridNode>(findChild(wgridName(), 0)));
    static_cast<void>(initWalkGrid());

    m_places.clear();
    m_townHall = nullptr;
    if (m_buildingsNode)
        m_buildingsNode->removePostHandler(this);
    m_buildingsNode = nodeCast<ControlNode>(findChild(buildingsName(), 0));
    if (m_buildingsNode) {
        m_buildingsNode->addPostHandler(this);
        for (BaseNode* child : m_buildingsNode->getChildren()) {
            auto* place = nodeCast<GBuildingNode>(child);
            if (!place)
                continue;
            if (!m_townHall && child->isKindOf(ILevelTownHall::TypeId))
                m_townHall = place;
            m_places.push_back(place);
        }
    }

    m_locations.clear();
    m_locationGroups.clear();
    m_groupDecorations.clear();
    m_locationsNode = findChild(locationsName(), 0);
    if (m_locationsNode) {
        for (BaseNode* child : m_locationsNode->getChildren()) {
            if (child->isKindOf(ILevelLocation::TypeId)) {
                if (auto* location = nodeCast<GBuildingNode>(child))
                    m_locations.push_back(location);
                continue;
            }
            // A group of locations waiting for their objectives group. It
            // hands the pointer on to them as the node holding the others
            // does: a plain node's receiver takes no pointer input, and its
            // places would never see the pointer over them or a press.
            child->setVisible(true);
            child->setMask(child->getMask() | CEvent::MaskMouse);
            const CName group = child->getName();
            for (BaseNode* member : child->getChildren()) {
                auto* location = member->isKindOf(ILevelLocation::TypeId) ? nodeCast<GBuildingNode>(member) : nullptr;
                if (location)
                    m_locationGroups[group].push_back(location);
                else
                    m_groupDecorations[group].push_back(member);
            }
        }
    }

    m_railway.bind(findChild(railwaysName(), 0));
    for (GBuildingNode* place : m_places) {
        place->setOnRailway(m_railway.passes(place));
        place->setSignsTop(m_railway.bottomOver(place, kFieldTop));
    }

    m_cargosNode = findChild(cargosName(), 0);
    m_effectsNode = findChild(effectsName(), 0);
    if (!m_effectsNode)
        m_effectsNode = m_cargosNode;

    CEngine* engine = findEngineInstance();
    CProfileManager* profiles = engine ? engine->getProfileManager() : nullptr;
    if (CProfileParameters* player = profiles ? profiles->getActiveProfile() : nullptr)
        m_levelNumber = player->getInt(kProgressLevelIndex) + 1;
}

// ---------------------------------------------------------------------------
// IGameLevel, IWorldLevel

const GLevelModifierValues* GGameLevelScene::getModifierValues() const {
    return m_levelConfiguration ? &m_levelConfiguration->ModifierValues : nullptr;
}

int GGameLevelScene::getTownHallGold() const { return m_townHall ? m_townHall->getGold() : 0; }

CUpdateScheduler* GGameLevelScene::getUpdateScheduler() const {
    if (CUpdateScheduler* scheduler = getScheduler())
        return scheduler;
    if (CUpdateScheduler* scheduler = getSceneScheduler())
        return scheduler;
    return getStateScheduler();
}

const GlobalConfig* GGameLevelScene::getGlobalConfig() const {
    GGameApplication* game = GGameApplication::instance();
    return game ? game->getGlobalConfig() : nullptr;
}

GBuildingNode* GGameLevelScene::getPlace(int index) const {
    return index >= 0 && uint32_t(index) < m_places.size() ? m_places[uint32_t(index)] : nullptr;
}

GBuildingNode* GGameLevelScene::placeOfNode(const BaseNode* node) const {
    if (!node)
        return nullptr;
    for (GBuildingNode* place : m_places)
        if (node == place)
            return place;
    return nullptr;
}

int GGameLevelScene::pathLength(float fromX, float fromY, float toX, float toY) const {
    CArray<CVector2d> points;
    // The search keeps its working arrays in the scene; the level's state
    // does not change.
    auto* self = const_cast<GGameLevelScene*>(this);
    if (!self->findPath(CVector2d(fromX, fromY), CVector2d(toX, toY), points, false))
        return -1;
    return int(points.size());
}

// ---------------------------------------------------------------------------
// Objectives' view

int GGameLevelScene::ObjectiveView::getTownHallResource(CName name) const {
    return m_level.m_townHall ? m_level.m_townHall->getResource(name) : 0;
}

int GGameLevelScene::ObjectiveView::getTownHallWorkers() const {
    // Every worker the town hall owns, at home or out at work: the workers
    // of a goal are hired, not idle.
    const IPlayTownHall* office = m_level.getPlayTownHall();
    return office ? office->getOwnedWorkerCount() : 0;
}

GObjectivePlace GGameLevelScene::ObjectiveView::getPlace(uint32_t index) const {
    GObjectivePlace out;
    const GBuildingNode* place = placeAt(index);
    if (!place)
        return out;
    out.name = place->getName();
    out.visible = place->isVisible();
    out.enabled = place->isEnabled();
    out.reachable = place->isReachable();
    out.hasRequiredServices = place->hasRequiredServices();
    out.taskKind = place->getTaskKind();
    out.damageState = place->getDamageState();
    out.current = place->getType();
    out.previous = place->getPreviousType();
    out.incomeBonus = float(place->getIncomeBonusPercent());
    return out;
}

int GGameLevelScene::ObjectiveView::getServedGuests(uint32_t index) const {
    const GBuildingNode* place = placeAt(index);
    return place && place->getType() ? place->getServedGuestsCount(place->getType()) : 0;
}

// ---------------------------------------------------------------------------
// Rendering and keys

void GGameLevelScene::registerForRendering(CArray<CRenderItem>& list) {
    ControlNode::registerForRendering(list);
    if (m_debugOverlay && isVisible())
        list.push_back(CRenderItem{this, 0, OverlayDepth});
}

void GGameLevelScene::render(IGraphicsDriver* driver, const CRect* clip) {
    ControlNode::render(driver, clip);
    if (m_debugOverlay && driver)
        drawOverlay(driver);
}

void GGameLevelScene::drawOverlay(IGraphicsDriver* driver) {
    const CMat4& world = getAbsoluteTransformation();
    m_walkGrid.drawOverlay(driver, world[12], world[13]);
}

bool GGameLevelScene::onAllChildrenFinished(CEventNodeStateCompleted* event) {
    if (ControlNode::onAllChildrenFinished(event))
        return true;
    return routeToParent(HandleThenParent, event);
}

bool GGameLevelScene::onKeyUp(CEventKeyUp* event) {
    if (SceneNode::onKeyUp(event))
        return true;
    if (!GGameApplication::isDeveloperMode() || event->getKeyCode() != CEventKey::KeyF1)
        return false;
    m_debugOverlay = !m_debugOverlay;
    return true;
}

// ---------------------------------------------------------------------------
// Node events

bool GGameLevelScene::onSceneStarted(CEventSceneChangeStarted* event) {
    if (event->getToScene() != this) {
        if (event->getFromScene() == this) {
            setScheduler(nullptr);
            resumeStoppedScheduler();
        }
        return false;
    }
    CUpdateScheduler* scheduler = getSceneScheduler();
    if (!scheduler)
        scheduler = getStateScheduler();
    if (scheduler != getScheduler())
        setScheduler(scheduler);
    recalculate();
    if (!m_weatherNode)
        createWeatherNode();
    return true;
}

bool GGameLevelScene::weatherFiles(int setting, const char*& configuration, const char16_t*& texture) {
    if (setting == 3) {
        configuration = "levels/common/Effects/Snow.xml";
        texture = u"particles/Snow.png";
        return true;
    }
    if (setting == 0) {
        configuration = "levels/common/Effects/Rain.xml";
        texture = u"particles/Rain.png";
        return true;
    }
    configuration = nullptr;
    texture = nullptr;
    return false;
}

void GGameLevelScene::createWeatherNode() {
    m_weatherNode.reset(new GWeatherParticlesNode(getContentName(), nullptr, getSceneManager<BaseNode>()));
    addChild(m_weatherNode.get());
    m_weatherNode->setPosition(CVector3d(0.0f, 0.0f, WeatherDepth));
    m_weatherNode->setEnabled(false);
    const GlobalConfig* global = getGlobalConfig();
    const int setting = global ? global->levelSettingIndex(m_levelNumber) : 0;
    const char* configuration = nullptr;
    const char16_t* texture = nullptr;
    if (weatherFiles(setting, configuration, texture))
        m_weatherNode->setConfigurationFilename(CString(configuration));
    IContentManager* content = getContentName().owner();
    if (texture && content) {
        IContent* loaded = content->load(ContentTypeAtlasTexture, CStringW(texture), false);
        // The content manager hands content back by its base; a damaged file may give another kind.
        if (auto* atlas = dynamic_cast<CAtlasTexture*>(loaded))
            m_weatherNode->setAtlasTexture(atlas);
        if (loaded)
            loaded->release();
    }
}

bool GGameLevelScene::onClicked(CEventClicked* event) {
    if (m_randomEventsPaused)
        setRandomEventsPaused(false);
    BaseNode* clicked = event->getControl();
    if (clicked && clicked->isKindOf(ILevelLocation::TypeId))
        return false;
    GBuildingNode* building = placeOfNode(clicked);
    if (!building) {
        if (clicked == this) {
            if (GBuildingNode* focused = getFocusedBuilding())
                focused->setFocused(false);
            m_previousSelected = m_selected;
            m_selected = nullptr;
            postBuildingChanged(nullptr, m_previousSelected);
        }
        return false;
    }
    bool collected = false;
    for (uint32_t i = 0; i < m_letters.size(); ++i) {
        // A letter carries its record as user data, which a scene file may set to anything.
        auto* record = dynamic_cast<GLetterRecord*>(m_letters[i]->getUserData());
        if (!record || record->building != building)
            continue;
        payTownHall(moneyName(), record->money);
        recalculate();
        endLetter(i, disappearHitState());
        playCue(objFoundCue(), false);
        collected = true;
        break;
    }
    // A click on a building starts the feature its list offers there.
    if (IPlayTownHall* gate = getPlayTownHall()) {
        CArray<GPlayerCommand> offered;
        gate->listCommandsAt(building, offered);
        for (const GPlayerCommand& command : offered)
            if (command.kind == GPlayerCommand::Feature && command.refusal == GRefusal::None)
                static_cast<void>(gate->give(command));
    }
    if (!collected)
        focusBuilding(building);
    return true;
}

void GGameLevelScene::focusBuilding(GBuildingNode* building) {
    if (!building)
        return;
    m_previousSelected = m_selected;
    m_selected = building;
    postBuildingChanged(building, m_previousSelected);
    if (building->isFocused())
        setNodeState(building, jumpState());
    else
        building->setFocused(true);
}

// ---------------------------------------------------------------------------
// Walk grid

bool GGameLevelScene::initWalkGrid() { return m_walkGrid.init(); }

bool GGameLevelScene::findPath(const CVector2d& from, const CVector2d& to, CArray<CVector2d>& points, bool straighten) {
    return m_walkGrid.findPath(from, to, points, straighten);
}

int GGameLevelScene::pathExists(const CVector2d& from, const CVector2d& to) { return m_walkGrid.pathExists(from, to); }

void GGameLevelScene::rebuildWalkGrid() {
    if (!m_walkGrid.hasGrid())
        return;
    m_walkGrid.rebuildCosts(m_locations);
    for (GBuildingNode* location : m_locations) {
        ILevelLocation* part = levelLocationOf(location);
        if (!part)
            continue;
        part->refreshReachability();
        part->setFirstOnRoad(part->isLocationReachable());
    }
    for (GBuildingNode* place : m_places) {
        place->updateReachability();
        const GBuildingConfig* type = place->getType();
        const bool services = !type || type->RequiredServeAreas.empty() ||
                              place->isRequiredServiceProvided(place->getPlaceNumber(), type);
        place->setRequiredServices(services);
        if (!services && place->getTaskKind() != GBuildingNode::TaskNone)
            static_cast<void>(place->cancelTask());
        for (const auto& entry : place->getRandomResources()) {
            ILevelLocation* pile = levelLocationOf(nodeOf(entry));
            if (!pile)
                continue;
            pile->refreshReachability();
            if (pile->isLocationReachable()) {
                pile->setImpending(false);
                pile->setFirstOnRoad(true);
            } else {
                pile->setFirstOnRoad(false);
            }
        }
    }
    placeSignsClearOfTheRoads();
    refreshHoverStates();
}

void GGameLevelScene::placeSignsClearOfTheRoads() {
    CArray<CRect> things;
    for (const GBuildingNode* location : m_locations) {
        const ILevelLocation* part = levelLocationOf(location);
        if (part && part->getWorkState() != ILevelLocation::Done && location->isVisible())
            things.push_back(lookBox(location));
    }
    // Nor do they stand over another place's stars and plates: a letter,
    // the highest sign, would reach the "+N %" of the house above.
    CArray<CRect> stacks;
    for (const GBuildingNode* place : m_places)
        stacks.push_back(place->stackArea());
    for (uint32_t index = 0; index < m_places.size(); ++index) {
        GBuildingNode* place = m_places[index];
        float top = m_railway.bottomOver(place, kFieldTop);
        if (place != m_townHall && place->isVisible() && !place->isReachable())
            top = std::max(top, place->getPosition().y - place->getPivotPoint().y);
        // Each thing the signs would meet sends them under it; lower down
        // they may meet another.
        for (bool lowered = true; lowered;) {
            lowered = false;
            const CRect area = place->signsArea(top);
            for (const CRect& thing : things) {
                if (thing.bottom > top && overlapsPastTouch(area, thing)) {
                    top = thing.bottom;
                    lowered = true;
                }
            }
            for (uint32_t other = 0; other < stacks.size(); ++other) {
                const CRect& stack = stacks[other];
                // Only a stack above the place's own top stands in its way.
                if (other != index && stack.bottom > top && stack.bottom <= placeTop(place) &&
                    overlapsPastTouch(area, stack)) {
                    top = stack.bottom;
                    lowered = true;
                }
            }
        }
        // Nor may they come down onto a railway that runs under the place:
        // there they stop, as low as they fit.
        const float floor = m_railway.topUnder(place, 1e9f);
        const float highest = m_railway.bottomOver(place, kFieldTop);
        if (top > highest && place->signsBottom(top) > floor) {
            // As low as the signs still fit, to a tenth of a unit.
            float fits = highest;
            for (int step = 0; step < 40 && top - fits > 0.1f; ++step) {
                const float middle = fits + (top - fits) * 0.5f;
                (place->signsBottom(middle) > floor ? top : fits) = middle;
            }
            top = fits;
        }
        if (top == place->getSignsTop())
            continue;
        place->setSignsTop(top);
    }
    // The letters waiting over the places move with their signs, each clear
    // of the others.
    for (BaseNode* letter : m_letters)
        if (auto* record = dynamic_cast<GLetterRecord*>(letter->getUserData()); record && record->building)
            placeLetter(letter, record->building);
}

namespace {

// Where a place or a railway strip stands in the level's frame: they lie in
// holders at the level's origin.
CRect boxOf(const BaseNode* node) {
    const float left = node->getPosition().x - node->getPivotPoint().x;
    const float top = node->getPosition().y - node->getPivotPoint().y;
    return CRect(left, top, left + node->getBounds().x, top + node->getBounds().y);
}

// How much of `a` and `b` lies on both, past the rim they may share.
float sharedArea(const CRect& a, const CRect& b) {
    const float width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const float height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > kSignsTouch && height > kSignsTouch ? width * height : 0.0f;
}

// A letter at the left of its house is its own mirror image: each part
// stands as far from the letter's left edge as it stood from its right,
// and the sum keeps to its left edge.
void mirrorLetter(BaseNode* letter) {
    const float width = letter->getBounds().x;
    for (BaseNode* part : letter->getChildren()) {
        CVector3d at = part->getPosition();
        at.x = width - at.x - part->getBounds().x;
        part->setPosition(at);
        if (auto* words = nodeCast<TextNode>(part)) {
            const int32_t align = words->getTextHAlign();
            if (align == TextLayout::AlignRight)
                words->setTextHAlign(TextLayout::AlignLeft);
            else if (align == TextLayout::AlignLeft)
                words->setTextHAlign(TextLayout::AlignRight);
        }
    }
}

// The boxes of what `letter` draws at rest (each part it shows), in its own
// frame, drawn mirrored or not: its parts stand mirrored now when
// `mirroredNow`.
CArray<CRect> letterParts(const BaseNode* letter, bool mirroredNow, bool mirrored) {
    const float width = letter->getBounds().x;
    CArray<CRect> parts;
    for (const BaseNode* part : letter->getChildren()) {
        if (!part->isVisible() || part->getTintColor().alpha() == 0)
            continue;
        float left = part->getPosition().x - part->getPivotPoint().x;
        const float top = part->getPosition().y - part->getPivotPoint().y;
        const CVector3d& size = part->getBounds();
        if (mirroredNow != mirrored)
            left = width - left - size.x;
        parts.push_back(CRect(left, top, left + size.x, top + size.y));
    }
    return parts;
}

// `parts` moved by (`x`, `y`).
CArray<CRect> moved(const CArray<CRect>& parts, float x, float y) {
    CArray<CRect> out;
    for (const CRect& part : parts)
        out.push_back(CRect(part.left + x, part.top + y, part.right + x, part.bottom + y));
    return out;
}

// Where `letter` at `place` draws its parts now, in the level's frame.
CArray<CRect> letterBoxes(const BaseNode* letter, const GBuildingNode* place, bool mirroredNow) {
    const CRect house = boxOf(place);
    return moved(letterParts(letter, mirroredNow, mirroredNow),
                 house.left + letter->getPosition().x - letter->getPivotPoint().x,
                 house.top + letter->getPosition().y - letter->getPivotPoint().y);
}

} // namespace

void GGameLevelScene::placeLetter(BaseNode* letter, GBuildingNode* place) {
    auto* record = letter ? dynamic_cast<GLetterRecord*>(letter->getUserData()) : nullptr;
    if (!record || !place)
        return;
    // What the letter leaves in sight: its house's stars, plates and signs;
    // the other places, what they show and the letters at them; the things
    // on the roads, the railways, and the field's edges under the play
    // screen's bars.
    CArray<CRect> clear;
    place->collectShownSigns(clear);
    for (const GBuildingNode* other : m_places) {
        if (other == place || !other->isVisible())
            continue;
        clear.push_back(boxOf(other));
        clear.push_back(lookBox(other));
        other->collectShownSigns(clear);
    }
    for (const BaseNode* other : m_letters)
        if (auto* theirs = dynamic_cast<GLetterRecord*>(other->getUserData());
            other != letter && theirs && theirs->building && theirs->building != place)
            for (const CRect& part : letterBoxes(other, theirs->building, theirs->onTheLeft))
                clear.push_back(part);
    for (const GBuildingNode* location : m_locations) {
        const ILevelLocation* part = levelLocationOf(location);
        if (part && part->getWorkState() != ILevelLocation::Done && location->isVisible())
            clear.push_back(lookBox(location));
    }
    for (const GRailRoadNode* strip : m_railway.getStrips())
        if (strip->isVisible())
            clear.push_back(boxOf(strip));
    auto covered = [&](const CArray<CRect>& parts) {
        float area = 0.0f;
        for (const CRect& box : parts) {
            for (const CRect& thing : clear)
                area += sharedArea(box, thing);
            // What reaches under the bars or off the field's sides is hidden.
            const float outside = std::max(0.0f, kFieldTop - box.top) + std::max(0.0f, box.bottom - kFieldBottom);
            area += outside * box.width();
            area += (std::max(0.0f, -box.left) + std::max(0.0f, box.right - kFieldRight)) * box.height();
        }
        return area;
    };
    // At the house's right, as the template puts it, come down as far as the
    // house's plates come down; else at its left, mirrored; else a little
    // higher or lower on either side; where each would hide something, the
    // first of them that hides least.
    const CRect house = boxOf(place);
    const CVector3d& at = letter->getPosition();
    const float width = letter->getBounds().x;
    const float top = house.top + at.y + place->platesDrop();
    const float rightEdge = house.left + at.x;
    const float leftEdge = house.right - at.x - width;
    constexpr float kSteps[] = {0.0f, -16.0f, 16.0f, -32.0f, -48.0f, -64.0f, -80.0f, -96.0f};
    float best = -1.0f;
    CVector2d chosen;
    bool toTheLeft = false;
    for (const float step : kSteps) {
        for (const bool left : {false, true}) {
            const float x = left ? leftEdge : rightEdge;
            const float area = covered(moved(letterParts(letter, record->onTheLeft, left), x, top + step));
            if (best < 0.0f || area < best) {
                best = area;
                chosen = CVector2d(x, top + step);
                toTheLeft = left;
            }
        }
        if (best == 0.0f)
            break;
    }
    if (toTheLeft != record->onTheLeft) {
        mirrorLetter(letter);
        record->onTheLeft = toTheLeft;
    }
    letter->setPivotPoint(CVector2d(house.left + at.x - chosen.x, house.top + at.y - chosen.y));
}

void GGameLevelScene::setObstacleCost(uint8_t value, const BaseNode* except) {
    m_walkGrid.setObstacleCost(value, m_locations, except);
    for (GBuildingNode* place : m_places)
        for (const auto& entry : place->getRandomResources())
            if (ILevelLocation* pile = levelLocationOf(nodeOf(entry)))
                pile->refreshReachability();
}

CArray<GBuildingNode*> GGameLevelScene::findBlockingLocations(GBuildingNode* building) {
    CVector2d start;
    if (const ILevelTownHall* townHall = levelTownHallOf(m_townHall))
        start = townHall->getWorkerPoint();
    else if (m_townHall)
        start = m_townHall->getArrivalPoint();
    return m_walkGrid.findBlockingLocations(start, building, m_locations);
}
