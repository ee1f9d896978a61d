/*
 * Drives the saving, loading and deleting of the access token against an in-memory keychain, and
 * judges them by the stored items, the loaded token and the log lines. Failures are injected per
 * keychain operation, with or without an error, so that each path through the credential functions
 * can be reached. The last test also uses the real Secret Service where the environment offers it,
 * then searches the written files for the tokens.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Platform/Defaults/UserDefaults.hpp"
#include "Platform/Keychain/SecretServiceKeychain.hpp"

#include "PlimoCore/Logging/FileDestination.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "PlimoCore/Session/InfoFile.hpp"

#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"

namespace plimo::test {
namespace {

namespace fs = std::filesystem;
using Op = MemoryKeychain::Operation;

using CredentialsTest = SessionCoreFixture;

TEST_F(CredentialsTest, TheItemIsNamedByAppAndServiceAndHoldsTheTokenAsJSON) {
    EXPECT_EQ(keychainServiceName(), "Plimo Authentication (local)");
    saveAccessToken({"tok-1", "sec-1"});
    saveAccessToken({"tok-2", "sec-2"});

    // items() lists the identifiers under a service name; the secret itself is then read with one
    // of them.
    const auto items = keychain->items("Plimo Authentication (local)");
    ASSERT_EQ(items.value->size(), 1u) << "saving replaces the item";
    // Compared as parsed JSON, so the order of the keys and the spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(*keychain->secret(keychainServiceName(), items.value->front()).value),
              (nlohmann::json{{"token", "tok-2"}, {"secret", "sec-2"}}));
    EXPECT_EQ(loadAccessToken(), (AccessToken{"tok-2", "sec-2"}));
    EXPECT_TRUE(logged("Saved access token"));
}

TEST_F(CredentialsTest, TwoItemsLoadTheFirstListedAndDeletionRemovesBoth) {
    (void)keychain->addItem(keychainServiceName(), R"({"token":"first","secret":"s1"})");
    (void)keychain->addItem(keychainServiceName(), R"({"token":"second","secret":"s2"})");
    (void)keychain->addItem("Plimo Authentication (production)", R"({"token":"kept","secret":"s3"})");

    EXPECT_EQ(loadAccessToken(), (AccessToken{"first", "s1"}));
    // Deletion goes by service name: both local items go, and the production item is the one left
    // in the count of 1.
    deleteCredentials();
    EXPECT_TRUE(keychain->items(keychainServiceName()).value->empty());
    EXPECT_EQ(keychain->allSecrets().size(), 1u) << "another service's item stays";
    EXPECT_EQ(loadAccessToken(), std::nullopt);
    EXPECT_TRUE(logged("No accounts found in keychain"));
}

TEST_F(CredentialsTest, ItemsThatHoldNoTokenLoadNone) {
    // In turn: no JSON, an array in place of an object, an object without its secret, and one that
    // has both texts but also a number under a further key. That last one shows that having both
    // keys is not enough.
    for (const char* stored :
         {"not json", R"(["token","secret"])", R"({"token":"t"})", R"({"token":"t","secret":"s","expires":5})"}) {
        SCOPED_TRACE(stored);
        // Clears the item of the round before. Loading takes the first item listed, so a leftover
        // would be tested again in place of the new one.
        deleteCredentials();
        (void)keychain->addItem(keychainServiceName(), stored);
        EXPECT_EQ(loadAccessToken(), std::nullopt);
    }
}

// The explanation is logged once per process, so the test runs in a process of its own.
TEST_F(CredentialsTest, KeychainFailuresAreLoggedNeverThrowAndAreExplainedOncePerProcess) {
    // A good token is stored first, so that the empty loads below come from the injected failures
    // and not from an empty keychain.
    saveAccessToken({"tok", "sec"});

    keychain->fail(Op::secret, std::nullopt);
    EXPECT_EQ(loadAccessToken(), std::nullopt);
    EXPECT_FALSE(logged("Error loading access token")) << "a read failure without an error is silent";

    keychain->fail(Op::secret, KeychainError{-25293, "denied"});
    EXPECT_EQ(loadAccessToken(), std::nullopt);
    EXPECT_TRUE(logged("Error loading access token [-25293] denied"));

    // When the items cannot be listed, deletion has nothing to go through: it logs the code and
    // leaves the token where it is.
    keychain->fail(Op::items, KeychainError{-25308, "no interaction"});
    deleteCredentials();
    EXPECT_TRUE(logged("Error loading keychain accounts: -25308"));
    // Listing has to work again, or the next deletion would stop there and not reach the failing
    // removal.
    keychain->heal(Op::items);

    keychain->fail(Op::remove, std::nullopt);
    deleteCredentials();
    EXPECT_TRUE(logged("Error deleting credentials"));
    // The token saved at the start has outlived both failed deletions.
    EXPECT_EQ(keychain->allSecrets().size(), 1u);

    keychain->fail(Op::setSecret, KeychainError{2, "The name org.freedesktop.secrets was not provided"});
    // Saved twice with the same failure, so that the count below can tell one explanation per
    // process from one per failure.
    saveAccessToken({"tok-new", "sec-new"});
    saveAccessToken({"tok-new", "sec-new"});
    EXPECT_TRUE(logged("Error saving access token : The name org.freedesktop.secrets was not provided"));
    const auto messages = recorder->messages();
    EXPECT_EQ(
        std::count_if(messages.begin(), messages.end(),
                      [](const std::string& m) { return m.find("lasts for this run only") != std::string::npos; }),
        1)
        << "one line says why the sign-in is not kept";
}

// Every byte of every regular file below `root`.
std::string allBytesUnder(const fs::path& root) {
    // A missing root gives an empty text, because the error ends the loop before its first step;
    // an error during the walk ends it with the bytes read so far.
    std::string bytes;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(root, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        if (entry->is_regular_file()) {
            std::ifstream file(entry->path(), std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return bytes;
}

// Saving a token, with the real Secret Service or with a keychain that refuses it,
// writes neither the token nor the secret to the content directory, the settings
// folder or the log file.
TEST_F(CredentialsTest, NoCredentialReachesTheDisk) {
    // Added before the first save, so that the log lines of the saves land in a file under
    // content(), where the search looks.
    Logger::addDestination(std::make_shared<FileDestination>(content() / "log"));
    const bool realService = std::getenv("PLIMO_SECRET_SERVICE") != nullptr;
    if (realService) {
        Keychain::setShared(std::make_shared<SecretServiceKeychain>());
        saveAccessToken({"TOKEN-real-7f3a", "SECRET-real-91c2"});
        EXPECT_EQ(loadAccessToken(), (AccessToken{"TOKEN-real-7f3a", "SECRET-real-91c2"}));
        deleteCredentials();
    } else if (std::getenv("CI") != nullptr) {
        // Under CI a missing service fails the test; elsewhere that half is skipped and the
        // refused save is still checked.
        ADD_FAILURE() << "no Secret Service: run the tests under scripts/with-services";
    }
    // Back to the fixture's keychain, now refusing: a save that fails must not fall back to a
    // file.
    Keychain::setShared(keychain);
    keychain->fail(Op::setSecret, KeychainError{1, "refused"});
    saveAccessToken({"TOKEN-refused-5b7e", "SECRET-refused-0d4f"});
    InfoFile::setCurrentUser("42", {{"app_version", kBuildNumber}});
    ASSERT_TRUE(InfoFile::save());
    // Log lines may still be waiting to be written; the search has to come after them.
    ASSERT_TRUE(Logger::flush(10));

    const std::string disk = allBytesUnder(content()) + allBytesUnder(userConfigDirectory());
    // Guards the search itself: with nothing read, the checks below would pass without having
    // looked at a file.
    EXPECT_FALSE(disk.empty());
    for (const char* secret : {"TOKEN-real-7f3a", "SECRET-real-91c2", "TOKEN-refused-5b7e", "SECRET-refused-0d4f"}) {
        EXPECT_EQ(disk.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace plimo::test
