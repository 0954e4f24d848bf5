#pragma once
// QObjectId names one object of a project everywhere: in the tree, in the
// project file, in the "_ID_LINK(...)" tokens of templates and in the names
// of the sites' work folders. It is the object's creation second (low 32
// bits) and a program-wide serial; within one run every new identifier
// differs, and identifiers of different runs differ by their time.
//
// The pair {0, 0} stands for no object (the parent of a root or of a
// detached object).

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelk {

class QArchive;

class QObjectId {
public:
    // A new identifier: the current time and the next serial.
    QObjectId();
    QObjectId(std::int32_t nTime, std::int32_t nSerial) : m_nTime(nTime), m_nSerial(nSerial) {}

    static QObjectId Null() { return QObjectId(0, 0); }
    // A new identifier, the same as the default constructor gives.
    static QObjectId New() { return QObjectId(); }

    // Ordered by time, then serial, so identifiers can key ordered maps.
    auto operator<=>(const QObjectId& other) const = default;
    bool IsNull() const { return m_nTime == 0 && m_nSerial == 0; }

    // Gives this identifier a new time and the next serial.
    void Renew();

    // "%d::%d", time first: {12, 3} is "12::3".
    std::u16string ToString() const;

    // Reads the text form: " ", "_", CR, LF and TAB are trimmed from both
    // ends; the leading digits are the time, every later digit belongs to
    // the serial and other characters are skipped ("12:34:56" is {12, 3456}).
    // Both numbers wrap in 32 bits. False, with id unchanged, when either
    // number has no digit.
    static bool Parse(std::u16string_view text, QObjectId& id);

    // Two 32-bit values, time then serial. False, with nothing transferred,
    // for an archive of the other direction or one that has failed.
    bool Store(QArchive& ar) const;
    bool Load(QArchive& ar);

    // Takes the current value of s_nNextSerial and advances it; the counter
    // wraps from the largest int32 to the smallest.
    static std::int32_t NextSerial();
    // The low 32 bits of the current time in seconds since 1970 UTC.
    static std::int32_t CurrentTime32();

    std::int32_t m_nTime;
    std::int32_t m_nSerial;

    // Program-wide; 0 at start, never saved. Only the user-interface thread
    // makes identifiers.
    static std::int32_t s_nNextSerial;
};

}  // namespace zelk
