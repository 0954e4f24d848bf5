// Page building takes shortcuts wherever it can show that the result stays
// the same: text searches with vector compares, relative links and UTF-8
// bytes made without part lists, each folder of a page's files resolved once
// per page, one index of the project's objects per preview build, and the
// menu blocks of one menu's pages shared within a preview build. Each is
// checked here against the plain way it stands for: the same answers, byte
// for byte, also where links, duplicate identifiers, plug-in copies and
// scripts with a state of their own make the plain way hard to follow.

#include "engine/QLinkTokens.h"
#include "engine/QAnchorRegistry.h"
#include "engine/QSiteGenerator.h"
#include "engine/QSiteScriptCallback.h"
#include "engine/QTemplateMarkers.h"
#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "model/util/FileUtil.h"
#include "model/util/QTextBuffer.h"
#include "model/util/QTextEncoding.h"
#include "model/util/Utf8File.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

namespace fs = std::filesystem;
using zelk::testing::ReadBytes;
using zelk::testing::SetWriteTime;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;
using zelk::testing::WriteTimeOf;

// Texts made of a few units, so that pieces meet often, with runs long
// enough to cross the eight-unit steps of the vector compares.
std::u16string RandomText(std::mt19937& random, std::u16string_view alphabet, std::size_t maxLength) {
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u16string text(length(random), u' ');
    for (char16_t& c : text) c = alphabet[pick(random)];
    return text;
}

// ---- Searches --------------------------------------------------------------------

TEST(BuildShortcuts, FindTextAnswersAsFind) {
    std::mt19937 random(7);
    constexpr std::u16string_view kAlphabet = u"ab<!_\u3042\uFFFF";
    for (int n = 0; n < 20000; ++n) {
        const std::u16string text = RandomText(random, kAlphabet, 40);
        const std::u16string piece = RandomText(random, kAlphabet, n % 4 == 0 ? 1 : 4);
        for (std::size_t pos = 0; pos <= text.size() + 2; pos += 1 + n % 3) {
            ASSERT_EQ(FindText(text, piece, pos), std::u16string_view(text).find(piece, pos))
                << U8(text) << " / " << U8(piece) << " @" << pos;
        }
    }
    // A match in the last places the vector steps can reach, and after.
    const std::u16string tail = std::u16string(17, u'x') + u"<!--__";
    for (std::size_t cut = 0; cut <= tail.size(); ++cut) {
        const std::u16string_view text = std::u16string_view(tail).substr(0, cut);
        EXPECT_EQ(FindText(text, u"<!--__"), text.find(u"<!--__")) << cut;
        EXPECT_EQ(FindText(text, u"_"), text.find(u"_")) << cut;
    }
}

TEST(BuildShortcuts, FindWildcardAnswersAsTheTextBuffer) {
    std::mt19937 random(11);
    for (int n = 0; n < 20000; ++n) {
        QTextBuffer buffer(RandomText(random, u"ab()", 30));
        const std::u16string pattern = RandomText(random, u"ab()**", 6);
        for (int start = -1; start <= static_cast<int>(buffer.m_strText.size()) + 1; ++start) {
            std::u16string matched = u"unchanged";
            const int expected = buffer.Find(start, matched, pattern);
            std::size_t end = 12345;
            const int found = FindWildcard(buffer.m_strText, start, pattern, end);
            ASSERT_EQ(found, expected) << U8(buffer.m_strText) << " / " << U8(pattern) << " @" << start;
            if (found >= 0) {
                ASSERT_EQ(U8(buffer.m_strText.substr(static_cast<std::size_t>(found), end - found)), U8(matched));
            } else {
                ASSERT_EQ(end, 12345u);
            }
        }
    }
}

// ---- Relative links -------------------------------------------------------------

