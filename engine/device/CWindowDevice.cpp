/*
 * Runs the engine on a desktop window. The constructor starts the platform's event and video
 * systems, then makes the window, the audio device and the video driver, and then the managers
 * that load content; that order matters because the content managers take the driver and the audio
 * device. run is one step of the main loop: it either dispatches one platform message or, when the
 * queue is empty, handles a pending resize, ticks the engine and sleeps, pacing frames with a
 * CFramePacer when the driver does not wait for vertical blank. Window messages become engine
 * events through post, which releases each event after posting it. A registry shared by every
 * device routes a message to the device whose window it names.
 */
#include "engine/device/CWindowDevice.h"

#include "engine/content/CContentProcessorsManager.h"
#include "engine/content/CImageFormatRegistry.h"
#include "engine/content/CPixelImage.h"
#include "engine/content/CProfileManager.h"
#include "engine/core/CClock.h"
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
#include "engine/core/CLog.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CRefHandle.h"
#include "engine/core/CSingleInstanceGuard.h"
#include "engine/core/CString.h"
#include "engine/core/CStringW.h"
#include "engine/core/CSystemInfo.h"
#include "engine/core/CThread.h"
#include "engine/core/Utf8.h"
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
#include "engine/device/CSystemClipboard.h"
#include "engine/device/CWindowCursor.h"
#include "engine/device/ContentProcessors.h"
#include "engine/device/WindowDeviceBackends.h"
#include "engine/io/CVirtualFileSystem.h"
#include "engine/io/DesktopFileSystem.h"
#include "engine/io/IReadableFile.h"
#include "engine/platform/CPlatformWindow.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/sound/CSoundCueManager.h"
#include "engine/sound/IAudioDevice.h"
#include "engine/sound/SoundServices.h"
#include "engine/video/CNullGraphicsDriver.h"
#include "engine/video/CRectI.h"
#include "engine/video/CSizeI.h"
#include "engine/video/IGraphicsDriver.h"

#include <iterator>
#include <string>
#include <vector>

namespace {
// Interval and step of the tick while the application is in the background,
// and the most lag a tick catches up.
constexpr uint32_t kBackgroundIntervalMs = 200;
constexpr uint32_t kMaxLagMs = 200;
// Frames per second paced to when the display's rate is not known.
constexpr uint32_t kDefaultRefreshRate = 60;

// The devices' windows by id, so that a message reaches the device whose
// window it is whichever device pumped it.
struct WindowEntry {
    uint32_t id;
    CWindowDevice* device;
};

// A function-local static, so the registry is built on first use and shared by every device.
CArray<WindowEntry>& windowRegistry() {
    static CArray<WindowEntry> registry;
    return registry;
}

void registerWindow(uint32_t id, CWindowDevice* device) {
    // An id of 0 is never registered; dispatchMessage treats 0 as a message for this device
    // itself.
    if (id != 0)
        windowRegistry().push_back({id, device});
}

void unregisterDevice(const CWindowDevice* device) {
    CArray<WindowEntry>& registry = windowRegistry();
    // The index moves on only when nothing was erased, so adjacent entries of the same device are
    // all removed.
    for (uint32_t i = 0; i < registry.size();) {
        if (registry[i].device == device)
            registry.erase(i);
        else
            ++i;
    }
}

// Returns the first entry with the id, or null when no device owns that window.
CWindowDevice* findDevice(uint32_t id) {
    for (const WindowEntry& entry : windowRegistry())
        if (entry.id == id)
            return entry.device;
    return nullptr;
}

CLog& log() { return *CLog::instance(); }

std::string utf8(const CStringW& text) { return utf16ToUtf8(text.view()); }

// A key the system keeps for itself while Alt (not AltGr) is held, and F10:
// such keys make no key events, apart from Alt+Return.
bool isSystemKey(int32_t keyCode, uint32_t modifiers) {
    // Example: Alt+F4 (Alt without Control) is a system key, while AltGr+Q and Control+Alt+Q are
    // not, so characters typed with AltGr still arrive.
    const bool control = (modifiers & PlatformModControl) != 0;
    const bool leftAlt = (modifiers & PlatformModAlt) && !(modifiers & PlatformModAltGr);
    return (leftAlt && !control) || keyCode == CEventKey::KeyF10 || (keyCode == CEventKey::KeyAlt && !control);
}

// The code points of UTF-8 `text` after the first.
std::u16string charactersAfterFirst(const char* text) {
    // A surrogate pair at the front counts as one code point, so both of its units are skipped: a
    // text of a single character outside the Basic Multilingual Plane gives an empty string.
    std::u16string units = utf8ToUtf16(text);
    if (units.empty())
        return units;
    const bool pair = units.size() >= 2 && (units[0] & 0xFC00) == 0xD800 && (units[1] & 0xFC00) == 0xDC00;
    return units.substr(pair ? 2 : 1);
}

} // namespace

