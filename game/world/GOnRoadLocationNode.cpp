/*
 * Runs one clearable place by the road through its life, from file settings to the end of its
 * work. Properties fill the node's store and the cost overrides, and the bag writer saves only
 * values that differ from their defaults. applyTemplate binds the progress bar and collects the
 * unwalkable rectangles that setCellCosts stamps into the walk grid. A click reaches startWork or
 * startTakeMaterials, which the town hall must accept, and update then moves m_workState through
 * the walker, working and guide states. onWorkerArrived hands the store to the walkers, and
 * finishWork adds workers, posts the done message and settles the sound.
 */
#include "game/world/GOnRoadLocationNode.h"

#include "engine/core/CEngine.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CInternedName.h"
#include "engine/core/CLog.h"
#include "engine/core/CString.h"
#include "engine/core/CVector2di.h"
#include "engine/core/ICursorControl.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyDataStringW.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/KeyFrame.h"
#include "engine/scene/PropertyValues.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/config/GGameMessage.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GProgressBarWithSignNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/GPathFinder.h"
#include "game/world/IBuildingWalker.h"
#include "game/world/IWorkerDispatch.h"
#include "game/world/IWorldLevel.h"

#include <utility>

// The state helpers the buildings' parts use, not copies of them.
using building_parts::appearState;
using building_parts::applyState;
using building_parts::normalState;

namespace {

// The store of `node` when it is a walker (what it carries), else null.
GObjectNode* walkerStoreOf(BaseNode* node) {
    // buildingWalkerOf yields null for a node that is no walker, so every caller of this helper
    // must handle a null store.
    IBuildingWalker* walker = buildingWalkerOf(node);
    return walker ? walker->getStore() : nullptr;
}

// The fade length passed to stop() whenever the kept cue is dropped, either because playSound
// switches cues or because finishWork ends the sound.
constexpr int32_t kLocationSoundFadeOutMs = 300;

// The constructor seeds m_buildingStateName and m_builtStateName from these defaults, readName
// falls back to them, and writeProperties leaves a name out when it equals them.
CName buildingState() { return internedName<"Building">(); }
CName builtState() { return internedName<"Built">(); }
// The child names, state names and cue names looked up in the template; each is interned, so
// comparisons such as the one against m_lastHoverState are plain name equality.
CName progressBarName() { return internedName<"ProgressBar">(); }
CName unwalkableRectName() { return internedName<"UnwalkableRect">(); }
CName firstOnRoadOffState() { return internedName<"FirstOnRoadOff">(); }
CName impendingOffState() { return internedName<"ImpendingOff">(); }
CName disableHoverState() { return internedName<"DisableHover">(); }
CName normalHoverState() { return internedName<"NormalHover">(); }
CName normalKillHoverState() { return internedName<"NormalKillHover">(); }
CName buttonClickCue() { return internedName<"ButtonClick">(); }
CName buttonMissedCue() { return internedName<"ButtonMissed">(); }
CName selectedState() { return internedName<"Selected">(); }
CName impendingState() { return internedName<"Impending">(); }
CName firstOnRoadState() { return internedName<"FirstOnRoad">(); }
CName hitAreaName() { return internedName<"HitArea">(); }

// The grid row or column of a scene coordinate, cut toward zero as the
// level's cell mapping does.
int32_t cellIndex(float offset, float size) { return size > 0.0f ? int32_t(offset / size) : 0; }

} // namespace

// Example: u"Axe; ;Axe;Rope" gives Axe, Axe, Rope. The blank piece trims to nothing and is
// dropped, and the duplicate stays so that getBuildCost can count it.
CArray<CName> splitNames(const CStringW& text) {
    CArray<CName> names;
    for (CString& piece : CString(text).splitString(';')) {
        piece.trim();
        if (piece.length() > 0)
            names.push_back(CName(piece));
    }
    return names;
}

// Both state names start at the defaults, so a node that was never read from a file still has a
// working look and a finished look to apply.
GOnRoadLocationNode::GOnRoadLocationNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GBuildingNode(contentName, parent, sceneManager), m_buildingStateName(buildingState()),
      m_builtStateName(builtState()) {
    // No task kind 0: the building's feature and random-resource steps,
    // which need it, do not run for a location.
    setTask(-1, nullptr);
}

// The sound instance is let go without stopping it.
GOnRoadLocationNode::~GOnRoadLocationNode() = default;

// It is made with no parent and no scene manager, and applyTemplate returns early until a scene
// manager is set.
BaseNode* GOnRoadLocationNode::create(const CObjectName& name) {
    return new GOnRoadLocationNode(name, nullptr, nullptr);
}

// A function-local static, so the returned reference stays valid for the whole run; getClassName
// answers with this same object.
const CStringW& GOnRoadLocationNode::getTypeName() const {
    static const CStringW name(u"GOnRoadLocationNode");
    return name;
}

