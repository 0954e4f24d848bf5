#pragma once
// The workspace's ordered list of data sources, filled once at start-up in
// the order of "sitova.ini". A definition that fails to load never enters
// the list, so the next one takes its place: an entry's index is also its
// database slot and the index of the workspace's data-folder paths.
//
// The list is searched by the prefix that each definition file itself gives
// ("プリフィックス" of section "データベース"), exactly and case-sensitively.

#include <memory>
#include <string_view>
#include <vector>

#include "model/QDataSource.h"

namespace zelk {

class QDataSourceList {
public:
    QDataSourceList() = default;
    ~QDataSourceList();
    QDataSourceList(const QDataSourceList&) = delete;
    QDataSourceList& operator=(const QDataSourceList&) = delete;

    // Creates a data source and loads its definition; on success appends it
    // and returns true, otherwise drops it and returns false.
    bool Add(std::u16string_view definitionPath, std::u16string_view settingsPrefix);

    // Appends an already loaded data source (tests, and callers that build
    // one in memory); a null pointer is not added. Returns the new index,
    // -1 when nothing was added.
    int Append(std::unique_ptr<QDataSource> pSource);

    // Index of the first entry whose prefix equals the text as a whole
    // string of UTF-16 units (case-sensitive), -1 when none.
    int IndexOf(std::u16string_view prefix) const;
    // The entry found by IndexOf, null when none.
    QDataSource* Find(std::u16string_view prefix) const;
    // Null for an index outside the list.
    QDataSource* GetAt(int index) const;
    int GetSize() const { return static_cast<int>(m_sources.size()); }

    // Deletes every entry.
    void Clear();

private:
    std::vector<std::unique_ptr<QDataSource>> m_sources;
};

}  // namespace zelk