CWindowDevice::CWindowDevice(const CEngineCreationParams& params, ITimeSource* timeSource)
    : CEngine(params, timeSource), m_currentParams(params), m_window(std::make_unique<CPlatformWindow>()) {
    // The stored copy is stamped with the engine's own version, whatever the caller passed.
    m_currentParams.version = CEngineCreationParams::EngineVersion;
    // Failures here are only logged and the device is still built; createWindow retries the video
    // system.
    if (!platformEventsInit())
        log().log(CString("Can't start the event queue: ") + platformVideoError().c_str(), CLog::Error);
    std::string error;
    m_videoReady = platformVideoInit(&error);
    if (!m_videoReady)
        log().log(CString("Can't start the video system: ") + error.c_str(), CLog::Warning);
    // Whatever an earlier device left in the queue is not for this one.
    platformFlushEvents();

    CSystemInfo* info = new CSystemInfo;
    CRefHandle<CSystemClipboard> clipboard(new CSystemClipboard);
    info->setClipboard(clipboard.get());
    log().log(info->osVersion(), CLog::Info);
    setSystemInfo(info);
    setFileSystem(createDesktopFileSystem());
    installFormatRegistries();
    fillDisplayModes();

    (void)createWindow();
    (void)createAudioDevice();
    (void)createVideoDriver();

    // The content managers come after the driver and the audio device because they take them;
    // either may be null, since the three creation results above are ignored.
    setProfileManager(new CProfileManager(getFileSystem()));
    setContentProcessorsManager(new CContentProcessorsManager(getFileSystem(), getVideoDriver(), getAudioDevice()));
    registerContentProcessors();
    setSoundCueManager(createDeviceSoundCueManager(getAudioDevice()));
    createServices();
}

void CWindowDevice::installFormatRegistries() {
    CEngineManagers& managers = CEngineManagers::instance();
    // A registry already set in the shared managers is kept.
    if (!managers.getImageFormatRegistry())
        managers.setImageFormatRegistry(new CImageFormatRegistry);
    (void)installSoundFormatRegistry();
}

void CWindowDevice::registerContentProcessors() {
    // The particle processors belong to the standard nodes, above the device;
    // the game registers them.
    (void)::registerContentProcessors(getContentProcessorsManager());
}

CWindowDevice::~CWindowDevice() {
    // Detaching the guard first clears its raise callback, which captures this device.
    attachInstanceGuard(nullptr);
    // A full-screen display goes back to the desktop's mode before the window goes.
    if (m_currentParams.fullScreen)
        restoreDesktopMode();
    // The driver lets go of the window's context while the window is there
    // (unless another service still holds the driver).
    setVideoDriver(nullptr);
    // The cursor holds the window as a raw pointer, so it is detached before the window is
    // destroyed.
    if (m_cursor)
        m_cursor->detachWindow();
    // Later messages that name this window are then dropped by dispatchMessage.
    unregisterDevice(this);
    m_window->destroy();
}

void CWindowDevice::fillDisplayModes() {
    CDisplayModeList* modes = getDisplayModes();
    // Modes with a zero or negative side are skipped.
    for (const PlatformDisplayMode& mode : platformDisplayModes())
        if (mode.width > 0 && mode.height > 0)
            (void)modes->addMode({mode.width, mode.height, mode.colorBits});
    // The desktop mode feeds desktopSize in applyCreationParameters, and the current mode is
    // recorded as the device's caps.
    PlatformDisplayMode mode;
    if (platformDesktopDisplayMode(&mode))
        modes->setDesktopMode({mode.width, mode.height, mode.colorBits});
    if (platformCurrentDisplayMode(&mode))
        modes->setDeviceCaps({mode.width, mode.height, mode.colorBits});
}

uint32_t CWindowDevice::getWindowId() const { return m_window->id(); }

bool CWindowDevice::createWindow() {
    // The null driver gets no window, no cursor and no registry entry.
    if (m_currentParams.driverType == CEngineCreationParams::DriverNull)
        return false;
    // An open window is kept, so applyCreationParameters reuses it and no second cursor is made.
    if (m_window->isOpen())
        return true;
    std::string error;
    // The video system is retried here when the constructor's attempt failed; the assignment keeps
    // the result for later calls.
    if (!m_videoReady && !(m_videoReady = platformVideoInit(&error))) {
        log().log(CString("The video system does not start: ") + error.c_str(), CLog::Info);
        log().log("Can't register window class", CLog::Error);
        return false;
    }
    if (m_currentParams.hostWindow) {
        setExternalWindow(true);
        if (!m_window->adopt(m_currentParams.hostWindow, &error)) {
            log().log(CString("The host window cannot be used: ") + error.c_str(), CLog::Info);
            log().log("Can't create window", CLog::Error);
            return false;
        }
        // A width or height of -1 takes the host window's client size, and the device then treats
        // itself as windowed.
        if (m_currentParams.width == -1 || m_currentParams.height == -1) {
            (void)m_window->clientSize(&m_currentParams.width, &m_currentParams.height);
            m_currentParams.fullScreen = false;
        } else {
            m_window->setClientSize(m_currentParams.width, m_currentParams.height);
        }
    } else {
        setExternalWindow(false);
        PlatformWindowParams window;
        window.title = utf8(getSetting("TitleCaption"));
        window.width = m_currentParams.width;
        window.height = m_currentParams.height;
        // In full screen the window sits at (0, 0) with no border and no resizing; placeWindow
        // sizes and positions it later.
        window.centred = !m_currentParams.fullScreen;
        window.x = 0;
        window.y = 0;
        window.bordered = !m_currentParams.fullScreen;
        window.resizable = !m_currentParams.fullScreen && m_currentParams.resizable;
        // Direct3D draws into a window without an OpenGL pixel format: where
        // it runs over OpenGL (wine), a format of the window's own makes it
        // set its own and put that one back around every batch of work,
        // each time through the window's thread. Should Direct3D fail, the
        // OpenGL context sets the format.
        window.openGL = m_currentParams.driverType == CEngineCreationParams::DriverOpenGL || !deviceHasDirect3D();
        window.colorBits = m_currentParams.colorBits;
        window.depthBits = m_currentParams.depthBits;
        window.stencil = m_currentParams.stencil;
        // Anti-aliasing asks for 8 samples; the window steps down (4, 2, none)
        // as the system refuses, as it does for depth and stencil.
        window.multisamples = m_currentParams.antiAlias ? 8 : 0;
        if (!m_window->create(window, &error)) {
            log().log(CString("The window cannot be made: ") + error.c_str(), CLog::Info);
            log().log("Can't create window", CLog::Error);
            return false;
        }
    }
    // Both flags start true, so the first run steps update and draw straight away.
    m_visible = true;
    m_appActive = true;
    // Registered only once the window exists, because its id is the key.
    registerWindow(m_window->id(), this);
    // A cursor is made for each window that createWindow opens, and m_cursor keeps a plain pointer
    // to it so it can be detached later.
    CWindowCursor* cursor = new CWindowCursor(m_window.get());
    cursor->setFullscreen(m_currentParams.fullScreen);
    m_cursor = cursor;
    setCursorControl(cursor);
    loadWindowIcon();
    return true;
}

