/*
 * Exercises QChildList, a list that owns nodes through unique_ptr and makes the given owner the
 * parent of what it adds, inserts or loads. The first tests change lists in memory and check
 * order, parents, modification times and the result codes for bad indexes. The later ones send
 * lists and whole trees through QArchive: hand-built bytes fix the record layout, BuildTree
 * supplies a sample tree, and ExpectSameTree compares it with what was read back. Damaged, cut-off
 * and too deeply nested bytes then show how a failed load reports itself and what it leaves in the
 * list.
 */
#include "TestNodes.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace zelk;
using namespace zelk::test;

namespace {

// Returns a node that no list holds yet; the caller owns it until Add or InsertAt takes it over.
std::unique_ptr<TestMenu> Menu(std::u16string_view name) {
    auto p = std::make_unique<TestMenu>();
    p->m_strName = name;
    return p;
}

// Copies the names in list order, so one comparison checks the count and the order together. The
// result stays valid after the list changes.
template <class T>
std::vector<std::u16string> Names(const QChildList<T>& list) {
    std::vector<std::u16string> out;
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i)->m_strName);
    return out;
}

using Names_t = std::vector<std::u16string>;

// A root holding A (with A1 and A2) and B, with members and attributes set.
void BuildTree(TestMenu& root) {
    root.m_strName = u"root";
    auto a = Menu(u"A");
    a->m_strExtra = u"extra of A";
    a->m_strTags = u"x,y";
    auto a1 = Menu(u"A1");
    a1->m_attributes = {{1, u"t1", u"t2", 2}};
    // A disabled node differs from the enabled state, so the deep copy test can tell whether this
    // state is carried along.
    a1->SetEnabled(false);
    // Filling A before it is moved into the root is fine: moving the unique_ptr leaves the node at
    // its address, so the parent pointer taken from a.get() stays valid.
    a->m_children.Add(a.get(), std::move(a1));
    a->m_children.Add(a.get(), Menu(u"A2"));
    root.m_children.Add(&root, std::move(a));
    root.m_children.Add(&root, Menu(u"B"));
}

// Compares two trees field by field, and checks that every loaded child
// names its holder as parent.
void ExpectSameTree(const TestMenu& expected, const TestMenu& actual) {
    // The traces pile up with the recursion, so a failure in A1 also reports A and root. Each
    // char16_t is narrowed to char, which stays readable for the ASCII names used in these trees.
    SCOPED_TRACE(std::string(expected.m_strName.begin(), expected.m_strName.end()));
    EXPECT_EQ(actual.m_id, expected.m_id);
    EXPECT_EQ(actual.m_strName, expected.m_strName);
    EXPECT_EQ(actual.m_strTitle, expected.m_strTitle);
    EXPECT_EQ(actual.m_strTags, expected.m_strTags);
    EXPECT_EQ(actual.m_strExtra, expected.m_strExtra);
    EXPECT_EQ(actual.m_dwFlags, expected.m_dwFlags);
    EXPECT_EQ(actual.m_attributes, expected.m_attributes);
    // The loop indexes both lists with the same i, so a difference in count has to end this call
    // before a null child is dereferenced. The assertion leaves only the current level; the
    // callers go on.
    ASSERT_EQ(actual.m_children.GetCount(), expected.m_children.GetCount());
    for (int i = 0; i < actual.m_children.GetCount(); ++i) {
        const TestMenu* child = actual.m_children.GetAt(i);
        // Parents are checked against the loaded holder, not against the expected tree, whose
        // pointers name other objects. The modification time is left out of the comparison because
        // loading stamps the children.
        EXPECT_EQ(child->m_pParent, &actual);
        EXPECT_EQ(child->m_parentId, actual.m_id);
        ExpectSameTree(*expected.m_children.GetAt(i), *child);
    }
}

Bytes StoredTree(TestMenu& root) {
    QArchive out;
    // EXPECT is used because an ASSERT returns without a value and does not compile in a function
    // that returns Bytes.
    EXPECT_TRUE(root.Store(out));
    return out.TakeBuffer();
}

// A chain of depth menu records, each holding the next.
Bytes NestedRecords(int depth) {
    Bytes b;
    // Every head but the last announces one child, and the next head is that child. A depth of 3
    // gives the child counts 1, 1, 0; a depth of 0 gives no bytes.
    for (int i = 0; i < depth; ++i) Append(b, MenuHead(u"m", u"", i + 1 < depth ? 1 : 0));
    return b;
}

}  // namespace