// The qualified call skips virtual dispatch, so a subclass that overrides getTypeName still
// reports this class's name here.
const CStringW& GOnRoadLocationNode::getClassName() const { return GOnRoadLocationNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& GOnRoadLocationNode::getPropertyTable() const { return propertyTable(); }

// Built once on first use by the lambda. It starts from a copy of the building's table, so every
// building property stays and these entries are added on top.
const CPropertyTable& GOnRoadLocationNode::propertyTable() {
    using L = GOnRoadLocationNode;
    static const CPropertyTable table = [] {
        CPropertyTable t(GBuildingNode::propertyTable());
        // The four Build* overrides start at -1. getBuildCost treats a negative value as "keep the
        // type's cost", and getBuildWorkers ignores anything not above 0.
        t.add<&L::setIntProperty<&L::m_buildMaterials>, &L::getIntProperty<&L::m_buildMaterials>>("BuildMaterials");
        t.add<&L::setIntProperty<&L::m_buildGold>, &L::getIntProperty<&L::m_buildGold>>("BuildGold");
        t.add<&L::setIntProperty<&L::m_buildMoney>, &L::getIntProperty<&L::m_buildMoney>>("BuildMoney");
        t.add<&L::setIntProperty<&L::m_buildWorkers>, &L::getIntProperty<&L::m_buildWorkers>>("BuildWorkers");
        t.add<&L::setTextProperty<&L::m_buildQuest>, &L::getTextProperty<&L::m_buildQuest>>("BuildQuest");
        // Materials, Gold and Money are not fields: they are read and written in the node's store
        // through setStoreAmount and getResource.
        t.add<&L::setStoreProperty<&nameIdMaterials>, &L::getStoreProperty<&nameIdMaterials>>("Materials");
        t.add<&L::setStoreProperty<&nameIdGold>, &L::getStoreProperty<&nameIdGold>>("Gold");
        t.add<&L::setStoreProperty<&nameIdMoney>, &L::getStoreProperty<&nameIdMoney>>("Money");
        // The only int property whose setter clamps, through workersFromFile, so reading it back
        // gives the clamped value.
        t.add<&L::setWorkersProperty, &L::getIntProperty<&L::m_workersYield>>("Workers");
        t.add<&L::setTextProperty<&L::m_quest>, &L::getTextProperty<&L::m_quest>>("Quest");
        t.add<&L::setTextProperty<&L::m_questCharacterText>, &L::getTextProperty<&L::m_questCharacterText>>(
            "QuestCharacterText");
        t.add<&L::setIntProperty<&L::m_questCharacterTime>, &L::getIntProperty<&L::m_questCharacterTime>>(
            "QuestCharacterTime");
        t.add<&L::setNameProperty<&L::m_buildingStateName>, &L::getNameProperty<&L::m_buildingStateName>>(
            "BuildingStateName");
        t.add<&L::setNameProperty<&L::m_builtStateName>, &L::getNameProperty<&L::m_builtStateName>>("BuiltStateName");
        t.add<&L::setIntProperty<&L::m_lockTimeOnAppear>, &L::getIntProperty<&L::m_lockTimeOnAppear>>(
            "LockTimeOnAppear");
        t.add<&L::setTextProperty<&L::m_firstTutorialFileName>, &L::getTextProperty<&L::m_firstTutorialFileName>>(
            "FirstTutorialFileName");
        t.add<&L::setTextProperty<&L::m_tutorialFileName>, &L::getTextProperty<&L::m_tutorialFileName>>(
            "TutorialFileName");
        return t;
    }();
    return table;
}

// Example: with the cap at C, a file value of C+1 returns C and logs one warning naming the node.
// A value at or below C, negative ones included, passes unchanged.
int GOnRoadLocationNode::workersFromFile(int count) const {
    if (count <= LevelConfiguration::MaxWorkersFromFile)
        return count;
    CLog::instance()->log(CString("Workers of a place by the road too many, limited: ") + getName().str(),
                          CLog::Warning);
    return LevelConfiguration::MaxWorkersFromFile;
}

// Sets only m_workersYield; readProperties in addition adds the workers to the store.
void GOnRoadLocationNode::setWorkersProperty(const CRefHandle<IPropertyData>& value) {
    m_workersYield = workersFromFile(getPropertyInt(value));
}

// Accessors bound to a member pointer, so each table entry is one instantiation; getPropertyInt,
// getPropertyStringW and getPropertyNameId convert the incoming data.
template <int GOnRoadLocationNode::*Field>
void GOnRoadLocationNode::setIntProperty(const CRefHandle<IPropertyData>& value) {
    this->*Field = getPropertyInt(value);
}
template <int GOnRoadLocationNode::*Field> CRefHandle<IPropertyData> GOnRoadLocationNode::getIntProperty() const {
    return CPropertyDataInt::create(this->*Field);
}
template <CStringW GOnRoadLocationNode::*Field>
void GOnRoadLocationNode::setTextProperty(const CRefHandle<IPropertyData>& value) {
    this->*Field = getPropertyStringW(value);
}
template <CStringW GOnRoadLocationNode::*Field> CRefHandle<IPropertyData> GOnRoadLocationNode::getTextProperty() const {
    return CPropertyDataStringW::create(this->*Field);
}
template <CName GOnRoadLocationNode::*Field>
void GOnRoadLocationNode::setNameProperty(const CRefHandle<IPropertyData>& value) {
    this->*Field = getPropertyNameId(value);
}
template <CName GOnRoadLocationNode::*Field> CRefHandle<IPropertyData> GOnRoadLocationNode::getNameProperty() const {
    return CPropertyDataString::createFromNameId(this->*Field);
}
// Resource is one of the nameId functions, called on every access to get the resource's name.
template <CName (*Resource)()> void GOnRoadLocationNode::setStoreProperty(const CRefHandle<IPropertyData>& value) {
    setStoreAmount(Resource(), getPropertyInt(value));
}
template <CName (*Resource)()> CRefHandle<IPropertyData> GOnRoadLocationNode::getStoreProperty() const {
    return CPropertyDataInt::create(getResource(Resource()));
}

// Example: a store of {Gold:5, Money:2} and setStoreAmount(Gold, 9) gives {Gold:9, Money:2}. The
// whole store moves out into the map, one entry is replaced, and the map goes back, so other
// resources keep their amounts.
void GOnRoadLocationNode::setStoreAmount(CName resource, int amount) {
    // Through a map, so that no difference of two amounts can overflow.
    GResourceMap store;
    takeResources(store);
    store[resource] = amount;
    addResources(store);
}

void GOnRoadLocationNode::writeProperties(CPropertyBag& bag) const {
    GBuildingNode::writeProperties(bag);
    // Store amounts and Workers are written only when above 0, so an empty store writes none of
    // these keys.
    const struct {
        const char* key;
        CName resource;
    } stored[] = {{"Materials", nameIdMaterials()}, {"Gold", nameIdGold()}, {"Money", nameIdMoney()}};
    for (const auto& s : stored) {
        if (getResource(s.resource) > 0)
            bag.setInt(s.key, getResource(s.resource));
    }
    if (m_workersYield > 0)
        bag.setInt("Workers", m_workersYield);
    if (m_quest.length() > 0)
        bag.setStringW("Quest", m_quest);
    // The cost overrides are written when 0 or above: 0 means that resource costs nothing, while
    // -1 means not set and is left out.
    const struct {
        const char* key;
        int value;
    } overrides[] = {{"BuildMaterials", m_buildMaterials}, {"BuildGold", m_buildGold}, {"BuildMoney", m_buildMoney}};
    for (const auto& o : overrides) {
        if (o.value >= 0)
            bag.setInt(o.key, o.value);
    }
    if (m_buildWorkers > 0)
        bag.setInt("BuildWorkers", m_buildWorkers);
    if (m_buildQuest.length() > 0)
        bag.setStringW("BuildQuest", m_buildQuest);
    if (m_questCharacterText.length() > 0)
        bag.setStringW("QuestCharacterText", m_questCharacterText);
    // A time of 0 or below, or the default, is not written, so reading the bag leaves the field at
    // what the node already holds.
    if (m_questCharacterTime > 0 && m_questCharacterTime != DefaultQuestCharacterTime)
        bag.setInt("QuestCharacterTime", m_questCharacterTime);
    if (m_buildingStateName != CName() && m_buildingStateName != buildingState())
        bag.setString("BuildingStateName", m_buildingStateName.str());
    if (m_builtStateName != CName() && m_builtStateName != builtState())
        bag.setString("BuiltStateName", m_builtStateName.str());
    if (m_lockTimeOnAppear >= 0 && m_lockTimeOnAppear != DefaultLockTimeOnAppear)
        bag.setInt("LockTimeOnAppear", m_lockTimeOnAppear);
    if (m_firstTutorialFileName.length() > 0)
        bag.setStringW("FirstTutorialFileName", m_firstTutorialFileName);
    if (m_tutorialFileName.length() > 0)
        bag.setStringW("TutorialFileName", m_tutorialFileName);
}

// Each key is applied only when present, so absent keys keep whatever the node already holds,
// which on a fresh node are the defaults.
void GOnRoadLocationNode::readProperties(const CPropertyBag& bag) {
    GBuildingNode::readProperties(bag);
    const auto has = [&bag](const char* key) { return bag.indexOf(key) >= 0; };
    const auto readInt = [&](const char* key, int& field) {
        if (has(key))
            field = getPropertyInt(bag.get(key));
    };
    const auto readText = [&](const char* key, CStringW& field) {
        if (has(key))
            field = getPropertyStringW(bag.get(key));
    };
    // An empty name, whether read or already held, falls back to the default, so the working and
    // finished states always have a name to apply.
    const auto readName = [&](const char* key, CName& field, CName fallback) {
        if (has(key))
            field = getPropertyNameId(bag.get(key));
        if (field == CName())
            field = fallback;
    };

    // Store amounts go through setStoreAmount, which replaces what the store held for that
    // resource rather than adding to it.
    for (const auto& [key, resource] : {std::pair{"Materials", nameIdMaterials()}, std::pair{"Gold", nameIdGold()},
                                        std::pair{"Money", nameIdMoney()}}) {
        if (has(key))
            setStoreAmount(resource, getPropertyInt(bag.get(key)));
    }
    // Workers and quest items use addResource instead, so they add to whatever the store already
    // holds.
    if (has("Workers")) {
        m_workersYield = workersFromFile(getPropertyInt(bag.get("Workers")));
        addResource(nameIdWorkers(), m_workersYield);
    }
    readText("Quest", m_quest);
    // Example: Quest "Key;Key" adds 2 of Key to the store, one for each occurrence.
    for (const CName item : splitNames(m_quest))
        addResource(item, 1);
    readInt("BuildMaterials", m_buildMaterials);
    readInt("BuildGold", m_buildGold);
    readInt("BuildMoney", m_buildMoney);
    readInt("BuildWorkers", m_buildWorkers);
    readText("BuildQuest", m_buildQuest);
    // Rebuilt from m_buildQuest on every read, even when BuildQuest is absent, so the names always
    // match the text the node holds.
    m_questNames = splitNames(m_buildQuest);
    readText("QuestCharacterText", m_questCharacterText);
    readInt("QuestCharacterTime", m_questCharacterTime);
    readName("BuildingStateName", m_buildingStateName, buildingState());
    readName("BuiltStateName", m_builtStateName, builtState());
    readInt("LockTimeOnAppear", m_lockTimeOnAppear);
    readText("FirstTutorialFileName", m_firstTutorialFileName);
    readText("TutorialFileName", m_tutorialFileName);
}

// ---------------------------------------------------------------------------
// Copying and the template

BaseNode* GOnRoadLocationNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GOnRoadLocationNode>(parent, sceneManager);
}

