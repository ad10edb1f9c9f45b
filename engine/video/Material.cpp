/*
 * Copies every field of a material, but only the source's used layers, and leaves the target
 * without a state key. The copy constructor reuses the assignment.
 */
#include "engine/video/Material.h"

// Every member starts at its default (no state key, default layers) before the assignment below
// runs.
Material::Material(const Material& other) { *this = other; }

Material& Material::operator=(const Material& other) {
    // On self-assignment the object returns at once and keeps its own state key.
    if (this == &other)
        return *this;
    // Whatever key either had, this one's fields are now open to change.
    m_stateKey = NoStateKey;
    materialType = other.materialType;
    ambient = other.ambient;
    diffuse = other.diffuse;
    emissive = other.emissive;
    specular = other.specular;
    shininess = other.shininess;
    param1 = other.param1;
    param2 = other.param2;
    thickness = other.thickness;
    // usedLayers caps the count at MaxLayers, so a source with layerCount 9 copies four layers.
    // Each one goes through TextureLayer's copy assignment.
    for (uint32_t i = 0; i < other.usedLayers(); ++i)
        layers[i] = other.layers[i];
    layerCount = other.layerCount;
    colorMask = other.colorMask;
    colorMaterial = other.colorMaterial;
    wireframe = other.wireframe;
    pointCloud = other.pointCloud;
    gouraud = other.gouraud;
    lighting = other.lighting;
    depthWrite = other.depthWrite;
    cullBack = other.cullBack;
    cullFront = other.cullFront;
    fog = other.fog;
    normalizeNormals = other.normalizeNormals;
    additive = other.additive;
    depthFunc = other.depthFunc;
    antiAlias = other.antiAlias;
    return *this;
}
