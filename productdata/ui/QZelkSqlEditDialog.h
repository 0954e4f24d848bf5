#pragma once
// QZelkSqlEditDialog builds the product selection of a product filter data
// set. On the left, an accordion of sections edits keyword conditions on the
// product name and the catch copy, a price range, genre, shop and maker
// selections, two flag conditions and up to ten sort keys, and lists the
// marked products; "検索" runs the search. On the right, one page of the
// matching products with three mark check boxes each, and below it the
// details of the product last clicked.
//
// The dialog edits the data set itself (QFilterEditorModel): searches, mark
// changes and sort moves change it at once, and closing by the close box
// keeps them; OK stores and runs once more. There is no Cancel, and Escape
// does nothing.

#include "productdata/QFilterEditorModel.h"

#include <wx/dialog.h>

#include <array>
#include <string>

class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;

namespace zelk {

class QCheckList;
class QComboBox;
class QControlEvent;
class QFilterPageBrowser;
class QSpin;
class QTitleBar;
class QTitleFrame;

class QZelkSqlEditDialog : public wxDialog {
public:
    enum {
        IDD = 170,
        IDC_CAPTION = 1225,
        IDC_SEARCH = 1166,
        // Section bars, in chain order.
        IDC_BAR_GENRE = 1179,
        IDC_BAR_NAME = 1187,
        IDC_BAR_CATCH = 1190,
        IDC_BAR_PRICE = 1177,
        IDC_BAR_SHOP = 1181,
        IDC_BAR_MAKER = 1184,
        IDC_BAR_FLAGS = 1284,
        IDC_BAR_SORT = 1193,
        IDC_BAR_RECOMMENDATION = 1201,
        IDC_BAR_PICKUP = 1199,
        IDC_BAR_EXCLUSION = 1200,
        // Section switches.
        IDC_SWITCH_NAME = 1188,
        IDC_SWITCH_CATCH = 1191,
        IDC_SWITCH_PRICE = 1178,
        IDC_SWITCH_GENRE = 1180,
        IDC_SWITCH_SHOP = 1182,
        IDC_SWITCH_MAKER = 1185,
        IDC_SWITCH_FLAGS = 1195,
        IDC_SWITCH_SORT = 1194,
        IDC_NAME_EDIT = 1189,
        IDC_CATCH_EDIT = 1192,
        IDC_PRICE_LOWER = 1030,
        IDC_PRICE_UPPER = 1031,
        IDC_PRICE_DASH = 1226,
        IDC_GENRE_ADD = 1044,
        IDC_GENRE_DELETE = 1045,
        IDC_SHOP_ADD = 1046,
        IDC_SHOP_DELETE = 1047,
        IDC_MAKER_ADD = 1048,
        IDC_MAKER_DELETE = 1049,
        IDC_GENRE_LIST = 1287,
        IDC_SHOP_LIST = 1183,
        IDC_MAKER_LIST = 1186,
        IDC_GENRE_CONNECTION_LABEL = 1297,
        IDC_SHOP_CONNECTION_LABEL = 1298,
        IDC_MAKER_CONNECTION_LABEL = 1300,
        IDC_GENRE_CONNECTION = 1042,
        IDC_GENRE_AFFIRM = 1296,
        IDC_SHOP_AFFIRM = 1299,
        IDC_MAKER_AFFIRM = 1301,
        IDC_EXCLUDE_NO_STOCK = 1285,
        IDC_EXCLUDE_UNPUBLISHED = 1286,
        IDC_SORT_FIELD = 1216,
        IDC_SORT_ORDER = 1217,
        IDC_SORT_ADD = 1211,
        IDC_SORT_LIST = 1218,
        IDC_SORT_UP = 1220,
        IDC_SORT_DOWN = 1221,
        IDC_SORT_DELETE = 1219,
        IDC_MARK_DELETE_RECOMMENDATION = 1303,
        IDC_MARK_DELETE_PICKUP = 1304,
        IDC_MARK_DELETE_EXCLUSION = 1305,
        IDC_MARK_CLEAN_RECOMMENDATION = 1306,
        IDC_MARK_CLEAN_PICKUP = 1307,
        IDC_MARK_CLEAN_EXCLUSION = 1308,
        IDC_MARK_CLEAR_RECOMMENDATION = 1309,
        IDC_MARK_CLEAR_PICKUP = 1310,
        IDC_MARK_CLEAR_EXCLUSION = 1311,
        IDC_LIST_RECOMMENDATION = 1224,
        IDC_LIST_PICKUP = 1222,
        IDC_LIST_EXCLUSION = 1223,
        IDC_PER_PAGE = 1206,
        IDC_PAGE = 1207,
        IDC_PAGE_SPIN = 1208,
        IDC_COUNT = 1283,
        IDC_RESULT_BROWSER = 1205,
        IDC_DETAIL_BROWSER = 1141,
    };

    explicit QZelkSqlEditDialog(wxWindow* pParent = nullptr);

    // The data set to edit and the page template's file, before ShowModal.
    void SetTarget(QDataSet* pDataSet, std::u16string_view templatePath);

