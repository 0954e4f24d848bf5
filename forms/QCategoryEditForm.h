#pragma once
// The property form of a menu: its identifier, name, display name and
// common keywords, and its kind, which decides the one kind row that can be
// edited: the output folder of a normal menu, the page or content an object
// link menu leads to (chosen with "..."), or the address of a URL link menu
// (entered with "..."). "CSSを開く" opens the preview copy of the site's
// style sheet in the user's text editor.

#include "forms/QPropertyFormBase.h"

namespace zelk {

class QButton;
class QCategory;
class QCheckButton;
class QComboBox;
class QControlEvent;
class QStringEdit;
class QTitleFrame;

class QCategoryEditForm : public QPropertyFormBase {
public:
    enum {
        IDD = 136,
        IDC_ID_TITLE = 1010,
        IDC_ID = 1011,
        IDC_NAME_TITLE = 1012,
        IDC_NAME = 1013,
        IDC_DISPLAY_TITLE = 1014,
        IDC_DISPLAY = 1015,
        IDC_FOLDER_TITLE = 1016,
        IDC_FOLDER = 1017,
        IDC_LINK_OBJECT = 1018,
        IDC_LINK_URL = 1019,
        IDC_ENABLED_TITLE = 1033,
        IDC_ENABLED = 1034,
        IDC_KIND_TITLE = 1037,
        IDC_KIND = 1038,
        IDC_LINK_OBJECT_TITLE = 1039,
        IDC_CHOOSE_OBJECT = 1040,
        IDC_LINK_URL_TITLE = 1041,
        IDC_ENTER_URL = 1042,
        IDC_KEYWORDS_TITLE = 1061,
        IDC_KEYWORDS = 1062,
        IDC_OPEN_CSS = 1306,
    };

    explicit QCategoryEditForm(wxWindow* pPane);

    // Shows the menu when the project tree selects it, with the row of its
    // kind enabled; otherwise the form keeps what it showed.
    void SetObject(QNode* pObject) override;

    // The buttons, acting on the menu the project tree selects.
    void OnLinkObject();
    void OnLinkUrl();
    void OnOpenCss();

    // The menu of the project tree's selected item; null when it is none.
    static QCategory* GetSelectedMenu();
    // The preview copy of the style sheet of the menu's site; empty when the
    // menu lies in no site.
    static std::u16string GetPreviewStyleSheetPath(const QCategory& menu);

    QStringEdit* GetEdit(int nId) const;
    QComboBox* GetKindCombo() const { return m_pKind; }
    QCheckButton* GetEnabledButton() const { return m_pEnabled; }

protected:
    void LayOut(int nWidth, int nHeight) override;

private:
    void OnComboChanged(QControlEvent& event);
    // The folder edit writes through the form: a name that cannot be a
    // folder is refused (and the edit shows the stored one again), and an
    // edit emptied while the user types a new name writes nothing.
    void OnFolderTyped(wxCommandEvent& event);
    void OnFolderLeft(wxFocusEvent& event);
    void EnableKindRows();

    QTitleFrame* m_pEnabledTitle = nullptr;
    QTitleFrame* m_pIdTitle = nullptr;
    QTitleFrame* m_pNameTitle = nullptr;
    QTitleFrame* m_pDisplayTitle = nullptr;
    QTitleFrame* m_pKeywordsTitle = nullptr;
    QTitleFrame* m_pKindTitle = nullptr;
    QTitleFrame* m_pFolderTitle = nullptr;
    QTitleFrame* m_pLinkObjectTitle = nullptr;
    QTitleFrame* m_pLinkUrlTitle = nullptr;
    QCheckButton* m_pEnabled = nullptr;
    QStringEdit* m_pId = nullptr;
    QStringEdit* m_pName = nullptr;
    QStringEdit* m_pDisplay = nullptr;
    QStringEdit* m_pKeywords = nullptr;
    QComboBox* m_pKind = nullptr;
    QStringEdit* m_pFolder = nullptr;
    QStringEdit* m_pLinkObject = nullptr;
    QStringEdit* m_pLinkUrl = nullptr;
    QButton* m_pChooseObject = nullptr;
    QButton* m_pEnterUrl = nullptr;
    QButton* m_pOpenCss = nullptr;
    bool m_bFolderWriting = false;
};

QPropertyForm* MakeCategoryEditForm(wxWindow* pPane);

}  // namespace zelk
