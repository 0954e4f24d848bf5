// The project root and its object box: the records byte for byte, the box's
// grouping by kind, what a save does to held objects, searches, the memo and
// the adds and removes with their kind checks.

#include "PageFixtures.h"

#include "model/QCategory.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QObjectBox.h"
#include "model/QPage.h"
#include "model/QProject.h"
#include "model/QSite.h"
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

// A page record with no contents.
Bytes PageRecord(const RecordFields& f, std::u16string_view summary, std::u16string_view templateName,
                 std::u16string_view fileName) {
    Bytes b = CommonPart(f);
    // A page without contents still writes its content count, so a zero comes before the three
    // strings.
    Le32(b, 0);
    Str(b, summary);
    Str(b, templateName);
    Str(b, fileName);
    return b;
}

// A menu record with no pages, sub-menus or link.
Bytes MenuRecord(const RecordFields& f, std::u16string_view folder) {
    Bytes b = CommonPart(f);
    // These zeros and the empty link text have to sit exactly where a default menu writes them.
    // The folder is passed in because the caller reads it from the live object, so the expected
    // bytes follow whatever folder a new menu gets.
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 0);
    Str(b, u"");
    Str(b, folder);
    Le32(b, 0);
    return b;
}

// Kinds are signed codes in the model but unsigned in a record, hence the cast. Title, parent and
// modified time keep the defaults of RecordFields, so a caller sets them wherever the object under
// test has something else.
RecordFields Fields(std::int32_t nKind, std::uint32_t time, std::uint32_t serial, std::u16string_view name) {
    RecordFields f;
    f.kind = static_cast<std::uint32_t>(nKind);
    f.time = time;
    f.serial = serial;
    f.name = name;
    return f;
}

// The project {1, 1} with memo "メモ" and its box {1, 2}; the box's five
// list records follow in boxLists.
Bytes ProjectRecord(const Bytes& boxLists, std::uint32_t siteCount = 0, const Bytes& siteRecords = {}) {
    // The order here is the format under test: common part, site count, site records, memo, then
    // the box's common part and its lists. The box is written in place with no count before it.
    // Nothing checks siteCount against siteRecords, so the caller must pass as many records as it
    // announces.
    RecordFields p = Fields(QK_PROJECT, 1, 1, u"プロジェクト");
    p.title = u"プロジェクト";
    p.modified = 50;
    Bytes b = CommonPart(p);
    Le32(b, siteCount);
    Append(b, siteRecords);
    Str(b, u"メモ");
    // The parent fields of the box stay at their defaults, since a box belongs to its project as a
    // member and has no parent node.
    RecordFields box = Fields(QK_OBJECTBOX, 1, 2, u"ゴミ箱");
    box.title = u"ゴミ箱";
    box.modified = 60;
    Append(b, CommonPart(box));
    Append(b, boxLists);
    return b;
}

// A kind with nothing held still writes its count, so an empty box ends in five zero counts, 20
// bytes in all.
Bytes EmptyBoxLists() {
    Bytes b;
    for (int i = 0; i < 5; ++i) Le32(b, 0);
    return b;
}

// Brings a live project to the state that ProjectRecord spells out in bytes. InitNew comes first
// because it supplies the default names and titles; the identifiers, times and memo are then
// pinned over whatever it set, or the records would differ from run to run.
void FixProject(QProject& project) {
    project.InitNew();
    FixId(project, 1, 1, 50);
    project.m_strMemo = u"メモ";
    FixId(project.m_objectBox, 1, 2, 60);
}

