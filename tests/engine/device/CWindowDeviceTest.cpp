/*
 * Drives CWindowDevice through TestDevice, which runs on a FakeTime clock, records the messages it
 * handles and the sleeps it asks for, and has selectable driver kinds. A RecordingListener records
 * every event the device sends. Each test gets a new device; openWindow creates a window with an
 * OpenGL driver and clears everything recorded, so checks start from the new window's settled
 * state. Tests push platform input and window events, advance the clock by hand, call pump or run,
 * and compare event types and fields, sleeps and log lines.
 */
#include "engine/device/CWindowDevice.h"

#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/ContentType.h"
#include "engine/core/CEngineManagers.h"
#include "engine/core/CEventKeyDown.h"
#include "engine/core/CEventKeyUp.h"
#include "engine/core/CEventMouseLeftDown.h"
#include "engine/core/CEventMouseLeftUp.h"
#include "engine/core/CEventMouseMiddleDown.h"
#include "engine/core/CEventMouseMiddleUp.h"
#include "engine/core/CEventMouseMove.h"
#include "engine/core/CEventMouseRightDown.h"
#include "engine/core/CEventMouseRightUp.h"
#include "engine/core/CEventMouseWheel.h"
#include "engine/core/CEventRender.h"
#include "engine/core/CEventUpdate.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CSingleInstanceGuard.h"
#include "engine/core/CStringW.h"
#include "engine/core/CSystemInfo.h"
#include "engine/core/ICursorControl.h"
#include "engine/device/CEventApplicationActivate.h"
#include "engine/device/CEventAudioDriverCreated.h"
#include "engine/device/CEventAudioDriverReleased.h"
#include "engine/device/CEventDisplayChanged.h"
#include "engine/device/CEventSystemFlowCloseRequest.h"
#include "engine/device/CEventVideoDriverCreated.h"
#include "engine/device/CEventVideoDriverReleased.h"
#include "engine/device/CEventWindowActivate.h"
#include "engine/device/CEventWindowDestroyed.h"
#include "engine/device/CEventWindowResized.h"
#include "engine/device/WindowDeviceBackends.h"
#include "engine/platform/CPlatformWindow.h"
#include "engine/platform/PlatformTestInput.h"
#include "engine/sound/IAudioDevice.h"
#include "engine/video/CRectI.h"
#include "engine/video/IDriverTexture.h"
#include "engine/video/IGraphicsDriver.h"
#include "tests/engine/device/DeviceTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

class WindowDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { makeDevice(CEngineCreationParams{}); }

    void TearDown() override { dropDevice(); }

    // Drops any earlier device first, so tests that loop over cases start each one with a new
    // clock, device and listener. The listener is added at once, so it sees events from the first
    // step.
    void makeDevice(const CEngineCreationParams& params) {
        dropDevice();
        m_time = CRefHandle<FakeTime>(new FakeTime);
        m_device = CRefHandle<TestDevice>(new TestDevice(params, m_time.get()));
        // A step of a minimised window waits for a message: never long here.
        m_device->setMessageWaitLimit(0);
        m_listener = CRefHandle<RecordingListener>(new RecordingListener);
        ASSERT_TRUE(m_device->addListener(m_listener.get(), 0));
    }

    // The listener is removed only while a device exists, so this can run twice: once by a test
    // that drops the device early and again by TearDown.
    void dropDevice() {
        if (m_device)
            m_device->removeListener(m_listener.get());
        m_device.reset();
        m_listener.reset();
    }

    // Opens the window with an OpenGL driver (the stand-in unless a test
    // chooses), lets the window settle, and forgets what was seen so far.
    void openWindow(int32_t width = 320, int32_t height = 240, bool vsync = false) {
        CEngineCreationParams params;
        params.driverType = CEngineCreationParams::DriverOpenGL;
        params.width = width;
        params.height = height;
        params.vsync = vsync;
        ASSERT_TRUE(m_device->applyCreationParameters(params));
        ASSERT_NE(m_device->getWindowId(), 0u);
        pump();
        // Whatever the system reported about the new window is past.
        platformFlushEvents();
        // Clearing seen, messages and sleeps after the flush makes every expected list in the
        // tests start from zero.
        m_listener->seen.clear();
        m_device->messages.clear();
        m_device->sleeps.clear();
    }

    // Runs steps until one ticks (no message was pending) or the loop ends;
    // answers the last step's result.
    bool pump() {
        // Stops at 1000 steps. A step counts as idle, and ends pumping, when it recorded a new
        // sleep, or when it handled no new message while the window is external.
        for (int i = 0; i < 1000; ++i) {
            const size_t sleeps = m_device->sleeps.size();
            const size_t messages = m_device->messages.size();
            if (!m_device->run())
                return false;
            if (m_device->sleeps.size() > sleeps ||
                (m_device->messages.size() == messages && m_device->isExternalWindow()))
                return true;
        }
        // Returning true after the failure lets the calling test go on and report its own checks.
        ADD_FAILURE() << "the queue did not empty";
        return true;
    }

    uint32_t window() const { return m_device->getWindowId(); }

    CRefHandle<FakeTime> m_time;
    CRefHandle<TestDevice> m_device;
    CRefHandle<RecordingListener> m_listener;
};

TEST_F(WindowDeviceTest, StartsHeadlessWithTheNullDriverAndItsServices) {
    IGraphicsDriver* driver = m_device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    // Before any window is opened, the device runs the Null driver with no open window and no
    // cursor control.
    EXPECT_EQ(driver->driverType(), CEngineCreationParams::DriverNull);
    EXPECT_FALSE(m_device->getWindow()->isOpen());
    EXPECT_EQ(m_device->getCursorControl(), nullptr);
    // Driver creation leaves the device active and visible, so the loop
    // polls rather than waits.
    EXPECT_TRUE(m_device->isActive());
    EXPECT_TRUE(m_device->isWindowVisible());
    ASSERT_NE(m_device->getAudioDevice(), nullptr);
    EXPECT_EQ(m_device->getAudioDevice()->describe(), CStringW(u"Null audio device"));
    // The audio device is registered as one of the device's listeners, and the content processors
    // share the current video driver.
    EXPECT_TRUE(m_device->isListener(m_device->getAudioDevice()));
    ASSERT_NE(m_device->getContentProcessorsManager(), nullptr);
    EXPECT_EQ(m_device->getContentProcessorsManager()->getVideoDriver(), driver);
    for (uint32_t type : {ContentTypeImage, ContentTypeSceneNode, ContentTypeSound, ContentTypeSoundPack}) {
        SCOPED_TRACE(type);
        EXPECT_NE(m_device->getContentProcessorsManager()->findProcessor(type), nullptr);
    }
    EXPECT_NE(CEngineManagers::instance().getImageFormatRegistry(), nullptr);
    EXPECT_NE(CEngineManagers::instance().getSoundFormatRegistry(), nullptr);
    EXPECT_NE(m_device->getSoundCueManager(), nullptr);
    EXPECT_NE(m_device->getProfileManager(), nullptr);
    ASSERT_NE(m_device->getSystemInfo(), nullptr);
    EXPECT_NE(m_device->getSystemInfo()->clipboard(), nullptr);
    // With no window, run still returns true and the device is not minimised.
    EXPECT_TRUE(m_device->run());
    EXPECT_FALSE(m_device->isMinimized());
}

