#pragma once
// The whole-site output ("HTML出力" of the site form): every page of a site
// is built twice into its web folder with publishing paths (the first pass
// registers every anchor, the second writes the final pages), the
// template's PHP files there are filled in, the entries of "sitemap.txt"
// are composed, and the web folder is copied into a folder the user chooses,
// which becomes the site's publish folder and receives "sitemap.txt".
//
// The core is split where the user is asked for the folder, so that the
// form's command is the build, the question and the copy:
//   QPublishBuild build;
//   BuildSiteForPublishing(site, build);       // into {work}\web
//   CopyPublishedSite(site, build, chosen);    // into the chosen folder
// OutputSiteHtml does both for a folder known in advance; RunSiteHtmlOutput
// is the whole command with the folder dialog, the file manager and the
// messages; OutputSelectedSiteHtml is the form's button.
//
// What a template or a project holds never becomes code on the shop's
// server: everything written into a PHP file is written as the contents of
// a single-quoted PHP literal ("\" and "'" escaped). A template therefore
// writes "__SITE_URL__" and "__WS_ACCESSKEY__" between single quotes, and
// "__SET_PATH_ARRAY__" where statements may stand.
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QAnchorRegistry;
class QSite;

// The title of the folder dialog.
inline constexpr std::u16string_view QOUT_DIALOG_TITLE = u"Website HTML 出力パス選択";
// The list of published files and addresses in the destination.
inline constexpr std::u16string_view QOUT_SITEMAP_TEXT_NAME = u"sitemap.txt";
// The placeholders of the template's PHP files.
inline constexpr std::u16string_view QOUT_PHP_ACCESS_KEY = u"__WS_ACCESSKEY__";
inline constexpr std::u16string_view QOUT_PHP_SITE_URL = u"__SITE_URL__";
inline constexpr std::u16string_view QOUT_PHP_PATH_ARRAY = u"__SET_PATH_ARRAY__";
// The folder under the user's documents where a site's first output is
// offered.
inline constexpr std::u16string_view QOUT_DOCUMENTS_FOLDER = u"ZELK SITOVA";

// What the command tells the user when it cannot finish.
inline constexpr std::u16string_view QOUT_MSG_INSIDE_WORK_FOLDER =
    u"このフォルダはプログラムの作業フォルダの中にあるため、出力先に選べません。\r\n別のフォルダを選んでください。";
inline constexpr std::u16string_view QOUT_MSG_NO_WEB_FOLDER =
    u"サイトのHTMLを作れなかったため、出力先には何もコピーしませんでした。";
inline constexpr std::u16string_view QOUT_MSG_NOT_COPIED = u"次のファイルを出力先にコピーできませんでした。";
inline constexpr std::u16string_view QOUT_MSG_SITEMAP_NOT_WRITTEN = u"sitemap.txtを出力先に書き込めませんでした。";

// How an output ended.
enum class QPublishResult {
    kDone,                         // copied, remembered, "sitemap.txt" written
    kCancelled,                    // no folder was chosen
    kNoWorkFolder,                 // the site has no work folder (no program folder)
    kDestinationRefused,           // the folder is not absolute, or lies in a work folder
    kNoWebFolder,                  // the build left no web folder to copy
    kCopyFailed,                   // files of the web folder did not reach the folder
    kSitemapNotWritten,            // copied and remembered, but "sitemap.txt" failed
};

// One pair of lines of "sitemap.txt": a file of the web folder and what is
// published for it (the file's address, or an anchor of it).
struct QSitemapTextEntry {
    std::u16string m_strFile;     // the generated file, in the web folder
    std::u16string m_strAddress;  // the public address; empty for an anchor
    bool m_bAnchor = false;
    std::uint32_t m_nAnchorId = 0;
};

// What the publishing build leaves for the copy.
struct QPublishBuild {
    std::u16string m_strWebFolder;  // {work}\web, no trailing "\"
    std::u16string m_strSiteUrl;    // the site's address at build time
    // The files the second pass wrote, in writing order.
    std::vector<std::u16string> m_files;
    std::vector<QSitemapTextEntry> m_entries;
    // The address (scheme included) of the first PHP file that took the
    // path array; the anchors' entries point at it. Empty when none did.
    std::u16string m_strPathArrayPage;
    int m_nPagesBuilt = 0;
    int m_nPhpFilesFilled = 0;

    // The text of "sitemap.txt" for a copy in destination: per entry the
    // file's path in the destination and its address, each line ended by
    // CR LF. An anchor's address is m_strPathArrayPage + "?id=" + the id,
    // or "[id]" when no PHP file took the path array.
    std::u16string ComposeSitemapText(std::u16string_view destination) const;
};

// ---- The command --------------------------------------------------------------

// Builds the site for publishing: output mode publishing (preview again on
// every way out), the site's anchors and the anchor registry emptied, the
// template's "css", "script" and "template_image" folders copied into
// {work}\web, every page of the site's menus built twice under one build
// scope (one report to the user for both passes and the PHP files), the
// PHP files of the web folder's "script" folder filled, and the entries of
// "sitemap.txt" composed into build. false, nothing built, when the site
// has no work folder.
bool BuildSiteForPublishing(QSite& site, QPublishBuild& build);

