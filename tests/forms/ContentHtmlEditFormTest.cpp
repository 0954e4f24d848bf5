// The HTML content editor in a real main window under the virtual display:
// typing into a general content changes the previewed page's element in
// place (no reload), a data content's field goes into a real SQLite product
// database, the user database and the in-memory table at every keystroke,
// key chords and the tag popup edit the text, cut and paste go through the
// clipboard.

#include "forms/QCommandListDialog.h"
#include "forms/QContentHtmlEditForm.h"
#include "forms/QObjectSelectDialog.h"
#include "forms/QSelectDialog.h"
#include "frame/CListpreviewie.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QComboBox.h"
#include "frame/controls/QCommandList.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QSpin.h"
#include "frame/controls/QToolBar.h"
#include "model/QClass.h"
#include "model/QCondition.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QDataSetQuery.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/StringUtil.h"
#include "model/util/Utf8File.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDatabasePool.h"
#include "productdata/QDefaultQuery.h"
#include "productdata/QProductDataServices.h"
#include "productdata/QProductDatabase.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/frame/MainWindowFixture.h"
#include "tests/productdata/ProductDbFixtures.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <filesystem>
#include <functional>
#include <string>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::Utf8;

constexpr int kLoadTimeout = 20000;

std::string U8(const wxString& text) { return std::string(text.utf8_str()); }

class ContentHtmlEditFormTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        SetContentEditorMaker(MakeContentHtmlEditForm);
        MainWindowTest::SetUp();
        if (HasFatalFailure()) return;
        m_pEditor = dynamic_cast<QContentHtmlEditForm*>(m_pFrame->GetContentView()->GetContentEditor());
        ASSERT_NE(m_pEditor, nullptr);
        // The tool bar stands right of the three choices: the pane is made
        // wide enough to show it whole.
        m_pFrame->m_pSplitter->SetSashPosition(260);
        PumpEvents(60);
        const wxRect bar = m_pEditor->GetToolBar()->GetRect();
        ASSERT_LE(bar.GetRight(), m_pEditor->GetClientSize().x) << "the tool bar is cut off";
        m_pBrowser = m_pFrame->GetBrowserView()->GetBrowser();
        m_pBrowser->Bind(QEVT_DOCUMENT_COMPLETE, [this](wxCommandEvent& event) {
            ++m_nLoads;
            event.Skip();
        });
        QCategory& top = *TopMenu();
        auto pPage = std::make_unique<QPage>();
        pPage->InitNew();
        pPage->SetTitle(u"お知らせ");
        pPage->SetTemplateName(u"標準.html");
        m_pPage = pPage.get();
        top.AddPage(std::move(pPage));
    }

    void TearDown() override {
        // Scripts still on their way to a web view that goes away would be
        // answered into it: the page settles first.
        if (m_pEditor) {
            PumpUntil([&] { return m_pEditor->IsPreviewSettled(); }, 3000);
            PumpEvents(200);
        }
        if (QProductDataServices* pServices = dynamic_cast<QProductDataServices*>(GetProductData()))
            pServices->GetPool().ReleaseDatabases();
        MainWindowTest::TearDown();
    }

    QContent* AddContent(std::u16string_view templateName, std::u16string_view body) {
        auto pContent = std::make_unique<QContent>();
        pContent->InitNew();
        pContent->SetBody(body);
        QContent* p = pContent.get();
        m_pPage->AddChild(std::move(pContent));
        p->SetTemplate(templateName);
        return p;
    }

    // Shows the content in the content pane as its selection does.
    void Select(QContent* pContent) {
        PostControlMessage(m_pFrame->GetContentView(), QObjectSelectedEvent(pContent->GetId()));
        ASSERT_TRUE(PumpUntil([&] { return m_pEditor->GetContent() == pContent; }));
    }

    wxString Run(const wxString& script) {
        wxString out;
        EXPECT_TRUE(m_pBrowser->GetWebView()->RunScript(script, &out)) << U8(script);
        return out;
    }
    bool PageHasTarget() {
        return PumpUntil([&] { return m_pFrame->GetBrowserView()->IsLoaded() &&
                                      Run("document.getElementById('target') ? 'y' : 'n'") == "y"; },
                         kLoadTimeout);
    }
    std::u16string TargetHtml() { return FromWx(Run("document.getElementById('target').innerHTML")); }

    void Type(const char* keys) {
        m_pEditor->GetTextCtrl()->SetFocus();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Text(keys);
        PumpEvents(60);
    }
    void Chord(int nKey, int nModifiers) {
        m_pEditor->GetTextCtrl()->SetFocus();
        PumpEvents(30);
        wxUIActionSimulator simulator;
        simulator.Char(nKey, nModifiers);
        PumpEvents(60);
    }
    // Clicks there; the click opens a modal popup from a posted event, so
    // the answer comes from a timer that looks for the popup without
    // waiting itself (a wait would run the popup's loop inside it) and runs
    // inside the popup's own loop once it is up.
    template <class Dialog>
    void ClickIntoDialog(const wxPoint& screen, std::function<void(Dialog&)> answer) {
        m_answer.Arm<Dialog>(answer);
        wxUIActionSimulator mouse;
        RestAt(screen);
        mouse.MouseClick();
        PumpUntil([this] { return m_answer.IsDone(); }, 6000);
        PumpEvents(100);
    }
    testing::DialogAnswer m_answer;
    testing::DialogAnswer m_followingAnswer;

    // The mouse comes to rest over the point before it clicks: a bar
    // follows its hover first.
    static void RestAt(const wxPoint& screen) {
        wxUIActionSimulator mouse;
        mouse.MouseMove(screen - wxPoint(2, 2));
        PumpEvents(50);
        mouse.MouseMove(screen);
        PumpEvents(50);
    }
    void ClickAt(const wxPoint& screen) {
        wxUIActionSimulator mouse;
        RestAt(screen);
        mouse.MouseClick();
        PumpEvents(80);
    }
    wxPoint ToolButtonCentre(int nIndex) {
        const wxRect rect = m_pEditor->GetToolBar()->GetButtonRect(nIndex);
        return m_pEditor->GetToolBar()->ClientToScreen(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    }
    void SetText(std::u16string_view text, long nFrom, long nTo) {
        m_pEditor->GetTextCtrl()->ChangeValue(ToWx(text));
        m_pEditor->GetTextCtrl()->SetSelection(nFrom, nTo);
    }
    std::u16string Text() const { return FromWx(m_pEditor->GetTextCtrl()->GetValue()); }

    QContentHtmlEditForm* m_pEditor = nullptr;
    CListpreviewie* m_pBrowser = nullptr;
    QPage* m_pPage = nullptr;
    int m_nLoads = 0;
};

