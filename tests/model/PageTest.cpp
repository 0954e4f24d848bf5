/*
 * Checks pages by comparing exact record bytes, property results and content lists before and
 * after an operation. One fixture pairs a page built in memory with the same record laid out by
 * hand, so storing and loading are both measured against a layout the page code did not produce.
 * The other builds a whole site, because keywords and plug-in copies depend on the page's
 * surroundings. The plug-in cases turn on one piece of shared state, the page's list of copies:
 * insertion extends it, removal empties it, and a guard ties the two together even when an
 * exception is thrown.
 */
#include "PageFixtures.h"

#include "model/QObjectBox.h"
#include "model/QProject.h"
#include "model/QSite.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zelk;
using namespace zelk::test;

namespace {

// A normal page {300, 5} holding one content {300, 6}, and its bytes.
struct PageFixture {
    // Held by pointer so that a test can move the page into a list; after that pPage is null and
    // only bytes may still be used.
    std::unique_ptr<QPage> pPage = std::make_unique<QPage>();
    Bytes bytes;

    // The page's identifier is fixed before the content is added, so anything the list takes from
    // its owner is already {300, 5}, the parent named in the content's expected record.
    PageFixture() {
        QPage& page = *pPage;
        FixId(page, 300, 5, 0);
        page.AddChild(std::make_unique<QContent>());
        QContent& content = *page.m_contents.GetAt(0);
        FixId(content, 300, 6, 0x60000002);
        content.m_strBody = u"<p>本文</p>";
        page.m_dwFlags = 0x08000001;
        page.m_strName = u"ページ";
        page.m_strTitle = u"ページタイトル";
        page.m_strSummary = u"概要";
        page.m_strTemplateName = u"index.html";
        page.m_strFileName = u"page300_5";
        // The time is set last, after AddChild, so that the stored value is this one even if
        // adding a content marks the page as modified.
        page.m_tModified = 0x60000001;

        RecordFields cf;
        cf.time = 300;
        cf.serial = 6;
        cf.parentTime = 300;
        cf.parentSerial = 5;
        // The content's flags are not set above, so this is the value a newly made content must
        // carry by itself. The page's flags are set to the same number by hand.
        cf.flags = 0x08000001;
        cf.modified = 0x60000002;
        cf.body = u"<p>本文</p>";

        RecordFields f;
        f.kind = QK_PAGE;
        f.time = 300;
        f.serial = 5;
        f.flags = 0x08000001;
        f.modified = 0x60000001;
        f.name = u"ページ";
        f.title = u"ページタイトル";
        // After the common part come the number of contents, their records, the summary, the
        // template name and the file name. The template name precedes the file name; swapping
        // these two calls would still give a readable record, but with the names exchanged.
        bytes = CommonPart(f);
        Le32(bytes, 1);
        Append(bytes, PlainContentRecord(cf));
        Str(bytes, u"概要");
        Str(bytes, u"index.html");
        Str(bytes, u"page300_5");
    }
};

// A site (with its default classes) holding a page in its top menu, and a
// plug-in page in its plug-in class.
struct SiteWithPages {
    QSite site;
    // Both pointers are borrowed: the site owns the pages through its menu and class, so they are
    // good only as long as this object lives.
    QPage* pPage = nullptr;
    QPage* pPlugin = nullptr;

    // InitNewDefaults must run first, since it makes the classes and the menu that are reached by
    // index below. Each raw pointer is taken before its unique_ptr is moved away.
    SiteWithPages() {
        site.InitNewDefaults();
        auto pNew = std::make_unique<QPage>();
        pNew->InitNew();
        pPage = pNew.get();
        TopMenu().AddPage(std::move(pNew));
        auto pPlug = std::make_unique<QPage>();
        pPlug->InitNewPlugin();
        pPlugin = pPlug.get();
        site.m_classes.GetAt(1)->AddPlugInPage(std::move(pPlug));
    }
    QCategory& TopMenu() { return *site.m_classes.GetAt(0)->m_menus.GetAt(0); }

