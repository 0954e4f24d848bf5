// Data objects: the record byte for byte, data-source codes, the database
// path property and the three path setters against real files in a real
// program root and site work folder, the initialiser with its product
// database, copies, identifiers, child rules and the database slot.

#include "DataFixtures.h"

#include "model/QClass.h"
#include "model/QData.h"
#include "model/QDataSource.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <optional>

using namespace zelk;
using namespace zelk::test;
using zelk::testing::ScopedRoot;

namespace {

// Creates a file below the root (relative in the "\" form); returns its path.
std::u16string MakeFile(const ScopedRoot& root, std::u16string_view relative) {
    // The content is a placeholder. The tests here look at whether the name is accepted, and none
    // of them reads the file back.
    const std::u16string path = root / relative;
    zelk::testing::WriteBytes(path, "db");
    return path;
}

// Slots are compared by address and never followed, so the address of a local int can stand for
// one. The int must stay alive as long as the pointer is compared, and nothing may dereference the
// result.
QDatabaseSlot* FakeSlot(int& anchor) { return reinterpret_cast<QDatabaseSlot*>(&anchor); }

// These values must stay equal, field for field, to those that DataObject() sets, because the
// first test compares the two byte for byte. Bit 0x400 of the flags is the ZELK source bit, and
// the name carries the identifier 2000::1 in its text form.
RecordFields DataCommon() {
    RecordFields f;
    f.kind = QK_DATA;
    f.time = 2000, f.serial = 1, f.parentTime = 300, f.parentSerial = 4;
    f.flags = 0x08000402;
    f.modified = 0x61000000;
    f.name = u"データ2000::1";
    f.title = u"データ2000::1";
    return f;
}

// A data object with all four texts set and one data set, whose record names
// the given parent.
Bytes DataFixture(std::uint32_t childParentTime, std::uint32_t childParentSerial) {
    // The layout is the common part, four texts, a count of data sets and then that many complete
    // data-set records. A change to the stored format has to be made here by hand as well.
    Bytes b = CommonPart(DataCommon());
    // The order of the texts is fixed by the format: absolute path, site path, program path, then
    // the auxiliary text. Each has a different value, so two swapped fields show up in the
    // comparison.
    Str(b, u"\\db\\a.mdb");
    Str(b, u"items.mdb");
    Str(b, u"\\ZELK\\zelk.mdb");
    Str(b, u"aux");
    Le32(b, 1);
    RecordFields child;
    // The parent's identifier comes from the caller. With 2000::1 the record is what storing
    // produces; with a wrong one such as 7::7 it shows that loading does not rely on it.
    child.time = 2000, child.serial = 2, child.parentTime = childParentTime, child.parentSerial = childParentSerial;
    child.flags = 0x08000001;
    child.modified = 0x61000001;
    child.name = u"一般";
    // Fields not set here stay zero or empty, so the condition record ends with two zero counts,
    // one for its texts and one for its numbers.
    ConditionFields sql;
    sql.active = 1;
    sql.type = QCOND_SQL_TEXT;
    sql.value = u"価格 > 100";
    // The query holds the text twice: once as its own filter ending in ";" and once, without it,
    // as the value of its single condition. Both are stored, so DataObject() has to set both.
    Append(b, DataSetRecord(child, {}, {QueryRecord(0, u"SQL", u"価格 > 100;", {ConditionRecord(sql)})}));
    return b;
}

// Builds in memory the object that DataFixture(2000, 1) describes in bytes. Other tests use it as
// a filled object, so a value changed here must be changed in the byte builder too.
std::unique_ptr<QData> DataObject() {
    auto data = std::make_unique<QData>();
    std::unique_ptr<QNode> child = std::make_unique<QDataSet>();
    // AddDataSet takes the object out of the unique_ptr when it accepts it, so the plain pointer
    // has to be taken beforehand.
    QDataSet* pChild = static_cast<QDataSet*>(child.get());
    data->AddDataSet(child);
    // The fixed values are assigned after AddDataSet, because entering a list stamps the child
    // with the current time and with its holder's identifier. Set earlier, the child's values
    // would be overwritten and the bytes would differ from run to run.
    data->m_id = {2000, 1};
    data->m_parentId = {300, 4};
    data->m_dwFlags = 0x08000402;
    data->m_tModified = 0x61000000;
    data->m_strName = data->m_strTitle = u"データ2000::1";
    data->m_strDbPath = u"\\db\\a.mdb";
    data->m_strSiteDbPath = u"items.mdb";
    data->m_strAppDbPath = u"\\ZELK\\zelk.mdb";
    data->m_strAux = u"aux";
    pChild->m_id = {2000, 2};
    // The child was linked while the data object still had its original identifier, so the parent
    // identifier has to be brought into line with 2000::1 by hand.
    pChild->m_parentId = data->m_id;
    pChild->m_dwFlags = 0x08000001;
    pChild->m_tModified = 0x61000001;
    pChild->m_strName = u"一般";
    QDataSetQuery& q = pChild->AddQuery();
    q.m_strSql = u"SQL";
    q.m_strFilter = u"価格 > 100;";
    QCondition sql;
    sql.InitSqlText(u"価格 > 100");
    sql.m_bActive = 1;
    q.AddCondition(sql);
    return data;
}

}  // namespace

