/*
 * Lets the user pick a style image for a site or a button image for a menu, and shows the pick in
 * a browser. SetObject keeps only the object's id; later steps look up the object, its site and
 * the site's first template definition anew, so they hold no pointer to an object that may be
 * gone. RefreshLists leads through FillList to ChooseImage, the same step that a click in the list
 * takes. A site's choice is saved in the template's definition text, a menu's in the menu itself,
 * and Preview then writes a page file and sends the browser to it.
 */
#include "forms/QSelectCSSImageForm.h"

#include "engine/QTemplateCache.h"
#include "forms/QEditFormSupport.h"
#include "frame/CListpreviewie.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QCategory.h"
#include "model/QNodeKinds.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "model/util/FileUrl.h"
#include "model/util/HtmlText.h"
#include "model/util/QTextBuffer.h"
#include "model/util/StringUtil.h"
#include "model/util/QNotifier.h"
#include "model/util/Utf8File.h"

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace zelk {

namespace {

constexpr int kColumnWidth = 160;
constexpr int kRowHeight = 24;

// The star stands for the present number, whatever it is; SetStyleImageNumber puts the new one in
// its place.
constexpr char16_t kNumberPattern[] = u"#スタイルイメージ(*,";
constexpr char16_t kStyleSheetPlaceholder[] = u"CSS_FILENAME";
constexpr char16_t kTagPlaceholder[] = u"TAG";

// The template with each placeholder replaced in one pass from the left, so
// that a value is never searched for the other placeholder.
std::u16string FillPlaceholders(std::u16string_view page, std::u16string_view styleSheet, std::u16string_view tag) {
    const std::u16string_view names[] = {kStyleSheetPlaceholder, kTagPlaceholder};
    const std::u16string_view values[] = {styleSheet, tag};
    std::u16string out;
    std::size_t from = 0;
    for (;;) {
        // npos is the largest value, so a name that is found always beats it and one that is not
        // found never does. When neither is left, nWhich stays -1 and the loop ends.
        std::size_t best = std::u16string_view::npos;
        int nWhich = -1;
        for (int i = 0; i < 2; ++i) {
            const std::size_t at = page.find(names[i], from);
            if (at < best) {
                best = at;
                nWhich = i;
            }
        }
        if (nWhich < 0) break;
        out.append(page.substr(from, best - from));
        out.append(values[nWhich]);
        // The search goes on behind the placeholder in the template, not in the output. With
        // "CSS_FILENAME|TAG", the sheet "TAG.css" and the tag "x", the result is "TAG.css|x".
        from = best + names[nWhich].size();
    }
    out.append(page.substr(from));
    return out;
}

}  // namespace

// Changes only the number: for n = 2, a directive starting "#スタイルイメージ(0," then starts
// "#スタイルイメージ(2," and keeps the rest. Without a match it returns false and leaves out alone.
bool SetStyleImageNumber(std::u16string_view directive, int n, std::u16string& out) {
    QTextBuffer text{std::u16string(directive)};
    std::u16string matched;
    if (text.Find(0, matched, kNumberPattern) < 0) return false;
    text.ReplaceFirst(matched, 0, Format(u"#スタイルイメージ(%d,", n));
    out = std::move(text.m_strText);
    return true;
}

// Puts the name in for every star, and a tag without one comes back unchanged. The text before a
// star must be appended first, because AppendHtmlAtPlace is handed the output as it stands at the
// point of insertion.
std::u16string FillImageTag(std::u16string_view tag, std::u16string_view name) {
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t star = tag.find(u'*'); star != std::u16string_view::npos; star = tag.find(u'*', from)) {
        out.append(tag.substr(from, star - from));
        AppendHtmlAtPlace(out, name);
        from = star + 1;
    }
    out.append(tag.substr(from));
    return out;
}

QSelectCSSImageForm::QSelectCSSImageForm(wxWindow* pParent)
    : wxPanel(pParent, IDD, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER) {
    SetFont(GetControlFont());
    m_pCaption = new QTitleFrame(this, IDC_CAPTION, ToWx(u"画像の選択"));
    m_pKind = new wxChoice(this, IDC_KIND);
    m_pImages = new wxListCtrl(this, IDC_IMAGES, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_THEME);
    m_pPreview = new CListpreviewie(this, IDC_PREVIEW);
    m_pKind->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) { ChooseKind(event.GetSelection()); });
    m_pImages->Bind(wxEVT_LIST_ITEM_SELECTED, &QSelectCSSImageForm::OnImageSelected, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        LayoutControls();
    });
    LayoutControls();
}

QStyleImageForm* MakeSelectCSSImageForm(wxWindow* pPane) { return new QSelectCSSImageForm(pPane); }

// Any object that is neither a site nor a menu counts as none: the id becomes null and the lists
// are emptied. The drop-down list is enabled only for a site, since a menu has just one list of
// images.
bool QSelectCSSImageForm::SetObject(QNode* pObject) {
    const bool bTaken = pObject && (pObject->m_nKind == QK_SITE || pObject->m_nKind == QK_MENU);
    m_objectId = bTaken ? pObject->GetId() : QObjectId::Null();
    m_pKind->Enable(bTaken && pObject->m_nKind == QK_SITE);
    RefreshLists();
    return bTaken;
}

