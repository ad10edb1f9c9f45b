/*
 * Drives a building task through numbered steps advanced from two sides. Update, run by the
 * scheduler, counts time and applies the next construction state on each even step.
 * onNodeStateCompleted moves each waiting step on when its animation ends on the construction
 * node, or when the Build state ends on the place. The constructor changes the place's type, sends
 * the workers and clones the construction visuals. Update starts the sequence once the workers
 * have arrived, waits in step 8 for the build time, plays the post-build states and calls finish,
 * which posts the completion messages. Cancel restores the previous type before StepDone.
 */
#include "game/world/GGameTaskBuilding.h"

#include "engine/core/CInternedName.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/nodes/SpriteNode.h"
#include "engine/scene/CEventNodeStateCompleted.h"
#include "engine/scene/CEventTemplatesChanged.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/config/GActiveFeatureList.h"
#include "game/config/GBuildingConfig.h"
#include "game/config/GUniqUpgradeConfig.h"
#include "game/config/GWorldMessages.h"
#include "game/world/GBuildingNode.h"
#include "game/world/GBuildingNodeParts.h"
#include "game/world/IWorldLevel.h"

namespace {

CName preBuild1() { return internedName<"PreBuild1">(); }
CName preBuild2() { return internedName<"PreBuild2">(); }
CName preBuild3() { return internedName<"PreBuild3">(); }
CName postBuild1() { return internedName<"PostBuild1">(); }
CName postBuild2() { return internedName<"PostBuild2">(); }
CName postBuild3() { return internedName<"PostBuild3">(); }
CName buildState() { return internedName<"Build">(); }
CName endState() { return internedName<"End">(); }

// Steps that wait for an animation to end; time runs on meanwhile.
bool isAnimationStep(int step) { return step == 1 || step == 3 || step == 5 || step == 10 || step == 12 || step == 14; }

} // namespace

GGameTaskBuilding::GGameTaskBuilding(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* type,
                                     GUniqUpgradeConfig* upgrade)
    : GGameTask(level, place, type), m_upgrade(CRefHandle<GUniqUpgradeConfig>::share(upgrade)) {
    setMask(getMask() | CEvent::MaskNode);
    // Held so the destructor can still remove this task as post handler from the same layer.
    m_effectsLayer = CRefHandle<BaseNode>::share(getEffectsLayer());
    if (m_effectsLayer)
        m_effectsLayer->addPostHandler(this);
    if (!place)
        return;
    // Registered on the place so that the end of its Build state reaches onNodeStateCompleted.
    place->addPostHandler(this);

    static const CName done("Done");
    place->applyStateRecursive(done, nullptr);
    place->getFeatures()->stopAll();
    // Saved before setType changes the place's type, which cancel later reads back through
    // getPreviousType.
    place->saveCancelState();
    place->setType(type, false, true);

    // A unique upgrade brings its own Build workers and resources; otherwise the place reports the
    // build workers and cost.
    if (m_upgrade) {
        m_workersNeeded = m_upgrade->Build.Workers;
        dispatchWorkers(m_upgrade->Build.Resources, m_workersNeeded);
    } else {
        m_workersNeeded = place->getBuildWorkers(nullptr);
        GResourceMap cost;
        place->getBuildCost(cost, nullptr);
        dispatchWorkers(cost, m_workersNeeded);
    }

    // The old building shows until the new one is done.
    const GBuildingConfig* previous = place->getPreviousType();
    if (previous && place->getTemplateName() != previous->Name)
        place->setTemplateName(previous->Name);

    static const CName constructionSelector("ConstructionSelector");
    SceneManager* manager = place->getSceneManager<SceneManager>();
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    ControlNode* root = place->getTemplateRoot();
    BaseNode* selectorTemplate = collection ? collection->findTemplate(constructionSelector) : nullptr;
    // Only a SpriteNode template is used. Any old selector is detached first, so a single child
    // carries the selector name.
    if (root && nodeCast<SpriteNode>(selectorTemplate)) {
        if (BaseNode* old = root->findChild(building_parts::selectorName(), 1))
            detach(old);
        if (auto* selector = nodeCast<SpriteNode>(selectorTemplate->clone(root, manager))) {
            selector->setBlendType(1);
            selector->setState(building_parts::focusState(), nullptr, CName());
            selector->setName(building_parts::selectorName());
        }
    }

    static const CName constructionName("Construction");
    static const CName progressBarName("ProgressBar");
    if (BaseNode* construction = cloneTemplate(constructionName, place)) {
        m_construction = CRefHandle<BaseNode>::share(construction);
        m_construction->addPostHandler(this);
        // Hidden until the workers arrive, when update shows it.
        m_construction->setVisible(false);
        // The depth comes from the place's x position, e.g. x = 2500 gives z = 2.5.
        m_construction->setPosition(CVector3d(0.0f, 0.0f, place->getPosition().x / 1000.0f));
        m_progressBar = nodeCast<BaseProgressBarNode>(m_construction->findChild(progressBarName, 1));
        if (m_progressBar) {
            const CRefHandle<CEventTemplatesChanged> changed(new CEventTemplatesChanged(collection));
            static_cast<void>(m_progressBar->handleEvent(changed.get()));
            m_progressBar->setMaxValue(1.0f);
            m_progressBar->setValue(0.0f);
        }
    }
    // Update starts the construction only from 1 and then moves it to 2, so its start block runs
    // once. Without a place this stays 0.
    m_started = 1;
    // The extra 1500 leaves part of the bar for the post-build steps. With a build time of 3000
    // the total is 4500, so progress is 3000/4500 ≈ 0.67 when the elapsed time reaches 3000.
    m_total = buildTime() + 1500.0f;
}