TEST_F(ContentHtmlEditFormTest, TypingChangesTheShownElementWithoutReloadingThePage) {
    QContent* pContent = AddContent(u"本文.content", u"<p>春のお知らせ</p>");
    Select(pContent);
    EXPECT_EQ(Text(), u"<p>春のお知らせ</p>");
    EXPECT_EQ(pContent->m_bPreviewTarget, 1);
    ASSERT_TRUE(PageHasTarget());
    EXPECT_EQ(m_pEditor->GetFullPreviewCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return TargetHtml().find(u"春のお知らせ") != std::u16string::npos; }, kLoadTimeout))
        << Utf8(TargetHtml()) << " at " << Utf8(m_pBrowser->GetLocationURL());
    // A mark in the page's window: a reload would take it away.
    Run("window.zelkMark = 'kept'; 'ok'");
    const int nLoadsBefore = m_nLoads;

    m_pEditor->GetTextCtrl()->SetInsertionPointEnd();
    // Quotes, a backslash and a closing script tag reach the page as text.
    Type("<p>a\"b\\c'</script></p>");
    const std::u16string expected = u"<p>春のお知らせ</p><p>a\"b\\c'</script></p>";
    EXPECT_EQ(pContent->m_strBody, expected);
    ASSERT_TRUE(PumpUntil([&] { return TargetHtml().find(u"<p>a\"b\\c'</p>") != std::u16string::npos; }, 5000))
        << Utf8(TargetHtml());
    EXPECT_EQ(U8(Run("window.zelkMark")), "kept");
    EXPECT_EQ(m_nLoads, nLoadsBefore);
    EXPECT_EQ(m_pEditor->GetFullPreviewCount(), 1);
    EXPECT_GT(m_pEditor->GetInPlaceCount(), 0);
    EXPECT_TRUE(m_doc.IsModified());

    // Changes faster than the page answers: at most one goes to the page
    // at once (none when an earlier one is still unanswered), later ones
    // wait and replace each other, and only the newest follows.
    const int nSent = m_pEditor->GetInPlaceCount();
    const int nSuperseded = m_pEditor->GetSupersededCount();
    for (int i = 0; i < 5; ++i) m_pEditor->GetTextCtrl()->AppendText("y");
    EXPECT_LE(m_pEditor->GetInPlaceCount(), nSent + 1);
    EXPECT_GE(m_pEditor->GetSupersededCount(), nSuperseded + 3);
    ASSERT_TRUE(PumpUntil([&] { return TargetHtml().find(u"</p>yyyyy") != std::u16string::npos; }, 5000))
        << Utf8(TargetHtml());
    EXPECT_LE(m_pEditor->GetInPlaceCount(), nSent + 2);

    // The site's page set changed (another page was built alone): the next
    // keystroke builds the page in full again.
    QSite* pSite = Site();
    pSite->m_generatedFiles.push_back(u"\\other.html");
    Type("x");
    EXPECT_EQ(m_pEditor->GetFullPreviewCount(), 2);
    ASSERT_TRUE(PageHasTarget());
    EXPECT_TRUE(PumpUntil([&] { return TargetHtml().find(u"</p>yyyyyx") != std::u16string::npos; }, kLoadTimeout))
        << Utf8(TargetHtml());
    for (const auto& message : m_notifier.Messages()) ADD_FAILURE() << Utf8(message.text);
}

TEST_F(ContentHtmlEditFormTest, KeyChordsEditAndEscapeClosesNothing) {
    QContent* pContent = AddContent(u"本文.content", u"");
    Select(pContent);
    ASSERT_TRUE(PageHasTarget());

    SetText(u"ab", 1, 1);
    Chord(WXK_RETURN, wxMOD_CONTROL);
    EXPECT_EQ(Text(), u"a<br>\nb");
    EXPECT_EQ(pContent->m_strBody, u"a<br>\r\nb");

    SetText(u"one two", 4, 7);
    Chord('B', wxMOD_CONTROL);
    EXPECT_EQ(Text(), u"one <blockquote>two</blockquote>\n");
    SetText(u"xy", 1, 1);
    Chord('P', wxMOD_CONTROL | wxMOD_SHIFT);
    EXPECT_EQ(Text(), u"x</p>\n<p>y");
    SetText(u"", 0, 0);
    Chord(',', wxMOD_CONTROL);
    EXPECT_EQ(Text(), u"&lt;");

    // Tab goes into the text; Esc leaves the form as it is.
    SetText(u"", 0, 0);
    Chord(WXK_TAB, wxMOD_NONE);
    EXPECT_EQ(Text(), u"\t");
    Chord(WXK_ESCAPE, wxMOD_NONE);
    EXPECT_TRUE(m_pEditor->IsShown());
    EXPECT_EQ(m_pEditor->GetContent(), pContent);
}

