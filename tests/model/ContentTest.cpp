/*
 * Checks contents in two ways: their binary record against bytes assembled by hand, and their
 * behaviour in memory, from defaults and property codes to child ownership, copying and lookups.
 * ContentFixture describes the same values twice, once as an object and once as expected bytes, so
 * storing and loading are each compared with the bytes and not just with each other.
 * SiteWithTemplates gives a content a site to look things up in; the tests that use it must first
 * put the content on a page and the page in a menu, because a content outside a site finds neither
 * templates nor data sets.
 */
#include "PageFixtures.h"

#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QSite.h"
#include "model/util/PathForm.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace zelk;
using namespace zelk::test;

namespace {

// A data content {100, 1} with one general sub-content {100, 2}, every
// stored field set, and the bytes that its record must have.
struct ContentFixture {
    std::unique_ptr<QContent> pContent = std::make_unique<QContent>();
    Bytes bytes;

    // Fields are assigned directly instead of through setters, because a setter such as
    // SetTemplate stamps the modification time and the stored bytes would then vary from run to
    // run. The parent gets its identifier before the child is added, so the child can refer to
    // {100, 1}, as its expected record does.
    ContentFixture() {
        QContent& c = *pContent;
        FixId(c, 100, 1, 0);
        auto pSub = std::make_unique<QContent>();
        pSub->SetName(u"子");
        pSub->m_strTags = u"s";
        // gtest's fatal assertions return from the function, which does not compile in a
        // constructor, so this one has to be an EXPECT.
        EXPECT_EQ(c.AddChild(std::move(pSub)), 1);
        QContent& sub = *c.m_contents.GetAt(0);
        FixId(sub, 100, 2, 0x5F000001);

        // The 4 in the low bits marks a data content; the sub-content keeps the default
        // 0x08000001, where the 1 marks a general one.
        c.m_dwFlags = 0x08000004;
        c.m_strName = u"本文";
        c.m_strTitle = u"T";
        c.m_strBody = u"<p>x</p>";
        c.m_strTags = u"a";
        c.m_strTemplateName = u"list.content";
        c.m_choices = {u"一覧", u"詳細"};
        c.m_nChoice = 1;
        c.m_dataSetId = QObjectId(200, 9);
        c.m_nPageDataCount = 10;
        c.m_tModified = 0x5F000000;

        // Only common fields are given for the sub-content, so it has to keep its content
        // defaults, such as the page data count of 4 that the loading test looks for.
        RecordFields subFields;
        subFields.time = 100;
        subFields.serial = 2;
        subFields.parentTime = 100;
        subFields.parentSerial = 1;
        subFields.flags = 0x08000001;
        subFields.modified = 0x5F000001;
        subFields.name = u"子";
        subFields.tags = u"s";

        RecordFields f;
        f.time = 100;
        f.serial = 1;
        f.flags = 0x08000004;
        f.modified = 0x5F000000;
        f.name = u"本文";
        f.title = u"T";
        f.body = u"<p>x</p>";
        f.tags = u"a";
        // The order of the parts is the record's own: common part, number of sub-contents, their
        // records, template name, number of choices, then the rest. The damaged records further
        // down rely on the same order when they write these parts by hand.
        bytes = CommonPart(f);
        ContentMembers m;
        m.childCount = 1;
        m.subRecords = PlainContentRecord(subFields);
        m.templateName = u"list.content";
        m.choices = {u"一覧", u"詳細"};
        m.choice = 1;
        m.dataSetTime = 200;
        m.dataSetSerial = 9;
        m.pageDataCount = 10;
        AppendContentMembers(bytes, m);
    }
};

// A site whose template cache holds the content templates written into a
// fresh folder, with the site's default classes.
struct SiteWithTemplates {
    // Declared before the site, so it is destroyed after it.
    TempFolder folder;
    QSite site;

    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // Load reads the folder.
    void AddTemplate(const std::string& fileName, const std::string& text) {
        std::ofstream(folder.Path() / fileName) << text;
    }
    // Call this after the last AddTemplate, since a file added later is not in the cache until the
    // next Load. Clearing first leaves only this folder's templates to be found.
    void Load() {
        site.m_templateCache.Clear();
        site.m_templateCache.LoadFolder(FromFsPath(folder.Path()));
    }
    // Relies on the constructor having created the default classes. A page added to this menu is
    // connected to the site, and so are its contents.
    QCategory& TopMenu() { return *site.m_classes.GetAt(0)->m_menus.GetAt(0); }

