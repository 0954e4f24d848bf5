/*
 * Runs a modal dialog that edits the filter conditions of a data set and previews the products
 * they match. Conditions sit in a column of stacked sections on the left, with a result page and a
 * product detail page on the right. Texts, prices, flags and sort rows live in the controls until
 * ReadControls copies them into one QFilterEditorControls for m_model, while genre, shop and maker
 * entries and the product marks are changed directly through the model and then shown again.
 * SetTarget has to come before ShowModal, which resets the controls, loads them from the model and
 * runs a first search. Handlers then follow one pattern: change the model, refill the affected
 * lists, and render the page again where the result may differ.
 */
#include "productdata/ui/QZelkSqlEditDialog.h"

#include "forms/QSelectStringListDialog.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QCheckList.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QTitleBar.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QDataSet.h"
#include "model/QGenreNode.h"
#include "model/QWorkspace.h"
#include "model/util/FileUrl.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"
#include "productdata/QDataSetRunner.h"
#include "productdata/QDefaultQuery.h"
#include "productdata/QFilterResultPage.h"
#include "productdata/ui/QFilterPageBrowser.h"
#include "productdata/ui/QSelectGenreDialog.h"

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace zelk {

namespace {

// The three mark sections: bit, record list, caption, list id.
struct MarkSection {
    // The bit handed to the model when a mark is set, removed or cleaned.
    std::int32_t nBit;
    // Tells MarkListItems which record list fills this section.
    int nRecordList;
    const char16_t* caption;
    int nListId;
};
// The position in this table is the mark number used throughout: 0, 1 and 2 in the button handler,
// in m_markLists and in the button and bar tables. Reordering one of them alone would make a
// button act on another section's mark.
constexpr MarkSection kMarks[] = {
    {QMARK_RECOMMENDATION, QRL_RECOMMENDATION, u"おすすめ商品", QZelkSqlEditDialog::IDC_LIST_RECOMMENDATION},
    {QMARK_PICKUP, QRL_PICKUP, u"ピックアップ商品", QZelkSqlEditDialog::IDC_LIST_PICKUP},
    {QMARK_EXCLUSION, QRL_EXCLUSION, u"除外商品", QZelkSqlEditDialog::IDC_LIST_EXCLUSION},
};

// The genre, shop and maker sections: condition, list id, column title.
struct NameSection {
    int nCondition;
    int nListId;
    const char16_t* title;
};
// LoadFromDataSet walks this table to fill the lists, and OnListItemSelected walks it to get from
// a list id back to its condition.
constexpr NameSection kNameSections[] = {
    {QDQ_GENRE, QZelkSqlEditDialog::IDC_GENRE_LIST, u"ジャンル"},
    {QDQ_SHOP, QZelkSqlEditDialog::IDC_SHOP_LIST, u"ショップ名"},
    {QDQ_MAKER, QZelkSqlEditDialog::IDC_MAKER_LIST, u"メーカー名"},
};

// Gives nullptr for a condition without an entry list, such as QDQ_MARKS, so callers test the
// result before using it.
const NameSection* NameSectionOf(int nCondition) {
    for (const NameSection& section : kNameSections)
        if (section.nCondition == nCondition) return &section;
    return nullptr;
}

constexpr int kBarHeight = 24;
// These kinds are the first value of each row in AddLayoutItems. They say how a bar treats a
// control rather than its exact class: the check boxes are registered as buttons and the price
// spins as edits. Dropdowns use QTITLEBAR_KIND_DROPDOWN instead.
constexpr int kKindButton = 10;
constexpr int kKindSwitch = 20;
constexpr int kKindLabel = 30;
constexpr int kKindGenreList = 50;
constexpr int kKindList = 60;
constexpr int kKindEdit = 70;

}  // namespace

// The order here is the order of the bars from top to bottom. An index into this table is also a
// bar's position, the value of m_nOpenSection and the result of GetShownSection, so the list in
// GetShownSection must follow any change. A switch id of 0 marks a section that has no on/off
// switch.
const std::array<QZelkSqlEditDialog::Section, 11> QZelkSqlEditDialog::kSections = {{
    {IDC_BAR_GENRE, IDC_SWITCH_GENRE, u"ジャンル絞込み"},
    {IDC_BAR_NAME, IDC_SWITCH_NAME, u"商品名"},
    {IDC_BAR_CATCH, IDC_SWITCH_CATCH, u"キャッチコピー"},
    {IDC_BAR_PRICE, IDC_SWITCH_PRICE, u"価格"},
    {IDC_BAR_SHOP, IDC_SWITCH_SHOP, u"ショップ絞込み"},
    {IDC_BAR_MAKER, IDC_SWITCH_MAKER, u"メーカー絞込み"},
    {IDC_BAR_FLAGS, IDC_SWITCH_FLAGS, u"フラグ条件"},
    {IDC_BAR_SORT, IDC_SWITCH_SORT, u"ソート"},
    {IDC_BAR_RECOMMENDATION, 0, u"おすすめ商品"},
    {IDC_BAR_PICKUP, 0, u"ピックアップ商品"},
    {IDC_BAR_EXCLUSION, 0, u"除外商品"},
}};

// The font is set before the controls are made because wxWidgets children take their parent's font
// when they are created. InitControls looks the controls up by id, so it can only run after
// MakeControls.
QZelkSqlEditDialog::QZelkSqlEditDialog(wxWindow* pParent)
    : wxDialog(pParent, IDD, ToWx(u"Zelmart データ絞込み ダイアログ"), wxDefaultPosition, wxSize(1100, 720),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER) {
    SetFont(GetControlFont());
    MakeControls();
    InitControls();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Showing the dialog sends sizes it already has: only a new size
        // lays the sections out again.
        if (GetClientSize() != m_laidOutSize) LayoutControls();
    });
    // The hook sees a key before the focused control does, which lets OnCharHook hold back Enter
    // and Escape for the whole dialog.
    Bind(wxEVT_CHAR_HOOK, &QZelkSqlEditDialog::OnCharHook, this);
}

