/*
 * Tests CMimgImageLoader on files built in memory: a colour part, an optional alpha part, eight
 * reserved bytes, and a 16-byte trailer. The trailer gives the colour part's size, the two part
 * types, the target colour format, a version and a tag. The helpers mimg and raw assemble these
 * layouts, and loadMimg runs a new loader over an in-memory file, returning the image or null.
 * LargestAllocation records the biggest heap block while it lives, but only under the address
 * sanitizer. The tests cover raw, PNG and JPEG parts, alpha merging, conversion to the trailer's
 * format, signature checks, damaged files, and refusing huge raw sizes before allocating.
 */
#include "engine/content/CMimgImageLoader.h"

#include "tests/engine/content/ImageTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's runtime calls these on every allocation and free
// (its own header for them does not come with the compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*allocated)(const volatile void*, size_t),
                                                         void (*freed)(const volatile void*));
#endif

namespace {

// Trailer fields as mimg writes them. The defaults make a valid file with a raw colour part, no
// alpha, A8R8G8B8 and version 0x0102, and each damaged-file row changes one field.
struct Trailer {
    uint8_t colorType = CMimgImageLoader::Raw;
    uint8_t alphaType = CMimgImageLoader::None;
    uint32_t format = uint32_t(ColorFormat::A8R8G8B8);
    uint32_t version = 0x0102;
    bool tag = true;
    int64_t colorSize = -1; // -1: the colour part's real size
};

// Lays out the colour part, the alpha part, the reserved bytes and the trailer, all little-endian,
// with alphaType written before colorType. The alpha part's size is not stored; it is whatever
// lies between the colour part and the last 24 bytes.
std::vector<uint8_t> mimg(const std::vector<uint8_t>& color, const std::vector<uint8_t>& alpha, const Trailer& t) {
    std::vector<uint8_t> bytes = color;
    bytes.insert(bytes.end(), alpha.begin(), alpha.end());
    bytes.insert(bytes.end(), 8, 0xCC); // reserved
    appendLe32(bytes, t.colorSize < 0 ? uint32_t(color.size()) : uint32_t(t.colorSize));
    bytes.push_back(t.alphaType);
    bytes.push_back(t.colorType);
    bytes.push_back(1); // flag
    bytes.push_back(0);
    appendLe16(bytes, t.format);
    appendLe16(bytes, t.version);
    appendLe32(bytes, t.tag ? CMimgImageLoader::Tag : 0);
    return bytes;
}

// A raw part is a 32-bit little-endian width and height followed by the pixels exactly as given,
// with no check that their count matches.
std::vector<uint8_t> raw(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> bytes;
    appendLe32(bytes, width);
    appendLe32(bytes, height);
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

// Each call uses a new loader and names the image "content". The default file name ends in .mimg,
// which is what lets an untagged file be chosen by its name.
CRefHandle<CPixelImage> loadMimg(const std::vector<uint8_t>& bytes, const char* name = "picture.mimg") {
    CRefHandle<CMimgImageLoader> loader(new CMimgImageLoader());
    CRefHandle<IReadableFile> file = memoryFile(bytes, name);
    return CRefHandle<CPixelImage>(loader->load(file.get(), imageName(u"content")));
}

// The largest block the program allocates while one is alive. The address
// sanitizer reports every allocation to a hook; without it nothing is seen.
class LargestAllocation {
public:
    // Resets the maximum so each watch reports only its own allocations.
    LargestAllocation() {
        largest().store(0);
        watching().store(true);
    }
    // Stops counting; the hook itself stays installed.
    ~LargestAllocation() { watching().store(false); }
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // Whether allocations are seen: the hook, kept by the sanitizer for the
    // life of the program, is installed once and counts only while a watch
    // is alive.
    [[nodiscard]] static bool seen() {
#ifdef __SANITIZE_ADDRESS__
        // The static is initialised once, so the hook is installed on the first call only. A
        // non-zero result is counted as installed.
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&allocated, &freed) != 0;
        return installed;
#else
        return false;
#endif
    }
    [[nodiscard]] size_t bytes() const { return largest().load(); }

private:
    // Function-local statics are built on first use, so the hook can reach them no matter when it
    // first runs.
    static std::atomic<size_t>& largest() {
        static std::atomic<size_t> value{0};
        return value;
    }
    static std::atomic<bool>& watching() {
        static std::atomic<bool> value{false};
        return value;
    }
    // Runs on every allocation once installed, so it only touches atomics and allocates nothing
    // itself. The compare-exchange loop raises the maximum even when threads race: a failed
    // exchange reloads now, and the loop ends once size no longer exceeds it.
    [[maybe_unused]] static void allocated(const volatile void*, size_t size) {
        if (!watching().load())
            return;
        size_t now = largest().load();
        while (size > now && !largest().compare_exchange_weak(now, size)) {
        }
    }
    // The install call takes a free hook as well; frees leave the maximum unchanged.
    [[maybe_unused]] static void freed(const volatile void*) {}
};

// 2x2 pixels of four bytes, every byte different so each channel's position shows. Read
// little-endian, 11 12 13 14 becomes 0x14131211 for pixel (1,0).
const std::vector<uint8_t> kArgb2x2 = {0x01, 0x02, 0x03, 0x04, 0x11, 0x12, 0x13, 0x14,
                                       0x21, 0x22, 0x23, 0x24, 0x31, 0x32, 0x33, 0x34};

} // namespace

