/*
 * Decodes JPEG, PNG, BMP and GIF bytes into four-byte BGRA pixels, encodes them back, and resizes
 * them. Decoding goes in a fixed order: the format is sniffed from the first bytes, the size is
 * read from the header and checked against the limits, JPEG and PNG metadata is cut out, and then
 * OpenCV or, for GIF, giflib runs. The bit depth, colour table and transparent index that decoding
 * leaves in the file info steer the encoders later. Failures travel as QImageResult values, and a
 * failed decode or encode leaves its output empty. Encoded files are renamed into place.
 */
#include "platform/QImageCodec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gif_lib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <random>
#include <utility>

namespace zelk {
namespace {

QImageResult Fail(QImageStatus status, std::string detail = {}) { return QImageResult{status, std::move(detail)}; }

// Runs a step that calls into OpenCV or allocates, turning every exception
// into a result: nothing may escape the codec.
template <typename Step>
QImageResult Guarded(QImageStatus failure, Step&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so it has to be caught ahead of it; otherwise a
        // lack of memory would be reported as the step's own failure.
        return Fail(QImageStatus::OutOfMemory, "out of memory");
    } catch (const cv::Exception& e) {
        return Fail(failure, e.what());
    } catch (const std::exception& e) {
        return Fail(failure, e.what());
    } catch (...) {
        return Fail(failure, "unknown exception");
    }
}

// These readers build the value byte by byte, so p needs no alignment and the host's byte order
// plays no part. Callers check first that the bytes exist. Example: 34 12 gives 0x1234 from Le16
// and 0x3412 from Be16.
std::uint32_t Le16(const std::uint8_t* p) { return p[0] | (std::uint32_t{p[1]} << 8); }
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
std::uint32_t Be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t Be32(const std::uint8_t* p) { return (Be16(p) << 16) | Be16(p + 2); }

// Sizes of 0 or less count as damage and oversized ones as TooLarge, so a caller can tell the two
// apart. The callers pass at most about 2^31 a side, so the 64-bit product cannot overflow.
QImageResult CheckSize(std::int64_t width, std::int64_t height, const QImageLimits& limits) {
    if (width <= 0 || height <= 0) return Fail(QImageStatus::Damaged, "image size is 0");
    if (width > limits.m_nMaxDimension || height > limits.m_nMaxDimension || width * height > limits.m_nMaxPixels) {
        return Fail(QImageStatus::TooLarge,
                    "image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large");
    }
    return {};
}

// ---- header readers -------------------------------------------------------

QImageResult ReadPngSize(std::span<const std::uint8_t> b, std::int64_t& width, std::int64_t& height) {
    // The signature, then the IHDR chunk: length 13, type, width, height.
    if (b.size() < 33 || Be32(&b[8]) != 13 || std::memcmp(&b[12], "IHDR", 4) != 0) {
        // 33 bytes are the 8 of the signature plus the whole IHDR chunk: 4 length, 4 type, 13 data
        // and 4 checksum. KeepPngPixelChunks later relies on the signature being there.
        return Fail(QImageStatus::Damaged, "PNG header is missing");
    }
    width = Be32(&b[16]);
    height = Be32(&b[20]);
    if (width > INT32_MAX || height > INT32_MAX) return Fail(QImageStatus::Damaged, "PNG size out of range");
    return {};
}

QImageResult ReadBmpSize(std::span<const std::uint8_t> b, std::int64_t& width, std::int64_t& height) {
    // The two 32-bit sizes end at offset 26: 14 bytes of file header, 4 of header size, 4 of width
    // and 4 of height. The core header's 16-bit sizes end earlier, at 22.
    if (b.size() < 26) return Fail(QImageStatus::Damaged, "BMP header is short");
    const std::uint32_t headerSize = Le32(&b[14]);
    if (headerSize == 12) {  // OS/2 core header: 16-bit sizes
        width = Le16(&b[18]);
        height = Le16(&b[20]);
        return {};
    }
    // The sizes are read from the same offsets for every length in this range. The smallest, 16,
    // just covers header size, width, height, planes and bit count.
    if (headerSize < 16 || headerSize > 1024) return Fail(QImageStatus::Damaged, "BMP info header is unknown");
    width = static_cast<std::int32_t>(Le32(&b[18]));
    // A negative height marks rows stored from the top.
    height = static_cast<std::int32_t>(Le32(&b[22]));
    // The value was widened to 64 bits before the sign is turned, so even -2147483648 becomes
    // 2147483648 instead of overflowing.
    if (height < 0) height = -height;
    if (width < 0) return Fail(QImageStatus::Damaged, "BMP width is negative");
    return {};
}

// The sizes stay 0 until a frame header is met. scanStart is an offset into the bytes that were
// walked, so it does not fit the copy made by KeepJpegPixelSegments.
struct JpegLayout {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::size_t scanStart = 0;  // just after the first start-of-scan marker
};

bool IsJpegFrameMarker(std::uint8_t m) {
    // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// Walks the marker segments up to the first scan and takes the size from the first frame header on
// the way. At the top of the loop p stands behind the last segment handled. Running out of bytes
// breaks out of the loop and ends in the truncation error at the bottom.
QImageResult ReadJpegLayout(std::span<const std::uint8_t> b, JpegLayout& layout) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return Fail(QImageStatus::Damaged, "JPEG start is missing");
    bool haveFrame = false;
    std::size_t p = 2;
    while (p < b.size()) {
        // The decoder skips stray bytes before a marker; so do we.
        if (b[p] != 0xFF) {
            ++p;
            continue;
        }
        while (p < b.size() && b[p] == 0xFF) ++p;  // fill bytes
        if (p >= b.size()) break;
        const std::uint8_t marker = b[p++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        if (marker == 0xD8 || marker == 0xD9) return Fail(QImageStatus::Damaged, "JPEG has no image");
        if (b.size() - p < 2) break;
        // The length counts its own two bytes, so a value below 2 is impossible and the next
        // marker is due at p + length. Example: a frame header with 3 components has length 8 + 3
        // * 3 = 17.
        const std::size_t length = Be16(&b[p]);
        if (length < 2 || length > b.size() - p) break;
        if (IsJpegFrameMarker(marker) && !haveFrame) {
            // Eight bytes reach from the length field through precision, height and width to the
            // component count at p + 7, the last byte read below.
            if (length < 8) return Fail(QImageStatus::Damaged, "JPEG frame header is short");
            // The height comes before the width in the file. A height of 0 passes here and is
            // refused by ReadImageHeaderSize.
            layout.height = Be16(&b[p + 3]);
            layout.width = Be16(&b[p + 5]);
            // libjpeg takes up to 10 components, and a progressive file
            // keeps 2 bytes a sample of each for the whole image; OpenCV
            // makes images of 1, 3 or 4.
            const std::uint8_t components = b[p + 7];
            if (components < 1 || components > 4) {
                return Fail(QImageStatus::Damaged, "JPEG has an unsupported number of components");
            }
            haveFrame = true;
        }
        if (marker == 0xDA) {  // start of scan: the entropy-coded data follows
            if (!haveFrame) return Fail(QImageStatus::Damaged, "JPEG scan before frame header");
            layout.scanStart = p + length;
            return {};
        }
        p += length;
    }
    return Fail(QImageStatus::Damaged, "JPEG header is truncated");
}

// libjpeg only warns about a file cut short and fills the missing rows with
// grey; a truncated photo must fail instead of becoming a half-grey copy.
// Inside entropy-coded data 0xFF is always followed by 0x00 or a restart
// marker, so an FF D9 after the first scan is the real end of the image.
bool JpegHasEndMarker(std::span<const std::uint8_t> b, std::size_t from) {
    // The search starts behind the first scan header because a thumbnail embedded in the metadata
    // before it can hold an FF D9 of its own. Testing i + 1 keeps the pair inside the bytes, also
    // for an empty range.
    for (std::size_t i = from; i + 1 < b.size(); ++i) {
        if (b[i] == 0xFF && b[i + 1] == 0xD9) return true;
    }
    return false;
}

// ---- what the decoders are handed ---------------------------------------
//
// libpng allocates a text, profile or Exif chunk's whole claimed length
// before it reads the chunk, and only warns when the length is over its own
// limit; OpenCV has libjpeg keep every APP1 segment in memory. Neither
// affects the pixels. So the decoders get a copy of the file without such
// parts, checked on the way: every length against the bytes left. What a
// decoder then allocates is the pixel buffer (capped by the header check)
// and working memory proportional to it.

// A chunk type is four ASCII letters; bit 5 of the first is clear for a
// critical chunk, one a decoder may not skip.
bool IsPngChunkType(const std::uint8_t* type) {
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t c = type[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    }
    return true;
}

// The signature, the critical chunks and the transparency table ("tRNS",
// which gives a palette or colour its alpha), up to and with "IEND". Every
// other ancillary chunk is left out: OpenCV reads neither gamma, colour
// profiles, text nor time.
QImageResult KeepPngPixelChunks(std::span<const std::uint8_t> b, std::vector<std::uint8_t>& kept) {
    static const char* const kCritical[] = {"IHDR", "PLTE", "IDAT", "IEND"};
    // ReadPngSize has been through these bytes, so the 8 of the signature exist. From here on p
    // stands on a chunk's length field at the top of each round.
    kept.assign(b.begin(), b.begin() + 8);
    std::size_t p = 8;
    while (p < b.size()) {
        // 12 bytes are a chunk without data: length, type and checksum. This test has to come
        // first so that b.size() - p - 12 below cannot wrap around.
        if (b.size() - p < 12) return Fail(QImageStatus::Damaged, "PNG chunk is truncated");
        const std::uint32_t length = Be32(&b[p]);
        const std::uint8_t* type = &b[p + 4];
        if (length > 0x7FFFFFFFu || length > b.size() - p - 12) {
            return Fail(QImageStatus::Damaged, "PNG chunk is longer than the file");
        }
        if (!IsPngChunkType(type)) return Fail(QImageStatus::Damaged, "PNG chunk type is invalid");
        const std::size_t end = p + 12 + length;
        const bool bCritical = (type[0] & 0x20) == 0;
        if (bCritical) {
            const bool bKnown = std::any_of(std::begin(kCritical), std::end(kCritical),
                                            [&](const char* name) { return std::memcmp(type, name, 4) == 0; });
            if (!bKnown) return Fail(QImageStatus::Damaged, "PNG has an unknown critical chunk");
        }
        // A chunk is copied whole with its checksum, so nothing has to be recomputed and the
        // decoder can still verify it.
        if (bCritical || std::memcmp(type, "tRNS", 4) == 0) kept.insert(kept.end(), b.begin() + p, b.begin() + end);
        if (std::memcmp(type, "IEND", 4) == 0) return {};
        p = end;
    }
    // No "IEND": the decoder says what it makes of the rest.
    return {};
}

// APP1 to APP13, APP15 and comments: Exif, XMP, colour profiles, vendor
// data. APP0 (JFIF) and APP14 (Adobe) stay, since libjpeg takes the colour
// space of the samples from them.
bool IsJpegMetadataMarker(std::uint8_t m) { return (m >= 0xE1 && m <= 0xED) || m == 0xEF || m == 0xFE; }

// The file without its metadata segments, wherever they stand (before the
// frame or between the scans of a progressive file). Stray bytes, fill
// bytes and the entropy-coded data are copied as they are, so the decoder
// sees the same image and the same damage.
QImageResult KeepJpegPixelSegments(std::span<const std::uint8_t> b, std::vector<std::uint8_t>& kept) {
    // Input bytes are copied once or dropped, so the copy cannot outgrow this reservation.
    kept.clear();
    kept.reserve(b.size());
    kept.insert(kept.end(), b.begin(), b.begin() + 2);  // SOI
    std::size_t p = 2;
    while (p < b.size()) {
        if (b[p] != 0xFF) {
            kept.push_back(b[p++]);
            continue;
        }
        // p stays on the first 0xFF while q looks for the marker byte. So fill bytes are kept or
        // dropped together with their segment, and a break leaves them for the copy after the
        // loop.
        std::size_t q = p;
        while (q < b.size() && b[q] == 0xFF) ++q;  // fill bytes
        if (q >= b.size()) break;
        const std::uint8_t marker = b[q];
        const bool bNoLength = marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9);
        if (bNoLength) {
            // In a scan FF 00 is a stuffed data byte and RSTn a restart.
            kept.insert(kept.end(), b.begin() + p, b.begin() + q + 1);
            p = q + 1;
            // Bytes behind the end marker, such as an appended second picture, do not reach the
            // decoder.
            if (marker == 0xD9) return {};  // EOI
            continue;
        }
        if (b.size() - q - 1 < 2) break;
        const std::size_t length = Be16(&b[q + 1]);
        if (length < 2 || length > b.size() - q - 1) return Fail(QImageStatus::Damaged, "JPEG segment is truncated");
        // The length field starts at q + 1 and counts itself. Example: q = 20 and length 16 put
        // the end at 37, where the next marker is due.
        const std::size_t end = q + 1 + length;
        // A scan header passes through here like other kept segments; the data behind it is then
        // copied by the branches above.
        if (!IsJpegMetadataMarker(marker)) kept.insert(kept.end(), b.begin() + p, b.begin() + end);
        p = end;
    }
    // Cut short: the decoder makes of the rest what it did before.
    kept.insert(kept.end(), b.begin() + p, b.end());
    return {};
}

// Where the parts of a GIF lie, found by walking its blocks. Only the
// header, the first image and the graphic control extension just before it
// are handed to giflib, so a file with thousands of frames or extension
// blocks costs no more memory than its first image. The control extension
// goes as its one block of four bytes: giflib keeps every further
// sub-block in memory, and reads the control from that block alone.
struct GifLayout {
    std::int64_t screenWidth = 0;
    std::int64_t screenHeight = 0;
    std::size_t headerEnd = 0;  // after the screen descriptor and global table
    std::size_t controlData = 0;  // the control's four bytes, 0 when there is none
    std::size_t imageStart = 0, imageEnd = 0;
    std::int64_t left = 0, top = 0, width = 0, height = 0;