// Checks both directions against the hand-built bytes: the object in memory stores to them, and an
// object loaded from a record stores to them again.
TEST(DataObject, RecordByteForByte) {
    const Bytes fixture = DataFixture(2000, 1);
    EXPECT_EQ(Stored(*DataObject()), fixture);

    // Taken before loading, so that the stamp given to the data set can be checked with a lower
    // bound instead of an exact time.
    const std::time_t before = std::time(nullptr);
    QData loaded;
    // The data set's record names 7::7 as its parent, which is not the data object's identifier.
    // The checks below expect 2000::1 in its place.
    QArchive in = LoadingArchive(DataFixture(7, 7));
    ASSERT_TRUE(loaded.Load(in));
    // The load must use up the record exactly. Bytes left over would make a following record in
    // the same archive start at the wrong place.
    EXPECT_EQ(in.BytesLeft(), 0u);
    EXPECT_EQ(loaded.m_id, QObjectId(2000, 1));
    EXPECT_EQ(loaded.m_parentId, QObjectId(300, 4));
    EXPECT_EQ(loaded.GetSourceCode(), u"ZELK");
    EXPECT_EQ(loaded.GetSubKind(), QDATA_SUBKIND_PRODUCT);
    EXPECT_EQ(loaded.m_strDbPath, u"\\db\\a.mdb");
    EXPECT_EQ(loaded.m_strSiteDbPath, u"items.mdb");
    EXPECT_EQ(loaded.m_strAppDbPath, u"\\ZELK\\zelk.mdb");
    EXPECT_EQ(loaded.m_strAux, u"aux");
    EXPECT_EQ(loaded.m_pDatabaseSlot, nullptr);

    // The data sets are a list record: each names its holder and the time of
    // loading, whatever its record held.
    ASSERT_EQ(loaded.m_dataSets.GetCount(), 1);
    QDataSet* child = loaded.m_dataSets.GetAt(0);
    EXPECT_EQ(child->m_pParent, &loaded);
    EXPECT_EQ(child->m_parentId, loaded.m_id);
    EXPECT_GE(child->m_tModified, before);
    EXPECT_EQ(child->m_strName, u"一般");
    ASSERT_EQ(child->GetQueryCount(), 1);
    EXPECT_EQ(child->GetQuery(0)->m_pOwner, child);
    ASSERT_EQ(child->GetQuery(0)->GetConditionCount(), 1);
    EXPECT_EQ(child->GetQuery(0)->GetCondition(0)->m_strValue, u"価格 > 100");

    // Loading stamped the data set with the current time, so the recorded time is put back before
    // comparing. The parent identifier needs no such step: loading has already turned 7::7 into
    // 2000::1, which is what the fixture holds.
    child->m_tModified = 0x61000001;
    EXPECT_EQ(Stored(loaded), fixture);
}

// Each call must check the archive's direction before touching it: storing into a loading archive
// and loading from a storing one both answer false, and the storing archive's buffer stays empty.
TEST(DataObject, StoreAndLoadRefuseTheWrongDirection) {
    QData data;
    QArchive loading = LoadingArchive(DataFixture(0, 0));
    EXPECT_FALSE(data.StoreMembers(loading));
    QArchive storing;
    EXPECT_FALSE(data.LoadMembers(storing));
    EXPECT_TRUE(storing.GetBuffer().empty());
}

TEST(DataObject, DataListOfTheWrongKindIsRefused) {
    // A data object record whose list holds a data object instead of a data
    // set cannot be read into the list.
    Bytes b = CommonPart(DataCommon());
    // Four empty texts and a count of one, followed by an inner record that is complete in itself,
    // with its own texts and a zero count. The kind of the inner object is therefore the one thing
    // wrong with the list.
    for (int i = 0; i < 4; ++i) Str(b, u"");
    Le32(b, 1);
    Bytes inner = CommonPart(DataCommon());
    for (int i = 0; i < 4; ++i) Str(inner, u"");
    Le32(inner, 0);
    Append(b, inner);
    QData data;
    QArchive in = LoadingArchive(b);
    // The refusal has to reach the caller in two ways, as the result of Load and as the failed
    // state of the archive, and the refused object must not remain in the list.
    EXPECT_FALSE(data.Load(in));
    EXPECT_TRUE(in.Failed());
    EXPECT_EQ(data.m_dataSets.GetCount(), 0);

    // Truncated anywhere, the record fails cleanly.
    const Bytes fixture = DataFixture(2000, 1);
    // Tries each proper prefix, from the empty record to one byte short. The full length is left
    // out because that record loads. ASSERT stops at the first cut that is wrongly accepted, and
    // the message names it.
    for (std::size_t cut = 0; cut < fixture.size(); ++cut) {
        QArchive part = LoadingArchive(Bytes(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(cut)));
        QData d;
        ASSERT_FALSE(d.Load(part)) << "cut at " << cut;
    }
}

// Init clears the absolute path, the auxiliary text, the data sets and the slot, resets the flags
// and gives a new identifier, yet leaves the site and program paths. Callers that want no path at
// all after Init have to empty those two themselves.
TEST(DataObject, InitKeepsTheRelativePaths) {
    auto data = DataObject();
    int anchor = 0;
    data->m_pDatabaseSlot = FakeSlot(anchor);
    data->Init();
    EXPECT_EQ(data->m_nKind, QK_DATA);
    EXPECT_EQ(data->m_dwFlags, QNF_ENABLED);
    EXPECT_TRUE(data->m_strDbPath.empty());
    EXPECT_TRUE(data->m_strAux.empty());
    EXPECT_EQ(data->m_strSiteDbPath, u"items.mdb");
    EXPECT_EQ(data->m_strAppDbPath, u"\\ZELK\\zelk.mdb");
    EXPECT_EQ(data->m_dataSets.GetCount(), 0);
    EXPECT_EQ(data->m_pDatabaseSlot, nullptr);
    EXPECT_NE(data->m_id, QObjectId(2000, 1));
}

