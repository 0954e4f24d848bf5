// The style image form in the real main window, over the shipped default
// template: a site lists the template's style image kinds and their images,
// a click on an image stores it in the site's "define.txt" (only that
// directive's number) and the preview shows the image; a menu lists the
// buttons of its level and keeps its choice itself. The directive and tag
// helpers are checked on their own by tables.

#include "engine/QTemplateCache.h"
#include "forms/QSelectCSSImageForm.h"
#include "frame/CListpreviewie.h"
#include "frame/QContentView.h"
#include "frame/WxText.h"
#include "model/util/FileUtil.h"
#include "model/util/Utf8File.h"
#include "tests/frame/MainWindowFixture.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zelk {
namespace {

using testing::PumpEvents;
using testing::PumpUntil;
using testing::Utf8;
namespace fs = std::filesystem;

TEST(StyleImageDirective, TheFirstNumberIsReplaced) {
    const struct {
        const char16_t* directive;
        int n;
        const char16_t* result;  // null: refused
    } cases[] = {
        {u"#スタイルイメージ(0,ロゴ,<img src=\"*\">,a.png,b.png,c.png);", 2,
         u"#スタイルイメージ(2,ロゴ,<img src=\"*\">,a.png,b.png,c.png);"},
        {u"#スタイルイメージ(12,ロゴ,x);", 0, u"#スタイルイメージ(0,ロゴ,x);"},
        {u"#スタイルイメージ(\r\n\t1,ロゴ,x);", 3, u"#スタイルイメージ(3,ロゴ,x);"},
        {u"#スタイルイメージ(0);", 1, nullptr},
        {u"#スタイルメニューボタン(0,<li>,_on,a);", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.directive));
        std::u16string out = u"前";
        EXPECT_EQ(SetStyleImageNumber(c.directive, c.n, out), c.result != nullptr);
        EXPECT_EQ(out, c.result ? c.result : u"前");
    }
}

TEST(StyleImageTag, TheImageNameIsEscapedWhereItStands) {
    const struct {
        const char16_t* tag;
        const char16_t* name;
        const char16_t* html;
    } cases[] = {
        {u"<img src=\"*\" alt=\"ロゴ\">", u"logo.png", u"<img src=\"logo.png\" alt=\"ロゴ\">"},
        {u"<img src=\"*\">", u"a\"><script>x</script>.png", u"<img src=\"a&quot;&gt;&lt;script&gt;x&lt;/script&gt;.png\">"},
        {u"<li class='*'>", u"it's", u"<li class='it&#39;s'>"},
        {u"<span data-image=\"*\" title=\"*\"></span>", u"a&b", u"<span data-image=\"a&amp;b\" title=\"a&amp;b\"></span>"},
        {u"no star", u"x", u"no star"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Utf8(c.tag));
        EXPECT_EQ(FillImageTag(c.tag, c.name), c.html);
    }
}

class SelectCSSImageFormTest : public testing::MainWindowTest {
protected:
    void SetUp() override {
        // The program root gets the shipped template library and preview
        // templates before the new project takes its site's template.
        const fs::path shipped = fs::path(ZELK_SOURCE_DIR) / "res" / "root";
        fs::copy(shipped / "template", m_root.FsPath() / "template", fs::copy_options::recursive);
        fs::copy(shipped / "other", m_root.FsPath() / "other", fs::copy_options::recursive);
        MainWindowTest::SetUp();
        m_pView = m_pFrame->GetContentView();
        ASSERT_NE(m_pView, nullptr);
        m_pForm = dynamic_cast<QSelectCSSImageForm*>(m_pView->GetStyleImageForm());
        ASSERT_NE(m_pForm, nullptr);
    }

    void Select(const QNode* pObject) {
        m_pTree->SelectItem(Item(pObject));
        ASSERT_TRUE(PumpUntil([&] { return m_pView->GetLastObjectId() == pObject->GetId(); }));
        PumpEvents(50);
    }

    std::vector<std::u16string> Items() const {
        std::vector<std::u16string> items;
        for (int i = 0; i < m_pForm->GetImageList()->GetItemCount(); ++i)
            items.push_back(FromWx(m_pForm->GetImageList()->GetItemText(i)));
        return items;
    }
    long SelectedItem() const {
        return m_pForm->GetImageList()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    }

    // A real click on the list's row.
    void ClickItem(long nItem) {
        wxListCtrl* pList = m_pForm->GetImageList();
        wxRect rect;
        ASSERT_TRUE(pList->GetItemRect(nItem, rect));
        wxUIActionSimulator mouse;
        mouse.MouseMove(pList->ClientToScreen(rect.GetPosition() + wxPoint(20, rect.height / 2)));
        PumpEvents(50);
        mouse.MouseClick();
        PumpEvents(100);
    }

    // What the preview's page shows once its image has loaded: the address
    // of the image (or of the element's class); empty until then.
    std::u16string ShownImage(const char* script) {
        std::u16string shown;
        PumpUntil(
            [&] {
                wxString out;
                if (!m_pForm->GetBrowser()->GetWebView()->RunScript(script, &out)) return false;
                shown = FromWx(out);
                return !shown.empty();
            },
            8000);
        return shown;
    }
    static constexpr const char* kLoadedImage =
        "(function(){var i=document.querySelector('#preview img');"
        "return i&&i.complete&&i.naturalWidth>0?i.src:'';})()";
    static constexpr const char* kButtonClass =
        "(function(){var l=document.querySelector('#preview li');return l?l.className:'';})()";

