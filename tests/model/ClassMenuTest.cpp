/*
 * Checks menus and classes of the object tree: their stored records, the kinds of children they
 * accept, copying, menu depth, property codes and button styles. The expected record bytes are put
 * together by hand from small helpers, and two fixtures pair such bytes with an object built
 * through the normal calls, so storing and loading are compared with a layout that does not come
 * from the code under test. Other helpers add children and return references to them, list a
 * subtree in order, or hold the global serial counter at a known value. Where a test looks for a
 * new time stamp it first sets m_tModified to 0.
 */
#include "PageFixtures.h"

#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QSite.h"
#include "model/util/PathForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

using namespace zelk;
using namespace zelk::test;

namespace {

// The members of a menu after its common part; the list records of its
// pages and sub-menus are laid out by the caller.
struct MenuMembers {
    // The counts are given apart from the record bytes and are not derived from them, so a caller
    // must keep the two in step. The defaults describe a menu with no pages, no sub-menus, a null
    // link and empty texts.
    std::uint32_t pageCount = 0;
    Bytes pageRecords;
    std::uint32_t subMenuCount = 0;
    Bytes subMenuRecords;
    std::uint32_t linkTime = 0, linkSerial = 0;
    std::u16string url, folder;
    std::uint32_t buttonStyle = 0;
};

// The order of these calls is the stored layout. The link, texts and button style follow both
// lists, so a sub-menu's record lies complete inside its parent's before the parent's own link is
// written.
void AppendMenuMembers(Bytes& b, const MenuMembers& m) {
    Le32(b, m.pageCount);
    Append(b, m.pageRecords);
    Le32(b, m.subMenuCount);
    Append(b, m.subMenuRecords);
    Le32(b, m.linkTime);
    Le32(b, m.linkSerial);
    Str(b, m.url);
    Str(b, m.folder);
    Le32(b, m.buttonStyle);
}

// A page record without contents.
Bytes PageRecord(const RecordFields& f, std::u16string_view file) {
    // The common part is followed by a content count of 0, two empty texts and then the file name.
    Bytes b = CommonPart(f);
    Le32(b, 0);
    Str(b, u"");
    Str(b, u"");
    Str(b, file);
    return b;
}

// Fills in just the fields these tests vary; the others, such as the tags, keep the defaults of
// RecordFields and are set by the caller when needed.
RecordFields Fields(std::int32_t nKind, std::uint32_t nTime, std::uint32_t nSerial, std::uint32_t nParentTime,
                    std::uint32_t nParentSerial, std::uint32_t nFlags, std::uint32_t nModified,
                    std::u16string_view name) {
    RecordFields f;
    f.kind = static_cast<std::uint32_t>(nKind);
    f.time = nTime;
    f.serial = nSerial;
    f.parentTime = nParentTime;
    f.parentSerial = nParentSerial;
    f.flags = nFlags;
    f.modified = nModified;
    f.name = name;
    return f;
}

// A normal menu {500, 1} with a page {500, 2} and an object-link sub-menu
// {500, 3}, and its bytes.
struct MenuFixture {
    std::unique_ptr<QCategory> pMenu = std::make_unique<QCategory>();
    Bytes bytes;

    MenuFixture() {
        QCategory& menu = *pMenu;
        // The menu gets its identifier before the children are added, because their records name
        // their parent by it: both are expected to hold {500, 1}.
        FixId(menu, 500, 1, 0);
        auto pPage = std::make_unique<QPage>();
        pPage->m_strFileName = u"item";
        menu.AddPage(std::move(pPage));
        // pPage is empty after the move, so the page is reached through the list to give it its
        // fixed identifier and time.
        FixId(*menu.m_pages.GetAt(0), 500, 2, 0x61000002);
        auto pSub = std::make_unique<QCategory>();
        // Linking to an object also changes the kind, which is why the sub-menu's expected flags
        // end in 2 while those of the normal menu end in 1.
        pSub->SetLinkObject(QObjectId(400, 3));
        pSub->m_strFolder = u"sub";
        pSub->m_strName = u"リンク";
        menu.AddCategory(std::move(pSub));
        FixId(*menu.m_subMenus.GetAt(0), 500, 3, 0x61000003);
        menu.m_strName = u"メニュー";
        menu.m_strTags = u"m";
        menu.m_strLinkUrl = u"http://x/";
        menu.m_strFolder = u"goods";
        menu.m_nButtonStyle = 1;
        // The time is set last, so that no earlier call on the menu can replace the value the
        // expected bytes hold.
        menu.m_tModified = 0x61000001;

        RecordFields f = Fields(QK_MENU, 500, 1, 0, 0, 0x08000001, 0x61000001, u"メニュー");
        f.tags = u"m";
        bytes = CommonPart(f);
        MenuMembers m;
        m.pageCount = 1;
        m.pageRecords = PageRecord(Fields(QK_PAGE, 500, 2, 500, 1, 0x08000001, 0x61000002, u""), u"item");
        m.subMenuCount = 1;
        // The nested record is built like the outer one: its common part goes in first and its
        // members are appended to the same bytes further down, before the outer menu takes them
        // over.
        m.subMenuRecords = CommonPart(Fields(QK_MENU, 500, 3, 500, 1, 0x08000002, 0x61000003, u"リンク"));
        MenuMembers sub;
        sub.linkTime = 400;
        sub.linkSerial = 3;
        sub.folder = u"sub";
        AppendMenuMembers(m.subMenuRecords, sub);
        m.url = u"http://x/";
        m.folder = u"goods";
        m.buttonStyle = 1;
        AppendMenuMembers(bytes, m);
    }
};

// A menu-and-page class {400, 1} with its top menu {400, 2} and a plug-in
// page {400, 3}, and its bytes.
struct ClassFixture {
    std::unique_ptr<QClass> pClass = std::make_unique<QClass>();
    Bytes bytes;

