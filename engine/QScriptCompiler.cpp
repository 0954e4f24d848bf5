#include "engine/QScriptCompiler.h"

#include <algorithm>
#include <climits>
#include <unordered_map>
#include <utility>

#include "engine/QScriptExpression.h"
#include "engine/QScriptInterpreter.h"

namespace zelk {

namespace {

// The nodes the actions have made and no later node has adopted yet, in the
// order they were made. A node made later adopts the pending nodes that lie
// inside its range. The list keeps light records (kind, range, adopted
// records) and builds the QScriptNode trees only when they are taken, so a
// node is not moved again each time something adopts it; and it keeps an
// index of the live records sorted by start, so that finding the nodes in a
// range does not walk the whole list (which holds every finished top-level
// statement).
class PendingList {
public:
    void Clear() {
        m_records.clear();
        m_adopted.clear();
        m_byStart.clear();
    }

    void Make(uint32_t kind, int32_t start, int32_t length, bool sortChildren) {
        const int64_t end = int64_t{start} + length;
        Record record{kind, start, length, static_cast<uint32_t>(m_adopted.size()), 0, true};

        // Candidates start inside [start, end]; those that also end by end
        // lie in range. They are taken in the order they were made.
        auto first = std::lower_bound(m_byStart.begin(), m_byStart.end(), Key{start, 0});
        auto last = first;
        while (last != m_byStart.end() && last->start <= end) ++last;
        m_inRange.clear();
        for (auto it = first; it != last; ++it) {
            if (m_records[it->index].End() <= end) m_inRange.push_back(it->index);
        }
        if (!m_inRange.empty()) {
            std::sort(m_inRange.begin(), m_inRange.end());
            for (uint32_t index : m_inRange) {
                Record& pending = m_records[index];
                pending.alive = false;
                // A node equal to the new one is replaced, not adopted.
                if (pending.kind == kind && pending.start == start && pending.length == length) continue;
                m_adopted.push_back(index);
                ++record.count;
            }
            m_byStart.erase(std::remove_if(first, last, [this](const Key& key) { return !m_records[key.index].alive; }),
                            last);
            if (sortChildren) {
                std::stable_sort(m_adopted.begin() + record.begin, m_adopted.end(),
                                 [this](uint32_t a, uint32_t b) { return m_records[a].start < m_records[b].start; });
            }
        }

        const uint32_t index = static_cast<uint32_t>(m_records.size());
        m_records.push_back(record);
        const Key key{start, index};
        m_byStart.insert(std::upper_bound(m_byStart.begin(), m_byStart.end(), key), key);
    }

    // A mark for Truncate: the records made from now on.
    size_t Mark() const { return m_records.size(); }

    // Keeps only the nodes made before the mark that end by endLimit.
    void Truncate(size_t mark, int32_t endLimit) {
        for (size_t i = 0; i < m_records.size(); ++i) {
            if (i >= mark || m_records[i].End() > endLimit) m_records[i].alive = false;
        }
        m_byStart.erase(std::remove_if(m_byStart.begin(), m_byStart.end(),
                                       [this](const Key& key) { return !m_records[key.index].alive; }),
                        m_byStart.end());
    }

    // The pending nodes in list order, with their subtrees; the list is
    // empty afterwards.
    std::vector<QScriptNode> TakeAll() {
        std::vector<QScriptNode> nodes(m_byStart.size());
        size_t next = 0;
        for (uint32_t i = 0; i < m_records.size(); ++i) {
            if (m_records[i].alive) Build(nodes[next++], i);
        }
        Clear();
        return nodes;
    }

private:
    struct Record {
        uint32_t kind;
        int32_t start;
        int32_t length;
        // The adopted records: m_adopted[begin, begin + count).
        uint32_t begin;
        uint32_t count;
        bool alive;
        int64_t End() const { return int64_t{start} + length; }
    };
    struct Key {
        int32_t start;
        uint32_t index;
        bool operator<(const Key& other) const {
            return start != other.start ? start < other.start : index < other.index;
        }
    };

    void Build(QScriptNode& node, uint32_t index) const {
        const Record& record = m_records[index];
        node.m_nKind = record.kind;
        node.m_nStart = record.start;
        node.m_nLength = record.length;
        node.m_children.resize(record.count);
        for (uint32_t k = 0; k < record.count; ++k) Build(node.m_children[k], m_adopted[record.begin + k]);
    }

