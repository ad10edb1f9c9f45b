// A building place: its creation and properties, its type and task and
// what they cost, its unique upgrades, the tick, the template and input. The
// serve-area economy lives in GBuildingEconomy.cpp, the walkers and trains in
// GBuildingWalkers.cpp, the labels and markers in GBuildingDisplay.cpp.

#include "game/world/GBuildingNode.h"

#include "engine/core/CEngine.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CRandom.h"
#include "engine/core/CStringW.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/CNodeState.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/scene/SceneManager.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GGameMessage.h"
#include "game/config/GLevelModifierValues.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/config/LevelConfiguration.h"
#include "game/nodes/GConvexHullNode.h"
#include "game/nodes/GTwoSpritesProgressBarNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/GServeEconomy.h"
#include "game/world/IWorldLevel.h"

#include <cmath>
#include <cstdint>

using namespace building_parts;

namespace {

// Fade time handed to stop by stopSound, so a cue that is replaced or ends fades out rather than
// cutting off.
constexpr int32_t kSoundFadeOutMs = 1000;

} // namespace

// Both feature lists are told this node is their building, and the destructor clears that link
// again. A placeholder config stands as the type until setType gives a real one.
GBuildingNode::GBuildingNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : GObjectNode(contentName, parent, sceneManager), m_features(new GActiveFeatureList),
      m_savedFeatures(new GActiveFeatureList), m_type(new GBuildingConfig) {
    setUpdateInterval(BuildingUpdateInterval);
    m_features->setBuilding(this);
    m_savedFeatures->setBuilding(this);
}

// Stops any cue and unhooks both feature lists from this node before it goes.
GBuildingNode::~GBuildingNode() {
    stopSound();
    m_features->setBuilding(nullptr);
    m_savedFeatures->setBuilding(nullptr);
}

BaseNode* GBuildingNode::create(const CObjectName& name) { return new GBuildingNode(name, nullptr, nullptr); }

const CStringW& GBuildingNode::getTypeName() const {
    static const CStringW name(u"GBuildingNode");
    return name;
}

const CStringW& GBuildingNode::getClassName() const { return GBuildingNode::getTypeName(); }

const CPropertyTable& GBuildingNode::getPropertyTable() const { return propertyTable(); }

// Built once on first use: ControlNode's table plus the LuckinessType property.
const CPropertyTable& GBuildingNode::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(ControlNode::propertyTable());
        t.add<&GBuildingNode::setLuckinessTypeProperty, &GBuildingNode::getLuckinessTypeProperty>("LuckinessType");
        return t;
    }();
    return table;
}

void GBuildingNode::setLuckinessTypeProperty(const CRefHandle<IPropertyData>& value) {
    setLuckinessType(getPropertyInt(value));
}
CRefHandle<IPropertyData> GBuildingNode::getLuckinessTypeProperty() const {
    return CPropertyDataInt::create(m_luckinessType);
}

void GBuildingNode::writeProperties(CPropertyBag& bag) const {
    GObjectNode::writeProperties(bag);
    // Only a non-zero value is written. readProperties leaves the field unchanged when the key is
    // missing.
    if (m_luckinessType != 0)
        bag.setInt("LuckinessType", m_luckinessType);
}

void GBuildingNode::readProperties(const CPropertyBag& bag) {
    GObjectNode::readProperties(bag);
    if (bag.indexOf("LuckinessType") >= 0)
        m_luckinessType = bag.getInt("LuckinessType");
    // Bonuses are recomputed only once a level and its configuration exist, since the luckiness
    // bonus reads the configuration.
    if (getLevelScene() && getLevelConfiguration())
        updateServiceBonuses();
}

void GBuildingNode::setLuckinessType(int value) {
    m_luckinessType = value;
    if (getLevelScene() && getLevelConfiguration())
        updateServiceBonuses();
}

BaseNode* GBuildingNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GBuildingNode>(parent, sceneManager);
}

// Takes the source's luckiness and type handle. A source that is not a building, or this node
// itself, stops after the base copy.
void GBuildingNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    GObjectNode::copyFrom(source, sceneManager);
    const GBuildingNode* building = nodeCast<GBuildingNode>(source);
    if (!building || building == this)
        return;
    m_luckinessType = building->m_luckinessType;
    m_type = building->m_type;
}

void GBuildingNode::onLoaded() {
    GObjectNode::onLoaded();
    m_loadedSize = getBounds();
    // Half the loaded bounds on each axis: bounds of 4, 2 and 6 give 2, 1 and 3.
    m_loadedHalfSize = CVector3d(m_loadedSize.x * 0.5f, m_loadedSize.y * 0.5f, m_loadedSize.z * 0.5f);
}