TEST(BuildShortcuts, RelativeLinksAreThoseOfMakeRelativePath) {
    const std::vector<std::pair<std::u16string, std::u16string>> table = {
        {u"\\site\\temporary\\goods\\item.html", u"\\site\\temporary\\index.html"},
        {u"\\site\\temporary\\index.html", u"\\site\\temporary\\goods\\sub\\deep.html"},
        {u"\\site\\temporary\\GOODS\\item.html", u"\\site\\temporary\\goods\\a.html"},
        {u"\\site\\ver1.2\\x.html", u"\\site\\p.html"},
        {u"/site/a/b.html", u"\\site\\a\\c"},
        {u"\\site\\a\\\\b.html", u"\\site\\a\\"},
        {u"", u""},
        {u"x.html", u"y.html"},
        {u"\\a\\b", u"\\a\\b"},
    };
    for (const auto& [target, base] : table)
        EXPECT_EQ(U8(MakeRelativeLink(target, base)), U8(MakeRelativePath(target, base))) << U8(target) << " from " << U8(base);

    std::mt19937 random(3);
    const std::vector<std::u16string> parts = {u"", u"site", u"SITE", u"a", u"A", u"b.c", u"x.html", u"X.HTML", u"..", u"."};
    std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
    std::uniform_int_distribution<int> count(0, 5);
    const auto path = [&] {
        std::u16string text;
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            if (i > 0 || random() % 2) text += random() % 3 ? u'\\' : u'/';
            text += parts[pick(random)];
        }
        return text;
    };
    for (int n = 0; n < 20000; ++n) {
        const std::u16string target = path();
        const std::u16string base = path();
        ASSERT_EQ(U8(MakeRelativeLink(target, base)), U8(MakeRelativePath(target, base)))
            << U8(target) << " from " << U8(base);
    }
}

// ---- Page files --------------------------------------------------------------

TEST(BuildShortcuts, PageFilesGetTheBytesAndResultsOfWriteUtf8FileIfChanged) {
    TempFolder folder;
    const std::u16string texts[] = {
        u"",
        u"a",
        u"<!DOCTYPE html>\r\n<p>ascii only, long enough for several steps</p>",
        u"\u00e9\u07ff\u0800\u3042\uffff",
        u"12345678\u3042\u3042abcdefgh",
        u"\U0001F600 pair and \xD83D lone high, lone low \xDE00, high at the end \xD83D",
        std::u16string(1, u'\x7F') + u"\x80" + std::u16string(9, u'z'),
    };
    int n = 0;
    for (const std::u16string& text : texts) {
        const std::u16string mine = folder / (u"m" + Utf8ToWide(std::to_string(n)) + u".html");
        const std::u16string plain = folder / (u"p" + Utf8ToWide(std::to_string(n)) + u".html");
        ++n;
        // Missing, then held, then different bytes of the same length, then
        // of another length.
        EXPECT_EQ(WriteUtf8PageIfChanged(mine, text), WriteUtf8FileIfChanged(plain, text)) << U8(text);
        EXPECT_EQ(ReadBytes(mine), WideToUtf8(text));
        EXPECT_EQ(ReadBytes(mine), ReadBytes(plain));
        SetWriteTime(mine, 1000000000);
        EXPECT_EQ(WriteUtf8PageIfChanged(mine, text), WriteUtf8FileIfChanged(plain, text)) << U8(text);
        if (!text.empty()) {
            EXPECT_EQ(WriteTimeOf(mine), 1000000000) << "an unchanged file is left alone";
        }
        std::string other = ReadBytes(mine);
        if (!other.empty()) other[0] = other[0] == 'q' ? 'r' : 'q';
        WriteBytes(mine, other);
        WriteBytes(plain, other);
        EXPECT_EQ(WriteUtf8PageIfChanged(mine, text), WriteUtf8FileIfChanged(plain, text)) << U8(text);
        EXPECT_EQ(ReadBytes(mine), ReadBytes(plain));
        WriteBytes(mine, other + "tail");
        WriteBytes(plain, other + "tail");
        EXPECT_EQ(WriteUtf8PageIfChanged(mine, text), WriteUtf8FileIfChanged(plain, text)) << U8(text);
        EXPECT_EQ(ReadBytes(mine), ReadBytes(plain));
    }
    // A folder in the way is not a file.
    fs::create_directories(ToFsPath(folder / u"dir.html"));
    EXPECT_EQ(WriteUtf8PageIfChanged(folder / u"dir.html", u"x"), WriteUtf8FileIfChanged(folder / u"dir.html", u"x"));
}

// ---- Confinement to the output folder ------------------------------------------

