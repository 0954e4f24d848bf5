#include "frame/CTvix2Doc.h"

#include "frame/CMainFrame.h"
#include "frame/WxText.h"
#include "model/QNode.h"
#include "model/QProjectFile.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"

#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/toplevel.h>

#include <filesystem>
#include <vector>

namespace zelk {

wxDEFINE_EVENT(QEVT_INITIAL_UPDATE, wxCommandEvent);

namespace {

constexpr char16_t kAskToSave[] = u"%s への変更を保存しますか?";
constexpr char16_t kOpenTitle[] = u"ファイルを開く";
constexpr char16_t kSaveTitle[] = u"名前を付けて保存";
// The group of the recent projects in their file.
constexpr char kRecentGroup[] = "/Recent File List";

std::u16string ToCorePath(const wxString& path) { return FromFsPath(std::filesystem::path(path.utf8_string())); }

void CollectWindows(wxWindow* pWindow, std::vector<wxWindow*>& out) {
    out.push_back(pWindow);
    for (wxWindow* pChild : pWindow->GetChildren()) {
        // Dialogs and other windows of their own are not panes.
        if (!pChild->IsTopLevel()) CollectWindows(pChild, out);
    }
}

}  // namespace

CTvix2Doc::CTvix2Doc(int nFirstRecentId)
    : m_nFirstRecentId(nFirstRecentId),
      m_pRecentFiles(std::make_unique<wxFileHistory>(kRecentFileCount, nFirstRecentId)) {
    Bind(wxEVT_MENU, &CTvix2Doc::OnCommand, this, ID_FILE_NEW);
    Bind(wxEVT_MENU, &CTvix2Doc::OnCommand, this, ID_FILE_OPEN);
    Bind(wxEVT_MENU, &CTvix2Doc::OnCommand, this, ID_FILE_SAVE);
    Bind(wxEVT_MENU, &CTvix2Doc::OnCommand, this, ID_FILE_SAVE_AS);
    Bind(wxEVT_MENU, &CTvix2Doc::OnCommand, this, nFirstRecentId, nFirstRecentId + kRecentFileCount - 1);
    TakeModelState();
}

CTvix2Doc::~CTvix2Doc() {
    if (g_workspace.m_pDocument == this) g_workspace.m_pDocument = nullptr;
    UseRecentFileMenu(nullptr);
}

void CTvix2Doc::SetModifiedFlag(bool bModified) {
    m_bModified = bModified;
    if (!bModified) TakeModelState();
}

bool CTvix2Doc::IsModified() const {
    return m_bModified || QNode::GetChangeCount() != m_nSavedChangeCount;
}

void CTvix2Doc::TakeModelState() { m_nSavedChangeCount = QNode::GetChangeCount(); }

wxString CTvix2Doc::GetTitle() const {
    if (m_strPathName.empty()) return ToWx(kUntitledName);
    return wxFileName(m_strPathName).GetFullName();
}

void CTvix2Doc::SetPathName(const wxString& path) {
    m_strPathName = path;
    UpdateFrameTitle();
}

void CTvix2Doc::SetFrame(wxTopLevelWindow* pFrame) {
    m_pFrame = pFrame;
    auto* pMain = dynamic_cast<CMainFrame*>(pFrame);
    UseRecentFileMenu(pMain ? pMain->GetRecentProjectMenu() : nullptr);
    UpdateFrameTitle();
}

void CTvix2Doc::UpdateFrameTitle() {
    // Until the first project is made the window keeps the program's name.
    if (!m_bHasProject) return;
    if (auto* pMain = dynamic_cast<CMainFrame*>(m_pFrame))
        pMain->SetDocumentTitle(GetTitle());
    else if (m_pFrame)
        m_pFrame->SetTitle(GetTitle() + " - " + ToWx(kFrameTitle));
}

// ---- The document's steps ---------------------------------------------------

bool CTvix2Doc::OnNewDocument() {
    m_bHasProject = true;
    SetPathName(wxString());
    // The workspace remembers the document and tells it that the new
    // project is unchanged.
    g_workspace.NewProject(this);
    SetModifiedFlag(false);
    SendInitialUpdate();
    return true;
}

bool CTvix2Doc::OnOpenDocument(const wxString& path) {
    // Started with a project file: no new project was made before, so the
    // settings load now.
    if (!g_bSettingsLoaded) g_workspace.LoadSettings();
    g_workspace.m_pDocument = this;

    // The workspace tells the user why a file does not open, and leaves the
    // open project, its file and its changes as they were.
    const bool bWasModified = IsModified();
    if (!g_workspace.OpenProjectFile(ToCorePath(path))) {
        // Only at start-up, before any project was made, is there none to
        // keep: a new one takes its place.
        if (!m_bHasProject)
            OnNewDocument();
        else if (!bWasModified)
            // What was read of the file was stamped as it was made, but none
            // of it is part of the project.
            SetModifiedFlag(false);
        return false;
    }
    m_bHasProject = true;
    SetPathName(path);
    // An opened project is as its file has it: unchanged.
    SetModifiedFlag(false);
    SendInitialUpdate();
    return true;
}

bool CTvix2Doc::OnSaveDocument(const wxString& path) {
    // The workspace tells the user why a save fails; the file it replaces
    // stays as it was.
    if (!g_workspace.SaveProjectFile(ToCorePath(path))) return false;
    SetModifiedFlag(false);
    SetPathName(path);
    AddToRecentFiles(path);
    return true;
}

bool CTvix2Doc::SaveModified() {
    if (!IsModified()) return true;
    const wxString name = m_strPathName.empty() ? GetTitle() : m_strPathName;
    const int nAnswer = NotifyUser(FromWx(wxString::Format(ToWx(kAskToSave), name)),
                                   QMB_YESNOCANCEL | QMB_ICONQUESTION, kAppDisplayName);
    if (nAnswer == QID_NO) return true;
    if (nAnswer != QID_YES) return false;
    return FileSave();
}

// ---- Commands ---------------------------------------------------------------

bool CTvix2Doc::FileNew() {
    if (m_nFileNewCount == 0) {
        g_workspace.LoadSettings();
    } else if (m_pFrame) {
        const wxRect rect = m_pFrame->GetRect();
        g_workspace.m_rcMainWindow = QScreenRect{rect.GetLeft(), rect.GetTop(), rect.GetRight() + 1, rect.GetBottom() + 1};
        g_workspace.m_bMainWindowSaved = true;
    }
    ++m_nFileNewCount;
    if (!SaveModified()) return false;
    return OnNewDocument();
}

bool CTvix2Doc::FileOpen() {
    const wxString path = PromptPath(false, wxString());
    if (path.empty()) return false;
    return OpenDocumentFile(path);
}

bool CTvix2Doc::OpenDocumentFile(const wxString& path) {
    if (!SaveModified()) return false;
    wxFileName name(path);
    name.MakeAbsolute();
    const wxString full = name.GetFullPath();
    if (!OnOpenDocument(full)) {
        for (size_t i = 0; i < m_pRecentFiles->GetCount(); ++i) {
            if (wxFileName(m_pRecentFiles->GetHistoryFile(i)) == name) {
                m_pRecentFiles->RemoveFileFromHistory(i);
                SaveRecentFiles();
                break;
            }
        }
        return false;
    }
    AddToRecentFiles(full);
    return true;
}

bool CTvix2Doc::FileSave() {
    if (m_strPathName.empty()) return FileSaveAs();
    return OnSaveDocument(m_strPathName);
}

bool CTvix2Doc::FileSaveAs() {
    wxString defaultName = m_strPathName.empty() ? wxString(ToWx(kUntitledName)) : m_strPathName;
    wxString path = PromptPath(true, defaultName);
    if (path.empty()) return false;
    wxFileName name(path);
    if (!name.HasExt()) name.SetExt(ToWx(kProjectFileExtension).Mid(1));
    name.MakeAbsolute();
    return OnSaveDocument(name.GetFullPath());
}

bool CTvix2Doc::OpenRecentFile(int nIndex) {
    if (nIndex < 0 || nIndex >= GetRecentFileCount()) return false;
    return OpenDocumentFile(m_pRecentFiles->GetHistoryFile(static_cast<size_t>(nIndex)));
}

void CTvix2Doc::OnCommand(wxCommandEvent& event) {
    const int nId = event.GetId();
    if (nId == ID_FILE_NEW)
        FileNew();
    else if (nId == ID_FILE_OPEN)
        FileOpen();
    else if (nId == ID_FILE_SAVE)
        FileSave();
    else if (nId == ID_FILE_SAVE_AS)
        FileSaveAs();
    else if (nId >= m_nFirstRecentId && nId < m_nFirstRecentId + kRecentFileCount)
        OpenRecentFile(nId - m_nFirstRecentId);
    else
        event.Skip();
}

wxString CTvix2Doc::PromptPath(bool bSave, const wxString& defaultName) {
    if (m_promptPath) return m_promptPath(bSave, defaultName);
    wxString folder;
    wxString file;
    if (!defaultName.empty()) {
        wxFileName name(defaultName);
        folder = name.GetPath();
        file = name.GetFullName();
        if (bSave && !name.HasExt()) file += ToWx(kProjectFileExtension);
    }
    wxFileDialog dialog(m_pFrame, ToWx(bSave ? kSaveTitle : kOpenTitle), folder, file, ToWx(kProjectFilter),
                        bSave ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    if (dialog.ShowModal() != wxID_OK) return wxString();
    return dialog.GetPath();
}

// ---- Recent projects --------------------------------------------------------

void CTvix2Doc::LoadRecentFiles(const wxString& configPath) {
    m_pRecentConfig = std::make_unique<wxFileConfig>(wxString(), wxString(), configPath, wxString(),
                                                     wxCONFIG_USE_LOCAL_FILE);
    // Paths are kept as written: a "$" in a folder name is no variable.
    m_pRecentConfig->SetExpandEnvVars(false);
    m_pRecentConfig->SetPath(kRecentGroup);
    m_pRecentFiles->Load(*m_pRecentConfig);
}

void CTvix2Doc::SaveRecentFiles() {
    if (!m_pRecentConfig) return;
    m_pRecentConfig->SetPath(kRecentGroup);
    m_pRecentFiles->Save(*m_pRecentConfig);
    m_pRecentConfig->Flush();
}

void CTvix2Doc::AddToRecentFiles(const wxString& path) {
    m_pRecentFiles->AddFileToHistory(path);
    SaveRecentFiles();
}

void CTvix2Doc::UseRecentFileMenu(wxMenu* pMenu) {
    // Only the history's own record of the menus is touched: a menu that
    // went with its window is not reached.
    std::vector<wxMenu*> old;
    for (wxList::compatibility_iterator node = m_pRecentFiles->GetMenus().GetFirst(); node; node = node->GetNext())
        old.push_back(static_cast<wxMenu*>(node->GetData()));
    for (wxMenu* pOld : old) m_pRecentFiles->RemoveMenu(pOld);
    if (!pMenu) return;
    m_pRecentFiles->UseMenu(pMenu);
    m_pRecentFiles->AddFilesToMenu(pMenu);
}

int CTvix2Doc::GetRecentFileCount() const { return static_cast<int>(m_pRecentFiles->GetCount()); }

wxString CTvix2Doc::GetRecentFile(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetRecentFileCount()) return wxString();
    return m_pRecentFiles->GetHistoryFile(static_cast<size_t>(nIndex));
}

// ---- Views ------------------------------------------------------------------

void CTvix2Doc::SendInitialUpdate() {
    if (!m_pFrame) return;
    std::vector<wxWindow*> windows;
    CollectWindows(m_pFrame, windows);
    for (wxWindow* pWindow : windows) {
        wxCommandEvent event(QEVT_INITIAL_UPDATE, pWindow->GetId());
        event.SetEventObject(pWindow);
        pWindow->ProcessWindowEventLocally(event);
    }
}

}  // namespace zelk
