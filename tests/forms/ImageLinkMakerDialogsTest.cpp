// The image tag maker, the file link maker and the link maker in real
// windows, opened as the content editor opens them (forms/QTagMakerCalls.h)
// over a folder of real images and files the test writes: the choices the
// user makes in the dialog reach the text it gives back on OK, and Cancel
// or an empty selection gives nothing. Also the pixels of a decoded image
// drawn into a window bitmap.

#include "forms/QFileLinkMakeDialog.h"
#include "forms/QImageTagMakeDialog.h"
#include "forms/QImageTagText.h"
#include "forms/QLinkMakeDialog.h"
#include "forms/QTagMakerCalls.h"
#include "engine/QImageFile.h"
#include "frame/WxText.h"
#include "frame/controls/QControlMessages.h"
#include "frame/controls/QToolBar.h"
#include "frame/controls/BgraBitmap.h"
#include "frame/controls/QFolderTreeCtrl.h"
#include "frame/controls/QFolderView.h"
#include "frame/controls/QTitleFrame.h"
#include "model/util/PathForm.h"
#include "platform/QImageCodec.h"
#include "tests/forms/FormTestSupport.h"
#include "tests/forms/TestImages.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/rawbmp.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::AnswerNextDialog;
using testing::PressButton;
using testing::PumpEvents;
using testing::PumpUntil;
using testing::TempFolder;
using testing::WriteGreyImage;
using testing::Utf8;
using testing::WriteBytes;

// Puts the caret at the end of the edit and types the keys.
void TypeInto(wxTextCtrl* pEdit, const char* keys) {
    // The simulator sends its keys to whatever window has the focus, so the edit must be focused
    // first and the event loop pumped until that has taken effect. The longer pump afterwards lets
    // the keystrokes arrive before the caller reads the dialog.
    pEdit->SetFocus();
    pEdit->SetInsertionPointEnd();
    PumpEvents(30);
    wxUIActionSimulator simulator;
    simulator.Text(keys);
    PumpEvents(80);
}

// What a click on a check box or radio button sends its dialog.
template <class Control>
void Click(Control* pControl, wxEventType type) {
    // A failed ASSERT returns from this helper alone; the test that called it goes on with its
    // next line.
    ASSERT_NE(pControl, nullptr);
    // SetValue changes the control but sends no event, so the dialog would not react to it. The
    // event below is built by hand and carries the id, source object and checked state that a real
    // click has.
    pControl->SetValue(true);
    wxCommandEvent click(type, pControl->GetId());
    click.SetEventObject(pControl);
    click.SetInt(1);
    pControl->GetEventHandler()->ProcessEvent(click);
}

// SetSelection alone sends no wxEVT_CHOICE either. The event takes the same index as the list, so
// a handler sees one value whether it asks the event or the control.
void Choose(wxChoice* pList, int nIndex) {
    pList->SetSelection(nIndex);
    wxCommandEvent change(wxEVT_CHOICE, pList->GetId());
    change.SetEventObject(pList);
    change.SetInt(nIndex);
    pList->GetEventHandler()->ProcessEvent(change);
}

// The names are selected through the view itself, without mouse clicks. The pump lets pending
// selection events run, so the output edit can be read straight after the call.
void Select(QFolderPickDialog& dialog, const std::vector<std::u16string>& names) {
    dialog.GetFolderView()->SelectNames(names);
    PumpEvents(50);
}

// wxTextCtrl gives line ends as a bare \n, so texts expected from an edit use \n while the strings
// returned by the Run calls are compared with \r\n.
std::string Shown(wxTextCtrl* pEdit) { return Utf8(FromWx(pEdit->GetValue())); }

