/*
 * Brings the local product database up to date from the files on an FTP server, as a chain of
 * short steps driven by host timers. Start lists the server, releases the open databases and
 * starts the download; OnTimer then leads through unpacking, conversion of the full CSV,
 * difference files, user texts and name lists. Long work runs in jobs that the steps poll, and a
 * finished step names its successor through Next. The new database is built in a staging file and
 * renamed over the old one only when complete. Failures that need not stop the run gather in
 * m_strFailures, and EndRun reopens the data sources and reports the outcome.
 */
#include "productdata/QDataUpdatePipeline.h"

#include "model/QClass.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/SafeName.h"
#include "model/util/StringUtil.h"
#include "productdata/QCsvDifference.h"
#include "productdata/QProductArchive.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "productdata/QUserTextMerge.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zelk {

namespace {

constexpr char16_t kSourcePrefix[] = u"ZELK";

constexpr char16_t kListingFailedText[] =
    u"商品データのファイルリストが取得できませんでした。\r\n処理を中断します。\r\n"
    u"FTPサーバーに連続して接続すると、アクセスが失敗する場合があります。\r\n"
    u"その場合は、少し時間を置いてからダウンロードしてください。";
constexpr char16_t kCancelledText[] = u"データ更新を中止しました。\r\n商品データベースは以前のまま残っています。\r\n";
constexpr char16_t kAbortText[] = u"処理を中断します。\r\n";

// A folded copy lets whole paths be compared with ==, as Start does when it looks for stale
// archives.
std::u16string Lower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = FoldAsciiCase(c);
    return out;
}

// The length test must come first: with a text shorter than the suffix the unsigned subtraction
// would wrap and substr would throw.
bool EndsWithNoCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && EqualsNoCaseAscii(text.substr(text.size() - suffix.size()), suffix);
}

// An archive's CSV: every ".zip" of the path made ".csv", as the archives
// have always been matched with their data; an archive named ".ZIP" thus
// has no CSV of its own and is never unpacked.
std::u16string CsvPathOf(std::u16string_view archive) {
    std::u16string path(archive);
    ReplaceAll(path, u".zip", u".csv");
    return path;
}

// The name of a listed entry: the text after its last "/" (a backslash in
// it is part of the name, which IsProductFileName then refuses).
std::u16string FileNameOf(std::u16string_view path) {
    // "/pub/a.zip" has its last slash at 4, so the name is the text from 5, "a.zip"; a path
    // without a slash is the name itself.
    const std::size_t n = path.find_last_of(u'/');
    return std::u16string(n == std::u16string_view::npos ? path : path.substr(n + 1));
}

// The conversion builds into a blank copy beside the product database
// ("Zelmart.mdb": "update_Zelmart.mdb", keeping the extension that says how
// it is opened), which replaces the database only once it was built whole.
std::u16string StagingPathOf(std::u16string_view database) {
    // Either kind of slash ends the folder part, so the copy lands in the database's own folder
    // and StepConversion can rename it without crossing volumes.
    const std::size_t nSlash = database.find_last_of(u"/\\");
    const std::size_t nName = nSlash == std::u16string_view::npos ? 0 : nSlash + 1;
    return std::u16string(database.substr(0, nName)) + u"update_" + std::u16string(database.substr(nName));
}

// A root folder that already ends in a backslash gets a second one when Start joins the path of
// the blank database.
std::u16string CollapseBackslashes(std::u16string path) {
    ReplaceAll(path, u"\\\\", u"\\");
    return path;
}

}  // namespace

// Both times are in seconds and the division drops the rest: 150 seconds read as 2 minutes, 59 as
// 0.
std::u16string UpdateCompletionText(std::int64_t nStart, std::int64_t nEnd) {
    return Format(u"データ更新完了しました。\r\n所要時間は %d 分でした。", (nEnd - nStart) / 60);
}

// The names come from the server and are joined to the data folder, so a name that is not a plain
// path component is refused before it can form a path. The length must exceed 4 so that a bare
// ".zip" does not count.
bool IsProductFileName(std::u16string_view name) {
    return IsSafePathComponent(name) && name.size() > 4 &&
           (EndsWithNoCase(name, u".zip") || EndsWithNoCase(name, u".csv"));
}

