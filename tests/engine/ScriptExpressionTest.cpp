// The expression part of the compile: each precedence level, grouping
// from the left, increments moved behind the statement, declarations and
// the scope they land in, and the two messages of an expression that does
// not parse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/QScriptCompiler.h"
#include "engine/QScriptExpression.h"
#include "engine/QScriptTreeText.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"

namespace zelk {
namespace {

// Checks how script text becomes an expression tree by printing the tree and comparing it with
// expected text. The fixture installs a recording notifier around each test, so messages raised
// during a parse land in a list that the cases count or compare. Tables of input, expected tree
// and message count go through one of two routes: a direct call of the expression parser on a
// statement built by hand, or the whole script compile. Other tests read nodes and variable lists
// directly, or call the declaring and regrouping functions on small trees made in place.
class RecordingNotifier : public QNotifier {
public:
    // Stores an owned copy, because the view need not outlive the call, and answers OK at once so
    // that a test never waits for input. The second argument is ignored, so no case can check it.
    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned style) override {
        m_messages.emplace_back(text);
        m_styles.push_back(style);
        return QID_OK;
    }
    std::vector<std::u16string> m_messages;
    // Filled in step with m_messages, but ExpectCases clears only the messages. The two lists line
    // up by index again only after a test has cleared both.
    std::vector<unsigned> m_styles;
};

// One table row. The tree is compared character by character, line breaks and two-space indents
// included, and the message count must match exactly, so an extra message fails the case as well.
struct ExpressionCase {
    std::u16string_view text;
    const char* tree;
    size_t messages;
};

class ScriptExpressionTest : public ::testing::Test {
protected:
    void SetUp() override { SetNotifier(&m_notifier); }
    // The notifier is a member of the fixture and dies with it, so the registered pointer has to
    // be taken back before the fixture is destroyed.
    void TearDown() override { SetNotifier(nullptr); }

    // Parses the whole text as one expression statement under a root, the
    // way the compile parses the range of a statement, and prints the root.
    static std::string ParseAlone(std::u16string_view text) {
        QScriptNode root;
        root.m_nKind = SCRIPT_ROOT;
        root.m_nStart = 0;
        root.m_nLength = static_cast<int32_t>(text.size());
        // This reference points into the root's vector of children. Adding another child to the
        // root could move the storage and leave it dangling.
        QScriptNode& statement = root.m_children.emplace_back();
        statement.m_nKind = EXPRESSION_A;
        statement.m_nStart = 0;
        statement.m_nLength = static_cast<int32_t>(text.size());
        // Adding the child sets no link upwards. The parent is named by hand, because code that
        // climbs from a statement, as DeclareInScope does, depends on it.
        statement.m_pParent = &root;
        // The result does not tell whether the text was a valid expression: "a +" and an empty
        // text pass here too. Their failure shows in the message count and in the shape of the
        // tree.
        EXPECT_TRUE(ParseExpression(statement, text));
        std::u16string name;
        // The name only fills a parameter here; nothing reads it afterwards.
        FinishScriptTree(root, text, name, nullptr);
        return WideToUtf8(DumpScriptTree(root));
    }

    // Takes the full route from script to tree. Unlike ParseAlone it accepts several statements
    // and blocks, and declared variables appear in braces behind the node that owns them.
    static std::string Compile(std::u16string_view script) {
        std::u16string name;
        return WideToUtf8(DumpScriptTree(CompileScriptText(script, name)));
    }

    // The parser is a plain function pointer, which the static helpers ParseAlone and Compile both
    // fit. A failing row does not stop the table, and each failure prints the input so that the
    // row can be found.
    void ExpectCases(std::initializer_list<ExpressionCase> cases, std::string (*parse)(std::u16string_view)) {
        for (const ExpressionCase& c : cases) {
            // Makes the count belong to this row alone. The messages of the last row remain after
            // the loop, so a test that goes on to check messages must clear them again.
            m_notifier.m_messages.clear();
            // The parse happens inside this check, so it has to come before the message count is
            // compared.
            EXPECT_EQ(parse(c.text), c.tree) << WideToUtf8(c.text);
            EXPECT_EQ(m_notifier.m_messages.size(), c.messages) << WideToUtf8(c.text);
        }
    }