void QSelectCSSImageForm::ClearObject() {
    m_objectId = QObjectId::Null();
    RefreshLists();
}

// The kind is checked again on each lookup, so callers may treat whatever is not a site as a menu
// and cast it to QCategory.
QNode* QSelectCSSImageForm::CurrentObject() const {
    if (m_objectId == QObjectId::Null()) return nullptr;
    QNode* pObject = g_workspace.m_project.FindById(m_objectId, true);
    return pObject && (pObject->m_nKind == QK_SITE || pObject->m_nKind == QK_MENU) ? pObject : nullptr;
}

QSite* QSelectCSSImageForm::CurrentSite() const { return FindSiteAbove(CurrentObject()); }

QTemplateDefine* QSelectCSSImageForm::CurrentDefine() const {
    QSite* pSite = CurrentSite();
    return pSite ? pSite->m_templateCache.GetDefineAt(0) : nullptr;
}

bool QSelectCSSImageForm::RefreshLists() {
    // Both lists are cleared before the lookup, so a failed one leaves no entries of the former
    // object.
    m_pKind->Clear();
    m_pImages->ClearAll();
    QNode* pObject = CurrentObject();
    const QTemplateDefine* pDefine = CurrentDefine();
    if (!pObject || !pDefine) return false;

    if (pObject->m_nKind == QK_SITE) {
        for (int i = 0; i < pDefine->GetStyleImageCount(); ++i)
            m_pKind->Append(ToWx(pDefine->GetStyleImage(i)->m_strName));
        if (m_pKind->GetCount() == 0) return false;
        m_pKind->SetSelection(0);
        // Setting the selection from code sends no choice event, so the image list has to be
        // filled by a direct call.
        ChooseKind(0);
        return true;
    }
    auto* pMenu = static_cast<QCategory*>(pObject);
    const int nLevel = GetMenuDepth(pMenu);
    for (int i = 0; i < pDefine->GetMenuButtonStyleCount(); ++i) {
        const QMenuButtonStyle* pStyle = pDefine->GetMenuButtonStyle(i);
        // The first style made for the menu's depth is used; with none for that depth the list
        // stays empty and the result is false.
        if (pStyle && pStyle->m_nLevel == nLevel) {
            FillList(u"ボタンイメージ", pStyle->m_images, pMenu->m_nButtonStyle);
            return true;
        }
    }
    return false;
}

void QSelectCSSImageForm::FillList(std::u16string_view title, const std::vector<std::u16string>& names,
                                   int nSelected) {
    {
        wxWindowUpdateLocker lock(m_pImages);
        // Selecting an item from code raises the same event as a click. The flag makes
        // OnImageSelected ignore it, and the one call of ChooseImage is made after the filling.
        m_bFilling = true;
        m_pImages->ClearAll();
        // The column leaves a twentieth of the width free: 156 pixels give 156 * 19 / 20 = 148.
        m_pImages->InsertColumn(0, ToWx(title), wxLIST_FORMAT_LEFT, m_pImages->GetClientSize().x * 19 / 20);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const long nItem = m_pImages->InsertItem(static_cast<long>(i), ToWx(names[i]));
            // The item carries its index in the names, which OnImageSelected hands to ChooseImage.
            m_pImages->SetItemData(nItem, static_cast<long>(i));
        }
        // An index outside the names selects nothing and previews nothing.
        if (nSelected >= 0 && static_cast<std::size_t>(nSelected) < names.size())
            m_pImages->SetItemState(nSelected, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_bFilling = false;
    }
    // The image in use is previewed at once, as a choice of it would be.
    if (nSelected >= 0 && static_cast<std::size_t>(nSelected) < names.size()) ChooseImage(nSelected);
}

void QSelectCSSImageForm::ChooseKind(int nEntry) {
    QNode* pObject = CurrentObject();
    const QTemplateDefine* pDefine = CurrentDefine();
    if (!pObject || pObject->m_nKind != QK_SITE || !pDefine) return;
    if (const QStyleImage* pImage = pDefine->GetStyleImage(nEntry))
        FillList(u"イメージ", pImage->m_images, pImage->m_nSelected);
}

void QSelectCSSImageForm::OnImageSelected(wxListEvent& event) {
    if (m_bFilling) return;
    const long nItem = m_pImages->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (nItem >= 0) ChooseImage(static_cast<int>(m_pImages->GetItemData(nItem)));
    event.Skip();
}

