// The program under a Japanese locale: the toolkit's own save dialog speaks
// Japanese once start-up has set up the user's locale. The locale is made
// for the test when the system lacks it. A picture of the main window with
// the dialog open is kept in artifacts/ of the build folder.

#include "frame/CTvix2App.h"
#include "tests/frame/MainWindowFixture.h"
#include "tests/frame/UiTest.h"
#include "tests/model/RootFixture.h"

#include <gtest/gtest.h>

#include <wx/intl.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelk {
namespace {

namespace fs = std::filesystem;
using testing::PumpEvents;
using testing::PumpUntil;

// Passing null only asks for the current locale. Its name is copied into a string because the next
// setlocale call may overwrite the buffer it points to. The probe really switches the process
// over, so the old locale is put back before the answer is returned.
bool HasLocale(const char* pName) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool bFound = std::setlocale(LC_ALL, pName) != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    return bFound;
}

// Every label text in the widget and its children.
void CollectLabels(GtkWidget* pWidget, std::vector<std::string>& labels) {
    // gtk_label_get_text leaves out the underscore that marks a mnemonic, so the texts read as
    // they do on the screen.
    if (GTK_IS_LABEL(pWidget)) labels.emplace_back(gtk_label_get_text(GTK_LABEL(pWidget)));
    if (GTK_IS_CONTAINER(pWidget)) {
        GList* pChildren = gtk_container_get_children(GTK_CONTAINER(pWidget));
        for (GList* pNode = pChildren; pNode; pNode = pNode->next) CollectLabels(GTK_WIDGET(pNode->data), labels);
        // The list nodes belong to the caller and are freed here; the widgets in them stay with
        // their container.
        g_list_free(pChildren);
    }
}

std::vector<std::string> ButtonLabels(GtkDialog* pDialog, int nResponse) {
    std::vector<std::string> labels;
    // Without a button for this response the list stays empty, and Contains then answers false for
    // any piece.
    if (GtkWidget* pButton = gtk_dialog_get_widget_for_response(pDialog, nResponse)) CollectLabels(pButton, labels);
    return labels;
}

GtkDialog* ShownFileChooser() {
    GtkDialog* pFound = nullptr;
    GList* pList = gtk_window_list_toplevels();
    for (GList* pNode = pList; pNode && !pFound; pNode = pNode->next)
        if (GTK_IS_FILE_CHOOSER_DIALOG(pNode->data) && gtk_widget_get_mapped(GTK_WIDGET(pNode->data)))
            pFound = GTK_DIALOG(pNode->data);
    g_list_free(pList);
    return pFound;
}

bool Contains(const std::vector<std::string>& texts, const std::string& piece) {
    for (const std::string& text : texts)
        if (text.find(piece) != std::string::npos) return true;
    return false;
}

class JapaneseLocaleTest : public testing::MainWindowTest {};

TEST_F(JapaneseLocaleTest, TheSaveDialogSpeaksJapanese) {
    // Made in the test's folder when the system has no such locale.
    testing::TempFolder locales;
    // Stays empty when the system has the locale, so LOCPATH is touched only for one made here.
    // Being declared after the folder, it is destroyed before it.
    std::optional<testing::ScopedEnv> localePath;
    if (!HasLocale("ja_JP.UTF-8")) {
        const std::string command = "localedef -i ja_JP -f UTF-8 '" + (locales.FsPath() / "ja_JP.UTF-8").string() +
                                    "' > /dev/null 2>&1";
        // localedef can report failure for mere warnings and still write the locale, so the test
        // is skipped only when the output is absent too.
        if (std::system(command.c_str()) != 0 && !fs::exists(locales.FsPath() / "ja_JP.UTF-8"))
            GTEST_SKIP() << "ja_JP.UTF-8 cannot be made (Debian's locales package)";
        localePath.emplace("LOCPATH", locales.FsPath().string());
    }
    testing::ScopedEnv all("LC_ALL", "ja_JP.UTF-8");
    testing::ScopedEnv lang("LANG", "ja_JP.UTF-8");
    // The environment has to be set by now, since the user's locale is taken from it. The object
    // is kept to the end of the test because a wxLocale puts the previous locale back when
    // destroyed.
    std::unique_ptr<wxLocale> pLocale = MakeUserLocale();
    ASSERT_NE(pLocale, nullptr) << "start-up finds no locale for the user's language";
    EXPECT_TRUE(pLocale->GetCanonicalName().StartsWith("ja")) << pLocale->GetCanonicalName();
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C") << "numbers keep the form of the stored files";

    std::vector<std::string> cancel, save, all_labels;
    bool bSeen = false;
    const std::string artifacts = testing::TestProgramFolder() + "/artifacts";
    fs::create_directories(artifacts);
    const std::string screenshot = artifacts + "/main-window-save-dialog-ja.png";
    // With the old picture gone, the check at the end proves that this run wrote one.
    fs::remove(screenshot);
    wxTimer look;
    int nLooks = 0;
    // FileSaveAs blocks in the dialog's own event loop, which still delivers timer events, so the
    // dialog is examined from here. Looks 1 to 99 without a dialog just return; the 100th, after
    // about 5 seconds at 50 ms each, gives up.
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GtkDialog* pChooser = ShownFileChooser();
        if (!pChooser && ++nLooks < 100) return;
        // Stopped before PumpEvents below, which would otherwise run this handler again inside
        // itself.
        look.Stop();
        if (!pChooser) return;
        bSeen = true;
        cancel = ButtonLabels(pChooser, GTK_RESPONSE_CANCEL);
        save = ButtonLabels(pChooser, GTK_RESPONSE_ACCEPT);
        CollectLabels(GTK_WIDGET(pChooser), all_labels);
        PumpEvents(500);  // the dialog is drawn
        const wxImage image = testing::ScreenImage(m_pFrame->GetScreenRect());
        EXPECT_TRUE(image.IsOk() && image.SaveFile(wxString::FromUTF8(screenshot), wxBITMAP_TYPE_PNG));
        // Ends the dialog's loop, so the blocked FileSaveAs call returns false.
        gtk_dialog_response(pChooser, GTK_RESPONSE_CANCEL);
    });
    look.Start(50);
    EXPECT_FALSE(m_doc.FileSaveAs()) << "cancelled";
    look.Stop();

    ASSERT_TRUE(bSeen) << "no save dialog was shown";
    EXPECT_TRUE(Contains(cancel, "キャンセル")) << (cancel.empty() ? "" : cancel[0]);
    EXPECT_TRUE(Contains(save, "保存")) << (save.empty() ? "" : save[0]);
    EXPECT_TRUE(Contains(all_labels, "名前")) << "the name field's label";
    // Button texts are searched for the piece, but the dialog's other labels must equal it, so a
    // file or folder name that merely contains "Save" does no harm.
    for (const char* english : {"Cancel", "_Cancel", "Save", "Name:"})
        EXPECT_FALSE(Contains(cancel, english) || Contains(save, english) ||
                     std::find(all_labels.begin(), all_labels.end(), english) != all_labels.end())
            << english;
    EXPECT_TRUE(fs::exists(screenshot));
}

}  // namespace
}  // namespace zelk
