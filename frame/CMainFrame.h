#pragma once
// CMainFrame is the program's one main window. Three splitters divide it into
// four panes: on the left the project view above the property view, on the
// right the browser view above the content view. It carries the main menu
// with its accelerators and answers the commands that belong to the window
// itself (settings, web pages, help, exit, the edit keys, pane switching);
// the project commands (new, open, save, recent projects, about) go on to
// the application, which owns the document.
//
// The frame shows neither a status bar nor a tool bar. It is made once and
// lives until the program ends; new and open projects reuse it and its panes.

#include "frame/QPaneLayout.h"

#include <wx/accel.h>
#include <wx/defs.h>
#include <wx/frame.h>
#include <wx/splitter.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class wxMenu;

namespace zelk {

class CTvix2View;
class QBrowserView;
class QContentView;
class QPropertyView;

// Command ids of the main menu and the accelerators. The commands every
// program has use the toolkit's own ids; the program's own commands have a
// range of their own.
enum : int {
    ID_FILE_NEW = wxID_NEW,
    ID_FILE_OPEN = wxID_OPEN,
    ID_FILE_SAVE = wxID_SAVE,
    ID_FILE_SAVE_AS = wxID_SAVEAS,
    // The first of the eight recent-project entries (wxID_FILE1 .. wxID_FILE8).
    ID_FILE_MRU_FILE1 = wxID_FILE1,
    ID_EDIT_COPY = wxID_COPY,
    ID_EDIT_CUT = wxID_CUT,
    ID_EDIT_PASTE = wxID_PASTE,
    ID_EDIT_UNDO = wxID_UNDO,
    ID_APP_ABOUT = wxID_ABOUT,
    ID_APP_EXIT = wxID_EXIT,
    ID_HELP_FINDER = wxID_HELP_SEARCH,
    ID_CONTEXT_HELP = wxID_CONTEXT_HELP,
    ID_HELP = wxID_HELP,
    ID_DEFAULT_HELP = wxID_HELP_CONTENTS,
    ID_NEXT_PANE = wxID_HIGHEST + 80,
    ID_PREV_PANE = wxID_HIGHEST + 81,
    ID_DATA_UPDATE = wxID_HIGHEST + 39,
    ID_TOOL_DIRECTORY = wxID_HIGHEST + 41,
    ID_SELLER_ID = wxID_HIGHEST + 43,
    ID_USER_DATA_IMPORT = wxID_HIGHEST + 47,
    ID_HELP_HOME_PAGE = wxID_HIGHEST + 51,
    ID_BLOG_PAGE = wxID_HIGHEST + 53,
};

// The program's name in window titles.
inline constexpr char16_t kFrameTitle[] = u"Zelk-Sitova";


// The splitter of the main window's panes. Its split is static: a pane never
// disappears when its sash is dragged to the edge. The first pane keeps an
// ideal size (the one it was given, then the one the user dragged it to),
// which every resize of the window restores as far as the room allows. The
// sash is a bar in the colour of buttons with a line along each pane.
class QSplitterWnd : public wxSplitterWindow {
public:
    QSplitterWnd(wxWindow* pParent, wxWindowID id);

    // Splits into the two panes (side by side when bVertical, else one above
    // the other), the first of the ideal size, neither smaller than nMinimum.
    void SplitStatic(wxWindow* pFirst, wxWindow* pSecond, bool bVertical, int nIdeal, int nMinimum);

    // The pane at (row, col) of this splitter's one row or column of two
    // panes; null for any other place.
    wxWindow* GetPane(int nRow, int nCol) const;

    int GetIdealPosition() const { return m_nIdeal; }
    QSplitterMetrics GetMetrics() const;

protected:
    void DrawSash(wxDC& dc) override;

private:
    void OnSize(wxSizeEvent& event);
    void OnSashResize(wxSplitterEvent& event);
    void OnSashChanged(wxSplitterEvent& event);

    int m_nIdeal = 0;
    bool m_bResizing = false;

    wxDECLARE_EVENT_TABLE();
};

class CMainFrame : public wxFrame {
public:
    // Makes the window with its menu, accelerators, splitters and panes. It
    // starts maximised; it is not shown until the caller shows it.
    CMainFrame();

    // The program's main window; null when it is not (yet) a CMainFrame.
    static CMainFrame* GetMainFrame();

    // The outer splitter (one row, two columns) and the splitters of its two
    // columns (two rows each).
    QSplitterWnd* m_pSplitter = nullptr;
    QSplitterWnd* m_pLeftSplitter = nullptr;
    QSplitterWnd* m_pRightSplitter = nullptr;

    // The panes: left (0,0), left (1,0), right (0,0), right (1,0).
    CTvix2View* GetProjectView() const;
    QPropertyView* GetPropertyView() const;
    QBrowserView* GetBrowserView() const;
    QContentView* GetContentView() const;
    // The four panes in the order in which F6 moves through them.
    std::vector<wxWindow*> GetPanes() const;

    // The submenu of recent projects, for the application's file history.
    wxMenu* GetRecentProjectMenu() const { return m_pRecentMenu; }

    // The window title: "<document> - Zelk-Sitova", or the program's name
    // alone for an empty document name.
    void SetDocumentTitle(const wxString& documentName);

    // Opens an address in the user's web browser. The frame calls it only
    // with http and https addresses; the default is the desktop's browser.
    using WebPageOpener = std::function<void(const wxString& url)>;
    void SetWebPageOpener(WebPageOpener opener) { m_openWebPage = std::move(opener); }

    // Whether a command of the menu can be chosen now; every command of the
    // program's menus has its dialog, so all of them can.
    static bool IsCommandAvailable(int nCommand);

    // The accelerator keys of the main window.
    static std::vector<wxAcceleratorEntry> GetAcceleratorEntries();

    // The sizes the panes start with, as the splitters apply them.
    static QPaneLayoutRequest GetLayoutRequest();

    // Asks for the file the user data import reads; an empty path when the
    // user cancels. Tests put a prompt of their own in place of the dialog.
    using ImportSourcePrompt = std::function<wxString()>;
    void SetImportSourcePrompt(ImportSourcePrompt prompt) { m_promptImportSource = std::move(prompt); }

private:
    void BuildMenus();
    void BuildPanes();

    void OnAppExit(wxCommandEvent& event);
    void OnHelpHomePage(wxCommandEvent& event);
    void OnBlogPage(wxCommandEvent& event);
    void OnToolDirectory(wxCommandEvent& event);
    void OnSellerId(wxCommandEvent& event);
    void OnUserDataImport(wxCommandEvent& event);
    void OnDataUpdate(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnEditCommand(wxCommandEvent& event);
    void OnNextPane(wxCommandEvent& event);
    void OnUpdateCommand(wxUpdateUIEvent& event);
    void OnUpdateRecentProjects(wxUpdateUIEvent& event);

    // Opens the page when the address is an http or https address; any other
    // address (empty, a local file, a script) is not opened.
    void OpenWebPage(std::u16string_view url);
    // The pane holding the focus, or null.
    wxWindow* FindFocusedPane() const;

    CTvix2View* m_pProjectView = nullptr;
    QPropertyView* m_pPropertyView = nullptr;
    QBrowserView* m_pBrowserView = nullptr;
    QContentView* m_pContentView = nullptr;
    wxMenu* m_pRecentMenu = nullptr;
    int m_nRecentMenuItemId = wxID_ANY;
    WebPageOpener m_openWebPage;

    wxDECLARE_EVENT_TABLE();
    ImportSourcePrompt m_promptImportSource;
};

}  // namespace zelk
