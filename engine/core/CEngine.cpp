/*
 * Implements the process-wide engine. A function-local registration holds the current engine and
 * the factory that builds one on demand. The engine routes events through its listener list in
 * priority order and owns the services and the settings store. Its tick turns the clock's virtual
 * time into update and render events. Listener services handed over before createServices are only
 * remembered until createServices registers them.
 */
#include "engine/core/CEngine.h"

#include "engine/core/CEvent.h"
#include "engine/core/CEventRender.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CLog.h"
#include "engine/core/CUpdateScheduler.h"
#include "engine/core/ICursorControl.h"

#include <algorithm>
#include <cmath>

namespace {

struct EngineRegistration {
    CEngine* engine = nullptr;
    CEngineFactory factory = nullptr;
};

// The registration is built on its first use, so it is ready whatever the order of static
// initialization.
EngineRegistration& registration() {
    static EngineRegistration instance;
    return instance;
}

} // namespace

CEngine* getEngineInstance() {
    EngineRegistration& reg = registration();
    if (reg.engine)
        return reg.engine;
    if (!reg.factory) {
        CLog::instance()->log("Can't create the engine: no platform device is available", CLog::Error);
        return nullptr;
    }
    const CEngineCreationParams defaults;
    // The factory registers the engine when its creation succeeds.
    (void)reg.factory(defaults);
    // The factory's return value is not used: the answer is whatever it registered, or null when
    // it registered nothing.
    return reg.engine;
}

CEngine* findEngineInstance() { return registration().engine; }

CSoundCueManager* findSoundCueManager() {
    CEngine* engine = findEngineInstance();
    return engine ? engine->getSoundCueManager() : nullptr;
}

void setEngineInstance(CEngine* engine) { registration().engine = engine; }

void setEngineFactory(CEngineFactory factory) { registration().factory = factory; }

CEngine::CEngine(const CEngineCreationParams& params, ITimeSource* timeSource)
    : m_params(params), m_clock(new CClock(timeSource)), m_displayModes(new CDisplayModeList) {
    // The version is overwritten whatever params carried.
    m_params.version = CEngineCreationParams::EngineVersion;
    setMask(CEvent::MaskAll);
    setSetting("PublisherName", DefaultPublisherName);
    setSetting("TitleName", DefaultTitleName);
    setSetting("TitleCaption", DefaultTitleName);
    CLog::instance()->log(CString("MRX Game Engine version ") + m_params.version, CLog::Info);
}

CEngine::~CEngine() {
    // Listeners are not owned; the services go in this order.
    m_listeners.clear();
    m_audioDevice.reset();
    m_videoDriver.reset();
    m_profileManager.reset();
    m_soundCueManager.reset();
    m_contentProcessors.reset();
    m_fileSystem.reset();
    m_systemInfo.reset();
    m_cursorControl.reset();
    m_displayModes.reset();
    m_clock.reset();
    m_settings.clear();
    // The registration is cleared only when it names this engine, so destroying another engine
    // leaves the registered one in place.
    if (registration().engine == this)
        registration().engine = nullptr;
}

bool CEngine::postEvent(CEvent* event) { return dispatch(HandleThenChildren, event); }

bool CEngine::routeToChildren(int phase, CEvent* event) {
    if (m_listeners.empty())
        return false;
    // Listeners may add or remove listeners while they handle the event: walk
    // a snapshot, skipping entries no longer in the live list. Listeners added
    // meanwhile see the next event.
    const CArray<Listener> snapshot = m_listeners;
    for (const Listener& entry : snapshot) {
        if (!isListener(entry.receiver))
            continue;
        // A listener sees the event only when its mask shares a bit with the event's mask.
        if ((entry.receiver->getMask() & event->getMask()) == 0)
            continue;
        // The first listener that handles the event stops it, so listeners with higher priority
        // values never see it.
        if (entry.receiver->dispatch(phase, event))
            return true;
    }
    return false;
}

bool CEngine::applyCreationParameters(const CEngineCreationParams&) { return false; }

