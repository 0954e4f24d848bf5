#pragma once
// The codes shared by every object of a project: the kind codes (one bit
// each, so that a set of kinds is their OR), the record versions, the bits of
// the flags word and the common property codes.

#include <cstdint>
#include <string_view>

namespace zelk {

// Kind codes; a plain QNode has kind 0.
inline constexpr std::int32_t QK_PROJECT = 0x1;
inline constexpr std::int32_t QK_SITE = 0x10;
inline constexpr std::int32_t QK_CLASS = 0x20;
inline constexpr std::int32_t QK_MENU = 0x100;
inline constexpr std::int32_t QK_PAGE = 0x200;
inline constexpr std::int32_t QK_CONTENT = 0x800;
inline constexpr std::int32_t QK_OBJECTBOX = 0x10000;
inline constexpr std::int32_t QK_DATA = 0x40000;
inline constexpr std::int32_t QK_DATASET = 0x80000;

// True for the nine kind codes above (and for nothing else, 0 included).
constexpr bool IsKnownKind(std::int32_t nKind) {
    switch (nKind) {
    case QK_PROJECT: case QK_SITE: case QK_CLASS: case QK_MENU: case QK_PAGE:
    case QK_CONTENT: case QK_OBJECTBOX: case QK_DATA: case QK_DATASET:
        return true;
    default:
        return false;
    }
}

// The word that names a kind to the user; empty for other codes.
constexpr std::u16string_view KindDisplayName(std::int32_t nKind) {
    switch (nKind) {
    case QK_PROJECT: return u"プロジェクト";
    case QK_SITE: return u"サイト";
    case QK_CLASS: return u"クラス";
    case QK_MENU: return u"メニュー";
    case QK_PAGE: return u"ページ";
    case QK_CONTENT: return u"コンテンツ";
    case QK_OBJECTBOX: return u"オブジェクトボックス";
    case QK_DATA: return u"データ";
    case QK_DATASET: return u"データセット";
    default: return {};
    }
}

// Record format versions: every record is written as the current one; the
// old one (without the attribute list) is still read.
inline constexpr std::int32_t QNODE_VERSION_CURRENT = 10000;
inline constexpr std::int32_t QNODE_VERSION_OLD = 1000;

// The flags word: bits 0-7 the sub-kind (each kind defines its values;
// setters replace the whole byte), bits 8-15 a data object's data-source
// code, bit 27 enabled.
inline constexpr std::uint32_t QNF_SUBKIND_MASK = 0xFF;
inline constexpr std::uint32_t QNF_DATASOURCE_MASK = 0xFF00;
inline constexpr std::uint32_t QNF_ENABLED = 0x08000000;

// Property codes common to every kind; all other bits are defined per kind
// and may mean different things for different kinds.
inline constexpr std::uint32_t QP_NAME = 0x2;
inline constexpr std::uint32_t QP_TITLE = 0x4;
inline constexpr std::uint32_t QP_BODY = 0x8;
inline constexpr std::uint32_t QP_TAGS = 0x10;

}  // namespace zelk
