// The Windows side of the platform layer: window messages as Windows sends
// them, display modes, cursor images, the version description, registry and
// folders, and the instance lock and crash dumps across processes.

#include "engine/platform/CPlatformCursorImage.h"
#include "engine/platform/CPlatformInstanceLock.h"
#include "engine/platform/CPlatformProcess.h"
#include "engine/platform/CPlatformWindow.h"
#include "engine/platform/PlatformSystem.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/PlatformWindowsInfo.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Copies the path's UTF-8 bytes into a plain std::string, the form the platform functions here
// take for names, so that non-ASCII file names reach them as UTF-8.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A hidden window (a shown one takes seconds to close under some X servers)
// with an empty queue, and its handle, so that messages can be sent to it
// as Windows would.
class Win32WindowTest : public ::testing::Test {
protected:
    // Events and video are set up before the window is made. The title carries the process id so
    // that FindWindowW, which searches by class and title, finds this process's window even when
    // other test processes have one open.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platformEventsInit());
        ASSERT_TRUE(platformVideoInit(&error)) << error;
        PlatformWindowParams params;
        params.title = "win32 test " + std::to_string(GetCurrentProcessId());
        params.width = 200;
        params.height = 100;
        params.shown = false;
        params.openGL = false;
        ASSERT_TRUE(m_window.create(params, &error)) << error;
        // The title is widened byte by byte, which gives the right wide text only because the
        // title is ASCII.
        m_handle = FindWindowW(L"BrindlemoorWindow", std::wstring(params.title.begin(), params.title.end()).c_str());
        ASSERT_NE(m_handle, nullptr);
        // Drops whatever the window's creation queued, so that each test sees only the events its
        // own messages cause.
        platformFlushEvents();
    }

    // Destroying and then flushing leaves the queue empty for the next test, including the events
    // the destruction itself queues.
    void TearDown() override {
        m_window.destroy();
        platformFlushEvents();
    }

    // Drains the queue through platformPollEvent, which is where posted messages get pumped and
    // dispatched. Events of type Other are skipped because no test checks them, so the counts
    // below cover only the kinds a test names.
    std::vector<PlatformEvent> events() {
        std::vector<PlatformEvent> all;
        PlatformEvent event;
        while (platformPollEvent(&event))
            if (event.type != PlatformEventType::Other)
                all.push_back(event);
        return all;
    }

    CPlatformWindow m_window;
    HWND m_handle = nullptr;
};

TEST_F(Win32WindowTest, KeyMessagesCarryTheCharactersTranslatedBehindThem) {
    // The high bit (0x80) of a key's byte marks it as held; Shift is set so that the translation
    // yields an upper-case character and the event's modifiers read Shift.
    BYTE keys[256] = {};
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    // The pump's TranslateMessage puts the character right behind the key.
    PostMessageW(m_handle, WM_KEYDOWN, 'A', 0x001E0001);
    // Polling here, before the key-up is posted, lets the character that translation puts behind
    // the key-down be folded into the key-down event, so three events come out of four messages.
    std::vector<PlatformEvent> got = events();
    // Bits 31 and 30 set in 0xC01E0001 mark a release of a key that was down.
    PostMessageW(m_handle, WM_KEYUP, 'A', LPARAM(0xC01E0001));
    // A character with no key before it: typed through an input method.
    PostMessageW(m_handle, WM_CHAR, 0x00E9, 1);
    for (const PlatformEvent& event : events())
        got.push_back(event);
    // Shift is cleared before the assertions, since a failing ASSERT returns at once and would
    // otherwise leave it held for later tests.
    keys[VK_SHIFT] = keys[VK_LSHIFT] = 0;
    SetKeyboardState(keys);

    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, PlatformEventType::KeyDown);
    EXPECT_EQ(got[0].keyCode, 'A');
    EXPECT_EQ(got[0].character, uint32_t('A'));
    EXPECT_STREQ(got[0].text, "A");
    EXPECT_EQ(got[0].modifiers, PlatformModShift);
    EXPECT_FALSE(got[0].repeat);
    EXPECT_EQ(got[1].type, PlatformEventType::KeyUp);
    EXPECT_EQ(got[2].type, PlatformEventType::Text);
    // The lone WM_CHAR of 0x00E9 arrives as a Text event carrying that character's two-byte UTF-8
    // encoding.
    EXPECT_STREQ(got[2].text, "\xC3\xA9");
}