    SiteWithTemplates() { site.InitNewDefaults(); }
};

}  // namespace

// Comparing the whole record also catches a field written in the wrong place or with the wrong
// width, which a store and load round trip would miss if both sides made the same mistake.
TEST(ContentRecord, StoresTheFixtureBytes) {
    ContentFixture fx;
    EXPECT_EQ(StoreBytes(*fx.pContent), fx.bytes);
}

TEST(ContentRecord, LoadsTheFixtureWithItsSubContent) {
    ContentFixture fx;
    auto p = LoadBytes<QContent>(fx.bytes);
    EXPECT_EQ(p->m_id, QObjectId(100, 1));
    EXPECT_EQ(p->m_dwFlags, 0x08000004u);
    EXPECT_EQ(p->m_tModified, 0x5F000000);
    EXPECT_EQ(U8(p->m_strBody), "<p>x</p>");
    EXPECT_EQ(U8(p->m_strTemplateName), "list.content");
    ASSERT_EQ(p->m_choices.size(), 2u);
    EXPECT_EQ(U8(p->m_choices[1]), "詳細");
    EXPECT_EQ(p->m_nChoice, 1);
    EXPECT_EQ(p->m_dataSetId, QObjectId(200, 9));
    EXPECT_EQ(p->m_nPageDataCount, 10);
    ASSERT_EQ(p->m_contents.GetCount(), 1);
    const QContent* pSub = p->m_contents.GetAt(0);
    EXPECT_EQ(pSub->m_id, QObjectId(100, 2));
    // The record holds only the parent's identifier, so loading has to set this pointer to the
    // newly created object.
    EXPECT_EQ(pSub->m_pParent, p.get());
    EXPECT_EQ(pSub->m_parentId, QObjectId(100, 1));
    EXPECT_EQ(U8(pSub->m_strName), "子");
    EXPECT_EQ(pSub->m_nPageDataCount, 4);
    // Stored again, the record is the same apart from the sub-content's
    // modification time, which loading stamps.
    p->m_contents.GetAt(0)->m_tModified = 0x5F000001;
    EXPECT_EQ(StoreBytes(*p), fx.bytes);
}

// A bad index does not make the load fail: it falls back to 0 and all the choices are kept. With
// three choices the valid indexes are 0 to 2, so 3 is the first one past the end.
TEST(ContentRecord, ChoiceIndexOutsideTheStoredChoicesBecomesZero) {
    for (const std::int32_t nStored : {5, 3, -1}) {
        RecordFields f;
        Bytes b = CommonPart(f);
        ContentMembers m;
        m.choices = {u"a", u"b", u"c"};
        // -1 is written as 0xFFFFFFFF and has to be recognised as out of range when read back.
        m.choice = static_cast<std::uint32_t>(nStored);
        AppendContentMembers(b, m);
        auto p = LoadBytes<QContent>(b);
        EXPECT_EQ(p->m_nChoice, 0) << nStored;
        EXPECT_EQ(p->m_choices.size(), 3u);
    }
}

