/*
 * Opens, for up to ten data sources, a product database and a user database, each with an editable
 * record set over one table. OpenDataSources hands each part to OpenPart, which leaves its reason
 * in the slot's error text and returns false only for failures that are told to the user; these
 * are gathered into one message. Slots refer to databases by their id in the shared set, so a
 * database that is gone shows up as a failed lookup. ReleaseDatabases has to run before a database
 * file is replaced, because OpenPart leaves an open database as it is.
 */
#include "productdata/QDatabasePool.h"

#include "model/QDataSource.h"
#include "model/QDataSourceList.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/QNotifier.h"
#include "platform/QSqlConnection.h"

namespace zelk {

namespace {

constexpr char16_t kPoolFailureHeading[] =
    u"次のデータベースを開けませんでした。これらのデータを使うデータセットは商品を選びません。\r\n"
    u"「Zelmart」メニューの「データアップデート」でデータファイルを用意し直してください。";

std::u16string MissingFileText(const std::u16string& path) {
    return u"データベースファイル「" + path + u"」がありません。";
}

std::u16string OpenFailureText(const std::u16string& path, const std::u16string& reason) {
    std::u16string text = u"データベース「" + path + u"」を開けませんでした。";
    if (!reason.empty()) text += u"\r\n" + reason;
    return text;
}

std::u16string TableFailureText(const std::u16string& path, const std::u16string& table,
                                const std::u16string& reason) {
    std::u16string text = u"データベース「" + path + u"」のテーブル「" + table + u"」を開けませんでした。";
    if (!reason.empty()) text += u"\r\n" + reason;
    return text;
}

}  // namespace

// The slots are destroyed before the set, so every record set goes before
// the database it reads.
QDatabasePool::~QDatabasePool() { CloseAll(); }

void QDatabasePool::OpenDataSources(QWorkspace& workspace) {
    m_pDataSources = &workspace.m_dataSources;
    const int nSources = m_pDataSources->GetSize();
    std::u16string failures;
    // Each text starts with a blank line, which sets it off from the heading and from the failure
    // before it.
    auto note = [&failures](const std::u16string& text) {
        failures += u"\r\n\r\n";
        failures += text;
    };
    for (int i = 0; i < nSources && i < kMaxDatabaseSlots; ++i) {
        QDatabaseSlot& slot = m_slots[static_cast<std::size_t>(i)];
        // Emptied even when the databases stay open, so that rows loaded before this set-up are
        // not used after it.
        slot.m_memoryTable.Clear();
        slot.m_pDataSource = m_pDataSources->GetAt(i);
        if (!slot.m_pDataSource) continue;
        const QDataSourceDb& db = slot.m_pDataSource->m_db;
        // A failure here does not skip the user part below, so one source can add two texts to the
        // message.
        if (!OpenPart(workspace.GetProductDataPath(i), slot.m_nProductDatabaseId, slot.m_productRecordset,
                      db.m_fieldNames, db.m_strProductTable, slot.m_strProductError))
            note(slot.m_strProductError);
        if (!OpenPart(workspace.GetUserDataPath(i), slot.m_nUserDatabaseId, slot.m_userRecordset,
                      db.m_userFieldNames, db.m_strUserTable, slot.m_strUserError))
            note(slot.m_strUserError);
    }
    if (!failures.empty()) NotifyUser(kPoolFailureHeading + failures, QMB_OK | QMB_ICONWARNING);
}

// Clears the id and the record set together, so that OpenPart never finds a record set still tied
// to a database that is closed or gone.
void QDatabasePool::DropStalePart(int& nDatabaseId, QDaoRecordset& recordset) {
    if (nDatabaseId == 0) return;
    const QDaoDatabase* pDatabase = m_databases.FindById(nDatabaseId);
    if (pDatabase && pDatabase->IsOpen()) return;
    recordset.Reset();
    nDatabaseId = 0;
}

bool QDatabasePool::OpenPart(const std::u16string& path, int& nDatabaseId, QDaoRecordset& recordset,
                             const std::vector<std::u16string>& fieldNames, const std::u16string& table,
                             std::u16string& error) {
    DropStalePart(nDatabaseId, recordset);
    // A folder at the path passes this test too, so a failure to open it is told to the user,
    // unlike a missing file.
    if (path.empty() || (!FileExists(path) && !FolderExists(path))) {
        // Without its file a part keeps nothing of an earlier set-up.
        recordset.Reset();
        nDatabaseId = 0;
        error = MissingFileText(path);
        // True although nothing was opened: false is kept for failures that go into the message.
        return true;
    }
    QDaoDatabase* pDatabase = nullptr;
    // Looked up by path first, so a file the set already holds gets no second entry.
    const int nIndex = m_databases.IndexOfPath(path);
    if (nIndex >= 0)
        pDatabase = m_databases.GetAt(nIndex);
    else
        pDatabase = m_databases.FindById(m_databases.Open(path));
    // An open database is already some part's (this one's after an earlier
    // set-up, or an earlier source's that names the same file).
    if (!pDatabase || pDatabase->IsOpen()) return true;

    // Cleared only once this part opens the database itself; the return above leaves the text of
    // an earlier set-up standing.
    error.clear();
    if (!pDatabase->Open(false)) {
        error = OpenFailureText(path, pDatabase->GetLastError());
        return false;
    }
    // Stored before the table is tried, so GetProductDatabase and GetUserDatabase find the
    // database even when its record set did not open.
    nDatabaseId = pDatabase->GetId();
    recordset.Attach(pDatabase);
    // The first field name is left out: for the names A, B and C the statement selects B and C.
    const std::u16string sql =
        u"SELECT " + JoinFieldNames(fieldNames, 1) + u" FROM " + QuoteSqlIdentifier(table) + u";";
    if (OpenRecordsetForEdit(recordset, sql, true) < 0) {
        error = TableFailureText(path, table, recordset.GetLastError());
        return false;
    }
    return true;
}

// The ids stay, and OpenPart returns early for a database that is open, so a following
// OpenDataSources does not reopen these record sets unless ReleaseDatabases ran in between.
void QDatabasePool::CloseAll() {
    for (QDatabaseSlot& slot : m_slots) {
        if (slot.m_productRecordset.IsOpen()) slot.m_productRecordset.CloseRecordset();
        slot.m_memoryTable.Clear();
        if (slot.m_userRecordset.IsOpen()) slot.m_userRecordset.CloseRecordset();
    }
}

// The record sets must let go before DeleteAll destroys the databases they are attached to. The
// zeroed ids make the next set-up treat each part as new, while the source pointers stay, so
// FindSlot keeps working.
void QDatabasePool::ReleaseDatabases() {
    for (QDatabaseSlot& slot : m_slots) {
        slot.m_productRecordset.Reset();
        slot.m_userRecordset.Reset();
        slot.m_memoryTable.Clear();
        slot.m_nProductDatabaseId = 0;
        slot.m_nUserDatabaseId = 0;
    }
    m_databases.DeleteAll();
}

QDatabaseSlot* QDatabasePool::GetSlot(int nIndex) {
    if (nIndex < 0 || nIndex >= kMaxDatabaseSlots) return nullptr;
    return &m_slots[static_cast<std::size_t>(nIndex)];
}

const QDatabaseSlot* QDatabasePool::GetSlot(int nIndex) const {
    return const_cast<QDatabasePool*>(this)->GetSlot(nIndex);
}

QDatabaseSlot* QDatabasePool::FindSlot(std::u16string_view sourceCode) {
    if (!m_pDataSources) return nullptr;
    // The list may be longer than the slot array; GetSlot's range test turns such an index into
    // null.
    return GetSlot(m_pDataSources->IndexOf(sourceCode));
}

QDaoDatabase* QDatabasePool::GetProductDatabase(const QDatabaseSlot& slot) const {
    // Looked up on each call instead of kept as a pointer, so a closed or deleted database gives
    // null.
    QDaoDatabase* pDatabase = m_databases.FindById(slot.m_nProductDatabaseId);
    return pDatabase && pDatabase->IsOpen() ? pDatabase : nullptr;
}

QDaoDatabase* QDatabasePool::GetUserDatabase(const QDatabaseSlot& slot) const {
    QDaoDatabase* pDatabase = m_databases.FindById(slot.m_nUserDatabaseId);
    return pDatabase && pDatabase->IsOpen() ? pDatabase : nullptr;
}

std::u16string JoinFieldNames(const std::vector<std::u16string>& names, int nStart) {
    std::u16string joined;
    // A negative start counts as 0, and a start past the last name gives an empty text.
    for (std::size_t i = nStart > 0 ? static_cast<std::size_t>(nStart) : 0; i < names.size(); ++i) {
        if (!joined.empty()) joined += u',';
        joined += QuoteSqlIdentifier(names[i]);
    }
    return joined;
}

}  // namespace zelk