// The building part is always copied. The location fields are copied only when the source is a
// location other than this node, so a self-copy or a plain building source adds nothing.
void GOnRoadLocationNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GBuildingNode::copyFrom(source, sceneManager);
    const GOnRoadLocationNode* location = nodeCast<GOnRoadLocationNode>(source);
    if (!location || location == this)
        return;
    m_workersYield = location->m_workersYield;
    m_buildMaterials = location->m_buildMaterials;
    m_buildGold = location->m_buildGold;
    m_buildMoney = location->m_buildMoney;
    m_buildWorkers = location->m_buildWorkers;
    // Copied as they stand rather than split again, which keeps m_questNames in step with
    // m_buildQuest.
    m_questNames = location->m_questNames;
    m_buildQuest = location->m_buildQuest;
    m_quest = location->m_quest;
    m_questCharacterText = location->m_questCharacterText;
    m_questCharacterTime = location->m_questCharacterTime;
    m_buildingStateName = location->m_buildingStateName;
    m_builtStateName = location->m_builtStateName;
    m_lockTimeOnAppear = location->m_lockTimeOnAppear;
    m_firstTutorialFileName = location->m_firstTutorialFileName;
    m_tutorialFileName = location->m_tutorialFileName;
}

void GOnRoadLocationNode::onDescendantRemoved(BaseNode* node) {
    GBuildingNode::onDescendantRemoved(node);
    // m_progressBar is a raw pointer into the tree. When the bar, or any ancestor of it, is
    // removed, the pointer is dropped so that update never touches a freed node.
    if (m_progressBar && (m_progressBar == node || node->isAncestorOf(m_progressBar)))
        m_progressBar = nullptr;
}