// Creates each control once, without caring where it goes: LayoutControls and the bars place them
// later. Many controls are not kept in a member and are found again by id through GetChoice,
// GetSwitch or GetBar, so the ids must stay unique within the dialog.
void QZelkSqlEditDialog::MakeControls() {
    // Makes a button whose click is routed by id. The id is captured by value because the handler
    // runs long after this function has returned. A new button needs a case below, or its click
    // falls into the default and does nothing.
    auto button = [this](int nId, const char16_t* text) {
        auto* pButton = new QButton(this, nId, ToWx(text));
        pButton->Bind(wxEVT_BUTTON, [this, nId](wxCommandEvent&) {
            switch (nId) {
                case IDC_SEARCH: OnSearch(); break;
                case IDC_GENRE_ADD: OnGenreAdd(); break;
                case IDC_GENRE_DELETE: OnGenreDelete(); break;
                case IDC_SHOP_ADD: OnShopAdd(); break;
                case IDC_SHOP_DELETE: OnShopDelete(); break;
                case IDC_MAKER_ADD: OnMakerAdd(); break;
                case IDC_MAKER_DELETE: OnMakerDelete(); break;
                case IDC_SORT_ADD: OnSortAdd(); break;
                case IDC_SORT_UP: OnSortMove(true); break;
                case IDC_SORT_DOWN: OnSortMove(false); break;
                case IDC_SORT_DELETE: OnSortDelete(); break;
                // The arguments 0, 1 and 2 are positions in kMarks.
                case IDC_MARK_DELETE_RECOMMENDATION: RemoveMarkOfSelected(0); break;
                case IDC_MARK_DELETE_PICKUP: RemoveMarkOfSelected(1); break;
                case IDC_MARK_DELETE_EXCLUSION: RemoveMarkOfSelected(2); break;
                case IDC_MARK_CLEAR_RECOMMENDATION: RemoveMarkFromAll(0); break;
                case IDC_MARK_CLEAR_PICKUP: RemoveMarkFromAll(1); break;
                case IDC_MARK_CLEAR_EXCLUSION: RemoveMarkFromAll(2); break;
                case IDC_MARK_CLEAN_RECOMMENDATION: CleanMarks(0); break;
                case IDC_MARK_CLEAN_PICKUP: CleanMarks(1); break;
                case IDC_MARK_CLEAN_EXCLUSION: CleanMarks(2); break;
                default: break;
            }
        });
        return pButton;
    };
    auto label = [this](int nId, const char16_t* text) { return new wxStaticText(this, nId, ToWx(text)); };
    // The items' order matters, since the handlers pass the selected index, not the text, to the
    // model to be turned into condition bits.
    auto choice = [this](int nId, std::initializer_list<const char16_t*> items) {
        auto* pChoice = new wxChoice(this, nId);
        for (const char16_t* item : items) pChoice->Append(ToWx(item));
        return pChoice;
    };

    m_pCaption = new QTitleFrame(this, IDC_CAPTION, ToWx(u"Zelmart データ絞込み"), wxDefaultPosition, wxSize(240, 24), 0);
    m_pSearch = button(IDC_SEARCH, u"検索");
    m_pOK = new QButton(this, wxID_OK, ToWx(u"OK"));
    // The handler does not skip the event, so the dialog's built-in OK handling does not run and
    // OnOK has to end the modal loop itself.
    m_pOK->Bind(wxEVT_BUTTON, &QZelkSqlEditDialog::OnOK, this);

    for (const Section& section : kSections) {
        auto* pBar = new QTitleBar(this, section.nBar);
        pBar->SetLabel(ToWx(section.caption));
        pBar->Bind(wxEVT_BUTTON, [this, nId = section.nBar](wxCommandEvent&) { OnSectionClicked(nId); });
        // The mark sections stop here: they get a bar but no switch, and LoadFromDataSet sets
        // their bar state instead.
        if (section.nSwitch == 0) continue;
        // A new toggle button is off, so its first text is the "disabled" one. Later changes of
        // the text go through OnSectionSwitch.
        auto* pSwitch = new wxToggleButton(this, section.nSwitch, ToWx(u"無効"));
        pSwitch->Bind(wxEVT_TOGGLEBUTTON, [this, nId = section.nSwitch](wxCommandEvent&) { OnSectionSwitch(nId); });
    }

    m_pNameEdit = new wxTextCtrl(this, IDC_NAME_EDIT, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    m_pCatchEdit = new wxTextCtrl(this, IDC_CATCH_EDIT, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    // Both price spins accept 0 to 9999999. The starting values 0 and 10000 are set again by
    // InitControls whenever the dialog is opened.
    m_pPriceLower = new wxSpinCtrl(this, IDC_PRICE_LOWER, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, 0, 9999999, 0);
    m_pPriceUpper = new wxSpinCtrl(this, IDC_PRICE_UPPER, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS, 0, 9999999, 10000);
    label(IDC_PRICE_DASH, u"～");

    button(IDC_GENRE_ADD, u"追加");
    button(IDC_GENRE_DELETE, u"削除");
    m_pGenreList = new QCheckList(this, IDC_GENRE_LIST);
    label(IDC_GENRE_CONNECTION_LABEL, u"接続条件");
    choice(IDC_GENRE_CONNECTION, {u"または", u"かつ"});
    choice(IDC_GENRE_AFFIRM, {u"肯定", u"否定"});
    button(IDC_SHOP_ADD, u"追加");
    button(IDC_SHOP_DELETE, u"削除");
    m_pShopList = new QCheckList(this, IDC_SHOP_LIST);
    label(IDC_SHOP_CONNECTION_LABEL, u"接続条件");
    choice(IDC_SHOP_AFFIRM, {u"肯定", u"否定"});
    button(IDC_MAKER_ADD, u"追加");
    button(IDC_MAKER_DELETE, u"削除");
    m_pMakerList = new QCheckList(this, IDC_MAKER_LIST);
    label(IDC_MAKER_CONNECTION_LABEL, u"接続条件");
    choice(IDC_MAKER_AFFIRM, {u"肯定", u"否定"});
    // The event carries the id of the list in its WParam, so one binding on the dialog serves all
    // three entry lists.
    Bind(QM_ITEM_SELECTED, [this](QControlEvent& event) { OnListItemSelected(static_cast<int>(event.GetWParam())); });
    // Losing the selection must reach OnListItemSelected as well, because it disables the
    // dropdowns when no row is selected. Without this they would stay enabled with no entry to
    // change.
    for (QCheckList* pList : {m_pGenreList, m_pShopList, m_pMakerList})
        pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this, pList](wxListEvent& event) {
            event.Skip();
            OnListItemSelected(pList->GetId());
        });
    GetChoice(IDC_GENRE_CONNECTION)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnGenreComboChanged(); });
    GetChoice(IDC_GENRE_AFFIRM)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnGenreComboChanged(); });
    GetChoice(IDC_SHOP_AFFIRM)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnNameComboChanged(QDQ_SHOP); });
    GetChoice(IDC_MAKER_AFFIRM)->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnNameComboChanged(QDQ_MAKER); });

    m_pExcludeNoStock = new wxCheckBox(this, IDC_EXCLUDE_NO_STOCK, ToWx(u"在庫 ０ を除外"));
    m_pExcludeUnpublished = new wxCheckBox(this, IDC_EXCLUDE_UNPUBLISHED, ToWx(u"非公開を除外"));

    // Both sort dropdowns are created empty; FillSortControls gives them their items on each load.
    choice(IDC_SORT_FIELD, {});
    choice(IDC_SORT_ORDER, {});
    button(IDC_SORT_ADD, u"ソート追加");
    m_pSortList = new wxListCtrl(this, IDC_SORT_LIST, wxDefaultPosition, wxDefaultSize,
                                 wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxBORDER_THEME);
    // Check boxes have to be enabled on the list before CheckItem and IsItemChecked can be used on
    // its rows.
    m_pSortList->EnableCheckBoxes(true);
    button(IDC_SORT_UP, u"↑");
    button(IDC_SORT_DOWN, u"↓");
    button(IDC_SORT_DELETE, u"削除");

    // One row per mark in the order of kMarks; the columns are delete selected, clear all and
    // clean. AddLayoutItems has the same table, and an id missing there would leave its button
    // without a place.
    const int markButtons[3][3] = {
        {IDC_MARK_DELETE_RECOMMENDATION, IDC_MARK_CLEAR_RECOMMENDATION, IDC_MARK_CLEAN_RECOMMENDATION},
        {IDC_MARK_DELETE_PICKUP, IDC_MARK_CLEAR_PICKUP, IDC_MARK_CLEAN_PICKUP},
        {IDC_MARK_DELETE_EXCLUSION, IDC_MARK_CLEAR_EXCLUSION, IDC_MARK_CLEAN_EXCLUSION},
    };
    for (int m = 0; m < 3; ++m) {
        button(markButtons[m][0], u"削除");
        button(markButtons[m][1], u"全て削除");
        button(markButtons[m][2], u"クリーニング");
        auto* pList = new wxListCtrl(this, kMarks[m].nListId, wxDefaultPosition, wxDefaultSize,
                                     wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxBORDER_THEME);
        pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this, pList](wxListEvent& event) {
            event.Skip();
            // FillMarkList stores the product id as the row's item data, so the row leads to the
            // product without looking at its name.
            ShowProductDetail(static_cast<std::int32_t>(pList->GetItemData(event.GetIndex())));
        });
        m_markLists[static_cast<std::size_t>(m)] = pList;
    }

    m_pPerPageLabel = new wxStaticText(this, wxID_ANY, ToWx(u"表示件数"));
    m_pPerPage = new QComboBox(this, IDC_PER_PAGE);
    m_pPageLabel = new wxStaticText(this, wxID_ANY, ToWx(u"ページ"));
    m_pPage = new QComboBox(this, IDC_PAGE);
    m_pPageSpin = new QSpin(this, IDC_PAGE_SPIN);
    m_pCount = new wxStaticText(this, IDC_COUNT, ToWx(u"件"));
    // Both lists are unbound: their choices come as the toolkit's events.
    static_cast<wxChoice*>(m_pPerPage)->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        OnCountChanged();
    });
    static_cast<wxChoice*>(m_pPage)->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        event.Skip();
        RenderResultPage();
    });
    // The page is read from the page combo, not from the event, so the spin only has to signal
    // that something changed.
    Bind(QM_SPIN_CHANGED, [this](QControlEvent&) { RenderResultPage(); });

    m_pResult = new QFilterPageBrowser(this, IDC_RESULT_BROWSER);
    // Clicks inside the result page arrive as plain text messages, which OnResultPageClick takes
    // apart.
    m_pResult->SetClickHandler([this](const std::u16string& message) { OnResultPageClick(message); });
    m_pDetail = new QFilterPageBrowser(this, IDC_DETAIL_BROWSER);
}

