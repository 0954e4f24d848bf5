#include "frame/QWxNotifier.h"

#include "frame/FrontWindow.h"
#include "frame/WxText.h"
#include "model/util/QTextEncoding.h"

#include <wx/app.h>
#include <wx/msgdlg.h>  // before the generic dialog, which builds on it
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>
#include <wx/window.h>
#include <wx/thread.h>

#include <cstdio>

namespace zelk {

namespace {

constexpr unsigned kButtonMask = 0x0F;
constexpr unsigned kIconMask = 0xF0;

long ToWxStyle(unsigned style) {
    long wxStyle = 0;
    switch (style & kButtonMask) {
    case QMB_OKCANCEL: wxStyle = wxOK | wxCANCEL; break;
    case QMB_YESNOCANCEL: wxStyle = wxYES_NO | wxCANCEL; break;
    case QMB_YESNO: wxStyle = wxYES_NO; break;
    default: wxStyle = wxOK; break;
    }
    switch (style & kIconMask) {
    case QMB_ICONERROR: wxStyle |= wxICON_ERROR; break;
    case QMB_ICONQUESTION: wxStyle |= wxICON_QUESTION; break;
    case QMB_ICONWARNING: wxStyle |= wxICON_WARNING; break;
    case QMB_ICONINFORMATION: wxStyle |= wxICON_INFORMATION; break;
    default: break;
    }
    return wxStyle;
}

// The first button of the style: the answer when nobody can be asked.
int FirstButton(unsigned style) {
    switch (style & kButtonMask) {
    case QMB_YESNOCANCEL:
    case QMB_YESNO: return QID_YES;
    default: return QID_OK;
    }
}

int FromWxAnswer(int nAnswer, unsigned style) {
    switch (nAnswer) {
    case wxID_OK: return QID_OK;
    case wxID_YES: return QID_YES;
    case wxID_NO: return QID_NO;
    case wxID_CANCEL: return QID_CANCEL;
    default:
        // Closed without a button: the way out the style offers.
        switch (style & kButtonMask) {
        case QMB_OKCANCEL:
        case QMB_YESNOCANCEL: return QID_CANCEL;
        case QMB_YESNO: return QID_NO;
        default: return QID_OK;
        }
    }
}

unsigned FromWxIcon(int wxStyle) {
    if (wxStyle & wxICON_ERROR) return QMB_ICONERROR;
    if (wxStyle & wxICON_WARNING) return QMB_ICONWARNING;
    return QMB_ICONINFORMATION;
}

}  // namespace

int ShowMessageDialog(wxWindow* pOwner, const wxString& text, const wxString& caption, unsigned style,
                      bool bTopmost) {
    wxString shown = text;
    shown.Replace("\r\n", "\n");
    // A box over a window that is not on the screen yet would be stacked
    // below it once it comes.
    if (pOwner) WaitUntilMapped(pOwner);
    long wxStyle = ToWxStyle(style) | wxCENTRE;
    if (bTopmost) wxStyle |= wxSTAY_ON_TOP;
    // The toolkit's own dialog class: a window of this program, so the
    // answer can also be given by a test.
    wxGenericMessageDialog dialog(pOwner, shown, caption, wxStyle);
    if ((style & kButtonMask) == QMB_YESNOCANCEL)
        dialog.SetYesNoCancelLabels(wxString::FromUTF8("はい(&Y)"), wxString::FromUTF8("いいえ(&N)"),
                                    wxString::FromUTF8("キャンセル"));
    else if ((style & kButtonMask) == QMB_YESNO)
        dialog.SetYesNoLabels(wxString::FromUTF8("はい(&Y)"), wxString::FromUTF8("いいえ(&N)"));
    else if ((style & kButtonMask) == QMB_OKCANCEL)
        dialog.SetOKCancelLabels("OK", wxString::FromUTF8("キャンセル"));
    return FromWxAnswer(dialog.ShowModal(), style);
}

int QWxNotifier::ShowMessage(std::u16string_view text, std::u16string_view caption, unsigned style) {
    if (!wxTheApp || !wxThread::IsMain()) {
        std::fprintf(stderr, "%s\n", WideToUtf8(text).c_str());
        return FirstButton(style);
    }
    return ShowMessageDialog(FrontmostWindow(), ToWx(text), ToWx(caption), style);
}

void QWxLogBox::DoShowSingleLogMessage(const wxString& message, const wxString&, int style) {
    ShowMessageDialog(FrontmostWindow(), message, ToWx(kMessageCaption), QMB_OK | FromWxIcon(style));
}

void QWxLogBox::DoShowMultipleLogMessages(const wxArrayString& messages, const wxArrayInt&, const wxArrayLong&,
                                          const wxString&, int style) {
    wxString text;
    for (const wxString& message : messages) {
        if (!text.empty()) text += "\n";
        text += message;
    }
    ShowMessageDialog(FrontmostWindow(), text, ToWx(kMessageCaption), QMB_OK | FromWxIcon(style));
}

}  // namespace zelk
