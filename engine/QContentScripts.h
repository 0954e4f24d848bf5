#pragma once
// The content scripts of a page. Every enabled content of a page names a
// content template, a script that writes the content's HTML. While a page
// is built its contents' scripts run in order (sub-contents after their
// content, one heading level deeper); each run of a script gives one value
// of the content. A script that sets the environment int "次ページ" asks to
// run once more for a further page of a paged list ("ページ番号" tells it
// which run it is in). The page gets as many page runs, and so as many
// output files, as its content with the most runs.
//
// For every page run the site generator then fills the template's NAME
// blocks from a dictionary built from the contents' values: a content with
// fewer values than the page has runs repeats them in turn, and contents
// that share a value name have their texts joined in content order.
//
// The operations on contents and pages are members of QContent and QPage
// (declared there, defined in QContentScripts.cpp); the holders of the
// values and the dictionary are here, so that the model can hold them
// without seeing the engine's script machinery.
//
// User-interface thread only, inside a page build.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// The names of the environment list of a content script.
inline constexpr std::u16string_view QCS_ENV_HEADING = u"hx";                       // "h3", "h4", ...
inline constexpr std::u16string_view QCS_ENV_PAGE_NUMBER = u"ページ番号";            // run index from 0
inline constexpr std::u16string_view QCS_ENV_NEXT_PAGE = u"次ページ";                // non-zero: run again
inline constexpr std::u16string_view QCS_ENV_FILE_TITLE = u"ファイルタイトル";       // the page file's title, link form
inline constexpr std::u16string_view QCS_ENV_SELLER_ID = u"Zelmart販売店ＩＤ";       // seller ID of "ZELK"

// The data source whose seller ID the scripts see.
inline constexpr std::u16string_view QCS_SELLER_SOURCE = u"ZELK";

// The heading level of a page's own contents.
constexpr int QCS_FIRST_HEADING_LEVEL = 3;

// A script that keeps asking for a further page run is stopped after this
// many runs of one content; the user is told once per page build.
constexpr int QCS_MAX_PAGE_RUNS = 10000;
inline constexpr std::u16string_view QCS_MSG_PAGE_RUN_LIMIT =
    u"コンテンツ「%s」のスクリプトが次ページを求め続けたため、%d ページで打ち切りました。";

// One content's output of the running page build: the name under which it
// fills NAME blocks, its text for each page run and the keywords that
// register_id added in each run. Not stored in the project file.
class QContentValues {
public:
    QContentValues() = default;
    virtual ~QContentValues() = default;
    QContentValues(const QContentValues&) = default;
    QContentValues& operator=(const QContentValues&) = default;

    // Empties the name and both lists.
    void Clear();

    // Adds a keyword to the entry of the page run in progress (the entry one
    // past the values, since a run's output is appended after the run):
    // empty entries are appended until there is one more keyword entry than
    // values, then the text is appended to the last entry, after a "," when
    // that entry is not empty. Returns the number of keyword entries.
    int AddKeyword(std::u16string_view text);

    std::u16string m_strName;
    std::vector<std::u16string> m_values;
    std::vector<std::u16string> m_keywords;
};

// The NAME-block texts of one page run: keys (value names) with their
// texts, in first-set order. Keys compare exactly.
class QNameBlockDictionary {
public:
    QNameBlockDictionary() = default;
    virtual ~QNameBlockDictionary() = default;

    // Appends the value to the text of a present key (no separator) and
    // returns its index; otherwise appends the key with the value and
    // returns the new last index.
    int Set(std::u16string_view key, std::u16string_view value);
    // Index of the key, -1 when absent.
    int IndexOf(std::u16string_view key) const;
    void Clear();
    int GetCount() const { return static_cast<int>(m_keys.size()); }

    std::vector<std::u16string> m_keys;
    std::vector<std::u16string> m_values;
};

// The output file of page run nRun of the page whose file (page run 0) is
// pagePath: the path itself for run 0 (and for a negative run); for later
// runs the file name's ".html" ending becomes "_%04d.html" with the run
// ("a.html" gives "a_0002.html" for run 2). Only the file name at the end
// of the path changes, never a folder. A path that does not end in
// ".html" is returned unchanged.
std::u16string GetPageRunFilePath(std::u16string_view pagePath, int nRun);

}  // namespace zelk
