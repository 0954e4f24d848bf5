// The product data update dialog under Xvfb with a real pyftpdlib server on
// 127.0.0.1: a run started by a real click goes through every step on the
// dialog's timer, the controls are off meanwhile (cancel stays usable and
// stops a run) and the status shows the end. Through the main menu, OK writes the FTP
// settings back to the definition file, the password only protected.

#include "frame/WxText.h"
#include "model/QDataSource.h"
#include "model/QIniFile.h"
#include "model/QProtectedPassword.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "productdata/QDaoDatabaseSet.h"
#include "productdata/QDaoRecordset.h"
#include "productdata/QProductDataServices.h"
#include "productdata/ui/QZelkFtpDialog.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/platform/FtpTestServer.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

namespace zelk {
namespace {

using testing::AnswerNextDialog;
using testing::PressButton;
using testing::PumpEvents;
using testing::PumpUntil;

// Builds one CSV record with nColumns fields. Fields not set here hold "0", so Row(n, "1", "一",
// "本") begins 1,0,店,一,0,0,0,0,1000 and has 本 at index 19. nColumns must be at least 20, because
// index 19 is written without a check.
std::string Row(int nColumns, const std::string& id, const std::string& name, const std::string& genre) {
    std::vector<std::string> fields(static_cast<std::size_t>(nColumns), "0");
    fields[0] = id;
    fields[2] = "店";
    fields[3] = name;
    fields[8] = "1000";
    fields[19] = genre;
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? "," : "") + fields[i];
    // The literals are joined as UTF-8 and converted only once the line is complete, going through
    // wide text to the ANSI encoding. The CR LF ending lets callers concatenate rows directly into
    // a file body.
    return WideToAnsi(Utf8ToWide(line)) + "\r\n";
}

// Opens the database through its own QDaoDatabaseSet, so the count does not go through the
// services under test. A database that cannot be found or opened gives -1, which keeps that
// failure apart from a table with no rows.
int CountProducts(const std::u16string& database) {
    QDaoDatabaseSet databases;
    QDaoDatabase* pDatabase = databases.FindById(databases.Open(database));
    if (!pDatabase || !pDatabase->Open(true)) return -1;
    QDaoRecordset records(pDatabase);
    return OpenRecordsetReadOnly(records, u"SELECT * FROM 商品;", true);
}

void RealClick(wxWindow* pButton) {
    wxUIActionSimulator mouse;
    // The simulator works in screen coordinates, so the button's centre is its screen position
    // plus half its size. The button must already be visible there. Pumping events after the move
    // lets the window handle it before the click arrives.
    mouse.MouseMove(pButton->GetScreenRect().GetPosition() + pButton->GetSize() / 2);
    PumpEvents(50);
    mouse.MouseClick();
    PumpEvents(50);
}

TEST(ZelkFtpDialog, RunsTheUpdateOnItsTimer) {
    testing::TempFolder folder;
    testing::FtpTestServer server(folder.FsPath() / "site", "shop", "pass");
    QWorkspace workspace;
    workspace.m_strRootFolder = folder.Path() + u"\\root\\";
    const std::filesystem::path definition = folder.FsPath() / "root" / "data_source" / "zelk.ini";
    std::filesystem::create_directories(definition.parent_path());
    // Working on a copy inside the temporary folder keeps the definition in the source tree
    // unchanged.
    std::filesystem::copy_file(std::filesystem::path(ZELK_SOURCE_DIR) / "res/root/data_source/zelk.ini", definition);
    ASSERT_TRUE(workspace.m_dataSources.Add(FromFsPath(definition), u"ZELK"));
    QDataSource& source = *workspace.m_dataSources.Find(u"ZELK");
    // Host, user and password must match the server created above, and must be set before the
    // dialog is built, since its edit fields are expected to show them at once.
    source.m_ftp.m_strHost = server.Host();
    source.m_ftp.m_strUser = u"shop";
    source.m_ftp.m_strPassword = u"pass";
    const std::string data = "zelmart" + WideToUtf8(source.m_ftp.m_strDataFileTest) + "_20240101";
    const int nColumns = source.m_db.m_nCsvColumns;
    // The archive and the CSV inside it share one base name, built from the data source's own test
    // file name plus a date suffix. Its two rows are the 2 that CountProducts expects later.
    testing::WriteZip(folder.FsPath() / "site" / (data + ".zip"),
                      {{data + ".csv", Row(nColumns, "1", "一", "本") + Row(nColumns, "2", "二", "食品")}});
    QProductDataServices services;
    SetProductData(&services);
    services.OpenDataSources(workspace);

    {
        QZelkFtpDialog dialog(nullptr, workspace, &services);
        EXPECT_EQ(FromWx(dialog.GetTitle()), u"  Zelmart 商品データ FTP取得 ダイアログ");
        EXPECT_EQ(FromWx(dialog.GetHostEdit()->GetValue()), server.Host());
        EXPECT_EQ(FromWx(dialog.GetPasswordEdit()->GetValue()), u"pass");
        EXPECT_TRUE(dialog.GetPasswordEdit()->HasFlag(wxTE_PASSWORD));
        EXPECT_FALSE(dialog.FindWindow(QZelkFtpDialog::IDC_DATA_PATH)->IsEnabled());
        EXPECT_FALSE(dialog.FindWindow(QZelkFtpDialog::IDC_CSV_CONVERT)->IsEnabled());
        dialog.Show();
        // RealClick aims at screen positions, so the window has to be on screen before the first
        // click.
        ASSERT_TRUE(PumpUntil([&] { return dialog.IsShownOnScreen(); }));

        RealClick(dialog.GetDownloadButton());
        // The pipeline is checked for null only after the click; the waits below dereference it on
        // each poll.
        ASSERT_NE(dialog.GetPipeline(), nullptr);
        ASSERT_TRUE(dialog.GetPipeline()->IsRunning()) << FromWx(dialog.GetStatusEdit()->GetValue()).size();
        EXPECT_FALSE(dialog.GetDownloadButton()->IsEnabled());
        EXPECT_FALSE(dialog.GetOKButton()->IsEnabled());
        EXPECT_FALSE(dialog.GetHostEdit()->IsEnabled());
        EXPECT_TRUE(dialog.GetCancelButton()->IsEnabled());
        // Pumping events is what lets the dialog's timer fire and move the run forward; a plain
        // sleep here would leave it standing still.
        ASSERT_TRUE(PumpUntil([&] { return !dialog.GetPipeline()->IsRunning(); }, 60000));

        EXPECT_TRUE(dialog.GetPipeline()->Succeeded()) << WideToUtf8(dialog.GetPipeline()->GetStatusText());
        EXPECT_EQ(FromWx(dialog.GetStatusEdit()->GetValue()), u"データ更新完了しました。\n所要時間は 0 分でした。");
        EXPECT_TRUE(dialog.GetDownloadButton()->IsEnabled());
        EXPECT_TRUE(dialog.GetOKButton()->IsEnabled());
        EXPECT_EQ(CountProducts(workspace.GetProductDataPath(0)), 2);
        EXPECT_TRUE(services.GetPool().GetSlot(0)->m_productRecordset.IsOpen());

        // A second run finds everything in place.
        RealClick(dialog.GetDownloadButton());
        ASSERT_TRUE(PumpUntil([&] { return !dialog.GetPipeline()->IsRunning(); }, 60000));
        EXPECT_TRUE(dialog.GetPipeline()->Succeeded());
        // An empty list of remote paths shows that the repeated run had nothing left to fetch,
        // beyond merely succeeding.
        EXPECT_TRUE(dialog.GetSettings().m_job.m_remotePaths.empty());

        // "キャンセル" during a run stops the run, not the dialog.
        testing::WriteZip(folder.FsPath() / "site" / ("stall_" + data + ".zip"), {{"s.csv", std::string(200000, 's')}});
        RealClick(dialog.GetDownloadButton());
        ASSERT_TRUE(dialog.GetPipeline()->IsRunning());
        RealClick(dialog.GetCancelButton());
        ASSERT_TRUE(PumpUntil([&] { return !dialog.GetPipeline()->IsRunning(); }, 20000));
        EXPECT_TRUE(dialog.IsShown());
        // rfind with start position 0 can match only at the beginning, so this is a prefix test
        // and any text after the message is ignored.
        EXPECT_EQ(FromWx(dialog.GetStatusEdit()->GetValue()).rfind(u"データ更新を中止しました。", 0), 0u);
        // The two products from the first run must survive the cancelled one.
        EXPECT_EQ(CountProducts(workspace.GetProductDataPath(0)), 2);
        dialog.Hide();
    }
    // services is a local object, so the global pointer to it is cleared before it goes out of
    // scope. The inner block has already destroyed the dialog, which was given the same pointer.
    SetProductData(nullptr);
}

class DataUpdateCommandTest : public testing::MainWindowTest {};

TEST_F(DataUpdateCommandTest, OkWritesTheFtpSettingsWithAProtectedPassword) {
    QDataSource* pSource = g_workspace.m_dataSources.Find(u"ZELK");
    ASSERT_NE(pSource, nullptr);
    EXPECT_TRUE(m_pFrame->GetMenuBar()->IsEnabled(ID_DATA_UPDATE));
    bool bShown = false;
    // The answer has to be registered before the menu event is sent, because the dialog is opened
    // and closed while that event is being processed.
    AnswerNextDialog<QZelkFtpDialog>([&](QZelkFtpDialog& dialog) {
        bShown = true;
        // ChangeValue sets the text without sending a text event, unlike SetValue.
        dialog.GetHostEdit()->ChangeValue("ftp.example.net");
        dialog.GetUserEdit()->ChangeValue("shop-id");
        dialog.GetPasswordEdit()->ChangeValue(ToWx(u"秘密pass"));
        PressButton(dialog, wxID_OK);
    });
    wxCommandEvent command(wxEVT_MENU, ID_DATA_UPDATE);
    m_pFrame->ProcessWindowEvent(command);
    // Without this flag, a menu command that opened no dialog would only show up indirectly in the
    // file checks below.
    ASSERT_TRUE(bShown);
    QIniFile ini;
    ASSERT_TRUE(ini.SetPathIfExists(pSource->m_strDefinitionFile));
    EXPECT_EQ(ini.GetString(u"FTP", u"ホストアドレス"), u"ftp.example.net");
    EXPECT_EQ(ini.GetString(u"FTP", u"ユーザーID"), u"shop-id");
    const std::u16string stored = ini.GetString(u"FTP", u"パスワード");
    EXPECT_EQ(stored.find(u"秘密"), std::u16string::npos);
    std::u16string password;
    // Decryption is given the user ID typed into the dialog, and the round trip includes non-ASCII
    // characters.
    ASSERT_TRUE(DecryptPassword(password, stored, u"shop-id"));
    EXPECT_EQ(password, u"秘密pass");

    // Cancel writes nothing.
    AnswerNextDialog<QZelkFtpDialog>([&](QZelkFtpDialog& dialog) {
        dialog.GetHostEdit()->ChangeValue("other.example.net");
        PressButton(dialog, wxID_CANCEL);
    });
    m_pFrame->ProcessWindowEvent(command);
    EXPECT_EQ(ini.GetString(u"FTP", u"ホストアドレス"), u"ftp.example.net");
}

}  // namespace
}  // namespace zelk