    // A class record holds three counted lists after its common part, in the order menus, own
    // pages, data objects. The bytes below give 1 menu, 1 page and 0 data objects.
    ClassFixture() {
        QClass& cls = *pClass;
        FixId(cls, 400, 1, 0);
        auto pTop = std::make_unique<QCategory>();
        pTop->SetSubKind(QMENU_TOP);
        // The top menu has no folder, and its expected members, a default MenuMembers, hold an
        // empty text there.
        pTop->m_strFolder.clear();
        pTop->m_strName = u"TOP";
        cls.AddMenu(std::move(pTop));
        FixId(*cls.m_menus.GetAt(0), 400, 2, 0x62000002);
        auto pPlug = std::make_unique<QPage>();
        pPlug->m_strFileName = u"plug";
        // The page is made as a plain one; adding it through AddPlugInPage gives it the plug-in
        // kind, hence the 0x08000008 in its expected flags.
        cls.AddPlugInPage(std::move(pPlug));
        FixId(*cls.m_pages.GetAt(0), 400, 3, 0x62000003);
        cls.m_strName = u"メニュー＆ページ";
        cls.m_tModified = 0x62000001;

        bytes = CommonPart(Fields(QK_CLASS, 400, 1, 0, 0, 0x08000001, 0x62000001, u"メニュー＆ページ"));
        Le32(bytes, 1);
        Append(bytes, CommonPart(Fields(QK_MENU, 400, 2, 400, 1, 0x08000008, 0x62000002, u"TOP")));
        AppendMenuMembers(bytes, MenuMembers{});
        Le32(bytes, 1);
        Append(bytes, PageRecord(Fields(QK_PAGE, 400, 3, 400, 1, 0x08000008, 0x62000003, u""), u"plug"));
        Le32(bytes, 0);
    }
};

// A site with its default classes whose template cache holds one
// definition file with the given text.
struct SiteWithDefine {
    TempFolder folder;
    QSite site;

    explicit SiteWithDefine(const std::string& defineText) {
        site.InitNewDefaults();
        // The temporary stream closes at the end of this statement, so the text is completely
        // written before LoadFolder reads the folder.
        std::ofstream(folder.Path() / "define.txt") << defineText;
        site.m_templateCache.LoadFolder(FromFsPath(folder.Path()));
    }
    QCategory& TopMenu() { return *site.m_classes.GetAt(0)->m_menus.GetAt(0); }
};

QCategory& AddSubMenu(QCategory& parent, std::uint32_t nKind = QMENU_NORMAL) {
    auto p = std::make_unique<QCategory>();
    p->SetSubKind(nKind);
    QCategory& menu = *p;
    // The add methods return the new number of children, or -1 for a refusal, so a value above 0
    // means the menu was taken. The reference stays valid because only ownership moved.
    EXPECT_GT(parent.AddCategory(std::move(p)), 0);
    return menu;
}

QPage& AddPage(QCategory& menu) {
    auto p = std::make_unique<QPage>();
    QPage& page = *p;
    EXPECT_GT(menu.AddPage(std::move(p)), 0);
    return page;
}

// Every object of a subtree, in pre-order, with its parent pointer.
void Collect(const QNode& node, std::vector<const QNode*>& out) {
    // The object goes in before its children, and a menu's pages before its sub-menus. Tests
    // compare two lists position by position, so the order must be the same for the source and the
    // copy.
    out.push_back(&node);
    if (const auto* pMenu = dynamic_cast<const QCategory*>(&node)) {
        for (int i = 0; i < pMenu->m_pages.GetCount(); ++i) Collect(*pMenu->m_pages.GetAt(i), out);
        for (int i = 0; i < pMenu->m_subMenus.GetCount(); ++i) Collect(*pMenu->m_subMenus.GetAt(i), out);
    } else if (const auto* pPage = dynamic_cast<const QPage*>(&node)) {
        for (int i = 0; i < pPage->m_contents.GetCount(); ++i) Collect(*pPage->m_contents.GetAt(i), out);
    } else if (const auto* pContent = dynamic_cast<const QContent*>(&node)) {
        for (int i = 0; i < pContent->m_contents.GetCount(); ++i) Collect(*pContent->m_contents.GetAt(i), out);
    } else if (const auto* pClass = dynamic_cast<const QClass*>(&node)) {
        for (int i = 0; i < pClass->m_menus.GetCount(); ++i) Collect(*pClass->m_menus.GetAt(i), out);
        for (int i = 0; i < pClass->m_pages.GetCount(); ++i) Collect(*pClass->m_pages.GetAt(i), out);
        // Data objects are listed without descending into their data sets.
        for (int i = 0; i < pClass->m_data.GetCount(); ++i) out.push_back(pClass->m_data.GetAt(i));
    }
}

// Sets the serial counter for one test and moves it past every value used.
class SerialScope {
public:
    explicit SerialScope(std::int32_t nNext) : m_nSaved(QObjectId::s_nNextSerial) {
        QObjectId::s_nNextSerial = nNext;
    }
    // The counter ends one past the larger of the old and the reached value, so no later object
    // repeats a serial. With 40 saved and one serial drawn from 7 it becomes 41; with one drawn
    // from 12345 it becomes 12347.
    ~SerialScope() { QObjectId::s_nNextSerial = std::max(m_nSaved, QObjectId::s_nNextSerial) + 1; }

private:
    std::int32_t m_nSaved;
};

}  // namespace

// ---- Records ------------------------------------------------------------

TEST(MenuRecord, StoresAndLoadsTheFixture) {
    MenuFixture fx;
    // Storing and loading are checked separately against the hand-made bytes, so an error made
    // alike in both directions cannot cancel itself out.
    EXPECT_EQ(StoreBytes(*fx.pMenu), fx.bytes);

    auto p = LoadBytes<QCategory>(fx.bytes);
    EXPECT_EQ(p->m_id, QObjectId(500, 1));
    EXPECT_EQ(U8(p->m_strLinkUrl), "http://x/");
    EXPECT_EQ(U8(p->m_strFolder), "goods");
    EXPECT_EQ(p->m_nButtonStyle, 1);
    EXPECT_EQ(p->m_linkId, QObjectId::Null());
    ASSERT_EQ(p->m_pages.GetCount(), 1);
    EXPECT_EQ(U8(p->m_pages.GetAt(0)->m_strFileName), "item");
    ASSERT_EQ(p->m_subMenus.GetCount(), 1);
    const QCategory& sub = *p->m_subMenus.GetAt(0);
    EXPECT_EQ(sub.m_linkId, QObjectId(400, 3));
    EXPECT_EQ(sub.GetSubKind(), QMENU_OBJECT_LINK);
    EXPECT_EQ(sub.m_pParent, p.get());
    // The children's stamps are put back to the stored values, so the second comparison does not
    // depend on what happens to m_tModified when loading adds them to the menu.
    p->m_pages.GetAt(0)->m_tModified = 0x61000002;
    p->m_subMenus.GetAt(0)->m_tModified = 0x61000003;
    EXPECT_EQ(StoreBytes(*p), fx.bytes);

    // Cuts the record at each length from 0 to one byte short of the whole. Load must report
    // failure at any of these points, including inside a nested page or sub-menu; a fresh menu is
    // used each time so that no partial result carries over.
    for (std::size_t n = 0; n < fx.bytes.size(); ++n) {
        QCategory menu;
        QArchive ar{Bytes(fx.bytes.begin(), fx.bytes.begin() + static_cast<std::ptrdiff_t>(n))};
        EXPECT_FALSE(menu.Load(ar)) << n;
    }
}

