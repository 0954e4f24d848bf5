#pragma once
// The tokens of a finished page that only make sense once the page's place
// on disk is known (QSite::ExpandLinkTokens, declared with the site):
//   _ID_LINK(time::serial)        a link to the page of a project object
//                                 ("#" and the title added for a content);
//   _DATA_FOLDER(path)            a file of the site's user files folder;
//   _IMAGE_FOLDER(path)           an image of the site's user image folder;
//   _IMAGE_FOLDER(path,w,h)       a copy of it resized to w x h, named
//                                 {base}_s{w}x{h}{extension}.
// Each becomes a "/" path relative to the file that receives the text. The
// folder tokens also bring their file into the output folder, copying (or
// resizing) only when the copy is missing or its last-write time differs
// from the source's; every copy takes the source's times, so an unchanged
// site copies nothing on the next build.
//
// Template and project files come from anywhere, so a folder token is only
// followed when its source lies inside its user folder and its copy inside
// the output folder, both after the path is normalised and its links are
// resolved. A token that would lead elsewhere stays as written and is told
// to the user once per build (QFolderTokenReport).
//
// User-interface thread only, inside a page build.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QNode;
class QObjectId;
class QPage;
class QSite;

// The message that lists the folder tokens of a build that were not
// followed, one per line.
inline constexpr std::u16string_view QLINK_MSG_REFUSED =
    u"次のファイル指定はサイトのフォルダの外を指すため、展開しませんでした。";
// The message that lists the files of a build that could not be written.
inline constexpr std::u16string_view QLINK_MSG_NOT_WRITTEN = u"次のファイルを出力できませんでした。";
// At most this many entries are listed in one message.
inline constexpr int QLINK_MAX_LISTED = 20;

// Collects, over one build (one page, or every page of a site), the folder
// tokens that were refused and the files that could not be written, so that
// the user is told once. The generator holds one for the build and calls
// Notify at its end; each distinct entry is kept once.
class QFolderTokenReport {
public:
    void AddRefused(std::u16string_view token);
    void AddNotWritten(std::u16string_view path);

    bool IsEmpty() const { return m_refused.empty() && m_notWritten.empty(); }
    const std::vector<std::u16string>& GetRefused() const { return m_refused; }
    const std::vector<std::u16string>& GetNotWritten() const { return m_notWritten; }

    // One message (NotifyUser, warning) with what was collected, then the
    // report is empty again. false, nothing shown, when it was empty.
    bool Notify();

private:
    std::vector<std::u16string> m_refused;
    std::vector<std::u16string> m_notWritten;
};

// ---- Finding the objects that links name -----------------------------------

// The object of the site with that identifier, exactly as
// QSite::FindById(id, false) finds it (the site, its classes, their menus,
// pages and contents; no class pages or data objects).
QNode* FindSiteObject(QSite& site, const QObjectId& id);

// The same over a project: the project itself, then its sites in order
// (QProject::FindById(id, false)); for a node of another kind, its own
// FindById.
QNode* FindProjectObject(QNode& project, const QObjectId& id);

// While a scope is open, the two look-ups above answer from an index of
// each site, made on its first look-up, instead of searching the whole
// site every time: a build with a link on every page would otherwise take
// time in the square of the number of pages. The tree's shape must not
// change while a scope is open; the preview build opens one around its
// pages, in which only the plug-in copies of the page being built come and
// go, and the generator announces them (QObjectIndexCopies) so that the
// answers stay exactly those of the searches. Scopes nest; the outermost
// one owns the index.
class QObjectIndexScope {
public:
    QObjectIndexScope();
    ~QObjectIndexScope();
    QObjectIndexScope(const QObjectIndexScope&) = delete;
    QObjectIndexScope& operator=(const QObjectIndexScope&) = delete;
};

// Announces, for its lifetime, that the page's contents from nFirstCopy on
// are plug-in copies made for the running build (QPage::InsertPluginContents
// appends them after the page's own contents).
class QObjectIndexCopies {
public:
    QObjectIndexCopies(QPage& page, int nFirstCopy);
    ~QObjectIndexCopies();
    QObjectIndexCopies(const QObjectIndexCopies&) = delete;
    QObjectIndexCopies& operator=(const QObjectIndexCopies&) = delete;
};

