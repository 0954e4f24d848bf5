#include "productdata/QProductListRebuild.h"

#include "model/QJobStatus.h"
#include "model/QWorkspace.h"
#include "model/util/StringUtil.h"
#include "platform/QIdleThread.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace zelk {

namespace {

// The genre texts in a fixed order, so that the tree's children come out
// in the same order on every run.
constexpr char16_t kGenreSql[] = u"SELECT 商品ジャンル FROM 商品 GROUP BY 商品ジャンル ORDER BY 商品ジャンル;";
constexpr char16_t kNameSql[] = u"SELECT 商品ジャンル,ショップ名,メーカー名 FROM 商品;";
// A product that has no genre carries this path; it names nothing.
constexpr char16_t kNoGenrePath[] = u">>>>>>";
constexpr int kProgressStep = 100;

void SetProgressTotal(QJobStatus& status, std::int32_t nPhase, std::int32_t nTotal) {
    auto lock = status.Lock();
    status.m_nPhase.store(nPhase);
    status.m_nTotal = nTotal;
    status.m_nCurrent = 0;
}

void SetProgressPosition(QJobStatus& status, int nRecord) {
    if (nRecord % kProgressStep != 0) return;
    auto lock = status.Lock();
    status.m_nCurrent = nRecord;
}

void EndJob(QJobStatus& status, std::int32_t nState) {
    auto lock = status.Lock();
    status.m_nPhase.store(QJP_LISTS_WRITTEN);
    status.m_nState.store(nState);
}

// The fields of one record as text (a null gives an empty text); false when
// the row cannot be read, which makes the whole pass fail.
bool ReadTexts(QDaoRecordset& records, int nRecord, std::initializer_list<std::u16string*> out) {
    int nField = 0;
    for (std::u16string* pText : out) {
        QVariant value;
        if (!records.GetValueAt(nField++, nRecord, value)) return false;
        pText->clear();
        VariantToText(value, *pText);
    }
    return true;
}

std::vector<std::u16string> Split(std::u16string_view text, std::u16string_view separator) {
    std::vector<std::u16string> pieces;
    SplitString(pieces, text, separator);
    return pieces;
}

// The genre pass: every distinct genre text, each of its paths added to
// the tree. false when the record set cannot be opened or a record cannot
// be read.
bool BuildGenreTree(QDaoDatabase& database, QJobStatus& status, QGenreNode& root) {
    QDaoRecordset records(&database);
    const int nCount = OpenRecordsetReadOnly(records, kGenreSql, false);
    if (nCount < 0) return false;
    SetProgressTotal(status, QJP_BUILDING_GENRES, nCount);
    std::u16string genre;
    for (int r = 0; r < nCount; ++r) {
        SetProgressPosition(status, r);
        if (!ReadTexts(records, r, {&genre})) return false;
        for (const std::u16string& path : Split(genre, u";"))
            if (path != kNoGenrePath) root.AddPath(path);
    }
    return true;
}

// The name pass: each product's shop and maker under the keys of each of
// its genre paths. false when the record set cannot be opened or a record
// cannot be read.
bool BuildNameLists(QDaoDatabase& database, QJobStatus& status, QGenreNameList& shops, QGenreNameList& makers) {
    QDaoRecordset records(&database);
    const int nCount = OpenRecordsetReadOnly(records, kNameSql, false);
    if (nCount < 0) return false;
    SetProgressTotal(status, QJP_BUILDING_NAME_LISTS, nCount);
    std::u16string genre, shop, maker;
    for (int r = 0; r < nCount; ++r) {
        SetProgressPosition(status, r);
        if (!ReadTexts(records, r, {&genre, &shop, &maker})) return false;
        for (const std::u16string& path : Split(genre, u";")) {
            const std::vector<std::u16string> levels = Split(path, u">");
            std::vector<std::u16string> keys = {u"::", levels[0] + u"::"};
            // A path of one level has no second-level key.
            if (levels.size() >= 2) keys.push_back(levels[0] + u"::" + levels[1]);
            for (const std::u16string& key : keys) shops.AddNameUnderKey(key, shop);
            for (const std::u16string& key : keys) makers.AddNameUnderKey(key, maker);
        }
    }
    return true;
}

// Builds the lists from the product database; the end state.
std::int32_t BuildFromDatabase(QListRebuildJob& job) {
    QJobStatus& status = *job.m_pStatus;
    QDaoDatabaseSet databases;
    const int nId = databases.Open(job.m_paths.m_strProductDatabase);
    QDaoDatabase* pDatabase = nId > 0 ? databases.FindById(nId) : nullptr;
    if (!pDatabase) return QJS_NO_DATABASE_FILE;
    if (!pDatabase->IsOpen() && !pDatabase->Open(true)) return QJS_DATABASE_UNREADABLE;
    // One read transaction: both passes see the same products.
    pDatabase->BeginReadBatch();
    const bool bRead = BuildGenreTree(*pDatabase, status, job.m_lists.m_genreRoot) &&
                       BuildNameLists(*pDatabase, status, job.m_lists.m_shops, job.m_lists.m_makers);
    pDatabase->EndReadBatch();
    if (!bRead) {
        // Lists of a database that could not be read would be empty or
        // partial; the files and the workspace keep the last good ones.
        job.m_lists.Clear();
        return QJS_DATABASE_UNREADABLE;
    }
    job.m_bListsBuilt = true;
    return job.m_lists.SaveFiles(job.m_paths) ? QJS_FINISHED : QJS_LISTS_NOT_WRITTEN;
}

}  // namespace

