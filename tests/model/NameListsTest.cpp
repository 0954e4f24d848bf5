// The shop and maker lists: name hashes, the name table's ids, the genre
// keys' id lists, their records byte for byte and their bounded loading.

#include "model/QGenreNameList.h"
#include "model/QNameIdList.h"
#include "model/QNameTable.h"
#include "platform/QArchive.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace zelk;
using zelk::testing::Utf8;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Record pieces written by hand: the archive's UTF-16 string form with a
// length byte, and little-endian int32.
void Str(Bytes& b, std::u16string_view text) {
    b.insert(b.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(text.size())});
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}
void Le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::int32_t> IdsOf(const QGenreNameList& list, std::u16string_view key) {
    const int index = list.FindItem(key);
    if (index < 0) return {};
    return list.GetItem(index)->m_names.GetIds();
}

// "A" and "B" under the keys "::" and "K::": the list record as written by
// hand. Hashes: (1 << 24) | 0x41 and (1 << 24) | 0x42.
Bytes SmallListRecord() {
    Bytes b;
    Le32(b, 2);
    Le32(b, 0x01000041);
    Str(b, u"A");
    Le32(b, 0);
    Le32(b, 0);
    Le32(b, 0x01000042);
    Str(b, u"B");
    Le32(b, 1);
    Le32(b, 1);  // selected
    Le32(b, 2);
    Str(b, u"::");
    Le32(b, 2);
    Le32(b, 0);
    Le32(b, 1);
    Str(b, u"K::");
    Le32(b, 1);
    Le32(b, 1);
    return b;
}

TEST(NameTable, HashIsTheLengthOrTheSumOfTheUnits) {
    const struct Case {
        std::u16string name;
        std::uint32_t hash;
    } cases[] = {
        {u"", 0},
        {u"AB", 0x02000083},
        {u"茶舗", 0x0201054D},  // 0x8336 + 0x8217 = 0x1054D
        // 257 units of U+FFFF: the sum 0x0100FEFF reaches into the length
        // bits, which wrap to 0x01: ORed, never added.
        {std::u16string(257, u'\uFFFF'), 0x0100FEFF},
    };
    for (const Case& c : cases) EXPECT_EQ(HashName(c.name), c.hash) << Utf8(c.name);
}

TEST(NameTable, AddGivesEachNewNameTheNextIdAndFindTellsEqualHashesApart) {
    QNameTable table;
    QNameTableEntry* pAd = table.Add(u"AD");
    QNameTableEntry* pBc = table.Add(u"BC");  // same length, same sum
    ASSERT_EQ(pAd->m_nHash, pBc->m_nHash);
    EXPECT_NE(pAd, pBc);
    EXPECT_EQ(pAd->m_nId, 0);
    EXPECT_EQ(pBc->m_nId, 1);
    EXPECT_EQ(pBc->m_bSelected, 0);
    EXPECT_EQ(table.Add(u"AD"), pAd);
    EXPECT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.Find(pAd->m_nHash, u"BC"), 1);
    EXPECT_EQ(table.Find(pAd->m_nHash + 1, u"BC"), -1);
    EXPECT_EQ(table.Find(pAd->m_nHash, u"CB"), -1);
    EXPECT_EQ(table.GetEntry(2), nullptr);
    EXPECT_EQ(table.GetEntry(-1), nullptr);

    pBc->m_bSelected = 1;
    std::vector<QNameTableEntry*> checked;
    table.CollectChecked(checked);
    EXPECT_EQ(checked, std::vector<QNameTableEntry*>{pBc});
    std::vector<QNameTableEntry*> found;
    EXPECT_EQ(table.FindAllByName(u"AD", found), 1);
    EXPECT_EQ(table.FindAllByName(u"XX", found), 0);
    EXPECT_EQ(found, std::vector<QNameTableEntry*>{pAd});

    QNameTable copy;
    copy.Add(u"old");
    copy.Assign(table);
    EXPECT_EQ(copy.GetCount(), 2);
    EXPECT_EQ(copy.GetNextId(), 2);
    EXPECT_EQ(copy.GetEntry(1)->m_bSelected, 1);
    EXPECT_EQ(copy.Find(pAd->m_nHash, u"AD"), 0);

    table.Clear();
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(table.Add(u"BC")->m_nId, 0);
}

