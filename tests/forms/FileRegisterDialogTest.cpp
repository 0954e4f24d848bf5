// The folder panel and the file registration dialog in real windows: moves
// that would leave the root are refused and keep the panel where it was,
// selections reach the dialog, copies by paste and by drop land in the
// folder shown without overwriting unasked, the view modes switch,
// thumbnails of real images in the four formats are made (and damaged or
// huge ones get the placeholder), and closing mirrors the user folder.

#include "forms/QFileRegisterDialog.h"
#include "frame/WxText.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QFolderView.h"
#include "frame/controls/QToolBar.h"
#include "model/QSite.h"
#include "model/QUserFolderMirror.h"
#include "model/QWorkspace.h"
#include "platform/QImageCodec.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <map>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::PumpEvents;
using testing::PumpUntil;
using testing::ReadBytes;
using testing::RecordingNotifier;
using testing::ScopedRoot;
using testing::TempFolder;
using testing::Utf8;
using testing::WriteBytes;

// Tries folder panels in two settings: PanelHost puts two of them in a bare dialog and counts
// their events by control id, and RegisterDialog runs the whole registration dialog over a
// temporary root. Tests prepare real files, move, select, copy or drop through the panels, then
// check the files, the folder shown and the recorded notices. Answers to questions are queued in
// the notifier, so they must be given before the action that asks. Thumbnails and changes on disk
// are picked up while events are pumped, hence the waits for a condition.
constexpr std::u16string_view kRefusal = u"ユーザーフォルダより上へは移動できません。";

// Fills an opaque picture in blue, green, red, alpha order and encodes it. The callers vary only
// the extension of the path to get the four formats.
void WriteSolidImage(const fs::path& path, int width, int height, std::uint8_t red) {
    QBgraImage pixels;
    pixels.m_nWidth = width;
    pixels.m_nHeight = height;
    // The cast comes first so that the whole product is computed as size_t and not as int.
    pixels.m_bytes.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.m_bytes.size(); i += 4) {
        pixels.m_bytes[i] = 0;
        pixels.m_bytes[i + 1] = 0;
        pixels.m_bytes[i + 2] = red;
        pixels.m_bytes[i + 3] = 0xFF;
    }
    QImageFileInfo info;
    info.m_nBitDepth = 24;
    ASSERT_TRUE(EncodeImageFile(path, pixels, info)) << path;
}

// A dialog holding two panels, counting what they tell it.
class PanelHost : public ::testing::Test {
protected:
    // The folders are laid out for the tests: both sides have an a.png with different bytes, so a
    // copy must clash, while b.txt exists only on the local side. Failures here are EXPECTs
    // because a fatal assertion cannot return from a constructor.
    PanelHost() {
        fs::create_directories(m_temp.FsPath() / "site" / "image");
        // A neighbour whose name begins with the root's own name, for the check that a root is
        // compared by whole folder names.
        fs::create_directories(m_temp.FsPath() / "sitecopy");
        fs::create_directories(m_temp.FsPath() / "local");
        // A link that lies inside the root but leads to a folder outside it.
        fs::create_directory_symlink(m_temp.FsPath() / "local", m_temp.FsPath() / "site" / "escape");
        WriteBytes(m_temp / u"local\\a.png", "new a");
        WriteBytes(m_temp / u"local\\b.txt", "b");
        WriteBytes(m_temp / u"site\\a.png", "old a");
        m_pDialog = new wxDialog(nullptr, wxID_ANY, "host", wxDefaultPosition, wxSize(900, 500));
        m_pLocal = new QFolderView(m_pDialog, 11, wxPoint(0, 0), wxSize(440, 480));
        m_pSite = new QFolderView(m_pDialog, 12, wxPoint(450, 0), wxSize(440, 480));
        // The panels' events travel up to the dialog, so one handler serves both and the id, 11 or
        // 12, tells them apart. It is bound before the first Navigate so that this move is counted
        // too.
        m_pDialog->Bind(QM_FOLDER_CHANGED, [this](QControlEvent& e) { ++m_nFolderChanged[e.GetId()]; });
        m_pDialog->Bind(QM_ITEM_SELECTED, [this](QControlEvent& e) { ++m_nSelected[e.GetId()]; });
        // Only the site panel gets a root; the local one may go anywhere. The root is set before
        // the panel moves there.
        m_pSite->SetRootFolder(m_temp / u"site");
        m_pDialog->Show();
        EXPECT_TRUE(m_pLocal->Navigate(m_temp / u"local"));
        EXPECT_TRUE(m_pSite->Navigate(m_temp / u"site"));
        PumpEvents(50);
    }
    // A top-level window's Destroy only schedules the deletion. Pumping here carries it out while
    // the members that its handlers use are still alive.
    ~PanelHost() override { m_pDialog->Destroy(); PumpEvents(20); }

