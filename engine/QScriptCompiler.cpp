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

    // What one parse of a range did to the list, in a form that can be done
    // again: which of the nodes pending inside the range it took away
    // (adopted or replaced), and the new nodes it left pending. Their
    // subtrees are kept as made, except where they hold nodes that were
    // pending before, which are found again when the effect is applied. A
    // node that has been adopted never changes again, so an adopted subtree
    // can serve in any number of trees.
    struct Effect {
        enum class RefKind : uint8_t { Before, New, Adopted };
        struct Ref {
            RefKind kind;
            // A position in before, an index into nodes, or a record.
            uint32_t value;
        };
        struct Node {
            uint32_t kind;
            int32_t start;
            int32_t length;
            // Children: refs[refBegin, refBegin + refCount).
            uint32_t refBegin = 0;
            uint32_t refCount = 0;
            bool pending = false;
        };
        // Kind and range of each node that was pending inside the range.
        std::vector<Node> before;
        // Positions in before of the nodes the parse took away.
        std::vector<uint32_t> removed;
        // The nodes to make, every child before its parent; the pending
        // ones in the order they were made.
        std::vector<Node> nodes;
        std::vector<Ref> refs;
        size_t Size() const { return before.size() + nodes.size() + refs.size(); }
    };

    // The live records that lie inside [start, end], in list order.
    void Inside(int32_t start, int32_t end, std::vector<uint32_t>& out) const {
        out.clear();
        for (auto it = std::lower_bound(m_byStart.begin(), m_byStart.end(), Key{start, 0});
             it != m_byStart.end() && it->start <= end; ++it) {
            if (m_records[it->index].End() <= end) out.push_back(it->index);
        }
        std::sort(out.begin(), out.end());
    }

    // Whether the records are, in order, of the kinds and ranges that the
    // effect found before it.
    bool Fits(const std::vector<uint32_t>& inside, const Effect& effect) const {
        if (inside.size() != effect.before.size()) return false;
        for (size_t i = 0; i < inside.size(); ++i) {
            const Record& record = m_records[inside[i]];
            const Effect::Node& node = effect.before[i];
            if (record.kind != node.kind || record.start != node.start || record.length != node.length) return false;
        }
        return true;
    }

    // The effect of what was made since the mark on the records that were
    // pending inside the range at the mark.
    Effect Capture(size_t mark, const std::vector<uint32_t>& inside) const {
        using Ref = Effect::Ref;
        using RefKind = Effect::RefKind;
        Effect effect;
        for (uint32_t i = 0; i < inside.size(); ++i) {
            const Record& record = m_records[inside[i]];
            effect.before.push_back(Effect::Node{record.kind, record.start, record.length});
            if (!record.alive) effect.removed.push_back(i);
        }
        // Only the records made since the mark are walked: an older one is
        // one of those pending before, or was adopted before the mark.
        auto add = [&](auto& self, uint32_t index) -> Ref {
            if (index < mark) {
                const auto found = std::lower_bound(inside.begin(), inside.end(), index);
                if (found != inside.end() && *found == index) {
                    return Ref{RefKind::Before, static_cast<uint32_t>(found - inside.begin())};
                }
                return Ref{RefKind::Adopted, index};
            }
            const Record& record = m_records[index];
            std::vector<Ref> children;
            children.reserve(record.count);
            bool fixed = true;
            for (uint32_t k = 0; k < record.count; ++k) {
                children.push_back(self(self, m_adopted[record.begin + k]));
                fixed = fixed && children.back().kind == RefKind::Adopted;
            }
            if (fixed && !record.alive) return Ref{RefKind::Adopted, index};
            Effect::Node node{record.kind, record.start, record.length, static_cast<uint32_t>(effect.refs.size()),
                              record.count, record.alive};
            effect.refs.insert(effect.refs.end(), children.begin(), children.end());
            effect.nodes.push_back(node);
            return Ref{RefKind::New, static_cast<uint32_t>(effect.nodes.size() - 1)};
        };
        for (size_t index = mark; index < m_records.size(); ++index) {
            if (m_records[index].alive) add(add, static_cast<uint32_t>(index));
        }
        return effect;
    }

    // Does the effect again on the records pending inside [start, end],
    // which Fits the effect.
    void Apply(const Effect& effect, const std::vector<uint32_t>& inside, int32_t start, int32_t end) {
        using RefKind = Effect::RefKind;
        for (uint32_t position : effect.removed) m_records[inside[position]].alive = false;
        if (!effect.removed.empty()) {
            auto first = std::lower_bound(m_byStart.begin(), m_byStart.end(), Key{start, 0});
            auto last = first;
            while (last != m_byStart.end() && last->start <= end) ++last;
            m_byStart.erase(
                std::remove_if(first, last, [this](const Key& key) { return !m_records[key.index].alive; }), last);
        }
        std::vector<uint32_t> made(effect.nodes.size());
        for (size_t i = 0; i < effect.nodes.size(); ++i) {
            const Effect::Node& node = effect.nodes[i];
            const uint32_t begin = static_cast<uint32_t>(m_adopted.size());
            for (uint32_t k = 0; k < node.refCount; ++k) {
                const Effect::Ref ref = effect.refs[node.refBegin + k];
                m_adopted.push_back(ref.kind == RefKind::Before ? inside[ref.value]
                                    : ref.kind == RefKind::New  ? made[ref.value]
                                                                : ref.value);
            }
            const uint32_t index = static_cast<uint32_t>(m_records.size());
            made[i] = index;
            m_records.push_back(Record{node.kind, node.start, node.length, begin, node.refCount, node.pending});
            if (node.pending) {
                const Key key{node.start, index};
                m_byStart.insert(std::upper_bound(m_byStart.begin(), m_byStart.end(), key), key);
            }
        }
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
// it matches, and each level of nested parentheses multiplies that: the
// parts inside are parsed again for every alternative of every parse around
// them. Such a parse does nothing but make nodes and parse the bracketed
// parts inside it, so what it does depends only on the text and the range;
// and what it does to the pending list depends only on the nodes pending
// inside the range (their kinds and ranges, in order), since no node it
// makes reaches further. So the first parse of a range records its steps
// and its effect on what was pending inside the range. A later parse of the
// range that finds the same nodes pending there does that effect again at
// once; one that finds others replays the steps, in which every nested
// part is again found or replayed. The work of a compile then grows with
// its text, not with the number of alternatives to the power of its
// nesting, and it makes the same nodes as parsing every time.
struct ParseStep {
    bool nested;
    uint32_t kind;
    int32_t start;
    // The length of a made node; the end of a nested range.
    int32_t extent;
};
struct RangeParse {
    std::vector<ParseStep> steps;
    // The effects seen so far, each for other nodes pending in the range.
    std::vector<PendingList::Effect> effects;
    bool complete = false;
};
// A range rarely meets more than two states of the list; more are replayed.
constexpr size_t kMaxEffectsPerRange = 4;
struct NestedParses {
    std::unordered_map<uint64_t, RangeParse> ranges;
    // The ranges whose first parse is running, innermost last; null while
    // steps are replayed (they are recorded already).
    std::vector<RangeParse*> recording;
    void Clear() {
        ranges.clear();
        recording.clear();
    }
    void Note(const ParseStep& step) {
        if (!recording.empty() && recording.back()) recording.back()->steps.push_back(step);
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

// Parses [innerStart, innerEnd) with the root into the pending list, or
// does again what an earlier parse of that range did (through make).
void NestedParse(QPatternNode& root, ParseGuard& guard, NestedParses& parses, PendingList& pending,
                 void (*make)(uint32_t, int, int), std::u16string_view text, int innerStart, int innerEnd) {
    if (guard.aborted) return;
    if (!g_bShortcuts) {
        if (!MayNest(guard)) return;
        ++guard.depth;
        ParseRange(root, guard, text, innerStart, innerEnd);
        --guard.depth;
        return;
    }
    parses.Note(ParseStep{true, 0, innerStart, innerEnd});
    RangeParse& range = parses.ranges[RangeKey(innerStart, innerEnd)];
    std::vector<uint32_t> inside;
    pending.Inside(innerStart, innerEnd, inside);
    if (range.complete) {
        for (const PendingList::Effect& effect : range.effects) {
            if (!pending.Fits(inside, effect)) continue;
            // Doing it again costs as much as the nodes it touches.
            QPatternNode::s_nSteps += 1 + effect.Size();
            if (QPatternNode::s_nSteps > guard.stepLimit) {
                guard.aborted = true;
                return;
            }
            pending.Apply(effect, inside, innerStart, innerEnd);
            return;
        }
    }
    if (!MayNest(guard)) return;
    const size_t mark = pending.Mark();
    ++guard.depth;
    if (range.complete) {
        parses.recording.push_back(nullptr);
        for (const ParseStep& step : range.steps) {
            if (guard.aborted) break;
            if (step.nested) {
                NestedParse(root, guard, parses, pending, make, text, step.start, step.extent);
            } else {
                ++QPatternNode::s_nSteps;
                make(step.kind, step.start, step.extent);
            }
        }
        parses.recording.pop_back();
    } else {
        range.steps.clear();
        parses.recording.push_back(&range);
        ParseRange(root, guard, text, innerStart, innerEnd);
        parses.recording.pop_back();
    }
    --guard.depth;
    if (guard.aborted) return;
    range.complete = true;
    if (range.effects.size() < kMaxEffectsPerRange) range.effects.push_back(pending.Capture(mark, inside));
}

int NestedStatements(std::u16string_view text, int start, int length, char16_t open, char16_t close) {
    int innerStart = 0;
    int innerEnd = 0;
    if (!InnerRange(text, start, length, open, close, innerStart, innerEnd)) return 1;
    NestedParse(StatementRoot(), g_statementGuard, g_statementParses, g_statementPending, MakeStatementNode, text,
                innerStart, innerEnd);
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
    if (!g_pExpressionPending) return 1;
    NestedParse(ExpressionRoot(), g_expressionGuard, g_expressionParses, *g_pExpressionPending, MakeExpressionNode,
                text, innerStart, innerEnd);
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
    g_statementParses.Note(ParseStep{false, kind, start, length});
}

void MakeExpressionNode(uint32_t kind, int start, int length) {
    if (!g_pExpressionPending) return;
    g_pExpressionPending->Make(kind, start, length, true);
    g_expressionParses.Note(ParseStep{false, kind, start, length});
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
    // The recorded parses belong to one text and one list; a parse started
    // inside another starts its own and gives the outer ones back after.
    NestedParses outerParses;
    if (outerPending) std::swap(outerParses, g_expressionParses);
    g_expressionParses.Clear();
    g_pExpressionPending = &pending;
    g_expressionGuard = ParseGuard{0, false,
                                   std::min(QPatternNode::s_nSteps + WorkBudget(end - start), g_nExpressionStepLimit)};

    ParseRange(ExpressionRoot(), g_expressionGuard, text, start, end);
    const bool complete = !g_expressionGuard.aborted;
    out = pending.TakeAll();

    if (outerPending) std::swap(outerParses, g_expressionParses);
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

int TreeDepth(const QScriptNode& root) {
    int deepest = 0;
    std::vector<std::pair<const QScriptNode*, int>> stack{{&root, 1}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const QScriptNode& child : node->m_children) stack.emplace_back(&child, depth + 1);
    }
    return deepest;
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
    // The interpreter does not run nodes nested deeper than it allows.
    if (TreeDepth(out) > QSCRIPT_MAX_DEPTH) g_bTruncated = true;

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