    // Appends a content with that template name to the page.
    static QContent& AddContent(QPage& page, std::u16string_view templateName) {
        // The reference is bound before the move, which passes on ownership and leaves the content
        // where it is, so callers can go on changing it inside the page.
        auto p = std::make_unique<QContent>();
        p->m_strTemplateName = templateName;
        QContent& c = *p;
        page.AddChild(std::move(p));
        return c;
    }
};

// The identifiers come in list order, so comparing two results reveals a changed order as well as
// a lost or added content.
std::vector<QObjectId> ContentIds(const QPage& page) {
    std::vector<QObjectId> ids;
    for (int i = 0; i < page.m_contents.GetCount(); ++i) ids.push_back(page.m_contents.GetAt(i)->m_id);
    return ids;
}

}  // namespace

TEST(PageRecord, StoresTheFixtureBytes) {
    PageFixture fx;
    EXPECT_EQ(StoreBytes(*fx.pPage), fx.bytes);
}

TEST(PageRecord, LoadsTheFixture) {
    PageFixture fx;
    auto p = LoadBytes<QPage>(fx.bytes);
    EXPECT_EQ(p->m_id, QObjectId(300, 5));
    EXPECT_EQ(p->m_dwFlags, 0x08000001u);
    EXPECT_EQ(U8(p->m_strSummary), "概要");
    EXPECT_EQ(U8(p->m_strTemplateName), "index.html");
    EXPECT_EQ(U8(p->m_strFileName), "page300_5");
    ASSERT_EQ(p->m_contents.GetCount(), 1);
    EXPECT_EQ(p->m_contents.GetAt(0)->m_id, QObjectId(300, 6));
    EXPECT_EQ(p->m_contents.GetAt(0)->m_pParent, p.get());
    // The content's time is set by hand, so the comparison below does not depend on what loading
    // did with it. The page's own time is left alone, and the bytes match only if Load kept
    // 0x60000001.
    p->m_contents.GetAt(0)->m_tModified = 0x60000002;
    EXPECT_EQ(StoreBytes(*p), fx.bytes);

    // The record read into a list of pages names the list's owner.
    QCategory menu;
    // A stored list is a count followed by that many records. The fixture's record names no
    // parent, so the identifier found afterwards must have come from the owner passed to Load.
    Bytes list;
    Le32(list, 1);
    Append(list, fx.bytes);
    QArchive ar{std::move(list)};
    ASSERT_TRUE(menu.m_pages.Load(ar, &menu));
    EXPECT_EQ(menu.m_pages.GetAt(0)->m_parentId, menu.m_id);
}

// Tries each proper prefix, from no bytes up to one short of the full record, so a cut inside a
// number, a string or the nested content must each make Load return false. LoadBytes is not used
// because it expects success.
TEST(PageRecord, TruncatedRecordsFail) {
    PageFixture fx;
    for (std::size_t n = 0; n < fx.bytes.size(); ++n) {
        QPage page;
        QArchive ar{Bytes(fx.bytes.begin(), fx.bytes.begin() + static_cast<std::ptrdiff_t>(n))};
        EXPECT_FALSE(page.Load(ar)) << n;
    }
}

