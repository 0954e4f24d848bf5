// The SQL data set editor over a real SQLite product database of 201
// products (prices 1 to 201): it opens with the default text, "検索実行"
// stores the typed text and counts and pages what it selects, and a text
// that would write is refused, told, and leaves the database as it was.

#include "frame/WxText.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSource.h"
#include "model/QProductData.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/StringUtil.h"
#include "platform/QSqlConnection.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "productdata/ui/QSQLEditDialog.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelk {
namespace {

using testing::AnswerNextDialog;
using testing::PressButton;
using testing::PumpEvents;
using testing::PumpUntil;
using testing::Utf8;

// The fixture builds a product database in a temporary folder, points the global product data at
// services opened on it, and gives one SQL data set to the editor. Each test passes its actions to
// WithEditor, which runs them inside the modal loop and then presses OK. Tests compare three views
// of the same search: the dialog's title and pages, the query stored in m_pDataSet, and the rows
// in the file read by ProductCount.
class SQLEditDialogTest : public ::testing::Test {
protected:
    // googletest's ASSERT macros can't be used in a constructor, so the setup uses EXPECT and goes
    // on after a failure. The order matters: the root folder and data source are set before
    // GetProductDataPath(0) is asked for, and the folder chain exists before the database is
    // created in it.
    SQLEditDialogTest() {
        m_workspace.m_strRootFolder = m_folder.Path() + u"\\";
        const std::u16string definition = FromFsPath(std::filesystem::path(ZELK_SOURCE_DIR) / "res" / "root" /
                                                     "data_source" / "zelk.ini");
        EXPECT_TRUE(m_workspace.m_dataSources.Add(definition, u"ZELK"));
        m_strDatabase = m_workspace.GetProductDataPath(0);
        EXPECT_TRUE(CreateFolderChain(m_strDatabase));
        std::u16string error;
        EXPECT_TRUE(CreateBlankProductDatabase(m_strDatabase, error)) << Utf8(error);
        QSqlConnection connection;
        EXPECT_TRUE(connection.Open(m_strDatabase, QSqlConnection::Mode::ReadWrite, 1000));
        // The recursive query starts at 1 and adds a row while x < 201, so the last x is 201. For
        // x = 150 the row has product ID 1150, name 商品150 and price 150. Price equals position, so
        // a price limit tells directly how many rows to expect.
        EXPECT_TRUE(connection.Execute(
            u"INSERT INTO 商品 (データID, 商品ID, 商品名, 価格, 在庫フラグ) "
            u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 201) "
            u"SELECT x, 1000 + x, '商品' || x, x, 1 FROM n;"))
            << Utf8(connection.GetErrorMessage());
        SetProductData(&m_services);
        m_services.OpenDataSources(m_workspace);
        m_data.Init();
        m_data.SetSourceZelk();
        std::unique_ptr<QDataSet> pDataSet = std::make_unique<QDataSet>();
        pDataSet->InitNew();
        EXPECT_TRUE(pDataSet->SetFilterKind(QDATASET_SQL));
        m_data.m_dataSets.Add(&m_data, std::move(pDataSet));
        // The unique_ptr was moved into m_data's list, so the set is fetched back as a raw pointer
        // that doesn't own it.
        m_pDataSet = m_data.m_dataSets.GetAt(0);
    }
    // Members are destroyed after this body, so the global pointer is cleared while m_services
    // still exists.
    ~SQLEditDialogTest() override { SetProductData(nullptr); }

    // Opens the editor as the data set form does and runs the actions on
    // it while it is shown.
    void WithEditor(std::function<void(QSQLEditDialog&)> actions) {
        QSQLEditDialog dialog;
        dialog.SetDataSet(m_pDataSet);
        dialog.GetWorkingQuery().Reset();
        // The answer is registered before ShowModal, which blocks until the dialog closes. An
        // ASSERT that fails in the actions returns only from their own lambda, so OK is still
        // pressed and the modal loop ends.
        AnswerNextDialog<QSQLEditDialog>([actions](QSQLEditDialog& shown) {
            actions(shown);
            PressButton(shown, wxID_OK);
        });
        dialog.ShowModal();
    }

    static std::u16string Title(QSQLEditDialog& dialog) { return FromWx(dialog.GetResultTitle()->GetLabel()); }
    static std::vector<std::u16string> Pages(QSQLEditDialog& dialog) {
        std::vector<std::u16string> pages;
        for (unsigned i = 0; i < dialog.GetPageCombo()->GetCount(); ++i)
            pages.push_back(FromWx(dialog.GetPageCombo()->GetString(i)));
        return pages;
    }

