/*
 * Reads and writes one text field of one product through SQL that looks the product up by its id
 * column. A write first updates the product table's row and, only once that has worked, the
 * matching row of the slot's in-memory table; it then turns to the user table, whatever became of
 * the first part. Both parts add their reasons to one error text, and the change is announced once
 * at the end if either database took the text. The two databases are written by separate
 * statements, so one can hold the new text while the other keeps the old.
 */
#include "forms/QProductTextWriter.h"

#include "model/QDataSource.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QVariant.h"

#include <vector>

namespace zelk {

namespace {

constexpr std::u16string_view kProductIdField = u"商品ID";
constexpr std::u16string_view kUpdateTimeField = u"更新日時";

// A table name set in the data source wins; a slot without a data source, or with an empty name
// there, uses the default table.
std::u16string ProductTableOf(const QDatabaseSlot& slot) {
    if (slot.m_pDataSource && !slot.m_pDataSource->m_db.m_strProductTable.empty())
        return slot.m_pDataSource->m_db.m_strProductTable;
    return kProductTable;
}

std::u16string UserTableOf(const QDatabaseSlot& slot) {
    if (slot.m_pDataSource && !slot.m_pDataSource->m_db.m_strUserTable.empty())
        return slot.m_pDataSource->m_db.m_strUserTable;
    return kUserTable;
}

// The engine's message goes in full-width brackets after the sentence, and the brackets are left
// out when there is no message.
std::u16string EngineError(QSqlConnection& connection, std::u16string_view what) {
    std::u16string text(what);
    if (!connection.GetErrorMessage().empty()) text += u"（" + connection.GetErrorMessage() + u"）";
    return text;
}

// The row ids of the table's rows with the product id; false when the
// query fails.
bool FindRows(QSqlConnection& connection, const std::u16string& table, std::uint32_t nProductId,
              std::vector<std::int64_t>& rows) {
    QSqlStatement find;
    // Table and column names cannot be bound as SQL parameters, so they are quoted into the text;
    // the id is a value and is bound.
    if (!connection.Prepare(u"SELECT rowid FROM " + QuoteSqlIdentifier(table) + u" WHERE " +
                                QuoteSqlIdentifier(kProductIdField) + u" = ?1",
                            find))
        return false;
    find.BindInt(1, nProductId);
    int rc;
    while ((rc = find.Step()) == kSqlRow) rows.push_back(find.ColumnInt(0));
    // The loop ends on anything that is not a row, and only kSqlDone means the list is complete.
    // After a failure the rows may hold part of the result, so callers must not count them when
    // this returns false.
    return rc == kSqlDone;
}

// The texts take ?1, ?2 and so on in order, and nLast the number after them: with two texts it is
// ?3. The SQL passed in must number its parameters to match.
bool RunBound(QSqlConnection& connection, const std::u16string& sql,
              const std::vector<std::u16string>& texts, std::int64_t nLast) {
    QSqlStatement statement;
    if (!connection.Prepare(sql, statement)) return false;
    int n = 1;
    for (const std::u16string& text : texts) statement.BindText(n++, text);
    statement.BindInt(n, nLast);
    if (statement.Step() == kSqlDone) return true;
    connection.NoteEngineError();
    return false;
}

// A writable connection of the database, or null with the reason.
QSqlConnection* WritableConnection(QDaoDatabase* pDatabase, std::u16string_view name, std::u16string& error) {
    // Reasons are appended, not assigned, because both databases report into the same string.
    if (!pDatabase || !pDatabase->IsOpen()) {
        error += std::u16string(name) + u"が開かれていないため、書き込めませんでした。\r\n";
        return nullptr;
    }
    if (pDatabase->IsReadOnly() || pDatabase->GetConnection().IsReadOnly()) {
        error += std::u16string(name) + u"は読み取り専用のため、書き込めませんでした。\r\n";
        return nullptr;
    }
    return &pDatabase->GetConnection();
}

// Needs both columns, with integers in the id column and text rows in the field's column. The
// first row with the id is the one replaced; no match gives false.
bool WriteMemoryRow(QMemoryTable& table, std::uint32_t nProductId, std::u16string_view field,
                    std::u16string_view text) {
    const int nField = table.IndexOfColumn(field);
    const int nId = table.IndexOfColumn(kProductIdField);
    if (nField < 0 || nId < 0) return false;
    QMemoryColumn* pIds = table.GetColumn(nId);
    QMemoryColumn* pTexts = table.GetColumn(nField);
    if (!pIds || !pIds->GetInts() || !pTexts || !pTexts->GetRows()) return false;
    const QIntColumnData& ids = *pIds->GetInts();
    for (int nRow = 0; nRow < ids.GetCount(); ++nRow)
        if (ids.Values()[nRow] == nProductId) return pTexts->GetRows()->Replace(nRow, text);
    return false;
}

// When the current product data is null or of another type, the cast gives null and nobody is
// told.
void NoteChange() {
    if (auto* pServices = dynamic_cast<QProductDataServices*>(GetProductData())) pServices->NoteProductDataChanged();
}

}  // namespace

bool ReadProductText(QDatabasePool& pool, QDatabaseSlot& slot, std::uint32_t nProductId, std::u16string_view field,
                     std::u16string& out) {
    QDaoDatabase* pDatabase = pool.GetProductDatabase(slot);
    if (!pDatabase || !pDatabase->IsOpen()) return false;
    QSqlConnection& connection = pDatabase->GetConnection();
    QSqlStatement read;
    // Two rows are enough to tell a unique id from a duplicated one, so the query stops there.
    if (!connection.Prepare(u"SELECT " + QuoteSqlIdentifier(field) + u" FROM " +
                                QuoteSqlIdentifier(ProductTableOf(slot)) + u" WHERE " +
                                QuoteSqlIdentifier(kProductIdField) + u" = ?1 LIMIT 2",
                            read))
        return false;
    read.BindInt(1, nProductId);
    if (read.Step() != kSqlRow) return false;
    // The text is taken before the next Step, which moves the statement off this row.
    std::u16string text = read.ColumnType(0) == kSqlNull ? std::u16string() : read.ColumnText(0);
    // A second row or an engine failure both end here, and out keeps its former value, as on every
    // other false return.
    if (read.Step() != kSqlDone) return false;
    out = std::move(text);
    return true;
}

QProductTextWrite WriteProductText(QDatabasePool& pool, QDatabaseSlot& slot, std::uint32_t nProductId,
                                   std::u16string_view field, std::u16string_view text) {
    QProductTextWrite result;
    const std::u16string value(text);

    if (QSqlConnection* pProducts = WritableConnection(pool.GetProductDatabase(slot), u"商品データベース", result.error)) {
        const std::u16string table = ProductTableOf(slot);
        std::vector<std::int64_t> rows;
        if (!FindRows(*pProducts, table, nProductId, rows)) {
            result.error += EngineError(*pProducts, u"商品データベースを読めませんでした。") + u"\r\n";
        } else if (rows.size() == 1) {
            // The row is addressed by the rowid just found, so the update reaches exactly the row
            // that was counted.
            result.bProduct = RunBound(*pProducts,
                                       u"UPDATE " + QuoteSqlIdentifier(table) + u" SET " + QuoteSqlIdentifier(field) +
                                           u" = ?1 WHERE rowid = ?2",
                                       {value}, rows.front());
            if (!result.bProduct)
                result.error += EngineError(*pProducts, u"商品データベースへ書き込めませんでした。") + u"\r\n";
            else
                result.bMemory = WriteMemoryRow(slot.m_memoryTable, nProductId, field, text);
        }
    }

    if (QSqlConnection* pUser = WritableConnection(pool.GetUserDatabase(slot), u"ユーザー商品紹介データベース", result.error)) {
        const std::u16string table = UserTableOf(slot);
        std::vector<std::int64_t> rows;
        const std::u16string now = CurrentDateText();
        if (!FindRows(*pUser, table, nProductId, rows)) {
            result.error += EngineError(*pUser, u"ユーザー商品紹介データベースを読めませんでした。") + u"\r\n";
        } else if (rows.size() <= 1) {
            const std::u16string id = QuoteSqlIdentifier(kProductIdField);
            const std::u16string time = QuoteSqlIdentifier(kUpdateTimeField);
            const std::u16string column = QuoteSqlIdentifier(field);
            // Both statements take the text as ?1 and the time as ?2, so that RunBound's last
            // value can be either key: the product id for a new row, or the rowid of the one
            // found.
            result.bUser =
                rows.empty()
                    ? RunBound(*pUser,
                               u"INSERT INTO " + QuoteSqlIdentifier(table) + u" (" + column + u", " + time + u", " +
                                   id + u") VALUES (?1, ?2, ?3)",
                               {value, now}, nProductId)
                    : RunBound(*pUser,
                               u"UPDATE " + QuoteSqlIdentifier(table) + u" SET " + column + u" = ?1, " + time +
                                   u" = ?2 WHERE rowid = ?3",
                               {value, now}, rows.front());
            if (!result.bUser)
                result.error += EngineError(*pUser, u"ユーザー商品紹介データベースへ書き込めませんでした。") + u"\r\n";
        }
    }

    // bMemory needs no test of its own, since it is set only after bProduct became true.
    if (result.bProduct || result.bUser) NoteChange();
    // Each reason ends with a line break to part it from the next. Only the breaks at the very end
    // go, so two reasons still stand on two lines.
    while (!result.error.empty() && (result.error.back() == u'\n' || result.error.back() == u'\r'))
        result.error.pop_back();
    return result;
}

}  // namespace zelk