TEST(ChildList, IndexAccessAndSearch) {
    TestMenu owner;
    QChildList<TestMenu> list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
    // Add returns the count after the call, not the index of the new child, which is why the
    // ignored null below still yields 2.
    EXPECT_EQ(list.Add(&owner, Menu(u"A")), 1);
    EXPECT_EQ(list.Add(&owner, Menu(u"B")), 2);
    EXPECT_EQ(list.Add(&owner, std::unique_ptr<TestMenu>()), 2);  // null is ignored
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(2), nullptr);
    EXPECT_EQ(list.GetAt(1)->m_strName, u"B");
    EXPECT_EQ(list.GetAt(1)->m_pParent, &owner);
    EXPECT_EQ(list.GetAt(1)->m_parentId, owner.m_id);
    EXPECT_EQ(list.FindById(list.GetAt(1)->m_id), 1);
    EXPECT_EQ(list.FindById(QObjectId(1, 2)), -1);

    // IsAt compares addresses, while FindById compares identifiers. A twin with a copied
    // identifier separates the two: FindById finds index 0, IsAt denies it.
    TestMenu twin;
    twin.m_id = list.GetAt(0)->m_id;
    EXPECT_EQ(list.FindById(twin.m_id), 0);
    EXPECT_EQ(list.IsAt(0, &twin), 0);  // same identifier, another object
    EXPECT_EQ(list.IsAt(0, list.GetAt(0)), 1);
    EXPECT_EQ(list.IsAt(1, list.GetAt(0)), 0);
    EXPECT_EQ(list.IsAt(2, list.GetAt(0)), 0);
    EXPECT_EQ(list.IsAt(0, nullptr), 0);
    // IsAt has three results: 1 for the same object, 0 for another object, null or an index past
    // the end, and -1 for a negative index.
    EXPECT_EQ(list.IsAt(-1, list.GetAt(0)), -1);

    // A list of the base class takes objects of any kind.
    QChildList<QNode> box;
    EXPECT_EQ(box.Add(&owner, std::make_unique<TestLeaf>()), 1);
    EXPECT_EQ(box.Add(&owner, Menu(u"m")), 2);
}

TEST(ChildList, InsertAtBounds) {
    TestMenu owner, other;
    QChildList<TestMenu> list;
    list.Add(&owner, Menu(u"A"));
    list.Add(&owner, Menu(u"B"));

    auto c = Menu(u"C");
    c->SetParent(&other);
    // An old time serves as a marker: if the refused insertions below stamped the child, the value
    // would no longer be 1.
    c->m_tModified = 1;
    // Past the count: nothing happens, the child stays with the caller as it was.
    EXPECT_EQ(list.InsertAt(3, std::move(c), &owner), 2);
    // std::move is only a cast here. InsertAt empties the pointer when it accepts the child, so
    // after a refusal the caller still owns it and can try again.
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_pParent, &other);
    EXPECT_EQ(c->m_tModified, 1);
    // A negative index is reported as -1, whereas an index past the count returns the unchanged
    // count.
    EXPECT_EQ(list.InsertAt(-1, std::move(c), &owner), -1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Names(list), (Names_t{u"A", u"B"}));

    // At the count: appended.
    EXPECT_EQ(list.InsertAt(2, std::move(c), &owner), 3);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(Names(list), (Names_t{u"A", u"B", u"C"}));
    EXPECT_EQ(list.GetAt(2)->m_pParent, &owner);
    // The clock may tick over to the next second between the insertion and this check, hence the
    // allowance of one second.
    EXPECT_GE(list.GetAt(2)->m_tModified, std::time(nullptr) - 1);

    EXPECT_EQ(list.InsertAt(0, Menu(u"Z"), &owner), 4);
    // The index counts in the list as it is before the call: in Z, A, B, C, index 2 is B, so M
    // goes in front of B.
    EXPECT_EQ(list.InsertAt(2, Menu(u"M"), &owner), 5);
    EXPECT_EQ(Names(list), (Names_t{u"Z", u"A", u"M", u"B", u"C"}));
}

