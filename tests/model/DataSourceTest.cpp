/*
 * Checks that a data source definition, an INI text with Japanese section and key names, is
 * loaded, refused and written back as expected. Tests of the parser, the list and the FTP part
 * mostly start from one good definition held in memory, change single keys, write the text into a
 * temporary folder and load it through QDataSource or QDataSourceList. A recorder that replaces
 * the global notifier during a test collects the messages, so both their text and their absence
 * can be checked. The field table, the column codes and the shipped definition are tested without
 * that fixture.
 */
#include "model/QDataSource.h"

#include "model/QDataSourceList.h"
#include "model/QIniFile.h"
#include "model/QProductFields.h"
#include "model/QProtectedPassword.h"
#include "model/util/PathForm.h"
#include "model/util/QNotifier.h"
#include "model/util/QTextEncoding.h"
#include "model/util/StringUtil.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

using namespace zelk;
using zelk::testing::ReadBytes;
using zelk::testing::TempFolder;
using zelk::testing::WriteBytes;

namespace {

// Lets wide values be compared with the plain literals used here. This only works while the
// compiler encodes narrow literals as UTF-8, since "商品" must hold the same bytes that WideToUtf8
// produces.
std::string U8(std::u16string_view text) { return WideToUtf8(text); }

// Captures messages by installing itself as the global notifier for its own lifetime. Instances
// have to end in the reverse order of their creation, because each one puts back the notifier it
// found. The loops below create one per case, so every case starts with an empty record.
class MessageRecorder : public QNotifier {
public:
    MessageRecorder() : m_pPrevious(GetNotifier()) { SetNotifier(this); }
    ~MessageRecorder() override { SetNotifier(m_pPrevious); }
    // A copy would restore the previous notifier in its own destructor, while the first recorder
    // still expects to receive messages.
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Answers at once with QID_OK, so a load that reports an error goes on without waiting for a
    // user. The second argument is left unnamed and is not recorded.
    int ShowMessage(std::u16string_view text, std::u16string_view, unsigned style) override {
        m_messages.emplace_back(text);
        m_styles.push_back(style);
        return QID_OK;
    }

