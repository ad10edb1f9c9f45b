/*
 * Streams a decoder's output through one OpenAL source and four pooled buffers. play only claims a
 * source, arms priming and registers the sound with the device. The device's update step then runs
 * each pass in three parts: planRefill, under the sound lock, takes back played buffers; refill
 * decodes into them outside the lock and queues them; finishPass, under the lock, starts or stops
 * the source. The Feed carries the decoder across the unlocked part and can outlive the sound. A
 * generation count makes a pass planned before a stop or play drop its results.
 */
#include "engine/sound/CStreamedSound.h"

#include "engine/content/ContentType.h"
#include "engine/content/IContentManager.h"
#include "engine/core/CLog.h"
#include "engine/sound/COpenALAudioDevice.h"
#include "engine/sound/ISoundDecoder.h"
#include "engine/sound/OpenALFormat.h"

#include <AL/al.h>

#include <mutex>
#include <new>

// Format, frame size and rate are copied once, so passes can use them under the lock; with no
// decoder the format stays 0 and play refuses.
CStreamedSound::CStreamedSound(COpenALAudioDevice* device, ISoundDecoder* decoder, const CObjectName& name,
                               uint32_t framesPerBuffer)
    : ISoundInstance(name, FlagNeverCached), m_device(CRefHandle<COpenALAudioDevice>::share(device)),
      m_decoder(decoder), m_feed(new Feed), m_framesPerBuffer(framesPerBuffer) {
    m_feed->decoder = CRefHandle<ISoundDecoder>::share(decoder);
    m_feed->owner = this;
    if (decoder) {
        m_format = openALFormatOf(decoder->getFormat());
        m_bytesPerFrame = decoder->bytesPerFrame();
        m_sampleRate = decoder->getSampleRate();
    }
    // With every name 0, a priming pass fills nothing and the sound stops on its first pass.
    if (!m_device->acquireBuffers(QueueLength, m_buffers))
        for (uint32_t& buffer : m_buffers)
            buffer = 0;
}

CStreamedSound::~CStreamedSound() {
    // Out of the lists first: after that no update step plans for this sound.
    if (m_listed)
        m_device->removeSound(this);
    {
        std::lock_guard<CMutex> lock(m_device->soundLock());
        stopLocked();
        // A pass still decoding finds no owner when it comes back.
        m_feed->owner = nullptr;
        // refill still uses a busy feed, so the feed goes to the device instead of being freed
        // with the sound.
        if (m_feed->busy)
            m_device->retireFeed(m_feed.release());
    }
    m_device->releaseSource(m_source);
    m_device->releaseBuffers(QueueLength, m_buffers);
}

bool CStreamedSound::deviceRuns() const { return m_device->isRunning(); }

// A streamed sound has its own decoder position, so a clone is a fresh load by name rather than a
// copy; a load that is not a sound is released.
IContent* CStreamedSound::clone() const {
    IContentManager* owner = getContentName().owner();
    if (!owner)
        return nullptr;
    IContent* content = owner->load(ContentTypeSound, getContentName().str(), false);
    auto* sound = dynamic_cast<ISoundInstance*>(content);
    if (!sound) {
        if (content)
            content->release();
        return nullptr;
    }
    sound->setVolume(getVolume());
    sound->setLooping(isLooping());
    return sound;
}

// Answers from the flags, not from OpenAL: between passes, a source whose queue ran dry reports
// stopped while the sound still goes on.
int32_t CStreamedSound::getState() const {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    if (m_source == 0 || !deviceRuns())
        return StateStopped;
    if (m_paused)
        return StatePaused;
    return m_playing ? StatePlaying : StateStopped;
}

uint32_t CStreamedSound::getSource() const {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    return m_source;
}

