#pragma once
// Compiled script files: every ".content" or ".menu" script keeps its
// compiled tree beside it in a ".sequence" file, so an unchanged script is
// read back in one pass instead of being parsed again. The file is an
// archive without header: the root node record with its subtree.
//
// Node record: kind (uint32), start (int32), length (int32), text (string),
// variable count (int32), the variable records, child count (int32), the
// child node records. Variable record: kind (uint32), name (string), text
// value (string), integer value (int32), double value (IEEE 754, 64 bits).
// Strings are in the class library's UTF-16 archive form (QArchive).
//
// A ".sequence" file is current while its last-write time (whole seconds)
// equals its script's; CompileScript gives a file it writes the script's
// times. A file that cannot be read, is damaged or truncated, or cannot be
// written never stops a compile: the script is compiled from its text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/QScriptInterpreter.h"
#include "engine/QScriptNode.h"
#include "engine/QScriptVariableList.h"

namespace zelk {

class QArchive;

// Compiled files larger than this are not read back (the script is
// compiled instead).
constexpr std::int64_t QSEQ_MAX_FILE_BYTES = std::int64_t{16} << 20;
// Trees deeper than this (the root counting as one level) are neither
// written nor read: the interpreter would not run their deepest nodes.
constexpr int QSEQ_MAX_TREE_DEPTH = QSCRIPT_MAX_DEPTH;

// The compiled file of a script: the path with its ".menu" or ".content"
// extension (in any letter case) replaced by ".sequence". Empty for a path
// without one of those extensions, which then has no compiled file.
std::u16string GetSequencePath(std::u16string_view scriptPath);

// How CompileScript went, for callers and tests that want to know.
enum class QSequenceOutcome {
    Reused,       // the tree was read from the current ".sequence" file
    Written,      // compiled; the ".sequence" file was written
    NotWritten,   // compiled; the ".sequence" file could not be written
    NotCached,    // compiled; this script has no ".sequence" file of its own
    Incomplete,   // compiled only in part (a limit was hit); nothing stored
};

// Shown when a compile hits one of its limits; %s is the script's file name.
inline constexpr std::u16string_view QSEQ_MSG_INCOMPLETE =
    u"スクリプト「%s」は入れ子が深すぎるか式が長すぎるため、一部をコンパイルできませんでした。";

struct QSequenceInfo {
    // In: the script's last-write time when the caller read its text. When
    // set and the script has changed since, the compile of that text is not
    // stored (it would be taken for the compile of the new text).
    std::optional<std::int64_t> m_tTextRead;
    // Out.
    QSequenceOutcome m_outcome = QSequenceOutcome::NotCached;
    // True when a ".sequence" file was current by its time but could not
    // be read back (damaged, truncated, unreadable), so the script was
    // compiled again.
    bool m_bDamaged = false;
};

// Gives the tree of the script at sourcePath: read from its ".sequence" file
// when that is current, otherwise compiled from text (the script's content
// as the caller read it) and stored. A compile that hits one of the
// compiler's limits is shown to the user once (QSEQ_MSG_INCOMPLETE) and
// never stored. nameOut receives the text of the
// script's last "name" call statement in pre-order (for example
// «name(Top);»), and is left unchanged when there is none. Always true.
//
// The compiled file is used only when it is the script's own: a script
// path without a script extension, or a script whose compiled file another
// script of the folder shares ("x.menu" beside "x.content"), is compiled
// without reading or writing any ".sequence" file.
bool CompileScript(std::u16string_view sourcePath, QScriptNode& tree, std::u16string_view text,
                   std::u16string& nameOut, QSequenceInfo* info = nullptr);

// The variable records of a list: count, then each record.
bool SaveVariables(QArchive& ar, const QScriptVariableList& list);
// Clears the list, then reads the count and the records. false when the
// archive is not loading or fails (bad count, short data).
bool LoadVariables(QArchive& ar, QScriptVariableList& list);
bool SaveScriptVariable(QArchive& ar, const QScriptVariable& variable);
bool LoadScriptVariable(QArchive& ar, QScriptVariable& variable);

// The smallest records the loaders accept, used to bound counts read from
// a file: every number present and every string empty.
constexpr std::size_t QSEQ_MIN_NODE_BYTES = 4 + 4 + 4 + 4 + 4 + 4;
constexpr std::size_t QSEQ_MIN_VARIABLE_BYTES = 4 + 4 + 4 + 4 + 8;

}  // namespace zelk