    // A stored screen size of 0 is replaced by the extent of the first image: left 10 and width 90
    // give a canvas 100 wide.
    std::int64_t CanvasWidth() const { return screenWidth > 0 ? screenWidth : left + width; }
    std::int64_t CanvasHeight() const { return screenHeight > 0 ? screenHeight : top + height; }
};

bool SkipGifSubBlocks(std::span<const std::uint8_t> b, std::size_t& p) {
    // Each sub-block is a count byte and that many data bytes, and a count of 0 ends the chain: 02
    // AA BB 00 moves p by 4. On false p is left somewhere inside the chain, so the callers give up
    // there.
    for (;;) {
        if (p >= b.size()) return false;
        const std::size_t n = b[p++];
        if (n == 0) return true;
        if (n > b.size() - p) return false;
        p += n;
    }
}

std::size_t GifColorTableBytes(std::uint8_t flags) {
    // Bit 7 says whether a table follows, and the low three bits n give 2^(n + 1) entries of three
    // bytes: 0x80 means 2 entries or 6 bytes, 0xF7 means 256 entries or 768 bytes.
    return (flags & 0x80) ? 3 * (std::size_t{2} << (flags & 7)) : 0;
}

QImageResult ReadGifLayout(std::span<const std::uint8_t> b, GifLayout& layout) {
    // 13 bytes are the 6 of the stamp and the 7 of the screen descriptor, whose flags stand at
    // offset 10.
    if (b.size() < 13) return Fail(QImageStatus::Damaged, "GIF header is short");
    layout.screenWidth = Le16(&b[6]);
    layout.screenHeight = Le16(&b[8]);
    std::size_t p = 13 + GifColorTableBytes(b[10]);
    if (p > b.size()) return Fail(QImageStatus::Damaged, "GIF colour table is truncated");
    layout.headerEnd = p;
    while (p < b.size()) {
        const std::size_t start = p;
        const std::uint8_t kind = b[p++];
        if (kind == 0x21) {  // extension: label, then sub-blocks
            if (p >= b.size()) break;
            const std::uint8_t label = b[p++];
            const std::size_t firstBlock = p;
            if (!SkipGifSubBlocks(b, p)) break;
            // b[firstBlock] exists because the chain was walked to its end. A later control
            // extension replaces an earlier one, and one whose first block is not 4 bytes long
            // resets the offset to 0, so the last one before the image decides. Other extensions
            // leave it alone.
            if (label == GRAPHICS_EXT_FUNC_CODE) layout.controlData = b[firstBlock] == 4 ? firstBlock + 1 : 0;
        } else if (kind == 0x2C) {  // image descriptor
            if (b.size() - p < 9) break;
            layout.left = Le16(&b[p]);
            layout.top = Le16(&b[p + 2]);
            layout.width = Le16(&b[p + 4]);
            layout.height = Le16(&b[p + 6]);
            // The nine bytes hold position, size and flags, and a local colour table may follow.
            // The test below also catches a table that reaches past the end of the file.
            p += 9 + GifColorTableBytes(b[p + 8]);
            if (p >= b.size()) break;
            ++p;  // LZW minimum code size
            if (!SkipGifSubBlocks(b, p)) break;
            if (layout.width == 0 || layout.height == 0) return Fail(QImageStatus::Damaged, "GIF image size is 0");
            // The range runs from the 0x2C to the 0 that ends the data, local colour table
            // included, so DecodeGif can paste it into a new stream unchanged.
            layout.imageStart = start;
            layout.imageEnd = p;
            return {};
        } else if (kind == 0x3B) {
            return Fail(QImageStatus::Damaged, "GIF holds no image");
        } else {
            return Fail(QImageStatus::Damaged, "GIF block is unknown");
        }
    }
    return Fail(QImageStatus::Damaged, "GIF is truncated");
}

// ---- decoding -------------------------------------------------------------

QImageResult DecodeWithOpenCv(std::span<const std::uint8_t> bytes, QImageFormat format, std::int64_t width,
                              std::int64_t height, QBgraImage& pixels, QImageFileInfo& info) {
    // cv::Mat counts columns in an int, so the size must fit one before the cast.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return Fail(QImageStatus::TooLarge, "file too large");
    const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8U, const_cast<std::uint8_t*>(bytes.data()));
    // IMREAD_UNCHANGED keeps an alpha channel and 16-bit samples, which the default colour mode
    // would drop; the depth test and the channel switch below depend on seeing both.
    cv::Mat image = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    if (image.empty()) return Fail(QImageStatus::Damaged, "the decoder refused the file");
    // Our header check was made on these bytes; a decoder that disagrees
    // read something else than we checked.
    if (image.cols != width || image.rows != height) return Fail(QImageStatus::Damaged, "decoded size differs");
    if (image.depth() == CV_16U) {
        cv::Mat narrow;
        // Dividing by 257 maps the 16-bit range onto 8 bits with both ends exact: 65535 gives 255,
        // and 32896 gives 128.
        image.convertTo(narrow, CV_8U, 1.0 / 257.0);
        image = narrow;
    } else if (image.depth() != CV_8U) {
        return Fail(QImageStatus::Damaged, "unsupported sample type");
    }

