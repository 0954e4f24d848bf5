/*
 * Lists one folder in a wxListCtrl and keeps the navigation's current folder, m_entries and the
 * list items in step; each item's data is an index into m_entries. The navigation calls end in
 * Apply, which on success refills the list, tells the owner and makes sure the watch timer runs.
 * FillList is the one place that builds entries, and it opens a new thumbnail batch each time, by
 * which OnThumbnail tells current results from stale ones. Drops and pastes meet in
 * CopyIntoCurrentFolder. The timer reloads the list when the folder's change time differs from the
 * one recorded.
 */
#include "frame/controls/QFolderView.h"

#include "frame/WxText.h"
#include "frame/controls/BgraBitmap.h"
#include "frame/controls/QControlMessages.h"
#include "model/QWorkspace.h"
#include "model/util/FileUtil.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"

#include <wx/artprov.h>
#include <wx/clipbrd.h>
#include <wx/datetime.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include <sys/stat.h>

#include <algorithm>

namespace zelk {

namespace {

constexpr int kWatchMilliseconds = 1000;
// Positions in each of the image lists, in the order FillImageList adds them; thumbnails follow
// from index 3.
constexpr int kImageFolder = 0;
constexpr int kImageFile = 1;
constexpr int kImageBroken = 2;
enum { ID_COPY = wxID_HIGHEST + 1, ID_PASTE };

constexpr std::u16string_view kLeaveRootMessage = u"ユーザーフォルダより上へは移動できません。";

// Change time of a folder in nanoseconds; 0 when it cannot be read.
std::int64_t FolderChangeTime(std::u16string_view folder) {
    struct stat info {};
    if (::stat(ToFsPath(folder).c_str(), &info) != 0) return 0;
    // Seconds and nanoseconds are joined so that two changes within one second can still differ: 5
    // s and 20 ns give 5000000020.
    return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// A theme picture centred on a white cell; a drawn stand-in when the theme
// has none (a bare display has no icon theme).
wxBitmap CellPicture(const wxArtID& art, int nCell, int nIcon) {
    wxBitmap cell(nCell, nCell, 24);
    wxMemoryDC dc(cell);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxBitmap icon = wxArtProvider::GetBitmap(art, wxART_LIST, wxSize(nIcon, nIcon));
    // With nCell 96 and nIcon 48 the offset is 24, so the drawn folder starts at (24, 32) and is
    // 48 wide and 32 high.
    const int offset = (nCell - nIcon) / 2;
    if (icon.IsOk()) {
        // The theme may return another size than was asked for, so the picture is centred by its
        // own width and height.
        dc.DrawBitmap(icon, (nCell - icon.GetWidth()) / 2, (nCell - icon.GetHeight()) / 2, true);
    } else if (art == wxART_FOLDER) {
        dc.SetPen(wxPen(wxColour(0x80, 0x60, 0x10)));
        dc.SetBrush(wxBrush(wxColour(0xF0, 0xC8, 0x50)));
        dc.DrawRectangle(offset, offset + nIcon / 6, nIcon, nIcon * 2 / 3);
    } else {
        dc.SetPen(*wxGREY_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(offset + nIcon / 6, offset, nIcon * 2 / 3, nIcon);
        if (art == wxART_MISSING_IMAGE) {
            dc.SetPen(wxPen(wxColour(0xC0, 0x30, 0x30), 2));
            dc.DrawLine(offset + nIcon / 6, offset, offset + nIcon * 5 / 6, offset + nIcon);
            dc.DrawLine(offset + nIcon * 5 / 6, offset, offset + nIcon / 6, offset + nIcon);
        }
    }
    // The bitmap has to leave the device context before anyone else may use it.
    dc.SelectObject(wxNullBitmap);
    return cell;
}

void FillImageList(wxImageList& list, int nCell, int nIcon) {
    list.Create(nCell, nCell, false, 3);
    list.Add(CellPicture(wxART_FOLDER, nCell, nIcon));
    list.Add(CellPicture(wxART_NORMAL_FILE, nCell, nIcon));
    list.Add(CellPicture(wxART_MISSING_IMAGE, nCell, nIcon));
}

wxString SizeText(std::int64_t nBytes) {
    // Rounds up, so that a file of 1 byte shows 1 KB and one of 1025 bytes shows 2 KB; only an
    // empty file shows 0 KB.
    const std::int64_t kilobytes = (nBytes + 1023) / 1024;
    return wxString::Format("%lld KB", static_cast<long long>(kilobytes));
}

wxString KindText(const std::u16string& name, bool bFolder) {
    if (bFolder) return wxString::FromUTF8("ファイル フォルダー");
    std::u16string extension;
    // The first character of the extension is its dot, which the label leaves out: ".png" gives
    // "PNG ファイル". An extension of the dot alone counts as none.
    if (!GetFileExtension(name, extension) || extension.size() < 2) return wxString::FromUTF8("ファイル");
    return ToWx(extension.substr(1)).Upper() + wxString::FromUTF8(" ファイル");
}

bool IsImageName(const std::u16string& name) {
    // Judged by the name alone; a file whose content does not match fails later, in OnThumbnail.
    return ImageFormatFromExtension(ToFsPath(name)) != QImageFormat::None;
}

// Drops onto the panel copy into the folder it shows; items dragged within
// the panel itself stay where they are.
class FolderDropTarget : public wxFileDropTarget {
public:
    explicit FolderDropTarget(QFolderView* pView) : m_pView(pView) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        const std::u16string current = m_pView->GetCurrentFolder();
        if (current.empty()) return false;
        // Gathers only what comes from elsewhere, so a mixed drop still copies its outside items.
        // The deferred call below holds its own copy of this list, because it runs after this
        // method has returned.
        std::vector<std::u16string> sources;
        for (const wxString& name : names) {
            const std::u16string path = FromFsPath(std::filesystem::path(name.utf8_string()));
            std::u16string parent;
            if (GetParentPath(path + u"x", parent) && parent == current) continue;
            sources.push_back(path);
        }
        if (sources.empty()) return false;
        // The drop is carried out after the drag has ended, so that questions
        // about taken names do not open inside the drag.
        m_pView->CallAfter([view = m_pView, sources] { view->CopyIntoCurrentFolder(sources); });
        return true;
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
        // Offers a copy whatever keys the user holds, since a drop here never moves files.
        return wxFileDropTarget::OnDragOver(x, y, wxDragCopy);
    }

private:
    QFolderView* m_pView;
};

}  // namespace

// The 0 given for buttons without a mode is a value SetViewMode ignores.
int FolderToolBarMode(int nButton) {
    switch (nButton) {
        case 2: return g_workspace.m_nOsVersion == 1 ? QFOLDER_VIEW_LARGE_ICONS : QFOLDER_VIEW_THUMBNAILS;
        case 3: return QFOLDER_VIEW_SMALL_ICONS;
        case 4: return QFOLDER_VIEW_DETAILS;
        default: return 0;
    }
}

std::u16string FolderToolBarTip(int nButton) {
    switch (nButton) {
        case 0: return u"戻る";
        case 1: return u"上のフォルダへ";
        case 2: return g_workspace.m_nOsVersion == 1 ? u"アイコン表示" : u"縮小版表示";
        case 3: return u"小さいアイコン表示";
        case 4: return u"詳細表示";
        default: return {};
    }
}

QFolderView::QFolderView(wxWindow* pParent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(pParent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE), m_watch(this) {
    FillImageList(m_smallIcons, 16, 16);
    FillImageList(m_largeIcons, 32, 32);
    FillImageList(m_thumbnails, QFOLDER_THUMBNAIL_SIZE, 48);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_ICON | wxBORDER_SUNKEN);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pList, 1, wxEXPAND);
    SetSizer(sizer);
    // The list control takes ownership of the drop target and deletes it.
    m_pList->SetDropTarget(new FolderDropTarget(this));
    // m_nViewMode is still 0 here, which gives the large icon style. As 0 is none of the real
    // modes, the first valid SetViewMode call counts as a change, even one for large icons.
    ApplyModeStyle();