void CWindowDevice::loadWindowIcon() {
    CImageFormatRegistry* images = CEngineManagers::instance().getImageFormatRegistry();
    CVirtualFileSystem* fileSystem = getFileSystem();
    const CStringW name(u"icon.png");
    // The icon is optional: a missing registry, file system, file or decodable image makes this
    // return with no change.
    if (!images || !fileSystem || !fileSystem->exists(name, true))
        return;
    CRefHandle<IReadableFile> file(fileSystem->openForRead(name));
    if (!file)
        return;
    CRefHandle<CPixelImage> image(images->loadImage(file.get(), CObjectName(nullptr, name)));
    if (image)
        (void)setWindowIcon(image.get());
}

bool CWindowDevice::setWindowIcon(const CPixelImage* image) {
    if (!image || !image->data() || !m_window->isOpen())
        return false;
    const uint32_t width = image->width();
    const uint32_t height = image->height();
    // Sides above 1024 pixels are refused, the same limit CWindowCursor uses.
    if (width == 0 || height == 0 || width > 1024 || height > 1024)
        return false;
    std::vector<uint32_t> pixels(size_t(width) * height);
    // Pixels are converted to A8R8G8B8, one 32-bit value each, before the window takes them.
    image->exportPixels(pixels.data(), width, height, ColorFormat::A8R8G8B8);
    return m_window->setIcon(pixels.data(), int32_t(width), int32_t(height));
}

// Each of the three factories hands the driver the stored parameters, the file system, the clock
// and this device's window.
IGraphicsDriver* CWindowDevice::makeOpenGLDriver() {
    return createDeviceOpenGLDriver(m_currentParams, getFileSystem(), getClock(), m_window.get());
}

IGraphicsDriver* CWindowDevice::makeDirect3D9Driver() {
    return createDeviceDirect3D9Driver(m_currentParams, getFileSystem(), getClock(), m_window.get());
}

IGraphicsDriver* CWindowDevice::makeDirect3D8Driver() {
    return createDeviceDirect3D8Driver(m_currentParams, getFileSystem(), getClock(), m_window.get());
}

bool CWindowDevice::createVideoDriver() {
    // Border, resizing and always-on-top follow fullScreen before the driver is made on the
    // window.
    applyWindowStyle();
    IGraphicsDriver* driver = nullptr;
    switch (m_currentParams.driverType) {
    case CEngineCreationParams::DriverNull:
        driver = createNullDriver(m_currentParams, getFileSystem(), getClock());
        break;
    case CEngineCreationParams::DriverDirect3D8:
        // Direct3D changes the display mode itself in full screen.
        driver = makeDirect3D8Driver();
        // Where Direct3D is absent the failure is expected, so it is logged only as information.
        if (!driver)
            log().log("Could not create DIRECT3D8 Driver.", deviceHasDirect3D() ? CLog::Error : CLog::Info);
        break;
    case CEngineCreationParams::DriverDirect3D9:
        driver = makeDirect3D9Driver();
        if (!driver)
            log().log("Could not create DIRECT3D9 Driver.", deviceHasDirect3D() ? CLog::Error : CLog::Info);
        break;
    case CEngineCreationParams::DriverOpenGL:
        // The display takes the wanted mode before the driver sizes itself.
        if (m_currentParams.fullScreen)
            (void)switchToFullscreen(m_currentParams.width, m_currentParams.height, m_currentParams.colorBits);
        // The result of the mode switch above is not checked; the driver is made in whatever mode
        // the display is in.
        driver = makeOpenGLDriver();
        if (!driver)
            log().log("Could not create OpenGL driver.", CLog::Error);
        break;
    case 4:
        log().log("OpenGLES1 driver was not compiled in.", CLog::Error);
        break;
    case 5:
        log().log("OpenGLES2 driver was not compiled in.", CLog::Error);
        break;
    default:
        log().log("Unable to create video driver of unknown type.", CLog::Error);
        break;
    }
    // A failed creation returns before the window is placed or the creation event is posted.
    if (!driver)
        return false;
    setVideoDriver(driver);
    placeWindow();
    m_visible = true;
    m_appActive = true;
    // Pacing is set up after setVideoDriver, because configurePacing asks the new driver whether
    // it waits for vertical blank.
    configurePacing();
    (void)post(new CEventVideoDriverCreated(driver));
    return true;
}