// When several source bits are set, the winner follows neither the lowest nor the highest bit.
// 0x2400 gives ZELK, so 0x400 goes before 0x2000; 0x3800 gives QZVE, so 0x2000 goes before 0x1000
// and 0x800; 0x0300 gives SITOVA, so 0x200 goes before 0x100. Bits 0x4000 and 0x8000, and those
// below 0x100, name no source.
TEST(DataObject, SourceCodeTakesTheFirstBitInItsOrder) {
    const struct {
        std::uint32_t bits;
        const char16_t* code;
    } cases[] = {
        {0x0000, u""},      {0x0100, u"COMMON"}, {0x0200, u"SITOVA"}, {0x0400, u"ZELK"},
        {0x0800, u"KORNU"}, {0x1000, u"TARVEN"}, {0x2000, u"QZVE"},   {0x2400, u"ZELK"},
        {0x0300, u"SITOVA"}, {0x3800, u"QZVE"},  {0x1900, u"TARVEN"}, {0x4000, u""},
        {0x8000, u""},      {0x00FF, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        QData data;
        data.m_dwFlags = QNF_ENABLED | c.bits;
        EXPECT_EQ(data.GetSourceCode(), c.code);
    }
}

// A setter replaces all source bits at once and leaves the enabled flag and the sub-kind as they
// were. It also stamps the time and looks up the slot for the new code.
TEST(DataObject, CodeSettersReplaceTheCodeByte) {
    using Setter = void (QData::*)();
    const struct {
        Setter setter;
        std::uint32_t bit;
        const char16_t* code;
    } cases[] = {
        {&QData::SetSourceCommon, 0x100, u"COMMON"}, {&QData::SetSourceSitova, 0x200, u"SITOVA"},
        {&QData::SetSourceZelk, 0x400, u"ZELK"},     {&QData::SetSourceKornu, 0x800, u"KORNU"},
        {&QData::SetSourceTarven, 0x1000, u"TARVEN"}, {&QData::SetSourceQzve, 0x2000, u"QZVE"},
    };
    RecordingServices services;
    ServicesScope scope(services);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        QData data;
        // Starts with two source bits, 0x400 and 0x2000. A setter that only added its bit would
        // leave them behind, and for KORNU the result would be 0x2C00 instead of 0x0800.
        data.m_dwFlags = QNF_ENABLED | 0x2400 | QDATA_SUBKIND_PRODUCT;
        // Zero cannot be mistaken for a fresh stamp, so any other value afterwards shows that the
        // setter marked the object as modified.
        data.m_tModified = 0;
        services.m_calls.clear();
        (data.*c.setter)();
        EXPECT_EQ(data.m_dwFlags, QNF_ENABLED | c.bit | QDATA_SUBKIND_PRODUCT);
        EXPECT_EQ(data.GetSourceCode(), c.code);
        EXPECT_NE(data.m_tModified, 0);
        // Exactly one lookup, made with the new code, is expected. The setter resolves the slot
        // itself and does not leave it to the next GetDatabaseSlot.
        EXPECT_EQ(services.m_calls, std::vector<std::u16string>{u"FindDatabaseSlot " + std::u16string(c.code)});
    }

    QData data;
    data.SetSourceZelk();
    data.m_tModified = 0;
    // The refused masks are no bit, two bits at once, a bit of the code byte that has no source,
    // and a bit outside that byte. A refusal must change neither the source nor the time.
    for (std::uint32_t bad : {0u, 0x300u, 0x4000u, 0x1u}) EXPECT_FALSE(data.SetSourceBits(bad));
    EXPECT_EQ(data.GetSourceBits(), QDATA_SOURCE_ZELK);
    EXPECT_EQ(data.m_tModified, 0);
}

// The slot is a cached pointer: GetDatabaseSlot fills it when it is null, and a change of source
// looks it up again.
TEST(DataObject, DatabaseSlotIsResolvedThroughTheServices) {
    QData data;
    data.SetSourceZelk();
    // A lookup without services gives null, and that null must not count as a final answer,
    // because the same object finds its slot below once services are installed.
    EXPECT_EQ(data.GetDatabaseSlot(), nullptr);  // nothing installed

    int anchor = 0;
    RecordingServices services;
    services.m_pZelkSlot = FakeSlot(anchor);
    // Declared after the services, so it is destroyed first and the global pointer is withdrawn
    // while the services still exist.
    ServicesScope scope(services);
    EXPECT_EQ(data.m_pDatabaseSlot, nullptr);
    EXPECT_EQ(data.GetDatabaseSlot(), FakeSlot(anchor));  // resolved on first use
    EXPECT_EQ(data.GetDatabaseSlot(), FakeSlot(anchor));
    // Two calls but one lookup: the second was answered from the cached pointer.
    EXPECT_EQ(services.m_calls.size(), 1u);
    // The services know a slot for ZELK alone. Changing to KORNU must therefore replace the cached
    // slot with null, or the object would go on using the database of its former source.
    data.SetSourceKornu();
    EXPECT_EQ(data.m_pDatabaseSlot, nullptr);
    data.SetSourceZelk();
    EXPECT_EQ(data.m_pDatabaseSlot, FakeSlot(anchor));
}

