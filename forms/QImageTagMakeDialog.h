#pragma once
// QImageTagMakeDialog builds the HTML that shows images of the site's user
// image folder in a content: the user picks one or more files in the
// folder panel and chooses how they are shown (as they are, at a given
// size or percentage, with a link to the full image, or as thumbnails
// fitted into a box and linked to the full image), the link target, the
// alignment and an alternative text. The text is built again at every
// change (forms/QImageTagText.h) and shown; "挿入" builds it once more
// and ends the dialog, and the opener takes GetResult.

#include "forms/QDialogButtons.h"
#include "forms/QFolderPickDialog.h"
#include "forms/QLinkTagText.h"

#include <array>

class wxCheckBox;
class wxChoice;
class wxTextCtrl;

namespace zelk {

class QTitleFrame;

class QImageTagMakeDialog : public QFolderPickDialog {
public:
    enum {
        IDD = 176,
        IDC_TYPE_TITLE = 1037,
        IDC_TARGET_LIST = 1042,
        IDC_ALIGN_LIST = 1044,
        IDC_OUTPUT_TITLE = 1061,
        IDC_FOLDER_TITLE = 1237,
        IDC_TYPE_AS_IS = 1239,
        IDC_OUTPUT = 1240,
        IDC_TYPE_SIZED = 1241,
        IDC_TYPE_THUMBNAIL = 1242,
        IDC_WIDTH = 1243,
        IDC_TYPE_SIZED_LINK = 1244,
        IDC_WIDTH_TITLE = 1245,
        IDC_HEIGHT = 1246,
        IDC_HEIGHT_TITLE = 1247,
        IDC_PERCENT_TITLE = 1248,
        IDC_PERCENT = 1249,
        IDC_TARGET_TITLE = 1250,
        IDC_ALIGN_TITLE = 1251,
        IDC_ALT_TITLE = 1252,
        IDC_ALT = 1253,
    };

    explicit QImageTagMakeDialog(wxWindow* pParent = nullptr);

    // One tag a chosen file, and the whole text, as of the last build.
    const std::vector<std::u16string>& GetChosenTags() const { return m_made.tags; }
    const std::u16string& GetResult() const { return m_made.text; }
    int GetDisplayType() const { return m_nDisplayType; }
    int GetLastEdited() const { return m_nLastEdited; }

    // What a click on the button of a display type (1 to 4) does.
    void SetDisplayType(int nType);
    // Builds the tags from the selection and the choices and shows them.
    void BuildTags();

    wxCheckBox* GetTypeButton(int nType) const;
    wxTextCtrl* GetWidthEdit() const { return m_pWidth; }
    wxTextCtrl* GetHeightEdit() const { return m_pHeight; }
    wxTextCtrl* GetPercentEdit() const { return m_pPercent; }
    wxTextCtrl* GetAltEdit() const { return m_pAlt; }
    wxTextCtrl* GetOutputEdit() const { return m_pOutput; }
    wxChoice* GetTargetList() const { return m_pTarget; }
    wxChoice* GetAlignList() const { return m_pAlign; }
    QTitleFrame* GetValueTitle(int nIndex) const { return m_valueTitles[static_cast<std::size_t>(nIndex)]; }

protected:
    void CreateControls() override;
    void PlaceControls(const wxRect& area) override;
    void SelectionChanged() override { BuildTags(); }

private:
    void OnTypeButton(wxCommandEvent& event);
    void OnValueEdit(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    int m_nDisplayType = 0;
    int m_nLastEdited = 0;
    QMadeTags m_made;

    std::array<wxCheckBox*, 4> m_typeButtons{};
    // Width, height, percentage and target titles, then the alignment's.
    std::array<QTitleFrame*, 5> m_valueTitles{};
    QTitleFrame* m_pTypeTitle = nullptr;
    QTitleFrame* m_pAltTitle = nullptr;
    QTitleFrame* m_pOutputTitle = nullptr;
    wxTextCtrl* m_pWidth = nullptr;
    wxTextCtrl* m_pHeight = nullptr;
    wxTextCtrl* m_pPercent = nullptr;
    wxTextCtrl* m_pAlt = nullptr;
    wxTextCtrl* m_pOutput = nullptr;
    wxChoice* m_pTarget = nullptr;
    wxChoice* m_pAlign = nullptr;
    QDialogButtons m_buttons;
};

}  // namespace zelk
