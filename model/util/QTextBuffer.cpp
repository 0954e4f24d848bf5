/*
 * Finds the first stretch of m_strText that fits a wildcard pattern and swaps single occurrences
 * of a literal text in place, so a position found earlier may be stale once a replacement of
 * another length lies before it.
 */
#include "model/util/QTextBuffer.h"

#include "model/util/StringUtil.h"

#include <vector>

namespace zelk {

int QTextBuffer::Find(int start, std::u16string& matched, std::u16string_view pattern) const {
    if (start < 0 || static_cast<size_t>(start) > m_strText.size()) return -1;
    std::vector<std::u16string> pieces;
    SplitString(pieces, pattern, u"*");
    size_t pos = static_cast<size_t>(start);
    size_t first = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const size_t at = m_strText.find(pieces[i], pos);
        if (at == std::u16string::npos) return -1;
        // With the text "a<b>c" and the pattern "<*>", the pieces "<" and ">" give first 1 and pos
        // 4, so matched becomes "<b>".
        if (i == 0) first = at;
        pos = at + pieces[i].size();
    }
    matched = m_strText.substr(first, pos - first);
    return static_cast<int>(first);
}

int QTextBuffer::ReplaceFirst(std::u16string_view search, int start, std::u16string_view replacement) {
    if (search.empty()) return -1;
    if (start < 0 || static_cast<size_t>(start) > m_strText.size()) return -1;
    const size_t at = m_strText.find(search, static_cast<size_t>(start));
    if (at == std::u16string::npos) return -1;
    m_strText.replace(at, search.size(), replacement);
    return static_cast<int>(at);
}

}  // namespace zelk
