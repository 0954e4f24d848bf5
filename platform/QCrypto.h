#pragma once
// SHA-1 and RC4 for the protected FTP password, and the key derivation that
// makes our RC4 keys equal to those of the Windows program: a 128-bit RC4 key
// derived from a SHA-1 hash is the first 16 bytes of the digest, unsalted.
//
// Neither algorithm is fit to protect anything new; they are here only
// because stored passwords must decrypt on both systems. Every object wipes
// its state when it is destroyed, so no key stream or digest outlives its use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <nettle/arcfour.h>
#include <nettle/sha1.h>

namespace zelk {

inline constexpr std::size_t kSha1DigestBytes = SHA1_DIGEST_SIZE;  // 20
inline constexpr std::size_t kRc4Key128Bytes = 16;

using Sha1Digest = std::array<std::uint8_t, kSha1DigestBytes>;
using Rc4Key128 = std::array<std::uint8_t, kRc4Key128Bytes>;

// Overwrites memory in a way the compiler may not drop as a dead store.
void WipeBytes(void* data, std::size_t size);

// Incremental SHA-1. Final() gives the digest and starts a new hash.
class QSha1 {
public:
    QSha1();
    ~QSha1();
    QSha1(const QSha1&) = delete;
    QSha1& operator=(const QSha1&) = delete;

    void Update(std::span<const std::uint8_t> data);
    Sha1Digest Final();

private:
    sha1_ctx m_ctx;
};

// SHA-1 of one block of bytes.
Sha1Digest ComputeSha1(std::span<const std::uint8_t> data);

// RC4 stream cipher; Crypt() encrypts or decrypts in place and continues the
// key stream across calls.
class QRc4 {
public:
    // An empty key, or one longer than 256 bytes, leaves the cipher unusable:
    // IsValid() is false and Crypt() refuses.
    explicit QRc4(std::span<const std::uint8_t> key);
    ~QRc4();
    QRc4(const QRc4&) = delete;
    QRc4& operator=(const QRc4&) = delete;

    bool IsValid() const { return m_bValid; }
    bool Crypt(std::span<std::uint8_t> data);

private:
    arcfour_ctx m_ctx;
    bool m_bValid = false;
};

// The 128-bit RC4 key that the Windows key derivation gives for a SHA-1
// hash of the key material: the digest's first 16 bytes, no salt.
Rc4Key128 DeriveRc4Key128FromSha1(std::span<const std::uint8_t> keyMaterial);

}  // namespace zelk
