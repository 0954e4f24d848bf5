#pragma once
// The seller ID of the Zelmart data source ("ZELK"): the first value of its
// affiliate settings, which generated pages put into their links. It is
// kept in memory and in the data source's definition file, key "販売店ID"
// of section "アフィリエイト".

#include <string_view>

namespace zelk {

class QDataSourceList;

inline constexpr char16_t kSellerIdSourcePrefix[] = u"ZELK";

// The message when a seller ID is refused.
inline constexpr char16_t kSellerIdRefused[] =
    u"販売店 ID に改行や制御文字は使えません。\r\n入力し直してください。";

// True when the text can be a seller ID: no line break and no other control
// character (U+0000 to U+001F, U+007F to U+009F, U+2028, U+2029), which would
// end the key's line in the definition file and start keys of its own.
// Anything else is kept as typed, blanks and an empty text included.
bool IsAcceptableSellerId(std::u16string_view text);

enum class QSellerIdResult {
    Stored,        // in memory, and in the definition file when it exists
    Refused,       // IsAcceptableSellerId said no; nothing changed
    NoDataSource,  // the list holds no "ZELK"; nothing changed
};

// Stores the seller ID in the "ZELK" data source of the list and writes it
// into that data source's definition file; a missing file is not created.
QSellerIdResult StoreSellerId(QDataSourceList& sources, std::u16string_view sellerId);

}  // namespace zelk
