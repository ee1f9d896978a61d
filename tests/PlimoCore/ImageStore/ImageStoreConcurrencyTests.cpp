#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/PlimoCore/ImageStore/ImageStoreFixture.hpp"

namespace plimo::test {
namespace {

using namespace std::chrono_literals;

using ImageStoreConcurrency = ImageStoreFixture;

// How each request was answered: provisional calls, final calls, and calls that
// came after the final one.
struct Answers {
    std::atomic<int> provisional{0};
    std::atomic<int> final{0};
    std::atomic<int> late{0};
};

TEST_F(ImageStoreConcurrency, CancellingWhileRequestsArriveAnswersEachRequestOnce) {
    std::vector<std::shared_ptr<Asset>> assets;
    for (int i = 0; i < 12; ++i) {
        assets.push_back(jpegAsset("A" + std::to_string(i), 240 + 20 * i, 120));
    }
    // Requests are made on this thread (assets belong to the main context) and
    // handed to the store from several threads.
    // The completions share the tally, so one that came after the test gave up
    // waiting would still count rather than write into freed memory.
    constexpr int kRequests = 400;
    const auto answers = std::make_shared<std::vector<Answers>>(kRequests);
    std::vector<ImageRequest> requests;
    std::minstd_rand random(7);
    for (int i = 0; i < kRequests; ++i) {
        const double side = 20 + 10 * static_cast<double>(random() % 4);
        requests.push_back(ImageRequest::make(i % 3 == 0 ? "Inspector" : "GridCell", *assets[random() % assets.size()],
                                              {side, side}, [answers, i](const ImageRequest&, bool isFinal, auto) {
                                                  Answers& answer = (*answers)[static_cast<std::size_t>(i)];
                                                  if (answer.final.load() > 0) {
                                                      ++answer.late;
                                                  }
                                                  ++(isFinal ? answer.final : answer.provisional);
                                              }));
    }

    std::atomic<bool> requesting{true};
    std::vector<std::thread> requesters;
    for (int thread = 0; thread < 3; ++thread) {
        requesters.emplace_back([&, thread] {
            for (int i = thread; i < kRequests; i += 3) {
                store.fetchThumbnail(requests[static_cast<std::size_t>(i)]);
                if (i % 7 == 0) {
                    store.demoteRequest(requests[static_cast<std::size_t>(i)]);
                }
            }
        });
    }
    std::thread canceller([&] {
        while (requesting.load()) {
            store.cancelAll();
            (void)store.memoryCache("GridCell")->get("A0");
            std::this_thread::sleep_for(2ms);
        }
    });
    for (std::thread& requester : requesters) {
        requester.join();
    }
    requesting = false;
    canceller.join();
    settle();

    EXPECT_EQ(store.thumbnailQueue().operationCount(), 0u);
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE("request " + std::to_string(i));
        const Answers& answer = (*answers)[static_cast<std::size_t>(i)];
        EXPECT_EQ(answer.final.load(), 1);
        EXPECT_LE(answer.provisional.load(), 1);
        EXPECT_EQ(answer.late.load(), 0);
    }
}

}  // namespace
}  // namespace plimo::test
