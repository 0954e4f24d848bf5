/*
 * Drives QImageFile through load, resize and save on files made afresh in a temporary folder for
 * each test, and checks the written files with OpenCV or giflib as well as through the class
 * itself. MakePicture and WriteGif produce sources with known pixels, MakeSources writes one
 * source per format, and ReadGif brings a GIF back with its colour table. The usual path is to
 * load a source, resize it, save it under a name whose extension picks the format, and open the
 * result again. Tests of refused calls first load a good picture, so they also show what a refusal
 * does to pixels already held.
 */
#include "engine/QImageFile.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "model/util/PathForm.h"

using namespace zelk;
namespace fs = std::filesystem;

namespace {

// A picture of flat blocks; with four channels its left quarter is clear.
cv::Mat MakePicture(int width, int height, int channels) {
    // OpenCV takes rows before columns, so the height comes first.
    cv::Mat m(height, width, CV_8UC(channels));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = m.ptr<std::uint8_t>(y) + x * channels;
            // Four columns by two rows give blocks 0 to 7. In a 320 x 240 picture the pixel (100,
            // 130) has column 1 and row 1, so block 5 and the bytes 150, 130, 200. The largest
            // block still fits a byte: 30 * 7 is 210, and 255 - 25 * 7 is 80.
            const int block = (x * 4 / width) + 4 * (y * 2 / height);
            p[0] = static_cast<std::uint8_t>(30 * block);
            p[1] = static_cast<std::uint8_t>(255 - 25 * block);
            p[2] = static_cast<std::uint8_t>((block % 2) * 200);
            if (channels == 4) p[3] = x < width / 4 ? 0 : 255;
        }
    }
    return m;
}

// The 256-colour table of the test GIF: a colour ramp nobody would mistake
// for grey.
std::vector<GifColorType> TestPalette() {
    std::vector<GifColorType> colors(256);
    for (int i = 0; i < 256; ++i) {
        // Entry 100 is red 100, green 155, blue 700 & 255 = 188. Red and green add up to 255,
        // which is odd, so they differ in every entry and no entry is grey.
        colors[static_cast<size_t>(i)] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i),
                                                      static_cast<GifByteType>((i * 7) & 255)};
    }
    return colors;
}

// Writes a 256-colour GIF with giflib's own encoder.
void WriteGif(const fs::path& path, int width, int height) {
    const std::vector<GifColorType> colors = TestPalette();
    int error = 0;
    // The false lets giflib overwrite a file of that name. A failed ASSERT here leaves only this
    // helper, not the calling test, which then goes on without a usable GIF.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    ASSERT_NE(gif, nullptr);
    // giflib copies the table here and again for the screen descriptor, so this map stays ours and
    // is freed separately after the file is closed.
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    ASSERT_EQ(EGifPutScreenDesc(gif, width, height, 8, 0, map), GIF_OK);
    // No local colour table is passed, so the image uses the global one given with the screen
    // descriptor.
    ASSERT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    std::vector<GifByteType> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // Each row starts three entries further on than the row above: pixel (10, 20) gets index
        // 70. The palette test recomputes the same formula, so the two must change together.
        for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = static_cast<GifByteType>((x + y * 3) & 255);
        ASSERT_EQ(EGifPutLine(gif, row.data(), width), GIF_OK);
    }
    ASSERT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
}

// The first image of a GIF, copied out of giflib's memory: one table index per pixel, row after
// row. The colours stay empty if the file has no table.
struct GifRead {
    int width = 0, height = 0;
    std::vector<GifColorType> colors;
    std::vector<GifByteType> indices;
};

// Gives nothing when the file cannot be opened or decoded or holds no image, so a test can use the
// result as a check that the file really is a GIF.
std::optional<GifRead> ReadGif(const fs::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return std::nullopt;
    std::optional<GifRead> out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage& im = gif->SavedImages[0];
        // An image's own colour table takes precedence over the global one, as the GIF format lays
        // down.
        const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
        GifRead r;
        r.width = im.ImageDesc.Width;
        r.height = im.ImageDesc.Height;
        if (map) r.colors.assign(map->Colors, map->Colors + map->ColorCount);
        // The raster belongs to giflib and goes away with DGifCloseFile, so it is copied before
        // the close.
        r.indices.assign(im.RasterBits, im.RasterBits + r.width * r.height);
        out = r;
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Gives each test a folder of its own, so files left by one test cannot satisfy the checks of
// another.
class ImageFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zelk-imagefile-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string and
        // holds the real folder name only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // With an error code, a folder that cannot be removed does not throw out of the teardown.
        fs::remove_all(m_dir, ec);
    }
    fs::path Fs(const std::string& name) const { return m_dir / name; }  // UTF-8 bytes on Linux
    // The program's own path form of a file in the folder.
    std::u16string Path(const std::string& name) const { return FromFsPath(Fs(name)); }

    // Sources of each format, written by OpenCV or giflib.
    void MakeSources() {
        ASSERT_TRUE(cv::imwrite(Fs("photo.jpg").string(), MakePicture(320, 240, 3)));
        ASSERT_TRUE(cv::imwrite(Fs("logo.png").string(), MakePicture(320, 240, 4)));
        // The odd size matters for BMP, whose rows are padded to four bytes: 321 pixels of three
        // bytes are 963, stored as 964. A reader or writer that ignores the padding would skew the
        // picture.
        ASSERT_TRUE(cv::imwrite(Fs("icon.bmp").string(), MakePicture(321, 239, 3)));
        WriteGif(Fs("banner.gif"), 320, 240);
    }

    fs::path m_dir;
};