TEST(DataObject, DatabasePathPropertyAgainstRealFiles) {
    ScopedRoot root;
    // One file lies outside the program's data folder and one inside it, so absolute names and
    // "APP::" names each have something real to find.
    const std::u16string absolute = MakeFile(root, u"shop\\items.mdb");
    MakeFile(root, u"data\\ZELK\\zelk.mdb");

    struct Case {
        const char* name;
        std::u16string text;
        std::u16string abs, site, app;  // the paths afterwards
        // No value means that GetProperty answers false and leaves the caller's text as it was.
        std::optional<std::u16string> property;
    };
    // Acceptance depends on the name existing, so a folder passes as well as a file. Each "APP::"
    // is removed wherever it stands and the rest is kept as typed: "APP::ZELK\APP::zelk.mdb"
    // becomes "ZELK\zelk.mdb", while a leading or doubled separator stays in the stored path.
    const Case cases[] = {
        {"absolute file", absolute, absolute, u"", u"", absolute},
        {"absolute folder", root / u"shop", root / u"shop", u"", u"", root / u"shop"},
        {"missing absolute", root / u"shop\\none.mdb", u"", u"", u"", std::nullopt},
        // A pattern is a name like any other: it matches no file.
        {"absolute pattern", root / u"shop\\*.mdb", u"", u"", u"", std::nullopt},
        {"empty text", u"", u"", u"", u"", std::nullopt},
        {"program data, leading separator", u"APP::\\ZELK\\zelk.mdb", u"", u"", u"\\ZELK\\zelk.mdb",
         u"APP::\\ZELK\\zelk.mdb"},
        {"program data, plain name", u"APP::ZELK\\zelk.mdb", u"", u"", u"ZELK\\zelk.mdb", u"APP::ZELK\\zelk.mdb"},
        {"marker in the middle", u"ZELK\\APP::zelk.mdb", u"", u"", u"ZELK\\zelk.mdb", u"APP::ZELK\\zelk.mdb"},
        {"marker twice", u"APP::ZELK\\APP::zelk.mdb", u"", u"", u"ZELK\\zelk.mdb", u"APP::ZELK\\zelk.mdb"},
        {"missing program file", u"APP::ZELK\\none.mdb", u"", u"", u"", std::nullopt},
        {"program data, doubled separator", u"APP::ZELK\\\\zelk.mdb", u"", u"", u"ZELK\\\\zelk.mdb",
         u"APP::ZELK\\\\zelk.mdb"},
        // A parent step (even one that comes back), a "/" or a pattern is
        // refused, though each of these names a file that exists.
        {"program data, parent step", u"APP::..\\shop\\items.mdb", u"", u"", u"", std::nullopt},
        {"program data, step inside", u"APP::ZELK\\..\\ZELK\\zelk.mdb", u"", u"", u"", std::nullopt},
        {"program data, slash", u"APP::ZELK/zelk.mdb", u"", u"", u"", std::nullopt},
        {"program data, pattern", u"APP::ZELK\\*.mdb", u"", u"", u"", std::nullopt},
        {"program data, only separators", u"APP::\\\\", u"", u"", u"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QData data;
        // A path of every form beforehand: each setter empties all three.
        data.m_strDbPath = u"old";
        data.m_strSiteDbPath = u"old";
        data.m_strAppDbPath = u"old";
        data.m_strAux = u"aux";
        // The result is 1 even for a name that is refused: it says that the property code was
        // recognised, not that a database was found. Whether a path was kept is seen from the
        // three fields or from GetProperty.
        EXPECT_EQ(data.SetProperty(QP_DATA_DATABASE, c.text), 1);
        EXPECT_EQ(data.m_strDbPath, c.abs);
        EXPECT_EQ(data.m_strSiteDbPath, c.site);
        EXPECT_EQ(data.m_strAppDbPath, c.app);
        EXPECT_EQ(data.m_strAux, u"aux");
        // A text that no case produces, so an output that was written in spite of a false result
        // is noticed.
        std::u16string out = u"unchanged";
        EXPECT_EQ(data.GetProperty(QP_DATA_DATABASE, out), c.property.has_value());
        EXPECT_EQ(out, c.property.value_or(u"unchanged"));
        // What the property answers, given back, keeps the same path.
        if (c.property) {
            EXPECT_EQ(data.SetFieldText(QP_DATA_DATABASE, *c.property), 1);
            std::u16string again;
            EXPECT_TRUE(data.GetFieldText(QP_DATA_DATABASE, again));
            EXPECT_EQ(again, *c.property);
        }
    }
}

// Goes from each form of path to another and checks that the former one is gone. The setters
// answer 1 when the name is found and 0 when it is not, and they empty the old paths in both
// cases.
TEST(DataObject, PathSettersKeepAtMostOnePath) {
    ScopedRoot root;
    const std::u16string absolute = MakeFile(root, u"x.mdb");
    MakeFile(root, u"data\\y.mdb");
    QSite site;
    // The work folder's name is derived from this identifier: {12, 7} gives site_12_7, which is
    // where the next file is placed.
    site.m_id = {12, 7};
    MakeFile(root, u"temporary\\site_12_7\\data\\z.mdb");
    QData data;
    // The parent link alone is enough for the site setter to find its folder; the object is in
    // none of the site's lists.
    data.SetParent(&site);
    EXPECT_EQ(data.SetAbsoluteDatabasePath(absolute), 1);
    EXPECT_EQ(data.m_strDbPath, absolute);
    EXPECT_EQ(data.SetAppDatabaseFile(u"y.mdb"), 1);
    EXPECT_TRUE(data.m_strDbPath.empty());
    EXPECT_EQ(data.m_strAppDbPath, u"y.mdb");
    EXPECT_EQ(data.SetSiteDatabaseFile(u"z.mdb"), 1);
    EXPECT_TRUE(data.m_strAppDbPath.empty());
    EXPECT_EQ(data.m_strSiteDbPath, u"z.mdb");
    EXPECT_EQ(data.SetAbsoluteDatabasePath(absolute), 1);
    EXPECT_TRUE(data.m_strSiteDbPath.empty());
    // From here each setter fails once while a path is held: the program setter with a site path,
    // the absolute setter with an absolute path, the site setter with a program path. A failure
    // leaves the object without a database instead of with the former one.
    EXPECT_EQ(data.SetSiteDatabaseFile(u"z.mdb"), 1);
    EXPECT_EQ(data.SetAppDatabaseFile(u"none.mdb"), 0);
    EXPECT_TRUE(data.m_strSiteDbPath.empty());
    EXPECT_TRUE(data.m_strAppDbPath.empty());
    EXPECT_EQ(data.SetAbsoluteDatabasePath(absolute), 1);
    EXPECT_EQ(data.SetAbsoluteDatabasePath(root / u"none.mdb"), 0);
    EXPECT_TRUE(data.m_strDbPath.empty());
    EXPECT_EQ(data.SetAppDatabaseFile(u"y.mdb"), 1);
    EXPECT_EQ(data.SetSiteDatabaseFile(u"none.mdb"), 0);
    EXPECT_TRUE(data.m_strAppDbPath.empty());
    EXPECT_TRUE(data.m_strSiteDbPath.empty());
    EXPECT_TRUE(data.m_strDbPath.empty());
}

// A site with a class holding one data object, in a real root; the site's
// work folder is {root}\temporary\site_12_7.
class SiteDatabase : public ::testing::Test {
protected:
    // Ownership goes from the data object to the class and from the class to the site, so the
    // plain pointer is taken before the first move.
    SiteDatabase() {
        m_site.m_id = {12, 7};
        auto pClass = std::make_unique<QClass>();
        auto pData = std::make_unique<QData>();
        m_pData = pData.get();
        pClass->AddData(std::move(pData));
        m_site.AddClass(std::move(pClass));
    }
    // The services that a test installs live in its body and are gone when the fixture is
    // destroyed. Removing the pointer here keeps later code from calling them, even when an ASSERT
    // has left the body early.
    ~SiteDatabase() override { SetProductData(nullptr); }

    std::u16string SiteData(std::u16string_view relative) const {
        return m_root / (u"temporary\\site_12_7\\data\\" + std::u16string(relative));
    }

    // Members are destroyed in reverse order, so the root outlives the site whose work folder lies
    // in it.
    ScopedRoot m_root;
    QSite m_site;
    // Not owned: the object belongs to the class inside m_site, unless a test takes it out.
    QData* m_pData = nullptr;
};

TEST_F(SiteDatabase, FilesBelowTheSitesDataFolder) {
    MakeFile(m_root, u"temporary\\site_12_7\\data\\items.mdb");
    MakeFile(m_root, u"temporary\\site_12_7\\data\\sub\\inner.mdb");
    // A folder that is really called "C:" gives the drive case below an existing file to name, so
    // its refusal cannot be put down to a missing file.
    MakeFile(m_root, u"temporary\\site_12_7\\data\\C:\\items.mdb");
    MakeFile(m_root, u"temporary\\site_12_7\\secret.mdb");
    MakeFile(m_root, u"outside.mdb");
    // The same name in the program's data folder: "SITE::" names the site's.
    MakeFile(m_root, u"data\\items.mdb");
    // Makes sure that the files were created where the site looks for them. With another work
    // folder, the cases that expect a refusal would pass without testing anything.
    ASSERT_EQ(m_site.GetWorkFolder(), m_root / u"temporary\\site_12_7");

    // An accepted name is stored as typed, with its leading or doubled separators, and an existing
    // folder counts as found. For a refused name all three paths end up empty.
    const struct Case {
        const char* name;
        std::u16string file;
        bool bFound;
    } cases[] = {
        {"plain name", u"items.mdb", true},
        {"sub-folder", u"sub\\inner.mdb", true},
        {"leading separator", u"\\items.mdb", true},
        {"doubled separator", u"sub\\\\inner.mdb", true},
        {"folder", u"sub", true},
        {"missing", u"none.mdb", false},
        {"missing sub-folder", u"none\\inner.mdb", false},
        {"empty", u"", false},
        {"only separators", u"\\\\", false},
        // Each of these names a file that exists; none is looked at.
        {"parent step", u"..\\secret.mdb", false},
        {"step that comes back", u"sub\\..\\items.mdb", false},
        {"out of the root", u"..\\..\\..\\outside.mdb", false},
        {"dot", u".\\items.mdb", false},
        {"slash", u"sub/inner.mdb", false},
        {"drive", u"C:\\items.mdb", false},
        {"pattern", u"*.mdb", false},
        {"control character", u"items.mdb\n", false},
        // An absolute path is a name below the data folder like any other.
        {"absolute path", SiteData(u"items.mdb"), false},
    };
    int anchor = 0;
    RecordingServices services;
    services.m_pZelkSlot = reinterpret_cast<QDatabaseSlot*>(&anchor);
    SetProductData(&services);
    // The source has to be ZELK, since the services have a slot for that code alone; the slot
    // check in the loop would otherwise compare null with the fake slot.
    m_pData->SetSourceZelk();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Directly and through the property; every path of before is gone.
        for (bool bProperty : {false, true}) {
            // Fills all three paths and drops the slot before each call, so that whatever is seen
            // afterwards comes from that call and not from the previous round.
            m_pData->m_strDbPath = m_pData->m_strSiteDbPath = m_pData->m_strAppDbPath = u"old";
            m_pData->m_pDatabaseSlot = nullptr;
            // The two routes report differently. The property answers 1 as soon as it knows the
            // code, while the setter answers whether the name was found; what they leave in the
            // object is the same.
            if (bProperty)
                EXPECT_EQ(m_pData->SetProperty(QP_DATA_DATABASE, u"SITE::" + c.file), 1);
            else
                EXPECT_EQ(m_pData->SetSiteDatabaseFile(c.file), c.bFound ? 1 : 0);
            EXPECT_EQ(m_pData->m_strSiteDbPath, c.bFound ? c.file : u"");
            EXPECT_EQ(m_pData->m_strDbPath, u"");
            EXPECT_EQ(m_pData->m_strAppDbPath, u"");
            // The slot is resolved again either way.
            EXPECT_EQ(m_pData->m_pDatabaseSlot, services.m_pZelkSlot);
            std::u16string out = u"unchanged";
            EXPECT_EQ(m_pData->GetProperty(QP_DATA_DATABASE, out), c.bFound);
            EXPECT_EQ(out, c.bFound ? u"SITE::" + c.file : u"unchanged");
        }
    }
}

