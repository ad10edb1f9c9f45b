/*
 * Wraps one OpenGL 2D texture made in one of two ways. The first way takes a pixel image: the
 * texture converts it to the format the driver picks, pads it to a power-of-two size when the
 * driver lacks non-power-of-two support, and uploads it. The second way makes a render target of a
 * given size with no image. Every GL call goes through the owning driver's function table, and
 * each step that touches the texture binds it on unit 0 through ScopedBind. lock reads level 0
 * into an A8R8G8B8 copy; unlock writes that copy back and rebuilds software mip levels. The driver
 * tracks the texture from construction to destruction.
 */
#include "engine/video/CGLDriverTexture.h"

#include "engine/content/CPixelImage.h"
#include "engine/core/CLog.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CString.h"
#include "engine/core/MathUtils.h"
#include "engine/video/CGLDriver.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Unit 0 is selected before the binding is read, so the binding saved and later restored is unit
// 0's, whatever unit was active before; the active unit is left at 0 afterwards.
CGLDriverTexture::ScopedBind::ScopedBind(const CGLDriverTexture& texture) : m_gl(texture.gl()) {
    texture.m_driver->selectTextureUnit(0);
    m_gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_previous);
    m_gl.glBindTexture(GL_TEXTURE_2D, texture.m_textureName);
}

// Puts back the name saved in the constructor; glGetIntegerv reports it as a signed integer, hence
// the cast.
CGLDriverTexture::ScopedBind::~ScopedBind() { m_gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_previous)); }

// The mip-map flag is read once here and stays fixed for the texture's life. Tracking comes before
// the null check, so a texture without an image is still tracked and later untracked, but it gets
// no GL name and stays empty.
CGLDriverTexture::CGLDriverTexture(CPixelImage* image, CGLDriver* driver) : m_driver(driver) {
    m_hasMipMaps = driver->textureFlag(TextureFlag::CreateMipMaps);
    driver->trackTexture(this);
    if (!image)
        return;
    // The shared source image lets regenerateMipMaps rebuild levels later; once DropImage releases
    // it, regenerateMipMaps does nothing.
    m_sourceImage = CRefHandle<CPixelImage>::share(image);
    gl().glGenTextures(1, &m_textureName);
    upload(image);
    if (driver->textureFlag(TextureFlag::DropImage))
        m_sourceImage.reset();
}

// Image size and texture size are both the requested size. No name is generated and nothing is
// uploaded here.
CGLDriverTexture::CGLDriverTexture(CGLDriver* driver, const CSizeI& size)
    : m_imageSize(size), m_size(size), m_driver(driver), m_isRenderTarget(true) {
    driver->trackTexture(this);
}

// A GL name is deleted only if one was generated, so an image-less texture makes no GL call here.
CGLDriverTexture::~CGLDriverTexture() {
    if (!m_driver)
        return;
    m_driver->untrackTexture(this);
    if (m_textureName)
        gl().glDeleteTextures(1, &m_textureName);
}

const CGLFunctions& CGLDriverTexture::gl() const { return m_driver->gl(); }

int32_t CGLDriverTexture::driverType() const { return VideoDriverType::OpenGL; }

void CGLDriverTexture::dropImage() { m_sourceImage.reset(); }

// 0 until the first lock has created the lock image.
uint32_t CGLDriverTexture::pitch() const { return m_lockImage ? m_lockImage->pitch() : 0; }

