#pragma once

#include <cstdint>

// Spaces the frames of the main loop evenly at a rate per second on a
// millisecond clock, for a display whose presents do not wait for it: frame
// n of a run is due at the run's start + ceil(n * 1000 / rate) ms, so the
// frames of a second land on whole milliseconds and still number the rate. A
// frame that starts when the one after it was already due begins a new run,
// so a slow stretch is not followed by a burst. All times wrap at 32 bits.
class CFramePacer {
public:
    // Frames per second; 0 stops the pacing. Starts a new run.
    void setRate(uint32_t framesPerSecond);
    [[nodiscard]] uint32_t rate() const { return m_rate; }
    [[nodiscard]] bool isPacing() const { return m_rate != 0; }

    // Milliseconds from `now` until the next frame is due; 0 when it is
    // due, before the first frame, or without pacing.
    [[nodiscard]] uint32_t waitBefore(uint32_t now) const;
    // A frame that started at `start` was drawn.
    void frameDrawn(uint32_t start);

private:
    // When frame `n` of the run is due.
    [[nodiscard]] uint32_t dueTime(uint32_t n) const;

    uint32_t m_rate = 0;
    uint32_t m_runStart = 0;
    // Frames drawn in the run; the run starts again every second.
    uint32_t m_frames = 0;
    bool m_running = false;
};
