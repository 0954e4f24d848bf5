/*
 * Turns image paths into HTML tags, one for each path. BuildImageTags gets the pixel size of a
 * file, cuts the path down to its part below the root folder and lets MakeImageTag combine both
 * with the options. Addresses are written as _IMAGE_FOLDER(...) tokens, not as real paths. A size
 * of 0 means unknown or not given in all the steps, and ends as a missing width or height
 * attribute instead of an error.
 */
#include "forms/QImageTagText.h"

#include "model/util/HtmlText.h"
#include "model/util/PathForm.h"
#include "platform/QImageCodec.h"

#include <cstddef>
#include <fstream>

namespace zelk {

namespace {

// Enough for the size of any of the four formats, a JPEG with a large
// block of camera data before its frame header included.
constexpr std::size_t kHeaderBytes = std::size_t{1} << 20;

constexpr std::int64_t kDigitsLimit = 1000000000;

std::u16string Number(std::int64_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string SizeAttribute(std::u16string_view name, std::int64_t n) {
    if (n <= 0) return {};
    return std::u16string(name) + u"=\"" + Number(n) + u"\"";
}

// Skips empty parts, so callers can pass optional attributes unchecked: "<img" with a src, no
// sizes, no align and an alt gives two attributes with single spaces.
std::u16string JoinAttributes(std::u16string_view open, std::initializer_list<std::u16string> parts) {
    std::u16string tag(open);
    for (const std::u16string& part : parts)
        if (!part.empty()) tag += u" " + part;
    return tag + u">";
}

std::u16string ImageToken(std::u16string_view rel) { return u"_IMAGE_FOLDER(" + std::u16string(rel) + u")"; }

// The image's own size scaled by the percentage, cut toward zero; 0 x 0
// when the image's size is unknown.
QImagePixelSize Scaled(const QImagePixelSize& image, std::int64_t nPercent) {
    // Multiplied as integers first, then cut: 640 x 480 at 30 percent gives 192 x 144. A side of 3
    // at 30 percent becomes 0, and its attribute is dropped.
    if (!image.IsKnown() || nPercent <= 0) return {};
    return {static_cast<std::int64_t>(static_cast<double>(image.nWidth * nPercent) * 0.01),
            static_cast<std::int64_t>(static_cast<double>(image.nHeight * nPercent) * 0.01)};
}

// The image fitted into the box, keeping its aspect; 0 x 0 when it cannot
// be fitted (unknown size, or an empty box).
QImagePixelSize Fitted(const QImagePixelSize& image, std::int64_t nBoxWidth, std::int64_t nBoxHeight) {
    if (!image.IsKnown() || nBoxWidth <= 0 || nBoxHeight <= 0) return {};
    const float rW = static_cast<float>(nBoxWidth) / static_cast<float>(image.nWidth);
    const float rH = static_cast<float>(nBoxHeight) / static_cast<float>(image.nHeight);
    QImagePixelSize fitted;
    // The smaller ratio limits the size, and that side is set to the box exactly, free of
    // rounding. For 640 x 480 in 160 x 160 the ratios are 0.25 and 0.33, giving 160 x 120. Ratios
    // above 1 count too: 80 x 60 also becomes 160 x 120.
    if (rW > rH) {
        fitted = {static_cast<std::int64_t>(rH * static_cast<float>(image.nWidth)), nBoxHeight};
    } else {
        fitted = {nBoxWidth, static_cast<std::int64_t>(rW * static_cast<float>(image.nHeight))};
    }
    // Cutting can bring a side to 0, as 4000 x 10 in 160 x 160 gives 160 x 0.
    if (!fitted.IsKnown()) return {};
    return fitted;
}

}  // namespace

QImagePixelSize ReadImagePixelSize(std::u16string_view path) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    if (!in) return {};
    std::vector<std::uint8_t> bytes(kHeaderBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer ends the read early; cutting to gcount keeps the zero filling
    // away from the header parser.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    QImageFormat format = QImageFormat::None;
    QImagePixelSize size;
    if (!ReadImageHeaderSize(bytes, format, size.nWidth, size.nHeight)) return {};
    return size;
}

// Reads the leading digits only: "12px" gives 12, an empty text 0. Returning at the limit keeps
// the value from overflowing however long the text is: "1234567890" gives 999999999.
std::int64_t ReadDigitsValue(std::u16string_view text) {
    std::int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c - u'0');
        if (value >= kDigitsLimit) return kDigitsLimit - 1;
    }
    return value;
}