    std::string Shown(QFolderView* view) { return Utf8(view->GetCurrentFolder()); }
    // Turns an expected path into the same form and encoding as Shown, so that the two can be
    // compared as strings.
    std::string Here(const char* relative) { return Utf8(FromFsPath(m_temp.FsPath() / relative)); }

    TempFolder m_temp;
    RecordingNotifier m_notices;
    wxDialog* m_pDialog = nullptr;
    QFolderView* m_pLocal = nullptr;
    QFolderView* m_pSite = nullptr;
    std::map<int, int> m_nFolderChanged;
    std::map<int, int> m_nSelected;
};

TEST_F(PanelHost, RootCannotBeLeftByAnyRoad) {
    // The one change so far is the fixture's own move to the root.
    EXPECT_EQ(m_nFolderChanged[12], 1);
    // Into a sub-folder by a double click (activation), and back up.
    const long image = m_pSite->FindItem(u"image");
    ASSERT_GE(image, 0);
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, m_pSite->GetList()->GetId());
    activate.m_itemIndex = image;
    activate.SetEventObject(m_pSite->GetList());
    m_pSite->GetList()->GetEventHandler()->ProcessEvent(activate);
    EXPECT_EQ(Shown(m_pSite), Here("site/image"));
    EXPECT_EQ(m_nFolderChanged[12], 2);
    EXPECT_TRUE(m_pSite->GoUp());
    EXPECT_EQ(m_notices.CountContaining(kRefusal), 0);

    // Up at the root, a typed "..", a typed path beside the root whose name
    // starts with the root's, a link inside that points out, ".." names.
    EXPECT_FALSE(m_pSite->GoUp());
    EXPECT_FALSE(m_pSite->NavigateTyped(u".."));
    // The root ends in "site" and this path in "sitecopy": comparing leading characters alone
    // would let it through.
    EXPECT_FALSE(m_pSite->NavigateTyped(u"/" + m_temp.Path().substr(1) + u"/sitecopy"));
    // The path as written lies under the root, so the link has to be resolved before the
    // comparison.
    EXPECT_FALSE(m_pSite->Navigate(m_temp / u"site\\escape"));
    // Two steps up from site\\image reach the folder that holds the root, and local lies beside
    // the root. Looking only at how the path begins would accept it.
    EXPECT_FALSE(m_pSite->Navigate(m_temp / u"site\\image\\..\\..\\local"));
    // One notice for each refused move: the step up, two typed paths and two direct ones.
    EXPECT_EQ(m_notices.CountContaining(kRefusal), 5);
    EXPECT_EQ(Shown(m_pSite), Here("site"));
    // The start, the move into image and the step back up make three; refused moves announce
    // nothing.
    EXPECT_EQ(m_nFolderChanged[12], 3);

    // Back retraces: site/image, then the root again.
    EXPECT_TRUE(m_pSite->GoBack());
    // The visits were site, image, site, so one step back is image. The refused targets must not
    // have entered the history.
    EXPECT_EQ(Shown(m_pSite), Here("site/image"));
}

TEST_F(PanelHost, SeveralItemsSelectAndTheDialogHearsOfIt) {
    m_pLocal->SelectNames({u"a.png", u"b.txt"});
    PumpEvents(20);
    const std::vector<std::u16string> paths = m_pLocal->GetSelectedPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(Utf8(paths[0]), Here("local/a.png"));
    EXPECT_EQ(Utf8(paths[1]), Here("local/b.txt"));
    // At least one event for each of the two items; the list may send more, so no exact count is
    // asked for.
    EXPECT_GE(m_nSelected[11], 2);
    EXPECT_EQ(m_nSelected[12], 0);

    // The core asks for the selected files through the shell services:
    // folders are left out.
    QWxShellServices services;
    // The services object is a local registered globally, so it must be taken out again before it
    // goes out of scope. Up to that point only EXPECTs are used, since a fatal assertion would
    // return and leave a dangling pointer.
    SetShellServices(&services);
    m_pSite->SelectNames({u"a.png", u"image"});
    std::vector<std::u16string> files;
    EXPECT_TRUE(GetShellViewSelection(m_pSite->GetShellViewHandle(), files));
    SetShellServices(nullptr);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Utf8(files[0]), Here("site/a.png"));
}