TEST(Page, InitDefaultsAndNewPages) {
    QPage page;
    EXPECT_EQ(page.m_nKind, QK_PAGE);
    EXPECT_EQ(page.m_dwFlags, 0x08000000u);
    // The initial name uses the serial alone, while InitNew further down uses time and serial: for
    // {300, 5} they would be "page_5_" and "page300_5".
    EXPECT_EQ(U8(page.m_strFileName), "page_" + std::to_string(page.m_id.m_nSerial) + "_");
    EXPECT_EQ(page.GetImageIndex(true), 16);
    EXPECT_EQ(page.GetImageIndex(false), 15);
    // The argument chooses between 16 and 15 only while the page is enabled; a disabled page shows
    // 17 for both.
    page.SetEnabled(false);
    EXPECT_EQ(page.GetImageIndex(true), 17);
    EXPECT_EQ(page.GetImageIndex(false), 17);

    // One content and one recorded copy are put in so that the checks below prove InitNew empties
    // both lists.
    page.AddChild(std::make_unique<QContent>());
    page.m_pluginCopies.push_back(QObjectId(1, 2));
    page.InitNew();
    // Read after InitNew, so that the expected file name follows the identifier the page has now,
    // whether or not InitNew replaced it.
    const std::string idPart = std::to_string(page.m_id.m_nTime) + "_" + std::to_string(page.m_id.m_nSerial);
    EXPECT_EQ(page.m_contents.GetCount(), 0);
    EXPECT_TRUE(page.m_pluginCopies.empty());
    EXPECT_EQ(U8(page.m_strName), "ページ");
    EXPECT_EQ(U8(page.m_strTitle), "ページタイトル");
    EXPECT_EQ(U8(page.m_strSummary), "ページ概要");
    EXPECT_EQ(page.GetSubKind(), QPAGE_NORMAL);
    EXPECT_EQ(U8(page.m_strFileName), "page" + idPart);

    QPage plugin;
    // A plug-in page differs from a normal new page in four ways: its title repeats the name, its
    // summary is empty, its sub-kind is the plug-in one and its file name starts with "plug_".
    plugin.InitNewPlugin();
    EXPECT_EQ(U8(plugin.m_strName), "ページ");
    EXPECT_EQ(U8(plugin.m_strTitle), "ページ");
    EXPECT_TRUE(plugin.m_strSummary.empty());
    EXPECT_EQ(plugin.GetSubKind(), QPAGE_PLUGIN);
    EXPECT_EQ(U8(plugin.m_strFileName),
              "plug_" + std::to_string(plugin.m_id.m_nTime) + "_" + std::to_string(plugin.m_id.m_nSerial));
}

