// The compile of whole scripts: statement kinds, if chains, loops, calls
// and their built-in codes, names, the "name" output, where the parse
// stops, the limits on nesting and work, and that the shortcuts the
// compile takes leave its result unchanged.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptInterpreter.h"
#include "engine/QScriptTreeText.h"
#include "model/util/QNotifier.h"
#include "tests/engine/ScriptCompileFixtures.h"
#include "model/util/QTextEncoding.h"

namespace zelk {
namespace {

// Stands in for the user interface while the tests run: it copies the text of a message, drops the
// other two arguments and answers QID_OK at once. Tests then read m_messages to see what a compile
// reported, or that it stayed silent.
class RecordingNotifier : public QNotifier {
public:
    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned) override {
        m_messages.emplace_back(text);
        return QID_OK;
    }
    // Texts in the order they were shown. CompileBothWays is handed this very vector and empties
    // it before a compile, so messages recorded earlier in a test do not outlive such a call.
    std::vector<std::u16string> m_messages;
};

// Holds a view and a bare pointer, not copies, so both must refer to text that outlives the case;
// the string literals used below do.
struct TreeCase {
    std::u16string_view script;
    const char* tree;
};

class ScriptCompilerTest : public ::testing::Test {
protected:
    // The installed notifier is a member of the fixture, so it is the one that records for
    // whatever the test body compiles.
    void SetUp() override { SetNotifier(&m_notifier); }
    // The notifier is taken out before the fixture, and m_notifier with it, is destroyed;
    // otherwise a pointer to a dead object would stay installed. The shortcuts are a setting that
    // outlasts a test, so they are put back on even if a test was left while they were off.
    void TearDown() override {
        SetNotifier(nullptr);
        SetScriptCompileShortcuts(true);
    }

    // The printed tree of the compiled script.
    static std::string Compile(std::u16string_view script, std::u16string* name = nullptr,
                               QScriptCompileInfo* info = nullptr) {
        // The compile wants a string for its name output in any case; this one takes it when the
        // caller passed no name. A null info, in contrast, is handed straight on.
        std::u16string ignored;
        return WideToUtf8(DumpScriptTree(CompileScriptText(script, name ? *name : ignored, info)));
    }

    // EXPECT_EQ rather than ASSERT_EQ keeps going after a mismatch, so one run reports all failing
    // cases. The script is printed with the failure because the cases share a single source line.
    static void ExpectTrees(std::initializer_list<TreeCase> cases) {
        for (const TreeCase& c : cases) EXPECT_EQ(Compile(c.script), c.tree) << WideToUtf8(c.script);
    }

