// The cloud client against the stand-in service on loopback.
//
// SignedGets: 1,000 signed GETs of a small answer through the client (signing,
// the transfer thread, the envelope), one after the other, each completion
// delivered onto the caller's own queue (here the main queue, drained while the
// caller waits, as an application's event loop does), against BareCurlGets: the
// same requests with bare libcurl on one reused handle, replaying one signed
// request as it was made (no signing, no envelope, the same work for the server).
// The ratio of the two is the client's cost over bare curl. BareLibrariesGets
// adds to the bare side the library work the client cannot avoid: OpenSSL's
// HMAC-SHA1 of a base string of the client's form (key prepared once) and
// nlohmann-json reading the whole answer, so SignedGets against it is our own
// overhead. TransportOnlyGets and SigningOnly split it. The counter
// process_cpu_us_per_request is the CPU time of the whole process (client and
// stand-in) per request: on a busy machine it shows the work apart from the
// scheduling delays in the wall time.
//
// StreamedTransfer: a 200 MB upload and download through the transport's file
// streaming, with the peak memory growth of the whole process (client and the
// in-process stand-in) as a counter; it must stay far below the file's size.
#include <ctime>
#include <fstream>
#include <future>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "Platform/Crypto/Random.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "Platform/Net/OAuth1Signer.hpp"
#include "PlimoCore/Config/Config.hpp"
#include "PlimoCore/Requests/Request.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "bench/support/Measure.hpp"
#include "bench/support/StandInEnvironment.hpp"

namespace {

using namespace std::chrono_literals;

constexpr int kRequests = 1000;

// The shared stand-in environment with one session of its signed-in user.
struct Environment : plimo::bench::StandInEnvironment {
    std::shared_ptr<plimo::Session> signedIn = session();
};

Environment& environment() {
    static Environment instance;
    return instance;
}

// CPU time of the whole process (client threads and the in-process stand-in), in
// microseconds. Per request, it measures the work done apart from the scheduling
// delays that a loaded machine adds to the wall time.
double processCPUMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// Sets the per-request process CPU counter from the time at the start of the run.
void countProcessCPU(benchmark::State& state, double startMicroseconds) {
    const double requests = static_cast<double>(state.iterations()) * kRequests;
    state.counters["process_cpu_us_per_request"] = (processCPUMicroseconds() - startMicroseconds) / requests;
}

// Starts an operation whose completion is delivered on the main queue, and drains
// that queue on this (main) thread until the answer is in.
template <typename Answer, typename Start>
std::optional<Answer> awaitOnMainQueue(Start start) {
    auto answer = std::make_shared<std::optional<Answer>>();
    start([answer](Answer value) { answer->emplace(std::move(value)); });
    plimo::drainMainQueueUntil([&answer] { return answer->has_value(); }, std::chrono::seconds(60));
    return std::move(*answer);
}

std::shared_ptr<plimo::DispatchQueue> mainQueue() { return plimo::DispatchQueue::main().shared_from_this(); }

void SignedGets(benchmark::State& state) {
    Environment& env = environment();
    const std::shared_ptr<plimo::DispatchQueue> queue = mainQueue();
    const double cpuStart = processCPUMicroseconds();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            const std::optional<plimo::Result<nlohmann::json>> me =
                awaitOnMainQueue<plimo::Result<nlohmann::json>>([&](plimo::Request::Completion done) {
                    plimo::Request::executeSecureRequest(env.signedIn, plimo::HTTPMethod::GET, "/v4/me", std::nullopt,
                                                         std::nullopt, std::move(done), queue);
                });
            if (!me || !me->ok()) {
                state.SkipWithError("a signed request failed");
                return;
            }
        }
    }
    countProcessCPU(state, cpuStart);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(SignedGets)->Unit(benchmark::kMillisecond)->UseRealTime();

