// Compiled script files: the exact bytes of a node record, loading with
// parent links, and CompileScript against real script files in a fresh
// folder: reuse while the times match, a compile after an edit, and every
// way a ".sequence" file can be unusable (damaged, truncated, unreadable,
// unwritable, shared by two scripts, the script's own path).

#include "engine/QScriptSequence.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptInterpreter.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "platform/QArchive.h"

using namespace zelk;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// A fresh folder for one test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "zelk-seq-XXXXXX").string();
        const char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // The program's "\" form of a file in the folder.
    std::u16string Path(std::u16string_view name) const { return FromFsPath(m_path) + u"\\" + std::u16string(name); }
    fs::path Fs(std::u16string_view name) const { return ToFsPath(Path(name)); }

private:
    fs::path m_path;
};

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Bytes ReadBytes(const fs::path& path) {
    const std::string s = ReadFile(path);
    return Bytes(s.begin(), s.end());
}

void SetTime(const fs::path& path, std::int64_t seconds) {
    const auto sys = std::chrono::sys_seconds{std::chrono::seconds{seconds}};
    fs::last_write_time(path, std::chrono::file_clock::from_sys(sys));
}

std::int64_t GetTime(const fs::path& path) {
    const auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(path));
    return std::chrono::floor<std::chrono::seconds>(sys).time_since_epoch().count();
}

// Structural equality of two trees, with the parent links checked on the
// way: every node's parent is the node above it.
void ExpectSameTree(const QScriptNode& a, const QScriptNode& b, const QScriptNode* parentOfB = nullptr) {
    EXPECT_EQ(a.m_nKind, b.m_nKind);
    EXPECT_EQ(a.m_nStart, b.m_nStart);
    EXPECT_EQ(a.m_nLength, b.m_nLength);
    EXPECT_EQ(U8(a.m_strText), U8(b.m_strText));
    EXPECT_EQ(b.m_pParent, parentOfB);
    ASSERT_EQ(a.m_variables.GetCount(), b.m_variables.GetCount());
    for (int i = 0; i < a.m_variables.GetCount(); ++i) {
        const auto& va = a.m_variables.m_items[i];
        const auto& vb = b.m_variables.m_items[i];
        EXPECT_EQ(va.m_nKind, vb.m_nKind);
        EXPECT_EQ(U8(va.m_strName), U8(vb.m_strName));
        EXPECT_EQ(U8(va.m_strText), U8(vb.m_strText));
        EXPECT_EQ(va.m_nValue, vb.m_nValue);
        EXPECT_EQ(va.m_dValue, vb.m_dValue);
    }
    ASSERT_EQ(a.m_children.size(), b.m_children.size());
    for (size_t i = 0; i < a.m_children.size(); ++i) ExpectSameTree(a.m_children[i], b.m_children[i], &b);
}

// ---- The byte fixture -------------------------------------------------------

// A root with one declared variable and two children: a name call, and an
// identifier with a non-ASCII text and an unset range.
QScriptNode SmallTree() {
    QScriptNode root;
    root.m_nKind = SCRIPT_ROOT;
    root.m_nStart = 0;
    root.m_nLength = 12;
    QScriptVariable v;
    v.m_nKind = QSV_INT;
    v.m_strName = u"i";
    v.m_nValue = 3;
    v.m_dValue = 0.5;
    root.m_variables.m_items.push_back(v);

    QScriptNode name;
    name.m_nKind = QSCRIPT_CALL_NAME;
    name.m_nStart = 0;
    name.m_nLength = 10;
    name.m_strText = u"name(Top);";
    root.m_children.push_back(name);

    QScriptNode ident;
    ident.m_nKind = OP_IDENTIFIER_C;
    ident.m_strText = u"日";
    root.m_children.push_back(ident);
    return root;
}

