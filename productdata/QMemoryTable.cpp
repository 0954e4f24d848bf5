/*
 * Fills an in-memory table, column by column, from a query on a database table. Load checks the
 * request against the table's schema, opens the recordset, and only then replaces the old columns;
 * it appends the values row by row and finishes each column at the end. Every Clear and every
 * completed Load takes a new generation number, so a holder of an older number can tell that the
 * contents have changed.
 */
#include "productdata/QMemoryTable.h"

#include "model/QDataSource.h"
#include "model/QWorkspace.h"
#include "model/util/StringUtil.h"
#include "platform/QSqlConnection.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoRecordset.h"

#include <atomic>
#include <cmath>

namespace zelk {

namespace {

// Negative numbers wrap to the unsigned range, so -1 is stored as 4294967295. Null, unparsable
// text and types not listed become 0.
std::uint32_t IntegerOf(const QVariant& v) {
    switch (v.m_vt) {
        case QVT_I2:
        case QVT_I4:
        case QVT_UI1:
        case QVT_BOOL:
        case QVT_CY: return static_cast<std::uint32_t>(v.m_nValue);
        case QVT_R4:
        // Going through a 64-bit integer drops the fraction and keeps negatives defined: -1.7
        // becomes -1 and then wraps. Infinities and NaN have no integer value and give 0.
        case QVT_R8: return std::isfinite(v.m_dValue) ? static_cast<std::uint32_t>(static_cast<std::int64_t>(v.m_dValue)) : 0;
        case QVT_BSTR: {
            std::int32_t n = 0;
            return ParseSignedDecimal(v.m_strValue, n) ? static_cast<std::uint32_t>(n) : 0;
        }
        default: return 0;
    }
}

// The progress window of a load: one of its own, or the one already open
// with its range put back at the end.
class LoadProgress {
public:
    LoadProgress(QWorkspace& workspace, int nRange) : m_workspace(workspace), m_state(workspace.m_progress) {
        if (!m_state.IsWindowOpen()) {
            m_bOwnWindow = m_workspace.BeginProgress(u"データベース設定中。。。", nRange);
        } else {
            m_nOldRange = m_state.GetRange();
            m_state.SetRange(nRange);
        }
    }
    // Runs on every way out of the load's block, exceptions included. When BeginProgress returned
    // false there is neither an own window nor an old range, so nothing is undone.
    ~LoadProgress() {
        if (m_bOwnWindow)
            m_workspace.EndProgress();
        else if (m_nOldRange >= 0)
            m_state.SetRange(m_nOldRange);
    }
    void Show(std::optional<std::u16string_view> text, std::optional<std::int32_t> nPosition,
              std::optional<std::int32_t> nRange = std::nullopt) {
        m_state.Update(text, nPosition, nRange);
        m_state.Pump();
    }

private:
    QWorkspace& m_workspace;
    QProgressState& m_state;
    bool m_bOwnWindow = false;
    std::int32_t m_nOldRange = -1;
};

// One counter serves all tables, so numbers differ between tables as well as between loads of one
// table. The first number is 1, and the atomic increment keeps them distinct across threads.
std::uint64_t NextTableGeneration() {
    static std::atomic<std::uint64_t> s_nGeneration{0};
    return ++s_nGeneration;
}

}  // namespace

QMemoryTable::QMemoryTable() : m_nGeneration(NextTableGeneration()) {}

QMemoryTable::~QMemoryTable() { Clear(); }

void QMemoryTable::Clear() {
    m_pColumns.reset();
    m_nColumnCount = 0;
    m_nRowCount = 0;
    m_columnNames.clear();
    m_columnTags.clear();
    m_sortScratch = {};
    m_bLoaded = false;
    m_nGeneration = NextTableGeneration();
}

// The pointer refers into the column array, so it is good only until the next Clear or successful
// Load.
QMemoryColumn* QMemoryTable::GetColumn(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nColumnCount) return nullptr;
    return &m_pColumns[static_cast<std::size_t>(nIndex)];
}

// Names are compared exactly, case included, and the first match wins.
int QMemoryTable::IndexOfColumn(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_columnNames.size(); ++i)
        if (m_columnNames[i] == name) return static_cast<int>(i);
    return -1;
}

