// The pure text functions over paths: nothing here touches the disk.
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"

#include <gtest/gtest.h>

using namespace zelk;

// ToFsPath turns "\" into "/" and UTF-16 into UTF-8, and FromFsPath does the reverse. native()
// gives the stored bytes, so these checks compare the exact text and not two equivalent paths.
TEST(PathForm, BackslashFormMapsToFileSystemPaths) {
    EXPECT_EQ(ToFsPath(u"\\home\\u\\x.html").native(), "/home/u/x.html");
    // Mixed separators come out uniform, and each of the two kanji becomes three UTF-8 bytes, E6
    // 97 A5 and E6 9C AC.
    EXPECT_EQ(ToFsPath(u"\\home/u\\日本.html").native(), "/home/u/\xE6\x97\xA5\xE6\x9C\xAC.html");
    EXPECT_EQ(FromFsPath(std::filesystem::path("/home/u/日本.html")), u"\\home\\u\\日本.html");
    // The trailing "\" has to survive both directions, because it marks the path as a folder.
    EXPECT_EQ(FromFsPath(ToFsPath(u"\\a\\b\\")), u"\\a\\b\\");
    // A relative path stays relative: no root or current folder is put in front.
    EXPECT_EQ(ToFsPath(u"rel\\x").native(), "rel/x");
}

// The shared leading folders are dropped, each base folder left over becomes "../", and the rest
// of the target follows with "/". From C:\site\web\sub\c.html to C:\site\web\b.html one folder,
// sub, is left over, which gives "../b.html"; with none left over the result starts with "./".
// Different drives share nothing, so C:, site and web cost three steps up and the D: path follows
// whole.
TEST(MakeRelativePath, ReferencesFromThePageFolder) {
    struct Case {
        std::u16string target, base, expected;
    } cases[] = {
        {u"C:\\site\\web\\img\\a.png", u"C:\\site\\web\\index.html", u"./img/a.png"},
        {u"C:\\site\\web\\b.html", u"C:\\site\\web\\sub\\c.html", u"../b.html"},
        {u"C:\\site\\web", u"C:\\site\\web\\sub\\c.html", u"../"},
        // The comparison ignores the case of A-Z; the output keeps the target's.
        {u"C:\\Site\\Images\\Logo.png", u"c:\\site\\web\\page.html", u"../Images/Logo.png"},
        // A folder with a dot in its name stays a folder.
        {u"C:\\site\\ver1.2\\x.html", u"C:\\site\\p.html", u"./ver1.2/x.html"},
        {u"C:\\site\\a.b\\c.d\\e.png", u"C:\\site\\web\\p.html", u"../a.b/c.d/e.png"},
        {u"C:\\site\\web\\index.html", u"C:\\site\\web\\index.html", u"./index.html"},
        {u"C:\\site\\web\\sub\\", u"C:\\site\\web\\p.html", u"./sub/"},
        {u"C:/site/web/img/a.png", u"C:/site/web/index.html", u"./img/a.png"},
        {u"D:\\other\\x.png", u"C:\\site\\web\\p.html", u"../../../D:/other/x.png"},
        {u"C:\\a\\b\\c\\d.png", u"C:\\a\\x\\y\\z\\p.html", u"../../../b/c/d.png"},
        // Linux paths in the program's form.
        {u"\\home\\u\\site\\web\\img\\a.png", u"\\home\\u\\site\\web\\index.html", u"./img/a.png"},
        {u"\\home\\u\\site\\files\\f.zip", u"\\home\\u\\site\\web\\m\\p.html", u"../../files/f.zip"},
        // Case beyond A-Z counts as different.
        {u"C:\\Ärger\\x.png", u"C:\\ärger\\p.html", u"../Ärger/x.png"},
        // A base without a file name is taken as the folder itself.
        {u"C:\\site\\web\\x.png", u"C:\\site\\web", u"./x.png"},
    };
    // The rows share one assertion, so the message has to name the pair that failed. PrintToString
    // is needed because a std::u16string cannot be streamed directly.
    for (const auto& c : cases) {
        EXPECT_EQ(MakeRelativePath(c.target, c.base), c.expected)
            << ::testing::PrintToString(c.target) << " from " << ::testing::PrintToString(c.base);
    }
}

// The last dot decides, so "x.tar.gz" gives ".gz", and a dot at index 0 starts a name and not an
// extension. On failure the output keeps its old value, unlike the splitting functions tested
// below, which empty theirs.
TEST(PathSplitting, FileExtension) {
    struct Case {
        std::u16string path;
        bool ok;
        std::u16string ext;
    } cases[] = {
        {u"C:\\a\\x.html", true, u".html"},
        {u"x.tar.gz", true, u".gz"},
        {u".hidden", false, u"unchanged"},
        {u"a.b\\c", true, u".b\\c"},  // a dot in a folder name is not excluded
        {u"noext", false, u"unchanged"},
        {u"", false, u"unchanged"},
    };
    for (const auto& c : cases) {
        // Set anew for each row, so that a failed call can be told from one that wrote an empty
        // string.
        std::u16string ext = u"unchanged";
        EXPECT_EQ(GetFileExtension(c.path, ext), c.ok) << ::testing::PrintToString(c.path);
        EXPECT_EQ(ext, c.ext) << ::testing::PrintToString(c.path);
    }
}