TEST(Project, NewProjectDefaults) {
    QProject project;
    project.InitNew();
    EXPECT_EQ(project.m_nKind, QK_PROJECT);
    EXPECT_EQ(project.m_strName, u"プロジェクト");
    EXPECT_EQ(project.m_strTitle, u"プロジェクト");
    EXPECT_EQ(project.m_sites.GetCount(), 0);
    EXPECT_EQ(project.m_strMemo, u"");
    EXPECT_EQ(project.m_objectBox.m_nKind, QK_OBJECTBOX);
    EXPECT_EQ(project.m_objectBox.m_strName, u"ゴミ箱");
    EXPECT_EQ(project.m_objectBox.m_strTitle, u"ゴミ箱");
    EXPECT_EQ(project.m_objectBox.m_objects.GetCount(), 0);
    // The box has no parent pointer although it lives inside the project. The searches and the
    // tree further down treat it as a separate root.
    EXPECT_EQ(project.m_objectBox.m_pParent, nullptr);
    EXPECT_EQ(project.GetImageIndex(true), 1);
    EXPECT_EQ(project.GetImageIndex(false), 0);
    EXPECT_EQ(project.m_objectBox.GetImageIndex(true), 28);
    EXPECT_EQ(project.m_objectBox.GetImageIndex(false), 27);
    // Disabling swaps in a third image: the project goes from 1 to 2 for true, and the box from 27
    // to 29 for false.
    project.SetEnabled(false);
    project.m_objectBox.SetEnabled(false);
    EXPECT_EQ(project.GetImageIndex(true), 2);
    EXPECT_EQ(project.m_objectBox.GetImageIndex(false), 29);
}

// Checks each direction against the hand-built record. Loading that record instead of the stored
// bytes keeps a matching mistake in Store and Load from cancelling out.
TEST(Project, RecordWithMemoAndEmptyBoxByteForByte) {
    QProject project;
    FixProject(project);
    EXPECT_EQ(StoreBytes(project), ProjectRecord(EmptyBoxLists()));

    auto pLoaded = LoadBytes<QProject>(ProjectRecord(EmptyBoxLists()));
    EXPECT_EQ(pLoaded->m_id, QObjectId(1, 1));
    EXPECT_EQ(pLoaded->m_strName, u"プロジェクト");
    EXPECT_EQ(pLoaded->m_strMemo, u"メモ");
    EXPECT_EQ(pLoaded->m_objectBox.m_id, QObjectId(1, 2));
    EXPECT_EQ(pLoaded->m_objectBox.m_strName, u"ゴミ箱");
    EXPECT_EQ(pLoaded->m_objectBox.m_tModified, 60);
    EXPECT_EQ(pLoaded->m_objectBox.m_pParent, nullptr);
}

// One site should put a count of 1 and the site's record between the project's common part and the
// memo.
TEST(Project, SitesAreAListRecordBeforeTheMemo) {
    QProject project;
    FixProject(project);
    auto pSite = std::make_unique<QSite>();
    // AddSite takes ownership through the moved pointer, so the raw pointer has to be taken before
    // the call.
    QSite* const pRaw = pSite.get();
    ASSERT_EQ(project.AddSite(std::move(pSite)), 1);
    FixId(*pRaw, 1, 3, 70);
    // Adding a site stamps the project with the current time, so the 50 that ProjectRecord expects
    // has to be put back.
    project.m_tModified = 50;

    // The site's bytes come from the site itself, so this test pins down where the record sits and
    // not what a site record contains.
    Bytes siteRecord = StoreBytes(*pRaw);
    EXPECT_EQ(StoreBytes(project), ProjectRecord(EmptyBoxLists(), 1, siteRecord));
    auto pLoaded = LoadBytes<QProject>(ProjectRecord(EmptyBoxLists(), 1, siteRecord));
    ASSERT_EQ(pLoaded->m_sites.GetCount(), 1);
    EXPECT_EQ(pLoaded->m_sites.GetAt(0)->m_id, QObjectId(1, 3));
    EXPECT_EQ(pLoaded->m_sites.GetAt(0)->m_pParent, pLoaded.get());
}

