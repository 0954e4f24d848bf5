// Link and folder tokens on a real site in a fresh program root: links to
// pages and contents of the project, user files copied into the output
// folder only when their times differ, images resized from a real PNG, and
// folder tokens that would lead outside their folders refused and reported.

#include "engine/QLinkTokens.h"

#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::SetWriteTime;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;
using zelk::testing::WriteTimeOf;

using test::RecordingNotifier;
using test::U8;
using zelk::testing::ScopedRoot;

// Fixed write time for sources. Files written during a test get the current time, so a copy that
// carries this one was given it on purpose, and an offset of even one second counts as a change.
constexpr time_t kSourceTime = 1700000000;

// A PNG of flat colour blocks.
void WritePng(std::u16string_view path, int width, int height) {
    // Blue grows with x and green with y. At 40 x 30, the largest size used here, they reach 195
    // and 203, so neither wraps around in a byte.
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 5), static_cast<uchar>(y * 7), 200);
    // Encoded in memory, so the file's name need not say PNG.
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".png", m, bytes));
    WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// One project with one site in a fresh root: the top menu holds the page
// "top", the first-level menu "goods" holds "item" with a content, its
// sub-menu "small" holds "tiny"; the plug-in class holds "plug".
class TokenSite : public ::testing::Test {
protected:
    TokenSite() {
        // The defaults have to be in place before the first use of Top(), which expects a first
        // class with a first menu. Ownership passes to the project, so the raw pointer is taken
        // before the move and stays valid as long as the project keeps the site.
        auto site = std::make_unique<QSite>();
        site->InitNewDefaults();
        m_pSite = site.get();
        m_project.AddSite(std::move(site));

        m_pTopPage = AddPage(Top(), u"top");
        m_pGoods = AddMenu(Top(), u"goods");
        m_pItem = AddPage(m_pGoods, u"item");
        auto content = std::make_unique<QContent>();
        content->SetTitle(u"仕様");
        m_pContent = content.get();
        m_pItem->AddChild(std::move(content));
        m_pSmall = AddMenu(m_pGoods, u"small");
        m_pTiny = AddPage(m_pSmall, u"tiny");
        auto loose = std::make_unique<QPage>();
        // This page hangs on a class and not on a menu, so it has no menu folders from which a
        // link could be built.
        loose->m_strFileName = u"plug";
        m_pLoose = loose.get();
        m_pSite->m_classes.GetAt(1)->AddPlugInPage(std::move(loose));
    }

    // Reads through m_pSite, so that pointer has to be set first.
    QCategory* Top() const { return m_pSite->m_classes.GetAt(0)->m_menus.GetAt(0); }

    // The parent owns the new menu; the returned pointer is taken before the move and serves only
    // to reach the menu later. AddPage works the same way.
    QCategory* AddMenu(QCategory* parent, std::u16string_view folder) {
        auto menu = std::make_unique<QCategory>();
        menu->m_strFolder = folder;
        QCategory* p = menu.get();
        parent->AddCategory(std::move(menu));
        return p;
    }

    QPage* AddPage(QCategory* menu, std::u16string_view file) {
        auto page = std::make_unique<QPage>();
        page->m_strFileName = file;
        QPage* p = page.get();
        menu->AddPage(std::move(page));
        return p;
    }

    // Accepts any node, so the tests can also build tokens for menus, sites and pages that no link
    // leads to.
    static std::u16string Link(const QNode* object) { return u"_ID_LINK(" + object->m_id.ToString() + u")"; }

    // The work folder comes without a closing separator and the output folder with one, which is
    // why the helpers below join them differently. Both are asked for at each call, so a change of
    // the output mode takes effect at once.
    std::u16string Work() const { return m_pSite->GetWorkFolder(); }
    std::u16string Out() const { return m_pSite->GetOutputFolder(); }
    std::u16string UserFile(std::u16string_view relative) const {
        return Work() + u"\\user\\files\\" + std::u16string(relative);
    }
    std::u16string UserImage(std::u16string_view relative) const {
        return Work() + u"\\user\\image\\" + std::u16string(relative);
    }
    std::u16string OutFile(std::u16string_view relative) const {
        return Out() + u"user\\files\\" + std::u16string(relative);
    }
    std::u16string OutImage(std::u16string_view relative) const {
        return Out() + u"user\\image\\" + std::u16string(relative);
    }

