// Field values: their text forms, byte arrays and the date forms read and
// written.

#include "productdata/QVariant.h"

#include <gtest/gtest.h>

#include "model/util/QTextEncoding.h"

using namespace zelk;

TEST(Variant, TextFormsSayWhetherTheValueWasATextANullOrALong) {
    // The result is true for a text, a null, an empty value and an Int. The other types are still
    // written out, but with false, so false does not mean that the text is unusable. A text ends
    // at its first NUL: five characters with a NUL in third place give "ab".
    struct Case {
        QVariant value;
        const char16_t* text;
        bool ok;
    } cases[] = {
        {QVariant::Text(std::u16string(u"ab\0cd", 5)), u"ab", true},
        {QVariant::Null(), u"", true},
        {QVariant(), u"", true},
        {QVariant::Int(-42), u"-42", true},
        {QVariant::Double(QVT_R8, 2.5), u"2.5", false},
        {QVariant::Typed(QVT_I2, 7), u"7", false},
        {QVariant::Typed(QVT_BOOL, 1), u"True", false},
        {QVariant::Date(u"2024-01-02 03:04:05"), u"2024-01-02 03:04:05", false},
    };
    for (const Case& c : cases) {
        // The old content makes sure that the output is overwritten, also by an empty text.
        std::u16string text = u"old";
        EXPECT_EQ(VariantToText(c.value, text), c.ok) << WideToUtf8(c.text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(Variant, ByteArrays) {
    const std::uint8_t zero = 0;
    QVariant out = QVariant::Int(5);
    ASSERT_TRUE(MakeByteArrayVariant(1, &zero, out));
    EXPECT_EQ(out.m_vt, QVT_ARRAY_UI1);
    EXPECT_EQ(out.m_bytes, std::vector<std::uint8_t>{0});
    // A negative count, or a null pointer with a count above zero, fails and leaves the output
    // value untouched.
    QVariant kept = QVariant::Int(5);
    EXPECT_FALSE(MakeByteArrayVariant(-1, &zero, kept));
    EXPECT_FALSE(MakeByteArrayVariant(3, nullptr, kept));
    EXPECT_EQ(kept, QVariant::Int(5));
}

TEST(Variant, DatesAreReadInSeveralFormsAndStoredInOne) {
    struct Case {
        const char16_t* text;
        const char16_t* stored;  // null: refused
    } cases[] = {
        {u"2024-01-02 03:04:05", u"2024-01-02 03:04:05"},
        {u"2024/1/2", u"2024-01-02 00:00:00"},
        {u" 2024/12/31 23:59 ", u"2024-12-31 23:59:00"},
        {u"2024-02-29", u"2024-02-29 00:00:00"},
        {u"2023-02-29", nullptr},
        {u"2024/13/01", nullptr},
        {u"2024/01/01 24:00", nullptr},
        {u"2024-01/01", nullptr},
        {u"明日", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(ParseDateText(c.text, out), c.stored != nullptr) << WideToUtf8(c.text);
        if (c.stored) {
            EXPECT_EQ(out, c.stored);
        }
    }
    // Day 0 is 1899-12-30. The whole part counts days and the fraction is a time of day that runs
    // forward even for negative values: -1.25 is one day back, the 29th, plus a quarter of a day,
    // 06:00.
    struct Ole {
        double day;
        const char16_t* stored;
    } oles[] = {
        {0.0, u"1899-12-30 00:00:00"},   {2.0, u"1900-01-01 00:00:00"},   {44532.0, u"2021-12-02 00:00:00"},
        {-1.25, u"1899-12-29 06:00:00"}, {45000.5, u"2023-03-15 12:00:00"}, {2958465.0, u"9999-12-31 00:00:00"},
    };
    for (const Ole& o : oles) {
        std::u16string out;
        ASSERT_TRUE(OleDateToText(o.day, out)) << o.day;
        EXPECT_EQ(out, o.stored);
    }
    std::u16string out;
    // One day past the end of year 9999 is refused, and so are 700000 days back, more than 1900
    // years before day 0.
    EXPECT_FALSE(OleDateToText(2958466.0, out));
    EXPECT_FALSE(OleDateToText(-700000.0, out));
}
