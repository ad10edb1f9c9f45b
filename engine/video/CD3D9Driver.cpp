/*
 * Implements the Direct3D 9 graphics driver: it loads d3d9.dll, picks presentation parameters and
 * multisampling, makes the device, and then serves drawing, render targets, device resets and
 * screenshots. Drawing moves between a 3D mode, a 2D pixel mode and a clip-space image mode,
 * tracked by m_renderMode, m_clipSpace, m_transformChanged and m_resetAllRenderStates.
 * apply3DStates and apply2DStates read these flags to decide which transforms and material states
 * to send again, and they hand the material to the renderer registered for its type.
 * createDirect3D9Driver constructs the driver and then calls initialize; every method that reaches
 * the device first checks that m_device is set. The scissor rectangle and on-flag are stored by
 * the driver itself, so they can be sent again after a reset, a render-target switch or a clipped
 * image draw.
 */
#include "engine/video/CD3D9Driver.h"

#include "engine/content/CPixelImage.h"
#include "engine/core/CEngineCreationParams.h"
#include "engine/core/CLog.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CVector2d.h"
#include "engine/core/CVector2di.h"
#include "engine/core/CVector3d.h"
#include "engine/video/CD3D9DriverTexture.h"
#include "engine/video/CImageTexture.h"
#include "engine/video/D3D9MaterialRenderers.h"
#include "engine/video/D3D9ShaderRenderers.h"
#include "engine/video/D3DDriverCommon.h"
#include "engine/video/Direct3D9Driver.h"
#include "engine/video/MaterialTypes.h"
#include "engine/video/MeshVertices.h"

#include <algorithm>
#include <cstring>

namespace {

// Sends one line to the engine's single log at the given level.
void d3d9LogLine(const char* text, int level) { CLog::instance()->log(text, level); }

// The log line of a failed present.
const char* d3d9PresentFailure(HRESULT result) {
    // Only these three results get their own text; any other failing HRESULT gets the general
    // line.
    switch (result) {
    case D3DERR_DEVICELOST:
        return "Present failed: DIRECT3D9 device lost.";
    case D3DERR_INVALIDCALL:
        return "Present failed: Invalid Call";
    case D3DERR_DEVICEREMOVED:
        return "Present failed: Device removed.";
    default:
        return "DIRECT3D9 present failed.";
    }
}

// Packs four characters into a DWORD with the first in the lowest byte, so FourCC('A','B','C','D')
// is 0x44434241. The driver writes these codes into render states.
constexpr DWORD FourCC(char a, char b, char c, char d) {
    return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

} // namespace

// The shared identity matrix; apply2DStates uses it as the view transform.
const D3DMATRIX& CD3D9Driver::identityMatrix() { return d3dIdentityMatrix(); }

const D3DMATRIX& CD3D9Driver::sphereMapMatrix() { return d3dSphereMapMatrix(); }

// Maps the engine's colour format, by its number, to a Direct3D format. Numbers 0 to 10 run from
// A1R5G5B5 to A32B32G32R32F, and any other number gives D3DFMT_UNKNOWN.
D3DFORMAT CD3D9Driver::d3dFormat(ColorFormat format) {
    switch (int(format)) {
    case 0:
        return D3DFMT_A1R5G5B5;
    case 1:
        return D3DFMT_A4R4G4B4;
    case 2:
        return D3DFMT_R5G6B5;
    case 3:
        return D3DFMT_R8G8B8;
    case 4:
        return D3DFMT_A8R8G8B8;
    case 5:
        return D3DFMT_R16F;
    case 6:
        return D3DFMT_G16R16F;
    case 7:
        return D3DFMT_A16B16G16R16F;
    case 8:
        return D3DFMT_R32F;
    case 9:
        return D3DFMT_G32R32F;
    case 10:
        return D3DFMT_A32B32G32R32F;
    default:
        return D3DFMT_UNKNOWN;
    }
}

// The reverse mapping of d3dFormat. X8R8G8B8 and A8B8G8R8 both give format 4 (A8R8G8B8), and
// A1R5G5B5 or any unlisted format gives 0, so a round trip is exact only for formats 0 to 10.
ColorFormat CD3D9Driver::colorFormatOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return ColorFormat(3);
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
        return ColorFormat(4);
    case D3DFMT_R5G6B5:
        return ColorFormat(2);
    case D3DFMT_A4R4G4B4:
        return ColorFormat(1);
    case D3DFMT_R16F:
        return ColorFormat(5);
    case D3DFMT_G16R16F:
        return ColorFormat(6);
    case D3DFMT_A16B16G16R16F:
        return ColorFormat(7);
    case D3DFMT_R32F:
        return ColorFormat(8);
    case D3DFMT_G32R32F:
        return ColorFormat(9);
    case D3DFMT_A32B32G32R32F:
        return ColorFormat(10);
    default:
        return ColorFormat(0);
    }
}

// Only stores the settings here; no Direct3D object or device exists until initialize runs.
CD3D9Driver::CD3D9Driver(const CEngineCreationParams& params, CVirtualFileSystem* fileSystem, HWND window,
                         CClock* clock)
    : CD3DDriverBase(params, fileSystem, clock), m_windowSize(params.width, params.height),
      m_fullScreen(params.fullScreen) {
    // The window is the present target in windowed mode and the fallback window for front-buffer
    // screenshots.
    m_window = window;
}

