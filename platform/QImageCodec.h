#pragma once
// Decoding, encoding and resizing of image files: JPEG, PNG and BMP through
// OpenCV's imgcodecs, GIF through giflib, resizing through cv::resize.
//
// Pixels cross this interface as one plain buffer of 8-bit blue, green, red
// and alpha samples (QBgraImage), so no OpenCV or giflib type leaks out.
//
// Untrusted files are read defensively. A file is read whole into memory
// (at most QImageLimits::m_nMaxFileBytes) and its format is told by its
// first bytes, never by its name. Before any decoder runs, our own header
// reader takes the width and height from exactly the bytes the decoder will
// see (the PNG IHDR chunk, the BMP info header, the JPEG frame header, the
// GIF screen and image descriptors) and refuses the file when either side
// exceeds m_nMaxDimension or the pixel count exceeds m_nMaxPixels. OpenCV's
// own guard (OPENCV_IO_MAX_IMAGE_PIXELS) is not relied on: it is read from
// the environment once per process, defaults to 2^30 pixels and cannot be
// set per call. A format that our header reader does not know is never
// handed to a decoder.
//
// Nor may a file's metadata make a decoder allocate: a PNG is handed over
// with only its critical chunks and its transparency table, a JPEG without
// its APP1 to APP13, APP15 and comment segments, and every chunk or segment
// length is checked against the bytes left first (a length beyond them is
// damage). A GIF is handed over as its header, its first image and the
// four bytes of that image's control extension only. What decoding allocates is then the pixel
// buffer, capped as above, and working memory in proportion to it.
//
// Nothing here throws: OpenCV exceptions, giflib errors and failed
// allocations come back as a failed QImageResult.
//
// giflib's colour quantizer keeps global state: use these functions from
// one thread at a time (the program uses them on the user-interface thread).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zelk {

enum class QImageFormat { None, Jpeg, Png, Bmp, Gif };

enum class QImageStatus {
    Ok,
    OpenFailed,     // the file is missing, not a regular file or unreadable
    UnknownFormat,  // not JPEG, PNG, BMP or GIF (by content or, to write, by extension)
    Damaged,        // header or data broken, truncated, or refused by the decoder
    TooLarge,       // over the file size, side or pixel limits
    BadArgument,    // a size of 0 or less, an unknown interpolation, empty pixels
    EncodeFailed,   // the encoder refused the pixels
    ResizeFailed,   // the scaler failed
    WriteFailed,    // the file could not be written
    OutOfMemory,
};

struct QImageResult {
    QImageStatus m_nStatus = QImageStatus::Ok;
    std::string m_strDetail;  // what the library said, for logs; may be empty

    bool IsOk() const { return m_nStatus == QImageStatus::Ok; }
    explicit operator bool() const { return IsOk(); }
};

// Bounds on what a decode or resize may allocate.
struct QImageLimits {
    std::int64_t m_nMaxDimension = 65536;                     // width and height each
    std::int64_t m_nMaxPixels = std::int64_t{1} << 27;        // width x height (512 MiB as BGRA)
    std::int64_t m_nMaxFileBytes = std::int64_t{256} << 20;   // bytes of an encoded file
};

// 8-bit pixels, four samples each (blue, green, red, alpha), rows from the
// top, packed with no padding: the row step is always width x 4.
struct QBgraImage {
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::vector<std::uint8_t> m_bytes;

    bool IsEmpty() const { return m_nWidth <= 0 || m_nHeight <= 0 || m_bytes.empty(); }
    std::size_t RowStep() const { return static_cast<std::size_t>(m_nWidth) * 4; }
    std::uint8_t* Row(std::int32_t y) { return m_bytes.data() + RowStep() * static_cast<std::size_t>(y); }
    const std::uint8_t* Row(std::int32_t y) const {
        return m_bytes.data() + RowStep() * static_cast<std::size_t>(y);
    }
    void Clear() {
        m_nWidth = 0;
        m_nHeight = 0;
        m_bytes.clear();
        m_bytes.shrink_to_fit();
    }
};

// One colour table entry, laid out as a Windows RGBQUAD.
struct QPaletteEntry {
    std::uint8_t m_nBlue = 0;
    std::uint8_t m_nGreen = 0;
    std::uint8_t m_nRed = 0;
    std::uint8_t m_nReserved = 0;

    bool operator==(const QPaletteEntry&) const = default;
};

