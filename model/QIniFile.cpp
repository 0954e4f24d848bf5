/*
 * Reads and writes single INI values by handing the kept path to the profile functions. The path
 * is the only state between calls, and its existence is tested again on each read or write, so a
 * file removed after SetPathIfExists is noticed at the next call.
 */
#include "model/QIniFile.h"

#include "model/util/PathForm.h"
#include "platform/QProfile.h"

#include <filesystem>
#include <system_error>

namespace zelk {

namespace {

constexpr char16_t kMissingValue[] = u"?";

bool PathExists(std::u16string_view path) {
    if (path.empty()) return false;
    // The error_code form makes a failed lookup, such as an unreadable folder, count as not
    // existing instead of throwing.
    std::error_code ec;
    return std::filesystem::exists(ToFsPath(path), ec);
}

}  // namespace

QIniFile::QIniFile() = default;

QIniFile::~QIniFile() = default;

bool QIniFile::SetPathIfExists(std::u16string_view path) {
    if (!PathExists(path)) return false;
    m_strPath.assign(path);
    return true;
}

bool QIniFile::FileExistsAtPath() const { return PathExists(m_strPath); }

std::u16string QIniFile::GetString(std::u16string_view section, std::u16string_view key) const {
    if (!FileExistsAtPath()) return {};
    return ReadProfileString(m_strPath, section, key, kMissingValue, kProfileBufferUnits);
}

int QIniFile::GetInt(std::u16string_view section, std::u16string_view key) const {
    // A missing key arrives as "?", which has no digits and so parses to 0.
    return ParseProfileInt(GetString(section, key));
}

bool QIniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    if (!FileExistsAtPath()) return false;
    return WriteProfileString(m_strPath, section, key, value);
}

}  // namespace zelk
