#pragma once
// An owned list of databases in order of addition. Others keep a database's
// serial id and look it up here; deleting the set deletes (and so closes)
// every database in it.

#include "productdata/QDaoDatabase.h"

#include <memory>
#include <string_view>
#include <vector>

namespace zelk {

class QDaoDatabaseSet {
public:
    QDaoDatabaseSet() = default;
    virtual ~QDaoDatabaseSet();
    QDaoDatabaseSet(const QDaoDatabaseSet&) = delete;
    QDaoDatabaseSet& operator=(const QDaoDatabaseSet&) = delete;

    // Adds a database for an existing file or folder and returns its id; 0
    // (nothing added) when nothing of that name exists. Does not open it.
    int Open(std::u16string_view path);
    QDaoDatabase* FindById(int nId) const;
    // Index of the first database whose path equals the path when both are
    // lower-cased, -1 when none.
    int IndexOfPath(std::u16string_view path) const;
    QDaoDatabase* GetAt(int nIndex) const;
    int GetCount() const { return static_cast<int>(m_databases.size()); }
    void DeleteAll();

private:
    std::vector<std::unique_ptr<QDaoDatabase>> m_databases;
};

}  // namespace zelk
