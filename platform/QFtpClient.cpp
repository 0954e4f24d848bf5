/*
 * Lists folders, asks for file sizes and downloads files over FTP through one libcurl handle that
 * is kept for the object's lifetime. SetServer has to succeed first, because MakeUrl refuses to
 * build a URL while the host part is empty. Each request then goes from MakeUrl to Perform, which
 * sets every option afresh, runs the transfer and turns a libcurl code into an error kind and a
 * Japanese text. Received bytes go either to the caller's sink or into a buffer, which ListFolder
 * splits into lines and parses as MLSD or LIST output.
 */
#include "platform/QFtpClient.h"

#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "platform/QCrypto.h"
#include "platform/QForeignName.h"

#include <curl/curl.h>

#include <cctype>
#include <mutex>

namespace zelk {

namespace {

// Bytes that no listed name may hold.
bool HasControlBytes(std::string_view name) {
    // The loop variable must be unsigned: where char is signed, bytes from 0x80 up would be
    // negative, compare below 0x20 and make Japanese names fail.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

void InitCurlOnce() {
    static std::once_flag once;
    // The global setup must happen before the first handle is made; call_once also makes clients
    // constructed at the same time on other threads wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Leaves out '/', '@', '?', '#' and '%', so the host text cannot bring a path or credentials into
// the URL. Colon and brackets stay in for a port or an IPv6 literal.
bool IsHostChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
           c == u'-' || c == u'_' || c == u':' || c == u'[' || c == u']';
}

struct TransferState {
    const std::function<bool(const char*, std::size_t)>* pSink = nullptr;
    std::string buffer;  // the listing, when there is no sink
    bool bStoppedBySink = false;
};

// libcurl takes any return value other than the block's size as a failure and ends the transfer
// with CURLE_WRITE_ERROR. bStoppedBySink lets Perform tell a stop by the sink from a listing that
// went over the 64 MiB limit.
std::size_t WriteBlock(char* pData, std::size_t size, std::size_t count, void* pUser) {
    auto* pState = static_cast<TransferState*>(pUser);
    const std::size_t n = size * count;
    if (pState->pSink) {
        if (!(*pState->pSink)(pData, n)) {
            pState->bStoppedBySink = true;
            return 0;
        }
        return n;
    }
    // A listing is small; one far beyond any real folder is refused.
    if (pState->buffer.size() + n > (64u << 20)) return 0;
    pState->buffer.append(pData, n);
    return n;
}

int OnProgress(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* pCheck = static_cast<std::function<bool()>*>(pUser);
    // A nonzero result ends the transfer with CURLE_ABORTED_BY_CALLBACK; an empty check function
    // lets it run on.
    return (*pCheck && (*pCheck)()) ? 1 : 0;
}

void WipeString(std::string& text) {
    // Must come before clear(), which sets the length to zero but does not overwrite the
    // characters.
    if (!text.empty()) WipeBytes(text.data(), text.size());
    text.clear();
}

// The views point into text, so it must outlive them. Both LF and CRLF endings work: "a\r\n\r\nb"
// gives "a", an empty line and "b". A final newline adds no extra line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

}  // namespace

bool ParseMlsdLine(std::string_view line, std::string& name, bool& bFolder) {
    // Only the first space separates facts from name, so "type=file;size=12; a b.txt" gives the
    // name "a b.txt".
    const std::size_t nSpace = line.find(' ');
    if (nSpace == std::string_view::npos) return false;
    std::string facts(line.substr(0, nSpace));
    // Only the facts are lower-cased, so "Type=Dir;" is recognised while the name keeps its case.
    for (char& c : facts) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    name = std::string(line.substr(nSpace + 1));
    if (name.empty() || name == "." || name == ".." || HasControlBytes(name)) return false;
    const std::size_t nType = facts.find("type=");
    if (nType == std::string::npos) return false;
    // Takes the text between "type=" and the next ';'. With no ';' the count becomes huge and
    // substr stops at the end of the facts.
    std::string type = facts.substr(nType + 5, facts.find(';', nType) - (nType + 5));
    if (type == "file") {
        bFolder = false;
        return true;
    }
    if (type == "dir") {
        bFolder = true;
        return true;
    }
    return false;  // cdir, pdir, links and the like
}

bool ParseListLine(std::string_view line, std::string& name, bool& bFolder) {
    if (line.empty()) return false;
    // Sets pos to the start of the text after nFields space-separated fields, treating a run of
    // spaces as one separator. Gives false when the line ends before that text.
    auto skipFields = [&line](int nFields, std::size_t& pos) {
        pos = 0;
        for (int f = 0; f < nFields; ++f) {
            while (pos < line.size() && line[pos] == ' ') ++pos;
            if (pos >= line.size()) return false;
            while (pos < line.size() && line[pos] != ' ') ++pos;
        }
        while (pos < line.size() && line[pos] == ' ') ++pos;
        return pos < line.size();
    };
    std::size_t pos = 0;
    const char kind = line[0];
    if (kind == 'd' || kind == '-') {
        // Unix style: mode, links, owner, group, size, month, day, time or year, name.
        if (!skipFields(8, pos)) return false;
        bFolder = kind == 'd';
    } else if (std::isdigit(static_cast<unsigned char>(kind))) {
        // DOS style: date, time, "<DIR>" or size, name.
        if (!skipFields(3, pos)) return false;
        std::size_t third = 0;
        // For "01-02-20 03:04PM <DIR> pub", skipping three fields finds "pub" and skipping two
        // finds "<DIR>". A size in that place means a file.
        if (!skipFields(2, third)) return false;
        bFolder = line.substr(third, 5) == "<DIR>";
    } else {
        return false;
    }
    // Takes the rest of the line, so spaces inside a name survive.
    name = std::string(line.substr(pos));
    return !(name.empty() || name == "." || name == ".." || HasControlBytes(name));
}

QFtpClient::QFtpClient() {
    InitCurlOnce();
    m_pCurl = curl_easy_init();
}

QFtpClient::~QFtpClient() {
    if (m_pCurl) curl_easy_cleanup(static_cast<CURL*>(m_pCurl));
    WipeString(m_strPassword);
    WipeString(m_strUser);
}

void QFtpClient::Fail(QFtpError error, std::u16string_view text) {
    m_error = error;
    m_strErrorText = text;
}

bool QFtpClient::SetServer(std::u16string_view host, std::u16string_view user, std::u16string_view password) {
    m_error = QFtpError::None;
    m_strErrorText.clear();
    // Cleared before the check, so after a refused host MakeUrl fails instead of using the
    // previous server.
    m_strHostPart.clear();
    if (host.size() >= 6 && EqualsNoCaseAscii(host.substr(0, 6), u"ftp://")) host.remove_prefix(6);
    while (!host.empty() && host.back() == u'/') host.remove_suffix(1);
    bool bOk = !host.empty() && host.front() != u':' && host.front() != u'-';
    for (char16_t c : host) bOk = bOk && IsHostChar(c);
    if (!bOk) {
        Fail(QFtpError::BadAddress, u"FTPサーバーのホストアドレスが正しくありません。");
        return false;
    }
    m_strHostPart = WideToUtf8(host);
    // Assigning over the old credentials could free or shorten their buffer with the characters
    // still in it, so they are wiped first.
    WipeString(m_strUser);
    WipeString(m_strPassword);
    m_strUser = WideToUtf8(user);
    m_strPassword = WideToUtf8(password);
    return true;
}

bool QFtpClient::MakeUrl(std::u16string_view path, bool bFolder, std::string& url) {
    if (m_strHostPart.empty() || !m_pCurl) {
        Fail(QFtpError::BadAddress, u"FTPサーバーのホストアドレスが正しくありません。");
        return false;
    }
    url = "ftp://" + m_strHostPart + "/";
    std::size_t start = 0;
    while (start < path.size() && path[start] == u'/') ++start;
    bool bFirst = true;
    while (start < path.size()) {
        std::size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos) end = path.size();
        const std::u16string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == u"." || segment == u"..") {
            Fail(QFtpError::NotFound, u"リモートパスが正しくありません。");
            return false;
        }
        const std::string bytes = WideToUtf8(segment);
        char* pEscaped = curl_easy_escape(static_cast<CURL*>(m_pCurl), bytes.data(), static_cast<int>(bytes.size()));
        if (!pEscaped) {
            Fail(QFtpError::NotFound, u"リモートパスが正しくありません。");
            return false;
        }
        if (!bFirst) url += "/";
        url += pEscaped;
        curl_free(pEscaped);
        bFirst = false;
        start = end + 1;
    }
    // The final slash makes libcurl list a folder instead of fetching a file. For the root, bFirst
    // is still true and the URL already ends in a slash.
    if (bFolder && !bFirst) url += "/";
    return true;
}

