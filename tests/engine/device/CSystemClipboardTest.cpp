/*
 * Checks that CSystemClipboard gives back wide text unchanged after a round trip through the
 * system clipboard, including a character outside the basic plane, and that empty text also reads
 * back empty. The test is skipped where video cannot start.
 */
#include "engine/device/CSystemClipboard.h"

#include "engine/core/CRefHandle.h"
#include "engine/core/CStringW.h"
#include "engine/platform/PlatformWindow.h"

#include <gtest/gtest.h>

#include <string>

TEST(CSystemClipboard, KeepsWideTextThroughTheSystemClipboard) {
    std::string error;
    if (!platformVideoInit(&error))
        GTEST_SKIP() << "no video system: " << error;
    CRefHandle<CSystemClipboard> clipboard(new CSystemClipboard);
    const CStringW text(u"Br\u00eendlemoor \u20ac \U0001F600");
    clipboard->setText(text);
    EXPECT_EQ(clipboard->text(), text);
    clipboard->setText(CStringW());
    EXPECT_EQ(clipboard->text(), CStringW());
}