// Puts in page A, menu B, content C and page D, and expects the file to hold B, then A and D, then
// C. The expected bytes are built after the save, because they contain the time that the save
// gives the held objects.
TEST(ObjectBox, HeldObjectsAreWrittenGroupedByKindAndReadBackInThatOrder) {
    QProject project;
    FixProject(project);
    auto pA = std::make_unique<QPage>();
    auto pB = std::make_unique<QCategory>();
    auto pC = std::make_unique<QContent>();
    auto pD = std::make_unique<QPage>();
    for (QNode* p : {static_cast<QNode*>(pA.get()), static_cast<QNode*>(pB.get()), static_cast<QNode*>(pC.get()),
                     static_cast<QNode*>(pD.get())})
        p->m_tModified = 1;
    FixId(*pA, 5, 1, 1);
    FixId(*pB, 5, 2, 1);
    FixId(*pC, 5, 3, 1);
    FixId(*pD, 5, 4, 1);
    pA->m_strName = u"A";
    pB->m_strName = u"B";
    pC->m_strName = u"C";
    pD->m_strName = u"D";
    // The four owners are moved into the box below, so these pointers are the way to reach the
    // objects afterwards.
    QPage* const pPageA = pA.get();
    QCategory* const pMenuB = pB.get();
    QContent* const pContentC = pC.get();
    QPage* const pPageD = pD.get();
    // Each add returns the number of objects the box then holds.
    EXPECT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pA))), 1);
    EXPECT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pB))), 2);
    EXPECT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pC))), 3);
    EXPECT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pD))), 4);
    // Back to 1 after the adds, so that a later time found on these objects can come from nothing
    // but the save.
    for (QNode* p : {static_cast<QNode*>(pPageA), static_cast<QNode*>(pMenuB), static_cast<QNode*>(pContentC),
                     static_cast<QNode*>(pPageD)})
        p->m_tModified = 1;
    // Returns the box to the identifier and time that ProjectRecord writes. The project's own time
    // is not reset, so the byte comparison also shows that adding to the box leaves it at 50, and
    // that the save does not stamp the box itself.
    FixId(project.m_objectBox, 1, 2, 60);

    const Bytes stored = StoreBytes(project);
    // Saving stamped every held object with the time of the save.
    const std::int64_t tSaved = pPageA->m_tModified;
    EXPECT_GT(tSaved, 1);
    for (const QNode* p : {static_cast<QNode*>(pMenuB), static_cast<QNode*>(pContentC), static_cast<QNode*>(pPageD)})
        EXPECT_EQ(p->m_tModified, tSaved);

    // Held objects are numbered {5, serial} and name the box {1, 2} as their parent. The model
    // keeps times in 64 bits while the record has 32, so the save time is narrowed here.
    const auto fields = [&](std::int32_t nKind, std::uint32_t serial, std::u16string_view name) {
        RecordFields f = Fields(nKind, 5, serial, name);
        f.parentTime = 1;
        f.parentSerial = 2;
        f.modified = static_cast<std::uint32_t>(tSaved);
        return f;
    };
    // The lists follow in fixed order, each led by its count: one menu, two pages, one content,
    // then zero for the last two kinds. Flags, folder and file names are copied from the live
    // objects, so their default values are not what is tested.
    Bytes lists;
    RecordFields b = fields(QK_MENU, 2, u"B");
    b.flags = pMenuB->m_dwFlags;
    Le32(lists, 1);
    Append(lists, MenuRecord(b, pMenuB->m_strFolder));
    RecordFields a = fields(QK_PAGE, 1, u"A");
    a.flags = pPageA->m_dwFlags;
    // Within a kind the order of adding is kept, so A comes before D even though two other kinds
    // went in between.
    RecordFields d = fields(QK_PAGE, 4, u"D");
    d.flags = pPageD->m_dwFlags;
    Le32(lists, 2);
    Append(lists, PageRecord(a, u"", u"", pPageA->m_strFileName));
    Append(lists, PageRecord(d, u"", u"", pPageD->m_strFileName));
    RecordFields c = fields(QK_CONTENT, 3, u"C");
    c.flags = pContentC->m_dwFlags;
    Le32(lists, 1);
    Append(lists, PlainContentRecord(c));
    Le32(lists, 0);
    Le32(lists, 0);
    EXPECT_EQ(stored, ProjectRecord(lists));

    // Loading joins the lists into one again in file order, so the interleaving A, B, C, D is lost
    // for good and becomes B, A, D, C.
    auto pLoaded = LoadBytes<QProject>(stored);
    const QChildList<QNode>& held = pLoaded->m_objectBox.m_objects;
    ASSERT_EQ(held.GetCount(), 4);
    const std::u16string order[] = {u"B", u"A", u"D", u"C"};
    const std::int32_t kinds[] = {QK_MENU, QK_PAGE, QK_PAGE, QK_CONTENT};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(held.GetAt(i)->m_strName, order[i]);
        EXPECT_EQ(held.GetAt(i)->m_nKind, kinds[i]);
        EXPECT_EQ(held.GetAt(i)->m_pParent, &pLoaded->m_objectBox);
        EXPECT_EQ(held.GetAt(i)->m_parentId, pLoaded->m_objectBox.m_id);
    }
    // The kind code alone would not show that the loader made real objects of the right class, so
    // the casts check the class as well.
    EXPECT_NE(dynamic_cast<QCategory*>(held.GetAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<QContent*>(held.GetAt(3)), nullptr);
}