    // Counts over its own connection, so the result comes from the database and not from the
    // dialog. A failure gives -1, which can't be mistaken for an empty table.
    std::int64_t ProductCount() {
        QSqlConnection connection;
        if (!connection.Open(m_strDatabase, QSqlConnection::Mode::ReadWrite, 1000)) return -1;
        // Declared after the connection, so the statement is destroyed before the connection it
        // was prepared on.
        QSqlStatement count;
        if (!connection.Prepare(u"SELECT count(*) FROM 商品", count) || count.Step() != kSqlRow) return -1;
        return count.ColumnInt(0);
    }

    // Declared first and so destroyed last, after the members that use paths inside it.
    testing::TempFolder m_folder;
    testing::RecordingNotifier m_notifier;
    QWorkspace m_workspace;
    QProductDataServices m_services;
    QData m_data;
    QDataSet* m_pDataSet = nullptr;
    std::u16string m_strDatabase;
};

TEST_F(SQLEditDialogTest, OpensWithTheDefaultTextAndCountsAndPagesWhatEachTextSelects) {
    // Guards against the dialog never being answered: the expectations in the lambda would then
    // not run and the test would pass unnoticed.
    bool bShown = false;
    WithEditor([&](QSQLEditDialog& dialog) {
        bShown = true;
        EXPECT_EQ(FromWx(dialog.GetQueryEdit()->GetValue()), u"SELECT * FROM 商品;");
        EXPECT_EQ(Title(dialog), u"検索結果 ( 0 件)") << "not run yet";
        EXPECT_EQ(Pages(dialog), (std::vector<std::u16string>{u" PAGE 1/1 "}));

        // Typed by the user and run with the button's click.
        dialog.GetQueryEdit()->SetFocus();
        // With everything selected, the typed text replaces the default instead of adding to it.
        dialog.GetQueryEdit()->SelectAll();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Text("SELECT 1;");
        PumpEvents(60);
        // The simulator moves in screen coordinates, so the centre of the button is taken from its
        // screen rectangle.
        const wxRect button = dialog.FindWindow(QSQLEditDialog::IDC_SEARCH)->GetScreenRect();
        simulator.MouseMove(button.GetPosition() + wxPoint(button.width / 2, button.height / 2));
        PumpEvents(30);
        simulator.MouseClick();
        ASSERT_TRUE(PumpUntil([&] { return Title(dialog) == u"検索結果 ( 201 件)"; }, 3000)) << Utf8(Title(dialog));
        // The text is already in the data set here, before OK is pressed, so the search itself
        // stores it.
        EXPECT_EQ(m_pDataSet->GetQuery(0)->m_strFilter, u"SELECT 1;");

        // ChangeValue sends no text event, so the search has to work without one. Prices 151 to
        // 201 give 51 rows, and ↓価格 puts the highest price first, so row 0 is 商品201.
        dialog.GetQueryEdit()->ChangeValue(ToWx(u"価格 > $150 ↓価格;"));
        PressButton(dialog, QSQLEditDialog::IDC_SEARCH);
        EXPECT_EQ(Title(dialog), u"検索結果 ( 51 件)");
        std::u16string name;
        EXPECT_TRUE(m_pDataSet->GetResultField(0, 0, u"商品名", name));
        EXPECT_EQ(name, u"商品201");

        const struct {
            const char16_t* text;
            int count;
            int pages;
        } cases[] = {
            {u"SELECT * FROM 商品;", 201, 3}, {u"価格 <= $100;", 100, 1}, {u"価格 <= $101;", 101, 2},
            {u"価格 <= $200;", 200, 3},      {u"価格 > $1000;", 0, 1},
        };
        // Covers the page edges: 0 rows still give one page, 100 rows one, 101 two, and both 200
        // and 201 three. The spin counts from zero, so three pages give a maximum of 2.
        for (const auto& c : cases) {
            SCOPED_TRACE(Utf8(c.text));
            dialog.GetQueryEdit()->ChangeValue(ToWx(c.text));
            PressButton(dialog, QSQLEditDialog::IDC_SEARCH);
            EXPECT_EQ(Title(dialog), Format(u"検索結果 ( %d 件)", c.count));
            const std::vector<std::u16string> pages = Pages(dialog);
            ASSERT_EQ(static_cast<int>(pages.size()), c.pages);
            EXPECT_EQ(pages.back(), Format(u" PAGE %d/%d ", c.pages, c.pages));
            EXPECT_EQ(dialog.GetPageCombo()->GetSelection(), 0);
            EXPECT_EQ(dialog.GetPageSpin()->GetMax(), c.pages - 1);
            EXPECT_EQ(m_pDataSet->GetResultCount(0), c.count);
        }

        // The spin steps through the pages it was given.
        dialog.GetQueryEdit()->ChangeValue(ToWx(u"SELECT * FROM 商品;"));
        PressButton(dialog, QSQLEditDialog::IDC_SEARCH);
        // Three steps from 0 with a maximum of 2 go 1, 2 and stay at 2.
        dialog.GetPageSpin()->Step(1);
        dialog.GetPageSpin()->Step(1);
        dialog.GetPageSpin()->Step(1);
        PumpEvents(30);
        EXPECT_EQ(dialog.GetPageCombo()->GetSelection(), 2);
        std::filesystem::create_directories(testing::TestProgramFolder() + "/artifacts");
        testing::SaveWindowScreenshot(&dialog, testing::TestProgramFolder() + "/artifacts/sql-edit-dialog.png");
    });
    ASSERT_TRUE(bShown);
    // Repeated searches reuse the one query and don't add others.
    ASSERT_EQ(m_pDataSet->GetQueryCount(), 1);
    EXPECT_EQ(m_pDataSet->GetQuery(0)->m_strSql, u"SQL 0");
    EXPECT_EQ(m_pDataSet->GetQuery(0)->m_strFilter, u"SELECT * FROM 商品;");
    EXPECT_EQ(m_pDataSet->GetQuery(0)->m_pOwner, m_pDataSet);
    EXPECT_TRUE(m_notifier.Messages().empty());

    // Opened again: the stored text and its last count come back; line
    // ends are the edit's own inside it and "\r\n" in the data set.
    m_pDataSet->GetQuery(0)->m_strFilter = u"価格 <= $101 \r\n ↓価格;";
    // Run before opening, so the editor has a count of 101 to show without a search of its own.
    m_pDataSet->RunQuery(0);
    WithEditor([&](QSQLEditDialog& dialog) {
        EXPECT_EQ(FromWx(dialog.GetQueryEdit()->GetValue()), u"価格 <= $101 \n ↓価格;");
        EXPECT_EQ(Title(dialog), u"検索結果 ( 101 件)");
        EXPECT_EQ(Pages(dialog).size(), 2u);
        // Searching stores the edit's text again, which must turn its "\n" back into "\r\n".
        PressButton(dialog, QSQLEditDialog::IDC_SEARCH);
    });
    EXPECT_EQ(m_pDataSet->GetQuery(0)->m_strFilter, u"価格 <= $101 \r\n ↓価格;");
}

