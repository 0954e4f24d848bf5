/*
 * Turns a password into hex text for an INI file and back, with RC4 under a key derived from the
 * user ID. Encrypting lays the UTF-16 units out as little-endian bytes with a zero unit at the
 * end, runs the cipher over them and writes two hex digits per byte. Decrypting takes the same
 * steps backwards and drops the last unit. RC4 is symmetric, so both directions share one helper.
 */
#include "model/QProtectedPassword.h"

#include "model/QIniFile.h"
#include "platform/QCrypto.h"

#include <vector>

namespace zelk {

namespace {

// Byte buffer that wipes itself, for plaintext and key material.
class SecretBytes {
public:
    explicit SecretBytes(std::size_t size) : m_bytes(size, 0) {}
    ~SecretBytes() { WipeBytes(m_bytes.data(), m_bytes.size()); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    std::uint8_t* data() { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    std::span<std::uint8_t> span() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Runs RC4 over the block with the key that the user ID gives.
bool CryptWithUserKey(std::span<std::uint8_t> block, std::u16string_view key) {
    // The first m bytes of the key's UTF-16LE form, m = its length in units.
    SecretBytes material(key.size());
    // Even positions take a unit's low byte and odd ones its high byte: a key of 3 units gives the
    // low and high byte of the first unit, then the low byte of the second.
    for (std::size_t i = 0; i < material.size(); ++i) {
        const char16_t unit = key[i / 2];
        material.data()[i] = static_cast<std::uint8_t>(i % 2 == 0 ? unit & 0xFF : unit >> 8);
    }
    Rc4Key128 rc4Key = DeriveRc4Key128FromSha1(material.span());
    QRc4 cipher(rc4Key);
    // The cipher has been set up from the key by now, so this copy can be wiped before the block
    // is processed.
    WipeBytes(rc4Key.data(), rc4Key.size());
    return cipher.Crypt(block);
}

}  // namespace

char16_t HexDigitChar(int nibble) {
    if (nibble >= 0 && nibble <= 9) return static_cast<char16_t>(u'0' + nibble);
    if (nibble >= 10 && nibble <= 15) return static_cast<char16_t>(u'A' + nibble - 10);
    return u'-';
}

std::uint8_t HexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return static_cast<std::uint8_t>(c - u'0');
    if (c >= u'A' && c <= u'F') return static_cast<std::uint8_t>(c - u'A' + 10);
    // The code of '-', the mark HexDigitChar gives for a value out of range. Lowercase digits end
    // up here too, as only capitals are recognised.
    return 45;
}

std::u16string BytesToHex(const std::uint8_t* data, int count) {
    std::u16string out;
    if (data == nullptr || count <= 0) return out;
    out.reserve(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        out += HexDigitChar(data[i] >> 4);
        out += HexDigitChar(data[i] & 0x0F);
    }
    return out;
}

bool EncryptPassword(std::u16string& out, std::u16string_view password, std::u16string_view key) {
    if (password.size() > kMaxProtectedPasswordUnits) return false;
    // The units, little-endian, then one zero unit.
    SecretBytes block(2 * password.size() + 2);
    for (std::size_t i = 0; i < password.size(); ++i) {
        block.data()[2 * i] = static_cast<std::uint8_t>(password[i] & 0xFF);
        block.data()[2 * i + 1] = static_cast<std::uint8_t>(password[i] >> 8);
    }
    if (!CryptWithUserKey(block.span(), key)) return false;
    out = BytesToHex(block.data(), static_cast<int>(block.size()));
    return true;
}

bool DecryptPassword(std::u16string& out, std::u16string_view text, std::u16string_view key) {
    if (text.size() % 2 != 0) return false;
    SecretBytes block(text.size() / 2);
    for (std::size_t j = 0; j < block.size(); ++j) {
        // The modulo matters for characters that are not digits: two of them give 45 * 16 + 45 =
        // 765, stored as 253. Such text is decoded, not refused.
        block.data()[j] =
            static_cast<std::uint8_t>((HexDigitValue(text[2 * j]) * 16 + HexDigitValue(text[2 * j + 1])) % 256);
    }
    if (!CryptWithUserKey(block.span(), key)) return false;
    const std::size_t units = block.size() / 2;
    // Every unit but the last, which is the terminator.
    for (std::size_t i = 0; i + 1 < units; ++i) {
        out += static_cast<char16_t>(block.data()[2 * i] | (block.data()[2 * i + 1] << 8));
    }
    return true;
}

bool WriteProtectedPassword(QIniFile& file, std::u16string_view password, std::u16string_view userId) {
    // An empty password is let through without a user ID; a real one needs the ID as its key.
    if (!password.empty() && userId.empty()) return false;
    std::u16string stored;
    if (!EncryptPassword(stored, password, userId)) return false;
    return file.WriteString(kPasswordSection, kPasswordKey, stored);
}

}  // namespace zelk