// The data set goes in first and comes back second, so the data list precedes the data set list.
// Together with the test above this fixes the order of all five lists: menus, pages, contents,
// data objects, data sets.
TEST(ObjectBox, DataObjectsAndDataSetsFollowInTheirOwnLists) {
    QProject project;
    project.InitNew();
    project.AddToObjectBox(std::make_unique<QDataSet>());
    project.AddToObjectBox(std::make_unique<QData>());
    const Bytes stored = StoreBytes(project);
    auto pLoaded = LoadBytes<QProject>(stored);
    const QChildList<QNode>& held = pLoaded->m_objectBox.m_objects;
    ASSERT_EQ(held.GetCount(), 2);
    EXPECT_NE(dynamic_cast<QData*>(held.GetAt(0)), nullptr);
    EXPECT_NE(dynamic_cast<QDataSet*>(held.GetAt(1)), nullptr);
}

// The box accepts a site and counts it, yet its tree, its search and its record pass over it. A
// site put here is therefore gone after a save and a load.
TEST(ObjectBox, AHeldSiteIsNeitherShownNorSaved) {
    QProject project;
    project.InitNew();
    auto pSite = std::make_unique<QSite>();
    pSite->InitNewDefaults();
    const QObjectId siteId = pSite->m_id;
    EXPECT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pSite))), 1);
    auto pPage = std::make_unique<QPage>();
    QPage* const pPageRaw = pPage.get();
    EXPECT_EQ(project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pPage))), 2);

    RecordingTree tree;
    std::vector<QTreeItem> items;
    ASSERT_TRUE(project.m_objectBox.AddToTree(QTreeItem(), tree, items));
    // Two entries, the box and the page, although the box holds two objects besides itself.
    EXPECT_EQ(tree.Objects(), (std::vector<const QNode*>{&project.m_objectBox, pPageRaw}));
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(project.m_objectBox.FindById(siteId), nullptr);

    // The written page count is 1 and no list has room for the site, so one object comes back.
    auto pLoaded = LoadBytes<QProject>(StoreBytes(project));
    ASSERT_EQ(pLoaded->m_objectBox.m_objects.GetCount(), 1);
    EXPECT_EQ(pLoaded->m_objectBox.m_objects.GetAt(0)->m_nKind, QK_PAGE);
}

