#pragma once
// The forms that the two lower panes of the main window host, as the panes
// see them: a property form per object kind in the property pane, the HTML
// content editor and the style-image form in the content pane, and the
// site settings dialog behind the property pane's detail button.
//
// The panes make each form once, as a hidden child window, through the
// maker installed for it; a kind without a maker simply shows no form. The
// editing forms install their makers in InstallEditingForms (forms/), which
// the panes call before they make their forms; a maker installed earlier
// (a test's) is kept.

#include <cstdint>
#include <functional>

class wxWindow;

namespace zelk {

class QContent;
class QNode;
class QSite;

// A modeless property form: it shows one object of its kind and writes
// every edit into it through its bound controls.
class QPropertyForm {
public:
    virtual ~QPropertyForm() = default;
    // The form's window, a child of the pane; the pane destroys it.
    virtual wxWindow* GetFormWindow() = 0;
    // Shows the object (of the form's kind); called on every selection.
    virtual void SetObject(QNode* pObject) = 0;
};

// The HTML content editor of the content pane.
class QContentEditor {
public:
    virtual ~QContentEditor() = default;
    virtual wxWindow* GetFormWindow() = 0;
    // Binds the content (null releases the one bound).
    virtual void SetContent(QContent* pContent) = 0;
};

// The style-image form of the content pane, for a site or a menu.
class QStyleImageForm {
public:
    virtual ~QStyleImageForm() = default;
    virtual wxWindow* GetFormWindow() = 0;
    // Takes the object; false when it has nothing to show for it.
    virtual bool SetObject(QNode* pObject) = 0;
    // Forgets the object and shows nothing.
    virtual void ClearObject() = 0;
};

using QPropertyFormMaker = std::function<QPropertyForm*(wxWindow* pPane)>;
using QContentEditorMaker = std::function<QContentEditor*(wxWindow* pPane)>;
using QStyleImageFormMaker = std::function<QStyleImageForm*(wxWindow* pPane)>;
// Runs the site settings dialog modally on the site.
using QSiteSettingsRunner = std::function<void(QSite& site)>;

// The makers of the forms; an empty function removes one.
void SetPropertyFormMaker(std::int32_t nKind, QPropertyFormMaker maker);
const QPropertyFormMaker* GetPropertyFormMaker(std::int32_t nKind);
void SetContentEditorMaker(QContentEditorMaker maker);
const QContentEditorMaker* GetContentEditorMaker();
void SetStyleImageFormMaker(QStyleImageFormMaker maker);
const QStyleImageFormMaker* GetStyleImageFormMaker();
void SetSiteSettingsRunner(QSiteSettingsRunner runner);
const QSiteSettingsRunner* GetSiteSettingsRunner();

// Installs the makers of the editing forms that exist, leaving any maker
// already installed; runs once, later calls do nothing.
void InstallEditingForms();

}  // namespace zelk