    RecordingNotifier m_notifier;
};

// The position of "%" changes results compared with C++: for a=3, b=5, c=4 the tree of "a + b % c"
// means (3 + 5) % 4 = 0, where C++ gives 3 + 1 = 4. Parentheses stay visible as an EXPRESSION_C
// node around their content. The "!a + b" row expects one message although its tree is a single
// expression.
TEST_F(ScriptExpressionTest, PrecedenceLevels) {
    ExpectCases(
        {
            // "*" and "/" before "+" and "-", one level each, from the left.
            {u"a + b * c",
             R"(ROOT
  EXPRESSION_A
    ADD "+"
      OP_IDENTIFIER_C "a"
      MULTIPLY "*"
        OP_IDENTIFIER_C "b"
        OP_IDENTIFIER_C "c"
)",
             0},
            {u"a / b * c",
             R"(ROOT
  EXPRESSION_A
    MULTIPLY "*"
      DIVIDE "/"
        OP_IDENTIFIER_C "a"
        OP_IDENTIFIER_C "b"
      OP_IDENTIFIER_C "c"
)",
             0},
            {u"a - b - c",
             R"(ROOT
  EXPRESSION_A
    SUBTRACT "-"
      SUBTRACT "-"
        OP_IDENTIFIER_C "a"
        OP_IDENTIFIER_C "b"
      OP_IDENTIFIER_C "c"
)",
             0},
            // "%" binds less tightly than "+" and "-".
            {u"a + b % c",
             R"(ROOT
  EXPRESSION_A
    REMAINDER "%"
      ADD "+"
        OP_IDENTIFIER_C "a"
        OP_IDENTIFIER_C "b"
      OP_IDENTIFIER_C "c"
)",
             0},
            {u"a % b + c",
             R"(ROOT
  EXPRESSION_A
    REMAINDER "%"
      OP_IDENTIFIER_C "a"
      ADD "+"
        OP_IDENTIFIER_C "b"
        OP_IDENTIFIER_C "c"
)",
             0},
            // "!" binds less tightly than arithmetic, more than comparisons.
            {u"!a == b",
             R"(ROOT
  EXPRESSION_A
    EQUAL "=="
      NOT "!"
        OP_IDENTIFIER_C "a"
      OP_IDENTIFIER_C "b"
)",
             0},
            {u"!a + b",
             R"(ROOT
  EXPRESSION_A
    NOT "!"
      ADD "+"
        OP_IDENTIFIER_C "a"
        OP_IDENTIFIER_C "b"
)",
             1},
            {u"!(a == b)",
             R"(ROOT
  EXPRESSION_A
    NOT "!"
      EXPRESSION_C
        EQUAL "=="
          OP_IDENTIFIER_C "a"
          OP_IDENTIFIER_C "b"
)",
             0},
            {u"a == b && c < d || e > f",
             R"(ROOT
  EXPRESSION_A
    OR "||"
      AND "&&"
        EQUAL "=="
          OP_IDENTIFIER_C "a"
          OP_IDENTIFIER_C "b"
        LESS "<"
          OP_IDENTIFIER_C "c"
          OP_IDENTIFIER_C "d"
      GREATER ">"
        OP_IDENTIFIER_C "e"
        OP_IDENTIFIER_C "f"
)",
             0},
            {u"(a + b) * c",
             R"(ROOT
  EXPRESSION_A
    MULTIPLY "*"
      EXPRESSION_C
        ADD "+"
          OP_IDENTIFIER_C "a"
          OP_IDENTIFIER_C "b"
      OP_IDENTIFIER_C "c"
)",
             0},
            {u"x += y * 2;",
             R"(ROOT
  EXPRESSION_A
    ADD_ASSIGN "+="
      OP_IDENTIFIER_C "x"
      MULTIPLY "*"
        OP_IDENTIFIER_C "y"
        OP_DIGIT_C "2"
)",
             0},
        },
        ParseAlone);
}