CD3D9Driver::~CD3D9Driver() {
    // Each live texture loses its pointer back to this driver, so a texture kept after the driver
    // has gone never calls into it.
    for (CD3D9DriverTexture* texture : m_textures)
        texture->forgetDriver();
    m_textures.clear();
    // d3d9.dll stays loaded: textures still referenced hold the device.
}

// Uses a static cast, so only textures made by this driver may be passed here.
IDirect3DBaseTexture9* D3D9DriverTypes::d3dTexture(IDriverTexture* texture) {
    return static_cast<CD3D9DriverTexture*>(texture)->d3dTexture();
}

// Any anti-aliasing request starts at level 4, which the probe below may lower.
bool CD3D9Driver::initialize(const CEngineCreationParams& params) {
    m_antiAliasLevel = params.antiAlias ? 4 : 0;
    // The Direct3D object is made only once; a second initialize keeps it and rebuilds only the
    // device settings.
    if (!m_d3d) {
        m_library = LoadLibraryA("d3d9.dll");
        if (!m_library) {
            d3d9LogLine("Error, could not load d3d9.dll.", CLog::Error);
            return false;
        }
        using CreateFunction = IDirect3D9*(WINAPI*)(UINT);
        auto create =
            reinterpret_cast<CreateFunction>(reinterpret_cast<void*>(GetProcAddress(m_library, "Direct3DCreate9")));
        if (!create) {
            d3d9LogLine("Error, could not get proc adress of Direct3DCreate9.", CLog::Error);
            return false;
        }
        // The creation function is passed the SDK version the program was built against.
        m_d3d = create(D3D_SDK_VERSION);
        if (!m_d3d) {
            d3d9LogLine("Error initializing D3D.", CLog::Error);
            return false;
        }
    }

    D3DADAPTER_IDENTIFIER9 identifier;
    // A failed adapter query is not fatal: the vendor id and name simply stay as they were.
    if (SUCCEEDED(m_d3d->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &identifier))) {
        d3dLogAdapter(identifier);
        m_vendorId = uint16_t(identifier.VendorId);
        switch (m_vendorId) {
        case 0x1002:
            m_vendorName = "ATI Technologies Inc.";
            break;
        case 0x102B:
            m_vendorName = "Matrox Electronic Systems Ltd.";
            break;
        case 0x10DE:
            m_vendorName = "NVIDIA Corporation";
            break;
        case 0x121A:
            m_vendorName = "3dfx Interactive Inc";
            break;
        case 0x5333:
            m_vendorName = "S3 Graphics Co., Ltd.";
            break;
        case 0x8086:
            m_vendorName = "Intel Corporation";
            break;
        default:
            // An unknown id is logged in decimal, so 0x1234 reads as "Unknown VendorId: 4660".
            m_vendorName = CString("Unknown VendorId: ") + static_cast<unsigned>(m_vendorId);
            break;
        }
    }

    D3DDISPLAYMODE displayMode;
    // The desktop's format is the back buffer format of a windowed device, so initialize fails
    // without it.
    if (FAILED(m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode))) {
        d3d9LogLine("Could not get Adapter Display mode.", CLog::Error);
        return false;
    }

    // Clearing first leaves every field not set below at zero, including no multisampling.
    m_presentParams = {};
    m_presentParams.BackBufferCount = 1;
    m_presentParams.EnableAutoDepthStencil = TRUE;
    // The frame is copied to the screen and stays in the back buffer, so a
    // screenshot between frames reads what is shown (the front buffer of a
    // window may be covered, or unreadable). Multisampling below asks for a
    // discarding swap.
    m_presentParams.SwapEffect = D3DSWAPEFFECT_COPY;
    // vsync waits for one vertical retrace per present; without it, presents happen at once.
    m_presentParams.PresentationInterval = params.vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (m_fullScreen) {
        m_presentParams.BackBufferWidth = UINT(m_windowSize.width);
        m_presentParams.BackBufferHeight = UINT(m_windowSize.height);
        // Full screen takes 32-bit X8R8G8B8 only when 32 colour bits are asked for; any other
        // depth gives 16-bit R5G6B5.
        m_presentParams.BackBufferFormat = params.colorBits == 32 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        m_presentParams.Windowed = FALSE;
    } else {
        m_presentParams.hDeviceWindow = m_window;
        m_presentParams.BackBufferFormat = displayMode.Format;
        m_presentParams.Windowed = TRUE;
        // The size asked for rather than the client area's: the system may
        // have made the window wider than asked (a captioned window has a
        // least width), and everything above the driver counts in the
        // screen size. The present stretches it over the client area.
        m_presentParams.BackBufferWidth = UINT(std::max(m_windowSize.width, 1));
        m_presentParams.BackBufferHeight = UINT(std::max(m_windowSize.height, 1));
    }

    // Tries levels from the requested one downward and keeps the first the hardware accepts for
    // the back buffer format and windowed state. With the request of 4, where only 2 is supported,
    // the loop tries 4, fails on 3 and stops at 2.
    if (m_antiAliasLevel != 0) {
        m_antiAliasLevel = std::min<uint8_t>(m_antiAliasLevel, 16);
        for (; m_antiAliasLevel > 0; --m_antiAliasLevel) {
            DWORD qualities = 0;
            if (SUCCEEDED(m_d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                            m_presentParams.BackBufferFormat, !m_fullScreen,
                                                            D3DMULTISAMPLE_TYPE(m_antiAliasLevel), &qualities))) {
                m_presentParams.MultiSampleType = D3DMULTISAMPLE_TYPE(m_antiAliasLevel);
                // Picks the highest quality the device reports for that level: three qualities
                // give quality 2, and none gives 0.
                m_presentParams.MultiSampleQuality = qualities > 0 ? qualities - 1 : 0;
                m_presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
                break;
            }
        }
        // Reaching zero means no level passed the check, and the device is then made without
        // multisampling.
        if (m_antiAliasLevel == 0)
            d3d9LogLine("Anti aliasing disabled because hardware/driver lacks necessary caps.", CLog::Warning);
    }

    if (!makeDevice(params.keepFloatPrecision, "Was not able to create Direct3D9 device.",
                    "Was not able to create DIRECT3D9 device."))
        return false;

    // The starting vertex type and the fog values stored so far go to the new device before the
    // first draw.
    setVertexType(VertexType::Batch);
    setFogParameters(m_fogColor, m_fogLinear, m_fogStart, m_fogEnd, m_fogDensity, m_pixelFog, m_rangeFog);
    m_platformData.window = m_window;
    m_platformData.device = m_device;
    // Forces the first material switch to send every state rather than just the differences.
    m_resetAllRenderStates = true;
    registerD3D9MaterialRenderers(*this);
    m_maxUserClipPlanes = m_caps.MaxUserClipPlanes;
    // Alpha-to-coverage is marked as available on NVIDIA only when the device accepts the 'ATOC'
    // code as a surface format, and it is always marked as available on ATI. Every other vendor
    // goes without it.
    if (m_vendorId == 0x10DE)
        m_alphaToCoverage =
            SUCCEEDED(m_d3d->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_SURFACE,
                                               D3DFORMAT(FourCC('A', 'T', 'O', 'C'))));
    else
        m_alphaToCoverage = m_vendorId == 0x1002;
    (void)apply3DStates();

    // Defaults to A8R8G8B8 if the back buffer cannot be read. An X8R8G8B8 back buffer is also
    // recorded as A8R8G8B8, so the colour format derived from it has an alpha channel.
    m_backBufferFormat = D3DFMT_A8R8G8B8;
    IDirect3DSurface9* surface = nullptr;
    if (SUCCEEDED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface))) {
        D3DSURFACE_DESC desc;
        if (SUCCEEDED(surface->GetDesc(&desc)))
            m_backBufferFormat = desc.Format == D3DFMT_X8R8G8B8 ? D3DFMT_A8R8G8B8 : desc.Format;
        surface->Release();
    }
    m_backBufferColorFormat = colorFormatOf(m_backBufferFormat);
    CLog::instance()->log(CStringW(u"Using renderer: ") + driverName(), CLog::Info);
    return true;
}

