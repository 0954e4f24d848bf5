#pragma once
// Merges the user's own product texts (table "商品紹介") from another
// database file into the product data source's user database: every source
// record is matched by "商品ID" to a target record, which is appended when
// missing, and the source's fields after the first are copied by name. The
// merge is one transaction: committed when every record was copied whole,
// rolled back otherwise, so a failure leaves the target as it was.
//
// The source may be one of the program's SQLite databases or, read-only, a
// genuine Access file. Every source field name must name a field of the
// target table; this is checked before anything is written, so a source
// cannot choose what the statements touch. Nothing here shows a window: the
// result and its Japanese message are the caller's to show.

#include <string>
#include <string_view>

namespace zelk {

class QDatabasePool;
class QWorkspace;

enum class QUserImportResult {
    Done,        // committed
    NotOpened,   // a file or its table could not be opened; nothing changed, nothing to tell
    Refused,     // the source was refused before any write; message says why
    RolledBack,  // a record could not be copied; every change was undone; message says why
};

// The data source whose user database receives the import.
inline constexpr char16_t kUserImportSourcePrefix[] = u"ZELK";

// Imports from sourcePath into targetPath. A missing target is first made
// as a copy of templatePath (no copy is made when that is empty or missing,
// and the import then does not open). The source must not be the target
// file itself.
QUserImportResult ImportUserData(std::u16string_view sourcePath, std::u16string_view targetPath,
                                 std::u16string_view templatePath, std::u16string& message);

// The command's whole course on the workspace: releases every database of
// the pool (so that no file is held open), refuses a source that is any
// data source's own product or user database, imports into the user
// database of the "ZELK" data source and sets the pool up again, whatever
// the outcome.
QUserImportResult ImportUserDataIntoWorkspace(QWorkspace& workspace, QDatabasePool& pool,
                                              std::u16string_view sourcePath, std::u16string& message);

}  // namespace zelk
