#include <vector>

#include <gtest/gtest.h>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Crypto/Digest.hpp"
#include "Platform/Crypto/Hmac.hpp"
#include "Platform/Crypto/Random.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

TEST(Digest, KnownVectors) {
    EXPECT_EQ(hexString(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hexString(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hexString(md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Digest, FileDigestEqualsTheDigestOfItsBytes) {
    test::TempDir folder;
    std::string bytes(200'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7);
    }
    test::writeFile(folder / "data", bytes);
    EXPECT_EQ(Digest::ofFile(Digest::Algorithm::sha1, folder / "data"), sha1(bytes));
    EXPECT_THROW((void)Digest::ofFile(Digest::Algorithm::sha1, folder / "missing"), std::system_error);
}

TEST(Hmac, RFC2202Vectors) {
    EXPECT_EQ(hexString(hmacSha1(std::string(20, '\x0b'), "Hi There")), "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(hexString(hmacSha1("Jefe", "what do ya want for nothing?")),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    EXPECT_EQ(hmacSha1("", "").size(), 20u);
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
    for (const std::string& bytes : std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
    }
    EXPECT_EQ(base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64Encode("fo"), "Zm8=");
    EXPECT_EQ(base64Decode("Zm8="), "fo");
    EXPECT_FALSE(base64Decode("Zm8"));
    EXPECT_FALSE(base64Decode("Zm=8"));
    EXPECT_FALSE(base64Decode("Zm 8"));
}

TEST(Random, NoncesAreHexAndDiffer) {
    const std::string first = randomNonce();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, randomNonce());
}

}  // namespace
}  // namespace plimo
