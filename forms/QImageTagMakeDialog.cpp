/*
 * Connects the controls of the image tag dialog to BuildImageTags. A change of the file selection,
 * the type, a number, a list or the ALT text leads to BuildTags, which reads the controls afresh
 * and replaces m_made and the shown output. Two choices live outside the controls: m_nDisplayType,
 * and m_nLastEdited, which decides whether the percentage or the width and height set the size.
 * CreateControls makes the controls before it calls SetDisplayType, which relabels and enables
 * them and then builds.
 */
#include "forms/QImageTagMakeDialog.h"

#include "forms/QImageTagText.h"
#include "frame/WxText.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

namespace zelk {

namespace {

constexpr std::u16string_view kCaption = u" 画像タグ作成 ダイアログ";
constexpr int kRowHeight = 28;
constexpr int kTitleHeight = 20;
constexpr int kOutputHeight = 60;
// The type row, the value row, the alternative text, the output and the
// buttons.
constexpr int kBottomHeight = kRowHeight + kTitleHeight + kRowHeight + kRowHeight + kOutputHeight + kDialogButtonStrip;
constexpr int kCaptionWidth = 90;
constexpr int kTypeTitleWidth = 60;

// Entry i belongs to display type i + 1, here and in kTypeCaptions, m_typeButtons and kTypeLooks;
// the ids are not in ascending order, so the type cannot be computed from them.
constexpr int kTypeIds[4] = {QImageTagMakeDialog::IDC_TYPE_AS_IS, QImageTagMakeDialog::IDC_TYPE_SIZED,
                             QImageTagMakeDialog::IDC_TYPE_SIZED_LINK, QImageTagMakeDialog::IDC_TYPE_THUMBNAIL};
constexpr std::u16string_view kTypeCaptions[4] = {u"そのまま表示", u"大きさを指定して表示",
                                                  u"大きさを指定して表示＆リンク", u"サムネイルを表示＆リンク"};

// What a display type does to the width, height, percentage and target
// titles and their controls.
struct TypeLook {
    std::u16string_view captions[3];
    int styles[4];
    bool enabled[4];
};
// A control is enabled where its value matters: type 2 makes no link and needs no target, type 4
// fits into width and height and needs no percentage.
constexpr TypeLook kTypeLooks[4] = {
    {{u"幅 pixel", u"高 pixel", u"縮小拡大％"}, {1, 1, 1, 0}, {false, false, false, false}},
    {{u"幅 pixel", u"高 pixel", u"縮小拡大％"}, {0, 0, 0, 1}, {true, true, true, false}},
    {{u"幅で指定", u"高で指定", u"％で指定"}, {0, 0, 0, 0}, {true, true, true, true}},
    {{u"幅 MAX", u"高 MAX", u"縮小拡大％"}, {0, 0, 1, 0}, {true, true, false, true}},
};

// Works on its own copy, so m_made.text, which GetResult hands out, keeps any "\r" it has.
std::u16string ShownText(std::u16string text) {
    std::erase(text, u'\r');
    return text;
}

}  // namespace

QImageTagMakeDialog::QImageTagMakeDialog(wxWindow* pParent)
    : QFolderPickDialog(pParent, IDD, kCaption, IDC_FOLDER_TITLE, u"ユーザー画像フォルダー") {
    Bind(wxEVT_BUTTON, &QImageTagMakeDialog::OnOK, this, wxID_OK);
}

void QImageTagMakeDialog::CreateControls() {
    m_pTypeTitle = new QTitleFrame(this, IDC_TYPE_TITLE, ToWx(u"タイプ"));
    for (int i = 0; i < 4; ++i) {
        m_typeButtons[static_cast<std::size_t>(i)] = new wxCheckBox(this, kTypeIds[i], ToWx(kTypeCaptions[i]));
        m_typeButtons[static_cast<std::size_t>(i)]->Bind(wxEVT_CHECKBOX, &QImageTagMakeDialog::OnTypeButton, this);
    }
    constexpr int kTitleIds[5] = {IDC_WIDTH_TITLE, IDC_HEIGHT_TITLE, IDC_PERCENT_TITLE, IDC_TARGET_TITLE,
                                  IDC_ALIGN_TITLE};
    for (int i = 0; i < 5; ++i) m_valueTitles[static_cast<std::size_t>(i)] = new QTitleFrame(this, kTitleIds[i], "");
    m_valueTitles[3]->SetLabel(ToWx(u"表示対象"));
    m_valueTitles[4]->SetLabel(ToWx(u"回り込み"));
    const wxTextValidator digits(wxFILTER_DIGITS);
    m_pWidth = new wxTextCtrl(this, IDC_WIDTH, "", wxDefaultPosition, wxDefaultSize, 0, digits);
    m_pHeight = new wxTextCtrl(this, IDC_HEIGHT, "", wxDefaultPosition, wxDefaultSize, 0, digits);
    m_pPercent = new wxTextCtrl(this, IDC_PERCENT, "", wxDefaultPosition, wxDefaultSize, 0, digits);
    for (wxTextCtrl* pEdit : {m_pWidth, m_pHeight, m_pPercent})
        pEdit->Bind(wxEVT_TEXT, &QImageTagMakeDialog::OnValueEdit, this);
    m_pTarget = new wxChoice(this, IDC_TARGET_LIST);
    // Appended in table order, so a selected index is also the index into QIMAGE_TARGETS, as below
    // into QIMAGE_ALIGNS. Nothing is preselected; GetSelection then gives -1 and MakeImageTag
    // leaves the attribute out.
    for (std::u16string_view target : QIMAGE_TARGETS) m_pTarget->Append(ToWx(target));
    m_pAlign = new wxChoice(this, IDC_ALIGN_LIST);
    for (std::u16string_view align : QIMAGE_ALIGNS) m_pAlign->Append(ToWx(align));
    for (wxChoice* pList : {m_pTarget, m_pAlign}) pList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { BuildTags(); });
    m_pAltTitle = new QTitleFrame(this, IDC_ALT_TITLE, ToWx(u"説明 ALT"));
    m_pAlt = new wxTextCtrl(this, IDC_ALT, "");
    m_pAlt->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { BuildTags(); });
    m_pOutputTitle = new QTitleFrame(this, IDC_OUTPUT_TITLE, ToWx(u"出力 TAG"));
    m_pOutput = new wxTextCtrl(this, IDC_OUTPUT, "", wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    m_buttons.Create(this);
    m_buttons.pOK->SetLabel(ToWx(u"挿入"));

    // Needs all the controls above. The ChangeValue calls after it send no wxEVT_TEXT, so the
    // defaults do not count as edits and m_nLastEdited stays QIMAGE_EDITED_NONE.
    SetDisplayType(QIMAGE_TAG_THUMBNAIL_LINK);
    m_pWidth->ChangeValue("160");
    m_pHeight->ChangeValue("160");
    m_pPercent->ChangeValue("30");
}

