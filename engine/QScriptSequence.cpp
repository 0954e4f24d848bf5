#include "engine/QScriptSequence.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptInterpreter.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"
#include "platform/QArchive.h"

namespace zelk {

namespace {

constexpr std::u16string_view kSequenceExtension = u".sequence";
constexpr char16_t kTextCountTooLarge[] = u"ファイルを書き込めません。要素の数が多すぎます。";
constexpr char16_t kTextTooDeepToWrite[] = u"ファイルを書き込めません。データの入れ子が深すぎます。";
constexpr char16_t kTextTooDeepToRead[] = u"ファイルが壊れています。データの入れ子が深すぎます。";

bool EqualsFolded(std::u16string_view text, std::u16string_view lower) {
    return EqualsNoCaseAscii(text, lower);
}

bool IsScriptExtension(std::u16string_view ext) {
    return EqualsFolded(ext, u".menu") || EqualsFolded(ext, u".content");
}

// Index of the first character of the file name (after the last "\").
size_t FileNameStart(std::u16string_view path) {
    const size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

// The status of exactly this path, wildcard characters taken literally.
bool StatPath(std::u16string_view path, struct stat& info, bool followLinks) {
    if (path.empty()) return false;
    const auto fsPath = ToFsPath(path);
    return (followLinks ? ::stat(fsPath.c_str(), &info) : ::lstat(fsPath.c_str(), &info)) == 0;
}

// True when another script of the folder ("x.content" beside "x.menu", or
// "x.MENU" beside "x.menu") has the same compiled file, so neither may use it.
bool SharesSequenceFile(std::u16string_view sourcePath) {
    const size_t nameStart = FileNameStart(sourcePath);
    const std::u16string_view name = sourcePath.substr(nameStart);
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos) return false;
    const std::u16string_view stem = name.substr(0, dot);

    std::vector<std::u16string> names;
    ListFileNames(std::u16string(sourcePath.substr(0, nameStart)) + u"*", names);
    for (const auto& other : names) {
        if (other == name || other.size() <= stem.size()) continue;
        if (std::u16string_view(other).substr(0, stem.size()) != stem) continue;
        if (IsScriptExtension(std::u16string_view(other).substr(stem.size()))) return true;
    }
    return false;
}

// The compiled file that this script may read and write, or empty.
std::u16string OwnSequencePath(std::u16string_view sourcePath) {
    std::u16string sequence = GetSequencePath(sourcePath);
    if (sequence.empty() || sequence == sourcePath) return {};
    // A link could lead the write onto any file, the script itself included.
    struct stat info {};
    if (StatPath(sequence, info, false) && S_ISLNK(info.st_mode)) return {};
    if (SharesSequenceFile(sourcePath)) return {};
    return sequence;
}

bool ReadSequenceFile(const std::u16string& path, QScriptNode& tree) {
    QArchive ar = QArchive::LoadFromFile(ToFsPath(path));
    if (ar.Failed()) return false;
    // Bytes after the root record mean the file is not what was written.
    if (!tree.Load(ar, nullptr) || ar.Failed() || ar.BytesLeft() != 0) {
        tree.Reset();
        return false;
    }
    return true;
}

// Gives the compiled file the script's access and modification times.
bool CopyFileTimes(const std::u16string& path, const struct stat& source) {
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    return ::utimensat(AT_FDCWD, ToFsPath(path).c_str(), times, 0) == 0;
}

// The last node of a kind in pre-order: the name a compile reports.
const QScriptNode* FindLastKind(const QScriptNode& root, uint32_t kind) {
    const QScriptNode* found = nullptr;
    std::vector<const QScriptNode*> stack{&root};
    while (!stack.empty()) {
        const QScriptNode* node = stack.back();
        stack.pop_back();
        if (node->m_nKind == kind) found = node;
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it) stack.push_back(&*it);
    }
    return found;
}

// A compiled tree is as deep as its script nests, which is more than the
// archive's own bound on nesting; it is bounded here instead, by what the
// interpreter runs.
bool SaveNodeRecord(QArchive& ar, const QScriptNode& node, int depth) {
    if (depth > QSEQ_MAX_TREE_DEPTH) {
        ar.Fail(kTextTooDeepToWrite);
        return false;
    }
    if (node.m_children.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        ar.Fail(kTextCountTooLarge);
        return false;
    }
    ar.WriteUInt32(node.m_nKind);
    ar.WriteInt32(node.m_nStart);
    ar.WriteInt32(node.m_nLength);
    ar.WriteString(node.m_strText);
    if (!SaveVariables(ar, node.m_variables)) return false;
    ar.WriteInt32(static_cast<int32_t>(node.m_children.size()));
    for (const QScriptNode& child : node.m_children) {
        if (!SaveNodeRecord(ar, child, depth + 1)) return false;
    }
    return !ar.Failed();
}

bool LoadNodeRecord(QArchive& ar, QScriptNode& node, QScriptNode* parent, int depth) {
    if (depth > QSEQ_MAX_TREE_DEPTH) {
        ar.Fail(kTextTooDeepToRead);
        return false;
    }
    node.m_nKind = ar.ReadUInt32();
    node.m_nStart = ar.ReadInt32();
    node.m_nLength = ar.ReadInt32();
    node.m_strText = ar.ReadString();
    if (ar.Failed() || !LoadVariables(ar, node.m_variables)) return false;
    node.m_pParent = parent;
    const int32_t count = ar.ReadInt32();
    if (!ar.CheckCount(count, QSEQ_MIN_NODE_BYTES)) return false;
    for (int32_t i = 0; i < count; ++i) {
        node.m_children.emplace_back();
        if (!LoadNodeRecord(ar, node.m_children.back(), &node, depth + 1)) return false;
    }
    // Appending moved the earlier children; their own children still point
    // at the old places.
    for (QScriptNode& child : node.m_children) {
        for (QScriptNode& grandchild : child.m_children) grandchild.m_pParent = &child;
    }
    return true;
}

}  // namespace

