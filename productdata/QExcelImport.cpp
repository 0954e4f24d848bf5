// The read-only way into an Excel (BIFF) workbook, through freexl.

#include "productdata/QReadOnlyImport.h"

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QImportTable.h"

#include <freexl.h>

#include <cstdio>
#include <vector>

namespace zelk {

namespace {

// Closes the workbook on each way out of ImportExcelFile, early error returns included. A null
// handle is left alone.
struct Workbook {
    const void* m_pHandle = nullptr;
    ~Workbook() {
        if (m_pHandle) freexl_close(m_pHandle);
    }
};

// Turns a cell into a variant whose type later decides the column's type. Cell types without a
// case of their own become null, and a missing text pointer counts as an empty text.
QVariant CellValue(const FreeXL_CellValue& cell) {
    switch (cell.type) {
        case FREEXL_CELL_INT: return QVariant::Int(cell.value.int_value);
        case FREEXL_CELL_DOUBLE: return QVariant::Double(QVT_R8, cell.value.double_value);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return QVariant::Text(Utf8ToWide(cell.value.text_value ? cell.value.text_value : ""));
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME: {
            std::u16string text = Utf8ToWide(cell.value.text_value ? cell.value.text_value : "");
            std::u16string date;
            // A date that ParseDateText does not accept is kept as text instead of being lost,
            // which in turn makes its whole column text.
            return ParseDateText(text, date) ? QVariant::Date(date) : QVariant::Text(text);
        }
        case FREEXL_CELL_TIME: return QVariant::Text(Utf8ToWide(cell.value.text_value ? cell.value.text_value : ""));
        default: return QVariant::Null();
    }
}

// A column of whole numbers only is a long field, of numbers a double
// field, of dates a date field; any mixture is text.
std::uint16_t MergeColumnType(std::uint16_t nType, const QVariant& v) {
    // Empty cells have no say in the type, and 0 means that no value was seen yet. A column with
    // 1, an empty cell and 2.5 goes from long to double; a later "abc" makes it text, and no
    // further value changes that.
    if (v.IsNull()) return nType;
    std::uint16_t t = v.m_vt == QVT_I4 ? QDB_LONG : v.m_vt == QVT_R8 ? QDB_DOUBLE : v.m_vt == QVT_DATE ? QDB_DATE : QDB_TEXT;
    if (nType == 0 || nType == t) return t;
    if ((nType == QDB_LONG && t == QDB_DOUBLE) || (nType == QDB_DOUBLE && t == QDB_LONG)) return QDB_DOUBLE;
    return QDB_TEXT;
}

// Only text columns need converting, because a mixed column may still hold numbers or dates. Nulls
// stay null, and a whole number in a double column passes through unchanged.
QVariant AsColumnType(const QVariant& v, std::uint16_t nType) {
    if (v.IsNull() || nType != QDB_TEXT) return v;
    std::u16string text;
    VariantToText(v, text);
    return QVariant::Text(text);
}

// Reads from the worksheet that is active in the handle, so ImportSheet must have selected it
// first. The row buffer is reused between calls and is only partly filled after a failure.
bool ReadRow(const void* pHandle, unsigned int nRow, unsigned short nColumns, std::vector<QVariant>& row,
             std::u16string& error) {
    row.resize(nColumns);
    for (unsigned short c = 0; c < nColumns; ++c) {
        FreeXL_CellValue cell;
        if (freexl_get_cell_value(pHandle, nRow, c, &cell) != FREEXL_OK) {
            error = u"Excel ファイルのセルを読めません。ファイルが壊れている可能性があります。";
            return false;
        }
        row[c] = CellValue(cell);
    }
    return true;
}

bool ImportSheet(const void* pHandle, unsigned short nSheet, QSqlConnection& target, std::u16string& error) {
    const char* pName = nullptr;
    unsigned int nRows = 0;
    unsigned short nColumns = 0;
    // The order counts: the dimensions and all later cell reads refer to the worksheet selected
    // just before.
    if (freexl_get_worksheet_name(pHandle, nSheet, &pName) != FREEXL_OK ||
        freexl_select_active_worksheet(pHandle, nSheet) != FREEXL_OK ||
        freexl_worksheet_dimensions(pHandle, &nRows, &nColumns) != FREEXL_OK) {
        error = u"Excel ファイルのワークシートを読めません。";
        return false;
    }
    // A sheet named Sheet1 becomes the table "Sheet1$".
    std::u16string table = Utf8ToWide(pName ? pName : "") + u"$";
    if (nRows == 0 || nColumns == 0) return true;  // an empty sheet has no fields to offer
    // The first row names the fields; one pass over the rest finds their
    // types, a second copies the rows, so the sheet is never held twice.
    std::vector<QVariant> row;
    if (!ReadRow(pHandle, 0, nColumns, row, error)) return false;
    std::vector<std::u16string> names;
    for (const QVariant& v : row) {
        std::u16string name;
        VariantToText(v, name);
        names.push_back(name);
    }
    std::vector<std::uint16_t> types(nColumns, 0);
    // Starts at 1 because row 0 holds the names. A sheet with nothing but that row skips both
    // loops and gives a table without rows.
    for (unsigned int r = 1; r < nRows; ++r) {
        if (!ReadRow(pHandle, r, nColumns, row, error)) return false;
        for (std::size_t c = 0; c < nColumns; ++c) types[c] = MergeColumnType(types[c], row[c]);
    }
    // A type still 0 here belongs to a column without a single value; it becomes text, since
    // Create needs a type for each column.
    for (std::uint16_t& t : types)
        if (t == 0) t = QDB_TEXT;
    QImportTable out;
    if (!out.Create(target, table, names, types, error)) return false;
    for (unsigned int r = 1; r < nRows; ++r) {
        if (!ReadRow(pHandle, r, nColumns, row, error)) return false;
        // The types are final only after the first pass, so values are fitted to them here and not
        // while they are being found.
        for (std::size_t c = 0; c < nColumns; ++c) row[c] = AsColumnType(row[c], types[c]);
        if (!out.AddRow(row, error)) return false;
    }
    return true;
}

}  // namespace

bool ImportExcelFile(std::u16string_view path, QSqlConnection& target, std::u16string& error) {
    std::string file = ToFsPath(path).string();
    Workbook book;
    if (freexl_open(file.c_str(), &book.m_pHandle) != FREEXL_OK) {
        // Set back to null so that the destructor does not close a workbook that never opened.
        book.m_pHandle = nullptr;
        error = u"Excel ファイル（.xls）として読めません。ファイルが壊れているか、形式が違います。";
        return false;
    }
    unsigned int nPassword = 0, nSheets = 0;
    // Tested before any sheet is read, so that a protected workbook ends with its own message and
    // leaves the target untouched.
    if (freexl_get_info(book.m_pHandle, FREEXL_BIFF_PASSWORD, &nPassword) == FREEXL_OK && nPassword == FREEXL_BIFF_OBFUSCATED) {
        error = u"パスワードで保護された Excel ファイルは読めません。";
        return false;
    }
    if (freexl_get_info(book.m_pHandle, FREEXL_BIFF_SHEET_COUNT, &nSheets) != FREEXL_OK) {
        error = u"Excel ファイルのワークシートを読めません。";
        return false;
    }
    // All sheets share one transaction call, and the first sheet that fails ends the loop with
    // false as its result. The book outlives the call, so its handle stays valid throughout.
    return RunInTransaction(target, error, [&] {
        // The bound keeps the index at 65534 or below, so the cast to unsigned short loses
        // nothing.
        for (unsigned int s = 0; s < nSheets && s < 0xFFFF; ++s)
            if (!ImportSheet(book.m_pHandle, static_cast<unsigned short>(s), target, error)) return false;
        return true;
    });
}

}  // namespace zelk