    std::vector<Record> m_records;
    std::vector<uint32_t> m_adopted;
    std::vector<Key> m_byStart;
    std::vector<uint32_t> m_inRange;
};

// Limits of one parse. Every bracketed part is parsed again from inside an
// action, and an alternation tries each of its alternatives, so nested
// parentheses multiply the work by several times per level; the step
// budget keeps absurd input from running for minutes, the depth limit keeps
// it from exhausting the stack.
struct ParseGuard {
    int depth = 0;
    bool aborted = false;
    uint64_t stepLimit = UINT64_MAX;
};

// A real script takes a few dozen steps a character; nested parentheses
// take several times more for each level, so a budget some hundred times
// the length stops only absurd nesting (in well under a second).
uint64_t WorkBudget(int64_t length) { return 1'000'000 + 200 * static_cast<uint64_t>(length); }

QPatternNode g_statementRoot;
QPatternNode g_expressionRoot;
// The same grammars unsealed, for compiles without shortcuts.
QPatternNode g_statementPlain;
QPatternNode g_expressionPlain;
bool g_bShortcuts = true;

QPatternNode& StatementRoot() { return g_bShortcuts ? g_statementRoot : g_statementPlain; }
QPatternNode& ExpressionRoot() { return g_bShortcuts ? g_expressionRoot : g_expressionPlain; }
bool g_bStatementGrammarBuilt = false;
bool g_bExpressionGrammarBuilt = false;

PendingList g_statementPending;
PendingList* g_pExpressionPending = nullptr;

// Every bracketed part is parsed again each time an alternative that holds
// it matches, and such a parse does nothing but make nodes: the nodes it
// makes, in their order, depend only on the text and the range, never on
// what is pending. So the first parse of a range records its node calls and
// a later parse of the same range replays them, with the same effect on the
// pending list as parsing again.
struct MakeCall {
    uint32_t kind;
    int32_t start;
    int32_t length;
};
struct NestedParses {
    std::vector<MakeCall> calls;
    std::unordered_map<uint64_t, std::pair<size_t, size_t>> ranges;
    void Clear() {
        calls.clear();
        ranges.clear();
    }
};
NestedParses g_statementParses;
NestedParses g_expressionParses;
ParseGuard g_statementGuard;
ParseGuard g_expressionGuard;
// While a compile parses its expressions, they share one budget.
uint64_t g_nExpressionStepLimit = UINT64_MAX;
bool g_bTruncated = false;

// Whether a nested parse may start; marks the parse aborted when not.
bool MayNest(ParseGuard& guard) {
    if (guard.aborted) return false;
    if (guard.depth >= QSCRIPT_MAX_NESTING || QPatternNode::s_nSteps > guard.stepLimit) {
        guard.aborted = true;
        return false;
    }
    return true;
}

// The inner range of a bracketed match: after the first open character,
// up to the last close character.
bool InnerRange(std::u16string_view text, int start, int length, char16_t open, char16_t close, int& innerStart,
                int& innerEnd) {
    std::u16string_view match = text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    const size_t first = match.find(open);
    const size_t last = match.rfind(close);
    if (first == std::u16string_view::npos || last == std::u16string_view::npos || last <= first) return false;
    innerStart = start + static_cast<int>(first) + 1;
    innerEnd = start + static_cast<int>(last);
    return true;
}

// Matches a grammar root again and again over a range, each time from where
// the previous match ended, until a match takes nothing.
int ParseRange(QPatternNode& root, ParseGuard& guard, std::u16string_view text, int start, int end) {
    int pos = start;
    while (pos < end && !guard.aborted) {
        const int n = root.Match(text, pos, end);
        if (guard.aborted || n == 0) break;
        pos += n;
    }
    return pos;
}

uint64_t RangeKey(int start, int end) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(start)) << 32) | static_cast<uint32_t>(end);
}