TEST(ContentRecord, DamagedRecordsFailWithoutHugeAllocations) {
    ContentFixture fx;
    // A choice count far beyond the bytes left.
    {
        RecordFields f;
        Bytes b = CommonPart(f);
        // No sub-contents, so the template name follows at once and the choice count comes right
        // after it.
        Le32(b, 0);
        Str(b, u"t");
        // The largest positive 32-bit value passes a test for negative counts, so it has to be
        // compared with the bytes left, of which there are none. The choices must still be empty
        // afterwards.
        Le32(b, 0x7FFFFFFF);
        QContent c;
        QArchive ar{std::move(b)};
        EXPECT_FALSE(c.Load(ar));
        EXPECT_TRUE(ar.Failed());
        EXPECT_TRUE(c.m_choices.empty());
    }
    // Every truncation of the fixture fails cleanly.
    for (std::size_t n = 0; n < fx.bytes.size(); ++n) {
        // A new content for each length, from 0 bytes up to one less than the full record, so no
        // load starts from what a previous failure left behind.
        QContent c;
        QArchive ar{Bytes(fx.bytes.begin(), fx.bytes.begin() + static_cast<std::ptrdiff_t>(n))};
        EXPECT_FALSE(c.Load(ar)) << n;
    }
    // A sub-content record of another kind fails the list and the content.
    {
        RecordFields f;
        Bytes b = CommonPart(f);
        // Announces one sub-content, but the record that follows has the kind of a page. The
        // rejected child must not remain in the list.
        Le32(b, 1);
        RecordFields page;
        page.kind = QK_PAGE;
        Append(b, CommonPart(page));
        QContent c;
        QArchive ar{std::move(b)};
        EXPECT_FALSE(c.Load(ar));
        EXPECT_EQ(c.m_contents.GetCount(), 0);
    }
}

// Init restores plain values such as the editor row but leaves sub-contents and record pairs
// alone, while Reset drops the sub-contents too. Code that reuses a content for other data
// therefore needs Reset.
TEST(Content, InitAndResetDefaults) {
    QContent c;
    EXPECT_EQ(c.m_nKind, QK_CONTENT);
    EXPECT_EQ(c.m_dwFlags, 0x08000001u);
    EXPECT_EQ(c.m_nPageDataCount, 4);
    EXPECT_EQ(c.m_dataSetId, QObjectId::Null());
    EXPECT_EQ(c.m_nSelectedRecord, -1);
    // The argument chooses between images 19 and 18 only while the content is enabled; a disabled
    // one shows 20 either way.
    EXPECT_EQ(c.GetImageIndex(true), 19);
    EXPECT_EQ(c.GetImageIndex(false), 18);
    c.SetEnabled(false);
    EXPECT_EQ(c.GetImageIndex(true), 20);
    EXPECT_EQ(c.GetImageIndex(false), 20);

    c.AddChild(std::make_unique<QContent>());
    c.m_recordPairs.push_back({1, 2});
    c.m_nEditorRow = 3;
    c.Init();
    EXPECT_EQ(c.m_contents.GetCount(), 1);  // Init keeps the sub-contents
    EXPECT_EQ(c.m_recordPairs.size(), 1u);
    EXPECT_EQ(c.m_nEditorRow, 0);
    c.Reset();
    EXPECT_EQ(c.m_contents.GetCount(), 0);
}

// The name uses the whole identifier as text, the title only its serial number. The identifier is
// read after InitNew, so the checks hold even if that call assigns a new one.
TEST(Content, InitNewNamesItselfAfterItsIdentifier) {
    QContent c;
    c.InitNew();
    EXPECT_EQ(c.m_strName, u"コンテンツ" + c.m_id.ToString());
    EXPECT_EQ(U8(c.m_strTitle), "タイトル" + std::to_string(c.m_id.m_nSerial));
    EXPECT_EQ(U8(c.m_strBody), "<p>文章</p>");
    EXPECT_EQ(c.m_dwFlags, 0x08000001u);
}

