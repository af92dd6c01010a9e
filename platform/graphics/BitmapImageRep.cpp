/*
 * Holds one raster image as 8-bit samples in a shared, copy-on-write byte buffer, and reads and
 * writes it as TIFF through libtiff. MemoryFile and the mem callbacks let libtiff read from the
 * caller's bytes or write into a std::string, while onError keeps libtiff's first error as text.
 * Reading walks every TIFF directory. Each page is either unpacked sample by sample (8- or 16-bit
 * strips of gray, RGB or CMYK) or passed through libtiff's RGBA conversion, then given a size in
 * points from its resolution. Writing emits one 8-bit contiguous directory per bitmap and records
 * the resolution that size implies.
 */
#include "graphics/BitmapImageRep.h"

#include "core/MemoryShortage.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace kit {

namespace {

// ---- libtiff over bytes in memory: the reader never touches the file again.

struct MemoryFile {
    // Only one of data and out is in use. When out is set the file is being written and its size
    // is out's current length; otherwise data and size describe the read-only input.
    const unsigned char* data = nullptr; // reading
    std::string* out = nullptr;          // writing
    std::uint64_t size = 0;
    // The current offset. It may sit past the end after a seek: reads there return 0, and a write
    // first grows out, filling the gap with zero bytes.
    std::uint64_t pos = 0;
};

// Copies at most n bytes from pos and advances pos, returning 0 at or past the end. With size 100
// and pos 90, a request for 64 returns 10. Reading from out lets libtiff look back at bytes it has
// already written.
tmsize_t memRead(thandle_t h, void* buf, tmsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    const std::uint64_t size = f->out ? f->out->size() : f->size;
    if (n <= 0 || f->pos >= size)
        return 0;
    const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size - f->pos);
    const unsigned char* from = f->out ? reinterpret_cast<const unsigned char*>(f->out->data()) : f->data;
    std::memcpy(buf, from + f->pos, count);
    f->pos += count;
    return static_cast<tmsize_t>(count);
}

// Writes land at pos, so libtiff can seek back and overwrite. If pos + n passes the end, out is
// resized first: pos 100 and n 8 on a 96-byte string grows it to 108, with bytes 96 to 99 zero.
// While reading, out is null and nothing is written.
tmsize_t memWrite(thandle_t h, void* buf, tmsize_t n)
{
    auto* f = static_cast<MemoryFile*>(h);
    if (!f->out || n < 0)
        return 0;
    const std::uint64_t end = f->pos + static_cast<std::uint64_t>(n);
    if (end > f->out->size())
        f->out->resize(end);
    std::memcpy(f->out->data() + f->pos, buf, static_cast<std::size_t>(n));
    f->pos = end;
    return n;
}

// SEEK_CUR counts from pos, SEEK_END from the current size, and any other whence from 0. A
// position beyond the end is accepted.
toff_t memSeek(thandle_t h, toff_t offset, int whence)
{
    auto* f = static_cast<MemoryFile*>(h);
    const std::uint64_t size = f->out ? f->out->size() : f->size;
    std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? size : 0;
    // Offsets are unsigned; a "negative" one wraps and is refused.
    if (offset > std::numeric_limits<std::uint64_t>::max() - base)
        return static_cast<toff_t>(-1);
    f->pos = base + offset;
    return f->pos;
}

// Closing frees nothing, because the bytes belong to the caller or to the output string.
int memClose(thandle_t) { return 0; }

toff_t memSize(thandle_t h)
{
    auto* f = static_cast<MemoryFile*>(h);
    return f->out ? f->out->size() : f->size;
}

// Mapping is reported as unavailable, so libtiff reads through memRead.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// Keeps only the first error of a handle, as "module: text" or just the text, cut to 511
// characters. Later errors are dropped, so the message names the first cause. Returning 1 tells
// libtiff the error was handled here.
int onError(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
    auto* message = static_cast<std::string*>(user);
    if (message && message->empty()) {
        char buffer[512];
        std::vsnprintf(buffer, sizeof buffer, fmt, ap);
        *message = module ? std::string(module) + ": " + buffer : std::string(buffer);
    }
    return 1;
}

