// New, save and open of the project file (the workspace's half of the
// document): the object tree through the archive, each site's template and
// user folders through folder packs, and, after an open, the preparation of
// every site for editing and preview.

#include "model/QProjectFile.h"

#include "model/QClass.h"
#include "model/QDataSet.h"
#include "model/QDataSetQuery.h"
#include "model/QFolderPack.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "platform/QArchive.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zelk {

namespace fs = std::filesystem;

namespace {

constexpr char16_t kOpenTitle[] = u"Zelk-Sitova ファイル読み込み";
constexpr std::int32_t kOpenRange = 100;

constexpr char16_t kTextOpenFailed[] = u"プロジェクト ファイルを開けませんでした。";
constexpr char16_t kTextSaveFailed[] = u"プロジェクト ファイルを保存できませんでした。";
constexpr char16_t kTextDamaged[] = u"ファイルが壊れています。プロジェクトを読み込めません。";
constexpr char16_t kTextNotWritten[] = u"プロジェクトのデータを書き込めませんでした。";
constexpr char16_t kTextNotAFile[] = u"ファイルではありません。";
constexpr char16_t kTextBadSiteFolder[] = u"サイトのフォルダ名が正しくありません: ";

// The path as the user knows it on this system.
std::u16string Shown(std::u16string_view path) { return Utf8ToWide(ToFsPath(path).string()); }

// The failure text: what failed, the file (when known) and why.
std::u16string FailureText(std::u16string_view head, std::u16string_view path, std::u16string_view reason) {
    std::u16string text(head);
    if (!path.empty()) {
        text += u"\r\n";
        text += Shown(path);
    }
    if (!reason.empty()) {
        text += u"\r\n";
        text += reason;
    }
    return text;
}

void TellUser(const QFolderPackReport& report) {
    for (const std::u16string& text : FolderPackMessages(report)) NotifyUser(text, QMB_OK | QMB_ICONWARNING);
}

// Writes one of a site's two packs. A folder name that a reader would
// refuse fails the save: a file that cannot be opened again is no save.
bool StoreSitePack(QArchive& ar, std::u16string_view work, std::u16string_view name, unsigned nOptions,
                   std::span<const QHeldPackEntry> held, QFolderPackReport& report) {
    if (!IsPackTopName(name)) {
        ar.Fail(kTextBadSiteFolder + std::u16string(name));
        return false;
    }
    if (work.empty()) {
        // No root, so no folder to list: the record still stands.
        StoreEmptyFolderRecord(ar, name);
        return !ar.Failed();
    }
    std::u16string folder(work);
    folder += u'\\';
    folder += name;
    return StoreFolderTree(ar, folder, work, report, nOptions, held);
}

// The packs of one site, as read before anything is unpacked.
struct SitePacks {
    QPackedFolder templatePack;
    QPackedFolder userPack;
};

// Reads the project record into project and every site's two packs,
// checking them whole; nothing is made on disk.
bool ReadWholeFile(QProject& project, QArchive& ar, std::vector<SitePacks>& packs) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    if (!project.Load(ar) || ar.Failed()) return false;
    QChildList<QSite>& sites = project.m_sites;
    packs.resize(static_cast<std::size_t>(sites.GetCount()));
    for (int i = 0; i < sites.GetCount(); ++i) {
        const QSite& site = *sites.GetAt(i);
        SitePacks& pair = packs[static_cast<std::size_t>(i)];
        if (!ReadFolderPack(ar, site.m_strTemplateFolder, pair.templatePack, TemplatePackOptions())) return false;
        if (!ReadFolderPack(ar, site.m_strUserFolder, pair.userPack, UserPackOptions())) return false;
    }
    return true;
}

// The product filter data sets of the site's data class (its third) check
// their list conditions against the current lists and run their first
// query; the others are counted in the positions only.
void RunSiteDataSets(QSite& site, const std::function<void(std::u16string_view, int)>& show) {
    if (site.m_classes.GetCount() < 3) return;
    std::vector<QNode*> dataSets;
    site.m_classes.GetAt(2)->CollectDataSets(dataSets);
    const int nCount = static_cast<int>(dataSets.size());
    for (int j = 0; j < nCount; ++j) {
        show(u"サイト : " + site.m_strName + u"データベース設定中...", OpenProgressPosition(30, 40, j, nCount));
        auto* pDataSet = dynamic_cast<QDataSet*>(dataSets[static_cast<std::size_t>(j)]);
        if (!pDataSet || !(pDataSet->m_dwFlags & QDATASET_ZELMART)) continue;
        pDataSet->PruneGenreConditions(0);
        pDataSet->PruneShopConditions(0);
        pDataSet->PruneMakerConditions(0);
        if (QDataSetQuery* pQuery = pDataSet->GetQuery(0)) {
            pQuery->m_pOwner = pDataSet;
            pQuery->BuildFilterText();
        }
        pDataSet->RunQuery(0);
        pDataSet->UpdateMarkedRecordLists();
    }
}