// Sets the GL internal format, pixel format and pixel type for an engine format. It returns false
// for any other format and leaves the three members as they were.
bool CGLDriverTexture::chooseFormats(ColorFormat format) {
    switch (format) {
    case ColorFormat::A1R5G5B5:
        m_internalFormat = GL_RGBA;
        m_pixelFormat = GL_BGRA;
        m_pixelType = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        return true;
    case ColorFormat::A4R4G4B4:
        m_internalFormat = GL_RGBA;
        m_pixelFormat = GL_BGRA;
        m_pixelType = GL_UNSIGNED_SHORT_4_4_4_4_REV;
        return true;
    case ColorFormat::R5G6B5:
        // Red in the top five bits: GL's 5-6-5 order for RGB (the reversed
        // type is only defined for RGB too, and would swap red and blue).
        m_internalFormat = GL_RGB;
        m_pixelFormat = GL_RGB;
        m_pixelType = GL_UNSIGNED_SHORT_5_6_5;
        return true;
    case ColorFormat::R8G8B8:
        m_internalFormat = GL_RGB;
        m_pixelFormat = GL_RGB;
        m_pixelType = GL_UNSIGNED_BYTE;
        return true;
    case ColorFormat::A8R8G8B8:
        m_internalFormat = GL_RGBA;
        m_pixelFormat = GL_BGRA;
        // The packed reversed type is used only when versionAtLeast(102) holds; otherwise the
        // texels are read byte by byte in BGRA order.
        m_pixelType = m_driver->extensions().versionAtLeast(102) ? GL_UNSIGNED_INT_8_8_8_8_REV : GL_UNSIGNED_BYTE;
        return true;
    default:
        return false;
    }
}

// On any early return below, level 0 is never specified. After a too-large texture, m_size is
// empty, and later lock and mip calls then do nothing.
void CGLDriverTexture::upload(CPixelImage* image) {
    m_imageSize = CSizeI(static_cast<int32_t>(image->width()), static_cast<int32_t>(image->height()));
    if (m_imageSize.width <= 0 || m_imageSize.height <= 0) {
        CLog::instance()->log("Invalid size of image for OpenGL Texture.", CLog::Error);
        return;
    }
    // Without non-power-of-two support each side is rounded up. For example, a 300x200 image gets
    // a 512x256 texture, and the padding loop below fills the extra 212 columns and 56 rows.
    if (m_driver->hasFeature(DriverFeature::NonPowerOfTwoTexture))
        m_size = m_imageSize;
    else
        m_size = CSizeI(roundUpToPowerOfTwo(m_imageSize.width), roundUpToPowerOfTwo(m_imageSize.height));
    const auto largest = static_cast<int64_t>(m_driver->extensions().maxTextureSize);
    if (m_size.width > largest || m_size.height > largest) {
        CLog::instance()->log(CString("Texture too large for this OpenGL implementation: ") + m_size.width + " x " +
                                  m_size.height,
                              CLog::Error);
        m_size = CSizeI();
        return;
    }
    // The driver may pick a format other than the image's, and that choice sets both the
    // conversion below and the GL formats.
    m_colorFormat = m_driver->textureColorFormat(image->colorFormat());
    if (!chooseFormats(m_colorFormat)) {
        CLog::instance()->log(CString("Unsupported texture format: ") + static_cast<unsigned>(m_colorFormat),
                              CLog::Error);
        return;
    }

    // The pixels as the texture stores them: converted, and padded when the
    // texture is larger than the image. The padding repeats the last column
    // and row, so that filtering at the picture's edge finds its own colour
    // there, not transparent black.
    CRefHandle<CPixelImage> converted;
    CPixelImage* pixels = image;
    if (m_colorFormat != image->colorFormat()) {
        converted.reset(CPixelImage::createConverted(CObjectName(), m_colorFormat, *image));
        pixels = converted.get();
    }
    CRefHandle<CPixelImage> padded;
    if (pixels && !(m_size == m_imageSize)) {
        padded.reset(CPixelImage::create(CObjectName(), m_colorFormat, static_cast<uint32_t>(m_size.width),
                                         static_cast<uint32_t>(m_size.height)));
        // If create fails, padded is null, pixels becomes null, and the upload is abandoned with
        // the log below.
        if (padded && pixels->width() > 0 && pixels->height() > 0) {
            const uint32_t texel = pixels->bytesPerPixel();
            const size_t rowBytes = size_t(pixels->width()) * texel;
            const size_t paddedRowBytes = size_t(padded->width()) * texel;
            for (uint32_t y = 0; y < padded->height(); ++y) {
                uint8_t* row = padded->data() + uint64_t(y) * padded->pitch();
                // For example, with 200 image rows, texture rows 200 to 255 all copy image row
                // 199.
                const uint32_t from = std::min(y, pixels->height() - 1);
                std::memcpy(row, pixels->data() + uint64_t(from) * pixels->pitch(), rowBytes);
                // Copies the row's last real texel, already in place from the memcpy above, into
                // each padding column.
                for (size_t x = rowBytes; x < paddedRowBytes; x += texel)
                    std::memcpy(row + x, row + rowBytes - texel, texel);
            }
        }
        pixels = padded.get();
    }
    if (!pixels) {
        CLog::instance()->log("Could not glTexImage2D", CLog::Error);
        return;
    }

    const CGLFunctions& gl = this->gl();
    ScopedBind bind(*this);
    // Automatic generation is switched on before glTexImage2D, so the GL derives the levels from
    // this very upload.
    if (m_hasMipMaps && m_driver->hasFeature(DriverFeature::MipMapAutoUpdate)) {
        gl.glHint(GL_GENERATE_MIPMAP_HINT, GL_NICEST);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        m_hardwareMipMaps = true;
    } else {
        m_hardwareMipMaps = false;
    }
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_hasMipMaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Alignment 4 is used only when every row start is 4-byte aligned; a 15-byte pitch, for
    // example, needs 1.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, pixels->pitch() % 4 == 0 ? 4 : 1);
    gl.glTexImage2D(GL_TEXTURE_2D, 0, m_internalFormat, m_size.width, m_size.height, 0, m_pixelFormat, m_pixelType,
                    pixels->data());
    // Software levels are scaled from the unconverted image, with coversTexture false, because the
    // image fills only part of a padded texture.
    if (!m_hardwareMipMaps && m_hasMipMaps)
        buildMipLevels(*image, false);
}

