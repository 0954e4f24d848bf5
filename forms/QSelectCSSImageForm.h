#pragma once
// QSelectCSSImageForm is the content pane's form for a site or a menu: it
// offers the alternative images of the site template's "define.txt". For a
// site, each "スタイルイメージ" kind lists its images and a choice is written
// into the directive's first number in "define.txt"; for a menu, the
// "スタイルメニューボタン" entry of the menu's level lists its buttons and a
// choice becomes the menu's button style. Every choice is previewed: the
// image's tag inside the preview template ("styleimage_preview.html" of the
// root's other\preview folder), written beside the site's preview pages
// and shown in the form's browser.
//
// The form keeps the object's identifier, not the object: it is looked up
// in the project whenever it is used, so an object deleted meanwhile is
// simply gone.

#include "frame/QPaneForms.h"
#include "model/QObjectId.h"

#include <wx/panel.h>

#include <string>
#include <string_view>
#include <vector>

class wxChoice;
class wxListCtrl;
class wxListEvent;

namespace zelk {

class CListpreviewie;
class QCategory;
class QSite;
class QTemplateDefine;
class QTitleFrame;

class QSelectCSSImageForm : public wxPanel, public QStyleImageForm {
public:
    enum { IDD = 188, IDC_CAPTION = 1298, IDC_IMAGES = 1299, IDC_KIND = 1301, IDC_PREVIEW = 1302 };

    explicit QSelectCSSImageForm(wxWindow* pParent);

    wxWindow* GetFormWindow() override { return this; }
    // A site or a menu is taken (and shown, possibly with empty lists);
    // anything else is forgotten and false.
    bool SetObject(QNode* pObject) override;
    void ClearObject() override;

    // Fills the lists for the object; false when there was nothing to fill.
    // (Not Refresh: that is every window's repaint.)
    bool RefreshLists();
    // What a choice of the user does: the kind's image list, and the image
    // at that list position stored and previewed.
    void ChooseKind(int nEntry);
    void ChooseImage(int nItem);

    wxChoice* GetKindCombo() const { return m_pKind; }
    wxListCtrl* GetImageList() const { return m_pImages; }
    CListpreviewie* GetBrowser() const { return m_pPreview; }
    // The file the last preview was written to, empty before the first.
    const std::u16string& GetPreviewFile() const { return m_strPreviewFile; }

private:
    QNode* CurrentObject() const;
    QSite* CurrentSite() const;
    QTemplateDefine* CurrentDefine() const;
    void FillList(std::u16string_view title, const std::vector<std::u16string>& names, int nSelected);
    void OnImageSelected(wxListEvent& event);
    void Preview(std::u16string_view tag);
    void LayoutControls();

    QObjectId m_objectId = QObjectId::Null();
    std::u16string m_strPreviewText;
    bool m_bPreviewTextRead = false;
    std::u16string m_strPreviewFile;
    bool m_bFilling = false;

    QTitleFrame* m_pCaption = nullptr;
    wxChoice* m_pKind = nullptr;
    wxListCtrl* m_pImages = nullptr;
    CListpreviewie* m_pPreview = nullptr;
};

// The maker the content pane uses.
QStyleImageForm* MakeSelectCSSImageForm(wxWindow* pPane);

// The first number of a "スタイルイメージ" directive set to n: the text from
// "#スタイルイメージ(" up to the first "," becomes "#スタイルイメージ(n,".
// false (out untouched) when the directive has no such text.
bool SetStyleImageNumber(std::u16string_view directive, int n, std::u16string& out);
// The tag with every "*" replaced by the name, escaped for where it stands
// (an attribute value or the content).
std::u16string FillImageTag(std::u16string_view tag, std::u16string_view name);

}  // namespace zelk
