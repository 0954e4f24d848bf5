#pragma once
// The product databases of every registered data source, held open for the
// whole run. Slot i belongs to data source i of the workspace's list (at
// most 10 slots): the source's product database with an editable record set
// over its product table, the in-memory copy of that table (loaded by the
// first data-set run over the source, emptied by every set-up), and the
// user's product-introduction database with an editable record set over its
// table.
//
// Set-up never stops at a failure. A database file that does not exist
// leaves its part of the slot without a record set and without a message
// (the start-up asks the user to prepare the data files anyway); a file that
// exists but cannot be opened, or whose table does not open, is told to the
// user once per set-up, all such failures in one message. Each part keeps
// why it has no open record set in its error text.
//
// A database already open in the pool is not opened again, so a second
// set-up keeps the slots' record sets as they are and only empties the
// in-memory tables. After a database file was replaced, ReleaseDatabases
// followed by OpenDataSources reads the new file.
//
// The pool belongs to the user-interface thread.

#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QMemoryTable.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QDataSource;
class QDataSourceList;
class QWorkspace;

inline constexpr int kMaxDatabaseSlots = 10;

class QDatabaseSlot {
public:
    QDatabaseSlot() = default;
    virtual ~QDatabaseSlot() = default;
    QDatabaseSlot(const QDatabaseSlot&) = delete;
    QDatabaseSlot& operator=(const QDatabaseSlot&) = delete;

    int m_nProductDatabaseId = 0;  // serial id in the pool's set; 0 when none
    QDaoRecordset m_productRecordset;
    QMemoryTable m_memoryTable;
    int m_nUserDatabaseId = 0;
    QDaoRecordset m_userRecordset;
    QDataSource* m_pDataSource = nullptr;  // not owned
    // Why the last set-up left the part without an open record set; empty
    // when it opened.
    std::u16string m_strProductError;
    std::u16string m_strUserError;
};

class QDatabasePool {
public:
    QDatabasePool() = default;
    virtual ~QDatabasePool();
    QDatabasePool(const QDatabasePool&) = delete;
    QDatabasePool& operator=(const QDatabasePool&) = delete;

    // Binds the pool to the workspace's data sources and sets up a slot for
    // each of the first 10 (the paths are the workspace's data folders).
    void OpenDataSources(QWorkspace& workspace);
    // Closes every slot's record sets and empties its in-memory table; the
    // databases stay open.
    void CloseAll();
    // Detaches every slot from its databases, then closes and deletes every
    // database of the set, so that no file is held open and the next set-up
    // opens each one afresh.
    void ReleaseDatabases();

    // Null for an index outside 0 to 9.
    QDatabaseSlot* GetSlot(int nIndex);
    const QDatabaseSlot* GetSlot(int nIndex) const;
    // The slot of the data source whose prefix is exactly that code; null
    // when the pool is not bound yet, no source has it, or its index is 10
    // or more.
    QDatabaseSlot* FindSlot(std::u16string_view sourceCode);
    // The slot's open product or user database, null when it has none.
    QDaoDatabase* GetProductDatabase(const QDatabaseSlot& slot) const;
    QDaoDatabase* GetUserDatabase(const QDatabaseSlot& slot) const;

    QDaoDatabaseSet& GetDatabaseSet() { return m_databases; }
    const QDataSourceList* GetDataSources() const { return m_pDataSources; }

private:
    // Sets up one part of a slot; false with the text in error when a file
    // that exists could not be opened (the failures the user is told).
    bool OpenPart(const std::u16string& path, int& nDatabaseId, QDaoRecordset& recordset,
                  const std::vector<std::u16string>& fieldNames, const std::u16string& table,
                  std::u16string& error);
    // A part whose database is gone from the set or closed holds nothing.
    void DropStalePart(int& nDatabaseId, QDaoRecordset& recordset);

    QDaoDatabaseSet m_databases;
    const QDataSourceList* m_pDataSources = nullptr;  // not owned
    std::array<QDatabaseSlot, kMaxDatabaseSlots> m_slots;
};

// The names from nStart on, each quoted as an SQL identifier, joined with
// ","; empty when there are none.
std::u16string JoinFieldNames(const std::vector<std::u16string>& names, int nStart);

}  // namespace zelk