TEST(NameTable, AnAddAfterALoadGetsAnIdOfItsOwn) {
    QArchive ar(SmallListRecord());
    QNameTable table;
    ASSERT_TRUE(table.Load(ar));
    ASSERT_EQ(table.GetCount(), 2);
    EXPECT_EQ(table.GetEntry(1)->m_strName, u"B");
    EXPECT_EQ(table.GetEntry(1)->m_bSelected, 1);
    // A next id of 0 would give the new name the id of "A", and every key
    // listing "A" would then seem to list the new name too.
    QNameTableEntry* pNew = table.Add(u"C");
    EXPECT_EQ(pNew->m_nId, 2);
    EXPECT_EQ(table.GetEntry(pNew->m_nId), pNew);
}

TEST(GenreNameList, KeysListEachNameOnceInFirstSeenOrder) {
    QGenreNameList shops;
    // A shop that sells in A>B>C and A>B>D: once under each of its keys.
    for (const char16_t* key : {u"::", u"A::", u"A::B", u"::", u"A::", u"A::B"}) shops.AddNameUnderKey(key, u"S");
    shops.AddNameUnderKey(u"::", u"T");
    shops.AddNameUnderKey(u"::", u"S");
    EXPECT_EQ(shops.GetNames().GetCount(), 2);
    EXPECT_EQ(shops.GetItemCount(), 3);
    EXPECT_EQ(IdsOf(shops, u"::"), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(IdsOf(shops, u"A::"), std::vector<std::int32_t>{0});
    EXPECT_EQ(IdsOf(shops, u"A::B"), std::vector<std::int32_t>{0});
    EXPECT_EQ(shops.FindItem(u"A::C"), -1);

    // AddItem appends even for a key that is there; FindItem keeps the first.
    const QNameTableEntry& t = *shops.GetNames().GetEntry(1);
    EXPECT_EQ(shops.AddItem(u"::", t), 4);
    EXPECT_EQ(shops.FindItem(u"::"), 0);
    EXPECT_EQ(shops.GetItem(3)->m_names.GetIds(), std::vector<std::int32_t>{1});

    // FindEntry compares the table entry's hash and name, and an id outside
    // the table matches nothing.
    QNameIdList ids(&shops.GetNames());
    ids.Append(7);
    ids.Append(1);
    EXPECT_EQ(ids.FindEntry(t), 1);
    QNameTableEntry other{u"T", HashName(u"T") + 1, 1, 0};
    EXPECT_EQ(ids.FindEntry(other), -1);
}

TEST(GenreNameList, SaveWritesTheRecordAndLoadReadsItBack) {
    QGenreNameList list;
    list.AddNameUnderKey(u"::", u"A");
    list.AddNameUnderKey(u"::", u"B");
    list.AddNameUnderKey(u"K::", u"B");
    list.GetNames().GetEntry(1)->m_bSelected = 1;
    QArchive out;
    ASSERT_TRUE(list.Save(out));
    EXPECT_EQ(out.GetBuffer(), SmallListRecord());

    QGenreNameList loaded;
    loaded.AddNameUnderKey(u"old", u"old");
    QArchive in(SmallListRecord());
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(loaded.GetNames().GetCount(), 2);
    EXPECT_EQ(loaded.GetItemCount(), 2);
    EXPECT_EQ(IdsOf(loaded, u"K::"), std::vector<std::int32_t>{1});
    EXPECT_EQ(loaded.FindItem(u"old"), -1);
    EXPECT_EQ(loaded.GetItem(1)->m_names.GetTable(), &loaded.GetNames());

    QArchive wrongWay;
    EXPECT_FALSE(loaded.Load(wrongWay));
    QArchive loading(Bytes{});
    EXPECT_FALSE(loaded.Save(loading));
}

TEST(GenreNameList, SwapKeepsEachItemBoundToItsOwnTable) {
    QGenreNameList a, b;
    a.AddNameUnderKey(u"::", u"A");
    b.AddNameUnderKey(u"::", u"X");
    b.AddNameUnderKey(u"::", u"Y");
    a.Swap(b);
    EXPECT_EQ(a.GetNames().GetCount(), 2);
    EXPECT_EQ(a.GetItem(0)->m_names.GetTable(), &a.GetNames());
    EXPECT_EQ(b.GetItem(0)->m_names.GetTable(), &b.GetNames());
    EXPECT_EQ(a.GetItem(0)->m_names.FindEntry(*a.GetNames().GetEntry(1)), 1);
    // Adding after the swap goes on from the swapped-in table's next id.
    a.AddNameUnderKey(u"::", u"Z");
    EXPECT_EQ(IdsOf(a, u"::"), (std::vector<std::int32_t>{0, 1, 2}));
}

// Damaged records: each fails the archive with a text and leaves the list
// empty; none allocates for a count the bytes cannot hold.
TEST(GenreNameList, DamagedRecordsAreRefused) {
    const Bytes good = SmallListRecord();
    const auto patched = [&good](std::size_t offset, std::uint32_t value) {
        Bytes b = good;
        for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        return b;
    };
    // Offsets in SmallListRecord: entry count 0, first entry's id 14, the
    // item count 40, the first item's id count 52 and its first id 56.
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"entry count beyond the bytes", patched(0, 0x7FFFFFFF)},
        {"negative entry count", patched(0, 0xFFFFFFFF)},
        {"entry id outside the table", patched(14, 2)},
        {"negative entry id", patched(14, 0xFFFFFFFF)},
        {"item count beyond the bytes", patched(40, 1000)},
        {"id count beyond the bytes", patched(52, 0x40000000)},
        {"id outside the table", patched(56, 2)},
        {"negative id", patched(56, 0x80000000)},
        {"cut short", Bytes(good.begin(), good.end() - 1)},
        {"empty", Bytes{}},
    };
    for (const Case& c : cases) {
        QGenreNameList list;
        list.AddNameUnderKey(u"::", u"before");
        QArchive ar(c.bytes);
        EXPECT_FALSE(list.Load(ar)) << c.what;
        EXPECT_TRUE(ar.Failed()) << c.what;
        EXPECT_FALSE(ar.GetErrorText().empty()) << c.what;
        EXPECT_EQ(list.GetItemCount(), 0) << c.what;
        EXPECT_EQ(list.GetNames().GetCount(), 0) << c.what;
    }
}

}  // namespace

