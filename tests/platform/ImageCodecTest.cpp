/*
 * Checks the image codec against independent libraries: OpenCV and giflib write the files it
 * decodes and read the files it encodes, so an error made the same way in both directions can't
 * cancel out. Most tests build a known BGRA picture, pass it through one direction and compare
 * samples, exactly for lossless formats and by mean difference for JPEG. Others hand-build headers
 * and chunks with false sizes, bad types or bulky metadata, and check the status and that the
 * outputs are emptied. The fixture gives each of its tests a folder of its own, and the memory
 * tests read the process's peak from /proc, so they need Linux.
 */
#include "platform/QImageCodec.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <zlib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace zelk;
namespace fs = std::filesystem;

namespace {

// ---- files made by the libraries themselves, not by the code under test ----

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    // A file that can't be opened gives an empty vector, which then fails the caller's comparison.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates first, so writing a shorter case over a longer one leaves no tail of the old bytes.
void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A colour picture with flat blocks (so lossy codecs stay close) and, for
// four channels, a transparent left quarter.
cv::Mat MakePicture(int width, int height, int channels) {
    // The picture is 4 blocks wide and 2 high, numbered 0 to 7. In a 64 x 48 picture the pixel
    // (40, 30) has 40*4/64 = 2 and 30*2/48 = 1, so it is in block 2 + 4*1 = 6 with blue 180, green
    // 105 and red 0. Channels must be 3 or 4, since three samples are written to every pixel.
    cv::Mat m(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = m.ptr<std::uint8_t>(y) + x * channels;
            const int block = (x * 4 / width) + 4 * (y * 2 / height);
            p[0] = static_cast<std::uint8_t>(30 * block);        // blue
            p[1] = static_cast<std::uint8_t>(255 - 25 * block);  // green
            p[2] = static_cast<std::uint8_t>((block % 2) * 200);  // red
            // Transparent pixels keep their block colour, so a test can drop alpha and still
            // compare the colours there.
            if (channels == 4) p[3] = x < width / 4 ? 0 : 255;
        }
    }
    return m;
}

// All that WriteGif needs for one picture. The image may be smaller than the screen and set off
// from its corner by left and top; background and transparent are indices into colors.
struct GifPicture {
    int screenWidth = 0, screenHeight = 0;
    int background = 0;
    int left = 0, top = 0, width = 0, height = 0;
    // GifMakeMapObject returns null for a count that is not a power of two.
    std::vector<GifColorType> colors;  // power-of-two count
    std::vector<GifByteType> indices;  // width x height
    // -1 means none, and WriteGif then writes no control extension at all.
    int transparent = -1;
};

// Writes the picture with giflib's encoder, optionally followed by a
// second frame, and optionally without the trailer.
void WriteGif(const fs::path& path, const GifPicture& pic, bool secondFrame = false) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(pic.colors.size()), pic.colors.data());
    ASSERT_NE(map, nullptr);
    // Selects GIF89a, the version that has extensions. It must come before the screen descriptor,
    // because that call writes the file's signature.
    EGifSetGifVersion(gif, true);
    EXPECT_EQ(EGifPutScreenDesc(gif, pic.screenWidth, pic.screenHeight, map->BitsPerPixel, pic.background, map),
              GIF_OK);
    if (pic.transparent >= 0) {
        // A graphics control extension applies to the image that follows it, so it has to be
        // written before the image descriptor.
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, pic.transparent};
        GifByteType ext[4];
        const size_t n = EGifGCBToExtension(&gcb, ext);
        EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext), GIF_OK);
    }
    EXPECT_EQ(EGifPutComment(gif, "made by the test"), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, pic.left, pic.top, pic.width, pic.height, false, nullptr), GIF_OK);
    // A copy, because EGifPutLine takes a non-const pointer and may mask the indices in place.
    std::vector<GifByteType> rows = pic.indices;
    for (int y = 0; y < pic.height; ++y) EXPECT_EQ(EGifPutLine(gif, rows.data() + y * pic.width, pic.width), GIF_OK);
    if (secondFrame) {
        // The second frame is one pixel of entry 0 at the top left corner, so a reader that also
        // paints later frames shows it there.
        EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, 1, 1, false, nullptr), GIF_OK);
        GifByteType one = 0;
        EXPECT_EQ(EGifPutLine(gif, &one, 1), GIF_OK);
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    // giflib made its own copy of the table for the screen descriptor, so this one is still ours
    // to free.
    GifFreeMapObject(map);
}

// Indices run in pairs of columns and shift with each row. At x = 5, y = 3 the index is (5/2 + 3)
// % 4 = 1, the green entry. The colours are given as red, green, blue.
GifPicture FourColourGif(int width, int height, int transparent = -1) {
    GifPicture pic;
    pic.screenWidth = pic.width = width;
    pic.screenHeight = pic.height = height;
    pic.colors = {{200, 10, 20}, {10, 180, 30}, {0, 0, 250}, {250, 250, 250}};
    pic.transparent = transparent;
    pic.indices.resize(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) pic.indices[static_cast<size_t>(y * width + x)] = static_cast<GifByteType>((x / 2 + y) % 4);
    return pic;
}

// What giflib itself reads back from a file: first image, its table.
struct GifRead {
    // Sizes are those of the first image, not of the screen, and indices holds width x height of
    // them, row by row.
    int width = 0, height = 0;
    std::vector<GifColorType> colors;
    std::vector<GifByteType> indices;
    int transparent = -1;
};

// Empty when the file can't be opened, giflib can't read it to its end, or it holds no image. The
// tests use it to see the indices and table of a GIF, which a decoder to BGRA would hide.
std::optional<GifRead> ReadGif(const fs::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return std::nullopt;
    std::optional<GifRead> out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage& im = gif->SavedImages[0];
        // An image's own table takes precedence over the file's global one.
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
        GifRead r;
        r.width = im.ImageDesc.Width;
        r.height = im.ImageDesc.Height;
        if (map) r.colors.assign(map->Colors, map->Colors + map->ColorCount);
        r.indices.assign(im.RasterBits, im.RasterBits + r.width * r.height);
        GraphicsControlBlock gcb{};
        // Without a control extension this call fails and transparent stays -1. With one that
        // names no transparent entry giflib also reports -1.
        if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) r.transparent = gcb.TransparentColor;
        // All was copied into r by now, as closing the file frees the saved images and tables.
        out = r;
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Copies the whole data block in one go, so the matrix must be continuous and have four channels,
// as those from MakePicture(..., 4) are.
QBgraImage ToBgra(const cv::Mat& bgra) {
    QBgraImage img;
    img.m_nWidth = bgra.cols;
    img.m_nHeight = bgra.rows;
    img.m_bytes.assign(bgra.datastart, bgra.dataend);
    return img;
}

cv::Mat AsMat(const QBgraImage& img) {
    // The matrix made here only points into the image's bytes, with rows packed at width x 4. The
    // clone gives the result its own memory, so it outlives the image; the const_cast is needed
    // just for the constructor's signature.
    return cv::Mat(img.m_nHeight, img.m_nWidth, CV_8UC4, const_cast<std::uint8_t*>(img.m_bytes.data())).clone();
}

