/*
 * Drives one sound cue instance from a Play flag, a cue name and a fade-out time. updatePlayback
 * starts the cue only for a visible node that has a scene manager, a non-empty cue name and no
 * instance yet. registerForRendering calls it each pass, so playback begins when those conditions
 * first hold. setPlay stops the held instance or restarts it. Changing the cue name and destroying
 * the node both stop the instance with the fade-out time.
 */
#include "engine/nodes/SoundNode.h"

#include "engine/core/CEngine.h"
#include "engine/core/CStringW.h"
#include "engine/scene/CPropertyBag.h"
#include "engine/scene/CPropertyDataBool.h"
#include "engine/scene/CPropertyDataInt.h"
#include "engine/scene/CPropertyDataString.h"
#include "engine/scene/CPropertyTable.h"
#include "engine/scene/PropertyValues.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/SoundCue.h"

namespace {

// Compared with SoundCue::getState results in setPlay.
constexpr int32_t kStatePaused = 1;
constexpr int32_t kStatePlaying = 2;

} // namespace

SoundNode::SoundNode(const CObjectName& contentName, BaseNode* parent, BaseNode* sceneManager)
    : BaseNode(contentName, parent, sceneManager) {}

SoundNode::~SoundNode() { stopInstance(); }

const CStringW& SoundNode::getTypeName() const {
    static const CStringW name(u"SoundNode");
    return name;
}

const CStringW& SoundNode::getClassName() const { return SoundNode::getTypeName(); }

// ---------------------------------------------------------------------------
// Playback

void SoundNode::stopInstance() {
    if (!m_instance)
        return;
    // The member is emptied before stop runs, so code that stop reaches already sees no instance.
    CRefHandle<SoundCue> instance = std::move(m_instance);
    m_instance.reset();
    static_cast<void>(instance->stop(m_fadeOutTime));
}

void SoundNode::updatePlayback() {
    if (!getSceneManager<BaseNode>() || !isVisible())
        return;
    if (!m_play) {
        // A stopped instance stays held, so later passes do not restart it; only setPlay(true)
        // replays it.
        if (m_instance)
            static_cast<void>(m_instance->stop(m_fadeOutTime));
        return;
    }
    if (m_soundCueName.empty() || m_instance)
        return;
    if (CSoundCueManager* cues = findSoundCueManager())
        m_instance = CRefHandle<SoundCue>::share(cues->play(m_soundCueName, false, 0));
}

void SoundNode::registerForRendering(CArray<CRenderItem>& list) {
    if (!isVisible())
        return;
    if (isTransformDirty() || isColorDirty())
        refreshDirtyTransformAndColor();
    updatePlayback();
    // Children are registered only under a visible node, after playback has been updated.
    for (BaseNode* child : getChildren())
        child->registerForRendering(list);
}

void SoundNode::setPlay(bool play) {
    m_play = play;
    // This may create the instance, in which case it is already playing and returns early below.
    updatePlayback();
    if (!isVisible() || !m_instance)
        return;
    if (!play) {
        static_cast<void>(m_instance->stop(m_fadeOutTime));
        return;
    }
    const int32_t state = m_instance->getState();
    if (state == kStatePlaying)
        return;
    // A paused instance would sound again once its group resumes: it goes
    // before the new one starts, so that the two never play together.
    if (state == kStatePaused)
        static_cast<void>(m_instance->stop(0));
    CRefHandle<SoundCue> old = std::move(m_instance);
    m_instance.reset();
    // play returns the instance to keep. The old handle lives in a local until the function ends.
    m_instance = CRefHandle<SoundCue>::share(old->play(0));
}

void SoundNode::setSoundCueName(CName name) {
    if (name == m_soundCueName)
        return;
    // The old cue is stopped with the current fade-out before the new name is stored.
    stopInstance();
    m_soundCueName = name;
    updatePlayback();
}

// ---------------------------------------------------------------------------
// Properties

const CPropertyTable& SoundNode::getPropertyTable() const { return propertyTable(); }

const CPropertyTable& SoundNode::propertyTable() {
    static const CPropertyTable table = [] {
        CPropertyTable t(BaseNode::propertyTable());
        t.add<&SoundNode::setSoundCueNameProperty, &SoundNode::getSoundCueNameProperty>("SoundCueName");
        t.add<&SoundNode::setPlayProperty, &SoundNode::getPlayProperty>("Play");
        t.add<&SoundNode::setFadeOutTimeProperty, &SoundNode::getFadeOutTimeProperty>("FadeOutTime");
        return t;
    }();
    return table;
}

void SoundNode::setSoundCueNameProperty(const CRefHandle<IPropertyData>& value) {
    setSoundCueName(getPropertyNameId(value));
}
CRefHandle<IPropertyData> SoundNode::getSoundCueNameProperty() const {
    return CPropertyDataString::createFromNameId(m_soundCueName);
}
void SoundNode::setPlayProperty(const CRefHandle<IPropertyData>& value) { setPlay(getPropertyBool(value)); }
CRefHandle<IPropertyData> SoundNode::getPlayProperty() const { return CPropertyDataBool::create(m_play); }
void SoundNode::setFadeOutTimeProperty(const CRefHandle<IPropertyData>& value) {
    setFadeOutTime(getPropertyInt(value));
}
CRefHandle<IPropertyData> SoundNode::getFadeOutTimeProperty() const { return CPropertyDataInt::create(m_fadeOutTime); }

void SoundNode::writeProperties(CPropertyBag& bag) const {
    BaseNode::writeProperties(bag);
    if (!m_soundCueName.empty())
        bag.set("SoundCueName", CPropertyDataString::createFromNameId(m_soundCueName));
    if (m_fadeOutTime != 0)
        bag.setInt("FadeOutTime", m_fadeOutTime);
    // Play is always written; the cue name and fade-out are written only when non-empty or
    // non-zero.
    bag.setBool("Play", m_play);
}

void SoundNode::readProperties(const CPropertyBag& bag) {
    BaseNode::readProperties(bag);
    if (bag.indexOf("Play") >= 0)
        setPlay(getPropertyBool(bag.get("Play")));
    if (bag.indexOf("SoundCueName") >= 0)
        setSoundCueName(getPropertyNameId(bag.get("SoundCueName")));
    if (bag.indexOf("FadeOutTime") >= 0)
        setFadeOutTime(getPropertyInt(bag.get("FadeOutTime")));
}

// ---------------------------------------------------------------------------
// Cloning and copying

BaseNode* SoundNode::clone(BaseNode* parent, BaseNode* sceneManager) const {
    return cloneAs<SoundNode>(parent, sceneManager);
}

void SoundNode::copyFrom(const BaseNode* source, BaseNode* sceneManager) {
    BaseNode::copyFrom(source, sceneManager);
    const SoundNode* sound = nodeCast<SoundNode>(source);
    if (!sound || sound == this)
        return;
    m_soundCueName = sound->m_soundCueName;
    // The fade time is set before setPlay, so a stop triggered there uses the copied value.
    setFadeOutTime(sound->m_fadeOutTime);
    setPlay(sound->m_play);
}
