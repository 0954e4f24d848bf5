/*
 * Splits a SELECT statement into its column list and the part after FROM, and tells whether that
 * part names one plain table. Tokenize cuts the text into words, quoted pieces and punctuation
 * with their parenthesis depth, and ScanSelectText looks for clause keywords at depth 0, so those
 * of subqueries do not count. This is a scan, not a parser: it does not check the statement's
 * syntax.
 */
#include "productdata/QSelectText.h"

#include "model/util/StringUtil.h"

#include <vector>

namespace zelk {

namespace {

// Start and end are offsets into the scanned text, the end exclusive. m_cPunct is 0 for a bare
// word, the opening quote or bracket for a quoted piece, and otherwise the character itself.
struct Token {
    std::size_t m_nStart;
    std::size_t m_nEnd;
    bool m_bWord;   // a bare word (keyword or name)
    int m_nDepth;   // parenthesis depth at the token
    char16_t m_cPunct;
};

bool IsWordChar(char16_t c) {
    // Units from 0x80 up count as letters, so Japanese table and column names need no quotes.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c >= 0x80;
}

// Comments and blanks yield no token. A quote or block comment left open runs to the end of the
// text.
std::vector<Token> Tokenize(std::u16string_view s) {
    std::vector<Token> tokens;
    int nDepth = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        char16_t c = s[i];
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000) {
            ++i;
        } else if (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-') {
            while (i < s.size() && s[i] != u'\n') ++i;
        } else if (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') {
            std::size_t end = s.find(u"*/", i + 2);
            i = end == std::u16string_view::npos ? s.size() : end + 2;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            char16_t close = c == u'[' ? u']' : c;
            std::size_t start = i++;
            while (i < s.size()) {
                if (s[i] == close) {
                    // A doubled quote stands for one quote inside the piece and does not end it; a
                    // closing bracket has no such form.
                    if (close != u']' && i + 1 < s.size() && s[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.push_back({start, i, false, nDepth, c});
        } else if (IsWordChar(c)) {
            std::size_t start = i;
            while (i < s.size() && IsWordChar(s[i])) ++i;
            tokens.push_back({start, i, true, nDepth, 0});
        } else {
            // Lowered before a closing parenthesis is stored and raised after an opening one, so
            // both carry the outer depth and just what lies between them is deeper.
            if (c == u')') --nDepth;
            tokens.push_back({i, i + 1, false, nDepth, c});
            if (c == u'(') ++nDepth;
            ++i;
        }
    }
    return tokens;
}

bool IsKeyword(std::u16string_view s, const Token& t, std::u16string_view word) {
    return t.m_bWord && t.m_nDepth == 0 && EqualsNoCaseAscii(s.substr(t.m_nStart, t.m_nEnd - t.m_nStart), word);
}

// Removes the outer quotes or brackets and halves doubled quotes: "a""b" gives a"b. Other names
// come back unchanged.
std::u16string Unquote(std::u16string_view name) {
    if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'`' || name.front() == u'[')) {
        char16_t close = name.front() == u'[' ? u']' : name.front();
        std::u16string out;
        for (std::size_t i = 1; i + 1 < name.size(); ++i) {
            out += name[i];
            if (name[i] == close && close != u']' && i + 2 < name.size() && name[i + 1] == close) ++i;
        }
        return out;
    }
    return std::u16string(name);
}

}  // namespace

QSelectText ScanSelectText(std::u16string_view sql) {
    QSelectText out;
    // Final semicolons and blanks belong to no part.
    while (!sql.empty() && (sql.back() == u';' || sql.back() == u' ' || sql.back() == u'\r' ||
                            sql.back() == u'\n' || sql.back() == u'\t'))
        sql.remove_suffix(1);
    std::vector<Token> tokens = Tokenize(sql);
    if (tokens.empty() || !IsKeyword(sql, tokens[0], u"SELECT")) return out;
    out.m_bSelect = true;
    std::size_t nFrom = 0;
    for (std::size_t i = 1; i < tokens.size(); ++i)
        if (IsKeyword(sql, tokens[i], u"FROM")) {
            nFrom = i;
            break;
        }
    // Token 0 is SELECT, so 0 can mean that no FROM was found. The result then says SELECT and
    // leaves the other parts at their defaults.
    if (nFrom == 0 || nFrom + 1 >= tokens.size()) return out;
    out.m_strList = sql.substr(tokens[0].m_nEnd, tokens[nFrom].m_nStart - tokens[0].m_nEnd);
    std::size_t nFromStart = tokens[nFrom + 1].m_nStart;
    out.m_strFromPart = sql.substr(nFromStart);
    // Without a LIMIT an ORDER BY can go at the very end.
    out.m_nOrderInsert = out.m_strFromPart.size();

    bool bGrouped = false;
    if (IsKeyword(sql, tokens[1], u"DISTINCT")) bGrouped = true;
    // The table part ends at the first clause keyword.
    std::size_t nTableEnd = tokens.size();
    static constexpr std::u16string_view kClauseWords[] = {u"WHERE", u"GROUP", u"HAVING", u"ORDER", u"LIMIT",
                                                           u"WINDOW", u"UNION", u"EXCEPT", u"INTERSECT"};
    // Runs on past the end of the table part, because later keywords still decide about grouping,
    // order and the insert position.
    for (std::size_t i = nFrom + 1; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        for (std::u16string_view w : kClauseWords)
            if (IsKeyword(sql, t, w)) {
                if (nTableEnd == tokens.size()) nTableEnd = i;
                if (w == u"GROUP" || w == u"HAVING" || w == u"UNION" || w == u"EXCEPT" || w == u"INTERSECT" ||
                    w == u"WINDOW")
                    bGrouped = true;
                if (w == u"ORDER") out.m_bHasOrder = true;
                // A new ORDER BY must stand before LIMIT. In "SELECT * FROM t LIMIT 5" the part
                // after FROM is "t LIMIT 5", so the offset is 2, counted from that part's start.
                if (w == u"LIMIT" && !out.m_bHasOrder) out.m_nOrderInsert = t.m_nStart - nFromStart;
            }
    }
    // One table, optionally with an alias: a name, [AS] name.
    std::size_t nParts = nTableEnd - (nFrom + 1);
    // Counts tokens: "t", "t x" and "t AS x" have one to three. No token at all, as when a clause
    // follows FROM directly, is not plain.
    bool bPlain = nParts >= 1 && nParts <= 3;
    for (std::size_t i = nFrom + 1; bPlain && i < nTableEnd; ++i) {
        const Token& t = tokens[i];
        // Rules out subqueries, lists of tables, names with a schema and string literals; quoted
        // and bracketed names pass.
        if (t.m_cPunct == u'(' || t.m_cPunct == u',' || t.m_cPunct == u'.' || t.m_cPunct == u'\'' ||
            (!t.m_bWord && t.m_cPunct != u'"' && t.m_cPunct != u'`' && t.m_cPunct != u'['))
            bPlain = false;
        if (IsKeyword(sql, t, u"JOIN") || IsKeyword(sql, t, u"NATURAL") || IsKeyword(sql, t, u"ON"))
            bPlain = false;
    }
    // Three tokens are accepted just with AS in the middle.
    if (nParts == 3 && bPlain && !IsKeyword(sql, tokens[nFrom + 2], u"AS")) bPlain = false;
    if (bPlain) {
        const Token& first = tokens[nFrom + 1];
        const Token& last = tokens[nTableEnd - 1];
        // Keeps quotes and alias as written, while m_strTable gets the bare name.
        out.m_strTableText = sql.substr(first.m_nStart, last.m_nEnd - first.m_nStart);
        out.m_strTable = Unquote(sql.substr(first.m_nStart, first.m_nEnd - first.m_nStart));
    }
    // With DISTINCT, grouping, a window or a set operation the flag is false, though the table's
    // name is still filled in.
    out.m_bSingleTable = bPlain && !bGrouped;
    return out;
}

}  // namespace zelk