bool QFtpClient::Perform(const std::string& url, const char* pCustomRequest, bool bNoBody,
                             const std::function<bool(const char*, std::size_t)>* pSink, std::string* pListing) {
    CURL* pCurl = static_cast<CURL*>(m_pCurl);
    m_error = QFtpError::None;
    m_strErrorText.clear();
    TransferState state;
    state.pSink = pSink;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Drops the options of the previous call, such as its custom request or NOBODY, but keeps open
    // connections for reuse.
    curl_easy_reset(pCurl);
    curl_easy_setopt(pCurl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(pCurl, CURLOPT_USERNAME, m_strUser.c_str());
    curl_easy_setopt(pCurl, CURLOPT_PASSWORD, m_strPassword.c_str());
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, m_timeouts.nConnectSeconds);
    curl_easy_setopt(pCurl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_timeouts.nResponseSeconds);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, m_timeouts.nLowSpeedBytes);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, m_timeouts.nLowSpeedSeconds);
    curl_easy_setopt(pCurl, CURLOPT_FTP_USE_EPSV, 1L);
    // Binary mode, so the server does not convert line ends in the data.
    curl_easy_setopt(pCurl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(pCurl, CURLOPT_BUFFERSIZE, 65536L);
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &WriteBlock);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &state);
    // Without this, libcurl never calls OnProgress and the abort check has no effect.
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &m_abortCheck);
    if (pCustomRequest) curl_easy_setopt(pCurl, CURLOPT_CUSTOMREQUEST, pCustomRequest);
    if (bNoBody) curl_easy_setopt(pCurl, CURLOPT_NOBODY, 1L);
    const CURLcode code = curl_easy_perform(pCurl);
    // Handed over on failure too, so ListFolder can still parse the lines that arrived.
    if (pListing) *pListing = std::move(state.buffer);
    if (code == CURLE_OK) return true;

    std::u16string text;
    QFtpError error = QFtpError::Transfer;
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        error = QFtpError::BadAddress;
        text = u"FTPサーバーのホストアドレスが正しくありません。";
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
        error = QFtpError::Connect;
        text = u"サーバーに接続できませんでした。";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        // With neither sink nor listing, as in GetFileSize, a timeout counts as a connection
        // problem.
        error = state.pSink || pListing ? QFtpError::Transfer : QFtpError::Connect;
        text = u"サーバーからの応答がありませんでした。";
        break;
    case CURLE_LOGIN_DENIED:
        error = QFtpError::Login;
        text = u"サーバーにログインできませんでした。ユーザーIDとパスワードを確認してください。";
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        error = QFtpError::NotFound;
        text = u"指定のファイルが見つかりませんでした。";
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_COULDNT_RETR_FILE:
        error = QFtpError::NotReadable;
        text = u"指定のファイルが開けませんでした。";
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        error = QFtpError::Aborted;
        text = u"ダウンロードを中止しました。";
        break;
    case CURLE_WRITE_ERROR:
        error = state.bStoppedBySink ? QFtpError::Aborted : QFtpError::Transfer;
        text = state.bStoppedBySink ? u"ダウンロードを中止しました。" : u"受信したデータを保存できませんでした。";
        break;
    default:
        text = u"ダウンロードが途中で失敗しました。";
        break;
    }
    // libcurl's own text names the host and the command at most, never the
    // credentials, which were not part of the URL.
    const std::string detail = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(code));
    Fail(error, text + u"\r\n(" + Utf8ToWide(detail) + u")");
    return false;
}

