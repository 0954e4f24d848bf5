#pragma once
// The Japanese texts of database failures, which callers show as they stand.
// Each names what failed and, in brackets, the engine's own message.

#include <string>
#include <string_view>

namespace zelk {

class QSqlConnection;

// The last failure of the connection, for the database at the path.
std::u16string DescribeSqlError(const QSqlConnection& connection, std::u16string_view path);
// The same for an engine code and message.
std::u16string DescribeSqlError(int nCode, std::u16string_view message, std::u16string_view path);

// Fixed texts.
inline constexpr char16_t kErrReadOnlyDatabase[] =
    u"このデータベースは読み取り専用で開いています（Access・Excel・CSV ファイル）。書き込めません。";
inline constexpr char16_t kErrNotUpdatable[] =
    u"このレコードセットは更新できません（読み取り専用、または複数テーブル・集計のクエリ）。";
inline constexpr char16_t kErrNotOpen[] = u"レコードセットが開いていません。";
inline constexpr char16_t kErrNoRecords[] = u"レコードがありません。移動できません。";
inline constexpr char16_t kErrRecordOutOfRange[] = u"レコード番号が範囲外です。";
inline constexpr char16_t kErrRecordGone[] = u"レコードはすでに削除されています。";

}  // namespace zelk
