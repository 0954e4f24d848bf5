#include "engine/QScriptInterpreter.h"

#include <algorithm>
#include <vector>

#include "engine/QScriptOperators.h"
#include "model/util/HtmlText.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"

namespace zelk {

namespace {

// ---- State of the run in progress ----------------------------------------

// A run starts when Execute is entered with no run in progress. It counts
// against the budget of the innermost guard, or against one of its own.
struct RunState {
    int nDepth = 0;
    bool bAborted = false;
    QScriptWork* pBudget = nullptr;
    QScriptWork ownBudget;
    QScriptWorkGuard* pGuard = nullptr;
    const QScriptNode* pRoot = nullptr;
};
RunState g_run;

QScriptWorkGuard* g_pInnermostGuard = nullptr;

bool g_bOperatorReported = false;
bool g_bLoopLimitReported = false;

// The running page build and the reads of what earlier builds left.
uint32_t g_nPageBuild = 1;
int g_nEarlierStateReads = 0;
// The page build that wrote what the last GetValue answered: a declared
// variable's own, the running one for anything else.
uint32_t g_nLastAnswerBuild = 1;

// Counts the last answer when an earlier page build wrote it.
void CountEarlierAnswer(int found) {
    if ((found == QSCRIPT_INT || found == QSCRIPT_TEXT) && g_nLastAnswerBuild != g_nPageBuild)
        ++g_nEarlierStateReads;
}

QScriptVariableList& SavedTable() {
    static QScriptVariableList table;
    return table;
}

// Stops the run in progress and spends its budget: nothing more runs under
// it. Told once.
void StopRun() {
    if (g_run.bAborted) return;
    g_run.bAborted = true;
    g_run.pBudget->m_bSpent = true;
    if (g_run.pGuard) {
        g_run.pGuard->NoteStopped(*g_run.pRoot);
    } else if (!g_bLoopLimitReported) {
        g_bLoopLimitReported = true;
        NotifyUser(QSCRIPT_MSG_LOOP_LIMIT, QMB_OK | QMB_ICONWARNING);
    }
}

// Counts work of the run in progress; false when the run has to stop.
// Outside a run nothing is counted.
bool ChargeWork(int64_t nWork) {
    if (g_run.nDepth == 0) return true;
    if (g_run.bAborted) return false;
    g_run.pBudget->m_nWork += nWork;
    if (g_run.pBudget->m_nWork <= QSCRIPT_MAX_WORK) return true;
    StopRun();
    return false;
}

// Counts a text that a look-up brought into the run.
void ChargeText(std::size_t nUnits) {
    if (nUnits >= static_cast<std::size_t>(QSCRIPT_TEXT_UNITS_PER_WORK))
        ChargeWork(static_cast<int64_t>(nUnits) / QSCRIPT_TEXT_UNITS_PER_WORK);
}

// Counts what the run is about to append: its bytes as the page file holds
// them and its code units. False, and the run stops, when it would go past
// the budget (nothing of it is then appended).
bool ChargeAppend(int64_t nBytes, std::size_t nUnits) {
    if (g_run.nDepth == 0) return true;
    if (g_run.bAborted) return false;
    if (g_run.pBudget->m_nAppendedBytes + nBytes > QSCRIPT_MAX_APPENDED_BYTES) {
        StopRun();
        return false;
    }
    g_run.pBudget->m_nAppendedBytes += nBytes;
    ChargeText(nUnits);
    return !g_run.bAborted;
}

// The UTF-8 bytes of a text (a surrogate pair gives 4).
int64_t Utf8Bytes(std::u16string_view text) {
    int64_t n = 0;
    for (char16_t c : text) n += c < 0x80 ? 1 : c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 2 : 3;
    return n;
}

class RunGuard {
public:
    explicit RunGuard(const QScriptNode& node) {
        if (g_run.nDepth == 0) {
            g_run.pGuard = g_pInnermostGuard;
            if (g_run.pGuard) {
                g_run.pBudget = &g_run.pGuard->Budget();
            } else {
                g_run.ownBudget = QScriptWork();
                g_run.pBudget = &g_run.ownBudget;
            }
            g_run.pRoot = &node;
            g_run.bAborted = g_run.pBudget->m_bSpent;
        }
        ++g_run.nDepth;
    }
    ~RunGuard() { --g_run.nDepth; }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // Counts the node's run. A node nested too deep is skipped rather than
    // risk the stack.
    bool MayRun() const { return g_run.nDepth <= QSCRIPT_MAX_DEPTH && ChargeWork(1); }
};

// ---- Text helpers --------------------------------------------------------

constexpr std::u16string_view kBlanks = u" \r\n\t";
constexpr std::u16string_view kIndexTrim = u" []\r\n\t";

// The text without the characters of set at either end; a view of text.
std::u16string_view TrimView(std::u16string_view text, std::u16string_view set) {
    size_t begin = text.find_first_not_of(set);
    if (begin == std::u16string_view::npos) return {};
    size_t end = text.find_last_not_of(set);
    return text.substr(begin, end - begin + 1);
}

// The decimal form of a value, as Format("%d") writes it; scripts print
// numbers on every line of a product list, so it is written directly.
void AppendDecimal(std::u16string& out, int32_t value) {
    char16_t digits[12];
    char16_t* const end = digits + 12;
    char16_t* p = end;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char16_t>(u'0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) *--p = u'-';
    out.append(p, static_cast<size_t>(end - p));
}

std::u16string DecimalText(int32_t value) {
    std::u16string text;
    AppendDecimal(text, value);
    return text;
}

bool IsQuoted(std::u16string_view text) {
    return text.size() >= 2 && text.front() == u'"' && text.back() == u'"';
}

// The text between a call's first "(" and the first ")" after it; a ")"
// cannot stand inside an argument (put_rc exists for that). A view of
// callText.
std::u16string_view ArgumentView(std::u16string_view callText) {
    size_t open = callText.find(u'(');
    if (open == std::u16string_view::npos) return {};
    size_t close = callText.find(u')', open + 1);
    if (close == std::u16string_view::npos) return {};
    return callText.substr(open + 1, close - open - 1);
}

std::u16string ArgumentText(std::u16string_view callText) { return std::u16string(ArgumentView(callText)); }

std::u16string CallName(std::u16string_view callText) {
    return std::u16string(callText.substr(0, callText.find(u'(')));
}

// ---- Integer arithmetic --------------------------------------------------

// Wraps at 32 bits like the hardware, without signed overflow.
int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t WrapSubtract(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t WrapMultiply(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Division by zero gives 0; the one quotient that does not fit,
// INT32_MIN / -1, wraps to INT32_MIN as multiplication would.
int32_t SafeDivide(int32_t a, int32_t b) {
    if (b == 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(a) / b);
}
int32_t SafeRemainder(int32_t a, int32_t b) {
    if (b == 0) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(a) % b);
}

int32_t Arithmetic(uint32_t kind, int32_t a, int32_t b) {
    switch (kind) {
        case QSO_ADD:
        case QSO_ADD_ASSIGN:
            return WrapAdd(a, b);
        case QSO_SUBTRACT:
        case QSO_SUBTRACT_ASSIGN:
            return WrapSubtract(a, b);
        case QSO_MULTIPLY:
        case QSO_MULTIPLY_ASSIGN:
            return WrapMultiply(a, b);
        case QSO_DIVIDE:
        case QSO_DIVIDE_ASSIGN:
            return SafeDivide(a, b);
        case QSO_REMAINDER:
        case QSO_REMAINDER_ASSIGN:
            return SafeRemainder(a, b);
        default:
            return 0;
    }
}

bool IsScopeNode(const QScriptNode& node) {
    return (node.m_nKind & SCRIPT_SCOPE_BIT) != 0 || node.m_nKind == SCRIPT_ROOT || node.m_pParent == nullptr;
}

// ---- Values that earlier page builds left --------------------------------

// The nodes whose value or text value a run can leave as it was: a look-up
// that finds nothing keeps them (identifiers, the calls whose callback may
// answer nothing), and an expression statement copies its child's. Every
// other node writes what its parent reads on each run, or never writes it
// at all (it then keeps its start value).
bool MayHoldEarlierValue(const QScriptNode& node) {
    switch (node.m_nKind) {
        case OP_IDENTIFIER_C:
        case EXPRESSION_A:
        case QSCRIPT_CALL_DATASET:
        case QSCRIPT_CALL_REGISTER_ID:
        case QSCRIPT_CALL_ADDRESS_ID:
        case QSCRIPT_CALL_CLEAR_USING_RECORD:
            return true;
        default:
            return false;
    }
}

void WroteValue(QScriptNode& node) { node.m_nValueBuild = g_nPageBuild; }
void WroteText(QScriptNode& node) { node.m_nTextBuild = g_nPageBuild; }

// Marks what a look-up answer wrote into the node's slots.
void WroteAnswer(QScriptNode& node, int found) {
    if (found == QSCRIPT_INT) WroteValue(node);
    if (found == QSCRIPT_TEXT) WroteText(node);
}

// A child's value and text value as its parent reads them, counting a read
// of what an earlier page build left.
int32_t ValueOf(const QScriptNode& node) {
    if (node.m_nValueBuild != g_nPageBuild && MayHoldEarlierValue(node)) ++g_nEarlierStateReads;
    return node.m_nValue;
}

const std::u16string& TextOf(const QScriptNode& node) {
    if (node.m_nTextBuild != g_nPageBuild && MayHoldEarlierValue(node)) ++g_nEarlierStateReads;
    return node.m_strValue;
}

// True when this run wrote the text (or the node never holds an earlier
// one) and it is empty: the comparisons then need not read the other side.
bool HasFreshEmptyText(const QScriptNode& node) {
    return (node.m_nTextBuild == g_nPageBuild || !MayHoldEarlierValue(node)) && node.m_strValue.empty();
}

// ---- One node's run --------------------------------------------------------

// Where the output of the running script ends, kept between its appends;
// every script run starts it afresh.
thread_local QHtmlPlaceTracker t_outputPlace;

// What every child run passes on: the output, the caller's list and callback.
struct RunContext {
    QScriptNode& self;
    std::u16string& output;
    QScriptVariableList* environment;
    const QScriptCallback& callback;

    void Run(QScriptNode& child) { child.Execute(&self, output, environment, callback); }
    // Appends to the output what the budget still allows; a text that
    // would go past it is left out and the run stops.
    void Append(std::u16string_view text) {
        if (ChargeAppend(Utf8Bytes(text), text.size())) output += text;
    }
    // A looked-up value may land inside an attribute the script has opened
    // (an id made from a title, an alt from a product name): there it is
    // escaped so that its quotes and brackets cannot end the attribute.
    void AppendValue(std::u16string_view text) {
        const QHtmlPlace place = t_outputPlace.PlaceAtEnd(output);
        if (place == QHtmlPlace::kContent) {
            Append(text);
        } else {
            Append(EscapeHtmlAttribute(text, place));
        }
    }
    void AppendNumber(int32_t value) {
        const std::size_t before = output.size();
        AppendDecimal(output, value);
        const std::size_t digits = output.size() - before;
        if (!ChargeAppend(static_cast<int64_t>(digits), digits)) output.resize(before);
    }
    void ResetAndRun(QScriptNode& child) {
        child.m_nValue = 0;
        WroteValue(child);
        Run(child);
    }
    // A look-up whose answer the caller uses at once.
    int Lookup(std::u16string_view name, int32_t& intOut, std::u16string& textOut) {
        const int found = QScriptInterpreter::GetValue(callback, &self, environment, name, intOut, textOut);
        CountEarlierAnswer(found);
        return found;
    }
    // The target may not have run yet in this pass ("x = 1" runs x after
    // the assignment); its parent link must be this run's, never one left
    // from an earlier run or from the compile, whose tree may have moved.
    bool Assign(QScriptNode& target, int32_t value) {
        if (&target != &self) target.m_pParent = &self;
        return QScriptInterpreter::SetIntVariable(environment, &target, value);
    }
};

void RunChildren(RunContext& ctx, size_t first) {
    auto& children = ctx.self.m_children;
    for (size_t i = first; i < children.size(); ++i) ctx.Run(children[i]);
}

void RunIdentifier(RunContext& ctx) {
    QScriptNode& node = ctx.self;
    // The node holds the answer for its parent, which counts it if it reads
    // what an earlier build left.
    int found = QScriptInterpreter::GetValue(ctx.callback, &node, ctx.environment, node.m_strText, node.m_nValue,
                                             node.m_strValue);
    if (found == QSCRIPT_INT) {
        node.m_strValue.clear();
    } else if (found == QSCRIPT_TEXT) {
        int32_t number = 0;
        // A text that is no plain decimal number marks itself with -1,
        // which the comparisons read as "compare as text".
        node.m_nValue = ParseSignedDecimal(node.m_strValue, number) ? number : -1;
    }
    if (found == QSCRIPT_INT || found == QSCRIPT_TEXT) {
        node.m_nValueBuild = g_nLastAnswerBuild;
        node.m_nTextBuild = g_nLastAnswerBuild;
    }
}

void RunOperator(RunContext& ctx) {
    QScriptNode& node = ctx.self;
    auto& ch = node.m_children;
    const uint32_t kind = node.m_nKind;
    switch (kind) {
        case QSO_INCREMENT:
        case QSO_DECREMENT: {
            if (ch.size() != 1) return;
            ctx.ResetAndRun(ch[0]);
            ctx.Assign(ch[0], WrapAdd(ValueOf(ch[0]), kind == QSO_INCREMENT ? 1 : -1));
            return;
        }
        case QSO_NOT: {
            if (ch.size() != 1) return;
            node.m_nValue = 0;
            ctx.ResetAndRun(ch[0]);
            node.m_nValue = ValueOf(ch[0]) == 0 ? 1 : 0;
            return;
        }
        default:
            break;
    }

    if (ch.size() != 2) return;
    QScriptNode& left = ch[0];
    QScriptNode& right = ch[1];
    switch (kind) {
        case QSO_ADD:
        case QSO_SUBTRACT:
        case QSO_MULTIPLY:
        case QSO_DIVIDE:
        case QSO_REMAINDER:
            ctx.ResetAndRun(left);
            ctx.ResetAndRun(right);
            node.m_nValue = Arithmetic(kind, ValueOf(left), ValueOf(right));
            return;
        case QSO_ASSIGN:
            ctx.ResetAndRun(right);
            ctx.Assign(left, ValueOf(right));
            ctx.Run(left);
            return;
        case QSO_ADD_ASSIGN:
        case QSO_SUBTRACT_ASSIGN:
        case QSO_MULTIPLY_ASSIGN:
        case QSO_DIVIDE_ASSIGN:
        case QSO_REMAINDER_ASSIGN:
            ctx.ResetAndRun(right);
            ctx.Run(left);
            left.m_nValue = Arithmetic(kind, ValueOf(left), ValueOf(right));
            WroteValue(left);
            ctx.Assign(left, left.m_nValue);
            return;
        case QSO_EQUAL:
        case QSO_NOT_EQUAL: {
            node.m_nValue = 0;
            ctx.ResetAndRun(left);
            ctx.ResetAndRun(right);
            const bool wantEqual = kind == QSO_EQUAL;
            const int32_t a = ValueOf(left);
            const int32_t b = ValueOf(right);
            if (a == -1 || b == -1) {
                // Text mode needs two texts; an empty one never matches
                // (so a side this run left empty decides it alone).
                if (HasFreshEmptyText(left) || HasFreshEmptyText(right)) return;
                const std::u16string& leftText = TextOf(left);
                const std::u16string& rightText = TextOf(right);
                if (!leftText.empty() && !rightText.empty())
                    node.m_nValue = ((leftText == rightText) == wantEqual) ? 1 : 0;
            } else {
                node.m_nValue = ((a == b) == wantEqual) ? 1 : 0;
            }
            return;
        }
        case QSO_GREATER_EQUAL:
        case QSO_LESS_EQUAL:
        case QSO_GREATER:
        case QSO_LESS: {
            node.m_nValue = 0;
            ctx.ResetAndRun(left);
            ctx.ResetAndRun(right);
            const int32_t a = ValueOf(left);
            const int32_t b = ValueOf(right);
            bool result = false;
            if (kind == QSO_GREATER_EQUAL) result = a >= b;
            if (kind == QSO_LESS_EQUAL) result = a <= b;
            if (kind == QSO_GREATER) result = a > b;
            if (kind == QSO_LESS) result = a < b;
            node.m_nValue = result ? 1 : 0;
            return;
        }
        case QSO_CONTAINS:
        case QSO_NOT_CONTAINS: {
            node.m_nValue = 0;
            left.m_strValue.clear();
            WroteText(left);
            ctx.Run(left);
            right.m_strValue.clear();
            WroteText(right);
            ctx.Run(right);
            if (left.m_strValue.empty() || right.m_strValue.empty()) return;
            const bool contains = left.m_strValue.find(right.m_strValue) != std::u16string::npos;
            node.m_nValue = (contains == (kind == QSO_CONTAINS)) ? 1 : 0;
            return;
        }
        case QSO_AND:
            node.m_nValue = 0;
            ctx.ResetAndRun(left);
            ctx.ResetAndRun(right);
            node.m_nValue = (ValueOf(left) != 0 && ValueOf(right) != 0) ? 1 : 0;
            return;
        case QSO_OR:
            node.m_nValue = 0;
            ctx.ResetAndRun(left);
            if (ValueOf(left) != 0) {
                node.m_nValue = 1;
                return;
            }
            ctx.ResetAndRun(right);
            node.m_nValue = ValueOf(right) != 0 ? 1 : 0;
            return;
        default:
            return;
    }
}

// ---- Built-in calls ------------------------------------------------------

// A replace argument: a quoted piece is its inner text, a name its value,
// anything else stays as written.
std::u16string ResolvePiece(RunContext& ctx, const std::u16string& piece) {
    if (IsQuoted(piece)) return piece.substr(1, piece.size() - 2);
    int32_t number = 0;
    std::u16string text;
    switch (ctx.Lookup(piece, number, text)) {
        case QSCRIPT_INT:
            return DecimalText(number);
        case QSCRIPT_TEXT:
            return text;
        default:
            return piece;
    }
}

void RunReplace(RunContext& ctx, bool tidy) {
    QScriptNode& node = ctx.self;
    // A view of the compiled text, which nothing changes while it is read.
    const std::u16string_view argument = TrimView(ArgumentView(node.m_strText), kBlanks);
    if (node.m_strText.find(u',') == std::u16string::npos) {
        node.m_nValue = -1;
        node.m_strValue.clear();
        int found = ctx.Lookup(argument, node.m_nValue, node.m_strValue);
        if (found == QSCRIPT_INT) {
            ctx.AppendNumber(node.m_nValue);
        } else if (found == QSCRIPT_TEXT) {
            if (tidy) {
                std::u16string text = node.m_strValue;
                ReplaceAll(text, u"::", u"");
                ReplaceAll(text, u" ", u"_");
                ctx.AppendValue(text);
            } else {
                ctx.AppendValue(node.m_strValue);
            }
        }
        return;
    }
    std::vector<std::u16string> pieces;
    SplitOutsideQuotes(argument, pieces, u',');
    if (pieces.size() != 3) return;
    for (const auto& piece : pieces)
        if (piece.empty()) return;
    std::u16string text = ResolvePiece(ctx, pieces[0]);
    ReplaceAll(text, ResolvePiece(ctx, pieces[1]), ResolvePiece(ctx, pieces[2]));
    ctx.Append(text);
}

void RunRegisterId(RunContext& ctx, const std::u16string& argument) {
    QScriptNode& node = ctx.self;
    std::vector<std::u16string> pieces;
    int nonEmpty = SplitOutsideQuotes(argument, pieces, u',');
    if (nonEmpty == 1 || pieces.size() < 2) return;
    int32_t number = 0;
    std::u16string owner;
    if (ctx.Lookup(pieces[0], number, owner) != QSCRIPT_TEXT) return;
    std::u16string unused;
    if (ctx.Lookup(pieces[1], node.m_nValue, unused) != QSCRIPT_INT) return;
    WroteValue(node);
    std::u16string keywords;
    for (size_t i = 2; i < pieces.size(); ++i) {
        std::u16string text;
        if (ctx.Lookup(pieces[i], number, text) != QSCRIPT_TEXT || text.empty()) continue;
        if (!keywords.empty()) keywords += u',';
        keywords += text;
    }
    // The callback keeps what it is given: an anchor, and keywords for
    // the page.
    const std::u16string registered = owner + u"." + keywords;
    if (!ChargeAppend(Utf8Bytes(registered) + QSCRIPT_ENTRY_BYTES, registered.size())) return;
    ctx.callback(registered, node.m_nValue, node.m_strValue, static_cast<int>(QSCRIPT_CALL_REGISTER_ID));
}

void RunAddressId(RunContext& ctx, const std::u16string& argument) {
    QScriptNode& node = ctx.self;
    std::vector<std::u16string> pieces;
    int nonEmpty = SplitOutsideQuotes(argument, pieces, u',');
    if (nonEmpty == 1) return;
    const bool withLabel = pieces.size() == 2;
    int32_t number = 0;
    std::u16string target;
    if (ctx.Lookup(withLabel ? pieces[0] : argument, number, target) != QSCRIPT_TEXT) return;
    if (ctx.callback(target, node.m_nValue, node.m_strValue, static_cast<int>(QSCRIPT_CALL_ADDRESS_ID)) !=
        QSCRIPT_TEXT)
        return;
    WroteText(node);
    if (withLabel) {
        std::u16string link = u"<a href=\"PATH\">" + pieces[1] + u"</a>";
        ReplaceAll(link, u"PATH", node.m_strValue);
        ctx.Append(link);
    } else {
        ctx.Append(node.m_strValue);
    }
}

void RunUsingRecord(RunContext& ctx, const std::u16string& argument) {
    std::vector<std::u16string> parts;
    if (SplitString(parts, argument, u",") != 2) return;
    int32_t first = 0;
    int32_t second = 0;
    std::u16string text;
    if (ctx.Lookup(parts[0], first, text) != QSCRIPT_INT) return;
    if (ctx.Lookup(parts[1], second, text) != QSCRIPT_INT) return;
    std::u16string firstText = DecimalText(first);
    ctx.callback(argument, second, firstText, static_cast<int>(QSCRIPT_CALL_USING_RECORD));
}

void RunSaveValue(RunContext& ctx, const std::u16string& argument) {
    std::vector<std::u16string> parts;
    if (SplitString(parts, argument, u",") != 2) return;
    int32_t value = 0;
    std::u16string text;
    if (ctx.Lookup(parts[1], value, text) != QSCRIPT_INT) value = ParseInteger(parts[1], 10);
    QScriptVariableList& table = SavedTable();
    int index = table.IndexOf(parts[0]);
    if (index >= 0)
        table.SetIntAt(index, parts[0], value);
    else
        table.AddInt(parts[0], value);
}

void RunLoadValue(RunContext& ctx, const std::u16string& argument) {
    QScriptNode& node = ctx.self;
    node.m_nValue = -1;
    node.m_strValue.clear();
    std::vector<std::u16string> parts;
    if (SplitString(parts, argument, u",") != 2) return;
    const QScriptVariableList& table = SavedTable();
    int index = table.IndexOf(parts[0]);
    const int32_t value = index >= 0 ? table.m_items[index].m_nValue : -1;
    // The call node stands in for an identifier naming the target variable,
    // so the scope search starts where the call is.
    const uint32_t savedKind = node.m_nKind;
    std::u16string savedText = std::move(node.m_strText);
    node.m_nKind = OP_IDENTIFIER_C;
    node.m_strText = parts[1];
    ctx.Assign(node, value);
    node.m_nKind = savedKind;
    node.m_strText = std::move(savedText);
}

void RunCall(RunContext& ctx) {
    QScriptNode& node = ctx.self;
    const uint32_t kind = node.m_nKind;
    switch (kind) {
        case QSCRIPT_CALL_DESCRIPTION:
        case QSCRIPT_CALL_NAME:
            if (ctx.environment) {
                std::u16string name = CallName(node.m_strText);
                std::u16string text = ArgumentText(node.m_strText);
                if (ChargeAppend(Utf8Bytes(name) + Utf8Bytes(text) + QSCRIPT_ENTRY_BYTES, name.size() + text.size()))
                    ctx.environment->AddString(name, text);
            }
            return;
        case QSCRIPT_CALL_PUT:
        case QSCRIPT_CALL_PUT_RC: {
            const std::u16string_view argument = ArgumentView(node.m_strText);
            // Most texts hold no escape: they go out as written.
            if (kind == QSCRIPT_CALL_PUT && argument.find(u'\\') == std::u16string_view::npos) {
                ctx.Append(argument);
                return;
            }
            std::u16string text(argument);
            ReplaceAll(text, u"\\r\\n", u"\r\n");
            ReplaceAll(text, u"\\t", u"\t");
            if (kind == QSCRIPT_CALL_PUT_RC) {
                ReplaceAll(text, u"RC", u"(");
                ReplaceAll(text, u"LC", u")");
            }
            ctx.Append(text);
            return;
        }
        case QSCRIPT_CALL_REPLACE:
        case QSCRIPT_CALL_TIDY_REPLACE:
            RunReplace(ctx, kind == QSCRIPT_CALL_TIDY_REPLACE);
            return;
        default:
            break;
    }

    // The rest work with the model through the callback.
    if (!ctx.callback) return;
    if (!ChargeWork(QSCRIPT_CALLBACK_WORK)) return;
    const std::u16string argument(TrimView(ArgumentView(node.m_strText), kBlanks));
    switch (kind) {
        case QSCRIPT_CALL_DATASET:
            if (argument.find(u',') == std::u16string::npos)
                WroteAnswer(node, ctx.callback(argument, node.m_nValue, node.m_strValue,
                                               static_cast<int>(QSCRIPT_CALL_DATASET)));
            return;
        case QSCRIPT_CALL_REGISTER_ID:
            RunRegisterId(ctx, argument);
            return;
        case QSCRIPT_CALL_ADDRESS_ID:
            RunAddressId(ctx, argument);
            return;
        case QSCRIPT_CALL_USING_RECORD:
            RunUsingRecord(ctx, argument);
            return;
        case QSCRIPT_CALL_CLEAR_USING_RECORD: {
            std::u16string empty;
            WroteAnswer(node, ctx.callback(empty, node.m_nValue, node.m_strValue,
                                           static_cast<int>(QSCRIPT_CALL_CLEAR_USING_RECORD)));
            return;
        }
        case QSCRIPT_CALL_SAVE_VALUE:
            RunSaveValue(ctx, argument);
            return;
        case QSCRIPT_CALL_LOAD_VALUE:
            RunLoadValue(ctx, argument);
            return;
        default:
            return;  // other names and nextpage do nothing
    }
}

void RunStatement(RunContext& ctx) {
    QScriptNode& node = ctx.self;
    auto& ch = node.m_children;
    switch (node.m_nKind) {
        case SCRIPT_ROOT:
            RunChildren(ctx, 0);
            return;
        case EXPRESSION_A:
            if (ch.size() != 1) return;
            ctx.Run(ch[0]);
            // The copy holds what the child holds, from whichever build
            // wrote it.
            node.m_nValue = ch[0].m_nValue;
            node.m_strValue = ch[0].m_strValue;
            node.m_nValueBuild = MayHoldEarlierValue(ch[0]) ? ch[0].m_nValueBuild : g_nPageBuild;
            node.m_nTextBuild = MayHoldEarlierValue(ch[0]) ? ch[0].m_nTextBuild : g_nPageBuild;
            return;
        case IF_BLOCK_A:
            for (auto& branch : ch) {
                ctx.Run(branch);
                if ((branch.m_nKind & SCRIPT_CONDITION_BIT) != 0 && ValueOf(branch) != 0) return;
            }
            return;
        case IF_A:
        case ELSE_IF_A:
            if (ch.empty()) return;
            node.m_nValue = 0;
            ctx.Run(ch[0]);
            if (ValueOf(ch[0]) == 0) return;
            node.m_nValue = 1;
            RunChildren(ctx, 1);
            return;
        case ELSE_A:
            node.m_nValue = 1;
            RunChildren(ctx, 0);
            return;
        case FOR_BLOCK_A: {
            if (ch.size() < 3) return;
            ctx.Run(ch[0]);
            ctx.Run(ch[1]);
            while (!g_run.bAborted && ValueOf(ch[1]) != 0) {
                RunChildren(ctx, 3);
                ctx.Run(ch[2]);
                ctx.Run(ch[1]);
            }
            return;
        }
        case WHILE_BLOCK_A: {
            if (ch.empty()) return;
            ctx.Run(ch[0]);
            while (!g_run.bAborted && ValueOf(ch[0]) != 0) {
                RunChildren(ctx, 1);
                ctx.Run(ch[0]);
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace

// ---- QScriptInterpreter --------------------------------------------------

bool QScriptInterpreter::IsScriptName(std::u16string_view name) {
    if (name == u"hx") return false;
    for (char16_t c : name) {
        if (c >= 0x80 || c == u'.') return false;
    }
    return true;
}

namespace {

// The name with every bracketed index that a literal or a script variable
// in scope answers replaced by its value. Scanned once from the left: a
// replaced index continues the scan after its closing "]", an index that
// answers nothing one place after its "[", so an inserted value is never
// expanded again.
std::u16string ExpandedName(QScriptNode* node, std::u16string_view name) {
    std::u16string out;
    std::size_t copied = 0;
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::size_t open = name.find(u'[', pos);
        if (open == std::u16string_view::npos) break;
        const std::size_t close = name.find(u']', open + 1);
        if (close == std::u16string_view::npos) break;
        const std::u16string_view index = TrimView(name.substr(open, close - open + 1), kIndexTrim);
        int found = QSCRIPT_NOT_FOUND;
        int32_t number = 0;
        std::u16string text;
        if (!index.empty()) {
            // Only literals and the script's own variables may stand in an
            // index: no callback, no environment list.
            static const QScriptCallback kNoCallback;
            found = QScriptInterpreter::GetValue(kNoCallback, node, nullptr, index, number, text);
            CountEarlierAnswer(found);
        }
        if (found != QSCRIPT_INT && found != QSCRIPT_TEXT) {
            pos = open + 1;
            continue;
        }
        if (out.empty()) out.reserve(name.size() + 8);
        out.append(name, copied, open - copied);
        out += u'[';
        if (found == QSCRIPT_INT)
            AppendDecimal(out, number);
        else
            out += text;
        out += u']';
        copied = close + 1;
        pos = close + 1;
    }
    if (copied == 0) return std::u16string(name);
    out.append(name, copied, std::u16string_view::npos);
    return out;
}

}  // namespace

bool QScriptInterpreter::ExpandIndexes(QScriptNode* node, std::u16string& name) {
    if (IsScriptName(name)) return false;
    if (name.find(u'[') != std::u16string::npos) name = ExpandedName(node, name);
    return true;
}

namespace {

// The nearest scope that declares the name, with the name's index in its
// variables; nullptr when none.
QScriptNode* FindScopeEntry(QScriptNode* node, std::u16string_view name, int& index) {
    for (QScriptNode* n = node; n; n = n->m_pParent) {
        if (!IsScopeNode(*n)) continue;
        index = n->m_variables.IndexOf(name);
        if (index >= 0) return n;
    }
    index = -1;
    return nullptr;
}

}  // namespace

QScriptNode* QScriptInterpreter::FindScope(QScriptNode* node, std::u16string_view name) {
    int index = -1;
    return FindScopeEntry(node, name, index);
}

namespace {

int ReadVariable(const QScriptVariableList& list, int index, int32_t& intOut, std::u16string& textOut) {
    if (index < 0) return QSCRIPT_NOT_FOUND;
    const QScriptVariable& v = list.m_items[index];
    if (v.m_nKind == QSV_INT) {
        intOut = v.m_nValue;
        return QSCRIPT_INT;
    }
    if (v.m_nKind == QSV_STRING) {
        textOut = v.m_strText;
        return QSCRIPT_TEXT;
    }
    return QSCRIPT_NOT_FOUND;  // doubles are never read
}

}  // namespace

int QScriptInterpreter::GetValue(const QScriptCallback& callback, QScriptNode* node,
                                 QScriptVariableList* environment, std::u16string_view name, int32_t& intOut,
                                 std::u16string& textOut) {
    if (!node) return QSCRIPT_NOT_FOUND;
    if (node->m_nKind != OP_IDENTIFIER_C && (node->m_nKind & FUNC_A) == 0) return QSCRIPT_NOT_FOUND;
    g_nLastAnswerBuild = g_nPageBuild;
    if (IsQuoted(name)) {
        textOut.assign(name.substr(1, name.size() - 2));
        return QSCRIPT_TEXT;
    }
    if (IsScriptName(name)) {
        int index = -1;
        QScriptNode* scope = FindScopeEntry(node, name, index);
        if (!scope) return QSCRIPT_NOT_FOUND;
        // Only an int variable's value changes at run time.
        const QScriptVariable& variable = scope->m_variables.m_items[index];
        g_nLastAnswerBuild = variable.m_nKind == QSV_INT ? variable.m_nBuild : g_nPageBuild;
        return ReadVariable(scope->m_variables, index, intOut, textOut);
    }
    const std::u16string expanded = ExpandedName(node, name);
    // The indexes' look-ups were counted on their own.
    g_nLastAnswerBuild = g_nPageBuild;
    if (callback) {
        ChargeWork(QSCRIPT_CALLBACK_WORK);
        int result = callback(expanded, intOut, textOut, 0);
        if (result == QSCRIPT_TEXT) ChargeText(textOut.size());
        if (result != QSCRIPT_NOT_FOUND) return result;
    }
    if (!environment) return QSCRIPT_NOT_FOUND;
    return ReadVariable(*environment, environment->IndexOf(expanded), intOut, textOut);
}

bool QScriptInterpreter::SetIntVariable(QScriptVariableList* environment, QScriptNode* node, int32_t value) {
    if (!node || node->m_nKind != OP_IDENTIFIER_C) return false;
    const std::u16string& name = node->m_strText;
    int index = -1;
    if (QScriptNode* scope = FindScopeEntry(node, name, index)) {
        if (!scope->m_variables.SetIntAt(index, name, value)) return false;
        scope->m_variables.m_items[index].m_nBuild = g_nPageBuild;
        return true;
    }
    // Expanded on a copy: the compiled text must keep its index names for
    // the next pass of a loop.
    std::u16string expanded = name;
    if (ExpandIndexes(node, expanded) && environment) {
        const int entry = environment->IndexOf(expanded);
        if (entry >= 0) return environment->SetIntAt(entry, expanded, value);
    }
    return false;
}

QScriptVariableList& QScriptInterpreter::SavedValues() { return SavedTable(); }

void QScriptInterpreter::ClearSavedValues() { SavedTable().Clear(); }

void QScriptInterpreter::ResetReportedMessages() {
    g_bOperatorReported = false;
    g_bLoopLimitReported = false;
}

bool QScriptInterpreter::WasLastRunStopped() { return g_run.bAborted; }

void QScriptInterpreter::BeginPageBuild() {
    ClearSavedValues();
    ResetReportedMessages();
    // 0 stays the serial of no build at all.
    if (++g_nPageBuild == 0) g_nPageBuild = 1;
    g_nEarlierStateReads = 0;
}

int QScriptInterpreter::GetEarlierStateReads() { return g_nEarlierStateReads; }

// ---- QScriptWorkGuard ------------------------------------------------------

QScriptWorkGuard::QScriptWorkGuard(ScriptNameOf nameOf)
    : m_pOuter(g_pInnermostGuard), m_nameOf(std::move(nameOf)) {
    g_pInnermostGuard = this;
}

QScriptWorkGuard::~QScriptWorkGuard() {
    g_pInnermostGuard = m_pOuter;
    if (m_pOuter || m_stoppedScripts.empty()) return;
    std::u16string text(QSCRIPT_MSG_LOOP_LIMIT);
    for (const std::u16string& name : m_stoppedScripts)
        if (!name.empty()) text += u"\r\n" + name;
    NotifyUser(text, QMB_OK | QMB_ICONWARNING);
}

void QScriptWorkGuard::NoteStopped(const QScriptNode& root) {
    std::u16string name;
    for (QScriptWorkGuard* p = this; p && name.empty(); p = p->m_pOuter)
        if (p->m_nameOf) name = p->m_nameOf(root);
    QScriptWorkGuard* pOutermost = this;
    while (pOutermost->m_pOuter) pOutermost = pOutermost->m_pOuter;
    std::vector<std::u16string>& names = pOutermost->m_stoppedScripts;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
}

void QScriptInterpreter::NoteEarlierStateReads(int nReads) { g_nEarlierStateReads += nReads; }

// ---- QScriptNode::Execute ------------------------------------------------

bool QScriptNode::Execute(QScriptNode* parent, std::u16string& output, QScriptVariableList* environment,
                          const QScriptCallback& callback) {
    m_pParent = parent;
    if (parent == nullptr) t_outputPlace.Reset();
    RunGuard guard(*this);
    if (!guard.MayRun()) return true;

    RunContext ctx{*this, output, environment, callback};
    const uint32_t kind = m_nKind;
    if (kind == OP_DIGIT_C) {
        m_nValue = ParseInteger(m_strText, 10);
    } else if (kind == OP_IDENTIFIER_C) {
        RunIdentifier(ctx);
    } else if (kind == OPERATOR_C) {
        if (!g_bOperatorReported) {
            g_bOperatorReported = true;
            NotifyUser(QSCRIPT_MSG_OPERATOR, QMB_OK);
        }
    } else if (kind > OPERATOR_C && kind < OP_IDENTIFIER_C) {
        RunOperator(ctx);
    } else if (kind >= QSCRIPT_CALL_OTHER && kind <= QSCRIPT_CALL_LOAD_VALUE) {
        RunCall(ctx);
    } else {
        RunStatement(ctx);
    }
    return true;
}

}  // namespace zelk
