#pragma once
// The genre tree, the shop list and the maker list as three files in the
// data folder of the product data source "ZELK": "genre.dat" (the genre
// root's record), "shop.dat" and "maker.dat" (a QGenreNameList record
// each). Each file is one archive stream with no header; the formats are
// the records of QGenreNode, QGenreNameList and their parts.
//
// Lists are never read or built in place: they are loaded (or rebuilt, see
// QProductListRebuild.h) into a QProductListSet of their own, and only a
// whole set is put into the workspace, so a damaged file or a failed
// rebuild never leaves half a list behind.

#include "model/QGenreNameList.h"
#include "model/QGenreNode.h"

#include <string>

namespace zelk {

class QWorkspace;

inline constexpr char16_t kProductSourceCode[] = u"ZELK";

// The paths of the three list files and of the product database they are
// derived from; all empty when the workspace has no "ZELK" data source.
struct QProductListPaths {
    std::u16string m_strGenreFile;
    std::u16string m_strShopFile;
    std::u16string m_strMakerFile;
    std::u16string m_strProductDatabase;

    bool IsKnown() const { return !m_strGenreFile.empty(); }
    // true when all three list files exist.
    bool ListFilesExist() const;
    // true when all three list files exist and each was written after the
    // product database (in whole seconds), so the lists still match it.
    bool ListFilesNewerThanDatabase() const;
};

QProductListPaths GetProductListPaths(const QWorkspace& workspace);

class QProductListSet {
public:
    QProductListSet() = default;
    QProductListSet(const QProductListSet&) = delete;
    QProductListSet& operator=(const QProductListSet&) = delete;

    // Reads the three files; true when all three exist and load whole.
    // Otherwise false, and the set is empty.
    bool LoadFiles(const QProductListPaths& paths);
    // Writes the three files, each replaced atomically; false when one
    // cannot be written (that file stays as it was, the others are written).
    bool SaveFiles(const QProductListPaths& paths);
    // The genre root without children, both lists empty.
    void Clear();

    // Moves the set into the workspace: the genre root there keeps its
    // place and gets this set's children, and the lists are exchanged.
    // This set is left empty.
    void InstallInto(QWorkspace& workspace);

    QGenreNode m_genreRoot{nullptr, u"TOP"};
    QGenreNameList m_shops;
    QGenreNameList m_makers;
};

// The start-up load: the workspace's genre tree and lists are emptied, then
// filled from the three files. true only when all three exist and load
// whole; after a missing or damaged file all three stay empty.
bool LoadProductListFiles(QWorkspace& workspace);

}  // namespace zelk