// Several operators share their first character, so "<=", "<+" and "<-" must be read whole and not
// as "<" followed by something else. The last two rows show that blanks around an operator are
// optional and that a line break or a tab counts as one.
TEST_F(ScriptExpressionTest, EveryOperatorGetsItsKind) {
    const struct {
        std::u16string_view script;
        uint32_t kind;
    } cases[] = {
        {u"a + b;", QSO_ADD},
        {u"a - b;", QSO_SUBTRACT},
        {u"a * b;", QSO_MULTIPLY},
        {u"a / b;", QSO_DIVIDE},
        {u"a % b;", QSO_REMAINDER},
        {u"a == b;", QSO_EQUAL},
        {u"a != b;", QSO_NOT_EQUAL},
        {u"a >= b;", QSO_GREATER_EQUAL},
        {u"a <= b;", QSO_LESS_EQUAL},
        {u"a <+ \"b\";", QSO_CONTAINS},
        {u"a <- \"b\";", QSO_NOT_CONTAINS},
        {u"a > b;", QSO_GREATER},
        {u"a < b;", QSO_LESS},
        {u"a == 1 && b == 2;", QSO_AND},
        {u"a == 1 || b == 2;", QSO_OR},
        {u"a = b;", QSO_ASSIGN},
        {u"a += b;", QSO_ADD_ASSIGN},
        {u"a -= b;", QSO_SUBTRACT_ASSIGN},
        {u"a *= b;", QSO_MULTIPLY_ASSIGN},
        {u"a /= b;", QSO_DIVIDE_ASSIGN},
        {u"a %= b;", QSO_REMAINDER_ASSIGN},
        {u"a++;", QSO_INCREMENT},
        {u"a--;", QSO_DECREMENT},
        {u"!a;", QSO_NOT},
        {u"a+b;", QSO_ADD},
        {u"a\r\n  <=\tb;", QSO_LESS_EQUAL},
    };
    for (const auto& c : cases) {
        std::u16string name;
        const QScriptNode root = CompileScriptText(c.script, name);
        // Stops the test instead of going on, because the next line reads element 0 and would run
        // past the end of an empty list.
        ASSERT_EQ(root.m_children.size(), 1u) << WideToUtf8(c.script);
        const QScriptNode& statement = root.m_children[0];
        // Exactly one child means the operator list was folded completely; leftover pieces would
        // stand side by side under the statement.
        ASSERT_EQ(statement.m_children.size(), 1u) << WideToUtf8(c.script);
        const QScriptNode& op = statement.m_children[0];
        EXPECT_EQ(op.m_nKind, c.kind) << WideToUtf8(c.script);
        // Only "++", "--" and "!" take one operand. For "a == 1 && b == 2" the two operands are
        // themselves EQUAL nodes, and only the direct children are counted.
        const size_t operands = c.kind == QSO_INCREMENT || c.kind == QSO_DECREMENT || c.kind == QSO_NOT ? 1 : 2;
        EXPECT_EQ(op.m_children.size(), operands) << WideToUtf8(c.script);
    }
    // The list is not cleared inside the loop, so this one check covers every row above.
    EXPECT_TRUE(m_notifier.m_messages.empty());
}