// Brings bars, prices and page controls to their starting state. It runs from the constructor and
// again from each ShowModal, before LoadFromDataSet puts the stored conditions on top.
void QZelkSqlEditDialog::InitControls() {
    m_nOpenSection = 0;
    const int nBottom = GetClientSize().y - 4;
    QTitleBar* pPrevious = nullptr;
    for (std::size_t i = 0; i < kSections.size(); ++i) {
        QTitleBar* pBar = GetBar(kSections[i].nBar);
        pBar->SetCaption(kSections[i].caption);
        pBar->SetPosition(static_cast<int>(i));
        // Only a first area: LayoutControls, called at the end, replaces it with the wider one.
        // The height is the same in both, for example 670 for a client height of 700.
        pBar->SetLayoutArea(wxRect(4, 26, 256, nBottom - 26));
        pBar->SetBarHeight(kBarHeight);
        // The bars form a chain in which each knows its neighbours; the first has no previous bar
        // and the last no next one.
        pBar->SetPrevious(pPrevious);
        pBar->SetNext(i + 1 < kSections.size() ? GetBar(kSections[i + 1].nBar) : nullptr);
        pPrevious = pBar;
    }
    AddLayoutItems();
    m_pPriceLower->SetValue(0);
    m_pPriceUpper->SetValue(10000);
    m_pPerPage->Clear();
    // The number is stored in the item's client data pointer as a plain integer and PerPage casts
    // it back. It is never a real address and must not be dereferenced or freed.
    for (int n : {10, 30, 50, 100}) m_pPerPage->Append(ToWx(Format(u"%d", n)), reinterpret_cast<void*>(static_cast<std::intptr_t>(n)));
    m_pPerPage->SetSelection(0);
    m_pPage->Clear();
    // Until the first search there is one page, shown as 1 but carrying the zero-based page number
    // 0.
    m_pPage->Append("1", reinterpret_cast<void*>(static_cast<std::intptr_t>(0)));
    m_pPage->SetSelection(0);
    m_pPageSpin->AttachCombo(m_pPage);
    // Index 1 is the second connection item (かつ) and index 0 the affirmative one (肯定). They are
    // only the starting view; selecting an entry shows that entry's own values.
    GetChoice(IDC_GENRE_CONNECTION)->SetSelection(1);
    GetChoice(IDC_GENRE_AFFIRM)->SetSelection(0);
    // Comes last because it lays out the open section, which needs the chain, the registered items
    // and m_nOpenSection.
    LayoutControls();
}