// Warnings are discarded.
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Owns the TIFF and its open options, closing the TIFF before freeing the options when it goes out
// of scope. For a file being written, TIFFClose is also what flushes the remaining bytes.
struct TiffHandle {
    TIFF* tif = nullptr;
    TIFFOpenOptions* options = nullptr;
    ~TiffHandle()
    {
        if (tif)
            TIFFClose(tif);
        if (options)
            TIFFOpenOptionsFree(options);
    }
};

// Opens the MemoryFile through the callbacks above. libtiff keeps pointers to file and message, so
// both must outlive h. If the open fails, h may still hold options, which its destructor frees.
bool openTIFF(TiffHandle& h, MemoryFile& file, const char* mode, std::string& message)
{
    h.options = TIFFOpenOptionsAlloc();
    if (!h.options)
        return false;
    // No single allocation inside libtiff may pass this, whatever the file says.
    TIFFOpenOptionsSetMaxSingleMemAlloc(h.options, 256 << 20);
    TIFFOpenOptionsSetErrorHandlerExtR(h.options, onError, &message);
    TIFFOpenOptionsSetWarningHandlerExtR(h.options, onWarning, nullptr);
    h.tif = TIFFClientOpenExt("picture", mode, &file, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap,
                              h.options);
    return h.tif != nullptr;
}

// Points per pixel along one axis, computed as 72 divided by dots per inch. 300 per inch gives
// 0.24, and 118.11 per centimetre becomes about 300 per inch and the same 0.24. A missing tag, a
// unit other than inch or centimetre, or a resolution outside 1 to a million per inch gives 1.
float pointsPerPixel(TIFF* tif, ttag_t tag)
{
    float resolution = 0;
    std::uint16_t unit = RESUNIT_INCH;
    if (!TIFFGetField(tif, tag, &resolution))
        return 1.0f;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    double dpi = resolution;
    if (unit == RESUNIT_CENTIMETER)
        dpi *= 2.54;
    else if (unit != RESUNIT_INCH)
        return 1.0f;
    if (!std::isfinite(dpi) || dpi < 1.0 || dpi > 1e6)
        return 1.0f;
    return static_cast<float>(72.0 / dpi);
}

// Undoes associated alpha with rounding, capped at 255. Colour 64 at alpha 128 gives (16320 + 64)
// / 128 = 128. Zero alpha gives 0.
int unpremultiply(int c, int a) { return a == 0 ? 0 : std::min(255, (c * 255 + a / 2) / a); }

// Adds libtiff's captured message, when there is one, to the caller's reason in parentheses.
std::string samplesFailure(const std::string& libtiff, const char* what)
{
    return libtiff.empty() ? std::string(what) : std::string(what) + " (" + libtiff + ")";
}

} // namespace

// ---- The bitmap.

BitmapImageRep::BitmapImageRep(int pixelsWide, int pixelsHigh, ColorModel model, bool hasAlpha)
    : model_(model), alpha_(hasAlpha)
{
    // A zero or negative side becomes 1, so the buffer is never empty.
    pixelsWide = std::max(1, pixelsWide);
    pixelsHigh = std::max(1, pixelsHigh);
    setPixels(pixelsWide, pixelsHigh);
    // The size in points starts equal to the pixel count, which is 72 per inch; imageRepsWithData
    // later sets it from the file's resolution.
    setSize(Size{float(pixelsWide), float(pixelsHigh)});
    // Rows are packed with no padding: 10 pixels of RGB with alpha take 40 bytes.
    bytesPerRow_ = static_cast<std::size_t>(pixelsWide) * static_cast<std::size_t>(samplesPerPixel());
    // The vector starts zero-filled.
    data_ = std::make_shared<std::vector<unsigned char>>(bytesPerRow_ * static_cast<std::size_t>(pixelsHigh));
}

BitmapImageRep::~BitmapImageRep() = default;

// Gray has 1 sample, RGB 3 and CMYK 4, plus 1 for alpha, which is always the last sample of a
// pixel.
int BitmapImageRep::samplesPerPixel() const
{
    return (model_ == ColorModel::Gray ? 1 : model_ == ColorModel::RGB ? 3 : 4) + (alpha_ ? 1 : 0);
}