TEST_F(PanelHost, PasteLandsInTheShownFolderAndAsksBeforeOverwriting) {
    m_pLocal->SelectNames({u"a.png", u"b.txt"});
    ASSERT_TRUE(m_pLocal->CopySelectionToClipboard());
    // "No" to overwriting a.png: it is copied under a free name.
    m_notices.Answer(QID_NO);
    // One answer is enough here, because b.txt is not yet in the site folder and goes in without a
    // question.
    ASSERT_TRUE(m_pSite->PasteFromClipboard());
    EXPECT_EQ(m_notices.CountContaining(u"「a.png」という名前の項目は既にあります。"), 1);
    EXPECT_EQ(ReadBytes(m_temp / u"site\\a.png"), "old a");
    EXPECT_EQ(ReadBytes(m_temp / u"site\\a (2).png"), "new a");
    EXPECT_EQ(ReadBytes(m_temp / u"site\\b.txt"), "b");
    // The copies are listed and selected.
    EXPECT_GE(m_pSite->FindItem(u"a (2).png"), 0);
    // The selection moves from what was there to the two new copies, and a.png's copy is listed
    // under its new name.
    std::vector<std::u16string> selected = m_pSite->GetSelectedPaths();
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_EQ(Utf8(selected[0]), Here("site/a (2).png"));

    // "Yes" overwrites; "Cancel" leaves it.
    m_notices.Clear();
    m_notices.Answer(QID_CANCEL);
    // The clipboard still holds the same two files. Cancel must neither replace a.png nor add
    // another numbered copy.
    m_pSite->PasteFromClipboard();
    EXPECT_EQ(ReadBytes(m_temp / u"site\\a.png"), "old a");
    EXPECT_FALSE(fs::exists(m_temp.FsPath() / "site" / "a (3).png"));
    m_notices.Answer(QID_YES);
    // The first paste also left b.txt here, so both names now clash and each question needs its
    // own answer.
    m_notices.Answer(QID_YES);
    m_pSite->PasteFromClipboard();
    EXPECT_EQ(ReadBytes(m_temp / u"site\\a.png"), "new a");
}

TEST_F(PanelHost, KeysCopyAndPasteThroughTheClipboard) {
    m_pLocal->SelectNames({u"b.txt"});
    wxUIActionSimulator keys;
    m_pLocal->GetList()->SetFocus();
    PumpEvents(50);
    // The key press arrives through the event queue. It is pumped before the focus moves on, or
    // Ctrl+C could reach the other list.
    keys.Char('c', wxMOD_CONTROL);
    PumpEvents(50);
    m_pSite->GetList()->SetFocus();
    PumpEvents(50);
    keys.Char('v', wxMOD_CONTROL);
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(m_temp.FsPath() / "site" / "b.txt"); }, 2000));
    EXPECT_EQ(ReadBytes(m_temp / u"site\\b.txt"), "b");
}

TEST_F(PanelHost, DropsFromOutsideLandInTheShownFolder) {
    // Moving below the root first shows that a drop goes to the folder on display and not to the
    // root.
    ASSERT_TRUE(m_pSite->Navigate(m_temp / u"site\\image"));
    // The drop target is called directly with file names, so no drag has to be simulated.
    auto* target = dynamic_cast<wxFileDropTarget*>(m_pSite->GetList()->GetDropTarget());
    ASSERT_NE(target, nullptr);
    // What the desktop's file manager hands over: file names.
    wxArrayString names;
    names.Add(wxString::FromUTF8((m_temp.FsPath() / "local" / "b.txt").string()));
    names.Add(wxString::FromUTF8((m_temp.FsPath() / "local" / "missing.txt").string()));
    // The drop is accepted although one of its names does not exist; the other file is still
    // copied.
    EXPECT_TRUE(target->OnDropFiles(10, 10, names));
    // The copy may be made after the drop returns. A timeout is not checked here because the read
    // below would fail anyway.
    PumpUntil([&] { return fs::exists(m_temp.FsPath() / "site" / "image" / "b.txt"); }, 2000);
    EXPECT_EQ(ReadBytes(m_temp / u"site\\image\\b.txt"), "b");
    // The missing one is reported, and nothing else was asked.
    EXPECT_EQ(m_notices.CountContaining(u"「missing.txt」を読み込めません。"), 1);
    // Items dropped back into the folder they come from stay as they are.
    wxArrayString own;
    own.Add(wxString::FromUTF8((m_temp.FsPath() / "site" / "image" / "b.txt").string()));
    EXPECT_FALSE(target->OnDropFiles(10, 10, own));
    PumpEvents(50);
    EXPECT_FALSE(fs::exists(m_temp.FsPath() / "site" / "image" / "b (2).txt"));
}

