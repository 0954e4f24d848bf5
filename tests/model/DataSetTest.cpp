// Data sets, their queries and conditions: records byte for byte, damaged
// input, initialisers, copies, identifiers, child rules and the calls passed
// on to the product-data services.

#include "DataFixtures.h"

#include "model/QData.h"
#include "model/QDataSet.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zelk;
using namespace zelk::test;

namespace {

// A stand-in for the product-data layer's query result: only what the model
// does with a result (keep, copy, count) is exercised.
class FakeResult : public QQueryResultData {
public:
    // What the result was built for survives Clone while the row count does not. A test can
    // therefore tell a cloned result (same m_nBuiltFor, 0 rows) from one that was moved or shared.
    explicit FakeResult(int nBuiltFor) : m_nBuiltFor(nBuiltFor) {}
    std::unique_ptr<QQueryResultData> Clone() const override {
        // A copy keeps what it was built for but not its rows.
        return std::make_unique<FakeResult>(m_nBuiltFor);
    }
    int GetMatchCount() const override { return m_nRows; }
    int m_nBuiltFor;
    int m_nRows = 0;
};

// The upper bound comes before the lower one here, as in the record, while QCondition::InitRange
// takes the lower bound first. InitRange(u"A", 2, 9) corresponds to nMax = 9 and nMin = 2 in this
// helper; swapping them compiles without complaint.
QCondition Condition(std::int32_t nActive, std::u16string field, std::int32_t nType, std::u16string value,
                     std::int32_t nMax, std::int32_t nMin, std::int32_t nValue, std::vector<std::u16string> texts,
                     std::vector<std::int32_t> numbers) {
    QCondition c;
    c.m_bActive = nActive;
    c.m_strField = std::move(field);
    c.m_nType = nType;
    c.m_strValue = std::move(value);
    c.m_nMax = nMax;
    c.m_nMin = nMin;
    c.m_nValue = nValue;
    c.m_texts = std::move(texts);
    c.m_numbers = std::move(numbers);
    return c;
}

// Turns a condition into the plain field struct that ConditionRecord takes. Signed values become
// unsigned with their bits unchanged, so -1 is written as 0xFFFFFFFF and -7 as 0xFFFFFFF9.
ConditionFields Fields(const QCondition& c) {
    ConditionFields f;
    f.active = static_cast<std::uint32_t>(c.m_bActive);
    f.field = c.m_strField;
    f.type = static_cast<std::uint32_t>(c.m_nType);
    f.value = c.m_strValue;
    f.max = static_cast<std::uint32_t>(c.m_nMax);
    f.min = static_cast<std::uint32_t>(c.m_nMin);
    f.number = static_cast<std::uint32_t>(c.m_nValue);
    f.texts = c.m_texts;
    for (std::int32_t n : c.m_numbers) f.numbers.push_back(static_cast<std::uint32_t>(n));
    return f;
}

// The conditions of the first query of the fixture: one of each type that
// carries values, with both lists in use.
std::vector<QCondition> FixtureConditions() {
    // Positions matter to the tests: the copy test changes the value of entry 0 and adds a text to
    // entry 2, the one with both lists in use. The lowest 32-bit value in the last entry is
    // written as -2147483647 - 1, because the literal 2147483648 does not fit an int before the
    // minus sign is applied.
    return {
        Condition(1, u"商品名", QCOND_KEYWORDS, u"赤 OR 青", 0, 0, 0, {}, {}),
        Condition(1, u"価格", QCOND_RANGE, u"", 10000, 0, 0, {}, {}),
        Condition(1, u"", QCOND_SQL_TEXT, u"商品ジャンル = \"靴\"", 0, 0, 0, {u"●靴", u"○鞄"}, {17, 18}),
        Condition(0, u"在庫フラグ", QCOND_PARAMETER, u"", 0, 0, 1, {}, {}),
        Condition(0, u"", QCOND_JOIN, u"", 0, 0, 0, {}, {1234, 0x100, 5678, 1, -7}),
        Condition(1, u"価格", QCOND_SORT_DESCENDING, u"", 0, 0, 0, {}, {}),
        Condition(1, u"ショップ名", QCOND_TEXT_EQUAL, u"店", 0, 0, 0, {}, {}),
        Condition(1, u"公開フラグ", QCOND_PARAMETER_NOT, u"", -1, -2147483647 - 1, 0, {}, {}),
    };
}

// The fixture: data set {1000, 1} under {500, 2}, with child A (whose record
// names another parent, {99, 98}) and child B (with one empty query), and two
// queries: the first with the conditions above, the second empty.
Bytes FixtureBytes() {
    // The expected bytes come from plain field structs and not from a QDataSet, so comparing them
    // with a stored object checks Store against a separately built record. Any change here needs
    // the same change in FixtureObject, since RecordByteForByte requires the two to agree byte for
    // byte.
    RecordFields top;
    top.time = 1000, top.serial = 1, top.parentTime = 500, top.parentSerial = 2;
    top.flags = 0x08000004;
    top.modified = 0x60000000;
    top.name = u"おすすめ";
    top.title = u"おすすめ商品";

    RecordFields a;
    // This parent deliberately differs from the enclosing {1000, 1}. It shows that loading keeps
    // the parent identifier found in the record, while m_pParent follows from where the child
    // record is nested.
    a.time = 1000, a.serial = 2, a.parentTime = 99, a.parentSerial = 98;
    a.modified = 0x60000001;
    a.name = u"A";
    RecordFields b;
    b.time = 1000, b.serial = 3, b.parentTime = 1000, b.parentSerial = 1;
    b.flags = 0x00000002;  // disabled, simple filter
    b.modified = 0x60000002;
    b.name = u"B";
    b.tags = u"x";

    std::vector<Bytes> conditions;
    // Both fixtures take their conditions from FixtureConditions, so the list needs editing in one
    // place.
    for (const QCondition& c : FixtureConditions()) conditions.push_back(ConditionRecord(Fields(c)));
    return DataSetRecord(top,
                         {DataSetRecord(a, {}, {}), DataSetRecord(b, {}, {QueryRecord(0, u"", u"", {})})},
                         {QueryRecord(1, u"SQL ZELK", u"(価格 >= $0 && 価格 <= $10000);", conditions),
                          QueryRecord(0, u"", u"", {})});
}

// The same data set made in code.
std::unique_ptr<QDataSet> FixtureObject() {
    auto top = std::make_unique<QDataSet>();
    auto a = std::make_unique<QDataSet>();
    auto b = std::make_unique<QDataSet>();
    // The raw pointers are taken before the moves below, which leave a and b empty. They stay
    // valid because the child list takes over the same objects.
    QDataSet* pA = a.get();
    QDataSet* pB = b.get();
    top->m_dataSets.Add(top.get(), std::move(a));
    top->m_dataSets.Add(top.get(), std::move(b));

    // Identifiers are set after both children have been added, so the values below stand whatever
    // adding a child writes. Child A in particular must end up with {99, 98}.
    top->m_id = {1000, 1};
    top->m_parentId = {500, 2};
    top->m_dwFlags = 0x08000004;
    top->m_tModified = 0x60000000;
    top->m_strName = u"おすすめ";
    top->m_strTitle = u"おすすめ商品";
    pA->m_id = {1000, 2};
    pA->m_parentId = {99, 98};
    pA->m_tModified = 0x60000001;
    pA->m_strName = u"A";
    pB->m_id = {1000, 3};
    pB->m_parentId = {1000, 1};
    pB->m_dwFlags = 0x00000002;
    pB->m_tModified = 0x60000002;
    pB->m_strName = u"B";
    pB->m_strTags = u"x";
    pB->AddQuery();

    // The reference is used up to the last AddCondition and not after the second AddQuery, so
    // nothing here relies on it surviving growth of the query list.
    QDataSetQuery& q0 = top->AddQuery();
    q0.m_nQueryFlag = 1;
    q0.m_strSql = u"SQL ZELK";
    q0.m_strFilter = u"(価格 >= $0 && 価格 <= $10000);";
    for (const QCondition& c : FixtureConditions()) q0.AddCondition(c);
    top->AddQuery();
    return top;
}

// A differing count ends this helper before any entry is compared, so expected is not read past
// its end. ASSERT_EQ returns from the helper alone: the calling test carries on with its next
// statement.
void ExpectConditions(const QDataSetQuery& query, const std::vector<QCondition>& expected) {
    ASSERT_EQ(query.GetConditionCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < query.GetConditionCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(*query.GetCondition(i), expected[static_cast<std::size_t>(i)]);
    }
}

}  // namespace

