/*
 * Implements sound cues, which are both loaded definitions and playing copies. A definition is
 * filled by readFromXml or addVariant and needs a manager set before play. play clones every
 * variant into a new instance, starts one variant and hands the instance to the manager. The
 * manager then calls update with elapsed game time, which drives fade-ins, fade-outs, the end of
 * each variant and the pick of the next variant while looping. m_current, m_fadeState,
 * m_fadePosition and m_variantPlayedMs are shared by play, stop, pause, update and getState, and
 * m_current = -1 means nothing sounds.
 */
#include "engine/sound/SoundCue.h"

#include "engine/content/ContentType.h"
#include "engine/content/IContentManager.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CRandom.h"
#include "engine/core/CStringW.h"
#include "engine/io/CXmlStreamReader.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/IAudioDevice.h"
#include "engine/sound/ISoundInstance.h"
#include "engine/sound/SoundGroup.h"

#include <cmath>

namespace {

// Clamps instead of wrapping, so a long-running instance's time stays at the top: INT32_MAX − 10
// plus 20 gives INT32_MAX.
int32_t saturatingAdd(int32_t value, uint32_t add) {
    const int64_t sum = int64_t(value) + int64_t(add);
    return sum > INT32_MAX ? INT32_MAX : int32_t(sum);
}

// With no random source the draw is always 0, so the first eligible variant is the one picked.
uint32_t nextRandom() {
    CRandom* random = CEngineManagers::instance().getRandom();
    return random ? random->next() : 0;
}

} // namespace

SoundCue::SoundCue(CName name) : m_name(name) {}

SoundCue::~SoundCue() = default;

void SoundCue::addVariant(ISoundInstance* sound) {
    if (sound)
        m_variants.push_back(CRefHandle<ISoundInstance>::share(sound));
}

// Reads the cue's attributes first, while the reader still stands on the cue element, then
// consumes child nodes up to the matching end element or the end of the document.
uint32_t SoundCue::readFromXml(CXmlStreamReader* reader, IContentManager* manager, IAudioDevice* device,
                               CStringW* firstMissing) {
    if (!reader)
        return 0;
    uint32_t missing = 0;
    m_group = reader->attributeInt("GroupID", -1);
    m_volume = reader->attributeFloat("Vol", 1.0f);
    // Only the exact text "true" turns looping or play-state tracking on; an absent or other value
    // leaves them off.
    m_loop = reader->attribute("Loop") == u"true";
    m_trackPlayStates = reader->attribute("TrackPlayStates") == u"true";

    int32_t streamingType = 0;
    uint32_t savedThreshold = 0;
    // The threshold is saved before it is overridden so that it can be put back after this cue's
    // sounds are loaded.
    if (device) {
        savedThreshold = device->getStreamingThreshold();
        streamingType = reader->attributeInt("StreamingType", 0);
        if (streamingType == 1)
            device->setStreamingThreshold(0);
        else if (streamingType == 2)
            device->setStreamingThreshold(0xFFFFFFFFu);
    }

    // A self-closing cue has no sounds, and no end element follows it.
    if (!reader->isSelfClosing()) {
        static const CStringW soundElement(u"Sound");
        static const CStringW cueElement(u"SoundCue");
        // Nodes other than "Sound" elements and the cue's end element are passed over, so unknown
        // children do no harm.
        while (reader->readNext()) {
            const int type = reader->nodeType();
            if (type == CXmlStreamReader::Element && reader->nodeName() == soundElement) {
                const CStringW fileName = reader->attribute("Filename");
                if (!manager || fileName.empty())
                    continue;
                IContent* content = manager->load(ContentTypeSound, fileName, true);
                if (auto* sound = dynamic_cast<ISoundInstance*>(content)) {
                    // The handle takes over the reference the load returned; addVariant shares
                    // instead because its caller keeps its own.
                    m_variants.push_back(CRefHandle<ISoundInstance>(sound));
                    continue;
                }
                // Content that loads but is not a sound is released and counted as missing, the
                // same as a file that failed to load.
                if (content)
                    content->release();
                if (firstMissing && firstMissing->empty())
                    *firstMissing = fileName;
                ++missing;
            } else if (type == CXmlStreamReader::ElementEnd && reader->nodeName() == cueElement) {
                break;
            }
        }
    }

    // Put back whenever a StreamingType was given, so sounds loaded later see the device's own
    // threshold again.
    if (device && streamingType != 0)
        device->setStreamingThreshold(savedThreshold);
    return missing;
}

