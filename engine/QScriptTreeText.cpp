/*
 * Prints a script tree by walking it depth first and appending to one string that is passed down
 * the recursion. DumpScriptTree starts the walk at depth 0 and outside an expression. Dump writes
 * a node's whole line before it goes to the children, so parents come before their children and
 * siblings keep their order. Each node's name comes from GetScriptKindName, which tries the fixed
 * kinds, then the built-in calls, then the operators, and ends with hex, so an unknown kind still
 * gives a readable line.
 */
#include "engine/QScriptTreeText.h"

#include <string_view>

#include "engine/QScriptInterpreter.h"
#include "engine/QScriptOperators.h"

namespace zelk {

namespace {

// Widens byte by byte without decoding, so it is right only for 7-bit text such as the literals
// and decimal numbers passed here.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Takes the lowest four bits first and puts each digit in front: 0x1A2 grows as "2", "A2", "1A2".
// The loop body runs before the test, so zero gives "0x0" and not a bare "0x".
std::u16string Hex(uint32_t value) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string digits;
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value);
    return u"0x" + digits;
}

std::u16string Decimal(int32_t value) { return Ascii(std::to_string(value)); }

void AppendEscaped(std::u16string& out, std::u16string_view text) {
    for (char16_t c : text) {
        switch (c) {
            // The backslash must be escaped as well, or a backslash followed by the letter n would
            // print the same as a line feed.
            case u'\\': out += u"\\\\"; break;
            case u'"': out += u"\\\""; break;
            case u'\r': out += u"\\r"; break;
            case u'\n': out += u"\\n"; break;
            case u'\t': out += u"\\t"; break;
            default: out += c; break;
        }
    }
}

// Returns null for a kind outside the table; GetScriptKindName relies on that to go on to the
// operators.
const char* CallName(uint32_t kind) {
    switch (kind) {
        case QSCRIPT_CALL_DESCRIPTION: return "description";
        case QSCRIPT_CALL_NAME: return "name";
        case QSCRIPT_CALL_PUT: return "put";
        case QSCRIPT_CALL_PUT_RC: return "put_rc";
        case QSCRIPT_CALL_REPLACE: return "replace";
        case QSCRIPT_CALL_TIDY_REPLACE: return "_replace";
        case QSCRIPT_CALL_DATASET: return "dataset";
        case QSCRIPT_CALL_NEXTPAGE: return "nextpage";
        case QSCRIPT_CALL_REGISTER_ID: return "register_id";
        case QSCRIPT_CALL_ADDRESS_ID: return "address_id";
        case QSCRIPT_CALL_USING_RECORD: return "using_record";
        case QSCRIPT_CALL_CLEAR_USING_RECORD: return "clear_using_record";
        case QSCRIPT_CALL_SAVE_VALUE: return "save_value";
        case QSCRIPT_CALL_LOAD_VALUE: return "load_value";
        default: return nullptr;
    }
}

const char* OperatorName(uint32_t kind) {
    switch (kind) {
        case OPERATOR_C: return "OPERATOR_C";
        case QSO_INCREMENT: return "INCREMENT";
        case QSO_DECREMENT: return "DECREMENT";
        case QSO_ADD: return "ADD";
        case QSO_SUBTRACT: return "SUBTRACT";
        case QSO_MULTIPLY: return "MULTIPLY";
        case QSO_DIVIDE: return "DIVIDE";
        case QSO_REMAINDER: return "REMAINDER";
        case QSO_ASSIGN: return "ASSIGN";
        case QSO_ADD_ASSIGN: return "ADD_ASSIGN";
        case QSO_SUBTRACT_ASSIGN: return "SUBTRACT_ASSIGN";
        case QSO_MULTIPLY_ASSIGN: return "MULTIPLY_ASSIGN";
        case QSO_DIVIDE_ASSIGN: return "DIVIDE_ASSIGN";
        case QSO_REMAINDER_ASSIGN: return "REMAINDER_ASSIGN";
        case QSO_EQUAL: return "EQUAL";
        case QSO_NOT: return "NOT";
        case QSO_NOT_EQUAL: return "NOT_EQUAL";
        case QSO_GREATER_EQUAL: return "GREATER_EQUAL";
        case QSO_LESS_EQUAL: return "LESS_EQUAL";
        case QSO_CONTAINS: return "CONTAINS";
        case QSO_NOT_CONTAINS: return "NOT_CONTAINS";
        case QSO_GREATER: return "GREATER";
        case QSO_LESS: return "LESS";
        case QSO_AND: return "AND";
        case QSO_OR: return "OR";
        default: return nullptr;
    }
}