// ---- Conditions -----------------------------------------------------------

TEST(Condition, RecordByteForByte) {
    // A range on "A" from 2 to 9, written out literally.
    const Bytes literal = {
        1, 0, 0, 0,                  // active
        0xFF, 0xFE, 0xFF, 1, 'A', 0,  // field
        0x10, 0, 0, 0,               // type: range
        0xFF, 0xFE, 0xFF, 0,         // value text
        9, 0, 0, 0,                  // upper bound
        2, 0, 0, 0,                  // lower bound
        0, 0, 0, 0,                  // integer value
        0, 0, 0, 0,                  // no texts
        0, 0, 0, 0,                  // no numbers
    };
    // The flag is set after InitRange because every initialiser clears the condition first, which
    // puts the active flag back to 0. The record adds up to 38 bytes: 6 for the field name, 4 for
    // the empty value text with its marker, and 28 for seven 32-bit numbers.
    QCondition range;
    range.InitRange(u"A", 2, 9);
    range.m_bActive = 1;
    QArchive out;
    EXPECT_TRUE(range.Store(out));
    EXPECT_EQ(out.GetBuffer(), literal);

    // Both lists in use keep their order; the count comes before the entries.
    const QCondition full = Condition(1, u"商品ジャンル", QCOND_SQL_TEXT, u"(x)", -1, 5, 7, {u"●靴", u"○鞄", u""},
                                      {3, -1, 2147483647});
    // The empty last text must be stored as an entry of its own: the text count is 3, not 2.
    // Likewise -1 is an ordinary number in the list and does not end it.
    QArchive out2;
    EXPECT_TRUE(full.Store(out2));
    EXPECT_EQ(out2.GetBuffer(), ConditionRecord(Fields(full)));

    for (const Bytes& bytes : {literal, ConditionRecord(Fields(full))}) {
        QArchive in = LoadingArchive(bytes);
        // The target starts with every field and both lists filled. Anything that Load failed to
        // replace, or appended to, would show up in the bytes stored again below.
        QCondition loaded = Condition(1, u"old", 5, u"old", 1, 1, 1, {u"old"}, {1});
        EXPECT_TRUE(loaded.Load(in));
        EXPECT_EQ(in.BytesLeft(), 0u);
        QArchive again;
        loaded.Store(again);
        EXPECT_EQ(again.GetBuffer(), bytes);
    }
}

TEST(Condition, WrongDirectionIsRefused) {
    QCondition c;
    // There are bytes to read here, so the refusal of Store depends on the archive's direction and
    // not on an empty buffer. The reverse case must also leave the storing archive untouched,
    // which the empty buffer at the end confirms.
    QArchive loading = LoadingArchive(Bytes(64, 0));
    EXPECT_FALSE(c.Store(loading));
    QArchive storing;
    EXPECT_FALSE(c.Load(storing));
    EXPECT_TRUE(storing.GetBuffer().empty());
}

TEST(Condition, StartsAndClearsToZero) {
    const QCondition fresh;
    EXPECT_EQ(Fields(fresh).active, 0u);
    // Equality covers the two lists as well as the plain fields, so this one comparison fixes the
    // whole starting state. The same comparison after Clear shows that no old text or number is
    // left.
    EXPECT_EQ(fresh, Condition(0, u"", 0, u"", 0, 0, 0, {}, {}));

    QCondition dirty = Condition(1, u"f", 7, u"v", 8, 9, 10, {u"t"}, {1, 2});
    dirty.Clear();
    EXPECT_EQ(dirty, fresh);
}

