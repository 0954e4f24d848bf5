#pragma once
// A compact printed form of a compiled script tree, for tests and for
// looking at what the compiler made. One line a node, children indented by
// two spaces more than their parent:
//
//   NAME[ @start+length][ "text"][ {type name, ...}]
//
// NAME is the kind's name: ROOT, EXPRESSION_A (an expression statement),
// EXPRESSION_C (a parenthesised part inside an expression), FUNC_A:put and
// the other built-ins (FUNC_A alone for a name outside the table),
// FOR_BLOCK_A, WHILE_BLOCK_A, IF_BLOCK_A, IF_A, ELSE_IF_A, ELSE_A,
// OPERATOR_C (unresolved), the resolved operators by the names of their
// QSO_ constants without the prefix (ASSIGN, ADD, EQUAL, INCREMENT ...),
// OP_IDENTIFIER_C, OP_DIGIT_C, TYPE_C; any other kind is printed as hex
// (0x...). The range is printed only when asked for. The text is the
// node's compiled text in double quotes, left out when empty, with
// backslash, quotation mark, CR, LF and TAB escaped as \\ \" \r \n \t. The
// declared variables follow in braces as "int x", "double d", "string s"
// (another kind as its hex code), in list order. Every line ends in "\n".

#include <cstdint>
#include <string>

#include "engine/QScriptNode.h"

namespace zelk {

std::u16string DumpScriptTree(const QScriptNode& root, bool withRanges = false);

// The kind's name as DumpScriptTree prints it; 0x1000 is EXPRESSION_C when
// inExpression, else EXPRESSION_A.
std::u16string GetScriptKindName(uint32_t kind, bool inExpression = false);

}  // namespace zelk