// The items of each section, as offsets from the bar's bottom (negative
// bottoms count from the section's end).
void QZelkSqlEditDialog::AddLayoutItems() {
    // Each row is kind, control id, left, top, right, bottom. For instance 72, 0, 120, 24 is a
    // button 48 wide and 24 high that starts 72 from the left, directly under the bar.
    auto add = [this](int nBar, std::initializer_list<std::array<int, 6>> items) {
        QTitleBar* pBar = GetBar(nBar);
        for (const auto& item : items) pBar->AddControl(item[0], item[1], item[2], item[3], item[4], item[5]);
    };
    // The list ends at -28 and the bottom row runs from -28 to -4. The list therefore takes up any
    // extra height while the row stays 24 high with a gap of 4 below it.
    add(IDC_BAR_GENRE, {{kKindSwitch, IDC_SWITCH_GENRE, 0, 0, 48, 24},
                        {kKindButton, IDC_GENRE_ADD, 72, 0, 120, 24},
                        {kKindButton, IDC_GENRE_DELETE, 120, 0, 168, 24},
                        {kKindGenreList, IDC_GENRE_LIST, 0, 24, 296, -28},
                        {kKindLabel, IDC_GENRE_CONNECTION_LABEL, 0, -28, 72, -4},
                        {QTITLEBAR_KIND_DROPDOWN, IDC_GENRE_CONNECTION, 72, -28, 144, -4},
                        {QTITLEBAR_KIND_DROPDOWN, IDC_GENRE_AFFIRM, 144, -28, 216, -4}});
    add(IDC_BAR_NAME, {{kKindSwitch, IDC_SWITCH_NAME, 0, 0, 48, 24}, {kKindEdit, IDC_NAME_EDIT, 0, 24, 296, 240}});
    add(IDC_BAR_CATCH, {{kKindSwitch, IDC_SWITCH_CATCH, 0, 0, 48, 24}, {kKindEdit, IDC_CATCH_EDIT, 0, 24, 296, 240}});
    // Each price is one edit with its arrows.
    add(IDC_BAR_PRICE, {{kKindSwitch, IDC_SWITCH_PRICE, 0, 0, 48, 24},
                        {kKindEdit, IDC_PRICE_LOWER, 0, 24, 134, 60},
                        {kKindLabel, IDC_PRICE_DASH, 138, 32, 158, 56},
                        {kKindEdit, IDC_PRICE_UPPER, 162, 24, 296, 60}});
    // Shop and maker share one layout. The seven ids of each array are bound by position, so their
    // order must match the names in the brackets. The single dropdown sits at 144, where the genre
    // section has its second one.
    for (const auto& [nBar, nSwitch, nAdd, nDelete, nList, nLabel, nCombo] :
         {std::array<int, 7>{IDC_BAR_SHOP, IDC_SWITCH_SHOP, IDC_SHOP_ADD, IDC_SHOP_DELETE, IDC_SHOP_LIST,
                             IDC_SHOP_CONNECTION_LABEL, IDC_SHOP_AFFIRM},
          std::array<int, 7>{IDC_BAR_MAKER, IDC_SWITCH_MAKER, IDC_MAKER_ADD, IDC_MAKER_DELETE, IDC_MAKER_LIST,
                             IDC_MAKER_CONNECTION_LABEL, IDC_MAKER_AFFIRM}})
        add(nBar, {{kKindSwitch, nSwitch, 0, 0, 48, 24},
                   {kKindButton, nAdd, 72, 0, 120, 24},
                   {kKindButton, nDelete, 120, 0, 168, 24},
                   {kKindList, nList, 0, 24, 296, -28},
                   {kKindLabel, nLabel, 0, -28, 72, -4},
                   {QTITLEBAR_KIND_DROPDOWN, nCombo, 144, -28, 216, -4}});
    add(IDC_BAR_FLAGS, {{kKindSwitch, IDC_SWITCH_FLAGS, 0, 0, 48, 24},
                        {kKindButton, IDC_EXCLUDE_NO_STOCK, 10, 24, 296, 48},
                        {kKindButton, IDC_EXCLUDE_UNPUBLISHED, 10, 72, 296, 96}});
    add(IDC_BAR_SORT, {{kKindSwitch, IDC_SWITCH_SORT, 0, 0, 48, 24},
                       {QTITLEBAR_KIND_DROPDOWN, IDC_SORT_FIELD, 0, 24, 120, 48},
                       {QTITLEBAR_KIND_DROPDOWN, IDC_SORT_ORDER, 120, 24, 168, 48},
                       {kKindButton, IDC_SORT_ADD, 168, 24, 296, 48},
                       {kKindList, IDC_SORT_LIST, 0, 48, 296, -28},
                       {kKindButton, IDC_SORT_UP, 0, -28, 24, -4},
                       {kKindButton, IDC_SORT_DOWN, 24, -28, 48, -4},
                       {kKindButton, IDC_SORT_DELETE, 72, -28, 144, -4}});
    // Must hold the same ids in the same order as the table in MakeControls.
    const int markButtons[3][3] = {
        {IDC_MARK_DELETE_RECOMMENDATION, IDC_MARK_CLEAR_RECOMMENDATION, IDC_MARK_CLEAN_RECOMMENDATION},
        {IDC_MARK_DELETE_PICKUP, IDC_MARK_CLEAR_PICKUP, IDC_MARK_CLEAN_PICKUP},
        {IDC_MARK_DELETE_EXCLUSION, IDC_MARK_CLEAR_EXCLUSION, IDC_MARK_CLEAN_EXCLUSION},
    };
    // Same order as kMarks, so that m selects a bar, its buttons and its list together.
    const int markBars[3] = {IDC_BAR_RECOMMENDATION, IDC_BAR_PICKUP, IDC_BAR_EXCLUSION};
    for (int m = 0; m < 3; ++m)
        add(markBars[m], {{kKindButton, markButtons[m][0], 0, 0, 48, 24},
                          {kKindButton, markButtons[m][1], 48, 0, 120, 24},
                          {kKindButton, markButtons[m][2], 120, 0, 192, 24},
                          {kKindList, kMarks[m].nListId, 0, 24, 296, -4}});
}

// Places the fixed controls at the top and right, then hands the left column to the bars. It does
// nothing while m_pCaption is null, that is before the controls exist.
void QZelkSqlEditDialog::LayoutControls() {
    if (!m_pCaption) return;
    const wxSize client = GetClientSize();
    // Remembered so that the size handler can skip events that bring no new size.
    m_laidOutSize = client;
    const int w = client.x;
    const int h = client.y;
    // Half the height, rounded down to a multiple of five. With h = 707 the split is 350: the
    // result page covers 24 to 350, the detail page 350 to 681, and the OK button starts at 682.
    const int split = (h / 10) * 5;
    m_pCaption->SetSize(0, 0, 240, 24);
    m_pSearch->SetSize(240, 0, 60, 24);
    m_pPerPageLabel->SetSize(308, 4, 56, 20);
    m_pPerPage->SetSize(364, 0, 70, 24);
    m_pPageLabel->SetSize(442, 4, 40, 20);
    m_pPage->SetSize(482, 0, 70, 24);
    m_pPageSpin->SetSize(552, 0, 40, 24);
    m_pCount->SetSize(600, 4, 160, 20);
    // The lower bound of 0 matters in a very small window, where the difference turns negative;
    // wxWidgets gives -1 a meaning of its own as a size.
    m_pResult->SetSize(304, 24, std::max(0, w - 308), std::max(0, split - 24));
    m_pDetail->SetSize(304, split, std::max(0, w - 308), std::max(0, h - 26 - split));
    m_pOK->SetSize(w - 100, h - 25, 90, 24);
    for (const Section& section : kSections) GetBar(section.nBar)->SetLayoutArea(wxRect(4, 26, 296, h - 30));
    // Every bar has the new area by now, and one Layout call on the open bar applies it.
    if (QTitleBar* pOpen = GetBar(kSections[static_cast<std::size_t>(m_nOpenSection)].nBar)) pOpen->Layout();
}

int QZelkSqlEditDialog::GetShownSection() const {
    // One control of each section, in chain order.
    const int shownControl[] = {IDC_GENRE_LIST, IDC_NAME_EDIT, IDC_CATCH_EDIT, IDC_PRICE_LOWER, IDC_SHOP_LIST,
                                IDC_MAKER_LIST, IDC_EXCLUDE_NO_STOCK, IDC_SORT_LIST, IDC_LIST_RECOMMENDATION,
                                IDC_LIST_PICKUP, IDC_LIST_EXCLUSION};
    // Finds the section by looking for the first representative control that is shown. IsShown
    // reports the control's own flag, so this works even while the dialog itself is hidden. The
    // result is an index into kSections, or -1 when none is shown.
    for (std::size_t i = 0; i < kSections.size(); ++i)
        if (const wxWindow* pWindow = FindWindow(shownControl[i]); pWindow && pWindow->IsShown())
            return static_cast<int>(i);
    return -1;
}

