// The property and content panes of the main window host the forms
// installed for each kind: a selection in the project tree shows the
// caption and the form of its kind (and for a site the detail button), the
// content pane binds the content editor or the style-image form.
//
// The editing forms themselves are not part of these tests: small forms
// installed here record what the panes ask of them.

#include "frame/CTvix2View.h"
#include "frame/QContentView.h"
#include "frame/QPaneForms.h"
#include "frame/QPropertyView.h"
#include "frame/QTreeCtrl.h"
#include "frame/WxText.h"
#include "frame/controls/QButton.h"
#include "frame/controls/QTitleFrame.h"
#include "model/QEditOperations.h"
#include "model/QNodeCast.h"
#include "tests/frame/MainWindowFixture.h"

#include <wx/panel.h>

#include <map>
#include <vector>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

// What the installed forms were asked, by form.
struct FormLog {
    std::map<std::int32_t, std::vector<QObjectId>> shown;  // by kind
    std::vector<QObjectId> editorContents;
    std::vector<QObjectId> styleObjects;
    int nStyleCleared = 0;
    std::vector<QObjectId> settingsRuns;
};
FormLog g_log;

QObjectId IdOf(const QNode* pObject) { return pObject ? pObject->GetId() : QObjectId::Null(); }

class RecordingPropertyForm : public wxPanel, public QPropertyForm {
public:
    RecordingPropertyForm(wxWindow* pPane, std::int32_t nKind) : wxPanel(pPane), m_nKind(nKind) {}
    wxWindow* GetFormWindow() override { return this; }
    void SetObject(QNode* pObject) override { g_log.shown[m_nKind].push_back(IdOf(pObject)); }

private:
    std::int32_t m_nKind;
};

class RecordingEditor : public wxPanel, public QContentEditor {
public:
    explicit RecordingEditor(wxWindow* pPane) : wxPanel(pPane) {}
    wxWindow* GetFormWindow() override { return this; }
    void SetContent(QContent* pContent) override { g_log.editorContents.push_back(IdOf(pContent)); }
};

// Shows sites only, as if menus had no style images.
class RecordingStyleForm : public wxPanel, public QStyleImageForm {
public:
    explicit RecordingStyleForm(wxWindow* pPane) : wxPanel(pPane) {}
    wxWindow* GetFormWindow() override { return this; }
    bool SetObject(QNode* pObject) override {
        g_log.styleObjects.push_back(IdOf(pObject));
        return pObject->m_nKind == QK_SITE;
    }
    void ClearObject() override { ++g_log.nStyleCleared; }
};

constexpr std::int32_t kKindsWithForms[] = {QK_PROJECT, QK_SITE, QK_MENU, QK_PAGE, QK_CONTENT, QK_DATA, QK_DATASET};

class PaneFormsTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        g_log = FormLog();
        for (std::int32_t nKind : kKindsWithForms)
            SetPropertyFormMaker(nKind, [nKind](wxWindow* pPane) { return new RecordingPropertyForm(pPane, nKind); });
        SetContentEditorMaker([](wxWindow* pPane) { return new RecordingEditor(pPane); });
        SetStyleImageFormMaker([](wxWindow* pPane) { return new RecordingStyleForm(pPane); });
        SetSiteSettingsRunner([](QSite& site) { g_log.settingsRuns.push_back(site.GetId()); });
        MainWindowTest::SetUp();
        m_pTree = m_pFrame->GetProjectView()->GetProjectTree();
        m_pProperties = m_pFrame->GetPropertyView();
        m_pContents = m_pFrame->GetContentView();

        // A page with a content under the top menu.
        QCategory* pTop = FirstSite()->m_classes.GetAt(0)->m_menus.GetAt(0);
        m_pPage = Add<QPage>(*pTop);
        m_pContent = Add<QContent>(*m_pPage);
        m_pTree->Rebuild(&g_workspace.m_project);
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        for (std::int32_t nKind : kKindsWithForms) SetPropertyFormMaker(nKind, {});
        SetContentEditorMaker({});
        SetStyleImageFormMaker({});
        SetSiteSettingsRunner({});
    }

    template <class T>
    static T* Add(QNode& holder) {
        auto pNew = std::make_unique<T>();
        pNew->InitNew();
        T* pRaw = pNew.get();
        std::unique_ptr<QNode> pNode(pNew.release());
        EXPECT_GT(AddToTarget(holder, pNode), 0);
        return pRaw;
    }

    // Selects the object's item and waits until both panes were told.
    void Select(QNode* pObject) {
        m_pTree->SelectItem(m_pTree->FindItemOf(pObject->GetId()));
        ASSERT_TRUE(PumpUntil([&] {
            return m_pProperties->GetLastObjectId() == pObject->GetId() &&
                   m_pContents->GetLastObjectId() == pObject->GetId();
        }));
        PumpEvents(20);
    }

    wxWindow* ShownPropertyForm() const {
        QPropertyForm* pForm = m_pProperties->GetCurrentForm();
        return pForm && pForm->GetFormWindow()->IsShown() ? pForm->GetFormWindow() : nullptr;
    }
    wxString Caption() const { return m_pProperties->GetCaption()->GetLabel(); }

    QTreeCtrl* m_pTree = nullptr;
    QPropertyView* m_pProperties = nullptr;
    QContentView* m_pContents = nullptr;
    QPage* m_pPage = nullptr;
    QContent* m_pContent = nullptr;
};

