#pragma once
// A small FTP client over libcurl: folder listings and file downloads from
// one server, in binary mode and passive mode, reusing one connection (and
// one login) for everything done through the same client.
//
// Remote paths are relative to the login folder, their segments separated
// by "/" (a leading "/" is dropped); each segment is escaped on its own, and
// "." and ".." segments are refused, so a listed name can never lead the
// client out of the folders it was asked for. The user name and password go
// to libcurl as such, never inside a URL, and nothing here logs or shows
// them; error texts name neither.
//
// Every connection has a connect timeout, a response timeout and a
// low-speed limit (a transfer slower than the limit for the given time
// fails), and a caller's abort check is asked while data flows or stalls.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

struct QFtpTimeouts {
    long nConnectSeconds = 20;
    long nResponseSeconds = 60;
    // A transfer that stays below this many bytes a second for
    // nLowSpeedSeconds fails.
    long nLowSpeedBytes = 1;
    long nLowSpeedSeconds = 60;
};

struct QFtpEntry {
    std::u16string strName;
    bool bFolder = false;
};

enum class QFtpError {
    None,
    BadAddress,  // the host is not a host name or address with an optional port
    Connect,     // no connection (refused, unknown host, timed out)
    Login,       // the server refused the user name or password
    NotFound,    // no such remote file or folder
    NotReadable, // the server refuses to send the file
    Transfer,    // the transfer broke off or stalled
    Aborted,     // the caller's abort check or sink stopped it
};

class QFtpClient {
public:
    QFtpClient();
    ~QFtpClient();
    QFtpClient(const QFtpClient&) = delete;
    QFtpClient& operator=(const QFtpClient&) = delete;

    // The host as "name", "name:port" or "[v6]:port", with or without a
    // leading "ftp://" and a trailing "/". false (BadAddress) for anything
    // else, including a host with a path, user or password in it.
    bool SetServer(std::u16string_view host, std::u16string_view user, std::u16string_view password);
    void SetTimeouts(const QFtpTimeouts& timeouts) { m_timeouts = timeouts; }
    // Asked while data flows; true stops the transfer (Aborted).
    void SetAbortCheck(std::function<bool()> check) { m_abortCheck = std::move(check); }

    // The entries of the folder (empty: the login folder), without "." and
    // "..". Names the server sends as UTF-8 are read as such, others as
    // CP932. false with the error set when the listing failed; entries read
    // before a failure stay in out.
    bool ListFolder(std::u16string_view folder, std::vector<QFtpEntry>& out);

    // The size the server reports for the file; -1 when it reports none.
    bool GetFileSize(std::u16string_view path, std::int64_t& size);

    // Sends every block of the file to the sink as it arrives; a sink that
    // returns false stops the transfer (Aborted).
    bool Download(std::u16string_view path, const std::function<bool(const char*, std::size_t)>& sink);

    QFtpError GetError() const { return m_error; }
    // What went wrong, in Japanese, with libcurl's own words appended.
    const std::u16string& GetErrorText() const { return m_strErrorText; }

private:
    // One request; a listing's bytes go to pListing, a file's to pSink.
    bool Perform(const std::string& url, const char* pCustomRequest, bool bNoBody,
                 const std::function<bool(const char*, std::size_t)>* pSink, std::string* pListing);
    bool MakeUrl(std::u16string_view path, bool bFolder, std::string& url);
    void Fail(QFtpError error, std::u16string_view text);

    void* m_pCurl = nullptr;
    std::string m_strHostPart;  // "name:port", checked
    std::string m_strUser;
    std::string m_strPassword;
    QFtpTimeouts m_timeouts;
    std::function<bool()> m_abortCheck;
    QFtpError m_error = QFtpError::None;
    std::u16string m_strErrorText;
    bool m_bMlsdRefused = false;
};

// Parses one line of an MLSD listing ("type=file;size=1; name") or of a
// Unix or DOS style LIST listing; false for lines that carry no entry
// ("total 4", "." and "..", blank lines).
bool ParseMlsdLine(std::string_view line, std::string& name, bool& bFolder);
bool ParseListLine(std::string_view line, std::string& name, bool& bFolder);

}  // namespace zelk
