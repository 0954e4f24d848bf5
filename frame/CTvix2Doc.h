#pragma once
// CTvix2Doc is the document of the one open project. The project itself
// lives in the workspace (g_workspace.m_project); the document holds only
// what belongs to the file: its path, whether the project changed since it
// was opened or saved, and the list of recently opened projects. New, open
// and save hand the work to the workspace's project file functions.
//
// The project counts as modified when something set the flag or when any
// object of the model was stamped since the flag was last cleared, so no
// edit is lost on closing without being asked about. Only changes of the
// model count: a new or opened project, a selection, an expanded item or a
// preview build leave the project unchanged.
//
// It also answers the file commands of the main menu (new, open, save,
// save as, the recent projects) when the application passes them on, and
// tells the main window's panes when the project was replaced
// (QEVT_INITIAL_UPDATE), so that they rebuild what they show.

#include "model/QWorkspace.h"
#include "model/util/QNotifier.h"

#include <wx/event.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

class wxFileConfig;
class wxFileHistory;
class wxMenu;
class wxTopLevelWindow;
class wxWindow;

namespace zelk {

// Sent, without travelling to the parents, to the main window and every
// window inside it after a new project was made or a project was opened:
// the panes drop what they show of the old project and show the new one.
wxDECLARE_EVENT(QEVT_INITIAL_UPDATE, wxCommandEvent);

// The texts and the file type of the document.
inline constexpr char16_t kProjectFilter[] = u"Zelk-Sitova Files (*.kvq)|*.kvq";
// The name of a project that was never saved.
inline constexpr char16_t kUntitledName[] = u"無題";
// The caption of the document's questions and error messages.
inline constexpr const char16_t* kAppDisplayName = kMessageCaption;
// The number of recent projects kept.
inline constexpr int kRecentFileCount = 8;

class CTvix2Doc : public wxEvtHandler, public QProjectDocument {
public:
    // nFirstRecentId: the command id of the first recent-project entry
    // (the next seven follow it).
    explicit CTvix2Doc(int nFirstRecentId);
    ~CTvix2Doc() override;
    CTvix2Doc(const CTvix2Doc&) = delete;
    CTvix2Doc& operator=(const CTvix2Doc&) = delete;

    // ---- QProjectDocument ----
    // Clearing also takes the model's present state as the saved one.
    void SetModifiedFlag(bool bModified = true) override;

    bool IsModified() const override;

    // The project file's path in the file system; empty for a project that
    // was never saved.
    const wxString& GetPathName() const { return m_strPathName; }
    // The file name without folder, or "無題".
    wxString GetTitle() const;

    // ---- The document's own steps ----
    // Makes a new project in the workspace; the document then has no file
    // and the project counts as unchanged. Always true.
    bool OnNewDocument();
    // Opens the project file (loading the settings first when they were not
    // loaded yet); the opened project counts as unchanged. On failure the
    // user is told and the open project stays exactly as it was (its tree,
    // file and changes); only when no project was made yet does a new one
    // take its place.
    bool OnOpenDocument(const wxString& path);
    // Saves the project into the file. On success the document takes the
    // path and is no longer modified; on failure the user is told and the
    // document keeps its path and stays modified.
    bool OnSaveDocument(const wxString& path);
    // Asks whether to save a modified project: true when the caller may go
    // on (saved, or not to be saved), false when the user cancelled or the
    // save failed.
    bool SaveModified();

    // ---- The file commands ----
    // The new-project command: the first time it loads the program's
    // settings, later times it keeps the main window's place for the view to
    // restore; then it asks to save and makes a new project. false when the
    // user cancelled.
    bool FileNew();
    int GetFileNewCount() const { return m_nFileNewCount; }
    // Asks for a project file and opens it.
    bool FileOpen();
    // Asks to save, then opens the file and puts it at the top of the
    // recent projects; a file that cannot be opened leaves the list.
    bool OpenDocumentFile(const wxString& path);
    // Saves into the document's file, asking for one when it has none.
    bool FileSave();
    // Asks for a file and saves into it.
    bool FileSaveAs();
    // Opens the recent project at that place of the list (0 is the newest).
    bool OpenRecentFile(int nIndex);

    // ---- The recent projects ----
    // Reads the list from the file (in the program root) and writes every
    // change back there.
    void LoadRecentFiles(const wxString& configPath);
    // Shows the list in the menu (replacing the menu it was shown in).
    void UseRecentFileMenu(wxMenu* pMenu);
    int GetRecentFileCount() const;
    wxString GetRecentFile(int nIndex) const;

    // The main window: its title follows the document's name, it owns the
    // file dialogs and it receives QEVT_INITIAL_UPDATE.
    void SetFrame(wxTopLevelWindow* pFrame);
    wxTopLevelWindow* GetFrame() const { return m_pFrame; }

    // Asks the user for a file to open (bSave false) or to save into; an
    // empty string when cancelled. The default shows the file dialog; tests
    // answer instead.
    using PathPrompt = std::function<wxString(bool bSave, const wxString& defaultName)>;
    void SetPathPrompt(PathPrompt prompt) { m_promptPath = std::move(prompt); }

private:
    void OnCommand(wxCommandEvent& event);
    wxString PromptPath(bool bSave, const wxString& defaultName);
    void TakeModelState();
    void SetPathName(const wxString& path);
    void UpdateFrameTitle();
    void AddToRecentFiles(const wxString& path);
    void SaveRecentFiles();
    void SendInitialUpdate();

    wxString m_strPathName;
    bool m_bModified = false;
    bool m_bHasProject = false;  // a new or open has run
    std::uint64_t m_nSavedChangeCount = 0;
    int m_nFileNewCount = 0;
    int m_nFirstRecentId;
    std::unique_ptr<wxFileHistory> m_pRecentFiles;
    std::unique_ptr<wxFileConfig> m_pRecentConfig;
    wxTopLevelWindow* m_pFrame = nullptr;
    PathPrompt m_promptPath;
};

}  // namespace zelk
