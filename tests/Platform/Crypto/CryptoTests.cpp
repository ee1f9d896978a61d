/*
 * Checks digests, keyed digests, base64 and random nonces. The hash functions are compared with
 * published vectors, and where two ways lead to the same result, such as hashing a file or its
 * bytes, with each other. Nonces have no expected value, so their tests look at form and at
 * repeats, including repeats across a fork.
 */
#include <set>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Crypto/Base64.hpp"
#include "Platform/Crypto/Digest.hpp"
#include "Platform/Crypto/Hmac.hpp"
#include "Platform/Crypto/Random.hpp"
#include "tests/support/TempDir.hpp"

namespace plimo {
namespace {

// The digests are raw bytes and hexString doubles their length: 20 bytes of SHA-1 give 40 digits,
// 16 bytes of MD5 give 32. Empty input is valid and has a digest of its own.
TEST(Digest, KnownVectors) {
    EXPECT_EQ(hexString(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hexString(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(hexString(md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Digest, FileDigestEqualsTheDigestOfItsBytes) {
    test::TempDir folder;
    std::string bytes(200'000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // As 7 is odd, the pattern runs through all 256 byte values before it repeats, so zero
        // bytes and line ends occur and a reader that treats the file as text would be found out.
        bytes[i] = static_cast<char>(i * 7);
    }
    test::writeFile(folder / "data", bytes);
    EXPECT_EQ(Digest::ofFile(Digest::Algorithm::sha1, folder / "data"), sha1(bytes));
    // A missing file must throw; returning the digest of empty input would look like a real
    // result.
    EXPECT_THROW((void)Digest::ofFile(Digest::Algorithm::sha1, folder / "missing"), std::system_error);
}

TEST(Hmac, RFC2202Vectors) {
    EXPECT_EQ(hexString(hmacSha1(std::string(20, '\x0b'), "Hi There")), "b617318655057264e28bc0b6fb378c8ef146be00");
    EXPECT_EQ(hexString(hmacSha1("Jefe", "what do ya want for nothing?")), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // An empty key is accepted and still gives a digest of full length.
    EXPECT_EQ(hmacSha1("", "").size(), 20u);
}

TEST(Hmac, RFC4231VectorsForSha256) {
    EXPECT_EQ(hexString(hmacSha256(std::string(20, '\x0b'), "Hi There")),
              "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
    EXPECT_EQ(hexString(hmacSha256("Jefe", "what do ya want for nothing?")),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Hmac, APreparedKeyGivesTheDigestsOfTheOneShotForm) {
    struct Case {
        const char* name;
        std::string key;
        std::string message;
    };
    // HMAC pads a key of up to one block, 64 bytes for SHA-1, and hashes a longer one first. Keys
    // of 64 and 65 bytes sit on either side of that switch.
    const Case cases[] = {
        {"RFC 2202 case 1", std::string(20, '\x0b'), "Hi There"},
        {"RFC 2202 case 2", "Jefe", "what do ya want for nothing?"},
        {"RFC 2202 case 3", std::string(20, '\xaa'), std::string(50, '\xdd')},
        {"a key longer than a block is hashed first", std::string(80, '\xaa'),
         "Test Using Larger Than Block-Size Key - Hash Key First"},
        {"empty key and message", "", ""},
        {"a key of exactly one block is used as it is", std::string(64, 'k'), "m"},
        {"a key one byte over a block is hashed", std::string(65, 'k'), "m"},
        {"a message of many blocks", "k&s", std::string(1000, 'm')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HmacSha1Key key(c.key);
        const std::string expected = hmacSha1(c.key, c.message);
        for (int time = 0; time < 2; ++time) {  // the prepared state is not used up
            const HmacSha1Key::Digest digest = key.authenticate(c.message);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(digest.data()), digest.size()), expected);
        }
    }
    // The loop only shows that both forms agree, which they would also do if they shared a
    // mistake. This published value ties the long-key path to the standard.
    EXPECT_EQ(hexString(hmacSha1(std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First")),
              "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(Base64, RoundTripsAndRefusesMalformedText) {
    // The lengths 0 to 6 go through each padding case twice. The last string needs its explicit
    // length because it begins with a zero byte.
    for (const std::string& bytes :
         std::vector<std::string>{"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string("\0\xff\x10", 3)}) {
        SCOPED_TRACE(bytes);
        EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
    }
    EXPECT_EQ(base64Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64Encode("fo"), "Zm8=");
    EXPECT_EQ(base64Decode("Zm8="), "fo");
    // Decoding is strict and returns no value for missing padding, for padding in the middle or
    // for a space.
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

TEST(Random, NoncesStayDistinctOverManyDraws) {
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        const std::string nonce = randomNonce();
        ASSERT_EQ(nonce.size(), 32u);
        // insert reports false for a value already in the set, so the first repeat ends the test.
        ASSERT_TRUE(seen.insert(nonce).second) << "repeated after " << i << " draws";
    }
}

// Nonces are drawn from the generator in batches; a forked child must not hand out
// the ones its parent has drawn and not used yet.
TEST(Random, AForkedChildNeverRepeatsItsParentsNonces) {
    (void)randomNonce();  // the parent now holds drawn, unused nonces
    // The pipe carries the child's nonce back, since the memory of the two processes is separate
    // after the fork.
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit. Returning from here would run the remaining tests a
    // second time in the child, and a plain exit could write out buffered output twice.
    if (child == 0) {
        const std::string nonce = randomNonce();
        const bool written = ::write(channel[1], nonce.data(), nonce.size()) == static_cast<ssize_t>(nonce.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string childNonce(32, '\0');
    // The parent's own write end is closed by now, so if the child dies without writing, this
    // returns 0 instead of waiting for ever. The checks come after waitpid so that the child is
    // collected even when they fail.
    const ssize_t read = ::read(channel[0], childNonce.data(), childNonce.size());
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(read, 32);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Had the child used the inherited batch, its nonce would come up among those the parent hands
    // out next, not necessarily as the first.
    for (int i = 0; i < 64; ++i) {
        EXPECT_NE(randomNonce(), childNonce);
    }
}

}  // namespace
}  // namespace plimo