wxCheckBox* QImageTagMakeDialog::GetTypeButton(int nType) const {
    if (nType < 1 || nType > 4) return nullptr;
    return m_typeButtons[static_cast<std::size_t>(nType - 1)];
}

// Makes the four check boxes act as one radio group: all are written, so a click on the checked
// box leaves it checked, and SetValue raises no event that would lead back here. A type outside 1
// to 4, or a call before the width box exists, changes nothing.
void QImageTagMakeDialog::SetDisplayType(int nType) {
    if (nType < 1 || nType > 4 || !m_pWidth) return;
    for (int i = 0; i < 4; ++i) m_typeButtons[static_cast<std::size_t>(i)]->SetValue(i + 1 == nType);
    m_nDisplayType = nType;
    const TypeLook& look = kTypeLooks[nType - 1];
    wxWindow* controls[4] = {m_pWidth, m_pHeight, m_pPercent, m_pTarget};
    for (int i = 0; i < 4; ++i) {
        QTitleFrame* pTitle = m_valueTitles[static_cast<std::size_t>(i)];
        if (i < 3) pTitle->SetLabel(ToWx(look.captions[i]));
        pTitle->SetFrameStyle(look.styles[i]);
        pTitle->Enable(look.enabled[i]);
        controls[i]->Enable(look.enabled[i]);
    }
    // A new type starts from width and height again: with 50 typed as the percentage under type 2,
    // a switch to type 3 ignores it until the percentage is edited once more.
    m_nLastEdited = QIMAGE_EDITED_NONE;
    BuildTags();
}