// The largest difference of any sample, or for a lossy codec the largest
// mean difference of a channel (JPEG smears the sharp block edges).
int Difference(const cv::Mat& a, const cv::Mat& b, bool lossy) {
    // Both matrices must agree in size and channel count, or absdiff throws.
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    if (lossy) {
        // A Scalar has four values, and those of absent channels are 0, so the maximum is right
        // for one, three or four channels.
        const cv::Scalar mean = cv::mean(diff);
        // Adding 0.5 rounds to the nearest whole number: a mean of 6.4 becomes 6 and passes a
        // limit of 6, while 6.5 becomes 7 and fails.
        return static_cast<int>(std::max({mean[0], mean[1], mean[2], mean[3]}) + 0.5);
    }
    double maxVal = 0;
    // minMaxLoc with positions or without works on a single channel, so the samples are first laid
    // out as one.
    cv::minMaxLoc(diff.reshape(1), nullptr, &maxVal);
    return static_cast<int>(maxVal);
}

// Gives each test a new folder and the means to fill it. The Make functions use fixed names, so a
// second call in one test replaces the file of the first.
class ImageCodec : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp puts the real name over the X characters in place, so the pattern must be a
        // writable string and is read back afterwards.
        std::string pattern = (fs::temp_directory_path() / "zelk-image-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        // With the error code a folder that can't be removed doesn't throw out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path Path(const std::string& name) const { return m_dir / name; }

    // One file of each format, written by OpenCV or giflib.
    fs::path MakeJpeg(int w = 64, int h = 48) {
        fs::path p = Path("photo.jpg");
        // Three channels, as JPEG stores no alpha.
        EXPECT_TRUE(cv::imwrite(p.string(), MakePicture(w, h, 3), {cv::IMWRITE_JPEG_QUALITY, 95}));
        return p;
    }
    fs::path MakePng(int w = 64, int h = 48) {
        fs::path p = Path("logo.png");
        EXPECT_TRUE(cv::imwrite(p.string(), MakePicture(w, h, 4)));
        return p;
    }
    fs::path MakeBmp(int w = 63, int h = 47) {  // odd sizes: padded rows
        // A row of 63 pixels takes 189 bytes and is padded to 192, so a reader that ignores the
        // padding slants the picture.
        fs::path p = Path("icon.bmp");
        EXPECT_TRUE(cv::imwrite(p.string(), MakePicture(w, h, 3)));
        return p;
    }
    fs::path MakeGif(int w = 40, int h = 30, int transparent = -1) {
        fs::path p = Path("anim.gif");
        WriteGif(p, FourColourGif(w, h, transparent));
        return p;
    }

    fs::path m_dir;
};

std::string Ctx(const QImageResult& r) { return r.m_strDetail; }

TEST_F(ImageCodec, DecodesEachFormatWrittenByTheLibraries) {
    struct Case {
        fs::path path;
        QImageFormat format;
        int width, height, depth;
        cv::Mat expected;  // BGRA
        bool lossy;
    };
    // The expected pixels come from the generating pictures, not from reading the files back, so
    // they don't depend on a decoder.
    cv::Mat jpegSource, pngSource = MakePicture(64, 48, 4), bmpSource, gifExpected(30, 40, CV_8UC4);
    // The conversion fills alpha with 255, which is what a format without alpha must decode to.
    cv::cvtColor(MakePicture(64, 48, 3), jpegSource, cv::COLOR_BGR2BGRA);
    cv::cvtColor(MakePicture(63, 47, 3), bmpSource, cv::COLOR_BGR2BGRA);
    const GifPicture gif = FourColourGif(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const GifColorType& c = gif.colors[gif.indices[static_cast<size_t>(y * 40 + x)]];
            // giflib keeps red, green, blue; the expected picture is in the order blue, green,
            // red, alpha.
            gifExpected.at<cv::Vec4b>(y, x) = cv::Vec4b(c.Blue, c.Green, c.Red, 255);
        }
    const Case cases[] = {
        {MakeJpeg(), QImageFormat::Jpeg, 64, 48, 24, jpegSource, true},
        {MakePng(), QImageFormat::Png, 64, 48, 32, pngSource, false},
        {MakeBmp(), QImageFormat::Bmp, 63, 47, 24, bmpSource, false},
        {MakeGif(), QImageFormat::Gif, 40, 30, 8, gifExpected, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        // The header reader sees the size without decoding.
        const std::vector<std::uint8_t> bytes = ReadBytes(c.path);
        QImageFormat format = QImageFormat::None;
        std::int64_t w = 0, h = 0;
        // The size read from the header alone must agree with the decoded one, since the size
        // limits are applied to such a header before decoding.
        ASSERT_TRUE(ReadImageHeaderSize(bytes, format, w, h));
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);

        QBgraImage pixels;
        QImageFileInfo info;
        const QImageResult r = DecodeImageFile(c.path, pixels, info);
        ASSERT_TRUE(r) << Ctx(r);
        EXPECT_EQ(info.m_nFormat, c.format);
        EXPECT_EQ(info.m_nBitDepth, c.depth);
        ASSERT_EQ(pixels.m_nWidth, c.width);
        ASSERT_EQ(pixels.m_nHeight, c.height);
        ASSERT_EQ(pixels.m_bytes.size(), static_cast<size_t>(c.width * c.height * 4));
        // JPEG may be off by a mean of 6 in its worst channel. The other formats must match in
        // every sample.
        EXPECT_LE(Difference(AsMat(pixels), c.expected, c.lossy), c.lossy ? 6 : 0);
    }
}

TEST_F(ImageCodec, GreyAndSixteenBitFilesBecomeEightBitSamples) {
    cv::Mat grey(20, 30, CV_8UC1);
    // Grey values rise by 8 a column, up to 29*8 = 232, so none overflows a byte.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) grey.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>(x * 8);
    ASSERT_TRUE(cv::imwrite(Path("grey.png").string(), grey));
    cv::Mat wide;
    // Multiplying by 257 repeats the byte in both halves: 210 becomes 53970, or 0xD2D2. Taking the
    // high byte or dividing by 257 both give 210 again, so the result can be compared exactly.
    MakePicture(30, 20, 3).convertTo(wide, CV_16UC3, 257.0);
    ASSERT_TRUE(cv::imwrite(Path("wide.png").string(), wide));

    QBgraImage pixels;
    QImageFileInfo info;
    ASSERT_TRUE(DecodeImageFile(Path("grey.png"), pixels, info));
    EXPECT_EQ(info.m_nBitDepth, 8);
    EXPECT_TRUE(IsGreyColorTable(info.m_colorTable));
    // Pixel 7 of row 5 has the grey value 7*8 = 56, now repeated in blue, green and red.
    const std::uint8_t* p = pixels.Row(5) + 4 * 7;
    EXPECT_EQ(p[0], 56);
    EXPECT_EQ(p[1], 56);
    EXPECT_EQ(p[2], 56);
    EXPECT_EQ(p[3], 255);

    ASSERT_TRUE(DecodeImageFile(Path("wide.png"), pixels, info));
    // The depth told is that of the decoded form, 24 for three 8-bit channels, and not the 48 bits
    // of the file.
    EXPECT_EQ(info.m_nBitDepth, 24);
    cv::Mat expected;
    cv::cvtColor(MakePicture(30, 20, 3), expected, cv::COLOR_BGR2BGRA);
    EXPECT_EQ(Difference(AsMat(pixels), expected, false), 0);
}

