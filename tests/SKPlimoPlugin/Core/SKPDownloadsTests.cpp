// The pull's downloads through the manager against the fake Plimo: worker threads
// with kept-alive connections, at most a few requests at once, the manager's
// token check and errors, Plimo going away mid-download and cancelled batches.
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <numeric>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SKPlimoPlugin/Core/SKPLog.hpp"
#include "SKPlimoPlugin/Core/SKPManager.hpp"
#include "SKPlimoPlugin/Sync/LocalFiles.hpp"
#include "tests/SKPlimoPlugin/Core/PluginTestHost.hpp"

namespace skp {
namespace {

using test::FakePlimo;
using test::PluginTestHost;
using test::waitForPlugin;

const char* const kNotRunningMessage = "The plugin could not reach Plimo. Open Plimo, then try again.";
const char* const kStoppedAnsweringMessage = "Plimo stopped answering before it replied. Open Plimo, then try again.";

// What a batch delivered: per job its data, error and number of completions.
struct BatchOutcome {
    explicit BatchOutcome(std::size_t count) : data(count), errors(count), calls(count, 0) {}
    std::vector<std::optional<std::string>> data;
    std::vector<std::optional<SKPError>> errors;
    std::vector<int> calls;
    int finished = 0;
    std::atomic<int> read{0};  // replies read on the workers
};

class SKPDownloadsConcurrency : public testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<SKPManager>(host, plimo.tokenFile());
        bool checked = false;
        manager->checkPlimoStatus([&](int) { checked = true; });
        ASSERT_TRUE(waitForPlugin([&] { return checked; }));
        ASSERT_EQ(manager->pluginStatus(), ready);
    }

    // `count` assets "/v1/asset/a<n>" whose replies name a file holding "data <n>".
    std::vector<DownloadJob> jobs(BatchOutcome& outcome, std::size_t count) {
        std::vector<DownloadJob> made;
        for (std::size_t n = 0; n < count; ++n) {
            const auto file = folder / ("a" + std::to_string(n));
            std::ofstream(file) << "data " << n;
            const std::string path = "/v1/asset/a" + std::to_string(n);
            plimo.answer(path, {200, nlohmann::json{{"success", true}, {"result", {{"url", file.string()}}}}.dump()});
            made.push_back({path + "?type=SKETCH",
                            [&outcome](const nlohmann::json& result) -> std::optional<std::string> {
                                ++outcome.read;
                                const auto url = result.find("url");
                                return url != result.end() && url->is_string()
                                           ? readOwnedRegularFile(url->get<std::string>(), 1024)
                                           : std::nullopt;
                            },
                            [&outcome, n](std::optional<std::string> data, const std::optional<SKPError>& error) {
                                outcome.data[n] = std::move(data);
                                outcome.errors[n] = error;
                                ++outcome.calls[n];
                            }});
        }
        return made;
    }
    std::shared_ptr<SKPDownloads> start(BatchOutcome& outcome, std::size_t count) {
        return manager->download(jobs(outcome, count), 5, [&outcome] { ++outcome.finished; });
    }

    plimo::test::TempDir folder;
    PluginTestHost host;
    FakePlimo plimo{folder / "run"};
    std::unique_ptr<SKPManager> manager;
};

TEST_F(SKPDownloadsConcurrency, EveryJobEndsOnceWithItsFileAndAtMostFiveRequestsAtOnce) {
    BatchOutcome outcome(12);
    plimo.hold("/v1/asset/");
    const auto batch = start(outcome, 12);
    ASSERT_TRUE(waitForPlugin([&] { return plimo.holding() == 5; }));
    plimo.release();
    ASSERT_TRUE(waitForPlugin([&] { return outcome.finished == 1; }));
    EXPECT_EQ(plimo.mostHeldAtOnce(), 5);
    for (std::size_t n = 0; n < 12; ++n) {
        EXPECT_EQ(outcome.calls[n], 1) << n;
        EXPECT_EQ(outcome.data[n], "data " + std::to_string(n)) << n;
        EXPECT_FALSE(outcome.errors[n]) << n;
        EXPECT_EQ(plimo.hits("/v1/asset/a" + std::to_string(n)), 1) << n;
    }
    EXPECT_EQ(manager->pluginStatus(), ready);
}

