#pragma once
// The compiler of the template script language (".content" and ".menu"
// files): two grammars built from pattern nodes, one for statements and one
// for the expression inside an expression statement, whose actions build
// the compiled QScriptNode tree while they match.
//
// Building works through pending lists: every node an action makes is put
// on a list, and a node made later adopts the pending nodes that its source
// range covers. Statements made inside a bracketed part (a condition, a for
// header, a block) are therefore adopted by the if, for or while node that
// encloses them. A block makes no node of its own.
//
// The grammars are built once per run (BuildScriptGrammar; CompileScriptText
// builds them on first use). Single-threaded: compiles must not overlap.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/QPatternNode.h"
#include "engine/QScriptNode.h"

namespace zelk {

// Nested bracketed parts (parentheses, blocks) deeper than this are not
// parsed: the statement that holds them is dropped and the compile ends
// there, as at any other text that is no statement. Every nesting up to
// the limit compiles in full: a bracketed part is parsed once, however
// many alternatives hold it, so a compile's work grows with its text. A
// compile still stops where its work passes a budget proportional to the
// script's length, which no script within the limit reaches. An expression
// statement that hits a limit is left empty (it runs as nothing).
constexpr int QSCRIPT_MAX_NESTING = 200;

// What a compile reports besides its tree.
struct QScriptCompileInfo {
    // A limit stopped the compile or left part of it out: the nesting, the
    // work budget, the size of an expression, or a tree deeper than the
    // interpreter runs. The tree holds what was compiled before that point.
    bool m_bTruncated = false;
    // The statements cover the script up to here; the rest was no statement.
    int m_nParsedLength = 0;
};

// The code of a built-in call name ("put" 0x810 ...), 0x800 for any other.
uint32_t GetBuiltinFunctionCode(std::u16string_view name);

// Builds both grammars into the program-wide roots; later calls do nothing.
void BuildScriptGrammar();
// Builds the expression grammar alone (BuildScriptGrammar calls it).
void BuildExpressionGrammar();
bool IsScriptGrammarBuilt();

// The compile takes shortcuts that leave its result unchanged: sealed
// grammars, a replay of a bracketed part that was parsed before in place of
// parsing it again, and no parse of a call's argument list (the call node
// drops whatever it would make). Turned off, it compiles the long way, as
// the grammars read; tests compare the two. On by default.
void SetScriptCompileShortcuts(bool enabled);
QPatternNode& GetStatementGrammarRoot();
QPatternNode& GetExpressionGrammarRoot();

// Compiles a script into a root node (kind SCRIPT_ROOT) holding the
// top-level statements. The statement parse stops silently at the first
// text that is no statement. nameOut receives the text of the last "name"
// call in pre-order (for example «name("Top");»), and is left as it was
// when there is none. Parent links are set, but those of the root's
// children point at the root as it was built; a moved copy has to have
// them set again (running it does), or use the overload below.
QScriptNode CompileScriptText(std::u16string_view text, std::u16string& nameOut,
                              QScriptCompileInfo* info = nullptr);
// The same into an existing node, so the parent links the compile sets stay
// valid for as long as the node is not moved.
void CompileScriptText(std::u16string_view text, std::u16string& nameOut, QScriptNode& out,
                       QScriptCompileInfo* info = nullptr);

// The node builders of the actions: make a node for (kind, start, length)
// and let it adopt the pending nodes in its range. A pending node equal in
// kind and range is replaced instead of adopted. Expression nodes order
// their children by start.
void MakeStatementNode(uint32_t kind, int start, int length);
void MakeExpressionNode(uint32_t kind, int start, int length);

// The compile's two tree passes. ParseExpressions sets parents, drops the
// children of call and expression statements and parses every expression
// statement. FinishScriptTree sets parents and texts, and reports the name
// call.
void ParseExpressions(QScriptNode& node, std::u16string_view text, QScriptNode* parent);
void FinishScriptTree(QScriptNode& node, std::u16string_view text, std::u16string& nameOut,
                      QScriptNode* parent);

// The source text of a node's range, trimmed of space, CR, LF and TAB.
std::u16string GetNodeText(std::u16string_view text, const QScriptNode& node);
std::u16string_view GetNodeTextView(std::u16string_view text, const QScriptNode& node);
std::u16string_view TrimScriptSpace(std::u16string_view text);

// Runs the expression grammar over [start, end) of the text, again and
// again from where the last match ended, and hands back the nodes made, in
// pending-list order. False when the nesting or work limit stopped it.
bool MatchExpressionRange(std::u16string_view text, int start, int end, std::vector<QScriptNode>& out);

// Marks the running compile as truncated (for its QScriptCompileInfo).
void NoteScriptCompileTruncated();

// The number of levels of a tree, the root counting as one.
int TreeDepth(const QScriptNode& root);

}  // namespace zelk