unsigned RebuildProductListsThread(QListRebuildJob& job) {
    QJobStatus& status = *job.m_pStatus;
    if (status.GetState() != QJS_RUNNING) {
        status.SetState(QJS_NOT_STARTED);
        return 0;
    }
    job.m_lists.Clear();
    job.m_bListsBuilt = false;
    status.SetPhase(QJP_SEARCHING_GENRES);
    if (job.m_paths.ListFilesNewerThanDatabase() && job.m_lists.LoadFiles(job.m_paths)) {
        job.m_bListsBuilt = true;
        EndJob(status, QJS_FINISHED);
        return 1;
    }
    EndJob(status, BuildFromDatabase(job));
    return 1;
}

QProductListRebuild::~QProductListRebuild() {
    if (m_thread.joinable()) m_thread.join();
}

bool QProductListRebuild::Start(QWorkspace& workspace) {
    QJobStatus& status = workspace.m_jobStatus;
    if (status.GetState() == QJS_RUNNING) return false;
    if (m_thread.joinable()) m_thread.join();
    m_pJob = std::make_unique<QListRebuildJob>();
    m_pJob->m_pStatus = &status;
    m_pJob->m_paths = GetProductListPaths(workspace);
    m_pWorkspace = &workspace;
    {
        auto lock = status.Lock();
        status.m_nRecords = 0;
        status.m_nCurrent = 0;
        status.m_nTotal = 0;
        status.m_nPhase.store(QJP_SEARCHING_GENRES);
        status.m_nState.store(QJS_RUNNING);
    }
    QListRebuildJob* pJob = m_pJob.get();
    if (!StartIdleThread([pJob]() { RebuildProductListsThread(*pJob); }, m_thread)) {
        status.SetState(QJS_NOT_STARTED);
        m_pJob.reset();
        return false;
    }
    return true;
}

bool QProductListRebuild::Finish() {
    if (m_thread.joinable()) m_thread.join();
    if (!m_pJob) return false;
    const bool bBuilt = m_pJob->m_bListsBuilt;
    if (bBuilt && m_pWorkspace) m_pJob->m_lists.InstallInto(*m_pWorkspace);
    m_pJob.reset();
    return bBuilt;
}

}  // namespace zelk
