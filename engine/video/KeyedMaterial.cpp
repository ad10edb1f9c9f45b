#include "engine/video/KeyedMaterial.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

template <typename T> void append(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A float as == sees it: -0 joins +0; false for NaN, which equals nothing.
bool appendFloat(std::string& bytes, float value) {
    if (std::isnan(value))
        return false;
    append(bytes, value == 0.0f ? 0.0f : value);
    return true;
}

// The fields == looks at, in a form where equal materials give equal bytes;
// false when the material equals nothing.
bool stateBytes(const Material& m, std::string& bytes) {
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
    std::string bytes;
    bytes.reserve(160);
    if (!stateBytes(material, bytes))
        return Material::NoStateKey;
    // Keys are handed out on edits only, never per quad; the lock keeps a
    // loader on another thread safe.
    static std::mutex lock;
    static std::unordered_map<std::string, uint32_t> keys;
    const std::lock_guard<std::mutex> guard(lock);
    const auto found = keys.find(bytes);
    if (found != keys.end())
        return found->second;
    // The batch keeps the largest value for "no key may pass".
    constexpr uint32_t lastKey = std::numeric_limits<uint32_t>::max() - 1;
    if (keys.size() >= lastKey)
        return Material::NoStateKey;
    const auto key = static_cast<uint32_t>(keys.size() + 1);
    keys.emplace(std::move(bytes), key);
    return key;
}

KeyedMaterial::KeyedMaterial(const Material& material) : m_material(material) { rekey(); }

KeyedMaterial& KeyedMaterial::operator=(const Material& material) {
    m_material = material;
    rekey();
    return *this;
}

void KeyedMaterial::rekey() { m_material.m_stateKey = materialStateKey(m_material); }