void CWindowDevice::configurePacing() {
    const IGraphicsDriver* driver = getVideoDriver();
    // Pacing is off unless vsync was asked for, the clock runs in real time and the driver's
    // presents do not already wait; the null driver is never paced.
    if (!driver || !m_currentParams.vsync || m_currentParams.driverType == CEngineCreationParams::DriverNull ||
        driver->waitsForVerticalBlank() || !getClock()->runsInRealTime()) {
        m_pacer.setRate(0);
        return;
    }
    // The rate is read from the window's display each time, so a mode change can alter it.
    const int32_t told = m_window->refreshRate();
    // A reported rate of 0 or less falls back to 60 frames per second.
    const uint32_t rate = told > 0 ? uint32_t(told) : kDefaultRefreshRate;
    // Logged only when the rate changes, so reconfiguring after each display change stays quiet
    // when the rate is the same.
    if (rate != m_pacer.rate())
        log().log(CString("No vertical sync: frames paced at ") + rate + " per second", CLog::Info);
    m_pacer.setRate(rate);
}

bool CWindowDevice::createAudioDevice() {
    CVirtualFileSystem* fileSystem = getFileSystem();
    CSoundFormatRegistry* registry = CEngineManagers::instance().getSoundFormatRegistry();
    IAudioDevice* device = nullptr;
    switch (m_currentParams.audioType) {
    case CEngineCreationParams::AudioNull:
        device = createDeviceNullAudio(fileSystem, registry);
        break;
    case CEngineCreationParams::AudioOpenAL:
        device = createDeviceOpenALAudio(m_currentParams, fileSystem, registry);
        if (!device)
            log().log("Could not create OpenAL Audio Driver.", CLog::Error);
        break;
    case 3:
        log().log("Qt Audio Driver was not compiled into this dll. Try another one.", CLog::Error);
        break;
    default:
        log().log("Unable to create audio driver of unknown type.", CLog::Error);
        break;
    }
    // A device that failed is not set, and on that path no audio device is installed.
    if (!device)
        return false;
    log().log(CStringW(u"Using audio: ") + device->describe(), CLog::Info);
    setAudioDevice(device);
    (void)post(new CEventAudioDriverCreated(device));
    (void)addListener(device, IAudioDevice::ListenerPriority);
    return true;
}

bool CWindowDevice::applyCreationParameters(const CEngineCreationParams& params) {
    // Captured before the copy, so that leaving full screen can restore the desktop mode below.
    const bool wasFullScreen = m_currentParams.fullScreen;
    // Everything up to the window is replaced; the audio part stays.
    const int32_t audioType = m_currentParams.audioType;
    const bool audioThread = m_currentParams.audioThread;
    // The audio fields survive the copy because applyAudioSettings owns them and the audio device
    // is not rebuilt here.
    m_currentParams = params;
    m_currentParams.audioType = audioType;
    m_currentParams.audioThread = audioThread;
    m_currentParams.version = CEngineCreationParams::EngineVersion;

    if (m_cursor)
        m_cursor->setFullscreen(m_currentParams.fullScreen);
    // The release event goes out while the old driver is still set; the driver is then dropped
    // before the window changes.
    if (getVideoDriver()) {
        (void)post(new CEventVideoDriverReleased);
        setVideoDriver(nullptr);
    }
    // Pacing stays off until createVideoDriver configures it for the new driver.
    m_pacer.setRate(0);
    if (wasFullScreen && !m_currentParams.fullScreen)
        restoreDesktopMode();
    // desktopSize replaces the asked-for size with the desktop mode's when one is known: a
    // 1920x1080 desktop gives a 1920x1080 full-screen window.
    if (m_currentParams.fullScreen && m_currentParams.desktopSize) {
        const CDisplayMode& desktop = getDisplayModes()->desktopMode();
        if (desktop.width > 0 && desktop.height > 0) {
            m_currentParams.width = desktop.width;
            m_currentParams.height = desktop.height;
        }
    }
    (void)createWindow();
    // A failed createWindow is not reported by itself; only the driver's result is returned.
    const bool created = createVideoDriver();
    // Only a window the device made itself is brought forward.
    if (m_window->isOpen() && !isExternalWindow())
        m_window->raise();
    return created;
}

bool CWindowDevice::applyAudioSettings(const CEngineCreationParams& params) {
    m_currentParams.audioType = params.audioType;
    m_currentParams.audioThread = params.audioThread;
    // The old device is released before the new one is made, so two never run at once; a failed
    // creation leaves no audio device.
    closeAudioDevice();
    return createAudioDevice();
}

void CWindowDevice::closeAudioDevice() {
    IAudioDevice* old = getAudioDevice();
    if (!old)
        return;
    (void)post(new CEventAudioDriverReleased);
    // The listener is removed before the device is cleared, so no further events reach it through
    // the listener list.
    removeListener(old);
    setAudioDevice(nullptr);
}