TEST_F(PanelHost, ViewModesSwitchTheList) {
    struct Case {
        int nMode;
        long nType;
        int nColumns;  // -1: not looked at
    };
    const Case cases[] = {
        {QFOLDER_VIEW_DETAILS, wxLC_REPORT, 4},
        {QFOLDER_VIEW_SMALL_ICONS, wxLC_LIST, -1},
        {QFOLDER_VIEW_THUMBNAILS, wxLC_ICON, -1},
        {QFOLDER_VIEW_LARGE_ICONS, wxLC_ICON, -1},
    };
    for (const Case& c : cases) {
        m_pLocal->SetViewMode(c.nMode);
        EXPECT_EQ(m_pLocal->GetViewMode(), c.nMode);
        EXPECT_EQ(m_pLocal->GetList()->GetWindowStyleFlag() & wxLC_MASK_TYPE, c.nType) << c.nMode;
        if (c.nColumns > 0) {
            EXPECT_EQ(m_pLocal->GetList()->GetColumnCount(), c.nColumns) << c.nMode;
        }
        // Switching modes must keep the entries: a.png and b.txt are still the two items in each
        // mode.
        EXPECT_EQ(m_pLocal->GetList()->GetItemCount(), 2) << c.nMode;
    }
    m_pLocal->SetViewMode(3);  // no such mode
    // The unknown number is ignored and the mode stays at the last one set by the loop.
    EXPECT_EQ(m_pLocal->GetViewMode(), QFOLDER_VIEW_LARGE_ICONS);
    m_pLocal->SetViewMode(QFOLDER_VIEW_DETAILS);
    // Column 2, counted from 0, holds the file type, which is built here from the extension.
    EXPECT_EQ(Utf8(FromWx(m_pLocal->GetList()->GetItemText(m_pLocal->FindItem(u"b.txt"), 2))), "TXT ファイル");
}

TEST_F(PanelHost, ThumbnailsOfTheFourFormatsAndPlaceholdersForBadImages) {
    const char* names[] = {"red.png", "red.jpg", "red.bmp", "red.gif"};
    for (const char* name : names) WriteSolidImage(m_temp.FsPath() / "local" / name, 200, 100, 0xFF);
    // The bytes begin with a genuine PNG signature, so a look at the start of the file is not
    // enough; decoding itself has to fail.
    WriteBytes(m_temp / u"local\\broken.png", "\x89PNG\r\n\x1a\n not really");
    // One row of 20001 pixels is only 80004 bytes unpacked, so it is the width and not the amount
    // of data that makes this image too large.
    WriteSolidImage(m_temp.FsPath() / "local" / "huge.png", 20001, 1, 0xFF);
    m_pLocal->SetViewMode(QFOLDER_VIEW_THUMBNAILS);
    // Thumbnails are made while events run, so their states and pictures are read only once none
    // is pending.
    ASSERT_TRUE(PumpUntil([&] { return m_pLocal->GetPendingThumbnailCount() == 0; }, 10000));
    wxImageList* images = m_pLocal->GetList()->GetImageList(wxIMAGE_LIST_NORMAL);
    ASSERT_NE(images, nullptr);
    for (const char* name : names) {
        const std::u16string wide = FromFsPath(name);
        EXPECT_EQ(m_pLocal->GetThumbnailState(wide), QFolderView::ThumbnailState::Ready) << name;
        wxListItem item;
        item.SetId(m_pLocal->FindItem(wide));
        item.SetMask(wxLIST_MASK_IMAGE);
        ASSERT_TRUE(m_pLocal->GetList()->GetItem(item));
        ASSERT_GE(item.GetImage(), 3) << name;
        const wxImage cell = images->GetBitmap(item.GetImage()).ConvertToImage();
        EXPECT_EQ(cell.GetWidth(), QFOLDER_THUMBNAIL_SIZE);
        // Scaled to 96 x 48 and centred: red in the middle, white above.
        EXPECT_GT(cell.GetRed(48, 48), 200) << name;
        // The colour limits are loose because JPEG does not keep pure red exactly.
        EXPECT_LT(cell.GetGreen(48, 48), 60) << name;
        // A 200 by 100 image becomes 96 by 48 and starts (96 - 48) / 2 = 24 rows down, so row 10
        // is still the white background.
        EXPECT_EQ(cell.GetGreen(48, 10), 255) << name;
    }
    EXPECT_EQ(m_pLocal->GetThumbnailState(u"broken.png"), QFolderView::ThumbnailState::Failed);
    EXPECT_EQ(m_pLocal->GetThumbnailState(u"huge.png"), QFolderView::ThumbnailState::Failed);
    // A text file is not attempted at all, which is a different state from an image that failed.
    EXPECT_EQ(m_pLocal->GetThumbnailState(u"b.txt"), QFolderView::ThumbnailState::None);
}

