#pragma once
// QIniFile is the one way the program reads and writes its INI files
// ("sitova.ini", "tools.ini", the data-source definition files). It is built
// on the stack for one operation and works only on a file that exists: with
// no file, strings read as "", numbers as 0, and nothing is written; a file
// is never created. Each call reads (or rewrites) the file anew, so the
// values are always those on disk.
//
// The reading and writing rules (case-insensitive names, trimmed and
// unquoted values, encodings, atomic write-back) are those of the profile
// layer, platform/QProfile.h.

#include <string>
#include <string_view>

namespace zelk {

class QIniFile {
public:
    QIniFile();
    virtual ~QIniFile();

    // When a file or folder exists at the path (taken literally: no
    // wildcards), keeps the path and returns true; otherwise returns false
    // and keeps the previous path. An empty path never exists.
    bool SetPathIfExists(std::u16string_view path);
    const std::u16string& GetPath() const { return m_strPath; }

    // The key's value cut to 1023 UTF-16 units; "?" when the key or its
    // section is missing (or the path is not a readable file); "" when no
    // file exists at the path or no path is set.
    std::u16string GetString(std::u16string_view section, std::u16string_view key) const;

    // The leading decimal number of GetString (sign and digits; 0 without
    // digits), so a missing key or file gives 0.
    int GetInt(std::u16string_view section, std::u16string_view key) const;

    // Writes the key into the existing file; false when no file exists at the
    // path or the write is refused or fails (see WriteProfileString). A write
    // of a password key, or into a file that holds a password, leaves the
    // file with mode 0600.
    bool WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);

private:
    bool FileExistsAtPath() const;

    std::u16string m_strPath;
};

}  // namespace zelk
