#pragma once
// QImageFile holds one image file in memory as 8-bit pixels with four
// samples each (blue, green, red, alpha; rows from the top), scales it, and
// writes it back in the format that a file name's extension names, with the
// bit depth and, for 8-bit images, the colour table of the file it came
// from. The link tokens use it to make the reduced copies of images that a
// template asks for; the image preview of the frame layer reads its pixels
// to draw them (drawing belongs to the frame layer, not here).
//
// Decoding and encoding go through platform/QImageCodec: JPEG, PNG, BMP and
// GIF, told apart by content when read and by extension when written.
// Damaged or oversized files fail to load; nothing here throws.
//
// User-interface thread only.

#include <cstdint>
#include <string_view>

#include "platform/QImageCodec.h"

namespace zelk {

// Largest width and height that Load accepts and that Resize may produce.
constexpr std::int32_t QIMAGE_MAX_WIDTH = 65536;
constexpr std::int32_t QIMAGE_MAX_HEIGHT = 65536;
// Resize keeps the Windows program's height bound, which is lower.
constexpr std::int32_t QIMAGE_MAX_RESIZE_HEIGHT = 64436;

class QImageFile {
public:
    QImageFile();
    ~QImageFile();
    QImageFile(const QImageFile&) = default;
    QImageFile& operator=(const QImageFile&) = default;
    QImageFile(QImageFile&&) noexcept = default;
    QImageFile& operator=(QImageFile&&) noexcept = default;

    // Decodes the file (a path in the program's "\" form) into the pixels,
    // replacing what was held. false, with nothing held, when the file is
    // missing or damaged, not one of the four formats, wider or taller than
    // 65536 pixels, or has more pixels than the codec's limit.
    bool Load(std::u16string_view path);

    // Replaces the pixels by a copy scaled to width x height with the given
    // interpolation (QIMG_INTER_*, 1 bilinear). Nothing changes, and false
    // comes back, when no pixels are held, when width or height is 0 or
    // less, the width above QIMAGE_MAX_WIDTH, the height above
    // QIMAGE_MAX_RESIZE_HEIGHT, the pixel count above the codec's limit, or
    // the interpolation unknown. The file's depth and colour table stay.
    bool Resize(std::int32_t width, std::int32_t height, std::int32_t interpolation);

    // Writes the pixels to the path in the format of its extension, with
    // the loaded file's bit depth (an 8-bit GIF keeps its colour table).
    // false, with no file written, when no pixels are held, no encoder
    // serves the extension or encoding or writing fails; an existing file
    // is then left as it was.
    bool Save(std::u16string_view path);

    // Frees the pixels and what was kept of the file; size 0 x 0.
    void Release();

    bool HasPixels() const { return !m_pixels.IsEmpty(); }
    std::int32_t GetWidth() const { return m_nWidth; }
    std::int32_t GetHeight() const { return m_nHeight; }
    // Bits per pixel of the file as loaded: 8, 24 or 32; 0 when empty.
    std::int32_t GetBitDepth() const { return m_nBitDepth; }
    const QBgraImage& GetPixels() const { return m_pixels; }
    const QImageFileInfo& GetFileInfo() const { return m_fileImage; }
    // Why the last Load, Resize or Save failed (Ok after a success).
    const QImageResult& GetLastResult() const { return m_lastResult; }

private:
    QBgraImage m_pixels;
    QImageFileInfo m_fileImage;  // depth, colour table, transparent entry
    std::int32_t m_nBitDepth = 0;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    QImageResult m_lastResult;
};

}  // namespace zelk
