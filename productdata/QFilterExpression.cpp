/*
 * Parses a filter text into a tree of groups and terms plus a list of sort keys, and lists the
 * rows of a memory table that the tree selects. SetColumns has to come before Parse, because
 * column names are resolved while the text is read. ListSelection evaluates the top group into its
 * row bitmap, which another expression can then use as its base through EvaluateWithin. A text
 * beyond the bounds leaves an empty tree and selects no rows.
 */
#include "productdata/QFilterExpression.h"

#include "productdata/QMemoryTable.h"
#include "productdata/QSearchText.h"

namespace zelk {

namespace {

// Operators do not end a name, so a blank has to stand between them: "価格 = $5" gives the name 価格,
// but "価格=$5" up to its end is read as one name.
bool EndsName(char16_t c) { return c == u' ' || c == u'(' || c == u')' || c == u';'; }

// Reads the filter text token by token into an expression's groups, terms
// and sort keys. Operator, negation and connective gather until the term or
// group they belong to is made.
class FilterParser {
public:
    FilterParser(std::u16string_view text, QFilterGroup& top, const QFilterExpression& expression,
                 std::vector<std::uint32_t>& sortKeys)
        : m_text(text), m_pCurrent(&top), m_expression(expression), m_sortKeys(sortKeys) {}

    // False when the text goes beyond the bounds.
    bool Run() {
        while (m_nPos < m_text.size()) {
            const char16_t c = m_text[m_nPos];
            // Ends the filter at the first semicolon outside a string literal; sort keys behind it
            // are not read.
            if (c == u';') break;
            if (!Token(c)) return false;
        }
        return true;
    }

private:
    bool Token(char16_t c) {
        switch (c) {
            case u' ': ++m_nPos; return true;
            case u'!': m_bNegation = true; ++m_nPos; return true;
            case u'&':
            case u'|':
                if (Next() == c) {
                    m_nConnective = c == u'&' ? QFC_AND : QFC_OR;
                    m_nPos += 2;
                } else {
                    ++m_nPos;  // a single one means nothing
                }
                return true;
            case u'=':
                // The negation is used up here, so one "!" turns a single operator round; blanks
                // between "!" and "=" do no harm.
                m_nOperator = m_bNegation ? (QFO_EQUAL | QFO_NOT) : QFO_EQUAL;
                m_bNegation = false;
                ++m_nPos;
                return true;
            case u'@':
                m_nOperator = m_bNegation ? (QFO_CONTAINS | QFO_NOT) : QFO_CONTAINS;
                m_bNegation = false;
                ++m_nPos;
                return true;
            case u'<':
            case u'>': {
                std::int32_t nOperator = c == u'<' ? QFO_LESS : QFO_GREATER;
                ++m_nPos;
                // The "=" must follow directly. "<=" gives less or equal, but in "< =" the later
                // "=" replaces the operator and leaves plain equal.
                if (Current() == u'=') {
                    nOperator |= QFO_EQUAL;
                    ++m_nPos;
                }
                m_nOperator = nOperator;
                m_bNegation = false;  // these have no negated form
                return true;
            }
            case u'"':
            case u'\'': return StringLiteral(c);
            case u'$': return IntegerLiteral();
            case u'(': {
                if (m_nDepth >= QFilterExpression::kMaxDepth || !CountItem()) return false;
                m_pCurrent = m_pCurrent->AddGroup(m_nConnective);
                ++m_nDepth;
                // The new group has taken the connective, so its first term must start without
                // one. A "!" pending before the bracket is dropped too.
                ResetPending();
                ++m_nPos;
                return true;
            }
            case u')':
                // A ")" too many stays in the top group, keeping what was read.
                if (m_pCurrent->m_pParent) {
                    m_pCurrent = m_pCurrent->m_pParent;
                    --m_nDepth;
                }
                ResetPending();
                ++m_nPos;
                return true;
            case QFS_ASCENDING:
            case QFS_DESCENDING: {
                ++m_nPos;
                int nColumn = m_expression.FindColumn(ReadName());
                // A sort key for an unknown column is skipped without refusing the text. The upper
                // limit is there because the column gets just 16 bits of the key.
                if (nColumn >= 0 && nColumn <= 0xFFFF) {
                    if (static_cast<int>(m_sortKeys.size()) >= QFilterExpression::kMaxSortKeys) return false;
                    // The direction mark fills the upper 16 bits and the column number the lower:
                    // column 3 is stored as the mark times 65536, plus 3.
                    m_sortKeys.push_back(static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(nColumn));
                }
                return true;
            }
            // The characters that end a name have cases of their own or stop Run, so ReadName
            // takes at least one character here and the loop moves on.
            default: m_name = ReadName(); return true;
        }
    }