TEST(BuildShortcuts, ConfinementAnswersAsIsPathInsideFolder) {
    TempFolder root;
    const std::u16string out = root / u"out";
    WriteBytes(root / u"out\\a\\f.html", "f");
    WriteBytes(root / u"elsewhere\\x", "x");
    fs::create_directory_symlink(ToFsPath(root / u"elsewhere"), ToFsPath(root / u"out\\link_out"));
    fs::create_symlink(ToFsPath(root / u"elsewhere\\x"), ToFsPath(root / u"out\\a\\file_link.html"));
    fs::create_symlink(ToFsPath(root / u"nowhere"), ToFsPath(root / u"out\\dangling"));
    fs::create_directory_symlink(ToFsPath(root / u"out\\a"), ToFsPath(root / u"out\\inlink"));
    fs::create_directory_symlink(ToFsPath(out), ToFsPath(root / u"outlink"));

    const std::vector<std::u16string> relative = {
        u"a\\f.html",        u"a\\new.html",           u"new\\deep\\x.html", u"link_out\\x.html",
        u"link_out\\y\\z",   u"a\\file_link.html",     u"dangling",          u"dangling\\x.html",
        u"inlink\\f.html",   u"a\\..\\..\\elsewhere\\x", u".\\a\\f.html",       u"a\\.\\f.html",
        u"",                 u"a\\f.html\\x",          u"a\\",               u"A\\f.html",
        u"a\\\\f.html",      u"..\\out\\a\\f.html",    u"..\\elsewhere\\x",  u"a\\new\\..\\f.html",
    };
    std::vector<std::u16string> paths;
    for (const std::u16string& r : relative) paths.push_back(out + u"\\" + r);
    paths.push_back(out);
    paths.push_back(root / u"elsewhere\\x");
    paths.push_back(u"relative\\x.html");
    paths.push_back(u"");

    for (const std::u16string& base : {out, out + u"\\", root / u"outlink", root / u"outlink\\a", root / u"missing",
                                       std::u16string(u"relative"), std::u16string()}) {
        // One confinement for every path, as in a page build, and a fresh one
        // for each.
        QFolderConfinement shared(base);
        for (const std::u16string& path : paths) {
            const bool expected = IsPathInsideFolder(path, base);
            EXPECT_EQ(shared.Contains(path), expected) << U8(path) << " in " << U8(base);
            QFolderConfinement fresh(base);
            EXPECT_EQ(fresh.Contains(path), expected) << U8(path) << " in " << U8(base);
        }
    }
}

// ---- Objects by identifier -----------------------------------------------------

// A project of two sites with menus, pages, contents and sub-contents, a
// page of the plug-in class and a data object, and an identifier used twice.
class ObjectLookups : public ::testing::Test {
protected:
    ObjectLookups() {
        for (int s = 0; s < 2; ++s) {
            auto pSite = std::make_unique<QSite>();
            pSite->InitNewDefaults();
            QSite* site = pSite.get();
            m_project.AddSite(std::move(pSite));
            m_sites.push_back(site);
            QCategory& top = *site->m_classes.GetAt(0)->m_menus.GetAt(0);
            for (int m = 0; m < 2; ++m) {
                auto pMenu = std::make_unique<QCategory>();
                QCategory& menu = *pMenu;
                top.AddCategory(std::move(pMenu));
                auto pSub = std::make_unique<QCategory>();
                QCategory& sub = *pSub;
                menu.AddCategory(std::move(pSub));
                for (QCategory* holder : {&top, &menu, &sub}) {
                    auto pPage = std::make_unique<QPage>();
                    QPage& page = *pPage;
                    holder->AddPage(std::move(pPage));
                    m_pages.push_back(&page);
                    auto pContent = std::make_unique<QContent>();
                    QContent& content = *pContent;
                    page.AddChild(std::move(pContent));
                    auto pInner = std::make_unique<QContent>();
                    content.AddChild(std::move(pInner));
                }
            }
            auto pPlugin = std::make_unique<QPage>();
            pPlugin->InitNewPlugin();
            QPage& plugin = *pPlugin;
            site->m_classes.GetAt(1)->AddPlugInPage(std::move(pPlugin));
            auto pCopied = std::make_unique<QContent>();
            plugin.AddChild(std::move(pCopied));
            m_plugins.push_back(&plugin);
            auto pData = std::make_unique<QData>();
            pData->Init();
            site->m_classes.GetAt(2)->AddData(std::move(pData));
        }
        // The first page's content shares its identifier with a content of
        // a later page, and with one of the other site.
        m_duplicate = m_pages[0]->m_contents.GetAt(0)->m_id;
        m_pages[4]->m_contents.GetAt(0)->m_id = m_duplicate;
        m_pages[7]->m_contents.GetAt(0)->m_id = m_duplicate;
    }