const Bytes kSmallTreeBytes = {
    // root: kind 0x40000000, start 0, length 12, empty text
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x00,
    // one variable: kind 1, name "i", empty text, 3, 0.5
    0x01, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0xFF, 0xFE, 0xFF, 0x01, 0x69, 0x00, 0xFF, 0xFE, 0xFF, 0x00,
    0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,
    // two children
    0x02, 0x00, 0x00, 0x00,
    // name call: kind 0x802, start 0, length 10, "name(Top);", no variables, no children
    0x02, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00,
    0xFF, 0xFE, 0xFF, 0x0A, 'n', 0, 'a', 0, 'm', 0, 'e', 0, '(', 0, 'T', 0, 'o', 0, 'p', 0, ')', 0, ';', 0,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // identifier: kind 0x1200, start -1, length -1, "日" (U+65E5)
    0x00, 0x12, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFE, 0xFF, 0x01, 0xE5, 0x65,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

TEST(ScriptSequenceFormat, SavesTheExactBytes) {
    QArchive ar;
    ASSERT_TRUE(SmallTree().Save(ar));
    EXPECT_EQ(ar.GetBuffer(), kSmallTreeBytes);
}

TEST(ScriptSequenceFormat, LoadsTheBytesWithParentLinks) {
    QArchive ar(kSmallTreeBytes);
    QScriptNode loaded;
    ASSERT_TRUE(loaded.Load(ar, nullptr));
    EXPECT_EQ(ar.BytesLeft(), 0u);
    ExpectSameTree(SmallTree(), loaded);
    EXPECT_EQ(loaded.m_pParent, nullptr);
    EXPECT_EQ(loaded.m_children[1].m_pParent, &loaded);
}

TEST(ScriptSequenceFormat, WrongDirectionIsRefusedWithoutWriting) {
    QArchive loading(kSmallTreeBytes);
    EXPECT_FALSE(SmallTree().Save(loading));

    QArchive storing;
    QScriptNode node = SmallTree();
    EXPECT_FALSE(node.Load(storing, nullptr));
    EXPECT_TRUE(storing.GetBuffer().empty());
    EXPECT_EQ(node.m_nKind, 0u);  // reset all the same
    EXPECT_TRUE(node.m_children.empty());
}

// A wide tree deep enough that appending children moves the earlier ones:
// every parent link must still name the node above it.
TEST(ScriptSequenceFormat, ParentLinksSurviveManyChildrenAtEveryLevel) {
    QScriptNode root;
    root.m_nKind = SCRIPT_ROOT;
    for (int i = 0; i < 40; ++i) {
        QScriptNode child;
        child.m_nKind = EXPRESSION_A;
        child.m_nStart = i;
        for (int j = 0; j < 5; ++j) {
            QScriptNode leaf;
            leaf.m_nKind = OP_DIGIT_C;
            leaf.m_strText = std::u16string(1, static_cast<char16_t>(u'0' + j));
            QScriptNode leafChild;
            leafChild.m_nKind = OP_IDENTIFIER_C;
            leaf.m_children.push_back(leafChild);
            child.m_children.push_back(leaf);
        }
        root.m_children.push_back(child);
    }
    QArchive out;
    ASSERT_TRUE(root.Save(out));
    QArchive in(out.TakeBuffer());
    QScriptNode loaded;
    ASSERT_TRUE(loaded.Load(in, nullptr));
    ExpectSameTree(root, loaded);
}

// Every cut of a valid record fails cleanly, leaving an empty node.
TEST(ScriptSequenceFormat, EveryTruncationFailsAndResets) {
    for (size_t n = 0; n < kSmallTreeBytes.size(); ++n) {
        QArchive ar(Bytes(kSmallTreeBytes.begin(), kSmallTreeBytes.begin() + n));
        QScriptNode node;
        EXPECT_FALSE(node.Load(ar, nullptr)) << "cut at " << n;
        EXPECT_EQ(node.m_nKind, 0u);
        EXPECT_TRUE(node.m_children.empty());
        EXPECT_TRUE(node.m_variables.IsEmpty());
    }
}

Bytes EmptyNodeHeader(std::uint32_t kind) {
    Bytes b;
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(kind);
    put32(0);
    put32(0);
    b.insert(b.end(), {0xFF, 0xFE, 0xFF, 0x00});
    put32(0);  // no variables
    return b;
}

TEST(ScriptSequenceFormat, HugeCountsAndDeepNestingAreRejected) {
    auto withCount = [](std::uint32_t count) {
        Bytes b = EmptyNodeHeader(SCRIPT_ROOT);
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
        return b;
    };
    for (std::uint32_t count : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 2u}) {
        QArchive ar(withCount(count));
        QScriptNode node;
        EXPECT_FALSE(node.Load(ar, nullptr)) << count;
        EXPECT_TRUE(ar.Failed());
    }
    // A variable count far beyond the bytes left.
    Bytes vars = EmptyNodeHeader(SCRIPT_ROOT);
    vars.resize(vars.size() - 4);
    vars.insert(vars.end(), {0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00, 0x00, 0x00});
    QArchive varArchive(vars);
    QScriptNode node;
    EXPECT_FALSE(node.Load(varArchive, nullptr));

    // Nesting: a chain of nodes each with one child, deeper than any
    // compiled tree may be.
    Bytes chain;
    const int depth = QSEQ_MAX_TREE_DEPTH + 50;
    for (int i = 0; i < depth; ++i) {
        Bytes header = EmptyNodeHeader(EXPRESSION_A);
        chain.insert(chain.end(), header.begin(), header.end());
        chain.insert(chain.end(), {0x01, 0x00, 0x00, 0x00});
    }
    Bytes last = EmptyNodeHeader(EXPRESSION_A);
    chain.insert(chain.end(), last.begin(), last.end());
    chain.insert(chain.end(), {0x00, 0x00, 0x00, 0x00});
    QArchive deep(chain);
    EXPECT_FALSE(node.Load(deep, nullptr));
    EXPECT_TRUE(deep.Failed());
    EXPECT_TRUE(node.m_children.empty());
}