    int code = -1;
    switch (image.channels()) {
        case 1:
            // The identity grey table marks the image as grey: EncodeWithOpenCv recognises it
            // through IsGreyColorTable and writes a single channel again.
            info.m_nBitDepth = 8;
            info.m_colorTable = MakeGreyColorTable();
            code = cv::COLOR_GRAY2BGRA;
            break;
        case 3:
            info.m_nBitDepth = 24;
            code = cv::COLOR_BGR2BGRA;
            break;
        case 4:
            // The pixels are BGRA already, so code stays -1 and they are copied instead of
            // converted.
            info.m_nBitDepth = 32;
            break;
        default:
            return Fail(QImageStatus::Damaged, "unsupported channel count");
    }
    pixels.m_nWidth = image.cols;
    pixels.m_nHeight = image.rows;
    pixels.m_bytes.assign(pixels.RowStep() * static_cast<std::size_t>(pixels.m_nHeight), 0);
    // target wraps m_bytes without owning it. No step is given, so OpenCV takes the rows to lie
    // width * 4 bytes apart, and RowStep() has to agree with that.
    cv::Mat target(image.rows, image.cols, CV_8UC4, pixels.m_bytes.data());
    if (code >= 0) {
        cv::cvtColor(image, target, code);
    } else {
        image.copyTo(target);
    }
    // Both calls write into target's buffer only while its size and type
    // already match; a reallocation would leave our buffer unfilled.
    if (target.data != pixels.m_bytes.data()) return Fail(QImageStatus::Damaged, "pixel conversion failed");
    info.m_nFormat = format;
    return {};
}

