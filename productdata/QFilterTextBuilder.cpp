/*
 * Turns the conditions of a query one by one, by type, into pieces of filter text and puts them
 * together into the text that is run. Build collects condition parts and sort keys separately,
 * holds both against IsSelfContained and gathers the refusals, so one refused condition means no
 * text at all, while the loop still reaches the conditions after it. BuildQueryFilterText then
 * stores the text in the query or shows the refusals to the user. The two fragment builders share
 * the term and literal helpers with Build but touch no builder state and hand their text to the
 * caller.
 */
#include "productdata/QFilterTextBuilder.h"

#include "model/QCondition.h"
#include "model/QDataSet.h"
#include "model/QDataSetQuery.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"

namespace zelk {

namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kWideBlank = u'\u3000';
constexpr char16_t kSelectedMark = u'●';

bool Contains(std::u16string_view text, std::u16string_view search) {
    return text.find(search) != std::u16string_view::npos;
}

// Wide blanks count only when bWide is set. A text of nothing but blanks ends up empty.
void TrimBlanks(std::u16string& text, bool bWide) {
    auto isBlank = [bWide](char16_t c) { return c == kBlank || (bWide && c == kWideBlank); };
    while (!text.empty() && isBlank(text.back())) text.pop_back();
    std::size_t nStart = 0;
    while (nStart < text.size() && isBlank(text[nStart])) ++nStart;
    text.erase(0, nStart);
}

// Where the filter language ends a name (and the digits after "$").
bool EndsName(char16_t c) { return c == kBlank || c == u'(' || c == u')' || c == u';'; }

std::u16string Refusal(std::u16string_view what, std::u16string_view value) {
    return std::u16string(what) + u" : [ " + std::u16string(value) + u" ]";
}

const char16_t kBothQuotes[] = u"「\"」と「'」の両方を含む値";

// field, the operator and the value as a literal; false when the value
// cannot be one.
bool AppendTerm(std::u16string& out, std::u16string_view field, std::u16string_view op, std::u16string_view value) {
    // The literal is made first, so that a refused value leaves out as it was. For 商品名, @ and りんご
    // the term reads 商品名 @ "りんご".
    std::u16string literal;
    if (!QFilterTextBuilder::QuoteLiteral(value, literal)) return false;
    out.append(field).append(u" ").append(op).append(u" ").append(literal);
    return true;
}

enum class KeywordPart { None, Made, Refused };

// The part of a keyword condition. Words standing next to each other with
// no operator word between them are joined with " && ", so that each of
// them counts. Parentheses must pair up in order, or the condition gives no
// part, since a stray one would close or open a group around the
// conditions that follow.
KeywordPart BuildKeywordPart(std::u16string_view field, std::u16string_view value, std::u16string& part,
                             std::u16string& badWord) {
    std::u16string text(value);
    TrimBlanks(text, true);
    ReplaceAll(text, u"\u3000", u" ");
    ReplaceAll(text, u"\r", u" ");
    ReplaceAll(text, u"\n", u" ");
    // Blanks around a parenthesis make it a word of its own in the split below: "(赤 青)" is read as
    // "(", "赤", "青", ")".
    ReplaceAll(text, u"(", u" ( ");
    ReplaceAll(text, u")", u" ) ");
    while (Contains(text, u"  ")) ReplaceAll(text, u"  ", u" ");
    // The padding can put blanks at the ends again. With these gone and the runs collapsed no word
    // comes out empty, which word[0] below relies on.
    TrimBlanks(text, false);
    if (text.empty()) return KeywordPart::None;

    std::vector<std::u16string> words;
    SplitString(words, text, u" ");
    std::u16string out;
    int nDepth = 0;
    bool bAfterOperand = false;  // a term or a closed group was the last thing written
    auto joinNeighbour = [&] {
        if (bAfterOperand) out += u" && ";
    };
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        const bool bLast = i + 1 == words.size();
        // Just these four spellings are operators; "And" is searched for as a word.
        if (word == u"AND" || word == u"and" || word == u"OR" || word == u"or") {
            // An operator at the very end has no right side and is dropped: "赤 OR" gives the same
            // part as "赤".
            if (!bLast) out += (word[0] == u'A' || word[0] == u'a') ? u" && " : u" || ";
            // The operator already joins its neighbours, so the next word must not get a " && " as
            // well.
            bAfterOperand = false;
        } else if (word == u"(") {
            joinNeighbour();
            out += u"(";
            ++nDepth;
            bAfterOperand = false;
        } else if (word == u")") {
            // Tested at the ")" itself, because ") (" would come out even at the end of the loop.
            if (--nDepth < 0) return KeywordPart::None;
            out += u")";
            bAfterOperand = true;
        } else {
            joinNeighbour();
            // A leading "!" turns the search round: "!赤" becomes the field, !@ and "赤".
            const bool bNegated = word[0] == u'!';
            const std::u16string_view term = bNegated ? std::u16string_view(word).substr(1) : word;
            // One word that cannot be quoted refuses the whole condition. badWord keeps its "!",
            // so the user sees the word as entered.
            if (!AppendTerm(out, field, bNegated ? u"!@" : u"@", term)) {
                badWord = word;
                return KeywordPart::Refused;
            }
            bAfterOperand = true;
        }
    }
    if (nDepth != 0) return KeywordPart::None;
    // The outer parentheses keep an " || " in here apart from the " && " that Build puts between
    // parts. With the field F, "りんご (赤 OR 青)" ends as (F @ "りんご" && (F @ "赤" || F @ "青")).
    part = u"(" + out + u")";
    return KeywordPart::Made;
}

