/*
 * Turns converted CSV texts into the typed parameters of one INSERT or UPDATE statement and runs
 * that statement once for each row. Prepare matches the given names to the table's fields and
 * fills m_targets, whose order is also the order of the SQL parameters. Write walks that list,
 * picks each text from the row or the clock and passes it to Bind, which coerces it by field type.
 * Encoded texts stay in m_utf8, one slot a parameter, until the statement has been stepped. A
 * prepare call has to succeed before rows are written.
 */
#include "productdata/QCsvRowWriter.h"

#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "productdata/QDaoDatabase.h"
#include "productdata/QDaoError.h"
#include "productdata/QDaoFieldType.h"
#include "productdata/QFieldValueCoercion.h"
#include "productdata/QTableSchema.h"
#include "productdata/QVariant.h"

#include <algorithm>

namespace zelk {

namespace {

// The text as UTF-8 in place of out's bytes (an unpaired surrogate, which
// no CP932 text holds, as U+FFFD).
void AssignUtf8(std::string& out, std::u16string_view text) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // The size test comes before text[i + 1] is read, so a high surrogate at the very end
            // counts as unpaired instead of reading past the view.
            const bool bPair = c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            // The ++i consumes the low half, so the loop does not meet it again. Example: D842
            // DFB7 gives 0x10000 + 0x10800 + 0x3B7 = U+20BB7.
            c = bPair ? 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00) : 0xFFFD;
        }
        // The lead byte tells the length and each later byte carries six bits. U+00E9 becomes C3
        // A9, and U+3042 becomes E3 81 82; the last byte is pushed by the same line for all the
        // longer forms.
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        } else {
            if (c < 0x10000) {
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            } else {
                out.push_back(static_cast<char>(0xF0 | (c >> 18)));
                out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            }
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The schema's own lookup goes first, so that of two names differing only in case the one it
// matches wins; otherwise the first field equal without ASCII case is taken, and -1 means none.
int FindField(const QTableSchema& schema, const std::u16string& name) {
    const int nExact = schema.IndexOfField(name);
    if (nExact >= 0) return nExact;
    for (int i = 0; i < schema.GetFieldCount(); ++i)
        if (EqualsNoCaseAscii(schema.m_fields[static_cast<std::size_t>(i)].m_strName, name)) return i;
    return -1;
}

}  // namespace

bool QCsvRowWriter::PrepareInsert(QDaoDatabase& database, std::u16string_view table,
                                  const std::vector<std::u16string>& names, int nFirst, int nSkip,
                                  const std::vector<std::u16string>& stamps) {
    return Prepare(database, table, names, nFirst, nSkip, stamps, true);
}

bool QCsvRowWriter::PrepareUpdate(QDaoDatabase& database, std::u16string_view table,
                                  const std::vector<std::u16string>& names, int nFirst, int nSkip,
                                  const std::vector<std::u16string>& stamps) {
    return Prepare(database, table, names, nFirst, nSkip, stamps, false);
}

// Builds the statement in three steps: the table's fields are read, names and stamps claim fields
// in order of precedence, and the SQL is put together from the claimed ones.
bool QCsvRowWriter::Prepare(QDaoDatabase& database, std::u16string_view table,
                            const std::vector<std::u16string>& names, int nFirst, int nSkip,
                            const std::vector<std::u16string>& stamps, bool bInsert) {
    m_pDatabase = &database;
    // The old statement goes before m_targets and m_utf8 change, since its bound texts may still
    // point into those buffers.
    m_statement.Finalize();
    m_targets.clear();
    m_bUpdate = !bInsert;
    QTableSchema schema;
    if (!database.GetTableFields(table, schema)) {
        m_strLastError = database.GetLastError();
        return false;
    }
    std::vector<bool> used(static_cast<std::size_t>(schema.GetFieldCount()), false);
    std::u16string columns;
    // Claims the field of that name for values[nValue], or for the current time when nValue is -1.
    // The column list grows in step with m_targets: "a, b" for an insert, "a = ?1, b = ?2" for an
    // update.
    auto add = [&](const std::u16string& name, int nValue) {
        const int nField = FindField(schema, name);
        if (nField < 0) {
            m_strLastError = u"フィールド「" + name + u"」はテーブル「" + schema.m_info.m_strName + u"」にありません。";
            return false;
        }
        // The test is on the field's index, not on the name, so two spellings that differ only in
        // case also count as the same field.
        if (used[static_cast<std::size_t>(nField)]) return true;  // named twice: the first wins
        used[static_cast<std::size_t>(nField)] = true;
        const QFieldInfo& field = schema.m_fields[static_cast<std::size_t>(nField)];
        m_targets.push_back({nValue, field.m_nType, field.m_strName});
        if (!columns.empty()) columns += u", ";
        columns += QuoteSqlIdentifier(field.m_strName);
        if (!bInsert) columns += u" = ?" + Utf8ToWide(std::to_string(m_targets.size()));
        return true;
    };
    // A new row's stamps are only defaults for fields the values leave
    // out; a change stamps the row over whatever the values say.
    auto addValues = [&] {
        // A negative nFirst starts at 0, and an nSkip outside the list, such as -1, leaves nothing
        // out.
        for (int i = std::max(nFirst, 0); i < static_cast<int>(names.size()); ++i)
            if (i != nSkip && !add(names[static_cast<std::size_t>(i)], i)) return false;
        return true;
    };
    auto addStamps = [&] {
        for (const std::u16string& stamp : stamps)
            if (!add(stamp, -1)) return false;
        return true;
    };
    // add keeps the first claim on a field, so this order alone decides whether the row's value or
    // the stamp is written when both name it.
    if (bInsert ? !addValues() || !addStamps() : !addStamps() || !addValues()) return false;

    const std::u16string quotedTable = QuoteSqlIdentifier(schema.m_info.m_strName);
    std::u16string sql;
    if (bInsert) {
        // Looks only at fields that nothing claims; an empty value for a claimed field is left to
        // Bind and the engine. Automatically numbered fields are exempt because the engine fills
        // them.
        for (std::size_t i = 0; i < used.size(); ++i) {
            const QFieldInfo& field = schema.m_fields[i];
            if (!used[i] && field.m_bRequired && field.m_strDefaultValue.empty() &&
                !(field.m_nAttributes & QDB_AUTOINCR_FIELD)) {
                m_strLastError = u"フィールド「" + field.m_strName + u"」は値が必須のため、行を追加できません。";
                return false;
            }
        }
        std::u16string marks;
        for (std::size_t i = 1; i <= m_targets.size(); ++i)
            marks += (i > 1 ? u", ?" : u"?") + Utf8ToWide(std::to_string(i));
        // SQLite accepts no empty column list, hence the DEFAULT VALUES form when no field is
        // claimed.
        sql = m_targets.empty() ? u"INSERT INTO " + quotedTable + u" DEFAULT VALUES"
                                : u"INSERT INTO " + quotedTable + u" (" + columns + u") VALUES (" + marks + u")";
    } else if (!m_targets.empty()) {
        // The row id takes the number after the last target: with three targets it is ?4, which is
        // where nIndex stands when the loop in Write ends.
        sql = u"UPDATE " + quotedTable + u" SET " + columns + u" WHERE rowid = ?" +
              Utf8ToWide(std::to_string(m_targets.size() + 1));
    } else {
        return true;  // nothing to change
    }
    // Sized once here and not while rows are written: growing the vector could move strings whose
    // bytes are already bound.
    m_utf8.resize(m_targets.size());
    QSqlConnection& connection = database.GetConnection();
    if (!connection.Prepare(sql, m_statement)) {
        m_strLastError = DescribeSqlError(connection, database.GetPath());
        return false;
    }
    return true;
}

