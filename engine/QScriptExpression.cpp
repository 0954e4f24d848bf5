#include "engine/QScriptExpression.h"

#include <utility>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "model/util/QNotifier.h"

namespace zelk {

namespace {

// A compiled tree is at most as deep as the nesting the compile allows;
// trees from elsewhere are not followed further than this.
constexpr int kMaxRegroupDepth = 4 * QSCRIPT_MAX_NESTING + 64;

// The kind a precedence pass gives each operator word.
struct OperatorWord {
    std::u16string_view text;
    uint32_t kind;
};
constexpr OperatorWord kOperatorWords[] = {
    {u"++", QSO_INCREMENT},        {u"--", QSO_DECREMENT},       {u"*", QSO_MULTIPLY},
    {u"/", QSO_DIVIDE},            {u"+", QSO_ADD},              {u"-", QSO_SUBTRACT},
    {u"%", QSO_REMAINDER},         {u"!", QSO_NOT},              {u"==", QSO_EQUAL},
    {u"!=", QSO_NOT_EQUAL},        {u">=", QSO_GREATER_EQUAL},   {u"<=", QSO_LESS_EQUAL},
    {u"<+", QSO_CONTAINS},         {u"<-", QSO_NOT_CONTAINS},    {u">", QSO_GREATER},
    {u"<", QSO_LESS},              {u"&&", QSO_AND},             {u"||", QSO_OR},
    {u"=", QSO_ASSIGN},            {u"*=", QSO_MULTIPLY_ASSIGN}, {u"/=", QSO_DIVIDE_ASSIGN},
    {u"+=", QSO_ADD_ASSIGN},       {u"-=", QSO_SUBTRACT_ASSIGN}, {u"%=", QSO_REMAINDER_ASSIGN},
};

// For an unresolved operator the kind its word would get, else 0. The
// passes read it from a list kept beside the children, so a node's text is
// looked at once, not once per pass.
uint32_t WordKind(const QScriptNode& node, std::u16string_view text) {
    if (node.m_nKind != OPERATOR_C) return 0;
    const std::u16string_view word = GetNodeTextView(text, node);
    for (const OperatorWord& op : kOperatorWords) {
        if (op.text == word) return op.kind;
    }
    return 0;
}

bool InPass(uint32_t kind, std::initializer_list<uint32_t> pass) {
    if (!kind) return false;
    for (uint32_t k : pass) {
        if (k == kind) return true;
    }
    return false;
}

// The children of the node being regrouped with the word kind of each.
struct Flat {
    std::vector<QScriptNode>& nodes;
    std::vector<uint32_t> words;
};

// One two-operand pass, left to right: an operator takes the element before
// it and the one after it. Done as one sweep into a new list, so a long
// statement does not cost a removal from the middle for every operator.
void BinaryPass(Flat& flat, std::initializer_list<uint32_t> pass) {
    std::vector<QScriptNode>& in = flat.nodes;
    if (in.size() < 3) return;
    bool any = false;
    for (size_t j = 1; j + 1 < in.size() && !any; ++j) any = InPass(flat.words[j], pass);
    if (!any) return;
    std::vector<QScriptNode> out;
    std::vector<uint32_t> words;
    out.reserve(in.size());
    words.reserve(in.size());
    out.push_back(std::move(in[0]));
    words.push_back(flat.words[0]);
    size_t j = 1;
    while (j + 1 < in.size()) {
        if (InPass(flat.words[j], pass)) {
            QScriptNode op = std::move(in[j]);
            op.m_nKind = flat.words[j];
            op.m_children.clear();
            op.m_children.push_back(std::move(out.back()));
            op.m_children.push_back(std::move(in[j + 1]));
            out.back() = std::move(op);
            words.back() = 0;
            j += 2;
        } else {
            out.push_back(std::move(in[j]));
            words.push_back(flat.words[j]);
            ++j;
        }
    }
    for (; j < in.size(); ++j) {
        out.push_back(std::move(in[j]));
        words.push_back(flat.words[j]);
    }
    in = std::move(out);
    flat.words = std::move(words);
}

// The postfix pass: "++" or "--" right after a name takes the name and is
// moved to the end of the statement, so the step runs after the rest of it.
// After a move the scan goes on two places further on, past the two
// elements that slid into the freed places.
void PostfixPass(Flat& flat, bool atStatement, std::vector<QScriptNode>& moved) {
    bool any = false;
    for (size_t j = 1; j < flat.nodes.size() && !any; ++j) any = InPass(flat.words[j], {QSO_INCREMENT, QSO_DECREMENT});
    if (!any) return;
    std::vector<QScriptNode> in = std::move(flat.nodes);
    std::vector<uint32_t> inWords = std::move(flat.words);
    std::vector<QScriptNode>& out = flat.nodes;
    std::vector<uint32_t>& words = flat.words;
    out.clear();
    words.clear();
    out.push_back(std::move(in[0]));
    words.push_back(inWords[0]);
    size_t j = 1;
    while (j < in.size()) {
        const uint32_t kind = inWords[j];
        if (InPass(kind, {QSO_INCREMENT, QSO_DECREMENT}) && !out.empty() && out.back().m_nKind == OP_IDENTIFIER_C) {
            QScriptNode op = std::move(in[j]);
            ++j;
            op.m_nKind = kind;
            op.m_children.clear();
            op.m_children.push_back(std::move(out.back()));
            out.pop_back();
            words.pop_back();
            // At the top the statement is the list being scanned, so the
            // moved node joins its end and is scanned too.
            if (atStatement) {
                in.push_back(std::move(op));
                inWords.push_back(0);
            } else {
                moved.push_back(std::move(op));
            }
            for (int k = 0; k < 2 && j < in.size(); ++k, ++j) {
                out.push_back(std::move(in[j]));
                words.push_back(inWords[j]);
            }
        } else {
            out.push_back(std::move(in[j]));
            words.push_back(inWords[j]);
            ++j;
        }
    }
}

// "!" takes the element that follows it.
void NotPass(Flat& flat) {
    std::vector<QScriptNode>& in = flat.nodes;
    bool any = false;
    for (size_t j = 0; j < in.size() && !any; ++j) any = flat.words[j] == QSO_NOT;
    if (!any) return;
    std::vector<QScriptNode> out;
    std::vector<uint32_t> words;
    out.reserve(in.size());
    words.reserve(in.size());
    size_t j = 0;
    while (j < in.size()) {
        if (flat.words[j] == QSO_NOT) {
            QScriptNode op = std::move(in[j]);
            ++j;
            op.m_nKind = QSO_NOT;
            if (j < in.size()) op.m_children.push_back(std::move(in[j++]));
            out.push_back(std::move(op));
            words.push_back(0);
        } else {
            out.push_back(std::move(in[j]));
            words.push_back(flat.words[j]);
            ++j;
        }
    }
    in = std::move(out);
    flat.words = std::move(words);
}

// Increments moved out of a nested expression wait here until the walk over
// the statement's own children is back at the statement, since appending to
// the statement while one of its children is being regrouped would move
// that child.
void RegroupAt(QScriptNode& x, std::u16string_view text, QScriptNode& s, std::vector<QScriptNode>& moved, int depth) {
    if (depth > kMaxRegroupDepth) return;
    const size_t original = x.m_children.size();
    for (size_t i = 0; i < original; ++i) {
        RegroupAt(x.m_children[i], text, s, moved, depth + 1);
        if (&x == &s && !moved.empty()) {
            for (QScriptNode& node : moved) x.m_children.push_back(std::move(node));
            moved.clear();
        }
    }

    Flat flat{x.m_children, {}};
    flat.words.reserve(x.m_children.size());
    bool operators = false;
    for (const QScriptNode& child : x.m_children) {
        flat.words.push_back(WordKind(child, text));
        operators = operators || flat.words.back() != 0;
    }
    if (!operators) return;

    PostfixPass(flat, &x == &s, moved);
    if (flat.nodes.size() >= 3) {
        BinaryPass(flat, {QSO_MULTIPLY, QSO_DIVIDE});
        BinaryPass(flat, {QSO_ADD, QSO_SUBTRACT});
        BinaryPass(flat, {QSO_REMAINDER});
    }
    NotPass(flat);
    BinaryPass(flat, {QSO_EQUAL, QSO_NOT_EQUAL, QSO_GREATER_EQUAL, QSO_LESS_EQUAL, QSO_CONTAINS, QSO_NOT_CONTAINS,
                      QSO_GREATER, QSO_LESS});
    BinaryPass(flat, {QSO_AND});
    BinaryPass(flat, {QSO_OR});
    BinaryPass(flat, {QSO_ASSIGN, QSO_MULTIPLY_ASSIGN, QSO_DIVIDE_ASSIGN, QSO_ADD_ASSIGN, QSO_SUBTRACT_ASSIGN,
                      QSO_REMAINDER_ASSIGN});
}

size_t CountNodes(const std::vector<QScriptNode>& nodes) {
    size_t count = 0;
    std::vector<const QScriptNode*> pending;
    for (const QScriptNode& node : nodes) pending.push_back(&node);
    while (!pending.empty()) {
        const QScriptNode* node = pending.back();
        pending.pop_back();
        ++count;
        for (const QScriptNode& child : node->m_children) pending.push_back(&child);
    }
    return count;
}

bool IsScope(const QScriptNode& node) {
    return (node.m_nKind & SCRIPT_SCOPE_BIT) != 0 || node.m_nKind == SCRIPT_ROOT;
}

}  // namespace

int DeclareVariable(QScriptVariableList& list, uint32_t type, std::u16string_view name) {
    if (list.Has(name)) return 0;
    QScriptVariable variable;
    variable.m_nKind = type;
    variable.m_strName = name;
    list.m_items.push_back(std::move(variable));
    return list.GetCount();
}

void DeclareInScope(QScriptNode& node, uint32_t type, std::u16string_view name) {
    QScriptNode* scope = &node;
    while (scope->m_pParent && !IsScope(*scope)) scope = scope->m_pParent;
    DeclareVariable(scope->m_variables, type, name);
}

bool Regroup(QScriptNode& x, std::u16string_view text, QScriptNode& s) {
    std::vector<QScriptNode> moved;
    RegroupAt(x, text, s, moved, 0);
    // Only a call below the statement leaves moved nodes behind.
    for (QScriptNode& node : moved) s.m_children.push_back(std::move(node));
    return true;
}

bool ParseExpression(QScriptNode& statement, std::u16string_view text) {
    std::vector<QScriptNode> nodes;
    const int start = statement.m_nStart;
    const int end = start + statement.m_nLength;
    if (!MatchExpressionRange(text, start, end, nodes) || CountNodes(nodes) > QSCRIPT_MAX_EXPRESSION_NODES) {
        // The nesting or work limit stopped the parse, or the statement is
        // too large to regroup (a long chain of operators becomes a tree as
        // deep as it is long): it is left empty, which runs as nothing.
        statement.m_children.clear();
        NoteScriptCompileTruncated();
        return true;
    }
    statement.m_children = std::move(nodes);
    std::vector<QScriptNode>& children = statement.m_children;

    if (children.size() == 1) {
        // Normally the expression's own top node, which dissolves into the
        // flat list; any other single node is kept, not lost.
        if (children[0].m_nKind == EXPRESSION_C) {
            std::vector<QScriptNode> flat = std::move(children[0].m_children);
            children = std::move(flat);
        }
    } else if (children.size() == 2 && children[0].m_nKind == OPERATOR_C &&
               GetNodeTextView(text, children[0]) == u"!" && children[1].m_nKind == OP_IDENTIFIER_C) {
        QScriptNode name = std::move(children[1]);
        children.pop_back();
        children[0].m_children.clear();
        children[0].m_children.push_back(std::move(name));
    } else {
        NotifyUser(QSCRIPT_MSG_NOT_ONE_EXPRESSION, QMB_OK);
    }

    if (!children.empty() && children[0].m_nKind == TYPE_C) {
        if (children.size() < 2 || children[1].m_nKind != OP_IDENTIFIER_C) {
            NotifyUser(QSCRIPT_MSG_NO_VARIABLE_NAME, QMB_OK);
        } else {
            const uint32_t type = GetNodeTextView(text, children[0]) == u"double" ? QSV_DOUBLE : QSV_INT;
            DeclareInScope(statement, type, GetNodeTextView(text, children[1]));
            children.erase(children.begin());
        }
    }

    Regroup(statement, text, statement);
    return true;
}

}  // namespace zelk
