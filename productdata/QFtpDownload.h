#pragma once
// The FTP side of the product data update: listing the service's login
// folder (and one level of sub-folders) into a QFtpSettings' download job,
// and downloading files on a worker thread of idle priority that reports
// through the same job, under its lock, block by block.
//
// Every file is written to "<local path>.part" and takes its own name only
// once every byte the server announced has arrived, so an interrupted
// download never leaves a file that looks complete. A listing that failed
// part-way says so, so that its caller removes nothing on its word.
//
// Download status (the job's m_nStatus after the worker ended): 1 every
// file arrived (or none was asked for); -1 a transfer broke off, stalled
// or was aborted; -2 a remote file could not be opened; -3 a remote file
// was not found; -4 no connection or no login. The status keeps the last
// failure, and the status text is that failure's text (empty when every
// file arrived).

#include "platform/QFtpClient.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zelk {

class QFtpSettings;

inline constexpr std::int32_t QFTP_OK = 1;
inline constexpr std::int32_t QFTP_INCOMPLETE = -1;
inline constexpr std::int32_t QFTP_NOT_OPENED = -2;
inline constexpr std::int32_t QFTP_NOT_FOUND = -3;
inline constexpr std::int32_t QFTP_NO_CONNECTION = -4;

// Results of ListRemoteFiles besides the count.
inline constexpr int QFTP_NO_HOST = -1;
inline constexpr int QFTP_NO_USER = -2;
inline constexpr int QFTP_NO_PASSWORD = -3;

// The suffix of a file being downloaded.
inline constexpr char16_t kPartialDownloadSuffix[] = u".part";

// Lists the login folder's files by name and each sub-folder's files as
// "/" + folder + "/" + name into the job's remote listing (both listing
// lists are emptied first). The number listed, 0 when nothing could be
// listed, or QFTP_NO_HOST / QFTP_NO_USER / QFTP_NO_PASSWORD (checked in
// that order) without contacting the server. bComplete is false when any
// folder could not be listed whole; what was listed stays. error receives
// the client's text of the first failure.
int ListRemoteFiles(QFtpSettings& settings, const QFtpTimeouts& timeouts, bool& bComplete, std::u16string& error);

// The worker's body: downloads the job's remote paths to its local paths,
// pairwise. Returns the bytes received of the last file, 0 after a failure.
unsigned FtpDownloadThread(QFtpSettings& settings, const QFtpTimeouts& timeouts);

class QFtpDownload {
public:
    QFtpDownload() = default;
    // Asks a running worker to stop and waits for it.
    virtual ~QFtpDownload();
    QFtpDownload(const QFtpDownload&) = delete;
    QFtpDownload& operator=(const QFtpDownload&) = delete;

    // Resets the job, copies host, user and password into it and the two
    // lists, sets running and starts the worker. false, with running 0 and
    // status 1, when either list is empty; false with status -4 when no
    // thread could be made.
    bool Start(QFtpSettings& settings, const std::vector<std::u16string>& remotePaths,
               const std::vector<std::u16string>& localPaths, const QFtpTimeouts& timeouts = {});
    // Waits for the worker to end.
    void Wait();
    // Sets the job's abort flag: the worker stops after the current block.
    void Abort();

private:
    std::thread m_thread;
    QFtpSettings* m_pSettings = nullptr;  // not owned
};

}  // namespace zelk