// Returns the row count, or 0 with m_strLastError set on failure. A table without rows also gives
// 0, so the count alone does not tell the two apart.
int QMemoryTable::Load(std::u16string_view table, const std::vector<std::u16string>& names,
                       const std::vector<std::uint32_t>& tags, QDaoRecordset& recordset, QWorkspace& workspace) {
    const int nColumns = static_cast<int>(names.size());
    if (nColumns < 1 || nColumns > kMaxMemoryColumns || tags.size() != names.size()) {
        m_strLastError = u"オンメモリのフィールドは 1 から 1000 個まで、型と同じ数だけ指定します。";
        return 0;
    }
    QDaoDatabase* pDatabase = recordset.GetDatabase();
    QTableSchema schema;
    if (!pDatabase || !pDatabase->IsOpen() || !pDatabase->GetTableFields(table, schema)) {
        m_strLastError = pDatabase ? pDatabase->GetLastError() : std::u16string(u"データベースがありません。");
        return 0;
    }
    // Names from the definition go into the query only as quoted names of
    // fields that the table has.
    std::u16string fields;
    for (const std::u16string& name : names) {
        if (schema.IndexOfField(name) < 0) {
            m_strLastError = u"フィールド「" + name + u"」はテーブル「" + schema.m_info.m_strName + u"」にありません。";
            return 0;
        }
        if (!fields.empty()) fields += u",";
        fields += QuoteSqlIdentifier(name);
    }
    // Fields are selected in the order of names, so recordset field c belongs to column c; the
    // field count check below guards that pairing.
    const int nRows = OpenRecordsetReadOnly(recordset, u"select " + fields + u" from " + QuoteSqlIdentifier(schema.m_info.m_strName) + u";", true);
    if (nRows < 0 || recordset.GetFieldCount() != nColumns) {
        m_strLastError = recordset.GetLastError();
        return 0;
    }

    // The checks that can refuse the load are behind, so a refused load leaves the previous
    // contents in place.
    Clear();
    m_pColumns = std::make_unique<QMemoryColumn[]>(static_cast<std::size_t>(nColumns));
    m_nColumnCount = nColumns;
    m_nRowCount = nRows;
    // The row count becomes each column's fixed capacity. A tag of an unsupported type leaves its
    // column without a store, and the row loop then passes over it.
    for (int c = 0; c < nColumns; ++c) {
        m_columnNames.push_back(names[static_cast<std::size_t>(c)]);
        m_columnTags.push_back(tags[static_cast<std::size_t>(c)]);
        m_pColumns[static_cast<std::size_t>(c)].Create(tags[static_cast<std::size_t>(c)], names[static_cast<std::size_t>(c)],
                                                       nRows, kMemoryBlockBytes);
    }

    {
        LoadProgress progress(workspace, nRows);
        pDatabase->BeginReadBatch();
        progress.Show(u"データを登録しています。", std::nullopt);
        QVariant value;
        static const std::u16string kEmpty;
        for (int r = 0; r < nRows; ++r) {
            // The display is refreshed once per 1000 rows: 2500 rows give updates at 0, 1000 and
            // 2000.
            if (r % 1000 == 0) progress.Show(std::nullopt, r);
            for (int c = 0; c < nColumns; ++c) {
                QMemoryColumn& column = m_pColumns[static_cast<std::size_t>(c)];
                // A value that cannot be read counts as null and is stored as 0 or empty, so each
                // column still gets its entry for row r and the rows stay aligned.
                if (!recordset.GetValueAt(c, r, value)) value = QVariant::Null();
                // Only string values carry text here; a number that arrives for a string column is
                // stored as empty.
                const std::u16string& text = value.m_vt == QVT_BSTR ? value.m_strValue : kEmpty;
                if (QIntColumnData* pInts = column.GetInts())
                    pInts->Add(IntegerOf(value));
                else if (QStringColumnData* pStrings = column.GetStrings())
                    pStrings->AddValue(text);
                else if (QStringRowsData* pRows = column.GetRows())
                    pRows->Add(text);
            }
        }
        pDatabase->EndReadBatch();
        // The second phase counts columns instead of rows, so the range changes along with the
        // text.
        progress.Show(u"フィールドの機能を設定しています。", std::nullopt, nColumns);
        for (int c = 0; c < nColumns; ++c) {
            progress.Show(std::nullopt, c);
            m_pColumns[static_cast<std::size_t>(c)].Finish();
        }
        m_sortScratch.assign(static_cast<std::size_t>(nRows), QSortPair{});
    }
    // Set only after every column is finished, so the table does not count as loaded while the
    // progress window is being pumped.
    m_bLoaded = true;
    // Clear already took a number for the emptied table; the filled one needs its own, or a number
    // read during the load would still match.
    m_nGeneration = NextTableGeneration();
    return nRows;
}

}  // namespace zelk
