#include "engine/video/IGeometryBuffer.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The largest of `count` indices, eight at a time where the processor
// compares eight at once: a particle mesh is checked every time it is
// drawn, thousands of indices a frame.
uint16_t largestIndex(const uint16_t* list, uint64_t count) {
    uint16_t largest = 0;
    uint64_t i = 0;
#if defined(__SSE2__)
    // max(a, b) is a + (b - a saturated at 0); two running maxima keep the
    // loop from waiting on one.
    __m128i first = _mm_setzero_si128();
    __m128i second = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(list + i + 8));
        first = _mm_add_epi16(first, _mm_subs_epu16(a, first));
        second = _mm_add_epi16(second, _mm_subs_epu16(b, second));
    }
    first = _mm_add_epi16(first, _mm_subs_epu16(second, first));
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), first);
    for (uint16_t lane : lanes)
        largest = std::max(largest, lane);
#endif
    for (; i < count; ++i)
        largest = std::max(largest, list[i]);
    return largest;
}

} // namespace

bool IGeometryBuffer::countsAreConsistent() const {
    // No primitives draw nothing, whatever the arrays hold (an emptied
    // particle buffer).
    if (m_primitiveCount == 0)
        return true;
    const uint64_t needed = primitiveVertexCount(m_primitiveType, m_primitiveCount);
    if (needed == 0)
        return false; // a primitive type outside the list
    const uint32_t vertexTotal = vertexCount();
    const uint32_t indexTotal = indexCount();
    if (indexTotal == 0)
        return needed <= vertexTotal;
    if (needed > indexTotal)
        return false;
    // Only the indices the primitives use are read.
    return uint32_t(largestIndex(indices(), needed)) < vertexTotal;
}
