/*
 * Runs one set of expectations for storing, listing, reading and removing secrets against two
 * keychains, one in memory and one backed by the Secret Service, through their common interface.
 * The fixture picks the backend from the test parameter, and its clean-up empties the two service
 * names the cases use, since what the Secret Service holds can outlast a test. A separate test
 * covers what the in-memory one adds: making chosen operations fail on demand and then work again.
 */
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/Keychain/MemoryKeychain.hpp"
#include "Platform/Keychain/SecretServiceKeychain.hpp"

namespace plimo {
namespace {

// The four operations behave alike on the in-memory double and on the Secret
// Service. The Secret Service runs under scripts/with-services; elsewhere its case
// is skipped, except in CI, where a missing service is a failure.
enum class Backend { memory, secretService };

// Each case runs once per Backend value. keychain stays null when SetUp() skips or fails, and the
// case body is then not run, so cases use the pointer unchecked.
class KeychainContract : public testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::memory) {
            keychain = std::make_shared<MemoryKeychain>();
            return;
        }
        if (std::getenv("PLIMO_SECRET_SERVICE") == nullptr) {
            // This check has to come before the skip, or a missing service in CI would pass
            // unnoticed as a skipped test.
            if (std::getenv("CI") != nullptr) {
                FAIL() << "no Secret Service: run the tests under scripts/with-services";
            }
            GTEST_SKIP() << "no Secret Service (run under scripts/with-services)";
        }
        keychain = std::make_shared<SecretServiceKeychain>();
    }
    // GoogleTest calls this even after a skipped or failed SetUp(), hence the null check. A
    // listing that failed counts as empty, so the clean-up itself reports no failure.
    void TearDown() override {
        if (!keychain) {
            return;
        }
        for (const std::string& name : {service, other}) {
            for (const std::string& item : keychain->items(name).value.value_or(std::vector<std::string>{})) {
                (void)keychain->remove(name, item);
            }
        }
    }

    std::shared_ptr<Keychain> keychain;
    // Named per process: ctest runs the cases in parallel processes against one
    // Secret Service, and one case's clean-up must not take another's items.
    const std::string service = "Plimo Authentication (keychain-test-" + std::to_string(::getpid()) + ")";
    const std::string other = "Plimo Authentication (other-test-" + std::to_string(::getpid()) + ")";
};

TEST_P(KeychainContract, SetReplacesTheServicesItemAndReadsBack) {
    ASSERT_TRUE(keychain->items(service).ok());
    EXPECT_TRUE(keychain->items(service).value->empty());

    ASSERT_TRUE(keychain->setSecret(service, R"({"token":"t1","secret":"s1"})").ok());
    ASSERT_TRUE(keychain->setSecret(service, R"({"token":"t2","secret":"s2"})").ok());
    ASSERT_TRUE(keychain->setSecret(other, "another service's secret").ok());

    const auto items = keychain->items(service);
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items.value->size(), 1u) << "a second set replaces the item";
    // Reading back the second value shows that the item kept is the newer one, not merely that one
    // was left.
    EXPECT_EQ(keychain->secret(service, items.value->front()).value, R"({"token":"t2","secret":"s2"})");
    EXPECT_EQ(keychain->items(other).value->size(), 1u);
}

TEST_P(KeychainContract, AnItemIsReadAndDeletedOnlyThroughItsOwnService) {
    const auto stored = keychain->setSecret(other, "not yours");
    ASSERT_TRUE(stored.ok()) << (stored.error ? stored.error->description : "no error");
    const std::string foreign = keychain->items(other).value->front();

    // foreign is a genuine item identifier, so these two calls can fail just because the service
    // name does not match. The removal below through its owner succeeds, which shows that the
    // refused remove() left the item in place.
    EXPECT_FALSE(keychain->secret(service, foreign).ok());
    EXPECT_FALSE(keychain->remove(service, foreign).ok());
    EXPECT_FALSE(keychain->secret(service, "/not/an/item").ok());
    EXPECT_FALSE(keychain->secret(service, "not a path at all").ok());

    ASSERT_TRUE(keychain->remove(other, foreign).ok());
    EXPECT_TRUE(keychain->items(other).value->empty());
    EXPECT_FALSE(keychain->remove(other, foreign).ok()) << "gone";
}

INSTANTIATE_TEST_SUITE_P(Backends, KeychainContract, testing::Values(Backend::memory, Backend::secretService),
                         [](const testing::TestParamInfo<Backend>& info) {
                             return info.param == Backend::memory ? "Memory" : "SecretService";
                         });

TEST(MemoryKeychain, EachOperationFailsOnDemandWithOrWithoutAnError) {
    MemoryKeychain keychain;
    const std::string item = keychain.addItem("s", "one");
    (void)keychain.addItem("s", "two");
    EXPECT_EQ(*keychain.items("s").value, (std::vector<std::string>{"1", "2"})) << "listed in creation order";

    using Op = MemoryKeychain::Operation;
    // The first round fails with code -128 and the second with no error at all: a result can be
    // not ok() and still have nothing in error.
    for (const auto& error :
         {std::optional<KeychainError>{KeychainError{-128, "denied"}}, std::optional<KeychainError>{}}) {
        SCOPED_TRACE(error ? "with an error" : "without one");
        for (const Op op : {Op::items, Op::secret, Op::setSecret, Op::remove}) {
            keychain.fail(op, error);
        }
        const auto items = keychain.items("s");
        const auto secret = keychain.secret("s", item);
        const auto set = keychain.setSecret("s", "three");
        const auto removed = keychain.remove("s", item);
        for (const auto& failedError : {items.error, secret.error, set.error, removed.error}) {
            EXPECT_EQ(failedError.has_value(), error.has_value());
            if (failedError && error) {
                EXPECT_EQ(failedError->code, error->code);
            }
        }
        EXPECT_FALSE(items.ok() || secret.ok() || set.ok() || removed.ok());
        for (const Op op : {Op::items, Op::secret, Op::setSecret, Op::remove}) {
            // Healing ends the round, so the second starts afresh and the closing checks below
            // reach the stored items again.
            keychain.heal(op);
        }
    }
    EXPECT_EQ(keychain.allSecrets(), (std::vector<std::string>{"one", "two"})) << "failures changed nothing";
    EXPECT_EQ(keychain.secret("s", item).value, "one");
}

}  // namespace
}  // namespace plimo
