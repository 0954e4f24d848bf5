/*
 * Lists the files of an FTP server and downloads a batch of them on a background thread. Start
 * copies the server data and the paths into the job inside the settings, and FtpDownloadThread
 * works from that copy, reporting progress, finished files and status back through the job under
 * its lock. Abort sets a flag there that the thread looks at between files and hands to the client
 * as a check. The settings must outlive the thread, which holds a plain pointer to them.
 */
#include "productdata/QFtpDownload.h"

#include "model/QFtpSettings.h"
#include "model/util/PathForm.h"
#include "platform/QIdleThread.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zelk {

namespace {

bool ConnectClient(QFtpClient& client, const std::u16string& host, const std::u16string& user,
                   const std::u16string& password, const QFtpTimeouts& timeouts) {
    client.SetTimeouts(timeouts);
    return client.SetServer(host, user, password);
}

// The job's failure, kept as the last one.
void RecordFailure(QFtpDownloadJob& job, std::int32_t nStatus, std::u16string_view text, std::u16string& message) {
    // The text goes to the caller's variable and reaches the job when the thread ends, so of
    // several failures the last one is shown. Call it without the job's lock, as all callers here
    // do.
    message = text;
    job.SetStatus(nStatus);
}

std::int32_t StatusOf(QFtpError error) {
    switch (error) {
    case QFtpError::NotFound: return QFTP_NOT_FOUND;
    case QFtpError::NotReadable: return QFTP_NOT_OPENED;
    case QFtpError::Connect:
    case QFtpError::Login:
    case QFtpError::BadAddress: return QFTP_NO_CONNECTION;
    // An aborted transfer also ends up here, as incomplete.
    default: return QFTP_INCOMPLETE;
    }
}

}  // namespace

int ListRemoteFiles(QFtpSettings& settings, const QFtpTimeouts& timeouts, bool& bComplete, std::u16string& error) {
    QFtpDownloadJob& job = settings.m_job;
    {
        // Emptied before the checks, so that a call that fails early leaves no names from the last
        // one.
        std::lock_guard lock(job.m_lock);
        job.m_remoteListing.clear();
        job.m_remoteListing2.clear();
    }
    bComplete = false;
    error.clear();
    // These codes come back in place of the file count, with error empty and bComplete false.
    if (settings.m_strHost.empty()) return QFTP_NO_HOST;
    if (settings.m_strUser.empty()) return QFTP_NO_USER;
    if (settings.m_strPassword.empty()) return QFTP_NO_PASSWORD;

    QFtpClient client;
    if (!ConnectClient(client, settings.m_strHost, settings.m_strUser, settings.m_strPassword, timeouts)) {
        error = client.GetErrorText();
        return 0;
    }
    std::vector<QFtpEntry> entries;
    bComplete = client.ListFolder(u"", entries);
    if (!bComplete) error = client.GetErrorText();
    std::vector<std::u16string> folders;
    {
        // Taken after the network call, so that nobody waits for the server to reach the job.
        std::lock_guard lock(job.m_lock);
        for (const QFtpEntry& entry : entries) {
            // "/" separates folder and file in the listing, so a name holding one could not be
            // told apart from a path.
            if (entry.strName.find(u'/') != std::u16string::npos) continue;
            if (entry.bFolder)
                folders.push_back(entry.strName);
            else
                job.m_remoteListing.push_back(entry.strName);
        }
    }
    // A login or connection that failed on the first listing fails the
    // others the same way.
    if (!bComplete && entries.empty()) return 0;
    // Goes one level down; folders inside these are left out. File a.jpg in folder img is listed
    // as /img/a.jpg, while a file at the top has its bare name.
    for (const std::u16string& folder : folders) {
        std::vector<QFtpEntry> inner;
        if (!client.ListFolder(folder, inner)) {
            // bComplete is still true just for the first failure, so error keeps that one's text.
            // Later folders are still tried, and what a failed listing did return is kept.
            if (bComplete) error = client.GetErrorText();
            bComplete = false;
        }
        std::lock_guard lock(job.m_lock);
        for (const QFtpEntry& entry : inner)
            if (!entry.bFolder && entry.strName.find(u'/') == std::u16string::npos)
                job.m_remoteListing.push_back(u"/" + folder + u"/" + entry.strName);
    }
    std::lock_guard lock(job.m_lock);
    return static_cast<int>(job.m_remoteListing.size());
}

