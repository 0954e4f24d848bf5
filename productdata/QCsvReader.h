#pragma once
// Reads records of a CSV text: fields separated by ",", a field in double
// quotes may hold commas, line ends and doubled quotes; records end at CR LF,
// LF or CR. The bytes are UTF-8 (with or without a byte-order mark) when they
// are valid UTF-8, else CP932. Input is untrusted: a record of more than
// kMaxCsvColumns fields, an over-long field and an unclosed quote are errors
// naming the line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QCsvReader {
public:
    static constexpr std::size_t kMaxFieldUnits = 1 << 20;

    explicit QCsvReader(std::string_view bytes);

    // 1 with the next record's fields, 0 at the end, -1 on an error (see
    // GetError); after an error every call returns -1.
    int Next(std::vector<std::u16string>& fields);
    // The 1-based line where the last record started.
    int GetLine() const { return m_nRecordLine; }
    const std::u16string& GetError() const { return m_strError; }

private:
    std::u16string m_strText;
    std::size_t m_nPos = 0;
    int m_nLine = 1;
    int m_nRecordLine = 1;
    bool m_bFailed = false;
    std::u16string m_strError;
};

// true when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

}  // namespace zelk