// The codes are bits that can be combined, and SetProperty returns how many of the requested
// properties accepted the text. With the page data count and the template both asked for, "12"
// sets the count to 12, becomes the template name as well and gives 2. Full-width digits count as
// digits, and 2147483648, one more than a 32-bit signed integer can hold, is refused instead of
// wrapping round.
TEST(Content, PropertyCodes) {
    struct Case {
        std::uint32_t codes;
        std::u16string text;
        int expected;
        std::int32_t pageDataCount;
    };
    // The page data count keeps its value (4) unless the text is a count
    // of at least one record.
    const Case cases[] = {
        {QP_CONTENT_PAGE_DATA_COUNT, u"12", 1, 12},
        {QP_CONTENT_PAGE_DATA_COUNT | QP_CONTENT_TEMPLATE, u"12", 2, 12},
        {QP_CONTENT_PAGE_DATA_COUNT, u"１５", 1, 15},
        {QP_CONTENT_PAGE_DATA_COUNT, u"0", 0, 4},
        {QP_CONTENT_PAGE_DATA_COUNT, u"", 0, 4},
        {QP_CONTENT_PAGE_DATA_COUNT, u"-3", 0, 4},
        {QP_CONTENT_PAGE_DATA_COUNT, u"1a", 0, 4},
        {QP_CONTENT_PAGE_DATA_COUNT, u"2147483647", 1, 2147483647},
        {QP_CONTENT_PAGE_DATA_COUNT, u"2147483648", 0, 4},
        {QP_CONTENT_KIND, u"4", 0, 4},
        {QP_CONTENT_CHOICE, u"1", 0, 4},
    };
    for (const Case& tc : cases) {
        QContent c;
        // Zeroed so that a stamp made by SetProperty shows.
        c.m_tModified = 0;
        EXPECT_EQ(c.SetProperty(tc.codes, tc.text), tc.expected) << U8(tc.text);
        EXPECT_EQ(c.m_nPageDataCount, tc.pageDataCount) << U8(tc.text);
        EXPECT_EQ(c.GetSubKind(), QCONTENT_GENERAL);
        // Only the template stamps.
        EXPECT_EQ(c.m_tModified != 0, (tc.codes & QP_CONTENT_TEMPLATE) != 0) << U8(tc.text);
    }

    QContent c;
    // The template name is written under one code and read under another: GetProperty refuses
    // QP_CONTENT_TEMPLATE and leaves the output as it was, while the choice code returns the name.
    c.SetFieldText(QP_CONTENT_TEMPLATE, u"t.content");
    std::u16string out = u"unchanged";
    EXPECT_FALSE(c.GetProperty(QP_CONTENT_TEMPLATE, out));
    EXPECT_FALSE(c.GetProperty(QP_CONTENT_KIND, out));
    EXPECT_EQ(out, u"unchanged");
    ASSERT_TRUE(c.GetFieldText(QP_CONTENT_CHOICE, out));
    EXPECT_EQ(out, u"t.content");
    ASSERT_TRUE(c.GetProperty(QP_CONTENT_PAGE_DATA_COUNT, out));
    EXPECT_EQ(out, u"4");
    // Choice first, when both are asked for.
    ASSERT_TRUE(c.GetProperty(QP_CONTENT_CHOICE | QP_CONTENT_PAGE_DATA_COUNT, out));
    EXPECT_EQ(out, u"t.content");
}

// Valid indexes run from 0 to one less than the number of choices; a refused index leaves the
// current one in place.
TEST(Content, ChoiceIndexAndKinds) {
    QContent c;
    c.m_choices = {u"a", u"b"};
    EXPECT_TRUE(c.SetChoiceIndex(1));
    EXPECT_FALSE(c.SetChoiceIndex(2));
    EXPECT_FALSE(c.SetChoiceIndex(-1));
    EXPECT_EQ(c.GetChoiceIndex(), 1);

    // Two extra bits show that changing the kind touches only the kind bits: 0x08000301 becomes
    // 0x08000304 and then 0x08000301 again.
    c.m_dwFlags |= 0x300;
    c.SetDataContent();
    EXPECT_EQ(c.m_dwFlags, 0x08000304u);
    EXPECT_TRUE(c.IsDataContent());
    c.SetGeneralContent();
    EXPECT_EQ(c.m_dwFlags, 0x08000301u);
}