unsigned FtpDownloadThread(QFtpSettings& settings, const QFtpTimeouts& timeouts) {
    QFtpDownloadJob& job = settings.m_job;
    std::u16string server, user, password;
    std::size_t nFiles = 0;
    {
        std::lock_guard lock(job.m_lock);
        job.m_nStatus = QFTP_OK;
        job.m_strStatusText = u"ダウンロード中";
        server = job.m_strServer;
        user = job.m_strUser;
        password = job.m_strPassword;
        // Paths are paired by index, so extra entries in the longer list are ignored.
        nFiles = job.m_localPaths.size() < job.m_remotePaths.size() ? job.m_localPaths.size()
                                                                    : job.m_remotePaths.size();
    }
    std::u16string message;
    std::int32_t nLastReceived = 0;
    QFtpClient client;
    // The check takes the job's lock itself, so the client must not be called while this thread
    // holds it.
    client.SetAbortCheck([&job] {
        std::lock_guard lock(job.m_lock);
        return job.m_nAbort != 0;
    });
    if (!ConnectClient(client, server, user, password, timeouts)) {
        RecordFailure(job, QFTP_NO_CONNECTION, client.GetErrorText(), message);
        // Skips the loop but not the end of the function, which has to store the message and clear
        // m_nRunning.
        nFiles = 0;
    }
    for (std::size_t i = 0; i < nFiles; ++i) {
        std::u16string remote, local;
        {
            std::lock_guard lock(job.m_lock);
            if (job.m_nAbort) break;
            job.m_nFileIndex = static_cast<std::int32_t>(i);
            job.m_nTotal = 0;
            job.m_nReceived = 0;
            remote = job.m_remotePaths[i];
            local = job.m_localPaths[i];
        }
        // A size below zero means unknown; the byte count is then not compared after the transfer.
        std::int64_t nSize = -1;
        if (!client.GetFileSize(remote, nSize)) {
            const QFtpError error = client.GetError();
            RecordFailure(job, StatusOf(error), client.GetErrorText(), message);
            // Without a connection or a login no other file arrives either.
            if (error == QFtpError::Connect || error == QFtpError::Login || error == QFtpError::Aborted) break;
            continue;
        }
        {
            std::lock_guard lock(job.m_lock);
            job.m_nTotal = static_cast<std::int32_t>(nSize);
        }
        const std::filesystem::path target = ToFsPath(local);
        std::filesystem::path partial = target;
        // The data goes to a second name beside the target, so a broken transfer leaves an
        // existing target file as it was.
        partial += ToFsPath(kPartialDownloadSuffix);
        std::FILE* pFile = std::fopen(partial.c_str(), "wb");
        if (!pFile) {
            RecordFailure(job, QFTP_INCOMPLETE, u"ダウンロードしたファイルを保存できませんでした。", message);
            continue;
        }
        std::int64_t nReceived = 0;
        const bool bTransferred = client.Download(remote, [&](const char* pData, std::size_t n) {
            // A short write, as on a full disk, answers false to the client and so counts as a
            // failed transfer.
            if (std::fwrite(pData, 1, n, pFile) != n) return false;
            nReceived += static_cast<std::int64_t>(n);
            std::lock_guard lock(job.m_lock);
            job.m_nReceived = static_cast<std::int32_t>(nReceived);
            return true;
        });
        // fclose writes out what is still buffered, so its failure means the file is not whole
        // even if the transfer was.
        const bool bClosed = std::fclose(pFile) == 0;
        nLastReceived = static_cast<std::int32_t>(nReceived);
        std::error_code ec;
        // If the server gave 1000 bytes and 600 arrived, the file is not renamed but removed
        // below, even when the client reported success.
        if (bTransferred && bClosed && (nSize < 0 || nReceived == nSize)) {
            std::filesystem::rename(partial, target, ec);
            if (!ec) {
                std::lock_guard lock(job.m_lock);
                job.m_doneFiles.push_back(local);
                continue;
            }
        }
        // Also reached when the rename failed, so no partial file is meant to stay behind.
        std::filesystem::remove(partial, ec);
        if (!bTransferred && client.GetError() != QFtpError::None) {
            const QFtpError error = client.GetError();
            RecordFailure(job, StatusOf(error), client.GetErrorText(), message);
            // Other errors, such as a missing file, concern this file alone and the loop goes on
            // to the next.
            if (error == QFtpError::Connect || error == QFtpError::Login || error == QFtpError::Aborted) break;
        } else {
            // Without an error from the client the cause is local or a wrong length: a failed
            // write, close or rename, or a size that does not match.
            RecordFailure(job, QFTP_INCOMPLETE, u"ダウンロードが途中で失敗しました。", message);
        }
    }
    std::lock_guard lock(job.m_lock);
    // Without a failure the message is empty, which clears the "downloading" text. Text and
    // m_nRunning change under one lock, so a reader that sees the job stopped also sees its final
    // text.
    job.m_strStatusText = message;
    job.m_nRunning = 0;
    // The count is that of the last file transferred, not the sum of the batch.
    return job.m_nStatus == QFTP_OK ? static_cast<unsigned>(nLastReceived) : 0u;
}