TEST(MenuRecord, UnsafeStoredFoldersAreNotTaken) {
    struct Case {
        std::u16string folder;
        std::string expected;
    };
    const Case cases[] = {
        {u"goods", "goods"},
        {u"", ""},  // the top menu's
        {u"..", "category0042"},
        {u"..\\..\\x", "category0042"},
        {u"a/b", "category0042"},
    };
    for (const Case& tc : cases) {
        // The record has serial 42, and that is where the replacement name comes from: category
        // followed by the serial padded to four digits. An empty folder is kept as it is.
        Bytes b = CommonPart(Fields(QK_MENU, 1, 42, 0, 0, 0x08000001, 0, u""));
        MenuMembers m;
        m.folder = tc.folder;
        AppendMenuMembers(b, m);
        auto p = LoadBytes<QCategory>(b);
        EXPECT_EQ(U8(p->m_strFolder), tc.expected) << U8(tc.folder);
    }
}

TEST(ClassRecord, StoresAndLoadsTheFixture) {
    ClassFixture fx;
    EXPECT_EQ(StoreBytes(*fx.pClass), fx.bytes);

    auto p = LoadBytes<QClass>(fx.bytes);
    EXPECT_EQ(p->m_id, QObjectId(400, 1));
    ASSERT_EQ(p->m_menus.GetCount(), 1);
    EXPECT_TRUE(p->m_menus.GetAt(0)->IsTopMenu());
    EXPECT_TRUE(p->m_menus.GetAt(0)->m_strFolder.empty());
    ASSERT_EQ(p->m_pages.GetCount(), 1);
    EXPECT_TRUE(p->m_pages.GetAt(0)->IsPluginPage());
    EXPECT_EQ(p->m_data.GetCount(), 0);

    // A menu record where a page belongs fails the class.
    Bytes wrong = CommonPart(Fields(QK_CLASS, 1, 1, 0, 0, 0x08000001, 0, u""));
    // The class claims no menus and one page, but the page's place holds a complete menu record.
    // The bytes are readable as such, so the kind of the record must be what makes the load fail,
    // and no page may be left in the list.
    Le32(wrong, 0);
    Le32(wrong, 1);
    Append(wrong, CommonPart(Fields(QK_MENU, 1, 2, 1, 1, 0x08000001, 0, u"")));
    AppendMenuMembers(wrong, MenuMembers{});
    Le32(wrong, 0);
    QClass cls;
    QArchive ar{std::move(wrong)};
    EXPECT_FALSE(cls.Load(ar));
    EXPECT_EQ(cls.m_pages.GetCount(), 0);
}

TEST(ClassRecord, DataObjectsTravelWithTheClass) {
    QClass cls;
    cls.SetSubKind(QCLASS_DATA);
    auto pData = std::make_unique<QData>();
    // Held as a QNode pointer because this form of AddDataSet takes a reference to one and empties
    // it when the set is accepted.
    std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
    pSet->m_strName = u"セット";
    pData->AddDataSet(pSet);
    cls.AddData(std::move(pData));
    const Bytes bytes = StoreBytes(cls);
    // The loaded class must rebuild both levels, the data object and the set in it, and point the
    // data object's parent at the new class.
    auto p = LoadBytes<QClass>(bytes);
    EXPECT_EQ(p->GetSubKind(), QCLASS_DATA);
    ASSERT_EQ(p->m_data.GetCount(), 1);
    EXPECT_EQ(p->m_data.GetAt(0)->m_pParent, p.get());
    ASSERT_EQ(p->m_data.GetAt(0)->m_dataSets.GetCount(), 1);
    EXPECT_EQ(U8(p->m_data.GetAt(0)->m_dataSets.GetAt(0)->m_strName), "セット");
}

// ---- Classes ------------------------------------------------------------

TEST(Class, DefaultsIconsAndNoProperties) {
    QClass cls;
    EXPECT_EQ(cls.m_nKind, QK_CLASS);
    EXPECT_EQ(cls.m_dwFlags, 0x08000001u);
    // True asks for the ordinary icon and false for the one of a selected item. A disabled class
    // shows the same icon in both cases.
    EXPECT_EQ(cls.GetImageIndex(true), 7);
    EXPECT_EQ(cls.GetImageIndex(false), 6);
    cls.SetEnabled(false);
    EXPECT_EQ(cls.GetImageIndex(true), 8);
    EXPECT_EQ(cls.GetImageIndex(false), 8);
    std::u16string out = u"unchanged";
    // A class has no properties of its own: setting one counts 0 properties written, and a failed
    // read leaves the caller's text alone.
    for (const std::uint32_t code : {0xFFFFFFE1u, QP_MENU_FOLDER, QP_PAGE_FILE}) {
        EXPECT_EQ(cls.SetProperty(code, u"x"), 0);
        EXPECT_FALSE(cls.GetProperty(code, out));
    }
    EXPECT_EQ(out, u"unchanged");
}

