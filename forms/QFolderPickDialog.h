#pragma once
// The dialogs that build tags from files the user picks in one of the
// site's folders (the image tag maker, the file link maker) share their
// folder panel: a title, the folder shown (an edit that also takes a typed
// folder), the folder tool bar (back, up, three view modes), the sub-folder
// tree of the root on the left and the folder view, confined to the root,
// beside it. Every change of the view's selection makes the dialog build
// its text again (SelectionChanged).

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxTextCtrl;
class wxTreeEvent;

namespace zelk {

class QControlEvent;
class QFolderTreeCtrl;
class QFolderView;
class QTitleFrame;
class QToolBar;

class QFolderPickDialog : public wxDialog {
public:
    enum {
        IDC_FOLDER_EDIT = 1002,
        IDC_FOLDER_TOOLBAR = 1043,
        IDC_FOLDER_TREE = 1235,
        IDC_FOLDER_VIEW = 1236,
    };

    // The root folder (the site's folder the files are picked from); call
    // before ShowModal.
    void SetRootFolder(std::u16string_view folder) { m_strRootFolder = folder; }
    const std::u16string& GetRootFolder() const { return m_strRootFolder; }

    // Makes the controls and shows the root (ShowModal does it when it was
    // not done); once only.
    void InitDialog();
    int ShowModal() override;

    QFolderView* GetFolderView() const { return m_pView; }
    QFolderTreeCtrl* GetFolderTree() const { return m_pTree; }
    QToolBar* GetFolderToolBar() const { return m_pToolBar; }
    wxTextCtrl* GetFolderEdit() const { return m_pFolderEdit; }

protected:
    QFolderPickDialog(wxWindow* pParent, wxWindowID id, std::u16string_view caption, int nTitleId,
                      std::u16string_view title);

    // The dialog's own controls, made after the panel.
    virtual void CreateControls() = 0;
    // Places the dialog's controls in the area (the client area inset by
    // 2 pixels), the folder panel among them (PlaceFolderPanel).
    virtual void PlaceControls(const wxRect& area) = 0;
    virtual void SelectionChanged() = 0;

    void PlaceFolderPanel(const wxRect& area);
    // The selected paths of the view; empty when nothing is selected.
    std::vector<std::u16string> SelectedPaths() const;
    // The root as the view holds it (the same folder the selected paths
    // are given in), else as it was set.
    std::u16string ViewRootFolder() const;

private:
    void PlaceAll();
    void OnSize(wxSizeEvent& event);
    void OnButtonClicked(QControlEvent& event);
    void OnButtonHover(QControlEvent& event);
    void OnFolderChanged(QControlEvent& event);
    void OnItemSelected(QControlEvent& event);
    void OnTreeSelection(wxTreeEvent& event);
    void OnFolderEnter(wxCommandEvent& event);

    std::u16string m_strRootFolder;
    std::u16string m_strTitle;
    int m_nTitleId;
    bool m_bStarted = false;

    QTitleFrame* m_pTitle = nullptr;
    QToolBar* m_pToolBar = nullptr;
    wxTextCtrl* m_pFolderEdit = nullptr;
    QFolderTreeCtrl* m_pTree = nullptr;
    QFolderView* m_pView = nullptr;
};

}  // namespace zelk