// Frames and resets.

bool CD3D9Driver::endFrame() {
    (void)CNullGraphicsDriver::endFrame();
    // Clears the reset mark set by resetDevice, so it stays true only until the end of the first
    // frame after a reset.
    m_deviceReset = false;
    return endSceneAndPresent("DIRECT3D9 end scene failed.", &d3d9PresentFailure, [] {});
}

// Marks that a reset took place; endFrame clears the mark.
bool CD3D9Driver::resetDevice() {
    d3d9LogLine("Resetting D3D9 device.", CLog::Info);
    m_deviceReset = true;
    // Resources of the default pool (render targets) and references to the
    // back buffer would make the device refuse the reset: they go first and
    // the render targets come back, empty, afterwards.
    if (m_previousRenderTarget) {
        (void)setRenderTarget(static_cast<IDriverTexture*>(nullptr), false, false, CColor(0));
    }
    // Any failure is logged by its cause and leaves the device unusable until a later reset
    // succeeds.
    const HRESULT result = resetAroundTextures();
    if (FAILED(result)) {
        switch (result) {
        case D3DERR_OUTOFVIDEOMEMORY:
            d3d9LogLine("Resetting failed due to out of memory.", CLog::Warning);
            break;
        case D3DERR_DRIVERINTERNALERROR:
            d3d9LogLine("Resetting failed due to internal error.", CLog::Warning);
            break;
        case D3DERR_DEVICELOST:
            d3d9LogLine("Resetting failed due to device lost.", CLog::Warning);
            break;
        case D3DERR_DEVICENOTRESET:
            d3d9LogLine("Resetting failed due to not reset.", CLog::Warning);
            break;
        case D3DERR_INVALIDCALL:
            d3d9LogLine("Resetting failed due to invalid call.", CLog::Warning);
            break;
        case D3DERR_DEVICEREMOVED:
            d3d9LogLine("Resetting failed due to device removed.", CLog::Warning);
            break;
        default:
            CLog::instance()->log(CString("Resetting failed due to unknown reason: ") + static_cast<int>(result),
                                  CLog::Warning);
            break;
        }
        return false;
    }
    // The reset dropped the states the last renderer had switched on, so unsetMaterial must not
    // run for it. restoreDeviceStates then puts the driver's own states back.
    m_lastRendererActive = false;
    restoreDeviceStates();
    // The caller's scissor outlives the device's states.
    m_device->SetScissorRect(&m_scissorRect);
    m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, m_scissorOn ? TRUE : FALSE);
    return true;
}

