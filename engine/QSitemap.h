#pragma once
// The sitemap ("サイトマップ出力" of the site form): the pairs of lines of
// every "sitemap.txt" that whole-site outputs left in the site's publish
// folder and below it become one "sitemap.xml" in that folder, in the form
// of the Sitemaps protocol 0.9: per address its location, the date the
// local file was last written (local time), the change frequency "weekly"
// and the priority 0.5, in the order the protocol's schema requires.
//
// Locations are written as the schema accepts them: characters that no URI
// holds as written (blanks, non-ASCII letters, "<", a "%" that starts no
// escape ...) are percent-encoded as UTF-8, and the text is XML-escaped.
// An address that is no absolute http or https address (an anchor "[7]"
// that no PHP page took), or whose location would exceed the protocol's
// length, is left out.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QSite;

inline constexpr std::u16string_view QSITEMAP_XML_NAME = u"sitemap.xml";
inline constexpr std::u16string_view QSITEMAP_NAMESPACE = u"http://www.sitemaps.org/schemas/sitemap/0.9";
// The bounds of a location in the protocol's schema.
inline constexpr std::size_t QSITEMAP_MIN_LOC = 12;
inline constexpr std::size_t QSITEMAP_MAX_LOC = 2048;

inline constexpr std::u16string_view QSITEMAP_MSG_NO_PUBLISH_FOLDER =
    u"HTML出力パスが設定されていないか、存在しませんでした。\r\n";
inline constexpr std::u16string_view QSITEMAP_MSG_NO_SITEMAP_TEXT = u"sitemap.txtが１つも見つかりませんでした。";
inline constexpr std::u16string_view QSITEMAP_MSG_NOT_WRITTEN = u"sitemap.xmlを書き込めませんでした。";

enum class QSitemapResult {
    kWritten,          // "sitemap.xml" written
    kUnchanged,        // it already held exactly that text
    kNoPublishFolder,  // no publish folder, or it does not exist
    kNoSitemapText,    // no "sitemap.txt" in or below it
    kNoEntries,        // no pair with an existing file and a usable address; nothing written
    kWriteFailed,      // "sitemap.xml" could not be written
};

// One entry of "sitemap.xml".
struct QSitemapUrl {
    std::u16string m_strLoc;       // the location, already encoded (not XML-escaped)
    std::int64_t m_tModified = 0;  // last write of the local file, seconds since 1970 UTC
};

// Appends the entries of the "sitemap.txt" text: pairs of lines (split at
// CR LF, CR and LF then removed from each), a pair never spanning two texts,
// a lone last line ignored. A pair counts when the local file's last-write
// time can be read and its address gives a location. Returns the number
// appended.
int AppendSitemapEntries(std::u16string_view text, std::vector<QSitemapUrl>& urls);

// The location for an address: percent-encoded where a URI cannot hold the
// character as written, empty when it is no absolute http or https address
// or its length lies outside the schema's bounds.
std::u16string MakeSitemapLocation(std::u16string_view address);

// "&", "<", ">", "\"" and "'" as XML entities.
std::u16string EscapeXml(std::u16string_view text);

// The date of a time in local time, "%Y-%m-%d".
std::u16string FormatSitemapDate(std::int64_t tUtc);

// The whole text of "sitemap.xml" for the entries (lines ended by CR LF).
std::u16string ComposeSitemapXml(const std::vector<QSitemapUrl>& urls);

// Gathers every "sitemap.txt" in the folder and below (in the order found)
// into folder\sitemap.xml, written only when its text changed. Shows no
// message. When no entry remains nothing is written and an existing file
// stays as it was.
QSitemapResult WriteSitemapXml(std::u16string_view publishFolder);

// The command for the site: WriteSitemapXml on its publish folder, telling
// the user when the folder is unset or missing, when no "sitemap.txt" was
// found and when the file could not be written.
QSitemapResult OutputSitemap(QSite& site);

// The form's "サイトマップ出力": OutputSitemap for the object selected in
// the project tree when it is a site; nothing at all otherwise.
void OutputSelectedSiteSitemap();

}  // namespace zelk