// A refusal returns -1 and leaves the pointer with the caller, while success empties the pointer
// and returns the new count. The adds that take a named pointer by reference make this visible.
TEST(ObjectBox, TakesDeletableKindsOnly) {
    QProject project;
    project.InitNew();
    std::unique_ptr<QNode> pNull;
    EXPECT_EQ(project.AddToObjectBox(pNull), -1);
    std::unique_ptr<QNode> refused[] = {std::make_unique<QProject>(), std::make_unique<QObjectBox>(),
                                        std::make_unique<QClass>(), std::make_unique<QNode>()};
    for (auto& pObject : refused) {
        EXPECT_EQ(project.AddToObjectBox(pObject), -1);
        EXPECT_TRUE(pObject) << "a refused object stays with the caller";
    }
    // A node that only carries a page's kind code would be written as
    // something it is not.
    std::unique_ptr<QNode> pFake = std::make_unique<QNode>();
    // The check has to look at the real class as well as the code, because the writer picks a list
    // by kind and then needs that kind's fields.
    pFake->m_nKind = QK_PAGE;
    EXPECT_EQ(project.AddToObjectBox(pFake), -1);
    EXPECT_TRUE(pFake);
    EXPECT_EQ(project.m_objectBox.m_objects.GetCount(), 0);

    std::unique_ptr<QNode> pPage = std::make_unique<QPage>();
    QNode* const pRaw = pPage.get();
    // A count of 1 confirms that none of the refused objects slipped in before.
    EXPECT_EQ(project.AddToObjectBox(pPage), 1);
    EXPECT_FALSE(pPage);
    EXPECT_EQ(pRaw->m_pParent, &project.m_objectBox);
    EXPECT_EQ(pRaw->m_parentId, project.m_objectBox.m_id);
    // The box gives up any held object.
    std::unique_ptr<QNode> pBack = project.m_objectBox.RemoveChild(pRaw);
    // Ownership passes back to the caller, and the parent pointer is cleared so that the object
    // does not point at a box it has left.
    EXPECT_EQ(pBack.get(), pRaw);
    EXPECT_EQ(pBack->m_pParent, nullptr);
}

// The project and its box are searched separately. A lookup on the project finds neither the box
// nor anything in it, while the box finds itself and goes down into held objects, here to a page
// inside a menu.
TEST(ObjectBox, SearchesAndEmptying) {
    QProject project;
    project.InitNew();
    auto pSite = std::make_unique<QSite>();
    pSite->InitNewDefaults();
    QSite* const pSiteRaw = pSite.get();
    project.AddSite(std::move(pSite));

    auto pMenu = std::make_unique<QCategory>();
    auto pPage = std::make_unique<QPage>();
    QPage* const pPageRaw = pPage.get();
    pMenu->AddPage(std::move(pPage));
    project.AddToObjectBox(std::unique_ptr<QNode>(std::move(pMenu)));

    EXPECT_EQ(project.FindById(pPageRaw->m_id), nullptr);
    EXPECT_EQ(project.FindById(project.m_objectBox.m_id), nullptr);
    EXPECT_EQ(project.FindById(pSiteRaw->m_id), pSiteRaw);
    EXPECT_EQ(project.m_objectBox.FindById(pPageRaw->m_id), pPageRaw);
    EXPECT_EQ(project.m_objectBox.FindById(project.m_objectBox.m_id), &project.m_objectBox);

    // Emptying also renews the box: it gets a new identifier and its default name and title, while
    // the project's sites stay as they were. Parent identifiers noted down before this no longer
    // match the box.
    const QObjectId oldBoxId = project.m_objectBox.m_id;
    project.EmptyObjectBox();
    EXPECT_EQ(project.m_objectBox.m_objects.GetCount(), 0);
    EXPECT_NE(project.m_objectBox.m_id, oldBoxId);
    EXPECT_EQ(project.m_objectBox.m_strName, u"ゴミ箱");
    EXPECT_EQ(project.m_objectBox.m_strTitle, u"ゴミ箱");
    EXPECT_EQ(project.m_sites.GetCount(), 1);
}

