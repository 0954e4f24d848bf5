#pragma once
// Copying files and folders into a folder, as a folder panel does on paste
// and on drop. Nothing is overwritten without the caller's word: a name
// that is taken is handed to the clash callback, which chooses. Every file
// goes through a temporary file renamed into place, so a failure leaves no
// half-written file behind and an overwritten file is replaced whole.
// Inside a copied folder symbolic links are not followed (a link that leads
// back up would copy for ever); links the user chose are copied as what
// they point to.
//
// Paths are in the program's "\" form (PathForm.h).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

enum class QClashChoice {
    Overwrite,  // replace the file (a folder: copy into it, asking again for each clash)
    KeepBoth,   // copy under a free name ("name (2).ext")
    Skip,       // leave this item
    Cancel,     // leave this item and every one after it
};

enum class QCopyFailure {
    Unreadable,     // the source is missing or cannot be read
    IntoItself,     // a folder into itself or below itself
    BadName,        // a name that cannot stand in the destination
    WriteFailed,    // the destination could not be written
};

struct QCopyProblem {
    std::u16string m_strSource;
    QCopyFailure m_nFailure = QCopyFailure::Unreadable;
};

struct QCopyReport {
    // The destination paths of the top-level items copied.
    std::vector<std::u16string> m_copied;
    int m_nSkipped = 0;
    bool m_bCancelled = false;
    std::vector<QCopyProblem> m_problems;
};

// Decides what becomes of an item whose name is taken in the destination;
// it gets the name and the folder it is taken in.
using QClashHandler = std::function<QClashChoice(std::u16string_view name, std::u16string_view folder)>;

// Copies every source (file or folder) into the folder. An item copied onto
// itself (pasted into the folder it comes from) is kept both ways without
// asking. The folder must exist.
QCopyReport CopyItemsIntoFolder(const std::vector<std::u16string>& sources, std::u16string_view folder,
                                const QClashHandler& onClash);

// The path in the folder of the first of "name", "name (2)", "name (3)",
// ... (the number before the extension) that is not taken there.
std::u16string MakeFreeName(std::u16string_view folder, std::u16string_view name);

// The message that tells the user about the problems, one line each; empty
// when there are none.
std::u16string DescribeCopyProblems(const std::vector<QCopyProblem>& problems);

}  // namespace zelk
