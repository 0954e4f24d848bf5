/*
 * Keeps one program-wide set of makers behind plain set and get functions. A setter replaces what
 * was stored; a getter returns a pointer to the stored function, or null when it is empty, so a
 * caller tests the pointer once and then calls through it.
 */
#include "frame/QPaneForms.h"

#include <map>

namespace zelk {

namespace {

struct Makers {
    std::map<std::int32_t, QPropertyFormMaker> propertyForms;
    QContentEditorMaker contentEditor;
    QStyleImageFormMaker styleImageForm;
    QSiteSettingsRunner siteSettings;
};

// A local static is built on the first call, so makers can be installed even during static
// initialization.
Makers& TheMakers() {
    static Makers s_makers;
    return s_makers;
}

}  // namespace

void SetPropertyFormMaker(std::int32_t nKind, QPropertyFormMaker maker) {
    // An empty maker is erased, not stored, so an entry that is found can be called.
    if (maker)
        TheMakers().propertyForms[nKind] = std::move(maker);
    else
        TheMakers().propertyForms.erase(nKind);
}

const QPropertyFormMaker* GetPropertyFormMaker(std::int32_t nKind) {
    const auto found = TheMakers().propertyForms.find(nKind);
    // The pointer leads into the map: installing other kinds leaves it valid, erasing this kind
    // does not.
    return found == TheMakers().propertyForms.end() ? nullptr : &found->second;
}

void SetContentEditorMaker(QContentEditorMaker maker) { TheMakers().contentEditor = std::move(maker); }
const QContentEditorMaker* GetContentEditorMaker() {
    return TheMakers().contentEditor ? &TheMakers().contentEditor : nullptr;
}
void SetStyleImageFormMaker(QStyleImageFormMaker maker) { TheMakers().styleImageForm = std::move(maker); }
const QStyleImageFormMaker* GetStyleImageFormMaker() {
    return TheMakers().styleImageForm ? &TheMakers().styleImageForm : nullptr;
}
void SetSiteSettingsRunner(QSiteSettingsRunner runner) { TheMakers().siteSettings = std::move(runner); }
const QSiteSettingsRunner* GetSiteSettingsRunner() {
    return TheMakers().siteSettings ? &TheMakers().siteSettings : nullptr;
}

}  // namespace zelk