int32_t CWindowDevice::createDriverFromSetting(const CEngineCreationParams& params, int32_t setting,
                                               bool nullAsLastResort) {
    // A setting outside the Direct3D 8 to OpenGL range starts with Direct3D 9.
    const int32_t first =
        setting >= CEngineCreationParams::DriverDirect3D8 && setting <= CEngineCreationParams::DriverOpenGL
            ? setting
            : CEngineCreationParams::DriverDirect3D9;
    // Example: OpenGL with nullAsLastResort tries OpenGL, then Direct3D 8, then null, because the
    // repeat of the first entry and the -1 are both skipped.
    const int32_t order[] = {first, CEngineCreationParams::DriverDirect3D8, CEngineCreationParams::DriverOpenGL,
                             nullAsLastResort ? CEngineCreationParams::DriverNull : -1};
    for (size_t i = 0; i < std::size(order); ++i) {
        const int32_t type = order[i];
        if (type < 0 || (i > 0 && type == first))
            continue;
        // Every try starts from the size asked for.
        CEngineCreationParams attempt = params;
        attempt.driverType = type;
        // Each failed attempt has already dropped the previous driver, so the next try starts
        // without one.
        if (applyCreationParameters(attempt))
            return type;
    }
    // -1 means every driver in the order failed.
    return -1;
}

bool CWindowDevice::switchToFullscreen(int32_t width, int32_t height, int32_t colorBits) {
    PlatformDisplayMode before;
    // When the mode before the switch is unknown, a change event is pushed below even if no
    // difference can be seen.
    const bool known = platformCurrentDisplayMode(&before);
    PlatformDisplayMode mode = before;
    mode.width = width;
    mode.height = height;
    mode.colorBits = colorBits;
    // The window takes the mode's size first: a window left at its windowed
    // size would show a cropped picture in the new mode.
    if (!isExternalWindow() && m_window->isOpen() && !m_window->isFullscreen())
        m_window->setClientSize(width, height);
    // NoWindow is not retried; any other failure tries once more with the refresh rate cleared.
    PlatformModeResult result = m_window->enterFullscreen(&mode);
    if (result != PlatformModeResult::Ok && result != PlatformModeResult::NoWindow) {
        // Any refresh rate rather than none.
        mode.refreshRate = 0;
        result = m_window->enterFullscreen(&mode);
    }
    switch (result) {
    case PlatformModeResult::Ok: {
        m_currentParams.fullScreen = true;
        PlatformDisplayMode now;
        // The display-changed event is pushed only when the size or depth really changed, or when
        // the earlier mode was unknown; it comes back through handleMessage, which reconfigures
        // pacing.
        if (platformCurrentDisplayMode(&now) &&
            (!known || now.width != before.width || now.height != before.height || now.colorBits != before.colorBits))
            (void)platformPushDisplayChangedEvent(now.colorBits, now.width, now.height);
        return true;
    }
    case PlatformModeResult::BadMode:
        log().log("Switch to fullscreen: The graphics mode is not supported.", CLog::Error);
        break;
    case PlatformModeResult::Failed:
        log().log("Switch to fullscreen: The display driver failed the specified graphics mode.", CLog::Error);
        break;
    case PlatformModeResult::NoWindow:
        log().log("An unknown error occured while changing to fullscreen.", CLog::Error);
        break;
    }
    return false;
}

void CWindowDevice::restoreDesktopMode() {
    // Nothing is undone when the window is not full screen, so repeated calls do nothing.
    if (!m_window->isFullscreen())
        return;
    PlatformDisplayMode before;
    const bool known = platformCurrentDisplayMode(&before);
    m_window->leaveFullscreen();
    PlatformDisplayMode now;
    if (platformCurrentDisplayMode(&now) &&
        (!known || now.width != before.width || now.height != before.height || now.colorBits != before.colorBits))
        (void)platformPushDisplayChangedEvent(now.colorBits, now.width, now.height);
}

void CWindowDevice::applyWindowStyle() {
    // An adopted host window keeps the style its owner gave it.
    if (isExternalWindow() || !m_window->isOpen())
        return;
    const bool fullScreen = m_currentParams.fullScreen;
    m_window->setBordered(!fullScreen);
    m_window->setResizable(!fullScreen && m_currentParams.resizable);
    m_window->setAlwaysOnTop(fullScreen);
}

void CWindowDevice::placeWindow() {
    // As in applyWindowStyle, an adopted host window is neither sized nor moved.
    if (isExternalWindow() || !m_window->isOpen())
        return;
    const int32_t width = m_currentParams.width;
    const int32_t height = m_currentParams.height;
    if (m_currentParams.fullScreen) {
        // A display in the wanted mode sizes the window itself.
        if (!m_window->isFullscreen()) {
            m_window->setClientSize(width, height);
            m_window->setPosition(0, 0);
        }
        return;
    }
    m_window->setClientSize(width, height);
    PlatformDisplayMode screen;
    // Centred on the current mode: a 1280x720 window on a 1920x1080 screen goes to (320, 180).
    if (platformCurrentDisplayMode(&screen) && screen.width > 0 && screen.height > 0)
        m_window->setPosition((screen.width - width) / 2, (screen.height - height) / 2);
    // Only a windowed device shows the window here, because the full-screen branch returns before
    // this point.
    m_window->show();
}

void CWindowDevice::handlePendingResize() {
    IGraphicsDriver* driver = getVideoDriver();
    // Resize messages only set a flag, and the work waits until run finds the queue empty, so a
    // burst of messages gives a single resize.
    if (!m_resizePending || !driver)
        return;
    int32_t width = 0;
    int32_t height = 0;
    if (m_window->isOpen())
        (void)m_window->clientSize(&width, &height);
    // A client area under 2 pixels on either side is logged and skipped, and the flag is still
    // cleared.
    if (width < 2 || height < 2) {
        log().log(CString("Ignoring resize operation to (") + CString(width) + " " + CString(height) + ")", CLog::Info);
    } else {
        const int32_t clientWidth = width;
        const int32_t clientHeight = height;
        // In full screen, a client size other than the wanted mode is pulled back to it, and the
        // driver is sized to the mode rather than to the reported area.
        if (m_currentParams.fullScreen && (width != m_currentParams.width || height != m_currentParams.height)) {
            placeWindow();
            width = m_currentParams.width;
            height = m_currentParams.height;
        }
        log().log(CString("Resizing window (") + CString(clientWidth) + " " + CString(clientHeight) + ")", CLog::Info);
        driver->onWindowResized(CSizeI(width, height));
        (void)post(new CEventWindowResized(width, height));
    }
    m_resizePending = false;
}

