/*
 * Exercises QNode through small concrete kinds from TestNodes.h: defaults and reset, time-stamping
 * setters, access to fields by bit mask, copying, the binary record, and the tree display. Record
 * tests build the expected bytes by hand, load them through a QArchive, store the object again and
 * compare the buffers, so a change of layout shows up at once. Failure tests feed wrong versions,
 * wrong kinds, cut records and archives open in the wrong direction, and check both the returned
 * result and the archive's own failure state. New identifiers draw on a shared serial counter and
 * the clock, so time checks allow for a passing second.
 */
#include "TestNodes.h"

#include <gtest/gtest.h>

#include <ctime>
#include <deque>
#include <functional>

using namespace zelk;
using namespace zelk::test;

namespace {

// A tree control that records what it is told.
class RecordingTree : public QTreeSink {
public:
    // One recorded insertion. The address of the Item is what the tree hands back as its handle,
    // so a child's parent field can be compared with the address of an earlier Item.
    struct Item {
        void* parent;
        std::u16string text;
        int image, selectedImage;
        void* data;
    };
    QTreeItem InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                         void* pData) override {
        // The text arrives as a view and is copied into the record, because the caller's string
        // need not outlive the call. A deque leaves references to its elements valid on push_back,
        // so the handles given out earlier still point at their Items.
        m_items.push_back({parent.GetHandle(), std::u16string(text), nImage, nSelectedImage, pData});
        return QTreeItem(&m_items.back());
    }
    void Expand(QTreeItem item) override { m_expanded.push_back(item.GetHandle()); }

    std::deque<Item> m_items;  // stable addresses serve as handles
    std::vector<void*> m_expanded;
};

// A node of a code that is none of the nine kinds, whose property hooks
// must therefore never be called through the generic accessors.
class UnknownKindNode : public QNode {
public:
    UnknownKindNode() { m_nKind = 0x2; }
    // The large return value makes a wrong call visible: SetFieldText returns the number of fields
    // it set, so a hook counted by mistake could not pass for the expected 1.
    int SetProperty(std::uint32_t, std::u16string_view) override { return 100; }
    bool GetProperty(std::uint32_t, std::u16string& out) const override {
        out = u"called";
        return true;
    }
};

// The record of the first fixture, version 10000, with every field set.
Bytes FullLeafRecord(std::uint32_t version) {
    // A version other than 10000 ends after the common part, which is how the tests get records
    // without an attribute list, both for the old version 1000 and for versions that must be
    // rejected.
    RecordFields f;
    f.kind = QK_CONTENT;
    f.version = version;
    f.time = 0x11223344;
    f.serial = 5;
    f.parentTime = 7;
    f.parentSerial = 8;
    f.flags = 0x08000301;
    f.modified = 0x5F5E1000;
    f.name = u"名前";
    f.title = u"T";
    f.body = u"";
    f.tags = u"a,b";
    Bytes b = CommonPart(f, false);
    // The attribute list is a count followed by the entries, each a number, two strings and a
    // second number. The two entries here are {1, "x", "", -1} and {0, "", "y", 2}; 0xFFFFFFFF is
    // read back as -1, and each text is empty once, so a swap of the two strings would be noticed.
    if (version == 10000) {
        Le32(b, 2);
        Le32(b, 1);
        Str(b, u"x");
        Str(b, u"");
        Le32(b, 0xFFFFFFFF);
        Le32(b, 0);
        Str(b, u"");
        Str(b, u"y");
        Le32(b, 2);
    }
    return b;
}

}  // namespace

