#include "frame/CTvix2App.h"

#include "frame/CMainFrame.h"
#include "frame/CTvix2Doc.h"
#include "frame/FrontWindow.h"
#include "frame/QDesktopRegistration.h"
#include "frame/QProgressWindowImpl.h"
#include "frame/QTreeImages.h"
#include "frame/QWxNotifier.h"
#include "frame/QWxShellServices.h"
#include "frame/WxText.h"
#include "model/QProgramRoot.h"
#include "model/QWorkspace.h"
#include "model/util/PathForm.h"
#include "model/util/QTextEncoding.h"
#include "productdata/QProductDataServices.h"

#include <wx/button.h>
#include <wx/cmdline.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/snglinst.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <clocale>
#include <cstdio>
#include <filesystem>

namespace zelk {

namespace {

constexpr char16_t kNoRootText[] =
    u"プログラムフォルダを用意できませんでした。ZELK_SITOVA_HOME または XDG_DATA_HOME を確かめてください。";
constexpr char16_t kAboutCaption[] = u"バージョン情報 Zelk-Sitova";
constexpr char16_t kAboutText[] = u"Zelk-Sitova Version 1.03";

std::filesystem::path RunningProgramPath() {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self;
}

}  // namespace

wxBitmap LoadProgramIcon() {
    const std::filesystem::path file = std::filesystem::path(ZELK_RES_DIR) / "IDR_MAINFRAME.png";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return wxBitmap();
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) return wxBitmap();
    return wxBitmap(image);
}

// ---- CTvix2App --------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CTvix2App, wxApp)
    EVT_MENU(ID_APP_ABOUT, CTvix2App::OnAppAbout)
    EVT_MENU(ID_FILE_NEW, CTvix2App::OnFileNew)
    EVT_MENU(ID_FILE_OPEN, CTvix2App::OnFileOpen)
    EVT_MENU(ID_FILE_SAVE, CTvix2App::OnDocumentCommand)
    EVT_MENU(ID_FILE_SAVE_AS, CTvix2App::OnDocumentCommand)
    EVT_MENU_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE1 + kRecentFileCount - 1, CTvix2App::OnDocumentCommand)
wxEND_EVENT_TABLE()

CTvix2App::CTvix2App() = default;

CTvix2App::~CTvix2App() = default;

CTvix2App* CTvix2App::Get() { return dynamic_cast<CTvix2App*>(wxTheApp); }

void CTvix2App::OnInitCmdLine(wxCmdLineParser& parser) {
    wxApp::OnInitCmdLine(parser);
    parser.AddParam("project", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL);
}

bool CTvix2App::OnCmdLineParsed(wxCmdLineParser& parser) {
    if (!wxApp::OnCmdLineParsed(parser)) return false;
    if (parser.GetParamCount() > 0) m_strStartFile = parser.GetParam(0);
    return true;
}

std::unique_ptr<wxLocale> MakeUserLocale() {
    const int nLanguage = wxLocale::GetSystemLanguage();
    if (nLanguage == wxLANGUAGE_UNKNOWN || nLanguage == wxLANGUAGE_DEFAULT || !wxLocale::IsAvailable(nLanguage))
        return nullptr;
    wxLogNull quiet;  // a language without a catalogue of the toolkit is no error
    auto pLocale = std::make_unique<wxLocale>();
    if (!pLocale->Init(nLanguage, wxLOCALE_DONT_LOAD_DEFAULT)) return nullptr;
    std::setlocale(LC_NUMERIC, "C");
    return pLocale;
}