bool CWindowDevice::run() {
    // After destroyWindow every call returns false, which ends the caller's loop.
    if (m_closing)
        return false;
    CClock* clock = getClock();
    // The frame time is taken once per step, so the pacer measures the frame from this point.
    clock->setFrameTime(clock->now());

    if (!isExternalWindow()) {
        PlatformEvent event;
        // A visible window polls, while a hidden or minimized one waits for a message with the
        // limit m_messageWaitLimit; an adopted host window has none of its messages pumped here.
        const bool got = m_visible ? platformPollEvent(&event) : platformWaitEvent(&event, m_messageWaitLimit);
        if (got) {
            if (event.type == PlatformEventType::Quit)
                return false;
            dispatchMessage(event);
            // One message per step: the engine ticks only on a step that finds the queue empty.
            return true;
        }
    }

    handlePendingResize();
    processRaiseRequests();
    const bool foreground = m_appActive;
    // An adopted window counts as visible, since its visibility is not tracked here.
    bool update = isExternalWindow() || m_visible;
    // A background window is drawn on every step, even without an update.
    bool render = update && !foreground;
    // In full screen, or without run-when-inactive, an application in the background neither
    // updates nor draws.
    if (!foreground && (!getRunWhenInactive() || inFullscreen())) {
        update = false;
        render = false;
    }
    // Example: in the background the tick runs every 200 ms with a 200 ms step instead of the
    // foreground's settings.
    const uint32_t interval = foreground ? getMinUpdateInterval() : kBackgroundIntervalMs;
    const uint32_t step = foreground ? getMaxUpdateStep() : kBackgroundIntervalMs;
    // The presents do not hold the frames to the display: the step sleeps
    // until the next frame's turn instead of drawing early.
    const bool paced = update && foreground && !isExternalWindow() && m_pacer.isPacing();
    const uint32_t frameStart = clock->frameTime();
    if (paced) {
        // A step that comes early sleeps for the remaining wait and returns without ticking; the
        // next call to run checks again.
        if (const uint32_t wait = m_pacer.waitBefore(frameStart)) {
            sleepMs(wait, false);
            return true;
        }
    }
    // The pacer counts only steps that drew, so a step that updated without drawing leaves the
    // schedule alone.
    const bool rendered = tick(update, render, interval, step, kMaxLagMs);
    if (paced && rendered)
        m_pacer.frameDrawn(frameStart);

    // With a host window, run never sleeps after the tick.
    if (isExternalWindow())
        return true;
    if (update && foreground) {
        // After a paced frame the next step sleeps until its turn.
        if (getMinUpdateInterval() > 0 && !(paced && rendered))
            sleepMs(1, false);
    } else {
        // A step that is in the background, hidden or not updating sleeps 20 ms, so the loop does
        // not spin.
        sleepMs(20, false);
    }
    return true;
}

bool CWindowDevice::presentImage(const CPixelImage* image, void* window, const CRectI* sourceRect) {
    if (!image || !image->data() || !m_window->isOpen())
        return false;
    // Only this device's own window can be the target; a null window means it.
    if (window && window != m_window->handle())
        return false;
    // Without a rectangle, null is passed and the zero-filled array goes unused.
    const int32_t source[4] = {sourceRect ? sourceRect->left : 0, sourceRect ? sourceRect->top : 0,
                               sourceRect ? sourceRect->right : 0, sourceRect ? sourceRect->bottom : 0};
    return m_window->presentPixels(image->data(), int32_t(image->width()), int32_t(image->height()),
                                   int32_t(image->pitch()), int32_t(image->bitsPerPixel()), image->redMask(),
                                   image->greenMask(), image->blueMask(), sourceRect ? source : nullptr);
}

void CWindowDevice::sleepMs(uint32_t ms, bool pauseClock) {
    CClock* clock = getClock();
    // The clock stops only when pauseClock is set and the clock is running; a clock that is
    // already paused stays paused and is not resumed.
    if (pauseClock && !clock->isPaused()) {
        clock->pause();
        sleepMilliseconds(ms);
        clock->resume();
        return;
    }
    sleepMilliseconds(ms);
}

void CWindowDevice::dispatchMessage(const PlatformEvent& event) {
    // Messages with window id 0 belong to no window and go to this device.
    if (event.windowId != 0 && event.windowId != getWindowId()) {
        // Another device's window; messages for windows nobody owns any
        // more are dropped.
        if (CWindowDevice* owner = findDevice(event.windowId))
            owner->handleMessage(event);
        return;
    }
    handleMessage(event);
}

