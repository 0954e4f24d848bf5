// Scripts that nest deeply or run long compile in full: nested parentheses
// in expressions and conditions up to the nesting limit, a sum of 500
// terms, a long script of nested conditions. Their trees are those the
// grammars give when every alternative is parsed the long way, and the
// compile's work grows with the nesting, not with a power of it. A compile
// that still hits a limit is shown once, naming the script, and is never
// stored as ".sequence".

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QScriptSequence.h"
#include "engine/QScriptTreeText.h"
#include "engine/QTemplateCache.h"
#include "model/util/StringUtil.h"
#include "tests/engine/EngineFixtures.h"
#include "tests/engine/ScriptCompileFixtures.h"
#include "tests/model/util/TempFolder.h"

namespace zelk {
namespace {

using test::RecordingNotifier;
using test::U8;

std::u16string Repeat(std::u16string_view text, int count) {
    std::u16string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

std::u16string Nested(int pairs, std::u16string_view inner) {
    return Repeat(u"(", pairs) + std::u16string(inner) + Repeat(u")", pairs);
}

std::string Lines(int indent, std::string_view line) {
    return std::string(static_cast<size_t>(indent), ' ') + std::string(line) + "\n";
}

struct Compiled {
    std::string tree;
    std::string output;
    QScriptCompileInfo info;
    size_t rootChildren = 0;
};

// Compiles and runs the script (no environment): its printed tree and what
// it put out.
Compiled CompileAndRun(std::u16string_view script) {
    Compiled result;
    std::u16string name;
    QScriptNode root;
    CompileScriptText(script, name, root, &result.info);
    result.tree = U8(DumpScriptTree(root));
    result.rootChildren = root.m_children.size();
    std::u16string output;
    QScriptVariableList environment;
    root.Execute(nullptr, output, &environment, nullptr);
    result.output = U8(output);
    return result;
}

// The tree of «int x; x = (…(1)…); replace(x); put(|end);».
std::string ExpressionTree(int pairs) {
    std::string tree = "ROOT {int x}\n  EXPRESSION_A\n    OP_IDENTIFIER_C \"x\"\n  EXPRESSION_A\n"
                       "    ASSIGN \"=\"\n      OP_IDENTIFIER_C \"x\"\n";
    for (int level = 0; level < pairs; ++level) tree += Lines(6 + 2 * level, "EXPRESSION_C");
    tree += Lines(6 + 2 * pairs, "OP_DIGIT_C \"1\"");
    return tree + "  FUNC_A:replace \"replace(x);\"\n  FUNC_A:put \"put(|end);\"\n";
}

// The tree of «int x; x = 1; if (…(x == 1)…) { put(in); }» with the extra
// pairs inside the if's own.
std::string ConditionTree(int extraPairs) {
    std::string tree = "ROOT {int x}\n  EXPRESSION_A\n    OP_IDENTIFIER_C \"x\"\n  EXPRESSION_A\n"
                       "    ASSIGN \"=\"\n      OP_IDENTIFIER_C \"x\"\n      OP_DIGIT_C \"1\"\n"
                       "  IF_BLOCK_A\n    IF_A\n      EXPRESSION_A\n";
    for (int level = 0; level < extraPairs; ++level) tree += Lines(8 + 2 * level, "EXPRESSION_C");
    const int at = 8 + 2 * extraPairs;
    tree += Lines(at, "EQUAL \"==\"") + Lines(at + 2, "OP_IDENTIFIER_C \"x\"") + Lines(at + 2, "OP_DIGIT_C \"1\"");
    return tree + "      FUNC_A:put \"put(in);\"\n";
}

std::u16string ExpressionScript(int pairs) {
    return u"int x; x = " + Nested(pairs, u"1") + u"; replace(x); put(|end);";
}

std::u16string ConditionScript(int extraPairs, int value = 1) {
    return Format(u"int x; x = %d; if (", value) + Nested(extraPairs, u"x == 1") + u") { put(in); }";
}

class ScriptNestingTest : public ::testing::Test {
protected:
    void TearDown() override { SetScriptCompileShortcuts(true); }
    RecordingNotifier m_notifier;
};

TEST_F(ScriptNestingTest, ParenthesesUpToFortyPairsCompileAndRun) {
    for (int pairs = 1; pairs <= 40; ++pairs) {
        const Compiled expression = CompileAndRun(ExpressionScript(pairs));
        EXPECT_EQ(expression.tree, ExpressionTree(pairs)) << pairs;
        EXPECT_EQ(expression.output, "1|end") << pairs;
        EXPECT_FALSE(expression.info.m_bTruncated) << pairs;

        // The if's own parentheses count: 1 to 40 pairs in all.
        const Compiled condition = CompileAndRun(ConditionScript(pairs - 1));
        EXPECT_EQ(condition.tree, ConditionTree(pairs - 1)) << pairs;
        EXPECT_EQ(condition.output, "in") << pairs;
        EXPECT_FALSE(condition.info.m_bTruncated) << pairs;
        // The condition is evaluated, not just present.
        EXPECT_EQ(CompileAndRun(ConditionScript(pairs - 1, 2)).output, "") << pairs;
    }
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

TEST_F(ScriptNestingTest, ASumOfFiveHundredTermsCompilesToFiveHundred) {
    const std::u16string script = u"int x; x = 1" + Repeat(u" + 1", 499) + u"; replace(x);";
    const Compiled sum = CompileAndRun(script);
    // Regrouped from the left: 499 additions, each the first operand of the
    // one above it.
    std::string tree = "ROOT {int x}\n  EXPRESSION_A\n    OP_IDENTIFIER_C \"x\"\n  EXPRESSION_A\n"
                       "    ASSIGN \"=\"\n      OP_IDENTIFIER_C \"x\"\n";
    for (int level = 0; level < 499; ++level) tree += Lines(6 + 2 * level, "ADD \"+\"");
    tree += Lines(6 + 2 * 499, "OP_DIGIT_C \"1\"");
    for (int level = 499; level > 0; --level) tree += Lines(6 + 2 * level, "OP_DIGIT_C \"1\"");
    tree += "  FUNC_A:replace \"replace(x);\"\n";
    EXPECT_EQ(sum.tree, tree);
    EXPECT_EQ(sum.output, "500");
    EXPECT_FALSE(sum.info.m_bTruncated);
}

TEST_F(ScriptNestingTest, LongScriptsOfNestedConditionsGiveEveryOutput) {
    const std::u16string condition = Nested(5, u"x == 1");
    const struct {
        const char* label;
        std::u16string copy;
        size_t rootChildren;
    } cases[] = {
        {"one if", u"if (" + condition + u") { put(a); }\n", 103},
        {"an if inside an if",
         u"if (" + condition + u") {\n  if (" + Nested(3, u"x") + u" && " + condition + u") { put(a); }\n}\n", 103},
        {"a loop and an if",
         u"for (i = 0; " + Nested(4, u"i < 1") + u"; i++) { if (" + condition + u") { put(a); } }\n", 103},
    };
    for (const auto& c : cases) {
        const Compiled compiled = CompileAndRun(u"int i; int x; x = 1;\n" + Repeat(c.copy, 100));
        EXPECT_EQ(compiled.output, std::string(100, 'a')) << c.label;
        EXPECT_FALSE(compiled.info.m_bTruncated) << c.label;
        EXPECT_EQ(compiled.rootChildren, c.rootChildren) << c.label;
    }

    // Conditions and loops nested in one another as deep as the limit lets
    // the innermost condition's parentheses be.
    const int levels = QSCRIPT_MAX_NESTING - 2;
    const Compiled ifs = CompileAndRun(u"int x; x = 1;" + Repeat(u"if ((x == 1)) { put(a); ", levels) +
                                       Repeat(u"}", levels));
    EXPECT_EQ(ifs.output, std::string(static_cast<size_t>(levels), 'a'));
    EXPECT_FALSE(ifs.info.m_bTruncated);
    const Compiled loops = CompileAndRun(u"int i; int n;" + Repeat(u"for (i = 0; (i < 1); i++) { n++; ", levels) +
                                         Repeat(u"}", levels) + u" replace(n);");
    EXPECT_EQ(loops.output, std::to_string(levels));
    EXPECT_FALSE(loops.info.m_bTruncated);
}

// Nesting up to the limit compiles in full, and the work it takes grows in
// step with the nesting: four times the nesting costs about four times the
// work, where parsing every alternative anew multiplied it with each level.
TEST_F(ScriptNestingTest, WorkGrowsWithTheNestingUpToTheLimit) {
    auto work = [](const std::u16string& script, QScriptCompileInfo& info) {
        std::u16string name;
        const uint64_t before = QPatternNode::s_nSteps;
        CompileScriptText(script, name, &info);
        return QPatternNode::s_nSteps - before;
    };
    QScriptCompileInfo info;
    const uint64_t expression50 = work(ExpressionScript(50), info);
    const uint64_t expression200 = work(ExpressionScript(QSCRIPT_MAX_NESTING), info);
    EXPECT_FALSE(info.m_bTruncated);
    EXPECT_EQ(CompileAndRun(ExpressionScript(QSCRIPT_MAX_NESTING)).output, "1|end");
    const uint64_t condition50 = work(ConditionScript(49), info);
    const uint64_t condition200 = work(ConditionScript(QSCRIPT_MAX_NESTING - 1), info);
    EXPECT_FALSE(info.m_bTruncated);
    EXPECT_EQ(CompileAndRun(ConditionScript(QSCRIPT_MAX_NESTING - 1)).output, "in");
    EXPECT_LT(expression200, 5 * expression50);
    EXPECT_LT(condition200, 5 * condition50);

    // One pair more is beyond the limit: the statement and what follows it
    // are not compiled, and the compile says so.
    const Compiled beyond = CompileAndRun(ExpressionScript(QSCRIPT_MAX_NESTING + 1));
    EXPECT_TRUE(beyond.info.m_bTruncated);
    EXPECT_EQ(beyond.tree, "ROOT {int x}\n  EXPRESSION_A\n    OP_IDENTIFIER_C \"x\"\n");
    EXPECT_TRUE(CompileAndRun(ConditionScript(QSCRIPT_MAX_NESTING)).info.m_bTruncated);
}

// The trees, ranges included, and the messages are those of the long way,
// which parses every bracketed part again for each alternative that holds
// it: feasible for a few levels only, since its work is multiplied with
// each level.
TEST_F(ScriptNestingTest, NestedScriptsCompileAsTheLongWayDoes) {
    std::vector<std::u16string> scripts;
    for (int pairs = 1; pairs <= 4; ++pairs) {
        scripts.push_back(ExpressionScript(pairs));
        scripts.push_back(ConditionScript(pairs));
        std::u16string right = u"d";
        for (int level = 0; level < pairs; ++level) {
            right = u"(a" + std::u16string(level % 2 ? u" * " : u" + ") + right + u")";
        }
        scripts.push_back(u"y = " + right + u" * (" + Nested(pairs - 1, u"b") + u");");
        scripts.push_back(u"if (" + Nested(pairs, u"a") + u" && (" + Nested(pairs - 1, u"b || c") + u")) { if (" +
                          Nested(pairs, u"x") + u") { put(" + Nested(pairs, u"y") + u"); } } else { x = (1); }");
        scripts.push_back(u"for (" + Nested(pairs, u"i = 0") + u"; " + Nested(pairs, u"i < 3") + u"; i++) { x = " +
                          Nested(pairs, u"i") + u"; }");
        scripts.push_back(u"while (" + Nested(pairs, u"i") + u") { " + Repeat(u"{", pairs) + u"i--;" +
                          Repeat(u"}", pairs) + u" }");
        // Unbalanced and stray brackets.
        scripts.push_back(u"x = " + Repeat(u"(", pairs + 1) + u"1" + Repeat(u")", pairs) + u"; put(a);");
        scripts.push_back(Nested(pairs, u"x = 1;") + u" (" + Nested(pairs, u"") + u"); y = 2;");
        scripts.push_back(u"int z = " + Nested(pairs, u"a + (b)") + u" == " + Nested(pairs, u"\"s)\"") + u";");
    }
    // And random mixtures of them.
    std::mt19937 random(13);
    static const std::u16string_view kPieces[] = {u"a", u"1", u" + ", u" == ", u" && ", u"!", u" = ", u"(", u")",
                                                  u"; ", u"x++", u"\"q\""};
    for (int round = 0; round < 60; ++round) {
        std::u16string body;
        for (int k = 0; k < 12; ++k) body += kPieces[random() % std::size(kPieces)];
        const int pairs = 1 + static_cast<int>(random() % 3);
        scripts.push_back(u"if (" + Nested(pairs, body) + u") { x = " + Nested(pairs, body) + u"; }");
        scripts.push_back(u"x = " + Nested(pairs, body) + u";");
    }

    for (const std::u16string& script : scripts) {
        const test::CompiledBothWays both = test::CompileBothWays(script, m_notifier.m_messages);
        // A long way cut short by its work budget tells nothing.
        ASSERT_FALSE(both.infos[1].m_bTruncated) << U8(script);
        ASSERT_TRUE(test::SameBothWays(both)) << U8(script);
    }
}

// ---- Limits reached: shown once, never stored --------------------------------

class ScriptLimitTest : public ScriptNestingTest {
protected:
    std::u16string Write(std::u16string_view name, std::u16string_view text) {
        const std::u16string path = m_folder / name;
        testing::WriteBytes(path, U8(text));
        return path;
    }
    bool Exists(std::u16string_view name) const { return std::filesystem::exists(ToFsPath(m_folder / name)); }

    testing::TempFolder m_folder;
};

TEST_F(ScriptLimitTest, ACompileThatHitsALimitIsShownOnceAndNotStored) {
    const std::u16string expected = Format(QSEQ_MSG_INCOMPLETE, u"deep.menu");
    const struct {
        const char* label;
        std::u16string text;
    } cases[] = {
        {"nesting", u"put(a);\nx = " + Nested(QSCRIPT_MAX_NESTING + 1, u"1") + u";\nput(b);"},
        // Two statements over the size an expression may have: still one
        // message for the compile.
        {"size", u"x = 1" + Repeat(u" + 1", 1200) + u";\ny = 1" + Repeat(u" + 1", 1200) + u";\nput(b);"},
    };
    for (const auto& c : cases) {
        const std::u16string path = Write(u"deep.menu", c.text);
        for (int round = 0; round < 2; ++round) {
            m_notifier.m_messages.clear();
            QScriptNode tree;
            std::u16string name;
            QSequenceInfo info;
            EXPECT_TRUE(CompileScript(path, tree, c.text, name, &info));
            EXPECT_EQ(info.m_outcome, QSequenceOutcome::Incomplete) << c.label;
            ASSERT_EQ(m_notifier.m_messages.size(), 1u) << c.label;
            EXPECT_EQ(U8(m_notifier.m_messages[0]), U8(expected)) << c.label;
            EXPECT_FALSE(Exists(u"deep.sequence")) << c.label;
        }
    }

    // Loaded into a template cache, it is shown when it is read, and not
    // again while it stays unchanged.
    QTemplateCache cache;
    m_notifier.m_messages.clear();
    cache.LoadFolder(m_folder.Path());
    ASSERT_EQ(cache.GetMenuCount(), 1);
    EXPECT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_EQ(cache.LoadFile(m_folder / u"deep.menu"), 0);
    EXPECT_EQ(m_notifier.m_messages.size(), 1u);
    EXPECT_FALSE(Exists(u"deep.sequence"));
}

// What the nesting limit allows is stored and read back as compiled: trees
// as deep as the interpreter runs fit in a ".sequence" file.
TEST_F(ScriptLimitTest, ScriptsWithinTheLimitsAreStoredAndReadBack) {
    const std::u16string text = ExpressionScript(QSCRIPT_MAX_NESTING) + u"\nint y; y = 1" + Repeat(u" + 1", 499) +
                                u"; replace(y);\n" + ConditionScript(QSCRIPT_MAX_NESTING - 1);
    const std::u16string path = Write(u"ok.content", text);
    std::string trees[2];
    std::string outputs[2];
    const QSequenceOutcome expected[2] = {QSequenceOutcome::Written, QSequenceOutcome::Reused};
    for (int round = 0; round < 2; ++round) {
        QScriptNode tree;
        std::u16string name;
        QSequenceInfo info;
        CompileScript(path, tree, text, name, &info);
        EXPECT_EQ(info.m_outcome, expected[round]) << round;
        trees[round] = U8(DumpScriptTree(tree, true));
        std::u16string output;
        QScriptVariableList environment;
        tree.Execute(nullptr, output, &environment, nullptr);
        outputs[round] = U8(output);
    }
    EXPECT_EQ(trees[1], trees[0]);
    EXPECT_EQ(outputs[0], "1|end500in");
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

}  // namespace
}  // namespace zelk
