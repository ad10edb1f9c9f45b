/*
 * Extends a progress bar with checkpoint marks: a hidden child named Checkpoint serves as a
 * template, and one clone of it is laid out per checkpoint fraction. Callers fill the fractions
 * with clearCheckpoints and addCheckpointTime, then call layoutCheckpoints to create, drop and
 * place the marks. Each mark then moves through the three state setters, which apply a named state
 * to the mark's subtree and start or stop the AlmostEnd cue. The template and mark pointers are
 * raw, so onDescendantRemoved clears them when their nodes are removed.
 */
#include "game/nodes/GProgressBarWithCheckpointsNode.h"

#include "engine/core/CEngine.h"
#include "engine/core/CStringW.h"
#include "engine/nodes/TextNode.h"
#include "engine/sound/CSoundCueManager.h"
#include "game/app/GSoundCues.h"
#include "game/nodes/GNodeHelpers.h"

namespace {

const CName& checkpointName() {
    static const CName name("Checkpoint");
    return name;
}

// Returns the mark's child of that name as a TextNode; null when the mark is null or the child is
// not a TextNode.
TextNode* markText(BaseNode* mark, const char* name) {
    return mark ? nodeCast<TextNode>(mark->findChild(CName(name), 1)) : nullptr;
}

} // namespace

GProgressBarWithCheckpointsNode::GProgressBarWithCheckpointsNode(const CObjectName& contentName, BaseNode* parent,
                                                                 BaseNode* sceneManager)
    : ProgressBarNode(contentName, parent, sceneManager) {}

BaseNode* GProgressBarWithCheckpointsNode::create(const CObjectName& name) {
    return new GProgressBarWithCheckpointsNode(name, nullptr, nullptr);
}

const CStringW& GProgressBarWithCheckpointsNode::getTypeName() const {
    static const CStringW name(u"GProgressBarWithCheckpointsNode");
    return name;
}

const CStringW& GProgressBarWithCheckpointsNode::getClassName() const {
    return GProgressBarWithCheckpointsNode::getTypeName();
}

BaseNode* GProgressBarWithCheckpointsNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<GProgressBarWithCheckpointsNode>(parent, sceneManager);
}

void GProgressBarWithCheckpointsNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    // The count is taken before the base copy, which may add children.
    const uint32_t before = getChildren().size();
    ProgressBarNode::copyFrom(source, sceneManager);
    if (source && source != this)
        dropCopiesOfUnsavedChildren(source, this, before);
}

void GProgressBarWithCheckpointsNode::findMarkTemplate() {
    // The node's own children are searched first, then the template root's. The template found is
    // hidden, since it is only cloned.
    m_markTemplate = findChild(checkpointName(), 1);
    if (!m_markTemplate)
        if (ControlNode* root = getTemplateRoot())
            m_markTemplate = root->findChild(checkpointName(), 1);
    if (m_markTemplate)
        m_markTemplate->setVisible(false);
}

void GProgressBarWithCheckpointsNode::onLoaded() {
    ProgressBarNode::onLoaded();
    // After loading, only the node's own children are searched, with no template-root fallback.
    m_markTemplate = findChild(checkpointName(), 1);
    if (m_markTemplate)
        m_markTemplate->setVisible(false);
}

void GProgressBarWithCheckpointsNode::applyTemplate() {
    // Without a scene manager nothing is applied, not even the base template.
    if (!getSceneManager<BaseNode>())
        return;
    ProgressBarNode::applyTemplate();
    findMarkTemplate();
    // The knob is resized after the template so that it matches the current value.
    onValueChanged();
}

void GProgressBarWithCheckpointsNode::onDescendantRemoved(BaseNode* node) {
    ProgressBarNode::onDescendantRemoved(node);
    // The template pointer is cleared when the template or one of its ancestors is removed, so
    // layoutCheckpoints never clones a removed node.
    if (m_markTemplate && (m_markTemplate == node || node->isAncestorOf(m_markTemplate)))
        m_markTemplate = nullptr;
    // Entries are erased in place, and i is not advanced after an erase because the next entry has
    // moved into slot i. Only entries whose mark is the removed node itself match.
    for (uint32_t i = 0; i < m_checkpoints.size();) {
        if (m_checkpoints[i].mark == node) {
            m_checkpoints.erase(i);
            continue;
        }
        ++i;
    }
}

