/*
 * Implements CPlatformWindow on Win32. Each object holds a PlatformWindowState behind a shared
 * pointer with the native handle, its device context, the style flags, the fullscreen bookkeeping
 * and the capture flags, and every method first checks that a handle is there. create makes a
 * hidden window of win32WindowClass and passes the state as creation data, while adopt subclasses
 * a window a host made by binding the state and swapping in win32WindowProcedure; destroy undoes
 * whichever of the two ran. Both paths register the id that events name the window by. Pixels
 * reach the window either through an OpenGL context from createGLContext, which is handed the same
 * shared state, or through presentPixels, which stretches a caller's image over the client area
 * with GDI.
 */
#include "engine/platform/CPlatformWindow.h"

#include "engine/platform/CPlatformWindowContext.h"
#include "engine/platform/PlatformWindow.h"
#include "engine/platform/win32/PlatformWindowState.h"
#include "engine/platform/win32/Win32GL.h"

#include <cstring>
#include <vector>

namespace {

// A borderless window is a bare popup; a bordered one gets caption, system menu and minimize box;
// only a bordered, resizable one also gets the sizing frame and maximize box. The clip flags are
// set in every case, as OpenGL pixel formats on a window need them.
DWORD styleFor(bool bordered, bool resizable, bool shown) {
    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (shown ? WS_VISIBLE : 0);
    if (!bordered)
        return style | WS_POPUP;
    style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    if (resizable)
        style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
    return style;
}

// The outer size of a window of `style` whose client area is width x height.
SIZE frameSize(DWORD style, int32_t width, int32_t height) {
    // AdjustWindowRect grows the rectangle by the borders and caption of `style` (no menu), so the
    // left and top go negative and the difference is the outer size for the asked client size.
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, style, FALSE);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Applies `style` keeping the client size and the client's top-left corner.
void restyle(HWND window, DWORD style) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // The visible bit comes from the window as it is now, not from `style`, so restyling never
    // shows or hides it.
    const DWORD visible = GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongW(window, GWL_STYLE, LONG((style & ~WS_VISIBLE) | visible));
    // The new frame is built around the old client rectangle in screen coordinates, so the client
    // area stays in place while the borders change around it.
    RECT frame{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    AdjustWindowRect(&frame, style, FALSE);
    // SWP_FRAMECHANGED makes the system recompute the non-client area for the new style.
    SetWindowPos(window, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// Takes a shown window off the screen before it is destroyed, without the
// hiding step DestroyWindow would run first: wine's X11 driver makes that
// step wait for a window manager to confirm the window mapped, and with none
// (a bare X server) the window stays on the screen for two seconds. An empty
// region clears its place on the screen at once (the windows below are drawn
// again) on every system; with the visible style then cleared, DestroyWindow
// has nothing left to hide.
void leaveScreenAtOnce(HWND window) {
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    // A hidden window has nothing on the screen to clear.
    if (!(style & WS_VISIBLE))
        return;
    // The system owns the region once it is set.
    if (HRGN nothing = CreateRectRgn(0, 0, 0, 0); nothing && !SetWindowRgn(window, nothing, TRUE))
        DeleteObject(nothing);
    SetWindowLongW(window, GWL_STYLE, style & ~WS_VISIBLE);
}

} // namespace

// The state is allocated per object and shared, so the GL contexts made from this window refer to
// the same state.
CPlatformWindow::CPlatformWindow() : m_state(std::make_shared<PlatformWindowState>()) {}

// Destroying here means an object going out of scope releases its own window, or hands an adopted
// one back to its host.
CPlatformWindow::~CPlatformWindow() { destroy(); }

bool CPlatformWindow::create(const PlatformWindowParams& params, std::string* error) {
    // A state holding a handle is in use, whether made or adopted; destroy has to run before
    // another create.
    if (m_state->window) {
        win32StoreError(error, "the window is open already");
        return false;
    }
    if (!platformVideoReady()) {
        win32StoreError(error, "the video system is not started");
        return false;
    }
    const wchar_t* windowClass = win32WindowClass();
    if (!windowClass) {
        win32StoreError(error, "Can't register window class");
        return false;
    }
    // Sizes of 0 or less become 1, so neither the frame nor the state holds an empty client area.
    const int32_t width = params.width > 0 ? params.width : 1;
    const int32_t height = params.height > 0 ? params.height : 1;
    // Made hidden and shown once set up, so no half-made frame flashes.
    const DWORD style = styleFor(params.bordered, params.resizable, false);
    // The frame is the outer size for the client size, e.g. a 640x480 client with a caption gives
    // a larger frame, and that outer size is what CreateWindowExW takes.
    const SIZE frame = frameSize(style, width, height);
    int x = params.x;
    int y = params.y;
    // Centring uses the primary screen and the outer frame, so the frame, not the client, is
    // centred; a frame larger than the screen gets a negative corner.
    if (params.centred) {
        x = (GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2;
    }
    PlatformWindowState& state = *m_state;
    // The state is filled before CreateWindowExW because the creation messages sent during that
    // call carry its address, so the id and sizes must already be in it.
    state = PlatformWindowState{};
    state.id = win32NextWindowId();
    state.bordered = params.bordered;
    state.resizable = params.resizable;
    state.width = width;
    state.height = height;
    const std::wstring title = win32Widen(params.title);
    HWND window = CreateWindowExW(0, windowClass, title.c_str(), style, x, y, frame.cx, frame.cy, nullptr, nullptr,
                                  win32Instance(), &state);
    // The state is cleared again on failure, so isOpen stays false and the fresh id is never
    // registered.
    if (!window) {
        win32StoreError(error);
        state = PlatformWindowState{};
        return false;
    }
    state.window = window;
    // The device context is kept in the state; pixel formats and GL contexts are set on it.
    state.deviceContext = GetDC(window);
    state.colorBits = params.colorBits;
    state.depthBits = params.depthBits;
    state.stencil = params.stencil;
    // openGL records whether a pixel format could be set; without one the window still works with
    // presentPixels, and createGLContext tries the format again.
    state.openGL =
        params.openGL && state.deviceContext &&
        win32SetPixelFormat(state.deviceContext, params.colorBits, params.depthBits, params.stencil, nullptr);
    // Maps the id to the handle; destroy maps it back to nullptr.
    win32RegisterWindowId(state.id, window);
    if (params.shown)
        ShowWindow(window, SW_SHOWNORMAL);
    return true;
}

bool CPlatformWindow::adopt(void* nativeHandle, std::string* error) {
    if (m_state->window) {
        win32StoreError(error, "the window is open already");
        return false;
    }
    HWND window = static_cast<HWND>(nativeHandle);
    // IsWindow turns away stale handles as well as null.
    if (!window || !IsWindow(window)) {
        win32StoreError(error, "no window handle");
        return false;
    }
    PlatformWindowState& state = *m_state;
    state = PlatformWindowState{};
    state.id = win32NextWindowId();
    state.window = window;
    state.adopted = true;
    state.deviceContext = GetDC(window);
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle always starts at 0,0, so right and bottom are the width and height.
    state.width = client.right;
    state.height = client.bottom;
    // The host's pixel format stands when it has set one.
    state.openGL = state.deviceContext && (GetPixelFormat(state.deviceContext) != 0 ||
                                           win32SetPixelFormat(state.deviceContext, 32, 24, false, nullptr));
    // The state is bound before the procedure is swapped, so the first message
    // win32WindowProcedure gets for this window already finds it.
    win32BindWindow(window, &state);
    // SetWindowLongPtrW answers the host's previous procedure, which destroy puts back. bordered
    // and resizable keep their defaults, and setBordered and setResizable leave adopted windows
    // alone.
    state.adoptedProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&win32WindowProcedure)));
    win32RegisterWindowId(state.id, window);
    return true;
}

