/*
 * Registers the program with the Linux desktop for the current user by writing a desktop entry and
 * a MIME type definition below a data folder. Register builds the entry first and gives up before
 * touching the disk if the program's path cannot be used. Each file is then written only when its
 * text differs from what is there, and the matching database tool is started only after a real
 * change, so repeated calls with the same paths cost two file reads.
 */
#include "frame/QDesktopRegistration.h"

#include "frame/QWxShellServices.h"
#include "model/util/QTextEncoding.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zelk {

namespace {

constexpr char kDesktopFileName[] = "zelk-sitova.desktop";
constexpr char kMimeFileName[] = "zelk-sitova.xml";

// One argument of an Exec line: quoted, with the characters that quoting
// reserves escaped, then the string escape of the key's value applied, and
// "%" doubled so that it is no field code.
std::string QuoteExecArgument(const std::string& argument) {
    // Two escapes in a row, and their order matters. A folder named a$b becomes a\$b inside the
    // quotes and a\\$b in the value; a single backslash ends up as four, and 5% as 5%%.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

// A plain string value of an entry (the icon path): only "\" needs its
// escape.
std::string EscapeValue(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\')
            value += "\\\\";
        else
            value += c;
    }
    return value;
}

// A line break would end the key's value early and turn the rest of the path into a line of its
// own.
bool HasLineBreak(const std::string& text) {
    return text.find('\n') != std::string::npos || text.find('\r') != std::string::npos;
}

std::string ReadWholeFile(const std::filesystem::path& path, bool& bExists) {
    std::ifstream in(path, std::ios::binary);
    // Tells a missing file from an empty one, as both give an empty string.
    bExists = static_cast<bool>(in);
    if (!bExists) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes beside the file, then renames over it: a reader never sees half.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& text, bool& bChanged) {
    bChanged = false;
    bool bExists = false;
    if (ReadWholeFile(path, bExists) == text && bExists) return true;
    std::error_code ec;
    // An error here is not tested: without the folder the stream below fails to open, and that is
    // reported.
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path temporary = path.string() + ".new";
    {
        // The inner block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out.good()) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    bChanged = true;
    return true;
}

void StartIfInstalled(const char* program, const std::filesystem::path& folder) {
    const std::string tool = FindProgramOnPath(program);
    // A tool that is not on the path is skipped silently; the files stay written.
    if (!tool.empty()) StartTool(Utf8ToWide(tool), {Utf8ToWide(folder.string())});
}

}  // namespace

std::filesystem::path QDesktopRegistration::UserDataHome() {
    // Relative values are ignored: with XDG_DATA_HOME set to "data", HOME decides. If neither is
    // absolute the result is empty, which Register refuses.
    if (const char* pData = std::getenv("XDG_DATA_HOME"); pData && pData[0] == '/') return pData;
    if (const char* pHome = std::getenv("HOME"); pHome && pHome[0] == '/')
        return std::filesystem::path(pHome) / ".local" / "share";
    return {};
}

std::string QDesktopRegistration::MakeDesktopEntry(const std::filesystem::path& exe,
                                                   const std::filesystem::path& icon) {
    const std::string exeText = exe.string();
    // An empty result means failure to Register, whereas an unusable icon path below only costs
    // the Icon line.
    if (exeText.empty() || HasLineBreak(exeText) || !IsValidUtf8(exeText)) return {};
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=Zelk-Sitova\n"
        "GenericName=Web Site Builder\n"
        "GenericName[ja]=ショップサイト作成\n"
        "Comment=Builds a shop's web site from product data and templates\n"
        "Exec=" + QuoteExecArgument(exeText) + " %f\n"
        "MimeType=" + std::string(kProjectMimeType) + ";\n"
        "Terminal=false\n"
        "Categories=Development;WebDevelopment;\n";
    const std::string iconText = icon.string();
    if (!iconText.empty() && !HasLineBreak(iconText) && IsValidUtf8(iconText))
        entry += "Icon=" + EscapeValue(iconText) + "\n";
    return entry;
}

std::string QDesktopRegistration::MakeMimeDefinition() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" + std::string(kProjectMimeType) + "\">\n"
           "    <comment>Zelk-Sitova Files</comment>\n"
           "    <glob pattern=\"*.kvq\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::filesystem::path QDesktopRegistration::DesktopEntryPath(const std::filesystem::path& dataHome) {
    return dataHome / "applications" / kDesktopFileName;
}

std::filesystem::path QDesktopRegistration::MimeDefinitionPath(const std::filesystem::path& dataHome) {
    return dataHome / "mime" / "packages" / kMimeFileName;
}

bool QDesktopRegistration::Register(const std::filesystem::path& exe, const std::filesystem::path& icon,
                                    const std::filesystem::path& dataHome) {
    if (dataHome.empty()) return false;
    const std::string entry = MakeDesktopEntry(exe, icon);
    if (entry.empty()) return false;

    bool bMimeChanged = false;
    bool bEntryChanged = false;
    // Both writes are tried even if the first fails; the results are joined only at the end.
    const bool bMime = WriteIfChanged(MimeDefinitionPath(dataHome), MakeMimeDefinition(), bMimeChanged);
    const bool bEntry = WriteIfChanged(DesktopEntryPath(dataHome), entry, bEntryChanged);
    // The flag stays false after a failed write as well as for an unchanged file.
    if (bMimeChanged) StartIfInstalled("update-mime-database", dataHome / "mime");
    if (bEntryChanged) StartIfInstalled("update-desktop-database", dataHome / "applications");
    return bMime && bEntry;
}

}  // namespace zelk
