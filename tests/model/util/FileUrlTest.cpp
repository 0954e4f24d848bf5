// File addresses and local paths, both ways: the names a preview file may
// have (blanks, Japanese text, "#", "%", "?") must lead back to that file.

#include "model/util/FileUrl.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

using namespace zelk;

// Both kinds of separator become "/", and other characters are escaped by their UTF-8 bytes: "日"
// is E6 97 A5 and gives "%E6%97%A5". A "%" in a name must become "%25", or reading the address
// back could take it for an escape.
TEST(FileUrl, PathsBecomeEncodedFileAddresses) {
    // An empty fragment adds no "#". The "#" before a fragment stays plain, while one inside a
    // file name becomes "%23", which keeps the two apart.
    struct Case {
        std::u16string path, fragment, expected;
    } cases[] = {
        {u"\\tmp\\site\\index.html", u"", u"file:///tmp/site/index.html"},
        {u"\\tmp\\my page.html", u"", u"file:///tmp/my%20page.html"},
        {u"\\tmp\\日本.html", u"", u"file:///tmp/%E6%97%A5%E6%9C%AC.html"},
        {u"\\tmp\\a#b.html", u"", u"file:///tmp/a%23b.html"},
        {u"\\tmp\\100%.html", u"", u"file:///tmp/100%25.html"},
        {u"\\tmp\\q?.html", u"", u"file:///tmp/q%3F.html"},
        {u"\\tmp\\a-b_c.d~e", u"", u"file:///tmp/a-b_c.d~e"},
        {u"/tmp/mixed\\form.html", u"", u"file:///tmp/mixed/form.html"},
        {u"\\tmp\\p.html", u"target_content", u"file:///tmp/p.html#target_content"},
        {u"\\tmp\\p.html", u"ID 12", u"file:///tmp/p.html#ID%2012"},
        // Only absolute paths have an address.
        {u"", u"", u""},
        {u"relative\\p.html", u"", u""},
        {u"C:\\p.html", u"", u""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathToFileUrl(c.path, c.fragment), c.expected) << WideToUtf8(c.path);
    }
}

// The fragment and query have to be cut off before escapes are decoded: "a%23b.html" keeps its "#"
// as part of the name, while "p.html#a/b" ends at the "#".
TEST(FileUrl, AddressesGiveBackTheirLocalFile) {
    // The expected path counts only where ok is true. Among the refused escapes, "%E6%97" is a
    // three-byte UTF-8 character lacking its last byte, and "%5C" would turn into a separator.
    struct Case {
        std::u16string url;
        bool ok;
        std::u16string expected;
    } cases[] = {
        {u"file:///tmp/site/index.html", true, u"\\tmp\\site\\index.html"},
        {u"FILE:///tmp/x.html", true, u"\\tmp\\x.html"},
        {u"file://localhost/tmp/x.html", true, u"\\tmp\\x.html"},
        {u"file:/tmp/x.html", true, u"\\tmp\\x.html"},
        {u"file:///tmp/my%20page.html", true, u"\\tmp\\my page.html"},
        {u"file:///tmp/%E6%97%A5%E6%9C%AC.html", true, u"\\tmp\\日本.html"},
        {u"file:///tmp/%e6%97%a5%e6%9c%ac.html", true, u"\\tmp\\日本.html"},
        // Unescaped text as a web view may show it.
        {u"file:///tmp/日本 語.html", true, u"\\tmp\\日本 語.html"},
        // "%25" is one "%", never the start of a second escape.
        {u"file:///tmp/100%2520.html", true, u"\\tmp\\100%20.html"},
        {u"file:///tmp/a%23b.html", true, u"\\tmp\\a#b.html"},
        // The fragment and the query are not part of the file.
        {u"file:///tmp/p.html#target_content", true, u"\\tmp\\p.html"},
        {u"file:///tmp/p.html#a/b", true, u"\\tmp\\p.html"},
        {u"file:///tmp/p.html?x=1#y", true, u"\\tmp\\p.html"},
        // A "%" without two hex digits stays as written.
        {u"file:///tmp/50%.html", true, u"\\tmp\\50%.html"},
        {u"file:///tmp/%zz.html", true, u"\\tmp\\%zz.html"},
        {u"file:///tmp/%4", true, u"\\tmp\\%4"},
        // Not a local file.
        {u"", false, u""},
        {u" ", false, u""},
        {u"http://example.com/a.html", false, u""},
        {u"https:///tmp/a.html", false, u""},
        {u"about:blank", false, u""},
        {u"fil", false, u""},
        {u"javascript:alert(1)", false, u""},
        {u"file://server/share/a.html", false, u""},
        {u"file://localhost", false, u""},
        {u"file:relative/a.html", false, u""},
        {u"file:", false, u""},
        // Bytes no path can hold.
        {u"file:///tmp/a%00b.html", false, u""},
        {u"file:///tmp/%FF.html", false, u""},
        {u"file:///tmp/%E6%97.html", false, u""},
        {u"file:///tmp/a%5Cb.html", false, u""},
    };
    for (const Case& c : cases) {
        // A preset value shows whether a refused address leaves the caller's string untouched.
        std::u16string path = u"unchanged";
        EXPECT_EQ(FileUrlToPath(c.url, path), c.ok) << WideToUtf8(c.url);
        EXPECT_EQ(path, c.ok ? c.expected : u"unchanged") << WideToUtf8(c.url);
    }
}

TEST(FileUrl, EveryNameTravelsThereAndBack) {
    // Names that a careless decoder would alter: "%25%" already looks escaped and travels as
    // "%2525%25", "+" must not turn into a blank, and "&amp;" stays plain text.
    const std::u16string names[] = {
        u"plain.html", u"with blank.html", u"日本語のページ.html", u"#hash#.html", u"%25%.html",
        u"q?and&amp;=.html", u"+plus+.html", u"tab\there.html", u"😀 emoji.html", u"'quote\".html",
    };
    for (const std::u16string& name : names) {
        // The folder has a blank and a non-ASCII letter too, so escaping is checked on the whole
        // path and not just the file name.
        const std::u16string path = u"\\tmp\\folder ä\\" + name;
        std::u16string back;
        // Asserted, because back holds no usable path if the address is refused.
        ASSERT_TRUE(FileUrlToPath(PathToFileUrl(path), back)) << WideToUtf8(name);
        EXPECT_EQ(back, path) << WideToUtf8(name);
        // The fragment is dropped on the way back, so the same path is expected as without it.
        ASSERT_TRUE(FileUrlToPath(PathToFileUrl(path, u"frag ment"), back)) << WideToUtf8(name);
        EXPECT_EQ(back, path) << WideToUtf8(name);
    }
}
