#include "frame/controls/BgraBitmap.h"

#include <wx/image.h>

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
            rgb[i * 3] = row[x * 4 + 2];
            rgb[i * 3 + 1] = row[x * 4 + 1];
            rgb[i * 3 + 2] = row[x * 4];
            alpha[i] = row[x * 4 + 3];
            opaque = opaque && alpha[i] == 0xFF;
        }
    }
    wxImage image(width, height, rgb);
    if (opaque)
        std::free(alpha);
    else
        image.SetAlpha(alpha);
    return wxBitmap(image);
}

}  // namespace zelk