bool CEngine::applyAudioSettings(const CEngineCreationParams&) { return false; }

bool CEngine::run() { return false; }

void CEngine::closeDevice() { CLog::instance()->log("closeDevice() was called", CLog::Info); }

bool CEngine::addListener(CEventReceiver* receiver, int32_t priority) {
    if (!receiver || isListener(receiver))
        return false;
    m_listeners.push_back({receiver, priority});
    // Sorting after each addition keeps ascending priority, so the content processors (-1) receive
    // events before the sound cues (1).
    m_listeners.sort([](const Listener& a, const Listener& b) { return a.priority < b.priority; });
    return true;
}

void CEngine::removeListener(CEventReceiver* receiver) {
    for (uint32_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listeners[i].receiver == receiver) {
            m_listeners.erase(i);
            return;
        }
    }
}

bool CEngine::isListener(const CEventReceiver* receiver) const {
    for (const Listener& entry : m_listeners)
        if (entry.receiver == receiver)
            return true;
    return false;
}

CUpdateScheduler* CEngine::createScheduler() { return new CUpdateScheduler; }

void CEngine::setWindowTitle(const CStringW&) {}

bool CEngine::isActive() const { return false; }

bool CEngine::isMinimized() const { return false; }

void CEngine::hideWindow() {}

bool CEngine::inFullscreen() const { return m_params.fullScreen; }

bool CEngine::applyGammaRamp(float, float, float, float, float) { return false; }

bool CEngine::readGammaRamp(float&, float&, float&, float&, float&) { return false; }

bool CEngine::openUrl(const CStringW&) { return false; }

void CEngine::createServices() {
    if (m_contentProcessorsReceiver)
        (void)addListener(m_contentProcessorsReceiver, ContentProcessorsPriority);
    if (m_soundCueReceiver)
        (void)addListener(m_soundCueReceiver, SoundCuePriority);
    // The update time starts at the current virtual time, so the first tick does not post time
    // that passed before the services existed.
    m_lastUpdateTime = m_clock->virtualTime();
    m_servicesCreated = true;
}

void CEngine::replaceListenerService(CEventReceiver*& slot, CEventReceiver* receiver, int32_t priority) {
    // Removing a receiver that was never registered, as happens before createServices, leaves the
    // list unchanged.
    if (slot)
        removeListener(slot);
    slot = receiver;
    if (receiver && m_servicesCreated)
        (void)addListener(receiver, priority);
}

void CEngine::setSetting(const CString& name, const CStringW& value) { m_settings[name] = value; }

const CStringW& CEngine::getSetting(const CString& name) const {
    auto found = m_settings.find(name);
    // A missing name answers the shared empty string, so the returned reference stays valid.
    return found == m_settings.end() ? CStringW::emptyString() : found->value;
}

bool CEngine::hasSetting(const CString& name) const { return m_settings.contains(name); }

void CEngine::postUpdate(uint32_t elapsed) {
    CEventUpdate* event = new CEventUpdate(elapsed);
    postEvent(event);
    // The event starts with the reference new gave it. Releasing that reference after posting
    // leaves the event alive only for receivers that took their own reference.
    event->release();
}

void CEngine::postRender() {
    CEventRender* event = new CEventRender;
    postEvent(event);
    event->release();
}