// Replaces the model, so anything the previous one held is dropped. Only the template's path is
// kept here; ShowModal reads the file.
void QZelkSqlEditDialog::SetTarget(QDataSet* pDataSet, std::u16string_view templatePath) {
    m_model = QFilterEditorModel(pDataSet);
    m_strTemplatePath = templatePath;
}

// The order is fixed: the template must be read before OnSearch renders with it, InitControls must
// not run after the load or it would overwrite the loaded prices, and OnSearch reads the controls
// that LoadFromDataSet has filled.
int QZelkSqlEditDialog::ShowModal() {
    m_strTemplate.clear();
    // A negative result means the file could not be read. The text is cleared again so that a
    // failed read counts as having no template at all, which BaseUrl relies on.
    if (!m_strTemplatePath.empty() && ReadUtf8File(m_strTemplatePath, m_strTemplate) < 0) m_strTemplate.clear();
    InitControls();
    LoadFromDataSet();
    OnSearch();
    return wxDialog::ShowModal();
}

// These lookups give nullptr when the id is unknown or belongs to another class of control. Most
// callers use the result unchecked, which holds as long as MakeControls creates the control under
// that id and type.
QTitleBar* QZelkSqlEditDialog::GetBar(int nId) const { return dynamic_cast<QTitleBar*>(FindWindow(nId)); }
wxToggleButton* QZelkSqlEditDialog::GetSwitch(int nId) const { return dynamic_cast<wxToggleButton*>(FindWindow(nId)); }
QCheckList* QZelkSqlEditDialog::GetList(int nId) const { return dynamic_cast<QCheckList*>(FindWindow(nId)); }
wxChoice* QZelkSqlEditDialog::GetChoice(int nId) const { return dynamic_cast<wxChoice*>(FindWindow(nId)); }
// The mark number is used as an index without a check, so it has to be 0, 1 or 2.
wxListCtrl* QZelkSqlEditDialog::GetMarkList(int nMark) const { return m_markLists[static_cast<std::size_t>(nMark)]; }

// Starting at -1 makes the search include row 0. The result is -1 when nothing is selected or the
// list is null.
long QZelkSqlEditDialog::SelectedRow(wxListCtrl* pList) const {
    return pList ? pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
}

// ---- Reading and writing the controls ---------------------------------------

QFilterEditorControls QZelkSqlEditDialog::ReadControls() const {
    // Genre, shop and maker contribute just their switches here, since their entries already live
    // in the model's conditions.
    QFilterEditorControls c;
    c.m_bProductNameOn = GetSwitch(IDC_SWITCH_NAME)->GetValue();
    c.m_strProductName = FromWx(m_pNameEdit->GetValue());
    c.m_bCatchCopyOn = GetSwitch(IDC_SWITCH_CATCH)->GetValue();
    c.m_strCatchCopy = FromWx(m_pCatchEdit->GetValue());
    c.m_bPriceOn = GetSwitch(IDC_SWITCH_PRICE)->GetValue();
    c.m_nPriceLower = m_pPriceLower->GetValue();
    c.m_nPriceUpper = m_pPriceUpper->GetValue();
    c.m_bGenreOn = GetSwitch(IDC_SWITCH_GENRE)->GetValue();
    c.m_bShopOn = GetSwitch(IDC_SWITCH_SHOP)->GetValue();
    c.m_bMakerOn = GetSwitch(IDC_SWITCH_MAKER)->GetValue();
    c.m_bFlagsOn = GetSwitch(IDC_SWITCH_FLAGS)->GetValue();
    c.m_bExcludeNoStock = m_pExcludeNoStock->GetValue();
    c.m_bExcludeUnpublished = m_pExcludeUnpublished->GetValue();
    c.m_bSortOn = GetSwitch(IDC_SWITCH_SORT)->GetValue();
    // The direction is recognised by the text in the second column, so 降順 here must stay identical
    // to the text that FillSortControls writes and offers in the dropdown. Any other text counts
    // as ascending.
    for (long i = 0; i < m_pSortList->GetItemCount(); ++i)
        c.m_sortRows.push_back({FromWx(m_pSortList->GetItemText(i, 0)), m_pSortList->GetItemText(i, 1) == ToWx(u"降順"),
                                m_pSortList->IsItemChecked(i)});
    return c;
}

// Setting a toggle button from code sends no event, so OnSectionSwitch is called by hand to update
// the text and the bar. With bOn false nothing is touched, not even a switch that is already on.
void QZelkSqlEditDialog::ApplySwitch(int nSwitchId, bool bOn) {
    if (!bOn) return;
    GetSwitch(nSwitchId)->SetValue(true);
    OnSectionSwitch(nSwitchId);
}

// Writes the model's conditions into the section controls. Moving or deleting a sort row also ends
// here, so it refreshes the other sections too, not just the sort list. If Load fails, the
// controls stay as they are.
void QZelkSqlEditDialog::LoadFromDataSet() {
    QFilterEditorControls c = ReadControls();
    if (!m_model.Load(c)) return;
    // ChangeValue, unlike SetValue, sends no text event, so loading does not look like typing by
    // the user.
    m_pNameEdit->ChangeValue(ToWx(c.m_strProductName));
    ApplySwitch(IDC_SWITCH_NAME, c.m_bProductNameOn);
    m_pCatchEdit->ChangeValue(ToWx(c.m_strCatchCopy));
    ApplySwitch(IDC_SWITCH_CATCH, c.m_bCatchCopyOn);
    m_pPriceLower->SetValue(c.m_nPriceLower);
    m_pPriceUpper->SetValue(c.m_nPriceUpper);
    ApplySwitch(IDC_SWITCH_PRICE, c.m_bPriceOn);
    ApplySwitch(IDC_SWITCH_GENRE, c.m_bGenreOn);
    ApplySwitch(IDC_SWITCH_SHOP, c.m_bShopOn);
    ApplySwitch(IDC_SWITCH_MAKER, c.m_bMakerOn);
    for (const NameSection& section : kNameSections) FillNameList(section.nCondition);
    ApplySwitch(IDC_SWITCH_FLAGS, c.m_bFlagsOn);
    m_pExcludeNoStock->SetValue(c.m_bExcludeNoStock);
    m_pExcludeUnpublished->SetValue(c.m_bExcludeUnpublished);
    // The sort section is always on; its switch says so, without opening it.
    GetSwitch(IDC_SWITCH_SORT)->SetValue(true);
    GetSwitch(IDC_SWITCH_SORT)->SetLabel(ToWx(u"有効"));
    GetBar(IDC_BAR_SORT)->SetState(1);
    FillSortControls(c.m_sortRows);
    // These sections have no switch that could set their bar, so the state that means "on"
    // elsewhere is given directly.
    for (int nBar : {IDC_BAR_RECOMMENDATION, IDC_BAR_PICKUP, IDC_BAR_EXCLUSION}) GetBar(nBar)->SetState(1);
    FillMarkLists();
}

// Saves the current controls into the model. A row added to the sort list must already be in the
// list when this is called, or it is not part of what gets stored.
bool QZelkSqlEditDialog::StoreConditions() { return m_model.Store(ReadControls()); }