// The empty string is returned only for a model value outside the three named cases.
std::string BitmapImageRep::colorSpaceName() const
{
    switch (model_) {
    case ColorModel::Gray: return "NSDeviceWhiteColorSpace";
    case ColorModel::RGB: return "NSDeviceRGBColorSpace";
    case ColorModel::CMYK: return "NSDeviceCMYKColorSpace";
    }
    return "";
}

// Copy-on-write. While other owners share the buffer, it is duplicated first, so writes through
// the returned pointer reach only this bitmap. Pointers obtained before the duplication still
// address the old, shared buffer.
unsigned char* BitmapImageRep::bitmapData()
{
    if (data_.use_count() > 1)
        data_ = std::make_shared<std::vector<unsigned char>>(*data_);
    return data_->data();
}

// Describes the pixels without detaching the buffer, so p.data may be shared with other bitmaps.
ImagePixels BitmapImageRep::pixels() const
{
    ImagePixels p;
    p.width = pixelsWide();
    p.height = pixelsHigh();
    p.model = model_ == ColorModel::Gray  ? ImagePixels::Model::Gray
              : model_ == ColorModel::RGB ? ImagePixels::Model::RGB
                                          : ImagePixels::Model::CMYK;
    p.hasAlpha = alpha_;
    p.bytesPerRow = bytesPerRow_;
    p.data = data_->data();
    return p;
}

// Returns the colour packed as 0xAARRGGBB, or 0 for a point outside the bitmap. A bitmap without
// alpha reports an alpha byte of 255.
std::uint32_t BitmapImageRep::colorAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= pixelsWide() || y >= pixelsHigh())
        return 0;
    const unsigned char* p = bitmapData() + static_cast<std::size_t>(y) * bytesPerRow_ +
                             static_cast<std::size_t>(x) * static_cast<std::size_t>(samplesPerPixel());
    std::uint32_t r = 0, g = 0, b = 0, a = 255;
    switch (model_) {
    case ColorModel::Gray:
        r = g = b = p[0];
        if (alpha_)
            a = p[1];
        break;
    case ColorModel::RGB:
        r = p[0], g = p[1], b = p[2];
        if (alpha_)
            a = p[3];
        break;
    case ColorModel::CMYK: {
        // CMYK becomes RGB by subtracting ink plus black from full. Cyan 100 with black 50 gives
        // 255 - 150 = 105, and any sum of 255 or more gives 0.
        auto channel = [k = int(p[3])](int c) { return std::uint32_t(std::max(0, 255 - std::min(255, c + k))); };
        r = channel(p[0]), g = channel(p[1]), b = channel(p[2]);
        if (alpha_)
            a = p[4];
        break;
    }
    }
    return a << 24 | r << 16 | g << 8 | b;
}

// Returns true as soon as any pixel's last sample, its alpha, is non-zero. A bitmap without alpha
// always counts as having some.
bool BitmapImageRep::hasNonZeroAlpha() const
{
    if (!alpha_)
        return true;
    const int spp = samplesPerPixel();
    for (int y = 0; y < pixelsHigh(); ++y) {
        const unsigned char* p = bitmapData() + static_cast<std::size_t>(y) * bytesPerRow_ + (spp - 1);
        for (int x = 0; x < pixelsWide(); ++x, p += spp)
            if (*p)
                return true;
    }
    return false;
}

bool BitmapImageRep::draw(DrawContext& context)
{
    // The image is drawn at the origin across size() in points, not the pixel count, so the
    // resolution sets the drawn size.
    context.drawImage(pixels(), makeRect(0, 0, size().width, size().height));
    return true;
}

std::unique_ptr<ImageRep> BitmapImageRep::copy() const
{
    return std::unique_ptr<ImageRep>(new BitmapImageRep(*this));
}

// ---- Reading TIFF.