TEST_F(ImageCodec, GifKeepsItsColourTableAndTransparentEntry) {
    QBgraImage pixels;
    QImageFileInfo info;
    ASSERT_TRUE(DecodeImageFile(MakeGif(40, 30, 2), pixels, info));
    const GifPicture gif = FourColourGif(40, 30, 2);
    // The table keeps its 4 entries and isn't padded to 256, so a later save can write the same
    // one.
    ASSERT_EQ(info.m_colorTable.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        // Entries are ordered blue, green, red with a last byte of 0. That byte doesn't mark
        // transparency; the index below does.
        EXPECT_EQ(info.m_colorTable[i],
                  (QPaletteEntry{gif.colors[i].Blue, gif.colors[i].Green, gif.colors[i].Red, 0}));
    }
    EXPECT_EQ(info.m_nTransparentIndex, 2);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const int index = gif.indices[static_cast<size_t>(y * 40 + x)];
            // Alpha comes from the index alone, so entry 2 is clear wherever it is used and the
            // other three entries are opaque.
            EXPECT_EQ(pixels.Row(y)[x * 4 + 3], index == 2 ? 0 : 255) << x << "," << y;
        }
}

TEST_F(ImageCodec, GifCanvasIsTheScreenAndOnlyTheFirstImageCounts) {
    // A 6 x 4 screen with a 2 x 2 first image at (3, 1), then a second
    // frame; the canvas outside the first image takes the background colour.
    GifPicture pic;
    // The background is entry 1, green, and the image is all entry 0, red. The second frame would
    // put a red pixel at (0, 0), where green is expected.
    pic.screenWidth = 6;
    pic.screenHeight = 4;
    pic.background = 1;
    pic.left = 3;
    pic.top = 1;
    pic.width = pic.height = 2;
    pic.colors = {{255, 0, 0}, {0, 255, 0}};
    pic.indices = {0, 0, 0, 0};
    WriteGif(Path("screen.gif"), pic, true);

    QBgraImage pixels;
    QImageFileInfo info;
    ASSERT_TRUE(DecodeImageFile(Path("screen.gif"), pixels, info));
    ASSERT_EQ(pixels.m_nWidth, 6);
    ASSERT_EQ(pixels.m_nHeight, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // The image covers columns 3 and 4 and rows 1 and 2, which checks both its offset and
            // its size.
            const bool inside = x >= 3 && x < 5 && y >= 1 && y < 3;
            const std::uint8_t* p = pixels.Row(y) + x * 4;
            EXPECT_EQ(p[2], inside ? 255 : 0) << x << "," << y;  // red inside
            EXPECT_EQ(p[1], inside ? 0 : 255) << x << "," << y;  // background green
        }

    // Damage after the first image (a cut second frame, no trailer) does
    // not stop the first from loading.
    std::vector<std::uint8_t> bytes = ReadBytes(Path("screen.gif"));
    // The trailer is the last byte, so this cut also takes three bytes of the second frame.
    bytes.resize(bytes.size() - 4);
    EXPECT_TRUE(DecodeImageBytes(bytes, pixels, info));
}

TEST_F(ImageCodec, DamagedFilesFailCleanly) {
    const fs::path sources[] = {MakeJpeg(), MakePng(), MakeBmp(), MakeGif()};
    // A fixed seed gives the same noise on every run, so a failing case can be repeated.
    std::mt19937 random(7);
    for (const fs::path& source : sources) {
        const std::vector<std::uint8_t> good = ReadBytes(source);
        std::vector<std::vector<std::uint8_t>> damaged;
        // The lengths go from an empty file, through cuts inside the signature and headers, to
        // files that lose only part of their pixel data, which a tolerant decoder might accept
        // with missing rows.
        for (size_t keep : {size_t{0}, size_t{1}, size_t{12}, size_t{30}, good.size() / 2, good.size() * 3 / 4}) {
            damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
        }
        // The right signature, then noise.
        std::vector<std::uint8_t> noisy(good.begin(), good.begin() + 8);
        // Eight bytes were kept, which is a whole PNG signature and more than the other formats'
        // signatures need. The file is thus recognised and fails later, in its header or data.
        for (int i = 0; i < 4000; ++i) noisy.push_back(static_cast<std::uint8_t>(random()));
        damaged.push_back(noisy);
        for (size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(source.filename().string() + " case " + std::to_string(i));
            const fs::path path = Path("damaged" + source.extension().string());
            WriteBytes(path, damaged[i]);
            QBgraImage pixels;
            pixels.m_nWidth = 1;  // must be cleared on failure
            QImageFileInfo info;
            // Set to a non-zero value beforehand, like the width above, so the zeros checked below
            // prove that a failed decode resets its outputs.
            info.m_nBitDepth = 24;
            const QImageResult r = DecodeImageFile(path, pixels, info);
            EXPECT_FALSE(r);
            // Noise may also read as an absurd size: any refusal but "cannot open" will do.
            EXPECT_NE(r.m_nStatus, QImageStatus::OpenFailed) << r.m_strDetail;
            EXPECT_TRUE(pixels.IsEmpty());
            EXPECT_EQ(pixels.m_nWidth, 0);
            EXPECT_EQ(info.m_nBitDepth, 0);
        }
    }
    std::vector<std::uint8_t> garbage;
    for (int i = 0; i < 5000; ++i) garbage.push_back(static_cast<std::uint8_t>(random()));
    // None of the four signatures begins with 'x', so the random bytes can't match one by chance.
    garbage[0] = 'x';
    QBgraImage pixels;
    QImageFileInfo info;
    EXPECT_EQ(DecodeImageBytes(garbage, pixels, info).m_nStatus, QImageStatus::UnknownFormat);
    // A TIFF is a real image, but not one we check before decoding.
    const std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0};
    // The signature decides here: TIFF must be turned away even though OpenCV may be able to read
    // it.
    EXPECT_EQ(DecodeImageBytes(tiff, pixels, info).m_nStatus, QImageStatus::UnknownFormat);
}