TEST(Condition, TypedInitialisersClearFirstAndSetTheirFields) {
    // Each row wraps its initialiser in a std::function, because the initialisers take different
    // arguments. All expected conditions have the active flag at 0: a caller that wants an active
    // condition has to set the flag after the initialiser, not before.
    struct Case {
        const char* name;
        std::function<void(QCondition&)> init;
        QCondition expected;
    };
    const Case cases[] = {
        {"sql text", [](QCondition& c) { c.InitSqlText(u"価格 > 100"); },
         Condition(0, u"", QCOND_SQL_TEXT, u"価格 > 100", 0, 0, 0, {}, {})},
        {"join", [](QCondition& c) { c.InitJoin(u"j"); }, Condition(0, u"", QCOND_JOIN, u"j", 0, 0, 0, {}, {})},
        {"parameter", [](QCondition& c) { c.InitParameter(u"在庫フラグ", 1); },
         Condition(0, u"在庫フラグ", QCOND_PARAMETER, u"", 0, 0, 1, {}, {})},
        {"range", [](QCondition& c) { c.InitRange(u"価格", 100, 10000); },
         Condition(0, u"価格", QCOND_RANGE, u"", 10000, 100, 0, {}, {})},
        {"keywords", [](QCondition& c) { c.InitKeywords(u"商品名", u"赤 青"); },
         Condition(0, u"商品名", QCOND_KEYWORDS, u"赤 青", 0, 0, 0, {}, {})},
        {"sort ascending", [](QCondition& c) { c.InitSort(false, u"価格"); },
         Condition(0, u"価格", QCOND_SORT_ASCENDING, u"", 0, 0, 0, {}, {})},
        {"sort descending", [](QCondition& c) { c.InitSort(true, u"価格"); },
         Condition(0, u"価格", QCOND_SORT_DESCENDING, u"", 0, 0, 0, {}, {})},
        {"sort without field", [](QCondition& c) { c.InitSort(false, {}); },
         Condition(0, u"", QCOND_SORT_ASCENDING, u"", 0, 0, 0, {}, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every field and both lists hold old values, so an initialiser that set its own fields
        // without clearing first would fail the comparison. A range, for example, must not keep
        // the old integer value 7 or the three old numbers.
        QCondition cond = Condition(1, u"old", 0x77, u"old", 5, 6, 7, {u"●x"}, {1, 2, 3});
        c.init(cond);
        EXPECT_EQ(cond, c.expected);
    }
}

TEST(Condition, CopyIsDeepAndIntAccessIsBounded) {
    QCondition source = Condition(1, u"f", QCOND_JOIN, u"v", 1, 2, 3, {u"a", u"b"}, {10, 20});
    QCondition copy;
    copy.CopyFrom(source);
    EXPECT_EQ(copy, source);
    // One entry is changed in place and one list is lengthened. If the copy shared its lists with
    // the source, the first text would read "changed" and the count would be 3.
    copy.m_texts[0] = u"changed";
    copy.m_numbers.push_back(30);
    EXPECT_EQ(source.m_texts[0], u"a");
    EXPECT_EQ(source.GetIntCount(), 2);

    EXPECT_EQ(source.GetIntAt(0), 10);
    EXPECT_EQ(source.GetIntAt(1), 20);
    // An index outside the list gives -1, which can also be a real entry. Callers that need to
    // tell the two apart have to compare the index with GetIntCount.
    EXPECT_EQ(source.GetIntAt(2), -1);
    EXPECT_EQ(source.GetIntAt(-1), -1);
}

TEST(Condition, DamagedCountsFailWithoutHugeAllocations) {
    ConditionFields f;
    f.field = u"x";
    Bytes head = ConditionRecord(f);
    // With both lists empty, the record ends in two 32-bit counts, so 8 bytes come off. Each block
    // below puts its own counts back on a copy of this head.
    head.resize(head.size() - 8);  // drop both list counts

    {   // A text count far beyond the bytes left.
        Bytes b = head;
        Le32(b, 0x7FFFFFFF);
        QArchive in = LoadingArchive(b);
        QCondition c = Condition(1, u"old", 1, u"", 0, 0, 0, {}, {});
        EXPECT_FALSE(c.Load(in));
        EXPECT_TRUE(in.Failed());
        // A failed load leaves the condition cleared: neither the old field text nor the "x" that
        // was read before the bad count remains.
        EXPECT_EQ(c, QCondition());
    }
    {   // A number count beyond the bytes left.
        Bytes b = head;
        Le32(b, 0);
        // 1000 numbers would need 4000 bytes and 4 follow. One entry is present, so the failure
        // does not depend on the list being entirely missing.
        Le32(b, 1000);
        Le32(b, 1);
        QArchive in = LoadingArchive(b);
        QCondition c;
        EXPECT_FALSE(c.Load(in));
        EXPECT_TRUE(in.GetErrorText().size() > 0);
    }
    {   // Negative counts hold no entries, as in every list of the file.
        Bytes b = head;
        // Read as signed values these are -1 and the lowest 32-bit number. Treated as unsigned
        // they would be enormous counts and the load would fail, so the sign has to be respected.
        // The rest of the condition loads as usual.
        Le32(b, 0xFFFFFFFF);
        Le32(b, 0x80000000);
        QArchive in = LoadingArchive(b);
        QCondition c;
        EXPECT_TRUE(c.Load(in));
        EXPECT_TRUE(c.m_texts.empty());
        EXPECT_TRUE(c.m_numbers.empty());
        EXPECT_EQ(c.m_strField, u"x");
    }
}

// ---- Queries --------------------------------------------------------------

TEST(DataSetQuery, RecordWithoutConditionsReadsBack) {
    const Bytes bytes = QueryRecord(1, u"SQL ZELK", u"SELECT * FROM 商品;", {});
    QDataSet owner;
    QDataSetQuery query;
    // This condition must be gone after loading a record that has none: Load replaces the list and
    // does not add to it.
    query.AddCondition(QCondition());
    QArchive in = LoadingArchive(bytes);
    // The owner is handed to Load because the record holds no reference to it. The query keeps the
    // plain pointer, which the check on m_pOwner confirms.
    EXPECT_TRUE(query.Load(in, &owner));
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(query.m_nQueryFlag, 1);
    EXPECT_EQ(query.m_strSql, u"SQL ZELK");
    EXPECT_EQ(query.m_strFilter, u"SELECT * FROM 商品;");
    EXPECT_EQ(query.GetConditionCount(), 0);
    EXPECT_EQ(query.m_pOwner, &owner);

    QArchive out;
    EXPECT_TRUE(query.Store(out));
    EXPECT_EQ(out.GetBuffer(), bytes);
}

TEST(DataSetQuery, NewQueryAndReset) {
    QDataSetQuery fresh;
    EXPECT_EQ(fresh.m_nQueryFlag, 0);
    EXPECT_TRUE(fresh.m_strSql.empty());
    EXPECT_TRUE(fresh.m_strFilter.empty());
    EXPECT_EQ(fresh.GetConditionCount(), 0);
    EXPECT_EQ(fresh.m_pOwner, nullptr);
    EXPECT_EQ(fresh.GetResult(), nullptr);

    // Every member is given a non-default value, including one record list and a result, so that
    // Reset can be seen to reach each of them or leave it alone.
    QDataSet owner;
    QDataSetQuery q;
    q.m_nQueryFlag = 1;
    q.m_pOwner = &owner;
    q.m_strSql = u"n";
    q.m_strFilter = u"t";
    q.AddCondition(QCondition());
    q.GetRecordList(QRL_PICKUP).Append(3);
    q.SetResult(std::make_unique<FakeResult>(1));
    q.Reset();
    // Reset keeps the marker and the owner, and drops everything else.
    EXPECT_EQ(q.m_nQueryFlag, 1);
    EXPECT_EQ(q.m_pOwner, &owner);
    EXPECT_TRUE(q.m_strSql.empty());
    EXPECT_TRUE(q.m_strFilter.empty());
    EXPECT_EQ(q.GetConditionCount(), 0);
    EXPECT_EQ(q.GetRecordList(QRL_PICKUP).GetCount(), 0);
    EXPECT_EQ(q.GetResult(), nullptr);
}

TEST(DataSetQuery, CopiesOwnTheirConditionsAndCopyResultsAsResults) {
    QDataSet owner;
    QDataSetQuery source;
    source.m_nQueryFlag = 1;
    source.m_strSql = u"SQL ZELK";
    source.m_strFilter = u";";
    source.m_pOwner = &owner;
    QCondition keywords;
    keywords.InitKeywords(u"商品名", u"赤");
    // AddCondition returns the number of conditions after adding, hence 1 for the first.
    EXPECT_EQ(source.AddCondition(keywords), 1);
    keywords.m_strValue = u"caller's own";  // the query holds its own copy
    source.GetRecordList(QRL_RECOMMENDATION).Append(4);
    source.GetRecordList(QRL_EXCLUSION).Append(2);
    auto pResult = std::make_unique<FakeResult>(77);
    // The row count is what shows how the result was copied. The source has 10 rows and a clone
    // starts at 0, so a count of 0 in the copy below means that it went through Clone.
    pResult->m_nRows = 10;
    source.SetResult(std::move(pResult));

    QDataSetQuery copy(source);
    EXPECT_EQ(copy.m_nQueryFlag, 1);
    EXPECT_EQ(copy.m_strSql, u"SQL ZELK");
    EXPECT_EQ(copy.m_strFilter, u";");
    EXPECT_EQ(copy.m_pOwner, &owner);
    ASSERT_EQ(copy.GetConditionCount(), 1);
    // Different addresses mean that the copy has its own condition object. The change to the
    // copied value further down relies on this to leave the source at its old text.
    EXPECT_NE(copy.GetCondition(0), source.GetCondition(0));
    EXPECT_EQ(copy.GetCondition(0)->m_strValue, u"赤");
    EXPECT_EQ(copy.GetRecordList(QRL_RECOMMENDATION).GetIds(), std::vector<std::int32_t>{4});
    EXPECT_EQ(copy.GetRecordList(QRL_EXCLUSION).GetIds(), std::vector<std::int32_t>{2});
    ASSERT_NE(copy.GetResult(), nullptr);
    EXPECT_NE(copy.GetResult(), source.GetResult());
    // The cast holds because FakeResult::Clone makes another FakeResult. The null check before it
    // has to be an ASSERT, since this line dereferences the pointer.
    EXPECT_EQ(static_cast<FakeResult*>(copy.GetResult())->m_nBuiltFor, 77);
    EXPECT_EQ(copy.GetResult()->GetMatchCount(), 0);

    copy.GetCondition(0)->m_strValue = u"青";
    EXPECT_EQ(source.GetCondition(0)->m_strValue, u"赤");

    // Assigning over a query that held conditions replaces them.
    QDataSetQuery target;
    target.AddCondition(QCondition());
    target.AddCondition(QCondition());
    target = source;
    EXPECT_EQ(target.GetConditionCount(), 1);
    // An assignment that emptied its target before reading the source would leave no conditions
    // here, because both are the same object.
    const QDataSetQuery& alias = target;
    target = alias;  // assigning a query to itself keeps everything
    EXPECT_EQ(target.GetConditionCount(), 1);

    // An index just past the end or below zero gives null, so callers can probe for a condition
    // without checking the count first.
    EXPECT_EQ(source.GetCondition(1), nullptr);
    EXPECT_EQ(source.GetCondition(-1), nullptr);
}

TEST(DataSetQuery, DamagedConditionCountFails) {
    Bytes b = QueryRecord(0, u"", u"", {});
    // A query record without conditions ends in its 32-bit condition count. That count is replaced
    // by 50 million with nothing after it, and the load has to fail with no conditions left in the
    // query.
    b.resize(b.size() - 4);
    Le32(b, 50000000);
    QArchive in = LoadingArchive(b);
    QDataSetQuery q;
    EXPECT_FALSE(q.Load(in, nullptr));
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(q.GetConditionCount(), 0);
}

TEST(RecordIdList, BoundedUniqueAndSorted) {
    QRecordIdList list;
    // AddUnique returns the count after the call whether or not it added anything: 1 for the first
    // 5, still 1 for the second, 2 once -3 is in. Append adds without looking for duplicates and
    // reports success as a bool.
    EXPECT_EQ(list.AddUnique(5), 1);
    EXPECT_EQ(list.AddUnique(5), 1);
    EXPECT_EQ(list.AddUnique(-3), 2);
    list.Append(1);
    list.SortAscending();
    EXPECT_EQ(list.GetIds(), (std::vector<std::int32_t>{-3, 1, 5}));
    // As with the numbers of a condition, -1 answers an index outside the list. Negative entries
    // are allowed, as the -3 above shows, so the value alone does not prove that the index was
    // bad.
    EXPECT_EQ(list.GetAt(3), -1);
    EXPECT_EQ(list.GetAt(-1), -1);
    // Copies and a cleared list answer Contains from their own entries.
    QRecordIdList copy = list;
    list.Clear();
    EXPECT_FALSE(list.Contains(5));
    // If membership outlived Clear, the 5 would be taken for a duplicate and the count would stay
    // 0. For the copy the reverse holds: 1 is already among its three entries, so the count stays
    // 3.
    EXPECT_EQ(list.AddUnique(5), 1);
    EXPECT_TRUE(copy.Contains(-3));
    EXPECT_EQ(copy.AddUnique(1), 3);

    QRecordIdList full;
    // The entries run from 0 to kCapacity - 1, so -1 below is a new value and is turned away for
    // lack of room. ASSERT stops at the first failed append and so avoids reporting one failure
    // for every further entry.
    for (int i = 0; i < QRecordIdList::kCapacity; ++i) ASSERT_TRUE(full.Append(i));
    EXPECT_FALSE(full.Append(-1));
    // A full list makes AddUnique return the unchanged count, the same answer as for a duplicate.
    // A caller that must know whether the value went in has to compare counts or ask Contains.
    EXPECT_EQ(full.AddUnique(-1), QRecordIdList::kCapacity);
    EXPECT_EQ(full.GetCount(), QRecordIdList::kCapacity);
}

// ---- Data sets --------------------------------------------------------------

TEST(DataSet, RecordByteForByte) {
    const Bytes fixture = FixtureBytes();
    auto built = FixtureObject();
    // Storing is checked first, on an object made in code. The loading half then starts from the
    // fixture's bytes, so a mistake made alike in Store and Load cannot cancel out.
    EXPECT_EQ(Stored(*built), fixture);

    QDataSet loaded;
    QArchive in = LoadingArchive(fixture);
    ASSERT_TRUE(loaded.Load(in));
    EXPECT_EQ(in.BytesLeft(), 0u);
    // Read on its own, a data set keeps every field of its record, and its
    // children keep their parent identifiers and times: the bytes come back.
    EXPECT_EQ(Stored(loaded), fixture);

    EXPECT_EQ(loaded.m_id, QObjectId(1000, 1));
    EXPECT_EQ(loaded.m_strName, u"おすすめ");
    EXPECT_EQ(loaded.GetFilterKind(), QDATASET_ZELMART);
    ASSERT_EQ(loaded.m_dataSets.GetCount(), 2);
    const QDataSet* a = loaded.m_dataSets.GetAt(0);
    const QDataSet* b = loaded.m_dataSets.GetAt(1);
    EXPECT_EQ(a->m_strName, u"A");
    EXPECT_EQ(b->m_strName, u"B");
    // The parent pointer comes from the nesting of the records and points at the object being
    // loaded, even for child A, whose stored parent identifier names something else.
    EXPECT_EQ(a->m_pParent, &loaded);
    EXPECT_EQ(b->m_pParent, &loaded);
    EXPECT_EQ(a->m_parentId, QObjectId(99, 98));
    EXPECT_EQ(a->m_tModified, 0x60000001);
    EXPECT_FALSE(b->IsEnabled());
    ASSERT_EQ(b->GetQueryCount(), 1);
    // Queries belong to the data set whose record holds them, at every level: the child's query
    // points at the child and not at the top.
    EXPECT_EQ(b->GetQuery(0)->m_pOwner, b);

    ASSERT_EQ(loaded.GetQueryCount(), 2);
    const QDataSetQuery* q0 = loaded.GetQuery(0);
    EXPECT_EQ(q0->m_pOwner, &loaded);
    EXPECT_EQ(loaded.GetQuery(1)->m_pOwner, &loaded);
    EXPECT_EQ(q0->m_nQueryFlag, 1);
    EXPECT_EQ(q0->m_strSql, u"SQL ZELK");
    ExpectConditions(*q0, FixtureConditions());
    EXPECT_EQ(loaded.GetQuery(1)->GetConditionCount(), 0);
    // Results and record lists are not stored.
    EXPECT_EQ(q0->GetResult(), nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q0->GetRecordList(i).GetCount(), 0);
}

TEST(DataSet, StoreAndLoadRefuseTheWrongDirection) {
    QDataSet ds;
    // The whole fixture is available, so neither call can fail for want of data. StoreMembers and
    // LoadMembers each check the direction themselves, as Store and Load of a condition do.
    QArchive loading = LoadingArchive(FixtureBytes());
    EXPECT_FALSE(ds.StoreMembers(loading));
    QArchive storing;
    EXPECT_FALSE(ds.LoadMembers(storing));
    EXPECT_TRUE(storing.GetBuffer().empty());
}

TEST(DataSet, LoadingReplacesQueriesAndChildren) {
    QDataSet ds;
    ds.m_id = {1000, 1};
    // Three queries and one child are in place before loading. Were the loaded ones appended, the
    // counts would be 5 and 3 in place of 2 and 2.
    ds.AddQuery().m_strSql = u"old";
    ds.AddQuery();
    ds.AddQuery();
    // The variable has the base type because AddDataSet takes the pointer by reference and empties
    // it on success; a std::unique_ptr<QDataSet> variable would not bind to that parameter.
    std::unique_ptr<QNode> old = std::make_unique<QDataSet>();
    ds.AddDataSet(old);

    QArchive in = LoadingArchive(FixtureBytes());
    ASSERT_TRUE(ds.Load(in));
    EXPECT_EQ(ds.GetQueryCount(), 2);
    EXPECT_EQ(ds.GetQuery(0)->m_strSql, u"SQL ZELK");
    EXPECT_EQ(ds.m_dataSets.GetCount(), 2);
    EXPECT_EQ(ds.m_dataSets.GetAt(0)->m_strName, u"A");
}

TEST(DataSet, WrongKindChildRecordIsRefused) {
    RecordFields top;
    RecordFields page;
    page.kind = QK_PAGE;
    Bytes pageRecord = CommonPart(page);
    // Two zero counts after the common part are also how a data set without children and queries
    // ends. If the kind were not checked, this page would pass for an empty child data set.
    Le32(pageRecord, 0);
    Le32(pageRecord, 0);
    const Bytes bytes = DataSetRecord(top, {pageRecord}, {});
    QDataSet ds;
    QArchive in = LoadingArchive(bytes);
    EXPECT_FALSE(ds.Load(in));
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(ds.m_dataSets.GetCount(), 0);
}

TEST(DataSet, DamagedRecordsFailAtEveryCutAndOnHugeCounts) {
    const Bytes fixture = FixtureBytes();
    // The loop stops one byte short of the full record, which is the length that loads. Every
    // shorter length must fail, so no trailing part of the record is optional. Each cut has its
    // own archive and data set, and no state carries over.
    for (std::size_t cut = 0; cut < fixture.size(); ++cut) {
        QArchive in = LoadingArchive(Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut)));
        QDataSet ds;
        ASSERT_FALSE(ds.Load(in)) << "cut at " << cut;
        ASSERT_TRUE(in.Failed());
    }

    // Both counts are followed by nothing. The first is the largest signed 32-bit value; the
    // second is modest enough to pass a crude limit and still has no records behind it.
    for (std::uint32_t huge : {0x7FFFFFFFu, 1000000u}) {
        RecordFields top;
        top.kind = QK_DATASET;
        Bytes children = CommonPart(top);
        // The child count follows the common part directly and the query count comes after the
        // children. The second half of the loop therefore writes 0 children first, so that the
        // huge value is read as the query count.
        Le32(children, huge);
        QArchive in = LoadingArchive(children);
        QDataSet ds;
        EXPECT_FALSE(ds.Load(in));

        Bytes queries = CommonPart(top);
        Le32(queries, 0);
        Le32(queries, huge);
        QArchive in2 = LoadingArchive(queries);
        QDataSet ds2;
        EXPECT_FALSE(ds2.Load(in2));
        EXPECT_EQ(ds2.GetQueryCount(), 0);
    }
}

