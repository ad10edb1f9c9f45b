/*
 * Implements the graphics driver on the OpenGL fixed-function pipeline, on top of a null driver
 * base that keeps the engine-side state. createOpenGLDriver builds the driver and runs initialize,
 * which checks and activates the context, loads entry points, reads the frame-buffer format, then
 * lets initializeGL set default GL state and register the material renderers. drawPrimitives
 * converts vertex colours, applies 2D or 3D transforms, and calls switchMaterial, which diffs
 * m_currentMaterial against m_lastMaterial and hands the change to the material type renderer and
 * applyBaseStates. Image drawing runs in a separate image mode with its own states. The flags
 * m_resetStates, m_transformChanged and m_imageMode tell the next draw what to resend. Driver
 * textures sit in an intrusive doubly linked list, so the destructor can detach the ones that
 * outlive it.
 */
#include "engine/video/CGLDriver.h"

#include "engine/content/CPixelImage.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CLog.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CVector3d.h"
#include "engine/video/CGLAsmProgramRenderer.h"
#include "engine/video/CGLDriverTexture.h"
#include "engine/video/CGLFramebufferTexture.h"
#include "engine/video/CGLSLProgramRenderer.h"
#include "engine/video/CImageTexture.h"
#include "engine/video/GLMaterialRenderers.h"
#include "engine/video/IGLContext.h"
#include "engine/video/IMaterialTypeRenderer.h"
#include "engine/video/MaterialTypes.h"
#include "engine/video/OpenGLDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// setMatrix uses this to reject a kind whose numeric value would index past m_matrices.
bool isMatrixKind(MatrixKind kind) { return static_cast<uint32_t>(kind) < MatrixKindCount; }

// PointSprites is drawn as plain GL_POINTS; drawPrimitives adds the sprite state around the draw.
// A value outside the enum falls through to GL_TRIANGLES.
GLenum primitiveMode(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::Points:
    case PrimitiveType::PointSprites:
        return GL_POINTS;
    case PrimitiveType::LineStrip:
        return GL_LINE_STRIP;
    case PrimitiveType::LineLoop:
        return GL_LINE_LOOP;
    case PrimitiveType::Lines:
        return GL_LINES;
    case PrimitiveType::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan:
        return GL_TRIANGLE_FAN;
    case PrimitiveType::Triangles:
        return GL_TRIANGLES;
    case PrimitiveType::QuadStrip:
        return GL_QUAD_STRIP;
    case PrimitiveType::Quads:
        return GL_QUADS;
    case PrimitiveType::Polygon:
        return GL_POLYGON;
    }
    return GL_TRIANGLES;
}

// Any code not listed, including values that name no depth function, maps to GL_LEQUAL. DepthOff
// never reaches here, because applyBaseStates disables the depth test instead of calling this.
GLenum depthFunction(uint8_t code) {
    switch (code) {
    case Material::DepthEqual:
        return GL_EQUAL;
    case Material::DepthLess:
        return GL_LESS;
    case Material::DepthNotEqual:
        return GL_NOTEQUAL;
    case Material::DepthGreaterEqual:
        return GL_GEQUAL;
    case Material::DepthGreater:
        return GL_GREATER;
    case Material::DepthAlways:
        return GL_ALWAYS;
    default:
        return GL_LEQUAL;
    }
}

// Scales each 8-bit channel to 0..1, so a channel of 255 gives 1.0 and 128 gives about 0.502.
void colorToFloats(CColor color, GLfloat out[4]) {
    out[0] = static_cast<GLfloat>(color.red()) / 255.0f;
    out[1] = static_cast<GLfloat>(color.green()) / 255.0f;
    out[2] = static_cast<GLfloat>(color.blue()) / 255.0f;
    out[3] = static_cast<GLfloat>(color.alpha()) / 255.0f;
}

// Copies the channels unchanged, without clamping, for calls that take float colours directly.
void colorfToFloats(const CColorf& color, GLfloat out[4]) {
    out[0] = color.r;
    out[1] = color.g;
    out[2] = color.b;
    out[3] = color.a;
}

// The intersection of two rectangles; empty (right <= left or bottom <= top)
// when they do not overlap.
CRectI intersect(const CRectI& a, const CRectI& b) {
    // For example, (0, 0, 100, 50) and (80, 40, 200, 300) give (80, 40, 100, 50); (0, 0, 10, 10)
    // and (20, 20, 30, 30) give (20, 20, 10, 10), which is empty and turned.
    return CRectI(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
}

// A zero-width or zero-height rectangle counts as empty, as does one with swapped edges.
bool isEmpty(const CRectI& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// Strictly swapped edges only, so a zero-width rectangle is empty but not turned. The image calls
// reject turned clips and let empty ones through.
bool isTurned(const CRectI& rect) { return rect.right < rect.left || rect.bottom < rect.top; }

// The texture transform of a layer in the form GL applies to two texture
// coordinates: the 2 x 2 part and the translation kept in the third row.
CMat4 textureForm(const CMat4& matrix) {
    // The engine matrix keeps the texture translation in elements 8 and 9, and GL reads it from 12
    // and 13. A matrix with element 8 set to 0.5 shifts u by 0.5 through form[12]. All other
    // elements stay at identity.
    if (matrix.isIdentity())
        return CMat4();
    CMat4 form;
    form[0] = matrix[0];
    form[1] = matrix[1];
    form[4] = matrix[4];
    form[5] = matrix[5];
    form[12] = matrix[8];
    form[13] = matrix[9];
    return form;
}

uint32_t largestPowerOfTwoNotAbove(uint32_t value) {
    // Doubles while the next doubling still fits. For 600 the loop stops at 512, since 512 is
    // above 300. Inputs of 0 and 1 both return 1.
    uint32_t power = 1;
    while (power <= value / 2)
        power *= 2;
    return power;
}

// Exactly one bit set and positive: 64 passes because 64 & 63 is 0. Zero and negative values fail.
bool isPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }

} // namespace

// The context is held through a shared reference handle, so it stays alive until the destructor
// has released the material renderers.
CGLDriver::CGLDriver(const CEngineCreationParams& params, CVirtualFileSystem* fileSystem, IGLContext* context,
                     CClock* clock)
    : CNullGraphicsDriver(params, fileSystem, clock), m_context(CRefHandle<IGLContext>::share(context)) {
    // v' = 1 - v for the texture coordinates of render targets.
    m_renderTargetFlip[5] = -1.0f;
    // applyTextureMatrix appends this flip when a render target is bound on the unit. With an
    // identity layer matrix, v = 0.25 samples at 0.75.
    m_renderTargetFlip[13] = 1.0f;
}

CGLDriver::~CGLDriver() {
    // While the driver is whole: the last reference may be the one kept here.
    dropKeptTextures();
    // Textures may be held longer than their driver: they stop making GL
    // calls from here on.
    for (CGLDriverTexture* texture = m_textures; texture;) {
        // The successor is read before the links are cleared, because clearing them would lose the
        // rest of the list.
        CGLDriverTexture* next = texture->m_nextTracked;
        texture->detachDriver();
        texture->m_previousTracked = nullptr;
        texture->m_nextTracked = nullptr;
        texture = next;
    }
    m_textures = nullptr;
    // Only the pointer is cleared here: the texture has just been detached and makes no more GL
    // calls, so it is not unbound.
    m_renderTargetTexture = nullptr;
    // No slot of the binding table may keep naming a texture that can outlive the driver.
    for (IDriverTexture*& bound : m_boundTextures)
        bound = nullptr;
    m_glLights.clear();
    // The renderers go with the base, while the context is still held.
    for (MaterialRendererEntry& entry : m_materialRenderers)
        releaseAndNull(entry.renderer);
    m_materialRenderers.clear();
}

bool CGLDriver::initialize(const CEngineCreationParams& params) {
    // The checks run in order: a context exists, it can be made current, the entry points load,
    // and the version string is readable. Each failure logs and returns false, and
    // createOpenGLDriver then releases the driver.
    if (!m_context) {
        CLog::instance()->log("Cannot create a GL device context.", CLog::Error);
        return false;
    }
    if (!m_context->makeCurrent()) {
        CLog::instance()->log("Cannot activate GL rendering context", CLog::Error);
        return false;
    }
    CGLFunctions functions;
    if (!functions.load(*m_context)) {
        CLog::instance()->log("Cannot load the OpenGL 1.1 entry points.", CLog::Error);
        return false;
    }
    if (!functions.glGetString(GL_VERSION)) {
        CLog::instance()->log("Cannot read the OpenGL version.", CLog::Error);
        return false;
    }
    // Only after the version check does the function table go into m_extensions. Every later GL
    // call in the driver goes through this copy.
    m_extensions.gl = functions;
    const CGLFunctions& gl = m_extensions.gl;

    // What the context's frame buffer actually has.
    GLint redBits = 0, alphaBits = 0, stencilBits = 0, samples = 0, doubleBuffered = 0, stereo = 0;
    // Each variable keeps the default set here when the context does not know its query.
    // GL_DRAW_BUFFER falls back to GL_BACK.
    GLint drawBuffer = GL_BACK;
    gl.glGetIntegerv(GL_RED_BITS, &redBits);
    gl.glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    gl.glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    gl.glGetIntegerv(GL_SAMPLES, &samples);
    gl.glGetIntegerv(GL_DOUBLEBUFFER, &doubleBuffered);
    gl.glGetIntegerv(GL_STEREO, &stereo);
    gl.glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    // Queries the context does not support leave GL errors behind. They are drained so that later
    // error checks start from a clean queue.
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    // Eight red bits with alpha bits give A8R8G8B8, and five red bits without alpha give R5G6B5.
    if (alphaBits > 0)
        m_framebufferFormat = redBits >= 8 ? ColorFormat::A8R8G8B8 : ColorFormat::A1R5G5B5;
    else
        m_framebufferFormat = redBits >= 8 ? ColorFormat::R8G8B8 : ColorFormat::R5G6B5;
    // A missing stencil buffer is only reported here. The decision follows through stencilBits > 0
    // passed to initializeGL and on to the extension loader.
    if (params.stencil && stencilBits <= 0)
        CLog::instance()->log("Cannot create a GL device with stencil buffer, disabling stencil shadows.",
                              CLog::Warning);
    // The sample count is clamped to fit the uint8_t member. Zero and one both mean no
    // multisampling in later checks.
    m_antiAliasSamples = static_cast<uint8_t>(std::clamp<GLint>(samples, 0, 255));
    m_doubleBuffered = doubleBuffered != 0;
    m_stereo = stereo != 0;
    m_drawBuffer = static_cast<GLenum>(drawBuffer);
    // takeScreenshot reads this to decide whether a presented frame is still readable from the
    // draw buffer.
    m_presentedInBackBuffer = m_doubleBuffered && m_context->keepsPresentedFrameInBackBuffer();

    if (!initializeGL(m_screenSize, stencilBits > 0))
        return false;
    // Vertical sync is reported only when it was requested and the context accepted the swap
    // interval.
    const bool intervalTaken = m_context->setSwapInterval(params.vsync ? 1 : 0);
    m_verticalSync = params.vsync && intervalTaken;
    m_platformData.window = m_context->windowHandle();
    m_platformData.renderingContext = m_context->contextHandle();
    return true;
}

