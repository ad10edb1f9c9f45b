/*
 * Converts between the engine's UTF-16 strings and the UTF-8 that the windowing system takes. A
 * refused write is logged as a warning with the video system's error, and a failed read gives an
 * empty string.
 */
#include "engine/device/CSystemClipboard.h"

#include "engine/core/CLog.h"
#include "engine/core/CStringW.h"
#include "engine/core/Utf8.h"
#include "engine/platform/PlatformWindow.h"

#include <string>

void CSystemClipboard::setText(const CStringW& text) {
    if (!platformSetClipboardText(utf16ToUtf8(text.view())))
        CLog::instance()->log(CString("Can't put text on the clipboard: ") + platformVideoError().c_str(),
                              CLog::Warning);
}

CStringW CSystemClipboard::text() const {
    std::string text;
    if (!platformClipboardText(&text))
        return CStringW();
    return CStringW(std::u16string_view(utf8ToUtf16(text)));
}
