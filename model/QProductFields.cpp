/*
 * Keeps the product fields in one constant array and answers from it, either by a linear search
 * for a name or as a view of the whole, so results point into static storage and callers own
 * nothing.
 */
#include "model/QProductFields.h"

#include <array>

namespace zelk {

namespace {

// The size must change together with the rows: an extra row does not compile, but a missing one
// leaves a zero-filled entry with a blank name at the end.
constexpr std::array<QProductField, 37> kProductFields = {{
    {u"データID", QVT_I4, QDB_LONG},
    {u"作成日時", QVT_DATE, QDB_TIME},
    {u"更新日時", QVT_DATE, QDB_TIME},
    {u"商品ID", QVT_I4, QDB_LONG},
    {u"ショップID", QVT_I4, QDB_LONG},
    {u"ショップ名", QVT_BSTR, QDB_TEXT},
    {u"商品名", QVT_BSTR, QDB_TEXT},
    {u"メーカー名", QVT_BSTR, QDB_TEXT},
    {u"キャッチコピー", QVT_BSTR, QDB_MEMO},
    {u"商品詳細", QVT_BSTR, QDB_MEMO},
    {u"商品コメント", QVT_BSTR, QDB_MEMO},
    {u"価格", QVT_I4, QDB_LONG},
    {u"税込みフラグ", QVT_I4, QDB_LONG},
    {u"配送間隔", QVT_BSTR, QDB_TEXT},
    {u"在庫フラグ", QVT_I4, QDB_LONG},
    {u"リンクＵＲＬ", QVT_BSTR, QDB_TEXT},
    {u"商品写真サムネイルＵＲＬ１", QVT_BSTR, QDB_TEXT},
    {u"商品写真サムネイルＵＲＬ２", QVT_BSTR, QDB_TEXT},
    {u"商品写真サムネイルＵＲＬ３", QVT_BSTR, QDB_TEXT},
    {u"商品写真ＵＲＬ１", QVT_BSTR, QDB_TEXT},
    {u"商品写真ＵＲＬ２", QVT_BSTR, QDB_TEXT},
    {u"商品写真ＵＲＬ３", QVT_BSTR, QDB_TEXT},
    {u"商品ジャンル", QVT_BSTR, QDB_MEMO},
    {u"更新フラグ", QVT_I4, QDB_LONG},
    {u"公開フラグ", QVT_I4, QDB_LONG},
    {u"ユーザー商品紹介１", QVT_BSTR, QDB_MEMO},
    {u"ユーザー商品紹介２", QVT_BSTR, QDB_MEMO},
    {u"ユーザー商品紹介３", QVT_BSTR, QDB_MEMO},
    {u"ユーザー商品紹介４", QVT_BSTR, QDB_MEMO},
    {u"ユーザー商品紹介５", QVT_BSTR, QDB_MEMO},
    {u"ユーザー商品紹介６", QVT_BSTR, QDB_MEMO},
    {u"ユーザー商品キーワード１", QVT_BSTR, QDB_TEXT},
    {u"ユーザー商品キーワード２", QVT_BSTR, QDB_TEXT},
    {u"ユーザー商品キーワード３", QVT_BSTR, QDB_TEXT},
    {u"ユーザー商品タグ１", QVT_BSTR, QDB_TEXT},
    {u"ユーザー商品タグ２", QVT_BSTR, QDB_TEXT},
    {u"ユーザー商品タグ３", QVT_BSTR, QDB_TEXT},
}};

}  // namespace

const QProductField* FindProductField(std::u16string_view name) {
    // The loop variable must stay a reference, since its address is returned; a copy would dangle.
    // Names use full-width digits, so 商品タグ-style text ending in ASCII "1" finds nothing.
    for (const QProductField& field : kProductFields) {
        if (field.m_strName == name) return &field;
    }
    return nullptr;
}

std::span<const QProductField> GetProductFields() { return kProductFields; }

}  // namespace zelk