// The clock gives whole seconds, which the closing texts divide by 60.
QDataUpdatePipeline::QDataUpdatePipeline(QWorkspace& workspace, QProductDataServices& services,
                                         QFtpSettings& settings, QDataUpdateHost& host)
    : m_workspace(workspace), m_services(services), m_settings(settings), m_host(host),
      m_clock([] { return static_cast<std::int64_t>(std::time(nullptr)); }) {}

// The jobs work on the workspace and settings held here by reference, so both are waited for
// before the object goes. The download is told to stop; the conversion is only waited for. A run
// cut off this way never reaches EndRun, so the list rebuild is finished and the released data
// sources are opened again here.
QDataUpdatePipeline::~QDataUpdatePipeline() {
    m_download.Abort();
    m_download.Wait();
    m_conversion.Wait();
    if (m_bRunning) {
        m_services.FinishProductListRebuild();
        if (m_bPoolReleased) m_services.OpenDataSources(m_workspace);
    }
}

void QDataUpdatePipeline::Show(const std::u16string& text) {
    m_strStatus = text;
    m_host.SetStatusText(text);
}

// m_nTimer names the one step the run is waiting for; OnTimer drops a tick with another id.
void QDataUpdatePipeline::Next(int nId, int nMilliseconds) {
    m_nTimer = nId;
    m_host.SetTimer(nId, nMilliseconds);
}

// Clearing m_nTimer also makes a tick that was already queued when the timer was killed fall
// through in OnTimer.
void QDataUpdatePipeline::Stop(int nId) {
    m_host.KillTimer(nId);
    if (m_nTimer == nId) m_nTimer = 0;
}

// The error code is ignored on purpose of the callers' needs: they delete paths that may not
// exist, such as a staging file that was never made.
void QDataUpdatePipeline::DeleteFile(const std::u16string& path) const {
    std::error_code ec;
    std::filesystem::remove(ToFsPath(path), ec);
}

// The order matters to the callers: StepDataFile takes the last and first matches from it, and
// StepDifference applies the files in this sequence. The names carry no folder.
std::vector<std::u16string> QDataUpdatePipeline::SortedCsvNames() const {
    std::vector<std::u16string> names;
    ListFileNames(m_strDataFolder + u"\\*.csv", names);
    SortNamesByDigits(names);
    return names;
}

// Only leaves a request. The run ends when the next step asks EndIfCancelled; a conversion under
// way first runs to its end, and StepLists does not ask, so a list rebuild is completed.
void QDataUpdatePipeline::Cancel() {
    if (!m_bRunning) return;
    m_bCancelled = true;
    m_download.Abort();
}

// After true the run is already over, so the caller must return at once without showing text or
// setting a timer.
bool QDataUpdatePipeline::EndIfCancelled() {
    if (!m_bCancelled) return false;
    DeleteFile(m_strStagingDatabase);
    EndRun(kCancelledText, false);
    return true;
}