TEST_F(ImageCodec, MissingFoldersAndSpecialFilesAreNotOpened) {
    QBgraImage pixels;
    QImageFileInfo info;
    EXPECT_EQ(DecodeImageFile(Path("none.png"), pixels, info).m_nStatus, QImageStatus::OpenFailed);
    EXPECT_EQ(DecodeImageFile(m_dir, pixels, info).m_nStatus, QImageStatus::OpenFailed);
    // A plain open of a pipe for reading waits until someone opens it for writing, and nobody does
    // here. The file type must be looked at without such a wait, or the test hangs.
    ASSERT_EQ(::mkfifo(Path("pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(DecodeImageFile(Path("pipe.png"), pixels, info).m_nStatus, QImageStatus::OpenFailed);
}

// Headers that claim sizes the decoders would allocate without a second
// thought; each file is otherwise nonsense, so only the header check can
// have refused it with TooLarge.
TEST_F(ImageCodec, HugeSizesInHeadersAreRefusedBeforeDecoding) {
    // PNG numbers have their high byte first; BMP and GIF, written by the next helper, their low
    // byte first.
    auto be32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
    };
    auto le = [](std::vector<std::uint8_t>& v, std::uint32_t x, int bytes) {
        for (int i = 0; i < bytes; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    auto png = [&](std::uint32_t w, std::uint32_t h) {
        std::vector<std::uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // 13 is the length of the IHDR data: width, height and five single bytes.
        be32(v, 13);
        v.insert(v.end(), {'I', 'H', 'D', 'R'});
        be32(v, w);
        be32(v, h);
        // Depth 8 and colour type 6, which is RGBA, then three zero bytes, then four zeros in the
        // place of the checksum.
        v.insert(v.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
        return v;
    };
    auto bmp = [&](std::int32_t w, std::int32_t h) {
        std::vector<std::uint8_t> v = {'B', 'M'};
        le(v, 1000, 4);
        le(v, 0, 4);
        // The pixels begin at 14 + 40 = 54, just after the two headers.
        le(v, 54, 4);
        le(v, 40, 4);
        le(v, static_cast<std::uint32_t>(w), 4);
        // A negative height marks a BMP stored top row first, so its magnitude is what counts.
        // INT32_MIN has no positive counterpart in 32 bits and needs a wider type to be negated.
        le(v, static_cast<std::uint32_t>(h), 4);
        le(v, 1, 2);
        le(v, 24, 2);
        v.resize(200, 0);
        return v;
    };
    auto jpeg = [&](std::uint32_t w, std::uint32_t h) {
        // Start marker, a small APP0 segment of length 4, then a baseline frame header of length
        // 11 with 8-bit samples. The reader has to step over the first segment to find the size.
        std::vector<std::uint8_t> v = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8};
        // A JPEG frame header gives the height before the width.
        v.push_back(static_cast<std::uint8_t>(h >> 8));
        v.push_back(static_cast<std::uint8_t>(h));
        v.push_back(static_cast<std::uint8_t>(w >> 8));
        v.push_back(static_cast<std::uint8_t>(w));
        v.insert(v.end(), {1, 1, 0x11, 0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0x12, 0x34, 0xFF, 0xD9});
        return v;
    };
    // A GIF states two sizes, that of the screen and that of the image, and either can be the huge
    // one.
    auto gif = [&](std::uint32_t sw, std::uint32_t sh, std::uint32_t fw, std::uint32_t fh) {
        std::vector<std::uint8_t> v = {'G', 'I', 'F', '8', '9', 'a'};
        le(v, sw, 2);
        le(v, sh, 2);
        // 0x80 announces a global table of two entries, which follows as black and white after the
        // background and aspect bytes; 0x2C opens the image descriptor.
        v.insert(v.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x2C});
        le(v, 0, 4);
        le(v, fw, 2);
        le(v, fh, 2);
        v.insert(v.end(), {0, 2, 2, 0x4C, 0x01, 0, 0x3B});
        return v;
    };
    // The cases separate the limits. png(1, 70000) has only 70,000 pixels and falls by its side,
    // while others fall by area. gif(1, 1, 65535, 65535) hides the large image behind a tiny
    // screen.
    const std::vector<std::uint8_t> files[] = {
        png(100000, 100000), png(60000, 60000), png(0x7FFFFFFF, 1), png(1, 70000),
        bmp(70000, 10), bmp(40000, -40000), bmp(10, INT32_MIN),
        jpeg(65535, 65535), jpeg(65535, 3000),
        gif(65535, 65535, 1, 1), gif(1, 1, 65535, 65535), gif(0, 0, 40000, 40000),
    };
    for (size_t i = 0; i < std::size(files); ++i) {
        QBgraImage pixels;
        QImageFileInfo info;
        const QImageResult r = DecodeImageBytes(files[i], pixels, info);
        EXPECT_EQ(r.m_nStatus, QImageStatus::TooLarge) << "case " << i << ": " << r.m_strDetail;
        EXPECT_TRUE(pixels.IsEmpty());
    }
    // Sizes of 0 are damage, not images.
    for (const auto& v : {png(0, 10), bmp(10, 0), jpeg(0, 10), gif(0, 0, 0, 5)}) {
        QBgraImage pixels;
        QImageFileInfo info;
        // A screen of 0 x 0 alone doesn't decide this, as gif(0, 0, 40000, 40000) above is
        // TooLarge. Here the image's width is 0 as well, so no usable size is left.
        EXPECT_EQ(DecodeImageBytes(v, pixels, info).m_nStatus, QImageStatus::Damaged);
    }
}

TEST_F(ImageCodec, LimitsApplyToRealFiles) {
    const fs::path files[] = {MakeJpeg(), MakePng(), MakeBmp(), MakeGif()};
    for (const fs::path& f : files) {
        QBgraImage pixels;
        QImageFileInfo info;
        QImageLimits pixelsCap;
        // The smallest of the four pictures is the GIF with 40 x 30 = 1200 pixels, so a cap of 100
        // refuses them all. Each limit is lowered alone, with the others at their defaults.
        pixelsCap.m_nMaxPixels = 100;
        EXPECT_EQ(DecodeImageFile(f, pixels, info, pixelsCap).m_nStatus, QImageStatus::TooLarge) << f;
        QImageLimits sideCap;
        // The shortest side in the set is the GIF's 30, so each file exceeds 20 in both
        // directions.
        sideCap.m_nMaxDimension = 20;
        EXPECT_EQ(DecodeImageFile(f, pixels, info, sideCap).m_nStatus, QImageStatus::TooLarge) << f;
        QImageLimits bytesCap;
        bytesCap.m_nMaxFileBytes = 64;
        EXPECT_EQ(DecodeImageFile(f, pixels, info, bytesCap).m_nStatus, QImageStatus::TooLarge) << f;
        // The same file passes with the default limits, which shows the three refusals came from
        // the lowered caps and not from the file.
        EXPECT_TRUE(DecodeImageFile(f, pixels, info)) << f;
    }
}

TEST_F(ImageCodec, EncodesEachFormatReadableByTheLibraries) {
    const QBgraImage picture = ToBgra(MakePicture(50, 30, 4));
    QImageFileInfo colour;
    colour.m_nBitDepth = 24;
    QImageFileInfo withAlpha;
    withAlpha.m_nBitDepth = 32;
    // OpenCV writes a 32-bit BMP with its alpha bytes but reads it back as
    // three channels, so the BMP's depth is checked in its header.
    struct Case {
        std::string name;
        // A reference, so the file information objects must be declared before the table and
        // outlive it.
        const QImageFileInfo& info;
        int channels;
        bool lossy;
        int bmpBits;
    };
    // Mixed-case extensions must choose the format too. The information's depth decides whether
    // alpha is stored: 24 drops it and 32 keeps it for PNG and BMP.
    const Case cases[] = {
        {"a.jpg", colour, 3, true, 0},   {"b.JPEG", colour, 3, true, 0}, {"c.png", colour, 3, false, 0},
        {"d.png", withAlpha, 4, false, 0}, {"e.bmp", colour, 3, false, 24}, {"f.Bmp", withAlpha, 3, false, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImageResult r = EncodeImageFile(Path(c.name), picture, c.info);
        ASSERT_TRUE(r) << r.m_strDetail;
        const cv::Mat read = cv::imread(Path(c.name).string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.cols, 50);
        EXPECT_EQ(read.rows, 30);
        ASSERT_EQ(read.channels(), c.channels);
        cv::Mat expected = MakePicture(50, 30, 4);
        // Dropping alpha leaves the colours of the transparent quarter as they were, so the
        // encoder must write those and not blend or blacken them.
        if (c.channels == 3) cv::cvtColor(expected, expected, cv::COLOR_BGRA2BGR);
        EXPECT_LE(Difference(read, expected, c.lossy), c.lossy ? 12 : 0);
        if (c.bmpBits != 0) {
            // The bit count is at byte 14 + 14 = 28, after the file header and the first fields of
            // the info header. It is at most 32, so its low byte is enough.
            EXPECT_EQ(ReadBytes(Path(c.name)).at(28), c.bmpBits);
        }
    }
    // Grey stays grey.
    QImageFileInfo grey;
    grey.m_nBitDepth = 8;
    // Depth 8 with a grey table is what asks for a single-channel file.
    grey.m_colorTable = MakeGreyColorTable();
    QBgraImage greyPixels = picture;
    for (size_t i = 0; i < greyPixels.m_bytes.size(); i += 4) {
        // Green and red take the value of blue, while the alpha bytes stay.
        greyPixels.m_bytes[i + 1] = greyPixels.m_bytes[i + 2] = greyPixels.m_bytes[i];
    }
    for (const char* name : {"g.png", "g.jpg", "g.bmp"}) {
        ASSERT_TRUE(EncodeImageFile(Path(name), greyPixels, grey)) << name;
        EXPECT_EQ(cv::imread(Path(name).string(), cv::IMREAD_UNCHANGED).channels(), 1) << name;
    }
}

TEST_F(ImageCodec, GifWithAKeptTableTakesTheNearestEntries) {
    QImageFileInfo info;
    info.m_nBitDepth = 8;
    // Entries are blue, green, red, so entry 0 is red, 1 green and 2 blue. Entry 3 is near-black
    // and is named as the transparent one.
    info.m_colorTable = {{0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}, {9, 9, 9, 0}};
    info.m_nTransparentIndex = 3;
    // Pixels a little off each entry, plus one transparent pixel whose colour
    // is nearest to entry 0: it must still take the transparent entry, and
    // the near-black opaque pixel must not.
    const std::uint8_t bgra[][4] = {{5, 5, 190, 255}, {10, 190, 0, 255}, {210, 3, 3, 255},
                                    {0, 0, 199, 0},   {9, 9, 9, 255},    {0, 0, 0, 255}};
    QBgraImage pixels;
    pixels.m_nWidth = 6;
    pixels.m_nHeight = 1;
    // Appends the four bytes of each pixel, giving a picture one row high.
    for (const auto& p : bgra) pixels.m_bytes.insert(pixels.m_bytes.end(), p, p + 4);
    ASSERT_TRUE(EncodeImageFile(Path("kept.gif"), pixels, info));

    const std::optional<GifRead> read = ReadGif(Path("kept.gif"));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->colors.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read->colors[i].Red, info.m_colorTable[i].m_nRed);
        // The table must come back with its entries in the same order, or the indices checked
        // below would mean other colours.
        EXPECT_EQ(read->colors[i].Green, info.m_colorTable[i].m_nGreen);
        EXPECT_EQ(read->colors[i].Blue, info.m_colorTable[i].m_nBlue);
    }
    EXPECT_EQ(read->transparent, 3);
    // The first three pixels go to their near entries, and the clear fourth one to 3. The opaque
    // {9, 9, 9} equals entry 3 but may not use it. Its squared distance to each of the others is
    // 81 + 81 + 191*191 = 36643, a tie that goes to the lowest index, 0. Black ties in the same
    // way at 40000.
    const std::vector<GifByteType> expected = {0, 1, 2, 3, 0, 0};
    EXPECT_EQ(read->indices, expected);
}

TEST_F(ImageCodec, QuantizedGifReservesATransparentEntry) {
    const QBgraImage picture = ToBgra(MakePicture(40, 20, 4));  // left quarter transparent
    QImageFileInfo withAlpha;
    withAlpha.m_nBitDepth = 32;
    QImageFileInfo colour;
    colour.m_nBitDepth = 24;
    ASSERT_TRUE(EncodeImageFile(Path("alpha.gif"), picture, withAlpha));
    ASSERT_TRUE(EncodeImageFile(Path("opaque.gif"), picture, colour));

    const std::optional<GifRead> alpha = ReadGif(Path("alpha.gif"));
    ASSERT_TRUE(alpha);
    ASSERT_GE(alpha->transparent, 0);
    // The reserved entry counts towards the 256 a GIF table can hold, so at most 255 are left for
    // colours.
    EXPECT_LE(alpha->colors.size(), 256u);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool clear = x < 10;
            // The comparison works both ways: each clear pixel has the reserved index and no
            // opaque one does. The clear quarter is 40/4 = 10 columns.
            EXPECT_EQ(alpha->indices[static_cast<size_t>(y * 40 + x)] == alpha->transparent, clear) << x << "," << y;
        }
    const std::optional<GifRead> opaque = ReadGif(Path("opaque.gif"));
    ASSERT_TRUE(opaque);
    // At depth 24 alpha is ignored, so no transparent entry is set although the same picture has
    // clear pixels.
    EXPECT_EQ(opaque->transparent, -1);

    // Our decoder reads the quantized colours back close to the source.
    QBgraImage back;
    QImageFileInfo info;
    ASSERT_TRUE(DecodeImageFile(Path("opaque.gif"), back, info));
    cv::Mat expected = MakePicture(40, 20, 4);
    cv::Mat got = AsMat(back);
    // Only columns 10 to 39 are compared, those that are opaque in the source. Quantizing may move
    // a colour, and 8 a channel is the allowance.
    for (int y = 0; y < 20; ++y)
        for (int x = 10; x < 40; ++x)
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got.at<cv::Vec4b>(y, x)[k], expected.at<cv::Vec4b>(y, x)[k], 8) << x << "," << y;
            }
}

