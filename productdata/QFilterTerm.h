#pragma once
// One comparison of a filter text ("価格 >= $1000", "商品名 @ 'りんご'"):
// a column of the in-memory product table, an operator and an integer or a
// string operand, evaluated into a row bitmap. A term that cannot mean
// anything (unknown column, an operator without a meaning for its operand or
// column) selects no row, and its negation every row.

#include "productdata/QRowBitmap.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zelk {

class QMemoryTable;

// Operator codes. QFO_STRING marks a string operand, QFO_NOT a negation.
inline constexpr std::int32_t QFO_NONE = 0;
inline constexpr std::int32_t QFO_EQUAL = 0x1;
inline constexpr std::int32_t QFO_GREATER = 0x10;
inline constexpr std::int32_t QFO_GREATER_EQUAL = 0x11;
inline constexpr std::int32_t QFO_LESS = 0x20;
inline constexpr std::int32_t QFO_LESS_EQUAL = 0x21;
inline constexpr std::int32_t QFO_CONTAINS = 0x200;
inline constexpr std::int32_t QFO_STRING = 0x1000;
inline constexpr std::int32_t QFO_NOT = 0x10000000;

// How a term or group joins what comes before it in its group.
inline constexpr int QFC_NONE = 0;
inline constexpr int QFC_AND = 1;
inline constexpr int QFC_OR = 2;

class QFilterTerm {
public:
    // Evaluates the term over the table into its bitmap; the number of rows
    // it selects.
    int Evaluate(const QMemoryTable& table) { return Evaluate(table, nullptr); }
    // The same, where only the rows set in pCare (every row when null) need
    // to come out right: the others may come out either way. A group passes
    // the rows that can still change its result, so that a text search reads
    // no other row.
    int Evaluate(const QMemoryTable& table, const QRowBitmap* pCare);
    std::unique_ptr<QFilterTerm> Clone() const;

    std::int32_t m_nOperator = QFO_NONE;
    int m_nConnective = QFC_NONE;
    int m_nColumn = -1;  // -1 when the name is not a column
    std::int32_t m_nIntOperand = -1;
    std::u16string m_strOperand;  // folded
    int m_nRowCount = 0;
    QRowBitmap m_bitmap;
    // The rows the last evaluation selected (the bitmap is dropped once its
    // group has combined it). Under a group it is exact only when the term
    // was evaluated on every row.
    int m_nMatchCount = 0;

private:
    void SelectIntegers(const QMemoryTable& table, const QRowBitmap* pCare);
    void SelectTexts(const QMemoryTable& table, const QRowBitmap* pCare);
};

}  // namespace zelk