// Both calls hand ownership back to the caller. RemoveChild returns the node, or null when it
// refuses; RemoveContent returns 1 or -1 and passes the content out through its second argument.
TEST(Content, RemoveChildAndRemoveContent) {
    QContent c;
    c.AddChild(std::make_unique<QContent>());
    c.AddChild(std::make_unique<QContent>());
    QContent* pFirst = c.m_contents.GetAt(0);

    // A page is refused, but the content is stamped all the same.
    QPage page;
    c.m_tModified = 0;
    EXPECT_EQ(c.RemoveChild(&page), nullptr);
    EXPECT_NE(c.m_tModified, 0);

    // Another object with the same identifier is not the child.
    QContent twin;
    // Children are matched by address, so an equal identifier is not enough.
    twin.m_id = pFirst->m_id;
    std::unique_ptr<QContent> removed;
    EXPECT_EQ(c.RemoveContent(&twin, removed), -1);
    EXPECT_EQ(c.RemoveContent(&page, removed), -1);
    EXPECT_EQ(c.RemoveContent(nullptr, removed), -1);
    EXPECT_EQ(c.m_contents.GetCount(), 2);

    EXPECT_EQ(c.RemoveContent(pFirst, removed), 1);
    ASSERT_EQ(removed.get(), pFirst);
    // Both links to the former parent are cleared, so the removed content can outlive it or be
    // added elsewhere.
    EXPECT_EQ(removed->m_pParent, nullptr);
    EXPECT_EQ(removed->m_parentId, QObjectId::Null());
    // Removed once, it is no longer held.
    EXPECT_EQ(c.RemoveContent(pFirst, removed), -1);

    std::unique_ptr<QNode> back = c.RemoveChild(c.m_contents.GetAt(0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(c.m_contents.GetCount(), 0);
}

// The pointer is passed by reference, so ownership moves only on success: a result of 1 leaves the
// caller's pointer empty, -1 leaves it untouched.
TEST(Content, AddChildRefusesOtherKinds) {
    QContent c;
    std::unique_ptr<QNode> pPage = std::make_unique<QPage>();
    EXPECT_EQ(c.AddChild(pPage), -1);
    EXPECT_NE(pPage, nullptr);  // stays with the caller
    std::unique_ptr<QNode> pNull;
    EXPECT_EQ(c.AddChild(pNull), -1);
    std::unique_ptr<QNode> pContent = std::make_unique<QContent>();
    // Taken beforehand, because pContent is empty once the child is accepted.
    const QNode* pRaw = pContent.get();
    EXPECT_EQ(c.AddChild(pContent), 1);
    EXPECT_EQ(pContent, nullptr);
    EXPECT_EQ(c.m_contents.GetAt(0), pRaw);
    EXPECT_EQ(pRaw->m_pParent, &c);
}

TEST(Content, TreeSearchAndPathMarks) {
    QContent c;
    c.AddChild(std::make_unique<QContent>());
    QContent& sub = *c.m_contents.GetAt(0);
    sub.AddChild(std::make_unique<QContent>());
    QContent& leaf = *sub.m_contents.GetAt(0);

    RecordingTree tree;
    std::vector<QTreeItem> items;
    // Items are added depth first with each parent before its children, and every content gets one
    // entry in items. The leaf's item hangs under that of the sub-content, not under the root.
    EXPECT_TRUE(c.AddToTree(QTreeItem(), tree, items));
    EXPECT_EQ(tree.Objects(), (std::vector<const QNode*>{&c, &sub, &leaf}));
    EXPECT_EQ(tree.m_items[2].parent, &tree.m_items[1]);
    EXPECT_EQ(items.size(), 3u);

    EXPECT_EQ(c.FindById(leaf.m_id), &leaf);
    EXPECT_EQ(c.FindById(QObjectId(1, 1)), nullptr);

    c.m_nPathMark = sub.m_nPathMark = leaf.m_nPathMark = 1;
    c.ClearPathMarks();
    EXPECT_EQ(c.m_nPathMark + sub.m_nPathMark + leaf.m_nPathMark, 0);
}

// The content holds the address of the editor's pointer and writes null through it when destroyed,
// so the editor does not keep a dangling pointer. The pointer itself must outlive the content,
// which is why it is declared outside the block.
TEST(Content, DestructionClearsTheEditorsPointer) {
    QContent* pShown = nullptr;
    {
        auto p = std::make_unique<QContent>();
        pShown = p.get();
        p->m_ppEditorSlot = &pShown;
        // Resetting the content keeps the editor's link to it.
        p->Reset();
        EXPECT_EQ(p->m_ppEditorSlot, &pShown);
    }
    EXPECT_EQ(pShown, nullptr);
}

TEST(Content, AssignCopiesWithTheSourceIdentifiers) {
    ContentFixture fx;
    QContent target;
    target.AddChild(std::make_unique<QContent>());
    target.m_nEditorRow = 5;
    QContent* pOldChild = target.m_contents.GetAt(0);
    // The identifier is kept for the comparison because an address proves little: a new child
    // could be allocated where the old one was.
    const QObjectId oldChildId = pOldChild->m_id;

    // Replaces the existing sub-contents instead of adding to them and takes over the source's
    // identifiers, but sets the editor row back to 0.
    target.Assign(*fx.pContent);
    EXPECT_EQ(target.m_id, QObjectId(100, 1));
    EXPECT_EQ(target.m_strName, fx.pContent->m_strName);
    EXPECT_EQ(target.m_choices, fx.pContent->m_choices);
    EXPECT_EQ(target.m_nChoice, 1);
    EXPECT_EQ(target.m_dataSetId, QObjectId(200, 9));
    EXPECT_EQ(target.m_nPageDataCount, 10);
    EXPECT_EQ(target.m_nEditorRow, 0);
    ASSERT_EQ(target.m_contents.GetCount(), 1);
    EXPECT_NE(target.m_contents.GetAt(0)->m_id, oldChildId);
    EXPECT_EQ(target.m_contents.GetAt(0)->m_id, QObjectId(100, 2));
    // The copied sub-content names the source as its parent until the copy
    // gets new identifiers.
    EXPECT_EQ(target.m_contents.GetAt(0)->m_pParent, fx.pContent.get());

    // Gives new identifiers to the whole subtree and points the children at their real parent.
    // Until this call the copied sub-content still points at the source, so the source has to stay
    // alive.
    target.AssignNewIds();
    EXPECT_NE(target.m_id, QObjectId(100, 1));
    EXPECT_NE(target.m_contents.GetAt(0)->m_id, QObjectId(100, 2));
    EXPECT_EQ(target.m_contents.GetAt(0)->m_pParent, &target);
    EXPECT_EQ(target.m_contents.GetAt(0)->m_parentId, target.m_id);

    // Assigning an object to itself changes nothing.
    const QObjectId id = target.m_id;
    target.Assign(target);
    EXPECT_EQ(target.m_id, id);
    EXPECT_EQ(target.m_contents.GetCount(), 1);
}

// The list that is filled loses what it held, here two contents, and receives its own copies with
// the same identifiers. A sub-content or choice left behind would make the copy's record shorter.
TEST(Content, CopyContentsFromCopiesDeep) {
    ContentFixture fx;
    QChildList<QContent> src, dst;
    src.Add(nullptr, std::move(fx.pContent));
    dst.Add(nullptr, std::make_unique<QContent>());
    dst.Add(nullptr, std::make_unique<QContent>());
    EXPECT_EQ(&CopyContentsFrom(dst, src), &dst);
    ASSERT_EQ(dst.GetCount(), 1);
    EXPECT_NE(dst.GetAt(0), src.GetAt(0));
    EXPECT_EQ(dst.GetAt(0)->m_id, src.GetAt(0)->m_id);
    EXPECT_EQ(StoreBytes(*dst.GetAt(0)).size(), StoreBytes(*src.GetAt(0)).size());
}

TEST(Content, TagsAndPlugInContents) {
    QContent c;
    c.m_strTags = u"a";
    c.AddChild(std::make_unique<QContent>());
    c.AddChild(std::make_unique<QContent>());
    c.m_contents.GetAt(1)->m_strTags = u"b";
    // Tags are collected depth first, a content before its sub-contents, and one without tags adds
    // no comma. The first child has none, so "a" is followed by the "c" of its own child and then
    // by the "b" of the second.
    c.m_contents.GetAt(0)->AddChild(std::make_unique<QContent>());
    c.m_contents.GetAt(0)->m_contents.GetAt(0)->m_strTags = u"c";
    std::u16string tags;
    c.CollectTags(tags);
    EXPECT_EQ(tags, u"a,c,b");
    std::u16string more = u"x";
    QContent empty;
    empty.CollectTags(more);
    EXPECT_EQ(more, u"x");

    QContent& deep = *c.m_contents.GetAt(0)->m_contents.GetAt(0);
    deep.m_strTemplateName = u"side.content";
    // The name alone is not enough: the plug-in bit must be set too. The search reaches nested
    // contents and compares names case-sensitively.
    EXPECT_EQ(c.FindPlugInContent(u"side.content"), nullptr);
    deep.m_dwFlags |= QCONTENT_PLUGIN_BIT;
    EXPECT_EQ(c.FindPlugInContent(u"side.content"), &deep);
    EXPECT_EQ(c.FindPlugInContent(u"Side.content"), nullptr);
}

TEST(Content, SetTemplateFillsTheChoicesFromTheSitesCache) {
    SiteWithTemplates s;
    s.AddTemplate("list.content", "name(一覧,詳細);\nreplace(1);");
    s.AddTemplate("one.content", "name(単独);");
    s.AddTemplate("blank.content", "name();");
    s.Load();
    // Makes sure all three files were read, so that an empty choice list below can only come from
    // the lookup.
    ASSERT_EQ(s.site.m_templateCache.GetContentCount(), 3);

    auto pPage = std::make_unique<QPage>();
    pPage->AddChild(std::make_unique<QContent>());
    // Still valid after the page is moved into the menu, because moving a unique_ptr transfers
    // ownership and leaves the object where it is.
    QContent& c = *pPage->m_contents.GetAt(0);
    s.TopMenu().AddPage(std::move(pPage));

    struct Case {
        std::u16string name;
        std::vector<std::u16string> choices;
    };
    const Case cases[] = {
        {u"list.content", {u"一覧", u"詳細"}},
        {u"one.content", {u"単独"}},
        {u"blank.content", {u""}},
        {u"missing.content", {}},
        {u"LIST.content", {}},
    };
    // The choices are the comma-separated parts of the template's name(...) entry, so empty
    // brackets give one empty choice and not none. An unknown name, or one in different case,
    // gives no choices but is still stored.
    for (const Case& tc : cases) {
        // Set to values that SetTemplate has to change, so the reset index and the stamp can be
        // seen on each pass.
        c.m_nChoice = 1;
        c.m_tModified = 0;
        c.SetTemplate(tc.name);
        EXPECT_EQ(c.m_choices, tc.choices) << U8(tc.name);
        EXPECT_EQ(c.m_strTemplateName, tc.name);
        EXPECT_EQ(c.m_nChoice, 0);
        EXPECT_NE(c.m_tModified, 0);
    }

    // Outside any site only the name is set.
    QContent loose;
    // An old choice shows that the list is emptied even when there is no cache to fill it from.
    loose.m_choices = {u"old"};
    loose.SetTemplate(u"list.content");
    EXPECT_TRUE(loose.m_choices.empty());
    EXPECT_EQ(loose.m_strTemplateName, u"list.content");
}

TEST(Content, DataSetNameThroughTheSite) {
    SiteWithTemplates s;
    QClass& dataClass = *s.site.m_classes.GetAt(2);
    auto pData = std::make_unique<QData>();
    std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
    pSet->m_strName = u"おすすめ";
    // Read before AddDataSet takes the set over and leaves pSet empty.
    const QObjectId setId = pSet->m_id;
    ASSERT_GT(pData->AddDataSet(pSet), 0);
    dataClass.AddData(std::move(pData));

    auto pPage = std::make_unique<QPage>();
    pPage->AddChild(std::make_unique<QContent>());
    QContent& c = *pPage->m_contents.GetAt(0);
    s.TopMenu().AddPage(std::move(pPage));
    // The identifier is set while the content is still general, so the first lookup fails because
    // of the kind alone and succeeds once that changes.
    c.SetDataSetId(setId);

    std::u16string name = u"unchanged";
    EXPECT_FALSE(c.GetDataSetName(name));  // a general content
    c.SetDataContent();
    ASSERT_TRUE(c.GetDataSetName(name));
    EXPECT_EQ(U8(name), "おすすめ");

    // The time matches the real set but the serial does not; both parts are needed to find it.
    c.SetDataSetId(QObjectId(setId.m_nTime, 0));
    EXPECT_FALSE(c.GetDataSetName(name));
    c.SetDataSetId(QObjectId(1, 12345));
    EXPECT_FALSE(c.GetDataSetName(name));

    QContent loose;
    loose.SetDataContent();
    // The identifier and the kind are right here, but without a site there are no data classes to
    // search.
    loose.SetDataSetId(setId);
    EXPECT_FALSE(loose.GetDataSetName(name));
}
