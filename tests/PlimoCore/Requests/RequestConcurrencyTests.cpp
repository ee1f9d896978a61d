#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "PlimoCore/Requests/Request.hpp"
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
                (void)Request::serverDate();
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