void CPlatformWindow::destroy() {
    PlatformWindowState& state = *m_state;
    if (!state.window)
        return;
    // Capture and fullscreen are undone while the handle is still valid; leaveFullscreen may put
    // the desktop's display mode back, which would otherwise outlive the window.
    captureMouse(false);
    if (state.fullscreen)
        leaveFullscreen();
    // From here the id no longer leads to this handle.
    win32RegisterWindowId(state.id, nullptr);
    HWND window = state.window;
    // An adopted window is handed back rather than destroyed: the host's procedure is restored,
    // the state unbound, and only the device context this object took is released.
    if (state.adopted) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.adoptedProcedure));
        win32BindWindow(window, nullptr);
        if (state.deviceContext)
            ReleaseDC(window, state.deviceContext);
    } else {
        leaveScreenAtOnce(window);
        DestroyWindow(window);
    }
    // Resetting the whole state makes isOpen, id and openGLCapable answer as for a window never
    // opened, and lets create or adopt run again.
    state = PlatformWindowState{};
}

bool CPlatformWindow::isOpen() const { return m_state->window != nullptr; }

// 0 when closed, the same value a PlatformEvent uses for no window.
uint32_t CPlatformWindow::id() const { return m_state->window ? m_state->id : 0; }

bool CPlatformWindow::openGLCapable() const { return m_state->window && m_state->openGL; }