void CWindowDevice::handleMessage(const PlatformEvent& event) {
    // The system may have ended the capture (another window took it).
    if (m_captureCount > 0 && !m_window->mouseCaptured())
        m_captureCount = 0;

    switch (event.type) {
    case PlatformEventType::WindowClose:
        log().log("SC_CLOSE command received", CLog::Info);
        // A listener that handles the request keeps the window open.
        if (!post(new CEventSystemFlowCloseRequest))
            destroyWindow();
        break;
    case PlatformEventType::WindowMinimized:
        // A minimized window stops updating and drawing until a show, restore, maximize or resize
        // message sets the flags again.
        m_visible = false;
        m_appActive = false;
        break;
    case PlatformEventType::WindowShown:
    case PlatformEventType::WindowRestored:
    case PlatformEventType::WindowMaximized:
    case PlatformEventType::WindowResized:
        m_visible = true;
        m_appActive = true;
        // Each of these messages schedules a resize check, which run handles once after the queue
        // drains.
        m_resizePending = true;
        break;
    case PlatformEventType::WindowExposed:
        // The tick does not draw a background window; this one asks.
        if (!inFullscreen() && getVideoDriver() && !m_appActive)
            (void)post(new CEventRender);
        break;
    case PlatformEventType::WindowFocusGained:
        handleFocus(true);
        break;
    case PlatformEventType::WindowFocusLost:
        handleFocus(false);
        break;
    case PlatformEventType::DisplayChanged:
        // The display's refresh rate may have changed with its mode.
        configurePacing();
        (void)post(new CEventDisplayChanged(event.value, event.x, event.y));
        break;
    case PlatformEventType::KeyDown:
        handleKeyDown(event);
        break;
    case PlatformEventType::KeyUp:
        handleKeyUp(event);
        break;
    case PlatformEventType::Text:
        // Text an input method typed without keys of its own.
        for (char16_t c : utf8ToUtf16(event.text))
            (void)post(new CEventKeyDown(c, 0));
        break;
    case PlatformEventType::MouseMove:
        // Moves are dropped while m_visible is false, that is, after a minimize.
        if (m_visible)
            (void)post(new CEventMouseMove(event.x, event.y));
        break;
    case PlatformEventType::MouseButtonDown:
        handleMouseButton(event, true);
        break;
    case PlatformEventType::MouseButtonUp:
        handleMouseButton(event, false);
        break;
    case PlatformEventType::MouseWheel:
        // Wheel events are posted only while isActive() holds.
        if (isActive())
            (void)post(new CEventMouseWheel(event.x, event.y, event.wheel));
        break;
    case PlatformEventType::Wake:
        // The instance guard's wake callback pushes this message; the raise itself runs here, on
        // the thread that pumps messages.
        processRaiseRequests();
        break;
    case PlatformEventType::None:
    case PlatformEventType::Quit:
    case PlatformEventType::WindowHidden:
    case PlatformEventType::Other:
        break;
    }
}

void CWindowDevice::handleFocus(bool gained) {
    if (gained) {
        // The application comes forward, then its window.
        m_appActive = true;
        (void)post(new CEventApplicationActivate(true));
        log().log("Application activated.", CLog::Info);
        (void)post(new CEventWindowActivate(true));
        return;
    }
    (void)post(new CEventWindowActivate(false));
    // Application deactivation is posted once, on the first focus loss while active, whereas
    // window deactivation is posted on every loss.
    if (m_appActive) {
        m_appActive = false;
        (void)post(new CEventApplicationActivate(false));
        log().log("Application deactivated.", CLog::Info);
    }
}

void CWindowDevice::handleKeyDown(const PlatformEvent& event) {
    const uint32_t modifiers = event.modifiers;
    // Apart from that Alt+Return key-down, every system key is swallowed, and handleKeyUp swallows
    // its release as well.
    if (isSystemKey(event.keyCode, modifiers)) {
        // Alt+Return, once per press.
        if (event.keyCode == CEventKey::KeyReturn && !event.repeat && (modifiers & PlatformModAlt))
            (void)post(new CEventKeyDown(CEventKey::KeyReturn, CEventKey::KeyReturn, false, false, true));
        return;
    }
    // Kept for handleKeyUp; key codes outside 0..255 keep no character, and their key-up reports
    // 0.
    m_keyModifiers = modifiers;
    if (event.keyCode >= 0 && event.keyCode < 256)
        m_keyCharacters[event.keyCode] = event.character;
    const bool shift = (modifiers & PlatformModShift) != 0;
    const bool control = (modifiers & PlatformModControl) != 0;
    const bool alt = (modifiers & PlatformModAlt) != 0;
    (void)post(new CEventKeyDown(int32_t(event.character), event.keyCode, shift, control, alt));
    // An input method may type more than one character with one key.
    for (char16_t c : charactersAfterFirst(event.text))
        (void)post(new CEventKeyDown(c, 0, shift, control, alt));
}

void CWindowDevice::handleKeyUp(const PlatformEvent& event) {
    // System keys post no key-up, matching the key-down that was swallowed.
    if (isSystemKey(event.keyCode, event.modifiers))
        return;
    // The character and modifiers as the last key-down left the keyboard.
    const uint32_t character = event.keyCode >= 0 && event.keyCode < 256 ? m_keyCharacters[event.keyCode] & 0xFFFF : 0;
    (void)post(new CEventKeyUp(int32_t(character), event.keyCode, (m_keyModifiers & PlatformModShift) != 0,
                               (m_keyModifiers & PlatformModControl) != 0, (m_keyModifiers & PlatformModAlt) != 0));
}

