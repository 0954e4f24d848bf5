/*
 * Keeps a browser page in step with a chosen CSS class and an editable sample text. SetObject has
 * to come before ShowModal, which reads the site's style and classes from that object. Both event
 * handlers store the new value in a member first and then call Preview, which builds the page from
 * these members.
 */
#include "forms/QSelectClassDialog.h"

#include "model/util/QTagMakerText.h"
#include "frame/CListpreviewie.h"
#include "frame/WxText.h"
#include "frame/controls/QTitleFrame.h"
#include "model/util/StringUtil.h"

#include <wx/choice.h>
#include <wx/textctrl.h>

namespace zelk {

namespace {

constexpr int kClientWidth = 480;
constexpr int kClientHeight = 400;
constexpr int kEdge = 4;
constexpr int kSampleHeight = 90;

}  // namespace

QSelectClassDialog::QSelectClassDialog(wxWindow* pParent)
    : QPreviewDialog(pParent, IDD, u"CSS クラス選択", wxSize(kClientWidth, kClientHeight)) {
    const int nWidth = kClientWidth - 2 * kEdge;
    new QTitleFrame(this, IDC_TITLE, ToWx(u"CSSクラス選択"), wxPoint(0, 0), wxSize(kClientWidth, 24));
    m_pClasses = new wxChoice(this, IDC_CLASSES, wxPoint(kEdge, 28), wxSize(nWidth, -1));
    CreateBrowser(IDC_BROWSER);
    // The layout is stacked from the bottom: the sample box ends one edge above the button strip,
    // and the browser fills what is left between y = 64 and one edge above the sample.
    const int nSampleTop = kClientHeight - kDialogButtonStrip - kSampleHeight - kEdge;
    GetBrowser()->SetSize(kEdge, 64, nWidth, nSampleTop - 64 - kEdge);
    m_pSample = new wxTextCtrl(this, IDC_SAMPLE, wxEmptyString, wxPoint(kEdge, nSampleTop),
                               wxSize(nWidth, kSampleHeight), wxTE_MULTILINE);
    m_pClasses->Bind(wxEVT_CHOICE, &QSelectClassDialog::OnClassChange, this);
    m_pSample->Bind(wxEVT_TEXT, &QSelectClassDialog::OnSampleChange, this);
}

int QSelectClassDialog::ShowModal() {
    OnInitDialog();
    return QPreviewDialog::ShowModal();
}

void QSelectClassDialog::OnInitDialog() {
    TakeSiteStyle(m_pObject);
    OfferClasses(m_pClasses, u"---", u"class.");
    // A choice from an earlier run is dropped, while the sample text is kept and replaced by the
    // default only when empty.
    m_strClassName.clear();
    if (m_strSampleText.empty()) m_strSampleText = kClassSampleText;
    // The control keeps its lines with "\n" alone.
    std::u16string shown = m_strSampleText;
    ReplaceAll(shown, u"\r\n", u"\n");
    // ChangeValue sends no wxEVT_TEXT, so filling the box does not run OnSampleChange.
    m_pSample->ChangeValue(ToWx(shown));
    Preview();
}

void QSelectClassDialog::OnClassChange(wxCommandEvent&) {
    m_strClassName = GetChosenClass();
    Preview();
}

void QSelectClassDialog::OnSampleChange(wxCommandEvent&) {
    m_strSampleText = FromWx(m_pSample->GetValue());
    // The member holds "\r\n" line ends, so "a\nb" from the control is stored as "a\r\nb", the
    // reverse of the step in OnInitDialog.
    ReplaceAll(m_strSampleText, u"\n", u"\r\n");
    Preview();
}

void QSelectClassDialog::Preview() {
    ShowPreview(BuildClassPreviewPage(GetSiteStyle().m_strStyleSheet, m_strSampleText, m_strClassName));
}

}  // namespace zelk