TEST(Class, ChildrenByKind) {
    QClass cls;
    // The lambda keeps the plain pointer while the menu moves into the class, so a reference can
    // be bound in one step. It uses EXPECT because ASSERT returns without a value and would not
    // compile in a function that returns one.
    QCategory& top = *[&] {
        auto p = std::make_unique<QCategory>();
        QCategory* pRaw = p.get();
        EXPECT_EQ(cls.AddMenu(std::move(p)), 1);
        return pRaw;
    }();
    QPage& menuPage = AddPage(top);

    auto pPlug = std::make_unique<QPage>();
    // InitNew makes an ordinary page, so the plug-in kind checked below must come from
    // AddPlugInPage.
    pPlug->InitNew();
    QPage& plug = *pPlug;
    EXPECT_EQ(cls.AddPlugInPage(std::move(pPlug)), 1);
    EXPECT_EQ(plug.GetSubKind(), QPAGE_PLUGIN);
    EXPECT_EQ(plug.m_pParent, &cls);
    auto pData = std::make_unique<QData>();
    QData& data = *pData;
    EXPECT_EQ(cls.AddData(std::move(pData)), 1);

    // Searches: the menus always, the own pages and data only when asked.
    EXPECT_EQ(cls.FindById(menuPage.m_id, false), &menuPage);
    EXPECT_EQ(cls.FindById(plug.m_id, false), nullptr);
    EXPECT_EQ(cls.FindById(data.m_id, false), nullptr);
    EXPECT_EQ(cls.FindById(plug.m_id, true), &plug);
    // Without the second argument the search includes the class's own pages and data.
    EXPECT_EQ(cls.FindById(data.m_id), &data);
    EXPECT_EQ(cls.FindById(cls.m_id, false), &cls);

    RecordingTree tree;
    std::vector<QTreeItem> items;
    cls.AddToTree(QTreeItem(), tree, items);
    // The tree order is the class, then its menus with all they hold, then its own pages, then its
    // data objects.
    EXPECT_EQ(tree.Objects(), (std::vector<const QNode*>{&cls, &top, &menuPage, &plug, &data}));

    cls.m_nPathMark = top.m_nPathMark = menuPage.m_nPathMark = plug.m_nPathMark = 1;
    cls.ClearPathMarks();
    EXPECT_EQ(cls.m_nPathMark + top.m_nPathMark + menuPage.m_nPathMark, 0);
    EXPECT_EQ(plug.m_nPathMark, 1);  // the class's own pages are not visited

    // Removal by kind; a page of a menu is not the class's.
    std::unique_ptr<QPage> removedPage;
    // The remove methods look for the very object in the one list they serve. They return the
    // number of children left there, or -1 when it is not in that list, whatever its kind.
    EXPECT_EQ(cls.RemovePage(&menuPage, removedPage), -1);
    EXPECT_EQ(cls.RemovePage(&top, removedPage), -1);
    EXPECT_EQ(cls.RemoveChild(&menuPage), nullptr);
    std::unique_ptr<QData> removedData;
    EXPECT_EQ(cls.RemoveData(&plug, removedData), -1);
    EXPECT_EQ(cls.RemoveData(&data, removedData), 0);
    EXPECT_EQ(removedData.get(), &data);
    // Removal also clears the parent's identifier, so the detached object no longer names a holder
    // it does not have.
    EXPECT_EQ(data.m_parentId, QObjectId::Null());
    EXPECT_EQ(cls.RemovePage(&plug, removedPage), 0);
    std::unique_ptr<QNode> pTop = cls.RemoveChild(&top);
    EXPECT_EQ(pTop.get(), &top);
}

TEST(Class, WrongKindsAreRefused) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QNode>()> make;
        // The pointer is passed by reference so that a refusal can leave it with the caller. An
        // accepted object is moved out and the pointer becomes empty.
        std::function<int(QClass&, std::unique_ptr<QNode>&)> add;
    };
    auto addMenu = [](QClass& c, std::unique_ptr<QNode>& p) { return c.AddMenu(p); };
    auto addPage = [](QClass& c, std::unique_ptr<QNode>& p) { return c.AddPlugInPage(p); };
    auto addData = [](QClass& c, std::unique_ptr<QNode>& p) { return c.AddData(p); };
    const Case cases[] = {
        {"page as menu", [] { return std::make_unique<QPage>(); }, addMenu},
        {"content as menu", [] { return std::make_unique<QContent>(); }, addMenu},
        {"menu as page", [] { return std::make_unique<QCategory>(); }, addPage},
        {"content as page", [] { return std::make_unique<QContent>(); }, addPage},
        {"data set as data", [] { return std::make_unique<QDataSet>(); }, addData},
        {"class as data", [] { return std::make_unique<QClass>(); }, addData},
        {"null", [] { return std::unique_ptr<QNode>(); }, addMenu},
    };
    for (const Case& tc : cases) {
        QClass cls;
        std::unique_ptr<QNode> p = tc.make();
        const QNode* pRaw = p.get();
        EXPECT_EQ(tc.add(cls, p), -1) << tc.what;
        // After a refusal the caller must still own the same object; for the null case the pointer
        // simply stays null.
        EXPECT_EQ(p.get(), pRaw) << tc.what;
        EXPECT_EQ(cls.m_menus.GetCount() + cls.m_pages.GetCount() + cls.m_data.GetCount(), 0) << tc.what;
    }
    // The generic forms take the right kinds.
    QClass cls;
    std::unique_ptr<QNode> pMenu = std::make_unique<QCategory>();
    std::unique_ptr<QNode> pPage = std::make_unique<QPage>();
    std::unique_ptr<QNode> pData = std::make_unique<QData>();
    EXPECT_EQ(cls.AddMenu(pMenu), 1);
    EXPECT_EQ(cls.AddPlugInPage(pPage), 1);
    EXPECT_EQ(cls.AddData(pData), 1);
    EXPECT_EQ(pMenu, nullptr);
    EXPECT_EQ(cls.m_pages.GetAt(0)->GetSubKind(), QPAGE_PLUGIN);
}

TEST(Class, DataSetsAreCollectedDepthFirst) {
    QClass cls;
    // The addresses are noted before ownership moves. Two data objects with two sets each, and one
    // child in each set, give eight entries, a set coming directly before its child.
    std::vector<const QNode*> expected;
    for (int d = 0; d < 2; ++d) {
        auto pData = std::make_unique<QData>();
        for (int s = 0; s < 2; ++s) {
            auto pSet = std::make_unique<QDataSet>();
            expected.push_back(pSet.get());
            std::unique_ptr<QNode> pChild = std::make_unique<QDataSet>();
            expected.push_back(pChild.get());
            pSet->AddDataSet(pChild);
            // AddDataSet takes a reference to a QNode pointer, to which a QDataSet pointer cannot
            // bind, so the set is handed over to one of the right type. The child must already be
            // in it.
            std::unique_ptr<QNode> pNode(pSet.release());
            pData->AddDataSet(pNode);
        }
        cls.AddData(std::move(pData));
    }
    std::vector<QNode*> out;
    cls.CollectDataSets(out);
    EXPECT_EQ(std::vector<const QNode*>(out.begin(), out.end()), expected);
}

