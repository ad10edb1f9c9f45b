/*
 * Interpolates a curve through control points with cubic Hermite segments whose tangents come from
 * neighbouring points. Adding points or changing tightness only marks the tangents dirty;
 * getSegmentPoint recomputes them on first use, so getPointAt can rebuild them too. getPointAt
 * spreads its parameter evenly over the segments, not over length. buildArcTable pairs running
 * length with the parameter, and smooth uses that table to replace the points with ones spaced
 * evenly along the curve.
 */
#include "game/nodes/GSpline.h"

#include <algorithm>
#include <cmath>

namespace {

// Most samples one arc table may take: a curve that keeps refusing to advance
// (a stretch of zero length, a parameter step that underflows) stops here.
constexpr int kMaxArcIterations = 100000;

float splineDistance(const CVector2d& a, const CVector2d& b) { return (a - b).length(); }

} // namespace

void GSpline::addPoint(const CVector2d& point) {
    m_points.push_back(point);
    m_dirty = true;
}

// Tightness is clamped to the range 1 to 10 and then inverted: 1 gives full tangents, 4 gives a
// quarter, and 0.5 is treated as 1.
void GSpline::setTightness(float x) {
    m_tangentFactor = 1.0f / std::clamp(x, 1.0f, 10.0f);
    m_dirty = true;
}

CVector2d GSpline::getPoint(uint32_t i) const { return i < m_points.size() ? m_points[i] : CVector2d(); }

CVector2d GSpline::getTangent(uint32_t i) const { return i < m_tangents.size() ? m_tangents[i] : CVector2d(); }

// The curve is closed when its first and last points are equal: then the first tangent wraps round
// to the second-to-last point and the last tangent repeats the first. For the open points (0,0),
// (10,0), (20,0) with factor 1, f is 0.5 and the tangents are (5,0), (10,0), (5,0).
void GSpline::computeTangents() {
    const uint32_t n = m_points.size();
    if (n < 2) {
        m_closed = false;
        return;
    }
    m_closed = m_points[0] == m_points[n - 1];
    const float f = m_tangentFactor * 0.5f;
    m_tangents.clear();
    const CVector2d before = m_closed ? m_points[n - 2] : m_points[0];
    m_tangents.push_back((m_points[1] - before) * f);
    for (uint32_t i = 1; i + 1 < n; ++i)
        m_tangents.push_back((m_points[i + 1] - m_points[i - 1]) * f);
    m_tangents.push_back(m_closed ? m_tangents[0] : (m_points[n - 1] - m_points[n - 2]) * f);
}

CVector2d GSpline::getSegmentPoint(uint32_t i, float x) {
    if (m_dirty) {
        computeTangents();
        m_dirty = false;
    }
    // An index past the last segment, or tangents not yet built, gives the zero vector.
    if (i + 1 >= m_points.size() || i + 1 >= m_tangents.size())
        return {};
    if (x <= 1e-6f)
        return m_points[i];
    if (x >= 0.999999f)
        return m_points[i + 1];
    // Hermite basis: h00 and h01 weight the two points, h10 and h11 the two tangents. At x 0.5
    // they are 0.5, 0.5, 0.125 and -0.125.
    const float x2 = x * x;
    const float x3 = x2 * x;
    const float h00 = 2.0f * x3 - 3.0f * x2 + 1.0f;
    const float h01 = 3.0f * x2 - 2.0f * x3;
    const float h10 = x3 - 2.0f * x2 + x;
    const float h11 = x3 - x2;
    return m_points[i] * h00 + m_points[i + 1] * h01 + m_tangents[i] * h10 + m_tangents[i + 1] * h11;
}

CVector2d GSpline::getPointAt(float x) {
    const uint32_t n = m_points.size();
    if (n <= 1)
        return {};
    if (x <= 1e-6f)
        return m_points[0];
    if (x >= 0.999999f)
        return m_points[n - 1];
    // Each segment gets an equal share of x: with 5 points, x 0.6 gives s 2.4, which is segment 2
    // at 0.4.
    const float s = x * float(n - 1);
    const float whole = std::floor(s);
    if (whole >= float(n - 1))
        return m_points[n - 1];
    return getSegmentPoint(uint32_t(whole), s - whole);
}

