#pragma once
// The interpreter of compiled template scripts. QScriptNode::Execute walks a
// compiled tree; the functions here are the parts of that walk that callers
// and neighbouring code need on their own: name lookup, assignment, the
// table of values that save_value and load_value share during one page
// build, and the resets a page build does at its start.
//
// A name lives in one of three places: the variables a scope of the tree
// declares (script names: ASCII only, no ".", not "hx"), or, for every other
// name (environment names), the caller's callback and then the caller's
// environment list.
//
// Scripts come from template files, so a run is bounded: loops stop after
// QSCRIPT_MAX_LOOP_PASSES passes in total per run from the top, and nodes
// nested deeper than QSCRIPT_MAX_DEPTH are not run. Only the user-interface
// thread runs scripts; nothing here is guarded.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/QScriptNode.h"
#include "engine/QScriptVariableList.h"

namespace zelk {

// Codes of the built-in calls (the kind of a call node). The callback
// receives the codes of those that need the model.
constexpr uint32_t QSCRIPT_CALL_OTHER = 0x800;  // a name outside the table
constexpr uint32_t QSCRIPT_CALL_DESCRIPTION = 0x801;
constexpr uint32_t QSCRIPT_CALL_NAME = 0x802;
constexpr uint32_t QSCRIPT_CALL_PUT = 0x810;
constexpr uint32_t QSCRIPT_CALL_PUT_RC = 0x811;
constexpr uint32_t QSCRIPT_CALL_REPLACE = 0x815;
constexpr uint32_t QSCRIPT_CALL_TIDY_REPLACE = 0x816;  // "_replace"
constexpr uint32_t QSCRIPT_CALL_DATASET = 0x820;
constexpr uint32_t QSCRIPT_CALL_NEXTPAGE = 0x821;
constexpr uint32_t QSCRIPT_CALL_REGISTER_ID = 0x830;
constexpr uint32_t QSCRIPT_CALL_ADDRESS_ID = 0x831;
constexpr uint32_t QSCRIPT_CALL_USING_RECORD = 0x832;
constexpr uint32_t QSCRIPT_CALL_CLEAR_USING_RECORD = 0x833;
constexpr uint32_t QSCRIPT_CALL_SAVE_VALUE = 0x840;
constexpr uint32_t QSCRIPT_CALL_LOAD_VALUE = 0x841;

// Results of a lookup and of the callback.
constexpr int QSCRIPT_NOT_FOUND = 0;
constexpr int QSCRIPT_INT = 1;
constexpr int QSCRIPT_TEXT = 0x100;

// Bounds of one run from the top.
constexpr int64_t QSCRIPT_MAX_LOOP_PASSES = 1000000;
constexpr int QSCRIPT_MAX_DEPTH = 1000;

// The messages the interpreter shows (through NotifyUser).
inline constexpr std::u16string_view QSCRIPT_MSG_OPERATOR = u"判定されていない Operator が報告されました。";
inline constexpr std::u16string_view QSCRIPT_MSG_LOOP_LIMIT =
    u"スクリプトの繰り返しが上限を超えたため中止しました。";

class QScriptInterpreter {
public:
    // True for a script name: every character below U+0080, no ".", and not
    // "hx". Every other name is an environment name.
    static bool IsScriptName(std::u16string_view name);

    // Looks a name up from the node (an identifier or a call node; any other
    // node answers QSCRIPT_NOT_FOUND): a quoted literal gives its inner text;
    // an environment name, its indexes expanded, goes to the callback and
    // then to the environment list; a script name to the nearest scope that
    // declares it. Returns QSCRIPT_INT (intOut written), QSCRIPT_TEXT
    // (textOut written) or QSCRIPT_NOT_FOUND. Either may be empty/null.
    static int GetValue(const QScriptCallback& callback, QScriptNode* node,
                        QScriptVariableList* environment, std::u16string_view name, int32_t& intOut,
                        std::u16string& textOut);

    // For a script name: false, name unchanged. For an environment name:
    // every bracketed index that a quoted literal or a script variable in
    // scope answers is replaced by its value ("データセット[i].商品名" becomes
    // "データセット[3].商品名"); returns true.
    static bool ExpandIndexes(QScriptNode* node, std::u16string& name);

    // The nearest scope node, from the node upwards through the run's parent
    // chain, whose declared variables hold the name; nullptr when none.
    static QScriptNode* FindScope(QScriptNode* node, std::u16string_view name);

    // Assigns an int to the variable an identifier node names: a declared
    // variable in scope, else an existing entry of the environment list
    // (the node's own text is left as compiled). True when one was set.
    static bool SetIntVariable(QScriptVariableList* environment, QScriptNode* node, int32_t value);

    // The program-wide table of save_value and load_value (int entries).
    static QScriptVariableList& SavedValues();
    static void ClearSavedValues();

    // Lets each of the interpreter's messages (the unresolved operator, the
    // loop limit) be shown once more; until then each is shown only once.
    static void ResetReportedMessages();

    // True when the last run from the top stopped at the loop bound.
    static bool WasLastRunStopped();

    // What a page build does at its start: empties the saved-value table and
    // resets the reported messages, so each message appears at most once
    // per page build, and starts the next page build serial.
    static void BeginPageBuild();

    // ---- What a page build reads from earlier builds ----
    // The trees stay cached from page to page, and so do their declared
    // variables and the values that a failed look-up leaves in a node. A
    // run that reads such a value before writing it in the same page build
    // makes the page depend on the builds before it. How many such reads
    // the runs made since BeginPageBuild:
    static int GetEarlierStateReads();
    // Counts the reads of a run whose output is reused instead of run.
    static void NoteEarlierStateReads(int nReads);
};

}  // namespace zelk
