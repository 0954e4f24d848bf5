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
#include "model/util/UriText.h"
#include "model/util/Utf8File.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

namespace {

void RemoveLineBreaks(std::u16string& text) {
    // A split at CR LF leaves a lone CR or LF inside a line; left in a path, it would become part
    // of the file name that stat looks for.
    std::erase_if(text, [](char16_t c) { return c == u'\r' || c == u'\n'; });
}

// The local file's last write. A path is taken as written: a "*" or "?" in
// a file name is a character of the name, not a wildcard.
bool ReadWriteTime(std::u16string_view path, std::int64_t& time) {
    struct stat info {};
    // On failure time keeps its old value, so the caller has to go by the result and not by the
    // time.
    if (path.empty() || ::stat(ToFsPath(path).c_str(), &info) != 0) return false;
    time = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    return true;
}

// Characters a URI holds as written: the unreserved and reserved ones of
// RFC 3986 except "%", "[", "]" and "#", which the parts of an address
// decide on themselves.
bool IsUriCharacter(char32_t c) {
    if (IsUriUnreserved(c)) return true;
    switch (c) {
        case U':': case U'/': case U'?': case U'@':
        case U'!': case U'$': case U'&': case U'\'': case U'(': case U')':
        case U'*': case U'+': case U',': case U';': case U'=':
            return true;
        default:
            return false;
    }
}

// Square brackets stand as written in the host, where an IPv6 address such as "[::1]" needs them.
// In the path, query and fragment they are encoded: "/[7]" becomes "/%5B7%5D".
bool IsHostCharacter(char32_t c) { return IsUriCharacter(c) || c == U'[' || c == U']'; }

// Appends a part of an address: its "%XX" escapes as they stand, every
// other character the part does not hold as written encoded.
void AppendAddressPart(std::u16string& out, std::u16string_view part, QUriKeepTest keep) {
    std::size_t from = 0;
    // from marks the start of the text not yet written. In "a%20b c" the escape at 1 writes "a"
    // and "%20" and moves from to 4; the rest "b c" then ends as "b%20c". Existing escapes are
    // thus not encoded a second time. A "%" that starts no escape stays in its run, and as
    // IsUriCharacter and IsHostCharacter refuse it, "100%" becomes "100%25".
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (!IsPercentEscapeAt(part, i)) continue;
        AppendPercentEncoded(out, part.substr(from, i - from), keep);
        out.append(part.substr(i, 3));
        i += 2;
        from = i + 1;
    }
    AppendPercentEncoded(out, part.substr(from), keep);
}

std::u16string ReadUtf8Text(std::u16string_view path) {
    std::u16string text;
    // The result of the read is dropped: a file that yields no text simply adds no pairs.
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

    // The host runs to the first "/", "?" or "#"; the fragment from the
    // first "#", where a further "#" is encoded.
    const std::u16string_view rest = address.substr(schemeEnd);
    const std::size_t hostEnd = std::min(rest.find_first_of(u"/?#"), rest.size());
    const std::size_t hash = std::min(rest.find(u'#', hostEnd), rest.size());
    std::u16string out(address.substr(0, schemeEnd));
    AppendAddressPart(out, rest.substr(0, hostEnd), IsHostCharacter);
    AppendAddressPart(out, rest.substr(hostEnd, hash - hostEnd), IsUriCharacter);
    if (hash < rest.size()) {
        out += u'#';
        AppendAddressPart(out, rest.substr(hash + 1), IsUriCharacter);
    }
    if (out.size() < QSITEMAP_MIN_LOC || out.size() > QSITEMAP_MAX_LOC) return {};
    return out;
}

std::u16string EscapeXml(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // A single pass over the source: the "&" of an entity just written is not looked at again, so
    // "<" gives "&lt;" and not "&amp;lt;".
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
    // localtime_r gives null when the year does not fit std::tm; the date is then empty.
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
            // A failed read is remembered like a good one, so a run of pairs naming a missing file
            // asks the disk once. bLastKnown must be tested before lastTime is used, since after a
            // failure lastTime can still hold the time of an earlier file.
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
        // Percent-encoding leaves "&" and "'" as they are, so the location still needs the XML
        // step: "?a=1&b=2" is written as "?a=1&amp;b=2".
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
    // The comparison comes before the write so that an equal file is reported as kUnchanged; the
    // result of the write then only has to tell kWritten from kWriteFailed.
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
        // These outcomes show no message and reach the caller only as the result. Without a
        // default label the compiler can point out an enumerator added later.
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
    // The kind test is what makes the cast to QSite below valid, so it has to stay in front of it.
    if (!pObject || pObject->m_nKind != QK_SITE) return;
    OutputSitemap(static_cast<QSite&>(*pObject));
}

}  // namespace zelk
