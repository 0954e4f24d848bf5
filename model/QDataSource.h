#pragma once
// A data source is one service whose product data the program uses: its
// product database and the user's own product-introduction database, how the
// service's CSV files map onto the product table, which fields the in-memory
// product table holds, the affiliate settings that generated pages need, and
// where its data files are downloaded from. Each is described by a definition
// file (an INI file named in "sitova.ini"); QDataSource holds what that file
// says, in three parts, and reads it with LoadDefinition.
//
// A definition is untrusted input: every count and column code it gives is
// range-checked while it is read, so that the conversion of CSV files and the
// in-memory table can use them without checking again; a negative entry
// count means no entries. A definition that is rejected is reported once
// through NotifyUser (naming the file, section and key; one message a file
// at most) and the data source is dropped. The FTP password is held in plain
// text in memory only; it is never shown or logged, and it is stored in the
// file only in its protected form (model/QProtectedPassword.h).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelk {

class QIniFile;

// Section names of a definition file.
inline constexpr char16_t kDefDatabaseSection[] = u"データベース";
inline constexpr char16_t kDefFieldSection[] = u"フィールド変換";
inline constexpr char16_t kDefUserFieldSection[] = u"ユーザー商品紹介フィールド";
inline constexpr char16_t kDefMemorySection[] = u"オンメモリ";
inline constexpr char16_t kDefAffiliateSection[] = u"アフィリエイト";
inline constexpr char16_t kDefFtpSection[] = u"FTP";

// Column codes (one per field of フィールド変換):
// - bits 31 to 28 all set (the numbers -1 down to -268435456): no column, the
//   conversion generates the value by the field's variant type;
// - else bits 31 and 30 set: several columns, bits 29 to 16 the index of the
//   first entry in m_columnLists, bits 15 to 0 the count;
// - else (0 or more): the 0-based CSV column that gives the value.
inline constexpr std::uint32_t QCC_GENERATED_MASK = 0xF0000000u;
inline constexpr std::uint32_t QCC_MULTI_MASK = 0xC0000000u;
inline constexpr std::int32_t QCC_MIN_GENERATED = -268435456;  // 0xF0000000
inline constexpr int QCC_MAX_LIST_INDEX = 0x3FFF;              // bits 29 to 16
inline constexpr int QCC_MAX_LIST_COUNT = 0xFFFF;              // bits 15 to 0

inline bool IsGeneratedColumnCode(std::int32_t code) {
    return (static_cast<std::uint32_t>(code) & QCC_GENERATED_MASK) == QCC_GENERATED_MASK;
}
inline bool IsMultiColumnCode(std::int32_t code) {
    return !IsGeneratedColumnCode(code) && (static_cast<std::uint32_t>(code) & QCC_MULTI_MASK) == QCC_MULTI_MASK;
}
inline int MultiColumnIndex(std::int32_t code) {
    return static_cast<int>((static_cast<std::uint32_t>(code) >> 16) & 0x3FFFu);
}
inline int MultiColumnCount(std::int32_t code) { return static_cast<int>(static_cast<std::uint32_t>(code) & 0xFFFFu); }
inline std::int32_t MakeMultiColumnCode(int nIndex, int nCount) {
    return static_cast<std::int32_t>(QCC_MULTI_MASK | (static_cast<std::uint32_t>(nIndex) << 16) |
                                     static_cast<std::uint32_t>(nCount));
}

// Memory field specs: the storage type in the low bits plus operation bits.
inline constexpr std::uint32_t QMF_UINT = 0x2;
inline constexpr std::uint32_t QMF_STRING = 0x100;
inline constexpr std::uint32_t QMF_WSTRING = 0x10000100;
inline constexpr std::uint32_t QMF_SEARCH = 0x01000000;  // "検索"
inline constexpr std::uint32_t QMF_SORT = 0x02000000;    // "ソート"
inline constexpr std::uint32_t QMF_WRITE = 0x04000000;   // "書込"
inline constexpr std::uint32_t QMF_TYPE_MASK = 0x10000FFF;
inline constexpr std::uint32_t QMF_OPERATION_MASK = 0x07000000;

// Limits of what a definition may ask for. Real definitions stay far below
// them; a value beyond one is a damaged or hostile file.
inline constexpr int kMaxDefinitionFields = 1000;  // per field section
inline constexpr int kMaxCsvColumns = 4096;
inline constexpr int kMaxAffiliateLinks = 1000;

// Sections "データベース", "フィールド変換", "ユーザー商品紹介フィールド" and
// "オンメモリ".
class QDataSourceDb {
public:
    QDataSourceDb();

    // Empties the five names after the prefix (the prefix stays), sets both
    // counts to -1 and empties the nine lists.
    void Clear();

    // Reads the four sections. On the first bad entry shows one message
    // (OK button) naming the file, section and key, and returns false at
    // once, keeping what was read so far.
    bool Load(QIniFile& file);

