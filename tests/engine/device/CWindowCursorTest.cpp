/*
 * Tests CWindowCursor on a real 200 by 100 window. The fixture starts platform events and video,
 * skipping the test where video is unavailable, then creates the cursor for the window in windowed
 * mode. Teardown drops the cursor before destroying the window and flushing pending events. The
 * tests cover setting and reading the position, visibility driving the system cursor, custom
 * images on displays with and without cursor support, and behaviour once the window is detached.
 */
#include "engine/device/CWindowCursor.h"

#include "engine/content/CPixelImage.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CRefHandle.h"
#include "engine/platform/CPlatformWindow.h"
#include "engine/platform/PlatformWindow.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WindowCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platformEventsInit());
        if (!platformVideoInit(&error))
            GTEST_SKIP() << "no video system: " << error;
        PlatformWindowParams params;
        params.width = 200;
        params.height = 100;
        ASSERT_TRUE(m_window.create(params, &error)) << error;
        m_cursor = CRefHandle<CWindowCursor>(new CWindowCursor(&m_window));
        m_cursor->setFullscreen(false);
    }

    void TearDown() override {
        // The cursor was given &m_window, so it is released before the window is destroyed. The
        // flush keeps this window's leftover events out of the next test.
        m_cursor.reset();
        m_window.destroy();
        platformFlushEvents();
    }

    CPlatformWindow m_window;
    CRefHandle<CWindowCursor> m_cursor;
};

TEST_F(WindowCursorTest, SetPositionReadsBackAndRefreshFindsThePointer) {
    m_cursor->setPosition({30, 40});
    EXPECT_EQ(m_cursor->getPosition(), CVector2di(30, 40));
    // After one setPosition the list holds that single position, and copyPositions must return an
    // equal one-element copy.
    ASSERT_EQ(m_cursor->positions().size(), 1u);
    EXPECT_EQ(m_cursor->positions()[0], CVector2di(30, 40));
    // The pointer went there: a refresh reads the same client position.
    m_cursor->refreshPosition();
    EXPECT_EQ(m_cursor->getPosition(), CVector2di(30, 40));
    const CArray<CVector2di> copy = m_cursor->copyPositions();
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0], CVector2di(30, 40));
}

TEST_F(WindowCursorTest, VisibilityChangesOnlyOnRealChanges) {
    EXPECT_TRUE(m_cursor->isVisible());
    m_cursor->setVisible(false);
    EXPECT_FALSE(m_cursor->isVisible());
    // A second setVisible(false) leaves the system cursor hidden; only the change back to true
    // shows it.
    EXPECT_FALSE(platformIsCursorShown());
    m_cursor->setVisible(false);
    EXPECT_FALSE(platformIsCursorShown());
    m_cursor->setVisible(true);
    EXPECT_TRUE(platformIsCursorShown());
}

TEST_F(WindowCursorTest, ImagesMakeShapesOrFailCleanly) {
    CRefHandle<CPixelImage> image(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, 16, 16));
    ASSERT_TRUE(image);
    image->fillColor(CColor(0xFFFF0000));
    m_cursor->setPosition({5, 6});
    {
        LogCapture log;
        m_cursor->setImage(image.get(), 1, 1);
        EXPECT_TRUE(m_cursor->wantsCustomImage());
        // Headless displays have no cursors: a warning, and the arrow stays.
        const bool made = m_cursor->hasCustomImage();
        // made is true exactly when no "Can't make the cursor" warning was logged, so the test
        // passes on displays with cursor support and on headless ones alike.
        EXPECT_EQ(made, !log.contains("Can't make the cursor"));
        // Asked again (as each player's settings are applied), a display
        // without cursors is not reported again.
        m_cursor->setImage(image.get(), 15, 0);
        m_cursor->setImage(image.get(), 3, 3);
        EXPECT_EQ(m_cursor->hasCustomImage(), made);
        // Three setImage calls log at most one warning: none when the shape was made, one
        // otherwise.
        EXPECT_EQ(log.count("WRN: Can't make the cursor"), made ? 0u : 1u);
    }
    // A null image clears both the wanted and the made custom image.
    m_cursor->setImage(nullptr, 0, 0);
    EXPECT_FALSE(m_cursor->hasCustomImage());
    EXPECT_FALSE(m_cursor->wantsCustomImage());
    // The pointer stays where it was.
    EXPECT_EQ(m_cursor->getPosition(), CVector2di(5, 6));
}

TEST_F(WindowCursorTest, WithoutItsWindowThePositionIsUnknown) {
    m_cursor->setPosition({7, 8});
    m_cursor->detachWindow();
    m_cursor->refreshPosition();
    // With no window, a refresh yields (-1, -1), yet a later setPosition is still stored and read
    // back.
    EXPECT_EQ(m_cursor->getPosition(), CVector2di(-1, -1));
    m_cursor->setPosition({9, 9});
    EXPECT_EQ(m_cursor->getPosition(), CVector2di(9, 9));
}

} // namespace