    m_pList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &QFolderView::OnActivated, this);
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, &QFolderView::OnSelectionChanged, this);
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, &QFolderView::OnSelectionChanged, this);
    m_pList->Bind(wxEVT_LIST_BEGIN_DRAG, &QFolderView::OnBeginDrag, this);
    m_pList->Bind(wxEVT_KEY_DOWN, &QFolderView::OnKeyDown, this);
    m_pList->Bind(wxEVT_CONTEXT_MENU, &QFolderView::OnContextMenu, this);
    Bind(wxEVT_TIMER, &QFolderView::OnWatchTimer, this);

    // The shared_ptr keeps the deferred closure copyable whatever Result holds, and a copy of the
    // closure does not copy the pixels.
    m_pLoader = std::make_unique<QThumbnailLoader>(QFOLDER_THUMBNAIL_SIZE, [this](QThumbnailLoader::Result result) {
        // The pixels travel to the user-interface thread, which alone may
        // make bitmaps.
        CallAfter([this, moved = std::make_shared<QThumbnailLoader::Result>(std::move(result))]() mutable {
            OnThumbnail(std::move(*moved));
        });
    });
}

QFolderView::~QFolderView() {
    // The worker must be gone before the window it delivers to.
    m_pLoader.reset();
    m_watch.Stop();
}

