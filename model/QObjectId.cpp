/*
 * Builds identifiers from the clock and a running counter, turns them into text and back, and
 * moves them through an archive. The constructor and Renew draw both numbers from the same two
 * helpers, and the counter is shared by the whole program. Parse and Load change their target only
 * once both numbers have been obtained.
 */
#include "model/QObjectId.h"

#include "platform/QArchive.h"

#include <ctime>

namespace zelk {

std::int32_t QObjectId::s_nNextSerial = 0;

QObjectId::QObjectId() : m_nTime(CurrentTime32()), m_nSerial(NextSerial()) {}

void QObjectId::Renew() {
    // Two renewals within one second get the same time, so the serial is what tells them apart.
    m_nTime = CurrentTime32();
    m_nSerial = NextSerial();
}

std::int32_t QObjectId::NextSerial() {
    const std::int32_t value = s_nNextSerial;
    // The addition is done unsigned because signed overflow is undefined: 2147483647 becomes
    // -2147483648.
    s_nNextSerial = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
    return value;
}

std::int32_t QObjectId::CurrentTime32() {
    const auto now = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::time(nullptr)));
    // Only the low half is kept, so second 2147483648 is stored as -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(now));
}

std::u16string QObjectId::ToString() const {
    auto append = [](std::u16string& out, std::int32_t value) {
        // Through 64 bits so that the smallest int32 negates safely.
        std::int64_t v = value;
        if (v < 0) {
            out += u'-';
            v = -v;
        }
        // Digits come out lowest first and are appended in reverse; a 32-bit value needs at most
        // ten.
        char16_t digits[24];
        int n = 0;
        // The body runs at least once, so 0 yields the digit "0" and not an empty text.
        do {
            digits[n++] = static_cast<char16_t>(u'0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (n > 0) out += digits[--n];
    };
    std::u16string out;
    append(out, m_nTime);
    out += u"::";
    append(out, m_nSerial);
    return out;
}

bool QObjectId::Parse(std::u16string_view text, QObjectId& id) {
    auto isTrimmed = [](char16_t c) {
        return c == u' ' || c == u'_' || c == u'\r' || c == u'\n' || c == u'\t';
    };
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);

    std::uint32_t first = 0, second = 0;
    bool bFirstDigits = false, bSecondDigits = false, bInSecond = false;
    for (char16_t c : text) {
        const bool bDigit = c >= u'0' && c <= u'9';
        if (!bInSecond) {
            if (bDigit) {
                first = first * 10u + static_cast<std::uint32_t>(c - u'0');
                bFirstDigits = true;
                continue;
            }
            // The first character that is not a digit ends the time for good. In "12::3" the first
            // colon switches over, the second is skipped, and 3 goes to the serial.
            bInSecond = true;
        }
        if (bDigit) {
            second = second * 10u + static_cast<std::uint32_t>(c - u'0');
            bSecondDigits = true;
        }
    }
    // A text such as "::5" is refused here, since its time has no digits.
    if (!bFirstDigits || !bSecondDigits) return false;
    id.m_nTime = static_cast<std::int32_t>(first);
    id.m_nSerial = static_cast<std::int32_t>(second);
    return true;
}

bool QObjectId::Store(QArchive& ar) const {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteInt32(m_nTime);
    ar.WriteInt32(m_nSerial);
    return !ar.Failed();
}

bool QObjectId::Load(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    // Both values go into locals first, so a failure at the second leaves the identifier whole.
    const std::int32_t nTime = ar.ReadInt32();
    const std::int32_t nSerial = ar.ReadInt32();
    if (ar.Failed()) return false;
    m_nTime = nTime;
    m_nSerial = nSerial;
    return true;
}

}  // namespace zelk