TEST_F(ImageCodec, WrittenFilesGetTheUsualPermissions) {
    const QBgraImage picture = ToBgra(MakePicture(8, 8, 4));
    QImageFileInfo info;
    info.m_nBitDepth = 32;
    // umask returns the old mask only while setting a new one. The mask belongs to the whole
    // process, so it is put back at the end for the tests that follow.
    const mode_t saved = ::umask(022);
    for (mode_t mask : {mode_t{022}, mode_t{027}}) {
        ::umask(mask);
        for (const char* name : {"p.gif", "p.png", "p.jpg", "p.bmp"}) {
            // The mask is printed in decimal, so the two rounds write "18p.gif" and "23p.gif".
            // Every write thus creates a new file and doesn't inherit the permissions of one it
            // replaces.
            const fs::path path = Path(std::to_string(mask) + name);
            ASSERT_TRUE(EncodeImageFile(path, picture, info)) << name;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // The expected modes are 0644 for the mask 022 and 0640 for 027. A file first written
            // under a private temporary name would keep 0600 unless its mode is set.
            EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << name;
        }
    }
    ::umask(saved);
}

TEST_F(ImageCodec, FailedWritesLeaveNothingBehind) {
    const QBgraImage picture = ToBgra(MakePicture(8, 8, 4));
    QImageFileInfo info;
    info.m_nBitDepth = 24;
    EXPECT_EQ(EncodeImageFile(Path("x.tif"), picture, info).m_nStatus, QImageStatus::UnknownFormat);
    EXPECT_EQ(EncodeImageFile(Path("noext"), picture, info).m_nStatus, QImageStatus::UnknownFormat);
    // The parent folder doesn't exist and must not be created; the list of names at the end would
    // show it.
    EXPECT_EQ(EncodeImageFile(Path("missing/x.png"), picture, info).m_nStatus, QImageStatus::WriteFailed);
    EXPECT_EQ(EncodeImageFile(Path("x.png"), QBgraImage{}, info).m_nStatus, QImageStatus::BadArgument);

    // An earlier file survives an encoder that refuses: a GIF side is 16
    // bits, a JPEG side at most 65500 pixels.
    WriteBytes(Path("old.gif"), {'o', 'l', 'd'});
    WriteBytes(Path("old.jpg"), {'o', 'l', 'd'});
    QBgraImage wide;
    // One more than 65535, the largest side a 16-bit GIF field can hold, and also above the JPEG
    // limit.
    wide.m_nWidth = 65536;
    wide.m_nHeight = 1;
    wide.m_bytes.assign(wide.RowStep(), 128);
    EXPECT_EQ(EncodeImageFile(Path("old.gif"), wide, info).m_nStatus, QImageStatus::TooLarge);
    const QImageResult jpeg = EncodeImageFile(Path("old.jpg"), wide, info);
    // Only the failure is required of the JPEG, not its status, because the refusal may come from
    // the encoder itself.
    EXPECT_FALSE(jpeg);
    EXPECT_EQ(ReadBytes(Path("old.gif")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes(Path("old.jpg")), (std::vector<std::uint8_t>{'o', 'l', 'd'}));

    // A good write replaces the file; no temporary is left in the folder.
    ASSERT_TRUE(EncodeImageFile(Path("old.gif"), picture, info));
    EXPECT_TRUE(ReadGif(Path("old.gif")));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(m_dir)) names.insert(e.path().filename().string());
    // The exact set also covers the failed writes above: neither x.png nor x.tif nor a temporary
    // file may be there.
    EXPECT_EQ(names, (std::set<std::string>{"old.gif", "old.jpg"}));
}