// Parses [innerStart, innerEnd) with the root, or replays an earlier parse
// of that range through make.
void NestedParse(QPatternNode& root, ParseGuard& guard, NestedParses& parses, void (*make)(uint32_t, int, int),
                 std::u16string_view text, int innerStart, int innerEnd) {
    if (guard.aborted) return;
    const uint64_t key = RangeKey(innerStart, innerEnd);
    auto found = g_bShortcuts ? parses.ranges.find(key) : parses.ranges.end();
    if (found != parses.ranges.end()) {
        const auto [first, last] = found->second;
        // The replayed calls count as work like the parse they stand for.
        QPatternNode::s_nSteps += last - first;
        if (QPatternNode::s_nSteps > guard.stepLimit) {
            guard.aborted = true;
            return;
        }
        for (size_t i = first; i < last; ++i) {
            const MakeCall call = parses.calls[i];
            make(call.kind, call.start, call.length);
        }
        return;
    }
    if (!MayNest(guard)) return;
    const size_t first = parses.calls.size();
    ++guard.depth;
    ParseRange(root, guard, text, innerStart, innerEnd);
    --guard.depth;
    if (!guard.aborted) parses.ranges.emplace(key, std::make_pair(first, parses.calls.size()));
}

int NestedStatements(std::u16string_view text, int start, int length, char16_t open, char16_t close) {
    int innerStart = 0;
    int innerEnd = 0;
    if (!InnerRange(text, start, length, open, close, innerStart, innerEnd)) return 1;
    NestedParse(StatementRoot(), g_statementGuard, g_statementParses, MakeStatementNode, text, innerStart, innerEnd);
    return 1;
}