TEST_F(ImageFile, EachFormatLoadsResizesAndSavesInItsOwnFormat) {
    MakeSources();
    // The depth is that of the source file and is expected unchanged after the resize and again in
    // the saved file. GIF has no channel count here because it is read back with giflib.
    struct Case {
        const char* source;
        const char* target;
        int width, height, depth;
        int channelsOnDisk;  // as OpenCV reads the written file; 0 for GIF
    };
    const Case cases[] = {
        {"photo.jpg", "photo_s120x90.jpg", 320, 240, 24, 3},
        {"logo.png", "logo_s120x90.png", 320, 240, 32, 4},
        {"icon.bmp", "icon_s120x90.bmp", 321, 239, 24, 3},
        {"banner.gif", "banner_s120x90.gif", 320, 240, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        QImageFile image;
        ASSERT_TRUE(image.Load(Path(c.source))) << image.GetLastResult().m_strDetail;
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        EXPECT_EQ(image.GetBitDepth(), c.depth);
        ASSERT_TRUE(image.Resize(120, 90, QIMG_INTER_LINEAR));
        EXPECT_EQ(image.GetWidth(), 120);
        EXPECT_EQ(image.GetHeight(), 90);
        // Pixels are held as four bytes whatever the file's depth, so even the 8-bit GIF takes
        // 43200 bytes at this size.
        EXPECT_EQ(image.GetPixels().m_bytes.size(), 120u * 90u * 4u);
        EXPECT_EQ(image.GetBitDepth(), c.depth);  // the file's depth is not the pixels'
        ASSERT_TRUE(image.Save(Path(c.target))) << image.GetLastResult().m_strDetail;

        if (c.channelsOnDisk != 0) {
            const cv::Mat disk = cv::imread(Fs(c.target).string(), cv::IMREAD_UNCHANGED);
            ASSERT_FALSE(disk.empty());
            EXPECT_EQ(disk.cols, 120);
            EXPECT_EQ(disk.rows, 90);
            EXPECT_EQ(disk.channels(), c.channelsOnDisk);
        } else {
            const std::optional<GifRead> gif = ReadGif(Fs(c.target));
            ASSERT_TRUE(gif);
            EXPECT_EQ(gif->width, 120);
            EXPECT_EQ(gif->height, 90);
        }
        // A fresh object has only the file to go by, so the depth it reports was really written
        // and is not left over from the first load.
        QImageFile again;
        ASSERT_TRUE(again.Load(Path(c.target)));
        EXPECT_EQ(again.GetWidth(), 120);
        EXPECT_EQ(again.GetHeight(), 90);
        EXPECT_EQ(again.GetBitDepth(), c.depth);
    }
}

// Follows the colour table from the file through load, resize and save, and compares it entry by
// entry, so a table rebuilt from the resized pixels or put in another order would fail.
TEST_F(ImageFile, An8BitGifKeepsItsColourTable) {
    WriteGif(Fs("banner.gif"), 64, 48);
    QImageFile image;
    ASSERT_TRUE(image.Load(Path("banner.gif")));
    ASSERT_EQ(image.GetBitDepth(), 8);
    const std::vector<GifColorType> palette = TestPalette();
    ASSERT_EQ(image.GetFileInfo().m_colorTable.size(), 256u);

    // Loaded pixels are the table's colours with alpha 255.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Pixel (10, 20) has index 70, which is red 70, green 185, blue 234. In memory the
            // order is blue, green, red, alpha, so its bytes are 234, 185, 70, 255.
            const GifColorType& c = palette[static_cast<size_t>((x + y * 3) & 255)];
            const std::uint8_t* p = image.GetPixels().Row(y) + x * 4;
            ASSERT_EQ(p[0], c.Blue);
            ASSERT_EQ(p[1], c.Green);
            ASSERT_EQ(p[2], c.Red);
            ASSERT_EQ(p[3], 255);
        }

    ASSERT_TRUE(image.Resize(30, 20, QIMG_INTER_LINEAR));
    ASSERT_TRUE(image.Save(Path("small.gif")));
    const std::optional<GifRead> gif = ReadGif(Fs("small.gif"));
    ASSERT_TRUE(gif);
    ASSERT_EQ(gif->colors.size(), 256u);
    for (size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(gif->colors[i].Red, palette[i].Red) << i;
        EXPECT_EQ(gif->colors[i].Green, palette[i].Green) << i;
        EXPECT_EQ(gif->colors[i].Blue, palette[i].Blue) << i;
    }
    EXPECT_EQ(gif->width, 30);
    EXPECT_EQ(gif->height, 20);

    // Saved under another format, the palette image is written in colour.
    ASSERT_TRUE(image.Save(Path("small.png")));
    // Three channels on disk mean neither a single grey or index channel nor an added alpha
    // channel.
    EXPECT_EQ(cv::imread(Fs("small.png").string(), cv::IMREAD_UNCHANGED).channels(), 3);
}

