#include "productdata/QProductDatabase.h"

#include "model/QProductFields.h"
#include "model/util/PathForm.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoFieldType.h"

#include <filesystem>
#include <span>

namespace zelk {

namespace {

// The user table holds the product's keys and the user's own texts.
bool IsUserField(std::u16string_view name) {
    return name == u"データID" || name == u"商品ID" || name == u"更新日時" || name.starts_with(u"ユーザー商品");
}

std::u16string CreateTableSql(std::u16string_view table, bool bUserFieldsOnly) {
    std::u16string sql = u"CREATE TABLE " + QuoteSqlIdentifier(table) + u" (";
    bool bFirst = true;
    for (const QProductField& field : GetProductFields()) {
        if (bUserFieldsOnly && !IsUserField(field.m_strName)) continue;
        if (!bFirst) sql += u", ";
        bFirst = false;
        sql += QuoteSqlIdentifier(field.m_strName) + u" " + std::u16string(DeclaredTypeOf(field.m_nDaoType));
    }
    return sql + u");";
}

bool CreateDatabase(std::u16string_view path, const std::u16string& sql, std::u16string& error) {
    bool bDone = false;
    {
        QDaoDatabase database;
        database.SetPath(path);
        bDone = database.Create() && database.Execute(sql);
        if (!bDone) error = database.GetLastError();
        bool bCreated = database.IsOpen();
        database.Close();
        if (!bDone && bCreated) {
            std::error_code ec;
            std::filesystem::remove(ToFsPath(path), ec);
        }
    }
    return bDone;
}

}  // namespace

bool CreateBlankProductDatabase(std::u16string_view path, std::u16string& error) {
    std::u16string sql = CreateTableSql(kProductTable, false) + u"CREATE TABLE " + QuoteSqlIdentifier(kDataFileTable) +
                         u" (" + QuoteSqlIdentifier(kDataFileField) + u" TEXT);";
    return CreateDatabase(path, sql, error);
}

bool CreateBlankUserDatabase(std::u16string_view path, std::u16string& error) {
    return CreateDatabase(path, CreateTableSql(kUserTable, true), error);
}

}  // namespace zelk