// Returns true only when the download was started and the timer chain is set. The listing is
// fetched within this call, before anything is released or deleted, so a failure up to that point
// leaves the files and open databases as they were.
bool QDataUpdatePipeline::Start() {
    if (m_bRunning) return false;
    m_bSucceeded = false;
    m_bCancelled = false;
    m_strFailures.clear();
    m_nStartTime = m_clock();
    m_nSource = m_workspace.m_dataSources.IndexOf(kSourcePrefix);
    const QDataSource* pSource = m_nSource >= 0 ? m_workspace.m_dataSources.GetAt(m_nSource) : nullptr;
    if (!pSource) {
        Show(u"商品データのデータソース (ZELK) が登録されていません。");
        return false;
    }
    // Paths, name tests and the column count are copied into members here, and the later steps
    // work from these copies instead of looking the data source up again.
    m_strDataFolder = m_workspace.GetDataFolder(m_nSource);
    m_strProductDatabase = m_workspace.GetProductDataPath(m_nSource);
    m_strStagingDatabase = StagingPathOf(m_strProductDatabase);
    m_strBlankDatabase = CollapseBackslashes(m_workspace.GetRootFolder() + u"\\" + OtherFolderName() + u"\\" +
                                             DataSourceFolderName() + u"\\" + pSource->m_db.m_strProductFile);
    m_strUserDatabase = m_workspace.GetUserDataPath(m_nSource);
    m_strUserTemplate = m_workspace.GetUserDataTemplatePath(m_nSource);
    m_strDataTest = pSource->m_ftp.m_strDataFileTest;
    m_strDiffTest = pSource->m_ftp.m_strDiffFileTest;
    m_nCsvColumns = pSource->m_db.m_nCsvColumns;

    // Set ahead of the listing, so that a second Start is refused from here on.
    m_bRunning = true;
    m_host.EnableControls(false);
    bool bComplete = false;
    std::u16string error;
    const int nListed = ListRemoteFiles(m_settings, m_timeouts, bComplete, error);
    // A listing cut short would make every archive it missed look stale.
    if (nListed <= 0 || !bComplete) {
        // Nothing has been released yet, so these two settings are undone directly; EndRun would
        // also rebind the data objects and run their queries.
        m_bRunning = false;
        m_host.EnableControls(true);
        Show(kListingFailedText + (error.empty() ? std::u16string() : u"\r\n\r\n" + error));
        return false;
    }

    // No database file may be held open while files are replaced.
    m_services.GetPool().ReleaseDatabases();
    // Tells EndRun and the destructor that the data sources have to be opened again.
    m_bPoolReleased = true;
    CreateFolderChain(m_strDataFolder + u"\\x");
    // Partial downloads are not resumed. They are cleared before this run's download starts, so
    // none of its own files can be caught.
    std::vector<std::u16string> leftovers;
    ListFileNames(m_strDataFolder + u"\\*" + kPartialDownloadSuffix, leftovers);
    for (const std::u16string& name : leftovers) DeleteFile(m_strDataFolder + u"\\" + name);

    std::vector<std::u16string> listing;
    {
        // The job is shared with the download, so its listing is copied under the lock and worked
        // on outside it.
        std::lock_guard lock(m_settings.m_job.m_lock);
        listing = m_settings.m_job.m_remoteListing;
    }
    // expected holds the local path of each accepted entry; remote and local run in parallel and
    // hold only what must be fetched, remote[i] going to local[i]. With "/d/a.zip" and "/d/b.zip"
    // listed and a.zip present, expected has two paths and the other two lists one each.
    std::vector<std::u16string> expected, remote, local;
    for (const std::u16string& entry : listing) {
        const std::u16string name = FileNameOf(entry);
        if (!IsProductFileName(name)) continue;
        const std::u16string path = m_strDataFolder + u"\\" + name;
        // Entries of the same name in different server folders would share one local file; the
        // first one listed is taken.
        if (std::find(expected.begin(), expected.end(), path) != expected.end()) continue;
        expected.push_back(path);
        // Presence alone decides: a file already here is not fetched again. That is why failing
        // steps delete an archive they want downloaded anew.
        if (!FileExists(path)) {
            remote.push_back(entry);
            local.push_back(path);
        }
    }
    // File names on Windows ignore case, so a local "a.zip" must not be taken for stale because
    // the server lists "A.zip".
    std::vector<std::u16string> expectedLower;
    for (const std::u16string& path : expected) expectedLower.push_back(Lower(path));
    std::vector<std::u16string> archives;
    ListFileNames(m_strDataFolder + u"\\*.zip", archives);
    for (const std::u16string& name : archives) {
        const std::u16string path = m_strDataFolder + u"\\" + name;
        if (std::find(expectedLower.begin(), expectedLower.end(), Lower(path)) != expectedLower.end()) continue;
        DeleteFile(path);
        // The CSV goes with its archive, or StepDataFile would still consider it. When the path
        // has nothing to replace it comes back unchanged, and there is no second file to delete.
        const std::u16string csv = CsvPathOf(path);
        if (csv != path) DeleteFile(csv);
    }

    Show(u"サーバー商品データ確認中...");
    // Both lists are empty when everything listed is already present; the run passes through the
    // download step all the same.
    m_download.Start(m_settings, remote, local, m_timeouts);
    Show(u"サーバー商品データ ダウンロード中...");
    Next(kUpdateTimerDownload, 100);
    return true;
}