// Rewrites the text only when it holds both LIKE and a "*"; any other text just gets its
// parentheses. 商品名 LIKE '*りんご*' becomes (商品名 @ 'りんご').
std::u16string BuildSqlTextPart(std::u16string_view value) {
    std::u16string part = u"(" + std::u16string(value) + u")";
    if (Contains(part, u"LIKE") && Contains(part, u"*")) {
        // Must come before the plain LIKE, which would otherwise leave "NOT @" behind.
        ReplaceAll(part, u"NOT LIKE", u"!@");
        ReplaceAll(part, u"LIKE", u"@");
        // "@" finds its operand anywhere in a text, so the stars have nothing left to say.
        ReplaceAll(part, u"*", u"");
        ReplaceAll(part, u" AND ", u" && ");
        ReplaceAll(part, u" OR ", u" || ");
    }
    return part;
}

// The bits word of entry i of a list condition; a missing word counts as
// every bit set.
std::int32_t EntryBits(const QCondition& condition, std::size_t i) {
    // With -1 the genre fragment takes " || " and "@" for the entry, and the name fragment takes
    // "=".
    return i < condition.m_numbers.size() ? condition.m_numbers[i] : -1;
}

std::u16string JoinTexts(const std::vector<std::u16string>& texts, std::u16string_view separator) {
    std::u16string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out += separator;
        out += texts[i];
    }
    return out;
}

}  // namespace

bool QFilterTextBuilder::QuoteLiteral(std::u16string_view value, std::u16string& out) {
    char16_t quote = u'"';
    if (Contains(value, u"\"")) {
        if (Contains(value, u"'")) return false;
        quote = u'\'';
    }
    // out is overwritten before value is read, so value must not be a view into out.
    out.assign(1, quote).append(value).push_back(quote);
    return true;
}

