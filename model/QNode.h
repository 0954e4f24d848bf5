#pragma once
// QNode is the base of every object of a project: the project, its sites,
// classes, menus, pages, contents, data objects, data sets and the object box.
// It holds the fields that every kind shares, writes and reads the common
// part of an object's record, and gives the hooks through which each kind
// adds its own members, shows itself in a tree, is searched by identifier,
// answers its properties and copies itself.
//
// Children are owned by the child lists of each kind (QChildList); a node
// never owns its parent.

#include "model/QNodeKinds.h"
#include "model/QObjectId.h"
#include "model/QTreeSink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QArchive;

// An entry of a node's attribute list. Entries are stored, loaded and
// copied with their node; nothing else reads them.
struct QNodeAttribute {
    std::int32_t m_nNumber1 = 0;
    std::u16string m_strText1;
    std::u16string m_strText2;
    std::int32_t m_nNumber2 = 0;

    bool operator==(const QNodeAttribute&) const = default;
};

class QNode {
public:
    QNode();
    virtual ~QNode();
    QNode(const QNode&) = delete;
    QNode& operator=(const QNode&) = delete;

    // Detaches a direct child and hands it to the caller; null when this
    // node does not hold that very object (QChildList::Detach does the
    // test). A plain node has no children.
    virtual std::unique_ptr<QNode> RemoveChild(QNode* pChild);

    // Index of the tree icon in the workspace's image list: bNormal asks for
    // the item's image, otherwise its selected image.
    virtual int GetImageIndex(bool bNormal) const;

    // The defaults: kind 0, the current version, the flags word exactly
    // QNF_ENABLED, a new identifier, no parent, stamped, empty strings and
    // attributes, path mark 0. Each kind's Init runs this first.
    virtual void Init();
    // Brings the object back to its defaults through the most derived Init;
    // the object gets a new identifier.
    virtual void Reset();

    // The object's record: the common part, then the kind's members. Store
    // writes the current version; for a node that is not of one of the nine
    // kinds it writes the common part and returns false.
    bool Store(QArchive& ar);
    // Reads a record into this object. The record must name the kind of
    // this object's class (whose LoadMembers reads the rest) and a version
    // that is read (current or old); otherwise the archive fails, since the
    // rest of the stream could not be read correctly. The old version has
    // no attribute list; the list is appended to, not emptied, by the
    // current one. False when anything failed.
    bool Load(QArchive& ar);

    // The members of the kind, after the common part; nothing for QNode.
    virtual bool StoreMembers(QArchive& ar);
    virtual bool LoadMembers(QArchive& ar);

    // Inserts the object's item under parent (its text the name, its data
    // the object), appends the item to items and, for kinds with children,
    // their items below it. QNode inserts its own item only.
    virtual bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items);

    // This object when the identifier is its own, else the first match among
    // the children that the kind searches, else null.
    virtual QNode* FindById(const QObjectId& id);

    // The kind's own properties, by per-kind codes. SetProperty returns how
    // many properties it set; GetProperty whether the code names one.
    virtual int SetProperty(std::uint32_t nCodes, std::u16string_view text);
    virtual bool GetProperty(std::uint32_t nCode, std::u16string& out) const;

    // Fills this object as a copy of source (a node of the same class) for
    // the deep copies of the child lists: QNode copies the common fields,
    // each kind its own fields and children too. The copy keeps the
    // source's identifiers.
    virtual void AssignFrom(const QNode& source);

    QObjectId GetId() const { return m_id; }
    QObjectId GetParentId() const { return m_parentId; }
    std::u16string GetName() const { return m_strName; }
    std::u16string GetTitle() const { return m_strTitle; }
    std::u16string GetBody() const { return m_strBody; }
    std::u16string GetTags() const { return m_strTags; }
    bool IsEnabled() const { return (m_dwFlags & QNF_ENABLED) != 0; }
    std::uint32_t GetSubKind() const { return m_dwFlags & QNF_SUBKIND_MASK; }

    // Each setter stamps the object.
    void SetName(std::u16string_view text);
    void SetTitle(std::u16string_view text);
    void SetBody(std::u16string_view text);
    void SetEnabled(bool bEnabled);
    // Parent pointer and parent identifier ({0, 0} for none), stamped.
    void SetParent(QNode* pParent);
    // Replaces the sub-kind byte and keeps the other bits; does not stamp
    // (the kinds' operations stamp where they change it).
    void SetSubKind(std::uint32_t nSubKind);
    // Sets the modification time to now.
    void Stamp();
    // How many stamps all objects have taken in this run: every recorded
    // change of the model raises it, so the document can tell whether the
    // project changed since it was opened or saved.
    static std::uint64_t GetChangeCount();

    // The generic accessors of the bound edit controls. SetFieldText sets
    // each of name, title, body and tags named in the codes (stamping once
    // for each) and then hands the codes to the kind's SetProperty (only for
    // the nine kinds); it returns the number of properties set.
    // GetFieldText answers the first of name, title, body and tags named in
    // the code, else the kind's GetProperty (false for other kinds).
    int SetFieldText(std::uint32_t nCodes, std::u16string_view text);
    bool GetFieldText(std::uint32_t nCode, std::u16string& out) const;

    // Copies the common fields of source, identifiers, parent pointer and
    // modification time included, and replaces the attribute list by copies
    // of its entries.
    void CopyCommonFields(const QNode& source);

    std::int32_t m_nKind = 0;
    std::int32_t m_nVersion = QNODE_VERSION_CURRENT;
    QObjectId m_id{QObjectId::Null()};
    QObjectId m_parentId{QObjectId::Null()};
    std::uint32_t m_dwFlags = QNF_ENABLED;
    // Seconds since 1970 UTC. The record holds its low 32 bits, read back
    // as unsigned so that times up to 2106 survive.
    std::int64_t m_tModified = 0;
    std::u16string m_strName;
    std::u16string m_strTitle;
    std::u16string m_strBody;
    std::u16string m_strTags;
    std::vector<QNodeAttribute> m_attributes;
    QNode* m_pParent = nullptr;  // not owned
    // 1 while a page whose object path holds this object is built; not saved.
    std::int32_t m_nPathMark = 0;

protected:
    // Inserts this object's own item (step one of every AddToTree) and
    // appends it to items.
    QTreeItem InsertTreeItem(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items);
};

// The smallest possible object record (the old version with four empty
// single-byte strings); list loaders check their counts against it.
inline constexpr std::size_t kMinNodeRecordBytes = 8 * 4 + 4 * 1;

}  // namespace zelk