// The download, conversion and list steps leave their timer running and are called again until
// their job ends; the others stop it first and do their work in a single tick.
void QDataUpdatePipeline::OnTimer(int nId) {
    if (!m_bRunning || nId != m_nTimer) return;
    switch (nId) {
    case kUpdateTimerDownload: StepDownload(); break;
    case kUpdateTimerUnzip: StepUnzip(); break;
    case kUpdateTimerDataFile: StepDataFile(); break;
    case kUpdateTimerConversion: StepConversion(); break;
    case kUpdateTimerDifference: StepDifference(); break;
    case kUpdateTimerMerge: StepMerge(); break;
    case kUpdateTimerLists: StepLists(); break;
    default: break;
    }
}

void QDataUpdatePipeline::StepDownload() {
    QFtpDownloadJob& job = m_settings.m_job;
    std::int32_t nStatus = 0;
    {
        std::lock_guard lock(job.m_lock);
        if (job.m_nRunning) {
            // An index past the last file, as there is with an empty list, shows a blank name
            // instead of reading outside the list.
            const std::size_t nIndex = static_cast<std::size_t>(job.m_nFileIndex);
            const std::u16string remote = nIndex < job.m_remotePaths.size() ? job.m_remotePaths[nIndex] : u"";
            // The shift by 20 turns bytes into whole megabytes: 5242880 bytes show as 5. The pair
            // in brackets stays in bytes.
            Show(Format(u"サーバー商品データ ダウンロード中...\r\n %s \r\n   %d M Byte (%d/%d)", remote,
                        job.m_nReceived >> 20, job.m_nReceived, job.m_nTotal));
            return;
        }
        nStatus = job.m_nStatus;
    }
    Stop(kUpdateTimerDownload);
    // The wait comes after the lock is released, since the job may need that lock to finish, and
    // before any file it wrote is touched.
    m_download.Wait();
    if (EndIfCancelled()) return;
    if (nStatus > 0) {
        Show(u"データ展開中...");
        Next(kUpdateTimerUnzip, 100);
        return;
    }
    // All archives go, earlier ones included, so that the next Start finds them missing and
    // fetches them again. CSV files already unpacked stay.
    std::vector<std::u16string> archives;
    ListFileNames(m_strDataFolder + u"\\*.zip", archives);
    for (const std::u16string& name : archives) DeleteFile(m_strDataFolder + u"\\" + name);
    EndRun(u"ERROR : 商品データのダウンロードに失敗しました。\r\n" + job.GetStatusText(), false);
}

// Archives whose CSV exists are skipped, so a repeated run unpacks only what is new. The first
// archive that fails ends the run, while CSV files from those before it remain.
void QDataUpdatePipeline::StepUnzip() {
    Stop(kUpdateTimerUnzip);
    if (EndIfCancelled()) return;
    std::vector<std::u16string> archives;
    ListFileNames(m_strDataFolder + u"\\*.zip", archives);
    for (const std::u16string& name : archives) {
        const std::u16string path = m_strDataFolder + u"\\" + name;
        const std::u16string csv = CsvPathOf(path);
        if (FileExists(csv)) continue;
        std::vector<std::u16string> written;
        std::u16string entry;
        const QUnzipResult result = UnzipProductArchive(path, m_strDataFolder, written, entry);
        if (result == QUnzipResult::Done) continue;
        // A bad archive goes, so that the next run fetches it again.
        DeleteFile(path);
        std::u16string text;
        switch (result) {
        case QUnzipResult::Refused:
            text = Format(u"ERROR : ZIPファイル [%s] に展開できないファイル [%s] が含まれていました。\r\n", name, entry);
            break;
        case QUnzipResult::Damaged:
            text = Format(u"ERROR : ZIPファイル [%s] のファイル [%s] が壊れています。\r\n", name, entry);
            break;
        default:
            text = Format(u"ERROR : ZIPファイル [%s] を開けませんでした。\r\n", name);
            break;
        }
        EndRun(text + kAbortText, false);
        return;
    }
    Show(u"CSVファイルをAccessデータベースへ変換中...");
    Next(kUpdateTimerDataFile, 1000);
}