void GBuildingNode::registerForRendering(CArray<CRenderItem>& list) {
    if (isVisible())
        GObjectNode::registerForRendering(list);
}

// Clears every cached part that is the removed node or lies under it, so no pointer is left to a
// node that is gone. m_featureProgress is checked on its own because it does not fit the BaseNode*
// list.
void GBuildingNode::onDescendantRemoved(BaseNode* node) {
    GObjectNode::onDescendantRemoved(node);
    BaseNode** parts[] = {&m_starIcons,          &m_smileIcon,   &m_featureText,    &m_damageIcon,
                          &m_selector,           &m_workersText, &m_ratingText,     &m_featureIcon,
                          &m_resourceAmountText, &m_moneyBurst,  &m_serveAreaHull,  &m_unreachableMarker,
                          &m_licenseMarker,      &m_stationMark, &m_serveAreaMarker};
    for (BaseNode** part : parts) {
        if (*part && (*part == node || node->isAncestorOf(*part)))
            *part = nullptr;
    }
    if (m_featureProgress && (m_featureProgress == node || node->isAncestorOf(m_featureProgress)))
        m_featureProgress = nullptr;
}

// The feature lists are given the level only after the base class has set it, and the bonuses are
// recomputed against the new level.
void GBuildingNode::setLevelScene(IWorldLevel* level) {
    GObjectNode::setLevelScene(level);
    m_features->setLevel(getLevelScene());
    m_savedFeatures->setLevel(getLevelScene());
    updateServiceBonuses();
}

int GBuildingNode::getGoldIncome() const { return m_type ? m_type->IncomeGold : 0; }

// ---------------------------------------------------------------------------
// Type, task and costs

void GBuildingNode::setType(GBuildingConfig* type, bool restore, bool claim) {
    // A null type changes nothing. The old type is kept for getPreviousTypeName and for
    // getHappiness while a build runs. The timers restart, a train interval is drawn from the
    // type's range, and a side is picked at random (the first side when there is no generator).
    if (!type)
        return;
    m_previousType = std::move(m_type);
    m_type = CRefHandle<GBuildingConfig>::share(type);
    // The type's own features come first. With restore they are overwritten by the features saved
    // by saveCancelState.
    if (type->ActiveFeatures)
        m_features->copyFrom(*type->ActiveFeatures);
    m_timeSinceIncome = 5000;
    m_randomResourceTimer = 5000;
    m_trainInterval = drawInRange(type->TrainArrivalTimeRange);
    m_trainCountdown = m_trainInterval;
    CRandom* random = randomGenerator();
    m_trainSide = random ? random->nextInRange(0, 1) == 0 : true;
    if (restore) {
        // Both bonuses come back: an upgrade may have given the one and the
        // other.
        m_upgradeIncomeBonus = m_savedUpgradeIncomeBonus;
        m_upgradeGuestsBonus = m_savedUpgradeGuestsBonus;
        m_uniqueUpgrades = m_savedUniqueUpgrades;
        m_damageState = m_savedDamageState;
        m_features->copyFrom(*m_savedFeatures);
    }
    // A unique building stands as a ruin only where the level places one
    // (the level's start marks it): one built from the list, given a unique
    // upgrade or put back by a cancel keeps the damage state it has.
    showLevelState(-1, false, 0);
    updateFeatureDisplay();
    // Claiming comes last, after the new type and any restored state are in place, so the in-force
    // areas used are the new ones.
    if (claim)
        claimServedBuildings();
}

// Snapshot read back by setType with restore and by restoreSavedUniqueUpgrades.
void GBuildingNode::saveCancelState() {
    m_savedUpgradeIncomeBonus = m_upgradeIncomeBonus;
    m_savedUpgradeGuestsBonus = m_upgradeGuestsBonus;
    m_savedUniqueUpgrades = m_uniqueUpgrades;
    m_savedDamageState = m_damageState;
    m_savedFeatures->copyFrom(*m_features);
}

CName GBuildingNode::getPreviousTypeName() const { return m_previousType ? m_previousType->Name : CName(); }

void GBuildingNode::setTask(int kind, IBuildingTask* task) {
    m_taskKind = kind;
    m_task = CRefHandle<IBuildingTask>::share(task);
    showLevelState(-1, false, 0);
    updateFeatureDisplay();
    // The plate of what the place earns gives way to the task's bar.
    showServiceBonuses();
}

