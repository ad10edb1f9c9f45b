/*
 * Pacing state changes only here: waitBefore measures the clock against the next frame's due time,
 * and frameDrawn either counts a drawn frame or starts a new run from it.
 */
#include "engine/device/CFramePacer.h"

void CFramePacer::setRate(uint32_t framesPerSecond) {
    m_rate = framesPerSecond;
    m_frames = 0;
    m_running = false;
}

uint32_t CFramePacer::dueTime(uint32_t n) const {
    // Rounds up, with the product taken in 64 bits: at 60 per second frame 1 is due at start + 17
    // ms and frame 60 at start + 1000.
    return m_runStart + uint32_t((uint64_t(n) * 1000u + m_rate - 1) / m_rate);
}

uint32_t CFramePacer::waitBefore(uint32_t now) const {
    if (m_rate == 0 || !m_running)
        return 0;
    const auto ahead = int32_t(dueTime(m_frames) - now);
    return ahead > 0 ? uint32_t(ahead) : 0;
}

void CFramePacer::frameDrawn(uint32_t start) {
    if (m_rate == 0)
        return;
    if (!m_running || int32_t(start - dueTime(m_frames + 1)) >= 0) {
        // The first frame, or one a whole frame late: a new run from it.
        m_running = true;
        m_runStart = start;
        m_frames = 1;
        return;
    }
    if (++m_frames == m_rate) {
        m_runStart += 1000;
        m_frames = 0;
    }
}