TEST(PathSplitting, TitleNameAndParentFolder) {
    struct Case {
        std::u16string path;
        bool titleOk;
        std::u16string title;
        bool nameOk;
        std::u16string name;
        bool parentOk;
        std::u16string parent;
    } cases[] = {
        {u"C:\\site\\web\\index.html", true, u"index", true, u"index.html", true, u"web"},
        {u"C:\\site\\a.b\\file", false, u"", true, u"file", true, u"a.b"},
        {u"C:\\x.y.z", true, u"x.y", true, u"x.y.z", false, u""},
        {u"C:\\dir\\", false, u"", true, u"", true, u"dir"},
        {u"\\x.html", false, u"", false, u"", false, u""},  // the only "\" is the first character
        {u"\\home\\u\\x.html", true, u"x", true, u"x.html", true, u"u"},
        {u"\\home\\x.html", true, u"x", true, u"x.html", false, u""},
        {u"x.html", false, u"", false, u"", false, u""},
        {u"", false, u"", false, u"", false, u""},
        {u"C:/a/b.txt", false, u"", false, u"", false, u""},  // "/" is not a separator here
    };
    for (const auto& c : cases) {
        // Non-empty start values prove that a failing call really clears its output.
        std::u16string title = u"old", name = u"old", parent = u"old";
        EXPECT_EQ(GetFileTitleFromPath(title, c.path), c.titleOk) << ::testing::PrintToString(c.path);
        EXPECT_EQ(title, c.title) << ::testing::PrintToString(c.path);
        // The result and the text are checked apart because "C:\dir\" succeeds with an empty name.
        EXPECT_EQ(GetFileName(name, c.path), c.nameOk) << ::testing::PrintToString(c.path);
        EXPECT_EQ(name, c.name) << ::testing::PrintToString(c.path);
        EXPECT_EQ(GetParentFolderName(parent, c.path), c.parentOk) << ::testing::PrintToString(c.path);
        EXPECT_EQ(parent, c.parent) << ::testing::PrintToString(c.path);
    }
}

// One trailing "\" is ignored, then the path is cut at the last "\" that remains. "C:\a\b\" gives
// "C:\a", and "C:\a" gives "C:" without a separator. "C:\" has none left after the first step and
// "\home" has one only at index 0, so both fail and empty the output.
TEST(PathSplitting, ParentPath) {
    struct Case {
        std::u16string path;
        bool ok;
        std::u16string parent;
    } cases[] = {
        {u"C:\\a\\b", true, u"C:\\a"},
        {u"C:\\a\\b\\", true, u"C:\\a"},  // a trailing "\" does not count
        {u"C:\\", false, u""},
        {u"C:\\a", true, u"C:"},
        {u"\\home\\u", true, u"\\home"},
        {u"\\home", false, u""},
        {u"", false, u""},
        {u"abc", false, u""},
    };
    for (const auto& c : cases) {
        std::u16string parent = u"old";
        EXPECT_EQ(GetParentPath(c.path, parent), c.ok) << ::testing::PrintToString(c.path);
        EXPECT_EQ(parent, c.parent) << ::testing::PrintToString(c.path);
    }
}

// The pattern must cover the whole name: "a*c" rejects "abcd" because of the "d" left over. "*"
// may stand for nothing, "?" takes exactly one character, and the literal pieces must appear in
// order, so "*a*b*" rejects "xxbxxaxx". The dot is optional only in "*.*" and before a closing
// ".*"; "*.txt" still needs it and rejects "txt".
TEST(MatchesWildcard, WindowsRules) {
    struct Case {
        std::u16string pattern, name;
        bool match;
    } cases[] = {
        {u"*", u"anything.txt", true},
        {u"*.*", u"a.txt", true},
        {u"*.*", u"noext", true},  // "*.*" matches every name
        {u"*.*", u".hidden", true},
        {u"*.txt", u"A.TXT", true},  // case-insensitive
        {u"*.txt", u"a.txt.bak", false},
        {u"*.txt", u"txt", false},
        {u"?.txt", u"a.txt", true},
        {u"?.txt", u"ab.txt", false},
        {u"a?c", u"abc", true},
        {u"a?c", u"ac", false},
        {u"a*c", u"ac", true},
        {u"a*c", u"abbbc", true},
        {u"a*c", u"abcd", false},
        {u"*a*b*", u"xxaxxbxx", true},
        {u"*a*b*", u"xxbxxaxx", false},
        {u"index.*", u"index", true},  // a trailing ".*" also matches no extension
        {u"index.*", u"index.html", true},
        {u"index.*", u"indexes", false},
        {u"sitemap.txt", u"SITEMAP.TXT", true},
        {u"sitemap.txt", u"sitemap.txt2", false},
        {u"画像*.JPG", u"画像01.jpg", true},
        {u"*.ＪＰＧ", u"x.ｊｐｇ", true},  // full-width letters fold too
        {u"ä*", u"Äpfel", true},
        {u"", u"", true},
        {u"", u"a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match)
            << ::testing::PrintToString(c.pattern) << " vs " << ::testing::PrintToString(c.name);
    }
}
