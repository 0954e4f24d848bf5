#pragma once
// What the HTML content editor does to its text, apart from the window: the
// tag and escape operations on a text and its selection, the key chords and
// tag commands with what each one inserts, where a data content's products
// lie on its pages, whether a keystroke may update the shown page in place,
// and the names and descriptions of the blog templates.
//
// Texts here are in the text control's form: a line break is one "\n"
// (the model keeps "\r\n"; ToControlText and ToModelText convert). A
// position counts UTF-16 units of that text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelk {

// A text with its selection (start <= end; start == end is the caret).
struct QTextState {
    std::u16string text;
    int nStart = 0;
    int nEnd = 0;
};

// One change of a text: the units [nFrom, nTo) become the replacement, then
// [nSelStart, nSelEnd) is selected. An edit with bChanges false leaves the
// text (and the selection) as it was.
struct QTextEdit {
    bool bChanges = false;
    int nFrom = 0;
    int nTo = 0;
    std::u16string replacement;
    int nSelStart = 0;
    int nSelEnd = 0;
};

// "\r\n" (and a lone "\r") become "\n", and back to "\r\n".
std::u16string ToControlText(std::u16string_view text);
std::u16string ToModelText(std::u16string_view text);

// Carries the edit out on the state (a test's and the form's check).
void ApplyTextEdit(QTextState& state, const QTextEdit& edit);

// The text goes in right after the selection, which stays selected; the
// caret then stands after the inserted text (at least position 1).
QTextEdit InsertTextEdit(const QTextState& state, std::u16string_view text);
// The selection between the two tags, the caret after the closing one; an
// empty selection gets the empty pair.
QTextEdit WrapSelectionEdit(const QTextState& state, std::u16string_view open, std::u16string_view close);
// Each line of the selection becomes one item between the item tags, the
// whole between open and close with a line break after open and after each
// item; an empty last line (a selection ending in a break) yields no item.
// An empty selection gets open, the empty item and close.
QTextEdit InsertListEdit(const QTextState& state, std::u16string_view open, std::u16string_view itemOpen,
                         std::u16string_view itemClose, std::u16string_view close);
// Every occurrence of from in the selection becomes to; the new text stays
// selected. Nothing without a selection.
QTextEdit ReplaceInSelectionEdit(const QTextState& state, std::u16string_view from, std::u16string_view to);
// All six conversions, "&" first so that nothing made here is converted
// again: & < > space " and the backslash.
QTextEdit EscapeAllEdit(const QTextState& state);
// One replacement after another on the same selected range.
QTextEdit ChainReplacements(const QTextState& state, std::span<const std::pair<std::u16string_view, std::u16string_view>> steps);

// ---- Key chords ----------------------------------------------------------
// The keys of the chords, as the form names them.
enum class QChordKey { Enter, C, P, Space, Two, Six, B, D, S, Comma, Period, Yen };

// What a key command or a plain tag command does.
struct QTextCommand {
    enum Kind { None, Insert, Wrap } kind = None;
    std::u16string_view first;   // the text, or the opening tag
    std::u16string_view second;  // the closing tag
};

// The command of Ctrl (with or without Shift) and the key; None when the
// chord means nothing.
QTextCommand FindKeyChord(bool bShift, QChordKey key);
QTextEdit RunTextCommand(const QTextState& state, const QTextCommand& command);

// ---- Tag commands --------------------------------------------------------
inline constexpr int kTagGroupCount = 10;
inline constexpr int kTagCommandCount = 34;

struct QTagCommandInfo {
    int nRow;            // row of the command bitmap
    int nGroup;          // 0 to 9
    int nIndex;          // place within the group, from 0
    std::u16string_view description;  // the tool tip
};

// Every command, by group and then by index.
std::span<const QTagCommandInfo> GetTagCommands();
// The commands of one group, in popup order; empty outside 0 to 9.
std::vector<QTagCommandInfo> GetGroupCommands(int nGroup);

// What a tag command that needs no dialog does (groups 1 to 4 and 9); None
// for the commands that open a maker, and for unknown ones.
QTextCommand FindPlainTagCommand(int nGroup, int nIndex);
// True for the escape conversions of group 9, which work on the selection.
bool IsEscapeCommand(int nGroup, int nIndex);
QTextEdit RunEscapeCommand(const QTextState& state, int nIndex);

// The tool bar buttons' tool tips, by index 0 to 5; empty for another.
std::u16string_view ToolBarTip(int nIndex);

// ---- Placement of a data content's products ------------------------------
// The pairs {page number, result position} the page build gives, in order.
using QPlacementList = std::vector<std::pair<std::int32_t, std::int32_t>>;

// 1 + the highest page number of the list (0 for an empty list).
int CountPlacedPages(const QPlacementList& placements);
// The result position of product nProduct on page nPage (entry nPage x
// nPerPage + nProduct), -1 when there is no such entry.
int PlacedPosition(const QPlacementList& placements, int nPerPage, int nPage, int nProduct);

// The editor's choices of page, product and field, reset to 0 together when
// any of them lies beyond what the content holds.
struct QEditorChoice {
    int nPage = 0;
    int nProduct = 0;
    int nField = 0;
};
QEditorChoice ValidateEditorChoice(QEditorChoice choice, int nPages, int nPerPage, int nProductCount,
                                   int nFieldCount);

// The user fields a data content edits: the field choice's entries and the
// database fields behind them.
inline constexpr int kUserFieldCount = 4;
std::u16string_view UserFieldLabel(int nIndex);
std::u16string_view UserFieldName(int nIndex);

// ---- Preview -------------------------------------------------------------
// True when the page set is the one of the last full build, entry for entry,
// so a keystroke only changes the edited element in the shown page.
bool CanUpdateInPlace(const std::vector<std::u16string>& lastBuild, const std::vector<std::u16string>& current);
// The file of page n of a paged list: ".html" of the file made
// "_%04d.html" for n > 0; the file itself for n <= 0.
std::u16string PagedFileName(std::u16string_view file, int nPage);
// What goes into the shown page's target element on a keystroke: the
// anchor the page scrolls to, then the text.
std::u16string InPlacePreviewHtml(std::u16string_view text);
// The anchor of the edited part (the element id the preview scrolls to).
inline constexpr std::u16string_view kTargetElementId = u"target";

// ---- Blog templates ------------------------------------------------------
// The part of the path after its last "\" (or "/").
std::u16string BlogTemplateName(std::u16string_view path);
// The text between the first "description(" and the first ");" after it;
// empty when either is missing.
std::u16string BlogTemplateDescription(std::u16string_view text);

}  // namespace zelk