bool CGLDriver::initializeGL(const CSizeI& screenSize, bool stencil) {
    const CGLFunctions& gl = m_extensions.gl;
    const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    // "OpenGL " and the version number, without what follows it.
    CString name("OpenGL ");
    // initialize has already checked that GL_VERSION is not null. A string such as "2.1 Mesa"
    // gives the name "OpenGL 2.1".
    for (const char* p = version; *p && *p != ' '; ++p)
        name += *p;
    m_name = CStringW(name);
    CLog::instance()->log(CStringW("Using renderer: ") + m_name, CLog::Info);

    const auto* renderer = reinterpret_cast<const char*>(gl.glGetString(GL_RENDERER));
    const auto* vendor = reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR));
    // The vendor is kept only when both strings came back, so m_vendor stays unchanged on a
    // context that returns null for either.
    if (renderer && vendor) {
        CLog::instance()->log(CString(renderer) + " " + vendor, CLog::Info);
        m_vendor = vendor;
    }

    // The binding table is emptied before any texture is bound, so setActiveTexture does not skip
    // a bind because of a stale entry.
    for (IDriverTexture*& bound : m_boundTextures)
        bound = nullptr;
    m_extensions.load(gl, stencil);
    if (m_extensions.supportsFeature(DriverFeature::ShadingLanguage)) {
        char line[64];
        // The loader encodes the version as major times 100 plus minor, so 130 prints "GLSL
        // version: 1.30".
        std::snprintf(line, sizeof line, "GLSL version: %u.%u", m_extensions.shadingLanguageVersion / 100u,
                      m_extensions.shadingLanguageVersion % 100u);
        CLog::instance()->log(line, CLog::Info);
    } else {
        CLog::instance()->log("GLSL not available.", CLog::Info);
    }

    // Screenshots read the frame being drawn: the front buffer of a window
    // is not defined once a compositor owns it.
    gl.glReadBuffer(m_drawBuffer);
    // Rows are read back packed, with no padding to four bytes; RGB rows of odd widths would
    // otherwise gain padding bytes.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glViewport(0, 0, screenSize.width, screenSize.height);
    setAmbientColor(CColorf(0.0f, 0.0f, 0.0f, 0.0f));
    // With separate specular, the highlight is added after texturing instead of being modulated by
    // the texture colour.
    if (m_extensions.has(GLExtension::ExtSeparateSpecularColor) || m_extensions.versionAtLeast(102))
        gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    gl.glClearDepth(1.0);
    gl.glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    gl.glDepthFunc(GL_LEQUAL);
    // Clockwise triangles are front faces, so culling back faces removes counter-clockwise ones.
    gl.glFrontFace(GL_CW);
    // With the first-vertex convention, flat shading takes each primitive's colour from its first
    // vertex instead of GL's default last one. The core call is tried first, then the extension,
    // and nothing is done when neither exists.
    if (m_extensions.versionAtLeast(302) && gl.glProvokingVertex)
        gl.glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    else if (m_extensions.has(GLExtension::ExtProvokingVertex) && gl.glProvokingVertexEXT)
        gl.glProvokingVertexEXT(GL_FIRST_VERTEX_CONVENTION_EXT);
    // Multisampling and line smoothing are switched on only for a context with more than one
    // sample per pixel; applyBaseStates later toggles them per material.
    if (m_antiAliasSamples > 1) {
        if (m_extensions.has(GLExtension::ArbMultisample))
            gl.glEnable(GL_MULTISAMPLE_ARB);
        gl.glEnable(GL_LINE_SMOOTH);
    }
    gl.glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    gl.glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);

    // One record per hardware clip plane. defineClipPlane and toggleClipPlane reject any index
    // past this count.
    m_clipPlanes.assign(m_extensions.maxClipPlanes, ClipPlane());

    // Each kind is stored as identity and sent to GL, so m_matrices and the GL matrices agree
    // before the first frame.
    for (uint32_t kind = 0; kind < MatrixKindCount; ++kind)
        setMatrix(static_cast<MatrixKind>(kind), CMat4());
    registerGLMaterialRenderers(*this);
    // The built-in types without a renderer here stay reserved, so that
    // added shader materials take indices after them.
    while (m_materialRenderers.size() < static_cast<uint32_t>(MaterialType::BuiltInCount)) {
        // Each reserved slot has no renderer, so materialTypeRenderer finds nothing for these
        // indices and material switches skip them.
        MaterialRendererEntry gap;
        gap.name = "null";
        m_materialRenderers.push_back(gap);
    }
    // A full reset sends every material state once, so GL matches m_lastMaterial from the start.
    m_resetStates = true;
    (void)apply3DStates();
    // The fog values stored in the base are sent to GL, which otherwise keeps its own defaults.
    setFogParameters(m_fogColor, m_fogLinear, m_fogStart, m_fogEnd, m_fogDensity, m_pixelFog, m_rangeFog);
    while (gl.glGetError() != GL_NO_ERROR) {
    }
    return true;
}

bool CGLDriver::hasFeature(DriverFeature feature) const {
    // A feature needs three things: a valid id, its switch turned on, and extension support. With
    // the framebuffer-object switch off, renderTargetTexture falls back to copy-based targets.
    const auto id = static_cast<uint32_t>(feature);
    return id < DriverFeatureCount && m_featureSwitches[id] && m_extensions.supportsFeature(feature);
}

// --- frames ---------------------------------------------------------------

void CGLDriver::clearBuffers(bool clearBackBuffer, bool clearDepth, CColor clearColor) {
    // Clearing honours the colour and depth write masks, so both are forced on first.
    // m_lastMaterial records this so later diffs match the real GL state.
    const CGLFunctions& gl = m_extensions.gl;
    GLbitfield mask = 0;
    if (clearBackBuffer) {
        GLfloat color[4];
        colorToFloats(clearColor, color);
        gl.glClearColor(color[0], color[1], color[2], color[3]);
        // A material that masked channels must not keep them from clearing.
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        m_lastMaterial.colorMask = Material::WriteAll;
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        gl.glDepthMask(GL_TRUE);
        m_lastMaterial.depthWrite = true;
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    // With nothing to clear, no GL call is made and m_resetStates is left as it was.
    if (mask) {
        gl.glClear(mask);
        // Renderers that hold writes off set them again at the next draw.
        m_resetStates = true;
    }
}

bool CGLDriver::beginFrame(bool clearBackBuffer, bool clearDepth, CColor clearColor, void* presentWindow,
                           const CRectI* sourceRect) {
    (void)CNullGraphicsDriver::beginFrame(clearBackBuffer, clearDepth, clearColor, presentWindow, sourceRect);
    // A frame that is not drawn goes through the pipeline up to the
    // rasteriser, which drops every primitive; the buffers keep the last
    // drawn frame.
    m_discarding = !isDrawing() && m_extensions.versionAtLeast(300);
    // A discarded frame also skips the clear, so its buffers keep the last drawn image.
    if (m_discarding)
        m_extensions.gl.glEnable(GL_RASTERIZER_DISCARD);
    else
        clearBuffers(clearBackBuffer, clearDepth, clearColor);
    // takeScreenshot reads m_inFrame to pick the buffer holding the frame in progress.
    m_inFrame = true;
    m_imageMode = false;
    return true;
}

bool CGLDriver::endFrame() {
    (void)CNullGraphicsDriver::endFrame();
    m_inFrame = false;
    // Pending commands are submitted before the swap or the early return.
    m_extensions.gl.glFlush();
    // Content may release its textures between frames (cache purges, a new
    // driver): the materials kept here must not point at them when the next
    // frame starts with a full state reset. Every draw applies its material.
    dropKeptTextures();
    m_resetStates = true;
    // A discarded frame does not swap, so the window keeps showing the previous frame, and the
    // call still reports success.
    if (m_discarding) {
        m_extensions.gl.glDisable(GL_RASTERIZER_DISCARD);
        m_discarding = false;
        return true;
    }
    return m_context->swapBuffers();
}

void CGLDriver::clearZBuffer() {
    // Unlike clearBuffers, this keeps m_resetStates, because only the depth mask changed and
    // m_lastMaterial already records that.
    m_extensions.gl.glDepthMask(GL_TRUE);
    m_lastMaterial.depthWrite = true;
    m_extensions.gl.glClear(GL_DEPTH_BUFFER_BIT);
}

// --- render modes and the material switch ---------------------------------

void CGLDriver::loadOrthoProjection() {
    // A zero or negative size is replaced by 1 to avoid division by zero. On an 800-wide target, x
    // = 400 maps to 2 * 400 / 800 - 1 = 0, the centre.
    const CGLFunctions& gl = m_extensions.gl;
    const CSizeI& size = renderTargetSize();
    const float width = size.width > 0 ? static_cast<float>(size.width) : 1.0f;
    const float height = size.height > 0 ? static_cast<float>(size.height) : 1.0f;
    // x' = 2x / w - 1, y' = 1 - 2y / h, z' = z / 20000: pixels with (0, 0)
    // at the top left, z from -10000 to 10000.
    GLfloat ortho[16] = {};
    ortho[0] = 2.0f / width;
    ortho[5] = -2.0f / height;
    ortho[10] = 1.0f / 20000.0f;
    ortho[12] = -1.0f;
    ortho[13] = 1.0f;
    ortho[15] = 1.0f;
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadMatrixf(ortho);
}

void CGLDriver::loadModelView() {
    // In 2D mode only the world matrix is loaded and the view is ignored. In 3D the view matrix is
    // multiplied by the world matrix. GL_MODELVIEW stays the current matrix mode afterwards.
    const CGLFunctions& gl = m_extensions.gl;
    gl.glMatrixMode(GL_MODELVIEW);
    const CMat4& world = m_matrices[static_cast<uint32_t>(MatrixKind::World)];
    if (m_renderMode == Mode2D)
        gl.glLoadMatrixf(world.data());
    else
        gl.glLoadMatrixf(m_matrices[static_cast<uint32_t>(MatrixKind::View)].multiply(world).data());
}

void CGLDriver::enterRenderMode(int32_t mode) {
    // Unit 0's alpha combine returns to modulate and blending and alpha testing are switched off,
    // because renderers may have left them set. m_resetStates makes the next switchMaterial send
    // every state for the new mode.
    const CGLFunctions& gl = m_extensions.gl;
    selectTextureUnit(0);
    if (hasCombine())
        gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    gl.glDisable(GL_ALPHA_TEST);
    gl.glDisable(GL_BLEND);
    gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_COLOR);
    m_renderMode = mode;
    m_resetStates = true;
    m_imageMode = false;
}

void CGLDriver::loadTextureMatrices() {
    // Every unit is loaded, including units with nothing bound, so none keeps a matrix from the
    // other mode.
    for (uint32_t unit = 0; unit < m_extensions.maxTextureUnits; ++unit)
        applyTextureMatrix(unit);
}

bool CGLDriver::drawWithMaterial(VertexType vertexType) {
    // The material is switched before the renderer's onRender, so its constants go to a program
    // that is already active. A false result from onRender makes the caller skip the draw. Without
    // a renderer the draw goes ahead.
    switchMaterial();
    // Shader materials set their constants before each draw in either mode.
    if (IMaterialTypeRenderer* renderer = materialTypeRenderer(static_cast<uint32_t>(m_currentMaterial.materialType)))
        return renderer->onRender(this, vertexType);
    return true;
}

bool CGLDriver::apply2DStates() {
    // Entering 2D always reloads the transforms. Inside 2D they are reloaded only after setMatrix,
    // a resize or a render-target change has set m_transformChanged.
    if (m_renderMode != Mode2D) {
        enterRenderMode(Mode2D);
        m_transformChanged = true;
    }
    if (m_transformChanged) {
        loadOrthoProjection();
        loadModelView();
        loadTextureMatrices();
        m_transformChanged = false;
    }
    return drawWithMaterial(VertexType::Batch);
}

bool CGLDriver::apply3DStates() {
    // In 3D mode setMatrix loads each matrix into GL directly, so the transforms are sent here
    // only when entering the mode. Element 12 of the projection is negated the same way as in
    // setMatrix.
    if (m_renderMode != Mode3D) {
        enterRenderMode(Mode3D);
        loadModelView();
        CMat4 projection = m_matrices[static_cast<uint32_t>(MatrixKind::Projection)];
        projection[12] = -projection[12];
        m_extensions.gl.glMatrixMode(GL_PROJECTION);
        m_extensions.gl.glLoadMatrixf(projection.data());
        loadTextureMatrices();
    }
    return drawWithMaterial(VertexType::Normal);
}

