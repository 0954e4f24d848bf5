/*
 * Copies chosen files and folders into one destination, depth first, and gathers the outcome in
 * one report instead of stopping at the first failure. CopyItemsIntoFolder checks each source and
 * the destination, then hands the item to CopyRun, whose CopyItem and CopyContents call each other
 * down the tree. Both work on the same report: its cancel flag ends the whole run, while a
 * recorded problem lets the remaining items go on. An empty path returned by CopyItem means that
 * the item itself was not copied.
 */
#include "model/util/FolderCopy.h"

#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace zelk {

namespace fs = std::filesystem;

namespace {

// Deeper trees than this are not copied: a hostile tree cannot exhaust the
// stack.
constexpr int kMaxCopyDepth = 256;

// A name is taken also by a link that points nowhere.
bool IsTaken(const fs::path& path) {
    std::error_code ec;
    // An error other than "not found", such as an overlong name, counts as not taken. The copy
    // itself then meets the error and reports it, and the search in MakeFreeName comes to an end.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool IsSameItem(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    // Links are followed, so a target that is a link to the source counts as the source itself.
    return fs::equivalent(a, b, ec) && !ec;
}

// child lies at or below folder (both existing; compared canonically).
bool IsAtOrBelow(const fs::path& folder, const fs::path& child) {
    // Compares whole components: /a/b/c is below /a/b, /a/bc is not. A path that cannot be
    // resolved gives false.
    std::error_code ec;
    const fs::path f = fs::canonical(folder, ec);
    if (ec) return false;
    const fs::path c = fs::weakly_canonical(child, ec);
    if (ec) return false;
    auto ci = c.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++ci) {
        if (ci == c.end() || *ci != *fi) return false;
    }
    return true;
}

fs::path FreeTarget(const fs::path& folder, const fs::path& name) {
    return ToFsPath(MakeFreeName(FromFsPath(folder), FromFsPath(name)));
}

// Holds references to the handler and the report, so both must outlive it.
class CopyRun {
public:
    CopyRun(const QClashHandler& onClash, QCopyReport& report) : m_onClash(onClash), m_report(report) {}

    // Copies source under name into folder; the path it went to, or empty.
    fs::path CopyItem(const fs::path& source, const fs::path& folder, const fs::path& name, int depth) {
        if (m_report.m_bCancelled) return {};
        if (depth > kMaxCopyDepth) return {};
        const bool bFolder = IsFolder(source);
        // Tested before the clash question, so the user is not asked about a file that cannot be
        // read. access follows links, so a chosen link that points nowhere ends here.
        if (!bFolder && ::access(source.c_str(), R_OK) != 0) return Problem(source, QCopyFailure::Unreadable);
        // Copying /a into /a/b would keep finding its own new copy further down. The destination
        // folder is compared, not the target, so pasting /a back beside itself passes and gets a
        // free name.
        if (bFolder && IsAtOrBelow(source, folder)) return Problem(source, QCopyFailure::IntoItself);

        fs::path target = folder / name;
        bool bMerge = false;
        if (IsTaken(target)) {
            // Stays in force when no handler is set, or when source and target are the same item.
            QClashChoice choice = QClashChoice::KeepBoth;
            if (!IsSameItem(source, target) && m_onClash) choice = m_onClash(FromFsPath(name), FromFsPath(folder));
            switch (choice) {
                case QClashChoice::Cancel:
                    // What has been copied so far stays; the loops over sources and over folder
                    // contents stop at this flag.
                    m_report.m_bCancelled = true;
                    return {};
                case QClashChoice::Skip:
                    ++m_report.m_nSkipped;
                    return {};
                // A folder over a folder is merged: entries that exist only in the target stay. A
                // file "notes" meeting a folder "notes" goes to "notes (2)" instead.
                case QClashChoice::Overwrite:
                    // A file cannot take the place of a folder, nor the other
                    // way round, without losing one of them: keep both.
                    if (bFolder != IsFolder(target)) target = FreeTarget(folder, name);
                    else bMerge = bFolder;
                    break;
                case QClashChoice::KeepBoth:
                    target = FreeTarget(folder, name);
                    break;
            }
        }
        if (!bFolder) {
            // Cleared so that an older error is not taken for the reason of this failure.
            errno = 0;
            if (CopyFileThroughTemporary(FromFsPath(source), FromFsPath(target))) return target;
            return Problem(source, errno == ENAMETOOLONG || errno == EILSEQ ? QCopyFailure::BadName
                                                                             : QCopyFailure::WriteFailed);
        }
        std::error_code ec;
        // Without a merge the folder must be new: create_directory also returns false when one has
        // appeared at the target since the check, and that is reported as WriteFailed rather than
        // merged into.
        if (!bMerge && !fs::create_directory(target, ec)) {
            return Problem(source, ec == std::errc::filename_too_long ? QCopyFailure::BadName
                                                                       : QCopyFailure::WriteFailed);
        }
        CopyContents(source, target, depth + 1);
        // Returned even if some contents failed or the user cancelled further down, so the report
        // lists a partly copied folder among the copied items.
        return target;
    }

private:
    void CopyContents(const fs::path& source, const fs::path& target, int depth) {
        std::error_code ec;
        // The listing is finished before anything is copied, so the names can be sorted and the
        // clash questions follow name order rather than the file system's.
        std::vector<fs::path> names;
        for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::file_type type = it->symlink_status(ec).type();
            // Leaves at once, because the increment would overwrite ec and lose the error. Names
            // gathered before it are still copied.
            if (ec) break;
            // Links, pipes, sockets and devices are left out without an entry in the report.
            if (type == fs::file_type::regular || type == fs::file_type::directory)
                names.push_back(it->path().filename());
        }
        if (ec) Problem(source, QCopyFailure::Unreadable);
        std::sort(names.begin(), names.end(), [](const fs::path& a, const fs::path& b) {
            return CompareNames(FromFsPath(a), FromFsPath(b)) < 0;
        });
        for (const fs::path& name : names) {
            if (m_report.m_bCancelled) return;
            CopyItem(source / name, target, name, depth);
        }
    }

    // Returns the empty path so that CopyItem can record a failure and leave in one statement.
    fs::path Problem(const fs::path& source, QCopyFailure failure) {
        m_report.m_problems.push_back({FromFsPath(source), failure});
        return {};
    }

    const QClashHandler& m_onClash;
    QCopyReport& m_report;
};

}  // namespace