bool BitmapImageRep::isTIFF(std::string_view d)
{
    // Checks the four-byte header: II for little-endian or MM for big-endian, followed by 42 for
    // classic TIFF or 43 for BigTIFF in that byte order.
    if (d.size() < 4)
        return false;
    return (d[0] == 'I' && d[1] == 'I' && (d[2] == 42 || d[2] == 43) && d[3] == 0) ||
           (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && (d[3] == 42 || d[3] == 43));
}

namespace {

// One page through libtiff's own RGBA conversion, which knows every
// photometric interpretation, bit depth and compression it reads.
std::unique_ptr<BitmapImageRep> readRGBAPage(TIFF* tif, std::uint32_t w, std::uint32_t h, bool gray,
                                             std::string& message, std::string& error)
{
    // emsg receives libtiff's reason when this page cannot be converted to RGBA.
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg)) {
        error = std::string("unsupported TIFF page: ") + emsg;
        return nullptr;
    }
    TIFFRGBAImage img;
    // Passing 1 stops the conversion at its first error.
    if (!TIFFRGBAImageBegin(&img, tif, 1, emsg)) {
        error = std::string("unreadable TIFF page: ") + emsg;
        return nullptr;
    }
    // Asks libtiff for the raster with row 0 at the top, matching the bitmap's row order.
    img.req_orientation = ORIENTATION_TOPLEFT;
    // The bitmap gets an alpha sample exactly when libtiff's conversion found alpha in the page.
    const bool alpha = img.alpha != 0;
    auto rep = std::make_unique<BitmapImageRep>(int(w), int(h), gray ? BitmapImageRep::ColorModel::Gray
                                                                     : BitmapImageRep::ColorModel::RGB,
                                                alpha);
    // The RGBA words go into a buffer of their own size, then are narrowed
    // into the bitmap in place of themselves: no second full-size copy.
    std::vector<std::uint32_t> raster;
    // One 32-bit word per pixel. The caller has already bounded w and h with its limits.
    const std::size_t count = static_cast<std::size_t>(w) * h;
    if (!kit::ranWithinMemory([&] { raster.resize(count); })) {
        TIFFRGBAImageEnd(&img);
        error = "not enough memory for the TIFF page";
        return nullptr;
    }
    // On failure, the reason includes libtiff's captured message.
    const int ok = TIFFRGBAImageGet(&img, raster.data(), w, h);
    TIFFRGBAImageEnd(&img);
    if (!ok) {
        error = samplesFailure(message, "damaged TIFF page");
        return nullptr;
    }
    unsigned char* out = rep->bitmapData();
    const int spp = rep->samplesPerPixel();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t v = raster[i];
        const int a = int(TIFFGetA(v));
        int r = int(TIFFGetR(v)), g = int(TIFFGetG(v)), b = int(TIFFGetB(v));
        if (alpha) {
            // libtiff hands alpha associated; the bitmap keeps it apart.
            r = unpremultiply(r, a);
            g = unpremultiply(g, a);
            b = unpremultiply(b, a);
        }
        unsigned char* p = out + i * static_cast<std::size_t>(spp);
        // For gray pages libtiff repeats the gray value in R, G and B, so R alone is kept.
        if (gray) {
            p[0] = static_cast<unsigned char>(r);
        } else {
            p[0] = static_cast<unsigned char>(r);
            p[1] = static_cast<unsigned char>(g);
            p[2] = static_cast<unsigned char>(b);
        }
        // Alpha goes into the last sample: index 1 for gray and 3 for RGB.
        if (alpha)
            p[spp - 1] = static_cast<unsigned char>(a);
    }
    return rep;
}

