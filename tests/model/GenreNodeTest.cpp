#include "model/QGenreNode.h"

#include "model/QTreeSink.h"
#include "model/util/QTextEncoding.h"
#include "platform/QArchive.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

using namespace zelk;
using zelk::testing::TempFolder;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Hand-written record pieces: the archive's UTF-16 string form (0xFF, word
// 0xFFFE, a length byte, the units) and little-endian int32.
void Str(Bytes& b, std::u16string_view text) {
    b.push_back(0xFF);
    b.push_back(0xFE);
    b.push_back(0xFF);
    b.push_back(static_cast<std::uint8_t>(text.size()));
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}
void Le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
Bytes Record(std::u16string_view name, std::uint32_t checked, std::uint32_t children) {
    Bytes b;
    Str(b, name);
    Le32(b, checked);
    Le32(b, children);
    return b;
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// TOP > [食品 (checked) > [菓子], 本], as the update writes it.
Bytes SampleFile() {
    Bytes b = Record(u"TOP", 0, 2);
    Append(b, Record(u"食品", 1, 1));
    Append(b, Record(u"菓子", 0, 0));
    Append(b, Record(u"本", 0, 0));
    return b;
}

// Records what the genre tree tells the tree control, in order.
class RecordingSink : public QTreeSink {
public:
    struct Item {
        const Item* parent;
        std::u16string text;
        int image, selectedImage;
        void* data;
    };
    QTreeItem InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                         void* pData) override {
        m_items.push_back({static_cast<const Item*>(parent.GetHandle()), std::u16string(text), nImage,
                           nSelectedImage, pData});
        m_events.push_back("insert " + U8(text));
        return QTreeItem(&m_items.back());
    }
    void Expand(QTreeItem) override {}
    void SetItemChecked(QTreeItem item, bool bChecked) override {
        const Item* p = static_cast<const Item*>(item.GetHandle());
        m_events.push_back("check " + (p ? U8(p->text) : std::string("<root>")) + (bChecked ? " on" : " off"));
    }

    std::deque<Item> m_items;  // stable addresses for the handles
    std::vector<std::string> m_events;
};

QGenreNode* AddChildNamed(QGenreNode& parent, std::u16string_view name, int checked = 0) {
    auto p = std::make_unique<QGenreNode>(&parent, name);
    p->m_bChecked = checked;
    QGenreNode* raw = p.get();
    parent.AddChild(std::move(p));
    return raw;
}

TEST(GenreNode, SaveWritesTheRecordBytes) {
    // A root "TOP", unchecked, with one unchecked child without children.
    QGenreNode root(nullptr, u"TOP");
    AddChildNamed(root, u"A");
    QArchive ar;
    ASSERT_TRUE(root.Save(ar));
    Bytes expected = {0xFF, 0xFE, 0xFF, 3, 'T', 0, 'O', 0, 'P', 0, 0, 0, 0, 0, 1, 0, 0, 0,
                      0xFF, 0xFE, 0xFF, 1, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ar.GetBuffer(), expected);

    // A nested tree with check states, written depth first.
    QGenreNode top(nullptr, u"TOP");
    QGenreNode* food = AddChildNamed(top, u"食品", 1);
    AddChildNamed(*food, u"菓子");
    AddChildNamed(top, u"本");
    QArchive ar2;
    ASSERT_TRUE(top.Save(ar2));
    EXPECT_EQ(ar2.GetBuffer(), SampleFile());

    // Not on a loading archive.
    QArchive loading(Bytes{});
    EXPECT_FALSE(top.Save(loading));
}