TEST_F(SiteDatabase, PropertyTextsRouteToTheSiteSetter) {
    MakeFile(m_root, u"temporary\\site_12_7\\data\\sub\\items.mdb");
    // The same relative name exists in the program's data folder, so a text sent to the wrong
    // setter would be accepted there and show up in m_strAppDbPath.
    MakeFile(m_root, u"data\\sub\\items.mdb");
    const struct {
        const char* text;
        const char16_t* site;
    } cases[] = {
        {"SITE::sub\\items.mdb", u"sub\\items.mdb"},
        {"sub\\SITE::items.mdb", u"sub\\items.mdb"},  // the marker anywhere
        {"SITE::sub\\SITE::items.mdb", u"sub\\items.mdb"},
        {"APP::SITE::sub\\items.mdb", u""},  // "SITE::" wins; "APP::" is left in the name
    };
    // In the last case the removal of "SITE::" leaves "APP::sub\items.mdb", which names nothing in
    // the site's data folder, so no path is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::u16string text;
        // The texts are narrow so that the trace can print them. Widening them one character at a
        // time is correct because they are plain ASCII.
        for (const char* p = c.text; *p; ++p) text.push_back(static_cast<char16_t>(*p));
        EXPECT_EQ(m_pData->SetProperty(QP_DATA_DATABASE, text), 1);
        EXPECT_EQ(m_pData->m_strSiteDbPath, c.site);
        EXPECT_EQ(m_pData->m_strAppDbPath, u"");
        // What the property answers, given back, keeps the same file.
        std::u16string out;
        // The last case has no path to give back, so the round trip is skipped for it.
        if (m_pData->GetProperty(QP_DATA_DATABASE, out)) {
            EXPECT_EQ(out, u"SITE::" + std::u16string(c.site));
            EXPECT_EQ(m_pData->SetFieldText(QP_DATA_DATABASE, out), 1);
            EXPECT_EQ(m_pData->m_strSiteDbPath, c.site);
        }
    }
}