TEST_F(Win32WindowTest, AltEnterAndRepeatsComeAsSystemKeys) {
    BYTE keys[256] = {};
    // Alt is held in the keyboard state so that the modifiers read Alt.
    keys[VK_MENU] = keys[VK_LMENU] = 0x80;
    ASSERT_TRUE(SetKeyboardState(keys));
    // 0x201C0001 sets bit 29, the context code Windows sets while Alt is down, with scan code
    // 0x1C; 0x601C0001 below adds bit 30, which marks the key as already down, so the second event
    // is a repeat.
    PostMessageW(m_handle, WM_SYSKEYDOWN, VK_RETURN, 0x201C0001);
    PostMessageW(m_handle, WM_SYSKEYDOWN, VK_RETURN, 0x601C0001); // held: repeated
    std::vector<PlatformEvent> got = events();
    keys[VK_MENU] = keys[VK_LMENU] = 0;
    SetKeyboardState(keys);

    ASSERT_EQ(got.size(), 2u);
    for (const PlatformEvent& event : got) {
        EXPECT_EQ(event.type, PlatformEventType::KeyDown);
        EXPECT_EQ(event.keyCode, VK_RETURN);
        // The character is 13, the carriage return that the Return key translates to.
        EXPECT_EQ(event.character, 13u);
        EXPECT_EQ(event.modifiers, PlatformModAlt);
    }
    EXPECT_FALSE(got[0].repeat);
    EXPECT_TRUE(got[1].repeat);
}

TEST_F(Win32WindowTest, MouseMessagesBecomeClientPositionsAndNotches) {
    PostMessageW(m_handle, WM_MOUSEMOVE, 0, MAKELPARAM(12, 34));
    PostMessageW(m_handle, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 6));
    // XBUTTON1 has no button of its own in the platform's set, so it comes out as Other.
    PostMessageW(m_handle, WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON1), MAKELPARAM(7, 8));
    // The wheel reports the pointer on the screen; a notch towards the user is -1.
    POINT screen{40, 50};
    ClientToScreen(m_handle, &screen);
    // int16_t then WORD puts -120 into the high word as 0xFF88, the way Windows packs a signed
    // wheel delta; one full WHEEL_DELTA is one notch, so this gives -1.0 and the next message's 60
    // gives 0.5.
    PostMessageW(m_handle, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(int16_t(-WHEEL_DELTA))), MAKELPARAM(screen.x, screen.y));
    PostMessageW(m_handle, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(WHEEL_DELTA / 2)), MAKELPARAM(screen.x, screen.y));
    std::vector<PlatformEvent> got = events();

    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].type, PlatformEventType::MouseMove);
    EXPECT_EQ(got[0].x, 12);
    EXPECT_EQ(got[0].y, 34);
    EXPECT_EQ(got[1].type, PlatformEventType::MouseButtonDown);
    EXPECT_EQ(got[1].button, PlatformMouseButton::Right);
    EXPECT_EQ(got[2].type, PlatformEventType::MouseButtonUp);
    EXPECT_EQ(got[2].button, PlatformMouseButton::Other);
    EXPECT_EQ(got[3].type, PlatformEventType::MouseWheel);
    EXPECT_FLOAT_EQ(got[3].wheel, -1.0f);
    // The wheel position is turned from screen back into client coordinates, returning the 40, 50
    // that ClientToScreen started from.
    EXPECT_EQ(got[3].x, 40);
    EXPECT_EQ(got[3].y, 50);
    EXPECT_FLOAT_EQ(got[4].wheel, 0.5f);
}