    // Every identifier of the project, and some of none.
    std::vector<QObjectId> Ids() const {
        std::vector<QObjectId> ids = {m_project.m_id, QObjectId(1, 2), QObjectId::Null()};
        for (QSite* site : m_sites) {
            ids.push_back(site->m_id);
            for (int c = 0; c < site->m_classes.GetCount(); ++c) {
                const QClass& theClass = *site->m_classes.GetAt(c);
                ids.push_back(theClass.m_id);
                for (int i = 0; i < theClass.m_pages.GetCount(); ++i) {
                    ids.push_back(theClass.m_pages.GetAt(i)->m_id);
                    ids.push_back(theClass.m_pages.GetAt(i)->m_contents.GetAt(0)->m_id);
                }
                for (int i = 0; i < theClass.m_data.GetCount(); ++i) ids.push_back(theClass.m_data.GetAt(i)->m_id);
            }
        }
        for (const QPage* page : m_pages) {
            ids.push_back(page->m_id);
            ids.push_back(page->m_pParent->m_id);
            for (int i = 0; i < page->m_contents.GetCount(); ++i) {
                const QContent& content = *page->m_contents.GetAt(i);
                ids.push_back(content.m_id);
                for (int j = 0; j < content.m_contents.GetCount(); ++j) ids.push_back(content.m_contents.GetAt(j)->m_id);
            }
        }
        return ids;
    }

    // Inside a scope, the look-ups find what the searches find.
    void ExpectSameAnswers() {
        for (const QObjectId& id : Ids()) {
            EXPECT_EQ(FindProjectObject(m_project, id), m_project.FindById(id, false)) << U8(id.ToString());
            for (QSite* site : m_sites) EXPECT_EQ(FindSiteObject(*site, id), site->FindById(id, false)) << U8(id.ToString());
        }
    }

    ScopedRoot m_root;
    QProject m_project;
    std::vector<QSite*> m_sites;
    std::vector<QPage*> m_pages;
    std::vector<QPage*> m_plugins;
    QObjectId m_duplicate{QObjectId::Null()};
};

TEST_F(ObjectLookups, TheIndexFindsWhatTheSearchFinds) {
    const QObjectIndexScope scope;
    ExpectSameAnswers();
    {
        const QObjectIndexScope inner;  // nested: the outer one's index goes on
        ExpectSameAnswers();
    }
    ExpectSameAnswers();
}

TEST_F(ObjectLookups, PluginCopiesAreFoundWhereTheSearchWouldFindThem) {
    // The copies of the plug-in content take the plug-in content's
    // identifier; give the plug-in content the duplicated one too, so that
    // the page's copy comes after one original (page 0) and before another
    // (page 4) in the search order.
    for (bool bIndexFirst : {true, false}) {
        for (QPage* pPage : {m_pages[1], m_pages[5], m_pages[9]}) {
            const QObjectIndexScope scope;
            if (bIndexFirst) ExpectSameAnswers();  // the index is made before the copies come
            m_plugins[0]->m_contents.GetAt(0)->m_id = pPage == m_pages[5] ? m_duplicate : QObjectId(77, 77);
            const int nOwn = pPage->m_contents.GetCount();
            QPluginContentsGuard copies(*pPage);
            copies.Insert(m_plugins[0], false);
            ASSERT_GT(pPage->m_contents.GetCount(), nOwn);
            {
                const QObjectIndexCopies announced(*pPage, nOwn);
                ExpectSameAnswers();
                const QObjectId copyId = pPage->m_contents.GetAt(nOwn)->m_id;
                EXPECT_EQ(FindSiteObject(*m_sites[0], copyId), m_sites[0]->FindById(copyId, false));
            }
        }
    }
}

// ---- The preview build ------------------------------------------------------------

