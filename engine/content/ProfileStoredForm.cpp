/*
 * Converts a profile file between its stored and plain forms. The stored form is the body XORed
 * with the key, with the key index continuing from a given position, followed by a CRC-32 of the
 * plain body. storeProfileBody produces that form, plainBodyOf undoes it, and holdsItsCheckValue
 * verifies it block by block through the position argument.
 */
#include "engine/content/ProfileStoredForm.h"

#include "engine/content/Crc32.h"
#include "engine/io/ArchiveSupport.h"

#include <algorithm>

void scrambleProfileBytes(uint8_t* bytes, std::size_t count, std::string_view key, std::size_t position) {
    if (key.empty())
        return;
    // A key's length at a time: no division for each byte.
    std::size_t k = position % key.size();
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] ^= uint8_t(key[k]);
        if (++k == key.size())
            k = 0;
    }
}

std::vector<uint8_t> plainBodyOf(const std::vector<uint8_t>& stored, std::string_view key) {
    // A stored file shorter than the check value gives an empty body.
    const std::size_t size = stored.size() >= kProfileCheckValueSize ? stored.size() - kProfileCheckValueSize : 0;
    std::vector<uint8_t> plain(stored.begin(), stored.begin() + std::ptrdiff_t(size));
    scrambleProfileBytes(plain.data(), plain.size(), key);
    return plain;
}

uint32_t storedCheckValue(const std::vector<uint8_t>& stored) {
    return stored.size() >= kProfileCheckValueSize ? readLe32(stored.data() + stored.size() - kProfileCheckValueSize)
                                                   : 0;
}

void storeProfileBody(std::vector<uint8_t>& body, std::string_view key) {
    if (key.empty())
        return;
    // The CRC is taken over the plain bytes before they are scrambled, which is what
    // holdsItsCheckValue recomputes after descrambling.
    const uint32_t crc = updateCrc32(0, body.data(), body.size());
    scrambleProfileBytes(body.data(), body.size(), key);
    body.resize(body.size() + kProfileCheckValueSize);
    writeLe32(body.data() + body.size() - kProfileCheckValueSize, crc);
}

bool holdsItsCheckValue(const std::vector<uint8_t>& stored, std::string_view key) {
    if (stored.size() < kProfileCheckValueSize)
        return false;
    const std::size_t size = stored.size() - kProfileCheckValueSize;
    uint32_t crc = 0;
    uint8_t block[4096];
    for (std::size_t done = 0; done < size;) {
        const std::size_t count = std::min(sizeof block, size - done);
        std::copy_n(stored.data() + done, count, block);
        // Passing done keeps the key aligned across blocks. For example, with a 5-byte key the
        // block that starts at 4096 begins at key index 1.
        scrambleProfileBytes(block, count, key, done);
        crc = updateCrc32(crc, block, count);
        done += count;
    }
    return crc == readLe32(stored.data() + size);
}
