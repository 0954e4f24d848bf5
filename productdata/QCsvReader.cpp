#include "productdata/QCsvReader.h"

#include "model/QDataSource.h"
#include "model/util/QTextEncoding.h"

namespace zelk {

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = (c >= 0xC2 && c <= 0xDF) ? 1 : (c >= 0xE0 && c <= 0xEF) ? 2 : (c >= 0xF0 && c <= 0xF4) ? 3 : 0;
        if (n == 0 || i + n >= bytes.size()) return false;
        for (std::size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += n + 1;
    }
    return true;
}

QCsvReader::QCsvReader(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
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
        if (m_nPos >= s.size()) return 1;
        char16_t c = s[m_nPos++];
        if (c == u',') continue;
        if (c == u'\r' && m_nPos < s.size() && s[m_nPos] == u'\n') ++m_nPos;
        ++m_nLine;
        return 1;
    }
}

}  // namespace zelk
