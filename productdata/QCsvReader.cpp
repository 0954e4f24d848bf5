/*
 * Splits CSV text into records, one per call of Next, which returns 1 for a record, 0 at the end
 * and -1 on an error. The whole input is decoded up front, and m_nPos carries the place from call
 * to call. An error is final: later calls return -1 again, and GetError names the line where the
 * broken record began.
 */
#include "productdata/QCsvReader.h"

#include "model/QDataSource.h"
#include "model/util/QTextEncoding.h"

namespace zelk {

QCsvReader::QCsvReader(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    // Pure ASCII passes as UTF-8; one invalid sequence sends the whole text through the ANSI
    // conversion instead.
    m_strText = IsValidUtf8(bytes) ? Utf8ToWide(bytes) : AnsiToWide(bytes);
}

int QCsvReader::Next(std::vector<std::u16string>& fields) {
    fields.clear();
    if (m_bFailed) return -1;
    if (m_nPos >= m_strText.size()) return 0;
    m_nRecordLine = m_nLine;
    auto fail = [&](std::u16string_view why) {
        m_bFailed = true;
        m_strError = u"CSV ファイルの " + Utf8ToWide(std::to_string(m_nRecordLine)) + u" 行目: " + std::u16string(why);
        fields.clear();
        return -1;
    };
    std::u16string field;
    const std::u16string& s = m_strText;
    while (true) {
        field.clear();
        if (m_nPos < s.size() && s[m_nPos] == u'"') {
            ++m_nPos;
            while (true) {
                if (m_nPos >= s.size()) return fail(u"引用符（\"）が閉じていません。");
                char16_t c = s[m_nPos++];
                if (c == u'"') {
                    if (m_nPos < s.size() && s[m_nPos] == u'"') {
                        field += u'"';
                        ++m_nPos;
                        continue;
                    }
                    break;
                }
                // A CR LF inside quotes counts once, at its LF; a CR on its own counts as a line
                // too.
                if (c == u'\n' || (c == u'\r' && (m_nPos >= s.size() || s[m_nPos] != u'\n'))) ++m_nLine;
                field += c;
                if (field.size() > kMaxFieldUnits) return fail(u"フィールドが長すぎます。");
            }
            // Text between the closing quote and the separator is kept.
        }
        while (m_nPos < s.size() && s[m_nPos] != u',' && s[m_nPos] != u'\r' && s[m_nPos] != u'\n') {
            field += s[m_nPos++];
            if (field.size() > kMaxFieldUnits) return fail(u"フィールドが長すぎます。");
        }
        fields.push_back(field);
        if (fields.size() > static_cast<std::size_t>(kMaxCsvColumns)) return fail(u"フィールドの数が多すぎます。");
        // Text ending in "a," still gives two fields, since the comma loops back and pushes an
        // empty one. Text ending in "a" and a line break gives no extra record.
        if (m_nPos >= s.size()) return 1;
        char16_t c = s[m_nPos++];
        if (c == u',') continue;
        if (c == u'\r' && m_nPos < s.size() && s[m_nPos] == u'\n') ++m_nPos;
        ++m_nLine;
        return 1;
    }
}

}  // namespace zelk
