#include "engine/video/KeyedMaterial.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The bytes of a state, built on the stack: keying a state seen before
// allocates nothing.
struct StateBytes {
    // The header, the floats, the count and switches, and four layers.
    static constexpr std::size_t Capacity = 20 + 16 + 4 + 14 + Material::MaxLayers * (2 * sizeof(void*) + 5);

    [[nodiscard]] std::string_view view() const { return {data, size}; }

    char data[Capacity];
    std::size_t size = 0;
    // Set when a state did not fit: it then gets no key rather than the key
    // of a shorter one.
    bool overflow = false;
};

template <typename T> void append(StateBytes& bytes, const T& value) {
    static_assert(sizeof value <= StateBytes::Capacity);
    if (bytes.size + sizeof value > StateBytes::Capacity) {
        bytes.overflow = true;
        return;
    }
    std::memcpy(bytes.data + bytes.size, &value, sizeof value);
    bytes.size += sizeof value;
}

// Finds the keys of states by their bytes without making a string of them.
struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};

// A float as == sees it: -0 joins +0; false for NaN, which equals nothing.
bool appendFloat(StateBytes& bytes, float value) {
    if (std::isnan(value))
        return false;
    append(bytes, value == 0.0f ? 0.0f : value);
    return true;
}

// The fields == looks at, in a form where equal materials give equal bytes;
// false when the material equals nothing.
bool stateBytes(const Material& m, StateBytes& bytes) {
    append(bytes, m.materialType);
    append(bytes, m.ambient.value);
    append(bytes, m.diffuse.value);
    append(bytes, m.emissive.value);
    append(bytes, m.specular.value);
    if (!appendFloat(bytes, m.shininess) || !appendFloat(bytes, m.param1) || !appendFloat(bytes, m.param2) ||
        !appendFloat(bytes, m.thickness))
        return false;
    append(bytes, m.layerCount);
    const uint8_t flags[] = {
        m.colorMask,          m.colorMaterial,     uint8_t(m.wireframe),        uint8_t(m.pointCloud),
        uint8_t(m.gouraud),   uint8_t(m.lighting), uint8_t(m.depthWrite),       uint8_t(m.cullBack),
        uint8_t(m.cullFront), uint8_t(m.fog),      uint8_t(m.normalizeNormals), uint8_t(m.additive),
        m.depthFunc,          m.antiAlias};
    append(bytes, flags);
    for (uint32_t i = 0; i < m.usedLayers(); ++i) {
        const TextureLayer& layer = m.layers[i];
        append(bytes, layer.texture);
        append(bytes, layer.ownTextureMatrix());
        const uint8_t settings[] = {layer.wrap, uint8_t(layer.bilinear), uint8_t(layer.trilinear), layer.anisotropy,
                                    uint8_t(layer.lodBias)};
        append(bytes, settings);
    }
    return true;
}

} // namespace

uint32_t materialStateKey(const Material& material) {
    StateBytes bytes;
    if (!stateBytes(material, bytes) || bytes.overflow)
        return Material::NoStateKey;
    // Keys are handed out on edits only, never per quad; the lock keeps a
    // loader on another thread safe.
    static std::mutex lock;
    static std::unordered_map<std::string, uint32_t, BytesHash, std::equal_to<>> keys;
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = keys.find(bytes.view());
    if (found != keys.end())
        return found->second;
    // The batch keeps the largest value for "no key may pass".
    constexpr uint32_t lastKey = std::numeric_limits<uint32_t>::max() - 1;
    if (keys.size() >= lastKey)
        return Material::NoStateKey;
    const auto key = static_cast<uint32_t>(keys.size() + 1);
    keys.emplace(std::string(bytes.view()), key);
    return key;
}

KeyedMaterial::KeyedMaterial(const Material& material) : m_material(material) { rekey(); }

KeyedMaterial& KeyedMaterial::operator=(const Material& material) {
    m_material = material;
    rekey();
    return *this;
}

void KeyedMaterial::rekey() { m_material.m_stateKey = materialStateKey(m_material); }