TEST_F(PanelHost, VanishedFolderFallsBackToTheRoot) {
    fs::create_directories(m_temp.FsPath() / "site" / "image" / "gone");
    ASSERT_TRUE(m_pSite->Navigate(m_temp / u"site\\image\\gone"));
    fs::remove(m_temp.FsPath() / "site" / "image" / "gone");
    // The panel goes to the nearest folder that still exists, here the parent site/image, and not
    // all the way to the root.
    ASSERT_TRUE(PumpUntil([&] { return Shown(m_pSite) == Here("site/image"); }, 3000));
    EXPECT_EQ(m_notices.CountContaining(u"が見つからなくなりました。"), 1);
    // A file that appears is listed without being asked.
    WriteBytes(m_temp / u"site\\image\\new.png", "x");
    EXPECT_TRUE(PumpUntil([&] { return m_pSite->FindItem(u"new.png") >= 0; }, 3000));
}

// ---- The registration dialog ------------------------------------------------

class RegisterDialog : public ::testing::Test {
protected:
    // The dialog is only created here. Start fills and shows it, so a test can first prepare the
    // folders it is to open.
    RegisterDialog() {
        m_site.m_strUserFolder = u"user";
        WriteBytes(m_local / u"photo.jpg", "jpeg");
        m_pDialog = new QFileRegisterDialog(nullptr);
    }
    ~RegisterDialog() override {
        m_pDialog->Destroy();
        PumpEvents(20);
    }
    // The folders are handed over before InitDialog, which sends the event that initialises a
    // dialog. Show is used in place of a modal loop so that the test keeps control.
    void Start(std::u16string_view siteFolder) {
        m_pDialog->Setup(&m_site, u"", siteFolder, m_local.Path());
        m_pDialog->InitDialog();
        m_pDialog->Show();
        PumpEvents(50);
    }
    // Sends the bar's click event straight to the dialog with the bar's id. The tests use 0 for
    // back, 1 for up and 2 to 4 for the view modes.
    void Click(QToolBar* bar, int index) {
        QControlEvent event(QM_BUTTON_CLICKED, index, bar->GetId());
        event.SetId(bar->GetId());
        m_pDialog->GetEventHandler()->ProcessEvent(event);
    }

    // Members are destroyed in reverse order, so the temporary root outlives the site and the
    // notifier.
    ScopedRoot m_root;
    TempFolder m_local;
    RecordingNotifier m_notices;
    QSite m_site;
    QFileRegisterDialog* m_pDialog = nullptr;
};

TEST_F(RegisterDialog, CopiesIntoTheUserFolderAndMirrorsThemOnClose) {
    // An empty site folder makes the dialog open the site's user folder, as the next checks show.
    Start(u"");
    const std::u16string user = GetSiteUserFolder(m_site);
    EXPECT_EQ(Utf8(m_pDialog->GetSiteFolder()), Utf8(user));
    EXPECT_EQ(Utf8(m_pDialog->GetSiteView()->GetCurrentFolder()), Utf8(user));
    EXPECT_EQ(Utf8(m_pDialog->GetLocalView()->GetCurrentFolder()), Utf8(m_local.Path()));
    EXPECT_NE(Utf8(FromWx(m_pDialog->GetDescriptionEdit()->GetValue())).find("左 から 右 へ"), std::string::npos);
    // The path line shows the platform's form of the path, while the panel itself keeps the
    // model's form with backslashes.
    EXPECT_EQ(FromWx(m_pDialog->GetSitePathEdit()->GetValue()), ToFsPath(user).u16string());
    EXPECT_EQ(m_pDialog->GetSiteView()->GetViewMode(), QFOLDER_VIEW_LARGE_ICONS);

    m_pDialog->GetLocalView()->SelectNames({u"photo.jpg"});
    ASSERT_TRUE(m_pDialog->GetLocalView()->CopySelectionToClipboard());
    ASSERT_TRUE(m_pDialog->GetSiteView()->PasteFromClipboard());
    EXPECT_EQ(ReadBytes(user + u"\\photo.jpg"), "jpeg");
    // The copy must not be in the preview folder yet; only then does finding it after the close
    // prove that closing did the mirroring.
    EXPECT_FALSE(fs::exists(ToFsPath(GetSitePreviewUserFolder(m_site) + u"\\photo.jpg")));
    // "終了".
    wxWindow* close = m_pDialog->FindWindow(wxID_OK);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(Utf8(FromWx(close->GetLabel())), "終了");
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(close);
    close->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(ReadBytes(GetSitePreviewUserFolder(m_site) + u"\\photo.jpg"), "jpeg");
}