std::size_t collect(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// Replays one signed request as it was made with bare libcurl on one reused
// handle; `before()` and `after(body)` add the bare work of the twin around each
// transfer.
template <typename Before, typename After>
void replaySignedGets(benchmark::State& state, Before before, After after) {
    Environment& env = environment();
    const std::optional<plimo::HttpRequest> request =
        plimo::Request::signedURLRequest(env.signedIn, plimo::HTTPMethod::GET, "/v4/me");
    CURL* curl = curl_easy_init();
    curl_slist* headers = plimo::bench::curlHeaderList(*request);
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, request->url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const double cpuStart = processCPUMicroseconds();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            before();
            body.clear();
            if (curl_easy_perform(curl) != CURLE_OK) {
                state.SkipWithError("a bare request failed");
                break;
            }
            after(body);
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    countProcessCPU(state, cpuStart);
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BareCurlGets(benchmark::State& state) {
    replaySignedGets(
        state, [] {}, [](const std::string& body) { benchmark::DoNotOptimize(body.data()); });
}
BENCHMARK(BareCurlGets)->Unit(benchmark::kMillisecond)->UseRealTime();

// A signature base string of the form the client signs for `request` (the
// protocol parameters with a fresh nonce and the time now).
std::string baseStringOf(const plimo::HttpRequest& request, const plimo::OAuth1Credentials& credentials) {
    const plimo::OAuth1Signer signer(credentials);
    return plimo::OAuth1Signer::signatureBaseString(
        request.method, *plimo::URLComponents::parse(request.url),
        signer.protocolParameters(std::time(nullptr), plimo::randomNonce()));
}

void BareLibrariesGets(benchmark::State& state) {
    Environment& env = environment();
    const std::optional<plimo::HttpRequest> request =
        plimo::Request::signedURLRequest(env.signedIn, plimo::HTTPMethod::GET, "/v4/me");
    const plimo::OAuth1Credentials credentials{.consumerKey = plimo::Config::oauthConsumerKey(),
                                               .consumerSecret = plimo::Config::oauthConsumerSecret(),
                                               .token = env.token->token,
                                               .tokenSecret = env.token->secret};
    const std::string base = baseStringOf(*request, credentials);
    const std::string key = plimo::OAuth1Signer::signingKey(credentials.consumerSecret, credentials.tokenSecret);
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* keyed = EVP_MAC_CTX_new(hmac);
    char digestName[] = "SHA1";
    const OSSL_PARAM digest[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
                                 OSSL_PARAM_construct_end()};
    EVP_MAC_init(keyed, reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
    const auto sign = [&] {
        // The key set above serves every message (a null key keeps it).
        unsigned char mac[EVP_MAX_MD_SIZE];
        std::size_t macLength = 0;
        EVP_MAC_init(keyed, nullptr, 0, nullptr);
        EVP_MAC_update(keyed, reinterpret_cast<const unsigned char*>(base.data()), base.size());
        EVP_MAC_final(keyed, mac, &macLength, sizeof mac);
        benchmark::DoNotOptimize(mac);
    };
    const auto read = [](const std::string& body) {
        const nlohmann::json answer = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(answer.is_object());
    };
    replaySignedGets(state, sign, read);
    EVP_MAC_CTX_free(keyed);
    EVP_MAC_free(hmac);
}
BENCHMARK(BareLibrariesGets)->Unit(benchmark::kMillisecond)->UseRealTime();

plimo::HttpResponse transfer(plimo::HttpRequest request) {
    auto promise = std::make_shared<std::promise<plimo::HttpResponse>>();
    auto future = promise->get_future();
    plimo::HttpClient::shared().send(
        std::move(request), [promise](plimo::HttpResponse response) { promise->set_value(std::move(response)); });
    return future.get();
}

// The split of SignedGets: the transport alone (one pre-signed request sent again
// and again), and the signing alone.
void TransportOnlyGets(benchmark::State& state) {
    Environment& env = environment();
    const std::optional<plimo::HttpRequest> request =
        plimo::Request::signedURLRequest(env.signedIn, plimo::HTTPMethod::GET, "/v4/me");
    const std::shared_ptr<plimo::DispatchQueue> queue = mainQueue();
    const double cpuStart = processCPUMicroseconds();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            const std::optional<plimo::HttpResponse> response =
                awaitOnMainQueue<plimo::HttpResponse>([&](plimo::HttpClient::Completion done) {
                    plimo::HttpClient::shared().send(*request, std::move(done), {}, queue);
                });
            if (!response || response->status != 200) {
                state.SkipWithError("a transfer failed");
                return;
            }
        }
    }
    countProcessCPU(state, cpuStart);
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(TransportOnlyGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void SigningOnly(benchmark::State& state) {
    Environment& env = environment();
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            benchmark::DoNotOptimize(plimo::Request::signedURLRequest(env.signedIn, plimo::HTTPMethod::GET, "/v4/me"));
        }
    }
    state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(SigningOnly)->Unit(benchmark::kMillisecond);

void StreamedTransfer(benchmark::State& state) {
    Environment& env = environment();
    const std::filesystem::path file = env.folder / "upload.bin";
    {
        std::ofstream out(file, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = static_cast<char>(i * 31);
        }
        for (int i = 0; i < 200; ++i) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    double growthMB = 0;
    for (auto _ : state) {
        // Reset the peak to the current size, so VmHWM measures this transfer only.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long baseline = plimo::bench::statusKilobytes("VmRSS");

        plimo::HttpRequest upload;
        upload.method = "POST";
        upload.url = env.cloud.baseURL() + "/test/blob";
        upload.bodyFile = file;
        upload.setHeader("Content-Type", "application/octet-stream");
        const plimo::HttpResponse sent = transfer(upload);

        plimo::HttpRequest download;
        download.url = env.cloud.baseURL() + "/test/blob";
        download.downloadFolder = env.folder;
        const plimo::HttpResponse received = transfer(download);
        if (sent.error || received.error || env.cloud.blobSize() != 200u << 20) {
            state.SkipWithError("a transfer failed");
            return;
        }
        growthMB = std::max(growthMB, static_cast<double>(plimo::bench::statusKilobytes("VmHWM") - baseline) / 1024);
    }
    state.counters["peak_growth_MB"] = growthMB;
    state.SetBytesProcessed(state.iterations() * 2 * (200 << 20));
}
BENCHMARK(StreamedTransfer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