// Each play builds a separate instance with cloned variants, so several plays of one cue keep
// independent volume, position and state.
SoundCue* SoundCue::play(int32_t fadeInMs) {
    if (!m_manager || !m_manager->admit(m_group))
        return nullptr;
    CRefHandle<SoundCue> instance(new SoundCue(m_name));
    instance->m_manager = m_manager;
    instance->m_group = m_group;
    instance->m_volume = m_volume;
    instance->m_loop = m_loop;
    instance->m_trackPlayStates = m_trackPlayStates;
    for (const CRefHandle<ISoundInstance>& variant : m_variants) {
        IContent* copy = variant->clone();
        if (auto* sound = dynamic_cast<ISoundInstance*>(copy))
            instance->m_variants.push_back(CRefHandle<ISoundInstance>(sound));
        else if (copy)
            copy->release();
    }
    // Computed before the variant starts so that it begins at the group- and master-scaled level,
    // or at 0 for a fade-in.
    instance->updateEffectiveVolume();
    // A fade-in starts silent, so the variant never sounds loud first.
    if (!instance->startVariant(-1, fadeInMs > 0 ? 0.0f : instance->m_effectiveVolume))
        return nullptr;
    if (fadeInMs > 0) {
        instance->m_fadeLength = fadeInMs;
        instance->m_fadeState = FadeIn;
        instance->m_fadePosition = 0;
    }
    // A group that is paused at play time gets the new instance paused at once.
    if (m_manager->getGroup(m_group).paused)
        (void)instance->pause(true);
    // The manager's playing list keeps the instance alive after the local handle goes away, which
    // is why the raw pointer stays valid.
    m_manager->addPlaying(instance.get());
    return instance.get();
}

// Example with 3 variants and previous = 1: the draw is taken modulo 2, giving 0 or 1, and 1 is
// redirected to 2, so the result is 0 or 2 and never repeats.
bool SoundCue::startVariant(int32_t previous, float volume) {
    const uint32_t count = m_variants.size();
    if (count == 0)
        return false;
    uint32_t index = 0;
    if (count == 1) {
        // A single variant loops by itself.
        m_variants[0]->setLooping(m_loop);
    } else {
        // With a variant just played, the choice is among the others: a draw
        // that hits it takes the last one instead.
        const bool hasPrevious = previous >= 0 && uint32_t(previous) < count;
        // A previous index that is out of range counts as no previous, and all variants are
        // eligible.
        index = nextRandom() % (hasPrevious ? count - 1 : count);
        if (hasPrevious && index == uint32_t(previous))
            index = count - 1;
    }
    ISoundInstance* variant = m_variants[index].get();
    variant->setVolume(volume);
    // On failure m_current is left as it was; both callers have it at -1 at this point.
    if (!variant->play())
        return false;
    m_current = int32_t(index);
    // Reset so that the new variant's length is measured from its own start.
    m_variantPlayedMs = 0;
    // A pause that was set while switching variants carries over to the new one.
    if (m_paused)
        variant->pause(true);
    return true;
}

int32_t SoundCue::stop(int32_t fadeOutMs) {
    if (m_current < 0)
        return -1;
    ISoundInstance* variant = m_variants[uint32_t(m_current)].get();
    // A cue already fading out keeps its running fade: neither branch below changes it, and the
    // new fadeOutMs is ignored.
    if (fadeOutMs > 0 && m_playedMs >= MinPlayedForFadeMs && !isVariantPaused(*variant)) {
        if (m_fadeState == FadeNone) {
            m_fadeLength = fadeOutMs;
            m_fadePosition = fadeOutMs;
        } else if (m_fadeState == FadeIn) {
            // The fade-out starts from the loudness the fade-in reached.
            const double fraction = m_fadeLength > 0 ? double(m_fadePosition) / m_fadeLength : 1.0;
            m_fadeLength = fadeOutMs;
            // Example: a fade-in of 200 ms at position 50 (25 %) with fadeOutMs 400 gives position
            // 100, so the volume stays at 25 % as the fade-out begins.
            m_fadePosition = int32_t(std::floor(fadeOutMs * fraction));
        }
        m_fadeState = FadeOut;
        return 0;
    }
    // The immediate stop also cancels any fade, so a later update finds nothing sounding.
    m_fadeState = FadeNone;
    variant->stop();
    m_current = -1;
    return 0;
}