TEST_F(WindowDeviceTest, FactoryKeepsOnlyDevicesWithTheirDriver) {
    const struct {
        int32_t type;
        const char* message; // null: the device is kept
    } cases[] = {
        {CEngineCreationParams::DriverNull, nullptr},
#ifdef _WIN32
        {CEngineCreationParams::DriverDirect3D8, nullptr},
        {CEngineCreationParams::DriverDirect3D9, nullptr},
#else
        // Without Direct3D in the build, its drivers' absence is expected.
        {CEngineCreationParams::DriverDirect3D8, "INF: Could not create DIRECT3D8 Driver."},
        {CEngineCreationParams::DriverDirect3D9, "INF: Could not create DIRECT3D9 Driver."},
#endif
        {4, "ERR: OpenGLES1 driver was not compiled in."},
        {5, "ERR: OpenGLES2 driver was not compiled in."},
        {9, "ERR: Unable to create video driver of unknown type."},
    };
    // The fixture's device is dropped, so findEngineInstance can only report engines made in this
    // loop.
    dropDevice();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LogCapture log;
        CEngineCreationParams params;
        params.driverType = c.type;
        params.width = 64;
        params.height = 48;
        CEngine* engine = createWindowDevice(params);
        // A kept engine is the found instance until it is released, after which none is found. A
        // refused driver leaves no instance and logs the case's message.
        if (!c.message) {
            ASSERT_NE(engine, nullptr);
            EXPECT_EQ(findEngineInstance(), engine);
            engine->release();
            EXPECT_EQ(findEngineInstance(), nullptr);
        } else {
            EXPECT_EQ(engine, nullptr);
            EXPECT_EQ(findEngineInstance(), nullptr);
            EXPECT_TRUE(log.contains(c.message));
            // The window made for the driver was closed again.
            EXPECT_TRUE(log.contains("The window is closed"));
        }
    }
}

TEST_F(WindowDeviceTest, EngineInstanceIsMadeThroughTheRegisteredFactory) {
    dropDevice();
    // After registration, getEngineInstance makes a CWindowDevice on its first call and returns
    // the same one on the second. The factory is reset to null at the end, so later tests do not
    // create engines through it.
    registerWindowDevice();
    CEngine* engine = getEngineInstance();
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(dynamic_cast<CWindowDevice*>(engine), nullptr);
    EXPECT_EQ(getEngineInstance(), engine);
    engine->release();
    EXPECT_EQ(findEngineInstance(), nullptr);
    setEngineFactory(nullptr);
}

TEST_F(WindowDeviceTest, Direct3D9DriverDrawsIntoItsWindowWhereThereIsOne) {
    // Lets the test device try its Direct3D 9 driver; outside Windows creation still fails and the
    // failure is logged.
    m_device->direct3D9 = true;
    LogCapture log;
    CEngineCreationParams params;
    params.driverType = CEngineCreationParams::DriverDirect3D9;
    params.width = 200;
    params.height = 150;
    params.colorBits = 32;
#ifndef _WIN32
    EXPECT_FALSE(m_device->applyCreationParameters(params));
    EXPECT_TRUE(log.contains("Could not create DIRECT3D9 Driver."));
#else
    ASSERT_TRUE(m_device->applyCreationParameters(params));
    IGraphicsDriver* driver = m_device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->driverType(), CEngineCreationParams::DriverDirect3D9);
    EXPECT_EQ(driver->screenSize(), CSizeI(200, 150));
    // A frame cleared to 0xFF102030 shows that colour at the centre pixel (100, 75) of the 200 by
    // 150 screenshot.
    EXPECT_TRUE(driver->beginFrame(true, true, CColor(0xFF102030), nullptr, nullptr));
    CRefHandle<CPixelImage> shot(driver->takeScreenshot());
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelAt(100, 75), CColor(0xFF102030));
    EXPECT_TRUE(driver->endFrame());
#endif
}

TEST_F(WindowDeviceTest, OpenGLDriverDrawsIntoItsWindow) {
    m_device->openGL = TestDevice::OpenGL::Real;
    CEngineCreationParams params;
    params.driverType = CEngineCreationParams::DriverOpenGL;
    params.width = 200;
    params.height = 150;
    // Skipped where the system offers no OpenGL.
    if (!m_device->applyCreationParameters(params))
        GTEST_SKIP() << "no OpenGL on this video driver";
    IGraphicsDriver* driver = m_device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->driverType(), CEngineCreationParams::DriverOpenGL);
    EXPECT_TRUE(m_device->getWindow()->openGLCapable());
    EXPECT_TRUE(driver->beginFrame(true, true, CColor(0xFF102030), nullptr, nullptr));
    EXPECT_TRUE(driver->endFrame());
    // A new driver on the same window, then the window goes before the
    // driver does.
    ASSERT_TRUE(m_device->applyCreationParameters(params));
    m_device->closeDevice();
    // Once closeDevice has run, run reports the end of the loop.
    EXPECT_FALSE(m_device->run());
}