QFtpDownload::~QFtpDownload() {
    // Must come before Wait, which would otherwise sit through the rest of the batch.
    Abort();
    Wait();
}

void QFtpDownload::Wait() {
    if (m_thread.joinable()) m_thread.join();
}

void QFtpDownload::Abort() {
    // Once the thread is joined the settings may be gone, so they are not touched then.
    if (!m_pSettings || !m_thread.joinable()) return;
    std::lock_guard lock(m_pSettings->m_job.m_lock);
    m_pSettings->m_job.m_nAbort = 1;
}

bool QFtpDownload::Start(QFtpSettings& settings, const std::vector<std::u16string>& remotePaths,
                         const std::vector<std::u16string>& localPaths, const QFtpTimeouts& timeouts) {
    // Waits for an earlier download to finish without aborting it, so this call can block for
    // long. The job must not be reset while that thread still uses it.
    Wait();
    m_pSettings = &settings;
    QFtpDownloadJob& job = settings.m_job;
    {
        std::lock_guard lock(job.m_lock);
        job.Reset();
        job.m_strServer = settings.m_strHost;
        job.m_strUser = settings.m_strUser;
        job.m_strPassword = settings.m_strPassword;
        // The job is already reset here, so a call with an empty list still clears the last
        // results.
        if (remotePaths.empty() || localPaths.empty()) return false;
        job.m_remotePaths = remotePaths;
        job.m_localPaths = localPaths;
        // Set before the thread starts; set afterwards, it could overwrite the 0 of a thread that
        // has already finished.
        job.m_nRunning = 1;
    }
    QFtpSettings* pSettings = &settings;
    // timeouts is captured by value, because the caller's object may be gone while the thread
    // runs.
    if (!StartIdleThread([pSettings, timeouts] { FtpDownloadThread(*pSettings, timeouts); }, m_thread)) {
        std::lock_guard lock(job.m_lock);
        // No thread exists to clear the flag, so it is taken back here.
        job.m_nRunning = 0;
        job.m_nStatus = QFTP_NO_CONNECTION;
        job.m_strStatusText = u"ダウンロードを開始できませんでした。";
        return false;
    }
    return true;
}

}  // namespace zelk
