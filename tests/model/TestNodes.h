#pragma once
// Node kinds and byte builders shared by the model tests. The real kinds
// come with their own modules; these stand-ins use valid kind codes so that
// records travel through the same paths.

#include "model/QChildList.h"
#include "model/QNode.h"
#include "platform/QArchive.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace zelk::test {

using Bytes = std::vector<std::uint8_t>;

// A node with a member of its own and a child list of its own kind, like a
// menu with sub-menus.
class TestMenu : public QNode {
public:
    static constexpr std::uint32_t kExtraCode = 0x10000;

    TestMenu() { TestMenu::Init(); }

    void Init() override {
        QNode::Init();
        m_nKind = QK_MENU;
        m_strExtra.clear();
        m_children.Clear();
    }

    int GetImageIndex(bool bNormal) const override {
        if (!IsEnabled()) return 9;
        return bNormal ? 8 : 7;
    }

    std::unique_ptr<QNode> RemoveChild(QNode* pChild) override { return m_children.Detach(pChild); }

    bool StoreMembers(QArchive& ar) override {
        ar.WriteString(m_strExtra);
        return m_children.Store(ar);
    }

    bool LoadMembers(QArchive& ar) override {
        m_strExtra = ar.ReadString();
        return m_children.Load(ar, this);
    }

    bool AddToTree(QTreeItem parent, QTreeSink& tree, std::vector<QTreeItem>& items) override {
        const QTreeItem item = InsertTreeItem(parent, tree, items);
        for (int i = 0; i < m_children.GetCount(); ++i) m_children.GetAt(i)->AddToTree(item, tree, items);
        return true;
    }

    QNode* FindById(const QObjectId& id) override {
        if (m_id == id) return this;
        for (int i = 0; i < m_children.GetCount(); ++i)
            if (QNode* p = m_children.GetAt(i)->FindById(id)) return p;
        return nullptr;
    }

    int SetProperty(std::uint32_t nCodes, std::u16string_view text) override {
        if (!(nCodes & kExtraCode)) return 0;
        m_strExtra.assign(text);
        Stamp();
        return 1;
    }

    bool GetProperty(std::uint32_t nCode, std::u16string& out) const override {
        if (!(nCode & kExtraCode)) return false;
        out = m_strExtra;
        return true;
    }

    void AssignFrom(const QNode& source) override {
        CopyCommonFields(source);
        const auto& menu = static_cast<const TestMenu&>(source);
        m_strExtra = menu.m_strExtra;
        m_children.CopyFrom(menu.m_children);
    }

    std::u16string m_strExtra;
    QChildList<TestMenu> m_children;
};

// A node without members of its own, like a content without sub-contents.
class TestLeaf : public QNode {
public:
    TestLeaf() { TestLeaf::Init(); }
    void Init() override {
        QNode::Init();
        m_nKind = QK_CONTENT;
    }
};

// Little-endian fields of the file format, written by hand.
inline void Le32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// A string of fewer than 255 units in the UTF-16 form.
inline void Str(Bytes& b, std::u16string_view s) {
    b.insert(b.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(s.size())});
    for (char16_t c : s) {
        b.push_back(static_cast<std::uint8_t>(c & 0xFF));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
}

struct RecordFields {
    std::uint32_t kind = QK_CONTENT;
    std::uint32_t version = 10000;
    std::uint32_t time = 0, serial = 0, parentTime = 0, parentSerial = 0;
    std::uint32_t flags = 0x08000000;
    std::uint32_t modified = 0;
    std::u16string name, title, body, tags;
};

// The common part of an object record; for version 10000 with an empty
// attribute list unless the caller appends its own count and entries.
inline Bytes CommonPart(const RecordFields& f, bool bWithAttributeCount = true) {
    Bytes b;
    for (std::uint32_t v : {f.kind, f.version, f.time, f.serial, f.parentTime, f.parentSerial, f.flags, f.modified})
        Le32(b, v);
    Str(b, f.name);
    Str(b, f.title);
    Str(b, f.body);
    Str(b, f.tags);
    if (bWithAttributeCount && f.version == 10000) Le32(b, 0);
    return b;
}

// A TestMenu record: the common part, the extra string and the children's
// list record, which the caller appends.
inline Bytes MenuHead(std::u16string_view name, std::u16string_view extra, std::uint32_t childCount) {
    RecordFields f;
    f.kind = QK_MENU;
    f.name = name;
    Bytes b = CommonPart(f);
    Str(b, extra);
    Le32(b, childCount);
    return b;
}

inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/zelk-model-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace zelk::test
