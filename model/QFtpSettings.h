#pragma once
// QFtpSettings is the record of one FTP source: host, user, password and the
// remote and local paths. Every site keeps one in the project file (edited
// through the site's property codes, never used for a transfer); the product
// data update dialog holds another and downloads through it. The download
// state lives in the embedded QFtpDownloadJob, which a worker thread and the
// dialog share under the job's lock.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zelk {

class QArchive;

// The state of one download of product data. Only the update dialog starts
// and watches a job; a site's job stays reset. Every field is guarded by
// m_lock wherever a worker may run.
class QFtpDownloadJob {
public:
    QFtpDownloadJob() { Reset(); }
    QFtpDownloadJob(const QFtpDownloadJob&) = delete;
    QFtpDownloadJob& operator=(const QFtpDownloadJob&) = delete;

    // Idle: flags 0, status 1, counters 0, every text and list emptied. The
    // lock is not taken; callers hold it where the worker may run.
    void Reset();

    // Resets this job, then copies the source's texts and text lists (not
    // its flags, counters or status). Both locks are held while copying.
    void Assign(const QFtpDownloadJob& source);

    // The status under the lock.
    void SetStatus(std::int32_t nStatus);
    // A copy of the status text, taken under the lock.
    std::u16string GetStatusText() const;

    mutable std::mutex m_lock;
    std::int32_t m_nRunning = 0;
    std::int32_t m_nAbort = 0;
    // 1 at reset and while all goes well; 0 or below a failure.
    std::int32_t m_nStatus = 1;
    std::int32_t m_nTotal = 0;
    std::int32_t m_nReceived = 0;
    std::int32_t m_nFileIndex = 0;
    std::u16string m_strStatusText;
    std::u16string m_strServer;
    std::u16string m_strUser;
    std::u16string m_strPassword;
    std::vector<std::u16string> m_remoteListing;
    std::vector<std::u16string> m_remoteListing2;
    std::u16string m_strExtra1;
    std::u16string m_strExtra2;
    std::vector<std::u16string> m_remotePaths;
    std::vector<std::u16string> m_localPaths;
    std::vector<std::u16string> m_doneFiles;
};

class QFtpSettings {
public:
    // A reset job and the defaults.
    QFtpSettings();
    virtual ~QFtpSettings();
    QFtpSettings(const QFtpSettings&) = delete;
    QFtpSettings& operator=(const QFtpSettings&) = delete;

    // The five strings and the flag take their defaults ("ftp://",
    // "ユーザーID", empty, "./", "c:\"; 0); the path list and the job stay.
    void SetDefaults();

    // The FTP record of a site: host, user, password, remote path, local
    // path, the count and entries of the path list, the flag. The program
    // never sends a site's password anywhere, so the record carries it as an
    // empty string: no password is kept in project files. False for an
    // archive of the other direction or one that has failed.
    virtual bool Store(QArchive& ar) const;
    // Empties the path list, resets the job and reads the record. A stored
    // password (files written elsewhere may hold one) is read and kept in
    // memory; the next save drops it. A count of 0 or less reads no entries;
    // a count larger than the bytes left fails the archive. False when the
    // archive is of the other direction or failed.
    virtual bool Load(QArchive& ar);

    // Copies the five strings, the path list, the flag and, through the
    // job's Assign, the job's texts and lists.
    void Assign(const QFtpSettings& source);

    std::u16string m_strHost;
    std::u16string m_strUser;
    std::u16string m_strPassword;
    std::u16string m_strRemotePath;
    std::u16string m_strLocalPath;
    // Kept, stored, loaded and copied unchanged; nothing gives them a meaning.
    std::vector<std::u16string> m_extraPaths;
    std::int32_t m_nFlag = 0;
    // Not stored.
    QFtpDownloadJob m_job;
};

}  // namespace zelk