// Menu scripts of every sort: one that walks the menus (links, marked menus,
// button class names), two with a state of their own (one counts its runs),
// one that links to an anchor that a content registers on a later page,
// over pages in folders of their own, pages of one menu, pages of two menus
// that share a folder, a menu that links to an object and pages with
// plug-in copies.
constexpr const char* kListScript =
    "name(一覧);\n"
    "int n = MENU.メニュー数;\nint i = 0;\nint j = 0;\nint m = 0;\n"
    "for (i = 0; i < n; i++) {\n"
    "put(<a class=\");\nreplace(レベル１[i].クラス名);\nput(\" href=\");\nreplace(MENU[i].相対パス);\nput(\">);\n"
    "replace(MENU[i].タイトル);\nput(</a>);\n"
    "if (レベル１[i].選択 == 1) {\nput(*);\nm = レベル２.メニュー数;\n"
    "for (j = 0; j < m; j++) {\nput([);\nreplace(レベル２[j].相対パス);\nreplace(レベル２[j].選択);\nput(]);\n}\n}\n"
    "m = MENU[i].メニュー数;\nfor (j = 0; j < m; j++) {\nput({);\nreplace(MENU[i][j].相対パス);\nput(});\n}\n"
    "}\n"
    "replace(サイトＵＲＬ);\n";
constexpr const char* kCountScript = "name(数);\nint c;\nc = c + 1;\nreplace(c);\n";
// Its state goes 0, 1, 0, 1 ...: the pages of a menu reuse its runs, and
// each must leave the state its run would have left.
constexpr const char* kToggleScript = "name(交互);\nint t;\nif (t == 0) {\nt = 1;\n} else {\nt = 0;\n}\nreplace(t);\n";
constexpr const char* kAnchorScript = "name(宛先);\naddress_id(\"12\");\n";
constexpr const char* kBodyScript = "name(本文);\nreplace(コンテンツ.内容);\n";
constexpr const char* kAnchorContent = "name(印);\nregister_id(\"12\",ページ番号);\nput(印);\n";
constexpr const char* kPageTemplate =
    "<!--__一覧開始__--><!--__一覧終了__-->|<!--__数開始__--><!--__数終了__-->|<!--__交互開始__--><!--__交互終了__-->|"
    "<!--__宛先開始__--><!--__宛先終了__-->|<!--__本文開始__--><!--__本文終了__-->|"
    "<!--__印開始__--><!--__印終了__-->|<!--__メニュー階層__-->()|<!--__ページタイトル__-->()\n";

class PreviewBuild : public ::testing::Test {
protected:
    // Two sites of the same shape: one for the preview build, one for the
    // page-by-page builds.
    void MakeSites(bool bLinkToContent) {
        m_pReused = AddSite(bLinkToContent);
        m_pPlain = AddSite(bLinkToContent);
    }

