/*
 * Holds one web site in memory as the root of a tree: classes at the top, and menus, pages and
 * data objects below them. A site is filled in one of three ways, from an archive (LoadMembers),
 * as a copy (Assign) or with the defaults of a new site (InitNewDefaults), and Init brings it back
 * to empty. StoreMembers and LoadMembers share one fixed member order, which is the stored format
 * itself. Lookups and page collection walk the class list in order, so the position of a class
 * matters. Names that become folders in the work folder are checked wherever a file or the user
 * supplies them.
 */
#include "model/QSite.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QData.h"
#include "model/QDataSet.h"
#include "model/QPage.h"
#include "model/util/SafeName.h"
#include "platform/QArchive.h"

#include <utility>

namespace zelk {

QSite* QSite::s_pCurrentSite = nullptr;

namespace {

// These defaults serve twice: as the names of a new site and as replacements for unusable names
// read from a file.
constexpr std::u16string_view kDefaultTemplateFolder = u"template";
constexpr std::u16string_view kDefaultUserFolder = u"user";
constexpr std::u16string_view kDefaultImageFolder = u"image";
constexpr std::u16string_view kDefaultFilesFolder = u"files";
constexpr std::u16string_view kDefaultTemplateName = u"default";
constexpr std::u16string_view kDefaultStyleSheet = u"style.css";

constexpr std::u16string_view kDefaultLevelNames[kSiteLevelCount] = {
    u"レベル１", u"レベル２", u"レベル３", u"レベル４", u"レベル５",
    u"レベル６", u"レベル７", u"レベル８", u"レベル９", u"レベル１０",
};

// A name read from a file that becomes a path component in the work folder:
// anything that could leave that folder falls back to the default.
void KeepSafeOrDefault(std::u16string& name, std::u16string_view fallback) {
    // Replaces without a message, unlike SetProperty and SetTemplateName, where the user has just
    // given the name and is told of a refusal.
    if (!IsSafePathComponent(name)) name.assign(fallback);
}

// Preorder: a menu with pages A and B and a sub-menu holding C gives A, B, C. The list receives
// plain pointers; the menus keep ownership.
void CollectMenuPages(const QCategory& menu, std::vector<QPage*>& pages) {
    for (int i = 0; i < menu.m_pages.GetCount(); ++i) pages.push_back(menu.m_pages.GetAt(i));
    for (int i = 0; i < menu.m_subMenus.GetCount(); ++i) CollectMenuPages(*menu.m_subMenus.GetAt(i), pages);
}

// The pages a class holds itself come after those of all its menus, so the flag only cuts off the
// tail of each class's part and never changes the order of the rest.
void CollectClassPages(const QClass& cls, std::vector<QPage*>& pages, bool bIncludeClassPages) {
    for (int i = 0; i < cls.m_menus.GetCount(); ++i) CollectMenuPages(*cls.m_menus.GetAt(i), pages);
    if (!bIncludeClassPages) return;
    for (int i = 0; i < cls.m_pages.GetCount(); ++i) pages.push_back(cls.m_pages.GetAt(i));
}

// The class has no parent yet; AddClass gives it the site as parent.
std::unique_ptr<QClass> MakeClass(std::uint32_t nSubKind, std::u16string_view name) {
    auto pClass = std::make_unique<QClass>();
    pClass->SetSubKind(nSubKind);
    pClass->Stamp();
    pClass->SetName(name);
    pClass->SetTitle(name);
    return pClass;
}

}  // namespace

QSite::QSite() { QSite::Init(); }

QSite::~QSite() { QSite::Init(); }

// The kind is tested first, so a page or menu is refused with null and stays where it is. A
// detached class belongs to the caller.
std::unique_ptr<QNode> QSite::RemoveChild(QNode* pChild) {
    if (!pChild || pChild->m_nKind != QK_CLASS) return nullptr;
    return m_classes.Detach(pChild);
}

int QSite::GetImageIndex(bool bNormal) const {
    if (!IsEnabled()) return 5;
    return bNormal ? 4 : 3;
}

// The kind is set after QNode::Init so that no base default can replace it. The page path,
// generated files, level lists and current content are not reset here but in ResetGeneratorState.
void QSite::Init() {
    QNode::Init();
    m_nKind = QK_SITE;
    for (std::u16string* pText :
         {&m_strDescription, &m_strUrl, &m_strAuthor, &m_strLabel, &m_strPublishFolder, &m_strTemplatePath,
          &m_strTemplateFolder, &m_strUserFolder, &m_strImageFolder, &m_strFilesFolder, &m_strTemplateName,
          &m_strStyleSheet})
        pText->clear();
    for (std::u16string& name : m_levelNames) name.clear();
    m_classes.Clear();
    m_ftp.SetDefaults();
    m_templateCache.Clear();
    m_nOutputMode = QSITE_OUTPUT_PREVIEW;
}

// The strings carry no names or codes in the archive, only their position. Adding, removing or
// moving one here needs the same change in LoadMembers, or every later value is read into the
// wrong member.
bool QSite::StoreMembers(QArchive& ar) {
    if (!ar.IsStoring() || ar.Failed()) return false;
    for (const std::u16string* pText :
         {&m_strDescription, &m_strUrl, &m_strAuthor, &m_strLabel, &m_strPublishFolder, &m_strTemplatePath,
          &m_strTemplateFolder, &m_strUserFolder, &m_strImageFolder, &m_strFilesFolder, &m_strTemplateName,
          &m_strStyleSheet})
        ar.WriteString(*pText);
    for (const std::u16string& name : m_levelNames) ar.WriteString(name);
    const bool bClasses = m_classes.Store(ar);
    // Written even when the class list failed; the result still reports either failure.
    const bool bFtp = m_ftp.Store(ar);
    return bClasses && bFtp;
}

// Reads straight into the members, so after false the site may be partly overwritten and should
// not be used as loaded.
bool QSite::LoadMembers(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    for (std::u16string* pText :
         {&m_strDescription, &m_strUrl, &m_strAuthor, &m_strLabel, &m_strPublishFolder, &m_strTemplatePath,
          &m_strTemplateFolder, &m_strUserFolder, &m_strImageFolder, &m_strFilesFolder, &m_strTemplateName,
          &m_strStyleSheet})
        *pText = ar.ReadString();
    for (std::u16string& name : m_levelNames) name = ar.ReadString();
    // Stops a failed read before its leftovers are replaced by defaults and taken for real names.
    if (ar.Failed()) return false;
    KeepSafeOrDefault(m_strTemplateFolder, kDefaultTemplateFolder);
    KeepSafeOrDefault(m_strUserFolder, kDefaultUserFolder);
    KeepSafeOrDefault(m_strImageFolder, kDefaultImageFolder);
    KeepSafeOrDefault(m_strFilesFolder, kDefaultFilesFolder);
    KeepSafeOrDefault(m_strTemplateName, kDefaultTemplateName);
    KeepSafeOrDefault(m_strStyleSheet, kDefaultStyleSheet);
    const bool bClasses = m_classes.Load(ar, this);
    // After a failed class list the position in the archive is unknown, so the FTP record is not
    // attempted.
    const bool bFtp = bClasses && m_ftp.Load(ar);
    return bClasses && bFtp && !ar.Failed();
}

bool QSite::AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) {
    const QTreeItem item = InsertTreeItem(parent, tree, items);
    for (int i = 0; i < m_classes.GetCount(); ++i) {
        QClass* const pClass = m_classes.GetAt(i);
        if (pClass->m_nKind == QK_CLASS) pClass->AddToTree(item, tree, items);
    }
    return true;
}