// The read position in a memory stream for ReadGifBytes. It borrows the bytes, which must outlive
// the giflib handle that reads them; pos stays at or below size.
struct GifReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<GifReader*>(gif->UserData);
    if (count <= 0) return 0;
    // Near the end fewer bytes than asked are handed out, down to 0, and giflib takes a short
    // count as a failed read.
    const std::size_t n = std::min(static_cast<std::size_t>(count), reader->size - reader->pos);
    std::memcpy(out, reader->data + reader->pos, n);
    reader->pos += n;
    return static_cast<int>(n);
}

// Lets each return in DecodeGif free the decoder and its saved images. The close error is dropped
// because by then the pixels are copied or the decode has failed anyway.
struct GifDecoderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

std::string GifError(int code) {
    // GifErrorString gives null for a code it does not know, and the bare number is reported then.
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "giflib error " + std::to_string(code);
}

QImageResult DecodeGif(std::span<const std::uint8_t> bytes, const GifLayout& layout, const QImageLimits& limits,
                       QBgraImage& pixels, QImageFileInfo& info) {
    // giflib allocates the image's own rectangle, which may exceed the canvas.
    if (QImageResult r = CheckSize(layout.width, layout.height, limits); !r) return r;

    // Builds a one-image GIF in memory: header and global table, an optional control extension,
    // the first image and the trailer. The offsets must come from ReadGifLayout on these same
    // bytes, which keeps them in range.
    std::vector<std::uint8_t> stream(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(layout.headerEnd));
    // Offset 0 lies in the file header, so it can stand for no control.
    if (layout.controlData > 0) {
        const std::uint8_t* control = bytes.data() + layout.controlData;
        // Introducer, label and block size come first, then the four bytes and a closing 0. The
        // extension has to stand before the image, because giflib attaches it to the image that
        // follows.
        stream.insert(stream.end(), {0x21, GRAPHICS_EXT_FUNC_CODE, 4});
        stream.insert(stream.end(), control, control + 4);
        stream.push_back(0);
    }
    stream.insert(stream.end(), bytes.begin() + static_cast<std::ptrdiff_t>(layout.imageStart),
                  bytes.begin() + static_cast<std::ptrdiff_t>(layout.imageEnd));
    // The trailer ends DGifSlurp's loop over the records; without it the read would run out of
    // bytes and fail.
    stream.push_back(0x3B);

    GifReader reader{stream.data(), stream.size(), 0};
    int error = 0;
    // stream and reader are declared before gif, so they are destroyed after it and giflib's
    // pointer to reader stays valid until the close.
    std::unique_ptr<GifFileType, GifDecoderCloser> gif(DGifOpen(&reader, ReadGifBytes, &error));
    if (!gif) return Fail(QImageStatus::Damaged, GifError(error));
    if (DGifSlurp(gif.get()) != GIF_OK) return Fail(QImageStatus::Damaged, GifError(gif->Error));
    if (gif->ImageCount < 1 || gif->SavedImages == nullptr) return Fail(QImageStatus::Damaged, "GIF holds no image");

    const SavedImage& image = gif->SavedImages[0];
    // The image's own colour table takes precedence over the global one.
    const ColorMapObject* map = image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    if (map == nullptr || map->ColorCount < 1 || map->Colors == nullptr) {
        return Fail(QImageStatus::Damaged, "GIF has no colour table");
    }
    const int colorCount = std::min(map->ColorCount, 256);
    info.m_colorTable.resize(static_cast<std::size_t>(colorCount));
    for (int i = 0; i < colorCount; ++i) {
        const GifColorType& c = map->Colors[i];
        info.m_colorTable[static_cast<std::size_t>(i)] = QPaletteEntry{c.Blue, c.Green, c.Red, 0};
    }
    int transparent = NO_TRANSPARENT_COLOR;
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif.get(), 0, &control) == GIF_OK) transparent = control.TransparentColor;
    // After this line transparent is either negative or a valid index into the colour table; an
    // index outside the table counts as none.
    if (transparent < 0 || transparent >= colorCount) transparent = NO_TRANSPARENT_COLOR;

    const std::int64_t canvasWidth = layout.CanvasWidth();
    const std::int64_t canvasHeight = layout.CanvasHeight();
    pixels.m_nWidth = static_cast<std::int32_t>(canvasWidth);
    pixels.m_nHeight = static_cast<std::int32_t>(canvasHeight);
    // DecodeImageBytes has checked the canvas against the limits before this call, which bounds
    // this allocation.
    pixels.m_bytes.resize(pixels.RowStep() * static_cast<std::size_t>(canvasHeight));

    auto put = [&](std::uint8_t* out, int index) {
        if (index >= 0 && index < colorCount) {
            const QPaletteEntry& e = info.m_colorTable[static_cast<std::size_t>(index)];
            out[0] = e.m_nBlue;
            out[1] = e.m_nGreen;
            out[2] = e.m_nRed;
            out[3] = index == transparent ? 0 : 255;
        } else {  // an index beyond the table: opaque black
            out[0] = out[1] = out[2] = 0;
            out[3] = 255;
        }
    };
    // The canvas outside the first image is transparent when the file has a
    // transparent entry, else the screen's background colour.
    const int background = transparent >= 0 ? transparent : gif->SBackGroundColor;
    std::uint8_t fill[4];
    // The fill pixel is worked out once through put, so a background index beyond the table
    // becomes opaque black as well.
    put(fill, background);
    for (std::size_t i = 0; i < pixels.m_bytes.size(); i += 4) std::memcpy(&pixels.m_bytes[i], fill, 4);

    const int frameWidth = image.ImageDesc.Width;
    const int frameHeight = image.ImageDesc.Height;
    // The row offsets below are computed from these sizes, so they must be the ones CheckSize was
    // given, and the index buffer must exist.
    if (image.RasterBits == nullptr || frameWidth != layout.width || frameHeight != layout.height) {
        return Fail(QImageStatus::Damaged, "GIF image differs from its descriptor");
    }
    // DGifSlurp has put interlaced rows in order already, so row y of the buffer is row y of the
    // picture.
    for (int y = 0; y < frameHeight; ++y) {
        // The image may reach over the canvas edge and is clipped there. With a canvas 100 high,
        // top 90 and 20 rows, rows 0 to 9 are drawn, and row 10 gives cy = 100 and ends the loop.
        const std::int64_t cy = layout.top + y;
        if (cy >= canvasHeight) break;
        const GifByteType* row = image.RasterBits + static_cast<std::size_t>(y) * static_cast<std::size_t>(frameWidth);
        std::uint8_t* out = pixels.Row(static_cast<std::int32_t>(cy));
        for (int x = 0; x < frameWidth; ++x) {
            const std::int64_t cx = layout.left + x;
            if (cx >= canvasWidth) break;
            put(out + cx * 4, row[x]);
        }
    }
    info.m_nFormat = QImageFormat::Gif;
    info.m_nBitDepth = 8;
    info.m_nTransparentIndex = transparent;
    return {};
}

