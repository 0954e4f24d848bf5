#pragma once
// One node of a compiled template script. The compiler builds the tree, the
// ".sequence" file caches it, the interpreter runs it; the working members
// (parent, value, text value) belong to a run and are never copied or stored.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/QScriptVariableList.h"

namespace zelk {

class QArchive;

// Node kinds.
constexpr uint32_t SCRIPT_ROOT = 0x40000000;
constexpr uint32_t EXPRESSION_A = 0x1000;
constexpr uint32_t FUNC_A = 0x800;
constexpr uint32_t FOR_BLOCK_A = 0x60000100;
constexpr uint32_t WHILE_BLOCK_A = 0x60000400;
constexpr uint32_t IF_BLOCK_A = 0x60000200;
constexpr uint32_t IF_A = 0x30000201;
constexpr uint32_t ELSE_IF_A = 0x30000202;
constexpr uint32_t ELSE_A = 0x20000204;
constexpr uint32_t EXPRESSION_C = 0x1000;
constexpr uint32_t OPERATOR_C = 0x1100;
constexpr uint32_t OP_IDENTIFIER_C = 0x1200;
constexpr uint32_t OP_DIGIT_C = 0x1400;
constexpr uint32_t TYPE_C = 0x1800;

// Bits of a kind.
constexpr uint32_t SCRIPT_SCOPE_BIT = 0x20000000;
constexpr uint32_t SCRIPT_CONDITION_BIT = 0x10000000;

// Hands environment names and model calls to the caller of Execute:
// (name, int output, text output, kind) -> 0 nothing, 1 int written,
// 0x100 text written. kind is 0 for a value lookup, else a built-in's code.
using QScriptCallback =
    std::function<int(const std::u16string& name, int32_t& intOut, std::u16string& textOut, int kind)>;

class QScriptNode {
public:
    QScriptNode() = default;
    QScriptNode(const QScriptNode& other) { CopyFrom(other); }
    QScriptNode& operator=(const QScriptNode& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    QScriptNode(QScriptNode&&) = default;
    QScriptNode& operator=(QScriptNode&&) = default;
    ~QScriptNode() = default;

    // Runs this node; parent is the node that runs it (nullptr at the top).
    bool Execute(QScriptNode* parent, std::u16string& output, QScriptVariableList* environment,
                 const QScriptCallback& callback);

    // ---- Compiled script file (QScriptSequence.cpp) ----
    // Writes this node's record and its subtree; false, nothing written,
    // when the archive is not storing or already failed. A tree nested
    // deeper than the archive's nesting limit fails the archive (false), so
    // it can never be saved to a file that could not be loaded back.
    bool Save(QArchive& ar) const;
    // Resets this node, then reads a record and its subtree; every loaded
    // node's parent is the node above it, this node's is parent. false when
    // the archive is not loading or the data is damaged (bad counts, short
    // data, nesting beyond the limit); the node is then reset again.
    bool Load(QArchive& ar, QScriptNode* parent);
    // Kind 0, range -1, no parent, children or variables, empty texts,
    // working value 0; also empties the program-wide saved-value table.
    void Reset();
    // The first node of that kind in pre-order, this node first; nullptr
    // when none.
    QScriptNode* FindKind(uint32_t kind);
    const QScriptNode* FindKind(uint32_t kind) const;

    uint32_t m_nKind = 0;
    int32_t m_nStart = -1;
    int32_t m_nLength = -1;
    std::u16string m_strText;
    std::vector<QScriptNode> m_children;
    QScriptVariableList m_variables;

    // Working state of a run.
    QScriptNode* m_pParent = nullptr;
    int32_t m_nValue = 0;
    std::u16string m_strValue;
    // The page build (counted by QScriptInterpreter::BeginPageBuild) whose
    // run last wrote the value and the text value; a node holds what an
    // earlier build wrote when a look-up found nothing and left them.
    uint32_t m_nValueBuild = 0;
    uint32_t m_nTextBuild = 0;

private:
    void CopyFrom(const QScriptNode& other) {
        m_nKind = other.m_nKind;
        m_nStart = other.m_nStart;
        m_nLength = other.m_nLength;
        m_strText = other.m_strText;
        m_children = other.m_children;
        m_variables = other.m_variables;
    }
};

}  // namespace zelk