TEST(Class, CopiesKeepIdentifiersUntilNewOnesAreAssigned) {
    QSite site;
    site.InitNewDefaults();
    QClass& source = *site.m_classes.GetAt(0);
    QCategory& top = *source.m_menus.GetAt(0);
    // Gives the source several levels, down to a content within a page, so that copying is checked
    // beyond the direct children.
    AddPage(AddSubMenu(top)).AddChild(std::make_unique<QContent>());
    AddPage(top);
    std::vector<const QNode*> sourceObjects;
    Collect(source, sourceObjects);

    QChildList<QClass> copies;
    CopyClassesFrom(copies, site.m_classes);
    ASSERT_EQ(copies.GetCount(), 3);
    QClass& copy = *copies.GetAt(0);
    std::vector<const QNode*> copyObjects;
    Collect(copy, copyObjects);
    ASSERT_EQ(copyObjects.size(), sourceObjects.size());
    for (std::size_t i = 0; i < copyObjects.size(); ++i) {
        EXPECT_NE(copyObjects[i], sourceObjects[i]);
        EXPECT_EQ(copyObjects[i]->m_id, sourceObjects[i]->m_id) << i;
        // The copied objects still point to the parents in the source. A copy does not stand on
        // its own until AssignNewIds has run, so the source must outlive it up to then.
        EXPECT_EQ(copyObjects[i]->m_pParent, sourceObjects[i]->m_pParent) << i;
    }
    EXPECT_EQ(copy.m_pParent, &site);

    // The copied class still names the site as its parent, although the site does not hold it, so
    // it is detached before it gets new identifiers.
    copy.SetParent(nullptr);
    copy.AssignNewIds();
    copyObjects.clear();
    Collect(copy, copyObjects);
    for (std::size_t i = 0; i < copyObjects.size(); ++i) {
        EXPECT_NE(copyObjects[i]->m_id, sourceObjects[i]->m_id) << i;
        // The first entry is the copied class itself, which has no parent now, so the parent
        // checks start with its children.
        if (i > 0) {
            // Each names its holder, which is in the copy; pre-order serials.
            EXPECT_EQ(copyObjects[i]->m_parentId, copyObjects[i]->m_pParent->m_id) << i;
            EXPECT_NE(std::find(copyObjects.begin(), copyObjects.end(), copyObjects[i]->m_pParent),
                      copyObjects.end());
            // Serials must rise strictly along the list, which shows that new identifiers are
            // handed out to a holder before its children.
            EXPECT_GT(copyObjects[i]->m_id.m_nSerial, copyObjects[i - 1]->m_id.m_nSerial) << i;
        }
    }
}

// ---- Menus --------------------------------------------------------------

TEST(Menu, InitDefaultsAndNewMenus) {
    {
        // The menu is constructed before the counter is set, so the serial 7 is drawn by Init and
        // by nothing else.
        QCategory menu;
        SerialScope serial(7);
        menu.Init();
        EXPECT_EQ(menu.m_id.m_nSerial, 7);
        EXPECT_EQ(U8(menu.m_strFolder), "category0007");
        EXPECT_EQ(menu.m_dwFlags, 0x08000001u);
        EXPECT_EQ(menu.m_linkId, QObjectId::Null());
    }
    {
        QCategory menu;
        SerialScope serial(12345);
        menu.Init();
        // Four digits are the least width and not a limit: 7 becomes 0007, while 12345 is written
        // in full.
        EXPECT_EQ(U8(menu.m_strFolder), "category12345");
    }
    {
        QCategory menu;
        SerialScope serial(12);
        // A style other than 0 shows that InitNew sets it back. Unlike Init it names the folder
        // without padding, folder12.
        menu.m_nButtonStyle = 3;
        menu.InitNew();
        EXPECT_EQ(U8(menu.m_strFolder), "folder12");
        EXPECT_EQ(U8(menu.m_strName), "メニュー");
        EXPECT_EQ(U8(menu.m_strTitle), "メニュー");
        EXPECT_EQ(menu.m_nButtonStyle, 0);
    }
}

TEST(Menu, Icons) {
    struct Case {
        std::uint32_t kind;
        bool enabled;
        // The first number is the icon of an item that is not selected, the second that of a
        // selected one. A top menu has the same icon whether enabled or not.
        int item, selected;
    };
    const Case cases[] = {
        {QMENU_NORMAL, true, 10, 9},     {QMENU_NORMAL, false, 11, 11},
        {QMENU_OBJECT_LINK, true, 13, 12}, {QMENU_URL_LINK, false, 14, 14},
        {QMENU_TOP, true, 0, 0},         {QMENU_TOP, false, 0, 0},
    };
    for (const Case& tc : cases) {
        QCategory menu;
        menu.SetSubKind(tc.kind);
        menu.SetEnabled(tc.enabled);
        EXPECT_EQ(menu.GetImageIndex(true), tc.item) << tc.kind;
        EXPECT_EQ(menu.GetImageIndex(false), tc.selected) << tc.kind;
    }
}

TEST(Menu, PropertyCodes) {
    struct Case {
        // Codes are bits and may be combined; the text then goes to each property named, and the
        // result counts the ones written.
        std::uint32_t codes;
        std::u16string text;
        int expected;
        std::uint32_t kind;
        std::u16string folder, url;
        bool stamped;
        std::size_t notices;
    };
    // With identifier and address together, both take 12::3 and the kind ends as an object link,
    // so the identifier is applied after the address. A folder change alone leaves the time stamp
    // as it was, while a link change sets it. A refused folder keeps the old name and shows one
    // message.
    const Case cases[] = {
        {QP_MENU_FOLDER, u"goods", 1, QMENU_NORMAL, u"goods", u"", false, 0},
        {QP_MENU_FOLDER, u"../up", 0, QMENU_NORMAL, u"old", u"", false, 1},
        {QP_MENU_FOLDER, u"a\\b", 0, QMENU_NORMAL, u"old", u"", false, 1},
        {QP_MENU_FOLDER, u"", 0, QMENU_NORMAL, u"old", u"", false, 1},
        {QP_MENU_LINK_URL, u"http://a/", 1, QMENU_URL_LINK, u"old", u"http://a/", true, 0},
        {QP_MENU_LINK_ID | QP_MENU_LINK_URL, u"12::3", 2, QMENU_OBJECT_LINK, u"old", u"12::3", true, 0},
        {QP_MENU_FOLDER | QP_MENU_LINK_URL, u"x", 2, QMENU_URL_LINK, u"x", u"x", true, 0},
        {QP_PAGE_FILE, u"x", 0, QMENU_NORMAL, u"old", u"", false, 0},
    };
    for (const Case& tc : cases) {
        // A new notifier in each round starts with an empty list, so the number of messages
        // belongs to that case alone.
        RecordingNotifier notifier;
        QCategory menu;
        menu.m_strFolder = u"old";
        menu.m_tModified = 0;
        EXPECT_EQ(menu.SetProperty(tc.codes, tc.text), tc.expected) << U8(tc.text);
        EXPECT_EQ(menu.GetSubKind(), tc.kind) << U8(tc.text);
        EXPECT_EQ(menu.m_strFolder, tc.folder) << U8(tc.text);
        EXPECT_EQ(menu.m_strLinkUrl, tc.url) << U8(tc.text);
        EXPECT_EQ(menu.m_tModified != 0, tc.stamped) << U8(tc.text);
        EXPECT_EQ(notifier.m_messages.size(), tc.notices) << U8(tc.text);
    }

    QCategory menu;
    std::u16string out;
    ASSERT_TRUE(menu.GetProperty(QP_MENU_LINK_ID, out));
    EXPECT_EQ(out, u"0::0");
    EXPECT_EQ(menu.SetProperty(QP_MENU_LINK_ID | QP_MENU_LINK_URL, u"12::3"), 2);
    EXPECT_EQ(menu.GetLinkObjectId(), QObjectId(12, 3));
    ASSERT_TRUE(menu.GetProperty(QP_MENU_LINK_ID, out));
    EXPECT_EQ(out, u"12::3");
    // The address comes before the identifier, the folder before both.
    ASSERT_TRUE(menu.GetProperty(QP_MENU_LINK_ID | QP_MENU_LINK_URL, out));
    EXPECT_EQ(out, u"12::3");
    // Up to here both properties read 12::3, which could not tell them apart. A different address,
    // set directly without changing the kind, shows that the address answers first even for an
    // object link.
    menu.m_strLinkUrl = u"http://b/";
    ASSERT_TRUE(menu.GetProperty(QP_MENU_LINK_ID | QP_MENU_LINK_URL, out));
    EXPECT_EQ(out, u"http://b/");
    ASSERT_TRUE(menu.GetProperty(QP_MENU_FOLDER | QP_MENU_LINK_URL, out));
    EXPECT_EQ(out, menu.m_strFolder);

    // A text that does not parse links to a fresh identifier of no object.
    QCategory other;
    EXPECT_EQ(other.SetProperty(QP_MENU_LINK_ID, u"abc"), 1);
    EXPECT_EQ(other.GetSubKind(), QMENU_OBJECT_LINK);
    EXPECT_FALSE(other.GetLinkObjectId().IsNull());
    EXPECT_NE(other.GetLinkObjectId(), other.m_id);
}