// ---- encoding -------------------------------------------------------------

bool ImageHasTransparency(const QBgraImage& pixels) {
    // Index 3 is the alpha byte of the first pixel. A GIF pixel is either see-through or opaque,
    // so 128 splits the range here, in MapToColorTable and in EncodeGif alike.
    for (std::size_t i = 3; i < pixels.m_bytes.size(); i += 4) {
        if (pixels.m_bytes[i] < 128) return true;
    }
    return false;
}

// Each pixel takes the nearest entry of the table (squared distance in RGB);
// pixels with alpha below 128 take the transparent entry when there is one,
// and no opaque pixel takes it.
void MapToColorTable(const QBgraImage& pixels, std::span<const QPaletteEntry> table, int transparent,
                     std::vector<GifByteType>& indices) {
    indices.resize(static_cast<std::size_t>(pixels.m_nWidth) * static_cast<std::size_t>(pixels.m_nHeight));
    // A pixel's colour fills 24 bits, so this start value matches none and the first opaque pixel
    // is looked up.
    std::uint32_t lastColor = 0xFFFFFFFF;
    GifByteType lastIndex = 0;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::uint8_t* p = &pixels.m_bytes[i * 4];
        if (transparent >= 0 && p[3] < 128) {
            indices[i] = static_cast<GifByteType>(transparent);
            continue;
        }
        const std::uint32_t color = p[0] | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
        // Neighbouring pixels often share a colour, so the last search result is reused until the
        // colour changes. Transparent pixels were dealt with above and leave the remembered colour
        // alone.
        if (color != lastColor) {
            int best = -1;
            int bestDistance = INT_MAX;
            for (std::size_t k = 0; k < table.size(); ++k) {
                if (static_cast<int>(k) == transparent) continue;
                const int db = int{table[k].m_nBlue} - p[0];
                const int dg = int{table[k].m_nGreen} - p[1];
                const int dr = int{table[k].m_nRed} - p[2];
                const int distance = db * db + dg * dg + dr * dr;
                // The strict comparison keeps the first of several equally near entries: for blue
                // 10 between entries of blue 0 and blue 20, both at distance 100, the lower index
                // wins.
                if (distance < bestDistance) {
                    bestDistance = distance;
                    best = static_cast<int>(k);
                    if (distance == 0) break;
                }
            }
            lastColor = color;
            lastIndex = static_cast<GifByteType>(best >= 0 ? best : 0);
        }
        indices[i] = lastIndex;
    }
}

// The output hook for giflib. UserData is the vector given to EGifOpen, and a returned count other
// than the one asked is taken as a write error.
int WriteGifBytes(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    if (count <= 0) return 0;
    out->insert(out->end(), data, data + count);
    return count;
}

// Serves the early returns of EncodeGif. On the normal way out the handle is released and closed
// by hand, because there the result of the close matters.
struct GifEncoderCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