bool IsWord(std::u16string_view text, int start, int length, std::initializer_list<std::u16string_view> words) {
    std::u16string_view trimmed =
        TrimScriptSpace(text.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
    return std::find(words.begin(), words.end(), trimmed) != words.end();
}

// Statement grammar actions.
int ParenAction(std::u16string_view text, int start, int length) {
    return NestedStatements(text, start, length, u'(', u')');
}
// The argument list of a call statement. When the ";" that completes the
// call follows, the call node will adopt whatever the argument parse makes
// and the compile drops the children of calls, so that parse could change
// nothing and is left out; otherwise it runs as for any other parenthesis.
int CallParenAction(std::u16string_view text, int start, int length) {
    size_t after = static_cast<size_t>(start) + static_cast<size_t>(length);
    while (after < text.size() &&
           (text[after] == u' ' || text[after] == u'\t' || text[after] == u'\r' || text[after] == u'\n'))
        ++after;
    if (g_bShortcuts && after < text.size() && text[after] == u';') return 1;
    return ParenAction(text, start, length);
}
int BlockAction(std::u16string_view text, int start, int length) {
    return NestedStatements(text, start, length, u'{', u'}');
}
int ExpressionStatementAction(std::u16string_view text, int start, int length) {
    // The expression alternatives also match the first word of an if, while
    // or for statement.
    if (IsWord(text, start, length, {u"if", u"while", u"for"})) return 1;
    MakeStatementNode(EXPRESSION_A, start, length);
    return 1;
}
int FuncAction(std::u16string_view text, int start, int length) {
    std::u16string_view call = text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
    MakeStatementNode(GetBuiltinFunctionCode(TrimScriptSpace(call.substr(0, call.find(u'(')))), start, length);
    return 1;
}
int ForAction(std::u16string_view, int start, int length) {
    MakeStatementNode(FOR_BLOCK_A, start, length);
    return 1;
}
int WhileAction(std::u16string_view, int start, int length) {
    MakeStatementNode(WHILE_BLOCK_A, start, length);
    return 1;
}
int IfBlockAction(std::u16string_view, int start, int length) {
    MakeStatementNode(IF_BLOCK_A, start, length);
    return 1;
}
int IfAction(std::u16string_view, int start, int length) {
    MakeStatementNode(IF_A, start, length);
    return 1;
}
int ElseIfAction(std::u16string_view, int start, int length) {
    MakeStatementNode(ELSE_IF_A, start, length);
    return 1;
}
int ElseAction(std::u16string_view, int start, int length) {
    MakeStatementNode(ELSE_A, start, length);
    return 1;
}

// Expression grammar actions.
int OperatorAction(std::u16string_view, int start, int length) {
    MakeExpressionNode(OPERATOR_C, start, length);
    return 1;
}
int DigitAction(std::u16string_view, int start, int length) {
    MakeExpressionNode(OP_DIGIT_C, start, length);
    return 1;
}
int TypeAction(std::u16string_view, int start, int length) {
    MakeExpressionNode(TYPE_C, start, length);
    return 1;
}
int ExpressionAction(std::u16string_view, int start, int length) {
    MakeExpressionNode(EXPRESSION_C, start, length);
    return 1;
}
int IdentifierAction(std::u16string_view text, int start, int length) {
    // Type words are left to the type rule.
    if (IsWord(text, start, length, {u"int", u"double"})) return 1;
    MakeExpressionNode(OP_IDENTIFIER_C, start, length);
    return 1;
}
int NestAction(std::u16string_view text, int start, int length) {
    int innerStart = 0;
    int innerEnd = 0;
    if (!InnerRange(text, start, length, u'(', u')', innerStart, innerEnd)) return 1;
    NestedParse(ExpressionRoot(), g_expressionGuard, g_expressionParses, MakeExpressionNode, text, innerStart,
                innerEnd);
    return 1;
}

using Items = std::initializer_list<const QPatternNode*>;
QPatternNode* Seq(Items items) { return PatternList(QPL_SEQUENCE, items); }
QPatternNode* Alt(Items items) { return PatternList(QPL_ALTERNATIVE, items); }
QPatternNode* WithAction(QPatternNode* node, QPatternAction action) {
    node->m_pAction = action;
    return node;
}

constexpr std::u16string_view kLetters = u"[abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ]";
constexpr std::u16string_view kDigits = u"[0123456789]";
constexpr std::u16string_view kSpace = u"[ \t\r\n]";

QPatternNode BuildStatementGrammar() {
    const QPatternNode ws(kSpace);
    const QPatternNode* wsStar = PatternRepeat(ws);
    const QPatternNode letter(kLetters);
    const QPatternNode digit(kDigits);
    const QPatternNode underscore(u"_");
    const QPatternNode dotBracket(u"[.[]]");
    const QPatternNode* wide = PatternNot(QPatternNode(u"(ascii)"));
    const QPatternNode string(u"{\"\"\\}");
    QPatternNode paren(u"{()\\}");
    paren.m_pAction = ParenAction;
    QPatternNode block(u"{{}\\}");
    block.m_pAction = BlockAction;

    const QPatternNode semicolon(u";");
    const QPatternNode equals(u"=");
    const QPatternNode bang(u"!");
    const QPatternNode step(u"[[++,--]]");
    const QPatternNode arithOps(u"[+-*/%]");
    const QPatternNode compareOps(u"[[==,!=,<=,>=,<+,<-,>,<]]");
    const QPatternNode assignOps(u"[[+=,-=,*=,/=,%=]]");
    const QPatternNode logicOps(u"[[&&,||]]");
    const QPatternNode signWords(u"[[unsigned,signed]]");
    const QPatternNode typeWords(u"[[int,long,short,char,float,double,bool]]");

    const QPatternNode* name = Seq({Alt({&string, &letter, &underscore, &dotBracket, wide}),
                                    PatternRepeat(*Alt({&letter, &underscore, &dotBracket, &digit, wide}))});
    const QPatternNode* number = Seq({&digit, PatternRepeat(digit)});
    const QPatternNode* nameterm = Alt({name, Seq({name, Alt({&step, wsStar})})});
    const QPatternNode* operand = Alt({nameterm, number, &paren});
    const QPatternNode* arith = Seq({operand, PatternRepeat(*Seq({wsStar, &arithOps, wsStar, operand}))});
    const QPatternNode* end = Alt({&semicolon, wsStar});
    const QPatternNode* init = Seq({nameterm, wsStar, &equals, wsStar, arith});
    const QPatternNode* cond = Alt({Seq({arith, wsStar, &compareOps, wsStar, arith}),
                                    Seq({Alt({&bang, wsStar}), wsStar, operand})});

    const QPatternNode* expressionStatement = WithAction(
        Alt({
            Seq({wsStar, name, wsStar, Alt({&equals, &assignOps}), wsStar, arith, wsStar, end}),
            Seq({wsStar, Alt({Seq({&signWords, &ws}), wsStar}), wsStar, &typeWords, &ws, wsStar, Alt({init, name}),
                 wsStar, end}),
            Seq({wsStar, init, wsStar, end}),
            Seq({wsStar, cond, PatternRepeat(*Seq({wsStar, &logicOps, wsStar, cond})), wsStar, end}),
            Seq({wsStar, arith, wsStar, end}),
            Seq({wsStar, name, &step, wsStar, end}),
        }),
        ExpressionStatementAction);

    QPatternNode callParen(u"{()\\}");
    callParen.m_pAction = CallParenAction;
    const QPatternNode* call = WithAction(Seq({wsStar, name, wsStar, &callParen, wsStar, &semicolon}), FuncAction);

    const QPatternNode kwFor(u"for");
    const QPatternNode kwWhile(u"while");
    const QPatternNode kwIf(u"if");
    const QPatternNode kwElse(u"else");
    const QPatternNode* forStatement =
        WithAction(Seq({wsStar, &kwFor, wsStar, &paren, wsStar, &block, wsStar}), ForAction);
    const QPatternNode* whileStatement =
        WithAction(Seq({wsStar, &kwWhile, wsStar, &paren, wsStar, &block, wsStar}), WhileAction);
    const QPatternNode* ifPart = WithAction(Seq({&kwIf, wsStar, &paren, wsStar, &block, wsStar}), IfAction);
    const QPatternNode* elseIfPart =
        WithAction(Seq({&kwElse, wsStar, &kwIf, wsStar, &paren, wsStar, &block, wsStar}), ElseIfAction);
    const QPatternNode* elsePart = WithAction(Seq({&kwElse, wsStar, &block, wsStar}), ElseAction);
    const QPatternNode* ifChain = WithAction(
        Seq({wsStar, ifPart, PatternRepeat(*Seq({wsStar, elseIfPart})), Alt({elsePart, wsStar})}), IfBlockAction);

    return *Alt({&paren, expressionStatement, call, forStatement, whileStatement, ifChain, &block});
}

QPatternNode BuildExpressionRoot() {
    const QPatternNode ws(kSpace);
    const QPatternNode* wsStar = PatternRepeat(ws);
    const QPatternNode letter(kLetters);
    const QPatternNode digit(kDigits);
    const QPatternNode underscore(u"_");
    const QPatternNode dotBracket(u"[.[]]");
    const QPatternNode* wide = PatternNot(QPatternNode(u"(ascii)"));
    const QPatternNode string(u"{\"\"\\}");
    const QPatternNode semicolon(u";");

    // A word surrounded by optional space.
    auto spaced = [&](const QPatternNode& word) { return Seq({wsStar, &word, wsStar}); };

    const QPatternNode* number = WithAction(Seq({wsStar, &digit, PatternRepeat(digit), wsStar}), DigitAction);
    const QPatternNode* identifier = WithAction(
        Seq({wsStar, Alt({spaced(string), &letter, &underscore, &dotBracket, wide}),
             PatternRepeat(*Alt({&letter, &underscore, &dotBracket, &digit, wide})), wsStar}),
        IdentifierAction);
    const QPatternNode increment(u"++");
    const QPatternNode decrement(u"--");
    const QPatternNode* step = WithAction(Alt({spaced(increment), spaced(decrement)}), OperatorAction);
    const QPatternNode* term = Alt({number, identifier, Seq({identifier, step})});
    const QPatternNode* nest = WithAction(spaced(QPatternNode(u"{()\\}")), NestAction);
    const QPatternNode* operand = Alt({term, nest});

    // An operator that must not be the start of the assignment made of it
    // and "=".
    auto operators = [&](std::initializer_list<std::pair<std::u16string_view, std::u16string_view>> words) {
        QPatternNode* all = PatternList(QPL_ALTERNATIVE, {});
        for (const auto& [word, exclusion] : words) {
            const QPatternNode item = *spaced(QPatternNode(word, exclusion));
            all->m_children.push_back(item);
            all->m_children.back().m_nLink = QPL_ALTERNATIVE;
        }
        all->m_pAction = OperatorAction;
        return all;
    };
    const QPatternNode* arithOp =
        operators({{u"+", u"+="}, {u"-", u"-="}, {u"/", u"/="}, {u"*", u"*="}, {u"%", u"%="}});
    const QPatternNode* tail = Alt({spaced(semicolon), wsStar});
    const QPatternNode* calc = Seq({operand, PatternRepeat(*Seq({arithOp, operand})), tail});
    const QPatternNode* value = Alt({operand, calc});
    const QPatternNode* compareOp = operators(
        {{u"==", {}}, {u"!=", {}}, {u"<=", {}}, {u">=", {}}, {u"<+", {}}, {u"<-", {}}, {u"<", {}}, {u">", {}}});
    const QPatternNode* notOp = Alt({WithAction(spaced(QPatternNode(u"!")), OperatorAction), wsStar});
    const QPatternNode* cond = Seq({notOp, Alt({Seq({value, compareOp, value}), nest})});
    const QPatternNode* logicOp = operators({{u"&&", {}}, {u"||", {}}});
    const QPatternNode* condition = Seq({cond, PatternRepeat(*Seq({logicOp, cond})), tail});
    const QPatternNode* assignOp =
        operators({{u"=", u"=="}, {u"+=", {}}, {u"-=", {}}, {u"/=", {}}, {u"*=", {}}, {u"%=", {}}});
    const QPatternNode* sub = Seq({operand, assignOp, calc});
    const QPatternNode kwInt(u"int");
    const QPatternNode kwDouble(u"double");
    const QPatternNode* typeWord = Alt({WithAction(Seq({wsStar, &kwInt, &ws}), TypeAction),
                                        WithAction(Seq({wsStar, &kwDouble, &ws}), TypeAction)});
    const QPatternNode* typeExpression =
        Seq({typeWord, Alt({Seq({identifier, wsStar, &semicolon, wsStar}), sub})});
    return *Alt({condition, calc, sub, typeExpression});
}

}  // namespace