int GBuildingNode::cancelTask() {
    if (!m_task)
        return 0;
    // A local handle holds the task for the length of the call, so the call does not rely on
    // m_task staying set. With no task the answer is zero.
    const CRefHandle<IBuildingTask> task = m_task;
    return task->cancel();
}

float GBuildingNode::getTaskProgress() const {
    // An idle place reports full progress; a task kind set without a task object reports zero.
    if (m_taskKind == TaskNone)
        return 1.0f;
    return m_task ? m_task->getProgress() : 0.0f;
}

// The member pointer picks Build, Repair or Destroy, so the three cost getters share one path.
// With no record the answer is an empty map.
void GBuildingNode::copyCost(GResourceMap& cost, const GBuildingConfig* type,
                             const GBuildingActionConfig GBuildingConfig::*action) const {
    const GBuildingConfig* record = type ? type : m_type.get();
    cost = record ? (record->*action).Resources : GResourceMap();
}

void GBuildingNode::getBuildCost(GResourceMap& cost, const GBuildingConfig* type) const {
    copyCost(cost, type, &GBuildingConfig::Build);
}
void GBuildingNode::getRepairCost(GResourceMap& cost, const GBuildingConfig* type) const {
    copyCost(cost, type, &GBuildingConfig::Repair);
}
void GBuildingNode::getDestroyCost(GResourceMap& cost, const GBuildingConfig* type) const {
    copyCost(cost, type, &GBuildingConfig::Destroy);
}

int GBuildingNode::actionWorkers(const GBuildingConfig* type,
                                 const GBuildingActionConfig GBuildingConfig::*action) const {
    const GBuildingConfig* record = type ? type : m_type.get();
    if (!record)
        return 0;
    const GLevelModifierValues* values = getLevelScene() ? getLevelScene()->getModifierValues() : nullptr;
    // WorkersCostA is rounded half up and taken off, with at least one worker left. Example: 5
    // workers and a value of 1.5 give floor(2.0) = 2, so 3 workers; a value of 10 gives -5, which
    // is raised to 1.
    const int saved = values ? int(std::floor(values->WorkersCostA + 0.5f)) : 0;
    const int workers = (record->*action).Workers - saved;
    return workers < 1 ? 1 : workers;
}

int GBuildingNode::getBuildWorkers(const GBuildingConfig* type) const {
    return actionWorkers(type, &GBuildingConfig::Build);
}
int GBuildingNode::getRepairWorkers(const GBuildingConfig* type) const {
    return actionWorkers(type, &GBuildingConfig::Repair);
}
int GBuildingNode::getDestroyWorkers(const GBuildingConfig* type) const {
    return actionWorkers(type, &GBuildingConfig::Destroy);
}

bool GBuildingNode::isOperating() const {
    return isVisible() && m_type && m_type->Level > 0 && m_damageState == DamageNone &&
           (m_taskKind == TaskNone || m_taskKind == TaskProduce || m_taskKind == TaskActiveFeature);
}

// Adds the record's guests, the applied upgrade guests, the guests of an upgrade not yet applied
// and the service bonus. GServeEconomy then scales the total; the factor is the level's
// GuestsCountM only for apartments with a configuration and modifier values, and 1 otherwise.
int GBuildingNode::getGuests(const GBuildingConfig* type, const GUniqUpgradeConfig* upgrade) const {
    const GBuildingConfig* record = type ? type : m_type.get();
    if (!record)
        return 0;
    int upgradeIncome = 0;
    int upgradeGuests = 0;
    upgradeBonuses(upgrade, upgradeIncome, upgradeGuests);
    const GLevelModifierValues* values = getLevelScene() ? getLevelScene()->getModifierValues() : nullptr;
    const float factor =
        record->Kind == GBuildingType::Apartment && getLevelConfiguration() && values ? values->GuestsCountM : 1.0f;
    const int upgraded = addAmounts(m_upgradeGuestsBonus, upgradeGuests);
    return GServeEconomy::guestCount(addAmounts(addAmounts(record->GuestsCount, upgraded), m_guestsBonus), factor);
}

int GBuildingNode::getHappiness(const GBuildingConfig* type) const {
    // The kind check reads the current type even when another type is passed. Only visible,
    // enabled apartments and unique buildings have happiness.
    if (!isVisible() || !isEnabled() || !m_type ||
        (m_type->Kind != GBuildingType::Apartment && m_type->Kind != GBuildingType::Uniq))
        return 0;
    const GBuildingConfig* record = type;
    // While a build runs, the old type answers, so the building under construction gives no
    // happiness before it stands. A level of zero or less gives the bonus alone.
    if (!record)
        record = m_taskKind == TaskBuild && m_previousType ? m_previousType.get() : m_type.get();
    return m_happinessBonus + (record->Level > 0 ? record->Happiness : 0);
}