// Rebuilds one entry list from the condition's m_texts. It does nothing when the condition has no
// list or the model does not provide it.
void QZelkSqlEditDialog::FillNameList(int nCondition) {
    const NameSection* pSection = NameSectionOf(nCondition);
    QCondition* pCondition = m_model.GetCondition(nCondition);
    if (!pSection || !pCondition) return;
    GetList(pSection->nListId)->FillFromMarkedStrings(&pCondition->m_texts, ToWx(pSection->title));
    // A fill leaves no entry chosen: the entry's lists must not go on
    // showing (and seeming to change) an entry that is no longer chosen.
    OnListItemSelected(pSection->nListId);
}

void QZelkSqlEditDialog::FillSortControls(const std::vector<QSortRow>& rows) {
    wxChoice* pField = GetChoice(IDC_SORT_FIELD);
    // Cleared first, because this runs on every load and would otherwise append the fields again.
    pField->Clear();
    for (const char16_t* field : kSortFields) pField->Append(ToWx(field));
    pField->SetSelection(0);
    wxChoice* pOrder = GetChoice(IDC_SORT_ORDER);
    pOrder->Clear();
    pOrder->Append(ToWx(u"昇順"));
    pOrder->Append(ToWx(u"降順"));
    pOrder->SetSelection(0);
    // ClearAll removes the columns along with the rows, which is why both columns are inserted
    // again below.
    m_pSortList->ClearAll();
    m_pSortList->InsertColumn(0, ToWx(u"項目"), wxLIST_FORMAT_LEFT, 200);
    m_pSortList->InsertColumn(1, ToWx(u"順"), wxLIST_FORMAT_LEFT, 40);
    for (const QSortRow& row : rows) {
        // InsertItem returns the index the row really got, and the second column and the check
        // mark are set through it.
        const long n = m_pSortList->InsertItem(m_pSortList->GetItemCount(), ToWx(row.m_strField));
        m_pSortList->SetItem(n, 1, ToWx(row.m_bDescending ? u"降順" : u"昇順"));
        m_pSortList->CheckItem(n, row.m_bChecked);
    }
}

// ---- Sections ---------------------------------------------------------------

void QZelkSqlEditDialog::OnSectionClicked(int nBarId) {
    QTitleBar* pBar = GetBar(nBarId);
    if (!pBar) return;
    // Lays out the clicked bar and then keeps its position, which is its index in kSections, so
    // that LayoutControls can lay out the same section after a resize.
    pBar->Layout();
    m_nOpenSection = pBar->GetPosition();
}

// Brings a section in line with its switch. Turning on the price switch, for example, sets its
// text to 有効 and the state of the price bar to 1. An id that belongs to no section is ignored.
void QZelkSqlEditDialog::OnSectionSwitch(int nSwitchId) {
    for (const Section& section : kSections) {
        if (section.nSwitch != nSwitchId) continue;
        wxToggleButton* pSwitch = GetSwitch(nSwitchId);
        const bool bOn = pSwitch->GetValue();
        pSwitch->SetLabel(ToWx(bOn ? u"有効" : u"無効"));
        QTitleBar* pBar = GetBar(section.nBar);
        pBar->SetState(bOn ? 1 : 0);
        pBar->Layout();
        pBar->Refresh();
        return;
    }
}

void QZelkSqlEditDialog::OnCharHook(wxKeyEvent& event) {
    // Returning without Skip swallows the key, so Escape does not close the dialog as it would by
    // default.
    if (event.GetKeyCode() == WXK_ESCAPE) return;
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        wxWindow* pFocus = FindFocus();
        // Only the keyword edits take a new line; elsewhere Enter does nothing.
        if (pFocus != m_pNameEdit && pFocus != m_pCatchEdit) return;
    }
    // Skipping passes the key on to the focused control; without it no typing would reach the
    // edits.
    event.Skip();
}

// ---- Genre, shop and maker entries ------------------------------------------

void QZelkSqlEditDialog::OnGenreAdd() {
    QCondition* pCondition = m_model.GetCondition(QDQ_GENRE);
    // No genre condition means there is nothing to edit, so the picker is not opened.
    if (!pCondition) return;
    QSelectGenreDialog picker(nullptr);
    // Stands in as a tree with just a root when the workspace has no genres loaded.
    const QGenreNode empty(nullptr, u"TOP");
    picker.SetData(g_workspace.m_pGenreRoot ? *g_workspace.m_pGenreRoot : empty, *pCondition);
    // The list is refilled from the condition itself, which is where the picker's choice is
    // expected after OK.
    if (picker.ShowModal() == wxID_OK) FillNameList(QDQ_GENRE);
}

// Lets the user choose shop or maker names. The texts in m_texts and the bits in m_numbers belong
// together by index, so changing the chosen names also means sorting out which bits go with which
// name.
void QZelkSqlEditDialog::EditNames(int nCondition) {
    QCondition* pCondition = m_model.GetCondition(nCondition);
    if (!pCondition) return;
    const bool bShop = nCondition == QDQ_SHOP;
    // Copied before the chooser opens, because it receives a pointer to m_texts and may change it.
    // If A and B become B and C, index 0 still holds the bits of A; MatchNameBits needs the old
    // pairs to match bits by name.
    const std::vector<std::u16string> previousTexts = pCondition->m_texts;
    const std::vector<std::int32_t> previousBits = pCondition->m_numbers;
    QSelectStringListDialog chooser(nullptr);
    chooser.SetData(MakeNameChoiceList(bShop ? g_workspace.m_shopList : g_workspace.m_makerList),
                    &pCondition->m_texts);
    if (bShop)
        chooser.SetTexts(u"  ショップ名 選択ダイアログ", u"データショップ名", u"選択済みショップ名", u"ショップ名");
    else
        chooser.SetTexts(u"  メーカー名 選択ダイアログ", u"データメーカー名", u"選択済みメーカー名", u"メーカー名");
    if (chooser.ShowModal() != wxID_OK) return;
    QFilterEditorModel::MatchNameBits(*pCondition, previousTexts, previousBits);
    FillNameList(nCondition);
}

void QZelkSqlEditDialog::OnShopAdd() { EditNames(QDQ_SHOP); }
void QZelkSqlEditDialog::OnMakerAdd() { EditNames(QDQ_MAKER); }

// Shared by the three delete buttons. The list is rebuilt only if the model really removed
// something, and the rebuild leaves no row selected and the dropdowns disabled.
void QZelkSqlEditDialog::DeleteSelectedEntry(int nCondition) {
    const NameSection* pSection = NameSectionOf(nCondition);
    QCondition* pCondition = m_model.GetCondition(nCondition);
    if (!pSection || !pCondition) return;
    QCheckList* pList = GetList(pSection->nListId);
    const long nRow = SelectedRow(pList);
    if (nRow < 0) return;
    if (QFilterEditorModel::RemoveEntry(*pCondition, static_cast<int>(pList->GetItemData(nRow))))
        FillNameList(nCondition);
}

void QZelkSqlEditDialog::OnGenreDelete() { DeleteSelectedEntry(QDQ_GENRE); }
void QZelkSqlEditDialog::OnShopDelete() { DeleteSelectedEntry(QDQ_SHOP); }
void QZelkSqlEditDialog::OnMakerDelete() { DeleteSelectedEntry(QDQ_MAKER); }

