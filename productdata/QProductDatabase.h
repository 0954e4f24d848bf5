#pragma once
// The blank databases the program ships, made from its own schema: the
// product database (table "商品" with every field of the product field
// table, and "データファイル" with the names of the data files it was built
// from) and the user product database (table "商品紹介" with the user's own
// texts per product).

#include <string>
#include <string_view>

namespace zelk {

inline constexpr char16_t kProductTable[] = u"商品";
inline constexpr char16_t kDataFileTable[] = u"データファイル";
inline constexpr char16_t kDataFileField[] = u"データファイル名";
inline constexpr char16_t kUserTable[] = u"商品紹介";

// Each makes a new file at the path (which must not exist); false with a
// Japanese text when it cannot, and then no file is left behind.
bool CreateBlankProductDatabase(std::u16string_view path, std::u16string& error);
bool CreateBlankUserDatabase(std::u16string_view path, std::u16string& error);

class QDataSourceList;

// Makes, in the folder (the root's "other\data_source", where the product
// data update and the user data import copy them from), each data source's
// blank product and user database that is missing, named as its definition
// says ("商品データファイル名", "ユーザー商品紹介データファイル名"). A name
// that is not a plain file name is skipped. The number of files made; false
// in ok when one could not be made (error says which).
int CreateMissingBlankDatabases(std::u16string_view folder, const QDataSourceList& sources, bool& ok,
                                std::u16string& error);

}  // namespace zelk