void CGLDriver::applyMaterial(const Material& material) {
    // A layer texture is shared again only when the pointer differs, so an unchanged material
    // costs no reference counting. Layers past usedLayers drop their reference.
    m_currentMaterial = material;
    for (uint32_t i = 0; i < Material::MaxLayers; ++i) {
        CImageTexture* texture = i < material.usedLayers() ? material.layers[i].texture : nullptr;
        if (m_currentTextures[i].get() != texture)
            m_currentTextures[i] = CRefHandle<CImageTexture>::share(texture);
    }
}

void CGLDriver::keepCurrentAsLast() {
    // m_lastTextures holds references to the textures that m_lastMaterial names, for as long as
    // the copy is kept.
    m_lastMaterial = m_currentMaterial;
    for (uint32_t i = 0; i < Material::MaxLayers; ++i)
        if (m_lastTextures[i].get() != m_currentTextures[i].get())
            m_lastTextures[i] = m_currentTextures[i];
}

void CGLDriver::dropKeptTextures() {
    // The layer pointers are cleared before the handles are released, so neither material names a
    // texture whose last reference has just gone.
    for (TextureLayer& layer : m_currentMaterial.layers)
        layer.texture = nullptr;
    for (TextureLayer& layer : m_lastMaterial.layers)
        layer.texture = nullptr;
    for (uint32_t i = 0; i < Material::MaxLayers; ++i) {
        m_currentTextures[i].reset();
        m_lastTextures[i].reset();
    }
}

void CGLDriver::switchMaterial() {
    // Returns at once when nothing changed and no reset is pending, which is the common case for
    // runs of draws with one material.
    if (!m_resetStates && m_currentMaterial == m_lastMaterial)
        return;
    const int32_t lastType = m_lastMaterial.materialType;
    const int32_t type = m_currentMaterial.materialType;
    // The old renderer gives up its states only when the type changes. A negative type has no
    // renderer on either side.
    if (lastType != type && lastType >= 0)
        if (IMaterialTypeRenderer* renderer = materialTypeRenderer(static_cast<uint32_t>(lastType)))
            renderer->unsetMaterial();
    if (type >= 0)
        if (IMaterialTypeRenderer* renderer = materialTypeRenderer(static_cast<uint32_t>(type)))
            renderer->setMaterial(m_currentMaterial, m_lastMaterial, m_resetStates, this);
    // The current material becomes the reference for the next diff, and the GL states now belong
    // to a material, not to image mode.
    keepCurrentAsLast();
    m_resetStates = false;
    m_imageMode = false;
}

void CGLDriver::setImageMode() {
    // The states are in place since the last image operation: nothing has
    // drawn with a material, switched mode or moved the transforms since.
    if (m_imageMode)
        return;
    // The early return above keeps runs of image calls from repeating this setup.
    const CGLFunctions& gl = m_extensions.gl;
    // The renderer of the material on the hardware gives up its states; the
    // image operations set their own, and the next draw sets everything again.
    const int32_t lastType = m_lastMaterial.materialType;
    if (lastType >= 0)
        if (IMaterialTypeRenderer* renderer = materialTypeRenderer(static_cast<uint32_t>(lastType)))
            renderer->unsetMaterial();
    // A plain material with depth off and lighting off, sent with reset on, puts every base state
    // in a known form. It then becomes m_lastMaterial, and since the plain material has no
    // textures, the kept references are released.
    Material plain;
    plain.depthFunc = Material::DepthOff;
    plain.lighting = false;
    applyBaseStates(plain, m_lastMaterial, true);
    m_lastMaterial = plain;
    for (CRefHandle<CImageTexture>& texture : m_lastTextures)
        texture.reset();

    // m_renderMode is set before applyTextureMatrix below, so it ignores the stored Texture0
    // matrix and keeps only the render-target flip.
    m_renderMode = Mode2D;
    loadOrthoProjection();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glTranslatef(0.375f, 0.375f, 0.0f);
    // Units from 1 upward are switched off. Unit 0 is left for bindImageTexture.
    disableTextures(1);
    applyTextureMatrix(0);
    selectTextureUnit(0);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_FOG);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_TEXTURE_GEN_S);
    gl.glDisable(GL_TEXTURE_GEN_T);
    gl.glDisable(GL_ALPHA_TEST);
    gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl.glEnable(GL_CULL_FACE);
    gl.glCullFace(GL_BACK);
    // The next draw with a material loads its own transforms and states.
    m_transformChanged = true;
    // m_resetStates and m_transformChanged make the next material draw rebuild everything that
    // image mode changed.
    m_resetStates = true;
    m_imageMode = true;
    // Unknown never equals a wanted mode, so the first setImageBlending after this always sends
    // its states.
    m_imageBlending = ImageBlending::Unknown;
    // Clearing this makes the next textured image set the filters again.
    m_imageFilteredTexture = nullptr;
}

void CGLDriver::setImageBlending(bool blending, IDriverTexture* texture, bool useAlphaChannel) {
    // Filters are nearest and wrap is repeat, so images sample texels without smoothing.
    const CGLFunctions& gl = m_extensions.gl;
    selectTextureUnit(0);
    // Filters and wrap belong to the texture: set once per texture while the
    // image states last.
    if (texture && texture != m_imageFilteredTexture) {
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        m_imageFilteredTexture = texture;
    }
    // For example, a texture whose alpha channel is used, with blending, gives
    // TextureAlphaBlended; no texture with blending gives VertexAlpha; no texture and no blending
    // gives None.
    ImageBlending wanted = ImageBlending::None;
    if (texture && useAlphaChannel)
        wanted = blending ? ImageBlending::TextureAlphaBlended : ImageBlending::TextureAlpha;
    else if (blending)
        wanted = texture ? ImageBlending::TextureVertexAlpha : ImageBlending::VertexAlpha;
    else
        wanted = texture ? ImageBlending::Texture : ImageBlending::None;
    // Returns when the combine and blend states are already in place for this mode.
    if (wanted == m_imageBlending)
        return;
    m_imageBlending = wanted;
    switch (wanted) {
    case ImageBlending::TextureAlpha:
    case ImageBlending::TextureAlphaBlended:
        // RGB is texture times vertex colour. Alpha is the texture's own alpha, multiplied by the
        // vertex alpha only when blending. Blending is on in both cases so that texture alpha
        // shows through.
        setTextureCombine(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR, blending ? GL_MODULATE : GL_REPLACE, GL_TEXTURE,
                          GL_PRIMARY_COLOR);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case ImageBlending::TextureVertexAlpha:
        // The texture's alpha is ignored, and transparency comes from the vertex colour only.
        setTextureCombine(GL_MODULATE, GL_TEXTURE, GL_PRIMARY_COLOR, GL_REPLACE, GL_PRIMARY_COLOR, GL_PRIMARY_COLOR);
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case ImageBlending::Texture:
        // Modulate keeps the vertex colour as a tint. With nothing translucent, blending is
        // switched off.
        setTextureEnvMode(GL_MODULATE);
        gl.glDisable(GL_BLEND);
        break;
    case ImageBlending::VertexAlpha:
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case ImageBlending::None:
    case ImageBlending::Unknown:
        gl.glDisable(GL_BLEND);
        break;
    }
}

bool CGLDriver::beginImage(IDriverTexture* texture, bool blending, bool useAlphaChannel, const CRectI* clip) {
    // The order matters. Image mode must be set before binding so renderer states are released
    // first. Binding fails for a null or foreign texture, and then no blending or scissor state is
    // changed.
    setImageMode();
    if (!bindImageTexture(texture))
        return false;
    setImageBlending(blending, texture, useAlphaChannel);
    if (clip)
        setImageScissor(*clip);
    return true;
}

void CGLDriver::endImage(const CRectI* clip) {
    // The scissor is restored only when beginImage applied a clip, so the two calls must get the
    // same clip argument.
    if (clip)
        restoreScissor();
}

void CGLDriver::imageQuad(const CSizeI& textureSize, const CRectI& source, float x0, float y0, float x1, float y1,
                          const CColor* corners) const {
    // Must be called between glBegin(GL_QUADS) and glEnd. Coordinates are divided by the hardware
    // texture size, so a source from 64 to 128 on a 256-wide texture gives u from 0.25 to 0.5.
    const CGLFunctions& gl = m_extensions.gl;
    // Coordinates over the hardware texture, which may be padded beyond the image.
    const float w = textureSize.width > 0 ? static_cast<float>(textureSize.width) : 1.0f;
    const float h = textureSize.height > 0 ? static_cast<float>(textureSize.height) : 1.0f;
    const float u0 = static_cast<float>(source.left) / w, u1 = static_cast<float>(source.right) / w;
    const float v0 = static_cast<float>(source.top) / h, v1 = static_cast<float>(source.bottom) / h;
    auto vertex = [&gl, corners](int corner, float u, float v, float x, float y) {
        if (corners) {
            const CColor c = corners[corner];
            gl.glColor4ub(static_cast<GLubyte>(c.red()), static_cast<GLubyte>(c.green()),
                          static_cast<GLubyte>(c.blue()), static_cast<GLubyte>(c.alpha()));
        }
        gl.glTexCoord2f(u, v);
        gl.glVertex2f(x, y);
    };
    // Corner colours come top left, bottom left, bottom right, top right.
    vertex(0, u0, v0, x0, y0);
    // The quad is emitted in the order top left, top right, bottom right, bottom left. When
    // corners is null, the colour set before glBegin or by setColor applies to all four vertices.
    vertex(3, u1, v0, x1, y0);
    vertex(2, u1, v1, x1, y1);
    vertex(1, u0, v1, x0, y1);
}

void CGLDriver::setColor(CColor color) const {
    // Sets the current vertex colour, which stays in effect until the next colour call, including
    // inside glBegin and glEnd.
    m_extensions.gl.glColor4ub(static_cast<GLubyte>(color.red()), static_cast<GLubyte>(color.green()),
                               static_cast<GLubyte>(color.blue()), static_cast<GLubyte>(color.alpha()));
}

// --- render services --------------------------------------------------------