TEST(Project, MemoProperty) {
    QProject project;
    project.InitNew();
    // Property codes can be combined with OR. The text goes into each named field, and the result
    // counts the fields set, here name and memo.
    EXPECT_EQ(project.SetFieldText(QP_NAME | QP_PROJECT_MEMO, u"m"), 2);
    EXPECT_EQ(project.m_strName, u"m");
    EXPECT_EQ(project.m_strMemo, u"m");
    std::u16string out;
    ASSERT_TRUE(project.GetFieldText(QP_PROJECT_MEMO, out));
    EXPECT_EQ(out, u"m");
    // An empty view is a real value: it clears the memo and still counts as one field set.
    EXPECT_EQ(project.SetProperty(QP_PROJECT_MEMO, std::u16string_view{}), 1);
    EXPECT_EQ(project.m_strMemo, u"");
    // A code the project does not have sets nothing and returns 0. Reading it returns false and
    // leaves the output string alone, so callers can keep a default in it.
    EXPECT_EQ(project.SetProperty(QP_SITE_AUTHOR, u"x"), 0);
    out = u"unchanged";
    EXPECT_FALSE(project.GetProperty(QP_SITE_AUTHOR, out));
    EXPECT_EQ(out, u"unchanged");

    // The same code on a site is the site's business: it names nothing there.
    QSite site;
    site.InitNewDefaults();
    EXPECT_FALSE(site.GetFieldText(QP_PROJECT_MEMO, out));
}

// Follows sites in and out of a project: refused objects stay with the caller, and a successful
// add or removal stamps the project's modified time.
TEST(Project, SitesComeAndGoWithKindChecks) {
    QProject project;
    project.InitNew();
    std::unique_ptr<QNode> pPage = std::make_unique<QPage>();
    EXPECT_EQ(project.AddSite(pPage), -1);
    EXPECT_TRUE(pPage);
    std::unique_ptr<QNode> pFake = std::make_unique<QNode>();
    // A plain node with a site's kind code is refused too, so the class is checked along with the
    // code.
    pFake->m_nKind = QK_SITE;
    EXPECT_EQ(project.AddSite(pFake), -1);
    EXPECT_EQ(project.AddSite(std::unique_ptr<QSite>()), -1);

    std::unique_ptr<QNode> pSite = std::make_unique<QSite>();
    QSite* const pRaw = static_cast<QSite*>(pSite.get());
    // An old time makes the stamp visible; two events in quick succession could otherwise show the
    // same time.
    project.m_tModified = 1;
    EXPECT_EQ(project.AddSite(pSite), 1);
    EXPECT_GT(project.m_tModified, 1);
    EXPECT_EQ(pRaw->m_pParent, &project);
    EXPECT_EQ(project.AddSite(std::make_unique<QSite>()), 2);

    // Three removals that must fail: a page, a site that is not in this project, and null. The
    // output pointer stays empty through all of them.
    std::unique_ptr<QSite> removed;
    EXPECT_EQ(project.RemoveSite(pPage.get(), removed), -1);
    QSite stranger;
    EXPECT_EQ(project.RemoveSite(&stranger, removed), -1);
    EXPECT_EQ(project.RemoveSite(nullptr, removed), -1);
    EXPECT_FALSE(removed);
    project.m_tModified = 1;
    EXPECT_EQ(project.RemoveSite(pRaw, removed), 1);
    EXPECT_EQ(removed.get(), pRaw);
    EXPECT_EQ(removed->m_pParent, nullptr);
    // The parent identifier is cleared together with the parent pointer, so a removed site keeps
    // no link to its old project.
    EXPECT_TRUE(removed->m_parentId.IsNull());
    EXPECT_GT(project.m_tModified, 1);
    // The general RemoveChild works for sites too. The returned pointer is a temporary, so the
    // second site is destroyed at the end of this statement.
    EXPECT_EQ(project.RemoveChild(project.m_sites.GetAt(0))->m_nKind, QK_SITE);
    EXPECT_EQ(project.m_sites.GetCount(), 0);
}