// The kind is compared as a whole, not bit by bit, so a combined value such as 0x101 prints as
// hex.
std::u16string VariableType(uint32_t kind) {
    switch (kind) {
        case QSV_INT: return u"int";
        case QSV_DOUBLE: return u"double";
        case QSV_STRING: return u"string";
        default: return Hex(kind);
    }
}

// Expression statements and everything below them are expression level.
void Dump(const QScriptNode& node, bool withRanges, int depth, bool inExpression, std::u16string& out) {
    out.append(static_cast<size_t>(depth) * 2, u' ');
    out += GetScriptKindName(node.m_nKind, inExpression);
    if (withRanges) out += u" @" + Decimal(node.m_nStart) + u"+" + Decimal(node.m_nLength);
    if (!node.m_strText.empty()) {
        out += u" \"";
        AppendEscaped(out, node.m_strText);
        out += u'"';
    }
    if (!node.m_variables.IsEmpty()) {
        out += u" {";
        bool first = true;
        for (const QScriptVariable& variable : node.m_variables.m_items) {
            if (!first) out += u", ";
            first = false;
            out += VariableType(variable.m_nKind) + u" ";
            // The name is escaped although it has no quotes around it, so a line break in it
            // cannot split the node's line.
            AppendEscaped(out, variable.m_strName);
        }
        out += u'}';
    }
    out += u'\n';
    // Once set, the flag stays set for the whole subtree. The node itself was named with the value
    // it was given, so an EXPRESSION_A directly under ROOT prints as EXPRESSION_A, and one at any
    // depth below it as EXPRESSION_C.
    const bool childrenInExpression = inExpression || node.m_nKind == EXPRESSION_A;
    for (const QScriptNode& child : node.m_children) Dump(child, withRanges, depth + 1, childrenInExpression, out);
}

}  // namespace

std::u16string GetScriptKindName(uint32_t kind, bool inExpression) {
    switch (kind) {
        case SCRIPT_ROOT: return u"ROOT";
        case EXPRESSION_A: return inExpression ? u"EXPRESSION_C" : u"EXPRESSION_A";
        case FOR_BLOCK_A: return u"FOR_BLOCK_A";
        case WHILE_BLOCK_A: return u"WHILE_BLOCK_A";
        case IF_BLOCK_A: return u"IF_BLOCK_A";
        case IF_A: return u"IF_A";
        case ELSE_IF_A: return u"ELSE_IF_A";
        case ELSE_A: return u"ELSE_A";
        case OP_IDENTIFIER_C: return u"OP_IDENTIFIER_C";
        case OP_DIGIT_C: return u"OP_DIGIT_C";
        case TYPE_C: return u"TYPE_C";
        case FUNC_A: return u"FUNC_A";
        default: break;
    }
    // Null from one table means try the next, so a kind found in both would be named as a call.
    if (const char* call = CallName(kind)) return u"FUNC_A:" + Ascii(call);
    if (const char* op = OperatorName(kind)) return Ascii(op);
    return Hex(kind);
}

std::u16string DumpScriptTree(const QScriptNode& root, bool withRanges) {
    std::u16string out;
    // The root counts as statement level wherever it sits in a larger tree, so a parenthesised
    // part dumped alone is headed EXPRESSION_A.
    Dump(root, withRanges, 0, false, out);
    return out;
}

}  // namespace zelk
