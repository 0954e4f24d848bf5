#pragma once
// CTvix2App is the program's application object. Its start-up finds the
// program root, makes sure only one copy of the program runs on it, installs
// the frame's implementations of the core's interfaces (message boxes, shell
// functions, the progress window), registers the project file type with the
// desktop, and opens the main window with a new project, or with the
// project file named on the command line. It owns the document and passes
// the project commands of the main menu to it.

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/string.h>

#include <memory>
#include <string>

class wxLocale;
class wxSingleInstanceChecker;

namespace zelk {

class CMainFrame;
class CTvix2Doc;
class QModelessProgressFactory;
class QTreeImages;
class QWxNotifier;
class QWxShellServices;

// The text shown when a copy of the program already runs.
inline constexpr char16_t kAlreadyRunningText[] = u"ZELK-SITOVAは既に起動しています。";
// The lock that one running copy holds, in the program root.
inline constexpr char kInstanceLockName[] = "ZELK-SITOVA.lock";
// The file of the recent projects, in the program root.
inline constexpr char kRecentFilesName[] = "recent_projects.ini";

class CTvix2App : public wxApp {
public:
    CTvix2App();
    ~CTvix2App() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

    // The running application; null when the toolkit's application object
    // is another one (in tests).
    static CTvix2App* Get();

    CTvix2Doc* GetDocument() const { return m_pDocument.get(); }
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }

    void OnAppAbout(wxCommandEvent& event);
    void OnFileNew(wxCommandEvent& event);
    void OnFileOpen(wxCommandEvent& event);
    // Save, save as and the recent projects, for the document.
    void OnDocumentCommand(wxCommandEvent& event);

private:
    bool CheckSingleInstance(const std::u16string& root);
    void OnMainFrameClose(wxCloseEvent& event);

    // Opens the project named on the command line, or a new one. It runs
    // once the main window is on the screen, so that the messages of the
    // settings load and of the open stand over it.
    void OpenStartProject();

    std::unique_ptr<wxLocale> m_pLocale;
    std::unique_ptr<wxSingleInstanceChecker> m_pInstanceChecker;
    std::unique_ptr<QWxNotifier> m_pNotifier;
    std::unique_ptr<QWxShellServices> m_pShellServices;
    std::unique_ptr<QModelessProgressFactory> m_pProgressFactory;
    std::unique_ptr<QTreeImages> m_pTreeImages;
    std::unique_ptr<CTvix2Doc> m_pDocument;
    CMainFrame* m_pMainFrame = nullptr;
    wxString m_strStartFile;

    wxDECLARE_EVENT_TABLE();
};

// The about box: the program's icon, name and version, and OK. It is as
// wide as its caption and texts need, and keeps its size.
class CAboutDlg : public wxDialog {
public:
    explicit CAboutDlg(wxWindow* pParent);
};

// The locale of the user's language (from the environment), so that the
// toolkit's own dialogs speak it; null when the system has no locale for
// it. Numbers keep the C form, which the stored files use.
std::unique_ptr<wxLocale> MakeUserLocale();

// Files dropped on the main window: the first one is opened as a project,
// once the drop has finished.
class CTvix2DropTarget : public wxFileDropTarget {
public:
    explicit CTvix2DropTarget(CTvix2Doc& document) : m_document(document) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    CTvix2Doc& m_document;
};

// The program's icon (the main window's and the about box's); an invalid
// bitmap when its file is missing.
wxBitmap LoadProgramIcon();

}  // namespace zelk
