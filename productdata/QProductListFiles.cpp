/*
 * Moves the genre tree and the shop and maker lists between their files, a QProductListSet and the
 * workspace. GetProductListPaths finds the files, LoadFiles fills a set completely or leaves it
 * empty, and InstallInto hands the set over. LoadProductListFiles runs these three in that order.
 */
#include "productdata/QProductListFiles.h"

#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "platform/QArchive.h"

#include <functional>

namespace zelk {

namespace {

bool LoadFile(const std::u16string& path, const std::function<bool(QArchive&)>& load) {
    QArchive ar = QArchive::LoadFromFile(ToFsPath(path));
    // Failed is asked again after load, because a stream can go bad while load itself still
    // returns true.
    return !ar.Failed() && load(ar) && !ar.Failed();
}

// The record goes into the archive first; if save fails, the file on disk is not touched.
bool SaveFile(const std::u16string& path, const std::function<bool(QArchive&)>& save) {
    QArchive ar;
    return save(ar) && ar.SaveToFile(ToFsPath(path));
}

}  // namespace

bool QProductListPaths::ListFilesExist() const {
    return IsKnown() && FileExists(m_strGenreFile) && FileExists(m_strShopFile) && FileExists(m_strMakerFile);
}

bool QProductListPaths::ListFilesNewerThanDatabase() const {
    // One list file that is not newer is enough for false; the rebuild thread then reads the
    // database instead of these files.
    return ListFilesExist() && IsFileOlder(m_strProductDatabase, m_strGenreFile) &&
           IsFileOlder(m_strProductDatabase, m_strShopFile) && IsFileOlder(m_strProductDatabase, m_strMakerFile);
}

// A missing source or an empty data folder gives empty paths, which IsKnown reports through the
// genre path alone.
QProductListPaths GetProductListPaths(const QWorkspace& workspace) {
    QProductListPaths paths;
    const int index = workspace.m_dataSources.IndexOf(kProductSourceCode);
    if (index < 0) return paths;
    const std::u16string folder = workspace.GetDataFolder(index);
    if (folder.empty()) return paths;
    paths.m_strGenreFile = folder + u"\\genre.dat";
    paths.m_strShopFile = folder + u"\\shop.dat";
    paths.m_strMakerFile = folder + u"\\maker.dat";
    paths.m_strProductDatabase = workspace.GetProductDataPath(index);
    return paths;
}

bool QProductListSet::LoadFiles(const QProductListPaths& paths) {
    Clear();
    const bool bOk = paths.ListFilesExist() &&
                     LoadFile(paths.m_strGenreFile, [this](QArchive& ar) { return m_genreRoot.Load(ar); }) &&
                     LoadFile(paths.m_strShopFile, [this](QArchive& ar) { return m_shops.Load(ar); }) &&
                     LoadFile(paths.m_strMakerFile, [this](QArchive& ar) { return m_makers.Load(ar); });
    // If the maker file fails, the genres and shops already loaded are dropped too.
    if (!bOk) Clear();
    return bOk;
}

bool QProductListSet::SaveFiles(const QProductListPaths& paths) {
    if (!paths.IsKnown()) return false;
    bool bOk = SaveFile(paths.m_strGenreFile, [this](QArchive& ar) { return m_genreRoot.Save(ar); });
    // SaveFile stands before "&& bOk" so that it runs even after an earlier failure; swapped, the
    // remaining files would be skipped.
    bOk = SaveFile(paths.m_strShopFile, [this](QArchive& ar) { return m_shops.Save(ar); }) && bOk;
    bOk = SaveFile(paths.m_strMakerFile, [this](QArchive& ar) { return m_makers.Save(ar); }) && bOk;
    return bOk;
}

void QProductListSet::Clear() {
    m_genreRoot.DeleteChildren();
    m_genreRoot.m_strName = u"TOP";
    m_genreRoot.m_bChecked = 0;
    m_shops.Clear();
    m_makers.Clear();
}

// The workspace's root keeps its own name and check mark. After the swaps this set holds the
// workspace's old lists, which the final Clear discards.
void QProductListSet::InstallInto(QWorkspace& workspace) {
    if (QGenreNode* pRoot = workspace.m_pGenreRoot.get()) {
        pRoot->DeleteChildren();
        for (auto& pChild : m_genreRoot.m_children) pRoot->AddChild(std::move(pChild));
    }
    workspace.m_shopList.Swap(m_shops);
    workspace.m_makerList.Swap(m_makers);
    Clear();
}

bool LoadProductListFiles(QWorkspace& workspace) {
    QProductListSet lists;
    const bool bOk = lists.LoadFiles(GetProductListPaths(workspace));
    // Installed even when loading failed: the set is then empty, and that is what empties the
    // workspace's lists.
    lists.InstallInto(workspace);
    return bOk;
}

}  // namespace zelk
