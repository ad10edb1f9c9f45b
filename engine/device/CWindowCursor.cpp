/*
 * Tracks the pointer for one window: position reads and moves go through the borrowed window, and
 * storePosition keeps the last position both as a single value and as a one-element list. Shapes
 * are converted to A8R8G8B8 pixels and made by the platform, and each is held until another
 * replaces it or the cursor is destroyed.
 */
#include "engine/device/CWindowCursor.h"

#include "engine/content/CPixelImage.h"
#include "engine/core/CLog.h"
#include "engine/core/CString.h"
#include "engine/platform/CPlatformCursorImage.h"
#include "engine/platform/CPlatformWindow.h"
#include "engine/platform/PlatformWindow.h"

#include <string>
#include <vector>

namespace {

// Larger shapes are refused by every desktop.
constexpr uint32_t kMaxCursorSide = 1024;

} // namespace

CWindowCursor::CWindowCursor(CPlatformWindow* window) : m_window(window) {}

CWindowCursor::~CWindowCursor() {
    // Back to the arrow before the shape goes.
    if (m_image)
        platformUseDefaultCursor();
    m_image.reset();
}

void CWindowCursor::setVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    (void)platformShowCursor(visible);
    // Putting the pointer where it is makes the system draw (or drop) the
    // shape at once.
    refreshPosition();
    // Reads the pointer, then warps it to where it already is; without a window both steps leave
    // (-1, -1).
    setPosition(m_position);
}

void CWindowCursor::setPosition(const CVector2di& position) {
    if (m_window)
        (void)m_window->warpPointer(position.x, position.y);
    storePosition(position);
}

void CWindowCursor::refreshPosition() {
    int32_t x = -1;
    int32_t y = -1;
    if (!m_window || !m_window->pointerPosition(&x, &y)) {
        // Both go back to -1 whatever pointerPosition left in them when it fails.
        x = -1;
        y = -1;
    }
    storePosition({x, y});
}

void CWindowCursor::storePosition(const CVector2di& position) {
    m_position = position;
    m_positions.clear();
    m_positions.push_back(position);
}

void CWindowCursor::setImage(const CPixelImage* image, int hotX, int hotY) {
    // Set before the checks, so a request that fails below still counts as asking for a picture.
    m_wantsImage = image != nullptr;
    if (image) {
        const uint32_t width = image->width();
        const uint32_t height = image->height();
        // An empty image keeps the current shape and skips the position refresh at the end.
        if (!image->data() || width == 0 || height == 0)
            return;
        if (width > kMaxCursorSide || height > kMaxCursorSide) {
            CLog::instance()->log("Can't make a cursor of an image larger than 1024 pixels", CLog::Warning);
            return;
        }
        std::vector<uint32_t> pixels(size_t(width) * height);
        image->exportPixels(pixels.data(), width, height, ColorFormat::A8R8G8B8);
        std::string error;
        std::unique_ptr<CPlatformCursorImage> shape =
            CPlatformCursorImage::create(pixels.data(), int32_t(width), int32_t(height), hotX, hotY, &error);
        if (!shape) {
            if (!m_failureLogged)
                CLog::instance()->log(CString("Can't make the cursor: ") + error.c_str(), CLog::Warning);
            // Set on the first failure, so every later failure stays silent.
            m_failureLogged = true;
            return;
        }
        shape->use();
        // The old shape goes only once the new one is in use.
        m_image = std::move(shape);
    } else {
        platformUseDefaultCursor();
        m_image.reset();
    }
    refreshPosition();
}