TEST(Project, ShowsItsSitesAndExpands) {
    // Keeps the handle of each item it is told to expand, so the test can count the requests and
    // compare them with the project's own item.
    struct ExpandingTree : RecordingTree {
        void Expand(QTreeItem item) override { m_expanded.push_back(item.GetHandle()); }
        std::vector<void*> m_expanded;
    };
    QProject project;
    project.InitNew();
    auto pSite = std::make_unique<QSite>();
    pSite->InitNewDefaults();
    QSite* const pSiteRaw = pSite.get();
    project.AddSite(std::move(pSite));
    // Something in the box, so that its absence from the tree below means something.
    project.AddToObjectBox(std::make_unique<QPage>());

    ExpandingTree tree;
    std::vector<QTreeItem> items;
    ASSERT_TRUE(project.AddToTree(QTreeItem(), tree, items));
    // Project, site, its three classes and the top menu; the box is not in
    // the project's tree.
    const std::vector<const QNode*> expected = {&project,
                                                pSiteRaw,
                                                pSiteRaw->m_classes.GetAt(0),
                                                pSiteRaw->m_classes.GetAt(0)->m_menus.GetAt(0),
                                                pSiteRaw->m_classes.GetAt(1),
                                                pSiteRaw->m_classes.GetAt(2)};
    EXPECT_EQ(tree.Objects(), expected);
    // The normal image is the index for true and the selected image the one for false, matching
    // the values in NewProjectDefaults.
    EXPECT_EQ(tree.m_items[0].image, 1);
    EXPECT_EQ(tree.m_items[0].selectedImage, 0);
    EXPECT_EQ(tree.m_items[1].image, 4);
    // One request in total: the project's item, the first one collected, is opened and the site
    // below it is left as it is.
    ASSERT_EQ(tree.m_expanded.size(), 1u);
    EXPECT_EQ(tree.m_expanded[0], items[0].GetHandle());
}

TEST(Project, ClearPathMarksReachesTheSites) {
    QProject project;
    project.InitNew();
    auto pSite = std::make_unique<QSite>();
    pSite->InitNewDefaults();
    QSite* const pSiteRaw = pSite.get();
    project.AddSite(std::move(pSite));
    QCategory* const pTop = pSiteRaw->m_classes.GetAt(0)->m_menus.GetAt(0);
    // Sets a mark on each of four levels, project, site, class and menu, so a clear that stopped
    // partway down would be seen.
    project.m_nPathMark = pSiteRaw->m_nPathMark = pSiteRaw->m_classes.GetAt(0)->m_nPathMark = pTop->m_nPathMark = 1;
    project.ClearPathMarks();
    EXPECT_EQ(project.m_nPathMark, 0);
    EXPECT_EQ(pSiteRaw->m_nPathMark, 0);
    EXPECT_EQ(pSiteRaw->m_classes.GetAt(0)->m_nPathMark, 0);
    EXPECT_EQ(pTop->m_nPathMark, 0);
}

TEST(Project, ABoxRecordOfAnotherKindFailsTheLoad) {
    Bytes bytes = ProjectRecord(EmptyBoxLists());
    // The box's kind follows the memo; make it a page's.
    const Bytes boxHead = [] {
        // Searching for two words in a row, eight bytes, is less likely to hit some other part of
        // the record than the kind code alone.
        Bytes b;
        Le32(b, QK_OBJECTBOX);
        Le32(b, 10000);
        return b;
    }();
    auto it = std::search(bytes.begin(), bytes.end(), boxHead.begin(), boxHead.end());
    // The byte changed next is found through this iterator, so a failed search has to end the
    // test. Values are little-endian, so the bytes 00 00 01 00 become 00 02 01 00.
    ASSERT_NE(it, bytes.end());
    *(it + 1) = 0x02;  // 0x10000 -> 0x10200
    QProject project;
    QArchive ar(bytes);
    EXPECT_FALSE(project.Load(ar));
    EXPECT_TRUE(ar.Failed());

    // And every truncation fails without a crash.
    const Bytes fixture = ProjectRecord(EmptyBoxLists());
    // Runs from no bytes at all up to one byte short; the full record is left out because it
    // loads. Even a cut within the last zero count must fail, so a missing count may not pass for
    // an empty list. Each cut gets a new project, so nothing carries over from the one before.
    for (std::size_t cut = 0; cut < fixture.size(); ++cut) {
        QProject p;
        QArchive a(Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut)));
        EXPECT_FALSE(p.Load(a)) << cut;
    }
}

}  // namespace
}  // namespace zelk::test
