/*
 * Resolves a requested folder to its canonical path, checks it against the root and only then
 * makes it current. Navigate, NavigateTyped, GoUp and GoBack all end in MoveTo, which also keeps
 * the back list; a refused move leaves the current folder as it was. RecoverFromVanishedFolder
 * sets the current folder directly and leaves the back list alone.
 */
#include "model/util/FolderNavigation.h"

#include "model/util/PathForm.h"

#include <filesystem>
#include <system_error>

namespace zelk {

namespace fs = std::filesystem;

namespace {

// How many folders "back" remembers; older ones are forgotten.
constexpr std::size_t kMaxBackSteps = 100;

bool IsRooted(std::u16string_view path) { return !path.empty() && (path[0] == u'\\' || path[0] == u'/'); }

// folder lies at or below root, both canonical: every component of root
// equals the component of folder at the same place.
bool IsCanonicalInside(const fs::path& root, const fs::path& folder) {
    auto f = folder.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++f) {
        // A trailing empty component ("/a/b/") says nothing.
        if (r->empty()) continue;
        // Running out of components means that folder lies above root: /a is not inside /a/b.
        if (f == folder.end() || *f != *r) return false;
    }
    return true;
}

}  // namespace

bool CanonicalFolder(std::u16string_view path, std::u16string& out) {
    // A relative path would be resolved against the working directory of the process, which has
    // nothing to do with the panel.
    if (!IsRooted(path)) return false;
    std::error_code ec;
    const fs::path canonical = fs::canonical(ToFsPath(path), ec);
    // is_directory overwrites ec, hence the test before and after it.
    if (ec || !fs::is_directory(canonical, ec) || ec) return false;
    out = FromFsPath(canonical);
    return true;
}

bool IsFolderInsideRoot(std::u16string_view root, std::u16string_view folder) {
    std::u16string canonicalFolder;
    if (!CanonicalFolder(folder, canonicalFolder)) return false;
    // Comes after the folder check, so a missing folder is refused even without a root.
    if (root.empty()) return true;
    std::u16string canonicalRoot;
    if (!CanonicalFolder(root, canonicalRoot)) return false;
    return IsCanonicalInside(ToFsPath(canonicalRoot), ToFsPath(canonicalFolder));
}

bool ResolveTypedFolder(std::u16string_view current, std::u16string_view text, std::u16string& out) {
    if (text.empty()) return false;
    if (IsRooted(text)) return CanonicalFolder(text, out);
    if (!IsRooted(current)) return false;
    std::u16string joined(current);
    // With current "\a\b", the text "..\c" gives "\a\b\..\c", which resolves to "\a\c". Leaving
    // the root this way is stopped later, in MoveTo.
    joined.push_back(u'\\');
    joined.append(text);
    return CanonicalFolder(joined, out);
}

void QFolderNavigation::SetRoot(std::u16string_view root) {
    std::u16string canonical;
    // A root that does not resolve is kept as given, not dropped: moves are then refused until it
    // exists. The current folder is not checked against the new root here.
    m_strRoot = CanonicalFolder(root, canonical) ? canonical : std::u16string(root);
}

QFolderMove QFolderNavigation::Navigate(std::u16string_view folder) { return MoveTo(folder, true); }

QFolderMove QFolderNavigation::NavigateTyped(std::u16string_view text) {
    std::u16string target;
    if (!ResolveTypedFolder(m_strCurrent, text, target)) return QFolderMove::NotAFolder;
    return MoveTo(target, true);
}

QFolderMove QFolderNavigation::GoUp() {
    if (m_strCurrent.empty()) return QFolderMove::NowhereToGo;
    const fs::path current = ToFsPath(m_strCurrent);
    const fs::path parent = current.parent_path();
    // The parent of "/" is "/" itself, which marks the top.
    if (parent == current || parent.empty()) return QFolderMove::NowhereToGo;
    return MoveTo(FromFsPath(parent), true);
}

QFolderMove QFolderNavigation::GoBack() {
    while (!m_back.empty()) {
        const std::u16string previous = std::move(m_back.back());
        // Removed before the attempt, so entries that fail are gone for good.
        m_back.pop_back();
        if (MoveTo(previous, false) == QFolderMove::Moved) return QFolderMove::Moved;
    }
    return QFolderMove::NowhereToGo;
}

bool QFolderNavigation::RecoverFromVanishedFolder() {
    fs::path folder = ToFsPath(m_strCurrent.empty() ? m_strRoot : m_strCurrent);
    for (;;) {
        std::u16string canonical;
        // With root "\a" and current "\a\b\c\d", if c has vanished this climbs to "\a\b". Above
        // the root the second test keeps failing, so the climb runs out and the root is tried
        // below.
        if (CanonicalFolder(FromFsPath(folder), canonical) && IsFolderInsideRoot(m_strRoot, canonical)) {
            m_strCurrent = canonical;
            return true;
        }
        const fs::path parent = folder.parent_path();
        if (parent == folder || parent.empty()) break;
        folder = parent;
    }
    std::u16string root;
    if (!m_strRoot.empty() && CanonicalFolder(m_strRoot, root)) {
        m_strCurrent = root;
        return true;
    }
    return false;
}

QFolderMove QFolderNavigation::MoveTo(std::u16string_view folder, bool bRemember) {
    std::u16string target;
    if (!CanonicalFolder(folder, target)) return QFolderMove::NotAFolder;
    if (!IsFolderInsideRoot(m_strRoot, target)) return QFolderMove::OutsideRoot;
    // Both sides are canonical, so another spelling of the current folder adds no back step.
    if (target == m_strCurrent) return QFolderMove::Moved;
    if (bRemember && !m_strCurrent.empty()) {
        m_back.push_back(m_strCurrent);
        // At most one entry is added per move, so dropping the oldest one keeps the limit.
        if (m_back.size() > kMaxBackSteps) m_back.erase(m_back.begin());
    }
    m_strCurrent = std::move(target);
    return QFolderMove::Moved;
}

}  // namespace zelk