// ---- Pieces of the expansion, shared with its tests ------------------------

// The token text with every "(" turned into ",", every ")" removed, split at
// ",": the name, then the arguments (empty parts count). Appends to parts
// and returns its size.
int SplitTokenArguments(std::u16string_view token, std::vector<std::u16string>& parts);

// An argument path in "\" form: every "./" becomes "/", then every "/"
// becomes "\".
std::u16string TokenArgumentPath(std::u16string_view argument);

// folder, "\" and path, every pair of backslashes then made one in one pass
// from the left (three in a row leave two).
std::u16string JoinTokenPath(std::u16string_view folder, std::u16string_view path);

// The name of a resized copy: the path split at its last "." into base and
// extension (no "." gives an empty base and the whole path as extension),
// then base + "_s" + width + "x" + height + extension, the numbers exactly as
// written ("pic\a.jpg", "120", "90" gives "pic\a_s120x90.jpg").
std::u16string MakeResizedImageName(std::u16string_view path, std::u16string_view width,
                                    std::u16string_view height);

// True when the path ("\" form) names the folder or something below it,
// both as written (made lexically normal) and once the links of the parts
// that exist are resolved. Both must be absolute. (The tokens also refuse
// any ".." in their own arguments before they ask.)
bool IsPathInsideFolder(std::u16string_view path, std::u16string_view folder);

// IsPathInsideFolder for the files of one page build, with the same
// answers: the folder is resolved once, and so is each folder below it
// that holds a checked path, one part at a time from the resolved folder;
// the path's last part is looked at again for every check, since a write
// would follow a link there. A path with "." or ".." parts, or a link on
// the way, is resolved in full as IsPathInsideFolder does. Keep one only
// for the length of one build of pages: it trusts the folders it resolved
// not to become links meanwhile, which the build itself never makes them
// (its copies leave links out).
class QFolderConfinement {
public:
    explicit QFolderConfinement(std::u16string_view folder);
    ~QFolderConfinement();
    QFolderConfinement(const QFolderConfinement&) = delete;
    QFolderConfinement& operator=(const QFolderConfinement&) = delete;

    bool Contains(std::u16string_view path);

private:
    struct State;
    State* m_pState;
};

// The page file of the object that an _ID_LINK names, as the generator
// writes it: the output folder of the nearest site, the folder path of the
// nearest menu (none for the top menu), "\", the nearest page's file name
// and ".html", pairs of backslashes collapsed. false when the object has no
// site, menu or page above it (itself included) or a folder or file name on
// the way is not one safe path component.
bool GetLinkedPageFile(const QNode& target, std::u16string& path);

// A folder token as a page build followed it: the user folder it reads
// (images or files), its argument path and the copy's name in "\" form,
// and the two files.
struct QFolderTokenCopy {
    bool m_bImages = false;
    std::u16string m_strPath;
    std::u16string m_strCopyName;
    std::u16string m_strSource;
    std::u16string m_strDestination;
};

// True when the site would follow the token to the same two files now, both
// still inside their folders (links resolved again).
bool IsFolderTokenFollowedAlike(const QSite& site, const QFolderTokenCopy& copy);

// Brings source to destination when the destination is missing or its
// last-write time differs from the source's: the missing folders are made,
// the bytes copied through a temporary file that then replaces the
// destination, and the copy given the source's access and write times.
// 1 copied, 0 nothing to do (no source, or equal times), -1 the copy could
// not be written (the destination is then left as it was).
int CopyFileIfTimeDiffers(std::u16string_view source, std::u16string_view destination);

// The resized copy of an image: when the source's time can be read and the
// destination is missing or its time differs, and width and height are both
// above 0, the source is loaded, resized (bilinear) and saved under the
// destination, which then takes the source's times. 1 made, 0 nothing to do,
// -1 the image could not be read, resized or written.
int ResizeImageIfTimeDiffers(std::u16string_view source, std::u16string_view destination, std::int32_t width,
                             std::int32_t height);

}  // namespace zelk
