#pragma once
// The expression part of the compile. Each expression statement is parsed
// with the expression grammar into a flat list of operands and operators,
// a leading "int" or "double" declares its name in the nearest scope, and
// fixed precedence passes regroup the list into an operator tree.
//
// Binding, tightest first (each two-operand level groups from the left):
//   1  "++" "--" after a name (moved behind the rest of the statement)
//   2  "*" "/"        3  "+" "-"        4  "%"
//   5  "!"            6  "==" "!=" ">=" "<=" "<+" "<-" ">" "<"
//   7  "&&"           8  "||"           9  "=" "+=" "-=" "*=" "/=" "%="
// An operator that no pass resolves keeps OPERATOR_C.

#include <cstdint>
#include <string_view>

#include "engine/QScriptNode.h"
#include "engine/QScriptOperators.h"
#include "engine/QScriptVariableList.h"

namespace zelk {

// The two messages of an expression that does not parse.
inline constexpr std::u16string_view QSCRIPT_MSG_NOT_ONE_EXPRESSION = u"検出 Expression１以外が報告されました。";
inline constexpr std::u16string_view QSCRIPT_MSG_NO_VARIABLE_NAME = u"type expression の後に 変数名がありませんでした。";

// An expression statement that parses into more nodes than this is left
// empty (and the compile reported as truncated): regrouped, a chain of
// operators makes a tree as deep as the chain is long, and a chain of about
// a thousand terms is already deeper than the interpreter runs.
constexpr size_t QSCRIPT_MAX_EXPRESSION_NODES = 2000;

// Parses the source range of an expression statement (its children already
// dropped) into its expression tree. Returns true.
bool ParseExpression(QScriptNode& statement, std::u16string_view text);

// Adds a variable of the type (QSV_INT, QSV_DOUBLE) to the nearest scope
// above the node, the node itself included: a node whose kind has the scope
// bit, or the root, or else the topmost ancestor.
void DeclareInScope(QScriptNode& node, uint32_t type, std::u16string_view name);

// Appends {type, name, "", 0, 0.0} unless the name is there already.
// Returns the new count, or 0 when the name was there (nothing added).
int DeclareVariable(QScriptVariableList& list, uint32_t type, std::u16string_view name);

// Regroups the subtree of x by the precedence passes; s is the statement
// node the regrouping started at, which receives the moved increments.
// For the top call x and s are the same node. Returns true.
bool Regroup(QScriptNode& x, std::u16string_view text, QScriptNode& s);

}  // namespace zelk