// Without a device the new size is ignored, and m_windowSize keeps its earlier value.
void CD3D9Driver::onWindowResized(const CSizeI& size) {
    if (!m_device)
        return;
    // Render targets are checked against the depth buffer's new size.
    m_windowSize = size;
    resizeBackBuffer(size);
}

bool CD3D9Driver::hasFeature(DriverFeature feature) const {
    // A feature that is out of range or switched off is reported missing whatever the device can
    // do.
    if (uint32_t(feature) >= DriverFeatureCount || !m_featureSwitches[uint32_t(feature)])
        return false;
    switch (feature) {
    case DriverFeature::RenderToTexture:
        // Render-to-texture needs the device to allow at least one simultaneous render target.
        return m_caps.NumSimultaneousRTs > 0;
    case DriverFeature::HighLevelShader:
        // High-level shaders are judged by the same caps check as VertexShader11.
        return d3dCapsFeature(m_caps, DriverFeature::VertexShader11, m_stencilBuffer);
    default:
        return d3dCapsFeature(m_caps, feature, m_stencilBuffer);
    }
}

CStringW CD3D9Driver::driverName() const { return CStringW(u"Direct3D 9.0"); }

// Render modes and materials.

bool CD3D9Driver::apply3DStates() {
    if (!m_device)
        return false;
    // Coming from another mode, the driver's stored transforms go to the device again, stenciling
    // is turned off, and every material state is marked for sending.
    if (m_renderMode != Mode3D) {
        d3dSetTransforms(m_device, m_matrices);
        m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        m_resetAllRenderStates = true;
    }
    // The material is switched only after a reset mark or a change; an unchanged material keeps
    // the states already sent.
    if (m_resetAllRenderStates || !(m_currentMaterial == m_lastMaterial))
        switchMaterial();
    // Leaving image mode here means the next apply2DStates or setImageMode will not treat
    // clip-space states as current.
    m_clipSpace = false;
    m_lastMaterial = m_currentMaterial;
    m_resetAllRenderStates = false;
    m_renderMode = Mode3D;
    IMaterialTypeRenderer* renderer = materialTypeRenderer(uint32_t(m_currentMaterial.materialType));
    // Returns the renderer's verdict on the current vertex type, and true when the material type
    // has no renderer.
    return renderer ? renderer->onRender(this, VertexType(m_currentVertexType)) : true;
}

void CD3D9Driver::switchMaterial() {
    // A type's renderer undoes what it switched on (a shader, the alpha
    // test) before another type draws.
    if (m_lastMaterial.materialType != m_currentMaterial.materialType)
        unsetLastRenderer();
    if (IMaterialTypeRenderer* renderer = materialTypeRenderer(uint32_t(m_currentMaterial.materialType)))
        renderer->setMaterial(m_currentMaterial, m_lastMaterial, m_resetAllRenderStates, this);
    // Marks that a renderer's states are now live, so unsetLastRenderer will undo them later.
    m_lastRendererActive = true;
}

void CD3D9Driver::unsetLastRenderer() {
    // The flag keeps unsetMaterial from running twice, or after a reset has already dropped the
    // renderer's states.
    if (!m_lastRendererActive)
        return;
    m_lastRendererActive = false;
    if (IMaterialTypeRenderer* renderer = materialTypeRenderer(uint32_t(m_lastMaterial.materialType)))
        renderer->unsetMaterial();
}

bool CD3D9Driver::apply2DStates() {
    if (!m_device)
        return false;
    // Entering 2D turns stenciling off and forces both the pixel projection and every material
    // state to be sent.
    if (m_renderMode != Mode2D) {
        m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
        m_resetAllRenderStates = true;
        m_transformChanged = true;
        m_renderMode = Mode2D;
    }
    // After the clip-space image operations the pixel projection and the
    // world matrix go out again.
    if (m_transformChanged || m_clipSpace) {
        // The projection is built from the current render target's size, so a switch of target
        // (which sets m_transformChanged) gives a projection with that target's pixels.
        const D3DMATRIX projection = d3dPixelProjection(renderTargetSize());
        m_device->SetTransform(D3DTS_VIEW, &identityMatrix());
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        if (m_clipSpace) {
            // Slot 1 of m_matrices is the world matrix, the same order that setMatrix sends as
            // view, world, projection.
            const D3DMATRIX world = d3dMatrix(m_matrices[1]);
            m_device->SetTransform(D3DTS_WORLD, &world);
        }
        m_transformChanged = false;
        m_clipSpace = false;
    }
    // Unlike apply3DStates, the last material is updated only when a switch actually took place.
    if (m_resetAllRenderStates || !(m_currentMaterial == m_lastMaterial)) {
        switchMaterial();
        m_lastMaterial = m_currentMaterial;
        m_resetAllRenderStates = false;
    }
    IMaterialTypeRenderer* renderer = materialTypeRenderer(uint32_t(m_currentMaterial.materialType));
    return renderer ? renderer->onRender(this, VertexType(m_currentVertexType)) : true;
}