// Makes the dropdowns of a section show the selected entry. It runs when a row is selected or
// deselected and after each fill, and it works from the list's present selection, so the caller
// only passes the list id.
void QZelkSqlEditDialog::OnListItemSelected(int nListId) {
    for (const NameSection& section : kNameSections) {
        if (section.nListId != nListId) continue;
        QCondition* pCondition = m_model.GetCondition(section.nCondition);
        if (!pCondition) return;
        QCheckList* pList = GetList(nListId);
        const long nRow = SelectedRow(pList);
        const bool bGenre = section.nCondition == QDQ_GENRE;
        wxChoice* pFirst = GetChoice(bGenre ? IDC_GENRE_CONNECTION : section.nCondition == QDQ_SHOP ? IDC_SHOP_AFFIRM
                                                                                                     : IDC_MAKER_AFFIRM);
        // Genre entries have a connection and an affirmation; shop and maker entries have just the
        // affirmation, so there is no second dropdown.
        wxChoice* pSecond = bGenre ? GetChoice(IDC_GENRE_AFFIRM) : nullptr;
        pFirst->Enable(nRow >= 0);
        if (pSecond) pSecond->Enable(nRow >= 0);
        if (nRow < 0) return;
        // The item data is the entry's index in m_texts, which is used instead of the row number.
        // It is checked against the texts before use, as the list could hold an index beyond them.
        const int nIndex = static_cast<int>(pList->GetItemData(nRow));
        if (nIndex >= static_cast<int>(pCondition->m_texts.size())) return;
        const std::int32_t nBits = QFilterEditorModel::EntryBits(*pCondition, nIndex);
        if (bGenre) {
            // Both start at -1 so that a dropdown keeps its present choice when the bits give no
            // value for it.
            int nConnection = -1, nAffirm = -1;
            QFilterEditorModel::GenreCombos(nBits, nConnection, nAffirm);
            // SetSelection from code sends no choice event, so showing an entry does not write
            // back to it through OnGenreComboChanged.
            if (nConnection >= 0) pFirst->SetSelection(nConnection);
            if (nAffirm >= 0) pSecond->SetSelection(nAffirm);
        } else if (const int nSelection = QFilterEditorModel::NameCombo(nBits); nSelection >= 0) {
            pFirst->SetSelection(nSelection);
        }
        return;
    }
}

// Writes the state of both genre dropdowns into the selected entry. The bits are always built from
// the pair, so changing one dropdown stores the other one's current value again.
void QZelkSqlEditDialog::OnGenreComboChanged() {
    QCondition* pCondition = m_model.GetCondition(QDQ_GENRE);
    const long nRow = SelectedRow(m_pGenreList);
    if (!pCondition || nRow < 0) return;
    const auto nIndex = static_cast<std::size_t>(m_pGenreList->GetItemData(nRow));
    if (nIndex >= pCondition->m_texts.size()) return;
    // m_numbers may be shorter than m_texts. With three texts, no numbers and index 1, it grows to
    // -1, -1, -1 before the middle one is written; without this the write would land outside the
    // vector.
    if (pCondition->m_numbers.size() <= nIndex) pCondition->m_numbers.resize(pCondition->m_texts.size(), -1);
    pCondition->m_numbers[nIndex] = QFilterEditorModel::GenreBits(GetChoice(IDC_GENRE_CONNECTION)->GetSelection(),
                                                                  GetChoice(IDC_GENRE_AFFIRM)->GetSelection());
}

// The counterpart for names with a single dropdown. Anything other than QDQ_SHOP is treated as the
// maker section.
void QZelkSqlEditDialog::OnNameComboChanged(int nCondition) {
    QCondition* pCondition = m_model.GetCondition(nCondition);
    QCheckList* pList = nCondition == QDQ_SHOP ? m_pShopList : m_pMakerList;
    const long nRow = SelectedRow(pList);
    if (!pCondition || nRow < 0) return;
    const auto nIndex = static_cast<std::size_t>(pList->GetItemData(nRow));
    if (nIndex >= pCondition->m_texts.size()) return;
    if (pCondition->m_numbers.size() <= nIndex) pCondition->m_numbers.resize(pCondition->m_texts.size(), -1);
    pCondition->m_numbers[nIndex] =
        QFilterEditorModel::NameBits(GetChoice(nCondition == QDQ_SHOP ? IDC_SHOP_AFFIRM : IDC_MAKER_AFFIRM)->GetSelection());
}

// ---- Sort rows ----------------------------------------------------------------

void QZelkSqlEditDialog::OnSortAdd() {
    // Here the list on screen changes first and is then stored, whereas moving and deleting change
    // the model first and reload the list from it.
    if (!m_model.IsEditable()) return;
    wxChoice* pField = GetChoice(IDC_SORT_FIELD);
    wxChoice* pOrder = GetChoice(IDC_SORT_ORDER);
    if (m_model.GetQuery() && pField->GetSelection() >= 0 && pOrder->GetSelection() >= 0) {
        // Tested before the insert, so the list does not grow past QFILTER_SORT_LIMIT through this
        // button; the user gets a message instead.
        if (m_pSortList->GetItemCount() >= QFILTER_SORT_LIMIT) {
            NotifyUser(kSortLimitMessage, QMB_OK);
        } else {
            const long n = m_pSortList->InsertItem(m_pSortList->GetItemCount(), pField->GetStringSelection());
            m_pSortList->SetItem(n, 1, pOrder->GetStringSelection());
            // A new row starts checked; ReadControls hands the check mark to the model along with
            // the field and direction.
            m_pSortList->CheckItem(n, true);
        }
    }
    StoreConditions();
}

// The model does the move and gets the row count along with the row. When it returns false nothing
// is reloaded, so the selection stays; after a successful move the list is rebuilt without one.
void QZelkSqlEditDialog::OnSortMove(bool bUp) {
    const long nRow = SelectedRow(m_pSortList);
    if (nRow < 0 || !m_model.MoveSortRow(static_cast<int>(nRow), m_pSortList->GetItemCount(), bUp)) return;
    LoadFromDataSet();
}

void QZelkSqlEditDialog::OnSortDelete() {
    const long nRow = SelectedRow(m_pSortList);
    // The reload happens only after the model reports a deletion, so the screen and the stored
    // rows keep the same order.
    if (nRow < 0 || !m_model.DeleteSortRow(static_cast<int>(nRow))) return;
    LoadFromDataSet();
}

// ---- Search and pages -----------------------------------------------------------

int QZelkSqlEditDialog::PerPage() const {
    const int nSelection = m_pPerPage->GetSelection();
    // Without a selection the size is 10, the same as the first choice InitControls offers.
    if (nSelection < 0) return 10;
    return static_cast<int>(reinterpret_cast<std::intptr_t>(m_pPerPage->GetClientData(static_cast<unsigned>(nSelection))));
}

