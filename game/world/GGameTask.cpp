/*
 * Runs timed work on one building place for a level. The constructor registers the task on the
 * level's update scheduler with the game event mask and a fixed interval, and the destructor drops
 * its progress bar and leaves the scheduler. The helpers let the work scale elapsed time by the
 * level's build-time modifier, send workers with their carried resources from the town hall, and
 * post messages to the level. Others play sound cues or clone templates under the place. The
 * progress bar is cloned from a named template over the place, filled from getProgress, and
 * detached when the task ends.
 */
#include "game/world/GGameTask.h"

#include "engine/core/CEngine.h"
#include "engine/core/CEvent.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/nodes/ProgressBarNode.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/config/GGameMessage.h"
#include "game/config/GLevelModifierValues.h"
#include "game/world/GBuildingNode.h"
#include "game/world/IWorkerDispatch.h"
#include "game/world/IWorldLevel.h"

#include <cmath>

GGameTask::GGameTask(IWorldLevel* level, GBuildingNode* place, GBuildingConfig* type)
    : m_level(level), m_place(place), m_type(type), m_effects(level ? level->getEffectsLayer() : nullptr) {
    setMask(CEvent::MaskGame);
    setUpdateInterval(TaskUpdateInterval);
    if (m_level)
        setScheduler(m_level->getUpdateScheduler());
}

GGameTask::~GGameTask() {
    dropProgressBar();
    setScheduler(nullptr);
}

bool GGameTask::update(uint32_t) { return false; }

const GLevelModifierValues* GGameTask::modifiers() const {
    // Null when there is no level or the level has no configuration yet, and callers then fall
    // back to neutral values.
    return m_level && m_level->getLevelConfiguration() ? m_level->getModifierValues() : nullptr;
}

float GGameTask::buildTimeFactor() const {
    const GLevelModifierValues* values = modifiers();
    return values ? values->BuildTimeM : 1.0f;
}

void GGameTask::dispatchWorkers(const GResourceMap& cost, int count) {
    if (!m_level || count <= 0)
        return;
    // Only the positive amounts of the cost are carried. A count of 0 or below, or no level, sends
    // nobody.
    const GResourceMap carried = positiveAmounts(cost);
    // A refusal leaves the task waiting for workers until it is cancelled;
    // the start operations check cost and workers first.
    if (IWorkerDispatch* dispatch = workerDispatchOf(m_level->getTownHall()))
        static_cast<void>(dispatch->dispatchWorkers(m_place, carried, uint32_t(count)));
}

void GGameTask::postToLevel(CEvent* message) {
    if (m_level)
        static_cast<void>(sendToLevel(m_level->getLevelReceiver(), message));
}

BaseNode* GGameTask::cloneTemplate(CName name, BaseNode* parent) const {
    SceneManager* manager = m_place ? m_place->getSceneManager<SceneManager>() : nullptr;
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* source = collection ? collection->findTemplate(name) : nullptr;
    if (!source || !parent)
        return nullptr;
    return source->clone(parent, manager);
}

void GGameTask::makeProgressBar(bool visible) {
    static const CName barName("ProgressBarOverBuilding");
    SceneManager* manager = m_place ? m_place->getSceneManager<SceneManager>() : nullptr;
    TemplateCollectionNode* collection = manager ? manager->getTemplateCollection() : nullptr;
    BaseNode* source = collection ? collection->findTemplate(barName) : nullptr;
    // Nothing is made unless the template exists and is a progress bar, and m_bar stays as it was.
    if (!nodeCast<BaseProgressBarNode>(source))
        return;
    m_bar = CRefHandle<BaseProgressBarNode>::share(nodeCast<BaseProgressBarNode>(source->clone(m_place, manager)));
    if (!m_bar)
        return;
    m_bar->setTemplateName(m_bar->getTemplateName());
    // Over the building, as low as its other signs stand under a railway.
    m_place->placeSign(m_bar.get());
    m_bar->setVisible(visible);
    // The bar spans 0 to 1 and starts empty, so updateProgressBar expects getProgress in that
    // range.
    m_bar->setMinValue(0.0f);
    m_bar->setMaxValue(1.0f);
    m_bar->setValue(0.0f);
}

void GGameTask::showProgressBar() {
    if (m_bar)
        m_bar->setVisible(true);
}

void GGameTask::updateProgressBar() {
    if (m_bar)
        m_bar->setValue(getProgress());
}

void GGameTask::dropProgressBar() {
    if (!m_bar)
        return;
    // The bar is moved into a local handle, so m_bar is empty before detach removes the node from
    // its parent.
    const CRefHandle<BaseProgressBarNode> bar = std::move(m_bar);
    m_bar.reset();
    detach(bar.get());
}

float GGameTask::buildTimeStep(uint32_t elapsed) const {
    const float factor = buildTimeFactor();
    // A factor of 0 or below counts as 1. Example: 20 ms with a factor of 0.5 gives a step of 10.
    return float(elapsed) * (factor > 0.0f ? factor : 1.0f);
}

int GGameTask::scaledStep(uint32_t elapsed, float factor) {
    const float scaled = std::trunc(float(elapsed) * factor);
    // A truncated result of 0 or less, of 2e9 or more, or NaN falls back to the unscaled time.
    // Example: 20 ms × 0.04 truncates to 0, so 20 is returned.
    return scaled > 0.0f && scaled < 2.0e9f ? int(scaled) : int(elapsed);
}

void GGameTask::detach(BaseNode* node) {
    BaseNode* parent = node ? node->getParent() : nullptr;
    if (!parent)
        return;
    // The local handle keeps the node alive through removeChild, which may drop the parent's hold
    // on it.
    const CRefHandle<BaseNode> keepAlive = CRefHandle<BaseNode>::share(node);
    static_cast<void>(parent->removeChild(node));
}

SoundCue* GGameTask::playCue(CName cue) {
    CSoundCueManager* cues = findSoundCueManager();
    return cues ? cues->play(cue, false, 0) : nullptr;
}

// Formats the worker count and elapsed time as "workers;elapsed", joined by a semicolon.
CStringW taskDisplayText(int workers, float elapsed) { return CStringW(workers) + u";" + CStringW(elapsed); }