QNode* QSite::FindById(const QObjectId& id) { return FindById(id, true); }

QNode* QSite::FindById(const QObjectId& id, bool bAll) {
    if (m_id == id) return this;
    for (int i = 0; i < m_classes.GetCount(); ++i)
        if (QNode* pFound = m_classes.GetAt(i)->FindById(id, bAll)) return pFound;
    return nullptr;
}

void QSite::ClearPathMarks() {
    m_nPathMark = 0;
    for (int i = 0; i < m_classes.GetCount(); ++i) m_classes.GetAt(i)->ClearPathMarks();
}

// The codes are bits and one text serves them all: 0x300 puts it into both author and address and
// returns 2.
int QSite::SetProperty(std::uint32_t nCodes, std::u16string_view text) {
    int nCount = 0;
    const auto set = [&](std::uint32_t nCode, std::u16string& field) {
        if (!(nCodes & nCode)) return;
        field.assign(text);
        ++nCount;
    };
    set(QP_SITE_AUTHOR, m_strAuthor);
    set(QP_SITE_URL, m_strUrl);
    set(QP_SITE_DESCRIPTION, m_strDescription);
    // The name is checked only when its bit is set, so other properties never raise the message.
    // With 0x900 and a refused text, the author is still set and the count is 1.
    if ((nCodes & QP_SITE_IMAGE_FOLDER) && AcceptSafePathComponent(text, u"画像フォルダ名")) {
        m_strImageFolder.assign(text);
        ++nCount;
    }
    set(QP_SITE_FTP_HOST, m_ftp.m_strHost);
    set(QP_SITE_FTP_USER, m_ftp.m_strUser);
    set(QP_SITE_FTP_PASSWORD, m_ftp.m_strPassword);
    set(QP_SITE_FTP_PATH, m_ftp.m_strRemotePath);
    return nCount;
}