TEST_F(ContentHtmlEditFormTest, TheTagPopupRunsTheClickedCommandAndClosesWhenLeft) {
    QContent* pContent = AddContent(u"本文.content", u"");
    Select(pContent);
    SetText(u"強い", 0, 2);

    // Group 3 (文字タイプ), first row: <b>.
    QCommandList* pGroups = m_pEditor->GetCommandList();
    const wxRect group = pGroups->GetButtonArea(3);
    const wxPoint groupPoint = pGroups->ClientToScreen(group.GetPosition() + wxPoint(group.width / 2, group.height / 2));
    bool bSawRows = false;
    ClickIntoDialog<QCommandListDialog>(groupPoint, [&](QCommandListDialog& popup) {
        bSawRows = popup.GetCommandList()->GetButtonCount() == 6 && popup.GetSize() == wxSize(160, 6 * 24);
        const wxRect row = popup.GetCommandList()->GetButtonArea(0);
        ClickAt(popup.GetCommandList()->ClientToScreen(row.GetPosition() + wxPoint(80, 12)));
    });
    PumpEvents(100);
    EXPECT_TRUE(bSawRows);
    EXPECT_EQ(Text(), u"<b>強い</b>");
    EXPECT_EQ(pContent->m_strBody, u"<b>強い</b>");

    // The mouse leaving the popup chooses nothing.
    const std::u16string before = Text();
    ClickIntoDialog<QCommandListDialog>(groupPoint, [&](QCommandListDialog& popup) {
        wxUIActionSimulator mouse;
        const wxRect place = popup.GetScreenRect();
        mouse.MouseMove(place.GetPosition() + wxPoint(80, 10));
        PumpEvents(80);
        mouse.MouseMove(place.GetPosition() + wxPoint(400, -200));
        PumpUntil([&] { return !popup.IsModal(); }, 2000);
    });
    PumpEvents(100);
    EXPECT_EQ(Text(), before);

    // The popup stays on the screen near its edges.
    const wxSize screen(1600, 1000);
    EXPECT_EQ(QCommandListDialog::PlacePopup({1590, 990}, 6, screen), wxRect(1440, 856, 160, 144));
    EXPECT_EQ(QCommandListDialog::PlacePopup({5, 5}, 1, screen), wxRect(0, 0, 160, 24));
}

TEST_F(ContentHtmlEditFormTest, CutAndPasteRoundTripThroughTheClipboard) {
    QContent* pContent = AddContent(u"本文.content", u"");
    Select(pContent);
    SetText(u"前<em>中</em>後", 1, 11);

    ClickAt(ToolButtonCentre(QContentHtmlEditForm::TOOL_CUT));
    ClickAt(ToolButtonCentre(QContentHtmlEditForm::TOOL_CUT));
    EXPECT_EQ(Text(), u"前後");
    EXPECT_EQ(pContent->m_strBody, u"前後");
    EXPECT_EQ(GetClipboardText(), u"<em>中</em>");

    m_pEditor->GetTextCtrl()->SetSelection(2, 2);
    ClickAt(ToolButtonCentre(QContentHtmlEditForm::TOOL_PASTE));
    EXPECT_EQ(Text(), u"前後<em>中</em>");
    // Pasting leaves the text on the clipboard, and replaces a selection.
    m_pEditor->GetTextCtrl()->SetSelection(0, 1);
    ClickAt(ToolButtonCentre(QContentHtmlEditForm::TOOL_PASTE));
    EXPECT_EQ(Text(), u"<em>中</em>後<em>中</em>");
    EXPECT_EQ(pContent->m_strBody, u"<em>中</em>後<em>中</em>");
    EXPECT_EQ(GetClipboardText(), u"<em>中</em>");
}

// A press on a dialog's button as the user's click gives it.
void ClickButton(wxWindow* pButton) {
    ASSERT_NE(pButton, nullptr);
    const wxSize size = pButton->GetSize();
    wxUIActionSimulator mouse;
    mouse.MouseMove(pButton->ClientToScreen(wxPoint(size.x / 2, size.y / 2)));
    PumpEvents(50);
    mouse.MouseClick();
    PumpEvents(80);
}

