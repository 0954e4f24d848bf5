/*
 * Carries the user's texts into the product database with one SQL script. The user database is
 * attached to the product database's connection, so that single statements can read one and write
 * the other. The column list, the table definition and the assignments are all built from
 * kCopiedFields, which keeps them in step.
 */
#include "productdata/QUserTextMerge.h"

#include "model/QProductFields.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QProductDatabase.h"


namespace zelk {

namespace {

// What the product database's copy of the user table keeps.
constexpr std::u16string_view kCopiedFields[] = {
    u"商品ID", u"更新日時", u"ユーザー商品紹介１", u"ユーザー商品紹介２", u"ユーザー商品紹介３",
    u"ユーザー商品キーワード１", u"ユーザー商品タグ１",
};
// What the products take from it (the copy's fields after the first two).
constexpr std::size_t kFirstProductText = 2;

std::u16string Quoted(std::u16string_view name) { return QuoteSqlIdentifier(name); }

}  // namespace

bool MergeUserTexts(std::u16string_view productDatabase, std::u16string_view userDatabase, std::u16string& error) {
    error.clear();
    const std::u16string failure = u"商品紹介を商品データベースへマージできませんでした。";
    QSqlConnection connection;
    if (!connection.Open(productDatabase, QSqlConnection::Mode::ReadWrite, 5000)) {
        error = failure + u"\r\n(" + connection.GetErrorMessage() + u")";
        return false;
    }
    QSqlStatement attach;
    if (!connection.Prepare(u"ATTACH DATABASE ? AS userdata;", attach) ||
        !attach.BindText(1, Utf8ToWide(ToFsPath(userDatabase).string())) || attach.Step() != kSqlDone) {
        error = failure + u"\r\n(" + connection.GetErrorMessage() + u")";
        return false;
    }
    attach.Finalize();

    const std::u16string user = u"userdata." + Quoted(kUserTable);
    const std::u16string copy = u"main." + Quoted(kUserTable);
    std::u16string columns, definitions;
    for (std::u16string_view field : kCopiedFields) {
        if (!columns.empty()) {
            columns += u", ";
            definitions += u", ";
        }
        columns += Quoted(field);
        // A name not found among the product fields is declared with type code 10.
        const QProductField* pField = FindProductField(field);
        definitions += Quoted(field) + u" " + std::u16string(DeclaredTypeOf(pField ? pField->m_nDaoType : 10));
    }
    std::u16string assignments;
    // Skips the id and the update time, which leaves five text fields to assign.
    for (std::size_t i = kFirstProductText; i < std::size(kCopiedFields); ++i) {
        if (!assignments.empty()) assignments += u", ";
        const std::u16string field = Quoted(kCopiedFields[i]);
        // The first user record of a product, as the user table orders them.
        assignments += field + u" = (SELECT u." + field + u" FROM " + user + u" AS u WHERE u." + Quoted(u"商品ID") +
                       u" = " + Quoted(kProductTable) + u"." + Quoted(u"商品ID") + u" ORDER BY u.rowid LIMIT 1)";
    }
    // Dropping the old copy first lets the merge be repeated without doubling records. The WHERE
    // ... IN condition on the UPDATE matters: without it, a product with no user record would have
    // its texts set to NULL, the value of an empty subquery.
    const std::u16string sql =
        u"BEGIN;"
        u"DROP TABLE IF EXISTS " + copy + u";"
        u"CREATE TABLE " + copy + u" (" + definitions + u");"
        u"INSERT INTO " + copy + u" (" + columns + u") SELECT " + columns + u" FROM " + user + u" ORDER BY " +
        Quoted(u"商品ID") + u";"
        u"UPDATE main." + Quoted(kProductTable) + u" SET " + assignments + u" WHERE " + Quoted(u"商品ID") +
        u" IN (SELECT " + Quoted(u"商品ID") + u" FROM " + user + u");"
        u"COMMIT;";
    if (!connection.Execute(sql)) {
        error = failure + u"\r\n(" + connection.GetErrorMessage() + u")";
        // A failing statement can leave the transaction open, so it is ended here. The error text
        // is taken beforehand, because this call may replace it.
        connection.Execute(u"ROLLBACK;");
        return false;
    }
    return true;
}

}  // namespace zelk