// In the parenthesised case the emptied EXPRESSION_C stays behind as the left operand of ADD, and
// the statement ends with two children, ASSIGN and then INCREMENT. That shape matters when the
// script runs: the interpreter tests run "x = (a++)" with x at 7 and a at 0 and expect both to
// stay unchanged.
TEST_F(ScriptExpressionTest, IncrementsRunAfterTheRestOfTheStatement) {
    ExpectCases(
        {
            {u"i++;",
             R"(ROOT
  EXPRESSION_A
    INCREMENT "++"
      OP_IDENTIFIER_C "i"
)",
             0},
            // At the top the moved node ends the same list, so it becomes
            // the value of the assignment.
            {u"x = a++;",
             R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      INCREMENT "++"
        OP_IDENTIFIER_C "a"
)",
             0},
            // From inside parentheses it moves behind the whole statement.
            {u"x = (i++) + 1;",
             R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      ADD "+"
        EXPRESSION_C
        OP_DIGIT_C "1"
    INCREMENT "++"
      OP_IDENTIFIER_C "i"
)",
             0},
        },
        Compile);
}

// A statement must come down to exactly one node; none, as for the empty text, is reported just
// like two. In "long n = 5;" the word "long" is read as an ordinary name, so two operands stand
// next to each other with no operator between them, and each ends up in an EXPRESSION_C of its
// own.
TEST_F(ScriptExpressionTest, ExpressionsThatDoNotParse) {
    ExpectCases(
        {
            // The "!"-name pair is no error.
            {u"!x",
             R"(ROOT
  EXPRESSION_A
    NOT "!"
      OP_IDENTIFIER_C "x"
)",
             0},
            // An operator without a right side stays unresolved.
            {u"a +",
             R"(ROOT
  EXPRESSION_A
    OPERATOR_C "+"
    EXPRESSION_C
      OP_IDENTIFIER_C "a"
)",
             1},
            // A type word the expression grammar does not know.
            {u"long n = 5;",
             R"(ROOT
  EXPRESSION_A
    EXPRESSION_C
      OP_IDENTIFIER_C "long"
    EXPRESSION_C
      ASSIGN "="
        OP_IDENTIFIER_C "n"
        OP_DIGIT_C "5"
)",
             1},
            {u"int x",
             R"(ROOT
  EXPRESSION_A
    EXPRESSION_C
      TYPE_C "int"
    EXPRESSION_C
      OP_IDENTIFIER_C "x"
)",
             1},
            {u"", "ROOT\n  EXPRESSION_A\n", 1},
        },
        ParseAlone);

    // The type word without a name: the second message, nothing declared.
    m_notifier.m_messages.clear();
    // Both "int" and "double" are type words, so no name follows the first. The second is gone
    // from the tree and "int" stands as the left operand of "="; a declared variable would show in
    // braces after ROOT.
    EXPECT_EQ(Compile(u"int double = 1;"),
              R"(ROOT
  EXPRESSION_A
    ASSIGN "="
      TYPE_C "int"
      OP_DIGIT_C "1"
)");
    // Comparing the whole list also proves that the other message was not raised along with this
    // one.
    EXPECT_EQ(m_notifier.m_messages, std::vector<std::u16string>{std::u16string(QSCRIPT_MSG_NO_VARIABLE_NAME)});

    m_notifier.m_messages.clear();
    // Needed for the style check below: the table above left its styles in this list, and they
    // would be counted with the one expected here.
    m_notifier.m_styles.clear();
    Compile(u"long n = 5;");
    EXPECT_EQ(m_notifier.m_messages, std::vector<std::u16string>{std::u16string(QSCRIPT_MSG_NOT_ONE_EXPRESSION)});
    EXPECT_EQ(m_notifier.m_styles, std::vector<unsigned>{QMB_OK});
    // The checks above compare against the constants and would pass with any wording; these two
    // pin the wording itself.
    EXPECT_EQ(QSCRIPT_MSG_NOT_ONE_EXPRESSION, u"検出 Expression１以外が報告されました。");
    EXPECT_EQ(QSCRIPT_MSG_NO_VARIABLE_NAME, u"type expression の後に 変数名がありませんでした。");
}