void QFolderView::SetRootFolder(std::u16string_view root) { m_navigation.SetRoot(root); }

bool QFolderView::Navigate(std::u16string_view folder) { return Apply(m_navigation.Navigate(folder), folder); }

bool QFolderView::NavigateTyped(std::u16string_view text) {
    return Apply(m_navigation.NavigateTyped(text), text);
}

bool QFolderView::GoBack() { return Apply(m_navigation.GoBack(), {}); }

bool QFolderView::GoUp() { return Apply(m_navigation.GoUp(), {}); }

// Carries out what follows from a move the navigation has already decided: on Moved,
// GetCurrentFolder gives the new folder by now. The target serves only for the text of the
// message.
bool QFolderView::Apply(QFolderMove move, std::u16string_view target) {
    switch (move) {
        case QFolderMove::Moved:
            FillList();
            NotifyOwner(QM_FOLDER_CHANGED);
            // The watch starts with the first successful move, and again with the next one after
            // OnWatchTimer has stopped it.
            if (!m_watch.IsRunning()) m_watch.Start(kWatchMilliseconds);
            return true;
        case QFolderMove::OutsideRoot:
            NotifyUser(kLeaveRootMessage, QMB_OK | QMB_ICONWARNING);
            return false;
        case QFolderMove::NotAFolder:
            NotifyUser(u"フォルダ「" + std::u16string(target) + u"」が見つかりません。", QMB_OK | QMB_ICONWARNING);
            return false;
        // Refused without a message, unlike the two cases above.
        case QFolderMove::NowhereToGo:
            return false;
    }
    return false;
}

void QFolderView::Reload() {
    // The selection is remembered by name, because item numbers shift when files come or go. Names
    // that have disappeared are simply not selected again.
    std::vector<std::u16string> selected;
    for (long item = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = m_pList->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (const Entry* entry = EntryOfItem(item)) selected.push_back(entry->m_strName);
    }
    FillList();
    SelectNames(selected);
}

void QFolderView::SetViewMode(int nMode) {
    if (nMode != QFOLDER_VIEW_LARGE_ICONS && nMode != QFOLDER_VIEW_SMALL_ICONS && nMode != QFOLDER_VIEW_DETAILS &&
        nMode != QFOLDER_VIEW_THUMBNAILS)
        return;
    if (nMode == m_nViewMode) return;
    m_nViewMode = nMode;
    ApplyModeStyle();
    // ApplyModeStyle has emptied the list, so it must be filled again; before the first move there
    // is no folder to list.
    if (!m_navigation.GetCurrentFolder().empty()) Reload();
}