TEST(DataSet, NewDataSetDefaults) {
    QDataSet ds;
    EXPECT_EQ(ds.m_nKind, QK_DATASET);
    // The data set is disabled and given a query beforehand, so the checks after InitNew show that
    // it resets an object in use: enabled again, without queries and under a new identifier. A
    // search for the old identifier no longer finds it.
    ds.SetEnabled(false);
    ds.AddQuery();
    const QObjectId before = ds.m_id;
    ds.InitNew();
    EXPECT_EQ(ds.m_nKind, QK_DATASET);
    EXPECT_NE(ds.m_id, before);
    EXPECT_EQ(ds.m_strName, u"データセット");
    EXPECT_EQ(ds.m_strTitle, u"データセット");
    EXPECT_EQ(ds.m_dwFlags, QNF_ENABLED | QDATASET_ZELMART);
    EXPECT_TRUE(ds.IsProductFilter());
    // No query yet: it gets one when it is first edited.
    EXPECT_EQ(ds.GetQueryCount(), 0);
    // With no query 0, both calls answer -1. For GetResultCount this differs from 0, which stands
    // for a query that has no result yet.
    EXPECT_EQ(ds.RunQuery(0), -1);
    EXPECT_EQ(ds.GetResultCount(0), -1);
}

TEST(DataSet, FilterKindAcceptsOnlyTheThreeKinds) {
    const struct {
        std::uint32_t kind;
        bool accepted;
    } cases[] = {{1, true}, {2, true}, {4, true}, {0, false}, {3, false}, {8, false}, {0x104, false}};
    // The refused 3 combines two valid kinds, and 0x104 contains the valid 4 along with another
    // bit. The value must thus equal one of the three kinds; masking it first would let 0x104
    // through.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QDataSet ds;
        ds.InitNew();
        ds.SetEnabled(false);
        // Clearing the time makes the effect visible: an accepted kind sets it again, a refused
        // one leaves it at 0 along with the kind that InitNew gave.
        ds.m_tModified = 0;
        EXPECT_EQ(ds.SetFilterKind(c.kind), c.accepted);
        EXPECT_EQ(ds.GetFilterKind(), c.accepted ? c.kind : QDATASET_ZELMART);
        EXPECT_FALSE(ds.IsEnabled());  // the other bits stay
        EXPECT_EQ(ds.m_tModified != 0, c.accepted);
    }
}