bool QFilterTextBuilder::IsSelfContained(std::u16string_view text) {
    int nDepth = 0;
    std::size_t nPos = 0;
    while (nPos < text.size()) {
        const char16_t c = text[nPos];
        switch (c) {
            case u';': return false;
            case u'"':
            case u'\'': {
                // A literal is skipped as a whole, so parentheses and ";" inside it do not count.
                // It ends at the same quote that opened it; the other kind is plain text.
                const std::size_t nEnd = text.find(c, nPos + 1);
                if (nEnd == std::u16string_view::npos) return false;
                nPos = nEnd + 1;
                break;
            }
            case u'(':
                ++nDepth;
                ++nPos;
                break;
            case u')':
                // Fails at once, since ")(" would be back at depth 0 by the end.
                if (--nDepth < 0) return false;
                ++nPos;
                break;
            // Taken one unit at a time, so that a quote straight after an operator, as in ="a;b",
            // is still seen as the start of a literal.
            case kBlank: case u'!': case u'&': case u'|': case u'=': case u'<': case u'>': case u'@':
                ++nPos;
                break;
            // A quote in the middle of a name, as in a'b, belongs to the name and opens no
            // literal.
            default:
                // A name, or the digits after "$" or the name after a sort
                // arrow: up to the next blank, parenthesis or ";".
                ++nPos;
                while (nPos < text.size() && !EndsName(text[nPos])) ++nPos;
                break;
        }
    }
    return nDepth == 0;
}

bool QFilterTextBuilder::Build(const QDataSetQuery& query) {
    // The last result goes first, so a refused build leaves an empty text and not an old one.
    m_strText.clear();
    m_refusals.clear();
    std::vector<std::u16string> parts;
    // Kept apart from the parts because the sort keys follow all conditions, wherever they stand
    // in the query; among themselves they keep the query's order.
    std::u16string sorts;
    for (const auto& pCondition : query.m_conditions) {
        if (!pCondition || pCondition->m_bActive == 0) continue;
        const QCondition& c = *pCondition;
        const std::u16string& field = c.m_strField;
        std::u16string part;
        switch (c.m_nType) {
            case QCOND_RANGE:
                // Both ends belong to the range: 100 and 500 on 価格 give (価格 >= $100 && 価格 <=
                // $500).
                part = Format(u"(%s >= $%d && %s <= $%d)", field, c.m_nMin, field, c.m_nMax);
                break;
            case QCOND_PARAMETER: part = Format(u"%s = $%d", field, c.m_nValue); break;
            case QCOND_PARAMETER_NOT: part = Format(u"%s != $%d", field, c.m_nValue); break;
            case QCOND_TEXT_EQUAL:
                if (!AppendTerm(part, field, u"=", c.m_strValue)) {
                    // The loop goes on after a refusal, so that one message can list the others
                    // too.
                    m_refusals.push_back(Refusal(kBothQuotes, c.m_strValue));
                    continue;
                }
                break;
            case QCOND_SORT_ASCENDING:
            case QCOND_SORT_DESCENDING: {
                const std::u16string sort =
                    (c.m_nType == QCOND_SORT_ASCENDING ? u" ↑" : u" ↓") + field;
                // Sort keys skip the check at the end of the loop, so they are checked here, arrow
                // included.
                if (IsSelfContained(sort)) sorts += sort;
                else m_refusals.push_back(Refusal(u"並べ替えに使えない項目名", field));
                continue;
            }
            case QCOND_KEYWORDS: {
                std::u16string badWord;
                const KeywordPart made = BuildKeywordPart(field, c.m_strValue, part, badWord);
                if (made == KeywordPart::Refused) m_refusals.push_back(Refusal(kBothQuotes, badWord));
                // A blank keyword or unpaired parentheses drop the condition without a refusal,
                // and the rest of the query is still built.
                if (made != KeywordPart::Made) continue;
                break;
            }
            case QCOND_SQL_TEXT: part = BuildSqlTextPart(c.m_strValue); break;
            default: continue;  // the join text (the marks) and unknown types add nothing
        }
        // A part that would reach into the text after it (an open literal
        // or group, a ")" too many, a ";") is not written.
        if (!IsSelfContained(part)) {
            m_refusals.push_back(Refusal(u"括弧か引用符が閉じていない、または「;」を含む条件", part));
            continue;
        }
        parts.push_back(std::move(part));
    }
    if (!m_refusals.empty()) return false;
    // Two parts and a sort key give, for example, 価格 = $100 && 商品名 = "りんご" ↓価格; and a query
    // without active conditions gives just ";".
    m_strText = JoinTexts(parts, u" && ") + sorts + u";";
    return true;
}