// Grey and CMYK of 8 or 16 bits in strips keep their own samples.
std::unique_ptr<BitmapImageRep> readSamplesPage(TIFF* tif, std::uint32_t w, std::uint32_t h, BitmapImageRep::ColorModel model,
                                                int colors, bool alpha, bool associated, bool invert,
                                                std::uint16_t bps, std::uint16_t spp, std::uint16_t planar,
                                                std::string& message, std::string& error)
{
    // Copies samples straight from each scanline into the bitmap. colors counts the colour
    // channels and alpha adds one output sample. associated divides the colours by alpha
    // afterwards, and invert flips the first sample for min-is-white gray. 16-bit samples keep
    // only their high byte.
    auto rep = std::make_unique<BitmapImageRep>(int(w), int(h), model, alpha);
    const tmsize_t lineSize = TIFFScanlineSize(tif);
    const int bytesPerSample = bps / 8;
    const int wanted = colors + (alpha ? 1 : 0);
    // A scanline must hold at least w samples, times spp when samples are interleaved; 100 pixels
    // of 16-bit interleaved RGB need 600 bytes. A shorter line means the tags disagree with the
    // data.
    const std::size_t needed =
        static_cast<std::size_t>(w) * bytesPerSample * (planar == PLANARCONFIG_CONTIG ? spp : 1);
    if (lineSize <= 0 || static_cast<std::size_t>(lineSize) < needed) {
        error = samplesFailure(message, "damaged TIFF page");
        return nullptr;
    }
    std::vector<unsigned char> line(static_cast<std::size_t>(lineSize));
    unsigned char* out = rep->bitmapData();
    const int outSpp = rep->samplesPerPixel();
    // libtiff has already put 16-bit samples into host byte order, so v >> 8 keeps the high byte:
    // 0xABCD becomes 0xAB.
    auto sampleAt = [&](const unsigned char* base, std::size_t index) -> int {
        if (bytesPerSample == 1)
            return base[index];
        std::uint16_t v;
        std::memcpy(&v, base + index * 2, 2);
        return v >> 8;
    };
    // Interleaved files are read in one pass. Separate planes are read once per wanted sample:
    // plane s fills output sample s and holds one sample per pixel, so its index is x.
    const int planes = planar == PLANARCONFIG_CONTIG ? 1 : wanted;
    for (int plane = 0; plane < planes; ++plane) {
        for (std::uint32_t y = 0; y < h; ++y) {
            if (TIFFReadScanline(tif, line.data(), y, static_cast<std::uint16_t>(plane)) < 0) {
                error = samplesFailure(message, "damaged TIFF page");
                return nullptr;
            }
            unsigned char* row = out + static_cast<std::size_t>(y) * rep->bytesPerRow();
            for (std::uint32_t x = 0; x < w; ++x) {
                for (int s = 0; s < wanted; ++s) {
                    if (planes > 1 && s != plane)
                        continue;
                    const std::size_t index = planes > 1 ? x : static_cast<std::size_t>(x) * spp + s;
                    int v = sampleAt(line.data(), index);
                    // Only sample 0 is inverted; Gray is the only path that passes invert.
                    if (invert && s == 0)
                        v = 255 - v;
                    row[static_cast<std::size_t>(x) * outSpp + s] = static_cast<unsigned char>(v);
                }
            }
        }
    }
    // Division waits until every plane is read, because with separate planes the alpha may arrive
    // last. p[colors] is the alpha sample, since alpha follows the colours.
    if (alpha && associated) {
        for (std::uint32_t y = 0; y < h; ++y) {
            unsigned char* p = out + static_cast<std::size_t>(y) * rep->bytesPerRow();
            for (std::uint32_t x = 0; x < w; ++x, p += outSpp)
                for (int s = 0; s < colors; ++s)
                    p[s] = static_cast<unsigned char>(unpremultiply(p[s], p[colors]));
        }
    }
    return rep;
}

} // namespace