TEST_F(WindowDeviceTest, FullScreenTakesTheDisplayAndGivesItBack) {
    LogCapture log;
    CEngineCreationParams params;
    params.driverType = CEngineCreationParams::DriverOpenGL;
    params.fullScreen = true;
    params.desktopSize = true;
    params.width = 320;
    params.height = 240;
    // desktopSize makes the device take the desktop mode's size in place of 320 by 240, as the
    // next checks show.
    ASSERT_TRUE(m_device->applyCreationParameters(params));
    // The desktop's size replaces the one asked for.
    const CDisplayMode& desktop = m_device->getDisplayModes()->desktopMode();
    ASSERT_GT(desktop.width, 0);
    EXPECT_EQ(m_device->getCreationParams().width, desktop.width);
    EXPECT_EQ(m_device->getCreationParams().height, desktop.height);
    EXPECT_TRUE(m_device->inFullscreen());
    ASSERT_NE(m_device->getVideoDriver(), nullptr);
    // Displays without modes to switch to (the headless ones) refuse, and the
    // driver is made all the same on a window covering the screen.
    const bool refused = log.contains("ERR: Switch to fullscreen: The graphics mode is not supported.");
    // refused is true exactly when the mode-switch error was logged, and the window is in
    // fullscreen exactly when it was not.
    EXPECT_EQ(m_device->getWindow()->isFullscreen(), !refused);

    params.fullScreen = false;
    params.desktopSize = false;
    // Leaving fullscreen gives the window back the 320 by 240 client area asked for in params.
    ASSERT_TRUE(m_device->applyCreationParameters(params));
    EXPECT_FALSE(m_device->inFullscreen());
    EXPECT_FALSE(m_device->getWindow()->isFullscreen());
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(m_device->getWindow()->clientSize(&width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    // Back to full screen from the window: the window takes the display's
    // size, whether the display switches or not.
    params.fullScreen = true;
    params.desktopSize = true;
    ASSERT_TRUE(m_device->applyCreationParameters(params));
    EXPECT_TRUE(m_device->inFullscreen());
    const CDisplayMode& display = m_device->getDisplayModes()->desktopMode();
    ASSERT_TRUE(m_device->getWindow()->clientSize(&width, &height));
    EXPECT_EQ(width, display.width);
    EXPECT_EQ(height, display.height);
}

TEST_F(WindowDeviceTest, WindowInputBecomesEngineEvents) {
    openWindow();
    // Shift+A down, the text A and A up make just one key-down, carrying the character 'A', and
    // one key-up; the text joins the key-down. The key-up is pushed with no modifiers yet expects
    // shift, because it reports the keyboard of the last key-down.
    ASSERT_TRUE(platformTestPushKey(window(), "A", true, PlatformModShift, false));
    ASSERT_TRUE(platformTestPushText(window(), "A"));
    ASSERT_TRUE(platformTestPushKey(window(), "A", false, 0, false));
    ASSERT_TRUE(platformTestPushKey(window(), "Return", true, 0, false));
    // Control+Left arrives as key code 37 with no character.
    ASSERT_TRUE(platformTestPushKey(window(), "Left", true, PlatformModControl, false));
    ASSERT_TRUE(platformTestPushMouseMotion(window(), 10, 20));
    ASSERT_TRUE(platformTestPushMouseButton(window(), 1, true, 11, 21));
    ASSERT_TRUE(platformTestPushMouseButton(window(), 3, true, 12, 22));
    ASSERT_TRUE(platformTestPushMouseButton(window(), 2, true, 13, 23));
    ASSERT_TRUE(platformTestPushMouseButton(window(), 1, false, 14, 24));
    ASSERT_TRUE(platformTestPushMouseButton(window(), 3, false, 15, 25));
    ASSERT_TRUE(platformTestPushMouseButton(window(), 2, false, 16, 26));
    ASSERT_TRUE(platformTestPushMouseButton(window(), 4, true, 1, 1)); // a side button: nothing
    ASSERT_TRUE(platformTestPushMouseWheel(window(), -1.0f, 40, 50, false));
    // Text with no key before it becomes a key-down with character 0xE9 and key code 0.
    ASSERT_TRUE(platformTestPushText(window(), "\xC3\xA9")); // typed by an input method
    // The 800 by 600 of the display change arrive as the event's x and y.
    ASSERT_TRUE(platformPushDisplayChangedEvent(24, 800, 600));
    pump();

    // Fourteen events from fifteen pushes, in push order: the text A joins its key-down, and the
    // side button makes nothing.
    const std::vector<SeenEvent> expected = {
        {.type = CEventKeyDown::TypeId, .character = 'A', .keyCode = 'A', .shift = true},
        {.type = CEventKeyUp::TypeId, .character = 'A', .keyCode = 'A', .shift = true},
        {.type = CEventKeyDown::TypeId, .character = 13, .keyCode = 13},
        {.type = CEventKeyDown::TypeId, .keyCode = 37, .control = true},
        {.type = CEventMouseMove::TypeId, .x = 10, .y = 20},
        {.type = CEventMouseLeftDown::TypeId, .x = 11, .y = 21},
        {.type = CEventMouseRightDown::TypeId, .x = 12, .y = 22},
        {.type = CEventMouseMiddleDown::TypeId, .x = 13, .y = 23},
        {.type = CEventMouseLeftUp::TypeId, .x = 14, .y = 24},
        {.type = CEventMouseRightUp::TypeId, .x = 15, .y = 25},
        {.type = CEventMouseMiddleUp::TypeId, .x = 16, .y = 26},
        {.type = CEventMouseWheel::TypeId, .x = 40, .y = 50, .delta = -1.0f},
        {.type = CEventKeyDown::TypeId, .character = 0xE9, .keyCode = 0},
        {.type = CEventDisplayChanged::TypeId, .x = 800, .y = 600},
    };
    ASSERT_EQ(m_listener->seen.size(), expected.size());
    // Every field is compared, so an event with the right type but a stray modifier or position
    // still fails.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const SeenEvent& seen = m_listener->seen[i];
        const SeenEvent& want = expected[i];
        EXPECT_EQ(seen.type, want.type);
        EXPECT_EQ(seen.x, want.x);
        EXPECT_EQ(seen.y, want.y);
        EXPECT_FLOAT_EQ(seen.delta, want.delta);
        EXPECT_EQ(seen.character, want.character);
        EXPECT_EQ(seen.keyCode, want.keyCode);
        EXPECT_EQ(seen.shift, want.shift);
        EXPECT_EQ(seen.control, want.control);
        EXPECT_EQ(seen.alt, want.alt);
    }
}

// Display changes the system reports, not only the device's own mode
// switches, reach the listeners with the desktop mode as it is then.
TEST_F(WindowDeviceTest, DisplayChangesTheSystemReportsArePosted) {
    openWindow();
    PlatformDisplayMode desktop;
    if (!platformCurrentDisplayMode(&desktop))
        GTEST_SKIP() << "the display has no mode";
    pump();
    // A pump and clear before pushing, so that only events from the four pushes below are counted.
    m_listener->seen.clear();
    ASSERT_TRUE(platformTestPushDisplayEvent(PlatformTestDisplayEvent::Connected, 0));
    ASSERT_TRUE(platformTestPushDisplayEvent(PlatformTestDisplayEvent::Orientation, 0));
    ASSERT_TRUE(platformTestPushDisplayEvent(PlatformTestDisplayEvent::Disconnected, 1));
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::DisplayChanged, 0, 0));
    pump();
    // Three display events and one window event each make one CEventDisplayChanged, whose x and y
    // are the current desktop mode whatever the event carried.
    ASSERT_EQ(m_listener->seen.size(), 4u);
    for (const SeenEvent& seen : m_listener->seen) {
        EXPECT_EQ(seen.type, CEventDisplayChanged::TypeId);
        EXPECT_EQ(seen.x, desktop.width);
        EXPECT_EQ(seen.y, desktop.height);
    }
}

