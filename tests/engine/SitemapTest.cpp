// "sitemap.xml" from the "sitemap.txt" files of a publish folder: the exact
// text, the element order and escaping that the Sitemaps schema accepts
// (checked with xmllint against the schema), the pairs of lines, the files
// in and below the folder, the local date, and the command's messages.

#include "engine/QSitemap.h"

#include "model/QClass.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::SetWriteTime;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

class SelectedTree : public QProjectTree {
public:
    explicit SelectedTree(QNode* pSelected) : m_pSelected(pSelected), m_pPrevious(g_workspace.m_pProjectTree) {
        g_workspace.m_pProjectTree = this;
    }
    ~SelectedTree() override { g_workspace.m_pProjectTree = m_pPrevious; }
    SelectedTree(const SelectedTree&) = delete;
    SelectedTree& operator=(const SelectedTree&) = delete;
    QTreeItem InsertItem(QTreeItem, std::u16string_view, int, int, void*) override { return {}; }
    void Expand(QTreeItem) override {}
    QNode* GetSelectedObject() const override { return m_pSelected; }

private:
    QNode* m_pSelected;
    QProjectTree* m_pPrevious;
};

// xmllint's verdict on the file against the Sitemaps schema: empty when it
// validates. Skips the test when the schema is not there.
std::string ValidateSitemap(const fs::path& file) {
    const fs::path schema = fs::path(ZELK_SOURCE_DIR) / ".." / "shared" / "schemas" / "sitemap.xsd";
    if (!fs::exists(schema)) return "skip";
    const std::string command =
        "xmllint --noout --schema '" + schema.string() + "' '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "xmllint could not be started";
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    return ::pclose(pipe) == 0 ? std::string() : output;
}

// 2008-05-31 15:30 UTC: in Tokyo 00:30 on 1 June.
constexpr time_t kLateMay = 1212247800;

// A publish folder with its pages.
class Sitemap : public ::testing::Test {
protected:
    Sitemap() : m_zone("JST-9") {}

    std::u16string Page(std::u16string_view relative, time_t written = kLateMay) {
        const std::u16string path = m_folder / relative;
        WriteBytes(path, "<html></html>");
        SetWriteTime(path, written);
        return path;
    }
    std::u16string Xml() const { return m_folder / u"sitemap.xml"; }

    static std::string Entry(const std::string& loc, const std::string& date) {
        return "\r\n<url>\r\n\t<loc>" + loc + "</loc>\r\n\t<lastmod>" + date +
               "</lastmod>\r\n\t<changefreq>weekly</changefreq>\r\n\t<priority>0.5</priority>\r\n</url>\r\n";
    }
    static std::string Document(const std::string& entries) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n" +
               entries + "\r\n</urlset>\r\n";
    }

    ScopedTimeZone m_zone;
    TempFolder m_folder;
};

TEST_F(Sitemap, EntriesInTheSchemasOrderWithTheLocalDate) {
    const std::u16string index = Page(u"index.html");
    const std::u16string item = Page(u"goods\\item.html", 1214000000);  // 2008-06-21 07:13 JST
    WriteBytes(m_folder / u"sitemap.txt",
               U8(index + u"\r\nhttp://shop.example.jp/index.html\r\n" + item +
                  u"\r\nhttp://shop.example.jp/item.php?id=7&x='1'\r\n"));
    ASSERT_EQ(WriteSitemapXml(m_folder.Path()), QSitemapResult::kWritten);
    EXPECT_EQ(ReadBytes(Xml()), Document(Entry("http://shop.example.jp/index.html", "2008-06-01") +
                                         Entry("http://shop.example.jp/item.php?id=7&amp;x=&apos;1&apos;",
                                               "2008-06-21")));
    const std::string verdict = ValidateSitemap(ToFsPath(Xml()));
    if (verdict == "skip") GTEST_SKIP() << "the Sitemaps schema is not in ../shared/schemas";
    EXPECT_EQ(verdict, "");

    // The same text again leaves the file alone.
    struct stat before {};
    ASSERT_EQ(::stat(ToFsPath(Xml()).c_str(), &before), 0);
    EXPECT_EQ(WriteSitemapXml(m_folder.Path() + u"\\"), QSitemapResult::kUnchanged);
    struct stat after {};
    ASSERT_EQ(::stat(ToFsPath(Xml()).c_str(), &after), 0);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_ino, after.st_ino);
}