namespace {

Bytes SavedBytes(const QGenreNameList& list) {
    QArchive out;
    EXPECT_TRUE(list.Save(out));
    return out.TakeBuffer();
}

}  // namespace

TEST(NameIdList, AssignTakesTheIdsAndTheTable) {
    QNameTable table;
    table.Add(u"A");
    table.Add(u"B");
    QNameIdList source(&table);
    source.Append(1);
    source.Append(0);
    QNameIdList copy;
    copy.Append(7);
    copy.Assign(source);
    EXPECT_EQ(copy.GetIds(), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(copy.GetTable(), &table);
    EXPECT_EQ(copy.FindEntry(*table.GetEntry(0)), 1);
    source.Append(1);
    EXPECT_EQ(copy.GetCount(), 2);
    copy.Assign(QNameIdList());
    EXPECT_EQ(copy.GetCount(), 0);
    EXPECT_EQ(copy.GetTable(), nullptr);
}

TEST(GenreNameList, AssignMakesACopyThatSharesNothing) {
    auto pSource = std::make_unique<QGenreNameList>();
    QArchive ar(SmallListRecord());
    ASSERT_TRUE(pSource->Load(ar));
    const Bytes original = SavedBytes(*pSource);

    QGenreNameList copy;
    copy.AddNameUnderKey(u"古い::", u"Z");
    copy.Assign(*pSource);
    EXPECT_EQ(SavedBytes(copy), original);
    EXPECT_EQ(copy.GetNames().GetNextId(), 2);
    for (int i = 0; i < copy.GetItemCount(); ++i)
        EXPECT_EQ(copy.GetItem(i)->m_names.GetTable(), &copy.GetNames()) << i;
    EXPECT_EQ(copy.FindItem(u"K::"), 1);
    EXPECT_EQ(copy.FindItem(u"古い::"), -1);

    // Edits on either side stay on that side; the copy's next name gets an
    // id of its own.
    copy.AddNameUnderKey(u"K::", u"C");
    copy.GetNames().GetEntry(0)->m_bSelected = 1;
    EXPECT_EQ(IdsOf(copy, u"K::"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(SavedBytes(*pSource), original);
    const Bytes edited = SavedBytes(copy);
    pSource->AddNameUnderKey(u"::", u"D");
    pSource->AddNameUnderKey(u"新::", u"A");
    EXPECT_EQ(SavedBytes(copy), edited);

    // The copy outlives its source.
    pSource.reset();
    EXPECT_EQ(SavedBytes(copy), edited);
    EXPECT_EQ(copy.GetItem(0)->m_names.FindEntry(*copy.GetNames().GetEntry(1)), 1);

    // A copy of an empty list is empty, whatever the list held before.
    QGenreNameList empty;
    copy.Assign(empty);
    EXPECT_EQ(copy.GetItemCount(), 0);
    EXPECT_EQ(copy.GetNames().GetCount(), 0);
    EXPECT_EQ(copy.GetNames().GetNextId(), 0);
    EXPECT_EQ(SavedBytes(copy), SavedBytes(empty));

    copy.AddNameUnderKey(u"::", u"A");
    const Bytes before = SavedBytes(copy);
    copy.Assign(copy);
    EXPECT_EQ(SavedBytes(copy), before);
}
