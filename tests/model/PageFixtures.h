#pragma once
// Helpers shared by the tests of pages, contents, classes and menus: a
// notifier and a tree control that record what they are told, fixed fields
// for objects whose records are compared byte for byte, and the member
// layouts of the four kinds written by hand.

#include "TestNodes.h"

#include "model/QCategory.h"
#include "model/QClass.h"
#include "model/QContent.h"
#include "model/QPage.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "platform/QArchive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace zelk::test {

// Records every message while it is installed.
class RecordingNotifier : public QNotifier {
public:
    RecordingNotifier() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(m_pPrevious); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;

    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned) override {
        m_messages.emplace_back(text);
        return QID_OK;
    }

    std::vector<std::u16string> m_messages;

private:
    QNotifier* m_pPrevious;
};

// Records the items inserted, with their parents.
class RecordingTree : public QTreeSink {
public:
    struct Item {
        void* parent;
        std::u16string text;
        int image, selectedImage;
        void* data;
    };
    QTreeItem InsertItem(QTreeItem parent, std::u16string_view text, int nImage, int nSelectedImage,
                         void* pData) override {
        m_items.push_back({parent.GetHandle(), std::u16string(text), nImage, nSelectedImage, pData});
        return QTreeItem(&m_items.back());
    }
    void Expand(QTreeItem) override {}

    // The objects in insertion order.
    std::vector<const QNode*> Objects() const {
        std::vector<const QNode*> out;
        for (const Item& item : m_items) out.push_back(static_cast<const QNode*>(item.data));
        return out;
    }

    std::deque<Item> m_items;  // stable addresses serve as handles
};

inline std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Gives an object the identifier and time of a fixture (the parent
// identifier follows from the list that holds it).
inline void FixId(QNode& node, std::int32_t nTime, std::int32_t nSerial, std::uint32_t tModified) {
    node.m_id = QObjectId(nTime, nSerial);
    node.m_tModified = tModified;
}

inline Bytes StoreBytes(QNode& node) {
    QArchive ar;
    EXPECT_TRUE(node.Store(ar));
    EXPECT_FALSE(ar.Failed());
    return ar.GetBuffer();
}

// Loads a record into a new object of class T; the archive must be spent.
template <class T>
std::unique_ptr<T> LoadBytes(const Bytes& bytes) {
    auto pNode = std::make_unique<T>();
    QArchive ar{Bytes(bytes)};
    EXPECT_TRUE(pNode->Load(ar)) << U8(ar.GetErrorText());
    EXPECT_EQ(ar.BytesLeft(), 0u);
    return pNode;
}

// The members of a content after its common part, with the sub-content
// records already laid out in subRecords.
struct ContentMembers {
    std::uint32_t childCount = 0;
    Bytes subRecords;
    std::u16string templateName;
    std::vector<std::u16string> choices;
    std::uint32_t choice = 0;
    std::uint32_t dataSetTime = 0, dataSetSerial = 0;
    std::uint32_t pageDataCount = 4;
};

inline void AppendContentMembers(Bytes& b, const ContentMembers& m) {
    Le32(b, m.childCount);
    Append(b, m.subRecords);
    Str(b, m.templateName);
    Le32(b, static_cast<std::uint32_t>(m.choices.size()));
    for (const auto& c : m.choices) Str(b, c);
    Le32(b, m.choice);
    Le32(b, m.dataSetTime);
    Le32(b, m.dataSetSerial);
    Le32(b, m.pageDataCount);
}

// A content record without sub-contents and with the members of Init.
inline Bytes PlainContentRecord(const RecordFields& f) {
    Bytes b = CommonPart(f);
    AppendContentMembers(b, ContentMembers{});
    return b;
}

}  // namespace zelk::test