bool CTvix2App::OnInit() {
    m_pLocale = MakeUserLocale();
    // The toolkit's own error messages are shown as the program's message
    // boxes; they also go to standard error, where they are seen when the
    // program runs without anybody at the screen.
    delete wxLog::SetActiveTarget(new QWxLogBox);
    new wxLogChain(new wxLogStderr);
    SetAppName("zelk-sitova");
    SetAppDisplayName(ToWx(kMessageCaption));
    if (!wxApp::OnInit()) return false;
    wxInitAllImageHandlers();

    m_pNotifier = std::make_unique<QWxNotifier>();
    SetNotifier(m_pNotifier.get());
    InstallProductDataServices();

    std::u16string root;
    if (!PrepareProgramRoot(root)) {
        std::fprintf(stderr, "%s\n", WideToUtf8(kNoRootText).c_str());
        ShowMessageDialog(nullptr, ToWx(kNoRootText), ToWx(kMessageCaption), QMB_OK | QMB_ICONERROR);
        return false;
    }
    if (!CheckSingleInstance(root)) return false;
    // Only now is it sure that no other copy works in the temporary folder.
    RenewTemporaryFolder(root);

    m_pShellServices = std::make_unique<QWxShellServices>();
    SetShellServices(m_pShellServices.get());
    m_pProgressFactory = std::make_unique<QModelessProgressFactory>();
    g_workspace.SetProgressWindowFactory(m_pProgressFactory.get());
    // The settings load (at the first new or open) fills it.
    m_pTreeImages = std::make_unique<QTreeImages>();
    g_workspace.m_pTreeImages = m_pTreeImages.get();

    const std::filesystem::path rootPath = ToFsPath(root);
    const std::filesystem::path icon = std::filesystem::path(ZELK_RES_DIR) / "IDR_MAINFRAME.png";
    std::error_code ec;
    QDesktopRegistration::Register(RunningProgramPath(),
                                   std::filesystem::is_regular_file(icon, ec) ? icon : std::filesystem::path(),
                                   QDesktopRegistration::UserDataHome());

    m_pDocument = std::make_unique<CTvix2Doc>(ID_FILE_MRU_FILE1);
    m_pDocument->LoadRecentFiles(wxString::FromUTF8((rootPath / kRecentFilesName).string()));

    m_pMainFrame = new CMainFrame;
    SetTopWindow(m_pMainFrame);
    const wxBitmap iconBitmap = LoadProgramIcon();
    if (iconBitmap.IsOk()) {
        wxIcon frameIcon;
        frameIcon.CopyFromBitmap(iconBitmap);
        m_pMainFrame->SetIcon(frameIcon);
    }
    m_pMainFrame->SetWebPageOpener([](const wxString& url) { OpenWebAddress(FromWx(url)); });
    m_pMainFrame->Bind(wxEVT_CLOSE_WINDOW, &CTvix2App::OnMainFrameClose, this);
    m_pMainFrame->SetDropTarget(new CTvix2DropTarget(*m_pDocument));
    m_pDocument->SetFrame(m_pMainFrame);

    // The window shows first, so that the messages of the settings load and
    // the progress of an open stand over it.
    m_pMainFrame->Maximize(true);
    m_pMainFrame->Show();
    CallWhenMapped(m_pMainFrame, [this] { OpenStartProject(); });
    return true;
}

// A project named on the command line is opened (loading the settings
// first); one that cannot be opened leaves a new project, as does a start
// without one.
void CTvix2App::OpenStartProject() {
    if (!m_pDocument || !m_pMainFrame) return;
    if (!m_strStartFile.empty())
        m_pDocument->OpenDocumentFile(m_strStartFile);
    else
        m_pDocument->FileNew();
}

bool CTvix2App::CheckSingleInstance(const std::u16string& root) {
    m_pInstanceChecker = std::make_unique<wxSingleInstanceChecker>();
    const wxString lockFolder = wxString::FromUTF8(ToFsPath(root).string());
    if (!m_pInstanceChecker->Create(kInstanceLockName, lockFolder)) {
        // Without a lock the program still runs; it only cannot tell.
        std::fprintf(stderr, "zelk-sitova: the lock in %s cannot be made\n", lockFolder.utf8_str().data());
        return true;
    }
    if (!m_pInstanceChecker->IsAnotherRunning()) return true;
    std::fprintf(stderr, "%s\n", WideToUtf8(kAlreadyRunningText).c_str());
    std::fflush(stderr);
    ShowMessageDialog(nullptr, ToWx(kAlreadyRunningText), ToWx(kMessageCaption), QMB_OK | QMB_ICONERROR, true);
    m_pInstanceChecker.reset();
    return false;
}

