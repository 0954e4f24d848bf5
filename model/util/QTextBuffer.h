#pragma once
// The text in which the page engine finds marker blocks by wildcard
// patterns and replaces them one at a time. Users assign m_strText, call
// Find and ReplaceFirst in loops and read the text back. Positions are
// UTF-16 indices into the text.

#include <string>
#include <string_view>

namespace zelk {

class QTextBuffer {
public:
    QTextBuffer() = default;
    explicit QTextBuffer(std::u16string text) : m_strText(std::move(text)) {}
    virtual ~QTextBuffer() = default;

    // The pattern is split at every "*"; each piece is searched (first
    // occurrence, case-sensitive) after the end of the one before, so "*"
    // stands for the shortest text that lets the next piece follow. Returns
    // the position of the first piece and sets matched to the text up to the
    // end of the last; -1 with matched unchanged when a piece is missing or
    // start lies outside 0..length.
    int Find(int start, std::u16string& matched, std::u16string_view pattern) const;

    // Replaces the first occurrence of search at or after start; its
    // position, or -1 (nothing changed) for an empty search text, a start
    // outside 0..length or no occurrence.
    int ReplaceFirst(std::u16string_view search, int start, std::u16string_view replacement);

    std::u16string m_strText;
};

}  // namespace zelk