TEST(CMimgImageLoader, RawPartsInTheTrailersFormat) {
    CRefHandle<CPixelImage> image = loadMimg(mimg(raw(2, 2, kArgb2x2), {}, Trailer{}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorFormat(), ColorFormat::A8R8G8B8);
    EXPECT_EQ(image->getContentName().str(), CStringW(u"content"));
    EXPECT_EQ(image->pixelAt(1, 0).value, 0x14131211u);
    EXPECT_EQ(image->pixelAt(1, 1).value, 0x34333231u);

    // A trailing byte after the pixels is ignored.
    std::vector<uint8_t> longer = raw(2, 2, kArgb2x2);
    longer.push_back(0x77);
    EXPECT_TRUE(loadMimg(mimg(longer, {}, Trailer{})));

    // Without the tag, a file chosen by its name still loads.
    Trailer untagged;
    untagged.tag = false;
    EXPECT_TRUE(loadMimg(mimg(raw(2, 2, kArgb2x2), {}, untagged)));
}

TEST(CMimgImageLoader, AlphaPartSetsTheAlphaOfFormatsWithAlpha) {
    // PNG colour and a grey PNG as alpha: the grey level becomes the alpha.
    Trailer pngs;
    pngs.colorType = CMimgImageLoader::Png;
    pngs.alphaType = CMimgImageLoader::Png;
    CRefHandle<CPixelImage> image = loadMimg(mimg(fixtureBytes("rgb8.png"), fixtureBytes("gray8.png"), pngs));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorFormat(), ColorFormat::A8R8G8B8);
    ReferencePixels expected = readRgba16(fixtureBytes("rgb8.rgba16"), 37, 23);
    const ReferencePixels grey = readRgba16(fixtureBytes("gray8.rgba16"), 37, 23);
    for (size_t i = 0; i < expected.argb.size(); ++i)
        expected.argb[i] = (expected.argb[i] & 0x00FFFFFF) | ((grey.argb[i] & 0xFF) << 24);
    // A tolerance of 0 means the PNG decoding must match the reference exactly.
    expectPixelsNear(*image, expected, 0);

    // JPEG colour and JPEG alpha into A1R5G5B5: the alpha bit is grey >= 128.
    Trailer jpegs;
    jpegs.colorType = CMimgImageLoader::Jpeg;
    jpegs.alphaType = CMimgImageLoader::Jpeg;
    jpegs.format = uint32_t(ColorFormat::A1R5G5B5);
    image = loadMimg(mimg(fixtureBytes("baseline.jpg"), fixtureBytes("grayscale.jpg"), jpegs));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorFormat(), ColorFormat::A1R5G5B5);
    // The grey levels for the threshold come from a PNM reference of the JPEG.
    const ReferencePixels jpegGrey = readPnm(fixtureBytes("grayscale.pnm"));
    for (uint32_t i = 0; i < 37 * 23; ++i) {
        const uint32_t alpha = image->pixelAt(i % 37, i / 37).alpha();
        EXPECT_EQ(alpha, (jpegGrey.argb[i] & 0xFF) >= 128 ? 0xFFu : 0u) << i;
    }

    // A raw alpha part in a 16-bit format leaves the alpha as it was.
    Trailer nibbles;
    nibbles.format = uint32_t(ColorFormat::A4R4G4B4);
    nibbles.alphaType = CMimgImageLoader::Raw;
    // The first pixel reads little-endian as 0x1234, with nibbles A=1, R=2, G=3, B=4. Each nibble
    // shifts up four bits to give 0x10203040, so the alpha of 1 survives the all-zero alpha part.
    image = loadMimg(mimg(raw(2, 1, {0x34, 0x12, 0x78, 0x56}), raw(2, 1, {0, 0, 0, 0}), nibbles));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorFormat(), ColorFormat::A4R4G4B4);
    EXPECT_EQ(image->pixelAt(0, 0).value, 0x10203040u);
    EXPECT_EQ(image->pixelAt(1, 0).value, 0x50607080u);
}