// Codes are bits that can be combined. SetProperty gives the same text to each named field and
// returns how many took it, so three codes with "x" give 3, while with "a\b" both names are
// refused, the summary accepts it, and the result is 1 with a single notice. A code that is not
// the page's own gives 0 and no notice.
TEST(Page, PropertyCodes) {
    struct Case {
        std::uint32_t codes;
        std::u16string text;
        int expected;
        std::u16string file, templateName, summary;
        std::size_t notices;
    };
    const std::u16string file0 = u"f0", tmpl0 = u"t0.html", sum0 = u"s0";
    const Case cases[] = {
        {QP_PAGE_FILE, u"item", 1, u"item", tmpl0, sum0, 0},
        {QP_PAGE_TEMPLATE, u"top.html", 1, file0, u"top.html", sum0, 0},
        {QP_PAGE_SUMMARY, u"要約 / ..", 1, file0, tmpl0, u"要約 / ..", 0},
        {QP_PAGE_FILE | QP_PAGE_TEMPLATE, u"same", 2, u"same", u"same", sum0, 0},
        {QP_PAGE_FILE | QP_PAGE_TEMPLATE | QP_PAGE_SUMMARY, u"x", 3, u"x", u"x", u"x", 0},
        // Names that would leave the output or template folder are refused
        // with one notice; the summary is plain text.
        {QP_PAGE_FILE, u"../evil", 0, file0, tmpl0, sum0, 1},
        {QP_PAGE_FILE, u"a/b", 0, file0, tmpl0, sum0, 1},
        {QP_PAGE_FILE, u"", 0, file0, tmpl0, sum0, 1},
        {QP_PAGE_TEMPLATE, u"..\\x.html", 0, file0, tmpl0, sum0, 1},
        {QP_PAGE_FILE | QP_PAGE_TEMPLATE | QP_PAGE_SUMMARY, u"a\\b", 1, file0, tmpl0, u"a\\b", 1},
        {QP_MENU_FOLDER, u"x", 0, file0, tmpl0, sum0, 0},
    };
    for (const Case& tc : cases) {
        // Made anew for each case, so the message count starts at zero; its destructor puts the
        // previous notifier back before the next one is installed.
        RecordingNotifier notifier;
        QPage page;
        page.m_strFileName = file0;
        page.m_strTemplateName = tmpl0;
        page.m_strSummary = sum0;
        EXPECT_EQ(page.SetProperty(tc.codes, tc.text), tc.expected) << U8(tc.text);
        EXPECT_EQ(page.m_strFileName, tc.file) << U8(tc.text);
        EXPECT_EQ(page.m_strTemplateName, tc.templateName) << U8(tc.text);
        EXPECT_EQ(page.m_strSummary, tc.summary) << U8(tc.text);
        EXPECT_EQ(notifier.m_messages.size(), tc.notices) << U8(tc.text);
    }

    QPage page;
    page.m_strFileName = u"f";
    page.m_strTemplateName = u"t";
    page.m_strSummary = u"s";
    // With several codes GetProperty yields one text, the first in the order file, template,
    // summary: file and template give "f", template and summary give "t". When no code fits it
    // returns false and must leave the output as it was.
    std::u16string out = u"unchanged";
    EXPECT_FALSE(page.GetProperty(QP_MENU_FOLDER, out));
    EXPECT_EQ(out, u"unchanged");
    ASSERT_TRUE(page.GetProperty(QP_PAGE_FILE | QP_PAGE_TEMPLATE, out));
    EXPECT_EQ(out, u"f");
    ASSERT_TRUE(page.GetProperty(QP_PAGE_TEMPLATE | QP_PAGE_SUMMARY, out));
    EXPECT_EQ(out, u"t");
    ASSERT_TRUE(page.GetFieldText(QP_PAGE_SUMMARY, out));
    EXPECT_EQ(out, u"s");
    // The generic setter adds the name to the page's own properties.
    EXPECT_EQ(page.SetFieldText(QP_NAME | QP_PAGE_SUMMARY, u"n"), 2);
}

// The contents form two levels: the page holds the fixture's content and a second one, which holds
// an inner one. This shows which operations go down the whole tree (insertion, search, clearing
// marks) and which stop at direct children (removal).
TEST(Page, ChildrenTreeAndSearch) {
    PageFixture fx;
    QPage& page = *fx.pPage;
    page.AddChild(std::make_unique<QContent>());
    QContent& second = *page.m_contents.GetAt(1);
    second.AddChild(std::make_unique<QContent>());
    QContent& inner = *second.m_contents.GetAt(0);

    RecordingTree tree;
    std::vector<QTreeItem> items;
    page.AddToTree(QTreeItem(), tree, items);
    // The order is pre-order: the page, its first content, the second, then the one inside the
    // second.
    EXPECT_EQ(tree.Objects(), (std::vector<const QNode*>{&page, page.m_contents.GetAt(0), &second, &inner}));
    EXPECT_EQ(tree.m_items[0].image, 16);
    EXPECT_EQ(tree.m_items[0].selectedImage, 15);

    EXPECT_EQ(page.FindById(QObjectId(300, 5)), &page);
    EXPECT_EQ(page.FindById(inner.m_id), &inner);

    // The inner content lies two levels down, so its mark is cleared only if the page passes the
    // call on through its contents.
    page.m_nPathMark = inner.m_nPathMark = 1;
    page.ClearPathMarks();
    EXPECT_EQ(page.m_nPathMark + inner.m_nPathMark, 0);

    // The pointer is handed over by reference, so a refused object stays with the caller: the
    // result is -1 and pMenu still owns the menu.
    std::unique_ptr<QNode> pMenu = std::make_unique<QCategory>();
    EXPECT_EQ(page.AddChild(pMenu), -1);
    EXPECT_NE(pMenu, nullptr);
    EXPECT_EQ(page.RemoveChild(pMenu.get()), nullptr);
    // RemoveChild gives back only direct contents.
    EXPECT_EQ(page.RemoveChild(&inner), nullptr);
    EXPECT_NE(page.RemoveChild(&second), nullptr);
    EXPECT_EQ(page.m_contents.GetCount(), 1);
}

