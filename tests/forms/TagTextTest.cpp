// The text the image tag maker and the link makers build, without windows:
// tags for real images of every format the test writes (and for damaged
// or missing ones), every display type, thumbnails fitted into a box,
// alternative texts and link targets, escaping of what the user types, and
// links to the files of a folder.

#include "forms/QImageTagText.h"
#include "forms/QLinkTagText.h"
#include "model/util/PathForm.h"
#include "platform/QImageCodec.h"
#include "tests/forms/TestImages.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteGreyImage;
using testing::WriteBytes;

using testing::Utf8;

// A user image folder with images of the four formats, one in a
// sub-folder, a damaged one and a text file.
class ImageFolder : public ::testing::Test {
protected:
    // The shapes are chosen for the scaling checks: 4:3 landscape, 1:2 portrait, a very flat strip
    // and a square. The tests' expected numbers depend on these sizes, so changing one here means
    // recomputing them.
    ImageFolder() {
        m_root = m_temp / u"image";
        WriteGreyImage(m_temp.FsPath() / "image" / "land.png", 400, 300);
        WriteGreyImage(m_temp.FsPath() / "image" / "port.jpg", 300, 600);
        WriteGreyImage(m_temp.FsPath() / "image" / "wide.bmp", 1000, 10);
        WriteGreyImage(m_temp.FsPath() / "image" / "sub" / "deep.gif", 100, 100);
        // Begins with the PNG signature but has no header after it. Extension and first bytes look
        // right, yet no size can be read.
        WriteBytes(m_temp / u"image\\broken.png", "\x89PNG\r\n\x1a\n not really");
        WriteBytes(m_temp / u"image\\notes.txt", "text");
    }
    // Gives the full path in the backslash form used for the builders; sub-folders are written as
    // "sub\\deep.gif".
    std::u16string In(std::u16string_view relative) const { return m_root + u"\\" + std::u16string(relative); }

    TempFolder m_temp;
    // Tags name their images relative to this folder, so "sub\\deep.gif" below it becomes
    // "./sub/deep.gif" with forward slashes.
    std::u16string m_root;
};

TEST_F(ImageFolder, SizesComeFromTheHeadersOfEveryFormat) {
    struct Case {
        const char16_t* name;
        std::int64_t nWidth, nHeight;
    };
    // Damaged, non-image and missing files, and even a folder, all give 0 x 0. Zero thus means
    // "size unknown", which the tag builder relies on to leave out width and height.
    const Case cases[] = {
        {u"land.png", 400, 300}, {u"port.jpg", 300, 600}, {u"wide.bmp", 1000, 10}, {u"sub\\deep.gif", 100, 100},
        {u"broken.png", 0, 0},   {u"notes.txt", 0, 0},    {u"missing.png", 0, 0},  {u"sub", 0, 0},
    };
    for (const Case& c : cases) {
        const QImagePixelSize size = ReadImagePixelSize(In(c.name));
        EXPECT_EQ(size.nWidth, c.nWidth) << Utf8(c.name);
        EXPECT_EQ(size.nHeight, c.nHeight) << Utf8(c.name);
    }
}