bool CEngine::tick(bool update, bool render, uint32_t minInterval, uint32_t maxStep, uint32_t maxLag) {
    CClock& clock = *m_clock;
    if (!update && !render) {
        // Pausing stops virtual time, so the idle stretch is never posted later as updates.
        if (!clock.isPaused())
            clock.pause();
        return false;
    }
    if (ICursorControl* cursor = m_cursorControl.get())
        cursor->refreshPosition();
    if (!update) {
        if (!clock.isPaused())
            clock.pause();
        postRender();
        return true;
    }

    if (clock.isPaused())
        clock.resume();
    // Zero would post empty updates or, for the step, never finish.
    if (minInterval == 0)
        minInterval = 1;
    if (maxStep == 0)
        maxStep = 1;

    // All times wrap at 32 bits, so only differences are compared.
    const uint32_t now = clock.virtualTime();
    // For example, with maxLag 100, the last update at 1000 and now at 1500, the last update moves
    // to 1400 and only 100 ms are posted. Because the subtraction is unsigned, a last update of
    // 4294967290 and a now of 10 still give 16.
    if (now - m_lastUpdateTime > maxLag)
        m_lastUpdateTime = now - maxLag; // the excess is dropped
    // Less than minInterval has passed: no update is posted, and the time stays owed to a later
    // tick.
    if (now - m_lastUpdateTime < minInterval) {
        if (render)
            postRender();
        return render;
    }

    if (now - m_lastUpdateTime <= maxStep) {
        postUpdate(now - m_lastUpdateTime);
        m_lastUpdateTime = now;
    } else {
        // For example, with maxStep 15 and 40 ms elapsed, this posts two updates of 15 ms and
        // advances the last update by 30. The remaining 10 ms wait for a later tick because 10 is
        // less than 15.
        do {
            postUpdate(maxStep);
            m_lastUpdateTime += maxStep;
        } while (now - m_lastUpdateTime >= maxStep && !isClosing());
    }
    // A tick that updated renders, unless an update closed the device: its
    // window is gone.
    if (isClosing())
        return false;
    postRender();
    return true;
}

void CEngine::buildGammaRamp(uint16_t ramp[256], float gamma, float brightness, float contrast) {
    // Inputs are limited before anything is converted to an integer: beyond
    // these bounds every entry saturates anyway.
    if (!std::isfinite(brightness))
        brightness = 0.0f;
    brightness = std::clamp(brightness, -4.0f, 4.0f);
    if (!std::isfinite(contrast))
        contrast = 0.0f;
    // Brightness is clamped to ±4, which gives offsets of up to ±65535, enough to push every entry
    // to 0 or 65535.
    const int offset = int(brightness * 16383.75f);
    // At contrast 0 the denominator is 255, so entry 255 maps to 1.0. At contrast 1 it is 127.5,
    // so inputs from 128 up exceed 1 and are capped.
    float denominator = 255.0f - contrast * 127.5f;
    // At a contrast of 2 or more the divisor would be 0 or negative: the
    // steepest ramp instead.
    if (denominator < 1.0f)
        denominator = 1.0f;
    const float scale = 1.0f / denominator;
    // A gamma that is zero, negative or NaN gives exponent 0, so every power is 1 and the ramp is
    // flat at 65535 plus the offset.
    const float exponent = gamma > 0.0f ? 1.0f / gamma : 0.0f;
    for (int i = 0; i < 256; ++i) {
        float value = std::pow(float(i) * scale, exponent) * 65535.0f + 0.5f;
        // The negated comparison also catches NaN and infinity, so the value is capped before it
        // is converted to int.
        if (!(value < 140000.0f))
            value = 140000.0f;
        const int entry = int(value) + offset;
        ramp[i] = uint16_t(std::clamp(entry, 0, 65535));
    }
}

float CEngine::estimateGammaFromRamp(const uint16_t ramp[256]) {
    float sum = 0.0f;
    int count = 0;
    // Index 0 is skipped because log(0) is undefined. Saturated entries are skipped because they
    // carry no gamma information.
    for (int i = 1; i < 256; ++i) {
        const uint16_t v = ramp[i];
        if (v == 0 || v == 65535)
            continue;
        // Each term estimates 1/gamma for one entry, taking v/65535 as (i/256) raised to 1/gamma.
        // count/sum is the reciprocal of the mean of those estimates.
        sum += std::log(float(v) / 65535.0f) / std::log(float(i) / 256.0f);
        ++count;
    }
    // When every entry is saturated, or the sum is zero or not finite, the answer falls back to 1.
    if (count > 0 && sum != 0.0f && std::isfinite(sum))
        return float(count) / sum;
    return 1.0f;
}