GGameTaskBuilding::~GGameTaskBuilding() {
    if (m_effectsLayer)
        m_effectsLayer->removePostHandler(this);
    if (getPlace())
        getPlace()->removePostHandler(this);
    // Detaches the construction visuals if they are still attached.
    dropConstruction();
}

// Built once, on first use: the base receiver's table plus the node-state-completed handler.
const CEventHandlerTable& GGameTaskBuilding::handlerTable() {
    static const CEventHandlerTable table = [] {
        CEventHandlerTable t(CEventReceiver::handlerTable());
        t.add<&GGameTaskBuilding::onNodeStateCompleted>(CEventNodeStateCompleted::TypeId);
        return t;
    }();
    return table;
}

bool GGameTaskBuilding::handleEvent(CEvent* event) { return handleWithTable(handlerTable(), event); }

float GGameTaskBuilding::buildTime() const {
    if (m_upgrade)
        return float(m_upgrade->Build.Time);
    const GBuildingConfig* type = getTaskType();
    return type ? float(type->Build.Time) : 0.0f;
}

void GGameTaskBuilding::applyToConstruction(CName state) {
    if (m_construction)
        m_construction->applyStateRecursive(state, nullptr);
}

void GGameTaskBuilding::showTemplateChildren(bool visible) {
    static const CName workersText("WorkersText");
    static const CName smileIcon("SmileIcon");
    ControlNode* root = getPlace() ? getPlace()->getTemplateRoot() : nullptr;
    if (!root)
        return;
    for (BaseNode* child : root->getChildren()) {
        const CName name = child->getName();
        if (name != building_parts::selectorName() && name != workersText && name != smileIcon)
            child->setVisible(visible);
    }
}

void GGameTaskBuilding::dropConstruction() {
    if (!m_construction)
        return;
    // Moved out and reset first, so a second call finds nothing to drop.
    const CRefHandle<BaseNode> construction = std::move(m_construction);
    m_construction.reset();
    // The bar lives inside the construction's subtree and is held without a reference, so it is
    // cleared together with it.
    m_progressBar = nullptr;
    construction->removePostHandler(this);
    detach(construction.get());
}

bool GGameTaskBuilding::update(uint32_t elapsed) {
    GBuildingNode* place = getPlace();
    if (!place || m_step == StepDone)
        return false;
    // Keeps the task alive through this tick even if a call below releases the place's or
    // scheduler's reference.
    const CRefHandle<GGameTaskBuilding> keepAlive = CRefHandle<GGameTaskBuilding>::share(this);

    if (m_started == 1 && place->getWorkersCount() >= m_workersNeeded) {
        m_started = 2;
        // Without the construction visuals the build goes straight to its
        // timed wait.
        m_step = m_construction ? 1 : 8;
        if (m_construction)
            m_construction->setVisible(true);
        place->setWorkersText(m_workersNeeded);
        place->removeRandomResources();
        applyToConstruction(preBuild1());
        if (place->isFocused())
            static_cast<void>(place->playSound());
    }

    // For example, 30 ms at a factor of 0.5 gives trunc(15.0) = 15. A factor of 0 or below gives
    // the full 30. Before the workers arrive (step 0) the increment is computed but not added.
    const int increment = scaledStep(elapsed, buildTimeFactor());
    if (isAnimationStep(m_step)) {
        m_elapsed += float(increment);
    } else {
        switch (m_step) {
        case 2:
            m_step = 3;
            applyToConstruction(preBuild2());
            break;
        case 4:
            m_step = 5;
            applyToConstruction(preBuild3());
            break;
        case 6: {
            static const CName worker1("Worker1");
            static const CName worker2("Worker2");
            static const CName worker3("Worker3");
            m_step = 7;
            // Any count other than 1 or 2, including 0, picks Worker3.
            applyToConstruction(m_workersNeeded == 1 ? worker1 : (m_workersNeeded == 2 ? worker2 : worker3));
            applyToConstruction(buildState());
            // The template's own parts stay hidden during the build; step 9 shows them again.
            showTemplateChildren(false);
            break;
        }
        case 7:
            m_step = 8;
            place->setWorkersText(m_workersNeeded);
            break;
        case 8: {
            m_elapsed += float(increment);
            // An upgrade's wait ends at its own time, or at the building
            // type's when that is shorter (a missing type counts as reached).
            const GBuildingConfig* type = getTaskType();
            const bool typeReached = !type || float(type->Build.Time) <= m_elapsed;
            // For example, an upgrade time of 2000 with a type time of 5000 ends the wait at 2000.
            // With a type time of 1000 it ends at 1000.
            if ((m_upgrade && float(m_upgrade->Build.Time) <= m_elapsed) || typeReached)
                m_step = m_construction ? 9 : 15;
            break;
        }
        case 9:
            m_step = 10;
            applyToConstruction(postBuild1());
            place->setVisible(true);
            showTemplateChildren(true);
            // From here the place shows the new type's template instead of the previous one.
            if (getTaskType())
                place->setTemplateName(getTaskType()->Name);
            if (place->isFocused())
                place->setState(building_parts::focusState(), nullptr, CName());
            place->setWorkersText(m_workersNeeded);
            break;
        case 11:
            m_step = 12;
            applyToConstruction(postBuild2());
            break;
        case 13:
            m_step = 14;
            applyToConstruction(postBuild3());
            break;
        case 15:
            // Finish sets StepDone, so this update returns false and the scheduler drops the task.
            finish();
            break;
        default:
            break;
        }
    }

    // The construction's bar follows getProgress on every tick, including the steps that wait for
    // animations.
    if (m_progressBar)
        m_progressBar->setValue(getProgress());
    return m_step != StepDone;
}

