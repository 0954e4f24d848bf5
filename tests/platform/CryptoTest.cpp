#include "platform/QCrypto.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace zelk;

namespace {

// Every expected value below was computed outside the program with
// python3's hashlib.sha1 and this RC4 (key scheduling, then the output
// stream XOR-ed into the data):
//   def rc4(key, data):
//       S = list(range(256)); j = 0
//       for i in range(256):
//           j = (j + S[i] + key[i % len(key)]) & 255; S[i], S[j] = S[j], S[i]
//       i = j = 0; out = bytearray()
//       for b in data:
//           i = (i + 1) & 255; j = (j + S[i]) & 255; S[i], S[j] = S[j], S[i]
//           out.append(b ^ S[(S[i] + S[j]) & 255])
//       return bytes(out)

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

std::string Hex(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

TEST(Sha1, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        // hashlib.sha1("zelk".encode("utf-16-le")[:4]): the first four bytes of
        // a user ID's UTF-16LE form, as the password key is made.
        {std::string("z\0e\0", 4), "e95edc2baa7f035bf79bdaad59d1ef88cb8617b9"},
    };
    for (const Case& c : cases) {
        const auto input = Bytes(c.input);
        EXPECT_EQ(Hex(ComputeSha1(input)), c.digest) << c.input;
    }
}

TEST(Sha1, PiecewiseUpdatesEqualOneBlockAndFinalStartsAgain) {
    const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    QSha1 hash;
    for (std::size_t i = 0; i < text.size(); i += 7) {
        const auto piece = Bytes(std::string_view(text).substr(i, 7));
        hash.Update(piece);
    }
    hash.Update({});
    EXPECT_EQ(Hex(hash.Final()), "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    const auto abc = Bytes("abc");
    hash.Update(abc);
    EXPECT_EQ(Hex(hash.Final()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}

TEST(Rc4, KnownCiphertextsAndInverse) {
    struct Case {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "45a01f645fc35b383552544b9bf5"},
    };
    for (const Case& c : cases) {
        auto data = Bytes(c.plain);
        {
            QRc4 rc4(Bytes(c.key));
            ASSERT_TRUE(rc4.IsValid());
            ASSERT_TRUE(rc4.Crypt(data));
        }
        EXPECT_EQ(Hex(data), c.cipher) << c.key;
        QRc4 again(Bytes(c.key));
        ASSERT_TRUE(again.Crypt(data));
        EXPECT_EQ(std::string(data.begin(), data.end()), c.plain);
    }
}

TEST(Rc4, KeyStreamContinuesAcrossCalls) {
    auto data = Bytes("Attack at dawn");
    QRc4 rc4(Bytes("Secret"));
    ASSERT_TRUE(rc4.Crypt(std::span<std::uint8_t>(data).first(5)));
    ASSERT_TRUE(rc4.Crypt(std::span<std::uint8_t>(data).subspan(5)));
    EXPECT_EQ(Hex(data), "45a01f645fc35b383552544b9bf5");
}

TEST(Rc4, UnusableKeysAreRefused) {
    std::vector<std::uint8_t> data = Bytes("data");
    QRc4 empty(std::span<const std::uint8_t>{});
    EXPECT_FALSE(empty.IsValid());
    EXPECT_FALSE(empty.Crypt(data));
    const std::vector<std::uint8_t> tooLong(257, 1);
    QRc4 longKey(tooLong);
    EXPECT_FALSE(longKey.IsValid());
    EXPECT_EQ(std::string(data.begin(), data.end()), "data");
    const std::vector<std::uint8_t> longest(256, 1);
    EXPECT_TRUE(QRc4(longest).IsValid());
}

TEST(Rc4Key, IsTheFirstSixteenBytesOfTheDigest) {
    // hashlib.sha1(b"z\0e\0").digest()[:16]
    const auto material = Bytes(std::string("z\0e\0", 4));
    EXPECT_EQ(Hex(DeriveRc4Key128FromSha1(material)), "e95edc2baa7f035bf79bdaad59d1ef88");
    // An empty key material hashes nothing: the digest of "".
    EXPECT_EQ(Hex(DeriveRc4Key128FromSha1({})), "da39a3ee5e6b4b0d3255bfef95601890");
}

TEST(WipeBytes, ClearsTheBuffer) {
    std::vector<std::uint8_t> secret = Bytes("hunter2");
    WipeBytes(secret.data(), secret.size());
    EXPECT_EQ(secret, std::vector<std::uint8_t>(7, 0));
    WipeBytes(nullptr, 5);  // harmless
}

}  // namespace