// ---------------------------------------------------------------------------
// Unique upgrades and previews

bool GBuildingNode::hasUniqueUpgrade(CName id) const {
    // An empty name asks whether any unique upgrade is applied.
    if (id == CName())
        return !m_uniqueUpgrades.empty();
    return m_uniqueUpgrades.indexOf(id) >= 0;
}

// Both outputs are zero for a null upgrade or one already applied. Otherwise an upgrade gives
// income when it has an income bonus, and its guests bonus only when it has none.
void GBuildingNode::upgradeBonuses(const GUniqUpgradeConfig* upgrade, int& income, int& guests) const {
    income = 0;
    guests = 0;
    if (!upgrade || m_uniqueUpgrades.indexOf(upgrade->Name) >= 0)
        return;
    if (upgrade->UniqUpIncomeBonus != 0)
        income = upgrade->UniqUpIncomeBonus;
    else
        guests = upgrade->UniqUpGuestsBonus;
}

void GBuildingNode::applyUniqueUpgrade(const GUniqUpgradeConfig* upgrade) {
    if (!upgrade || m_uniqueUpgrades.indexOf(upgrade->Name) >= 0)
        return;
    int income = 0;
    int guests = 0;
    upgradeBonuses(upgrade, income, guests);
    // An upgrade with neither bonus is still recorded, so it cannot be applied twice. The argument
    // to showBonusText picks the text: 1 for income, 2 for guests.
    if (income != 0) {
        m_upgradeIncomeBonus += income;
        showBonusText(1, true);
    } else if (guests != 0) {
        m_upgradeGuestsBonus += guests;
        showBonusText(2, true);
    }
    m_uniqueUpgrades.push_back(upgrade->Name);
}

void GBuildingNode::clearUniqueUpgrades() {
    m_upgradeIncomeBonus = 0;
    m_upgradeGuestsBonus = 0;
    m_uniqueUpgrades.clear();
    // Clearing also sets the damage state back to none and tells the panel, if the place has
    // focus.
    setDamageState(DamageNone, true);
    notifyChanged();
}

void GBuildingNode::removeUniqueUpgrade(const GUniqUpgradeConfig* upgrade) {
    if (!upgrade)
        return;
    const int64_t index = m_uniqueUpgrades.indexOf(upgrade->Name);
    if (index < 0)
        return;
    m_uniqueUpgrades.erase(uint32_t(index));
    // Takes back what applying it gave.
    if (upgrade->UniqUpIncomeBonus != 0)
        m_upgradeIncomeBonus -= upgrade->UniqUpIncomeBonus;
    else
        m_upgradeGuestsBonus -= upgrade->UniqUpGuestsBonus;
}

void GBuildingNode::setPreviewType(GBuildingConfig* type) {
    m_previewType = type;
    // Each preview setter asks the level to recalculate, so sums in preview mode pick up the
    // change.
    if (getLevelScene())
        getLevelScene()->recalculate();
}

void GBuildingNode::setIncomeBonusPreview(int bonus) {
    m_incomeBonusPreview = bonus;
    if (getLevelScene())
        getLevelScene()->recalculate();
}

void GBuildingNode::setGuestsBonusPreview(int bonus) {
    m_guestsBonusPreview = bonus;
    if (getLevelScene())
        getLevelScene()->recalculate();
}

void GBuildingNode::notifyChanged() {
    // Only a focused place sends the message; the handle keeps the node alive while the message is
    // routed to its parents.
    if (!isFocused())
        return;
    const CRefHandle<GBuildingChangedMessage> message(new GBuildingChangedMessage(this, this));
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    static_cast<void>(routeToParent(HandleThenParent, message.get()));
}

void GBuildingNode::restoreSavedUniqueUpgrades() {
    m_uniqueUpgrades = m_savedUniqueUpgrades;
    m_upgradeIncomeBonus = m_savedUpgradeIncomeBonus;
    m_upgradeGuestsBonus = m_savedUpgradeGuestsBonus;
}

// ---------------------------------------------------------------------------
// The tick

