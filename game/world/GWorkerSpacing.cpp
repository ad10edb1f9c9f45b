/*
 * Periodically spreads out walking workers so they do not bunch up. A countdown gates each pass.
 * Each pass first resets every walking worker to its config Velocity. It then repeatedly takes the
 * last remaining walker and grows a group of walkers that go the same direction and have
 * overlapping rects. Each group of two or more is sorted by path left and given speeds stepping
 * down from the config maximum to the minimum.
 */
#include "game/world/GWorkerSpacing.h"

#include "engine/core/CRect.h"
#include "game/world/GWorkerNode.h"

#include <algorithm>

namespace {

// Strict overlap: touching edges do not count.
bool overlaps(const CRect& a, const CRect& b) {
    return a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top;
}

bool isWalking(const GWorkerNode* worker) {
    // Idle, queued and working workers take no part.
    return worker->getJobState() == GWorkerNode::JobToWork || worker->getJobState() == GWorkerNode::JobToHome;
}

} // namespace

GWorkerSpacing::~GWorkerSpacing() = default;

void GWorkerSpacing::addWorker(GWorkerNode* worker) {
    // Null entries and duplicates are ignored.
    if (worker && m_workers.indexOf(worker) < 0)
        m_workers.push_back(worker);
}

void GWorkerSpacing::update(uint32_t elapsed) {
    // A pass runs only after the countdown goes negative. With a period of 200 and 16 ms frames,
    // the count reaches -8 after 13 frames and the 14th frame runs a pass. elapsed is clamped to
    // the int32 range.
    if (m_countdown >= 0) {
        m_countdown -= int32_t(std::min<uint32_t>(elapsed, 0x7FFFFFFF));
        return;
    }
    m_countdown = m_period;
    if (m_workers.size() <= 1)
        return;
    m_walking.clear();
    for (GWorkerNode* worker : m_workers) {
        if (!isWalking(worker))
            continue;
        m_walking.push_back(worker);
        worker->setSpeed(worker->getWorkerConfig()->Velocity);
    }
    if (m_walking.size() <= 1)
        return;
    // The last walker's config supplies the limits for every group.
    const GWorkerConfig* limits = m_walking.back()->getWorkerConfig();
    const int32_t fastest = limits->MaximumVelocity;
    const int32_t slowest = limits->MinimumVelocity;
    CArray<GWorkerNode*> seeds;
    while (m_walking.size() > 1) {
        // A group: the last walker and, depth first, every walker going its
        // way that overlaps one already in the group.
        m_group.clear();
        m_group.push_back(m_walking.back());
        m_walking.pop_back();
        seeds.clear();
        seeds.push_back(m_group[0]);
        while (!seeds.empty()) {
            GWorkerNode* seed = seeds.back();
            const CRect seedRect = seed->getRect();
            bool found = false;
            for (uint32_t i = 0; i < m_walking.size(); ++i) {
                GWorkerNode* other = m_walking[i];
                if (other == seed || other->getCurrentDirection() != seed->getCurrentDirection() ||
                    !overlaps(other->getRect(), seedRect))
                    continue;
                // eraseSwapLast reorders the list; the break restarts the scan from the newest
                // seed, which makes the search depth first.
                m_walking.eraseSwapLast(i);
                m_group.push_back(other);
                seeds.push_back(other);
                found = true;
                break;
            }
            // A seed with no further overlapping walker is finished.
            if (!found)
                seeds.pop_back();
        }
        if (m_group.size() < 2)
            continue;
        // The walker with the least path left goes first (stable for ties).
        for (uint32_t i = 1; i < m_group.size(); ++i) {
            GWorkerNode* worker = m_group[i];
            uint32_t j = i;
            // Insertion sort by ascending path size; the strict > keeps ties in their order.
            for (; j > 0 && m_group[j - 1]->getPath().size() > worker->getPath().size(); --j)
                m_group[j] = m_group[j - 1];
            m_group[j] = worker;
        }
        // For example, with a maximum of 200, a minimum of 100 and 3 walkers, the step is 50 and
        // the speeds are 200, 150 and 100. With 4 walkers the integer step is 33, giving 200, 167,
        // 134 and 101. setSpeed clamps each value.
        const int32_t step = (fastest - slowest) / int32_t(m_group.size() - 1);
        for (uint32_t k = 0; k < m_group.size(); ++k)
            m_group[k]->setSpeed(fastest - int32_t(k) * step);
    }
}
