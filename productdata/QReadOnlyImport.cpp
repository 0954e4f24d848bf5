/*
 * Recognises database files by their first bytes and provides the shared steps for copying foreign
 * tables into an SQLite connection. An importer is passed to RunInTransaction as a callback; for
 * each table it calls Create once, which makes the table and prepares the insert, and then AddRow
 * for each record. Errors come back as texts through the error argument.
 */
#include "productdata/QReadOnlyImport.h"

#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/PathForm.h"
#include "productdata/QDaoError.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QImportTable.h"

#include <cstring>
#include <fstream>

namespace zelk {

namespace {

// True for any file that opens, even an empty one; bytes then holds what was there, at most 32, so
// callers check the length themselves.
bool ReadHeader(std::u16string_view path, std::string& bytes) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    if (!in) return false;
    char buffer[32];
    in.read(buffer, sizeof buffer);
    bytes.assign(buffer, static_cast<std::size_t>(in.gcount()));
    return true;
}

}  // namespace

bool HasAccessHeader(std::u16string_view path) {
    std::string bytes;
    // The signature is 15 characters long and starts at offset 4, hence at least 19 bytes.
    if (!ReadHeader(path, bytes) || bytes.size() < 19) return false;
    return bytes.compare(4, 15, "Standard Jet DB") == 0 || bytes.compare(4, 15, "Standard ACE DB") == 0;
}

bool HasSqliteHeader(std::u16string_view path) {
    std::string bytes;
    if (!ReadHeader(path, bytes) || bytes.size() < 16) return false;
    // The 16 bytes include the zero after the 3, so memcmp is used with an explicit length.
    return std::memcmp(bytes.data(), "SQLite format 3\0", 16) == 0;
}

// Keeps the order and count of the names. "a", "A" and a blank become "a", "A_2" and "F3": SQLite
// compares column names without regard to ASCII case, and a blank name takes its place counted
// from 1.
std::vector<std::u16string> MakeUniqueNames(const std::vector<std::u16string>& names) {
    std::vector<std::u16string> out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::u16string base = names[i];
        if (base.find_first_not_of(u" \t") == std::u16string::npos) base = u"F" + Utf8ToWide(std::to_string(i + 1));
        std::u16string name = base;
        for (int n = 2;; ++n) {
            bool bTaken = false;
            // Compares with names already given out, not the input, so "a", "a", "a_2" become "a",
            // "a_2", "a_2_2".
            for (const std::u16string& earlier : out)
                if (EqualsNoCaseAscii(earlier, name)) bTaken = true;
            if (!bTaken) break;
            name = base + u"_" + Utf8ToWide(std::to_string(n));
        }
        out.push_back(name);
    }
    return out;
}

bool QImportTable::Create(QSqlConnection& connection, std::u16string_view table,
                          const std::vector<std::u16string>& names, const std::vector<std::uint16_t>& types,
                          std::u16string& error) {
    // Kept for AddRow's error texts, so the connection must outlive this object.
    m_pConnection = &connection;
    m_nColumns = names.size();
    if (names.empty()) {
        error = u"テーブル「" + std::u16string(table) + u"」にはフィールドがありません。";
        return false;
    }
    std::vector<std::u16string> unique = MakeUniqueNames(names);
    std::u16string create = u"CREATE TABLE " + QuoteSqlIdentifier(table) + u" (";
    std::u16string insert = u"INSERT INTO " + QuoteSqlIdentifier(table) + u" VALUES (";
    // types is read by the same index and needs at least as many entries as names.
    for (std::size_t i = 0; i < unique.size(); ++i) {
        if (i) create += u", ", insert += u", ";
        create += QuoteSqlIdentifier(unique[i]) + u" " + std::u16string(DeclaredTypeOf(types[i]));
        insert += u"?";
    }
    if (!connection.Execute(create + u")") || !connection.Prepare(insert + u")", m_insert)) {
        error = DescribeSqlError(connection, {});
        return false;
    }
    return true;
}

// Binds one record to the insert prepared by Create, which must have succeeded. Values beyond the
// table's columns are ignored.
bool QImportTable::AddRow(const std::vector<QVariant>& values, std::u16string& error) {
    m_insert.Reset();
    for (std::size_t i = 0; i < m_nColumns && i < values.size(); ++i) {
        const QVariant& v = values[i];
        // SQLite numbers its placeholders from 1.
        int n = static_cast<int>(i) + 1;
        switch (v.m_vt) {
            case QVT_EMPTY:
            case QVT_NULL: break;
            case QVT_R4:
            case QVT_R8: m_insert.BindDouble(n, v.m_dValue); break;
            case QVT_ARRAY_UI1: m_insert.BindBlob(n, v.m_bytes.data(), v.m_bytes.size()); break;
            case QVT_BSTR:
            case QVT_DATE:
            // Dates and decimals travel in their text form, so a decimal is not rounded to a
            // double.
            case QVT_DECIMAL: m_insert.BindText(n, v.m_strValue); break;
            default: m_insert.BindInt(n, v.m_nValue); break;
        }
    }
    if (m_insert.Step() != kSqlDone) {
        m_pConnection->NoteEngineError();
        error = DescribeSqlError(*m_pConnection, {});
        m_insert.Reset();
        return false;
    }
    return true;
}

// The callback fills error itself when it fails; the rollback then takes back its tables and rows
// together and leaves that text alone.
bool RunInTransaction(QSqlConnection& connection, std::u16string& error, const std::function<bool()>& import) {
    if (!connection.Execute(u"BEGIN")) {
        error = DescribeSqlError(connection, {});
        return false;
    }
    if (!import()) {
        connection.Execute(u"ROLLBACK");
        return false;
    }
    if (!connection.Execute(u"COMMIT")) {
        error = DescribeSqlError(connection, {});
        return false;
    }
    return true;
}

}  // namespace zelk