void GOnRoadLocationNode::applyTemplate() {
    // Cleared first, so a node without a scene manager, or one already Done, keeps no pointer to
    // an old bar.
    m_progressBar = nullptr;
    if (!getSceneManager<BaseNode>() || m_workState == Done)
        return;
    // Holds a reference so the node stays alive through the steps below, even if applying the
    // template drops other references to it.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    GBuildingNode::applyTemplate();
    hideUnreachableMarker();
    // Order matters: the bar and the rectangles are looked up among the children the base template
    // has just set up.
    bindProgressBar();
    takeUnwalkableRects();
    // The marks are cleared directly and both off states are applied without checking, because the
    // fresh template's look need not match the old flags.
    m_firstOnRoad = false;
    m_impending = false;
    m_inTheWay = false;
    applyState(this, firstOnRoadOffState());
    applyState(this, impendingOffState());
}

void GOnRoadLocationNode::bindProgressBar() {
    // Looks first among this node's own children, then under the template root, or in this node
    // again when there is no root.
    m_progressBar = nodeCast<GProgressBarWithSignNode>(findChild(progressBarName(), 1));
    if (!m_progressBar) {
        const BaseNode* root = getTemplateRoot();
        m_progressBar = nodeCast<GProgressBarWithSignNode>((root ? root : this)->findChild(progressBarName(), 1));
    }
    if (!m_progressBar)
        return;
    // The 0..1 range matches update, which sets the value to elapsed time divided by duration.
    m_progressBar->setMinValue(0.0f);
    m_progressBar->setMaxValue(1.0f);
    m_progressBar->setVisible(false);
}

