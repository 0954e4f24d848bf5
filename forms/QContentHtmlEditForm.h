#pragma once
// QContentHtmlEditForm is the content pane's editor of the content selected
// in the project tree. A general content's HTML body is edited as text; for
// a data content the user texts of the products it shows are edited one
// product and field at a time, written at every keystroke into the product
// database, the user's product-introduction database and the in-memory
// product table. Every change shows at once in the browser pane: after one
// full build of the content's page, a keystroke only replaces the inner
// HTML of the page's "target" element, as long as the site's set of page
// files stays the same.
//
// Around the text: the tag command groups (each opens its popup, some then
// a tag maker), a tool bar (cut, copy, paste, link, image, file
// registration), key chords that insert HTML, "更新" (the content's page
// again), "全て更新" (the site's whole preview) and "blog" (a blog text for
// the edited product, opened in the user's text editor).

#include "forms/QHtmlTextOperations.h"
#include "frame/QPaneForms.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class wxButton;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace zelk {

class CListpreviewie;
class QCommandList;
class QComboBox;
class QContent;
class QControlEvent;
class QDataSet;
class QSite;
class QSpin;
class QTitleFrame;
class QToolBar;

class QContentHtmlEditForm : public wxPanel, public QContentEditor {
public:
    enum {
        IDD = 143,
        IDC_TITLE = 1102,
        IDC_TEXT = 1104,
        IDC_PAGE = 1108,
        IDC_TOOLBAR = 1109,
        IDC_PRODUCT = 1110,
        IDC_COMMANDS = 1111,
        IDC_UPDATE = 1112,
        IDC_UPDATE_ALL = 1113,
        IDC_FIELD = 1114,
        IDC_BLOG = 1115,
        IDC_STATUS = 1116,
        IDC_PAGE_SPIN = 1208,
        IDC_PRODUCT_SPIN = 1209,
        IDC_FIELD_SPIN = 1210,
    };
    // The tool bar's buttons.
    enum { TOOL_CUT, TOOL_COPY, TOOL_PASTE, TOOL_LINK, TOOL_IMAGE, TOOL_REGISTER, kToolCount };
    static constexpr int kPreviewTimerId = 100;
    static constexpr int kPreviewTimerMs = 100;
    static constexpr int kFlushTimerId = 101;

    explicit QContentHtmlEditForm(wxWindow* pParent);
    ~QContentHtmlEditForm() override;

    wxWindow* GetFormWindow() override { return this; }
    // Releases the bound content (its editor state reset), binds the new
    // one (null: none) and reloads.
    void SetContent(QContent* pContent) override;
    QContent* GetContent() const { return m_pContent; }
    // Fills the controls from the content and previews it: page -1 builds
    // every page of the content's page, n >= 0 only page n.
    void Reload(int nPage);

    // The text operations on the text control (texts in the model's form,
    // "\r\n" for a line break).
    void InsertText(std::u16string_view text);
    void WrapSelection(std::u16string_view open, std::u16string_view close);
    void InsertList(std::u16string_view open, std::u16string_view itemOpen, std::u16string_view itemClose,
                    std::u16string_view close);
    void ReplaceInSelection(std::u16string_view from, std::u16string_view to);

    // What the chosen command of a group's popup does.
    void RunTagCommand(int nGroup, int nIndex);
    // What a tool bar button does.
    void RunToolButton(int nIndex);
    // The three buttons of the left column.
    void OnUpdatePage();
    void OnUpdateAll();
    void OnBlog();

    // The state of the text control as the operations see it.
    QTextState GetTextState() const;
    // The edited text in the model's form.
    std::u16string GetModelText() const;