    // Entries with the same index in both vectors belong to the same message.
    std::vector<std::u16string> m_messages;
    std::vector<unsigned> m_styles;

private:
    QNotifier* m_pPrevious;
};

// Returns 0 when the file cannot be examined, which no test here takes for a valid mode. The mask
// drops the file type bits: a regular file with st_mode 0100600 gives 0600.
mode_t ModeOf(std::u16string_view path) {
    struct stat st {};
    if (::stat(ToFsPath(path).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// A definition as ordered sections of ordered keys, so that single keys can
// be changed or dropped and the text written out again.
struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> keys;
};

// Returns a fresh copy for each caller, so a test may change it freely. The numbers depend on each
// other: with 22 CSV columns the highest valid column is 21, which the genre entry 19,20,21 just
// reaches. Each count must equal the number of フィールド entries below it, or entries are left unread
// or looked for in vain.
std::vector<Section> GoodDefinition() {
    return {
        {"データベース",
         {{"プリフィックス", "ZELK"},
          {"ベースフォルダ名", "zelmart"},
          {"商品データファイル名", "Zelmart.mdb"},
          {"商品データテーブル名", "商品"},
          {"ユーザー商品紹介データファイル名", "ZelmartUser.mdb"},
          {"ユーザー商品紹介データテーブル名", "商品紹介"}}},
        {"フィールド変換",
         {{"CSVカラム数", "22"},
          {"CSVデータ開始レコード", "1"},
          {"テーブル項目数", "5"},
          {"フィールド0", "データID:-1"},
          {"フィールド1", "商品ID:0"},
          {"フィールド2", "商品名:3"},
          {"フィールド3", "商品ジャンル:19,20,21"},
          {"フィールド4", "価格:"}}},
        {"ユーザー商品紹介フィールド",
         {{"テーブル項目数", "2"}, {"フィールド0", "データID:0"}, {"フィールド1", "商品ID:1"}}},
        {"オンメモリ",
         {{"テーブル項目数", "4"},
          {"フィールド0", "商品ID:UINT:検索"},
          {"フィールド1", "商品名:WSTRING:検索:ソート"},
          {"フィールド2", "ショップ名:STRING:書込"},
          {"フィールド3", "価格:UINT:ソート:検索:書込"}}},
        {"アフィリエイト",
         {{"販売店ID", "seller-1"},
          {"WSアクセスキー", "key-1"},
          {"アフィリエイトリンク形式数", "2"},
          {"アフィリエイトリンク1", "link one"},
          {"アフィリエイトリンク2", "link two"}}},
        {"FTP",
         {{"ホストアドレス", "ftp.example.com"},
          {"ユーザーID", "zelk"},
          {"パスワード", ""},
          {"デフォルトリモートパス", "/"},
          {"デフォルトローカルパス", "local"},
          {"データファイルパス", "/data"},
          {"差分データファイルパス", "/diff"},
          {"データファイル名判定文字列", "_all"},
          {"差分データファイル名判定文字列", "_diff"}}},
    };
}

// Sets a key (appending it when absent); nullopt removes it. An empty key
// name with nullopt removes the whole section.
void Change(std::vector<Section>& def, const std::string& section, const std::string& key,
            std::optional<std::string> value) {
    // Only the first section and the first key of a given name are touched. An empty value differs
    // from nullopt: "" leaves the line as "key=", nullopt drops it. Removing a key that is not
    // there does nothing and reports nothing.
    for (auto it = def.begin(); it != def.end(); ++it) {
        if (it->name != section) continue;
        if (key.empty() && !value) {
            // Erasing invalidates the iterator, so the function has to leave at once instead of
            // going on with the loop.
            def.erase(it);
            return;
        }
        for (auto k = it->keys.begin(); k != it->keys.end(); ++k) {
            if (k->first != key) continue;
            if (value) {
                k->second = *value;
            } else {
                it->keys.erase(k);
            }
            return;
        }
        if (value) it->keys.emplace_back(key, *value);
        return;
    }
    // Marks the running test as failed but lets it go on, so a misspelt section name in a case
    // shows up instead of leaving the definition unchanged unnoticed.
    ADD_FAILURE() << "no section " << section;
}

// Writes CRLF line ends and a blank line after each section, for example
// "[FTP]\r\nユーザーID=zelk\r\n\r\n". Order and values are kept as they stand, with no quoting or
// escaping.
std::string Text(const std::vector<Section>& def) {
    std::string text;
    for (const Section& s : def) {
        text += "[" + s.name + "]\r\n";
        for (const auto& [key, value] : s.keys) text += key + "=" + value + "\r\n";
        text += "\r\n";
    }
    return text;
}

// ZELK_SOURCE_DIR must be a string literal set by the build, since it is joined to the rest of the
// path at compile time.
std::u16string ShippedDefinition() { return Utf8ToWide(ZELK_SOURCE_DIR "/res/root/data_source/zelk.ini"); }

// ---- Field table ----------------------------------------------------------

TEST(ProductFields, TableHasTheFixedEntriesInOrder) {
    const auto fields = GetProductFields();
    // Has to stop the test on failure, because index 36 below would otherwise reach past the end
    // of a shorter table.
    ASSERT_EQ(fields.size(), 37u);
    EXPECT_EQ(U8(fields[0].m_strName), "データID");
    EXPECT_EQ(U8(fields[15].m_strName), "リンクＵＲＬ");
    EXPECT_EQ(U8(fields[22].m_strName), "商品ジャンル");
    EXPECT_EQ(U8(fields[36].m_strName), "ユーザー商品タグ３");

    // Both type numbers are compared because one does not determine the other: var 8 goes with dao
    // 10 for ショップ名 but with dao 12 for キャッチコピー.
    struct Case {
        std::u16string name;
        std::uint32_t var;
        std::uint16_t dao;
    };
    const Case cases[] = {
        {u"データID", 3, 4},         {u"作成日時", 7, 22},          {u"ショップ名", 8, 10},
        {u"キャッチコピー", 8, 12},  {u"価格", 3, 4},               {u"商品写真ＵＲＬ３", 8, 10},
        {u"商品ジャンル", 8, 12},    {u"公開フラグ", 3, 4},         {u"ユーザー商品紹介６", 8, 12},
        {u"ユーザー商品キーワード２", 8, 10},
    };
    for (const Case& c : cases) {
        const QProductField* p = FindProductField(c.name);
        ASSERT_NE(p, nullptr) << U8(c.name);
        EXPECT_EQ(p->m_nVarType, c.var) << U8(c.name);
        EXPECT_EQ(p->m_nDaoType, c.dao) << U8(c.name);
    }
    // Exact names only: no trimming, no half-width forms, no empty name.
    for (std::u16string_view name : {u"価格 ", u"リンクURL", u"ユーザー商品紹介1", u"", u"商品"}) {
        EXPECT_EQ(FindProductField(name), nullptr) << U8(name);
    }
}

// ---- The parser ------------------------------------------------------------

TEST(DataSourceDefinition, GoodDefinitionLoadsWhole) {
    // The folder is declared before anything that uses a path in it, so it outlives those objects.
    TempFolder dir;
    const std::u16string path = dir / u"zelk.ini";
    WriteBytes(path, Text(GoodDefinition()));
    MessageRecorder messages;

    QDataSource source;
    ASSERT_TRUE(source.LoadDefinition(path, u"SETTINGS-PREFIX"));
    EXPECT_TRUE(messages.m_messages.empty());
    EXPECT_EQ(source.m_strDefinitionFile, path);
    EXPECT_EQ(U8(source.m_strSettingsPrefix), "SETTINGS-PREFIX");

    const QDataSourceDb& db = source.m_db;
    EXPECT_EQ(U8(db.m_strPrefix), "ZELK");
    EXPECT_EQ(U8(db.m_strBaseFolder), "zelmart");
    EXPECT_EQ(U8(db.m_strProductFile), "Zelmart.mdb");
    EXPECT_EQ(U8(db.m_strProductTable), "商品");
    EXPECT_EQ(U8(db.m_strUserFile), "ZelmartUser.mdb");
    EXPECT_EQ(U8(db.m_strUserTable), "商品紹介");
    EXPECT_EQ(db.m_nCsvColumns, 22);
    EXPECT_EQ(db.m_nCsvFirstRecord, 1);

    ASSERT_EQ(db.m_fieldNames.size(), 5u);
    EXPECT_EQ(U8(db.m_fieldNames[3]), "商品ジャンル");
    // -1 generated, 0 and 3 single columns, a list, and an empty column (0).
    const std::vector<std::int32_t> codes = {-1, 0, 3, MakeMultiColumnCode(0, 3), 0};
    // The genre's code does not hold the columns themselves. It refers to a run of 3 entries
    // starting at index 0 of m_columnLists, which is why the next check has to find 19, 20 and 21
    // there.
    EXPECT_EQ(db.m_columnCodes, codes);
    EXPECT_EQ(db.m_columnLists, (std::vector<std::int32_t>{19, 20, 21}));
    // The definition names no types for these fields; they come from the product field table. 価格,
    // for example, has dao 4 and var 3 there and so gets the same numbers as the last entry here.
    EXPECT_EQ(db.m_fieldDaoTypes, (std::vector<std::uint16_t>{4, 4, 10, 12, 4}));
    EXPECT_EQ(db.m_fieldVarTypes, (std::vector<std::uint32_t>{3, 3, 8, 8, 3}));
    EXPECT_EQ(db.IndexOfField(u"商品名"), 2);
    EXPECT_EQ(db.IndexOfField(u"商品名 "), -1);
    EXPECT_EQ(db.IndexOfField(u"メーカー名"), -1);

    EXPECT_EQ(db.m_userFieldNames.size(), 2u);
    EXPECT_EQ(db.m_userFieldNumbers, (std::vector<std::int32_t>{0, 1}));

    ASSERT_EQ(db.m_memoryFieldNames.size(), 4u);
    // Each spec joins a type value with one bit for each operation. UINT gives 0x2, STRING 0x100
    // and WSTRING 0x10000100; 検索 adds 0x01000000, ソート 0x02000000 and 書込 0x04000000. The last
    // field, UINT:ソート:検索:書込, therefore gives 0x2 | 0x07000000, whatever the order of its
    // operations.
    EXPECT_EQ(db.m_memoryFieldSpecs,
              (std::vector<std::uint32_t>{0x2u | 0x01000000u, 0x10000100u | 0x01000000u | 0x02000000u,
                                          0x100u | 0x04000000u, 0x2u | 0x07000000u}));

    EXPECT_EQ(U8(source.m_affiliate.m_strSellerId), "seller-1");
    EXPECT_EQ(U8(source.m_affiliate.m_strAccessKey), "key-1");
    ASSERT_EQ(source.m_affiliate.m_linkFormats.size(), 2u);
    EXPECT_EQ(U8(source.m_affiliate.m_linkFormats[1]), "link two");

    const QDataSourceFtp& ftp = source.m_ftp;
    EXPECT_EQ(U8(ftp.m_strHost), "ftp.example.com");
    EXPECT_EQ(U8(ftp.m_strUser), "zelk");
    EXPECT_EQ(ftp.m_strPassword, u"");
    EXPECT_EQ(ftp.m_strSpare, u"");
    EXPECT_EQ(U8(ftp.m_strDefaultRemotePath), "/");
    EXPECT_EQ(U8(ftp.m_strDefaultLocalPath), "local");
    EXPECT_EQ(U8(ftp.m_strDataFilePath), "/data");
    EXPECT_EQ(U8(ftp.m_strDiffFilePath), "/diff");
    EXPECT_EQ(U8(ftp.m_strDataFileTest), "_all");
    EXPECT_EQ(U8(ftp.m_strDiffFileTest), "_diff");
}

// Puts a genre entry with four columns in front of the entry under test. A second list then has to
// start at index 4 of the shared m_columnLists, which shows that lists are appended and that the
// index in the code follows.
TEST(DataSourceDefinition, ColumnCodesAndSpecsOfSingleEntries) {
    struct Case {
        std::string value;
        std::int32_t code;
        std::vector<std::int32_t> lists;  // the entries appended after the four there before
    };
    // An empty part counts as a column: "7," has two parts and gives {7, 0} with a count of 2. A
    // leading blank and a plus sign are accepted, so " 5,+6" reads as 5 and 6. The entry 商品ジャンル:x
    // has no comma and still gets a list code, with a count of 1.
    const Case cases[] = {
        {"商品ID:0", 0, {}},
        {"商品ID:-1", -1, {}},
        {"商品ID:", 0, {}},
        {"商品ID:21", 21, {}},
        {"商品ID:-268435456", -268435456, {}},
        {"商品ID:１２", 12, {}},  // full-width digits are digits
        {"商品ジャンル:10,11,12", MakeMultiColumnCode(4, 3), {10, 11, 12}},
        {"商品ジャンル:7,", MakeMultiColumnCode(4, 2), {7, 0}},
        {"商品ジャンル:x", MakeMultiColumnCode(4, 1), {0}},  // no number reads as column 0
        {"商品ジャンル: 5,+6", MakeMultiColumnCode(4, 2), {5, 6}},
    };
    for (const Case& c : cases) {
        TempFolder dir;
        const std::u16string path = dir / u"d.ini";
        auto def = GoodDefinition();
        // Lowering the count to 2 is enough to leave フィールド2 to フィールド4 unread, although they remain
        // in the text.
        Change(def, "フィールド変換", "テーブル項目数", "2");
        Change(def, "フィールド変換", "フィールド0", "商品ジャンル:1,2,3,4");
        Change(def, "フィールド変換", "フィールド1", c.value);
        WriteBytes(path, Text(def));
        MessageRecorder messages;
        QDataSource source;
        ASSERT_TRUE(source.LoadDefinition(path, u"")) << c.value;
        EXPECT_TRUE(messages.m_messages.empty()) << c.value;
        ASSERT_EQ(source.m_db.m_columnCodes.size(), 2u) << c.value;
        EXPECT_EQ(source.m_db.m_columnCodes[1], c.code) << c.value;
        std::vector<std::int32_t> lists = {1, 2, 3, 4};
        lists.insert(lists.end(), c.lists.begin(), c.lists.end());
        EXPECT_EQ(source.m_db.m_columnLists, lists) << c.value;
    }
}

// Generated and list codes are both negative, so the sign alone does not tell them apart.
// Generated codes run from -268435456 (0xF0000000) to -1, while the list code 0xC0040003 is
// -1073479677 and lies below that range.
TEST(DataSourceDefinition, ColumnCodesDecode) {
    EXPECT_TRUE(IsGeneratedColumnCode(-1));
    EXPECT_TRUE(IsGeneratedColumnCode(-268435456));
    EXPECT_FALSE(IsGeneratedColumnCode(-268435457));
    EXPECT_FALSE(IsMultiColumnCode(-1));
    const std::int32_t multi = MakeMultiColumnCode(4, 3);
    // In this example the start index 4 stands in the upper half just below the marking top bits,
    // and the count 3 in the lower half.
    EXPECT_EQ(static_cast<std::uint32_t>(multi), 0xC0040003u);
    EXPECT_TRUE(IsMultiColumnCode(multi));
    EXPECT_EQ(MultiColumnIndex(multi), 4);
    EXPECT_EQ(MultiColumnCount(multi), 3);
    EXPECT_FALSE(IsMultiColumnCode(21));

    QDataSourceDb db;
    // Field 2 asks for 2 entries from index 1 and gets {10, 11}. Field 3 asks for 5 entries from
    // index 2, where only one is left, and must fail.
    db.m_columnCodes = {-1, 7, MakeMultiColumnCode(1, 2), MakeMultiColumnCode(2, 5)};
    db.m_columnLists = {9, 10, 11};
    bool bGenerated = false;
    std::vector<int> columns;
    ASSERT_TRUE(db.GetFieldColumns(0, bGenerated, columns));
    EXPECT_TRUE(bGenerated);
    EXPECT_TRUE(columns.empty());
    // The same two output variables are used again on purpose: the flag has to go back to false
    // and the vector has to be replaced, not added to.
    ASSERT_TRUE(db.GetFieldColumns(1, bGenerated, columns));
    EXPECT_FALSE(bGenerated);
    EXPECT_EQ(columns, (std::vector<int>{7}));
    ASSERT_TRUE(db.GetFieldColumns(2, bGenerated, columns));
    EXPECT_EQ(columns, (std::vector<int>{10, 11}));
    // A code that points beyond the lists, and fields that do not exist.
    EXPECT_FALSE(db.GetFieldColumns(3, bGenerated, columns));
    // A failed call also empties the vector, so the columns of the field asked for before cannot
    // be taken for its result.
    EXPECT_TRUE(columns.empty());
    EXPECT_FALSE(db.GetFieldColumns(4, bGenerated, columns));
    EXPECT_FALSE(db.GetFieldColumns(-1, bGenerated, columns));
}

// One change to the good definition and its expected outcome. Section, key and value go to Change
// as they are, so an empty key with nullopt removes the whole section.
struct BrokenCase {
    const char* what;
    std::string section;
    std::string key;
    std::optional<std::string> value;
    // The message with {} for the file's path; empty when the definition
    // loads without one.
    std::string message;
};

// Builds the expected text without the path, which is known only once the case has its own
// temporary folder. The loop puts it in place of "{}".
std::string Msg(const std::string& section, const std::string& key, const std::string& tail) {
    return "{}\r\n[" + section + "] " + key + "\r\n" + tail;
}
// Used where the message also quotes the part that was refused, as with an unknown type or
// operation. An empty operation is quoted as nothing, which leaves " : " at the end of that line.
std::string MsgText(const std::string& section, const std::string& key, const std::string& text,
                    const std::string& tail) {
    return "{}\r\n[" + section + "] " + key + " : " + text + "\r\n" + tail;
}

const char kBad[] = "パラメータが不正です。";
const char kBadCount[] = "パラメータ数が不正です。";
const char kUnknown[] = "定義されていないフィールド名が使用されています。";
const char kBadType[] = "対応できない型が指定されています。";
const char kBadOp[] = "対応できない機能が指定されています。";

TEST(DataSourceDefinition, BrokenDefinitionsAreRejectedWithTheirMessage) {
    const std::string F = "フィールド変換", U = "ユーザー商品紹介フィールド", M = "オンメモリ", A = "アフィリエイト";
    // The limits follow from the fixture. With 22 CSV columns, column 22 is the first one too
    // many. 4294967295 would become -1 if cut to 32 bits and then pass as a generated column, so
    // it has to be refused before any such narrowing. -268435457 is one below the lowest generated
    // code. Entries that are removed while the count still includes them are reported at their own
    // key, not at the count.
    const BrokenCase cases[] = {
        // Field conversion entries.
        {"three parts", F, "フィールド2", "商品名:2:3", Msg(F, "フィールド2", kBad)},
        {"one part", F, "フィールド2", "商品名", Msg(F, "フィールド2", kBad)},
        {"missing entry", F, "フィールド4", std::nullopt, Msg(F, "フィールド4", kBad)},
        {"unknown field", F, "フィールド1", "品番:0", Msg(F, "フィールド1", kUnknown)},
        {"trailing blank in the name", F, "フィールド1", "価格 :0", Msg(F, "フィールド1", kUnknown)},
        {"half-width letters", F, "フィールド1", "リンクURL:0", Msg(F, "フィールド1", kUnknown)},
        // Column codes out of range.
        {"column at the column count", F, "フィールド1", "商品ID:22", Msg(F, "フィールド1", kBad)},
        {"column far beyond", F, "フィールド1", "商品ID:1073741824", Msg(F, "フィールド1", kBad)},
        {"number that wraps to -1", F, "フィールド1", "商品ID:4294967295", Msg(F, "フィールド1", kBad)},
        {"negative beyond the generated range", F, "フィールド1", "商品ID:-268435457",
         Msg(F, "フィールド1", kBad)},
        {"list column at the count", F, "フィールド3", "商品ジャンル:19,22", Msg(F, "フィールド3", kBad)},
        {"negative list column", F, "フィールド3", "商品ジャンル:19,-1", Msg(F, "フィールド3", kBad)},
        // Counts out of range.
        {"huge field count", F, "テーブル項目数", "1001", Msg(F, "テーブル項目数", kBad)},
        {"huge CSV column count", F, "CSVカラム数", "4097", Msg(F, "CSVカラム数", kBad)},
        {"negative CSV column count", F, "CSVカラム数", "-5", Msg(F, "CSVカラム数", kBad)},
        {"negative first record", F, "CSVデータ開始レコード", "-1", Msg(F, "CSVデータ開始レコード", kBad)},
        {"huge user field count", U, "テーブル項目数", "2147483647", Msg(U, "テーブル項目数", kBad)},
        {"huge memory field count", M, "テーブル項目数", "1001", Msg(M, "テーブル項目数", kBad)},
        {"huge link count", A, "アフィリエイトリンク形式数", "1000000", Msg(A, "アフィリエイトリンク形式数", kBad)},
        // User fields: the part count, not the names, is checked.
        {"user field with three parts", U, "フィールド1", "商品ID:1:2", Msg(U, "フィールド1", kBadCount)},
        {"user field without number", U, "フィールド1", "商品ID", Msg(U, "フィールド1", kBadCount)},
        {"missing user field", U, "フィールド1", std::nullopt, Msg(U, "フィールド1", kBadCount)},
        {"user field of any name", U, "フィールド1", "自由な名前:7", ""},
        // In-memory fields.
        {"unknown type", M, "フィールド1", "商品名:TEXT:検索", MsgText(M, "フィールド1", "TEXT", kBadType)},
        {"type in lower case", M, "フィールド1", "商品名:uint:検索", MsgText(M, "フィールド1", "uint", kBadType)},
        {"unknown operation", M, "フィールド1", "商品名:STRING:削除", MsgText(M, "フィールド1", "削除", kBadOp)},
        {"empty operation", M, "フィールド1", "商品名:STRING:", MsgText(M, "フィールド1", "", kBadOp)},
        {"second operation unknown", M, "フィールド1", "商品名:STRING:検索:消去",
         MsgText(M, "フィールド1", "消去", kBadOp)},
        {"no operation", M, "フィールド1", "商品名:STRING", Msg(M, "フィールド1", kBadCount)},
        {"missing memory field", M, "フィールド3", std::nullopt, Msg(M, "フィールド3", kBadCount)},
        // Missing sections read as missing keys: no fields, "?" texts.
        {"no field conversion", F, "", std::nullopt, ""},
        {"no in-memory section", M, "", std::nullopt, ""},
        {"no FTP section", "FTP", "", std::nullopt, ""},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::u16string path = dir / u"broken.ini";
        auto def = GoodDefinition();
        Change(def, c.section, c.key, c.value);
        WriteBytes(path, Text(def));

        MessageRecorder messages;
        // Loading through the list also shows that a refused definition is not kept in it.
        QDataSourceList list;
        const bool bAdded = list.Add(path, u"ZELK");
        if (c.message.empty()) {
            EXPECT_TRUE(bAdded);
            EXPECT_TRUE(messages.m_messages.empty());
            continue;
        }
        EXPECT_FALSE(bAdded);
        EXPECT_EQ(list.GetSize(), 0);
        // Exactly one message is required, and the test must stop otherwise, since the checks
        // below read entry 0.
        ASSERT_EQ(messages.m_messages.size(), 1u);
        std::string expected = c.message;
        // Only the first "{}" is replaced. An expected message without it would make replace throw
        // std::out_of_range, so every non-empty message in the table needs the placeholder.
        expected.replace(expected.find("{}"), 2, U8(path));
        EXPECT_EQ(U8(messages.m_messages[0]), expected);
        EXPECT_EQ(messages.m_styles[0], QMB_OK);
    }
}

// A negative count means no entries: the definition loads without a
// message, with those lists empty and the rest as the file gives it.
TEST(DataSourceDefinition, NegativeCountsMeanNone) {
    const std::string F = "フィールド変換", U = "ユーザー商品紹介フィールド", M = "オンメモリ", A = "アフィリエイト";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> counts;  // section, value of its count
    };
    // Unlike the CSV column count, where -5 is refused, a negative number of entries is accepted.
    // -2147483648 is the lowest 32-bit value, which cannot be negated or lowered by one without
    // overflow.
    const Case cases[] = {
        {"product fields -2", {{F, "-2"}}},
        {"user fields -1", {{U, "-1"}}},
        {"memory fields -2147483648", {{M, "-2147483648"}}},
        {"link formats -1", {{A, "-1"}}},
        {"all four", {{F, "-2"}, {U, "-1"}, {M, "-7"}, {A, "-1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::u16string path = dir / u"negative.ini";
        auto def = GoodDefinition();
        for (const auto& [section, value] : c.counts)
            Change(def, section, section == A ? "アフィリエイトリンク形式数" : "テーブル項目数", value);
        WriteBytes(path, Text(def));

        MessageRecorder messages;
        QDataSourceList list;
        // GetAt(0) is dereferenced below, so the test has to end here if nothing was added.
        ASSERT_TRUE(list.Add(path, u"ZELK"));
        EXPECT_TRUE(messages.m_messages.empty());
        const QDataSource& source = *list.GetAt(0);
        // Tells whether this case made the section's count negative. The lists of the untouched
        // sections must keep their full size, which shows that one negative count does not affect
        // the others.
        auto negative = [&](const std::string& section) {
            for (const auto& entry : c.counts)
                if (entry.first == section) return true;
            return false;
        };
        EXPECT_EQ(source.m_db.m_fieldNames.size(), negative(F) ? 0u : 5u);
        EXPECT_EQ(source.m_db.m_columnCodes.size(), negative(F) ? 0u : 5u);
        EXPECT_EQ(source.m_db.m_userFieldNames.size(), negative(U) ? 0u : 2u);
        EXPECT_EQ(source.m_db.m_memoryFieldSpecs.size(), negative(M) ? 0u : 4u);
        EXPECT_EQ(source.m_affiliate.m_linkFormats.size(), negative(A) ? 0u : 2u);
        EXPECT_EQ(U8(source.m_affiliate.m_strSellerId), "seller-1");
        EXPECT_EQ(source.m_db.m_nCsvColumns, 22);
    }
}

// After a refused load the lists of a QDataSource may differ in length, so its field names and
// column codes must not be walked in parallel.
TEST(DataSourceDefinition, RejectedDefinitionKeepsWhatWasReadAndReadsTheOtherParts) {
    TempFolder dir;
    const std::u16string path = dir / u"d.ini";
    auto def = GoodDefinition();
    Change(def, "フィールド変換", "フィールド2", "品番:3");
    WriteBytes(path, Text(def));
    MessageRecorder messages;
    QDataSource source;
    EXPECT_FALSE(source.LoadDefinition(path, u"P"));
    ASSERT_EQ(messages.m_messages.size(), 1u);
    // The entries before the bad one, and the bad name itself, were read;
    // nothing after it.
    EXPECT_EQ(source.m_db.m_fieldNames.size(), 3u);
    EXPECT_EQ(source.m_db.m_columnCodes.size(), 2u);
    EXPECT_TRUE(source.m_db.m_userFieldNames.empty());
    EXPECT_TRUE(source.m_db.m_memoryFieldNames.empty());
    // The affiliate and FTP parts are read all the same.
    EXPECT_EQ(U8(source.m_affiliate.m_strSellerId), "seller-1");
    EXPECT_EQ(U8(source.m_ftp.m_strHost), "ftp.example.com");
    // The path is set even though the load failed, in contrast to a missing file, which leaves the
    // old path in place.
    EXPECT_EQ(source.m_strDefinitionFile, path);
}

// Loads a good definition first, so that the second call has something to lose. Whether the file
// exists must be settled before any member is cleared or set, the path and the settings prefix
// included.
TEST(DataSourceDefinition, MissingFileChangesNothingAndSaysNothing) {
    TempFolder dir;
    const std::u16string path = dir / u"d.ini";
    WriteBytes(path, Text(GoodDefinition()));
    MessageRecorder messages;
    QDataSource source;
    ASSERT_TRUE(source.LoadDefinition(path, u"P"));
    EXPECT_FALSE(source.LoadDefinition(dir / u"missing.ini", u"Q"));
    EXPECT_TRUE(messages.m_messages.empty());
    EXPECT_EQ(U8(source.m_db.m_strPrefix), "ZELK");
    EXPECT_EQ(source.m_db.m_fieldNames.size(), 5u);
    EXPECT_EQ(source.m_strDefinitionFile, path);
    EXPECT_EQ(source.m_strSettingsPrefix, u"P");
}

TEST(DataSourceDefinition, NewAndClearedPartsAreEmpty) {
    QDataSource source;
    // -1 marks a value that has not been read. For the first record the two cannot be confused,
    // because a file that states -1 there is refused.
    EXPECT_EQ(source.m_db.m_nCsvColumns, -1);
    EXPECT_EQ(source.m_db.m_nCsvFirstRecord, -1);
    EXPECT_TRUE(source.m_db.m_strPrefix.empty());
    EXPECT_TRUE(source.m_db.m_fieldNames.empty());

    // Gives every member checked below a value different from its empty state, so that Clear has
    // to do the work.
    source.m_db.m_strPrefix = u"ZELK";
    source.m_db.m_strBaseFolder = u"b";
    source.m_db.m_nCsvColumns = 3;
    source.m_db.m_fieldNames = {u"商品ID"};
    source.m_db.m_memoryFieldSpecs = {2};
    source.m_db.Clear();
    EXPECT_EQ(U8(source.m_db.m_strPrefix), "ZELK");  // the prefix stays
    EXPECT_TRUE(source.m_db.m_strBaseFolder.empty());
    EXPECT_EQ(source.m_db.m_nCsvColumns, -1);
    EXPECT_TRUE(source.m_db.m_fieldNames.empty());
    EXPECT_TRUE(source.m_db.m_memoryFieldSpecs.empty());
}

// The definition that ships with the program loads without a message and
// holds a consistent mapping.
TEST(DataSourceDefinition, ShippedZelkDefinitionLoads) {
    MessageRecorder messages;
    QDataSourceList list;
    ASSERT_TRUE(list.Add(ShippedDefinition(), u"ZELK"));
    EXPECT_TRUE(messages.m_messages.empty());
    QDataSource* p = list.Find(u"ZELK");
    ASSERT_NE(p, nullptr);
    const QDataSourceDb& db = p->m_db;
    EXPECT_FALSE(db.m_strBaseFolder.empty());
    // A text that is missing in the file reads as "?", so finding none shows that the key is
    // really there.
    EXPECT_EQ(db.m_strBaseFolder.find(u'?'), std::u16string::npos);
    EXPECT_EQ(U8(db.m_strProductTable), "商品");
    EXPECT_EQ(U8(db.m_strUserTable), "商品紹介");
    EXPECT_GE(db.m_nCsvColumns, 1);
    EXPECT_GE(db.m_nCsvFirstRecord, 0);

    // The first field is the table's own ID, generated; the genre comes from
    // columns joined into a path; every field's columns lie in the records.
    ASSERT_FALSE(db.m_fieldNames.empty());
    EXPECT_EQ(U8(db.m_fieldNames[0]), "データID");
    EXPECT_TRUE(IsGeneratedColumnCode(db.m_columnCodes[0]));
    const int genre = db.IndexOfField(u"商品ジャンル");
    // IndexOfField returns -1 for an absent field, and cast to size_t that would be a huge index.
    // The test has to stop before the cast.
    ASSERT_GE(genre, 0);
    EXPECT_TRUE(IsMultiColumnCode(db.m_columnCodes[static_cast<std::size_t>(genre)]));
    for (const char16_t* name : {u"商品ID", u"ショップ名", u"商品名", u"メーカー名", u"価格", u"在庫フラグ",
                                 u"公開フラグ"}) {
        EXPECT_GE(db.IndexOfField(name), 0) << U8(name);
    }
    for (int i = 0; i < static_cast<int>(db.m_fieldNames.size()); ++i) {
        bool bGenerated = false;
        std::vector<int> columns;
        ASSERT_TRUE(db.GetFieldColumns(i, bGenerated, columns)) << i;
        // A generated field yields no columns, so this loop does nothing for it. A field with an
        // empty column yields 0, which passes because at least one CSV column was required above.
        for (int column : columns) EXPECT_LT(column, db.m_nCsvColumns) << i;
    }
    // The in-memory and user fields are product fields too, and the
    // in-memory table serves the filter editor's default conditions.
    ASSERT_FALSE(db.m_memoryFieldNames.empty());
    for (const auto& name : db.m_memoryFieldNames) EXPECT_NE(FindProductField(name), nullptr) << U8(name);
    ASSERT_FALSE(db.m_userFieldNames.empty());
    // The parser accepts a user field of any name, so a misspelt one in the shipped file would
    // load without a message and is caught only here.
    for (const auto& name : db.m_userFieldNames) EXPECT_NE(FindProductField(name), nullptr) << U8(name);
    for (const char16_t* name : {u"商品名", u"キャッチコピー", u"価格", u"在庫フラグ", u"公開フラグ",
                                 u"商品ジャンル", u"ショップ名", u"メーカー名"}) {
        // IndexOfField cannot be used here because it searches the product fields: in the good
        // definition it finds 商品名 at 2, while the in-memory list has it at 1.
        bool bFound = false;
        for (const auto& m : db.m_memoryFieldNames) bFound = bFound || m == name;
        EXPECT_TRUE(bFound) << U8(name);
    }

    // Placeholders for the account, an empty password.
    EXPECT_FALSE(p->m_ftp.m_strHost.empty());
    EXPECT_FALSE(p->m_ftp.m_strUser.empty());
    EXPECT_TRUE(p->m_ftp.m_strPassword.empty());
    EXPECT_FALSE(p->m_ftp.m_strDataFilePath.empty());
    EXPECT_FALSE(p->m_ftp.m_strDiffFilePath.empty());
    EXPECT_FALSE(p->m_ftp.m_strDataFileTest.empty());
    EXPECT_FALSE(p->m_ftp.m_strDiffFileTest.empty());
    EXPECT_EQ(p->m_affiliate.m_strSellerId, u"");
    EXPECT_EQ(p->m_affiliate.m_strAccessKey, u"");
}

// ---- The list --------------------------------------------------------------

TEST(DataSourceList, FailedDefinitionsLeaveNoGapAndPrefixesMatchExactly) {
    TempFolder dir;
    // Writes one definition with its own prefix and returns its path. The broken variant uses the
    // type INT, which is not among the known ones, so its load fails with a message.
    auto write = [&](const std::u16string& name, const std::string& prefix, bool bBroken) {
        auto def = GoodDefinition();
        Change(def, "データベース", "プリフィックス", prefix);
        if (bBroken) Change(def, "オンメモリ", "フィールド0", "商品ID:INT:検索");
        WriteBytes(dir / name, Text(def));
        return dir / name;
    };
    const std::u16string a = write(u"a.ini", "QZVE", false);
    const std::u16string bad = write(u"bad.ini", "TARVEN", true);
    const std::u16string z = write(u"z.ini", "ZELK", false);
    const std::u16string z2 = write(u"z2.ini", "ZELK", false);

    MessageRecorder messages;
    QDataSourceList list;
    EXPECT_EQ(list.IndexOf(u"ZELK"), -1);  // an empty list
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_TRUE(list.Add(a, u"first"));
    EXPECT_FALSE(list.Add(dir / u"missing.ini", u"missing"));
    EXPECT_FALSE(list.Add(bad, u"bad"));
    // The settings' prefix is only kept: the definition's own one is searched.
    EXPECT_TRUE(list.Add(z, u"QZVE"));
    EXPECT_TRUE(list.Add(z2, u"second ZELK"));
    EXPECT_EQ(messages.m_messages.size(), 1u);  // the missing file says nothing

    // Five calls to Add leave three entries: a at 0, z at 1 and z2 at 2. A duplicate prefix is
    // thus accepted and takes a place of its own, though a search by prefix does not reach it.
    ASSERT_EQ(list.GetSize(), 3);
    EXPECT_EQ(list.IndexOf(u"QZVE"), 0);
    EXPECT_EQ(list.IndexOf(u"ZELK"), 1);  // moved up past the failures; the first of two wins
    EXPECT_EQ(list.Find(u"ZELK"), list.GetAt(1));
    EXPECT_EQ(list.GetAt(1)->m_strDefinitionFile, z);
    EXPECT_EQ(U8(list.GetAt(1)->m_strSettingsPrefix), "QZVE");
    EXPECT_EQ(list.GetAt(2)->m_strDefinitionFile, z2);
    // Near misses of a stored prefix: other case, cut short, a trailing blank and empty. They are
    // followed by the prefix of the refused definition and by a settings prefix, neither of which
    // may be found.
    for (std::u16string_view other : {u"zelk", u"ZEL", u"ZELK ", u"", u"TARVEN", u"first"}) {
        EXPECT_EQ(list.IndexOf(other), -1) << U8(other);
        EXPECT_EQ(list.Find(other), nullptr) << U8(other);
    }
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);

    list.Clear();
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(list.IndexOf(u"ZELK"), -1);
}

// ---- The FTP password ------------------------------------------------------

TEST(DataSourceFtp, StoredPasswordIsDecryptedWithTheUserId) {
    std::u16string stored;
    // The user ID serves as the key, so the stored text belongs to "zelk" and the cases below
    // depend on which user stands beside it.
    ASSERT_TRUE(EncryptPassword(stored, u"s3cret-パス", u"zelk"));

    struct Case {
        const char* what;
        std::optional<std::string> user;
        std::optional<std::string> password;
        std::u16string expected;
    };
    // A stored password that cannot be decrypted reads as empty and does not make the load fail.
    // Cutting off the first character leaves an odd number of them, which is refused as a whole
    // rather than decrypted in part.
    const Case cases[] = {
        {"stored with this user", "zelk", U8(stored), u"s3cret-パス"},
        {"no password key", "zelk", std::nullopt, u""},
        {"empty password", "zelk", "", u""},
        {"no user", "", U8(stored), u""},
        {"odd length", "zelk", U8(stored).substr(1), u""},
        {"two digits", "zelk", "AB", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const std::u16string path = dir / u"d.ini";
        auto def = GoodDefinition();
        Change(def, "FTP", "ユーザーID", c.user);
        Change(def, "FTP", "パスワード", c.password);
        WriteBytes(path, Text(def));
        QDataSource source;
        ASSERT_TRUE(source.LoadDefinition(path, u""));
        EXPECT_EQ(source.m_ftp.m_strPassword, c.expected);
    }

    // A key that shares only its first bytes decrypts too (the key material
    // is m bytes of a user ID of m units); another key gives other text.
    TempFolder dir;
    const std::u16string path = dir / u"d.ini";
    auto def = GoodDefinition();
    // "zelk" and "zexx" both have 4 UTF-16 units, so 4 bytes of each are used. At two bytes a unit
    // these cover just "ze", which is the same in both.
    Change(def, "FTP", "ユーザーID", "zexx");
    Change(def, "FTP", "パスワード", U8(stored));
    WriteBytes(path, Text(def));
    QDataSource source;
    ASSERT_TRUE(source.LoadDefinition(path, u""));
    EXPECT_EQ(source.m_ftp.m_strPassword, u"s3cret-パス");
    Change(def, "FTP", "ユーザーID", "other");
    WriteBytes(path, Text(def));
    ASSERT_TRUE(source.LoadDefinition(path, u""));
    // Decryption with another key is not noticed as an error: the load succeeds and the password
    // is simply a different text.
    EXPECT_NE(source.m_ftp.m_strPassword, u"s3cret-パス");
}

TEST(DataSourceFtp, SettingsAreWrittenBackWithTheProtectedPassword) {
    TempFolder dir;
    const std::u16string path = dir / u"zelk.ini";
    WriteBytes(path, Text(GoodDefinition()));
    ::chmod(ToFsPath(path).c_str(), 0644);
    MessageRecorder messages;
    QDataSource source;
    ASSERT_TRUE(source.LoadDefinition(path, u"ZELK"));

    source.m_ftp.m_strHost = u"ftp.zelmart.example";
    source.m_ftp.m_strUser = u"shop-7";
    source.m_ftp.m_strPassword = u"new pass";
    source.m_ftp.m_strDataFilePath = u"/new/data";
    source.m_ftp.m_strDiffFilePath = u"/new/diff";
    // Changed in memory only, to show further down that the write leaves this key of the file
    // alone.
    source.m_ftp.m_strDefaultLocalPath = u"not written";
    ASSERT_TRUE(source.WriteFtpSettings());
    // The file had mode 0644 before, so it is the write that must restrict it to its owner.
    EXPECT_EQ(ModeOf(path), 0600u);

    const std::string bytes = ReadBytes(path);
    // Searches the raw bytes of the file, so the plain password would be found under any key, not
    // just the password's own.
    EXPECT_EQ(bytes.find("new pass"), std::string::npos);
    QIniFile ini;
    ASSERT_TRUE(ini.SetPathIfExists(path));
    std::u16string expectedStored;
    // The key is the new user ID, not the one the file was loaded with. Comparing the two texts
    // works because the same password and user give the same stored text each time.
    ASSERT_TRUE(EncryptPassword(expectedStored, u"new pass", u"shop-7"));
    EXPECT_EQ(ini.GetString(u"FTP", u"パスワード"), expectedStored);

    // A second object makes sure that the values come from the file and not from what the first
    // one still holds.
    QDataSource again;
    ASSERT_TRUE(again.LoadDefinition(path, u"ZELK"));
    EXPECT_EQ(U8(again.m_ftp.m_strHost), "ftp.zelmart.example");
    EXPECT_EQ(U8(again.m_ftp.m_strUser), "shop-7");
    EXPECT_EQ(again.m_ftp.m_strPassword, u"new pass");
    EXPECT_EQ(U8(again.m_ftp.m_strDataFilePath), "/new/data");
    EXPECT_EQ(U8(again.m_ftp.m_strDiffFilePath), "/new/diff");
    EXPECT_EQ(U8(again.m_ftp.m_strDefaultLocalPath), "local");  // only the five keys are written
    EXPECT_TRUE(messages.m_messages.empty());

    // The seller ID has a write call of its own; the value with Japanese characters also checks
    // that such text survives writing and reading.
    source.m_affiliate.m_strSellerId = u"販売店-9";
    ASSERT_TRUE(source.WriteSellerId());
    ASSERT_TRUE(again.LoadDefinition(path, u"ZELK"));
    EXPECT_EQ(U8(again.m_affiliate.m_strSellerId), "販売店-9");
}

TEST(DataSourceFtp, PasswordThatCannotBeProtectedWritesNothing) {
    TempFolder dir;
    const std::u16string path = dir / u"zelk.ini";
    std::u16string stored;
    ASSERT_TRUE(EncryptPassword(stored, u"old", u"zelk"));
    auto def = GoodDefinition();
    Change(def, "FTP", "パスワード", U8(stored));
    WriteBytes(path, Text(def));
    QDataSource source;
    ASSERT_TRUE(source.LoadDefinition(path, u"ZELK"));
    ASSERT_EQ(source.m_ftp.m_strPassword, u"old");
    // The whole file is kept for comparison, so a write of only some keys would be noticed too.
    const std::string before = ReadBytes(path);

    struct Case {
        const char* what;
        std::u16string user;
        std::u16string password;
    };
    // Two ways in which protection fails: without a user ID there is no key, and one unit above
    // kMaxProtectedPasswordUnits is too long. The failure has to be found before the first key is
    // written, or the new host and user would stand beside the old password.
    const Case cases[] = {
        {"password without user", u"", u"secret"},
        {"password too long to store", u"zelk", std::u16string(kMaxProtectedPasswordUnits + 1, u'p')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.m_ftp.m_strHost = u"changed.example";
        source.m_ftp.m_strUser = c.user;
        source.m_ftp.m_strPassword = c.password;
        EXPECT_FALSE(source.WriteFtpSettings());
        EXPECT_EQ(ReadBytes(path), before);  // host, user and old password stay together
    }

    // A definition file that is gone is not created again.
    QDataSource lost;
    lost.m_strDefinitionFile = dir / u"gone.ini";
    lost.m_ftp.m_strUser = u"u";
    // User and password are usable here, so the refusal below is due to the absent file and not to
    // the password.
    lost.m_ftp.m_strPassword = u"p";
    EXPECT_FALSE(lost.WriteFtpSettings());
    EXPECT_FALSE(lost.WriteSellerId());
    EXPECT_FALSE(std::filesystem::exists(ToFsPath(dir / u"gone.ini")));
}

TEST(DataSourceFtp, MessagesNeverCarryThePassword) {
    TempFolder dir;
    const std::u16string path = dir / u"d.ini";
    std::u16string stored;
    ASSERT_TRUE(EncryptPassword(stored, u"hunter2", u"zelk"));
    auto def = GoodDefinition();
    Change(def, "FTP", "パスワード", U8(stored));
    // Two faults are put into one definition, in the in-memory section and in the affiliate
    // section, beside a password that can be decrypted.
    Change(def, "オンメモリ", "フィールド0", "商品ID:INT:検索");
    Change(def, "アフィリエイト", "アフィリエイトリンク形式数", "99999999");
    WriteBytes(path, Text(def));
    MessageRecorder messages;
    QDataSource source;
    EXPECT_FALSE(source.LoadDefinition(path, u""));
    // One file shows one message: the in-memory entry is reported, the link
    // count, a second fault, is not. The message holds neither the password
    // nor its stored form.
    ASSERT_EQ(messages.m_messages.size(), 1u);
    EXPECT_NE(U8(messages.m_messages[0]).find("[オンメモリ] フィールド0"), std::string::npos);
    for (const auto& m : messages.m_messages) {
        EXPECT_EQ(m.find(stored), std::u16string::npos);
        EXPECT_EQ(m.find(u"hunter2"), std::u16string::npos);
    }
    // The FTP part is read even though the definition was refused, so the password was already in
    // memory in plain form and its absence from the message means something.
    EXPECT_EQ(source.m_ftp.m_strPassword, u"hunter2");
}

}  // namespace
