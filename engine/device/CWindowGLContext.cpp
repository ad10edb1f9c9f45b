/*
 * Adapts a platform window's OpenGL context to the IGLContext interface the video drivers use: the
 * owned CPlatformWindowContext answers every call but procAddress, and it is destroyed along with
 * this object.
 */
#include "engine/device/CWindowGLContext.h"

#include "engine/platform/CPlatformWindowContext.h"
#include "engine/platform/PlatformGL.h"

CWindowGLContext::CWindowGLContext(std::unique_ptr<CPlatformWindowContext> context) : m_context(std::move(context)) {}

CWindowGLContext::~CWindowGLContext() = default;

bool CWindowGLContext::makeCurrent() { return m_context->makeCurrent(); }

bool CWindowGLContext::swapBuffers() { return m_context->swapBuffers(); }

bool CWindowGLContext::setSwapInterval(int32_t interval) { return m_context->setSwapInterval(interval); }

// Goes through the platform's global loader, not m_context, so this lookup does not touch the
// window's context.
void* CWindowGLContext::procAddress(const char* name) { return platformGLGetProcAddress(name); }

bool CWindowGLContext::keepsPresentedFrameInBackBuffer() const { return m_context->keepsPresentedFrameInBackBuffer(); }

void* CWindowGLContext::windowHandle() const { return m_context->windowHandle(); }

void* CWindowGLContext::contextHandle() const { return m_context->contextHandle(); }