TEST(DataSet, PropertyCodes) {
    const struct {
        std::uint32_t code;
        int set;
        bool get;
        std::u16string expected;
    } cases[] = {
        {QP_NAME, 1, true, u"text"},
        {QP_TITLE, 1, true, u"text"},
        {QP_DATASET_FILTER_KIND, 0, false, u"unchanged"},
        {QP_DATA_DATABASE, 0, false, u"unchanged"},
        {QP_DATA_SOURCE, 0, false, u"unchanged"},
        {0x100, 0, false, u"unchanged"},
    };
    // In each row, set is what SetFieldText returns, get is what GetFieldText returns, and
    // expected is the text read back. SetProperty given a text answers 0 for all six codes, the
    // name and title included, so text goes through SetFieldText.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        QDataSet ds;
        ds.InitNew();
        EXPECT_EQ(ds.SetProperty(c.code, u"text"), 0);
        EXPECT_EQ(ds.SetFieldText(c.code, u"text"), c.set);
        // The output starts with a known text because a refused read must leave it alone. A caller
        // may thus keep a default in it.
        std::u16string out = u"unchanged";
        EXPECT_EQ(ds.GetFieldText(c.code, out), c.get);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(ds.GetFilterKind(), QDATASET_ZELMART);
    }
}

TEST(DataSet, CopiesKeepIdentifiersUntilNewOnesAreAssigned) {
    // Copying takes two steps. CopyDataSetsFrom makes a deep copy that still carries the source's
    // identifiers, and its inner parent pointers still lead to the source. AssignNewIds then makes
    // the copied tree consistent in itself. Between the two, a search by identifier cannot tell
    // copy from source.
    QData owner;
    std::unique_ptr<QNode> fixture(FixtureObject().release());
    QDataSet* pSource = static_cast<QDataSet*>(fixture.get());
    ASSERT_EQ(owner.AddDataSet(fixture), 1);
    // A's own {99, 98} is replaced so that both children name the data set that holds them; B
    // already does.
    pSource->m_dataSets.GetAt(0)->m_parentId = pSource->m_id;
    // A grandchild, so that the copy goes three levels deep.
    std::unique_ptr<QNode> grandchild = std::make_unique<QDataSet>();
    static_cast<QDataSet*>(grandchild.get())->m_strName = u"A1";
    QDataSet* pA = pSource->m_dataSets.GetAt(0);
    ASSERT_EQ(pA->AddDataSet(grandchild), 1);

    QChildList<QDataSet> copies;
    // The list starts with one entry. A count of 1 after the copy shows replacement, since
    // appending would give 2.
    copies.Add(nullptr, std::make_unique<QDataSet>());  // replaced by the copy
    CopyDataSetsFrom(copies, owner.m_dataSets);
    ASSERT_EQ(copies.GetCount(), 1);
    QDataSet* pCopy = copies.GetAt(0);

    // Identifiers, parents and fields are the source's.
    EXPECT_NE(pCopy, pSource);
    EXPECT_EQ(pCopy->m_id, pSource->m_id);
    // The copied top points at the source's parent, although that parent does not hold it in its
    // list. Whoever puts the copy elsewhere has to set this pointer.
    EXPECT_EQ(pCopy->m_pParent, &owner);
    EXPECT_EQ(pCopy->m_parentId, owner.m_id);
    EXPECT_EQ(pCopy->m_strName, pSource->m_strName);
    EXPECT_EQ(pCopy->m_dwFlags, pSource->m_dwFlags);
    ASSERT_EQ(pCopy->m_dataSets.GetCount(), 2);
    QDataSet* pCopyA = pCopy->m_dataSets.GetAt(0);
    EXPECT_EQ(pCopyA->m_id, pA->m_id);
    // The source has to stay alive until AssignNewIds has run, as this pointer would otherwise
    // lead to a destroyed object.
    EXPECT_EQ(pCopyA->m_pParent, pSource);  // until new identifiers are given
    ASSERT_EQ(pCopyA->m_dataSets.GetCount(), 1);
    EXPECT_EQ(pCopyA->m_dataSets.GetAt(0)->m_strName, u"A1");

    // Every copied query belongs to its new data set and owns its own
    // conditions.
    ASSERT_EQ(pCopy->GetQueryCount(), 2);
    // An owner pointer copied unchanged would still name the source data set, so copying a data
    // set has to redirect the owner in every query, those of its children included.
    for (int i = 0; i < pCopy->GetQueryCount(); ++i) EXPECT_EQ(pCopy->GetQuery(i)->m_pOwner, pCopy);
    EXPECT_EQ(pCopy->m_dataSets.GetAt(1)->GetQuery(0)->m_pOwner, pCopy->m_dataSets.GetAt(1));
    ExpectConditions(*pCopy->GetQuery(0), FixtureConditions());
    // One change lengthens a list inside a condition and the other replaces a text. The source's
    // conditions are then compared in full, so sharing at either depth would be noticed.
    pCopy->GetQuery(0)->GetCondition(2)->m_texts.push_back(u"●帽子");
    pCopy->GetQuery(0)->GetCondition(0)->m_strValue = u"changed";
    ExpectConditions(*pSource->GetQuery(0), FixtureConditions());

    // New identifiers, pre-order, for the whole copied subtree; every child
    // names the copy that holds it.
    const std::int32_t nSerial = QObjectId::s_nNextSerial;
    pCopy->AssignNewIds();
    EXPECT_EQ(pCopy->m_id.m_nSerial, nSerial);
    EXPECT_EQ(pCopyA->m_id.m_nSerial, nSerial + 1);
    EXPECT_EQ(pCopyA->m_dataSets.GetAt(0)->m_id.m_nSerial, nSerial + 2);
    EXPECT_EQ(pCopy->m_dataSets.GetAt(1)->m_id.m_nSerial, nSerial + 3);
    std::vector<QNode*> copied, sources;
    pCopy->CollectDataSets(copied);
    pSource->CollectDataSets(sources);
    ASSERT_EQ(copied.size(), sources.size());
    // CollectDataSets visits both trees in the same order, so equal positions pair each copy with
    // its source.
    for (std::size_t i = 0; i < copied.size(); ++i) EXPECT_NE(copied[i]->m_id, sources[i]->m_id);
    EXPECT_EQ(pCopyA->m_pParent, pCopy);
    EXPECT_EQ(pCopyA->m_parentId, pCopy->m_id);
    EXPECT_EQ(pCopyA->m_dataSets.GetAt(0)->m_pParent, pCopyA);
    EXPECT_EQ(pCopyA->m_dataSets.GetAt(0)->m_parentId, pCopyA->m_id);
    // The top of the copy is placed by its caller.
    EXPECT_EQ(pCopy->m_pParent, &owner);
}