int32_t SoundCue::pause(bool paused) {
    if (m_current < 0)
        return -1;
    // Kept here too: a device that has already played the variant out
    // cannot pause it, but its time must stand still all the same.
    m_paused = paused;
    m_variants[uint32_t(m_current)]->pause(paused);
    return 0;
}

bool SoundCue::isVariantPaused(const ISoundInstance& variant) const {
    return m_paused || variant.getState() == ISoundInstance::StatePaused;
}

// Uses game-clock time for variants of known length that do not loop on their own, and the
// device's state otherwise.
bool SoundCue::hasVariantEnded(const ISoundInstance& variant) const {
    const uint32_t length = variant.getLengthMs();
    if (length == 0 || variant.isLooping())
        return variant.getState() == ISoundInstance::StateStopped;
    return m_variantPlayedMs >= length;
}

int32_t SoundCue::getState() const {
    if (m_current < 0)
        return ISoundInstance::StateStopped;
    if (isVariantPaused(*m_variants[uint32_t(m_current)]))
        return ISoundInstance::StatePaused;
    return ISoundInstance::StatePlaying;
}

void SoundCue::update(uint32_t elapsedMs) {
    if (m_current < 0)
        return;
    // m_playedMs also counts paused time, while m_variantPlayedMs below counts only unpaused time.
    m_playedMs = saturatingAdd(m_playedMs, elapsedMs);
    ISoundInstance* variant = m_variants[uint32_t(m_current)].get();
    if (!isVariantPaused(*variant)) {
        const uint64_t played = uint64_t(m_variantPlayedMs) + elapsedMs;
        m_variantPlayedMs = played > UINT32_MAX ? UINT32_MAX : uint32_t(played);
    }
    switch (m_fadeState) {
    case FadeNone:
        // The end of a variant is checked only when no fade runs.
        if (hasVariantEnded(*variant)) {
            const int32_t ended = m_current;
            variant->stop();
            m_current = -1;
            // A looping cue starts another variant, a different one when there are several; if
            // that start fails, the instance stays stopped.
            if (m_loop)
                (void)startVariant(ended, m_effectiveVolume);
        }
        break;
    case FadeIn:
        // The position counts up to the length. With a length of 400, after 100 ms the variant is
        // at 25 % of the effective volume.
        m_fadePosition = saturatingAdd(m_fadePosition, elapsedMs);
        if (m_fadePosition < m_fadeLength) {
            variant->setVolume(fadedVolume());
        } else {
            m_fadeState = FadeNone;
            variant->setVolume(m_effectiveVolume);
        }
        break;
    case FadeOut: {
        // The position counts down to 0, and reaching 0 ends the cue instead of leaving it silent
        // but playing.
        const int64_t position = int64_t(m_fadePosition) - int64_t(elapsedMs);
        m_fadePosition = position < 0 ? 0 : int32_t(position);
        if (m_fadePosition > 0) {
            variant->setVolume(fadedVolume());
        } else {
            variant->stop();
            m_current = -1;
            m_fadeState = FadeNone;
        }
        break;
    }
    default:
        break;
    }
}

float SoundCue::fadedVolume() const {
    // Guards against division by zero when there is no fade length.
    if (m_fadeLength <= 0)
        return m_effectiveVolume;
    return m_effectiveVolume * float(m_fadePosition) / float(m_fadeLength);
}

void SoundCue::updateEffectiveVolume() {
    // Without a manager only the cue's own volume counts.
    m_effectiveVolume = m_volume * (m_manager ? m_manager->volumeFactor(m_group) : 1.0f);
    for (uint32_t i = 0; i < m_variants.size(); ++i) {
        // A fading variant keeps its place in the fade.
        const bool fading = int32_t(i) == m_current && m_fadeState != FadeNone;
        m_variants[i]->setVolume(fading ? fadedVolume() : m_effectiveVolume);
    }
}
