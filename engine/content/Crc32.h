#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of IEEE 802.3 (reflected polynomial EDB88320, initial value and
// final XOR all ones): the check value of "123456789" is CBF43926. `crc` is
// the running value of the bytes before, 0 for the first block, so a series
// of calls over consecutive blocks gives the CRC-32 of all of them.
[[nodiscard]] uint32_t updateCrc32(uint32_t crc, const void* data, std::size_t count);

// The CRC register stepped over `count` bytes, without the initial and final
// inversions of the CRC-32: it is linear in the register and in the bytes.
[[nodiscard]] uint32_t updateCrc32Register(uint32_t reg, const void* data, std::size_t count);
// The register `reg` stepped over `zeroBytes` zero bytes, without stepping
// them one by one.
[[nodiscard]] uint32_t shiftCrc32Register(uint32_t reg, uint64_t zeroBytes);

// The CRC-32 of the bytes of `crcA` followed by those of `crcB`, the second
// `lengthB` bytes long, from the two check values alone.
[[nodiscard]] uint32_t combineCrc32(uint32_t crcA, uint32_t crcB, uint64_t lengthB);

// Appending `zeroBytes` bytes to some bytes changes their CRC-32 in a way that
// depends on their CRC-32 alone: this is that change, made once and applied
// to any number of check values (combineCrc32 with a fixed length, cheaply).
class Crc32Shift {
public:
    explicit Crc32Shift(uint64_t zeroBytes);

    // The CRC-32 of the bytes of `crc` followed by the bytes of `appended`
    // (the shift's length of them).
    [[nodiscard]] uint32_t combine(uint32_t crc, uint32_t appended) const;
    // A CRC register (see updateCrc32Register) stepped over the zero bytes.
    [[nodiscard]] uint32_t apply(uint32_t reg) const { return combine(reg, 0); }

private:
    // The linear map on the register, one column per bit.
    uint32_t m_columns[32] = {};
};

// Where one damaged byte lies when one alone explains why some bytes do not
// match their stored CRC-32: in the bytes (`position` counts from their
// first), in the stored check value (`position` 0 to 3, its bytes from the
// lowest), or nowhere (no single byte explains it, or more than one could).
// XOR `flip` into that byte to mend it.
struct Crc32ByteDamage {
    enum class Where { Nowhere, Data, CheckValue };
    Where where = Where::Nowhere;
    std::size_t position = 0;
    uint8_t flip = 0;
};

// Finds the one byte, among `data` and its stored CRC-32 `stored`, whose
// change explains the mismatch; Nowhere when they match. One pass over the
// bytes: the CRC is linear, so the difference of the two check values points
// at the byte.
[[nodiscard]] Crc32ByteDamage findCrc32ByteDamage(const void* data, std::size_t count, uint32_t stored);

// The same from the difference alone (the CRC-32 of `count` bytes XORed with
// their stored one), without the bytes.
[[nodiscard]] Crc32ByteDamage locateCrc32ByteDamage(uint32_t difference, std::size_t count);

// Whether one damaged byte at `position` of `count` bytes explains the
// difference of their CRC-32 and the stored one: Data with the flip when it
// does, Nowhere otherwise. A few dozen operations, whatever the distance to
// the end: the register is stepped back over the bytes after it at once.
[[nodiscard]] Crc32ByteDamage locateCrc32ByteDamageAt(uint32_t difference, std::size_t count, std::size_t position);
