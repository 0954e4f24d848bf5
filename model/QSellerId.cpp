#include "model/QSellerId.h"

#include "model/QDataSource.h"
#include "model/QDataSourceList.h"

#include <algorithm>

namespace zelk {

bool IsAcceptableSellerId(std::u16string_view text) {
    return std::none_of(text.begin(), text.end(), [](char16_t c) {
        return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    });
}

QSellerIdResult StoreSellerId(QDataSourceList& sources, std::u16string_view sellerId) {
    if (!IsAcceptableSellerId(sellerId)) return QSellerIdResult::Refused;
    QDataSource* pSource = sources.Find(kSellerIdSourcePrefix);
    if (!pSource) return QSellerIdResult::NoDataSource;
    pSource->m_affiliate.m_strSellerId.assign(sellerId);
    // A missing or unwritable file keeps the ID for this run only, as the
    // settings dialogs do without a message.
    pSource->WriteSellerId();
    return QSellerIdResult::Stored;
}

}  // namespace zelk