uint32_t GetBuiltinFunctionCode(std::u16string_view name) {
    static constexpr std::pair<std::u16string_view, uint32_t> kTable[] = {
        {u"description", QSCRIPT_CALL_DESCRIPTION},
        {u"name", QSCRIPT_CALL_NAME},
        {u"put", QSCRIPT_CALL_PUT},
        {u"put_rc", QSCRIPT_CALL_PUT_RC},
        {u"replace", QSCRIPT_CALL_REPLACE},
        {u"_replace", QSCRIPT_CALL_TIDY_REPLACE},
        {u"dataset", QSCRIPT_CALL_DATASET},
        {u"nextpage", QSCRIPT_CALL_NEXTPAGE},
        {u"register_id", QSCRIPT_CALL_REGISTER_ID},
        {u"address_id", QSCRIPT_CALL_ADDRESS_ID},
        {u"using_record", QSCRIPT_CALL_USING_RECORD},
        {u"clear_using_record", QSCRIPT_CALL_CLEAR_USING_RECORD},
        {u"save_value", QSCRIPT_CALL_SAVE_VALUE},
        {u"load_value", QSCRIPT_CALL_LOAD_VALUE},
    };
    for (const auto& [word, code] : kTable) {
        if (word == name) return code;
    }
    return QSCRIPT_CALL_OTHER;
}

