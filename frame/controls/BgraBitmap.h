#pragma once
// The image code's pixels (platform/QImageCodec.h) as a bitmap to draw:
// the one crossing from decoded images to the toolkit, used by the image
// preview and by the folder panel's thumbnails. User-interface thread only.

#include "platform/QImageCodec.h"

#include <wx/bitmap.h>

namespace zelk {

// An empty bitmap for empty pixels or when memory runs out; an image whose
// every pixel is opaque gets no alpha channel.
wxBitmap BgraToBitmap(const QBgraImage& pixels);

// Draws the pixels into a bitmap of exactly their size (what an image
// preview keeps and repaints from), replacing what it showed; false, with
// the bitmap unchanged, when the sizes differ or the bitmap is not valid.
// Transparent pixels are blended over white when the bitmap has no alpha.
bool CopyPixelsToBitmap(const QBgraImage& pixels, wxBitmap& bitmap);

}  // namespace zelk
