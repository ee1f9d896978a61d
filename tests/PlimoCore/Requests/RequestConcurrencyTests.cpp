/*
 * Sends signed requests from four threads at once and counts the answers that come back right.
 * Each thread waits for one result before it starts its next request, so at most four are in
 * flight. The threads share the session pointers and an atomic counter, which is compared only
 * after the threads have been joined.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Requests/ServerClock.hpp"
#include "tests/support/CloudFixture.hpp"

namespace plimo {
namespace {

using test::CloudFixture;

TEST(RequestConcurrency, SignedRequestsFromManyThreads) {
    CloudFixture fixture;
    const std::shared_ptr<Session> session = fixture.login("many@example.com");
    ASSERT_TRUE(session);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                const Result<nlohmann::json> me = CloudFixture::wait([&](Request::Completion done) {
                    Request::executeSecureRequest(session, HTTPMethod::GET, "/v4/me", std::nullopt, std::nullopt,
                                                  std::move(done));
                });
                succeeded += me.ok() ? 1 : 0;
                (void)ServerClock::now();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 4 threads times 5 requests: the sum reaches 20 only if no request failed.
    EXPECT_EQ(succeeded, 20);
}

// Signing keeps the signer of the latest credentials; two users signing at once
// swap it back and forth, and every request must still verify as its own user's.
TEST(RequestConcurrency, TwoUsersSigningAtOnce) {
    CloudFixture fixture;
    const std::shared_ptr<Session> ann = fixture.login("ann@example.com");
    const std::shared_ptr<Session> bob = fixture.login("bob@example.com");
    ASSERT_TRUE(ann && bob);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while the thread runs; the rest is
        // captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            const std::shared_ptr<Session>& session = t % 2 == 0 ? ann : bob;
            for (int i = 0; i < 5; ++i) {
                const Result<nlohmann::json> me = CloudFixture::wait([&](Request::Completion done) {
                    Request::executeSecureRequest(session, HTTPMethod::GET, "/v4/me", std::nullopt, std::nullopt,
                                                  std::move(done));
                });
                const std::string expected = t % 2 == 0 ? "ann@example.com" : "bob@example.com";
                // ok() comes first because a failed result has no value to read. Comparing the
                // email also catches a request that succeeded under the other user's signature.
                succeeded += me.ok() && (*me.value())["user"]["email"] == expected ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(succeeded, 20);
}

}  // namespace
}  // namespace plimo
