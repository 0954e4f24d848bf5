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

}  // namespace zelk
