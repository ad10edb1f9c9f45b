/*
 * Tests the CRC-32 helpers against each other and against a CRC taken once over the whole input.
 * The helpers cover computing a check value, continuing one across chunks, finding one damaged
 * byte from a stored value, testing whether one place explains a CRC difference, and joining two
 * runs' values. Each test builds deterministic bytes, takes that reference CRC, then splits or
 * damages a copy and compares.
 */
#include "engine/content/Crc32.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(Crc32, MatchesTheStandardCheckValues) {
    const struct {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A start value of 0 begins a fresh CRC, so the empty text yields 0 itself.
        EXPECT_EQ(updateCrc32(0, c.text.data(), c.text.size()), c.crc);
    }
}

TEST(Crc32, RunningValueEqualsOneCrcOverTheWhole) {
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += char(i * 7 + 3);
    const uint32_t whole = updateCrc32(0, text.data(), text.size());
    uint32_t running = 0;
    // Chunks of 4096 over 10000 bytes are 4096, 4096 and 1808; min keeps the last one in range,
    // and each call continues from the previous result.
    for (size_t at = 0; at < text.size(); at += 4096)
        running = updateCrc32(running, text.data() + at, std::min<size_t>(4096, text.size() - at));
    EXPECT_EQ(running, whole);
}

TEST(Crc32, FindsTheOneDamagedByte) {
    std::vector<uint8_t> data(5000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31 + 7);
    const uint32_t crc = updateCrc32(0, data.data(), data.size());
    using Where = Crc32ByteDamage::Where;
    const struct {
        const char* what;
        std::vector<std::pair<size_t, uint8_t>> data; // position, flip
        int checkByte;                                // the check value's byte damaged, or -1
        uint8_t checkFlip;
        Where where;
        size_t position;
        uint8_t flip;
    } cases[] = {
        {"nothing", {}, -1, 0, Where::Nowhere, 0, 0},
        {"the first byte", {{0, 0x01}}, -1, 0, Where::Data, 0, 0x01},
        {"a byte inside", {{2345, 0xA7}}, -1, 0, Where::Data, 2345, 0xA7},
        {"the last byte", {{4999, 0xFF}}, -1, 0, Where::Data, 4999, 0xFF},
        {"the check value's lowest byte", {}, 0, 0x40, Where::CheckValue, 0, 0x40},
        {"the check value's highest byte", {}, 3, 0x81, Where::CheckValue, 3, 0x81},
        {"two bytes", {{10, 0x05}, {3000, 0x21}}, -1, 0, Where::Nowhere, 0, 0},
        {"a byte and the check value", {{10, 0x05}}, 2, 0x10, Where::Nowhere, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = data;
        for (const auto& [position, flip] : c.data)
            damaged[position] ^= flip;
        // The shift binds tighter than the XOR, so checkByte 3 with flip 0x81 XORs 0x81000000 into
        // the stored value, damaging its highest byte only.
        const uint32_t stored = c.checkByte >= 0 ? crc ^ uint32_t(c.checkFlip) << (8 * c.checkByte) : crc;
        const Crc32ByteDamage found = findCrc32ByteDamage(damaged.data(), damaged.size(), stored);
        EXPECT_EQ(found.where, c.where);
        // Position and flip mean something only when damage was found; the two-spot cases must
        // yield Nowhere, since no single byte explains them.
        if (c.where != Where::Nowhere) {
            EXPECT_EQ(found.position, c.position);
            EXPECT_EQ(found.flip, c.flip);
        }
    }
}

// Asked about one place, the check value tells whether one damaged byte
// there explains it, and how it was changed: at the place of the damage
// the change is found; at any other place, for one byte or two damaged,
// none is.
TEST(Crc32, TellsWhetherOneByteAtAPlaceExplainsTheDifference) {
    std::vector<uint8_t> data(70000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 131 + 17);
    const uint32_t crc = updateCrc32(0, data.data(), data.size());
    // The positions cover both ends, a spot past the first 4096, and one past 65536 in a
    // 70000-byte buffer.
    for (const size_t position : {size_t(0), size_t(1), size_t(4095), size_t(65537), data.size() - 1}) {
        SCOPED_TRACE(position);
        for (const uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0x5A), uint8_t(0xFF)}) {
            std::vector<uint8_t> damaged = data;
            damaged[position] ^= flip;
            // Both CRCs cover buffers of equal length, so their XOR depends only on the flip and
            // where it lies, not on the rest of the data.
            const uint32_t difference = updateCrc32(0, damaged.data(), damaged.size()) ^ crc;
            const Crc32ByteDamage found = locateCrc32ByteDamageAt(difference, data.size(), position);
            EXPECT_EQ(found.where, Crc32ByteDamage::Where::Data);
            EXPECT_EQ(found.position, position);
            EXPECT_EQ(found.flip, flip);
            for (const size_t other : {position + 1, position - 1, size_t(33333)}) {
                // For position 0, position - 1 wraps to a huge value, and for the last byte,
                // position + 1 equals the size; the bound drops both.
                if (other < data.size() && other != position) {
                    EXPECT_EQ(locateCrc32ByteDamageAt(difference, data.size(), other).where,
                              Crc32ByteDamage::Where::Nowhere)
                        << other;
                }
            }
            // A second damaged byte 9000 further on, wrapping past the end, leaves a difference
            // that no single change at position can explain.
            damaged[(position + 9000) % data.size()] ^= 0x21;
            EXPECT_EQ(
                locateCrc32ByteDamageAt(updateCrc32(0, damaged.data(), damaged.size()) ^ crc, data.size(), position)
                    .where,
                Crc32ByteDamage::Where::Nowhere);
        }
    }
    // A zero difference means nothing changed, so no place is reported.
    EXPECT_EQ(locateCrc32ByteDamageAt(0, data.size(), 10).where, Crc32ByteDamage::Where::Nowhere);
}

// The check value of two runs of bytes put together, from theirs alone.
TEST(Crc32, CombinesTheCheckValuesOfTwoRuns) {
    std::vector<uint8_t> data(9000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 131 + (i >> 7));
    // Splits 0 and 9000 make one of the two runs empty.
    for (const size_t split : {size_t(0), size_t(1), size_t(7), size_t(4096), size_t(8999), size_t(9000)}) {
        SCOPED_TRACE(split);
        const uint32_t first = updateCrc32(0, data.data(), split);
        const uint32_t second = updateCrc32(0, data.data() + split, data.size() - split);
        // The combine needs only the length of the second run, here 9000 - split bytes.
        EXPECT_EQ(combineCrc32(first, second, data.size() - split), updateCrc32(0, data.data(), data.size()));
        EXPECT_EQ(Crc32Shift(data.size() - split).combine(first, second), updateCrc32(0, data.data(), data.size()));
    }
}