TEST(Menu, KindsAndLabels) {
    QCategory menu;
    // A flag outside the low byte is set to prove that changing the kind touches that byte alone:
    // the rest must stay 0x08000200.
    menu.m_dwFlags |= 0x200;
    std::vector<std::u16string> labels{u"keep"};
    // The labels are appended to what the list already holds, and the result is the position of
    // the menu's kind among the three labels, not in the whole list.
    EXPECT_EQ(menu.GetMenuKindLabels(labels), 0);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(U8(labels[1]), "通常 メニュー");
    EXPECT_EQ(U8(labels[2]), "リンクメニュー(オブジェクト指定型)");
    EXPECT_EQ(U8(labels[3]), "リンクメニュー(URL指定型)");

    struct Case {
        std::u16string label;
        bool accepted;
        std::uint32_t kind;
        int index;
    };
    // The rows run on one menu, so their order matters. The first changes a normal menu, and the
    // two refused labels come after the row that makes it normal again and must leave it so.
    const Case cases[] = {
        {u"リンクメニュー(オブジェクト指定型)", true, QMENU_OBJECT_LINK, 1},
        {u"リンクメニュー(URL指定型)", true, QMENU_URL_LINK, 2},
        {u"通常 メニュー", true, QMENU_NORMAL, 0},
        {u"通常　メニュー", false, QMENU_NORMAL, 0},  // full-width space
        {u"", false, QMENU_NORMAL, 0},
    };
    for (const Case& tc : cases) {
        menu.m_tModified = 0;
        EXPECT_EQ(menu.SetMenuKindByLabel(tc.label), tc.accepted) << U8(tc.label);
        EXPECT_EQ(menu.GetSubKind(), tc.kind);
        EXPECT_EQ(menu.m_tModified != 0, tc.accepted);
        std::vector<std::u16string> l;
        EXPECT_EQ(menu.GetMenuKindLabels(l), tc.index);
        EXPECT_EQ(menu.m_dwFlags & 0xFFFFFF00u, 0x08000200u);
    }

    QCategory top;
    top.SetSubKind(QMENU_TOP);
    labels.clear();
    // The top kind is not among the three offered, so there is no position to return, but the
    // labels are still filled in.
    EXPECT_EQ(top.GetMenuKindLabels(labels), -1);
    EXPECT_EQ(labels.size(), 3u);

    // The setters change the kind even of a top menu. Linking to an object afterwards keeps the
    // address, so going from one kind of link to the other loses no value.
    top.SetLinkUrl(u"http://x/");
    EXPECT_EQ(top.GetSubKind(), QMENU_URL_LINK);
    top.SetLinkObject(QObjectId(1, 2));
    EXPECT_EQ(top.GetSubKind(), QMENU_OBJECT_LINK);
    EXPECT_EQ(top.GetLinkObjectId(), QObjectId(1, 2));
    EXPECT_EQ(top.GetLinkUrl(), u"http://x/");
    top.SetNormalMenu();
    EXPECT_TRUE(top.IsNormalMenu());
}

TEST(Menu, Depth) {
    QSite site;
    site.InitNewDefaults();
    QClass& cls = *site.m_classes.GetAt(0);
    QCategory& top = *cls.m_menus.GetAt(0);
    QPage& topPage = AddPage(top);
    QCategory& first = AddSubMenu(top);
    QCategory& second = AddSubMenu(first);
    QPage& deepPage = AddPage(second);
    // This second menu lies directly in the class beside the top menu, to show that depth does not
    // depend on a top menu being above.
    QCategory& classMenu = *[&] {
        auto p = std::make_unique<QCategory>();
        QCategory* pRaw = p.get();
        cls.AddMenu(std::move(p));
        return pRaw;
    }();
    QCategory& underClassMenu = AddSubMenu(classMenu);

    struct Case {
        const char* what;
        const QNode* object;
        int depth;
    };
    // The depth is the number of menus above the object, not counting the top menu. The deep page
    // lies in second, which lies in first, and so has depth 2, while second itself has 1. Objects
    // with no such menu above them, and null, give 0.
    const Case cases[] = {
        {"page in top", &topPage, 0},     {"menu in top", &first, 0},
        {"second level", &second, 1},     {"page on the second level", &deepPage, 2},
        {"menu in a class", &classMenu, 0}, {"below it", &underClassMenu, 1},
        {"top", &top, 0},                 {"class", &cls, 0},
        {"null", nullptr, 0},
    };
    for (const Case& tc : cases) EXPECT_EQ(GetMenuDepth(tc.object), tc.depth) << tc.what;
}

