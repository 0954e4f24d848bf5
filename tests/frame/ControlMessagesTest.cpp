// The controls' notifications: their event types, how sent and posted ones
// reach exactly one window, and the relay of project selections from the
// project view to the other three panes, by object identifier.

#include "frame/CMainFrame.h"
#include "frame/CTvix2View.h"
#include "frame/QBrowserView.h"
#include "frame/QContentView.h"
#include "frame/QPropertyView.h"
#include "frame/controls/QControlMessages.h"
#include "model/QSite.h"
#include "model/QWorkspace.h"
#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;

TEST(ControlMessages, EveryNotificationHasItsOwnType) {
    const std::vector<std::pair<wxEventType, const char*>> types = {
        {QM_COMBO_CHANGED, "QM_COMBO_CHANGED"},   {QM_SPIN_CHANGED, "QM_SPIN_CHANGED"},
        {QM_ITEM_SELECTED, "QM_ITEM_SELECTED"},   {QM_ITEM_CHECKED, "QM_ITEM_CHECKED"},
        {QM_OBJECT_SELECTED, "QM_OBJECT_SELECTED"}, {QM_GENRE_CHECKED, "QM_GENRE_CHECKED"},
        {QM_CELL_CLICKED, "QM_CELL_CLICKED"},     {QM_BUTTON_CLICKED, "QM_BUTTON_CLICKED"},
        {QM_BUTTON_HOVER, "QM_BUTTON_HOVER"},     {QM_TABLE_CHANGED, "QM_TABLE_CHANGED"},
        {QM_FOLDER_CHANGED, "QM_FOLDER_CHANGED"},
    };
    std::set<wxEventType> seen;
    for (const auto& [type, name] : types) {
        EXPECT_NE(type, wxEVT_NULL) << name;
        EXPECT_TRUE(seen.insert(type).second) << name << " shares its type";
    }
    // No notification is one of the toolkit's own events.
    for (wxEventType toolkit : std::vector<wxEventType>{wxEVT_MENU, wxEVT_BUTTON, wxEVT_SIZE, wxEVT_PAINT,
                                                          wxEVT_UPDATE_UI})
        EXPECT_EQ(seen.count(toolkit), 0u);
}

TEST(ControlMessages, EventsCarryTheirValuesThroughACopy) {
    QControlEvent event(QM_BUTTON_CLICKED, 3, 1143);
    event.SetId(1143);
    std::unique_ptr<wxEvent> copy(event.Clone());
    auto* pCopy = dynamic_cast<QControlEvent*>(copy.get());
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetEventType(), QM_BUTTON_CLICKED);
    EXPECT_EQ(pCopy->GetWParam(), 3);
    EXPECT_EQ(pCopy->GetLParam(), 1143);
    EXPECT_EQ(pCopy->GetId(), 1143);
    EXPECT_FALSE(pCopy->ShouldPropagate());

    const QObjectId id(1700000000, 42);
    QObjectSelectedEvent selected(id);
    std::unique_ptr<wxEvent> selectedCopy(selected.Clone());
    auto* pSelected = dynamic_cast<QObjectSelectedEvent*>(selectedCopy.get());
    ASSERT_NE(pSelected, nullptr);
    EXPECT_EQ(pSelected->GetEventType(), QM_OBJECT_SELECTED);
    EXPECT_EQ(pSelected->GetObjectId(), id);
    EXPECT_TRUE(pSelected->HasObject());

    // A new event names no object: it must not make a fresh identifier.
    QObjectSelectedEvent nothing;
    EXPECT_TRUE(nothing.GetObjectId().IsNull());
    EXPECT_FALSE(nothing.HasObject());
}

// A receiver written as the forms will be: an event table with the entries
// of the control library.
class Receiver : public wxPanel {
public:
    explicit Receiver(wxWindow* pParent) : wxPanel(pParent) {}

    struct Record {
        wxEventType type;
        int id;
        long w;
        long l;
        wxObject* object;
    };
    std::vector<Record> m_records;

private:
    void OnNotification(QControlEvent& event) {
        m_records.push_back({event.GetEventType(), event.GetId(), event.GetWParam(), event.GetLParam(),
                             event.GetEventObject()});
    }

    wxDECLARE_EVENT_TABLE();
};

wxBEGIN_EVENT_TABLE(Receiver, wxPanel)
    EVT_QM(QM_BUTTON_CLICKED, Receiver::OnNotification)
    EVT_QM(QM_COMBO_CHANGED, Receiver::OnNotification)
    EVT_QM(QM_CELL_CLICKED, Receiver::OnNotification)