TEST_F(SKPDownloadsConcurrency, ARefusedTokenIsCheckedAgainAndEachRefusedJobSentOnceMore) {
    // Plimo restarts with a new token while five requests sent with the old one are
    // on their way.
    plimo.hold("/v1/asset/");
    BatchOutcome outcome(6);
    const auto batch = start(outcome, 6);
    ASSERT_TRUE(waitForPlugin([&] { return plimo.holding() == 5; }));
    plimo.changeToken("ffee0011ffee0011");
    plimo.writeTokenFile(plimo.port(), "ffee0011ffee0011");
    plimo.release();
    ASSERT_TRUE(waitForPlugin([&] { return outcome.finished == 1; }));
    for (std::size_t n = 0; n < 6; ++n) {
        EXPECT_EQ(outcome.data[n], "data " + std::to_string(n)) << n;
        EXPECT_FALSE(outcome.errors[n]) << (outcome.errors[n] ? outcome.errors[n]->description() : "");
        EXPECT_LE(plimo.hits("/v1/asset/a" + std::to_string(n)), 2) << n;
    }
    const auto tokens = plimo.tokensSeen("/v1/asset/");
    EXPECT_GE(std::count(tokens.begin(), tokens.end(), "00aa11bb22cc33dd"), 5);
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "ffee0011ffee0011"), 6);
    EXPECT_EQ(manager->pluginStatus(), ready);
}

TEST_F(SKPDownloadsConcurrency, AListenerWithAnotherTokenGetsNoRequestAndEveryJobEndsWithAnError) {
    plimo.changeToken("ffee0011ffee0011");  // the file keeps the old token
    BatchOutcome outcome(3);
    const auto batch = start(outcome, 3);
    ASSERT_TRUE(waitForPlugin([&] { return outcome.finished == 1; }));
    for (std::size_t n = 0; n < 3; ++n) {
        EXPECT_FALSE(outcome.data[n]) << n;
        ASSERT_TRUE(outcome.errors[n]) << n;
        EXPECT_EQ(outcome.errors[n]->message, kNotRunningMessage);
        // The batch's new connections met a listener that could not prove it holds
        // the file's token: not one request went out with it.
        EXPECT_EQ(plimo.hits("/v1/asset/a" + std::to_string(n)), 0) << n;
    }
    EXPECT_TRUE(plimo.tokensSeen("/v1/asset/").empty());
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
}

struct ReplyCase {
    const char* name;
    FakePlimo::Answer answer;
    std::optional<SKPError> error;  // none: the job ends without data and without an error
};

class SKPDownloadsReplyConcurrency : public SKPDownloadsConcurrency, public testing::WithParamInterface<ReplyCase> {};