// The table order decides when several bits are set: 0x300 gives the author, not the address. With
// no known bit the result is false and out is unchanged.
bool QSite::GetProperty(std::uint32_t nCode, std::u16string& out) const {
    const std::pair<std::uint32_t, const std::u16string*> properties[] = {
        {QP_SITE_AUTHOR, &m_strAuthor},
        {QP_SITE_URL, &m_strUrl},
        {QP_SITE_DESCRIPTION, &m_strDescription},
        {QP_SITE_IMAGE_FOLDER, &m_strImageFolder},
        {QP_SITE_FTP_HOST, &m_ftp.m_strHost},
        {QP_SITE_FTP_USER, &m_ftp.m_strUser},
        {QP_SITE_FTP_PASSWORD, &m_ftp.m_strPassword},
        {QP_SITE_FTP_PATH, &m_ftp.m_strRemotePath},
    };
    for (const auto& [nPropertyCode, pValue] : properties) {
        if (nCode & nPropertyCode) {
            out = *pValue;
            return true;
        }
    }
    return false;
}

void QSite::AssignFrom(const QNode& source) {
    if (const auto* pSite = dynamic_cast<const QSite*>(&source))
        Assign(*pSite);
    else
        CopyCommonFields(source);
}

QSite& QSite::Assign(const QSite& source) {
    // Leaves early so that assigning a site to itself does not empty its template cache or reset
    // its output mode.
    if (&source == this) return *this;
    CopyCommonFields(source);
    m_templateCache.Clear();
    m_nOutputMode = QSITE_OUTPUT_PREVIEW;
    m_strDescription = source.m_strDescription;
    m_strUrl = source.m_strUrl;
    m_strAuthor = source.m_strAuthor;
    m_strLabel = source.m_strLabel;
    m_strPublishFolder = source.m_strPublishFolder;
    m_strTemplatePath = source.m_strTemplatePath;
    m_strTemplateFolder = source.m_strTemplateFolder;
    m_strTemplateName = source.m_strTemplateName;
    m_strUserFolder = source.m_strUserFolder;
    m_strFilesFolder = source.m_strFilesFolder;
    m_strImageFolder = source.m_strImageFolder;
    m_strStyleSheet = source.m_strStyleSheet;
    m_levelNames = source.m_levelNames;
    CopyClassesFrom(m_classes, source.m_classes);
    m_ftp.Assign(source.m_ftp);
    return *this;
}

void QSite::AssignNewIds() {
    // The site is renewed first, so that SetParent on each class meets the new identifier, not the
    // old one.
    m_id.Renew();
    for (int i = 0; i < m_classes.GetCount(); ++i) {
        QClass* const pClass = m_classes.GetAt(i);
        pClass->SetParent(this);
        pClass->AssignNewIds();
    }
}