void CGLDriver::applyBaseStates(const Material& m, const Material& l, bool reset) {
    // m is the new material and l the one GL holds. Each state is sent only when it differs or
    // reset is set. Layers reached here are unit indices, and units are selected as needed; unit 0
    // is active again on return.
    const CGLFunctions& gl = m_extensions.gl;

    // Colour-material values above 5 fall back to GL_DIFFUSE.
    if (reset || m.colorMaterial != l.colorMaterial) {
        if (m.colorMaterial == Material::ColorMaterialNone) {
            gl.glDisable(GL_COLOR_MATERIAL);
        } else {
            static constexpr GLenum modes[] = {GL_DIFFUSE,  GL_DIFFUSE,  GL_AMBIENT,
                                               GL_EMISSION, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
            gl.glColorMaterial(GL_FRONT_AND_BACK, m.colorMaterial <= 5 ? modes[m.colorMaterial] : GL_DIFFUSE);
            gl.glEnable(GL_COLOR_MATERIAL);
        }
    }
    // A change in colour tracking means a property that followed vertex colours is now taken from
    // the material again, so the material colours are resent.
    const bool modeChanged = m.colorMaterial != l.colorMaterial;
    GLfloat color[4];
    // A property tracked by vertex colour is not sent, because GL replaces it with the current
    // colour anyway.
    if ((reset || modeChanged || m.ambient != l.ambient) && m.colorMaterial != Material::ColorMaterialAmbient &&
        m.colorMaterial != Material::ColorMaterialAmbientDiffuse) {
        colorToFloats(m.ambient, color);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
    }
    if ((reset || modeChanged || m.diffuse != l.diffuse) && m.colorMaterial != Material::ColorMaterialDiffuse &&
        m.colorMaterial != Material::ColorMaterialAmbientDiffuse) {
        colorToFloats(m.diffuse, color);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, color);
    }
    if ((reset || modeChanged || m.emissive != l.emissive) && m.colorMaterial != Material::ColorMaterialEmissive) {
        colorToFloats(m.emissive, color);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, color);
    }
    if (reset || modeChanged || m.shininess != l.shininess || m.specular != l.specular) {
        // GL takes exponents from 0 to 128.
        gl.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.shininess, 0.0f, 128.0f));
        // A shininess of 0 turns specular into black, so no highlight appears. Separate specular
        // colour is switched on only while there is a highlight. A shininess of 200 is sent as
        // 128.
        const bool specular = m.shininess != 0.0f && m.colorMaterial != Material::ColorMaterialSpecular;
        if (specular) {
            colorToFloats(m.specular, color);
        } else {
            color[0] = color[1] = color[2] = 0.0f;
            color[3] = 1.0f;
        }
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, color);
        if (m_extensions.has(GLExtension::ExtSeparateSpecularColor) || m_extensions.versionAtLeast(102))
            gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    }

    // Filters of the layers whose texture is bound on its unit.
    const uint32_t layers = m_extensions.multiTexture ? m.usedLayers() : std::min<uint32_t>(m.usedLayers(), 1);
    for (uint32_t i = 0; i < layers && i < m_extensions.maxTextureUnits; ++i) {
        IDriverTexture* texture = layerTexture(m, i);
        // Filters are parameters of the texture on the active unit, so only layers whose texture
        // is the one bound on their unit are touched. A layer beyond l's used count counts as
        // changed.
        if (!texture || m_boundTextures[i] != texture)
            continue;
        const TextureLayer& layer = m.layers[i];
        const bool changed = !(i < l.usedLayers() && layer == l.layers[i]);
        if (!reset && !changed)
            continue;
        selectTextureUnit(i);
        const bool linear = layer.bilinear || layer.trilinear;
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        GLint minification = linear ? GL_LINEAR : GL_NEAREST;
        // With mip maps, trilinear uses GL_LINEAR_MIPMAP_LINEAR, bilinear GL_LINEAR_MIPMAP_NEAREST
        // and neither GL_NEAREST_MIPMAP_NEAREST. Without mip maps the minification filter matches
        // magnification.
        if (texture->hasMipMaps())
            minification = layer.trilinear  ? GL_LINEAR_MIPMAP_LINEAR
                           : layer.bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                            : GL_NEAREST_MIPMAP_NEAREST;
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
        if (m_extensions.has(GLExtension::ExtTextureFilterAnisotropic)) {
            // An anisotropy of 0 is sent as 1 and values are capped at the device maximum, so 16
            // becomes 8 on a device whose maximum is 8.
            const uint8_t wanted = layer.anisotropy == 0 ? 1 : layer.anisotropy;
            gl.glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                               static_cast<GLfloat>(std::min(wanted, m_extensions.maxAnisotropy)));
        }
    }

    if (reset || m.wireframe != l.wireframe || m.pointCloud != l.pointCloud)
        gl.glPolygonMode(GL_FRONT_AND_BACK, m.wireframe ? GL_LINE : m.pointCloud ? GL_POINT : GL_FILL);
    if (reset || m.gouraud != l.gouraud)
        gl.glShadeModel(m.gouraud ? GL_SMOOTH : GL_FLAT);
    if (reset || m.lighting != l.lighting) {
        if (m.lighting)
            gl.glEnable(GL_LIGHTING);
        else
            gl.glDisable(GL_LIGHTING);
    }
    if (reset || m.depthFunc != l.depthFunc) {
        if (m.depthFunc == Material::DepthOff) {
            gl.glDisable(GL_DEPTH_TEST);
        } else {
            gl.glEnable(GL_DEPTH_TEST);
            gl.glDepthFunc(depthFunction(m.depthFunc));
        }
    }
    if (reset || m.depthWrite != l.depthWrite)
        gl.glDepthMask(m.depthWrite ? GL_TRUE : GL_FALSE);
    if (reset || m.cullBack != l.cullBack) {
        if (m.cullBack) {
            gl.glEnable(GL_CULL_FACE);
            gl.glCullFace(GL_BACK);
        } else {
            gl.glDisable(GL_CULL_FACE);
        }
    }
    if (reset || m.fog != l.fog) {
        if (m.fog)
            gl.glEnable(GL_FOG);
        else
            gl.glDisable(GL_FOG);
    }
    if (reset || m.normalizeNormals != l.normalizeNormals) {
        if (m.normalizeNormals)
            gl.glEnable(GL_NORMALIZE);
        else
            gl.glDisable(GL_NORMALIZE);
    }
    if (reset || m.colorMask != l.colorMask)
        gl.glColorMask((m.colorMask & Material::WriteRed) ? GL_TRUE : GL_FALSE,
                       (m.colorMask & Material::WriteGreen) ? GL_TRUE : GL_FALSE,
                       (m.colorMask & Material::WriteBlue) ? GL_TRUE : GL_FALSE,
                       (m.colorMask & Material::WriteAlpha) ? GL_TRUE : GL_FALSE);
    if (reset || m.thickness != l.thickness) {
        // GL refuses sizes of 0 and below.
        const float thickness = m.thickness > 0.0f ? m.thickness : 1.0f;
        gl.glPointSize(thickness);
        gl.glLineWidth(thickness);
    }

    // Alpha-to-coverage and the smoothing flags are disabled only on reset or when l had them.
    // Multisampling is enabled only on a context with more than one sample and when the material
    // asks for it.
    if (reset || m.antiAlias != l.antiAlias) {
        if (m_extensions.has(GLExtension::ArbMultisample)) {
            if (m.antiAlias & Material::AntiAliasAlphaToCoverage)
                gl.glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
            else if (reset || (l.antiAlias & Material::AntiAliasAlphaToCoverage))
                gl.glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE_ARB);
            if (m_antiAliasSamples > 1 &&
                (m.antiAlias & (Material::AntiAliasMultisample | Material::AntiAliasMultisampleQuality))) {
                gl.glEnable(GL_MULTISAMPLE_ARB);
                if (m_extensions.has(GLExtension::NvMultisampleFilterHint))
                    gl.glHint(GL_MULTISAMPLE_FILTER_HINT_NV, GL_NICEST);
            } else {
                gl.glDisable(GL_MULTISAMPLE_ARB);
            }
        }
        // Line and point smoothing follow the material only on a multisampled context, and
        // otherwise keep the state initializeGL left.
        if (m_antiAliasSamples > 1) {
            if (m.antiAlias & Material::AntiAliasLineSmooth)
                gl.glEnable(GL_LINE_SMOOTH);
            else if (reset || (l.antiAlias & Material::AntiAliasLineSmooth))
                gl.glDisable(GL_LINE_SMOOTH);
            if (m.antiAlias & Material::AntiAliasPointSmooth)
                gl.glEnable(GL_POINT_SMOOTH);
            else if (reset || (l.antiAlias & Material::AntiAliasPointSmooth))
                gl.glDisable(GL_POINT_SMOOTH);
        }
    }

    // Wrap modes are texture state: sent every time for the bound layers.
    for (uint32_t i = 0; i < layers && i < m_extensions.maxTextureUnits; ++i) {
        // The same bound-layer test as for the filters decides which units get a wrap mode.
        IDriverTexture* texture = layerTexture(m, i);
        if (!texture || m_boundTextures[i] != texture)
            continue;
        GLint wrap = GL_REPEAT;
        switch (m.layers[i].wrap) {
        // A clamped texture repeats its edge texels, as Direct3D's clamp does:
        // GL_CLAMP would blend the black border into the last half texel, and
        // a picture scaled to the window would get a dark last column.
        case TextureLayer::WrapClamp:
        // On contexts without edge clamp, GL_CLAMP is the fallback.
        case TextureLayer::WrapClampToEdge:
            wrap = m_extensions.versionAtLeast(102) || m_extensions.has(GLExtension::SgisTextureEdgeClamp)
                       ? GL_CLAMP_TO_EDGE
                       : GL_CLAMP;
            break;
        case TextureLayer::WrapClampToBorder:
            // Without border clamp support, GL_CLAMP is used. Without mirrored repeat, plain
            // repeat is used.
            wrap = m_extensions.versionAtLeast(103) || m_extensions.has(GLExtension::ArbTextureBorderClamp) ||
                           m_extensions.has(GLExtension::SgisTextureBorderClamp)
                       ? GL_CLAMP_TO_BORDER
                       : GL_CLAMP;
            break;
        case TextureLayer::WrapMirror:
            wrap = m_extensions.versionAtLeast(104) || m_extensions.has(GLExtension::ArbTextureMirroredRepeat)
                       ? GL_MIRRORED_REPEAT
                       : GL_REPEAT;
            break;
        default:
            break;
        }
        selectTextureUnit(i);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    }
    // Unit 0 is left active for the code that follows.
    selectTextureUnit(0);
}

void CGLDriver::setVertexShaderConstant(const float* data, int32_t firstRegister, int32_t count) {
    // Each register takes four floats, so firstRegister 4 with count 2 sets registers 4 and 5 from
    // data[0..3] and data[4..7]. Without the ARB vertex program extension or its entry point,
    // nothing happens.
    const CGLFunctions& gl = m_extensions.gl;
    if (!data || count <= 0 || firstRegister < 0 || !gl.glProgramLocalParameter4fvARB ||
        !m_extensions.has(GLExtension::ArbVertexProgram))
        return;
    for (int32_t i = 0; i < count; ++i)
        gl.glProgramLocalParameter4fvARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(firstRegister + i), data + 4 * i);
}

void CGLDriver::setPixelShaderConstant(const float* data, int32_t firstRegister, int32_t count) {
    // Same layout as the vertex version, sent to the fragment program's local parameters.
    const CGLFunctions& gl = m_extensions.gl;
    if (!data || count <= 0 || firstRegister < 0 || !gl.glProgramLocalParameter4fvARB ||
        !m_extensions.has(GLExtension::ArbFragmentProgram))
        return;
    for (int32_t i = 0; i < count; ++i)
        gl.glProgramLocalParameter4fvARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(firstRegister + i), data + 4 * i);
}

bool CGLDriver::setVertexShaderConstant(const char*, const float*, int32_t) {
    // The driver keeps no named constants: this overload always logs and returns false.
    CLog::instance()->log("Error: Please call services->setPixelShaderConstant(), not "
                          "VideoDriver->setPixelShaderConstant().",
                          CLog::Info);
    return false;
}

bool CGLDriver::setPixelShaderConstant(const char*, const float*, int32_t) {
    // Same as the named vertex overload: it logs and returns false.
    CLog::instance()->log("Error: Please call services->setPixelShaderConstant(), not "
                          "VideoDriver->setPixelShaderConstant().",
                          CLog::Info);
    return false;
}

int32_t CGLDriver::createCompiledShaderMaterial(const char* vertexProgram, const char*, int32_t,
                                                const char* pixelProgram, const char*, int32_t,
                                                IShaderConstantCallback* callback, int32_t baseMaterialType,
                                                int32_t userData) {
    // The entry-point names and target arguments are not used. A negative base type means no base
    // renderer. The return value is whatever CGLSLProgramRenderer::create returns for the new
    // material.
    IMaterialTypeRenderer* base =
        baseMaterialType >= 0 ? materialTypeRenderer(static_cast<uint32_t>(baseMaterialType)) : nullptr;
    return CGLSLProgramRenderer::create(this, vertexProgram, pixelProgram, callback, base, userData);
}

int32_t CGLDriver::createAssemblyShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                                IShaderConstantCallback* callback, int32_t baseMaterialType,
                                                int32_t userData) {
    // Same base lookup as the GLSL version, for assembly vertex and fragment programs.
    IMaterialTypeRenderer* base =
        baseMaterialType >= 0 ? materialTypeRenderer(static_cast<uint32_t>(baseMaterialType)) : nullptr;
    return CGLAsmProgramRenderer::create(this, vertexProgram, pixelProgram, callback, base, userData);
}

// --- texture units ----------------------------------------------------------

void CGLDriver::selectTextureUnit(uint32_t unit) const {
    // Without multitexturing GL has only unit 0, so the call does nothing.
    if (m_extensions.multiTexture)
        m_extensions.gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
}

bool CGLDriver::hasCombine() const {
    // Combine is available from the versionAtLeast(103) check or through the ARB extension.
    return m_extensions.versionAtLeast(103) || m_extensions.has(GLExtension::ArbTextureEnvCombine);
}