// The type word leaves the tree and only the name remains as an operand, so a bare "int z;" still
// yields a statement. Each branch of an if chain owns its variables, while the IF_BLOCK_A around
// them owns none. A loop lists its header expressions first and its body statements after them,
// all as children of one node.
TEST_F(ScriptExpressionTest, DeclarationsLandInTheNearestScope) {
    ExpectCases(
        {
            {u"int x = 5; double d;",
             R"(ROOT {int x, double d}
  EXPRESSION_A
    ASSIGN "="
      OP_IDENTIFIER_C "x"
      OP_DIGIT_C "5"
  EXPRESSION_A
    OP_IDENTIFIER_C "d"
)",
             0},
            // The first declaration of a name stays.
            {u"int x; double x; int y;",
             R"(ROOT {int x, int y}
  EXPRESSION_A
    OP_IDENTIFIER_C "x"
  EXPRESSION_A
    OP_IDENTIFIER_C "x"
  EXPRESSION_A
    OP_IDENTIFIER_C "y"
)",
             0},
            {u"if (a) { int y = 1; } else if (b) { int z; } else { double w; }",
             R"(ROOT
  IF_BLOCK_A
    IF_A {int y}
      EXPRESSION_A
        OP_IDENTIFIER_C "a"
      EXPRESSION_A
        ASSIGN "="
          OP_IDENTIFIER_C "y"
          OP_DIGIT_C "1"
    ELSE_IF_A {int z}
      EXPRESSION_A
        OP_IDENTIFIER_C "b"
      EXPRESSION_A
        OP_IDENTIFIER_C "z"
    ELSE_A {double w}
      EXPRESSION_A
        OP_IDENTIFIER_C "w"
)",
             0},
            // The header's declaration and the body's share the loop.
            {u"for (int i = 0; i < 3; i++) { int k; }",
             R"(ROOT
  FOR_BLOCK_A {int i, int k}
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
    EXPRESSION_A
      OP_IDENTIFIER_C "k"
)",
             0},
            {u"while (a) { int w; }",
             R"(ROOT
  WHILE_BLOCK_A {int w}
    EXPRESSION_A
      OP_IDENTIFIER_C "a"
    EXPRESSION_A
      OP_IDENTIFIER_C "w"
)",
             0},
            {u"if (a) { if (b) { int z; } }",
             R"(ROOT
  IF_BLOCK_A
    IF_A
      EXPRESSION_A
        OP_IDENTIFIER_C "a"
      IF_BLOCK_A
        IF_A {int z}
          EXPRESSION_A
            OP_IDENTIFIER_C "b"
          EXPRESSION_A
            OP_IDENTIFIER_C "z"
)",
             0},
            // A block is no scope of its own.
            {u"{ int q; }",
             R"(ROOT {int q}
  EXPRESSION_A
    OP_IDENTIFIER_C "q"
)",
             0},
        },
        Compile);

    // The declared variable starts as an int 0 with no text.
    std::u16string name;
    const QScriptNode root = CompileScriptText(u"double d;", name);
    // Has to end the test on failure, since the next line takes a reference to item 0.
    ASSERT_EQ(root.m_variables.GetCount(), 1);
    const QScriptVariable& variable = root.m_variables.m_items[0];
    EXPECT_EQ(variable.m_nKind, QSV_DOUBLE);
    EXPECT_EQ(variable.m_strName, u"d");
    EXPECT_TRUE(variable.m_strText.empty());
    EXPECT_EQ(variable.m_nValue, 0);
    EXPECT_EQ(variable.m_dValue, 0.0);
}

