/*
 * Turns an engine error into the Japanese text shown for it. The code picks the sentence where it
 * says enough; otherwise the engine's English message is searched for known phrases. Path and
 * original message follow on lines of their own.
 */
#include "productdata/QDaoError.h"

#include "model/util/StringUtil.h"
#include "platform/QSqlConnection.h"

namespace zelk {

namespace {

// The name after "no such table: " or "no such column: ".
bool TakeNamed(std::u16string_view message, std::u16string_view lead, std::u16string& name) {
    // Everything after the lead counts as the name: "no such table: items" gives "items".
    std::u16string_view::size_type pos = message.find(lead);
    if (pos == std::u16string_view::npos) return false;
    name = message.substr(pos + lead.size());
    return true;
}

}  // namespace

std::u16string DescribeSqlError(const QSqlConnection& connection, std::u16string_view path) {
    return DescribeSqlError(connection.GetErrorCode(), connection.GetErrorMessage(), path);
}

std::u16string DescribeSqlError(int nCode, std::u16string_view message, std::u16string_view path) {
    std::u16string text;
    std::u16string name;
    // Busy and locked share one text because the advice to try again later fits both.
    switch (nCode) {
        case kSqlBusy:
        case kSqlLocked:
            text = u"データベースがほかの処理で使用中（ロック中）のため、操作できませんでした。しばらくしてからやり直してください。";
            break;
        case kSqlCorrupt:
        case kSqlNotADatabase: text = u"データベースファイルが壊れているか、データベースのファイルではありません。"; break;
        case kSqlCantOpen: text = u"データベースファイルを開けません。"; break;
        case kSqlReadOnly: text = u"データベースは読み取り専用です。書き込めません。"; break;
        case kSqlFull: text = u"ディスクに空きがないため、データベースに書き込めません。"; break;
        case kSqlConstraint: text = u"値がフィールドの制約に合わないため、書き込めません。"; break;
        default:
            // SQLite reports a missing table, a missing column and bad syntax under the same
            // general code, so only the wording tells them apart. A message that matches nothing
            // gets the general sentence.
            if (TakeNamed(message, u"no such table: ", name))
                text = u"テーブル「" + name + u"」がありません。";
            else if (TakeNamed(message, u"no such column: ", name))
                text = u"フィールド「" + name + u"」がありません。";
            else if (message == u"more than one statement")
                text = u"SQL 文は一つだけ指定できます。";
            else if (message.find(u"syntax error") != std::u16string_view::npos ||
                     message.find(u"incomplete input") != std::u16string_view::npos)
                text = u"SQL 文に誤りがあります。";
            else
                text = u"データベースの操作に失敗しました。";
            break;
    }
    // Path and message are each left out when empty, so no bare line or empty brackets appear.
    if (!path.empty()) text += u"\r\n" + std::u16string(path);
    if (!message.empty()) text += u"\r\n（" + std::u16string(message) + u"）";
    return text;
}

}  // namespace zelk
