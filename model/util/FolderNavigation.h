#pragma once
// Where a folder panel may go. A panel may be confined to a root folder
// that the user cannot leave upwards; whether a folder lies inside the root
// is decided on canonical paths (links, "." and ".." resolved by the file
// system), compared component by component, so neither a symbolic link
// that points out, nor a typed "..", nor a sibling whose name merely starts
// with the root's name ("/a/bc" beside "/a/b") gets past it.
//
// QFolderNavigation keeps a panel's root, its current folder and the
// folders it came from (for "back"). It shows nothing: the panel tells the
// user why a move was refused.
//
// Paths are in the program's "\" form (PathForm.h).

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

// The canonical form of an existing folder; false (out unchanged) when the
// path does not lead to a folder.
bool CanonicalFolder(std::u16string_view path, std::u16string& out);

// true when folder, canonicalised, is root or lies below it. An empty root
// admits every folder; a root or folder that does not exist admits none.
bool IsFolderInsideRoot(std::u16string_view root, std::u16string_view folder);

// The folder that text names, as typed by the user: a rooted path as it
// stands, anything else relative to current. The canonical folder, or false
// when it names no existing folder.
bool ResolveTypedFolder(std::u16string_view current, std::u16string_view text, std::u16string& out);

enum class QFolderMove {
    Moved,         // the current folder changed
    OutsideRoot,   // refused: the target lies outside the root
    NotAFolder,    // refused: the target does not exist or is no folder
    NowhereToGo,   // nothing to go back to, or no parent
};

class QFolderNavigation {
public:
    // An empty root admits everything. The root is kept canonical when it
    // exists, so the comparisons later need not resolve it again.
    void SetRoot(std::u16string_view root);
    const std::u16string& GetRoot() const { return m_strRoot; }
    bool HasRoot() const { return !m_strRoot.empty(); }

    // Goes to the folder (a rooted path); the folder left behind is kept
    // for GoBack.
    QFolderMove Navigate(std::u16string_view folder);
    // Goes to what the user typed (see ResolveTypedFolder).
    QFolderMove NavigateTyped(std::u16string_view text);
    // Goes to the parent of the current folder; at the root the move is
    // refused as OutsideRoot.
    QFolderMove GoUp();
    // Goes back to the folder shown before the last move; folders that have
    // vanished or that lie outside the root are skipped.
    QFolderMove GoBack();
    bool CanGoBack() const { return !m_back.empty(); }

    // When the current folder has vanished: moves to its nearest existing
    // ancestor inside the root (the root itself when nothing nearer is
    // left). false when not even the root exists.
    bool RecoverFromVanishedFolder();

    // The canonical current folder; empty before the first move.
    const std::u16string& GetCurrentFolder() const { return m_strCurrent; }

private:
    QFolderMove MoveTo(std::u16string_view folder, bool bRemember);

    std::u16string m_strRoot;
    std::u16string m_strCurrent;
    std::vector<std::u16string> m_back;
};

}  // namespace zelk
