/*
 * Puts nettle's SHA-1 and RC4 contexts behind small classes whose destructors overwrite the
 * context through WipeBytes. Key derivation runs the material through a temporary QSha1 and keeps
 * the front of the digest. That key can then be handed to a QRc4, whose position in the key stream
 * moves on with each Crypt call.
 */
#include "platform/QCrypto.h"

#include <cstring>

namespace zelk {

void WipeBytes(void* data, std::size_t size) {
    if (data == nullptr || size == 0) return;
    // A volatile pointer makes every store observable, so it survives
    // optimisation even when the memory is about to be freed.
    volatile std::uint8_t* p = static_cast<volatile std::uint8_t*>(data);
    while (size-- > 0) *p++ = 0;
}

QSha1::QSha1() { sha1_init(&m_ctx); }

QSha1::~QSha1() { WipeBytes(&m_ctx, sizeof m_ctx); }

void QSha1::Update(std::span<const std::uint8_t> data) {
    if (!data.empty()) sha1_update(&m_ctx, data.size(), data.data());
}

Sha1Digest QSha1::Final() {
    Sha1Digest digest{};
    sha1_digest(&m_ctx, digest.size(), digest.data());  // also resets the context
    return digest;
}

Sha1Digest ComputeSha1(std::span<const std::uint8_t> data) {
    QSha1 hash;
    hash.Update(data);
    return hash.Final();
}

QRc4::QRc4(std::span<const std::uint8_t> key) {
    std::memset(&m_ctx, 0, sizeof m_ctx);
    // Leaving here keeps m_bValid false, so Crypt never runs on the merely zeroed context.
    if (key.size() < ARCFOUR_MIN_KEY_SIZE || key.size() > ARCFOUR_MAX_KEY_SIZE) return;
    arcfour_set_key(&m_ctx, key.size(), key.data());
    m_bValid = true;
}

QRc4::~QRc4() { WipeBytes(&m_ctx, sizeof m_ctx); }

bool QRc4::Crypt(std::span<std::uint8_t> data) {
    if (!m_bValid) return false;
    if (!data.empty()) arcfour_crypt(&m_ctx, data.size(), data.data(), data.data());
    return true;
}

Rc4Key128 DeriveRc4Key128FromSha1(std::span<const std::uint8_t> keyMaterial) {
    Sha1Digest digest = ComputeSha1(keyMaterial);
    Rc4Key128 key{};
    // Copies 16 of the 20 digest bytes; the last four are dropped and wiped with the rest.
    std::memcpy(key.data(), digest.data(), key.size());
    WipeBytes(digest.data(), digest.size());
    return key;
}

}  // namespace zelk
