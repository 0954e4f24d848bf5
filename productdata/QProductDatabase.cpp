/*
 * Builds CREATE TABLE statements from the product field table and runs them on new database files.
 * The product database gets all fields plus a second table for data file names; the user database
 * gets only the fields IsUserField accepts. Both go through CreateDatabase, which cleans up after
 * a failure. CreateMissingBlankDatabases applies this to each data source's two file names.
 */
#include "productdata/QProductDatabase.h"

#include "model/QDataSource.h"
#include "model/QDataSourceList.h"
#include "model/QProductFields.h"
#include "model/util/FileUtil.h"
#include "model/util/SafeName.h"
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
    // Three exact names, or anything that begins with the prefix; a new field with that prefix
    // joins the user table by itself.
    return name == u"データID" || name == u"商品ID" || name == u"更新日時" || name.starts_with(u"ユーザー商品");
}

std::u16string CreateTableSql(std::u16string_view table, bool bUserFieldsOnly) {
    std::u16string sql = u"CREATE TABLE " + QuoteSqlIdentifier(table) + u" (";
    bool bFirst = true;
    for (const QProductField& field : GetProductFields()) {
        if (bUserFieldsOnly && !IsUserField(field.m_strName)) continue;
        // The flag follows columns written, not fields visited, so skipped fields before the first
        // kept one leave no leading comma.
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
        // Taken before Close, while the database object still holds the failure's text.
        if (!bDone) error = database.GetLastError();
        bool bCreated = database.IsOpen();
        database.Close();
        // A file is deleted only if the database was open after the failure, and only after Close,
        // since Windows may refuse to delete an open file.
        if (!bDone && bCreated) {
            std::error_code ec;
            std::filesystem::remove(ToFsPath(path), ec);
        }
    }
    return bDone;
}

}  // namespace

bool CreateBlankProductDatabase(std::u16string_view path, std::u16string& error) {
    // Two statements in one text, run by a single Execute call.
    std::u16string sql = CreateTableSql(kProductTable, false) + u"CREATE TABLE " + QuoteSqlIdentifier(kDataFileTable) +
                         u" (" + QuoteSqlIdentifier(kDataFileField) + u" TEXT);";
    return CreateDatabase(path, sql, error);
}

bool CreateBlankUserDatabase(std::u16string_view path, std::u16string& error) {
    return CreateDatabase(path, CreateTableSql(kUserTable, true), error);
}

int CreateMissingBlankDatabases(std::u16string_view folder, const QDataSourceList& sources, bool& ok,
                                std::u16string& error) {
    ok = true;
    int nMade = 0;
    // A file that already exists is neither counted nor an error, so two sources sharing a name
    // make it once.
    auto make = [&](const std::u16string& name, bool (*pCreate)(std::u16string_view, std::u16string&)) {
        if (!IsSafePathComponent(name)) return;
        std::u16string path = std::u16string(folder) + u"\\" + name;
        if (FileExists(path)) return;
        CreateFolderChain(path);
        // A failure does not stop the loop. With several failures, error holds the text of the
        // last one.
        if (pCreate(path, error))
            ++nMade;
        else
            ok = false;
    };
    for (int i = 0; i < sources.GetSize(); ++i) {
        const QDataSource* pSource = sources.GetAt(i);
        make(pSource->m_db.m_strProductFile, &CreateBlankProductDatabase);
        make(pSource->m_db.m_strUserFile, &CreateBlankUserDatabase);
    }
    return nMade;
}

}  // namespace zelk
