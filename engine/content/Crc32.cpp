#include "engine/content/Crc32.h"

#include <array>
#include <utility>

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

// Eight tables: entry n of table k is the register's change over byte n
// followed by k zero bytes. They step the register over eight bytes at
// once, in four times less time than a byte at a time: a large file's
// check is a small part of reading it.
const std::array<std::array<uint32_t, 256>, 8>& sliceTables() {
    static const std::array<std::array<uint32_t, 256>, 8> tables = [] {
        std::array<std::array<uint32_t, 256>, 8> out{};
        out[0] = crcTable();
        for (std::size_t k = 1; k < out.size(); ++k)
            for (uint32_t n = 0; n < 256; ++n)
                out[k][n] = (out[k - 1][n] >> 8) ^ out[0][out[k - 1][n] & 0xFF];
        return out;
    }();
    return tables;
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

// A 32x32 matrix over GF(2): column i is the image of bit i.
struct BitMatrix {
    uint32_t columns[32] = {};
};

uint32_t times(const BitMatrix& matrix, uint32_t vector) {
    uint32_t out = 0;
    for (int bit = 0; vector != 0; ++bit, vector >>= 1)
        if (vector & 1)
            out ^= matrix.columns[bit];
    return out;
}

BitMatrix times(const BitMatrix& left, const BitMatrix& right) {
    BitMatrix out;
    for (int bit = 0; bit < 32; ++bit)
        out.columns[bit] = times(left, right.columns[bit]);
    return out;
}

// The register's change over 2^k zero bytes, for k = 0 to 63. Their
// product over the bits of a length is the change over that many.
const std::array<BitMatrix, 64>& zeroPowers() {
    static const std::array<BitMatrix, 64> powers = [] {
        std::array<BitMatrix, 64> out{};
        // One zero bit: shift right, the polynomial fed back from bit 0.
        BitMatrix bit;
        bit.columns[0] = 0xEDB88320u;
        for (int i = 1; i < 32; ++i)
            bit.columns[i] = 1u << (i - 1);
        BitMatrix step = times(bit, bit); // two bits
        step = times(step, step);         // four
        step = times(step, step);         // a byte
        out[0] = step;
        for (std::size_t k = 1; k < out.size(); ++k)
            out[k] = times(out[k - 1], out[k - 1]);
        return out;
    }();
    return powers;
}

// The register's change over 2^k zero bytes taken back: the inverse of each
// of zeroPowers().
const std::array<BitMatrix, 64>& zeroPowersBack() {
    static const std::array<BitMatrix, 64> powers = [] {
        // The inverse of one zero byte's step, by Gauss-Jordan elimination
        // over GF(2) on the rows of [step | identity].
        const BitMatrix& step = zeroPowers()[0];
        uint64_t rows[32] = {};
        for (int row = 0; row < 32; ++row) {
            uint32_t bits = 0;
            for (int column = 0; column < 32; ++column)
                bits |= ((step.columns[column] >> row) & 1u) << column;
            rows[row] = uint64_t(bits) | uint64_t(1) << (32 + row);
        }
        for (int column = 0; column < 32; ++column) {
            int pivot = column;
            while (pivot < 32 && !((rows[pivot] >> column) & 1))
                ++pivot;
            std::swap(rows[column], rows[pivot]);
            for (int row = 0; row < 32; ++row)
                if (row != column && ((rows[row] >> column) & 1))
                    rows[row] ^= rows[column];
        }
        BitMatrix back;
        for (int row = 0; row < 32; ++row)
            for (int column = 0; column < 32; ++column)
                back.columns[column] |= uint32_t((rows[row] >> (32 + column)) & 1) << row;
        std::array<BitMatrix, 64> out{};
        out[0] = back;
        for (std::size_t k = 1; k < out.size(); ++k)
            out[k] = times(out[k - 1], out[k - 1]);
        return out;
    }();
    return powers;
}

} // namespace

Crc32Shift::Crc32Shift(uint64_t zeroBytes) {
    BitMatrix result;
    for (int i = 0; i < 32; ++i)
        result.columns[i] = 1u << i;
    const std::array<BitMatrix, 64>& powers = zeroPowers();
    for (std::size_t k = 0; zeroBytes != 0; ++k, zeroBytes >>= 1)
        if (zeroBytes & 1)
            result = times(powers[k], result);
    for (int i = 0; i < 32; ++i)
        m_columns[i] = result.columns[i];
}

uint32_t Crc32Shift::combine(uint32_t crc, uint32_t appended) const {
    // The initial and final inversions of the two values cancel out: what
    // is left is the first value carried over the appended bytes.
    uint32_t out = appended;
    for (int bit = 0; crc != 0; ++bit, crc >>= 1)
        if (crc & 1)
            out ^= m_columns[bit];
    return out;
}

uint32_t combineCrc32(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    return Crc32Shift(lengthB).combine(crcA, crcB);
}

uint32_t updateCrc32Register(uint32_t reg, const void* data, std::size_t count) {
    const std::array<std::array<uint32_t, 256>, 8>& t = sliceTables();
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint32_t low = reg ^ (uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                                    uint32_t(bytes[i + 3]) << 24);
        reg = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][bytes[i + 4]] ^ t[2][bytes[i + 5]] ^ t[1][bytes[i + 6]] ^ t[0][bytes[i + 7]];
    }
    for (; i < count; ++i)
        reg = t[0][(reg ^ bytes[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}

uint32_t shiftCrc32Register(uint32_t reg, uint64_t zeroBytes) {
    const std::array<BitMatrix, 64>& powers = zeroPowers();
    for (std::size_t k = 0; zeroBytes != 0 && reg != 0; ++k, zeroBytes >>= 1)
        if (zeroBytes & 1)
            reg = times(powers[k], reg);
    return reg;
}

uint32_t updateCrc32(uint32_t crc, const void* data, std::size_t count) {
    return updateCrc32Register(crc ^ 0xFFFFFFFFu, data, count) ^ 0xFFFFFFFFu;
}

Crc32ByteDamage findCrc32ByteDamage(const void* data, std::size_t count, uint32_t stored) {
    return locateCrc32ByteDamage(updateCrc32(0, data, count) ^ stored, count);
}

Crc32ByteDamage locateCrc32ByteDamage(uint32_t difference, std::size_t count) {
    const std::array<uint32_t, 256>& table = crcTable();
    const std::array<uint8_t, 256>& top = topIndex();
    // The difference is the CRC register, started at 0, over the damage
    // alone: a byte `flip` at `position` followed by zeros to the end. A byte
    // v leaves table[v] in the register; each zero byte after it steps the
    // register on. Stepping the difference back one byte at a time finds
    // where a single byte would have left it.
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

Crc32ByteDamage locateCrc32ByteDamageAt(uint32_t difference, std::size_t count, std::size_t position) {
    if (difference == 0 || position >= count)
        return {};
    // The difference is what the damaged byte left in the register,
    // stepped on by the zero bytes after it.
    uint32_t reg = difference;
    const std::array<BitMatrix, 64>& back = zeroPowersBack();
    uint64_t after = count - 1 - position;
    for (std::size_t k = 0; after != 0 && reg != 0; ++k, after >>= 1)
        if (after & 1)
            reg = times(back[k], reg);
    const uint8_t v = topIndex()[reg >> 24];
    if (v == 0 || crcTable()[v] != reg)
        return {};
    return {Crc32ByteDamage::Where::Data, position, v};
}