TEST_F(WindowDeviceTest, PresentImageStretchesAnImageOverTheWindow) {
    openWindow();
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(m_device->getWindow()->clientSize(&width, &height));
    // Left half red, right half blue; a green column beyond them.
    CRefHandle<CPixelImage> image(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, 3, 2));
    ASSERT_TRUE(image && image->data());
    for (uint32_t y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image->data() + y * image->pitch());
        row[0] = 0xFFFF0000;
        row[1] = 0xFF0000FF;
        row[2] = 0xFF00FF00;
    }
    // part covers columns 0 and 1 only, so red is stretched over the left half and blue over the
    // right: pixel (1, 1) is red and the bottom-right corner is blue.
    const CRectI part(0, 0, 2, 2);
    ASSERT_TRUE(m_device->presentImage(image.get(), nullptr, &part));
    uint32_t pixel = 0;
    ASSERT_TRUE(m_device->getWindow()->presentedPixel(1, 1, &pixel));
    // Only the low 24 bits are compared, which leaves alpha out.
    EXPECT_EQ(pixel & 0xFFFFFF, 0xFF0000u);
    ASSERT_TRUE(m_device->getWindow()->presentedPixel(width - 1, height - 1, &pixel));
    EXPECT_EQ(pixel & 0xFFFFFF, 0x0000FFu);
    // The whole image: the green column reaches the right edge.
    ASSERT_TRUE(m_device->presentImage(image.get(), m_device->getWindow()->handle(), nullptr));
    ASSERT_TRUE(m_device->getWindow()->presentedPixel(width - 1, 0, &pixel));
    EXPECT_EQ(pixel & 0xFFFFFF, 0x00FF00u);

    int otherWindow = 0;
    const CRectI outside(2, 0, 4, 2);
    // A handle that is not the device's window, a rectangle reaching past the image's 3 columns (2
    // to 4), and a null image are each refused.
    EXPECT_FALSE(m_device->presentImage(image.get(), &otherWindow, nullptr));
    EXPECT_FALSE(m_device->presentImage(image.get(), nullptr, &outside));
    EXPECT_FALSE(m_device->presentImage(nullptr, nullptr, nullptr));
}

TEST_F(WindowDeviceTest, KeyUpReportsTheKeyboardOfTheLastKeyDown) {
    openWindow();
    ASSERT_TRUE(platformTestPushKey(window(), "Left Shift", true, PlatformModShift, false));
    ASSERT_TRUE(platformTestPushKey(window(), "B", true, PlatformModShift, false));
    ASSERT_TRUE(platformTestPushText(window(), "B"));
    ASSERT_TRUE(platformTestPushKey(window(), "Left Shift", false, 0, false));
    ASSERT_TRUE(platformTestPushKey(window(), "B", false, 0, false));
    pump();
    // Four events in push order: the two presses, then the shift release as the third and the
    // letter release as the fourth.
    ASSERT_EQ(m_listener->types(), (std::vector<int32_t>{36, 36, 37, 37}));
    const SeenEvent& shiftUp = m_listener->seen[2];
    EXPECT_EQ(shiftUp.keyCode, 16);
    // Shift was released before B, yet both key-ups report shift, and B's also carries the
    // character 'B' taken from its key-down.
    EXPECT_TRUE(shiftUp.shift);
    const SeenEvent& letterUp = m_listener->seen[3];
    EXPECT_EQ(letterUp.keyCode, 'B');
    EXPECT_EQ(letterUp.character, 'B');
    EXPECT_TRUE(letterUp.shift);
}

TEST_F(WindowDeviceTest, SystemKeysMakeNoEventsButAltReturnMakesOne) {
    openWindow();
    ASSERT_TRUE(platformTestPushKey(window(), "Left Alt", true, PlatformModAlt, false));
    ASSERT_TRUE(platformTestPushKey(window(), "Return", true, PlatformModAlt, false));
    ASSERT_TRUE(platformTestPushKey(window(), "Return", true, PlatformModAlt, true)); // held: repeats
    ASSERT_TRUE(platformTestPushKey(window(), "Return", false, PlatformModAlt, false));
    ASSERT_TRUE(platformTestPushKey(window(), "A", true, PlatformModAlt, false));
    ASSERT_TRUE(platformTestPushKey(window(), "A", false, PlatformModAlt, false));
    ASSERT_TRUE(platformTestPushKey(window(), "Left Alt", false, 0, false));
    ASSERT_TRUE(platformTestPushKey(window(), "F10", true, 0, false));
    ASSERT_TRUE(platformTestPushKey(window(), "F10", false, 0, false));
    // AltGr types characters; Control with Alt is an ordinary chord.
    ASSERT_TRUE(platformTestPushKey(window(), "Q", true, PlatformModAlt | PlatformModAltGr, false));
    ASSERT_TRUE(platformTestPushText(window(), "@"));
    ASSERT_TRUE(platformTestPushKey(window(), "D", true, PlatformModAlt | PlatformModControl, false));
    pump();
    // Of twelve pushes only three events come out: the first Alt+Return press, the AltGr Q, and
    // Control+Alt+D. The held repeat, the Return release, Alt with A, the Alt key itself and F10
    // make none.
    ASSERT_EQ(m_listener->types(), (std::vector<int32_t>{36, 36, 36}));
    const SeenEvent& altReturn = m_listener->seen[0];
    EXPECT_EQ(altReturn.character, 13);
    EXPECT_EQ(altReturn.keyCode, 13);
    EXPECT_FALSE(altReturn.shift);
    EXPECT_FALSE(altReturn.control);
    EXPECT_TRUE(altReturn.alt);
    EXPECT_EQ(m_listener->seen[1].character, '@');
    // The '@' text joins the Q key-down, so the character and the key code differ.
    EXPECT_EQ(m_listener->seen[1].keyCode, 'Q');
    EXPECT_EQ(m_listener->seen[2].keyCode, 'D');
    EXPECT_TRUE(m_listener->seen[2].control);
    EXPECT_TRUE(m_listener->seen[2].alt);
}

TEST_F(WindowDeviceTest, CaptureIsTakenWithTheFirstButtonAndReleasedWithTheLast) {
    openWindow();
    CPlatformWindow* platformWindow = m_device->getWindow();
    const struct {
        int32_t button;
        bool down;
        int32_t count;
        bool captured;
    } steps[] = {
        {1, true, 1, true}, {3, true, 2, true}, {1, false, 1, true}, {3, false, 0, false}, {3, false, 0, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.button) + (s.down ? " down" : " up"));
        ASSERT_TRUE(platformTestPushMouseButton(window(), s.button, s.down, 5, 5));
        pump();
        EXPECT_EQ(m_device->getCaptureCount(), s.count);
        EXPECT_EQ(platformWindow->mouseCaptured(), s.captured);
    }
}