void QSite::InitNewDefaults() {
    Init();
    // Built after Init, so the name carries the identifier the site has from then on.
    const std::u16string name = u"サイト_" + m_id.ToString();
    SetTitle(name);
    SetName(name);
    m_strDescription = u"サイト概要";
    m_strAuthor = u"サイト製作者";
    m_strTags = u"サイト共通タグ";
    Stamp();
    m_strUrl = u"http://";
    m_nOutputMode = QSITE_OUTPUT_PREVIEW;
    m_ftp.SetDefaults();
    m_strTemplateFolder.assign(kDefaultTemplateFolder);
    m_strStyleSheet.assign(kDefaultStyleSheet);
    m_strUserFolder.assign(kDefaultUserFolder);
    m_strImageFolder.assign(kDefaultImageFolder);
    m_strFilesFolder.assign(kDefaultFilesFolder);
    m_strTemplateName.assign(kDefaultTemplateName);

    // The order of the three classes is a rule: FindDataSetById expects the data class at index 2.
    auto pMenus = MakeClass(QCLASS_MENUS, u"メニュー＆ページ");
    auto pTop = std::make_unique<QCategory>();
    pTop->SetName(u"TOP");
    pTop->SetTitle(u"TOP");
    // The top menu adds no folder, so its pages are written directly into the output folder.
    pTop->m_strFolder.clear();
    pTop->SetSubKind(QMENU_TOP);
    pTop->Stamp();
    pMenus->AddMenu(std::move(pTop));
    AddClass(std::move(pMenus));
    AddClass(MakeClass(QCLASS_PLUGINS, u"プラグイン"));
    AddClass(MakeClass(QCLASS_DATA, u"データ"));

    for (int i = 0; i < kSiteLevelCount; ++i) m_levelNames[static_cast<std::size_t>(i)].assign(kDefaultLevelNames[i]);
}

// Both the kind and the real type must fit before release, because the static_cast relies on it.
// On refusal the caller's pointer is untouched; on success it is null.
int QSite::AddClass(std::unique_ptr<QNode>& pClass) {
    if (!pClass || pClass->m_nKind != QK_CLASS || !dynamic_cast<QClass*>(pClass.get())) return -1;
    std::unique_ptr<QClass> pTyped(static_cast<QClass*>(pClass.release()));
    return AddClass(std::move(pTyped));
}

// The class comes by value here, so one refused for its kind is destroyed with the parameter. Only
// the overload taking a reference leaves it with the caller.
int QSite::AddClass(std::unique_ptr<QClass> pClass) {
    if (!pClass || pClass->m_nKind != QK_CLASS) return -1;
    return m_classes.Add(this, std::move(pClass));
}

// Changes the name only. The template cache keeps its present files until PrepareTemplate reloads
// it.
bool QSite::SetTemplateName(std::u16string_view name) {
    if (!AcceptSafePathComponent(name, u"テンプレート名")) return false;
    m_strTemplateName.assign(name);
    Stamp();
    return true;
}

// Compares exactly: with the default names "レベル３" gives 2, but the same text with a half-width 3
// gives -1. An empty text matches the first unnamed level, which is 0 right after Init.
int QSite::FindLevelName(std::u16string_view name) const {
    for (int i = 0; i < kSiteLevelCount; ++i)
        if (m_levelNames[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

QNode* QSite::FindDataSetById(const QObjectId& id) const {
    // Chosen by position, not by sub-kind; with fewer than three classes this is null.
    const QClass* const pDataClass = m_classes.GetAt(2);
    if (!pDataClass) return nullptr;
    for (int i = 0; i < pDataClass->m_data.GetCount(); ++i) {
        const QData* const pData = pDataClass->m_data.GetAt(i);
        for (int j = 0; j < pData->m_dataSets.GetCount(); ++j) {
            QNode* const pFound = pData->m_dataSets.GetAt(j)->FindById(id);
            // A hit of another kind is passed over and the search goes on with the next data set.
            if (pFound && pFound->m_nKind == QK_DATASET) return pFound;
        }
    }
    return nullptr;
}

// The list is not emptied first, and the result counts what it already held: 3 entries before and
// 4 pages found give 7.
int QSite::CollectPages(std::vector<QPage*>& pages, bool bIncludeClassPages) const {
    for (int i = 0; i < m_classes.GetCount(); ++i) CollectClassPages(*m_classes.GetAt(i), pages, bIncludeClassPages);
    return static_cast<int>(pages.size());
}

// Counts objects, not anchors: two anchors of one content in an empty table give 1 both times.
int QSite::RegisterAnchor(const QObjectId& objectId, std::uint32_t nAnchorId, std::u16string_view ownerName,
                          std::u16string_view anchorName) {
    m_anchors.GetOrAdd(objectId)->AddAnchor(ownerName, nAnchorId, anchorName);
    return m_anchors.GetCount();
}

// The level lists and the content are not owned, so the pointers are only dropped. The anchor
// table is kept as well.
void QSite::ResetGeneratorState() {
    m_strPagePath.clear();
    m_generatedFiles.clear();
    m_levelMenus.fill(nullptr);
    m_pCurrentContent = nullptr;
}

}  // namespace zelk