TEST(Page, ContentMovedIntoTheObjectBoxIsNoLongerRemovable) {
    QProject project;
    QPage page;
    page.AddChild(std::make_unique<QContent>());
    QContent* pContent = page.m_contents.GetAt(0);
    std::unique_ptr<QContent> removed;
    // Zeroed so that any other value afterwards shows that the removal marked the page as
    // modified.
    page.m_tModified = 0;
    // The result is the position the content had, here 0, and ownership passes to removed.
    ASSERT_EQ(page.RemoveContent(pContent, removed), 0);
    EXPECT_NE(page.m_tModified, 0);
    // release() leaves removed null, which lets the last check show that the failed second removal
    // did not fill it. pContent stays usable because the object box owns the content from here on.
    ASSERT_GT(project.AddToObjectBox(std::unique_ptr<QNode>(removed.release())), 0);
    EXPECT_EQ(pContent->m_pParent, &project.m_objectBox);
    EXPECT_EQ(page.RemoveContent(pContent, removed), -1);
    EXPECT_EQ(removed, nullptr);
}

// The site's tags come first, then those of the menus from the nearest one outwards, and a
// content's tags last: site "a", outer "m1" and inner "m2" give "a,m2,m1". The result counts
// keywords, not sources, and stray commas add nothing, so ",a,,", ",,p," and "c," give "a,p,c" and
// 3.
TEST(Page, Keywords) {
    struct Case {
        std::u16string site, outer, inner, page, content;
        std::u16string expected;
        int count;
    };
    const Case cases[] = {
        {u"a", u"", u"b", u"", u"c", u"a,b,c", 3},
        {u"a", u"m1", u"m2", u"", u"", u"a,m2,m1", 3},
        {u"a", u"", u"", u"p", u"", u"a,p", 2},
        {u"", u"", u"", u"", u"", u"", 0},
        {u"", u"", u"", u"", u"c", u"c", 1},
        // Tags that begin or end with commas add no empty keywords.
        {u"a,", u"", u",b", u"", u"", u"a,b", 2},
        {u",a,,", u"", u"", u",,p,", u"c,", u"a,p,c", 3},
    };
    for (const Case& tc : cases) {
        SiteWithPages s;
        s.site.m_strTags = tc.site;
        auto pOuter = std::make_unique<QCategory>();
        pOuter->m_strTags = tc.outer;
        auto pInner = std::make_unique<QCategory>();
        pInner->m_strTags = tc.inner;
        auto pPage = std::make_unique<QPage>();
        pPage->m_strTags = tc.page;
        // The reference is taken before the page moves into the inner menu, that into the outer
        // one and that into the top menu. The keywords are asked for only once this chain up to
        // the site is complete.
        QPage& page = *pPage;
        SiteWithPages::AddContent(page, u"").m_strTags = tc.content;
        pInner->AddPage(std::move(pPage));
        pOuter->AddCategory(std::move(pInner));
        s.TopMenu().AddCategory(std::move(pOuter));

        // The old text checks that the output is replaced, not extended; the case without tags
        // must turn it into an empty string.
        std::u16string out = u"old";
        EXPECT_EQ(page.GetKeywords(out), tc.count) << U8(tc.expected);
        EXPECT_EQ(out, tc.expected);
    }

    // The top menu's own tags count too.
    SiteWithPages s;
    s.site.m_strTags = u"a";
    s.TopMenu().m_strTags = u"top";
    std::u16string out;
    EXPECT_EQ(s.pPage->GetKeywords(out), 2);
    EXPECT_EQ(out, u"a,top");

    // A page outside any site gives 0 and leaves the output alone, even though it has a tag of its
    // own. This differs from a page in a site without tags, where the output is cleared.
    QPage loose;
    loose.m_strTags = u"x";
    out = u"old";
    EXPECT_EQ(loose.GetKeywords(out), 0);
    EXPECT_EQ(out, u"old");
}

