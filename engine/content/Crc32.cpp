#include "engine/content/Crc32.h"

#include <array>

namespace {

const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    return table;
}

// The table's entries differ in their top byte: the entry whose top byte is
// `b` is at index topIndex()[b]. This undoes one step of the register.
const std::array<uint8_t, 256>& topIndex() {
    static const std::array<uint8_t, 256> index = [] {
        std::array<uint8_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n)
            entries[crcTable()[n] >> 24] = uint8_t(n);
        return entries;
    }();
    return index;
}

} // namespace

uint32_t updateCrc32(uint32_t crc, const void* data, std::size_t count) {
    const std::array<uint32_t, 256>& table = crcTable();
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t c = crc ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i)
        c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

Crc32ByteDamage findCrc32ByteDamage(const void* data, std::size_t count, uint32_t stored) {
    const std::array<uint32_t, 256>& table = crcTable();
    const std::array<uint8_t, 256>& top = topIndex();
    // The difference is the CRC register, started at 0, over the damage
    // alone: a byte `flip` at `position` followed by zeros to the end. A byte
    // v leaves table[v] in the register; each zero byte after it steps the
    // register on. Stepping the difference back one byte at a time finds
    // where a single byte would have left it.
    const uint32_t difference = updateCrc32(0, data, count) ^ stored;
    Crc32ByteDamage found;
    if (difference == 0)
        return found;
    int candidates = 0;
    for (int k = 0; k < 4; ++k) {
        if ((difference & ~(0xFFu << (8 * k))) == 0) {
            found = {Crc32ByteDamage::Where::CheckValue, std::size_t(k), uint8_t(difference >> (8 * k))};
            ++candidates;
        }
    }
    uint32_t c = difference;
    for (std::size_t distance = 0; distance < count; ++distance) {
        const uint8_t v = top[c >> 24];
        if (table[v] == c && v != 0) {
            found = {Crc32ByteDamage::Where::Data, count - 1 - distance, v};
            if (++candidates > 1)
                return {};
        }
        // The register before the last zero byte: its low byte chose the
        // table entry, the rest was shifted down by 8.
        c = ((c ^ table[v]) << 8) | v;
    }
    return candidates == 1 ? found : Crc32ByteDamage{};
}
