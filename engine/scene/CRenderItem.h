#pragma once

#include "engine/core/CArray.h"

#include <cstdint>

class BaseNode;
class CRect;

// One entry of a frame's render list: the node to draw, a key that tells the
// texture the node draws with apart from others (0 for none), the node's
// depth (the z translation of its absolute matrix) and the screen rectangle
// the node is clipped to, or null. Items collected by a clipped group carry
// the group's rectangle, which lives while the group draws them; the node's
// `render` receives it. The key only says which items share a texture: its
// value (an address) never decides an order.
struct CRenderItem {
    BaseNode* node = nullptr;
    uintptr_t textureKey = 0;
    float z = 0.0f;
    const CRect* clip = nullptr;
};

// Sorts a list collected in tree order for drawing: ascending depth; at one
// depth the items of one texture together, so that the quad batch draws them
// in one go, the textures in the order the tree first reaches them (an item
// without a texture counts as one of its own), and the items of one texture
// in tree order. Every item has its own place in that order, so the result
// depends on the tree alone, never on where textures were allocated or on
// the sort's steps. Skipped when the list is already marked sorted.
void sortRenderList(CArray<CRenderItem>& list);

// Sorts a frame's render list exactly as sortRenderList does, starting from
// the order found last time: a list of last time's length is put in order by
// an insertion sort of that order, which costs one pass when it still holds
// (the keys above are a strict order, so any sort ends in the same one) and a
// few shifts when some depths moved. A list with an undefined depth (NaN) is
// always sorted afresh. Keeps its arrays between frames: a list of steady
// length allocates nothing.
class CRenderListSorter {
public:
    void sort(CArray<CRenderItem>& list);
    // Whether the last call found the order of the one before unchanged.
    [[nodiscard]] bool reusedOrder() const { return m_reused; }

private:
    // Gives each item the rank of its texture: the textures numbered in the
    // order the list first reaches them.
    void rankTextures(const CArray<CRenderItem>& list);
    [[nodiscard]] bool less(const CArray<CRenderItem>& list, uint32_t a, uint32_t b) const;
    // m_order as 0, 1, ..., n - 1.
    void startOrder(uint32_t n);
    // Insertion-sorts m_order; false when it gave up (the order is then a
    // permutation still to be sorted). Clears m_reused when anything moved.
    [[nodiscard]] bool settleLastOrder(const CArray<CRenderItem>& list);

    // Index in the list of the item at each sorted position.
    CArray<uint32_t> m_order;
    // The texture rank of each item of the list.
    CArray<uint32_t> m_rank;
    // The texture keys the ranks were found for, in list order.
    CArray<uintptr_t> m_keys;
    // An open-addressed table from texture key to rank (0 marks a free slot).
    CArray<uintptr_t> m_tableKeys;
    CArray<uint32_t> m_tableRanks;
    CArray<CRenderItem> m_sorted;
    bool m_valid = false;
    bool m_reused = false;
};