// Rebuilds the page choices for a number of matches and returns to the first page. Three pages
// give the texts 1, 2 and 3 with the data 0, 1 and 2. With no pages the combo stays empty, which
// RenderResultPage takes as page 0.
void QZelkSqlEditDialog::FillPageCombo(int nCount) {
    m_pPage->Clear();
    const int nPages = FilterPageCount(nCount, PerPage());
    for (int i = 0; i < nPages; ++i)
        m_pPage->Append(ToWx(Format(u"%d", i + 1)), reinterpret_cast<void*>(static_cast<std::intptr_t>(i)));
    if (nPages > 0) m_pPage->SetSelection(0);
    // Attached again after each refill, so that the spin works with the new set of pages.
    m_pPageSpin->AttachCombo(m_pPage);
}

// Runs the filter with what the controls hold now. The page combo is filled before rendering
// because RenderResultPage takes the page from it, so each search starts on its first page.
void QZelkSqlEditDialog::OnSearch() {
    if (!m_model.IsEditable()) return;
    const int nCount = m_model.Search(ReadControls());
    m_pCount->SetLabel(ToWx(FilterCountText(nCount)));
    FillPageCombo(nCount);
    RenderResultPage();
    if (m_model.GetQuery()) FillMarkLists();
}

// A new page size needs no new search: the last match count is split into pages again and the
// first page is shown.
void QZelkSqlEditDialog::OnCountChanged() {
    if (!m_model.GetQuery()) return;
    FillPageCombo(m_model.GetMatchCount());
    RenderResultPage();
}

// Empty when there is no template, either because no path was given or because the file could not
// be read.
std::u16string QZelkSqlEditDialog::BaseUrl() const {
    // Relative addresses of the template (its style sheet) resolve beside it.
    return m_strTemplate.empty() ? std::u16string() : PathToFileUrl(m_strTemplatePath);
}

void QZelkSqlEditDialog::RenderResultPage() {
    QDataSet* pDataSet = m_model.GetDataSet();
    if (!pDataSet || !m_model.GetQuery()) return;
    // Pages are appended in order, so the selected position is the zero-based page number. An
    // empty combo gives -1, which is raised to 0.
    const int nPage = std::max(m_pPage->GetSelection(), 0);
    const std::u16string html = BuildFilterResultPage(m_strTemplate, *pDataSet, nPage, PerPage());
    // An empty result is not shown, so the browser keeps the page it had.
    if (!html.empty()) m_pResult->ShowHtml(html, BaseUrl());
}

// Reached from a selected row in a mark list and from a link in the result page. If no detail page
// can be built, the previous product stays visible.
void QZelkSqlEditDialog::ShowProductDetail(std::int32_t nProductId) {
    QDataSet* pDataSet = m_model.GetDataSet();
    if (!pDataSet || !m_model.GetQuery()) return;
    const std::u16string html = BuildFilterDetailPage(m_strTemplate, *pDataSet, nProductId);
    if (!html.empty()) m_pDetail->ShowHtml(html, BaseUrl());
}

// ---- Marks --------------------------------------------------------------------------

void QZelkSqlEditDialog::OnResultPageClick(const std::u16string& message) {
    if (!m_model.GetQuery()) return;
    std::vector<std::u16string> parts;
    SplitString(parts, message, u"\n");
    // A changed check box is sent as "input", mark name, state and value, one per line. The value
    // may contain line breaks itself, so everything from the fourth part on is joined again:
    // input, PICKUP, 1, ab, cd sets the pickup mark for the value "ab", line break, "cd".
    if (parts[0] == u"input" && parts.size() >= 4) {
        std::u16string value = parts[3];
        for (std::size_t i = 4; i < parts.size(); ++i) value += u"\n" + parts[i];
        const std::u16string& name = parts[1];
        const std::int32_t nBit = name == u"RECOMMENDATION" ? QMARK_RECOMMENDATION
                                  : name == u"PICKUP"       ? QMARK_PICKUP
                                  : name == u"EXCLUSION"    ? QMARK_EXCLUSION
                                                            : 0;
        // Only the text 1 means set; any other state is passed as false. A mark name that is not
        // one of the three arrives as bit 0.
        m_model.SetMark(value, nBit, parts[2] == u"1");
    } else {
        m_model.UpdateMarkedRecordLists();
        // A message of "link" and 123 opens the detail page of product 123. A link without a
        // number is ignored here, but the lists are still refreshed.
        if (parts[0] == u"link" && parts.size() >= 2 && !parts[1].empty()) ShowProductDetail(DigitsToInt(parts[1]));
    }
    FillMarkLists();
}

void QZelkSqlEditDialog::FillMarkLists() {
    for (int m = 0; m < 3; ++m) FillMarkList(m);
}

// Rebuilds one mark list from the model. Freeze and Thaw must stay paired around the work, or the
// list would no longer repaint.
void QZelkSqlEditDialog::FillMarkList(int nMark) {
    wxListCtrl* pList = GetMarkList(nMark);
    const MarkSection& section = kMarks[nMark];
    pList->Freeze();
    pList->ClearAll();
    // Nine tenths of the list's width, for example 261 of 290. ClearAll has removed the column, so
    // it is made again each time.
    pList->InsertColumn(0, ToWx(section.caption), wxLIST_FORMAT_LEFT, pList->GetClientSize().x * 9 / 10);
    for (const QMarkListItem& item : m_model.MarkListItems(section.nRecordList)) {
        const long n = pList->InsertItem(pList->GetItemCount(), ToWx(item.m_strName));
        // The product id stored here is what the selection handler and RemoveMarkOfSelected read
        // back.
        pList->SetItemData(n, item.m_nProductId);
    }
    pList->Thaw();
}

// Takes one mark off the selected product and refills just this list; unlike RemoveMarkFromAll it
// does not search again.
void QZelkSqlEditDialog::RemoveMarkOfSelected(int nMark) {
    if (!m_model.GetDataSet()) return;
    wxListCtrl* pList = GetMarkList(nMark);
    const long nRow = SelectedRow(pList);
    if (nRow >= 0) m_model.RemoveMark(static_cast<std::int32_t>(pList->GetItemData(nRow)), kMarks[nMark].nBit);
    if (m_model.GetQuery()) FillMarkList(nMark);
}

void QZelkSqlEditDialog::RemoveMarkFromAll(int nMark) {
    if (!m_model.GetQuery()) return;
    m_model.RemoveMarkFromAll(kMarks[nMark].nBit);
    FillMarkList(nMark);
    // The search renders the result page again, so its products are shown without the removed
    // mark.
    OnSearch();
}

void QZelkSqlEditDialog::CleanMarks(int nMark) {
    if (!m_model.GetCondition(QDQ_MARKS)) return;
    // Receives the current controls as well as the bit, so edits that have not been stored yet are
    // known to the model.
    m_model.CleanMarks(kMarks[nMark].nBit, ReadControls());
    FillMarkList(nMark);
}

// Hands the final state of the controls to the model before the modal loop ends. Closing the
// dialog with its close box does not come through here, so Finish is then not called.
void QZelkSqlEditDialog::OnOK(wxCommandEvent&) {
    m_model.Finish(ReadControls());
    EndModal(wxID_OK);
}

}  // namespace zelk