// The base class stores the matrix first, so it is kept even with no device, and
// m_transformChanged makes apply2DStates send its own projection again.
void CD3D9Driver::setMatrix(MatrixKind kind, const CMat4& matrix) {
    CNullGraphicsDriver::setMatrix(kind, matrix);
    m_transformChanged = true;
    if (!m_device)
        return;
    const uint32_t index = uint32_t(kind);
    // Kinds 0 to 2 are view, world and projection. Kinds 3 to 6 become texture matrices 0 to 3, so
    // kind 5 sets texture stage 2. Higher kinds are only stored.
    if (index < 3) {
        static constexpr D3DTRANSFORMSTATETYPE states[] = {D3DTS_VIEW, D3DTS_WORLD, D3DTS_PROJECTION};
        const D3DMATRIX m = d3dMatrix(matrix);
        m_device->SetTransform(states[index], &m);
    } else if (index < 7) {
        d3dSetTextureMatrix(m_device, index - 3, matrix);
    }
}

// Stores the material for the next apply call and binds each used layer's texture at once. A layer
// without a texture binds null, and stages beyond the used layers keep what they had.
void CD3D9Driver::applyMaterial(const Material& material) {
    m_currentMaterial = material;
    for (uint32_t stage = 0; stage < std::min<uint32_t>(material.usedLayers(), Stages); ++stage) {
        const CImageTexture* texture = material.layers[stage].texture;
        (void)bindTexture(stage, texture ? texture->getTexture() : nullptr);
    }
}

void CD3D9Driver::applyBaseStates(const Material& m, const Material& l, bool reset) {
    if (!m_device)
        return;
    IDirect3DDevice9* d = m_device;
    // The shared base-state code calls the lambda with the engine's sampler-state numbers, and the
    // lambda maps them in this order to the Direct3D 9 sampler states.
    d3dApplyBaseStates<D3DMATERIAL9>(d, m_caps, m, l, reset, hasFeature(DriverFeature::ColorMask), m_depthWriteSent,
                                     [d](DWORD stage, D3DSamplerState state, DWORD value) {
                                         static constexpr D3DSAMPLERSTATETYPE states[] = {
                                             D3DSAMP_MIPMAPLODBIAS, D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,
                                             D3DSAMP_MAGFILTER,     D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER,
                                             D3DSAMP_MAXANISOTROPY};
                                         d->SetSamplerState(stage, states[int(state)], value);
                                     });
    // Anti-aliasing states are written only on a reset or when the flags differ from the last
    // material's.
    if (reset || m.antiAlias != l.antiAlias) {
        if (m_alphaToCoverage) {
            // Alpha-to-coverage is switched on by writing a vendor code into a render state: on
            // NVIDIA into ADAPTIVETESS_Y, on ATI into POINTSIZE. It is switched off only when the
            // last material had it on, so a reset with neither material using it writes nothing.
            if (m.antiAlias & Material::AntiAliasAlphaToCoverage) {
                if (m_vendorId == 0x10DE)
                    d->SetRenderState(D3DRS_ADAPTIVETESS_Y, FourCC('A', 'T', 'O', 'C'));
                else if (m_vendorId == 0x1002)
                    d->SetRenderState(D3DRS_POINTSIZE, FourCC('A', '2', 'M', '1'));
            } else if (l.antiAlias & Material::AntiAliasAlphaToCoverage) {
                if (m_vendorId == 0x10DE)
                    d->SetRenderState(D3DRS_ADAPTIVETESS_Y, D3DFMT_UNKNOWN);
                else if (m_vendorId == 0x1002)
                    d->SetRenderState(D3DRS_POINTSIZE, FourCC('A', '2', 'M', '0'));
            }
        }
        // Multisampling and line smoothing are changed only when the device was made with a
        // multisample level. Either of the two low bits of antiAlias counts as a request for
        // multisampling.
        if (m_antiAliasLevel != 0) {
            if (m.antiAlias & 3)
                d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
            else if (l.antiAlias & 3)
                d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
            if (m.antiAlias & Material::AntiAliasLineSmooth)
                d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, TRUE);
            else if (l.antiAlias & Material::AntiAliasLineSmooth)
                d->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, FALSE);
        }
    }
}

// Drawing.

void CD3D9Driver::setImageMode() {
    // Already in image mode with no transform change since, so every image state is still in
    // place.
    if (m_renderMode == Mode2D && m_clipSpace && !m_transformChanged)
        return;
    IDirect3DDevice9* d = m_device;
    d3dSetImageRenderStates(d);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    // Image texture coordinates wrap on stage 0, whatever address mode the last material used.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // The material's renderer undoes what it switched on (a shader, the
    // alpha test) before the image states.
    unsetLastRenderer();
    m_renderMode = Mode2D;
    m_clipSpace = true;
    m_transformChanged = false;
    // Every material state goes out again at the next material draw.
    m_resetAllRenderStates = true;
}

// With a texture, stage 0 filters linearly when minifying and magnifying and takes the nearest mip
// level.
void CD3D9Driver::setImageStates(bool texture, bool alphaChannel, bool alpha) {
    IDirect3DDevice9* d = m_device;
    d3dSetImageStageStates(d, texture, alphaChannel, alpha);
    if (texture) {
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }
}

