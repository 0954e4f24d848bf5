#pragma once
// QData, a data object, links a class of a site to the product database of
// one data source: it names the database file (in one of three forms) and,
// by a code bit in its flags, the data source whose definition and open
// database it uses. Its data sets hang below it.
//
// The open database (a slot of the workspace's database pool) is only
// pointed to, never owned or stored; the product-data services resolve it.

#include "model/QChildList.h"
#include "model/QDataSet.h"
#include "model/QNode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QDatabaseSlot;
class QSite;

// Data-source codes: bits 8 to 15 of a data object's flags hold one of them.
inline constexpr std::uint32_t QDATA_SOURCE_COMMON = 0x100;
inline constexpr std::uint32_t QDATA_SOURCE_SITOVA = 0x200;
inline constexpr std::uint32_t QDATA_SOURCE_ZELK = 0x400;
inline constexpr std::uint32_t QDATA_SOURCE_KORNU = 0x800;
inline constexpr std::uint32_t QDATA_SOURCE_TARVEN = 0x1000;
inline constexpr std::uint32_t QDATA_SOURCE_QZVE = 0x2000;

// The sub-kind of a data object made for the product data source.
inline constexpr std::uint32_t QDATA_SUBKIND_PRODUCT = 2;

// Property codes: the database path in its prefixed text form ("SITE::",
// "APP::" or an absolute path); the data-source code, which the data form
// binds but sets through the code setters.
inline constexpr std::uint32_t QP_DATA_DATABASE = 0x40000000;
inline constexpr std::uint32_t QP_DATA_SOURCE = 0x20000000;

// Tree icons: item, selected item, disabled item.
inline constexpr int QDATA_IMAGE = 22;
inline constexpr int QDATA_IMAGE_SELECTED = 21;
inline constexpr int QDATA_IMAGE_DISABLED = 23;

class QData : public QNode {
public:
    QData();
    ~QData() override;

    // Detaches a data set (and only a data set); null otherwise.
    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override;
    int GetImageIndex(bool bNormal) const override;
    // The node defaults with kind QK_DATA; the absolute path and the aux
    // text emptied, the data sets deleted, no database slot. The two
    // relative paths are kept.
    void Init() override;

    // The four path texts, then the list record of the data sets.
    bool StoreMembers(QArchive& ar) override;
    // The same; the data sets become children of this object. The
    // database slot is resolved later, on first use.
    bool LoadMembers(QArchive& ar) override;

    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override;
    QNode* FindById(const QObjectId& id) override;

    // QP_DATA_DATABASE only: a text holding "SITE::" goes (without every
    // "SITE::") to the site-relative setter, else one holding "APP::"
    // (without every "APP::") to the program-relative setter, any other text
    // to the absolute setter. Returns 1 for the code, whether or not the
    // file was found; 0 for every other code.
    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override;
    // QP_DATA_DATABASE: the absolute path, else "SITE::" and the
    // site-relative file, else "APP::" and the program-relative file; false
    // (out untouched) when no path is set or for another code.
    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override;

    // Assign, for the deep copies of the child lists.
    void AssignFrom(const QNode& source) override;

    // A new data object for the product data source: Init, parent link to
    // pParent (not added to any list), sub-kind 2, code "ZELK" with its slot
    // resolved, name and title "データ" and the identifier text; then the
    // product database of the registered data source "ZELK" as the
    // program-relative file "\<ベースフォルダ名>\<商品データファイル名>" (kept only
    // when that file exists). Without such a data source, or when it names
    // no product file, all three paths are left empty.
    void InitZelkData(QNode* pParent);

    // Common fields, the four texts, the data sets deep-copied, the same
    // database slot; identifiers kept. Returns this object.
    QData& Assign(const QData& source);

    // New identifiers for this object and its whole subtree, pre-order;
    // each data set is re-parented to this object first.
    void AssignNewIds();

    // Appends a data set and takes it over (pDataSet is then null); returns
    // the new count. Anything that is not a data set is refused with -1 and
    // stays with the caller.
    int AddDataSet(std::unique_ptr<QNode>& pDataSet);
    // Detaches a data set from the data sets of pOwner (a data object or a
    // data set) into removed; the new count, or -1 with nothing changed
    // when pOwner holds no such data set.
    static int RemoveDataSet(QNode* pDataSet, QNode* pOwner, std::unique_ptr<QDataSet>& removed);

    // The text of the code in bits 8 to 15, tested in the order ZELK, QZVE,
    // TARVEN, KORNU, SITOVA, COMMON; empty when none is set.
    std::u16string GetSourceCode() const;
    std::uint32_t GetSourceBits() const { return m_dwFlags & QNF_DATASOURCE_MASK; }

    // Each replaces bits 8 to 15 by its code (other bits kept), stamps the
    // object and resolves the database slot again.
    void SetSourceCommon();
    void SetSourceSitova();
    void SetSourceZelk();
    void SetSourceKornu();
    void SetSourceTarven();
    void SetSourceQzve();
    // The same for any one of the six codes; false (nothing changed) for
    // any other value.
    bool SetSourceBits(std::uint32_t nCode);

    // Binds the object to the pool slot of its data source, or to none
    // (always none while no product-data services are installed).
    void ResolveDatabaseSlot();
    // The bound slot, resolved first when none is bound yet.
    QDatabaseSlot* GetDatabaseSlot();

    // The path setters empty all three paths first and keep the new one
    // only when the file (or folder) exists, tested as written (a wildcard
    // matches nothing); each resolves the slot again. 1 when the path was
    // kept, else 0.
    //
    // The two relative forms take a name below their "data" folder: one or
    // more "\"-separated components, each one safe path component
    // (IsSafePathComponent: no "..", "/" or control characters) without a
    // ":" (no drive or stream part). Empty components, a leading "\" among
    // them, are allowed: the name is joined to the folder with runs of "\"
    // collapsed, so they cannot lead out of it. Any other name is refused
    // (0) without looking at the disk.
    //
    // An absolute path.
    int SetAbsoluteDatabasePath(std::u16string_view path);
    // A file below the "data" folder of the work folder of the site that
    // holds this object (its nearest ancestor of kind QK_SITE); kept as
    // given. 0 for an object outside any site or a site without a work
    // folder.
    int SetSiteDatabaseFile(std::u16string_view file);
    // A file below the "data" folder of the program folder (the workspace's
    // root folder, or the same folder found afresh before the settings are
    // loaded); kept as given.
    int SetAppDatabaseFile(std::u16string_view file);

    std::u16string m_strDbPath;
    std::u16string m_strSiteDbPath;
    std::u16string m_strAppDbPath;
    std::u16string m_strAux;
    QChildList<QDataSet> m_dataSets;
    QDatabaseSlot* m_pDatabaseSlot = nullptr;  // not owned, not stored

private:
    void ClearDatabasePaths();
    // The nearest ancestor of kind QK_SITE, null when there is none.
    const QSite* FindOwningSite() const;
};

// Replaces the data objects of dst by deep copies of those of src (QData's
// Assign), each added with its source's parent as owner; returns dst.
QChildList<QData>& CopyDataFrom(QChildList<QData>& dst, const QChildList<QData>& src);

}  // namespace zelk
