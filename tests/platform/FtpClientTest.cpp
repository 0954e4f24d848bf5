// The FTP client against a real pyftpdlib server on 127.0.0.1: listings
// (MLSD, names in UTF-8), sizes and downloads, and how each failure is told;
// the listing parsers and the host check on their own.

#include "platform/QFtpClient.h"
#include "tests/model/util/TempFolder.h"
#include "tests/platform/FtpTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zelk {
namespace {

using zelk::testing::FtpTestServer;
using zelk::testing::TempFolder;
using zelk::testing::Utf8;
using zelk::testing::WriteBytes;

// The table feeds two parsers, and bMlsd picks which one reads a line. In the MLSD form "Type=dir"
// must count as well as "type=dir", and the name is all that follows the space after the facts, so
// its own spaces stay.
TEST(FtpListing, LinesOfEachForm) {
    struct Case {
        bool bMlsd;
        const char* line;
        bool bEntry;
        const char* name;
        bool bFolder;
    };
    const Case cases[] = {
        {true, "type=file;size=12;modify=20240101000000; data_all_1.zip", true, "data_all_1.zip", false},
        {true, "Type=dir;Modify=20240101000000; diff", true, "diff", true},
        {true, "type=cdir; .", false, "", false},
        {true, "type=pdir; ..", false, "", false},
        {true, "type=file;size=1; name with spaces.csv", true, "name with spaces.csv", false},
        {true, "type=OS.unix=symlink; link", false, "", false},
        {true, "no facts", false, "", false},
        {false, "-rw-r--r--   1 owner group   12 Jan 01 00:00 data_all_1.zip", true, "data_all_1.zip", false},
        {false, "drwxr-xr-x   2 owner group 4096 Jan 01  2024 diff", true, "diff", true},
        {false, "total 8", false, "", false},
        {false, "01-01-24  10:00AM       <DIR>          sub", true, "sub", true},
        {false, "01-01-24  10:00AM                  123 a b.csv", true, "a b.csv", false},
        {false, "lrwxrwxrwx 1 o g 4 Jan 01 00:00 link -> x", false, "", false},
        {false, "", false, "", false},
    };
    for (const Case& c : cases) {
        std::string name;
        bool bFolder = false;
        const bool bEntry = c.bMlsd ? ParseMlsdLine(c.line, name, bFolder) : ParseListLine(c.line, name, bFolder);
        EXPECT_EQ(bEntry, c.bEntry) << c.line;
        // A refused line is checked only for being refused. The name and folder flag in those rows
        // are fillers, so the parsers may leave anything in the two outputs.
        if (bEntry) {
            EXPECT_EQ(name, c.name) << c.line;
            EXPECT_EQ(bFolder, c.bFolder) << c.line;
        }
    }
}

TEST(FtpClient, HostForms) {
    const std::pair<const char16_t*, bool> cases[] = {
        {u"ftp.example.com", true},  {u"ftp://ftp.example.com/", true}, {u"FTP://127.0.0.1:2121", true},
        {u"[::1]:21", true},         {u"ftp://", false},                {u"", false},
        {u"user@host", false},       {u"host/path", false},             {u"host name", false},
        {u"-oProxy", false},
    };
    for (const auto& [host, bAccepted] : cases) {
        // A new client for each host, so that the error one refused address leaves behind can't be
        // taken for the answer to the next.
        QFtpClient client;
        EXPECT_EQ(client.SetServer(host, u"u", u"p"), bAccepted) << Utf8(host);
        EXPECT_EQ(client.GetError(), bAccepted ? QFtpError::None : QFtpError::BadAddress) << Utf8(host);
    }
}

class FtpClientServer : public ::testing::Test {
protected:
    // The served folder is "site", one level below the temporary folder, because the server's port
    // file is written beside it as "site.port". Inside it, that file would turn up in the root
    // listing and break the exact comparison.
    FtpClientServer() : m_server(m_folder.FsPath() / "site", "shop", "s3cret-pass") {
        WriteBytes(m_folder / u"site\\one.zip", "zip bytes");
        WriteBytes(m_folder / u"site\\日本語.csv", "a,b\r\n");
        WriteBytes(m_folder / u"site\\diff\\inner.zip", std::string(65536, 'x'));
    }
    // Sets up the shared client and hands it back. EXPECT is used since an ASSERT needs a function
    // that returns void.
    QFtpClient& Connect(const char16_t* password = u"s3cret-pass") {
        m_client.SetTimeouts(QFtpTimeouts{5, 5, 1, 5});
        EXPECT_TRUE(m_client.SetServer(m_server.Host(), u"shop", password));
        return m_client;
    }
    // The order of these members matters. The server is built from the folder's path, and on
    // destruction, which runs backwards, the server process is stopped and waited for before the
    // folder object goes.
    TempFolder m_folder;
    FtpTestServer m_server;
    QFtpClient m_client;
};

TEST_F(FtpClientServer, ListsSizesAndDownloads) {
    QFtpClient& client = Connect();
    std::vector<QFtpEntry> entries;
    ASSERT_TRUE(client.ListFolder(u"", entries)) << Utf8(client.GetErrorText());
    std::vector<std::pair<std::u16string, bool>> seen;
    for (const QFtpEntry& entry : entries) seen.emplace_back(entry.strName, entry.bFolder);
    // A listing comes in whatever order the server gives, so it is sorted before the comparison.
    // Names compare by UTF-16 unit, which puts the Japanese name last.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, bool>>{
                        {u"diff", true}, {u"one.zip", false}, {u"日本語.csv", false}}));
    // Emptied here, so the count of 1 below holds whether ListFolder appends or replaces.
    entries.clear();
    ASSERT_TRUE(client.ListFolder(u"diff", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].strName, u"inner.zip");

    std::int64_t nSize = 0;
    ASSERT_TRUE(client.GetFileSize(u"/diff/inner.zip", nSize));
    EXPECT_EQ(nSize, 65536);
    std::string received;
    // The sink appends, because a file may arrive in several pieces. It returns true to go on;
    // false ends the transfer, as the Aborted case below shows.
    ASSERT_TRUE(client.Download(u"/diff/inner.zip", [&](const char* p, std::size_t n) {
        received.append(p, n);
        return true;
    }));
    EXPECT_EQ(received, std::string(65536, 'x'));
    received.clear();
    // A relative, non-ASCII path, where the download above used one from the root with a leading
    // slash.
    ASSERT_TRUE(client.Download(u"日本語.csv", [&](const char* p, std::size_t n) {
        received.append(p, n);
        return true;
    }));
    EXPECT_EQ(received, "a,b\r\n");
}