TEST_P(SKPDownloadsReplyConcurrency, AnOddReplyEndsItsJobAloneAndIsNotSentAgain) {
    BatchOutcome outcome(3);
    auto made = jobs(outcome, 3);
    plimo.answer("/v1/asset/a1", GetParam().answer);
    const auto batch = manager->download(std::move(made), 5, [&] { ++outcome.finished; });
    ASSERT_TRUE(waitForPlugin([&] { return outcome.finished == 1; }));
    EXPECT_EQ(outcome.calls, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(outcome.data[0], "data 0");
    EXPECT_EQ(outcome.data[2], "data 2");
    EXPECT_FALSE(outcome.data[1]);
    EXPECT_EQ(outcome.errors[1].has_value(), GetParam().error.has_value());
    if (outcome.errors[1] && GetParam().error) {
        EXPECT_EQ(outcome.errors[1]->code, GetParam().error->code);
        EXPECT_EQ(outcome.errors[1]->title, GetParam().error->title);
        EXPECT_EQ(outcome.errors[1]->message, GetParam().error->message);
    }
    EXPECT_EQ(plimo.hits("/v1/asset/a1"), 1);
    EXPECT_EQ(manager->pluginStatus(), ready);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, SKPDownloadsReplyConcurrency,
    testing::Values(
        ReplyCase{"MalformedJSON", {200, R"({"success": true, "result": {"url": )"}, latestVersionError()},
        ReplyCase{"AProxysPage", {502, "<html>Bad Gateway</html>"}, latestVersionError()},
        ReplyCase{"LoginRequired",
                  {401, R"({"error": {"code": 401, "title": "Login Required", "message": "You need to login."}})"},
                  SKPError{401, "Login Required", "You need to login."}},
        ReplyCase{"ResultWithoutURL", {200, R"({"success": true, "result": {}})"}, std::nullopt}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(SKPDownloadsConcurrency, PlimoGoneMidDownloadEndsEveryJobWithAnErrorAndMakesItUnreachable) {
    BatchOutcome outcome(12);
    plimo.hold("/v1/asset/");
    const auto batch = start(outcome, 12);
    ASSERT_TRUE(waitForPlugin([&] { return plimo.holding() == 5; }));
    // The five in flight lose their connection mid-answer; the rest find nobody.
    plimo.goAway();
    ASSERT_TRUE(waitForPlugin([&] { return outcome.finished == 1; }));
    for (std::size_t n = 0; n < 12; ++n) {
        EXPECT_EQ(outcome.calls[n], 1) << n;
        EXPECT_FALSE(outcome.data[n]) << n;
        ASSERT_TRUE(outcome.errors[n]) << n;
        // Those in flight lost their answer; the rest found nobody.
        EXPECT_THAT(outcome.errors[n]->message,
                    testing::AnyOf(testing::StrEq(kStoppedAnsweringMessage), testing::StrEq(kNotRunningMessage)))
            << n;
    }
    EXPECT_EQ(outcome.read, 0);
    EXPECT_EQ(manager->pluginStatus(), plimoUnreachable);
}

TEST_F(SKPDownloadsConcurrency, ACancelledBatchCutsOffItsRequestsAndCompletesNothing) {
    BatchOutcome outcome(8);
    plimo.hold("/v1/asset/");
    auto batch = start(outcome, 8);
    ASSERT_TRUE(waitForPlugin([&] { return plimo.holding() == 5; }));
    batch.reset();  // returns although Plimo has not answered
    plimo.release();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.calls, std::vector<int>(8, 0));
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_EQ(manager->pluginStatus(), ready);
}

TEST_F(SKPDownloadsConcurrency, ACancelAsAWorkerIsAboutToSendItsRequestDoesNotWaitForTheAnswer) {
    // A worker logs its request after taking the job and before opening its
    // connection: there it waits until the batch is cancelled, then sends to a Plimo
    // that holds every answer.
    plimo.hold("/v1/asset/");
    std::atomic<SKPDownloads*> started{nullptr};
    std::atomic<bool> aboutToSend{false};
    struct SinkRemoval {
        ~SinkRemoval() { setLogSink(nullptr); }
    } sinkRemoval;
    setLogSink([&](const std::string& line) {
        if (line.find("[ASYNC] - Making request") == std::string::npos) {
            return;
        }
        aboutToSend = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            SKPDownloads* batch = started;
            if ((batch != nullptr && batch->isCancelled()) || std::chrono::steady_clock::now() > deadline) {
                return;
            }
            std::this_thread::yield();
        }
    });
    BatchOutcome outcome(1);
    const auto batch = start(outcome, 1);
    started = batch.get();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!aboutToSend && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(aboutToSend);

    // Should the cancel wait for the answer after all, Plimo answers after a while
    // (far less than the read timeout), so that the test ends and says so.
    std::mutex mutex;
    std::condition_variable returned;
    bool cancelReturned = false;
    bool answeredToEndTheWait = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(60), [&] { return cancelReturned; })) {
            answeredToEndTheWait = true;
            plimo.release();
        }
    });
    batch->cancel();
    {
        std::lock_guard lock(mutex);
        cancelReturned = true;
        returned.notify_all();
    }
    watchdog.join();
    EXPECT_FALSE(answeredToEndTheWait) << "the cancel waited for Plimo's answer";
    plimo.release();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.calls, std::vector<int>(1, 0));
    EXPECT_EQ(outcome.finished, 0);
    EXPECT_EQ(manager->pluginStatus(), ready);
}

