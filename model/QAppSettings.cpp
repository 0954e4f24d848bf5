/*
 * Fills the two settings objects from an ini file, one key at a time through QIniFile, and writes
 * part of the tool paths back. Lists are stored as numbered keys counting from 1, while the arrays
 * and vectors count from 0.
 */
#include "model/QAppSettings.h"

#include "model/QIniFile.h"
#include "model/util/StringUtil.h"
#include "platform/QProfile.h"

#include <algorithm>

namespace zelk {

namespace {

std::u16string NumberedKey(std::u16string_view base, int n) { return Format(u"%s%d", base, n); }

// The number of key lines in the section, so that a count read from the
// file can be bounded by what the file could possibly name.
int CountSectionKeys(const QIniFile& file, std::u16string_view section) {
    // With no path or a failed read the bound is 0, so Load() makes no entries whatever count the
    // file gives.
    if (file.GetPath().empty()) return 0;
    std::vector<ProfileEntry> entries;
    if (!ReadProfileSection(file.GetPath(), section, entries)) return 0;
    return static_cast<int>(entries.size());
}

}  // namespace

QAppSettings::QAppSettings() = default;

void QAppSettings::Load(const QIniFile& file) {
    m_strTopPage = file.GetString(kUrlSection, u"トップページ");
    m_strHelpPage = file.GetString(kUrlSection, u"ヘルプページ");
    m_strBlogPage = file.GetString(kUrlSection, u"ブログページ");
    m_strTemplateAddress1 = file.GetString(kUrlSection, u"テンプレートアドレス1");
    m_strTemplateAddress2 = file.GetString(kUrlSection, u"テンプレートアドレス2");
    m_strTemplateAddress3 = file.GetString(kUrlSection, u"テンプレートアドレス3");
    m_strUpdateAddress1 = file.GetString(kUrlSection, u"アップデートアドレス1");
    m_strUpdateAddress2 = file.GetString(kUrlSection, u"アップデートアドレス2");
    m_strUpdateAddress3 = file.GetString(kUrlSection, u"アップデートアドレス3");

    const int nCount = file.GetInt(kAffiliateSection, u"設定数");
    // A count of -3 becomes 0, and 5000 in a section of 7 key lines becomes 7. The bound is loose:
    // three full entries take six lines and the count itself a seventh, so a count of 7 passes and
    // entries 4 to 7 read as missing keys.
    m_nDataSourceCount = std::clamp(nCount, 0, CountSectionKeys(file, kAffiliateSection));
    // Makes a repeated Load() replace the lists instead of adding to them. Both grow together in
    // the loop and keep equal length.
    m_definitionFiles.clear();
    m_prefixes.clear();
    for (int i = 1; i <= m_nDataSourceCount; ++i) {
        m_definitionFiles.push_back(file.GetString(kAffiliateSection, NumberedKey(u"INIファイル", i)));
        m_prefixes.push_back(file.GetString(kAffiliateSection, NumberedKey(u"プリフィックス", i)));
    }
}

QToolPaths::QToolPaths() = default;

void QToolPaths::Load(const QIniFile& file) {
    // Array element 0 belongs to key "ブラウザ1", hence i + 1.
    for (int i = 0; i < 3; ++i) m_strBrowsers[i] = file.GetString(kToolPathSection, NumberedKey(u"ブラウザ", i + 1));
    for (int i = 0; i < 3; ++i)
        m_strTextEditors[i] = file.GetString(kToolPathSection, NumberedKey(u"テキストエディタ", i + 1));
    for (int i = 0; i < 3; ++i)
        m_strGraphicEditors[i] = file.GetString(kToolPathSection, NumberedKey(u"グラフィックエディタ", i + 1));
}

bool WriteToolPaths(std::u16string_view rootFolder, const QToolPaths& paths) {
    std::u16string path(rootFolder);
    path += kToolsFileName;
    QIniFile file;
    // The check comes before any write, so a missing file is not created.
    if (!file.SetPathIfExists(path)) return false;
    bool bAll = true;
    for (int i = 0; i < 3; ++i)
        bAll &= file.WriteString(kToolPathSection, NumberedKey(u"ブラウザ", i + 1), paths.m_strBrowsers[i]);
    bAll &= file.WriteString(kToolPathSection, u"テキストエディタ1", paths.m_strTextEditors[0]);
    return bAll;
}

}  // namespace zelk