void CGLDriver::setTextureEnvMode(GLenum mode) const {
    // Affects only the active texture unit.
    m_extensions.gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(mode));
}

void CGLDriver::setTextureCombine(GLenum rgbOperation, GLenum rgbSource0, GLenum rgbSource1, GLenum alphaOperation,
                                  GLenum alphaSource0, GLenum alphaSource1) const {
    const CGLFunctions& gl = m_extensions.gl;
    // Without combine support, every image mode falls back to plain modulate, and the alpha
    // choices are lost.
    if (!hasCombine()) {
        setTextureEnvMode(GL_MODULATE);
        return;
    }
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(rgbOperation));
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, static_cast<GLint>(rgbSource0));
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, static_cast<GLint>(rgbSource1));
    // The operands are fixed to the plain source colour and alpha; only operations and sources
    // vary between callers.
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(alphaOperation));
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, static_cast<GLint>(alphaSource0));
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, static_cast<GLint>(alphaSource1));
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    gl.glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
}

IDriverTexture* CGLDriver::layerTexture(const Material& material, uint32_t layer) const {
    // Returns null for an unused layer or a layer without an image texture. Otherwise the result
    // is the driver texture behind it.
    if (layer >= material.usedLayers())
        return nullptr;
    const CImageTexture* texture = material.layers[layer].texture;
    return texture ? texture->getTexture() : nullptr;
}

bool CGLDriver::setActiveTexture(uint32_t unit, IDriverTexture* texture) {
    // Units past the device count are refused. Rebinding the texture already on the unit costs
    // nothing.
    if (unit >= m_extensions.maxTextureUnits)
        return false;
    if (m_boundTextures[unit] == texture)
        return true;
    const CGLFunctions& gl = m_extensions.gl;
    // The old binding's render-target status is read before it is replaced, so the flip matrix is
    // also removed when a render target leaves the unit.
    const bool wasRenderTarget = m_boundTextures[unit] && m_boundTextures[unit]->isRenderTarget();
    selectTextureUnit(unit);
    auto* own = dynamic_cast<CGLDriverTexture*>(texture);
    // A texture from another driver or another class is refused. The unit is left disabled and
    // empty rather than keeping its old binding.
    if (texture && (!own || own->driver() != this)) {
        gl.glDisable(GL_TEXTURE_2D);
        m_boundTextures[unit] = nullptr;
        CLog::instance()->log("Fatal Error: Tried to set a texture not owned by this driver.", CLog::Error);
        if (wasRenderTarget)
            applyTextureMatrix(unit);
        return false;
    }
    m_boundTextures[unit] = texture;
    // A null texture reaches this branch too, since dynamic_cast gives null, and switches 2D
    // texturing off on the unit.
    if (!own) {
        gl.glDisable(GL_TEXTURE_2D);
    } else {
        gl.glEnable(GL_TEXTURE_2D);
        gl.glBindTexture(GL_TEXTURE_2D, own->textureName());
    }
    // Render targets hold their rows bottom first and are drawn turned.
    if (wasRenderTarget || (texture && texture->isRenderTarget()))
        applyTextureMatrix(unit);
    return true;
}

void CGLDriver::disableTextures(uint32_t fromUnit) {
    // disableTextures(0) clears every unit; disableTextures(1) keeps unit 0 for a single texture.
    for (uint32_t unit = fromUnit; unit < m_extensions.maxTextureUnits; ++unit)
        (void)setActiveTexture(unit, nullptr);
}

void CGLDriver::applyTextureMatrix(uint32_t unit) {
    // In 2D mode the layer matrix is ignored and only the render-target flip can apply. In 3D mode
    // the stored matrix for the unit is reduced by textureForm. GL_MODELVIEW is made current again
    // on return.
    if (unit >= m_extensions.maxTextureUnits)
        return;
    const CGLFunctions& gl = m_extensions.gl;
    CMat4 form;
    if (m_renderMode != Mode2D)
        form = textureForm(m_matrices[static_cast<uint32_t>(MatrixKind::Texture0) + unit]);
    IDriverTexture* bound = m_boundTextures[unit];
    if (bound && bound->isRenderTarget())
        form = form.multiply(m_renderTargetFlip);
    selectTextureUnit(unit);
    gl.glMatrixMode(GL_TEXTURE);
    if (form.isIdentity())
        gl.glLoadIdentity();
    else
        gl.glLoadMatrixf(form.data());
    gl.glMatrixMode(GL_MODELVIEW);
}

void CGLDriver::trackTexture(CGLDriverTexture* texture) {
    // Pushes at the head of the list, which the destructor walks.
    texture->m_previousTracked = nullptr;
    texture->m_nextTracked = m_textures;
    if (m_textures)
        m_textures->m_previousTracked = texture;
    m_textures = texture;
}

void CGLDriver::untrackTexture(CGLDriverTexture* texture) {
    // The head pointer moves only when the texture has no predecessor and is the head.
    if (texture->m_previousTracked)
        texture->m_previousTracked->m_nextTracked = texture->m_nextTracked;
    else if (m_textures == texture)
        m_textures = texture->m_nextTracked;
    if (texture->m_nextTracked)
        texture->m_nextTracked->m_previousTracked = texture->m_previousTracked;
    texture->m_previousTracked = nullptr;
    texture->m_nextTracked = nullptr;
    // After unlinking, every driver reference to the texture is cleared as well.
    forgetTexture(texture);
}

void CGLDriver::forgetTexture(CGLDriverTexture* texture) {
    IDriverTexture* asInterface = texture;
    // When the current render target goes away, the framebuffer object is unbound if the texture
    // used one, and drawing returns to the window.
    if (m_imageFilteredTexture == asInterface)
        m_imageFilteredTexture = nullptr;
    if (m_renderTargetTexture == asInterface) {
        // Rendering goes back to the window.
        if (texture->usesFramebuffer() && m_extensions.gl.glBindFramebufferEXT)
            m_extensions.gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        m_renderTargetTexture = nullptr;
        m_renderTargetSize = CSizeI();
        m_renderTargetKind = 0;
        // m_renderTargetTexture is cleared before this, so the viewport is computed against the
        // screen size.
        restoreScreenViewport();
        m_transformChanged = true;
        m_resetStates = true;
        m_imageMode = false;
    }
    // All MaxUnits slots are checked, not just maxTextureUnits, so no slot can keep the pointer.
    for (uint32_t unit = 0; unit < CGLExtensions::MaxUnits; ++unit) {
        if (m_boundTextures[unit] == asInterface) {
            selectTextureUnit(unit);
            m_extensions.gl.glDisable(GL_TEXTURE_2D);
            m_boundTextures[unit] = nullptr;
            m_resetStates = true;
        }
    }
    selectTextureUnit(0);
}

// --- matrices, viewport, scissor ----------------------------------------------

void CGLDriver::setMatrix(MatrixKind kind, const CMat4& matrix) {
    // Every kind marks the transforms changed and leaves image mode. Matrices go to GL right away:
    // model-view for View and World, the projection with element 12 negated, and texture kinds
    // through applyTextureMatrix with the unit found by subtracting Texture0.
    if (!isMatrixKind(kind))
        return;
    const CGLFunctions& gl = m_extensions.gl;
    m_matrices[static_cast<uint32_t>(kind)] = matrix;
    m_transformChanged = true;
    m_imageMode = false;
    switch (kind) {
    case MatrixKind::View:
    case MatrixKind::World:
        loadModelView();
        // GL transforms a clip plane by the model-view matrix current at glClipPlane, so enabled
        // planes are sent again under the new matrix.
        for (uint32_t i = 0; i < m_clipPlanes.size(); ++i)
            if (m_clipPlanes[i].on)
                sendClipPlane(i);
        break;
    case MatrixKind::Projection: {
        CMat4 projection = matrix;
        projection[12] = -projection[12];
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadMatrixf(projection.data());
        break;
    }
    default:
        applyTextureMatrix(static_cast<uint32_t>(kind) - static_cast<uint32_t>(MatrixKind::Texture0));
        break;
    }
}

void CGLDriver::setHardwareViewport(const CRectI& rect) {
    // GL counts viewport rows from the bottom. On a 600-high target, the rectangle (0, 100, 800,
    // 400) becomes glViewport(0, 200, 800, 300).
    const int32_t targetHeight = renderTargetSize().height;
    m_extensions.gl.glViewport(rect.left, targetHeight - rect.bottom, rect.width(), rect.height());
}

void CGLDriver::restoreScreenViewport() {
    // Uses renderTargetSize through setHardwareViewport, so callers clear m_renderTargetTexture
    // first.
    m_viewport = CRectI(0, 0, m_screenSize.width, m_screenSize.height);
    setHardwareViewport(m_viewport);
}

void CGLDriver::setViewportRect(const CRectI& rect) {
    // The rectangle is clipped to the target. On 800 x 600, (-50, 0, 400, 700) becomes (0, 0, 400,
    // 600). A rectangle that misses the target collapses to zero size and is stored without
    // reaching GL.
    const CSizeI& target = renderTargetSize();
    CRectI cut = intersect(rect, CRectI(0, 0, target.width, target.height));
    if (cut.right < cut.left)
        cut.right = cut.left;
    if (cut.bottom < cut.top)
        cut.bottom = cut.top;
    if (!isEmpty(cut))
        setHardwareViewport(cut);
    m_viewport = cut;
}

// A null render target means the window, whose size the base keeps up to date.
const CSizeI& CGLDriver::renderTargetSize() const { return m_renderTargetTexture ? m_renderTargetSize : m_screenSize; }

void CGLDriver::onWindowResized(const CSizeI& size) {
    // The GL viewport follows the window only when drawing goes to it. The 2D projection is
    // rebuilt at the next 2D draw.
    CNullGraphicsDriver::onWindowResized(size);
    if (!m_renderTargetTexture)
        m_extensions.gl.glViewport(0, 0, size.width, size.height);
    m_transformChanged = true;
    m_imageMode = false;
}

void CGLDriver::setScissorRect(const CRectI& rect) {
    // The rectangle is kept for restoreScissor and flipped to GL's bottom-up rows as in
    // setHardwareViewport.
    m_scissorRect = rect;
    m_extensions.gl.glScissor(rect.left, renderTargetSize().height - rect.bottom, rect.width(), rect.height());
}

void CGLDriver::enableScissor(bool on) {
    // The flag is kept so restoreScissor can return to the caller's setting after an image clip.
    m_scissorOn = on;
    if (on)
        m_extensions.gl.glEnable(GL_SCISSOR_TEST);
    else
        m_extensions.gl.glDisable(GL_SCISSOR_TEST);
}

void CGLDriver::setImageScissor(const CRectI& clip) {
    // Changes only GL state, not m_scissorRect or m_scissorOn, so restoreScissor brings back the
    // caller's scissor.
    m_extensions.gl.glEnable(GL_SCISSOR_TEST);
    m_extensions.gl.glScissor(clip.left, renderTargetSize().height - clip.bottom, clip.width(), clip.height());
}

void CGLDriver::restoreScissor() {
    // Called by endImage after a clipped image.
    setScissorRect(m_scissorRect);
    enableScissor(m_scissorOn);
}

// --- drawing --------------------------------------------------------------------

void CGLDriver::convertColors(const void* vertices, uint32_t vertexCount, VertexType vertexType) {
    // The colour is read from byte 12 of each vertex, right after three position floats, as a
    // packed ARGB value in native byte order. For example, 0x80FF4020 becomes the bytes FF 40 20
    // 80 in RGBA order. The buffer only grows.
    const uint32_t stride = vertexStride(vertexType);
    const auto* source = static_cast<const uint8_t*>(vertices) + 12;
    if (m_colorBuffer.size() < size_t(vertexCount) * 4)
        m_colorBuffer.resize(size_t(vertexCount) * 4);
    uint8_t* out = m_colorBuffer.data();
    for (uint32_t i = 0; i < vertexCount; ++i, source += stride, out += 4) {
        uint32_t argb;
        std::memcpy(&argb, source, 4);
        out[0] = static_cast<uint8_t>(argb >> 16);
        out[1] = static_cast<uint8_t>(argb >> 8);
        out[2] = static_cast<uint8_t>(argb);
        out[3] = static_cast<uint8_t>(argb >> 24);
    }
}