void* CPlatformWindow::handle() const { return m_state->window; }

bool CPlatformWindow::presentPixels(const void* pixels, int32_t width, int32_t height, int32_t pitch,
                                    int32_t bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                                    const int32_t* source) {
    // pitch*8 >= width*bits checks that each row holds a whole line of pixels, in 64 bits so large
    // sizes cannot overflow; width 100 at 24 bits needs a pitch of at least 300.
    if (!m_state->window || !pixels || width <= 0 || height <= 0 || pitch <= 0 ||
        (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
        int64_t(pitch) * 8 < int64_t(width) * bitsPerPixel)
        return false;
    RECT part{0, 0, width, height};
    // source is left, top, right, bottom in image pixels, must lie inside the image, and that part
    // is stretched over the whole client area.
    if (source) {
        part = RECT{source[0], source[1], source[2], source[3]};
        if (part.right <= part.left || part.bottom <= part.top || part.left < 0 || part.top < 0 || part.right > width ||
            part.bottom > height)
            return false;
    }
    // A DIB's rows start on 4-byte boundaries; other pitches are copied.
    const int32_t stride = (width * bitsPerPixel / 8 + 3) & ~3;
    // Example: width 101 at 24 bits is 303 bytes a row, rounded to a stride of 304; a pitch of 303
    // forces the copy, a pitch of 304 is drawn in place. Only the pixel bytes of each row are
    // copied; the padding stays zero from resize.
    std::vector<uint8_t> copy;
    const void* bits = pixels;
    if (stride != pitch) {
        copy.resize(size_t(stride) * size_t(height));
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(copy.data() + size_t(row) * size_t(stride),
                        static_cast<const uint8_t*>(pixels) + size_t(row) * size_t(pitch),
                        size_t(width) * size_t(bitsPerPixel / 8));
        bits = copy.data();
    }
    // A BITMAPINFOHEADER followed directly by three DWORD masks is the layout BI_BITFIELDS reads,
    // passed below as a BITMAPINFO.
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = -height; // rows from the top
    info.header.biPlanes = 1;
    info.header.biBitCount = WORD(bitsPerPixel);
    // Three-byte pixels have no masks: they are blue, green, red.
    info.header.biCompression = bitsPerPixel == 24 ? BI_RGB : BI_BITFIELDS;
    info.masks[0] = redMask;
    info.masks[1] = greenMask;
    info.masks[2] = blueMask;
    // The destination is the whole client area at its present size, so the image scales to the
    // window.
    RECT client{};
    GetClientRect(m_state->window, &client);
    HDC target = GetDC(m_state->window);
    if (!target)
        return false;
    const int lines = StretchDIBits(target, 0, 0, client.right, client.bottom, part.left, part.top,
                                    part.right - part.left, part.bottom - part.top, bits,
                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(m_state->window, target);
    // StretchDIBits answers the number of lines drawn; both 0 and GDI_ERROR count as failure.
    return lines != 0 && lines != int(GDI_ERROR);
}

bool CPlatformWindow::presentedPixel(int32_t x, int32_t y, uint32_t* argb) const {
    if (!m_state->window || !argb)
        return false;
    HDC source = GetDC(m_state->window);
    if (!source)
        return false;
    // Reads back what the window's client area shows now, at client coordinates; outside it, or
    // where it cannot be read, CLR_INVALID comes back.
    const COLORREF color = GetPixel(source, x, y);
    ReleaseDC(m_state->window, source);
    // COLORREF keeps red in its low byte; the bytes are reordered into 0xFFRRGGBB, always opaque.
    if (color == CLR_INVALID)
        return false;
    *argb = 0xFF000000u | (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
    return true;
}

void CPlatformWindow::setTitle(const std::string& title) {
    if (!m_state->window)
        return;
    const std::wstring text = win32Widen(title);
    // A hung window cannot block the caller for longer than this.
    DWORD_PTR result = 0;
    // The outcome in `result` is not looked at, so a title the window did not take is dropped
    // without a report.
    SendMessageTimeoutW(m_state->window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                        &result);
}

bool CPlatformWindow::setIcon(const uint32_t* pixels, int32_t width, int32_t height) {
    // The 4096 limit also bounds the mask buffer below.
    if (!m_state->window || !pixels || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return false;
    // 0xAARRGGBB is the byte order B, G, R, A of a 32-bit DIB.
    HBITMAP color = CreateBitmap(width, height, 1, 32, pixels);
    // Mask rows are padded to 16 bits: width 33 gives (33 + 15) / 16 * 2 = 6 bytes a row. An
    // all-zero mask shows every pixel, and with a 32-bit colour bitmap the alpha channel decides
    // transparency.
    std::vector<uint8_t> maskBits(size_t((width + 15) / 16 * 2) * size_t(height), 0);
    HBITMAP mask = CreateBitmap(width, height, 1, 1, maskBits.data());
    HICON icon = nullptr;
    if (color && mask) {
        ICONINFO info{};
        info.fIcon = TRUE;
        info.hbmMask = mask;
        info.hbmColor = color;
        icon = CreateIconIndirect(&info);
    }
    // CreateIconIndirect copies the bitmaps, so both are deleted whatever it answered.
    if (color)
        DeleteObject(color);
    if (mask)
        DeleteObject(mask);
    if (!icon)
        return false;
    // The window keeps the icon for as long as it exists.
    HICON old =
        reinterpret_cast<HICON>(SendMessageW(m_state->window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)));
    SendMessageW(m_state->window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    // The same icon serves as big and small; the big icon the window had before is destroyed
    // unless it is this one.
    if (old && old != icon)
        DestroyIcon(old);
    return true;
}

void CPlatformWindow::show() {
    if (m_state->window)
        ShowWindow(m_state->window, SW_SHOW);
}

void CPlatformWindow::hide() {
    if (m_state->window)
        ShowWindow(m_state->window, SW_HIDE);
}

void CPlatformWindow::minimize() {
    if (m_state->window)
        ShowWindow(m_state->window, SW_MINIMIZE);
}

void CPlatformWindow::maximize() {
    if (m_state->window)
        ShowWindow(m_state->window, SW_MAXIMIZE);
}

void CPlatformWindow::restore() {
    if (m_state->window)
        ShowWindow(m_state->window, SW_RESTORE);
}

void CPlatformWindow::raise() {
    if (!m_state->window)
        return;
    // Restored first so raising a minimized window brings it back; focus is then asked for in
    // three steps, any of which the system may refuse.
    if (IsIconic(m_state->window))
        ShowWindow(m_state->window, SW_RESTORE);
    SetForegroundWindow(m_state->window);
    SetActiveWindow(m_state->window);
    SetFocus(m_state->window);
}

bool CPlatformWindow::isShown() const { return m_state->window && IsWindowVisible(m_state->window); }

bool CPlatformWindow::isMinimized() const { return m_state->window && IsIconic(m_state->window); }

bool CPlatformWindow::isMaximized() const { return m_state->window && IsZoomed(m_state->window); }

// GetFocus looks only at the calling thread's input state, so this is true only when asked from
// the thread the window's input belongs to.
bool CPlatformWindow::hasInputFocus() const { return m_state->window && GetFocus() == m_state->window; }

void CPlatformWindow::setBordered(bool bordered) {
    // Adopted windows keep the host's style, and setting the flag it already has does nothing.
    if (!m_state->window || m_state->adopted || m_state->bordered == bordered)
        return;
    m_state->bordered = bordered;
    // While fullscreen only the flag is stored; the window's popup style stays.
    if (!m_state->fullscreen)
        restyle(m_state->window, styleFor(bordered, m_state->resizable, false));
}

void CPlatformWindow::setResizable(bool resizable) {
    if (!m_state->window || m_state->adopted || m_state->resizable == resizable)
        return;
    m_state->resizable = resizable;
    // A borderless window has no frame to resize, so there only the flag is stored.
    if (!m_state->fullscreen && m_state->bordered)
        restyle(m_state->window, styleFor(m_state->bordered, resizable, false));
}

// NOMOVE and NOSIZE leave the place and size; only the topmost band changes.
void CPlatformWindow::setAlwaysOnTop(bool onTop) {
    if (m_state->window)
        SetWindowPos(m_state->window, onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void CPlatformWindow::setPosition(int32_t x, int32_t y) {
    if (!m_state->window)
        return;
    // (x, y) places the client area, as on other systems.
    RECT frame{x, y, x + 1, y + 1};
    // A 1x1 client rectangle at (x, y), grown by the current style's frame, gives the outer
    // corner: if the frame adds 3 pixels at the left and 26 at the top, (100, 100) becomes (97,
    // 74).
    AdjustWindowRect(&frame, DWORD(GetWindowLongW(m_state->window, GWL_STYLE)), FALSE);
    SetWindowPos(m_state->window, nullptr, frame.left, frame.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CPlatformWindow::setClientSize(int32_t width, int32_t height) {
    if (!m_state->window || width <= 0 || height <= 0)
        return;
    // The outer size follows the current style, so the client ends up width x height whether
    // bordered or not.
    const SIZE frame = frameSize(DWORD(GetWindowLongW(m_state->window, GWL_STYLE)), width, height);
    SetWindowPos(m_state->window, nullptr, 0, 0, frame.cx, frame.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CPlatformWindow::clientSize(int32_t* width, int32_t* height) const {
    RECT client{};
    if (!m_state->window || !GetClientRect(m_state->window, &client))
        return false;
    // Either pointer may be null to skip that value.
    if (width)
        *width = client.right - client.left;
    if (height)
        *height = client.bottom - client.top;
    return true;
}

// The client area's top-left corner in screen coordinates, the same point setPosition takes.
bool CPlatformWindow::position(int32_t* x, int32_t* y) const {
    POINT origin{0, 0};
    if (!m_state->window || !ClientToScreen(m_state->window, &origin))
        return false;
    if (x)
        *x = origin.x;
    if (y)
        *y = origin.y;
    return true;
}

// The drawable is the client area itself, so both sizes agree.
bool CPlatformWindow::drawableSize(int32_t* width, int32_t* height) const { return clientSize(width, height); }

PlatformModeResult CPlatformWindow::enterFullscreen(const PlatformDisplayMode* mode) {
    PlatformWindowState& state = *m_state;
    if (!state.window)
        return PlatformModeResult::NoWindow;
    // target starts as the current mode, so without `mode` the window covers the display at its
    // present size.
    PlatformDisplayMode target;
    if (!platformCurrentDisplayMode(&target))
        return PlatformModeResult::Failed;
    if (mode) {
        // The closest mode of that size: the asked depth and rate when
        // offered, else the deepest, fastest one.
        const PlatformDisplayMode* best = nullptr;
        int bestScore = -1;
        const std::vector<PlatformDisplayMode> modes = platformDisplayModes();
        for (const PlatformDisplayMode& offered : modes) {
            if (offered.width != mode->width || offered.height != mode->height)
                continue;
            // Weights 4, 2 and 1 make a depth match beat any rate match, and a rate match beat a
            // depth of 24 or more: asking 16 bits at 60 Hz, a 16-bit 75 Hz mode scores 4 and wins
            // over a 32-bit 60 Hz mode scoring 3. On a tie the mode offered first stays.
            const int score = (offered.colorBits == mode->colorBits ? 4 : 0) +
                              (offered.refreshRate == mode->refreshRate ? 2 : 0) + (offered.colorBits >= 24 ? 1 : 0);
            if (score > bestScore) {
                best = &offered;
                bestScore = score;
            }
        }
        if (!best)
            return PlatformModeResult::BadMode;
        // The refresh rate alone is no difference, so a mode of the current size and depth leaves
        // the display as it is even at another rate.
        const bool differs =
            best->width != target.width || best->height != target.height || best->colorBits != target.colorBits;
        if (differs) {
            DEVMODEW devMode{};
            devMode.dmSize = sizeof devMode;
            devMode.dmPelsWidth = DWORD(best->width);
            devMode.dmPelsHeight = DWORD(best->height);
            devMode.dmBitsPerPel = DWORD(best->colorBits);
            devMode.dmDisplayFrequency = DWORD(best->refreshRate);
            devMode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
            // CDS_FULLSCREEN makes the change temporary; it is not stored as the user's setting.
            LONG result = ChangeDisplaySettingsW(&devMode, CDS_FULLSCREEN);
            if (result != DISP_CHANGE_SUCCESSFUL) {
                // Any refresh rate will do.
                devMode.dmFields &= ~DWORD(DM_DISPLAYFREQUENCY);
                result = ChangeDisplaySettingsW(&devMode, CDS_FULLSCREEN);
            }
            // BADMODE after the retry means the size and depth themselves were refused.
            if (result == DISP_CHANGE_BADMODE)
                return PlatformModeResult::BadMode;
            if (result != DISP_CHANGE_SUCCESSFUL)
                return PlatformModeResult::Failed;
            // displayModeChanged tells leaveFullscreen to put back the desktop's mode;
            // fullscreenMode keeps the settings that were applied.
            state.displayModeChanged = true;
            state.displayModeLent = false;
            state.fullscreenMode = devMode;
        }
        target = *best;
    }
    // The windowed style and rectangle are saved only on the first entry, so entering again while
    // fullscreen to change mode keeps the real windowed place for leaveFullscreen.
    if (!state.fullscreen) {
        state.windowedStyle = DWORD(GetWindowLongW(state.window, GWL_STYLE));
        GetWindowRect(state.window, &state.windowedRect);
    }
    // The popup style drops the frame while keeping the visible bit the windowed style had.
    const DWORD visible = state.windowedStyle & WS_VISIBLE;
    SetWindowLongW(state.window, GWL_STYLE, LONG(WS_POPUP | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | visible));
    // Placed at (0, 0) at the mode's size and topmost, which covers the primary display.
    SetWindowPos(state.window, HWND_TOPMOST, 0, 0, target.width, target.height, SWP_FRAMECHANGED | SWP_NOACTIVATE);
    state.fullscreen = true;
    return PlatformModeResult::Ok;
}

void CPlatformWindow::leaveFullscreen() {
    PlatformWindowState& state = *m_state;
    if (!state.window || !state.fullscreen)
        return;
    // A null mode returns the display to the mode stored in the registry; when displayModeLent is
    // set the mode is not put back here.
    if (state.displayModeChanged && !state.displayModeLent)
        ChangeDisplaySettingsW(nullptr, 0);
    state.displayModeChanged = false;
    state.displayModeLent = false;
    state.fullscreen = false;
    // The saved style comes back with the window's present visible bit, so showing or hiding while
    // fullscreen carries over.
    const DWORD visible = GetWindowLongW(state.window, GWL_STYLE) & WS_VISIBLE;
    SetWindowLongW(state.window, GWL_STYLE, LONG((state.windowedStyle & ~WS_VISIBLE) | visible));
    // windowedRect came from GetWindowRect, an outer rectangle, so it is applied as is without
    // frame adjustment.
    const RECT& rect = state.windowedRect;
    SetWindowPos(state.window, HWND_NOTOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

bool CPlatformWindow::isFullscreen() const { return m_state->window && m_state->fullscreen; }

int32_t CPlatformWindow::refreshRate() const {
    if (!m_state->window)
        return 0;
    MONITORINFOEXW monitor{};
    monitor.cbSize = sizeof monitor;
    // The rate is the one of the monitor holding most of the window, found through its device
    // name.
    if (!GetMonitorInfoW(MonitorFromWindow(m_state->window, MONITOR_DEFAULTTONEAREST), &monitor))
        return 0;
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode))
        return 0;
    // 0 and 1 stand for the hardware's default rate, which is not told.
    return mode.dmDisplayFrequency > 1 ? int32_t(mode.dmDisplayFrequency) : 0;
}

bool CPlatformWindow::setGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) {
    if (!m_state->window || !red || !green || !blue)
        return false;
    // Each channel must point at 256 entries; the ramp is set on the whole screen's device
    // context, and the window is checked only for being open.
    WORD ramp[3][256];
    for (int i = 0; i < 256; ++i) {
        ramp[0][i] = red[i];
        ramp[1][i] = green[i];
        ramp[2][i] = blue[i];
    }
    HDC screen = GetDC(nullptr);
    const bool done = screen && SetDeviceGammaRamp(screen, ramp);
    if (screen)
        ReleaseDC(nullptr, screen);
    return done;
}

bool CPlatformWindow::gammaRamp(uint16_t* red, uint16_t* green, uint16_t* blue) const {
    if (!m_state->window || !red || !green || !blue)
        return false;
    WORD ramp[3][256];
    HDC screen = GetDC(nullptr);
    const bool done = screen && GetDeviceGammaRamp(screen, ramp);
    if (screen)
        ReleaseDC(nullptr, screen);
    if (!done)
        return false;
    // Copied out only after a successful read, so the caller's arrays stay untouched on failure.
    for (int i = 0; i < 256; ++i) {
        red[i] = ramp[0][i];
        green[i] = ramp[1][i];
        blue[i] = ramp[2][i];
    }
    return true;
}

bool CPlatformWindow::pointerPosition(int32_t* x, int32_t* y) const {
    POINT point{};
    // The screen position is turned into client coordinates, which can be negative or past the
    // client size when the pointer is outside.
    if (!m_state->window || !GetCursorPos(&point) || !ScreenToClient(m_state->window, &point))
        return false;
    if (x)
        *x = point.x;
    if (y)
        *y = point.y;
    return true;
}

bool CPlatformWindow::warpPointer(int32_t x, int32_t y) {
    POINT point{x, y};
    // (x, y) are client coordinates, turned into screen ones before the pointer moves.
    return m_state->window && ClientToScreen(m_state->window, &point) && SetCursorPos(point.x, point.y);
}

void CPlatformWindow::captureMouse(bool capture) {
    PlatformWindowState& state = *m_state;
    // captureRequested keeps the caller's wish; captureGranted keeps whether the system gave this
    // window the capture, checked right after SetCapture.
    if (capture) {
        if (!state.window || state.captureRequested)
            return;
        state.captureRequested = true;
        SetCapture(state.window);
        state.captureGranted = GetCapture() == state.window;
        return;
    }
    if (!state.captureRequested)
        return;
    // Released only while this window still holds the capture, so a capture another window took
    // since stays with it.
    if (state.captureGranted && GetCapture() == state.window)
        ReleaseCapture();
    state.captureRequested = false;
    state.captureGranted = false;
}

bool CPlatformWindow::mouseCaptured() const {
    const PlatformWindowState& state = *m_state;
    if (!state.window || !state.captureRequested)
        return false;
    // A requested capture the system refused still counts as captured, so callers see the state
    // they asked for; a granted one counts only while the window still holds it.
    if (!state.captureGranted)
        return true;
    return GetCapture() == state.window;
}

std::unique_ptr<CPlatformWindowContext> CPlatformWindow::createGLContext(const PlatformGLContextParams& params,
                                                                         std::string* error) {
    if (!m_state->window) {
        win32StoreError(error, "no window");
        return nullptr;
    }
    // A window made for Direct3D takes its pixel format now; one Direct3D
    // has drawn into may have one already.
    if (!m_state->openGL && m_state->deviceContext)
        m_state->openGL = GetPixelFormat(m_state->deviceContext) != 0 ||
                          win32SetPixelFormat(m_state->deviceContext, m_state->colorBits, m_state->depthBits,
                                              m_state->stencil, error);
    if (!m_state->openGL) {
        win32StoreError(error, "the window cannot show OpenGL");
        return nullptr;
    }
    // On failure win32CreateContext has stored its own reason in `error`.
    HGLRC context = win32CreateContext(m_state->deviceContext, params, error);
    if (!context)
        return nullptr;
    // The context gets the shared state, so it refers to the same window state as this object.
    return std::unique_ptr<CPlatformWindowContext>(new CPlatformWindowContext(m_state, context));
}