void BuildExpressionGrammar() {
    if (g_bExpressionGrammarBuilt) return;
    g_expressionRoot = BuildExpressionRoot();
    g_expressionRoot.m_pAction = ExpressionAction;
    g_expressionPlain = g_expressionRoot;
    SealPattern(g_expressionRoot);
    ReleasePatterns();
    g_bExpressionGrammarBuilt = true;
}

void BuildScriptGrammar() {
    // Once built, nothing is done: in particular the registry, which may
    // hold someone else's patterns by then, is left alone.
    if (IsScriptGrammarBuilt()) return;
    if (!g_bStatementGrammarBuilt) {
        g_statementRoot = BuildStatementGrammar();
        g_statementPlain = g_statementRoot;
        SealPattern(g_statementRoot);
        ReleasePatterns();
        g_bStatementGrammarBuilt = true;
    }
    BuildExpressionGrammar();
    ReleasePatterns();
}

bool IsScriptGrammarBuilt() { return g_bStatementGrammarBuilt && g_bExpressionGrammarBuilt; }

void SetScriptCompileShortcuts(bool enabled) { g_bShortcuts = enabled; }

QPatternNode& GetStatementGrammarRoot() {
    BuildScriptGrammar();
    return g_statementRoot;
}

QPatternNode& GetExpressionGrammarRoot() {
    BuildScriptGrammar();
    return g_expressionRoot;
}

void MakeStatementNode(uint32_t kind, int start, int length) {
    g_statementPending.Make(kind, start, length, false);
    g_statementParses.calls.push_back(MakeCall{kind, start, length});
}

void MakeExpressionNode(uint32_t kind, int start, int length) {
    if (!g_pExpressionPending) return;
    g_pExpressionPending->Make(kind, start, length, true);
    g_expressionParses.calls.push_back(MakeCall{kind, start, length});
}