// The clock is read before and after construction, and the modification time must fall between the
// two readings. This keeps the check exact without fixing the time.
TEST(Node, InitGivesTheDefaults) {
    const std::time_t before = std::time(nullptr);
    QNode node;
    EXPECT_EQ(node.m_nKind, 0);
    EXPECT_EQ(node.m_nVersion, QNODE_VERSION_CURRENT);
    EXPECT_EQ(node.m_dwFlags, 0x08000000u);
    EXPECT_TRUE(node.IsEnabled());
    EXPECT_TRUE(node.m_parentId.IsNull());
    EXPECT_FALSE(node.m_id.IsNull());
    EXPECT_EQ(node.m_pParent, nullptr);
    EXPECT_EQ(node.m_nPathMark, 0);
    EXPECT_GE(node.m_tModified, before);
    EXPECT_LE(node.m_tModified, std::time(nullptr));

    // Objects made in the same second differ by their serial.
    QNode other;
    // The second object may be made just after the clock moves on, so its time may be one second
    // later. The serials must differ in either case.
    EXPECT_LE(other.m_id.m_nTime - node.m_id.m_nTime, 1);
    EXPECT_NE(other.m_id.m_nSerial, node.m_id.m_nSerial);

    // Reset goes through the most derived Init and gives a new identifier.
    TestMenu menu;
    // The fields are filled first so that the reset has something to clear. m_strExtra belongs to
    // the derived menu, so finding it empty afterwards shows that the derived Init ran as well as
    // the base one.
    menu.m_strExtra = u"x";
    menu.SetName(u"n");
    menu.m_attributes.push_back({});
    menu.m_nPathMark = 1;
    const QObjectId oldId = menu.m_id;
    menu.Reset();
    EXPECT_EQ(menu.m_nKind, QK_MENU);
    EXPECT_NE(menu.m_id, oldId);
    EXPECT_TRUE(menu.m_strExtra.empty());
    EXPECT_TRUE(menu.m_strName.empty());
    EXPECT_TRUE(menu.m_attributes.empty());
    EXPECT_EQ(menu.m_nPathMark, 0);
}