TEST(CMimgImageLoader, AlphaPartIgnoredWithoutAlphaOrWhenItDoesNotDecode) {
    // R5G6B5 has no alpha: the alpha part is not even read.
    Trailer opaque;
    opaque.format = uint32_t(ColorFormat::R5G6B5);
    opaque.alphaType = CMimgImageLoader::Png;
    // 0x001F in R5G6B5 is full blue. Its five bits shift up three to 0xF8, and alpha reads as
    // 0xFF.
    CRefHandle<CPixelImage> image = loadMimg(mimg(raw(1, 1, {0x1F, 0x00}), {1, 2, 3}, opaque));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorFormat(), ColorFormat::R5G6B5);
    EXPECT_EQ(image->pixelAt(0, 0).value, 0xFF0000F8u);

    Trailer broken;
    broken.alphaType = CMimgImageLoader::Png;
    // An alpha part that fails to decode is dropped rather than failing the load, so pixel 0 keeps
    // its own alpha 0x04.
    image = loadMimg(mimg(raw(2, 2, kArgb2x2), {1, 2, 3}, broken));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelAt(0, 0).value, 0x04030201u);
}

TEST(CMimgImageLoader, ConvertsToTheTrailersFormat) {
    Trailer png;
    png.colorType = CMimgImageLoader::Png;
    png.format = uint32_t(ColorFormat::R5G6B5);
    CRefHandle<CPixelImage> image = loadMimg(mimg(fixtureBytes("rgb8.png"), {}, png));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->colorFormat(), ColorFormat::R5G6B5);
    EXPECT_EQ(image->getContentName().str(), CStringW(u"content"));
    const ReferencePixels expected = readRgba16(fixtureBytes("rgb8.rgba16"), 37, 23);
    const uint32_t c = expected.argb[5 * 37 + 9];
    // Keeps the top five bits of red and blue and the top six of green, without refilling the low
    // bits; for example, red 0xFF becomes 0xF8.
    const uint32_t narrowed = 0xFF000000u | ((c >> 16 & 0xF8) << 16) | ((c >> 8 & 0xFC) << 8) | (c & 0xF8);
    EXPECT_EQ(image->pixelAt(9, 5).value, narrowed);
}

TEST(CMimgImageLoader, SignatureAndExtension) {
    CRefHandle<CMimgImageLoader> loader(new CMimgImageLoader());
    EXPECT_TRUE(loader->acceptsExtension(CStringW(u"mimg")));
    EXPECT_TRUE(loader->checkSignature(memoryFile(mimg(raw(2, 2, kArgb2x2), {}, Trailer{}), "x").get()));
    // A four-byte file holding only the tag is accepted, while the reversed bytes and a two-byte
    // file are refused.
    EXPECT_TRUE(loader->checkSignature(memoryFile({'G', 'M', 'I', 'M'}, "x").get()));
    EXPECT_FALSE(loader->checkSignature(memoryFile({'M', 'I', 'M', 'G'}, "x").get()));
    EXPECT_FALSE(loader->checkSignature(memoryFile({'M', 'G'}, "x").get()));
}