// Page names that users and templates give: blanks, Japanese, brackets,
// percent signs and quotes all end up as locations the schema accepts.
TEST_F(Sitemap, EveryLocationIsOneTheSchemaAccepts) {
    const char16_t* addresses[] = {
        u"http://shop.example.jp/商品/一覧 1.html",
        u"https://shop.example.jp/[sale]/50%off.html",
        u"http://shop.example.jp/it's/\"q\"<b>.html",
        u"http://shop.example.jp/a.html#x#y",
        u"http://shop.example.jp/a%20b.html?q=1&r={2}|^`\\",
        u"http://[2001:db8::1]/ipv6.html",
    };
    const std::u16string page = Page(u"p.html");
    std::u16string text;
    for (const char16_t* address : addresses) text += page + u"\r\n" + address + u"\r\n";
    WriteBytes(m_folder / u"sitemap.txt", U8(text));
    ASSERT_EQ(WriteSitemapXml(m_folder.Path()), QSitemapResult::kWritten);
    const std::string verdict = ValidateSitemap(ToFsPath(Xml()));
    if (verdict == "skip") GTEST_SKIP() << "the Sitemaps schema is not in ../shared/schemas";
    EXPECT_EQ(verdict, "") << ReadBytes(Xml());

    struct Case {
        const char16_t* address;
        const char* loc;  // empty: left out
    };
    const Case cases[] = {
        {addresses[0], "http://shop.example.jp/%E5%95%86%E5%93%81/%E4%B8%80%E8%A6%A7%201.html"},
        {addresses[1], "https://shop.example.jp/%5Bsale%5D/50%25off.html"},
        {addresses[2], "http://shop.example.jp/it's/%22q%22%3Cb%3E.html"},
        {addresses[3], "http://shop.example.jp/a.html#x%23y"},
        {addresses[4], "http://shop.example.jp/a%20b.html?q=1&r=%7B2%7D%7C%5E%60%5C"},
        {addresses[5], "http://[2001:db8::1]/ipv6.html"},
        {u"HTTPS://Shop.example.jp/", "HTTPS://Shop.example.jp/"},
        // An address as the output writes it: its escapes stay, only the
        // Japanese letters are escaped further.
        {u"https://shop.example.jp/商品%20%231%3F/p%2541.html",
         "https://shop.example.jp/%E5%95%86%E5%93%81%20%231%3F/p%2541.html"},
        // No public address: an anchor that no PHP page took, other
        // schemes, a bare scheme, a location shorter than the schema allows.
        {u"[7]", ""},
        {u"ftp://shop.example.jp/a.html", ""},
        {u"http://", ""},
        {u"http://a.b/", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(U8(MakeSitemapLocation(c.address)), c.loc) << U8(c.address);
    EXPECT_EQ(MakeSitemapLocation(u"http://shop.example.jp/" + std::u16string(2100, u'a')), u"");
    EXPECT_EQ(U8(EscapeXml(u"a&b<c>d\"e'f")), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
}

TEST_F(Sitemap, PairsOfLinesOfEveryFileInAndBelowTheFolder) {
    const std::u16string a = Page(u"a.html");
    const std::u16string b = Page(u"sub\\b.html");
    const std::u16string c = Page(u"sub\\c.html");
    // No final CR LF: the last pair still counts.
    WriteBytes(m_folder / u"sitemap.txt", U8(a + u"\r\nhttp://shop.example.jp/a.html"));
    // A file that is gone, an address without PHP page, and a lone line.
    WriteBytes(m_folder / u"sub\\sitemap.txt",
               U8(m_folder / u"gone.html" + u"\r\nhttp://shop.example.jp/gone.html\r\n" + b + u"\r\n[7]\r\n" + c +
                  u"\r\nhttp://shop.example.jp/sub/c.html\r\n" + a + u"\r\n"));
    ASSERT_EQ(WriteSitemapXml(m_folder.Path()), QSitemapResult::kWritten);
    EXPECT_EQ(ReadBytes(Xml()), Document(Entry("http://shop.example.jp/a.html", "2008-06-01") +
                                         Entry("http://shop.example.jp/sub/c.html", "2008-06-01")));

    std::vector<QSitemapUrl> urls;
    EXPECT_EQ(AppendSitemapEntries(u"", urls), 0);
    EXPECT_EQ(AppendSitemapEntries(a + u"\r\n", urls), 0);
    EXPECT_EQ(AppendSitemapEntries(a + u"\r\nhttp://shop.example.jp/1.html\r\n" + a +
                                       u"\r\nhttp://shop.example.jp/2.html\r\n",
                                   urls),
              2);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[1].m_tModified, kLateMay);
}

TEST_F(Sitemap, NothingToListLeavesAnEarlierSitemapAlone) {
    WriteBytes(Xml(), "earlier");
    WriteBytes(m_folder / u"sitemap.txt", U8(m_folder / u"gone.html" + u"\r\nhttp://shop.example.jp/gone.html\r\n"));
    EXPECT_EQ(WriteSitemapXml(m_folder.Path()), QSitemapResult::kNoEntries);
    EXPECT_EQ(ReadBytes(Xml()), "earlier");
}

TEST_F(Sitemap, CommandTellsAMissingFolderOrSitemapText) {
    RecordingNotifier notifier;
    QSite site;
    site.InitNewDefaults();
    EXPECT_EQ(OutputSitemap(site), QSitemapResult::kNoPublishFolder);
    site.m_strPublishFolder = m_folder / u"gone";
    EXPECT_EQ(OutputSitemap(site), QSitemapResult::kNoPublishFolder);
    site.m_strPublishFolder = m_folder.Path();
    EXPECT_EQ(OutputSitemap(site), QSitemapResult::kNoSitemapText);
    EXPECT_EQ(notifier.m_messages,
              (std::vector<std::u16string>{std::u16string(QSITEMAP_MSG_NO_PUBLISH_FOLDER),
                                           std::u16string(QSITEMAP_MSG_NO_PUBLISH_FOLDER),
                                           std::u16string(QSITEMAP_MSG_NO_SITEMAP_TEXT)}));
    EXPECT_EQ(U8(QSITEMAP_MSG_NO_PUBLISH_FOLDER), "HTML出力パスが設定されていないか、存在しませんでした。\r\n");
    EXPECT_EQ(U8(QSITEMAP_MSG_NO_SITEMAP_TEXT), "sitemap.txtが１つも見つかりませんでした。");

    // A sitemap that cannot be written is told too: a folder stands where
    // the file has to go.
    const std::u16string page = Page(u"a.html");
    WriteBytes(m_folder / u"sitemap.txt", U8(page + u"\r\nhttp://shop.example.jp/a.html\r\n"));
    fs::create_directories(ToFsPath(Xml()));
    EXPECT_EQ(OutputSitemap(site), QSitemapResult::kWriteFailed);
    ASSERT_EQ(notifier.m_messages.size(), 4u);
    EXPECT_EQ(U8(notifier.m_messages[3]), U8(QSITEMAP_MSG_NOT_WRITTEN));

    // Only a selected site is taken.
    fs::remove(ToFsPath(Xml()));
    {
        SelectedTree tree(site.m_classes.GetAt(0));
        OutputSelectedSiteSitemap();
    }
    {
        SelectedTree tree(nullptr);
        OutputSelectedSiteSitemap();
    }
    EXPECT_FALSE(fs::exists(ToFsPath(Xml())));
    EXPECT_EQ(notifier.m_messages.size(), 4u);
    SelectedTree tree(&site);
    OutputSelectedSiteSitemap();
    EXPECT_TRUE(fs::is_regular_file(ToFsPath(Xml())));
    EXPECT_EQ(notifier.m_messages.size(), 4u);
}

TEST(SitemapDate, LocalDateWhateverTheUtcDate) {
    {
        ScopedTimeZone zone("JST-9");
        EXPECT_EQ(U8(FormatSitemapDate(kLateMay)), "2008-06-01");
    }
    {
        ScopedTimeZone zone("UTC0");
        EXPECT_EQ(U8(FormatSitemapDate(kLateMay)), "2008-05-31");
    }
    {
        ScopedTimeZone zone("EST5");
        EXPECT_EQ(U8(FormatSitemapDate(1212282000)), "2008-05-31");  // 2008-06-01 01:00 UTC
    }
}

}  // namespace
}  // namespace zelk::test
