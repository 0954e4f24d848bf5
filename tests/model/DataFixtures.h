#pragma once
// Byte builders and helpers shared by the tests of data objects, data sets,
// queries and conditions. The builders write the record layouts field by
// field, by hand, so that the tests compare the code against the format
// rather than against itself.

#include "TestNodes.h"

#include "model/QCondition.h"
#include "model/QDataSet.h"
#include "model/QProductData.h"
#include "model/QTreeSink.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

namespace zelk::test {

// A condition record.
struct ConditionFields {
    std::uint32_t active = 0;
    std::u16string field;
    std::uint32_t type = 0;
    std::u16string value;
    std::uint32_t max = 0, min = 0, number = 0;
    std::vector<std::u16string> texts;
    std::vector<std::uint32_t> numbers;
};

inline Bytes ConditionRecord(const ConditionFields& c) {
    Bytes b;
    Le32(b, c.active);
    Str(b, c.field);
    Le32(b, c.type);
    Str(b, c.value);
    Le32(b, c.max);
    Le32(b, c.min);
    Le32(b, c.number);
    Le32(b, static_cast<std::uint32_t>(c.texts.size()));
    for (const auto& t : c.texts) Str(b, t);
    Le32(b, static_cast<std::uint32_t>(c.numbers.size()));
    for (std::uint32_t n : c.numbers) Le32(b, n);
    return b;
}

// A query record with the given condition records.
inline Bytes QueryRecord(std::uint32_t marker, std::u16string_view name, std::u16string_view text,
                         const std::vector<Bytes>& conditions) {
    Bytes b;
    Le32(b, marker);
    Str(b, name);
    Str(b, text);
    Le32(b, static_cast<std::uint32_t>(conditions.size()));
    for (const Bytes& c : conditions) Append(b, c);
    return b;
}

// A data-set record: the common part, the child records, the query records.
inline Bytes DataSetRecord(const RecordFields& common, const std::vector<Bytes>& children,
                           const std::vector<Bytes>& queries) {
    RecordFields f = common;
    f.kind = QK_DATASET;
    Bytes b = CommonPart(f);
    Le32(b, static_cast<std::uint32_t>(children.size()));
    for (const Bytes& c : children) Append(b, c);
    Le32(b, static_cast<std::uint32_t>(queries.size()));
    for (const Bytes& q : queries) Append(b, q);
    return b;
}

inline QArchive LoadingArchive(const Bytes& bytes) { return QArchive(Bytes(bytes)); }

// A tree control that records what it is told.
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

    std::deque<Item> m_items;  // stable addresses serve as handles
};

// Product-data services that record the calls the model makes and answer
// with fixed values, for the calls that the model only passes on.
class RecordingServices : public QProductData {
public:
    int RunQuery(QDataSet& dataSet, int nQuery) override {
        m_calls.push_back(u"RunQuery " + dataSet.m_strName + u" " + Digit(nQuery));
        return 42;
    }
    bool GetResultField(QDataSet&, int nQuery, int nPosition, std::u16string_view field,
                        std::u16string& out) override {
        m_calls.push_back(u"GetResultField " + Digit(nQuery) + u" " + Digit(nPosition) + u" " +
                          std::u16string(field));
        out = u"value";
        return true;
    }
    bool BuildFilterText(QDataSetQuery& query) override {
        m_calls.push_back(u"BuildFilterText");
        query.m_strFilter = u";";
        return true;
    }
    void UpdateMarkedRecordLists(QDataSet&) override { m_calls.push_back(u"UpdateMarkedRecordLists"); }
    void PruneGenreConditions(int nQuery, QDataSet&) override { m_calls.push_back(u"PruneGenre " + Digit(nQuery)); }
    void PruneShopConditions(int nQuery, QDataSet&) override { m_calls.push_back(u"PruneShop " + Digit(nQuery)); }
    void PruneMakerConditions(int nQuery, QDataSet&) override { m_calls.push_back(u"PruneMaker " + Digit(nQuery)); }
    QDatabaseSlot* FindDatabaseSlot(std::u16string_view sourceCode) override {
        m_calls.push_back(u"FindDatabaseSlot " + std::u16string(sourceCode));
        return sourceCode == u"ZELK" ? m_pZelkSlot : nullptr;
    }

    static std::u16string Digit(int n) { return n >= 0 && n < 10 ? std::u16string(1, char16_t(u'0' + n)) : u"?"; }

    std::vector<std::u16string> m_calls;
    QDatabaseSlot* m_pZelkSlot = nullptr;
};

// Installs services for the life of a test and removes them afterwards.
class ServicesScope {
public:
    explicit ServicesScope(QProductData& services) { SetProductData(&services); }
    ~ServicesScope() { SetProductData(nullptr); }
    ServicesScope(const ServicesScope&) = delete;
    ServicesScope& operator=(const ServicesScope&) = delete;
};

// Bytes of a stored object.
inline Bytes Stored(QNode& node) {
    QArchive ar;
    node.Store(ar);
    return ar.TakeBuffer();
}

}  // namespace zelk::test
