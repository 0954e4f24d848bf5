/*
 * Checks the object identifier, a pair of 32-bit numbers for time and serial, in its text form, in
 * its binary form and when new ones are issued. Parsing, loading and storing must leave the
 * identifier as it was when they fail. New identifiers draw on a static serial counter shared by
 * the whole program, so the test that changes it puts it back.
 */
#include "model/QObjectId.h"
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <climits>
#include <ctime>

using namespace zelk;

TEST(ObjectId, ParseTable) {
    // The numbers matter just for cases that parse. The first number ends at the first character
    // that is not a digit; the second gathers the remaining digits and skips what stands between
    // them, so "12:34:56" gives 12 and 3456. A missing number or a leading minus makes the parse
    // fail.
    struct Case {
        std::u16string text;
        bool ok;
        std::int32_t time, serial;
    } cases[] = {
        {u"12::34", true, 12, 34},
        {u"_12::34_\r\n", true, 12, 34},
        {u" \t_12::34 _", true, 12, 34},
        {u"12:34:56", true, 12, 3456},
        {u"12ab3c4", true, 12, 34},
        {u"0::0", true, 0, 0},
        {u"12", false, 0, 0},
        {u"12::", false, 0, 0},
        {u"::34", false, 0, 0},
        {u"-5::3", false, 0, 0},
        {u"", false, 0, 0},
        {u"__\r\n", false, 0, 0},
        // Full-width digits are not digits of the text form.
        {u"１２::34", false, 0, 0},
        // Both numbers wrap in 32 bits: 4294967297 is 2^32 + 1.
        {u"4294967297::4294967295", true, 1, -1},
        {u"2147483648::99999999999", true, INT32_MIN, static_cast<std::int32_t>(99999999999ULL & 0xFFFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // Values that occur in no case, so a failed parse that wrote to its output would be
        // noticed.
        QObjectId id(77, 88);
        EXPECT_EQ(QObjectId::Parse(c.text, id), c.ok);
        if (c.ok) {
            EXPECT_EQ(id, QObjectId(c.time, c.serial));
        } else {
            EXPECT_EQ(id, QObjectId(77, 88));  // unchanged
        }
    }
}

TEST(ObjectId, TextFormRoundTrips) {
    EXPECT_EQ(QObjectId(0, 0).ToString(), u"0::0");
    EXPECT_EQ(QObjectId(12, 3).ToString(), u"12::3");
    EXPECT_EQ(QObjectId(-5, -3).ToString(), u"-5::-3");
    EXPECT_EQ(QObjectId(INT32_MIN, INT32_MAX).ToString(), u"-2147483648::2147483647");
    // Negative numbers can be written but not parsed back, so the round trip leaves them out.
    for (const QObjectId id : {QObjectId(0, 0), QObjectId(1700000000, 42), QObjectId(INT32_MAX, 0), QObjectId()}) {
        QObjectId parsed(1, 1);
        ASSERT_TRUE(QObjectId::Parse(id.ToString(), parsed));
        EXPECT_EQ(parsed, id);
    }
}

TEST(ObjectId, NewIdentifiersTakeTheTimeAndTheNextSerial) {
    const std::int32_t saved = QObjectId::s_nNextSerial;
    const auto before = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)));
    // Two declarators in one declaration are initialised from left to right, which is why b must
    // have the serial right after a's.
    const QObjectId a, b;
    const auto after = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::time(nullptr)));
    EXPECT_NE(a, b);
    EXPECT_EQ(b.m_nSerial, a.m_nSerial + 1);
    EXPECT_GE(a.m_nTime, before);
    EXPECT_LE(b.m_nTime, after);
    EXPECT_FALSE(a.IsNull());
    EXPECT_TRUE(QObjectId::Null().IsNull());

    // The counter wraps from the largest to the smallest int32.
    QObjectId::s_nNextSerial = INT32_MAX;
    const QObjectId last;
    const QObjectId wrapped;
    EXPECT_EQ(last.m_nSerial, INT32_MAX);
    EXPECT_EQ(wrapped.m_nSerial, INT32_MIN);
    // The two identifiers used up INT32_MAX and INT32_MIN, so the counter stands at INT32_MIN + 1,
    // and that is the serial Renew takes next.
    EXPECT_EQ(QObjectId::s_nNextSerial, INT32_MIN + 1);

    QObjectId renewed(5, 5);
    renewed.Renew();
    EXPECT_EQ(renewed.m_nSerial, INT32_MIN + 1);
    QObjectId::s_nNextSerial = saved;
}

TEST(ObjectId, StoresTimeThenSerial) {
    QArchive out;
    ASSERT_TRUE(QObjectId(0x01020304, -2).Store(out));
    // Both numbers are written low byte first, and -2 is 0xFFFFFFFE, hence FE FF FF FF.
    const std::vector<std::uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(out.GetBuffer(), expected);

    QArchive in(expected);
    QObjectId id(0, 0);
    ASSERT_TRUE(id.Load(in));
    EXPECT_EQ(id, QObjectId(0x01020304, -2));

    // Wrong direction: nothing transferred.
    QObjectId other(9, 9);
    EXPECT_FALSE(other.Load(out));
    EXPECT_EQ(out.GetBuffer().size(), 8u);
    EXPECT_FALSE(other.Store(in));

    // A short record leaves the identifier as it was.
    QArchive shortIn(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    EXPECT_FALSE(other.Load(shortIn));
    EXPECT_EQ(other, QObjectId(9, 9));
    EXPECT_TRUE(shortIn.Failed());
}
