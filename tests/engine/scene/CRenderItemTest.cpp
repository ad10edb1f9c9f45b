#include "engine/scene/CRenderItem.h"

#include "engine/core/CRect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

using ::testing::ElementsAre;

TEST(CRenderItem, SortsByDepthThenTexturesInTreeOrderWhateverTheirAddresses) {
    // Items in tree order, told apart by their clips; the keys stand for
    // texture addresses, and a second run gives the same textures other ones.
    CRect rects[7];
    const struct {
        float z;
        uintptr_t key;
        uintptr_t otherKey;
    } items[] = {{1, 20, 5}, {1, 10, 50}, {0, 0, 0}, {1, 20, 5}, {1, 0, 0}, {1, 10, 50}, {0, 10, 50}};
    for (bool other : {false, true}) {
        SCOPED_TRACE(other ? "other addresses" : "first addresses");
        CArray<CRenderItem> list;
        for (size_t i = 0; i < std::size(items); ++i)
            list.push_back(CRenderItem{nullptr, other ? items[i].otherKey : items[i].key, items[i].z, &rects[i]});
        EXPECT_FALSE(list.isSorted());
        sortRenderList(list);
        EXPECT_TRUE(list.isSorted());
        std::string order;
        for (const CRenderItem& item : list)
            order += char('a' + (item.clip - rects));
        // Depth 0: g's texture comes before c, which has none; depth 1: a's
        // texture (a, d), then b's (b, f), then e.
        EXPECT_EQ(order, "gcadbfe");
    }
}

namespace {

// A frame's list: item i is told apart by its clip, &rects[i].
struct SorterFrame {
    const char* what;
    std::vector<std::pair<float, uintptr_t>> items;
    bool reused;
};

} // namespace

TEST(CRenderItem, SorterOrdersEachFrameAsTheListSortAndReusesOnlyARepeatedOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SorterFrame frames[] = {
        {"first frame", {{2, 7}, {1, 3}, {2, 9}, {2, 1}, {-1, 5}, {1, 2}, {2, 7}, {0, 0}}, false},
        {"the same list", {{2, 7}, {1, 3}, {2, 9}, {2, 1}, {-1, 5}, {1, 2}, {2, 7}, {0, 0}}, true},
        {"depths move, order and ties kept",
         {{3, 7}, {1, 3}, {3, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 7}, {0.5f, 0}},
         true},
        {"two items swap places", {{3, 7}, {1, 3}, {3, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 7}, {2, 0}}, false},
        {"a tie comes apart", {{3, 7}, {1, 3}, {3, 9}, {3, 1}, {-4, 5}, {1, 2}, {3.5f, 7}, {2, 0}}, false},
        {"a tie forms", {{3, 7}, {1, 3}, {3, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 7}, {2, 0}}, false},
        {"a texture key breaks a tie", {{3, 7}, {1, 3}, {3, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 8}, {2, 0}}, false},
        {"unchanged again", {{3, 7}, {1, 3}, {3, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 8}, {2, 0}}, true},
        {"one item more", {{3, 7}, {1, 3}, {3, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 8}, {2, 0}, {0, 4}}, false},
        {"an undefined depth", {{3, 7}, {1, 3}, {nan, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 8}, {2, 0}, {0, 4}}, false},
        {"the same undefined depth",
         {{3, 7}, {1, 3}, {nan, 9}, {3, 1}, {-4, 5}, {1, 2}, {3, 8}, {2, 0}, {0, 4}},
         false},
        {"all equal", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, false},
        {"all equal again", {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}, true},
    };
    CRect rects[16];
    CRenderListSorter sorter;
    CArray<CRenderItem> list;
    for (const SorterFrame& frame : frames) {
        SCOPED_TRACE(frame.what);
        CArray<CRenderItem> expected;
        while (!list.empty())
            list.pop_back();
        for (size_t i = 0; i < frame.items.size(); ++i) {
            const CRenderItem item{nullptr, frame.items[i].second, frame.items[i].first, &rects[i]};
            list.push_back(item);
            expected.push_back(item);
        }
        sortRenderList(expected);
        sorter.sort(list);
        EXPECT_TRUE(list.isSorted());
        EXPECT_EQ(sorter.reusedOrder(), frame.reused);
        ASSERT_EQ(list.size(), expected.size());
        for (uint32_t k = 0; k < list.size(); ++k)
            EXPECT_EQ(list[k].clip - rects, expected[k].clip - rects) << "position " << k;
    }
}

namespace {

// The drawing order worked out apart from the sorter: by depth, then by the
// rank of the item's texture among the textures in list order (an item
// without one ranks on its own), then by list order.
std::vector<uint32_t> referenceOrder(const std::vector<std::pair<float, uintptr_t>>& items) {
    std::vector<uint32_t> rank(items.size());
    std::map<uintptr_t, uint32_t> textures;
    uint32_t next = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const uintptr_t key = items[i].second;
        if (key == 0)
            rank[i] = next++;
        else
            rank[i] = textures.try_emplace(key, next).second ? next++ : textures[key];
    }
    std::vector<uint32_t> order(items.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (items[a].first != items[b].first)
            return items[a].first < items[b].first;
        return rank[a] < rank[b];
    });
    return order;
}

} // namespace

TEST(CRenderItem, SorterFollowsMovingDepthsFrameAfterFrame) {
    // A town's list: a few hundred items on a few textures, most standing
    // still, some walking (their depth drifts a little each frame), and
    // frames where many depths jump at once (the whole list turned round),
    // which is more than shifting last frame's order should take on.
    constexpr size_t kItems = 300;
    std::vector<std::pair<float, uintptr_t>> items(kItems);
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (size_t i = 0; i < kItems; ++i)
        items[i] = {float(next() % 50), uintptr_t(next() % 6) * 16};
    std::vector<CRect> rects(kItems);
    CRenderListSorter sorter;
    CArray<CRenderItem> list;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        if (frame % 10 == 9) {
            for (auto& item : items)
                item.first = 100.0f - item.first;
        } else if (frame > 0) {
            for (size_t i = 0; i < kItems; i += 7)
                items[i].first += float(int(next() % 5) - 2) * 0.5f;
        }
        while (!list.empty())
            list.pop_back();
        for (size_t i = 0; i < kItems; ++i)
            list.push_back(CRenderItem{nullptr, items[i].second, items[i].first, &rects[i]});
        sorter.sort(list);
        const std::vector<uint32_t> expected = referenceOrder(items);
        ASSERT_EQ(list.size(), expected.size());
        for (uint32_t k = 0; k < list.size(); ++k)
            ASSERT_EQ(list[k].clip - rects.data(), expected[k]) << "position " << k;
    }
}