TEST(Menu, FirstPage) {
    QCategory menu;
    AddSubMenu(menu, QMENU_URL_LINK);
    // The link menu is the first child and holds a page of its own, so the search must pass over
    // it to reach the page two levels down in the next sub-menu.
    QCategory& link = *menu.m_subMenus.GetAt(0);
    AddPage(link);
    QCategory& second = AddSubMenu(menu);
    QCategory& deeper = AddSubMenu(second);
    QPage& page = AddPage(deeper);
    EXPECT_EQ(menu.FindFirstPage(), &page);
    // A link menu never stands for a page, even one it holds.
    EXPECT_EQ(link.FindFirstPage(), nullptr);
    // Added last, yet found first: a menu's own pages come before those of its sub-menus.
    QPage& own = AddPage(menu);
    EXPECT_EQ(menu.FindFirstPage(), &own);
    QCategory empty;
    EXPECT_EQ(empty.FindFirstPage(), nullptr);
    QCategory top;
    // A top menu gives no page either, although it holds one directly.
    top.SetSubKind(QMENU_TOP);
    AddPage(top);
    EXPECT_EQ(top.FindFirstPage(), nullptr);
}

TEST(Menu, ButtonStyles) {
    // The leading number is the menu level, followed by the tag, the ending for a menu on the
    // marked path and the images. Level 0 gets two styles with two and three images, level 1 a
    // single style with one image.
    SiteWithDefine s(
        "#名称(テスト);\n"
        "#スタイルメニューボタン(0,<img src=\"*\">,_on,a.gif,b.gif);\n"
        "#スタイルメニューボタン(1,<span>*</span>,_now,c.gif);\n"
        "#スタイルメニューボタン(0,<b>*</b>,_x,d.gif,e.gif,f.gif);\n");
    ASSERT_EQ(s.site.m_templateCache.GetDefineCount(), 1);
    QCategory& level0 = AddSubMenu(s.TopMenu());
    QCategory& level1 = AddSubMenu(level0);

    std::u16string out = u"unchanged";
    ASSERT_TRUE(level0.GetButtonTagTemplate(out));
    EXPECT_EQ(U8(out), "<img src=\"*\">");
    ASSERT_TRUE(level0.GetButtonImageName(out));
    EXPECT_EQ(U8(out), "a.gif");
    // The path mark makes the style's ending follow the complete image name, hence a.gif_on and
    // not a name changed in front of the extension.
    level0.m_nPathMark = 1;
    ASSERT_TRUE(level0.GetButtonImageName(out));
    EXPECT_EQ(U8(out), "a.gif_on");
    level0.m_nPathMark = 0;

    // Index 2 lies beyond the first style of the level; the next one of the
    // level that has a third image answers.
    level0.SetButtonStyle(2);
    EXPECT_EQ(level0.m_nButtonStyle, 2);
    ASSERT_TRUE(level0.GetButtonImageName(out));
    // The index starts again in each style and does not run on: 2 means the third image of the
    // second style, f.gif. Counting on from the first style's two images would give d.gif. The tag
    // comes from the same style as the image.
    EXPECT_EQ(U8(out), "f.gif");
    ASSERT_TRUE(level0.GetButtonTagTemplate(out));
    EXPECT_EQ(U8(out), "<b>*</b>");
    // Neither style of the level has a fourth image, so the setter falls back to 0 instead of
    // keeping an index that finds nothing; a negative index is treated alike.
    level0.SetButtonStyle(3);
    EXPECT_EQ(level0.m_nButtonStyle, 0);
    level0.SetButtonStyle(-1);
    EXPECT_EQ(level0.m_nButtonStyle, 0);

    ASSERT_TRUE(level1.GetButtonImageName(out));
    EXPECT_EQ(U8(out), "c.gif");
    level1.SetButtonStyle(1);
    EXPECT_EQ(level1.m_nButtonStyle, 0);
    // A stored index that no style of the level has finds no entry, a
    // negative one (from a damaged file) neither.
    for (const std::int32_t nStored : {1, -1}) {
        // Set directly, as a loaded value would be, to get past the setter's range check. The
        // lookups must then find nothing themselves and leave the text alone.
        level1.m_nButtonStyle = nStored;
        out = u"unchanged";
        EXPECT_FALSE(level1.GetButtonImageName(out));
        EXPECT_FALSE(level1.GetButtonTagTemplate(out));
        EXPECT_EQ(out, u"unchanged");
    }

    QCategory level2Menu;
    QCategory& level2 = AddSubMenu(level1);
    // The definition has no style for level 2, and the styles of the levels above are not used in
    // their place.
    EXPECT_FALSE(level2.GetButtonImageName(out));
    // Outside a site there is no entry and the index goes back to 0.
    level2Menu.m_nButtonStyle = 1;
    level2Menu.SetButtonStyle(0);
    EXPECT_EQ(level2Menu.m_nButtonStyle, 0);
    EXPECT_FALSE(level2Menu.GetButtonTagTemplate(out));
}

TEST(Menu, ButtonStylesNeedADefinition) {
    SiteWithDefine s("");  // an empty definition file is not cached
    QCategory& menu = AddSubMenu(s.TopMenu());
    std::u16string out;
    EXPECT_FALSE(menu.GetButtonImageName(out));
    // With no styles to check against, setting the index must still work and leave it at 0.
    menu.SetButtonStyle(0);
    EXPECT_EQ(menu.m_nButtonStyle, 0);
}

