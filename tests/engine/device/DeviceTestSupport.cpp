/*
 * Provides test doubles for device tests. A listener copies each engine event's fields into a
 * SeenEvent and can mark chosen types as handled. A device subclass records sleeps and window
 * messages, and lets a test choose which graphics drivers can be made. The listener tests the
 * event against each known event kind with an independent dynamic_cast, so one event may fill
 * several fields. A sleep never blocks; it only advances an attached FakeTime.
 */
#include "tests/engine/device/DeviceTestSupport.h"

#include "engine/content/IDeviceServiceEvent.h"
#include "engine/core/CEvent.h"
#include "engine/core/CEventKey.h"
#include "engine/core/CEventMouse.h"
#include "engine/core/CEventMouseWheel.h"
#include "engine/core/CEventRender.h"
#include "engine/core/CEventUpdate.h"
#include "engine/device/CEventApplicationActivate.h"
#include "engine/device/CEventDisplayChanged.h"
#include "engine/device/CEventWindowActivate.h"
#include "engine/device/CEventWindowResized.h"
#include "engine/video/CNullGraphicsDriver.h"

#include <algorithm>

// The mask lets every event type reach handleEvent; update and render events are filtered there
// instead.
RecordingListener::RecordingListener() { setMask(CEvent::MaskAll); }

bool RecordingListener::handleEvent(CEvent* event) {
    const int32_t type = event->getType();
    // Skipped frame events are neither recorded nor consumed, so per-frame events stay out of
    // `seen` unless recordFrames is set.
    if (!recordFrames && (type == CEventUpdate::TypeId || type == CEventRender::TypeId))
        return false;
    SeenEvent seenEvent;
    seenEvent.type = type;
    // Fields no cast matches stay at their zero defaults.
    if (const auto* mouse = dynamic_cast<const CEventMouse*>(event)) {
        seenEvent.x = mouse->getX();
        seenEvent.y = mouse->getY();
    }
    if (const auto* wheel = dynamic_cast<const CEventMouseWheel*>(event))
        seenEvent.delta = wheel->getDelta();
    if (const auto* key = dynamic_cast<const CEventKey*>(event)) {
        seenEvent.character = key->getCharacter();
        seenEvent.keyCode = key->getKeyCode();
        seenEvent.shift = key->isShift();
        seenEvent.control = key->isControl();
        seenEvent.alt = key->isAlt();
    }
    if (const auto* activate = dynamic_cast<const CEventWindowActivate*>(event))
        seenEvent.active = activate->isActive();
    if (const auto* activate = dynamic_cast<const CEventApplicationActivate*>(event))
        seenEvent.active = activate->isActive();
    if (const auto* resized = dynamic_cast<const CEventWindowResized*>(event)) {
        // Resize and display-change events reuse x and y for width and height.
        seenEvent.x = resized->getWidth();
        seenEvent.y = resized->getHeight();
    }
    if (const auto* display = dynamic_cast<const CEventDisplayChanged*>(event)) {
        seenEvent.x = display->getWidth();
        seenEvent.y = display->getHeight();
    }
    if (const auto* service = dynamic_cast<const IDeviceServiceEvent*>(event))
        seenEvent.service = service->getService();
    seen.push_back(seenEvent);
    // Reports the event handled only for listed types; unlisted types are still recorded but
    // passed on.
    return consume.count(type) > 0;
}

std::vector<int32_t> RecordingListener::types() const {
    std::vector<int32_t> result;
    for (const SeenEvent& e : seen)
        result.push_back(e.type);
    return result;
}

int RecordingListener::count(int32_t type) const {
    return int(std::count_if(seen.begin(), seen.end(), [type](const SeenEvent& e) { return e.type == type; }));
}

void TestDevice::sleepMs(uint32_t ms, bool) {
    sleeps.push_back(ms);
    // With now at 1000, sleepMs(16) moves it to 1016; pauseClock is ignored.
    if (movedBySleeps)
        movedBySleeps->now += ms;
}

void TestDevice::handleMessage(const PlatformEvent& event) {
    messages.push_back(event.type);
    // Each message type is logged before the base device handles it.
    CWindowDevice::handleMessage(event);
}

IGraphicsDriver* TestDevice::makeDirect3D9Driver() {
    return direct3D9 ? CWindowDevice::makeDirect3D9Driver() : nullptr;
}

IGraphicsDriver* TestDevice::makeOpenGLDriver() {
    switch (openGL) {
    case OpenGL::StandIn:
        // StandIn builds a Null driver from the device's own creation params, file system and
        // clock.
        return createNullDriver(getCreationParams(), getFileSystem(), getClock());
    case OpenGL::Missing:
        return nullptr;
    case OpenGL::Real:
        break;
    }
    // Only Real leaves the switch and reaches the base device's driver.
    return CWindowDevice::makeOpenGLDriver();
}

IGraphicsDriver* TestDevice::makeDirect3D8Driver() {
    switch (direct3D8) {
    case Direct3D8::StandIn:
        return createNullDriver(getCreationParams(), getFileSystem(), getClock());
    case Direct3D8::Missing:
        return nullptr;
    case Direct3D8::Real:
        break;
    }
    return CWindowDevice::makeDirect3D8Driver();
}
