#pragma once
// Checks of a published site from outside: the links of its pages read as
// a browser reads them, and its addresses asked of a real web server
// ("php -S" on 127.0.0.1, started and stopped here).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace zelk::testing {

// What a reference in a page means: "&amp;" and the other references of
// the five special characters read back.
inline std::string UnescapeHtml(std::string text) {
    static const std::pair<const char*, const char*> kReferences[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&amp;", "&"}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool bReplaced = false;
        for (const auto& [reference, character] : kReferences) {
            if (text.compare(i, std::strlen(reference), reference) == 0) {
                out += character;
                i += std::strlen(reference);
                bReplaced = true;
                break;
            }
        }
        if (!bReplaced) out += text[i++];
    }
    return out;
}

// The bytes a "%XX"-escaped text stands for.
inline std::string DecodeEscapes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every value of an href or src attribute of a page, as written.
inline std::vector<std::string> LinksOfPage(const std::string& html) {
    static const std::regex kAttribute(R"re([\s"'](href|src)\s*=\s*("([^"]*)"|'([^']*)'|([^\s>"']+)))re",
                                       std::regex::icase);
    std::vector<std::string> links;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), kAttribute); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        links.push_back(m[3].matched ? m[3].str() : m[4].matched ? m[4].str() : m[5].str());
    }
    return links;
}

// True for a link that leaves the site (a scheme, or "//host").
inline bool IsExternalLink(const std::string& link) {
    static const std::regex kScheme(R"(^[A-Za-z][A-Za-z0-9+.-]*:)");
    return link.starts_with("//") || std::regex_search(link, kScheme);
}

// The file a relative link of a page leads to, as a browser finds it:
// references read back, the fragment and the query cut off, the escapes
// decoded, the path taken from the page's folder. Empty for a link that
// is only a fragment.
inline std::filesystem::path LinkedFile(const std::filesystem::path& page, const std::string& link) {
    std::string path = UnescapeHtml(link);
    path = path.substr(0, path.find('#'));
    path = path.substr(0, path.find('?'));
    if (path.empty()) return {};
    return (page.parent_path() / DecodeEscapes(path)).lexically_normal();
}

// A port of 127.0.0.1 that nothing listens on now.
inline int FreeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

inline int ConnectLocal(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// "php -S 127.0.0.1:port -t folder" for the life of the object.
class PhpServer {
public:
    PhpServer(int port, const std::filesystem::path& folder) : m_port(port) {
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execlp("php", "php", "-S", listen.c_str(), "-t", folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 100 && m_pid > 0; ++i) {
            const int fd = ConnectLocal(port);
            if (fd >= 0) {
                ::close(fd);
                m_bReady = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~PhpServer() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    PhpServer(const PhpServer&) = delete;
    PhpServer& operator=(const PhpServer&) = delete;

    bool IsReady() const { return m_bReady; }

private:
    int m_port = 0;
    pid_t m_pid = -1;
    bool m_bReady = false;
};

struct HttpAnswer {
    int m_nStatus = 0;
    std::string m_strLocation;
};

// One GET of the target ("/path?query", as it stands in the address) from
// 127.0.0.1:port.
inline HttpAnswer HttpGet(int port, const std::string& target) {
    HttpAnswer answer;
    const int fd = ConnectLocal(port);
    if (fd < 0) return answer;
    // As a browser sends it: bytes beyond ASCII and blanks escaped.
    std::string sent;
    for (const char c : target) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            sent += c;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            sent += '%';
            sent += kHex[byte >> 4];
            sent += kHex[byte & 0x0F];
        }
    }
    const std::string request = "GET " + sent + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                "\r\nConnection: close\r\n\r\n";
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return answer;
    }
    std::string response;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) response.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    static const std::regex kStatus(R"(^HTTP/1\.[01] (\d{3}))");
    static const std::regex kLocation(R"(\r\nLocation: ([^\r\n]*))", std::regex::icase);
    std::smatch m;
    if (std::regex_search(response, m, kStatus)) answer.m_nStatus = std::stoi(m[1].str());
    if (std::regex_search(response, m, kLocation)) answer.m_strLocation = m[1].str();
    return answer;
}

}  // namespace zelk::testing