void QFolderView::ApplyModeStyle() {
    long type = wxLC_ICON;
    if (m_nViewMode == QFOLDER_VIEW_SMALL_ICONS) type = wxLC_LIST;
    if (m_nViewMode == QFOLDER_VIEW_DETAILS) type = wxLC_REPORT;
    // Removes the columns along with the items; otherwise each return to the details mode would
    // add the four columns once more.
    m_pList->ClearAll();
    // Only the type bits are exchanged, so the border and other style flags stay.
    m_pList->SetWindowStyleFlag((m_pList->GetWindowStyleFlag() & ~wxLC_MASK_TYPE) | type);
    // Large icons and thumbnails share the wxLC_ICON style and differ only in this image list.
    // SetImageList does not take ownership, so the lists remain members of the panel.
    m_pList->SetImageList(m_nViewMode == QFOLDER_VIEW_THUMBNAILS ? &m_thumbnails : &m_largeIcons,
                          wxIMAGE_LIST_NORMAL);
    m_pList->SetImageList(&m_smallIcons, wxIMAGE_LIST_SMALL);
    if (type == wxLC_REPORT) {
        m_pList->AppendColumn(wxString::FromUTF8("名前"), wxLIST_FORMAT_LEFT, 220);
        m_pList->AppendColumn(wxString::FromUTF8("サイズ"), wxLIST_FORMAT_RIGHT, 80);
        m_pList->AppendColumn(wxString::FromUTF8("種類"), wxLIST_FORMAT_LEFT, 120);
        m_pList->AppendColumn(wxString::FromUTF8("更新日時"), wxLIST_FORMAT_LEFT, 130);
    }
}

void QFolderView::FillList() {
    const std::u16string folder = m_navigation.GetCurrentFolder();
    // A result still on its way for the old listing carries the old batch number. Without a new
    // number its key would pick out an unrelated entry of the new listing.
    m_nThumbnailBatch = m_pLoader->StartBatch();
    // Thumbnails made for an earlier listing are dropped with their cells.
    if (m_thumbnails.GetImageCount() > 3) {
        while (m_thumbnails.GetImageCount() > 3) m_thumbnails.Remove(m_thumbnails.GetImageCount() - 1);
    }
    m_entries.clear();
    std::vector<std::u16string> folders;
    std::vector<std::u16string> files;
    // Folders are stored before files, and this order is also the order on screen.
    ListSubfolderNames(folder + u"\\*", folders);
    ListFileNames(folder + u"\\*", files);
    // Hidden names (and the temporary files of copies under way) are left
    // out, as a file manager does.
    auto hidden = [](const std::u16string& name) { return name.empty() || name[0] == u'.'; };
    for (const std::u16string& name : folders) {
        if (hidden(name)) continue;
        Entry entry;
        entry.m_strName = name;
        entry.m_bFolder = true;
        m_entries.push_back(std::move(entry));
    }
    for (const std::u16string& name : files) {
        if (hidden(name)) continue;
        Entry entry;
        entry.m_strName = name;
        // A file that cannot be queried, for example because it has just been deleted, is still
        // listed, with size and time left at 0.
        struct stat info {};
        if (::stat(ToFsPath(folder + u"\\" + name).c_str(), &info) == 0) {
            entry.m_nSize = info.st_size;
            entry.m_nTime = info.st_mtime;
        }
        m_entries.push_back(std::move(entry));
    }
    // The value OnWatchTimer compares with. Each refill renews it, so a change that has been
    // listed does not cause a reload at every tick.
    m_nFolderTime = FolderChangeTime(folder);

    m_pList->Freeze();
    m_pList->DeleteAllItems();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& entry = m_entries[i];
        const long item = m_pList->InsertItem(static_cast<long>(i), ToWx(entry.m_strName),
                                              entry.m_bFolder ? kImageFolder : kImageFile);
        // EntryOfItem reads this index back to get from an item to its entry.
        m_pList->SetItemData(item, static_cast<long>(i));
        // The extra columns exist only in the details mode. Folders get a kind but no size or
        // time.
        if (m_nViewMode == QFOLDER_VIEW_DETAILS) {
            if (!entry.m_bFolder) m_pList->SetItem(item, 1, SizeText(entry.m_nSize));
            m_pList->SetItem(item, 2, KindText(entry.m_strName, entry.m_bFolder));
            if (!entry.m_bFolder)
                m_pList->SetItem(item, 3, wxDateTime(static_cast<time_t>(entry.m_nTime)).Format("%Y/%m/%d %H:%M"));
        }
    }
    m_pList->Thaw();
    if (m_nViewMode == QFOLDER_VIEW_THUMBNAILS) RequestThumbnails();
}