TEST_F(WindowDeviceTest, MinimisedWindowDropsMovesWaitsAndResizesOnRestore) {
    openWindow(320, 240);
    LogCapture log;
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::Minimized, 0, 0));
    ASSERT_TRUE(platformTestPushMouseMotion(window(), 3, 4));
    // Advancing the clock by 50 would let a tick run if the device ran one while minimised.
    m_time->now += 50;
    pump();
    EXPECT_FALSE(m_device->isWindowVisible());
    EXPECT_FALSE(m_device->isActive());
    EXPECT_EQ(m_listener->count(CEventMouseMove::TypeId), 0);
    // The motion pushed after Minimized made no move event, and the step slept 20 once.
    EXPECT_EQ(m_device->sleeps, std::vector<uint32_t>{20});
    // Nothing was updated while minimised.
    m_listener->recordFrames = true;
    m_time->now += 50;
    pump();
    EXPECT_EQ(m_listener->count(CEventUpdate::TypeId), 0);

    // Restoring makes the device active again and sends exactly one resize, carrying the window's
    // 320 by 240; the driver's screen size matches.
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::Restored, 0, 0));
    pump();
    EXPECT_TRUE(m_device->isWindowVisible());
    EXPECT_TRUE(m_device->isActive());
    // Nothing is left pending, so the resize was applied during this pump.
    EXPECT_FALSE(m_device->isResizePending());
    ASSERT_EQ(m_listener->count(CEventWindowResized::TypeId), 1);
    for (const SeenEvent& seen : m_listener->seen) {
        if (seen.type == CEventWindowResized::TypeId) {
            EXPECT_EQ(seen.x, 320);
            EXPECT_EQ(seen.y, 240);
        }
    }
    EXPECT_TRUE(log.contains("Resizing window (320 240)"));
    EXPECT_EQ(m_device->getVideoDriver()->screenSize(), CSizeI(320, 240));
}

TEST_F(WindowDeviceTest, ResizeBelowTwoPixelsIsIgnored) {
    openWindow();
    m_device->getWindow()->setClientSize(1, 1);
    LogCapture log;
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::SizeChanged, 1, 1));
    pump();
    // A 1 by 1 size is logged as ignored, sends no resize event and leaves nothing pending.
    EXPECT_TRUE(log.contains("Ignoring resize operation to (1 1)"));
    EXPECT_EQ(m_listener->count(CEventWindowResized::TypeId), 0);
    EXPECT_FALSE(m_device->isResizePending());
}

TEST_F(WindowDeviceTest, TickRunsWhenNoMessageIsPendingAndSleepsByState) {
    openWindow();
    // Updates come at least 10 apart, and each covers at most 200 of clock time.
    m_device->setMinUpdateInterval(10);
    m_device->setMaxUpdateStep(200);
    m_listener->recordFrames = true;

    // Foreground: updates with a 10 ms minimum, a render, a 1 ms sleep.
    m_time->now += 30;
    ASSERT_TRUE(pump());
    EXPECT_EQ(m_listener->types(), (std::vector<int32_t>{CEventUpdate::TypeId, CEventRender::TypeId}));
    EXPECT_EQ(m_device->sleeps, std::vector<uint32_t>{1});

    // Background without runWhenInactive: nothing runs, 20 ms sleeps.
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::FocusLost, 0, 0));
    // This pump handles the focus loss; its events are cleared before the background step is
    // measured.
    pump();
    m_listener->seen.clear();
    m_device->sleeps.clear();
    m_time->now += 300;
    // 300 of clock time pass with nothing sent and a single sleep of 20.
    pump();
    EXPECT_TRUE(m_listener->seen.empty());
    EXPECT_EQ(m_device->sleeps, std::vector<uint32_t>{20});

    // Background with runWhenInactive in a window: 200 ms steps, and a
    // render on every step even without an update.
    // The clock stood still in the background; the first step starts it
    // again and renders.
    m_device->setRunWhenInactive(true);
    m_time->now += 20;
    pump();
    EXPECT_EQ(m_listener->types(), std::vector<int32_t>{CEventRender::TypeId});
    m_listener->seen.clear();
    m_device->sleeps.clear();
    m_time->now += 250;
    // After 250 more: one update and a render. The next 50 bring only a render, and each of the
    // two steps slept 20.
    pump();
    EXPECT_EQ(m_listener->types(), (std::vector<int32_t>{CEventUpdate::TypeId, CEventRender::TypeId}));
    m_listener->seen.clear();
    m_time->now += 50;
    pump();
    EXPECT_EQ(m_listener->types(), std::vector<int32_t>{CEventRender::TypeId});
    EXPECT_EQ(m_device->sleeps, (std::vector<uint32_t>{20, 20}));
}

TEST_F(WindowDeviceTest, FramesWaitForTheDisplaysRateWhenPresentsDoNot) {
    // The stand-in driver presents nothing, so nothing waits for the display
    // (as where the swap interval is refused). The device's sleeps move the
    // clock, and drawing a frame takes 2 ms of it. The offscreen display
    // does not tell its rate.
    const struct {
        const char* what;
        bool vsync;
        bool realTime;
        uint32_t pacedRate;
        int framesPerSecond;
    } cases[] = {
        {"vertical sync asked for", true, true, 60, 60},
        {"vertical sync off: the update interval alone", false, true, 0, 100},
        {"a clock the caller steps: frames as it steps them", true, false, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new device, so the clock and the pacing start afresh.
        makeDevice(CEngineCreationParams{});
        m_time->realTime = c.realTime;
        // movedBySleeps makes each sleep the device asks for advance m_time, so the one-second
        // loop below runs on simulated time.
        m_device->movedBySleeps = m_time.get();
        openWindow(320, 240, c.vsync);
        // Reads 60 only when vsync is asked for on a real-time clock; with vsync off or a
        // caller-stepped clock it reads 0.
        EXPECT_EQ(m_device->getPacedFrameRate(), c.pacedRate);
        m_device->setMinUpdateInterval(10);
        m_listener->recordFrames = true;
        // A second of the loop, after a first frame.
        for (int i = 0; i < 100 && m_listener->count(CEventRender::TypeId) == 0; ++i)
            ASSERT_TRUE(m_device->run());
        m_listener->seen.clear();
        m_device->sleeps.clear();
        const uint32_t start = m_time->now;
        int frames = 0;
        // Counts frames over 1000 of clock time, adding 2 per frame drawn. Paced at 60 the count
        // is about 60; otherwise the 10 update interval gives about 100.
        while (m_time->now - start < 1000) {
            const int before = m_listener->count(CEventRender::TypeId);
            ASSERT_TRUE(m_device->run());
            if (m_listener->count(CEventRender::TypeId) > before) {
                ++frames;
                m_time->now += 2;
            }
        }
        EXPECT_NEAR(frames, c.framesPerSecond, 1);
        if (c.pacedRate != 0) {
            // Asleep between frames, not waking every millisecond.
            EXPECT_LE(m_device->sleeps.size(), size_t(frames) + 1);
        }
    }
}

TEST_F(WindowDeviceTest, FocusChangesPostActivationEventsInOrder) {
    openWindow();
    LogCapture log;
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::FocusLost, 0, 0));
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::FocusLost, 0, 0));
    ASSERT_TRUE(platformTestPushMouseWheel(window(), 1.0f, 1, 1, false)); // inactive: no wheel
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::Exposed, 0, 0));
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::FocusGained, 0, 0));
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::Exposed, 0, 0));
    m_listener->recordFrames = true;
    pump();
    // The render comes from the exposed background window only; the final
    // tick adds its own update and render.
    std::vector<int32_t> types = m_listener->types();
    // Of the first six events, the first two come from the focus loss and are inactive, then a
    // window event and the exposed background window's render. The focus gain posts the
    // application then the window activation, both active.
    ASSERT_GE(types.size(), 6u);
    types.resize(6);
    EXPECT_EQ(types, (std::vector<int32_t>{CEventWindowActivate::TypeId, CEventApplicationActivate::TypeId,
                                           CEventWindowActivate::TypeId, CEventRender::TypeId,
                                           CEventApplicationActivate::TypeId, CEventWindowActivate::TypeId}));
    EXPECT_FALSE(m_listener->seen[0].active);
    EXPECT_FALSE(m_listener->seen[1].active);
    EXPECT_TRUE(m_listener->seen[4].active);
    EXPECT_TRUE(m_listener->seen[5].active);
    // Each application change is logged once, although focus was lost twice.
    EXPECT_EQ(log.count("Application deactivated."), 1u);
    EXPECT_EQ(log.count("Application activated."), 1u);
    EXPECT_TRUE(m_device->isActive());
}