    QSite* AddSite(bool bLinkToContent) {
        auto pSite = std::make_unique<QSite>();
        pSite->InitNewDefaults();
        QSite* site = pSite.get();
        m_project.AddSite(std::move(pSite));
        site->m_strTemplateName = u"t";
        site->m_strUrl = u"http://shop.example.jp";
        const std::u16string folder = site->GetWorkFolder() + u"\\template\\t\\";
        WriteBytes(folder + u"ページテンプレート\\a.html", kPageTemplate);
        WriteBytes(folder + u"コンテンツテンプレート\\一覧.menu", kListScript);
        WriteBytes(folder + u"コンテンツテンプレート\\数.menu", kCountScript);
        WriteBytes(folder + u"コンテンツテンプレート\\交互.menu", kToggleScript);
        WriteBytes(folder + u"コンテンツテンプレート\\宛先.menu", kAnchorScript);
        WriteBytes(folder + u"コンテンツテンプレート\\本文.content", kBodyScript);
        WriteBytes(folder + u"コンテンツテンプレート\\印.content", kAnchorContent);
        WriteBytes(folder + u"define.txt", "#スタイルメニューボタン(0,<li class=\"*\">,_on,blue,gray);\n");
        WriteBytes(folder + u"css\\style.css", "body{}");
        WriteBytes(folder + u"script\\zelk.js", "//");
        fs::create_directories(ToFsPath(site->GetWorkFolder() + u"\\temporary"));
        site->PrepareTemplate();

        QCategory& top = *site->m_classes.GetAt(0)->m_menus.GetAt(0);
        QPage& index = AddPage(top, u"index");
        QCategory& goods = AddMenu(top, u"商品", u"goods");
        goods.SetButtonStyle(1);
        // A menu without a folder of its own: its page shares the folder of
        // the pages of goods and is built right after them, with another
        // menu marked.
        QCategory& inGoods = AddMenu(goods, u"空", u"");
        QCategory& sub1 = AddMenu(goods, u"小物", u"s1");
        QCategory& sub2 = AddMenu(goods, u"家具", u"s2");
        QCategory& about = AddMenu(top, u"案内", u"about");
        std::vector<QPage*> pages = {&index};
        // Build order: index, p6 p7, p12, p1 p2 p3, p4 p5, p8 p9 p10 p11.
        for (QCategory* menu : {&sub1, &sub1, &sub1, &sub2, &sub2, &goods, &goods, &about, &about, &about, &about})
            pages.push_back(&AddPage(*menu, u"p" + Utf8ToWide(std::to_string(pages.size()))));
        pages.push_back(&AddPage(inGoods, u"p12"));
        for (std::size_t i = 0; i < pages.size(); ++i) {
            AddContent(*pages[i], u"本文.content",
                       u"<a href=\"_ID_LINK(" + pages[(i + 1) % pages.size()]->m_id.ToString() + u")\">次</a>");
        }
        // The second page of sub1 registers the anchor that the pages built
        // after it link to.
        AddContent(*pages[2], u"印.content");
        // A menu that links to the content of that page (a link within the
        // page on that page only), or to another page; and one that links to
        // an address.
        QCategory& toObject = AddMenu(top, u"特集", u"x");
        toObject.SetObjectLinkMenu();
        toObject.SetLinkObject(bLinkToContent ? pages[2]->m_contents.GetAt(0)->m_id : pages[9]->m_id);
        QCategory& toAddress = AddMenu(top, u"外", u"y");
        toAddress.SetUrlLinkMenu();
        toAddress.SetLinkUrl(u"http://example.jp//a");
        // A plug-in page whose contents go into the first page of about.
        auto pPlugin = std::make_unique<QPage>();
        pPlugin->InitNewPlugin();
        pPlugin->m_strTemplateName = u"b.html";
        QPage& plugin = *pPlugin;
        site->m_classes.GetAt(1)->AddPlugInPage(std::move(pPlugin));
        AddContent(plugin, u"印.content");
        WriteBytes(folder + u"ページテンプレート\\b.html", std::string(kPageTemplate) + "b");
        site->PrepareTemplate();
        pages[8]->m_strTemplateName = u"b.html";
        return site;
    }

    static QCategory& AddMenu(QCategory& parent, std::u16string_view title, std::u16string_view folder) {
        auto p = std::make_unique<QCategory>();
        p->SetName(title);
        p->SetTitle(title);
        p->m_strFolder = folder;
        QCategory& menu = *p;
        parent.AddCategory(std::move(p));
        return menu;
    }
    static QPage& AddPage(QCategory& menu, std::u16string_view file) {
        auto p = std::make_unique<QPage>();
        p->m_strFileName = file;
        p->SetTitle(file);
        p->m_strTemplateName = u"a.html";
        QPage& page = *p;
        menu.AddPage(std::move(p));
        return page;
    }
    static void AddContent(QPage& page, std::u16string_view templateName, std::u16string_view body = u"") {
        auto p = std::make_unique<QContent>();
        p->m_strTemplateName = templateName;
        p->SetBody(body);
        page.AddChild(std::move(p));
    }

    // The anchors of earlier builds are forgotten, as the whole-site output
    // does, so that both sites start from the same registry.
    static void ForgetAnchors(QSite& site) {
        QAnchorRegistry::Instance().Clear();
        site.m_anchors.Clear();
    }

    // The preview build without its shortcuts: every page built on its own.
    void BuildPageByPage(QSite& site) {
        ForgetAnchors(site);
        site.m_nOutputMode = QSITE_OUTPUT_PREVIEW;
        std::vector<QPage*> pages;
        site.CollectPages(pages, false);
        for (QPage* pPage : pages) {
            std::u16string out;
            std::vector<QNode*> path;
            pPage->Generate(out, path, -1);
        }
    }

    // Every file of the site's output folder, by path below it.
    static std::map<std::string, std::string> Files(const QSite& site) {
        std::map<std::string, std::string> files;
        const fs::path folder = ToFsPath(site.GetOutputFolder());
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = ReadBytes(FromFsPath(entry.path()));
        }
        return files;
    }

    void ExpectPageByPageFiles();

    ScopedRoot m_root;
    RecordingNotifier m_notifier;
    QProject m_project;
    QSite* m_pReused = nullptr;
    QSite* m_pPlain = nullptr;
};