// The site's user image and files folders, with real images.
class TagMakerDialogs : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the files are written afresh and no test sees
    // what another one did. The test images have different proportions, which makes a wrong scale
    // or a swap of width and height show up in the tags.
    TagMakerDialogs() {
        m_images = m_temp / u"user\\image";
        m_files = m_temp / u"user\\files";
        WriteGreyImage(m_temp.FsPath() / "user" / "image" / "land.png", 400, 300);
        WriteGreyImage(m_temp.FsPath() / "user" / "image" / "port.jpg", 300, 600);
        WriteGreyImage(m_temp.FsPath() / "user" / "image" / "sub" / "deep.png", 100, 50);
        WriteBytes(m_files + u"\\a.zip", "zip");
        WriteBytes(m_files + u"\\b.lzh", "lzh");
    }

    TempFolder m_temp;
    // Collects the notices raised during a test. The folder tree test counts them to see that
    // going above the root was refused with a message.
    testing::RecordingNotifier m_notices;
    std::u16string m_images;
    std::u16string m_files;
    QTagMakerContext m_context;
};

TEST_F(TagMakerDialogs, ImageMakerOpensOnThumbnailsAndInsertsTheChosenImage) {
    // The answer is registered before the dialog is opened: the Run call further down is modal and
    // returns only after this handler has ended the dialog.
    AnswerNextDialog<QImageTagMakeDialog>([](QImageTagMakeDialog& dialog) {
        EXPECT_TRUE(dialog.GetTypeButton(QIMAGE_TAG_THUMBNAIL_LINK)->GetValue());
        // Together with the check above this shows that the type boxes start as a group with just
        // the thumbnail one ticked.
        for (int type : {1, 2, 3}) EXPECT_FALSE(dialog.GetTypeButton(type)->GetValue()) << type;
        EXPECT_EQ(Shown(dialog.GetWidthEdit()), "160");
        EXPECT_EQ(Shown(dialog.GetHeightEdit()), "160");
        EXPECT_EQ(Shown(dialog.GetPercentEdit()), "30");
        // The percentage has no meaning for a thumbnail link, so its edit is disabled, while the
        // target list is enabled because this type writes a link.
        EXPECT_FALSE(dialog.GetPercentEdit()->IsEnabled());
        EXPECT_TRUE(dialog.GetTargetList()->IsEnabled());
        // No entry is selected in either list at first, and the tags below accordingly have no
        // target or align attribute.
        EXPECT_EQ(dialog.GetTargetList()->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(dialog.GetAlignList()->GetSelection(), wxNOT_FOUND);
        EXPECT_EQ(Utf8(FromWx(dialog.GetValueTitle(0)->GetLabel())), "幅 MAX");
        EXPECT_EQ(Shown(dialog.GetOutputEdit()), "");
        Select(dialog, {u"land.png"});
        // The 400 x 300 image is fitted into 160 x 160 with its proportions kept: 160 / 400 = 0.4,
        // and 300 * 0.4 = 120. The size appears both in the folder macro and in the width and
        // height attributes.
        EXPECT_EQ(Shown(dialog.GetOutputEdit()),
                  "<a href=\"_IMAGE_FOLDER(./land.png)\"><img src=\"_IMAGE_FOLDER(./land.png,160,120)\" "
                  "width=\"160\" height=\"120\"></a>\n");
        PressButton(dialog, wxID_OK);
    });
    std::u16string tags;
    ASSERT_TRUE(RunImageTagMaker(m_context, m_images, tags));
    EXPECT_EQ(Utf8(tags),
              "<a href=\"_IMAGE_FOLDER(./land.png)\"><img src=\"_IMAGE_FOLDER(./land.png,160,120)\" "
              "width=\"160\" height=\"120\"></a>\r\n");
}

TEST_F(TagMakerDialogs, ImageMakerChoicesReachTheTags) {
    AnswerNextDialog<QImageTagMakeDialog>([](QImageTagMakeDialog& dialog) {
        // Sized: the percentage typed last wins over width and height.
        Click(dialog.GetTypeButton(QIMAGE_TAG_SIZED), wxEVT_CHECKBOX);
        EXPECT_TRUE(dialog.GetTypeButton(QIMAGE_TAG_SIZED)->GetValue());
        // The type buttons are check boxes, which do not exclude one another by themselves; the
        // dialog has to clear the old one when it handles the click.
        EXPECT_FALSE(dialog.GetTypeButton(QIMAGE_TAG_THUMBNAIL_LINK)->GetValue());
        EXPECT_TRUE(dialog.GetPercentEdit()->IsEnabled());
        EXPECT_FALSE(dialog.GetTargetList()->IsEnabled());
        EXPECT_EQ(dialog.GetValueTitle(3)->GetFrameStyle(), 1);
        // The names are given with port.jpg first, yet the tags below begin with land.png: the
        // output follows the order of the view, not that of the request.
        Select(dialog, {u"port.jpg", u"land.png"});
        // The key is added to the 30 already there and makes 300 percent, so 400 x 300 becomes
        // 1200 x 900 and 300 x 600 becomes 900 x 1800.
        TypeInto(dialog.GetPercentEdit(), "0");
        EXPECT_EQ(dialog.GetLastEdited(), QIMAGE_EDITED_PERCENT);
        EXPECT_EQ(Shown(dialog.GetOutputEdit()),
                  "<img src=\"_IMAGE_FOLDER(./land.png)\" width=\"1200\" height=\"900\">\n"
                  "<img src=\"_IMAGE_FOLDER(./port.jpg)\" width=\"900\" height=\"1800\">\n");

        // Sized with a link: a typed width counts again; the alignment, the
        // target and the alternative text come in.
        Click(dialog.GetTypeButton(QIMAGE_TAG_SIZED_LINK), wxEVT_CHECKBOX);
        EXPECT_EQ(Utf8(FromWx(dialog.GetValueTitle(0)->GetLabel())), "幅で指定");
        // The edit is emptied first because TypeInto appends: typing 64 after the preset 160 would
        // give 16064. The height is left at 160, and both images then get 64 x 160 whatever their
        // proportions.
        dialog.GetWidthEdit()->SetValue("");
        TypeInto(dialog.GetWidthEdit(), "64");
        // Index 1 of the target list comes out as _blank, and index 4 of the alignment list as
        // right.
        Choose(dialog.GetTargetList(), 1);
        Choose(dialog.GetAlignList(), 4);
        // The ampersand must be escaped as &amp; inside the attribute. With several images the
        // second one gets the same text with (1) added, so the alternative texts differ.
        TypeInto(dialog.GetAltEdit(), "a&b");
        PressButton(dialog, wxID_OK);
    });
    std::u16string tags;
    ASSERT_TRUE(RunImageTagMaker(m_context, m_images, tags));
    EXPECT_EQ(Utf8(tags),
              "<a href=\"_IMAGE_FOLDER(./land.png)\" target=\"_blank\"><img src=\"_IMAGE_FOLDER(./land.png)\" "
              "width=\"64\" height=\"160\" align=\"right\" alt=\"a&amp;b\"></a>\r\n"
              "<a href=\"_IMAGE_FOLDER(./port.jpg)\" target=\"_blank\"><img src=\"_IMAGE_FOLDER(./port.jpg)\" "
              "width=\"64\" height=\"160\" align=\"right\" alt=\"a&amp;b(1)\"></a>\r\n");
}

TEST_F(TagMakerDialogs, ImageMakerFolderTreeLeadsIntoSubFolders) {
    AnswerNextDialog<QImageTagMakeDialog>([this](QImageTagMakeDialog& dialog) {
        QFolderTreeCtrl* pTree = dialog.GetFolderTree();
        // The root folder is the one top item, opened on its sub-folders.
        wxTreeItemIdValue cookie;
        const wxTreeItemId top = pTree->GetFirstChild(pTree->GetRootItem(), cookie);
        ASSERT_TRUE(top.IsOk());
        EXPECT_EQ(Utf8(pTree->GetItemNode(top)->GetPath()), Utf8(m_images));
        // GetFirstChild starts a new enumeration, so the cookie of the call above can be used
        // again.
        const wxTreeItemId sub = pTree->GetFirstChild(top, cookie);
        ASSERT_TRUE(sub.IsOk());
        pTree->SelectItem(sub);
        // The folder edit follows the tree selection through events, so the test polls for it
        // instead of reading at once. The edit shows the path with forward slashes, while the
        // view's own path checked below has backslashes.
        ASSERT_TRUE(PumpUntil([&] { return Shown(dialog.GetFolderEdit()).ends_with("/sub"); }, 2000))
            << Shown(dialog.GetFolderEdit());
        EXPECT_EQ(Utf8(dialog.GetFolderView()->GetCurrentFolder()), Utf8(m_images + u"\\sub"));

        // The folder tool bar: up, back, a view mode and the tips.
        const auto press = [&](wxEventType type, long nButton) {
            // The event is handed straight to the dialog as the tool bar would send it, with no
            // mouse involved. In the presses below button 0 goes back, 1 goes up and 4 switches to
            // the details view.
            QControlEvent event(type, nButton, QFolderPickDialog::IDC_FOLDER_TOOLBAR);
            event.SetId(QFolderPickDialog::IDC_FOLDER_TOOLBAR);
            dialog.ProcessWindowEvent(event);
            PumpEvents(30);
        };
        press(QM_BUTTON_CLICKED, 1);
        EXPECT_EQ(Utf8(dialog.GetFolderView()->GetCurrentFolder()), Utf8(m_images));
        EXPECT_TRUE(Shown(dialog.GetFolderEdit()).ends_with("/image"));
        press(QM_BUTTON_CLICKED, 1);  // the root is as far up as it goes
        EXPECT_EQ(Utf8(dialog.GetFolderView()->GetCurrentFolder()), Utf8(m_images));
        // A count of exactly one shows that the first press, which did move up from sub, raised no
        // such notice.
        EXPECT_EQ(m_notices.CountContaining(u"ユーザーフォルダより上へは移動できません。"), 1);
        // Back leads to sub, the folder before the successful step up. Had the refused step been
        // recorded as well, this would land on the image folder again.
        press(QM_BUTTON_CLICKED, 0);
        EXPECT_EQ(Utf8(dialog.GetFolderView()->GetCurrentFolder()), Utf8(m_images + u"\\sub"));
        press(QM_BUTTON_CLICKED, 4);
        EXPECT_EQ(dialog.GetFolderView()->GetViewMode(), QFOLDER_VIEW_DETAILS);
        // Hovering sets the tip for the button under the pointer and must not trigger its action:
        // deep.png can still be selected in sub just below.
        press(QM_BUTTON_HOVER, 1);
        EXPECT_EQ(Utf8(FromWx(dialog.GetFolderToolBar()->GetToolTipText())), "上のフォルダへ");
        Select(dialog, {u"deep.png"});
        PressButton(dialog, wxID_OK);
    });
    std::u16string tags;
    ASSERT_TRUE(RunImageTagMaker(m_context, m_images, tags));
    // The path in the macro is relative to the folder passed to the call, not to the one shown,
    // hence ./sub/deep.png. A small image is enlarged to the thumbnail size: 100 x 50 becomes 160
    // x 80.
    EXPECT_EQ(Utf8(tags),
              "<a href=\"_IMAGE_FOLDER(./sub/deep.png)\"><img src=\"_IMAGE_FOLDER(./sub/deep.png,160,80)\" "
              "width=\"160\" height=\"80\"></a>\r\n");
}

TEST_F(TagMakerDialogs, NothingChosenOrCancelGivesNothing) {
    struct Case {
        const char* what;
        bool bSelect;
        int nButton;
    };
    // Each case has a single reason to give nothing: the first presses OK but has no selection,
    // the second has a selection but is cancelled.
    const Case cases[] = {{"OK without a selection", false, wxID_OK}, {"Cancel after a choice", true, wxID_CANCEL}};
    // Opens the dialog through its call, chooses the name and ends as the
    // case says; the text the caller holds must stay.
    const auto check = [&]<class Dialog>(const Case& c, const char16_t* name, auto run) {
        // The case is captured by reference, which holds because the dialog is opened and ended
        // inside run(text) below, while c is still alive.
        AnswerNextDialog<Dialog>([&c, name](Dialog& dialog) {
            if (c.bSelect) Select(dialog, {name});
            if (c.nButton == wxID_OK)
                PressButton(dialog, wxID_OK);
            else
                dialog.EndModal(wxID_CANCEL);
        });
        std::u16string text = u"kept";
        EXPECT_FALSE(run(text)) << c.what;
        EXPECT_EQ(Utf8(text), "kept") << c.what;
    };
    for (const Case& c : cases) {
        // The dialog type appears in no parameter of check, so it cannot be deduced and has to be
        // named through operator().
        check.operator()<QImageTagMakeDialog>(
            c, u"land.png", [this](std::u16string& text) { return RunImageTagMaker(m_context, m_images, text); });
        check.operator()<QFileLinkMakeDialog>(
            c, u"a.zip", [this](std::u16string& text) { return RunFileLinkMaker(m_context, m_files, text); });
    }
}

TEST_F(TagMakerDialogs, FileLinkMakerLinksEveryChosenFile) {
    AnswerNextDialog<QFileLinkMakeDialog>([](QFileLinkMakeDialog& dialog) {
        EXPECT_EQ(Utf8(FromWx(dialog.GetTitle())), " ユーザー ファイル 選択 ダイアログ");
        Select(dialog, {u"a.zip", u"b.lzh"});
        // The visible text of each link is the file name without its extension: a.zip gives a.
        EXPECT_EQ(Shown(dialog.GetOutputEdit()),
                  "<a href=\"_DATA_FOLDER(./a.zip)\">a</a>\n<a href=\"_DATA_FOLDER(./b.lzh)\">b</a>\n");
        PressButton(dialog, wxID_OK);
    });
    std::u16string links;
    ASSERT_TRUE(RunFileLinkMaker(m_context, m_files, links));
    EXPECT_EQ(Utf8(links), "<a href=\"_DATA_FOLDER(./a.zip)\">a</a>\r\n<a href=\"_DATA_FOLDER(./b.lzh)\">b</a>\r\n");
}

TEST_F(TagMakerDialogs, LinkMakerFollowsTheAddressAndTheTarget) {
    AnswerNextDialog<QLinkMakeDialog>([](QLinkMakeDialog& dialog) {
        EXPECT_EQ(Shown(dialog.GetAddressEdit()), "http://");
        EXPECT_TRUE(dialog.GetTargetButton(QLINK_TARGET_NONE)->GetValue());
        EXPECT_EQ(Shown(dialog.GetOutputEdit()), "<a href=\"http://\">選択</a>");
        // Every keystroke shows at once.
        TypeInto(dialog.GetAddressEdit(), "a.jp/?x=1&y");
        EXPECT_EQ(Shown(dialog.GetOutputEdit()), "<a href=\"http://a.jp/?x=1&amp;y\">選択</a>");
        struct Case {
            int nMode;
            const char* output;
        };
        // The order matters: the plain link in the middle shows that a target once set is removed
        // again, and _blank comes last because it is what OK returns.
        const Case cases[] = {
            {QLINK_TARGET_SELF, "<a href=\"http://a.jp/?x=1&amp;y\" target=\"_self\">選択</a>"},
            {QLINK_TARGET_NONE, "<a href=\"http://a.jp/?x=1&amp;y\">選択</a>"},
            {QLINK_TARGET_BLANK, "<a href=\"http://a.jp/?x=1&amp;y\" target=\"_blank\">選択</a>"},
        };
        for (const Case& c : cases) {
            Click(dialog.GetTargetButton(c.nMode), wxEVT_RADIOBUTTON);
            EXPECT_EQ(Shown(dialog.GetOutputEdit()), c.output) << c.nMode;
        }
        PressButton(dialog, wxID_OK);
    });
    QLinkTags tags;
    ASSERT_TRUE(RunLinkMaker(m_context, u"", u"選択", tags));
    // The opening and closing tags come back separately and without the linked text, so the caller
    // can put them around its own selection.
    EXPECT_EQ(Utf8(tags.open), "<a href=\"http://a.jp/?x=1&amp;y\" target=\"_blank\">");
    EXPECT_EQ(Utf8(tags.close), "</a>");

    AnswerNextDialog<QLinkMakeDialog>([](QLinkMakeDialog& dialog) { dialog.EndModal(wxID_CANCEL); });
    QLinkTags untouched{u"o", u"c"};
    EXPECT_FALSE(RunLinkMaker(m_context, u"http://", u"", untouched));
    EXPECT_EQ(Utf8(untouched.open), "o");
}

TEST(ImagePixelsToBitmap, DrawsOnlyIntoABitmapOfTheSameSize) {
    // Three pixels: opaque red, opaque blue, half-transparent green.
    QBgraImage pixels;
    pixels.m_nWidth = 3;
    pixels.m_nHeight = 1;
    // The bytes of a pixel are in the order blue, green, red, alpha: red is 0, 0, FF, FF and the
    // half-transparent green is 0, FF, 0, 80.
    pixels.m_bytes = {0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x80};

    wxBitmap opaque(3, 1, 24);
    ASSERT_TRUE(CopyPixelsToBitmap(pixels, opaque));
    const wxImage drawn = opaque.ConvertToImage();
    EXPECT_EQ(drawn.GetRed(0, 0), 0xFF);
    EXPECT_EQ(drawn.GetBlue(0, 0), 0);
    EXPECT_EQ(drawn.GetBlue(1, 0), 0xFF);
    EXPECT_EQ(drawn.GetGreen(2, 0), 0xFF);
    // The pixel has no red, so what shows is the white behind it: 255 * (255 - 128) / 255 = 127,
    // or 7F. The tolerance allows for rounding.
    EXPECT_NEAR(drawn.GetRed(2, 0), 0x7F, 2);  // blended over white

    // With an alpha channel the transparency is kept in the bitmap and not blended away, so 80
    // must be found again in the third pixel.
    wxBitmap alpha(3, 1, 32);
    alpha.UseAlpha();
    ASSERT_TRUE(CopyPixelsToBitmap(pixels, alpha));
    const wxImage withAlpha = alpha.ConvertToImage();
    ASSERT_TRUE(withAlpha.HasAlpha());
    EXPECT_EQ(withAlpha.GetAlpha(0, 0), 0xFF);
    EXPECT_NEAR(withAlpha.GetAlpha(2, 0), 0x80, 1);

    struct Case {
        int nWidth, nHeight;
    };
    // The sizes are one column too wide, one row too high and one column too narrow, so each
    // differs from 3 x 1 in one dimension.
    for (const Case& c : {Case{4, 1}, Case{3, 2}, Case{2, 1}}) {
        wxBitmap other(c.nWidth, c.nHeight, 24);
        EXPECT_FALSE(CopyPixelsToBitmap(pixels, other)) << c.nWidth << "x" << c.nHeight;
    }
    wxBitmap invalid;
    EXPECT_FALSE(CopyPixelsToBitmap(pixels, invalid));

    // A decoded file, as the image preview has it.
    TempFolder temp;
    WriteGreyImage(temp.FsPath() / "grey.png", 5, 4, 0x40);
    QImageFile image;
    ASSERT_TRUE(image.Load(temp / u"grey.png"));
    wxBitmap same(5, 4, 24);
    ASSERT_TRUE(CopyPixelsToBitmap(image.GetPixels(), same));
    // The pixel in the last column and last row is read, which shows that the copy reached the far
    // corner of the 5 x 4 image.
    EXPECT_EQ(same.ConvertToImage().GetGreen(4, 3), 0x40);
    wxBitmap wider(6, 4, 24);
    EXPECT_FALSE(CopyPixelsToBitmap(image.GetPixels(), wider));
    wxBitmap target(3, 1, 24);
    // An image without pixels is refused even though the bitmap itself is valid.
    EXPECT_FALSE(CopyPixelsToBitmap(QBgraImage{}, target));
}

}  // namespace
}  // namespace zelk