void GProgressBarWithCheckpointsNode::onValueChanged() {
    BaseNode* knob = getKnob();
    BaseNode* area = getSlidingArea();
    // Nothing happens for an empty or inverted range, which would divide by zero or flip the
    // fraction, nor before any checkpoint fraction is added.
    if (!knob || !area || getMaxValue() <= getMinValue() || m_checkpointTimes.empty())
        return;
    // Example: the range 0..200 with the value 50 gives f 0.25.
    const float f = (getValue() - getMinValue()) / (getMaxValue() - getMinValue());
    if (getKnobType() == KnobFill) {
        const CVector3d& areaBounds = area->getBounds();
        CVector3d bounds = knob->getBounds();
        CVector3d position = knob->getPosition();
        // An area no taller than it is wide fills along x: bounds (400, 20) with f 0.25 make the
        // knob 100 wide, aligned to the area's x. Otherwise the height is scaled and y is aligned.
        if (areaBounds.y <= areaBounds.x) {
            bounds.x = areaBounds.x * f;
            position.x = area->getPosition().x;
        } else {
            bounds.y = areaBounds.y * f;
            position.y = area->getPosition().y;
        }
        knob->setBounds(bounds);
        knob->setPosition(position);
    }
    // The knob is marked dirty for every knob type, not only KnobFill.
    knob->markTransformDirty();
}

bool GProgressBarWithCheckpointsNode::isCheckpointPassed(uint32_t index) const {
    if (index >= m_checkpoints.size())
        return false;
    const CheckpointState state = m_checkpoints[index].state;
    // NotReached and Flashed do not count as passed, and neither does an index out of range.
    return state == CheckpointState::PassedOk || state == CheckpointState::PassedFail;
}

void GProgressBarWithCheckpointsNode::changeState(uint32_t index, CheckpointState state, const char* stateName,
                                                  bool playCue) {
    // Setting the current state again does nothing, so the cue is not restarted and the mark's
    // state is not re-applied.
    if (index >= m_checkpoints.size() || m_checkpoints[index].state == state)
        return;
    CheckpointEntry& entry = m_checkpoints[index];
    entry.state = state;
    if (entry.mark)
        entry.mark->applyStateRecursive(CName(stateName), nullptr);
    CSoundCueManager* cues = findSoundCueManager();
    if (!cues)
        return;
    // Flashing starts the AlmostEnd cue, and either passed state stops it.
    if (playCue)
        (void)cues->play(soundCueName(GSoundCue::AlmostEnd), false, 0);
    else
        cues->stop(soundCueName(GSoundCue::AlmostEnd), 0);
}

void GProgressBarWithCheckpointsNode::setCheckpointFlashed(uint32_t index) {
    changeState(index, CheckpointState::Flashed, "Flashed", true);
}

void GProgressBarWithCheckpointsNode::setCheckpointPassedOk(uint32_t index) {
    changeState(index, CheckpointState::PassedOk, "PassedOk", false);
}

void GProgressBarWithCheckpointsNode::setCheckpointPassedFail(uint32_t index) {
    changeState(index, CheckpointState::PassedFail, "PassedFail", false);
}

void GProgressBarWithCheckpointsNode::setCheckpointTimeText(uint32_t index, int32_t value) {
    if (index >= m_checkpoints.size())
        return;
    // The mark's Time text is made visible and shows the value as a whole number.
    if (TextNode* time = markText(m_checkpoints[index].mark, "Time")) {
        time->setVisible(true);
        time->setText(CStringW(value));
    }
}

// Only the fractions are cleared; existing marks stay, because layoutCheckpoints returns early on
// an empty list.
void GProgressBarWithCheckpointsNode::clearCheckpoints() { m_checkpointTimes.clear(); }

// Each fraction is the gap from the previous mark as a share of the bar's width: 0.25, 0.25 and
// 0.5 put marks at a quarter, a half and the full width.
void GProgressBarWithCheckpointsNode::addCheckpointTime(float fraction) { m_checkpointTimes.push_back(fraction); }

void GProgressBarWithCheckpointsNode::layoutCheckpoints() {
    if (!m_markTemplate || m_checkpointTimes.empty())
        return;
    const uint32_t n = m_checkpointTimes.size();
    while (m_checkpoints.size() < n) {
        // Clones become children of this node and are flagged not serialised. A failed clone stops
        // the layout before any mark is moved.
        BaseNode* mark = m_markTemplate->clone(this, nullptr);
        if (!mark)
            return;
        mark->setNotSerialised(true);
        m_checkpoints.push_back(CheckpointEntry{CheckpointState::NotReached, mark});
    }
    // The marks of the last checkpoints go; the first ones keep their states.
    while (m_checkpoints.size() > n) {
        BaseNode* mark = m_checkpoints[m_checkpoints.size() - 1].mark;
        m_checkpoints.pop_back();
        if (mark)
            (void)removeChild(mark);
    }
    // Each mark takes the template's y and sits at the running total of fractions times the bar's
    // width, at z 0.01. Its Text child shows its number counted from 1.
    const float width = getBounds().x;
    const float y = m_markTemplate->getPosition().y;
    float total = 0.0f;
    for (uint32_t i = 0; i < n; ++i) {
        total += m_checkpointTimes[i];
        BaseNode* mark = m_checkpoints[i].mark;
        if (!mark)
            continue;
        mark->setVisible(true);
        mark->setPosition(CVector3d(width * total, y, 0.01f));
        if (TextNode* text = markText(mark, "Text"))
            text->setText(CStringW(int(i + 1)));
    }
}