TEST(GenreNode, LoadReplacesTheSubtree) {
    QGenreNode root(nullptr, u"OLD");
    QGenreNode* old = AddChildNamed(root, u"old child");
    AddChildNamed(*old, u"old grandchild");
    root.m_bChecked = 1;

    QArchive ar(SampleFile());
    ASSERT_TRUE(root.Load(ar));
    EXPECT_FALSE(ar.Failed());
    EXPECT_EQ(ar.BytesLeft(), 0u);
    EXPECT_EQ(U8(root.m_strName), "TOP");
    EXPECT_EQ(root.m_bChecked, 0);
    EXPECT_EQ(root.m_pParent, nullptr);
    ASSERT_EQ(root.GetChildCount(), 2);
    QGenreNode* food = root.GetChild(0);
    EXPECT_EQ(U8(food->m_strName), "食品");
    EXPECT_EQ(food->m_bChecked, 1);
    EXPECT_EQ(food->m_pParent, &root);
    ASSERT_EQ(food->GetChildCount(), 1);
    EXPECT_EQ(U8(food->GetChild(0)->m_strName), "菓子");
    EXPECT_EQ(food->GetChild(0)->m_pParent, food);
    EXPECT_EQ(U8(root.GetChild(1)->m_strName), "本");
    EXPECT_EQ(root.GetChild(1)->GetChildCount(), 0);

    // Saved again, the same bytes.
    QArchive out;
    ASSERT_TRUE(root.Save(out));
    EXPECT_EQ(out.GetBuffer(), SampleFile());

    // Not from a storing archive: nothing changes.
    QArchive storing;
    EXPECT_FALSE(root.Load(storing));
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_TRUE(storing.GetBuffer().empty());
}

TEST(GenreNode, LoadReadsSingleByteNamesAndKeepsAParentLink) {
    // A name without the UTF-16 mark is CP932 text.
    Bytes b = {3, 'T', 'O', 'P'};
    Le32(b, 0);
    Le32(b, 1);
    b.push_back(2);
    b.push_back(0x96);  // 本 in CP932
    b.push_back(0x7B);
    Le32(b, 1);
    Le32(b, 0);

    QGenreNode root(nullptr, u"TOP");
    QGenreNode* child = AddChildNamed(root, u"x");
    QArchive ar(b);
    ASSERT_TRUE(child->Load(ar));
    // Loaded in place, the node stays linked to the node above.
    EXPECT_EQ(child->m_pParent, &root);
    ASSERT_EQ(child->GetChildCount(), 1);
    EXPECT_EQ(U8(child->GetChild(0)->m_strName), "本");
    EXPECT_EQ(child->GetChild(0)->m_bChecked, 1);
}