// Called only from update after the place was checked, so place is non-null here.
void GGameTaskBuilding::finish() {
    GBuildingNode* place = getPlace();
    m_step = StepDone;
    place->stopSound();
    dropConstruction();
    static const CName afterBuild("AfterBuild");
    place->applyStateRecursive(afterBuild, nullptr);

    const CRefHandle<GBuildingCompletedMessage> message(new GBuildingCompletedMessage(place, getTaskType()));
    postToLevel(message.get());

    static const CName upgradedHouse("UpgradedHouse");
    const GBuildingConfig* current = place->getType();
    if (m_upgrade) {
        place->applyUniqueUpgrade(m_upgrade.get());
        // The level keeps the upgrade in its history (a stage may count them).
        const CRefHandle<GUniqueUpgradeDoneMessage> done(new GUniqueUpgradeDoneMessage(place));
        postToLevel(done.get());
        if (getLevel())
            getLevel()->recalculate();
        static_cast<void>(playCue(upgradedHouse));
    } else if (current && current->Kind == GBuildingType::Apartment && current->Level > 1) {
        static_cast<void>(playCue(upgradedHouse));
    } else if (current) {
        static_cast<void>(playCue(current->BuiltSoundCueName));
    }
    place->setWorkersText(0);
    // The second argument is true only for a plain build or level-up, not for a unique upgrade.
    place->showLevelState(current ? current->Level : 0, !m_upgrade, 0);
    place->releaseWorkers(true);
}

int GGameTaskBuilding::cancel() {
    GBuildingNode* place = getPlace();
    // Once the build is over (or cancelled) the place keeps its new type.
    if (!place || !place->getPreviousType() || m_step == StepDone)
        return 0;
    const CRefHandle<GGameTaskBuilding> keepAlive = CRefHandle<GGameTaskBuilding>::share(this);
    place->releaseWorkers(false);
    m_step = StepDone;
    place->stopSound();
    dropConstruction();

    // Kept by reference across setType, which can change what getPreviousType returns.
    const CRefHandle<GBuildingConfig> previous = CRefHandle<GBuildingConfig>::share(place->getPreviousType());
    // Served buildings are released while the new type is still set, before the previous type goes
    // back.
    place->releaseServedBuildings();
    place->setType(previous.get(), true, true);
    place->setTemplateName(previous->Name);
    place->setWorkersText(0);
    place->setTask(GBuildingNode::TaskNone, nullptr);
    if (getLevel())
        getLevel()->recalculate();
    return 0;
}

// A zero total gives 0 instead of dividing; once the constructor has run with a place, the total
// is at least 1500.
float GGameTaskBuilding::getProgress() const { return m_total > 0.0f ? m_elapsed / m_total : 0.0f; }

const CStringW& GGameTaskBuilding::getClassName() const {
    static const CStringW name(u"GGameTaskBuilding");
    return name;
}

CStringW GGameTaskBuilding::getDisplayText() const { return taskDisplayText(m_workersNeeded, m_elapsed); }

bool GGameTaskBuilding::onNodeStateCompleted(CEventNodeStateCompleted* event) {
    BaseNode* node = event->getNode();
    const CName state = event->getStateId();
    // Events arriving after the build ends or is cancelled are ignored.
    if (m_step == StepDone)
        return false;
    if (m_construction && node == m_construction.get()) {
        if (state == preBuild1())
            m_step = 2;
        else if (state == preBuild2())
            m_step = 4;
        else if (state == preBuild3())
            m_step = 6;
        else if (state == postBuild1())
            m_step = 11;
        else if (state == postBuild2())
            m_step = 13;
        else if (state == postBuild3()) {
            m_step = 15;
            // Step 15 makes the next update call finish.
            applyToConstruction(endState());
        }
    } else if (node && node == getPlace() && state == buildState()) {
        // The end of the place's Build state sets step 9 from whatever step is current.
        m_step = 9;
    }
    return false;
}