TEST_F(RegisterDialog, ToolBarsMoveAndSwitchModesWithinTheRoot) {
    const std::u16string image = GetSiteUserFolder(m_site) + u"\\image";
    fs::create_directories(ToFsPath(image + u"\\inner"));
    // The folder passed here also becomes the panel's root. Going up from image is therefore
    // refused below, though the user folder above it still belongs to the site.
    Start(image);
    QFolderView* view = m_pDialog->GetSiteView();
    ASSERT_TRUE(view->Navigate(image + u"\\inner"));
    Click(m_pDialog->GetSiteToolBar(), 1);
    EXPECT_EQ(Utf8(view->GetCurrentFolder()), Utf8(image));
    Click(m_pDialog->GetSiteToolBar(), 1);  // the root: refused
    EXPECT_EQ(m_notices.CountContaining(kRefusal), 1);
    EXPECT_EQ(Utf8(view->GetCurrentFolder()), Utf8(image));
    // The visits were image, inner, image, so back returns to inner. The refused step up added
    // nothing to that history.
    Click(m_pDialog->GetSiteToolBar(), 0);
    EXPECT_EQ(Utf8(view->GetCurrentFolder()), Utf8(image + u"\\inner"));

    // A typed path that leads out is refused and the line shows the folder again.
    m_pDialog->GetSitePathEdit()->ChangeValue("../../..");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, QFileRegisterDialog::IDC_SITE_PATH);
    enter.SetEventObject(m_pDialog->GetSitePathEdit());
    m_pDialog->GetSitePathEdit()->GetEventHandler()->ProcessEvent(enter);
    // The count runs on from the refused button click, so this is the second notice and not two
    // for one path.
    EXPECT_EQ(m_notices.CountContaining(kRefusal), 2);
    EXPECT_EQ(FromWx(m_pDialog->GetSitePathEdit()->GetValue()), ToFsPath(image + u"\\inner").u16string());

    struct Case {
        int nButton;
        int nMode;
    };
    for (const Case c : {Case{2, QFOLDER_VIEW_THUMBNAILS}, Case{3, QFOLDER_VIEW_SMALL_ICONS},
                         Case{4, QFOLDER_VIEW_DETAILS}}) {
        Click(m_pDialog->GetLocalToolBar(), c.nButton);
        EXPECT_EQ(m_pDialog->GetLocalView()->GetViewMode(), c.nMode) << c.nButton;
    }
    // The clicks went to the local bar, so the site panel must still be in the mode it started
    // with.
    EXPECT_EQ(view->GetViewMode(), QFOLDER_VIEW_LARGE_ICONS);
    // Hovering a button puts its tip on the bar.
    QControlEvent hover(QM_BUTTON_HOVER, 4, QFileRegisterDialog::IDC_LOCAL_TOOLBAR);
    m_pDialog->GetEventHandler()->ProcessEvent(hover);
    EXPECT_EQ(Utf8(FromWx(m_pDialog->GetLocalToolBar()->GetToolTipText())), "詳細表示");
    EXPECT_EQ(Utf8(FolderToolBarTip(2)), "縮小版表示");
    // The Windows 2000 code has icons in place of thumbnails.
    g_workspace.m_nOsVersion = 1;
    EXPECT_EQ(Utf8(FolderToolBarTip(2)), "アイコン表示");
    Click(m_pDialog->GetLocalToolBar(), 2);
    // The same button, 2, selected thumbnails in the loop above; the system code changes its
    // action as well as its tip.
    EXPECT_EQ(m_pDialog->GetLocalView()->GetViewMode(), QFOLDER_VIEW_LARGE_ICONS);
    g_workspace.m_nOsVersion = 0;
}

}  // namespace
}  // namespace zelk