TEST_F(WindowDeviceTest, UnhandledCloseRequestDestroysTheWindowAndEndsTheLoop) {
    openWindow();
    LogCapture log;
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::Close, 0, 0));
    // pump returns false because the step that destroyed the window also ended the loop.
    EXPECT_FALSE(pump());
    EXPECT_EQ(m_listener->types(),
              (std::vector<int32_t>{CEventSystemFlowCloseRequest::TypeId, CEventWindowDestroyed::TypeId}));
    EXPECT_TRUE(log.contains("SC_CLOSE command received"));
    EXPECT_TRUE(log.contains("The window is closed"));
    EXPECT_TRUE(m_device->isClosing());
    EXPECT_FALSE(m_device->getWindow()->isOpen());
    EXPECT_FALSE(m_device->run());
    // The cursor outlives the window without reaching it.
    ICursorControl* cursor = m_device->getCursorControl();
    ASSERT_NE(cursor, nullptr);
    cursor->refreshPosition();
    EXPECT_EQ(cursor->getPosition(), CVector2di(-1, -1));
}

TEST_F(WindowDeviceTest, HandledCloseRequestKeepsTheWindow) {
    openWindow();
    // consume makes the listener report the close request as handled, so the device keeps its
    // window and does not enter its closing state.
    m_listener->consume.insert(CEventSystemFlowCloseRequest::TypeId);
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::Close, 0, 0));
    EXPECT_TRUE(pump());
    EXPECT_EQ(m_listener->types(), std::vector<int32_t>{CEventSystemFlowCloseRequest::TypeId});
    EXPECT_TRUE(m_device->getWindow()->isOpen());
    EXPECT_FALSE(m_device->isClosing());
}

TEST_F(WindowDeviceTest, CloseDeviceDestroysWithoutACloseRequest) {
    openWindow();
    LogCapture log;
    m_device->closeDevice();
    // closeDevice destroys the window at once: only CEventWindowDestroyed is sent, with no close
    // request before it.
    EXPECT_EQ(m_listener->types(), std::vector<int32_t>{CEventWindowDestroyed::TypeId});
    EXPECT_TRUE(log.contains("closeDevice() was called"));
    EXPECT_FALSE(m_device->run());
}

// Draws a frame at every render, as the game does, and closes the device at
// the first update, as the quit question's Yes does; counts the renders that
// still came after that.
class ClosingOnUpdate : public CEventReceiver {
public:
    // MaskAll makes every event type reach handleEvent.
    explicit ClosingOnUpdate(CEngine* engine) : m_engine(engine) { setMask(CEvent::MaskAll); }

    bool handleEvent(CEvent* event) override {
        if (event->getType() == CEventRender::TypeId) {
            // Renders are counted only once closed has been set by the first update.
            rendersAfterClosing += closed ? 1 : 0;
            if (IGraphicsDriver* driver = m_engine->getVideoDriver())
                if (driver->beginFrame(true, true, CColor(0xFF102030), nullptr, nullptr))
                    (void)driver->endFrame();
        } else if (event->getType() == CEventUpdate::TypeId && !closed) {
            closed = true;
            m_engine->closeDevice();
        }
        // Returns false for every event, so none counts as handled.
        return false;
    }

    bool closed = false;
    int rendersAfterClosing = 0;

protected:
    // The protected destructor means instances live through CRefHandle and end by reference count,
    // not by direct deletion.
    ~ClosingOnUpdate() override = default;

private:
    CEngine* m_engine;
};

// The update that closes the device is the last thing of its step: no frame
// is drawn into the window gone (Direct3D's present would fail on it).
TEST_F(WindowDeviceTest, AnUpdateThatClosesTheDeviceDrawsNoFrameAfterIt) {
    struct Driver {
        const char* name;
        int32_t type;
    };
    std::vector<Driver> drivers = {{"OpenGL", CEngineCreationParams::DriverOpenGL}};
#ifdef _WIN32
    drivers.push_back({"Direct3D 9", CEngineCreationParams::DriverDirect3D9});
    drivers.push_back({"Direct3D 8", CEngineCreationParams::DriverDirect3D8});
#endif
    int closed = 0;
    for (const Driver& driver : drivers) {
        SCOPED_TRACE(driver.name);
        makeDevice(CEngineCreationParams{});
        // All real driver kinds are enabled. A type that cannot be made, or that yields some other
        // driver, is skipped by the continue below.
        m_device->openGL = TestDevice::OpenGL::Real;
        m_device->direct3D9 = true;
        m_device->direct3D8 = TestDevice::Direct3D8::Real;
        CEngineCreationParams params;
        params.driverType = driver.type;
        params.width = 200;
        params.height = 150;
        params.colorBits = 32;
        if (!m_device->applyCreationParameters(params) || m_device->getVideoDriver()->driverType() != driver.type)
            continue; // not on this system
        // Whether the system gives the window the focus or not, it updates.
        m_device->setRunWhenInactive(true);
        pump();
        platformFlushEvents();
        CRefHandle<ClosingOnUpdate> closing(new ClosingOnUpdate(m_device.get()));
        ASSERT_TRUE(m_device->addListener(closing.get(), 0));
        LogCapture log;
        bool running = true;
        // Up to 100 steps of 50 each; the first update closes the device, after which run must
        // return false.
        for (int step = 0; step < 100 && running; ++step) {
            m_time->now += 50;
            running = m_device->run();
        }
        EXPECT_FALSE(running);
        EXPECT_TRUE(closing->closed);
        EXPECT_EQ(closing->rendersAfterClosing, 0);
        EXPECT_EQ(log.count("WRN: "), 0u) << "a warning, such as a present that failed";
        m_device->removeListener(closing.get());
        ++closed;
    }
    // Every system the game runs on draws through one of them.
    EXPECT_GT(closed, 0) << "no driver could be made: no window was closed";
}

TEST_F(WindowDeviceTest, QuitMessageEndsTheLoop) {
    openWindow();
    ASSERT_TRUE(platformTestPushQuit());
    // A quit message ends run without putting the device in its closing state.
    EXPECT_FALSE(m_device->run());
    EXPECT_FALSE(m_device->isClosing());
}

