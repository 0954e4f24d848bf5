// Listing the service's folder and downloading through the worker, against
// a real pyftpdlib server on 127.0.0.1 that the test starts: what is
// listed, how each failure ends the job, and that no partial file is left
// under a file's own name.

#include "model/QFtpSettings.h"
#include "productdata/QFtpDownload.h"
#include "tests/model/util/TempFolder.h"
#include "tests/platform/FtpTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zelk {
namespace {

using zelk::testing::FtpTestServer;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;

using Texts = std::vector<std::u16string>;

// Short limits, so that cases which end by a timeout stay quick. The abort test passes its own
// set, with 60 in the second and fourth places, so that no timeout can end its transfer first.
constexpr QFtpTimeouts kQuick{5, 5, 1, 2};

// Each instance brings its own temporary folder, server and settings, so one case can't leave
// files or a job status behind for the next.
struct DownloadRoot {
    DownloadRoot() : server(folder.FsPath() / "site", "shop", "pass") {
        WriteBytes(folder / u"site\\exact.zip", std::string(65536, 'e'));
        WriteBytes(folder / u"site\\small.csv", "1,2\r\n");
        // The expectations rest on these names: cut_half.zip is to break off mid-file,
        // stall_slow.zip to stop moving. A renamed file would need its cases renamed as well.
        WriteBytes(folder / u"site\\cut_half.zip", std::string(200000, 'c'));
        WriteBytes(folder / u"site\\stall_slow.zip", std::string(200000, 's'));
        WriteBytes(folder / u"site\\diff\\d1.zip", "diff");
        // Two levels down, so it must be absent from the listing.
        WriteBytes(folder / u"site\\diff\\deeper\\no.zip", "deep");
        // Has to exist even if nothing arrives: FailuresTable iterates over it, and
        // directory_iterator throws on a missing folder.
        std::filesystem::create_directories(folder.FsPath() / "local");
        settings.m_strHost = server.Host();
        settings.m_strUser = u"shop";
        settings.m_strPassword = u"pass";
    }
    std::u16string Local(std::u16string_view name) const { return folder / (u"local\\" + std::u16string(name)); }
    // Runs the worker to its end; its status.
    std::int32_t Download(const Texts& remote) {
        Texts local;
        // The local name is what follows the last slash: "/diff/d1.zip" has it at 5, so substr(6)
        // gives "d1.zip". Without a slash npos + 1 wraps to 0 and the whole name is kept.
        for (const std::u16string& path : remote) local.push_back(Local(path.substr(path.find_last_of(u'/') + 1)));
        QFtpDownload download;
        EXPECT_TRUE(download.Start(settings, remote, local, kQuick));
        download.Wait();
        // The status is copied into the return value while the lock is held. The guard is declared
        // after download, so the lock is released before download is destroyed.
        std::lock_guard lock(settings.m_job.m_lock);
        EXPECT_EQ(settings.m_job.m_nRunning, 0);
        return settings.m_job.m_nStatus;
    }
    // Order matters: the server is constructed from the folder's path, and on destruction it goes
    // before the folder does.
    TempFolder folder;
    FtpTestServer server;
    QFtpSettings settings;
};

TEST(FtpDownload, ListsTheLoginFolderAndOneLevelBelow) {
    DownloadRoot root;
    bool bComplete = false;
    std::u16string error;
    ASSERT_EQ(ListRemoteFiles(root.settings, kQuick, bComplete, error), 5) << Utf8(error);
    EXPECT_TRUE(bComplete);
    Texts listing = root.settings.m_job.m_remoteListing;
    // Sorted because the order of the listing is not part of the test; '/' comes before the
    // letters. Files of the login folder are listed by bare name, those one level below with a
    // leading slash and their folder.
    std::sort(listing.begin(), listing.end());
    EXPECT_EQ(listing, (Texts{u"/diff/d1.zip", u"cut_half.zip", u"exact.zip", u"small.csv", u"stall_slow.zip"}));

    // Empty settings are refused before any contact, in this order.
    struct Case {
        const char16_t* host;
        const char16_t* user;
        const char16_t* password;
        int nResult;
    };
    // Each case leaves the later fields empty too, so the result shows which one is looked at
    // first: host, then user, then password.
    for (const Case& c : {Case{u"", u"", u"", QFTP_NO_HOST}, Case{u"h", u"", u"", QFTP_NO_USER},
                          Case{u"h", u"u", u"", QFTP_NO_PASSWORD}}) {
        QFtpSettings empty;
        empty.m_strHost = c.host;
        empty.m_strUser = c.user;
        empty.m_strPassword = c.password;
        EXPECT_EQ(ListRemoteFiles(empty, kQuick, bComplete, error), c.nResult);
    }
    // A refused login lists nothing.
    root.settings.m_strPassword = u"wrong";
    // The 0 comes with bComplete false and an error text, which sets it apart from a listing that
    // ran to its end.
    EXPECT_EQ(ListRemoteFiles(root.settings, kQuick, bComplete, error), 0);
    EXPECT_FALSE(bComplete);
    EXPECT_NE(error, u"");
}

TEST(FtpDownload, FilesArriveWhole) {
    DownloadRoot root;
    // 65536 bytes take a second read that returns nothing.
    EXPECT_EQ(root.Download({u"exact.zip", u"/diff/d1.zip", u"small.csv"}), QFTP_OK);
    EXPECT_EQ(ReadBytes(root.Local(u"exact.zip")), std::string(65536, 'e'));
    EXPECT_EQ(ReadBytes(root.Local(u"d1.zip")), "diff");
    // Holds the local paths, in the order requested.
    EXPECT_EQ(root.settings.m_job.m_doneFiles, (Texts{root.Local(u"exact.zip"), root.Local(u"d1.zip"),
                                                       root.Local(u"small.csv")}));
    EXPECT_EQ(root.settings.m_job.GetStatusText(), u"");
    // The counters are those of the last file, not a sum: "1,2\\r\\n" is 5 bytes, while the three
    // files together have 65545.
    EXPECT_EQ(root.settings.m_job.m_nReceived, 5);
    EXPECT_EQ(root.settings.m_job.m_nTotal, 5);

    // Nothing to fetch: not started, and that counts as a download that went well.
    QFtpDownload download;
    EXPECT_FALSE(download.Start(root.settings, {}, {}));
    EXPECT_EQ(root.settings.m_job.m_nStatus, QFTP_OK);
    EXPECT_EQ(root.settings.m_job.m_nRunning, 0);
}

TEST(FtpDownload, FailuresTable) {
    struct Case {
        const char* what;
        Texts remote;
        std::int32_t nStatus;
        const char* text;  // the start of the status text
        Texts arrived;
    };
    // A failed file does not stop the ones after it, and the job keeps the failure as its status
    // whether the good file came before or after.
    const Case cases[] = {
        {"missing first, second arrives", {u"missing.zip", u"small.csv"}, QFTP_NOT_FOUND,
         "指定のファイルが見つかりませんでした。", {u"small.csv"}},
        {"connection dropped mid-file", {u"cut_half.zip"}, QFTP_INCOMPLETE, "ダウンロードが途中で失敗しました。", {}},
        {"a stalled transfer times out", {u"stall_slow.zip", u"small.csv"}, QFTP_INCOMPLETE, "", {u"small.csv"}},
        {"earlier success, later failure", {u"small.csv", u"missing.zip"}, QFTP_NOT_FOUND,
         "指定のファイルが見つかりませんでした。", {u"small.csv"}},
        {"a path out of the folders", {u"/../exact.zip"}, QFTP_NOT_FOUND, "", {}},
    };
    for (const Case& c : cases) {
        DownloadRoot root;
        EXPECT_EQ(root.Download(c.remote), c.nStatus) << c.what;
        // rfind with position 0 tests for a prefix: it gives 0 if the text starts with c.text,
        // otherwise npos. An empty c.text matches any status text.
        EXPECT_EQ(Utf8(root.settings.m_job.GetStatusText()).rfind(c.text, 0), 0u)
            << c.what << ": " << Utf8(root.settings.m_job.GetStatusText());
        Texts arrived;
        // Iteration order is unspecified, which does no harm as no case expects more than one
        // file. A leftover under a temporary name would be listed too and fail the comparison.
        for (const auto& entry : std::filesystem::directory_iterator(root.folder.FsPath() / "local"))
            arrived.push_back(FromFsPath(entry.path().filename()));
        EXPECT_EQ(arrived, c.arrived) << c.what;  // no partial file under any name
    }
}

TEST(FtpDownload, BadLoginAndAbort) {
    DownloadRoot root;
    root.settings.m_strPassword = u"wrong";
    EXPECT_EQ(root.Download({u"small.csv", u"exact.zip"}), QFTP_NO_CONNECTION);
    EXPECT_NE(Utf8(root.settings.m_job.GetStatusText()).find("ログインできませんでした"), std::string::npos);
    // The password that was tried must not show up in the text for the user.
    EXPECT_EQ(Utf8(root.settings.m_job.GetStatusText()).find("wrong"), std::string::npos);

    // An abort stops a stalled transfer long before its timeout.
    DownloadRoot slow;
    QFtpDownload download;
    ASSERT_TRUE(download.Start(slow.settings, {u"stall_slow.zip"}, {slow.Local(u"stall_slow.zip")},
                               QFtpTimeouts{5, 60, 1, 60}));
    const auto start = std::chrono::steady_clock::now();
    // Start returns while the worker is still busy; the half second gives it time to get into the
    // transfer before the abort.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    download.Abort();
    download.Wait();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(slow.settings.m_job.m_nStatus, QFTP_INCOMPLETE);
    EXPECT_FALSE(std::filesystem::exists(ToFsPath(slow.Local(u"stall_slow.zip"))));
    // The name with ".part" added must be gone as well, not just the final one.
    EXPECT_FALSE(std::filesystem::exists(ToFsPath(slow.Local(u"stall_slow.zip.part"))));
}

}  // namespace
}  // namespace zelk