struct GifMapFree {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

QImageResult EncodeGif(const QBgraImage& pixels, const QImageFileInfo& info, std::vector<std::uint8_t>& out) {
    if (pixels.m_nWidth > 65535 || pixels.m_nHeight > 65535) {
        return Fail(QImageStatus::TooLarge, "a GIF holds at most 65535 pixels a side");
    }
    const std::size_t count = static_cast<std::size_t>(pixels.m_nWidth) * static_cast<std::size_t>(pixels.m_nHeight);
    std::vector<GifByteType> indices;
    std::vector<GifColorType> colors;
    int transparent = NO_TRANSPARENT_COLOR;

    // Two ways lead to the indices: an 8-bit image with a colour table keeps that table, its order
    // and its transparent entry, while other images get a table quantized from their pixels.
    if (info.m_nBitDepth == 8 && !info.m_colorTable.empty()) {
        const std::size_t size = std::min<std::size_t>(info.m_colorTable.size(), 256);
        const std::span<const QPaletteEntry> table(info.m_colorTable.data(), size);
        // The table was cut to 256 entries, the most a byte can index, so the transparent index is
        // tested against the cut size.
        if (info.m_nTransparentIndex >= 0 && static_cast<std::size_t>(info.m_nTransparentIndex) < size) {
            transparent = info.m_nTransparentIndex;
        }
        MapToColorTable(pixels, table, transparent, indices);
        for (const QPaletteEntry& e : table) colors.push_back(GifColorType{e.m_nRed, e.m_nGreen, e.m_nBlue});
    } else {
        // Alpha counts for 32-bit images alone; a 24-bit one spends no table entry on
        // transparency.
        const bool needTransparent = info.m_nBitDepth == 32 && ImageHasTransparency(pixels);
        std::vector<GifByteType> red(count), green(count), blue(count);
        for (std::size_t i = 0; i < count; ++i) {
            blue[i] = pixels.m_bytes[i * 4];
            green[i] = pixels.m_bytes[i * 4 + 1];
            red[i] = pixels.m_bytes[i * 4 + 2];
        }
        // One of the 256 entries is held back for transparency when it is needed.
        const int wanted = needTransparent ? 255 : 256;
        int made = wanted;
        GifColorType quantized[256] = {};
        indices.resize(count);
        if (GifQuantizeBuffer(static_cast<unsigned>(pixels.m_nWidth), static_cast<unsigned>(pixels.m_nHeight), &made,
                              red.data(), green.data(), blue.data(), indices.data(), quantized) != GIF_OK) {
            return Fail(QImageStatus::EncodeFailed, "colour quantization failed");
        }
        // The library writes back how many colours it made, which can be fewer than asked. The
        // clamp keeps the copy below inside quantized and, with transparency, the extra index at
        // 255 or less.
        made = std::clamp(made, 1, wanted);
        colors.assign(quantized, quantized + made);
        if (needTransparent) {
            // The transparent entry goes right behind the colours, so its index equals made.
            // Example: 10 colours give index 10 and 11 entries, which are padded to 16 below.
            transparent = made;
            colors.push_back(GifColorType{0, 0, 0});
            for (std::size_t i = 0; i < count; ++i) {
                // Replaces the index chosen by the quantizer, which was given no alpha.
                if (pixels.m_bytes[i * 4 + 3] < 128) indices[i] = static_cast<GifByteType>(transparent);
            }
        }
    }

    // A GIF colour table has a power-of-two size of at least 2.
    int mapSize = 2;
    while (mapSize < static_cast<int>(colors.size())) mapSize *= 2;
    // Padding goes at the end, so the indices stay right. GifMakeMapObject returns null for a
    // count that is not a power of two.
    colors.resize(static_cast<std::size_t>(mapSize), GifColorType{0, 0, 0});
    std::unique_ptr<ColorMapObject, GifMapFree> map(GifMakeMapObject(mapSize, colors.data()));
    if (!map) return Fail(QImageStatus::OutOfMemory, "colour table allocation failed");

    out.clear();
    int error = 0;
    std::unique_ptr<GifFileType, GifEncoderCloser> gif(EGifOpen(&out, WriteGifBytes, &error));
    if (!gif) return Fail(QImageStatus::EncodeFailed, GifError(error));
    // The control extension belongs to version 89a, and the version stamp is written together with
    // the screen descriptor, so this call has to come first.
    if (transparent >= 0) EGifSetGifVersion(gif.get(), true);
    bool ok = EGifPutScreenDesc(gif.get(), pixels.m_nWidth, pixels.m_nHeight, map->BitsPerPixel, 0, map.get()) ==
              GIF_OK;
    if (ok && transparent >= 0) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSAL_UNSPECIFIED;
        control.UserInputFlag = false;
        control.DelayTime = 0;
        control.TransparentColor = transparent;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) == GIF_OK;
    }
    // No local colour table is passed, so the image uses the global one written with the screen
    // descriptor.
    ok = ok && EGifPutImageDesc(gif.get(), 0, 0, pixels.m_nWidth, pixels.m_nHeight, false, nullptr) == GIF_OK;
    for (std::int32_t y = 0; ok && y < pixels.m_nHeight; ++y) {
        GifByteType* row = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.m_nWidth);
        ok = EGifPutLine(gif.get(), row, pixels.m_nWidth) == GIF_OK;
    }
    if (!ok) {
        // The text has to be fetched here, while the handle is open; the closer frees it on
        // return.
        const std::string detail = GifError(gif->Error);
        out.clear();
        return Fail(QImageStatus::EncodeFailed, detail);
    }
    // Closing writes the trailer and frees the encoder whatever the outcome.
    const int closed = EGifCloseFile(gif.release(), &error);
    if (closed != GIF_OK) {
        out.clear();
        return Fail(QImageStatus::EncodeFailed, GifError(error));
    }
    return {};
}

QImageResult EncodeWithOpenCv(QImageFormat format, const QBgraImage& pixels, const QImageFileInfo& info,
                              std::vector<std::uint8_t>& out) {
    const cv::Mat source(pixels.m_nHeight, pixels.m_nWidth, CV_8UC4, const_cast<std::uint8_t*>(pixels.m_bytes.data()));
    // Grey needs both the 8-bit depth and the identity table. The weights of the grey conversion
    // add up to 1, so a pixel with B = G = R = 77 comes out as 77.
    const bool grey = info.m_nBitDepth == 8 && IsGreyColorTable(info.m_colorTable);
    // JPEG keeps this value unless the image is grey; its alpha byte is then dropped, not blended.
    int channels = 3;
    if (grey) {
        channels = 1;
    } else if (format == QImageFormat::Png) {
        // A colour palette image is written as full-colour pixels, so a transparent index needs
        // the alpha channel to survive.
        if (info.m_nBitDepth == 32 || (info.m_nBitDepth == 8 && info.m_nTransparentIndex >= 0)) channels = 4;
    } else if (format == QImageFormat::Bmp) {
        if (info.m_nBitDepth == 32) channels = 4;
    }
    cv::Mat image;
    if (channels == 1) {
        cv::cvtColor(source, image, cv::COLOR_BGRA2GRAY);
    } else if (channels == 3) {
        cv::cvtColor(source, image, cv::COLOR_BGRA2BGR);
    } else {
        image = source;
    }
    std::vector<int> params;
    const char* extension = ".bmp";
    if (format == QImageFormat::Jpeg) {
        extension = ".jpg";
        params = {cv::IMWRITE_JPEG_QUALITY, 90};
    } else if (format == QImageFormat::Png) {
        extension = ".png";
        params = {cv::IMWRITE_PNG_COMPRESSION, 6};
    }
    out.clear();
    // imencode picks the encoder by the extension text, although no file is involved.
    if (!cv::imencode(extension, image, out, params) || out.empty()) {
        out.clear();
        return Fail(QImageStatus::EncodeFailed, "the encoder refused the image");
    }
    return {};
}