TEST_F(ImageFolder, EachDisplayTypeBuildsItsTag) {
    struct Case {
        const char* what;
        const char16_t* file;
        QImageTagOptions options;
        const char* tag;
    };
    // The type runs from 1 (as is) through 2 (sized) and 3 (sized, with a link) to 4 (thumbnail).
    // `edited` says which input counts: 1 the width and height, 3 the percentage. A target or
    // alignment of -1 adds no attribute.
    const auto opts = [](int type, int edited, int w, int h, int p, int target = -1, int align = -1) {
        QImageTagOptions o;
        o.nDisplayType = type;
        o.nLastEdited = edited;
        o.nWidth = w;
        o.nHeight = h;
        o.nPercent = p;
        o.nTarget = target;
        o.nAlign = align;
        return o;
    };
    // Percentages scale the real size: 30% of 400 x 300 is 120 x 90. Thumbnails keep their
    // proportions and use the tighter side of the box: 400 x 300 into 160 x 160 scales by 0.4 to
    // 160 x 120, and 300 x 600 becomes 80 x 160. The strip of 1000 x 10 in a 50 x 50 box would be
    // half a pixel high, so the full image is used.
    const Case cases[] = {
        {"as is, nothing else chosen", u"land.png", opts(1, 0, 160, 160, 30),
         "<img src=\"_IMAGE_FOLDER(./land.png)\">"},
        {"as is keeps the alignment", u"land.png", opts(1, 0, 160, 160, 30, 1, 3),
         "<img src=\"_IMAGE_FOLDER(./land.png)\" align=\"left\">"},
        {"sized by the edits", u"land.png", opts(2, 1, 50, 40, 30, -1, 1),
         "<img src=\"_IMAGE_FOLDER(./land.png)\" width=\"50\" height=\"40\" align=\"middle\">"},
        {"sized with an empty height", u"land.png", opts(2, 1, 50, 0, 30),
         "<img src=\"_IMAGE_FOLDER(./land.png)\" width=\"50\">"},
        {"percentage edited last ignores the edits", u"land.png", opts(2, 3, 50, 40, 30),
         "<img src=\"_IMAGE_FOLDER(./land.png)\" width=\"120\" height=\"90\">"},
        {"percentage of an unreadable image: no size", u"broken.png", opts(2, 3, 50, 40, 30),
         "<img src=\"_IMAGE_FOLDER(./broken.png)\">"},
        {"percentage of a text file: no size", u"notes.txt", opts(3, 3, 50, 40, 30),
         "<a href=\"_IMAGE_FOLDER(./notes.txt)\"><img src=\"_IMAGE_FOLDER(./notes.txt)\"></a>"},
        {"sized with a link and a target", u"land.png", opts(3, 3, 50, 40, 50, 1),
         "<a href=\"_IMAGE_FOLDER(./land.png)\" target=\"_blank\"><img src=\"_IMAGE_FOLDER(./land.png)\" "
         "width=\"200\" height=\"150\"></a>"},
        {"thumbnail of a landscape image", u"land.png", opts(4, 0, 160, 160, 30),
         "<a href=\"_IMAGE_FOLDER(./land.png)\"><img src=\"_IMAGE_FOLDER(./land.png,160,120)\" width=\"160\" "
         "height=\"120\"></a>"},
        {"thumbnail of a portrait image", u"port.jpg", opts(4, 0, 160, 160, 30, 0),
         "<a href=\"_IMAGE_FOLDER(./port.jpg)\" target=\"_self\"><img src=\"_IMAGE_FOLDER(./port.jpg,80,160)\" "
         "width=\"80\" height=\"160\"></a>"},
        {"thumbnail in a sub-folder", u"sub\\deep.gif", opts(4, 0, 200, 50, 30),
         "<a href=\"_IMAGE_FOLDER(./sub/deep.gif)\"><img src=\"_IMAGE_FOLDER(./sub/deep.gif,50,50)\" width=\"50\" "
         "height=\"50\"></a>"},
        {"thumbnail of an unreadable image: the full one", u"broken.png", opts(4, 0, 160, 160, 30),
         "<a href=\"_IMAGE_FOLDER(./broken.png)\"><img src=\"_IMAGE_FOLDER(./broken.png)\"></a>"},
        {"thumbnail into an empty box: the full one", u"land.png", opts(4, 0, 0, 160, 30),
         "<a href=\"_IMAGE_FOLDER(./land.png)\"><img src=\"_IMAGE_FOLDER(./land.png)\"></a>"},
        {"thumbnail too thin to show: the full one", u"wide.bmp", opts(4, 0, 50, 50, 30),
         "<a href=\"_IMAGE_FOLDER(./wide.bmp)\"><img src=\"_IMAGE_FOLDER(./wide.bmp)\"></a>"},
    };
    for (const Case& c : cases) {
        const QMadeTags made = BuildImageTags(m_root, {In(c.file)}, c.options);
        // Must be an ASSERT, since tags[0] below may not be read from an empty vector. It ends the
        // whole test, so later cases are not tried.
        ASSERT_EQ(made.tags.size(), 1u) << c.what;
        EXPECT_EQ(Utf8(made.tags[0]), c.tag) << c.what;
        EXPECT_EQ(Utf8(made.text), std::string(c.tag) + "\r\n") << c.what;
    }
}