// Appends to out without clearing it. Entries from a partial listing are added even when the
// result is false.
bool QFtpClient::ListFolder(std::u16string_view folder, std::vector<QFtpEntry>& out) {
    std::string url;
    if (!MakeUrl(folder, true, url)) return false;
    std::string listing;
    bool bMlsd = !m_bMlsdRefused;
    bool bOk = false;
    if (bMlsd) {
        bOk = Perform(url, "MLSD", false, nullptr, &listing);
        // A server without MLSD answers 500 or 502, which libcurl reports as
        // a failed listing command after a good login.
        if (!bOk && (m_error == QFtpError::Transfer || m_error == QFtpError::NotReadable)) {
            long nResponse = 0;
            curl_easy_getinfo(static_cast<CURL*>(m_pCurl), CURLINFO_RESPONSE_CODE, &nResponse);
            if (nResponse == 500 || nResponse == 502 || nResponse == 504) {
                // Remembered in the object, so later listings go straight to LIST.
                m_bMlsdRefused = true;
                bMlsd = false;
            }
        }
    }
    if (!bMlsd) bOk = Perform(url, nullptr, false, nullptr, &listing);
    for (std::string_view line : SplitLines(listing)) {
        std::string name;
        bool bFolder = false;
        // bMlsd now tells which command produced the listing, and so which parser fits.
        const bool bEntry = bMlsd ? ParseMlsdLine(line, name, bFolder) : ParseListLine(line, name, bFolder);
        if (!bEntry) continue;
        out.push_back(QFtpEntry{DecodeForeignName(name), bFolder});
    }
    return bOk;
}

bool QFtpClient::GetFileSize(std::u16string_view path, std::int64_t& size) {
    // Stays -1 when the size is unknown, which can happen even when the result is true.
    size = -1;
    std::string url;
    if (!MakeUrl(path, false, url)) return false;
    if (!Perform(url, nullptr, true, nullptr, nullptr)) return false;
    curl_off_t length = -1;
    if (curl_easy_getinfo(static_cast<CURL*>(m_pCurl), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
        size = length;
    return true;
}

bool QFtpClient::Download(std::u16string_view path, const std::function<bool(const char*, std::size_t)>& sink) {
    std::string url;
    if (!MakeUrl(path, false, url)) return false;
    // A sink that returns false ends the download as Aborted. Blocks delivered before a failure
    // are not taken back, so the caller has to deal with a partial file.
    return Perform(url, nullptr, false, &sink, nullptr);
}

}  // namespace zelk