TEST_F(WindowDeviceTest, DriverEventsSurroundEveryRecreation) {
    openWindow();
    IGraphicsDriver* first = m_device->getVideoDriver();
    ASSERT_NE(first, nullptr);
    CEngineCreationParams params = m_device->getCreationParams();
    // Reapplying the current parameters releases the old driver and creates a new one. The release
    // event carries no service, and the create event carries the new driver.
    ASSERT_TRUE(m_device->applyCreationParameters(params));
    IGraphicsDriver* second = m_device->getVideoDriver();
    ASSERT_EQ(m_listener->types(),
              (std::vector<int32_t>{CEventVideoDriverReleased::TypeId, CEventVideoDriverCreated::TypeId}));
    EXPECT_EQ(m_listener->seen[0].service, nullptr);
    EXPECT_EQ(m_listener->seen[1].service, static_cast<CRefCounted*>(second));
    // The content processors, listening before everyone, follow the driver.
    EXPECT_EQ(m_device->getContentProcessorsManager()->getVideoDriver(), static_cast<CRefCounted*>(second));

    m_listener->seen.clear();
    CEngineCreationParams audio;
    audio.audioType = CEngineCreationParams::AudioNull;
    // Audio follows the same order, release then create. The new audio device becomes a listener
    // and is handed to the content processors.
    ASSERT_TRUE(m_device->applyAudioSettings(audio));
    IAudioDevice* device = m_device->getAudioDevice();
    ASSERT_EQ(m_listener->types(),
              (std::vector<int32_t>{CEventAudioDriverReleased::TypeId, CEventAudioDriverCreated::TypeId}));
    EXPECT_EQ(m_listener->seen[1].service, static_cast<CRefCounted*>(device));
    EXPECT_EQ(m_device->getContentProcessorsManager()->getAudioDevice(), static_cast<CRefCounted*>(device));
    EXPECT_TRUE(m_device->isListener(device));
}

TEST_F(WindowDeviceTest, VideoDriverSettingFallsBackInOrder) {
    const struct {
        const char* what;
        int32_t setting;
        TestDevice::Direct3D8 direct3D8;
        TestDevice::OpenGL openGL;
        bool nullLast;
        int32_t made;
        std::vector<const char*> messages;
    } cases[] = {
        {"everything fails but the Null driver",
         2,
         TestDevice::Direct3D8::Missing,
         TestDevice::OpenGL::Missing,
         true,
         0,
         {"Could not create DIRECT3D9 Driver.", "Could not create DIRECT3D8 Driver.",
          "Could not create OpenGL driver."}},
        {"Direct3D 8 stands in for Direct3D 9",
         2,
         TestDevice::Direct3D8::StandIn,
         TestDevice::OpenGL::StandIn,
         false,
         1,
         {"Could not create DIRECT3D9 Driver."}},
        {"an unknown setting counts as Direct3D 9",
         7,
         TestDevice::Direct3D8::Missing,
         TestDevice::OpenGL::StandIn,
         false,
         3,
         {"Could not create DIRECT3D9 Driver.", "Could not create DIRECT3D8 Driver."}},
        {"Direct3D 8 asked for and missing",
         1,
         TestDevice::Direct3D8::Missing,
         TestDevice::OpenGL::StandIn,
         false,
         3,
         {"Could not create DIRECT3D8 Driver."}},
        {"OpenGL asked for and missing",
         3,
         TestDevice::Direct3D8::Missing,
         TestDevice::OpenGL::Missing,
         false,
         -1,
         {"Could not create OpenGL driver.", "Could not create DIRECT3D8 Driver."}},
    };
    // Following the cases: setting 2 tries Direct3D 9, then 8, then OpenGL, and the unknown 7
    // takes the same order. Setting 1 tries 8 then OpenGL, and setting 3 tries OpenGL then 8. When
    // all fail, the Null driver (0) is made only with nullLast; otherwise the result is -1 and no
    // driver remains.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        makeDevice(CEngineCreationParams{});
        m_device->direct3D8 = c.direct3D8;
        m_device->openGL = c.openGL;
        LogCapture log;
        CEngineCreationParams params;
        params.width = 160;
        params.height = 120;
        EXPECT_EQ(m_device->createDriverFromSetting(params, c.setting, c.nullLast), c.made);
        // The drivers that could not be made, in order: errors, but for the
        // Direct3D ones where the build has no Direct3D.
        std::vector<std::string> errors;
        for (const std::string& line : log.lines()) {
            if (line.find("Could not create") == std::string::npos)
                continue;
            const bool direct3D = line.find("DIRECT3D") != std::string::npos;
            // Direct3D failures are INF lines where the build lacks Direct3D and ERR lines
            // otherwise; the five-character prefix is stripped before the text is compared.
            EXPECT_EQ(line.substr(0, 5), direct3D && !deviceHasDirect3D() ? "INF: " : "ERR: ") << line;
            errors.push_back(line.substr(5));
        }
        ASSERT_EQ(errors.size(), c.messages.size());
        for (size_t i = 0; i < errors.size(); ++i)
            EXPECT_EQ(errors[i], c.messages[i]);
        if (c.made >= 0) {
            ASSERT_NE(m_device->getVideoDriver(), nullptr);
            EXPECT_EQ(m_device->getCreationParams().driverType, c.made);
            // The width given in params is kept in the creation parameters whichever driver was
            // made.
            EXPECT_EQ(m_device->getCreationParams().width, 160);
        } else {
            EXPECT_EQ(m_device->getVideoDriver(), nullptr);
        }
    }
}

#ifdef _WIN32
// The device's own Direct3D 8 driver in its own window.
TEST_F(WindowDeviceTest, Direct3D8DriverDrawsInTheWindow) {
    m_device->direct3D8 = TestDevice::Direct3D8::Real;
    m_device->openGL = TestDevice::OpenGL::Missing;
    CEngineCreationParams params;
    params.width = 160;
    params.height = 120;
    params.colorBits = 32;
    // With OpenGL missing, the Direct3D 8 driver must be the one made.
    ASSERT_EQ(m_device->createDriverFromSetting(params, CEngineCreationParams::DriverDirect3D8, false),
              CEngineCreationParams::DriverDirect3D8);
    IGraphicsDriver* driver = m_device->getVideoDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->driverType(), VideoDriverType::Direct3D8);
    EXPECT_TRUE(driver->beginFrame(true, true, CColor(255, 0, 128, 255), nullptr, nullptr));
    // A texture drawn in the device's window.
    CRefHandle<CPixelImage> image(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, 4, 4));
    image->fillColor(CColor(255, 200, 100, 0));
    CRefHandle<IDriverTexture> texture(driver->makeDriverTexture(image.get()));
    ASSERT_TRUE(texture);
    driver->drawImagePart(texture.get(), CVector2di(10, 10), CRectI(0, 0, 4, 4), nullptr, CColor(0xFFFFFFFF), false);
    CRefHandle<CPixelImage> shot(driver->takeScreenshot());
    ASSERT_TRUE(shot);
    // The centre pixel (80, 60) of the 160 by 120 frame shows the clear colour; (12, 12) lies
    // inside the 4 by 4 texture drawn at (10, 10).
    EXPECT_EQ(shot->pixelAt(80, 60), CColor(255, 0, 128, 255));
    EXPECT_EQ(shot->pixelAt(12, 12), CColor(255, 200, 100, 0));
    EXPECT_TRUE(driver->endFrame());
}
#endif