// Example: a node at (500,300) with pivot (50,40) has its top-left at (450,260). A child at
// (10,20) with pivot (0,0) and size (30,10) then gives the rectangle (460,280)-(490,290).
void GOnRoadLocationNode::takeUnwalkableRects() {
    m_unwalkableRects.clear();
    const CVector3d& at = getPosition();
    const CVector2d& pivot = getPivotPoint();
    const float left = at.x - pivot.x;
    const float top = at.y - pivot.y;
    for (const BaseNode* child : getChildren()) {
        if (child->getName() != unwalkableRectName())
            continue;
        const float x = left + child->getPosition().x - child->getPivotPoint().x;
        const float y = top + child->getPosition().y - child->getPivotPoint().y;
        m_unwalkableRects.push_back(CRect(x, y, x + child->getBounds().x, y + child->getBounds().y));
    }
    // Without such children, the whole bounds of the node block the grid.
    if (m_unwalkableRects.empty())
        m_unwalkableRects.push_back(CRect(left, top, left + getBounds().x, top + getBounds().y));
}

// Example: cells 32x16, origin (0,0), rowShift 16, rect (40,10)-(70,20). That covers rows 0..1;
// row 0 takes columns 1..2, and row 1, shifted by 16, takes columns 0..1. Both edges count, so a
// right edge exactly on a cell boundary also marks the next cell.
void GOnRoadLocationNode::setCellCosts(GPathFinder& finder, const GGridPlacement& grid, uint8_t cost) const {
    const float w = grid.cellSize.x;
    const float h = grid.cellSize.y;
    for (const CRect& rect : m_unwalkableRects) {
        const int32_t firstRow = cellIndex(rect.top - grid.origin.y, h);
        const int32_t lastRow = cellIndex(rect.bottom - grid.origin.y, h);
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            const float shift = grid.rowShift * float(row);
            const int32_t firstColumn = cellIndex(rect.left - grid.origin.x - shift, w);
            const int32_t lastColumn = cellIndex(rect.right - grid.origin.x - shift, w);
            // setCost passes over cells outside the grid.
            for (int32_t column = firstColumn; column <= lastColumn; ++column)
                finder.setCost(column, row, cost);
        }
    }
}

// ---------------------------------------------------------------------------
// Costs, hover and sound

void GOnRoadLocationNode::getBuildCost(GResourceMap& cost, const GBuildingConfig* type) const {
    // Starts from the building's cost for the type and then replaces single entries. An override
    // of 0 leaves a 0 entry, which startWork strips before dispatch.
    GBuildingNode::getBuildCost(cost, type);
    if (m_buildMaterials >= 0)
        cost[nameIdMaterials()] = m_buildMaterials;
    if (m_buildGold >= 0)
        cost[nameIdGold()] = m_buildGold;
    if (m_buildMoney >= 0)
        cost[nameIdMoney()] = m_buildMoney;
    if (m_questNames.empty())
        return;
    // Example: BuildQuest "Key;Key;Rope" counts to Key:2 and Rope:1, and each count replaces any
    // type cost for that item.
    GResourceMap items;
    for (const CName item : m_questNames)
        ++items[item];
    for (const auto& entry : items)
        cost[entry.key] = entry.value;
}

int GOnRoadLocationNode::getBuildWorkers(const GBuildingConfig* type) const {
    // Both 0 and the default of -1 fall through to the building's count.
    return m_buildWorkers > 0 ? m_buildWorkers : GBuildingNode::getBuildWorkers(type);
}

bool GOnRoadLocationNode::canBeBuilt() const {
    // Without a town hall the location can never be cleared.
    const IWorkerDispatch* hq = townHall();
    return hq && hq->wouldClear(this);
}

void GOnRoadLocationNode::onHoverChanged() {
    IWorldLevel* level = getLevelScene();
    // A paused level, or any state other than Available, leaves the last hover look in place.
    if ((level && level->isLevelPaused()) || m_workState != Available)
        return;
    // Leaving the node applies NormalKillHover. Entering it picks NormalHover only when the node
    // is both reachable and clearable now.
    if (!isHovered())
        setHoverState(normalKillHoverState());
    else
        setHoverState(isReachable() && canBeBuilt() ? normalHoverState() : disableHoverState());
}

void GOnRoadLocationNode::setHoverState(CName state) {
    if (state == m_lastHoverState)
        return;
    applyState(this, state);
    m_lastHoverState = state;
}

// For Available, the click cue plays when the node is clearable, else the type's selected cue or
// the missed cue. WaitingWorkers is silent, and every other state prefers the selected cue over
// the built one. Without a type the name is empty.
CName GOnRoadLocationNode::getSoundCueName() const {
    const GBuildingConfig* type = getType();
    if (!type)
        return CName();
    switch (m_workState) {
    case Available:
        if (canBeBuilt())
            return buttonClickCue();
        return type->SelectedSoundCueName != CName() ? type->SelectedSoundCueName : buttonMissedCue();
    case WaitingWorkers:
        return CName();
    default:
        return type->SelectedSoundCueName != CName() ? type->SelectedSoundCueName : type->BuiltSoundCueName;
    }
}

