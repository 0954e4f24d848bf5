/*
 * Turns BGRA pixels into toolkit bitmaps in two ways. BgraToBitmap builds a new bitmap by way of a
 * wxImage, which wants colour and alpha in separate buffers. CopyPixelsToBitmap writes straight
 * into the memory of an existing bitmap, and CopyInto does its loop for the pixel format that the
 * bitmap's alpha channel calls for.
 */
#include "frame/controls/BgraBitmap.h"

#include <wx/image.h>
#include <wx/rawbmp.h>

#include <cstdlib>

namespace zelk {

wxBitmap BgraToBitmap(const QBgraImage& pixels) {
    if (pixels.IsEmpty()) return wxBitmap();
    const int width = pixels.m_nWidth;
    const int height = pixels.m_nHeight;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // wxImage takes ownership of malloc'ed buffers.
    auto* rgb = static_cast<unsigned char*>(std::malloc(count * 3));
    auto* alpha = static_cast<unsigned char*>(std::malloc(count));
    // Either allocation may have failed alone; free accepts null, so both can be released without
    // asking which.
    if (rgb == nullptr || alpha == nullptr) {
        std::free(rgb);
        std::free(alpha);
        return wxBitmap();
    }
    bool opaque = true;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels.Row(y);
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                  static_cast<std::size_t>(x);
            // The source order is blue, green, red, alpha, while wxImage wants red first.
            rgb[i * 3] = row[x * 4 + 2];
            rgb[i * 3 + 1] = row[x * 4 + 1];
            rgb[i * 3 + 2] = row[x * 4];
            alpha[i] = row[x * 4 + 3];
            opaque = opaque && alpha[i] == 0xFF;
        }
    }
    wxImage image(width, height, rgb);
    // From here the image owns rgb. It owns alpha only after SetAlpha, so an unused alpha buffer
    // must be freed here.
    if (opaque)
        std::free(alpha);
    else
        image.SetAlpha(alpha);
    return wxBitmap(image);
}

namespace {

// The sample blended over white by its alpha.
unsigned char OverWhite(std::uint8_t sample, std::uint8_t alpha) {
    // Adding 0x7F before the division rounds to nearest. Black at alpha 128 gives (0 + 32385 +
    // 127) / 255 = 127; alpha 255 returns the sample itself and alpha 0 gives white.
    return static_cast<unsigned char>((sample * alpha + 0xFF * (0xFF - alpha) + 0x7F) / 0xFF);
}

template <class PixelData>
bool CopyInto(const QBgraImage& pixels, wxBitmap& bitmap, bool bAlpha) {
    PixelData data(bitmap);
    if (!data) return false;
    typename PixelData::Iterator rowStart(data);
    for (int y = 0; y < pixels.m_nHeight; ++y) {
        typename PixelData::Iterator p = rowStart;
        const std::uint8_t* row = pixels.Row(y);
        for (int x = 0; x < pixels.m_nWidth; ++x, ++p) {
            const std::uint8_t* bgra = row + x * 4;
            if (bAlpha) {
                p.Red() = bgra[2];
                p.Green() = bgra[1];
                p.Blue() = bgra[0];
                // Checked at compile time, so the template also builds for a pixel format whose
                // iterator has no Alpha().
                if constexpr (requires { p.Alpha(); }) p.Alpha() = bgra[3];
            } else {
                p.Red() = OverWhite(bgra[2], bgra[3]);
                p.Green() = OverWhite(bgra[1], bgra[3]);
                p.Blue() = OverWhite(bgra[0], bgra[3]);
            }
        }
        // Moves by the bitmap's own row stride; carrying on from p would go wrong where rows are
        // padded.
        rowStart.OffsetY(data, 1);
    }
    return true;
}

}  // namespace

bool CopyPixelsToBitmap(const QBgraImage& pixels, wxBitmap& bitmap) {
    if (pixels.IsEmpty() || !bitmap.IsOk()) return false;
    // CopyInto loops over the source's size without checking the bitmap's, so a smaller bitmap
    // would be written past its end.
    if (bitmap.GetWidth() != pixels.m_nWidth || bitmap.GetHeight() != pixels.m_nHeight) return false;
    if (bitmap.HasAlpha()) return CopyInto<wxAlphaPixelData>(pixels, bitmap, true);
    return CopyInto<wxNativePixelData>(pixels, bitmap, false);
}

}  // namespace zelk