TEST_F(WindowDeviceTest, AudioTypesAndTheirFailures) {
    const struct {
        int32_t type;
        bool made;
        const char* message;
    } cases[] = {
        {3, false, "ERR: Qt Audio Driver was not compiled into this dll. Try another one."},
        {9, false, "ERR: Unable to create audio driver of unknown type."},
        {CEngineCreationParams::AudioNull, true, "INF: Using audio: Null audio device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LogCapture log;
        CEngineCreationParams params;
        params.audioType = c.type;
        EXPECT_EQ(m_device->applyAudioSettings(params), c.made);
        EXPECT_TRUE(log.contains(c.message));
        EXPECT_EQ(m_device->getAudioDevice() != nullptr, c.made);
        // The requested audio type is stored even when the device could not be created.
        EXPECT_EQ(m_device->getCreationParams().audioType, c.type);
    }
}

TEST_F(WindowDeviceTest, AnotherStartWakesAMinimisedLoopAndRaisesTheWindow) {
    openWindow();
    TempDir dir;
    // The random seed changes the guard name from run to run.
    const std::string name = "device test " + std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    CSingleInstanceGuard first(name.c_str(), dir.path());
    ASSERT_FALSE(first.isOtherInstanceRunning());
    m_device->attachInstanceGuard(&first);
    // Hidden and then minimised, the window is not visible, so each step waits for a message.
    m_device->hideWindow();
    ASSERT_TRUE(platformTestPushWindowEvent(window(), PlatformTestWindowEvent::Minimized, 0, 0));
    pump();
    ASSERT_FALSE(m_device->isWindowVisible());
    EXPECT_FALSE(m_device->getWindow()->isShown());
    m_device->messages.clear();

    {
        // A second guard with the same name finds the first one running, and its start wakes the
        // first guard's loop.
        CSingleInstanceGuard second(name.c_str(), dir.path());
        EXPECT_TRUE(second.isOtherInstanceRunning());
    }
    // The minimised window's step waits for a message; the guard's wake is
    // the one that comes (bounded, so that a lost wake fails the test).
    m_device->setMessageWaitLimit(2000);
    bool woken = false;
    // Up to 5 runs, each waiting at most 2000, until a Wake is among the handled messages; the
    // window must then be shown again.
    for (int i = 0; i < 5 && !woken; ++i) {
        ASSERT_TRUE(m_device->run());
        for (PlatformEventType type : m_device->messages)
            woken = woken || type == PlatformEventType::Wake;
    }
    EXPECT_TRUE(woken);
    EXPECT_TRUE(m_device->getWindow()->isShown());
    // first is a local, so the device is detached from it before it is destroyed at the end of the
    // test.
    m_device->attachInstanceGuard(nullptr);
}

TEST_F(WindowDeviceTest, WindowServicesFailCleanlyHeadless) {
    openWindow();
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    // brightness and contrast start at 5, so the checks below see readGammaRamp write 0 into them
    // whether or not the read succeeds.
    float brightness = 5.0f;
    float contrast = 5.0f;
    // The offscreen display has no gamma ramp to set; reading gives the
    // identity ramp where the system keeps one, and zeroes the rest.
    (void)m_device->applyGammaRamp(1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    if (m_device->readGammaRamp(red, green, blue, brightness, contrast)) {
        EXPECT_NEAR(red, 1.0f, 0.05f);
        EXPECT_NEAR(green, 1.0f, 0.05f);
        EXPECT_NEAR(blue, 1.0f, 0.05f);
    }
    EXPECT_EQ(brightness, 0.0f);
    EXPECT_EQ(contrast, 0.0f);
    m_device->setWindowTitle(CStringW(u"Br\u00eendlemoor"));
    EXPECT_FALSE(m_device->isMinimized());
    // With no icon given, setWindowIcon returns false.
    EXPECT_FALSE(m_device->setWindowIcon(nullptr));
}

#ifndef _WIN32
// The desktop opener of Linux desktops; Windows hands addresses to its shell.

std::string readText(const std::filesystem::path& path) {
    const std::vector<uint8_t> bytes = readAllBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `body` with $PATH set to `folder` alone.
template <class F> void withPath(const std::filesystem::path& folder, F body) {
    // body runs with the folder as the only search path, so only an opener placed there can be
    // found. If PATH was unset before, it is left set to an empty string afterwards.
    const char* old = std::getenv("PATH");
    const std::string saved = old ? old : "";
    ::setenv("PATH", folder.c_str(), 1);
    body();
    ::setenv("PATH", saved.c_str(), 1);
}

TEST_F(WindowDeviceTest, OpenUrlHandsTheAddressToTheDesktopOpener) {
    TempDir dir;
    const std::filesystem::path opened = dir.path() / "opened.txt";
    // The script writes its first argument to a .part file and then renames it, so the test never
    // reads a half-written result. Its own PATH line lets it find mv.
    const std::filesystem::path opener =
        dir.write("xdg-open", "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > \"" + opened.string() +
                                  ".part\"\nmv \"" + opened.string() + ".part\" \"" + opened.string() + "\"\n");
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    bool result = false;
    // The non-ASCII address must reach the opener as UTF-8, so é arrives as the bytes C3 A9.
    withPath(dir.path(), [&] { result = m_device->openUrl(CStringW(u"https://example.invalid/p?q=\u00e9")); });
    EXPECT_TRUE(result);
    // The opener runs on its own; wait (bounded) for what it wrote.
    for (int i = 0; i < 500 && !std::filesystem::exists(opened); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readText(opened), "https://example.invalid/p?q=\xC3\xA9");
}

TEST_F(WindowDeviceTest, OpenUrlReportsAMissingOpener) {
    TempDir dir;
    LogCapture log;
    bool result = true;
    // With only an empty folder on PATH there is no opener, so openUrl returns false and logs a
    // warning naming the address.
    withPath(dir.path(), [&] { result = m_device->openUrl(CStringW(u"https://example.invalid/page")); });
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.contains("WRN: Unable to open URL: https://example.invalid/page"));
    // An opener that cannot be run is a failure too.
    const std::filesystem::path broken = dir.write("xdg-open", "not a program");
    std::filesystem::permissions(broken, std::filesystem::perms::owner_all);
    result = true;
    withPath(dir.path(), [&] { result = m_device->openUrl(CStringW(u"https://example.invalid/other")); });
    EXPECT_FALSE(result);
}
#endif

} // namespace