TEST_F(SQLEditDialogTest, AStatementThatWritesIsRefusedAndChangesNothing) {
    // The first two are refused for not being a SELECT; the third begins with one, so it is
    // refused for its second statement, with a different message.
    const struct {
        const char16_t* text;
        const char16_t* told;
    } cases[] = {
        {u"DELETE FROM 商品;", u"読み出すだけの SELECT 文に限られます"},
        {u"UPDATE 商品 SET 価格 = 0;", u"読み出すだけの SELECT 文に限られます"},
        {u"SELECT * FROM 商品; DROP TABLE 商品;", u"SQL 文は一つだけ書けます"},
    };
    WithEditor([&](QSQLEditDialog& dialog) {
        // A successful search first, so that the fall from 201 to 0 shows a refusal clears the
        // earlier result.
        PressButton(dialog, QSQLEditDialog::IDC_SEARCH);
        ASSERT_EQ(Title(dialog), u"検索結果 ( 201 件)");
        for (const auto& c : cases) {
            SCOPED_TRACE(Utf8(c.text));
            // Cleared for each case, so exactly one message must come from each refusal.
            m_notifier.Clear();
            dialog.GetQueryEdit()->ChangeValue(ToWx(c.text));
            PressButton(dialog, QSQLEditDialog::IDC_SEARCH);
            ASSERT_EQ(m_notifier.Messages().size(), 1u);
            EXPECT_NE(m_notifier.Messages()[0].text.find(c.told), std::u16string::npos)
                << Utf8(m_notifier.Messages()[0].text);
            EXPECT_EQ(Title(dialog), u"検索結果 ( 0 件)");
            EXPECT_EQ(Pages(dialog).size(), 1u);
            EXPECT_EQ(ProductCount(), 201);
        }
    });
    // The refused text stays for the user to mend.
    EXPECT_EQ(m_pDataSet->GetQuery(0)->m_strFilter, cases[2].text);
    // Counted once more after OK has closed the editor with the DROP text still stored.
    EXPECT_EQ(ProductCount(), 201);
}

}  // namespace
}  // namespace zelk
