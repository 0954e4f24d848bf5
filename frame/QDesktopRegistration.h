#pragma once
// Registers the project file type ".kvq" with the desktop, so that a file
// manager shows project files as this program's and opens them with it: a
// MIME type definition under the user's data folder (mime/packages) and a
// desktop entry (applications) that opens such files. The files are
// written only when they are missing or differ; then the desktop's caches
// are renewed by update-mime-database and update-desktop-database, when
// they are installed.

#include <filesystem>
#include <string>

namespace zelk {

// The MIME type of a project file.
inline constexpr char kProjectMimeType[] = "application/x-zelk-sitova-project";

class QDesktopRegistration {
public:
    // The user's data folder: $XDG_DATA_HOME when it is an absolute path,
    // else ~/.local/share; empty when neither can be found.
    static std::filesystem::path UserDataHome();

    // The desktop entry that starts the program at exe, with the path of a
    // project file as its argument. icon may be empty. Empty when exe
    // cannot be written into an entry (not UTF-8, or a line break in it).
    static std::string MakeDesktopEntry(const std::filesystem::path& exe, const std::filesystem::path& icon);
    // The MIME type definition of ".kvq".
    static std::string MakeMimeDefinition();

    // The files written below dataHome.
    static std::filesystem::path DesktopEntryPath(const std::filesystem::path& dataHome);
    static std::filesystem::path MimeDefinitionPath(const std::filesystem::path& dataHome);

    // Writes both files below dataHome (when they changed) and starts the
    // cache tools for what changed. false when a file could not be written
    // or dataHome is empty.
    static bool Register(const std::filesystem::path& exe, const std::filesystem::path& icon,
                         const std::filesystem::path& dataHome);
};

}  // namespace zelk