TEST(DataSet, AssignFromItsOwnChild) {
    auto top = FixtureObject();
    QDataSet* pB = top->m_dataSets.GetAt(1);
    // The source is owned by the target. Assign must take what it needs before it drops the old
    // children, or it would read from a destroyed object. B goes with the other children, so pB is
    // not used again after this line.
    top->Assign(*pB);
    EXPECT_EQ(top->m_strName, u"B");
    EXPECT_EQ(top->m_dataSets.GetCount(), 0);
    ASSERT_EQ(top->GetQueryCount(), 1);
    EXPECT_EQ(top->GetQuery(0)->m_pOwner, top.get());
}

TEST(DataSet, OnlyDataSetsAreAddedOrRemoved) {
    QDataSet ds;
    std::unique_ptr<QNode> data = std::make_unique<QData>();
    // A refusal returns -1 and leaves the object with the caller; success returns the new count
    // and empties the caller's pointer. The non-null checks matter because a refused object must
    // not be lost or destroyed.
    EXPECT_EQ(ds.AddDataSet(data), -1);
    EXPECT_NE(data, nullptr);

    // The kind code alone does not make a data set.
    auto leaf = std::make_unique<TestLeaf>();
    // A check on the kind code alone would accept this leaf and treat it as a QDataSet, which it
    // is not. AddDataSet has to look at the object's real type as well.
    leaf->m_nKind = QK_DATASET;
    std::unique_ptr<QNode> fake(leaf.release());
    EXPECT_EQ(ds.AddDataSet(fake), -1);
    EXPECT_NE(fake, nullptr);

    std::unique_ptr<QNode> empty;
    EXPECT_EQ(ds.AddDataSet(empty), -1);

    {   // A detached data set cannot be put below its own descendant.
        std::unique_ptr<QNode> top = std::make_unique<QDataSet>();
        std::unique_ptr<QNode> below = std::make_unique<QDataSet>();
        QDataSet* pBelow = static_cast<QDataSet*>(below.get());
        ASSERT_EQ(static_cast<QDataSet*>(top.get())->AddDataSet(below), 1);
        // Accepting this would close a ring in which each data set owns the other: nothing outside
        // would own either one, and a walk through the children would not end.
        EXPECT_EQ(pBelow->AddDataSet(top), -1);
        EXPECT_NE(top, nullptr);
        EXPECT_EQ(pBelow->m_dataSets.GetCount(), 0);
    }

    std::unique_ptr<QNode> child = std::make_unique<QDataSet>();
    // The raw pointer identifies the child after AddDataSet has emptied the owning one.
    QNode* pChild = child.get();
    EXPECT_EQ(ds.AddDataSet(child), 1);
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(pChild->m_pParent, &ds);
    EXPECT_EQ(pChild->m_parentId, ds.m_id);
    EXPECT_EQ(ds.m_dataSets.GetCount(), 1);

    // RemoveChild refuses other kinds and other objects with the same
    // identifier.
    EXPECT_EQ(ds.RemoveChild(data.get()), nullptr);
    QDataSet twin;
    twin.m_id = pChild->m_id;
    EXPECT_EQ(ds.RemoveChild(&twin), nullptr);
    EXPECT_EQ(ds.RemoveChild(nullptr), nullptr);
    // Ownership returns to the caller, and removed keeps the child alive for the checks that
    // follow. Both links to the former parent, pointer and identifier, are cleared.
    std::unique_ptr<QNode> removed = ds.RemoveChild(pChild);
    EXPECT_EQ(removed.get(), pChild);
    EXPECT_EQ(pChild->m_pParent, nullptr);
    EXPECT_TRUE(pChild->m_parentId.IsNull());
    EXPECT_EQ(ds.m_dataSets.GetCount(), 0);
}