TEST_F(ImageCodec, ResizeRefusesBadSizesAndLeavesTheTargetAlone) {
    const QBgraImage source = ToBgra(MakePicture(16, 8, 4));
    struct Case {
        std::int32_t width, height;
        int interpolation;
        QImageStatus status;
    };
    // In the row 65536 x 64436 both sides are within the limit that 65537 breaks, so the area must
    // refuse it. That area is 2^32 - 72,089,600, which in signed 32-bit arithmetic would wrap to a
    // negative number and slip under any upper limit.
    const Case cases[] = {
        {0, 10, 1, QImageStatus::BadArgument},      {10, 0, 1, QImageStatus::BadArgument},
        {-1, 10, 1, QImageStatus::BadArgument},     {10, -5, 1, QImageStatus::BadArgument},
        {INT32_MIN, 1, 1, QImageStatus::BadArgument}, {10, 10, -1, QImageStatus::BadArgument},
        {10, 10, 5, QImageStatus::BadArgument},     {65537, 1, 1, QImageStatus::TooLarge},
        {1, 65537, 1, QImageStatus::TooLarge},      {65536, 64436, 1, QImageStatus::TooLarge},
        {INT32_MAX, INT32_MAX, 1, QImageStatus::TooLarge},
    };
    for (const Case& c : cases) {
        // The target starts as a real 3 x 3 picture, so a refused call that had cleared or resized
        // it would be noticed.
        QBgraImage target = ToBgra(MakePicture(3, 3, 4));
        const std::vector<std::uint8_t> before = target.m_bytes;
        const QImageResult r = ResizeBgraImage(source, c.width, c.height, c.interpolation, target);
        EXPECT_EQ(r.m_nStatus, c.status) << c.width << " x " << c.height << " / " << c.interpolation;
        EXPECT_EQ(target.m_nWidth, 3);
        EXPECT_EQ(target.m_bytes, before);
    }
    QBgraImage target;
    EXPECT_EQ(ResizeBgraImage(QBgraImage{}, 10, 10, 1, target).m_nStatus, QImageStatus::BadArgument);
}

