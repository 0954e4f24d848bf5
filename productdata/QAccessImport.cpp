// The read-only way into a genuine Access file, through libmdb.

#include "productdata/QReadOnlyImport.h"

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QImportTable.h"

#include <glib.h>
#include <mdbtools.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace zelk {

namespace {

// Types without a case of their own, text among them, become QDB_TEXT, which matches the default
// branch of ValueOfMdb.
std::uint16_t FieldTypeOfMdb(int nType) {
    switch (nType) {
        case MDB_BOOL: return QDB_BOOLEAN;
        case MDB_BYTE: return QDB_BYTE;
        case MDB_INT: return QDB_INTEGER;
        case MDB_LONGINT: return QDB_LONG;
        case MDB_MONEY: return QDB_CURRENCY;
        case MDB_FLOAT: return QDB_SINGLE;
        case MDB_DOUBLE: return QDB_DOUBLE;
        case MDB_DATETIME: return QDB_DATE;
        case MDB_OLE: return QDB_LONGBINARY;
        case MDB_MEMO: return QDB_MEMO;
        case MDB_REPID: return QDB_GUID;
        case MDB_NUMERIC: return QDB_DECIMAL;
        default: return QDB_TEXT;
    }
}

// Lets unique_ptr close the libmdb handle on every return path of the import.
struct MdbCloser {
    void operator()(MdbHandle* p) const { mdb_close(p); }
};

struct TableCloser {
    void operator()(MdbTableDef* p) const { mdb_free_tabledef(p); }
};

// Turns one column of the row just fetched into a value. pText and nLength are the buffer and
// length bound in ImportTable; large objects and dates are instead read through pMdb at the
// column's current place, so the call must come before the next fetch.
QVariant ValueOfMdb(MdbHandle* pMdb, MdbColumn* pColumn, const char* pText, int nLength) {
    std::string_view text(pText, static_cast<std::size_t>(nLength > 0 ? nLength : 0));
    switch (pColumn->col_type) {
        // A yes/no column never gives null: every text other than "1" counts as 0.
        case MDB_BOOL: return QVariant::Typed(QVT_BOOL, text == "1" ? 1 : 0);
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
            if (text.empty()) return QVariant::Null();
            // The view carries no terminator of its own, so a string copy ends the digits where
            // strtoll must stop.
            return QVariant::Typed(QVT_I4, std::strtoll(std::string(text).c_str(), nullptr, 10));
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_MONEY:
            if (text.empty()) return QVariant::Null();
            // Money takes the same way as the floating types: "12.5000" becomes the double 12.5.
            return QVariant::Double(QVT_R8, std::strtod(std::string(text).c_str(), nullptr));
        case MDB_OLE: {
            std::size_t nSize = 0;
            // libmdb returns the whole object in memory from malloc, which is copied into the
            // value and then freed here.
            void* pData = mdb_ole_read_full(pMdb, pColumn, &nSize);
            if (!pData) return QVariant::Null();
            const auto* p = static_cast<const std::uint8_t*>(pData);
            QVariant v = QVariant::Bytes(std::vector<std::uint8_t>(p, p + nSize));
            std::free(pData);
            return v;
        }
        case MDB_DATETIME: {
            // The stored day number, not libmdb's text, which fails far
            // from the present.
            std::u16string date;
            // A day number is a double of 8 bytes; another length, or a day that OleDateToText
            // refuses, gives null.
            if (pColumn->cur_value_len != 8 || !OleDateToText(mdb_pg_get_double(pMdb, pColumn->cur_value_start), date))
                return QVariant::Null();
            return QVariant::Date(date);
        }
        default:
            // An empty text and a missing one both arrive with length 0, and both become null.
            if (nLength <= 0) return QVariant::Null();
            return QVariant::Text(Utf8ToWide(text));
    }
}

// Copies one table: definition and columns first, then the bindings, then the new table in the
// target, then the rows. On failure it returns false with the rows added so far still in the
// target, so it relies on the transaction around it.
bool ImportTable(MdbHandle* pMdb, MdbCatalogEntry* pEntry, QSqlConnection& target, std::u16string& error) {
    std::unique_ptr<MdbTableDef, TableCloser> table(mdb_read_table(pEntry));
    if (!table) {
        error = u"Access データベースのテーブル「" + Utf8ToWide(pEntry->object_name) + u"」を読めません。";
        return false;
    }
    if (!mdb_read_columns(table.get())) {
        error = u"Access データベースのテーブル「" + Utf8ToWide(pEntry->object_name) + u"」のフィールドを読めません。";
        return false;
    }
    mdb_rewind_table(table.get());
    const unsigned nColumns = table->num_cols;
    std::vector<std::u16string> names;
    std::vector<std::uint16_t> types;
    // libmdb keeps the addresses of these buffers and lengths and writes to them on each fetch, so
    // both vectors get their full size before binding and never grow afterwards.
    std::vector<std::vector<char>> buffers(nColumns, std::vector<char>(MDB_BIND_SIZE + 1));
    std::vector<int> lengths(nColumns);
    std::vector<MdbColumn*> columns;
    for (unsigned i = 0; i < nColumns; ++i) {
        auto* pColumn = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        columns.push_back(pColumn);
        names.push_back(Utf8ToWide(pColumn->name));
        types.push_back(FieldTypeOfMdb(pColumn->col_type));
        // libmdb counts bound columns from 1, while the vectors count from 0.
        mdb_bind_column(table.get(), static_cast<int>(i) + 1, buffers[i].data(), &lengths[i]);
    }
    QImportTable out;
    if (!out.Create(target, Utf8ToWide(pEntry->object_name), names, types, error)) return false;
    std::vector<QVariant> row(nColumns);
    while (mdb_fetch_row(table.get())) {
        for (unsigned i = 0; i < nColumns; ++i) row[i] = ValueOfMdb(pMdb, columns[i], buffers[i].data(), lengths[i]);
        if (!out.AddRow(row, error)) return false;
    }
    return true;
}

}  // namespace

bool ImportAccessFile(std::u16string_view path, QSqlConnection& target, std::u16string& error) {
    // Text of the older file format is in the Japanese code page. The
    // environment is shared by all threads: it is set once, and every open
    // waits for that.
    static std::once_flag s_charset;
    // The last argument 0 keeps a value that the environment already has.
    std::call_once(s_charset, [] { setenv("MDB_JET3_CHARSET", "CP932", 0); });
    std::string file = ToFsPath(path).string();
    std::unique_ptr<MdbHandle, MdbCloser> mdb(mdb_open(file.c_str(), MDB_NOFLAGS));
    if (!mdb) {
        error = u"Access データベースを開けません。ファイルが壊れている可能性があります。";
        return false;
    }
    if (!mdb_read_catalog(mdb.get(), MDB_TABLE)) {
        error = u"Access データベースのテーブル一覧を読めません。ファイルが壊れている可能性があります。";
        return false;
    }
    // All tables share one RunInTransaction call; the first that fails ends the loop with its
    // message in error.
    return RunInTransaction(target, error, [&] {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto* pEntry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
            // The catalog also lists system tables, which are passed over.
            if (pEntry->object_type != MDB_TABLE || !mdb_is_user_table(pEntry)) continue;
            if (!ImportTable(mdb.get(), pEntry, target, error)) return false;
        }
        return true;
    });
}

}  // namespace zelk