void QImageTagMakeDialog::BuildTags() {
    // Cleared before the early returns, so that with no file selected GetResult does not keep the
    // tags of the previous selection.
    m_made = {};
    if (!m_pOutput) return;
    m_pOutput->ChangeValue("");
    const std::vector<std::u16string> paths = SelectedPaths();
    if (paths.empty()) return;
    QImageTagOptions options;
    options.nDisplayType = m_nDisplayType;
    options.nLastEdited = m_nLastEdited;
    // An empty box reads as 0, which drops the attribute: in type 2, typing width 200 beside an
    // empty height gives only width="200".
    options.nWidth = ReadDigitsValue(FromWx(m_pWidth->GetValue()));
    options.nHeight = ReadDigitsValue(FromWx(m_pHeight->GetValue()));
    options.nPercent = ReadDigitsValue(FromWx(m_pPercent->GetValue()));
    options.nTarget = m_pTarget->GetSelection();
    options.nAlign = m_pAlign->GetSelection();
    options.strAlt = FromWx(m_pAlt->GetValue());
    m_made = BuildImageTags(ViewRootFolder(), paths, options);
    m_pOutput->ChangeValue(ToWx(ShownText(m_made.text)));
}

void QImageTagMakeDialog::PlaceControls(const wxRect& area) {
    const int bottom = area.GetBottom() + 1;
    // The rows below take a fixed height at the bottom and the folder panel gets what is left
    // above. In an area shorter than kBottomHeight the rows start at its top and the panel gets
    // height 0.
    int y = std::max(bottom - kBottomHeight, area.y);
    PlaceFolderPanel(wxRect(area.x, area.y, area.width, std::max(y - area.y, 0)));

    // The type row: its title, then the four buttons, each as wide as its
    // caption needs.
    m_pTypeTitle->SetSize(area.x, y, kTypeTitleWidth, kRowHeight);
    int x = area.x + kTypeTitleWidth + 8;
    for (wxCheckBox* pButton : m_typeButtons) {
        const int width = pButton->GetBestSize().x + 12;
        pButton->SetSize(x, y, width, kRowHeight);
        x += width;
    }
    y += kRowHeight;

    // The value row: each title over its control, a tenth of the width.
    const int cell = area.width / 10;
    wxWindow* controls[5] = {m_pWidth, m_pHeight, m_pPercent, m_pTarget, m_pAlign};
    for (int i = 0; i < 5; ++i) {
        m_valueTitles[static_cast<std::size_t>(i)]->SetSize(area.x + i * cell, y, cell, kTitleHeight);
        controls[i]->SetSize(area.x + i * cell, y + kTitleHeight, cell, kRowHeight);
    }
    y += kTitleHeight + kRowHeight;

    m_pAltTitle->SetSize(area.x, y, kCaptionWidth, kRowHeight);
    m_pAlt->SetSize(area.x + kCaptionWidth, y, area.width - kCaptionWidth, kRowHeight);
    y += kRowHeight;

    // The rows began no higher than bottom - kBottomHeight, so at most kOutputHeight remains here;
    // the limit keeps the box at 60 when less does.
    const int outputHeight = std::max(bottom - kDialogButtonStrip - y, kOutputHeight);
    m_pOutputTitle->SetSize(area.x, y, kCaptionWidth, outputHeight);
    m_pOutput->SetSize(area.x + kCaptionWidth, y, area.width - kCaptionWidth, outputHeight);
    m_buttons.Place(wxSize(area.GetRight() + 1, bottom));
}

void QImageTagMakeDialog::OnTypeButton(wxCommandEvent& event) {
    for (int i = 0; i < 4; ++i)
        if (kTypeIds[i] == event.GetId()) SetDisplayType(i + 1);
}

// Reached by typing, not by ChangeValue. Width and height have the same effect in MakeImageTag,
// which only asks whether the percentage came last.
void QImageTagMakeDialog::OnValueEdit(wxCommandEvent& event) {
    if (event.GetId() == IDC_WIDTH) m_nLastEdited = QIMAGE_EDITED_WIDTH;
    if (event.GetId() == IDC_HEIGHT) m_nLastEdited = QIMAGE_EDITED_HEIGHT;
    if (event.GetId() == IDC_PERCENT) m_nLastEdited = QIMAGE_EDITED_PERCENT;
    BuildTags();
}

// Ends with wxID_OK even when no file is selected; the opener then gets an empty result.
void QImageTagMakeDialog::OnOK(wxCommandEvent&) {
    BuildTags();
    EndModal(wxID_OK);
}

}  // namespace zelk