// Copies a build into destination: refused (nothing written) when the
// destination is not an absolute path or lies inside the site's work folder
// or the program's temporary folder; the folder made when missing; the web
// folder copied (only files missing or different there); every file
// checked, so that one that did not arrive is listed in pNotCopied and the
// result is kCopyFailed (nothing is remembered and no "sitemap.txt"
// written). On success the destination becomes the site's publish folder
// (a change marks the workspace's document modified, since the project
// file keeps it) and receives "sitemap.txt". Opens nothing and shows no
// message.
QPublishResult CopyPublishedSite(QSite& site, const QPublishBuild& build, std::u16string_view destination,
                                 std::vector<std::u16string>* pNotCopied = nullptr);

// BuildSiteForPublishing, then CopyPublishedSite; an empty destination is
// kCancelled after the build.
QPublishResult OutputSiteHtml(QSite& site, std::u16string_view destination,
                              std::vector<std::u16string>* pNotCopied = nullptr);

// The folder the dialog starts at: the publish folder when it exists;
// otherwise {documents}\ZELK SITOVA\{site name} (the identifier text when
// the name is empty or is not one safe path component), which is made. Empty
// when the documents folder cannot be found.
std::u16string GetPublishStartFolder(const QSite& site);

// The whole command for the site: build, the folder dialog over owner (a
// folder inside a work folder is refused with a message and asked again),
// the copy, and on success the folder opened in the file manager. What
// fails is told to the user (NotifyUser).
QPublishResult RunSiteHtmlOutput(QSite& site, void* owner);

// The form's "HTML出力": RunSiteHtmlOutput for the object selected in the
// project tree when it is a site; nothing at all otherwise.
void OutputSelectedSiteHtml(void* owner);

// ---- Pieces, shared with the tests ---------------------------------------------

// The contents of a single-quoted PHP literal that reads back as text: "\"
// and "'" escaped; control characters (U+0000 to U+001F, U+007F), which no
// address, path or key holds, are left out, so a value never breaks a line.
std::u16string EscapePhpSingleQuoted(std::u16string_view text);

// The public address of a file of the web folder: the site's address, as
// written, followed by the file's path below the web folder with "/"
// separators and percent-encoded (EncodeLinkText), then every "//" made
// "/" (twice) and "http:/" and "https:/" given back their "//"
// ({web}\goods\news #1.html with "https://shop.example.jp/" gives
// "https://shop.example.jp/goods/news%20%231.html").
std::u16string MakePublicAddress(std::u16string_view file, std::u16string_view webFolder,
                                 std::u16string_view siteUrl);

// The address of a PHP file of the web folder, where the published folder
// holds it: its public address, with "http://" put before it when the
// site's address names no scheme ("script\item.php" with the site
// "http://H/" gives "http://H/script/item.php").
std::u16string MakePhpAddress(std::u16string_view phpPath, std::u16string_view webFolder,
                              std::u16string_view siteUrl);

// True for a name whose first ".php" begins at its third character or later
// ("ab.php", "list.php.bak"; not "a.php").
bool IsPhpFileName(std::u16string_view name);

// The anchor at the index of the registry: its id and its target, the
// owner's page path followed by "#ID" and the anchor name. false for an
// index outside the registry or an anchor without owner.
bool GetAnchorTarget(const QAnchorRegistry& registry, int nIndex, std::uint32_t& nId, std::u16string& target);

// The anchors whose owner's page path equals the file ignoring case, in
// registry order: names and ids appended. true when any was found.
bool FindAnchorsByPage(const QAnchorRegistry& registry, std::u16string_view file,
                       std::vector<std::u16string>& names, std::vector<std::uint32_t>& ids);

// The text that replaces "__SET_PATH_ARRAY__": per anchor of the registry,
// in id order, "$PATH_ARR['{id}'] = '{target}';\r\n", the target the
// owner's page path relative to the web folder (webFolderWithSlash removed
// from its start) with "/" separators, "#ID" and the anchor name, path and
// name percent-encoded to ASCII (EncodeAsciiLinkText, since the address
// goes into a "Location" header), escaped as a PHP literal.
std::u16string MakePathArrayText(const QAnchorRegistry& registry, std::u16string_view webFolderWithSlash);

// Fills the placeholders of a PHP file's bytes in one pass, so that no
// value put in is ever searched again: "__WS_ACCESSKEY__" and
// "__SITE_URL__" by the escaped access key and site address, and, when the
// first "__SET_PATH_ARRAY__" is not at the very start, every one by the
// path array. Values go in as UTF-8; every other byte stays as it was (a
// file in another encoding keeps its text). bPathArrayFilled tells whether
// the path array went in.
std::string FillPhpPlaceholders(std::string_view bytes, std::u16string_view accessKey,
                                std::u16string_view siteUrl, std::u16string_view pathArray,
                                bool& bPathArrayFilled);

}  // namespace zelk