TEST(DataSet, CollectTreeAndSearch) {
    QDataSet root;
    root.m_strName = u"root";
    auto make = [](std::u16string name) {
        std::unique_ptr<QNode> p = std::make_unique<QDataSet>();
        p->m_strName = std::move(name);
        return p;
    };
    std::unique_ptr<QNode> a = make(u"A"), b = make(u"B"), a1 = make(u"A1");
    QDataSet* pA = static_cast<QDataSet*>(a.get());
    QNode* pA1 = a1.get();
    // A1 goes under A before A itself is handed to the root. pA and pA1 remain usable after each
    // transfer because the objects themselves do not move.
    pA->AddDataSet(a1);
    root.AddDataSet(a);
    root.AddDataSet(b);
    pA1->SetEnabled(false);

    std::vector<QNode*> all;
    root.CollectDataSets(all);
    std::vector<std::u16string> names;
    for (QNode* p : all) names.push_back(p->m_strName);
    // A parent comes before its children, and a child's whole subtree before the next sibling. The
    // root itself is included.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"root", u"A", u"A1", u"B"}));

    RecordingTree tree;
    std::vector<QTreeItem> items;
    EXPECT_TRUE(root.AddToTree(QTreeItem(), tree, items));
    ASSERT_EQ(tree.m_items.size(), 4u);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(tree.m_items[0].parent, nullptr);
    // Items appear in the same order as in all, and each hangs under its parent's handle. B, at
    // position 3, hangs under item 0 and not under A1, which was added just before it.
    EXPECT_EQ(tree.m_items[1].parent, items[0].GetHandle());
    EXPECT_EQ(tree.m_items[2].parent, items[1].GetHandle());
    EXPECT_EQ(tree.m_items[3].parent, items[0].GetHandle());
    EXPECT_EQ(tree.m_items[2].text, u"A1");
    EXPECT_EQ(tree.m_items[3].data, all[3]);
    // Enabled data sets use separate images for the plain and the selected state, disabled ones a
    // single image for both.
    EXPECT_EQ(tree.m_items[0].image, 25);
    EXPECT_EQ(tree.m_items[0].selectedImage, 24);
    EXPECT_EQ(tree.m_items[2].image, 26);  // disabled
    EXPECT_EQ(tree.m_items[2].selectedImage, 26);

    // The search starts with the data set itself, then goes down through all levels; an unknown
    // identifier gives null.
    EXPECT_EQ(root.FindById(root.m_id), &root);
    EXPECT_EQ(root.FindById(pA1->m_id), pA1);
    EXPECT_EQ(root.FindById(all[3]->m_id), all[3]);
    EXPECT_EQ(root.FindById(QObjectId(1, 1)), nullptr);
}