wxEND_EVENT_TABLE()

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pFrame = new wxFrame(nullptr, wxID_ANY, "notifications");
        m_pOuter = new wxPanel(m_pFrame);
        m_pReceiver = new Receiver(m_pOuter);
        m_pSender = new wxButton(m_pReceiver, 1143, "bar");
        m_pOuter->Bind(QM_BUTTON_CLICKED, [this](QControlEvent&) { ++m_nOuterCalls; });
        m_pOuter->Bind(QM_ITEM_CHECKED, [this](QControlEvent&) { ++m_nOuterCalls; });
    }
    void TearDown() override {
        m_pFrame->Destroy();
        PumpEvents(20);
    }

    wxFrame* m_pFrame = nullptr;
    wxPanel* m_pOuter = nullptr;
    Receiver* m_pReceiver = nullptr;
    wxButton* m_pSender = nullptr;
    int m_nOuterCalls = 0;
};

TEST_F(NotificationTest, SentNotificationRunsTheParentAtOnce) {
    EXPECT_TRUE(SendToParent(m_pSender, QM_COMBO_CHANGED, 2, 1143));
    ASSERT_EQ(m_pReceiver->m_records.size(), 1u);
    const Receiver::Record& record = m_pReceiver->m_records[0];
    EXPECT_EQ(record.type, QM_COMBO_CHANGED);
    EXPECT_EQ(record.id, 1143);
    EXPECT_EQ(record.w, 2);
    EXPECT_EQ(record.l, 1143);
    EXPECT_EQ(record.object, m_pSender);

    // A click outside every cell still tells its owner, with both values 0.
    EXPECT_TRUE(SendToParent(m_pSender, QM_CELL_CLICKED, 0, 0));
    ASSERT_EQ(m_pReceiver->m_records.size(), 2u);
    EXPECT_EQ(m_pReceiver->m_records[1].w, 0);
    EXPECT_EQ(m_pReceiver->m_records[1].l, 0);
}

TEST_F(NotificationTest, ANotificationStaysWithTheParentOfItsSender) {
    // The receiver does not answer QM_ITEM_CHECKED: it is lost rather than
    // handed on to the window above.
    EXPECT_FALSE(SendToParent(m_pSender, QM_ITEM_CHECKED, 1143, 0));
    EXPECT_EQ(m_nOuterCalls, 0);
    // A sender's grandparent hears nothing of what its parent answered.
    EXPECT_TRUE(SendToParent(m_pSender, QM_BUTTON_CLICKED, 0, 1143));
    EXPECT_EQ(m_nOuterCalls, 0);
    // Without a parent nothing happens.
    EXPECT_FALSE(SendToParent(m_pFrame, QM_BUTTON_CLICKED, 0, 0));
    EXPECT_FALSE(SendToParent(nullptr, QM_BUTTON_CLICKED, 0, 0));
    PostToParent(nullptr, QM_BUTTON_CLICKED, 0, 0);
    PostControlMessage(nullptr, QControlEvent(QM_TABLE_CHANGED));
}

TEST_F(NotificationTest, PostedNotificationArrivesAfterTheSenderReturned) {
    PostToParent(m_pSender, QM_BUTTON_CLICKED, 1, 1143);
    PostToParent(m_pSender, QM_BUTTON_CLICKED, 3, 1143);
    EXPECT_TRUE(m_pReceiver->m_records.empty());
    ASSERT_TRUE(PumpUntil([this] { return m_pReceiver->m_records.size() == 2; }));
    EXPECT_EQ(m_pReceiver->m_records[0].w, 1);
    EXPECT_EQ(m_pReceiver->m_records[1].w, 3);
    EXPECT_EQ(m_pReceiver->m_records[0].id, 1143);
    EXPECT_EQ(m_pReceiver->m_records[0].l, 1143);
    // A posted notification does not name its sender, which may be gone.
    EXPECT_EQ(m_pReceiver->m_records[0].object, nullptr);
}

TEST_F(NotificationTest, PostedNotificationIsDroppedWithItsReceiver) {
    int nCalls = 0;
    auto* pShortLived = new wxPanel(m_pOuter);
    pShortLived->Bind(QM_TABLE_CHANGED, [&](QControlEvent&) { ++nCalls; });
    PostControlMessage(pShortLived, QControlEvent(QM_TABLE_CHANGED));
    delete pShortLived;
    PumpEvents(50);
    EXPECT_EQ(nCalls, 0);
}

// ---- Selections through the main window's panes ------------------------------

class SelectionRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_pFrame = new CMainFrame;
        for (wxWindow* pPane : std::vector<wxWindow*>{m_pFrame->GetPropertyView(), m_pFrame->GetContentView(),
                                                      m_pFrame->GetBrowserView()}) {
            pPane->Bind(QM_OBJECT_SELECTED, [this, pPane](QObjectSelectedEvent& event) {
                m_arrivals.push_back({pPane, event.GetObjectId()});
                event.Skip();  // the pane's own handler runs too
            });
        }
    }
    void TearDown() override {
        m_pFrame->Destroy();
        PumpEvents(20);
    }

    // Posts the selection to the project view, as the project tree does.
    void Select(const QObjectId& id) {
        PostControlMessage(m_pFrame->GetProjectView(), QObjectSelectedEvent(id));
    }
    // Dispatches until no more selections arrive.
    void Settle() { PumpEvents(60); }

    CMainFrame* m_pFrame = nullptr;
    std::vector<std::pair<wxWindow*, QObjectId>> m_arrivals;
};

TEST_F(SelectionRelayTest, ANewSelectionReachesTheThreePanesInOrder) {
    const QObjectId id(1700000000, 7);
    Select(id);
    EXPECT_TRUE(m_arrivals.empty()) << "posted, not sent";
    ASSERT_TRUE(PumpUntil([this] { return m_arrivals.size() == 3; }));
    EXPECT_EQ(m_arrivals[0].first, m_pFrame->GetPropertyView());
    EXPECT_EQ(m_arrivals[1].first, m_pFrame->GetContentView());
    EXPECT_EQ(m_arrivals[2].first, m_pFrame->GetBrowserView());
    for (const auto& arrival : m_arrivals) EXPECT_EQ(arrival.second, id);

    EXPECT_EQ(m_pFrame->GetProjectView()->GetLastForwardedId(), id);
    EXPECT_EQ(m_pFrame->GetPropertyView()->GetLastObjectId(), id);
    EXPECT_EQ(m_pFrame->GetContentView()->GetLastObjectId(), id);
    EXPECT_EQ(m_pFrame->GetBrowserView()->GetLastObjectId(), id);
}

TEST_F(SelectionRelayTest, TheSameObjectTwiceIsPassedOnOnce) {
    const QObjectId first(1700000000, 7), second(1700000000, 8);
    Select(first);
    Select(first);
    Settle();
    EXPECT_EQ(m_arrivals.size(), 3u);

    Select(second);
    Select(first);
    Settle();
    ASSERT_EQ(m_arrivals.size(), 9u);
    EXPECT_EQ(m_arrivals[3].second, second);
    EXPECT_EQ(m_arrivals[6].second, first);

    // Nothing selected is a selection too, passed on once.
    Select(QObjectId::Null());
    Select(QObjectId::Null());
    Settle();
    ASSERT_EQ(m_arrivals.size(), 12u);
    EXPECT_TRUE(m_arrivals[11].second.IsNull());
    EXPECT_TRUE(m_pFrame->GetPropertyView()->GetLastObjectId().IsNull());
}

TEST_F(SelectionRelayTest, AForgottenSelectionIsPassedOnAgain) {
    const QObjectId id(1700000000, 9);
    Select(id);
    Settle();
    m_pFrame->GetProjectView()->ForgetLastSelection();
    EXPECT_TRUE(m_pFrame->GetProjectView()->GetLastForwardedId().IsNull());
    Select(id);
    Settle();
    EXPECT_EQ(m_arrivals.size(), 6u);
}

// A selection is still sound when its object is gone before the selection is
// handled (the project was replaced in between): the panes get the
// identifier, and looking it up finds nothing instead of freed memory.
TEST_F(SelectionRelayTest, ASelectionOutlivesItsObject) {
    QObjectId id = QObjectId::Null();
    {
        auto pSite = std::make_unique<QSite>();
        pSite->Init();
        id = pSite->m_id;
        ASSERT_FALSE(id.IsNull());
        Select(id);
    }  // the object is freed while its selection waits in the queue
    ASSERT_TRUE(PumpUntil([this] { return m_arrivals.size() == 3; }));
    for (const auto& arrival : m_arrivals) EXPECT_EQ(arrival.second, id);
    EXPECT_EQ(g_workspace.m_project.FindById(m_pFrame->GetPropertyView()->GetLastObjectId()), nullptr);
}

TEST_F(SelectionRelayTest, ASelectionPostedToAPaneReachesItsHandlerWithTheId) {
    const QObjectId id(1700000000, 11);
    PostControlMessage(m_pFrame->GetBrowserView(), QObjectSelectedEvent(id));
    ASSERT_TRUE(PumpUntil([&] { return m_pFrame->GetBrowserView()->GetLastObjectId() == id; }));
    ASSERT_EQ(m_arrivals.size(), 1u);
    EXPECT_EQ(m_arrivals[0].first, m_pFrame->GetBrowserView());
    // The other panes and the project view's memory are untouched.
    EXPECT_TRUE(m_pFrame->GetPropertyView()->GetLastObjectId().IsNull());
    EXPECT_TRUE(m_pFrame->GetProjectView()->GetLastForwardedId().IsNull());
}

}  // namespace
}  // namespace zelk
