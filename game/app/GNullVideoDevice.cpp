#include "game/app/GNullVideoDevice.h"

#include "engine/video/CNullGraphicsDriver.h"

IGraphicsDriver* GNullVideoDevice::makeOpenGLDriver() {
    return createNullDriver(getCreationParams(), getFileSystem(), getClock());
}

CEngine* createNullVideoDevice(const CEngineCreationParams& params) {
    // The first device is made with the null driver and no window, which
    // always succeeds; the game then asks for its window.
    GNullVideoDevice* device = new GNullVideoDevice(params);
    setEngineInstance(device);
    return device;
}