TEST(ChildList, RemoveAtDetachesWithoutDeleting) {
    TestMenu owner;
    QChildList<TestMenu> list;
    list.Add(&owner, Menu(u"A"));
    list.Add(&owner, Menu(u"B"));
    std::unique_ptr<TestMenu> removed;
    EXPECT_EQ(list.RemoveAt(-1, removed), -1);
    // An index equal to the count returns the unchanged count and leaves the output pointer null,
    // so a caller can tell a removal only by the smaller count or the filled pointer.
    EXPECT_EQ(list.RemoveAt(2, removed), 2);
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(list.GetCount(), 2);

    TestMenu* pA = list.GetAt(0);
    pA->m_tModified = 1;
    EXPECT_EQ(list.RemoveAt(0, removed), 1);
    // Comparing with the address taken beforehand shows that the same object is handed over, not a
    // copy.
    ASSERT_EQ(removed.get(), pA);
    EXPECT_EQ(removed->m_pParent, nullptr);
    EXPECT_TRUE(removed->m_parentId.IsNull());
    EXPECT_GT(removed->m_tModified, 1);
    EXPECT_EQ(Names(list), (Names_t{u"B"}));

    // Detach by object: only the held object itself.
    TestMenu* pB = list.GetAt(0);
    // A has already left the list, so it is not found: this form returns -1, and the form below
    // that returns the pointer gives null.
    EXPECT_EQ(list.Detach(removed.get(), removed), -1);
    EXPECT_EQ(list.Detach(nullptr), nullptr);
    std::unique_ptr<TestMenu> b = list.Detach(pB);
    EXPECT_EQ(b.get(), pB);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(ChildList, MoveUpAndDownWrapAround) {
    // The result is the child's new index, or -1 for a bad one. Wrapping rotates instead of
    // swapping the ends: moving A up from index 0 gives B, C, A and 2, where a swap would give C,
    // B, A.
    struct Case {
        const char* what;
        bool up;
        int index;
        int result;
        Names_t order;
    } cases[] = {
        {"up first", true, 0, 2, {u"B", u"C", u"A"}},
        {"up middle", true, 1, 0, {u"B", u"A", u"C"}},
        {"up last", true, 2, 1, {u"A", u"C", u"B"}},
        {"down first", false, 0, 1, {u"B", u"A", u"C"}},
        {"down middle", false, 1, 2, {u"A", u"C", u"B"}},
        {"down last", false, 2, 0, {u"C", u"A", u"B"}},
        {"up negative", true, -1, -1, {u"A", u"B", u"C"}},
        {"down past end", false, 3, -1, {u"A", u"B", u"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMenu owner;
        QChildList<TestMenu> list;
        for (const char16_t* n : {u"A", u"B", u"C"}) list.Add(&owner, Menu(n));
        EXPECT_EQ(c.up ? list.MoveUp(c.index) : list.MoveDown(c.index), c.result);
        EXPECT_EQ(Names(list), c.order);
        // The moved child must still name the owner, although RemoveAt on its own clears the
        // parent.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(list.GetAt(i)->m_pParent, &owner);
    }

    TestMenu owner;
    QChildList<TestMenu> single;
    single.Add(&owner, Menu(u"A"));
    // With one child both moves wrap onto index 0. The order cannot show that anything happened,
    // so the old time is set to reveal the stamp.
    single.GetAt(0)->m_tModified = 1;
    EXPECT_EQ(single.MoveUp(0), 0);
    EXPECT_EQ(single.MoveDown(0), 0);
    EXPECT_EQ(Names(single), (Names_t{u"A"}));
    EXPECT_EQ(single.GetAt(0)->m_pParent, &owner);
    EXPECT_GT(single.GetAt(0)->m_tModified, 1);  // the move stamps it
}

TEST(ChildList, RecordByteForByte) {
    // Two leaf records naming a foreign parent; loading makes the owner
    // their parent and stamps them with the time of loading.
    RecordFields f1, f2;
    f1.time = 100, f1.serial = 1, f1.parentTime = 7, f1.parentSerial = 8, f1.modified = 5, f1.name = u"一";
    f2.time = 100, f2.serial = 2, f2.parentTime = 7, f2.parentSerial = 8, f2.modified = 5, f2.name = u"二";
    Bytes fixture;
    Le32(fixture, 2);
    Append(fixture, CommonPart(f1));
    Append(fixture, CommonPart(f2));

    TestMenu owner;
    // A fixed identifier makes the parent fields predictable, as they are compared byte for byte
    // further down.
    owner.m_id = QObjectId(40, 41);
    QChildList<TestLeaf> list;
    // Taken before the load, so it is a lower bound for the stamp however long the load takes.
    const std::time_t before = std::time(nullptr);
    QArchive in(fixture);
    ASSERT_TRUE(list.Load(in, &owner));
    EXPECT_EQ(in.BytesLeft(), 0u);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Names(list), (Names_t{u"一", u"二"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.GetAt(i)->m_id, QObjectId(100, i + 1));
        EXPECT_EQ(list.GetAt(i)->m_pParent, &owner);
        EXPECT_EQ(list.GetAt(i)->m_parentId, QObjectId(40, 41));
        EXPECT_GE(list.GetAt(i)->m_tModified, before);
    }

    // Written back: the count, then each record with the new parent.
    for (int i = 0; i < 2; ++i) list.GetAt(i)->m_tModified = 5;
    f1.parentTime = f2.parentTime = 40;
    f1.parentSerial = f2.parentSerial = 41;
    Bytes expected;
    Le32(expected, 2);
    Append(expected, CommonPart(f1));
    Append(expected, CommonPart(f2));
    QArchive out;
    ASSERT_TRUE(list.Store(out));
    EXPECT_EQ(out.GetBuffer(), expected);

    QArchive empty;
    QChildList<TestLeaf> none;
    ASSERT_TRUE(none.Store(empty));
    // An empty list still writes its four-byte count, so a reader finds a count in every case.
    EXPECT_EQ(empty.GetBuffer(), Bytes({0, 0, 0, 0}));
}

TEST(ChildList, LoadClearsFirstAndTakesNoChildrenForCountsBelowOne) {
    TestMenu owner;
    QChildList<TestLeaf> list;
    list.Add(&owner, std::make_unique<TestLeaf>());
    list.Add(&owner, std::make_unique<TestLeaf>());

    RecordFields f;
    f.name = u"second";
    Bytes one;
    Le32(one, 1);
    Append(one, CommonPart(f));
    // The first round must replace the two leaves added above; the second shows that repeated
    // loads do not pile up.
    for (int round = 0; round < 2; ++round) {
        QArchive in(one);
        ASSERT_TRUE(list.Load(in, &owner));
        EXPECT_EQ(Names(list), (Names_t{u"second"}));
    }

    // Read as signed 32-bit numbers these are 0, -1 and -2147483648. They count as an empty list
    // and not as damage, unlike the huge positive count in DamagedRecordsFailTheLoad.
    for (std::uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        SCOPED_TRACE(count);
        Bytes b;
        Le32(b, count);
        QArchive in(b);
        ASSERT_TRUE(list.Load(in, &owner));
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(list.GetCount(), 0);
    }

    // Wrong direction: false, and the list is left as it was.
    list.Add(&owner, std::make_unique<TestLeaf>());
    // An archive made without bytes is for storing and one made from bytes is for loading; Load
    // and Store each refuse the other sort.
    QArchive storing;
    EXPECT_FALSE(list.Load(storing, &owner));
    EXPECT_EQ(list.GetCount(), 1);
    QArchive loading(one);
    EXPECT_FALSE(list.Store(loading));
}

TEST(ChildList, TreeRoundTripsThroughTheArchiveAndAFile) {
    TestMenu root;
    BuildTree(root);
    const Bytes bytes = StoredTree(root);

    TestMenu back;
    QArchive in(bytes);
    ASSERT_TRUE(back.Load(in));
    EXPECT_FALSE(in.Failed());
    // Nothing left over means the reader consumed exactly what the writer produced, which a
    // comparison of fields alone would not show.
    EXPECT_EQ(in.BytesLeft(), 0u);
    ExpectSameTree(root, back);
    EXPECT_EQ(back.m_pParent, nullptr);

    // Storing what was read gives the same bytes again, except for the
    // loaded children's modification times, which are the time of loading.
    TestMenu again;
    QArchive in2(StoredTree(back));
    ASSERT_TRUE(again.Load(in2));
    ExpectSameTree(root, again);

    TempFolder folder;
    const auto path = folder.Path() / "tree.kvq";
    QArchive out;
    ASSERT_TRUE(root.Store(out));
    ASSERT_TRUE(out.SaveToFile(path));
    QArchive fromFile = QArchive::LoadFromFile(path);
    TestMenu loaded;
    ASSERT_TRUE(loaded.Load(fromFile));
    ExpectSameTree(root, loaded);
    std::u16string out16;
    ASSERT_TRUE(loaded.m_children.GetAt(0)->GetFieldText(TestMenu::kExtraCode, out16));
    EXPECT_EQ(out16, u"extra of A");
}

TEST(ChildList, DeepCopyKeepsIdentifiersAndNamesTheSourceParents) {
    TestMenu root;
    BuildTree(root);
    TestMenu target;
    // This child must be gone afterwards: CopyFrom replaces the contents and does not append.
    target.m_children.Add(&target, Menu(u"old"));
    target.m_children.CopyFrom(root.m_children);

    ASSERT_EQ(target.m_children.GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const TestMenu* copy = target.m_children.GetAt(i);
        const TestMenu* source = root.m_children.GetAt(i);
        EXPECT_NE(copy, source);
        EXPECT_EQ(copy->m_id, source->m_id);
        EXPECT_EQ(copy->m_strName, source->m_strName);
        EXPECT_EQ(copy->m_strExtra, source->m_strExtra);
        // The list does not know its owner: the copies name the source's.
        EXPECT_EQ(copy->m_pParent, &root);
        EXPECT_EQ(copy->m_parentId, root.m_id);
    }
    const TestMenu* copyA = target.m_children.GetAt(0);
    const TestMenu* sourceA = root.m_children.GetAt(0);
    EXPECT_EQ(Names(copyA->m_children), (Names_t{u"A1", u"A2"}));
    EXPECT_NE(copyA->m_children.GetAt(0), sourceA->m_children.GetAt(0));
    // The same holds one level down: the copied A1 points to the source A, not to the copied A.
    // These pointers are therefore good only while the source tree lives, unless the parents are
    // set anew.
    EXPECT_EQ(copyA->m_children.GetAt(0)->m_pParent, sourceA);
    EXPECT_EQ(copyA->m_children.GetAt(0)->m_attributes, sourceA->m_children.GetAt(0)->m_attributes);
    EXPECT_FALSE(copyA->m_children.GetAt(0)->IsEnabled());

    // Copying a list onto itself leaves equal copies, not a cleared list.
    QChildList<TestMenu>& list = root.m_children;
    // Kept by value, because CopyFrom replaces the node it is read from.
    const QObjectId firstId = list.GetAt(0)->m_id;
    list.CopyFrom(list);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetAt(0)->m_id, firstId);
    EXPECT_EQ(Names(list.GetAt(0)->m_children), (Names_t{u"A1", u"A2"}));
    EXPECT_EQ(list.GetAt(0)->m_pParent, &root);

    // A list of plain nodes copies the common fields.
    QChildList<QNode> plain, plainCopy;
    auto node = std::make_unique<QNode>();
    node->m_strName = u"p";
    plain.Add(&root, std::move(node));
    plainCopy.CopyFrom(plain);
    EXPECT_EQ(plainCopy.GetAt(0)->m_strName, u"p");
    EXPECT_EQ(plainCopy.GetAt(0)->m_id, plain.GetAt(0)->m_id);
}

TEST(ChildList, ReleaseAllHandsTheChildrenOver) {
    TestMenu owner, box;
    QChildList<TestMenu> temp;
    temp.Add(&owner, Menu(u"A"));
    temp.Add(&owner, Menu(u"B"));
    QChildList<QNode> held;
    // Each pointer moves from a list of TestMenu into one of QNode, and Add changes the parent
    // from owner to box on the way.
    for (auto& p : temp.ReleaseAll()) held.Add(&box, std::move(p));
    EXPECT_EQ(temp.GetCount(), 0);
    ASSERT_EQ(held.GetCount(), 2);
    EXPECT_EQ(held.GetAt(1)->m_strName, u"B");
    EXPECT_EQ(held.GetAt(1)->m_pParent, &box);

    // These pointers own nothing; held keeps the nodes alive. The reversed order shows that
    // StoreNodeList follows the vector, and Load can read its output like that of a stored list.
    std::vector<QNode*> nodes = {held.GetAt(1), held.GetAt(0)};
    QArchive out;
    ASSERT_TRUE(StoreNodeList(out, nodes));
    QArchive in(out.TakeBuffer());
    QChildList<TestMenu> back;
    ASSERT_TRUE(back.Load(in, &owner));
    EXPECT_EQ(Names(back), (Names_t{u"B", u"A"}));
}

// Damaged input of every sort fails the load with an error text.
TEST(ChildList, DamagedRecordsFailTheLoad) {
    RecordFields leaf;
    leaf.name = u"ok";
    RecordFields page = leaf;
    page.kind = QK_PAGE;
    RecordFields old = leaf;
    old.version = 999;

    // The kept column shows where a load stops. A huge count is refused before the good record
    // behind it is read, so 0 children remain. With a count of 2 and one good record, that record
    // stays, and the 40 zero bytes fail as a record of the wrong kind.
    struct Case {
        const char* what;
        Bytes bytes;
        int kept;              // children read before the damage
        std::u16string cause;  // a word of the error text
    } cases[] = {
        {"count cut off", Bytes{1, 0}, 0, u"途中"},
        {"huge count", [] { Bytes b; Le32(b, 0x7FFFFFFF); Append(b, CommonPart(RecordFields{})); return b; }(), 0, u"件数"},
        {"count above the records", [&] { Bytes b; Le32(b, 2); Append(b, CommonPart(leaf)); Append(b, Bytes(40, 0)); return b; }(), 1, u"種類"},
        {"record of another kind", [&] { Bytes b; Le32(b, 2); Append(b, CommonPart(leaf)); Append(b, CommonPart(page)); return b; }(), 1, u"種類"},
        {"record of another version", [&] { Bytes b; Le32(b, 1); Append(b, CommonPart(old)); return b; }(), 0, u"バージョン"},
        {"huge string length", [&] {
             Bytes b;
             Le32(b, 1);
             Bytes r = CommonPart(leaf);
             // Replace the name's length byte by a 32-bit length of 2^31.
             const Bytes huge = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80};
             r.erase(r.begin() + 35);
             // One byte goes out and seven come in at the same offset, so the fields before the
             // name keep their places. The last four are the length, low byte first: 00 00 00 80
             // is 0x80000000.
             r.insert(r.begin() + 35, huge.begin(), huge.end());
             Append(b, r);
             return b;
         }(), 0, u"長さ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestMenu owner;
        QChildList<TestLeaf> list;
        QArchive in(c.bytes);
        EXPECT_FALSE(list.Load(in, &owner));
        EXPECT_TRUE(in.Failed());
        // Looking for the cause ties the failure to the intended check; otherwise a case could
        // pass because of some other error.
        EXPECT_NE(in.GetErrorText().find(c.cause), std::u16string::npos);
        // A failed load is not rolled back: the children read before the damage stay in the list.
        EXPECT_EQ(list.GetCount(), c.kept);
        for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetAt(i)->m_strName, u"ok");
    }
}

TEST(ChildList, TruncatedTreeFailsAtEveryCut) {
    TestMenu root;
    BuildTree(root);
    const Bytes bytes = StoredTree(root);
    // Runs from no bytes at all to one byte short of the whole; the complete buffer is left out
    // because it loads.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        QArchive in(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        TestMenu back;
        EXPECT_FALSE(back.Load(in));
        EXPECT_TRUE(in.Failed());
        EXPECT_FALSE(in.GetErrorText().empty());
    }
}