    bool StringLiteral(char16_t quote) {
        const std::size_t nStart = m_nPos + 1;
        // There is no escape: the literal ends at the next quote of the same kind, so a text
        // containing one kind must be enclosed in the other.
        std::size_t nEnd = m_text.find(quote, nStart);
        // A literal never closed runs to the end of the text.
        if (nEnd == std::u16string_view::npos) nEnd = m_text.size();
        QFilterTerm* pTerm = AddTerm(m_nOperator | QFO_STRING);
        if (!pTerm) return false;
        pTerm->m_strOperand.assign(m_text.substr(nStart, nEnd - nStart));
        NormalizeSearchText(pTerm->m_strOperand);
        pTerm->m_nIntOperand = -1;
        m_nPos = nEnd < m_text.size() ? nEnd + 1 : nEnd;
        return true;
    }

    bool IntegerLiteral() {
        ++m_nPos;
        // Only decimal digits give a meaningful number; there is no sign and
        // the value wraps at 32 bits, as the writers of filter texts expect.
        std::uint32_t value = 0;
        // Unsigned arithmetic makes the wrap well defined. 4294967295 becomes -1 after the cast
        // below, and "$" without digits gives 0.
        for (char16_t c : ReadName()) value = value * 10u + static_cast<std::uint32_t>(c - u'0');
        QFilterTerm* pTerm = AddTerm(m_nOperator);
        if (!pTerm) return false;
        pTerm->m_nIntOperand = static_cast<std::int32_t>(value);
        return true;
    }

    QFilterTerm* AddTerm(std::int32_t nOperator) {
        if (!CountItem()) return nullptr;
        QFilterTerm* pTerm = m_pCurrent->AddTerm();
        pTerm->m_nColumn = m_expression.FindColumn(m_name);
        pTerm->m_nOperator = nOperator;
        pTerm->m_nConnective = m_nConnective;
        // Clears the pending operator and connective but not m_name, so in "価格 > $100 && < $200"
        // the second term tests 価格 as well.
        ResetPending();
        return pTerm;
    }

    // Terms and groups share this one count, which limits the size of the tree; sort keys have
    // their own limit.
    bool CountItem() { return ++m_nItems <= QFilterExpression::kMaxItems; }

    void ResetPending() {
        m_nOperator = QFO_NONE;
        m_bNegation = false;
        m_nConnective = QFC_NONE;
    }

    std::u16string_view ReadName() {
        const std::size_t nStart = m_nPos;
        while (m_nPos < m_text.size() && !EndsName(m_text[m_nPos])) ++m_nPos;
        return m_text.substr(nStart, m_nPos - nStart);
    }

    char16_t Current() const { return m_nPos < m_text.size() ? m_text[m_nPos] : u'\0'; }
    char16_t Next() const { return m_nPos + 1 < m_text.size() ? m_text[m_nPos + 1] : u'\0'; }