    // Expands into a page of the output folder itself, collecting problems.
    std::u16string Expand(std::u16string text, std::u16string_view page = u"index.html") {
        // The text is rewritten in place, and the page's path is where relative links start from.
        // The report belongs to the fixture, so problems add up over all the expansions of one
        // test.
        m_pSite->ExpandLinkTokens(text, Out() + std::u16string(page), &m_report);
        return text;
    }

    static bool Exists(std::u16string_view path) { return fs::exists(ToFsPath(path)); }

    // Declared before the project, so it is set up first and removed last: the site exists only
    // while its root folder does.
    ScopedRoot m_root;
    QProject m_project;
    QSite* m_pSite = nullptr;
    QPage* m_pTopPage = nullptr;
    QCategory* m_pGoods = nullptr;
    QPage* m_pItem = nullptr;
    QContent* m_pContent = nullptr;
    QCategory* m_pSmall = nullptr;
    QPage* m_pTiny = nullptr;
    QPage* m_pLoose = nullptr;
    QFolderTokenReport m_report;
};

// ---- Pieces -------------------------------------------------------------------

TEST(TokenPieces, ArgumentsPathsAndResizedNames) {
    // The token's name counts as part 0, so three arguments give 4 parts and the first argument is
    // parts[1]. Empty brackets still hold one argument, the empty one, which gives 2.
    std::vector<std::u16string> parts;
    EXPECT_EQ(SplitTokenArguments(u"_IMAGE_FOLDER(pic/a.jpg,120,90)", parts), 4);
    EXPECT_EQ(U8(parts[1]), "pic/a.jpg");
    EXPECT_EQ(U8(parts[3]), "90");
    parts.clear();
    EXPECT_EQ(SplitTokenArguments(u"_DATA_FOLDER()", parts), 2);
    EXPECT_EQ(parts[1], u"");

    // The results follow from two replacements in order: "./" becomes one backslash, then each "/"
    // left becomes a backslash. In "../x" the second dot and the slash form a "./", which leaves
    // ".\x"; with a backslash there is no "./", so the two dots stay.
    const struct {
        std::u16string argument, path;
    } paths[] = {
        {u"catalog/list.pdf", u"catalog\\list.pdf"},
        {u"./a/./b.txt", u"\\a\\\\b.txt"},
        {u"../x", u".\\x"},
        {u"..\\x", u"..\\x"},
    };
    for (const auto& c : paths) EXPECT_EQ(U8(TokenArgumentPath(c.argument)), U8(c.path)) << U8(c.argument);

    // One separator is put between the two. A path that brings one of its own makes a pair, which
    // shrinks to one; with two of its own there are three.
    EXPECT_EQ(U8(JoinTokenPath(u"\\w\\f", u"a.pdf")), "\\w\\f\\a.pdf");
    EXPECT_EQ(U8(JoinTokenPath(u"\\w\\f", u"\\\\a.pdf")), "\\w\\f\\\\a.pdf");  // three in a row leave two

    // The size goes before the last dot, so "a.b.png" keeps its first dot in the name. Width and
    // height are inserted as written, not as numbers: " 7" and "x" give "_s 7xx".
    const struct {
        std::u16string path, width, height, name;
    } names[] = {
        {u"pic\\a.jpg", u"120", u"90", u"pic\\a_s120x90.jpg"},
        {u"logo", u"64", u"64", u"_s64x64logo"},
        {u"a.b.png", u" 7", u"x", u"a.b_s 7xx.png"},
    };
    for (const auto& c : names)
        EXPECT_EQ(U8(MakeResizedImageName(c.path, c.width, c.height)), U8(c.name)) << U8(c.path);
}

// ---- _ID_LINK -------------------------------------------------------------------