TEST_F(ScriptExpressionTest, DeclareWalksUpToAScope) {
    QScriptVariableList list;
    // The result is the number of entries after adding, or 0 when the name is already there: a
    // gives 1, b gives 2, a again gives 0, and A gives 3.
    EXPECT_EQ(DeclareVariable(list, QSV_INT, u"a"), 1);
    EXPECT_EQ(DeclareVariable(list, QSV_DOUBLE, u"b"), 2);
    EXPECT_EQ(DeclareVariable(list, QSV_DOUBLE, u"a"), 0);
    EXPECT_EQ(DeclareVariable(list, QSV_INT, u"A"), 3);  // names are case-sensitive
    // The refused second declaration asked for a double; the first entry must keep its own kind.
    EXPECT_EQ(list.m_items[0].m_nKind, QSV_INT);

    // A node with no parent is its own scope; otherwise the walk stops at
    // the first node with the scope bit, or at the root.
    QScriptNode loose;
    loose.m_nKind = EXPRESSION_A;
    DeclareInScope(loose, QSV_INT, u"x");
    EXPECT_TRUE(loose.m_variables.Has(u"x"));

    QScriptNode root;
    root.m_nKind = SCRIPT_ROOT;
    QScriptNode forNode;
    forNode.m_nKind = FOR_BLOCK_A;
    // Only parent pointers are set in these trees and the lists of children stay empty, because
    // the walk goes upwards.
    forNode.m_pParent = &root;
    QScriptNode call;
    // A node between the statement and the loop, with a kind the walk has to pass over instead of
    // stopping there.
    call.m_nKind = 0x810;
    call.m_pParent = &forNode;
    QScriptNode statement;
    statement.m_nKind = EXPRESSION_A;
    statement.m_pParent = &call;
    DeclareInScope(statement, QSV_INT, u"i");
    EXPECT_TRUE(forNode.m_variables.Has(u"i"));
    // The walk ends at the first scope it meets, so an outer scope gets no second copy.
    EXPECT_FALSE(root.m_variables.Has(u"i"));

    QScriptNode top;
    top.m_nKind = EXPRESSION_A;
    top.m_pParent = &root;
    DeclareInScope(top, QSV_INT, u"g");
    EXPECT_TRUE(root.m_variables.Has(u"g"));

    // With no scope above, the topmost node receives it.
    QScriptNode plain;
    plain.m_nKind = 0x1200;
    QScriptNode below;
    below.m_nKind = EXPRESSION_A;
    below.m_pParent = &plain;
    DeclareInScope(below, QSV_INT, u"t");
    EXPECT_TRUE(plain.m_variables.Has(u"t"));
}

TEST_F(ScriptExpressionTest, RegroupReadsOperatorWordsFromTheSource) {
    // A flat list made by hand: the passes take the operator words from
    // the text of each node's range.
    const std::u16string_view text = u"a+b*c=d";
    QScriptNode statement;
    statement.m_nKind = EXPRESSION_A;
    statement.m_nStart = 0;
    statement.m_nLength = 7;
    const uint32_t kinds[] = {OP_IDENTIFIER_C, OPERATOR_C, OP_IDENTIFIER_C, OPERATOR_C,
                              OP_IDENTIFIER_C, OPERATOR_C, OP_IDENTIFIER_C};
    // Every token is one character long, so the index serves as its start: node 3 covers "*" at
    // offset 3.
    for (int i = 0; i < 7; ++i) {
        QScriptNode& node = statement.m_children.emplace_back();
        node.m_nKind = kinds[i];
        node.m_nStart = i;
        node.m_nLength = 1;
    }
    // The seven nodes fold into one in three steps: "*" takes b and c, "+" takes a and that
    // product, and "=" takes the sum and d.
    EXPECT_TRUE(Regroup(statement, text, statement));
    // The second argument adds each node's start and length to the print. An operator keeps the
    // range of its own sign and does not grow over its operands: ASSIGN stays at 5 with length 1,
    // while the statement keeps 0 and 7.
    EXPECT_EQ(WideToUtf8(DumpScriptTree(statement, true)),
              R"(EXPRESSION_A @0+7
  ASSIGN @5+1
    ADD @1+1
      OP_IDENTIFIER_C @0+1
      MULTIPLY @3+1
        OP_IDENTIFIER_C @2+1
        OP_IDENTIFIER_C @4+1
    OP_IDENTIFIER_C @6+1
)");
}

}  // namespace
}  // namespace zelk