TEST(CMimgImageLoader, DamagedFilesGiveNull) {
    const std::vector<uint8_t> colour = raw(2, 2, kArgb2x2);
    // Builds a valid 2x2 raw file with one trailer field changed.
    auto with = [&](auto change) {
        Trailer t;
        change(t);
        return mimg(colour, {}, t);
    };
    // A 1x1 raw alpha part against a 2x2 colour part, so the two sizes disagree.
    Trailer rawAlpha;
    rawAlpha.alphaType = CMimgImageLoader::Raw;
    // Declares the colour part as PNG, so the cut PNG reaches the decoder and logs its read error.
    Trailer truncatedPng;
    truncatedPng.colorType = CMimgImageLoader::Png;
    const std::vector<uint8_t> png = fixtureBytes("rgb8.png");
    // The rows damage the trailer: too short at 23 bytes, wrong version, unusable format, a colour
    // size one byte into the trailer, a size near 4 GiB, zero size, type 4. They also damage the
    // raw header: cut, zero width, 0x40000000 squared wrapping to 0 in 32 bits, 2^32 pixels over
    // the limit, and too few pixels.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* line; // an expected log line, or null
    } rows[] = {
        {"empty", {}, nullptr},
        {"shorter than the trailer", std::vector<uint8_t>(23, 0), nullptr},
        {"version 0x0103", with([](Trailer& t) { t.version = 0x0103; }), nullptr},
        {"float format", with([](Trailer& t) { t.format = uint32_t(ColorFormat::R16F); }), nullptr},
        {"format 0xFFFF", with([](Trailer& t) { t.format = 0xFFFF; }), nullptr},
        {"colour part into the trailer", with([&](Trailer& t) { t.colorSize = int64_t(colour.size()) + 1; }), nullptr},
        {"colour part size near 4 GiB", with([](Trailer& t) { t.colorSize = 0xFFFFFFF0; }), nullptr},
        {"empty colour part", with([](Trailer& t) { t.colorSize = 0; }), nullptr},
        {"unknown colour type", with([](Trailer& t) { t.colorType = 4; }), nullptr},
        {"raw size cut", mimg({1, 0, 0}, {}, Trailer{}), nullptr},
        {"raw zero width", mimg(raw(0, 2, {}), {}, Trailer{}), nullptr},
        {"raw size overflowing 32 bits", mimg(raw(0x40000000, 0x40000000, kArgb2x2), {}, Trailer{}), nullptr},
        {"raw size over the limit", mimg(raw(0x10000, 0x10000, kArgb2x2), {}, Trailer{}), nullptr},
        {"raw pixels cut short", mimg(raw(3, 2, kArgb2x2), {}, Trailer{}), "WRN: rgb.mimg RAW data size mismatch!"},
        {"PNG part cut short", mimg(std::vector<uint8_t>(png.begin(), png.end() - 30), {}, truncatedPng),
         "ERR: Can't load image: rgb.mimg: PNG: Read Error"},
        {"alpha of another size", mimg(colour, raw(1, 1, {9, 9, 9, 9}), rawAlpha), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A new capture for each row, so an expected line cannot come from an earlier row.
        LogCapture log;
        EXPECT_FALSE(loadMimg(row.bytes));
        if (row.line) {
            EXPECT_TRUE(log.contains(row.line));
        }
    }
}

TEST(CMimgImageLoader, ARawPartDeclaringMorePixelsThanItHoldsIsRefusedBeforeItsPixelsAreAllocated) {
    // 8192 x 8192 pixels of four bytes are 256 MB, the most a picture may
    // have, declared by a file of 48 bytes: it is refused from its size alone.
    const std::vector<uint8_t> bytes = mimg(raw(8192, 8192, kArgb2x2), {}, Trailer{});
    // Confirms the file is tiny, so any large allocation could only come from the declared size.
    ASSERT_LT(bytes.size(), 64u);
    // Asked before the watch begins, so installing the hook is not counted.
    const bool seen = LargestAllocation::seen();
    LogCapture log;
    // Built after the log capture, so mostly the load's own allocations are measured.
    LargestAllocation allocation;
    EXPECT_FALSE(loadMimg(bytes));
    EXPECT_TRUE(log.contains("WRN: rgb.mimg RAW data size mismatch!"));
    // Without the hook nothing is recorded, so only the null result and the log line are checked.
    if (seen) {
        // The 1 MiB bound is far below the 256 MB the header declares.
        EXPECT_LT(allocation.bytes(), size_t(1) << 20) << "the declared pixels were allocated";
    }
}
