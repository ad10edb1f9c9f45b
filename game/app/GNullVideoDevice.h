#pragma once

#include "engine/device/CWindowDevice.h"

struct CEngineCreationParams;
class CEngine;

// The window device with the null video driver standing in for OpenGL: a real
// window and event pump, no drawing. For tests and benchmarks that run the
// whole game headless; players are never offered it.
class GNullVideoDevice final : public CWindowDevice {
public:
    using CWindowDevice::CWindowDevice;

protected:
    ~GNullVideoDevice() override = default;

    [[nodiscard]] IGraphicsDriver* makeOpenGLDriver() override;
    // Where the system offers Direct3D, the chain would take it first.
    [[nodiscard]] IGraphicsDriver* makeDirect3D9Driver() override { return nullptr; }
    [[nodiscard]] IGraphicsDriver* makeDirect3D8Driver() override { return nullptr; }
};

// Creates the device from `params` and registers it as the engine instance;
// a CEngineFactory like createWindowDevice.
[[nodiscard]] CEngine* createNullVideoDevice(const CEngineCreationParams& params);
