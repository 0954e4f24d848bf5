/*
 * Keeps the settings of one FTP source together with the state of a download, and moves the
 * settings to and from an archive. Store and Load must handle the same fields in the same order,
 * because the record carries no field names. The download state sits in an embedded job, which
 * Store leaves out, Load resets and Assign copies in part.
 */
#include "model/QFtpSettings.h"

#include "platform/QArchive.h"

namespace zelk {

namespace {

// The smallest string record: a one-byte length of 0.
constexpr std::size_t kMinStringBytes = 1;

}  // namespace

// Takes no lock itself: Assign calls it with m_lock already held, and a std::mutex must not be
// locked twice by one thread.
void QFtpDownloadJob::Reset() {
    m_nRunning = 0;
    m_nAbort = 0;
    m_nStatus = 1;
    m_nTotal = 0;
    m_nReceived = 0;
    m_nFileIndex = 0;
    m_strStatusText.clear();
    m_strServer.clear();
    m_strUser.clear();
    m_strPassword.clear();
    m_remoteListing.clear();
    m_remoteListing2.clear();
    m_strExtra1.clear();
    m_strExtra2.clear();
    m_remotePaths.clear();
    m_localPaths.clear();
    m_doneFiles.clear();
}

void QFtpDownloadJob::Assign(const QFtpDownloadJob& source) {
    if (&source == this) return;
    // Takes both mutexes without deadlock, even when two threads assign the same pair of jobs in
    // opposite directions. The self check has to come first, or one mutex would be locked twice.
    std::scoped_lock lock(m_lock, source.m_lock);
    Reset();
    m_strStatusText = source.m_strStatusText;
    m_strServer = source.m_strServer;
    m_strUser = source.m_strUser;
    m_strPassword = source.m_strPassword;
    m_remoteListing = source.m_remoteListing;
    m_remoteListing2 = source.m_remoteListing2;
    m_strExtra1 = source.m_strExtra1;
    m_strExtra2 = source.m_strExtra2;
    m_remotePaths = source.m_remotePaths;
    m_localPaths = source.m_localPaths;
    m_doneFiles = source.m_doneFiles;
}

void QFtpDownloadJob::SetStatus(std::int32_t nStatus) {
    std::lock_guard lock(m_lock);
    m_nStatus = nStatus;
}

std::u16string QFtpDownloadJob::GetStatusText() const {
    std::lock_guard lock(m_lock);
    return m_strStatusText;
}

QFtpSettings::QFtpSettings() { SetDefaults(); }

QFtpSettings::~QFtpSettings() = default;

void QFtpSettings::SetDefaults() {
    m_strHost = u"ftp://";
    m_strUser = u"ユーザーID";
    m_strPassword.clear();
    m_strRemotePath = u"./";
    m_strLocalPath = u"c:\\";
    m_nFlag = 0;
}

bool QFtpSettings::Store(QArchive& ar) const {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteString(m_strHost);
    ar.WriteString(m_strUser);
    // Nothing in the program logs in with a site's settings, so a password
    // in the project file would only be exposed: the field keeps its place
    // but is always empty.
    ar.WriteString(std::u16string_view{});
    ar.WriteString(m_strRemotePath);
    ar.WriteString(m_strLocalPath);
    ar.WriteInt32(static_cast<std::int32_t>(m_extraPaths.size()));
    for (const std::u16string& path : m_extraPaths) ar.WriteString(path);
    ar.WriteInt32(m_nFlag);
    return !ar.Failed();
}

bool QFtpSettings::Load(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    // Entries are appended below, so the old ones must go first. Nothing is rolled back: a false
    // result can leave the fields partly replaced.
    m_extraPaths.clear();
    m_job.Reset();
    m_strHost = ar.ReadString();
    m_strUser = ar.ReadString();
    m_strPassword = ar.ReadString();
    m_strRemotePath = ar.ReadString();
    m_strLocalPath = ar.ReadString();
    const std::int32_t nCount = ar.ReadInt32();
    // Checking before the reserve keeps a damaged count from asking for huge memory: 1000 entries
    // of at least one byte each fail when 10 bytes are left.
    if (nCount > 0 && ar.CheckCount(nCount, kMinStringBytes)) {
        m_extraPaths.reserve(static_cast<std::size_t>(nCount));
        for (std::int32_t i = 0; i < nCount && !ar.Failed(); ++i) {
            std::u16string path = ar.ReadString();
            if (!ar.Failed()) m_extraPaths.push_back(std::move(path));
        }
    }
    m_nFlag = ar.ReadInt32();
    return !ar.Failed();
}

void QFtpSettings::Assign(const QFtpSettings& source) {
    if (&source == this) return;
    m_strHost = source.m_strHost;
    m_strUser = source.m_strUser;
    m_strPassword = source.m_strPassword;
    m_strRemotePath = source.m_strRemotePath;
    m_strLocalPath = source.m_strLocalPath;
    m_extraPaths = source.m_extraPaths;
    m_nFlag = source.m_nFlag;
    // The job's Assign takes the job locks; the fields above are copied without one.
    m_job.Assign(source.m_job);
}

}  // namespace zelk