std::u16string MakeImageTag(std::u16string_view rel, const QImagePixelSize& size, const QImageTagOptions& options,
                            int index) {
    std::u16string alt;
    if (!options.strAlt.empty()) {
        alt = u"alt=\"" + EscapeHtmlAttribute(options.strAlt);
        // Numbers the images from the second on: the alternative text "cat" gives "cat", "cat(1)",
        // "cat(2)".
        if (index > 0) alt += u"(" + Number(index) + u")";
        alt += u"\"";
    }
    std::u16string align;
    if (options.nAlign >= 0 && options.nAlign < static_cast<int>(std::size(QIMAGE_ALIGNS)))
        align = u"align=\"" + std::u16string(QIMAGE_ALIGNS[options.nAlign]) + u"\"";
    std::u16string target;
    if (options.nTarget >= 0 && options.nTarget < static_cast<int>(std::size(QIMAGE_TARGETS)))
        target = u"target=\"" + std::u16string(QIMAGE_TARGETS[options.nTarget]) + u"\"";

    const auto img = [&](const std::u16string& src, const QImagePixelSize& shown) {
        return JoinAttributes(u"<img", {u"src=\"" + src + u"\"", SizeAttribute(u"width", shown.nWidth),
                                        SizeAttribute(u"height", shown.nHeight), align, alt});
    };
    const auto linked = [&](const std::u16string& tag) {
        return JoinAttributes(u"<a", {u"href=\"" + ImageToken(rel) + u"\"", target}) + tag +
               std::u16string(QLINK_CLOSE_TAG);
    };
    // The percentage needs the image's real size, so with an unknown size the tag has no width or
    // height. Typed values go in as they are, without regard to the aspect.
    const auto sized = [&] {
        if (options.nLastEdited == QIMAGE_EDITED_PERCENT) return img(ImageToken(rel), Scaled(size, options.nPercent));
        return img(ImageToken(rel), {options.nWidth, options.nHeight});
    };

    switch (options.nDisplayType) {
        case QIMAGE_TAG_AS_IS:
            return img(ImageToken(rel), {});
        case QIMAGE_TAG_SIZED:
            return sized();
        case QIMAGE_TAG_SIZED_LINK:
            return linked(sized());
        case QIMAGE_TAG_THUMBNAIL_LINK: {
            const QImagePixelSize thumb = Fitted(size, options.nWidth, options.nHeight);
            // Without a fitted size the full image is shown, still linked. Otherwise the size goes
            // into both the token and the attributes, as in _IMAGE_FOLDER(a.jpg,160,120), while
            // the link keeps the plain token.
            if (!thumb.IsKnown()) return linked(img(ImageToken(rel), {}));
            const std::u16string token = u"_IMAGE_FOLDER(" + std::u16string(rel) + u"," + Number(thumb.nWidth) +
                                         u"," + Number(thumb.nHeight) + u")";
            return linked(img(token, thumb));
        }
        default:
            return {};
    }
}

QMadeTags BuildImageTags(std::u16string_view rootFolder, const std::vector<std::u16string>& paths,
                         const QImageTagOptions& options, const QImageSizeReader& readSize) {
    QMadeTags made;
    int index = 0;
    for (const std::u16string& path : paths) {
        // An empty readSize leaves each size unknown, so no percentage or thumbnail size can be
        // worked out.
        const QImagePixelSize size = readSize ? readSize(path) : QImagePixelSize{};
        std::u16string tag = MakeImageTag(PathBelowRootFolder(path, rootFolder), size, options, index++);
        // An unknown display type makes an empty tag, which is not added.
        if (!tag.empty()) made.Add(std::move(tag));
    }
    return made;
}

}  // namespace zelk
