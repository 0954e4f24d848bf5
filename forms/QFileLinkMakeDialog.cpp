/*
 * Turns the files picked in a folder panel into link text and shows it in a read-only field. A
 * change of selection runs BuildLinks, which replaces the kept result, so the getters match the
 * selection last built.
 */
#include "forms/QFileLinkMakeDialog.h"

#include "frame/WxText.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/button.h>
#include <wx/textctrl.h>

namespace zelk {

namespace {

constexpr std::u16string_view kCaption = u" ユーザー ファイル 選択 ダイアログ";
constexpr int kTitleHeight = 20;
constexpr int kOutputHeight = 72;

}  // namespace

QFileLinkMakeDialog::QFileLinkMakeDialog(wxWindow* pParent)
    : QFolderPickDialog(pParent, IDD, kCaption, IDC_FOLDER_TITLE, u"ユーザー ファイル フォルダー") {}

void QFileLinkMakeDialog::CreateControls() {
    m_pOutputTitle = new QTitleFrame(this, IDC_OUTPUT_TITLE, ToWx(u"リンク文字列"));
    m_pOutput = new wxTextCtrl(this, IDC_OUTPUT, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    m_buttons.Create(this);
    m_buttons.pOK->SetLabel(ToWx(u"挿入"));
}

void QFileLinkMakeDialog::BuildLinks() {
    // Cleared before the early returns, so an empty selection leaves no old links behind.
    m_made = {};
    if (!m_pOutput) return;
    m_pOutput->ChangeValue("");
    const std::vector<std::u16string> paths = SelectedPaths();
    if (paths.empty()) return;
    m_made = BuildFileLinks(ViewRootFolder(), paths);
    std::u16string shown = m_made.text;
    // Only the shown copy loses its carriage returns; GetResult still returns the text as built.
    std::erase(shown, u'\r');
    m_pOutput->ChangeValue(ToWx(shown));
}

void QFileLinkMakeDialog::PlaceControls(const wxRect& area) {
    // GetBottom is the last row inside the rectangle, hence the 1.
    const int bottom = area.GetBottom() + 1;
    // An area 300 high from y 0 gives 300 - 30 - 20 - 72 = 178. In a very low area the limit keeps
    // the folder panel's height at 0, not negative.
    const int stripTop = std::max(bottom - kDialogButtonStrip - kTitleHeight - kOutputHeight, area.y);
    PlaceFolderPanel(wxRect(area.x, area.y, area.width, stripTop - area.y));
    m_pOutputTitle->SetSize(area.x, stripTop, area.width, kTitleHeight);
    m_pOutput->SetSize(area.x, stripTop + kTitleHeight, area.width, kOutputHeight);
    m_buttons.Place(wxSize(area.GetRight() + 1, bottom));
}

}  // namespace zelk