SoundCue* GOnRoadLocationNode::playSound() {
    const CName cue = getSoundCueName();
    // A nonzero state counts as still playing. The same cue still playing is kept rather than
    // restarted; anything else is stopped before the new cue starts.
    if (m_sound && m_sound->getState() != 0 && m_sound->getName() == cue)
        return m_sound.get();
    stopSound();
    CSoundCueManager* cues = findSoundCueManager();
    // With no cue manager, or an empty cue, m_sound stays empty after the stop above.
    if (cues && cue != CName())
        m_sound = CRefHandle<SoundCue>::share(cues->play(cue, false, 0));
    return m_sound.get();
}

void GOnRoadLocationNode::stopSound() {
    if (!m_sound)
        return;
    // The member is emptied before the fade starts, so a later playSound always starts a fresh
    // instance.
    const CRefHandle<SoundCue> sound = std::move(m_sound);
    m_sound.reset();
    static_cast<void>(sound->stop(kLocationSoundFadeOutMs));
}

// ---------------------------------------------------------------------------
// The work cycle

IWorkerDispatch* GOnRoadLocationNode::townHall() const {
    IWorldLevel* level = getLevelScene();
    return level ? workerDispatchOf(level->getTownHall()) : nullptr;
}

bool GOnRoadLocationNode::update(uint32_t elapsed) {
    static_cast<void>(GBuildingNode::update(elapsed));
    // elapsed is capped at 1,000,000 before the int cast, so a very long frame cannot turn
    // negative.
    const int step = elapsed > 1000000u ? 1000000 : int(elapsed);
    switch (m_workState) {
    case Appearing:
        m_appearTimer = addAmounts(m_appearTimer, step);
        // Example: with LockTimeOnAppear 500 and 16 ms frames, the timer reaches 496 on frame 31
        // and 512 on frame 32, which ends the lock.
        if (m_appearTimer > m_lockTimeOnAppear) {
            m_workState = Available;
            makeHittable();
            setCanBeHit(true);
            // The first-on-road ring follows reachability only from here on, and the pointer is
            // replayed so that a cursor already over the node gets its hover.
            setFirstOnRoad(isReachable());
            refreshPointerHover();
        }
        break;
    case WaitingWorkers:
        // The needed count was fixed by startWork; the state holds until that many walkers are at
        // the node.
        if (getWorkersCount() >= m_workersNeeded) {
            m_workState = Working;
            applyState(this, m_buildingStateName);
            static_cast<void>(playSound());
        }
        break;
    case Working:
        m_elapsedWorkTime = addAmounts(m_elapsedWorkTime, step);
        // A zero duration skips the bar, so there is no division by zero, and the check below
        // moves to Finishing as soon as any time passes.
        if (m_progressBar && m_workDuration != 0) {
            m_progressBar->setValue(float(m_elapsedWorkTime) / float(m_workDuration));
            m_progressBar->setVisible(true);
        }
        if (m_elapsedWorkTime > m_workDuration) {
            m_workState = Finishing;
            if (m_progressBar)
                m_progressBar->setVisible(false);
        }
        break;
    case Finishing:
        finishWork();
        break;
    case WaitingGuide:
        // Once the guide is there, a cost she brought starts the real work with the building
        // state; otherwise she only visits for the Build Time.
        if (int(getGuides().size()) >= m_workersNeeded) {
            if (m_materialsBrought) {
                m_workState = Working;
                applyState(this, m_buildingStateName);
            } else {
                m_workState = GuideVisit;
            }
        }
        break;
    case GuideVisit:
        // The visit counts on from the 0 that startTakeMaterials set.
        m_elapsedWorkTime = addAmounts(m_elapsedWorkTime, step);
        if (m_elapsedWorkTime > m_workDuration)
            m_workState = GuideLeaves;
        break;
    case GuideLeaves:
        // The visit ends with the node available again and its walkers released, without finishing
        // it.
        m_workState = Available;
        setTimeSinceWorkerLeft(1000);
        releaseWorkers(false);
        break;
    default:
        break;
    }
    return true;
}

void GOnRoadLocationNode::finishWork() {
    // Kept alive for the whole sequence, which releases workers and messages the level.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    setEnabled(false);
    setCanBeHit(false);
    // The ring the work showed round it goes with it.
    applyState(this, firstOnRoadOffState());
    // m_workState becomes Done below, after which setFirstOnRoad can no longer turn the ring back
    // on.
    applyState(this, m_builtStateName);
    setTask(TaskNone, nullptr);
    m_workState = Done;
    setTimeSinceWorkerLeft(1000);
    // Runs before releaseWorkers, because addWorkers clones from the walkers still present.
    addWorkers(m_workersYield);
    releaseWorkers(false);
    if (IWorldLevel* level = getLevelScene()) {
        // The message carries the reward snapshot taken at start, not the store, which the walkers
        // have already taken.
        const CRefHandle<GOnRoadLocationDoneMessage> message(new GOnRoadLocationDoneMessage(this, getType(), m_reward));
        static_cast<void>(sendToLevel(level->getLevelReceiver(), message.get()));
    }
    const GBuildingConfig* type = getType();
    // The sound keeps playing only when the type has a selected cue, matching what getSoundCueName
    // gives for a Done node.
    if (!type || type->SelectedSoundCueName == CName())
        stopSound();
}