TEST(Menu, ChildrenByKind) {
    QCategory menu;
    QPage& page = AddPage(menu);
    QCategory& sub = AddSubMenu(menu);
    QPage& subPage = AddPage(sub);

    RecordingTree tree;
    std::vector<QTreeItem> items;
    menu.AddToTree(QTreeItem(), tree, items);
    // Pages first, then the sub-menus.
    EXPECT_EQ(tree.Objects(), (std::vector<const QNode*>{&menu, &page, &sub, &subPage}));
    EXPECT_EQ(menu.FindById(subPage.m_id), &subPage);

    // Clearing reaches the menu's pages and its sub-menus with their pages, unlike in a class,
    // where the class's own pages keep their marks.
    menu.m_nPathMark = page.m_nPathMark = sub.m_nPathMark = subPage.m_nPathMark = 1;
    menu.ClearPathMarks();
    EXPECT_EQ(menu.m_nPathMark + page.m_nPathMark + sub.m_nPathMark + subPage.m_nPathMark, 0);

    // A plug-in page added to a menu becomes a normal page.
    auto pPlug = std::make_unique<QPage>();
    pPlug->InitNewPlugin();
    EXPECT_EQ(menu.AddPage(std::move(pPlug)), 2);
    EXPECT_EQ(menu.m_pages.GetAt(1)->GetSubKind(), QPAGE_NORMAL);

    struct Case {
        const char* what;
        std::function<std::unique_ptr<QNode>()> make;
        bool asMenu;
    };
    const Case refused[] = {
        {"content as page", [] { return std::make_unique<QContent>(); }, false},
        {"menu as page", [] { return std::make_unique<QCategory>(); }, false},
        {"page as menu", [] { return std::make_unique<QPage>(); }, true},
        {"class as menu", [] { return std::make_unique<QClass>(); }, true},
    };
    for (const Case& tc : refused) {
        std::unique_ptr<QNode> p = tc.make();
        // The flag picks which of the two add methods gets the object. Both must return -1 and
        // leave the pointer filled, so the object is still the caller's.
        EXPECT_EQ(tc.asMenu ? menu.AddCategory(p) : menu.AddPage(p), -1) << tc.what;
        EXPECT_NE(p, nullptr) << tc.what;
    }
    EXPECT_EQ(menu.m_pages.GetCount(), 2);
    EXPECT_EQ(menu.m_subMenus.GetCount(), 1);

    std::unique_ptr<QCategory> removedMenu;
    std::unique_ptr<QPage> removedPage;
    QCategory stranger;
    EXPECT_EQ(menu.RemoveCategory(&stranger, removedMenu), -1);
    // The argument may be an object of another kind, so the search goes by identity and answers -1
    // when the list lacks it.
    EXPECT_EQ(menu.RemoveCategory(&page, removedMenu), -1);
    EXPECT_EQ(menu.RemovePage(&sub, removedPage), -1);
    EXPECT_EQ(menu.RemovePage(&subPage, removedPage), -1);  // held by the sub-menu
    // The result is the number of pages left: the plug-in page added above remains, hence 1.
    EXPECT_EQ(menu.RemovePage(&page, removedPage), 1);
    EXPECT_EQ(removedPage.get(), &page);
    EXPECT_EQ(menu.RemoveCategory(&sub, removedMenu), 0);
    EXPECT_EQ(removedMenu->m_pParent, nullptr);
    QContent content;
    // A menu holds only pages and sub-menus, so the general removal has no list to find a content
    // in and returns null.
    EXPECT_EQ(menu.RemoveChild(&content), nullptr);
}

TEST(Menu, MovesWrapAround) {
    QCategory menu;
    QCategory& a = AddSubMenu(menu);
    QCategory& b = AddSubMenu(menu);
    QCategory& c = AddSubMenu(menu);
    auto order = [&] {
        std::vector<const QCategory*> v;
        for (int i = 0; i < menu.m_subMenus.GetCount(); ++i) v.push_back(menu.m_subMenus.GetAt(i));
        return v;
    };
    // Moving the first item up takes it to the end and shifts the others forward: a, b, c becomes
    // b, c, a. Swapping the two ends would give c, b, a. The result is the item's new position,
    // and moving it down from there undoes the step.
    EXPECT_EQ(menu.m_subMenus.MoveUp(0), 2);
    EXPECT_EQ(order(), (std::vector<const QCategory*>{&b, &c, &a}));
    EXPECT_EQ(menu.m_subMenus.MoveDown(2), 0);
    EXPECT_EQ(order(), (std::vector<const QCategory*>{&a, &b, &c}));
    // Cleared so that the last check shows that a move stamps the moved menu, while its parent
    // pointer and identifier stay as they were.
    a.m_tModified = 0;
    EXPECT_EQ(menu.m_subMenus.MoveDown(0), 1);
    EXPECT_EQ(order(), (std::vector<const QCategory*>{&b, &a, &c}));
    EXPECT_EQ(a.m_pParent, &menu);
    EXPECT_EQ(a.m_parentId, menu.m_id);
    EXPECT_NE(a.m_tModified, 0);
}

TEST(Menu, AssignCopiesTheWholeMenu) {
    MenuFixture fx;
    fx.pMenu->m_pages.GetAt(0)->AddChild(std::make_unique<QContent>());
    QCategory copy;
    // The target starts with a page of its own, which must be gone after the copy: one page
    // remains, and it is the source's {500, 2}.
    AddPage(copy);
    copy.Assign(*fx.pMenu);
    EXPECT_EQ(copy.m_id, QObjectId(500, 1));
    EXPECT_EQ(copy.m_strFolder, u"goods");
    EXPECT_EQ(copy.m_nButtonStyle, 1);
    EXPECT_EQ(copy.m_strLinkUrl, u"http://x/");
    ASSERT_EQ(copy.m_pages.GetCount(), 1);
    EXPECT_EQ(copy.m_pages.GetAt(0)->m_id, QObjectId(500, 2));
    EXPECT_EQ(copy.m_pages.GetAt(0)->m_contents.GetCount(), 1);
    ASSERT_EQ(copy.m_subMenus.GetCount(), 1);
    EXPECT_EQ(copy.m_subMenus.GetAt(0)->m_linkId, QObjectId(400, 3));

    // As the copy keeps the source's identifiers, this call gives new ones and ties the children
    // to their holders inside the copy, which the checks below follow level by level.
    copy.AssignNewIds();
    std::vector<const QNode*> objects;
    Collect(copy, objects);
    ASSERT_EQ(objects.size(), 4u);
    for (std::size_t i = 1; i < objects.size(); ++i) {
        EXPECT_EQ(objects[i]->m_parentId, objects[i]->m_pParent->m_id) << i;
        // None of the fixture's fixed identifiers, time 500 with serials 1 to 3, may remain below
        // the copied menu.
        EXPECT_NE(objects[i]->m_id.m_nTime == 500 && objects[i]->m_id.m_nSerial < 4, true) << i;
    }
    EXPECT_EQ(objects[1]->m_pParent, &copy);
    EXPECT_EQ(objects[2]->m_pParent, objects[1]);  // the content names its page
    EXPECT_EQ(objects[3]->m_pParent, &copy);

    // Copying a menu from one of its own sub-menus is safe.
    QCategory& parent = *fx.pMenu;
    // The source belongs to the target here, so it must be read or kept alive before the target's
    // old sub-menus are destroyed. The menu then takes over the sub-menu's identifier and folder
    // and has no sub-menus left.
    parent.Assign(*parent.m_subMenus.GetAt(0));
    EXPECT_EQ(parent.m_id, QObjectId(500, 3));
    EXPECT_EQ(parent.m_subMenus.GetCount(), 0);
    EXPECT_EQ(parent.m_strFolder, u"sub");

    QChildList<QCategory> src, dst;
    src.Add(nullptr, std::make_unique<QCategory>());
    // The copy function returns the target list itself, and the copied menu keeps its identifier
    // just as a copied class does.
    EXPECT_EQ(&CopyCategoriesFrom(dst, src), &dst);
    EXPECT_EQ(dst.GetAt(0)->m_id, src.GetAt(0)->m_id);
}