bool QCsvRowWriter::Bind(int nIndex, const Target& target, std::u16string_view text) {
    // The stamps of a row are one time text, read once.
    if (IsDateType(target.m_nType) && !m_strStoredDate.empty() && text == m_strDateText)
        return BindUtf8(nIndex, m_strStoredDate);
    // A text the field refuses ends here, with the reason in m_strLastError and nothing bound to
    // this parameter.
    if (!CoerceFieldText(target.m_nType, target.m_strName, text, m_coerced, m_strLastError)) return false;
    switch (m_coerced.m_kind) {
        case QCoercedKind::Null: return m_statement.BindNull(nIndex);
        case QCoercedKind::Whole: return m_statement.BindInt(nIndex, m_coerced.m_nWhole);
        case QCoercedKind::Real: return m_statement.BindDouble(nIndex, m_coerced.m_dReal);
        case QCoercedKind::Date:
            // Remembers the text with its stored form, so that the next date field holding the
            // same text skips the coercion.
            m_strDateText = text;
            m_strStoredDate = m_coerced.m_strDate;
            return BindUtf8(nIndex, m_strStoredDate);
        case QCoercedKind::Text: break;
    }
    // A text stops at its first NUL, as every written text does.
    return BindUtf8(nIndex, text.substr(0, text.find(u'\0')));
}

// The engine stores texts in UTF-8: a text handed over in UTF-8, from a
// buffer kept until the row is written, is neither copied nor converted by
// it. This is the bulk of a conversion's work.
bool QCsvRowWriter::BindUtf8(int nIndex, std::u16string_view text) {
    // SQL parameters count from 1 and the slots from 0. Each parameter needs a slot of its own
    // because all of them stay bound until the step.
    std::string& bytes = m_utf8[static_cast<std::size_t>(nIndex - 1)];
    AssignUtf8(bytes, text);
    return m_statement.BindUtf8(nIndex, bytes);
}

QRowWrite QCsvRowWriter::Write(const std::vector<std::u16string>& values, std::int64_t nRowId) {
    if (!m_pDatabase) return QRowWrite::Failed;
    if (!m_statement.IsValid()) return m_bUpdate ? QRowWrite::Written : QRowWrite::Failed;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    m_statement.Reset();
    std::u16string now;
    int nIndex = 1;
    for (const Target& target : m_targets) {
        std::u16string_view text;
        if (target.m_nValue < 0) {
            // The clock is read at most once a row, so all stamps of a row carry the same time.
            if (now.empty()) now = CurrentDateText();
            text = now;
        } else if (static_cast<std::size_t>(target.m_nValue) < values.size()) {
            text = values[static_cast<std::size_t>(target.m_nValue)];
        } else {
            m_strLastError = u"書き込む値の数がフィールドの数より少ないため、更新できません。";
            return QRowWrite::Refused;
        }
        if (!Bind(nIndex++, target, text)) {
            m_statement.Reset();
            return QRowWrite::Refused;
        }
    }
    if (m_bUpdate) m_statement.BindInt(nIndex, nRowId);
    const int rc = m_statement.Step();
    // The result is already kept in rc, so the statement can be released before the outcome is
    // judged.
    m_statement.Reset();
    if (rc == kSqlDone) return QRowWrite::Written;
    QSqlConnection& connection = m_pDatabase->GetConnection();
    connection.NoteEngineError();
    m_strLastError = DescribeSqlError(connection, m_pDatabase->GetPath());
    // The low byte of an extended SQLite code is its primary code: 2067, a broken UNIQUE rule,
    // gives 19, the constraint code. Such a row is refused alone, while other errors end the
    // writing.
    return (rc & 0xFF) == kSqlConstraint ? QRowWrite::Refused : QRowWrite::Failed;
}

}  // namespace zelk
