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
// Scripts come from template files, so their work is bounded, and in work
// done rather than in time, so that where a script stops never depends on
// the machine: every node run, every look-up the callback answers and
// every text a look-up brings in counts against QSCRIPT_MAX_WORK, and what
// the scripts append (output, environment entries, registered anchors)
// against QSCRIPT_MAX_APPENDED_BYTES. A QScriptWorkGuard puts every run
// while it is open (one page build) under one such budget; a run with no
// guard open has a budget of its own. Nodes nested deeper than
// QSCRIPT_MAX_DEPTH are not run. Only the user-interface thread runs
// scripts; nothing here is locked.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The work budget of one page build (or of one run outside a guard), in
// units of about one node's run: a look-up handed to the callback counts
// QSCRIPT_CALLBACK_WORK more, a text that a look-up answers one more per
// QSCRIPT_TEXT_UNITS_PER_WORK code units. A runaway loop spends it in 2 to
// 5 seconds on a current desktop machine, whether it counts, reads product
// fields or compares long texts; a product list of 300,000 products with a
// few statements each needs a tenth of it.
constexpr int64_t QSCRIPT_MAX_WORK = 150000000;
constexpr int64_t QSCRIPT_CALLBACK_WORK = 10;
constexpr int64_t QSCRIPT_TEXT_UNITS_PER_WORK = 8;
// What the scripts of one page build may append, in bytes as the page file
// holds them (UTF-8): 64 MiB.
constexpr int64_t QSCRIPT_MAX_APPENDED_BYTES = int64_t{64} << 20;
// What an appended environment entry or registered anchor costs besides
// its text.
constexpr int64_t QSCRIPT_ENTRY_BYTES = 64;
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

    // True when the last run from the top stopped at its budget, or did
    // not run because the budget of its guard was spent.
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

// What one budget has spent.
struct QScriptWork {
    int64_t m_nWork = 0;
    int64_t m_nAppendedBytes = 0;
    bool m_bSpent = false;
};

// One budget of script work (QSCRIPT_MAX_WORK, QSCRIPT_MAX_APPENDED_BYTES)
// for every run from the top while the guard is open: a page build opens
// one, so its menu block scripts, its content scripts and all their page
// runs share it. When it is spent, the run in progress stops and nothing
// more runs until the guard closes.
//
// Guards nest: each has its own budget, and the innermost one counts.
// What stopped is told to the user once, when the outermost guard closes:
// "スクリプトの繰り返しが上限を超えたため中止しました。" with the file name
// of every script that was stopped, each once, as nameOf gives it for the
// script's tree (the root node that Execute was called on). A run with no
// guard open that is stopped is told at once, without a name.
class QScriptWorkGuard {
public:
    using ScriptNameOf = std::function<std::u16string(const QScriptNode& root)>;

    explicit QScriptWorkGuard(ScriptNameOf nameOf = {});
    ~QScriptWorkGuard();
    QScriptWorkGuard(const QScriptWorkGuard&) = delete;
    QScriptWorkGuard& operator=(const QScriptWorkGuard&) = delete;

    // What the runs under this guard have spent so far.
    const QScriptWork& GetWork() const { return m_work; }
    // True once the budget is spent.
    bool WasStopped() const { return m_work.m_bSpent; }

    // For the interpreter's runs under this guard: the budget they count
    // against, and the stop of the script whose tree is root, to be told
    // when the outermost guard closes.
    QScriptWork& Budget() { return m_work; }
    void NoteStopped(const QScriptNode& root);

private:
    QScriptWorkGuard* m_pOuter;
    ScriptNameOf m_nameOf;
    QScriptWork m_work;
    // Kept by the outermost guard.
    std::vector<std::u16string> m_stoppedScripts;
};

}  // namespace zelk