TEST(Page, PluginContentsComeAndGo) {
    SiteWithPages s;
    QPage& page = *s.pPage;
    SiteWithPages::AddContent(page, u"main.content");
    SiteWithPages::AddContent(page, u"sub.content");
    const std::vector<QObjectId> before = ContentIds(page);
    QContent& side = SiteWithPages::AddContent(*s.pPlugin, u"side.content");
    side.SetEnabled(false);
    SiteWithPages::AddContent(*s.pPlugin, u"foot.content").m_strBody = u"フッター";
    // Taken before the first insertion, so that comparing it after the removal shows that the
    // plug-in page itself was not changed by lending its contents.
    const Bytes pluginBytes = StoreBytes(*s.pPlugin);

    EXPECT_EQ(page.InsertPluginContents(s.pPlugin, false), 2);
    ASSERT_EQ(page.m_contents.GetCount(), 4);
    // The copies go after the page's two own contents, so they are at 2 and 3. A copy is a
    // separate object with the page as parent but keeps its original's identifier, so an
    // identifier alone does not tell copy from original.
    const QContent& copy = *page.m_contents.GetAt(2);
    EXPECT_NE(&copy, &side);
    EXPECT_EQ(copy.m_id, side.m_id);
    EXPECT_EQ(copy.m_pParent, &page);
    EXPECT_FALSE(copy.IsEnabled());  // a preview leaves disabled copies disabled
    EXPECT_EQ(page.m_contents.GetAt(3)->m_strBody, u"フッター");

    EXPECT_EQ(page.RemovePluginContents(), 2);
    EXPECT_EQ(ContentIds(page), before);
    EXPECT_TRUE(page.m_pluginCopies.empty());
    EXPECT_EQ(s.pPlugin->m_contents.GetCount(), 2);
    EXPECT_EQ(StoreBytes(*s.pPlugin), pluginBytes);

    // Publishing builds enable the copies.
    page.InsertPluginContents(s.pPlugin, true);
    // Only the copy is enabled; the plug-in page's content must stay disabled, or a build would
    // alter the project.
    EXPECT_TRUE(page.m_contents.GetAt(2)->IsEnabled());
    EXPECT_FALSE(side.IsEnabled());
    EXPECT_EQ(page.RemovePluginContents(), 2);
    // The record of copies was emptied by the call before, so removing again finds nothing and
    // leaves the page's own contents alone.
    EXPECT_EQ(page.RemovePluginContents(), 0);
}