// The index of an entry serves as the key of its request, which is how OnThumbnail finds the entry
// again. Folders and files without an image extension keep the state None and so never count as
// pending.
void QFolderView::RequestThumbnails() {
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.m_bFolder || !IsImageName(entry.m_strName)) continue;
        entry.m_nThumbnail = ThumbnailState::Pending;
        m_pLoader->Request(static_cast<std::int64_t>(i), ToFsPath(PathOf(entry)));
    }
}

void QFolderView::OnThumbnail(QThumbnailLoader::Result result) {
    // The batch is compared first, because a key has a meaning only within its own listing; the
    // range check then guards the access to m_entries.
    if (result.m_nBatch != m_nThumbnailBatch || result.m_nKey < 0 ||
        result.m_nKey >= static_cast<std::int64_t>(m_entries.size()))
        return;
    Entry& entry = m_entries[static_cast<std::size_t>(result.m_nKey)];
    int image = kImageBroken;
    // A failed decode leaves an empty bitmap, which ends as the broken picture, as does an image
    // the list cannot take (Add returns -1).
    const wxBitmap bitmap = result.m_result ? BgraToBitmap(result.m_cell) : wxBitmap();
    if (bitmap.IsOk()) image = m_thumbnails.Add(bitmap);
    if (image < 0) image = kImageBroken;
    // The first thumbnail of a listing gets image 3 and becomes Ready; image 2 is the broken
    // picture and means Failed. Either way the entry stops being pending.
    entry.m_nThumbnail = image == kImageBroken ? ThumbnailState::Failed : ThumbnailState::Ready;
    entry.m_nThumbnailImage = image;
    // Items are listed in the order of the entries, so the key is the item.
    const long item = static_cast<long>(result.m_nKey);
    if (m_nViewMode == QFOLDER_VIEW_THUMBNAILS && item < m_pList->GetItemCount() &&
        static_cast<long>(m_pList->GetItemData(item)) == item)
        m_pList->SetItemImage(item, image);
}

// Right only for entries of the folder now shown, since an entry holds just its name.
std::u16string QFolderView::PathOf(const Entry& entry) const {
    return m_navigation.GetCurrentFolder() + u"\\" + entry.m_strName;
}

// The pointer leads into m_entries and is good only until the next FillList. A null result covers
// both an item out of range and item data that matches no entry.
const QFolderView::Entry* QFolderView::EntryOfItem(long item) const {
    if (item < 0 || item >= m_pList->GetItemCount()) return nullptr;
    const long index = static_cast<long>(m_pList->GetItemData(item));
    if (index < 0 || index >= static_cast<long>(m_entries.size())) return nullptr;
    return &m_entries[static_cast<std::size_t>(index)];
}

// Names are compared exactly, including upper and lower case.
long QFolderView::FindItem(std::u16string_view name) const {
    for (long item = 0; item < m_pList->GetItemCount(); ++item) {
        const Entry* entry = EntryOfItem(item);
        if (entry && entry->m_strName == name) return item;
    }
    return -1;
}

// None is the answer both for a name that is not listed and for an entry that has no thumbnail
// requested.
QFolderView::ThumbnailState QFolderView::GetThumbnailState(std::u16string_view name) const {
    for (const Entry& entry : m_entries)
        if (entry.m_strName == name) return entry.m_nThumbnail;
    return ThumbnailState::None;
}

int QFolderView::GetPendingThumbnailCount() const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& entry) {
        return entry.m_nThumbnail == ThumbnailState::Pending;
    }));
}

