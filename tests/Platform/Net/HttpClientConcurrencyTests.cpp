#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "tests/support/cloud/CloudStandIn.hpp"

namespace plimo {
namespace {

using namespace std::chrono_literals;

// Threads sending at once, some taking their answers on a queue of their own and
// some on the client's, each get every answer once and for their own request, while
// ended transfers pass from one sender to the next.
TEST(HttpClientConcurrency, SendersOnManyThreadsEachGetTheirOwnAnswers) {
    test::CloudStandIn cloud;
    cloud.start();
    HttpClient client;
    constexpr int kSenders = 4;
    constexpr int kRequestsEach = 20;
    std::vector<std::thread> senders;
    for (int sender = 0; sender < kSenders; ++sender) {
        senders.emplace_back([&client, &cloud, sender] {
            const std::shared_ptr<DispatchQueue> own =
                sender % 2 == 0 ? DispatchQueue::make("Sender" + std::to_string(sender)) : nullptr;
            for (int i = 0; i < kRequestsEach; ++i) {
                HttpRequest request;
                request.url =
                    cloud.baseURL() + "/v4/app-info?sender=" + std::to_string(sender) + "-" + std::to_string(i);
                const std::string url = request.url;
                auto answer = std::make_shared<std::promise<HttpResponse>>();
                std::future<HttpResponse> future = answer->get_future();
                client.send(
                    std::move(request), [answer](HttpResponse response) { answer->set_value(std::move(response)); }, {},
                    own);
                ASSERT_EQ(future.wait_for(30s), std::future_status::ready) << url;
                const HttpResponse response = future.get();
                EXPECT_FALSE(response.error) << url;
                EXPECT_EQ(response.status, 200) << url;
                EXPECT_EQ(response.url, url);
                EXPECT_TRUE(response.body && !response.body->empty()) << url;
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
}

}  // namespace
}  // namespace plimo