// A tree too deep to be loaded back is not saved either.
TEST(ScriptSequenceFormat, TreesBeyondTheNestingLimitAreNotSaved) {
    auto chain = [](int depth) {
        QScriptNode root;
        root.m_nKind = SCRIPT_ROOT;
        QScriptNode* node = &root;
        for (int i = 1; i < depth; ++i) {
            node->m_children.emplace_back();
            node = &node->m_children.back();
            node->m_nKind = IF_BLOCK_A;
        }
        return root;
    };
    QArchive ok;
    EXPECT_TRUE(chain(QSEQ_MAX_TREE_DEPTH).Save(ok));
    QArchive back(ok.TakeBuffer());
    QScriptNode loaded;
    EXPECT_TRUE(loaded.Load(back, nullptr));

    QArchive tooDeep;
    EXPECT_FALSE(chain(QSEQ_MAX_TREE_DEPTH + 1).Save(tooDeep));
    EXPECT_TRUE(tooDeep.Failed());
    TempFolder folder;
    EXPECT_FALSE(tooDeep.SaveToFile(folder.Fs(u"never-written.sequence")));
    EXPECT_FALSE(fs::exists(folder.Fs(u"never-written.sequence")));
}

TEST(ScriptSequenceFormat, ResetAlsoEmptiesTheSavedValueTable) {
    QScriptInterpreter::SavedValues().AddInt(u"count", 4);
    QScriptNode node = SmallTree();
    node.m_nValue = 9;
    node.m_strValue = u"working";
    node.m_pParent = &node;
    node.Reset();
    EXPECT_EQ(node.m_nKind, 0u);
    EXPECT_EQ(node.m_nStart, -1);
    EXPECT_EQ(node.m_nLength, -1);
    EXPECT_TRUE(node.m_strText.empty());
    EXPECT_TRUE(node.m_children.empty());
    EXPECT_TRUE(node.m_variables.IsEmpty());
    EXPECT_EQ(node.m_pParent, nullptr);
    EXPECT_EQ(node.m_nValue, 0);
    EXPECT_TRUE(node.m_strValue.empty());
    EXPECT_TRUE(QScriptInterpreter::SavedValues().IsEmpty());
}

