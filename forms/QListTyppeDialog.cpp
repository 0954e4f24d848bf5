/*
 * Lets the user choose a list's marker and class and previews each choice. The constructor creates
 * one radio button for each entry of ListMarkers(), and m_markers and that table are matched by
 * index afterwards. OnInitDialog runs at every ShowModal: it takes the style and classes of the
 * object's site, enables the markers that fit the list kind and resets both results, so the kind
 * and the object are set before it. The two handlers each replace one result and then call
 * Preview, which builds the page from both.
 */
#include "forms/QListTyppeDialog.h"

#include "model/util/QTagMakerText.h"
#include "frame/CListpreviewie.h"
#include "frame/WxText.h"
#include "frame/controls/QTitleFrame.h"

#include <wx/choice.h>
#include <wx/radiobut.h>

namespace zelk {

namespace {

constexpr int kClientWidth = 580;
constexpr int kClientHeight = 340;
constexpr int kColumnWidth = 136;
constexpr int kRowHeight = 24;
constexpr int kTitleHeight = 22;
constexpr int kRightLeft = 2 * kColumnWidth + 12;
constexpr int kRightWidth = kClientWidth - kRightLeft - 4;

}  // namespace

QListTyppeDialog::QListTyppeDialog(wxWindow* pParent)
    : QPreviewDialog(pParent, IDD, u"リストタイプ設定", wxSize(kClientWidth, kClientHeight)) {
    // One group of radio buttons over both columns: made one after the
    // other, the first starting the group.
    int nRow[2] = {0, 0};
    // nRow counts each column's rows separately, so table entries of the two columns may be mixed.
    // The third marker of the style column lands at x = 8 + 140 = 148 and y = 30 + 2 * 24 = 78.
    for (const QListMarker& marker : ListMarkers()) {
        const int nColumn = marker.m_bStyleColumn ? 1 : 0;
        auto* pButton = new wxRadioButton(this, marker.m_nId, ToWx(marker.m_caption),
                                          wxPoint(8 + nColumn * (kColumnWidth + 4), 30 + nRow[nColumn] * kRowHeight),
                                          wxSize(kColumnWidth - 8, kRowHeight - 2), m_markers.empty() ? wxRB_GROUP : 0);
        ++nRow[nColumn];
        // The list kind is not known yet; OnInitDialog enables the buttons that fit it.
        pButton->Disable();
        pButton->Bind(wxEVT_RADIOBUTTON, &QListTyppeDialog::OnMarker, this);
        m_markers.push_back(pButton);
    }
    // No pointer to the title frames is kept: as child windows they are destroyed with the dialog.
    new QTitleFrame(this, IDC_HTML_TITLE, ToWx(u"HTML TAGで指定"), wxPoint(4, 4), wxSize(kColumnWidth, kTitleHeight));
    new QTitleFrame(this, IDC_STYLE_TITLE, ToWx(u"Style で指定"), wxPoint(8 + kColumnWidth, 4),
                    wxSize(kColumnWidth, kTitleHeight));
    new QTitleFrame(this, IDC_CLASS_TITLE, ToWx(u"CSS クラス"), wxPoint(kRightLeft, 4),
                    wxSize(kRightWidth, kTitleHeight));
    m_pClasses = new wxChoice(this, IDC_CLASSES, wxPoint(kRightLeft, 30), wxSize(kRightWidth, -1));
    new QTitleFrame(this, IDC_PREVIEW_TITLE, ToWx(u"プレビュー"), wxPoint(kRightLeft, 66),
                    wxSize(kRightWidth, kTitleHeight));
    CreateBrowser(IDC_BROWSER);
    // The browser starts at 90, and taking off 96 leaves 6 pixels free above the button strip.
    GetBrowser()->SetSize(kRightLeft, 90, kRightWidth, kClientHeight - kDialogButtonStrip - 96);
    m_pClasses->Bind(wxEVT_CHOICE, &QListTyppeDialog::OnClassChange, this);
}

wxRadioButton* QListTyppeDialog::GetMarkerButton(int nId) const {
    for (wxRadioButton* pButton : m_markers)
        if (pButton->GetId() == nId) return pButton;
    return nullptr;
}

int QListTyppeDialog::ShowModal() {
    OnInitDialog();
    return QPreviewDialog::ShowModal();
}

void QListTyppeDialog::OnInitDialog() {
    // This has to come before OfferClasses, which picks its entries from the style read here.
    TakeSiteStyle(m_pObject);
    OfferClasses(m_pClasses, u"---", ListClassPrefix(m_nListKind));
    // OfferClasses goes back to the "---" entry without a choice event, so the class of an earlier
    // showing is cleared by hand.
    m_strClassName.clear();

    const QListMarker* pDefault = DefaultListMarker(m_nListKind);
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const QListMarker& marker = ListMarkers()[i];
        m_markers[i]->Enable(IsListMarkerOffered(marker, m_nListKind));
        // The default is recognised by its address, so DefaultListMarker has to point into the
        // ListMarkers() table itself. SetValue sends no event either, which is why the attributes
        // are set below.
        if (&marker == pDefault) m_markers[i]->SetValue(true);
    }
    m_strAttributes = pDefault ? std::u16string(pDefault->m_attributes) : std::u16string();
    Preview();
}

void QListTyppeDialog::OnMarker(wxCommandEvent& event) {
    // An id that is not in the table leaves the previous attributes in force.
    if (const QListMarker* pMarker = FindListMarker(event.GetId())) m_strAttributes = pMarker->m_attributes;
    Preview();
}

void QListTyppeDialog::OnClassChange(wxCommandEvent&) {
    m_strClassName = GetChosenClass();
    Preview();
}

void QListTyppeDialog::Preview() {
    ShowPreview(BuildListPreviewPage(GetSiteStyle().m_strStyleSheet, m_nListKind, m_strAttributes, m_strClassName));
}

}  // namespace zelk