void CGLDriver::setVertexArrays(const uint8_t* vertices, VertexType vertexType, PrimitiveType primitiveType) {
    const CGLFunctions& gl = m_extensions.gl;
    // The colour array comes from m_colorBuffer with no stride, so convertColors must run first
    // for the same vertices. Position is at offset 0, first texture coordinates at 16, and normals
    // at 24.
    const auto stride = static_cast<GLsizei>(vertexStride(vertexType));
    gl.glEnableClientState(GL_COLOR_ARRAY);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, 0, m_colorBuffer.data());
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, stride, vertices);
    const bool points = primitiveType == PrimitiveType::Points || primitiveType == PrimitiveType::PointSprites;
    const bool multi = m_extensions.multiTexture;
    // Points get no texture coordinates here; point sprites generate their own.
    if (!points) {
        if (multi)
            gl.glClientActiveTextureARB(GL_TEXTURE0_ARB);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(2, GL_FLOAT, stride, vertices + 16);
    }
    if (vertexType == VertexType::Normal || vertexType == VertexType::NormalTwoCoords ||
        vertexType == VertexType::Tangents) {
        gl.glEnableClientState(GL_NORMAL_ARRAY);
        gl.glNormalPointer(GL_FLOAT, stride, vertices + 24);
    }
    if (!multi || points)
        return;
    auto coordinates = [&](GLenum unit, GLint components, const uint8_t* at) {
        gl.glClientActiveTextureARB(unit);
        gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.glTexCoordPointer(components, GL_FLOAT, stride, at);
    };
    switch (vertexType) {
    case VertexType::TwoCoords:
        coordinates(GL_TEXTURE1_ARB, 2, vertices + 24);
        break;
    case VertexType::NormalTwoCoords:
        coordinates(GL_TEXTURE1_ARB, 2, vertices + 36);
        break;
    case VertexType::Batch:
    case VertexType::Normal:
        // Batch and Normal vertices have one coordinate set, which is reused on unit 1 only when a
        // texture is bound there.
        if (m_boundTextures[1])
            coordinates(GL_TEXTURE1_ARB, 2, vertices + 16);
        break;
    case VertexType::Tangents:
        // Tangent vertices send two three-component sets, at 36 to unit 1 and at 48 to unit 2, the
        // latter only when a third unit exists.
        coordinates(GL_TEXTURE1_ARB, 3, vertices + 36);
        if (m_extensions.maxTextureUnits > 2)
            coordinates(GL_TEXTURE2_ARB, 3, vertices + 48);
        break;
    }
}