TEST_F(ImageCodec, ResizeScalesEveryChannel) {
    // 2 x 2 distinct pixels, nearest-neighbour to 4 x 4: four 2 x 2 blocks.
    QBgraImage small;
    small.m_nWidth = small.m_nHeight = 2;
    // The four alpha values all differ, and the clear pixel has a colour. Scaling that treats
    // alpha apart, or multiplies colours by it, gives other bytes.
    small.m_bytes = {10, 20, 30, 0, 40, 50, 60, 255, 70, 80, 90, 128, 100, 110, 120, 7};
    QBgraImage big;
    ASSERT_TRUE(ResizeBgraImage(small, 4, 4, QIMG_INTER_NEAREST, big));
    ASSERT_EQ(big.m_bytes.size(), 64u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Halving both coordinates finds the source pixel. For x = 3, y = 1 the offset is (0*2
            // + 1)*4 = 4, the pixel {40, 50, 60, 255}.
            const std::uint8_t* want = &small.m_bytes[static_cast<size_t>(((y / 2) * 2 + x / 2) * 4)];
            EXPECT_EQ(std::memcmp(big.Row(y) + x * 4, want, 4), 0) << x << "," << y;
        }

    // Bilinear keeps a flat colour flat, alpha included, and may work in place.
    QBgraImage flat;
    flat.m_nWidth = 9;
    flat.m_nHeight = 5;
    for (int i = 0; i < 45; ++i) flat.m_bytes.insert(flat.m_bytes.end(), {1, 2, 3, 77});
    // Source and target are the same object, so the result must be complete before the source's
    // bytes are given up.
    ASSERT_TRUE(ResizeBgraImage(flat, 120, 90, QIMG_INTER_LINEAR, flat));
    ASSERT_EQ(flat.m_nWidth, 120);
    ASSERT_EQ(flat.m_nHeight, 90);
    for (size_t i = 0; i < flat.m_bytes.size(); i += 4) {
        ASSERT_EQ(flat.m_bytes[i + 3], 77);
        ASSERT_EQ(flat.m_bytes[i], 1);
    }
}

// ---- memory that decoding takes ------------------------------------------

long StatusKilobytes(const char* field) {
    // Reads one field of the process's status, such as "VmRSS: 1234 kB". stol skips the blanks
    // before the number and stops at the unit. -1 stands for a field that isn't there.
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// The growth of this process's peak resident memory over what it holds at
// Start. The kernel's peak is reset first, so that whatever earlier tests
// of this program took does not hide a decoder's allocation.
class PeakMemory {
public:
    // Call it after the test's input has been built, so that the input is part of the base and not
    // of the growth. GrowthMb means nothing before it.
    void Start() {
        std::ofstream reset("/proc/self/clear_refs");
        // Writing 5 to clear_refs sets the peak back to the memory now resident.
        reset << "5";
        // The stream is buffered, so the kernel sees the write, and can refuse it, only on
        // closing. The check has to come after that.
        reset.close();
        ASSERT_FALSE(reset.fail()) << "cannot reset the peak resident memory";
        m_nBaseKb = StatusKilobytes("VmRSS");
        ASSERT_GT(m_nBaseKb, 0);
    }
    // Compares the peak, not the present use, so memory that a decoder took and gave back still
    // counts. Whole megabytes are returned, with the rest cut off.
    long GrowthMb() const { return (StatusKilobytes("VmHWM") - m_nBaseKb) / 1024; }

private:
    long m_nBaseKb = 0;
};

using Bytes = std::vector<std::uint8_t>;

void PutBe32(Bytes& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<std::uint8_t>(x >> s));
}

// A PNG chunk with its correct CRC.
Bytes PngChunk(const char* type, const Bytes& data) {
    // A chunk is length, type, data, checksum. The length counts the data alone, while the
    // checksum covers type and data.
    Bytes v;
    PutBe32(v, static_cast<std::uint32_t>(data.size()));
    v.insert(v.end(), type, type + 4);
    v.insert(v.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // Skipped for empty data, whose pointer may be null: crc32 answers a null pointer with its
    // start value, and the checksum of the type would be lost.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    PutBe32(v, static_cast<std::uint32_t>(crc));
    return v;
}

// Inserts bytes into a PNG just after its IHDR chunk (signature 8 + 25).
Bytes AfterIhdr(Bytes png, const Bytes& insert) {
    // The picture is passed by value, so one source can serve several cases. What is inserted may
    // be a whole chunk or a bare header; with a bare header the bytes that follow are read as its
    // data.
    png.insert(png.begin() + 33, insert.begin(), insert.end());
    return png;
}

// Inserts bytes just before the IEND chunk (the last 12 bytes): a decoder
// reads them only after the pixels.
Bytes BeforeIend(Bytes png, const Bytes& insert) {
    // IEND has no data, so it is 4 length, 4 type and 4 checksum bytes.
    png.insert(png.end() - 12, insert.begin(), insert.end());
    return png;
}

Bytes Encode(const char* extension, const cv::Mat& image) {
    Bytes out;
    EXPECT_TRUE(cv::imencode(extension, image, out));
    return out;
}

// Files whose chunk or segment lengths claim far more than they hold. Each
// is refused as damaged, and decoding them all takes far less memory than
// one of the lengths.
TEST(ImageCodecMemory, LengthsBeyondTheFileAreRefusedWithoutAllocating) {
    const Bytes onePixel = Encode(".png", cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3)));
    Bytes textHeader;
    // The length says 2,147,483,632 bytes, but only "key", a zero and "v" follow, and no checksum.
    PutBe32(textHeader, 0x7FFFFFF0u);
    textHeader.insert(textHeader.end(), {'t', 'E', 'X', 't', 'k', 'e', 'y', 0, 'v'});
    // Signature, a 6 x 4 IHDR, then the header of a text chunk of 0x64610025
    // bytes: 41 bytes in all.
    Bytes bare = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const Bytes ihdr = PngChunk("IHDR", {0, 0, 0, 6, 0, 0, 0, 4, 8, 2, 0, 0, 0});
    bare.insert(bare.end(), ihdr.begin(), ihdr.end());
    // 0x64610025 is 1,684,078,629 bytes, announced by a file that ends right after the type.
    PutBe32(bare, 0x64610025u);
    bare.insert(bare.end(), {'t', 'E', 'X', 't'});
    ASSERT_EQ(bare.size(), 41u);

    Bytes profileHeader = textHeader;
    // The first four bytes are the length, so the type starts at index 4. Changing it keeps the
    // same false length for a different kind of chunk.
    std::memcpy(&profileHeader[4], "iCCP", 4);
    Bytes dataHeader = textHeader;
    std::memcpy(&dataHeader[4], "IDAT", 4);

    const Bytes jpeg = Encode(".jpg", cv::Mat(8, 8, CV_8UC3, cv::Scalar(10, 20, 30)));
    Bytes jpegApp1(jpeg.begin(), jpeg.begin() + 2);
    // The segment says it is 65535 bytes long, but the whole file has 2 + 10 + 38 = 50.
    jpegApp1.insert(jpegApp1.end(), {0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0});
    jpegApp1.insert(jpegApp1.end(), jpeg.begin() + 2, jpeg.begin() + 40);

    // A 4 x 4 BMP of 8 bits whose colour count or pixel offset is absurd.
    auto bmp = [](std::uint32_t colours, std::uint32_t offset) {
        Bytes v = {'B', 'M'};
        auto le32 = [&v](std::uint32_t x) {
            for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
        };
        // 14 and 40 bytes of headers, a table of 256 x 4 = 1024 bytes and 4 rows of 4 pixels. The
        // file has just this size; only the two parameters lie.
        le32(14 + 40 + 1024 + 16);
        le32(0);
        le32(offset);
        // 0x00080001 writes two 16-bit fields at once: with the low byte first it is 1 plane, then
        // 8 bits a pixel.
        for (std::uint32_t x : {40u, 4u, 4u, 0x00080001u, 0u, 16u, 2835u, 2835u, colours, 0u}) le32(x);
        v.resize(v.size() + 1024 + 16, 0);
        return v;
    };

    const std::pair<const char*, Bytes> files[] = {
        {"41-byte PNG with a text chunk of 1.6 GB", bare},
        {"BMP of 4 billion colours", bmp(0xFFFFFFFFu, 14 + 40 + 1024)},
        {"BMP whose pixels lie 2 GB on", bmp(0, 0x7FFFFFF0u)},
        {"1 x 1 PNG, text chunk of 2 GB before the pixels", AfterIhdr(onePixel, textHeader)},
        {"1 x 1 PNG, text chunk of 2 GB after the pixels", BeforeIend(onePixel, textHeader)},
        {"1 x 1 PNG, colour profile of 2 GB", AfterIhdr(onePixel, profileHeader)},
        {"1 x 1 PNG, data chunk of 2 GB", AfterIhdr(onePixel, dataHeader)},
        {"JPEG whose Exif segment runs past its end", jpegApp1},
    };
    PeakMemory memory;
    // The files exist by now and are part of the base, so the growth is what decoding takes.
    memory.Start();
    for (const auto& [what, bytes] : files) {
        QBgraImage pixels;
        QImageFileInfo info;
        const QImageResult r = DecodeImageBytes(bytes, pixels, info);
        EXPECT_EQ(r.m_nStatus, QImageStatus::Damaged) << what << ": " << r.m_strDetail;
        EXPECT_TRUE(pixels.IsEmpty()) << what;
    }
    // One peak is checked for all the files. Reserving and touching the memory for even the
    // smallest of the false PNG lengths would go far past it.
    EXPECT_LT(memory.GrowthMb(), 200);
    // The same 1 x 1 file without the chunk decodes.
    QBgraImage pixels;
    QImageFileInfo info;
    ASSERT_TRUE(DecodeImageBytes(onePixel, pixels, info));
    // The picture was made as blue 1, green 2, red 3 and decodes with full alpha, so the refusals
    // above were due to the inserted bytes.
    EXPECT_EQ(pixels.m_bytes, (Bytes{1, 2, 3, 255}));
}

