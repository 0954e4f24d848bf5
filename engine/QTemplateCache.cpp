/*
 * Keeps the template files of the program in memory, in five lists of records chosen by file
 * extension: content scripts, menu scripts, page templates, style sheets and define files.
 * LoadFolder passes each file it lists, images apart, to LoadFile, which reads the text and then
 * compiles, scans or parses it according to its kind. Lookups go by path, file name or index and
 * hand out plain pointers to records that the lists own, so such a pointer ends with Clear or
 * ClearList. A record remembers the write time of its file; LoadFile skips a file whose time is
 * unchanged, and Refresh uses the same time to find files to reload. A reload fills the existing
 * record, so its pointer and index stay valid.
 */
#include "engine/QTemplateCache.h"

#include <sys/stat.h>

#include <ctime>

#include "engine/QScriptSequence.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QTextBuffer.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"

namespace zelk {

namespace {

// The marker constants depend on each other: the pattern is the open and close text around a "*"
// wildcard, and kBlockStartClose is kBlockStart followed by kMarkerClose. ScanMarkers cuts names
// out with these pieces, so a change to one has to be made in the others.
constexpr std::u16string_view kMarkerPattern = u"<!--__*__-->";
constexpr std::u16string_view kMarkerOpen = u"<!--__";
constexpr std::u16string_view kMarkerClose = u"__-->";
constexpr std::u16string_view kBlockStart = u"開始";
constexpr std::u16string_view kBlockEnd = u"終了";
constexpr std::u16string_view kBlockStartClose = u"開始__-->";

std::u16string ToLowerAscii(std::u16string_view text) {
    std::u16string out(text);
    // Folding ASCII letters is enough here, because the extensions compared with the result are
    // plain ASCII.
    for (char16_t& c : out) c = FoldAsciiCase(c);
    return out;
}

bool EqualsNameCase(std::u16string_view a, std::u16string_view b) {
    // The comparison goes one UTF-16 unit at a time, so names of different length cannot be equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldNameCase(a[i]) != FoldNameCase(b[i])) return false;
    }
    return true;
}

// The text with every occurrence replaced, for building marker names.
std::u16string Replaced(std::u16string text, std::u16string_view from, std::u16string_view to) {
    ReplaceAll(text, from, to);
    return text;
}

// The last-write time of exactly this path (wildcard characters are part of
// the name) when it is a regular file.
bool GetRegularFileTime(std::u16string_view path, int64_t& time) {
    if (path.empty()) return false;
    struct stat info {};
    // The test for a regular file keeps out a folder whose name happens to end like a template,
    // such as "old.css". On failure time is left as it was.
    if (::stat(ToFsPath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    time = static_cast<int64_t>(info.st_mtim.tv_sec);
    return true;
}

template <typename Record>
QCachedFile* FindInList(const std::vector<std::unique_ptr<Record>>& list, std::u16string_view path,
                        bool exact) {
    // The first match in list order wins. With exact false, several records can match, as paths
    // that differ only in case have a record each.
    for (const auto& record : list) {
        if (exact ? record->m_strPath == path : EqualsNameCase(record->m_strPath, path)) return record.get();
    }
    return nullptr;
}

template <typename Record>
Record* At(const std::vector<std::unique_ptr<Record>>& list, int index) {
    // The sign is tested before the cast, and an index outside the list gives null instead of
    // reading past its end.
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<size_t>(index)].get();
}

}  // namespace

int GetTemplateFileKind(std::u16string_view path) {
    std::u16string ext;
    if (!GetFileExtension(path, ext)) return QTF_NONE;
    // The extension is compared with its dot and in lower case, so "A.CSS" counts as a style
    // sheet. QTF_NONE tells LoadFile to leave the file alone.
    ext = ToLowerAscii(ext);
    if (ext == u".content") return QTF_CONTENT;
    if (ext == u".menu") return QTF_MENU;
    if (ext == u".html") return QTF_HTML;
    if (ext == u".css") return QTF_CSS;
    if (ext == u".txt") return QTF_DEFINE;
    return QTF_NONE;
}

// ---- QCachedFile ------------------------------------------------------------

int QCachedFile::LoadText(std::u16string_view path, int64_t writeTime) {
    m_strText.clear();
    m_strPath = path;
    // Path and time are stored before the read, so a record whose read fails still carries the
    // time of that attempt, and LoadFile does not try again until the file's time changes.
    m_tWrite = writeTime;
    m_nCharCount = 0;
    std::string bytes;
    if (ReadFileBytes(path, bytes, QTC_MAX_FILE_BYTES)) {
        // As for every UTF-8 text file of the program: the text ends at a
        // zero byte.
        const size_t zero = bytes.find('\0');
        if (zero != std::string::npos) bytes.resize(zero);
        m_strText = Utf8ToWide(bytes);
        // The count is in UTF-16 units, not bytes: a file holding one kana letter has three bytes
        // and a count of 1. Callers take 0 as "nothing to compile, scan or parse".
        m_nCharCount = static_cast<int32_t>(m_strText.size());
    }
    return m_nCharCount;
}

int QCachedFile::SaveText() const {
    // An empty text is not written, so a record whose read failed cannot empty its file on disk.
    if (m_strPath.empty() || m_strText.empty()) return 0;
    return WriteUtf8FileIfChanged(m_strPath, m_strText);
}

bool QCachedFile::ScanMarkers() {
    // Rebuilds the marker list from the text, in the order in which the markers start. The result
    // only says whether there was text to scan; it is true even when no marker was found.
    m_markers.clear();
    if (m_nCharCount <= 0) return false;
    const QTextBuffer buffer(m_strText);
    const std::u16string& text = buffer.m_strText;
    std::u16string matched;
    int p = buffer.Find(0, matched, kMarkerPattern);
    while (p >= 0) {
        const size_t at = static_cast<size_t>(p);
        // With "<!--__A開始__-->x<!--__A終了__-->" at the start of the text, each marker takes 14
        // characters, so p is 0 and q is 15. The entry gets the name "A", start 0 and end 29, one
        // past the end marker. A start marker without its end marker gets no entry.
        if (matched.find(kBlockStartClose) != std::u16string::npos) {
            // A block: it ends with the first end marker of its name in the
            // whole text, which must not stand before the start marker.
            const std::u16string endMarker = Replaced(matched, kBlockStart, kBlockEnd);
            const size_t q = text.find(endMarker);
            if (q != std::u16string::npos && q >= at) {
                QTemplateMarker marker;
                marker.m_strName = Replaced(Replaced(matched, kMarkerOpen, u""), kBlockStartClose, u"");
                marker.m_nStart = p;
                marker.m_nEnd = static_cast<int32_t>(q + endMarker.size());
                m_markers.push_back(std::move(marker));
            }
        } else if (at + matched.size() < text.size() && text[at + matched.size()] == u'(') {
            // A value marker with its default text in parentheses.
            std::u16string withDefault;
            // The search can run on to a later copy of the same marker, so only a hit at p itself
            // counts. For "<!--__B__-->(12)" at 0 the marker takes 12 characters and the default
            // 4, which gives the name "B" and the end 16.
            if (buffer.Find(p, withDefault, matched + u"(*)") == p) {
                QTemplateMarker marker;
                marker.m_strName = Replaced(Replaced(matched, kMarkerOpen, u""), kMarkerClose, u"");
                marker.m_nStart = p;
                marker.m_nEnd = static_cast<int32_t>(at + withDefault.size());
                m_markers.push_back(std::move(marker));
            }
        }
        // The search goes on one character after the start of this marker and not after its end,
        // so markers inside a block or a default text get entries of their own. Ranges in the list
        // can therefore lie within each other.
        p = buffer.Find(p + 1, matched, kMarkerPattern);
    }
    return true;
}

// ---- QCachedScript ----------------------------------------------------------

bool QCachedScript::Compile() {
    std::u16string statement;
    QSequenceInfo info;
    // The write time goes along with the text, so what is compiled carries the time of the file
    // state it came from.
    info.m_tTextRead = m_tWrite;
    CompileScript(m_strPath, m_script, m_strText, statement, &info);
    const size_t call = statement.find(u"name(");
    if (call == std::u16string::npos) return false;
    // Skips the five characters of "name(". The closing parenthesis is searched from the back, so
    // a name may contain some itself: in "name(Menu(2))" from is 5 and close is 12, which gives
    // "Menu(2)". When no ")" follows, the name is emptied, yet the result is still true.
    const size_t from = call + 5;
    const size_t close = statement.rfind(u')');
    if (close == std::u16string::npos || close < from) {
        m_strName.clear();
    } else {
        m_strName = statement.substr(from, close - from);
    }
    return true;
}

// ---- QTemplateCache ---------------------------------------------------------

QTemplateCache::QTemplateCache() = default;

QTemplateCache::~QTemplateCache() = default;

// Besides the records this forgets the excluded folders, which ClearList leaves alone; they have
// to be added again before the next LoadFolder if they are still to be kept out.
void QTemplateCache::Clear() {
    ClearList(QTF_CONTENT);
    ClearList(QTF_MENU);
    ClearList(QTF_HTML);
    ClearList(QTF_CSS);
    ClearList(QTF_DEFINE);
    m_excludedFolders.clear();
}

// The list owns its records, so clearing it destroys them and ends every pointer that a lookup
// gave out for this kind. QTF_NONE clears nothing.
void QTemplateCache::ClearList(int fileKind) {
    switch (fileKind) {
        case QTF_CONTENT: m_contentScripts.clear(); break;
        case QTF_MENU: m_menuScripts.clear(); break;
        case QTF_HTML: m_pageTemplates.clear(); break;
        case QTF_CSS: m_styleSheets.clear(); break;
        case QTF_DEFINE: m_defines.clear(); break;
        default: break;
    }
}

// The name takes effect in LoadFile only: records already loaded from such a folder stay and can
// still be found.
void QTemplateCache::AddExcludedFolder(std::u16string_view name) { m_excludedFolders.emplace_back(name); }

bool QTemplateCache::IsExcluded(std::u16string_view path) const {
    std::u16string folder;
    // Only the folder directly above the file is compared, and with exact case. Excluding "old"
    // keeps out "old\a.css" but not "old\x\a.css".
    if (!GetParentFolderName(folder, path)) return false;
    for (const auto& name : m_excludedFolders) {
        if (name == folder) return true;
    }
    return false;
}

QCachedFile* QTemplateCache::FindExact(int fileKind, std::u16string_view path) const {
    switch (fileKind) {
        case QTF_CONTENT: return FindInList(m_contentScripts, path, true);
        case QTF_MENU: return FindInList(m_menuScripts, path, true);
        case QTF_HTML: return FindInList(m_pageTemplates, path, true);
        case QTF_CSS: return FindInList(m_styleSheets, path, true);
        case QTF_DEFINE: return FindInList(m_defines, path, true);
        default: return nullptr;
    }
}

QCachedFile* QTemplateCache::Find(std::u16string_view path) const {
    const int kind = GetTemplateFileKind(path);
    // The exact path goes first because "A.css" and "a.css" can both have a record: asking for
    // "a.css" must give its own one even when "A.css" was loaded earlier. Only when there is none
    // does the first path equal apart from case answer.
    if (QCachedFile* exact = FindExact(kind, path)) return exact;
    switch (kind) {
        case QTF_CONTENT: return FindInList(m_contentScripts, path, false);
        case QTF_MENU: return FindInList(m_menuScripts, path, false);
        case QTF_HTML: return FindInList(m_pageTemplates, path, false);
        case QTF_CSS: return FindInList(m_styleSheets, path, false);
        case QTF_DEFINE: return FindInList(m_defines, path, false);
        default: return nullptr;
    }
}

QCachedScript* QTemplateCache::FindScript(std::u16string_view path) const {
    QCachedFile* record = Find(path);
    // Find can return a record of any kind, so IsScript has to be asked before the cast.
    return record && record->IsScript() ? static_cast<QCachedScript*>(record) : nullptr;
}

QTemplateDefine* QTemplateCache::FindDefine(std::u16string_view path) const {
    QCachedFile* record = Find(path);
    return record && record->IsDefine() ? static_cast<QTemplateDefine*>(record) : nullptr;
}

int QTemplateCache::ListSize(int fileKind) const {
    switch (fileKind) {
        case QTF_CONTENT: return GetContentCount();
        case QTF_MENU: return GetMenuCount();
        case QTF_HTML: return GetHtmlCount();
        case QTF_CSS: return GetStyleSheetCount();
        case QTF_DEFINE: return GetDefineCount();
        default: return 0;
    }
}

int QTemplateCache::LoadFile(std::u16string_view path) {
    // The tests on the path alone come before the disk is asked for the write time. The result 0
    // stands for an excluded, unknown or missing file and also for one that is already up to date.
    if (IsExcluded(path)) return 0;
    const int kind = GetTemplateFileKind(path);
    if (kind == QTF_NONE) return 0;
    int64_t writeTime = 0;
    if (!GetRegularFileTime(path, writeTime)) return 0;
    // Two files whose names differ only in case are two records here, so a
    // reload looks for its own path exactly.
    QCachedFile* existing = FindExact(kind, path);
    if (existing && existing->m_tWrite == writeTime) return 0;

    switch (kind) {
        case QTF_CONTENT:
        case QTF_MENU: {
            auto& list = kind == QTF_CONTENT ? m_contentScripts : m_menuScripts;
            if (existing) {
                auto* script = static_cast<QCachedScript*>(existing);
                if (script->LoadText(path, writeTime) > 0) script->Compile();
            } else {
                auto script = std::make_unique<QCachedScript>(kind);
                // A new file enters the list only when it gave text, so an empty one leaves no
                // record. The result of Compile is not looked at: a script without a name is kept
                // too.
                if (script->LoadText(path, writeTime) > 0) {
                    script->Compile();
                    list.push_back(std::move(script));
                }
            }
            break;
        }
        case QTF_HTML:
        case QTF_CSS: {
            auto& list = kind == QTF_HTML ? m_pageTemplates : m_styleSheets;
            if (existing) {
                // A reload works on the record in place. Only page templates have markers, so a
                // style sheet is done once its text is read.
                if (existing->LoadText(path, writeTime) > 0 && kind == QTF_HTML) existing->ScanMarkers();
            } else {
                auto file = std::make_unique<QCachedFile>(QCR_FILE, kind);
                if (file->LoadText(path, writeTime) > 0) {
                    if (kind == QTF_HTML) file->ScanMarkers();
                    list.push_back(std::move(file));
                }
            }
            break;
        }
        case QTF_DEFINE: {
            if (existing) {
                auto* define = static_cast<QTemplateDefine*>(existing);
                if (define->LoadText(path, writeTime) > 0) define->Parse();
            } else {
                auto define = std::make_unique<QTemplateDefine>();
                if (define->LoadText(path, writeTime) > 0) {
                    define->Parse();
                    m_defines.push_back(std::move(define));
                }
            }
            break;
        }
        default: return 0;
    }
    // This is the length of the list for the file's kind, not the number of files loaded: a third
    // style sheet gives 3, and so does reloading one of the three.
    return ListSize(kind);
}

bool QTemplateCache::LoadFolder(std::u16string_view folder) {
    while (folder.size() > 1 && folder.back() == u'\\') folder.remove_suffix(1);
    std::vector<std::u16string> folders;
    std::vector<std::u16string> files;
    ListFolderTree(folders, files, folder);
    for (const auto& path : files) {
        std::u16string ext;
        if (!GetFileExtension(path, ext)) continue;
        ext = ToLowerAscii(ext);
        if (ext == u".jpg" || ext == u".gif" || ext == u".png") continue;
        // The result is ignored, so one file that cannot be loaded does not stop the rest. Calling
        // this again for the same folder picks up new files and rereads those whose write time
        // differs.
        LoadFile(path);
    }
    return true;
}

int QTemplateCache::Refresh() {
    const int64_t now = Now();
    // A clock set back must not hold the check off until it catches up.
    if (now >= m_tLastCheck && now - m_tLastCheck < QTC_REFRESH_INTERVAL) return 0;
    // The time is stored before the lists are walked and whether or not a file has changed, so the
    // interval runs from check to check.
    m_tLastCheck = now;

    int count = 0;
    auto refreshList = [&](const auto& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            // The path is copied because LoadText assigns the record's own m_strPath while it
            // still needs the path it was given.
            const std::u16string path = list[i]->m_strPath;
            int64_t writeTime = 0;
            // Any difference counts, not only a later time, so a file replaced by an older copy is
            // read again too. A file that has gone keeps its record and last text. New files are
            // not looked for here.
            if (GetRegularFileTime(path, writeTime) && writeTime != list[i]->m_tWrite) {
                LoadFile(path);
                ++count;
            }
        }
    };
    refreshList(m_contentScripts);
    refreshList(m_menuScripts);
    refreshList(m_pageTemplates);
    refreshList(m_styleSheets);
    refreshList(m_defines);
    return count;
}