bool OpenArchive(QWorkspace& workspace, QArchive& ar, std::u16string_view path) {
    QProgressState& progress = workspace.m_progress;
    // A window that someone else opened shows our texts and gets its range
    // back at the end.
    const bool bWindow = !ar.Failed() && workspace.BeginProgress(kOpenTitle, kOpenRange);
    std::optional<std::int32_t> previousRange;
    if (!bWindow && progress.IsWindowOpen()) previousRange = progress.GetRange();
    const auto show = [&progress](std::u16string_view text, int nPosition) {
        progress.Update(text, nPosition, kOpenRange);
        progress.Pump();
    };
    const auto finish = [&]() {
        if (bWindow)
            workspace.EndProgress();
        else if (previousRange)
            progress.SetRange(*previousRange);
    };

    show(u"プロジェクト : " + workspace.m_project.m_strName + u"ファイル読み込み中...", 0);

    // The file is read into a project of its own: until it has been checked
    // whole, the open project stays as it is, and nothing of a damaged file
    // can be saved over a good one.
    auto pRead = std::make_unique<QProject>();
    std::vector<SitePacks> packs;
    if (!ReadWholeFile(*pRead, ar, packs)) {
        const std::u16string reason = ar.GetErrorText().empty() ? std::u16string(kTextDamaged) : ar.GetErrorText();
        pRead.reset();
        finish();
        NotifyUser(FailureText(kTextOpenFailed, path, reason), QMB_OK | QMB_ICONERROR);
        return false;
    }
    QProject& project = workspace.m_project;
    project.TakeContentsOf(*pRead);
    pRead.reset();

    // Unpacking: the file has been checked whole, so what is made now
    // belongs to a project that opens.
    QChildList<QSite>& sites = project.m_sites;
    const int nSites = sites.GetCount();
    const std::vector<std::uint8_t>& buffer = ar.GetBuffer();
    const std::span<const std::uint8_t> source(buffer.data(), buffer.size());
    QFolderPackReport report;
    for (int i = 0; i < nSites; ++i) {
        QSite& site = *sites.GetAt(i);
        const SitePacks& pair = packs[static_cast<std::size_t>(i)];
        const std::u16string work = site.GetWorkFolder();
        site.m_heldPackEntries.clear();
        WriteFolderPack(pair.templatePack, source, work, report, &site.m_heldPackEntries);
        show(u"サイト : " + site.m_strName + u"ファイル展開中...", OpenProgressPosition(10, 20, i, nSites));
        WriteFolderPack(pair.userPack, source, work, report, &site.m_heldPackEntries);
        site.PrepareTemplate();
    }
    packs.clear();
    TellUser(report);

    for (int i = 0; i < nSites; ++i) RunSiteDataSets(*sites.GetAt(i), show);

    for (int i = 0; i < nSites; ++i) {
        QSite& site = *sites.GetAt(i);
        show(u"サイト : " + site.m_strName + u"テンポラリHTML生成中...", OpenProgressPosition(60, 30, i, nSites));
        site.BuildHtml();
    }

    finish();
    return true;
}

}  // namespace

int OpenProgressPosition(int nBase, int nSpan, int nIndex, int nCount) {
    if (nCount <= 0) return nBase;
    const float fStep = static_cast<float>(nSpan) / static_cast<float>(nCount);
    return nBase + static_cast<int>(fStep * static_cast<float>(nIndex + 1));
}

unsigned TemplatePackOptions() { return QPACK_SKIP_SCRIPT_CACHES; }

unsigned UserPackOptions() { return 0; }

// ---- QWorkspace ---------------------------------------------------------------

void QWorkspace::NewProject(QProjectDocument* pDocument) {
    m_pDocument = pDocument;
    m_project.Reset();
    m_project.InitNew();
    auto pSite = std::make_unique<QSite>();
    pSite->InitNew();
    m_project.AddSite(std::move(pSite));
    m_project.Stamp();
    // Nothing of a new project is the user's yet: it counts as unchanged.
    if (pDocument) pDocument->SetModifiedFlag(false);
}

bool QWorkspace::SaveProject(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    if (!m_project.Store(ar)) return false;
    QFolderPackReport report;
    QChildList<QSite>& sites = m_project.m_sites;
    for (int i = 0; i < sites.GetCount() && !ar.Failed(); ++i) {
        const QSite& site = *sites.GetAt(i);
        const std::u16string work = site.GetWorkFolder();
        StoreSitePack(ar, work, site.m_strTemplateFolder, TemplatePackOptions(), site.m_heldPackEntries, report);
        StoreSitePack(ar, work, site.m_strUserFolder, UserPackOptions(), site.m_heldPackEntries, report);
    }
    TellUser(report);
    // Files left out are told above and do not fail the save; an archive
    // that failed holds no file worth writing.
    return !ar.Failed();
}

bool QWorkspace::OpenProject(QArchive& ar) { return OpenArchive(*this, ar, {}); }

bool QWorkspace::SaveProjectFile(const std::u16string& path) {
    QArchive ar;
    if (!SaveProject(ar) || !ar.SaveToFile(ToFsPath(path))) {
        const std::u16string reason = ar.GetErrorText().empty() ? std::u16string(kTextNotWritten) : ar.GetErrorText();
        NotifyUser(FailureText(kTextSaveFailed, path, reason), QMB_OK | QMB_ICONERROR);
        return false;
    }
    return true;
}

bool QWorkspace::OpenProjectFile(const std::u16string& path) {
    // Only a regular file is read: opening a pipe or a device would wait
    // for ever or read without end.
    std::error_code ec;
    const fs::file_status status = fs::status(ToFsPath(path), ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status)) {
        QArchive notAFile{std::vector<std::uint8_t>{}};
        notAFile.Fail(kTextNotAFile);
        return OpenArchive(*this, notAFile, path);
    }
    QArchive ar = QArchive::LoadFromFile(ToFsPath(path));
    // A file that cannot be read is named by the archive's own text.
    return OpenArchive(*this, ar, ar.Failed() ? std::u16string_view() : std::u16string_view(path));
}

}  // namespace zelk
