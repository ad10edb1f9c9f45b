#pragma once

#include "engine/video/Material.h"

#include <cstdint>

// A material that changes only through its owner's edit calls, so that it
// can carry the key of its state (Material::stateKey): materials of equal
// state get the same key, whoever holds them, and the quad batch joins their
// quads by comparing the keys alone. A material with a NaN float equals
// nothing and gets no key. Nodes whose quads go through the batch keep their
// materials in one.
class KeyedMaterial {
public:
    KeyedMaterial() : KeyedMaterial(Material()) {}
    explicit KeyedMaterial(const Material& material);
    // Copies are keyed anew: a copied texture matrix is a different one.
    KeyedMaterial(const KeyedMaterial& other) : KeyedMaterial(other.m_material) {}
    KeyedMaterial& operator=(const KeyedMaterial& other) { return *this = other.m_material; }
    KeyedMaterial& operator=(const Material& material);
    ~KeyedMaterial() = default;

    [[nodiscard]] const Material& get() const { return m_material; }

    // Lets `change` alter the material, then keys its new state.
    template <typename Change> void edit(Change&& change) {
        change(m_material);
        rekey();
    }

private:
    void rekey();

    Material m_material;
};

// The key of `material`'s state, handed out once per state and kept for the
// rest of the run; NoStateKey when a float is NaN or the keys ran out.
[[nodiscard]] uint32_t materialStateKey(const Material& material);