// Metadata that the file really holds is left out of decoding: the pixels
// are those of the same file without it, alpha from a transparency table
// included, and the decoder allocates nothing in proportion to it.
TEST_F(ImageCodec, MetadataIsLeftOutOfDecodingAndThePixelsStay) {
    const cv::Mat picture = MakePicture(64, 48, 3);
    const Bytes png = Encode(".png", picture);
    const Bytes jpeg = Encode(".jpg", picture);

    Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    // 64 MB of text with a true length and checksum, so the chunk is valid and may not be refused.
    // It can only be stepped over.
    text.resize(std::size_t{64} << 20, 'x');
    const Bytes pngWithText = AfterIhdr(png, PngChunk("tEXt", text));

    // 1,000 Exif segments of 64 KB before the frame and another between
    // the tables; a comment too.
    Bytes app1 = {0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0};
    // The segment length 0xFFFF includes its own two bytes but not the two of the marker, hence 2
    // + 0xFFFF. A thousand of these come to about 65.5 MB.
    app1.resize(2 + 0xFFFF, 0);
    Bytes jpegWithExif(jpeg.begin(), jpeg.begin() + 2);
    for (int i = 0; i < 1000; ++i) jpegWithExif.insert(jpegWithExif.end(), app1.begin(), app1.end());
    // A comment segment: its length 5 is the two length bytes plus "abc".
    jpegWithExif.insert(jpegWithExif.end(), {0xFF, 0xFE, 0x00, 0x05, 'a', 'b', 'c'});
    jpegWithExif.insert(jpegWithExif.end(), jpeg.begin() + 2, jpeg.end());

    // A two-entry palette image of 2 x 1 pixels whose first entry is
    // transparent, with a time chunk between its tables.
    Bytes palette = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : {PngChunk("IHDR", {0, 0, 0, 2, 0, 0, 0, 1, 8, 3, 0, 0, 0}),
                               PngChunk("PLTE", {255, 0, 0, 0, 0, 255}), PngChunk("tIME", {7, 234, 1, 2, 3, 4, 5}),
                               PngChunk("tRNS", {0})}) {
        // The palette is red, then blue. The transparency table has one byte, so entry 0 is clear
        // and entry 1, which it doesn't reach, is opaque. The time chunk may be dropped, but the
        // tables on both sides of it may not.
        palette.insert(palette.end(), chunk.begin(), chunk.end());
    }
    const Bytes row = {0, 0, 1};  // filter byte, then the two indices
    Bytes deflated(compressBound(row.size()));
    uLongf deflatedSize = deflated.size();
    ASSERT_EQ(compress(deflated.data(), &deflatedSize, row.data(), row.size()), Z_OK);
    // compressBound gave room for the worst case; the chunk must hold only the bytes that compress
    // really wrote.
    deflated.resize(deflatedSize);
    for (const Bytes& chunk : {PngChunk("IDAT", deflated), PngChunk("IEND", {})})
        palette.insert(palette.end(), chunk.begin(), chunk.end());

    // A GIF whose control extension (transparent entry 2) goes on with
    // 100 MB of further sub-blocks.
    const Bytes gif = ReadBytes(MakeGif(40, 30, 2));
    Bytes gifWithLongControl = gif;
    // Extension introducer, control label and block size 4: the start of the control extension
    // that MakeGif writes for a transparent entry.
    const std::uint8_t controlHead[] = {0x21, 0xF9, 0x04};
    const auto control = std::search(gifWithLongControl.begin(), gifWithLongControl.end(), std::begin(controlHead),
                                     std::end(controlHead));
    ASSERT_NE(control, gifWithLongControl.end());
    Bytes subBlocks;
    for (int i = 0; i < 400000; ++i) {
        // Each sub-block is a length byte of 255 and 255 bytes of data, so 400,000 of them make
        // 102,400,000 bytes.
        subBlocks.push_back(255);
        subBlocks.resize(subBlocks.size() + 255, 'g');
    }
    // Three head bytes and four data bytes come before the terminator, so offset 7 puts the
    // sub-blocks between the real data and the end of the extension.
    gifWithLongControl.insert(control + 7, subBlocks.begin(), subBlocks.end());  // before its terminator

    auto decode = [](const Bytes& bytes, QBgraImage& pixels) {
        QImageFileInfo info;
        const QImageResult r = DecodeImageBytes(bytes, pixels, info);
        EXPECT_TRUE(r) << r.m_strDetail;
    };
    QBgraImage plainPng, plainJpeg, plainGif;
    // The plain files are decoded before measuring starts, so their results count towards the
    // base.
    decode(png, plainPng);
    decode(jpeg, plainJpeg);
    decode(gif, plainGif);

    PeakMemory memory;
    memory.Start();
    QBgraImage fromText, fromExif, fromPalette, fromGif;
    decode(pngWithText, fromText);
    decode(jpegWithExif, fromExif);
    decode(palette, fromPalette);
    decode(gifWithLongControl, fromGif);
    // Each of the three bulky files carries 64 MB or more of metadata, so copying even one of them
    // while decoding breaks this limit.
    EXPECT_LT(memory.GrowthMb(), 16);

    EXPECT_EQ(fromText.m_bytes, plainPng.m_bytes);
    EXPECT_EQ(fromExif.m_bytes, plainJpeg.m_bytes);
    EXPECT_EQ(fromGif.m_bytes, plainGif.m_bytes);
    // Pixel 4 of the first row has the index (4/2 + 0) % 4 = 2. Its alpha shows that the
    // transparent entry was still read from the lengthened extension.
    EXPECT_EQ(fromGif.Row(0)[3 + 4 * 4], 0);  // index 2: transparent
    // Red with alpha 0, then blue with alpha 255, both as blue, green, red, alpha.
    EXPECT_EQ(fromPalette.m_bytes, (Bytes{0, 0, 255, 0, 255, 0, 0, 255}));
}

// Damage inside the parts that are left out is still damage where it
// matters: a chunk type that is no chunk type, an unknown critical chunk.
TEST(ImageCodecMemory, UnknownCriticalChunksAndBadTypesAreDamage) {
    const Bytes png = Encode(".png", cv::Mat(2, 2, CV_8UC3, cv::Scalar(9, 9, 9)));
    Bytes badType = PngChunk("tEXt", {'a', 0, 'b'});
    // Turns the type into "1EXt". PNG chunk types consist of letters, so this can't be passed over
    // as an unknown chunk.
    badType[4] = '1';
    // In PNG a capital first letter marks a chunk that a decoder must understand, so "ZZZZ" has to
    // be refused. The last file keeps 33 bytes up to the end of IHDR and 7 more, one short of the
    // next chunk's length and type.
    const std::pair<const char*, Bytes> files[] = {
        {"unknown critical chunk", AfterIhdr(png, PngChunk("ZZZZ", {1, 2, 3}))},
        {"chunk type with a digit", AfterIhdr(png, badType)},
        {"chunk header cut short", Bytes(png.begin(), png.begin() + 40)},
    };
    for (const auto& [what, bytes] : files) {
        QBgraImage pixels;
        QImageFileInfo info;
        EXPECT_EQ(DecodeImageBytes(bytes, pixels, info).m_nStatus, QImageStatus::Damaged) << what;
    }
    // An unknown ancillary chunk is simply left out.
    QBgraImage pixels;
    QImageFileInfo info;
    // The small first letter of "zzZZ" makes the chunk optional, so the same data is accepted
    // here.
    EXPECT_TRUE(DecodeImageBytes(AfterIhdr(png, PngChunk("zzZZ", {1, 2, 3})), pixels, info));
}

TEST(ImageFormats, ExtensionsAndSignatures) {
    const std::pair<const char*, QImageFormat> names[] = {
        {"a.jpg", QImageFormat::Jpeg}, {"a.JPEG", QImageFormat::Jpeg}, {"a.jpe", QImageFormat::Jpeg},
        {"a.jfif", QImageFormat::Jpeg}, {"b.png", QImageFormat::Png},  {"c.BMP", QImageFormat::Bmp},
        {"c.dib", QImageFormat::Bmp},  {"d.Gif", QImageFormat::Gif},   {"e.tiff", QImageFormat::None},
        {"jpg", QImageFormat::None},   {"f.png.txt", QImageFormat::None}, {"_s64x64logo", QImageFormat::None},
    };
    // Only the last extension counts and its case doesn't. A name without a dot has none, so "jpg"
    // alone gives None.
    for (const auto& [name, format] : names) EXPECT_EQ(ImageFormatFromExtension(name), format) << name;

    EXPECT_EQ(SniffImageFormat(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '7', 'a'}), QImageFormat::Gif);
    EXPECT_EQ(SniffImageFormat(std::vector<std::uint8_t>{'G', 'I', 'F', '8', '8', 'a'}), QImageFormat::None);
    // Two bytes are too few for the JPEG signature, though they are its start marker. Short and
    // empty input must give None without reading past the end.
    EXPECT_EQ(SniffImageFormat(std::vector<std::uint8_t>{0xFF, 0xD8}), QImageFormat::None);
    EXPECT_EQ(SniffImageFormat(std::vector<std::uint8_t>{}), QImageFormat::None);
    EXPECT_TRUE(IsGreyColorTable(MakeGreyColorTable()));
    std::vector<QPaletteEntry> almost = MakeGreyColorTable();
    // One red sample of 1 where green and blue stay at 200 is enough: every entry is looked at,
    // not only the first ones.
    almost[200].m_nRed = 1;
    EXPECT_FALSE(IsGreyColorTable(almost));
}

}  // namespace