    std::u16string DefineText() {
        std::u16string text;
        ReadUtf8File(Site()->GetCurrentTemplateFolder() + u"\\define.txt", text);
        return text;
    }

    QContentView* m_pView = nullptr;
    QSelectCSSImageForm* m_pForm = nullptr;
};

TEST_F(SelectCSSImageFormTest, ASiteChoosesItsStyleImagesIntoDefineTxt) {
    const std::u16string original = DefineText();
    ASSERT_NE(original.find(u"#スタイルイメージ(0,ロゴ,"), std::u16string::npos) << "the shipped template";
    Select(Site());
    ASSERT_TRUE(m_pForm->IsShown());
    ASSERT_EQ(m_pForm->GetKindCombo()->GetCount(), 2u);
    EXPECT_TRUE(m_pForm->GetKindCombo()->IsEnabled());
    EXPECT_EQ(FromWx(m_pForm->GetKindCombo()->GetString(0)), u"ロゴ");
    EXPECT_EQ(FromWx(m_pForm->GetKindCombo()->GetString(1)), u"メインイメージ");
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"logo.png", u"logo_navy.png"}));
    EXPECT_EQ(SelectedItem(), 0);
    EXPECT_TRUE(ShownImage(kLoadedImage).ends_with(u"/template_image/logo.png")) << Utf8(ShownImage(kLoadedImage));
    EXPECT_EQ(DefineText(), original) << "showing the image in use writes nothing";

    ClickItem(1);
    ASSERT_TRUE(PumpUntil([&] { return ShownImage(kLoadedImage).ends_with(u"/logo_navy.png"); }, 8000))
        << Utf8(ShownImage(kLoadedImage));
    std::u16string expected = original;
    expected.replace(expected.find(u"#スタイルイメージ(0,ロゴ,"), 15, u"#スタイルイメージ(1,ロゴ,");
    EXPECT_EQ(DefineText(), expected) << "only the logo's number changed";
    const QTemplateDefine* pDefine = Site()->m_templateCache.GetDefineAt(0);
    ASSERT_NE(pDefine, nullptr);
    EXPECT_EQ(pDefine->GetStyleImage(0)->m_nSelected, 1);
    EXPECT_EQ(pDefine->GetStyleImage(1)->m_nSelected, 0);
    fs::create_directories(testing::TestProgramFolder() + "/artifacts");
    testing::SaveWindowScreenshot(m_pForm, testing::TestProgramFolder() + "/artifacts/style-image-form.png");

    // The other kind lists its own images, with the one in use selected.
    m_pForm->GetKindCombo()->SetSelection(1);
    m_pForm->ChooseKind(1);
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"main_image.png", u"main_image_green.png"}));
    EXPECT_EQ(SelectedItem(), 0);
    EXPECT_TRUE(PumpUntil([&] { return ShownImage(kLoadedImage).ends_with(u"/main_image.png"); }, 8000));
    EXPECT_EQ(DefineText(), expected);

    // Selected again, the site shows its stored choice.
    Select(TopMenu());
    Select(Site());
    EXPECT_EQ(SelectedItem(), 1);

    // A definition file that cannot be written keeps the choice it holds,
    // and the user is told.
    QTemplateDefine* pCached = Site()->m_templateCache.GetDefineAt(0);
    const std::u16string path = pCached->m_strPath;
    pCached->m_strPath = Site()->GetCurrentTemplateFolder() + u"\\gone\\define.txt";
    m_notifier.Clear();
    ClickItem(0);
    ASSERT_EQ(m_notifier.Messages().size(), 1u);
    EXPECT_NE(m_notifier.Messages()[0].text.find(u"画像の選択を保存できませんでした"), std::u16string::npos);
    EXPECT_EQ(pCached->GetStyleImage(0)->m_nSelected, 1);
    EXPECT_NE(pCached->m_strText.find(u"#スタイルイメージ(1,ロゴ,"), std::u16string::npos);
    EXPECT_EQ(SelectedItem(), 1);
    EXPECT_EQ(DefineText(), expected);
    pCached->m_strPath = path;
}

TEST_F(SelectCSSImageFormTest, AMenuKeepsItsButtonChoiceAndASiteWithoutDefinitionShowsNothing) {
    const std::u16string original = DefineText();
    Select(TopMenu());
    ASSERT_TRUE(m_pForm->IsShown());
    EXPECT_FALSE(m_pForm->GetKindCombo()->IsEnabled());
    EXPECT_EQ(Items(), (std::vector<std::u16string>{u"menu_blue", u"menu_gray", u"menu_green"}));
    EXPECT_EQ(SelectedItem(), 0);
    EXPECT_EQ(ShownImage(kButtonClass), u"menu_blue");

    m_doc.SetModifiedFlag(false);
    ClickItem(2);
    EXPECT_EQ(TopMenu()->m_nButtonStyle, 2);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_TRUE(PumpUntil([&] { return ShownImage(kButtonClass) == u"menu_green"; }, 8000));
    EXPECT_EQ(DefineText(), original);

    // Without a definition record the form shows, empty.
    Site()->m_templateCache.Clear();
    Select(Site());
    EXPECT_TRUE(m_pForm->IsShown());
    EXPECT_EQ(m_pForm->GetKindCombo()->GetCount(), 0u);
    EXPECT_EQ(m_pForm->GetImageList()->GetItemCount(), 0);
}

}  // namespace
}  // namespace zelk
