#include "engine/scene/CRenderItem.h"

#include <algorithm>

namespace {

// Empties `array` and keeps its buffer (clear would free it).
template <class T> void empty(CArray<T>& array) {
    while (!array.empty())
        array.pop_back();
}

template <class T> void resize(CArray<T>& array, uint32_t size, const T& value) {
    // A frame's list mostly has the length of the last one's.
    if (array.size() == size) {
        std::fill(array.begin(), array.end(), value);
        return;
    }
    empty(array);
    array.reserve(size);
    for (uint32_t i = 0; i < size; ++i)
        array.push_back(value);
}

} // namespace

void sortRenderList(CArray<CRenderItem>& list) {
    // Clipped groups sort their lists every frame: one sorter a thread keeps
    // its arrays between them. A sort never starts another, so sharing it is
    // safe; an order it remembers from another list is checked before use.
    thread_local CRenderListSorter sorter;
    sorter.sort(list);
}

void CRenderListSorter::rankTextures(const CArray<CRenderItem>& list) {
    const uint32_t n = list.size();
    // The ranks follow from the keys in list order alone: a frame that
    // reaches the same textures in the same order as the last one has the
    // same ranks, found by one pass instead of a table look-up an item.
    if (m_keys.size() == n) {
        uint32_t same = 0;
        while (same < n && m_keys[same] == list[same].textureKey)
            ++same;
        if (same == n)
            return;
    }
    empty(m_keys);
    m_keys.reserve(n);
    for (const CRenderItem& item : list)
        m_keys.push_back(item.textureKey);
    uint32_t capacity = 16;
    while (capacity < n * 2)
        capacity *= 2;
    resize(m_tableKeys, capacity, uintptr_t(0));
    resize(m_tableRanks, capacity, 0u);
    empty(m_rank);
    m_rank.reserve(n);
    uint32_t next = 0;
    for (const CRenderItem& item : list) {
        if (item.textureKey == 0) {
            m_rank.push_back(next++);
            continue;
        }
        // Fibonacci hashing of the key; the table is at most half full.
        uint64_t hash = uint64_t(item.textureKey) * 0x9E3779B97F4A7C15ull;
        uint32_t slot = uint32_t(hash >> 32) & (capacity - 1);
        while (m_tableKeys[slot] != 0 && m_tableKeys[slot] != item.textureKey)
            slot = (slot + 1) & (capacity - 1);
        if (m_tableKeys[slot] == 0) {
            m_tableKeys[slot] = item.textureKey;
            m_tableRanks[slot] = next++;
        }
        m_rank.push_back(m_tableRanks[slot]);
    }
}

bool CRenderListSorter::less(const CArray<CRenderItem>& list, uint32_t a, uint32_t b) const {
    const float za = list[a].z;
    const float zb = list[b].z;
    if (za != zb)
        return za < zb;
    if (m_rank[a] != m_rank[b])
        return m_rank[a] < m_rank[b];
    return a < b;
}

void CRenderListSorter::sort(CArray<CRenderItem>& list) {
    m_reused = false;
    if (list.isSorted() || list.size() < 2)
        return;
    const uint32_t n = list.size();
    rankTextures(list);
    bool defined = true;
    for (const CRenderItem& item : list)
        if (item.z != item.z) {
            defined = false;
            break;
        }
    if (!defined) {
        // Undefined depths make no strict order: they keep their places
        // among the others as the heap sort leaves them, and the next frame
        // starts afresh.
        startOrder(n);
        m_valid = false;
        heapSort(m_order.data(), n, [&](uint32_t a, uint32_t b) { return less(list, a, b); });
    } else if (m_valid && m_order.size() == n) {
        // A frame's list is mostly last frame's with a few depths moved:
        // last time's order needs a few shifts, or none.
        m_reused = true;
        if (!settleLastOrder(list))
            std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) { return less(list, a, b); });
    } else {
        startOrder(n);
        m_valid = true;
        std::sort(m_order.begin(), m_order.end(), [&](uint32_t a, uint32_t b) { return less(list, a, b); });
    }
    empty(m_sorted);
    m_sorted.reserve(n);
    for (uint32_t k = 0; k < n; ++k)
        m_sorted.push_back(list[m_order[k]]);
    for (uint32_t k = 0; k < n; ++k)
        list[k] = m_sorted[k];
    list.setSorted(true);
}

void CRenderListSorter::startOrder(uint32_t n) {
    empty(m_order);
    m_order.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        m_order.push_back(i);
}

bool CRenderListSorter::settleLastOrder(const CArray<CRenderItem>& list) {
    // An insertion sort of last time's order. The keys make a strict order,
    // so whatever it starts from it ends in the one sorted order; it gives
    // up past a bound on its shifts, and what it did is still a permutation
    // that std::sort finishes.
    const uint32_t n = m_order.size();
    uint32_t* const order = m_order.data();
    uint64_t budget = uint64_t(n) * 4 + 64;
    for (uint32_t k = 1; k < n; ++k) {
        const uint32_t item = order[k];
        if (less(list, order[k - 1], item))
            continue;
        m_reused = false;
        uint32_t at = k;
        while (at > 0 && less(list, item, order[at - 1])) {
            order[at] = order[at - 1];
            --at;
            if (--budget == 0) {
                order[at] = item;
                return false;
            }
        }
        order[at] = item;
    }
    return true;
}