TEST_F(SKPDownloadsConcurrency, RepliesThatArriveAfterTheBatchWasCancelledChangeNothing) {
    BatchOutcome outcome(8);
    auto batch = start(outcome, 8);
    // Every reply is read on the workers and waits for the main thread, which is
    // busy here until the batch is dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (outcome.read < 8 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_EQ(outcome.read, 8);
    batch.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.calls, std::vector<int>(8, 0));
    EXPECT_EQ(outcome.finished, 0);
}

// Outcomes ended on other threads reach the main thread together, as many as
// arrived before it got to them; jobs ended straight on the batch, no requests.
class SKPDownloadsHandOverConcurrency : public testing::Test {
protected:
    static constexpr std::size_t kJobs = 300;

    // Each completion notes its job and whether it ran on the main thread;
    // `atCompletion` runs after it.
    std::shared_ptr<SKPDownloads> batch(std::function<void(std::size_t)> atCompletion = nullptr) {
        std::vector<DownloadJob> jobs;
        for (std::size_t n = 0; n < kJobs; ++n) {
            jobs.push_back({"/v1/asset/a" + std::to_string(n), nullptr,
                            [this, n, atCompletion](std::optional<std::string> data, const std::optional<SKPError>&) {
                                completed.push_back(n);
                                onMain = onMain && isMainThread();
                                intact = intact && data == "data " + std::to_string(n);
                                if (atCompletion) {
                                    atCompletion(n);
                                }
                            }});
        }
        return std::make_shared<SKPDownloads>(std::move(jobs), [this] { finishedAfter.push_back(completed.size()); });
    }
    // Ends `jobs` on a thread of its own, in that order.
    static std::thread endOnAThread(const std::shared_ptr<SKPDownloads>& downloads, std::vector<std::size_t> jobs) {
        return std::thread([downloads, jobs = std::move(jobs)] {
            for (const std::size_t n : jobs) {
                downloads->complete(n, "data " + std::to_string(n), std::nullopt);
            }
        });
    }

    std::vector<std::size_t> completed;
    std::vector<std::size_t> finishedAfter;  // completions run when `finished` ran
    bool onMain = true;
    bool intact = true;
};

TEST_F(SKPDownloadsHandOverConcurrency, EveryCompletionRunsOnceOnTheMainThreadInItsThreadsOrderThenFinished) {
    const auto downloads = batch();
    std::vector<std::size_t> evens;
    std::vector<std::size_t> odds;
    for (std::size_t n = 0; n < kJobs; ++n) {
        (n % 2 == 0 ? evens : odds).push_back(n);
    }
    // Two threads end jobs while the main thread delivers them.
    std::thread first = endOnAThread(downloads, evens);
    std::thread second = endOnAThread(downloads, odds);
    const bool finished = waitForPlugin([&] { return !finishedAfter.empty(); });
    first.join();
    second.join();
    ASSERT_TRUE(finished);
    QCoreApplication::processEvents();
    EXPECT_EQ(finishedAfter, std::vector<std::size_t>{kJobs});
    EXPECT_TRUE(onMain);
    EXPECT_TRUE(intact);
    std::vector<std::size_t> seenEvens;
    std::vector<std::size_t> seenOdds;
    for (const std::size_t n : completed) {
        (n % 2 == 0 ? seenEvens : seenOdds).push_back(n);
    }
    EXPECT_EQ(seenEvens, evens);
    EXPECT_EQ(seenOdds, odds);
}

TEST_F(SKPDownloadsHandOverConcurrency, ACancelByACompletionRunsNoneAfterItOfTheOnesHandedOverWithIt) {
    std::shared_ptr<SKPDownloads> downloads;
    downloads = batch([&](std::size_t n) {
        if (n == kJobs / 2) {
            downloads->cancel();
        }
    });
    std::vector<std::size_t> all(kJobs);
    std::iota(all.begin(), all.end(), 0);
    // The main thread is busy until every job has ended: all go over at once.
    endOnAThread(downloads, all).join();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    std::vector<std::size_t> upToTheCancel(kJobs / 2 + 1);
    std::iota(upToTheCancel.begin(), upToTheCancel.end(), 0);
    EXPECT_EQ(completed, upToTheCancel);
    EXPECT_TRUE(finishedAfter.empty());
    EXPECT_TRUE(onMain);
}

}  // namespace
}  // namespace skp
