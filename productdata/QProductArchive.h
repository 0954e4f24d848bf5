#pragma once
// Unpacks one of the service's product archives into the data folder. An
// archive is outside input: only its top-level ".csv" files are written,
// each under its own plain name, through a temporary file that takes the
// name after the entry's CRC check. Folder entries and files inside
// ordinary sub-folders are passed over. Any other entry (a name with ".."
// or a rooted or drive path, a name no file may have, a top-level file of
// any other kind, such as a database, a file claiming 4 GiB or more) makes
// the whole archive refused before anything is written.

#include <string>
#include <string_view>
#include <vector>

namespace zelk {

enum class QUnzipResult {
    Done,        // every top-level ".csv" was written (possibly none)
    NotOpened,   // missing, or not a zip archive
    Refused,     // an entry that may not be unpacked; nothing written
    Damaged,     // an entry failed to inflate or its CRC check; nothing of the archive kept
};

// written receives the paths written, in archive order; refusedEntry the
// name of the entry that made the archive refused.
QUnzipResult UnzipProductArchive(std::u16string_view archivePath, std::u16string_view destinationFolder,
                                 std::vector<std::u16string>& written, std::u16string& refusedEntry);

}  // namespace zelk