TEST(ChildList, NestingDepthIsCapped) {
    {
        // Exactly the permitted depth must still load, which pins the limit from below; the loop
        // further down pins it from above with one level more.
        QArchive in(NestedRecords(QArchive::kMaxNesting));
        TestMenu root;
        EXPECT_TRUE(root.Load(in));
        EXPECT_FALSE(in.Failed());
        EXPECT_EQ(in.GetNesting(), 0);
        // Starts at 1 for the root, then follows the single child of each level until a node
        // without children ends the walk.
        int depth = 1;
        for (const TestMenu* p = &root; p->m_children.GetCount() == 1; p = p->m_children.GetAt(0)) ++depth;
        EXPECT_EQ(depth, QArchive::kMaxNesting);
    }
    for (int depth : {QArchive::kMaxNesting + 1, 5000}) {
        SCOPED_TRACE(depth);
        QArchive in(NestedRecords(depth));
        TestMenu root;
        EXPECT_FALSE(root.Load(in));
        EXPECT_TRUE(in.Failed());
        EXPECT_NE(in.GetErrorText().find(u"入れ子"), std::u16string::npos);
        // The nesting count must return to 0 after a failure too, so each level that was entered
        // is also left on the error path.
        EXPECT_EQ(in.GetNesting(), 0);
    }
}
