#pragma once
// The text of the "img" tags that the image tag maker builds for the files
// chosen in the site's user image folder. The images are referred to by
// "_IMAGE_FOLDER(path)" tokens, and a thumbnail by
// "_IMAGE_FOLDER(path,w,h)", which the page generator resolves (and
// percent-encodes) when it writes a page.
//
// A size attribute is written only for a side of more than 0 pixels: an
// image whose size cannot be read gets none where its size is needed (the
// percentage and the thumbnail), and a thumbnail that cannot be fitted
// shows the full image, still linked to it. The alternative text is
// HTML-escaped. No toolkit here.

#include "forms/QLinkTagText.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// How the chosen images are shown.
inline constexpr int QIMAGE_TAG_AS_IS = 1;
inline constexpr int QIMAGE_TAG_SIZED = 2;
inline constexpr int QIMAGE_TAG_SIZED_LINK = 3;
inline constexpr int QIMAGE_TAG_THUMBNAIL_LINK = 4;

// Which value edit the user changed last.
inline constexpr int QIMAGE_EDITED_NONE = 0;
inline constexpr int QIMAGE_EDITED_WIDTH = 1;
inline constexpr int QIMAGE_EDITED_HEIGHT = 2;
inline constexpr int QIMAGE_EDITED_PERCENT = 3;

// The entries of the target and alignment lists, in their order.
inline constexpr std::u16string_view QIMAGE_TARGETS[] = {u"_self", u"_blank"};
inline constexpr std::u16string_view QIMAGE_ALIGNS[] = {u"top", u"middle", u"bottom", u"left", u"right"};

struct QImageTagOptions {
    int nDisplayType = QIMAGE_TAG_THUMBNAIL_LINK;
    int nLastEdited = QIMAGE_EDITED_NONE;
    // Sizes: the given one (sized), the box to fit into (thumbnail); the
    // percentage scales the image's own size when it was edited last.
    std::int64_t nWidth = 0;
    std::int64_t nHeight = 0;
    std::int64_t nPercent = 0;
    int nTarget = -1;  // index into QIMAGE_TARGETS, -1 none
    int nAlign = -1;   // index into QIMAGE_ALIGNS, -1 none
    std::u16string strAlt;
};

// An image's size in pixels; 0 x 0 when it is unknown.
struct QImagePixelSize {
    std::int64_t nWidth = 0;
    std::int64_t nHeight = 0;
    bool IsKnown() const { return nWidth > 0 && nHeight > 0; }
};

// The size from the file's header (JPEG, PNG, BMP, GIF); 0 x 0 when the
// file cannot be read or is no image.
QImagePixelSize ReadImagePixelSize(std::u16string_view path);

// What an edit of digits reads as: its leading digits as a base-10 number
// (0 when it starts with none), held below a billion.
std::int64_t ReadDigitsValue(std::u16string_view text);

// The tag for one image: rel is its "/" reference below the root, index
// its place among the chosen files (the alternative text gets "(index)"
// after the first).
std::u16string MakeImageTag(std::u16string_view rel, const QImagePixelSize& size, const QImageTagOptions& options,
                            int index);

using QImageSizeReader = std::function<QImagePixelSize(std::u16string_view path)>;

// One tag a chosen file, in the order of the paths.
QMadeTags BuildImageTags(std::u16string_view rootFolder, const std::vector<std::u16string>& paths,
                         const QImageTagOptions& options, const QImageSizeReader& readSize = ReadImagePixelSize);

}  // namespace zelk
