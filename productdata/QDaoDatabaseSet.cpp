/*
 * Owns the databases and finds them by id, path or position with plain searches through the list.
 */
#include "productdata/QDaoDatabaseSet.h"

#include "model/util/FileUtil.h"
#include "model/util/StringUtil.h"

namespace zelk {

QDaoDatabaseSet::~QDaoDatabaseSet() { DeleteAll(); }

int QDaoDatabaseSet::Open(std::u16string_view path) {
    // A folder is accepted here, although QDaoDatabase::Open later refuses it.
    if (path.empty() || (!FileExists(path) && !FolderExists(path))) return 0;
    auto database = std::make_unique<QDaoDatabase>();
    database->SetPath(path);
    int nId = database->GetId();
    // Paths are not compared, so adding one twice makes two databases with different ids.
    m_databases.push_back(std::move(database));
    return nId;
}

QDaoDatabase* QDaoDatabaseSet::FindById(int nId) const {
    for (const auto& database : m_databases)
        if (database->GetId() == nId) return database.get();
    return nullptr;
}

int QDaoDatabaseSet::IndexOfPath(std::u16string_view path) const {
    for (std::size_t i = 0; i < m_databases.size(); ++i)
        if (EqualsNoCaseAscii(m_databases[i]->GetPath(), path)) return static_cast<int>(i);
    return -1;
}

// The pointer stays the set's own and is dead after DeleteAll.
QDaoDatabase* QDaoDatabaseSet::GetAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return nullptr;
    return m_databases[static_cast<std::size_t>(nIndex)].get();
}

void QDaoDatabaseSet::DeleteAll() { m_databases.clear(); }

}  // namespace zelk