void GOnRoadLocationNode::updateReachability() {
    GBuildingNode::updateReachability();
    hideUnreachableMarker();
}

void GOnRoadLocationNode::hideUnreachableMarker() {
    // A thing on the road wears no no-entry sign: over the road beside it
    // the sign would read as another block of that road, or stand on the
    // thing next to it. What lies in the way of the one out of reach glows
    // when it matters, and its hint says why no worker goes.
    if (BaseNode* marker = getUnreachableMarker())
        marker->setVisible(false);
}

void GOnRoadLocationNode::refreshPointerHover() {
    CEngine* engine = findEngineInstance();
    const ICursorControl* cursor = engine ? engine->getCursorControl() : nullptr;
    if (!cursor)
        return;
    const CVector2di at = cursor->getPosition();
    // A move 100 pixels up and left, then back to the same spot; the engine re-runs hover for
    // whatever lies under the cursor, now that the node can be hit.
    const CRefHandle<CEventMouseMove> away(new CEventMouseMove(at.x - 100, at.y - 100));
    static_cast<void>(engine->postEvent(away.get()));
    const CRefHandle<CEventMouseMove> back(new CEventMouseMove(at.x, at.y));
    static_cast<void>(engine->postEvent(back.get()));
}

void GOnRoadLocationNode::startWork() {
    // Every gate fails quietly, and the node changes only after the town hall accepts the
    // dispatch.
    if (m_workState != Available)
        return;
    m_workersNeeded = getBuildWorkers();
    GResourceMap cost;
    getBuildCost(cost);
    // As the gate counts it: an entry of 0 is no cost.
    cost = positiveAmounts(cost);
    IWorkerDispatch* hq = townHall();
    // A negative worker count is refused, while 0 passes on as uint32_t 0.
    if (!hq || m_workersNeeded < 0 || !hq->dispatchWorkers(this, cost, uint32_t(m_workersNeeded)))
        return;
    m_elapsedWorkTime = 0;
    // The duration comes from the type's Build.Time, or 0 without a type, and is also pushed into
    // the working state's animations.
    m_workDuration = getType() ? getType()->Build.Time : 0;
    setWorkDuration(m_workDuration);
    setGlowMarks(false, false);
    setFirstOnRoad(false);
    applyState(this, selectedState());
    m_workState = WaitingWorkers;
    // A snapshot of the store at the start, taken before any walker empties it.
    m_reward = getResources();
}

void GOnRoadLocationNode::startTakeMaterials() {
    if (m_workState != Available)
        return;
    // Always one walker. The cost goes to sendGuide as getBuildCost gives it, and the bar and the
    // animations are left as they are.
    m_workersNeeded = 1;
    GResourceMap cost;
    getBuildCost(cost);
    IWorkerDispatch* hq = townHall();
    if (!hq || !hq->sendGuide(this, cost))
        return;
    m_elapsedWorkTime = 0;
    m_workDuration = getType() ? getType()->Build.Time : 0;
    setGlowMarks(false, false);
    applyState(this, normalState());
    m_workState = WaitingGuide;
    m_reward = getResources();
    // Nothing in this file clears the flag again, so isGuideSent stays true after she leaves.
    m_guideSent = true;
}

void GOnRoadLocationNode::setImpending(bool impending) { setGlowMarks(impending, m_inTheWay); }

void GOnRoadLocationNode::setInTheWay(bool inTheWay) {
    // Once the workers are at it, it is on its way out of the way.
    setGlowMarks(m_impending, inTheWay && (m_workState == Available || m_workState == Appearing));
}

void GOnRoadLocationNode::setGlowMarks(bool impending, bool inTheWay) {
    // Example: with in-the-way already glowing, turning impending on changes only the flag, and
    // turning both off later applies ImpendingOff once.
    const bool glowed = m_impending || m_inTheWay;
    m_impending = impending;
    m_inTheWay = inTheWay;
    if (glowed != (impending || inTheWay))
        applyState(this, impending || inTheWay ? impendingState() : impendingOffState());
}

void GOnRoadLocationNode::setFirstOnRoad(bool firstOnRoad) {
    // A cleared place is no longer in the way.
    firstOnRoad = firstOnRoad && m_workState != Done;
    // Setting the same value twice applies nothing.
    if (firstOnRoad == m_firstOnRoad)
        return;
    m_firstOnRoad = firstOnRoad;
    applyState(this, firstOnRoad ? firstOnRoadState() : firstOnRoadOffState());
}

void GOnRoadLocationNode::showNormal() { applyState(this, normalState()); }

void GOnRoadLocationNode::startAppear() {
    applyState(this, appearState());
    // Only an Available node locks again; in any other state the Appear look is just replayed.
    if (m_workState == Available) {
        m_workState = Appearing;
        m_appearTimer = 0;
    }
}