TEST(Page, PluginContentsAreSkippedOrRefused) {
    SiteWithPages s;
    QPage& page = *s.pPage;
    SiteWithPages::AddContent(*s.pPlugin, u"side.content");
    SiteWithPages::AddContent(*s.pPlugin, u"foot.content");

    // A page that holds a plug-in content of that template (at any depth)
    // takes no copy of it.
    QContent& own = SiteWithPages::AddContent(page, u"box.content");
    // Both the template name and the plug-in bit are set, and the content is nested one level
    // down, so the search has to go below the direct contents. Of the two plug-in contents only
    // "foot.content" is then copied, and it lands behind the page's own one.
    auto pDeep = std::make_unique<QContent>();
    pDeep->m_strTemplateName = u"side.content";
    pDeep->m_dwFlags |= QCONTENT_PLUGIN_BIT;
    own.AddChild(std::move(pDeep));
    EXPECT_EQ(page.InsertPluginContents(s.pPlugin, false), 1);
    EXPECT_EQ(page.m_contents.GetAt(1)->m_strTemplateName, u"foot.content");
    EXPECT_EQ(page.RemovePluginContents(), 1);

    // Not a plug-in page, none, or the page itself: nothing is inserted and
    // the result is the number of copies recorded so far.
    QPage normal;
    // This page does hold a content, so the 0 below is due to its kind and not to there being
    // nothing to copy.
    normal.InitNew();
    SiteWithPages::AddContent(normal, u"x.content");
    EXPECT_EQ(page.InsertPluginContents(&normal, false), 0);
    EXPECT_EQ(page.InsertPluginContents(nullptr, false), 0);
    // Copying a page into itself would add to the list being read; the count must stay at 2.
    s.pPlugin->InsertPluginContents(s.pPlugin, false);
    EXPECT_EQ(s.pPlugin->m_contents.GetCount(), 2);
    // One copy is recorded here, since "side.content" is skipped again. The refused call that
    // follows therefore returns 1, the running total, and not 0.
    page.InsertPluginContents(s.pPlugin, false);
    EXPECT_EQ(page.InsertPluginContents(&normal, false), 1);
    EXPECT_EQ(page.RemovePluginContents(), 1);
    EXPECT_EQ(page.m_contents.GetCount(), 1);
}

TEST(Page, RemovingPluginCopiesSparesContentsWithTheSameIdentifier) {
    SiteWithPages s;
    QPage& page = *s.pPage;
    QContent& side = SiteWithPages::AddContent(*s.pPlugin, u"side.content");
    // A project file may hold a content of the page that carries the same
    // identifier as the plug-in page's content.
    QContent& twin = SiteWithPages::AddContent(page, u"own.content");
    // The template names differ, so the copy is not skipped, and the page then holds two contents
    // with one identifier. Removing by identifier alone could take the page's own content, hence
    // the final check on the address.
    twin.m_id = side.m_id;
    ASSERT_EQ(page.InsertPluginContents(s.pPlugin, false), 1);
    ASSERT_EQ(page.m_contents.GetCount(), 2);
    EXPECT_EQ(page.RemovePluginContents(), 1);
    ASSERT_EQ(page.m_contents.GetCount(), 1);
    EXPECT_EQ(page.m_contents.GetAt(0), &twin);
}

TEST(Page, PluginGuardRemovesTheCopiesOnEveryWayOut) {
    SiteWithPages s;
    QPage& page = *s.pPage;
    SiteWithPages::AddContent(page, u"main.content");
    SiteWithPages::AddContent(*s.pPlugin, u"side.content");
    QPage second;
    second.InitNewPlugin();
    SiteWithPages::AddContent(second, u"foot.content");

    // Leaves either by returning or by throwing, and in both cases the guard's destructor runs
    // before the caller sees the page again. Insert returns the running total, 1 and then 2, which
    // with the page's own content makes 3 contents during the build and 1 afterwards.
    auto build = [&](bool bFail) {
        QPluginContentsGuard guard(page);
        EXPECT_EQ(guard.Insert(s.pPlugin, true), 1);
        EXPECT_EQ(guard.Insert(&second, true), 2);
        EXPECT_EQ(page.m_contents.GetCount(), 3);
        if (bFail) throw std::runtime_error("build failed");
        return false;
    };
    EXPECT_FALSE(build(false));
    EXPECT_EQ(page.m_contents.GetCount(), 1);
    EXPECT_THROW(build(true), std::runtime_error);
    EXPECT_EQ(page.m_contents.GetCount(), 1);
    EXPECT_TRUE(page.m_pluginCopies.empty());
}

