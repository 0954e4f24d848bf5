#pragma once
// QTemplateCache keeps the files of one template folder tree in memory,
// prepared for page builds: page templates (".html") with their comment
// markers, style sheets (".css"), content and menu scripts (".content",
// ".menu") compiled into script trees with the name they declare, and
// definition files (".txt", in practice "define.txt") parsed into their
// directives.
//
// Records are found by path. Nothing watches the disk: a file is read again
// only when its last-write time differs from the recorded one, and Refresh
// makes that check at most once every QTC_REFRESH_INTERVAL seconds of the
// cache's clock (replaceable, so the interval can be tested without
// sleeping). Every read is bounded (QTC_MAX_FILE_BYTES per file).
//
// Only the user-interface thread uses a cache; nothing is locked.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/QScriptNode.h"

namespace zelk {

// File kind codes, by extension (compared after lower-casing).
constexpr int QTF_NONE = 0;
constexpr int QTF_CONTENT = 10;  // ".content"
constexpr int QTF_MENU = 20;     // ".menu"
constexpr int QTF_HTML = 30;     // ".html"
constexpr int QTF_CSS = 40;      // ".css"
constexpr int QTF_DEFINE = 50;   // ".txt"

// Record kinds: what a record is.
constexpr int QCR_COMMON = 1;  // the common part only (never kept in a list)
constexpr int QCR_FILE = 2;    // a page template or style sheet
constexpr int QCR_SCRIPT = 3;  // QCachedScript
constexpr int QCR_DEFINE = 4;  // QTemplateDefine

// Refresh checks the files at most this often (seconds).
constexpr int64_t QTC_REFRESH_INTERVAL = 10;
// Template files larger than this count as unreadable.
constexpr std::size_t QTC_MAX_FILE_BYTES = std::size_t{16} << 20;

// The folders whose own files the site's template preparation keeps out of
// the cache (sample pages and preview pictures of a template).
inline constexpr std::u16string_view QTC_SAMPLE_SITE_FOLDER = u"サンプルサイト";
inline constexpr std::u16string_view QTC_PREVIEW_IMAGE_FOLDER = u"プレビューイメージ";

// The file kind code of a path, QTF_NONE for no or another extension.
int GetTemplateFileKind(std::u16string_view path);

// One comment marker of a page template: a value marker
// "<!--__name__-->(default)" or a block "<!--__name開始__-->" ...
// "<!--__name終了__-->". start is the index of its "<", end the index just
// past the marked stretch.
struct QTemplateMarker {
    std::u16string m_strName;
    int32_t m_nStart = 0;
    int32_t m_nEnd = 0;
};

// The part every record starts with; a page template or style sheet is a
// record of exactly this class (record kind QCR_FILE).
class QCachedFile {
public:
    QCachedFile(int recordKind, int fileKind) : m_nRecordKind(recordKind), m_nFileKind(fileKind) {}
    virtual ~QCachedFile() = default;
    QCachedFile(const QCachedFile&) = delete;
    QCachedFile& operator=(const QCachedFile&) = delete;

    // Empties the text, records path and time, reads the file as UTF-8 and
    // returns (and records) the character count; 0 for an empty, unreadable
    // or oversized file.
    int LoadText(std::u16string_view path, int64_t writeTime);
    // Writes the text back as UTF-8 when path and text are both non-empty
    // and the file does not already hold it (WriteUtf8FileIfChanged's
    // result); 0 otherwise. The recorded time is left, so the next Refresh
    // reads the file back.
    int SaveText() const;
    // Rebuilds the marker list from the text; false for an empty text.
    bool ScanMarkers();

    bool IsScript() const { return m_nRecordKind == QCR_SCRIPT; }
    bool IsDefine() const { return m_nRecordKind == QCR_DEFINE; }

    int32_t m_nRecordKind;
    int32_t m_nFileKind;
    std::u16string m_strPath;
    int64_t m_tWrite = 0;  // whole seconds since 1970, as GetFileWriteTime gives it
    int32_t m_nCharCount = 0;
    std::u16string m_strText;
    std::vector<QTemplateMarker> m_markers;  // page templates only
};

// A ".content" or ".menu" script with its compiled tree and declared name.
class QCachedScript : public QCachedFile {
public:
    explicit QCachedScript(int fileKind) : QCachedFile(QCR_SCRIPT, fileKind) {}

    // Compiles the text (reusing the ".sequence" file beside the script when
    // it is current) and takes the name from the script's name call: the
    // text after the first "name(" up to the last ")". false, name left as
    // it was, when the script has no name call.
    bool Compile();

    QScriptNode m_script;
    std::u16string m_strName;
};

// One "スタイルイメージ" directive: a kind of image the user chooses.
struct QStyleImage {
    std::u16string m_strDirective;  // "#スタイルイメージ(...);" exactly as in the file
    int32_t m_nSelected = 0;        // index of the chosen image
    std::u16string m_strName;       // the marker block name and the form's entry
    std::u16string m_strTagText;    // HTML, "*" stands for the chosen image
    std::u16string m_strPreviewText;
    std::vector<std::u16string> m_images;
};

// One "スタイルメニューボタン" directive: the button images of a menu level.
struct QMenuButtonStyle {
    int32_t m_nLevel = 0;
    std::u16string m_strTagText;     // HTML, "*" stands for the image
    std::u16string m_strPathSuffix;  // added for a menu on the built page's path
    std::vector<std::u16string> m_images;
};

// A definition file with the values of its "#key(value);" directives.
class QTemplateDefine : public QCachedFile {
public:
    QTemplateDefine() : QCachedFile(QCR_DEFINE, QTF_DEFINE) {}