TEST_F(Win32WindowTest, WindowMessagesBecomeWindowEvents) {
    PostMessageW(m_handle, WM_SETFOCUS, 0, 0);
    PostMessageW(m_handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    PostMessageW(m_handle, WM_SIZE, SIZE_MINIMIZED, 0);
    // A restore after a minimise is reported as WindowRestored rather than as a second resize,
    // even with the same size as before.
    PostMessageW(m_handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(300, 200));
    PostMessageW(m_handle, WM_KILLFOCUS, 0, 0);
    PostMessageW(m_handle, WM_DISPLAYCHANGE, 16, MAKELPARAM(800, 600));
    std::vector<PlatformEvent> got = events();

    const PlatformEventType expected[] = {
        PlatformEventType::WindowFocusGained, PlatformEventType::WindowResized,   PlatformEventType::WindowMinimized,
        PlatformEventType::WindowRestored,    PlatformEventType::WindowFocusLost, PlatformEventType::DisplayChanged,
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, expected[i]) << i;
        EXPECT_EQ(got[i].windowId, m_window.id()) << i;
    }
    EXPECT_EQ(got[1].x, 300);
    EXPECT_EQ(got[1].y, 200);
    // WM_DISPLAYCHANGE carries the colour depth (16) in wParam and the new size in lParam; the
    // event puts them in value, x and y.
    EXPECT_EQ(got[5].value, 16);
    EXPECT_EQ(got[5].x, 800);
    EXPECT_EQ(got[5].y, 600);
}