TEST(Page, AssignAndCopiesKeepIdentifiersUntilNewOnesAreGiven) {
    PageFixture fx;
    fx.pPage->m_pluginCopies = {QObjectId(9, 9)};
    QPage copy;
    // The copy starts with a content of its own, which Assign must replace: the expected record
    // holds just one.
    copy.AddChild(std::make_unique<QContent>());
    copy.Assign(*fx.pPage);
    EXPECT_EQ(copy.m_id, QObjectId(300, 5));
    EXPECT_EQ(copy.m_pluginCopies, fx.pPage->m_pluginCopies);
    // Clearing the copies and setting the times and the parent identifier by hand limits the byte
    // comparison to the remaining members; it says nothing about how Assign treats those set here.
    copy.m_pluginCopies.clear();
    copy.m_contents.GetAt(0)->m_tModified = 0x60000002;
    copy.m_tModified = 0x60000001;
    copy.m_contents.GetAt(0)->m_parentId = QObjectId(300, 5);
    EXPECT_EQ(StoreBytes(copy), fx.bytes);

    QCategory menu;
    QChildList<QPage> src;
    // The fixture's page belongs to src from here on, and fx.pPage is null.
    src.Add(&menu, std::move(fx.pPage));
    QChildList<QPage> dst;
    EXPECT_EQ(&CopyPagesFrom(dst, src), &dst);
    ASSERT_EQ(dst.GetCount(), 1);
    QPage& copied = *dst.GetAt(0);
    EXPECT_EQ(copied.m_id, src.GetAt(0)->m_id);
    // The copied page points to the menu of its source, and its content still points to the source
    // page, not to the copy. The source must therefore outlive the copy until AssignNewIds has set
    // the links right.
    EXPECT_EQ(copied.m_pParent, &menu);
    EXPECT_EQ(copied.m_contents.GetAt(0)->m_id, QObjectId(300, 6));
    EXPECT_EQ(copied.m_contents.GetAt(0)->m_pParent, src.GetAt(0));

    // Detached from the source's menu first. AssignNewIds then gives the page and its content new
    // identifiers and makes the content name the copy as parent, by pointer and by identifier.
    copied.SetParent(nullptr);
    copied.AssignNewIds();
    EXPECT_NE(copied.m_id, QObjectId(300, 5));
    const QContent& content = *copied.m_contents.GetAt(0);
    EXPECT_NE(content.m_id, QObjectId(300, 6));
    EXPECT_EQ(content.m_pParent, &copied);
    EXPECT_EQ(content.m_parentId, copied.m_id);
    // Identifiers are given in pre-order.
    EXPECT_LT(copied.m_id.m_nSerial, content.m_id.m_nSerial);
}

// A name holding path parts does not make the record fail. A refused file name falls back to the
// initial form with the record's serial, "page_5_" for serial 5, and a refused template name
// becomes empty. An empty stored file name is kept as it is, although SetProperty refuses one.
TEST(PageRecord, UnsafeStoredNamesAreNotTaken) {
    struct Case {
        std::u16string file, templateName;
        std::string expectedFile, expectedTemplate;
    };
    const Case cases[] = {
        {u"item", u"top.html", "item", "top.html"},
        {u"", u"", "", ""},
        {u"..\\..\\evil", u"top.html", "page_5_", "top.html"},
        {u"item", u"../../etc/passwd", "item", ""},
        {u"a/b", u"a\\b.html", "page_5_", ""},
    };
    for (const Case& tc : cases) {
        RecordFields f;
        f.kind = QK_PAGE;
        f.time = 300;
        f.serial = 5;
        // The least a page record can hold: no contents and an empty summary. The template name is
        // written before the file name, the reverse of the table's columns.
        Bytes b = CommonPart(f);
        Le32(b, 0);
        Str(b, u"");
        Str(b, tc.templateName);
        Str(b, tc.file);
        auto p = LoadBytes<QPage>(b);
        EXPECT_EQ(U8(p->m_strFileName), tc.expectedFile) << U8(tc.file);
        EXPECT_EQ(U8(p->m_strTemplateName), tc.expectedTemplate) << U8(tc.templateName);
    }
}