void QSelectCSSImageForm::ChooseImage(int nIndex) {
    QNode* pObject = CurrentObject();
    QTemplateDefine* pDefine = CurrentDefine();
    if (!pObject || !pDefine || nIndex < 0) return;

    if (pObject->m_nKind == QK_SITE) {
        QStyleImage* pImage = pDefine->GetStyleImage(m_pKind->GetSelection());
        if (!pImage || static_cast<std::size_t>(nIndex) >= pImage->m_images.size()) return;
        std::u16string directive;
        // Choosing the number already in use skips the saving and only refreshes the preview,
        // which is also what happens when FillList shows the present image.
        if (nIndex != pImage->m_nSelected && SetStyleImageNumber(pImage->m_strDirective, nIndex, directive)) {
            // The replacement is tried on a copy, so the definition stays as it is when the
            // directive is not found in its text.
            QTextBuffer text{pDefine->m_strText};
            if (text.ReplaceFirst(pImage->m_strDirective, 0, directive) >= 0) {
                // The text, the directive and the number change together, and the old values are
                // kept for undoing. The stored directive must equal the one in the text, because
                // the next choice searches the text for it.
                std::u16string before = std::exchange(pDefine->m_strText, std::move(text.m_strText));
                std::u16string beforeDirective = std::exchange(pImage->m_strDirective, directive);
                const std::int32_t nBefore = std::exchange(pImage->m_nSelected, nIndex);
                // A result of 0 means the file was not written, and all three values go back.
                if (pDefine->SaveText() == 0) {
                    // The choice stays what the file holds.
                    pDefine->m_strText = std::move(before);
                    pImage->m_strDirective = std::move(beforeDirective);
                    pImage->m_nSelected = nBefore;
                    NotifyUser(u"テンプレートの定義ファイルに書き込めなかったため、画像の選択を保存できませんでした。\r\n" +
                                   pDefine->m_strPath,
                               QMB_OK | QMB_ICONWARNING);
                    // The list must show the old image again, and the flag keeps that selection
                    // from starting another save.
                    m_bFilling = true;
                    m_pImages->SetItemState(nBefore, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    m_bFilling = false;
                    // From here on the old index counts, so the preview shows the image that is
                    // still in use.
                    nIndex = nBefore;
                } else {
                    // The count follows the new text, in UTF-16 units, and is touched only after a
                    // successful save.
                    pDefine->m_nCharCount = static_cast<std::int32_t>(pDefine->m_strText.size());
                }
            }
        }
        // The preview fragment when the template gives one, else the tag.
        const std::u16string& tag = pImage->m_strPreviewText.empty() ? pImage->m_strTagText : pImage->m_strPreviewText;
        Preview(FillImageTag(tag, pImage->m_images[static_cast<std::size_t>(nIndex)]));
        return;
    }
    auto* pMenu = static_cast<QCategory*>(pObject);
    // The stored value is compared before and after, so merely showing a menu, which also comes
    // through here with its present style, does not mark the project as changed.
    const std::int32_t nBefore = pMenu->m_nButtonStyle;
    pMenu->SetButtonStyle(nIndex);
    // The style is the menu's own: the project has changed.
    if (pMenu->m_nButtonStyle != nBefore) pMenu->Stamp();
    std::u16string name;
    std::u16string tag;
    if (pMenu->GetButtonImageName(name) && pMenu->GetButtonTagTemplate(tag)) Preview(FillImageTag(tag, name));
}

void QSelectCSSImageForm::Preview(std::u16string_view tag) {
    if (!m_bPreviewTextRead) {
        // Set before the reading, so the template is read at most once per form, even when that
        // fails.
        m_bPreviewTextRead = true;
        // A missing template leaves the page empty.
        ReadUtf8File(CollapseBackslashes(g_workspace.GetRootFolder() + u"\\other\\preview\\styleimage_preview.html"),
                     m_strPreviewText);
    }
    QSite* pSite = CurrentSite();
    if (!pSite) return;
    const std::u16string workFolder = pSite->GetWorkFolder();
    if (workFolder.empty()) return;
    // The style sheet name is escaped for use inside an attribute; the tag is markup already and
    // goes in as it is.
    const std::u16string page =
        FillPlaceholders(m_strPreviewText, EscapeHtmlAttribute(pSite->GetStyleSheetName()), tag);
    m_strPreviewFile = CollapseBackslashes(workFolder + u"\\temporary\\preview.html");
    // The page has to be on disk before the browser is sent to its address.
    WriteUtf8FileIfChanged(m_strPreviewFile, page);
    m_pPreview->Navigate(PathToFileUrl(m_strPreviewFile));
}

void QSelectCSSImageForm::LayoutControls() {
    if (!m_pCaption) return;
    const wxSize client = GetClientSize();
    m_pCaption->SetSize(0, 0, kColumnWidth, kRowHeight);
    // The drop-down list takes the height its text needs here.
    const int nKindHeight = std::max(kRowHeight, m_pKind->GetBestSize().y);
    m_pKind->SetSize(0, kRowHeight, kColumnWidth, nKindHeight);
    // The list starts below the caption and the drop-down list: with a best height of 28 that is
    // 24 + 28 = 52, and a client height of 300 leaves it 248. In a lower window the height stops
    // at 0.
    const int nListTop = kRowHeight + nKindHeight;
    m_pImages->SetSize(0, nListTop, kColumnWidth, std::max(client.y - nListTop, 0));
    m_pPreview->SetSize(kColumnWidth, 0, std::max(client.x - kColumnWidth, 0), client.y);
}

}  // namespace zelk