TEST(DataSet, QueriesKeepTheirOwnerWhenTheListGrows) {
    QDataSet ds;
    // With 40 additions, a list that reallocates has to move its queries several times. The owner
    // pointer must survive this, as must the conditions, which carry the loop index as a check.
    // The reference q is used within its own round, before the next AddQuery.
    for (int i = 0; i < 40; ++i) {
        QDataSetQuery& q = ds.AddQuery();
        QCondition c;
        c.InitParameter(u"価格", i);
        q.AddCondition(c);
    }
    ASSERT_EQ(ds.GetQueryCount(), 40);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(ds.GetQuery(i)->m_pOwner, &ds);
        EXPECT_EQ(ds.GetQuery(i)->GetCondition(0)->m_nValue, i);
    }
    EXPECT_EQ(ds.GetQuery(40), nullptr);
    EXPECT_EQ(ds.GetQuery(-1), nullptr);

    ds.GetQuery(0)->GetRecordList(QRL_VISIBLE).Append(1);
    ds.GetQuery(0)->GetRecordList(QRL_EXCLUSION).Append(2);
    ds.GetQuery(1)->GetRecordList(QRL_VISIBLE).Append(1);
    // This empties the record lists of query 0 and leaves the other queries alone: query 1 still
    // has its visible entry afterwards.
    ds.ClearMarkedLists();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ds.GetQuery(0)->GetRecordList(i).GetCount(), 0);
    EXPECT_EQ(ds.GetQuery(1)->GetRecordList(QRL_VISIBLE).GetCount(), 1);
}

TEST(DataSet, ProductDataCallsWithoutAndWithServices) {
    QDataSet ds;
    ds.m_strName = u"S";
    ds.AddQuery();
    std::u16string out = u"unchanged";

    // Nothing installed: nothing there.
    ASSERT_EQ(GetProductData(), nullptr);
    EXPECT_EQ(ds.RunQuery(0), -1);
    // Query 0 exists without a result and counts 0, while a query that does not exist gives -1.
    EXPECT_EQ(ds.GetResultCount(0), 0);
    EXPECT_EQ(ds.GetResultCount(1), -1);
    EXPECT_FALSE(ds.GetResultField(0, 0, u"商品名", out));
    EXPECT_EQ(out, u"unchanged");
    EXPECT_FALSE(ds.GetQuery(0)->BuildFilterText());
    // Without services these two calls have nothing to pass on and must simply return.
    ds.UpdateMarkedRecordLists();
    ds.PruneGenreConditions(0);

    RecordingServices services;
    // The services are declared before the scope, so they are destroyed after it and outlive their
    // installation.
    ServicesScope scope(services);
    EXPECT_EQ(ds.RunQuery(0), 42);
    EXPECT_EQ(ds.RunQuery(1), -1);  // no query 1: not passed on
    EXPECT_TRUE(ds.GetResultField(0, 3, u"商品名", out));
    EXPECT_EQ(out, u"value");
    EXPECT_FALSE(ds.GetResultField(2, 0, u"商品名", out));
    EXPECT_TRUE(ds.GetQuery(0)->BuildFilterText());
    EXPECT_EQ(ds.GetQuery(0)->m_strFilter, u";");
    ds.UpdateMarkedRecordLists();
    ds.PruneGenreConditions(0);
    ds.PruneShopConditions(0);
    ds.PruneMakerConditions(0);
    // An index without a query is dropped before it reaches the services, on both sides of the
    // range. Neither call appears in the log compared below.
    ds.PruneMakerConditions(-1);
    ds.PruneShopConditions(5);
    // The log holds the seven calls that were passed on, in order. The calls made before the
    // services were installed are absent, as are those for queries that do not exist.
    EXPECT_EQ(services.m_calls,
              (std::vector<std::u16string>{u"RunQuery S 0", u"GetResultField 0 3 商品名", u"BuildFilterText",
                                           u"UpdateMarkedRecordLists", u"PruneGenre 0", u"PruneShop 0",
                                           u"PruneMaker 0"}));

    auto pResult = std::make_unique<FakeResult>(1);
    pResult->m_nRows = 7;
    // The query takes over the result, and GetResultCount then reports that result's own count of
    // 7.
    ds.GetQuery(0)->SetResult(std::move(pResult));
    EXPECT_EQ(ds.GetResultCount(0), 7);
}