QCachedScript* QTemplateCache::FindContentTemplate(std::u16string_view name) const {
    if (name.empty()) return nullptr;
    for (const auto& record : m_contentScripts) {
        const std::u16string& path = record->m_strPath;
        if (path.find(name) == std::u16string::npos) continue;
        const size_t slash = path.find_last_of(u'\\');
        const std::u16string_view fileName =
            std::u16string_view(path).substr(slash == std::u16string::npos ? 0 : slash + 1);
        // The whole file name is compared, extension included: for "C:\t\news.content" that is
        // "news.content". When two folders hold a file of that name, the one loaded first is
        // returned.
        if (EqualsNameCase(fileName, name)) return record.get();
    }
    return nullptr;
}

// Indexes follow the order of loading, since LoadFile appends new records and leaves reloaded ones
// in place.
QCachedScript* QTemplateCache::GetContentFile(int index) const { return At(m_contentScripts, index); }
QCachedScript* QTemplateCache::GetMenuFile(int index) const { return At(m_menuScripts, index); }
QCachedFile* QTemplateCache::GetHtmlAt(int index) const { return At(m_pageTemplates, index); }
QCachedFile* QTemplateCache::GetStyleSheetAt(int index) const { return At(m_styleSheets, index); }
QTemplateDefine* QTemplateCache::GetDefineAt(int index) const { return At(m_defines, index); }

// The clock has to count in the unit of QTC_REFRESH_INTERVAL, which is compared with differences
// of its values. An empty clock brings back the system time.
void QTemplateCache::SetClock(Clock clock) { m_clock = std::move(clock); }

int64_t QTemplateCache::Now() const {
    if (m_clock) return m_clock();
    return static_cast<int64_t>(std::time(nullptr));
}

}  // namespace zelk