    RecordingNotifier m_notifier;
};

// The preprocessor splits the cases at commas that stand inside braces but not inside parentheses.
// Taking them as __VA_ARGS__ joins them again, and the added outer braces form the initializer
// list that ExpectTrees expects.
#define EXPECT_TREES(...) ExpectTrees({__VA_ARGS__})

// Trees are compared as printed text, where two spaces of indent stand for one level. Text that is
// no statement ends the parse without undoing what came before: "x = y = 1;" keeps the assignment
// of y to x, and the rest, "= 1;", leaves no node.
TEST_F(ScriptCompilerTest, StatementsAndWhereTheParseStops) {
    EXPECT_TREES(
        {u"x = 1; y = x + 2;",
         R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      OP_DIGIT_C "1"
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "y"
      ADD "+"
        OP_IDENTIFIER_C "x"
        OP_DIGIT_C "2"
)"},
        // A block makes no node; its statements go to the enclosing one.
        {u"{ x = 1; }",
         R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      OP_DIGIT_C "1"
)"},
        // So does a parenthesis standing as a statement.
        {u"(x = 1;)",
         R"(ROOT
  EXPRESSION_A
    EXPRESSION_C
      ASSIGN "="
        OP_IDENTIFIER_C "x"
        OP_DIGIT_C "1"
)"},
        // The parse stops silently at the first text that is no statement.
        {u"x = 1; ?? y = 2;",
         R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      OP_DIGIT_C "1"
)"},
        {u"x = y = 1;",
         R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      OP_IDENTIFIER_C "y"
)"},
        // The last statement needs no ";".
        {u"a = b;c = d",
         R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "a"
      OP_IDENTIFIER_C "b"
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "c"
      OP_IDENTIFIER_C "d"
)"},
        {u"x = 1;\r\n\tput(<br>);\r\n",
         R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      OP_DIGIT_C "1"
  FUNC_A:put "put(<br>);"
)"},
        {u"i++; x--;",
         R"(ROOT
  EXPRESSION_A
    INCREMENT "++"
      OP_IDENTIFIER_C "i"
  EXPRESSION_A
    DECREMENT "--"
      OP_IDENTIFIER_C "x"
)"},
        // The first word of an if, while or for alone makes no statement.
        {u"if", "ROOT\n"},
        {u"while", "ROOT\n"},
        {u"while;",
         R"(ROOT
  EXPRESSION_A
    OP_IDENTIFIER_C "while"
)"},
        {u"", "ROOT\n"},
        {u"   \r\n", "ROOT\n"});
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

// The parts of an if chain are siblings under one IF_BLOCK_A, however many "else if" follow,
// rather than nested in one another. In an IF_A, ELSE_IF_A or WHILE_BLOCK_A the condition is the
// first child and the body's statements follow it, so an empty body leaves the condition alone. A
// for puts three expressions before its body, and code that walks these trees can rely on those
// positions.
TEST_F(ScriptCompilerTest, IfChainsAndLoops) {
    EXPECT_TREES(
        {u"if (a == 1) { put(a); } else if (a == 2) { put(b); } else { put(c); }",
         R"(ROOT
  IF_BLOCK_A
    IF_A
      EXPRESSION_A
        EQUAL "=="
          OP_IDENTIFIER_C "a"
          OP_DIGIT_C "1"
      FUNC_A:put "put(a);"
    ELSE_IF_A
      EXPRESSION_A
        EQUAL "=="
          OP_IDENTIFIER_C "a"
          OP_DIGIT_C "2"
      FUNC_A:put "put(b);"
    ELSE_A
      FUNC_A:put "put(c);"
)"},
        {u"if (x) {} else if (y) {} else if (z) {}",
         R"(ROOT
  IF_BLOCK_A
    IF_A
      EXPRESSION_A
        OP_IDENTIFIER_C "x"
    ELSE_IF_A
      EXPRESSION_A
        OP_IDENTIFIER_C "y"
    ELSE_IF_A
      EXPRESSION_A
        OP_IDENTIFIER_C "z"
)"},
        {u"if (a) { if (b) { put(b); } } else { put(c); }",
         R"(ROOT
  IF_BLOCK_A
    IF_A
      EXPRESSION_A
        OP_IDENTIFIER_C "a"
      IF_BLOCK_A
        IF_A
          EXPRESSION_A
            OP_IDENTIFIER_C "b"
          FUNC_A:put "put(b);"
    ELSE_A
      FUNC_A:put "put(c);"
)"},
        {u"if (a) { put(a); }\nx = 2;",
         R"(ROOT
  IF_BLOCK_A
    IF_A
      EXPRESSION_A
        OP_IDENTIFIER_C "a"
      FUNC_A:put "put(a);"
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      OP_DIGIT_C "2"
)"},
        // The three statements of the header, then the body's.
        {u"for (i = 0; i < 3; i++) { put(i); }",
         R"(ROOT
  FOR_BLOCK_A
    EXPRESSION_A
      ASSIGN "="
        OP_IDENTIFIER_C "i"
        OP_DIGIT_C "0"
    EXPRESSION_A
      LESS "<"
        OP_IDENTIFIER_C "i"
        OP_DIGIT_C "3"
    EXPRESSION_A
      INCREMENT "++"
        OP_IDENTIFIER_C "i"
    FUNC_A:put "put(i);"
)"},
        {u"for (i = 0; i < n; i += 2) {\n  for (j = 0; j < i; j++) { put(j); }\n}",
         R"(ROOT
  FOR_BLOCK_A
    EXPRESSION_A
      ASSIGN "="
        OP_IDENTIFIER_C "i"
        OP_DIGIT_C "0"
    EXPRESSION_A
      LESS "<"
        OP_IDENTIFIER_C "i"
        OP_IDENTIFIER_C "n"
    EXPRESSION_A
      ADD_ASSIGN "+="
        OP_IDENTIFIER_C "i"
        OP_DIGIT_C "2"
    FOR_BLOCK_A
      EXPRESSION_A
        ASSIGN "="
          OP_IDENTIFIER_C "j"
          OP_DIGIT_C "0"
      EXPRESSION_A
        LESS "<"
          OP_IDENTIFIER_C "j"
          OP_IDENTIFIER_C "i"
      EXPRESSION_A
        INCREMENT "++"
          OP_IDENTIFIER_C "j"
      FUNC_A:put "put(j);"
)"},
        {u"while (i < 3) { i++; }",
         R"(ROOT
  WHILE_BLOCK_A
    EXPRESSION_A
      LESS "<"
        OP_IDENTIFIER_C "i"
        OP_DIGIT_C "3"
    EXPRESSION_A
      INCREMENT "++"
        OP_IDENTIFIER_C "i"
)"});
}

// Names are matched whole and with their case: "Put" and "puts" get 0x800, the same code as the
// unknown "abc". The code is tested twice, from the lookup and as the kind of the compiled node,
// so the two cannot drift apart.
TEST_F(ScriptCompilerTest, CallsGetTheirBuiltInCodes) {
    const struct {
        std::u16string_view name;
        uint32_t code;
    } table[] = {
        {u"description", 0x801}, {u"name", 0x802},         {u"put", 0x810},          {u"put_rc", 0x811},
        {u"replace", 0x815},     {u"_replace", 0x816},     {u"dataset", 0x820},      {u"nextpage", 0x821},
        {u"register_id", 0x830}, {u"address_id", 0x831},   {u"using_record", 0x832}, {u"clear_using_record", 0x833},
        {u"save_value", 0x840},  {u"load_value", 0x841},   {u"abc", 0x800},          {u"Put", 0x800},
        {u"puts", 0x800},        {u"データ", 0x800},
    };
    for (const auto& entry : table) {
        EXPECT_EQ(GetBuiltinFunctionCode(entry.name), entry.code) << WideToUtf8(entry.name);
        // For put this builds put(a, "b"); with the closing semicolon, without which the text
        // would not compile to a call at all.
        const std::u16string script = std::u16string(entry.name) + u"(a, \"b\");";
        std::u16string name;
        const QScriptNode root = CompileScriptText(script, name);
        // An ASSERT, since the lines after it index the first child, which must exist.
        ASSERT_EQ(root.m_children.size(), 1u) << WideToUtf8(script);
        EXPECT_EQ(root.m_children[0].m_nKind, entry.code) << WideToUtf8(script);
        EXPECT_EQ(root.m_children[0].m_strText, script);
        // A call keeps only its text; its argument list is read when it runs.
        EXPECT_TRUE(root.m_children[0].m_children.empty());
    }

    // The same characters give different trees depending on the semicolon. With it, the call is
    // one node; without it, put("a") falls apart into two statements, the bare name put and a
    // parenthesis holding the quoted string.
    EXPECT_TREES(
        // The name is trimmed; the text keeps what the call spans.
        {u"  put (x) ;",
         R"(ROOT
  FUNC_A:put "put (x) ;"
)"},
        {u"put(\"a\")",  // without ";" no call
         R"(ROOT
  EXPRESSION_A
    OP_IDENTIFIER_C "put"
  EXPRESSION_A
    EXPRESSION_C
      OP_IDENTIFIER_C "\"a\""
)"},
        // An if needs a block: what follows "if" is a parenthesis and a call.
        {u"if (a) put(a);",
         R"(ROOT
  EXPRESSION_A
    EXPRESSION_C
      OP_IDENTIFIER_C "a"
  FUNC_A:put "put(a);"
)"});
}

// A quoted string is stored as an OP_IDENTIFIER_C with its quotes and backslashes still in place,
// just like a name. Code that reads such a node has to tell the two apart by the text itself.
TEST_F(ScriptCompilerTest, NamesKeepDotsBracketsQuotesAndWideCharacters) {
    EXPECT_TREES({u"データセット[i].商品名 = 1; hx = 2; a.b[i] = 3; 商品 = \"x\"; _v1 = \"a\\\"b\";",
                  R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "データセット[i].商品名"
      OP_DIGIT_C "1"
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "hx"
      OP_DIGIT_C "2"
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "a.b[i]"
      OP_DIGIT_C "3"
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "商品"
      OP_IDENTIFIER_C "\"x\""
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "_v1"
      OP_IDENTIFIER_C "\"a\\\"b\""
)"});

    // Which compiled names the interpreter hands to its environment.
    const struct {
        std::u16string_view script;
        // True where IsScriptName must say no. In this table a dot or a wide character makes it
        // true, and so does the exact name hx, while hx1 is an ordinary script name. An index
        // alone does not: a[2] stays with the script, a[2].b does not.
        bool environment;
    } names[] = {
        {u"データ = 1;", true}, {u"a.b = 1;", true},  {u"hx = 1;", true},
        {u"hx1 = 1;", false},   {u"x = 1;", false},   {u"a[2] = 1;", false},
        {u"a[2].b = 1;", true}, {u"名前x = 1;", true}, {u"ab_c9 = 1;", false},
    };
    for (const auto& entry : names) {
        std::u16string name;
        const QScriptNode root = CompileScriptText(entry.script, name);
        ASSERT_EQ(root.m_children.size(), 1u) << WideToUtf8(entry.script);
        // The path is root, EXPRESSION_A, ASSIGN. Here at() throws if the expression came out
        // empty, where plain indexing would read past the end.
        const QScriptNode& assignment = root.m_children[0].m_children.at(0);
        ASSERT_EQ(assignment.m_children.size(), 2u);
        const std::u16string& identifier = assignment.m_children[0].m_strText;
        // The expected name is cut from the script itself, up to the first " =": "a[2].b = 1;"
        // gives "a[2].b". New rows therefore need a space before the equals sign.
        EXPECT_EQ(identifier, entry.script.substr(0, entry.script.find(u" =")));
        EXPECT_EQ(!QScriptInterpreter::IsScriptName(identifier), entry.environment) << WideToUtf8(identifier);
    }
}

// The output is the text of the whole call, not its argument, trimmed outside but with inner
// spaces kept. Calls inside an if body count as well, whatever the condition, since nothing is
// run; the last one in the source wins.
TEST_F(ScriptCompilerTest, NameOutputIsTheLastNameCall) {
    const struct {
        std::u16string_view script;
        std::u16string_view name;
    } cases[] = {
        {u"name(\"Top\");", u"name(\"Top\");"},
        {u"  name( \"Top\" ) ;\n", u"name( \"Top\" ) ;"},
        {u"name(\"A\"); put(x); name(\"B\");", u"name(\"B\");"},
        {u"if (a) { name(\"In\"); } x = 1;", u"name(\"In\");"},
        {u"name(\"A\"); if (a) { name(\"In\"); }", u"name(\"In\");"},
        {u"put(x);", u"unchanged"},
        {u"name(\"A\")", u"unchanged"},  // no ";": no call
    };
    for (const auto& c : cases) {
        // A preset value shows whether the compile wrote to the string. Without a name call it
        // must be left as it was, not cleared, so callers can pass in a default.
        std::u16string name = u"unchanged";
        CompileScriptText(c.script, name);
        EXPECT_EQ(name, c.name) << WideToUtf8(c.script);
    }
}

TEST_F(ScriptCompilerTest, CompiledTreeHasParentsAndTexts) {
    QScriptNode root;
    std::u16string name;
    // Uses the form that fills a root owned by the caller. The parent pointers checked below lead
    // back to that object, so it must stay where it is while the tree is in use.
    CompileScriptText(u"for (i = 0; i < 3; i++) { if (i == 1) { put(i); } }", name, root);
    EXPECT_EQ(root.m_nKind, SCRIPT_ROOT);
    EXPECT_EQ(root.m_nStart, 0);
    // 51 is the full length of the script, so the root's range covers the source up to and
    // including the last brace.
    EXPECT_EQ(root.m_nLength, 51);
    EXPECT_EQ(root.m_pParent, nullptr);
    // Every node's parent is the node above it; structural nodes have no
    // text, all others their trimmed source.
    std::vector<const QScriptNode*> stack{&root};
    // Walks the tree with an explicit stack instead of recursion; the order of the visits does not
    // matter to the checks.
    int count = 0;
    while (!stack.empty()) {
        const QScriptNode* node = stack.back();
        stack.pop_back();
        ++count;
        for (const QScriptNode& child : node->m_children) {
            // Compares addresses, so a child that still points to an earlier place of its parent,
            // as after a move or a growing vector, fails here.
            EXPECT_EQ(child.m_pParent, node);
            stack.push_back(&child);
        }
        const bool structural = (node->m_nKind & SCRIPT_SCOPE_BIT) || node->m_nKind == SCRIPT_ROOT ||
                                node->m_nKind == EXPRESSION_A;
        // Checks both directions: a structural node with text is as wrong as another node without
        // it.
        EXPECT_EQ(node->m_strText.empty(), structural) << std::hex << node->m_nKind;
    }
    // Guards against a walk that passes because nodes are absent. The root and the for block make
    // 2, the header's three expressions 4 + 4 + 3, the if block and its IF_A 2, the condition 4
    // and the call 1, which is 20.
    EXPECT_EQ(count, 20);
}

TEST_F(ScriptCompilerTest, GrammarIsBuiltOnceAndLeavesNoPatterns) {
    BuildScriptGrammar();
    ASSERT_TRUE(IsScriptGrammarBuilt());
    // The addresses are kept to show that building again neither replaces nor moves the roots;
    // pointers taken earlier stay good.
    QPatternNode* statement = &GetStatementGrammarRoot();
    QPatternNode* expression = &GetExpressionGrammarRoot();
    BuildScriptGrammar();
    BuildExpressionGrammar();
    EXPECT_EQ(&GetStatementGrammarRoot(), statement);
    EXPECT_EQ(&GetExpressionGrammarRoot(), expression);
    // Has to come before the test makes a pattern of its own, which would count here.
    EXPECT_EQ(GetPatternRegistrySize(), 0u);
    EXPECT_TRUE(statement->IsSealed());
    EXPECT_TRUE(expression->IsSealed());
    // The roots match on their own: the statement root takes a whole
    // statement, the expression root an expression.
    EXPECT_EQ(statement->Match(u"x = 1; y = 2;", 0), 6);
    // Both matches start at 0, so the results are also the lengths: 6 for "x = 1;", leaving " y =
    // 2;" untouched, and 5 for all of "a + b".
    EXPECT_EQ(expression->Match(u"a + b", 0), 5);

    // Later compiles leave patterns that others made in the registry.
    QPatternNode* mine = PatternOr(QPatternNode(u"a"), QPatternNode(u"b"));
    std::u16string name;
    CompileScriptText(u"x = 1;", name);
    EXPECT_EQ(GetPatternRegistrySize(), 1u);
    EXPECT_EQ(mine->Match(u"b", 0), 1);
    // The check for an empty registry above depends on nothing being left behind, so the test
    // gives back its own pattern as its last step, after the final use of mine.
    ReleasePatterns();
}

// Nested blocks and parentheses deeper than the limit stop the compile
// before the statement that holds them, and nesting up to it compiles in
// full; nothing overflows the stack.
TEST_F(ScriptCompilerTest, DeepNestingGivesATruncatedCompile) {
    // With depth 2, "{", "x = 1;" and "}" this gives "{{x = 1;}}". With open and inner empty it
    // simply repeats close, which is how the operator chains are made: depth 3 and " + a" give " +
    // a + a + a".
    auto nested = [](int depth, std::u16string_view open, std::u16string_view inner, std::u16string_view close) {
        std::u16string text;
        for (int i = 0; i < depth; ++i) text += open;
        text += inner;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    const struct {
        std::u16string script;
        // Statements directly under the root. QSCRIPT_MAX_NESTING itself is still allowed and one
        // more is not. A block that is too deep ends the parse, so "z = 1;" after it is lost and
        // just "y = 1;" counts; a chain that is too long keeps its place as an empty statement and
        // the parse goes on, which makes 2.
        size_t statements;
        bool truncated;
    } cases[] = {
        {nested(QSCRIPT_MAX_NESTING, u"{", u"x = 1;", u"}"), 1, false},
        {u"y = 1;" + nested(QSCRIPT_MAX_NESTING + 1, u"{", u"x = 1;", u"}") + u"z = 1;", 1, true},
        {nested(100000, u"{", u"x = 1;", u"}"), 0, true},
        {nested(QSCRIPT_MAX_NESTING + 50, u"if (a) {", u"x = 1;", u"}"), 0, true},
        {u"y = 1;" + nested(100000, u"(", u"x", u")") + u";", 1, true},
        {nested(100000, u"(", u"", u""), 0, false},  // an open group is no statement
        {u"x = " + nested(QSCRIPT_MAX_NESTING, u"(", u"a", u")") + u";", 1, false},
        {u"x = " + nested(QSCRIPT_MAX_NESTING + 1, u"(", u"a", u")") + u";", 0, true},
        // A chain of operators regroups into a tree as deep as it is long:
        // a long one is left empty rather than built.
        {u"x = a" + nested(300, u"", u"", u" + a") + u";", 1, false},
        {u"x = a" + nested(50000, u"", u"", u" + a") + u"; y = 1;", 2, true},
    };
    for (const auto& c : cases) {
        QScriptCompileInfo info;
        std::u16string name;
        // A steady clock does not jump when the system time is changed. The bound of ten seconds
        // is wide on purpose: it is there to catch work that explodes with depth, not to measure
        // speed.
        const auto started = std::chrono::steady_clock::now();
        const QScriptNode root = CompileScriptText(c.script, name, &info);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const std::string label = WideToUtf8(c.script.substr(0, 40));
        EXPECT_EQ(root.m_children.size(), c.statements) << label;
        EXPECT_EQ(info.m_bTruncated, c.truncated) << label;
        EXPECT_LT(seconds, 10.0) << label;
    }

    {
        std::u16string name;
        const QScriptNode root = CompileScriptText(u"x = a" + nested(50000, u"", u"", u" + a") + u"; y = 1;", name);
        // Looks into the last case above, where the count alone cannot tell which statement was
        // emptied: the long sum has no children, while "y = 1;" after it has its assignment.
        ASSERT_EQ(root.m_children.size(), 2u);
        EXPECT_TRUE(root.m_children[0].m_children.empty());
        EXPECT_EQ(root.m_children[1].m_children.size(), 1u);
    }

    // Parentheses a few levels deep compile in full.
    QScriptCompileInfo info;
    std::u16string name;
    // Parentheses stay in the tree as EXPRESSION_C nodes, so the grouping is explicit: the
    // division has the outer parenthesis and 2 as its operands.
    EXPECT_EQ(Compile(u"x = ((a + (b)) * (c + d)) / 2;", &name, &info),
              R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      DIVIDE "/"
        EXPRESSION_C
          MULTIPLY "*"
            EXPRESSION_C
              ADD "+"
                OP_IDENTIFIER_C "a"
                EXPRESSION_C
                  OP_IDENTIFIER_C "b"
            EXPRESSION_C
              ADD "+"
                OP_IDENTIFIER_C "c"
                OP_IDENTIFIER_C "d"
        OP_DIGIT_C "2"
)");
    EXPECT_FALSE(info.m_bTruncated);
}

// A large script must not cost more than linear time: pending statements,
// node lists and texts are never copied over and over.
TEST_F(ScriptCompilerTest, LargeScriptsCompileInLinearTime) {
    // The one name call stands at the very start, so its text has to survive the 3000 loops
    // compiled after it. It is also the extra statement in the 3001 expected below.
    std::u16string script = u"name(\"Big\");\n";
    for (int i = 0; i < 3000; ++i) {
        script += u"for (i = 0; i < 10; i++) {\n";
        script += u"  if (データセット[i].価格 >= 1000 && count < 5) {\n";
        script += u"    put(<li>); replace(データセット[i].商品名); put(</li>);\n";
        script += u"    count = count + (i * 2) % 3;\n";
        script += u"  } else { put(<br>); }\n";
        script += u"}\n";
    }
    QScriptCompileInfo info;
    std::u16string name;
    const auto started = std::chrono::steady_clock::now();
    const QScriptNode root = CompileScriptText(script, name, &info);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(info.m_bTruncated);
    // Equality with the size, final newline included, shows that the parse reached the end.
    // Without it, a compile that stopped early could pass as a fast one.
    EXPECT_EQ(info.m_nParsedLength, static_cast<int>(script.size()));
    EXPECT_EQ(root.m_children.size(), 3001u);
    EXPECT_EQ(name, u"name(\"Big\");");
    // An absolute limit, not a ratio between two sizes; at this length, copying lists or texts
    // again for each statement would be felt. Slow or instrumented builds take their time from the
    // same allowance.
    EXPECT_LT(seconds, 3.0);
}

// Random scripts, well formed or not, compile to the same tree (ranges
// included) with and without the compile's shortcuts.
std::u16string RandomScript(std::mt19937& random) {
    static const std::u16string_view kAtoms[] = {u"a", u"b", u"x", u"i", u"count", u"データ.価格", u"hx",
                                                 u"a.b[i]", u"\"s\"", u"\"a\\\"b\"", u"12", u"0", u"_v"};
    static const std::u16string_view kOperators[] = {u"+",  u"-",  u"*", u"/",  u"%",  u"==", u"!=",
                                                     u"<=", u">=", u"<+", u"<-", u"<",  u">",  u"&&",
                                                     u"||", u"=",  u"+=", u"-=", u"*=", u"/=", u"%="};
    static const std::u16string_view kSpace[] = {u"", u" ", u"  ", u"\r\n"};
    // Takes the remainder of the raw generator value instead of using a standard distribution,
    // whose results may differ between library implementations. The result is a copy, so lists
    // made on the spot as temporaries can be passed in.
    auto pick = [&random](const auto& list) {
        return std::u16string(*(std::begin(list) + random() % std::size(list)));
    };
    // A lambda cannot name itself, so it is passed in as self to recurse. Depths 0 to 2 may branch
    // and depth 3 must give an atom, so an expression holds at most 2 * 2 * 2 = 8 atoms. About a
    // third of the draws end in an atom at once.
    auto expression = [&](auto& self, int depth) -> std::u16string {
        const unsigned r = random() % 100;
        if (depth > 2 || r < 35) {
            std::u16string atom = pick(kAtoms);
            // The suffix and the "!" are drawn independently, so "!a++" can occur.
            if (random() % 8 == 0) atom += random() % 2 ? u"++" : u"--";
            if (random() % 8 == 0) atom = u"!" + atom;
            return atom;
        }
        if (r < 50) return u"(" + self(self, depth + 1) + u")";
        // Both spaces may be empty, so tokens can run together: "a++", "+" and "b" become "a+++b".
        // The order in which the operands of + are evaluated is not fixed by the language, so one
        // seed may give other scripts with another compiler; keep the printed script of a failure,
        // not the seed.
        return self(self, depth + 1) + pick(kSpace) + pick(kOperators) + pick(kSpace) + self(self, depth + 1);
    };
    // Follows the same depth rule as expressions, but the expressions inside a statement start
    // again at depth 0, so their size does not shrink with the nesting around them.
    auto statement = [&](auto& self, int depth) -> std::u16string {
        const unsigned r = random() % 100;
        if (depth > 2 || r < 35) return expression(expression, 0) + u";";
        if (r < 45) return pick(std::initializer_list<std::u16string_view>{u"int ", u"double ", u"long "}) + u"x" +
                           (random() % 2 ? u" = " + expression(expression, 0) : u"") + u";";
        // One call in four lacks its semicolon and so must be read some other way than as a call,
        // which is a place where a shortcut could go wrong.
        if (r < 55) return pick(std::initializer_list<std::u16string_view>{u"put", u"name", u"abc", u"dataset"}) + u"(" +
                           expression(expression, 0) + u")" + (random() % 4 ? u";" : u"");
        if (r < 70) {
            std::u16string text = u"if (" + expression(expression, 0) + u") {";
            // The body gets none, one or two statements, so empty blocks occur too. The loop limit
            // is drawn once, when k is set.
            for (unsigned k = random() % 3; k > 0; --k) text += self(self, depth + 1);
            text += u"}";
            if (random() % 2) text += u" else if (" + expression(expression, 0) + u") {" + self(self, depth + 1) + u"}";
            if (random() % 2) text += u" else {" + self(self, depth + 1) + u"}";
            return text;
        }
        // The first part of the header is a whole statement that normally brings its own
        // semicolon: "x;" gives "for (x; a; b) {". When a block or an if is drawn instead, the
        // header is malformed, which is wanted here.
        if (r < 80) return u"for (" + self(self, depth + 1) + u" " + expression(expression, 0) + u"; " +
                           expression(expression, 0) + u") {" + self(self, depth + 1) + u"}";
        if (r < 85) return u"while (" + expression(expression, 0) + u") {" + self(self, depth + 1) + u"}";
        if (r < 90) return u"{" + self(self, depth + 1) + self(self, depth + 1) + u"}";
        // The remaining tenth are fragments that open something without closing it, close what was
        // not opened, or are no statement, so the point where the parse stops is compared as well.
        return pick(std::initializer_list<std::u16string_view>{u"??", u")", u"(", u"{", u"\"", u"else {x;}", u";"});
    };
    std::u16string script;
    for (unsigned k = 1 + random() % 6; k > 0; --k) script += statement(statement, 0) + pick(kSpace);
    return script;
}

TEST_F(ScriptCompilerTest, ShortcutsLeaveTheResultUnchanged) {
    // A fixed seed repeats the same scripts from run to run of one build, so a failure comes back.
    std::mt19937 random(7);
    size_t nodes = 0;
    for (int round = 0; round < 300; ++round) {
        const std::u16string script = RandomScript(random);
        // The vector must be the one the installed notifier writes to; with another, both message
        // lists would be empty and would agree without proof.
        const test::CompiledBothWays both = test::CompileBothWays(script, m_notifier.m_messages);
        ASSERT_TRUE(test::SameBothWays(both)) << WideToUtf8(script);
        // The dump prints one line per node, root included, so newlines count nodes. One of the
        // two trees is enough, as they were just found equal.
        nodes += static_cast<size_t>(std::count(both.trees[0].begin(), both.trees[0].end(), u'\n'));
    }
    // The scripts are not all cut short at their first statement.
    EXPECT_GT(nodes, 3000u);
}

}  // namespace
}  // namespace zelk