QCopyReport CopyItemsIntoFolder(const std::vector<std::u16string>& sources, std::u16string_view folder,
                                const QClashHandler& onClash) {
    QCopyReport report;
    const fs::path destination = ToFsPath(folder);
    CopyRun run(onClash, report);
    for (const std::u16string& source : sources) {
        if (report.m_bCancelled) break;
        fs::path path = ToFsPath(source);
        while (!path.empty() && path.filename().empty()) path = path.parent_path();
        if (!IsTaken(path)) {
            report.m_problems.push_back({source, QCopyFailure::Unreadable});
            continue;
        }
        // Tested for each source, so every one gets its own entry and a destination that vanishes
        // midway is noticed.
        if (!IsFolder(destination)) {
            report.m_problems.push_back({source, QCopyFailure::WriteFailed});
            continue;
        }
        const fs::path target = run.CopyItem(path, destination, path.filename(), 0);
        if (!target.empty()) report.m_copied.push_back(FromFsPath(target));
    }
    return report;
}

std::u16string MakeFreeName(std::u16string_view folder, std::u16string_view name) {
    const fs::path base = ToFsPath(folder);
    const std::u16string whole(name);
    // The number goes before the extension, so the copy still opens the
    // same way; a name starting with "." has no extension.
    const std::size_t dot = whole.rfind(u'.');
    const bool bHasExtension = dot != std::u16string::npos && dot > 0;
    const std::u16string stem = bHasExtension ? whole.substr(0, dot) : whole;
    const std::u16string extension = bHasExtension ? whole.substr(dot) : std::u16string();
    std::u16string candidate = whole;
    // Counts from 2, the taken name being the first. "a.tar.gz" becomes "a.tar (2).gz", and "a
    // (2).txt" becomes "a (2) (2).txt", since an existing number is not read. Nothing is created,
    // so the name is free only at the moment of the check.
    for (int n = 2; IsTaken(base / ToFsPath(candidate)); ++n) {
        candidate = stem + u" (" + Utf8ToWide(std::to_string(n)) + u")" + extension;
    }
    return FromFsPath(base / ToFsPath(candidate));
}

std::u16string DescribeCopyProblems(const std::vector<QCopyProblem>& problems) {
    std::u16string text;
    for (const QCopyProblem& problem : problems) {
        std::u16string name;
        if (!GetFileName(name, problem.m_strSource)) name = problem.m_strSource;
        text += u"「" + name + u"」";
        // Each text carries on the sentence begun by the quoted name, so it has to start with the
        // fitting particle.
        switch (problem.m_nFailure) {
            case QCopyFailure::Unreadable: text += u"を読み込めません。"; break;
            case QCopyFailure::IntoItself: text += u"はそのフォルダ自身の中へはコピーできません。"; break;
            case QCopyFailure::BadName: text += u"はこの名前ではコピーできません。"; break;
            case QCopyFailure::WriteFailed: text += u"をコピーできませんでした。"; break;
        }
        text += u"\n";
    }
    return text;
}

}  // namespace zelk
