/*
 * Fills a new product database with rows whose values depend only on the row number and one random
 * sequence. The schema's field list drives the work: it sets the number of placeholders in the
 * insert, and for each row a chain of name tests gives a field a number, a text or nothing. Those
 * values wait in two arrays parallel to the field list and are then bound by position. The
 * database has to be created before it is opened, and the commit comes only after the last row, so
 * a failure on the way returns false with its message in the caller's string.
 */
#pragma once
// A synthetic Japanese product catalogue in the product schema: n products
// written into a blank product database in one transaction through one
// prepared statement. The texts are built from fixed word lists with a
// fixed-seed generator, so every run writes the same catalogue: product
// names of makers, brands, kinds and sizes, shops, genre paths, catch
// copies, descriptions and picture URLs, with the lengths of real listings.

#include "model/QProductFields.h"
#include "model/util/QTextEncoding.h"
#include "platform/QSqlConnection.h"
#include "productdata/QProductDatabase.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zelk::synthetic {

inline bool WriteCatalogue(std::u16string_view path, int nProducts, std::u16string& error) {
    if (!CreateBlankProductDatabase(path, error)) return false;
    QSqlConnection connection;
    if (!connection.Open(path, QSqlConnection::Mode::ReadWrite, 5000)) {
        error = connection.GetErrorMessage();
        return false;
    }
    static const char16_t* const kMakers[] = {u"北海道ファーム", u"信州高原", u"讃岐本舗", u"ＫＹＯＴＯ工房", u"博多屋",
                                              u"沖縄さんご", u"越後製菓", u"Zelk Labo", u"山田商店", u"みちのく食品"};
    static const char16_t* const kKinds[] = {u"こしひかり", u"うどん", u"緑茶", u"黒豚ハム", u"梅干し", u"ワイン",
                                             u"ハンドクリーム", u"タオルセット", u"土鍋", u"ＬＥＤライト", u"羊羹",
                                             u"ドレッシング"};
    static const char16_t* const kSizes[] = {u"5kg", u"500g×3袋", u"お徳用", u"ギフト箱入り", u"２個セット", u"720ml"};
    static const char16_t* const kShops[] = {u"ぜるくマート本店", u"産直ストア", u"暮らしの雑貨屋", u"ＧＩＦＴ館",
                                             u"お取り寄せ名店街", u"キッチン用品のミナト", u"九州うまかもん市場"};
    static const char16_t* const kGenres[] = {u"食品>米・雑穀>白米", u"食品>麺類>うどん", u"ドリンク>お茶>緑茶",
                                              u"食品>精肉・肉加工品>ハム", u"日用品>タオル>セット", u"キッチン>調理器具>土鍋",
                                              u"スイーツ>和菓子>羊羹", u"ドリンク>ワイン>赤ワイン"};
    static const char16_t* const kPhrases[] = {u"送料無料！", u"産地直送でお届けします。", u"贈り物にも最適です。",
                                               u"毎日の食卓に。", u"数量限定の特別価格。", u"職人が一つひとつ丁寧に仕上げました。",
                                               u"ご家族みんなで楽しめる人気商品です。"};
    // Some draws happen inside the field loop, in field order. Adding a pick, reordering the
    // fields or changing the length of a word list can therefore change the values of later rows
    // too.
    std::mt19937 random(20261219);
    // The list is taken by reference so that it stays an array; as a pointer, sizeof would no
    // longer give its length.
    auto pick = [&random](const auto& list) {
        return list[random() % (sizeof(list) / sizeof(list[0]))];
    };
    // The insert names no columns, so the table must have its columns in the order and number of
    // GetProductFields.
    std::u16string sql = u"INSERT INTO " + QuoteSqlIdentifier(kProductTable) + u" VALUES (";
    const auto fields = GetProductFields();
    for (std::size_t i = 0; i < fields.size(); ++i) sql += i ? u", ?" : u"?";
    sql += u")";
    // Declared after the connection, the statement is destroyed before it on the early returns
    // too.
    QSqlStatement insert;
    if (!connection.Execute(u"BEGIN") || !connection.Prepare(sql, insert)) {
        error = connection.GetErrorMessage();
        return false;
    }
    for (int n = 0; n < nProducts; ++n) {
        const std::u16string id = Utf8ToWide(std::to_string(1000000 + n));
        const std::u16string maker = pick(kMakers);
        const std::u16string name = maker + u" " + pick(kKinds) + u" " + pick(kSizes) + u" 【" + id + u"】";
        std::u16string catchCopy = std::u16string(pick(kPhrases)) + pick(kPhrases);
        std::u16string detail;
        for (int k = 0; k < 8; ++k) detail += pick(kPhrases);
        // Rows 0, 3, 6 and so on get a second genre after a semicolon, which may equal the first.
        const std::u16string genre = std::u16string(pick(kGenres)) + (n % 3 == 0 ? u";" + std::u16string(pick(kGenres)) : u"");
        const std::u16string url = u"https://www.example.com/item/" + id;
        std::vector<std::u16string> texts(fields.size());
        // -1 marks a field without a number, so that 0, as in 更新フラグ, still counts as a value to
        // bind.
        std::vector<std::int64_t> numbers(fields.size(), -1);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            std::u16string_view f = fields[i].m_strName;
            // A field name that no test matches keeps -1 and an empty text. Photo fields put their
            // own last character into the path: 商品写真サムネイルＵＲＬ１ of row 0 ends in 1000000/photo１.jpg,
            // with the full-width digit.
            if (f == u"データID") numbers[i] = n + 1;
            else if (f == u"作成日時" || f == u"更新日時") texts[i] = u"2026-12-01 10:00:00";
            else if (f == u"商品ID") numbers[i] = 1000000 + n;
            else if (f == u"ショップID") numbers[i] = 100 + static_cast<int>(random() % 7);
            else if (f == u"ショップ名") texts[i] = pick(kShops);
            else if (f == u"商品名") texts[i] = name;
            else if (f == u"メーカー名") texts[i] = maker;
            else if (f == u"キャッチコピー") texts[i] = catchCopy;
            else if (f == u"商品詳細") texts[i] = detail;
            else if (f == u"価格") numbers[i] = 500 + static_cast<int>(random() % 20000);
            else if (f == u"税込みフラグ" || f == u"在庫フラグ" || f == u"公開フラグ") numbers[i] = 1;
            else if (f == u"更新フラグ") numbers[i] = 0;
            else if (f == u"配送間隔") texts[i] = u"3日以内に発送";
            else if (f == u"リンクＵＲＬ") texts[i] = url;
            else if (f.starts_with(u"商品写真")) texts[i] = url + u"/photo" + std::u16string(1, f.back()) + u".jpg";
            else if (f == u"商品ジャンル") texts[i] = genre;
            else if (f == u"ユーザー商品紹介１" && n % 10 == 0) texts[i] = u"店長おすすめ！" + catchCopy;
            else if (f == u"ユーザー商品キーワード１" && n % 10 == 0) texts[i] = maker;
        }
        insert.Reset();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // Parameters count from 1, the arrays from 0.
            int k = static_cast<int>(i) + 1;
            if (numbers[i] >= 0) insert.BindInt(k, numbers[i]);
            else if (!texts[i].empty()) insert.BindText(k, texts[i]);
        }
        if (insert.Step() != kSqlDone) {
            connection.NoteEngineError();
            error = connection.GetErrorMessage();
            return false;
        }
    }
    // Finalized first, so that the insert is no longer open on the connection when the transaction
    // ends.
    insert.Finalize();
    if (!connection.Execute(u"COMMIT")) {
        error = connection.GetErrorMessage();
        return false;
    }
    return true;
}

}  // namespace zelk::synthetic
