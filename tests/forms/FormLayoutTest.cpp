// The rows of the property forms at a given size: each control where the
// form's row table puts it, the full-width fields growing with the form.

#include "forms/QContentEditForm.h"
#include "forms/QDataEditForm.h"
#include "forms/QDataSetEditForm.h"
#include "forms/QPageEditForm.h"
#include "tests/frame/UiTest.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <functional>

namespace zelk {
namespace {

using testing::PumpEvents;

// Creates the page, content, data and data set forms one at a time in a shown frame, sets each to
// 400 by 500 and compares chosen controls with expected rectangles. A form's constructor goes in
// as a function, so one routine does the creating, sizing, checking and closing for all four. A
// control is looked up by its id, and its position and width are compared; the rectangle's height
// is not.
struct Placement {
    int nId;
    wxRect rect;
};

// Makes the form in a frame, gives it the size and checks each placement.
void ExpectPlacements(const std::function<QEditFormPanel*(wxWindow*)>& make, wxSize size,
                      std::initializer_list<Placement> placements) {
    auto* pFrame = new wxFrame(nullptr, wxID_ANY, "layout", wxPoint(20, 20), wxSize(700, 700));
    QEditFormPanel* pForm = make(pFrame);
    pFrame->Show();
    PumpEvents(30);
    // The size is set after the first round of events because a frame stretches a sole child over
    // its client area when it is laid out, which would replace 400 by 500.
    pForm->SetSize(size);
    PumpEvents(30);
    for (const Placement& placement : placements) {
        wxWindow* pControl = pForm->FindWindow(placement.nId);
        ASSERT_NE(pControl, nullptr) << placement.nId;
        // The position is relative to the control's direct parent, so the expected numbers count
        // from the form's top left corner.
        EXPECT_EQ(pControl->GetPosition(), placement.rect.GetPosition()) << placement.nId;
        EXPECT_EQ(pControl->GetSize().x, placement.rect.width) << placement.nId;
    }
    // Destroy() on a frame defers the deletion, so events are pumped once more before the next
    // form is made.
    pFrame->Destroy();
    PumpEvents(20);
}

TEST(FormLayoutTest, EachFormPlacesItsRowsByItsTable) {
    const int W = 400;
    const int H = 500;
    // Rows are 22 high: the template row is the seventh, at 6 * 22 = 132. Its field runs from 100
    // to 340 and the spin fills 340 to 400.
    ExpectPlacements([](wxWindow* p) { return new QPageEditForm(p); }, wxSize(W, H),
                     {
                         {QPageEditForm::IDC_OPEN_CSS, {W - 80, 0, 80, 22}},
                         {QPageEditForm::IDC_ID, {100, 22, W - 100, 22}},
                         {QPageEditForm::IDC_FILE, {100, 110, W - 100, 22}},
                         {QPageEditForm::IDC_TEMPLATE, {100, 132, W - 160, 22}},
                         {QPageEditForm::IDC_TEMPLATE_SPIN, {W - 60, 132, 60, 22}},
                         {QPageEditForm::IDC_OPEN_FOLDER, {200, 154, 100, 22}},
                         {QPageEditForm::IDC_SUMMARY_TITLE, {0, 176, W, 22}},
                         {QPageEditForm::IDC_SUMMARY, {0, 198, W, H - 198}},
                     });
    // The label column is 120 here. The folder button takes the right half of the 220 between it
    // and the last 60: it starts at 120 + 110 = 230.
    ExpectPlacements([](wxWindow* p) { return new QContentEditForm(p); }, wxSize(W, H),
                     {
                         {QContentEditForm::IDC_ENABLED, {120, 0, W - 220, 22}},
                         {QContentEditForm::IDC_KEYWORDS, {120, 88, W - 120, 22}},
                         {QContentEditForm::IDC_TEMPLATE, {120, 110, W - 180, 22}},
                         {QContentEditForm::IDC_AREA_SPIN, {W - 60, 132, 60, 22}},
                         {QContentEditForm::IDC_OPEN_FOLDER, {120 + (W - 180) / 2, 154, (W - 180) / 2, 22}},
                         {QContentEditForm::IDC_KIND, {120, 176, W - 180, 22}},
                         {QContentEditForm::IDC_SELECT_DATASET, {W - 60, 198, 60, 22}},
                         {QContentEditForm::IDC_PAGE_COUNT, {120, 220, W - 200, 22}},
                     });
    ExpectPlacements([](wxWindow* p) { return new QDataEditForm(p); }, wxSize(W, H),
                     {
                         {QDataEditForm::IDC_NAME, {100, 22, W - 100, 22}},
                         {QDataEditForm::IDC_FORMAT, {100, 66, W - 160, 22}},
                         {QDataEditForm::IDC_BROWSE_FILE, {W - 60, 110, 60, 22}},
                         {QDataEditForm::IDC_OPEN_FOLDER, {100, 132, 100, 22}},
                     });
    // Rows are 24 high in this form, so the records start below three of them, at 72.
    ExpectPlacements([](wxWindow* p) { return new QDataSetEditForm(p); }, wxSize(W, H),
                     {
                         {QDataSetEditForm::IDC_NAME, {100, 24, W - 100, 24}},
                         {QDataSetEditForm::IDC_RECORD_COUNT, {100, 48, W - 200, 24}},
                         {QDataSetEditForm::IDC_EDIT_FILTER, {W - 100, 48, 100, 24}},
                         {QDataSetEditForm::IDC_RECORDS, {0, 72, W, H - 72}},
                     });
}

}  // namespace
}  // namespace zelk