TEST_F(PaneFormsTest, ThePropertyPaneShowsTheCaptionAndFormOfTheSelectedKind) {
    QSite* pSite = FirstSite();
    QClass* pClass = pSite->m_classes.GetAt(0);
    struct Case {
        QNode* object;
        const char16_t* caption;
        bool form;
        bool detail;
    } cases[] = {
        {&g_workspace.m_project, u"プロジェクト - プロパティ", true, false},
        {pSite, u"サイト - プロパティ(簡易)", true, true},
        {pClass, u"クラス分類 - プロパティ", false, false},
        {m_pPage, u"ページ - プロパティ", true, false},
        {m_pContent, u"コンテンツ - プロパティ", true, false},
    };
    for (const Case& c : cases) {
        Select(c.object);
        EXPECT_EQ(Caption(), ToWx(c.caption));
        wxWindow* pShown = ShownPropertyForm();
        EXPECT_EQ(pShown != nullptr, c.form) << FromWx(Caption()).size();
        if (pShown) {
            EXPECT_EQ(g_log.shown[c.object->m_nKind].back(), c.object->GetId());
            EXPECT_EQ(pShown->GetPosition(), wxPoint(4, 22));
        }
        EXPECT_EQ(m_pProperties->GetDetailButton()->IsShown(), c.detail);
        // Every other form is hidden.
        int nShown = 0;
        for (std::int32_t nKind : kKindsWithForms)
            if (QPropertyForm* pForm = m_pProperties->GetForm(nKind)) nShown += pForm->GetFormWindow()->IsShown();
        EXPECT_EQ(nShown, c.form ? 1 : 0);
    }

    // The detail button stands at the right of the caption for a site.
    Select(pSite);
    const wxRect caption = m_pProperties->GetCaption()->GetRect();
    const wxRect button = m_pProperties->GetDetailButton()->GetRect();
    EXPECT_EQ(button.x, caption.GetRight() + 1);
    EXPECT_EQ(button.GetRight() + 1, m_pProperties->GetClientSize().x);
}

TEST_F(PaneFormsTest, TheDetailButtonRunsTheSiteSettingsAndRefillsTheSiteForm) {
    QSite* pSite = FirstSite();
    Select(pSite);
    const size_t nShownBefore = g_log.shown[QK_SITE].size();
    m_pProperties->OpenDetailSettings();
    ASSERT_EQ(g_log.settingsRuns.size(), 1u);
    EXPECT_EQ(g_log.settingsRuns[0], pSite->GetId());
    EXPECT_EQ(g_log.shown[QK_SITE].size(), nShownBefore + 1);

    // Nothing happens when the tree selects something other than a site.
    Select(m_pPage);
    m_pProperties->OpenDetailSettings();
    EXPECT_EQ(g_log.settingsRuns.size(), 1u);
}

TEST_F(PaneFormsTest, TheContentPaneShowsTheEditorOrTheStyleImageForm) {
    wxWindow* pEditor = m_pContents->GetContentEditor()->GetFormWindow();
    wxWindow* pStyle = m_pContents->GetStyleImageForm()->GetFormWindow();

    Select(FirstSite());
    EXPECT_TRUE(pStyle->IsShown());
    EXPECT_EQ(pStyle->GetSize(), m_pContents->GetClientSize());
    EXPECT_FALSE(pEditor->IsShown());

    // The recording form has nothing for a menu: it stays hidden.
    Select(FirstSite()->m_classes.GetAt(0)->m_menus.GetAt(0));
    EXPECT_EQ(g_log.styleObjects.size(), 2u);
    EXPECT_FALSE(pStyle->IsShown());

    Select(m_pContent);
    EXPECT_TRUE(pEditor->IsShown() && pEditor->IsEnabled());
    EXPECT_EQ(g_log.editorContents.back(), m_pContent->GetId());

    // A page hides the editor; the content stays bound to it.
    const size_t nBinds = g_log.editorContents.size();
    Select(m_pPage);
    EXPECT_FALSE(pEditor->IsShown());
    EXPECT_EQ(g_log.editorContents.size(), nBinds);

    Select(m_pContent);
    EXPECT_TRUE(pEditor->IsShown());
    EXPECT_EQ(g_log.editorContents.size(), nBinds + 1);

    // An empty selection releases the content and clears the style form.
    m_pContents->ShowObject(nullptr);
    EXPECT_EQ(g_log.editorContents.back(), QObjectId::Null());
    EXPECT_EQ(g_log.nStyleCleared, 1);
    EXPECT_FALSE(pEditor->IsShown());
}

}  // namespace
}  // namespace zelk