void CGLDriverTexture::regenerateMipMaps() {
    // Returns when the GL makes the levels itself, when there is no kept image, or when the
    // texture has no GL name.
    if (!m_driver || m_hardwareMipMaps || !m_hasMipMaps || !m_sourceImage || m_textureName == 0)
        return;
    buildMipLevels(*m_sourceImage, false);
}

// For example, a 512x256 texture holding a 300x200 image gets levels 1 to 9: 256x128 with a
// 150x100 part, then 128x64 with 75x50, down to 1x1 with 1x1. The loop stops once both sides reach
// 1. Each level is zeroed, the image is scaled into its top-left part, and the rest stays zero.
void CGLDriverTexture::buildMipLevels(const CPixelImage& source, bool coversTexture) {
    if (m_size.width <= 1 && m_size.height <= 1)
        return;
    if (!chooseFormats(m_colorFormat))
        return;
    const CGLFunctions& gl = this->gl();
    ScopedBind bind(*this);
    // Level images have arbitrary pitches, so rows are unpacked without alignment.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int32_t width = m_size.width;
    int32_t height = m_size.height;
    // The image's part of a padded texture shrinks with the levels.
    int32_t partWidth = coversTexture ? width : m_imageSize.width;
    int32_t partHeight = coversTexture ? height : m_imageSize.height;
    for (GLint level = 1; width > 1 || height > 1; ++level) {
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        partWidth = std::max(1, partWidth / 2);
        partHeight = std::max(1, partHeight / 2);
        CRefHandle<CPixelImage> levelImage(CPixelImage::create(
            CObjectName(), m_colorFormat, static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
        // A failed allocation leaves the higher levels as they were.
        if (!levelImage)
            return;
        std::memset(levelImage->data(), 0, static_cast<size_t>(levelImage->dataSize()));
        // The clamp keeps the scaled part inside the level when coversTexture gives a part as
        // large as the level.
        source.exportPixelsScaled(levelImage->data(), static_cast<uint32_t>(std::min(partWidth, width)),
                                  static_cast<uint32_t>(std::min(partHeight, height)), m_colorFormat,
                                  levelImage->pitch());
        gl.glTexImage2D(GL_TEXTURE_2D, level, m_internalFormat, width, height, 0, m_pixelFormat, m_pixelType,
                        levelImage->data());
    }
}

// Reverses row order in place through one row-sized buffer, swapping whole pitches, padding
// included. An odd middle row stays where it is; fewer than two rows do nothing.
void CGLDriverTexture::flipRows(CPixelImage& image) {
    const uint32_t pitch = image.pitch();
    if (image.height() < 2 || pitch == 0)
        return;
    std::vector<uint8_t> row(pitch);
    uint8_t* data = image.data();
    for (uint32_t top = 0, bottom = image.height() - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), data + uint64_t(top) * pitch, pitch);
        std::memcpy(data + uint64_t(top) * pitch, data + uint64_t(bottom) * pitch, pitch);
        std::memcpy(data + uint64_t(bottom) * pitch, row.data(), pitch);
    }
}