// Returns every page of the TIFF, or an empty vector with *error set to the first reason. error
// may be null.
std::vector<std::unique_ptr<BitmapImageRep>> BitmapImageRep::imageRepsWithData(std::string_view data, std::string* error,
                                                                               const ImageLimits& limits)
{
    std::vector<std::unique_ptr<BitmapImageRep>> pages;
    std::string why;
    // Drops the pages read so far, so a failure partway through returns nothing rather than the
    // good pages.
    auto fail = [&](std::string reason) {
        pages.clear();
        if (error)
            *error = std::move(reason);
        return std::move(pages);
    };
    if (!isTIFF(data))
        return fail("not a TIFF file");
    MemoryFile file;
    file.data = reinterpret_cast<const unsigned char*>(data.data());
    file.size = data.size();
    std::string message;
    TiffHandle h;
    // In libtiff's mode string, r opens for reading and m turns off memory mapping.
    if (!openTIFF(h, file, "rm", message))
        return fail(samplesFailure(message, "damaged TIFF file"));
    std::uint64_t pixels = 0;
    constexpr int kMaxPages = 1000;
    do {
        // Limits are checked before a page is decoded. A side over maxSide, a running pixel total
        // over maxPixels counted across all pages, or a 1001st page stops the read.
        if (pages.size() >= kMaxPages)
            return fail("TIFF file with too many pages");
        TIFF* tif = h.tif;
        std::uint32_t w = 0, hgt = 0;
        if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &hgt) || w == 0 ||
            hgt == 0)
            return fail(samplesFailure(message, "TIFF page without a size"));
        if (w > limits.maxSide || hgt > limits.maxSide)
            return fail("TIFF page of " + std::to_string(w) + " x " + std::to_string(hgt) + " pixels is too large");
        pixels += std::uint64_t(w) * hgt;
        // Two 8000 by 8000 pages total 128 million pixels, which fails a limit of 100 million. The
        // message shows maxPixels divided by a million.
        if (pixels > limits.maxPixels)
            return fail("TIFF file of more than " + std::to_string(limits.maxPixels / 1000000) +
                        " million pixels is too large");
        // Defaults for tags a file may omit. Photometric is read with TIFFGetField, so
        // hasPhotometric records whether it was actually present.
        std::uint16_t spp = 1, bps = 1, planar = PLANARCONFIG_CONTIG, photometric = 0, inkset = INKSET_CMYK;
        std::uint16_t extraCount = 0;
        std::uint16_t* extra = nullptr;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
        const bool hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) != 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
        // Only the first extra sample decides alpha. Other kinds of extra sample count as no
        // alpha, and the spp tests below then send the page to the RGBA conversion.
        const bool alphaTagged = extraCount > 0 && extra &&
                                 (extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA);
        const bool associated = alphaTagged && extra[0] == EXTRASAMPLE_ASSOCALPHA;
        const bool grayish = hasPhotometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
        std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        // Reading samples directly needs strips, 8- or 16-bit unsigned samples and a known planar
        // layout. Tiles, other depths and any photometric not matched below (palette or YCbCr, for
        // example) go through libtiff's RGBA conversion.
        const bool ownSamples = !TIFFIsTiled(tif) && (bps == 8 || bps == 16) && sampleFormat == SAMPLEFORMAT_UINT &&
                                (planar == PLANARCONFIG_CONTIG || planar == PLANARCONFIG_SEPARATE);
        std::unique_ptr<BitmapImageRep> rep;
        // Each direct path also needs the sample count to equal the colours plus the tagged alpha:
        // 2 for gray with alpha, 5 for CMYK with alpha.
        if (ownSamples && grayish && spp == 1 + (alphaTagged ? 1 : 0)) {
            rep = readSamplesPage(tif, w, hgt, ColorModel::Gray, 1, alphaTagged, associated,
                                  photometric == PHOTOMETRIC_MINISWHITE, bps, spp, planar, message, why);
        } else if (ownSamples && hasPhotometric && photometric == PHOTOMETRIC_SEPARATED && inkset == INKSET_CMYK &&
                   spp == 4 + (alphaTagged ? 1 : 0)) {
            rep = readSamplesPage(tif, w, hgt, ColorModel::CMYK, 4, alphaTagged, associated, false, bps, spp, planar,
                                  message, why);
        } else if (ownSamples && hasPhotometric && photometric == PHOTOMETRIC_RGB && spp == 3 + (alphaTagged ? 1 : 0)) {
            // libtiff's RGBA conversion would premultiply, losing the colour
            // under low alpha: RGB strips keep their own samples too.
            rep = readSamplesPage(tif, w, hgt, ColorModel::RGB, 3, alphaTagged, associated, false, bps, spp, planar,
                                  message, why);
        } else {
            // The fallback keeps a gray model when the photometric is gray.
            rep = readRGBAPage(tif, w, hgt, grayish, message, why);
        }
        if (!rep)
            return fail(why);
        // A 600-pixel-wide page at 300 per inch becomes 600 * 0.24 = 144 points wide.
        rep->setSize(Size{float(w) * pointsPerPixel(tif, TIFFTAG_XRESOLUTION),
                          float(hgt) * pointsPerPixel(tif, TIFFTAG_YRESOLUTION)});
        pages.push_back(std::move(rep));
    } while (TIFFReadDirectory(h.tif));
    // On success, *error is left empty.
    if (error)
        error->clear();
    return pages;
}