void CD3D9Driver::drawImageScaled(IDriverTexture* texture, const CRectI& destination, const CRectI& source,
                                  const CRectI* clip, const CColor* colors, bool useAlphaChannel) {
    // A null texture or a missing device draws nothing.
    if (!texture || !m_device)
        return;
    // Coordinates count in the texture's texels: a padded texture holds the
    // image in its upper-left corner.
    const CSizeI& image = texture->size();
    const CSizeI& target = renderTargetSize();
    const float w = float(std::max(target.width, 1)), h = float(std::max(target.height, 1));
    const float iw = float(std::max(image.width, 1)), ih = float(std::max(image.height, 1));
    // Corners on pixel edges (half a pixel before the centres Direct3D 9
    // samples at), so each pixel takes the texel under its centre.
    const float left = (float(destination.left) - 0.5f) * 2.0f / w - 1.0f;
    const float right = (float(destination.right) - 0.5f) * 2.0f / w - 1.0f;
    const float top = 1.0f - (float(destination.top) - 0.5f) * 2.0f / h;
    const float bottom = 1.0f - (float(destination.bottom) - 0.5f) * 2.0f / h;
    // Source coordinates divided by the texture's size: on a 256-texel-wide texture, source right
    // 128 gives u1 = 0.5.
    const float u0 = float(source.left) / iw, u1 = float(source.right) / iw;
    const float v0 = float(source.top) / ih, v1 = float(source.bottom) / ih;
    const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const float coordinates[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const CColor white(0xFFFFFFFF);
    // Given top left, bottom left, bottom right, top right.
    const CColor vertexColors[4] = {colors ? colors[0] : white, colors ? colors[3] : white, colors ? colors[2] : white,
                                    colors ? colors[1] : white};
    bool alpha = false;
    // Any corner colour below full alpha turns on blending through the vertex colour.
    for (const CColor& c : vertexColors)
        alpha = alpha || c.alpha() < 255;
    // Image states go out before binding, because setImageMode may undo the renderer that set up
    // the texture stages.
    setImageMode();
    // A texture that cannot be bound ends the draw before any state or scissor change.
    if (!bindTexture(0, texture))
        return;
    setImageStates(true, useAlphaChannel, alpha);
    if (clip) {
        // Negative clip sides are clamped to zero before the clip is used as the scissor for this
        // one quad.
        const RECT r = {std::max(clip->left, 0), std::max(clip->top, 0), std::max(clip->right, 0),
                        std::max(clip->bottom, 0)};
        m_device->SetScissorRect(&r);
        m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    }
    drawClipSpaceQuad(corners, coordinates, vertexColors);
    if (clip) {
        // The caller's scissor rectangle and on-flag go back to the device after the clipped draw.
        m_device->SetScissorRect(&m_scissorRect);
        m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, m_scissorOn ? TRUE : FALSE);
    }
}

// Render targets, viewport, clipping.

IDriverTexture* CD3D9Driver::makeDriverTexture(CPixelImage* image) {
    // Returns null without an image or a device; otherwise the new texture is tied to this driver.
    if (!image || !m_device)
        return nullptr;
    return new CD3D9DriverTexture(image, this);
}

IDriverTexture* CD3D9Driver::renderTargetTexture(const CSizeI& size, ColorFormat format) {
    if (!m_device)
        return nullptr;
    // Unlike the Direct3D 8 driver, this one passes the requested format on to the render-target
    // texture.
    return new CD3D9DriverTexture(this, size, format);
}

bool CD3D9Driver::setRenderTarget(IDriverTexture* texture, bool clearBackBuffer, bool clearDepth, CColor clearColor) {
    if (!m_device)
        return false;
    bool result = true;
    if (texture) {
        // Textures the shared check rejects for this driver type and window size leave the current
        // target as it is.
        if (!d3dRenderTargetUsable(texture, VideoDriverType::Direct3D9, m_windowSize))
            return false;
        IDirect3DSurface9* surface = static_cast<CD3D9DriverTexture*>(texture)->renderTargetSurface();
        if (!surface) {
            d3d9LogLine("Error: Could not set render target.", CLog::Error);
            return false;
        }
        // The original target is fetched only on the first switch to a texture, so a later switch
        // from one texture to another still returns to the back buffer. GetRenderTarget adds a
        // reference, which the null branch below releases.
        if (!m_previousRenderTarget && FAILED(m_device->GetRenderTarget(0, &m_previousRenderTarget))) {
            m_previousRenderTarget = nullptr;
            d3d9LogLine("Could not get previous render target.", CLog::Error);
            return false;
        }
        if (FAILED(m_device->SetRenderTarget(0, surface))) {
            d3d9LogLine("Error: Could not set render target.", CLog::Error);
            return false;
        }
        // The texture's size becomes the render target size that the pixel projection is built
        // from.
        m_currentRenderTargetSize = texture->size();
    } else if (m_previousRenderTarget) {
        if (FAILED(m_device->SetRenderTarget(0, m_previousRenderTarget))) {
            d3d9LogLine("Error: Could not set back to previous render target.", CLog::Error);
            result = false;
        }
        // A zero size is stored once drawing returns to the saved target.
        m_currentRenderTargetSize = CSizeI(0, 0);
        m_previousRenderTarget->Release();
        m_previousRenderTarget = nullptr;
    }
    // The pixel projection follows the target's size. The device puts the
    // scissor over the whole new target: the caller's goes back.
    m_transformChanged = true;
    // Setting a render target resets the device's scissor to the new target, so the caller's
    // scissor is sent again.
    m_device->SetScissorRect(&m_scissorRect);
    if ((clearBackBuffer || clearDepth) && !m_discarding) {
        const DWORD flags = (clearBackBuffer ? D3DCLEAR_TARGET : 0) | (clearDepth ? D3DCLEAR_ZBUFFER : 0);
        // Clears the colour to clearColor and the depth to 1.0. The stencil is cleared to 0 only
        // if its flag were given, which it never is here.
        m_device->Clear(0, nullptr, flags, clearColor.value, 1.0f, 0);
    }
    return result;
}

