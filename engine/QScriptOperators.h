#pragma once
// Final kinds of the operator nodes of a compiled expression. The compiler
// gives an operator one of these when its precedence pass resolves it; an
// operator that no pass resolves keeps OPERATOR_C (0x1100).

#include <cstdint>

namespace zelk {

constexpr uint32_t QSO_INCREMENT = 0x1101;       // "++" after a name
constexpr uint32_t QSO_DECREMENT = 0x1102;       // "--" after a name
constexpr uint32_t QSO_ADD = 0x1103;             // "+"
constexpr uint32_t QSO_SUBTRACT = 0x1104;        // "-"
constexpr uint32_t QSO_MULTIPLY = 0x1105;        // "*"
constexpr uint32_t QSO_DIVIDE = 0x1106;          // "/"
constexpr uint32_t QSO_REMAINDER = 0x1107;       // "%"
constexpr uint32_t QSO_ASSIGN = 0x1110;          // "="
constexpr uint32_t QSO_ADD_ASSIGN = 0x1111;      // "+="
constexpr uint32_t QSO_SUBTRACT_ASSIGN = 0x1112; // "-="
constexpr uint32_t QSO_MULTIPLY_ASSIGN = 0x1113; // "*="
constexpr uint32_t QSO_DIVIDE_ASSIGN = 0x1114;   // "/="
constexpr uint32_t QSO_REMAINDER_ASSIGN = 0x1115;// "%="
constexpr uint32_t QSO_EQUAL = 0x1120;           // "=="
constexpr uint32_t QSO_NOT = 0x1121;             // "!"
constexpr uint32_t QSO_NOT_EQUAL = 0x1122;       // "!="
constexpr uint32_t QSO_GREATER_EQUAL = 0x1123;   // ">="
constexpr uint32_t QSO_LESS_EQUAL = 0x1124;      // "<="
constexpr uint32_t QSO_CONTAINS = 0x1125;        // "<+"
constexpr uint32_t QSO_NOT_CONTAINS = 0x1126;    // "<-"
constexpr uint32_t QSO_GREATER = 0x1127;         // ">"
constexpr uint32_t QSO_LESS = 0x1128;            // "<"
constexpr uint32_t QSO_AND = 0x1140;             // "&&"
constexpr uint32_t QSO_OR = 0x1141;              // "||"

}  // namespace zelk
