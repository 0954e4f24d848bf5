// The read-only way into a CSV text file.

#include "productdata/QReadOnlyImport.h"

#include "model/util/FileUtil.h"
#include "model/util/Utf8File.h"
#include "productdata/QCsvReader.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QImportTable.h"

namespace zelk {

// The first record supplies the column names and so fixes the number of columns; each column is
// created as text, with no guessing from the values.
bool ImportCsvFile(std::u16string_view path, QSqlConnection& target, std::u16string& error) {
    std::string bytes;
    if (!ReadFileBytes(path, bytes)) {
        error = u"CSV ファイルを読めません（大きすぎるか、読み取りできません）。";
        return false;
    }
    std::u16string title;
    GetFileTitleFromPath(title, path);
    QCsvReader reader(bytes);
    std::vector<std::u16string> names;
    int rc = reader.Next(names);
    if (rc < 0) {
        error = reader.GetError();
        return false;
    }
    // An empty file has no first record, so one column with an empty name stands in and the table
    // is still created, without rows.
    if (rc == 0) names.push_back(u"");
    std::vector<std::uint16_t> types(names.size(), QDB_TEXT);
    return RunInTransaction(target, error, [&] {
        QImportTable out;
        if (!out.Create(target, title + u"#csv", names, types, error)) return false;
        std::vector<std::u16string> fields;
        std::vector<QVariant> row;
        while ((rc = reader.Next(fields)) == 1) {
            row.clear();
            for (const std::u16string& f : fields) row.push_back(QVariant::Text(f));
            if (!out.AddRow(row, error)) return false;
        }
        if (rc < 0) error = reader.GetError();
        // Only 0, the end of the text, counts as success; a malformed later record gives -1 and
        // fails the import although earlier rows were already added.
        return rc == 0;
    });
}

}  // namespace zelk