TEST(GenreNode, DamagedFilesFailCleanly) {
    const Bytes good = SampleFile();
    // Every truncation of a good file.
    for (std::size_t n = 0; n < good.size(); ++n) {
        QGenreNode root(nullptr, u"TOP");
        QArchive ar(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_FALSE(root.Load(ar)) << n;
        EXPECT_TRUE(ar.Failed()) << n;
        EXPECT_FALSE(ar.GetErrorText().empty()) << n;
    }

    struct Case {
        const char* what;
        Bytes bytes;
    };
    auto countOf = [](std::uint32_t count) {
        Bytes b = Record(u"TOP", 0, count);
        Append(b, Record(u"A", 0, 0));
        return b;
    };
    Bytes hugeName = {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
    Le32(hugeName, 0);
    Le32(hugeName, 0);
    const Case cases[] = {
        {"huge child count", countOf(0x7FFFFFFF)},
        {"negative child count", countOf(0xFFFFFFFF)},
        {"count beyond the bytes left", countOf(2)},
        {"huge name length", hugeName},
    };
    for (const Case& c : cases) {
        QGenreNode root(nullptr, u"TOP");
        QArchive ar(c.bytes);
        EXPECT_FALSE(root.Load(ar)) << c.what;
        EXPECT_TRUE(ar.Failed()) << c.what;
    }

    // A count beyond the bytes left is refused before any child is made; a
    // child damaged in the middle keeps the nodes read before it.
    {
        QGenreNode root(nullptr, u"TOP");
        QArchive ar(countOf(2));
        EXPECT_FALSE(root.Load(ar));
        EXPECT_EQ(root.GetChildCount(), 0);
    }
    {
        Bytes b = Record(u"TOP", 0, 2);
        Append(b, Record(u"A", 0, 0));
        Append(b, Record(u"B", 0, 1));  // promises a child that is not there
        Append(b, Bytes(8, 0));         // padding so the counts pass, but no name follows
        QGenreNode root(nullptr, u"TOP");
        QArchive ar(b);
        EXPECT_FALSE(root.Load(ar));
        ASSERT_GE(root.GetChildCount(), 1);
        EXPECT_EQ(U8(root.GetChild(0)->m_strName), "A");
    }

    // Nesting far beyond any real tree: each level claims one child.
    {
        Bytes b;
        for (int i = 0; i < 5000; ++i) Append(b, Record(u"g", 0, 1));
        Append(b, Record(u"leaf", 0, 0));
        QGenreNode root(nullptr, u"TOP");
        QArchive ar(b);
        EXPECT_FALSE(root.Load(ar));
        EXPECT_TRUE(ar.Failed());
    }
}

TEST(GenreNode, FileRoundTripThroughTheArchive) {
    TempFolder dir;
    const auto path = dir.FsPath() / "genre.dat";
    QGenreNode root(nullptr, u"TOP");
    root.AddPath(u"食品>菓子>チョコ");
    root.AddPath(u"本>雑誌");
    root.GetChild(1)->m_bChecked = 1;
    QArchive out;
    ASSERT_TRUE(root.Save(out));
    ASSERT_TRUE(out.SaveToFile(path));

    QGenreNode loaded(nullptr, u"");
    QArchive in = QArchive::LoadFromFile(path);
    ASSERT_TRUE(loaded.Load(in));
    QArchive again;
    ASSERT_TRUE(loaded.Save(again));
    EXPECT_EQ(again.GetBuffer(), out.GetBuffer());
    EXPECT_EQ(U8(loaded.m_strName), "TOP");
    EXPECT_EQ(loaded.GetChild(1)->m_bChecked, 1);

    // A file that is not there gives a failed archive, and the load fails.
    QGenreNode none(nullptr, u"TOP");
    QArchive missing = QArchive::LoadFromFile(dir.FsPath() / "missing.dat");
    EXPECT_FALSE(none.Load(missing));
    EXPECT_EQ(none.GetChildCount(), 0);
}

TEST(GenreNode, AddPathFindChildAndFindPath) {
    QGenreNode root(nullptr, u"TOP");
    EXPECT_EQ(root.AddPath(u"A>B"), 1);
    EXPECT_EQ(root.AddPath(u"A>C"), 1);
    ASSERT_EQ(root.GetChildCount(), 1);
    QGenreNode* a = root.GetChild(0);
    EXPECT_EQ(a->m_pParent, &root);
    ASSERT_EQ(a->GetChildCount(), 2);
    EXPECT_EQ(U8(a->GetChild(0)->m_strName), "B");
    EXPECT_EQ(U8(a->GetChild(1)->m_strName), "C");
    EXPECT_EQ(a->GetChild(1)->m_pParent, a);

    root.AddPath(u"A>B");  // already there
    EXPECT_EQ(root.GetChildCount(), 1);
    EXPECT_EQ(a->GetChildCount(), 2);

    // An empty level ends the path.
    root.AddPath(u"D>>E");
    ASSERT_EQ(root.GetChildCount(), 2);
    EXPECT_EQ(U8(root.GetChild(1)->m_strName), "D");
    EXPECT_EQ(root.GetChild(1)->GetChildCount(), 0);
    root.AddPath(u">F");
    root.AddPath(u"");
    EXPECT_EQ(root.GetChildCount(), 2);
    root.AddPath(u"G>");
    ASSERT_EQ(root.GetChildCount(), 3);
    EXPECT_EQ(root.GetChild(2)->GetChildCount(), 0);

    EXPECT_EQ(root.FindChild(u"A"), 0);
    EXPECT_EQ(root.FindChild(u"D"), 1);
    EXPECT_EQ(root.FindChild(u"a"), -1);
    EXPECT_EQ(root.FindChild(u"A "), -1);
    EXPECT_EQ(root.FindChild(u"B"), -1);  // children only, not grandchildren
    EXPECT_EQ(root.GetChild(5), nullptr);

    int depth = 0;
    EXPECT_EQ(root.FindPath({u"TOP", u"A", u"C"}, depth), a->GetChild(1));
    depth = 0;
    EXPECT_EQ(root.FindPath({u"TOP", u"A", u"D"}, depth), nullptr);
    depth = 0;
    EXPECT_EQ(root.FindPath({u"TOP"}, depth), &root);
    depth = 0;
    EXPECT_EQ(root.FindPath({u"ROOT", u"A"}, depth), nullptr);
    depth = 5;
    EXPECT_EQ(root.FindPath({u"TOP"}, depth), nullptr);
}

TEST(GenreNode, VeryDeepPathsStopWhereTheFileCanStillBeRead) {
    std::u16string path;
    for (int i = 0; i < 1000; ++i) path += u"g>";
    QGenreNode root(nullptr, u"TOP");
    root.AddPath(path);
    int height = 1;
    for (QGenreNode* p = &root; p->GetChildCount() > 0; p = p->GetChild(0)) ++height;
    EXPECT_EQ(height, QArchive::kMaxNesting);

    QArchive out;
    ASSERT_TRUE(root.Save(out));
    QGenreNode loaded(nullptr, u"");
    QArchive in(out.TakeBuffer());
    EXPECT_TRUE(loaded.Load(in));
    EXPECT_FALSE(in.Failed());
}

TEST(GenreNode, DeleteChildrenAndAddChild) {
    QGenreNode root(nullptr, u"TOP");
    QGenreNode* a = AddChildNamed(root, u"A");
    AddChildNamed(*a, u"A1");
    EXPECT_EQ(root.AddChild(std::make_unique<QGenreNode>(nullptr, u"B")), 2);
    EXPECT_EQ(root.GetChild(1)->m_pParent, &root);
    EXPECT_EQ(root.AddChild(nullptr), 2);

    a->DeleteChildren();
    EXPECT_EQ(a->GetChildCount(), 0);
    EXPECT_EQ(a->m_pParent, nullptr);  // the node's own link goes too
    root.DeleteChildren();
    EXPECT_EQ(root.GetChildCount(), 0);
}

TEST(GenreNode, AddToTreeFillsTheSinkInOrder) {
    {
        // A root without children adds nothing.
        QGenreNode root(nullptr, u"TOP");
        RecordingSink sink;
        std::vector<QTreeItem> items;
        EXPECT_TRUE(root.AddToTree(QTreeItem(), sink, items));
        EXPECT_TRUE(items.empty());
        EXPECT_TRUE(sink.m_items.empty());
        EXPECT_TRUE(sink.m_events.empty());
    }

    QGenreNode root(nullptr, u"TOP");
    QGenreNode* a = AddChildNamed(root, u"A");
    QGenreNode* a1 = AddChildNamed(*a, u"A1", 1);  // checked under an unchecked parent
    QGenreNode* b = AddChildNamed(root, u"B");
    RecordingSink sink;
    std::vector<QTreeItem> items;
    // The root adds no item of its own whatever parent it is given.
    RecordingSink::Item outside{nullptr, u"outside", 0, 0, nullptr};
    EXPECT_TRUE(root.AddToTree(QTreeItem(&outside), sink, items));

    ASSERT_EQ(items.size(), 3u);
    ASSERT_EQ(sink.m_items.size(), 3u);
    const RecordingSink::Item& itemA = sink.m_items[0];
    const RecordingSink::Item& itemA1 = sink.m_items[1];
    const RecordingSink::Item& itemB = sink.m_items[2];
    EXPECT_EQ(items[0].GetHandle(), &itemA);
    EXPECT_EQ(items[1].GetHandle(), &itemA1);
    EXPECT_EQ(items[2].GetHandle(), &itemB);
    EXPECT_EQ(itemA.parent, nullptr);
    EXPECT_EQ(itemA1.parent, &itemA);
    EXPECT_EQ(itemB.parent, nullptr);
    EXPECT_EQ(itemA.data, a);
    EXPECT_EQ(itemA1.data, a1);
    EXPECT_EQ(itemB.data, b);
    for (const auto& item : sink.m_items) {
        EXPECT_EQ(item.image, 28);
        EXPECT_EQ(item.selectedImage, 27);
    }
    // Each item's check box is set after its children were added.
    const std::vector<std::string> events = {"insert A",    "insert A1", "check A1 on",
                                             "check A off", "insert B",  "check B off"};
    EXPECT_EQ(sink.m_events, events);

    // A node with a parent adds itself under the given item.
    RecordingSink sub;
    std::vector<QTreeItem> subItems;
    a->AddToTree(QTreeItem(&outside), sub, subItems);
    ASSERT_EQ(sub.m_items.size(), 2u);
    EXPECT_EQ(sub.m_items[0].parent, &outside);
}

}  // namespace

namespace {

// The tree's records, compared as the genre file would hold them.
Bytes SavedBytes(QGenreNode& node) {
    QArchive out;
    EXPECT_TRUE(node.Save(out));
    return out.TakeBuffer();
}

// Every node below node links back to the node above it.
bool ParentLinksHold(const QGenreNode& node) {
    for (const auto& pChild : node.m_children)
        if (pChild->m_pParent != &node || !ParentLinksHold(*pChild)) return false;
    return true;
}

}  // namespace

TEST(GenreNode, CopyTreeIsDeepAndIndependent) {
    auto pSource = std::make_unique<QGenreNode>(nullptr, u"TOP");
    pSource->AddPath(u"食品>菓子>チョコ");
    pSource->AddPath(u"食品>飲料");
    pSource->AddPath(u"本>雑誌");
    pSource->GetChild(0)->GetChild(1)->m_bChecked = 1;
    pSource->m_bChecked = 1;
    const Bytes original = SavedBytes(*pSource);

    QGenreNode copy(nullptr, u"old");
    copy.AddPath(u"消える>子");
    copy.CopyTree(*pSource);
    EXPECT_EQ(SavedBytes(copy), original);
    EXPECT_EQ(copy.m_pParent, nullptr);
    EXPECT_TRUE(ParentLinksHold(copy));

    // Changes on either side stay on that side.
    copy.GetChild(0)->GetChild(1)->m_bChecked = 0;
    copy.GetChild(1)->DeleteChildren();
    copy.AddPath(u"玩具");
    EXPECT_EQ(SavedBytes(*pSource), original);
    const Bytes edited = SavedBytes(copy);
    pSource->AddPath(u"食品>新しい");
    pSource->GetChild(0)->m_strName = u"改名";
    EXPECT_EQ(SavedBytes(copy), edited);

    // The copy outlives its source.
    pSource.reset();
    EXPECT_EQ(SavedBytes(copy), edited);
    EXPECT_EQ(U8(copy.GetChild(0)->GetChild(0)->GetChild(0)->m_strName), "チョコ");
}

TEST(GenreNode, CopyTreeOfAnEmptyNodeAndCopiesInPlace) {
    QGenreNode empty(nullptr, u"TOP");
    QGenreNode copy(nullptr, u"x");
    copy.AddPath(u"A>B");
    copy.CopyTree(empty);
    EXPECT_EQ(SavedBytes(copy), SavedBytes(empty));
    EXPECT_EQ(copy.GetChildCount(), 0);

    // A node copied in place keeps its link to the node above, as a load
    // in place does.
    QGenreNode root(nullptr, u"TOP");
    root.AddPath(u"A>A1>A2");
    root.AddPath(u"B");
    QGenreNode* a = root.GetChild(0);
    a->CopyTree(*root.GetChild(1));
    EXPECT_EQ(a->m_pParent, &root);
    EXPECT_EQ(U8(a->m_strName), "B");
    EXPECT_EQ(a->GetChildCount(), 0);

    // A source inside the subtree being replaced, and the node itself.
    QGenreNode tree(nullptr, u"TOP");
    tree.AddPath(u"A>B>C");
    tree.CopyTree(*tree.GetChild(0)->GetChild(0));
    EXPECT_EQ(U8(tree.m_strName), "B");
    ASSERT_EQ(tree.GetChildCount(), 1);
    EXPECT_EQ(U8(tree.GetChild(0)->m_strName), "C");
    EXPECT_TRUE(ParentLinksHold(tree));
    const Bytes before = SavedBytes(tree);
    tree.CopyTree(tree);
    EXPECT_EQ(SavedBytes(tree), before);
}

TEST(GenreNode, CopyTreeOfADeepTreeStopsWhereTheFileCanStillBeRead) {
    // A chain much deeper than a genre file holds, put together by hand.
    QGenreNode source(nullptr, u"TOP");
    QGenreNode* p = &source;
    for (int i = 0; i < 3 * QArchive::kMaxNesting; ++i) p = AddChildNamed(*p, u"g", i % 2);

    QGenreNode copy(nullptr, u"");
    copy.CopyTree(source);
    int height = 1;
    for (QGenreNode* q = &copy; q->GetChildCount() > 0; q = q->GetChild(0)) ++height;
    EXPECT_EQ(height, QArchive::kMaxNesting);

    QArchive in(SavedBytes(copy));
    QGenreNode loaded(nullptr, u"");
    EXPECT_TRUE(loaded.Load(in));
    EXPECT_FALSE(in.Failed());

    // Below the root, the bound counts from the copied node's own depth.
    QGenreNode top(nullptr, u"TOP");
    QGenreNode* pChild = AddChildNamed(top, u"子");
    pChild->CopyTree(source);
    height = 1;
    for (QGenreNode* q = &top; q->GetChildCount() > 0; q = q->GetChild(0)) ++height;
    EXPECT_EQ(height, QArchive::kMaxNesting);
}
