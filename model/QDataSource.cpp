#include "model/QDataSource.h"

#include "model/QIniFile.h"
#include "model/QProductFields.h"
#include "model/QProtectedPassword.h"
#include "model/util/QNotifier.h"
#include "model/util/StringUtil.h"
#include "platform/QCrypto.h"

#include <algorithm>
#include <cstdint>

namespace zelk {

namespace {

constexpr char16_t kMsgBadParameter[] = u"%s\r\n[%s] %s\r\nパラメータが不正です。";
constexpr char16_t kMsgUnknownField[] = u"%s\r\n[%s] %s\r\n定義されていないフィールド名が使用されています。";
constexpr char16_t kMsgBadPartCount[] = u"%s\r\n[%s] %s\r\nパラメータ数が不正です。";
constexpr char16_t kMsgBadType[] = u"%s\r\n[%s] %s : %s\r\n対応できない型が指定されています。";
constexpr char16_t kMsgBadOperation[] = u"%s\r\n[%s] %s : %s\r\n対応できない機能が指定されています。";

constexpr char16_t kKeyFieldCount[] = u"テーブル項目数";

// The definition's messages name the file, the section and the key; none of
// them ever carries a value of the FTP section.
bool Reject(const QIniFile& file, std::u16string_view format, std::u16string_view section, std::u16string_view key) {
    NotifyUser(Format(format, file.GetPath(), section, key), QMB_OK);
    return false;
}

bool RejectWithText(const QIniFile& file, std::u16string_view format, std::u16string_view section,
                    std::u16string_view key, std::u16string_view text) {
    NotifyUser(Format(format, file.GetPath(), section, key, text), QMB_OK);
    return false;
}

std::u16string FieldKey(int index) { return Format(u"フィールド%d", index); }

// The value of a text that ParseSignedDecimal accepted, without wrapping:
// far beyond 32 bits it saturates, so a huge number can never wrap into a
// small valid one.
std::int64_t WideDecimalValue(std::u16string_view text) {
    bool bNegative = false;
    if (!text.empty() && text.front() == u'-') {
        bNegative = true;
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    for (char16_t c : text) {
        const int digit = DecimalDigitValue(c);
        if (digit < 0) break;
        value = value * 10 + digit;
        if (value > (std::int64_t{1} << 40)) break;
    }
    return bNegative ? -value : value;
}

// The leading decimal number of a piece (blanks, an optional sign, digits;
// 0 when there are none), saturating as above.
std::int64_t LeadingDecimalValue(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool bNegative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        bNegative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const int digit = DecimalDigitValue(text[i]);
        if (digit < 0) break;
        value = value * 10 + digit;
        if (value > (std::int64_t{1} << 40)) break;
    }
    return bNegative ? -value : value;
}

// The number of entries that a count key gives. A negative count means
// none, as a loop from 1 to it runs no time; one beyond what any real
// definition holds is damage. A definition file shows at most one message,
// so bReport is false once another part has shown one.
bool ReadCount(QIniFile& file, std::u16string_view section, std::u16string_view key, int nMax, int& count,
               bool bReport = true) {
    count = std::max(file.GetInt(section, key), 0);
    if (count <= nMax) return true;
    count = 0;
    return bReport ? Reject(file, kMsgBadParameter, section, key) : false;
}

void WipeString(std::u16string& text) {
    if (!text.empty()) WipeBytes(text.data(), text.size() * sizeof(char16_t));
    text.clear();
}

}  // namespace

// ---- QDataSourceDb ------------------------------------------------------

QDataSourceDb::QDataSourceDb() { Clear(); }

void QDataSourceDb::Clear() {
    m_strBaseFolder.clear();
    m_strProductFile.clear();
    m_strProductTable.clear();
    m_strUserFile.clear();
    m_strUserTable.clear();
    m_nCsvColumns = -1;
    m_nCsvFirstRecord = -1;
    m_columnCodes.clear();
    m_columnLists.clear();
    m_fieldNames.clear();
    m_fieldDaoTypes.clear();
    m_fieldVarTypes.clear();
    m_memoryFieldNames.clear();
    m_memoryFieldSpecs.clear();
    m_userFieldNames.clear();
    m_userFieldNumbers.clear();
}

bool QDataSourceDb::Load(QIniFile& file) {
    m_strPrefix = file.GetString(kDefDatabaseSection, u"プリフィックス");
    m_strBaseFolder = file.GetString(kDefDatabaseSection, u"ベースフォルダ名");
    m_strProductFile = file.GetString(kDefDatabaseSection, u"商品データファイル名");
    m_strProductTable = file.GetString(kDefDatabaseSection, u"商品データテーブル名");
    m_strUserFile = file.GetString(kDefDatabaseSection, u"ユーザー商品紹介データファイル名");
    m_strUserTable = file.GetString(kDefDatabaseSection, u"ユーザー商品紹介データテーブル名");
    if (!LoadProductFields(file)) return false;
    if (!LoadUserFields(file)) return false;
    if (!LoadMemoryFields(file)) return false;
    return true;
}

bool QDataSourceDb::LoadProductFields(QIniFile& file) {
    const std::u16string_view section = kDefFieldSection;
    m_nCsvColumns = file.GetInt(section, u"CSVカラム数");
    if (m_nCsvColumns < 0 || m_nCsvColumns > kMaxCsvColumns) {
        return Reject(file, kMsgBadParameter, section, u"CSVカラム数");
    }
    m_nCsvFirstRecord = file.GetInt(section, u"CSVデータ開始レコード");
    if (m_nCsvFirstRecord < 0) return Reject(file, kMsgBadParameter, section, u"CSVデータ開始レコード");
    int count = 0;
    if (!ReadCount(file, section, kKeyFieldCount, kMaxDefinitionFields, count)) return false;

    // A column beyond the CSV records would be read past their end; without
    // a column count the conversion refuses the source anyway, so only the
    // general limit applies then.
    const std::int64_t nColumnLimit = m_nCsvColumns > 0 ? m_nCsvColumns : kMaxCsvColumns;
    for (int i = 0; i < count; ++i) {
        const std::u16string key = FieldKey(i);
        const std::u16string value = file.GetString(section, key);
        std::vector<std::u16string> parts;
        if (SplitString(parts, value, u":") != 2) return Reject(file, kMsgBadParameter, section, key);
        m_fieldNames.push_back(parts[0]);
        const QProductField* pField = FindProductField(parts[0]);
        if (pField == nullptr) return Reject(file, kMsgUnknownField, section, key);
        m_fieldDaoTypes.push_back(pField->m_nDaoType);
        m_fieldVarTypes.push_back(pField->m_nVarType);

        std::int32_t code = 0;
        if (ParseSignedDecimal(parts[1], code)) {
            const std::int64_t wide = WideDecimalValue(parts[1]);
            const bool bGenerated = wide < 0 && wide >= QCC_MIN_GENERATED;
            const bool bColumn = wide >= 0 && wide < nColumnLimit;
            if (!bGenerated && !bColumn) return Reject(file, kMsgBadParameter, section, key);
            m_columnCodes.push_back(static_cast<std::int32_t>(wide));
            continue;
        }
        std::vector<std::u16string> pieces;
        SplitString(pieces, parts[1], u",");
        const std::size_t nFirst = m_columnLists.size();
        if (nFirst > static_cast<std::size_t>(QCC_MAX_LIST_INDEX) ||
            pieces.size() > static_cast<std::size_t>(QCC_MAX_LIST_COUNT)) {
            return Reject(file, kMsgBadParameter, section, key);
        }
        std::vector<std::int32_t> columns;
        columns.reserve(pieces.size());
        for (const std::u16string& piece : pieces) {
            const std::int64_t column = LeadingDecimalValue(piece);
            if (column < 0 || column >= nColumnLimit) return Reject(file, kMsgBadParameter, section, key);
            columns.push_back(static_cast<std::int32_t>(column));
        }
        m_columnCodes.push_back(MakeMultiColumnCode(static_cast<int>(nFirst), static_cast<int>(pieces.size())));
        m_columnLists.insert(m_columnLists.end(), columns.begin(), columns.end());
    }
    return true;
}

bool QDataSourceDb::LoadUserFields(QIniFile& file) {
    const std::u16string_view section = kDefUserFieldSection;
    int count = 0;
    if (!ReadCount(file, section, kKeyFieldCount, kMaxDefinitionFields, count)) return false;
    for (int i = 0; i < count; ++i) {
        const std::u16string key = FieldKey(i);
        std::vector<std::u16string> parts;
        if (SplitString(parts, file.GetString(section, key), u":") != 2) {
            return Reject(file, kMsgBadPartCount, section, key);
        }
        m_userFieldNames.push_back(parts[0]);
        m_userFieldNumbers.push_back(ParseInteger(parts[1], 10));
    }
    return true;
}

bool QDataSourceDb::LoadMemoryFields(QIniFile& file) {
    const std::u16string_view section = kDefMemorySection;
    int count = 0;
    if (!ReadCount(file, section, kKeyFieldCount, kMaxDefinitionFields, count)) return false;
    for (int i = 0; i < count; ++i) {
        const std::u16string key = FieldKey(i);
        std::vector<std::u16string> parts;
        if (SplitString(parts, file.GetString(section, key), u":") < 3) {
            return Reject(file, kMsgBadPartCount, section, key);
        }
        m_memoryFieldNames.push_back(parts[0]);
        std::uint32_t spec = 0;
        if (parts[1] == u"UINT") {
            spec = QMF_UINT;
        } else if (parts[1] == u"STRING") {
            spec = QMF_STRING;
        } else if (parts[1] == u"WSTRING") {
            spec = QMF_WSTRING;
        } else {
            return RejectWithText(file, kMsgBadType, section, key, parts[1]);
        }
        for (std::size_t j = 2; j < parts.size(); ++j) {
            if (parts[j] == u"検索") {
                spec |= QMF_SEARCH;
            } else if (parts[j] == u"ソート") {
                spec |= QMF_SORT;
            } else if (parts[j] == u"書込") {
                spec |= QMF_WRITE;
            } else {
                return RejectWithText(file, kMsgBadOperation, section, key, parts[j]);
            }
        }
        m_memoryFieldSpecs.push_back(spec);
    }
    return true;
}

int QDataSourceDb::IndexOfField(std::u16string_view name) const {
    for (std::size_t i = 0; i < m_fieldNames.size(); ++i) {
        if (m_fieldNames[i] == name) return static_cast<int>(i);
    }
    return -1;
}

bool QDataSourceDb::GetFieldColumns(int nField, bool& bGenerated, std::vector<int>& columns) const {
    bGenerated = false;
    columns.clear();
    if (nField < 0 || static_cast<std::size_t>(nField) >= m_columnCodes.size()) return false;
    const std::int32_t code = m_columnCodes[static_cast<std::size_t>(nField)];
    if (IsGeneratedColumnCode(code)) {
        bGenerated = true;
        return true;
    }
    if (IsMultiColumnCode(code)) {
        const std::size_t nFirst = static_cast<std::size_t>(MultiColumnIndex(code));
        const std::size_t nCount = static_cast<std::size_t>(MultiColumnCount(code));
        if (nFirst > m_columnLists.size() || nCount > m_columnLists.size() - nFirst) return false;
        for (std::size_t i = 0; i < nCount; ++i) {
            if (m_columnLists[nFirst + i] < 0) return false;
            columns.push_back(m_columnLists[nFirst + i]);
        }
        return true;
    }
    columns.push_back(code);
    return true;
}

// ---- QDataSourceFtp -----------------------------------------------------

QDataSourceFtp::~QDataSourceFtp() { WipeString(m_strPassword); }

void QDataSourceFtp::Clear() {
    m_strHost.clear();
    m_strUser.clear();
    WipeString(m_strPassword);
    m_strSpare.clear();
    m_strDefaultRemotePath.clear();
    m_strDefaultLocalPath.clear();
    m_strDataFilePath.clear();
    m_strDiffFilePath.clear();
    m_strDataFileTest.clear();
    m_strDiffFileTest.clear();
}

bool QDataSourceFtp::Load(QIniFile& file) {
    const std::u16string_view section = kDefFtpSection;
    m_strHost = file.GetString(section, u"ホストアドレス");
    m_strUser = file.GetString(section, u"ユーザーID");
    WipeString(m_strPassword);
    const std::u16string stored = file.GetString(section, kPasswordKey);
    if (!stored.empty() && !m_strUser.empty()) {
        // A text that does not decrypt (odd length, the "?" of a missing
        // key) leaves the password empty.
        if (!DecryptPassword(m_strPassword, stored, m_strUser)) WipeString(m_strPassword);
    }
    m_strDefaultRemotePath = file.GetString(section, u"デフォルトリモートパス");
    m_strDefaultLocalPath = file.GetString(section, u"デフォルトローカルパス");
    m_strDataFilePath = file.GetString(section, u"データファイルパス");
    m_strDiffFilePath = file.GetString(section, u"差分データファイルパス");
    m_strDataFileTest = file.GetString(section, u"データファイル名判定文字列");
    m_strDiffFileTest = file.GetString(section, u"差分データファイル名判定文字列");
    return true;
}

// ---- QDataSourceAffiliate -----------------------------------------------

void QDataSourceAffiliate::Clear() {
    m_strSellerId.clear();
    m_strAccessKey.clear();
    m_linkFormats.clear();
}

bool QDataSourceAffiliate::Load(QIniFile& file, bool bReport) {
    const std::u16string_view section = kDefAffiliateSection;
    m_strSellerId = file.GetString(section, u"販売店ID");
    m_strAccessKey = file.GetString(section, u"WSアクセスキー");
    int count = 0;
    if (!ReadCount(file, section, u"アフィリエイトリンク形式数", kMaxAffiliateLinks, count, bReport)) return false;
    for (int i = 1; i <= count; ++i) {
        m_linkFormats.push_back(file.GetString(section, Format(u"アフィリエイトリンク%d", i)));
    }
    return true;
}

// ---- QDataSource --------------------------------------------------------

QDataSource::QDataSource() {
    m_db.Clear();
    m_ftp.Clear();
    m_affiliate.Clear();
}

QDataSource::~QDataSource() = default;

bool QDataSource::LoadDefinition(std::u16string_view path, std::u16string_view settingsPrefix) {
    QIniFile file;
    if (!file.SetPathIfExists(path)) return false;
    m_db.Clear();
    m_ftp.Clear();
    m_affiliate.Clear();
    // All three parts are read even when one fails, so that what could be
    // read is there for inspection; the source is dropped all the same.
    const bool r1 = m_db.Load(file);
    const bool r2 = m_affiliate.Load(file, r1);
    const bool r3 = m_ftp.Load(file);
    m_strDefinitionFile = std::u16string(path);
    m_strSettingsPrefix = std::u16string(settingsPrefix);
    return r1 && r2 && r3;
}

bool QDataSource::WriteFtpSettings() const {
    QIniFile file;
    if (!file.SetPathIfExists(m_strDefinitionFile)) return false;
    // Protect the password before anything is written: when that cannot be
    // done the file keeps its old, consistent host, user and password.
    {
        std::u16string probe;
        if (!m_ftp.m_strPassword.empty() && m_ftp.m_strUser.empty()) return false;
        const bool bOk = EncryptPassword(probe, m_ftp.m_strPassword, m_ftp.m_strUser);
        WipeString(probe);
        if (!bOk) return false;
    }
    const std::u16string_view section = kDefFtpSection;
    bool bOk = file.WriteString(section, u"ホストアドレス", m_ftp.m_strHost);
    bOk = bOk && file.WriteString(section, u"ユーザーID", m_ftp.m_strUser);
    bOk = bOk && WriteProtectedPassword(file, m_ftp.m_strPassword, m_ftp.m_strUser);
    bOk = bOk && file.WriteString(section, u"データファイルパス", m_ftp.m_strDataFilePath);
    bOk = bOk && file.WriteString(section, u"差分データファイルパス", m_ftp.m_strDiffFilePath);
    return bOk;
}

bool QDataSource::WriteSellerId() const {
    QIniFile file;
    if (!file.SetPathIfExists(m_strDefinitionFile)) return false;
    return file.WriteString(kDefAffiliateSection, u"販売店ID", m_affiliate.m_strSellerId);
}

}  // namespace zelk