    void Clear();
    // Clears, then reads the directives of the text.
    void Parse();

    QStyleImage* GetStyleImage(int index) const;
    int GetStyleImageCount() const { return static_cast<int>(m_styleImages.size()); }
    QMenuButtonStyle* GetMenuButtonStyle(int index) const;
    int GetMenuButtonStyleCount() const { return static_cast<int>(m_menuButtonStyles.size()); }

    std::u16string m_strName;         // 名称: the template's display name
    int32_t m_nComposition = 0;       // 構成
    int32_t m_nHierarchy = 0;         // 階層
    std::u16string m_strDescription;  // 解説
    std::vector<std::u16string> m_categories;    // カテゴリ, one per directive
    std::vector<std::u16string> m_styleClasses;  // スタイルクラス, one per comma part
    std::vector<std::unique_ptr<QStyleImage>> m_styleImages;
    std::vector<std::unique_ptr<QMenuButtonStyle>> m_menuButtonStyles;
};

class QTemplateCache {
public:
    // Seconds since 1970; the default reads the system clock.
    using Clock = std::function<int64_t()>;

    QTemplateCache();
    virtual ~QTemplateCache();
    QTemplateCache(const QTemplateCache&) = delete;
    QTemplateCache& operator=(const QTemplateCache&) = delete;
    QTemplateCache(QTemplateCache&&) noexcept = default;
    QTemplateCache& operator=(QTemplateCache&&) noexcept = default;

    // Deletes every record and empties the excluded folder names; the last
    // check time stays.
    virtual void Clear();
    // Deletes every record of the list of that file kind.
    virtual void ClearList(int fileKind);

    // Files whose immediate folder has one of these names (compared exactly)
    // are never cached. The owner adds them after Clear.
    void AddExcludedFolder(std::u16string_view name);
    const std::vector<std::u16string>& GetExcludedFolders() const { return m_excludedFolders; }
    bool IsExcluded(std::u16string_view path) const;

    // The record of the path in the list of its file kind: the record of
    // exactly that path, else the first whose path equals it ignoring case;
    // nullptr for kind QTF_NONE or no match.
    QCachedFile* Find(std::u16string_view path) const;
    // Find, for a script or a definition path only.
    QCachedScript* FindScript(std::u16string_view path) const;
    QTemplateDefine* FindDefine(std::u16string_view path) const;

    // Loads or refreshes one file; the size of its kind's list afterwards,
    // 0 when nothing was done (excluded, missing, unchanged, other kind).
    int LoadFile(std::u16string_view path);
    // Loads every file below the folder (images and names without an
    // extension skipped) in sorted order; adds to what the cache holds.
    // Always true.
    bool LoadFolder(std::u16string_view folder);
    // Re-reads the cached files whose last-write time changed, at most once
    // per QTC_REFRESH_INTERVAL; the number of files re-read. Files added to
    // the folder since LoadFolder are not picked up; a vanished file keeps
    // its record.
    int Refresh();

    // The first ".content" record whose path contains the name (exactly)
    // and whose file name equals it ignoring case; nullptr when none.
    QCachedScript* FindContentTemplate(std::u16string_view name) const;

    // Index access; nullptr for an index outside the list.
    QCachedScript* GetContentFile(int index) const;
    QCachedScript* GetMenuFile(int index) const;
    QCachedFile* GetHtmlAt(int index) const;
    QCachedFile* GetStyleSheetAt(int index) const;
    QTemplateDefine* GetDefineAt(int index) const;
    int GetContentCount() const { return static_cast<int>(m_contentScripts.size()); }
    int GetMenuCount() const { return static_cast<int>(m_menuScripts.size()); }
    int GetHtmlCount() const { return static_cast<int>(m_pageTemplates.size()); }
    int GetStyleSheetCount() const { return static_cast<int>(m_styleSheets.size()); }
    int GetDefineCount() const { return static_cast<int>(m_defines.size()); }

    // The five lists, in cache order.
    const std::vector<std::unique_ptr<QCachedScript>>& GetContentScripts() const { return m_contentScripts; }
    const std::vector<std::unique_ptr<QCachedScript>>& GetMenuScripts() const { return m_menuScripts; }
    const std::vector<std::unique_ptr<QCachedFile>>& GetPageTemplates() const { return m_pageTemplates; }
    const std::vector<std::unique_ptr<QCachedFile>>& GetStyleSheets() const { return m_styleSheets; }
    const std::vector<std::unique_ptr<QTemplateDefine>>& GetDefines() const { return m_defines; }

    void SetClock(Clock clock);
    int64_t GetLastCheckTime() const { return m_tLastCheck; }
    void SetLastCheckTime(int64_t t) { m_tLastCheck = t; }

private:
    QCachedFile* FindExact(int fileKind, std::u16string_view path) const;
    int ListSize(int fileKind) const;
    int64_t Now() const;

    std::vector<std::unique_ptr<QCachedScript>> m_contentScripts;
    std::vector<std::unique_ptr<QCachedScript>> m_menuScripts;
    std::vector<std::unique_ptr<QCachedFile>> m_pageTemplates;
    std::vector<std::unique_ptr<QCachedFile>> m_styleSheets;
    std::vector<std::unique_ptr<QTemplateDefine>> m_defines;
    std::vector<std::u16string> m_excludedFolders;
    int64_t m_tLastCheck = 0;
    Clock m_clock;
};

}  // namespace zelk