    // Index of the field of exactly that name in m_fieldNames, -1 when none.
    int IndexOfField(std::u16string_view name) const;

    // Where field nField's value comes from in a CSV record: true with
    // bGenerated set and columns empty for a generated value, or with the
    // 0-based CSV columns (one, or several to be joined) in columns. false
    // for a field index outside the list or a code that does not fit the
    // column lists (never the case for a definition that Load accepted).
    bool GetFieldColumns(int nField, bool& bGenerated, std::vector<int>& columns) const;

    std::u16string m_strPrefix;        // プリフィックス
    std::u16string m_strBaseFolder;    // ベースフォルダ名
    std::u16string m_strProductFile;   // 商品データファイル名
    std::u16string m_strProductTable;  // 商品データテーブル名
    std::u16string m_strUserFile;      // ユーザー商品紹介データファイル名
    std::u16string m_strUserTable;     // ユーザー商品紹介データテーブル名
    std::int32_t m_nCsvColumns = -1;     // CSVカラム数
    std::int32_t m_nCsvFirstRecord = -1;  // CSVデータ開始レコード
    std::vector<std::int32_t> m_columnCodes;
    std::vector<std::int32_t> m_columnLists;
    std::vector<std::u16string> m_fieldNames;
    std::vector<std::uint16_t> m_fieldDaoTypes;
    std::vector<std::uint32_t> m_fieldVarTypes;
    std::vector<std::u16string> m_memoryFieldNames;
    std::vector<std::uint32_t> m_memoryFieldSpecs;
    std::vector<std::u16string> m_userFieldNames;
    std::vector<std::int32_t> m_userFieldNumbers;

private:
    bool LoadProductFields(QIniFile& file);
    bool LoadUserFields(QIniFile& file);
    bool LoadMemoryFields(QIniFile& file);
};

// Section "FTP".
class QDataSourceFtp {
public:
    QDataSourceFtp() = default;
    ~QDataSourceFtp();
    QDataSourceFtp(const QDataSourceFtp&) = default;
    QDataSourceFtp& operator=(const QDataSourceFtp&) = default;

    // Empties all ten strings (the password is wiped first).
    void Clear();

    // Reads the section; the stored password is decrypted with the user ID
    // as key when both are non-empty, else the password stays empty. Always
    // true.
    bool Load(QIniFile& file);

    std::u16string m_strHost;              // ホストアドレス
    std::u16string m_strUser;              // ユーザーID
    std::u16string m_strPassword;          // パスワード (plain text, memory only)
    std::u16string m_strSpare;             // no key; always empty
    std::u16string m_strDefaultRemotePath;  // デフォルトリモートパス
    std::u16string m_strDefaultLocalPath;   // デフォルトローカルパス
    std::u16string m_strDataFilePath;       // データファイルパス
    std::u16string m_strDiffFilePath;       // 差分データファイルパス
    std::u16string m_strDataFileTest;       // データファイル名判定文字列
    std::u16string m_strDiffFileTest;       // 差分データファイル名判定文字列
};

// Section "アフィリエイト".
class QDataSourceAffiliate {
public:
    void Clear();

    // Reads the seller ID, the access key and the link formats 1 to n (none
    // for a negative n). false only for a link count beyond
    // kMaxAffiliateLinks, with a message when bReport is set (a definition
    // whose other part has already shown one shows no second).
    bool Load(QIniFile& file, bool bReport = true);

    std::u16string m_strSellerId;   // 販売店ID
    std::u16string m_strAccessKey;  // WSアクセスキー
    std::vector<std::u16string> m_linkFormats;  // アフィリエイトリンク1 .. n
};

class QDataSource {
public:
    QDataSource();
    virtual ~QDataSource();

    // Reads the definition file into this object. false without a message
    // when the file does not exist (nothing changes); false after the
    // parser's message when the file is rejected.
    bool LoadDefinition(std::u16string_view path, std::u16string_view settingsPrefix);

    // Writes "ホストアドレス", "ユーザーID", "パスワード" (protected with the
    // user ID as key), "データファイルパス" and "差分データファイルパス" of
    // section "FTP" from the values held here into the definition file,
    // which must exist and is left private (0600). Nothing is written, and
    // false returned, when the password cannot be protected (too long, or a
    // password without a user ID); false too when a write fails.
    bool WriteFtpSettings() const;

    // Writes "販売店ID" of section "アフィリエイト" into the definition file
    // (only into an existing file).
    bool WriteSellerId() const;

    std::u16string m_strDefinitionFile;  // the file it was read from
    std::u16string m_strSettingsPrefix;  // the prefix "sitova.ini" gives; kept only
    QDataSourceDb m_db;
    QDataSourceFtp m_ftp;
    QDataSourceAffiliate m_affiliate;
};

}  // namespace zelk