// Every page is still decoded and checked, so a failure anywhere in the file gives null. Only the
// first page is kept.
std::unique_ptr<BitmapImageRep> BitmapImageRep::imageRepWithData(std::string_view data, std::string* error,
                                                                 const ImageLimits& limits)
{
    auto pages = imageRepsWithData(data, error, limits);
    if (pages.empty())
        return nullptr;
    return std::move(pages.front());
}

// ---- Writing TIFF.

std::string BitmapImageRep::TIFFRepresentation(TIFFCompression compression) const
{
    // Passes a one-element list, so the output is a single-page TIFF.
    const BitmapImageRep* self = this;
    return TIFFRepresentationOfImageRepsInArray(std::span<const BitmapImageRep* const>(&self, 1), compression);
}

// Writes each non-null bitmap as its own directory into one TIFF held in memory. Returns an empty
// string if the open, any row or any directory write fails. Every page is 8 bits per sample,
// interleaved, with its top row first.
std::string BitmapImageRep::TIFFRepresentationOfImageRepsInArray(std::span<const BitmapImageRep* const> reps,
                                                                 TIFFCompression compression)
{
    std::string out;
    MemoryFile file;
    file.out = &out;
    std::string message;
    {
        // The handle lives in an inner scope so that TIFFClose has flushed the last bytes into out
        // before out is returned.
        TiffHandle h;
        if (!openTIFF(h, file, "w", message))
            return {};
        for (const BitmapImageRep* rep : reps) {
            if (!rep)
                continue;
            TIFF* tif = h.tif;
            const int spp = rep->samplesPerPixel();
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, std::uint32_t(rep->pixelsWide()));
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, std::uint32_t(rep->pixelsHigh()));
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(spp));
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, std::uint16_t(8));
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
            switch (rep->colorModel()) {
            case ColorModel::Gray: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK); break;
            case ColorModel::RGB: TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB); break;
            case ColorModel::CMYK:
                TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
                TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
                break;
            }
            // Alpha is written as unassociated, the way the bitmap keeps it, so neither writing
            // nor reading back converts the colours.
            if (rep->hasAlpha()) {
                std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
                TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
            }
            switch (compression) {
            case TIFFCompression::None: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE); break;
            case TIFFCompression::PackBits: TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS); break;
            case TIFFCompression::LZW:
                TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
                // The horizontal predictor stores differences between neighbouring samples, which
                // LZW and Deflate usually compress better.
                TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
                break;
            case TIFFCompression::Deflate:
                TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
                TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
                break;
            }
            const Size s = rep->size();
            // The inverse of pointsPerPixel: 600 pixels over 144 points gives 72 * 600 / 144 = 300
            // per inch. A zero or negative size, or a non-finite result, falls back to 72.
            const float xres = s.width > 0 ? 72.0f * float(rep->pixelsWide()) / s.width : 72.0f;
            const float yres = s.height > 0 ? 72.0f * float(rep->pixelsHigh()) / s.height : 72.0f;
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, std::isfinite(xres) ? xres : 72.0f);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, std::isfinite(yres) ? yres : 72.0f);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            // Passing 0 lets libtiff choose its default number of rows per strip.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
            std::vector<unsigned char> line(rep->bytesPerRow());
            for (int y = 0; y < rep->pixelsHigh(); ++y) {
                // libtiff may encode in place: hand it a copy of the row.
                std::memcpy(line.data(), rep->bitmapData() + static_cast<std::size_t>(y) * rep->bytesPerRow(),
                            line.size());
                if (TIFFWriteScanline(tif, line.data(), std::uint32_t(y), 0) < 0)
                    return {};
            }
            if (!TIFFWriteDirectory(tif))
                return {};
        }
    }
    return out;
}

} // namespace kit