// Fills m_samples with pairs of (length so far, parameter), from (0, 0) to a closing entry at
// parameter 1, spaced about step apart along the curve.
void GSpline::buildArcTable(float step) {
    const uint32_t n = m_points.size();
    m_samples.clear();
    if (n < 2 || !(step > 0.0f))
        return;
    m_samples.push_back({0.0f, 0.0f});
    float dt = 0.01f;
    float t = 0.0f;
    float total = 0.0f;
    CVector2d prev = m_points[0];
    for (int iteration = 0; iteration < kMaxArcIterations; ++iteration) {
        float next = t + dt;
        CVector2d q = getPointAt(next);
        float d = splineDistance(q, prev);
        // A stretch that does not move (repeated points) gives no length to
        // scale the step by: keep the step and walk on.
        if (d > 0.0f && std::fabs(d - step) > 0.3f) {
            // The parameter step is scaled by the ratio of the wanted length to the measured one,
            // and the point is taken once more. With step 5, dt 0.01 and a measured length of 10,
            // dt becomes 0.005.
            dt = step * dt / d;
            next = t + dt;
            q = getPointAt(next);
            d = splineDistance(q, prev);
        }
        t = next;
        total += d;
        // The stretch that reaches parameter 1 gets no entry here: getPointAt clamps it to the
        // last point, and the closing entry below measures that same stretch.
        if (t >= 1.0f)
            break;
        if (d > 0.0f) {
            m_samples.push_back({total, t});
            dt = step * dt / d;
        }
        // An underflowing step would never reach the end.
        if (!(dt > 1e-7f))
            dt = 1e-7f;
        prev = q;
    }
    // If the iteration cap ends the walk first, this entry covers the rest with a straight
    // distance to the last point.
    m_samples.push_back({m_samples.back().first + splineDistance(m_points[n - 1], prev), 1.0f});
}

void GSpline::smooth(float step) {
    if (m_points.size() <= 1 || !(step > 0.0f))
        return;
    // The table is built on a copy at a finer step, step/1.6, so reading it does not depend on the
    // points being rebuilt below.
    GSpline copy(*this);
    copy.computeTangents();
    copy.m_dirty = false;
    copy.buildArcTable(step / 1.6f);
    const CArray<std::pair<float, float>>& samples = copy.m_samples;
    if (samples.size() <= 1)
        return;

    m_points.clear();
    m_tangents.clear();
    m_samples.clear();
    m_points.push_back(copy.m_points[0]);
    // The length is shortened by 0.1 and split into equal pieces no shorter than step. A length of
    // 100.1 with step 30 gives a length of 100, a count of 3 and targets of 33.3, 66.7 and 100.
    const float length = samples.back().first - 0.1f;
    const int count = int(std::floor(length / step));
    if (count > 0) {
        const float seg = length / float(count);
        float target = seg;
        uint32_t j = 0;
        for (int added = 0; added < count; ++added) {
            while (j < samples.size() && samples[j].first < target)
                ++j;
            // A target before the first entry, or inside the table's last interval, ends the loop,
            // so fewer than count points can be added.
            if (j == 0 || j + 1 >= samples.size())
                break;
            const auto& [len0, t0] = samples[j - 1];
            const auto& [len1, t1] = samples[j];
            // The parameter is interpolated linearly between the two entries that enclose the
            // target length.
            const float t = t0 + (t1 - t0) / (len1 - len0) * (target - len0);
            m_points.push_back(copy.getPointAt(t));
            target += seg;
        }
    }
    // The first and last points are kept exactly; only the points between them are resampled.
    m_points.push_back(copy.m_points[copy.m_points.size() - 1]);
    m_dirty = true;
    computeTangents();
}
