#pragma once
// Helpers of the update tests: a real FTP server (Debian's pyftpdlib,
// started by the test on 127.0.0.1 at a free port and stopped with it),
// and real zip archives written with minizip.

#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zelk::testing {

class FtpTestServer {
public:
    // Serves the folder to the user; Port() is 0 when it did not start.
    // bWithoutMlsd: a server that knows only LIST for listings.
    FtpTestServer(const std::filesystem::path& root, const std::string& user, const std::string& password,
                  bool bWithoutMlsd = false) {
        std::filesystem::create_directories(root);
        const std::filesystem::path portFile = root.parent_path() / (root.filename().string() + ".port");
        std::filesystem::remove(portFile);
        const std::string script = ZELK_SOURCE_DIR "/tests/platform/ftp_server.py";
        m_pid = ::fork();
        if (m_pid == 0) {
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            ::execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), user.c_str(), password.c_str(),
                    portFile.c_str(), bWithoutMlsd ? "nomlsd" : static_cast<char*>(nullptr),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            std::ifstream in(portFile);
            if (in >> m_nPort) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_nPort == 0) ADD_FAILURE() << "the FTP server did not start";
    }
    ~FtpTestServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    int Port() const { return m_nPort; }
    // "127.0.0.1:port", as the host field holds it.
    std::u16string Host() const { return Utf8ToWide("127.0.0.1:" + std::to_string(m_nPort)); }

private:
    pid_t m_pid = -1;
    int m_nPort = 0;
};

// A zip archive of the entries (name as stored, bytes), stored without
// compression so that a test can damage an entry's data in place.
inline void WriteZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries,
                     bool bUtf8Names = false) {
    std::filesystem::create_directories(path.parent_path());
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0,
                                          -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0,
                                          bUtf8Names ? (1u << 11) : 0u, 0),
                  ZIP_OK);
        if (!bytes.empty()) {
            ASSERT_EQ(zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())), ZIP_OK);
        }
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Flips one byte of the first stored occurrence of the text in the file.
inline void DamageFile(const std::filesystem::path& path, const std::string& text) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t n = bytes.find(text);
    ASSERT_NE(n, std::string::npos);
    bytes[n] = static_cast<char>(bytes[n] ^ 0x55);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace zelk::testing