int CTvix2App::OnExit() {
    g_workspace.EndProgress();
    g_workspace.SetProgressWindowFactory(nullptr);
    g_workspace.m_pTreeImages = nullptr;
    m_pTreeImages.reset();
    if (m_pDocument) {
        m_pDocument->SetFrame(nullptr);
        m_pDocument.reset();
    }
    SetShellServices(nullptr);
    SetNotifier(nullptr);
    m_pInstanceChecker.reset();
    return wxApp::OnExit();
}

void CTvix2App::OnMainFrameClose(wxCloseEvent& event) {
    if (event.CanVeto() && m_pDocument && !m_pDocument->SaveModified()) {
        event.Veto();
        return;
    }
    // The menus go with the window: the document stops using them now.
    if (m_pDocument) m_pDocument->SetFrame(nullptr);
    m_pMainFrame = nullptr;
    event.Skip();
}

void CTvix2App::OnAppAbout(wxCommandEvent&) {
    CAboutDlg dialog(FrontmostWindow());
    dialog.ShowModal();
}

void CTvix2App::OnFileNew(wxCommandEvent&) {
    if (m_pDocument) m_pDocument->FileNew();
}

void CTvix2App::OnFileOpen(wxCommandEvent&) {
    if (m_pDocument) m_pDocument->FileOpen();
}

// The commands reach the application when no window answered them; the
// document answers them here and goes no further.
void CTvix2App::OnDocumentCommand(wxCommandEvent& event) {
    if (m_pDocument) m_pDocument->ProcessEventLocally(event);
}

// ---- CAboutDlg --------------------------------------------------------------

// A caption and a close button: neither a resize border nor a maximise box.
CAboutDlg::CAboutDlg(wxWindow* pParent)
    : wxDialog(pParent, wxID_ANY, ToWx(kAboutCaption), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    auto* pRow = new wxBoxSizer(wxHORIZONTAL);
    const wxBitmap icon = LoadProgramIcon();
    if (icon.IsOk()) pRow->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxALL, 12);
    pRow->Add(new wxStaticText(this, wxID_STATIC, ToWx(kAboutText)), 1, wxALIGN_CENTER_VERTICAL | wxALL, 12);
    auto* pOk = new wxButton(this, wxID_OK, "OK");
    pOk->SetDefault();
    auto* pSizer = new wxBoxSizer(wxVERTICAL);
    pSizer->Add(pRow, 0, wxEXPAND);
    pSizer->Add(pOk, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    // The window manager shortens a caption that is wider than the window:
    // the box is as wide as its caption in the caption's bold face, with
    // room for the close button.
    wxFont captionFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    captionFont.MakeBold();
    int nCaptionWidth = 0;
    GetTextExtent(ToWx(kAboutCaption), &nCaptionWidth, nullptr, nullptr, nullptr, &captionFont);
    pSizer->SetMinSize(wxSize(nCaptionWidth + FromDIP(96), -1));
    SetSizerAndFit(pSizer);
    // Fixed: the size the texts need is the only size.
    SetMaxSize(GetSize());
    CentreOnParent();
}

// ---- CTvix2DropTarget -------------------------------------------------------

bool CTvix2DropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    if (files.empty()) return false;
    // Opening may ask questions; that waits until the drop is over.
    const wxString path = files[0];
    CTvix2Doc& document = m_document;
    document.CallAfter([&document, path] { document.OpenDocumentFile(path); });
    return true;
}

}  // namespace zelk