TEST(ScriptSequenceFormat, FindKindIsPreOrderFromTheNodeItself) {
    QScriptNode root;
    root.m_nKind = SCRIPT_ROOT;
    QScriptNode a;
    a.m_nKind = IF_BLOCK_A;
    QScriptNode a1;
    a1.m_nKind = QSCRIPT_CALL_NAME;
    a1.m_strText = u"first";
    a.m_children.push_back(a1);
    QScriptNode b;
    b.m_nKind = QSCRIPT_CALL_NAME;
    b.m_strText = u"second";
    root.m_children.push_back(a);
    root.m_children.push_back(b);

    ASSERT_NE(root.FindKind(QSCRIPT_CALL_NAME), nullptr);
    EXPECT_EQ(U8(root.FindKind(QSCRIPT_CALL_NAME)->m_strText), "first");
    EXPECT_EQ(root.FindKind(SCRIPT_ROOT), &root);
    EXPECT_EQ(root.FindKind(0x12345), nullptr);
    EXPECT_EQ(U8(root.m_children[1].FindKind(QSCRIPT_CALL_NAME)->m_strText), "second");
}

// ---- The compiled file's path ----------------------------------------------

TEST(ScriptSequencePath, OnlyTheScriptExtensionIsReplaced) {
    const struct {
        std::u16string_view source;
        std::u16string_view expected;
    } cases[] = {
        {u"menu\\top.menu", u"menu\\top.sequence"},
        {u"a.content", u"a.sequence"},
        {u"\\t\\c\\x.MENU", u"\\t\\c\\x.sequence"},
        {u"\\t\\c\\x.Content", u"\\t\\c\\x.sequence"},
        // A folder named like a script keeps its name.
        {u"c:\\x.menus\\a.content", u"c:\\x.menus\\a.sequence"},
        {u"\\t\\a.menu.content", u"\\t\\a.menu.sequence"},
        // No script extension: no compiled file, never the source itself.
        {u"\\t\\a.txt", u""},
        {u"\\t\\readme", u""},
        {u"\\t\\x.menu\\readme", u""},
        {u"\\t\\a.sequence", u""},
        {u"\\t\\a.menux", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(U8(GetSequencePath(c.source)), U8(c.expected)) << U8(c.source);
        if (!c.source.empty()) {
            EXPECT_NE(U8(GetSequencePath(c.source)), U8(c.source));
        }
    }
}

// ---- CompileScript on real files ---------------------------------------------

constexpr std::int64_t kScriptTime = 1700000000;  // 2023-11-14, whole seconds

class CompileScriptTest : public ::testing::Test {
protected:
    // Writes a script with a fixed time and returns its "\" path.
    std::u16string WriteScript(std::u16string_view name, std::u16string_view text,
                               std::int64_t time = kScriptTime) {
        WriteFile(m_folder.Fs(name), U8(text));
        SetTime(m_folder.Fs(name), time);
        return m_folder.Path(name);
    }

    QSequenceInfo Compile(const std::u16string& path, std::u16string_view text, QScriptNode& tree,
                          std::u16string& name) {
        QSequenceInfo info;
        EXPECT_TRUE(CompileScript(path, tree, text, name, &info));
        return info;
    }

    TempFolder m_folder;
};

constexpr std::u16string_view kScript = u"name(一覧,詳細);\nint n = 0;\nfor (int i = 0; i < 3; i++) { n += i; }\nreplace(n);";

TEST_F(CompileScriptTest, SecondCompileReadsTheSequenceFile) {
    const auto path = WriteScript(u"list.content", kScript);

    QScriptNode first;
    std::u16string firstName;
    EXPECT_EQ(Compile(path, kScript, first, firstName).m_outcome, QSequenceOutcome::Written);
    EXPECT_EQ(U8(firstName), U8(u"name(一覧,詳細);"));
    ASSERT_TRUE(fs::exists(m_folder.Fs(u"list.sequence")));
    EXPECT_EQ(GetTime(m_folder.Fs(u"list.sequence")), kScriptTime);

    // The file holds exactly what Save writes for the compiled tree.
    QArchive expected;
    ASSERT_TRUE(first.Save(expected));
    EXPECT_EQ(ReadBytes(m_folder.Fs(u"list.sequence")), expected.GetBuffer());

    // The text is not looked at when the compiled file is current.
    QScriptNode second;
    std::u16string secondName;
    EXPECT_EQ(Compile(path, u"garbage that would compile differently", second, secondName).m_outcome,
              QSequenceOutcome::Reused);
    ExpectSameTree(first, second);
    EXPECT_EQ(U8(secondName), U8(firstName));

    // The read-back tree runs like the compiled one.
    QScriptVariableList env;
    const QScriptCallback none = [](const std::u16string&, int32_t&, std::u16string&, int) { return 0; };
    std::u16string out1, out2;
    first.Execute(nullptr, out1, &env, none);
    second.Execute(nullptr, out2, &env, none);
    EXPECT_EQ(U8(out1), "3");
    EXPECT_EQ(U8(out2), "3");
}

TEST_F(CompileScriptTest, AnEditedScriptIsCompiledAgain) {
    const auto path = WriteScript(u"top.menu", u"name(A);");
    QScriptNode tree;
    std::u16string name;
    EXPECT_EQ(Compile(path, u"name(A);", tree, name).m_outcome, QSequenceOutcome::Written);

    const auto edited = WriteScript(u"top.menu", u"name(B);", kScriptTime + 60);
    std::u16string newName;
    EXPECT_EQ(Compile(edited, u"name(B);", tree, newName).m_outcome, QSequenceOutcome::Written);
    EXPECT_EQ(U8(newName), "name(B);");
    EXPECT_EQ(GetTime(m_folder.Fs(u"top.sequence")), kScriptTime + 60);

    std::u16string reusedName;
    EXPECT_EQ(Compile(edited, u"", tree, reusedName).m_outcome, QSequenceOutcome::Reused);
    EXPECT_EQ(U8(reusedName), "name(B);");
}

// Saving a script twice within one second is the common case while a user
// edits a template: the compiled file must not hide the second edit.
TEST_F(CompileScriptTest, AnEditWithinTheSameSecondIsCompiledAgain) {
    const auto path = WriteScript(u"same.menu", u"name(A);");
    QScriptNode tree;
    std::u16string name;
    EXPECT_EQ(Compile(path, u"name(A);", tree, name).m_outcome, QSequenceOutcome::Written);

    WriteFile(m_folder.Fs(u"same.menu"), "name(B);");
    const auto sys = std::chrono::sys_seconds{std::chrono::seconds{kScriptTime}} + std::chrono::milliseconds(500);
    fs::last_write_time(m_folder.Fs(u"same.menu"), std::chrono::file_clock::from_sys(sys));
    std::u16string newName;
    EXPECT_EQ(Compile(path, u"name(B);", tree, newName).m_outcome, QSequenceOutcome::Written);
    EXPECT_EQ(U8(newName), "name(B);");
}

// Compiled and read back, a script with two name calls reports the same
// (the later) one.
TEST_F(CompileScriptTest, NameIsTheSameWhetherCompiledOrReused) {
    constexpr std::u16string_view text = u"name(First);\nname(Second);";
    const auto path = WriteScript(u"two.menu", text);
    QScriptNode tree;
    std::u16string compiled, reused;
    EXPECT_EQ(Compile(path, text, tree, compiled).m_outcome, QSequenceOutcome::Written);
    EXPECT_EQ(Compile(path, text, tree, reused).m_outcome, QSequenceOutcome::Reused);
    EXPECT_EQ(U8(compiled), "name(Second);");
    EXPECT_EQ(U8(reused), U8(compiled));

    // Without a name call the name output is left as it was.
    const auto plain = WriteScript(u"plain.menu", u"int a = 1;");
    std::u16string kept = u"unchanged";
    Compile(plain, u"int a = 1;", tree, kept);
    EXPECT_EQ(U8(kept), "unchanged");
    Compile(plain, u"int a = 1;", tree, kept);
    EXPECT_EQ(U8(kept), "unchanged");
}

// A current-looking compiled file that cannot be read back is compiled
// again and replaced, whatever is wrong with it.
TEST_F(CompileScriptTest, DamagedSequenceFilesAreCompiledAgain) {
    const auto path = WriteScript(u"page.content", kScript);
    QScriptNode reference;
    std::u16string name;
    ASSERT_EQ(Compile(path, kScript, reference, name).m_outcome, QSequenceOutcome::Written);
    const Bytes good = ReadBytes(m_folder.Fs(u"page.sequence"));
    ASSERT_GT(good.size(), 40u);

    std::vector<std::pair<std::string, Bytes>> damaged;
    damaged.push_back({"empty", {}});
    damaged.push_back({"cut after the header", Bytes(good.begin(), good.begin() + 10)});
    damaged.push_back({"cut in the middle", Bytes(good.begin(), good.begin() + good.size() / 2)});
    damaged.push_back({"last byte missing", Bytes(good.begin(), good.end() - 1)});
    Bytes trailing = good;
    trailing.push_back(0);
    damaged.push_back({"trailing byte", trailing});
    Bytes hugeCount = good;
    // The root's variable count (after kind, start, length and its empty text).
    hugeCount[16] = 0xFF;
    hugeCount[17] = 0xFF;
    hugeCount[18] = 0xFF;
    hugeCount[19] = 0x7F;
    damaged.push_back({"huge variable count", hugeCount});
    // The root's text claims 254 units; two bytes follow.
    Bytes badString(good.begin(), good.begin() + 15);
    badString.insert(badString.end(), {0xFE, 'a', 0});
    damaged.push_back({"string length beyond the end", badString});

    for (const auto& [what, bytes] : damaged) {
        WriteBytes(m_folder.Fs(u"page.sequence"), bytes);
        SetTime(m_folder.Fs(u"page.sequence"), kScriptTime);
        QScriptNode tree;
        std::u16string treeName;
        const QSequenceInfo info = Compile(path, kScript, tree, treeName);
        EXPECT_TRUE(info.m_bDamaged) << what;
        EXPECT_EQ(info.m_outcome, QSequenceOutcome::Written) << what;
        ExpectSameTree(reference, tree);
        EXPECT_EQ(U8(treeName), U8(name)) << what;
        EXPECT_EQ(ReadBytes(m_folder.Fs(u"page.sequence")), good) << what;
    }
}

TEST_F(CompileScriptTest, UnreadableOrUnwritableSequenceFallsBackToCompiling) {
    const auto path = WriteScript(u"side.menu", u"name(Side);");
    // A folder stands where the compiled file would be: neither readable as
    // a file nor replaceable by one.
    fs::create_directory(m_folder.Fs(u"side.sequence"));
    SetTime(m_folder.Fs(u"side.sequence"), kScriptTime);
    for (int round = 0; round < 2; ++round) {
        QScriptNode tree;
        std::u16string name;
        EXPECT_EQ(Compile(path, u"name(Side);", tree, name).m_outcome, QSequenceOutcome::NotWritten);
        EXPECT_EQ(U8(name), "name(Side);");
        EXPECT_EQ(tree.m_nKind, SCRIPT_ROOT);
        EXPECT_TRUE(fs::is_directory(m_folder.Fs(u"side.sequence")));
    }

    // A script that does not exist (the caller's text stands alone): compiled,
    // nothing written.
    QScriptNode tree;
    std::u16string name;
    EXPECT_EQ(Compile(m_folder.Path(u"gone.menu"), u"name(Gone);", tree, name).m_outcome,
              QSequenceOutcome::NotWritten);
    EXPECT_EQ(U8(name), "name(Gone);");
    EXPECT_FALSE(fs::exists(m_folder.Fs(u"gone.sequence")));
}

// The source's own path is never the compiled file, whatever the case of
// its extension, and a path without a script extension is not cached.
TEST_F(CompileScriptTest, TheScriptItselfIsNeverOverwritten) {
    constexpr std::u16string_view text = u"name(Upper);";
    const auto upper = WriteScript(u"X.MENU", text);
    QScriptNode tree;
    std::u16string name;
    EXPECT_EQ(Compile(upper, text, tree, name).m_outcome, QSequenceOutcome::Written);
    EXPECT_EQ(ReadFile(m_folder.Fs(u"X.MENU")), U8(text));
    EXPECT_TRUE(fs::exists(m_folder.Fs(u"X.sequence")));

    const auto other = WriteScript(u"notes.txt", text);
    EXPECT_EQ(Compile(other, text, tree, name).m_outcome, QSequenceOutcome::NotCached);
    EXPECT_EQ(ReadFile(m_folder.Fs(u"notes.txt")), U8(text));
    EXPECT_EQ(U8(name), "name(Upper);");
    EXPECT_EQ(tree.m_nKind, SCRIPT_ROOT);

    // A link at the compiled file's place could point at the script itself.
    const auto linked = WriteScript(u"linked.menu", text);
    fs::create_symlink(m_folder.Fs(u"linked.menu"), m_folder.Fs(u"linked.sequence"));
    EXPECT_EQ(Compile(linked, text, tree, name).m_outcome, QSequenceOutcome::NotCached);
    EXPECT_EQ(ReadFile(m_folder.Fs(u"linked.menu")), U8(text));
}

// "x.menu" and "x.content" in one folder would share "x.sequence": each is
// compiled from its own text, and no compiled file is read or written.
TEST_F(CompileScriptTest, ScriptsSharingACompiledFileAreNotCached) {
    constexpr std::u16string_view menuText = u"name(Menu);";
    constexpr std::u16string_view contentText = u"name(Content);\nint a = 1;";
    const auto menu = WriteScript(u"x.menu", menuText);
    QScriptNode tree;
    std::u16string name;
    ASSERT_EQ(Compile(menu, menuText, tree, name).m_outcome, QSequenceOutcome::Written);
    const Bytes menuBytes = ReadBytes(m_folder.Fs(u"x.sequence"));

    // The content script arrives later with the very same time.
    const auto content = WriteScript(u"x.content", contentText);
    std::u16string contentName;
    EXPECT_EQ(Compile(content, contentText, tree, contentName).m_outcome, QSequenceOutcome::NotCached);
    EXPECT_EQ(U8(contentName), "name(Content);");
    std::u16string menuName;
    EXPECT_EQ(Compile(menu, menuText, tree, menuName).m_outcome, QSequenceOutcome::NotCached);
    EXPECT_EQ(U8(menuName), "name(Menu);");
    EXPECT_EQ(ReadBytes(m_folder.Fs(u"x.sequence")), menuBytes);

    // A script whose name differs only in the extension's case clashes too;
    // a different stem does not.
    const auto upper = WriteScript(u"y.menu", menuText);
    WriteScript(u"y.MENU", menuText);
    EXPECT_EQ(Compile(upper, menuText, tree, name).m_outcome, QSequenceOutcome::NotCached);
    const auto alone = WriteScript(u"xy.menu", menuText);
    EXPECT_EQ(Compile(alone, menuText, tree, name).m_outcome, QSequenceOutcome::Written);
}

// A text read before the script changed is compiled but not stored, so the
// compile of old text never passes for the compile of the new file.
TEST_F(CompileScriptTest, TextOlderThanTheScriptIsNotStored) {
    const auto path = WriteScript(u"race.menu", u"name(New);");
    QScriptNode tree;
    std::u16string name;
    QSequenceInfo info;
    info.m_tTextRead = kScriptTime - 5;
    EXPECT_TRUE(CompileScript(path, tree, u"name(Old);", name, &info));
    EXPECT_EQ(info.m_outcome, QSequenceOutcome::NotWritten);
    EXPECT_EQ(U8(name), "name(Old);");
    EXPECT_FALSE(fs::exists(m_folder.Fs(u"race.sequence")));

    info.m_tTextRead = kScriptTime;
    EXPECT_TRUE(CompileScript(path, tree, u"name(New);", name, &info));
    EXPECT_EQ(info.m_outcome, QSequenceOutcome::Written);
}

// A compiled file from elsewhere, read when its time matches: the
// hand-written fixture gives its tree and its name.
TEST_F(CompileScriptTest, AForeignSequenceFileIsReadAsWritten) {
    const auto path = WriteScript(u"foreign.menu", u"name(Other);");
    WriteBytes(m_folder.Fs(u"foreign.sequence"), kSmallTreeBytes);
    SetTime(m_folder.Fs(u"foreign.sequence"), kScriptTime);
    QScriptNode tree;
    std::u16string name;
    EXPECT_EQ(Compile(path, u"name(Other);", tree, name).m_outcome, QSequenceOutcome::Reused);
    ExpectSameTree(SmallTree(), tree);
    EXPECT_EQ(U8(name), "name(Top);");
}

}  // namespace