TEST_F(ContentHtmlEditFormTest, TheLinkButtonInsertsALinkToTheChosenPageOrContent) {
    QContent* pContent = AddContent(u"本文.content", u"");
    pContent->SetTitle(u"春の新作");
    Select(pContent);
    QClass* pFirstClass = Site()->m_classes.GetAt(0);
    const auto linkTo = [](const QNode* pObject) {
        return u"<a href=\"_ID_LINK(" + pObject->GetId().ToString() + u")\">" + pObject->GetTitle() + u"</a>";
    };
    struct Case {
        const char* name;
        int nChoice;            // the choice dialog's button; -1 cancels it
        const QNode* pChosen;   // the object picked in the tree; null cancels
        std::u16string expected;
        bool bRefused;          // a choice outside pages and contents
    };
    const Case cases[] = {
        {"a page", 1, m_pPage, u"前" + linkTo(m_pPage) + u"後", false},
        {"a content", 1, pContent, u"前" + linkTo(pContent) + u"後", false},
        {"a menu is refused", 1, TopMenu(), u"前後", true},
        {"the tree cancelled", 1, nullptr, u"前後", false},
        {"the choice cancelled", -1, nullptr, u"前後", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_notifier.Clear();
        SetText(u"前後", 0, 1);
        // The text is set without a change notice: the body is made to match.
        pContent->SetBody(u"前後");
        bool bRootedAtTheClass = false;
        ClickIntoDialog<QSelectDialog>(ToolButtonCentre(QContentHtmlEditForm::TOOL_LINK), [&](QSelectDialog& choice) {
            EXPECT_EQ(FromWx(choice.GetChoiceButton(0)->GetLabel()), u"ファイルへのリンク");
            EXPECT_EQ(FromWx(choice.GetChoiceButton(1)->GetLabel()), u"ページ・コンテンツへのリンク");
            if (c.nChoice < 0) {
                m_followingAnswer.Arm<QObjectSelectDialog>(nullptr);
                ClickButton(choice.FindWindow(wxID_CANCEL));
                return;
            }
            m_followingAnswer.Arm<QObjectSelectDialog>([&](QObjectSelectDialog& select) {
                QTreeCtrl* pTree = select.GetTree();
                bRootedAtTheClass = pTree->FindItemOf(pFirstClass->GetId()).IsOk() &&
                                    !pTree->FindItemOf(Site()->GetId()).IsOk();
                if (!c.pChosen) {
                    ClickButton(select.FindWindow(wxID_CANCEL));
                    return;
                }
                const wxTreeItemId item = pTree->FindItemOf(c.pChosen->GetId());
                ASSERT_TRUE(item.IsOk());
                pTree->SelectItem(item);
                PumpEvents(30);
                ClickButton(select.FindWindow(wxID_OK));
                // A refusal is told in a message box of its own, answered
                // by the recording notifier.
                PumpEvents(50);
            });
            ClickButton(choice.GetChoiceButton(c.nChoice));
        });
        PumpUntil([this] { return m_followingAnswer.IsDone(); }, 6000);
        EXPECT_EQ(Text(), c.expected) << Utf8(Text());
        EXPECT_EQ(pContent->m_strBody, c.expected);
        if (c.nChoice >= 0) {
            EXPECT_TRUE(bRootedAtTheClass);
        }
        EXPECT_EQ(m_notifier.Messages().empty(), !c.bRefused);
    }
}

TEST_F(ContentHtmlEditFormTest, UpdateAllBuildsEveryPageOfTheContentsSiteAndNothingWithoutOne) {
    QPage* pOther = AddPageToTop();
    pOther->SetTemplateName(u"標準.html");
    ASSERT_FALSE(pOther->m_strFileName.empty());
    QContent* pContent = AddContent(u"本文.content", u"<p>春</p>");
    Select(pContent);
    ASSERT_TRUE(PageHasTarget());
    const std::u16string otherName = u"\\" + pOther->m_strFileName + u".html";
    const auto otherFile = [&]() -> std::u16string {
        for (const std::u16string& file : Site()->m_generatedFiles)
            if (file.ends_with(otherName)) return file;
        return {};
    };
    ASSERT_EQ(otherFile(), u"") << "only the edited page is built when it is shown";

    ClickButton(m_pEditor->GetUpdateAllButton());
    const std::u16string built = otherFile();
    ASSERT_NE(built, u"") << "the other page of the site was not built";
    EXPECT_TRUE(FileExists(built)) << Utf8(built);
    EXPECT_EQ(m_pEditor->GetContent(), pContent);
    EXPECT_EQ(Text(), u"<p>春</p>");
    for (const auto& message : m_notifier.Messages()) ADD_FAILURE() << Utf8(message.text);

    // A content that no site holds, and no content at all: nothing is built.
    ASSERT_TRUE(std::filesystem::remove(ToFsPath(built)));
    QPage looseParent;
    looseParent.InitNew();
    auto pLoose = std::make_unique<QContent>();
    pLoose->InitNew();
    QContent* pLooseContent = pLoose.get();
    looseParent.AddChild(std::move(pLoose));
    for (QContent* pShown : {pLooseContent, static_cast<QContent*>(nullptr)}) {
        m_pEditor->SetContent(pShown);
        PumpEvents(50);
        ClickButton(m_pEditor->GetUpdateAllButton());
        EXPECT_FALSE(FileExists(built)) << (pShown ? "a content without a site" : "no content");
    }
    m_pEditor->SetContent(nullptr);
}

// ---- Data contents ----------------------------------------------------------------

class DataContentEditTest : public ContentHtmlEditFormTest {
protected:
    void SetUp() override {
        ContentHtmlEditFormTest::SetUp();
        if (HasFatalFailure()) return;
        InstallProductDataServices();
        m_pServices = dynamic_cast<QProductDataServices*>(GetProductData());
        ASSERT_NE(m_pServices, nullptr);
        if (!g_workspace.m_dataSources.Find(u"ZELK")) {
            ASSERT_TRUE(g_workspace.m_dataSources.Add(g_workspace.GetRootFolder() + u"data_source\\zelk.ini", u"ZELK"));
        }
        m_productPath = g_workspace.GetProductDataPath(0);
        m_userPath = g_workspace.GetUserDataPath(0);
        std::u16string error;
        ASSERT_TRUE(CreateFolderChain(m_productPath));
        ASSERT_TRUE(CreateFolderChain(m_userPath));
        ASSERT_TRUE(CreateBlankProductDatabase(m_productPath, error)) << Utf8(error);
        ASSERT_TRUE(CreateBlankUserDatabase(m_userPath, error)) << Utf8(error);
        // Six products, two pages of four; the second holds "null" as text.
        std::u16string sql = u"BEGIN;";
        for (int i = 1; i <= 6; ++i)
            sql += Format(u"INSERT INTO 商品 (データID, 商品ID, 商品名, 価格, ユーザー商品紹介１) VALUES (%d, %d, '品物%d', %d, %s);",
                          i, 100 + i, i, 1000 + i, i == 2 ? u"'null'" : u"NULL");
        testing::RunSql(m_productPath, sql + u"COMMIT;");
        m_pServices->GetPool().ReleaseDatabases();
        m_pServices->OpenDataSources(g_workspace);
        m_notifier.Clear();

        QClass* pDataClass = Site()->m_classes.GetAt(2);
        auto pData = std::make_unique<QData>();
        pData->Init();
        pData->SetSourceZelk();
        QData* pDataObject = pData.get();
        pDataClass->AddData(std::move(pData));
        std::unique_ptr<QNode> pSet = std::make_unique<QDataSet>();
        m_pDataSet = static_cast<QDataSet*>(pSet.get());
        m_pDataSet->InitNew();
        pDataObject->AddDataSet(pSet);
        m_pDataSet->AddQuery(u"SQL ZELK", u"価格 >= $0;");
        QDataSetQuery& query = *m_pDataSet->GetQuery(0);
        for (int i = 0; i <= QDQ_MARKS; ++i) query.AddCondition(QCondition());
        ASSERT_EQ(m_pDataSet->RunQuery(0), 6);
        m_pDataSet->UpdateMarkedRecordLists();

        // The product list of the default template places each product as
        // (page, result position), the order the editor reads.
        m_pContent = AddContent(u"販売商品一覧.content", u"");
        m_pContent->SetDataContent();
        m_pContent->SetDataSetId(m_pDataSet->GetId());
    }

    // The field of the product in a database, "<NULL>" for a NULL, "<none>"
    // without a row.
    static std::u16string Stored(const std::u16string& path, const char16_t* table, int nId,
                                 const char16_t* field = u"ユーザー商品紹介１") {
        QSqlConnection connection;
        EXPECT_TRUE(connection.Open(path, QSqlConnection::Mode::ReadWrite, 1000));
        QSqlStatement read;
        EXPECT_TRUE(connection.Prepare(u"SELECT " + QuoteSqlIdentifier(field) + u" FROM " + QuoteSqlIdentifier(table) +
                                           u" WHERE 商品ID = ?1",
                                       read));
        read.BindInt(1, nId);
        if (read.Step() != kSqlRow) return u"<none>";
        return read.ColumnType(0) == kSqlNull ? u"<NULL>" : read.ColumnText(0);
    }
    std::u16string InMemory(int nId) {
        QDatabaseSlot* pSlot = m_pServices->GetPool().GetSlot(0);
        QMemoryTable& table = pSlot->m_memoryTable;
        const QIntColumnData* pIds = table.GetColumn(table.IndexOfColumn(u"商品ID"))->GetInts();
        const QStringRowsData* pTexts = table.GetColumn(table.IndexOfColumn(u"ユーザー商品紹介１"))->GetRows();
        for (int row = 0; row < pIds->GetCount(); ++row)
            if (pIds->Values()[row] == static_cast<std::uint32_t>(nId)) {
                const char16_t* p = pTexts->Strings()[static_cast<std::size_t>(row)];
                return p ? std::u16string(p, static_cast<std::size_t>(pTexts->Lengths()[static_cast<std::size_t>(row)]))
                         : std::u16string();
            }
        return u"<none>";
    }
    // A choice as the user's pick in the list sends it.
    void Choose(QComboBox* pChoice, int nIndex) {
        pChoice->SetSelection(nIndex);
        wxCommandEvent choice(wxEVT_CHOICE, pChoice->GetId());
        choice.SetEventObject(pChoice);
        choice.SetInt(nIndex);
        pChoice->GetEventHandler()->ProcessEvent(choice);
        PumpEvents(30);
    }

    QProductDataServices* m_pServices = nullptr;
    std::u16string m_productPath;
    std::u16string m_userPath;
    QDataSet* m_pDataSet = nullptr;
    QContent* m_pContent = nullptr;
};

TEST_F(DataContentEditTest, EveryKeystrokeWritesTheProductDatabasesAndTheMemoryTable) {
    Select(m_pContent);
    EXPECT_EQ(m_pEditor->GetPageChoice()->GetCount(), 2u);
    ASSERT_EQ(m_pEditor->GetProductChoice()->GetCount(), 4u);
    EXPECT_EQ(m_pEditor->GetProductChoice()->GetString(0), ToWx(u"品物1"));
    EXPECT_EQ(m_pEditor->GetProductIds().front(), 101u);
    EXPECT_EQ(m_pEditor->GetFieldChoice()->GetStringSelection(), ToWx(u"商品紹介１"));
    EXPECT_TRUE(m_pEditor->GetPageChoice()->IsEnabled());
    EXPECT_EQ(Text(), u"");

    Type("ab");
    EXPECT_EQ(Stored(m_productPath, u"商品", 101), u"ab");
    EXPECT_EQ(Stored(m_userPath, u"商品紹介", 101), u"ab");
    EXPECT_NE(Stored(m_userPath, u"商品紹介", 101, u"更新日時"), u"<NULL>");
    EXPECT_EQ(InMemory(101), u"ab");
    EXPECT_EQ(m_pEditor->GetStatusText(), u"");
    // Nothing else was touched, and the project itself is not changed.
    EXPECT_EQ(Stored(m_productPath, u"商品", 102), u"null");
    EXPECT_EQ(Stored(m_userPath, u"商品紹介", 102), u"<none>");

    // A line break is stored as the model's CR LF, in one user row.
    Chord(WXK_RETURN, wxMOD_CONTROL);
    EXPECT_EQ(Stored(m_productPath, u"商品", 101), u"ab<br>\r\n");
    EXPECT_EQ(Stored(m_userPath, u"商品紹介", 101), u"ab<br>\r\n");

    // The second product's stored "null" is its text, not an empty one.
    Choose(m_pEditor->GetProductChoice(), 1);
    EXPECT_EQ(Text(), u"null");
    EXPECT_EQ(m_pContent->m_nEditorRow, 1);

    // The second page lists its two products; the spin stops at the last page.
    Choose(m_pEditor->GetPageChoice(), 1);
    ASSERT_EQ(m_pEditor->GetProductChoice()->GetCount(), 2u);
    EXPECT_EQ(m_pEditor->GetProductIds().front(), 105u);
    m_pEditor->GetPageSpin()->Step(1);
    PumpEvents(60);
    EXPECT_EQ(m_pEditor->GetPageChoice()->GetSelection(), 1);
    Type("z");
    EXPECT_EQ(Stored(m_productPath, u"商品", 105), u"z");
    EXPECT_EQ(InMemory(105), u"z");
    for (const auto& message : m_notifier.Messages()) ADD_FAILURE() << Utf8(message.text);
}

TEST_F(DataContentEditTest, AWriteThatFailsIsShownInTheStatus) {
    // The user table is gone from under the pool.
    testing::RunSql(m_userPath, u"ALTER TABLE 商品紹介 RENAME TO 古い紹介;");
    Select(m_pContent);
    Type("q");
    EXPECT_EQ(Stored(m_productPath, u"商品", 101), u"q");
    EXPECT_NE(m_pEditor->GetStatusText().find(u"ユーザー商品紹介データベース"), std::u16string::npos)
        << Utf8(m_pEditor->GetStatusText());
    EXPECT_TRUE(m_pEditor->FindWindow(QContentHtmlEditForm::IDC_STATUS)->IsShown());
}

// The blog text of the edited product: the one template of the program's
// blog folder runs as a page build of that product, and its output lands in
// the site's temporary folder; a general content writes none.
TEST_F(DataContentEditTest, TheBlogTextOfTheEditedProductIsWrittenFromTheOneTemplate) {
    const std::u16string folder = g_workspace.GetRootFolder() + u"other\\template";
    ASSERT_TRUE(CreateFolderChain(folder + u"\\x"));
    ASSERT_GT(WriteUtf8FileIfChanged(folder + u"\\紹介.content",
                                     u"name(ブログ);\r\ndescription(商品の紹介);\r\nint r = データセット.選択レコード番号;\r\n"
                                     u"put(店:);\r\nreplace(販売店ＩＤ);\r\nput( 品:);\r\nreplace(データセット[r].商品名);\r\n"),
              0);
    Select(m_pContent);
    Choose(m_pEditor->GetProductChoice(), 2);
    m_pEditor->OnBlog();
    std::u16string text;
    const std::u16string blog = Site()->GetWorkFolder() + u"\\temporary\\blog103.txt";
    ASSERT_GT(ReadUtf8File(blog, text), 0) << Utf8(blog);
    EXPECT_NE(text.find(u"品:品物3"), std::u16string::npos) << Utf8(text);
    EXPECT_EQ(text.find(u"品:品物1"), std::u16string::npos) << Utf8(text);
    EXPECT_TRUE(m_notifier.Messages().empty());

    QContent* pGeneral = AddContent(u"本文.content", u"");
    Select(pGeneral);
    m_pEditor->OnBlog();
    EXPECT_EQ(m_notifier.CountContaining(u"現在のコンテンツはデータコンテンツではありませんでした。"), 1);
}

}  // namespace
}  // namespace zelk
