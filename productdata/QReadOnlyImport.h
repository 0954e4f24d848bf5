#pragma once
// The read-only ways into files the program does not write: a genuine
// Access database (libmdb), an Excel workbook (freexl) and a CSV text. Each
// copies the file's tables into an empty database in memory, so that record
// sets read them like any other database. Failures return false with a
// Japanese text.

#include <string>
#include <string_view>

namespace zelk {

class QSqlConnection;

// The first bytes of a genuine Access (Jet or ACE) file.
bool HasAccessHeader(std::u16string_view path);
// The first bytes of an SQLite file.
bool HasSqliteHeader(std::u16string_view path);

// Every user table of the Access file, with its rows.
bool ImportAccessFile(std::u16string_view path, QSqlConnection& target, std::u16string& error);
// Every worksheet as the table "<sheet name>$"; the first row names the
// columns.
bool ImportExcelFile(std::u16string_view path, QSqlConnection& target, std::u16string& error);
// The file as the table "<file title>#csv" (so "a.csv" gives "a#csv"); the
// first record names the columns and every value is a text.
bool ImportCsvFile(std::u16string_view path, QSqlConnection& target, std::u16string& error);

}  // namespace zelk