void CWindowDevice::handleMouseButton(const PlatformEvent& event, bool down) {
    CEvent* posted = nullptr;
    switch (event.button) {
    case PlatformMouseButton::Left:
        posted = down ? static_cast<CEvent*>(new CEventMouseLeftDown(event.x, event.y))
                      : static_cast<CEvent*>(new CEventMouseLeftUp(event.x, event.y));
        break;
    case PlatformMouseButton::Right:
        posted = down ? static_cast<CEvent*>(new CEventMouseRightDown(event.x, event.y))
                      : static_cast<CEvent*>(new CEventMouseRightUp(event.x, event.y));
        break;
    case PlatformMouseButton::Middle:
        posted = down ? static_cast<CEvent*>(new CEventMouseMiddleDown(event.x, event.y))
                      : static_cast<CEvent*>(new CEventMouseMiddleUp(event.x, event.y));
        break;
    // Other buttons post nothing and leave the capture count alone.
    case PlatformMouseButton::None:
    case PlatformMouseButton::Other:
        return;
    }
    // The capture is taken with the first button and released with the
    // last, so a drag outside the window still reports its release.
    if (down) {
        // Example: left then right pressed gives a count of 2, and the capture ends only after
        // both are released; a release without a press clamps the count at 0.
        ++m_captureCount;
        m_window->captureMouse(true);
    } else if (--m_captureCount < 1) {
        m_captureCount = 0;
        m_window->captureMouse(false);
    }
    (void)post(posted);
}

bool CWindowDevice::post(CEvent* event) {
    // post takes ownership of the caller's new event and releases it after posting, whether or not
    // a listener handled it.
    const bool handled = postEvent(event);
    event->release();
    return handled;
}

void CWindowDevice::destroyWindow() {
    // A second call does nothing, so closeDevice after a close message posts no second destroyed
    // event.
    if (!m_window->isOpen())
        return;
    log().log("The window is closed", CLog::Info);
    (void)post(new CEventWindowDestroyed);
    // Set before the window goes, so the next run returns false.
    m_closing = true;
    if (m_cursor)
        m_cursor->detachWindow();
    unregisterDevice(this);
    m_window->destroy();
}

void CWindowDevice::closeDevice() {
    CEngine::closeDevice();
    destroyWindow();
}

void CWindowDevice::setWindowTitle(const CStringW& title) { m_window->setTitle(utf8(title)); }

bool CWindowDevice::isMinimized() const { return m_window->isMinimized(); }

void CWindowDevice::hideWindow() { m_window->hide(); }

void CWindowDevice::raiseWindow() {
    if (!m_window->isOpen())
        return;
    if (m_window->isMinimized())
        m_window->restore();
    m_window->show();
    m_window->raise();
}

bool CWindowDevice::applyGammaRamp(float red, float green, float blue, float brightness, float contrast) {
    uint16_t ramps[3][256];
    // One 256-entry ramp per channel, each built with the same brightness and contrast.
    buildGammaRamp(ramps[0], red, brightness, contrast);
    buildGammaRamp(ramps[1], green, brightness, contrast);
    buildGammaRamp(ramps[2], blue, brightness, contrast);
    return m_window->setGammaRamp(ramps[0], ramps[1], ramps[2]);
}

bool CWindowDevice::readGammaRamp(float& red, float& green, float& blue, float& brightness, float& contrast) {
    // Brightness and contrast always read 0 and only the per-channel gamma is estimated; on
    // failure the colour values are left as they were.
    brightness = 0.0f;
    contrast = 0.0f;
    uint16_t ramps[3][256];
    if (!m_window->gammaRamp(ramps[0], ramps[1], ramps[2]))
        return false;
    red = estimateGammaFromRamp(ramps[0]);
    green = estimateGammaFromRamp(ramps[1]);
    blue = estimateGammaFromRamp(ramps[2]);
    return true;
}

bool CWindowDevice::openUrl(const CStringW& url) {
    std::string error;
    // On failure the URL is logged as a warning; the platform's error text is not logged.
    if (platformOpenUrl(utf8(url), &error))
        return true;
    log().log(CStringW(u"Unable to open URL: ") + url, CLog::Warning);
    return false;
}

void CWindowDevice::attachInstanceGuard(CSingleInstanceGuard* guard) {
    // The callbacks on the previous guard are cleared first, so it no longer calls into this
    // device.
    if (m_instanceGuard) {
        m_instanceGuard->setWakeCallback(nullptr);
        m_instanceGuard->storeWindow(nullptr);
    }
    m_instanceGuard = guard;
    if (!guard)
        return;
    // The raise callback captures this device, and the destructor detaches the guard before the
    // device goes.
    guard->storeWindow([this] { raiseWindow(); });
    // The watcher's thread only wakes the loop; raising happens here.
    guard->setWakeCallback([] { (void)platformPushWakeEvent(); });
}

void CWindowDevice::processRaiseRequests() {
    // Requests queued by the guard are handled here, both from run and from wake messages.
    if (m_instanceGuard)
        (void)m_instanceGuard->processRaiseRequests();
}

CEngine* createWindowDevice(const CEngineCreationParams& params) {
    CWindowDevice* device = new CWindowDevice(params);
    // A device is kept when it has a driver, or for the null driver whatever the result.
    if (device->getVideoDriver() || params.driverType == CEngineCreationParams::DriverNull) {
        setEngineInstance(device);
        return device;
    }
    // A device without a driver is closed, stepped once by run and released; the caller gets null,
    // and no engine instance is set.
    device->closeDevice();
    (void)device->run();
    device->release();
    return nullptr;
}

void registerWindowDevice() { setEngineFactory(&createWindowDevice); }