void CD3D9Driver::setScissorRect(const CRectI& rect) {
    // Negative sides are clamped to zero. The rectangle is stored even without a device, so resets
    // and render-target switches can send it again.
    m_scissorRect = {std::max(rect.left, 0), std::max(rect.top, 0), std::max(rect.right, 0), std::max(rect.bottom, 0)};
    if (m_device)
        m_device->SetScissorRect(&m_scissorRect);
}

void CD3D9Driver::enableScissor(bool on) {
    // The flag is kept for the same re-sending after resets and clipped image draws.
    m_scissorOn = on;
    if (m_device)
        m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, on ? TRUE : FALSE);
}

namespace {

// A new A8R8G8B8 image of the first `width` x `height` pixels of a locked
// surface of `format` (A8R8G8B8, X8R8G8B8 with alpha made opaque, or
// R5G6B5 widened); null when the image has no pixel memory.
CPixelImage* imageOfLockedPixels(const D3DLOCKED_RECT& locked, uint32_t width, uint32_t height, D3DFORMAT format) {
    // The caller owns the returned image; detach hands over the reference that this handle took.
    CRefHandle<CPixelImage> image(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, width, height));
    if (!image || !image->data())
        return nullptr;
    // Any source other than A8R8G8B8 gets full alpha ORed into every pixel.
    const uint32_t alpha = format == D3DFMT_A8R8G8B8 ? 0u : 0xFF000000u;
    for (uint32_t y = 0; y < height; ++y) {
        // Rows advance by the lock's pitch, which may be wider than width times the texel size.
        const auto* row = static_cast<const uint8_t*>(locked.pBits) + size_t(y) * uint32_t(locked.Pitch);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t value;
            if (format != D3DFMT_R5G6B5) {
                std::memcpy(&value, row + x * 4, 4);
                value |= alpha;
            } else {
                uint16_t texel;
                std::memcpy(&texel, row + x * 2, 2);
                // Widens each 5- or 6-bit field to 8 bits. A red field of 31 gives 255, and a
                // green field of 32 gives 32 · 255 / 63 = 129.
                const uint32_t r = (texel >> 11) & 31u, g = (texel >> 5) & 63u, b = texel & 31u;
                value = 0xFF000000u | (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
            }
            image->putPixel(x, y, CColor(value));
        }
    }
    return image.detach();
}

} // namespace

// Returns a new image the caller owns, or null when the device is missing or any step fails.
CPixelImage* CD3D9Driver::takeScreenshot() {
    if (!m_device)
        return nullptr;
    // Between frames a discarding swap (full screen, multisampling) has left
    // nothing in the back buffer: what the player sees is read from the
    // front buffer. Inside a frame, after a copying swap, and where that
    // read is refused, the back buffer holds the picture.
    if (!m_inScene && m_presentParams.SwapEffect == D3DSWAPEFFECT_DISCARD)
        if (CPixelImage* shown = takeFrontBufferShot())
            return shown;
    IDirect3DSurface9* backBuffer = nullptr;
    if (FAILED(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return nullptr;
    D3DSURFACE_DESC desc;
    // The back buffer's size, format and multisample type decide how it can be copied out.
    backBuffer->GetDesc(&desc);
    IDirect3DSurface9* copy = nullptr;
    IDirect3DSurface9* resolved = nullptr;
    IDirect3DSurface9* source = backBuffer;
    bool ok = true;
    // Copies the multisampled buffer into a plain render target of the same size and format with
    // StretchRect, and reads that target instead.
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // A multisampled buffer is read through a plain one.
        ok = SUCCEEDED(m_device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                    &resolved, nullptr)) &&
             SUCCEEDED(m_device->StretchRect(backBuffer, nullptr, resolved, nullptr, D3DTEXF_NONE));
        source = resolved;
    }
    // Render-target pixels reach memory the processor can lock only through a system-memory
    // surface and GetRenderTargetData.
    ok = ok && SUCCEEDED(m_device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                               &copy, nullptr));
    ok = ok && SUCCEEDED(m_device->GetRenderTargetData(source, copy));
    D3DLOCKED_RECT locked;
    ok = ok && SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    CPixelImage* image = nullptr;
    // Only the two 32-bit formats and R5G6B5 are converted; any other format leaves image null.
    const bool thirtyTwoBit = desc.Format == D3DFMT_X8R8G8B8 || desc.Format == D3DFMT_A8R8G8B8;
    if (ok && (thirtyTwoBit || desc.Format == D3DFMT_R5G6B5)) {
        // Crops to the screen size kept by the driver, so a larger back buffer yields only its
        // top-left corner. A zero width or height gives no image.
        const uint32_t width = std::min<uint32_t>(desc.Width, uint32_t(std::max(m_screenSize.width, 0)));
        const uint32_t height = std::min<uint32_t>(desc.Height, uint32_t(std::max(m_screenSize.height, 0)));
        if (width && height)
            image = imageOfLockedPixels(locked, width, height, desc.Format);
    }
    // ok is still true here only if the lock succeeded, so only a locked surface is unlocked.
    if (ok)
        copy->UnlockRect();
    if (copy)
        copy->Release();
    if (resolved)
        resolved->Release();
    backBuffer->Release();
    return image;
}