bool CStreamedSound::play() {
    if (!m_decoder || m_format == 0) {
        CLog::instance()->log("Failed to play streamed sound", CLog::Error);
        return false;
    }
    {
        std::lock_guard<CMutex> lock(m_device->soundLock());
        if (!deviceRuns())
            return false;
        // Stopping first voids any pass in flight and empties the queue, so a restart never mixes
        // old and new data.
        stopLocked();
        if (m_source == 0) {
            m_source = m_device->acquireSource();
            if (m_source == 0)
                return false;
        }
        alSourcef(m_source, AL_GAIN, m_volume);
        alSourcei(m_source, AL_LOOPING, AL_FALSE);
        m_playing = true;
        m_paused = false;
        // The next planRefill plans a priming pass: rewind, then fill all four buffers.
        m_needsPriming = true;
    }
    // Outside the sound lock: the pending lock comes first in the lock order.
    if (!m_listed) {
        m_device->addPendingSound(this);
        m_listed = true;
    }
    return true;
}

void CStreamedSound::stop() {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    stopLocked();
}

void CStreamedSound::stopLocked() {
    // The count rises even when there is no source or the device has stopped, so no earlier pass
    // survives any stop.
    ++m_generation;
    m_waitsForResume = false;
    if (m_source == 0)
        return;
    m_playing = false;
    m_paused = false;
    if (!deviceRuns())
        return;
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
}

void CStreamedSound::pause(bool paused) {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    // Kept even without a source, so a sound paused before its priming pass is filled but not
    // started.
    m_paused = paused;
    if (!paused)
        m_waitsForResume = false;
    if (m_source == 0 || !deviceRuns())
        return;
    // Resuming starts the source only while the sound still plays; a sound that ended stays
    // silent.
    if (paused)
        alSourcePause(m_source);
    else if (m_playing)
        alSourcePlay(m_source);
}

float CStreamedSound::getVolume() const {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    return m_volume;
}

void CStreamedSound::setVolume(float volume) {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    m_volume = volume;
    if (m_source != 0 && deviceRuns())
        alSourcef(m_source, AL_GAIN, volume);
}

bool CStreamedSound::isLooping() const {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    return m_looping;
}

void CStreamedSound::setLooping(bool looping) {
    std::lock_guard<CMutex> lock(m_device->soundLock());
    m_looping = looping;
}

uint32_t CStreamedSound::getLengthMs() const {
    // The decoder's announced length never changes: read without the lock.
    return m_decoder ? lengthMsOf(m_decoder->getTotalFrames(), m_decoder->getSampleRate()) : 0;
}

// No pass is planned while one is busy, while a paused sound waits with a refilled stopped source,
// or when nothing plays.
bool CStreamedSound::planRefill(Refill& plan) {
    if (!m_playing || m_source == 0 || m_feed->busy || m_waitsForResume || !deviceRuns())
        return false;
    plan = Refill();
    plan.feed = m_feed.get();
    plan.looping = m_looping;
    plan.generation = m_generation;
    if (m_needsPriming) {
        m_needsPriming = false;
        // Made once, framesPerBuffer times bytesPerFrame bytes (4096 frames of 16-bit stereo:
        // 16384). If the allocation fails it stays null, readFrames returns 0 and priming stops
        // the sound.
        if (!m_feed->staging)
            m_feed->staging.reset(new (std::nothrow) uint8_t[uint64_t(m_framesPerBuffer) * m_bytesPerFrame]);
        plan.priming = true;
        plan.bufferCount = QueueLength;
        for (uint32_t i = 0; i < QueueLength; ++i)
            plan.buffers[i] = m_buffers[i];
    } else {
        ALint state = AL_STOPPED;
        ALint processed = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        // Taken before unqueuing; refill uses it to see that the source ran dry and must start
        // again.
        plan.stateBefore = state;
        for (ALint i = 0; i < processed && plan.bufferCount < QueueLength; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            plan.buffers[plan.bufferCount++] = buffer;
        }
        // Nothing has played since the last pass, but finishPass still checks whether the sound
        // has ended.
        if (plan.bufferCount == 0) {
            finishPass(plan, false);
            return false;
        }
    }
    m_feed->busy = true;
    return true;
}