TEST(Node, SettersStamp) {
    TestMenu parent;
    TestLeaf leaf;
    // The steps run in this order on one leaf, and the checks after the loop read their
    // accumulated result, so a step must not undo an earlier one.
    struct Step {
        const char* what;
        std::function<void()> run;
    } steps[] = {
        {"SetName", [&] { leaf.SetName(u"a"); }},
        {"SetTitle", [&] { leaf.SetTitle(u"b"); }},
        {"SetBody", [&] { leaf.SetBody(u"c"); }},
        {"SetEnabled", [&] { leaf.SetEnabled(false); }},
        {"SetParent", [&] { leaf.SetParent(&parent); }},
        {"SetFieldText", [&] { leaf.SetFieldText(QP_TAGS, u"t"); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Setting the time to 1 before each step means that a setter which forgets to stamp leaves
        // 1 behind and fails. The second subtracted in the check allows for the clock moving on
        // between the stamp and the comparison.
        leaf.m_tModified = 1;
        s.run();
        EXPECT_GE(leaf.m_tModified, std::time(nullptr) - 1);
    }
    EXPECT_EQ(leaf.GetName(), u"a");
    EXPECT_EQ(leaf.GetTitle(), u"b");
    EXPECT_EQ(leaf.GetBody(), u"c");
    EXPECT_EQ(leaf.GetTags(), u"t");
    EXPECT_FALSE(leaf.IsEnabled());
    // The enabled bit 0x08000000 is the sole flag set by default, so disabling the leaf leaves 0.
    EXPECT_EQ(leaf.m_dwFlags, 0u);
    EXPECT_EQ(leaf.m_pParent, &parent);
    EXPECT_EQ(leaf.GetParentId(), parent.GetId());
    leaf.SetParent(nullptr);
    EXPECT_TRUE(leaf.GetParentId().IsNull());

    leaf.m_dwFlags = 0x08001234;
    // The sub-kind is the low byte of the flags. 0x108 is cut to 0x08, which replaces 0x34 in
    // 0x08001234 and gives 0x08001208; the bits above the low byte, including the enabled bit,
    // stay as they were.
    leaf.SetSubKind(0x108);
    EXPECT_EQ(leaf.m_dwFlags, 0x08001208u);
    EXPECT_EQ(leaf.GetSubKind(), 0x08u);
}

TEST(Node, FieldTextGoesToTheCommonFieldsThenToTheKind) {
    TestMenu menu;
    // The code is a mask, so one call can write the same text into several fields; the result is
    // the number of fields written. In the next call name and body count 2 and the menu's own
    // field makes 3, while a bit that nobody claims gives 0.
    EXPECT_EQ(menu.SetFieldText(QP_NAME | QP_TITLE, u"両方"), 2);
    EXPECT_EQ(menu.m_strName, u"両方");
    EXPECT_EQ(menu.m_strTitle, u"両方");
    EXPECT_EQ(menu.SetFieldText(QP_NAME | QP_BODY | TestMenu::kExtraCode, u"三つ"), 3);
    EXPECT_EQ(menu.m_strExtra, u"三つ");
    EXPECT_EQ(menu.SetFieldText(0x40000000, u"x"), 0);

    menu.m_strName = u"name";
    menu.m_strTitle = u"title";
    std::u16string out;
    // Reading can return just one text, so the order of the fields decides: name comes before
    // title, and title before tags. The kind's own hook is asked for a code that the common fields
    // do not cover.
    ASSERT_TRUE(menu.GetFieldText(QP_NAME | QP_TITLE, out));
    EXPECT_EQ(out, u"name");
    ASSERT_TRUE(menu.GetFieldText(QP_TITLE | QP_TAGS, out));
    EXPECT_EQ(out, u"title");
    ASSERT_TRUE(menu.GetFieldText(TestMenu::kExtraCode, out));
    EXPECT_EQ(out, u"三つ");
    EXPECT_FALSE(menu.GetFieldText(0x40000000, out));

    // An object of another kind gets no call of its property hooks.
    UnknownKindNode odd;
    // The name bit is handled by the common fields and counts 1; the other bit would have to go to
    // the hook of the kind and is dropped. Reading such a code fails and leaves the output string
    // untouched.
    EXPECT_EQ(odd.SetFieldText(QP_NAME | 0x100, u"n"), 1);
    out = u"before";
    EXPECT_FALSE(odd.GetFieldText(0x100, out));
    EXPECT_EQ(out, u"before");
}

TEST(Node, CopyCommonFieldsCopiesIdentityAndAttributes) {
    TestMenu parent;
    TestLeaf source;
    source.SetParent(&parent);
    source.m_dwFlags = 0x08000004;
    // The fields are set directly here because the setters would stamp the modification time over
    // the fixed value 12345.
    source.m_tModified = 12345;
    source.m_strName = u"n";
    source.m_strTitle = u"t";
    source.m_strBody = u"b";
    source.m_strTags = u"g";
    source.m_nPathMark = 1;
    source.m_nVersion = QNODE_VERSION_OLD;
    source.m_attributes = {{1, u"a", u"b", 2}, {3, u"c", u"d", 4}};

    TestLeaf copy;
    // The old entry must disappear: the attribute list is replaced, not appended to.
    copy.m_attributes = {{9, u"old", u"", 9}};
    copy.CopyCommonFields(source);
    // A copy shares its source's identifier and points to the same parent. Code that needs an
    // independent object has to renew the identifier afterwards.
    EXPECT_EQ(copy.m_id, source.m_id);
    EXPECT_EQ(copy.m_parentId, parent.m_id);
    EXPECT_EQ(copy.m_pParent, &parent);
    EXPECT_EQ(copy.m_tModified, 12345);
    EXPECT_EQ(copy.m_dwFlags, 0x08000004u);
    EXPECT_EQ(copy.m_nVersion, QNODE_VERSION_OLD);
    EXPECT_EQ(copy.m_nPathMark, 1);
    EXPECT_EQ(copy.m_strBody, u"b");
    EXPECT_EQ(copy.m_strTags, u"g");
    EXPECT_EQ(copy.m_attributes, source.m_attributes);
}

TEST(Node, RecordOfTheCurrentVersionByteForByte) {
    const Bytes fixture = FullLeafRecord(10000);
    QArchive in(fixture);
    TestLeaf leaf;
    ASSERT_TRUE(leaf.Load(in));
    EXPECT_FALSE(in.Failed());
    // No bytes left means that the record was consumed exactly. A reader that stopped early would
    // leave the archive out of step for whatever follows the node.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(leaf.m_nKind, QK_CONTENT);
    EXPECT_EQ(leaf.m_nVersion, 10000);
    EXPECT_EQ(leaf.m_id, QObjectId(0x11223344, 5));
    EXPECT_EQ(leaf.m_parentId, QObjectId(7, 8));
    EXPECT_EQ(leaf.m_dwFlags, 0x08000301u);
    EXPECT_EQ(leaf.m_tModified, 0x5F5E1000);
    EXPECT_EQ(leaf.m_strName, u"名前");
    EXPECT_EQ(leaf.m_strTitle, u"T");
    EXPECT_EQ(leaf.m_strBody, u"");
    EXPECT_EQ(leaf.m_strTags, u"a,b");
    const std::vector<QNodeAttribute> attributes = {{1, u"x", u"", -1}, {0, u"", u"y", 2}};
    EXPECT_EQ(leaf.m_attributes, attributes);

    QArchive out;
    ASSERT_TRUE(leaf.Store(out));
    // Storing the loaded object must reproduce the fixture. This also covers what the field checks
    // cannot show, such as the order of the fields and the width of the numbers.
    EXPECT_EQ(out.GetBuffer(), fixture);
}

TEST(Node, OldVersionHasNoAttributesAndIsWrittenBackAsCurrent) {
    QArchive in(FullLeafRecord(1000));
    TestLeaf leaf;
    // An old record carries no attribute list, so loading it leaves the list already in the object
    // alone instead of clearing it.
    leaf.m_attributes = {{5, u"kept", u"", 6}};
    ASSERT_TRUE(leaf.Load(in));
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(leaf.m_nVersion, QNODE_VERSION_OLD);
    ASSERT_EQ(leaf.m_attributes.size(), 1u);
    EXPECT_EQ(leaf.m_attributes[0].m_strText1, u"kept");

    // Without this the kept attribute would be written too, and the expected record with its zero
    // count would not match.
    leaf.m_attributes.clear();
    QArchive out;
    ASSERT_TRUE(leaf.Store(out));
    EXPECT_EQ(leaf.m_nVersion, QNODE_VERSION_CURRENT);
    Bytes expected = FullLeafRecord(1000);
    // Version 1000 is 0x03E8, stored as E8 03 00 00 from offset 4. Changing the two low bytes to
    // 10 27 turns it into 10000; the upper two are zero in both.
    expected[4] = 0x10;  // 10000 = 0x2710
    expected[5] = 0x27;
    Le32(expected, 0);  // the empty attribute list
    EXPECT_EQ(out.GetBuffer(), expected);
}

TEST(Node, OtherVersionsAreRejectedAfterEightBytes) {
    for (std::uint32_t version : {999u, 10001u, 0u}) {
        SCOPED_TRACE(version);
        QArchive in(FullLeafRecord(version));
        TestLeaf leaf;
        EXPECT_FALSE(leaf.Load(in));
        // Eight bytes are the kind and the version. The reader stops there, so the object keeps
        // its kind but already holds the rejected version number.
        EXPECT_EQ(in.GetPosition(), 8u);
        EXPECT_TRUE(in.Failed());
        EXPECT_FALSE(in.GetErrorText().empty());
        EXPECT_EQ(leaf.m_nKind, QK_CONTENT);
        EXPECT_EQ(leaf.m_nVersion, static_cast<std::int32_t>(version));
    }
}

TEST(Node, RecordOfAnotherKindIsRefused) {
    Bytes fixture = FullLeafRecord(10000);
    // Kinds are stored with the low byte first, so byte 1 holds bits 8 to 15 of the kind. The
    // refusal must also leave the object's own identifier in place.
    fixture[1] = 0x02;  // QK_PAGE in place of QK_CONTENT
    QArchive in(fixture);
    TestLeaf leaf;
    const QObjectId id = leaf.m_id;
    EXPECT_FALSE(leaf.Load(in));
    EXPECT_TRUE(in.Failed());
    EXPECT_FALSE(in.GetErrorText().empty());
    EXPECT_EQ(leaf.m_nKind, QK_CONTENT);
    EXPECT_EQ(leaf.m_id, id);
}

TEST(Node, PlainNodeWritesTheCommonPartAndReportsFailure) {
    QNode node;
    node.m_strName = u"n";
    QArchive out;
    // The false result comes from the plain node itself, not from the archive, which stays usable
    // and holds the complete common part. A caller has to look at both to tell the two cases
    // apart.
    EXPECT_FALSE(node.Store(out));
    EXPECT_FALSE(out.Failed());
    RecordFields f;
    f.kind = 0;
    // The identifier and the time were generated when the node was made, so the expected record
    // takes them from the node.
    f.time = static_cast<std::uint32_t>(node.m_id.m_nTime);
    f.serial = static_cast<std::uint32_t>(node.m_id.m_nSerial);
    f.modified = static_cast<std::uint32_t>(node.m_tModified);
    f.name = u"n";
    EXPECT_EQ(out.GetBuffer(), CommonPart(f));

    // Read back into a plain node: the common part is read, the result false.
    QArchive in(out.TakeBuffer());
    QNode back;
    EXPECT_FALSE(back.Load(in));
    EXPECT_EQ(back.m_strName, u"n");
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST(Node, WrongDirectionTransfersNothing) {
    TestLeaf leaf;
    // An archive is open either for loading or for storing. Each operation gets the wrong kind
    // here and must return false before moving the position or writing a byte.
    QArchive loading(FullLeafRecord(10000));
    EXPECT_FALSE(leaf.Store(loading));
    EXPECT_EQ(loading.GetPosition(), 0u);
    QArchive storing;
    EXPECT_FALSE(leaf.Load(storing));
    EXPECT_TRUE(storing.GetBuffer().empty());
}

// The record keeps 32 bits of the time: the low half is written, and read
// back as unsigned so that times after 2038 survive.
TEST(Node, ModificationTimeOutside32Bits) {
    // One time to store, the 32 bits expected in the record, and the time expected after loading.
    // The last two cases do not come back as they went in: -1, for example, is written as FF FF FF
    // FF and read as 4294967295.
    struct Case {
        std::int64_t time;
        std::uint32_t stored;
        std::int64_t readBack;
    } cases[] = {
        {0x5F5E1000, 0x5F5E1000, 0x5F5E1000},
        {0x80000000LL, 0x80000000u, 0x80000000LL},          // 2038-01-19 and later
        {0xFFFFFFFFLL, 0xFFFFFFFFu, 0xFFFFFFFFLL},          // 2106
        {0x123456789LL, 0x23456789u, 0x23456789LL},         // beyond 32 bits: low half
        {-1, 0xFFFFFFFFu, 0xFFFFFFFFLL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        TestLeaf leaf;
        leaf.m_tModified = c.time;
        QArchive out;
        ASSERT_TRUE(leaf.Store(out));
        const Bytes& b = out.GetBuffer();
        // The modification time starts at offset 28, after seven 32-bit values: kind, version, the
        // identifier's time and serial, the parent's time and serial, and the flags. The top byte
        // is widened to unsigned before the shift, because a value of 0x80 or more shifted by 24
        // would not fit a signed int. The bytes are read before TakeBuffer hands the buffer over.
        const std::uint32_t stored = b[28] | (b[29] << 8) | (b[30] << 16) | (std::uint32_t(b[31]) << 24);
        EXPECT_EQ(stored, c.stored);
        QArchive in(out.TakeBuffer());
        TestLeaf back;
        ASSERT_TRUE(back.Load(in));
        EXPECT_EQ(back.m_tModified, c.readBack);
    }
}

TEST(Node, TruncatedRecordFailsAtEveryCut) {
    const Bytes fixture = FullLeafRecord(10000);
    // Each length from 0 up to one byte short of the whole is tried, so the cuts fall inside
    // numbers, string lengths and string contents alike.
    for (std::size_t cut = 0; cut < fixture.size(); ++cut) {
        SCOPED_TRACE(cut);
        QArchive in(Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut)));
        TestLeaf leaf;
        EXPECT_FALSE(leaf.Load(in));
        EXPECT_TRUE(in.Failed());
        EXPECT_FALSE(in.GetErrorText().empty());
    }
}

TEST(Node, HugeAttributeCountFails) {
    RecordFields f;
    Bytes b = CommonPart(f, false);
    // The count promises 2147483647 attributes, but just four more bytes follow. Loading must fail
    // at the end of the data and leave no partly read entries behind.
    Le32(b, 0x7FFFFFFF);
    Le32(b, 1);
    QArchive in(b);
    TestLeaf leaf;
    EXPECT_FALSE(leaf.Load(in));
    EXPECT_TRUE(in.Failed());
    EXPECT_TRUE(leaf.m_attributes.empty());
}

TEST(Node, ShowsItselfInTheTree) {
    TestMenu root;
    root.m_strName = u"root";
    auto a = std::make_unique<TestMenu>();
    a->m_strName = u"A";
    auto a1 = std::make_unique<TestMenu>();
    a1->m_strName = u"A1";
    a1->SetEnabled(false);
    // The raw pointers are taken before the objects are moved into their holders, since the
    // unique_ptr is empty after that. The menus stay owned by the tree under root, so the pointers
    // hold for the whole test.
    TestMenu* pA1 = a1.get();
    a->m_children.Add(a.get(), std::move(a1));
    TestMenu* pA = a.get();
    root.m_children.Add(&root, std::move(a));
    auto b = std::make_unique<TestMenu>();
    b->m_strName = u"B";
    TestMenu* pB = b.get();
    root.m_children.Add(&root, std::move(b));

    RecordingTree tree;
    std::vector<QTreeItem> items;
    ASSERT_TRUE(root.AddToTree(QTreeItem(), tree, items));
    ASSERT_EQ(tree.m_items.size(), 4u);
    ASSERT_EQ(items.size(), 4u);
    // Nodes are inserted in pre-order: root, A, A1, then B. Each holder must come before its
    // children, because their insertion needs its handle as parent. The items list collects the
    // handles in the same order.
    const void* expectedData[] = {&root, pA, pA1, pB};
    const char16_t* expectedText[] = {u"root", u"A", u"A1", u"B"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tree.m_items[i].data, expectedData[i]);
        EXPECT_EQ(tree.m_items[i].text, expectedText[i]);
        EXPECT_EQ(items[i].GetHandle(), &tree.m_items[i]);
    }
    EXPECT_EQ(tree.m_items[0].parent, nullptr);
    EXPECT_EQ(tree.m_items[1].parent, &tree.m_items[0]);
    EXPECT_EQ(tree.m_items[2].parent, &tree.m_items[1]);
    EXPECT_EQ(tree.m_items[3].parent, &tree.m_items[0]);
    EXPECT_EQ(tree.m_items[0].image, 8);
    EXPECT_EQ(tree.m_items[0].selectedImage, 7);
    EXPECT_EQ(tree.m_items[2].image, 9);  // disabled: its disabled icon both times
    EXPECT_EQ(tree.m_items[2].selectedImage, 9);

    // The search starts with the node itself and goes down through the children; A1 is two levels
    // below root. A node without children can find just itself, and removing a child from it gives
    // null.
    EXPECT_EQ(root.FindById(pA1->m_id), pA1);
    EXPECT_EQ(root.FindById(root.m_id), &root);
    EXPECT_EQ(root.FindById(QObjectId(1, 2)), nullptr);

    QNode plain;
    EXPECT_EQ(plain.FindById(plain.m_id), &plain);
    EXPECT_EQ(plain.FindById(root.m_id), nullptr);
    EXPECT_EQ(plain.RemoveChild(pA), nullptr);
}

TEST(Node, RemoveChildDetachesOnlyThatVeryObject) {
    TestMenu root;
    auto a = std::make_unique<TestMenu>();
    TestMenu* pA = a.get();
    root.m_children.Add(&root, std::move(a));

    // Another object with the same identifier is not the child.
    TestMenu twin;
    // The twin shares the identifier on purpose: removal compares addresses, so an equal copy
    // cannot take the real child out of the list.
    twin.m_id = pA->m_id;
    EXPECT_EQ(root.RemoveChild(&twin), nullptr);
    EXPECT_EQ(root.RemoveChild(nullptr), nullptr);
    EXPECT_EQ(root.m_children.GetCount(), 1);

    // Ownership passes back to the caller, and the removed object loses both its parent pointer
    // and its parent identifier, so it no longer refers to its former holder.
    std::unique_ptr<QNode> removed = root.RemoveChild(pA);
    ASSERT_EQ(removed.get(), pA);
    EXPECT_EQ(root.m_children.GetCount(), 0);
    EXPECT_EQ(removed->m_pParent, nullptr);
    EXPECT_TRUE(removed->m_parentId.IsNull());
}
