// Values other than texts written through a record set into typed fields of
// a real SQLite file: numbers are rounded and kept to a whole-number field's
// range, a number is a date in a date field, binary values go only into a
// binary field, and a refused value changes nothing.

#include "model/util/QTextEncoding.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zelk {
namespace {

using zelk::testing::RunSql;
using zelk::testing::TempFolder;

TEST(FieldValueCoercion, NumbersDatesAndBytesAreCheckedAsTheirFieldTakesThem) {
    TempFolder folder;
    const std::u16string path = folder.Path() + u"/v.mdb";
    RunSql(path, u"CREATE TABLE r (b TINYINT, l INTEGER, d DOUBLE, t DATE_TEXT, x TEXT, y BLOB);"
                 u"INSERT INTO r VALUES (1, 1, 1, '2000-01-01 00:00:00', 'x', x'00');");
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char16_t* field;
        QVariant value;
        const char* stored;   // quote() of the field afterwards: a refusal keeps the last value
        const char* refusal;  // a word of the message; nullptr when written
    } cases[] = {
        {u"b", QVariant::Int(255), "255", nullptr},
        {u"b", QVariant::Int(256), "255", "範囲"},
        {u"b", QVariant::Int(-1), "255", "範囲"},
        {u"l", QVariant::Double(QVT_R8, 2.5), "2", nullptr},  // rounded half to even
        {u"l", QVariant::Double(QVT_R8, -7.6), "-8", nullptr},
        {u"l", QVariant::Double(QVT_R8, 3e9), "-8", "範囲"},
        {u"l", QVariant::Double(QVT_R8, dNaN), "-8", "範囲"},
        {u"l", QVariant::Typed(QVT_BOOL, 1), "1", nullptr},
        {u"d", QVariant::Int(12), "12.0", nullptr},
        {u"d", QVariant::Double(QVT_R4, 0.5), "0.5", nullptr},
        {u"t", QVariant::Double(QVT_R8, 45000.5), "'2023-03-15 12:00:00'", nullptr},
        {u"t", QVariant::Int(45000), "'2023-03-15 12:00:00'", "日付"},
        {u"x", QVariant::Int(42), "'42'", nullptr},
        {u"x", QVariant::Bytes({1, 2}), "'42'", "バイナリ"},
        {u"y", QVariant::Int(3), "X'00'", "バイナリ"},
        {u"y", QVariant::Bytes({1, 2}), "X'0102'", nullptr},
        {u"l", QVariant::Null(), "NULL", nullptr},
    };
    QDaoDatabase database;
    database.SetPath(path);
    ASSERT_TRUE(database.Open(false));
    QDaoRecordset records(&database);
    ASSERT_EQ(OpenRecordsetForEdit(records, u"SELECT * FROM r", true), 1);
    for (const auto& c : cases) {
        const std::string field = WideToUtf8(c.field);
        SCOPED_TRACE(field + " " + c.stored);
        const bool bWritten = records.SetValue(0, c.field, c.value);
        EXPECT_EQ(bWritten, c.refusal == nullptr) << WideToUtf8(records.GetLastError());
        if (c.refusal) {
            const std::string message = WideToUtf8(records.GetLastError());
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            EXPECT_NE(message.find("「" + field + "」"), std::string::npos) << message;
        }
        QSqlStatement row;
        ASSERT_TRUE(database.GetConnection().Prepare(u"SELECT quote(" + std::u16string(c.field) + u") FROM r", row));
        ASSERT_EQ(row.Step(), kSqlRow);
        EXPECT_EQ(WideToUtf8(row.ColumnText(0)), c.stored);
    }
}

}  // namespace
}  // namespace zelk