// Settles which full data file the database must be built from, removes the CSV files older than
// it, and starts a conversion only if the present database was not made from that file.
void QDataUpdatePipeline::StepDataFile() {
    Stop(kUpdateTimerDataFile);
    if (EndIfCancelled()) return;
    std::vector<std::u16string> names = SortedCsvNames();
    if (names.empty()) {
        EndRun(u"ERROR : データフォルダに CSV ファイルがありません。\r\n" + std::u16string(kAbortText), false);
        return;
    }
    // The loop does not stop at a match, so the last one in sorted order wins. An empty test text
    // matches nothing, and the run then ends below for want of a data file.
    std::u16string dataName;
    for (const std::u16string& name : names)
        if (!m_strDataTest.empty() && name.find(m_strDataTest) != std::u16string::npos) dataName = name;
    const std::u16string dataDigits = KeepDigits(dataName);
    // Digits are compared as text, which orders them like numbers when they are equally long: for
    // a data file with 20240105, a CSV with 20240101 is deleted and one with 20240106 is kept.
    // Without a data file the digits are empty and nothing is deleted. Going backwards keeps the
    // indexes still to be visited valid after an erase.
    for (std::size_t i = names.size(); i-- > 0;) {
        if (dataDigits > KeepDigits(names[i])) {
            DeleteFile(m_strDataFolder + u"\\" + names[i]);
            names.erase(names.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    std::u16string chosen;
    for (const std::u16string& name : names) {
        if (!m_strDataTest.empty() && name.find(m_strDataTest) != std::u16string::npos) {
            chosen = name;
            break;
        }
    }
    if (chosen.empty()) {
        EndRun(u"ERROR : 商品データファイルが見つかりませんでした。\r\n" + std::u16string(kAbortText), false);
        return;
    }
    // A database that records the chosen file as its source needs no conversion; only the
    // difference files may still have something to add.
    std::u16string recorded;
    FindRecordedDataFile(m_workspace, recorded, m_strProductDatabase);
    if (FileExists(m_strProductDatabase) && chosen == recorded) {
        Show(u"MDBは作成済みでした。\r\n差分を確認します。\r\n");
        Next(kUpdateTimerDifference, 100);
        return;
    }
    // The conversion builds into a blank copy beside the product database,
    // which stays in use until the new one is whole.
    DeleteFile(m_strStagingDatabase);
    if (!FileExists(m_strBlankDatabase) || !CopyFileThroughTemporary(m_strBlankDatabase, m_strStagingDatabase)) {
        EndRun(u"ERROR : 空の商品データベース [" + m_strBlankDatabase + u"] をコピーできませんでした。\r\n" +
                   kAbortText,
               false);
        return;
    }
    // The job reports through the workspace's job status, which StepConversion polls. It is given
    // the staging path, so the product database is not written meanwhile.
    if (!m_conversion.Start(m_workspace, m_strDataFolder + u"\\" + chosen, m_strStagingDatabase, kProductTable,
                            m_nCsvColumns)) {
        DeleteFile(m_strStagingDatabase);
        EndRun(u"ERROR : CSV -> MDB データ変換を開始できませんでした。\r\n" + std::u16string(kAbortText), false);
        return;
    }
    Next(kUpdateTimerConversion, 1000);
}

void QDataUpdatePipeline::StepConversion() {
    const QJobSnapshot job = m_workspace.m_jobStatus.GetSnapshot();
    if (job.nState == QJS_RUNNING) {
        std::u16string text = job.strLog;
        if (job.nPhase == QJP_CONVERTING)
            text += Format(u" 追加レコード [%d]\r\n 処理エラー [%d]\r\n", job.nAddedRecords, job.nErrors);
        else if (job.nPhase == QJP_MERGING)
            text += Format(u" レコード [%d]\r\n", job.nRecords);
        Show(text);
        return;
    }
    Stop(kUpdateTimerConversion);
    m_conversion.Wait();
    if (EndIfCancelled()) return;
    // Anything but a finished state is a failure, and the half-built copy goes while the old
    // database remains.
    if (job.nState != QJS_FINISHED) {
        DeleteFile(m_strStagingDatabase);
        EndRun(job.strLog + u"ERROR : CSV -> MDB データ変換フェーズでエラーが発生しました。\r\n処理を中断します。\r\n",
               false);
        return;
    }
    std::error_code ec;
    // The rename replaces an existing file. It relies on the pool having been released in Start
    // and on the wait above, as an open database file could block it on Windows.
    std::filesystem::rename(ToFsPath(m_strStagingDatabase), ToFsPath(m_strProductDatabase), ec);
    if (ec) {
        DeleteFile(m_strStagingDatabase);
        EndRun(u"ERROR : 新しい商品データベースを置き換えられませんでした。\r\n" + std::u16string(kAbortText), false);
        return;
    }
    Show(u"差分 CSV ファイルをデータへ適用しています...\r\n");
    Next(kUpdateTimerDifference, 100);
}

void QDataUpdatePipeline::StepDifference() {
    Stop(kUpdateTimerDifference);
    if (EndIfCancelled()) return;
    const std::vector<std::u16string> names = SortedCsvNames();
    std::u16string recorded;
    FindRecordedDataFile(m_workspace, recorded, m_strProductDatabase);
    // Difference files count only from behind the data file the database was built from. With the
    // recorded file at index 0, the loop below starts at 1; with it at index 2, at 3. If no name
    // matches the record, the first name is passed over.
    std::size_t nFirst = names.empty() ? 0 : 1;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!m_strDataTest.empty() && names[i].find(m_strDataTest) != std::u16string::npos && names[i] == recorded) {
            nFirst = i + 1;
            break;
        }
    }
    // A file that fails does not stop those after it; its message makes EndRun report errors at
    // the end.
    for (std::size_t i = nFirst; i < names.size(); ++i) {
        if (m_strDiffTest.empty() || names[i].find(m_strDiffTest) == std::u16string::npos) continue;
        const int nResult = ApplyDifferenceCsv(m_workspace, m_strDataFolder + u"\\" + names[i], m_strProductDatabase,
                                               kProductTable, &m_nCsvColumns);
        // A file applied before, or one too short to hold a record, leaves
        // nothing to do; anything else is a failure the user must hear of.
        if (nResult < 0 && nResult != QDIFF_ALREADY_APPLIED && nResult != QDIFF_SHORT_FILE)
            m_strFailures += Format(u"ERROR : 差分ファイル [%s] を適用できませんでした。(%d)\r\n", names[i], nResult);
    }
    Show(u"商品紹介をマージしています...\r\n");
    Next(kUpdateTimerMerge, 1000);
}

// The user database is made from its template when there is none yet. If there is still none after
// that, the merge is left out without an error, and a failed merge is only noted.
void QDataUpdatePipeline::StepMerge() {
    Stop(kUpdateTimerMerge);
    if (EndIfCancelled()) return;
    if (!FileExists(m_strUserDatabase) && FileExists(m_strUserTemplate))
        CopyFileThroughTemporary(m_strUserTemplate, m_strUserDatabase);
    if (FileExists(m_strUserDatabase)) {
        std::u16string error;
        if (!MergeUserTexts(m_strProductDatabase, m_strUserDatabase, error)) m_strFailures += error + u"\r\n";
    }
    Show(u"商品ジャンル ショップ名 メーカー名 リストデータを更新します。\r\n");
    if (!m_services.StartProductListRebuild(m_workspace)) {
        m_strFailures += u"ERROR : 商品ジャンル ショップ名 メーカー名 リストの更新を開始できませんでした。\r\n";
        // The flag says that the run got to its end, not that all went well: the message just
        // added makes EndRun show the failures.
        EndRun(std::u16string(), true);
        return;
    }
    Next(kUpdateTimerLists, 1000);
}

// Once the job has left the running state, the rebuild is finished whatever its outcome, and a
// failure is noted before the run ends.
void QDataUpdatePipeline::StepLists() {
    const QJobSnapshot job = m_workspace.m_jobStatus.GetSnapshot();
    if (job.nState == QJS_RUNNING) {
        switch (job.nPhase) {
        case QJP_SEARCHING_GENRES: Show(u"ジャンルレコード検索中...\r\n"); break;
        case QJP_BUILDING_GENRES:
            Show(Format(u"ジャンルリストを更新しています...\r\n 処理中のレコード [%d]/[%d]", job.nCurrent, job.nTotal));
            break;
        case QJP_BUILDING_NAME_LISTS:
            Show(Format(u"ショップ名 メーカー名 リストを更新しています...\r\n 処理中のレコード [%d]/[%d]", job.nCurrent,
                        job.nTotal));
            break;
        default: Show(std::u16string()); break;
        }
        return;
    }
    Stop(kUpdateTimerLists);
    m_services.FinishProductListRebuild();
    if (job.nState != QJS_FINISHED)
        m_strFailures += u"ERROR : 商品ジャンル ショップ名 メーカー名 リストを更新できませんでした。\r\n";
    EndRun(std::u16string(), true);
}

void QDataUpdatePipeline::RebindDataObjects() {
    for (int s = 0; s < m_workspace.m_project.m_sites.GetCount(); ++s) {
        QSite& site = *m_workspace.m_project.m_sites.GetAt(s);
        // The data objects are taken from the class at index 2, so a site with fewer than three
        // classes is passed over.
        if (site.m_classes.GetCount() < 3) continue;
        QClass& dataClass = *site.m_classes.GetAt(2);
        // Slots are resolved for all data objects before any query runs, because a data set is
        // evaluated over the table of its data object's slot.
        for (int d = 0; d < dataClass.m_data.GetCount(); ++d) dataClass.m_data.GetAt(d)->ResolveDatabaseSlot();
        // Results hold record numbers of the tables just replaced.
        std::vector<QNode*> dataSets;
        dataClass.CollectDataSets(dataSets);
        for (QNode* pNode : dataSets) {
            auto* pDataSet = dynamic_cast<QDataSet*>(pNode);
            if (!pDataSet || !pDataSet->IsProductFilter()) continue;
            // The record lists hold positions within the result, so the query has to run before
            // they are rebuilt.
            pDataSet->RunQuery(0);
            pDataSet->UpdateMarkedRecordLists();
        }
    }
}

// Ends successful, failed and cancelled runs alike. The data sources must be open before the data
// objects are bound to them and queried, and the controls come back last, when the state is
// settled. The text is shown only when bSucceeded is false.
void QDataUpdatePipeline::EndRun(const std::u16string& text, bool bSucceeded) {
    if (m_nTimer) Stop(m_nTimer);
    if (m_bPoolReleased) {
        m_services.OpenDataSources(m_workspace);
        m_bPoolReleased = false;
    }
    RebindDataObjects();
    // Taken after the reopening and the queries, so the minutes shown include them.
    m_nEndTime = m_clock();
    m_bRunning = false;
    // A run that reached its end with one difference file refused has bSucceeded true but
    // m_bSucceeded false, and shows the collected failures with the time taken.
    m_bSucceeded = bSucceeded && m_strFailures.empty();
    if (!bSucceeded)
        Show(text);
    else if (m_bSucceeded)
        Show(UpdateCompletionText(m_nStartTime, m_nEndTime));
    else
        Show(u"データ更新中にエラーが発生しました。\r\n" + m_strFailures +
             Format(u"所要時間は %d 分でした。", (m_nEndTime - m_nStartTime) / 60));
    m_host.EnableControls(true);
}

}  // namespace zelk