    // Reads the template, fills the controls from the data set and runs the
    // search before the dialog shows.
    int ShowModal() override;

    // ---- What the dialog's buttons and lists do ----
    void OnSearch();
    void RenderResultPage();
    void OnCountChanged();
    void LoadFromDataSet();
    bool StoreConditions();
    void OnGenreAdd();
    void OnGenreDelete();
    void OnShopAdd();
    void OnShopDelete();
    void OnMakerAdd();
    void OnMakerDelete();
    void OnSortAdd();
    void OnSortMove(bool bUp);
    void OnSortDelete();
    // A click in the result page (QFilterPageBrowser's message).
    void OnResultPageClick(const std::u16string& message);
    void ShowProductDetail(std::int32_t nProductId);
    void RemoveMarkOfSelected(int nMark);
    void RemoveMarkFromAll(int nMark);
    void CleanMarks(int nMark);
    void OnSectionClicked(int nBarId);
    void OnSectionSwitch(int nSwitchId);
    void FillMarkLists();

    // ---- For the tests ----
    QFilterEditorModel& GetModel() { return m_model; }
    QFilterEditorControls ReadControls() const;
    QFilterPageBrowser* GetResultBrowser() const { return m_pResult; }
    QFilterPageBrowser* GetDetailBrowser() const { return m_pDetail; }
    QTitleBar* GetBar(int nId) const;
    wxToggleButton* GetSwitch(int nId) const;
    QComboBox* GetPerPageCombo() const { return m_pPerPage; }
    QComboBox* GetPageCombo() const { return m_pPage; }
    wxStaticText* GetCountLabel() const { return m_pCount; }
    QCheckList* GetList(int nId) const;
    wxListCtrl* GetSortList() const { return m_pSortList; }
    wxListCtrl* GetMarkList(int nMark) const;
    wxChoice* GetChoice(int nId) const;
    wxTextCtrl* GetNameEdit() const { return m_pNameEdit; }
    wxSpinCtrl* GetPriceLower() const { return m_pPriceLower; }
    wxSpinCtrl* GetPriceUpper() const { return m_pPriceUpper; }
    wxCheckBox* GetExcludeNoStock() const { return m_pExcludeNoStock; }
    wxCheckBox* GetExcludeUnpublished() const { return m_pExcludeUnpublished; }
    int GetOpenSection() const { return m_nOpenSection; }
    // The chain position of the section whose controls are shown.
    int GetShownSection() const;

private:
    struct Section {
        int nBar;
        int nSwitch;  // 0 for the mark sections
        const char16_t* caption;
    };
    static const std::array<Section, 11> kSections;

    void MakeControls();
    void InitControls();
    void LayoutControls();
    void AddLayoutItems();
    void FillSortControls(const std::vector<QSortRow>& rows);
    void FillPageCombo(int nCount);
    void FillMarkList(int nMark);
    void FillNameList(int nCondition);
    void ShowResultHtml(const std::u16string& html);
    void EditNames(int nCondition);
    void DeleteSelectedEntry(int nCondition);
    void OnListItemSelected(int nListId);
    void OnGenreComboChanged();
    void OnNameComboChanged(int nCondition);
    void ApplySwitch(int nSwitchId, bool bOn);
    std::u16string BaseUrl() const;
    int PerPage() const;
    long SelectedRow(wxListCtrl* pList) const;
    void OnCharHook(wxKeyEvent& event);
    void OnOK(wxCommandEvent& event);

    QFilterEditorModel m_model;
    std::u16string m_strTemplatePath;
    std::u16string m_strTemplate;
    int m_nOpenSection = 0;
    wxSize m_laidOutSize;

    QTitleFrame* m_pCaption = nullptr;
    wxWindow* m_pSearch = nullptr;
    wxWindow* m_pOK = nullptr;
    wxTextCtrl* m_pNameEdit = nullptr;
    wxTextCtrl* m_pCatchEdit = nullptr;
    wxSpinCtrl* m_pPriceLower = nullptr;
    wxSpinCtrl* m_pPriceUpper = nullptr;
    QCheckList* m_pGenreList = nullptr;
    QCheckList* m_pShopList = nullptr;
    QCheckList* m_pMakerList = nullptr;
    wxCheckBox* m_pExcludeNoStock = nullptr;
    wxCheckBox* m_pExcludeUnpublished = nullptr;
    wxListCtrl* m_pSortList = nullptr;
    std::array<wxListCtrl*, 3> m_markLists{};  // recommendation, pickup, exclusion
    QComboBox* m_pPerPage = nullptr;
    QComboBox* m_pPage = nullptr;
    QSpin* m_pPageSpin = nullptr;
    wxStaticText* m_pCount = nullptr;
    wxStaticText* m_pPerPageLabel = nullptr;
    wxStaticText* m_pPageLabel = nullptr;
    QFilterPageBrowser* m_pResult = nullptr;
    QFilterPageBrowser* m_pDetail = nullptr;
};

}  // namespace zelk