// Reads what the display shows inside the window's client area. Null means the caller falls back
// to the back buffer.
CPixelImage* CD3D9Driver::takeFrontBufferShot() {
    D3DDISPLAYMODE mode;
    if (FAILED(m_device->GetDisplayMode(0, &mode)))
        return nullptr;
    // Prefers the window the present targets, and falls back to the device window.
    HWND window = m_presentWindow ? m_presentWindow : m_window;
    POINT origin = {0, 0};
    // The client area's top-left corner, converted to screen coordinates, is where the window's
    // picture lies in the front-buffer copy.
    if (!window || !ClientToScreen(window, &origin))
        return nullptr;
    const LONG width = m_screenSize.width;
    const LONG height = m_screenSize.height;
    // The window must lie wholly on the display for its picture to be there.
    if (width <= 0 || height <= 0 || origin.x < 0 || origin.y < 0 || origin.x + width > LONG(mode.Width) ||
        origin.y + height > LONG(mode.Height))
        return nullptr;
    IDirect3DSurface9* surface = nullptr;
    // GetFrontBufferData fills a surface of the whole display mode in A8R8G8B8, which is why the
    // size is the mode's and not the window's.
    if (FAILED(m_device->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                     &surface, nullptr)))
        return nullptr;
    // Locking only the window's area makes pBits start at the window's top-left pixel, so the
    // conversion can read from row 0.
    RECT area = {origin.x, origin.y, origin.x + width, origin.y + height};
    D3DLOCKED_RECT locked;
    if (FAILED(m_device->GetFrontBufferData(0, surface)) ||
        FAILED(surface->LockRect(&locked, &area, D3DLOCK_READONLY))) {
        surface->Release();
        return nullptr;
    }
    // The surface is A8R8G8B8; its alpha means something only on a display
    // that has it.
    CPixelImage* image = imageOfLockedPixels(locked, uint32_t(width), uint32_t(height),
                                             mode.Format == D3DFMT_X8R8G8B8 ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8);
    surface->UnlockRect();
    surface->Release();
    return image;
}

// 3D facilities.

// Shader constants and materials.

void CD3D9Driver::setVertexShaderConstant(const float* data, int32_t firstRegister, int32_t count) {
    // Writes count four-float registers from firstRegister; null data or no device does nothing.
    if (data && m_device)
        m_device->SetVertexShaderConstantF(UINT(firstRegister), data, UINT(count));
}

void CD3D9Driver::setPixelShaderConstant(const float* data, int32_t firstRegister, int32_t count) {
    if (data && m_device)
        m_device->SetPixelShaderConstantF(UINT(firstRegister), data, UINT(count));
}

// Named constants need the current material's renderer to be a Direct3D 9 material renderer. Any
// other renderer, or none, gives false.
bool CD3D9Driver::setVertexShaderConstant(const char* name, const float* data, int32_t count) {
    auto* renderer =
        dynamic_cast<CD3D9MaterialRenderer*>(materialTypeRenderer(uint32_t(m_currentMaterial.materialType)));
    return renderer && renderer->setVariable(true, name, data, count);
}

bool CD3D9Driver::setPixelShaderConstant(const char* name, const float* data, int32_t count) {
    auto* renderer =
        dynamic_cast<CD3D9MaterialRenderer*>(materialTypeRenderer(uint32_t(m_currentMaterial.materialType)));
    return renderer && renderer->setVariable(false, name, data, count);
}

int32_t CD3D9Driver::createAssemblyShaderMaterial(const char* vertexProgram, const char* pixelProgram,
                                                  IShaderConstantCallback* callback, int32_t baseMaterialType,
                                                  int32_t userData) {
    // Without a device no material is added.
    if (m_device)
        addD3D9AssemblyShaderMaterial(*this, vertexProgram, pixelProgram, callback, baseMaterialType, userData);
    return -1;
}

int32_t CD3D9Driver::createCompiledShaderMaterial(const char* vertexProgram, const char* vertexEntry,
                                                  int32_t vertexTarget, const char* pixelProgram,
                                                  const char* pixelEntry, int32_t pixelTarget,
                                                  IShaderConstantCallback* callback, int32_t baseMaterialType,
                                                  int32_t userData) {
    if (m_device)
        addD3D9HighLevelShaderMaterial(*this, vertexProgram, vertexEntry, vertexTarget, pixelProgram, pixelEntry,
                                       pixelTarget, callback, baseMaterialType, userData);
    return -1;
}

// Returns whatever registerMaterialType gives for the renderer, registered under the number −1
// with no name.
int32_t CD3D9Driver::addShaderRenderer(IMaterialTypeRenderer* renderer) {
    return registerMaterialType(-1, renderer, nullptr);
}

IGraphicsDriver* createDirect3D9Driver(const CEngineCreationParams& params, CVirtualFileSystem* fileSystem,
                                       void* window, CClock* clock) {
    // The window handle arrives untyped and is taken as an HWND.
    auto* driver = new CD3D9Driver(params, fileSystem, static_cast<HWND>(window), clock);
    // A driver that fails to initialize is released and never handed out, so callers see only null
    // or a working driver.
    if (!driver->initialize(params)) {
        driver->release();
        return nullptr;
    }
    return driver;
}