std::u16string_view TrimScriptSpace(std::u16string_view text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::u16string_view GetNodeTextView(std::u16string_view text, const QScriptNode& node) {
    if (node.m_nStart < 0 || node.m_nLength <= 0 || static_cast<size_t>(node.m_nStart) >= text.size()) return {};
    return TrimScriptSpace(text.substr(static_cast<size_t>(node.m_nStart), static_cast<size_t>(node.m_nLength)));
}

std::u16string GetNodeText(std::u16string_view text, const QScriptNode& node) {
    return std::u16string(GetNodeTextView(text, node));
}

bool MatchExpressionRange(std::u16string_view text, int start, int end, std::vector<QScriptNode>& out) {
    BuildScriptGrammar();
    const int size = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);

    // One list serves every expression parse; a parse started from inside
    // another (which the grammar never does) gets its own.
    static PendingList shared;
    PendingList local;
    PendingList& pending = g_pExpressionPending ? local : shared;
    pending.Clear();
    PendingList* const outerPending = g_pExpressionPending;
    const ParseGuard outerGuard = g_expressionGuard;
    // The recorded parses belong to one text; a parse started inside
    // another keeps them, since it reads the same text.
    if (!outerPending) g_expressionParses.Clear();
    g_pExpressionPending = &pending;
    g_expressionGuard = ParseGuard{0, false,
                                   std::min(QPatternNode::s_nSteps + WorkBudget(end - start), g_nExpressionStepLimit)};

    ParseRange(ExpressionRoot(), g_expressionGuard, text, start, end);
    const bool complete = !g_expressionGuard.aborted;
    out = pending.TakeAll();

    g_pExpressionPending = outerPending;
    g_expressionGuard = outerGuard;
    if (!complete) g_bTruncated = true;
    return complete;
}

void NoteScriptCompileTruncated() { g_bTruncated = true; }

void ParseExpressions(QScriptNode& node, std::u16string_view text, QScriptNode* parent) {
    node.m_pParent = parent;
    if (node.m_nKind & (FUNC_A | EXPRESSION_A)) node.m_children.clear();
    if (node.m_nKind == EXPRESSION_A) {
        ParseExpression(node, text);
        return;
    }
    for (QScriptNode& child : node.m_children) ParseExpressions(child, text, &node);
}

void FinishScriptTree(QScriptNode& node, std::u16string_view text, std::u16string& nameOut, QScriptNode* parent) {
    node.m_pParent = parent;
    switch (node.m_nKind) {
        case SCRIPT_ROOT:
        case FOR_BLOCK_A:
        case IF_BLOCK_A:
        case WHILE_BLOCK_A:
        case IF_A:
        case ELSE_IF_A:
        case ELSE_A:
        case EXPRESSION_A:
            node.m_strText.clear();
            break;
        default:
            node.m_strText = GetNodeText(text, node);
            break;
    }
    if (node.m_nKind == QSCRIPT_CALL_NAME) nameOut = node.m_strText;
    for (QScriptNode& child : node.m_children) FinishScriptTree(child, text, nameOut, &node);
}

void CompileScriptText(std::u16string_view text, std::u16string& nameOut, QScriptNode& out, QScriptCompileInfo* info) {
    BuildScriptGrammar();
    // Positions are 32-bit in the compiled form; a longer text is cut.
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX / 2));
    text = text.substr(0, static_cast<size_t>(length));

    g_bTruncated = false;
    g_statementPending.Clear();
    g_statementParses.Clear();
    g_statementGuard = ParseGuard{0, false, QPatternNode::s_nSteps + WorkBudget(length)};

    int pos = 0;
    while (pos < length) {
        const size_t mark = g_statementPending.Mark();
        const int n = StatementRoot().Match(text, pos, length);
        if (g_statementGuard.aborted) {
            // Drop what the statement that hit the limit made.
            g_statementPending.Truncate(mark, pos);
            g_bTruncated = true;
            break;
        }
        if (n == 0) break;
        pos += n;
    }

    out = QScriptNode();
    out.m_nKind = SCRIPT_ROOT;
    out.m_nStart = 0;
    out.m_nLength = length;
    out.m_children = g_statementPending.TakeAll();
    g_nExpressionStepLimit = QPatternNode::s_nSteps + WorkBudget(length);
    ParseExpressions(out, text, nullptr);
    g_nExpressionStepLimit = UINT64_MAX;
    FinishScriptTree(out, text, nameOut, nullptr);

    if (info) {
        info->m_bTruncated = g_bTruncated;
        info->m_nParsedLength = pos;
    }
}

QScriptNode CompileScriptText(std::u16string_view text, std::u16string& nameOut, QScriptCompileInfo* info) {
    QScriptNode root;
    CompileScriptText(text, nameOut, root, info);
    return root;
}

}  // namespace zelk