// What a file held beyond its pixels, and what an encoder needs to write an
// image back the same way.
struct QImageFileInfo {
    QImageFormat m_nFormat = QImageFormat::None;
    // Bits per pixel as loaded: 8 for a GIF (palette) or a grey image, 24 for
    // colour without alpha, 32 for colour with alpha. Files of other depths
    // (1, 4, 16 bits, 16-bit samples) are converted by the decoder into one
    // of these.
    std::int32_t m_nBitDepth = 0;
    // For 8 bits: 1 to 256 entries (a GIF's own table; the grey ramp of 256
    // entries for a grey image). Empty otherwise.
    std::vector<QPaletteEntry> m_colorTable;
    // The GIF's transparent entry, -1 when none. Its pixels load with alpha 0.
    std::int32_t m_nTransparentIndex = -1;

    void Clear() { *this = QImageFileInfo{}; }
};

// The 256-entry grey ramp that marks an 8-bit grey image.
std::vector<QPaletteEntry> MakeGreyColorTable();
bool IsGreyColorTable(std::span<const QPaletteEntry> table);

// The format that a file's first bytes announce; None when unknown.
QImageFormat SniffImageFormat(std::span<const std::uint8_t> bytes);

// The format that a path's extension names (case-insensitive): ".jpg",
// ".jpeg", ".jpe", ".jfif"; ".png"; ".bmp", ".dib"; ".gif". None otherwise.
QImageFormat ImageFormatFromExtension(const std::filesystem::path& path);

// Width and height from the header of an encoded image, without decoding.
// Damaged when the header is short or inconsistent, or gives a side of 0;
// UnknownFormat when the bytes are none of the four formats. For GIF the
// size is the canvas: the logical screen, or the first image's extent when
// the screen is given as 0.
QImageResult ReadImageHeaderSize(std::span<const std::uint8_t> bytes, QImageFormat& format,
                                 std::int64_t& width, std::int64_t& height);

// Decodes an image held in memory; for a GIF its first image. On failure
// pixels and info are cleared.
QImageResult DecodeImageBytes(std::span<const std::uint8_t> bytes, QBgraImage& pixels,
                              QImageFileInfo& info, const QImageLimits& limits = {});

// Reads and decodes a file. A FIFO or device is refused without blocking.
QImageResult DecodeImageFile(const std::filesystem::path& path, QBgraImage& pixels, QImageFileInfo& info,
                             const QImageLimits& limits = {});

// Encodes the pixels in the given format; info says how:
// - GIF: with an 8-bit info that has a colour table, each pixel takes the
//   nearest entry of that table (pixels with alpha below 128 take the
//   transparent entry when info has one); otherwise the colours are
//   quantized to at most 256 entries (255 and a transparent entry when a
//   32-bit image has pixels with alpha below 128).
// - JPEG: grey for an 8-bit grey table, else 24-bit colour (alpha dropped).
// - PNG: grey for an 8-bit grey table; 32-bit with alpha for a 32-bit info
//   or an 8-bit one with a transparent entry; else 24-bit colour.
// - BMP: grey for an 8-bit grey table, 32-bit for a 32-bit info, else 24-bit.
// OpenCV's encoders write no colour tables, so an 8-bit palette image saved
// as JPEG, PNG or BMP is written in colour.
QImageResult EncodeImageBytes(QImageFormat format, const QBgraImage& pixels, const QImageFileInfo& info,
                              std::vector<std::uint8_t>& out);

// Encodes in the format of the path's extension and writes the file through
// a temporary file beside it, renamed into place, so a failure leaves any
// earlier file untouched. The file is created with mode 0666 less the
// process's umask, as any file the user makes.
QImageResult EncodeImageFile(const std::filesystem::path& path, const QBgraImage& pixels,
                             const QImageFileInfo& info);

// Interpolation codes, numerically those of OpenCV (cvResize and cv::resize).
constexpr int QIMG_INTER_NEAREST = 0;
constexpr int QIMG_INTER_LINEAR = 1;
constexpr int QIMG_INTER_CUBIC = 2;
constexpr int QIMG_INTER_AREA = 3;
constexpr int QIMG_INTER_LANCZOS4 = 4;

// Scales source into target (replaced) at width x height. BadArgument for
// an empty source, a side of 0 or less or an unknown interpolation code;
// TooLarge when the new size exceeds the limits. target is untouched on
// failure; it may be the source itself.
QImageResult ResizeBgraImage(const QBgraImage& source, std::int32_t width, std::int32_t height, int interpolation,
                             QBgraImage& target, const QImageLimits& limits = {});

}  // namespace zelk
