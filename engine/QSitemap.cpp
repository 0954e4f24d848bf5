// "sitemap.xml" from the "sitemap.txt" files of a publish folder.

#include "engine/QSitemap.h"

#include "model/QNodeKinds.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

namespace {

void RemoveLineBreaks(std::u16string& text) {
    std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
}

// The local file's last write. A path is taken as written: a "*" or "?" in
// a file name is a character of the name, not a wildcard.
bool ReadWriteTime(std::u16string_view path, std::int64_t& time) {
    struct stat info {};
    if (path.empty() || ::stat(ToFsPath(path).c_str(), &info) != 0) return false;
    time = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Characters a URI holds as written: the unreserved and reserved ones of
// RFC 3986, "[" and "]" only in the host, "%" only before two hex digits.
bool IsUriCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-': case '.': case '_': case '~':
        case ':': case '/': case '?': case '#': case '@':
        case '!': case '$': case '&': case '\'': case '(': case ')':
        case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

void AppendPercent(std::u16string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += u'%';
    out += static_cast<char16_t>(kHex[byte >> 4]);
    out += static_cast<char16_t>(kHex[byte & 0x0F]);
}

std::u16string ReadUtf8Text(std::u16string_view path) {
    std::u16string text;
    ReadUtf8File(path, text);
    return text;
}

}  // namespace

std::u16string MakeSitemapLocation(std::u16string_view address) {
    std::size_t schemeEnd = 0;
    if (address.size() > 7 && EqualsNoCaseAscii(address.substr(0, 7), u"http://"))
        schemeEnd = 7;
    else if (address.size() > 8 && EqualsNoCaseAscii(address.substr(0, 8), u"https://"))
        schemeEnd = 8;
    else
        return {};

    const std::string bytes = WideToUtf8(address);
    std::u16string out;
    out.reserve(bytes.size());
    bool bInHost = true;
    bool bFragment = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (i < schemeEnd) {
            out += static_cast<char16_t>(c);
            continue;
        }
        if (c == '/' || c == '?' || c == '#') bInHost = false;
        bool bKeep = IsUriCharacter(c);
        if (c == '%') bKeep = i + 2 < bytes.size() && IsHexDigit(bytes[i + 1]) && IsHexDigit(bytes[i + 2]);
        if (c == '[' || c == ']') bKeep = bInHost;
        if (c == '#') {
            bKeep = !bFragment;
            bFragment = true;
        }
        if (bKeep)
            out += static_cast<char16_t>(c);
        else
            AppendPercent(out, static_cast<unsigned char>(c));
    }
    if (out.size() < QSITEMAP_MIN_LOC || out.size() > QSITEMAP_MAX_LOC) return {};
    return out;
}

std::u16string EscapeXml(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
            case u'&': out += u"&amp;"; break;
            case u'<': out += u"&lt;"; break;
            case u'>': out += u"&gt;"; break;
            case u'"': out += u"&quot;"; break;
            case u'\'': out += u"&apos;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::u16string FormatSitemapDate(std::int64_t tUtc) {
    const std::time_t t = static_cast<std::time_t>(tUtc);
    std::tm local {};
    if (!::localtime_r(&t, &local)) return {};
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%d", &local) == 0) return {};
    return Utf8ToWide(text);
}

int AppendSitemapEntries(std::u16string_view text, std::vector<QSitemapUrl>& urls) {
    std::vector<std::u16string> lines;
    SplitString(lines, text, u"\r\n");
    int nAdded = 0;
    // Many anchors share one page file: its time is read once.
    std::u16string lastLocal;
    std::int64_t lastTime = 0;
    bool bLastKnown = false;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        std::u16string& local = lines[i];
        std::u16string& address = lines[i + 1];
        RemoveLineBreaks(local);
        RemoveLineBreaks(address);
        if (local != lastLocal || i == 0) {
            lastLocal = local;
            bLastKnown = ReadWriteTime(local, lastTime);
        }
        if (!bLastKnown) continue;
        std::u16string loc = MakeSitemapLocation(address);
        if (loc.empty()) continue;
        urls.push_back({std::move(loc), lastTime});
        ++nAdded;
    }
    return nAdded;
}

std::u16string ComposeSitemapXml(const std::vector<QSitemapUrl>& urls) {
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<urlset xmlns=\"";
    text += QSITEMAP_NAMESPACE;
    text += u"\">\r\n";
    for (const QSitemapUrl& url : urls) {
        text += u"\r\n<url>\r\n\t<loc>";
        text += EscapeXml(url.m_strLoc);
        text += u"</loc>\r\n\t<lastmod>";
        text += FormatSitemapDate(url.m_tModified);
        text += u"</lastmod>\r\n\t<changefreq>weekly</changefreq>\r\n\t<priority>0.5</priority>\r\n</url>\r\n";
    }
    text += u"\r\n</urlset>\r\n";
    return text;
}

QSitemapResult WriteSitemapXml(std::u16string_view publishFolder) {
    while (publishFolder.size() > 1 && publishFolder.back() == u'\\') publishFolder.remove_suffix(1);
    if (publishFolder.empty() || !FolderExists(publishFolder)) return QSitemapResult::kNoPublishFolder;
    const std::u16string folder(publishFolder);

    std::vector<std::u16string> found;
    if (FindFilesInTree(found, folder, u"sitemap.txt") == 0) return QSitemapResult::kNoSitemapText;

    std::vector<QSitemapUrl> urls;
    for (const std::u16string& file : found) AppendSitemapEntries(ReadUtf8Text(file), urls);
    if (urls.empty()) return QSitemapResult::kNoEntries;

    const std::u16string path = folder + u'\\' + std::u16string(QSITEMAP_XML_NAME);
    const std::u16string xml = ComposeSitemapXml(urls);
    if (FileHoldsText(path, xml) > 0) return QSitemapResult::kUnchanged;
    return WriteUtf8FileIfChanged(path, xml) > 0 ? QSitemapResult::kWritten : QSitemapResult::kWriteFailed;
}

QSitemapResult OutputSitemap(QSite& site) {
    const QSitemapResult result = WriteSitemapXml(site.GetPublishFolder());
    switch (result) {
        case QSitemapResult::kNoPublishFolder:
            NotifyUser(QSITEMAP_MSG_NO_PUBLISH_FOLDER);
            break;
        case QSitemapResult::kNoSitemapText:
            NotifyUser(QSITEMAP_MSG_NO_SITEMAP_TEXT);
            break;
        case QSitemapResult::kWriteFailed:
            NotifyUser(QSITEMAP_MSG_NOT_WRITTEN, QMB_OK | QMB_ICONWARNING);
            break;
        case QSitemapResult::kWritten:
        case QSitemapResult::kUnchanged:
        case QSitemapResult::kNoEntries:
            break;
    }
    return result;
}

void OutputSelectedSiteSitemap() {
    if (!g_workspace.m_pProjectTree) return;
    QNode* pObject = g_workspace.m_pProjectTree->GetSelectedObject();
    if (!pObject || pObject->m_nKind != QK_SITE) return;
    OutputSitemap(static_cast<QSite&>(*pObject));
}

}  // namespace zelk