bool QFilterTextBuilder::BuildGenreFragment(const QCondition& condition, std::u16string& out, std::u16string& error) {
    std::u16string text;
    bool bAfterTerm = false;  // the text ends with a term, no connection after it
    for (std::size_t i = 0; i < condition.m_texts.size(); ++i) {
        const std::u16string& entry = condition.m_texts[i];
        // The index still advances over unselected entries, so entry i stays paired with bits word
        // i.
        if (entry.empty() || entry[0] != kSelectedMark) continue;
        const std::u16string_view name = std::u16string_view(entry).substr(1);
        const std::int32_t bits = EntryBits(condition, i);
        if (!text.empty()) {
            // Bits 1 and 2 choose the connection to the text so far, with 1 winning when both are
            // set. For the first term they have no effect, as there is nothing to connect to.
            if (bits & 1) text += u" || ";
            else if (bits & 2) text += u" && ";
            if (bits & 3) bAfterTerm = false;
        }
        if (!(bits & 0xC)) continue;
        // Two terms with no connection between them would leave the second
        // one out of the selection.
        if (bAfterTerm) text += u" && ";
        // Bit 4 asks for the genre, bit 8 alone excludes it. A with bits 4 and B with bits 9 give
        // 商品ジャンル @ "A" || 商品ジャンル !@ "B".
        if (!AppendTerm(text, u"商品ジャンル", (bits & 4) ? u"@" : u"!@", name)) {
            error = Refusal(kBothQuotes, name);
            return false;
        }
        bAfterTerm = true;
    }
    // Assigned at the end, so a refused name leaves out unchanged. With nothing selected out
    // becomes empty and the answer is still true.
    out = std::move(text);
    return true;
}

bool QFilterTextBuilder::BuildNameFragment(const QCondition& condition, std::u16string_view field,
                                           std::u16string& out, std::u16string& error) {
    std::vector<std::u16string> affirmed;
    std::vector<std::u16string> negated;
    for (std::size_t i = 0; i < condition.m_texts.size(); ++i) {
        const std::u16string& entry = condition.m_texts[i];
        if (entry.empty() || entry[0] != kSelectedMark) continue;
        const std::u16string_view name = std::u16string_view(entry).substr(1);
        const bool bAffirm = (EntryBits(condition, i) & 0x10) != 0;
        std::u16string term;
        if (!AppendTerm(term, field, bAffirm ? u"=" : u"!=", name)) {
            error = Refusal(kBothQuotes, name);
            return false;
        }
        (bAffirm ? affirmed : negated).push_back(std::move(term));
    }
    // A row may have any one of the affirmed names but must differ from all negated ones, hence "
    // || " here and " && " below.
    std::u16string p = JoinTexts(affirmed, u" || ");
    std::u16string n = JoinTexts(negated, u" && ");
    // Parentheses are needed when both kinds occur, to hold the " || " together: (F = "A" || F =
    // "B") && (F != "C"). With one kind the terms stand bare.
    if (!p.empty() && !n.empty()) {
        p = u"(" + p + u")";
        n = u" && (" + n + u")";
    }
    out = p + n;
    return true;
}

bool BuildQueryFilterText(QDataSetQuery& query) {
    QFilterTextBuilder builder;
    if (builder.Build(query)) {
        query.m_strFilter = builder.GetText();
        return true;
    }
    // A query without an owner is reported with an empty name.
    const std::u16string name = query.m_pOwner ? query.m_pOwner->m_strName : std::u16string();
    std::u16string message = u"データセット : " + name + u"\r\n次の絞込み条件は検索に使えません。\r\n";
    for (const std::u16string& line : builder.GetRefusals()) message += line + u"\r\n";
    message += u"\r\nデータセット[ " + name + u" ] の検索を確認してください。";
    NotifyUser(message, QMB_OK | QMB_ICONWARNING);
    return false;
}

}  // namespace zelk