TEST_F(SiteDatabase, AnObjectOutsideAnySiteHasNoSiteFile) {
    MakeFile(m_root, u"temporary\\site_12_7\\data\\items.mdb");
    // With the file present in both places, a refusal below can only come from the missing site,
    // and a fallback to the program's folder would be noticed.
    MakeFile(m_root, u"data\\items.mdb");
    // Shows that the name is accepted while the object is still in its site, which gives the later
    // refusals their meaning.
    ASSERT_EQ(m_pData->SetSiteDatabaseFile(u"items.mdb"), 1);

    // Taken out of its class: no site above it any more.
    std::unique_ptr<QData> loose;
    ASSERT_EQ(m_site.m_classes.GetAt(0)->RemoveData(m_pData, loose), 0);
    // The same object is handed over, not a copy, so m_pData stays valid for as long as the new
    // owner keeps it.
    ASSERT_EQ(loose.get(), m_pData);
    EXPECT_EQ(loose->SetSiteDatabaseFile(u"items.mdb"), 0);
    EXPECT_EQ(loose->m_strSiteDbPath, u"");
    // A site name that cannot be resolved still has to clear a path of another form, as a missing
    // file does.
    loose->m_strAppDbPath = u"old";
    EXPECT_EQ(loose->SetProperty(QP_DATA_DATABASE, u"SITE::items.mdb"), 1);
    EXPECT_EQ(loose->m_strAppDbPath, u"");
    std::u16string out;
    EXPECT_FALSE(loose->GetProperty(QP_DATA_DATABASE, out));

    // Under a class of no site, the nearest ancestor of the site kind
    // decides; a class is not one.
    QClass lone;
    lone.AddData(std::move(loose));
    EXPECT_EQ(lone.m_data.GetAt(0)->SetSiteDatabaseFile(u"items.mdb"), 0);
    // Straight below a site the file is found again.
    QData direct;
    // The link is set directly, with no class in between, so the search upwards has to accept the
    // immediate parent as well.
    direct.SetParent(&m_site);
    EXPECT_EQ(direct.SetSiteDatabaseFile(u"items.mdb"), 1);
}

// The product data source in the workspace's list, and the workspace's root
// folder, for one test.
class ProductSourceScope {
public:
    // The workspace is global, so the list is emptied on entry as well as on exit to make a test
    // independent of what ran before. The root folder is put back afterwards; the former contents
    // of the list are not.
    ProductSourceScope() : m_savedRoot(g_workspace.m_strRootFolder) { g_workspace.m_dataSources.Clear(); }
    ~ProductSourceScope() {
        g_workspace.m_dataSources.Clear();
        g_workspace.m_strRootFolder = m_savedRoot;
    }
    ProductSourceScope(const ProductSourceScope&) = delete;
    ProductSourceScope& operator=(const ProductSourceScope&) = delete;

    void Add(std::u16string_view prefix, std::u16string_view base, std::u16string_view file) {
        auto source = std::make_unique<QDataSource>();
        source->m_db.m_strPrefix = prefix;
        source->m_db.m_strBaseFolder = base;
        source->m_db.m_strProductFile = file;
        // ASSERT needs a function that returns void and leaves only that function. If the append
        // fails, the failure is recorded but the calling test goes on.
        ASSERT_GE(g_workspace.m_dataSources.Append(std::move(source)), 0);
    }

private:
    std::u16string m_savedRoot;
};

