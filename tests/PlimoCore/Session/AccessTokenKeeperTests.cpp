// The keeper that saves sign-ins off the caller's thread: a save that waits for the
// keyring's prompt is given up when the user signs out, and nothing it held writes
// after the credentials are deleted.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Keychain/KeychainCancel.hpp"
#include "Platform/Keychain/MemoryKeychain.hpp"
#include "PlimoCore/Session/AccessTokenKeeper.hpp"
#include "PlimoCore/Session/Credentials.hpp"
#include "tests/PlimoCore/Session/SessionCoreFixture.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;

// A keychain whose sets wait, as behind a prompt nobody answers, until they are
// cancelled; `asked` counts the sets begun.
class UnansweredKeychain : public MemoryKeychain {
public:
    using MemoryKeychain::setSecret;
    KeychainResult<bool> setSecret(const std::string& service, const std::string& secret,
                                   KeychainCancel* cancel) override {
        if (!holding_) {
            return MemoryKeychain::setSecret(service, secret, cancel);
        }
        ++asked;
        // Shared with the cancel's action, which may still run as this call returns.
        struct Wait {
            std::mutex mutex;
            std::condition_variable cancelled;
            bool done = false;
        };
        const auto wait = std::make_shared<Wait>();
        ObservationToken following;
        if (cancel != nullptr) {
            following = cancel->onCancel([wait] {
                {
                    const std::lock_guard lock(wait->mutex);
                    wait->done = true;
                }
                wait->cancelled.notify_all();
            });
        }
        std::unique_lock lock(wait->mutex);
        wait->cancelled.wait(lock, [&] { return wait->done; });
        return {std::nullopt, KeychainError{0, "Cancelled", KeychainError::Kind::cancelled}};
    }
    void stopHolding() { holding_ = false; }

    std::atomic<int> asked{0};

private:
    std::atomic<bool> holding_{true};
};

// Waits for `condition` while the main queue runs, where the keeper reports.
bool waitDraining(const std::function<bool()>& condition) {
    return drainMainQueueUntil(condition, std::chrono::seconds(60));
}

class AccessTokenKeeperConcurrency : public SessionCoreFixture {};

TEST_F(AccessTokenKeeperConcurrency, ASaveWaitingForTheKeyringIsGivenUpAtSignOutAndWritesNothingAfter) {
    const auto keyring = std::make_shared<UnansweredKeychain>();
    Keychain::setShared(keyring);
    std::vector<AccessTokenSave> ended;
    BackgroundAccessTokenKeeper keeper([&](const AccessToken&, AccessTokenSave outcome) { ended.push_back(outcome); });

    keeper.keep({"waiting", "s1"});
    keeper.keep({"queued", "s2"});
    ASSERT_TRUE(waitDraining([&] { return keyring->asked.load() == 1; })) << "the first save waits for its prompt";
    EXPECT_TRUE(keeper.isKeeping());

    // Signing out: the waiting save is cancelled, the queued one never starts.
    keeper.abandon();
    deleteCredentials();
    keyring->stopHolding();
    ASSERT_TRUE(waitDraining([&] { return !keeper.isKeeping(); }));
    EXPECT_EQ(keyring->asked.load(), 1);
    EXPECT_TRUE(keyring->allSecrets().empty());
    drainMainQueue();
    EXPECT_TRUE(ended.empty()) << "nothing is told of an abandoned save";

    // The next sign-in's save goes through and is told.
    keeper.keep({"next", "s3"});
    ASSERT_TRUE(waitDraining([&] { return !ended.empty(); }));
    EXPECT_EQ(ended, std::vector<AccessTokenSave>{AccessTokenSave::saved});
    EXPECT_EQ(loadAccessToken(), (AccessToken{"next", "s3"}));
}

// Saves handed over while others sign out at once: once a sign-out has deleted the
// credentials, nothing handed over before it is in the keychain.
TEST_F(AccessTokenKeeperConcurrency, NoSaveHandedOverBeforeASignOutOutlivesIt) {
    auto keeper = std::make_shared<BackgroundAccessTokenKeeper>([](const AccessToken&, AccessTokenSave) {});
    for (int round = 0; round < 100; ++round) {
        std::thread signingIn([&] {
            for (int i = 0; i < 5; ++i) {
                keeper->keep({"t" + std::to_string(round) + "-" + std::to_string(i), "s"});
            }
        });
        signingIn.join();
        keeper->abandon();
        deleteCredentials();
        ASSERT_TRUE(keychain->allSecrets().empty()) << "round " << round;
    }
    ASSERT_TRUE(waitDraining([&] { return !keeper->isKeeping(); }));
    keeper.reset();
    drainMainQueue();
}

}  // namespace
}  // namespace plimo::test
