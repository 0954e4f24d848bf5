// Reads through a record set over a real SQLite file give what the engine
// itself gives for every stored value, whichever fields of a row are read,
// in whatever order: texts of every kind (bytes that are not well-formed
// UTF-8 included), numbers, nulls and blobs.

#include "platform/QSqlConnection.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDatabase.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zelk;
using namespace zelk::testing;

namespace {

// The names as SQL expressions that store them; the engine's reading of
// each as UTF-16 is what the record set must give.
const char16_t* const kStoredNames[] = {
    u"'plain ascii'",
    u"'ぜるく雑貨 天然素材のシリーズ'",
    u"'𠮷野家の器'",                       // beyond the basic plane
    u"''",
    u"'a' || char(0) || 'b'",             // a NUL inside the text
    u"char(65534) || 'x' || char(65535)",  // U+FFFE and U+FFFF
    u"CAST(X'C0AF' AS TEXT)",             // an overlong form
    u"CAST(X'EDA080' AS TEXT)",           // an encoded surrogate
    u"CAST(X'41802042' AS TEXT)",         // a lone trail byte
    u"CAST(X'E381' AS TEXT)",             // cut short at the end
    u"CAST(X'F4908080' AS TEXT)",         // past U+10FFFF
    u"12345",                             // a number in a text field
    u"NULL",
};

}  // namespace

TEST(RecordsetRead, EveryStoredValueReadsAsTheEngineReadsIt) {
    TempFolder folder;
    const std::u16string path = folder / u"Zelmart.mdb";
    std::u16string error;
    ASSERT_TRUE(CreateBlankProductDatabase(path, error)) << Utf8(error);
    std::u16string sql;
    int nId = 1;
    for (const char16_t* name : kStoredNames) {
        sql += u"INSERT INTO 商品 (商品ID, 商品名, 価格, 商品詳細) VALUES (" + Utf8ToWide(std::to_string(nId)) + u", " +
               name + u", " + Utf8ToWide(std::to_string(nId * 100)) + u", X'00FF41');";
        ++nId;
    }
    RunSql(path, sql);

    // What the engine gives, column by column.
    QSqlConnection engine;
    ASSERT_TRUE(engine.Open(path, QSqlConnection::Mode::ReadWrite, 1000));
    QSqlStatement plain;
    ASSERT_TRUE(engine.Prepare(u"SELECT 商品名, typeof(商品名) FROM 商品 ORDER BY rowid", plain));
    std::vector<std::u16string> expected;
    std::vector<bool> isNull;
    while (plain.Step() == kSqlRow) {
        expected.push_back(plain.ColumnText(0));
        isNull.push_back(plain.ColumnText(1) == u"null");
    }
    ASSERT_EQ(expected.size(), std::size(kStoredNames));

    QDaoDatabase database;
    database.SetPath(path);
    ASSERT_TRUE(database.Open(true));
    QDaoRecordset rs(&database);
    ASSERT_EQ(OpenRecordsetReadOnly(rs, u"SELECT * FROM 商品", false), static_cast<int>(expected.size()));
    // Forwards reading the name first, then backwards reading it after the
    // other fields, each field twice.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const std::size_t n = nPass == 0 ? k : expected.size() - 1 - k;
            const int nRecord = static_cast<int>(n);
            SCOPED_TRACE(Utf8(kStoredNames[n]));
            QVariant name, price, detail, maker;
            for (int nRead = 0; nRead < 2; ++nRead) {
                if (nPass == 0) {
                    ASSERT_TRUE(rs.GetValue(nRecord, u"商品名", name));
                }
                ASSERT_TRUE(rs.GetValue(nRecord, u"価格", price));
                ASSERT_TRUE(rs.GetValue(nRecord, u"商品詳細", detail));
                ASSERT_TRUE(rs.GetValue(nRecord, u"メーカー名", maker));
                if (nPass == 1) {
                    ASSERT_TRUE(rs.GetValue(nRecord, u"商品名", name));
                }
                if (isNull[n]) {
                    EXPECT_TRUE(name.IsNull());
                } else {
                    EXPECT_EQ(name.m_vt, QVT_BSTR);
                    EXPECT_EQ(name.m_strValue, expected[n]);
                }
                EXPECT_EQ(price, QVariant::Int(static_cast<std::int32_t>(n + 1) * 100));
                EXPECT_EQ(detail.m_vt, QVT_ARRAY_UI1);
                EXPECT_EQ(detail.m_bytes, (std::vector<std::uint8_t>{0x00, 0xFF, 0x41}));
                EXPECT_TRUE(maker.IsNull());
            }
        }
    }
}