// An ordinary texture reads back from the GL only on its first lock and then hands out its held
// copy; a render target reads back on every lock. The copy is always A8R8G8B8 at the texture size,
// not the image size.
void* CGLDriverTexture::lock(bool readOnly) {
    m_lockReadOnly = readOnly;
    if (!m_isRenderTarget && m_lockImage)
        return m_lockImage->data();
    if (!m_lockImage) {
        if (m_size.width <= 0 || m_size.height <= 0)
            return nullptr;
        m_lockImage.reset(CPixelImage::create(CObjectName(), ColorFormat::A8R8G8B8, static_cast<uint32_t>(m_size.width),
                                              static_cast<uint32_t>(m_size.height)));
        if (!m_lockImage)
            return nullptr;
    }
    // Without a GL name the new, unfilled copy is returned as it stands.
    if (!m_driver || m_textureName == 0)
        return m_lockImage->data();
    const CGLFunctions& gl = this->gl();
    ScopedBind bind(*this);
    // Alignment 4 fits the 4-byte texels of the copy; it is set back to 1 after the read.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Render targets hold the bottom row first.
    const bool invert = m_isRenderTarget && m_driver->extensions().has(GLExtension::MesaPackInvert);
    if (invert)
        gl.glPixelStorei(GL_PACK_INVERT_MESA, GL_TRUE);
    gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, m_lockImage->data());
    if (invert)
        gl.glPixelStorei(GL_PACK_INVERT_MESA, GL_FALSE);
    else if (m_isRenderTarget)
        flipRows(*m_lockImage);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    return m_lockImage->data();
}

// Only a writable lock with a GL name uploads the whole of level 0.
void CGLDriverTexture::unlock() {
    if (m_lockImage && !m_lockReadOnly && m_driver && m_textureName != 0) {
        const CGLFunctions& gl = this->gl();
        {
            ScopedBind bind(*this);
            gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // A render target's copy is flipped to the GL's bottom-first order for the upload,
            // then flipped back so the held copy keeps its top-first order.
            if (m_isRenderTarget)
                flipRows(*m_lockImage);
            gl.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, m_size.width, m_size.height, GL_BGRA, GL_UNSIGNED_BYTE,
                               m_lockImage->data());
            if (m_isRenderTarget)
                flipRows(*m_lockImage);
        }
        // Levels made here would still show the pixels from before the lock.
        if (m_hasMipMaps && !m_hardwareMipMaps)
            buildMipLevels(*m_lockImage, true);
    }
    // Every unlock ends the read-only mode set by lock.
    m_lockReadOnly = false;
}

void CGLDriverTexture::unbindRenderTarget() {
    if (!m_driver || m_textureName == 0)
        return;
    ScopedBind bind(*this);
    // Copies the lower-left texture-sized area of the current read framebuffer into level 0.
    gl().glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_size.width, m_size.height);
}