    std::u16string_view m_text;
    std::size_t m_nPos = 0;
    QFilterGroup* m_pCurrent;
    const QFilterExpression& m_expression;
    std::vector<std::uint32_t>& m_sortKeys;
    std::u16string_view m_name;
    std::int32_t m_nOperator = QFO_NONE;
    bool m_bNegation = false;
    int m_nConnective = QFC_NONE;
    int m_nDepth = 0;
    int m_nItems = 0;
};

}  // namespace

QFilterExpression::QFilterExpression(int nRowCount)
    : m_pTop(std::make_unique<QFilterGroup>(QFC_NONE, nullptr)), m_nRowCount(nRowCount) {}

void QFilterExpression::SetColumns(std::vector<std::u16string> names, std::vector<int> numbers) {
    m_columnNames = std::move(names);
    m_columnNumbers = std::move(numbers);
    // Names without a number get -1, which FindColumn's callers treat as not found, and surplus
    // numbers are cut off.
    m_columnNumbers.resize(m_columnNames.size(), -1);
}

// Returns the number assigned to the column, not its place in the list; of two equal names the
// first counts.
int QFilterExpression::FindColumn(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_columnNames.size(); ++i)
        if (m_columnNames[i] == name) return m_columnNumbers[i];
    return -1;
}

void QFilterExpression::Parse(std::u16string_view text) {
    m_strText.assign(text);
    m_sortKeys.clear();
    m_pTop->RemoveAll();
    m_bRefused = text.size() > kMaxTextLength;
    // The parser reads m_strText, not the argument, because it holds views into the text while it
    // runs.
    if (!m_bRefused) m_bRefused = !FilterParser(m_strText, *m_pTop, *this, m_sortKeys).Run();
    if (m_bRefused) {
        // The parser may have built part of the tree before it refused, and half a filter would
        // select the wrong rows.
        m_pTop->RemoveAll();
        m_sortKeys.clear();
    }
}

int QFilterExpression::EvaluateAll(const QMemoryTable& table, std::vector<int>& rows) {
    return ListSelection(table, nullptr, false, rows);
}

int QFilterExpression::EvaluateWithin(const QMemoryTable& table, const QFilterExpression* pBase,
                                      std::vector<int>& rows) {
    return ListSelection(table, pBase, true, rows);
}

int QFilterExpression::ListSelection(const QMemoryTable& table, const QFilterExpression* pBase, bool bWithin,
                                     std::vector<int>& rows) {
    rows.clear();
    if (table.GetRowCount() != m_nRowCount) return 0;
    if (m_bRefused) {
        // The bitmap is cleared as well as the list, so an expression that uses this one as its
        // base does not see rows of an earlier run.
        m_pTop->m_bitmap.Clear(m_nRowCount);
        return 0;
    }
    if (bWithin) {
        const QRowBitmap* pBaseRows = pBase ? &pBase->m_pTop->m_bitmap : nullptr;
        // A missing, unevaluated or differently sized base selects nothing, rather than counting
        // as no restriction.
        if (!pBaseRows || !pBaseRows->IsAllocated() || pBase->m_nRowCount != m_nRowCount) {
            m_pTop->m_bitmap.Clear(m_nRowCount);
            return 0;
        }
        // Only the base's rows need to come out right.
        m_pTop->Evaluate(table, pBaseRows);
        // Evaluate may leave wrong bits outside the base's rows; this removes them.
        m_pTop->m_bitmap.And(*pBaseRows, m_nRowCount);
    } else {
        m_pTop->Evaluate(table);
    }
    return m_pTop->m_bitmap.ListRows(m_nRowCount, rows);
}

void QFilterExpression::CopyFrom(const QFilterExpression& other) {
    if (this == &other) return;
    m_strText = other.m_strText;
    // Cloned with a null parent because the copy is a top group, which the parser recognises by
    // its missing parent when it meets a ")".
    m_pTop = other.m_pTop->Clone(nullptr);
    m_nRowCount = other.m_nRowCount;
    m_sortKeys = other.m_sortKeys;
    m_columnNames = other.m_columnNames;
    m_columnNumbers = other.m_columnNumbers;
    m_bRefused = other.m_bRefused;
}

}  // namespace zelk