void CGLDriver::resetVertexArrays() {
    const CGLFunctions& gl = m_extensions.gl;
    gl.glDisableClientState(GL_COLOR_ARRAY);
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glDisableClientState(GL_NORMAL_ARRAY);
    if (m_extensions.multiTexture) {
        // The units are walked downward, so the client-active unit ends at unit 0.
        for (uint32_t unit = m_extensions.maxTextureUnits; unit-- > 0;) {
            gl.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
            gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    } else {
        gl.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

void CGLDriver::drawPrimitives(const void* vertices, uint32_t vertexCount, const void* indices, uint32_t primitiveCount,
                               VertexType vertexType, IndexType indexType, PrimitiveType primitiveType) {
    // Invalid arguments end the call before any state changes. Colours are converted before the
    // states are applied, and a false result from the renderer's onRender skips the draw without
    // setting arrays.
    if (!checkDrawArguments(vertices, vertexCount, indices, primitiveCount, vertexType, indexType, primitiveType))
        return;
    CNullGraphicsDriver::drawPrimitives(vertices, vertexCount, indices, primitiveCount, vertexType, indexType,
                                        primitiveType);

    convertColors(vertices, vertexCount, vertexType);
    const bool go = m_renderMode == Mode2D ? apply2DStates() : apply3DStates();
    if (!go)
        return;

    const CGLFunctions& gl = m_extensions.gl;
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    setVertexArrays(bytes, vertexType, primitiveType);

    const bool points = primitiveType == PrimitiveType::Points || primitiveType == PrimitiveType::PointSprites;
    const bool sprites = primitiveType == PrimitiveType::PointSprites && m_extensions.has(GLExtension::ArbPointSprite);
    if (points) {
        // The material thickness is clamped to the device's point size range. Taking the larger of
        // the two ends keeps the clamp valid if the range comes back reversed.
        const float size = std::clamp(m_currentMaterial.thickness, m_extensions.pointSizeRange[0],
                                      std::max(m_extensions.pointSizeRange[0], m_extensions.pointSizeRange[1]));
        gl.glPointSize(size);
        if (m_extensions.versionAtLeast(104) && gl.glPointParameterfvARB && gl.glPointParameterfARB) {
            const GLfloat attenuation[3] = {1.0f, 1.0f, 0.0f};
            gl.glPointParameterfvARB(GL_POINT_DISTANCE_ATTENUATION, attenuation);
            gl.glPointParameterfARB(GL_POINT_SIZE_MAX, size);
            gl.glPointParameterfARB(GL_POINT_FADE_THRESHOLD_SIZE, 1.0f);
        }
        // Coordinate replacement gives each sprite texture coordinates across its square. Both
        // states are switched off again after the draw.
        if (sprites) {
            gl.glEnable(GL_POINT_SPRITE_ARB);
            gl.glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_TRUE);
        }
    }

    // A frame that reaches no pixel sets every state as a drawn one does but
    // leaves the draw out: the rasteriser would drop it, and a software
    // implementation would still shade its vertices first.
    const GLenum mode = primitiveMode(primitiveType);
    // primitiveVertexCount turns the primitive count into the vertex or index count that GL
    // expects.
    const auto count = static_cast<GLsizei>(primitiveVertexCount(primitiveType, primitiveCount));
    if (!m_discarding && indices)
        gl.glDrawElements(mode, count, indexType == IndexType::Bits32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    else if (!m_discarding)
        gl.glDrawArrays(mode, 0, count);

    if (sprites) {
        gl.glTexEnvf(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, GL_FALSE);
        gl.glDisable(GL_POINT_SPRITE_ARB);
    }
    // Arrays are disabled after each draw, so a later immediate-mode call does not read stale
    // pointers.
    resetVertexArrays();
}

bool CGLDriver::bindImageTexture(IDriverTexture* texture) {
    // A null texture fails. Units from 1 upward are cleared, and a foreign texture fails in
    // setActiveTexture.
    if (!texture)
        return false;
    disableTextures(1);
    return setActiveTexture(0, texture);
}

void CGLDriver::drawImagePart(IDriverTexture* texture, const CVector2di& position, const CRectI& source,
                              const CRectI* clip, CColor color, bool useAlphaChannel) {
    CRectI destination, part;
    // clipImagePart computes the visible destination and matching source part, and returns false
    // when nothing is visible. Because the clip is applied to the geometry, no scissor is passed
    // to beginImage or endImage.
    if (!texture || !clipImagePart(position, source, clip, renderTargetSize(), destination, part))
        return;
    // Blending is needed only when the tint is translucent. Texture alpha is handled by
    // useAlphaChannel.
    if (!beginImage(texture, color.alpha() < 255, useAlphaChannel, nullptr))
        return;
    const CGLFunctions& gl = m_extensions.gl;
    gl.glBegin(GL_QUADS);
    // The tint is set once inside the quad, and imageQuad leaves it in place because no corner
    // colours are passed.
    setColor(color);
    imageQuad(texture->size(), part, static_cast<float>(destination.left), static_cast<float>(destination.top),
              static_cast<float>(destination.right), static_cast<float>(destination.bottom), nullptr);
    gl.glEnd();
    endImage(nullptr);
}

void CGLDriver::drawImageScaled(IDriverTexture* texture, const CRectI& destination, const CRectI& source,
                                const CRectI* clip, const CColor* colors, bool useAlphaChannel) {
    if (!texture)
        return;
    // A turned clip is rejected outright. An empty but not turned clip is passed on as a scissor,
    // which then hides the image.
    if (clip && isTurned(*clip))
        return;
    const CColor white(0xFFFFFFFF);
    // A null colour array means opaque white corners, in the order that imageQuad reads: top left,
    // bottom left, bottom right, top right.
    const CColor corner[4] = {colors ? colors[0] : white, colors ? colors[1] : white, colors ? colors[2] : white,
                              colors ? colors[3] : white};
    bool blending = false;
    // One translucent corner is enough to turn blending on for the whole quad.
    for (const CColor& c : corner)
        blending = blending || c.alpha() < 255;
    if (!beginImage(texture, blending, useAlphaChannel, clip))
        return;
    const CGLFunctions& gl = m_extensions.gl;
    gl.glBegin(GL_QUADS);
    imageQuad(texture->size(), source, static_cast<float>(destination.left), static_cast<float>(destination.top),
              static_cast<float>(destination.right), static_cast<float>(destination.bottom), corner);
    gl.glEnd();
    endImage(clip);
}

void CGLDriver::drawImageRunClipped(IDriverTexture* texture, const CVector2di& position, const CArray<CRectI>& sources,
                                    const CArray<int32_t>& indices, const CRectI* clip, CColor color,
                                    bool useAlphaChannel) {
    if (!texture || (clip && isTurned(*clip)))
        return;
    if (!beginImage(texture, color.alpha() < 255, useAlphaChannel, clip))
        return;
    const CGLFunctions& gl = m_extensions.gl;
    const CSizeI& size = texture->size();
    setColor(color);
    // Quads are placed left to right, each moving x by its source width. Sources 8 and 10 wide
    // with indices {0, 1, 0} from x = 100 give quads at 100, 108 and 118.
    int32_t x = position.x;
    const auto y0 = static_cast<float>(position.y);
    gl.glBegin(GL_QUADS);
    for (const int32_t index : indices) {
        // The run stops at the first invalid index or turned source rectangle, and the rest of the
        // indices are dropped.
        if (index < 0 || static_cast<uint32_t>(index) >= sources.size())
            break;
        const CRectI& source = sources[static_cast<uint32_t>(index)];
        if (isTurned(source))
            break;
        imageQuad(size, source, static_cast<float>(x), y0, static_cast<float>(x + source.width()),
                  y0 + static_cast<float>(source.height()), nullptr);
        x += source.width();
    }
    gl.glEnd();
    endImage(clip);
}

void CGLDriver::fillRectGradient(const CRectI& rect, CColor topLeft, CColor topRight, CColor bottomLeft,
                                 CColor bottomRight, const CRectI* clip) {
    // With a clip, the intersection is drawn and an empty one draws nothing. Without a clip, only
    // turned rectangles are rejected, so a zero-area rectangle still goes to GL.
    CRectI area = rect;
    if (clip) {
        area = intersect(rect, *clip);
        if (isEmpty(area))
            return;
    } else if (isTurned(area)) {
        return;
    }
    if (!apply2DStates())
        return;
    // All units are disabled so the vertex colours fill the rectangle without texture.
    disableTextures(0);
    const CGLFunctions& gl = m_extensions.gl;
    auto vertex = [&gl](CColor c, int32_t x, int32_t y) {
        gl.glColor4ub(static_cast<GLubyte>(c.red()), static_cast<GLubyte>(c.green()), static_cast<GLubyte>(c.blue()),
                      static_cast<GLubyte>(c.alpha()));
        gl.glVertex2f(static_cast<float>(x), static_cast<float>(y));
    };
    gl.glBegin(GL_QUADS);
    // Vertices follow the same clockwise order as imageQuad.
    vertex(topLeft, area.left, area.top);
    vertex(topRight, area.right, area.top);
    vertex(bottomRight, area.right, area.bottom);
    vertex(bottomLeft, area.left, area.bottom);
    gl.glEnd();
    // The material's textures were switched off underneath it.
    m_resetStates = true;
}

void CGLDriver::fillRect(CColor color, const CRectI& rect, const CRectI* clip) {
    // A single colour is drawn as a gradient whose four corners match.
    fillRectGradient(rect, color, color, color, color, clip);
}

void CGLDriver::drawLine2D(const CVector2d& start, const CVector2d& end, CColor color) {
    // Uses the current 2D material states, including blending, but with textures switched off.
    // m_resetStates brings the material's textures back at the next draw.
    if (!apply2DStates())
        return;
    disableTextures(0);
    const CGLFunctions& gl = m_extensions.gl;
    // Through the pixel centres, so that whole coordinates name pixels.
    gl.glBegin(GL_LINES);
    gl.glColor4ub(static_cast<GLubyte>(color.red()), static_cast<GLubyte>(color.green()),
                  static_cast<GLubyte>(color.blue()), static_cast<GLubyte>(color.alpha()));
    gl.glVertex2f(start.x + 0.5f, start.y + 0.5f);
    gl.glVertex2f(end.x + 0.5f, end.y + 0.5f);
    gl.glEnd();
    m_resetStates = true;
}

void CGLDriver::plotPixel(uint32_t x, uint32_t y, CColor color) {
    const CSizeI& target = renderTargetSize();
    // Coordinates greater than the target size are dropped before any state is set.
    if (x > static_cast<uint32_t>(std::max(target.width, 0)) || y > static_cast<uint32_t>(std::max(target.height, 0)))
        return;
    if (!apply2DStates())
        return;
    disableTextures(0);
    const CGLFunctions& gl = m_extensions.gl;
    gl.glBegin(GL_POINTS);
    gl.glColor4ub(static_cast<GLubyte>(color.red()), static_cast<GLubyte>(color.green()),
                  static_cast<GLubyte>(color.blue()), static_cast<GLubyte>(color.alpha()));
    gl.glVertex2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    gl.glEnd();
    m_resetStates = true;
}

// --- textures and render targets -------------------------------------------------

IDriverTexture* CGLDriver::makeDriverTexture(CPixelImage* image) {
    // The new texture gets this driver as its owner, which setActiveTexture and setRenderTarget
    // check later.
    if (!image)
        return nullptr;
    return new CGLDriverTexture(image, this);
}

IDriverTexture* CGLDriver::renderTargetTexture(const CSizeI& size, ColorFormat format) {
    // The mip-map flag is cleared for the creation and restored afterwards, so the caller's
    // setting survives. Non-positive sizes return null.
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    // Render targets have no mip maps.
    const bool mipMaps = textureFlag(TextureFlag::CreateMipMaps);
    setTextureFlag(TextureFlag::CreateMipMaps, false);
    IDriverTexture* result = nullptr;
    if (hasFeature(DriverFeature::FramebufferObject)) {
        result = CGLFramebufferTexture::create(this, size, format);
    } else {
        // Without framebuffer objects, the target is copied from the window and cannot be larger
        // than the screen. On an 800 x 600 screen, 1024 x 1024 becomes 512 x 512, and a
        // non-power-of-two 1000 x 300 becomes 800 x 300.
        CSizeI cut(std::min(size.width, m_screenSize.width), std::min(size.height, m_screenSize.height));
        if (isPowerOfTwo(size.width) && isPowerOfTwo(size.height)) {
            cut.width = static_cast<int32_t>(largestPowerOfTwoNotAbove(static_cast<uint32_t>(cut.width)));
            cut.height = static_cast<int32_t>(largestPowerOfTwoNotAbove(static_cast<uint32_t>(cut.height)));
        }
        IDriverTexture* texture = emptyTexture(cut, ColorFormat::A8R8G8B8);
        if (auto* own = dynamic_cast<CGLDriverTexture*>(texture))
            own->setRenderTargetImage();
        result = texture;
    }
    setTextureFlag(TextureFlag::CreateMipMaps, mipMaps);
    return result;
}

bool CGLDriver::setRenderTarget(IDriverTexture* texture, bool clearBackBuffer, bool clearDepth, CColor clearColor) {
    // A texture from another driver, or not a GL driver texture, is refused before any state
    // changes. Null means the window.
    auto* own = dynamic_cast<CGLDriverTexture*>(texture);
    if (texture && (!own || own->driver() != this || texture->driverType() != VideoDriverType::OpenGL)) {
        CLog::instance()->log("Fatal Error: Tried to set a texture not owned by this driver.", CLog::Error);
        return false;
    }
    // Unit 0 is emptied, so the new target is not also bound as a source texture.
    if (m_boundTextures[0])
        (void)setActiveTexture(0, nullptr);
    m_resetStates = true;
    // The 2D projection covers the render target.
    m_transformChanged = true;
    m_imageMode = false;
    // The old target is unbound before the new one is bound.
    if (m_renderTargetTexture)
        static_cast<CGLDriverTexture*>(m_renderTargetTexture)->unbindRenderTarget();
    if (own) {
        // m_renderTargetTexture is set before setHardwareViewport, so the viewport is flipped
        // against the target's height rather than the window's.
        m_renderTargetTexture = texture;
        m_renderTargetSize = texture->size();
        m_viewport = CRectI(0, 0, m_renderTargetSize.width, m_renderTargetSize.height);
        setHardwareViewport(m_viewport);
        own->bindRenderTarget();
        // Kind 1 marks a texture target and kind 0 the window; the overload taking a kind refuses
        // 1.
        m_renderTargetKind = 1;
    } else {
        m_renderTargetTexture = nullptr;
        m_renderTargetSize = CSizeI();
        m_renderTargetKind = 0;
        restoreScreenViewport();
    }
    // The clear applies to the new target.
    clearBuffers(clearBackBuffer, clearDepth, clearColor);
    return true;
}

bool CGLDriver::setRenderTarget(int32_t kind, bool clearBackBuffer, bool clearDepth, CColor clearColor) {
    // Leaving a texture target first returns drawing to the window without clearing.
    if (kind != m_renderTargetKind)
        (void)setRenderTarget(static_cast<IDriverTexture*>(nullptr), false, false, clearColor);
    if (kind == 1) {
        CLog::instance()->log(
            "Fatal Error: For render textures call setRenderTarget with the actual texture as first parameter.",
            CLog::Error);
        return false;
    }
    const CGLFunctions& gl = m_extensions.gl;
    // Kind 3 draws to the right eye and kind 4 to both eyes, where GL_BACK or GL_FRONT covers left
    // and right. Kind 5 and up select auxiliary buffers, so kind 5 is GL_AUX0.
    if (m_stereo && kind == 3) {
        gl.glDrawBuffer(m_doubleBuffered ? GL_BACK_RIGHT : GL_FRONT_RIGHT);
    } else if (m_stereo && kind == 4) {
        gl.glDrawBuffer(m_doubleBuffered ? GL_BACK : GL_FRONT);
    } else if (kind >= 5 && kind - 5 < m_extensions.auxBuffers) {
        gl.glDrawBuffer(static_cast<GLenum>(GL_AUX0 + (kind - 5)));
    } else {
        // Any other kind, including stereo kinds without a stereo context and auxiliary kinds
        // beyond the count, draws to the left buffer. Only kind 0 succeeds this way; the rest
        // return false without storing the kind.
        gl.glDrawBuffer(m_doubleBuffered ? GL_BACK_LEFT : GL_FRONT_LEFT);
        if (kind != 0)
            return false;
    }
    m_renderTargetKind = kind;
    clearBuffers(clearBackBuffer, clearDepth, clearColor);
    return true;
}

CPixelImage* CGLDriver::takeScreenshot() {
    // The image matches the screen in R8G8B8. Failure to allocate returns null before any GL state
    // changes.
    CRefHandle<CPixelImage> image(CPixelImage::create(CObjectName(), ColorFormat::R8G8B8,
                                                      static_cast<uint32_t>(std::max(m_screenSize.width, 0)),
                                                      static_cast<uint32_t>(std::max(m_screenSize.height, 0))));
    if (!image || !image->data())
        return nullptr;
    const CGLFunctions& gl = m_extensions.gl;
    // The window's pixels, also while a framebuffer object is bound.
    GLint framebuffer = 0;
    // The bound framebuffer object is saved, the window is read, and the binding is restored
    // afterwards.
    const bool framebuffers = m_extensions.has(GLExtension::ExtFramebufferObject) && gl.glBindFramebufferEXT;
    if (framebuffers) {
        gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        if (framebuffer != 0)
            gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    // Once presented, a double-buffered frame is in the front buffer, unless
    // the context keeps it readable in the back buffer only.
    gl.glReadBuffer(m_inFrame || !m_doubleBuffered || m_presentedInBackBuffer ? m_drawBuffer : GL_FRONT);
    // Packed rows let glReadPixels write straight into the image data.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With the Mesa pack-invert extension GL writes rows top first, so no swap is needed.
    const bool invert = m_extensions.has(GLExtension::MesaPackInvert);
    if (invert)
        gl.glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    gl.glReadPixels(0, 0, m_screenSize.width, m_screenSize.height, GL_RGB, GL_UNSIGNED_BYTE, image->data());
    if (invert) {
        gl.glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    } else {
        // GL reads the bottom row first.
        const uint32_t pitch = image->pitch();
        // Rows are swapped from the outside in; a 4-row image swaps 0 with 3 and 1 with 2, and a
        // 1-row image swaps nothing.
        std::vector<uint8_t> row(pitch);
        uint8_t* data = image->data();
        for (uint32_t top = 0, bottom = image->height() - 1; top < bottom; ++top, --bottom) {
            std::memcpy(row.data(), data + uint64_t(top) * pitch, pitch);
            std::memcpy(data + uint64_t(top) * pitch, data + uint64_t(bottom) * pitch, pitch);
            std::memcpy(data + uint64_t(bottom) * pitch, row.data(), pitch);
        }
    }
    // The read buffer goes back to the draw buffer, which initializeGL chose for later reads.
    gl.glReadBuffer(m_drawBuffer);
    if (framebuffers && framebuffer != 0)
        gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(framebuffer));
    // The caller receives the reference that the handle held.
    return image.detach();
}

// --- 3D-only operations ------------------------------------------------------------

void CGLDriver::setFogParameters(CColor color, bool linear, float start, float end, float density, bool pixelFog,
                                 bool rangeFog) {
    // The base keeps the values, so initializeGL can send them again. Linear fog sends start and
    // end, and exponential fog sends density only.
    CNullGraphicsDriver::setFogParameters(color, linear, start, end, density, pixelFog, rangeFog);
    const CGLFunctions& gl = m_extensions.gl;
    gl.glFogi(GL_FOG_MODE, linear ? GL_LINEAR : GL_EXP);
    if (linear) {
        gl.glFogf(GL_FOG_START, start);
        gl.glFogf(GL_FOG_END, end);
    } else {
        gl.glFogf(GL_FOG_DENSITY, density);
    }
    // Where the fog-coordinate extension exists, fog is computed from fragment depth rather than a
    // supplied coordinate.
    if (m_extensions.has(GLExtension::ExtFogCoord))
        gl.glFogi(GL_FOG_COORDINATE_SOURCE_EXT, GL_FRAGMENT_DEPTH_EXT);
    gl.glHint(GL_FOG_HINT, pixelFog ? GL_NICEST : GL_FASTEST);
    GLfloat fogColor[4];
    colorToFloats(color, fogColor);
    gl.glFogfv(GL_FOG_COLOR, fogColor);
}

void CGLDriver::setAmbientColor(const CColorf& color) {
    // The global ambient light, added to every lit vertex independently of the lights.
    GLfloat ambient[4];
    colorfToFloats(color, ambient);
    m_extensions.gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
}

void CGLDriver::sendLight(int32_t index) {
    // A light without a hardware slot is skipped. GL transforms the position by the model-view
    // current at this call, so callers load the intended matrix first.
    const CGLFunctions& gl = m_extensions.gl;
    const CLight& light = m_lights[static_cast<uint32_t>(index)];
    const GLLight& slot = m_glLights[static_cast<uint32_t>(index)];
    if (slot.hardwareLight < 0)
        return;
    const auto id = static_cast<GLenum>(GL_LIGHT0 + slot.hardwareLight);
    GLfloat values[4];
    colorfToFloats(light.ambient, values);
    gl.glLightfv(id, GL_AMBIENT, values);
    colorfToFloats(light.diffuse, values);
    gl.glLightfv(id, GL_DIFFUSE, values);
    colorfToFloats(light.specular, values);
    gl.glLightfv(id, GL_SPECULAR, values);
    gl.glLightf(id, GL_CONSTANT_ATTENUATION, light.constantAttenuation);
    gl.glLightf(id, GL_LINEAR_ATTENUATION, light.linearAttenuation);
    gl.glLightf(id, GL_QUADRATIC_ATTENUATION, light.quadraticAttenuation);
    // GL takes a directional light as a direction towards the light with w = 0, so the stored
    // direction is negated. A cutoff of 180 means no spot cone.
    if (light.type == CLight::Directional) {
        const GLfloat direction[4] = {-light.direction.x, -light.direction.y, -light.direction.z, 0.0f};
        gl.glLightfv(id, GL_POSITION, direction);
        gl.glLightf(id, GL_SPOT_CUTOFF, 180.0f);
    } else {
        const GLfloat position[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
        gl.glLightfv(id, GL_POSITION, position);
        if (light.type == CLight::Spot) {
            const GLfloat direction[3] = {light.direction.x, light.direction.y, light.direction.z};
            gl.glLightfv(id, GL_SPOT_DIRECTION, direction);
            // The cone angle and exponent are clamped to GL's accepted ranges, 0 to 90 and 0 to
            // 128.
            gl.glLightf(id, GL_SPOT_CUTOFF, std::clamp(light.cutoff, 0.0f, 90.0f));
            gl.glLightf(id, GL_SPOT_EXPONENT, std::clamp(light.falloff, 0.0f, 128.0f));
        } else {
            gl.glLightf(id, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    if (slot.on)
        gl.glEnable(id);
    else
        gl.glDisable(id);
}

int32_t CGLDriver::addLight(const CLight& light) {
    // The new light takes the lowest hardware index that no other light uses. With none free it is
    // stored without one and gets a slot later through switchLight.
    const int32_t index = CNullGraphicsDriver::addLight(light);
    GLLight slot;
    // The first free hardware light.
    for (int32_t hardware = 0; hardware < m_extensions.maxLights && slot.hardwareLight < 0; ++hardware) {
        bool taken = false;
        for (const GLLight& other : m_glLights)
            taken = taken || other.hardwareLight == hardware;
        if (!taken)
            slot.hardwareLight = hardware;
    }
    m_glLights.push_back(slot);
    if (slot.hardwareLight >= 0) {
        // Positions are given in world space.
        setMatrix(MatrixKind::World, CMat4());
        // The world matrix is reset to identity before sending, so the position is transformed by
        // the view only. This also replaces the caller's world matrix.
        sendLight(index);
    }
    return index;
}

void CGLDriver::switchLight(int32_t index, bool on) {
    // Switching on looks for a free hardware light when the light has none. sendLight does nothing
    // if none is found.
    if (index < 0 || static_cast<uint32_t>(index) >= m_glLights.size())
        return;
    GLLight& slot = m_glLights[static_cast<uint32_t>(index)];
    slot.on = on;
    if (on) {
        if (slot.hardwareLight < 0) {
            for (int32_t hardware = 0; hardware < m_extensions.maxLights && slot.hardwareLight < 0; ++hardware) {
                bool taken = false;
                for (const GLLight& other : m_glLights)
                    taken = taken || other.hardwareLight == hardware;
                if (!taken)
                    slot.hardwareLight = hardware;
            }
        }
        sendLight(index);
        return;
    }
    if (slot.hardwareLight < 0)
        return;
    // Switching off frees the hardware light and gives it to the first light that is on without
    // one. With 8 hardware lights and 9 lights on, turning off light 2 gives its slot to light 8.
    const int32_t freed = slot.hardwareLight;
    m_extensions.gl.glDisable(static_cast<GLenum>(GL_LIGHT0 + freed));
    slot.hardwareLight = -1;
    // The freed light goes to the first light that is on without one.
    for (uint32_t i = 0; i < m_glLights.size(); ++i) {
        if (m_glLights[i].on && m_glLights[i].hardwareLight < 0) {
            m_glLights[i].hardwareLight = freed;
            sendLight(static_cast<int32_t>(i));
            break;
        }
    }
}

void CGLDriver::clearLights() {
    // Hardware lights are switched off before the records are dropped, since GL would keep them
    // lit otherwise.
    for (const GLLight& slot : m_glLights)
        if (slot.hardwareLight >= 0)
            m_extensions.gl.glDisable(static_cast<GLenum>(GL_LIGHT0 + slot.hardwareLight));
    m_glLights.clear();
    CNullGraphicsDriver::clearLights();
}

void CGLDriver::sendClipPlane(uint32_t index) {
    // The float equation is widened to the doubles that glClipPlane takes.
    const ClipPlane& plane = m_clipPlanes[index];
    const GLdouble equation[4] = {plane.plane[0], plane.plane[1], plane.plane[2], plane.plane[3]};
    m_extensions.gl.glClipPlane(static_cast<GLenum>(GL_CLIP_PLANE0 + index), equation);
}

bool CGLDriver::defineClipPlane(uint32_t index, const float (&plane)[4], bool enable) {
    // Out-of-range indices fail. Otherwise the equation is stored, then sent and enabled or
    // disabled through toggleClipPlane.
    if (index >= m_clipPlanes.size())
        return false;
    std::copy(plane, plane + 4, m_clipPlanes[index].plane);
    toggleClipPlane(index, enable);
    return true;
}

void CGLDriver::toggleClipPlane(uint32_t index, bool on) {
    // Enabling sends the stored equation first, so GL uses the current model-view matrix.
    if (index >= m_clipPlanes.size())
        return;
    m_clipPlanes[index].on = on;
    if (on) {
        sendClipPlane(index);
        m_extensions.gl.glEnable(static_cast<GLenum>(GL_CLIP_PLANE0 + index));
    } else {
        m_extensions.gl.glDisable(static_cast<GLenum>(GL_CLIP_PLANE0 + index));
    }
}

void CGLDriver::drawShadowVolume(const CVector3d* positions, uint32_t count, bool depthFail) {
    // Needs a stencil buffer and at least one triangle. Trailing vertices are ignored, so 10
    // positions draw 9.
    if (!m_extensions.stencilBuffer || !positions || count < 3)
        return;
    const CGLFunctions& gl = m_extensions.gl;
    static_assert(sizeof(CVector3d) == 12, "positions are read as three packed floats");
    disableTextures(0);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_FOG);
    gl.glDepthMask(GL_FALSE);
    gl.glDepthFunc(GL_LESS);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    gl.glEnable(GL_STENCIL_TEST);
    gl.glShadeModel(GL_FLAT);
    gl.glStencilFunc(GL_ALWAYS, 0, 0xFFFFFFFFu);
    gl.glStencilMask(0xFFFFFFFFu);
    // With wrapping, the counters pass through 0 and the maximum instead of saturating, so
    // increments and decrements stay balanced.
    const bool wrap = m_extensions.has(GLExtension::ExtStencilWrap);
    const GLenum increment = wrap ? GL_INCR_WRAP_EXT : GL_INCR;
    const GLenum decrement = wrap ? GL_DECR_WRAP_EXT : GL_DECR;
    gl.glEnableClientState(GL_VERTEX_ARRAY);
    gl.glVertexPointer(3, GL_FLOAT, 0, positions);
    gl.glEnable(GL_CULL_FACE);
    const auto vertices = static_cast<GLsizei>(count - count % 3);
    // In depth-fail mode, back faces that fail the depth test increment and front faces decrement.
    // In depth-pass mode, front faces that pass increment and back faces decrement. Colour writes
    // are off, so only the stencil changes.
    if (depthFail) {
        gl.glCullFace(GL_FRONT);
        gl.glStencilOp(GL_KEEP, increment, GL_KEEP);
        gl.glDrawArrays(GL_TRIANGLES, 0, vertices);
        gl.glCullFace(GL_BACK);
        gl.glStencilOp(GL_KEEP, decrement, GL_KEEP);
        gl.glDrawArrays(GL_TRIANGLES, 0, vertices);
    } else {
        gl.glCullFace(GL_BACK);
        gl.glStencilOp(GL_KEEP, GL_KEEP, increment);
        gl.glDrawArrays(GL_TRIANGLES, 0, vertices);
        gl.glCullFace(GL_FRONT);
        gl.glStencilOp(GL_KEEP, GL_KEEP, decrement);
        gl.glDrawArrays(GL_TRIANGLES, 0, vertices);
    }
    gl.glDisableClientState(GL_VERTEX_ARRAY);
    gl.glDisable(GL_STENCIL_TEST);
    gl.glCullFace(GL_BACK);
    // The states set here are not restored, so the next material draw resends them all.
    m_resetStates = true;
    m_imageMode = false;
}

void CGLDriver::drawShadowOverlay(bool clearStencil, CColor topLeft, CColor topRight, CColor bottomLeft,
                                  CColor bottomRight) {
    // The overlay is drawn only where the stencil is not zero, inside the volumes counted by
    // drawShadowVolume.
    if (!m_extensions.stencilBuffer)
        return;
    const CGLFunctions& gl = m_extensions.gl;
    disableTextures(0);
    gl.glDisable(GL_LIGHTING);
    gl.glDisable(GL_FOG);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDepthMask(GL_FALSE);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glShadeModel(GL_SMOOTH);
    gl.glEnable(GL_STENCIL_TEST);
    gl.glStencilFunc(GL_NOTEQUAL, 0, 0xFFFFFFFFu);
    gl.glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    const bool blending =
        topLeft.alpha() < 255 || topRight.alpha() < 255 || bottomLeft.alpha() < 255 || bottomRight.alpha() < 255;
    if (blending) {
        gl.glEnable(GL_BLEND);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl.glDisable(GL_BLEND);
    }
    // With identity matrices the vertices are clip coordinates; the depth value does not matter
    // because depth testing is off.
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    auto vertex = [&gl](CColor c, float x, float y) {
        gl.glColor4ub(static_cast<GLubyte>(c.red()), static_cast<GLubyte>(c.green()), static_cast<GLubyte>(c.blue()),
                      static_cast<GLubyte>(c.alpha()));
        gl.glVertex3f(x, y, 0.9f);
    };
    // Slightly larger than the screen, so that no edge pixel is left out.
    gl.glBegin(GL_QUADS);
    vertex(topLeft, -1.1f, 1.1f);
    vertex(topRight, 1.1f, 1.1f);
    vertex(bottomRight, 1.1f, -1.1f);
    vertex(bottomLeft, -1.1f, -1.1f);
    gl.glEnd();
    // Clearing after the overlay lets the next frame's volumes count from zero.
    if (clearStencil)
        gl.glClear(GL_STENCIL_BUFFER_BIT);
    gl.glDisable(GL_STENCIL_TEST);
    // The mode's projection, model view and states are sent again.
    const int32_t mode = m_renderMode;
    // ModeNone forces the apply call below to reload the mode's projection and model view, which
    // were replaced by identity matrices.
    m_renderMode = ModeNone;
    m_transformChanged = true;
    m_resetStates = true;
    m_imageMode = false;
    (void)(mode == Mode2D ? apply2DStates() : apply3DStates());
}

IGraphicsDriver* createOpenGLDriver(const CEngineCreationParams& params, CVirtualFileSystem* fileSystem,
                                    IGLContext* context, CClock* clock) {
    // A failed initialize releases the driver and returns null; on success the caller owns the
    // returned reference.
    auto* driver = new CGLDriver(params, fileSystem, context, clock);
    if (!driver->initialize(params)) {
        driver->release();
        return nullptr;
    }
    return driver;
}
