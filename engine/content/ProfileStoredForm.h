#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How a profile file is stored. The plain body (UTF-16 XML) has every byte
// XORed with the key, the key index running on from the first byte to the
// last (scrambling and descrambling are the same), and is followed by the
// check value: the CRC-32 of the plain body, 4 bytes little-endian. With an
// empty key the file is the plain body alone.

inline constexpr std::size_t kProfileCheckValueSize = 4;

// The key byte that scrambles the byte at `position` of a body (`key` not
// empty).
[[nodiscard]] inline uint8_t profileKeyByte(std::string_view key, std::size_t position) {
    return uint8_t(key[position % key.size()]);
}

// XORs `count` bytes that stand at `position` of a body with the key; an
// empty key leaves them.
void scrambleProfileBytes(uint8_t* bytes, std::size_t count, std::string_view key, std::size_t position = 0);

// The plain body of the stored file `stored`: its bytes before the check
// value, descrambled (none when it is shorter than a check value).
[[nodiscard]] std::vector<uint8_t> plainBodyOf(const std::vector<uint8_t>& stored, std::string_view key);

// The check value the stored file ends with; 0 when it is too short to
// hold one.
[[nodiscard]] uint32_t storedCheckValue(const std::vector<uint8_t>& stored);

// `body`, a plain body, made the stored file in place: scrambled and closed
// by its check value (an empty key leaves it as it is).
void storeProfileBody(std::vector<uint8_t>& body, std::string_view key);

// True when the stored file `stored` ends with the check value of its
// descrambled body (a file shorter than a check value has none). The body
// is descrambled a block at a time, so a large file is not held twice.
[[nodiscard]] bool holdsItsCheckValue(const std::vector<uint8_t>& stored, std::string_view key);
