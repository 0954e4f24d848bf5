#pragma once
// The values the program reads at start-up from "sitova.ini" (web page
// addresses and the list of data sources) and from "tools.ini" (the external
// browsers and editors). Both files lie in the program's root folder; the
// program never writes "sitova.ini", and writes only a few keys of an
// existing "tools.ini" back (the tool-path dialog, WriteToolPaths).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QIniFile;

inline constexpr char16_t kSettingsFileName[] = u"sitova.ini";
inline constexpr char16_t kToolsFileName[] = u"tools.ini";

inline constexpr char16_t kUrlSection[] = u"URL";
inline constexpr char16_t kAffiliateSection[] = u"アフィリエイト";
inline constexpr char16_t kToolPathSection[] = u"ツールパス";

// The values of "sitova.ini".
class QAppSettings {
public:
    QAppSettings();

    // Section "URL".
    std::u16string m_strTopPage;
    std::u16string m_strHelpPage;
    std::u16string m_strBlogPage;
    std::u16string m_strTemplateAddress1;
    std::u16string m_strTemplateAddress2;
    std::u16string m_strTemplateAddress3;
    std::u16string m_strUpdateAddress1;
    std::u16string m_strUpdateAddress2;
    std::u16string m_strUpdateAddress3;

    // Section "アフィリエイト": the number of data-source entries, and the
    // definition file (relative to the root folder) and prefix of each, in
    // the file's order. The lists always hold m_nDataSourceCount entries.
    std::int32_t m_nDataSourceCount = 0;
    std::vector<std::u16string> m_definitionFiles;
    std::vector<std::u16string> m_prefixes;

    // Reads every value from the file (which may have no path: then the
    // strings are "" and there are no entries). A missing key reads as "?".
    // The count is taken as 0 when negative, and never as more than the
    // number of key lines the section holds, so a damaged count cannot make
    // the load read the file millions of times; the entries named by a
    // count within that bound are read as the file gives them.
    void Load(const QIniFile& file);
};

// The external tools: three browsers, three text editors, three graphic
// editors (section "ツールパス" of "tools.ini", or of "sitova.ini" when
// "tools.ini" does not exist).
class QToolPaths {
public:
    QToolPaths();

    std::array<std::u16string, 3> m_strBrowsers;
    std::array<std::u16string, 3> m_strTextEditors;
    std::array<std::u16string, 3> m_strGraphicEditors;

    // Reads the nine keys "ブラウザ1" .. "グラフィックエディタ3".
    void Load(const QIniFile& file);
};

// Writes "ブラウザ1" to "ブラウザ3" and "テキストエディタ1" into "tools.ini"
// of the root folder (with its trailing "\") when that file exists; nothing
// is written, and false returned, when it does not. true when every write
// succeeded.
bool WriteToolPaths(std::u16string_view rootFolder, const QToolPaths& paths);

}  // namespace zelk