bool QFolderView::GetSelectedPaths(std::vector<std::u16string>& paths) const {
    // The paths are appended, so the result tells whether this call added any: with two paths
    // already in the vector and nothing selected, it is false and the two remain.
    const std::size_t before = paths.size();
    for (long item = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = m_pList->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (const Entry* entry = EntryOfItem(item)) paths.push_back(PathOf(*entry));
    }
    return paths.size() > before;
}

std::vector<std::u16string> QFolderView::GetSelectedPaths() const {
    std::vector<std::u16string> paths;
    GetSelectedPaths(paths);
    return paths;
}

void QFolderView::SelectNames(const std::vector<std::u16string>& names) {
    for (long item = 0; item < m_pList->GetItemCount(); ++item) {
        const Entry* entry = EntryOfItem(item);
        const bool bSelect = entry && std::find(names.begin(), names.end(), entry->m_strName) != names.end();
        // The last argument limits the change to the selected bit, so the focused item stays as it
        // is.
        m_pList->SetItemState(item, bSelect ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
}

QCopyReport QFolderView::CopyIntoCurrentFolder(const std::vector<std::u16string>& sources) {
    // Taken once, so that the whole copy goes to one folder, whatever happens while the user is
    // being asked.
    const std::u16string folder = m_navigation.GetCurrentFolder();
    QCopyReport report;
    if (folder.empty() || sources.empty()) return report;
    report = CopyItemsIntoFolder(sources, folder, [](std::u16string_view name, std::u16string_view) {
        const int answer = NotifyUser(u"「" + std::u16string(name) +
                                          u"」という名前の項目は既にあります。\n上書きしますか？\n\n"
                                          u"「いいえ」を選ぶと、別の名前でコピーします。",
                                      QMB_YESNOCANCEL | QMB_ICONQUESTION);
        // Any answer other than yes or no, such as closing the question, counts as cancel.
        if (answer == QID_YES) return QClashChoice::Overwrite;
        if (answer == QID_NO) return QClashChoice::KeepBoth;
        return QClashChoice::Cancel;
    });
    // Refilled at once instead of at the next timer tick, because SelectNames can find only items
    // that are listed.
    FillList();
    std::vector<std::u16string> names;
    // The names come from the report and not from sources, so that only what it lists as copied is
    // selected.
    for (const std::u16string& path : report.m_copied) {
        std::u16string name;
        if (GetFileName(name, path)) names.push_back(name);
    }
    SelectNames(names);
    // The message comes last, when the list already shows what did arrive.
    if (!report.m_problems.empty())
        NotifyUser(u"コピーできなかった項目があります。\n\n" + DescribeCopyProblems(report.m_problems),
                   QMB_OK | QMB_ICONERROR);
    return report;
}

bool QFolderView::CopySelectionToClipboard() {
    const std::vector<std::u16string> paths = GetSelectedPaths();
    if (paths.empty()) return false;
    wxClipboardLocker lock;
    if (!lock) return false;
    // Created only after the clipboard is open, because SetData takes ownership of the object and
    // the early return above would otherwise have to delete it.
    auto* data = new wxFileDataObject;
    for (const std::u16string& path : paths) data->AddFile(wxString::FromUTF8(ToFsPath(path).string()));
    return wxTheClipboard->SetData(data);
}

bool QFolderView::PasteFromClipboard() {
    std::vector<std::u16string> sources;
    {
        // The inner block closes the clipboard before the copy starts; otherwise other programs
        // could be kept from it while the user answers questions.
        wxClipboardLocker lock;
        if (!lock || !wxTheClipboard->IsSupported(wxDF_FILENAME)) return false;
        wxFileDataObject data;
        if (!wxTheClipboard->GetData(data)) return false;
        for (const wxString& name : data.GetFilenames())
            sources.push_back(FromFsPath(std::filesystem::path(name.utf8_string())));
    }
    if (sources.empty()) return false;
    CopyIntoCurrentFolder(sources);
    // True means that there were files to paste, not that each of them was copied.
    return true;
}

void QFolderView::NotifyOwner(wxEventType type) {
    // Goes up from the parent and stops at the first dialog, even one embedded in another window,
    // or at the top window. Without either, nothing is sent.
    wxWindow* target = GetParent();
    while (target && !wxDynamicCast(target, wxDialog) && !target->IsTopLevel()) target = target->GetParent();
    if (!target) return;
    QControlEvent event(type, 0, 0);
    event.SetId(GetId());
    event.SetEventObject(this);
    SendControlMessage(target, event);
}

void QFolderView::OnActivated(wxListEvent& event) {
    const Entry* entry = EntryOfItem(event.GetIndex());
    // PathOf builds a string of its own, so the path outlives the entry, which FillList clears
    // during the move.
    if (entry && entry->m_bFolder) Navigate(PathOf(*entry));
}

// Runs for each item whose selection changes, so selecting many items can send the owner many
// messages.
void QFolderView::OnSelectionChanged(wxListEvent& event) {
    event.Skip();
    NotifyOwner(QM_ITEM_SELECTED);
}

void QFolderView::OnBeginDrag(wxListEvent&) {
    const std::vector<std::u16string> paths = GetSelectedPaths();
    if (paths.empty()) return;
    wxFileDataObject data;
    for (const std::u16string& path : paths) data.AddFile(wxString::FromUTF8(ToFsPath(path).string()));
    wxDropSource source(data, m_pList);
    // Blocks until the drag is over, which is why the data may live on the stack. Only copying is
    // allowed, so the receiver cannot ask for a move.
    source.DoDragDrop(wxDrag_CopyOnly);
}

// Handled keys stop here; all others are skipped on to the list, which needs them for its own
// keyboard navigation.
void QFolderView::OnKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (event.ControlDown() && (key == 'C' || key == 'c')) {
        CopySelectionToClipboard();
    } else if (event.ControlDown() && (key == 'V' || key == 'v')) {
        PasteFromClipboard();
    } else if (event.ControlDown() && (key == 'A' || key == 'a')) {
        for (long item = 0; item < m_pList->GetItemCount(); ++item)
            m_pList->SetItemState(item, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    } else if (key == WXK_BACK || (event.AltDown() && key == WXK_UP)) {
        GoUp();
    } else if (event.AltDown() && key == WXK_LEFT) {
        GoBack();
    } else {
        event.Skip();
    }
}

void QFolderView::OnContextMenu(wxContextMenuEvent&) {
    wxMenu menu;
    menu.Append(ID_COPY, wxString::FromUTF8("コピー(&C)\tCtrl+C"));
    menu.Append(ID_PASTE, wxString::FromUTF8("貼り付け(&V)\tCtrl+V"));
    menu.Enable(ID_COPY, m_pList->GetSelectedItemCount() > 0);
    // Closing the menu without a choice returns an id that matches neither command.
    const int choice = GetPopupMenuSelectionFromUser(menu);
    if (choice == ID_COPY) CopySelectionToClipboard();
    if (choice == ID_PASTE) PasteFromClipboard();
}

void QFolderView::OnWatchTimer(wxTimerEvent&) {
    const std::u16string folder = m_navigation.GetCurrentFolder();
    if (folder.empty()) return;
    if (!FolderExists(folder)) {
        // Stopped before the message, since a tick while the message is open would report the same
        // loss again.
        m_watch.Stop();
        // The local copy of the path still names the lost folder after the navigation has moved
        // on, as the message needs.
        const bool bRecovered = m_navigation.RecoverFromVanishedFolder();
        NotifyUser(u"表示していたフォルダ「" + folder + u"」が見つからなくなりました。", QMB_OK | QMB_ICONWARNING);
        if (bRecovered) {
            FillList();
            NotifyOwner(QM_FOLDER_CHANGED);
            m_watch.Start(kWatchMilliseconds);
        } else {
            // With no folder to fall back on, the panel stays empty and unwatched until a later
            // move succeeds.
            m_entries.clear();
            m_pList->DeleteAllItems();
        }
        return;
    }
    // A folder's time changes when names in it are added, removed or renamed, not when the content
    // of a file is rewritten. Testing for a difference, not for a later time, also catches a time
    // that went backwards.
    if (FolderChangeTime(folder) != m_nFolderTime) Reload();
}

}  // namespace zelk