    wxTextCtrl* GetTextCtrl() const { return m_pText; }
    QComboBox* GetPageChoice() const { return m_pPage; }
    QComboBox* GetProductChoice() const { return m_pProduct; }
    QComboBox* GetFieldChoice() const { return m_pField; }
    QSpin* GetPageSpin() const { return m_pPageSpin; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    QCommandList* GetCommandList() const { return m_pCommands; }
    QTitleFrame* GetTitleFrame() const { return m_pTitle; }
    wxButton* GetUpdateButton() const { return m_pUpdate; }
    wxButton* GetUpdateAllButton() const { return m_pUpdateAll; }
    wxButton* GetBlogButton() const { return m_pBlog; }
    // What the last write into the product data could not do; empty when
    // it all went in.
    std::u16string GetStatusText() const;
    // How the previews went: full builds of the content's page, in-place
    // changes handed to the page, and in-place texts dropped because a
    // newer one came before the page took them.
    int GetFullPreviewCount() const { return m_nFullPreviews; }
    int GetInPlaceCount() const { return m_nInPlaceSent; }
    int GetSupersededCount() const { return m_nSuperseded; }
    // True when no change is on its way to the page and no scroll waits.
    bool IsPreviewSettled() const {
        return m_nPendingRequest == 0 && !m_bQueued && !m_previewTimer.IsRunning() && !m_flushTimer.IsRunning();
    }
    // The product ids behind the product choice's entries, in its order.
    const std::vector<std::uint32_t>& GetProductIds() const { return m_productIds; }

private:
    void MakeControls();
    void LayOut();
    void OnSize(wxSizeEvent& event);
    void OnCharHook(wxKeyEvent& event);
    bool HandleKey(const wxKeyEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnButtonClicked(QControlEvent& event);
    void OnButtonHover(QControlEvent& event);
    void OnCommandButton(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnFlushTimer(wxTimerEvent& event);
    void OnInnerHtmlSet(wxCommandEvent& event);

    void ReleaseContent();
    void ReloadGeneral(std::u16string& previewText);
    // False when the content's data set gives nothing to fill.
    bool ReloadData(std::u16string& previewText, std::u16string& productIdText);
    void TextChanged();
    void WriteDataText(const std::u16string& text);
    void EnableChoices(bool bEnable);
    void ApplyEdit(const QTextEdit& edit);
    void RestoreSelection(const QTextState& state);
    void SetStatus(const std::u16string& text);

    // The preview: in place when the page set is unchanged since the last
    // full build, else a full build that the browser pane then shows.
    bool BuildContentPage(std::u16string& file, int nPage);
    void ShowPreview(const std::u16string& text, const std::u16string& productIdText, int nPage);
    void SendInPlace(std::u16string html);
    CListpreviewie* BrowserControl();
    void ScrollToAnchor();

    // The data content's parts, found afresh each time (null when missing).
    QSite* SiteOfContent() const;
    QDataSet* DataSetOfContent() const;
    int PageChoice() const;

    QContent* m_pContent = nullptr;
    bool m_bLoading = false;
    bool m_bApplying = false;
    std::vector<std::u16string> m_pageFiles;
    std::u16string m_strPendingAnchor;
    wxTimer m_previewTimer;
    wxTimer m_flushTimer;

    // The product choice's entries: the product id and the product's
    // place on the page, item by item.
    std::vector<std::uint32_t> m_productIds;
    std::vector<int> m_productPlaces;

    // The in-place change handed to the page and not answered yet (0:
    // none), the newest text waiting behind it, and where the pending
    // change went.
    long m_nPendingRequest = 0;
    bool m_bQueued = false;
    std::u16string m_strQueuedHtml;
    CListpreviewie* m_pBoundBrowser = nullptr;
    wxLongLong m_nPendingSince = 0;

    int m_nFullPreviews = 0;
    int m_nInPlaceSent = 0;
    int m_nSuperseded = 0;

    QTitleFrame* m_pTitle = nullptr;
    QCommandList* m_pCommands = nullptr;
    QToolBar* m_pToolBar = nullptr;
    wxTextCtrl* m_pText = nullptr;
    QComboBox* m_pPage = nullptr;
    QSpin* m_pPageSpin = nullptr;
    QComboBox* m_pProduct = nullptr;
    QSpin* m_pProductSpin = nullptr;
    QComboBox* m_pField = nullptr;
    QSpin* m_pFieldSpin = nullptr;
    wxButton* m_pUpdate = nullptr;
    wxButton* m_pUpdateAll = nullptr;
    wxButton* m_pBlog = nullptr;
    wxStaticText* m_pStatus = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The maker the content pane uses.
QContentEditor* MakeContentHtmlEditForm(wxWindow* pPane);

// The clipboard as plain text: the text, empty when it holds none or
// cannot be opened; setting gives false when it cannot be set.
std::u16string GetClipboardText();
bool SetClipboardText(std::u16string_view text);

}  // namespace zelk