TEST_F(TokenSite, IdLinksBecomeRelativeLinksToThePageFile) {
    // A page that is kept alive but was not added to the project: its id parses, yet the lookup
    // finds nothing.
    auto detached = std::make_unique<QPage>();
    const std::u16string missing = Link(detached.get());
    // A token that cannot be resolved stays in the text as it was, and the scan goes on to the
    // tokens after it. From goods\small\tiny.html two folders lie between the page and the output
    // folder, hence "../../top.html".
    const struct {
        const char* what;
        std::u16string text;
        std::u16string page;
        std::u16string expected;
    } cases[] = {
        {"page of a first-level menu", Link(m_pItem), u"index.html", u"./goods/item.html"},
        {"a content: its title as anchor", Link(m_pContent), u"index.html", u"./goods/item.html#仕様"},
        {"page of the top menu", Link(m_pTopPage), u"index.html", u"./top.html"},
        {"second-level menu", Link(m_pTiny), u"index.html", u"./goods/small/tiny.html"},
        {"from a page below", Link(m_pTopPage), u"goods\\small\\tiny.html", u"../../top.html"},
        {"page under a class stays", Link(m_pLoose), u"index.html", Link(m_pLoose)},
        {"menu stays", Link(m_pGoods), u"index.html", Link(m_pGoods)},
        {"site stays", Link(m_pSite), u"index.html", Link(m_pSite)},
        {"object not in the project stays", missing, u"index.html", missing},
        {"three parts stay, a later token is expanded", u"_ID_LINK(12::3,4) " + Link(m_pItem), u"index.html",
         u"_ID_LINK(12::3,4) ./goods/item.html"},
        {"an id that does not parse stays", u"_ID_LINK(abc)|" + Link(m_pItem), u"index.html",
         u"_ID_LINK(abc)|./goods/item.html"},
        {"every token", u"<a href=\"" + Link(m_pItem) + u"\">1</a><a href=\"" + Link(m_pItem) + u"\">2</a>",
         u"index.html", u"<a href=\"./goods/item.html\">1</a><a href=\"./goods/item.html\">2</a>"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(Expand(c.text, c.page)), U8(c.expected)) << c.what;
    // Links left unexpanded are not problems of the build; the report is for folder tokens.
    EXPECT_TRUE(m_report.IsEmpty());
}

// A menu folder that is not a plain name leads nowhere; and one that holds a
// token's text cannot make the scan loop.
TEST_F(TokenSite, IdLinksThroughOddFolders) {
    // Used as a folder, ".." would take the link out of the output folder, so the token is left as
    // it is.
    m_pGoods->m_strFolder = u"..";
    EXPECT_EQ(U8(Expand(Link(m_pItem))), U8(Link(m_pItem)));
    // The expanded link now contains the very token it replaced. The scan has to continue behind
    // the inserted text; starting again at the front would expand it without end.
    m_pGoods->m_strFolder = u"_ID_LINK(" + m_pItem->m_id.ToString() + u")";
    EXPECT_EQ(U8(Expand(Link(m_pItem))), U8(u"./" + m_pGoods->m_strFolder + u"/item.html"));
}

// Names that a URI cannot hold as written are encoded in the link, each
// piece on its own; Japanese letters stay.
TEST_F(TokenSite, OddNamesAreEncodedInEveryLink) {
    // A space becomes %20, "?" %3F, "#" %23 and "%" %25, while the slashes between the pieces and
    // the "#" before the anchor stay, because they are added after encoding.
    m_pGoods->m_strFolder = u"商品 ?%";
    m_pItem->m_strFileName = u"news #1";
    m_pContent->m_strTitle = u"\"特価\" & <new> 'A'";
    WriteBytes(UserFile(u"cat #1\\a b?.pdf"), "PDF");
    WritePng(UserImage(u"p%41.png"), 8, 8);
    // The page's own path is given unencoded, as on disk. In "p%41.png" the percent sign has to
    // become %25: a browser would otherwise decode %41 and ask for "pA.png".
    const struct {
        std::u16string text, page, expected;
    } cases[] = {
        {Link(m_pItem), u"index.html", u"./商品%20%3F%25/news%20%231.html"},
        {Link(m_pContent), u"index.html",
         u"./商品%20%3F%25/news%20%231.html#%22特価%22%20%26%20%3Cnew%3E%20%27A%27"},
        {Link(m_pTopPage), u"商品 ?%\\news #1.html", u"../top.html"},
        {u"<a href=\"_DATA_FOLDER(cat #1/a b?.pdf)\">", u"index.html",
         u"<a href=\"./user/files/cat%20%231/a%20b%3F.pdf\">"},
        {u"<img src=\"_IMAGE_FOLDER(p%41.png)\">", u"index.html", u"<img src=\"./user/image/p%2541.png\">"},
        {u"_IMAGE_FOLDER(p%41.png,4,4)", u"index.html", u"./user/image/p%2541_s4x4.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(Expand(c.text, c.page)), U8(c.expected)) << U8(c.text);
    // Only the links are encoded. The copies on disk keep the names of their sources, which is
    // what the decoded links ask for.
    EXPECT_EQ(ReadBytes(OutFile(u"cat #1\\a b?.pdf")), "PDF");
    EXPECT_TRUE(Exists(OutImage(u"p%41.png")));
    EXPECT_TRUE(Exists(OutImage(u"p%41_s4x4.png")));
    EXPECT_TRUE(m_report.IsEmpty());
}

// ---- _DATA_FOLDER ---------------------------------------------------------------

TEST_F(TokenSite, DataFilesAreCopiedOnlyWhenTimesDiffer) {
    // The same source goes through three builds: first copy, unchanged source, changed source.
    const std::u16string source = UserFile(u"catalog\\list.pdf");
    const std::u16string copy = OutFile(u"catalog\\list.pdf");
    WriteBytes(source, "PDF one");
    SetWriteTime(source, kSourceTime);

    EXPECT_EQ(U8(Expand(u"<a href=\"_DATA_FOLDER(catalog/list.pdf)\">")), "<a href=\"./user/files/catalog/list.pdf\">");
    EXPECT_EQ(ReadBytes(copy), "PDF one");
    // The copy takes over the source's time. This is what lets the next build see that the two
    // match.
    EXPECT_EQ(WriteTimeOf(copy), kSourceTime);

    // Equal times: nothing is copied (a changed copy stays as it is).
    WriteBytes(copy, "edited copy");
    // Writing the edited text gave the copy a new time, so it is set back; otherwise the times
    // would differ and the edit would be overwritten.
    SetWriteTime(copy, kSourceTime);
    Expand(u"_DATA_FOLDER(catalog/list.pdf)");
    EXPECT_EQ(ReadBytes(copy), "edited copy");

    // The source changes: the next build copies it again.
    WriteBytes(source, "PDF two");
    SetWriteTime(source, kSourceTime + 60);
    // The page is one folder down, so the link begins with "../", while the copy goes to the same
    // place as before.
    EXPECT_EQ(U8(Expand(u"_DATA_FOLDER(catalog/list.pdf)", u"goods\\item.html")), "../user/files/catalog/list.pdf");
    EXPECT_EQ(ReadBytes(copy), "PDF two");
    EXPECT_EQ(WriteTimeOf(copy), kSourceTime + 60);
    EXPECT_TRUE(m_report.IsEmpty());
}

TEST_F(TokenSite, DataTokensTable) {
    WriteBytes(UserFile(u"a.pdf"), "A");
    // The cases without a copy are not failures: a token with the wrong number of parts is left
    // alone, and a missing source still yields its link. For "../a.pdf" the path becomes
    // files\.\a.pdf, which is the same file inside the folder.
    const struct {
        const char* what;
        std::u16string text;
        std::u16string expected;
    } cases[] = {
        {"same token twice: both replaced", u"_DATA_FOLDER(a.pdf) _DATA_FOLDER(a.pdf)",
         u"./user/files/a.pdf ./user/files/a.pdf"},
        {"a missing source still gives its path", u"_DATA_FOLDER(none.pdf)", u"./user/files/none.pdf"},
        {"three parts stay, later tokens are expanded", u"_DATA_FOLDER(a,b.pdf)_DATA_FOLDER(a.pdf)",
         u"_DATA_FOLDER(a,b.pdf)./user/files/a.pdf"},
        {"a slash before the path collapses", u"_DATA_FOLDER(/a.pdf)", u"./user/files/a.pdf"},
        {"../ loses its first dot", u"_DATA_FOLDER(../a.pdf)", u"./user/files/./a.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(U8(Expand(c.text)), U8(c.expected)) << c.what;
    EXPECT_EQ(ReadBytes(OutFile(u"a.pdf")), "A");
    // No empty file is put in place of a missing source.
    EXPECT_FALSE(Exists(OutFile(u"none.pdf")));
    EXPECT_TRUE(m_report.IsEmpty());
}

TEST_F(TokenSite, PublishingCopiesIntoTheWebFolder) {
    WriteBytes(UserFile(u"a.pdf"), "A");
    // Set before the expansion, because both the copy's destination and the page's path depend on
    // the output mode.
    m_pSite->m_nOutputMode = QSITE_OUTPUT_PUBLISH;
    EXPECT_EQ(U8(Expand(u"_DATA_FOLDER(a.pdf)")), "./user/files/a.pdf");
    EXPECT_EQ(ReadBytes(Work() + u"\\web\\user\\files\\a.pdf"), "A");
    EXPECT_FALSE(Exists(Work() + u"\\temporary\\user\\files\\a.pdf"));
}

// ---- Tokens that would lead outside their folders ---------------------------------

TEST_F(TokenSite, FolderTokensCannotLeaveTheirFolders) {
    TempFolder outside;
    // Targets that exist, so a token that slipped through would really copy something and the
    // checks below would find it.
    WriteBytes(outside / u"secret.txt", "secret");
    WriteBytes(Work() + u"\\user\\note.txt", "note");
    WriteBytes(Work() + u"\\user\\image\\ok.png", "png");
    // The folder has to exist before links can be created in it. One link leads to a folder
    // outside and one straight to a file outside.
    fs::create_directories(ToFsPath(UserFile(u"")));
    fs::create_symlink(outside.FsPath(), ToFsPath(UserFile(u"away")));
    fs::create_symlink(outside.FsPath() / "secret.txt", ToFsPath(UserFile(u"secret.txt")));

    // The climbing tokens use backslashes, since "../" would lose its first dot and stay inside.
    // "sub\..\a.pdf" is refused although it would end up in the folder again. The last one hides
    // the climb in the width, which becomes part of the file name: ok_s1\..\..\..\xx2.png.
    const std::u16string refused[] = {
        u"_DATA_FOLDER(..\\note.txt)",
        u"_DATA_FOLDER(..\\..\\..\\..\\secret.txt)",
        u"_DATA_FOLDER(away/secret.txt)",
        u"_DATA_FOLDER(secret.txt)",
        u"_IMAGE_FOLDER(..\\files\\away\\secret.txt)",
        u"_IMAGE_FOLDER(..\\..\\note.txt,10,10)",
        u"_DATA_FOLDER(sub\\..\\a.pdf)",
        u"_IMAGE_FOLDER(ok.png,1\\..\\..\\..\\x,2)",
    };
    for (const auto& token : refused) {
        // The refused token stays as written, and the good token after it is still expanded, so
        // one refusal does not stop the rest of the page.
        EXPECT_EQ(U8(Expand(token + u"|_IMAGE_FOLDER(ok.png)")), U8(token + u"|./user/image/ok.png")) << U8(token);
    }
    EXPECT_FALSE(Exists(OutFile(u"secret.txt")));
    EXPECT_FALSE(Exists(OutFile(u"away")));
    EXPECT_FALSE(Exists(Out() + u"user\\note.txt"));
    // The tokens differ from one another, so each has an entry of its own; none counts as a failed
    // write, because no copy was attempted.
    EXPECT_EQ(m_report.GetRefused().size(), std::size(refused));
    EXPECT_TRUE(m_report.GetNotWritten().empty());
}

// The copies may not be written through a link that leads out of the output
// folder either.
TEST_F(TokenSite, CopiesAreNotWrittenThroughLinksOut) {
    // Here the source is in order and the destination is at fault: the output's files folder is
    // itself a link to a folder outside.
    TempFolder outside;
    WriteBytes(UserFile(u"a.pdf"), "A");
    fs::create_directories(ToFsPath(Out() + u"user"));
    fs::create_symlink(outside.FsPath(), ToFsPath(Out() + u"user\\files"));
    // The token is left in place as well, so the page does not link to a copy that was not made.
    EXPECT_EQ(U8(Expand(u"_DATA_FOLDER(a.pdf)")), "_DATA_FOLDER(a.pdf)");
    EXPECT_FALSE(fs::exists(outside.FsPath() / "a.pdf"));
    EXPECT_EQ(m_report.GetRefused().size(), 1u);
}

// A user folder name from a project file that is not one plain name is not
// followed.
TEST_F(TokenSite, UnsafeFolderNamesAreRefused) {
    WriteBytes(UserFile(u"a.pdf"), "A");
    // One folder name is changed at a time, and the user folder is set right again before the
    // image folder is tried, so each refusal has a single cause.
    m_pSite->m_strUserFolder = u"..";
    EXPECT_EQ(U8(Expand(u"_DATA_FOLDER(a.pdf)")), "_DATA_FOLDER(a.pdf)");
    m_pSite->m_strUserFolder = u"user";
    m_pSite->m_strImageFolder = u"a/b";
    // No a.png was written: the folder name alone decides, before a source is needed.
    EXPECT_EQ(U8(Expand(u"_IMAGE_FOLDER(a.png)")), "_IMAGE_FOLDER(a.png)");
    EXPECT_EQ(m_report.GetRefused().size(), 2u);
}

// Told once per build: a report collects over every page, each token once;
// without a report every expansion is a build of its own.
TEST_F(TokenSite, RefusedTokensAreToldOncePerBuild) {
    RecordingNotifier notifier;
    // The same token comes twice on one page and once more on the next, and is still listed once.
    Expand(u"_DATA_FOLDER(..\\x.txt) _DATA_FOLDER(..\\x.txt)", u"a.html");
    Expand(u"_DATA_FOLDER(..\\x.txt) _IMAGE_FOLDER(..\\y.png)", u"b.html");
    // Expanding with a report only collects; the message appears when Notify is called after the
    // last page.
    EXPECT_TRUE(notifier.m_messages.empty());
    EXPECT_TRUE(m_report.Notify());
    ASSERT_EQ(notifier.m_messages.size(), 1u);
    // One heading, then the tokens in the order in which they were first met, each on a line of
    // its own.
    EXPECT_EQ(U8(notifier.m_messages[0]),
              U8(std::u16string(QLINK_MSG_REFUSED) + u"\r\n_DATA_FOLDER(..\\x.txt)\r\n_IMAGE_FOLDER(..\\y.png)"));
    // What has been told is not told again: with nothing new, Notify shows no message and returns
    // false.
    EXPECT_FALSE(m_report.Notify());
    EXPECT_EQ(notifier.m_messages.size(), 1u);

    std::u16string text = u"_DATA_FOLDER(..\\x.txt)";
    // Without a report the message comes from the call itself, so the count goes up at once.
    m_pSite->ExpandLinkTokens(text, Out() + u"c.html");
    EXPECT_EQ(notifier.m_messages.size(), 2u);
    text = u"_DATA_FOLDER(fine.txt)";
    m_pSite->ExpandLinkTokens(text, Out() + u"c.html");
    // A source that does not exist is no reason for a message, so the count stays at two.
    EXPECT_EQ(notifier.m_messages.size(), 2u);
}

TEST(FolderTokenReport, ListsAtMostSoManyEntries) {
    RecordingNotifier notifier;
    QFolderTokenReport report;
    // Three entries more than the message lists. The repeated f0 after the loop is not added, or
    // the number of those left out would be 4.
    for (int i = 0; i < QLINK_MAX_LISTED + 3; ++i) report.AddNotWritten(u"\\out\\f" + Format(u"%d", i));
    report.AddNotWritten(u"\\out\\f0");
    EXPECT_EQ(report.GetNotWritten().size(), static_cast<std::size_t>(QLINK_MAX_LISTED + 3));
    EXPECT_TRUE(report.Notify());
    ASSERT_EQ(notifier.m_messages.size(), 1u);
    const std::u16string& text = notifier.m_messages[0];
    // With a start position of 0, rfind matches only at the front, so this checks that the message
    // begins with the heading.
    EXPECT_EQ(text.rfind(QLINK_MSG_NOT_WRITTEN, 0), 0u);
    EXPECT_NE(text.find(u"ほか 3 件"), std::u16string::npos) << U8(text);
    // Entries are numbered from 0, so the one numbered QLINK_MAX_LISTED is the first over the
    // limit and must not appear by name.
    EXPECT_EQ(text.find(u"\\out\\f" + Format(u"%d", QLINK_MAX_LISTED) + u"\r"), std::u16string::npos);
}

TEST(PathConfinement, InsideTheFolderAfterNormalising) {
    // Inside f there is a real folder, sub, and a link, toG, to its neighbour g.
    TempFolder root;
    fs::create_directories(root.FsPath() / "f" / "sub");
    fs::create_directories(root.FsPath() / "g");
    fs::create_symlink(root.FsPath() / "g", root.FsPath() / "f" / "toG");
    const std::u16string f = root / u"f";
    // The file itself need not exist, nor its folder, as with sub\new, because destinations are
    // checked before they are made. The folder counts as inside itself. "fx" begins with the same
    // letters as "f" but is another folder, so comparing plain text prefixes would not do.
    const struct {
        std::u16string path;
        bool inside;
    } cases[] = {
        {f + u"\\a.txt", true},
        {f + u"\\sub\\new\\b.txt", true},
        {f + u"\\.\\a.txt", true},
        {f, true},
        {f + u"\\..\\g\\a.txt", false},
        {f + u"\\sub\\..\\a.txt", true},
        {f + u"\\toG\\a.txt", false},
        {f + u"\\toG\\..\\a.txt", false},  // ".." after the link climbs out of g
        {root / u"fx\\a.txt", false},
        {u"relative\\a.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPathInsideFolder(c.path, f), c.inside) << U8(c.path);
}

// ---- _IMAGE_FOLDER ------------------------------------------------------------------

TEST_F(TokenSite, ImagesAreCopiedOrResized) {
    // Without a size the image is copied byte for byte; with one it is decoded, resized and saved
    // under the name with the size.
    const std::u16string source = UserImage(u"pic\\a.png");
    WritePng(source, 40, 30);
    SetWriteTime(source, kSourceTime);

    EXPECT_EQ(U8(Expand(u"<img src=\"_IMAGE_FOLDER(pic/a.png)\">")), "<img src=\"./user/image/pic/a.png\">");
    EXPECT_EQ(ReadBytes(OutImage(u"pic\\a.png")), ReadBytes(source));

    EXPECT_EQ(U8(Expand(u"<img src=\"_IMAGE_FOLDER(pic/a.png,20,10)\">")),
              "<img src=\"./user/image/pic/a_s20x10.png\">");
    const std::u16string resized = OutImage(u"pic\\a_s20x10.png");
    cv::Mat made = cv::imread(ToFsPath(resized).string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.cols, 20);
    EXPECT_EQ(made.rows, 10);
    // The resized file also gets its source's time, so the same comparison decides whether it has
    // to be made again.
    EXPECT_EQ(WriteTimeOf(resized), kSourceTime);

    // Equal times: not made again.
    WriteBytes(resized, "kept");
    // Text instead of a picture makes it visible whether the file was written again.
    SetWriteTime(resized, kSourceTime);
    Expand(u"_IMAGE_FOLDER(pic/a.png,20,10)");
    EXPECT_EQ(ReadBytes(resized), "kept");

    // A changed source is resized again.
    WritePng(source, 40, 30);
    // The picture is the same as before; the later time alone causes the new resize.
    SetWriteTime(source, kSourceTime + 5);
    Expand(u"_IMAGE_FOLDER(pic/a.png,20,10)");
    made = cv::imread(ToFsPath(resized).string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.cols, 20);
    EXPECT_EQ(WriteTimeOf(resized), kSourceTime + 5);
    EXPECT_TRUE(m_report.IsEmpty());
}

TEST_F(TokenSite, ImageTokensTable) {
    WritePng(UserImage(u"logo.png"), 16, 16);
    // PNG data under a name without extension: it can be read, but the resized name then has no
    // extension to choose an encoder by.
    WritePng(UserImage(u"logo"), 16, 16);
    WriteBytes(UserImage(u"broken.png"), "not an image");
    // A size that makes no sense still gives the page its link, only without a file. For "6px" the
    // leading digits count as the width 6, while the name keeps the text as written, hence
    // "_s6pxx5".
    const struct {
        const char* what;
        std::u16string text;
        std::u16string expected;
        std::u16string file;  // the copy that must exist, empty for none
        std::u16string absent;
    } cases[] = {
        {"zero height: the name, no file", u"_IMAGE_FOLDER(logo.png,200,0)", u"./user/image/logo_s200x0.png", u"",
         u"logo_s200x0.png"},
        {"negative width: no file", u"_IMAGE_FOLDER(logo.png,-3,8)", u"./user/image/logo_s-3x8.png", u"",
         u"logo_s-3x8.png"},
        // No extension: the name leads with the size, is taken for a folder by
        // the relative path, and no encoder serves it.
        {"no extension", u"_IMAGE_FOLDER(logo,8,8)", u"./user/image/_s8x8logo/", u"", u"_s8x8logo"},
        {"three parts stay", u"_IMAGE_FOLDER(a.jpg,100)_IMAGE_FOLDER(logo.png,4,4)",
         u"_IMAGE_FOLDER(a.jpg,100)./user/image/logo_s4x4.png", u"logo_s4x4.png", u""},
        {"the same token twice", u"_IMAGE_FOLDER(logo.png) _IMAGE_FOLDER(logo.png)",
         u"./user/image/logo.png ./user/image/logo.png", u"logo.png", u""},
        {"digits then other text", u"_IMAGE_FOLDER(logo.png,6px,5)", u"./user/image/logo_s6pxx5.png",
         u"logo_s6pxx5.png", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U8(Expand(c.text)), U8(c.expected)) << c.what;
        if (!c.file.empty()) {
            EXPECT_TRUE(Exists(OutImage(c.file))) << c.what;
        }
        if (!c.absent.empty()) {
            EXPECT_FALSE(Exists(OutImage(c.absent))) << c.what;
        }
    }
    cv::Mat six = cv::imread(ToFsPath(OutImage(u"logo_s6pxx5.png")).string(), cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(six.empty());
    EXPECT_EQ(six.cols, 6);
    EXPECT_EQ(six.rows, 5);
    EXPECT_TRUE(m_report.GetRefused().empty());
    // Only the image without extension is reported. The zero height and the negative width made no
    // file either, but no write was tried for them.
    ASSERT_EQ(m_report.GetNotWritten().size(), 1u);
    EXPECT_EQ(U8(m_report.GetNotWritten()[0]), U8(OutImage(u"_s8x8logo")));

    // A source that is not an image: the token still becomes the path, no
    // file is made, and the build tells of it.
    EXPECT_EQ(U8(Expand(u"_IMAGE_FOLDER(broken.png,4,4)")), "./user/image/broken_s4x4.png");
    EXPECT_FALSE(Exists(OutImage(u"broken_s4x4.png")));
    ASSERT_EQ(m_report.GetNotWritten().size(), 2u);
    EXPECT_EQ(U8(m_report.GetNotWritten()[1]), U8(OutImage(u"broken_s4x4.png")));
}

// The result is 1 for a copy made, 0 when there was nothing to do and -1 when the copy failed.
TEST_F(TokenSite, CopyResults) {
    const std::u16string source = UserFile(u"c.txt");
    // These folders do not exist yet, so the first successful copy has to create them.
    const std::u16string destination = OutFile(u"deep\\er\\c.txt");
    EXPECT_EQ(CopyFileIfTimeDiffers(source, destination), 0);  // no source
    WriteBytes(source, "c");
    SetWriteTime(source, kSourceTime);
    EXPECT_EQ(CopyFileIfTimeDiffers(source, destination), 1);
    // The copy has taken the source's time, so a second call finds nothing to do.
    EXPECT_EQ(CopyFileIfTimeDiffers(source, destination), 0);
    // A folder is not a file to copy.
    EXPECT_EQ(CopyFileIfTimeDiffers(UserFile(u""), OutFile(u"x")), 0);
    // A destination that cannot be written leaves nothing behind.
    SetWriteTime(source, kSourceTime + 1);
    // Without write permission no new file can be created in the folder. The source was made a
    // second newer just before, or the equal times would end the call with 0 before any write.
    fs::permissions(ToFsPath(OutFile(u"deep\\er")), fs::perms::owner_read | fs::perms::owner_exec);
    // The superuser is not held back by folder permissions, so the copy would succeed there and
    // the check is left out.
    if (::geteuid() != 0) {
        EXPECT_EQ(CopyFileIfTimeDiffers(source, destination), -1);
        // The old time shows that the earlier copy is still in place and was not touched by the
        // failed attempt.
        EXPECT_EQ(WriteTimeOf(destination), kSourceTime);
    }
    // Given back so that the folder's contents can be deleted when the root is cleaned up.
    fs::permissions(ToFsPath(OutFile(u"deep\\er")), fs::perms::owner_all);
}

TEST_F(TokenSite, EmptyTextStays) {
    std::u16string text;
    // A text without tokens counts as success, even when it is empty.
    EXPECT_TRUE(m_pSite->ExpandLinkTokens(text, Out() + u"index.html"));
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace zelk