// The preview build (three times, so that the scripts' states go on from
// build to build) gives the files of page-by-page builds.
void PreviewBuild::ExpectPageByPageFiles() {
    for (int build = 0; build < 3; ++build) {
        ForgetAnchors(*m_pReused);
        EXPECT_EQ(m_pReused->BuildHtml(), 13);
        BuildPageByPage(*m_pPlain);
        const auto reused = Files(*m_pReused);
        const auto plain = Files(*m_pPlain);
        ASSERT_EQ(reused.size(), plain.size());
        for (const auto& [path, bytes] : plain) {
            ASSERT_TRUE(reused.count(path)) << path;
            EXPECT_EQ(reused.at(path), bytes) << path << " in build " << build;
        }
    }
}

TEST_F(PreviewBuild, SharedMenuBlocksGiveThePagesOfPageByPageBuilds) {
    MakeSites(false);
    ExpectPageByPageFiles();
    // The pages show what the scripts did: the counter went on from build to
    // build, the anchor appeared once its page was built.
    const std::string first = ReadBytes(m_pReused->GetOutputFolder() + u"index.html");
    EXPECT_NE(first.find("|27|"), std::string::npos) << first;
    EXPECT_EQ(ReadBytes(m_pReused->GetOutputFolder() + u"goods\\s1\\p2.html").find("#ID12"), std::string::npos);
    EXPECT_NE(ReadBytes(m_pReused->GetOutputFolder() + u"goods\\s1\\p3.html").find("#ID12"), std::string::npos);
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

TEST_F(PreviewBuild, AMenuLinkingToAContentMakesEveryPageItsOwn) {
    // On the content's own page the menu links within the page; the pages
    // of its folder link to the page.
    MakeSites(true);
    ExpectPageByPageFiles();
    const std::string own = ReadBytes(m_pReused->GetOutputFolder() + u"goods\\s1\\p2.html");
    const std::string other = ReadBytes(m_pReused->GetOutputFolder() + u"goods\\s1\\p3.html");
    EXPECT_NE(own.find("href=\"#"), std::string::npos) << own;
    EXPECT_EQ(other.find("href=\"#"), std::string::npos) << other;
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

TEST_F(PreviewBuild, NoPathMarkIsLeftAndNoStrayMarkReachesAPage) {
    MakeSites(false);
    // A page without a template and a page with an unsafe name fail; marks
    // set before the build on a menu off every path, on a page and on a
    // content change nothing in the pages.
    for (QSite* site : {m_pReused, m_pPlain}) {
        QCategory& top = *site->m_classes.GetAt(0)->m_menus.GetAt(0);
        AddPage(top, u"none").m_strTemplateName = u"missing.html";
        AddPage(top, u"../up");
    }
    QCategory& top = *m_pReused->m_classes.GetAt(0)->m_menus.GetAt(0);
    top.m_subMenus.GetAt(2)->m_nPathMark = 1;
    QPage& about = *top.m_subMenus.GetAt(1)->m_pages.GetAt(0);
    about.m_nPathMark = 1;

    ForgetAnchors(*m_pReused);
    EXPECT_EQ(m_pReused->BuildHtml(), 13);
    BuildPageByPage(*m_pPlain);
    EXPECT_EQ(Files(*m_pReused), Files(*m_pPlain));

    // Every mark of the pages' paths is gone again; only the menu's stray
    // mark is cleared by the next page build.
    std::vector<QPage*> pages;
    m_pReused->CollectPages(pages, false);
    int nMarked = 0;
    for (const QPage* page : pages) {
        for (const QNode* p = page; p; p = p->m_pParent) nMarked += p->m_nPathMark;
        for (int i = 0; i < page->m_contents.GetCount(); ++i) nMarked += page->m_contents.GetAt(i)->m_nPathMark;
    }
    EXPECT_EQ(nMarked, 0);
    EXPECT_EQ(top.m_subMenus.GetAt(2)->m_nPathMark, 0);
    EXPECT_EQ(m_notifier.m_messages.size(), 2u);  // one per build: the page that was not written
}

}  // namespace
}  // namespace zelk::test