// ---- files ----------------------------------------------------------------

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so pointer and rest move on by what was taken. A
        // signal that arrives before the first byte gives EINTR, and the same piece is tried
        // again.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes through a new file beside the target, then renames it into place.
// The temporary is created with 0666 so the kernel applies the umask, as
// for any file the user makes (giflib's own file opener would give 0600).
QImageResult WriteFileReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    static std::atomic<unsigned> s_serial{0};
    // The temporary has to lie in the target's folder, because rename does not work across file
    // systems. A bare file name has no parent, so "." stands in for it.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::random_device random;
    std::filesystem::path tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Process id, serial and random number keep the names of processes and threads apart:
        // photo.png may become .photo.png.tmp1234-0-5678.
        tempPath = folder / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()) + "-" +
                             std::to_string(s_serial++) + "-" + std::to_string(random()));
        // O_EXCL makes open fail when the name exists, so another file is not overwritten. That
        // case gets a new name in the next round; a different error ends the attempt at once.
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return Fail(QImageStatus::WriteFailed, ErrnoText("cannot create file"));
    }
    if (fd < 0) return Fail(QImageStatus::WriteFailed, "cannot create a temporary file");
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    std::string detail = ok ? std::string() : ErrnoText("write failed");
    // The descriptor is closed even after a failed write. close can report a late write error, but
    // it replaces detail just when the write succeeded, so the first cause is kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        detail = ErrnoText("close failed");
    }
    // rename swaps the target in one step, so a reader sees either the old file or the whole new
    // one. On failure the old file stays and the temporary is removed.
    if (ok && ::rename(tempPath.c_str(), path.c_str()) != 0) {
        ok = false;
        detail = ErrnoText("cannot replace file");
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return Fail(QImageStatus::WriteFailed, detail);
    }
    return {};
}

bool AsciiLowerEquals(const std::string& text, const char* lower) {
    // lower must be in small letters already. Folding covers A to Z whatever the locale, and other
    // bytes have to match exactly.
    if (text.size() != std::strlen(lower)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<QPaletteEntry> MakeGreyColorTable() {
    std::vector<QPaletteEntry> table(256);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        table[static_cast<std::size_t>(i)] = QPaletteEntry{v, v, v, 0};
    }
    return table;
}

bool IsGreyColorTable(std::span<const QPaletteEntry> table) {
    // Entry i must hold i in all three colours. A shorter or reversed grey ramp does not count,
    // because there an index differs from its grey value. The fourth byte is not looked at.
    if (table.size() != 256) return false;
    for (std::size_t i = 0; i < 256; ++i) {
        const QPaletteEntry& e = table[i];
        if (e.m_nBlue != i || e.m_nGreen != i || e.m_nRed != i) return false;
    }
    return true;
}

QImageFormat SniffImageFormat(std::span<const std::uint8_t> b) {
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Each test checks the size before the bytes, so empty or short input falls through to None.
    if (b.size() >= 8 && std::memcmp(b.data(), png, 8) == 0) return QImageFormat::Png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return QImageFormat::Jpeg;
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return QImageFormat::Bmp;
    if (b.size() >= 6 && (std::memcmp(b.data(), GIF87_STAMP, 6) == 0 || std::memcmp(b.data(), GIF89_STAMP, 6) == 0)) {
        return QImageFormat::Gif;
    }
    return QImageFormat::None;
}

QImageFormat ImageFormatFromExtension(const std::filesystem::path& path) {
    // Serves writing, where there is no content to sniff yet. extension() keeps the dot and yields
    // nothing for a file named just ".png", which then gives None.
    const std::string ext = path.extension().string();
    for (const char* e : {".jpg", ".jpeg", ".jpe", ".jfif"}) {
        if (AsciiLowerEquals(ext, e)) return QImageFormat::Jpeg;
    }
    if (AsciiLowerEquals(ext, ".png")) return QImageFormat::Png;
    if (AsciiLowerEquals(ext, ".bmp") || AsciiLowerEquals(ext, ".dib")) return QImageFormat::Bmp;
    if (AsciiLowerEquals(ext, ".gif")) return QImageFormat::Gif;
    return QImageFormat::None;
}

QImageResult ReadImageHeaderSize(std::span<const std::uint8_t> bytes, QImageFormat& format, std::int64_t& width,
                                 std::int64_t& height) {
    // width and height are nonzero on success and 0 on failure, while format keeps what was
    // sniffed even when the header is damaged. For a GIF the size is that of the canvas, and the
    // blocks are walked to the end of the first image.
    width = 0;
    height = 0;
    format = SniffImageFormat(bytes);
    QImageResult result;
    switch (format) {
        case QImageFormat::Png:
            result = ReadPngSize(bytes, width, height);
            break;
        case QImageFormat::Bmp:
            result = ReadBmpSize(bytes, width, height);
            break;
        case QImageFormat::Jpeg: {
            JpegLayout layout;
            result = ReadJpegLayout(bytes, layout);
            width = layout.width;
            height = layout.height;
            break;
        }
        case QImageFormat::Gif: {
            GifLayout layout;
            result = ReadGifLayout(bytes, layout);
            if (result) {
                width = layout.CanvasWidth();
                height = layout.CanvasHeight();
            }
            break;
        }
        case QImageFormat::None:
            return Fail(QImageStatus::UnknownFormat, "not a JPEG, PNG, BMP or GIF file");
    }
    if (result && (width <= 0 || height <= 0)) result = Fail(QImageStatus::Damaged, "image size is 0");
    if (!result) width = height = 0;
    return result;
}

QImageResult DecodeImageBytes(std::span<const std::uint8_t> bytes, QBgraImage& pixels, QImageFileInfo& info,
                              const QImageLimits& limits) {
    // The outputs are emptied at the start and again on failure, since a decoder may have filled
    // parts of them before it failed. So bytes must not be a view into pixels.
    pixels.Clear();
    info.Clear();
    QImageResult result = Guarded(QImageStatus::Damaged, [&]() -> QImageResult {
        // The checks go from cheap to costly: file size, header, pixel limits, and then the
        // decoder, which allocates for the whole picture.
        if (static_cast<std::uint64_t>(bytes.size()) > static_cast<std::uint64_t>(limits.m_nMaxFileBytes)) {
            return Fail(QImageStatus::TooLarge, "file too large");
        }
        QImageFormat format = QImageFormat::None;
        std::int64_t width = 0, height = 0;
        if (QImageResult r = ReadImageHeaderSize(bytes, format, width, height); !r) return r;
        if (QImageResult r = CheckSize(width, height, limits); !r) return r;
        if (format == QImageFormat::Gif) {
            // The header reader gave back sizes alone, so the blocks are walked again for the
            // offsets DecodeGif needs.
            GifLayout layout;
            if (QImageResult r = ReadGifLayout(bytes, layout); !r) return r;
            return DecodeGif(bytes, layout, limits, pixels, info);
        }
        // A BMP is handed over as it is: its decoder allocates a palette of
        // at most 256 entries and buffers of one row.
        if (format == QImageFormat::Bmp) return DecodeWithOpenCv(bytes, format, width, height, pixels, info);
        std::vector<std::uint8_t> kept;
        if (format == QImageFormat::Jpeg) {
            JpegLayout layout;
            if (QImageResult r = ReadJpegLayout(bytes, layout); !r) return r;
            // This has to look at bytes and not at kept, because scanStart counts from the start
            // of the original.
            if (!JpegHasEndMarker(bytes, layout.scanStart)) return Fail(QImageStatus::Damaged, "JPEG is truncated");
            if (QImageResult r = KeepJpegPixelSegments(bytes, kept); !r) return r;
        } else {
            if (QImageResult r = KeepPngPixelChunks(bytes, kept); !r) return r;
        }
        return DecodeWithOpenCv(kept, format, width, height, pixels, info);
    });
    if (!result) {
        pixels.Clear();
        info.Clear();
    }
    return result;
}

QImageResult DecodeImageFile(const std::filesystem::path& path, QBgraImage& pixels, QImageFileInfo& info,
                             const QImageLimits& limits) {
    pixels.Clear();
    info.Clear();
    // O_NONBLOCK keeps open from hanging on a named pipe that has no writer; the regular-file test
    // below then turns such a path away.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(QImageStatus::OpenFailed, ErrnoText("cannot open file"));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(QImageStatus::OpenFailed, "not a regular file");
    }
    // Refused before the buffer is allocated; DecodeImageBytes repeats the test for callers that
    // bring their own bytes.
    if (st.st_size > limits.m_nMaxFileBytes) {
        ::close(fd);
        return Fail(QImageStatus::TooLarge, "file too large");
    }
    std::vector<std::uint8_t> bytes;
    // Guarded turns a failed allocation into a result, so control still reaches the close below
    // and the descriptor does not leak.
    QImageResult read = Guarded(QImageStatus::OpenFailed, [&]() -> QImageResult {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Fail(QImageStatus::OpenFailed, ErrnoText("read failed"));
            if (n == 0) break;  // the file shrank while we read: decode what is there
            got += static_cast<std::size_t>(n);
        }
        // Cuts off what was not filled. An empty file goes on with no bytes and comes back as
        // UnknownFormat.
        bytes.resize(got);
        return {};
    });
    ::close(fd);
    if (!read) return read;
    return DecodeImageBytes(bytes, pixels, info, limits);
}

