#pragma once
// The two template tabs of the site settings dialog. QSiteEditSubform3
// ("テンプレート管理") lists the templates the site holds: selecting one
// makes it the site's current template, selecting one of its style sheets
// makes that the site's style sheet; it previews a style sheet and deletes
// a template. QSiteEditSubform4 ("テンプレート追加") lists the program's
// template library the same way and copies a template into the site.
// Both read a template's description from its "define.txt"
// (model/QTemplateLibrary.h).

#include "engine/QTemplateCache.h"

#include <wx/panel.h>

#include <string>

class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxTextCtrl;

namespace zelk {

class QButton;
class QImageFrame;
class QSite;
class QTitleFrame;

// What both tabs share: the header, the unused "種類" choice, the template
// list with its columns, the style sheet list, the preview picture, the
// explanation and two buttons at the bottom right, and the page's own cache
// of definitions.
class QTemplatePageBase : public wxPanel {
public:
    enum {
        IDC_HEADER = 1093,
        IDC_KIND_LABEL = 1094,
        IDC_KIND = 1095,
        IDC_TEMPLATES = 1096,
        IDC_STYLE_SHEETS = 1083,
        IDC_PREVIEW_IMAGE = 1097,
        IDC_PREVIEW = 1098,
    };

    wxListCtrl* GetTemplateList() const { return m_pTemplates; }
    wxListCtrl* GetStyleSheetList() const { return m_pStyleSheets; }
    wxChoice* GetKindChoice() const { return m_pKind; }
    QImageFrame* GetPreviewFrame() const { return m_pPreview; }
    wxTextCtrl* GetExplanation() const { return m_pExplanation; }
    const QTemplateCache& GetCache() const { return m_cache; }

    // The selected template row, -1 for none; its definition (null for
    // none) and its folder (empty for none).
    int GetSelectedTemplateRow() const;
    const QTemplateDefine* GetSelectedTemplate() const;
    std::u16string GetSelectedTemplateFolder() const;
    // The selected style sheet's name; empty for none.
    std::u16string GetSelectedStyleSheet() const;

    // Selects the row of the list as a click would.
    void SelectTemplateRow(int nRow);
    void SelectStyleSheetRow(int nRow);

    void LayoutControls();

protected:
    QTemplatePageBase(wxWindow* pParent, QSite* pSite, const char16_t* header, int nExplanationId,
                      int nActionId, const char16_t* action, bool bActionFirst);

    // One row per definition of the cache, item data its index.
    void FillTemplateRows();
    // The style sheets of the selected template, the row of the name
    // selected (the first row when no row has that name).
    void FillCssRows(std::u16string_view selectName);
    void ShowDescription();
    void ShowPreviewImage();
    // Opens the selected style sheet's sample page; false when the page
    // does not exist.
    bool OpenSamplePage() const;

    virtual void OnTemplateChanged() = 0;
    virtual void OnCssChanged() = 0;
    virtual void OnPreview() = 0;
    virtual void OnAction() = 0;

    QSite* m_pSite;
    QTemplateCache m_cache;

private:
    void OnListSelection(wxListEvent& event);
    // Selects the row without the toolkit's events counting as the user's;
    // false for a row the list does not have.
    bool SelectRowQuietly(wxListCtrl* pList, int nRow);

    QTitleFrame* m_pHeader = nullptr;
    wxStaticText* m_pKindLabel = nullptr;
    wxChoice* m_pKind = nullptr;
    wxListCtrl* m_pTemplates = nullptr;
    wxListCtrl* m_pStyleSheets = nullptr;
    QImageFrame* m_pPreview = nullptr;
    wxTextCtrl* m_pExplanation = nullptr;
    QButton* m_pPreviewButton = nullptr;
    QButton* m_pActionButton = nullptr;
    // The action button stands left of "プレビュー" (delete) or right of it
    // (add).
    bool m_bActionFirst;
    // Set while the lists are filled, when the toolkit's own selection
    // events are not the user's.
    bool m_bFilling = false;
};

class QSiteEditSubform3 : public QTemplatePageBase {
public:
    enum { IDD = 144, IDC_EXPLANATION = 1099, IDC_DELETE = 1100 };

    QSiteEditSubform3(wxWindow* pParent, QSite* pSite);

    // Reads the site's templates again and lists them, the current one
    // selected (the first when none matches: it then becomes current).
    void ScanTemplates();
    void OnDelete();

protected:
    void OnTemplateChanged() override;
    void OnCssChanged() override;
    void OnPreview() override;
    void OnAction() override { OnDelete(); }

private:
    void FillTemplateList();
};

class QSiteEditSubform4 : public QTemplatePageBase {
public:
    enum { IDD = 145, IDC_EXPLANATION = 1064, IDC_ADD = 1099 };

    // pRegistered is the tab that lists the site's templates, scanned again
    // after an addition.
    QSiteEditSubform4(wxWindow* pParent, QSite* pSite, QSiteEditSubform3* pRegistered);

    // "追加": the selected library template copied into the site, asking
    // before a template of that name is replaced.
    void OnAdd();

protected:
    void OnTemplateChanged() override;
    void OnCssChanged() override;
    void OnPreview() override;
    void OnAction() override { OnAdd(); }

private:
    QSiteEditSubform3* m_pRegistered;
};

}  // namespace zelk