TEST_F(ImageFile, A32BitPngKeepsItsAlphaThroughLoadAndResize) {
    ASSERT_TRUE(cv::imwrite(Fs("logo.png").string(), MakePicture(80, 40, 4)));
    QImageFile image;
    ASSERT_TRUE(image.Load(Path("logo.png")));
    EXPECT_EQ(image.GetBitDepth(), 32);
    // The clear quarter of an 80-pixel row is x below 20. Pixel 5 lies inside it and pixel 50
    // outside; the + 3 picks the alpha byte of the four.
    EXPECT_EQ(image.GetPixels().Row(10)[5 * 4 + 3], 0);
    EXPECT_EQ(image.GetPixels().Row(10)[50 * 4 + 3], 255);
    ASSERT_TRUE(image.Resize(40, 20, QIMG_INTER_LINEAR));
    // Clear well inside the left quarter, opaque well to its right.
    for (int y = 0; y < 20; ++y) {
        // Halving the width moves the edge to x = 10. Pixels 3 and 30 are far enough from it that
        // linear interpolation does not blend the two sides.
        EXPECT_EQ(image.GetPixels().Row(y)[3 * 4 + 3], 0) << y;
        EXPECT_EQ(image.GetPixels().Row(y)[30 * 4 + 3], 255) << y;
    }
    ASSERT_TRUE(image.Save(Path("logo_s40x20.png")));
    const cv::Mat disk = cv::imread(Fs("logo_s40x20.png").string(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(disk.channels(), 4);
    // OpenCV's at takes the row first, so this is x = 3 in row 5.
    EXPECT_EQ(disk.at<cv::Vec4b>(5, 3)[3], 0);
    EXPECT_EQ(disk.at<cv::Vec4b>(5, 30)[3], 255);
}

TEST_F(ImageFile, ResizeLimits) {
    cv::Mat tiny(2, 3, CV_8UC3, cv::Scalar(1, 2, 3));
    ASSERT_TRUE(cv::imwrite(Fs("tiny.png").string(), tiny));
    // Sizes are tried at each limit and one above it, then zero, negative sizes and interpolation
    // codes that are not accepted.
    struct Case {
        std::int32_t width, height;
        std::int32_t interpolation;
        bool resized;
    };
    const Case cases[] = {
        {1, QIMAGE_MAX_RESIZE_HEIGHT, 1, true},       // 64436 high works
        {1, QIMAGE_MAX_RESIZE_HEIGHT + 1, 1, false},  // one above does not
        {QIMAGE_MAX_WIDTH, 1, 1, true},
        {QIMAGE_MAX_WIDTH + 1, 1, 1, false},
        {QIMAGE_MAX_WIDTH, QIMAGE_MAX_RESIZE_HEIGHT, 1, false},  // 4 G pixels: refused, nothing allocated
        {0, 10, 1, false},
        {10, 0, 1, false},
        {-5, 10, 1, false},
        {10, -1, 1, false},
        {10, 10, 9, false},
        {10, 10, -1, false},
    };
    for (const Case& c : cases) {
        // Loaded anew for each case, so every case starts from 3 x 2 and not from the size the
        // previous one left.
        QImageFile image;
        ASSERT_TRUE(image.Load(Path("tiny.png")));
        EXPECT_EQ(image.Resize(c.width, c.height, c.interpolation), c.resized)
            << c.width << " x " << c.height << " / " << c.interpolation;
        // A refused resize must leave the picture as it was, at 3 x 2 and with its pixels, rather
        // than half changed.
        EXPECT_EQ(image.GetWidth(), c.resized ? c.width : 3);
        EXPECT_EQ(image.GetHeight(), c.resized ? c.height : 2);
        EXPECT_EQ(image.GetPixels().m_nWidth, image.GetWidth());
        EXPECT_TRUE(image.HasPixels());
    }
    // An object that has loaded nothing has no pixels to resize and keeps its zero size.
    QImageFile empty;
    EXPECT_FALSE(empty.Resize(10, 10, 1));
    EXPECT_EQ(empty.GetWidth(), 0);
}

TEST_F(ImageFile, FailedLoadsHoldNothingAndSaveNothing) {
    MakeSources();
    // Twenty bytes of 0xFF hold no picture data at all, while half.jpg below has a valid start and
    // breaks off later, where a lenient decoder could still return a partial picture.
    std::ofstream(Fs("cut.jpg"), std::ios::binary) << std::string(20, '\xFF');
    {
        // Truncate a real JPEG: the first half of its bytes.
        std::ifstream in(Fs("photo.jpg"), std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::ofstream(Fs("half.jpg"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    std::ofstream(Fs("text.png"), std::ios::binary) << "not an image at all";
    for (const char* name : {"half.jpg", "cut.jpg", "text.png", "missing.gif"}) {
        SCOPED_TRACE(name);
        QImageFile image;
        // A failed load must drop this picture. If it stayed, the later save would write the logo
        // under the name of another image.
        ASSERT_TRUE(image.Load(Path("logo.png")));  // something held before
        EXPECT_FALSE(image.Load(Path(name)));
        EXPECT_FALSE(image.HasPixels());
        EXPECT_EQ(image.GetWidth(), 0);
        EXPECT_EQ(image.GetHeight(), 0);
        EXPECT_EQ(image.GetBitDepth(), 0);
        EXPECT_FALSE(image.GetLastResult());
        // A resized copy of a bad source is never written.
        EXPECT_FALSE(image.Resize(10, 10, 1));
        EXPECT_FALSE(image.Save(Path("out.png")));
        // The folder is shared by the four names, so a file written for any one of them would also
        // show up in the later rounds.
        EXPECT_FALSE(fs::exists(Fs("out.png")));
    }
}

TEST_F(ImageFile, SaveNeedsAnExtensionThatAnEncoderServes) {
    MakeSources();
    QImageFile image;
    ASSERT_TRUE(image.Load(Path("photo.jpg")));
    // The resized name of an image token without extension has none.
    EXPECT_FALSE(image.Save(Path("_s64x64logo")));
    EXPECT_FALSE(image.Save(Path("photo.tif")));
    EXPECT_FALSE(fs::exists(Fs("_s64x64logo")));
    EXPECT_FALSE(fs::exists(Fs("photo.tif")));
    // The format follows the extension, not the source.
    ASSERT_TRUE(image.Save(Path("photo.GIF")));
    // Reading it with giflib shows that the upper-case extension chose real GIF encoding, for a
    // JPEG source that brings no colour table of its own.
    EXPECT_TRUE(ReadGif(Fs("photo.GIF")));
}

TEST_F(ImageFile, JapaneseNamesPermissionsAndReplacing) {
    fs::create_directories(Fs("商品画像"));
    ASSERT_TRUE(cv::imwrite(Fs("商品画像/写真.png").string(), MakePicture(40, 30, 3)));
    QImageFile image;
    ASSERT_TRUE(image.Load(Path("商品画像/写真.png")));
    ASSERT_TRUE(image.Resize(20, 15, 1));

    // A fixed mask makes the expected mode independent of the account that runs the tests: 0666
    // without the bits of 022 is 0644. The previous mask is put back after the save.
    const mode_t saved = ::umask(022);
    std::ofstream(Fs("商品画像/写真_s20x15.png"), std::ios::binary) << "stale";
    ASSERT_TRUE(image.Save(Path("商品画像/写真_s20x15.png")));
    ::umask(saved);
    const cv::Mat disk = cv::imread(Fs("商品画像/写真_s20x15.png").string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(disk.empty());
    EXPECT_EQ(disk.cols, 20);
    struct stat st {};
    ASSERT_EQ(::stat(Fs("商品画像/写真_s20x15.png").c_str(), &st), 0);
    // The saved file must be readable by others, as ordinary new files are; one left with the 0600
    // of a private temporary file would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // Release empties the object, which can load again.
    image.Release();
    EXPECT_FALSE(image.HasPixels());
    EXPECT_EQ(image.GetWidth(), 0);
    // After a release there is nothing to save, just as after a failed load, yet the same object
    // can be loaded again.
    EXPECT_FALSE(image.Save(Path("again.png")));
    EXPECT_TRUE(image.Load(Path("商品画像/写真_s20x15.png")));
    EXPECT_EQ(image.GetWidth(), 20);
}

}  // namespace