bool GBuildingNode::update(uint32_t elapsed) {
    IWorldLevel* level = getLevelScene();
    // While paused the tick advances nothing but still answers true.
    if (level && level->isLevelPaused())
        return true;
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    // Elapsed time is capped so it fits an int: 3,000,000 becomes 1,000,000.
    const int step = elapsed > 1000000u ? 1000000 : int(elapsed);
    // Features run only while the place is idle, reachable and served.
    if (m_taskKind == TaskNone && m_reachable && hasRequiredServices() && m_features->size() > 0) {
        m_features->updateAll(uint32_t(step), false);
        updateFeatureDisplay();
    }
    m_timeSinceIncome = addAmounts(m_timeSinceIncome, step);
    m_timeSinceBuildOrRepair = addAmounts(m_timeSinceBuildOrRepair, step);
    m_timeSinceWorkerLeft = addAmounts(m_timeSinceWorkerLeft, step);
    m_trainCountdown = addAmounts(m_trainCountdown, -step);
    runHullCountdowns(step);
    updateRandomResources(step);
    // A replaced damage icon goes once its "Disappear" has played.
    for (uint32_t i = m_fadingIcons.size(); i-- > 0;) {
        BaseNode* icon = m_fadingIcons[i].get();
        const CNodeState* state = icon->getCurrentState();
        // An icon still playing Disappear is kept. In any other state, or once the state has
        // nothing pending, it is taken off its parent and dropped.
        if (state && state->getName() == disappearState() && state->getPending() > 0)
            continue;
        if (BaseNode* parent = icon->getParent())
            static_cast<void>(parent->removeChild(icon));
        m_fadingIcons.erase(i);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Template, input and sound

void GBuildingNode::applyTemplate() {
    // Hidden or disabled (a later group's place until its group starts) it
    // keeps the parts it has: they stay in its tree, and a sign it no longer
    // knew of would show for ever once the place shows again.
    if (!getSceneManager<BaseNode>() || !isVisible() || !isEnabled())
        return;
    // The damage icon is the place's own child, not the template's: it stays.
    m_starIcons = m_smileIcon = m_featureText = m_selector = nullptr;
    m_workersText = m_ratingText = m_featureIcon = m_resourceAmountText = nullptr;
    m_featureProgress = nullptr;
    m_unreachableMarker = m_serveAreaMarker = m_serveAreaHull = nullptr;
    // The handle keeps the node alive while the template rebuilds its children.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    ControlNode::applyTemplate();
    ControlNode* root = getTemplateRoot();
    if (root)
        applyState(this, doneState());
    bindChildren();
    takeArrivalPoints();
    updateReachability();
    if (m_unreachableMarker) {
        m_unreachableMarker->setVisible(!m_reachable);
        showUnreachableMarker();
    }
    // The hull is kept only if it is a convex hull node, and it stays hidden until a serve area is
    // shown.
    m_serveAreaHull = ofKind(findIn(this, root, serveAreaHullName()), GConvexHullNode::TypeId);
    hide(m_serveAreaHull);
    applySceneryStates();
    showLevelState(-1, false, 0);
    updateFeatureDisplay();
    // Reapplying the current damage state, false as the second argument, brings the icon and
    // states back in line with the new parts.
    setDamageState(m_damageState, false);

    // The node is switched to the state scheduler when one exists and differs from its current
    // scheduler.
    CUpdateScheduler* scheduler = getStateScheduler();
    if (scheduler && scheduler != getScheduler())
        setScheduler(scheduler);
}

void GBuildingNode::showPressState() { applyState(this, pressState()); }

void GBuildingNode::showCurrentState() { onHoverChanged(); }

void GBuildingNode::onHoverChanged() {
    IWorldLevel* level = getLevelScene();
    if (level && level->isLevelPaused())
        return;
    static const CName focusHover("FocusHover");
    static const CName normalHover("NormalHover");
    static const CName focusKillHover("FocusKillHover");
    static const CName normalKillHover("NormalKillHover");
    const bool hovered = isHovered();
    const bool focused = isFocused();
    // Hover and focus together pick one of four states: hovered and focused, hovered only, focused
    // only, or neither.
    applyState(this, hovered ? (focused ? focusHover : normalHover) : (focused ? focusKillHover : normalKillHover));
}

void GBuildingNode::onFocusChanged() {
    IWorldLevel* level = getLevelScene();
    // A pressed or latched place keeps its state until the press ends.
    if ((level && level->isLevelPaused()) || isPressed() || isClickLatched())
        return;
    if (!isFocused()) {
        applyState(this, killFocusState(), &ControlNode::getFallbackState);
        return;
    }
    // A unique building under repair puts focus on its selector rather than on the whole place.
    if (m_type && m_type->Kind == GBuildingType::Uniq && m_taskKind == TaskRepair) {
        applyState(m_selector, focusState(), &ControlNode::getFallbackState);
        return;
    }
    applyState(this, focusState(), &ControlNode::getFallbackState);
}

// A hit is any node under the point, in this node's coordinates, with z set to 0.
bool GBuildingNode::isHitAt(int32_t x, int32_t y) { return getNodeAt(CVector3d(float(x), float(y), 0.0f)) != nullptr; }

bool GBuildingNode::onMouseDown(CEventMouseLeftDown* event) {
    if (!isEnabled() || !isHitAt(event->getX(), event->getY()))
        return false;
    // A latched click does not set the pressed flag again. The event is consumed either way.
    if (!isClickLatched())
        setPressed(true);
    return true;
}

// A release off the place or while disabled only cancels the press. A release on it clicks if it
// was pressed. Either way the event is not consumed.
bool GBuildingNode::onMouseUp(CEventMouseLeftUp* event) {
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(this);
    if (!isEnabled() || !isHitAt(event->getX(), event->getY())) {
        setPressed(false);
        return false;
    }
    if (isPressed())
        static_cast<void>(click());
    return false;
}

CName GBuildingNode::getSoundCueName() const {
    if (!m_type)
        return CName();
    static const CName broken("Broken");
    static const CName building("Building");
    static const CName lumberMill("WorkedLumberMill");
    static const CName goldenMine("WorkedGoldenMine");
    static const CName buttonClick("ButtonClick");
    // Broken beats any task. While producing, only lumber mills and gold mines have a cue.
    if (m_damageState == DamageBroken)
        return broken;
    switch (m_taskKind) {
    case TaskNone:
        return m_type->SelectedSoundCueName;
    case TaskBuild:
    case TaskRepair:
    case TaskUniqueUpgrade:
        return building;
    case TaskProduce:
        if (isLumberMill(m_type.get()))
            return lumberMill;
        return isGoldMine(m_type.get()) ? goldenMine : CName();
    case TaskDestroy:
        return buttonClick;
    default:
        return CName();
    }
}

SoundCue* GBuildingNode::playSound() {
    const CName cue = getSoundCueName();
    // The same cue still playing (state not zero) is reused rather than restarted. Any other case
    // stops the old cue first.
    if (m_sound && m_sound->getName() == cue && m_sound->getState() != 0)
        return m_sound.get();
    stopSound();
    CSoundCueManager* cues = findSoundCueManager();
    if (!cues || cue == CName())
        return nullptr;
    m_sound = CRefHandle<SoundCue>::share(cues->play(cue, m_taskKind == TaskNone, 0));
    return m_sound.get();
}

void GBuildingNode::stopSound() {
    if (!m_sound)
        return;
    // The handle is moved out and cleared before stop runs, so m_sound is already empty during the
    // fade.
    const CRefHandle<SoundCue> sound = std::move(m_sound);
    m_sound.reset();
    static_cast<void>(sound->stop(kSoundFadeOutMs));
}

bool GBuildingNode::onAllChildrenFinished(CEventNodeStateCompleted* event) {
    BaseNode* node = event->getNode();
    const CName state = event->getStateId();
    // A money letter removes itself once either disappear state has finished.
    if (node && node->getName() == moneyLetterName() && (state == disappearState() || state == disappearHitState())) {
        const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(node);
        if (BaseNode* parent = node->getParent())
            static_cast<void>(parent->removeChild(node));
        return true;
    }
    // A pile or obstacle that has appeared can be clicked.
    // Every node of the location type id is a GOnRoadLocationNode, a place.
    auto* location = node && node->isKindOf(OnRoadLocationTypeId) ? static_cast<GBuildingNode*>(node) : nullptr;
    // A location that has just appeared with work available becomes clickable, is set to its
    // normal state, and gets FirstOnRoad only when reachable.
    if (location && state == appearState() && location->getWorkState() == WorkAvailable) {
        static const CName firstOnRoad("FirstOnRoad");
        location->makeHittable();
        applyState(location, normalState());
        if (location->isReachable())
            applyState(location, firstOnRoad);
        return true;
    }
    return ControlNode::onAllChildrenFinished(event);
}

// A station is allowed only on a railway place; every other type is allowed anywhere.
bool GBuildingNode::railwayAllows(const GBuildingConfig* type) const { return m_onRailway || !isStation(type); }