// Each locked block rechecks owner, generation and device, so a stop, a new play or the destructor
// in between makes the pass drop its work.
void CStreamedSound::refill(Refill& plan, CMutex& lock) {
    Feed& feed = *plan.feed;
    // While the feed is busy, its decoder and staging block are this pass's
    // alone; the sound itself is read only under the lock, and only while it
    // still owns the feed.
    uint32_t framesPerBuffer = 0;
    uint32_t bytesPerFrame = 0;
    {
        // If the owner is already gone, both sizes stay 0, nothing is read, and the loop ends at
        // the owner check.
        std::lock_guard<CMutex> guard(lock);
        if (CStreamedSound* sound = feed.owner) {
            framesPerBuffer = sound->m_framesPerBuffer;
            bytesPerFrame = sound->m_bytesPerFrame;
        }
    }
    // Only a priming pass rewinds; a failed rewind gives every buffer 0 frames, and priming then
    // stops the sound.
    const bool rewound = !plan.priming || (feed.decoder && feed.decoder->rewind());
    bool filled = false;
    for (uint32_t i = 0; i < plan.bufferCount; ++i) {
        const uint32_t buffer = plan.buffers[i];
        const uint32_t frames =
            rewound && buffer != 0 && framesPerBuffer > 0 ? readFrames(feed, framesPerBuffer, plan.looping) : 0;
        std::lock_guard<CMutex> guard(lock);
        CStreamedSound* sound = feed.owner;
        if (!sound || sound->m_generation != plan.generation || !sound->deviceRuns())
            break;
        // Outside priming, an empty read skips that buffer; the rest of the queue plays out and
        // finishPass decides whether the sound ended.
        if (frames == 0) {
            // Priming stops at the first buffer that cannot be filled.
            if (plan.priming)
                break;
            continue;
        }
        alBufferData(buffer, sound->m_format, feed.staging.get(), ALsizei(frames * bytesPerFrame), sound->m_sampleRate);
        ALuint name = buffer;
        alSourceQueueBuffers(sound->m_source, 1, &name);
        // The queue had run dry, so the source stopped: it starts again,
        // unless it was paused meanwhile. A stopped source counts its whole
        // queue as played, so a paused one is left alone until resumed.
        if (!plan.priming && !filled && plan.stateBefore == AL_STOPPED) {
            if (sound->m_paused)
                sound->m_waitsForResume = true;
            else
                alSourcePlay(sound->m_source);
        }
        filled = true;
    }
    std::lock_guard<CMutex> guard(lock);
    feed.busy = false;
    CStreamedSound* sound = feed.owner;
    if (sound && sound->m_generation == plan.generation && sound->deviceRuns())
        sound->finishPass(plan, filled);
}

void CStreamedSound::finishPass(const Refill& plan, bool filled) {
    if (plan.priming) {
        // Nothing to play: no buffers, no data, or a decoder that cannot rewind.
        if (!filled) {
            stopLocked();
            return;
        }
        // A sound paused before this stays primed until it is resumed.
        if (!m_paused)
            alSourcePlay(m_source);
        return;
    }
    // At the end of a non-looping sound, a pass takes back the last played buffers, and each read
    // gives 0 frames. With filled false and the queue empty, m_playing drops, and the stopped
    // source leads to stopLocked.
    ALint queued = 0;
    if (!filled) {
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        if (queued == 0)
            m_playing = false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && !m_playing) {
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        if (queued == 0)
            stopLocked();
    }
}

// Offsets use the decoder's own frame size. Example: 4096 frames asked with 1000 left while
// looping: 1000 are read, the decoder rewinds, and 3096 more are written 1000 frames into the
// block, giving 4096.
uint32_t CStreamedSound::readFrames(Feed& feed, uint32_t framesPerBuffer, bool looping) {
    if (!feed.staging || !feed.decoder)
        return 0;
    const uint32_t frameBytes = feed.decoder->bytesPerFrame();
    uint32_t framesRead = feed.decoder->readFrames(feed.staging.get(), framesPerBuffer);
    while (framesRead < framesPerBuffer && looping) {
        // A decoder that gives nothing after a rewind would loop forever.
        if (!feed.decoder->rewind())
            break;
        const uint32_t more = feed.decoder->readFrames(feed.staging.get() + uint64_t(framesRead) * frameBytes,
                                                       framesPerBuffer - framesRead);
        if (more == 0)
            break;
        framesRead += more;
    }
    return framesRead;
}