void GOnRoadLocationNode::makeHittable() {
    if (const ControlNode* root = getTemplateRoot()) {
        // Walks up from the HitArea found under the template root, making each node hittable until
        // it reaches a node of this type; the node itself is then made hittable after the loop.
        for (BaseNode* node = root->findChild(hitAreaName(), 0); node && !node->isKindOf(TypeId);
             node = node->getParent())
            node->setCanBeHit(true);
    }
    setCanBeHit(true);
}

void GOnRoadLocationNode::setWorkDuration(int ms) {
    const ControlNode* root = getTemplateRoot();
    if (!root)
        return;
    // Children without the working state are skipped. For each KeyFrame with exactly two keys, the
    // second key's time becomes ms.
    for (const BaseNode* child : root->getChildren()) {
        const CNodeState* state = child->findState(m_buildingStateName);
        if (!state)
            continue;
        for (Animator* key : state->getKeys()) {
            // Checked by its type id first.
            auto* frames = key && key->isKindOf(KeyFrame::TypeId) ? static_cast<KeyFrame*>(key) : nullptr;
            if (frames && frames->getKeys().size() == 2)
                frames->setKeyTime(1, ms);
        }
    }
}

void GOnRoadLocationNode::addWorkers(int count) {
    IWorldLevel* level = getLevelScene();
    IWorkerDispatch* hq = townHall();
    // The town hall keeps the level's workers within their cap; without one
    // a new worker would belong nowhere.
    if (count <= 0 || !level || !hq || getWorkers().empty())
        return;
    // Example: a count of 3 with a town hall that admits 2 clones the first present worker twice.
    count = hq->admitWorkers(count);
    for (int i = 0; i < count; ++i) {
        // Each round clones getWorkers()[0] again, not the clone made the round before.
        BaseNode* first = getWorkers()[0];
        BaseNode* parent = first->getParent();
        // With a parent the clone belongs to it; without one it would have
        // no owner, and a walker outside the level is of no use.
        if (!parent)
            return;
        BaseNode* clone = first->clone(parent, first->getSceneManager<BaseNode>());
        GObjectNode* worker = walkerStoreOf(clone);
        if (!worker)
            continue;
        worker->setLevelScene(level);
        // The clone's store is emptied, so it does not duplicate what the original carries.
        worker->clearResources();
        workersPresent().push_back(worker);
        hq->adoptWorker(worker);
    }
}

void GOnRoadLocationNode::handOverStore(GObjectNode* walker) {
    GResourceMap held;
    // takeResources empties this node's store into held; the walker's own store is then discarded
    // and replaced by it.
    takeResources(held);
    walker->clearResources();
    walker->addResources(held);
}

void GOnRoadLocationNode::onWorkerArrived(BaseNode* walker) {
    // Only an expected walker arrives (the building ignores others).
    if (!walker || getIncomingWorkers().indexOf(walker) < 0)
        return;
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    IBuildingWalker* arrived = buildingWalkerOf(walker);
    if (walker->isKindOf(StagecoachTypeId)) {
        // The riders get off here; the first one takes the location's store
        // home, the stagecoach brings the others.
        CArray<BaseNode*> riders;
        // The riders are collected first and changed afterwards, so the passenger list is fully
        // read before any rider is touched.
        for (int i = 0; arrived && i < arrived->getPassengerCount(); ++i)
            riders.push_back(arrived->getPassenger(i));
        for (BaseNode* rider : riders) {
            if (IBuildingWalker* part = buildingWalkerOf(rider))
                part->setCarriesMaterials(false);
            if (GObjectNode* store = walkerStoreOf(rider))
                store->clearResources();
            rider->setVisible(false);
        }
        // Only the first rider is shown again, at the coach's position and facing the location,
        // carrying the store.
        if (!riders.empty()) {
            BaseNode* first = riders[0];
            if (GObjectNode* store = walkerStoreOf(first))
                handOverStore(store);
            first->setVisible(true);
            first->setPosition(walker->getPosition());
            if (IBuildingWalker* part = buildingWalkerOf(first))
                part->faceWorkplace(this);
        }
        // The store is emptied whether or not a rider took it.
        clearResources();
        GBuildingNode::onWorkerArrived(walker);
        return;
    }
    if (walker->isKindOf(GuideTypeId)) {
        GBuildingNode::onWorkerArrived(walker);
        GObjectNode* guide = walkerStoreOf(walker);
        GResourceMap cost;
        getBuildCost(cost);
        // The cost counts as brought only when she holds all of it and the location yields no
        // workers; otherwise update sends her on the plain visit.
        m_materialsBrought = guide && guide->hasResources(cost) && m_workersYield == 0;
        if (m_materialsBrought) {
            if (arrived)
                arrived->setCarriesMaterials(false);
            handOverStore(guide);
        }
        walker->setVisible(true);
        return;
    }
    GBuildingNode::onWorkerArrived(walker);
    if (arrived)
        arrived->setCarriesMaterials(false);
    if (GObjectNode* store = walkerStoreOf(walker))
        handOverStore(store);
    // Each worker is hidden on arrival except the one whose arrival makes the count equal to the
    // needed number.
    walker->setVisible(getBuildWorkers() == getWorkersCount());
}