TEST_F(Win32WindowTest, ClosingIsAskedAndLeftToTheOwner) {
    // Alt+F4 and the system menu's close come as WM_CLOSE through the default
    // handling; the window stays until its owner destroys it.
    EXPECT_EQ(SendMessageW(m_handle, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
    std::vector<PlatformEvent> got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, PlatformEventType::WindowClose);
    // The close request only produces an event; the window and its handle stay valid.
    EXPECT_TRUE(IsWindow(m_handle));
    EXPECT_TRUE(m_window.isOpen());
}

TEST_F(Win32WindowTest, ScreenSaverAndMonitorSleepAreBlocked) {
    // A zero result means the window procedure took both commands itself rather than passing them
    // to the default handling.
    EXPECT_EQ(SendMessageW(m_handle, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_EQ(SendMessageW(m_handle, WM_SYSCOMMAND, SC_MONITORPOWER, 2), 0);
}

TEST_F(Win32WindowTest, AFullScreenWindowCannotBeMovedOrSizedAndIsAllClientArea) {
    ASSERT_EQ(m_window.enterFullscreen(nullptr), PlatformModeResult::Ok);
    EXPECT_TRUE(m_window.isFullscreen());
    // In full screen every point hit-tests as client area, so no border or caption can be grabbed;
    // each system command below is expected to return 1, one result for all four commands.
    EXPECT_EQ(SendMessageW(m_handle, WM_NCHITTEST, 0, MAKELPARAM(0, 0)), HTCLIENT);
    for (WPARAM command : {SC_MOVE, SC_SIZE, SC_MAXIMIZE, SC_KEYMENU}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(SendMessageW(m_handle, WM_SYSCOMMAND, command, 0), 1);
    }
    PlatformDisplayMode screen;
    ASSERT_TRUE(platformCurrentDisplayMode(&screen));
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(m_window.clientSize(&width, &height));
    // The client area covers the whole current display mode.
    EXPECT_EQ(width, screen.width);
    EXPECT_EQ(height, screen.height);

    m_window.leaveFullscreen();
    EXPECT_FALSE(m_window.isFullscreen());
    ASSERT_TRUE(m_window.clientSize(&width, &height));
    // Leaving full screen gives back the 200 by 100 client size from SetUp, and the hit test at
    // (0, 0) no longer reports client area.
    EXPECT_EQ(width, 200);
    EXPECT_EQ(height, 100);
    EXPECT_NE(SendMessageW(m_handle, WM_NCHITTEST, 0, MAKELPARAM(0, 0)), HTCLIENT);
}

// A full screen in a mode of its own hands the desktop its mode while the
// player is in another program and takes its own again on return.
TEST_F(Win32WindowTest, AFullScreenModeIsLentToTheDesktopWhileInactive) {
    PlatformDisplayMode desktop;
    ASSERT_TRUE(platformCurrentDisplayMode(&desktop));
    const std::vector<PlatformDisplayMode> modes = platformDisplayModes();
    // Any mode differing from the desktop in width, height or colour depth will do; a display that
    // offers one mode only fails the test here.
    const auto other = std::find_if(modes.begin(), modes.end(), [&](const PlatformDisplayMode& mode) {
        return mode.width != desktop.width || mode.height != desktop.height || mode.colorBits != desktop.colorBits;
    });
    ASSERT_NE(other, modes.end()) << "the display offers one mode only";
    const PlatformDisplayMode wanted = *other;
    ASSERT_EQ(m_window.enterFullscreen(&wanted), PlatformModeResult::Ok);
    // EXPECT rather than ASSERT, since an ASSERT cannot be used in a lambda that returns a value.
    const auto current = [] {
        PlatformDisplayMode mode;
        EXPECT_TRUE(platformCurrentDisplayMode(&mode));
        return mode;
    };
    const auto same = [](const PlatformDisplayMode& a, const PlatformDisplayMode& b) {
        return a.width == b.width && a.height == b.height && a.colorBits == b.colorBits;
    };
    EXPECT_TRUE(same(current(), wanted));

    // WM_ACTIVATEAPP with FALSE is what Windows sends when another program takes over; sent
    // directly, it reaches the window procedure at once.
    SendMessageW(m_handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(same(current(), desktop));
    // A second deactivation changes nothing.
    SendMessageW(m_handle, WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_TRUE(same(current(), desktop));
    SendMessageW(m_handle, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(same(current(), wanted));

    // Leaving full screen while inactive keeps the desktop's mode.
    SendMessageW(m_handle, WM_ACTIVATEAPP, FALSE, 0);
    m_window.leaveFullscreen();
    SendMessageW(m_handle, WM_ACTIVATEAPP, TRUE, 0);
    EXPECT_TRUE(same(current(), desktop));
}

TEST_F(Win32WindowTest, DisplayModesListTheCurrentOne) {
    const std::vector<PlatformDisplayMode> modes = platformDisplayModes();
    PlatformDisplayMode current;
    PlatformDisplayMode desktop;
    ASSERT_TRUE(platformCurrentDisplayMode(&current));
    ASSERT_TRUE(platformDesktopDisplayMode(&desktop));
    EXPECT_GT(current.width, 0);
    EXPECT_GT(current.colorBits, 0);
    // Without a full-screen window, the desktop mode and the current mode have the same width.
    EXPECT_EQ(desktop.width, current.width);
    bool listed = false;
    for (const PlatformDisplayMode& mode : modes)
        listed = listed || (mode.width == current.width && mode.height == current.height);
    EXPECT_TRUE(listed) << modes.size() << " modes";
    // A size the display does not offer is refused without a change.
    PlatformDisplayMode odd{123, 45, 32, 0};
    EXPECT_EQ(m_window.enterFullscreen(&odd), PlatformModeResult::BadMode);
    EXPECT_FALSE(m_window.isFullscreen());
}

TEST_F(Win32WindowTest, ACursorImageIsUsedOverTheClientAreaUntilItGoes) {
    // The lParam Windows sends with WM_SETCURSOR: the hit-test code in the low word and the
    // message that caused it in the high word.
    const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    const uint32_t pixels[4] = {0xFFFF0000, 0x00000000, 0x8000FF00, 0xFF0000FF};
    std::string error;
    {
        // A 2 by 2 image with its hot spot at (1, 1); the image lives only until the end of this
        // block.
        std::unique_ptr<CPlatformCursorImage> image = CPlatformCursorImage::create(pixels, 2, 2, 1, 1, &error);
        ASSERT_NE(image, nullptr) << error;
        image->use();
        SendMessageW(m_handle, WM_SETCURSOR, WPARAM(m_handle), overClient);
        EXPECT_NE(GetCursor(), arrow);
        EXPECT_NE(GetCursor(), nullptr);
    }
    // Once the image is destroyed, the same message gives the standard arrow back.
    SendMessageW(m_handle, WM_SETCURSOR, WPARAM(m_handle), overClient);
    EXPECT_EQ(GetCursor(), arrow);

    const struct {
        const char* what;
        int32_t width, height, hotX, hotY;
    } bad[] = {{"empty", 0, 2, 0, 0}, {"hot spot outside", 2, 2, 2, 0}, {"negative hot spot", 2, 2, 0, -1}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CPlatformCursorImage::create(pixels, c.width, c.height, c.hotX, c.hotY, &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(Win32WindowTest, TheClipboardHoldsUnicodeText) {
    // Text with multibyte UTF-8 characters, so the round trip checks the conversion to and from
    // the clipboard's Unicode form.
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC 12";
    ASSERT_TRUE(platformSetClipboardText(text));
    std::string back;
    ASSERT_TRUE(platformClipboardText(&back));
    EXPECT_EQ(back, text);
}

// The windows that the system was asked to hide, by a hook on the messages
// the windows of this thread are sent.
std::vector<HWND>& hiddenWindows() {
    // Function-local static so that the hook procedure, a plain callback with no context pointer,
    // can reach it.
    static std::vector<HWND> windows;
    return windows;
}

// A WH_CALLWNDPROC hook sees each message sent to a window of the hooked thread before the window
// procedure does; it records every window told through WM_WINDOWPOSCHANGING to hide, and always
// passes the call on down the chain.
LRESULT CALLBACK recordHiding(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && message->message == WM_WINDOWPOSCHANGING &&
        (reinterpret_cast<const WINDOWPOS*>(message->lParam)->flags & SWP_HIDEWINDOW))
        hiddenWindows().push_back(message->hwnd);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A shown window leaves the screen at once when it is destroyed, without the
// hiding step DestroyWindow runs on a visible window: wine's X11 driver waits
// there for a window manager to confirm the window, two seconds on an X
// server without one, the window still in sight.
TEST(Win32WindowDestroy, AShownWindowIsDestroyedWithoutAHidingStep) {
    std::string error;
    ASSERT_TRUE(platformEventsInit());
    ASSERT_TRUE(platformVideoInit(&error)) << error;
    // Both a framed and a borderless window are checked, since the two are styled differently.
    for (bool bordered : {true, false}) {
        SCOPED_TRACE(bordered ? "framed" : "borderless");
        CPlatformWindow window;
        PlatformWindowParams params;
        params.title = "shown test window";
        params.width = 200;
        params.height = 100;
        params.bordered = bordered;
        params.shown = true;
        params.openGL = false;
        ASSERT_TRUE(window.create(params, &error)) << error;
        auto* handle = static_cast<HWND>(window.handle());
        ASSERT_TRUE(IsWindowVisible(handle));
        // The record is cleared and the hook set only around destroy(), so that only the messages
        // the destruction sends are counted.
        hiddenWindows().clear();
        HHOOK hook = SetWindowsHookExW(WH_CALLWNDPROC, &recordHiding, nullptr, GetCurrentThreadId());
        ASSERT_NE(hook, nullptr);
        window.destroy();
        UnhookWindowsHookEx(hook);
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_EQ(std::count(hiddenWindows().begin(), hiddenWindows().end(), handle), 0);
        platformFlushEvents();
    }
}

TEST(Win32System, VersionDescriptions) {
    using V = PlatformWindowsVersion;
    // Builds a version with the given numbers and product type, every other field left at its
    // default; each case then sets only the fields it exercises.
    auto nt = [](uint32_t major, uint32_t minor, uint32_t build, V::ProductType type = V::ProductType::Workstation) {
        V v;
        v.major = major;
        v.minor = minor;
        v.build = build;
        v.productType = type;
        return v;
    };
    V seven = nt(6, 1, 7601);
    seven.servicePack = "Service Pack 1";
    seven.productInfo = 3;
    V server2008 = nt(6, 0, 6002, V::ProductType::Server);
    V xpHome = nt(5, 1, 2600);
    xpHome.suiteMask = VER_SUITE_PERSONAL;
    xpHome.servicePack = "Service Pack 3";
    V datacenter = nt(5, 2, 3790, V::ProductType::Server);
    datacenter.suiteMask = VER_SUITE_DATACENTER;
    V nt4 = nt(4, 0, 1381);
    nt4.extended = false;
    nt4.registryProductType = "lanmannt";
    nt4.servicePack = "Service Pack 6";
    V ninetyEight = nt(4, 10, 2222);
    ninetyEight.platform = V::Platform::Windows9x;
    // A 9x service-pack text with spaces around it; the expected description reads SE.
    ninetyEight.servicePack = " A ";
    V ten = nt(10, 0, 19045);
    // 10 and 11 both report 10.0 and differ only in their build numbers.
    V eleven = nt(10, 0, 22631);
    eleven.productInfo = 48;

    const struct {
        const char* what;
        V version;
        const char* text;
    } cases[] = {
        {"7 home premium", seven, "Microsoft Windows 7 Home Premium Edition Service Pack 1 (Build 7601)"},
        {"2008 server", server2008, "Microsoft Windows Server 2008  (Build 6002)"},
        {"xp home", xpHome, "Microsoft Windows XP Personal Service Pack 3 (Build 2600)"},
        {"2003 datacenter", datacenter, "DataCenter Server  (Build 3790)"},
        {"nt4 by registry", nt4, "Microsoft Windows NT Server version 4.0 Service Pack 6 (Build 1381)"},
        {"98 second edition", ninetyEight, "Microsoft Windows 98 SE "},
        {"10", ten, "Microsoft Windows 10 Professional  (Build 19045)"},
        {"11", eleven, "Microsoft Windows 11 Professional  (Build 22631)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platformDescribeWindowsVersion(c.version), c.text);
    }
}

TEST(Win32System, TheRunningSystemDescribesItself) {
    // rfind with a start of 0 only matches at the front, so this is a prefix check.
    EXPECT_EQ(platformOsDescription().rfind("Microsoft Windows", 0), 0u) << platformOsDescription();
    uint64_t total = 0;
    uint64_t available = 0;
    ASSERT_TRUE(platformMemoryStatus(&total, &available));
    EXPECT_GT(total, 0u);
    EXPECT_LE(available, total);
    const std::string path = platformExecutablePath();
    EXPECT_EQ(path.substr(path.size() - 4), ".exe");
    // The executable path comes back as UTF-8, so it is read through u8path.
    EXPECT_TRUE(fs::exists(fs::u8path(path)));
    // The registry value may be missing on a virtual machine; when present it is a speed.
    uint32_t mhz = 0;
    if (platformCpuMhz(&mhz)) {
        EXPECT_GT(mhz, 0u);
    }
    // A key that does not exist gives false; mhz serves only as a place for the output.
    EXPECT_FALSE(platformRegistryNumber(PlatformRegistryRoot::LocalMachine, "SOFTWARE\\No Such Key", "x", &mhz));
}

TEST(Win32System, ApplicationDataFoldersExistAndAFileWithAnyNameOpens) {
    for (bool allUsers : {false, true}) {
        const std::string folder = platformApplicationDataFolder(allUsers);
        ASSERT_FALSE(folder.empty());
        // Neither folder ends with a backslash.
        EXPECT_NE(folder.back(), '\\');
        EXPECT_TRUE(fs::is_directory(fs::u8path(folder))) << folder;
    }
    // The process id in the folder name keeps concurrent runs apart.
    const fs::path dir = fs::temp_directory_path() / ("bm-win32-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    // A file name with non-ASCII characters, passed as UTF-8, checks that platformOpenFile opens
    // it under that name; a size of 2 shows that "ok" was written to it.
    const std::string name = utf8(dir / fs::u8path("\xE2\x82\xAC-\xC3\xA9t\xC3\xA9.txt"));
    std::FILE* file = platformOpenFile(name, "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(std::fputs("ok", file), 0);
    std::fclose(file);
    EXPECT_EQ(fs::file_size(fs::u8path(name)), 2u);
    EXPECT_TRUE(platformGrantUsersFullAccess(utf8(dir)));
    fs::remove_all(dir);
}

// The single instance across two processes: the first holds the lock, the
// second is refused and raises the first, which then ends; the lock goes
// with it.
TEST(Win32Process, TheInstanceLockIsHeldByOneProcessAndRaisesIt) {
    // Name and folder carry the process id so that no other run can hold the same lock.
    const std::string name = "bm win32 test lock " + std::to_string(GetCurrentProcessId());
    const fs::path dir = fs::temp_directory_path() / ("bm-lock-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    CPlatformProcess holder;
    ASSERT_TRUE(holder.start(BM_WIN32_TEST_HELPER, {"hold-lock", name, dir.string()}, {}));
    // Up to 200 polls of 50 ms, about ten seconds, for the helper to write its ready file after
    // taking the lock.
    for (int i = 0; i < 200 && !fs::exists(dir / "ready"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(dir / "ready"));

    CPlatformInstanceLock second;
    std::string error;
    // While the helper holds the name, acquiring it here is refused and leaves this lock unheld;
    // the raise request that follows makes the helper write "raised" and end with code 0.
    EXPECT_EQ(second.acquire(name, "", &error), PlatformLockResult::HeldElsewhere);
    EXPECT_FALSE(second.isHeld());
    EXPECT_TRUE(CPlatformInstanceLock::sendRaiseRequest(name, ""));
    PlatformExitStatus status;
    ASSERT_TRUE(holder.waitForExit(20000, &status));
    EXPECT_EQ(status.code, 0);
    EXPECT_TRUE(fs::exists(dir / "raised"));

    // Nobody listens once the holder is gone, and the name is free again.
    EXPECT_FALSE(CPlatformInstanceLock::sendRaiseRequest(name, ""));
    EXPECT_EQ(second.acquire(name, "", &error), PlatformLockResult::Acquired) << error;
    // A fresh holder has no requests waiting; after one is sent, takeRaiseRequests reports it.
    EXPECT_TRUE(second.takeRaiseRequests() == false);
    EXPECT_TRUE(CPlatformInstanceLock::sendRaiseRequest(name, ""));
    EXPECT_TRUE(second.takeRaiseRequests());
    // stopWaiting makes waitForRaiseRequests return false instead of blocking, so the call below
    // does not hang.
    second.stopWaiting();
    EXPECT_FALSE(second.waitForRaiseRequests());
    second.release();
    fs::remove_all(dir);
}

TEST(Win32Process, ACrashInAChildWritesAMinidump) {
    const fs::path dir = fs::temp_directory_path() / ("bm-crash-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    // The helper is copied under another name so that the dump it writes is named after that
    // program and sits beside it as crasher.exe.dmp.
    const fs::path program = dir / "crasher.exe";
    fs::copy_file(BM_WIN32_TEST_HELPER, program, fs::copy_options::overwrite_existing);
    CPlatformProcess child;
    CPlatformProcess::Options options;
    options.outputFile = (dir / "output.txt").string();
    ASSERT_TRUE(child.start(program.string(), {"crash"}, options));
    PlatformExitStatus status;
    ASSERT_TRUE(child.waitForExit(60000, &status));
    // The crash is expected to end the child with code 128 + 11.
    EXPECT_EQ(status.code, 128 + 11);
    std::ifstream dump(dir / "crasher.exe.dmp", std::ios::binary);
    char signature[4] = {};
    dump.read(signature, 4);
    // A minidump file begins with the four bytes MDMP.
    EXPECT_EQ(std::string(signature, 4), "MDMP");
    dump.close();
    fs::remove_all(dir);
}

// The test programs end this way once their tests have run (under wine the
// host's exit handlers of the GL and X libraries could outlast the time wine
// gives a process that has ended, and it is then killed): the code and the
// flushed output stay, and no exit handler runs.
TEST(Win32Process, AProcessEndedAtOnceKeepsItsCodeAndFlushedOutput) {
    const fs::path dir = fs::temp_directory_path() / ("bm-end-" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(dir);
    CPlatformProcess child;
    CPlatformProcess::Options options;
    options.outputFile = (dir / "output.txt").string();
    // The helper prints a line, flushes it and ends at once with code 7, so an exit handler it set
    // has no chance to print.
    ASSERT_TRUE(child.start(BM_WIN32_TEST_HELPER, {"end-now", "7"}, options));
    PlatformExitStatus status;
    ASSERT_TRUE(child.waitForExit(60000, &status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 7);
    std::ifstream file(options.outputFile, std::ios::binary);
    const std::string output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The output file holds only the flushed line, written in text mode, so its newline comes out
    // as CR LF, and nothing from the exit handler.
    EXPECT_EQ(output, "flushed\r\n"); // text mode
    file.close();
    fs::remove_all(dir);
}

// What the test programs check as they end: a thread still ending is waited
// for, one that stays is named, and so is each window the process still has,
// message-only ones too.
TEST(Win32Process, ThreadsStillEndingAreWaitedForAndWhatStaysIsNamed) {
    // Threads running before the test are passed to each wait as ones to leave out, so only the
    // two made here count.
    const std::vector<uint32_t> atStart = platformOtherThreads();
    // A manual-reset event, initially unset, that holds the staying thread until it is set.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(release, nullptr);
    auto ending = [](void*) -> DWORD {
        Sleep(300);
        return 0;
    };
    auto staying = [](void* event) -> DWORD {
        WaitForSingleObject(static_cast<HANDLE>(event), INFINITE);
        return 0;
    };
    DWORD stayingId = 0;
    HANDLE first = CreateThread(nullptr, 0, ending, nullptr, 0, nullptr);
    HANDLE second = CreateThread(nullptr, 0, staying, release, 0, &stayingId);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // The ending thread is waited for until it has ended, however long a
    // busy machine takes to end it (the staying one is kept out of this
    // wait); then the staying one is named, at a wait it outlasts.
    std::vector<uint32_t> keptAndStaying = atStart;
    keptAndStaying.push_back(uint32_t(stayingId));
    // The staying thread's id is added to the list left out, so this wait returns empty once the
    // thread that sleeps 300 ms has ended.
    EXPECT_TRUE(platformAwaitOtherThreads(keptAndStaying, 60000).empty());
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    // A wait of 200 ms that the staying thread outlasts, so it is the one entry named, starting
    // "thread <id> " and naming the program it started in.
    const std::vector<std::string> left = platformAwaitOtherThreads(atStart, 200);
    ASSERT_EQ(left.size(), 1u) << testing::PrintToString(left);
    EXPECT_EQ(left[0].rfind("thread " + std::to_string(stayingId) + " ", 0), 0u) << left[0];
    EXPECT_NE(left[0].find("started in test_engine_platform.exe"), std::string::npos) << left[0];

    SetEvent(release);
    // Once the event is set, the staying thread ends too and the wait comes back empty.
    EXPECT_TRUE(platformAwaitOtherThreads(atStart, 60000).empty());
    for (HANDLE handle : {first, second, release})
        CloseHandle(handle);

    const std::vector<std::string> before = platformProcessWindows();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"BrindlemoorLeftAlive";
    // A class left registered earlier in this process, for example by a repeated run of the test,
    // is accepted.
    ASSERT_TRUE(RegisterClassW(&windowClass) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
    HWND hidden = CreateWindowW(windowClass.lpszClassName, L"left", WS_OVERLAPPEDWINDOW, 0, 0, 32, 32, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    // HWND_MESSAGE makes a message-only window; with an empty title it is listed by class alone.
    HWND messages = CreateWindowW(windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(messages, nullptr);
    std::vector<std::string> added;
    // Only the lines not there before are kept, and they are sorted so the comparison does not
    // rest on the order the windows are listed in.
    for (const std::string& line : platformProcessWindows())
        if (std::find(before.begin(), before.end(), line) == before.end())
            added.push_back(line);
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"window of class \"BrindlemoorLeftAlive\"",
                                               "window of class \"BrindlemoorLeftAlive\" titled \"left\""}));
    DestroyWindow(hidden);
    DestroyWindow(messages);
    // With both windows destroyed, the list is back to what it was before they were made.
    EXPECT_EQ(platformProcessWindows(), before);
}

} // namespace