// A server without MLSD is listed through LIST.
TEST(FtpClient, ListsAServerWithoutMlsd) {
    TempFolder folder;
    WriteBytes(folder / u"site\\a b.zip", "z");
    WriteBytes(folder / u"site\\sub\\c.csv", "c");
    FtpTestServer server(folder.FsPath() / "site", "shop", "pass", true);
    QFtpClient client;
    client.SetTimeouts(QFtpTimeouts{5, 5, 1, 5});
    ASSERT_TRUE(client.SetServer(server.Host(), u"shop", u"pass"));
    // The second pass uses the same client, which by then has already met a server without MLSD,
    // and must still give the same list.
    for (int nTimes = 0; nTimes < 2; ++nTimes) {
        std::vector<QFtpEntry> entries;
        ASSERT_TRUE(client.ListFolder(u"", entries)) << Utf8(client.GetErrorText());
        std::vector<std::pair<std::u16string, bool>> seen;
        for (const QFtpEntry& entry : entries) seen.emplace_back(entry.strName, entry.bFolder);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, bool>>{{u"a b.zip", false}, {u"sub", true}}));
    }
}

TEST_F(FtpClientServer, FailuresAreToldWithoutTheCredentials) {
    QFtpClient& client = Connect();
    std::int64_t nSize = 0;
    EXPECT_FALSE(client.GetFileSize(u"missing.zip", nSize));
    EXPECT_EQ(client.GetError(), QFtpError::NotFound);
    // A file one.zip does exist in the served folder, so the refusal is about the ".." step and
    // not about a missing name.
    EXPECT_FALSE(client.Download(u"../one.zip", [](const char*, std::size_t) { return true; }));
    EXPECT_EQ(client.GetError(), QFtpError::NotFound);
    // A sink that refuses stops the transfer.
    EXPECT_FALSE(client.Download(u"one.zip", [](const char*, std::size_t) { return false; }));
    EXPECT_EQ(client.GetError(), QFtpError::Aborted);

    QFtpClient wrong;
    wrong.SetTimeouts(QFtpTimeouts{5, 5, 1, 5});
    ASSERT_TRUE(wrong.SetServer(m_server.Host(), u"shop", u"wrong-pass"));
    std::vector<QFtpEntry> entries;
    EXPECT_FALSE(wrong.ListFolder(u"", entries));
    EXPECT_EQ(wrong.GetError(), QFtpError::Login);
    // The error text must hold neither the password nor the user name, since it may be displayed
    // or logged.
    EXPECT_EQ(Utf8(wrong.GetErrorText()).find("wrong-pass"), std::string::npos);
    EXPECT_EQ(Utf8(wrong.GetErrorText()).find("shop"), std::string::npos);

    // Nobody listens on the port the server had before it started.
    QFtpClient refused;
    refused.SetTimeouts(QFtpTimeouts{5, 5, 1, 5});
    // SetServer accepts a port where nothing answers, just as it accepted the wrong password
    // above: it judges the form of the address, and connection and login errors come with the
    // first request.
    ASSERT_TRUE(refused.SetServer(u"127.0.0.1:1", u"shop", u"s3cret-pass"));
    EXPECT_FALSE(refused.ListFolder(u"", entries));
    EXPECT_EQ(refused.GetError(), QFtpError::Connect);
}

}  // namespace
}  // namespace zelk