TEST(DataObject, NewProductDataObjectTakesTheProductDatabase) {
    ScopedRoot root;
    MakeFile(root, u"data\\zelmart\\zelk.mdb");
    // This file is what the base folder ".." would reach from the data folder, so that case is
    // refused for leading out and not for want of a file.
    MakeFile(root, u"zelk.mdb");

    // The program path is joined as separator, base folder, separator, product file, without
    // tidying. "zelmart" gives "\zelmart\zelk.mdb", and "\zelmart\" gives the same with both
    // separators doubled. The prefix must match in case, and an empty product file gives no path
    // even though the folder exists.
    const struct Case {
        const char* name;
        std::vector<std::array<std::u16string, 3>> sources;  // prefix, base folder, product file
        std::u16string app;                                   // the program-relative file afterwards
    } cases[] = {
        {"registered", {{u"ZELK", u"zelmart", u"zelk.mdb"}}, u"\\zelmart\\zelk.mdb"},
        {"after another source", {{u"KORNU", u"kornu", u"k.mdb"}, {u"ZELK", u"zelmart", u"zelk.mdb"}},
         u"\\zelmart\\zelk.mdb"},
        {"base folder with separators", {{u"ZELK", u"\\zelmart\\", u"zelk.mdb"}}, u"\\\\zelmart\\\\zelk.mdb"},
        {"none registered", {}, u""},
        {"prefix differs in case", {{u"zelk", u"zelmart", u"zelk.mdb"}}, u""},
        {"missing file", {{u"ZELK", u"zelmart", u"none.mdb"}}, u""},
        // The base folder alone exists; it is no database.
        {"no product file", {{u"ZELK", u"zelmart", u""}}, u""},
        // The definition's names stay below the program's data folder.
        {"base folder leads out", {{u"ZELK", u"..", u"zelk.mdb"}}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each case, so that the sources of one case are gone before the next
        // registers its own.
        ProductSourceScope scope;
        for (const auto& s : c.sources) scope.Add(s[0], s[1], s[2]);
        QData data;
        // Init keeps the relative paths: none of these survives all the same.
        data.m_strSiteDbPath = u"old";
        data.m_strAppDbPath = u"old";
        data.InitZelkData(nullptr);
        EXPECT_EQ(data.m_strAppDbPath, c.app);
        EXPECT_EQ(data.m_strSiteDbPath, u"");
        EXPECT_EQ(data.m_strDbPath, u"");
        EXPECT_EQ(data.GetSourceCode(), u"ZELK");
        std::u16string out;
        EXPECT_EQ(data.GetProperty(QP_DATA_DATABASE, out), !c.app.empty());
        if (!c.app.empty()) {
            EXPECT_EQ(out, u"APP::" + c.app);
        }
    }

    // Once the settings are loaded, the workspace's root folder is the
    // program folder, whatever the variable says now.
    ScopedRoot other;
    ProductSourceScope scope;
    scope.Add(u"ZELK", u"zelmart", u"zelk.mdb");
    // The second root contains no files. Finding the database therefore proves that the
    // workspace's folder, which names the first root, was used.
    g_workspace.m_strRootFolder = root.Root();
    QData data;
    data.InitZelkData(nullptr);
    EXPECT_EQ(data.m_strAppDbPath, u"\\zelmart\\zelk.mdb");
    // The same name is refused as soon as the workspace points to the empty root, so the folder is
    // read at each call and not remembered from an earlier one.
    g_workspace.m_strRootFolder = other.Root();
    EXPECT_EQ(data.SetAppDatabaseFile(u"\\zelmart\\zelk.mdb"), 0);
}

TEST(DataObject, OtherPropertyCodes) {
    QData data;
    data.m_strSiteDbPath = u"items.mdb";
    std::u16string out;
    EXPECT_TRUE(data.GetProperty(QP_DATA_DATABASE, out));
    EXPECT_EQ(out, u"SITE::items.mdb");

    // Codes other than the database path must be answered with 0 or false and must leave the
    // caller's text alone.
    for (std::uint32_t code : {QP_DATA_SOURCE, QP_DATASET_FILTER_KIND, 0x100u, 0u}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(data.SetProperty(code, u"\\x"), 0);
        std::u16string unchanged = u"unchanged";
        EXPECT_FALSE(data.GetProperty(code, unchanged));
        EXPECT_EQ(unchanged, u"unchanged");
    }
    // The attempt above to set QP_DATA_SOURCE as a property must not have changed the source; the
    // source setters are used for that.
    EXPECT_EQ(data.GetSourceBits(), 0u);
    // SetFieldText takes the name even when its code is combined with QP_DATA_SOURCE, which
    // SetProperty refuses on its own.
    EXPECT_EQ(data.SetFieldText(QP_NAME | QP_DATA_SOURCE, u"名前"), 1);
    EXPECT_EQ(data.m_strName, u"名前");
}

TEST(DataObject, NewProductDataObject) {
    QData parent;
    parent.m_id = {77, 5};
    QData data;
    // Gives the object another source and an auxiliary text first, to show that InitZelkData
    // starts afresh: the 0x800 bit must not survive beside 0x400.
    data.SetSourceKornu();
    data.m_strAux = u"aux";
    const std::time_t before = std::time(nullptr);
    data.InitZelkData(&parent);
    EXPECT_EQ(data.m_nKind, QK_DATA);
    EXPECT_EQ(data.m_pParent, &parent);
    EXPECT_EQ(data.m_parentId, QObjectId(77, 5));
    EXPECT_EQ(parent.m_dataSets.GetCount(), 0);  // the caller adds it
    EXPECT_EQ(data.m_dwFlags, QNF_ENABLED | QDATA_SOURCE_ZELK | QDATA_SUBKIND_PRODUCT);
    EXPECT_EQ(data.GetSourceCode(), u"ZELK");
    EXPECT_GE(data.m_tModified, before);
    EXPECT_TRUE(data.m_strAux.empty());

    data.m_id = {1234, 56};
    data.InitZelkData(nullptr);
    // Built from the identifier held after the call, because the name has to match that one and
    // not the 1234::56 set before.
    const std::u16string expected = u"データ" + data.m_id.ToString();
    EXPECT_EQ(data.m_strName, expected);
    EXPECT_EQ(data.m_strTitle, expected);
    EXPECT_TRUE(data.m_parentId.IsNull());
    EXPECT_EQ(data.m_pParent, nullptr);

    // The text form is time, "::", serial, so {1000, 7} reads 1000::7.
    QObjectId id(1000, 7);
    EXPECT_EQ(u"データ" + id.ToString(), u"データ1000::7");
}

TEST(DataObject, CopiesKeepIdentifiersAndShareTheSlot) {
    int anchor = 0;
    QData owner;  // stands for the class that holds the data objects
    QChildList<QData> sources;
    sources.Add(&owner, DataObject());
    sources.Add(&owner, std::make_unique<QData>());
    QData* pSource = sources.GetAt(0);
    pSource->m_pDatabaseSlot = FakeSlot(anchor);
    QDataSet* pSourceSet = pSource->m_dataSets.GetAt(0);

    QChildList<QData> copies;
    // The target starts with an element of its own. A count of two afterwards, and not three,
    // shows that the copy replaces the contents.
    copies.Add(nullptr, std::make_unique<QData>());
    EXPECT_EQ(&CopyDataFrom(copies, sources), &copies);
    ASSERT_EQ(copies.GetCount(), 2);
    QData* pCopy = copies.GetAt(0);
    EXPECT_NE(pCopy, pSource);
    EXPECT_EQ(pCopy->m_id, pSource->m_id);
    // The copy keeps the source's parent pointer, although it now sits in another list.
    EXPECT_EQ(pCopy->m_pParent, &owner);
    EXPECT_EQ(pCopy->m_strDbPath, pSource->m_strDbPath);
    EXPECT_EQ(pCopy->m_strSiteDbPath, pSource->m_strSiteDbPath);
    EXPECT_EQ(pCopy->m_strAppDbPath, pSource->m_strAppDbPath);
    EXPECT_EQ(pCopy->m_strAux, u"aux");
    EXPECT_EQ(pCopy->m_pDatabaseSlot, FakeSlot(anchor));
    EXPECT_EQ(copies.GetAt(1)->m_id, sources.GetAt(1)->m_id);

    ASSERT_EQ(pCopy->m_dataSets.GetCount(), 1);
    QDataSet* pCopySet = pCopy->m_dataSets.GetAt(0);
    EXPECT_NE(pCopySet, pSourceSet);
    EXPECT_EQ(pCopySet->m_id, pSourceSet->m_id);
    EXPECT_EQ(pCopySet->m_pParent, pSource);  // until new identifiers are given
    EXPECT_EQ(pCopySet->GetQuery(0)->m_pOwner, pCopySet);
    // Changes the copy at two depths, in a condition and in the data set itself. The source must
    // keep its texts, so the copy has to reach down to the conditions.
    pCopySet->GetQuery(0)->GetCondition(0)->m_strValue = u"changed";
    pCopySet->m_strName = u"changed";
    EXPECT_EQ(pSourceSet->GetQuery(0)->GetCondition(0)->m_strValue, u"価格 > 100");
    EXPECT_EQ(pSourceSet->m_strName, u"一般");

    // Identifiers are numbered from a shared counter, the data object first and its data sets
    // after it. Nothing that creates an identifier may be placed between this line and
    // AssignNewIds, or the expected serials no longer fit.
    const std::int32_t nSerial = QObjectId::s_nNextSerial;
    pCopy->AssignNewIds();
    EXPECT_EQ(pCopy->m_id.m_nSerial, nSerial);
    EXPECT_EQ(pCopySet->m_id.m_nSerial, nSerial + 1);
    // AssignNewIds also repairs the links: until then the copied data set pointed to the source
    // object as its parent.
    EXPECT_EQ(pCopySet->m_pParent, pCopy);
    EXPECT_EQ(pCopySet->m_parentId, pCopy->m_id);
    EXPECT_EQ(pSourceSet->m_pParent, pSource);

    // Assign on its own gives the same copy; only the copied data set is
    // stamped when it enters its list.
    QData single;
    single.Assign(*pSource);
    ASSERT_EQ(single.m_dataSets.GetCount(), 1);
    single.m_dataSets.GetAt(0)->m_tModified = pSourceSet->m_tModified;
    EXPECT_EQ(Stored(single), Stored(*pSource));
}

TEST(DataObject, OnlyDataSetsAreAddedOrRemoved) {
    QData data;
    std::unique_ptr<QNode> other = std::make_unique<QData>();
    // AddDataSet answers the new number of data sets, or -1 for a refusal. On a refusal the
    // caller's unique_ptr keeps the object, so nothing is lost or freed.
    EXPECT_EQ(data.AddDataSet(other), -1);
    ASSERT_NE(other, nullptr);
    auto leaf = std::make_unique<TestLeaf>();
    // The leaf claims the data-set kind without being a QDataSet. It must be refused, so the check
    // cannot rest on m_nKind alone; the code casts list elements to QDataSet.
    leaf->m_nKind = QK_DATASET;
    std::unique_ptr<QNode> fake(leaf.release());
    EXPECT_EQ(data.AddDataSet(fake), -1);
    EXPECT_NE(fake, nullptr);
    EXPECT_EQ(data.m_dataSets.GetCount(), 0);

    std::unique_ptr<QNode> a = std::make_unique<QDataSet>();
    std::unique_ptr<QNode> b = std::make_unique<QDataSet>();
    std::unique_ptr<QNode> inner = std::make_unique<QDataSet>();
    // All three objects are about to change owner, and the plain pointers are what the later
    // checks compare with.
    QNode* pA = a.get();
    QNode* pB = b.get();
    QNode* pInner = inner.get();
    EXPECT_EQ(data.AddDataSet(a), 1);
    EXPECT_EQ(data.AddDataSet(b), 2);
    EXPECT_EQ(static_cast<QDataSet*>(pB)->AddDataSet(inner), 1);
    EXPECT_EQ(pA->m_pParent, &data);
    EXPECT_EQ(pInner->m_parentId, pB->m_id);

    // RemoveChild takes data sets only.
    EXPECT_EQ(data.RemoveChild(other.get()), nullptr);
    EXPECT_EQ(data.RemoveChild(pInner), nullptr);  // not a direct child

    std::unique_ptr<QDataSet> removed;
    // RemoveDataSet refuses a null node, a null owner, a node that is no data set, one that the
    // given owner does not hold directly, and an owner that cannot hold data sets. Each refusal
    // leaves the output and the lists untouched.
    EXPECT_EQ(QData::RemoveDataSet(nullptr, &data, removed), -1);
    EXPECT_EQ(QData::RemoveDataSet(pA, nullptr, removed), -1);
    EXPECT_EQ(QData::RemoveDataSet(other.get(), &data, removed), -1);
    EXPECT_EQ(QData::RemoveDataSet(pInner, &data, removed), -1);  // held by B, not by the data object
    TestLeaf notAnOwner;
    EXPECT_EQ(QData::RemoveDataSet(pA, &notAnOwner, removed), -1);
    EXPECT_EQ(removed, nullptr);
    EXPECT_EQ(data.m_dataSets.GetCount(), 2);

    // The owner may be a data set as well as a data object. The result is the number left in that
    // owner: 0 here, and 1 for the next call, which leaves B in the data object.
    EXPECT_EQ(QData::RemoveDataSet(pInner, pB, removed), 0);
    EXPECT_EQ(removed.get(), pInner);
    EXPECT_EQ(pInner->m_pParent, nullptr);
    EXPECT_TRUE(pInner->m_parentId.IsNull());
    // The output pointer is used again, which destroys the inner data set it held, so pInner must
    // not be followed from here on.
    EXPECT_EQ(QData::RemoveDataSet(pA, &data, removed), 1);
    EXPECT_EQ(removed.get(), pA);
    std::unique_ptr<QNode> taken = data.RemoveChild(pB);
    EXPECT_EQ(taken.get(), pB);
    EXPECT_EQ(data.m_dataSets.GetCount(), 0);
}

TEST(DataObject, TreeAndSearch) {
    auto data = DataObject();
    std::unique_ptr<QNode> second = std::make_unique<QDataSet>();
    QNode* pSecond = second.get();
    pSecond->m_strName = u"二つ目";
    pSecond->SetEnabled(false);
    data->AddDataSet(second);

    RecordingTree tree;
    std::vector<QTreeItem> items;
    EXPECT_TRUE(data->AddToTree(QTreeItem(), tree, items));
    // One item for the data object and one for each data set, added parent first, so that items[0]
    // can serve as the parent of the other two.
    ASSERT_EQ(tree.m_items.size(), 3u);
    EXPECT_EQ(tree.m_items[0].text, u"データ2000::1");
    // The picture depends on state: an enabled data object has 22, or 21 when selected, and a
    // disabled one has 23 in both cases. A data set has 25 when enabled and 26 when disabled.
    EXPECT_EQ(tree.m_items[0].image, 22);
    EXPECT_EQ(tree.m_items[0].selectedImage, 21);
    EXPECT_EQ(tree.m_items[0].data, data.get());
    EXPECT_EQ(tree.m_items[1].parent, items[0].GetHandle());
    EXPECT_EQ(tree.m_items[1].image, 25);
    EXPECT_EQ(tree.m_items[2].parent, items[0].GetHandle());
    EXPECT_EQ(tree.m_items[2].image, 26);
    EXPECT_EQ(tree.m_items[2].data, pSecond);

    data->SetEnabled(false);
    EXPECT_EQ(data->GetImageIndex(true), 23);
    EXPECT_EQ(data->GetImageIndex(false), 23);

    // The search begins with the object itself, goes on to its data sets, disabled ones included,
    // and gives null when none matches.
    EXPECT_EQ(data->FindById(QObjectId(2000, 1)), data.get());
    EXPECT_EQ(data->FindById(QObjectId(2000, 2)), data->m_dataSets.GetAt(0));
    EXPECT_EQ(data->FindById(pSecond->m_id), pSecond);
    EXPECT_EQ(data->FindById(QObjectId(9, 9)), nullptr);

    // A data set finds the data object above it.
    EXPECT_EQ(data->m_dataSets.GetAt(0)->FindDataObject(), data.get());
    // Without a parent the walk upwards has to end in null.
    QDataSet loose;
    EXPECT_EQ(loose.FindDataObject(), nullptr);
}