std::u16string GetSequencePath(std::u16string_view scriptPath) {
    const size_t nameStart = FileNameStart(scriptPath);
    const size_t dot = scriptPath.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot < nameStart) return {};
    if (!IsScriptExtension(scriptPath.substr(dot))) return {};
    std::u16string result(scriptPath.substr(0, dot));
    result += kSequenceExtension;
    return result;
}

// ---- Variables ------------------------------------------------------------

bool SaveScriptVariable(QArchive& ar, const QScriptVariable& variable) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteUInt32(variable.m_nKind);
    ar.WriteString(variable.m_strName);
    ar.WriteString(variable.m_strText);
    ar.WriteInt32(variable.m_nValue);
    ar.WriteDouble(variable.m_dValue);
    return !ar.Failed();
}

bool LoadScriptVariable(QArchive& ar, QScriptVariable& variable) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    variable.m_nKind = ar.ReadUInt32();
    variable.m_strName = ar.ReadString();
    variable.m_strText = ar.ReadString();
    variable.m_nValue = ar.ReadInt32();
    variable.m_dValue = ar.ReadDouble();
    return !ar.Failed();
}

bool SaveVariables(QArchive& ar, const QScriptVariableList& list) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    if (list.m_items.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        ar.Fail(kTextCountTooLarge);
        return false;
    }
    ar.WriteInt32(static_cast<int32_t>(list.m_items.size()));
    for (const QScriptVariable& variable : list.m_items) {
        if (!SaveScriptVariable(ar, variable)) return false;
    }
    return !ar.Failed();
}

bool LoadVariables(QArchive& ar, QScriptVariableList& list) {
    list.Clear();
    if (!ar.IsLoading() || ar.Failed()) return false;
    const int32_t count = ar.ReadInt32();
    if (!ar.CheckCount(count, QSEQ_MIN_VARIABLE_BYTES)) return false;
    for (int32_t i = 0; i < count; ++i) {
        QScriptVariable variable;
        if (!LoadScriptVariable(ar, variable)) {
            list.Clear();
            return false;
        }
        list.m_items.push_back(std::move(variable));
    }
    return true;
}