QImageResult EncodeImageBytes(QImageFormat format, const QBgraImage& pixels, const QImageFileInfo& info,
                              std::vector<std::uint8_t>& out) {
    out.clear();
    // The encoders index m_bytes by width and height without further tests, so the buffer must
    // have exactly that size.
    if (pixels.IsEmpty() || pixels.m_bytes.size() != pixels.RowStep() * static_cast<std::size_t>(pixels.m_nHeight)) {
        return Fail(QImageStatus::BadArgument, "no pixels to encode");
    }
    QImageResult result = Guarded(QImageStatus::EncodeFailed, [&]() -> QImageResult {
        switch (format) {
            case QImageFormat::Gif:
                return EncodeGif(pixels, info, out);
            case QImageFormat::Jpeg:
            case QImageFormat::Png:
            case QImageFormat::Bmp:
                return EncodeWithOpenCv(format, pixels, info, out);
            case QImageFormat::None:
                break;
        }
        return Fail(QImageStatus::UnknownFormat, "no encoder for this format");
    });
    if (!result) out.clear();
    return result;
}

QImageResult EncodeImageFile(const std::filesystem::path& path, const QBgraImage& pixels, const QImageFileInfo& info) {
    const QImageFormat format = ImageFormatFromExtension(path);
    if (format == QImageFormat::None) return Fail(QImageStatus::UnknownFormat, "no encoder for this extension");
    std::vector<std::uint8_t> bytes;
    // The whole file is encoded in memory first, so a failed encoding leaves an existing target
    // untouched.
    if (QImageResult r = EncodeImageBytes(format, pixels, info, bytes); !r) return r;
    return Guarded(QImageStatus::WriteFailed, [&] { return WriteFileReplacing(path, bytes); });
}

QImageResult ResizeBgraImage(const QBgraImage& source, std::int32_t width, std::int32_t height, int interpolation,
                             QBgraImage& target, const QImageLimits& limits) {
    if (source.IsEmpty() || source.m_bytes.size() != source.RowStep() * static_cast<std::size_t>(source.m_nHeight)) {
        return Fail(QImageStatus::BadArgument, "no pixels to resize");
    }
    if (width <= 0 || height <= 0) return Fail(QImageStatus::BadArgument, "size must be above 0");
    // The number goes to cv::resize as it is, so the constants of this range have to carry
    // OpenCV's own values.
    if (interpolation < QIMG_INTER_NEAREST || interpolation > QIMG_INTER_LANCZOS4) {
        return Fail(QImageStatus::BadArgument, "unknown interpolation");
    }
    if (QImageResult r = CheckSize(width, height, limits); !r) return r;
    return Guarded(QImageStatus::ResizeFailed, [&]() -> QImageResult {
        // The result is built apart and moved over at the end, so a failure leaves target as it
        // was, and source and target may be the same image.
        QBgraImage scaled;
        scaled.m_nWidth = width;
        scaled.m_nHeight = height;
        scaled.m_bytes.resize(scaled.RowStep() * static_cast<std::size_t>(height));
        const cv::Mat from(source.m_nHeight, source.m_nWidth, CV_8UC4, const_cast<std::uint8_t*>(source.m_bytes.data()));
        cv::Mat to(height, width, CV_8UC4, scaled.m_bytes.data());
        cv::resize(from, to, cv::Size(width, height), 0, 0, interpolation);
        // cv::resize allocates anew when the destination does not fit in size or type; the pixels
        // would then lie outside scaled.
        if (to.data != scaled.m_bytes.data()) return Fail(QImageStatus::ResizeFailed, "resize failed");
        target = std::move(scaled);
        return {};
    });
}

}  // namespace zelk
