#pragma once

#include <cstddef>
#include <cstdint>

// The CRC-32 of IEEE 802.3 (reflected polynomial EDB88320, initial value and
// final XOR all ones): the check value of "123456789" is CBF43926. `crc` is
// the running value of the bytes before, 0 for the first block, so a series
// of calls over consecutive blocks gives the CRC-32 of all of them.
[[nodiscard]] uint32_t updateCrc32(uint32_t crc, const void* data, std::size_t count);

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