TEST_F(ImageFolder, AlternativeTextsAreNumberedAndEscaped) {
    QImageTagOptions options;
    options.nDisplayType = QIMAGE_TAG_AS_IS;
    options.strAlt = u"x";
    // The first image keeps the plain text and later ones are numbered by their place in the list,
    // from (1). The order passed in is the order of the tags; it is not sorted by name.
    const QMadeTags three = BuildImageTags(m_root, {In(u"port.jpg"), In(u"land.png"), In(u"sub\\deep.gif")}, options);
    EXPECT_EQ(Utf8(three.text),
              "<img src=\"_IMAGE_FOLDER(./port.jpg)\" alt=\"x\">\r\n"
              "<img src=\"_IMAGE_FOLDER(./land.png)\" alt=\"x(1)\">\r\n"
              "<img src=\"_IMAGE_FOLDER(./sub/deep.gif)\" alt=\"x(2)\">\r\n");

    // What the user types stays as typed, escaped for the attribute: the
    // names of the tag's own parts and runs of blanks included.
    struct Case {
        const char16_t* alt;
        const char* attribute;
    };
    const Case cases[] = {
        {u"a\"b><img onerror=x>", "alt=\"a&quot;b&gt;&lt;img onerror=x&gt;\""},
        {u"Tom & Jerry", "alt=\"Tom &amp; Jerry\""},
        {u"SRC  WIDTH HEIGHT >", "alt=\"SRC  WIDTH HEIGHT &gt;\""},
        {u"日本語の説明", "alt=\"日本語の説明\""},
    };
    // With a single image no number is appended, so the attribute shows the escaping alone. Quotes
    // and angle brackets must be escaped, or the typed text would end the attribute or the tag
    // early.
    for (const Case& c : cases) {
        options.strAlt = c.alt;
        const QMadeTags made = BuildImageTags(m_root, {In(u"land.png")}, options);
        ASSERT_EQ(made.tags.size(), 1u);
        EXPECT_EQ(Utf8(made.tags[0]), "<img src=\"_IMAGE_FOLDER(./land.png)\" " + std::string(c.attribute) + ">")
            << Utf8(c.alt);
    }
}

TEST(TagText, EditsOfDigitsReadAsNumbers) {
    struct Case {
        const char16_t* text;
        std::int64_t value;
    };
    // Reading stops at the first character that is not a digit, so "12px" gives 12 and "x1" gives
    // 0, the same as an empty edit. Twenty nines are held at 999999999 instead of overflowing.
    const Case cases[] = {{u"", 0}, {u"160", 160}, {u"007", 7}, {u"12px", 12}, {u"x1", 0},
                          {u"99999999999999999999", 999999999}};
    for (const Case& c : cases) EXPECT_EQ(ReadDigitsValue(c.text), c.value) << Utf8(c.text);
}

TEST(TagText, AddressLinksTakeTheirTargetAndAnEscapedAddress) {
    struct Case {
        const char16_t* address;
        int nTarget;
        const char* open;
    };
    // Here a target of 0 means no attribute, unlike in the image options, where 0 gives "_self".
    // Passing a number from one to the other would change the link.
    const Case cases[] = {
        {u"http://", QLINK_TARGET_NONE, "<a href=\"http://\">"},
        {u"http://example.com/", QLINK_TARGET_SELF, "<a href=\"http://example.com/\" target=\"_self\">"},
        {u"http://example.com/", QLINK_TARGET_BLANK, "<a href=\"http://example.com/\" target=\"_blank\">"},
        {u"http://example.com/", 0, "<a href=\"http://example.com/\">"},
        {u"http://a/?q=1&r=2", QLINK_TARGET_NONE, "<a href=\"http://a/?q=1&amp;r=2\">"},
        {u"x\" onclick=\"alert(1)", QLINK_TARGET_NONE, "<a href=\"x&quot; onclick=&quot;alert(1)\">"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(MakeAddressLinkOpenTag(c.address, c.nTarget)), c.open) << Utf8(c.address);
}

TEST(TagText, FileLinksPointIntoTheFilesFolder) {
    TempFolder temp;
    // The folder's own name contains a dot. Looking for an extension in the whole path instead of
    // the file name would find that dot for "readme".
    const std::u16string root = temp / u"files.d";
    for (const char16_t* name : {u"a.zip", u"b.lzh", u"sub\\c.tar.gz", u"readme", u"R&D <1>.zip"})
        WriteBytes(root + u"\\" + name, "x");
    // The label is the file name up to its last dot, without its folder: "sub\\c.tar.gz" is shown
    // as "c.tar". Special characters in the label are escaped, so "R&D <1>" appears as typed.
    const QMadeTags made =
        BuildFileLinks(root, {root + u"\\a.zip", root + u"\\b.lzh", root + u"\\sub\\c.tar.gz", root + u"\\readme",
                              root + u"\\R&D <1>.zip"});
    ASSERT_EQ(made.tags.size(), 5u);
    EXPECT_EQ(Utf8(made.text),
              "<a href=\"_DATA_FOLDER(./a.zip)\">a</a>\r\n"
              "<a href=\"_DATA_FOLDER(./b.lzh)\">b</a>\r\n"
              "<a href=\"_DATA_FOLDER(./sub/c.tar.gz)\">c.tar</a>\r\n"
              "<a href=\"_DATA_FOLDER(./readme)\"></a>\r\n"
              "<a href=\"_DATA_FOLDER(./R&D <1>.zip)\">R&amp;D &lt;1&gt;</a>\r\n");
    // No files give an empty text, without even a line break, so nothing would be inserted.
    EXPECT_TRUE(BuildFileLinks(root, {}).text.empty());
}

}  // namespace
}  // namespace zelk