// ---- Node -----------------------------------------------------------------

bool QScriptNode::Save(QArchive& ar) const {
    if (!ar.IsStoring() || ar.Failed()) return false;
    return SaveNodeRecord(ar, *this, 1);
}

bool QScriptNode::Load(QArchive& ar, QScriptNode* parent) {
    Reset();
    if (!ar.IsLoading() || ar.Failed()) return false;
    if (!LoadNodeRecord(ar, *this, parent, 1)) {
        Reset();
        return false;
    }
    return true;
}

void QScriptNode::Reset() {
    m_nKind = 0;
    m_nStart = -1;
    m_nLength = -1;
    m_strText.clear();
    m_children.clear();
    m_variables.Clear();
    m_pParent = nullptr;
    m_nValue = 0;
    m_strValue.clear();
    QScriptInterpreter::ClearSavedValues();
}

const QScriptNode* QScriptNode::FindKind(uint32_t kind) const {
    std::vector<const QScriptNode*> stack{this};
    while (!stack.empty()) {
        const QScriptNode* node = stack.back();
        stack.pop_back();
        if (node->m_nKind == kind) return node;
        for (auto it = node->m_children.rbegin(); it != node->m_children.rend(); ++it) stack.push_back(&*it);
    }
    return nullptr;
}

QScriptNode* QScriptNode::FindKind(uint32_t kind) {
    return const_cast<QScriptNode*>(static_cast<const QScriptNode*>(this)->FindKind(kind));
}

// ---- CompileScript --------------------------------------------------------

bool CompileScript(std::u16string_view sourcePath, QScriptNode& tree, std::u16string_view text,
                   std::u16string& nameOut, QSequenceInfo* info) {
    QSequenceInfo local;
    QSequenceInfo& result = info ? *info : local;
    result.m_outcome = QSequenceOutcome::NotCached;
    result.m_bDamaged = false;

    const std::u16string sequence = OwnSequencePath(sourcePath);
    struct stat source {};
    const bool haveSource = !sequence.empty() && StatPath(sourcePath, source, true);

    if (haveSource) {
        struct stat compiled {};
        // The compiled file carries the script's exact time (nanoseconds
        // included), so a script rewritten within the same second as its
        // last compile is still seen as changed.
        if (StatPath(sequence, compiled, false) && S_ISREG(compiled.st_mode) &&
            compiled.st_mtim.tv_sec == source.st_mtim.tv_sec &&
            compiled.st_mtim.tv_nsec == source.st_mtim.tv_nsec) {
            if (compiled.st_size <= QSEQ_MAX_FILE_BYTES && ReadSequenceFile(sequence, tree)) {
                if (const QScriptNode* name = FindLastKind(tree, QSCRIPT_CALL_NAME)) nameOut = name->m_strText;
                result.m_outcome = QSequenceOutcome::Reused;
                return true;
            }
            result.m_bDamaged = true;
        }
    }

    QScriptCompileInfo compile;
    CompileScriptText(text, nameOut, tree, &compile);
    if (compile.m_bTruncated) {
        // Stored, the cut tree would be taken for the whole script until the
        // script changes; compiled again, the user hears of it again.
        NotifyUser(Format(QSEQ_MSG_INCOMPLETE, sourcePath.substr(FileNameStart(sourcePath))),
                   QMB_OK | QMB_ICONWARNING);
        result.m_outcome = QSequenceOutcome::Incomplete;
        return true;
    }
    if (sequence.empty()) return true;

    result.m_outcome = QSequenceOutcome::NotWritten;
    if (!haveSource) return true;
    if (result.m_tTextRead && *result.m_tTextRead != static_cast<int64_t>(source.st_mtim.tv_sec)) {
        return true;
    }
    QArchive ar;
    if (!tree.Save(ar) || !ar.SaveToFile(ToFsPath(sequence))) return true;
    // A compiled file that keeps its own new time is never current; it is
    // simply compiled again next time.
    if (CopyFileTimes(sequence, source)) result.m_outcome = QSequenceOutcome::Written;
    return true;
}

}  // namespace zelk
