#pragma once
// Applies one of the service's difference files to the product database:
// every record carries a product ID (field 1) and a change code (field 27:
// 1 add, 2 change, 3 delete). The file's name is recorded in
// "データファイル" in the same transaction as its changes, so a file is
// recorded only once it was applied, and never applied twice.
//
// Results: the number of records applied, or
//   -1 the file does not exist      -4 the database cannot be found
//   -2 the file cannot be opened    -5 the database cannot be opened or written
//   -3 the file is below 30 bytes   -6 the file's name is already recorded
// On every negative result the database is as it was.

#include <string>
#include <string_view>

namespace zelk {

class QDataSourceDb;
class QWorkspace;

inline constexpr int QDIFF_NO_FILE = -1;
inline constexpr int QDIFF_UNREADABLE_FILE = -2;
inline constexpr int QDIFF_SHORT_FILE = -3;
inline constexpr int QDIFF_NO_DATABASE = -4;
inline constexpr int QDIFF_DATABASE_FAILED = -5;
inline constexpr int QDIFF_ALREADY_APPLIED = -6;

int ApplyDifferenceCsv(const QDataSourceDb& definition, std::u16string_view csvPath, std::u16string_view databasePath,
                       std::u16string_view table, int nColumns);
// With the workspace's "ZELK" definition; -4 when there is none.
int ApplyDifferenceCsv(QWorkspace& workspace, std::u16string_view csvPath, std::u16string_view databasePath,
                       std::u16string_view table, const int* pColumns);

}  // namespace zelk
