#include "model/QCondition.h"

#include "platform/QArchive.h"

namespace zelk {

namespace {

// The smallest entries of a condition's lists: an empty single-byte string,
// one number.
constexpr std::size_t kMinTextBytes = 1;
constexpr std::size_t kMinNumberBytes = 4;

}  // namespace

void QCondition::Clear() {
    m_bActive = 0;
    m_strField.clear();
    m_nType = 0;
    m_strValue.clear();
    m_nMax = 0;
    m_nMin = 0;
    m_nValue = 0;
    m_texts.clear();
    m_numbers.clear();
}

bool QCondition::Store(QArchive& ar) const {
    if (!ar.IsStoring() || ar.Failed()) return false;
    ar.WriteInt32(m_bActive);
    ar.WriteString(m_strField);
    ar.WriteInt32(m_nType);
    ar.WriteString(m_strValue);
    ar.WriteInt32(m_nMax);
    ar.WriteInt32(m_nMin);
    ar.WriteInt32(m_nValue);
    ar.WriteInt32(static_cast<std::int32_t>(m_texts.size()));
    for (const std::u16string& text : m_texts) ar.WriteString(text);
    ar.WriteInt32(static_cast<std::int32_t>(m_numbers.size()));
    for (std::int32_t n : m_numbers) ar.WriteInt32(n);
    return !ar.Failed();
}

bool QCondition::Load(QArchive& ar) {
    if (!ar.IsLoading() || ar.Failed()) return false;
    Clear();
    m_bActive = ar.ReadInt32();
    m_strField = ar.ReadString();
    m_nType = ar.ReadInt32();
    m_strValue = ar.ReadString();
    m_nMax = ar.ReadInt32();
    m_nMin = ar.ReadInt32();
    m_nValue = ar.ReadInt32();

    // A count of 0 or less holds no entries, as in every list of the file.
    const std::int32_t nTexts = ar.ReadInt32();
    if (nTexts > 0 && ar.CheckCount(nTexts, kMinTextBytes)) {
        m_texts.reserve(static_cast<std::size_t>(nTexts));
        for (std::int32_t i = 0; i < nTexts && !ar.Failed(); ++i) m_texts.push_back(ar.ReadString());
    }
    const std::int32_t nNumbers = ar.ReadInt32();
    if (nNumbers > 0 && ar.CheckCount(nNumbers, kMinNumberBytes)) {
        m_numbers.reserve(static_cast<std::size_t>(nNumbers));
        for (std::int32_t i = 0; i < nNumbers; ++i) m_numbers.push_back(ar.ReadInt32());
    }
    if (ar.Failed()) {
        // Half a condition would silently change a search.
        Clear();
        return false;
    }
    return true;
}

void QCondition::InitSqlText(std::u16string_view text) {
    Clear();
    m_nType = QCOND_SQL_TEXT;
    m_strValue.assign(text);
}

void QCondition::InitJoin(std::u16string_view text) {
    Clear();
    m_nType = QCOND_JOIN;
    m_strValue.assign(text);
}

void QCondition::InitParameter(std::u16string_view field, std::int32_t nValue) {
    Clear();
    m_nType = QCOND_PARAMETER;
    m_strField.assign(field);
    m_nValue = nValue;
}

void QCondition::InitRange(std::u16string_view field, std::int32_t nLower, std::int32_t nUpper) {
    Clear();
    m_nType = QCOND_RANGE;
    m_strField.assign(field);
    m_nMin = nLower;
    m_nMax = nUpper;
}

void QCondition::InitKeywords(std::u16string_view field, std::u16string_view text) {
    Clear();
    m_nType = QCOND_KEYWORDS;
    m_strField.assign(field);
    m_strValue.assign(text);
}

void QCondition::InitSort(bool bDescending, std::u16string_view field) {
    Clear();
    m_nType = bDescending ? QCOND_SORT_DESCENDING : QCOND_SORT_ASCENDING;
    m_strField.assign(field);
}

void QCondition::CopyFrom(const QCondition& source) {
    if (&source == this) return;
    m_bActive = source.m_bActive;
    m_strField = source.m_strField;
    m_nType = source.m_nType;
    m_strValue = source.m_strValue;
    m_nMax = source.m_nMax;
    m_nMin = source.m_nMin;
    m_nValue = source.m_nValue;
    m_texts = source.m_texts;
    m_numbers = source.m_numbers;
}

std::int32_t QCondition::GetIntAt(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetIntCount()) return -1;
    return m_numbers[static_cast<std::size_t>(nIndex)];
}

std::u16string QCondition::GetString(int nIndex) const {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_texts.size()) return {};
    return m_texts[static_cast<std::size_t>(nIndex)];
}

int QCondition::RemoveStringAt(int nIndex) {
    if (nIndex < 0 || static_cast<std::size_t>(nIndex) >= m_texts.size()) return -1;
    m_texts.erase(m_texts.begin() + nIndex);
    return static_cast<int>(m_texts.size());
}

int QCondition::RemoveIntAt(int nIndex) {
    if (nIndex < 0 || nIndex >= GetIntCount()) return -1;
    m_numbers.erase(m_numbers.begin() + nIndex);
    return GetIntCount();
}

}  // namespace zelk
